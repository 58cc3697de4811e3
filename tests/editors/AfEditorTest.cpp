// The articulated-figure editor: opening and creating figures by their file name, the body
// and constraint lists kept parallel to the figure through creation and deletion, the live
// update's calls into the game, and what its window shows.

#include <gtest/gtest.h>

#include <string>

#include "framework/CmdSystem.h"
#include "framework/CVarSystem.h"
#include "framework/FileSystem.h"
#include "tests/editors/support/AfEditorFixture.h"
#include "tools/imgui/ImGuiTools.h"
#include "tools/imgui/afeditor/AfBodyEditors.h"
#include "tools/imgui/afeditor/AfEditor.h"

namespace {

class AfEditor : public zxAfEditorTest {
protected:
	void SetUp() override {
		zxAfEditorTest::SetUp();
		Fresh();
	}
	void TearDown() override {
		Fresh();
		ImGuiTools::impl::SetReleaseToolMouse(false);
		zxAfEditorTest::TearDown();
	}
	// The singleton outlives the tests: each starts with no figure and empty lists.
	static void Fresh() {
		ImGuiTools::AfEditor &e = Editor();
		e.OnNewDecl(nullptr);
		e.ShowIt(false);
		e.afList.names.Clear();
		e.afFiles.Clear();
		e.fileName.Clear();
		e.currentAf = e.currentBodySelection = e.currentConstraint = e.fileSelection = 0;
	}
	static ImGuiTools::AfEditor &Editor() { return ImGuiTools::AfEditor::Instance(); }

	void OpenWalker() {
		Editor().fileName = "af/walker.af";
		ASSERT_TRUE(Editor().CreateFromFileName());
	}
	// Every editor stands for the figure's element at its index.
	static void ExpectParallel() {
		ImGuiTools::AfEditor &e = Editor();
		ASSERT_EQ(e.bodyEditors.Num(), e.decl->bodies.Num());
		for (int i = 0; i < e.bodyEditors.Num(); i++) {
			EXPECT_EQ(e.bodyEditors[i]->body, e.decl->bodies[i]) << i;
		}
		ASSERT_EQ(e.constraintEditors.Num(), e.decl->constraints.Num());
		for (int i = 0; i < e.constraintEditors.Num(); i++) {
			EXPECT_EQ(e.constraintEditors[i]->constraint, e.decl->constraints[i]) << i;
		}
	}

	const zxHeadlessImGui::DrawFn draw = [] {
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2(520, 760));
		if (ImGuiTools::AfEditor::Instance().IsShown()) {
			ImGuiTools::AfEditor::Instance().Draw();
		}
	};
	ImGuiWindow *Window() const { return zxHeadlessImGui::Window("AF Editor###AfEditor"); }
	ImGuiID TabBar() const { return zxHeadlessImGui::Id(Window(), "Tab Bar"); }
	ImGuiID InTab(const char *tab, const char *label) const {
		return ImHashStr(label, 0, ImHashStr(tab, 0, TabBar()));
	}
	bool ClickId(ImGuiWindow *window, ImGuiID id) {
		const auto items = ui.Scan(window, draw, 6.0f);
		const auto it = items.find(id);
		if (it == items.end()) {
			return false;
		}
		ui.Click(it->second, draw);
		return true;
	}
};

} // namespace

// [SECTION] Opening and creating

