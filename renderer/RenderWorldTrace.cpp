// What a line segment hits in the rendered geometry: one triangle surface in its own space,
// one entity, every entity near the line, the static world's solid space through the area
// tree, and the point of an entity's GUI surface in GUI units. The back end's view of it is
// RB_ShowTrace in BackEndDebug.cpp.

#include <cstring>
#include <memory>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/ModelMD5.h"
#include "renderer/RenderLocal.h"
#include "zxlib/math/Simd.h"

// [SECTION] One surface

namespace {

// Larger surfaces take their cull bits from the heap, so that no surface can overrun the stack.
const int MAX_STACK_CULL_BITS = 4096;

// Bits 0-3: some vertex is not beyond the radius behind plane k; bits 4-7: some vertex is not
// beyond it in front. A surface or triangle is off the segment when a side plane has every
// vertex on one side, or every vertex lies before the start or past the end.
bool CulledByBits(unsigned int bits) {
	return ((bits ^ (bits >> 4)) & 3) != 0 || (bits & 0x0c) != 0x0c;
}

// Whether p, outside the edge a-b by the face normal's test, still lies within the radius of
// the edge segment.
bool WithinRadiusOfEdge(const zxVec3 &p, const zxVec3 &a, const zxVec3 &b, float radius) {
	const zxVec3 edge = b - a;
	const zxVec3 toA = a - p;
	const float edgeLengthSqr = edge.LengthSqr();
	const float crossSqr = toA.Cross(b - p).LengthSqr();
	if (crossSqr > radius * radius * edgeLengthSqr) {
		return false;
	}
	const float along = (p - a) * edge;
	if (along >= 0.0f && along <= edgeLengthSqr) {
		return true;
	}
	const float r2 = radius * radius;
	return (p - a).LengthSqr() <= r2 || (p - b).LengthSqr() <= r2;
}

// Whether p lies within the radius of the triangle's extent along its longest edge. Every
// point within the radius of the triangle does (the corner opposite the longest edge falls
// between its ends); a sliver's edge tests round to "inside" all along the sliver's line,
// and this bounds them.
bool WithinLongestEdgeExtent(const zxVec3 &p, const zxVec3 *const corners[4], float radius) {
	int longest = 0;
	float longestSqr = -1.0f;
	for (int e = 0; e < 3; e++) {
		const float lengthSqr = (*corners[e + 1] - *corners[e]).LengthSqr();
		if (lengthSqr > longestSqr) {
			longestSqr = lengthSqr;
			longest = e;
		}
	}
	const zxVec3 &a = *corners[longest];
	const zxVec3 edge = *corners[longest + 1] - a;
	const float length = zxMath::Sqrt(longestSqr);
	const float slack = radius * length;
	const float along = (p - a) * edge;
	return along >= -slack && along <= longestSqr + slack;
}

} // namespace

localTrace_t R_LocalTrace(const zxVec3 &start, const zxVec3 &end, const float radius, const srfTriangles_t *tri) {
	localTrace_t hit;
	memset(&hit, 0, sizeof(hit));
	hit.fraction = 1.0f;
	if (tri == nullptr || tri->numVerts <= 0 || tri->numIndexes < 3 || tri->verts == nullptr) {
		return hit;
	}

	zxVec3 dir = end - start;
	dir.Normalize();
	zxPlane planes[4];
	zxVec3 side(-dir.y, dir.x, 0.0f);
	if (side.Normalize() == 0.0f) {
		side.Set(1.0f, 0.0f, 0.0f);
	}
	planes[0].SetNormal(side);
	planes[0].FitThroughPoint(start);
	planes[1].SetNormal(side.Cross(dir));
	planes[1].FitThroughPoint(start);
	planes[2].SetNormal(dir);
	planes[2].FitThroughPoint(start);
	planes[3].SetNormal(-dir);
	planes[3].FitThroughPoint(end);

	byte stackBits[MAX_STACK_CULL_BITS];
	std::unique_ptr<byte[]> heapBits;
	byte *cullBits = stackBits;
	if (tri->numVerts > MAX_STACK_CULL_BITS) {
		heapBits.reset(new byte[tri->numVerts]);
		cullBits = heapBits.get();
	}
	byte totalOr = 0;
	SIMDProcessor->TracePointCull(cullBits, totalOr, radius, planes, tri->verts, tri->numVerts);
	if (CulledByBits(totalOr)) {
		return hit;
	}

	if (tri->facePlanes == nullptr || !tri->facePlanesCalculated) {
		R_DeriveFacePlanes(const_cast<srfTriangles_t *>(tri));
	}
	if (tri->facePlanes == nullptr) {
		return hit;
	}
	const float radiusSqr = radius * radius;
	for (int i = 0, t = 0; i + 2 < tri->numIndexes; i += 3, t++) {
		const int i0 = tri->indexes[i], i1 = tri->indexes[i + 1], i2 = tri->indexes[i + 2];
		if (CulledByBits(cullBits[i0] | cullBits[i1] | cullBits[i2])) {
			continue;
		}
		const zxPlane &plane = tri->facePlanes[t];
		// A sliver too thin for its normal to be made unit length has no area to stop at; its
		// edge tests would underflow to "inside" everywhere.
		if (!(plane.Normal().LengthSqr() > 0.5f)) {
			continue;
		}
		const float d1 = plane.Distance(start);
		const float d2 = plane.Distance(end);
		if (!(d1 >= 0.0f && d2 <= 0.0f && d1 > d2)) {
			continue;
		}
		const float f = d1 / (d1 - d2);
		if (!(f < hit.fraction)) {
			continue;
		}
		const zxVec3 point = start + f * (end - start);
		const zxVec3 &p0 = tri->verts[i0].xyz, &p1 = tri->verts[i1].xyz, &p2 = tri->verts[i2].xyz;
		const zxVec3 *corners[4] = { &p0, &p1, &p2, &p0 };
		bool inside = true;
		for (int e = 0; e < 3 && inside; e++) {
			const zxVec3 &a = *corners[e], &b = *corners[e + 1];
			if ((a - point).Cross(b - point) * plane.Normal() > 0.0f) {
				inside = radius > 0.0f && radiusSqr > 0.0f && WithinRadiusOfEdge(point, a, b, radius);
			}
		}
		if (!inside || !WithinLongestEdgeExtent(point, corners, radius)) {
			continue;
		}
		hit.fraction = f;
		hit.point = point;
		hit.normal = plane.Normal();
		hit.indexes[0] = i0;
		hit.indexes[1] = i1;
		hit.indexes[2] = i2;
	}
	return hit;
}

