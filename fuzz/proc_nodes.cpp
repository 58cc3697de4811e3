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

std::string Box(int x, int y, int z, int size) {
	const std::string m = " ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n";
	auto side = [&](int a, int b, int c, int d) {
		return " ( " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d) + " )" + m;
	};
	return "{\nbrushDef3\n{\n" + side(1, 0, 0, -(x + size)) + side(-1, 0, 0, x) + side(0, 1, 0, -(y + size)) +
		   side(0, -1, 0, y) + side(0, 0, 1, -(z + size)) + side(0, 0, -1, z) + "}\n}\n";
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
		std::string text = "Version 2\n{\n\"classname\" \"worldspawn\"\n";
		for (int i = 0; i < 6; i++) {
			text += Box(-300 + i * 100, -32 + (i % 3) * 40, -16 * i, 48);
		}
		text += "}\n";
		fs.AddFile("maps/room.map", text);
		map.reset(new zxMapFile);
		Check(map->Parse("maps/room.map"));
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
