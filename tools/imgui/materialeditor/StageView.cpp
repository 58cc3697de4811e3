// Stand-in bodies until the stage list is written.

#include "tools/imgui/materialeditor/StageView.h"

namespace ImGuiTools {

StageView::StageView()
	: m_propView(nullptr), currentMaterial(nullptr), messageBox(MSG_BOX_CLOSED), labelIndex(-1), itemCurSel(-1),
	  lastKeyDownTime(0), bDragging(false), dragIndex(-1), dropIndex(-1), internalChange(false) {}
StageView::~StageView() {}
bool StageView::Draw(const ImVec2 &) { return false; }
void StageView::RefreshStageList() {}
bool StageView::CanCopy() { return false; }
bool StageView::CanPaste() { return false; }
bool StageView::CanDelete() { return false; }
bool StageView::CanRename() { return false; }
void StageView::OnCopy() {}
void StageView::OnPaste() {}
void StageView::OnDeleteStage() {}
void StageView::OnRenameStage() {}
void StageView::OnAddStage() {}
void StageView::OnAddBumpmapStage() {}
void StageView::OnAddDiffuseStage() {}
void StageView::OnAddSpecualarStage() {}
void StageView::OnDeleteAllStages() {}
void StageView::OnDeleteStageAccepted() {}
void StageView::OnDeleteAllStagesAccepted() {}
void StageView::OnPasteAccepted() {}
void StageView::OnRenameAccepted() {}
void StageView::MV_OnMaterialSelectionChange(MaterialDoc *) {}
void StageView::MV_OnMaterialStageAdd(MaterialDoc *, int) {}
void StageView::MV_OnMaterialStageDelete(MaterialDoc *, int) {}
void StageView::MV_OnMaterialStageMove(MaterialDoc *, int, int) {}
void StageView::MV_OnMaterialAttributeChanged(MaterialDoc *, int, const char *) {}
void StageView::MV_OnMaterialSaved(MaterialDoc *) {}
int StageView::InsertItem(int, const zxStr &) { return -1; }
void StageView::DeleteItem(int) {}
void StageView::DeleteAllItems() {}
bool StageView::GetItem(int, zxStr &) const { return false; }
void StageView::SetItemText(int, const zxStr &) {}
void StageView::SetItemData(int, int) {}
int StageView::GetItemData(int) const { return 0; }
void StageView::SetItemState(int) {}
void StageView::SetToggleState(int, int, bool) {}
void StageView::OnNMClick(int) {}
void StageView::DropItemOnList(int) {}
void StageView::BeginDrag(int) {}
void StageView::OnStateChanged(int, int) {}
void StageView::PointGridAt(int) {}
void StageView::DrawMessageBox() {}
void StageView::DrawContextMenu() {}
void StageView::HandleKeys(int) {}

} // namespace ImGuiTools
