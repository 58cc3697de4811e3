// Gravitational subdivision and leaf merging on portalised brush BSPs: floor and gap leaves,
// the room with a hole in its floor, and merges that keep floor, gap, ledge and water apart.

#include <vector>

#include "tests/tools/aas/AASBSPChecks.h"
#include "tests/tools/aas/AASBrushTestSupport.h"
#include "tests/tools/aas/AASRooms.h"
#include "tools/compilers/aas/AASBuild.h"

namespace {

using AASGravSubdiv = AASBrushTest;

// A 512 x 256 room whose floor has a 64 x 64 hole over a 128 x 128 room below.
std::vector<zxBounds> GapRoom() {
	return {
		Bounds(-16, -16, -16, 0, 272, 144), Bounds(512, -16, -16, 528, 272, 144), Bounds(0, -16, -16, 512, 0, 144),
		Bounds(0, 256, -16, 512, 272, 144), Bounds(0, 0, 128, 512, 256, 144),
		// the floor around the hole x 224..288, y 96..160
		Bounds(0, 0, -16, 224, 256, 0), Bounds(288, 0, -16, 512, 256, 0), Bounds(224, 0, -16, 288, 96, 0),
		Bounds(224, 160, -16, 288, 256, 0),
		// the room below
		Bounds(176, 48, -160, 336, 208, -144), Bounds(176, 48, -144, 192, 208, -16), Bounds(320, 48, -144, 336, 208, -16),
		Bounds(192, 48, -144, 320, 64, -16), Bounds(192, 192, -144, 320, 208, -16),
	};
}

struct leafCount_t {
	int floor;
	int gap;
};

leafCount_t PortalKinds(const zxAASBuild &build, const zxBrushBSPNode *leaf) {
	leafCount_t count = { 0, 0 };
	for (const zxBrushBSPPortal *p : PortalsOf(leaf)) {
		count.floor += (p->GetFlags() & FACE_FLOOR) != 0;
		count.gap += build.PortalIsGap(p, p->GetNode(1) == leaf);
	}
	return count;
}

// The tree of the boxes, portalised and without its outside; the flood starts at origin.
void BuildTree(zxBrushBSP &bsp, zxBrushList brushes, const zxVec3 &origin) {
	ASSERT_TRUE(BuildFloodedTree(bsp, brushes, origin));
}
std::vector<zxBrushBSPNode *> EmptyLeaves(const zxBrushBSP &bsp) {
	std::vector<zxBrushBSPNode *> leaves;
	for (zxBrushBSPNode *n : TreeLeaves(bsp)) {
		if (!(n->GetContents() & AREACONTENTS_SOLID) && n->GetPortals()) {
			leaves.push_back(n);
		}
	}
	return leaves;
}

TEST_F(AASGravSubdiv, LeavesAreFlaggedByTheirFloorAndGapPortals) {
	zxBrushBSP bsp;
	std::vector<zxBounds> room;
	RoomBoxes(room, zxVec3(0, 0, 0), false);
	BuildTree(bsp, BrushListOf(room), zxVec3(128, 128, 24));
	const zxAASSettings settings = UpSettings();
	zxAASBuild build;
	build.SetSettings(&settings);
	TestCommon().Reset();
	build.GravitationalSubdivision(bsp);
	EXPECT_EQ(Printed().rfind("[Gravitational Subdivision]\n", 0), 0u);
	EXPECT_NE(Printed().find("\r     0 subdivisions\n"), std::string::npos) << Printed();
	for (const zxBrushBSPNode *leaf : EmptyLeaves(bsp)) {
		const leafCount_t kinds = PortalKinds(build, leaf);
		EXPECT_EQ(kinds.gap, 0);
		EXPECT_EQ((leaf->GetFlags() & AREA_FLOOR) != 0, kinds.floor > 0) << BoundsText(leaf->GetPortalBounds());
		EXPECT_FALSE(leaf->GetFlags() & AREA_GAP);
		// every portal to solid is a floor or a wall, never both
		for (const zxBrushBSPPortal *p : PortalsOf(leaf)) {
			const int kind = p->GetFlags() & (FACE_FLOOR | FACE_SOLID);
			EXPECT_TRUE(kind == FACE_FLOOR || kind == FACE_SOLID || kind == 0);
			EXPECT_FALSE(p->GetFlags() & FACE_TESTED);
		}
	}
}

TEST_F(AASGravSubdiv, AHoleInTheFloorSplitsItsLeafUntilNoneHoldsFloorAndHole) {
	zxBrushBSP bsp;
	BuildTree(bsp, BrushListOf(GapRoom()), zxVec3(64, 128, 24));
	const zxAASSettings settings = UpSettings();
	zxAASBuild build;
	build.SetSettings(&settings);
	build.GravitationalSubdivision(bsp);
	EXPECT_GT(build.GetNumGravitationalSubdivisions(), 0);

	int floors = 0;
	int gaps = 0;
	for (const zxBrushBSPNode *leaf : EmptyLeaves(bsp)) {
		const leafCount_t kinds = PortalKinds(build, leaf);
		const zxBounds b = leaf->GetPortalBounds();
		EXPECT_FALSE(kinds.floor > 0 && kinds.gap > 0) << BoundsText(b);
		EXPECT_EQ((leaf->GetFlags() & AREA_FLOOR) != 0, kinds.floor > 0) << BoundsText(b);
		EXPECT_EQ((leaf->GetFlags() & AREA_GAP) != 0, kinds.gap > 0 && kinds.floor == 0) << BoundsText(b);
		floors += kinds.floor > 0;
		gaps += kinds.gap > 0;
	}
	EXPECT_GT(floors, 0);
	EXPECT_GT(gaps, 0);
	// the space over the hole is a gap, beside it floor
	const zxBrushBSPNode *over = LeafAt(bsp, zxVec3(256, 128, 8));
	EXPECT_TRUE(over->GetFlags() & AREA_GAP) << BoundsText(over->GetPortalBounds());
	EXPECT_TRUE(LeafAt(bsp, zxVec3(200, 128, 8))->GetFlags() & AREA_FLOOR);
	EXPECT_TRUE(LeafAt(bsp, zxVec3(256, 128, -100))->GetFlags() & AREA_FLOOR);

	// merging joins leaves again, never floor and gap into one with floor and holes
	const int before = static_cast<int>(EmptyLeaves(bsp).size());
	TestCommon().Reset();
	build.MergeLeafNodes(bsp);
	EXPECT_EQ(Printed().rfind("[Merge Leaf Nodes]\n", 0), 0u);
	EXPECT_GT(build.GetNumMergedLeafNodes(), 0);
	const std::vector<zxBrushBSPNode *> after = EmptyLeaves(bsp);
	EXPECT_LT(static_cast<int>(after.size()), before);
	for (const zxBrushBSPNode *leaf : after) {
		const leafCount_t kinds = PortalKinds(build, leaf);
		EXPECT_FALSE((leaf->GetFlags() & AREA_FLOOR) && (leaf->GetFlags() & AREA_GAP));
		EXPECT_FALSE(leaf->GetFlags() & NODE_DONE);
		// a floor leaf holds gaps only when they all open into one leaf below... there is none
		if (leaf->GetFlags() & AREA_FLOOR) {
			EXPECT_EQ(kinds.gap, 0) << BoundsText(leaf->GetPortalBounds());
		}
	}
}

TEST_F(AASGravSubdiv, MergingKeepsLedgeAndWaterLeavesApart) {
	zxBrushList brushes = BrushListOf(LongRoomBoxes());
	const zxBounds water = Bounds(0, 0, 0, 128, 256, 64);
	brushes.AddToTail(Box(water, AREACONTENTS_WATER));
	zxBrushBSP bsp;
	BuildTree(bsp, brushes, zxVec3(200, 128, 24));
	const zxAASSettings settings = UpSettings();
	zxAASBuild build;
	build.SetSettings(&settings);
	build.GravitationalSubdivision(bsp);
	// the last cell is a ledge, as the ledge step would mark it
	for (zxBrushBSPNode *leaf : EmptyLeaves(bsp)) {
		if (leaf->GetPortalBounds().GetCenter().x > 1024) {
			leaf->SetFlag(AREA_LEDGE);
		}
	}
	// the leaves of a room of boxes are boxes: their volumes add up
	auto volumes = [&](float &ledge, float &wet) {
		ledge = wet = 0.0f;
		for (const zxBrushBSPNode *leaf : EmptyLeaves(bsp)) {
			const float v = leaf->GetPortalBounds().GetVolume();
			ledge += (leaf->GetFlags() & AREA_LEDGE) ? v : 0.0f;
			wet += (leaf->GetContents() & AREACONTENTS_WATER) ? v : 0.0f;
		}
	};
	float ledgeBefore, wetBefore;
	volumes(ledgeBefore, wetBefore);
	const size_t before = EmptyLeaves(bsp).size();
	build.MergeLeafNodes(bsp);
	EXPECT_GT(build.GetNumMergedLeafNodes(), 0);
	EXPECT_LT(EmptyLeaves(bsp).size(), before);
	float ledgeAfter, wetAfter;
	volumes(ledgeAfter, wetAfter);
	EXPECT_GT(ledgeBefore, 0.0f);
	EXPECT_NEAR(ledgeAfter, ledgeBefore, 1.0f);
	EXPECT_NEAR(wetAfter, water.GetVolume(), 1.0f);
	EXPECT_NEAR(wetBefore, water.GetVolume(), 1.0f);
}

} // namespace
