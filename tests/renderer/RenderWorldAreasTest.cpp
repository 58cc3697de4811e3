// Area references, the push down the area tree and the area queries, on small trees made
// here.

#include <string>
#include <vector>

#include "tests/renderer/WorldTest.h"

namespace {

// Three areas and solid space: x <= 0 is area 0; x > 0 and y > 0 area 1; x > 0, y <= 0 and
// z > 0 area 2; the rest is solid.
class AreaTest : public zxWorldTest {
protected:
	void SetUp() override {
		zxWorldTest::SetUp();
		// The first child is the front side and the second the back. A positive child is a node
		// index, 0 is solid, and a negative one is -1 minus the area number, so -3 is area 2. The
		// last field is the common-children mark, which SetTree works out from the leaves.
		SetTree(3, {
					   areaNode_t{ zxPlane(1, 0, 0, 0), { 1, -1 }, 0 },
					   areaNode_t{ zxPlane(0, 1, 0, 0), { -2, 2 }, 0 },
					   areaNode_t{ zxPlane(0, 0, 1, 0), { -3, 0 }, 0 },
				   });
	}

	// The areas that hold the entity, in its chain's order (newest first).
	static std::vector<int> AreasOf(const zxRenderEntityLocal *def) {
		std::vector<int> out;
		for (const areaReference_t *r = def->entityRefs; r != nullptr; r = r->ownerNext) {
			out.push_back(r->area->areaNum);
		}
		return out;
	}

