// Editor hosting: the opening functions, the drawing entry of each ImGui frame and the
// queries of the platform side.

#include "tools/imgui/ImGuiTools.h"

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/GameInterface.h"
#include "sys/ImGuiHooks.h"
#include "tools/imgui/afeditor/AfEditor.h"
#include "tools/imgui/declbrowser/DeclBrowser.h"
#include "tools/imgui/EditorTools.h"
#include "tools/imgui/lighteditor/LightEditor.h"
#include "tools/imgui/materialeditor/MaterialEditor.h"
#include "tools/imgui/particleeditor/ParticleEditor.h"
#include "tools/imgui/scripteditor/ScriptEditor.h"
#include "tools/imgui/soundeditor/SoundEditor.h"
#include "zxlib/Dict.h"

namespace {

// The open tools want the cursor; not counted per editor.
bool releaseMouse = false;

// The editors reach the game only through its editing interface; a module without one opens
// nothing rather than call through null.
bool HaveGameEdit(const char *editor) {
	if (gameEdit == nullptr) {
		common->Printf("%s: the game module has no editing interface\n", editor);
		return false;
	}
	return true;
}

const int MAX_SELECTED_ENTITIES = 16;

// The picked entity of the class among the game's selection: the first when the request names
// none, else the one of that name.
zxEntity *GetSelectedEntity(const zxDict *dict, const char *spawnclass) {
	zxEntity *list[MAX_SELECTED_ENTITIES];
	const int count = gameEdit->GetSelectedEntities(list, MAX_SELECTED_ENTITIES);
	const zxKeyValue *wanted = dict != nullptr ? dict->FindKey("name") : nullptr;
	// Bounded by the array as well as by the count, so a count above 16 cannot lead past the list.
	for (int i = 0; i < count && i < MAX_SELECTED_ENTITIES; i++) {
		const zxDict *args = gameEdit->EntityGetSpawnArgs(list[i]);
		const zxKeyValue *cls = args != nullptr ? args->FindKey("spawnclass") : nullptr;
		// Entities without spawn arguments or a class are passed over like those of another class;
		// case does not matter.
		if (cls == nullptr || zxStr::Icmp(cls->GetValue(), spawnclass) != 0) {
			continue;
		}
		const zxKeyValue *name = args->FindKey("name");
		if (wanted == nullptr) {
			return list[i];
		}
		if (name != nullptr && zxStr::Icmp(name->GetValue(), wanted->GetValue()) == 0) {
			return list[i];
		}
	}
	return nullptr;
}

// Searches the whole selection for the first class before it tries the second, so a later entity
// of the first class wins over an earlier one of the second. Callers check HaveGameEdit
// beforehand, since the search calls through gameEdit.
zxEntity *GetSelectedEntityOfClasses(const zxDict *dict, const char *ours, const char *old) {
	zxEntity *ent = GetSelectedEntity(dict, ours);
	return ent != nullptr ? ent : GetSelectedEntity(dict, old);
}

} // namespace

