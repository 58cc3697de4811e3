// Ledges: which floor edges become ledges, how collinear ones merge, the volume a ledge
// splits by, the leaves flagged along it and the debug ledge map.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/aas/AASCompiled.h"
#include "tests/tools/aas/AASRooms.h"
#include "tests/tools/aas/AASBSPChecks.h"

namespace {

using namespace aastest;

class AASLedges : public AASBuildTest {
protected:
	// Compiles maps/NAME from text; the build keeps its ledges and file.
	void Compile(zxAASBuild &build, const std::string &name, const std::string &text,
				 const zxAASSettings &settings) {
		AddMap(name, text);
		host.printed.clear();
		ASSERT_TRUE(build.Build(zxStr(("maps/" + name).c_str()), &settings)) << host.printed;
		ASSERT_NE(build.GetFile(), nullptr);
	}
};

TEST_F(AASLedges, ADropDeeperThanAStepIsALedgeAndExactlyAStepIsNot) {
	const struct {
		float height;
		int ledges;
	} cases[] = { { 0, 0 }, { 8, 0 }, { 14, 0 }, { 15, 1 }, { 48, 1 } }; // 0: every strip hangs into a wall
	for (const auto &c : cases) {
		SCOPED_TRACE(c.height);
		zxAASBuild build;
		const zxAASSettings settings = PlayerSettings();
		Compile(build, "platform", PlatformMap(c.height), settings);
		EXPECT_EQ(build.GetLedges().Num(), c.ledges) << "collinear rim pieces merge into one ledge";
		EXPECT_NE(host.printed.find("[Ledge Subdivision]\n"), std::string::npos);
		const std::vector<int> ledgeAreas = AreasWithFlag(*build.GetFile(), AREA_LEDGE);
		EXPECT_EQ(ledgeAreas.empty(), c.ledges == 0);
		for (const int a : ledgeAreas) {
			// the strip of platform within the box's reach of the rim (the rim at x 240 once
			// the platform is widened by the box)
			const zxBounds &b = build.GetFile()->GetArea(a).bounds;
			EXPECT_GE(b[0].x, 240 - 0.5f) << BoxText(b);
			EXPECT_LE(b[1].x, 256 + 0.5f) << BoxText(b);
			EXPECT_NEAR(b[0].z, c.height, 0.5f) << BoxText(b);
		}
	}
}

// A pillar 48 high in the middle of a room, its +x +y corner cut off by chamfer (the cut's
// edge on top is chamfer * sqrt(2) long, and stays so when the box widens the pillar).
std::string ChamferedPillarMap(float chamfer) {
	const float x1 = 320, y1 = 192;
	char cut[256];
	snprintf(cut, sizeof(cut), " ( 0.70710678 0.70710678 0 %.6f ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/base/wall\" 0 0 0\n",
			 -(x1 + y1 - chamfer) * 0.70710678);
	std::string pillar = BoxBrush(192, 64, 0, x1, y1, 48);
	pillar.insert(pillar.find("\n ( 1 0 0 -") + 1, cut);
	return MapText(RoomBrushes(0, 0, 0, 512, 256, 192) + pillar, PlayerStart(64, 128, 24));
}

TEST_F(AASLedges, AnEdgeShorterThanHalfAUnitIsNeverALedge) {
	const struct {
		float chamfer;
		int ledges;
	} cases[] = { { 0.3f, 4 }, { 1.0f, 5 } }; // cut edges of 0.42 and 1.41
	for (const auto &c : cases) {
		SCOPED_TRACE(c.chamfer);
		zxAASBuild build;
		Compile(build, "pillar", ChamferedPillarMap(c.chamfer), PlayerSettings());
		EXPECT_EQ(build.GetLedges().Num(), c.ledges);
	}
}

TEST_F(AASLedges, ThePlatformRimOfTheLedgeMapIsFlaggedWithinTheBoxsReach) {
	zxAASBuild build;
	Compile(build, "ledge", ReadDisk(NORV_SOURCE_ROOT "base/maps/ledge.map"), PlayerSettings());
	int onRim = 0;
	for (const int a : AreasWithFlag(*build.GetFile(), AREA_LEDGE)) {
		const zxBounds &b = build.GetFile()->GetArea(a).bounds;
		if (zxMath::Fabs(b[0].z - 48) > 0.5f) {
			continue; // along the ramp's side
		}
		// the rim at x 240 once the platform is widened, the box reaching 16 onto it
		EXPECT_GE(b[0].x, 240 - 0.5f) << BoxText(b);
		EXPECT_LE(b[1].x, 256 + 0.5f) << BoxText(b);
		onRim++;
	}
	EXPECT_GT(onRim, 0);
}

TEST_F(AASLedges, AStripSplitPastTheFixedWindingsSizeWarnsAndIsNoLedge) {
	zxBrushBSP bsp;
	std::vector<zxBounds> room;
	RoomBoxes(room, zxVec3(0, 0, 0), false);
	ASSERT_TRUE(BuildFloodedTree(bsp, BrushListOf(room), zxVec3(128, 128, 64)));
	zxBrushBSPNode *root = bsp.GetRootNode();
	ASSERT_TRUE(root->GetChild(0) && root->GetChild(1));
	// a polygon of the most points a fixed winding holds, in a plane holding the root plane's
	// normal, with only its first point in front: the back part would need one point more
	const zxPlane &split = root->GetPlane();
	const zxVec3 n = split.Normal();
	zxVec3 side = n.Cross(zxVec3(0, 0, 1));
	if (side.Normalize() < 0.5f) {
		side = zxVec3(1, 0, 0);
	}
	const float radius = 1000;
	const zxVec3 centre = n * (split.Dist() - radius + 0.5f);
	zxFixedWinding strip;
	for (int i = 0; i < MAX_POINTS_ON_WINDING; i++) {
		const float a = 2.0f * zxMath::PI * static_cast<float>(i) / MAX_POINTS_ON_WINDING;
		strip += centre + n * (radius * cosf(a)) + side * (radius * sinf(a));
	}
	zxAASBuild build;
	const zxAASSettings settings = PlayerSettings();
	build.SetSettings(&settings);
	// every point of the strip counts as reaching below the floor
	const zxPlane below(zxVec3(0, 0, 1), -1e6f);
	host.warnings.clear();
	EXPECT_FALSE(build.IsLedgeSide_r(root, &strip, below, n, centre, radius + 1));
	ASSERT_FALSE(Warnings().empty());
	EXPECT_NE(Warnings()[0].find("MAX_POINTS_ON_WINDING overflowed"), std::string::npos) << Warnings()[0];
}

TEST_F(AASLedges, ATreeWithoutFloorPortalsFindsNothingAndStaysAsItWas) {
	zxBrushBSP bsp;
	std::vector<zxBounds> room;
	RoomBoxes(room, zxVec3(0, 0, 0), false);
	ASSERT_TRUE(BuildFloodedTree(bsp, BrushListOf(room), zxVec3(128, 128, 64)));
	const size_t leaves = TreeLeaves(bsp).size();
	zxAASBuild build;
	const zxAASSettings settings = PlayerSettings();
	build.SetSettings(&settings);
	host.printed.clear();
	build.LedgeSubdivision(bsp);
	EXPECT_NE(host.printed.find("[Ledge Subdivision]\n\r     0 ledges\n\r     0 subdivisions\n"), std::string::npos)
		<< host.printed;
	EXPECT_EQ(TreeLeaves(bsp).size(), leaves);
	EXPECT_EQ(build.GetNumLedgeSubdivisions(), 0);
}

TEST_F(AASLedges, LeavesAlreadyFlaggedAsLedgesAreFloodedThroughButNotSplit) {
	for (const bool flagged : { false, true }) {
		SCOPED_TRACE(flagged);
		// the room with a platform 48 high over its +x half
		std::vector<zxBounds> boxes;
		RoomBoxes(boxes, zxVec3(0, 0, 0), false);
		boxes.push_back(zxBounds(zxVec3(128, 0, 0), zxVec3(256, 256, 48)));
		zxBrushBSP bsp;
		ASSERT_TRUE(BuildFloodedTree(bsp, BrushListOf(boxes), zxVec3(64, 128, 64)));
		zxAASBuild build;
		const zxAASSettings settings = PlayerSettings();
		build.SetSettings(&settings);
		build.GravitationalSubdivision(bsp);
		std::vector<zxBrushBSPNode *> leaves = TreeLeaves(bsp);
		if (flagged) {
			for (zxBrushBSPNode *leaf : leaves) {
				leaf->SetFlag(AREA_LEDGE);
			}
		}
		build.LedgeSubdivision(bsp);
		EXPECT_EQ(build.GetLedges().Num(), 1);
		EXPECT_EQ(build.GetNumLedgeSubdivisions() == 0, flagged);
		EXPECT_EQ(TreeLeaves(bsp).size() == leaves.size(), flagged);
		for (zxBrushBSPNode *leaf : TreeLeaves(bsp)) {
			EXPECT_FALSE(leaf->GetFlags() & NODE_VISITED) << "the flood's marks are cleared";
		}
	}
}

TEST_F(AASLedges, TheLedgeMapHoldsOneBrushPerLedge) {
	zxAASBuild build;
	zxAASSettings settings = PlayerSettings();
	settings.writeBrushMap = true;
	Compile(build, "ledgemap", PlatformMap(48), settings);
	build.Shutdown(); // closes the map
	const std::string map = fs->DiskFile("maps/ledgemap_aas48_ledge.map");
	ASSERT_FALSE(map.empty());
	size_t brushes = 0;
	for (size_t at = map.find("brushDef3"); at != std::string::npos; at = map.find("brushDef3", at + 1)) {
		brushes++;
	}
	EXPECT_EQ(brushes, 1u);
	EXPECT_NE(map.find("textures/base_trim/bluetex4q_ed"), std::string::npos);
}

TEST_F(AASLedges, CollinearEdgesThatTouchMergeAndABridgeJoinsTwoLedges) {
	const struct {
		const char *name;
		std::vector<std::pair<zxVec3, zxVec3>> edges;
		std::vector<std::pair<zxVec3, zxVec3>> ledges;
	} cases[] = {
		{ "touching", { { zxVec3(0, 0, 0), zxVec3(0, 64, 0) }, { zxVec3(0, 64, 0), zxVec3(0, 128, 0) } },
		  { { zxVec3(0, 0, 0), zxVec3(0, 128, 0) } } },
		{ "overlapping", { { zxVec3(0, 0, 0), zxVec3(0, 64, 0) }, { zxVec3(0, 32, 0), zxVec3(0, 96, 0) } },
		  { { zxVec3(0, 0, 0), zxVec3(0, 96, 0) } } },
		{ "apart on one line", { { zxVec3(0, 0, 0), zxVec3(0, 64, 0) }, { zxVec3(0, 65, 0), zxVec3(0, 128, 0) } },
		  { { zxVec3(0, 0, 0), zxVec3(0, 64, 0) }, { zxVec3(0, 65, 0), zxVec3(0, 128, 0) } } },
		{ "a step higher", { { zxVec3(0, 0, 0), zxVec3(0, 64, 0) }, { zxVec3(0, 64, 1), zxVec3(0, 128, 1) } },
		  { { zxVec3(0, 0, 0), zxVec3(0, 64, 0) }, { zxVec3(0, 64, 1), zxVec3(0, 128, 1) } } },
		{ "a bridge", { { zxVec3(0, 0, 0), zxVec3(0, 32, 0) }, { zxVec3(0, 64, 0), zxVec3(0, 96, 0) },
						{ zxVec3(0, 32, 0), zxVec3(0, 64, 0) } },
		  { { zxVec3(0, 0, 0), zxVec3(0, 96, 0) } } },
	};
	const zxAASSettings settings = PlayerSettings();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		zxAASBuild build;
		build.SetSettings(&settings);
		for (const auto &e : c.edges) {
			build.AddLedge(e.first, e.second, nullptr);
		}
		ASSERT_EQ(build.GetLedges().Num(), static_cast<int>(c.ledges.size()));
		for (int i = 0; i < build.GetLedges().Num(); i++) {
			EXPECT_EQ(build.GetLedges()[i].start, c.ledges[static_cast<size_t>(i)].first);
			EXPECT_EQ(build.GetLedges()[i].end, c.ledges[static_cast<size_t>(i)].second);
		}
	}
}

