// The shadow scissor of an interaction: the screen rectangle of the light box's part inside
// the shadow volume an entity's box casts, found by clipping edges of the two against each
// other. The volume reaches to infinity through vertices with w = 0.

#include "renderer/IntersectionScissor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <emmintrin.h>
#include <limits>

#include "framework/Common.h"
#include "renderer/RenderLocal.h"

// [SECTION] Homogeneous geometry

namespace {
// Inline, with the points by reference: passing them by value through the call costs more
// than the arithmetic.
inline zxVec3 Difference(const zxVec4 &a, const zxVec4 &b) {
	return zxVec3(b.x * a.w - a.x * b.w, b.y * a.w - a.y * b.w, b.z * a.w - a.z * b.w);
}

inline zxVec4 PlaneThrough(const zxVec4 &p0, const zxVec4 &p1, const zxVec4 &p2) {
	// The plane's distance is taken at a finite point.
	const zxVec4 *a = &p0, *b = &p1, *c = &p2;
	for (int turn = 0; turn < 2 && a->w == 0.0f; turn++) {
		const zxVec4 *t = a;
		a = b;
		b = c;
		c = t;
	}
	const zxVec3 vb = Difference(*a, *b);
	const zxVec3 vc = Difference(*a, *c);
	zxVec3 n = vb.Cross(vc);
	const float lengthSqr = n.LengthSqr();
	if (lengthSqr > 0.0f) {
		n *= zxMath::InvSqrt(lengthSqr);
	}
	const float d = a->w != 0.0f ? -(n * a->ToVec3()) / a->w : 0.0f;
	return zxVec4(n.x, n.y, n.z, d);
}

inline void FacePlane(const zxFixedArray<zxVec4, 16> &v, hpoly_t &f) {
	f.plane = PlaneThrough(v[f.vi[0]], v[f.vi[1]], v[f.vi[2]]);
}
} // namespace

zxVec3 homogeneous_difference(const zxVec4 &a, const zxVec4 &b) { return Difference(a, b); }

zxVec4 compute_homogeneous_plane(zxVec4 a, zxVec4 b, zxVec4 c) { return PlaneThrough(a, b, c); }

namespace {
float Dot4(const zxVec4 &a, const zxVec4 &b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

void LoadColumns(const float m[16], __m128 columns[4]) {
	for (int j = 0; j < 4; j++) {
		columns[j] = _mm_loadu_ps(m + 4 * j);
	}
}

// A point times a column-major matrix, a column a register: each lane sums the same products
// in the same order as one component at a time would.
__m128 ByColumns(const __m128 m[4], __m128 p) {
	__m128 r = _mm_mul_ps(_mm_shuffle_ps(p, p, 0x00), m[0]);
	r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(p, p, 0x55), m[1]));
	r = _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(p, p, 0xaa), m[2]));
	return _mm_add_ps(r, _mm_mul_ps(_mm_shuffle_ps(p, p, 0xff), m[3]));
}
} // namespace

void zxPolyhedron::recompute_planes() {
	for (int i = 0; i < p.size(); i++) {
		FacePlane(v, p[i]);
	}
}

void zxPolyhedron::transform_vertices(const float m[16]) {
	__m128 columns[4];
	LoadColumns(m, columns);
	for (int i = 0; i < v.size(); i++) {
		_mm_storeu_ps(&v[i].x, ByColumns(columns, _mm_loadu_ps(&v[i].x)));
	}
}

void zxPolyhedron::transform(const float m[16]) {
	transform_vertices(m);
	recompute_planes();
}

void zxPolyhedron::compute_neighbors() {
	e.empty();
	for (int i = 0; i < p.size(); i++) {
		for (int k = 0; k < p[i].ni.size(); k++) {
			p[i].ni[k] = -1;
		}
	}
	for (int i = 0; i + 1 < p.size(); i++) {
		hpoly_t &a = p[i];
		const int n = a.vi.size();
		for (int k = 0; k < n; k++) {
			if (a.ni[k] != -1) {
				continue;
			}
			const int v0 = a.vi[k];
			const int v1 = a.vi[(k + 1) % n];
			bool found = false;
			for (int j = i + 1; j < p.size() && !found; j++) {
				hpoly_t &b = p[j];
				const int nb = b.vi.size();
				for (int m = 0; m < nb; m++) {
					const int w0 = b.vi[m];
					const int w1 = b.vi[(m + 1) % nb];
					if (w1 == v0 && w0 == v1) {
						hedge_t edge = { { v0, v1 }, { i, j } };
						e.push(edge);
						a.ni[k] = j;
						b.ni[m] = i;
						found = true;
						break;
					}
					if (w0 == v0 && w1 == v1) {
						fprintf(stderr, "why am I here?\n");
					}
				}
			}
		}
	}
}

