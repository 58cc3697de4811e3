// Queries of the area tree on hand-built files: centres and bounds, point and bounds
// lookups, pushing points into areas, traces with their stops, splits and stack limit,
// reachable goals, and an oracle on a generated box split.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/aas/support/AASTestFile.h"
#include "tests/support/TestHost.h"
#include "zxlib/math/Random.h"

namespace {

const zxVec3 X(1, 0, 0);
const zxVec3 Z(0, 0, 1);

// Two rooms side by side inside a solid shell: area 1 holds x < 32, area 2 x >= 32, of the
// cube 0..64. Node 7 splits them.
class Rooms {
public:
	Rooms() {
		file.AddBoxArea(zxBounds(zxVec3(0, 0, 0), zxVec3(32, 64, 64)));
		file.AddBoxArea(zxBounds(zxVec3(32, 0, 0), zxVec3(64, 64, 64)));
		file.AddBoxShell(zxBounds(zxVec3(0, 0, 0), zxVec3(64, 64, 64)), 7);
		split = file.AddPlane(X, 32);
		file.AddNode(split, -2, -1);
	}
	zxAASTestFile file;
	int split;
};

class AASQueries : public ::testing::Test {
protected:
	void SetUp() override { TestCommon().Reset(); }
};

TEST_F(AASQueries, CentresAndBoundsOfEdgesFacesAndAreas) {
	zxAASTestFile file;
	const int a = file.AddVertex(zxVec3(0, 0, 0));
	const int b = file.AddVertex(zxVec3(10, -5, 2));
	const int edge = file.EdgeRef(a, b);
	for (int e : { edge, -edge }) {
		const zxBounds bounds = file.EdgeBounds(e);
		EXPECT_EQ(bounds[0], zxVec3(0, -5, 0));
		EXPECT_EQ(bounds[1], zxVec3(10, 0, 2));
	}
	EXPECT_EQ(file.EdgeCenter(edge), zxVec3(5, -2.5f, 1));

	// No edges: the origin and the cleared box; no faces: the origin.
	const int bare = file.AddFace(0, 0, {}, 0, 0);
	EXPECT_EQ(file.FaceCenter(bare), vec3_origin);
	EXPECT_TRUE(file.FaceBounds(bare).IsCleared());
	EXPECT_EQ(file.FaceBounds(bare)[0].x, 1e30f);
	const int empty = file.AddArea(0, 0, {});
	EXPECT_EQ(file.AreaCenter(empty), vec3_origin);
	EXPECT_TRUE(file.AreaBounds(empty).IsCleared());

	// A box area: the face centres are the start vertices' mean, whatever the edge signs.
	const zxBounds box(zxVec3(2, 4, 6), zxVec3(12, 8, 10));
	const int area = file.AddBoxArea(box);
	EXPECT_EQ(file.AreaCenter(area), zxVec3(7, 6, 8));
	EXPECT_EQ(file.AreaBounds(area)[0], box[0]);
	EXPECT_EQ(file.AreaBounds(area)[1], box[1]);
	const int floorRef = file.GetFaceIndex(file.GetArea(area).firstFace + 4);
	EXPECT_EQ(file.FaceCenter(floorRef), zxVec3(7, 6, 6));
	EXPECT_EQ(file.AreaContentsTravelFlags(area), TFL_AIR);
	file.Areas()[area].contents = AREACONTENTS_WATER;
	EXPECT_EQ(file.AreaContentsTravelFlags(area), TFL_WATER);
}

TEST_F(AASQueries, PointsFindTheirAreaFrontOnThePlaneAndSolidOutside) {
	Rooms r;
	const struct {
		zxVec3 p;
		int area;
	} cases[] = {
		{ zxVec3(10, 10, 10), 1 }, { zxVec3(40, 10, 10), 2 }, { zxVec3(32, 10, 10), 2 },
		{ zxVec3(31.99f, 10, 10), 1 }, { zxVec3(0, 0, 0), 1 }, { zxVec3(-0.01f, 10, 10), 0 },
		{ zxVec3(64.5f, 10, 10), 0 }, { zxVec3(10, 10, 70), 0 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(r.file.PointAreaNum(c.p), c.area) << c.p.x << " " << c.p.z;
	}
	EXPECT_EQ(r.file.MaxTreeDepth(), 7);
}

TEST_F(AASQueries, TracesStopAtBlockingAreasAndSolid) {
	Rooms r;
	r.file.Areas()[2].flags |= AREA_GAP;
	r.file.Areas()[2].travelFlags = TFL_WATER;
	const zxVec3 a(10, 32, 32), b(50, 32, 32);
	const struct {
		const char *name;
		zxVec3 start, end;
		int flags, travelFlags, getOutOfSolid;
		bool stopped;
		float fraction;
		zxVec3 endpos;
		int planeNum; // -1: the split plane, -2: it reversed
		int lastArea, blocking, numAreas;
	} cases[] = {
		{ "same area", a, zxVec3(20, 40, 30), 0, 0, 0, false, 1.0f, zxVec3(20, 40, 30), 0, 1, 0, 1 },
		{ "both areas", a, b, 0, 0, 0, false, 1.0f, b, 0, 2, 0, 2 },
		{ "blocked by flags", a, b, AREA_GAP, 0, 0, true, 0.546875f, zxVec3(31.875f, 32, 32), -2, 1, 2, 1 },
		{ "blocked by travel flags", a, b, 0, TFL_WATER, 0, true, 0.546875f, zxVec3(31.875f, 32, 32), -2, 1, 2, 1 },
		{ "the other way", b, a, 0, 0, 0, false, 1.0f, a, 0, 1, 0, 2 },
		{ "start in a blocking area", b, a, AREA_GAP, 0, 0, true, 0.0f, b, 0, 0, 2, 0 },
		{ "into solid", a, zxVec3(-10, 32, 32), 0, 0, 0, true, 0.49375f, zxVec3(0.125f, 32, 32),
		  -1, 1, 0, 1 },
		{ "from solid", zxVec3(-10, 32, 32), a, 0, 0, 0, true, 0.0f, zxVec3(-10, 32, 32), 0, 0, 0, 0 },
		{ "out of solid", zxVec3(-10, 32, 32), a, 0, 0, 1, false, 1.0f, a, 0, 1, 0, 1 },
		{ "all solid", zxVec3(-10, 32, 32), zxVec3(-20, 32, 32), 0, 0, 1, false, 0.0f, zxVec3(-10, 32, 32), 0, 0, 0, 0 },
	};
	const int planeOfX0 = r.file.AddPlane(X, 0);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		int areas[4] = { -1, -1, -1, -1 };
		zxVec3 points[4];
		aasTrace_t t;
		t.flags = c.flags;
		t.travelFlags = c.travelFlags;
		t.getOutOfSolid = c.getOutOfSolid;
		t.maxAreas = 4;
		t.areas = areas;
		t.points = points;
		EXPECT_EQ(r.file.Trace(t, c.start, c.end), c.stopped);
		EXPECT_NEAR(t.fraction, c.fraction, 1e-5f);
		EXPECT_NEAR((t.endpos - c.endpos).Length(), 0.0f, 1e-4f);
		const int plane = c.planeNum == -1 ? planeOfX0 : (c.planeNum == -2 ? r.split ^ 1 : c.planeNum);
		EXPECT_EQ(t.planeNum, plane);
		EXPECT_EQ(t.lastAreaNum, c.lastArea);
		EXPECT_EQ(t.blockingAreaNum, c.blocking);
		EXPECT_EQ(t.numAreas, c.numAreas);
		if (c.numAreas > 0) {
			EXPECT_EQ(areas[0], c.start.x < 0 ? 1 : r.file.PointAreaNum(c.start));
			EXPECT_EQ(areas[c.numAreas], -1);
		}
	}

	// Coming back from area 2 into a blocking area 1: stopped 0.125 before the split, the
	// plane kept as it faces the line.
	r.file.Areas()[1].flags |= AREA_LEDGE;
	aasTrace_t back;
	back.flags = AREA_LEDGE;
	EXPECT_TRUE(r.file.Trace(back, b, a));
	EXPECT_EQ(back.endpos, zxVec3(32.125f, 32, 32));
	EXPECT_EQ(back.planeNum, r.split);
	EXPECT_EQ(back.blockingAreaNum, 1);

	// The entry point out of solid is recorded where the split put it.
	int areas[2];
	zxVec3 points[2];
	aasTrace_t out;
	out.getOutOfSolid = 1;
	out.maxAreas = 2;
	out.areas = areas;
	out.points = points;
	r.file.Trace(out, zxVec3(-10, 32, 32), a);
	EXPECT_EQ(areas[0], 1);
	EXPECT_NEAR(points[0].x, -0.125f, 1e-5f);

	// No room for areas: none recorded, the last one still known.
	aasTrace_t none;
	none.areas = areas;
	areas[0] = -7;
	EXPECT_FALSE(r.file.Trace(none, a, b));
	EXPECT_EQ(none.numAreas, 0);
	EXPECT_EQ(none.lastAreaNum, 2);
	EXPECT_EQ(areas[0], -7);
}

TEST_F(AASQueries, SplitsCloseToThePlaneKeepATinyFraction) {
	Rooms r;
	r.file.Areas()[2].flags |= AREA_GAP;
	r.file.Areas()[1].flags |= AREA_LEDGE;
	// Starts 0.11 from the split, on either side: the offset would put the split behind them.
	const struct {
		zxVec3 start, end;
		int flags;
	} cases[] = {
		{ zxVec3(31.89f, 32, 32), zxVec3(40, 32, 32), AREA_GAP },
		{ zxVec3(32.11f, 32, 32), zxVec3(20, 32, 32), AREA_LEDGE },
	};
	for (const auto &c : cases) {
		aasTrace_t t;
		t.flags = c.flags;
		EXPECT_TRUE(r.file.Trace(t, c.start, c.end));
		const zxVec3 expected = c.start + (c.end - c.start) * static_cast<float>(0.001);
		EXPECT_EQ(t.endpos, expected);
		EXPECT_NEAR(t.fraction, 0.001f, 1e-6f);
	}
}

// A chain of nodes, each plane (x = depth - i) splitting the part of the line still ahead
// of it, so that every split pushes one more entry.
zxAASTestFile *NestedChain(int depth) {
	zxAASTestFile *file = new zxAASTestFile;
	file->AddArea(0, 0, {});
	for (int i = 1; i <= depth; i++) {
		const int plane = file->AddPlane(X, static_cast<float>(depth + 1 - i));
		file->AddNode(plane, -1, i < depth ? i + 1 : -1);
	}
	return file;
}

TEST_F(AASQueries, DeepTreesOverflowTheTraceStack) {
	std::unique_ptr<zxAASTestFile> fits(NestedChain(120));
	aasTrace_t t;
	EXPECT_FALSE(fits->Trace(t, zxVec3(0, 0, 0), zxVec3(200, 0, 0)));
	EXPECT_EQ(t.lastAreaNum, 1);
	EXPECT_EQ(fits->MaxTreeDepth(), 120);

	std::unique_ptr<zxAASTestFile> deep(NestedChain(130));
	EXPECT_THROW(deep->Trace(t, zxVec3(0, 0, 0), zxVec3(200, 0, 0)), zxException);
	ASSERT_FALSE(TestCommon().errors.empty());
	EXPECT_EQ(TestCommon().errors.back(), "zxAASFileLocal::Trace: stack overflow\n");
	EXPECT_EQ(deep->MaxTreeDepth(), 130);
}

TEST_F(AASQueries, FilesWithoutInnerNodesAreAllSolid) {
	zxAASTestFile file;
	file.AddBoxArea(zxBounds(zxVec3(0, 0, 0), zxVec3(8, 8, 8)));
	EXPECT_EQ(file.PointAreaNum(zxVec3(1, 1, 1)), 0);
	EXPECT_EQ(file.BoundsReachableAreaNum(zxBounds(zxVec3(-100, -100, -100), zxVec3(100, 100, 100)), ~0, 0), 0);
	EXPECT_EQ(file.MaxTreeDepth(), 0);
	aasTrace_t t;
	EXPECT_TRUE(file.Trace(t, zxVec3(1, 1, 1), zxVec3(5, 5, 5)));
	EXPECT_EQ(t.fraction, 0.0f);
	EXPECT_EQ(t.endpos, zxVec3(1, 1, 1));
	EXPECT_EQ(file.PointReachableAreaNum(zxVec3(1, 1, 1), zxBounds(zxVec3(-9, -9, -9), zxVec3(9, 9, 9)), ~0, 0), 0);
}

// A floor at z = 0 with area 1 above it up to 100, area 2 above that; solid below.
class Floors {
public:
	Floors() {
		file.AddBoxArea(zxBounds(zxVec3(-64, -64, 0), zxVec3(64, 64, 100)), AREA_FLOOR | AREA_REACHABLE_WALK);
		file.AddBoxArea(zxBounds(zxVec3(-64, -64, 100), zxVec3(64, 64, 200)), AREA_GAP);
		file.AddNode(file.AddPlane(Z, 100), -2, 2);
		file.AddNode(file.AddPlane(Z, 0), -1, 0);
	}
	zxAASTestFile file;
};

TEST_F(AASQueries, ReachableAreasNearPointsAndInsideBounds) {
	Floors f;
	const zxBounds search(zxVec3(-16, -16, -120), zxVec3(16, 16, 120));
	const struct {
		const char *name;
		zxVec3 p;
		int flags, exclude;
		int area;
	} cases[] = {
		{ "inside", zxVec3(0, 0, 50), AREA_FLOOR, 0, 1 },
		{ "inside the other", zxVec3(0, 0, 150), AREA_GAP, 0, 2 },
		{ "in solid just below", zxVec3(0, 0, -20), AREA_FLOOR, 0, 1 },
		{ "probe down from above", zxVec3(0, 0, 110), AREA_FLOOR, 0, 1 },
		{ "deep in solid: the bounds steps", zxVec3(0, 0, -100), AREA_FLOOR, 0, 1 },
		{ "deeper than the search", zxVec3(0, 0, -125), AREA_FLOOR, 0, 0 },
		{ "excluded", zxVec3(0, 0, 50), AREA_FLOOR, TFL_AIR, 0 },
		{ "no flags", zxVec3(0, 0, 50), 0, 0, 0 },
	};
	f.file.Areas()[1].travelFlags = TFL_AIR;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(f.file.PointReachableAreaNum(c.p, search, c.flags, c.exclude), c.area);
	}

