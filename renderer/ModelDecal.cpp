// Decals: the projection volume from a four-point winding, its move into a model's space,
// the clipping of a static model's triangles into per-material nodes with depth fading, the
// fade over the material's decal times and the removal of what has faded.

#include "renderer/ModelDecal.h"

#include <memory>
#include <vector>

#include "framework/Common.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/VertexCache.h"
#include "zxlib/geometry/Winding.h"

namespace {

// Windings are clipped and split with this much slack.
const float DECAL_CLIP_EPSILON = 0.1f;
// Triangles turned further than this from the projection get nothing.
const float DECAL_BACKFACE = -0.1f;

// 1 in front of both fade planes, falling to 0 over the fade depth behind either.
float DepthFade(float dist0, float dist1, float fadeDepth) {
	float fade = fadeDepth != 0.0f ? -dist0 / fadeDepth : 0.0f;
	if (fade < 0.0f && fadeDepth != 0.0f) {
		fade = -dist1 / fadeDepth;
	}
	if (fade < 0.0f) {
		return 1.0f;
	}
	if (fade > 0.99f) {
		return 0.0f;
	}
	return 1.0f - fade;
}

byte ColorByte(float f) {
	const int c = static_cast<int>(f * 255.0f);
	return static_cast<byte>(c < 0 ? 0 : (c > 255 ? 255 : c));
}

} // namespace

zxRenderModelDecal::zxRenderModelDecal() : material(nullptr), tri(), nextDecal(nullptr) {
	tri.verts = verts;
	tri.indexes = indexes;
}

zxRenderModelDecal *zxRenderModelDecal::Alloc() {
	return new zxRenderModelDecal;
}

void zxRenderModelDecal::Free(zxRenderModelDecal *decal) {
	delete decal;
}

bool zxRenderModelDecal::CreateProjectionInfo(decalProjectionInfo_t &info, const zxFixedWinding &winding,
											  const zxVec3 &projectionOrigin, bool parallel, float fadeDepth,
											  const zxMaterial *material, int startTime) {
	if (winding.GetNumPoints() != NUM_DECAL_BOUNDING_PLANES - 2) {
		common->Printf("zxRenderModelDecal::CreateProjectionInfo: winding must have %d points\n",
					   NUM_DECAL_BOUNDING_PLANES - 2);
		return false;
	}
	info.projectionOrigin = projectionOrigin;
	info.material = material;
	info.parallel = parallel;
	info.fadeDepth = fadeDepth;
	info.startTime = startTime;
	info.force = false;

	zxPlane windingPlane;
	winding.GetPlane(windingPlane);
	const float depth = windingPlane.Distance(projectionOrigin);

	winding.GetBounds(info.projectionBounds);
	if (parallel) {
		info.projectionBounds.ExpandSelf(depth);
	} else {
		info.projectionBounds.AddPoint(projectionOrigin);
	}

	for (int i = 0; i < 4; i++) {
		const zxVec3 a = winding[i].ToVec3();
		const zxVec3 b = winding[(i + 1) & 3].ToVec3();
		zxPlane &side = info.boundingPlanes[i];
		if (parallel) {
			side.SetNormal(windingPlane.Normal().Cross(b - a));
			side.Normalize();
			side.FitThroughPoint(a);
		} else {
			side.FromPoints(projectionOrigin, a, b);
		}
	}
	info.boundingPlanes[NUM_DECAL_BOUNDING_PLANES - 2] = windingPlane;
	info.boundingPlanes[NUM_DECAL_BOUNDING_PLANES - 2][3] -= depth;
	info.boundingPlanes[NUM_DECAL_BOUNDING_PLANES - 1] = -windingPlane;

	info.fadePlanes[0] = windingPlane;
	info.fadePlanes[0][3] -= fadeDepth;
	info.fadePlanes[1] = -windingPlane;
	info.fadePlanes[1][3] += depth - fadeDepth;

	// s and t as plane distances, from the first three corners' positions and coordinates.
	const zxVec5 &a = winding[0];
	const zxVec5 d0(winding[1].ToVec3() - a.ToVec3(), zxVec2(winding[1].s - a.s, winding[1].t - a.t));
	const zxVec5 d1(winding[2].ToVec3() - a.ToVec3(), zxVec2(winding[2].s - a.s, winding[2].t - a.t));
	const float area = d0.s * d1.t - d0.t * d1.s;
	const float inva = area != 0.0f ? 1.0f / area : 0.0f;
	const zxVec3 axis[2] = {
		(d0.ToVec3() * d1.t - d1.ToVec3() * d0.t) * inva,
		(d1.ToVec3() * d0.s - d0.ToVec3() * d1.s) * inva,
	};
	const float origin[2] = { a.s, a.t };
	for (int k = 0; k < 2; k++) {
		const float lengthSqr = axis[k].LengthSqr();
		const zxVec3 normal = lengthSqr != 0.0f ? axis[k] / lengthSqr : vec3_origin;
		info.textureAxis[k].SetNormal(normal);
		info.textureAxis[k][3] = origin[k] - a.ToVec3() * normal;
	}
	return true;
}

