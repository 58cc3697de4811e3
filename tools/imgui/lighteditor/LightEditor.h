#ifndef NORV_TOOLS_IMGUI_LIGHTEDITOR_LIGHTEDITOR_H
#define NORV_TOOLS_IMGUI_LIGHTEDITOR_LIGHTEDITOR_H

// The light editor: one light entity of the running map, edited live through the game's
// editing interface. Every change reaches the entity in the frame it is made; "Save to .map"
// writes it into the loaded map and saves that, "Cancel" puts back the opening settings.

#include "zxlib/Dict.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Vector.h"

class zxEntity;
class zxImage;
class zxImGuiReplayKey;

namespace ImGuiTools {

enum ELightType { LIGHT_POINT = 0,
				  LIGHT_SPOT = 1,
				  LIGHT_SUN = 2 };

class LightInfo {
public:
	LightInfo() { Defaults(); }

	void Defaults();
	// The presets below keep the colour.
	void DefaultPoint();
	void DefaultProjected();
	void DefaultSun();

	void FromDict(const zxDict *spawnArgs);
	void ToDict(zxDict *args) const;

	ELightType lightType;
	zxStr strTexture;
	bool equalRadius;
	bool explicitStartEnd;
	zxVec3 lightStart;
	zxVec3 lightEnd;
	zxVec3 lightUp;
	zxVec3 lightRight;
	zxVec3 lightTarget;
	zxVec3 lightCenter;
	zxVec3 color;
	zxVec3 origin;
	zxVec3 lightRadius;
	bool castShadows;
	bool skipSpecular;
	bool hasCenter;
};

class LightEditor {
public:
	static LightEditor &Instance();
	static void ReInit(const zxDict *spawnArgs, zxEntity *light);

	void Init(const zxDict *spawnArgs, zxEntity *light);
	void Reset();
	void Draw();
	void Exit();

	void ShowIt(bool show) {
		isShown = show;
		showTool = show;
	}
	bool IsShown() const { return isShown; }

	bool showTool;
	bool isShown;
	zxStr title;
	zxStr entityName;
	zxVec3 entityPos;
	LightInfo original;
	LightInfo cur;
	zxEntity *lightEntity;
	zxList<zxStr> textureNames;
	int currentTextureIndex;
	zxImage *currentTexture;

private:
	LightEditor();

	void LoadLightTextures();
	void LoadCurrentTexture();
	void TempApplyChanges();
	void SaveChanges();
	void CancelChanges();
	// Applies the settings to the live entity.
	void Apply(const LightInfo &info);

	static bool TextureItemsGetter(void *data, int index, const char **outText);
	const zxImGuiReplayKey &ReplayKey() const;
};

} // namespace ImGuiTools

#endif
