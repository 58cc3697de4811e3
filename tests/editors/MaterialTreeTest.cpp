// The material tree over real declarations on scratch files: its shapes with and without
// file levels, the lookups, renames, folders and their undo records, adding, pasting,
// dragging, reloading and searching; and, through a headless ImGui, a click, the context
// menu with its shortcut, the key F2 and the rename box.

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/editors/support/HeadlessImGui.h"
#include "tests/editors/support/MaterialEditorFixture.h"
#include "tools/imgui/materialeditor/MaterialTreeView.h"

using ImGuiTools::MaterialDoc;
using ImGuiTools::MaterialSearchData_t;
using ImGuiTools::MaterialTreeView;
using ImGuiTools::TreeNode;

namespace {

const char *Body() {
	// One stage with a single map. The leading line break puts the brace below the name, and
	// any.tga is the text the last search finds inside the materials but in none of their labels.
	return "\n{\n\t{\n\t\tmap textures/any.tga\n\t}\n}\n";
}

std::string Materials(const std::vector<std::string> &names) {
	std::string text;
	for (const auto &n : names) {
		text += n + Body();
	}
	return text;
}

} // namespace

// Fixture for a tree built with file levels over three small material files. The tree is
// registered as a view of the manager, so edits, undo and reloads reach it by notification, and
// the tests compare its nodes with the declarations and the documents in progress.
class MaterialTree_ : public zxMaterialEditorTest {
protected:
	void SetUp() override {
		zxMaterialEditorTest::SetUp();
		// The tree joins the manager before it is filled. The reset comes last, so that messages
		// from loading and building do not count in the tests that read what was printed.
		manager->RegisterMaterialView(&tree);
		tree.InitializeMaterialList(true);
		TestCommon().Reset();
	}
	// The names set up the edge cases: base/x beside baseX for a shared prefix, a/x beside A/y for
	// case, a nested folder under stone, and two numbered materials so that the next free number
	// is 3.
	zxDeclFiles Files() const override {
		return { { "MaterialEditorDefs.med", zxTestMaterialDefs() },
				 { "materials/stone.mtr", Materials({ "textures/base/wall", "textures/base/x", "textures/baseX",
													  "stone/a", "stone/b", "stone/sub/c" }) },
				 { "materials/other.mtr", Materials({ "a/x", "A/y", "textures/other" }) },
				 { "materials/m.mtr", Materials({ "newmaterial1", "newmaterial2" }) } };
	}

	// Takes a path through the tree, not a material name: with file levels shown it starts at the
	// source folder, as in "/materials/stone.mtr/stone". A path without a node gives null.
	TreeNode *Quick(const char *path) const { return tree.FindQuickNode(path); }
	// The control stores the kind of a node as its item data, so a folder, a file and a material
	// are told apart without looking at labels.
	int Type(TreeNode *node) const { return tree.Tree().GetItemData(node); }
	// Direct children only, in the order the control holds them, so the result also checks the
	// sorting.
	std::vector<std::string> Children(TreeNode *node) const {
		std::vector<std::string> labels;
		for (TreeNode *c = tree.Tree().GetChildItem(node); c; c = tree.Tree().GetNextSiblingItem(c)) {
			labels.push_back(c->label.c_str());
		}
		return labels;
	}
	// Selected as a click selects it: the current document follows.
	void Select(TreeNode *node) {
		tree.Tree().SelectItem(node);
		tree.OnTvnSelchanged();
	}
	// The false keeps the lookup from making a default for a missing name; otherwise asking would
	// itself create the material.
	bool Exists(const char *name) const { return declManager->FindMaterial(name, false) != nullptr; }
	// The name must exist, as the lookup's result is used directly.
	std::string FileOf(const char *name) const { return declManager->FindMaterial(name, false)->GetFileName(); }
	// Deletion is a mark on the document in progress. A material without such a document counts as
	// not deleted, whether or not its declaration exists.
	bool Deleted(const char *name) const {
		MaterialDoc *doc = manager->GetInProgressByName(name);
		return doc != nullptr && doc->deleted;
	}

	// The bulk insertion is open to the tests.
	class ExposedTree : public MaterialTreeView {
	public:
		using MaterialTreeView::AddStrList;
	};
	ExposedTree tree;
};

TEST_F(MaterialTree_, FileLevelsAndFlatShapes) {
	TreeNode *wall = tree.FindMaterialNode("textures/base/wall");
	ASSERT_NE(wall, nullptr);
	const std::vector<std::pair<const char *, int>> levels = {
		{ "/materials", MaterialTreeView::TYPE_FOLDER },
		{ "/materials/stone.mtr", MaterialTreeView::TYPE_FILE },
		{ "/materials/stone.mtr/textures", MaterialTreeView::TYPE_MATERIAL_FOLDER },
		{ "/materials/stone.mtr/textures/base", MaterialTreeView::TYPE_MATERIAL_FOLDER },
		{ "/materials/stone.mtr/textures/base/wall", MaterialTreeView::TYPE_MATERIAL },
	};
	for (const auto &level : levels) {
		// Asserted before the type is read, since Type needs a node.
		ASSERT_NE(Quick(level.first), nullptr) << level.first;
		EXPECT_EQ(Type(Quick(level.first)), level.second) << level.first;
	}
	EXPECT_EQ(Quick("/materials/stone.mtr/textures/base/wall"), wall);
	EXPECT_STREQ(tree.GetMediaPath(wall, MaterialTreeView::TYPE_MATERIAL), "textures/base/wall");
	zxStr file;
	EXPECT_TRUE(tree.GetFileName(wall, file));
	EXPECT_STREQ(file, "materials/stone.mtr");
	EXPECT_EQ(tree.FindFileNode("materials/stone.mtr"), Quick("/materials/stone.mtr"));
	// The string still holds the stone file from the call above, so finding it empty shows that a
	// failed lookup clears its output.
	EXPECT_FALSE(tree.GetFileName(Quick("/materials"), file));
	EXPECT_STREQ(file, "");
	// Children stand in the order the control's sort gives: descending.
	EXPECT_EQ(Children(Quick("/materials")), (std::vector<std::string>{ "stone.mtr", "other.mtr", "m.mtr" }));

	// The rebuild replaces the nodes, so pointers taken earlier no longer count and the wall is
	// looked up again.
	tree.InitializeMaterialList(false);
	wall = tree.FindMaterialNode("textures/base/wall");
	ASSERT_NE(wall, nullptr);
	EXPECT_EQ(Type(Quick("/textures")), MaterialTreeView::TYPE_MATERIAL_FOLDER);
	EXPECT_EQ(Type(Quick("/textures/base")), MaterialTreeView::TYPE_MATERIAL_FOLDER);
	EXPECT_EQ(tree.Tree().GetParentItem(wall), Quick("/textures/base"));
	EXPECT_EQ(Quick("/materials"), nullptr);
	EXPECT_EQ(tree.FindFileNode("materials/stone.mtr"), nullptr);
	// Without file levels no node above the material stands for a file, so there is no name to
	// give.
	EXPECT_FALSE(tree.GetFileName(wall, file));
}

