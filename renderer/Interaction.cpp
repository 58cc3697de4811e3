// Interactions: the triangles of an entity that a light reaches and the shadows they cast,
// made the first time a view needs the pair and kept while neither definition changes.
//
// Index of this file
//   [SECTION] Cull info and lit triangles
//   [SECTION] Lifetime and chains
//   [SECTION] Building the surfaces
//   [SECTION] Culling and scissors
//   [SECTION] Adding to a view
//   [SECTION] Memory report

#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/VertexCache.h"
#include "zxlib/bv/Box.h"

namespace {
// Works out, for one light and one entity, which triangles are lit and what shadow volumes they
// cast, and queues the results on the light's draw chains. Each pair sits in two linked chains,
// the light's and the entity's, and in the world's table if there is one. AddActiveInteraction
// drives the rest: it culls, builds surfaces when they are missing or the dynamic model has
// changed, then links what can be seen. Facing and cull bits are shared scratch results of a
// surface, kept only until its lit triangles exist.
const float LIGHT_CLIP_EPSILON = 0.1f;
// The light-origin frustum of an interaction reaches this far.
const float INTERACTION_FRUSTUM_FAR = 262144.0f;
// Wider than this in x, a model's shadows are clipped exactly rather than thrown to infinity.
const float MAX_DYNAMIC_SHADOW_WIDTH = 3000.0f;
// The clipped polygon of a triangle: three points and two per plane at most.
const int MAX_CLIP_POINTS = 20;

// One scratch of floats for the per-triangle and per-vertex distances, grown as needed:
// surfaces of any size, and the front end runs on one thread.
float *DistanceScratch(int count) {
	// The buffer lives on between calls and only grows, so the returned pointer holds until a
	// later call asks for more. Old contents are not cleared.
	static std::vector<float> scratch;
	if (static_cast<int>(scratch.size()) < count) {
		scratch.resize(static_cast<size_t>(count));
	}
	return scratch.data();
}

// The bounds of the vertices the indexes use, each vertex looked at once: a vertex is
// shared by several triangles, and walking the vertex array in order is cheaper than
// following the indexes.
void BoundsFromIndexes(const srfTriangles_t *tri, const glIndex_t *indexes, int numIndexes, zxBounds &bounds) {
	// One flag per vertex, reset on each call while the memory is kept for the next. With no
	// indexes the bounds stay cleared.
	static std::vector<byte> used;
	used.assign(static_cast<size_t>(tri->numVerts), 0);
	for (int i = 0; i < numIndexes; i++) {
		used[static_cast<size_t>(indexes[i])] = 1;
	}
	bounds.Clear();
	for (int v = 0; v < tri->numVerts; v++) {
		if (used[static_cast<size_t>(v)] != 0) {
			bounds.AddPoint(tri->verts[v].xyz);
		}
	}
}

// The light's box: a point light's oriented box, or the axis-aligned box of a projected
// light's volume.
zxBox LightBox(const zxRenderLightLocal *light) {
	if (light->parms.pointLight) {
		return zxBox(light->parms.origin, light->parms.lightRadius, light->parms.axis);
	}
	// Without a volume to measure, the box shrinks to the light's origin.
	if (light->frustumTris == nullptr) {
		return zxBox(light->globalLightOrigin);
	}
	return zxBox(light->frustumTris->bounds);
}
} // namespace

// [SECTION] Cull info and lit triangles

void R_FreeInteractionCullInfo(srfCullInfo_t &cullInfo) {
	// Each pointer is nulled after release, so the routines below compute afresh and a second call
	// finds nothing to free.
	if (cullInfo.facing != nullptr) {
		R_StaticFree(cullInfo.facing);
		cullInfo.facing = nullptr;
	}
	if (cullInfo.cullBits != nullptr) {
		// CULL_ALL_INSIDE is a marker, not memory, and must not reach the allocator.
		if (cullInfo.cullBits != CULL_ALL_INSIDE) {
			R_StaticFree(cullInfo.cullBits);
		}
		cullInfo.cullBits = nullptr;
	}
}

// Fills one byte per triangle: 1 where the light lies on or in front of its plane, 0 where it lies
// behind. An array that is already there is kept, so one build computes it only once.
void R_CalcInteractionFacing(const zxRenderEntityLocal *ent, const srfTriangles_t *tri,
							 const zxRenderLightLocal *light, srfCullInfo_t &cullInfo) {
	if (cullInfo.facing != nullptr) {
		return;
	}
	zxVec3 localLightOrigin;
	// Moving the light into model space once saves transforming every plane.
	R_GlobalPointToLocal(ent->modelMatrix, light->globalLightOrigin, localLightOrigin);
	const int numFaces = tri->numIndexes / 3;
	if (tri->facePlanes == nullptr || !tri->facePlanesCalculated) {
		// The planes are derived data the surface keeps for every light.
		R_DeriveFacePlanes(const_cast<srfTriangles_t *>(tri));
	}
	// The extra byte is for the entry after the last triangle, set below.
	cullInfo.facing = static_cast<byte *>(R_StaticAlloc(numFaces + 1));
	float *planeSide = DistanceScratch(numFaces);
	SIMDProcessor->Dot(planeSide, localLightOrigin, tri->facePlanes, numFaces);
	SIMDProcessor->CmpGE(cullInfo.facing, planeSide, 0.0f, numFaces);
	// Dangling silhouette edges name this last entry.
	cullInfo.facing[numFaces] = 1;
}

