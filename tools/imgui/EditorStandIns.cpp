// The editors still to be written: empty windows that open and close as their editors will.

#include "tools/imgui/EditorStandIns.h"

#include <imgui.h>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "tools/imgui/ImGuiTools.h"

namespace ImGuiTools {

// Keeps two flags in step: ShowIt sets both, ImGui lowers showTool when the user closes the
// window, and Draw takes the difference as the cue for Exit, which undoes the editor's shared
// state.
StandInEditor::StandInEditor(const char *title_, Q8ImGuiWindow bit_, int toolFlag_, bool endsEntityEditing_,
							 bool wantsMouse_)
	: title(title_), bit(bit_), toolFlag(toolFlag_), endsEntityEditing(endsEntityEditing_), wantsMouse(wantsMouse_) {}

void StandInEditor::ShowIt(bool show) {
	isShown = show;
	showTool = show;
}

void StandInEditor::Draw() {
	showTool = isShown;
	if (ImGui::Begin(title, &showTool) && wantsMouse) {
		impl::SetReleaseToolMouse(true);
	}
	// ImGui wants an End for each Begin, even when Begin returned false for a collapsed window.
	ImGui::End();
	if (isShown && !showTool) {
		Exit();
	}
}

void StandInEditor::Exit() {
	isShown = false;
	showTool = false;
	impl::SetReleaseToolMouse(false);
	Q8::ImGuiHooks::CloseWindow(bit);
	com_editors &= ~toolFlag;
	if (endsEntityEditing) {
		cvarSystem->SetCVarInteger("g_editEntityMode", 0);
	}
}

// ImGui takes the window's identity from the part after ###, so the visible title can change
// freely.
ParticleEditor::ParticleEditor()
	: StandInEditor("Particle Editor###ParticleEditor", Q8_ImGuiWin_ParticleEditor, EDITOR_PARTICLE, true, true) {}

ParticleEditor &ParticleEditor::Instance() {
	static ParticleEditor editor;
	return editor;
}

} // namespace ImGuiTools
