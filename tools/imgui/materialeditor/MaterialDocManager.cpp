// The material editor's document manager. The in-progress set is keyed by document name in
// exact letter case; lookups by material compare names ignoring case, as the declarations do.

#include "tools/imgui/materialeditor/MaterialDocManager.h"

#include <cstdarg>
#include <memory>
#include <string>

#include "framework/DeclManager.h"
#include "renderer/Material.h"
#include "tools/imgui/materialeditor/MaterialModifier.h"

namespace ImGuiTools {

MaterialDocManager::MaterialDocManager() : currentMaterial(nullptr), inProgressMaterials(256), cutMaterial(false) {}

// Views are detached first, so none keeps a pointer to a manager that is going away. The selected
// document may also be in the set: it is then deleted in the loop and its pointer nulled, which
// keeps the last delete from freeing it twice. A selected document outside the set is freed by
// that last delete.
MaterialDocManager::~MaterialDocManager() {
	UnRegisterAllMaterialViews();
	ClearUndo();
	ClearRedo();
	ClearCopy();
	ClearCopyStage();
	for (int i = 0; i < inProgressMaterials.Num(); i++) {
		MaterialDoc *doc = *inProgressMaterials.GetIndex(i);
		if (doc == currentMaterial) {
			currentMaterial = nullptr;
		}
		delete doc;
	}
	inProgressMaterials.Clear();
	delete currentMaterial;
}

// [SECTION] Views

void MaterialDocManager::RegisterMaterialView(MaterialView *view) {
	// Removing first keeps a view that registers twice from being listed, and so notified, twice.
	materialViews.Remove(view);
	materialViews.Append(view);
	view->SetMaterialDocManager(this);
}

void MaterialDocManager::UnRegisterMaterialView(MaterialView *view) {
	materialViews.Remove(view);
	view->SetMaterialDocManager(nullptr);
}

void MaterialDocManager::UnRegisterAllMaterialViews() {
	for (int i = 0; i < materialViews.Num(); i++) {
		materialViews[i]->SetMaterialDocManager(nullptr);
	}
	materialViews.Clear();
}

// The extra arguments must match what the first switch reads for that type: an int for a stage
// number, a plain const char pointer for text. They are read once, before the loop, because a
// va_list cannot be walked again for each view. The text is not copied, so it must stay valid
// until the last view has returned.
void MaterialDocManager::NotifyViews(MaterialDoc *materialDoc, int notifyType, ...) {
	va_list args;
	va_start(args, notifyType);
	int stage = 0, from = 0, to = 0;
	const char *text = nullptr;
	switch (notifyType) {
	case MATERIAL_SAVE_FILE:
	case FILE_RELOAD:
	case MATERIAL_NAME_CHANGE:
		text = va_arg(args, const char *);
		break;
	case MATERIAL_ADD_STAGE:
	case MATERIAL_DELETE_STAGE:
		stage = va_arg(args, int);
		break;
	case MATERIAL_MOVE_STAGE:
		from = va_arg(args, int);
		to = va_arg(args, int);
		break;
	case MATERIAL_ATTRIBUTE_CHANGE:
		stage = va_arg(args, int);
		text = va_arg(args, const char *);
		break;
	default:
		break;
	}
	va_end(args);
	for (int i = 0; i < materialViews.Num(); i++) {
		MaterialView *view = materialViews[i];
		switch (notifyType) {
		case SELECTION_CHANGE: view->MV_OnMaterialSelectionChange(materialDoc); break;
		case MATERIAL_CHANGE: view->MV_OnMaterialChange(materialDoc); break;
		case MATERIAL_APPLY: view->MV_OnMaterialApply(materialDoc); break;
		case MATERIAL_SAVE: view->MV_OnMaterialSaved(materialDoc); break;
		case MATERIAL_SAVE_FILE: view->MV_OnMaterialSaveFile(text); break;
		case MATERIAL_ADD: view->MV_OnMaterialAdd(materialDoc); break;
		case MATERIAL_DELETE: view->MV_OnMaterialDelete(materialDoc); break;
		case MATERIAL_ADD_STAGE: view->MV_OnMaterialStageAdd(materialDoc, stage); break;
		case MATERIAL_DELETE_STAGE: view->MV_OnMaterialStageDelete(materialDoc, stage); break;
		case MATERIAL_MOVE_STAGE: view->MV_OnMaterialStageMove(materialDoc, from, to); break;
		case MATERIAL_ATTRIBUTE_CHANGE: view->MV_OnMaterialAttributeChanged(materialDoc, stage, text); break;
		case MATERIAL_NAME_CHANGE: view->MV_OnMaterialNameChanged(materialDoc, text); break;
		case FILE_RELOAD: view->MV_OnFileReload(text); break;
		default: break;
		}
	}
}

// [SECTION] Documents

MaterialDoc *MaterialDocManager::NewDoc(bool modified) {
	MaterialDoc *doc = new MaterialDoc;
	doc->manager = this;
	doc->modified = modified;
	return doc;
}

// A document without a live material yields the empty string, never null, so the callers can
// compare the result directly.
const char *MaterialDocManager::SourceFileOf(const MaterialDoc *doc) {
	return doc->renderMaterial ? doc->renderMaterial->GetFileName() : "";
}

// A document is owned by the selection, by the in-progress set, or by both. One that
// CreateMaterialDoc made and that has joined neither belongs to the caller, who hands it back here
// once done with it.
void MaterialDocManager::ReleaseIfUnowned(MaterialDoc *doc) {
	if (doc && doc != currentMaterial && GetInProgressByName(doc->name) != doc) {
		delete doc;
	}
}

MaterialDoc *MaterialDocManager::GetInProgressByName(const char *name) const {
	MaterialDoc **found = nullptr;
	return inProgressMaterials.Get(name, &found) ? *found : nullptr;
}

// Selecting the material that is already selected, or null when nothing is, returns without
// telling the views. Otherwise the old document is let go first, then the new one is found or made
// and announced.
void MaterialDocManager::SetSelectedMaterial(zxMaterial *material) {
	if (material && currentMaterial && currentMaterial->renderMaterial &&
		!zxStr::Cmp(currentMaterial->renderMaterial->GetName(), material->GetName())) {
		return;
	}
	if (!material && !currentMaterial) {
		return;
	}
	if (currentMaterial) {
		// A document with pending edits lives on in the set and is found again when its material
		// is next selected. One that was only looked at is freed.
		if (GetInProgressByName(currentMaterial->name) != currentMaterial) {
			delete currentMaterial;
		}
		// Must be cleared before CreateMaterialDoc below, which reads the name of the current
		// document and would otherwise reach a deleted one.
		currentMaterial = nullptr;
	}
	if (!material) {
		NotifyViews(nullptr, SELECTION_CHANGE);
		return;
	}
	MaterialDoc *doc = GetInProgressDoc(material);
	currentMaterial = doc ? doc : CreateMaterialDoc(material);
	NotifyViews(currentMaterial, SELECTION_CHANGE);
}

// Reuses an open document where there is one, first from the in-progress set, then the selected
// one, so a material does not get two competing edit models. Only when both fail is a new one
// made, and that one is registered nowhere: the caller must select it, enter it into the set or
// release it.
MaterialDoc *MaterialDocManager::CreateMaterialDoc(zxMaterial *material) {
	MaterialDoc *doc = GetInProgressDoc(material);
	if (doc) {
		return doc;
	}
	if (!material) {
		return nullptr;
	}
	if (currentMaterial && !currentMaterial->name.Icmp(material->GetName())) {
		return currentMaterial;
	}
	// Text that breaks off raises from the read; the half-made document goes with it.
	std::unique_ptr<MaterialDoc> made(NewDoc(false));
	made->SetRenderMaterial(material, true, false);
	return made.release();
}

MaterialDoc *MaterialDocManager::CreateMaterialDoc(const char *materialName) {
	return CreateMaterialDoc(const_cast<zxMaterial *>(declManager->FindMaterial(materialName, true)));
}

MaterialDoc *MaterialDocManager::GetInProgressDoc(zxMaterial *material) {
	if (!material) {
		return nullptr;
	}
	// Walks the whole set instead of using the key, since a keyed lookup would miss a name that
	// differs from the material's only in letter case.
	for (int i = 0; i < inProgressMaterials.Num(); i++) {
		MaterialDoc *doc = *inProgressMaterials.GetIndex(i);
		if (!doc->name.Icmp(material->GetName())) {
			return doc;
		}
	}
	return nullptr;
}

// [SECTION] Apply, save, reload

bool MaterialDocManager::DoesFileNeedApply(const char *filename) {
	for (int i = 0; i < inProgressMaterials.Num(); i++) {
		MaterialDoc *doc = *inProgressMaterials.GetIndex(i);
		if (!zxStr::Cmp(SourceFileOf(doc), filename) && doc->applyWaiting) {
			return true;
		}
	}
	return false;
}

bool MaterialDocManager::DoesAnyNeedApply() {
	for (int i = 0; i < inProgressMaterials.Num(); i++) {
		if ((*inProgressMaterials.GetIndex(i))->applyWaiting) {
			return true;
		}
	}
	return false;
}

// Being in the set is what counts as modified here; the document's own flag is not consulted.
// MaterialChanged puts a document in and MaterialSaved takes it out.
bool MaterialDocManager::IsFileModified(const char *filename) {
	for (int i = 0; i < inProgressMaterials.Num(); i++) {
		if (!zxStr::Cmp(SourceFileOf(*inProgressMaterials.GetIndex(i)), filename)) {
			return true;
		}
	}
	return false;
}

bool MaterialDocManager::IsAnyModified() {
	return inProgressMaterials.Num() > 0;
}

void MaterialDocManager::ApplyMaterial(MaterialDoc *materialDoc) {
	materialDoc->ApplyMaterialChanges(false);
}

void MaterialDocManager::ApplyFile(const char *filename) {
	for (int i = 0; i < inProgressMaterials.Num(); i++) {
		MaterialDoc *doc = *inProgressMaterials.GetIndex(i);
		if (!zxStr::Cmp(SourceFileOf(doc), filename)) {
			doc->ApplyMaterialChanges(false);
		}
	}
}

void MaterialDocManager::ApplyAll() {
	for (int i = 0; i < inProgressMaterials.Num(); i++) {
		(*inProgressMaterials.GetIndex(i))->ApplyMaterialChanges(false);
	}
}

void MaterialDocManager::SaveMaterial(MaterialDoc *material) {
	material->Save();
}

void MaterialDocManager::SaveFile(const char *filename) {
	// A save removes its document from the set, so the visit runs downwards.
	for (int i = inProgressMaterials.Num() - 1; i >= 0; i--) {
		MaterialDoc *doc = *inProgressMaterials.GetIndex(i);
		if (!zxStr::Cmp(SourceFileOf(doc), filename)) {
			doc->Save();
		}
	}
	NotifyViews(nullptr, MATERIAL_SAVE_FILE, filename);
}

void MaterialDocManager::SaveAllMaterials() {
	for (int i = inProgressMaterials.Num() - 1; i >= 0; i--) {
		(*inProgressMaterials.GetIndex(i))->Save();
	}
}

void MaterialDocManager::ReloadFile(const char *filename) {
	// The name may live in a document about to go.
	const std::string file = filename;
	// The declarations are reloaded before the documents are visited, so that the reads below see
	// the new text.
	declManager->ReloadFile(file.c_str(), true);
	for (int i = inProgressMaterials.Num() - 1; i >= 0; i--) {
		const zxStr *key = nullptr;
		MaterialDoc *doc = *inProgressMaterials.GetIndex(i, &key);
		if (zxStr::Cmp(SourceFileOf(doc), file.c_str())) {
			continue;
		}
		doc->SetRenderMaterial(doc->renderMaterial, true, false);
		// The key is copied because it belongs to the very entry that Remove destroys. The
		// downward loop keeps the indices still to be visited valid.
		inProgressMaterials.Remove(zxStr(*key));
		if (doc != currentMaterial) {
			delete doc;
		}
	}
	if (currentMaterial) {
		currentMaterial->SetRenderMaterial(currentMaterial->renderMaterial, true, false);
		// The selection is the same document as before, but its contents were read anew, so the
		// views are told as if it had just been selected.
		NotifyViews(currentMaterial, SELECTION_CHANGE);
	}
	NotifyViews(nullptr, FILE_RELOAD, file.c_str());
}

// [SECTION] Adding and deleting materials

void MaterialDocManager::EnterAddedDoc(MaterialDoc *doc) {
	// An older document under the same name would lose its place in the set and leak, so it is
	// deleted here. If it was the selected one, the new document takes over the selection first,
	// leaving no pointer to freed memory.
	MaterialDoc *old = GetInProgressByName(doc->name);
	if (old && old != doc) {
		if (old == currentMaterial) {
			currentMaterial = doc;
		}
		delete old;
	}
	inProgressMaterials.Set(doc->name, doc);
	// Announced before the apply, so views know the material by the time its apply is reported.
	NotifyViews(doc, MATERIAL_ADD);
	doc->applyWaiting = true;
	doc->ApplyMaterialChanges(false);
}

void MaterialDocManager::AddMaterial(const char *name, const char *filename, const char *sourceText, bool addUndo) {
	if (addUndo) {
		AddMaterialUndoModifier(new AddMaterialModifier(this, name, filename, sourceText), true);
	}
	zxDecl *decl = declManager->CreateNewDecl(DECL_MATERIAL, name, filename);
	if (sourceText) {
		decl->SetText(sourceText);
	}
	std::unique_ptr<MaterialDoc> doc(NewDoc(true));
	// Without source text the declaration keeps the text CreateNewDecl gave it, and the last
	// argument is false. The smart pointer frees the document if the read raises.
	doc->SetRenderMaterial(static_cast<zxMaterial *>(decl), true, sourceText != nullptr);
	EnterAddedDoc(doc.release());
}

// Refills a declaration that already exists instead of creating one; an unknown name does nothing.
// With clearData the text becomes sourceText, or the default definition when that is null; without
// it the present text is read as it stands.
void MaterialDocManager::RedoAddMaterial(const char *name, bool clearData, const char *sourceText) {
	zxMaterial *material = const_cast<zxMaterial *>(declManager->FindMaterial(name, false));
	if (!material) {
		return;
	}
	std::unique_ptr<MaterialDoc> doc(NewDoc(true));
	if (clearData) {
		material->SetText(sourceText ? sourceText : material->DefaultDefinition());
	}
	doc->SetRenderMaterial(material, true, true);
	EnterAddedDoc(doc.release());
}

// The undo record gets only the name. The document is not freed here, so the views can still read
// it while they are notified.
void MaterialDocManager::DeleteMaterial(MaterialDoc *material, bool addUndo) {
	material->Delete();
	if (addUndo) {
		AddMaterialUndoModifier(new DeleteMaterialModifier(this, material->name), true);
	}
	NotifyViews(material, MATERIAL_DELETE);
}

// [SECTION] Clipboards

void MaterialDocManager::CopyMaterial(MaterialDoc *materialDoc, bool cut) {
	cutMaterial = cut;
	if (materialDoc) {
		// Only the name is kept. The text is fetched when pasting, so edits made between copy and
		// paste are included.
		copyMaterial = materialDoc->name;
	} else {
		ClearCopy();
	}
}

void MaterialDocManager::PasteMaterial(const char *name, const char *filename) {
	if (!IsCopyMaterial()) {
		return;
	}
	const zxStr source = copyMaterial;
	MaterialDoc *sourceDoc = CreateMaterialDoc(const_cast<zxMaterial *>(declManager->FindMaterial(source, true)));
	// The text is taken from the live material, so edits still waiting in the document have to be
	// applied first or the paste would miss them.
	if (sourceDoc->applyWaiting) {
		sourceDoc->ApplyMaterialChanges(false);
	}
	const int length = sourceDoc->renderMaterial->GetTextLength();
	// One byte more than the length leaves room for the terminating zero; the resize below cuts it
	// off again.
	std::string text(static_cast<size_t>(length) + 1, '\0');
	sourceDoc->renderMaterial->GetText(&text[0]);
	text.resize(static_cast<size_t>(length));
	ReleaseIfUnowned(sourceDoc);
	// For a cut, neither the add nor the delete leaves a record of its own. The single move record
	// below covers both, so one undo reverses the whole paste.
	AddMaterial(name, filename, text.c_str(), !cutMaterial);
	if (cutMaterial) {
		DeleteMaterial(CreateMaterialDoc(const_cast<zxMaterial *>(declManager->FindMaterial(source, true))), false);
		AddMaterialUndoModifier(new MoveMaterialModifier(this, name, filename, source), true);
		// A cut can be pasted once, while a plain copy stays available for further pastes.
		ClearCopy();
	}
}

void MaterialDocManager::CopyStage(MaterialDoc *materialDoc, int stageNum) {
	copyStageMaterial = materialDoc->name;
	// GetStage returns by value, so unlike a copied material this is a snapshot that later edits
	// to the source do not change.
	copyStage = materialDoc->GetStage(stageNum);
}

void MaterialDocManager::ClearCopyStage() {
	copyStageMaterial.Empty();
	copyStage.stageData.Clear();
}

void MaterialDocManager::PasteStage(MaterialDoc *materialDoc) {
	const int type = copyStage.stageData.GetInt("stagetype", "0");
	const zxStr stageName = copyStage.stageData.GetString("name", "");
	// The count before adding is the index the new stage will get: with 3 stages present it is 3,
	// and SetData then fills that fourth stage. AddStage is told to leave no record, as the one
	// below covers the whole paste.
	const int index = materialDoc->GetStageCount();
	materialDoc->AddStage(type, stageName, false);
	materialDoc->SetData(index, &copyStage.stageData);
	// Recorded with the dictionary, so that a redo brings back the whole stage.
	AddMaterialUndoModifier(
		new StageInsertModifier(this, materialDoc->name, index, type, stageName, &copyStage.stageData), true);
}

// With no stage copied both outputs are left untouched, so the caller must set them beforehand.
void MaterialDocManager::GetCopyStageInfo(int &type, zxStr &name) const {
	if (IsCopyStage()) {
		type = copyStage.stageData.GetInt("stagetype", "0");
		name = copyStage.stageData.GetString("name", "");
	}
}

// [SECTION] Undo and redo

void MaterialDocManager::Undo() {
	if (undoModifiers.Num() == 0) {
		return;
	}
	MaterialModifier *mod = undoModifiers[undoModifiers.Num() - 1];
	// Taken off the list before it runs, so that clearing the list meanwhile cannot delete a
	// record in use. Ownership then passes to the redo list.
	undoModifiers.RemoveIndex(undoModifiers.Num() - 1);
	mod->Undo();
	AddMaterialRedoModifier(mod);
}

void MaterialDocManager::Redo() {
	if (redoModifiers.Num() == 0) {
		return;
	}
	MaterialModifier *mod = redoModifiers[redoModifiers.Num() - 1];
	redoModifiers.RemoveIndex(redoModifiers.Num() - 1);
	mod->Redo();
	// The redo list must not be cleared here: after three undos and one redo, the two remaining
	// records still have to be available.
	AddMaterialUndoModifier(mod, false);
}

void MaterialDocManager::ClearUndo() {
	undoModifiers.DeleteContents(true);
}

void MaterialDocManager::ClearRedo() {
	redoModifiers.DeleteContents(true);
}

void MaterialDocManager::DropTreeNodeRecords() {
	for (zxList<MaterialModifier *> *list : { &undoModifiers, &redoModifiers }) {
		// Runs downwards, so that removing an entry does not make the loop skip the one that
		// slides into its place.
		for (int i = list->Num() - 1; i >= 0; i--) {
			if ((*list)[i]->HoldsTreeNodes()) {
				delete (*list)[i];
				list->RemoveIndex(i);
			}
		}
	}
}

namespace {

// Appends, dropping the oldest records beyond the limit.
void PushLimited(zxList<MaterialModifier *> &list, MaterialModifier *mod) {
	list.Append(mod);
	while (list.Num() > MaterialDocManager::MAX_UNDOREDO) {
		delete list[0];
		list.RemoveIndex(0);
	}
}

} // namespace

// A new edit passes true for clearRedo, because the undone records describe changes to a state
// that no longer exists. The list owns the record from here on and may delete it later to keep to
// the limit.
void MaterialDocManager::AddMaterialUndoModifier(MaterialModifier *mod, bool clearRedo) {
	PushLimited(undoModifiers, mod);
	if (clearRedo) {
		ClearRedo();
	}
}

void MaterialDocManager::AddMaterialRedoModifier(MaterialModifier *mod) {
	PushLimited(redoModifiers, mod);
}

// [SECTION] Searching and names

bool MaterialDocManager::FindMaterial(const char *name, MaterialSearchData_t *searchData, bool checkName) {
	// Searches the declaration's stored text without parsing it, so edits in a document that have
	// not been applied are not found.
	const zxDecl *material = declManager->FindDeclWithoutParsing(DECL_MATERIAL, name, false);
	if (!material) {
		return false;
	}
	if (checkName && zxStr::FindText(material->GetName(), searchData->searchText, false) != -1) {
		return true;
	}
	const int length = material->GetTextLength();
	std::string text(static_cast<size_t>(length) + 1, '\0');
	material->GetText(&text[0]);
	text.resize(static_cast<size_t>(length));
	// The search starts at the first brace, so the name in front of it does not count as a hit
	// when checkName is false. Text without a brace is searched whole.
	const size_t brace = text.find('{');
	const char *body = text.c_str() + (brace == std::string::npos ? 0 : brace);
	return zxStr::FindText(body, searchData->searchText, false) != -1;
}

// The number is always added to the original name: if "foo" and "foo1" are taken, the result is
// "foo2", not "foo11". A declaration with empty text counts as free.
zxStr MaterialDocManager::GetUniqueMaterialName(const zxStr &name) {
	zxStr candidate = name;
	for (int count = 1;; count++) {
		const zxDecl *decl = declManager->FindDeclWithoutParsing(DECL_MATERIAL, candidate, false);
		if (!decl || decl->GetTextLength() == 0) {
			return candidate;
		}
		candidate = va("%s%d", name.c_str(), count);
	}
}

// [SECTION] Reports from documents

void MaterialDocManager::MaterialChanged(MaterialDoc *materialDoc) {
	// The first change brings the document into the set, which from then on keeps it alive when
	// the selection moves away. An entry already under that name is left in place.
	if (!GetInProgressByName(materialDoc->name)) {
		inProgressMaterials.Set(materialDoc->name, materialDoc);
	}
	NotifyViews(materialDoc, MATERIAL_CHANGE);
}

void MaterialDocManager::MaterialApplied(MaterialDoc *materialDoc) {
	NotifyViews(materialDoc, MATERIAL_APPLY);
}

// Unless it is the selected one, the document is deleted at the end, so the caller must not touch
// it after this returns. The views are told before that, while it can still be read. A document
// outside the set is ignored.
void MaterialDocManager::MaterialSaved(MaterialDoc *materialDoc) {
	if (GetInProgressByName(materialDoc->name) != materialDoc) {
		return;
	}
	inProgressMaterials.Remove(materialDoc->name);
	NotifyViews(materialDoc, MATERIAL_SAVE);
	if (materialDoc != currentMaterial) {
		delete materialDoc;
	}
}

// Called after the rename, when the document already bears its new name, so the set's entry has to
// be moved from the old key or lookups by name would miss it. Views receive the old name as text
// and can read the new one from the document.
void MaterialDocManager::MaterialNameChanged(const char *oldName, MaterialDoc *materialDoc) {
	if (GetInProgressByName(oldName)) {
		MaterialDoc *doc = GetInProgressByName(oldName);
		inProgressMaterials.Remove(oldName);
		inProgressMaterials.Set(materialDoc->name, doc);
	}
	NotifyViews(materialDoc, MATERIAL_NAME_CHANGE, oldName);
}

void MaterialDocManager::StageAdded(MaterialDoc *materialDoc, int stageNum) {
	NotifyViews(materialDoc, MATERIAL_ADD_STAGE, stageNum);
}

void MaterialDocManager::StageDeleted(MaterialDoc *materialDoc, int stageNum) {
	NotifyViews(materialDoc, MATERIAL_DELETE_STAGE, stageNum);
}

void MaterialDocManager::StageMoved(MaterialDoc *materialDoc, int from, int to) {
	NotifyViews(materialDoc, MATERIAL_MOVE_STAGE, from, to);
}

void MaterialDocManager::AttributeChanged(MaterialDoc *materialDoc, int stage, const char *attribName) {
	// Stage first, then name: NotifyViews reads them in this order, and the compiler does not
	// check it.
	NotifyViews(materialDoc, MATERIAL_ATTRIBUTE_CHANGE, stage, attribName);
}

} // namespace ImGuiTools
