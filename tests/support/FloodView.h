#ifndef NORV_TESTS_SUPPORT_FLOODVIEW_H
#define NORV_TESTS_SUPPORT_FLOODVIEW_H

// A 640 x 480 view of 90 degrees from origin, set up and flooded through the world's portals
// as R_RenderView does; it stays the current view (tr.viewDef).

#include "renderer/RenderLocal.h"

inline viewDef_t *FloodTestView(zxRenderWorldLocal *world, const zxVec3 &origin, const zxMat3 &axis) {
	viewDef_t *view = static_cast<viewDef_t *>(R_ClearedFrameAlloc(sizeof(viewDef_t)));
	view->renderView.vieworg = origin;
	view->renderView.viewaxis = axis;
	view->renderView.fov_x = view->renderView.fov_y = 90.0f;
	view->renderView.width = 640;
	view->renderView.height = 480;
	view->viewport.x2 = 639;
	view->viewport.y2 = 479;
	view->scissor = view->viewport;
	view->initialViewAreaOrigin = origin;
	view->renderWorld = world;
	tr.viewDef = view;
	tr.viewCount++;
	R_SetViewMatrix(view);
	R_SetupViewFrustum(view);
	R_SetupProjection(view);
	world->FindViewLightsAndEntities();
	return view;
}

#endif
