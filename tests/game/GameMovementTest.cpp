// Our game module as the session calls it, loaded as built, over the real collision model:
// the script's room "box", maps made here for the edge cases, and a render world that keeps
// the views the module draws (the player's eye is all a caller sees of it).

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cm/CollisionModel.h"
#include "framework/DeclManagerLocal.h"
#include "framework/FileSystem.h"
#include "renderer/Material.h"
#include "renderer/RenderWorld.h"
#include "tests/game/GameModuleSuite.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/BitMsg.h"
#include "zxlib/Dict.h"
#include "zxlib/math/Angles.h"
#include "tests/support/NullRenderWorld.h"

namespace {

class RecordingWorld : public zxNullRenderWorld {
public:
	void RenderScene(const renderView_t *view) override { views.push_back(*view); }
	std::vector<renderView_t> views;
};

const float EYE = 64.0f;
const float FRAME = 0.016f;
const float WALL = 256.0f - 16.0f - 0.25f; // where the box stops: half its width and the clip margin from a wall
const int TICS_PER_SECOND = 63;            // 16 ms frames

usercmd_t Cmd(int forward = 0, int right = 0, int up = 0, float turn = 0.0f) {
	usercmd_t cmd = {};
	cmd.forwardmove = static_cast<int8_t>(forward);
	cmd.rightmove = static_cast<int8_t>(right);
	cmd.upmove = static_cast<int8_t>(up);
	cmd.angles[1] = static_cast<int16_t>(ANGLE2SHORT(turn));
	return cmd;
}

std::string Str(const zxVec3 &v) {
	std::ostringstream s;
	s << v.x << " " << v.y << " " << v.z;
	return s.str();
}

class GameMovement : public ::testing::Test {
protected:
	static zxTestFileSystem *fs;
	static zxGame *module;
	static zxGameEdit *edit;

	// One file system for the run: the module keeps the pointer it was loaded with.
	static void SetUpTestSuite() {
		fs = new zxTestFileSystem;
		for (const char *f : { "maps/box.map", "maps/box.proc" }) {
			fs->AddFile(f, ReadDisk(std::string(NORV_BOX_MAPS_DIR) + f));
		}
		StartGameModuleSuite(fs, { "materials/tracemodel.mtr", "materials/box.mtr" });
		module = LoadGameModule(NORV_GAME_MODULE, &edit);
	}
	static void TearDownTestSuite() { EndGameModuleSuite(module, fs); }

	void SetUp() override {
		ASSERT_NE(module, nullptr) << "game module " NORV_GAME_MODULE " did not load";
		ASSERT_FALSE(ReadDisk(NORV_BOX_MAPS_DIR "maps/box.map").empty());
		TestCommon().Reset();
	}
	void TearDown() override {
		module->MapShutdown();
		collisionModelManager->FreeMap();
	}

	// Starts the map as the session does, with the player of client 0.
	void Start(const char *map = "maps/box.map") {
		module->InitFromNewMap(map, &world, nullptr, true, false, 0, 0);
		module->SpawnPlayer(0);
	}
	// A map of one world entity made of the given brushes and the given other entities.
	void AddMap(const std::string &name, const std::string &entities, const std::string &worldBrushes = "") {
		fs->AddFile("maps/" + name + ".map",
					"Version 2\n{\n\"classname\" \"worldspawn\"\n" + worldBrushes + "}\n" + entities, ++stamp);
		fs->AddFile("maps/" + name + ".proc", "mapProcFile003\n");
	}
	// A brush of the box's material.
	static std::string Block(const zxVec3 &mins, const zxVec3 &maxs) {
		std::string text = "{\nbrushDef3\n{\n";
		const float d[6] = { -maxs.x, mins.x, -maxs.y, mins.y, -maxs.z, mins.z };
		const char *n[6] = { "1 0 0", "-1 0 0", "0 1 0", "0 -1 0", "0 0 1", "0 0 -1" };
		for (int i = 0; i < 6; i++) {
			text += " ( " + std::string(n[i]) + " " + std::to_string(d[i]) +
					" ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/norv/box\" 0 0 0\n";
		}
		return text + "}\n}\n";
	}