void zxRenderModelDecal::GlobalProjectionInfoToLocal(decalProjectionInfo_t &localInfo,
													 const decalProjectionInfo_t &info, const zxVec3 &origin,
													 const zxMat3 &axis) {
	float modelMatrix[16];
	R_AxisToModelMatrix(axis, origin, modelMatrix);
	for (int j = 0; j < NUM_DECAL_BOUNDING_PLANES; j++) {
		R_GlobalPlaneToLocal(modelMatrix, info.boundingPlanes[j], localInfo.boundingPlanes[j]);
	}
	for (int j = 0; j < 2; j++) {
		R_GlobalPlaneToLocal(modelMatrix, info.fadePlanes[j], localInfo.fadePlanes[j]);
		R_GlobalPlaneToLocal(modelMatrix, info.textureAxis[j], localInfo.textureAxis[j]);
	}
	R_GlobalPointToLocal(modelMatrix, info.projectionOrigin, localInfo.projectionOrigin);
	zxBounds moved = info.projectionBounds;
	moved.TranslateSelf(-origin);
	localInfo.projectionBounds = moved.Rotate(axis.Transpose());
	localInfo.material = info.material;
	localInfo.parallel = info.parallel;
	localInfo.fadeDepth = info.fadeDepth;
	localInfo.startTime = info.startTime;
	localInfo.force = info.force;
}

struct zxRenderModelDecal::build_t {
	const zxMaterial *material;
	decalInfo_t info;
	byte fullColor[4]; // the colour of a vertex with no depth fade
	const zxPlane *fadePlanes;
	float fadeDepth;
	// Well in front of both fade planes by this much both fade quotients are surely below
	// zero, even against the deepest fade: there is nothing to divide. 0 when no such
	// shortcut holds.
	float unfadedFrom;
	int startTime;

	float DepthFadeOf(float dist0, float dist1) const {
		if (unfadedFrom > 0.0f && dist0 >= unfadedFrom && dist1 >= unfadedFrom) {
			return 1.0f;
		}
		return DepthFade(dist0, dist1, fadeDepth);
	}
	void MakeVert(zxDrawVert &dv, const zxVec5 &p, float depthFade) const {
		dv.xyz = p.ToVec3();
		dv.st.Set(p.s, p.t);
		dv.normal.Zero();
		dv.tangents[0].Zero();
		dv.tangents[1].Zero();
		for (int k = 0; k < 4; k++) {
			dv.color[k] = depthFade == 1.0f ? fullColor[k] : ColorByte(info.start[k] * depthFade);
		}
	}
};

namespace {

// The points of a ring against one plane: distances (the first repeated after the last, as
// the ring closes), sides with the clipping slack and how many lie in front and behind.
struct zxRingSides {
	float dist[MAX_POINTS_ON_WINDING + 1];
	byte side[MAX_POINTS_ON_WINDING + 1];
	int front;
	int back;