// Gives each vertex a byte with one bit for each light plane it lies behind; 0 means inside all
// six. The planes are stored in model space as well, and precise clipping uses them later.
void R_CalcInteractionCullBits(const zxRenderEntityLocal *ent, const srfTriangles_t *tri,
							   const zxRenderLightLocal *light, srfCullInfo_t &cullInfo) {
	if (cullInfo.cullBits != nullptr) {
		return;
	}
	int frontBits = 0;
	for (int i = 0; i < 6; i++) {
		// The sign is flipped so that a positive distance means inside the light.
		R_GlobalPlaneToLocal(ent->modelMatrix, -light->frustum[i], cullInfo.localClipPlanes[i]);
		// A set bit means that the whole bounds clear this plane, so no vertex needs testing
		// against it. If only plane 5 cuts the bounds, frontBits is 31 and the vertex pass tests
		// one plane.
		if (tri->bounds.PlaneDistance(cullInfo.localClipPlanes[i]) >= LIGHT_CLIP_EPSILON) {
			frontBits |= 1 << i;
		}
	}
	// All six planes are cleared, so the marker replaces an array of zeros.
	if (frontBits == 63) {
		cullInfo.cullBits = CULL_ALL_INSIDE;
		return;
	}
	cullInfo.cullBits = static_cast<byte *>(R_StaticAlloc(tri->numVerts));
	// One pass over the vertices for all the planes that cross the bounds: the vertex
	// array is read once however many planes there are.
	zxPlane planes[6];
	byte bits[6];
	int numPlanes = 0;
	for (int i = 0; i < 6; i++) {
		if ((frontBits & (1 << i)) == 0) {
			// The crossing planes are packed together, with their original bits beside them, so
			// the inner loop has nothing to skip.
			planes[numPlanes] = cullInfo.localClipPlanes[i];
			bits[numPlanes++] = static_cast<byte>(1 << i);
		}
	}
	const zxDrawVert *verts = tri->verts;
	for (int v = 0; v < tri->numVerts; v++) {
		const zxVec3 &p = verts[v].xyz;
		byte b = 0;
		for (int j = 0; j < numPlanes; j++) {
			// A vertex must be at least the epsilon inside to count as in the light.
			b |= planes[j].Distance(p) < LIGHT_CLIP_EPSILON ? bits[j] : 0;
		}
		cullInfo.cullBits[v] = b;
	}
}

// Cuts the triangle by each named plane in turn and tells whether anything is left; the polygon
// itself is thrown away. The two buffers swap roles after each cut.
bool R_ClipTriangleToLight(const zxVec3 &a, const zxVec3 &b, const zxVec3 &c, int planeBits,
						   const zxPlane frustum[6]) {
	zxVec3 pts[2][MAX_CLIP_POINTS];
	int numPts[2] = { 3, 0 };
	pts[0][0] = a;
	pts[0][1] = b;
	pts[0][2] = c;
	int cur = 0;
	for (int i = 0; i < 6; i++) {
		// A clear bit means that no corner is behind this plane, so it cannot cut anything away.
		if ((planeBits & (1 << i)) == 0) {
			continue;
		}
		const zxVec3 *in = pts[cur];
		const int n = numPts[cur];
		float dists[MAX_CLIP_POINTS];
		bool behind[MAX_CLIP_POINTS];
		bool anyFront = false, anyBehind = false;
		for (int j = 0; j < n; j++) {
			dists[j] = frustum[i].Distance(in[j]);
			behind[j] = dists[j] < LIGHT_CLIP_EPSILON;
			anyBehind |= behind[j];
			anyFront |= dists[j] > LIGHT_CLIP_EPSILON;
		}
		// With no point beyond the epsilon, a polygon that merely touches the plane counts as
		// outside.
		if (!anyFront) {
			return false;
		}
		// Nothing to cut, so the same buffer serves as input for the next plane.
		if (!anyBehind) {
			continue;
		}
		zxVec3 *out = pts[cur ^ 1];
		int numOut = 0;
		// Walks the edges in order, keeping points in front and adding one where an edge changes
		// sides. With A and C in front and B behind, the result is A, a point on AB, a point on
		// BC, and C.
		for (int j = 0; j < n; j++) {
			const int k = (j + 1) % n;
			if (!behind[j]) {
				out[numOut++] = in[j];
			}
			if (behind[j] != behind[k]) {
				const float frac = dists[j] / (dists[j] - dists[k]);
				out[numOut++] = in[j] + frac * (in[k] - in[j]);
			}
		}
		cur ^= 1;
		numPts[cur] = numOut;
		if (numOut == 0) {
			return false;
		}
	}
	return true;
}