namespace ImGuiTools {

// Everything that can refuse comes first: without arguments, a game interface or a matching
// selected light, neither the mouse flag nor the window state changes.
void LightEditorInit(const zxDict *spawnArgs) {
	if (spawnArgs == nullptr || !HaveGameEdit("Light Editor")) {
		return;
	}
	zxEntity *light = GetSelectedEntityOfClasses(spawnArgs, "zxLight", "qvLight");
	if (light == nullptr) {
		return;
	}
	releaseMouse = true;
	LightEditor::Instance().ShowIt(true);
	LightEditor::ReInit(spawnArgs, light);
	Q8::ImGuiHooks::OpenWindow(Q8_ImGuiWin_LightEditor);
}

// Keeps the light editor's order, so a request with no matching selected entity leaves an editor
// that is already open as it was.
void SoundEditorInit(const zxDict *spawnArgs) {
	if (spawnArgs == nullptr || !HaveGameEdit("Sound Editor")) {
		return;
	}
	zxEntity *speaker = GetSelectedEntityOfClasses(spawnArgs, "zxSound", "qvSound");
	if (speaker == nullptr) {
		return;
	}
	releaseMouse = true;
	SoundEditor::Instance().ShowIt(true);
	SoundEditor::ReInit(spawnArgs, speaker);
	Q8::ImGuiHooks::OpenWindow(Q8_ImGuiWin_SoundEditor);
}

// Opening takes three steps: ShowIt makes DrawToolWindows draw the editor, the window bit brings
// the ImGui frames in which that happens, and releaseMouse asks for the cursor.
void AfEditorInit() {
	if (!HaveGameEdit("AF Editor")) {
		return;
	}
	Q8::ImGuiHooks::OpenWindow(Q8_ImGuiWin_AfEditor);
	releaseMouse = true;
	AfEditor::Instance().ShowIt(true);
}

// Null arguments are accepted here, unlike in the light and sound editors: the editor then opens
// with no particle selected by the request.
void ParticleEditorInit(const zxDict *spawnArgs) {
	if (!HaveGameEdit("Particle Editor")) {
		return;
	}
	ParticleEditor &editor = ParticleEditor::Instance();
	editor.Reset();
	releaseMouse = true;
	editor.ShowIt(true);
	if (spawnArgs != nullptr) {
		// The selection goes by the name without its extension: a model of "smoke.prt" selects
		// "smoke".
		zxStr name = spawnArgs->GetString("model");
		name.StripFileExtension();
		editor.SelectParticle(name.c_str());
		// Shows the chosen particle on the picked entity.
		editor.SetParticleVisualization(4);
	}
	cvarSystem->SetCVarBool("r_useCachedDynamicModels", false);
	Q8::ImGuiHooks::OpenWindow(Q8_ImGuiWin_ParticleEditor);
}

void ScriptEditorInit(const zxDict *spawnArgs) {
	if (!HaveGameEdit("Script Editor")) {
		return;
	}
	ScriptEditor &editor = ScriptEditor::Instance();
	editor.Reset();
	releaseMouse = true;
	editor.ShowIt(true);
	// Only a request with arguments names a file; otherwise the editor is shown without an
	// OpenFile call.
	if (spawnArgs != nullptr) {
		editor.OpenFile(spawnArgs->GetString("script"));
	}
	Q8::ImGuiHooks::OpenWindow(Q8_ImGuiWin_ScriptEditor);
}

void DeclBrowserInit(const zxDict *) {
	if (!HaveGameEdit("Declaration Browser")) {
		return;
	}
	DeclBrowser &editor = DeclBrowser::Instance();
	editor.Reset();
	releaseMouse = true;
	editor.ShowIt(true);
	Q8::ImGuiHooks::OpenWindow(Q8_ImGuiWin_DeclBrowser);
}

// Each editor is asked on its own, so several can be drawn in one frame. MaterialEditorDraw is
// called on every pass, with no such test here.
void DrawToolWindows() {
	if (LightEditor::Instance().IsShown()) {
		LightEditor::Instance().Draw();
	}
	if (AfEditor::Instance().IsShown()) {
		AfEditor::Instance().Draw();
	}
	if (ParticleEditor::Instance().IsShown()) {
		ParticleEditor::Instance().Draw();
	}
	if (ScriptEditor::Instance().IsShown()) {
		ScriptEditor::Instance().Draw();
	}
	if (SoundEditor::Instance().IsShown()) {
		SoundEditor::Instance().Draw();
	}
	if (DeclBrowser::Instance().IsShown()) {
		DeclBrowser::Instance().Draw();
	}
	MaterialEditorDraw();
}

// Either sign is enough. The bits include EDITOR_DEBUGGER, so a connected script debugger counts
// as an active editor too.
bool AreEditorsActive() {
	return cvarSystem->GetCVarInteger("g_editEntityMode") > 0 || com_editors != 0;
}

// The flag counts only while an editor is active, so one left true after the last editor has
// closed does not keep the cursor from the game.
bool ReleaseMouseForTools() {
	return AreEditorsActive() && releaseMouse;
}

// The last call decides for all open tools. An editor that wants the cursor therefore does well to
// ask again in each drawn frame, as StandInEditor::Draw does.
void impl::SetReleaseToolMouse(bool release) {
	releaseMouse = release;
}

} // namespace ImGuiTools

namespace {

// Forwards the interface to the functions of the namespace. The ImGuiTools:: prefix is needed:
// inside the class a bare LightEditorInit would name the method itself and recurse without end.
class zxEditorToolsLocal : public zxEditorTools {
public:
	void LightEditorInit(const zxDict *spawnArgs) override { ImGuiTools::LightEditorInit(spawnArgs); }
	void SoundEditorInit(const zxDict *spawnArgs) override { ImGuiTools::SoundEditorInit(spawnArgs); }
	void AfEditorInit() override { ImGuiTools::AfEditorInit(); }
	void ParticleEditorInit(const zxDict *spawnArgs) override { ImGuiTools::ParticleEditorInit(spawnArgs); }
	void ScriptEditorInit(const zxDict *spawnArgs) override { ImGuiTools::ScriptEditorInit(spawnArgs); }
	void DeclBrowserInit(const zxDict *spawnArgs) override { ImGuiTools::DeclBrowserInit(spawnArgs); }
	void MaterialEditorInit() override { ImGuiTools::MaterialEditorInit(); }
	void MaterialEditorPrintConsole(const char *text) override { ImGuiTools::MaterialEditorPrintConsole(text); }
	void RenderToolViews() override { ImGuiTools::MaterialEditorRenderViews(); }
	void DrawToolWindows() override { ImGuiTools::DrawToolWindows(); }
	bool AreEditorsActive() override { return ImGuiTools::AreEditorsActive(); }
	bool ReleaseMouseForTools() override { return ImGuiTools::ReleaseMouseForTools(); }
};

zxEditorToolsLocal editorToolsLocal;

} // namespace

// Has to run before the framework can open an editor. The object is static, so the pointer holds
// for as long as the program runs.
void Editors_InstallServices() {
	editorTools = &editorToolsLocal;
}
