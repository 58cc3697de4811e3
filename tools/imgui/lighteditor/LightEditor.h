#ifndef NORV_TOOLS_IMGUI_LIGHTEDITOR_LIGHTEDITOR_H
#define NORV_TOOLS_IMGUI_LIGHTEDITOR_LIGHTEDITOR_H

// Placeholder of the light editor for the host's own build; the editor replaces it.

#include "zxlib/Str.h"

class zxDict;
class zxEntity;

namespace ImGuiTools {

class LightEditor {
public:
	static LightEditor &Instance();
	static void ReInit(const zxDict *spawnArgs, zxEntity *light) { Instance().Init(spawnArgs, light); }
	void Init(const zxDict *spawnArgs, zxEntity *light);
	void Reset() {}
	void Draw();
	void Exit();
	void ShowIt(bool show) { isShown = show; showTool = show; }
	bool IsShown() const { return isShown; }

	bool showTool = false;
	bool isShown = false;
	zxStr entityName;
	zxEntity *lightEntity = nullptr;
};

} // namespace ImGuiTools

#endif
