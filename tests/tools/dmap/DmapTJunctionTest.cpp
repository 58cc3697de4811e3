// T-junction fixing: snapping and merging on the grid, which edges split, which triangles go,
// what discrete groups and the flags change.

#include <cmath>
#include <vector>

#include "framework/DeclManager.h"
#include "renderer/Material.h"
#include "tests/support/StaticModels.h"
#include "tests/tools/dmap/DmapTest.h"
#include "zxlib/Heap.h"

namespace dmaptest {
namespace {

using DmapTJunction = DmapGroupTest;

// A long edge from the origin along +x, and below it the triangle whose corners may split it.
const std::vector<zxVec3> LONG_EDGE = { zxVec3(0, 0, 0), zxVec3(64, 0, 0), zxVec3(0, 64, 0) };

TEST_F(DmapTJunction, CornersOnAnEdgeSplitItAndCollapsedTrianglesGo) {
	struct {
		const char *what;
		std::vector<std::vector<zxVec3>> tris;
		int out;
	} cases[] = {
		{ "two corners on the edge, one 0.03 off it", { LONG_EDGE, { zxVec3(16, 0, 0), zxVec3(24, -8, 0), zxVec3(32, -0.03f, 0) } }, 4 },
		{ "a corner on the edge's line beyond its end", { LONG_EDGE, { zxVec3(70, 0, 0), zxVec3(75, -8, 0), zxVec3(80, 0, 0) } }, 2 },
		{ "a corner 0.1 off the edge", { LONG_EDGE, { zxVec3(16, -0.1f, 0), zxVec3(24, -8, 0), zxVec3(32, -8, 0) } }, 2 },
		{ "two corners 0.01 apart collapse one triangle", { LONG_EDGE, { zxVec3(100, 0, 0), zxVec3(100.01f, 0, 0), zxVec3(100, 10, 0) } }, 1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		optimizeGroup_t *g = Group(c.tris);
		const double before = Area(g) - (c.out == 1 ? 0.05 : 0.0);
		FixAreaGroupsTjunctions(g);
		EXPECT_EQ(CountGroupListTris(g), c.out);
		EXPECT_NEAR(Area(g), before, 1.0);
		// every corner lies on the grid and is its hashed vertex's position
		for (const mapTri_t *t = g->triList; t != nullptr; t = t->next) {
			for (int i = 0; i < 3; i++) {
				ASSERT_NE(t->hashVert[i], nullptr);
				EXPECT_EQ(t->v[i].xyz, t->hashVert[i]->v);
				EXPECT_EQ(t->v[i].xyz[1] * 32, std::floor(t->v[i].xyz[1] * 32));
			}
		}
		FreeTJunctionHash();
	}
}

TEST_F(DmapTJunction, NearVertexesMergeWithinABinNotAcrossItsBorderAndDiscreteGroupsWidenTheBins) {
	// bounds -1..161: bins of 10.125 units, the first border at 9.125
	optimizeGroup_t *g = Group({ { zxVec3(0, 0, 0), zxVec3(160, 0, 0), zxVec3(0, 160, 0) } });
	FixAreaGroupsTjunctions(g);
	zxVec3 a(5, 0, 0), b(5.02f, 0, 0), c(9.1f, 0, 0), d(9.14f, 0, 0);
	EXPECT_EQ(GetHashVert(a), GetHashVert(b));
	EXPECT_EQ(a, b);
	EXPECT_NE(GetHashVert(c), GetHashVert(d));
	FreeTJunctionHash();

	// a discrete group reaching to 320 makes the bins 20.125 wide; its corners stay as they are
	const zxMaterial *discrete = declManager->FindMaterial("textures/base/discrete");
	ASSERT_TRUE(discrete->IsDiscrete());
	const zxVec3 offGrid(320.01f, 0.01f, 0);
	optimizeGroup_t *both = Group({ { zxVec3(0, 0, 0), zxVec3(160, 0, 0), zxVec3(0, 160, 0) } },
		Group({ { zxVec3(0, 0, 0), offGrid, zxVec3(80, 0, 0) } }, nullptr, discrete));
	FixAreaGroupsTjunctions(both);
	c = zxVec3(9.1f, 0, 0);
	d = zxVec3(9.14f, 0, 0);
	EXPECT_EQ(GetHashVert(c), GetHashVert(d));
	// the corner at 160 lies on the discrete triangle's long edge, which is neither split nor snapped
	EXPECT_EQ(CountTriList(both->triList), 1);
	const optimizeGroup_t *kept = both->nextGroup;
	EXPECT_EQ(CountTriList(kept->triList), 1);
	EXPECT_EQ(kept->triList->v[1].xyz, offGrid);
	EXPECT_EQ(kept->triList->hashVert[0], nullptr);
}

TEST_F(DmapTJunction, NoTjuncSkipsTheAreaPassButNotTheGlobalOneAndTheCountsPrint) {
	const std::vector<std::vector<zxVec3>> strip = { LONG_EDGE, { zxVec3(16, 0, 0), zxVec3(24, -8, 0), zxVec3(32, 0, 0) } };
	dmapGlobals.verbose = true;
	dmapGlobals.noTJunc = true;
	optimizeGroup_t *g = Group(strip);
	host.printed.clear();
	FixAreaGroupsTjunctions(g);
	EXPECT_EQ(CountGroupListTris(g), 2);
	EXPECT_EQ(host.printed, "");

	uArea_t area = { g };
	uEntity_t entity = {};
	entity.numAreas = 1;
	entity.areas = &area;
	FixGlobalTjunctions(&entity);
	EXPECT_EQ(CountGroupListTris(g), 4);
	EXPECT_NE(host.printed.find("----- FixGlobalTjunctions -----\n"), std::string::npos);

	dmapGlobals.noTJunc = false;
	optimizeGroup_t *h = Group(strip);
	host.printed.clear();
	FixAreaGroupsTjunctions(h);
	EXPECT_NE(host.printed.find("     2 triangles in\n"), std::string::npos) << host.printed;
	EXPECT_NE(host.printed.find("     4 triangles out\n"), std::string::npos) << host.printed;
}

TEST_F(DmapTJunction, AStaticModelsCornerSplitsAWorldEdge) {
	// the model manager brings the triangle allocators of its own
	R_ShutdownTriSurfData();
	{
		testsupport::zxModelsWithoutRenderer models;
		testsupport::AddStaticModel("models/wedge.lwo", { { nullptr, { zxVec3(0, 0, 0), zxVec3(32, 0, 0), zxVec3(0, 16, 0) }, { 0, 1, 2 } } });
		std::string text = Fixture("inline");
		const size_t at = text.find("models/wedge");
		ASSERT_NE(at, std::string::npos);
		text.insert(at + 12, ".lwo");
		AddMap("wedgecorner", text);
		Load("wedgecorner");
		// the model's first corner lands at 128 128 32, on the middle of this edge
		optimizeGroup_t *g = Group({ { zxVec3(120, 128, 32), zxVec3(136, 128, 32), zxVec3(128, 100, 32) } });
		uArea_t area = { g };
		uEntity_t &world = dmapGlobals.uEntities[0];
		world.numAreas = 1;
		world.areas = &area;
		FixGlobalTjunctions(&world);
		world.numAreas = 0;
		world.areas = nullptr;
		EXPECT_EQ(CountGroupListTris(g), 2);
		ReleaseRun();
	}
	R_InitTriSurfData();
}

} // namespace
} // namespace dmaptest