// [SECTION] Boxes and shadow volumes

const zxPolyhedron &UnitCubeTopology() {
	static const zxPolyhedron cube = [] {
		zxPolyhedron c;
		const float corners[8][3] = { { -1, -1, 1 },  { 1, -1, 1 },  { 1, 1, 1 },  { -1, 1, 1 },
									  { -1, -1, -1 }, { 1, -1, -1 }, { 1, 1, -1 }, { -1, 1, -1 } };
		for (const float *k : corners) {
			c.v.push(zxVec4(k[0], k[1], k[2], 1.0f));
		}
		const int faces[6][4] = { { 0, 1, 2, 3 }, { 7, 6, 5, 4 }, { 1, 0, 4, 5 },
								  { 2, 1, 5, 6 }, { 3, 2, 6, 7 }, { 0, 3, 7, 4 } };
		for (const int *f : faces) {
			hpoly_t face = {};
			for (int i = 0; i < 4; i++) {
				face.vi.push(f[i]);
				face.ni.push(-1);
			}
			c.p.push(face);
		}
		c.recompute_planes();
		c.compute_neighbors();
		c.v.empty();
		return c;
	}();
	return cube;
}

namespace {
// The corners in the order of the unit cube's vertices; planes left as they were.
zxPolyhedron BoxWithoutPlanes(const zxBounds &b) {
	zxPolyhedron out = UnitCubeTopology();
	const zxVec3 &lo = b[0];
	const zxVec3 &hi = b[1];
	out.v.push(zxVec4(lo.x, lo.y, hi.z, 1));
	out.v.push(zxVec4(hi.x, lo.y, hi.z, 1));
	out.v.push(zxVec4(hi.x, hi.y, hi.z, 1));
	out.v.push(zxVec4(lo.x, hi.y, hi.z, 1));
	out.v.push(zxVec4(lo.x, lo.y, lo.z, 1));
	out.v.push(zxVec4(hi.x, lo.y, lo.z, 1));
	out.v.push(zxVec4(hi.x, hi.y, lo.z, 1));
	out.v.push(zxVec4(lo.x, hi.y, lo.z, 1));
	return out;
}
} // namespace

zxPolyhedron PolyhedronFromBounds(const zxBounds &b) {
	zxPolyhedron out = BoxWithoutPlanes(b);
	out.recompute_planes();
	return out;
}

namespace {
// The occluder's vertices followed by their directions away from the light.
void AddShadowVertices(zxPolyhedron &sv, const zxPolyhedron &occluder, const zxVec4 &light) {
	sv.v.empty();
	for (int j = 0; j < occluder.v.size(); j++) {
		sv.v.push(occluder.v[j]);
	}
	for (int j = 0; j < occluder.v.size(); j++) {
		const zxVec3 d = Difference(light, occluder.v[j]);
		sv.v.push(zxVec4(d.x, d.y, d.z, 0.0f));
	}
}

zxPolyhedron BuildShadowTopology(int mask) {
	const zxPolyhedron &cube = UnitCubeTopology();
	zxPolyhedron sv;
	const int V = 8;
	for (int i = 0; i < cube.p.size(); i++) {
		if (mask & (1 << i)) {
			sv.p.push(cube.p[i]);
		}
	}
	if (sv.p.size() == 0) {
		return sv;
	}
	sv.compute_neighbors();
	const int lit = sv.p.size();
	for (int i = 0; i < lit; i++) {
		const hpoly_t face = sv.p[i];
		const int n = face.vi.size();
		for (int j = 0; j < n; j++) {
			if (face.ni[j] != -1) {
				continue;
			}
			const int a = face.vi[(j + 1) % n];
			const int b = face.vi[j];
			hpoly_t quad = {};
			for (int k : { a, b, b + V, a + V }) {
				quad.vi.push(k);
				quad.ni.push(-1);
			}
			sv.p.push(quad);
		}
	}
	sv.compute_neighbors();
	return sv;
}
} // namespace

const zxPolyhedron &ShadowTopology(int mask) {
	static zxPolyhedron topologies[64];
	static bool built[64] = {};
	mask &= 63;
	if (!built[mask]) {
		topologies[mask] = BuildShadowTopology(mask);
		built[mask] = true;
	}
	return topologies[mask];
}

