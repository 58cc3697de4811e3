#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALPREVIEWVIEW_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALPREVIEWVIEW_H

// The lower row of the material editor: the preview of the current material and its settings
// pane. Until the preview is written both draw an empty bordered region of their size.

#include <imgui.h>

#include "tools/imgui/materialeditor/MaterialView.h"

namespace ImGuiTools {

class MaterialPreviewView : public MaterialView {
public:
	void Draw(const ImVec2 &size);
};

class MaterialPreviewPropView {
public:
	MaterialPreviewPropView() : materialPreview(nullptr) {}
	void Draw(const ImVec2 &size);
	void RegisterPreviewView(MaterialPreviewView *view) { materialPreview = view; }
	void InitializePropTree() {}

protected:
	MaterialPreviewView *materialPreview;
};

} // namespace ImGuiTools

#endif