// [SECTION] The world's traces

namespace {

const char *const playerModelExcludeList[] = {
	"models/md5/characters/player/q8xp_spplayer.md5mesh",
	"models/md5/characters/player/head/q8xp_head.md5mesh",
	"models/md5/weapons/pistol_world/worldpistol.md5mesh",
};
const char *const playerMaterialExcludeList[] = { "muzzlesmokepuff" };

template <size_t N> bool InList(const char *name, const char *const (&list)[N]) {
	for (const char *entry : list) {
		if (zxStr::Cmp(name, entry) == 0) {
			return true;
		}
	}
	return false;
}

void ClearTrace(modelTrace_t &trace) {
	memset(&trace, 0, sizeof(trace));
	trace.fraction = 1.0f;
}

// The entity of a handle, or null (with the reason printed when `who` is given).
zxRenderEntityLocal *EntityOfHandle(const zxRenderWorldLocal *world, qhandle_t handle, const char *who) {
	if (handle < 0 || handle >= world->entityDefs.Num()) {
		if (who != nullptr) {
			common->Printf("zxRenderWorld::%s: invalid handle %i\n", who, handle);
		}
		return nullptr;
	}
	zxRenderEntityLocal *def = world->entityDefs[handle];
	if (def == nullptr && who != nullptr) {
		common->Printf("zxRenderWorld::%s: handle %i is NULL\n", who, handle);
	}
	return def;
}

// Takes a local hit on surface surfNum of the entity's model into the world result.
void RecordHit(modelTrace_t &trace, const localTrace_t &local, const zxRenderEntityLocal *def,
			   const zxRenderModel *model, int surfNum, const zxMaterial *material) {
	trace.fraction = local.fraction;
	R_LocalPointToGlobal(def->modelMatrix, local.point, trace.point);
	trace.normal = local.normal * def->parms.axis;
	trace.material = material;
	trace.entity = &def->parms;
	// A skinned model knows which of its meshes made each base surface of its snapshot.
	const zxRenderModel *source = model;
	if (def->parms.hModel != nullptr && def->parms.hModel->IsDynamicModel() == DM_CACHED &&
		surfNum < model->NumBaseSurfaces()) {
		source = def->parms.hModel;
	}
	trace.jointNumber = source->NearestJoint(surfNum, local.indexes[0], local.indexes[1], local.indexes[2]);
}

} // namespace

bool zxRenderWorldLocal::FastWorldTrace(modelTrace_t &trace, const zxVec3 &start, const zxVec3 &end) const {
	ClearTrace(trace);
	if (areaNodes == nullptr) {
		return false;
	}
	RecurseProcBSP_r(&trace, -1, 0, 0.0f, 1.0f, start, end);
	return trace.fraction < 1.0f;
}