TEST_F(MaterialTree_, MaterialsOfTheImplicitFileAreHidden) {
	// A missing material looked up with a default made lives in the implicit file.
	const zxMaterial *made = declManager->FindMaterial("textures/made_up", true);
	ASSERT_NE(made, nullptr);
	ASSERT_EQ(zxStr::Icmp(made->GetFileName(), "<implicit file>"), 0);
	// Both shapes are checked because each is built by its own walk over the names. The wall
	// lookup keeps an empty tree from passing.
	for (bool withFile : { true, false }) {
		tree.InitializeMaterialList(withFile);
		EXPECT_EQ(tree.FindMaterialNode("textures/made_up"), nullptr) << withFile;
		EXPECT_NE(tree.FindMaterialNode("textures/base/wall"), nullptr) << withFile;
	}
}

TEST_F(MaterialTree_, SortedNamesShareFoldersOnlyWhereTheyShouldIn) {
	// a/x and A/y (the declarations keep names in lower case) share the folder a.
	TreeNode *other = Quick("/materials/other.mtr");
	EXPECT_EQ(Children(other), (std::vector<std::string>{ "textures", "a" }));
	TreeNode *a = Quick("/materials/other.mtr/a");
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(Children(a), (std::vector<std::string>{ "y", "x" }));
	EXPECT_EQ(tree.Tree().GetParentItem(tree.FindMaterialNode("a/y")), a);
	// Entries that differ in case only in their folder go under the first one's folder.
	zxStrList entries;
	entries.Append("Q/y");
	entries.Append("q/x");
	// Goes in at the root, past the declarations that would have lowered the names, so the
	// difference in case reaches the tree itself.
	tree.AddStrList(nullptr, &entries, false);
	ASSERT_NE(Quick("/q"), nullptr);
	// The path lookup is exact in case, so this shows that a single folder was made for both
	// entries and which spelling it took.
	EXPECT_EQ(Quick("/Q"), nullptr);
	EXPECT_EQ(Children(Quick("/q")), (std::vector<std::string>{ "y", "x" }));
	EXPECT_EQ(tree.Tree().GetParentItem(tree.FindMaterialNode("q/y")), Quick("/q"));

	// textures/baseX comes right after textures/base/x and stands beside the folder base.
	TreeNode *baseX = tree.FindMaterialNode("textures/basex");
	ASSERT_NE(baseX, nullptr);
	// As plain text "textures/base" is the beginning of "textures/basex". Folders have to be
	// compared up to the slash, or this material would land inside base.
	EXPECT_EQ(tree.Tree().GetParentItem(baseX), Quick("/materials/stone.mtr/textures"));
	EXPECT_EQ(Children(Quick("/materials/stone.mtr/textures")), (std::vector<std::string>{ "basex", "base" }));
	EXPECT_EQ(Children(Quick("/materials/stone.mtr/textures/base")), (std::vector<std::string>{ "x", "wall" }));
}

TEST_F(MaterialTree_, EveryChangePrintsTheFileAndItsNode) {
	// The printed text names the node by number, so the number is taken from the tree and not
	// written into the test.
	const int fileNode = tree.FindFileNode("materials/stone.mtr")->nodeNumber;
	MaterialDoc *doc = Open("textures/base/wall");
	doc->SetAttribute(-1, "qer_editorimage", "one.tga");
	doc->SetAttribute(-1, "qer_editorimage", "two.tga");
	const std::string line = "Filename = materials/stone.mtr\nFound: " + std::to_string(fileNode) + "\n";
	// Two changes give the same two lines twice, with nothing in between. Opening the document
	// adds nothing of its own.
	EXPECT_EQ(TestCommon().printed, line + line);

	// Without file levels the tree says nothing.
	tree.InitializeMaterialList(false);
	// Cleared after the rebuild, so that what is checked next can come only from the change below.
	TestCommon().Reset();
	doc->SetAttribute(-1, "qer_editorimage", "three.tga");
	EXPECT_EQ(TestCommon().printed, "");
}