TEST(AASLedge, BevelsGiveSixPlanesToAnAxialLedgeAndEightToASlantedOne) {
	const struct {
		zxVec3 start, end;
		int expanded, split, planes;
	} cases[] = {
		{ zxVec3(0, 0, 0), zxVec3(0, 100, 0), 3, 4, 6 },
		{ zxVec3(0, 0, 0), zxVec3(0.005f, 100, 0), 3, 4, 6 },
		{ zxVec3(0, 0, 0), zxVec3(50, 100, 0), 5, 6, 8 },
	};
	const zxVec3 down(0, 0, -1);
	for (const auto &c : cases) {
		zxLedge ledge(c.start, c.end, down, nullptr);
		EXPECT_EQ(ledge.numPlanes, 4);
		ledge.CreateBevels(down);
		EXPECT_EQ(ledge.numExpandedPlanes, c.expanded);
		EXPECT_EQ(ledge.numSplitPlanes, c.split);
		EXPECT_EQ(ledge.numPlanes, c.planes);
		ledge.Expand(zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 16, 72)), 14);
		// the volume: the floor side of the line within the box's reach, 1 below to 14 above
		const zxVec3 mid = (c.start + c.end) * 0.5f;
		const zxVec3 across = ledge.planes[c.expanded].Normal(); // away from the floor
		const auto inside = [&](const zxVec3 &p) {
			for (int i = 0; i < ledge.numPlanes; i++) {
				if (ledge.planes[i].Distance(p) > 0.01f) {
					return false;
				}
			}
			return true;
		};
		EXPECT_TRUE(inside(mid - across * 8 + zxVec3(0, 0, 10)));
		EXPECT_FALSE(inside(mid + across * 1));
		EXPECT_FALSE(inside(mid - across * 40));
		EXPECT_FALSE(inside(mid + zxVec3(0, 0, 15)));
		EXPECT_FALSE(inside(mid + zxVec3(0, 0, -2)));
	}
}

