// The material editor's text view and property grid over real declarations, drawn in a
// headless Dear ImGui context: text typed in the "Text" tab parsed back on leaving the tab or
// the material, the view following a rename, the edit commands, the grid's fields writing
// into the document, and the headings' open state kept in the option file.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <string>
#include <vector>

#include "libs/texteditor/TextEditor.h"
#include "tests/editors/SyntaxEditTestSupport.h"
#include "tests/editors/support/HeadlessImGui.h"
#include "tests/editors/support/MaterialEditorFixture.h"
#include "tools/imgui/materialeditor/MaterialEditView.h"
#include "tools/imgui/materialeditor/MaterialPropTreeView.h"
#include "tools/imgui/materialeditor/StageView.h"

using ImGuiTools::MaterialDoc;
using ImGuiTools::MaterialPropTreeView;

namespace {

// The test definitions with a heading among the stage attributes, whose label has a space.
std::string DefsWithStageHeading() {
	// The blend line must occur in the definitions exactly as spelled here, because the heading
	// goes in right behind it. With blend as stage definition 0, the heading becomes definition 1
	// and Map definition 2, the indices the heading test passes to HeadingId and FieldId.
	std::string defs = zxTestMaterialDefs();
	const std::string after = "\tTYPE_STRING , blend , \"Blend\" , \"Blend mode\"\n";
	defs.insert(defs.find(after) + after.size(),
				"\tTYPE_GROUP , Coordinates , \"Texture Coordinates\" , \"Moving the texture\"\n");
	return defs;
}

// Reads the parsed stages of the document, not the list the view shows, so a test can tell a parse
// into the document from a mere refresh of the rows.
std::vector<std::string> StageNames(const MaterialDoc *doc) {
	std::vector<std::string> names;
	for (int i = 0; i < doc->GetStageCount(); i++) {
		names.push_back(doc->GetStage(i).stageData.GetString("name"));
	}
	return names;
}

// The name under which the grid's options are looked up among the saved files.
const char *const kGridOptions = "MaterialEditor_PropertySettings";

} // namespace

// Fixture for the edit view together with its stage list and property grid. The three are
// registered with the manager one by one, so a change of selection or of a document reaches each
// of them, and a test can look at the result in the view, the rows or the document.
class MaterialProps : public zxMaterialEditorTest {
protected:
	zxDeclFiles Files() const override {
		// The base fixture's files stay as they are; the definitions entry alone is replaced, so
		// the materials opened by the tests come from the base.
		zxDeclFiles files = zxMaterialEditorTest::Files();
		files["MaterialEditorDefs.med"] = DefsWithStageHeading();
		return files;
	}
	void SetUp() override {
		// The base goes first, as the manager used below is set up there. OnCreate then comes
		// before the stage and property panes are taken from the edit view for registering.
		zxMaterialEditorTest::SetUp();
		edit.OnCreate();
		manager->RegisterMaterialView(&edit);
		manager->RegisterMaterialView(edit.m_stageView);
		manager->RegisterMaterialView(edit.m_materialPropertyView);
		edit.m_stageView->SetMaterialPropertyView(edit.m_materialPropertyView);
	}
	void TearDown() override {
		// The views leave the manager before the base takes its parts down. The edit view itself
		// lives on until the fixture object is destroyed, after TearDown.
		manager->UnRegisterAllMaterialViews();
		zxMaterialEditorTest::TearDown();
	}

	// [SECTION] The text view

