// Map render files: the reader and its refusals, the two test rooms (written by
// tests/renderer/make_test_rooms.py into the fuzz seeds), keeping an unchanged map, the
// companion map appended as one more area, and the portal states with area connectivity.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <functional>

#include <string>
#include <vector>

#include "framework/Session.h"
#include "tests/renderer/WorldTest.h"
#include "tests/support/FloodView.h"
#include "zxlib/Lib.h"

namespace {

// Reads the seed straight from the source tree rather than through the game's file system. A test
// then puts the text under a maps/ name before the world loads it.
std::string Seed(const char *name) {
	return zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "fuzz/corpus/proc_file/" + name + ".proc");
}

// A session that asks for a companion map.
class zxSulwalkSession : public zxSession {
public:
	// GetSulwalkMapName hands out a pointer into this string, so the pointer holds only until the
	// string is assigned again. Set it before the load that should see it.
	std::string sulwalk;
	bool append = true;
	bool ShouldAppendLevel() const override { return append; }
	const char *GetSulwalkMapName() const override { return sulwalk.c_str(); }
};

// Every map text in this file starts with this identifier. The reader compares it without regard
// to case, as the "capitalid" variant shows.
const char *const HEAD = "mapProcFile003\n";
// One area model of one triangle, and a tree of one node whose both sides are area 0.
const char *const AREA0 = "model { \"_area0\" 1 { \"wt/drawn\" 3 3 ( 0 0 0 0 0 0 0 1 ) ( 0 8 0 0 0 0 0 1 ) "
						  "( 8 0 0 0 0 0 0 1 ) 0 1 2 } }\n";
// The portal section comes first: one area, no portals. Then a single node with the plane x = 0. A
// negative child n leads to area -1 - n, so -1 is area 0; a positive child is the index of another
// node.
const char *const ONE_AREA = "interAreaPortals { 1 0 }\nnodes { 1 ( 1 0 0 0 ) -1 -1 }\n";

// Adds the two test rooms to the base fixture's files and guards the global session, which a test
// may point at an object of its own.
class zxWorldMapTest : public zxWorldTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxWorldTest::Files();
		files["maps/testrooms.proc"] = Seed("testrooms");
		return files;
	}
	void SetUp() override {
		zxWorldTest::SetUp();
		// Taken after the base set-up, so that what is put back later is the session the base
		// fixture runs with.
		savedSession = session;
	}
	void TearDown() override {
		// Must come before the base teardown: a test may have left the global pointing at a
		// session on its own stack, which is already destroyed by now.
		session = savedSession;
		zxWorldTest::TearDown();
	}
	// Writes maps/NAME.proc and loads it.
	bool Load(const char *name, const std::string &text) {
		// Only the file gets the .proc extension; InitFromMap is given the bare name and adds the
		// extension itself.
		decls->fs.Add(std::string("maps/") + name + ".proc", text);
		return world->InitFromMap((std::string("maps/") + name).c_str());
	}
	// The message of the error the load raised, empty when it loaded.
	std::string LoadError(const std::string &text) {
		// Only zxException is caught and the result of Load is dropped, so an empty string means
		// that nothing was thrown.
		try {
			Load("broken", text);
		} catch (const zxException &e) {
			return e.error;
		}
		return "";
	}
	// The empty world: one area for all space, no models, no entities.
	void ExpectEmptyWorld() {
		EXPECT_EQ(world->NumAreas(), 1);
		// A point far outside any room: with a single area and no tree, every position belongs to
		// area 0 instead of to none.
		EXPECT_EQ(world->PointInArea(zxVec3(1e4f, -3, 7)), 0);
		EXPECT_EQ(world->NumPortals(), 0);
		EXPECT_EQ(world->localModels.Num(), 0);
		// The list may keep its slots after the entities are gone, so each slot is checked for
		// null rather than the length for zero.
		for (int i = 0; i < world->entityDefs.Num(); i++) {
			EXPECT_EQ(world->entityDefs[i], nullptr) << i;
		}
	}
	zxSession *savedSession = nullptr;
};

using ProcFileTest = zxWorldMapTest;
using WorldMapTest = zxWorldMapTest;
using PortalStateTest = zxWorldMapTest;

// [SECTION] The reader

