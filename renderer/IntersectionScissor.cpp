// The shadow scissor of an interaction: the screen rectangle of the light box's part inside
// the shadow volume an entity's box casts, found by clipping edges of the two against each
// other. The volume reaches to infinity through vertices with w = 0.

#include "renderer/IntersectionScissor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/Common.h"
#include "renderer/RenderLocal.h"

// [SECTION] Homogeneous geometry

zxVec3 homogeneous_difference(const zxVec4 &a, const zxVec4 &b) {
	return zxVec3(b.x * a.w - a.x * b.w, b.y * a.w - a.y * b.w, b.z * a.w - a.z * b.w);
}

zxVec4 compute_homogeneous_plane(zxVec4 a, zxVec4 b, zxVec4 c) {
	// The plane's distance is taken at a finite point.
	for (int turn = 0; turn < 2 && a.w == 0.0f; turn++) {
		const zxVec4 t = a;
		a = b;
		b = c;
		c = t;
	}
	const zxVec3 vb = homogeneous_difference(a, b);
	const zxVec3 vc = homogeneous_difference(a, c);
	zxVec3 n = vb.Cross(vc);
	const float lengthSqr = n.LengthSqr();
	if (lengthSqr > 0.0f) {
		n *= zxMath::InvSqrt(lengthSqr);
	}
	const float d = a.w != 0.0f ? -(n * a.ToVec3()) / a.w : 0.0f;
	return zxVec4(n.x, n.y, n.z, d);
}

namespace {
float Dot4(const zxVec4 &a, const zxVec4 &b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
} // namespace

void zxPolyhedron::recompute_planes() {
	for (int i = 0; i < p.size(); i++) {
		hpoly_t &f = p[i];
		f.plane = compute_homogeneous_plane(v[f.vi[0]], v[f.vi[1]], v[f.vi[2]]);
	}
}

void zxPolyhedron::transform(const float m[16]) {
	for (int i = 0; i < v.size(); i++) {
		const zxVec4 in = v[i];
		for (int j = 0; j < 4; j++) {
			v[i][j] = in.x * m[j] + in.y * m[4 + j] + in.z * m[8 + j] + in.w * m[12 + j];
		}
	}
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
			hpoly_t face;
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

zxPolyhedron PolyhedronFromBounds(const zxBounds &b) {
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
		const zxVec3 d = homogeneous_difference(light, occluder.v[j]);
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
			hpoly_t quad;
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
	sv.recompute_planes();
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

bool clip_segments(const zxPolyhedron &ph, const zxSegmentList &in, zxSegmentList &out) {
	for (int i = 0; i + 1 < in.size(); i += 2) {
		zxVec4 a = in[i];
		zxVec4 b = in[i + 1];
		bool discard = false;
		for (int j = 0; j < ph.p.size() && !discard; j++) {
			const zxVec4 &plane = ph.p[j].plane;
			const float da = Dot4(a, plane);
			const float db = Dot4(b, plane);
			if (da > 0.0f && db > 0.0f) {
				discard = true;
			} else if (da > 0.0f) {
				a = (-db * a + da * b) / (da - db);
			} else if (db > 0.0f) {
				b = (-db * a + da * b) / (da - db);
			}
		}
		if (!discard && (!out.push(a) || !out.push(b))) {
			return false;
		}
	}
	return true;
}

// [SECTION] The scissor

namespace {
zxVec4 world_to_hclip(const viewDef_t *view, const zxVec4 &global) {
	zxVec4 eye, clip;
	const float *mv = view->worldSpace.modelViewMatrix;
	const float *pm = view->projectionMatrix;
	for (int i = 0; i < 4; i++) {
		eye[i] = global.x * mv[i] + global.y * mv[4 + i] + global.z * mv[8 + i] + global.w * mv[12 + i];
	}
	for (int i = 0; i < 4; i++) {
		clip[i] = eye.x * pm[i] + eye.y * pm[4 + i] + eye.z * pm[8 + i] + eye.w * pm[12 + i];
	}
	return clip;
}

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
	zxPolyhedron object = PolyhedronFromBounds(entityDef->referenceBounds);
	object.transform(entityDef->modelMatrix);
	if (draw) {
		draw_polyhedron(viewDef, lightBox, zxVec4(1, 0, 0, 1));
		draw_polyhedron(viewDef, object, zxVec4(0, 0, 1, 1));
	}
	const zxVec3 &o = lightDef->globalLightOrigin;
	zxPolyhedron sv = make_sv(object, zxVec4(o.x, o.y, o.z, 1.0f));

	zxSegmentList edges, clipped;
	bool fits = polyhedron_edges(sv, edges) && clip_segments(lightBox, edges, clipped);
	edges.empty();
	fits = fits && polyhedron_edges(lightBox, edges) && clip_segments(sv, edges, clipped);
	if (!fits) {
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
	zxBounds bounds;
	bounds.Clear();
	for (int i = 0; i < clipped.size(); i++) {
		const zxVec4 clip = world_to_hclip(viewDef, clipped[i]);
		const float x = clip.x / clip.w;
		const float y = clip.y / clip.w;
		// Behind the eye, or degenerate boxes' points that are no number.
		if (!(clip.w > 0.0f) || !std::isfinite(x) || !std::isfinite(y)) {
			return lightScissor;
		}
		bounds.AddPoint(zxVec3(x, y, 0.0f));
	}
	// Both ends onto the screen, so that the conversion to pixels stays in range.
	for (int j = 0; j < 2; j++) {
		for (int k = 0; k < 2; k++) {
			bounds[k][j] = std::min(std::max(bounds[k][j], -1.0f), 1.0f);
		}
	}
	const zxScreenRect &vp = viewDef->viewport;
	const float w2 = static_cast<float>(vp.x2 - vp.x1 + 1) * 0.5f;
	const float h2 = static_cast<float>(vp.y2 - vp.y1 + 1) * 0.5f;
	rect.x1 = static_cast<short>(bounds[0].x * w2 + w2 + vp.x1);
	rect.x2 = static_cast<short>(bounds[1].x * w2 + w2 + vp.x1);
	rect.y1 = static_cast<short>(bounds[0].y * h2 + h2 + vp.y1);
	rect.y2 = static_cast<short>(bounds[1].y * h2 + h2 + vp.y1);
	rect.Expand();
	rect.Intersect(lightScissor);
	if (draw && !rect.IsEmpty()) {
		viewDef->renderWorld->DebugScreenRect(zxVec4(1, 1, 0, 1), rect, viewDef);
	}
	return rect;
}
