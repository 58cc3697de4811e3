// Editor hosting: the opening functions, the drawing entry of each ImGui frame and the
// queries of the platform side.

#include "tools/imgui/ImGuiTools.h"

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "tools/imgui/EditorTools.h"

namespace {

// The open tools want the cursor; not counted per editor.
bool releaseMouse = false;

} // namespace

namespace ImGuiTools {

void LightEditorInit(const zxDict *) {}
void SoundEditorInit(const zxDict *) {}
void AfEditorInit() {}
void ParticleEditorInit(const zxDict *) {}
void ScriptEditorInit(const zxDict *) {}
void DeclBrowserInit(const zxDict *) {}
void DrawToolWindows() {}

bool AreEditorsActive() {
	return cvarSystem->GetCVarInteger("g_editEntityMode") > 0 || com_editors != 0;
}

bool ReleaseMouseForTools() {
	return AreEditorsActive() && releaseMouse;
}

void impl::SetReleaseToolMouse(bool release) {
	releaseMouse = release;
}

} // namespace ImGuiTools

namespace {

class zxEditorToolsLocal : public zxEditorTools {
public:
	void LightEditorInit(const zxDict *spawnArgs) override { ImGuiTools::LightEditorInit(spawnArgs); }
	void SoundEditorInit(const zxDict *spawnArgs) override { ImGuiTools::SoundEditorInit(spawnArgs); }
	void AfEditorInit() override { ImGuiTools::AfEditorInit(); }
	void ParticleEditorInit(const zxDict *spawnArgs) override { ImGuiTools::ParticleEditorInit(spawnArgs); }
	void ScriptEditorInit(const zxDict *spawnArgs) override { ImGuiTools::ScriptEditorInit(spawnArgs); }
	void DeclBrowserInit(const zxDict *spawnArgs) override { ImGuiTools::DeclBrowserInit(spawnArgs); }
	void DrawToolWindows() override { ImGuiTools::DrawToolWindows(); }
	bool AreEditorsActive() override { return ImGuiTools::AreEditorsActive(); }
	bool ReleaseMouseForTools() override { return ImGuiTools::ReleaseMouseForTools(); }
};

zxEditorToolsLocal editorToolsLocal;

} // namespace

void Editors_InstallServices() {
	editorTools = &editorToolsLocal;
}
