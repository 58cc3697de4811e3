// The material document manager and its undo records over real declarations: selection,
// in-progress documents, saving and reloading, the clipboards, undo and redo, searching.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/editors/support/MaterialEditorFixture.h"
#include "tools/imgui/materialeditor/MaterialModifier.h"

using ImGuiTools::MaterialDoc;
using ImGuiTools::MaterialSearchData_t;

namespace {

// Collects the "name" key of each stage in stage order, so comparing the result with a list checks
// the count, the order and the identity of the stages in one step.
std::vector<std::string> StageNames(const MaterialDoc *doc) {
	std::vector<std::string> names;
	for (int i = 0; i < doc->GetStageCount(); i++) {
		names.push_back(doc->GetStage(i).stageData.GetString("name"));
	}
	return names;
}

} // namespace

// GoogleTest builds a new fixture object for each test, so documents, undo records and clipboard
// contents held in its members don't carry over from one test to the next.
class MaterialDocManager_ : public zxMaterialEditorTest {};

TEST_F(MaterialDocManager_, UndoKeepsThe32NewestRecords) {
	MaterialDoc *doc = Open("textures/one");
	// The bound is inclusive: 33 changes, v0 to v32, one more than the list keeps.
	for (int i = 0; i <= 32; i++) {
		doc->SetAttribute(-1, "qer_editorimage", ("v" + std::to_string(i)).c_str());
	}
	EXPECT_EQ(manager->NumUndo(), 32);
	// One undo more than there are records. The first 32 go back from v32 to v0; the last finds
	// the list empty and must change nothing.
	for (int i = 0; i < 33; i++) {
		manager->Undo();
	}
	// The oldest change (to v0) was pushed out, so it stays.
	EXPECT_STREQ(doc->GetAttribute(-1, "qer_editorimage"), "v0");
	// The surplus undo must not leave a redo record either, or this would be 33.
	EXPECT_EQ(manager->NumRedo(), 32);
	EXPECT_FALSE(manager->IsUndoAvailable());
}

TEST_F(MaterialDocManager_, RedoListSurvivesRedoButNotANewChange) {
	MaterialDoc *doc = Open("textures/one");
	// Index 0 addresses the first stage, where the other tests' -1 addresses the material itself.
	// Two different value types are changed so that both the string and the bool record are undone
	// and redone.
	doc->SetAttribute(0, "blend", "filter");
	doc->SetAttributeBool(0, "clamp", true);
	manager->Undo();
	manager->Undo();
	// "add" is the blend the stage was loaded with, so the undo returned to the declaration's
	// value rather than to an empty one.
	EXPECT_STREQ(doc->GetAttribute(0, "blend"), "add");
	EXPECT_FALSE(doc->GetAttributeBool(0, "clamp"));
	ASSERT_EQ(manager->NumRedo(), 2);
	manager->Redo();
	EXPECT_STREQ(doc->GetAttribute(0, "blend"), "filter");
	// A redo moves one record back to the undo list and keeps the rest: from 0 undo and 2 redo to
	// 1 and 1.
	EXPECT_EQ(manager->NumRedo(), 1);
	EXPECT_EQ(manager->NumUndo(), 1);
	// A new change makes the remaining redo record (the clamp flag) stale, because it was recorded
	// against a state that no longer follows. It has to go, while the redone blend change stays
	// undoable.
	doc->SetAttribute(-1, "qer_editorimage", "new.tga");
	EXPECT_FALSE(manager->IsRedoAvailable());
	// Undo and redo themselves record nothing.
	EXPECT_EQ(manager->NumUndo(), 2);
}

TEST_F(MaterialDocManager_, SelectionChangesOnlyWhenTheMaterialDoes) {
	// Nothing is selected yet, so selecting null is no change and the views must not be told.
	manager->SetSelectedMaterial(nullptr);
	EXPECT_TRUE(view.events.empty());
	MaterialDoc *doc = Open("textures/one");
	EXPECT_EQ(view.events, (std::vector<std::string>{ "select textures/one" }));
	view.events.clear();
	// Selecting the current material again must neither notify the views nor replace the document;
	// the pointer comparison below checks the latter.
	manager->SetSelectedMaterial(Material("textures/one"));
	EXPECT_TRUE(view.events.empty());
	EXPECT_EQ(manager->GetCurrentMaterialDoc(), doc);

	// A changed document stays in progress when another is selected and comes back as it was.
	doc->SetAttribute(-1, "qer_editorimage", "changed.tga");
	Open("textures/two");
	// The pointers are compared, not the contents: the manager must hand back the same edited
	// object, since one rebuilt from the declaration would have lost changed.tga.
	EXPECT_EQ(Open("textures/one"), doc);
	EXPECT_STREQ(doc->GetAttribute(-1, "qer_editorimage"), "changed.tga");
	manager->SetSelectedMaterial(nullptr);
	// The recording view writes a selection of null as "-".
	EXPECT_EQ(view.events.back(), "select -");
	EXPECT_EQ(manager->GetCurrentMaterialDoc(), nullptr);
}

