#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_STAGEVIEW_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_STAGEVIEW_H

// The stage list of the current material: a row for the material itself, then one row per
// stage with its enable box. The selected row tells the property grid what to show; every
// change goes through the document or the manager, so it can be undone.

#include <imgui.h>

#include "tools/imgui/materialeditor/MaterialView.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

namespace ImGuiTools {

class MaterialPropTreeView;

class StageViewItem {
public:
	StageViewItem() : data(0) {}
	virtual ~StageViewItem() {}

	void SetLabel(const zxStr &text) { label = text; }
	const zxStr &GetLabel() const { return label; }
	int GetData() const { return data; }
	void SetData(int value) { data = value; }

protected:
	zxStr label;
	int data;
};

class StageView : public MaterialView {
public:
	enum {
		TOGGLE_STATE_DISABLED = 0,
		TOGGLE_STATE_ON,
		TOGGLE_STATE_OFF
	};
	enum {
		MSG_BOX_CLOSED = 0,
		MSG_BOX_RENAME_STAGE,
		MSG_BOX_DELETE_STAGE,
		MSG_BOX_DELETE_ALL_STAGES,
		MSG_BOX_REPLACE_STAGE
	};

	StageView();
	~StageView() override;
	StageView(const StageView &) = delete;
	StageView &operator=(const StageView &) = delete;

	int OnCreate() { return 0; }
	bool Draw(const ImVec2 &size);
	void RefreshStageList();
	void SetMaterialPropertyView(MaterialPropTreeView *view) { m_propView = view; }

	bool CanCopy();
	bool CanPaste();
	bool CanCut() { return false; }
	bool CanDelete();
	bool CanRename();
	void OnCopy();
	void OnPaste();
	void OnDeleteStage();
	void OnRenameStage();

	void OnAddStage();
	void OnAddBumpmapStage();
	void OnAddDiffuseStage();
	void OnAddSpecualarStage();
	void OnDeleteAllStages();
	void OnDeleteStageAccepted();
	void OnDeleteAllStagesAccepted();
	void OnPasteAccepted();
	void OnRenameAccepted();

	// Notifications.
	void MV_OnMaterialSelectionChange(MaterialDoc *materialDoc) override;
	void MV_OnMaterialStageAdd(MaterialDoc *materialDoc, int stageNum) override;
	void MV_OnMaterialStageDelete(MaterialDoc *materialDoc, int stageNum) override;
	void MV_OnMaterialStageMove(MaterialDoc *materialDoc, int from, int to) override;
	void MV_OnMaterialAttributeChanged(MaterialDoc *materialDoc, int stage, const char *attribName) override;
	void MV_OnMaterialSaved(MaterialDoc *materialDoc) override;

	// Rows, list-control style; an index outside the rows does nothing or gives 0.
	int GetItemCount() const { return items.Num(); }
	int InsertItem(int index, const zxStr &label);
	void DeleteItem(int index);
	void DeleteAllItems();
	bool GetItem(int index, zxStr &label) const;
	void SetItemText(int index, const zxStr &label);
	void SetItemData(int index, int data);
	int GetItemData(int index) const;
	int GetToggleState(int index) const { return GetItemData(index); }
	int GetSelectedItemIndex() const { return itemCurSel; }
	void SetItemState(int index);
	void SetToggleState(int index, int toggleState, bool notify = false);
	void OnNMClick(int index);
	void DropItemOnList(int dropIndex);
	// The start of a row drag, as the drag source does it.
	void BeginDrag(int index);

	// Where the key timing reads the time; tests put a clock of their own here.
	void SetClock(unsigned int (*clock)()) { milliseconds = clock; }
	MaterialDoc *CurrentMaterial() const { return currentMaterial; }
	bool IsDragging() const { return bDragging; }

	int GetMessageBox() const { return messageBox; }
	zxStr &LabelEdit() { return labelEdit; }
	const zxStr &ReplaceStageName() const { return replaceStageName; }

protected:
	void OnStateChanged(int index, int toggleState);
	// Points the grid at the row's attribute list.
	void PointGridAt(int index);
	void DrawMessageBox();
	void DrawContextMenu();
	void HandleKeys(int row);
	// The row's stage type, -1 for the material row and rows without a stage.
	int StageTypeOfRow(int index) const;
	bool KeyTimeElapsed();
	// The current document and where it has a stage of the copied stage's type and name.
	MaterialDoc *FindCopiedStage(int &type, zxStr &name, int &existing) const;
	void AddSpecialStage(const char *name);

	MaterialPropTreeView *m_propView;
	MaterialDoc *currentMaterial;
	int messageBox;
	zxStr labelEdit;
	int labelIndex;
	zxStr replaceStageName;
	zxList<StageViewItem> items;
	int itemCurSel;
	int lastKeyDownTime;
	bool bDragging;
	int dragIndex;
	int dropIndex;
	bool internalChange;
	unsigned int (*milliseconds)();

	friend class MEMainFrame;
};

} // namespace ImGuiTools

#endif
