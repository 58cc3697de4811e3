// The light flood through portals from a light's own area, the frustum flood, and both
// floods' bound on hostile depth: in the two test rooms (tests/renderer/make_test_rooms.py)
// and in straight corridors of areas written here.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/renderer/WorldTest.h"
#include "tests/support/FloodView.h"
#include "zxlib/Lib.h"

namespace {

// count areas 10 units apart, each seen through all the doors before it.
std::string DeepCorridor(int count = 300, int copies = 1) {
	std::vector<door_t> doors;
	for (int i = 0; i + 1 < count; i++) {
		doors.push_back(door_t{ 10.0f * (i + 1), -50, 50, -50, 50 });
	}
	return Corridor(doors, copies);
}

class zxPortalFlowLightTest : public zxWorldTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxWorldTest::Files();
		files["maps/testrooms.proc"] =
			zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "fuzz/corpus/proc_file/testrooms.proc");
		return files;
	}
	void TearDown() override {
		r_useLightPortalFlow.SetBool(true);
		zxWorldTest::TearDown();
	}
	bool Load(const char *name, const std::string &text) {
		decls->fs.Add(std::string("maps/") + name + ".proc", text);
		return world->InitFromMap((std::string("maps/") + name).c_str());
	}
	// The areas the light is referenced in, in order, once each as often as it is.
	static std::vector<int> AreasOf(const zxRenderLightLocal *light) {
		std::vector<int> out;
		for (const areaReference_t *r = light->references; r != nullptr; r = r->ownerNext) {
			out.push_back(static_cast<int>(r->area - light->world->portalAreas));
		}
		std::sort(out.begin(), out.end());
		return out;
	}
	// A point light holding the shadows it casts in a prelight model.
	zxRenderLightLocal *AddShadowingLight(const zxVec3 &origin, float radius, const char *material = "wt/light",
										  bool prelight = true) {
		renderLight_t rl = PointLight(origin, radius);
		rl.shader = declManager->FindMaterial(material);
		rl.prelightModel = prelight ? &box : nullptr;
		return world->lightDefs[world->AddLightDef(&rl)];
	}
	// The area list a frustum from origin along +x reaches from the area of its origin.
	std::vector<int> FrustumAreas(const zxVec3 &origin, float dFar, float halfWidth) {
		zxFrustum frustum;
		frustum.SetOrigin(origin);
		frustum.SetAxis(mat3_identity);
		frustum.SetSize(1.0f, dFar, halfWidth, halfWidth);
		areaNumRef_t *start = world->areaNumRefAllocator.Alloc();
		start->areaNum = world->PointInArea(origin);
		start->next = nullptr;
		std::vector<int> out;
		for (const areaNumRef_t *a = world->FloodFrustumAreas(frustum, start); a != nullptr; a = a->next) {
			out.push_back(a->areaNum);
		}
		return out;
	}
};

using PortalFlowLightTest = zxPortalFlowLightTest;

TEST_F(PortalFlowLightTest, AShadowingLightReachesTheAreasItsVolumeSeesThroughTheDoor) {
	ASSERT_TRUE(world->InitFromMap("maps/testrooms"));
	struct lightCase_t {
		const char *name;
		zxVec3 origin;
		float radius;
		const char *material;
		bool prelight;
		bool portalFlow;
		int closedBits;
		std::vector<int> areas;
	};
	// (200 20 48) radius 70 crosses the wall into room B beside the door, not through it
	const lightCase_t cases[] = {
		{ "through the door", zxVec3(200, 128, 48), 150, "wt/light", true, true, 0, { 0, 1 } },
		{ "the door closed to everything", zxVec3(200, 128, 48), 150, "wt/light", true, true, PS_BLOCK_ALL, { 0, 1 } },
		{ "beside the door", zxVec3(200, 20, 48), 70, "wt/light", true, true, 0, { 0 } },
		{ "in the doorway", zxVec3(255.5f, 128, 48), 40, "wt/light", true, true, 0, { 0, 1 } },
		{ "in room B", zxVec3(300, 128, 48), 100, "wt/light", true, true, 0, { 0, 1 } },
		{ "outside the world", zxVec3(-100, 128, 48), 400, "wt/light", true, true, 0, {} },
		// placed by their volume instead
		{ "no prelight model", zxVec3(200, 20, 48), 70, "wt/light", false, true, 0, { 0, 1 } },
		{ "portal flow off", zxVec3(200, 20, 48), 70, "wt/light", true, false, 0, { 0, 1 } },
		{ "a fog light", zxVec3(200, 20, 48), 70, "wt/fog", true, true, 0, { 0, 1 } },
	};
	for (const lightCase_t &c : cases) {
		world->SetPortalState(1, c.closedBits);
		r_useLightPortalFlow.SetBool(c.portalFlow);
		const zxRenderLightLocal *light = AddShadowingLight(c.origin, c.radius, c.material, c.prelight);
		EXPECT_EQ(AreasOf(light), c.areas) << c.name;
		for (int area = 0; area < 2; area++) {
			const std::vector<int> in = LightsIn(world->portalAreas[area]);
			const bool listed = std::find(in.begin(), in.end(), light->index) != in.end();
			EXPECT_EQ(listed, std::count(c.areas.begin(), c.areas.end(), area) == 1) << c.name << " area " << area;
		}
		world->FreeLightDef(light->index);
	}
}

