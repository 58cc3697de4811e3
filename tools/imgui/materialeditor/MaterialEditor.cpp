// Stand-in entry points until the editor's window is written.

#include "tools/imgui/materialeditor/MaterialEditor.h"

namespace ImGuiTools {

MEMainFrame *meMainFrame = nullptr;

void MaterialEditorInit() {}
void MaterialEditorDraw() {}
void MaterialEditorShutdown() {}
void MaterialEditorSetActiveWindow(MaterialEditorWindow_t) {}
void MaterialEditorPrintConsole(const char *) {}

} // namespace ImGuiTools