	// Puts a bare definition into the world's list without AddEntityDef, so it has no model and no
	// area references until the test makes them.
	zxRenderEntityLocal *NewEntity() {
		zxRenderEntityLocal *def = new zxRenderEntityLocal;
		def->world = world;
		def->index = world->entityDefs.Append(def);
		return def;
	}
};

class AreaRefsTest : public AreaTest {};
class AreaQueryTest : public AreaTest {};

TEST_F(AreaRefsTest, EntitiesListInOrderOfComingLightsNewestFirst) {
	portalArea_t *area = &world->portalAreas[1];
	zxRenderEntityLocal *entities[3];
	for (zxRenderEntityLocal *&def : entities) {
		def = NewEntity();
		world->AddEntityRefToArea(def, area);
	}
	std::vector<zxRenderLightLocal *> lights;
	for (int i = 0; i < 3; i++) {
		zxRenderLightLocal *light = new zxRenderLightLocal;
		light->world = world;
		light->index = world->lightDefs.Append(light);
		world->AddLightRefToArea(light, area);
	}
	// Entities join at the tail of the area's circle and lights at its head, so the same order of
	// adding gives 0, 1, 2 for entities and 2, 1, 0 for lights.
	EXPECT_EQ(EntitiesIn(*area), (std::vector<int>{ 0, 1, 2 }));
	EXPECT_EQ(LightsIn(*area), (std::vector<int>{ 2, 1, 0 }));
	// Both lists are closed circles.
	EXPECT_EQ(area->entityRefs.areaPrev->entity, entities[2]);
	EXPECT_EQ(area->lightRefs.areaPrev->light->index, 0);
	EXPECT_EQ(ErrorOf([&] { world->AddEntityRefToArea(nullptr, area); }),
			  "zxRenderWorldLocal::AddEntityRefToArea: NULL def");
}

TEST_F(AreaRefsTest, TheCommonChildrenMarksNameTheOneAreaBelow) {
	EXPECT_EQ(world->areaNodes[2].commonChildrenArea, 2); // area 2 and solid
	// Node 1 has area 1 in front and area 2 below node 2. Two different areas give the "multiple"
	// mark, and it passes up to node 0.
	EXPECT_EQ(world->areaNodes[1].commonChildrenArea, CHILDREN_HAVE_MULTIPLE_AREAS);
	EXPECT_EQ(world->areaNodes[0].commonChildrenArea, CHILDREN_HAVE_MULTIPLE_AREAS);
	// Both leaves of node 1 are area 1 and the other side of node 0 is solid. Solid does not count
	// as an area, so the root is marked 1.
	SetTree(2, { areaNode_t{ zxPlane(1, 0, 0, 0), { 1, 0 }, 0 }, areaNode_t{ zxPlane(0, 1, 0, 0), { -2, -2 }, 0 } });
	EXPECT_EQ(world->areaNodes[0].commonChildrenArea, 1);
	SetTree(1, { areaNode_t{ zxPlane(1, 0, 0, 0), { 0, 0 }, 0 } });
	EXPECT_EQ(world->areaNodes[0].commonChildrenArea, AREANUM_SOLID);
}

TEST_F(AreaRefsTest, AVolumeIsReferencedInEveryAreaItReachesOncePerPass) {
	struct push_t {
		const char *what;
		std::vector<zxVec3> points;
		std::vector<int> areas; // newest first
	};
	// The walk takes the front child first. Across all three planes it reaches area 1, then area
	// 2, then area 0, and since new references go to the head of the chain, the list reads 0, 2,
	// 1.
	const std::vector<push_t> pushes = {
		{ "inside area 1", { zxVec3(5, 5, 5), zxVec3(6, 6, 6) }, { 1 } },
		{ "across x = 0 above y = 0", { zxVec3(-5, 5, 5), zxVec3(5, 6, 6) }, { 0, 1 } },
		{ "across all three planes", { zxVec3(-5, -5, -5), zxVec3(5, 5, 5), zxVec3(5, -5, 5) }, { 0, 2, 1 } },
		// Points on a plane count as in front of it.
		{ "on x = 0", { zxVec3(0, 5, 5), zxVec3(0, 6, 6) }, { 1 } },
		{ "in solid", { zxVec3(5, -5, -5), zxVec3(6, -6, -6) }, {} },
		{ "no points", {}, { 1 } }, // the sphere is the point (0, 0, 0)
	};
	for (const push_t &p : pushes) {
		zxRenderEntityLocal *def = NewEntity();
		// The view count numbers the pass. An area that carries the current number takes no
		// further reference, so without a new number this entity would miss the areas that the one
		// before it reached.
		tr.viewCount++;
		world->PushVolumeIntoTree(def, nullptr, static_cast<int>(p.points.size()), p.points.data());
		EXPECT_EQ(AreasOf(def), p.areas) << p.what;
		// Again in the same pass: nothing new.
		world->PushVolumeIntoTree(def, nullptr, static_cast<int>(p.points.size()), p.points.data());
		EXPECT_EQ(AreasOf(def).size(), p.areas.size()) << p.what;
	}
}

TEST_F(AreaRefsTest, ASubtreeOfOneAreaAlreadyReachedIsNotWalked) {
	// Claim that node 1 holds only area 2, and reach area 2 first.
	world->areaNodes[1].commonChildrenArea = 2;
	const zxVec3 inArea1[2] = { zxVec3(5, 5, 5), zxVec3(6, 6, 6) };
	for (const char *use : { "1", "0" }) {
		Set(r_useNodeCommonChildren, use);
		zxRenderEntityLocal *def = NewEntity();
		tr.viewCount++;
		// Area 2 now looks reached in this pass. With the shortcut on, the false mark makes the
		// walk skip node 1 and lose area 1. With it off, the mark is ignored and area 1 is found.
		world->portalAreas[2].viewCount = tr.viewCount;
		world->PushVolumeIntoTree(def, nullptr, 2, inArea1);
		EXPECT_EQ(AreasOf(def), use[0] == '1' ? std::vector<int>{} : std::vector<int>{ 1 }) << use;
	}
	// The marks for solid and for many areas never stop the walk.
	world->areaNodes[1].commonChildrenArea = CHILDREN_HAVE_MULTIPLE_AREAS;
	Set(r_useNodeCommonChildren, "1");
	zxRenderEntityLocal *def = NewEntity();
	tr.viewCount++;
	world->PushVolumeIntoTree(def, nullptr, 2, inArea1);
	EXPECT_EQ(AreasOf(def), std::vector<int>{ 1 });

	// Without a tree nothing is referenced.
	world->FreeWorld();
	tr.viewCount++;
	world->PushVolumeIntoTree(def, nullptr, 2, inArea1);
}

// [SECTION] Queries

TEST_F(AreaQueryTest, PointInAreaWalksToALeaf) {
	struct point_t {
		zxVec3 p;
		int area;
	};
	// A point on a plane goes to the back here, while a pushed volume goes to the front: (0, 5, 0)
	// lies in area 0, though a volume on x = 0 is referenced in area 1.
	const std::vector<point_t> points = {
		{ zxVec3(-5, 0, 0), 0 }, { zxVec3(5, 5, 0), 1 },  { zxVec3(5, -5, 5), 2 }, { zxVec3(5, -5, -5), -1 },
		{ zxVec3(0, 5, 0), 0 },	 { zxVec3(5, 0, 5), 2 }, // on a plane: the back
	};
	for (const point_t &c : points) {
		EXPECT_EQ(world->PointInArea(c.p), c.area) << c.p.ToString();
	}
	EXPECT_EQ(world->NumAreas(), 3);

	world->areaNodes[1].children[0] = -5; // area 4 of 3
	EXPECT_EQ(ErrorOf([&] { world->PointInArea(zxVec3(5, 5, 5)); }), "zxRenderWorld::PointInArea: area out of range");
}

TEST_F(AreaQueryTest, BoundsInAreasListsTheAreasInWalkOrder) {
	int areas[4];
	const zxBounds acrossX(zxVec3(-1, 1, 1), zxVec3(1, 2, 2));
	ASSERT_EQ(world->BoundsInAreas(acrossX, areas, 4), 2);
	EXPECT_EQ(areas[0], 0); // the back is walked first
	EXPECT_EQ(areas[1], 1);
	// The last argument is the room in the array. The walk's later areas are dropped once it is
	// full, and the count returned does not exceed it.
	ASSERT_EQ(world->BoundsInAreas(acrossX, areas, 1), 1);
	EXPECT_EQ(areas[0], 0);
	// A box is on one side of a plane only when it clears it by more than 0.1.
	EXPECT_EQ(world->BoundsInAreas(zxBounds(zxVec3(0.05f, 1, 1), zxVec3(5, 2, 2)), areas, 4), 2);
	EXPECT_EQ(world->BoundsInAreas(zxBounds(zxVec3(0.15f, 1, 1), zxVec3(5, 2, 2)), areas, 4), 1);
	EXPECT_EQ(areas[0], 1);
	EXPECT_EQ(world->BoundsInAreas(zxBounds(zxVec3(-5, -5, -5), zxVec3(5, 5, 5)), areas, 4), 3);

	// This box is 29999.9 wide, just under the limit of 30000, and passes without a warning. The
	// first refused box is exactly 30000 wide.
	EXPECT_EQ(world->BoundsInAreas(zxBounds(zxVec3(-1, 1, 1), zxVec3(29998.9f, 2, 2)), areas, 4), 2);
	EXPECT_TRUE(TestCommon().warnings.empty());

	struct refused_t {
		zxBounds bounds;
		const char *warning;
	};
	// A refused box is not an error: the query gives 0 areas and one warning. The second box is
	// invalid because its lowest z, 2, is above its highest, 1.
	const std::vector<refused_t> refused = {
		{ zxBounds(zxVec3(0, 0, 0), zxVec3(30000, 1, 1)),
		  "zxRenderWorld::BoundsInAreas() called with excessively large bounds: { { 0.000000 0.000000 0.000000 }, { "
		  "30000.000000 1.000000 1.000000 } } !" },
		{ zxBounds(zxVec3(0, 0, 2), zxVec3(1, 1, 1)),
		  "zxRenderWorld::BoundsInAreas() called with invalid bounds: { { 0.000000 0.000000 2.000000 }, { 1.000000 "
		  "1.000000 1.000000 } } !" },
	};
	for (const refused_t &c : refused) {
		TestCommon().warnings.clear();
		EXPECT_EQ(world->BoundsInAreas(c.bounds, areas, 4), 0);
		ASSERT_EQ(TestCommon().warnings.size(), 1u);
		EXPECT_EQ(TestCommon().warnings[0], c.warning);
	}
}

TEST_F(AreaQueryTest, PortalsOfAnAreaAndTheirErrors) {
	SetTwoAreasWithAPortal();
	world->doublePortals[0].blockingBits = PS_BLOCK_VIEW;
	EXPECT_EQ(world->NumPortalsInArea(0), 1);
	// The portal is described from the side of the area asked about: areas[0] is that area,
	// areas[1] the one beyond, and the winding is that side's own. Handles are the index plus one,
	// so double portal 0 has handle 1.
	const exitPortal_t p = world->GetPortal(1, 0);
	EXPECT_EQ(p.areas[0], 1);
	EXPECT_EQ(p.areas[1], 0);
	EXPECT_EQ(p.w, world->doublePortals[0].portals[1]->w);
	EXPECT_EQ(p.blockingBits, PS_BLOCK_VIEW);
	EXPECT_EQ(p.portalHandle, 1);

	const exitPortal_t sound = world->GetSoundPortal(0, 0);
	// Area 0 does have a portal, yet the sound query returns an empty record. The OR of the four
	// numbers is 0 only if each of them is.
	EXPECT_EQ(sound.areas[0] | sound.areas[1] | sound.blockingBits | sound.portalHandle, 0);
	EXPECT_EQ(sound.w, nullptr);

	for (int area : { -1, 2 }) {
		EXPECT_EQ(ErrorOf([&] { world->NumPortalsInArea(area); }),
				  "zxRenderWorld::NumPortalsInArea: bad areanum " + std::to_string(area));
		EXPECT_EQ(ErrorOf([&] { world->GetPortal(area, 0); }), "zxRenderWorld::GetPortal: areaNum > numAreas");
	}
	for (int portal : { -1, 1 }) {
		EXPECT_EQ(ErrorOf([&] { world->GetPortal(0, portal); }), "zxRenderWorld::GetPortal: portalNum > numPortals");
	}
	SetTree(1, { areaNode_t{ zxPlane(0, 0, 0, 1), { -1, -1 }, 0 } });
	EXPECT_EQ(world->NumPortalsInArea(0), 0);
	EXPECT_EQ(ErrorOf([&] { world->GetPortal(0, 0); }), "zxRenderWorld::GetPortal: portalNum > numPortals");
}

TEST_F(AreaQueryTest, AnAreaNeedsAPortalSkyWhenOneOfItsEntitiesDoes) {
	zxRenderEntityLocal *plain = NewEntity();
	zxRenderEntityLocal *sky = NewEntity();
	sky->needsPortalSky = true;
	world->AddEntityRefToArea(plain, &world->portalAreas[0]);
	world->AddEntityRefToArea(sky, &world->portalAreas[1]);
	// The answer comes from the entities referenced in the area. Area 0 holds only the plain one,
	// and area 2 holds none, which also gives false.
	EXPECT_FALSE(world->CheckAreaForPortalSky(0));
	EXPECT_TRUE(world->CheckAreaForPortalSky(1));
	EXPECT_FALSE(world->CheckAreaForPortalSky(2));
}

} // namespace
