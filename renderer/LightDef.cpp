// What the front end derives from entity and light definitions: a light's projection,
// frustum, volume and origin; both kinds' area references; the portals a fog light fills;
// the freeing of all of it, and the commands that rebuild or change it.

#include <cmath>
#include <cstdlib>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "renderer/Material.h"
#include "renderer/ModelDecal.h"
#include "renderer/ModelOverlay.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderLocal.h"
#include "zxlib/geometry/Winding.h"

// [SECTION] Light projection and frustum

void R_SetLightProject(zxPlane lightProject[4], const zxVec3 origin, const zxVec3 target, const zxVec3 rightVector,
					   const zxVec3 upVector, const zxVec3 start, const zxVec3 stop) {
	// The lengths are taken before the vectors become unit, because they give half the width and
	// half the height of the projected texture at the target's depth.
	zxVec3 right = rightVector;
	const float rLen = right.Normalize();
	zxVec3 up = upVector;
	const float uLen = up.Normalize();
	zxVec3 normal = up.Cross(right);
	normal.Normalize();

	// The normal must point toward the target so that depth in front of the light is positive. A
	// cross product facing the other way is flipped along with its distance: -80 becomes 80.
	float dist = target * normal;
	if (dist < 0.0f) {
		dist = -dist;
		normal = -normal;
	}
	// Scaled so that an offset of one whole right vector at depth dist moves the quotient by 0.5.
	// With dist 100 and rLen 50 the factor is 1: an offset of 50 gives 50, and 50 / 100 is 0.5.
	// The negated up makes the second coordinate fall as a point rises.
	right *= (0.5f * dist) / rLen;
	up *= -(0.5f * dist) / uLen;

	// Plane 2 gives the depth that planes 0 and 1 are divided by, so it must be set before the
	// centring step reads it as q.
	lightProject[2] = zxPlane(normal.x, normal.y, normal.z, -(origin * normal));
	lightProject[0] = zxPlane(right.x, right.y, right.z, -(origin * right));
	lightProject[1] = zxPlane(up.x, up.y, up.z, -(origin * up));

	// The target projects to the middle of the texture.
	const zxVec4 targetGlobal(target.x + origin.x, target.y + origin.y, target.z + origin.z, 1.0f);
	const zxVec4 q = lightProject[2].ToVec4();
	for (int i = 0; i < 2; i++) {
		// Adding ofs times q to a plane adds ofs to its quotient at any depth, so one correction
		// made at the target holds for the whole projection. A target that lands on 0.1 gets an
		// ofs of 0.4.
		const float ofs = 0.5f - (targetGlobal * lightProject[i].ToVec4()) / (targetGlobal * q);
		lightProject[i].ToVec4() += ofs * q;
	}

	// The falloff runs from 0 at start to 1 at stop; none when they coincide.
	zxVec3 falloff = stop - start;
	float length = falloff.Length();
	if (length > 0.0f) {
		falloff *= 1.0f / length;
	} else {
		falloff.Zero();
		length = 1.0f;
	}
	// The first division made a unit vector, this one gives it the slope 1 / length. With start
	// and stop 200 apart, a point 50 past start gets 0.25.
	falloff *= 1.0f / length;
	lightProject[3] = zxPlane(falloff.x, falloff.y, falloff.z, -((start + origin) * falloff));
}

// Turns the projection into its six bounds: both coordinates at least 0 and at most the depth
// plane, the falloff between 0 and 1. The result lies in the space of lightProject, with unit
// normals that face out.
void R_SetLightFrustum(const zxPlane lightProject[4], zxPlane frustum[6]) {
	frustum[0] = lightProject[0];
	frustum[1] = lightProject[1];
	frustum[2] = lightProject[2] - lightProject[0];
	frustum[3] = lightProject[2] - lightProject[1];
	frustum[4] = lightProject[3];
	frustum[5] = lightProject[3];
	// Lowering the distance by 1 and negating turns the falloff f into 1 - f. At f = 0.25 that is
	// 0.75, still on the inner side.
	frustum[5][3] -= 1.0f;
	frustum[5] = -frustum[5];
	for (int i = 0; i < 6; i++) {
		// Until here a plane is positive inside. The negation makes inside negative, the sign that
		// R_PolytopeSurface and R_CreateLightDefFogPortals count on. The distance is divided by
		// the same length as the normal, or the plane would shift.
		frustum[i] = -frustum[i];
		const float length = frustum[i].Normalize();
		frustum[i][3] /= length;
	}
}