TEST_F(MaterialTree_, SelectingAMaterialMakesItsDocumentCurrent) {
	Select(tree.FindMaterialNode("stone/b"));
	ASSERT_NE(manager->GetCurrentMaterialDoc(), nullptr);
	EXPECT_STREQ(manager->GetCurrentMaterialDoc()->name, "stone/b");
	EXPECT_TRUE(tree.CanCopy());
	EXPECT_TRUE(tree.CanRename());
	Select(Quick("/materials/stone.mtr/stone"));
	// A folder has no document, so selecting one drops the current document. It can still be
	// deleted, though not copied.
	EXPECT_EQ(manager->GetCurrentMaterialDoc(), nullptr);
	EXPECT_FALSE(tree.CanCopy());
	EXPECT_TRUE(tree.CanDelete());
	Select(Quick("/materials"));
	EXPECT_FALSE(tree.CanDelete());
	// A source folder lies above the files, so there is no file a save could go to.
	EXPECT_STREQ(tree.GetSaveFilename(), "");
}

TEST_F(MaterialTree_, RenameLowerCasesOnlyAsciiLetters) {
	struct Case {
		const char *typed;
		const char *label;
	};
	// The second keeps the two bytes of its UTF-8 letter as they were.
	const Case cases[] = { { "Wall", "wall" }, { "\303\234Ber", "\303\234ber" } };
	std::string name = "stone/a";
	for (const Case &c : cases) {
		TreeNode *node = tree.FindMaterialNode(name.c_str());
		ASSERT_NE(node, nullptr);
		Select(node);
		EXPECT_TRUE(tree.OnTvnEndlabeledit(node, c.typed)) << c.label;
		const std::string renamed = std::string("stone/") + c.label;
		EXPECT_STREQ(node->label, c.label);
		EXPECT_TRUE(Exists(renamed.c_str()));
		EXPECT_FALSE(Exists(name.c_str()));
		// The node is kept and entered under its new path, so pointers to it stay good through a
		// rename.
		EXPECT_EQ(tree.FindMaterialNode(renamed.c_str()), node);
		EXPECT_EQ(tree.FindMaterialNode(name.c_str()), nullptr);
		EXPECT_STREQ(manager->GetCurrentMaterialDoc()->name, renamed.c_str());
		// Each round starts from the name the last one left: stone/a becomes stone/wall, and that
		// becomes the name with the UTF-8 letter.
		name = renamed;
	}
	EXPECT_EQ(manager->NumUndo(), 2);
	// Takes back the second rename only, so the material returns to stone/wall and not to stone/a.
	manager->Undo();
	EXPECT_TRUE(Exists("stone/wall"));
	// The tree followed the undo through the manager's notification.
	EXPECT_NE(tree.FindMaterialNode("stone/wall"), nullptr);
	EXPECT_EQ(tree.FindMaterialNode("stone/\303\234ber"), nullptr);
}

TEST_F(MaterialTree_, RenameOntoAnExistingNameIsRefusedAndLeavesTheMaterialUsable) {
	TreeNode *node = tree.FindMaterialNode("stone/a");
	Select(node);
	// The typed B is lowered before it is compared, so it meets the existing stone/b.
	EXPECT_FALSE(tree.OnTvnEndlabeledit(node, "B"));
	EXPECT_EQ(tree.GetMessageBox(), MaterialTreeView::MSG_BOX_UNABLE_TO_RENAME_MATERIAL);
	EXPECT_STREQ(node->label, "a");
	EXPECT_TRUE(Exists("stone/a"));
	EXPECT_EQ(tree.FindMaterialNode("stone/a"), node);
	// A refused rename must leave no record, or the next undo would take back something that never
	// happened.
	EXPECT_EQ(manager->NumUndo(), 0);
	tree.OpenMessageBox(MaterialTreeView::MSG_BOX_CLOSED);
	// An empty label is refused as well; a name cannot end in its folder.
	EXPECT_FALSE(tree.OnTvnEndlabeledit(node, ""));

	// Still found by a search, renamed and deleted.
	Select(Quick("/materials/stone.mtr/stone"));
	MaterialSearchData_t search;
	search.searchText = "a";
	search.nameOnly = 1;
	// The search starts behind the selected folder. Its children stand as sub, b, a, so the walk
	// passes sub, the c inside it and b before it stops at a.
	ASSERT_TRUE(tree.FindNextMaterial(&search));
	EXPECT_EQ(tree.Tree().GetSelectedItem(), node);
	EXPECT_TRUE(tree.OnTvnEndlabeledit(node, "q"));
	EXPECT_TRUE(Exists("stone/q"));
	// Only opens the question. The deletion itself waits for the accepting call, which the test
	// makes in place of the Yes button.
	tree.OnDeleteMaterial();
	EXPECT_EQ(tree.GetMessageBox(), MaterialTreeView::MSG_BOX_DELETE_MATERIAL);
	tree.OnDeleteMaterialAccepted();
	EXPECT_TRUE(Deleted("stone/q"));
	EXPECT_EQ(tree.FindMaterialNode("stone/q"), nullptr);
}

TEST_F(MaterialTree_, AddMaterialTakesTheFirstFreeNumber) {
	Select(tree.FindFileNode("materials/m.mtr"));
	tree.OnAddMaterial();
	// Numbers 1 and 2 are taken at the top level of the file, so 3 is the first one free.
	ASSERT_TRUE(Exists("newmaterial3"));
	EXPECT_EQ(FileOf("newmaterial3"), "materials/m.mtr");
	TreeNode *added = tree.FindMaterialNode("newmaterial3");
	ASSERT_NE(added, nullptr);
	EXPECT_EQ(tree.Tree().GetParentItem(added), tree.FindFileNode("materials/m.mtr"));
	EXPECT_EQ(Children(tree.FindFileNode("materials/m.mtr")),
			  (std::vector<std::string>{ "newmaterial3", "newmaterial2", "newmaterial1" }));

	// In a folder, or on a material of it, the folder is the name's prefix.
	Select(tree.FindMaterialNode("stone/b"));
	tree.OnAddMaterial();
	// The number is looked for with the folder's prefix in front, so it begins at 1 again although
	// a top-level newmaterial1 exists.
	EXPECT_TRUE(Exists("stone/newmaterial1"));
	EXPECT_EQ(FileOf("stone/newmaterial1"), "materials/stone.mtr");
	Select(Quick("/materials/stone.mtr/stone"));
	tree.OnAddMaterial();
	EXPECT_TRUE(Exists("stone/newmaterial2"));
	// Three additions, each with a record of its own.
	EXPECT_EQ(manager->NumUndo(), 3);
}

