#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALEDITOR_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALEDITOR_H

// The material editor's entry points: one "Material Editor" window over the running game,
// opened by the console command, drawn once per ImGui frame, closed by its close button.

namespace ImGuiTools {

class MEMainFrame;

// The pane that had the keyboard focus last; the Edit menu acts on it.
enum MaterialEditorWindow_t {
	ME_WINDOW_NONE,
	ME_WINDOW_TREE,
	ME_WINDOW_TEXT_EDIT,
	ME_WINDOW_PROP,
	ME_WINDOW_PREVIEW,
	ME_WINDOW_PREVIEW_PROP,
	ME_WINDOW_STAGE,
	ME_WINDOW_CONSOLE
};

// The open editor's frame; null while the editor is closed.
extern MEMainFrame *meMainFrame;

void MaterialEditorInit();
void MaterialEditorDraw();
void MaterialEditorShutdown();
void MaterialEditorSetActiveWindow(MaterialEditorWindow_t window);
void MaterialEditorPrintConsole(const char *text);
// Renders the preview into its image; called where the frame starts, before the game draws.
void MaterialEditorRenderViews();

} // namespace ImGuiTools

#endif