	// Bounds: the first qualifying area touched, the back side searched first.
	const zxBounds both(zxVec3(-1, -1, 90), zxVec3(1, 1, 110));
	EXPECT_EQ(f.file.BoundsReachableAreaNum(both, AREA_FLOOR | AREA_GAP, 0), 1);
	EXPECT_EQ(f.file.BoundsReachableAreaNum(both, AREA_GAP, 0), 2);
	EXPECT_EQ(f.file.BoundsReachableAreaNum(both, AREA_FLOOR | AREA_GAP, TFL_AIR), 2);
	EXPECT_EQ(f.file.BoundsReachableAreaNum(zxBounds(zxVec3(-1, -1, 100.05f), zxVec3(1, 1, 110)), AREA_FLOOR, 0), 1);
	EXPECT_EQ(f.file.BoundsReachableAreaNum(zxBounds(zxVec3(-1, -1, 100.2f), zxVec3(1, 1, 110)), AREA_FLOOR, 0), 0);
	EXPECT_EQ(f.file.BoundsReachableAreaNum(zxBounds(zxVec3(-1, -1, -50), zxVec3(1, 1, -0.2f)), ~0, 0), 0);
}

TEST_F(AASQueries, PointsArePushedOntoTheAreasFacePlanes) {
	zxAASTestFile file;
	const int area = file.AddBoxArea(zxBounds(zxVec3(0, 0, 0), zxVec3(10, 10, 10)));
	const int bare = file.AddArea(0, 0, {});
	const struct {
		zxVec3 in, out;
	} cases[] = {
		{ zxVec3(5, 5, 5), zxVec3(5, 5, 5) },
		{ zxVec3(-3, 5, 12), zxVec3(0, 5, 10) },
		{ zxVec3(20, -1, 5), zxVec3(10, 0, 5) },
	};
	for (const auto &c : cases) {
		zxVec3 p = c.in;
		file.PushPointIntoAreaNum(area, p);
		EXPECT_EQ(p, c.out);
		p = c.in;
		file.PushPointIntoAreaNum(bare, p);
		EXPECT_EQ(p, c.in);
	}
}

