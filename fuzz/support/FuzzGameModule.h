#ifndef NORV_FUZZ_SUPPORT_FUZZGAMEMODULE_H
#define NORV_FUZZ_SUPPORT_FUZZGAMEMODULE_H

// The game-module fuzz targets' ground: our module loaded as built, on the box room over the
// real collision model, and a watch of the largest single allocation while a reader runs.
// A target includes it in its one file: it defines the allocator's hooks.

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <fstream>
#include <sstream>

#include "fuzz/support/FuzzCollision.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/TestFileSystem.h"

// A dictionary's pairs and the lists holding them take a few times the bytes they came from.
inline size_t FuzzAllowance(size_t inputSize) {
	return inputSize * 8 + 64 * 1024;
}

inline bool fuzzWatching = false;
inline size_t fuzzLargest = 0;

extern "C" void __sanitizer_malloc_hook(const volatile void *, size_t size) {
	if (fuzzWatching && size > fuzzLargest) {
		fuzzLargest = size;
	}
}

extern "C" void __sanitizer_free_hook(const volatile void *) {}

// The largest single allocation made while the call runs.
template <typename F> size_t FuzzLargestAllocation(F call) {
	fuzzLargest = 0;
	fuzzWatching = true;
	call();
	fuzzWatching = false;
	return fuzzLargest;
}

// The module, loaded once for the run with the room's map in the file system.
inline zxGame *FuzzGameOnBox(zxTestFileSystem &fs) {
	static zxGame *module = [&fs] {
		FuzzStartCollisionMaterials(fs);
		std::ifstream in(NORV_SOURCE_ROOT "fuzz/corpus/game_spawn/box.map", std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		FuzzCheck(!text.str().empty());
		fs.AddFile("maps/box.map", text.str());
		zxGame *loaded = LoadGameModule(NORV_GAME_MODULE);
		FuzzCheck(loaded != nullptr);
		return loaded;
	}();
	return module;
}

// The room's map and collision model gone after an input; no collision file of the last
// input is left: each is built from the map.
inline void FuzzReleaseBox(zxGame *module, zxTestFileSystem &fs) {
	module->MapShutdown();
	collisionModelManager->FreeMap();
	fs.RemoveFile("maps/box.cm");
}

#endif