	void DrawEdit() {
		// A fixed place and size, with no saved window settings, keep the positions the clicks are
		// computed from the same in each run.
		ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
		ImGui::SetNextWindowSize(ImVec2(1200.0f, 780.0f));
		ImGui::Begin("Editor", nullptr, ImGuiWindowFlags_NoSavedSettings);
		edit.Draw(ImVec2(1150.0f, 720.0f));
		ImGui::End();
	}
	zxHeadlessImGui::DrawFn EditDrawer() {
		return [this] { DrawEdit(); };
	}
	// Clicks a tab by working out its centre from ImGui's own tab bar record. A bar starting at x
	// 10 with a tab at offset 60 and width 80 is clicked at 10 + 60 + 40 = 110, halfway down the
	// bar.
	void ClickTab(const char *label) {
		// The tabs are laid out in the frame after they first appear.
		ui.Frames(2, EditDrawer());
		// ImGui names a child window after its parent, a slash, its label and an identifier, so
		// the piece between the slash and the underscore picks out the view.
		ImGuiWindow *view = zxHeadlessImGui::Window("/MaterialEditView_");
		// A failed ASSERT leaves this helper but not the test that called it, which then runs on
		// with the tab unchanged.
		ASSERT_NE(view, nullptr);
		const ImGuiID barId = view->GetID("MaterialEditViewTabBar");
		ImGuiTabBar *bar = ImGui::GetCurrentContext()->TabBars.GetByKey(barId);
		ASSERT_NE(bar, nullptr);
		// A tab's identifier is its label hashed with the bar's identifier as the seed. Length 0
		// makes the hash run to the end of the string.
		ImGuiTabItem *tab = ImGui::TabBarFindTabByID(bar, ImHashStr(label, 0, barId));
		ASSERT_NE(tab, nullptr) << label;
		ui.Click(ImVec2(bar->BarRect.Min.x + tab->Offset + tab->Width * 0.5f,
						(bar->BarRect.Min.y + bar->BarRect.Max.y) * 0.5f),
				 EditDrawer());
		// ImGui applies a clicked tab at the bar's next layout, so one more frame is drawn before
		// the caller looks at the selection.
		ui.Frame(EditDrawer());
	}
	// Focuses the text, puts the cursor at the start of the line holding the material's
	// closing brace and types there.
	void TypeBeforeClosingBrace(const char *text) {
		ImGuiWindow *area = zxHeadlessImGui::Window("/Text_");
		ASSERT_NE(area, nullptr);
		// The click gives the text area the keyboard focus. It also moves the cursor, which is why
		// the cursor is placed afterwards.
		ui.Click(ImVec2(area->Pos.x + 40.0f, area->Pos.y + 20.0f), EditDrawer());
		const std::string now = Text();
		// Stages close before their material does, so the last brace in the text is the material's
		// own.
		const size_t brace = now.rfind('}');
		ASSERT_NE(brace, std::string::npos);
		// Counting the line breaks ahead of the brace gives its zero-based line. In
		// "x\n{\n\t{\n\t}\n}" four breaks come before the last brace, so the line is 4.
		int line = 0;
		for (size_t i = 0; i < brace; i++) {
			line += now[i] == '\n';
		}
		ImGuiTools::SyntaxRichEditCtrlTestAccess::Edit(edit.TextView()).SetCursorPosition(TextEditor::Coordinates(line, 0));
		// Each character, line breaks included, goes in through its own Type call, and so passes
		// through the editor's normal input handling and not through a replaced text.
		for (const char *c = text; *c; c++) {
			const char one[2] = { *c, '\0' };
			ui.Type(one, EditDrawer());
		}
	}
	std::string Text() {
		zxStr t;
		edit.TextView().GetText(t);
		return t.c_str();
	}
	// The labels of the stage list from top to bottom. The material itself takes the first row, so
	// a document of three stages gives four rows.
	std::vector<std::string> Rows() const {
		std::vector<std::string> rows;
		for (int i = 0; i < edit.m_stageView->GetItemCount(); i++) {
			zxStr label;
			edit.m_stageView->GetItem(i, label);
			rows.push_back(label.c_str());
		}
		return rows;
	}

	// [SECTION] The grid on its own