// Returns a surface that borrows the vertices of the original and lists only the triangles the
// light reaches, or null when there are none. It fills any cull information that is missing and
// leaves the freeing to the caller.
srfTriangles_t *R_CreateLightTris(const zxRenderEntityLocal *ent, const srfTriangles_t *tri,
								  const zxRenderLightLocal *light, const zxMaterial *shader, srfCullInfo_t &cullInfo) {
	tr.pc.c_createLightTris++;
	const zxMaterial *lightShader = light->lightShader;
	// When back faces are included the facing array is not computed and may be null, so every read
	// of it below depends on this flag.
	const bool includeBackFaces = r_lightAllBackFaces.GetBool() || lightShader->IsFogLight() ||
								  lightShader->IsBlendLight() || lightShader->IsAmbientLight() ||
								  shader->TestMaterialFlag(MF_NOSELFSHADOW) || shader->TestMaterialFlag(MF_NOSHADOWS) ||
								  ent->parms.noSelfShadow || ent->parms.noShadow;

	srfTriangles_t *newTri = R_AllocStaticTriSurf();
	R_ReferenceStaticTriSurfVerts(newTri, tri);
	// BoundsFromIndexes reads this count to size its flags, so it must be set before the bounds
	// are taken.
	newTri->numVerts = tri->numVerts;
	newTri->ambientSurface = const_cast<srfTriangles_t *>(tri);

	if (!includeBackFaces) {
		R_CalcInteractionFacing(ent, tri, light, cullInfo);
	}
	R_CalcInteractionCullBits(ent, tri, light, cullInfo);

	int numIndexes = 0;
	// Every triangle is kept, so the index list and bounds are taken over whole instead of being
	// rebuilt.
	if (cullInfo.cullBits == CULL_ALL_INSIDE && includeBackFaces) {
		R_ReferenceStaticTriSurfIndexes(newTri, tri);
		numIndexes = tri->numIndexes;
		newTri->bounds = tri->bounds;
	} else {
		// Room for the worst case, with all triangles lit; the list is trimmed once the count is
		// known.
		R_AllocStaticTriSurfIndexes(newTri, tri->numIndexes);
		glIndex_t *indexes = newTri->indexes;
		const glIndex_t *src = tri->indexes;
		const byte *facing = cullInfo.facing;
		// Back faces are excluded on this path, so the facing array is certain to be there.
		if (cullInfo.cullBits == CULL_ALL_INSIDE) {
			for (int i = 0, face = 0; i < tri->numIndexes; i += 3, face++) {
				if (facing[face] != 0) {
					indexes[numIndexes + 0] = src[i + 0];
					indexes[numIndexes + 1] = src[i + 1];
					indexes[numIndexes + 2] = src[i + 2];
					numIndexes += 3;
				}
			}
		} else {
			const byte *cullBits = cullInfo.cullBits;
			const bool precise = r_usePreciseTriangleInteractions.GetBool();
			// Without clipping, every triangle is written and the count moves on only past the
			// kept ones: no branch to mispredict on the mix of lit and unlit triangles.
			for (int i = 0, face = 0; !precise && i < tri->numIndexes; i += 3, face++) {
				const glIndex_t i1 = src[i + 0], i2 = src[i + 1], i3 = src[i + 2];
				indexes[numIndexes + 0] = i1;
				indexes[numIndexes + 1] = i2;
				indexes[numIndexes + 2] = i3;
				const bool faces = includeBackFaces || facing[face] != 0;
				// A shared bit means all three corners are behind one plane: bits 1, 3 and 5 share
				// 1, so the triangle goes. Bits 1, 2 and 4 share none and it stays, though it may
				// still miss the light. A dropped triangle's slot is overwritten by the next one.
				numIndexes += (faces && (cullBits[i1] & cullBits[i2] & cullBits[i3]) == 0) ? 3 : 0;
			}
			for (int i = 0, face = 0; precise && i < tri->numIndexes; i += 3, face++) {
				if (!includeBackFaces && facing[face] == 0) {
					continue;
				}
				const glIndex_t i1 = src[i + 0], i2 = src[i + 1], i3 = src[i + 2];
				if ((cullBits[i1] & cullBits[i2] & cullBits[i3]) != 0) {
					continue;
				}
				// A corner with no bits is inside the light, which settles the matter; only
				// triangles with all three corners outside need the exact clip.
				if (precise && cullBits[i1] != 0 && cullBits[i2] != 0 && cullBits[i3] != 0) {
					const int planes = cullBits[i1] | cullBits[i2] | cullBits[i3];
					if (!R_ClipTriangleToLight(tri->verts[i1].xyz, tri->verts[i2].xyz, tri->verts[i3].xyz, planes,
											   cullInfo.localClipPlanes)) {
						continue;
					}
				}
				indexes[numIndexes + 0] = i1;
				indexes[numIndexes + 1] = i2;
				indexes[numIndexes + 2] = i3;
				numIndexes += 3;
			}
		}
		if (numIndexes > 0) {
			// Measured from the kept triangles alone, so the view test on lit surfaces is tighter
			// than the original bounds would make it.
			BoundsFromIndexes(newTri, indexes, numIndexes, newTri->bounds);
			R_ResizeStaticTriSurfIndexes(newTri, numIndexes);
		}
	}

	if (numIndexes == 0) {
		// Null means built and found empty, which callers keep apart from LIGHT_TRIS_NOT_BUILT.
		R_ReallyFreeStaticTriSurf(newTri);
		return nullptr;
	}
	newTri->numIndexes = numIndexes;
	return newTri;
}

// [SECTION] Lifetime and chains

zxInteraction::zxInteraction()
	: numSurfaces(0), surfaces(nullptr), entityDef(nullptr), lightDef(nullptr), lightNext(nullptr), lightPrev(nullptr),
	  entityNext(nullptr), entityPrev(nullptr), frustumState(FRUSTUM_UNINITIALIZED), frustumAreas(nullptr),
	  dynamicModelFrameCount(0) {
}

