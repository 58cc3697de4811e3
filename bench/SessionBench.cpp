// A game tic on the spawned room "box" (the script's map, over the real collision model):
// our game module's RunFrame alone, loaded as built, with a fixed list of commands that walk,
// strafe into the walls, turn and jump; and one tic of the session over the same module and
// commands, on the stand-ins of the subsystems it calls. A saved game of the session's
// header and the module's record of a map of 1 000 entities, written whole and read back,
// against one write and one read of the same bytes. A command demo of 3 600 tics replayed by
// the session against the module's same frames alone.

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGameRoom.h"
#include "bench/BenchSupport.h"
#include "cm/CollisionModel.h"
#include "framework/DeclManagerLocal.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "framework/UsercmdGen.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/NullRenderWorld.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestThreads.h"
#include "tests/support/UserInterfaceDouble.h"
#include "zxlib/BitMsg.h"
#include "zxlib/CmdArgs.h"

namespace {

const int CLIENTS = 32; // one command per client reaches RunFrame

// The command of tic i: a cycle of 240 tics of walking back and forth while turning, a
// sideways step now and then, and a jump every 50 tics.
usercmd_t BenchCommand(int tic) {
	const int i = tic % 240;
	usercmd_t cmd = {};
	cmd.forwardmove = static_cast<int8_t>((i / 20) % 2 ? 127 : -60);
	cmd.rightmove = static_cast<int8_t>(((i / 30) % 3 - 1) * 127);
	cmd.upmove = static_cast<int8_t>(i % 50 == 10 ? 127 : 0);
	cmd.angles[1] = static_cast<int16_t>(ANGLE2SHORT(i * 1.5f));
	return cmd;
}

// The room with the player of slot 0 spawned.
struct GameSetup : zxBenchGameRoom {
	GameSetup() {
		if (module) {
			module->SpawnPlayer(0);
		}
	}
};

// Made on first use and released before the core library shuts down.
GameSetup &TheGame() {
	static GameSetup *setup = [] {
		GameSetup *made = new GameSetup;
		zxBench::AtShutdown([made] {
			made->Release();
			delete made;
		});
		return made;
	}();
	return *setup;
}

void BM_GameRunFrame(benchmark::State &state) {
	GameSetup &g = TheGame();
	if (!g.module) {
		state.SkipWithError("the game module " NORV_GAME_MODULE " did not load");
		return;
	}
	usercmd_t cmds[CLIENTS] = {};
	int tic = 0;
	for (auto _ : state) {
		cmds[0] = BenchCommand(tic++);
		benchmark::DoNotOptimize(g.module->RunFrame(cmds, 0).consistencyHash);
	}
}
BENCHMARK(BM_GameRunFrame);

// Hands out the benchmark's commands as the player's input.
class zxBenchCommands : public zxUsercmdGen {
public:
	void Init() override {}
	void InitForNewMap() override {}
	void Shutdown() override {}
	void Clear() override {}
	void ClearAngles() override {}
	void InhibitUsercmd(inhibit_t, bool) override {}
	usercmd_t TicCmd(int ticNumber) override { return BenchCommand(ticNumber); }
	void UsercmdInterrupt() override {}
	int CommandStringUsercmdData(const char *) override { return 0; }
	void SetGameSensitivityFactor(float) override {}
	int GetNumUserCommands() override { return 0; }
	const char *GetUserCommandName(int) override { return ""; }
	void MouseState(int &x, int &y, int &button, bool &down) override {
		x = y = button = 0;
		down = false;
	}
	int ButtonState(int) override { return 0; }
	int KeyState(int) override { return 0; }
	void SetFromUsercmd(const usercmd_t &) override {}
	usercmd_t GetDirectUsercmd() override { return BenchCommand(next++); }
	int next = 0;
};

// The session's tic: the command from the generator, the module's frame, the command log
// and the session command's check. The log wraps to its start before it fills, so that
// every tic is logged as in the first hour of a map.
void BM_RunGameTic(benchmark::State &state) {
	GameSetup &g = TheGame();
	if (!g.module) {
		state.SkipWithError("the game module " NORV_GAME_MODULE " did not load");
		return;
	}
	zxBenchCommands commands;
	zxUsercmdGen *savedGen = usercmdGen;
	usercmdGen = &commands;
	game = g.module;
	sessLocal.mapSpawned = true;
	sessLocal.logIndex = 0;
	for (auto _ : state) {
		sessLocal.RunGameTic();
		if (sessLocal.logIndex == MAX_LOGGED_USERCMDS) {
			sessLocal.logIndex = 0;
		}
	}
	benchmark::DoNotOptimize(sessLocal.loggedUsercmds[0].consistencyHash);
	sessLocal.mapSpawned = false;
	game = nullptr;
	usercmdGen = savedGen;
}
BENCHMARK(BM_RunGameTic);

NORV_BENCH_RATIO(BM_RunGameTic, BM_GameRunFrame);

// A main-menu command string of 20 keywords whose effects stay in the menu's state (no map,
// no mods, no sound world, no portraits), against splitting it into words alone.
const char *const MENU_STRING = "chatdone close inetConnect loadMod click_modelList 99 play 1 a music b noSuchWord "
								"chatdone close inetConnect loadMod play longname MAPScan close chatdone loadMod "
								"inetConnect chatdone close";

void BM_DispatchMainMenu(benchmark::State &state) {
	zxUserInterfaceDouble menu("guis/mainmenu.gui");
	sessLocal.guiMainMenu = &menu;
	sessLocal.guiActive = &menu;
	for (auto _ : state) {
		sessLocal.DispatchCommand(&menu, MENU_STRING, true);
	}
	sessLocal.guiActive = nullptr;
	sessLocal.guiMainMenu = nullptr;
}
BENCHMARK(BM_DispatchMainMenu);

void BM_TokenizeMenuString(benchmark::State &state) {
	zxCmdArgs args;
	for (auto _ : state) {
		args.TokenizeString(MENU_STRING, false);
		benchmark::DoNotOptimize(args.Argc());
	}
}
BENCHMARK(BM_TokenizeMenuString);

NORV_BENCH_RATIO(BM_DispatchMainMenu, BM_TokenizeMenuString);

// [SECTION] Saved games

const int SAVE_ENTITIES = 1000;
const char *const SAVE_MAP = "maps/bench_save.map";
const char *const SAVE_FILE = "savegames/bench.save";
const char *const BARE_MAP = "maps/bench_bare.map";

// A world, a player start and lights up to the count.
std::string EntitiesMap(int count) {
	std::string text = "Version 2\n{\n\"classname\" \"worldspawn\"\n}\n"
					   "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 64\"\n}\n";
	for (int i = 2; i < count; i++) {
		text += "{\n\"classname\" \"light\"\n\"origin\" \"" + std::to_string(i % 97 * 16) + " " +
				std::to_string(i / 97 * 16) + " 128\"\n}\n";
	}
	return text;
}

bool ModuleLoaded(benchmark::State &state) {
	if (!TheGame().module) {
		state.SkipWithError("the game module " NORV_GAME_MODULE " did not load");
		return false;
	}
	return true;
}

// The module on the map of 1 000 entities, its player spawned; the box room again after.
struct SaveSetup {
	GameSetup &g = TheGame();
	zxDict persistent[MAX_ASYNC_CLIENTS];
	std::string bytes; // a save as the benchmark writes it

