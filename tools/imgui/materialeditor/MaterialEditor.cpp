// The material editor's entry points: opened by the console command, drawn last of the tools
// each ImGui frame, closed by its close button or at shutdown. Only the editor's own tool bit
// is touched, so a connected script debugger keeps its bit.

#include "tools/imgui/materialeditor/MaterialEditor.h"

#include <imgui.h>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "sys/ImGuiHooks.h"
#include "tools/imgui/ImGuiTools.h"
#include "tools/imgui/materialeditor/MEMainFrame.h"
#include "tools/imgui/materialeditor/MaterialPreviewView.h"

namespace ImGuiTools {

MEMainFrame *meMainFrame = nullptr;

namespace {

// The frame is being drawn: a command run from its own console pane may ask to open the
// editor again, which must wait until the frame is off the stack.
bool drawing = false;
bool reopenAfterDraw = false;

// Saves the sizes and settings and destroys the frame with everything it owns.
void CloseFrame() {
	if (meMainFrame == nullptr) {
		return;
	}
	MEMainFrame *frame = meMainFrame;
	meMainFrame = nullptr;
	frame->OnDestroy();
	delete frame;
}

} // namespace

void MaterialEditorInit() {
	if (drawing) {
		reopenAfterDraw = true;
		return;
	}
	// A second opening starts afresh: the open frame saves its sizes first.
	CloseFrame();
	com_editors |= EDITOR_MATERIAL;
	// Known before its panes are built, so that what they print already reaches its console.
	meMainFrame = new MEMainFrame();
	try {
		meMainFrame->OnCreateClient();
	} catch (...) {
		// A broken definitions file: nothing half-built stays open.
		delete meMainFrame;
		meMainFrame = nullptr;
		com_editors &= ~EDITOR_MATERIAL;
		throw;
	}
	impl::SetReleaseToolMouse(true);
	Q8::ImGuiHooks::OpenWindow(Q8_ImGuiWin_MaterialEditor);
}

void MaterialEditorDraw() {
	if (meMainFrame == nullptr) {
		return;
	}
	bool open = true;
	drawing = true;
	if (ImGui::Begin("Material Editor", &open, ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_AlwaysAutoResize)) {
		impl::SetReleaseToolMouse(true);
		try {
			meMainFrame->Draw();
		} catch (...) {
			drawing = false;
			throw;
		}
	}
	ImGui::End();
	drawing = false;
	const bool quit = meMainFrame->QuitRequested();
	if (!open || quit) {
		reopenAfterDraw = false;
		CloseFrame();
		com_editors &= ~EDITOR_MATERIAL;
		impl::SetReleaseToolMouse(false);
		Q8::ImGuiHooks::CloseWindow(Q8_ImGuiWin_MaterialEditor);
		// Exit ends the whole program, not only the editor.
		if (quit) {
			cmdSystem->BufferCommandText(CMD_EXEC_NOW, "quit\n");
		}
		return;
	}
	if (reopenAfterDraw) {
		reopenAfterDraw = false;
		MaterialEditorInit();
	}
}

void MaterialEditorShutdown() {
	CloseFrame();
	com_editors &= ~EDITOR_MATERIAL;
}

void MaterialEditorSetActiveWindow(MaterialEditorWindow_t window) {
	if (meMainFrame != nullptr) {
		meMainFrame->SetActiveWindow(window);
	}
}

void MaterialEditorRenderViews() {
	if (meMainFrame != nullptr && meMainFrame->PreviewView() != nullptr) {
		meMainFrame->PreviewView()->RenderedView().Render();
	}
}

void MaterialEditorPrintConsole(const char *text) {
	if (meMainFrame != nullptr && (com_editors & EDITOR_MATERIAL) != 0) {
		meMainFrame->PrintConsoleMessage(text);
	}
}

} // namespace ImGuiTools