	zxRingSides(const zxVec5 *p, int n, const zxPlane &plane) : front(0), back(0) {
		for (int i = 0; i < n; i++) {
			const float d = plane.Distance(p[i].ToVec3());
			dist[i] = d;
			const int isFront = d > DECAL_CLIP_EPSILON;
			const int isBack = d < -DECAL_CLIP_EPSILON;
			side[i] = static_cast<byte>(isBack | ((1 - isFront - isBack) << 1));
			front += isFront;
			back += isBack;
		}
		if (n > 0) {
			dist[n] = dist[0];
			side[n] = side[0];
		}
	}
	bool Crosses() const { return front != 0 && back != 0; }
};

// Where the edge from p1 to p2 meets the plane; a normal exactly along an axis puts the
// point exactly on the plane in that axis, so neighbouring cuts agree.
zxVec5 CutPoint(const zxPlane &plane, const zxVec5 &p1, const zxVec5 &p2, float f) {
	// Kept in registers: a point built in memory and patched per axis would be read back
	// whole through a store still in flight.
	float xyz[3] = { p1.x + f * (p2.x - p1.x), p1.y + f * (p2.y - p1.y), p1.z + f * (p2.z - p1.z) };
	const zxVec3 &normal = plane.Normal();
	for (int j = 0; j < 3; j++) {
		if (normal[j] == 1.0f) {
			xyz[j] = -plane.d;
		} else if (normal[j] == -1.0f) {
			xyz[j] = plane.d;
		}
	}
	return zxVec5(xyz[0], xyz[1], xyz[2], p1.s + f * (p2.s - p1.s), p1.t + f * (p2.t - p1.t));
}

// The part of the ring in front of the plane into front (at most maxFront points) and, when
// back is given, the part behind it; the points on the plane go to both. False when a part
// would not fit: then nothing is cut.
bool CutRing(const zxVec5 *p, int n, const zxRingSides &s, const zxPlane &plane, zxVec5 *front, int &numFront,
			 int maxFront, zxVec5 *back, int *numBack) {
	numFront = 0;
	int nb = 0;
	for (int i = 0; i < n; i++) {
		if (numFront + 1 > maxFront || (back && nb + 1 > MAX_POINTS_ON_WINDING)) {
			return false;
		}
		const byte side = s.side[i];
		if (side != PLANESIDE_BACK) {
			front[numFront++] = p[i];
		}
		if (back && side != PLANESIDE_FRONT) {
			back[nb++] = p[i];
		}
		if (side == PLANESIDE_ON || s.side[i + 1] == PLANESIDE_ON || s.side[i + 1] == side) {
			continue;
		}
		if (numFront + 1 > maxFront || (back && nb + 1 > MAX_POINTS_ON_WINDING)) {
			return false;
		}
		const zxVec5 mid = CutPoint(plane, p[i], p[i + 1 == n ? 0 : i + 1], s.dist[i] / (s.dist[i] - s.dist[i + 1]));
		front[numFront++] = mid;
		if (back) {
			back[nb++] = mid;
		}
	}
	if (numBack) {
		*numBack = nb;
	}
	return true;
}

} // namespace

inline bool zxRenderModelDecal::TakesNothingOf(const zxMaterial *decalMaterial) const {
	return (material && material != decalMaterial) || tri.numVerts + 3 >= MAX_DECAL_VERTS ||
		   tri.numIndexes + 3 >= MAX_DECAL_INDEXES;
}

inline zxRenderModelDecal *zxRenderModelDecal::TakePiece(zxRenderModelDecal *&first, const build_t &b, int n, int &base) {
	// Nothing that fits no empty node is ever made: a clipped triangle has at most nine corners.
	if (n < 3 || n >= MAX_DECAL_VERTS || (n - 2) * 3 >= MAX_DECAL_INDEXES) {
		return nullptr;
	}
	// First fit along the chain; what can take no piece at all is not walked again.
	while (first->nextDecal && first->TakesNothingOf(b.material)) {
		first = first->nextDecal;
	}
	zxRenderModelDecal *decal = first;
	while ((decal->material && decal->material != b.material) || decal->tri.numVerts + n >= MAX_DECAL_VERTS ||
		   decal->tri.numIndexes + (n - 2) * 3 >= MAX_DECAL_INDEXES) {
		if (!decal->nextDecal) {
			decal->nextDecal = Alloc();
		}
		decal = decal->nextDecal;
	}
	decal->material = b.material;
	base = decal->tri.numVerts;
	decal->tri.numVerts = base + n;
	int numIndexes = decal->tri.numIndexes;
	for (int i = 2; i < n; i++) {
		const glIndex_t fan[3] = { base, base + i - 1, base + i };
		for (const glIndex_t index : fan) {
			decal->indexStartTime[numIndexes] = b.startTime;
			decal->indexes[numIndexes++] = index;
		}
	}
	decal->tri.numIndexes = numIndexes;
	return decal;
}