TEST_F(AASQueries, ReachableGoalsSitOnTheFloorBelowTheFloorFaces) {
	Rooms r;
	zxAASTestFile &file = r.file;
	// Area 1 is walkable with its floor face at z = 0; area 2 liquid; a third unreachable.
	file.Areas()[2].flags |= AREA_LIQUID;
	EXPECT_EQ(file.AreaReachableGoal(1), zxVec3(16, 32, 0.125f));
	EXPECT_EQ(file.AreaReachableGoal(2), file.AreaCenter(2));
	file.Areas()[1].flags = AREA_FLOOR;
	EXPECT_EQ(file.AreaReachableGoal(1), zxVec3(16, 32, 32));
	// Without floor faces the mean is the origin: the goal is the floor point below it.
	file.Areas()[1].flags = AREA_REACHABLE_FLY;
	for (int i = 0; i < 6; i++) {
		file.Faces()[file.GetFaceIndex(file.GetArea(1).firstFace + i)].flags = FACE_SOLID;
	}
	EXPECT_EQ(file.AreaReachableGoal(1), zxVec3(0, 0, 0.125f));

	file.FinishAreas();
	EXPECT_EQ(file.GetArea(2).center, file.AreaCenter(2));
	EXPECT_EQ(file.GetArea(2).bounds[0], zxVec3(32, 0, 0));
	EXPECT_EQ(file.GetArea(2).bounds[1], zxVec3(64, 64, 64));
	EXPECT_EQ(file.GetArea(1).center, zxVec3(0, 0, 0.125f));
}

