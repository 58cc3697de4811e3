// The map compiler's load of the script's map of 324 sealed rooms (1944 brushes, a light
// each): the brushes' planes, windings and bounds and the lights derived through our game
// module, against the bare zxMapFile::Parse of the same text, which the load starts with.
// The world's stages from the face BSP to the areas on 100 and on 400 rooms, load excluded:
// the block grid keeps the splitter's scoring local, so four times the rooms take at most
// about five times as long.

#include <string>

#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "framework/FileSystem.h"
#include "framework/GameInterface.h"
#include "renderer/RenderLocal.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/MapFile.h"

namespace {

struct Setup {
	zxTestFileSystem fs;
	Setup() {
		fileSystem = &fs;
		zxLib::fileSystem = &fs;
		for (const char *m : { "default", "lights", "maps" }) {
			const std::string path = std::string("materials/") + m + ".mtr";
			fs.AddFile(path, ReadDisk(std::string(NORV_SOURCE_ROOT "base/") + path));
		}
		fs.AddFile("maps/rooms.map", ReadDisk(NORV_DMAP_BENCH_MAP));
		for (const char *n : { "100", "400" }) {
			fs.AddFile(std::string("maps/rooms") + n + ".map",
					   ReadDisk(std::string(NORV_DMAP_BENCH_MAPS_DIR "rooms") + n + ".map"));
		}
		declManagerLocal.Init();
		R_InitTriSurfData();
		zxGameEdit *edit = nullptr;
		LoadGameModule(NORV_GAME_MODULE, &edit);
		gameEdit = edit;
	}
};

Setup &TheSetup() {
	static Setup *setup = [] {
		Setup *made = new Setup;
		zxBench::AtShutdown([made] {
			R_ShutdownTriSurfData();
			delete made;
			declManagerLocal.Shutdown();
		});
		return made;
	}();
	return *setup;
}

void FreeRun() {
	FreeDMapFile();
	delete dmapGlobals.dmapFile;
	dmapGlobals.dmapFile = nullptr;
	dmapGlobals.mapPlanes.Clear();
	TestCommon().Reset();
}

void BM_LoadDMapFile(benchmark::State &state) {
	TheSetup();
	if (gameEdit == nullptr) {
		state.SkipWithError("the game module did not load");
		return;
	}
	for (auto _ : state) {
		if (!LoadDMapFile("maps/rooms")) {
			state.SkipWithError("the map did not load");
			break;
		}
		FreeRun();
	}
}

void BM_CompileRooms(benchmark::State &state) {
	TheSetup();
	if (gameEdit == nullptr) {
		state.SkipWithError("the game module did not load");
		return;
	}
	const std::string name = "maps/rooms" + std::to_string(state.range(0));
	for (auto _ : state) {
		state.PauseTiming();
		const bool loaded = LoadDMapFile(name.c_str());
		state.ResumeTiming();
		if (!loaded) {
			state.SkipWithError("the map did not load");
			break;
		}
		const bool sealed = ProcessModel(&dmapGlobals.uEntities[0], true);
		state.PauseTiming();
		FreeRun();
		state.ResumeTiming();
		if (!sealed) {
			state.SkipWithError("the map leaked");
			break;
		}
	}
}

void BM_MapFileParse(benchmark::State &state) {
	TheSetup();
	for (auto _ : state) {
		zxMapFile *map = new zxMapFile;
		if (!map->Parse("maps/rooms", false, false)) {
			state.SkipWithError("the map did not read");
		}
		delete map;
	}
}

} // namespace

BENCHMARK(BM_LoadDMapFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFileParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileRooms)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_LoadDMapFile, BM_MapFileParse);
NORV_BENCH_RATIO(BM_CompileRooms/400, BM_CompileRooms/100);
