// Stencil shadow volumes: the shadow frustums of a light, and the closed volume a surface
// casts from it, built one of three ways: turbo on the CPU (each used vertex doubled, the
// copy a direction to infinity), turbo in the vertex program (no vertices of its own, the
// surface's doubled cache is projected on the card), or exact (clipped to each shadow
// frustum and projected onto the frustum's far plane, for models too big to send to
// infinity and for the map compiler).
//
// Volumes face outward: a casting triangle faces away from the light, so its cap is its
// reverse. Every volume's indexes run silhouettes first, then rear caps, then front caps,
// so the back end can leave out caps the view cannot see.
//
// Index of this file
//   [SECTION] Shadow frustums
//   [SECTION] Projection onto a far plane
//   [SECTION] Turbo volumes
//   [SECTION] Exact volumes: tables and point culling
//   [SECTION] Exact volumes: clipping
//   [SECTION] Exact volumes: one frustum
//   [SECTION] Building a volume

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "framework/StandIns.h"
#include "renderer/RenderLocal.h"
#include "zxlib/Heap.h"
#include "zxlib/containers/Scratch.h"

shadowCounters_t shadowCounters;

namespace {

// Distances within this of a plane count as on it.
const float SHADOW_CLIP_EPSILON = 0.1f;

// Working arrays of a surface's size: on the stack up to 4096 bytes, on the heap beyond.
template<class T>
using surfaceScratch_t = zxScratch<T, 4096 / static_cast<int>(sizeof(T))>;

} // namespace

// [SECTION] Shadow frustums

namespace {

// Per side of the light box: its corners (the first three make its back plane) and, per
// edge, a corner of the neighbouring face off that edge.
const int sideCorners[6][4] = { { 7, 5, 1, 3 }, { 4, 6, 2, 0 }, { 6, 7, 3, 2 },
								{ 5, 4, 0, 1 }, { 6, 4, 5, 7 }, { 3, 1, 0, 2 } };
const int sideAdjacentCorners[6][4] = { { 4, 4, 2, 2 }, { 7, 7, 1, 1 }, { 5, 5, 0, 0 },
										{ 6, 6, 3, 3 }, { 0, 0, 3, 3 }, { 5, 5, 6, 6 } };

} // namespace

void R_MakeShadowFrustums(zxRenderLightLocal *light) {
	if (!light->parms.pointLight) {
		light->numShadowFrustums = 1;
		shadowFrustum_t &frust = light->shadowFrustums[0];
		for (int i = 0; i < 6; i++) {
			frust.planes[i] = -light->frustum[i];
		}
		frust.numPlanes = 6;
		frust.makeClippedPlanes = true;
		return;
	}

	bool centerOutside = false;
	for (int c = 0; c < 3; c++) {
		if (zxMath::Fabs(light->parms.lightCenter[c]) > light->parms.lightRadius[c]) {
			centerOutside = true;
		}
	}

	zxVec3 corners[8];
	for (int i = 0; i < 8; i++) {
		zxVec3 p = light->parms.origin;
		for (int c = 0; c < 3; c++) {
			const float sign = (i & (1 << c)) ? 1.0f : -1.0f;
			p += sign * light->parms.lightRadius[c] * light->parms.axis[c];
		}
		corners[i] = p;
	}

	const zxVec3 &origin = light->globalLightOrigin;
	light->numShadowFrustums = 0;
	for (int side = 0; side < 6; side++) {
		const int *face = sideCorners[side];
		zxPlane back;
		back.FromPoints(corners[face[0]], corners[face[1]], corners[face[2]]);
		// An origin behind this face casts nothing through it.
		if (back.Distance(origin) < 0.0f) {
			continue;
		}
		shadowFrustum_t &frust = light->shadowFrustums[light->numShadowFrustums++];
		frust.numPlanes = 6;
		// With the centre outside, some frustums end on the box's sides and need quads along
		// them; their neighbours then need quads too along the planes they share, or the
		// volume opens there.
		frust.makeClippedPlanes = centerOutside;
		frust.planes[4] = back;
		frust.planes[5] = back;
		for (int e = 0; e < 4; e++) {
			const zxVec3 &p1 = corners[face[e]];
			const zxVec3 &p2 = corners[face[(e + 1) & 3]];
			frust.planes[e].FromPoints(p2, p1, origin);
			if (centerOutside) {
				// Past the box the pyramid from the origin is cut by the box's own side.
				zxPlane sidePlane;
				sidePlane.FromPoints(p2, p1, corners[sideAdjacentCorners[side][e]]);
				if (sidePlane.Distance(origin) < 0.0f) {
					frust.planes[e] = sidePlane;
				}
			}
		}
	}
}

// [SECTION] Projection onto a far plane

