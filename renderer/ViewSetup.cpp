// Screen rectangles, the matrix and culling helpers of the front end and back end, and the
// setup and rendering of one view.
//
// Matrices are float[16] in OpenGL order (elements 0-3 are the first column); a model
// matrix holds its three axes in 0-2, 4-6, 8-10 and its origin in 12-14.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/Common.h"
#include "framework/Session.h"
#include "renderer/RenderLocal.h"

// [SECTION] Screen rectangles

void zxScreenRect::Clear() {
	// The inverted start makes the rectangle empty, and the first point added sets all four edges.
	// 32000 stays short of the limits of a short, so Expand cannot wrap it: the edges become 31999
	// and -31999, which is still empty.
	x1 = y1 = 32000;
	x2 = y2 = -32000;
	zmin = 0.0f;
	zmax = 1.0f;
}

void zxScreenRect::AddPoint(float x, float y) {
	// The cast drops the fraction toward zero: 10.9 becomes 10, and -0.5 becomes 0. Coordinates
	// have to fit a short.
	const short ix = static_cast<short>(x);
	const short iy = static_cast<short>(y);
	x1 = std::min(x1, ix);
	x2 = std::max(x2, ix);
	y1 = std::min(y1, iy);
	y2 = std::max(y2, iy);
}

void zxScreenRect::Expand() {
	x1--;
	y1--;
	x2++;
	y2++;
}

// Two rectangles that don't overlap leave x1 > x2 or y1 > y2, which IsEmpty reports. The depth
// range stays that of this rectangle.
void zxScreenRect::Intersect(const zxScreenRect &rect) {
	x1 = std::max(x1, rect.x1);
	x2 = std::min(x2, rect.x2);
	y1 = std::max(y1, rect.y1);
	y2 = std::min(y2, rect.y2);
}

// Joining with a freshly cleared rectangle changes nothing, because its edges lose every
// comparison with real coordinates.
void zxScreenRect::Union(const zxScreenRect &rect) {
	x1 = std::min(x1, rect.x1);
	x2 = std::max(x2, rect.x2);
	y1 = std::min(y1, rect.y1);
	y2 = std::max(y2, rect.y2);
}

// Depth ranges are not compared, and two empty rectangles with different edges count as different.
bool zxScreenRect::Equals(const zxScreenRect &rect) const {
	return x1 == rect.x1 && x2 == rect.x2 && y1 == rect.y1 && y2 == rect.y2;
}

bool zxScreenRect::IsEmpty() const {
	// Both edges are inclusive: x1 == x2 is a column one pixel wide, not an empty rectangle.
	return x1 > x2 || y1 > y2;
}

zxScreenRect R_ScreenRectFromViewFrustumBounds(const zxBounds &bounds) {
	const viewDef_t *view = tr.viewDef;
	const float w = static_cast<float>(view->viewport.x2 - view->viewport.x1);
	const float h = static_cast<float>(view->viewport.y2 - view->viewport.y1);
	zxScreenRect rect;
	// Left is positive in the bounds but screen x grows to the right, so the largest y gives the
	// left edge. With w = 639 and y from -0.5 to 0.5, x1 is 159 and x2 is 479.
	rect.x1 = static_cast<short>(0.5f * (1.0f - bounds[1].y) * w);
	rect.x2 = static_cast<short>(0.5f * (1.0f - bounds[0].y) * w);
	rect.y1 = static_cast<short>(0.5f * (1.0f + bounds[0].z) * h);
	rect.y2 = static_cast<short>(0.5f * (1.0f + bounds[1].z) * h);
	if (r_useDepthBoundsTest.GetBool()) {
		// Eye space looks down -z, so a distance ahead is negated before it is projected.
		R_TransformEyeZToWin(-bounds[0].x, view->projectionMatrix, rect.zmin);
		R_TransformEyeZToWin(-bounds[1].x, view->projectionMatrix, rect.zmax);
	} else {
		rect.zmin = 0.0f;
		rect.zmax = 1.0f;
	}
	return rect;
}

