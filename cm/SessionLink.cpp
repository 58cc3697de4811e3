// The session and its render world as the collision model reaches them (see SessionLink.h).

#include "cm/SessionLink.h"

#include "framework/StandIns.h"
#include "renderer/RenderWorld.h"

namespace {
// Forwards the collision model's requests to the global session, and to the render world it holds,
// when those exist. Each drawing call looks the render world up again through one helper, so
// nothing is cached and a world that appears or goes away between calls is noticed.
zxRenderWorld *RenderWorld() { return session ? session->rw : nullptr; }
} // namespace

bool CM_ShouldAppendLevel() { return session && session->ShouldAppendLevel(); }

// Without a session the result is an empty string, not null.
const char *CM_SulwalkMapName() { return session ? session->GetSulwalkMapName() : ""; }

bool CM_HasRenderWorld() { return RenderWorld() != nullptr; }

void CM_DebugBounds(const zxVec4 &color, const zxBounds &bounds, const zxVec3 &org, int lifetime) {
	if (zxRenderWorld *rw = RenderWorld()) {
		rw->DebugBounds(color, bounds, org, lifetime);
	}
}

void CM_DebugArrow(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, int size, int lifetime) {
	if (zxRenderWorld *rw = RenderWorld()) {
		rw->DebugArrow(color, start, end, size, lifetime);
	}
}

void CM_DebugPolygon(const zxVec4 &color, const zxWinding &winding, int lifetime, bool depthTest) {
	if (zxRenderWorld *rw = RenderWorld()) {
		rw->DebugPolygon(color, winding, lifetime, depthTest);
	}
}

void CM_DrawText(const char *text, const zxVec3 &origin, float scale, const zxVec4 &color, const zxMat3 &viewAxis,
				 int align, int lifetime, bool depthTest) {
	if (zxRenderWorld *rw = RenderWorld()) {
		rw->DrawText(text, origin, scale, color, viewAxis, align, lifetime, depthTest);
	}
}