TEST_F(ProcFileTest, BrokenFilesAreErrorsNamingFileAndLineAndLeaveTheEmptyWorld) {
	// A case takes its map text either from the seed named by kind or, when kind is empty, from
	// text. The message is a part of the expected error, since the reader puts the file and line
	// in front.
	struct badCase_t {
		const char *kind; // a seed of make_test_rooms.py, or empty for the text
		std::string text;
		const char *message;
	};
	// A valid start for the inline cases, so that the reader gets past the header and the area
	// model and fails in the section under test.
	const std::string area0 = std::string(HEAD) + AREA0;
	// The limits are those of the two rooms. With areas 0 and 1, a portal to area 7 is refused,
	// and so is a leaf for area 39, which the rule -1 - n would write as -40. In the inline model,
	// 4 indexes are refused although each one is in range, because triangles need a multiple of 3.
	const std::vector<badCase_t> cases = {
		{ "negverts", "", "R_ParseModel: bad numVerts" },
		{ "hugeverts", "", "R_ParseModel: bad numVerts" },
		{ "hugeindexes", "", "R_ParseModel: bad numIndexes" },
		{ "badindex", "", "R_ParseModel: index 9999 out of range" },
		{ "negsurfaces", "", "R_ParseModel: bad numSurfaces" },
		{ "twopoints", "", "R_ParseInterAreaPortals: portal 0 has 2 points" },
		{ "portalarea", "", "R_ParseInterAreaPortals: portal 0 joins bad areas 0 and 7" },
		{ "hugeportals", "", "R_ParseInterAreaPortals: bad numInterAreaPortals" },
		{ "nonodes", "", "zxRenderWorldLocal::InitFromMap: areas without nodes" },
		{ "childloop", "", "R_ParseNodes: node 2 has bad child 1" },
		{ "childbeyond", "", "R_ParseNodes: node 2 has bad child 400" },
		{ "leafarea", "", "R_ParseNodes: node 6 leads to area 39 of 2" },
		{ "deep", "", "R_ParseNodes: nodes nested deeper than 1024" },
		{ "shadowindex", "", "R_ParseShadowModel: index 9 out of range" },
		{ "shadowcounts", "", "R_ParseShadowModel: index counts 6 3 6 out of order" },
		{ "shadowneg", "", "R_ParseShadowModel: bad numIndexes" },
		{ "badtoken", "", "zxRenderWorldLocal::InitFromMap: bad token \"Model\"" },
		{ "cutshort", "", "maps/broken.proc" },
		{ "", area0 + "interAreaPortals { -1 0 }\n", "R_ParseInterAreaPortals: bad numPortalAreas" },
		{ "", area0 + "nodes { -1 }\n", "R_ParseNodes: bad numAreaNodes" },
		{ "", area0 + "model { \"m\" 1 { \"wt/drawn\" 3 4 ( 0 0 0 0 0 0 0 1 ) ( 0 8 0 0 0 0 0 1 ) "
					  "( 8 0 0 0 0 0 0 1 ) 0 1 2 0 } }\n",
		  "R_ParseModel: numIndexes 4 is not a whole number of triangles" },
		{ "", area0 + ONE_AREA + ONE_AREA, "R_ParseInterAreaPortals: a second section" },
		// the area model must be a world model of the area
		{ "", std::string(HEAD) + ONE_AREA, "zxRenderWorldLocal::InitFromMap: bad area model lookup" },
	};
	// All cases load in the same world one after another, so each also shows that the failure
	// before it left nothing behind that disturbs the next load.
	for (const badCase_t &c : cases) {
		const std::string text = c.kind[0] != '\0' ? Seed(c.kind) : c.text;
		// An empty text here means the seed was not found; without this check the case would test
		// an empty file instead of the intended damage.
		ASSERT_FALSE(text.empty()) << c.kind;
		const std::string error = LoadError(text);
		EXPECT_NE(error.find(c.message), std::string::npos) << c.kind << ": " << error;
		// A match at position 0 means the error begins with the file and line. The inline cases
		// and the truncated file are held only to their message part.
		if (c.kind[0] != '\0' && strcmp(c.kind, "cutshort") != 0) {
			EXPECT_EQ(error.rfind("file maps/broken.proc, line ", 0), 0u) << c.kind << ": " << error;
		}
		ExpectEmptyWorld();
		// The name is not kept: the same file is read again, not retained.
		EXPECT_EQ(world->mapName, "<FREED>") << c.kind;
	}
	// and the world loads a good map afterwards
	EXPECT_TRUE(world->InitFromMap("maps/testrooms"));
	// Both rooms are there, so the failed loads did not damage the world for later use.
	EXPECT_EQ(world->NumAreas(), 2);
}

// Each variant differs from the rooms in one place and must give the same models. Only the one
// without portals changes the area layout.
TEST_F(ProcFileTest, AcceptedFormsReadAsTheWholeMap) {
	struct goodCase_t {
		const char *kind;
		int areas;
		int portals;
	};
	const goodCase_t cases[] = {
		{ "testrooms", 2, 1 },
		{ "capitalid", 2, 1 },
		{ "nobrace", 2, 1 },
		// no portals section: one area for all space, the tree read is dropped
		{ "noareas", 1, 0 },
	};
	for (const goodCase_t &c : cases) {
		std::string text = c.kind == std::string("testrooms") ? Seed("testrooms") : "";
		if (text.empty()) {
			// the good variants are written by the script on demand; they are the rooms' text with one change
			text = Seed("testrooms");
			if (c.kind == std::string("capitalid")) {
				// Both identifiers have the same length, so nothing after the first token moves.
				text.replace(0, strlen("mapProcFile003"), "MAPPROCFILE003");
			} else if (c.kind == std::string("nobrace")) {
				// Drops only the opening brace after "model"; the name, the surfaces and the
				// closing brace stay as they are.
				text.replace(text.find("model { \"_area1\""), strlen("model { \"_area1\""), "model \"_area1\"");
			} else {
				// Cuts from the section's name up to the word "nodes", so the node section stays
				// in the file and is still parsed.
				const size_t from = text.find("interAreaPortals");
				text.erase(from, text.find("nodes") - from);
			}
		}
		ASSERT_TRUE(Load(c.kind, text)) << c.kind;
		EXPECT_EQ(world->NumAreas(), c.areas) << c.kind;
		EXPECT_EQ(world->NumPortals(), c.portals) << c.kind;
		// the rooms' models and the shadow model
		EXPECT_EQ(world->localModels.Num(), 3) << c.kind;
		ASSERT_NE(renderModelManager->CheckModel("_area1"), nullptr) << c.kind;
		EXPECT_EQ(renderModelManager->CheckModel("_area1")->NumSurfaces(), 1) << c.kind;
		// The point lies in the second room: area 1 when there are two areas, and area 0 when the
		// missing portal section leaves one area for all space. Both are areas - 1.
		EXPECT_EQ(world->PointInArea(zxVec3(400, 100, 50)), c.areas - 1) << c.kind;
	}
}

