// Triangle-group optimisation: which shapes come back with how many triangles, that the region
// covered stays the same and is covered once, what it warns and prints, and the table limits.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/support/PlanarTriangles.h"
#include "tests/tools/dmap/DmapTest.h"

namespace dmaptest {
namespace {

using Corners = std::vector<std::vector<zxVec3>>;

// Triangles from the centre to each pair of neighbours of a ring listed counter-clockwise seen
// from above, wound as the compiler winds faces looking down (clockwise).
Corners Fan(const zxVec3 &centre, const std::vector<zxVec3> &ring, bool closed) {
	Corners tris;
	const size_t n = ring.size();
	for (size_t i = 0; i + 1 < n + (closed ? 1 : 0); i++) {
		tris.push_back({ centre, ring[(i + 1) % n], ring[i] });
	}
	return tris;
}

// The plane facing up; what looks clockwise from above is a front face of it.
const zxPlane UP(0, 0, 1, 0);

// Inside the triangle of either winding, more than margin from its sides.
bool Inside(const zxVec3 *c, const zxVec3 &p, double margin) {
	return testsupport::PlanarInside(c, p) && !testsupport::PlanarNearAnEdge(c, p, margin);
}

bool NearAnEdge(const zxVec3 *c, const zxVec3 &p, double margin) {
	return testsupport::PlanarNearAnEdge(c, p, margin);
}

class DmapOptimize : public DmapGroupTest {
protected:
	void SetUp() override {
		DmapGroupTest::SetUp();
		up = FindFloatPlane(UP);
	}
	optimizeGroup_t *Flat(const Corners &tris) { return Group(tris, nullptr, nullptr, up); }