TEST_F(AfEditor, AfNameOpensAnExistingFigureOrCreatesOneInThatFile) {
	const struct {
		const char *afName;
		bool opens;
		const char *figure; // the figure opened, or null
		const char *file;   // its file
		int bodies;
	} cases[] = {
		{ "af/walker.af", true, "walker", "af/walker.af", 2 },
		// Folder and extension go; the name already known opens that figure, not another file.
		{ "af/other/walker.af", true, "walker", "af/walker.af", 2 },
		// A new figure holds the default body.
		{ "af/new/test.af", true, "test", "af/new/test.af", 1 },
		{ "af/.af", false, nullptr, nullptr, 0 },
		{ "", false, nullptr, nullptr, 0 },
		// Nothing outside the game's folders.
		{ "../escape.af", false, nullptr, nullptr, 0 },
		{ "af/../../escape.af", false, nullptr, nullptr, 0 },
		{ "/tmp/escape.af", false, nullptr, nullptr, 0 },
		{ "\\tmp\\escape.af", false, nullptr, nullptr, 0 },
	};
	for (const auto &c : cases) {
		Fresh();
		Editor().fileName = c.afName;
		EXPECT_EQ(Editor().CreateFromFileName(), c.opens) << c.afName;
		if (!c.opens) {
			EXPECT_EQ(Editor().decl, nullptr) << c.afName;
			EXPECT_EQ(Editor().afList.names.Num(), 0) << c.afName;
			continue;
		}
		ASSERT_NE(Editor().decl, nullptr) << c.afName;
		EXPECT_STREQ(Editor().decl->GetName(), c.figure);
		EXPECT_STREQ(Editor().decl->GetFileName(), c.file);
		EXPECT_EQ(Editor().decl, Figure(c.figure));
		EXPECT_EQ(Editor().bodyEditors.Num(), c.bodies);
		EXPECT_NE(Editor().propertyEditor, nullptr);
		ASSERT_EQ(Editor().afList.names.Num(), 1);
		EXPECT_STREQ(Editor().afList.names[0].c_str(), c.figure);
		EXPECT_EQ(Editor().currentAf, 0);
	}
	EXPECT_EQ(Figure("escape"), nullptr);
}

TEST_F(AfEditor, CreateAppendsToTheListEachTimeAndOpenRefillsItFromTheManager) {
	OpenWalker();
	OpenWalker();
	EXPECT_EQ(Editor().afList.names.Num(), 2);
	EXPECT_EQ(Editor().currentAf, 1);

	Editor().afList.shouldPopulate = true;
	Editor().afList.populate();
	ASSERT_EQ(Editor().afList.names.Num(), 1);
	EXPECT_STREQ(Editor().afList.names[0].c_str(), "walker");
	// Not refilled unless asked.
	Editor().afList.names.Append("stale");
	Editor().afList.shouldPopulate = false;
	Editor().afList.populate();
	EXPECT_EQ(Editor().afList.names.Num(), 2);
}

// [SECTION] Bodies and constraints

TEST_F(AfEditor, DeletingABodyDropsItsConstraintsAndTheirEditors) {
	OpenWalker();
	ImGuiTools::AfEditor &e = Editor();
	ASSERT_EQ(e.constraintEditors.Num(), 3);
	e.currentConstraint = 2; // rail, of the leg
	e.currentBodySelection = 1;
	e.DeleteSelectedBody();
	ExpectParallel();
	ASSERT_EQ(e.decl->constraints.Num(), 1);
	EXPECT_STREQ(e.decl->constraints[0]->name.c_str(), "neck");
	EXPECT_EQ(e.currentConstraint, 0);
	EXPECT_EQ(e.currentBodySelection, 0);

	// The chest takes its last constraint; nothing is selected past the end.
	e.DeleteSelectedBody();
	ExpectParallel();
	EXPECT_EQ(e.decl->bodies.Num(), 0);
	EXPECT_EQ(e.constraintEditors.Num(), 0);
	EXPECT_EQ(e.currentConstraint, 0);
	EXPECT_EQ(e.currentBodySelection, 0);
	// A deletion with nothing left to delete changes nothing.
	e.DeleteSelectedBody();
	e.DeleteSelectedConstraint();
	ExpectParallel();
}

TEST_F(AfEditor, NamesDifferingInCaseKeepTheEditorsOnTheirOwnElements) {
	OpenWalker();
	ImGuiTools::AfEditor &e = Editor();
	e.CreateBody("CHEST");
	e.CreateConstraint("NECK");
	// The figure deletes the first of the name, the chest with its constraints.
	e.currentBodySelection = 2;
	e.DeleteSelectedBody();
	ExpectParallel();
	ASSERT_EQ(e.decl->bodies.Num(), 2);
	EXPECT_STREQ(e.decl->bodies[1]->name.c_str(), "CHEST");
	e.currentConstraint = e.constraintEditors.Num() - 1;
	e.DeleteSelectedConstraint();
	ExpectParallel();
	EXPECT_GE(e.currentConstraint, 0);
	EXPECT_LE(e.currentConstraint, e.constraintEditors.Num());
}

