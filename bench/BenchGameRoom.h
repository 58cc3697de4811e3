#ifndef NORV_BENCH_BENCHGAMEROOM_H
#define NORV_BENCH_BENCHGAMEROOM_H

// Our game module loaded on the box room that the build makes for the benchmarks
// (NORV_BENCH_BOX_MAP_DIR), over the real collision model and declarations, with the room's
// files and materials in a test file system. The program defines NORV_GAME_MODULE.

#include <string>

#include "cm/CollisionModel.h"
#include "framework/DeclManagerLocal.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/Lib.h"

struct zxBenchGameRoom {
	zxTestFileSystem fs;
	// Null when the module did not load.
	zxGame *module = nullptr;

	zxBenchGameRoom() {
		fileSystem = &fs;
		zxLib::fileSystem = &fs;
		for (const char *m : { "materials/tracemodel.mtr", "materials/box.mtr" }) {
			fs.AddFile(m, ReadDisk(std::string(NORV_SOURCE_ROOT "base/") + m));
		}
		for (const char *f : { "maps/box.map", "maps/box.proc" }) {
			fs.AddFile(f, ReadDisk(std::string(NORV_BENCH_BOX_MAP_DIR) + f));
		}
		declManagerLocal.Init();
		module = LoadGameModule(NORV_GAME_MODULE);
		if (module) {
			module->InitFromNewMap("maps/box.map", nullptr, nullptr, true, false, 0, 0);
		}
	}
	// What the room holds of the core library's memory, released before the library shuts down.
	void Release() {
		if (module) {
			module->MapShutdown();
			module->Shutdown();
		}
		collisionModelManager->FreeMap();
		declManagerLocal.Shutdown();
	}
};

#endif
