// Map files through the navigation compiler's whole build: the input is maps/fuzz.map, and
// maps of at most 64 brushes within 4096 units of the origin go from brushes through the
// tree, its flood (or the leak file), the subdivisions and merges to the stored file, which is
// written to the file system. A reported error is a correct answer; nothing is left behind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "framework/DeclManagerLocal.h"
#include "fuzz/support/FuzzHost.h"
#include "renderer/Image.h"
#include "tests/support/TestFileSystem.h"
#include "tools/compilers/aas/AASBuild.h"
#include "zxlib/MapFile.h"

namespace {

// Caps that keep one input's build short.
const int MAX_FUZZ_BRUSHES = 64;
const float MAX_FUZZ_COORD = 4096.0f;

bool SmallEnoughToBuild(const zxMapFile &map) {
	int brushes = 0;
	for (int e = 0; e < map.GetNumEntities(); e++) {
		const zxMapEntity *ent = map.GetEntity(e);
		const zxVec3 origin = ent->epairs.GetVector("origin", "0 0 0");
		for (int i = 0; i < 3; i++) {
			if (!(origin[i] > -MAX_FUZZ_COORD && origin[i] < MAX_FUZZ_COORD)) {
				return false;
			}
		}
		for (int p = 0; p < ent->GetNumPrimitives(); p++) {
			const zxMapPrimitive *prim = ent->GetPrimitive(p);
			if (prim->GetType() != zxMapPrimitive::TYPE_BRUSH) {
				continue;
			}
			brushes++;
			zxBrush brush;
			zxList<zxBrushSide *> sides;
			const zxMapBrush *mapBrush = static_cast<const zxMapBrush *>(prim);
			for (int s = 0; s < mapBrush->GetNumSides(); s++) {
				sides.Append(new zxBrushSide(mapBrush->GetSide(s)->GetPlane(), -1));
			}
			if (brush.FromSides(sides)) {
				const zxBounds &b = brush.GetBounds();
				for (int i = 0; i < 3; i++) {
					if (b[0][i] < -MAX_FUZZ_COORD || b[1][i] > MAX_FUZZ_COORD) {
						return false;
					}
				}
			}
		}
	}
	return brushes <= MAX_FUZZ_BRUSHES;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 32 * 1024) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("maps/fuzz.map", data, size);
	fileSystem = &fs;
	static bool started = false;
	if (!started) {
		started = true;
		for (const char *m : { "default", "maps" }) {
			const std::string path = std::string("materials/") + m + ".mtr";
			fs.AddFile(path, ReadDisk(std::string(NORV_SOURCE_ROOT "base/") + path));
		}
		mkdir((fs.Folder() + "/maps").c_str(), 0755);
		declManagerLocal.Init();
		atexit([] {
			declManagerLocal.Shutdown();
			globalImages->Shutdown();
		});
	}
	try {
		zxMapFile map;
		if (!map.Parse("maps/fuzz.map") || !SmallEnoughToBuild(map)) {
			return 0;
		}
		zxAASSettings settings;
		settings.playerFlood = true;
		settings.usePatches = size > 0 && (data[0] & 1) != 0;
		zxAASBuild build;
		build.Build("maps/fuzz", &settings);
	} catch (const zxException &) {
	}
	return 0;
}