	SaveSetup() {
		g.fs.AddFile(SAVE_MAP, EntitiesMap(SAVE_ENTITIES));
		g.fs.AddFile(BARE_MAP, "Version 2\n{\n\"classname\" \"worldspawn\"\n}\n");
		g.module->MapShutdown();
		g.module->InitFromNewMap(SAVE_MAP, nullptr, nullptr, true, false, 0, 0);
		g.module->SpawnPlayer(0);
		persistent[0] = g.module->GetPersistentPlayerInfo(0);
		Write();
		void *buffer = nullptr;
		const int length = g.fs.ReadFile(SAVE_FILE, &buffer);
		if (length > 0) {
			bytes.assign(static_cast<const char *>(buffer), static_cast<size_t>(length));
		}
		g.fs.FreeFile(buffer);
	}
	~SaveSetup() {
		g.module->MapShutdown();
		g.module->InitFromNewMap("maps/box.map", nullptr, nullptr, true, false, 0, 0);
		g.module->SpawnPlayer(0);
	}
	// As a save writes it: beside the old file, then in its place.
	bool Write() { return SaveGame_WriteFile(&g.fs, SAVE_FILE, "bench_save", persistent, g.module) == SAVEGAME_WRITTEN; }
};

void BM_SaveGameFile(benchmark::State &state) {
	if (!ModuleLoaded(state)) {
		return;
	}
	SaveSetup save;
	for (auto _ : state) {
		if (!save.Write()) {
			state.SkipWithError("the save was not written");
			break;
		}
	}
}
BENCHMARK(BM_SaveGameFile);

void BM_WriteSameBytes(benchmark::State &state) {
	if (!ModuleLoaded(state)) {
		return;
	}
	SaveSetup save;
	for (auto _ : state) {
		benchmark::DoNotOptimize(
			save.g.fs.WriteFile("savegames/same.save", save.bytes.data(), static_cast<int>(save.bytes.size())));
	}
}
BENCHMARK(BM_WriteSameBytes);

NORV_BENCH_RATIO(BM_SaveGameFile, BM_WriteSameBytes);

// As a load reads it: the session's header, then the module's restore. The module spawns
// the map before it reads its record; the map here is a bare world, so that what is timed
// is the record's reading rather than the parse of a map of 1 000 entities.
void BM_LoadGameRecord(benchmark::State &state) {
	if (!ModuleLoaded(state)) {
		return;
	}
	SaveSetup save;
	int version = 0;
	zxStr mapName;
	zxDict persistent[MAX_ASYNC_CLIENTS];
	for (auto _ : state) {
		zxFile *f = save.g.fs.OpenFileRead(SAVE_FILE);
		const bool read = f && SaveGame_ReadHeader(f, version, mapName, persistent) == SAVEGAME_HEADER_OK &&
						  save.g.module->InitFromSaveGame(BARE_MAP, nullptr, nullptr, f, 0);
		save.g.fs.CloseFile(f);
		if (!read) {
			state.SkipWithError("the save did not read back");
			break;
		}
	}
}
BENCHMARK(BM_LoadGameRecord);

void BM_ReadSameBytes(benchmark::State &state) {
	if (!ModuleLoaded(state)) {
		return;
	}
	SaveSetup save;
	for (auto _ : state) {
		void *buffer = nullptr;
		benchmark::DoNotOptimize(save.g.fs.ReadFile(SAVE_FILE, &buffer));
		save.g.fs.FreeFile(buffer);
	}
}
BENCHMARK(BM_ReadSameBytes);

NORV_BENCH_RATIO(BM_LoadGameRecord, BM_ReadSameBytes);


// [SECTION] Command demos

const int DEMO_TICS = 3600;
const int SETTLING_FRAMES = 10;

// Stands for the loaded map's render world.
class zxBenchWorld : public zxNullRenderWorld {
public:
	bool InitFromMap(const char *) override { return true; }
};

// A command demo of the box room, written by the session from the hashes of the module's
// frames of the benchmark's commands after the map start the session makes.
struct CmdDemoSetup {
	GameSetup &g = TheGame();
	zxBenchWorld world;
	zxUsercmdGen *savedGen = usercmdGen;