	void DrawGrid(MaterialPropTreeView &g) {
		ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
		ImGui::SetNextWindowSize(ImVec2(320.0f, 200.0f));
		ImGui::Begin("Grid", nullptr, ImGuiWindowFlags_NoSavedSettings);
		g.Draw(ImVec2(300.0f, 160.0f));
		ImGui::End();
	}
	static ImGuiWindow *GridWindow() { return zxHeadlessImGui::Window("/###MaterialPropTreeView_"); }
	// A heading's tree node, and the field of definition `index` under it.
	static ImGuiID HeadingId(ImGuiWindow *w, int listType, int index) {
		const MaterialDef *def = (*MaterialDefManager::GetMaterialDefs(listType))[index];
		return ImHashData(&def, sizeof(def), w->ID);
	}
	// Follows the identifier stack of the drawing: the heading seeds the hash of the definition's
	// index, and that seeds the hash of the label. The index counts through the whole list,
	// headings included, and not from the heading on.
	static ImGuiID FieldId(ImGuiWindow *w, int listType, int heading, int index, const char *label) {
		return ImHashStr(label, 0, ImHashData(&index, sizeof(index), HeadingId(w, listType, heading)));
	}
	static bool HeadingOpen(ImGuiWindow *w, int listType, int index) {
		// The open flag comes from the window's storage; a heading with no entry there reads as
		// closed through the default 0.
		return w->StateStorage.GetInt(HeadingId(w, listType, index), 0) != 0;
	}
	std::map<ImGuiID, ImVec2> ScanGrid(MaterialPropTreeView &g) {
		auto draw = [this, &g] { DrawGrid(g); };
		// One frame has to be drawn before the window can be looked up. The check after it is an
		// EXPECT because ASSERT cannot be used in a function that returns a value; without a
		// window the map is empty.
		ui.Frame(draw);
		ImGuiWindow *w = GridWindow();
		EXPECT_NE(w, nullptr);
		return w ? ui.Scan(w, draw, 4.0f) : std::map<ImGuiID, ImVec2>();
	}

	// Members are built in order and destroyed in reverse, so the headless context is there before
	// the edit view and outlasts it.
	zxHeadlessImGui ui;
	ImGuiTools::MaterialEditView edit;
};

TEST_F(MaterialProps, CreatedWithoutKeywordFileOnlyWarns) {
	bool warned = false;
	for (const std::string &w : TestCommon().warnings) {
		warned = warned || w.find("editors/material.def") != std::string::npos;
	}
	EXPECT_TRUE(warned);
	EXPECT_TRUE(TestCommon().errors.empty());
	// No material has been opened yet, so the text is empty and locked against typing.
	EXPECT_EQ(Text(), "");
	EXPECT_TRUE(edit.TextView().GetReadOnly());
	ASSERT_NE(edit.m_stageView, nullptr);
	ASSERT_NE(edit.m_materialPropertyView, nullptr);
	EXPECT_EQ(edit.m_editSplitterPos, 200.0f);
	EXPECT_EQ(edit.m_editSplitterWidth, 700.0f);
	EXPECT_EQ(edit.SelectedTab(), 0);
}

TEST_F(MaterialProps, TextTypedThenPropertiesParsesIntoTheDocument) {
	MaterialDoc *two = Open("textures/two");
	ui.Frames(2, EditDrawer());
	EXPECT_EQ(Rows(), (std::vector<std::string>{ "Material", "Stage 1", "Glow", "Stage 3" }));
	ClickTab("Text");
	ASSERT_EQ(edit.SelectedTab(), 1);
	EXPECT_EQ(Text(), two->GetEditSourceText().c_str());
	EXPECT_FALSE(edit.TextView().GetReadOnly());

	// The typed block stands just before the material's closing brace, so once parsed it becomes
	// the last stage.
	TypeBeforeClosingBrace("{\nname \"Typed\"\n}\n");
	EXPECT_TRUE(two->IsSourceModified());
	EXPECT_EQ(two->GetStageCount(), 3) << "nothing is parsed while the text is shown";

	ClickTab("Properties");
	EXPECT_EQ(edit.SelectedTab(), 0);
	// The parse clears the source flag, which tells text still waiting to be parsed from text the
	// document already holds.
	EXPECT_FALSE(two->IsSourceModified());
	EXPECT_EQ(StageNames(two), (std::vector<std::string>{ "Stage 1", "Glow", "Stage 3", "Typed" }));
	EXPECT_EQ(Rows(), (std::vector<std::string>{ "Material", "Stage 1", "Glow", "Stage 3", "Typed" }));
}

