#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALPREVIEWVIEW_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALPREVIEWVIEW_H

// The lower row of the material editor: the current material on a test model under movable
// point lights, rendered by the engine into a private world and shown as an image, and the
// settings pane that chooses the model, the shader parameters and the lights.

#include <imgui.h>

#include "renderer/RenderWorld.h"
#include "tools/imgui/materialeditor/MaterialView.h"
#include "tools/imgui/util/ImGui_IdWidgets.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/Vector.h"

class zxImage;
class zxMaterial;
class zxRenderModel;
class zxRenderWorld;

namespace ImGuiTools {

class zxGLDrawable {
public:
	zxGLDrawable();
	virtual ~zxGLDrawable() {}

	virtual void input() {}
	virtual void draw(int x, int y, int w, int h);
	virtual void setMedia(const char *) {}
	virtual int getRealTime() { return realTime; }
	virtual bool ScreenCoords() { return true; }
	virtual void Update() {}

	void SetRealTime(int time) { realTime = time; }
	float getScale() const { return scale; }
	void setScale(float s) { scale = s; }

protected:
	float scale;
	float xOffset;
	float yOffset;
	float zOffset;
	int realTime;
};

struct lightInfo_t {
	renderLight_t renderLight;
	qhandle_t lightDefHandle;
	zxVec3 origin;
	const zxMaterial *shader;
	float radius;
	zxVec3 color;
	bool allowMove;
};

class zxGLDrawableView : public zxGLDrawable {
public:
	static const int NUM_PARMS = 13;

	zxGLDrawableView();
	~zxGLDrawableView() override;
	zxGLDrawableView(const zxGLDrawableView &) = delete;
	zxGLDrawableView &operator=(const zxGLDrawableView &) = delete;

	void input() override;
	// The pane's part, drawn in the ImGui frame: the last capture, and a render asked for.
	void draw(int x, int y, int w, int h) override;
	// The scene rendered into "_currentRender" for a pane drawn since the last render; run
	// where a frame starts, before the game draws over the crop.
	void Render();
	void setMedia(const char *name) override;
	void Update() override {}

	void InitWorld();
	void ResetView();
	void UpdateCamera(renderView_t *refdef);
	void UpdateModel();
	void UpdateLights();
	void addLight();
	void deleteLight(int lightId);
	void drawLights(renderView_t *refdef);

	void setLightShader(int lightId, const zxStr &shaderName);
	void setLightColor(int lightId, const zxVec3 &value);
	void setLightRadius(int lightId, float radius);
	void setLightAllowMove(int lightId, bool move);
	void setObject(int id);
	void setCustomModel(const zxStr &modelName);
	void setShowLights(bool show) { showLights = show; }
	void setLocalParm(int parmNum, float value);
	void setGlobalParm(int parmNum, float value);

	// The mouse movement of one frame with the buttons and Alt as given; input() reads them
	// from Dear ImGui.
	void Drag(float dx, float dy, bool left, bool right, bool middle, bool alt);

	// Read-only looks for the tests.
	int ObjectId() const { return objectId; }
	const zxMaterial *Material() const { return material; }
	zxRenderModel *WorldModel() const { return worldModel; }
	float ViewDistance() const { return viewDistance; }
	const zxAngles &ViewRotation() const { return viewRotation; }
	const zxVec3 &ViewOrigin() const { return viewOrigin; }
	const zxList<lightInfo_t> &Lights() const { return viewLights; }
	const renderEntity_t &WorldEntity() const { return worldEntity; }
	const float *GlobalParms() const { return globalParms; }
	zxRenderWorld *World() const { return world; }
	zxImage *CurrentRender() const { return currentRender; }
	// The vertical field of view the view of a pane of w by h gets, in degrees.
	static float FovY(int w, int h);

protected:
	zxRenderWorld *world;
	zxRenderModel *worldModel;
	zxImage *currentRender;
	const zxMaterial *white;
	const zxMaterial *material;
	bool showLights;
	zxVec3 viewOrigin;
	zxAngles viewRotation;
	float viewDistance;
	renderEntity_t worldEntity;
	qhandle_t modelDefHandle;
	int objectId;
	zxStr customModelName;
	float globalParms[NUM_PARMS];
	zxList<lightInfo_t> viewLights;
	// The empty model the world starts with, ours to free.
	zxRenderModel *emptyModel;
	// The pane's size when it was last drawn; a render is due while set.
	int paneWidth;
	int paneHeight;
	bool renderWanted;
};

class MaterialPreviewView : public MaterialView {
public:
	MaterialPreviewView();

	void Draw(const ImVec2 &size);
	void MV_OnMaterialSelectionChange(MaterialDoc *materialDoc) override;

	void OnModelChange(int modelId);
	void OnCustomModelChange(const zxStr &modelName);
	void OnShowLightsChange(bool showLights);
	void OnLocalParmChange(int parmNum, float value);
	void OnGlobalParmChange(int parmNum, float value);
	void OnLightShaderChange(int lightId, const zxStr &shaderName);
	void OnLightRadiusChange(int lightId, float radius);
	void OnLightColorChange(int lightId, const zxVec3 &color);
	void OnLightAllowMoveChange(int lightId, bool move);
	void OnAddLight();
	void OnDeleteLight(int lightId);

	zxGLDrawableView &RenderedView() { return renderedView; }
	const zxStr &CurrentMaterial() const { return currentMaterial; }

protected:
	zxGLDrawableView renderedView;
	zxStr currentMaterial;
};

// The names of the "Model Type" list, by test model.
extern const char *MaterialPreviewPropViewModelTypes[8];

class MaterialPreviewPropView {
public:
	struct LightData {
		int lightNumber = 0;
		int materialNum = -1;
		zxVec3 color = zxVec3(0, 0, 0);
		float radius = 1.0f;
		bool moveable = false;
	};

	MaterialPreviewPropView();
	virtual ~MaterialPreviewPropView() {}

	void Draw(const ImVec2 &size);
	void AddLight();
	// Removes light h from both lists; the later lights are numbered down.
	void RemoveLight(int h);
	void InitializePropTree() { AddLight(); }
	void RegisterPreviewView(MaterialPreviewView *view) { materialPreview = view; }

	const zxList<LightData> &Lights() const { return lights; }
	const zxStrList &LightMaterials() const { return lightMaterials; }
	int DefaultPointLightIndex() const { return defaultPointLightIndex; }
	zxStr &CustomModel() { return customModel; }

protected:
	zxStr customModel;
	zxList<LightData> lights;
	zxStrList lightMaterials;
	int defaultPointLightIndex;
	int modelType;
	bool showLights;
	float localParms[zxGLDrawableView::NUM_PARMS];
	float globalParms[zxGLDrawableView::NUM_PARMS];
	DeclSelect customModelSelectDlg;
	MaterialPreviewView *materialPreview;
};

} // namespace ImGuiTools

#endif
