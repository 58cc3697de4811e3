// Saved games as a load meets them: the input is a ".save" read through the session's header
// reader and, from where the header ends, by our built module's InitFromSaveGame on the box
// room (over the real collision model). A refusal is a correct answer. While the input is
// read no single allocation grows with a length or a count the file claims: each stays in
// proportion to the bytes the file holds (the module's above what the room's load takes).

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "framework/File.h"
#include "framework/SessionLocal.h"
#include "fuzz/support/FuzzCollision.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/NullRenderWorld.h"
#include "tests/support/TestFileSystem.h"

namespace {

// A dictionary's pairs and the lists holding them take a few times the bytes they came from.
const size_t BYTES_PER_FILE_BYTE = 8;
const size_t FIXED_ALLOWANCE = 64 * 1024;

bool watching = false;
size_t largest = 0;

zxGame *module = nullptr;
zxNullRenderWorld world;

void Release(zxTestFileSystem &fs) {
	module->MapShutdown();
	collisionModelManager->FreeMap();
	// No collision file of the last input: each is built from the map.
	fs.RemoveFile("maps/box.cm");
}

// The largest single allocation of the module's restore.
size_t Restore(zxTestFileSystem &fs, zxFile *f, bool &restored) {
	largest = 0;
	watching = true;
	restored = module->InitFromSaveGame("maps/box.map", &world, nullptr, f, 0);
	watching = false;
	Release(fs);
	return largest;
}

} // namespace

extern "C" void __sanitizer_malloc_hook(const volatile void *, size_t size) {
	if (watching && size > largest) {
		largest = size;
	}
}

extern "C" void __sanitizer_free_hook(const volatile void *) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 1 << 20) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("savegames/fuzz.save", data, size);
	fileSystem = &fs;
	static size_t roomLoad = 0;
	if (!module) {
		FuzzStartCollisionMaterials(fs);
		std::ifstream in(NORV_SOURCE_ROOT "fuzz/corpus/game_spawn/box.map", std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		FuzzCheck(!text.str().empty());
		fs.AddFile("maps/box.map", text.str());
		module = LoadGameModule(NORV_GAME_MODULE);
		FuzzCheck(module != nullptr);
		// What the room's load takes by itself, with an empty record.
		zxFile_Memory empty("empty", "", 0);
		bool restored = true;
		roomLoad = Restore(fs, &empty, restored);
		FuzzCheck(!restored);
	}
	const size_t allowed = size * BYTES_PER_FILE_BYTE + FIXED_ALLOWANCE;

	zxFile_Memory f("fuzz.save", reinterpret_cast<const char *>(data), static_cast<int>(size));
	int version = 0;
	zxStr mapName;
	zxDict persistent[MAX_ASYNC_CLIENTS];
	largest = 0;
	watching = true;
	const saveGameHeader_e header = SaveGame_ReadHeader(&f, version, mapName, persistent);
	watching = false;
	FuzzCheck(largest <= allowed);
	FuzzCheck(f.Tell() <= static_cast<int>(size));
	if (header != SAVEGAME_HEADER_OK) {
		return 0;
	}
	FuzzCheck(mapName.Length() <= static_cast<int>(size));

	bool restored = false;
	FuzzCheck(Restore(fs, &f, restored) <= std::max(roomLoad, allowed));
	FuzzCheck(f.Tell() <= static_cast<int>(size));
	return 0;
}