void zxRenderModelDecal::CreateDecal(const zxRenderModel *model, const decalProjectionInfo_t &localInfo) {
	zxRenderModelDecal *first = this;
	build_t b;
	b.material = localInfo.material;
	b.info = localInfo.material ? localInfo.material->GetDecalInfo() : decalInfo_t{};
	for (int k = 0; k < 4; k++) {
		b.fullColor[k] = ColorByte(b.info.start[k]);
	}
	b.fadePlanes = localInfo.fadePlanes;
	b.fadeDepth = localInfo.fadeDepth;
	b.unfadedFrom = b.fadeDepth > 0.0f && b.fadeDepth <= 1.0e20f ? 1.0e-20f : 0.0f;
	b.startTime = localInfo.startTime;
	// Clipping keeps the inside: the planes' positive sides face out.
	zxPlane clipPlanes[NUM_DECAL_BOUNDING_PLANES];
	for (int j = 0; j < NUM_DECAL_BOUNDING_PLANES; j++) {
		clipPlanes[j] = -localInfo.boundingPlanes[j];
	}
	const zxPlane &windingPlane = localInfo.boundingPlanes[NUM_DECAL_BOUNDING_PLANES - 2];
	const zxPlane &farPlane = localInfo.boundingPlanes[NUM_DECAL_BOUNDING_PLANES - 1];
	// Per vertex of the triangles that reach into the volume: its decal vertex and depth
	// fade, its distances to the fade planes and their sides (FADE_* bits).
	struct decalVert_t {
		zxDrawVert dv;
		float depthFade;
		float dist[2];
		int fadeSides;
	};
	enum { FADE_FRONT0 = 1,
		   FADE_BACK0 = 2,
		   FADE_FRONT1 = 4,
		   FADE_BACK1 = 8 };
	std::vector<byte> cullBits, made;
	// Only the used entries are ever written or read: no clearing.
	std::unique_ptr<decalVert_t[]> dverts;
	int dvertsSize = 0;
	zxVec5 ring[2][MAX_POINTS_ON_WINDING];
	for (int s = 0; s < model->NumSurfaces(); s++) {
		const modelSurface_t *surf = model->Surface(s);
		const srfTriangles_t *stri = surf->geometry;
		if (!stri || !surf->shader) {
			continue;
		}
		if (!localInfo.force && !surf->shader->AllowOverlays()) {
			continue;
		}
		if (!stri->bounds.IntersectsBounds(localInfo.projectionBounds)) {
			continue;
		}
		cullBits.resize(stri->numVerts);
		SIMDProcessor->DecalPointCull(cullBits.data(), localInfo.boundingPlanes, stri->verts, stri->numVerts);
		const bool backFaces = stri->facePlanes && stri->facePlanesCalculated;

		made.assign(stri->numVerts, 0);
		if (stri->numVerts > dvertsSize) {
			dvertsSize = stri->numVerts;
			dverts.reset(new decalVert_t[dvertsSize]);
		}
		// A vertex is made once: ahead when it lies inside the volume, else when the first
		// triangle reaching into the volume uses it.
		auto make = [&](int i) {
			const zxVec3 &p = stri->verts[i].xyz;
			zxVec3 at = p;
			if (!localInfo.parallel) {
				// Where the ray from the projection origin through the point meets the far plane.
				const zxVec3 dir = p - localInfo.projectionOrigin;
				const float denom = farPlane.Normal() * dir;
				const float scale = denom != 0.0f ? -farPlane.Distance(p) / denom : 0.0f;
				at = p + dir * scale;
			}
			decalVert_t &dv = dverts[i];
			const zxVec5 point(p, zxVec2(localInfo.textureAxis[0].Distance(at), localInfo.textureAxis[1].Distance(at)));
			dv.dist[0] = b.fadePlanes[0].Distance(p);
			dv.dist[1] = b.fadePlanes[1].Distance(p);
			dv.depthFade = b.DepthFadeOf(dv.dist[0], dv.dist[1]);
			b.MakeVert(dv.dv, point, dv.depthFade);
			dv.fadeSides = (dv.dist[0] > DECAL_CLIP_EPSILON ? FADE_FRONT0 : 0) |
						   (dv.dist[0] < -DECAL_CLIP_EPSILON ? FADE_BACK0 : 0) |
						   (dv.dist[1] > DECAL_CLIP_EPSILON ? FADE_FRONT1 : 0) |
						   (dv.dist[1] < -DECAL_CLIP_EPSILON ? FADE_BACK1 : 0);
			made[i] = 1;
		};

		// In one pass, whose branch follows the runs of the mesh: a triangle then looks for
		// unmade corners only when it reaches out of the volume.
		for (int i = 0; i < stri->numVerts; i++) {
			if (cullBits[i] == 0) {
				make(i);
			}
		}

		for (int i = 0; i + 2 < stri->numIndexes; i += 3) {
			const glIndex_t *v = stri->indexes + i;
			if (cullBits[v[0]] & cullBits[v[1]] & cullBits[v[2]]) {
				continue;
			}
			if (backFaces && stri->facePlanes[i / 3].Normal() * windingPlane.Normal() < DECAL_BACKFACE) {
				continue;
			}
			const int orBits = cullBits[v[0]] | cullBits[v[1]] | cullBits[v[2]];
			if (orBits != 0) {
				for (int k = 0; k < 3; k++) {
					if (!made[v[k]]) {
						make(v[k]);
					}
				}
			}
			const decalVert_t *c[3] = { &dverts[v[0]], &dverts[v[1]], &dverts[v[2]] };
			const int fadeSides = c[0]->fadeSides | c[1]->fadeSides | c[2]->fadeSides;
			if (orBits == 0 && (fadeSides & (FADE_FRONT0 | FADE_BACK0)) != (FADE_FRONT0 | FADE_BACK0) &&
				(fadeSides & (FADE_FRONT1 | FADE_BACK1)) != (FADE_FRONT1 | FADE_BACK1)) {
				// Wholly inside and cut by neither fade plane: the triangle's own vertices.
				int base;
				zxRenderModelDecal *decal = TakePiece(first, b, 3, base);
				for (int k = 0; k < 3 && decal; k++) {
					decal->verts[base + k] = c[k]->dv;
					decal->vertDepthFade[base + k] = c[k]->depthFade;
				}
				continue;
			}
			int cur = 0;
			for (int k = 0; k < 3; k++) {
				ring[cur][k] = zxVec5(c[k]->dv.xyz, c[k]->dv.st);
			}
			int n = 3;
			for (int j = 0; j < NUM_DECAL_BOUNDING_PLANES && n > 0; j++) {
				if (!(orBits & (1 << j))) {
					continue;
				}
				const zxRingSides sides(ring[cur], n, clipPlanes[j]);
				if (sides.front == 0) {
					n = 0;
				} else if (sides.back != 0) {
					// A cut that would add more than four points keeps the ring as it was.
					int kept;
					if (CutRing(ring[cur], n, sides, clipPlanes[j], ring[cur ^ 1], kept, n + 4, nullptr, nullptr)) {
						cur ^= 1;
						n = kept;
					}
				}
			}
			if (n > 0) {
				AddDepthFadedPiece(first, b, ring[cur], n);
			}
		}
	}
}