void R_ShowColoredScreenRect(const zxScreenRect &rect, int colorIndex) {
	if (rect.IsEmpty()) {
		return;
	}
	static const zxVec4 *colors[] = { &colorRed, &colorGreen, &colorBlue, &colorYellow,
									  &colorMagenta, &colorCyan, &colorWhite, &colorPurple };
	// The mask keeps any index, such as an entity's number, within the eight colors: 10 picks the
	// third.
	tr.viewDef->renderWorld->DebugScreenRect(*colors[colorIndex & 7], rect, tr.viewDef);
}

// [SECTION] Transform helpers

void R_AxisToModelMatrix(const zxMat3 &axis, const zxVec3 &origin, float modelMatrix[16]) {
	for (int i = 0; i < 3; i++) {
		modelMatrix[i * 4 + 0] = axis[i][0];
		modelMatrix[i * 4 + 1] = axis[i][1];
		modelMatrix[i * 4 + 2] = axis[i][2];
		modelMatrix[i * 4 + 3] = 0.0f;
	}
	modelMatrix[12] = origin[0];
	modelMatrix[13] = origin[1];
	modelMatrix[14] = origin[2];
	modelMatrix[15] = 1.0f;
}

namespace {
// The model's axis k and origin as vectors.
zxVec3 Axis(const float m[16], int k) {
	return zxVec3(m[k * 4 + 0], m[k * 4 + 1], m[k * 4 + 2]);
}
zxVec3 Origin(const float m[16]) {
	return zxVec3(m[12], m[13], m[14]);
}
} // namespace

void R_LocalPointToGlobal(const float modelMatrix[16], const zxVec3 &in, zxVec3 &out) {
	zxVec3 v;
	R_LocalVectorToGlobal(modelMatrix, in, v);
	out = v + Origin(modelMatrix);
}

void R_GlobalPointToLocal(const float modelMatrix[16], const zxVec3 &in, zxVec3 &out) {
	// The origin has to come off before the rotation, since it is given in global axes.
	R_GlobalVectorToLocal(modelMatrix, in - Origin(modelMatrix), out);
}

void R_LocalVectorToGlobal(const float modelMatrix[16], const zxVec3 &in, zxVec3 &out) {
	out = in.x * Axis(modelMatrix, 0) + in.y * Axis(modelMatrix, 1) + in.z * Axis(modelMatrix, 2);
}

// The dot products apply the transpose of the axes, which undoes R_LocalVectorToGlobal only while
// the axes are perpendicular and of unit length.
void R_GlobalVectorToLocal(const float modelMatrix[16], const zxVec3 &in, zxVec3 &out) {
	// The copy lets in and out be the same vector; otherwise out.x would be overwritten before y
	// and z are computed from it.
	const zxVec3 v = in;
	out.x = v * Axis(modelMatrix, 0);
	out.y = v * Axis(modelMatrix, 1);
	out.z = v * Axis(modelMatrix, 2);
}

void R_GlobalPlaneToLocal(const float modelMatrix[16], const zxPlane &in, zxPlane &out) {
	const zxVec3 n = in.Normal();
	// A plane holds the points where normal * p + d is 0, so moving to local space adds normal *
	// origin. The plane x = 100 has d = -100; for a model at x = 40 it becomes -60, the local
	// plane x = 60.
	const float d = in[3] + n * Origin(modelMatrix);
	out[0] = n * Axis(modelMatrix, 0);
	out[1] = n * Axis(modelMatrix, 1);
	out[2] = n * Axis(modelMatrix, 2);
	out[3] = d;
}

void R_LocalPlaneToGlobal(const float modelMatrix[16], const zxPlane &in, zxPlane &out) {
	const float d = in[3];
	zxVec3 n;
	R_LocalVectorToGlobal(modelMatrix, in.Normal(), n);
	out[0] = n.x;
	out[1] = n.y;
	out[2] = n.z;
	// The reverse shift of R_GlobalPlaneToLocal, using the normal already turned to global axes:
	// -60 - 40 gives back -100.
	out[3] = d - n * Origin(modelMatrix);
}