// [SECTION] Light volumes

srfTriangles_t *R_PolytopeSurface(int numPlanes, const zxPlane *planes, zxWinding **windings) {
	// Each plane starts as a huge winding and is cut by the others; what remains is its face of
	// the volume. The planes must face out. planeWindings has fixed room, so the count is checked
	// before it is filled.
	if (numPlanes > MAX_POLYTOPE_PLANES) {
		common->Error("R_PolytopeSurface: more than %d planes", MAX_POLYTOPE_PLANES);
	}
	zxFixedWinding planeWindings[MAX_POLYTOPE_PLANES];
	int numVerts = 0;
	int numIndexes = 0;
	for (int i = 0; i < numPlanes; i++) {
		zxFixedWinding &w = planeWindings[i];
		// The winding wants a distance where the plane holds its negative, hence the sign. The
		// clipping planes are negated because the part to keep lies behind them.
		w.BaseForPlane(planes[i].Normal(), -planes[i][3]);
		for (int j = 0; j < numPlanes; j++) {
			if (j != i && !w.ClipInPlace(-planes[j], ON_EPSILON, false)) {
				break;
			}
		}
		// The second pass drops faces by the same test, and the two must agree because these
		// counts size the arrays it fills. A face of n points adds n - 2 triangles: a box gives 24
		// vertexes and 36 indexes.
		if (w.GetNumPoints() <= 2) {
			continue;
		}
		numVerts += w.GetNumPoints();
		numIndexes += (w.GetNumPoints() - 2) * 3;
	}

	srfTriangles_t *tri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfVerts(tri, numVerts);
	R_AllocStaticTriSurfIndexes(tri, numIndexes);
	for (int i = 0; i < numPlanes; i++) {
		const zxFixedWinding &w = planeWindings[i];
		if (w.GetNumPoints() <= 2) {
			continue;
		}
		// Faces share no vertexes, so each fan starts at its own first one. Four points with first
		// = 8 give the triangles 8 9 10 and 8 10 11.
		const int first = tri->numVerts;
		for (int j = 0; j < w.GetNumPoints(); j++) {
			zxDrawVert &v = tri->verts[tri->numVerts++];
			v.Clear();
			v.xyz = w[j].ToVec3();
		}
		for (int j = 1; j < w.GetNumPoints() - 1; j++) {
			tri->indexes[tri->numIndexes++] = static_cast<glIndex_t>(first);
			tri->indexes[tri->numIndexes++] = static_cast<glIndex_t>(first + j);
			tri->indexes[tri->numIndexes++] = static_cast<glIndex_t>(first + j + 1);
		}
		// The caller owns these copies and must have freed the old ones. A dropped face leaves its
		// slot as it was.
		if (windings != nullptr) {
			windings[i] = new zxWinding(w);
		}
	}
	R_BoundTriSurf(tri);
	return tri;
}

// Clears each pointer it frees, so it can also run on a light that has no volume yet, as happens
// on a first derivation.
void R_FreeLightDefFrustum(zxRenderLightLocal *light) {
	if (light->frustumTris != nullptr) {
		R_FreeStaticTriSurf(light->frustumTris);
		light->frustumTris = nullptr;
	}
	for (int i = 0; i < 6; i++) {
		delete light->frustumWindings[i];
		light->frustumWindings[i] = nullptr;
	}
}