TEST_F(MaterialTree_, AddFolderSkipsNamesTakenInAnyCase) {
	TreeNode *file = tree.FindFileNode("materials/m.mtr");
	// These direct calls leave no undo record, which is why the count below is 1 after the command
	// has run. They take the numbers 1 and 2 in two spellings.
	tree.AddFolder("NewFolder1", file);
	tree.AddFolder("newfolder2", file);
	Select(tree.FindMaterialNode("newmaterial1"));
	// The selected material lies directly under the file, so the new folder does too. NewFolder1
	// and newfolder2 both count as taken, which leaves 3.
	tree.OnAddFolder();
	TreeNode *folder = Quick("/materials/m.mtr/newfolder3");
	ASSERT_NE(folder, nullptr);
	EXPECT_EQ(Type(folder), MaterialTreeView::TYPE_MATERIAL_FOLDER);
	EXPECT_EQ(tree.Tree().GetParentItem(folder), file);
	EXPECT_EQ(manager->NumUndo(), 1);
	manager->Undo();
	EXPECT_EQ(Quick("/materials/m.mtr/newfolder3"), nullptr);
	manager->Redo();
	EXPECT_NE(Quick("/materials/m.mtr/newfolder3"), nullptr);
	// A material added in the new folder goes under it.
	Select(Quick("/materials/m.mtr/newfolder3"));
	// The folder exists in the tree alone until now; its label becomes the prefix of the
	// material's name, and that is what puts the material below it.
	tree.OnAddMaterial();
	EXPECT_EQ(tree.Tree().GetParentItem(tree.FindMaterialNode("newfolder3/newmaterial1")),
			  Quick("/materials/m.mtr/newfolder3"));
}

TEST_F(MaterialTree_, ARebuildDropsTheFolderRecordsThatPointedAtItsNodes) {
	Select(tree.FindMaterialNode("newmaterial1"));
	tree.OnAddFolder();
	Select(tree.FindMaterialNode("newmaterial1"));
	tree.OnAddMaterial();
	// One record for the folder and one for the material. The first refers to a tree node, the
	// second to a declaration, and the rebuild treats them differently.
	ASSERT_EQ(manager->NumUndo(), 2);
	ASSERT_NE(tree.FindMaterialNode("newmaterial3"), nullptr);
	// The folder lives only in the tree, so the rebuild takes it and its record.
	tree.InitializeMaterialList(true, nullptr);
	EXPECT_EQ(manager->NumUndo(), 1);
	manager->Undo();
	// The second undo finds nothing left and must change nothing.
	manager->Undo();
	EXPECT_EQ(manager->NumUndo(), 0);
	// The record of the addition outlived the rebuild and still works on the new nodes, since it
	// finds the material by name.
	EXPECT_EQ(tree.FindMaterialNode("newmaterial3"), nullptr);
}

TEST_F(MaterialTree_, FolderRenameRenamesEveryMaterialBelowAndUndoRestores) {
	TreeNode *stone = Quick("/materials/stone.mtr/stone");
	Select(stone);
	ASSERT_TRUE(tree.OnTvnEndlabeledit(stone, "Rock"));
	EXPECT_STREQ(stone->label, "rock");
	for (const char *name : { "rock/a", "rock/b", "rock/sub/c" }) {
		EXPECT_TRUE(Exists(name)) << name;
		EXPECT_NE(tree.FindMaterialNode(name), nullptr) << name;
	}
	for (const char *name : { "stone/a", "stone/b", "stone/sub/c" }) {
		EXPECT_FALSE(Exists(name)) << name;
		EXPECT_EQ(tree.FindMaterialNode(name), nullptr) << name;
	}
	// The nested folder comes along: its path changes with the parent's label, so the lookup must
	// answer under rock and no longer under stone.
	EXPECT_EQ(Quick("/materials/stone.mtr/rock/sub"), tree.Tree().GetParentItem(tree.FindMaterialNode("rock/sub/c")));
	EXPECT_EQ(Quick("/materials/stone.mtr/stone/sub"), nullptr);
	// Three materials changed their names, but the user did one thing, so a single undo has to
	// bring them all back.
	EXPECT_EQ(manager->NumUndo(), 1);

	manager->Undo();
	// The same node is checked again: neither the rename nor its undo may replace the folder.
	EXPECT_STREQ(stone->label, "stone");
	for (const char *name : { "stone/a", "stone/b", "stone/sub/c" }) {
		EXPECT_TRUE(Exists(name)) << name;
		EXPECT_NE(tree.FindMaterialNode(name), nullptr) << name;
	}
	EXPECT_FALSE(Exists("rock/a"));
}

