// The precise shadow scissor. Input: 20 signed bytes as the light box's corners (6), the
// entity's box (6) and origin (3), the light's origin (3) and the view's yaw and pitch (2);
// the view stands at the origin. The result must lie within the light's scissor or be empty:
// a crash, a write past an array or a rectangle outside the light's is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/RenderLocal.h"
#include "zxlib/math/Angles.h"

namespace {
float Coord(uint8_t b) { return static_cast<int8_t>(b) * 4.0f + 0.37f; }

zxBounds Box(const uint8_t *b) {
	zxBounds out;
	out.Clear();
	out.AddPoint(zxVec3(Coord(b[0]), Coord(b[1]), Coord(b[2])));
	out.AddPoint(zxVec3(Coord(b[3]), Coord(b[4]), Coord(b[5])));
	return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 20) {
		return 0;
	}
	FuzzStartRenderer("materials/fuzz.mtr", "_default { { map _default } }\n");
	static viewDef_t view;
	view = viewDef_t{};
	view.renderView.width = 640;
	view.renderView.height = 480;
	view.renderView.fov_x = 90;
	view.renderView.fov_y = 73.74f;
	view.renderView.viewaxis = zxAngles(static_cast<int8_t>(data[19]) * 0.7f, data[18] * 1.41f, 0).ToMat3();
	view.viewport.x2 = view.scissor.x2 = 639;
	view.viewport.y2 = view.scissor.y2 = 479;
	tr.viewDef = &view;
	R_SetViewMatrix(&view);
	R_SetupViewFrustum(&view);
	R_SetupProjection(&view);

	srfTriangles_t tri = {};
	tri.bounds = Box(data);
	viewLight_t vLight = {};
	vLight.scissorRect.x1 = 40;
	vLight.scissorRect.y1 = 30;
	vLight.scissorRect.x2 = 600;
	vLight.scissorRect.y2 = 450;
	zxRenderLightLocal light;
	light.frustumTris = &tri;
	light.viewLight = &vLight;
	light.globalLightOrigin.Set(Coord(data[15]), Coord(data[16]), Coord(data[17]));
	zxRenderEntityLocal entity;
	entity.referenceBounds = Box(data + 6);
	R_AxisToModelMatrix(mat3_identity, zxVec3(Coord(data[12]), Coord(data[13]), Coord(data[14])), entity.modelMatrix);

	const zxScreenRect r = R_CalcIntersectionScissor(&light, &entity, &view);
	tr.viewDef = nullptr;
	if (!r.IsEmpty() && (r.x1 < vLight.scissorRect.x1 || r.y1 < vLight.scissorRect.y1 ||
						 r.x2 > vLight.scissorRect.x2 || r.y2 > vLight.scissorRect.y2)) {
		abort();
	}
	return 0;
}
