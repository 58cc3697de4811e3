// What the particle editor asks of our game module, loaded as built: the test model of
// "testmodel", emitters shown, moved, re-modelled and recoloured live and in the map,
// "saveParticles" writing them into the map file, and an emitter picked in edit mode 4.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cm/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderWorld.h"
#include "tests/game/GameModuleSuite.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/NullRenderWorld.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/MapFile.h"

namespace {

// The render entities the module keeps, by handle.
class ModelWorld : public zxNullRenderWorld {
public:
	// Handles count up from 0 and are not reused, so a call with a freed handle fails the count
	// checks in UpdateEntityDef and FreeEntityDef. The definition is copied whole, so live shows
	// what the module last sent, not later changes to its own struct.
	qhandle_t AddEntityDef(const renderEntity_t *re) override {
		const qhandle_t h = next++;
		live[h] = *re;
		return h;
	}
	// The assertion returns from this function only: the test is marked failed, and no entry is
	// made for the unknown handle.
	void UpdateEntityDef(qhandle_t h, const renderEntity_t *re) override {
		ASSERT_EQ(live.count(h), 1u) << h;
		live[h] = *re;
	}
	void FreeEntityDef(qhandle_t h) override {
		ASSERT_EQ(live.count(h), 1u) << h;
		live.erase(h);
	}
	std::map<qhandle_t, renderEntity_t> live;
	qhandle_t next = 0;
};

// Stands in as the module's common and records each InitTool call; tools[i] and names[i] belong to
// the same call.
class ToolCommon : public zxTestCommon {
public:
	// A null dict adds an empty name, which keeps both vectors the same length.
	void InitTool(const toolFlag_t tool, const zxDict *dict) override {
		tools.push_back(tool);
		names.push_back(dict != nullptr ? dict->GetString("name") : "");
	}
	std::vector<int> tools;
	std::vector<std::string> names;
};

// Angle 90 turns the player towards +y, and the emitter's z of 64 is the player's eye height, so
// smoke_1 lies straight ahead at 200 units.
const char *const EMITTER_MAP = "Version 2\n"
								"{\n\"classname\" \"worldspawn\"\n}\n"
								"{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 0\"\n\"angle\" \"90\"\n}\n"
								"{\n\"classname\" \"func_emitter\"\n\"name\" \"smoke_1\"\n\"origin\" \"0 200 64\"\n"
								"\"model\" \"smoke.prt\"\n}\n";

// The module is loaded once and shared by the tests, while world belongs to one test. The module
// is given a pointer to world in Start, so the map must be shut down before the fixture is
// destroyed.
class GameTestParticle : public ::testing::Test {
protected:
	static zxTestFileSystem *fs;
	static ToolCommon *tools;
	static zxGame *module;
	static zxGameEdit *edit;

	static void SetUpTestSuite() {
		fs = new zxTestFileSystem;
		fs->AddFile("particles/smoke.prt", "particle smoke {\n\t{\n\t\tcount 4\n\t\ttime 1\n\t}\n}\n"
										   "particle fire {\n\t{\n\t\tcount 8\n\t\ttime 2\n\t}\n}\n");
		StartGameModuleSuite(fs, { "materials/tracemodel.mtr" });
		tools = new ToolCommon;
		// The module is loaded while common points at tools, so its warnings and InitTool calls
		// arrive there even after the host's own common is put back.
		common = tools;
		module = LoadGameModule(NORV_GAME_MODULE, &edit);
		common = &TestCommon();
	}
	// The particle models the module's entities found go before the declarations they show.
	static void TearDownTestSuite() {
		renderModelManager->Shutdown();
		EndGameModuleSuite(module, fs);
	}