TEST(AASLedge, PointsAddedOnlyLengthenTheLineAndChoppingKeepsWhatIsInside) {
	const zxVec3 down(0, 0, -1);
	zxLedge ledge(zxVec3(0, 0, 0), zxVec3(0, 64, 0), down, nullptr);
	EXPECT_TRUE(ledge.PointBetweenBounds(zxVec3(0, 32, 0)));
	EXPECT_TRUE(ledge.PointBetweenBounds(zxVec3(0, 64.05f, 0)));
	EXPECT_FALSE(ledge.PointBetweenBounds(zxVec3(0, 65, 0)));
	ledge.AddPoint(zxVec3(0, 32, 0));
	EXPECT_EQ(ledge.start, zxVec3(0, 0, 0));
	EXPECT_EQ(ledge.end, zxVec3(0, 64, 0));
	ledge.AddPoint(zxVec3(0, 96, 0));
	ledge.AddPoint(zxVec3(0, -32, 0));
	EXPECT_EQ(ledge.start, zxVec3(0, -32, 0));
	EXPECT_EQ(ledge.end, zxVec3(0, 96, 0));

	ledge.CreateBevels(down);
	ledge.Expand(zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 16, 72)), 14);
	zxWinding far(4);
	far.SetNumPoints(0);
	for (const zxVec3 &p : { zxVec3(100, 0, 0), zxVec3(200, 0, 0), zxVec3(200, 64, 0), zxVec3(100, 64, 0) }) {
		far.AddPoint(p);
	}
	EXPECT_EQ(ledge.ChopWinding(&far), nullptr);
	zxWinding floor(4);
	floor.SetNumPoints(0);
	for (const zxVec3 &p : { zxVec3(-100, -100, 0), zxVec3(100, -100, 0), zxVec3(100, 200, 0), zxVec3(-100, 200, 0) }) {
		floor.AddPoint(p);
	}
	zxWinding *chopped = ledge.ChopWinding(&floor);
	ASSERT_NE(chopped, nullptr);
	zxBounds b;
	chopped->GetBounds(b);
	delete chopped;
	// 16 to one side of the line, along it and 16 past both ends
	const float side = ledge.planes[0].Normal().x > 0 ? 1.0f : -1.0f;
	EXPECT_NEAR(side > 0 ? b[1].x : -b[0].x, 16, 0.01f) << BoxText(b);
	EXPECT_NEAR(side > 0 ? b[0].x : -b[1].x, 0, 0.01f) << BoxText(b);
	EXPECT_NEAR(b[0].y, -48, 0.01f);
	EXPECT_NEAR(b[1].y, 112, 0.01f);
}

} // namespace
