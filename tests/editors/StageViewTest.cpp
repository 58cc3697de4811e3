// The material editor's stage list over real declarations: its rows and enable boxes, the
// commands of its context menu, pasting over a special map stage, renaming, dragging rows,
// the keys' timing, and following the manager's notifications. The list is drawn in a
// headless Dear ImGui context where clicking, the menu, the message box and the keys matter.

#include <gtest/gtest.h>

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/editors/support/HeadlessImGui.h"
#include "tests/editors/support/MaterialEditorFixture.h"
#include "tools/imgui/materialeditor/MaterialPropTreeView.h"
#include "tools/imgui/materialeditor/StageView.h"

using ImGuiTools::MaterialDoc;

namespace {

unsigned int fakeNow = 0;
unsigned int FakeClock() {
	return fakeNow;
}

// A normal stage and a special map stage; a material whose diffuse map is not its last stage.
const char *const kStagesFile = "textures/staged\n{\n"
								"\t{\n\t\tname \"Stage 1\"\n\t\tmap textures/s1.tga\n\t}\n"
								"\tbumpmap textures/s_local.tga\n"
								"}\n\n"
								"textures/diffused\n{\n"
								"\tdiffusemap textures/old_d.tga\n"
								"\t{\n\t\tname \"Top\"\n\t}\n"
								"}\n";

using Grid = std::pair<int, int>;

} // namespace

class StageView : public zxMaterialEditorTest {
protected:
	zxDeclFiles Files() const override {
		zxDeclFiles files = zxMaterialEditorTest::Files();
		files["materials/stages.mtr"] = kStagesFile;
		return files;
	}
	void SetUp() override {
		zxMaterialEditorTest::SetUp();
		fakeNow = 10000;
		list.SetClock(&FakeClock);
		list.SetMaterialPropertyView(&grid);
		manager->RegisterMaterialView(&list);
		manager->RegisterMaterialView(&grid);
	}
	void TearDown() override {
		manager->UnRegisterMaterialView(&list);
		manager->UnRegisterMaterialView(&grid);
		zxMaterialEditorTest::TearDown();
	}

	// "label:state" per row.
	std::vector<std::string> Rows() const {
		std::vector<std::string> rows;
		for (int i = 0; i < list.GetItemCount(); i++) {
			zxStr label;
			list.GetItem(i, label);
			rows.push_back(std::string(label.c_str()) + ":" + std::to_string(list.GetToggleState(i)));
		}
		return rows;
	}
	static std::vector<std::string> StageNames(const MaterialDoc *doc) {
		std::vector<std::string> names;
		for (int i = 0; i < doc->GetStageCount(); i++) {
			names.push_back(doc->GetStage(i).stageData.GetString("name"));
		}
		return names;
	}
	Grid Shown() const { return { grid.GetListType(), grid.GetStage() }; }

	// [SECTION] Drawing

	void Draw() {
		ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
		ImGui::SetNextWindowSize(ImVec2(330.0f, 260.0f));
		ImGui::Begin("Stages", nullptr, ImGuiWindowFlags_NoSavedSettings);
		list.Draw(ImVec2(300.0f, 200.0f));
		ImGui::End();
	}
	zxHeadlessImGui::DrawFn Drawer() {
		return [this] { Draw(); };
	}
	void Frame() { ui.Frame(Drawer()); }
	void Click(const ImVec2 &pos) { ui.Click(pos, Drawer()); }
	void RightClick(const ImVec2 &pos) {
		ImGuiIO &io = ImGui::GetIO();
		io.MousePos = pos;
		Frame();
		io.MouseDown[1] = true;
		Frame();
		io.MouseDown[1] = false;
		Frame();
	}
	void Key(SDL_Scancode key, bool ctrl) {
		ImGuiIO &io = ImGui::GetIO();
		io.KeyCtrl = ctrl;
		io.KeysDown[key] = true;
		Frame();
		io.KeysDown[key] = false;
		io.KeyCtrl = false;
		Frame();
	}