TEST_F(MaterialProps, TextTypedThenAnotherMaterialParsesIntoTheShownOne) {
	MaterialDoc *two = Open("textures/two");
	ClickTab("Text");
	TypeBeforeClosingBrace("{\nname \"Typed\"\n}\n");

	MaterialDoc *three = Open("textures/three");
	ASSERT_NE(three, two);
	MaterialDoc *edited = manager->GetInProgressByName("textures/two");
	ASSERT_EQ(edited, two);
	EXPECT_EQ(StageNames(two), (std::vector<std::string>{ "Stage 1", "Glow", "Stage 3", "Typed" }));
	EXPECT_EQ(StageNames(three), (std::vector<std::string>{ "A", "B", "C", "D" }));
	// The parse belongs to the material being left; the one arriving must not inherit its modified
	// source.
	EXPECT_FALSE(three->IsSourceModified());
	// The Text tab now shows the new material.
	EXPECT_EQ(Text(), three->GetEditSourceText().c_str());
	EXPECT_STREQ(edit.CurrentMaterialName().c_str(), "textures/three");

	// No material: an empty, read-only text.
	manager->SetSelectedMaterial(nullptr);
	EXPECT_EQ(Text(), "");
	EXPECT_TRUE(edit.TextView().GetReadOnly());
	EXPECT_STREQ(edit.CurrentMaterialName().c_str(), "");
}

TEST_F(MaterialProps, RenamedElsewhereTheViewStaysBound) {
	MaterialDoc *two = Open("textures/two");
	ClickTab("Text");
	ASSERT_TRUE(two->SetMaterialName("textures/renamed"));
	EXPECT_STREQ(edit.CurrentMaterialName().c_str(), "textures/renamed");
	// A rename of another material changes nothing.
	edit.MV_OnMaterialNameChanged(two, "textures/elsewhere");
	// The document passed in is the one shown; the name that comes with it is not the shown name,
	// and that is enough for the view to keep its own.
	EXPECT_STREQ(edit.CurrentMaterialName().c_str(), "textures/renamed");

	TypeBeforeClosingBrace("{\nname \"Typed\"\n}\n");
	ClickTab("Properties");
	EXPECT_EQ(StageNames(two), (std::vector<std::string>{ "Stage 1", "Glow", "Stage 3", "Typed" }));
	EXPECT_EQ(manager->GetCurrentMaterialDoc(), two);
}