	// The player's origin, as the view drawn from its eyes shows it.
	zxVec3 Origin() {
		EXPECT_TRUE(module->Draw(0));
		if (world.views.empty()) {
			return zxVec3(NAN, NAN, NAN);
		}
		return world.views.back().vieworg - zxVec3(0.0f, 0.0f, EYE);
	}
	float Yaw() {
		module->Draw(0);
		return world.views.empty() ? NAN : world.views.back().viewaxis[0].ToYaw();
	}
	gameReturn_t Frame(const usercmd_t &cmd) {
		usercmd_t cmds[MAX_GAME_CLIENTS] = {};
		cmds[0] = cmd;
		return module->RunFrame(cmds, 0);
	}
	// Frames of one command; the origin after each.
	std::vector<zxVec3> Run(int tics, const usercmd_t &cmd = Cmd()) {
		std::vector<zxVec3> path;
		for (int i = 0; i < tics; i++) {
			Frame(cmd);
			path.push_back(Origin());
		}
		return path;
	}
	// The collision model's contents of the player's box at origin.
	static int BoxContents(const zxVec3 &origin) {
		static const zxTraceModel box(zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 16, 72)));
		return collisionModelManager->Contents(origin, &box, mat3_identity, CONTENTS_SOLID | CONTENTS_PLAYERCLIP, 0,
											   vec3_origin, mat3_identity);
	}

	RecordingWorld world;
	static const int MAX_GAME_CLIENTS = 32;
	static time_t stamp;
};

zxTestFileSystem *GameMovement::fs = nullptr;
zxGame *GameMovement::module = nullptr;
zxGameEdit *GameMovement::edit = nullptr;

// The tools' view: a render entity from spawn arguments, the rest of it left alone, and no
// animations yet.
TEST_F(GameMovement, EditorEntityTakesOriginAndColourFromSpawnArgs) {
	ASSERT_NE(edit, nullptr);
	zxDict args;
	args.Set("classname", "func_static");
	args.Set("origin", "1.00 2.00 3.00 4.00");
	args.Set("_color", "0.5 0.25 1");
	renderEntity_t entity = {};
	entity.numJoints = 7;
	edit->ParseSpawnArgsToRenderEntity(&args, &entity);
	EXPECT_EQ(entity.hModel, nullptr);
	EXPECT_EQ(entity.origin, zxVec3(1, 2, 3));
	EXPECT_TRUE(entity.axis.Compare(mat3_identity));
	EXPECT_EQ(entity.shaderParms[0], 0.5f);
	EXPECT_EQ(entity.shaderParms[1], 0.25f);
	EXPECT_EQ(entity.shaderParms[2], 1.0f);
	EXPECT_EQ(entity.shaderParms[3], 1.0f);
	EXPECT_EQ(entity.numJoints, 7);
	EXPECT_EQ(edit->ANIM_GetAnimFromEntityDef("char", "walk"), nullptr);
	EXPECT_EQ(edit->ANIM_GetLength(nullptr), 0);
}
time_t GameMovement::stamp = 100;

TEST_F(GameMovement, LandsOnTheFloorFromTheStart) {
	Start();
	EXPECT_TRUE(Origin().Compare(zxVec3(0, 0, 64), 1e-4f)) << Str(Origin());
	EXPECT_NEAR(Yaw(), 90.0f, 1e-3f) << "the start's angle";
	const std::vector<zxVec3> path = Run(2 * TICS_PER_SECOND);
	for (size_t i = 1; i < path.size(); i++) {
		ASSERT_LE(path[i].z, path[i - 1].z) << "tic " << i << ": nothing pushes the player up";
		ASSERT_EQ(BoxContents(path[i]), 0) << "tic " << i << " at " << Str(path[i]);
	}
	EXPECT_GE(path.back().z, 0.0f);
	EXPECT_LE(path.back().z, 0.25f + 1e-3f);
	EXPECT_NEAR(path.back().x, 0.0f, 1e-4f);
	EXPECT_NEAR(path.back().y, 0.0f, 1e-4f);
	// 64 units under gravity 1066 take about 0.35 s
	EXPECT_GT(path[TICS_PER_SECOND / 4].z, 10.0f) << "falling far slower than gravity";
	EXPECT_LE(path[TICS_PER_SECOND / 2].z, 0.25f + 1e-3f) << "falling far faster than gravity";
	EXPECT_EQ(module->GetTimeGroupTime(1), 2 * TICS_PER_SECOND * 16);
	EXPECT_TRUE(TestCommon().warnings.empty()) << TestCommon().warnings.front();
}

