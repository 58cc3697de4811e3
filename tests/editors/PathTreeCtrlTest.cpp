// The path tree: finding and filing leaves by slash-separated paths, bulk insertion with one
// stack, filtering into another tree, and paths deeper than the stack holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/imgui/util/PathTreeCtrl.h"

using ImGuiTools::PathTreeCtrl;
using ImGuiTools::TreeNode;
using ImGuiTools::zxPathTreeStack;

namespace {

// Every leaf as path=data, depth first in child order.
void Leaves(PathTreeCtrl &tree, TreeNode *parent, const std::string &prefix, std::vector<std::string> &out) {
	for (TreeNode *n = tree.GetChildItem(parent); n; n = tree.GetNextSiblingItem(n)) {
		const std::string path = prefix + tree.GetItemText(n);
		if (tree.GetChildItem(n)) {
			Leaves(tree, n, path + "/", out);
		} else {
			out.push_back(path + "=" + std::to_string(tree.GetItemData(n)));
		}
	}
}
std::vector<std::string> Leaves(PathTreeCtrl &tree) {
	std::vector<std::string> out;
	Leaves(tree, tree.GetRootItem(), "", out);
	return out;
}
int CountNodes(PathTreeCtrl &tree, TreeNode *parent) {
	int n = 0;
	for (TreeNode *c = tree.GetChildItem(parent); c; c = tree.GetNextSiblingItem(c)) {
		n += 1 + CountNodes(tree, c);
	}
	return n;
}

std::string Deep(int folders) {
	std::string path;
	for (int i = 0; i < folders; i++) {
		path += "d" + std::to_string(i) + "/";
	}
	return path + "leaf";
}

} // namespace

TEST(PathTreeCtrl, FindAndInsertByPath) {
	PathTreeCtrl tree;
	TreeNode *wall = tree.InsertPathIntoTree("materials/stone/wall", 1);
	TreeNode *single = tree.InsertPathIntoTree("single", 2);
	ASSERT_NE(wall, nullptr);
	EXPECT_STREQ(tree.GetItemText(wall), "wall");
	EXPECT_EQ(tree.GetItemData(wall), 1);

	const struct {
		const char *path;
		TreeNode *found;
	} finds[] = {
		{ "materials/stone/wall", wall },
		{ "MATERIALS/Stone/WALL", wall },
		{ "single", single },
		{ "SINGLE", single },
		{ "materials/stone/floor", nullptr },
		{ "materials/wall", nullptr },
		{ "wall", nullptr },
		{ "", nullptr },
	};
	for (const auto &f : finds) {
		EXPECT_EQ(tree.FindItem(f.path), f.found) << f.path;
	}

	// A leaf beside an existing one makes no folder.
	const int before = CountNodes(tree, tree.GetRootItem());
	TreeNode *added = tree.InsertPathIntoTree("materials/stone/new", 3);
	EXPECT_EQ(CountNodes(tree, tree.GetRootItem()), before + 1);
	EXPECT_EQ(tree.GetParentItem(added), tree.GetParentItem(wall));
	EXPECT_EQ(tree.FindItem("materials/stone/new"), added);
	EXPECT_EQ(Leaves(tree), (std::vector<std::string>{ "single=2", "materials/stone/new=3", "materials/stone/wall=1" }));
}

// Labels are compared over their own length only: a folder "mat" ahead of "materials" is
// entered for a path below "materials/", and the rest of the path is filed under it.
TEST(PathTreeCtrl, ShorterFolderAheadIsEntered) {
	PathTreeCtrl tree;
	tree.InsertPathIntoTree("materials/stone/wall", 1);
	tree.InsertPathIntoTree("mat/x", 2);
	EXPECT_EQ(tree.FindItem("materials/stone/wall"), nullptr);
	TreeNode *leaf = tree.InsertPathIntoTree("materials/stone/new", 3);
	TreeNode *folder = tree.GetParentItem(tree.GetParentItem(leaf));
	EXPECT_STREQ(tree.GetItemText(folder), "rials");
	EXPECT_STREQ(tree.GetItemText(tree.GetParentItem(folder)), "mat");
}

