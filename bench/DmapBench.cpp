// The map compiler's load of the script's map of 324 sealed rooms (1944 brushes, a light
// each): the brushes' planes, windings and bounds and the lights derived through our game
// module, against the bare zxMapFile::Parse of the same text, which the load starts with.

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
		FreeDMapFile();
		delete dmapGlobals.dmapFile;
		dmapGlobals.dmapFile = nullptr;
		dmapGlobals.mapPlanes.Clear();
		TestCommon().Reset();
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
NORV_BENCH_RATIO(BM_LoadDMapFile, BM_MapFileParse);