// Walking at full speed for long enough to cross the room: the box ends against the walls
// in front, never inside anything.
TEST_F(GameMovement, WalksIntoWallsAndStops) {
	struct Case {
		const char *what;
		usercmd_t cmd;
		zxVec3 end;
	} cases[] = {
		{ "forward, facing +y", Cmd(127), zxVec3(0, WALL, 0) },
		{ "back", Cmd(-127), zxVec3(0, -WALL, 0) },
		{ "right, which is +x", Cmd(0, 127), zxVec3(WALL, 0, 0) },
		{ "turned 90 to the left, forward is -x", Cmd(127, 0, 0, 90.0f), zxVec3(-WALL, 0, 0) },
		{ "forward at 45 degrees into a corner", Cmd(127, 0, 0, -45.0f), zxVec3(WALL, WALL, 0) },
		{ "forward and right at once", Cmd(127, 127), zxVec3(WALL, WALL, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Start();
		Run(TICS_PER_SECOND);
		world.views.clear();
		const std::vector<zxVec3> path = Run(2 * TICS_PER_SECOND, c.cmd);
		for (size_t i = 0; i < path.size(); i++) {
			ASSERT_EQ(BoxContents(path[i]), 0) << "tic " << i << " at " << Str(path[i]);
			if (i > 0) {
				ASSERT_LE((path[i] - path[i - 1]).Length(), 320.0f * FRAME + 1e-3f) << "tic " << i << ": faster than a walk";
			}
		}
		EXPECT_TRUE(path.back().Compare(c.end, 0.26f)) << Str(path.back());
		EXPECT_TRUE(path.back().Compare(path[path.size() - 10], 1e-3f)) << "still moving at the wall";
		module->MapShutdown();
		collisionModelManager->FreeMap();
	}
}

// From the -x wall into the +y wall at 45 degrees: the move along the wall survives, the
// one into it does not.
TEST_F(GameMovement, SlidesAlongAWallAt45Degrees) {
	Start();
	Run(TICS_PER_SECOND);
	Run(TICS_PER_SECOND, Cmd(0, -127));
	ASSERT_TRUE(Origin().Compare(zxVec3(-WALL, 0, 0), 0.26f)) << Str(Origin());
	const std::vector<zxVec3> path = Run(3 * TICS_PER_SECOND, Cmd(127, 0, 0, -45.0f));
	const float diagonal = 320.0f * FRAME * 0.70710678f;
	int sliding = 0;
	for (size_t i = 1; i < path.size(); i++) {
		ASSERT_EQ(BoxContents(path[i]), 0) << "tic " << i;
		const zxVec3 step = path[i] - path[i - 1];
		if (path[i - 1].y > WALL - 0.01f && path[i].x < WALL - 5.0f) {
			sliding++;
			EXPECT_NEAR(step.y, 0.0f, 1e-3f) << "tic " << i << ": into the wall";
			EXPECT_NEAR(step.x, diagonal, 0.02f) << "tic " << i << ": along the wall";
		} else if (path[i].y < WALL - 5.0f) {
			EXPECT_NEAR(step.x, diagonal, 0.02f) << "tic " << i;
			EXPECT_NEAR(step.y, diagonal, 0.02f) << "tic " << i;
		}
	}
	EXPECT_GT(sliding, 40) << "never slid along the wall";
	EXPECT_TRUE(path.back().Compare(zxVec3(WALL, WALL, 0), 0.26f)) << Str(path.back());
}

TEST_F(GameMovement, AJumpLandsAgain) {
	Start();
	Run(TICS_PER_SECOND);
	// Held for half a second, about the time in the air: one jump, none from the air.
	const std::vector<zxVec3> up = Run(TICS_PER_SECOND / 2, Cmd(0, 0, 127));
	float peak = 0.0f;
	for (const zxVec3 &p : up) {
		peak = std::max(peak, p.z);
	}
	EXPECT_GT(peak, 20.0f);
	EXPECT_LT(peak, 40.0f);
	const std::vector<zxVec3> down = Run(TICS_PER_SECOND);
	for (const zxVec3 &p : down) {
		ASSERT_LE(p.z, peak);
		ASSERT_EQ(BoxContents(p), 0);
	}
	EXPECT_GE(down.back().z, 0.0f);
	EXPECT_LE(down.back().z, 0.25f + 1e-3f);
	// and it jumps again from there
	const std::vector<zxVec3> again = Run(10, Cmd(0, 0, 127));
	EXPECT_GT(again.back().z, 10.0f);
}

// A jump straight up under a low ceiling: the head stops at it and the player comes down.
TEST_F(GameMovement, AJumpStopsAtACeiling) {
	AddMap("low",
		   "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 0.25\"\n}\n",
		   Block(zxVec3(-128, -128, -16), zxVec3(128, 128, 0)) + Block(zxVec3(-128, -128, 88), zxVec3(128, 128, 104)));
	Start("maps/low.map");
	Run(5);
	std::vector<zxVec3> path = Run(1, Cmd(0, 0, 127));
	for (const zxVec3 &p : Run(TICS_PER_SECOND)) {
		path.push_back(p);
	}
	float peak = 0.0f;
	for (const zxVec3 &p : path) {
		ASSERT_EQ(BoxContents(p), 0);
		peak = std::max(peak, p.z);
	}
	EXPECT_NEAR(peak, 88.0f - 72.0f - 0.25f, 0.05f);
	EXPECT_LE(path.back().z, 0.25f + 1e-3f);
}

TEST_F(GameMovement, OneCommandListGivesTheSameHashesTwice) {
	std::vector<usercmd_t> cmds;
	for (int i = 0; i < 240; i++) {
		cmds.push_back(Cmd((i / 20) % 2 ? 127 : -60, (i / 30) % 3 - 1, i % 50 == 10 ? 127 : 0, i * 1.5f));
	}
	auto hashes = [&]() {
		Start();
		std::vector<int> out;
		for (const usercmd_t &c : cmds) {
			out.push_back(Frame(c).consistencyHash);
		}
		module->MapShutdown();
		collisionModelManager->FreeMap();
		return out;
	};
	const std::vector<int> first = hashes();
	EXPECT_EQ(hashes(), first);
	// They follow the player: a standing player repeats one hash, a moving one does not.
	int changes = 0;
	for (size_t i = 1; i < first.size(); i++) {
		changes += first[i] != first[i - 1];
	}
	EXPECT_GT(changes, 200);
	Start();
	Run(2 * TICS_PER_SECOND);
	EXPECT_EQ(Frame(Cmd()).consistencyHash, Frame(Cmd()).consistencyHash);
	EXPECT_NE(Frame(Cmd(0, 0, 0, 10.0f)).consistencyHash, Frame(Cmd()).consistencyHash) << "angles count";
}

// Out of the world's bounds by 64 units, the session hears "died", once.
TEST_F(GameMovement, FallingOutOfTheWorldDiesOnce) {
	AddMap("ledge", "{\n\"classname\" \"info_player_start\"\n\"origin\" \"200 0 0\"\n}\n",
		   Block(zxVec3(-64, -64, -16), zxVec3(64, 64, 0)));
	Start("maps/ledge.map");
	int died = 0;
	float diedAt = NAN;
	for (int i = 0; i < 3 * TICS_PER_SECOND; i++) {
		const gameReturn_t ret = Frame(Cmd());
		if (ret.sessionCommand[0]) {
			EXPECT_STREQ(ret.sessionCommand, "died");
			died++;
			diedAt = Origin().z;
		} else if (died == 0) {
			EXPECT_GE(Origin().z, -16.0f - 64.0f) << "tic " << i << " still alive";
		}
		EXPECT_EQ(ret.health, 100);
	}
	EXPECT_EQ(died, 1);
	EXPECT_LT(diedAt, -16.0f - 64.0f);
}

// The start as the map gives it, or the origin with a warning that names the map.
TEST_F(GameMovement, SpawnsAtTheStartOrTheOrigin) {
	struct Case {
		const char *what;
		const char *entities;
		zxVec3 origin;
		float yaw;
		const char *warning; // part of the one warning, or null for none
	} cases[] = {
		{ "the first of two starts", "{\n\"classname\" \"info_player_start\"\n\"origin\" \"10 20 30\"\n\"angle\" \"180\"\n}\n"
									 "{\n\"classname\" \"info_player_start\"\n\"origin\" \"50 50 50\"\n}\n",
		  zxVec3(10, 20, 30), 180.0f, nullptr },
		{ "no start", "{\n\"classname\" \"light\"\n\"origin\" \"10 20 30\"\n}\n", zxVec3(0, 0, 0), 0.0f,
		  "no info_player_start" },
		{ "a start of no finite origin", "{\n\"classname\" \"info_player_start\"\n\"origin\" \"nan 0 0\"\n}\n",
		  zxVec3(0, 0, 0), 0.0f, "finite" },
		{ "an infinite one", "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 -inf 0\"\n}\n", zxVec3(0, 0, 0), 0.0f,
		  "finite" },
		{ "one beyond a float", "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 1e99\"\n\"angle\" \"inf\"\n}\n",
		  zxVec3(0, 0, 0), 0.0f, "finite" },
	};
	int n = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string name = "spawn" + std::to_string(n++);
		AddMap(name, c.entities, Block(zxVec3(-64, -64, -16), zxVec3(64, 64, 0)));
		TestCommon().Reset();
		Start(("maps/" + name + ".map").c_str());
		EXPECT_TRUE(Origin().Compare(c.origin, 1e-4f)) << Str(Origin());
		EXPECT_NEAR(Yaw(), c.yaw, 1e-3f);
		if (c.warning) {
			ASSERT_EQ(TestCommon().warnings.size(), 1u);
			EXPECT_NE(TestCommon().warnings[0].find(c.warning), std::string::npos) << TestCommon().warnings[0];
			EXPECT_NE(TestCommon().warnings[0].find("maps/" + name), std::string::npos) << TestCommon().warnings[0];
		} else {
			EXPECT_TRUE(TestCommon().warnings.empty());
		}
		module->MapShutdown();
		collisionModelManager->FreeMap();
	}
}

// Nothing of the map before stays: no player, no view, no game time.
TEST_F(GameMovement, AMapThatDoesNotReadIsAnError) {
	Start();
	Run(3);
	EXPECT_THROW(module->InitFromNewMap("maps/nothere.map", &world, nullptr, true, false, 0, 0), zxException);
	ASSERT_EQ(TestCommon().errors.size(), 1u);
	EXPECT_EQ(TestCommon().errors[0], "couldn't load maps/nothere.map");
	EXPECT_FALSE(module->Draw(0));
	EXPECT_EQ(module->GetPersistentPlayerInfo(0).FindKey("health"), nullptr);
	EXPECT_EQ(module->GetTimeGroupTime(1), 0);
}

// Entities of other classes are passed over with a developer warning; the known ones
// quietly.
TEST_F(GameMovement, UnknownClassesAreWarnedAbout) {
	AddMap("classes",
		   "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 8\"\n}\n"
		   "{\n\"classname\" \"light\"\n}\n{\n\"classname\" \"func_static\"\n\"model\" \"func_static_1\"\n" +
			   Block(zxVec3(100, 100, 0), zxVec3(120, 120, 20)) +
			   "}\n{\n\"classname\" \"monster_thing\"\n}\n{\n\"origin\" \"1 2 3\"\n}\n",
		   Block(zxVec3(-64, -64, -16), zxVec3(64, 64, 0)));
	Start("maps/classes.map");
	std::string all;
	for (const std::string &w : TestCommon().dwarnings) {
		all += w + "\n";
	}
	ASSERT_EQ(TestCommon().dwarnings.size(), 2u) << all;
	EXPECT_NE(TestCommon().dwarnings[0].find("monster_thing"), std::string::npos) << all;
	EXPECT_NE(TestCommon().dwarnings[0].find("maps/classes"), std::string::npos) << all;
	EXPECT_NE(TestCommon().dwarnings[1].find("''"), std::string::npos) << "no classname: " << all;
	EXPECT_TRUE(TestCommon().warnings.empty());
}

TEST_F(GameMovement, ClientInfoIsStoredAndHealthAddedWhileThereIsAPlayer) {
	zxDict user, persistent, server;
	user.Set("ui_name", "tester");
	persistent.Set("score", "7");
	server.Set("si_map", "box");
	EXPECT_EQ(module->GetUserInfo(0), nullptr);
	EXPECT_EQ(module->SetUserInfo(0, user, false, false), nullptr) << "the game changes nothing";
	module->SetPersistentPlayerInfo(0, persistent);
	module->SetServerInfo(server);
	ASSERT_NE(module->GetUserInfo(0), nullptr);
	EXPECT_STREQ(module->GetUserInfo(0)->GetString("ui_name"), "tester");
	EXPECT_EQ(module->GetUserInfo(1), nullptr);
	EXPECT_STREQ(module->GetPersistentPlayerInfo(0).GetString("score"), "7");
	EXPECT_EQ(module->GetPersistentPlayerInfo(0).FindKey("health"), nullptr) << "no player yet";
	Start();
	EXPECT_EQ(module->GetPersistentPlayerInfo(0).GetInt("health"), 100);
	EXPECT_STREQ(module->GetPersistentPlayerInfo(0).GetString("score"), "7");
	EXPECT_EQ(module->GetPersistentPlayerInfo(1).FindKey("health"), nullptr) << "client 1 has no player";
	module->MapShutdown();
	EXPECT_EQ(module->GetPersistentPlayerInfo(0).FindKey("health"), nullptr);
	// clients out of range change nothing and answer empty
	module->SetUserInfo(32, user, false, false);
	module->SetPersistentPlayerInfo(-1, persistent);
	module->SpawnPlayer(32);
	EXPECT_EQ(module->GetUserInfo(-1), nullptr);
	EXPECT_EQ(module->GetPersistentPlayerInfo(32).GetNumKeyVals(), 0);
	EXPECT_FALSE(module->Draw(32));
	module->SetUserInfo(0, zxDict(), false, false);
	module->SetPersistentPlayerInfo(0, zxDict());
}

// The view: the eye 64 above the origin, 90 degrees across, the command's angles added to
// the start's; none without a player or after the map.
TEST_F(GameMovement, DrawsTheViewFromThePlayersEyes) {
	EXPECT_FALSE(module->Draw(0)) << "no map";
	Start();
	usercmd_t look = Cmd(0, 0, 0, 30.0f);
	look.angles[0] = static_cast<int16_t>(ANGLE2SHORT(20.0f));
	Frame(look);
	ASSERT_TRUE(module->Draw(0));
	ASSERT_EQ(world.views.size(), 1u);
	const renderView_t &v = world.views[0];
	EXPECT_FLOAT_EQ(v.fov_x, 90.0f);
	EXPECT_NEAR(v.fov_y, 73.74f, 0.01f) << "the same field on a 4:3 screen";
	EXPECT_EQ(v.width, 640);
	EXPECT_EQ(v.height, 480);
	EXPECT_EQ(v.time, 16);
	const zxMat3 axis = zxAngles(20.0f, 120.0f, 0.0f).ToMat3();
	EXPECT_TRUE(v.viewaxis.Compare(axis, 1e-3f));
	EXPECT_FALSE(module->Draw(1)) << "client 1 has no player";
	module->MapShutdown();
	EXPECT_FALSE(module->Draw(0));
	EXPECT_EQ(module->GetTimeGroupTime(1), 0);
}

} // namespace