namespace {
// A volume that holds nothing and reaches no area: what a light gets whose record cannot
// make a closed volume.
void R_EmptyLightVolume(zxRenderLightLocal *light) {
	// frustumTris is left pointing at an empty mesh, not null. The planes in light->frustum are
	// not changed.
	R_FreeLightDefFrustum(light);
	light->frustumTris = R_AllocStaticTriSurf();
	light->frustumTris->bounds.Clear();
}

bool PlaneIsFinite(const zxPlane &p) {
	return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]);
}

const char *DefaultLightMaterialName(const zxRenderLightLocal *light) {
	return light->parms.pointLight ? "lights/defaultPointLight" : "lights/defaultProjectedLight";
}
} // namespace

// Works only from light->parms and touches neither area references nor interactions.
// R_CreateLightRefs reads the volume and globalLightOrigin set here, so it has to come later.
void R_DeriveLightData(zxRenderLightLocal *light) {
	// With no shader in parms the one from an earlier call is kept, and the default for the
	// light's kind is taken only if there is none. A shader without a falloff image borrows the
	// default material's.
	if (light->parms.shader != nullptr) {
		light->lightShader = light->parms.shader;
	}
	if (light->lightShader == nullptr) {
		light->lightShader = declManager->FindMaterial(DefaultLightMaterialName(light));
	}
	light->falloffImage = light->lightShader->LightFalloffImage();
	if (light->falloffImage == nullptr) {
		light->falloffImage = declManager->FindMaterial(DefaultLightMaterialName(light))->LightFalloffImage();
	}

	// Light space first.
	zxPlane localProject[4];
	if (light->parms.pointLight) {
		const zxVec3 &radius = light->parms.lightRadius;
		for (int i = 0; i < 4; i++) {
			localProject[i].Zero();
		}
		// A point light projects as a box: plane 2 is the constant 1, so nothing shrinks with
		// distance. For a radius of 300, x = -300 gives 0, x = 0 gives 0.5 and x = 300 gives 1; z
		// runs the falloff the same way.
		localProject[0][0] = 0.5f / radius[0];
		localProject[0][3] = 0.5f;
		localProject[1][1] = 0.5f / radius[1];
		localProject[1][3] = 0.5f;
		localProject[2][3] = 1.0f;
		localProject[3][2] = 0.5f / radius[2];
		localProject[3][3] = 0.5f;
	} else {
		R_SetLightProject(localProject, vec3_origin, light->parms.target, light->parms.right, light->parms.up,
						  light->parms.start, light->parms.end);
	}
	zxPlane localFrustum[6];
	R_SetLightFrustum(localProject, localFrustum);

	// Frustum and projection go through the same matrix, so a point fixed to the light keeps its
	// texture coordinates and its side of each plane when the light moves or turns.
	R_AxisToModelMatrix(light->parms.axis, light->parms.origin, light->modelMatrix);
	for (int i = 0; i < 6; i++) {
		R_LocalPlaneToGlobal(light->modelMatrix, localFrustum[i], light->frustum[i]);
	}
	for (int i = 0; i < 4; i++) {
		R_LocalPlaneToGlobal(light->modelMatrix, localProject[i], light->lightProject[i]);
	}

	if (light->parms.parallel) {
		// Here lightCenter is a direction only: its length is dropped, and a zero vector becomes
		// straight up. At 100000 units the rays are nearly parallel across a scene. For other
		// lights it is an offset along the light's own axes.
		zxVec3 dir = light->parms.lightCenter;
		if (dir.Normalize() == 0.0f) {
			dir.Set(0.0f, 0.0f, 1.0f);
		}
		light->globalLightOrigin = light->parms.origin + dir * 100000.0f;
	} else {
		light->globalLightOrigin = light->parms.origin + light->parms.axis[0] * light->parms.lightCenter.x +
								   light->parms.axis[1] * light->parms.lightCenter.y +
								   light->parms.axis[2] * light->parms.lightCenter.z;
	}

	// A zero radius or edge divides by zero: such a light lights nothing.
	bool finite = true;
	for (int i = 0; i < 6; i++) {
		finite = finite && PlaneIsFinite(light->frustum[i]);
	}
	if (!finite) {
		common->Warning("light %i has no volume (a zero radius or edge vector): it lights nothing", light->index);
		R_EmptyLightVolume(light);
	} else {
		// The old windings must go before R_PolytopeSurface stores new pointers over them.
		R_FreeLightDefFrustum(light);
		light->frustumTris = R_PolytopeSurface(6, light->frustum, light->frustumWindings);
	}
	R_MakeShadowFrustums(light);
}

