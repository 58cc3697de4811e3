// The build records: triangle lists, brushes with their inline sides, portal links and the
// tree's release, and the live counters that every routine keeps.

#include <cstddef>

#include "tests/tools/dmap/DmapTest.h"
#include "zxlib/Heap.h"

namespace dmaptest {
namespace {

// Exercises allocating, linking, copying and freeing of the compiler's triangle, brush, portal and
// tree records through a shared fixture. The fixture's helpers build small inputs, and a test
// frees what it allocates before it ends. Releases are mostly checked indirectly: TearDown runs
// after each test and expects the live brush and portal counters to be back at zero, so a leaked
// record fails there rather than in the test body.
class DmapRecords : public DmapTest {
protected:
	void TearDown() override {
		EXPECT_EQ(c_active_brushes, 0);
		EXPECT_EQ(c_active_portals, 0);
		DmapTest::TearDown();
	}

	// a -> b -> c, told apart by planeNum 1, 2, 3.
	static mapTri_t *List(int n) {
		// Prepends while counting down, so the finished list ascends: for n = 3 it grows as 3,
		// then 2 3, then 1 2 3.
		mapTri_t *head = nullptr;
		for (int i = n; i >= 1; i--) {
			mapTri_t *t = AllocTri();
			t->planeNum = i;
			t->next = head;
			head = t;
		}
		return head;
	}
	static std::vector<int> Planes(const mapTri_t *t) {
		std::vector<int> out;
		for (; t != nullptr; t = t->next) {
			out.push_back(t->planeNum);
		}
		return out;
	}

	// The caller owns the winding. The tests hang it on a brush side or a portal and leave its
	// release to that record.
	static zxWinding *Square() {
		zxWinding *w = new zxWinding(4);
		const zxVec3 p[4] = { zxVec3(0, 0, 0), zxVec3(0, 1, 0), zxVec3(0, 1, 1), zxVec3(0, 0, 1) };
		for (const zxVec3 &v : p) {
			w->AddPoint(v);
		}
		return w;
	}
};

TEST_F(DmapRecords, TriangleLists) {
	mapTri_t *a = List(3);
	mapTri_t *copies = CopyTriList(a);
	// The copy comes out reversed, so callers can't rely on order surviving CopyTriList.
	EXPECT_EQ(Planes(copies), (std::vector<int>{ 3, 2, 1 }));
	// Both records carry planeNum 3, so only the pointers can show that the copy is a new record.
	EXPECT_NE(copies, a->next->next);
	EXPECT_EQ(CountTriList(copies), 3);

	mapTri_t *b = List(2);
	EXPECT_EQ(MergeTriLists(nullptr, b), b);
	EXPECT_EQ(MergeTriLists(a, nullptr), a);
	EXPECT_EQ(Planes(a), (std::vector<int>{ 1, 2, 3 }));
	// Appends b's own records to a, so the later FreeTriList(a) releases both and b must not be
	// freed again.
	EXPECT_EQ(MergeTriLists(a, b), a);
	EXPECT_EQ(Planes(a), (std::vector<int>{ 1, 2, 3, 1, 2 }));

	// the copy is of the whole record, next included
	mapTri_t *one = CopyMapTri(a);
	EXPECT_EQ(one->next, a->next);
	// FreeTri and not FreeTriList: one->next points into a's chain, which would otherwise be freed
	// twice.
	FreeTri(one);
	FreeTriList(a);
	FreeTriList(copies);
	EXPECT_EQ(CountTriList(nullptr), 0);
}

TEST_F(DmapRecords, ABrushHoldsExactlyItsSidesAndCopiesOwnTheirWindings) {
	EXPECT_EQ(BrushSizeForSides(3), offsetof(uBrush_t, sides) + 3 * sizeof(side_t));
	EXPECT_EQ(BrushSizeForSides(0), offsetof(uBrush_t, sides));
	uBrush_t *b = AllocBrush(3);
	EXPECT_EQ(c_active_brushes, 1);
	b->numsides = 3;
	b->contents = 7;
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(b->sides[i].winding, nullptr);
		b->sides[i].planenum = 2 * i;
		b->sides[i].winding = Square();
	}
	uBrush_t *c = CopyBrush(b);
	EXPECT_EQ(c_active_brushes, 2);
	EXPECT_EQ(c->contents, 7);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(c->sides[i].planenum, 2 * i);
		ASSERT_NE(c->sides[i].winding, nullptr);
		// A shared winding would be released twice once both brushes are freed.
		EXPECT_NE(c->sides[i].winding, b->sides[i].winding);
		EXPECT_EQ(c->sides[i].winding->GetNumPoints(), 4);
	}
	b->next = c;
	EXPECT_EQ(CountBrushList(b), 2);
	FreeBrushList(b);
}