	CmdDemoSetup() {
		// The map change clears the platform's queued events under its lock.
		RestartTestThreads();
		usercmdGen = nullptr;
		game = g.module;
		sessLocal.rw = &world;
		sessLocal.mapSpawnData.serverInfo.Clear();
		sessLocal.mapSpawnData.serverInfo.Set("si_map", "box");
		// The room is the loaded map: the replay's map change brackets no level load.
		sessLocal.currentMapName = "maps/box";
		StartRoom(g.module);
		usercmd_t cmds[CLIENTS] = {};
		for (int i = 0; i < DEMO_TICS; i++) {
			cmds[0] = BenchCommand(i);
			sessLocal.loggedUsercmds[i].cmd = cmds[0];
			sessLocal.loggedUsercmds[i].consistencyHash = g.module->RunFrame(cmds, 0).consistencyHash;
		}
		sessLocal.logIndex = DEMO_TICS;
		sessLocal.numClients = 1;
		zxFile_Memory f("bench.cdemo");
		sessLocal.SaveCmdDemoToFile(&f);
		g.fs.AddFile("demos/bench.cdemo", std::string(f.GetDataPtr(), static_cast<size_t>(f.Length())));
	}
	~CmdDemoSetup() {
		sessLocal.Stop();
		sessLocal.currentMapName.Clear();
		sessLocal.ClearMapSpawnData();
		sessLocal.rw = nullptr;
		game = nullptr;
		usercmdGen = savedGen;
		g.module->MapShutdown();
		g.module->InitFromNewMap("maps/box.map", nullptr, nullptr, true, false, 0, 0);
		g.module->SpawnPlayer(0);
	}
	// The module's map start as the session makes it: the new map, the player, the settling
	// frames of empty commands.
	static void StartRoom(zxGame *module) {
		module->MapShutdown();
		module->InitFromNewMap("maps/box.map", nullptr, nullptr, false, false, 0, 0);
		module->SpawnPlayer(0);
		const usercmd_t none[CLIENTS] = {};
		for (int i = 0; i < SETTLING_FRAMES; i++) {
			module->RunFrame(none, 0);
		}
	}
};

// The session's replay of the demo: its start (the map change over the stand-ins), then each
// tic's command and hash from the file.
void BM_TimeCmdDemo(benchmark::State &state) {
	if (!ModuleLoaded(state)) {
		return;
	}
	CmdDemoSetup demo;
	for (auto _ : state) {
		sessLocal.TimeCmdDemo("bench");
		// The replay's tics and the live one after its end.
		if (sessLocal.logIndex != DEMO_TICS + 1) {
			state.SkipWithError("the replay stopped before its end");
			break;
		}
	}
}
BENCHMARK(BM_TimeCmdDemo)->Unit(benchmark::kMillisecond);

// The same map start and frames of the module without the session.
void BM_RunFrames(benchmark::State &state) {
	if (!ModuleLoaded(state)) {
		return;
	}
	CmdDemoSetup demo;
	usercmd_t cmds[CLIENTS] = {};
	for (auto _ : state) {
		CmdDemoSetup::StartRoom(demo.g.module);
		for (int i = 0; i <= DEMO_TICS; i++) {
			cmds[0] = BenchCommand(i);
			benchmark::DoNotOptimize(demo.g.module->RunFrame(cmds, 0).consistencyHash);
		}
	}
}
BENCHMARK(BM_RunFrames)->Unit(benchmark::kMillisecond);

NORV_BENCH_RATIO(BM_TimeCmdDemo, BM_RunFrames);

} // namespace