	void SetUp() override {
		ASSERT_NE(module, nullptr) << "game module " NORV_GAME_MODULE " did not load";
		ASSERT_NE(edit, nullptr);
		tools->Reset();
		// The recorder outlives each test; without this, counts such as the single warning or the
		// single tool would include earlier tests.
		tools->tools.clear();
		tools->names.clear();
	}
	void TearDown() override {
		// The first test has already shut its map down when this runs, so the call must bear being
		// made twice.
		module->MapShutdown();
		collisionModelManager->FreeMap();
		// A test that stops early in mode 4 would otherwise pass the mode on to the next one.
		cvarSystem->SetCVarInteger("g_editEntityMode", 0);
	}
	void Start() {
		// The map goes on the disk side because saveParticles rewrites it there; adding it again
		// at each Start undoes an earlier test's save.
		fs->AddDiskFile(mapPath, EMITTER_MAP);
		fs->AddFile("maps/emitters.proc", "mapProcFile003\n");
		module->InitFromNewMap(mapPath.c_str(), &world, nullptr, true, false, 0, 0);
		module->SpawnPlayer(0);
	}
	// The live render entity at origin, or null.
	const renderEntity_t *At(const zxVec3 &origin) const {
		// With two entities at one origin the lower handle wins. The pointer leads into the map:
		// updates write through it, and it dangles once the handle is freed.
		for (const auto &e : world.live) {
			if (e.second.origin.Compare(origin, 0.01f)) {
				return &e.second;
			}
		}
		return nullptr;
	}
	const std::string mapPath = "maps/emitters.map";
	ModelWorld world;
};

zxTestFileSystem *GameTestParticle::fs = nullptr;
ToolCommon *GameTestParticle::tools = nullptr;
zxGame *GameTestParticle::module = nullptr;
zxGameEdit *GameTestParticle::edit = nullptr;

} // namespace

TEST_F(GameTestParticle, TestModelStandsAheadOfThePlayerAndGoesWithoutAnArgument) {
	ASSERT_NE(cvarSystem->Find("g_testParticle"), nullptr);
	ASSERT_NE(cvarSystem->Find("g_testParticleName"), nullptr);
	// Without a map there is nobody to put it in front of.
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "testmodel fire.prt");
	// The command ran at once, before Start, so its one complaint is all that the recorder holds.
	EXPECT_EQ(tools->warnings.size(), 1u);

	Start();
	ASSERT_EQ(world.live.size(), 1u) << "the map's emitter";
	EXPECT_TRUE(edit->PlayerIsValid());
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "testmodel \"fire.prt\"");
	// The player looks along +y: 100 ahead of its eyes.
	const renderEntity_t *test = At(zxVec3(0.0f, 100.0f, 64.0f));
	ASSERT_NE(test, nullptr);
	EXPECT_EQ(test->hModel, renderModelManager->FindModel("fire.prt"));
	EXPECT_NE(edit->FindEntity("testmodel"), nullptr);
	// Another takes its place.
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "testmodel smoke.prt");
	// The emitter and one test model; had the fire model stayed beside the smoke one, there would
	// be three.
	EXPECT_EQ(world.live.size(), 2u);
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "testmodel");
	EXPECT_EQ(world.live.size(), 1u);
	EXPECT_EQ(edit->FindEntity("testmodel"), nullptr);
	EXPECT_EQ(edit->MapGetEntityDict("testmodel"), nullptr) << "never part of the map";

	// Shutting the map down has to free the emitter's render entity as well, through
	// FreeEntityDef.
	module->MapShutdown();
	EXPECT_TRUE(world.live.empty());
	EXPECT_FALSE(edit->PlayerIsValid());
}

