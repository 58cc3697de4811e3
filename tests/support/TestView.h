// A view and a box's screen rectangle, as the renderer's tests and benchmarks set them up.

#ifndef NORV_TESTS_SUPPORT_TESTVIEW_H
#define NORV_TESTS_SUPPORT_TESTVIEW_H

#include <algorithm>

#include "renderer/RenderLocal.h"

// A 640 x 480 view of the world in frame memory, 90 by 73.74 degrees, looking down +x from
// the origin, with the whole screen as viewport and scissor.
inline viewDef_t *zxNewTestView(zxRenderWorldLocal *world) {
	viewDef_t *v = static_cast<viewDef_t *>(R_ClearedFrameAlloc(sizeof(viewDef_t)));
	v->renderView.width = 640;
	v->renderView.height = 480;
	v->renderView.fov_x = 90;
	v->renderView.fov_y = 73.74f;
	v->renderView.viewaxis.Identity();
	v->viewport.x2 = v->scissor.x2 = 639;
	v->viewport.y2 = v->scissor.y2 = 479;
	v->renderWorld = world;
	return v;
}

// The rectangle of a box's corners projected in the current 640 x 480 view, as the shadow
// scissor rounds and widens it.
inline zxScreenRect zxRectOfBox(const zxBounds &b) {
	zxBounds ndc;
	ndc.Clear();
	for (int i = 0; i < 8; i++) {
		const zxVec3 p((i & 1) ? b[1].x : b[0].x, (i & 2) ? b[1].y : b[0].y, (i & 4) ? b[1].z : b[0].z);
		zxVec3 n;
		R_GlobalToNormalizedDeviceCoordinates(p, n);
		ndc.AddPoint(n);
	}
	zxScreenRect r;
	r.x1 = static_cast<short>((std::max(ndc[0].x, -1.0f) + 1) * 320);
	r.x2 = static_cast<short>((std::min(ndc[1].x, 1.0f) + 1) * 320);
	r.y1 = static_cast<short>((std::max(ndc[0].y, -1.0f) + 1) * 240);
	r.y2 = static_cast<short>((std::min(ndc[1].y, 1.0f) + 1) * 240);
	r.Expand();
	return r;
}

#endif
