// The declaration browser over a real declaration manager on scratch files: the tree and its
// leaf values, both filters, selection, the editor's brace check, test and save, and the
// new-declaration dialog.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/FileSystem.h"
#include "tests/editors/support/GameDeclTypes.h"
#include "tests/editors/support/HeadlessImGui.h"
#include "tests/editors/support/MaterialEditorFixture.h"
#include "tools/imgui/declbrowser/DeclBrowser.h"

using namespace ImGuiTools;

namespace {

// These entries carry no type word and are listed under material. "mossy" occurs in the floor's
// text but in no name, which lets the text filter be told from the name filter, and WallRough is
// listed in lower case.
const char *const WALLS = "textures/stone/WallRough\n{\n\t{\n\t\tmap textures/rough.tga\n\t}\n}\n\n"
						  "textures/stone/floor\n{\n\tdescription \"mossy slab\"\n}\n\n"
						  "textures/wood/wall_oak\n{\n}\n";
const char *const TABLES = "table tables/ramp { { 0, 1 } }\n\ntable tables/steps { snap { 0, 1, 2 } }\n";

// The browser is a singleton that outlives each test, so the fixture resets it around every one.
// The helpers drive it as a user would, by filling the search fields or selecting a tree node and
// then calling the matching handler; the tests then read the tree, the texts and the files on
// disk.
class DeclBrowserTest : public zxMaterialEditorTest {
protected:
	void SetUp() override {
		zxMaterialEditorTest::SetUp();
		zxRegisterGameDeclTypes();
		// Reset fills the tree, so it has to come after the base set-up and the type registration.
		browser().Reset();
	}
	void TearDown() override {
		// The editor and the dialog can still hold a declaration from the test, so they let go of
		// it before the base fixture is torn down.
		browser().Editor().Reset();
		browser().NewDialog().Reset();
		zxMaterialEditorTest::TearDown();
	}
	zxDeclFiles Files() const override {
		return { { "MaterialEditorDefs.med", zxTestMaterialDefs() },
				 { "materials/walls.mtr", WALLS },
				 { "materials/tables.mtr", TABLES },
				 { "script/ai/monster.script", "void think() { sys.wait( 1 ); }\n" },
				 { "script/doors.script", "void open() {}\n" },
				 { "guis/menu.gui", "windowDef Desktop { text \"Hello\" }\n" } };
	}
	static DeclBrowser &browser() { return DeclBrowser::Instance(); }

