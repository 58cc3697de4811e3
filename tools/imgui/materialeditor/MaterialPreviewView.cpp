// The preview's panes until the preview is written: empty bordered regions of their size.

#include "tools/imgui/materialeditor/MaterialPreviewView.h"

namespace ImGuiTools {

void MaterialPreviewView::Draw(const ImVec2 &size) {
	ImGui::BeginChild("###MaterialPreviewView", size, true);
	ImGui::EndChild();
}

void MaterialPreviewPropView::Draw(const ImVec2 &size) {
	ImGui::BeginChild("###MaterialPreviewPropView", size, true);
	ImGui::EndChild();
}

} // namespace ImGuiTools