TEST_F(ProcFileTest, SurfacesAndShadowModelsAreReadAsWritten) {
	ASSERT_TRUE(world->InitFromMap("maps/testrooms"));
	const zxRenderModel *area0 = renderModelManager->CheckModel("_area0");
	ASSERT_NE(area0, nullptr);
	ASSERT_EQ(area0->NumSurfaces(), 2);
	EXPECT_STREQ(area0->Surface(1)->shader->GetName(), "textures/test/pillar");
	const srfTriangles_t *pillar = area0->Surface(1)->geometry;
	// A box with its own four corners on each of 6 faces: 6 * 4 = 24 vertexes, and 6 * 2 triangles
	// * 3 = 36 indexes.
	EXPECT_EQ(pillar->numVerts, 24);
	EXPECT_EQ(pillar->numIndexes, 36);
	EXPECT_EQ(pillar->bounds[0], zxVec3(112, 112, 0));
	EXPECT_EQ(pillar->bounds[1], zxVec3(144, 144, 96));
	EXPECT_EQ(area0->Bounds()[1], zxVec3(256, 256, 128));
	EXPECT_TRUE(area0->IsStaticWorldModel());

	const zxRenderModel *shadow = renderModelManager->CheckModel("_prelight_test");
	ASSERT_NE(shadow, nullptr);
	const srfTriangles_t *tri = shadow->Surface(0)->geometry;
	EXPECT_EQ(shadow->Surface(0)->shader, tr.defaultMaterial);
	EXPECT_EQ(tri->numVerts, 4);
	EXPECT_EQ(tri->numIndexes, 6);
	// The index counts must not decrease from no caps to no front caps to all: here 0, 6, 6. The
	// "shadowcounts" seed breaks this order and is refused.
	EXPECT_EQ(tri->numShadowIndexesNoCaps, 0);
	EXPECT_EQ(tri->numShadowIndexesNoFrontCaps, 6);
	EXPECT_EQ(tri->shadowVertexes[2].xyz, zxVec4(144, 144, 0, 1));
	EXPECT_EQ(tri->bounds[1], zxVec3(144, 144, 0));

	// freed with the world, and gone from the model manager
	world->InitFromMap("");
	// The models went with the old world, so the pointers taken above are dangling from here on
	// and must not be read.
	EXPECT_EQ(renderModelManager->CheckModel("_prelight_test"), nullptr);
}

// [SECTION] The rooms

TEST_F(WorldMapTest, PortalsGoFirstInBothChainsWithTheWindingAsReadAndReversed) {
	// Both portals start in area 1, the first to area 2 and the second to area 4. That gives area
	// 1 a chain of two, whose order can be checked, and area 4 a chain of one.
	const std::string text =
		std::string(HEAD) + AREA0 +
		"interAreaPortals { 5 2\n"
		"3 1 2 ( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 )\n"
		"3 1 4 ( 1 0 0 ) ( 1 1 0 ) ( 1 0 1 ) }\n"
		"nodes { 1 ( 1 0 0 0 ) -1 -1 }\n";
	// every area needs its model
	std::string models;
	// AREA0 covers area 0, so only areas 1 to 4 are added. A model with no surfaces is enough for
	// the area lookup.
	for (int i = 1; i < 5; i++) {
		models += va("model { \"_area%i\" 0 }\n", i);
	}
	ASSERT_TRUE(Load("chains", text + models));
	const portal_t *p = world->portalAreas[1].portals;
	ASSERT_NE(p, nullptr);
	// The portal read last is at the head of the chain: area 4 comes first and area 2 follows.
	EXPECT_EQ(p->intoArea, 4);
	EXPECT_EQ((*p->w)[0].ToVec3(), zxVec3(1, 0, 0));
	EXPECT_EQ((*p->w)[1].ToVec3(), zxVec3(1, 1, 0));
	// doublePortals counts from 0 in file order, so the second portal is entry 1. Portal handles
	// are one higher, as 0 stands for no portal.
	EXPECT_EQ(p->doublePortal, &world->doublePortals[1]);
	ASSERT_NE(p->next, nullptr);
	EXPECT_EQ(p->next->intoArea, 2);
	const portal_t *back = world->portalAreas[4].portals;
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->intoArea, 1);
	EXPECT_EQ(back->next, nullptr);
	// reversed: the points run backwards
	EXPECT_EQ((*back->w)[0].ToVec3(), zxVec3(1, 0, 1));
	EXPECT_EQ((*back->w)[2].ToVec3(), zxVec3(1, 0, 0));
	// Reversing the points turns the plane around, so each side's normal is opposite to the
	// other's.
	EXPECT_EQ(back->plane.Normal(), -p->plane.Normal());
	// Slot 0 holds the side in the area named first in the file, slot 1 the side in the area named
	// second. Both are the same objects as in the area chains.
	EXPECT_EQ(world->doublePortals[1].portals[0], p);
	EXPECT_EQ(world->doublePortals[1].portals[1], back);
}