	// The list box inside the view's child region.
	static ImGuiWindow *ListWindow() {
		ImGuiWindow *view = zxHeadlessImGui::Window("###StageView");
		for (ImGuiWindow *w : ImGui::GetCurrentContext()->Windows) {
			if (w->ParentWindow == view && w->Active && view != nullptr) {
				return w;
			}
		}
		return nullptr;
	}
	// Where each row's label and check box are, found by hovering the real layout.
	struct RowPlace {
		ImVec2 label;
		ImVec2 box;
	};
	std::vector<RowPlace> Places() {
		Frame();
		ImGuiWindow *w = ListWindow();
		EXPECT_NE(w, nullptr);
		if (w == nullptr) {
			return {};
		}
		const std::map<ImGuiID, ImVec2> seen = ui.Scan(w, Drawer(), 4.0f);
		std::vector<RowPlace> places;
		for (int i = 0; i < list.GetItemCount(); i++) {
			zxStr label;
			list.GetItem(i, label);
			const ImGuiID row = ImHashData(&i, sizeof(i), w->ID);
			const auto l = seen.find(ImHashStr(label.c_str(), 0, row));
			const auto b = seen.find(ImHashStr("###cb", 0, row));
			places.push_back({ l != seen.end() ? l->second : ImVec2(-1, -1), b != seen.end() ? b->second : ImVec2(-1, -1) });
		}
		return places;
	}
	static ImGuiWindow *TopPopup() {
		ImGuiContext &g = *ImGui::GetCurrentContext();
		return g.OpenPopupStack.Size > 0 ? g.OpenPopupStack.back().Window : nullptr;
	}
	// The items of a popup that can be hovered (disabled ones cannot), by label.
	std::map<std::string, ImVec2> PopupItems(const std::vector<const char *> &labels) {
		// A popup opens the frame after it is asked for, sizes itself in its first frame and
		// is placed in the next.
		Frame();
		Frame();
		ImGuiWindow *popup = TopPopup();
		EXPECT_NE(popup, nullptr);
		std::map<std::string, ImVec2> found;
		if (popup == nullptr) {
			return found;
		}
		const std::map<ImGuiID, ImVec2> seen = ui.Scan(popup, Drawer(), 3.0f);
		for (const char *label : labels) {
			const auto it = seen.find(popup->GetID(label));
			if (it != seen.end()) {
				found[label] = it->second;
			}
		}
		return found;
	}

	zxHeadlessImGui ui;
	ImGuiTools::MaterialPropTreeView grid;
	ImGuiTools::StageView list;
};

TEST_F(StageView, RowsBoxesAndTheGridsListPerRow) {
	MaterialDoc *doc = Open("textures/staged");
	doc->EnableStage(1, false);
	list.RefreshStageList();
	EXPECT_EQ(Rows(), (std::vector<std::string>{ "Material:0", "Stage 1:1", "bumpmap:2" }));
	EXPECT_EQ(list.GetSelectedItemIndex(), 0);
	EXPECT_EQ(Shown(), Grid(0, -1));

	const std::vector<RowPlace> at = Places();
	ASSERT_EQ(at.size(), 3u);
	Click(at[2].label);
	EXPECT_EQ(list.GetSelectedItemIndex(), 2);
	EXPECT_EQ(Shown(), Grid(2, 1)) << "the special-stage attributes of stage 1";
	Click(at[1].label);
	EXPECT_EQ(Shown(), Grid(1, 0));

	// The material row's box is drawn disabled: clicking it changes nothing.
	Click(at[0].box);
	EXPECT_EQ(list.GetToggleState(0), ImGuiTools::StageView::TOGGLE_STATE_DISABLED);
	// Ticking the box enables the stage without an undo step; clearing it again too.
	const int undo = manager->NumUndo();
	Click(at[2].box);
	EXPECT_TRUE(doc->IsStageEnabled(1));
	EXPECT_EQ(list.GetToggleState(2), ImGuiTools::StageView::TOGGLE_STATE_ON);
	Click(at[1].box);
	EXPECT_FALSE(doc->IsStageEnabled(0));
	EXPECT_EQ(Rows(), (std::vector<std::string>{ "Material:0", "Stage 1:2", "bumpmap:1" }));
	EXPECT_EQ(manager->NumUndo(), undo);

	// Saving enables every stage, and the boxes follow.
	manager->SaveMaterial(doc);
	EXPECT_TRUE(doc->IsStageEnabled(0));
	EXPECT_EQ(Rows(), (std::vector<std::string>{ "Material:0", "Stage 1:1", "bumpmap:1" }));

	// A type other than the two kinds shows an empty grid for its stage.
	doc->SetAttribute(0, "stagetype", "7", false);
	list.SetItemState(1);
	EXPECT_EQ(Shown(), Grid(-1, 0));
}