void R_LightProjectionMatrix(const zxVec3 &origin, const zxPlane &rearPlane, zxVec4 mat[4]) {
	const zxVec4 lv(origin.x, origin.y, origin.z, 1.0f);
	const zxVec4 n = rearPlane.ToVec4();
	const float lg = n * lv;
	for (int r = 0; r < 4; r++) {
		for (int c = 0; c < 4; c++) {
			mat[r][c] = (r == c ? lg : 0.0f) - n[c] * lv[r];
		}
	}
}

// [SECTION] Turbo volumes

namespace {

// Facing and, with projected culling, the cull bits; back-facing triangles wholly outside
// one light plane are marked facing so they never cast, in this or any later volume of the
// same cull info. The number of triangles left to cast.
int CastingTriangles(const zxRenderEntityLocal *ent, const srfTriangles_t *tri, const zxRenderLightLocal *light,
					 srfCullInfo_t &cullInfo) {
	R_CalcInteractionFacing(ent, tri, light, cullInfo);
	const bool projectedCull = r_useShadowProjectedCull.GetBool();
	if (projectedCull) {
		R_CalcInteractionCullBits(ent, tri, light, cullInfo);
	}
	byte *facing = cullInfo.facing;
	const int numFaces = tri->numIndexes / 3;
	int numCasting = 0;
	if (projectedCull && cullInfo.cullBits != CULL_ALL_INSIDE) {
		const byte *cullBits = cullInfo.cullBits;
		for (int i = 0, t = 0; t < numFaces; i += 3, t++) {
			if (facing[t]) {
				continue;
			}
			const glIndex_t *idx = tri->indexes + i;
			if (cullBits[idx[0]] & cullBits[idx[1]] & cullBits[idx[2]]) {
				facing[t] = 1;
			} else {
				numCasting++;
			}
		}
	} else {
		for (int t = 0; t < numFaces; t++) {
			numCasting += facing[t] ^ 1;
		}
	}
	return numCasting;
}

// Turbo indexes are written here first, with room for every edge, then copied to an array
// of their own size: one pass over the edges, and no large array faulted in page by page
// for each volume. Main thread only, like the exact builder's tables.
std::vector<glIndex_t> turboIndexes;

// Silhouette quads of the edges between a casting and a facing triangle, then both caps of
// every casting triangle. The vertex pair of surface vertex v is vertexPair(v) and
// vertexPair(v) + 1; capIndexes are the surface's silIndexes or indexes. False for an edge
// naming a face or a vertex the surface does not have.
template<class pair_t>
bool AddTurboIndexes(srfTriangles_t *newTri, const srfTriangles_t *tri, const byte *facing, pair_t vertexPair,
					 const glIndex_t *capIndexes, int numCasting) {
	const int numFaces = tri->numIndexes / 3;
	const size_t room = 6 * (static_cast<size_t>(tri->numSilEdges) + static_cast<size_t>(numCasting));
	if (turboIndexes.size() < room) {
		turboIndexes.resize(room);
	}
	glIndex_t *out = turboIndexes.data();
	const unsigned int maxFace = static_cast<unsigned int>(numFaces);
	const unsigned int numVerts = static_cast<unsigned int>(tri->numVerts);
	int n = 0;
	for (int i = 0; i < tri->numSilEdges; i++) {
		const silEdge_t &sil = tri->silEdges[i];
		// One compare for both faces on this hot path; the vertices only matter for a silhouette.
		if (std::max(static_cast<unsigned int>(sil.p1), static_cast<unsigned int>(sil.p2)) > maxFace) {
			return false;
		}
		const int f1 = facing[sil.p1];
		const int f2 = facing[sil.p2];
		if (f1 == f2) {
			continue;
		}
		if (std::max(static_cast<unsigned int>(sil.v1), static_cast<unsigned int>(sil.v2)) >= numVerts) {
			return false;
		}
		const int a = vertexPair(sil.v1);
		const int b = vertexPair(sil.v2);
		// The facing bits pick even or odd, so the quad winds with whichever side casts.
		out[n + 0] = a;
		out[n + 1] = b ^ f1;
		out[n + 2] = b ^ f2;
		out[n + 3] = a ^ f2;
		out[n + 4] = a ^ f1;
		out[n + 5] = b ^ 1;
		n += 6;
	}
	newTri->numShadowIndexesNoCaps = n;
	for (int i = 0, t = 0; t < numFaces; i += 3, t++) {
		if (facing[t]) {
			continue;
		}
		const int i0 = vertexPair(capIndexes[i + 0]);
		const int i1 = vertexPair(capIndexes[i + 1]);
		const int i2 = vertexPair(capIndexes[i + 2]);
		out[n + 0] = i2;
		out[n + 1] = i1;
		out[n + 2] = i0;
		out[n + 3] = i0 ^ 1;
		out[n + 4] = i1 ^ 1;
		out[n + 5] = i2 ^ 1;
		n += 6;
	}
	R_AllocStaticTriSurfIndexes(newTri, n);
	SIMDProcessor->Memcpy(newTri->indexes, out, n * static_cast<int>(sizeof(glIndex_t)));
	newTri->numIndexes = n;
	newTri->numShadowIndexesNoFrontCaps = n;
	newTri->shadowCapPlaneBits = SHADOW_CAP_INFINITE;
	newTri->bounds.Clear();
	return true;
}

} // namespace