// Creates the record for a pair and puts it at the head of both chains. No surfaces are built yet,
// so a pair that is never seen costs little.
zxInteraction *zxInteraction::AllocAndLink(zxRenderEntityLocal *edef, zxRenderLightLocal *ldef) {
	if (edef == nullptr || ldef == nullptr) {
		common->Error("zxInteraction::AllocAndLink: NULL parm");
	}
	zxRenderWorldLocal *world = edef->world;
	zxInteraction **slot = nullptr;
	if (world->interactionTable != nullptr) {
		// One row per light and one column per entity: with a width of 100, light 3 and entity 7
		// use entry 307.
		slot = &world->interactionTable[ldef->index * world->interactionTableWidth + edef->index];
		// Checked before anything is linked, so a refused pair leaves both chains whole.
		if (*slot != nullptr) {
			common->Error("zxInteraction::AllocAndLink: non NULL table entry");
		}
	}
	zxInteraction *inter = world->interactionAllocator.Alloc();
	// -1 means not built yet; 0 is kept for a pair that was built and found empty.
	inter->numSurfaces = -1;
	inter->surfaces = nullptr;
	inter->entityDef = edef;
	inter->lightDef = ldef;
	inter->frustumState = FRUSTUM_UNINITIALIZED;
	inter->frustum = zxFrustum();
	inter->frustumAreas = nullptr;
	inter->dynamicModelFrameCount = 0;

	inter->lightPrev = nullptr;
	inter->lightNext = ldef->firstInteraction;
	if (ldef->firstInteraction != nullptr) {
		ldef->firstInteraction->lightPrev = inter;
	} else {
		// The chain was empty, so the new entry is its tail as well as its head.
		ldef->lastInteraction = inter;
	}
	ldef->firstInteraction = inter;

	inter->entityPrev = nullptr;
	inter->entityNext = edef->firstInteraction;
	if (edef->firstInteraction != nullptr) {
		edef->firstInteraction->entityPrev = inter;
	} else {
		edef->lastInteraction = inter;
	}
	edef->firstInteraction = inter;

	if (slot != nullptr) {
		*slot = inter;
	}
	return inter;
}

// Releases what the surfaces own and returns the pair to its unbuilt state, leaving it in both
// chains. The loop does nothing when the count is -1 or 0.
void zxInteraction::FreeSurfaces() {
	for (int i = 0; i < numSurfaces; i++) {
		surfaceInteraction_t &sint = surfaces[i];
		if (sint.lightTris != nullptr && sint.lightTris != LIGHT_TRIS_NOT_BUILT) {
			R_FreeStaticTriSurf(sint.lightTris);
		}
		sint.lightTris = nullptr;
		// Without an entity the shadows are a prelight model's.
		if (sint.shadowTris != nullptr && entityDef != nullptr) {
			R_FreeStaticTriSurf(sint.shadowTris);
			sint.shadowTris = nullptr;
		}
		R_FreeInteractionCullInfo(sint.cullInfo);
	}
	if (surfaces != nullptr) {
		R_StaticFree(surfaces);
		surfaces = nullptr;
	}
	// The next use sees an unbuilt pair and creates the surfaces again.
	numSurfaces = -1;
}

// Takes the pair out of both chains. A missing neighbour means it was the head or tail, so the
// definition's own pointer moves instead. The links are nulled so that it can be put in again.
void zxInteraction::Unlink() {
	if (lightPrev != nullptr) {
		lightPrev->lightNext = lightNext;
	} else {
		lightDef->firstInteraction = lightNext;
	}
	if (lightNext != nullptr) {
		lightNext->lightPrev = lightPrev;
	} else {
		lightDef->lastInteraction = lightPrev;
	}
	if (entityPrev != nullptr) {
		entityPrev->entityNext = entityNext;
	} else {
		entityDef->firstInteraction = entityNext;
	}
	if (entityNext != nullptr) {
		entityNext->entityPrev = entityPrev;
	} else {
		entityDef->lastInteraction = entityPrev;
	}
	lightNext = lightPrev = nullptr;
	entityNext = entityPrev = nullptr;
}

// The table entry goes first, then the chains, then the memory: the earlier steps read entityDef
// and lightDef from this object, so it is freed last.
void zxInteraction::UnlinkAndFree() {
	zxRenderWorldLocal *world = entityDef->world;
	if (world->interactionTable != nullptr) {
		zxInteraction *&entry = world->interactionTable[lightDef->index * world->interactionTableWidth + entityDef->index];
		// The entry must name this very pair, or clearing it would lose track of another one.
		if (entry != this) {
			common->Error("zxInteraction::UnlinkAndFree: interactionTable wasn't set");
		}
		entry = nullptr;
	}
	Unlink();
	FreeSurfaces();
	while (frustumAreas != nullptr) {
		// The next pointer is read before the node that holds it is released.
		areaNumRef_t *next = frustumAreas->next;
		world->areaNumRefAllocator.Free(frustumAreas);
		frustumAreas = next;
	}
	world->interactionAllocator.Free(this);
}

void zxInteraction::MakeEmpty() {
	// The surface array, if any, stays: an empty interaction never looks at it.
	numSurfaces = 0;
	// Unlinking comes before the tails are read below; a pair that was already last would
	// otherwise be linked to itself.
	Unlink();

	entityNext = nullptr;
	// New pairs enter at the head and empty ones move to the tail, so the empty ones gather at the
	// end of both chains.
	entityPrev = entityDef->lastInteraction;
	if (entityPrev != nullptr) {
		entityPrev->entityNext = this;
	} else {
		entityDef->firstInteraction = this;
	}
	entityDef->lastInteraction = this;

	lightNext = nullptr;
	lightPrev = lightDef->lastInteraction;
	if (lightPrev != nullptr) {
		lightPrev->lightNext = this;
	} else {
		lightDef->firstInteraction = this;
	}
	lightDef->lastInteraction = this;
}

// The light, the entity and the light's material must all allow shadows.
bool zxInteraction::HasShadows() const {
	return !lightDef->parms.noShadows && !entityDef->parms.noShadow && lightDef->lightShader->LightCastsShadows();
}

