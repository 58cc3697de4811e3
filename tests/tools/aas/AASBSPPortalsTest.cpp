// Brush BSP portals: the outside box, closed leaves, the flood from entities with its fill
// and leak file, and the link errors of broken trees.

#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "tests/tools/aas/AASBSPChecks.h"
#include "tests/tools/aas/AASBrushTestSupport.h"
#include "tests/tools/aas/AASRooms.h"

namespace {

using AASBSPPortals = AASBrushTest;

// Passed to Build for both of its comparisons, so brushes are told apart by their whole contents
// value.
bool SameContents(const zxBrush *b1, const zxBrush *b2) { return b1->GetContents() == b2->GetContents(); }

// A point in the empty middle of the room, which spans 0..256 in x and y and 0..128 in z.
const zxVec3 ENTITY(128, 128, 24);

// Contents bit 1 stands for solid throughout these tests. The portals have to exist before
// RemoveOutside, whose flood passes through them.
void BuildRoom(zxBrushBSP &bsp, const std::vector<zxBounds> &boxes) {
	bsp.Build(BrushListOf(boxes), 1, SameContents, SameContents);
	bsp.Portalize();
}

std::vector<zxBounds> Room(bool hole) {
	std::vector<zxBounds> boxes;
	RoomBoxes(boxes, zxVec3(0, 0, 0), hole);
	return boxes;
}

zxStrList Classes(std::initializer_list<const char *> names) {
	zxStrList list;
	for (const char *n : names) {
		list.Append(n);
	}
	return list;
}

// The flood order written plainly as the recursion it replaces.
void RecursiveFlood(const zxBrushBSPNode *node, int contents, int depth, std::map<const zxBrushBSPNode *, int> &occupied) {
	// Marked before the neighbours are visited, so the flood cannot come back to this node. The
	// depth is the length of the path actually taken, which depends on the order of the portal
	// chain and need not be the shortest.
	occupied[node] = depth;
	for (const zxBrushBSPPortal *p = node->GetPortals(); p; p = p->NextOf(node)) {
		const zxBrushBSPNode *other = p->OtherOf(node);
		if (other && !occupied.count(other) && !(other->GetContents() & contents)) {
			RecursiveFlood(other, contents, depth + 1, occupied);
		}
	}
}

// Binary mode keeps the \r\n line ends, which the leak file comparison needs. A file that cannot
// be opened reads as "".
std::string ReadFile(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

TEST_F(AASBSPPortals, SingleLeafGetsTheSixFacesOfTheGrownBox) {
	zxBrushBSP bsp;
	bsp.Build(BrushListOf({ Bounds(0, 0, 0, 64, 32, 16) }), 0, SameContents, SameContents);
	TestCommon().Reset();
	bsp.Portalize();
	EXPECT_EQ(Printed().rfind("[Portalize BSP]\n     1 nodes\n", 0), 0u) << Printed();
	EXPECT_NE(Printed().find("\r     1 nodes portalized\n"), std::string::npos);
	const zxBrushBSPNode *root = bsp.GetRootNode();
	const std::vector<zxBrushBSPPortal *> portals = PortalsOf(root);
	ASSERT_EQ(portals.size(), 6u);
	// The brush bounds pushed out by 32 on each side: 0..64 becomes -32..96, 0..32 becomes -32..64
	// and 0..16 becomes -32..48.
	const zxBounds grown = Bounds(-32, -32, -32, 96, 64, 48);
	int faces = 0;
	for (const zxBrushBSPPortal *p : portals) {
		EXPECT_EQ(p->GetNode(0), root);
		EXPECT_EQ(p->GetNode(1), bsp.GetOutsideNode());
		ASSERT_EQ(p->GetWinding()->GetNumPoints(), 4);
		zxBounds b;
		p->GetWinding()->GetBounds(b);
		// a face: the grown box flattened onto one of its sides
		for (int axis = 0; axis < 3; axis++) {
			for (int j = 0; j < 2; j++) {
				zxBounds face = grown;
				// For axis 0 and j 0 this sets the maximum x to the minimum, -32, leaving the flat
				// face at x = -32; j 1 gives the one at x = 96.
				face[!j][axis] = grown[j][axis];
				faces += b.Compare(face, 0.01f);
			}
		}
		EXPECT_GT(p->GetPlane().Distance(grown.GetCenter()), 0.0f) << "faces into the box";
	}
	EXPECT_EQ(faces, 6);
}

// The area-weighted outward normals of a closed surface add up to zero, as a box's opposite faces
// cancel in pairs. A missing or doubled portal leaves a remainder.
TEST_F(AASBSPPortals, PortalsLieOnTheirPlanesAndCloseEveryLeaf) {
	std::vector<zxBounds> steps = Room(false);
	steps.push_back(Bounds(32, 32, 0, 96, 200, 40));
	steps.push_back(Bounds(64, 64, 40, 80, 80, 128));
	for (const auto &boxes : { Room(false), Room(true), steps, RoomGridBoxes(4) }) {
		zxBrushBSP bsp;
		BuildRoom(bsp, boxes);
		EXPECT_EQ(PortalLinkFault(bsp), "");
		for (const zxBrushBSPNode *leaf : TreeLeaves(bsp)) {
			zxVec3 sum(0, 0, 0);
			float area = 0.0f;
			for (const zxBrushBSPPortal *p : PortalsOf(leaf)) {
				const zxWinding &w = *p->GetWinding();
				for (int i = 0; i < w.GetNumPoints(); i++) {
					ASSERT_LE(fabsf(p->GetPlane().Distance(w[i].ToVec3())), 0.1f);
				}
				// outward normals: the leaf lies in front of the portals it is node 0 of
				const float a = w.GetArea();
				sum += p->GetPlane().Normal() * (p->GetNode(0) == leaf ? -a : a);
				area += a;
			}
			// The tolerance grows with the leaf's total area, because the rounding errors in the
			// sum do too.
			EXPECT_LE(sum.Length(), 1e-3f * area) << BoundsText(leaf->GetPortalBounds());
		}
	}
}

TEST_F(AASBSPPortals, UnboundedVolumeWarnsOncePerNode) {
	zxBrushBSP bsp;
	// The box lies far out in both x and y, yet its single node may give only one warning.
	bsp.Build(BrushListOf({ Bounds(-131060, -131060, 0, -131000, -131000, 60) }), 0, SameContents, SameContents);
	TestCommon().Reset();
	bsp.Portalize();
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], "node with unbounded volume");
}

