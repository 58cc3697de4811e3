// The undo records' two directions.

#include "tools/imgui/materialeditor/MaterialModifier.h"

#include "tools/imgui/materialeditor/MaterialDocManager.h"

namespace ImGuiTools {

// Replays one material edit backwards or forwards from values saved when the record was built. The
// folder records act on the tree view. The others either look up the document under the name it
// carries at that moment, change it and hand it to ReleaseIfUnowned as the last step, or go
// through the manager's add and delete calls. A record starts out in the "done" state, so Undo
// comes first and the two then alternate; otherwise the saved names, stage indices and node
// pointers no longer match what they are applied to.
MaterialModifier::MaterialModifier(MaterialDocManager *manager, const char *materialName)
	: manager(manager), materialName(materialName) {}

AttributeMaterialModifier::AttributeMaterialModifier(MaterialDocManager *manager, const char *materialName, int stage,
													 const char *key)
	: MaterialModifier(manager, materialName), stage(stage), key(key) {}

// [SECTION] Folders

DeleteMaterialFolderModifier::DeleteMaterialFolderModifier(MaterialDocManager *manager, const char *materialName,
														   MaterialFolderTree *view, TreeNode *parent,
														   const zxStrList *affectedMaterials)
	: MaterialModifier(manager, materialName), view(view), item(nullptr), parent(parent) {
	// A null list leaves the member empty, and Undo then brings back the folder alone.
	if (affectedMaterials) {
		this->affectedMaterials = *affectedMaterials;
	}
}

// The folder is made before its materials are added again. The node that AddFolder returns is kept
// in item, because Redo has no other way to find the folder.
void DeleteMaterialFolderModifier::Undo() {
	item = view->AddFolder(materialName, parent);
	for (int i = 0; i < affectedMaterials.Num(); i++) {
		manager->RedoAddMaterial(affectedMaterials[i], false);
	}
}

void DeleteMaterialFolderModifier::Redo() {
	// item is null until Undo has run once, so Redo relies on a preceding Undo.
	view->DeleteFolder(item, false);
}

RenameMaterialFolderModifier::RenameMaterialFolderModifier(MaterialDocManager *manager, const char *materialName,
														   MaterialFolderTree *view, TreeNode *item,
														   const char *oldName)
	: MaterialModifier(manager, materialName), view(view), item(item), oldName(oldName) {}

// Both directions use the same node pointer; only the name passed changes. Here materialName holds
// the folder's new name.
void RenameMaterialFolderModifier::Undo() {
	view->RenameFolder(item, oldName);
}

void RenameMaterialFolderModifier::Redo() {
	view->RenameFolder(item, materialName);
}

AddMaterialFolderModifier::AddMaterialFolderModifier(MaterialDocManager *manager, const char *materialName,
													 MaterialFolderTree *view, TreeNode *item, TreeNode *parent)
	: MaterialModifier(manager, materialName), view(view), item(item), parent(parent) {}

void AddMaterialFolderModifier::Undo() {
	view->DeleteFolder(item, false);
}

void AddMaterialFolderModifier::Redo() {
	// The node deleted by Undo is gone, so the pointer is replaced with the new one for the next
	// Undo.
	item = view->AddFolder(materialName, parent);
}

// [SECTION] Materials

RenameMaterialModifier::RenameMaterialModifier(MaterialDocManager *manager, const char *materialName,
											   const char *oldName)
	: MaterialModifier(manager, materialName), oldName(oldName) {}

void RenameMaterialModifier::Undo() {
	// After the rename the document answers to the new name, so Undo looks it up by materialName
	// and Redo by oldName. For a rename from "a" to "b", Undo finds "b" and names it "a".
	MaterialDoc *doc = manager->CreateMaterialDoc(materialName);
	doc->SetMaterialName(oldName, false);
	manager->ReleaseIfUnowned(doc);
}

void RenameMaterialModifier::Redo() {
	MaterialDoc *doc = manager->CreateMaterialDoc(oldName);
	doc->SetMaterialName(materialName, false);
	manager->ReleaseIfUnowned(doc);
}

MoveMaterialModifier::MoveMaterialModifier(MaterialDocManager *manager, const char *materialName,
										   const char *materialFile, const char *copyMaterial)
	: MaterialModifier(manager, materialName), materialFile(materialFile), copyMaterial(copyMaterial) {}

void MoveMaterialModifier::Undo() {
	// A move is replayed as a delete plus an add: Undo removes materialName and brings back
	// copyMaterial, Redo does the reverse. The delete comes first in both.
	manager->DeleteMaterial(manager->CreateMaterialDoc(materialName), false);
	manager->RedoAddMaterial(copyMaterial, false);
}

void MoveMaterialModifier::Redo() {
	manager->DeleteMaterial(manager->CreateMaterialDoc(copyMaterial), false);
	manager->RedoAddMaterial(materialName, false);
}

DeleteMaterialModifier::DeleteMaterialModifier(MaterialDocManager *manager, const char *materialName)
	: MaterialModifier(manager, materialName) {}

void DeleteMaterialModifier::Undo() {
	manager->RedoAddMaterial(materialName, false);
}

void DeleteMaterialModifier::Redo() {
	// The document goes straight to DeleteMaterial and is not passed to ReleaseIfUnowned
	// afterwards, unlike in the records that edit a document in place.
	manager->DeleteMaterial(manager->CreateMaterialDoc(materialName), false);
}

AddMaterialModifier::AddMaterialModifier(MaterialDocManager *manager, const char *materialName,
										 const char *materialFile, const char *sourceText)
	: MaterialModifier(manager, materialName), materialFile(materialFile), sourceText(sourceText ? sourceText : "") {}

void AddMaterialModifier::Undo() {
	manager->DeleteMaterial(manager->CreateMaterialDoc(materialName), false);
}

void AddMaterialModifier::Redo() {
	// Empty text is passed as nullptr, so a record built without source text and one built with an
	// empty string redo alike.
	manager->RedoAddMaterial(materialName, true, sourceText.Length() ? sourceText.c_str() : nullptr);
}

// [SECTION] Stages and attributes

StageInsertModifier::StageInsertModifier(MaterialDocManager *manager, const char *materialName, int stageNum,
										 int stageType, const char *stageName, const zxDict *stageData)
	: MaterialModifier(manager, materialName), stageNum(stageNum), stageType(stageType), stageName(stageName) {
	// Without a dictionary the member stays empty, which Redo takes as a plain insert with nothing
	// to put back.
	if (stageData) {
		this->stageData = *stageData;
	}
}

void StageInsertModifier::Undo() {
	MaterialDoc *doc = manager->CreateMaterialDoc(materialName);
	doc->RemoveStage(stageNum, false);
	manager->ReleaseIfUnowned(doc);
}

void StageInsertModifier::Redo() {
	MaterialDoc *doc = manager->CreateMaterialDoc(materialName);
	doc->InsertStage(stageNum, stageType, stageName, false);
	if (stageData.GetNumKeyVals()) {
		// The stage went in at the clamped index.
		const int at = stageNum < 0 ? 0 : (stageNum >= doc->GetStageCount() ? doc->GetStageCount() - 1 : stageNum);
		// The data must go to the index where the stage landed. With stageNum 9 and three stages
		// after the insert, at is 2; with stageNum -1 it is 0.
		doc->SetData(at, &stageData);
	}
	manager->ReleaseIfUnowned(doc);
}

StageDeleteModifier::StageDeleteModifier(MaterialDocManager *manager, const char *materialName, int stageNum,
										 const zxDict &stageData)
	: MaterialModifier(manager, materialName), stageNum(stageNum), stageData(stageData) {}

void StageDeleteModifier::Undo() {
	MaterialDoc *doc = manager->CreateMaterialDoc(materialName);
	// The type and name come out of the saved dictionary, with type 0 and an empty name when the
	// keys are missing. SetData then restores the remaining keys, so the stage has to exist first.
	doc->InsertStage(stageNum, stageData.GetInt("stagetype", "0"), stageData.GetString("name", ""), false);
	doc->SetData(stageNum, &stageData);
	manager->ReleaseIfUnowned(doc);
}

void StageDeleteModifier::Redo() {
	MaterialDoc *doc = manager->CreateMaterialDoc(materialName);
	doc->RemoveStage(stageNum, false);
	manager->ReleaseIfUnowned(doc);
}

StageMoveModifier::StageMoveModifier(MaterialDocManager *manager, const char *materialName, int from, int to)
	: MaterialModifier(manager, materialName), from(from), to(to) {}

void StageMoveModifier::Undo() {
	MaterialDoc *doc = manager->CreateMaterialDoc(materialName);
	// The indices are swapped: a move from 1 to 3 is undone as MoveStage(3, 1).
	doc->MoveStage(to, from, false);
	manager->ReleaseIfUnowned(doc);
}

void StageMoveModifier::Redo() {
	MaterialDoc *doc = manager->CreateMaterialDoc(materialName);
	doc->MoveStage(from, to, false);
	manager->ReleaseIfUnowned(doc);
}

AttributeMaterialModifierBool::AttributeMaterialModifierBool(MaterialDocManager *manager, const char *materialName,
															 int stage, const char *key, bool value, bool oldValue)
	: AttributeMaterialModifier(manager, materialName, stage, key), value(value), oldValue(oldValue) {}

void AttributeMaterialModifierBool::Undo() {
	MaterialDoc *doc = manager->CreateMaterialDoc(materialName);
	// Only the value differs between the directions; stage and key come from the base record and
	// address the same attribute both times.
	doc->SetAttributeBool(stage, key, oldValue, false);
	manager->ReleaseIfUnowned(doc);
}

void AttributeMaterialModifierBool::Redo() {
	MaterialDoc *doc = manager->CreateMaterialDoc(materialName);
	doc->SetAttributeBool(stage, key, value, false);
	manager->ReleaseIfUnowned(doc);
}

AttributeMaterialModifierString::AttributeMaterialModifierString(MaterialDocManager *manager,
																 const char *materialName, int stage, const char *key,
																 const char *value, const char *oldValue)
	: AttributeMaterialModifier(manager, materialName, stage, key), value(value), oldValue(oldValue) {}

void AttributeMaterialModifierString::Undo() {
	MaterialDoc *doc = manager->CreateMaterialDoc(materialName);
	doc->SetAttribute(stage, key, oldValue, false);
	manager->ReleaseIfUnowned(doc);
}

void AttributeMaterialModifierString::Redo() {
	MaterialDoc *doc = manager->CreateMaterialDoc(materialName);
	doc->SetAttribute(stage, key, value, false);
	manager->ReleaseIfUnowned(doc);
}

} // namespace ImGuiTools