TEST_F(MaterialTree_, DeletingAFolderOfThreeIsOneRecord) {
	TreeNode *stone = Quick("/materials/stone.mtr/stone");
	Select(stone);
	tree.OnDeleteMaterial();
	EXPECT_EQ(tree.GetMessageBox(), MaterialTreeView::MSG_BOX_DELETE_FOLDER);
	tree.OnDeleteMaterialAccepted();
	for (const char *name : { "stone/a", "stone/b", "stone/sub/c" }) {
		EXPECT_TRUE(Deleted(name)) << name;
		EXPECT_EQ(tree.FindMaterialNode(name), nullptr) << name;
	}
	EXPECT_EQ(Quick("/materials/stone.mtr/stone"), nullptr);
	EXPECT_EQ(manager->NumUndo(), 1);

	manager->Undo();
	// The deletion removed the folder's node, so the pointer from the start is not used again and
	// the folder is looked up by its path.
	TreeNode *back = Quick("/materials/stone.mtr/stone");
	ASSERT_NE(back, nullptr);
	for (const char *name : { "stone/a", "stone/b", "stone/sub/c" }) {
		EXPECT_FALSE(Deleted(name)) << name;
		ASSERT_NE(tree.FindMaterialNode(name), nullptr) << name;
	}
	// Undo has to rebuild the folder as well as the materials, and hang them under it.
	EXPECT_EQ(tree.Tree().GetParentItem(tree.FindMaterialNode("stone/a")), back);
}

TEST_F(MaterialTree_, DragMovesWithinAFileAndCopiesIntoAnother) {
	// Within stone.mtr: a move, one record.
	tree.OnTvnBegindrag(tree.FindMaterialNode("stone/a"));
	EXPECT_TRUE(tree.IsDragging());
	// Beginning the drag makes the material current, as a selection would.
	EXPECT_STREQ(manager->GetCurrentMaterialDoc()->name, "stone/a");
	// Dropping on a material means dropping into the folder it lies in, here textures/base.
	tree.OnTvnEndDrag(tree.FindMaterialNode("textures/base/x"));
	EXPECT_FALSE(tree.IsDragging());
	EXPECT_TRUE(Exists("textures/base/a"));
	EXPECT_EQ(tree.Tree().GetParentItem(tree.FindMaterialNode("textures/base/a")), Quick("/materials/stone.mtr/textures/base"));
	// A move gives the material a new name and marks the old one deleted; both belong to the one
	// record counted below.
	EXPECT_TRUE(Deleted("stone/a"));
	EXPECT_EQ(tree.FindMaterialNode("stone/a"), nullptr);
	EXPECT_EQ(manager->NumUndo(), 1);

	// Into other.mtr's folder a, which has an x: a copy under a unique name.
	tree.OnTvnBegindrag(tree.FindMaterialNode("textures/base/x"));
	tree.OnTvnEndDrag(Quick("/materials/other.mtr/a"));
	// The name a/x is taken in the target folder, so a number is added to the last part: x becomes
	// x1.
	EXPECT_TRUE(Exists("a/x1"));
	EXPECT_EQ(FileOf("a/x1"), "materials/other.mtr");
	// Between files the source stays, unlike the move above.
	EXPECT_FALSE(Deleted("textures/base/x"));
	EXPECT_NE(tree.FindMaterialNode("textures/base/x"), nullptr);
	EXPECT_EQ(manager->NumUndo(), 2);

	// Onto a file node: directly below it, without folders in the name.
	tree.OnTvnBegindrag(tree.FindMaterialNode("stone/b"));
	tree.OnTvnEndDrag(tree.FindFileNode("materials/m.mtr"));
	// The prefix stone/ is dropped, because a file node adds no folder to the name.
	EXPECT_TRUE(Exists("b"));
	EXPECT_EQ(tree.Tree().GetParentItem(tree.FindMaterialNode("b")), tree.FindFileNode("materials/m.mtr"));
	EXPECT_EQ(manager->NumUndo(), 3);

	// Onto its own folder, a sibling, a source folder or nothing: nothing happens.
	TreeNode *const targets[] = { Quick("/materials/stone.mtr/textures/base"), tree.FindMaterialNode("textures/base/x"),
								  Quick("/materials"), nullptr };
	// The targets were looked up before the loop. They stay good because none of these drops may
	// change the tree.
	for (TreeNode *target : targets) {
		tree.OnTvnBegindrag(tree.FindMaterialNode("textures/base/wall"));
		tree.OnTvnEndDrag(target);
		EXPECT_FALSE(tree.IsDragging());
	}
	EXPECT_EQ(manager->NumUndo(), 3);
	// A copy made by mistake would have been given the next free name, wall1, so its absence shows
	// that no drop was taken for one.
	EXPECT_FALSE(Exists("textures/base/wall1"));
	EXPECT_FALSE(Deleted("textures/base/wall"));
	// No drag began: a drop does nothing.
	tree.OnTvnEndDrag(tree.FindFileNode("materials/m.mtr"));
	EXPECT_EQ(manager->NumUndo(), 3);
}

TEST_F(MaterialTree_, PasteGoesIntoTheSelectedFolderOrFile) {
	Select(tree.FindMaterialNode("textures/base/wall"));
	tree.OnCopy();
	EXPECT_TRUE(tree.CanPaste());
	Select(tree.FindMaterialNode("stone/b"));
	// With a material selected the paste goes into its folder, and the last part of the copied
	// name is put behind the folder's: stone/ and wall.
	tree.OnPaste();
	EXPECT_TRUE(Exists("stone/wall"));
	EXPECT_EQ(tree.Tree().GetParentItem(tree.FindMaterialNode("stone/wall")), Quick("/materials/stone.mtr/stone"));
	Select(tree.FindFileNode("materials/other.mtr"));
	tree.OnPaste();
	// Pasted on the file itself, the copy has no folder in its name and belongs to the file
	// selected, not to the one it was copied from.
	EXPECT_EQ(FileOf("wall"), "materials/other.mtr");
	// A source folder takes nothing.
	Select(Quick("/materials"));
	tree.OnPaste();
	// Two names a wrong paste could have made: wall is taken by now, so the next would be wall1,
	// or the source folder could have been used as a prefix.
	EXPECT_FALSE(Exists("wall1"));
	EXPECT_FALSE(Exists("materials/wall"));
}