TEST_F(AASBSPPortals, SealedRoomFillsEverythingOutsideTheWalls) {
	// a pillar beyond the room leaves empty space outside its walls
	std::vector<zxBounds> boxes = Room(false);
	boxes.push_back(Bounds(400, 400, 0, 416, 416, 16));
	zxBrushBSP bsp;
	BuildRoom(bsp, boxes);
	zxMapFile map;
	AddEntities(map, "info_player_start", { ENTITY });
	TestCommon().Reset();
	// The class is spelled in a different case from the entity's on purpose: the match must ignore
	// case.
	ASSERT_TRUE(bsp.RemoveOutside(&map, 1, Classes({ "INFO_player_start" })));
	EXPECT_TRUE(TestCommon().warnings.empty());
	int reached = 0;
	for (const zxBrushBSPNode *leaf : TreeLeaves(bsp)) {
		// The flood leaves a depth of 1 or more in the leaves it reached and 0 in the others, so
		// this counts the inside leaves independently of the tree's own counter.
		reached += leaf->GetOccupied() != 0;
	}
	char expected[160];
	snprintf(expected, sizeof(expected), "[Remove Outside]\n%6d solid leaf nodes\n%6d outside leaf nodes\n%6d inside leaf nodes\n",
			 bsp.GetSolidLeafNodes(), bsp.GetOutsideLeafNodes(), reached);
	EXPECT_EQ(Printed(), expected);
	EXPECT_GT(bsp.GetOutsideLeafNodes(), 0);
	EXPECT_EQ(bsp.GetInsideLeafNodes(), reached);
	// every point outside the inside is now solid; the inside is not
	std::mt19937 rng(5);
	const zxBounds &tb = bsp.GetTreeBounds();
	for (int i = 0; i < 5000; i++) {
		zxVec3 p;
		for (int a = 0; a < 3; a++) {
			p[a] = std::uniform_real_distribution<float>(tb[0][a] + 0.5f, tb[1][a] - 0.5f)(rng);
		}
		const bool inside = p.x > 0.5f && p.x < 255.5f && p.y > 0.5f && p.y < 255.5f && p.z > 0.5f && p.z < 127.5f;
		// Points within 0.5 of a brush plane are skipped, as rounding could put them on either
		// side. The whole plane is left out, not just the part covered by the brush face.
		const bool onFace = fabsf(p.x) < 0.5f || fabsf(p.x - 256) < 0.5f || fabsf(p.y) < 0.5f ||
							fabsf(p.y - 256) < 0.5f || fabsf(p.z) < 0.5f || fabsf(p.z - 128) < 0.5f;
		const bool onPillar = fabsf(p.x - 400) < 0.5f || fabsf(p.x - 416) < 0.5f || fabsf(p.y - 400) < 0.5f ||
							  fabsf(p.y - 416) < 0.5f || fabsf(p.z - 16) < 0.5f;
		if (onFace || onPillar) {
			continue;
		}
		ASSERT_EQ((LeafAt(bsp, p)->GetContents() & 1) == 0, inside) << p.x << " " << p.y << " " << p.z;
	}
}