TEST(PathTreeCtrl, AddPathToTreeReusesTheOpenFolders) {
	PathTreeCtrl tree;
	zxPathTreeStack stack;
	stack.PushRoot(tree.GetRootItem());
	TreeNode *x = tree.AddPathToTree("a/b/x", 1, stack);
	TreeNode *y = tree.AddPathToTree("a/b/y", 2, stack);
	TreeNode *z = tree.AddPathToTree("a/c/z", 3, stack);
	// Folders are matched ignoring case.
	TreeNode *w = tree.AddPathToTree("A/C/w", 4, stack);
	TreeNode *top = tree.AddPathToTree("top", 5, stack);
	EXPECT_EQ(tree.GetParentItem(x), tree.GetParentItem(y));
	EXPECT_EQ(tree.GetParentItem(z), tree.GetParentItem(w));
	TreeNode *a = tree.GetParentItem(tree.GetParentItem(z));
	EXPECT_EQ(a, tree.GetParentItem(tree.GetParentItem(x)));
	EXPECT_EQ(tree.GetParentItem(top), nullptr);
	EXPECT_EQ(stack.Num(), 1) << "back at the root";
	// a, b, c and the five leaves.
	EXPECT_EQ(CountNodes(tree, tree.GetRootItem()), 8);
	EXPECT_EQ(Leaves(tree), (std::vector<std::string>{ "top=5", "a/c/w=4", "a/c/z=3", "a/b/y=2", "a/b/x=1" }));
	// The same paths one by one give the same tree.
	PathTreeCtrl one;
	for (const char *p : { "a/b/x", "a/b/y", "a/c/z", "a/c/w", "top" }) {
		one.InsertPathIntoTree(p, static_cast<int>(Leaves(one).size()) + 1);
	}
	EXPECT_EQ(Leaves(one), Leaves(tree));
}

TEST(PathTreeCtrl, SearchTreeCopiesTheAcceptedLeaves) {
	PathTreeCtrl tree;
	for (const char *p : { "materials/stone/wall", "materials/stone/floor", "materials/wood/door", "sky" }) {
		tree.InsertPathIntoTree(p, static_cast<int>(strlen(p)));
	}
	std::vector<std::string> asked;
	struct Filter {
		const char *word;
		std::vector<std::string> *asked;
	};
	auto compare = [](void *data, TreeNode *, const char *path) {
		Filter *f = static_cast<Filter *>(data);
		f->asked->push_back(path);
		return strstr(path, f->word) != nullptr;
	};

	PathTreeCtrl result;
	result.InsertPathIntoTree("stale/entry", 9);
	Filter stoneFilter = { "stone", &asked };
	EXPECT_EQ(tree.SearchTree(compare, &stoneFilter, result), 2);
	EXPECT_EQ(asked.size(), 4u) << "every leaf is asked, with its full path";
	EXPECT_NE(std::find(asked.begin(), asked.end(), "materials/wood/door"), asked.end());
	std::vector<std::string> copied = Leaves(result);
	std::sort(copied.begin(), copied.end());
	EXPECT_EQ(copied, (std::vector<std::string>{ "materials/stone/floor=21", "materials/stone/wall=20" }));
	EXPECT_EQ(CountNodes(result, result.GetRootItem()), 4) << "only the folders of the leaves that passed";

	Filter none = { "nothing-matches", &asked };
	EXPECT_EQ(tree.SearchTree(compare, &none, result), 0);
	EXPECT_EQ(result.GetChildItem(result.GetRootItem()), nullptr);

	PathTreeCtrl empty;
	EXPECT_EQ(empty.SearchTree(compare, &stoneFilter, result), 0);
}

// The stack holds 128 levels, the root's and 127 folders: a deeper path is refused whole,
// with nothing written past the stack.
TEST(PathTreeCtrl, PathsDeeperThanTheStackAreRefused) {
	PathTreeCtrl tree;
	zxPathTreeStack stack;
	stack.PushRoot(tree.GetRootItem());
	EXPECT_EQ(tree.AddPathToTree(Deep(200).c_str(), 1, stack), nullptr);
	EXPECT_EQ(tree.AddPathToTree(Deep(128).c_str(), 1, stack), nullptr);
	EXPECT_EQ(tree.GetChildItem(tree.GetRootItem()), nullptr) << "no folder made for a refused path";
	TreeNode *deepest = tree.AddPathToTree(Deep(127).c_str(), 2, stack);
	ASSERT_NE(deepest, nullptr);
	EXPECT_EQ(stack.Num(), 128);
	// A stack already deep refuses a path that goes one level further.
	EXPECT_EQ(tree.AddPathToTree((Deep(127) + "/more").c_str(), 3, stack), nullptr);
	EXPECT_EQ(tree.AddPathToTree("shallow/leaf", 4, stack)->label, "leaf");

	// The one-by-one insertion has no stack; the search then passes over what is too deep.
	PathTreeCtrl deep;
	deep.InsertPathIntoTree(Deep(200).c_str(), 5);
	deep.InsertPathIntoTree(Deep(127).c_str(), 6);
	deep.InsertPathIntoTree("near/leaf", 7);
	PathTreeCtrl result;
	auto all = [](void *, TreeNode *, const char *) { return true; };
	EXPECT_EQ(deep.SearchTree(all, nullptr, result), 2);
	EXPECT_NE(result.FindItem(Deep(127).c_str()), nullptr);
	EXPECT_NE(result.FindItem("near/leaf"), nullptr);
	EXPECT_EQ(result.FindItem(Deep(200).c_str()), nullptr);
}
