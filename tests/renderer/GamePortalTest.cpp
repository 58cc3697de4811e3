// Game portals from map entities on a corridor of 13 areas and 12 doors with solid space above
// it: which entities are taken, their quads, their handles after the map's portals, look-ups
// and their errors, floods that pass them by, and their debug outlines.

#include <algorithm>
#include <string>
#include <vector>

#include "tests/renderer/WorldTest.h"
#include "tests/support/FloodView.h"
#include "zxlib/MapFile.h"

namespace {

// Area i lies between x = 100 i and 100 (i + 1) below z = 200; door i at x = 100 (i + 1).
std::string SolidTopCorridor() {
	std::string text = "mapProcFile003\ninterAreaPortals { 13 12\n";
	for (int i = 0; i < 12; i++) {
		const float x = 100.0f * static_cast<float>(i + 1);
		text += va("4 %i %i ( %g -50 -50 ) ( %g 50 -50 ) ( %g 50 50 ) ( %g -50 50 )\n", i, i + 1, x, x, x, x);
	}
	text += "}\nnodes { 13\n( 0 0 -1 200 ) 1 0\n";
	for (int k = 1; k <= 12; k++) {
		text += va("( -1 0 0 %i ) %i %i\n", 100 * k, -k, k < 12 ? k + 1 : -13);
	}
	text += "}\n";
	for (int i = 0; i < 13; i++) {
		text += va("model { \"_area%i\" 0 }\n", i);
	}
	return text;
}

const char *const portalDefs = "entityDef gp_portal { \"spawnclass\" \"qvPortal\" \"size\" \"64 32 128\" }\n"
							   "entityDef gp_caps { \"spawnclass\" \"QVPORTAL\" \"mins\" \"-8 -8 0\" \"maxs\" \"8 8 16\" }\n"
							   "entityDef gp_badBounds { \"spawnclass\" \"qvPortal\" \"mins\" \"0 5 0\" \"maxs\" \"8 4 16\" }\n"
							   "entityDef gp_badSize { \"spawnclass\" \"qvPortal\" \"size\" \"-1 4 4\" }\n"
							   "entityDef gp_noSpawn { \"size\" \"4 4 4\" }\n"
							   "entityDef gp_light { \"spawnclass\" \"idLight\" }\n"
							   "entityDef gp_target { }\n";

class GamePortal : public zxWorldTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxWorldTest::Files();
		files["def/gameportals.def"] = portalDefs;
		files["maps/gp.proc"] = SolidTopCorridor();
		return files;
	}

	void SetUp() override {
		zxWorldTest::SetUp();
		// The game's folder of entity definitions.
		declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
	}

	void Register(const std::vector<std::string> &entities) {
		std::string text = "Version 2\n{\n\"classname\" \"worldspawn\"\n}\n";
		for (const std::string &e : entities) {
			text += "{\n" + e + "\n}\n";
		}
		decls->fs.Add("maps/gp.map", text);
		ASSERT_TRUE(world->InitFromMap("maps/gp"));
		zxMapFile map;
		ASSERT_TRUE(map.Parse("maps/gp.map", true));
		TestCommon().Reset();
		world->RegisterGamePortals(&map);
	}

	const portal_t *GameRecordIn(int area) const {
		for (const portal_t *p = world->portalAreas[area].portals; p != nullptr; p = p->next) {
			if (p->isGamePortal) {
				return p;
			}
		}
		return nullptr;
	}
};

const char *const target = "\"classname\" \"gp_target\" \"name\" \"t1\" \"origin\" \"950 0 0\"";