TEST_F(AASBSPPortals, EntitiesThatCountAndThoseThatDoNot) {
	struct entityCase_t {
		const char *name;
		const char *className;
		std::vector<zxVec3> origins;
		bool result;
		// An empty text means that no warning may appear.
		const char *warning;
	};
	const std::vector<entityCase_t> cases = {
		{ "class not listed", "light", { ENTITY }, false, "no entities inside" },
		{ "no entity but the world", "info_player_start", {}, false, "no entities inside" },
		{ "only origin inside a wall", "info_player_start", { zxVec3(-8, 128, 24) }, false, "no entities inside" },
		{ "one in the wall, one inside", "info_player_start", { zxVec3(-8, 128, 24), ENTITY }, true, "" },
	};
	for (const entityCase_t &c : cases) {
		SCOPED_TRACE(c.name);
		zxBrushBSP bsp;
		BuildRoom(bsp, Room(false));
		zxMapFile map;
		AddEntities(map, c.className, c.origins);
		TestCommon().Reset();
		// The entities use at most the second class of the list, so a listed class that the map
		// lacks must do no harm.
		EXPECT_EQ(bsp.RemoveOutside(&map, 1, Classes({ "info_player_deathmatch", "info_player_start" })), c.result);
		if (*c.warning) {
			ASSERT_EQ(TestCommon().warnings.size(), 1u);
			EXPECT_EQ(TestCommon().warnings[0], c.warning);
			EXPECT_EQ(bsp.GetOutsideLeafNodes(), 0) << "nothing filled";
		} else {
			EXPECT_TRUE(TestCommon().warnings.empty());
		}
	}
}

TEST_F(AASBSPPortals, HoledRoomLeaksAndWritesThePathOut) {
	zxBrushBSP bsp;
	BuildRoom(bsp, Room(true));
	zxMapFile map;
	AddEntities(map, "info_player_start", { ENTITY });
	TestCommon().Reset();
	EXPECT_FALSE(bsp.RemoveOutside(&map, 1, Classes({ "info_player_start" })));
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	// Entity 0 is the world, so the player start is number 1.
	EXPECT_EQ(TestCommon().warnings[0], "reached outside from entity 1 (info_player_start)");
	EXPECT_EQ(bsp.GetOutsideLeafNodes(), 0);

	// the explicit stack floods in the recursion's order: the same depths everywhere
	std::map<const zxBrushBSPNode *, int> expected;
	// The flood starts one unit above the entity's origin, at z 25, and at depth 1, since 0 means
	// not reached.
	RecursiveFlood(LeafAt(bsp, ENTITY + zxVec3(0, 0, 1)), 1, 1, expected);
	std::vector<zxBrushBSPNode *> nodes = TreeLeaves(bsp);
	// The outside node is not part of the tree, so TreeLeaves does not return it; in a leak it has
	// a depth as well.
	nodes.push_back(bsp.GetOutsideNode());
	for (const zxBrushBSPNode *n : nodes) {
		const auto it = expected.find(n);
		EXPECT_EQ(n->GetOccupied(), it == expected.end() ? 0 : it->second);
	}

	TestCommon().Reset();
	bsp.LeakFile("maps/hole.map");
	EXPECT_EQ(Printed().rfind("writing maps/hole.lin...\n", 0), 0u) << Printed();
	const std::string written = DevFile("maps/hole.lin");
	EXPECT_EQ(written, ReadFile(std::string(NORV_SOURCE_ROOT) + "tests/tools/aas/fixtures/hole.lin"));
	// The search starts at the \r of the final line end, so it finds the newline before the last
	// line. That line is the flood's starting point, which makes the path run from the outside
	// back to the entity.
	EXPECT_EQ(written.substr(written.rfind('\n', written.size() - 2) + 1), "128.000000 128.000000 25.000000\r\n");
}

