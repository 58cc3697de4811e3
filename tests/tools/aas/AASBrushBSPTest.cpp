// Brush BSP construction: the grid planes, the splitter choice, undone and pruned splits,
// the node operations and the point oracle against the input boxes.

#include <random>

#include "tests/tools/aas/AASBSPChecks.h"
#include "tests/tools/aas/AASBrushTestSupport.h"
#include "tests/tools/aas/AASRooms.h"

namespace {

using AASBrushBSP = AASBrushTest;

// The whole contents word is compared, so 1 and 3 count as different although they share a bit.
// BuildBoxes passes it for both callback arguments of Build.
bool SameContents(const zxBrush *b1, const zxBrush *b2) { return b1->GetContents() == b2->GetContents(); }

// Every box gets the same contents. With skipContents 0 a split between two solid leaves stays in
// the tree; with 1 Build undoes it, which changes the split counts the tests expect.
void BuildBoxes(zxBrushBSP &bsp, const std::vector<zxBounds> &boxes, int skipContents, int contents = 1) {
	bsp.Build(BrushListOf(boxes, contents), skipContents, SameContents, SameContents);
}

// Points of the tree bounds at least 0.5 from every box face plane, seeded.
std::vector<zxVec3> OraclePoints(const std::vector<zxBounds> &boxes, const zxBounds &within, int count,
								 unsigned seed) {
	std::mt19937 rng(seed);
	std::vector<zxVec3> points;
	// Rejected points are drawn again, so the loop ends only once count points are accepted. The
	// boxes must therefore leave some room within the bounds that is 0.5 or more from every face
	// plane.
	while (static_cast<int>(points.size()) < count) {
		zxVec3 p;
		for (int i = 0; i < 3; i++) {
			p[i] = std::uniform_real_distribution<float>(within[0][i], within[1][i])(rng);
		}
		bool nearPlane = false;
		for (const zxBounds &b : boxes) {
			// The distance is taken to the endless plane of a face and not to the face itself:
			// with a face on x = 64, a point at x = 64.3 is refused even when it lies far from
			// that box in y.
			for (int i = 0; i < 3 && !nearPlane; i++) {
				nearPlane = fabsf(p[i] - b[0][i]) < 0.5f || fabsf(p[i] - b[1][i]) < 0.5f;
			}
		}
		if (!nearPlane) {
			points.push_back(p);
		}
	}
	return points;
}

// The reference answer for the tree, found by trying each box in turn. OraclePoints keeps its
// points off the face planes, so it does not matter how ContainsPoint treats a point exactly on a
// face.
bool InsideAny(const std::vector<zxBounds> &boxes, const zxVec3 &p) {
	for (const zxBounds &b : boxes) {
		if (b.ContainsPoint(p)) {
			return true;
		}
	}
	return false;
}

// The plane of a node as axis and distance ("x 512"), or "leaf".
std::string PlaneText(const zxBrushBSPNode *n) {
	// A null node reads as a leaf too, so a missing root is reported as "leaf" and is not
	// dereferenced.
	if (!n || IsLeaf(n)) {
		return "leaf";
	}
	const zxPlane &p = n->GetPlane();
	for (int axis = 0; axis < 3; axis++) {
		// Only a normal with exactly +1 on an axis gets a name. An axial plane that faces the
		// negative way, or a sloped one, gives "other". The distance is cut to a whole number.
		if (p.Normal()[axis] == 1.0f) {
			return std::string(1, "xyz"[axis]) + " " + std::to_string(static_cast<int>(p.Dist()));
		}
	}
	return "other";
}

TEST_F(AASBrushBSP, GridPlanesFollowTheNextMultipleOf512) {
	struct gridCase_t {
		const char *name;
		zxBounds box;
		std::vector<int> path; // children taken from the root
		const char *plane;
	};
	// The cube's centre is 1024 and its first plane 1536. The front part, 1536 to 2048, is one
	// cell wide in x, so y follows. The back part, 0 to 1536, is cut at 1024, and what lies behind
	// that at 512. In the last two cases 600 leaves 88 units beyond 512, while 512.5 leaves only
	// half a unit.
	const std::vector<gridCase_t> cases = {
		{ "2048 cube: first x plane above the centre", Bounds(0, 0, 0, 2048, 2048, 2048), {}, "x 1536" },
		{ "front part holds the larger coordinates, no more x", Bounds(0, 0, 0, 2048, 2048, 2048), { 0 }, "y 1536" },
		{ "back part then at 1024", Bounds(0, 0, 0, 2048, 2048, 2048), { 1 }, "x 1024" },
		{ "then at 512", Bounds(0, 0, 0, 2048, 2048, 2048), { 1, 1 }, "x 512" },
		{ "600 lies beyond 512 by more than a unit", Bounds(0, 0, 0, 600, 64, 64), {}, "x 512" },
		{ "512.5 does not", Bounds(0, 0, 0, 512.5f, 64, 64), {}, "leaf" },
	};
	for (const gridCase_t &c : cases) {
		SCOPED_TRACE(c.name);
		zxBrushBSP bsp;
		BuildBoxes(bsp, { c.box }, 0);
		const zxBrushBSPNode *n = bsp.GetRootNode();
		for (int child : c.path) {
			n = n->GetChild(child);
		}
		EXPECT_EQ(PlaneText(n), c.plane);
		// A leaf has no children to follow, so the link from the front child back to its parent is
		// looked at on inner nodes only.
		if (!IsLeaf(n)) {
			EXPECT_GT(n->GetChild(0)->GetParent() == n, 0);
		}
	}
	// the 2048 cube is 64 cells: 63 grid splits and no other
	zxBrushBSP bsp;
	// 2048 / 512 gives 4 cells on each axis and 4 * 4 * 4 = 64 in all. A binary tree with 64
	// leaves has 63 inner nodes, so a count of 63 also shows that the cube's own faces, which lie
	// on the tree bounds, caused no split.
	BuildBoxes(bsp, { Bounds(0, 0, 0, 2048, 2048, 2048) }, 0);
	EXPECT_EQ(bsp.GetNumSplits(), 63);
	EXPECT_NE(Printed().find("\r    64 grid cells\n"), std::string::npos);
}

TEST_F(AASBrushBSP, SplitterChoiceAndUndoneSplits) {
	struct splitCase_t {
		const char *name;
		std::vector<zxBounds> boxes;
		std::vector<int> contents;
		int skip;
		const char *rootPlane;
		int splits;
		int rootContents;
	};
	// In the first case x 64 cuts off the first box and x 128 then parts the gap from the second,
	// hence 2 splits. In the others x 64 has a box on either side. With skip 1 and contents 1 on
	// both sides the split is undone: the root becomes a leaf again, takes contents 1 and the
	// count returns to 0. Contents 2 on one side lacks the skipped bit and keeps the split.
	const std::vector<splitCase_t> cases = {
		// x 64 and x 128 score alike: the first brush's side is met first
		{ "equal values keep the first met", { Bounds(0, 0, 0, 64, 64, 64), Bounds(128, 0, 0, 192, 64, 64) }, { 1, 1 }, 0, "x 64", 2, 0 },
		{ "a split between two solid leaves is undone", { Bounds(0, 0, 0, 64, 64, 64), Bounds(64, 0, 0, 128, 64, 64) }, { 1, 1 }, 1, "leaf", 0, 1 },
		{ "kept without skipped contents", { Bounds(0, 0, 0, 64, 64, 64), Bounds(64, 0, 0, 128, 64, 64) }, { 1, 1 }, 0, "x 64", 1, 0 },
		{ "kept when one side is not skipped", { Bounds(0, 0, 0, 64, 64, 64), Bounds(64, 0, 0, 128, 64, 64) }, { 1, 2 }, 1, "x 64", 1, 0 },
	};
	for (const splitCase_t &c : cases) {
		SCOPED_TRACE(c.name);
		zxBrushList list;
		for (size_t i = 0; i < c.boxes.size(); i++) {
			list.AddToTail(Box(c.boxes[i], c.contents[i]));
		}
		zxBrushBSP bsp;
		bsp.Build(list, c.skip, SameContents, SameContents);
		EXPECT_EQ(PlaneText(bsp.GetRootNode()), c.rootPlane);
		EXPECT_EQ(bsp.GetNumSplits(), c.splits);
		EXPECT_EQ(bsp.GetRootNode()->GetContents(), c.rootContents);
		// Build must leave no flag on a leaf, whether its splits were kept or undone.
		for (const zxBrushBSPNode *leaf : TreeLeaves(bsp)) {
			EXPECT_EQ(leaf->GetFlags(), 0);
		}
	}
}

TEST_F(AASBrushBSP, PrintsItsCounts) {
	zxBrushBSP bsp;
	// The captured text is emptied first because the next check wants the build's own heading at
	// the very start.
	TestCommon().Reset();
	BuildBoxes(bsp, { Bounds(0, 0, 0, 64, 64, 64), Bounds(128, 0, 0, 192, 64, 64) }, 0);
	// the running percentage between is throttled
	const std::string &out = Printed();
	// Searching backwards from position 0 can match only there, which makes this a test for a
	// prefix. The boxes span 192 units, less than one grid cell, hence 1 grid cell.
	EXPECT_EQ(out.rfind("[Brush BSP]\n     2 brushes\n\r     1 grid cells\n\r     0 %", 0), 0u) << out;
	const std::string end = "\r   100 %\n\r     2 splits\n";
	// The sizes are unsigned: with a shorter output the subtraction below would wrap round, so the
	// test stops here.
	ASSERT_GE(out.size(), end.size());
	EXPECT_EQ(out.substr(out.size() - end.size()), end);
}

TEST_F(AASBrushBSP, PruneCollapsesFilledSiblingsAndRelinksTheirPortals) {
	zxBrushBSP bsp;
	// Skipping no contents keeps the split at x 64 between the two solid halves, which leaves
	// PruneTree something to collapse.
	BuildBoxes(bsp, { Bounds(0, 0, 0, 64, 64, 64), Bounds(64, 0, 0, 128, 64, 64) }, 0);
	// The portals must exist before the pruning, or there would be nothing to relink.
	bsp.Portalize();
	ASSERT_EQ(TreeLeaves(bsp).size(), 2u);
	TestCommon().Reset();
	bsp.PruneTree(2); // nothing shares bit 2
	EXPECT_EQ(bsp.GetNumPrunedSplits(), 0);
	bsp.PruneTree(1);
	EXPECT_EQ(Printed(), "[Prune BSP]\n     0 splits pruned\n[Prune BSP]\n     1 splits pruned\n");
	const zxBrushBSPNode *root = bsp.GetRootNode();
	EXPECT_TRUE(IsLeaf(root));
	EXPECT_EQ(root->GetContents(), 1);
	// the portal between the halves is gone; the ten outside pieces now bound the root
	EXPECT_EQ(PortalsOf(root).size(), 10u);
	// Each half has six portals and shares one of them with the other, so 2 * 5 = 10 lead outside.
	// The two pieces of a common face, such as the top, stay separate portals after the prune;
	// joined, they would make 6.
	EXPECT_EQ(PortalsOf(bsp.GetOutsideNode()).size(), 10u);
	EXPECT_EQ(PortalLinkFault(bsp), "");
}

TEST_F(AASBrushBSP, NodeSplitPlaneSideAndLeafTest) {
	zxBrushBSP bsp;
	BuildBoxes(bsp, { Bounds(0, 0, 0, 64, 64, 64) }, 0);
	zxBrushBSPNode *root = bsp.GetRootNode();
	// The faces of a single box all lie on the tree bounds, so none of them splits and the root
	// stays a leaf.
	ASSERT_TRUE(IsLeaf(root));
	EXPECT_EQ(root->PlaneSide(AxialPlane(0, 1, 32), 0.1f), PLANESIDE_BACK) << "no portals yet";
	EXPECT_TRUE(root->TestLeafNode());
	bsp.Portalize();
	EXPECT_TRUE(root->TestLeafNode());
	EXPECT_EQ(root->PlaneSide(AxialPlane(0, 1, 32), 0.1f), PLANESIDE_CROSS);
	EXPECT_EQ(root->PlaneSide(AxialPlane(0, 1, -100), 0.1f), PLANESIDE_FRONT);
	EXPECT_EQ(root->PlaneSide(AxialPlane(0, 1, 100), 0.1f), PLANESIDE_BACK);

	// The plane x = 1000 misses the node. A refused split must leave both the portal chain and the
	// missing children as they were, so the list is kept for comparison.
	const std::vector<zxBrushBSPPortal *> before = PortalsOf(root);
	EXPECT_FALSE(root->Split(AxialPlane(0, 1, 1000), -1));
	EXPECT_EQ(PortalsOf(root), before);
	EXPECT_TRUE(IsLeaf(root));

	ASSERT_TRUE(root->Split(AxialPlane(0, 1, 32), 7));
	ASSERT_FALSE(IsLeaf(root));
	// A split hands the portals down to the children. Each child has its end face, its halves of
	// the four long faces and the new dividing portal, six in all, and the outside node then sees
	// 2 * 5 = 10.
	EXPECT_TRUE(PortalsOf(root).empty());
	for (int i = 0; i < 2; i++) {
		const zxBrushBSPNode *child = root->GetChild(i);
		EXPECT_EQ(child->GetParent(), root);
		EXPECT_EQ(PortalsOf(child).size(), 6u);
		EXPECT_TRUE(child->TestLeafNode());
		const zxBounds b = child->GetPortalBounds();
		// The split at x = 32 is the lower x bound of the front child and the upper x bound of the
		// back child, hence the changing index.
		EXPECT_FLOAT_EQ(b[i == 0 ? 0 : 1][0], 32.0f) << "front child holds the larger x";
	}
	EXPECT_EQ(PortalsOf(bsp.GetOutsideNode()).size(), 10u);
	EXPECT_EQ(PortalLinkFault(bsp), "");
	// The dividing portal stands first in the front child's list. Its node 0 is the front child,
	// its node 1 the back child, and it carries the plane number 7 given to Split.
	const zxBrushBSPPortal *mid = root->GetChild(0)->GetPortals();
	EXPECT_EQ(mid->GetNode(0), root->GetChild(0));
	EXPECT_EQ(mid->GetNode(1), root->GetChild(1));
	EXPECT_EQ(mid->GetPlaneNum(), 7);
}

TEST_F(AASBrushBSP, DebugMapHoldsTheFilledLeafVolumes) {
	zxBrushBSP bsp;
	// The map is asked for before Build, and the file is read after it. The suffix goes in front
	// of the extension, and the last argument is a mask: the box with contents 1 is left out, the
	// two with contents 2 are written.
	bsp.WriteBrushMap("maps/leaves.map", "_aas48", 2);
	zxBrushList list;
	list.AddToTail(Box(Bounds(0, 0, 0, 64, 64, 64), 1));
	list.AddToTail(Box(Bounds(128, 0, 0, 192, 64, 64), 2));
	list.AddToTail(Box(Bounds(256, 0, 0, 320, 64, 64), 2));
	bsp.Build(list, 0, SameContents, SameContents);
	const std::string map = DevFile("maps/leaves_aas48.map");
	size_t count = 0;
	for (size_t at = map.find("brushDef3"); at != std::string::npos; at = map.find("brushDef3", at + 1)) {
		count++;
	}
	EXPECT_EQ(count, 2u) << map;
	EXPECT_NE(map.find("( 1 0 0 -192 )"), std::string::npos) << map;
}

TEST_F(AASBrushBSP, LeavesAreSolidExactlyInsideABrush) {
	std::mt19937 rng(73);
	std::vector<zxBounds> scattered;
	// Origins run from 0 to 800 and sizes from 16 to 320, in steps of 8, so that many of the 24
	// boxes cut into each other. The fixed seed repeats the same set in each run.
	for (int i = 0; i < 24; i++) {
		zxVec3 o;
		for (int a = 0; a < 3; a++) {
			o[a] = 8.0f * std::uniform_int_distribution<int>(0, 100)(rng);
		}
		scattered.push_back(zxBounds(o, o + zxVec3(8.0f * std::uniform_int_distribution<int>(2, 40)(rng),
												   8.0f * std::uniform_int_distribution<int>(2, 40)(rng),
												   8.0f * std::uniform_int_distribution<int>(2, 40)(rng))));
	}
	std::vector<zxBounds> sealed, holed;
	RoomBoxes(sealed, zxVec3(0, 0, 0), false);
	RoomBoxes(holed, zxVec3(0, 0, 0), true);
	struct oracleCase_t {
		const char *name;
		std::vector<zxBounds> boxes;
	};
	const std::vector<oracleCase_t> cases = {
		{ "sealed room", sealed },
		{ "holed room", holed },
		{ "rooms 4", RoomGridBoxes(4) },
		{ "overlapping boxes", scattered },
	};
	for (const oracleCase_t &c : cases) {
		SCOPED_TRACE(c.name);
		zxBrushBSP bsp;
		// Skipping contents 1 lets Build undo splits between solid leaves, so the points also test
		// the leaves that were joined again.
		BuildBoxes(bsp, c.boxes, 1);
		int wrong = 0;
		for (const zxVec3 &p : OraclePoints(c.boxes, bsp.GetTreeBounds(), 5000, 7)) {
			const bool solid = (LeafAt(bsp, p)->GetContents() & 1) != 0;
			// A mismatch in either direction adds one, and a case reports a single total instead
			// of up to 5000 failures.
			wrong += solid != InsideAny(c.boxes, p);
		}
		EXPECT_EQ(wrong, 0);
	}
}

} // namespace
