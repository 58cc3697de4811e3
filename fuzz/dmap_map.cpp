// Map files as the map compiler loads them: the input is a .map made into build entities
// (brushes with their planes and windings, patch triangles, lights through our game module,
// loaded as built) and freed again. A reported error is a correct answer; every plane the
// load kept is finite, and nothing is left behind.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/DeclManagerLocal.h"
#include "framework/GameInterface.h"
#include "fuzz/support/FuzzHost.h"
#include "renderer/Image.h"
#include "renderer/RenderLocal.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/TestFileSystem.h"
#include "tools/compilers/dmap/Dmap.h"

namespace {

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

void Release() {
	FreeDMapFile();
	delete dmapGlobals.dmapFile;
	dmapGlobals.dmapFile = nullptr;
	dmapGlobals.mapPlanes.Clear();
	Check(c_active_brushes == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("maps/fuzz.map", data, size);
	fileSystem = &fs;
	static bool started = false;
	if (!started) {
		started = true;
		for (const char *m : { "default", "lights", "maps" }) {
			const std::string path = std::string("materials/") + m + ".mtr";
			fs.AddFile(path, ReadDisk(std::string(NORV_SOURCE_ROOT "base/") + path));
		}
		declManagerLocal.Init();
		R_InitTriSurfData();
		// The module keeps the file system of its loading: the one of the whole run.
		zxGameEdit *edit = nullptr;
		Check(LoadGameModule(NORV_GAME_MODULE, &edit) != nullptr && edit != nullptr);
		gameEdit = edit;
		atexit([] {
			R_ShutdownTriSurfData();
			declManagerLocal.Shutdown();
			globalImages->Shutdown();
		});
	}
	ResetDmapGlobals();
	// the flags that change what is read
	dmapGlobals.noCurves = size > 0 && (data[0] & 1) != 0;
	dmapGlobals.verboseentities = size > 0 && (data[0] & 2) != 0;
	try {
		if (LoadDMapFile("maps/fuzz")) {
			for (int i = 0; i < dmapGlobals.mapPlanes.Num(); i++) {
				const zxPlane &p = dmapGlobals.mapPlanes[i];
				Check(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]));
				Check(dmapGlobals.mapPlanes[i ^ 1] == -p);
			}
		}
	} catch (const zxException &) {
	}
	Release();
	return 0;
}