TEST_F(AASBSPPortals, ALeakFileThatCannotBeOpenedEndsTheCommand) {
	// a file where the folder should be
	std::ofstream(fs->Root() + "/plain") << "x";
	// Kept so that the second half of the test can put the real folder back.
	const std::string devPath = DevPath();
	// The path now names a plain file, under which no maps folder can be made, so opening the leak
	// file must fail.
	cvarSystem->SetCVarString("fs_devpath", (fs->Root() + "/plain").c_str());
	{
		zxBrushBSP bsp;
		BuildRoom(bsp, Room(true));
		zxMapFile map;
		AddEntities(map, "info_player_start", { ENTITY });
		EXPECT_FALSE(bsp.RemoveOutside(&map, 1, Classes({ "info_player_start" })));
		// The name has no extension here, and .lin is added; with "maps/hole.map" the extension is
		// replaced.
		EXPECT_EQ(ErrorOf([&] { bsp.LeakFile("maps/hole"); }), "Couldn't open maps/hole.lin\n");
	}
	// the tree of the failed run is gone; the next one writes its file
	cvarSystem->SetCVarString("fs_devpath", devPath.c_str());
	zxBrushBSP bsp;
	BuildRoom(bsp, Room(true));
	zxMapFile map;
	AddEntities(map, "info_player_start", { ENTITY });
	EXPECT_FALSE(bsp.RemoveOutside(&map, 1, Classes({ "info_player_start" })));
	bsp.LeakFile("maps/hole");
	EXPECT_NE(DevFile("maps/hole.lin"), "");
}

TEST_F(AASBSPPortals, NoLeakFileWithoutALeak) {
	zxBrushBSP bsp;
	BuildRoom(bsp, Room(false));
	zxMapFile map;
	AddEntities(map, "info_player_start", { ENTITY });
	ASSERT_TRUE(bsp.RemoveOutside(&map, 1, Classes({ "info_player_start" })));
	// Drops what the build and the flood printed, so that any output left comes from LeakFile.
	TestCommon().Reset();
	bsp.LeakFile("maps/room.map");
	EXPECT_EQ(Printed(), "");
	EXPECT_EQ(DevFile("maps/room.lin"), "");
}

TEST_F(AASBSPPortals, BrokenLinksAreFatal) {
	zxBrushBSPNode a, b, c;
	zxBrushBSPPortal *p = new zxBrushBSPPortal;
	p->AddToNodes(&a, &b);
	// The portal already bounds a and b. The call must fail before it touches a chain, as the two
	// counts below confirm.
	EXPECT_EQ(ErrorOf([&] { p->AddToNodes(&a, &c); }), "AddToNode: already included");
	EXPECT_EQ(ErrorOf([&] { p->RemoveFromNode(&c); }), "zxBrushBSPPortal::RemoveFromNode: portal not in node");
	EXPECT_EQ(PortalsOf(&a).size(), 1u) << "nothing changed";
	EXPECT_EQ(PortalsOf(&b).size(), 1u);
	// the nodes' destructors unlink it; the last one deletes it
}

TEST_F(AASBSPPortals, AnErrorRunThenAGoodOneFreeEverything) {
	{
		zxBrushBSP bsp;
		// Nothing was built, so there is no root node. The block ends this tree's life before the
		// good one starts.
		EXPECT_EQ(ErrorOf([&] { bsp.Portalize(); }), "empty BSP tree");
	}
	zxBrushBSP bsp;
	BuildRoom(bsp, Room(false));
	EXPECT_EQ(PortalLinkFault(bsp), "");
}

} // namespace
