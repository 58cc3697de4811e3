#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALDOCMANAGER_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALDOCMANAGER_H

// The hub of the material editor: owns the current document and every document with unsaved
// changes, the undo and redo records and the clipboards, and reports every change to the
// registered views.

#include "tools/imgui/materialeditor/MaterialDoc.h"
#include "tools/imgui/materialeditor/MaterialView.h"
#include "zxlib/Str.h"
#include "zxlib/containers/HashTable.h"
#include "zxlib/containers/List.h"

class zxMaterial;

namespace ImGuiTools {

class MaterialModifier;

struct MaterialSearchData_t {
	bool searched = false;
	zxStr searchText;
	int nameOnly = 0;
	int searchScope = 0;
};

class MaterialDocManager {
public:
	enum {
		SELECTION_CHANGE,
		MATERIAL_CHANGE,
		MATERIAL_APPLY,
		MATERIAL_SAVE,
		MATERIAL_SAVE_FILE,
		MATERIAL_ADD,
		MATERIAL_DELETE,
		MATERIAL_ADD_STAGE,
		MATERIAL_DELETE_STAGE,
		MATERIAL_MOVE_STAGE,
		MATERIAL_ATTRIBUTE_CHANGE,
		MATERIAL_NAME_CHANGE,
		FILE_RELOAD
	};
	static const int MAX_UNDOREDO = 32;

	MaterialDocManager();
	~MaterialDocManager();
	MaterialDocManager(const MaterialDocManager &) = delete;
	MaterialDocManager &operator=(const MaterialDocManager &) = delete;

	void RegisterMaterialView(MaterialView *view);
	void UnRegisterMaterialView(MaterialView *view);
	void UnRegisterAllMaterialViews();

	void SetSelectedMaterial(zxMaterial *material);
	MaterialDoc *GetCurrentMaterialDoc() { return currentMaterial; }
	MaterialDoc *CreateMaterialDoc(zxMaterial *material);
	MaterialDoc *CreateMaterialDoc(const char *materialName);
	MaterialDoc *GetInProgressDoc(zxMaterial *material);

	bool DoesFileNeedApply(const char *filename);
	bool DoesAnyNeedApply();
	bool IsFileModified(const char *filename);
	bool IsAnyModified();

	void ApplyMaterial(MaterialDoc *materialDoc);
	void ApplyFile(const char *filename);
	void ApplyAll();
	void SaveMaterial(MaterialDoc *material);
	void SaveFile(const char *filename);
	void SaveAllMaterials();
	void ReloadFile(const char *filename);

	void AddMaterial(const char *name, const char *filename, const char *sourceText = nullptr, bool addUndo = true);
	// With clearData the declaration takes sourceText, or its type's default text when none.
	void RedoAddMaterial(const char *name, bool clearData = true, const char *sourceText = nullptr);
	void DeleteMaterial(MaterialDoc *material, bool addUndo = true);

	void CopyMaterial(MaterialDoc *materialDoc = nullptr, bool cut = false);
	void ClearCopy() { copyMaterial.Empty(); }
	bool IsCopyMaterial() const { return copyMaterial.Length() > 0; }
	zxStr GetCopyMaterialName() const { return copyMaterial; }
	void PasteMaterial(const char *name, const char *filename);

	void CopyStage(MaterialDoc *materialDoc, int stageNum);
	void ClearCopyStage();
	bool IsCopyStage() const { return copyStageMaterial.Length() > 0; }
	void PasteStage(MaterialDoc *materialDoc);
	void GetCopyStageInfo(int &type, zxStr &name) const;

	void Undo();
	void Redo();
	bool IsUndoAvailable() const { return undoModifiers.Num() > 0; }
	bool IsRedoAvailable() const { return redoModifiers.Num() > 0; }
	void ClearUndo();
	void ClearRedo();
	// Drops the records that point at material tree nodes; the tree calls it before it frees
	// nodes, so no undo reaches a freed or reused node.
	void DropTreeNodeRecords();
	void AddMaterialUndoModifier(MaterialModifier *mod, bool clearRedo = true);
	void AddMaterialRedoModifier(MaterialModifier *mod);

	bool FindMaterial(const char *name, MaterialSearchData_t *searchData, bool checkName);
	zxStr GetUniqueMaterialName(const zxStr &name);

	void NotifyViews(MaterialDoc *materialDoc, int notifyType, ...);

	void MaterialChanged(MaterialDoc *materialDoc);
	void MaterialApplied(MaterialDoc *materialDoc);
	void MaterialSaved(MaterialDoc *materialDoc);
	void MaterialNameChanged(const char *oldName, MaterialDoc *materialDoc);
	void StageAdded(MaterialDoc *materialDoc, int stageNum);
	void StageDeleted(MaterialDoc *materialDoc, int stageNum);
	void StageMoved(MaterialDoc *materialDoc, int from, int to);
	void AttributeChanged(MaterialDoc *materialDoc, int stage, const char *attribName);

	// Read-only looks for the editor's panes and the tests.
	int NumUndo() const { return undoModifiers.Num(); }
	int NumRedo() const { return redoModifiers.Num(); }
	int NumInProgress() const { return inProgressMaterials.Num(); }
	MaterialDoc *GetInProgressByName(const char *name) const;
	// Destroys a document made for one action that left it neither current nor in progress.
	void ReleaseIfUnowned(MaterialDoc *doc);

protected:
	zxList<MaterialView *> materialViews;
	MaterialDoc *currentMaterial;
	zxHashTable<MaterialDoc *> inProgressMaterials;
	zxList<MaterialModifier *> undoModifiers;
	zxList<MaterialModifier *> redoModifiers;
	bool cutMaterial;
	zxStr copyMaterial;
	zxStr copyStageMaterial;
	MEStage_t copyStage;

private:
	MaterialDoc *NewDoc(bool modified);
	void EnterAddedDoc(MaterialDoc *doc);
	static const char *SourceFileOf(const MaterialDoc *doc);
};

} // namespace ImGuiTools

#endif