TEST_F(MaterialProps, EditCommandsFollowTheControl) {
	Open("textures/one");
	// The command comes before any frame is drawn. The tab bar would begin on its first tab, so
	// the two frames below check that the drawing takes over the command's choice and does not
	// reset it.
	edit.OnTcnSelChange(1);
	EXPECT_EQ(edit.SelectedTab(), 1);
	ui.Frames(2, EditDrawer());
	EXPECT_EQ(edit.SelectedTab(), 1) << "the command's tab is the one drawn";
	EXPECT_EQ(Text(), manager->GetCurrentMaterialDoc()->GetEditSourceText().c_str());

	struct Case {
		const char *clipboard;
		bool material;
		bool canPaste;
	};
	// The row without a material has to stay last: it clears the selection, and no later row would
	// bring a material back.
	const Case cases[] = {
		{ "textures/x", true, true },
		{ "", true, false },
		{ "textures/x", false, false },
	};
	for (const Case &c : cases) {
		if (!c.material) {
			manager->SetSelectedMaterial(nullptr);
		}
		ImGui::SetClipboardText(c.clipboard);
		EXPECT_FALSE(edit.CanCopy()) << "no selection";
		EXPECT_FALSE(edit.CanCut());
		EXPECT_EQ(edit.CanPaste(), c.canPaste) << c.clipboard << " " << c.material;
		// Unlike copy and cut, delete is offered without selected text, as long as a material is
		// shown.
		EXPECT_EQ(edit.CanDelete(), c.material);
	}

	Open("textures/one");
	ImGuiTools::SyntaxRichEditCtrlTestAccess::Edit(edit.TextView()).SelectAll();
	EXPECT_TRUE(edit.CanCopy());
	EXPECT_TRUE(edit.CanCut());
	edit.OnCopy();
	EXPECT_EQ(std::string(ImGui::GetClipboardText()), Text());
	// Deleting leaves the clipboard alone, so the paste that follows brings back the whole text
	// copied before.
	edit.OnDelete();
	EXPECT_EQ(Text(), "");
	edit.OnPaste();
	EXPECT_EQ(std::string(ImGui::GetClipboardText()), Text());
}

TEST_F(MaterialProps, FieldsReadAndWriteTheDocument) {
	MaterialDoc *one = Open("textures/one");
	one->SetAttributeFloat(-1, "polygonOffset", 1.5f);
	MaterialPropTreeView grid;
	manager->RegisterMaterialView(&grid);
	// Opens the heading in advance, since the fields of a closed one are not drawn and the scan
	// would miss them. The key is "Expand", the list type and the heading's label, with a space
	// turned into an underscore, as in Expand1Texture_Coordinates.
	grid.Registry().SetString("Expand0General", "1");
	// List type 0 with stage -1 stands for the material itself, the same -1 the attribute calls
	// below use.
	grid.SetPropertyListType(0, -1);

	const std::map<ImGuiID, ImVec2> seen = ScanGrid(grid);
	ImGuiWindow *w = GridWindow();
	ASSERT_NE(w, nullptr);
	auto draw = [this, &grid] { DrawGrid(grid); };
	const auto offset = seen.find(FieldId(w, 0, 0, 5, "Polygon Offset"));
	const auto twoSided = seen.find(FieldId(w, 0, 0, 3, "Two Sided"));
	const auto description = seen.find(FieldId(w, 0, 0, 2, "Description"));
	ASSERT_NE(offset, seen.end());
	ASSERT_NE(twoSided, seen.end());
	ASSERT_NE(description, seen.end());

	// One field, three decimals, no step buttons; what is typed replaces it and is written.
	ui.Click(offset->second, draw);
	ImGuiContext &g = *ImGui::GetCurrentContext();
	ASSERT_EQ(g.ActiveId, offset->first);
	EXPECT_STREQ(g.InputTextState.InitialTextA.Data, "1.500");
	ui.Type("2.25", draw);
	EXPECT_FLOAT_EQ(one->GetAttributeFloat(-1, "polygonOffset"), 2.25f);

	ui.Click(twoSided->second, draw);
	EXPECT_TRUE(one->GetAttributeBool(-1, "twoSided"));

	// A text field writes at every change.
	ui.Click(description->second, draw);
	ui.Type("z", draw);
	EXPECT_STREQ(one->GetAttribute(-1, "description"), "z");
	ui.Type("q", draw);
	EXPECT_STREQ(one->GetAttribute(-1, "description"), "zq");

	// A stage the document does not have shows nothing rather than reaching past it.
	grid.SetPropertyListType(1, 9);
	ui.Frames(2, draw);
	EXPECT_EQ(one->GetStageCount(), 2);
	// The grid is local to the test and is gone before TearDown runs, so it has to leave the
	// manager here.
	manager->UnRegisterMaterialView(&grid);
}