TEST_F(PortalFlowLightTest, BothFloodsStopWhereADoorIsOutOfSightOrReach) {
	struct corridorCase_t {
		const char *name;
		float secondDoorY; // the second door spans y .. y + 20 at x 200
		float reach;       // the light's radius and the frustum's far distance
		std::vector<int> lightAreas;
		std::vector<int> frustumAreas; // newest first
	};
	// From (50 0 0) the first door (y -10..10 at x 100) shows y -30..30 at x 200.
	const corridorCase_t cases[] = {
		{ "in line", -10, 400, { 0, 1, 2 }, { 2, 1, 0 } },
		{ "out of sight through the first door", 60, 400, { 0, 1 }, { 1, 0 } },
		{ "beyond the reach", -10, 120, { 0, 1 }, { 1, 0 } },
	};
	for (const corridorCase_t &c : cases) {
		// each its own name: the same name unchanged on disk would be kept
		ASSERT_TRUE(Load(va("corridor%i", static_cast<int>(&c - cases)), Corridor({ { 100, -10, 10, -10, 10 },
												{ 200, c.secondDoorY, c.secondDoorY + 20, -10, 10 } })))
			<< c.name;
		const zxRenderLightLocal *light = AddShadowingLight(zxVec3(50, 0, 0), c.reach);
		ASSERT_EQ(light->areaNum, 0) << c.name;
		EXPECT_EQ(AreasOf(light), c.lightAreas) << c.name;
		EXPECT_EQ(FrustumAreas(zxVec3(50, 0, 0), c.reach, c.reach), c.frustumAreas) << c.name;
	}
}

TEST_F(PortalFlowLightTest, TheFrustumFloodKeepsToItsSideOfTheDoorAndToItsList) {
	ASSERT_TRUE(world->InitFromMap("maps/testrooms"));
	EXPECT_EQ(FrustumAreas(zxVec3(64, 128, 48), 1000, 1000), std::vector<int>({ 1, 0 }));
	// the door (y 96..160) is outside a narrow frustum that still crosses its wall
	EXPECT_EQ(FrustumAreas(zxVec3(64, 20, 48), 1000, 50), std::vector<int>({ 0 }));
	// ending before the door's wall
	EXPECT_EQ(FrustumAreas(zxVec3(64, 128, 48), 150, 150), std::vector<int>({ 0 }));
	// from room B looking away from the door
	EXPECT_EQ(FrustumAreas(zxVec3(300, 128, 48), 1000, 1000), std::vector<int>({ 1 }));

	// an area already listed is not added again, and every listed area is flooded from
	zxFrustum frustum;
	frustum.SetOrigin(zxVec3(64, 128, 48));
	frustum.SetAxis(mat3_identity);
	frustum.SetSize(1.0f, 1000.0f, 1000.0f, 1000.0f);
	areaNumRef_t *b = world->areaNumRefAllocator.Alloc();
	b->areaNum = 1;
	b->next = nullptr;
	areaNumRef_t *a = world->areaNumRefAllocator.Alloc();
	a->areaNum = 0;
	a->next = b;
	EXPECT_EQ(world->FloodFrustumAreas(frustum, a), a);
	EXPECT_EQ(b->next, nullptr);
}

