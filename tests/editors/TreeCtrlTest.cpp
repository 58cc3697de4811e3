// The tree control: node order, sorting, numbering and deletion, and its drawing in a
// headless Dear ImGui context: the callbacks, clicks, drags and a selection made by code
// that opens the folders above it once.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/editors/support/HeadlessImGui.h"
#include "tools/imgui/util/TreeCtrl.h"

using ImGuiTools::TreeCtrl;
using ImGuiTools::TreeNode;

namespace {

// Labels of the direct children, in the tree's own order from the first child along its siblings.
// Deeper levels are left out, and a null parent gives an empty list because GetChildItem answers
// null for it.
std::vector<std::string> Children(TreeCtrl &tree, TreeNode *parent) {
	std::vector<std::string> labels;
	for (TreeNode *n = tree.GetChildItem(parent); n; n = tree.GetNextSiblingItem(n)) {
		labels.push_back(tree.GetItemText(n));
	}
	return labels;
}

} // namespace

// [SECTION] Structure

TEST(TreeCtrl, InsertOrderSortAndPlacement) {
	// The names are inserted from left to right, so an unsorted row is shown in reverse: "b", "a"
	// becomes "a", "b".
	const struct {
		std::vector<const char *> inserted;
		bool sort;
		std::vector<std::string> shown;
	} cases[] = {
		// Newest first.
		{ { "b", "a" }, false, { "a", "b" } },
		{ { "Apple", "banana", "cherry" }, false, { "cherry", "banana", "Apple" } },
		// Sorting ignores case and leaves the last in the alphabet first, as inserting an
		// ascending list does.
		{ { "banana", "Apple", "cherry" }, true, { "cherry", "banana", "Apple" } },
		{ { "cherry", "banana", "Apple" }, true, { "cherry", "banana", "Apple" } },
		{ {}, true, {} },
	};
	for (const auto &c : cases) {
		TreeCtrl tree;
		TreeNode *folder = tree.InsertItem("folder");
		for (const char *name : c.inserted) {
			tree.InsertItem(name, folder);
		}
		if (c.sort) {
			tree.SortChildren(folder);
		}
		// The message prints the number of names inserted, to help tell which row failed.
		EXPECT_EQ(Children(tree, folder), c.shown) << c.inserted.size();
	}

	TreeCtrl tree;
	TreeNode *first = tree.InsertItem("first");
	tree.InsertItem("last");
	// Given a sibling, the new node goes right after it instead of to the front, so the order is
	// last, first, middle.
	tree.InsertItem("middle", nullptr, first);
	EXPECT_EQ(Children(tree, tree.GetRootItem()), (std::vector<std::string>{ "last", "first", "middle" }));
	// No parent and no name is the root itself; nothing is made.
	EXPECT_EQ(tree.InsertItem(""), tree.GetRootItem());
	// The count is still 3, so the call with an empty name added no child.
	EXPECT_EQ(Children(tree, tree.GetRootItem()).size(), 3u);
}