TEST_F(MaterialTree_, WithoutFileLevelsAddPasteAndReloadDoNothing) {
	tree.InitializeMaterialList(false);
	// Counting the declarations catches an addition under any name, not just under an expected
	// one.
	const int before = declManager->GetNumDecls(DECL_MATERIAL);
	Select(tree.FindMaterialNode("stone/a"));
	tree.OnCopy();
	// Something has to be on the copy buffer, or the paste below would do nothing for the wrong
	// reason.
	ASSERT_TRUE(manager->IsCopyMaterial());
	// Run once on a material and once on a folder. Without a file above the node none of the
	// commands knows which file to work on.
	for (TreeNode *node : { tree.FindMaterialNode("stone/a"), Quick("/stone") }) {
		Select(node);
		tree.OnAddMaterial();
		tree.OnPaste();
		tree.OnReloadFile();
		tree.OnTvnBegindrag(tree.FindMaterialNode("stone/a"));
		tree.OnTvnEndDrag(Quick("/textures/base"));
	}
	EXPECT_EQ(declManager->GetNumDecls(DECL_MATERIAL), before);
	EXPECT_FALSE(view.Saw("reload materials/stone.mtr"));
	EXPECT_EQ(manager->NumUndo(), 0);
	EXPECT_EQ(tree.GetMessageBox(), MaterialTreeView::MSG_BOX_CLOSED);
}

TEST_F(MaterialTree_, ReloadAsksFirstForAModifiedFile) {
	// An unmodified file reloads at once and its part is built again.
	Select(tree.FindMaterialNode("a/x"));
	tree.OnReloadFile();
	EXPECT_TRUE(view.Saw("reload materials/other.mtr"));
	EXPECT_EQ(tree.GetMessageBox(), MaterialTreeView::MSG_BOX_CLOSED);
	ASSERT_NE(tree.FindFileNode("materials/other.mtr"), nullptr);
	EXPECT_EQ(tree.Tree().GetParentItem(tree.FindFileNode("materials/other.mtr")), Quick("/materials"));
	// The file's part was taken out and built again, so it has to return to its sorted place
	// between the other two and not to the end.
	EXPECT_EQ(Children(Quick("/materials")), (std::vector<std::string>{ "stone.mtr", "other.mtr", "m.mtr" }));
	EXPECT_EQ(Children(Quick("/materials/other.mtr/a")), (std::vector<std::string>{ "y", "x" }));

	// Forgets the first reload, so the checks below see only what the modified file causes.
	view.events.clear();
	Open("stone/a")->SetAttribute(-1, "qer_editorimage", "changed.tga");
	Select(tree.FindMaterialNode("stone/a"));
	tree.OnReloadFile();
	EXPECT_EQ(tree.GetMessageBox(), MaterialTreeView::MSG_BOX_RELOAD_MODIFIED_FILE);
	// The question is open, and nothing may be reloaded before it is answered.
	EXPECT_FALSE(view.Saw("reload materials/stone.mtr"));
	tree.OpenMessageBox(MaterialTreeView::MSG_BOX_CLOSED);
	tree.OnReloadFileAccepted();
	EXPECT_TRUE(view.Saw("reload materials/stone.mtr"));
	// The accepted reload drops the documents in progress, and the change made above goes with
	// them.
	EXPECT_EQ(manager->NumInProgress(), 0);
	EXPECT_NE(tree.FindMaterialNode("stone/sub/c"), nullptr);
}

TEST_F(MaterialTree_, FindNextWalksDepthFirstAndStaysInTheFileForScopeZero) {
	MaterialSearchData_t search;
	search.searchText = "X";
	search.nameOnly = 1;
	search.searchScope = 1;
	// From no selection over the whole tree, in the order shown.
	// Folders match by their labels as well.
	std::vector<std::string> found;
	// Each hit becomes the selection, and the next call goes on from there. The loop ends because
	// the search stops at the end of the tree and does not start over.
	while (tree.FindNextMaterial(&search)) {
		found.push_back(tree.GetQuickPath(tree.Tree().GetSelectedItem()).c_str());
	}
	// The capital X finds lower-case labels. In stone.mtr basex stands before base in the
	// descending order; base itself does not match, but the x inside it does. The file m.mtr has
	// no x in its labels.
	EXPECT_EQ(found, (std::vector<std::string>{ "/materials/stone.mtr/textures", "/materials/stone.mtr/textures/basex",
												"/materials/stone.mtr/textures/base/x", "/materials/other.mtr/textures",
												"/materials/other.mtr/a/x" }));
	// The call that found nothing left the last hit selected.
	EXPECT_STREQ(manager->GetCurrentMaterialDoc()->name, "a/x");

	// Scope 0 stops at the end of the file and never starts from a source folder.
	search.searchScope = 0;
	Select(tree.FindMaterialNode("textures/base/x"));
	// After textures/base/x come wall and the stone folder, neither with an x. The next match
	// would be in other.mtr, outside the scope.
	EXPECT_FALSE(tree.FindNextMaterial(&search));
	Select(Quick("/materials"));
	EXPECT_FALSE(tree.FindNextMaterial(&search));

	// Not name only: the text of the material counts too.
	search.searchText = "any.tga";
	search.nameOnly = 0;
	Select(tree.FindFileNode("materials/m.mtr"));
	ASSERT_TRUE(tree.FindNextMaterial(&search));
	// The label does not hold the text, but the material's body does. newmaterial2 is the file's
	// first child in descending order, so it is the first hit.
	EXPECT_EQ(tree.Tree().GetSelectedItem(), tree.FindMaterialNode("newmaterial2"));
}