TEST_F(MaterialDocManager_, SavingLeavesTheInProgressSet) {
	MaterialDoc *one = Open("textures/one");
	one->SetAttribute(-1, "qer_editorimage", "changed.tga");
	MaterialDoc *other = Open("textures/other");
	other->SetAttributeBool(-1, "twoSided", true);
	// Moves the selection to an unchanged material, so neither edited document is the current one
	// when its file is saved.
	Open("textures/two");
	EXPECT_TRUE(manager->IsFileModified("materials/test.mtr"));
	EXPECT_TRUE(manager->DoesFileNeedApply("materials/other.mtr"));
	EXPECT_FALSE(manager->IsFileModified("materials/none.mtr"));
	view.events.clear();
	manager->SaveFile("materials/test.mtr");
	// The order matters: the document's changes are applied to the declaration before it is
	// reported saved, and the file is reported once at the end. textures/two is in the same file
	// but unchanged, so it causes no event.
	EXPECT_EQ(view.events, (std::vector<std::string>{ "apply textures/one", "saved textures/one",
													  "savefile materials/test.mtr" }));
	// Reads the file back from disk, since the events alone don't prove that the new text was
	// written. Key and value are separated by a tab.
	EXPECT_NE(zxReadWholeFile(FilePath()).find("qer_editorimage\tchanged.tga"), std::string::npos);
	// Saving test.mtr must leave the edit in other.mtr pending; only the save of everything clears
	// it.
	EXPECT_TRUE(manager->IsAnyModified());
	manager->SaveAllMaterials();
	EXPECT_FALSE(manager->IsAnyModified());
	EXPECT_FALSE(manager->DoesAnyNeedApply());
}

TEST_F(MaterialDocManager_, ReloadDiscardsOnlyThatFilesEdits) {
	MaterialDoc *one = Open("textures/one");
	one->SetAttribute(-1, "qer_editorimage", "a.tga");
	Open("textures/two")->SetAttribute(-1, "qer_editorimage", "b.tga");
	// Opened last, so this is the current document during the reload, and its file is not the one
	// reloaded.
	Open("textures/other")->SetAttribute(-1, "qer_editorimage", "c.tga");
	ASSERT_EQ(manager->NumInProgress(), 3);
	view.events.clear();
	manager->ReloadFile("materials/test.mtr");
	// Of the three edited documents, the two in test.mtr are dropped and textures/other stays.
	EXPECT_EQ(manager->NumInProgress(), 1);
	ASSERT_NE(manager->GetInProgressByName("textures/other"), nullptr);
	// The current selection is announced again before the reload event, although its own file was
	// not touched.
	EXPECT_EQ(view.events, (std::vector<std::string>{ "select textures/other", "reload materials/test.mtr" }));
	// Opening the material again builds a document from the declaration, so the value is the one
	// from the file and not a.tga.
	EXPECT_STREQ(Open("textures/one")->GetAttribute(-1, "qer_editorimage"), "textures/one.tga");
}