srfTriangles_t *R_CreateTurboShadowVolume(const zxRenderEntityLocal *ent, const srfTriangles_t *tri,
										  const zxRenderLightLocal *light, srfCullInfo_t &cullInfo) {
	const int numCasting = CastingTriangles(ent, tri, light, cullInfo);
	if (numCasting == 0) {
		return nullptr;
	}
	const byte *facing = cullInfo.facing;
	const int numFaces = tri->numIndexes / 3;

	// CreateShadowCache writes the vertices marked 0; the array gets room for those only.
	surfaceScratch_t<int> vertRemap(tri->numVerts);
	memset(vertRemap.Ptr(), -1, static_cast<size_t>(tri->numVerts) * sizeof(int));
	int numUsed = 0;
	for (int i = 0, t = 0; t < numFaces; i += 3, t++) {
		if (facing[t]) {
			continue;
		}
		for (int k = 0; k < 3; k++) {
			int &mark = vertRemap[tri->silIndexes[i + k]];
			numUsed += mark != 0;
			mark = 0;
		}
	}
	srfTriangles_t *newTri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfShadowVerts(newTri, numUsed * 2);
	zxVec3 localLightOrigin;
	R_GlobalPointToLocal(ent->modelMatrix, light->globalLightOrigin, localLightOrigin);
	newTri->numVerts = SIMDProcessor->CreateShadowCache(&newTri->shadowVertexes[0].xyz, vertRemap.Ptr(),
														localLightOrigin, tri->verts, tri->numVerts);
	shadowCounters.c_turboUsedVerts += newTri->numVerts;
	shadowCounters.c_turboUnusedVerts += tri->numVerts * 2 - newTri->numVerts;

	const int *remap = vertRemap.Ptr();
	if (!AddTurboIndexes(newTri, tri, facing, [remap](int v) { return remap[v]; }, tri->silIndexes, numCasting)) {
		R_FreeStaticTriSurf(newTri);
		common->Error("Bad sil planes");
	}
	return newTri;
}

srfTriangles_t *R_CreateVertexProgramTurboShadowVolume(const zxRenderEntityLocal *ent, const srfTriangles_t *tri,
													   const zxRenderLightLocal *light, srfCullInfo_t &cullInfo) {
	const int numCasting = CastingTriangles(ent, tri, light, cullInfo);
	if (numCasting == 0) {
		return nullptr;
	}
	srfTriangles_t *newTri = R_AllocStaticTriSurf();
	newTri->numVerts = tri->numVerts * 2;
	// Vertex v's pair in the doubled cache is 2v, 2v + 1.
	if (!AddTurboIndexes(newTri, tri, cullInfo.facing, [](int v) { return v * 2; }, tri->indexes, numCasting)) {
		R_FreeStaticTriSurf(newTri);
		common->Error("Bad sil planes");
	}
	return newTri;
}

// [SECTION] Exact volumes: tables and point culling

