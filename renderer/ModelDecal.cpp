// Decals: the projection volume from a four-point winding, its move into a model's space,
// the clipping of a static model's triangles into per-material nodes with depth fading, the
// fade over the material's decal times and the removal of what has faded.

#include "renderer/ModelDecal.h"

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

void zxRenderModelDecal::CreateDecal(const zxRenderModel *model, const decalProjectionInfo_t &localInfo) {
	zxRenderModelDecal *first = this;
	std::vector<byte> cullBits;
	const zxPlane &windingPlane = localInfo.boundingPlanes[NUM_DECAL_BOUNDING_PLANES - 2];
	const zxPlane &farPlane = localInfo.boundingPlanes[NUM_DECAL_BOUNDING_PLANES - 1];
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

		for (int i = 0; i + 2 < stri->numIndexes; i += 3) {
			const int v[3] = { stri->indexes[i], stri->indexes[i + 1], stri->indexes[i + 2] };
			if (cullBits[v[0]] & cullBits[v[1]] & cullBits[v[2]]) {
				continue;
			}
			if (stri->facePlanes && stri->facePlanesCalculated &&
				stri->facePlanes[i / 3].Normal() * windingPlane.Normal() < DECAL_BACKFACE) {
				continue;
			}
			zxFixedWinding fw;
			for (int k = 0; k < 3; k++) {
				const zxVec3 &p = stri->verts[v[k]].xyz;
				zxVec3 at = p;
				if (!localInfo.parallel) {
					// Where the ray from the projection origin through the point meets the far plane.
					const zxVec3 dir = p - localInfo.projectionOrigin;
					const float denom = farPlane.Normal() * dir;
					const float scale = denom != 0.0f ? -farPlane.Distance(p) / denom : 0.0f;
					at = p + dir * scale;
				}
				fw.AddPoint(zxVec5(p, zxVec2(localInfo.textureAxis[0].Distance(at), localInfo.textureAxis[1].Distance(at))));
			}
			const int orBits = cullBits[v[0]] | cullBits[v[1]] | cullBits[v[2]];
			for (int j = 0; j < NUM_DECAL_BOUNDING_PLANES && fw.GetNumPoints() > 0; j++) {
				if (orBits & (1 << j)) {
					fw.ClipInPlace(-localInfo.boundingPlanes[j], DECAL_CLIP_EPSILON);
				}
			}
			if (fw.GetNumPoints() == 0) {
				continue;
			}
			AddDepthFadedWinding(first, fw, localInfo.material, localInfo.fadePlanes, localInfo.fadeDepth,
								 localInfo.startTime);
		}
	}
}

void zxRenderModelDecal::AddDepthFadedWinding(zxRenderModelDecal *&first, const zxWinding &w,
											  const zxMaterial *decalMaterial, const zxPlane fadePlanes[2],
											  float fadeDepth, int startTime) {
	zxFixedWinding front(w);
	zxFixedWinding back;
	for (int k = 0; k < 2; k++) {
		if (front.Split(&back, fadePlanes[k], DECAL_CLIP_EPSILON) == PLANESIDE_CROSS) {
			AddWinding(first, back, decalMaterial, fadePlanes, fadeDepth, startTime);
		}
	}
	AddWinding(first, front, decalMaterial, fadePlanes, fadeDepth, startTime);
}

bool zxRenderModelDecal::TakesNothingOf(const zxMaterial *decalMaterial) const {
	return (material && material != decalMaterial) || tri.numVerts + 3 >= MAX_DECAL_VERTS ||
		   tri.numIndexes + 3 >= MAX_DECAL_INDEXES;
}

void zxRenderModelDecal::AddWinding(zxRenderModelDecal *&first, const zxWinding &w, const zxMaterial *decalMaterial,
									const zxPlane fadePlanes[2], float fadeDepth, int startTime) {
	const int n = w.GetNumPoints();
	// Nothing that fits no empty node is ever made: a clipped triangle has at most nine corners.
	if (n < 3 || n >= MAX_DECAL_VERTS || (n - 2) * 3 >= MAX_DECAL_INDEXES) {
		return;
	}
	// First fit along the chain; what can take no piece at all is not walked again.
	while (first->nextDecal && first->TakesNothingOf(decalMaterial)) {
		first = first->nextDecal;
	}
	zxRenderModelDecal *decal = first;
	while ((decal->material && decal->material != decalMaterial) || decal->tri.numVerts + n >= MAX_DECAL_VERTS ||
		   decal->tri.numIndexes + (n - 2) * 3 >= MAX_DECAL_INDEXES) {
		if (!decal->nextDecal) {
			decal->nextDecal = Alloc();
		}
		decal = decal->nextDecal;
	}
	decal->material = decalMaterial;
	const decalInfo_t info = decalMaterial->GetDecalInfo();
	const int base = decal->tri.numVerts;
	for (int i = 0; i < n; i++) {
		float fade = fadeDepth != 0.0f ? -fadePlanes[0].Distance(w[i].ToVec3()) / fadeDepth : 0.0f;
		if (fade < 0.0f && fadeDepth != 0.0f) {
			fade = -fadePlanes[1].Distance(w[i].ToVec3()) / fadeDepth;
		}
		float depthFade;
		if (fade < 0.0f) {
			depthFade = 1.0f;
		} else if (fade > 0.99f) {
			depthFade = 0.0f;
		} else {
			depthFade = 1.0f - fade;
		}
		zxDrawVert &dv = decal->verts[base + i];
		dv.Clear();
		dv.xyz = w[i].ToVec3();
		dv.st.Set(w[i].s, w[i].t);
		for (int k = 0; k < 4; k++) {
			dv.color[k] = ColorByte(info.start[k] * depthFade);
		}
		decal->vertDepthFade[base + i] = depthFade;
	}
	decal->tri.numVerts += n;
	for (int i = 2; i < n; i++) {
		const glIndex_t fan[3] = { base, base + i - 1, base + i };
		for (const glIndex_t index : fan) {
			decal->indexStartTime[decal->tri.numIndexes] = startTime;
			decal->indexes[decal->tri.numIndexes++] = index;
		}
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