void R_PointTimesMatrix(const float modelMatrix[16], const zxVec4 &in, zxVec4 &out) {
	const zxVec4 v = in;
	for (int i = 0; i < 4; i++) {
		// The input counts as a point: its fourth component is not read, and the translation is
		// added in full.
		out[i] = v[0] * modelMatrix[i] + v[1] * modelMatrix[4 + i] + v[2] * modelMatrix[8 + i] + modelMatrix[12 + i];
	}
}

// Both results are plain four-component vectors held in planes. They must be different objects, as
// dst is built from the finished eye.
void R_TransformModelToClip(const zxVec3 &src, const float *modelMatrix, const float *projectionMatrix, zxPlane &eye,
							zxPlane &dst) {
	for (int i = 0; i < 4; i++) {
		eye[i] = src[0] * modelMatrix[i] + src[1] * modelMatrix[4 + i] + src[2] * modelMatrix[8 + i] +
				 modelMatrix[12 + i];
	}
	for (int i = 0; i < 4; i++) {
		dst[i] = eye[0] * projectionMatrix[i] + eye[1] * projectionMatrix[4 + i] + eye[2] * projectionMatrix[8 + i] +
				 eye[3] * projectionMatrix[12 + i];
	}
}

// All three results run from -1 to 1 inside the view. The caller must rule out a clip w of 0.
void R_TransformClipToDevice(const zxPlane &clip, const viewDef_t *view, zxVec3 &normalized) {
	normalized[0] = clip[0] / clip[3];
	normalized[1] = clip[1] / clip[3];
	normalized[2] = clip[2] / clip[3];
}

void R_TransformEyeZToWin(float src_z, const float *projectionMatrix, float &dst_z) {
	const float clip_z = src_z * projectionMatrix[10] + projectionMatrix[14];
	const float clip_w = src_z * projectionMatrix[11] + projectionMatrix[15];
	// With the projection built here, w is the distance ahead of the eye. At or behind the eye the
	// division would fail or flip the sign.
	if (clip_w <= 0.0f) {
		dst_z = 0.0f; // clamp to the near plane
	} else {
		dst_z = 0.5f * clip_z / clip_w + 0.5f;
	}
}

void R_GlobalToNormalizedDeviceCoordinates(const zxVec3 &global, zxVec3 &ndc) {
	// Outside the rendering of a view, the primary view stands in.
	const viewDef_t *view = tr.viewDef != nullptr ? tr.viewDef : tr.primaryView;
	if (view == nullptr) {
		// Before the first scene there is no view to project with.
		ndc.Zero();
		return;
	}
	zxPlane eye, clip;
	R_TransformModelToClip(global, view->worldSpace.modelViewMatrix, view->projectionMatrix, eye, clip);
	ndc[0] = clip[0] / clip[3];
	ndc[1] = clip[1] / clip[3];
	// Depth is mapped to 0 to 1 here, while x and y keep -1 to 1 and R_TransformClipToDevice keeps
	// -1 to 1 for depth too.
	ndc[2] = (clip[2] + clip[3]) / (2.0f * clip[3]);
}

// In the column order used here the product applies a first and then b. The result must not share
// memory with either input, which are still read while it is written.
void myGlMultMatrix(const float a[16], const float b[16], float out[16]) {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			out[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] + a[i * 4 + 2] * b[2 * 4 + j] +
							 a[i * 4 + 3] * b[3 * 4 + j];
		}
	}
}

void R_TransposeGLMatrix(const float in[16], float out[16]) {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			out[i * 4 + j] = in[j * 4 + i];
		}
	}
}

// [SECTION] Culling