TEST_F(StageView, ContextMenuDisablesWhatCannotBeDoneAndAddsStages) {
	MaterialDoc *doc = Open("textures/staged");
	const std::vector<RowPlace> at = Places();
	ASSERT_EQ(at.size(), 3u);
	// The menu acts on the selected row (the material), not on the row clicked.
	RightClick(at[2].label);
	const std::vector<const char *> labels = { "Rename", "Add", "Add Bumpmap Stage", "Add Diffuse Stage",
											   "Add Specular Stage", "Copy", "Paste", "Delete",
											   "Delete All Stages" };
	std::map<std::string, ImVec2> items = PopupItems(labels);
	ASSERT_EQ(items.size(), labels.size());
	// Disabled entries do nothing and leave the menu open.
	for (const char *disabled : { "Rename", "Add Bumpmap Stage", "Copy", "Paste", "Delete" }) {
		Click(items[disabled]);
		EXPECT_NE(TopPopup(), nullptr) << disabled;
		EXPECT_EQ(list.GetMessageBox(), 0) << disabled;
	}
	EXPECT_EQ(StageNames(doc), (std::vector<std::string>{ "Stage 1", "bumpmap" }));
	EXPECT_FALSE(manager->IsCopyStage());
	Click(items["Add Specular Stage"]);
	EXPECT_EQ(TopPopup(), nullptr) << "a command closes the menu";
	EXPECT_EQ(StageNames(doc), (std::vector<std::string>{ "Stage 1", "bumpmap", "specularmap" }));
	EXPECT_EQ(doc->GetAttributeInt(2, "stagetype"), 1);

	// With a normal stage selected, renaming, copying and deleting open up.
	Click(at[1].label);
	RightClick(at[1].label);
	items = PopupItems(labels);
	Click(items["Copy"]);
	EXPECT_TRUE(manager->IsCopyStage());
	RightClick(at[1].label);
	items = PopupItems({ "Rename" });
	Click(items["Rename"]);
	EXPECT_EQ(list.GetMessageBox(), ImGuiTools::StageView::MSG_BOX_RENAME_STAGE);
	items = PopupItems({ "No" });
	Click(items["No"]);
	EXPECT_EQ(list.GetMessageBox(), 0);
	EXPECT_STREQ(doc->GetAttribute(0, "name"), "Stage 1");

	// "Add" on a material with three stages appends the fourth, with undo; "Paste" appends
	// the copied normal stage.
	MaterialDoc *two = Open("textures/two");
	ASSERT_EQ(two->GetStageCount(), 3);
	RightClick(at[1].label);
	items = PopupItems({ "Add" });
	const int undo = manager->NumUndo();
	Click(items["Add"]);
	ASSERT_EQ(two->GetStageCount(), 4);
	EXPECT_STREQ(two->GetAttribute(3, "name"), "Stage 4");
	EXPECT_EQ(Rows().back(), "Stage 4:1");
	RightClick(at[1].label);
	items = PopupItems({ "Paste" });
	Click(items["Paste"]);
	ASSERT_EQ(two->GetStageCount(), 5);
	EXPECT_STREQ(two->GetAttribute(4, "map"), "textures/s1.tga");
	EXPECT_EQ(manager->NumUndo(), undo + 2);
}