void zxRenderWorldLocal::RecurseProcBSP_r(modelTrace_t *results, int parentNodeNum, int nodeNum, float p1f,
										  float p2f, const zxVec3 &p1, const zxVec3 &p2) const {
	if (results->fraction <= p1f || nodeNum < 0) {
		return;
	}
	if (nodeNum == 0 && parentNodeNum != -1) {
		results->fraction = p1f;
		results->point = p1;
		results->normal = areaNodes[parentNodeNum].plane.Normal();
		return;
	}
	// Walk down while the segment stays on one side of the planes.
	for (;;) {
		if (nodeNum >= numAreaNodes) {
			return;
		}
		const areaNode_t &node = areaNodes[nodeNum];
		const float t1 = node.plane.Distance(p1);
		const float t2 = node.plane.Distance(p2);
		int child;
		if (t1 >= 0.0f && t2 >= 0.0f) {
			child = node.children[0];
		} else if (t1 < 0.0f && t2 < 0.0f) {
			child = node.children[1];
		} else {
			const float frac = t1 / (t1 - t2);
			const zxVec3 mid = p1 + frac * (p2 - p1);
			const float midf = p1f + frac * (p2f - p1f);
			const int nearSide = t1 < t2 ? 1 : 0;
			RecurseProcBSP_r(results, nodeNum, node.children[nearSide], p1f, midf, p1, mid);
			RecurseProcBSP_r(results, nodeNum, node.children[nearSide ^ 1], midf, p2f, mid, p2);
			return;
		}
		if (child < 0) {
			return;
		}
		if (child == 0) {
			results->fraction = p1f;
			results->point = p1;
			results->normal = node.plane.Normal();
			return;
		}
		nodeNum = child;
	}
}

bool zxRenderWorldLocal::ModelTrace(modelTrace_t &trace, qhandle_t entityHandle, const zxVec3 &start,
									const zxVec3 &end, const float radius) const {
	ClearTrace(trace);
	zxRenderEntityLocal *def = EntityOfHandle(this, entityHandle, nullptr);
	if (def == nullptr || def->parms.hModel == nullptr) {
		return false;
	}
	zxRenderModel *model = R_EntityDefDynamicModel(def);
	if (model == nullptr) {
		return false;
	}
	float modelMatrix[16];
	R_AxisToModelMatrix(def->parms.axis, def->parms.origin, modelMatrix);
	zxVec3 localStart, localEnd;
	R_GlobalPointToLocal(modelMatrix, start, localStart);
	R_GlobalPointToLocal(modelMatrix, end, localEnd);

	auto remapped = [&](const modelSurface_t *surf) -> const zxMaterial * {
		if (surf->geometry == nullptr || surf->shader == nullptr) {
			return nullptr;
		}
		return R_RemapShaderBySkin(surf->shader, def->parms.customSkin, def->parms.customShader);
	};
	bool collisionSurfaces = false;
	for (int i = 0; i < model->NumBaseSurfaces(); i++) {
		const zxMaterial *shader = remapped(model->Surface(i));
		if (shader != nullptr && (shader->GetSurfaceFlags() & SURF_COLLISION) != 0) {
			collisionSurfaces = true;
			break;
		}
	}
	for (int i = 0; i < model->NumBaseSurfaces(); i++) {
		const modelSurface_t *surf = model->Surface(i);
		const zxMaterial *shader = remapped(surf);
		if (shader == nullptr) {
			continue;
		}
		if (collisionSurfaces) {
			if ((shader->GetSurfaceFlags() & SURF_COLLISION) == 0) {
				continue;
			}
		} else if (!shader->IsDrawn() || (shader->Coverage() != MC_OPAQUE && shader->Coverage() != MC_PERFORATED)) {
			continue;
		}
		const localTrace_t local = R_LocalTrace(localStart, localEnd, radius, surf->geometry);
		if (local.fraction < trace.fraction) {
			RecordHit(trace, local, def, model, i, shader);
		}
	}
	return trace.fraction < 1.0f;
}