bool R_RadiusCullLocalBox(const zxBounds &bounds, const float modelMatrix[16], int numPlanes, const zxPlane *planes) {
	if (r_useCulling.GetInteger() == 0) {
		return false;
	}
	const zxVec3 localOrigin = (bounds[0] + bounds[1]) * 0.5f;
	zxVec3 worldOrigin;
	R_LocalPointToGlobal(modelMatrix, localOrigin, worldOrigin);
	// The distance from center to corner is measured in model space, so it is valid in the world
	// only for axes without scale.
	const float worldRadius = (bounds[0] - localOrigin).Length();
	for (int i = 0; i < numPlanes; i++) {
		// Plane normals point out of the volume: a positive distance is outside, and beyond the
		// radius no part of the sphere can reach in.
		if (planes[i].Distance(worldOrigin) > worldRadius) {
			return true;
		}
	}
	return false;
}

bool R_CornerCullLocalBox(const zxBounds &bounds, const float modelMatrix[16], int numPlanes, const zxPlane *planes) {
	if (r_useCulling.GetInteger() < 2) {
		return false;
	}
	zxVec3 transformed[8];
	for (int i = 0; i < 8; i++) {
		// The three low bits of i choose minimum or maximum for x, y and z: i = 5 takes maximum x,
		// minimum y, maximum z.
		const zxVec3 v(bounds[i & 1][0], bounds[(i >> 1) & 1][1], bounds[(i >> 2) & 1][2]);
		R_LocalPointToGlobal(modelMatrix, v, transformed[i]);
	}
	for (int i = 0; i < numPlanes; i++) {
		int j = 0;
		for (; j < 8; j++) {
			if (planes[i].Distance(transformed[j]) < 0.0f) {
				break;
			}
		}
		// The box is culled only if one single plane has all eight corners on or outside it. A box
		// outside the volume but straddling every plane is kept, which costs drawing time but
		// loses nothing visible.
		if (j == 8) {
			tr.pc.c_box_cull_out++;
			return true;
		}
	}
	tr.pc.c_box_cull_in++;
	return false;
}

bool R_CullLocalBox(const zxBounds &bounds, const float modelMatrix[16], int numPlanes, const zxPlane *planes) {
	// The sphere test transforms one point instead of eight, so it goes first; what it rejects is
	// not in the box counters.
	if (R_RadiusCullLocalBox(bounds, modelMatrix, numPlanes, planes)) {
		return true;
	}
	return R_CornerCullLocalBox(bounds, modelMatrix, numPlanes, planes);
}

// [SECTION] View setup

// Turns forward, left, up into OpenGL's -z, -x, +y.
static const float s_flipMatrix[16] = { 0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1 };

void R_SetViewMatrix(viewDef_t *viewDef) {
	viewEntity_t *world = &viewDef->worldSpace;
	memset(world, 0, sizeof(*world));
	world->modelMatrix[0] = 1.0f;
	world->modelMatrix[5] = 1.0f;
	world->modelMatrix[10] = 1.0f;

	const zxVec3 &origin = viewDef->renderView.vieworg;
	const zxMat3 &axis = viewDef->renderView.viewaxis;
	float viewerMatrix[16];
	for (int r = 0; r < 3; r++) {
		viewerMatrix[0 + r] = axis[r][0];
		viewerMatrix[4 + r] = axis[r][1];
		viewerMatrix[8 + r] = axis[r][2];
		// The axes go in as rows, the inverse of the viewer's rotation, and the origin is rotated
		// and negated to match. A viewer at (10, 0, 0) with identity axes sees the point (15, 0,
		// 0) at 5 forward, which the flip turns into eye (0, 0, -5).
		viewerMatrix[12 + r] = -origin[0] * axis[r][0] - origin[1] * axis[r][1] - origin[2] * axis[r][2];
	}
	viewerMatrix[3] = 0.0f;
	viewerMatrix[7] = 0.0f;
	viewerMatrix[11] = 0.0f;
	viewerMatrix[15] = 1.0f;
	myGlMultMatrix(viewerMatrix, s_flipMatrix, world->modelViewMatrix);
}

namespace {
// The near plane in force for a view.
float ZNear(const viewDef_t *viewDef) {
	// The projection and the view frustum both take their near distance from here, so they stay in
	// agreement.
	float zNear = r_znear.GetFloat();
	if (viewDef->renderView.cramZNear) {
		zNear *= 0.25f;
	}
	return zNear;
}
} // namespace

