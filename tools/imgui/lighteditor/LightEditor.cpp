#include "tools/imgui/lighteditor/LightEditor.h"

#include <imgui.h>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "sys/ImGuiHooks.h"
#include "tools/imgui/ImGuiTools.h"
#include "zxlib/Dict.h"

namespace ImGuiTools {

LightEditor &LightEditor::Instance() {
	static LightEditor editor;
	return editor;
}

void LightEditor::Init(const zxDict *spawnArgs, zxEntity *light) {
	entityName = spawnArgs ? spawnArgs->GetString("name") : "";
	lightEntity = light;
}

void LightEditor::Draw() {
	showTool = isShown;
	ImGui::Begin("Light Editor###LightEditor", &showTool);
	ImGui::End();
	if (isShown && !showTool) {
		Exit();
	}
}

void LightEditor::Exit() {
	isShown = false;
	showTool = false;
	impl::SetReleaseToolMouse(false);
	Q8::ImGuiHooks::CloseWindow(Q8_ImGuiWin_LightEditor);
	com_editors &= ~EDITOR_LIGHT;
	cvarSystem->SetCVarInteger("g_editEntityMode", 0);
}

} // namespace ImGuiTools