// The generated split against a scan of every area's face planes.
TEST_F(AASQueries, TreeLookupsAgreeWithABruteForceScan) {
	const zxAASBoxSplit split(2000, 70);
	ASSERT_EQ(split.file.GetNumAreas(), 2001);
	zxRandom random(1234);
	auto fine = [&]() { return (random.RandomInt() * 32768.0f + random.RandomInt()) / (32768.0f * 32768.0f); };
	auto randomPoint = [&]() {
		// A margin outside the box on each side: those points are solid.
		return zxVec3(fine() * 4200.0f - 52.0f, fine() * 4200.0f - 52.0f, fine() * 1100.0f - 38.0f);
	};
	int mismatches = 0;
	int solid = 0;
	for (int i = 0; i < 20000; i++) {
		const zxVec3 p = randomPoint();
		const int area = split.file.PointAreaNum(p);
		const int brute = split.BruteForceAreaNum(p);
		// A point exactly on a plane between two leaves is held by both (the tree takes the front).
		if (brute != 0 && split.ClearanceInArea(brute, p) == 0.0f) {
			continue;
		}
		mismatches += area != brute;
		solid += area == 0;
	}
	EXPECT_EQ(mismatches, 0);
	EXPECT_GT(solid, 100);

	// A trace ends in the area that holds its end point, a little way back along the line.
	int checked = 0;
	mismatches = 0;
	for (int i = 0; i < 2000; i++) {
		const zxVec3 start = randomPoint();
		const zxVec3 end = randomPoint();
		aasTrace_t t;
		split.file.Trace(t, start, end);
		if (t.lastAreaNum == 0) {
			continue;
		}
		zxVec3 dir = end - start;
		dir.Normalize();
		const zxVec3 back = t.endpos - dir * 0.2f;
		const int expected = split.file.PointAreaNum(back);
		// Ends within the nudge of a plane they crossed are left out: the nudge crosses back.
		if (expected == 0 || split.ClearanceInArea(split.BruteForceAreaNum(back), back) < 0.25f) {
			continue;
		}
		checked++;
		mismatches += t.lastAreaNum != expected;
	}
	EXPECT_EQ(mismatches, 0);
	EXPECT_GT(checked, 1000);
}

} // namespace