void R_SetupProjection(viewDef_t *viewDef) {
	// A generator of its own, so that jitter does not disturb other random streams.
	static unsigned int jitterSeed = 0;
	float jitterx = 0.0f;
	float jittery = 0.0f;
	if (r_jitter.GetBool()) {
		jitterSeed = jitterSeed * 69069u + 1u;
		// The low 15 bits over 32768 give a value from 0 up to but not including 1.
		jitterx = static_cast<float>(jitterSeed & 0x7fff) / 32768.0f;
		jitterSeed = jitterSeed * 69069u + 1u;
		jittery = static_cast<float>(jitterSeed & 0x7fff) / 32768.0f;
	}

	const float zNear = ZNear(viewDef);
	// Dividing by 360 both halves the angle and converts degrees to radians. At 90 degrees the
	// tangent is 1, so the edge equals zNear and the scale on the diagonal is 1.
	const float ymax = zNear * tanf(viewDef->renderView.fov_y * zxMath::PI / 360.0f);
	const float ymin = -ymax;
	const float xmax = zNear * tanf(viewDef->renderView.fov_x * zxMath::PI / 360.0f);
	const float xmin = -xmax;
	const float width = xmax - xmin;
	const float height = ymax - ymin;
	// Viewport edges are inclusive: 0 to 639 is 640 pixels.
	const int pixelWidth = viewDef->viewport.x2 - viewDef->viewport.x1 + 1;
	const int pixelHeight = viewDef->viewport.y2 - viewDef->viewport.y1 + 1;
	// Turns the fraction of a pixel into near plane units, so the jitter shifts the image by less
	// than one pixel.
	jitterx = jitterx * width / static_cast<float>(pixelWidth);
	jittery = jittery * height / static_cast<float>(pixelHeight);

	float *p = viewDef->projectionMatrix;
	for (int i = 0; i < 16; i++) {
		p[i] = 0.0f;
	}
	p[0] = 2.0f * zNear / width;
	p[5] = 2.0f * zNear / height;
	p[8] = ((xmin + jitterx) + (xmax + jitterx)) / width;
	p[9] = ((ymin + jittery) + (ymax + jittery)) / height;
	// An infinite far plane, pulled in by a small epsilon.
	p[10] = -0.999f;
	p[11] = -1.0f;
	p[14] = -2.0f * zNear;
}

void R_SetupViewFrustum(viewDef_t *viewDef) {
	const zxMat3 &axis = viewDef->renderView.viewaxis;
	const zxVec3 &origin = viewDef->renderView.vieworg;
	const float ax = DEG2RAD(viewDef->renderView.fov_x * 0.5f);
	const float ay = DEG2RAD(viewDef->renderView.fov_y * 0.5f);
	const float xs = sinf(ax), xc = cosf(ax);
	const float ys = sinf(ay), yc = cosf(ay);

	zxVec3 normals[5];
	// These normals point into the view, each tilted from a side axis by half the field of view;
	// the fifth is the forward axis.
	normals[0] = xs * axis[0] + xc * axis[1];
	normals[1] = xs * axis[0] - xc * axis[1];
	normals[2] = ys * axis[0] + yc * axis[2];
	normals[3] = ys * axis[0] - yc * axis[2];
	normals[4] = axis[0];
	for (int i = 0; i < 5; i++) {
		const zxVec3 n = -normals[i];
		// Negated to point outward, as the culling tests expect. Every plane passes through the
		// eye, including the fifth, which rejects what is behind the viewer rather than what is
		// before the near plane.
		viewDef->frustum[i] = zxPlane(n.x, n.y, n.z, -(n * origin));
	}

	const float dFar = 262144.0f;
	viewDef->viewFrustum.SetOrigin(origin);
	viewDef->viewFrustum.SetAxis(axis);
	// The last two sizes are half extents at the far distance, which is only a starting value
	// until the frustum is constrained.
	viewDef->viewFrustum.SetSize(ZNear(viewDef), dFar, dFar * tanf(ax), dFar * tanf(ay));
}