// Runs the full derivation on a temporary light to get just its planes. The mesh and windings made
// on the way are freed here; the planes are plain values in the light and can be read after that.
void R_RenderLightFrustum(const renderLight_t &renderLight, zxPlane lightFrustum[6]) {
	zxRenderLightLocal fakeLight;
	fakeLight.parms = renderLight;
	R_DeriveLightData(&fakeLight);
	R_FreeLightDefFrustum(&fakeLight);
	for (int i = 0; i < 6; i++) {
		lightFrustum[i] = fakeLight.frustum[i];
	}
}

// Freeing first lets one record be derived again and again. light.frustumTris only borrows the
// inner light's mesh, so it lasts until R_FreeDerivedLight.
void R_DeriveLight(derivedLight_t &light) {
	R_FreeDerivedLight(light);
	light.light = new zxRenderLightLocal;
	light.light->parms = light.parms;
	R_DeriveLightData(light.light);
	light.lightShader = light.light->lightShader;
	light.globalLightOrigin = light.light->globalLightOrigin;
	for (int i = 0; i < 6; i++) {
		light.frustum[i] = light.light->frustum[i];
	}
	light.frustumTris = light.light->frustumTris;
}

srfTriangles_t *R_CreateDerivedLightShadow(const derivedLight_t &light, srfTriangles_t *occluders, bool offline) {
	// The identity matrix below makes the occluders' coordinates count as world coordinates. The
	// record must have been through R_DeriveLight, because its inner light is passed on.
	R_CleanupTriangles(occluders, false, true, false);
	zxRenderEntityLocal ent;
	R_AxisToModelMatrix(mat3_identity, vec3_origin, ent.modelMatrix);
	srfCullInfo_t cullInfo = {};
	srfTriangles_t *volume = nullptr;
	try {
		volume = R_CreateShadowVolume(&ent, occluders, light.light, offline ? SG_OFFLINE : SG_STATIC, cullInfo);
	} catch (...) {
		R_FreeInteractionCullInfo(cullInfo);
		throw;
	}
	R_FreeInteractionCullInfo(cullInfo);
	return volume;
}

// A record that holds no light passes through untouched. frustumTris is cleared along with its
// owner, while the copied planes, origin and shader keep their last values.
void R_FreeDerivedLight(derivedLight_t &light) {
	if (light.light == nullptr) {
		return;
	}
	R_FreeLightDefDerivedData(light.light);
	delete light.light;
	light.light = nullptr;
	light.frustumTris = nullptr;
}

// [SECTION] Area references