// [SECTION] Through the drawing

class MaterialTreeDrawn_ : public MaterialTree_ {
protected:
	void Draw() {
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2(400, 700));
		ImGui::Begin("Tree", nullptr, ImGuiWindowFlags_NoDecoration);
		tree.Draw(ImVec2(380, 680));
		ImGui::End();
	}
	zxHeadlessImGui::DrawFn Fn() {
		return [this] { Draw(); };
	}
	// A node's item identifier: each open node pushes its own as the seed of its children's.
	ImGuiID NodeId(ImGuiWindow *child, TreeNode *node) {
		TreeNode *parent = tree.Tree().GetParentItem(node);
		const ImGuiID seed = parent ? NodeId(child, parent) : child->ID;
		const void *ptr = node;
		return ImHashData(&ptr, sizeof(ptr), seed);
	}
	// Where the node's row is, found by hovering over the tree.
	ImVec2 Where(TreeNode *node) {
		ImGuiWindow *child = zxHeadlessImGui::Window("MaterialTreeView");
		EXPECT_NE(child, nullptr);
		if (child == nullptr) {
			return ImVec2(-1, -1);
		}
		const auto items = ui.Scan(child, Fn(), 6.0f);
		const auto it = items.find(NodeId(child, node));
		EXPECT_NE(it, items.end()) << node->label.c_str();
		return it == items.end() ? ImVec2(-1, -1) : it->second;
	}
	// For items placed directly in the window: GetID hashes the label with the window's current
	// seed, so an item drawn under a pushed identifier would not be found.
	ImVec2 InWindow(ImGuiWindow *window, const char *label) {
		// A popup sizes itself over its first frames.
		ui.Frames(2, Fn());
		EXPECT_NE(window, nullptr) << label;
		if (window == nullptr) {
			return ImVec2(-1, -1);
		}
		const auto items = ui.Scan(window, Fn(), 4.0f);
		const auto it = items.find(window->GetID(label));
		EXPECT_NE(it, items.end()) << label;
		return it == items.end() ? ImVec2(-1, -1) : it->second;
	}
	void RightClick(const ImVec2 &pos) {
		ImGuiIO &io = ImGui::GetIO();
		// The mouse arrives one frame before the button goes down, so the row is already hovered
		// when the press comes. The last frame lets a popup opened by the release be drawn.
		io.MousePos = pos;
		ui.Frame(Fn());
		io.MouseDown[1] = true;
		ui.Frame(Fn());
		io.MouseDown[1] = false;
		ui.Frame(Fn());
		ui.Frame(Fn());
	}
	void PressKey(SDL_Scancode key, bool ctrl) {
		ImGuiIO &io = ImGui::GetIO();
		// Ctrl is down in the same frame as the key, so the two are read as a shortcut. The frame
		// after the release lets ImGui see the key up, and the next press counts as a new one.
		io.KeyCtrl = ctrl;
		io.KeysDown[key] = true;
		ui.Frame(Fn());
		io.KeysDown[key] = false;
		io.KeyCtrl = false;
		ui.Frame(Fn());
	}
	ImGuiWindow *OpenPopup() const {
		ImGuiContext &g = *ImGui::GetCurrentContext();
		// The topmost popup. The result is null when none is open, and also for one that was
		// opened but not drawn yet, as ImGui fills in the window at the first Begin.
		return g.OpenPopupStack.Size > 0 ? g.OpenPopupStack.back().Window : nullptr;
	}

	zxHeadlessImGui ui;
};

TEST_F(MaterialTreeDrawn_, ClickContextMenuKeysAndTheRenameBox) {
	// A selection made by code opens the folders above it at the next draw.
	TreeNode *x = tree.FindMaterialNode("textures/base/x");
	TreeNode *wall = tree.FindMaterialNode("textures/base/wall");
	tree.Tree().SelectItem(x);
	// The row of wall lies in the same folder as x, so opening the way to x also makes wall
	// clickable.
	ui.Frames(2, Fn());

	ui.Click(Where(wall), Fn());
	EXPECT_EQ(tree.Tree().GetSelectedItem(), wall);
	ASSERT_NE(manager->GetCurrentMaterialDoc(), nullptr);
	EXPECT_STREQ(manager->GetCurrentMaterialDoc()->name, "textures/base/wall");

	// The keys act on the selection while the tree has the focus.
	PressKey(SDL_SCANCODE_F2, false);
	EXPECT_EQ(tree.GetMessageBox(), MaterialTreeView::MSG_BOX_RENAME_MATERIAL);
	// The box starts with the node's own label, not with the full material name.
	EXPECT_STREQ(tree.NewName(), "wall");
	// ImGui starts the hash anew at the three number signs, so the window is found whatever title
	// is shown before them.
	ImGuiWindow *box = ImGui::FindWindowByName("###MaterialTreeViewPopup");
	ASSERT_NE(box, nullptr);
	ui.Click(InWindow(box, "No"), Fn());
	EXPECT_EQ(tree.GetMessageBox(), MaterialTreeView::MSG_BOX_CLOSED);
	// One more frame lets the closed box leave the popup stack before the tree is clicked again.
	ui.Frame(Fn());

	// The context menu selects its node; Ctrl+C copies while it is open and closes it.
	const ImVec2 atX = Where(x);
	RightClick(atX);
	EXPECT_EQ(tree.Tree().GetSelectedItem(), x);
	EXPECT_STREQ(manager->GetCurrentMaterialDoc()->name, "textures/base/x");
	ASSERT_NE(OpenPopup(), nullptr);
	PressKey(SDL_SCANCODE_C, true);
	EXPECT_TRUE(manager->IsCopyMaterial());
	EXPECT_STREQ(manager->GetCopyMaterialName(), "textures/base/x");
	EXPECT_EQ(OpenPopup(), nullptr);

	// Rename from the menu, then the box: the typed text joins the label and Yes renames.
	RightClick(atX);
	ImGuiWindow *menu = OpenPopup();
	ASSERT_NE(menu, nullptr);
	ui.Click(InWindow(menu, "Rename"), Fn());
	EXPECT_EQ(tree.GetMessageBox(), MaterialTreeView::MSG_BOX_RENAME_MATERIAL);
	// The box is opened by the menu item and first drawn in the frame after, so the window is
	// looked up only then.
	ui.Frame(Fn());
	box = ImGui::FindWindowByName("###MaterialTreeViewPopup");
	ASSERT_NE(box, nullptr);
	ui.Click(InWindow(box, "Name"), Fn());
	// The click puts the cursor in the field without selecting its text, so the typed letter is
	// added to the x already there.
	ui.Type("Y", Fn());
	EXPECT_STREQ(tree.NewName(), "xY");
	ui.Click(InWindow(box, "Yes"), Fn());
	EXPECT_EQ(tree.GetMessageBox(), MaterialTreeView::MSG_BOX_CLOSED);
	// The box keeps the capital Y as typed; the lowering happens in the rename itself.
	EXPECT_TRUE(Exists("textures/base/xy"));
	EXPECT_STREQ(x->label, "xy");
	EXPECT_EQ(tree.FindMaterialNode("textures/base/xy"), x);
}

