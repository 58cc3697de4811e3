#ifndef NORV_TOOLS_IMGUI_UTIL_PATHTREECTRL_H
#define NORV_TOOLS_IMGUI_UTIL_PATHTREECTRL_H

// A tree control that files its leaves by slash-separated paths, making the folders on the
// way, and copies the leaves another tree accepts.

#include "tools/imgui/util/TreeCtrl.h"

namespace ImGuiTools {

// The folders open while many sorted paths go in: each level's node and its full path,
// ending with "/". The root level's name is empty.
class zxPathTreeStack {
public:
	static const int MAX_LEVELS = 128;

	zxPathTreeStack() : size(0) {}

	// False, with nothing put, when the stack is full.
	bool PushRoot(TreeNode *node);
	bool Push(TreeNode *node, const char *name);
	void Pop() {
		if (size > 0) {
			size--;
		}
	}
	TreeNode *TopItem() const { return size > 0 ? stackItem[size - 1] : nullptr; }
	const char *TopName() const { return size > 0 ? stackName[size - 1].c_str() : ""; }
	int TopNameLength() const { return size > 0 ? stackName[size - 1].Length() : 0; }
	int Num() const { return size; }

private:
	int size;
	TreeNode *stackItem[MAX_LEVELS];
	zxStr stackName[MAX_LEVELS];
};

typedef bool (*treeItemCompare_t)(void *data, TreeNode *node, const char *path);

class PathTreeCtrl : public TreeCtrl {
public:
	TreeNode *FindItem(const zxStr &path);
	TreeNode *InsertPathIntoTree(const zxStr &path, int data);
	// For sorted paths; null, with nothing added, for a path with more folders than the
	// stack has levels left.
	TreeNode *AddPathToTree(const zxStr &path, int data, zxPathTreeStack &stack);
	// Fills result with the leaves compare accepts and returns how many; a leaf below more
	// folders than a stack holds is left out.
	int SearchTree(treeItemCompare_t compare, void *data, PathTreeCtrl &result);

private:
	// The deepest existing folder whose path begins the given one (null for the root) and
	// that folder's path with its "/".
	TreeNode *WalkFolders(const zxStr &path, zxStr &prefix) const;
};

} // namespace ImGuiTools

#endif