int zxInteraction::MemoryUsed() const {
	int total = 0;
	for (int i = 0; i < numSurfaces; i++) {
		total += R_TriSurfMemory(surfaces[i].lightTris);
		total += R_TriSurfMemory(surfaces[i].shadowTris);
	}
	return total;
}

// [SECTION] Building the surfaces

void zxInteraction::CreateInteraction(const zxRenderModel *model) {
	// Tests the whole model first, then each surface, and records for every one that stays its
	// material, lit triangles and shadow volume. If no surface calls for either, the pair is
	// marked empty.
	const zxMaterial *lightShader = lightDef->lightShader;
	tr.pc.c_createInteractions++;

	const zxBounds bounds = model->Bounds(&entityDef->parms);
	if (R_CullLocalBox(bounds, entityDef->modelMatrix, 6, lightDef->frustum)) {
		MakeEmpty();
		return;
	}
	const shadowGen_t shadowGen = (bounds[1][0] - bounds[0][0] > MAX_DYNAMIC_SHADOW_WIDTH) ? SG_STATIC : SG_DYNAMIC;

	numSurfaces = model->NumSurfaces();
	// Cleared memory leaves a null ambientTris in the entries of skipped surfaces, which
	// AddActiveInteraction passes over. Entry c belongs to surface c of the model.
	surfaces = static_cast<surfaceInteraction_t *>(
		R_ClearedStaticAlloc(static_cast<int>(sizeof(*surfaces)) * (numSurfaces > 0 ? numSurfaces : 1)));

	const bool useShadows = HasShadows();
	bool interactionGenerated = false;
	for (int c = 0; c < model->NumSurfaces(); c++) {
		const modelSurface_t *surf = model->Surface(c);
		srfTriangles_t *tri = surf->geometry;
		if (tri == nullptr) {
			continue;
		}
		const zxMaterial *shader = R_RemapShaderBySkin(surf->shader, entityDef->parms.customSkin,
													   entityDef->parms.customShader);
		if (shader == nullptr) {
			continue;
		}
		if (R_CullLocalBox(tri->bounds, entityDef->modelMatrix, 6, lightDef->frustum)) {
			continue;
		}
		surfaceInteraction_t *sint = &surfaces[c];
		// Set before the spectrum test, so a surface of another spectrum has an entry with nothing
		// to draw in it.
		sint->ambientTris = tri;
		sint->shader = shader;

		// Another spectrum neither lights nor shadows it.
		if (shader->Spectrum() != lightShader->Spectrum()) {
			continue;
		}
		// More stages than ambient ones means that some stage reacts to light; otherwise lit
		// triangles would never be drawn.
		if (shader->GetNumStages() > shader->GetNumAmbientStages() && !shader->TestMaterialFlag(MF_UNLIT)) {
			// Lit triangles wait until the surface itself is seen.
			if (tri->ambientViewCount == tr.viewCount) {
				sint->lightTris = R_CreateLightTris(entityDef, tri, lightDef, shader, sint->cullInfo);
			} else {
				// The marker still counts as generated, or the pair would be declared empty before
				// anyone looked at the surface.
				sint->lightTris = LIGHT_TRIS_NOT_BUILT;
			}
			interactionGenerated = true;
		}
		// MF_FORCESHADOWS wins when a material carries both flags.
		const bool castsShadows = shader->TestMaterialFlag(MF_FORCESHADOWS) || !shader->TestMaterialFlag(MF_NOSHADOWS);
		// A shadow volume is built from silhouette edges, so a surface without them casts none.
		// Static world surfaces are left out when the light has a prelight model and optimized
		// shadows are on.
		if (useShadows && castsShadows && tri->silEdges != nullptr &&
			(lightDef->parms.prelightModel == nullptr || !model->IsStaticWorldModel() ||
			 !r_useOptimizedShadows.GetBool())) {
			sint->shadowTris = R_CreateShadowVolume(entityDef, tri, lightDef, shadowGen, sint->cullInfo);
			if (sint->shadowTris != nullptr) {
				if (shader->Coverage() != MC_OPAQUE ||
					(!r_skipSuppress.GetBool() && entityDef->parms.suppressSurfaceInViewID != 0)) {
					// Seen through, or hidden in some view: always drawn with both caps.
					sint->shadowTris->numShadowIndexesNoCaps = sint->shadowTris->numIndexes;
					sint->shadowTris->numShadowIndexesNoFrontCaps = sint->shadowTris->numIndexes;
				}
			}
			interactionGenerated = true;
		}
		// Postponed lit triangles will need the facing and cull bits already computed for the
		// shadow, so these are kept; AddActiveInteraction frees them after use.
		if (sint->lightTris != LIGHT_TRIS_NOT_BUILT) {
			R_FreeInteractionCullInfo(sint->cullInfo);
		}
	}
	if (!interactionGenerated) {
		MakeEmpty();
	}
}

// [SECTION] Culling and scissors

namespace {
// The low three bits pick one of eight colours, so light 9 gets the same green as light 1.
const zxVec4 *LightColor(int lightIndex) {
	static const zxVec4 *colors[] = { &colorRed, &colorGreen, &colorBlue, &colorYellow,
									  &colorMagenta, &colorCyan, &colorWhite, &colorPurple };
	return colors[lightIndex & 7];
}
} // namespace