	// A missing path is recorded as a failure and null is returned; the test goes on.
	TreeNode *Leaf(PathTreeCtrl &tree, const char *path) {
		TreeNode *n = tree.FindItem(path);
		EXPECT_NE(n, nullptr) << path;
		return n;
	}
	// Every leaf path of the shown tree.
	std::vector<std::string> Listed() {
		std::vector<std::string> out;
		Collect(browser().DeclTree(), browser().DeclTree().GetRootItem(), "", out);
		// Sorted so that the expected lists don't depend on the order of the tree's nodes.
		std::sort(out.begin(), out.end());
		return out;
	}
	// Walks the tree depth first and builds each path from the labels: "material/", then
	// "material/textures/", and so on. A node without children counts as a leaf, so a folder left
	// empty by a filter would show up in the result.
	void Collect(TreeCtrl &tree, TreeNode *node, const std::string &prefix, std::vector<std::string> &out) {
		for (TreeNode *c = tree.GetChildItem(node); c; c = tree.GetNextSiblingItem(c)) {
			const std::string path = prefix + c->label.c_str();
			if (tree.GetChildItem(c) == nullptr) {
				out.push_back(path);
			} else {
				Collect(tree, c, path + "/", out);
			}
		}
	}
	// Both fields are set on every call, so no filter is left over from the search before.
	void Find(const char *name, const char *text) {
		browser().FindNameEdit() = name;
		browser().FindTextEdit() = text;
		browser().OnBnClickedFind();
	}
	// The path must be in the shown tree, which a filter may have narrowed. With doubleClick the
	// declaration editor opens as well.
	void Select(const char *path, bool doubleClick = false) {
		browser().DeclTree().SelectItem(Leaf(browser().DeclTree(), path));
		browser().OnTreeSelChanged(doubleClick);
	}
	const zxDecl *Table(const char *name) { return declManager->FindType(DECL_TABLE, name, false); }
	std::string TablesFile() const { return decls->fs.Root() + "/base/materials/tables.mtr"; }
	void Write(const std::string &path, const std::string &text) {
		// The temporary stream is closed at the end of this statement, so the text is on disk when
		// Write returns. Binary mode keeps the line ends as given.
		std::ofstream(path, std::ios::binary) << text;
	}
};

// A leaf's value holds the type in the top byte and the index in the lower 24 bits. Scripts use
// 0x7E and guis 0x7F there, with their place in their own list as the index: ai/monster is 0 and
// doors is 1.
TEST_F(DeclBrowserTest, LeavesCarryTheirKindAndIndex) {
	const zxDecl *floor = declManager->FindDeclWithoutParsing(DECL_MATERIAL, "textures/stone/floor", false);
	ASSERT_NE(floor, nullptr);
	struct {
		const char *path;
		int value;
	} cases[] = {
		{ "material/textures/stone/floor", (DECL_MATERIAL << 24) + floor->Index() },
		{ "table/tables/ramp", (DECL_TABLE << 24) + Table("tables/ramp")->Index() },
		{ "script/ai/monster", 0x7E000000 + 0 },
		{ "script/doors", 0x7E000000 + 1 },
		{ "guis/menu", 0x7F000000 },
	};
	for (const auto &c : cases) {
		TreeNode *n = Leaf(browser().BaseDeclTree(), c.path);
		ASSERT_NE(n, nullptr);
		EXPECT_EQ(n->item, c.value) << c.path;
	}
	EXPECT_EQ(GetTypeFromId(0x7F000005), DECLTYPE_GUI);
	EXPECT_EQ(GetIndexFromId(0x7F000005), 5);
	EXPECT_EQ(browser().StatusBarText(), zxStr::Format("%d decls listed", browser().NumListedDecls()));
	// The fixture's files give three materials, two tables, two scripts and one gui. The manager
	// may list more, so 8 is a lower bound.
	EXPECT_GE(browser().NumListedDecls(), 8);
}

// A leaf must pass both filters. The star also runs across slashes, as *WALL* finds
// stone/wallrough and wood/wall_oak, and blanks around the pattern are dropped. The text filter
// looks into scripts and guis as well as declarations.
TEST_F(DeclBrowserTest, NameAndTextFiltersIgnoreCase) {
	struct {
		const char *name, *text;
		std::vector<std::string> listed;
	} cases[] = {
		{ "material/*WALL*", "", { "material/textures/stone/wallrough", "material/textures/wood/wall_oak" } },
		{ "  material/*stone/f*  ", "", { "material/textures/stone/floor" } },
		{ "*", "MOSSY", { "material/textures/stone/floor" } },
		{ "table/*", "snap", { "table/tables/steps" } },
		{ "*", "SYS.WAIT", { "script/ai/monster" } },
		{ "*", "hello", { "guis/menu" } },
		{ "material/[w]*", "", {} },
	};
	for (const auto &c : cases) {
		Find(c.name, c.text);
		EXPECT_EQ(Listed(), c.listed) << c.name << " / " << c.text;
		EXPECT_EQ(browser().NumListedDecls(), int(c.listed.size()));
	}
}

TEST_F(DeclBrowserTest, AScriptThatCannotBeReadFailsTheTextFilter) {
	// The file goes after the tree was built, so the name filter still lists doors. Its text held
	// "void" too, so it drops out of the second search because the file can't be read.
	std::remove((decls->fs.Root() + "/base/script/doors.script").c_str());
	Find("script/*", "");
	EXPECT_EQ(Listed(), (std::vector<std::string>{ "script/ai/monster", "script/doors" }));
	Find("script/*", "void");
	EXPECT_EQ(Listed(), (std::vector<std::string>{ "script/ai/monster" }));
}

TEST_F(DeclBrowserTest, SelectingNamesTheSelectionInTheSearchField) {
	Select("material/textures/stone/floor");
	EXPECT_EQ(browser().FindNameEdit(), "material/textures/stone/floor");
	EXPECT_NE(browser().StatusBarText().Find("decls listed    -    materials/walls.mtr, line: "), -1)
		<< browser().StatusBarText().c_str();

	// A folder or type node puts a pattern for everything below it into the field, and the status
	// bar goes back to the bare count.
	browser().DeclTree().SelectItem(browser().DeclTree().FindItem("material/textures/stone"));
	browser().OnTreeSelChanged(false);
	EXPECT_EQ(browser().FindNameEdit(), "material/textures/stone/*");
	browser().DeclTree().SelectItem(browser().DeclTree().FindItem("material"));
	browser().OnTreeSelChanged(false);
	EXPECT_EQ(browser().FindNameEdit(), "material/*");
	EXPECT_EQ(browser().StatusBarText(), zxStr::Format("%d decls listed", browser().NumListedDecls()));

	zxStr tip;
	EXPECT_TRUE(browser().OnToolTipNotify(Leaf(browser().DeclTree(), "table/tables/steps"), tip));
	EXPECT_EQ(tip, zxStr::Format("materials/tables.mtr, line: %d", Table("tables/steps")->GetLineNum()));
	EXPECT_FALSE(browser().OnToolTipNotify(Leaf(browser().DeclTree(), "guis/menu"), tip));
}

// Braces inside quotes or after // don't count. In "table x { } }" one brace opens and two close,
// hence the missing opening one.
TEST(DeclBraces, BalanceOfBracesOutsideQuotes) {
	struct {
		const char *text;
		const char *error;
	} cases[] = {
		{ "table x { { 0 } }", "" },
		{ "table x { { 0 }", "Missing closing brace!" },
		{ "table x { } }", "Missing opening brace!" },
		{ "x { \"}\" }", "" },
		{ "x { // }\n }", "" },
		// A quote left open ends the text with a warning, not an error.
		{ "x { \"} {", "Missing closing brace!" },
		{ "", "" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(DeclBraceCheck(c.text, int(strlen(c.text))), c.error) << c.text;
	}
}

TEST_F(DeclBrowserTest, AnUnmatchedBraceIsNeitherTestedNorSaved) {
	Select("table/tables/ramp", true);
	DeclEditor &editor = browser().Editor();
	ASSERT_TRUE(editor.IsShown());
	EXPECT_EQ(editor.WindowText(), "Declaration Editor (materials/tables.mtr, line 1)");
	const std::string before = zxReadWholeFile(TablesFile());
	// Two braces open and one closes. Test and OK must both stop at this check, before the parser
	// or the file is reached.
	editor.Edit().SetText("table tables/ramp { { 0, 1 }");
	// Cleared so that the search for "tested" below sees this test's output alone.
	TestCommon().printed.clear();
	editor.OnBnClickedTest();
	EXPECT_EQ(editor.ErrorText(), "Missing closing brace!");
	editor.OnBnClickedOk();
	EXPECT_EQ(editor.ErrorText(), "Missing closing brace!");
	EXPECT_EQ(TestCommon().printed.find("tested"), std::string::npos);
	EXPECT_EQ(zxReadWholeFile(TablesFile()), before);
	EXPECT_EQ(zxDeclText(Table("tables/ramp")), "table tables/ramp { { 0, 1 } }");
}

TEST_F(DeclBrowserTest, TestParsesTheEditedTextAndPutsTheOldBack) {
	Select("table/tables/ramp", true);
	DeclEditor &editor = browser().Editor();
	editor.Edit().SetText("table tables/ramp { { 0, 5, 9 } }");
	TestCommon().printed.clear();
	editor.OnBnClickedTest();
	EXPECT_NE(TestCommon().printed.find("tested tables/ramp\n"), std::string::npos) << TestCommon().printed;
	EXPECT_FALSE(editor.TestEnabled());
	// Testing leaves the declaration in the manager as it was; the edited text stays with the
	// editor until it is saved.
	EXPECT_EQ(zxDeclText(Table("tables/ramp")), "table tables/ramp { { 0, 1 } }");
}

TEST_F(DeclBrowserTest, SaveRewritesOnlyThatDeclaration) {
	Select("table/tables/steps", true);
	DeclEditor &editor = browser().Editor();
	// A declaration's text begins after the one before it, blank lines included.
	editor.Edit().SetText("\n\ntable tables/steps { snap { 0, 4 } }");
	editor.OnBnClickedOk();
	EXPECT_EQ(editor.ErrorText(), "");
	EXPECT_FALSE(editor.IsShown());
	// The new text replaces exactly the old one's span. Without its two leading line breaks, steps
	// would follow directly on ramp's closing brace.
	EXPECT_EQ(zxReadWholeFile(TablesFile()),
			  "table tables/ramp { { 0, 1 } }\n\ntable tables/steps { snap { 0, 4 } }\n");
}

TEST_F(DeclBrowserTest, AFileChangedOnDiskAsksThenReloadsAndSaves) {
	Select("table/tables/steps", true);
	DeclEditor &editor = browser().Editor();
	editor.Edit().SetText("\n\ntable tables/steps { { 7 } }");
	// The shorter ramp moves steps three bytes towards the start of the file, so the position read
	// earlier no longer fits and the save has to reload first.
	Write(TablesFile(), "table tables/ramp { { 3 } }\n\ntable tables/steps { snap { 0, 1, 2 } }\n");
	// Newer than the manager's read, as a later edit is.
	std::filesystem::last_write_time(TablesFile(),
									 std::filesystem::last_write_time(TablesFile()) + std::chrono::seconds(5));
	// This click only raises the warning. The file must keep the outside text until the question
	// is accepted.
	editor.OnBnClickedOk();
	EXPECT_TRUE(editor.WarningOpen());
	EXPECT_TRUE(editor.IsShown());
	EXPECT_EQ(zxReadWholeFile(TablesFile()), "table tables/ramp { { 3 } }\n\ntable tables/steps { snap { 0, 1, 2 } }\n");

	editor.OnBnClickedOkAccepted();
	EXPECT_FALSE(editor.IsShown());
	// The outside change to the other declaration is kept.
	EXPECT_EQ(zxReadWholeFile(TablesFile()), "table tables/ramp { { 3 } }\n\ntable tables/steps { { 7 } }\n");
}

TEST_F(DeclBrowserTest, TheNewDeclarationDialogChecksInOrder) {
	DeclNew &dlg = browser().NewDialog();
	// The selected leaf supplies the dialog's first name, file and type.
	Select("table/tables/ramp");
	browser().OnBnClickedNew();
	EXPECT_EQ(dlg.NameEdit(), "tables/ramp");
	EXPECT_EQ(dlg.FileEdit(), "materials/tables.mtr");
	ASSERT_GE(dlg.TypeListSel(), 0);
	EXPECT_EQ(dlg.TypeList()[dlg.TypeListSel()], "table");

	struct {
		int type; // index into the type list, -1 none
		const char *name, *file, *error;
	} cases[] = {
		{ -1, "tables/new", "materials/tables.mtr", "No declaration type selected." },
		{ 0, "", "materials/tables.mtr", "No declaration name specified." },
		{ 0, "tables/new", "", "No file name specified." },
		{ 0, "tables/ramp", "materials/tables.mtr", "Declaration already exists." },
		{ 0, "tables/new", "../outside.mtr", "File name ../outside.mtr must not hold \"..\" or be absolute." },
		{ 0, "tables/new", "/tmp/outside.mtr", "File name /tmp/outside.mtr must not hold \"..\" or be absolute." },
	};
	const int table = dlg.TypeListSel();
	for (const auto &c : cases) {
		// A row's type tells only whether one is chosen: 0 stands for the table entry, wherever
		// the list has it.
		dlg.TypeListSel() = c.type < 0 ? -1 : table;
		dlg.NameEdit() = c.name;
		dlg.FileEdit() = c.file;
		dlg.OnBnClickedOk();
		EXPECT_EQ(dlg.ErrorText(), c.error) << c.name << " " << c.file;
		// After a refusal the dialog stays on its first step and has created nothing, so the next
		// row can reuse it.
		EXPECT_EQ(dlg.State(), DeclNew::NAME);
		EXPECT_EQ(dlg.GetNewDecl(), nullptr);
	}
	// Overwriting the list entry gives a chosen type that the manager doesn't know. It is put back
	// below, and the same fields then succeed.
	dlg.TypeList()[table] = "nosuchtype";
	dlg.NameEdit() = "tables/new";
	dlg.FileEdit() = "materials/tables.mtr";
	dlg.OnBnClickedOk();
	EXPECT_EQ(dlg.ErrorText(), "Unknown declaration type.");

	dlg.TypeList()[table] = "table";
	dlg.OnBnClickedOk();
	EXPECT_EQ(dlg.ErrorText(), "");
	EXPECT_EQ(dlg.State(), DeclNew::DONE);
	ASSERT_NE(dlg.GetNewDecl(), nullptr);
	// Accepting adds the new declaration to both the shown and the base tree and opens the editor
	// on it.
	browser().OnBnClickedNewAccepted();
	EXPECT_NE(browser().DeclTree().FindItem("table/tables/new"), nullptr);
	EXPECT_NE(browser().BaseDeclTree().FindItem("table/tables/new"), nullptr);
	EXPECT_TRUE(browser().Editor().IsShown());
	EXPECT_EQ(browser().Editor().Decl(), dlg.GetNewDecl());
}

TEST_F(DeclBrowserTest, TheFileButtonOnlyPicksAFileOfTheChosenType) {
	DeclNew &dlg = browser().NewDialog();
	browser().OnBnClickedNew();
	dlg.TypeListSel() = -1;
	dlg.OnBnClickedFile();
	EXPECT_EQ(dlg.ErrorText(), "Select a declaration type first.");

	const int before = declManager->GetNumDecls(DECL_AF);
	// The entry is searched by name, so the test doesn't rely on the order of the types.
	for (int i = 0; i < dlg.TypeList().Num(); i++) {
		if (dlg.TypeList()[i] == "material") {
			dlg.TypeListSel() = i;
		}
	}
	dlg.OnBnClickedFile();
	EXPECT_EQ(dlg.ErrorText(), "");
	std::vector<std::string> files;
	for (int i = 0; i < dlg.FileChoices().Num(); i++) {
		files.push_back(dlg.FileChoices()[i].c_str());
	}
	// tables.mtr holds no material but is offered too: the choice goes by the type's files, not by
	// what is declared in them.
	EXPECT_EQ(files, (std::vector<std::string>{ "materials/tables.mtr", "materials/walls.mtr" }));
	dlg.OnFileChosen(1);
	EXPECT_EQ(dlg.FileEdit(), "materials/walls.mtr");
	EXPECT_EQ(declManager->GetNumDecls(DECL_AF), before);
	EXPECT_EQ(dlg.GetNewDecl(), nullptr);
}

TEST_F(DeclBrowserTest, TheWindowDrawsItsTreeAndTheEditorPopup) {
	zxHeadlessImGui imgui;
	auto draw = [] { browser().Draw(); };
	browser().ShowIt(true);
	imgui.Frames(2, draw);
	ASSERT_NE(zxHeadlessImGui::Window("Decl Browser"), nullptr);
	Select("table/tables/ramp", true);
	imgui.Frames(2, draw);
	ImGuiWindow *popup = zxHeadlessImGui::Window("Declaration Editor");
	ASSERT_NE(popup, nullptr);
	// ImGui keeps a window's record after it is no longer drawn, so finding it isn't enough;
	// Active tells that it was drawn in the latest frame.
	EXPECT_TRUE(popup->Active);
	// Close: the window goes and so does its bit.
	browser().Exit();
	EXPECT_FALSE(browser().IsShown());
}

} // namespace