namespace {

struct indexRef_t {
	int frontCapStart;
	int rearCapStart;
	int silStart;
	int end;
};

// One set for the process: the exact builder is not reentrant.
struct shadowTables_t {
	zxVec4 verts[MAX_SHADOW_VERTS]; // pairs: on the surface, projected onto the far plane
	glIndex_t indexes[MAX_SHADOW_INDEXES];
	int numVerts;
	int numIndexes;
	int clipSilEdges[MAX_CLIP_SIL_EDGES][2];
	int numClipSilEdges;
	indexRef_t indexRef[6];
	int indexFrustumNumber;
	bool overflowed;
	bool callOptimizer;
	const byte *globalFacing;
	byte *faceCastsShadow; // a triangle's front cap went into this frustum's part
	int *remap;            // this frustum's shadow vertex of a surface vertex, -1 when none
};

shadowTables_t shadowTables;

// Point-cull words: bit i, closer than the epsilon to plane i or behind it; bit 6 + i,
// within the epsilon of plane i or in front of it.
typedef unsigned short pointCull_t;
const int FRONT_BITS = 63 << 6;

inline bool VertexCulled(pointCull_t bits) {
	return (bits & FRONT_BITS) != FRONT_BITS;
}

void PointCullVerts(const srfTriangles_t *tri, const zxPlane planes[6], pointCull_t *pointCull) {
	memset(shadowTables.remap, -1, static_cast<size_t>(tri->numVerts) * sizeof(int));
	int wholeFront = 0;
	for (int i = 0; i < 6; i++) {
		if (tri->bounds.PlaneDistance(planes[i]) >= SHADOW_CLIP_EPSILON) {
			wholeFront |= 1 << (6 + i);
		}
	}
	for (int v = 0; v < tri->numVerts; v++) {
		pointCull[v] = static_cast<pointCull_t>(wholeFront);
	}
	if (wholeFront == FRONT_BITS) {
		return;
	}
	surfaceScratch_t<float> dist(tri->numVerts);
	for (int i = 0; i < 6; i++) {
		if (wholeFront & (1 << (6 + i))) {
			continue;
		}
		SIMDProcessor->Dot(dist.Ptr(), planes[i], tri->verts, tri->numVerts);
		for (int v = 0; v < tri->numVerts; v++) {
			int bits = pointCull[v];
			if (dist[v] < SHADOW_CLIP_EPSILON) {
				bits |= 1 << i;
			}
			if (dist[v] > -SHADOW_CLIP_EPSILON) {
				bits |= 1 << (6 + i);
			}
			pointCull[v] = static_cast<pointCull_t>(bits);
		}
	}
}

// Splits a silhouette quad the same way whichever end an edge names first, so coincident
// quads of neighbouring surfaces match.
inline bool PointsOrdered(const zxVec3 &a, const zxVec3 &b) {
	return a.x + a.y * 127.0f + a.z * 1023.0f < b.x + b.y * 127.0f + b.z * 1023.0f;
}

} // namespace

// [SECTION] Exact volumes: clipping

namespace {

const int MAX_CLIPPED_POINTS = 20;

// A clipped triangle; edge flag j: the edge from point j to the next lies on a clip plane.
struct clipTri_t {
	int numVerts;
	zxVec3 verts[MAX_CLIPPED_POINTS];
	int edgeFlags[MAX_CLIPPED_POINTS];
};

enum { SIDE_FRONT, SIDE_BACK, SIDE_ON };

// Where an edge crosses a plane, worked from the same end whichever way round the edge
// comes: a triangle's clipped edge, its neighbour's and the silhouette quad along it then
// meet at one point, not at points an ulp apart, which the projection to the far plane can
// spread thousands of units apart when they lie near the light's own plane.
zxVec3 ClipPoint(const zxVec3 &p1, float d1, const zxVec3 &p2, float d2) {
	const bool fromFirst = p1.x != p2.x ? p1.x < p2.x : (p1.y != p2.y ? p1.y < p2.y : p1.z < p2.z);
	if (fromFirst) {
		return p1 + (d1 / (d1 - d2)) * (p2 - p1);
	}
	return p2 + (d2 / (d2 - d1)) * (p1 - p2);
}

// False when nothing is left.
bool ClipTriangleToPlanes(const zxVec3 &a, const zxVec3 &b, const zxVec3 &c, int planeBits, const zxPlane planes[6],
						  clipTri_t &result) {
	clipTri_t buffers[2];
	int cur = 0;
	buffers[0].numVerts = 3;
	buffers[0].verts[0] = a;
	buffers[0].verts[1] = b;
	buffers[0].verts[2] = c;
	buffers[0].edgeFlags[0] = buffers[0].edgeFlags[1] = buffers[0].edgeFlags[2] = 0;
	for (int i = 0; i < 6; i++) {
		if (!(planeBits & (1 << i))) {
			continue;
		}
		const clipTri_t &in = buffers[cur];
		clipTri_t &out = buffers[cur ^ 1];
		float dists[MAX_CLIPPED_POINTS];
		int sides[MAX_CLIPPED_POINTS];
		bool front = false;
		bool back = false;
		for (int j = 0; j < in.numVerts; j++) {
			dists[j] = planes[i].Distance(in.verts[j]);
			if (dists[j] > SHADOW_CLIP_EPSILON) {
				sides[j] = SIDE_FRONT;
				front = true;
			} else if (dists[j] < -SHADOW_CLIP_EPSILON) {
				sides[j] = SIDE_BACK;
				back = true;
			} else {
				sides[j] = SIDE_ON;
			}
		}
		if (!front) {
			return false;
		}
		if (!back) {
			continue;
		}
		out.numVerts = 0;
		for (int j = 0; j < in.numVerts; j++) {
			const int next = j + 1 == in.numVerts ? 0 : j + 1;
			// A convex polygon gains at most one point a plane: the buffer cannot fill, but a
			// bad plane set must not write past it.
			if (out.numVerts + 2 > MAX_CLIPPED_POINTS) {
				return false;
			}
			if (sides[j] == SIDE_ON) {
				out.edgeFlags[out.numVerts] = sides[next] == SIDE_BACK ? 1 : in.edgeFlags[j];
				out.verts[out.numVerts++] = in.verts[j];
			} else if (sides[j] == SIDE_FRONT) {
				out.edgeFlags[out.numVerts] = in.edgeFlags[j];
				out.verts[out.numVerts++] = in.verts[j];
			}
			if ((sides[j] == SIDE_FRONT && sides[next] == SIDE_BACK) ||
				(sides[j] == SIDE_BACK && sides[next] == SIDE_FRONT)) {
				out.verts[out.numVerts] = ClipPoint(in.verts[j], dists[j], in.verts[next], dists[next]);
				out.edgeFlags[out.numVerts] = sides[next] != SIDE_FRONT ? 1 : in.edgeFlags[j];
				out.numVerts++;
			}
		}
		cur ^= 1;
	}
	result = buffers[cur];
	return true;
}

// The clipped triangle's points as new vertex pairs, its front-cap fan and its clip edges.
// False when a table is full (the volume is then abandoned).
bool AddClippedTriangle(const clipTri_t &clipped) {
	shadowTables_t &st = shadowTables;
	const int n = clipped.numVerts;
	if (st.numVerts + n * 2 > MAX_SHADOW_VERTS) {
		st.overflowed = true;
		return false;
	}
	const int base = st.numVerts;
	for (int j = 0; j < n; j++) {
		const zxVec3 &p = clipped.verts[j];
		st.verts[base + j * 2].Set(p.x, p.y, p.z, 1.0f);
	}
	st.numVerts += n * 2;
	if (st.numIndexes + (n - 2) * 3 > MAX_SHADOW_INDEXES) {
		st.overflowed = true;
		return false;
	}
	for (int j = 2; j < n; j++) {
		st.indexes[st.numIndexes++] = base + j * 2;
		st.indexes[st.numIndexes++] = base + (j - 1) * 2;
		st.indexes[st.numIndexes++] = base;
	}
	for (int j = 0; j < n; j++) {
		if (!clipped.edgeFlags[j]) {
			continue;
		}
		// An edge left out would open the volume along the plane.
		if (st.numClipSilEdges == MAX_CLIP_SIL_EDGES) {
			st.overflowed = true;
			return false;
		}
		st.clipSilEdges[st.numClipSilEdges][0] = base + j * 2;
		st.clipSilEdges[st.numClipSilEdges][1] = j == n - 1 ? base : base + (j + 1) * 2;
		st.numClipSilEdges++;
	}
	return true;
}

// False when the segment is clipped away.
bool ClipLineToPlanes(zxVec3 &p1, zxVec3 &p2, const zxPlane planes[6]) {
	for (int i = 0; i < 6; i++) {
		const float d1 = planes[i].Distance(p1);
		const float d2 = planes[i].Distance(p2);
		// Sided as the triangles' clipping sides their points, so that both cut the same edges.
		if (d1 >= -SHADOW_CLIP_EPSILON && d2 >= -SHADOW_CLIP_EPSILON) {
			continue;
		}
		if (d1 <= SHADOW_CLIP_EPSILON && d2 <= SHADOW_CLIP_EPSILON) {
			return false;
		}
		const zxVec3 clip = ClipPoint(p1, d1, p2, d2);
		if (d1 > 0.0f) {
			p2 = clip;
		} else {
			p1 = clip;
		}
	}
	return true;
}

} // namespace

