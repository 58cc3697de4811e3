/*
 * Keeps a pool of labelled nodes linked under one hidden root and draws them recursively as Dear
 * ImGui tree items. Each inserted node gets a number, which the drag payload and the path to the
 * selection use to recognise it. SelectItem records that path, and DrawNode consumes it level by
 * level to unfold the folders above the selection. The owner's callbacks run in the middle of
 * drawing, so they must not delete a node whose siblings or children are still being walked.
 */
#include "tools/imgui/util/TreeCtrl.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

namespace ImGuiTools {

namespace {

// What a drag carries: the node and its number, so that a node deleted and reused while
// the drag went on is not handed to the owner as the one dragged.
struct dragPayload_t {
	TreeNode *node;
	int nodeNumber;
};

const char *const TREE_PAYLOAD = "TreeCtrl";

} // namespace

// Detaches the node before it goes back to the pool. The number drops to 0, a value InsertItem
// does not hand out, so a drag payload that still names the old number no longer matches.
void TreeNode::Shutdown() {
	node.RemoveFromParent();
	label.Clear();
	nodeNumber = 0;
	imageId = -1;
}

TreeCtrl::TreeCtrl() : root(nullptr), selectedItem(nullptr), numNodes(0) {
	root = nodeAllocator.Alloc();
	root->label.Clear();
	root->item = 0;
	root->nodeNumber = 0;
	root->imageId = -1;
	// This is the next number to give out, not a count of live nodes: deleting a single item does
	// not lower it. The root holds 0, so inserted nodes start at 1.
	numNodes = 1;
}

// The pool destroys its nodes block by block, so none may still link to another by then.
TreeCtrl::~TreeCtrl() {
	// Spares the root itself, which is why it is shut down and freed separately afterwards.
	DeleteAllItemsOfNode(root);
	root->Shutdown();
	nodeAllocator.Free(root);
	nodeAllocator.Shutdown();
}

TreeNode *TreeCtrl::GetChildItem(TreeNode *node) const {
	return node ? node->node.GetChild() : nullptr;
}

TreeNode *TreeCtrl::GetParentItem(TreeNode *node) const {
	if (node == nullptr) {
		return nullptr;
	}
	TreeNode *parent = node->node.GetParent();
	// The root stays hidden: a top-level node reports no parent, just as a null node does.
	return parent == root ? nullptr : parent;
}

TreeNode *TreeCtrl::GetNextSiblingItem(TreeNode *node) const {
	return node ? node->node.GetSibling() : nullptr;
}

void TreeCtrl::SetItemText(TreeNode *node, const char *text) {
	if (node) {
		node->label = text;
	}
}

const char *TreeCtrl::GetItemText(TreeNode *node) const {
	return node ? node->label.c_str() : "";
}

void TreeCtrl::SetItemData(TreeNode *node, int data) {
	if (node) {
		node->item = data;
	}
}

int TreeCtrl::GetItemData(TreeNode *node) const {
	return node ? node->item : 0;
}

TreeNode *TreeCtrl::InsertItem(const zxStr &name, TreeNode *parent, TreeNode *after) {
	// An empty name without a parent stands for the root, and no node is created.
	if (parent == nullptr && name.IsEmpty()) {
		return root;
	}
	TreeNode *node = nodeAllocator.Alloc();
	node->nodeNumber = numNodes++;
	node->label = name;
	node->item = 0;
	node->imageId = -1;
	// A sibling takes precedence over parent, so the new node lands wherever after is linked, even
	// if parent names another node.
	if (after) {
		node->node.MakeSiblingAfter(after->node);
	} else if (parent) {
		node->node.ParentTo(parent->node);
	} else {
		node->node.ParentTo(root->node);
	}
	return node;
}

void TreeCtrl::SelectItem(TreeNode *node) {
	// Null is accepted and leaves nothing selected, with an empty path.
	selectedItem = node;
	UpdatePathToSelectedItem();
}

void TreeCtrl::UpdatePathToSelectedItem() {
	pathToSelectedItem.Clear();
	// Walks upward but inserts at the front, so the outermost number ends up first. Selecting node
	// 7 inside 3 inside 1 gives 1, 3, 7; the root is left out because it is not drawn.
	for (TreeNode *n = selectedItem; n != nullptr && n != root; n = n->node.GetParent()) {
		pathToSelectedItem.Insert(n->nodeNumber, 0);
	}
}

void TreeCtrl::SortChildren(TreeNode *node) {
	if (node == nullptr) {
		return;
	}
	// The children are gathered first because relinking them changes the sibling chain this loop
	// follows.
	zxList<TreeNode *> children;
	for (TreeNode *c = node->node.GetChild(); c; c = c->node.GetSibling()) {
		children.Append(c);
	}
	std::stable_sort(children.Ptr(), children.Ptr() + children.Num(),
					 [](const TreeNode *a, const TreeNode *b) { return a->label.Icmp(b->label) < 0; });
	// Each ParentTo puts its node in front of the earlier ones, so the ascending list a, b, c ends
	// up linked as c, b, a. Equal labels swap their relative order in the same way.
	for (int i = 0; i < children.Num(); i++) {
		children[i]->node.ParentTo(node->node);
	}
}

void TreeCtrl::DeleteAllItemsOfNode(TreeNode *node) {
	// Asks for the first child anew each time, since the recursive call unlinks and frees the one
	// it was given. Children go before their parent, and the node itself goes too unless it is the
	// root.
	while (TreeNode *child = node->node.GetChild()) {
		DeleteAllItemsOfNode(child);
	}
	if (node != root) {
		node->Shutdown();
		nodeAllocator.Free(node);
	}
}

void TreeCtrl::DeleteItem(TreeNode *node) {
	if (node == nullptr) {
		return;
	}
	if (node == root) {
		DeleteAllItems();
		return;
	}
	DeleteAllItemsOfNode(node);
	// The selected node may have been inside the deleted branch, so the selection is dropped
	// without checking.
	selectedItem = nullptr;
	pathToSelectedItem.Clear();
}

void TreeCtrl::DeleteAllItems() {
	DeleteAllItemsOfNode(root);
	numNodes = 1;
}

void TreeCtrl::Draw(treeItemTooltip_t tooltip, treeItemSelected_t selected, treeItemContextMenu_t contextMenu,
					treeItemBeginDrag_t beginDrag, treeItemEndDrag_t endDrag, treeItemInput_t input, void *data) {
	const callbacks_t cb = { tooltip, selected, contextMenu, beginDrag, endDrag, input, data };
	for (TreeNode *n = root->node.GetChild(); n; n = n->node.GetSibling()) {
		DrawNode(n, cb);
	}
}

void TreeCtrl::DrawNode(TreeNode *node, const callbacks_t &cb) {
	ImGuiTreeNodeFlags flags = 0;
	if (node == selectedItem) {
		flags |= ImGuiTreeNodeFlags_Selected;
	}
	const bool hasChildren = node->node.GetChild() != nullptr;
	if (!hasChildren) {
		// A leaf reports itself as open but pushes nothing, so it needs no TreePop below.
		flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
	} else if (pathToSelectedItem.Num() > 0 && pathToSelectedItem[0] == node->nodeNumber) {
		// Opened once on the way to a selection made by code; the user may close it again.
		pathToSelectedItem.RemoveIndex(0);
		flags |= ImGuiTreeNodeFlags_DefaultOpen;
		ImGui::SetNextItemOpen(true);
	}

	if (cb.input) {
		// The prepare call comes before the row is submitted and reaches every node drawn; the
		// second call, with false, goes only to a focused row.
		cb.input(cb.data, true, node);
	}
	const bool open = ImGui::TreeNodeEx(static_cast<void *>(node), flags, "%s", node->label.c_str());
	if (node == selectedItem) {
		ImGui::SetScrollHereY(0.5f);
	}
	// Sits directly after the row, so last-item queries in the callback refer to it, and before
	// the open test, so closed folders are served as well.
	if (cb.contextMenu) {
		cb.contextMenu(cb.data, node);
	}
	if (!open) {
		return;
	}

	// A click that folds or unfolds the node does not select it.
	if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && !ImGui::IsItemToggledOpen()) {
		SelectItem(node);
		if (cb.selected) {
			cb.selected(cb.data, false);
		}
	}
	// The second press of a double click also counts as a click, so on a leaf the owner hears
	// false and then true in the same frame.
	if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
		SelectItem(node);
		if (cb.selected) {
			cb.selected(cb.data, true);
		}
	}
	if (ImGui::IsItemHovered() && cb.tooltip) {
		zxStr text;
		if (cb.tooltip(cb.data, node, text)) {
			ImGui::SetTooltip("%s", text.c_str());
		}
	}
	if (ImGui::IsItemFocused() && cb.input) {
		cb.input(cb.data, false, node);
	}
	if (ImGui::BeginDragDropSource()) {
		// No payload data yet means this is the drag's first frame.
		const ImGuiPayload *current = ImGui::GetDragDropPayload();
		const bool starting = current == nullptr || current->DataFrameCount == -1;
		const dragPayload_t payload = { node, node->nodeNumber };
		// ImGui copies the payload bytes, so the local struct may go out of scope.
		ImGui::SetDragDropPayload(TREE_PAYLOAD, &payload, sizeof(payload));
		ImGui::TextUnformatted(node->label.c_str());
		if (starting && cb.beginDrag) {
			cb.beginDrag(cb.data, node);
		}
		ImGui::EndDragDropSource();
	}
	if (ImGui::BeginDragDropTarget()) {
		if (const ImGuiPayload *accepted = ImGui::AcceptDragDropPayload(TREE_PAYLOAD)) {
			dragPayload_t payload;
			if (accepted->DataSize == static_cast<int>(sizeof(payload))) {
				memcpy(&payload, accepted->Data, sizeof(payload));
				if (payload.node->nodeNumber == payload.nodeNumber && payload.nodeNumber != 0 && cb.endDrag) {
					cb.endDrag(cb.data, payload.node, node);
				}
			}
		}
		ImGui::EndDragDropTarget();
	}

	for (TreeNode *c = node->node.GetChild(); c; c = c->node.GetSibling()) {
		DrawNode(c, cb);
	}
	// hasChildren was read before the callbacks ran, so this pop matches the push made by
	// TreeNodeEx even if a callback added or removed children.
	if (hasChildren) {
		ImGui::TreePop();
	}
}

} // namespace ImGuiTools