TEST(TreeCtrl, GettersNumbersAndDeletion) {
	TreeCtrl tree;
	EXPECT_EQ(tree.GetRootItem()->nodeNumber, 0);
	// The getters answer null for a null node, and deleting null does nothing, so callers can
	// chain them without checks.
	EXPECT_EQ(tree.GetChildItem(nullptr), nullptr);
	EXPECT_EQ(tree.GetParentItem(nullptr), nullptr);
	EXPECT_EQ(tree.GetNextSiblingItem(nullptr), nullptr);
	tree.DeleteItem(nullptr);

	// Numbers are handed out in order of insertion, from 1, as the root holds 0: a is 1, b is 2
	// and c is 3.
	TreeNode *a = tree.InsertItem("a");
	TreeNode *b = tree.InsertItem("b", a);
	TreeNode *c = tree.InsertItem("c", b);
	tree.SetItemData(c, 42);
	EXPECT_EQ(tree.GetItemData(c), 42);
	EXPECT_EQ(a->nodeNumber, 1);
	EXPECT_EQ(c->nodeNumber, 3);
	EXPECT_EQ(a->imageId, -1);
	EXPECT_EQ(tree.GetParentItem(a), nullptr) << "the root is nobody's parent to the owner";
	EXPECT_EQ(tree.GetParentItem(c), b);

	// The path lists node numbers from the outermost folder down to the selected node, without the
	// root: here 1, 2, 3.
	tree.SelectItem(c);
	EXPECT_EQ(tree.PathToSelectedItem().Num(), 3);
	EXPECT_EQ(tree.PathToSelectedItem()[0], 1);
	EXPECT_EQ(tree.PathToSelectedItem()[2], 3);

	// Deleting a subtree clears the selection and gives its nodes back to the pool.
	TreeNode *other = tree.InsertItem("other");
	// The selected node c lies below b, so removing b must drop the selection and its path too.
	// From here on b and c must not be used.
	tree.DeleteItem(b);
	EXPECT_EQ(tree.GetSelectedItem(), nullptr);
	EXPECT_EQ(tree.PathToSelectedItem().Num(), 0);
	EXPECT_EQ(tree.GetChildItem(a), nullptr);
	EXPECT_EQ(Children(tree, tree.GetRootItem()), (std::vector<std::string>{ "other", "a" }));
	// "other" took number 4, so this one gets 5: the numbers of deleted nodes are not given out
	// again while the tree still holds others.
	EXPECT_EQ(tree.InsertItem("next")->nodeNumber, 5);

	// Emptying the tree starts the numbers again; the root stays.
	tree.SelectItem(other);
	// Deleting the root removes all that is below it but not the root itself. The pointers a and
	// other are dead after this.
	tree.DeleteItem(tree.GetRootItem());
	EXPECT_EQ(tree.GetChildItem(tree.GetRootItem()), nullptr);
	EXPECT_EQ(tree.InsertItem("again")->nodeNumber, 1);
	EXPECT_EQ(tree.GetRootItem()->nodeNumber, 0);
	tree.DeleteAllItems();
	TreeNode *fresh = tree.InsertItem("fresh");
	EXPECT_EQ(fresh->nodeNumber, 1);
	// Node c carried the value 42 before it went back to the pool, so a node taken from there must
	// have its data reset.
	EXPECT_EQ(tree.GetItemData(fresh), 0) << "a reused node keeps no old data";

	// More nodes than one block of the pool.
	for (int i = 0; i < 600; i++) {
		tree.InsertItem(va("n%d", i), fresh);
	}
	EXPECT_EQ(Children(tree, fresh).size(), 600u);
}

TEST(TreeCtrl, NodeShutdownAndDestruction) {
	TreeNode parent;
	TreeNode child;
	// Made with new so that it can be destroyed in mid-test while its parent and its child live
	// on.
	TreeNode *middle = new TreeNode;
	TreeNode kept;
	child.node.ParentTo(parent.node);
	middle->node.ParentTo(parent.node);
	kept.node.ParentTo(middle->node);
	child.label = "child";
	child.nodeNumber = 7;
	child.imageId = 3;

	// Shutdown takes the node out of the hierarchy and puts its fields back to their defaults; the
	// image default is -1, not 0.
	child.Shutdown();
	EXPECT_EQ(child.node.GetParent(), nullptr);
	EXPECT_TRUE(child.label.IsEmpty());
	EXPECT_EQ(child.nodeNumber, 0);
	EXPECT_EQ(child.imageId, -1);

	delete middle;
	EXPECT_EQ(kept.node.GetParent(), &parent) << "children go to the former parent";
	// The earlier Shutdown took child out of this list and middle is gone, so kept is the only one
	// left, with no sibling.
	EXPECT_EQ(parent.node.GetChild(), &kept);
	EXPECT_EQ(kept.node.GetSibling(), nullptr);
}

// [SECTION] Drawing