TEST_F(MaterialDocManager_, CutPasteMovesWithOneRecordCopyPasteAddsWithOne) {
	MaterialDoc *two = Open("textures/two");
	// The second argument says whether this is a cut. With false the source stays and the
	// clipboard is still filled after the paste, so it can be pasted again.
	manager->CopyMaterial(two, false);
	manager->PasteMaterial("textures/copy", "materials/test.mtr");
	EXPECT_EQ(manager->NumUndo(), 1);
	EXPECT_TRUE(manager->IsCopyMaterial());
	EXPECT_STREQ(manager->GetCopyMaterialName().c_str(), "textures/two");
	MaterialDoc *copy = manager->GetInProgressByName("textures/copy");
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(StageNames(copy), (std::vector<std::string>{ "Stage 1", "Glow", "Stage 3" }));
	// The pasted declaration must carry the new name in front of the old body. A plain copy of the
	// text would still begin with textures/two.
	EXPECT_NE(zxDeclText(Material("textures/copy")).find("textures/copy\n{\n\ttwoSided"), std::string::npos);

	// Undone, the added material is deleted; redone, it comes back with the pasted text, not
	// its type's default.
	manager->Undo();
	// Undoing the addition only marks the document deleted; it can still be looked up by name,
	// which the redo check below relies on.
	EXPECT_TRUE(manager->GetInProgressByName("textures/copy")->deleted);
	manager->Redo();
	// Looked up again rather than reusing the earlier pointer, so the check doesn't depend on redo
	// keeping the same object.
	copy = manager->GetInProgressByName("textures/copy");
	ASSERT_NE(copy, nullptr);
	EXPECT_FALSE(copy->deleted);
	EXPECT_EQ(StageNames(copy), (std::vector<std::string>{ "Stage 1", "Glow", "Stage 3" }));

	// Empties the list so that the count below covers the move alone.
	manager->ClearUndo();
	manager->CopyMaterial(Open("textures/three"), true);
	manager->PasteMaterial("textures/moved", "materials/other.mtr");
	// A move is an addition plus a deletion, yet it makes one record. With two, a single undo
	// would leave either both materials or neither.
	EXPECT_EQ(manager->NumUndo(), 1);
	// Pasting a cut empties the clipboard, since its source is now deleted.
	EXPECT_FALSE(manager->IsCopyMaterial());
	EXPECT_TRUE(manager->GetInProgressByName("textures/three")->deleted);
	ASSERT_NE(manager->GetInProgressByName("textures/moved"), nullptr);
	EXPECT_STREQ(Material("textures/moved")->GetFileName(), "materials/other.mtr");
	// The move undone: the new one deleted, the old one back.
	manager->Undo();
	EXPECT_TRUE(manager->GetInProgressByName("textures/moved")->deleted);
	EXPECT_FALSE(manager->GetInProgressByName("textures/three")->deleted);

	// Copying null empties the clipboard, and a paste from an empty one must create nothing.
	manager->CopyMaterial(nullptr);
	manager->PasteMaterial("textures/nothing", "materials/test.mtr");
	// With false the lookup returns null for a missing name instead of making a default material,
	// which would hide the result.
	EXPECT_EQ(declManager->FindMaterial("textures/nothing", false), nullptr);
}

TEST_F(MaterialDocManager_, PastedStageRedoesWithItsWholeDictionary) {
	manager->CopyStage(Open("textures/one"), 0);
	ASSERT_TRUE(manager->IsCopyStage());
	// Starts at a value that differs from the expected 0, so a call that leaves it unset fails the
	// test.
	int type = -1;
	zxStr name;
	manager->GetCopyStageInfo(type, name);
	EXPECT_EQ(type, 0);
	EXPECT_STREQ(name.c_str(), "Stage 1");
	MaterialDoc *three = Open("textures/three");
	manager->PasteStage(three);
	// textures/three has four stages, A to D, so the pasted one is appended at index 4.
	ASSERT_EQ(three->GetStageCount(), 5);
	EXPECT_EQ(manager->NumUndo(), 1);
	EXPECT_STREQ(three->GetAttribute(4, "map"), "textures/one_add.tga");
	manager->Undo();
	EXPECT_EQ(three->GetStageCount(), 4);
	manager->Redo();
	ASSERT_EQ(three->GetStageCount(), 5);
	// After the redo the stage has to be complete again: its map, its blend and the line stored
	// under a generated key. A record holding only the type and the name would bring back a stage
	// without them.
	EXPECT_STREQ(three->GetAttribute(4, "map"), "textures/one_add.tga");
	EXPECT_STREQ(three->GetAttribute(4, "blend"), "add");
	EXPECT_STREQ(three->GetAttribute(4, ImGuiTools::MEUnknownLineKey(0)), "scroll time , 0");
	manager->ClearCopyStage();
	EXPECT_FALSE(manager->IsCopyStage());
}

TEST_F(MaterialDocManager_, UniqueNamesSkipMaterialsWithText) {
	// This declaration exists but has no text, so its name counts as free. The table below
	// therefore expects textures/empty unchanged, while textures/one, which has text, gets a
	// number.
	zxDecl *empty = declManager->CreateNewDecl(DECL_MATERIAL, "textures/empty", "materials/test.mtr");
	empty->SetText("");
	const struct {
		const char *name, *unique;
	} cases[] = {
		{ "textures/one", "textures/one1" },
		{ "textures/empty", "textures/empty" },
		{ "textures/unused", "textures/unused" },
	};
	for (const auto &c : cases) {
		EXPECT_STREQ(manager->GetUniqueMaterialName(c.name).c_str(), c.unique) << c.name;
	}
	manager->AddMaterial("textures/one1", "materials/test.mtr", nullptr, false);
	// Both textures/one and textures/one1 are now taken, so the count goes on to 2.
	EXPECT_STREQ(manager->GetUniqueMaterialName("textures/one").c_str(), "textures/one2");
}