void R_CreateLightRefs(zxRenderLightLocal *light) {
	// Needs the volume from R_DeriveLightData. Corners shared by faces are repeated in it, so a
	// box hands on 24 points and not 8.
	const srfTriangles_t *tri = light->frustumTris;
	zxVec3 points[MAX_LIGHT_FRUSTUM_POINTS];
	int numPoints = tri != nullptr ? tri->numVerts : 0;
	if (numPoints > MAX_LIGHT_FRUSTUM_POINTS) {
		common->Warning("R_CreateLightRefs: %i points in frustumTris!", numPoints);
		R_EmptyLightVolume(light);
		tri = light->frustumTris;
		numPoints = 0;
	}
	for (int i = 0; i < numPoints; i++) {
		points[i] = tri->verts[i].xyz;
		// Finite planes can still meet at a point that is not, for instance when nearly parallel.
		// One such point empties the whole volume, and tri is read again because the old mesh was
		// freed.
		if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z)) {
			common->Warning("light %i has no volume (a point of it is not finite): it lights nothing", light->index);
			R_EmptyLightVolume(light);
			tri = light->frustumTris;
			numPoints = 0;
			break;
		}
	}
	if (r_showUpdates.GetBool() && tri != nullptr && numPoints > 0 &&
		(tri->bounds[1][0] - tri->bounds[0][0] > 1024.0f || tri->bounds[1][1] - tri->bounds[0][1] > 1024.0f)) {
		common->Printf("big lightRef: %f,%f\n", tri->bounds[1][0] - tri->bounds[0][0],
					   tri->bounds[1][1] - tri->bounds[0][1]);
	}

	zxRenderWorldLocal *world = light->world;
	// The origin of the rays may lie outside the areas, as with a parallel light 100000 units off,
	// so parms.origin is tried next. areaNum stays -1 when both fail.
	light->areaNum = world->PointInArea(light->globalLightOrigin);
	if (light->areaNum == -1) {
		light->areaNum = world->PointInArea(light->parms.origin);
	}

	tr.viewCount++;
	// An empty volume reaches no area (a push of no points would take its centre's).
	if (numPoints == 0) {
		return;
	}
	if (light->parms.prelightModel != nullptr && r_useLightPortalFlow.GetBool() &&
		light->lightShader->LightCastsShadows()) {
		world->FlowLightThroughPortals(light);
		return;
	}
	world->PushVolumeIntoTree(nullptr, light, numPoints, points);
}

void R_CreateLightDefFogPortals(zxRenderLightLocal *light) {
	// Walks light->references, so those must exist by now. An earlier list must have been undone
	// by R_FreeLightDefDerivedData, or its portals would keep their fogLight.
	light->foggedPortals = nullptr;
	if (!light->lightShader->IsFogLight() || light->lightShader->TestMaterialFlag(MF_NOPORTALFOG)) {
		return;
	}
	for (const areaReference_t *lref = light->references; lref != nullptr; lref = lref->ownerNext) {
		for (const portal_t *prt = lref->area->portals; prt != nullptr; prt = prt->next) {
			doublePortal_t *dp = prt->doublePortal;
			// The first fog light that holds a portal closes it.
			if (dp == nullptr || prt->isGamePortal || dp->fogLight != nullptr || prt->w == nullptr) {
				continue;
			}
			// All points must be inside or on all six planes; one corner 1 unit out leaves the
			// portal open. Setting fogLight also keeps the double portal from being linked twice
			// when its other side is met.
			bool inside = true;
			for (int j = 0; j < prt->w->GetNumPoints() && inside; j++) {
				const zxVec3 point = (*prt->w)[j].ToVec3();
				for (int k = 0; k < 6; k++) {
					if (light->frustum[k].Distance(point) > 0.0f) {
						inside = false;
						break;
					}
				}
			}
			if (inside) {
				dp->fogLight = light;
				dp->nextFoggedPortal = light->foggedPortals;
				light->foggedPortals = dp;
			}
		}
	}
}

void R_CreateEntityRefs(zxRenderEntityLocal *def) {
	if (def->parms.hModel == nullptr) {
		def->parms.hModel = renderModelManager->DefaultModel();
	}
	// With a callback the model is not asked, and the bounds in parms are taken as given.
	if (def->parms.callback != nullptr) {
		def->referenceBounds = def->parms.bounds;
	} else {
		def->referenceBounds = def->parms.hModel->Bounds(&def->parms);
	}
	// An empty model (a particle system with nothing alive) is in no area.
	if (def->referenceBounds[0][0] > def->referenceBounds[1][0]) {
		return;
	}
	const zxBounds &b = def->referenceBounds;
	if (r_showUpdates.GetBool() && (b[1][0] - b[0][0] > 1024.0f || b[1][1] - b[0][1] > 1024.0f)) {
		common->Printf("big entityRef: %f,%f\n", b[1][0] - b[0][0], b[1][1] - b[0][1]);
	}
	zxVec3 transformed[8];
	for (int i = 0; i < 8; i++) {
		// The low three bits of i pick minimum or maximum for x, y and z: i = 5 takes maximum x,
		// minimum y and maximum z.
		const zxVec3 corner(b[i & 1][0], b[(i >> 1) & 1][1], b[(i >> 2) & 1][2]);
		R_LocalPointToGlobal(def->modelMatrix, corner, transformed[i]);
	}
	tr.viewCount++;
	def->world->PushVolumeIntoTree(def, nullptr, 8, transformed);
}