namespace {

// Collects what the tree reports while it draws. The callbacks below are plain functions that get
// this object back through their data pointer, and the tests compare its lists afterwards.
struct Recorder {
	std::vector<TreeNode *> submitted; // in the frame's order, by the preparing input call
	std::map<TreeNode *, ImVec2> centres;
	std::map<TreeNode *, ImVec2> arrows; // where a folder's arrow is
	std::vector<bool> selections;
	std::vector<TreeNode *> tooltips;
	std::vector<TreeNode *> focused;
	std::vector<TreeNode *> began;
	std::vector<std::pair<TreeNode *, TreeNode *>> dropped;
	// The tooltip callback returns this, so a test can make the owner decline the tooltip.
	bool showTooltip = true;
};

// The text is filled in whatever the answer is; the return value alone decides whether the tooltip
// appears.
bool Tooltip(void *data, TreeNode *node, zxStr &text) {
	Recorder *r = static_cast<Recorder *>(data);
	r->tooltips.push_back(node);
	text = node->label + " tip";
	return r->showTooltip;
}
// Adds one entry for each report, so the length counts the selections and the value tells a double
// click.
void Selected(void *data, bool doubleClicked) {
	static_cast<Recorder *>(data)->selections.push_back(doubleClicked);
}
void ContextMenu(void *data, TreeNode *node) {
	// Called right after the node's item: its rectangle is the last item's.
	Recorder *r = static_cast<Recorder *>(data);
	const ImVec2 min = ImGui::GetItemRectMin();
	const ImVec2 max = ImGui::GetItemRectMax();
	r->centres[node] = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
	// The arrow is taken to be 5 pixels in from the left edge of the item. A click there toggles a
	// folder, while one at the centre selects.
	r->arrows[node] = ImVec2(min.x + 5.0f, (min.y + max.y) * 0.5f);
}
void BeginDrag(void *data, TreeNode *node) {
	static_cast<Recorder *>(data)->began.push_back(node);
}
void EndDrag(void *data, TreeNode *dragged, TreeNode *target) {
	static_cast<Recorder *>(data)->dropped.emplace_back(dragged, target);
}
// The tree calls this in two roles: with prepare set for the nodes as they are drawn, which gives
// the drawing order, and without it for the node that has the keyboard focus.
void Input(void *data, bool prepare, TreeNode *node) {
	Recorder *r = static_cast<Recorder *>(data);
	(prepare ? r->submitted : r->focused).push_back(node);
}

// A small tree drawn in a headless context. Each test draws one frame first, because the click
// points come from the rectangles recorded while drawing.
class TreeDraw : public ::testing::Test {
protected:
	// Declared first, so it is built before the tree and the recorder and destroyed after them.
	zxHeadlessImGui imgui;
	TreeCtrl tree;
	Recorder rec;
	TreeNode *materials = nullptr;
	TreeNode *stone = nullptr;
	TreeNode *wall = nullptr;
	TreeNode *floor = nullptr;
	TreeNode *top = nullptr;

	// New nodes go in front of their siblings, so a fully open tree shows top, materials, stone,
	// floor, wall. The numbers run from 1 for materials to 5 for top.
	void SetUp() override {
		materials = tree.InsertItem("materials");
		stone = tree.InsertItem("stone", materials);
		wall = tree.InsertItem("wall", stone);
		floor = tree.InsertItem("floor", stone);
		top = tree.InsertItem("top");
	}

	// Returns the drawing as a function, because the helpers run it again for each frame they
	// make. It captures this, so it must not outlive the fixture.
	zxHeadlessImGui::DrawFn Draw() {
		return [this] {
			// Cleared on each frame, so the list describes the latest one. The other lists go on
			// growing through the whole test.
			rec.submitted.clear();
			ImGui::SetNextWindowPos(ImVec2(0, 0));
			ImGui::SetNextWindowSize(ImVec2(400, 400));
			ImGui::Begin("Tree");
			tree.Draw(Tooltip, Selected, ContextMenu, BeginDrag, EndDrag, Input, &rec);
			ImGui::End();
		};
	}
	bool Shown(TreeNode *n) const {
		return std::find(rec.submitted.begin(), rec.submitted.end(), n) != rec.submitted.end();
	}
};

} // namespace