TEST_F(StageView, PastingASpecialStageTheMaterialHasAsks) {
	MaterialDoc *one = Open("textures/one");
	ASSERT_EQ(StageNames(one), (std::vector<std::string>{ "Stage 1", "diffusemap" }));
	list.SetItemState(2);
	list.OnCopy();

	MaterialDoc *diffused = Open("textures/diffused");
	ASSERT_EQ(StageNames(diffused), (std::vector<std::string>{ "diffusemap", "Top" }));
	list.OnPaste();
	EXPECT_EQ(list.GetMessageBox(), ImGuiTools::StageView::MSG_BOX_REPLACE_STAGE);
	EXPECT_STREQ(list.ReplaceStageName().c_str(), "diffusemap");
	EXPECT_EQ(diffused->GetStageCount(), 2) << "nothing changes before the answer";

	// "No" leaves the material as it was.
	Frame();
	ImGuiWindow *box = zxHeadlessImGui::Window("###StageViewPopup");
	ASSERT_NE(box, nullptr);
	std::map<std::string, ImVec2> buttons = PopupItems({ "Yes", "No" });
	ASSERT_EQ(buttons.size(), 2u);
	Click(buttons["No"]);
	EXPECT_EQ(list.GetMessageBox(), 0);
	EXPECT_EQ(StageNames(diffused), (std::vector<std::string>{ "diffusemap", "Top" }));

	// "Yes": one diffuse map stage, the copy, at the end of the list.
	list.OnPaste();
	Frame();
	buttons = PopupItems({ "Yes" });
	ASSERT_EQ(buttons.count("Yes"), 1u);
	Click(buttons["Yes"]);
	EXPECT_EQ(list.GetMessageBox(), 0);
	EXPECT_EQ(StageNames(diffused), (std::vector<std::string>{ "Top", "diffusemap" }));
	EXPECT_STREQ(diffused->GetAttribute(1, "map"), "textures/one_d.tga");
	EXPECT_EQ(Rows(), (std::vector<std::string>{ "Material:0", "Top:1", "diffusemap:1" }));
	// Removing the old stage and pasting the copy are two steps to undo.
	manager->Undo();
	manager->Undo();
	EXPECT_EQ(StageNames(diffused), (std::vector<std::string>{ "diffusemap", "Top" }));
	EXPECT_STREQ(diffused->GetAttribute(0, "map"), "textures/old_d.tga");
	EXPECT_EQ(Rows(), (std::vector<std::string>{ "Material:0", "diffusemap:1", "Top:1" }));
}

TEST_F(StageView, PastingANormalStageAlwaysAppends) {
	MaterialDoc *one = Open("textures/one");
	list.SetItemState(1);
	list.OnCopy();
	list.OnPaste();
	EXPECT_EQ(list.GetMessageBox(), 0);
	ASSERT_EQ(one->GetStageCount(), 3);
	EXPECT_STREQ(one->GetAttribute(2, "blend"), "add");

	MaterialDoc *two = Open("textures/two");
	list.OnPaste();
	ASSERT_EQ(two->GetStageCount(), 4);
	EXPECT_STREQ(two->GetAttribute(3, "map"), "textures/one_add.tga");
	EXPECT_EQ(list.GetItemCount(), 5);
}

TEST_F(StageView, RenamingOnlyNormalStages) {
	MaterialDoc *two = Open("textures/two");
	list.SetItemState(2);
	ASSERT_TRUE(list.CanRename());
	list.OnRenameStage();
	EXPECT_EQ(list.GetMessageBox(), ImGuiTools::StageView::MSG_BOX_RENAME_STAGE);
	EXPECT_STREQ(list.LabelEdit().c_str(), "Glow");
	list.LabelEdit() = "Bright Glow";
	list.OnRenameAccepted();
	EXPECT_STREQ(two->GetAttribute(1, "name"), "Bright Glow");
	EXPECT_EQ(Rows()[2], "Bright Glow:1");
	// The undo brings the old label back through the notification.
	manager->Undo();
	EXPECT_EQ(Rows()[2], "Glow:1");

	// Neither the material row nor a special map stage can be renamed.
	MaterialDoc *staged = Open("textures/staged");
	for (int row : { 0, 2 }) {
		list.SetItemState(row);
		EXPECT_FALSE(list.CanRename()) << row;
		list.OnRenameStage();
		EXPECT_EQ(list.GetMessageBox(), 0) << row;
	}
	EXPECT_EQ(StageNames(staged), (std::vector<std::string>{ "Stage 1", "bumpmap" }));
}

