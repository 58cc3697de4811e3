#ifndef NORV_TOOLS_IMGUI_UTIL_TREECTRL_H
#define NORV_TOOLS_IMGUI_UTIL_TREECTRL_H

// A tree of labelled nodes drawn with Dear ImGui tree items. The owner hears of selection,
// hovering, context menus, drags and keys through the callbacks it hands Draw.

#include "zxlib/Heap.h"
#include "zxlib/Str.h"
#include "zxlib/containers/Hierarchy.h"
#include "zxlib/containers/List.h"

namespace ImGuiTools {

class TreeNode {
public:
	TreeNode() : item(0), nodeNumber(0), imageId(-1) { node.SetOwner(this); }
	// The hierarchy link detaches itself and hands the children to the former parent.
	virtual ~TreeNode() {}
	TreeNode(const TreeNode &) = delete;
	TreeNode &operator=(const TreeNode &) = delete;

	virtual void Shutdown();

	zxStr label;
	int item;
	zxHierarchy<TreeNode> node;
	int nodeNumber;
	int imageId;
};

typedef bool (*treeItemTooltip_t)(void *data, TreeNode *node, zxStr &tooltipText);
typedef void (*treeItemSelected_t)(void *data, bool doubleClicked);
typedef void (*treeItemContextMenu_t)(void *data, TreeNode *node);
typedef void (*treeItemBeginDrag_t)(void *data, TreeNode *node);
typedef void (*treeItemEndDrag_t)(void *data, TreeNode *dragged, TreeNode *target);
typedef void (*treeItemInput_t)(void *data, bool prepare, TreeNode *node);

class TreeCtrl {
public:
	TreeCtrl();
	virtual ~TreeCtrl();
	TreeCtrl(const TreeCtrl &) = delete;
	TreeCtrl &operator=(const TreeCtrl &) = delete;

	TreeNode *GetRootItem() const { return root; }
	TreeNode *GetChildItem(TreeNode *node) const;
	TreeNode *GetParentItem(TreeNode *node) const;
	TreeNode *GetNextSiblingItem(TreeNode *node) const;
	TreeNode *GetSelectedItem() const { return selectedItem; }

	void SetItemText(TreeNode *node, const char *text);
	const char *GetItemText(TreeNode *node) const;
	void SetItemData(TreeNode *node, int data);
	int GetItemData(TreeNode *node) const;

	// New nodes go in front of their siblings unless placed after one.
	TreeNode *InsertItem(const zxStr &name, TreeNode *parent = nullptr, TreeNode *after = nullptr);
	void SelectItem(TreeNode *node);
	// Leaves the children in descending label order, as inserting an ascending list does.
	void SortChildren(TreeNode *node);
	void DeleteItem(TreeNode *node);
	void DeleteAllItems();
	// Owners rename through their own dialogs.
	void EditLabel(TreeNode *) {}

	void Draw(treeItemTooltip_t tooltip, treeItemSelected_t selected, treeItemContextMenu_t contextMenu,
			  treeItemBeginDrag_t beginDrag, treeItemEndDrag_t endDrag, treeItemInput_t input, void *data);

	// The folder numbers still to be opened on the way to the selection, outermost first.
	const zxList<int> &PathToSelectedItem() const { return pathToSelectedItem; }

protected:
	zxBlockAlloc<TreeNode, 256> nodeAllocator;
	TreeNode *root;
	TreeNode *selectedItem;
	zxList<int> pathToSelectedItem;
	int numNodes;

private:
	struct callbacks_t {
		treeItemTooltip_t tooltip;
		treeItemSelected_t selected;
		treeItemContextMenu_t contextMenu;
		treeItemBeginDrag_t beginDrag;
		treeItemEndDrag_t endDrag;
		treeItemInput_t input;
		void *data;
	};

	void UpdatePathToSelectedItem();
	void DeleteAllItemsOfNode(TreeNode *node);
	void DrawNode(TreeNode *node, const callbacks_t &cb);
};

} // namespace ImGuiTools

#endif