// Returns true when the view cannot meet the volume running from the light through the entity.
// That frustum is built at first use and kept, and false is the answer whenever there is none to
// test.
bool zxInteraction::CullInteractionByViewFrustum(const zxFrustum &viewFrustum) {
	if (!r_useInteractionCulling.GetBool() || frustumState == FRUSTUM_INVALID) {
		return false;
	}
	if (frustumState == FRUSTUM_UNINITIALIZED) {
		frustum.FromProjection(zxBox(entityDef->referenceBounds, entityDef->parms.origin, entityDef->parms.axis),
							   lightDef->globalLightOrigin, INTERACTION_FRUSTUM_FAR);
		// No usable volume comes out of this projection. The state is remembered, so the pair is
		// never culled this way and the projection is not tried again.
		if (frustum.GetNearDistance() >= frustum.GetFarDistance()) {
			frustumState = FRUSTUM_INVALID;
			return false;
		}
		// Cuts the reach down to the light's own box, since the projection alone runs far past it.
		frustum.ConstrainToBox(LightBox(lightDef));
		frustumState = FRUSTUM_VALID;
	}
	if (!viewFrustum.IntersectsFrustum(frustum)) {
		return true;
	}
	if (r_showInteractionFrustums.GetInteger() != 0) {
		zxRenderWorldLocal *world = tr.viewDef->renderWorld;
		world->DebugFrustum(*LightColor(lightDef->index), frustum, r_showInteractionFrustums.GetInteger() > 1);
		if (r_showInteractionFrustums.GetInteger() > 2) {
			world->DebugBox(colorWhite,
							zxBox(entityDef->referenceBounds, entityDef->parms.origin, entityDef->parms.axis));
		}
	}
	return false;
}

// Finds the screen rectangle that the pair's shadows can touch. It uses the frustum that
// CullInteractionByViewFrustum prepares, so that call comes first; without a valid one the light's
// own rectangle is returned.
zxScreenRect zxInteraction::CalcInteractionScissorRectangle(const zxFrustum &viewFrustum) {
	const viewLight_t *vLight = lightDef->viewLight;
	const int mode = r_useInteractionScissors.GetInteger();
	if (mode == 0) {
		return vLight->scissorRect;
	}
	if (mode < 0) {
		return R_CalcIntersectionScissor(lightDef, entityDef, tr.viewDef);
	}
	if (frustumState != FRUSTUM_VALID && frustumState != FRUSTUM_VALIDAREAS) {
		return vLight->scissorRect;
	}

	zxScreenRect portalRect;
	// Mode 1 skips the portal areas; higher modes narrow the rectangle to the areas that the
	// frustum reaches.
	if (mode == 1) {
		portalRect = vLight->scissorRect;
	} else {
		zxRenderWorldLocal *world = entityDef->world;
		// The areas are gathered once, from those holding the entity outwards, and the new state
		// keeps later views from doing it again.
		if (frustumState == FRUSTUM_VALID) {
			for (const areaReference_t *ref = entityDef->entityRefs; ref != nullptr; ref = ref->ownerNext) {
				areaNumRef_t *area = world->areaNumRefAllocator.Alloc();
				area->areaNum = ref->area->areaNum;
				area->next = frustumAreas;
				frustumAreas = area;
			}
			frustumAreas = tr.viewDef->renderWorld->FloodFrustumAreas(frustum, frustumAreas);
			frustumState = FRUSTUM_VALIDAREAS;
		}
		portalRect.Clear();
		const zxRenderWorldLocal *viewWorld = tr.viewDef->renderWorld;
		for (const areaNumRef_t *area = frustumAreas; area != nullptr; area = area->next) {
			// Only numbers within the viewed world's area list may index its rectangles.
			if (area->areaNum >= 0 && area->areaNum < viewWorld->numPortalAreas) {
				portalRect.Union(viewWorld->areaScreenRect[area->areaNum]);
			}
		}
		// The union of areas can be larger than the light's rectangle, which remains the outer
		// limit.
		portalRect.Intersect(vLight->scissorRect);
	}
	if (portalRect.IsEmpty()) {
		return portalRect;
	}

	zxBounds projectionBounds;
	projectionBounds.Clear();
	viewFrustum.ClippedProjectionBounds(frustum, LightBox(lightDef), projectionBounds);
	// The projection gave no bounds, so the wider rectangle is used instead of dropping the pair.
	if (projectionBounds.IsCleared()) {
		return portalRect;
	}
	zxScreenRect scissorRect = R_ScreenRectFromViewFrustumBounds(projectionBounds);
	scissorRect.Intersect(portalRect);
	if (r_showInteractionScissors.GetInteger() > 0) {
		R_ShowColoredScreenRect(scissorRect, lightDef->index);
	}
	return scissorRect;
}

// [SECTION] Adding to a view

bool R_PotentiallyInsideInfiniteShadow(const srfTriangles_t *occluder, const zxVec3 &localView,
									   const zxVec3 &localLight) {
	// Answers yes if the view or the light is in the occluder's enlarged box, or if the line
	// between them passes through it. A yes may be cautious, as the box stands for the surface.
	float znear = r_znear.GetFloat();
	if (tr.viewDef->renderView.cramZNear) {
		znear *= 0.25f;
	}
	// The margin allows for the near plane: a distance of 3 widens the box by 6, or by 1.5 when
	// cramZNear quarters it.
	const zxBounds exp = occluder->bounds.Expand(znear * 2.0f);
	if (exp.ContainsPoint(localView) || exp.ContainsPoint(localLight)) {
		return true;
	}
	for (int axis = 0; axis < 3; axis++) {
		for (int side = 0; side < 2; side++) {
			const float face = exp[side][axis];
			const bool lightOutside = side == 0 ? localLight[axis] < face : localLight[axis] > face;
			const bool viewOutside = side == 0 ? localView[axis] < face : localView[axis] > face;
			// Only a face with the light beyond it and the view not beyond it can be where the
			// line enters the box. This also keeps the divisor below from being zero.
			if (!lightOutside || viewOutside) {
				continue;
			}
			const zxVec3 dir = localView - localLight;
			// With a face at 10, the light at 20 and the view at -10, the fraction is (10 - 20) /
			// -30, a third of the way along.
			zxVec3 hit = localLight + ((face - localLight[axis]) / dir[axis]) * dir;
			// Set exactly, because rounding could leave the point just outside the face and fail
			// the containment test.
			hit[axis] = face;
			if (exp.ContainsPoint(hit)) {
				return true;
			}
		}
	}
	return false;
}

