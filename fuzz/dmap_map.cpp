// Map files as the map compiler loads and compiles them: the input is a .map made into build
// entities (brushes with their planes and windings, patch triangles, lights through our game
// module, loaded as built); maps of at most 256 brushes within 65536 of the origin then go
// through the face BSP, the portals, the entity flood (and its line file on a leak), the fill,
// the areas and the area surfaces, and everything is freed again. A reported error is a correct answer; every
// plane the load kept is finite, the flood's leaves are sound, and nothing is left behind.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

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

// Caps that keep one input's compile short: brushes, their sides, how far they reach and the
// number of grid blocks the face BSP cuts their bounds into.
const int MAX_FUZZ_BRUSHES = 256;
const int MAX_FUZZ_SIDES = 2048;
const float MAX_FUZZ_COORD = 65536.0f;
const double MAX_FUZZ_BLOCKS = 4096.0;

bool SmallEnoughToCompile() {
	int brushes = 0;
	int sides = 0;
	zxBounds all;
	all.Clear();
	for (int e = 0; e < dmapGlobals.num_entities; e++) {
		for (const primitive_t *p = dmapGlobals.uEntities[e].primitives; p != nullptr; p = p->next) {
			if (p->brush == nullptr) {
				continue;
			}
			brushes++;
			sides += p->brush->numsides;
			all.AddBounds(p->brush->bounds);
		}
	}
	if (brushes > MAX_FUZZ_BRUSHES || sides > MAX_FUZZ_SIDES) {
		return false;
	}
	if (brushes == 0) {
		return true;
	}
	double blocks = 1.0;
	for (int i = 0; i < 3; i++) {
		if (all[0][i] < -MAX_FUZZ_COORD || all[1][i] > MAX_FUZZ_COORD) {
			return false;
		}
		blocks *= (all[1][i] - all[0][i]) / BLOCK_SIZE + 2.0;
	}
	return blocks <= MAX_FUZZ_BLOCKS;
}

// Open leaves hold no opaque brush; a flooded leaf's distance is one more than a neighbour's.
void CheckWorldLeaves(node_t *node) {
	if (node->planenum != -1) {
		CheckWorldLeaves(node->children[0]);
		CheckWorldLeaves(node->children[1]);
		return;
	}
	for (const uBrush_t *b = node->brushlist; b != nullptr; b = b->next) {
		Check(!b->opaque || node->opaque);
	}
	if (node->occupied > 1) {
		bool reached = false;
		for (const uPortal_t *p = node->portals; p != nullptr; p = NextPortal(p, node)) {
			reached = reached || OtherNode(p, node)->occupied == node->occupied - 1;
		}
		Check(reached);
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
		// the line file of a leak goes there
		mkdir((fs.Folder() + "/maps").c_str(), 0755);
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
			if (SmallEnoughToCompile()) {
				zxStr::Copynz(dmapGlobals.mapFileBase, "maps/fuzz", sizeof(dmapGlobals.mapFileBase));
				const bool sealed = ProcessModels();
				if (sealed && dmapGlobals.num_entities > 0 && dmapGlobals.uEntities[0].tree != nullptr) {
					CheckWorldLeaves(dmapGlobals.uEntities[0].tree->headnode);
					Check(numInterAreaPortals <= MAX_INTER_AREA_PORTALS);
				}
			}
		}
	} catch (const zxException &) {
	}
	Release();
	return 0;
}
