#include "tools/imgui/util/PathTreeCtrl.h"

namespace ImGuiTools {

namespace {

// The folder name of path that starts at start and runs up to the next "/".
zxStr FolderName(const zxStr &path, int start) {
	int end = path.Find('/', start);
	if (end < 0) {
		end = path.Length();
	}
	return path.Mid(start, end - start);
}

// The text of path after the first start characters; empty when there is none.
zxStr Rest(const zxStr &path, int start) {
	return start < path.Length() ? zxStr(path.c_str() + start) : zxStr();
}

} // namespace

bool zxPathTreeStack::PushRoot(TreeNode *node) {
	if (size >= MAX_LEVELS) {
		return false;
	}
	stackItem[size] = node;
	stackName[size].Clear();
	size++;
	return true;
}

bool zxPathTreeStack::Push(TreeNode *node, const char *name) {
	if (size >= MAX_LEVELS) {
		return false;
	}
	zxStr path = TopName();
	path += name;
	path += "/";
	stackItem[size] = node;
	stackName[size] = path;
	size++;
	return true;
}

// A label is compared only over its own length, so a folder "mat" ahead of "materials" is
// entered for a path below "materials/"; owners keep folder names distinct.
TreeNode *PathTreeCtrl::WalkFolders(const zxStr &path, zxStr &prefix) const {
	const int lastSlash = path.Last('/');
	prefix.Clear();
	TreeNode *parent = nullptr;
	TreeNode *node = root->node.GetChild();
	while (node && prefix.Length() < lastSlash) {
		const zxStr candidate = prefix + node->label;
		if (zxStr::Icmpn(path.c_str(), candidate.c_str(), candidate.Length()) == 0) {
			parent = node;
			node = node->node.GetChild();
			prefix = candidate + "/";
		} else {
			node = node->node.GetSibling();
		}
	}
	return parent;
}

TreeNode *PathTreeCtrl::FindItem(const zxStr &path) {
	zxStr prefix;
	TreeNode *parent = WalkFolders(path, prefix);
	for (TreeNode *n = (parent ? parent : root)->node.GetChild(); n; n = n->node.GetSibling()) {
		if ((prefix + n->label).Icmp(path) == 0) {
			return n;
		}
	}
	return nullptr;
}

TreeNode *PathTreeCtrl::InsertPathIntoTree(const zxStr &path, int data) {
	zxStr prefix;
	TreeNode *parent = WalkFolders(path, prefix);
	if (parent == nullptr) {
		parent = root;
	}
	const int lastSlash = path.Last('/');
	while (prefix.Length() < lastSlash) {
		const zxStr name = FolderName(path, prefix.Length());
		parent = InsertItem(name, parent);
		prefix += name;
		prefix += "/";
	}
	TreeNode *leaf = InsertItem(Rest(path, prefix.Length()), parent);
	SetItemData(leaf, data);
	return leaf;
}

TreeNode *PathTreeCtrl::AddPathToTree(const zxStr &path, int data, zxPathTreeStack &stack) {
	if (stack.Num() < 1) {
		return nullptr;
	}
	while (stack.Num() > 1 && zxStr::Icmpn(path.c_str(), stack.TopName(), stack.TopNameLength()) != 0) {
		stack.Pop();
	}
	// Refused whole, before any folder is made, when the stack cannot hold every level.
	const int lastSlash = path.Last('/');
	int folders = 0;
	for (int i = stack.TopNameLength(); i <= lastSlash; i++) {
		if (path[i] == '/') {
			folders++;
		}
	}
	if (stack.Num() + folders > zxPathTreeStack::MAX_LEVELS) {
		return nullptr;
	}
	while (stack.TopNameLength() < lastSlash) {
		const zxStr name = FolderName(path, stack.TopNameLength());
		TreeNode *top = stack.TopItem();
		TreeNode *folder = InsertItem(name, top ? top : root);
		stack.Push(folder, name.c_str());
	}
	TreeNode *top = stack.TopItem();
	TreeNode *leaf = InsertItem(Rest(path, stack.TopNameLength()), top ? top : root);
	SetItemData(leaf, data);
	return leaf;
}

int PathTreeCtrl::SearchTree(treeItemCompare_t compare, void *data, PathTreeCtrl &result) {
	result.DeleteAllItems();
	zxPathTreeStack resultStack;
	resultStack.PushRoot(nullptr);
	zxPathTreeStack stack;
	stack.PushRoot(root);

	int count = 0;
	TreeNode *item = root->node.GetChild();
	while (item) {
		if (item->node.GetChild() && stack.Push(item, item->label.c_str())) {
			item = item->node.GetChild();
			continue;
		}
		// A leaf, or a folder too deep for the stack, which is passed over.
		if (item->node.GetChild() == nullptr) {
			const zxStr path = zxStr(stack.TopName()) + item->label;
			if (compare(data, item, path.c_str()) && result.AddPathToTree(path, item->item, resultStack)) {
				count++;
			}
		}
		item = item->node.GetSibling();
		while (item == nullptr && stack.Num() > 1) {
			item = stack.TopItem()->node.GetSibling();
			stack.Pop();
		}
	}
	return count;
}

} // namespace ImGuiTools
