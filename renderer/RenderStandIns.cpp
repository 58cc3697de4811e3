// The smallest forms of the renderer's parts not built yet; see the stand-in section of
// RenderLocal.h for what replaces each.

#include <cstring>

#include "framework/Common.h"
#include "framework/StandIns.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

// [SECTION] Surface deforms and precise culling

bool R_PreciseCullSurface(const drawSurf_t *drawSurf, zxBounds &ndcBounds) {
	return false;
}

// [SECTION] Render world and the view pipeline's seams

std::vector<const char *> renderSeamTrace;
void (*renderSeamHook)(const char *seam) = nullptr;
bool generatedSubviewsStandIn = false;

namespace {
void Seam(const char *name) {
	renderSeamTrace.push_back(name);
	if (renderSeamHook != nullptr) {
		renderSeamHook(name);
	}
}
} // namespace

bool R_GenerateSubViews() {
	Seam("R_GenerateSubViews");
	return generatedSubviewsStandIn;
}

// [SECTION] Scissors

zxScreenRect R_CalcIntersectionScissor(const zxRenderLightLocal *lightDef, const zxRenderEntityLocal *entityDef,
									   const viewDef_t *viewDef) {
	return lightDef->viewLight->scissorRect;
}

// [SECTION] Render world operations of parts not built yet

// Replaced by the game portals: worlds have none.

qhandle_t zxRenderWorldLocal::FindGamePortal(const char *name) { return 0; }
void zxRenderWorldLocal::RegisterGamePortals(zxMapFile *mapFile) {}
void zxRenderWorldLocal::DrawGamePortals(int mode, const zxMat3 &viewAxis) {}
bool zxRenderWorldLocal::IsGamePortal(qhandle_t handle) { return false; }
zxVec3 zxRenderWorldLocal::GetGamePortalSrc(qhandle_t handle) { return vec3_origin; }
zxVec3 zxRenderWorldLocal::GetGamePortalDst(qhandle_t handle) { return vec3_origin; }