TEST_F(GamePortal, TakesValidEntitiesOnlyAndMeasuresThem) {
	Register({
		target,
		"\"classname\" \"gp_portal\" \"name\" \"p1\" \"origin\" \"50 0 0\" \"cameraTarget\" \"t1\"",
		"\"classname\" \"gp_caps\" \"name\" \"p2\" \"origin\" \"150 0 0\" \"cameraTarget\" \"t1\" \"angle\" \"-1\"",
		// each of these is skipped
		"\"classname\" \"gp_nothing\" \"name\" \"noClass\" \"origin\" \"50 0 0\" \"cameraTarget\" \"t1\"",
		"\"classname\" \"gp_noSpawn\" \"name\" \"noSpawn\" \"origin\" \"50 0 0\" \"cameraTarget\" \"t1\"",
		"\"classname\" \"gp_light\" \"name\" \"light\" \"origin\" \"50 0 0\" \"cameraTarget\" \"t1\"",
		"\"classname\" \"gp_portal\" \"name\" \"noTarget\" \"origin\" \"50 0 0\"",
		"\"classname\" \"gp_portal\" \"name\" \"lostTarget\" \"origin\" \"50 0 0\" \"cameraTarget\" \"nobody\"",
		"\"classname\" \"gp_portal\" \"name\" \"solid\" \"origin\" \"50 0 500\" \"cameraTarget\" \"t1\"",
		"\"classname\" \"gp_badBounds\" \"name\" \"bb\" \"origin\" \"50 0 0\" \"cameraTarget\" \"t1\"",
		"\"classname\" \"gp_badSize\" \"name\" \"bs\" \"origin\" \"50 0 0\" \"cameraTarget\" \"t1\"",
	});
	EXPECT_EQ(Printed(), "Invalid bounds '0.00 5.00 0.00'-'8.00 4.00 16.00' on entity 'bb'\n"
						 "Invalid size '-1.00 4.00 4.00' on entity 'bs'\n"
						 "2 game portals found.\n"
						 "Finished adding game portals\n");
	EXPECT_EQ(world->NumPortals(), 14);
	for (int handle = 0; handle <= 15; handle++) {
		EXPECT_EQ(world->IsGamePortal(handle), handle == 13 || handle == 14) << handle;
	}
	EXPECT_EQ(world->FindGamePortal("P1"), 13);
	EXPECT_EQ(world->FindGamePortal("p2"), 14);
	EXPECT_EQ(world->FindGamePortal("t1"), 0);
	EXPECT_TRUE(world->GetGamePortalSrc(14) == zxVec3(150, 0, 0));
	EXPECT_TRUE(world->GetGamePortalDst(13) == zxVec3(950, 0, 0));

	// "size" 64 32 128 at 50 0 0: the quad flattened to x = -32, y -16 .. 16, z 0 .. 128.
	const portal_t *p1 = GameRecordIn(0);
	ASSERT_NE(p1, nullptr);
	EXPECT_EQ(p1->intoArea, 9);
	EXPECT_EQ(p1->doublePortal, &world->doublePortals[12]);
	ASSERT_EQ(p1->w->GetNumPoints(), 4);
	const zxVec3 want[4] = { { 18, -16, 0 }, { 18, 16, 0 }, { 18, 16, 128 }, { 18, -16, 128 } };
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE((*p1->w)[i].ToVec3().Compare(want[i], 1e-3f)) << i;
	}
	// An angle of -1 pitches it up: the quad lies across the up axis, below the origin by 8.
	const portal_t *p2 = GameRecordIn(1);
	ASSERT_NE(p2, nullptr);
	for (int i = 0; i < 4; i++) {
		const zxVec3 v = (*p2->w)[i].ToVec3();
		EXPECT_NEAR(v.z, -8, 1e-3) << i;
		EXPECT_GE(v.x, 134 - 1e-3) << i;
		EXPECT_LE(v.x, 150 + 1e-3) << i;
	}
}

