// Our game module's map scripts, loaded as built: "maps/NAME.script" beside the map is loaded
// with its main started and run each game frame, a file that does not parse is refused with
// its file and line, the map's end frees the scripts, and the debugger's slots answer over
// them, the shipped dbgtest room among them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cm/CollisionModel.h"
#include "tests/game/GameModuleSuite.h"
#include "tests/game/support/ScriptHost.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/NullRenderWorld.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/BitMsg.h"

namespace {

const char *const ROOM = "Version 2\n{\n\"classname\" \"worldspawn\"\n}\n"
						 "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 0\"\n}\n";

class GameScriptModule : public ::testing::Test {
protected:
	static zxTestFileSystem *fs;
	static ScriptHost *host;
	static zxGame *module;
	static zxGameEdit *edit;

	static void SetUpTestSuite() {
		fs = new zxTestFileSystem;
		StartGameModuleSuite(fs, { "materials/tracemodel.mtr" });
		host = new ScriptHost;
		// The module keeps the host it was loaded with.
		common = host;
		module = LoadGameModule(NORV_GAME_MODULE, &edit);
		common = &TestCommon();
	}
	static void TearDownTestSuite() { EndGameModuleSuite(module, fs); }

	void SetUp() override {
		ASSERT_NE(module, nullptr) << "game module " NORV_GAME_MODULE " did not load";
		host->Reset();
		host->checks.clear();
	}
	void TearDown() override {
		module->MapShutdown();
		collisionModelManager->FreeMap();
	}

	// The map, and its script when given.
	void Start(const std::string &name, const char *script, const std::string &map = ROOM) {
		fs->AddFile("maps/" + name + ".map", map);
		fs->AddFile("maps/" + name + ".proc", "mapProcFile003\n");
		if (script != nullptr) {
			fs->AddFile("maps/" + name + ".script", script);
		}
		module->InitFromNewMap(("maps/" + name + ".map").c_str(), &world, nullptr, true, false, 0, 0);
	}
	void Frames(int n) {
		usercmd_t cmds[32] = {};
		for (int i = 0; i < n; i++) {
			module->RunFrame(cmds, 0);
		}
	}
	std::vector<std::string> Scripts() {
		zxStrList list;
		edit->GetLoadedScripts(list);
		std::vector<std::string> names;
		for (int i = 0; i < list.Num(); i++) {
			names.push_back(list[i].c_str());
		}
		return names;
	}

	zxNullRenderWorld world;
};

zxTestFileSystem *GameScriptModule::fs = nullptr;
ScriptHost *GameScriptModule::host = nullptr;
zxGame *GameScriptModule::module = nullptr;
zxGameEdit *GameScriptModule::edit = nullptr;

TEST_F(GameScriptModule, TheMapsScriptRunsEachFrameUntilTheMapEnds) {
	Start("scripted", "var frames = 0\n"
					  "function main()\n"
					  "\tprint \"started\"\n"
					  "\twhile frames < 3\n"
					  "\t\tframes = frames + 1\n"
					  "\t\twait 0\n"
					  "\tend\n"
					  "\tprint \"counted \" + frames\n"
					  "end\n");
	EXPECT_EQ(Scripts(), std::vector<std::string>({ "maps/scripted.script" }));
	EXPECT_EQ(edit->GetTotalScriptThreads(), 1);
	EXPECT_TRUE(edit->IsLineCode("maps/scripted.script", 5));
	EXPECT_FALSE(edit->IsLineCode("maps/scripted.script", 2));
	// Nothing runs before the first frame.
	EXPECT_TRUE(host->checks.empty());
	Frames(1);
	EXPECT_EQ(host->printed, "started\n");
	Frames(3);
	EXPECT_EQ(host->printed, "started\ncounted 3\n");
	EXPECT_EQ(edit->GetTotalScriptThreads(), 0);

	// Each statement was announced with the module's program and its index.
	ASSERT_FALSE(host->checks.empty());
	std::vector<int> lines;
	for (const ScriptHost::check_t &c : host->checks) {
		EXPECT_STREQ(edit->GetFilenameForStatement(c.program, c.ip), "maps/scripted.script");
		lines.push_back(edit->GetLineNumberForStatement(c.program, c.ip));
	}
	EXPECT_EQ(lines, std::vector<int>({ 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 4, 8, 9 }));

	{
		byte buffer[256];
		zxBitMsg msg;
		msg.Init(buffer, sizeof(buffer));
		edit->MSG_WriteScriptList(&msg);
		char name[64];
		EXPECT_EQ(msg.ReadShort(), 1);
		msg.ReadString(name, sizeof(name));
		EXPECT_STREQ(name, "maps/scripted.script");
	}

	module->MapShutdown();
	EXPECT_TRUE(Scripts().empty());
	EXPECT_EQ(edit->GetTotalScriptThreads(), 0);
	EXPECT_EQ(edit->GetFilenameForStatement(host->checks[0].program, 0), nullptr);
}

TEST_F(GameScriptModule, AMapWithoutAGoodScriptRunsWithout) {
	const struct {
		const char *name;
		const char *script;  // null: none
		const char *warning; // null: none
		size_t loaded;
	} cases[] = {
		{ "plain", nullptr, nullptr, 0 },
		{ "broken", "function main()\n\tprint 1 +\nend\n", "maps/broken.script:2: a value is missing", 0 },
		{ "nomain", "function other()\nend\n", "maps/nomain.script: no function 'main()' to start", 1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		host->Reset();
		Start(c.name, c.script);
		Frames(2);
		if (c.warning != nullptr) {
			EXPECT_EQ(host->warnings, std::vector<std::string>({ c.warning }));
		} else {
			EXPECT_TRUE(host->warnings.empty());
		}
		EXPECT_EQ(Scripts().size(), c.loaded);
		EXPECT_EQ(edit->GetTotalScriptThreads(), 0);
		EXPECT_TRUE(host->checks.empty());
		module->MapShutdown();
	}
}

TEST_F(GameScriptModule, TheDebuggersRoomRunsItsLineThreeAgainAndAgain) {
	Start("dbgtest", ReadDisk(NORV_SOURCE_ROOT "base/maps/dbgtest.script").c_str(),
		  ReadDisk(NORV_SOURCE_ROOT "base/maps/dbgtest.map"));
	EXPECT_TRUE(edit->IsLineCode("maps/dbgtest.script", 3));
	// A tenth of a second between passes: a second of frames.
	Frames(63);
	EXPECT_TRUE(host->warnings.empty());
	int passes = 0;
	for (const ScriptHost::check_t &c : host->checks) {
		passes += edit->GetLineNumberForStatement(c.program, c.ip) == 3 ? 1 : 0;
	}
	EXPECT_GE(passes, 9);
	EXPECT_LE(passes, 11);
	// The count the debugger asks for, from the paused thread's frame.
	const zxInterpreter *interpreter = host->checks.back().interpreter;
	ASSERT_NE(edit->GetThread(interpreter), nullptr);
	EXPECT_STREQ(edit->ThreadGetName(edit->GetThread(interpreter)), "main");
	zxStr count;
	ASSERT_TRUE(edit->GetRegisterValue(interpreter, "count", count, 0));
	// Paused at its wait, after the pass's count.
	EXPECT_EQ(atoi(count.c_str()), passes);
}

} // namespace
