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

void zxRenderWorldLocal::DebugScreenRect(const zxVec4 &color, const zxScreenRect &rect, const viewDef_t *viewDef,
										 int lifetime) {
	Seam("DebugScreenRect");
}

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

// Replaced by the game portals, the traces and the world debug drawing: worlds have no
// game portals, traces find nothing, and debug drawing is dropped.

qhandle_t zxRenderWorldLocal::FindGamePortal(const char *name) { return 0; }
void zxRenderWorldLocal::RegisterGamePortals(zxMapFile *mapFile) {}
void zxRenderWorldLocal::DrawGamePortals(int mode, const zxMat3 &viewAxis) {}
bool zxRenderWorldLocal::IsGamePortal(qhandle_t handle) { return false; }
zxVec3 zxRenderWorldLocal::GetGamePortalSrc(qhandle_t handle) { return vec3_origin; }
zxVec3 zxRenderWorldLocal::GetGamePortalDst(qhandle_t handle) { return vec3_origin; }

guiPoint_t zxRenderWorldLocal::GuiTrace(qhandle_t entityHandle, const zxVec3 start, const zxVec3 end,
										int interactiveMask) const {
	return GuiTrace(entityHandle, start, end);
}
guiPoint_t zxRenderWorldLocal::GuiTrace(qhandle_t entityHandle, const zxVec3 start, const zxVec3 end) const {
	guiPoint_t pt = {};
	pt.x = pt.y = -1.0f;
	return pt;
}
bool zxRenderWorldLocal::ModelTrace(modelTrace_t &trace, qhandle_t entityHandle, const zxVec3 &start,
									const zxVec3 &end, const float radius) const {
	memset(&trace, 0, sizeof(trace));
	trace.fraction = 1.0f;
	return false;
}
bool zxRenderWorldLocal::Trace(modelTrace_t &trace, const zxVec3 &start, const zxVec3 &end, const float radius,
							   bool skipDynamic, bool skipPlayer) const {
	memset(&trace, 0, sizeof(trace));
	trace.fraction = 1.0f;
	return false;
}
bool zxRenderWorldLocal::FastWorldTrace(modelTrace_t &trace, const zxVec3 &start, const zxVec3 &end) const {
	memset(&trace, 0, sizeof(trace));
	trace.fraction = 1.0f;
	return false;
}

void zxRenderWorldLocal::DebugClearLines(int time) {}
void zxRenderWorldLocal::DebugLine(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, const int lifetime,
								   const bool depthTest) {}
void zxRenderWorldLocal::DebugArrow(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, int size,
									const int lifetime) {}
void zxRenderWorldLocal::DebugWinding(const zxVec4 &color, const zxWinding &w, const zxVec3 &origin,
									  const zxMat3 &axis, const int lifetime, const bool depthTest) {}
void zxRenderWorldLocal::DebugCircle(const zxVec4 &color, const zxVec3 &origin, const zxVec3 &dir, const float radius,
									 const int numSteps, const int lifetime, const bool depthTest) {}
void zxRenderWorldLocal::DebugSphere(const zxVec4 &color, const zxSphere &sphere, const int lifetime,
									 bool depthTest) {}
void zxRenderWorldLocal::DebugBounds(const zxVec4 &color, const zxBounds &bounds, const zxVec3 &org,
									 const int lifetime) {}
void zxRenderWorldLocal::DebugBox(const zxVec4 &color, const zxBox &box, const int lifetime) {}
void zxRenderWorldLocal::DebugFrustum(const zxVec4 &color, const zxFrustum &frustum, const bool showFromOrigin,
									  const int lifetime) {}
void zxRenderWorldLocal::DebugCone(const zxVec4 &color, const zxVec3 &apex, const zxVec3 &dir, float radius1,
								   float radius2, const int lifetime) {}
void zxRenderWorldLocal::DebugAxis(const zxVec3 &origin, const zxMat3 &axis) {}
void zxRenderWorldLocal::DebugClearPolygons(int time) {}
void zxRenderWorldLocal::DebugPolygon(const zxVec4 &color, const zxWinding &winding, const int lifeTime,
									  const bool depthTest) {}
void zxRenderWorldLocal::DrawText(const char *text, const zxVec3 &origin, float scale, const zxVec4 &color,
								  const zxMat3 &viewAxis, const int align, const int lifetime, bool depthTest) {}

// [SECTION] Back-end tools and commands not built yet

void RB_ShutdownDebugTools() {
	StandInCalls_Record("RB_ShutdownDebugTools");
}

