// Saved games as a load meets them: the input is a ".save" read through the session's header
// reader and, from where the header ends, by our built module's InitFromSaveGame on the box
// room (over the real collision model). A refusal is a correct answer. While the input is
// read no single allocation grows with a length or a count the file claims: each stays in
// proportion to the bytes the file holds (the module's above what the room's load takes).

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "framework/File.h"
#include "framework/SessionLocal.h"
#include "fuzz/support/FuzzGameModule.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/NullRenderWorld.h"

namespace {

zxGame *module = nullptr;
zxNullRenderWorld world;

// The largest single allocation of the module's restore.
size_t Restore(zxTestFileSystem &fs, zxFile *f, bool &restored) {
	const size_t largest = FuzzLargestAllocation(
		[&] { restored = module->InitFromSaveGame("maps/box.map", &world, nullptr, f, 0); });
	FuzzReleaseBox(module, fs);
	return largest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 1 << 20) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("savegames/fuzz.save", data, size);
	fileSystem = &fs;
	static size_t roomLoad = 0;
	if (!module) {
		module = FuzzGameOnBox(fs);
		// What the room's load takes by itself, with an empty record.
		zxFile_Memory empty("empty", "", 0);
		bool restored = true;
		roomLoad = Restore(fs, &empty, restored);
		FuzzCheck(!restored);
	}
	const size_t allowed = FuzzAllowance(size);

	zxFile_Memory f("fuzz.save", reinterpret_cast<const char *>(data), static_cast<int>(size));
	int version = 0;
	zxStr mapName;
	zxDict persistent[MAX_ASYNC_CLIENTS];
	saveGameHeader_e header = SAVEGAME_HEADER_OK;
	FuzzCheck(FuzzLargestAllocation([&] { header = SaveGame_ReadHeader(&f, version, mapName, persistent); }) <=
			  allowed);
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