TEST_F(AfEditor, NewBodiesAndConstraintsAreSelectedAndEmptyNamesAddNothing) {
	OpenWalker();
	ImGuiTools::AfEditor &e = Editor();
	e.CreateBody("");
	e.CreateConstraint("");
	EXPECT_EQ(e.decl->bodies.Num(), 2);
	EXPECT_EQ(e.decl->constraints.Num(), 3);

	e.CreateBody("arm");
	e.CreateConstraint("elbow");
	ExpectParallel();
	EXPECT_EQ(e.currentBodySelection, 2);
	EXPECT_EQ(e.currentConstraint, 3);
	EXPECT_STREQ(e.decl->bodies[2]->name.c_str(), "arm");

	e.currentConstraint = 0;
	e.DeleteSelectedConstraint();
	ExpectParallel();
	EXPECT_EQ(e.currentConstraint, 0);
	EXPECT_STREQ(e.decl->constraints[0]->name.c_str(), "knee");
}

// [SECTION] The game

TEST_F(AfEditor, SpawnKillAndTheLiveUpdateNeedAValidFigureAndReportEngineErrors) {
	OpenWalker();
	ImGuiTools::AfEditor &e = Editor();
	e.RunGameActions(true, false, true);
	EXPECT_EQ(edit.spawned, std::vector<std::string>{ "walker" });
	EXPECT_EQ(edit.updated, std::vector<std::string>{ "walker" });
	e.RunGameActions(false, false, false);
	EXPECT_EQ(edit.updated.size(), 1u);

	// An index outside the list: the change stays in the declaration only.
	e.currentAf = 5;
	e.RunGameActions(true, false, true);
	e.currentAf = -1;
	e.RunGameActions(true, false, true);
	EXPECT_EQ(edit.spawned.size(), 1u);
	EXPECT_EQ(edit.updated.size(), 1u);

	e.currentAf = 0;
	edit.failWith = "no entity uses walker";
	e.RunGameActions(false, false, true);
	ASSERT_EQ(TestCommon().dwarnings.size(), 1u);
	EXPECT_EQ(TestCommon().dwarnings[0], "AfEditor exception no entity uses walker");
}

// [SECTION] The window

TEST_F(AfEditor, APropertiesChangeUpdatesTheLiveFigureInTheSameFrame) {
	OpenWalker();
	Editor().ShowIt(true);
	ui.Frames(2, draw);
	ASSERT_NE(Window(), nullptr);
	ASSERT_TRUE(ClickId(Window(), ImHashStr("Properties", 0, TabBar())));
	ui.Frames(2, draw);
	edit.updated.clear();
	// "Self Collision" of the figure, under its default-open header.
	const bool before = Editor().decl->selfCollision;
	const int framesBefore = ui.frames;
	ASSERT_TRUE(ClickId(Window(), InTab("Properties", "Self Collision")));
	EXPECT_NE(Editor().decl->selfCollision, before);
	ASSERT_EQ(edit.updated.size(), 1u);
	EXPECT_GT(ui.frames, framesBefore);
}

namespace {

int deleteSelectedRuns = 0;
void CountDeleteSelected(const zxCmdArgs &) {
	deleteSelectedRuns++;
}

} // namespace