TEST_F(MaterialDocManager_, FindSearchesTheBodyAndTheNameOnlyWhenAsked) {
	MaterialSearchData_t search;
	// The capital letters show that case is ignored. "three" without the name check is not found
	// because it occurs only in the name. The last row names no material: "textures/none" does
	// contain "one", but a name without a material behind it must not match.
	const struct {
		const char *material, *text;
		bool checkName, found;
	} cases[] = {
		{ "textures/three", "QUIET", false, true },
		{ "textures/three", "three", false, false },
		{ "textures/three", "THREE", true, true },
		{ "textures/one", "ONE_ADD", false, true },
		{ "textures/none", "one", true, false },
	};
	for (const auto &c : cases) {
		search.searchText = c.text;
		EXPECT_EQ(manager->FindMaterial(c.material, &search, c.checkName), c.found) << c.material << " " << c.text;
	}
}

TEST_F(MaterialDocManager_, ViewsAreToldInOrderAndLetGo) {
	zxRecordingMaterialView second;
	manager->RegisterMaterialView(&second);
	manager->RegisterMaterialView(&view); // moved behind the second
	EXPECT_EQ(view.Manager(), manager.get());
	Open("textures/three")->MoveStage(0, 1);
	// Both views were registered before the document was opened, so each must have received the
	// same events in the same order.
	EXPECT_EQ(second.events, view.events);
	EXPECT_TRUE(view.Saw("movestage textures/three 0>1"));
	// The manager holds a pointer to this local view and outlives it, so the view has to be
	// unregistered before the test returns.
	manager->UnRegisterMaterialView(&second);
	EXPECT_EQ(second.Manager(), nullptr);
	manager->UnRegisterAllMaterialViews();
	EXPECT_EQ(view.Manager(), nullptr);
}

// [SECTION] Undo records

namespace {

// The material tree's folders as records of what was asked.
struct FolderTree : ImGuiTools::MaterialFolderTree {
	std::map<ImGuiTools::TreeNode *, std::string> folders;
	int made = 0;
	ImGuiTools::TreeNode *AddFolder(const char *name, ImGuiTools::TreeNode *) override {
		// Makes up a distinct node value from a counter: 1, 2, 3 and so on. It serves only as a
		// map key and must not be dereferenced. Counting from 1 keeps null free, and values are
		// not reused, so a folder made again gets a different node.
		ImGuiTools::TreeNode *node = reinterpret_cast<ImGuiTools::TreeNode *>(static_cast<intptr_t>(++made));
		folders[node] = name;
		return node;
	}
	// Erasing an unknown node does nothing, so a record that deletes with an outdated node leaves
	// its folder in the map, where the tests see it.
	void DeleteFolder(ImGuiTools::TreeNode *item, bool) override { folders.erase(item); }
	void RenameFolder(ImGuiTools::TreeNode *item, const char *name) override { folders[item] = name; }
};

} // namespace

class MaterialModifiers : public zxMaterialEditorTest {};

TEST_F(MaterialModifiers, AddedFolderUndoRedoUndoDeletesTheRedoneFolder) {
	FolderTree tree;
	ImGuiTools::TreeNode *item = tree.AddFolder("walls", nullptr);
	// The record describes something already done, so the folder is made first and handed over
	// with its node. The record is allocated with new and not deleted here.
	manager->AddMaterialUndoModifier(new ImGuiTools::AddMaterialFolderModifier(manager.get(), "walls", &tree, item, nullptr));
	manager->Undo();
	EXPECT_TRUE(tree.folders.empty());
	manager->Redo();
	ASSERT_EQ(tree.folders.size(), 1u);
	// Redo makes the folder anew: the first was node 1, this one is node 2. The record must take
	// over the new node, because the next undo would otherwise erase 1 and leave "walls" in the
	// tree.
	EXPECT_NE(tree.folders.begin()->first, item);
	manager->Undo();
	EXPECT_TRUE(tree.folders.empty());

	// A deleted folder comes back with its materials.
	MaterialDoc *two = Open("textures/two");
	manager->DeleteMaterial(two, false);
	// The record is given the names of the folder's materials, so one undo brings back both the
	// folder and what it held.
	zxStrList held;
	held.Append("textures/two");
	manager->AddMaterialUndoModifier(
		new ImGuiTools::DeleteMaterialFolderModifier(manager.get(), "floors", &tree, nullptr, &held));
	manager->Undo();
	ASSERT_EQ(tree.folders.size(), 1u);
	EXPECT_EQ(tree.folders.begin()->second, "floors");
	EXPECT_FALSE(manager->GetInProgressByName("textures/two")->deleted);
	manager->Redo();
	EXPECT_TRUE(tree.folders.empty());
}