TEST_F(WorldMapTest, TheRoomsHaveTheirAreasAndWorldEntities) {
	ASSERT_TRUE(world->InitFromMap("maps/testrooms"));
	EXPECT_NE(Printed().find("No sulwalk map in maps/testrooms\n"), std::string::npos) << Printed();
	struct pointCase_t {
		zxVec3 point;
		int area;
	};
	// The first room ends at (256 256 128) and the second carries on beyond x 256. (128 128 120)
	// is above the pillar, whose top is at 96, and so still in the room; z 130 is above the
	// ceiling. Points in no area give -1.
	const pointCase_t points[] = {
		{ zxVec3(10, 10, 10), 0 },	 { zxVec3(128, 128, 120), 0 }, { zxVec3(300, 200, 64), 1 },
		{ zxVec3(511, 1, 127), 1 },	 { zxVec3(-5, 10, 10), -1 },   { zxVec3(600, 10, 10), -1 },
		{ zxVec3(100, 100, 130), -1 }, { zxVec3(100, -1, 10), -1 },
	};
	for (const pointCase_t &c : points) {
		EXPECT_EQ(world->PointInArea(c.point), c.area) << c.point.ToString();
	}
	// one world entity per area at handles 0 and 1, referenced in its own area
	for (int i = 0; i < 2; i++) {
		ASSERT_NE(world->entityDefs[i], nullptr);
		const zxRenderEntityLocal *def = world->entityDefs[i];
		EXPECT_STREQ(def->parms.hModel->Name(), va("_area%i", i));
		ASSERT_NE(def->entityRefs, nullptr);
		EXPECT_EQ(def->entityRefs->area, &world->portalAreas[i]);
		// A single reference: the entity is linked into its own area and no other, even though the
		// rooms touch at x 256.
		EXPECT_EQ(def->entityRefs->ownerNext, nullptr);
		EXPECT_EQ(def->parms.shaderParms[3], 1.0f);
		EXPECT_FALSE(def->needsPortalSky);
	}
	int areas[4];
	// The box runs from x 250 to 260 and so straddles the wall at 256, which puts it in both
	// areas.
	EXPECT_EQ(world->BoundsInAreas(zxBounds(zxVec3(250, 100, 10), zxVec3(260, 110, 20)), areas, 4), 2);
	EXPECT_EQ(world->FindPortal(zxBounds(zxVec3(250, 100, 10), zxVec3(260, 110, 20))), 1);
	// Crosses the same wall, but at y 0 to 10, away from the door at y 96 to 160, so the answer is
	// 0 for no portal.
	EXPECT_EQ(world->FindPortal(zxBounds(zxVec3(250, 0, 100), zxVec3(260, 10, 120))), 0);
	// touching counts
	EXPECT_EQ(world->FindPortal(zxBounds(zxVec3(200, 160, 96), zxVec3(256, 200, 120))), 1);
}

TEST_F(WorldMapTest, AnUnchangedMapIsKeptAndANewerOneRead) {
	ASSERT_TRUE(world->InitFromMap("maps/testrooms"));
	const zxRenderModel *model = renderModelManager->CheckModel("_area1");
	const renderEntity_t re = Entity(zxVec3(100, 100, 50));
	// The world entities hold handles 0 and 1, so the first entity added by hand gets 2.
	EXPECT_EQ(world->AddEntityDef(&re), 2);
	// Closes the door so that the test can see whether the kept map comes back with it open.
	world->SetPortalState(1, PS_BLOCK_VIEW);

	// Clears what the first load printed, so that the comparison below covers the whole output of
	// the second load.
	TestCommon().Reset();
	ASSERT_TRUE(world->InitFromMap("maps/testrooms"));
	EXPECT_EQ(Printed(), "zxRenderWorldLocal::InitFromMap: retaining existing map\n");
	// The same pointer as before: the model was kept, not read again.
	EXPECT_EQ(renderModelManager->CheckModel("_area1"), model);
	// Only the map data is kept. The entity added by hand is gone, the world entities are back at
	// their handles and the door is open, as after a fresh load.
	EXPECT_EQ(world->entityDefs[2], nullptr);
	ASSERT_NE(world->entityDefs[1], nullptr);
	EXPECT_STREQ(world->entityDefs[1]->parms.hModel->Name(), "_area1");
	EXPECT_EQ(world->GetPortalState(1), 0);
	EXPECT_TRUE(world->AreasAreConnected(0, 1, PS_BLOCK_VIEW));

	// a newer file is read again
	const std::string path = decls->fs.Root() + "/base/maps/testrooms.proc";
	struct stat st;
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	// Moving the time ten seconds ahead makes the file newer without waiting, even where file
	// times have a resolution of a whole second. The content stays the same, so the time alone
	// causes the reload.
	struct utimbuf times = { st.st_atime, st.st_mtime + 10 };
	ASSERT_EQ(utime(path.c_str(), &times), 0);
	TestCommon().Reset();
	ASSERT_TRUE(world->InitFromMap("maps/testrooms"));
	EXPECT_EQ(Printed().rfind("zxRenderWorldLocal::InitFromMap: timestamp has changed, reloading.\n", 0), 0u)
		<< Printed();
	EXPECT_EQ(world->NumAreas(), 2);
}