// [SECTION] Exact volumes: one frustum

namespace {

bool AddQuad(int a, int b, bool firstFaceCasts) {
	shadowTables_t &st = shadowTables;
	if (st.numIndexes + 6 > MAX_SHADOW_INDEXES) {
		st.overflowed = true;
		return false;
	}
	glIndex_t *out = st.indexes + st.numIndexes;
	const bool aFirst = PointsOrdered(st.verts[a].ToVec3(), st.verts[b].ToVec3());
	if (firstFaceCasts) {
		if (aFirst) {
			out[0] = a, out[1] = b, out[2] = a + 1, out[3] = b, out[4] = b + 1, out[5] = a + 1;
		} else {
			out[0] = a, out[1] = b, out[2] = b + 1, out[3] = a, out[4] = b + 1, out[5] = a + 1;
		}
	} else {
		if (aFirst) {
			out[0] = a, out[1] = a + 1, out[2] = b, out[3] = b, out[4] = a + 1, out[5] = b + 1;
		} else {
			out[0] = a, out[1] = b + 1, out[2] = b, out[3] = a, out[4] = a + 1, out[5] = b + 1;
		}
	}
	st.numIndexes += 6;
	return true;
}

void AddSilEdges(const srfTriangles_t *tri, const pointCull_t *pointCull, const zxPlane planes[6]) {
	shadowTables_t &st = shadowTables;
	const int numFaces = tri->numIndexes / 3;
	const int first = st.numIndexes;
	for (int i = 0; i < tri->numSilEdges; i++) {
		const silEdge_t &sil = tri->silEdges[i];
		if (sil.p1 < 0 || sil.p1 > numFaces || sil.p2 < 0 || sil.p2 > numFaces) {
			common->Error("Bad sil planes");
		}
		const bool casts1 = st.faceCastsShadow[sil.p1] != 0;
		const bool casts2 = st.faceCastsShadow[sil.p2] != 0;
		if (casts1 == casts2) {
			continue;
		}
		if (sil.v1 < 0 || sil.v1 >= tri->numVerts || sil.v2 < 0 || sil.v2 >= tri->numVerts) {
			common->Error("R_AddSilEdges: bad remap[]");
		}
		const int c1 = pointCull[sil.v1];
		const int c2 = pointCull[sil.v2];
		// Both ends behind the same plane.
		if (~c1 & ~c2 & FRONT_BITS) {
			continue;
		}
		int a, b;
		if ((c1 & c2 & FRONT_BITS) != FRONT_BITS) {
			if (st.numVerts + 4 > MAX_SHADOW_VERTS) {
				st.overflowed = true;
				return;
			}
			zxVec3 p1 = tri->verts[sil.v1].xyz;
			zxVec3 p2 = tri->verts[sil.v2].xyz;
			if (!ClipLineToPlanes(p1, p2, planes)) {
				continue;
			}
			a = st.numVerts;
			b = a + 2;
			st.verts[a].Set(p1.x, p1.y, p1.z, 1.0f);
			st.verts[b].Set(p2.x, p2.y, p2.z, 1.0f);
			st.numVerts += 4;
		} else {
			a = st.remap[sil.v1];
			b = st.remap[sil.v2];
			if (a == -1 || b == -1) {
				common->Error("R_AddSilEdges: bad remap[]");
			}
		}
		if (!AddQuad(a, b, casts1)) {
			return;
		}
	}
	shadowCounters.c_sils += st.numIndexes - first;
}

// The optimiser's caps and silhouettes stand in for this frustum's part.
void OptimizeFrustumPart(int firstIndex, int firstVert, const zxPlane &farPlane, const zxVec3 &localLightOrigin) {
	shadowTables_t &st = shadowTables;
	optimizedShadow_t opt = SuperOptimizeOccluders(st.verts, st.indexes + firstIndex, st.numIndexes - firstIndex,
												   farPlane, localLightOrigin);
	st.numIndexes = firstIndex;
	st.numVerts = firstVert;
	if (st.numVerts + opt.numVerts > MAX_SHADOW_VERTS || st.numIndexes + opt.totalIndexes > MAX_SHADOW_INDEXES) {
		common->Warning("overflowed MAX_SHADOW tables, shadow discarded\n");
		st.overflowed = true;
		Mem_Free(opt.verts);
		Mem_Free(opt.indexes);
		return;
	}
	for (int i = 0; i < opt.numVerts; i++) {
		const zxVec3 &p = opt.verts[i];
		st.verts[st.numVerts + i].Set(p.x, p.y, p.z, 1.0f);
	}
	for (int i = 0; i < opt.totalIndexes; i++) {
		const int index = opt.indexes[i];
		if (index < 0 || index >= opt.numVerts) {
			Mem_Free(opt.verts);
			Mem_Free(opt.indexes);
			common->Error("optimized shadow index out of range");
		}
		st.indexes[st.numIndexes + i] = st.numVerts + index;
	}
	indexRef_t &ref = st.indexRef[st.indexFrustumNumber++];
	ref.frontCapStart = st.numIndexes;
	ref.rearCapStart = ref.frontCapStart + opt.numFrontCapIndexes;
	ref.silStart = ref.rearCapStart + opt.numRearCapIndexes;
	ref.end = st.numIndexes + opt.totalIndexes;
	st.numVerts += opt.numVerts;
	st.numIndexes = ref.end;
	Mem_Free(opt.verts);
	Mem_Free(opt.indexes);
}

void CreateShadowVolumeInFrustum(const srfTriangles_t *tri, const zxPlane planes[6], const zxPlane &farPlane,
								 bool makeClippedPlanes, const zxVec3 &localLightOrigin) {
	shadowTables_t &st = shadowTables;
	const int firstIndex = st.numIndexes;
	const int firstVert = st.numVerts;
	st.numClipSilEdges = 0;

	surfaceScratch_t<pointCull_t> pointCull(tri->numVerts);
	PointCullVerts(tri, planes, pointCull.Ptr());

	// Front caps.
	const int numFaces = tri->numIndexes / 3;
	for (int i = 0, t = 0; t < numFaces; i += 3, t++) {
		st.faceCastsShadow[t] = 0;
		if (st.globalFacing[t]) {
			continue;
		}
		const int i1 = tri->silIndexes[i + 0];
		const int i2 = tri->silIndexes[i + 1];
		const int i3 = tri->silIndexes[i + 2];
		const int c1 = pointCull[i1];
		const int c2 = pointCull[i2];
		const int c3 = pointCull[i3];
		if (c1 & c2 & c3 & 63) {
			continue;
		}
		if (st.numVerts + 6 > MAX_SHADOW_VERTS) {
			st.overflowed = true;
			return;
		}
		for (const int v : { i1, i2, i3 }) {
			if (!VertexCulled(pointCull[v]) && st.remap[v] == -1) {
				st.remap[v] = st.numVerts;
				const zxVec3 &p = tri->verts[v].xyz;
				st.verts[st.numVerts].Set(p.x, p.y, p.z, 1.0f);
				st.numVerts += 2;
			}
		}
		const int commonFront = c1 & c2 & c3 & FRONT_BITS;
		if (commonFront != FRONT_BITS) {
			const int planeBits = (~commonFront & FRONT_BITS) >> 6;
			clipTri_t clipped;
			if (ClipTriangleToPlanes(tri->verts[i1].xyz, tri->verts[i2].xyz, tri->verts[i3].xyz, planeBits, planes,
									 clipped)) {
				if (!AddClippedTriangle(clipped)) {
					return;
				}
				st.faceCastsShadow[t] = 1;
			}
			continue;
		}
		if (st.numIndexes + 3 > MAX_SHADOW_INDEXES) {
			st.overflowed = true;
			return;
		}
		if (st.remap[i1] == -1 || st.remap[i2] == -1 || st.remap[i3] == -1) {
			common->Error("R_CreateShadowVolumeInFrustum: bad remap[]");
		}
		st.indexes[st.numIndexes++] = st.remap[i3];
		st.indexes[st.numIndexes++] = st.remap[i2];
		st.indexes[st.numIndexes++] = st.remap[i1];
		st.faceCastsShadow[t] = 1;
	}
	if (st.numIndexes == firstIndex) {
		return;
	}

	if (st.callOptimizer) {
		OptimizeFrustumPart(firstIndex, firstVert, farPlane, localLightOrigin);
		return;
	}

	// Rear caps: the front caps turned round on the projected vertices.
	st.faceCastsShadow[numFaces] = 0; // the face of dangling edges
	const int numCapIndexes = st.numIndexes - firstIndex;
	if (st.numIndexes + numCapIndexes > MAX_SHADOW_INDEXES) {
		st.overflowed = true;
		return;
	}
	for (int i = 0; i < numCapIndexes; i += 3) {
		const glIndex_t *cap = st.indexes + firstIndex + i;
		glIndex_t *out = st.indexes + st.numIndexes + i;
		out[0] = cap[2] + 1;
		out[1] = cap[1] + 1;
		out[2] = cap[0] + 1;
	}
	st.numIndexes += numCapIndexes;
	shadowCounters.c_caps += numCapIndexes * 2;
	const int firstSilIndex = st.numIndexes;

	if (makeClippedPlanes) {
		if (st.numIndexes + st.numClipSilEdges * 6 > MAX_SHADOW_INDEXES) {
			st.overflowed = true;
			return;
		}
		for (int i = 0; i < st.numClipSilEdges; i++) {
			AddQuad(st.clipSilEdges[i][0], st.clipSilEdges[i][1], true);
		}
	}

	AddSilEdges(tri, pointCull.Ptr(), planes);
	if (st.overflowed) {
		return;
	}

	// Each even vertex's partner is where the ray from the light through it meets the far plane.
	zxVec4 mat[4];
	R_LightProjectionMatrix(localLightOrigin, farPlane, mat);
	for (int v = firstVert; v < st.numVerts; v += 2) {
		zxVec4 &in = st.verts[v];
		in[3] = 1.0f;
		const float w = mat[3] * in;
		zxVec4 &out = st.verts[v + 1];
		if (w == 0.0f) {
			out = in;
			continue;
		}
		const float oow = 1.0f / w;
		out.Set((mat[0] * in) * oow, (mat[1] * in) * oow, (mat[2] * in) * oow, 1.0f);
	}

	indexRef_t &ref = st.indexRef[st.indexFrustumNumber++];
	ref.frontCapStart = firstIndex;
	ref.rearCapStart = firstIndex + numCapIndexes;
	ref.silStart = firstSilIndex;
	ref.end = st.numIndexes;
}

// The exact volume from the tables, its index groups gathered across the frustums.
srfTriangles_t *CopyExactVolume(int capPlaneBits) {
	const shadowTables_t &st = shadowTables;
	srfTriangles_t *newTri = R_AllocStaticTriSurf();
	newTri->numVerts = st.numVerts;
	R_AllocStaticTriSurfShadowVerts(newTri, newTri->numVerts);
	SIMDProcessor->Memcpy(newTri->shadowVertexes, st.verts, newTri->numVerts * static_cast<int>(sizeof(zxVec4)));
	newTri->bounds.Clear();
	newTri->shadowCapPlaneBits = capPlaneBits;
	R_AllocStaticTriSurfIndexes(newTri, st.numIndexes);
	int n = 0;
	const auto copyRange = [&](int start, int end) {
		for (int i = start; i < end; i++) {
			newTri->indexes[n++] = st.indexes[i];
		}
	};
	for (int f = 0; f < st.indexFrustumNumber; f++) {
		copyRange(st.indexRef[f].silStart, st.indexRef[f].end);
	}
	newTri->numShadowIndexesNoCaps = n;
	for (int f = 0; f < st.indexFrustumNumber; f++) {
		copyRange(st.indexRef[f].rearCapStart, st.indexRef[f].silStart);
	}
	newTri->numShadowIndexesNoFrontCaps = n;
	for (int f = 0; f < st.indexFrustumNumber; f++) {
		copyRange(st.indexRef[f].frontCapStart, st.indexRef[f].rearCapStart);
	}
	newTri->numIndexes = n;
	return newTri;
}

} // namespace

