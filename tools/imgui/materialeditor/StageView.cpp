/*
 * Keeps a list of rows in step with the stages of the current material and turns clicks, keys,
 * menu entries and drags into edits of the document. Row 0 is the material and row n is stage n -
 * 1, hence the many shifts by one. Edits go to the document or its manager, and the MV_On handlers
 * adjust the rows when the change is reported back; a drag moves its own row and sets
 * internalChange against that echo. Commands that need a confirmation only set messageBox; the
 * next Draw opens the popup, and an Accepted method does the work.
 */
#include "tools/imgui/materialeditor/StageView.h"

#include <SDL_scancode.h>

#include "libs/texteditor/ImGuiScanKeys.h"
#include "sys/Sys.h"
#include "tools/imgui/materialeditor/MaterialDef.h"
#include "tools/imgui/materialeditor/MaterialDoc.h"
#include "tools/imgui/materialeditor/MaterialDocManager.h"
#include "tools/imgui/materialeditor/MaterialEditor.h"
#include "tools/imgui/materialeditor/MaterialPropTreeView.h"
#include "tools/imgui/util/ImGui_IdWidgets.h"

namespace ImGuiTools {

namespace {

// The drag source and the drop target must give ImGui this same string, or a dropped row is not
// accepted.
const char *const kDragPayload = "StageViewItemsCell";
// Key actions closer together than this are taken once.
const unsigned int kKeyRepeatMs = 200;

} // namespace

StageView::StageView()
	: m_propView(nullptr), currentMaterial(nullptr), messageBox(MSG_BOX_CLOSED), labelIndex(-1), itemCurSel(-1),
	  lastKeyDownTime(0), bDragging(false), dragIndex(-1), dropIndex(-1), internalChange(false),
	  milliseconds(&Sys_Milliseconds) {
	items.SetGranularity(16);
}

StageView::~StageView() {}

// [SECTION] Rows

int StageView::InsertItem(int index, const zxStr &label) {
	if (index < 0 || index > items.Num() + 1) {
		return -1;
	}
	// A new row starts with data 0, which is TOGGLE_STATE_DISABLED, so callers set its real state
	// afterwards.
	StageViewItem item;
	item.SetLabel(label);
	return items.Insert(item, index);
}

// Removing a row above the selection lowers the selection by one: with row 3 selected, deleting
// row 1 leaves itemCurSel at 2. The grid is not told of the new number here;
// MV_OnMaterialStageDelete does that.
void StageView::DeleteItem(int index) {
	if (index < 0 || index >= items.Num()) {
		return;
	}
	items.RemoveIndex(index);
	// The selection stays on the row it was on; a deleted selection leaves none, so the grid
	// never names a row that is gone.
	if (itemCurSel == index) {
		itemCurSel = -1;
		PointGridAt(-1);
	} else if (itemCurSel > index) {
		itemCurSel--;
	}
}

void StageView::DeleteAllItems() {
	items.Clear();
	itemCurSel = -1;
	PointGridAt(-1);
}

bool StageView::GetItem(int index, zxStr &label) const {
	if (index < 0 || index >= items.Num()) {
		return false;
	}
	label = items[index].GetLabel();
	return true;
}

void StageView::SetItemText(int index, const zxStr &label) {
	if (index >= 0 && index < items.Num()) {
		items[index].SetLabel(label);
	}
}

void StageView::SetItemData(int index, int data) {
	if (index >= 0 && index < items.Num()) {
		items[index].SetData(data);
	}
}

// The 0 for a bad index equals TOGGLE_STATE_DISABLED, so a missing row reads as disabled and
// OnNMClick leaves it alone.
int StageView::GetItemData(int index) const {
	if (index < 0 || index >= items.Num()) {
		return 0;
	}
	return items[index].GetData();
}

// During a drag the row is selected but the grid stays as it is; a drop that moves a stage points
// the grid itself.
void StageView::SetItemState(int index) {
	if (index < 0 || index >= items.Num()) {
		return;
	}
	itemCurSel = index;
	if (!bDragging) {
		PointGridAt(index);
	}
}

// Without notify only the box changes, which is how the list is filled from a document. With
// notify a real change also goes on to OnStateChanged; setting the same state again does not.
void StageView::SetToggleState(int index, int toggleState, bool notify) {
	if (index < 0 || index >= items.Num()) {
		return;
	}
	const int old = items[index].GetData();
	items[index].SetData(toggleState);
	if (notify && old != toggleState) {
		OnStateChanged(index, toggleState);
	}
}

// The row's stored state decides, not the check box: ON and OFF swap, while DISABLED, the material
// row's state, matches neither branch.
void StageView::OnNMClick(int index) {
	const int state = GetToggleState(index);
	if (state == TOGGLE_STATE_ON) {
		SetToggleState(index, TOGGLE_STATE_OFF, true);
	} else if (state == TOGGLE_STATE_OFF) {
		SetToggleState(index, TOGGLE_STATE_ON, true);
	}
}

// Row 3 switches stage 2. Row 0 has no stage, and the bounds check keeps a row without a stage
// from reaching EnableStage.
void StageView::OnStateChanged(int index, int toggleState) {
	if (materialDocManager == nullptr || index < 1) {
		return;
	}
	MaterialDoc *doc = materialDocManager->GetCurrentMaterialDoc();
	if (doc == nullptr || index - 1 >= doc->GetStageCount()) {
		return;
	}
	if (toggleState == TOGGLE_STATE_ON) {
		doc->EnableStage(index - 1, true);
	} else if (toggleState == TOGGLE_STATE_OFF) {
		doc->EnableStage(index - 1, false);
	}
}

// The -1 also covers a null currentMaterial, so a caller that has tested the type may use the
// pointer.
int StageView::StageTypeOfRow(int index) const {
	const int stage = index - 1;
	if (currentMaterial == nullptr || stage < 0 || stage >= currentMaterial->GetStageCount()) {
		return -1;
	}
	return currentMaterial->GetAttributeInt(stage, "stagetype", "0");
}

// Does nothing until SetMaterialPropertyView has given a grid. Row 0 asks for the material's
// attributes, row 2 for those of stage 1 by its type. A missing row or stage sends -1 twice, and a
// stage of another type sends list type -1 with its number.
void StageView::PointGridAt(int index) {
	if (m_propView == nullptr) {
		return;
	}
	if (index < 0 || index >= items.Num()) {
		m_propView->SetPropertyListType(-1, -1);
		return;
	}
	if (index == 0) {
		m_propView->SetPropertyListType(MaterialDefManager::MATERIAL_DEF_MATERIAL, -1);
		return;
	}
	const int stage = index - 1;
	if (currentMaterial == nullptr || stage >= currentMaterial->GetStageCount()) {
		m_propView->SetPropertyListType(-1, -1);
		return;
	}
	const int stageType = StageTypeOfRow(index);
	int listType = -1;
	if (stageType == STAGE_TYPE_NORMAL) {
		listType = MaterialDefManager::MATERIAL_DEF_STAGE;
	} else if (stageType == STAGE_TYPE_SPECIALMAP) {
		listType = MaterialDefManager::MATERIAL_DEF_SPECIAL_STAGE;
	}
	m_propView->SetPropertyListType(listType, stage);
}

void StageView::RefreshStageList() {
	// Saved first, because DeleteAllItems resets itemCurSel to -1.
	const int selected = itemCurSel;
	DeleteAllItems();
	if (currentMaterial == nullptr) {
		return;
	}
	InsertItem(0, "Material");
	SetToggleState(0, TOGGLE_STATE_DISABLED);
	for (int i = 0; i < currentMaterial->GetStageCount(); i++) {
		const int row = InsertItem(items.Num(), currentMaterial->GetAttribute(i, "name", ""));
		SetToggleState(row, currentMaterial->IsStageEnabled(i) ? TOGGLE_STATE_ON : TOGGLE_STATE_OFF);
	}
	// The old row number is picked again if the new list has it: with row 4 selected before and
	// only 3 rows now, nothing is selected. No earlier selection means the material row.
	if (selected < 0) {
		SetItemState(0);
	} else if (selected < items.Num()) {
		SetItemState(selected);
	}
}

// [SECTION] Commands

bool StageView::CanCopy() {
	return itemCurSel > 0;
}

bool StageView::CanDelete() {
	return itemCurSel > 0;
}

bool StageView::CanPaste() {
	return materialDocManager != nullptr && materialDocManager->IsCopyStage();
}

// A special map stage cannot be renamed: AddSpecialStage and the context menu find it by its fixed
// name.
bool StageView::CanRename() {
	return itemCurSel > 0 && StageTypeOfRow(itemCurSel) == STAGE_TYPE_NORMAL;
}

void StageView::OnCopy() {
	if (itemCurSel > 0 && materialDocManager != nullptr && StageTypeOfRow(itemCurSel) >= 0) {
		materialDocManager->CopyStage(currentMaterial, itemCurSel - 1);
	}
}

// On null the out values may not have been set, so callers preset them and leave at once.
// Otherwise existing is the number of the matching stage, or -1 for none.
MaterialDoc *StageView::FindCopiedStage(int &type, zxStr &name, int &existing) const {
	if (materialDocManager == nullptr || !materialDocManager->IsCopyStage()) {
		return nullptr;
	}
	MaterialDoc *doc = materialDocManager->GetCurrentMaterialDoc();
	if (doc == nullptr) {
		return nullptr;
	}
	type = 0;
	materialDocManager->GetCopyStageInfo(type, name);
	existing = doc->FindStage(type, name);
	return doc;
}

// Only a special map stage that the document already has needs an answer from the user; ordinary
// stages are pasted at once, even under a name that exists.
void StageView::OnPaste() {
	int type = 0;
	int existing = -1;
	zxStr name;
	MaterialDoc *doc = FindCopiedStage(type, name, existing);
	if (doc == nullptr) {
		return;
	}
	if (type != STAGE_TYPE_SPECIALMAP || existing == -1) {
		materialDocManager->PasteStage(doc);
		return;
	}
	replaceStageName = name;
	messageBox = MSG_BOX_REPLACE_STAGE;
}

// Looks everything up again, since the document or the copied stage may have changed while the box
// was open. The old stage goes first, so that the paste does not make a second one of that name.
void StageView::OnPasteAccepted() {
	messageBox = MSG_BOX_CLOSED;
	int type = 0;
	int existing = -1;
	zxStr name;
	MaterialDoc *doc = FindCopiedStage(type, name, existing);
	if (doc == nullptr) {
		return;
	}
	if (existing != -1) {
		doc->RemoveStage(existing, true);
	}
	materialDocManager->PasteStage(doc);
}

void StageView::OnDeleteStage() {
	if (itemCurSel > 0) {
		messageBox = MSG_BOX_DELETE_STAGE;
	}
}

// No row is taken out here; that is the work of MV_OnMaterialStageDelete.
void StageView::OnDeleteStageAccepted() {
	messageBox = MSG_BOX_CLOSED;
	if (itemCurSel <= 0 || currentMaterial == nullptr || itemCurSel - 1 >= currentMaterial->GetStageCount()) {
		return;
	}
	currentMaterial->RemoveStage(itemCurSel - 1, true);
	SetItemState(0);
}

void StageView::OnDeleteAllStages() {
	messageBox = MSG_BOX_DELETE_ALL_STAGES;
}

void StageView::OnDeleteAllStagesAccepted() {
	messageBox = MSG_BOX_CLOSED;
	if (currentMaterial != nullptr) {
		currentMaterial->ClearStages();
	}
	itemCurSel = -1;
	PointGridAt(-1);
}

void StageView::OnRenameStage() {
	if (!CanRename()) {
		return;
	}
	// The box edits a copy of the label and remembers the row, so the rename no longer depends on
	// itemCurSel.
	labelEdit = items[itemCurSel].GetLabel();
	labelIndex = itemCurSel;
	messageBox = MSG_BOX_RENAME_STAGE;
}

void StageView::OnRenameAccepted() {
	messageBox = MSG_BOX_CLOSED;
	// The type is -1 for a null material, so this one test also guards the pointer used below.
	if (StageTypeOfRow(labelIndex) != STAGE_TYPE_NORMAL) {
		return;
	}
	currentMaterial->SetAttribute(labelIndex - 1, "name", labelEdit, true);
	SetItemText(labelIndex, labelEdit);
}

// With two stages the new one is called Stage 3; the number follows the count, not the names in
// use.
void StageView::OnAddStage() {
	if (currentMaterial != nullptr) {
		currentMaterial->AddStage(STAGE_TYPE_NORMAL, va("Stage %d", currentMaterial->GetStageCount() + 1), true);
	}
}

// Adds at most one special map stage of each name; a second request does nothing.
void StageView::AddSpecialStage(const char *name) {
	if (currentMaterial != nullptr && currentMaterial->FindStage(STAGE_TYPE_SPECIALMAP, name) == -1) {
		currentMaterial->AddStage(STAGE_TYPE_SPECIALMAP, name, true);
	}
}

void StageView::OnAddBumpmapStage() {
	AddSpecialStage("bumpmap");
}

void StageView::OnAddDiffuseStage() {
	AddSpecialStage("diffusemap");
}

void StageView::OnAddSpecualarStage() {
	AddSpecialStage("specularmap");
}

// [SECTION] Dragging

void StageView::BeginDrag(int index) {
	if (index < 1 || index >= items.Num()) {
		return;
	}
	dragIndex = index;
	bDragging = true;
	dropIndex = -1;
}

// A negative drop means the last row. The material row, a drop on the dragged row itself and rows
// without a stage are refused before the document is touched.
void StageView::DropItemOnList(int drop) {
	if (drop < 0) {
		drop = items.Num() - 1;
	}
	if (drop <= 0 || drop >= items.Num() || drop == dragIndex || dragIndex < 1 || dragIndex >= items.Num()) {
		return;
	}
	if (currentMaterial == nullptr || dragIndex - 1 >= currentMaterial->GetStageCount() ||
		drop - 1 >= currentMaterial->GetStageCount()) {
		return;
	}
	// The flag makes MV_OnMaterialStageMove skip the report of this move, as the row is moved
	// below.
	internalChange = true;
	currentMaterial->MoveStage(dragIndex - 1, drop - 1, true);
	internalChange = false;

	const StageViewItem moved = items[dragIndex];
	// The copy goes in before the old row comes out, so indexes shift. Dragging row 1 to 3 inserts
	// at 4 and removes 1, leaving the copy at 3; dragging 3 to 1 inserts at 1 and removes 4.
	const int at = dragIndex < drop ? drop + 1 : drop;
	items.Insert(moved, at);
	items.RemoveIndex(at < dragIndex ? dragIndex + 1 : dragIndex);
	PointGridAt(drop);
}

// [SECTION] Notifications

void StageView::MV_OnMaterialSelectionChange(MaterialDoc *materialDoc) {
	currentMaterial = materialDoc;
	RefreshStageList();
}

void StageView::MV_OnMaterialStageAdd(MaterialDoc *materialDoc, int stageNum) {
	if (materialDoc != currentMaterial || currentMaterial == nullptr || stageNum < 0 ||
		stageNum >= currentMaterial->GetStageCount()) {
		return;
	}
	const int row = InsertItem(stageNum + 1, currentMaterial->GetAttribute(stageNum, "name", ""));
	if (row < 0) {
		return;
	}
	SetToggleState(row, TOGGLE_STATE_ON);
	// The selection stays on its stage, and the grid with it.
	if (itemCurSel >= row) {
		itemCurSel++;
		if (!bDragging) {
			PointGridAt(itemCurSel);
		}
	}
}

// When the selected stage itself goes, the material row takes over. When an earlier one goes, the
// grid needs the stage's new number: with row 3 selected, deleting stage 0 makes it row 2, stage
// 1.
void StageView::MV_OnMaterialStageDelete(MaterialDoc *materialDoc, int stageNum) {
	if (materialDoc != currentMaterial || currentMaterial == nullptr) {
		return;
	}
	const int selected = itemCurSel;
	DeleteItem(stageNum + 1);
	if (selected == stageNum + 1 && items.Num() > 0) {
		SetItemState(0);
	} else if (itemCurSel > 0 && selected != itemCurSel && !bDragging) {
		PointGridAt(itemCurSel);
	}
}

void StageView::MV_OnMaterialStageMove(MaterialDoc *materialDoc, int from, int to) {
	if (internalChange || materialDoc != currentMaterial || currentMaterial == nullptr) {
		return;
	}
	const int fromRow = from + 1;
	const int toRow = to + 1;
	if (fromRow < 1 || fromRow >= items.Num() || toRow < 1 || toRow >= items.Num()) {
		return;
	}
	// The old row is removed first, so toRow counts the place after the removal and needs no
	// correction in either direction.
	const StageViewItem moved = items[fromRow];
	items.RemoveIndex(fromRow);
	items.Insert(moved, toRow);
	PointGridAt(toRow);
}

// Only a stage's name matters to the list. The label is read from the document again, as the
// report carries just the attribute's name.
void StageView::MV_OnMaterialAttributeChanged(MaterialDoc *materialDoc, int stage, const char *attribName) {
	if (internalChange || materialDoc != currentMaterial || currentMaterial == nullptr || stage < 0 ||
		attribName == nullptr) {
		return;
	}
	if (zxStr::Cmp(attribName, "name") == 0 && stage + 1 < items.Num() && stage < currentMaterial->GetStageCount()) {
		SetItemText(stage + 1, currentMaterial->GetAttribute(stage, "name", ""));
	}
}

void StageView::MV_OnMaterialSaved(MaterialDoc *materialDoc) {
	if (materialDoc != currentMaterial) {
		return;
	}
	// Starts at 1 to leave the material row disabled, and sets the boxes without notify, so
	// nothing is written to the document.
	for (int i = 1; i < items.Num(); i++) {
		SetToggleState(i, TOGGLE_STATE_ON);
	}
}

// [SECTION] Drawing

bool StageView::KeyTimeElapsed() {
	// Exactly 200 ms apart is still too soon: after an action at 1000, one at 1200 is refused and
	// one at 1201 taken. The unsigned subtraction stays right when the clock wraps, and a refused
	// press does not restart the wait.
	const unsigned int now = milliseconds();
	if (now - static_cast<unsigned int>(lastKeyDownTime) <= kKeyRepeatMs) {
		return false;
	}
	lastKeyDownTime = static_cast<int>(now);
	return true;
}

// Paste works without a selected row, while copy and delete need a stage row.
void StageView::HandleKeys(int row) {
	const bool ctrl = ImGui::GetIO().KeyCtrl;
	if (ctrl && ImGuiScanKeyPressed(SDL_SCANCODE_C)) {
		if (KeyTimeElapsed()) {
			MaterialEditorSetActiveWindow(ME_WINDOW_STAGE);
			if (row > 0) {
				OnCopy();
			}
		}
	} else if (ctrl && ImGuiScanKeyPressed(SDL_SCANCODE_V)) {
		if (KeyTimeElapsed()) {
			OnPaste();
		}
	} else if (ImGuiScanKeyPressed(SDL_SCANCODE_DELETE)) {
		if (KeyTimeElapsed()) {
			MaterialEditorSetActiveWindow(ME_WINDOW_STAGE);
			if (row > 0) {
				OnDeleteStage();
			}
		}
	}
}

void StageView::DrawMessageBox() {
	if (messageBox != MSG_BOX_CLOSED) {
		ImGui::OpenPopup("###StageViewPopup");
	}
	if (!ImGui::BeginPopupModal("###StageViewPopup", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		return;
	}
	switch (messageBox) {
	case MSG_BOX_RENAME_STAGE:
		ImGui::TextUnformatted("Please enter the new name of the stage");
		ImGui::InputTextStr("Edit Label", &labelEdit);
		break;
	case MSG_BOX_DELETE_STAGE:
		ImGui::TextUnformatted("Are you sure you want to delete this stage?");
		break;
	case MSG_BOX_DELETE_ALL_STAGES:
		ImGui::TextUnformatted("Are you sure you want to delete all stages?");
		break;
	case MSG_BOX_REPLACE_STAGE:
		ImGui::Text("Do you want to replace '%s' stage?", replaceStageName.c_str());
		break;
	default:
		break;
	}
	if (ImGui::Button("Yes")) {
		const int box = messageBox;
		// Cleared before the handler runs, with the kind kept in box, so a handler could ask for a
		// new box without having it wiped here.
		messageBox = MSG_BOX_CLOSED;
		ImGui::CloseCurrentPopup();
		switch (box) {
		case MSG_BOX_RENAME_STAGE:
			OnRenameAccepted();
			break;
		case MSG_BOX_DELETE_STAGE:
			OnDeleteStageAccepted();
			break;
		case MSG_BOX_DELETE_ALL_STAGES:
			OnDeleteAllStagesAccepted();
			break;
		case MSG_BOX_REPLACE_STAGE:
			OnPasteAccepted();
			break;
		default:
			break;
		}
	}
	if (ImGui::Button("No")) {
		messageBox = MSG_BOX_CLOSED;
		ImGui::CloseCurrentPopup();
	}
	ImGui::EndPopup();
}

// The popup belongs to the row drawn just before, but its commands work on itemCurSel, the
// selected row.
void StageView::DrawContextMenu() {
	if (!ImGui::BeginPopupContextItem()) {
		return;
	}
	MaterialEditorSetActiveWindow(ME_WINDOW_STAGE);
	struct Entry {
		const char *label;
		bool enabled;
		void (StageView::*action)();
	};
	// Comes first in the conditions below, so that FindStage is not called on a null material.
	const bool haveDoc = currentMaterial != nullptr;
	const Entry top[] = {
		{ "Rename", CanRename(), &StageView::OnRenameStage },
		{ "Add", haveDoc, &StageView::OnAddStage },
		{ "Add Bumpmap Stage", haveDoc && currentMaterial->FindStage(STAGE_TYPE_SPECIALMAP, "bumpmap") == -1,
		  &StageView::OnAddBumpmapStage },
		{ "Add Diffuse Stage", haveDoc && currentMaterial->FindStage(STAGE_TYPE_SPECIALMAP, "diffusemap") == -1,
		  &StageView::OnAddDiffuseStage },
		{ "Add Specular Stage", haveDoc && currentMaterial->FindStage(STAGE_TYPE_SPECIALMAP, "specularmap") == -1,
		  &StageView::OnAddSpecualarStage },
	};
	const Entry bottom[] = {
		{ "Copy", CanCopy(), &StageView::OnCopy },
		{ "Paste", CanPaste(), &StageView::OnPaste },
		{ "Delete", CanDelete(), &StageView::OnDeleteStage },
		{ "Delete All Stages", haveDoc, &StageView::OnDeleteAllStages },
	};
	void (StageView::*chosen)() = nullptr;
	auto drawEntries = [&chosen](const Entry *entries, int count) {
		for (int i = 0; i < count; i++) {
			ImGui::BeginDisabled(!entries[i].enabled);
			if (ImGui::Button(entries[i].label)) {
				chosen = entries[i].action;
			}
			ImGui::EndDisabled();
		}
	};
	drawEntries(top, IM_ARRAYSIZE(top));
	ImGui::Separator();
	drawEntries(bottom, IM_ARRAYSIZE(bottom));
	// A plain button does not close the popup it is in, as a menu item would.
	if (chosen != nullptr) {
		ImGui::CloseCurrentPopup();
	}
	ImGui::EndPopup();
	// Acted on after the menu's last use of the rows it read its conditions from.
	if (chosen != nullptr) {
		(this->*chosen)();
	}
}

bool StageView::Draw(const ImVec2 &size) {
	// A drag released outside the list ends without a drop.
	if (bDragging && ImGui::GetDragDropPayload() == nullptr) {
		bDragging = false;
	}
	ImGui::BeginChild("###StageView", size, true);
	DrawMessageBox();
	if (ImGui::BeginListBox("##StageViewItems", size)) {
		for (int i = 0; i < items.Num(); i++) {
			ImGui::PushID(i);
			const bool selected = i == itemCurSel;
			if (ImGui::Selectable(items[i].GetLabel().c_str(), selected, ImGuiSelectableFlags_AllowItemOverlap)) {
				SetItemState(i);
				MaterialEditorSetActiveWindow(ME_WINDOW_STAGE);
			}
			if (selected) {
				ImGui::SetItemDefaultFocus();
			}
			DrawContextMenu();
			// The material row is no drag source, and i is tested again because a menu command may
			// just have shortened the list.
			if (i > 0 && i < items.Num() && ImGui::BeginDragDropSource()) {
				// The payload only marks the drag as one of this list; the drop takes the row from
				// dragIndex, which BeginDrag sets.
				const int index = i;
				ImGui::SetDragDropPayload(kDragPayload, &index, sizeof(index));
				ImGui::TextUnformatted(items[i].GetLabel().c_str());
				if (!bDragging) {
					BeginDrag(i);
					MaterialEditorSetActiveWindow(ME_WINDOW_STAGE);
				}
				ImGui::EndDragDropSource();
			}
			if (ImGui::BeginDragDropTarget()) {
				// ImGui hands over the payload here only when the mouse button is released over
				// the row.
				if (ImGui::AcceptDragDropPayload(kDragPayload) != nullptr && bDragging) {
					DropItemOnList(i);
					bDragging = false;
				}
				ImGui::EndDragDropTarget();
			}
			// The rows may have changed under a command of the menu or a drop.
			if (i < items.Num()) {
				const int state = items[i].GetData();
				bool checked = state == TOGGLE_STATE_ON;
				ImGui::SameLine();
				ImGui::BeginDisabled(state == TOGGLE_STATE_DISABLED);
				if (ImGui::Checkbox("###cb", &checked)) {
					OnNMClick(i);
					MaterialEditorSetActiveWindow(ME_WINDOW_STAGE);
				}
				ImGui::EndDisabled();
			}
			ImGui::PopID();
		}
		// Without key ownership, the list takes its keys only while it has the focus.
		if (ImGui::IsWindowFocused()) {
			HandleKeys(itemCurSel);
		}
		ImGui::EndListBox();
	}
	ImGui::EndChild();
	return false;
}

} // namespace ImGuiTools