	// Seeded points away from every edge lie in exactly one output triangle when they lie in
	// an input one, else in none; the outputs face the group's plane.
	static void ExpectSameRegionCoveredOnce(const Corners &in, const optimizeGroup_t *g, int points = 400) {
		zxBounds bounds;
		bounds.Clear();
		for (const auto &t : in) {
			for (const zxVec3 &c : t) {
				bounds.AddPoint(c);
			}
		}
		std::mt19937 rng(50);
		std::uniform_real_distribution<float> ux(bounds[0].x - 2, bounds[1].x + 2);
		std::uniform_real_distribution<float> uy(bounds[0].y - 2, bounds[1].y + 2);
		const double margin = 0.1; // more than the snap to the 1/32 grid moves a corner
		int tested = 0;
		for (int k = 0; k < points; k++) {
			const zxVec3 p(ux(rng), uy(rng), 0);
			bool near = false;
			bool inInput = false;
			for (const auto &t : in) {
				near |= NearAnEdge(t.data(), p, margin);
				inInput |= Inside(t.data(), p, margin);
			}
			int covering = 0;
			for (const mapTri_t *t = g->triList; t != nullptr; t = t->next) {
				const zxVec3 c[3] = { t->v[0].xyz, t->v[1].xyz, t->v[2].xyz };
				near |= NearAnEdge(c, p, margin);
				covering += Inside(c, p, margin);
			}
			if (near) {
				continue;
			}
			tested++;
			EXPECT_EQ(covering, inInput ? 1 : 0) << "at " << p.x << " " << p.y;
		}
		EXPECT_GT(tested, points / 2);
		for (const mapTri_t *t = g->triList; t != nullptr; t = t->next) {
			zxPlane plane;
			PlaneForTri(t, plane);
			// the last snap to the grid may turn a sliver made at a crossing over
			if (MapTriArea(t) > 0.5f) {
				EXPECT_GT(plane.Normal() * UP.Normal(), 0.99f);
			}
			EXPECT_EQ(t->planeNum, g->planeNum);
		}
	}
	static bool HasCorner(const optimizeGroup_t *g, const zxVec3 &p) {
		for (const mapTri_t *t = g->triList; t != nullptr; t = t->next) {
			for (int i = 0; i < 3; i++) {
				if ((t->v[i].xyz - p).Length() < 0.05f) {
					return true;
				}
			}
		}
		return false;
	}
	int up = 0;
};

std::vector<zxVec3> RegularPolygon(int k, float radius, const zxVec3 &centre) {
	std::vector<zxVec3> ring;
	for (int i = 0; i < k; i++) {
		const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / static_cast<float>(k);
		ring.push_back(centre + zxVec3(std::cos(a), std::sin(a), 0) * radius);
	}
	return ring;
}

const std::vector<zxVec3> SQUARE = { zxVec3(0, 0, 0), zxVec3(64, 0, 0), zxVec3(64, 64, 0), zxVec3(0, 64, 0) };

TEST_F(DmapOptimize, ShapesComeBackWithFewerTrianglesOverTheSameRegion) {
	const zxVec3 c(128, 128, 0);
	struct {
		const char *what;
		Corners tris;
		int out;
		std::vector<zxVec3> corners; // the output has these
		std::vector<zxVec3> gone;    // and not these
	} cases[] = {
		{ "a square of two triangles", Fan(SQUARE[0], { SQUARE[1], SQUARE[2], SQUARE[3] }, false), 2, SQUARE, {} },
		{ "a pentagon fan around its centre", Fan(c, RegularPolygon(5, 64, c), true), 3, RegularPolygon(5, 64, c), { c } },
		{ "an octagon fan around its centre", Fan(c, RegularPolygon(8, 64, c), true), 6, RegularPolygon(8, 64, c), { c } },
		{ "a square fan around a corner in the middle of each side",
			Fan(zxVec3(32, 32, 0), { zxVec3(0, 0, 0), zxVec3(32, 0, 0), zxVec3(64, 0, 0), zxVec3(64, 32, 0), zxVec3(64, 64, 0),
									   zxVec3(32, 64, 0), zxVec3(0, 64, 0), zxVec3(0, 32, 0) }, true),
			2, SQUARE, { zxVec3(32, 0, 0), zxVec3(32, 32, 0), zxVec3(0, 32, 0) } },
		{ "a corner on a straight side",
			Fan(zxVec3(32, 0, 0), { zxVec3(64, 0, 0), zxVec3(64, 64, 0), zxVec3(0, 64, 0), zxVec3(0, 0, 0) }, false), 2, SQUARE,
			{ zxVec3(32, 0, 0) } },
		{ "two overlapping triangles meet at new corners where their edges cross",
			{ { zxVec3(0, 0, 0), zxVec3(0, 64, 0), zxVec3(64, 0, 0) }, { zxVec3(16, 16, 0), zxVec3(16, 80, 0), zxVec3(80, 16, 0) } },
			-1, { zxVec3(48, 16, 0), zxVec3(16, 48, 0) }, {} },
		// the crossings on the first one's long side fall on one line, apart: the rounding side
		// tests found them crossing and left a hole
		{ "three overlapping triangles with crossings in a row",
			{ { zxVec3(0, -32, 0), zxVec3(257, 257, 0), zxVec3(321, 257, 0) },
				{ zxVec3(257, -255, 0), zxVec3(257, 257, 0), zxVec3(287.25f, 257, 0) },
				{ zxVec3(0, 1, 0), zxVec3(0, 257, 0), zxVec3(257, 0, 0) } },
			-1, {}, {} },
	};
	for (const auto &k : cases) {
		SCOPED_TRACE(k.what);
		optimizeGroup_t *g = Flat(k.tris);
		OptimizeGroupList(g);
		if (k.out >= 0) {
			EXPECT_EQ(CountTriList(g->triList), k.out);
		}
		EXPECT_EQ(g->regeneratedTris, nullptr);
		for (const zxVec3 &p : k.corners) {
			EXPECT_TRUE(HasCorner(g, p)) << p.x << " " << p.y;
		}
		for (const zxVec3 &p : k.gone) {
			EXPECT_FALSE(HasCorner(g, p)) << p.x << " " << p.y;
		}
		ExpectSameRegionCoveredOnce(k.tris, g);
	}
	// the union of the overlapping pair, each triangle 2048 and their overlap 512
	EXPECT_NEAR(Area(made[made.size() - 2]), 3584.0, 0.5);
}

TEST_F(DmapOptimize, ACornerWithinATenthOfAStraightSideGoes) {
	// outside the square and inside it; 0.1 snaps to 0.09375 and goes with its two edges, 0.2
	// snaps to 0.1875 and stays in the outline
	const struct {
		float off;
		float snapped;
		int out;
	} cases[] = { { 0.1f, -0.09375f, 2 }, { -0.1f, 0.09375f, 2 }, { 0.2f, -0.1875f, 3 }, { -0.2f, 0.1875f, 3 } };
	for (const auto &k : cases) {
		SCOPED_TRACE(k.off);
		optimizeGroup_t *g =
			Flat(Fan(zxVec3(32, -k.off, 0), { zxVec3(64, 0, 0), zxVec3(64, 64, 0), zxVec3(0, 64, 0), zxVec3(0, 0, 0) }, false));
		OptimizeGroupList(g);
		EXPECT_EQ(CountTriList(g->triList), k.out);
		EXPECT_EQ(HasCorner(g, zxVec3(32, k.snapped, 0)), k.out == 3);
		for (const zxVec3 &corner : SQUARE) {
			EXPECT_TRUE(HasCorner(g, corner));
		}
	}
}

TEST_F(DmapOptimize, NothingToDoPrintsNothingAndABackwardsTriangleGivesNoneAndAWarning) {
	dmapGlobals.verbose = true;
	host.printed.clear();
	OptimizeGroupList(nullptr);
	EXPECT_EQ(host.printed, "");

	uEntity_t entity = {};
	OptimizeEntity(&entity);
	EXPECT_EQ(host.printed, "----- OptimizeEntity -----\n");

	host.printed.clear();
	optimizeGroup_t *g = Flat({ { zxVec3(0, 0, 0), zxVec3(64, 0, 0), zxVec3(0, 64, 0) } });
	OptimizeGroupList(g);
	EXPECT_EQ(g->triList, nullptr);
	EXPECT_NE(host.printed.find("WARNING: backwards triangle in input!\n"), std::string::npos) << host.printed;

	// quiet without the option
	dmapGlobals.verbose = false;
	host.printed.clear();
	host.warnings.clear();
	g = Flat({ { zxVec3(0, 0, 0), zxVec3(64, 0, 0), zxVec3(0, 64, 0) } });
	OptimizeGroupList(g);
	EXPECT_EQ(host.printed, "");
	EXPECT_TRUE(host.warnings.empty());
}

TEST_F(DmapOptimize, TheResultLinesCountTheChainsTrianglesThroughEachStep) {
	dmapGlobals.verbose = true;
	// an octagon whose corner lies on the middle of a square's side, which the last pass splits
	const zxVec3 c(96, 32, 0);
	optimizeGroup_t *square = Flat(Fan(SQUARE[0], { SQUARE[1], SQUARE[2], SQUARE[3] }, false));
	optimizeGroup_t *fan = Flat(Fan(c, RegularPolygon(8, 32, c), true));
	fan->nextGroup = square;
	host.printed.clear();
	OptimizeGroupList(fan);
	const std::string &out = host.printed;
	const size_t results = out.find("----- OptimizeAreaGroups Results -----\n");
	ASSERT_NE(results, std::string::npos) << out;
	const std::string tail = out.substr(results);
	EXPECT_EQ(Count(tail, "tris in"), 10);
	EXPECT_EQ(Count(tail, "tris after edge removal optimization"), 8);
	EXPECT_EQ(Count(tail, "tris after final t junction fixing"), 9);
	EXPECT_NE(out.find("     8 original tris\n"), std::string::npos);
	EXPECT_NE(out.find("     2 original tris\n"), std::string::npos);
	EXPECT_EQ(out.find("duplicated optEdge"), std::string::npos);
}

TEST_F(DmapOptimize, TheTablesEndTheCompileWhenFull) {
	// the snap would take long on tens of thousands of corners and changes nothing here
	dmapGlobals.noTJunc = true;
	const auto distinct = [](int numTris) {
		Corners tris;
		for (int i = 0; i < numTris; i++) {
			const zxVec3 o(static_cast<float>(i % 256) * 4, static_cast<float>(i / 256) * 4, 0);
			tris.push_back({ o, o + zxVec3(0, 2, 0), o + zxVec3(2, 0, 0) });
		}
		return tris;
	};
	// 65 538 points: the 65 537th ends it
	optimizeGroup_t *g = Flat(distinct(21846));
	host.errors.clear();
	EXPECT_THROW(OptimizeGroupList(g), zxException);
	ASSERT_EQ(host.errors.size(), 1u);
	EXPECT_EQ(host.errors[0], "MAX_OPT_VERTEXES");
	// 21 845 triangles make 65 535 points and pass that check
	EXPECT_EQ(CountTriList(g->triList), 21846);

	// filling would try 8 193 * 8 192 / 2 pairs
	optimizeGroup_t *h = Flat(distinct(2731));
	host.errors.clear();
	EXPECT_THROW(OptimizeGroupList(h), zxException);
	ASSERT_EQ(host.errors.size(), 1u);
	EXPECT_EQ(host.errors[0].rfind("AddInteriorEdges: too many vertexes", 0), 0u) << host.errors[0];
}

} // namespace
} // namespace dmaptest