// [SECTION] The node tables

TEST(MaterialTreeNodeTable, KeysStayExactThroughRemovalsGrowthAndClearing) {
	ImGuiTools::MaterialTreeNodeTable table;
	// The nodes serve only as addresses to store; their contents are not looked at.
	std::vector<TreeNode> nodes(3000);
	EXPECT_EQ(table.Get("/a"), nullptr);
	for (size_t i = 0; i < nodes.size(); i++) {
		// The keys share long beginnings, and 15 of them fall to each of the 200 file names. The
		// running number at the end keeps all 3000 distinct.
		table.Set(("/materials/file" + std::to_string(i % 200) + ".mtr/m" + std::to_string(i)).c_str(), &nodes[i]);
	}
	EXPECT_EQ(table.Num(), 3000);
	// Every other key removed, then the table grows past them: the rest still found.
	for (size_t i = 0; i < nodes.size(); i += 2) {
		table.Remove(("/materials/file" + std::to_string(i % 200) + ".mtr/m" + std::to_string(i)).c_str());
	}
	for (size_t i = 0; i < 5000; i++) {
		// More keys than the table held before, entered after the removals. The values repeat from
		// node 3000 on, which is fine since keys alone have to differ.
		table.Set(("/more/" + std::to_string(i)).c_str(), &nodes[i % nodes.size()]);
	}
	for (size_t i = 0; i < nodes.size(); i++) {
		const std::string key = "/materials/file" + std::to_string(i % 200) + ".mtr/m" + std::to_string(i);
		// Even numbers were removed, odd ones must still give their own node: m7 finds node 7 and
		// m8 finds nothing.
		EXPECT_EQ(table.Get(key.c_str()), i % 2 ? &nodes[i] : nullptr) << key;
	}
	EXPECT_EQ(table.Num(), 1500 + 5000);
	// Exact case and length; setting again replaces; the empty key is a key.
	table.Set("/Mixed", &nodes[1]);
	table.Set("/Mixed", &nodes[2]);
	table.Set("", &nodes[0]);
	EXPECT_EQ(table.Get("/Mixed"), &nodes[2]);
	EXPECT_EQ(table.Get("/mixed"), nullptr);
	EXPECT_EQ(table.Get("/Mixe"), nullptr);
	EXPECT_EQ(table.Get(""), &nodes[0]);
	table.Remove("/not there");
	// 6500 from before, plus "/Mixed" counted once although set twice, plus the empty key.
	// Removing an unknown key changes nothing.
	EXPECT_EQ(table.Num(), 6502);
	table.Clear();
	EXPECT_EQ(table.Num(), 0);
	EXPECT_EQ(table.Get("/Mixed"), nullptr);
	// A cleared table has to take keys again, not just report that it is empty.
	table.Set("/Mixed", &nodes[1]);
	EXPECT_EQ(table.Get("/Mixed"), &nodes[1]);
}

TEST(MaterialTreeNodeTable, RenamingOverAndOverKeepsTheKeysFound) {
	// Each round removes a key and enters another, as renames do; the removed keys' text is
	// dropped along the way and every live key stays found.
	ImGuiTools::MaterialTreeNodeTable table;
	TreeNode a, b;
	table.Set("/materials/stone.mtr/stone/kept", &b);
	// From the second round on, the key removed is the one the round before entered, so the table
	// never holds more than two live keys while 20000 pass through it.
	for (int i = 0; i < 20000; i++) {
		const std::string from = "/materials/stone.mtr/stone/name" + std::to_string(i);
		const std::string to = "/materials/stone.mtr/stone/name" + std::to_string(i + 1);
		if (i == 0) {
			table.Set(from.c_str(), &a);
		}
		table.Remove(from.c_str());
		table.Set(to.c_str(), &a);
	}
	EXPECT_EQ(table.Num(), 2);
	EXPECT_EQ(table.Get("/materials/stone.mtr/stone/name20000"), &a);
	// The last key removed must not be found through what is left of it, though it differs from
	// the live one only in its final digits.
	EXPECT_EQ(table.Get("/materials/stone.mtr/stone/name19999"), nullptr);
	EXPECT_EQ(table.Get("/materials/stone.mtr/stone/kept"), &b);
}
