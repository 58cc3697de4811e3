// Map render files. Input: the bytes of a ".proc" file, loaded by InitFromMap of a fresh
// world from the in-memory file system; a reported error is a correct answer, after which
// the world must be the empty one. A loaded world then answers area queries (every point
// is solid or in an area below the count, and the areas of a box are areas of the world),
// floods one view through its portals and closes them.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/RenderLocal.h"
#include "tests/support/FloodView.h"

namespace {

const char *const MATERIALS = "_default { { map _default } }\n"
							  "textures/test/roomA { { map _white } }\n"
							  "textures/test/roomB { { map _white } }\n"
							  "textures/test/pillar { { map _white } }\n";

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzStartRenderer("materials/fuzz.mtr", MATERIALS);
	fs.AddFile("maps/fuzz.proc", std::string(reinterpret_cast<const char *>(data), size));
	zxRenderWorldLocal *world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
	bool loaded = false;
	try {
		loaded = world->InitFromMap("maps/fuzz");
	} catch (const zxException &) {
		Check(world->NumAreas() == 1 && world->localModels.Num() == 0 && world->PointInArea(vec3_origin) == 0 &&
			  world->mapName == "<FREED>");
	}
	if (loaded) {
		const int numAreas = world->NumAreas();
		const zxVec3 points[] = { zxVec3(0, 0, 0), zxVec3(100, 100, 50), zxVec3(300, 200, 64), zxVec3(-1e5f, 3, 1e5f) };
		for (const zxVec3 &p : points) {
			const int area = world->PointInArea(p);
			Check(area >= -1 && area < numAreas);
		}
		int areas[16];
		const int n = world->BoundsInAreas(zxBounds(zxVec3(-64, -64, -64), zxVec3(400, 300, 200)), areas, 16);
		for (int i = 0; i < n; i++) {
			Check(areas[i] >= 0 && areas[i] < numAreas);
		}
		// one view flood from inside the rooms, as R_RenderView floods
		FloodTestView(world, zxVec3(100, 100, 50), mat3_identity);
		tr.viewDef = nullptr;
		R_ToggleSmpFrame();
		for (int i = 1; i <= world->NumPortals(); i++) {
			world->SetPortalState(i, PS_BLOCK_VIEW);
		}
	}
	tr.FreeRenderWorld(world);
	return 0;
}