TEST_F(StageView, DraggingARowMovesItsStage) {
	MaterialDoc *three = Open("textures/three");
	list.OnNMClick(3);
	ASSERT_FALSE(three->IsStageEnabled(2));
	const int undo = manager->NumUndo();

	// Row 3 (stage C) dragged onto row 1 with the mouse.
	const std::vector<RowPlace> at = Places();
	ASSERT_EQ(at.size(), 5u);
	ui.MouseTo(at[3].label, false);
	Frame();
	ui.MouseTo(at[3].label, true);
	Frame();
	for (int step = 1; step <= 4; step++) {
		const float t = step / 4.0f;
		ui.MouseTo(ImVec2(at[3].label.x, at[3].label.y + (at[1].label.y - at[3].label.y) * t), true);
		Frame();
	}
	EXPECT_TRUE(list.IsDragging());
	ui.MouseTo(at[1].label, false);
	Frame();
	Frame();
	EXPECT_FALSE(list.IsDragging());
	EXPECT_EQ(StageNames(three), (std::vector<std::string>{ "C", "A", "B", "D" }));
	EXPECT_FALSE(three->IsStageEnabled(0)) << "the stage keeps its enabled flag";
	EXPECT_EQ(Rows(), (std::vector<std::string>{ "Material:0", "C:2", "A:1", "B:1", "D:1" }));
	EXPECT_EQ(Shown(), Grid(1, 0));
	EXPECT_EQ(manager->NumUndo(), undo + 1);

	// The undo moves the row back through the notification.
	manager->Undo();
	EXPECT_EQ(StageNames(three), (std::vector<std::string>{ "A", "B", "C", "D" }));
	EXPECT_EQ(Rows(), (std::vector<std::string>{ "Material:0", "A:1", "B:1", "C:2", "D:1" }));

	// Downwards, and the drops that do nothing: the material row, the row itself.
	list.BeginDrag(1);
	list.DropItemOnList(-1);
	EXPECT_EQ(StageNames(three), (std::vector<std::string>{ "B", "C", "D", "A" }));
	EXPECT_EQ(Rows(), (std::vector<std::string>{ "Material:0", "B:1", "C:2", "D:1", "A:1" }));
	const int before = manager->NumUndo();
	for (int drop : { 0, 2 }) {
		list.BeginDrag(2);
		list.DropItemOnList(drop);
		EXPECT_EQ(StageNames(three), (std::vector<std::string>{ "B", "C", "D", "A" })) << drop;
	}
	EXPECT_EQ(manager->NumUndo(), before);
	// A drag that ends without a drop ends with the next frame; the material row cannot be
	// dragged.
	Frame();
	EXPECT_FALSE(list.IsDragging());
	list.BeginDrag(0);
	EXPECT_FALSE(list.IsDragging());
}

TEST_F(StageView, KeysActOncePer200MsAndOnlyWithFocus) {
	MaterialDoc *two = Open("textures/two");
	const std::vector<RowPlace> at = Places();
	ASSERT_EQ(at.size(), 4u);

	// Not focused yet: Ctrl+C copies nothing.
	ImGui::SetWindowFocus(nullptr);
	list.SetItemState(1);
	Key(SDL_SCANCODE_C, true);
	EXPECT_FALSE(manager->IsCopyStage());

	Click(at[1].label);
	Key(SDL_SCANCODE_C, true);
	ASSERT_TRUE(manager->IsCopyStage());
	fakeNow += 300;
	Key(SDL_SCANCODE_V, true);
	EXPECT_EQ(two->GetStageCount(), 4);
	fakeNow += 100;
	Key(SDL_SCANCODE_V, true);
	EXPECT_EQ(two->GetStageCount(), 4) << "a second press within 200 ms";
	fakeNow += 201;
	Key(SDL_SCANCODE_V, true);
	EXPECT_EQ(two->GetStageCount(), 5);
	// V without Ctrl is no paste.
	fakeNow += 300;
	Key(SDL_SCANCODE_V, false);
	EXPECT_EQ(two->GetStageCount(), 5);

	// Delete asks first; "Yes" removes the selected stage and selects the material row.
	fakeNow += 300;
	Key(SDL_SCANCODE_DELETE, false);
	EXPECT_EQ(list.GetMessageBox(), ImGuiTools::StageView::MSG_BOX_DELETE_STAGE);
	list.OnDeleteStageAccepted();
	EXPECT_EQ(two->GetStageCount(), 4);
	EXPECT_STREQ(two->GetAttribute(0, "name"), "Glow");
	EXPECT_EQ(list.GetSelectedItemIndex(), 0);
	EXPECT_EQ(Shown(), Grid(0, -1));
}

