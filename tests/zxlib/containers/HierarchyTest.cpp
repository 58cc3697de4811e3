/*
 * Checks the tree links of zxHierarchy by building a small tree of ids, relinking or removing
 * nodes and reading the child chains back. The Tree fixture builds the same six nodes anew for
 * each test that uses it, so those tests may change the shape freely. The two plain tests at the
 * end make their own nodes, because one depends on when they are destroyed and the other
 * overwrites a link by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/containers/Hierarchy.h"

namespace {

// The link names this object as its owner, and the walks hand back that pointer, so a node has to
// stay where it was built while it is linked.
struct Node {
	int id;
	zxHierarchy<Node> node;
	explicit Node(int i) : id(i) { node.SetOwner(this); }
};

// Follows the sibling chain from the first child, so the result shows the order too and leaves
// grandchildren out.
std::vector<int> Children(const Node &n) {
	std::vector<int> out;
	for (Node *c = n.node.GetChild(); c; c = c->node.GetSibling()) {
		out.push_back(c->id);
	}
	return out;
}

// A root with children 1 2 3 (in chain order) and grandchildren 4 5 under 2.
class Tree : public ::testing::Test {
protected:
	Node root{ 0 }, n1{ 1 }, n2{ 2 }, n3{ 3 }, n4{ 4 }, n5{ 5 };
	void SetUp() override {
		// ParentTo puts a node at the front of the chain, so siblings are linked last to first.
		n3.node.ParentTo(root.node);
		n2.node.ParentTo(root.node);
		n1.node.ParentTo(root.node);
		n5.node.ParentTo(n2.node);
		n4.node.ParentTo(n2.node);
	}
};

} // namespace

TEST_F(Tree, ParentToMakesTheFirstChild) {
	EXPECT_EQ(Children(root), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(Children(n2), (std::vector<int>{ 4, 5 }));
	EXPECT_EQ(n4.node.GetParent(), &n2);
	EXPECT_EQ(root.node.GetParent(), nullptr);
	EXPECT_EQ(n2.node.GetPriorSibling(), &n1);
	EXPECT_EQ(n1.node.GetPriorSibling(), nullptr);
	EXPECT_EQ(root.node.GetPriorSibling(), nullptr);
	// All ancestors count, not just the direct parent: 5 hangs from 2, and 2 from the root.
	EXPECT_TRUE(n5.node.ParentedBy(root.node));
	EXPECT_TRUE(n5.node.ParentedBy(n2.node));
	EXPECT_FALSE(n5.node.ParentedBy(n1.node));
	EXPECT_FALSE(root.node.ParentedBy(n5.node));
	EXPECT_FALSE(n5.node.ParentedBy(n5.node));

	n4.node.ParentTo(n3.node); // moves, leaving the old parent consistent
	EXPECT_EQ(Children(n2), (std::vector<int>{ 5 }));
	EXPECT_EQ(Children(n3), (std::vector<int>{ 4 }));
}

TEST_F(Tree, DepthFirstWalks) {
	std::vector<int> order;
	for (Node *n = &root; n; n = n->node.GetNext()) {
		order.push_back(n->id);
	}
	// After 5 the walk climbs back through 2 to reach its sibling 3.
	EXPECT_EQ(order, (std::vector<int>{ 0, 1, 2, 4, 5, 3 }));

	std::vector<int> leaves;
	for (Node *n = root.node.GetNextLeaf(); n; n = n->node.GetNextLeaf()) {
		leaves.push_back(n->id);
	}
	EXPECT_EQ(leaves, (std::vector<int>{ 1, 4, 5, 3 }));
}

TEST_F(Tree, RemoveFromParentKeepsTheChildren) {
	n2.node.RemoveFromParent();
	EXPECT_EQ(Children(root), (std::vector<int>{ 1, 3 }));
	EXPECT_EQ(n2.node.GetParent(), nullptr);
	// With the sibling link left in place, a walk from 2 would run on into 3.
	EXPECT_EQ(n2.node.GetSibling(), nullptr);
	EXPECT_EQ(Children(n2), (std::vector<int>{ 4, 5 }));
	n1.node.RemoveFromParent();
	n3.node.RemoveFromParent();
	EXPECT_EQ(root.node.GetChild(), nullptr);
	// n3 has no parent by now, so this call must change nothing.
	n3.node.RemoveFromParent();
}

TEST_F(Tree, RemoveFromHierarchyHandsTheChildrenToTheParent) {
	n2.node.RemoveFromHierarchy();
	// The children move to the front one at a time, 4 and then 5, which turns 4 5 into 5 4.
	EXPECT_EQ(Children(root), (std::vector<int>{ 5, 4, 1, 3 }));
	EXPECT_EQ(n2.node.GetChild(), nullptr);
	EXPECT_EQ(n2.node.GetParent(), nullptr);
	EXPECT_EQ(n4.node.GetParent(), &root);

	root.node.RemoveFromHierarchy(); // no parent: the children become roots
	EXPECT_EQ(root.node.GetChild(), nullptr);
	for (Node *n : { &n1, &n3, &n4, &n5 }) {
		EXPECT_EQ(n->node.GetParent(), nullptr);
		EXPECT_EQ(n->node.GetSibling(), nullptr);
	}
}

TEST_F(Tree, MakeSiblingAfter) {
	n5.node.MakeSiblingAfter(n1.node);
	EXPECT_EQ(Children(root), (std::vector<int>{ 1, 5, 2, 3 }));
	EXPECT_EQ(Children(n2), (std::vector<int>{ 4 }));
	EXPECT_EQ(n5.node.GetParent(), &root);
	n1.node.MakeSiblingAfter(n3.node);
	EXPECT_EQ(Children(root), (std::vector<int>{ 5, 2, 3, 1 }));
}

// Linking a node under or beside its own subtree would make a loop; it is refused.
TEST_F(Tree, LoopsAreRefused) {
	n2.node.ParentTo(n4.node);
	n2.node.ParentTo(n2.node);
	// 5 lies below root, so a place beside it would put root under its own child 2.
	root.node.MakeSiblingAfter(n5.node);
	n2.node.MakeSiblingAfter(n2.node);
	EXPECT_EQ(Children(root), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(Children(n2), (std::vector<int>{ 4, 5 }));
	EXPECT_EQ(Children(n4), (std::vector<int>{}));
	EXPECT_EQ(root.node.GetParent(), nullptr);
}

TEST(zxHierarchy, DestroyedNodesLeaveTheTree) {
	Node root(0);
	Node keep(9);
	{
		// At the closing brace middle still has keep as its child, so its destructor has to hand
		// keep on to root.
		Node middle(1);
		Node leaf(2);
		middle.node.ParentTo(root.node);
		leaf.node.ParentTo(middle.node);
		keep.node.ParentTo(middle.node);
		leaf.node.RemoveFromParent();
	}
	EXPECT_EQ(Children(root), (std::vector<int>{ 9 }));
	EXPECT_EQ(keep.node.GetParent(), &root);
}

// A node whose parent does not list it: the links are broken and the call is abandoned.
TEST(zxHierarchy, NodeMissingFromItsParentIsAnError) {
	Node parent(0);
	Node stray(1);
	Node child(2);
	child.node.ParentTo(parent.node);
	zxHierarchy<Node> *p = &parent.node;
	static_assert(sizeof(zxHierarchy<Node>) == 4 * sizeof(void *), "node layout");
	std::memcpy(static_cast<void *>(&stray.node), &p, sizeof(p)); // parent is the first link
	try {
		stray.node.RemoveFromParent();
		FAIL() << "no error";
	} catch (const zxException &e) {
		EXPECT_STREQ(e.error, "zxHierarchy::GetPriorSibling: could not find node in parent's list of children");
	}
	// Clears the forged link before stray is destroyed, since the destructor unlinks the node and
	// an exception escaping from it would end the program.
	zxHierarchy<Node> *none = nullptr;
	std::memcpy(static_cast<void *>(&stray.node), &none, sizeof(none));
}