TEST_F(WorldMapTest, TheCompanionMapIsAppendedAsTheLastArea) {
	// Lives on the stack of this test; TearDown puts the old session back before the global could
	// be used again.
	zxSulwalkSession sulwalk;
	sulwalk.sulwalk = "maps/walk";
	session = &sulwalk;
	// its own area 0: a box of (1000 1000 0)-(1100 1100 50)
	decls->fs.Add("maps/walk.proc", std::string(HEAD) +
										"model { \"_area0\" 1 { \"wt/drawn\" 3 3 ( 1000 1000 0 0 0 0 0 1 ) "
										"( 1100 1000 50 0 0 0 0 1 ) ( 1000 1100 25 0 0 0 0 1 ) 0 1 2 } }\n" +
										ONE_AREA);
	ASSERT_TRUE(world->InitFromMap("maps/testrooms"));
	const std::string printed = Printed();
	// The companion's area 0 becomes area 2, the first number after the map's own 0 and 1. Its box
	// needs 6 nodes, one per side, and they go in front of the 13 old ones, whose indexes
	// therefore rise by 6. The old root is now node 6.
	const char *const lines[] = {
		"Appending sulwalk proc: maps/walk of maps/testrooms\n",
		"Appending sulwalk proc: maps/walk.proc\n",
		"Appending sulwalk proc: parse area(_area0) to portal area(2)\n",
		"Appending sulwalk proc: find area model(2 _area2)\n",
		"Appending sulwalk proc: push 6 nodes to list front(13 -> 19)\n",
		"Appending sulwalk proc: copying area nodes(13)\n",
		"Appending sulwalk proc: area bounds(1000.00 1000.00 0.00, 1100.00 1100.00 50.00)\n",
		"Appending sulwalk proc: \"/* node 0 */ ( 1.00 0.00 0.00 -1000.00 ) 1 6\"\n",
		"Appending sulwalk proc: \"/* node 5 */ ( 0.00 0.00 -1.00 50.00 ) -3 6\"\n",
		"Appending sulwalk proc finish\n",
	};
	// Each search starts where the last line was found, so the lines must appear in this order,
	// though others may stand between them. A missing line leaves the position alone and the rest
	// are still checked.
	size_t at = 0;
	for (const char *line : lines) {
		const size_t found = printed.find(line, at);
		EXPECT_NE(found, std::string::npos) << line << printed;
		at = found == std::string::npos ? at : found;
	}
	EXPECT_EQ(world->NumAreas(), 3);
	// Node 0 gives 1050 - 1000 = 50, in front, so the walk goes on to node 1. With all sides
	// passed, node 5 gives -20 + 50 = 30 and leads to -3, which is area 2.
	EXPECT_EQ(world->PointInArea(zxVec3(1050, 1050, 20)), 2);
	EXPECT_EQ(world->PointInArea(zxVec3(300, 200, 64)), 1);
	EXPECT_EQ(world->PointInArea(zxVec3(10, 10, 10)), 0);
	// Above the box: node 5 gives -60 + 50 = -10, so the walk falls through to node 6, the map's
	// old tree, which finds no area there.
	EXPECT_EQ(world->PointInArea(zxVec3(1050, 1050, 60)), -1);
	ASSERT_NE(world->entityDefs[2], nullptr);
	EXPECT_STREQ(world->entityDefs[2]->parms.hModel->Name(), "_area2");

	// a missing companion: a warning, and the extra area that nothing leads to has no entity
	sulwalk.sulwalk = "maps/nowalk";
	decls->fs.Add("maps/other.proc", Seed("testrooms"));
	TestCommon().Reset();
	ASSERT_TRUE(world->InitFromMap("maps/other"));
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0],
			  "Appending sulwalk proc -> zxRenderWorldLocal::InitFromMap: maps/nowalk.proc not found\n");
	// The extra area is counted even though its map could not be read.
	EXPECT_EQ(world->NumAreas(), 3);
	EXPECT_EQ(world->PointInArea(zxVec3(1050, 1050, 20)), -1);
	// The entity list may be too short to have a slot 2, or may have an empty one; both mean there
	// is no entity.
	EXPECT_TRUE(world->entityDefs.Num() < 3 || world->entityDefs[2] == nullptr);

	// the map itself is never its own companion
	sulwalk.sulwalk = "MAPS/TESTROOMS";
	TestCommon().Reset();
	ASSERT_TRUE(world->InitFromMap("maps/testrooms"));
	EXPECT_NE(Printed().find("No sulwalk map in maps/testrooms\n"), std::string::npos);
	EXPECT_EQ(world->NumAreas(), 2);
}

TEST_F(WorldMapTest, APortalSkyMaterialMarksTheAreasEntity) {
	const std::string sky = "model { \"_area0\" 1 { \"textures/smf/portal_sky\" 3 3 ( 0 0 0 0 0 0 0 1 ) "
							"( 0 8 0 0 0 0 0 1 ) ( 8 0 0 0 0 0 0 1 ) 0 1 2 } }\n";
	ASSERT_TRUE(Load("sky", std::string(HEAD) + sky + ONE_AREA));
	ASSERT_NE(world->entityDefs[0], nullptr);
	// The material of one surface is enough to mark the whole area's entity. The plain rooms have
	// no such surface and their entities stay unmarked.
	EXPECT_TRUE(world->entityDefs[0]->needsPortalSky);
	EXPECT_TRUE(world->CheckAreaForPortalSky(0));
}

// [SECTION] Portal states