// [SECTION] Building a volume

srfTriangles_t *R_CreateShadowVolume(const zxRenderEntityLocal *ent, const srfTriangles_t *tri,
									 const zxRenderLightLocal *light, shadowGen_t optimize,
									 srfCullInfo_t &cullInfo) {
	if (r_shadows.GetInteger() < 1 || tri->numSilEdges == 0 || tri->numIndexes == 0 || tri->numVerts == 0) {
		return nullptr;
	}
	if (tri->numIndexes < 0) {
		common->Error("R_CreateShadowVolume: tri->numIndexes = %i", tri->numIndexes);
	}
	if (tri->numVerts < 0) {
		common->Error("R_CreateShadowVolume: tri->numVerts = %i", tri->numVerts);
	}
	tr.pc.c_createShadowVolumes++;

	if (optimize == SG_DYNAMIC && r_useTurboShadow.GetBool()) {
		if (r_useShadowVertexProgram.GetBool()) {
			return R_CreateVertexProgramTurboShadowVolume(ent, tri, light, cullInfo);
		}
		return R_CreateTurboShadowVolume(ent, tri, light, cullInfo);
	}

	R_CalcInteractionFacing(ent, tri, light, cullInfo);
	const int numFaces = tri->numIndexes / 3;
	if (tri->numIndexes < 3) {
		return nullptr;
	}
	bool anyCasts = false;
	for (int t = 0; t < numFaces && !anyCasts; t++) {
		anyCasts = cullInfo.facing[t] == 0;
	}
	if (!anyCasts) {
		return nullptr;
	}

	shadowTables_t &st = shadowTables;
	st.numVerts = 0;
	st.numIndexes = 0;
	st.indexFrustumNumber = 0;
	st.overflowed = false;
	st.callOptimizer = optimize == SG_OFFLINE;
	st.globalFacing = cullInfo.facing;
	surfaceScratch_t<byte> faceCastsShadow(numFaces + 1);
	surfaceScratch_t<int> remap(tri->numVerts);
	st.faceCastsShadow = faceCastsShadow.Ptr();
	st.remap = remap.Ptr();

	zxVec3 localLightOrigin;
	R_GlobalPointToLocal(ent->modelMatrix, light->globalLightOrigin, localLightOrigin);

	int capPlaneBits = 0;
	for (int f = 0; f < light->numShadowFrustums; f++) {
		const shadowFrustum_t &frust = light->shadowFrustums[f];
		zxPlane planes[6];
		bool outside = false;
		for (int i = 0; i < 6; i++) {
			R_GlobalPlaneToLocal(ent->modelMatrix, frust.planes[i], planes[i]);
			if (tri->bounds.PlaneDistance(planes[i]) < -SHADOW_CLIP_EPSILON) {
				outside = true;
				break;
			}
		}
		if (outside) {
			continue;
		}
		const int refsBefore = st.indexFrustumNumber;
		CreateShadowVolumeInFrustum(tri, planes, planes[5], frust.makeClippedPlanes, localLightOrigin);
		// A part of a volume is never drawn.
		if (st.overflowed) {
			return nullptr;
		}
		if (st.indexFrustumNumber != refsBefore) {
			capPlaneBits |= 1 << f;
		}
	}
	st.faceCastsShadow = nullptr;
	st.remap = nullptr;

	if (st.numIndexes == 0) {
		return nullptr;
	}
	if (st.numVerts > MAX_SHADOW_VERTS || st.numIndexes > MAX_SHADOW_INDEXES) {
		common->Error("Shadow volume exceeded allocation");
	}
	srfTriangles_t *newTri = CopyExactVolume(capPlaneBits);
	if (optimize == SG_OFFLINE) {
		CleanupOptimizedShadowTris(newTri);
	}
	return newTri;
}