TEST_F(PortalFlowLightTest, HostileDepthStopsEachFloodWithOneWarning) {
	ASSERT_TRUE(Load("deep", DeepCorridor()));
	TestCommon().Reset();
	for (int pass = 0; pass < 2; pass++) {
		const zxRenderLightLocal *light = AddShadowingLight(zxVec3(5, 0, 0), 4000);
		const std::vector<int> areas = AreasOf(light);
		EXPECT_TRUE(std::count(areas.begin(), areas.end(), 100) == 1);
		EXPECT_TRUE(std::count(areas.begin(), areas.end(), 299) == 0);
		world->FreeLightDef(light->index);

		const std::vector<int> reached = FrustumAreas(zxVec3(5, 0, 0), 4000, 4000);
		EXPECT_TRUE(std::count(reached.begin(), reached.end(), 100) == 1);
		EXPECT_TRUE(std::count(reached.begin(), reached.end(), 299) == 0);
	}
	ASSERT_EQ(TestCommon().warnings.size(), 2u);
	EXPECT_NE(TestCommon().warnings[0].find("portal flow deeper than 256 portals: the areas beyond are not lit"),
			  std::string::npos);
	EXPECT_NE(TestCommon().warnings[1].find("portal flow deeper than 256 portals: the areas beyond are not reached"),
			  std::string::npos);
}

TEST_F(PortalFlowLightTest, DoubledDoorsEndEachFloodWithOneWarning) {
	// two portals in every door: 2^39 ways from the first area to the last
	ASSERT_TRUE(Load("doubled", DeepCorridor(40, 2)));
	TestCommon().Reset();
	for (int pass = 0; pass < 2; pass++) {
		FloodTestView(world, zxVec3(5, 0, 0), mat3_identity);
		EXPECT_EQ(world->portalAreas[39].viewCount, tr.viewCount);
		tr.viewDef = nullptr;
		const zxRenderLightLocal *light = AddShadowingLight(zxVec3(5, 0, 0), 1000);
		const std::vector<int> areas = AreasOf(light);
		EXPECT_TRUE(std::count(areas.begin(), areas.end(), 39) > 0);
		world->FreeLightDef(light->index);
	}
	ASSERT_EQ(TestCommon().warnings.size(), 2u);
	EXPECT_NE(TestCommon().warnings[0].find("portal flow entered more than 65536 areas in one flood: the rest are "
											"not drawn"),
			  std::string::npos);
	EXPECT_NE(TestCommon().warnings[1].find("not lit"), std::string::npos);
}

} // namespace

namespace {

using PortalStateLoadTest = zxPortalFlowLightTest;

TEST_F(PortalStateLoadTest, AreasJoinedOnlyByOtherGroupsPortalsAreNotConnected) {
	// areas 0 and 1 share a door, 2 and 3 another; no door joins the two pairs
	ASSERT_TRUE(Load("pairs", "mapProcFile003\ninterAreaPortals { 4 2\n"
							  "4 0 1 ( 100 -10 -10 ) ( 100 10 -10 ) ( 100 10 10 ) ( 100 -10 10 )\n"
							  "4 2 3 ( 300 -10 -10 ) ( 300 10 -10 ) ( 300 10 10 ) ( 300 -10 10 )\n}\n"
							  "nodes { 3\n( -1 0 0 200 ) 1 2\n( -1 0 0 100 ) -1 -2\n( -1 0 0 300 ) -3 -4\n}\n"
							  "model { \"_area0\" 0 }\nmodel { \"_area1\" 0 }\nmodel { \"_area2\" 0 }\n"
							  "model { \"_area3\" 0 }\n"));
	ASSERT_EQ(world->PointInArea(zxVec3(250, 0, 0)), 2);
	for (portalConnection_t kind : { PS_BLOCK_VIEW, PS_BLOCK_LOCATION, PS_BLOCK_AIR, PS_BLOCK_SOUND }) {
		EXPECT_TRUE(world->AreasAreConnected(0, 1, kind)) << kind;
		EXPECT_TRUE(world->AreasAreConnected(2, 3, kind)) << kind;
		EXPECT_FALSE(world->AreasAreConnected(1, 2, kind)) << kind;
		EXPECT_FALSE(world->AreasAreConnected(0, 3, kind)) << kind;
	}
	// closing and reopening a door keeps the groups apart
	world->SetPortalState(2, PS_BLOCK_ALL);
	world->SetPortalState(2, PS_BLOCK_NONE);
	EXPECT_TRUE(world->AreasAreConnected(2, 3, PS_BLOCK_AIR));
	EXPECT_FALSE(world->AreasAreConnected(1, 3, PS_BLOCK_AIR));
}

} // namespace