// [SECTION] Freeing derived data

namespace {
void R_FreeAreaRefs(zxRenderWorldLocal *world, areaReference_t *ref) {
	while (ref != nullptr) {
		// next is read before the reference goes back to the allocator. Only the area's list is
		// relinked, since the owner's is dropped whole and its head cleared by the callers. The
		// neighbours are used without a null test, so a linked reference must have both.
		areaReference_t *next = ref->ownerNext;
		ref->areaNext->areaPrev = ref->areaPrev;
		ref->areaPrev->areaNext = ref->areaNext;
		world->areaReferenceAllocator.Free(ref);
		ref = next;
	}
}
} // namespace

// Leaves parms, shader and planes alone, so the light can be derived and linked again. Opening the
// portals lets another fog light claim them when its own list is next built.
void R_FreeLightDefDerivedData(zxRenderLightLocal *light) {
	for (doublePortal_t *dp = light->foggedPortals; dp != nullptr; dp = dp->nextFoggedPortal) {
		dp->fogLight = nullptr;
	}
	light->foggedPortals = nullptr;
	while (light->firstInteraction != nullptr) {
		light->firstInteraction->UnlinkAndFree();
	}
	R_FreeAreaRefs(light->world, light->references);
	light->references = nullptr;
	R_FreeLightDefFrustum(light);
}

// The walk stops at the first interaction without surfaces, so it relies on those with surfaces
// coming first. dynamicModel is let go and not deleted, as cachedDynamicModel holds the model.
void R_ClearEntityDefDynamicModel(zxRenderEntityLocal *def) {
	for (zxInteraction *inter = def->firstInteraction; inter != nullptr && inter->numSurfaces > 0;
		 inter = inter->entityNext) {
		inter->FreeSurfaces();
	}
	def->dynamicModel = nullptr;
}

void R_FreeEntityDefDecals(zxRenderEntityLocal *def) {
	while (def->decals != nullptr) {
		zxRenderModelDecal *next = def->decals->Next();
		zxRenderModelDecal::Free(def->decals);
		def->decals = next;
	}
}

void R_FreeEntityDefFadedDecals(zxRenderEntityLocal *def, int time) {
	def->decals = zxRenderModelDecal::RemoveFadedDecals(def->decals, time);
}

void R_FreeEntityDefOverlay(zxRenderEntityLocal *def) {
	zxRenderModelOverlay::Free(def->overlay);
	def->overlay = nullptr;
}

// keepDecals covers the overlay too. Interactions and area references go whatever the flags say,
// so the entity is in no area until references are made again.
void R_FreeEntityDefDerivedData(zxRenderEntityLocal *def, bool keepDecals, bool keepCachedDynamicModel) {
	while (def->firstInteraction != nullptr) {
		def->firstInteraction->UnlinkAndFree();
	}
	// The cached model it pointed at is freed below or kept.
	def->dynamicModel = nullptr;
	if (!keepDecals) {
		R_FreeEntityDefDecals(def);
		R_FreeEntityDefOverlay(def);
	}
	if (!keepCachedDynamicModel) {
		delete def->cachedDynamicModel;
		def->cachedDynamicModel = nullptr;
	}
	R_FreeAreaRefs(def->world, def->entityRefs);
	def->entityRefs = nullptr;
}

