// Brush BSP portal merging and melting, and the leaf merge with its tree repair.

#include "tests/tools/aas/AASBSPChecks.h"
#include "tests/tools/aas/AASBrushTestSupport.h"
#include "tests/tools/aas/AASRooms.h"

namespace {

using AASBSPMerge = AASBrushTest;

bool SameContents(const zxBrush *b1, const zxBrush *b2) { return b1->GetContents() == b2->GetContents(); }

const zxVec3 ENTITY(128, 128, 24);

// A sealed room (or grid of rooms, each with a step and a pillar when furnished) built,
// portalized, filled outside, pruned, merged and melted.
void FinishedRooms(zxBrushBSP &bsp, int rooms, bool furnished = false) {
	std::vector<zxBounds> boxes;
	std::vector<zxVec3> origins;
	if (rooms == 1) {
		RoomBoxes(boxes, zxVec3(0, 0, 0), false);
		origins.push_back(ENTITY);
	} else {
		boxes = RoomGridBoxes(rooms);
		for (int i = 0; i < rooms; i++) {
			const zxVec3 o = RoomOrigin(rooms, i);
			origins.push_back(o + ENTITY);
			if (furnished) {
				boxes.push_back(zxBounds(o + zxVec3(32, 32, 0), o + zxVec3(96, 200, 40)));
				boxes.push_back(zxBounds(o + zxVec3(64, 64, 40), o + zxVec3(80, 80, 128)));
			}
		}
	}
	bsp.Build(BrushListOf(boxes), 1, SameContents, SameContents);
	bsp.Portalize();
	zxMapFile map;
	AddEntities(map, "info_player_start", origins);
	zxStrList classes;
	classes.Append("info_player_start");
	ASSERT_TRUE(bsp.RemoveOutside(&map, 1, classes));
	bsp.PruneTree(1);
	bsp.MergePortals(1);
	bsp.MeltPortals(1);
}

// The room's inside, one leaf.
zxBrushBSPNode *Inside(const zxBrushBSP &bsp) {
	zxBrushBSPNode *leaf = LeafAt(bsp, zxVec3(128, 128, 64));
	EXPECT_TRUE(leaf->GetPortalBounds().Compare(Bounds(0, 0, 0, 256, 256, 128), 0.01f))
		<< BoundsText(leaf->GetPortalBounds());
	return leaf;
}

std::vector<zxBrushBSPPortal *> PortalsTo(const zxBrushBSPNode *from, const zxBrushBSPNode *to) {
	std::vector<zxBrushBSPPortal *> out;
	for (zxBrushBSPPortal *p : PortalsOf(from)) {
		if (p->OtherOf(from) == to) {
			out.push_back(p);
		}
	}
	return out;
}

// Portals of a leaf lying in the floor plane z = 0.
std::vector<zxBrushBSPPortal *> FloorPortals(const zxBrushBSPNode *leaf) {
	std::vector<zxBrushBSPPortal *> out;
	for (zxBrushBSPPortal *p : PortalsOf(leaf)) {
		zxBounds b;
		p->GetWinding()->GetBounds(b);
		if (fabsf(b[0][2]) < 0.01f && fabsf(b[1][2]) < 0.01f) {
			out.push_back(p);
		}
	}
	return out;
}

TEST_F(AASBSPMerge, TwoPortalsToOneNeighbourBecomeTheirHull) {
	zxBrushBSP bsp;
	FinishedRooms(bsp, 1);
	zxBrushBSPNode *inside = Inside(bsp);
	ASSERT_EQ(PortalsOf(inside).size(), 6u) << "one portal per wall after merging";
	// cut the inside in two, cut its front half again, fill that half and prune it back:
	// the back half now has two portals into the same filled leaf
	ASSERT_TRUE(inside->Split(AxialPlane(0, 1, 128), -1));
	zxBrushBSPNode *front = inside->GetChild(0);
	zxBrushBSPNode *back = inside->GetChild(1);
	ASSERT_TRUE(front->Split(AxialPlane(1, 1, 128), -1));
	front->GetChild(0)->SetContents(1);
	front->GetChild(1)->SetContents(1);
	bsp.PruneTree(1);
	ASSERT_TRUE(IsLeaf(front));
	ASSERT_EQ(PortalsTo(back, front).size(), 2u);

	TestCommon().Reset();
	bsp.MergePortals(1);
	EXPECT_EQ(Printed(), "[Merge Portals]\n     1 portals merged\n");
	const std::vector<zxBrushBSPPortal *> merged = PortalsTo(back, front);
	ASSERT_EQ(merged.size(), 1u);
	EXPECT_NEAR(merged[0]->GetWinding()->GetArea(), 256.0f * 128.0f, 0.5f);
	EXPECT_EQ(PortalLinkFault(bsp), "");
}

TEST_F(AASBSPMerge, CoplanarFloorPortalsIntoSolidJoin) {
	struct floorCase_t {
		const char *name;
		bool oneEmpty; // one of the four floor leaves left empty
		size_t floorPortals;
	};
	const std::vector<floorCase_t> cases = {
		{ "four solid quarters make one floor", false, 1 },
		// the three solid quarters form an L: one pair merges, the third stays apart
		{ "one empty quarter: only a convex pair merges", true, 3 },
	};
	for (const floorCase_t &c : cases) {
		SCOPED_TRACE(c.name);
		zxBrushBSP bsp;
		FinishedRooms(bsp, 1);
		zxBrushBSPNode *inside = Inside(bsp);
		ASSERT_EQ(FloorPortals(inside).size(), 1u);
		zxBrushBSPNode *floor = FloorPortals(inside)[0]->OtherOf(inside);
		ASSERT_TRUE(floor->Split(AxialPlane(0, 1, 128), -1));
		for (int i = 0; i < 2; i++) {
			ASSERT_TRUE(floor->GetChild(i)->Split(AxialPlane(1, 1, 128), -1));
		}
		ASSERT_EQ(FloorPortals(inside).size(), 4u);
		if (c.oneEmpty) {
			floor->GetChild(0)->GetChild(0)->SetContents(0);
		}
		bsp.MergePortals(1);
		const std::vector<zxBrushBSPPortal *> after = FloorPortals(inside);
		ASSERT_EQ(after.size(), c.floorPortals);
		float area = 0.0f;
		for (const zxBrushBSPPortal *p : after) {
			area += p->GetWinding()->GetArea();
			EXPECT_TRUE(p->GetWinding()->GetNumPoints() == 4) << "stays a rectangle";
		}
		EXPECT_NEAR(area, 256.0f * 256.0f, 1.0f);
		EXPECT_EQ(PortalLinkFault(bsp), "");
	}
}

TEST_F(AASBSPMerge, MeltingInsertsEachTJunctionCornerOnce) {
	zxBrushBSP bsp;
	FinishedRooms(bsp, 1);
	zxBrushBSPNode *inside = Inside(bsp);
	zxBrushBSPNode *floor = FloorPortals(inside)[0]->OtherOf(inside);
	// quarters under the floor: their shared corners lie on the walls' bottom edges, each
	// corner reached through the portals of two quarters
	ASSERT_TRUE(floor->Split(AxialPlane(0, 1, 128), -1));
	for (int i = 0; i < 2; i++) {
		ASSERT_TRUE(floor->GetChild(i)->Split(AxialPlane(1, 1, 128), -1));
	}
	TestCommon().Reset();
	bsp.MeltPortals(1);
	EXPECT_EQ(Printed().rfind("[Melt Portals]\n", 0), 0u);
	const std::string end = "\r     4 points inserted\n";
	ASSERT_GE(Printed().size(), end.size());
	EXPECT_EQ(Printed().substr(Printed().size() - end.size()), end);
	EXPECT_EQ(bsp.GetNumInsertedPoints(), 4);
	for (const zxBrushBSPPortal *p : PortalsOf(inside)) {
		zxBounds b;
		p->GetWinding()->GetBounds(b);
		const bool wall = b[1][2] - b[0][2] > 1.0f;
		EXPECT_EQ(p->GetWinding()->GetNumPoints(), wall ? 5 : 4) << BoundsText(b);
	}
	for (const zxBrushBSPNode *leaf : TreeLeaves(bsp)) {
		EXPECT_EQ(leaf->GetFlags(), 0) << "temporary marks cleared";
	}
}

// The distance of v from the inside of the edge a-b, or a large value where its foot falls
// outside the edge or within 0.1 of an end.
float InsideEdgeDistance(const zxVec3 &v, const zxVec3 &a, const zxVec3 &b) {
	zxVec3 dir = b - a;
	const float length = dir.Normalize();
	const float t = (v - a) * dir;
	if (t < 0.1f || t > length - 0.1f) {
		return 1e9f;
	}
	return (v - (a + dir * t)).Length();
}

TEST_F(AASBSPMerge, NoCracksAfterMeltingRooms) {
	zxBrushBSP bsp;
	FinishedRooms(bsp, 16, true);
	int checked = 0;
	for (const zxBrushBSPNode *leaf : TreeLeaves(bsp)) {
		if (leaf->GetContents() & 1) {
			continue;
		}
		const std::vector<zxBrushBSPPortal *> portals = PortalsOf(leaf);
		for (const zxBrushBSPPortal *p : portals) {
			const zxWinding &w = *p->GetWinding();
			for (const zxBrushBSPPortal *q : portals) {
				if (q == p) {
					continue;
				}
				const zxWinding &e = *q->GetWinding();
				for (int i = 0; i < w.GetNumPoints(); i++) {
					for (int j = 0; j < e.GetNumPoints(); j++) {
						const float d = InsideEdgeDistance(w[i].ToVec3(), e[j].ToVec3(),
														   e[(j + 1) % e.GetNumPoints()].ToVec3());
						ASSERT_GT(d, 0.1f) << "a vertex inside a neighbour's edge";
						checked++;
					}
				}
			}
		}
	}
	EXPECT_GT(checked, 0);
}

// A box's single leaf cut at x 32, its front half again at y 32.
void ThreeLeaves(zxBrushBSP &bsp) {
	bsp.Build(BrushListOf({ Bounds(0, 0, 0, 64, 64, 64) }), 0, SameContents, SameContents);
	bsp.Portalize();
	ASSERT_TRUE(bsp.GetRootNode()->Split(AxialPlane(0, 1, 32), -1));
	ASSERT_TRUE(bsp.GetRootNode()->GetChild(0)->Split(AxialPlane(1, 1, 32), -1));
}

TEST_F(AASBSPMerge, LeafMergeOnlyOfConvexUnions) {
	zxBrushBSP bsp;
	ThreeLeaves(bsp);
	zxBrushBSPNode *root = bsp.GetRootNode();
	zxBrushBSPNode *a = root->GetChild(0);
	zxBrushBSPNode *b = root->GetChild(1);
	zxBrushBSPNode *a0 = a->GetChild(0);
	zxBrushBSPNode *a1 = a->GetChild(1);

	// b with a0 would make an L
	const std::vector<zxBrushBSPPortal *> toA0 = PortalsTo(b, a0);
	ASSERT_EQ(toA0.size(), 1u);
	const std::vector<zxBrushBSPPortal *> bBefore = PortalsOf(b), a0Before = PortalsOf(a0);
	EXPECT_FALSE(bsp.TryMergeLeafNodes(toA0[0], toA0[0]->GetNode(0) == b ? 0 : 1));
	EXPECT_EQ(PortalsOf(b), bBefore);
	EXPECT_EQ(PortalsOf(a0), a0Before);
	EXPECT_EQ(a->GetChild(0), a0);

	// a0 with a1 makes the box x 32..64
	const std::vector<zxBrushBSPPortal *> toA1 = PortalsTo(a0, a1);
	ASSERT_EQ(toA1.size(), 1u);
	const size_t expectedPortals = PortalsOf(a0).size() + PortalsOf(a1).size() - 2;
	ASSERT_TRUE(bsp.TryMergeLeafNodes(toA1[0], toA1[0]->GetNode(0) == a0 ? 0 : 1));
	EXPECT_EQ(a->GetChild(0), a0);
	EXPECT_EQ(a->GetChild(1), a0) << "the link to the merged leaf now names the one kept";
	EXPECT_EQ(PortalsOf(a0).size(), expectedPortals);
	EXPECT_TRUE(a0->GetPortalBounds().Compare(Bounds(32, -32, -32, 96, 96, 96), 0.01f))
		<< BoundsText(a0->GetPortalBounds());
	EXPECT_EQ(PortalLinkFault(bsp), "");

	bsp.PruneMergedTree_r(root);
	EXPECT_EQ(root->GetChild(0), a0);
	EXPECT_EQ(a0->GetParent(), root);
	EXPECT_EQ(root->GetChild(1), b);
}

TEST_F(AASBSPMerge, ATreeWithAMergedLeafNotYetPrunedIsFreedOnce) {
	zxBrushBSP bsp;
	ThreeLeaves(bsp);
	zxBrushBSPNode *a = bsp.GetRootNode()->GetChild(0);
	zxBrushBSPPortal *between = PortalsTo(a->GetChild(0), a->GetChild(1))[0];
	ASSERT_TRUE(bsp.TryMergeLeafNodes(between, between->GetNode(0) == a->GetChild(0) ? 0 : 1));
	ASSERT_EQ(a->GetChild(0), a->GetChild(1));
	// the destructor meets the leaf through both links of its parent
}

} // namespace