TEST_F(TreeDraw, SelectionByCodeOpensTheFoldersOnce) {
	imgui.Frame(Draw());
	EXPECT_EQ(rec.submitted, (std::vector<TreeNode *>{ top, materials })) << "folders start closed";

	tree.SelectItem(wall);
	imgui.Frame(Draw());
	// One frame is enough to open both folders, since stone is reached after materials has been
	// opened in the same pass.
	EXPECT_EQ(rec.submitted, (std::vector<TreeNode *>{ top, materials, stone, floor, wall }));
	// The path starts as 1, 2, 3. A folder's number is taken out once it has been opened, which
	// leaves 3, so later frames have no reason to open it again.
	EXPECT_EQ(tree.PathToSelectedItem().Num(), 1) << "only the leaf's own number is left";

	// The user closes the outer folder again with its arrow; it stays closed.
	imgui.Click(rec.arrows[materials], Draw());
	// Draws two more frames, so that a folder forced open again by the selection would show up
	// here.
	imgui.Frames(2, Draw());
	EXPECT_EQ(rec.submitted, (std::vector<TreeNode *>{ top, materials }));
	EXPECT_EQ(tree.GetSelectedItem(), wall) << "toggling a folder selects nothing";
	// Neither the selection by code nor the click on the arrow is reported; the callback is for
	// nodes the user selects.
	EXPECT_TRUE(rec.selections.empty());
}

TEST_F(TreeDraw, ClicksTooltipsAndKeyboardFocus) {
	imgui.Frame(Draw());
	imgui.Click(rec.centres[top], Draw());
	EXPECT_EQ(tree.GetSelectedItem(), top);
	// One click gives exactly one report, marked as a single click.
	ASSERT_EQ(rec.selections, (std::vector<bool>{ false }));
	// Clicked, the item holds the keyboard focus; the owner hears of it for its keys.
	EXPECT_FALSE(rec.focused.empty());
	EXPECT_EQ(rec.focused.back(), top);

	// A second click soon after is a double click.
	imgui.Click(rec.centres[top], Draw());
	EXPECT_EQ(rec.selections.back(), true);

	// The mouse still rests on the node it clicked, so the tooltip is asked for without any
	// further move.
	ASSERT_FALSE(rec.tooltips.empty());
	EXPECT_EQ(rec.tooltips.back(), top);
	ImGuiWindow *tip = nullptr;
	for (ImGuiWindow *w : ImGui::GetCurrentContext()->Windows) {
		// Dear ImGui keeps a window in its list after it is last used, so the name alone proves
		// nothing; Active tells whether it was submitted in this frame.
		if (strncmp(w->Name, "##Tooltip", 9) == 0 && w->Active) {
			tip = w;
		}
	}
	EXPECT_NE(tip, nullptr) << "the owner's text is shown";

	rec.showTooltip = false;
	imgui.Frame(Draw());
	for (ImGuiWindow *w : ImGui::GetCurrentContext()->Windows) {
		// The window from before may still be listed here, so the check is that it is no longer
		// active, not that it is gone.
		if (strncmp(w->Name, "##Tooltip", 9) == 0) {
			EXPECT_FALSE(w->Active) << "the owner declined";
		}
	}
}

TEST_F(TreeDraw, DragOneNodeOntoAnother) {
	// Selecting floor opens both folders, so that wall and top are drawn and have centres, while
	// the node to be dragged is not the selected one.
	tree.SelectItem(floor);
	imgui.Frame(Draw());
	// Both points are copied before the drag begins, as the recorded centres are written again on
	// each frame.
	const ImVec2 from = rec.centres[wall];
	const ImVec2 to = rec.centres[top];
	// The mouse first rests on the node with the button up, so the press in the next frame lands
	// on an item already hovered.
	imgui.MouseTo(from, false);
	imgui.Frame(Draw());
	imgui.MouseTo(from, true);
	imgui.Frame(Draw());
	for (int i = 1; i <= 4; i++) {
		// Covers the way in four quarters with the button held, a frame for each, as a drag needs
		// movement after the press. The target is drawn above the start, so y falls.
		imgui.MouseTo(ImVec2(from.x, from.y + (to.y - from.y) * i / 4.0f), true);
		imgui.Frame(Draw());
	}
	imgui.Frame(Draw());
	EXPECT_EQ(rec.began, (std::vector<TreeNode *>{ wall })) << "once, as the drag starts";
	// Letting go over the target makes the drop; the frames after it must not report it a second
	// time.
	imgui.MouseTo(to, false);
	imgui.Frames(2, Draw());
	// Stops the test when nothing was dropped, since the lines below read the first entry.
	ASSERT_EQ(rec.dropped.size(), 1u);
	EXPECT_EQ(rec.dropped[0].first, wall);
	EXPECT_EQ(rec.dropped[0].second, top);
}