void R_FreeDerivedData() {
	for (int j = 0; j < tr.worlds.Num(); j++) {
		zxRenderWorldLocal *rw = tr.worlds[j];
		for (int i = 0; i < rw->entityDefs.Num(); i++) {
			if (rw->entityDefs[i] != nullptr) {
				R_FreeEntityDefDerivedData(rw->entityDefs[i], false, false);
			}
		}
		for (int i = 0; i < rw->lightDefs.Num(); i++) {
			if (rw->lightDefs[i] != nullptr) {
				R_FreeLightDefDerivedData(rw->lightDefs[i]);
			}
		}
	}
}

// Entities are matched by model pointer. With both flags false they lose decals and cached model
// too, and stay out of the areas until their references are rebuilt.
void R_CheckForEntityDefsUsingModel(zxRenderModel *model) {
	for (int j = 0; j < tr.worlds.Num(); j++) {
		zxRenderWorldLocal *rw = tr.worlds[j];
		for (int i = 0; i < rw->entityDefs.Num(); i++) {
			zxRenderEntityLocal *def = rw->entityDefs[i];
			if (def != nullptr && def->parms.hModel == model) {
				R_FreeEntityDefDerivedData(def, false, false);
			}
		}
	}
}

void R_ReCreateWorldReferences() {
	// Interactions made now serve every view.
	tr.viewDef = nullptr;
	// Entities only gain references here, so the old ones must have been freed first, as
	// R_RegenerateWorld_f does.
	for (int j = 0; j < tr.worlds.Num(); j++) {
		zxRenderWorldLocal *rw = tr.worlds[j];
		for (int i = 0; i < rw->entityDefs.Num(); i++) {
			zxRenderEntityLocal *def = rw->entityDefs[i];
			if (def == nullptr) {
				continue;
			}
			// The first handles hold the areas' own models, each in its area alone.
			if (i < rw->numPortalAreas) {
				rw->AddEntityRefToArea(def, &rw->portalAreas[i]);
			} else {
				R_CreateEntityRefs(def);
			}
		}
		for (int i = 0; i < rw->lightDefs.Num(); i++) {
			zxRenderLightLocal *light = rw->lightDefs[i];
			if (light == nullptr) {
				continue;
			}
			// Copied out because FreeLightDef ends the light that parms lives in. The update fills
			// the same index, so handles to the light still fit.
			renderLight_t parms = light->parms;
			rw->FreeLightDef(i);
			rw->UpdateLightDef(i, &parms);
		}
	}
}

// [SECTION] Commands

void R_RegenerateWorld_f(const zxCmdArgs &args) {
	// The counter is zeroed between the free and the rebuild, so the number printed covers the
	// rebuild alone.
	R_FreeDerivedData();
	tr.staticAllocCount = 0;
	R_ReCreateWorldReferences();
	common->Printf("Regenerated world, staticAllocCount = %i.\n", tr.staticAllocCount);
}

void R_ModulateLights_f(const zxCmdArgs &args) {
	if (tr.primaryWorld == nullptr) {
		return;
	}
	if (args.Argc() != 4) {
		common->Printf("usage: modulateLights <redFloat> <greenFloat> <blueFloat>\n");
		return;
	}
	float modulate[3];
	for (int i = 0; i < 3; i++) {
		modulate[i] = static_cast<float>(atof(args.Argv(i + 1)));
	}
	int count = 0;
	for (int i = 0; i < tr.primaryWorld->lightDefs.Num(); i++) {
		zxRenderLightLocal *light = tr.primaryWorld->lightDefs[i];
		if (light != nullptr) {
			count++;
			for (int j = 0; j < 3; j++) {
				// Multiplied in place, so repeated commands compound: 0.5 twice leaves a quarter.
				// An argument that is not a number reads as 0 and wipes out its channel.
				light->parms.shaderParms[j] *= modulate[j];
			}
		}
	}
	common->Printf("modulated %i lights\n", count);
}