TEST_F(MaterialProps, HeadingStateKeptPerKindAndAcrossReopening) {
	Open("textures/two");
	{
		MaterialPropTreeView grid;
		manager->RegisterMaterialView(&grid);
		grid.LoadSettings();
		grid.SetPropertyListType(1, 0);
		auto draw = [this, &grid] { DrawGrid(grid); };
		const std::map<ImGuiID, ImVec2> seen = ScanGrid(grid);
		ImGuiWindow *w = GridWindow();
		ASSERT_NE(w, nullptr);
		EXPECT_FALSE(HeadingOpen(w, 1, 1)) << "a missing option reads as closed";
		// Fields under a closed heading are not drawn, so the scan meets no such identifier.
		EXPECT_EQ(seen.count(FieldId(w, 1, 1, 2, "Map")), 0u);
		const auto heading = seen.find(HeadingId(w, 1, 1));
		ASSERT_NE(heading, seen.end());
		ui.Click(heading->second, draw);
		EXPECT_TRUE(HeadingOpen(w, 1, 1));
		// The option is already in the saved file right after the click, while the grid still
		// exists; keeping it does not depend on closing the grid.
		EXPECT_NE(decls->fs.Saved(kGridOptions).find("Expand1Texture_Coordinates \"1\""), std::string::npos)
			<< decls->fs.Saved(kGridOptions);
		// Another stage of the same kind opens with it.
		grid.SetPropertyListType(1, 1);
		ui.Frames(2, draw);
		EXPECT_TRUE(HeadingOpen(w, 1, 1));
		manager->UnRegisterMaterialView(&grid);
	}
	{
		// A new grid shares no state with the first one except through the option file, so an open
		// heading here comes from what was saved.
		MaterialPropTreeView reopened;
		manager->RegisterMaterialView(&reopened);
		reopened.LoadSettings();
		reopened.SetPropertyListType(1, 2);
		auto draw = [this, &reopened] { DrawGrid(reopened); };
		const std::map<ImGuiID, ImVec2> seen = ScanGrid(reopened);
		ImGuiWindow *w = GridWindow();
		ASSERT_NE(w, nullptr);
		EXPECT_TRUE(HeadingOpen(w, 1, 1));
		EXPECT_EQ(seen.count(FieldId(w, 1, 1, 2, "Map")), 1u);
		const auto heading = seen.find(HeadingId(w, 1, 1));
		ASSERT_NE(heading, seen.end());
		ui.Click(heading->second, draw);
		EXPECT_FALSE(HeadingOpen(w, 1, 1));
		manager->UnRegisterMaterialView(&reopened);
	}
	MaterialPropTreeView again;
	again.LoadSettings();
	// Closing writes "0" and does not drop the key; GetString would otherwise have nothing to
	// return for it.
	EXPECT_STREQ(again.Registry().GetString("Expand1Texture_Coordinates").c_str(), "0");
}

TEST_F(MaterialProps, SavingInTheTextTabLeavesTheMaterialSaved) {
	MaterialDoc *two = Open("textures/two");
	ClickTab("Text");
	TypeBeforeClosingBrace("{\nname \"Typed\"\n}\n");
	ASSERT_TRUE(two->modified);
	// The save parses the shown text through the view.
	manager->SaveMaterial(two);
	EXPECT_FALSE(two->modified);
	EXPECT_EQ(two->GetStageCount(), 4);
	// Drawing on after the save gives the view the chance to take its own text for a new edit,
	// which would set the flag again.
	ui.Frames(3, EditDrawer());
	EXPECT_FALSE(two->modified) << "the text saved is no new edit";
	EXPECT_FALSE(manager->IsAnyModified());
	// A further edit marks it again and is parsed on leaving the tab.
	TypeBeforeClosingBrace("{\nname \"More\"\n}\n");
	EXPECT_TRUE(two->IsSourceModified());
	ClickTab("Properties");
	EXPECT_EQ(StageNames(two), (std::vector<std::string>{ "Stage 1", "Glow", "Stage 3", "Typed", "More" }));
}
