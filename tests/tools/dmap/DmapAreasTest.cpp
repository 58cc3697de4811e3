// Areas and the portals between them: one room, two rooms joined by a door, a door with two
// area-portal faces, three rooms in a row, and more doors than the portal table holds.

#include "tests/tools/dmap/DmapTest.h"

namespace dmaptest {
namespace {

class DmapAreas : public DmapTest {};

TEST_F(DmapAreas, RoomsSeparatedByDoorsAreAreas) {
	AddFixture("carve");
	AddFixture("twoportals");
	const struct {
		const char *map;
		int areas, portals;
		size_t warnings;
	} cases[] = {
		{ "box", 1, 0, 0 },
		{ "tworooms", 2, 1, 0 },
		{ "twoportals", 2, 1, 1 },
		{ "carve", 3, 2, 0 },
	};
	for (const auto &c : cases) {
		host.warnings.clear();
		std::string printed;
		ASSERT_TRUE(Compile(c.map, &printed)) << c.map;
		EXPECT_NE(printed.find("--- FloodAreas ---\n"), std::string::npos) << c.map << printed;
		EXPECT_EQ(Count(printed, "areas"), c.areas) << c.map << printed;
		EXPECT_EQ(dmapGlobals.uEntities[0].numAreas, c.areas) << c.map;
		EXPECT_EQ(numInterAreaPortals, c.portals) << c.map;
		ASSERT_EQ(host.warnings.size(), c.warnings) << c.map;
		// every open leaf has an area, the opaque ones none
		for (const node_t *leaf : Leaves(WorldTree()->headnode)) {
			EXPECT_EQ(leaf->opaque, leaf->area == -1) << c.map;
		}
		for (int i = 0; i < numInterAreaPortals; i++) {
			const interAreaPortal_t &iap = interAreaPortals[i];
			ASSERT_NE(iap.side, nullptr);
			ASSERT_NE(iap.side->visibleHull, nullptr);
			// area0 lies before the side
			const zxVec3 centre = iap.side->visibleHull->GetCenter();
			const zxVec3 &normal = dmapGlobals.mapPlanes[iap.side->planenum].Normal();
			EXPECT_EQ(LeafAt(centre + normal * 20)->area, iap.area0) << c.map;
			EXPECT_EQ(LeafAt(centre - normal * 40)->area, iap.area1) << c.map;
			EXPECT_NE(iap.area0, iap.area1);
		}
		if (c.portals == 1) {
			const interAreaPortal_t &iap = interAreaPortals[0];
			const zxWinding &w = *iap.side->visibleHull;
			ASSERT_EQ(w.GetNumPoints(), 4) << c.map;
			zxBounds b;
			w.GetBounds(b);
			const float x = b[0][0];
			// a door face, whole: the -x one; of two, either, and the other loses its hull
			EXPECT_TRUE(b.Compare(zxBounds(zxVec3(x, 96, 0), zxVec3(x, 160, 96)), 0.01f)) << c.map;
			if (c.warnings == 0) {
				EXPECT_EQ(x, 248.0f);
				// room A, above its pillar
				EXPECT_EQ(iap.area0, LeafAt(zxVec3(100, 128, 112))->area);
			} else {
				EXPECT_TRUE(x == 248.0f || x == 264.0f) << x;
				EXPECT_EQ(host.warnings[0], std::string("brush has multiple area portal sides at ") +
												(x == 248.0f ? "264" : "248") + " 128 48");
			}
		}
		ReleaseRun();
	}
}

TEST_F(DmapAreas, MoreDoorsThanThePortalTableHoldsEndTheCompile) {
	AddFixture("doors1025");
	EXPECT_THROW(Run("dmap noCM noAAS doors1025"), zxException);
	ASSERT_EQ(host.errors.size(), 1u);
	EXPECT_EQ(host.errors[0], "MAX_INTER_AREA_PORTALS");
	EXPECT_EQ(numInterAreaPortals, MAX_INTER_AREA_PORTALS);
	EXPECT_EQ(c_active_brushes, 0);
}

} // namespace
} // namespace dmaptest