TEST_F(PortalStateTest, ClosingAKindCutsOnlyThatConnection) {
	ASSERT_TRUE(world->InitFromMap("maps/testrooms"));
	EXPECT_TRUE(world->AreasAreConnected(0, 1, PS_BLOCK_VIEW));
	world->SetPortalState(1, PS_BLOCK_VIEW);
	EXPECT_EQ(world->GetPortalState(1), PS_BLOCK_VIEW);
	// The door is the only way between the rooms, so blocking a kind on it disconnects them for
	// that kind and leaves the others alone.
	EXPECT_FALSE(world->AreasAreConnected(0, 1, PS_BLOCK_VIEW));
	EXPECT_TRUE(world->AreasAreConnected(0, 1, PS_BLOCK_SOUND));
	// An area is connected to itself whatever its portals block.
	EXPECT_TRUE(world->AreasAreConnected(1, 1, PS_BLOCK_VIEW));
	world->SetPortalState(1, PS_BLOCK_ALL);
	for (portalConnection_t kind : { PS_BLOCK_VIEW, PS_BLOCK_LOCATION, PS_BLOCK_AIR, PS_BLOCK_SOUND }) {
		EXPECT_FALSE(world->AreasAreConnected(0, 1, kind)) << kind;
	}
	world->SetPortalState(1, PS_BLOCK_NONE);
	EXPECT_TRUE(world->AreasAreConnected(0, 1, PS_BLOCK_VIEW));
	EXPECT_TRUE(world->AreasAreConnected(1, 0, PS_BLOCK_SOUND));
	// handle 0 is no portal
	world->SetPortalState(0, PS_BLOCK_ALL);
	EXPECT_EQ(world->GetPortalState(0), 0);
	EXPECT_TRUE(world->AreasAreConnected(0, 1, PS_BLOCK_VIEW));
	// -1 is what PointInArea gives for a point outside, so it is accepted as an area that is
	// connected to nothing. Numbers below it are errors.
	EXPECT_FALSE(world->AreasAreConnected(-1, 1, PS_BLOCK_VIEW));
	EXPECT_FALSE(world->AreasAreConnected(0, -1, PS_BLOCK_VIEW));
}

TEST_F(PortalStateTest, BadHandlesAreasAndConnectionsAreErrors) {
	ASSERT_TRUE(world->InitFromMap("maps/testrooms"));
	struct errorCase_t {
		std::function<void()> call;
		const char *message;
	};
	// One portal makes 0 and 1 the valid numbers. A connection must be exactly one of the known
	// kinds: 0 has no bit, 3 has two, and 16 is a single bit but not one of them. Areas may run
	// from -1 to 1 here.
	const errorCase_t cases[] = {
		{ [&] { world->GetPortalState(2); }, "GetPortalState: bad portal number 2" },
		{ [&] { world->GetPortalState(-1); }, "GetPortalState: bad portal number -1" },
		{ [&] { world->SetPortalState(2, 1); }, "SetPortalState: bad portal number 2" },
		{ [&] { world->AreasAreConnected(0, 1, static_cast<portalConnection_t>(3)); },
		  "zxRenderWorldLocal::AreasAreConnected: bad connection number: 3\n" },
		{ [&] { world->AreasAreConnected(0, 1, static_cast<portalConnection_t>(0)); },
		  "zxRenderWorldLocal::AreasAreConnected: bad connection number: 0\n" },
		{ [&] { world->AreasAreConnected(0, 1, static_cast<portalConnection_t>(16)); },
		  "zxRenderWorldLocal::AreasAreConnected: bad connection number: 16\n" },
		{ [&] { world->AreasAreConnected(0, 2, PS_BLOCK_VIEW); },
		  "zxRenderWorldLocal::AreAreasConnected: bad parms: 0, 2" },
		{ [&] { world->AreasAreConnected(-2, 0, PS_BLOCK_VIEW); },
		  "zxRenderWorldLocal::AreAreasConnected: bad parms: -2, 0" },
	};
	for (const errorCase_t &c : cases) {
		// Stays empty when the call does not throw, which then fails the comparison below. Unlike
		// the reader's errors, these are compared whole.
		std::string error;
		try {
			c.call();
		} catch (const zxException &e) {
			error = e.error;
		}
		EXPECT_EQ(error, c.message);
	}
}

} // namespace

namespace {

// [SECTION] Portal flow

class PortalFlowTest : public zxWorldMapTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxWorldMapTest::Files();
		// The 500 is the distance at which this fog hides what lies behind it; the fog test puts
		// the eye on either side of it.
		files["materials/portalflow.mtr"] = "pf/fog { fogLight { map _white alpha 500 } }\n";
		return files;
	}
	void SetUp() override {
		zxWorldMapTest::SetUp();
		ASSERT_TRUE(world->InitFromMap("maps/testrooms"));
	}
	void TearDown() override {
		// Cleared before the base teardown, so that no view of this test is still current while
		// the world goes away.
		tr.viewDef = nullptr;
		zxWorldMapTest::TearDown();
	}
	// A 90 degree view from origin along yaw degrees (0 is +x), flooded as R_RenderView does.
	viewDef_t *Flood(const zxVec3 &origin, float yaw) {
		return FloodTestView(world, origin, zxAngles(0, yaw, 0).ToMat3());
	}
	// Compares with the count of the latest view, so it answers only for the last Flood; an area
	// reached by an earlier one no longer counts.
	bool Reached(int area) const { return world->portalAreas[area].viewCount == tr.viewCount; }
	static int Count(const viewEntity_t *v) {
		int n = 0;
		for (; v != nullptr; v = v->next) {
			n++;
		}
		return n;
	}
	static bool HasLight(const viewDef_t *view, const zxRenderLightLocal *light) {
		for (const viewLight_t *v = view->viewLights; v != nullptr; v = v->next) {
			if (v->lightDef == light) {
				return true;
			}
		}
		return false;
	}
};

