// Stand-in bodies until the text view is written.

#include "tools/imgui/materialeditor/MaterialEditView.h"

#include "tools/imgui/materialeditor/MaterialPropTreeView.h"
#include "tools/imgui/materialeditor/StageView.h"

namespace ImGuiTools {

MaterialEditView::MaterialEditView()
	: m_editSplitterPos(200.0f), m_editSplitterWidth(700.0f), m_editSplitterHeight(200.0f), m_stageView(nullptr),
	  m_materialPropertyView(nullptr), initHack(false), sourceInit(false), sourceChanged(false),
	  propsTabSelected(true), textTabSelected(false), tabSel(0) {}
MaterialEditView::~MaterialEditView() {
	delete m_stageView;
	delete m_materialPropertyView;
}
int MaterialEditView::OnCreate() {
	m_stageView = new StageView;
	m_materialPropertyView = new MaterialPropTreeView;
	return 0;
}
bool MaterialEditView::Draw(const ImVec2 &) { return false; }
void MaterialEditView::MV_OnMaterialSelectionChange(MaterialDoc *) {}
void MaterialEditView::MV_OnMaterialNameChanged(MaterialDoc *, const char *) {}
zxStr MaterialEditView::GetSourceText() { return ""; }
void MaterialEditView::GetMaterialSource() {}
void MaterialEditView::ApplyMaterialSource() {}
void MaterialEditView::OnTcnSelChange(int) {}
void MaterialEditView::OnEnChangeEdit() {}
bool MaterialEditView::CanCopy() { return false; }
void MaterialEditView::OnCopy() {}
bool MaterialEditView::CanCut() { return false; }
void MaterialEditView::OnCut() {}
bool MaterialEditView::CanPaste() { return false; }
void MaterialEditView::OnPaste() {}
bool MaterialEditView::CanDelete() { return false; }
void MaterialEditView::OnDelete() {}

} // namespace ImGuiTools