void zxRenderModelDecal::AddDepthFadedPiece(zxRenderModelDecal *&first, const build_t &b, const zxVec5 *points,
											int n) {
	const zxRingSides sides0(points, n, b.fadePlanes[0]);
	const zxRingSides sides1(points, n, b.fadePlanes[1]);
	if (!sides0.Crosses() && !sides1.Crosses()) {
		AddPiece(first, b, points, sides0.dist, sides1.dist, n);
		return;
	}
	// Cut by a fade plane: what lies behind each one is a piece of its own.
	zxVec5 front[2][MAX_POINTS_ON_WINDING], back[MAX_POINTS_ON_WINDING];
	const zxVec5 *cur = points;
	int numFront = n;
	for (int k = 0, out = 0; k < 2; k++) {
		const zxRingSides sides(cur, numFront, b.fadePlanes[k]);
		int kept, numBack;
		if (!sides.Crosses() || !CutRing(cur, numFront, sides, b.fadePlanes[k], front[out], kept,
										 MAX_POINTS_ON_WINDING, back, &numBack)) {
			continue;
		}
		AddPiece(first, b, back, zxRingSides(back, numBack, b.fadePlanes[0]).dist,
				 zxRingSides(back, numBack, b.fadePlanes[1]).dist, numBack);
		cur = front[out];
		numFront = kept;
		out ^= 1;
	}
	AddPiece(first, b, cur, zxRingSides(cur, numFront, b.fadePlanes[0]).dist,
			 zxRingSides(cur, numFront, b.fadePlanes[1]).dist, numFront);
}