TEST_F(DmapRecords, PortalLinkErrors) {
	node_t *front = AllocNode();
	node_t *back = AllocNode();
	node_t *other = AllocNode();
	uPortal_t *p = AllocPortal();
	AddPortalToNodes(p, front, back);
	EXPECT_EQ(front->portals, p);
	EXPECT_EQ(back->portals, p);
	EXPECT_THROW(AddPortalToNodes(p, front, back), zxException);

	uPortal_t *stray = AllocPortal();
	// a node whose chain ends without the portal
	EXPECT_THROW(RemovePortalFromNode(stray, other), zxException);
	// front's chain holds only p, which does name front, so the walk passes it and runs out.
	EXPECT_THROW(RemovePortalFromNode(stray, front), zxException);
	// a chain holding a portal that names neither node as this one
	uPortal_t *foreign = AllocPortal();
	foreign->nodes[0] = back;
	foreign->nodes[1] = back;
	other->portals = foreign;
	EXPECT_THROW(RemovePortalFromNode(stray, other), zxException);
	// the portal found, yet not naming the node
	other->portals = stray;
	EXPECT_THROW(RemovePortalFromNode(stray, other), zxException);
	const std::vector<std::string> expected = { "AddPortalToNode: already included",
												"RemovePortalFromNode: portal not in leaf",
												"RemovePortalFromNode: portal not in leaf",
												"RemovePortalFromNode: portal not bounding leaf",
												"RemovePortalFromNode: mislinked" };
	EXPECT_EQ(host.errors, expected);

	// Unlinking clears only the slot of the node given: back was nodes[1], so nodes[0] still names
	// front until the second call.
	RemovePortalFromNode(p, back);
	EXPECT_EQ(back->portals, nullptr);
	EXPECT_EQ(p->nodes[1], nullptr);
	EXPECT_EQ(p->nodes[0], front);
	RemovePortalFromNode(p, front);
	EXPECT_EQ(front->portals, nullptr);
	for (uPortal_t *q : { p, stray, foreign }) {
		FreePortal(q);
	}
	for (node_t *n : { front, back, other }) {
		Mem_Free(n);
	}
}

TEST_F(DmapRecords, FreeingATreeFreesEveryNodePortalAndBrush) {
	tree_t *tree = AllocTree();
	EXPECT_TRUE(tree->bounds.IsCleared());
	node_t *head = AllocNode();
	tree->headnode = head;
	head->planenum = 0;
	node_t *leaves[2] = { AllocNode(), AllocNode() };
	for (node_t *leaf : leaves) {
		leaf->planenum = -1;
		leaf->parent = head;
		leaf->brushlist = AllocBrush(1);
	}
	head->children[0] = leaves[0];
	head->children[1] = leaves[1];
	// between the leaves, and each leaf against the outside
	uPortal_t *between = AllocPortal();
	between->winding = Square();
	between->onnode = head;
	// Two nodes share each portal, so the release has to unlink it from the far node before that
	// node's chain is walked.
	AddPortalToNodes(between, leaves[0], leaves[1]);
	for (node_t *leaf : leaves) {
		AddPortalToNodes(AllocPortal(), leaf, &tree->outside_node);
	}
	EXPECT_EQ(c_active_portals, 3);
	// A peak is a high-water mark, so only its lower bound is checked; it can't be below the three
	// live portals.
	EXPECT_EQ(c_peak_portals >= 3, true);
	FreeTree(tree);
	FreeTree(nullptr);
}

} // namespace
} // namespace dmaptest