zxPolyhedron make_sv(const zxPolyhedron &occluder, const zxVec4 &light) {
	int mask = 0;
	for (int i = 0; i < occluder.p.size() && i < 6; i++) {
		if (Dot4(occluder.p[i].plane, light) > 0.0f) {
			mask |= 1 << i;
		}
	}
	zxPolyhedron sv = ShadowTopology(mask);
	if (sv.p.size() == 0) {
		return sv;
	}
	AddShadowVertices(sv, occluder, light);
	// The lit faces come first, through the same vertices as the occluder's: same planes.
	int k = 0;
	for (int i = 0; i < 6; i++) {
		if (mask & (1 << i)) {
			sv.p[k++].plane = occluder.p[i].plane;
		}
	}
	for (; k < sv.p.size(); k++) {
		FacePlane(sv.v, sv.p[k]);
	}
	return sv;
}

// [SECTION] Segments

bool polyhedron_edges(zxPolyhedron &a, zxSegmentList &out) {
	if (a.p.size() > 0 && a.e.size() == 0) {
		a.compute_neighbors();
	}
	for (int i = 0; i < a.e.size(); i++) {
		if (!out.push(a.v[a.e[i].vi[0]]) || !out.push(a.v[a.e[i].vi[1]])) {
			return false;
		}
	}
	return true;
}

namespace {
// False when the list is full.
bool ClipSegment(const zxPolyhedron &ph, const zxVec4 &from, const zxVec4 &to, zxSegmentList &out) {
	__m128 a = _mm_loadu_ps(&from.x);
	__m128 b = _mm_loadu_ps(&to.x);
	for (int j = 0; j < ph.p.size(); j++) {
		// Both ends' distances at once, each summed x, y, z, w in turn as one dot product would.
		const __m128 plane = _mm_loadu_ps(&ph.p[j].plane.x);
		const __m128 pa = _mm_mul_ps(a, plane);
		const __m128 pb = _mm_mul_ps(b, plane);
		const __m128 xy = _mm_unpacklo_ps(pa, pb);
		const __m128 zw = _mm_unpackhi_ps(pa, pb);
		const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(xy, _mm_movehl_ps(xy, xy)), zw), _mm_movehl_ps(zw, zw));
		const float da = _mm_cvtss_f32(sum);
		const float db = _mm_cvtss_f32(_mm_shuffle_ps(sum, sum, 0x55));
		if (da > 0.0f && db > 0.0f) {
			return true;
		}
		if (da > 0.0f || db > 0.0f) {
			const __m128 cut = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(-db), a), _mm_mul_ps(_mm_set1_ps(da), b)),
										  _mm_set1_ps(1.0f / (da - db)));
			(da > 0.0f ? a : b) = cut;
		}
	}
	zxVec4 ra, rb;
	_mm_storeu_ps(&ra.x, a);
	_mm_storeu_ps(&rb.x, b);
	return out.push(ra) && out.push(rb);
}

// The edges of one polyhedron, whose neighbours are known, clipped by another.
bool ClipEdges(const zxPolyhedron &edgesOf, const zxPolyhedron &by, zxSegmentList &out) {
	for (int i = 0; i < edgesOf.e.size(); i++) {
		const hedge_t &edge = edgesOf.e[i];
		if (!ClipSegment(by, edgesOf.v[edge.vi[0]], edgesOf.v[edge.vi[1]], out)) {
			return false;
		}
	}
	return true;
}
} // namespace

bool clip_segments(const zxPolyhedron &ph, const zxSegmentList &in, zxSegmentList &out) {
	for (int i = 0; i + 1 < in.size(); i += 2) {
		if (!ClipSegment(ph, in[i], in[i + 1], out)) {
			return false;
		}
	}
	return true;
}

// [SECTION] The scissor

namespace {
// The view's model-view and projection matrices, a column a register.
struct zxClipTransform {
	explicit zxClipTransform(const viewDef_t *view) {
		LoadColumns(view->worldSpace.modelViewMatrix, mv);
		LoadColumns(view->projectionMatrix, pm);
	}
	// The x and y bounds on screen of the points, each divided by its w (one division for all
	// lanes, each exact); false for a point behind the eye, or a degenerate box's point that is
	// no number.
	bool ScreenBounds(const zxSegmentList &points, float lo[2], float hi[2]) const {
		const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
		const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
		__m128 low = _mm_set1_ps(1e30f);
		__m128 high = _mm_set1_ps(-1e30f);
		for (int i = 0; i < points.size(); i++) {
			const __m128 clip = ByColumns(pm, ByColumns(mv, _mm_loadu_ps(&points[i].x)));
			const __m128 w = _mm_shuffle_ps(clip, clip, 0xff);
			if (!(_mm_cvtss_f32(w) > 0.0f)) {
				return false;
			}
			const __m128 ndc = _mm_div_ps(clip, w);
			if ((_mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(ndc, magnitude), infinity)) & 3) != 3) {
				return false;
			}
			low = _mm_min_ps(ndc, low);
			high = _mm_max_ps(ndc, high);
		}
		float l[4], h[4];
		_mm_storeu_ps(l, low);
		_mm_storeu_ps(h, high);
		lo[0] = l[0];
		lo[1] = l[1];
		hi[0] = h[0];
		hi[1] = h[1];
		return true;
	}
	__m128 mv[4];
	__m128 pm[4];
};