void zxRenderModelDecal::AddPiece(zxRenderModelDecal *&first, const build_t &b, const zxVec5 *points,
								  const float *dist0, const float *dist1, int n) {
	int base;
	zxRenderModelDecal *decal = TakePiece(first, b, n, base);
	if (!decal) {
		return;
	}
	for (int i = 0; i < n; i++) {
		const float depthFade = b.DepthFadeOf(dist0[i], dist1[i]);
		b.MakeVert(decal->verts[base + i], points[i], depthFade);
		decal->vertDepthFade[base + i] = depthFade;
	}
}

void zxRenderModelDecal::AddDecalDrawSurf(viewEntity_t *space) {
	if (tri.numIndexes == 0) {
		return;
	}
	const decalInfo_t info = material->GetDecalInfo();
	const int time = tr.viewDef->renderView.time;
	for (int i = 0; i < tri.numIndexes; i += 3) {
		const int deltaTime = time - indexStartTime[i];
		if (deltaTime <= info.stayTime || deltaTime > info.stayTime + info.fadeTime) {
			continue;
		}
		const float f = static_cast<float>(deltaTime - info.stayTime) / static_cast<float>(info.fadeTime);
		for (int j = 0; j < 3; j++) {
			const int v = indexes[i + j];
			for (int k = 0; k < 4; k++) {
				verts[v].color[k] = ColorByte((info.start[k] + (info.end[k] - info.start[k]) * f) * vertDepthFade[v]);
			}
		}
	}
	srfTriangles_t *newTri = static_cast<srfTriangles_t *>(R_ClearedFrameAlloc(sizeof(*newTri)));
	*newTri = tri;
	newTri->ambientCache = vertexCache.AllocFrameTemp(tri.verts, tri.numVerts * static_cast<int>(sizeof(zxDrawVert)));
	if (!newTri->ambientCache) {
		return;
	}
	R_AddDrawSurf(newTri, space, &space->entityDef->parms, material, space->scissorRect);
}

zxRenderModelDecal *zxRenderModelDecal::RemoveFadedDecals(zxRenderModelDecal *decals, int time) {
	if (!decals) {
		return nullptr;
	}
	decals->nextDecal = RemoveFadedDecals(decals->nextDecal, time);
	if (!decals->material) {
		zxRenderModelDecal *next = decals->nextDecal;
		Free(decals);
		return next;
	}
	const decalInfo_t info = decals->material->GetDecalInfo();
	const int minTime = time - (info.stayTime + info.fadeTime);
	srfTriangles_t &t = decals->tri;
	int kept = 0;
	for (int i = 0; i + 2 < t.numIndexes; i += 3) {
		if (decals->indexStartTime[i] > minTime) {
			for (int j = 0; j < 3; j++) {
				decals->indexes[kept + j] = decals->indexes[i + j];
				decals->indexStartTime[kept + j] = decals->indexStartTime[i + j];
			}
			kept += 3;
		}
	}
	if (kept == 0) {
		zxRenderModelDecal *next = decals->nextDecal;
		Free(decals);
		return next;
	}
	t.numIndexes = kept;

	int remap[MAX_DECAL_VERTS];
	bool used[MAX_DECAL_VERTS] = {};
	for (int i = 0; i < t.numIndexes; i++) {
		used[decals->indexes[i]] = true;
	}
	int numVerts = 0;
	for (int i = 0; i < t.numVerts; i++) {
		if (!used[i]) {
			continue;
		}
		decals->verts[numVerts] = decals->verts[i];
		decals->vertDepthFade[numVerts] = decals->vertDepthFade[i];
		remap[i] = numVerts++;
	}
	for (int i = 0; i < t.numIndexes; i++) {
		decals->indexes[i] = remap[decals->indexes[i]];
	}
	t.numVerts = numVerts;
	return decals;
}