namespace {
bool OutsideViewFrustum(const zxBounds &bounds, const viewEntity_t *vEntity) {
	return R_CullLocalBox(bounds, vEntity->modelMatrix, 5, tr.viewDef->frustum);
}
} // namespace

// Runs from the cheap tests to the costly ones: scissor and culling, then the model, then the
// surfaces, then the draw lists. Any early return leaves the pair in its chains for a later view.
void zxInteraction::AddActiveInteraction() {
	viewLight_t *vLight = lightDef->viewLight;
	viewEntity_t *vEntity = entityDef->viewEntity;

	zxScreenRect shadowScissor;
	if (!HasShadows()) {
		// With no shadows to draw, only what appears within the entity's own rectangle matters.
		shadowScissor = vEntity->scissorRect;
	} else if (entityDef->parms.hModel != nullptr && entityDef->parms.hModel->IsStaticWorldModel()) {
		shadowScissor = vLight->scissorRect;
	} else {
		if (CullInteractionByViewFrustum(tr.viewDef->viewFrustum)) {
			return;
		}
		// Follows the culling test, which has set up the frustum used here.
		shadowScissor = CalcInteractionScissorRectangle(tr.viewDef->viewFrustum);
	}
	// Nothing of it on the screen: no model is instantiated for it.
	if (shadowScissor.IsEmpty()) {
		return;
	}

	zxRenderModel *model = R_EntityDefDynamicModel(entityDef);
	if (model == nullptr || model->NumSurfaces() <= 0) {
		return;
	}
	// In an aelo view the entities marked onlyInvisibleInAelo are left out; in other views, those
	// marked onlyVisibleInAelo.
	if (tr.viewDef->renderView.viewAeloEntities) {
		if (entityDef->parms.onlyInvisibleInAelo) {
			return;
		}
	} else if (entityDef->parms.onlyVisibleInAelo) {
		return;
	}

	if (IsDeferred()) {
		dynamicModelFrameCount = entityDef->dynamicModelFrameCount;
		CreateInteraction(model);
	} else if (dynamicModelFrameCount != entityDef->dynamicModelFrameCount) {
		// The dynamic model was made anew, so the stored surfaces refer to old geometry and must
		// be freed before building again.
		FreeSurfaces();
		dynamicModelFrameCount = entityDef->dynamicModelFrameCount;
		CreateInteraction(model);
	}
	// Tested after building, since CreateInteraction may itself have marked the pair empty.
	if (IsEmpty()) {
		return;
	}

	zxVec3 localLightOrigin, localViewOrigin;
	R_GlobalPointToLocal(vEntity->modelMatrix, lightDef->globalLightOrigin, localLightOrigin);
	R_GlobalPointToLocal(vEntity->modelMatrix, tr.viewDef->renderView.vieworg, localViewOrigin);

	// Lit triangles show only where the light's and the entity's rectangles overlap. Shadows keep
	// their own rectangle, because they can fall beyond the entity.
	zxScreenRect lightScissor = vLight->scissorRect;
	lightScissor.Intersect(vEntity->scissorRect);
	const bool lightScissorsEmpty = lightScissor.IsEmpty();

	for (int i = 0; i < numSurfaces; i++) {
		surfaceInteraction_t *sint = &surfaces[i];
		srfTriangles_t *ambientTris = sint->ambientTris;
		if (ambientTris == nullptr) {
			continue;
		}
		const zxMaterial *shader = sint->shader;

		// The count matches only if the surface itself was seen in this view. Its shadow is
		// handled further down regardless, as an unseen surface can still cast one into view.
		if (!lightScissorsEmpty && ambientTris->ambientViewCount == tr.viewCount) {
			if (sint->lightTris == LIGHT_TRIS_NOT_BUILT) {
				sint->lightTris = R_CreateLightTris(vEntity->entityDef, ambientTris, vLight->lightDef, shader,
													sint->cullInfo);
				// The cull information was kept for this one build and has no further use.
				R_FreeInteractionCullInfo(sint->cullInfo);
			}
			srfTriangles_t *lightTris = sint->lightTris;
			if (lightTris != nullptr && !OutsideViewFrustum(lightTris->bounds, vEntity)) {
				const bool needsLighting = shader->GetNumStages() > shader->GetNumAmbientStages();
				if (R_CreateAmbientCache(ambientTris, needsLighting)) {
					// The lit triangles index the original's vertices, so they share its vertex
					// cache and need only an index cache of their own.
					lightTris->ambientCache = ambientTris->ambientCache;
					vertexCache.Touch(lightTris->ambientCache);
					if (r_useIndexBuffers.GetBool()) {
						if (lightTris->indexCache == nullptr) {
							vertexCache.Alloc(lightTris->indexes,
											  lightTris->numIndexes * static_cast<int>(sizeof(lightTris->indexes[0])),
											  &lightTris->indexCache, true);
						}
					}
					if (lightTris->indexCache != nullptr) {
						vertexCache.Touch(lightTris->indexCache);
					}
					// The override changes the material that is drawn, while the choice of chain
					// below still follows the surface's own material.
					const zxMaterial *drawn = shader;
					R_GlobalShaderOverride(&drawn);
					drawSurf_t **chain;
					if (shader->Coverage() == MC_TRANSLUCENT) {
						chain = &vLight->translucentInteractions;
					} else if (!lightDef->parms.noShadows && shader->TestMaterialFlag(MF_NOSELFSHADOW)) {
						chain = &vLight->localInteractions;
					} else {
						chain = &vLight->globalInteractions;
					}
					R_LinkLightSurf(chain, lightTris, vEntity, lightDef, drawn, lightScissor, false);
				}
			}
		}

		srfTriangles_t *shadowTris = sint->shadowTris;
		if (shadowTris == nullptr) {
			continue;
		}
		if (!r_skipSuppress.GetBool()) {
			// An ID of 0 means no suppression, so it is tested before comparing; otherwise a view
			// or light numbered 0 would match by accident.
			const renderEntity_t &parms = entityDef->parms;
			if ((parms.suppressShadowInViewID != 0 && parms.suppressShadowInViewID == tr.viewDef->renderView.viewID) ||
				(parms.suppressShadowInLightID != 0 && parms.suppressShadowInLightID == lightDef->parms.lightId)) {
				continue;
			}
		}
		// Cleared bounds say nothing about where the shadow is, so such a volume is always drawn.
		if (r_useShadowCulling.GetBool() && !shadowTris->bounds.IsCleared() &&
			OutsideViewFrustum(shadowTris->bounds, vEntity)) {
			continue;
		}
		// A volume with its own vertices gets a private cache; one that indexes the surface's
		// vertices uses a cache stored on the surface and shared by its other shadow volumes.
		if (shadowTris->shadowVertexes != nullptr) {
			if (shadowTris->shadowCache == nullptr) {
				R_CreatePrivateShadowCache(shadowTris);
			}
		} else {
			if (ambientTris->shadowCache == nullptr) {
				R_CreateVertexProgramShadowCache(ambientTris);
			}
			shadowTris->shadowCache = ambientTris->shadowCache;
		}
		// Nothing can be drawn without a vertex cache, so the shadow is dropped for this view.
		if (shadowTris->shadowCache == nullptr) {
			continue;
		}
		vertexCache.Touch(shadowTris->shadowCache);
		if (r_useIndexBuffers.GetBool() && shadowTris->indexCache == nullptr) {
			vertexCache.Alloc(shadowTris->indexes, shadowTris->numIndexes * static_cast<int>(sizeof(shadowTris->indexes[0])),
							  &shadowTris->indexCache, true);
			vertexCache.Touch(shadowTris->indexCache);
		}
		// Passed along with the surface so that drawing can tell when the view may be within the
		// volume, where its caps matter.
		const bool inside = R_PotentiallyInsideInfiniteShadow(ambientTris, localViewOrigin, localLightOrigin);
		drawSurf_t **chain = shader->TestMaterialFlag(MF_NOSELFSHADOW) ? &vLight->localShadows : &vLight->globalShadows;
		R_LinkLightSurf(chain, shadowTris, vEntity, lightDef, nullptr, shadowScissor, inside);
	}
}