TEST_F(MaterialModifiers, RenameUndoRedoFindsTheDocumentByEachName) {
	MaterialDoc *doc = Open("textures/one");
	ASSERT_TRUE(doc->SetMaterialName("textures/first"));
	manager->Undo();
	// The rename changes the same document object, so the pointer stays valid while the name it is
	// found by changes. After the redo the old name must no longer lead to it.
	EXPECT_STREQ(doc->name.c_str(), "textures/one");
	EXPECT_EQ(declManager->FindMaterial("textures/first", false), nullptr);
	manager->Redo();
	EXPECT_STREQ(doc->name.c_str(), "textures/first");
	EXPECT_EQ(manager->GetInProgressByName("textures/first"), doc);
	EXPECT_EQ(manager->GetInProgressByName("textures/one"), nullptr);
}

TEST_F(MaterialModifiers, DeletedStageComesBackInPlaceWithItsKeysAndEnabled) {
	MaterialDoc *doc = Open("textures/three");
	// Differs from the loaded text, so its return shows that the record kept the stage's current
	// keys and didn't read them from the declaration.
	doc->SetAttribute(1, "map", "b.tga");
	doc->EnableStage(1, false);
	doc->RemoveStage(1);
	EXPECT_EQ(StageNames(doc), (std::vector<std::string>{ "A", "C", "D" }));
	manager->Undo();
	EXPECT_EQ(StageNames(doc), (std::vector<std::string>{ "A", "B", "C", "D" }));
	EXPECT_STREQ(doc->GetAttribute(1, "map"), "b.tga");
	// The stage was disabled when it was removed, but the disabled state is not restored with it.
	EXPECT_TRUE(doc->IsStageEnabled(1));
	manager->Redo();
	EXPECT_EQ(StageNames(doc), (std::vector<std::string>{ "A", "C", "D" }));
	// Added and inserted stages undo the same way.
	doc->InsertStage(0, ImGuiTools::STAGE_TYPE_SPECIALMAP, "bumpmap");
	doc->AddStage(ImGuiTools::STAGE_TYPE_NORMAL, "Z");
	EXPECT_EQ(StageNames(doc), (std::vector<std::string>{ "bumpmap", "A", "C", "D", "Z" }));
	// Undone newest first: "Z" leaves the end, then "bumpmap" leaves the front, which moves A, C
	// and D back to indexes 0 to 2.
	manager->Undo();
	manager->Undo();
	EXPECT_EQ(StageNames(doc), (std::vector<std::string>{ "A", "C", "D" }));
}

TEST_F(MaterialModifiers, DeletedAndAddedMaterialsComeAndGo) {
	MaterialDoc *one = Open("textures/one");
	manager->DeleteMaterial(one);
	EXPECT_TRUE(view.Saw("delete textures/one"));
	manager->Undo();
	// Fetched by name after the undo, because the earlier pointer may not be the restored
	// document.
	MaterialDoc *back = manager->GetInProgressByName("textures/one");
	ASSERT_NE(back, nullptr);
	EXPECT_FALSE(back->deleted);
	EXPECT_STREQ(back->GetAttribute(0, "map"), "textures/one_add.tga");

	manager->AddMaterial("textures/fresh", "materials/other.mtr");
	EXPECT_TRUE(view.Saw("add textures/fresh"));
	manager->Undo();
	EXPECT_TRUE(manager->GetInProgressByName("textures/fresh")->deleted);
	manager->Redo();
	EXPECT_FALSE(manager->GetInProgressByName("textures/fresh")->deleted);
	// The material has been added, undone and redone by now. Its text must still reach the file,
	// so the redone document has to count as changed and not deleted.
	manager->SaveFile("materials/other.mtr");
	EXPECT_NE(zxReadWholeFile(decls->fs.Root() + "/base/materials/other.mtr").find("textures/fresh\n{"),
			  std::string::npos);
}
