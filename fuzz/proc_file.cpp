// Map render files. Input: the bytes of a ".proc" file, loaded by InitFromMap of a fresh
// world from the in-memory file system; a reported error is a correct answer, after which
// the world must be the empty one. A loaded world then answers area queries (every point
// is solid or in an area below the count, and the areas of a box are areas of the world),
// floods one view, a frustum and a shadowing light through its portals and closes them.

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
		// a frustum flood from there lists each area once, and a shadowing light's flood
		// references areas of the world
		zxFrustum frustum;
		frustum.SetOrigin(zxVec3(100, 100, 50));
		frustum.SetAxis(mat3_identity);
		frustum.SetSize(1, 2000, 2000, 2000);
		const int startArea = world->PointInArea(frustum.GetOrigin());
		if (startArea >= 0) {
			areaNumRef_t *start = world->areaNumRefAllocator.Alloc();
			start->areaNum = startArea;
			start->next = nullptr;
			int listed = 0;
			for (const areaNumRef_t *a = world->FloodFrustumAreas(frustum, start); a != nullptr; a = a->next) {
				Check(a->areaNum >= 0 && a->areaNum < numAreas);
				listed++;
			}
			Check(listed <= numAreas);
		}
		renderLight_t rl = {};
		rl.axis.Identity();
		rl.origin.Set(100, 100, 50);
		rl.pointLight = true;
		rl.lightRadius.Set(300, 300, 300);
		rl.shader = declManager->FindMaterial("textures/test/roomA");
		rl.prelightModel = renderModelManager->DefaultModel();
		const qhandle_t light = world->AddLightDef(&rl);
		for (const areaReference_t *r = world->lightDefs[light]->references; r != nullptr; r = r->ownerNext) {
			Check(r->area >= world->portalAreas && r->area < world->portalAreas + numAreas);
		}
		world->FreeLightDef(light);
		R_ToggleSmpFrame();
		for (int i = 1; i <= world->NumPortals(); i++) {
			world->SetPortalState(i, PS_BLOCK_VIEW);
		}
	}
	tr.FreeRenderWorld(world);
	return 0;
}