TEST_F(StageView, DeletingAllStagesLeavesNoSelection) {
	MaterialDoc *three = Open("textures/three");
	list.SetItemState(4);
	list.OnDeleteAllStages();
	EXPECT_EQ(list.GetMessageBox(), ImGuiTools::StageView::MSG_BOX_DELETE_ALL_STAGES);
	list.OnDeleteAllStagesAccepted();
	EXPECT_EQ(three->GetStageCount(), 0);
	EXPECT_EQ(Rows(), (std::vector<std::string>{ "Material:0" }));
	EXPECT_EQ(list.GetSelectedItemIndex(), -1);
	EXPECT_EQ(Shown(), Grid(-1, -1));
	// Commands that need a stage row do nothing.
	list.OnDeleteStage();
	list.OnCopy();
	EXPECT_EQ(list.GetMessageBox(), 0);
	EXPECT_FALSE(manager->IsCopyStage());
}

TEST_F(StageView, UndoElsewhereLeavesTheListAlone) {
	MaterialDoc *two = Open("textures/two");
	list.OnAddStage();
	ASSERT_EQ(two->GetStageCount(), 4);
	list.SetItemState(4);
	two->RemoveStage(1, true);

	Open("textures/three");
	const std::vector<std::string> shown = Rows();
	manager->Undo(); // brings "Glow" back into textures/two
	EXPECT_EQ(Rows(), shown);
	manager->Undo(); // removes "Stage 4" from textures/two
	EXPECT_EQ(Rows(), shown);
	manager->Redo();
	EXPECT_EQ(Rows(), shown);

	// An undo that removes the stage the grid shows leaves no missing stage named.
	MaterialDoc *three = manager->GetCurrentMaterialDoc();
	list.OnAddStage();
	list.SetItemState(5);
	ASSERT_EQ(Shown(), Grid(1, 4));
	manager->Undo();
	ASSERT_EQ(three->GetStageCount(), 4);
	EXPECT_EQ(list.GetItemCount(), 5);
	EXPECT_EQ(Shown(), Grid(0, -1));
	// An undo that puts a stage back above the selection keeps the grid on its stage.
	list.SetItemState(4);
	three->RemoveStage(0, true);
	ASSERT_EQ(Shown(), Grid(1, 2));
	manager->Undo();
	EXPECT_EQ(list.GetSelectedItemIndex(), 4);
	EXPECT_EQ(Shown(), Grid(1, 3));
	EXPECT_STREQ(three->GetAttribute(3, "name"), "D");
}

TEST_F(StageView, RowOperationsCheckTheirIndexes) {
	struct Case {
		int index;
		int result;
	};
	// Two rows: before row 0 and 1, appended at the count or one beyond, refused further.
	const Case cases[] = { { -1, -1 }, { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 4, -1 } };
	for (const Case &c : cases) {
		list.DeleteAllItems();
		list.InsertItem(0, "a");
		list.InsertItem(1, "b");
		EXPECT_EQ(list.InsertItem(c.index, "new"), c.result) << c.index;
		EXPECT_EQ(list.GetItemCount(), c.result < 0 ? 2 : 3) << c.index;
		if (c.result >= 0) {
			zxStr label;
			ASSERT_TRUE(list.GetItem(c.result, label));
			EXPECT_STREQ(label.c_str(), "new");
			EXPECT_EQ(list.GetItemData(c.result), 0);
		}
	}
	zxStr label = "kept";
	EXPECT_FALSE(list.GetItem(3, label));
	EXPECT_FALSE(list.GetItem(-1, label));
	EXPECT_STREQ(label.c_str(), "kept");
	EXPECT_EQ(list.GetItemData(7), 0);
	list.SetItemData(7, 2);
	list.SetItemText(-2, "x");
	list.DeleteItem(9);
	list.SetItemState(9);
	EXPECT_EQ(list.GetItemCount(), 2);
	EXPECT_EQ(list.GetSelectedItemIndex(), -1);

	list.SetItemState(1);
	list.DeleteAllItems();
	EXPECT_EQ(list.GetItemCount(), 0);
	EXPECT_EQ(list.GetSelectedItemIndex(), -1);
	EXPECT_EQ(Shown(), Grid(-1, -1));
	// Without a material the list stays empty.
	list.RefreshStageList();
	EXPECT_EQ(list.GetItemCount(), 0);
}