TEST_F(PortalFlowTest, TheViewFloodsThroughTheOpenDoorOnly) {
	struct flowCase_t {
		const char *name;
		zxVec3 origin;
		float yaw;
		int closedBits;
		bool reachesB;
	};
	// The last origin is half a unit from the door at x 256. So close, the flood passes the door
	// without clipping, so room B is reached even with the back turned to it.
	const flowCase_t cases[] = {
		{ "towards the door", zxVec3(64, 128, 48), 0, 0, true },
		{ "away from the door", zxVec3(64, 128, 48), 180, 0, false },
		{ "the door's view bit closed", zxVec3(64, 128, 48), 0, PS_BLOCK_VIEW, false },
		{ "the door's sound bit closed", zxVec3(64, 128, 48), 0, PS_BLOCK_SOUND, true },
		// half a unit in front of the door: passed without clipping, looking away from it
		{ "on the door", zxVec3(255.5f, 128, 48), 180, 0, true },
	};
	for (const flowCase_t &c : cases) {
		// Set in each case, also to 0, so that no door state carries over from the case before.
		world->SetPortalState(1, c.closedBits);
		const viewDef_t *view = Flood(c.origin, c.yaw);
		EXPECT_EQ(view->areaNum, 0) << c.name;
		EXPECT_TRUE(Reached(0)) << c.name;
		EXPECT_EQ(Reached(1), c.reachesB) << c.name;
		// Connection depends on the door's view bit alone. Looking away leaves room B connected
		// but not reached.
		EXPECT_EQ(view->connectedAreas[1], (c.closedBits & PS_BLOCK_VIEW) == 0) << c.name;
		// the world entity of each reached area in front of the view has its view record
		const bool seesB = c.reachesB && c.yaw == 0;
		// On the door, room B is reached but lies behind the eye, so its world entity is culled
		// and only room A's gets a record.
		EXPECT_EQ(Count(view->viewEntitys), seesB ? 2 : 1) << c.name;
		EXPECT_EQ(world->entityDefs[1]->viewCount == tr.viewCount, seesB) << c.name;
		const zxScreenRect &a = world->areaScreenRect[0];
		const zxScreenRect &b = world->areaScreenRect[1];
		// The area the eye is in gets the full view, since no portal narrows it.
		EXPECT_TRUE(a.Equals(view->scissor)) << c.name;
		if (!c.reachesB) {
			EXPECT_TRUE(b.IsEmpty()) << c.name;
		} else if (c.origin.x > 255) {
			// The door was passed without clipping, so room B inherits the whole view.
			EXPECT_TRUE(b.Equals(view->scissor)) << c.name;
		} else {
			// seen through the door only: inside the view, and smaller than it
			EXPECT_FALSE(b.IsEmpty()) << c.name;
			EXPECT_GE(b.x1, 0) << c.name;
			EXPECT_LE(b.x2, 639) << c.name;
			// The door is 192 units ahead and 32 wide to either side of the centre. At 90 degrees
			// across 640 pixels that is 320 * 32 / 192, about 53 pixels each way, so roughly 107
			// in all.
			EXPECT_LT(b.x2 - b.x1, 320) << c.name;
			// the door is (96..160) across y at x 256, centred in front of this view
			EXPECT_NEAR((b.x1 + b.x2) / 2.0f, 320.0f, 4.0f) << c.name;
		}
	}
}

TEST_F(PortalFlowTest, AViewOutsideTheWorldSeesEveryArea) {
	const viewDef_t *view = Flood(zxVec3(-100, 128, 48), 0);
	// With no area to start from, the flood cannot go through portals; each area is taken as
	// reached with the full view.
	EXPECT_EQ(view->areaNum, -1);
	for (int i = 0; i < 2; i++) {
		EXPECT_TRUE(Reached(i)) << i;
		EXPECT_TRUE(view->connectedAreas[i]) << i;
		EXPECT_TRUE(world->areaScreenRect[i].Equals(view->scissor)) << i;
	}
	EXPECT_EQ(Count(view->viewEntitys), 2);
}

TEST_F(PortalFlowTest, ASingleAreaIsAnnouncedOncePerChange) {
	r_singleArea.SetBool(true);
	Flood(zxVec3(64, 128, 48), 0);
	// Drops what the first flood printed, leaving area 0 as the last one announced. The second
	// view in area 1 must then print nothing.
	TestCommon().Reset();
	Flood(zxVec3(300, 128, 48), 0);
	Flood(zxVec3(310, 128, 48), 0);
	EXPECT_FALSE(Reached(0));
	EXPECT_TRUE(Reached(1));
	Flood(zxVec3(64, 128, 48), 0);
	// A console variable outlives the test, so it is turned off again for those that follow.
	r_singleArea.SetBool(false);
	EXPECT_EQ(Printed(), "entering portal area 1\nentering portal area 0\n");
	// only the one area, even looking through the door
	EXPECT_FALSE(Reached(1));
}

TEST_F(PortalFlowTest, AShadowingLightCutOffFromTheViewIsDropped) {
	// The light stands in room B, and its reach of 400 from x 400 carries it across room A.
	renderLight_t rl = PointLight(zxVec3(400, 128, 64), 400);
	const qhandle_t shadowing = world->AddLightDef(&rl);
	// The first light is added before noShadows is set on the shared parameters, so the two differ
	// in their shadows only.
	rl.noShadows = true;
	const qhandle_t plain = world->AddLightDef(&rl);
	const zxRenderLightLocal *s = world->lightDefs[shadowing];
	const zxRenderLightLocal *p = world->lightDefs[plain];
	ASSERT_EQ(s->areaNum, 1);

	const viewDef_t *open = Flood(zxVec3(64, 128, 48), 0);
	EXPECT_TRUE(HasLight(open, s));
	EXPECT_TRUE(HasLight(open, p));

	// the door closed: the light still reaches room A, but its shadows start where the view cannot go
	world->SetPortalState(1, PS_BLOCK_VIEW);
	const viewDef_t *closed = Flood(zxVec3(64, 128, 48), 0);
	EXPECT_FALSE(HasLight(closed, s));
	EXPECT_TRUE(HasLight(closed, p));
	// At level 2 the cut-off test is not applied and the shadowing light stays in the view despite
	// the closed door; it takes level 3 to drop it.
	r_useLightCulling.SetInteger(2);
	EXPECT_TRUE(HasLight(Flood(zxVec3(64, 128, 48), 0), s));
	r_useLightCulling.SetInteger(3);
}