bool zxRenderWorldLocal::Trace(modelTrace_t &trace, const zxVec3 &start, const zxVec3 &end, const float radius,
							   bool skipDynamic, bool skipPlayer) const {
	ClearTrace(trace);
	trace.point = end;
	zxBounds traceBounds;
	traceBounds.Clear();
	traceBounds.AddPoint(start);
	traceBounds.AddPoint(end);

	const int MAX_AREAS = 128;
	int areas[MAX_AREAS];
	const int numAreas = BoundsInAreas(traceBounds, areas, MAX_AREAS);
	for (int a = 0; a < numAreas; a++) {
		const portalArea_t &area = portalAreas[areas[a]];
		for (const areaReference_t *ref = area.entityRefs.areaNext; ref != &area.entityRefs; ref = ref->areaNext) {
			zxRenderEntityLocal *def = ref->entity;
			if (def == nullptr || def->parms.hModel == nullptr) {
				continue;
			}
			zxRenderModel *model = def->parms.hModel;
			if (model->IsDynamicModel() != DM_STATIC) {
				if (skipDynamic) {
					continue;
				}
				if (skipPlayer && InList(model->Name(), playerModelExcludeList)) {
					continue;
				}
				model = R_EntityDefDynamicModel(def);
				if (model == nullptr) {
					continue;
				}
			}
			zxBounds bounds;
			bounds.FromTransformedBounds(model->Bounds(&def->parms), def->parms.origin, def->parms.axis);
			if (!bounds.IntersectsBounds(traceBounds) || !bounds.LineIntersection(start, trace.point)) {
				continue;
			}
			zxVec3 localStart, localEnd;
			R_GlobalPointToLocal(def->modelMatrix, start, localStart);
			R_GlobalPointToLocal(def->modelMatrix, end, localEnd);
			for (int s = 0; s < model->NumSurfaces(); s++) {
				const modelSurface_t *surf = model->Surface(s);
				if (surf->geometry == nullptr || surf->shader == nullptr) {
					continue;
				}
				const zxMaterial *shader =
					R_RemapShaderBySkin(surf->shader, def->parms.customSkin, def->parms.customShader);
				if (shader == nullptr) {
					continue;
				}
				if (skipPlayer && InList(shader->GetName(), playerMaterialExcludeList)) {
					continue;
				}
				bounds.FromTransformedBounds(surf->geometry->bounds, def->parms.origin, def->parms.axis);
				if (!bounds.IntersectsBounds(traceBounds) || !bounds.LineIntersection(start, trace.point)) {
					continue;
				}
				const localTrace_t local = R_LocalTrace(localStart, localEnd, radius, surf->geometry);
				if (local.fraction < trace.fraction) {
					RecordHit(trace, local, def, model, s, shader);
					traceBounds.Clear();
					traceBounds.AddPoint(start);
					traceBounds.AddPoint(trace.point);
				}
			}
		}
	}
	return trace.fraction < 1.0f;
}

// [SECTION] GUI surfaces

guiPoint_t zxRenderWorldLocal::GuiTrace(qhandle_t entityHandle, const zxVec3 start, const zxVec3 end,
										int interactiveMask) const {
	return GuiTrace(entityHandle, start, end);
}

guiPoint_t zxRenderWorldLocal::GuiTrace(qhandle_t entityHandle, const zxVec3 start, const zxVec3 end) const {
	guiPoint_t pt;
	pt.x = pt.y = -1.0f;
	pt.frac = 0.0f;
	pt.guiId = 0;
	const zxRenderEntityLocal *def = EntityOfHandle(this, entityHandle, "GuiTrace");
	if (def == nullptr) {
		return pt;
	}
	const zxRenderModel *model = def->parms.hModel;
	if (model == nullptr || model->IsDynamicModel() == DM_CONTINUOUS ||
		(def->parms.callback != nullptr && model->IsDynamicModel() == DM_STATIC)) {
		return pt;
	}
	// A skeletal model traces the snapshot it made last.
	if (model->IsDynamicModel() == DM_CACHED) {
		const zxRenderModelMD5 *md5 = dynamic_cast<const zxRenderModelMD5 *>(model);
		if (md5 == nullptr || md5->StaticModelInstance() == nullptr) {
			return pt;
		}
		model = md5->StaticModelInstance();
	}
	zxVec3 localStart, localEnd;
	R_GlobalPointToLocal(def->modelMatrix, start, localStart);
	R_GlobalPointToLocal(def->modelMatrix, end, localEnd);
	for (int i = 0; i < model->NumSurfaces(); i++) {
		const modelSurface_t *surf = model->Surface(i);
		if (surf->geometry == nullptr || surf->shader == nullptr) {
			continue;
		}
		const zxMaterial *shader = R_RemapShaderBySkin(surf->shader, def->parms.customSkin, def->parms.customShader);
		if (shader == nullptr || !shader->HasGui()) {
			continue;
		}
		const localTrace_t local = R_LocalTrace(localStart, localEnd, 0.0f, surf->geometry);
		if (local.fraction >= 1.0f) {
			continue;
		}
		zxVec3 origin, axis[3];
		R_SurfaceToTextureAxis(surf->geometry, origin, axis);
		const zxVec3 cursor = local.point - origin;
		const float s2 = axis[0].LengthSqr(), t2 = axis[1].LengthSqr();
		pt.x = s2 > 0.0f ? (cursor * axis[0]) / s2 : 0.0f;
		pt.y = t2 > 0.0f ? (cursor * axis[1]) / t2 : 0.0f;
		pt.frac = 0.0f;
		pt.guiId = shader->GetEntityGui();
		return pt;
	}
	return pt;
}