// [SECTION] Memory report

void R_ShowInteractionMemory_f(const zxCmdArgs &args) {
	// Walks the entities' chains only: each pair is in exactly one of them and so is counted once.
	// Deferred and empty pairs add to their own counts but not to the triangle figures. Without a
	// primary world the report shows zeros.
	int entities = 0, interactions = 0, deferredInteractions = 0, emptyInteractions = 0;
	int lightTris = 0, lightTriVerts = 0, lightTriIndexes = 0;
	int shadowTris = 0, shadowTriVerts = 0, shadowTriIndexes = 0;
	int total = 0;
	zxRenderWorldLocal *world = tr.primaryWorld;
	for (int i = 0; world != nullptr && i < world->entityDefs.Num(); i++) {
		const zxRenderEntityLocal *def = world->entityDefs[i];
		if (def == nullptr || def->firstInteraction == nullptr) {
			continue;
		}
		entities++;
		for (const zxInteraction *inter = def->firstInteraction; inter != nullptr; inter = inter->entityNext) {
			interactions++;
			total += inter->MemoryUsed();
			if (inter->IsDeferred()) {
				deferredInteractions++;
				continue;
			}
			if (inter->IsEmpty()) {
				emptyInteractions++;
				continue;
			}
			for (int j = 0; j < inter->numSurfaces; j++) {
				const surfaceInteraction_t &sint = inter->surfaces[j];
				if (sint.lightTris != nullptr && sint.lightTris != LIGHT_TRIS_NOT_BUILT) {
					lightTris++;
					lightTriVerts += sint.lightTris->numVerts;
					lightTriIndexes += sint.lightTris->numIndexes;
				}
				if (sint.shadowTris != nullptr) {
					shadowTris++;
					shadowTriVerts += sint.shadowTris->numVerts;
					shadowTriIndexes += sint.shadowTris->numIndexes;
				}
			}
		}
	}
	common->Printf("%i entities with %i total interactions totalling %ik\n", entities, interactions, total / 1024);
	common->Printf("%i deferred interactions, %i empty interactions\n", deferredInteractions, emptyInteractions);
	common->Printf("%5i indexes %5i verts in %5i light tris\n", lightTriIndexes, lightTriVerts, lightTris);
	common->Printf("%5i indexes %5i verts in %5i shadow tris\n", shadowTriIndexes, shadowTriVerts, shadowTris);
}
