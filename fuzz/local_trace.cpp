// A surface, a segment and a radius through the surface trace. Input: the radius and the
// segment's start and end as seven floats, one byte of vertex count (3 to 258 vertices), the
// vertices as three floats each, then the rest as triangle indexes, one byte each (taken
// modulo the vertex count). A hit outside 0..1, or a hit point off its triangle's plane or
// farther than the radius from the triangle, is a fault, as are crashes and reads past the
// surface.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/RenderLocal.h"
#include "tests/support/DoubleVector.h"

namespace {

// In double: a sliver's far corner must not lend its float rounding to the distance.
double SegmentDistance(const DVec &p, const DVec &a, const DVec &b) {
	const DVec ab = b - a;
	const double len = ab.Dot(ab);
	const double t = len > 0.0 ? std::min(1.0, std::max(0.0, (p - a).Dot(ab) / len)) : 0.0;
	return (p - (a + ab * t)).Length();
}

// Distance from p, on the triangle's plane, to the triangle: 0 inside, else to the nearest edge.
double TriangleDistance(const DVec &p, const DVec &a, const DVec &b, const DVec &c) {
	const DVec n = (c - a).Cross(b - a);
	const bool inside = (a - p).Cross(b - p).Dot(n) <= 0.0 && (b - p).Cross(c - p).Dot(n) <= 0.0 &&
						(c - p).Cross(a - p).Dot(n) <= 0.0;
	if (inside) {
		return 0.0;
	}
	return std::min(SegmentDistance(p, a, b), std::min(SegmentDistance(p, b, c), SegmentDistance(p, c, a)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const size_t HEADER = 7 * sizeof(float) + 1;
	if (size < HEADER || size > 1 << 16) {
		return 0;
	}
	FuzzStartRenderer("materials/fuzz.mtr", "_default { { map _default } }\n");
	float f[7];
	memcpy(f, data, sizeof(f));
	for (float &v : f) {
		// Finite, world-sized numbers: the trace's contract.
		if (!std::isfinite(v) || std::fabs(v) > 1e5f) {
			return 0;
		}
	}
	const float radius = std::fabs(f[0]);
	const zxVec3 start(f[1], f[2], f[3]), end(f[4], f[5], f[6]);
	const int numVerts = 3 + data[7 * sizeof(float)];
	size_t at = HEADER;
	if (size < at + numVerts * 3 * sizeof(float)) {
		return 0;
	}
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfVerts(tri, numVerts);
	for (int v = 0; v < numVerts; v++, at += 3 * sizeof(float)) {
		float p[3];
		memcpy(p, data + at, sizeof(p));
		tri->verts[v].Clear();
		for (int k = 0; k < 3; k++) {
			tri->verts[v].xyz[k] = std::isfinite(p[k]) ? std::fmod(p[k], 1e5f) : 0.0f;
		}
	}
	tri->numVerts = numVerts;
	const int numIndexes = static_cast<int>((size - at) / 3 * 3);
	R_AllocStaticTriSurfIndexes(tri, numIndexes > 0 ? numIndexes : 3);
	for (int i = 0; i < numIndexes; i++) {
		tri->indexes[i] = static_cast<glIndex_t>(data[at + i] % numVerts);
	}
	tri->numIndexes = numIndexes;
	R_BoundTriSurf(tri);
	const localTrace_t hit = R_LocalTrace(start, end, radius, tri);
	if (!(hit.fraction >= 0.0f && hit.fraction <= 1.0f)) {
		abort();
	}
	if (hit.fraction < 1.0f) {
		const zxVec3 &a = tri->verts[hit.indexes[0]].xyz;
		const float extent = (end - start).Length() + (a - start).Length() + radius + 1.0f;
		// The point lies on its triangle's plane, within rounding of the sizes involved.
		zxPlane plane;
		plane.SetNormal(hit.normal);
		plane.FitThroughPoint(a);
		if (std::fabs(plane.Distance(hit.point)) > 1e-3f * extent) {
			abort();
		}
		const zxVec3 &b = tri->verts[hit.indexes[1]].xyz, &c = tri->verts[hit.indexes[2]].xyz;
		if (TriangleDistance(D(hit.point), D(a), D(b), D(c)) > radius + 1e-3f * extent) {
			abort();
		}
	}
	R_FreeStaticTriSurf(tri);
	return 0;
}