TEST_F(AfEditor, TheViewTabShowsTheGamesSettingsThatExistAndKillQueuesDeleteSelected) {
	const struct {
		const char *label;
		const char *setting;
	} boxes[] = {
		{ "Show Bodies", "af_showBodies" },
		{ "Show Body Names", "af_showBodyNames" },
		{ "Show Constraints", "af_showConstraints" },
		{ "Show Constraint Names", "af_showConstraintNames" },
		{ "Show Limits", "af_showLimits" },
		{ "Show Active ", "af_showActive" },
		{ "Show Trees", "af_showTrees" },
		{ "Show Mass", "af_showMass" },
	};
	OpenWalker();
	Editor().ShowIt(true);
	ui.Frames(2, draw);
	ASSERT_NE(Window(), nullptr);
	// Without the game's settings, the tab has no box to show.
	for (const auto &b : boxes) {
		ASSERT_EQ(cvarSystem->Find(b.setting), nullptr) << b.setting;
		EXPECT_FALSE(Has(ui.Scan(Window(), draw, 6.0f), InTab("View", b.label))) << b.label;
	}
	for (const auto &b : boxes) {
		cvarSystem->SetCVarBool(b.setting, false);
	}
	cvarSystem->SetCVarInteger("af_showTrees", 2);
	ui.Frames(2, draw);
	for (const auto &b : boxes) {
		ASSERT_TRUE(ClickId(Window(), InTab("View", b.label))) << b.label;
		// Set as a boolean; a value other than 0 showed checked, so the click clears it.
		EXPECT_STREQ(cvarSystem->GetCVarString(b.setting), zxStr::Cmp(b.setting, "af_showTrees") == 0 ? "0" : "1")
			<< b.label;
	}

	// "Kill" queues the game's command: it runs with the buffer, not at once.
	cmdSystem->AddCommand("deleteSelected", CountDeleteSelected, CMD_FL_GAME, "counts its runs");
	deleteSelectedRuns = 0;
	ASSERT_TRUE(ClickId(Window(), zxHeadlessImGui::Id(Window(), "Kill")));
	EXPECT_EQ(deleteSelectedRuns, 0);
	cmdSystem->ExecuteCommandBuffer();
	EXPECT_EQ(deleteSelectedRuns, 1);
	cmdSystem->RemoveCommand("deleteSelected");
}

TEST_F(AfEditor, DeletingTheOnlyBodyLeavesNoBodyEditorAndNoDeleteButton) {
	Editor().fileName = "af/solo.af";
	ASSERT_TRUE(Editor().CreateFromFileName());
	// Its default body only.
	ASSERT_EQ(Editor().decl->bodies.Num(), 1);
	Editor().ShowIt(true);
	ui.Frames(2, draw);
	ASSERT_TRUE(ClickId(Window(), ImHashStr("Bodies##Tab", 0, TabBar())));
	ASSERT_TRUE(ClickId(Window(), InTab("Bodies##Tab", "Delete Body")));
	ui.Frames(2, draw);
	ImGuiWindow *confirm = zxHeadlessImGui::Window("Delete Body##2");
	ASSERT_NE(confirm, nullptr);
	ASSERT_TRUE(ClickId(confirm, zxHeadlessImGui::Id(confirm, "Yes")));
	ui.Frames(2, draw);

	EXPECT_EQ(Editor().decl->bodies.Num(), 0);
	EXPECT_EQ(Editor().bodyEditors.Num(), 0);
	EXPECT_EQ(Editor().currentBodySelection, 0);
	const auto items = ui.Scan(Window(), draw, 6.0f);
	EXPECT_FALSE(Has(items, InTab("Bodies##Tab", "Delete Body")));
	EXPECT_TRUE(Has(items, InTab("Bodies##Tab", "New Body")));
}

TEST_F(AfEditor, SaveWritesTheFigureIntoItsFileAndClosingReleasesTheWindow) {
	Editor().fileName = "af/test.af";
	ASSERT_TRUE(Editor().CreateFromFileName());
	Editor().CreateBody("torso");
	ASSERT_TRUE(Editor().decl->Save());
	void *buffer = nullptr;
	const int length = fileSystem->ReadFile("af/test.af", &buffer);
	ASSERT_GT(length, 0);
	const std::string written(static_cast<const char *>(buffer), static_cast<size_t>(length));
	fileSystem->FreeFile(buffer);
	EXPECT_NE(written.find("articulatedFigure test"), std::string::npos) << written;
	EXPECT_NE(written.find("body \"torso\""), std::string::npos) << written;

	Editor().ShowIt(true);
	ui.Frames(2, draw);
	Editor().Exit();
	EXPECT_FALSE(Editor().IsShown());
}