TEST_F(PortalFlowTest, AHostileChainOfPortalsStopsDeepWithOneWarning) {
	// 300 areas of 10 units along x in a straight corridor, each seen through all before it
	const int count = 300;
	std::string text = std::string(HEAD) + va("interAreaPortals { %i %i\n", count, count - 1);
	for (int i = 0; i + 1 < count; i++) {
		const float x = 10.0f * (i + 1);
		// Portal i stands at x = 10 * (i + 1) between areas i and i + 1, as a square of 100 units.
		// All are in line, so each is seen through those before it.
		text += va("4 %i %i ( %g -50 -50 ) ( %g 50 -50 ) ( %g 50 50 ) ( %g -50 50 )\n", i, i + 1, x, x, x, x);
	}
	text += va("}\nnodes { %i\n", count - 1);
	for (int i = 0; i + 1 < count; i++) {
		// The plane faces -x, so its front is area i and its back the next node; the last back
		// child is -300, area 299. For x 15, node 0 gives -15 + 10 = -5, back to node 1, and node
		// 1 gives -15 + 20 = 5, front to -2, which is area 1.
		text += va("( -1 0 0 %i ) %i %i\n", 10 * (i + 1), -1 - i, i + 2 < count ? i + 1 : -count);
	}
	text += "}\n";
	for (int i = 0; i < count; i++) {
		text += va("model { \"_area%i\" 0 }\n", i);
	}
	ASSERT_TRUE(Load("corridor", text));
	ASSERT_EQ(world->PointInArea(zxVec3(15, 0, 0)), 1);
	TestCommon().Reset();
	// Both views run into the limit, yet only one warning may come out.
	for (int pass = 0; pass < 2; pass++) {
		Flood(zxVec3(5, 0, 0), 0);
	}
	EXPECT_TRUE(Reached(100));
	// The last portal, 2985 units away, still covers about 11 pixels, so it is the depth limit and
	// not clipping that keeps the flood from getting there.
	EXPECT_FALSE(Reached(count - 1));
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_NE(TestCommon().warnings[0].find("portal flow deeper than"), std::string::npos);
}

TEST_F(PortalFlowTest, PortalOutlinesAreGreenWhereTheViewPassedRedWhereItStopped) {
	struct outlineCase_t {
		int closedBits;
		std::vector<double> colors; // red, green, blue per outline
	};
	// The open door is drawn twice in green, once from each room, as both were reached. Closed,
	// only room A is reached, so the door is drawn once, in red.
	const outlineCase_t cases[] = {
		{ 0, { 0, 1, 0, 0, 1, 0 } },
		{ PS_BLOCK_VIEW, { 1, 0, 0 } },
	};
	for (const outlineCase_t &c : cases) {
		world->SetPortalState(1, c.closedBits);
		Flood(zxVec3(64, 128, 48), 0);
		// Forgets the calls made so far, so that only those of ShowPortals are counted.
		qgl.Clear();
		world->ShowPortals();
		std::vector<double> colors;
		for (const qglCall_t &call : qgl.Calls("glColor3f")) {
			colors.insert(colors.end(), call.args.begin(), call.args.end());
		}
		EXPECT_EQ(colors, c.colors) << c.closedBits;
		// Three color values make one outline, and each outline has the four corners of the door.
		EXPECT_EQ(qgl.Count("glBegin"), static_cast<int>(c.colors.size() / 3)) << c.closedBits;
		EXPECT_EQ(qgl.Count("glVertex3fv"), 4 * qgl.Count("glBegin")) << c.closedBits;
	}
}

TEST_F(PortalFlowTest, AFogLightHidesPortalsBeyondItsDistance) {
	renderLight_t rl = PointLight(zxVec3(256, 128, 48), 64);
	rl.shader = declManager->FindMaterial("pf/fog");
	zxRenderLightLocal *fog = world->lightDefs[world->AddLightDef(&rl)];
	const portal_t *door = world->portalAreas[0].portals;
	ASSERT_NE(door, nullptr);
	// Set by hand, so that the distance test can be checked without relying on how a fog light
	// finds its portals.
	door->doublePortal->fogLight = fog;
	// the door's points all lie at x 256, at the distance of the eye behind it
	Flood(zxVec3(256 - 600, 128, 48), 0);
	// From 600 units away the whole door is beyond the fog's 500 and counts as hidden; from 400 it
	// is nearer than that and stays open to the view.
	EXPECT_TRUE(world->PortalIsFoggedOut(door));
	Flood(zxVec3(256 - 400, 128, 48), 0);
	EXPECT_FALSE(world->PortalIsFoggedOut(door));
	// Unlinked again so that the door does not hold a pointer to the light when the world is torn
	// down.
	door->doublePortal->fogLight = nullptr;
}

} // namespace