// [SECTION] Rendering a view

int R_QsortSurfaces(const void *a, const void *b) {
	const drawSurf_t *ea = *static_cast<const drawSurf_t *const *>(a);
	const drawSurf_t *eb = *static_cast<const drawSurf_t *const *>(b);
	if (ea->sort < eb->sort) {
		return -1;
	}
	if (ea->sort > eb->sort) {
		return 1;
	}
	return 0;
}

namespace {
// The far plane goes to the far side of what the view can reach.
void R_ConstrainViewFrustum() {
	viewDef_t *view = tr.viewDef;
	zxBounds bounds;
	bounds.Clear();
	for (const viewLight_t *vLight = view->viewLights; vLight != nullptr; vLight = vLight->next) {
		bounds.AddBounds(vLight->frustumTris->bounds);
	}
	for (const viewEntity_t *vEntity = view->viewEntitys; vEntity != nullptr; vEntity = vEntity->next) {
		bounds.AddBounds(vEntity->entityDef->referenceBounds);
	}
	view->viewFrustum.ConstrainToBounds(bounds);
	// Applied after the bounds, so a positive setting has the last word on the far distance.
	if (r_useFrustumFarDistance.GetFloat() > 0.0f) {
		view->viewFrustum.MoveFarDistance(r_useFrustumFarDistance.GetFloat());
	}
}
} // namespace

void R_SetVirtualScreenViewport(viewDef_t *viewDef) {
	viewDef->renderView.x = 0;
	viewDef->renderView.y = 0;
	viewDef->renderView.width = SCREEN_WIDTH;
	viewDef->renderView.height = SCREEN_HEIGHT;
	tr.RenderViewToViewport(&viewDef->renderView, &viewDef->viewport);
	viewDef->scissor.x1 = 0;
	viewDef->scissor.y1 = 0;
	// The scissor is relative to the viewport and inclusive: a viewport from 100 to 739 gives 0 to
	// 639.
	viewDef->scissor.x2 = static_cast<short>(viewDef->viewport.x2 - viewDef->viewport.x1);
	viewDef->scissor.y2 = static_cast<short>(viewDef->viewport.y2 - viewDef->viewport.y1);
}

void R_RenderView(viewDef_t *parms) {
	if (parms->renderView.width <= 0 || parms->renderView.height <= 0) {
		return;
	}
	// Kept so that each later return can put the enclosing view back.
	viewDef_t *oldView = tr.viewDef;
	// Raised before lights and entities are found: interactions are added only for lights whose
	// viewCount equals this value.
	tr.viewCount++;
	tr.viewDef = parms;
	tr.sortOffset = 0.0f;

	R_SetViewMatrix(tr.viewDef);
	R_SetupViewFrustum(tr.viewDef);
	R_SetupProjection(tr.viewDef);

	// Needs the frustum and projection set above. The light and entity lists it leaves are what
	// the constraining step walks, and entity scissors are then projected with the constrained
	// frustum.
	parms->renderWorld->FindViewLightsAndEntities();
	R_ConstrainViewFrustum();

	R_AddLightSurfaces();
	R_AddModelSurfaces();
	R_RemoveUnecessaryViewLights();

	// The sort offsets keep surfaces of one sort value in the order they were added, so
	// any sort gives the one order.
	if (tr.viewDef->numDrawSurfs > 1) {
		qsort(tr.viewDef->drawSurfs, static_cast<size_t>(tr.viewDef->numDrawSurfs), sizeof(tr.viewDef->drawSurfs[0]),
			  R_QsortSurfaces);
	}

	// The call stands first in the condition so that subviews are generated whatever the setting;
	// with the setting on, a view that has subviews is itself not drawn.
	if (R_GenerateSubViews() && r_subviewOnly.GetBool()) {
		tr.viewDef = oldView;
		return;
	}

	if (session->writeDemo != nullptr) {
		parms->renderWorld->WriteVisibleDefs(tr.viewDef);
	}

	R_AddDrawViewCmd(parms);
	tr.viewDef = oldView;
}