void DrawSegment(const viewDef_t *view, const zxVec4 &a, const zxVec4 &b, const zxVec4 &color) {
	if (a.w <= 0.0f || b.w <= 0.0f) {
		return; // at infinity
	}
	view->renderWorld->DebugLine(color, a.ToVec3() / a.w, b.ToVec3() / b.w, 0, false);
}

void draw_polyhedron(const viewDef_t *view, zxPolyhedron &ph, const zxVec4 &color) {
	zxSegmentList segments;
	polyhedron_edges(ph, segments);
	for (int i = 0; i + 1 < segments.size(); i += 2) {
		DrawSegment(view, segments[i], segments[i + 1], color);
	}
}

void draw_segments(const viewDef_t *view, const zxSegmentList &segments, const zxVec4 &color) {
	for (int i = 0; i + 1 < segments.size(); i += 2) {
		DrawSegment(view, segments[i], segments[i + 1], color);
	}
}
} // namespace

zxScreenRect R_CalcIntersectionScissor(const zxRenderLightLocal *lightDef, const zxRenderEntityLocal *entityDef,
									   const viewDef_t *viewDef) {
	const zxScreenRect &lightScissor = lightDef->viewLight->scissorRect;
	const bool draw = r_useInteractionScissors.GetInteger() == -2;

	zxPolyhedron lightBox = PolyhedronFromBounds(lightDef->frustumTris->bounds);
	zxPolyhedron object = BoxWithoutPlanes(entityDef->referenceBounds);
	object.transform(entityDef->modelMatrix);
	if (draw) {
		draw_polyhedron(viewDef, lightBox, zxVec4(1, 0, 0, 1));
		draw_polyhedron(viewDef, object, zxVec4(0, 0, 1, 1));
	}
	const zxVec3 &o = lightDef->globalLightOrigin;
	zxPolyhedron sv = make_sv(object, zxVec4(o.x, o.y, o.z, 1.0f));

	// Both topologies came with their edges.
	zxSegmentList clipped;
	if (!ClipEdges(sv, lightBox, clipped) || !ClipEdges(lightBox, sv, clipped)) {
		return lightScissor;
	}
	if (draw) {
		draw_segments(viewDef, clipped, zxVec4(0, 1, 0, 1));
	}

	zxScreenRect rect;
	rect.Clear();
	if (clipped.size() == 0) {
		return rect; // nothing of the light is shadowed: no shadow to draw
	}
	float lo[2], hi[2];
	if (!zxClipTransform(viewDef).ScreenBounds(clipped, lo, hi)) {
		return lightScissor;
	}
	// Both ends onto the screen, so that the conversion to pixels stays in range.
	for (int j = 0; j < 2; j++) {
		lo[j] = std::min(std::max(lo[j], -1.0f), 1.0f);
		hi[j] = std::min(std::max(hi[j], -1.0f), 1.0f);
	}
	const zxScreenRect &vp = viewDef->viewport;
	const float w2 = static_cast<float>(vp.x2 - vp.x1 + 1) * 0.5f;
	const float h2 = static_cast<float>(vp.y2 - vp.y1 + 1) * 0.5f;
	rect.x1 = static_cast<short>(lo[0] * w2 + w2 + vp.x1);
	rect.x2 = static_cast<short>(hi[0] * w2 + w2 + vp.x1);
	rect.y1 = static_cast<short>(lo[1] * h2 + h2 + vp.y1);
	rect.y2 = static_cast<short>(hi[1] * h2 + h2 + vp.y1);
	rect.Expand();
	rect.Intersect(lightScissor);
	if (draw && !rect.IsEmpty()) {
		viewDef->renderWorld->DebugScreenRect(zxVec4(1, 1, 0, 1), rect, viewDef);
	}
	return rect;
}