TEST_F(GamePortal, HandleErrorsAndEmptyCases) {
	Register({ target, "\"classname\" \"gp_portal\" \"name\" \"p1\" \"origin\" \"50 0 0\" \"cameraTarget\" \"t1\"" });
	EXPECT_EQ(ErrorOf([&] { world->GetGamePortalSrc(12); }),
			  "GetGamePortalSrc handle out of range: handle=12, portals: map=12, game=1, all=13\n");
	EXPECT_EQ(ErrorOf([&] { world->GetGamePortalDst(14); }),
			  "GetGamePortalDst handle out of range: handle=14, portals: map=12, game=1, all=13\n");

	// Registering again starts over; with none found nothing is reserved.
	Register({ target });
	EXPECT_EQ(Printed(), "0 game portals found.\n");
	EXPECT_EQ(world->NumPortals(), 12);
	EXPECT_EQ(world->FindGamePortal("p1"), 0);
	EXPECT_FALSE(world->IsGamePortal(13));
}

TEST_F(GamePortal, FloodsPassThemByAndDebugDrawingShowsThem) {
	Register({ target,
			   "\"classname\" \"gp_portal\" \"name\" \"p1\" \"origin\" \"50 0 0\" \"cameraTarget\" \"t1\"",
			   "\"classname\" \"gp_caps\" \"name\" \"p2\" \"origin\" \"150 0 0\" \"cameraTarget\" \"t1\" \"angle\" \"-1\"" });
	// The map's portal records were moved with the array: closing door 5 still parts the ends.
	world->SetPortalState(5, PS_BLOCK_ALL);
	EXPECT_FALSE(world->AreasAreConnected(0, 9, PS_BLOCK_VIEW));
	EXPECT_TRUE(world->AreasAreConnected(0, 4, PS_BLOCK_VIEW));
	world->SetPortalState(13, PS_BLOCK_VIEW | PS_BLOCK_SOUND);

	FloodTestView(world, zxVec3(5, 0, 0), mat3_identity);
	EXPECT_NE(world->portalAreas[9].viewCount, tr.viewCount);
	rb_numDebugLines = 0;
	rb_numDebugText = 0;
	Set(r_debugArrowStep, "10"); // arrows of one line
	world->DrawGamePortals(-1, mat3_identity);
	// Both beyond the closed door: red, four edges and an arrow each.
	ASSERT_EQ(rb_numDebugText, 2);
	EXPECT_EQ(rb_numDebugLines, 2 * (4 + 1));
	for (int i = 0; i < rb_numDebugLines; i++) {
		EXPECT_TRUE(rb_debugLines[i].rgb == zxVec4(1, 0, 0, 1)) << i;
		EXPECT_FALSE(rb_debugLines[i].depthTest) << i;
	}
	std::vector<std::string> texts;
	for (int i = 0; i < rb_numDebugText; i++) {
		texts.push_back(rb_debugText[i].text.c_str());
		EXPECT_FLOAT_EQ(rb_debugText[i].scale, 0.25f);
		EXPECT_EQ(rb_debugText[i].align, 1);
	}
	EXPECT_NE(std::find(texts.begin(), texts.end(), "PS_BLOCK_VIEW PS_BLOCK_SOUND"), texts.end());
	EXPECT_NE(std::find(texts.begin(), texts.end(), "PS_BLOCK_NONE"), texts.end());

	// One handle alone, and green once the far area is seen.
	world->SetPortalState(5, PS_BLOCK_NONE);
	FloodTestView(world, zxVec3(5, 0, 0), mat3_identity);
	ASSERT_EQ(world->portalAreas[9].viewCount, tr.viewCount);
	rb_numDebugLines = 0;
	rb_numDebugText = 0;
	world->DrawGamePortals(14, mat3_identity);
	ASSERT_EQ(rb_numDebugText, 1);
	EXPECT_EQ(rb_debugText[0].text, "PS_BLOCK_NONE");
	EXPECT_TRUE(rb_debugLines[0].rgb == zxVec4(0, 1, 0, 1));
	world->DrawGamePortals(0, mat3_identity);
	EXPECT_EQ(rb_numDebugText, 1);
	tr.viewDef = nullptr;
}

} // namespace