TEST_F(GameTestParticle, EmittersFollowTheirEditsAndSaveParticlesWritesThemIntoTheMap) {
	Start();
	const renderEntity_t *shown = At(zxVec3(0.0f, 200.0f, 64.0f));
	ASSERT_NE(shown, nullptr);
	EXPECT_EQ(shown->hModel, renderModelManager->FindModel("smoke.prt"));
	zxEntity *ent = edit->FindEntity("smoke_1");
	ASSERT_NE(ent, nullptr);

	// These calls change the live entity only; the map's copy is edited separately below. The
	// offset is added to the origin: (0, 200, 64) + (8, 0, -8) = (8, 200, 56).
	edit->EntityTranslate(ent, zxVec3(8.0f, 0.0f, -8.0f));
	edit->EntitySetModel(ent, "fire.prt");
	edit->EntityUpdateVisuals(ent);
	edit->EntitySetColor(ent, zxVec3(1.0f, 0.5f, 0.0f));
	ASSERT_EQ(world.live.size(), 1u) << "updated in place";
	shown = At(zxVec3(8.0f, 200.0f, 56.0f));
	ASSERT_NE(shown, nullptr);
	EXPECT_EQ(shown->hModel, renderModelManager->FindModel("fire.prt"));
	// Green is the telling component: 0.5 differs from both the 1 and the 0 beside it, so swapped
	// channels would show.
	EXPECT_FLOAT_EQ(shown->shaderParms[1], 0.5f);

	// The map takes the editor's writes; a name not in the map takes none.
	edit->MapEntityTranslate("smoke_1", zxVec3(8.0f, 0.0f, -8.0f));
	// Origin and rotation are written to the map here, but model and colour are not, so finding
	// those two in the file proves that the save collects them from the live entity.
	edit->MapSetEntityKeyVal("smoke_1", "rotation", "1 0 0 0 1 0 0 0 1");
	edit->MapSetEntityKeyVal("nobody", "model", "x.prt");
	EXPECT_EQ(edit->MapGetEntityDict("nobody"), nullptr);
	const zxDict *mapped = edit->MapGetEntityDict("smoke_1");
	ASSERT_NE(mapped, nullptr);
	EXPECT_EQ(mapped->GetVector("origin"), zxVec3(8.0f, 200.0f, 56.0f));

	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "saveParticles");
	zxMapFile saved;
	// The disk file's present text is copied to a second name and parsed afresh, so the checks
	// read what was saved and not the module's map in memory.
	fs->AddFile("maps/saved.map", fs->DiskFile(mapPath));
	ASSERT_TRUE(saved.Parse("maps/saved.map"));
	const zxMapEntity *onDisk = saved.FindEntity("smoke_1");
	ASSERT_NE(onDisk, nullptr);
	EXPECT_STREQ(onDisk->epairs.GetString("model"), "fire.prt") << "the live key, merged at the save";
	EXPECT_EQ(onDisk->epairs.GetVector("_color"), zxVec3(1.0f, 0.5f, 0.0f));
	EXPECT_EQ(onDisk->epairs.GetVector("origin"), zxVec3(8.0f, 200.0f, 56.0f));
	EXPECT_STREQ(onDisk->epairs.GetString("rotation"), "1 0 0 0 1 0 0 0 1");
	// The world, the player start and the emitter; an entity made for "nobody" would be a fourth.
	EXPECT_EQ(saved.GetNumEntities(), 3);
}

TEST_F(GameTestParticle, AnAttackInParticleModePicksTheEmitterInView) {
	Start();
	usercmd_t cmds[32] = {};
	cmds[0].buttons = BUTTON_ATTACK;
	module->RunFrame(cmds, 0);
	EXPECT_TRUE(tools->tools.empty()) << "not in particle mode";
	// A frame with the button up lies between the two attacks, so the second is a new press and
	// not the first one still held.
	cmds[0].buttons = 0;
	module->RunFrame(cmds, 0);

	cvarSystem->SetCVarInteger("g_editEntityMode", 4);
	EXPECT_EQ(cvarSystem->GetCVarInteger("g_editEntityMode"), 4);
	cmds[0].buttons = BUTTON_ATTACK;
	module->RunFrame(cmds, 0);
	ASSERT_EQ(tools->tools.size(), 1u);
	EXPECT_EQ(tools->tools[0], EDITOR_PARTICLE);
	EXPECT_EQ(tools->names[0], "smoke_1");
	// There is room for four, so a second selected entity would raise the count instead of being
	// cut off.
	zxEntity *selected[4] = {};
	ASSERT_EQ(edit->GetSelectedEntities(selected, 4), 1);
	EXPECT_EQ(selected[0], edit->FindEntity("smoke_1"));
}
