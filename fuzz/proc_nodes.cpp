// The render BSP of a map's .proc file: the input is the .proc file of a small map given to
// LoadMap, which builds the map against its nodes; a reported error is a correct answer,
// after which nothing of the map stays loaded.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cm/CollisionModel_local.h"
#include "framework/FileSystem.h"
#include "fuzz/support/FuzzCollision.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/MapFile.h"

namespace {

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("maps/room.proc", data, size);
	fileSystem = &fs;
	static std::unique_ptr<zxMapFile> map;
	if (!map) {
		FuzzStartCollisionMaterials(fs);
		map = FuzzBoxesMap(fs);
	}
	zxCollisionModelManagerLocal &cm = collisionModelManagerLocal;
	cm.FreeMap();
	// no .cm file of the last run: build against this input
	fs.RemoveFile("maps/room.cm");
	try {
		cm.LoadMap(map.get());
	} catch (const zxException &) {
		Check(!cm.IsLoaded() && cm.GetNumModels() == 0);
		return 0;
	}
	Check(cm.IsLoaded() && cm.GetNumModels() == 1);
	return 0;
}
