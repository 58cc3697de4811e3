// Triangle surfaces: the record pool, the array allocators, sharing with an ambient
// surface or a deform info, release deferred to the end of the frame, and the small
// geometric services.

#include "framework/Common.h"
#include "renderer/RenderLocal.h"
#include "zxlib/containers/HashIndex.h"

// [SECTION] Storage

namespace {

// Surface records have a pool of their own, which ForEachAllocator does not visit, so shutdown and
// the memory report must deal with it by name.
zxBlockAlloc<srfTriangles_t, 1 << 8> srfTrianglesAllocator;
zxDynamicBlockAlloc<zxDrawVert, 1 << 20, 1 << 10> triVertexAllocator;
zxDynamicBlockAlloc<glIndex_t, 1 << 18, 1 << 10> triIndexAllocator;
zxDynamicBlockAlloc<shadowCache_t, 1 << 18, 1 << 10> triShadowVertexAllocator;
zxDynamicBlockAlloc<zxPlane, 1 << 17, 1 << 10> triPlaneAllocator;
// Silhouette indexes have the same element type as ordinary indexes but come from a separate
// allocator. An array must go back to the allocator it was taken from, and the shared type means
// the compiler will not catch a mix-up.
zxDynamicBlockAlloc<glIndex_t, 1 << 17, 1 << 10> triSilIndexAllocator;
zxDynamicBlockAlloc<silEdge_t, 1 << 17, 1 << 10> triSilEdgeAllocator;
zxDynamicBlockAlloc<dominantTri_t, 1 << 16, 1 << 10> triDominantTrisAllocator;
zxDynamicBlockAlloc<int, 1 << 16, 1 << 10> triMirroredVertAllocator;
zxDynamicBlockAlloc<int, 1 << 16, 1 << 10> triDupVertAllocator;

// Each of the nine allocators, with its line of the memory report, in report order.
template<class alloc_t>
void InitAllocator(alloc_t &alloc) {
	alloc.Init();
	alloc.SetLockMemory(true);
}

// The byte counts are shifted right by 10 to give whole kB: 5242880 bytes print as 5120, and
// anything below 1024 prints as 0.
template<class alloc_t>
void PrintAllocator(alloc_t &alloc, const char *what) {
	common->Printf("%6d kB %s memory (%d kB free in %d blocks, %d empty base blocks)\n",
				   alloc.GetBaseBlockMemory() >> 10, what, alloc.GetFreeBlockMemory() >> 10, alloc.GetNumFreeBlocks(),
				   alloc.GetNumEmptyBaseBlocks());
}

// The allocators are of different types, so they cannot sit in one array. Callers pass a generic
// lambda whose body is instantiated for each type. A new array allocator has to be added here to
// be set up, purged, reported and shut down.
template<class fn_t>
void ForEachAllocator(fn_t fn) {
	fn(triVertexAllocator, "vertex");
	fn(triIndexAllocator, "index");
	fn(triShadowVertexAllocator, "shadow vert");
	fn(triPlaneAllocator, "tri plane");
	fn(triSilIndexAllocator, "sil index");
	fn(triSilEdgeAllocator, "sil edge");
	fn(triDominantTrisAllocator, "dominant tri");
	fn(triMirroredVertAllocator, "mirror vert");
	fn(triDupVertAllocator, "dup vert");
}

// Null when the surface is waiting on no deferred list. The tail of a list has a null
// link, so it is recognised as the list's last entry.
bool IsDeferred(const srfTriangles_t *tri) {
	return tri->nextDeferredFree != nullptr || (frameData != nullptr && frameData->lastDeferredFreeTriSurf == tri);
}

} // namespace

// Scratch list that R_IdentifySilEdges fills for one surface at a time and then copies out. It is
// replaced by a larger one when a surface needs it, so a pointer into it must not be kept across
// calls.
silEdge_t *silEdges = nullptr;
// Capacity of the scratch in edges, not bytes; it has to change together with the pointer.
int silEdgesSize = 0;
int numSilEdges = 0;
// Triangle count of the surface being processed. As it is one past the last triangle number, it
// also serves as the p2 of an edge that has no second triangle yet.
int numPlanes = 0;
// Maps a pair of vertex numbers to positions in silEdges, so it is only meaningful for the surface
// whose edges are in the scratch now.
zxHashIndex silEdgeHash(SILEDGE_HASH_SIZE, MAX_SIL_EDGES);

void R_InitTriSurfData() {
	silEdges = static_cast<silEdge_t *>(R_StaticAlloc(MAX_SIL_EDGES * static_cast<int>(sizeof(silEdge_t))));
	silEdgesSize = MAX_SIL_EDGES;
	ForEachAllocator([](auto &alloc, const char *) { InitAllocator(alloc); });
}

// Surfaces and deform infos must be finished with before this runs, because their arrays live in
// the allocators being shut down.
void R_ShutdownTriSurfData() {
	R_StaticFree(silEdges);
	silEdges = nullptr;
	silEdgesSize = 0;
	silEdgeHash.Free();
	srfTrianglesAllocator.Shutdown();
	ForEachAllocator([](auto &alloc, const char *) { alloc.Shutdown(); });
}

void R_PurgeTriSurfData(frameData_t *frame) {
	// The waiting surfaces go first: their arrays may be the last ones in a base block, and only
	// an empty block can be given back by the pass below.
	R_FreeDeferredTriSurfs(frame);
	ForEachAllocator([](auto &alloc, const char *) { alloc.FreeEmptyBaseBlocks(); });
}

// [SECTION] Memory accounting

int R_TriSurfMemory(const srfTriangles_t *tri) {
	// LIGHT_TRIS_NOT_BUILT is a marker value and not a surface, so it has to be ruled out before a
	// field is read.
	if (tri == nullptr || tri == LIGHT_TRIS_NOT_BUILT) {
		return 0;
	}
	const srfTriangles_t *ambient = tri->ambientSurface;
	int total = 0;
	if (tri->shadowVertexes != nullptr) {
		total += tri->numVerts * static_cast<int>(sizeof(shadowCache_t));
	} else if (tri->verts != nullptr && (ambient == nullptr || tri->verts != ambient->verts)) {
		// Vertices borrowed from the ambient surface are charged to that surface, so adding up
		// both does not count the array twice. The index test below follows the same rule.
		total += tri->numVerts * static_cast<int>(sizeof(zxDrawVert));
	}
	if (tri->facePlanes != nullptr) {
		// One plane per triangle: 36 indexes make 12 planes.
		total += tri->numIndexes / 3 * static_cast<int>(sizeof(zxPlane));
	}
	if (tri->indexes != nullptr && (ambient == nullptr || tri->indexes != ambient->indexes)) {
		total += tri->numIndexes * static_cast<int>(sizeof(glIndex_t));
	}
	if (tri->silIndexes != nullptr) {
		total += tri->numIndexes * static_cast<int>(sizeof(glIndex_t));
	}
	if (tri->silEdges != nullptr) {
		total += tri->numSilEdges * static_cast<int>(sizeof(silEdge_t));
	}
	if (tri->dominantTris != nullptr) {
		total += tri->numVerts * static_cast<int>(sizeof(dominantTri_t));
	}
	if (tri->mirroredVerts != nullptr) {
		total += tri->numMirroredVerts * static_cast<int>(sizeof(int));
	}
	if (tri->dupVerts != nullptr) {
		// Each duplicate is stored as a pair of ints, hence the factor of two.
		total += tri->numDupVerts * 2 * static_cast<int>(sizeof(int));
	}
	return total + static_cast<int>(sizeof(srfTriangles_t));
}

// A deform info holds topology and no vertex array. Its per-vertex data is sized by
// numOutputVerts, which includes the mirrored copies, and not by numSourceVerts.
int R_DeformInfoMemoryUsed(const deformInfo_t *deform) {
	int total = static_cast<int>(sizeof(deformInfo_t));
	if (deform->indexes != nullptr) {
		total += deform->numIndexes * static_cast<int>(sizeof(glIndex_t));
	}
	if (deform->silIndexes != nullptr) {
		total += deform->numIndexes * static_cast<int>(sizeof(glIndex_t));
	}
	if (deform->silEdges != nullptr) {
		total += deform->numSilEdges * static_cast<int>(sizeof(silEdge_t));
	}
	if (deform->dominantTris != nullptr) {
		total += deform->numOutputVerts * static_cast<int>(sizeof(dominantTri_t));
	}
	if (deform->mirroredVerts != nullptr) {
		total += deform->numMirroredVerts * static_cast<int>(sizeof(int));
	}
	if (deform->dupVerts != nullptr) {
		total += deform->numDupVerts * 2 * static_cast<int>(sizeof(int));
	}
	return total;
}

// Records are counted by how many are allocated, while the arrays are counted by the base blocks
// behind them, free space included. The total is therefore larger than the sum of what the
// surfaces use.
void R_ShowTriSurfMemory_f(const zxCmdArgs &args) {
	const size_t records = static_cast<size_t>(srfTrianglesAllocator.GetAllocCount()) * sizeof(srfTriangles_t);
	common->Printf("%6zd kB in %d triangle surfaces\n", static_cast<ptrdiff_t>(records >> 10),
				   srfTrianglesAllocator.GetAllocCount());
	size_t total = records;
	ForEachAllocator([&total](auto &alloc, const char *what) {
		PrintAllocator(alloc, what);
		total += static_cast<size_t>(alloc.GetBaseBlockMemory());
	});
	common->Printf("%6zu kB total triangle memory\n", total >> 10);
}

// [SECTION] Freeing

void R_FreeStaticTriSurfVertexCaches(srfTriangles_t *tri) {
	// Which vertex cache may be released depends on ownership: a surface with an ambient surface
	// gives up its lighting cache, one without gives up its ambient cache. Released pointers are
	// cleared, so a second call finds nothing to do.
	if (tri->ambientSurface != nullptr) {
		// The ambient cache is the ambient surface's.
		if (tri->lightingCache != nullptr) {
			vertexCache.Free(tri->lightingCache);
			tri->lightingCache = nullptr;
		}
	} else if (tri->ambientCache != nullptr) {
		vertexCache.Free(tri->ambientCache);
		tri->ambientCache = nullptr;
	}
	if (tri->indexCache != nullptr) {
		vertexCache.Free(tri->indexCache);
		tri->indexCache = nullptr;
	}
	// A shadow volume that owns neither array uses a cache it does not own.
	if (tri->shadowCache != nullptr && (tri->shadowVertexes != nullptr || tri->verts != nullptr)) {
		vertexCache.Free(tri->shadowCache);
		tri->shadowCache = nullptr;
	}
}

void R_ReallyFreeStaticTriSurf(srfTriangles_t *tri) {
	if (tri == nullptr) {
		return;
	}
	// The caches must go first, since the ownership test for the shadow cache looks at verts and
	// shadowVertexes, which are still intact here.
	R_FreeStaticTriSurfVertexCaches(tri);
	const srfTriangles_t *ambient = tri->ambientSurface;
	// Borrowed vertices are recognised by comparing pointers with the ambient surface. That record
	// is read here, so it must still be valid when a surface that refers to it is released.
	if (tri->verts != nullptr && (ambient == nullptr || tri->verts != ambient->verts)) {
		triVertexAllocator.Free(tri->verts);
	}
	// The topology of a deformed surface belongs to its deformInfo_t and may be in use by other
	// surfaces. Only vertices, planes, shadow vertices and the record itself are released for it.
	if (!tri->deformedSurface) {
		if (tri->indexes != nullptr && (ambient == nullptr || tri->indexes != ambient->indexes)) {
			triIndexAllocator.Free(tri->indexes);
		}
		if (tri->silIndexes != nullptr) {
			triSilIndexAllocator.Free(tri->silIndexes);
		}
		if (tri->silEdges != nullptr) {
			triSilEdgeAllocator.Free(tri->silEdges);
		}
		if (tri->dominantTris != nullptr) {
			triDominantTrisAllocator.Free(tri->dominantTris);
		}
		if (tri->mirroredVerts != nullptr) {
			triMirroredVertAllocator.Free(tri->mirroredVerts);
		}
		if (tri->dupVerts != nullptr) {
			triDupVertAllocator.Free(tri->dupVerts);
		}
	}
	if (tri->facePlanes != nullptr) {
		triPlaneAllocator.Free(tri->facePlanes);
	}
	if (tri->shadowVertexes != nullptr) {
		triShadowVertexAllocator.Free(tri->shadowVertexes);
	}
	// The record goes back last, because the steps above read their pointers from it.
	srfTrianglesAllocator.Free(tri);
}

// Queues the surface on the current frame instead of releasing it, so its memory stays valid until
// R_FreeDeferredTriSurfs runs. Without frame data there is no list to wait on and the release is
// immediate.
void R_FreeStaticTriSurf(srfTriangles_t *tri) {
	if (tri == nullptr) {
		return;
	}
	// Queuing a surface twice would corrupt the list and release its arrays twice, so this is
	// fatal.
	if (IsDeferred(tri)) {
		common->FatalError("R_FreeStaticTriSurf: freed a freed triangle");
	}
	if (frameData == nullptr) {
		R_ReallyFreeStaticTriSurf(tri);
		return;
	}
	// Appends at the tail. After A and then B are freed, first is A, A links to B and last is B;
	// freeing A again is caught by its link, and freeing B again by the tail pointer.
	tri->nextDeferredFree = nullptr;
	if (frameData->lastDeferredFreeTriSurf != nullptr) {
		frameData->lastDeferredFreeTriSurf->nextDeferredFree = tri;
	} else {
		frameData->firstDeferredFreeTriSurf = tri;
	}
	frameData->lastDeferredFreeTriSurf = tri;
}

void R_FreeDeferredTriSurfs(frameData_t *frame) {
	if (frame == nullptr) {
		return;
	}
	srfTriangles_t *next;
	for (srfTriangles_t *tri = frame->firstDeferredFreeTriSurf; tri != nullptr; tri = next) {
		// The link is read before the release, since the record returns to the pool and its
		// contents can no longer be relied on.
		next = tri->nextDeferredFree;
		R_ReallyFreeStaticTriSurf(tri);
	}
	// Both ends are cleared together. A stale tail would make the next R_FreeStaticTriSurf write
	// its link into a released record.
	frame->firstDeferredFreeTriSurf = nullptr;
	frame->lastDeferredFreeTriSurf = nullptr;
}

// Points the surface at the shared topology without copying it, so the deform info must outlive
// the surface. Arrays the surface already holds are overwritten and not released here. The
// vertices are left to the caller, who needs room for numOutputVerts of them.
void R_UseDeformInfo(srfTriangles_t *tri, const deformInfo_t *deformInfo) {
	tr.pc.c_deformedSurfaces++;
	tr.pc.c_deformedVerts += deformInfo->numOutputVerts;
	tr.pc.c_deformedIndexes += deformInfo->numIndexes;
	// This flag is what keeps R_ReallyFreeStaticTriSurf from releasing the borrowed arrays.
	tri->deformedSurface = true;
	tri->numIndexes = deformInfo->numIndexes;
	tri->indexes = deformInfo->indexes;
	tri->silIndexes = deformInfo->silIndexes;
	tri->numMirroredVerts = deformInfo->numMirroredVerts;
	tri->mirroredVerts = deformInfo->mirroredVerts;
	tri->numDupVerts = deformInfo->numDupVerts;
	tri->dupVerts = deformInfo->dupVerts;
	tri->numSilEdges = deformInfo->numSilEdges;
	tri->silEdges = deformInfo->silEdges;
	tri->dominantTris = deformInfo->dominantTris;
	tri->numVerts = deformInfo->numOutputVerts;
}

// Releases the arrays that surfaces set up by R_UseDeformInfo point to, so those surfaces have to
// be gone or no longer in use.
void R_FreeDeformInfo(deformInfo_t *deformInfo) {
	triIndexAllocator.Free(deformInfo->indexes);
	triSilIndexAllocator.Free(deformInfo->silIndexes);
	triSilEdgeAllocator.Free(deformInfo->silEdges);
	triDominantTrisAllocator.Free(deformInfo->dominantTris);
	triMirroredVertAllocator.Free(deformInfo->mirroredVerts);
	triDupVertAllocator.Free(deformInfo->dupVerts);
	R_StaticFree(deformInfo);
}

// Ownership is not tested in this function or the next two: call them only for a surface that owns
// the array, not for one sharing it with an ambient surface or a deform info.
void R_FreeStaticTriSurfSilIndexes(srfTriangles_t *tri) {
	triSilIndexAllocator.Free(tri->silIndexes);
	tri->silIndexes = nullptr;
}

void R_FreeStaticTriSurfIndexes(srfTriangles_t *tri) {
	triIndexAllocator.Free(tri->indexes);
	tri->indexes = nullptr;
}

void R_FreeStaticTriSurfSilEdges(srfTriangles_t *tri) {
	triSilEdgeAllocator.Free(tri->silEdges);
	tri->silEdges = nullptr;
	tri->numSilEdges = 0;
}

// [SECTION] Allocation

srfTriangles_t *R_AllocStaticTriSurf() {
	srfTriangles_t *tri = srfTrianglesAllocator.Alloc();
	// Zeroing gives the state the rest of the code tests for: null arrays, zero counts, no ambient
	// surface, nothing calculated and no deferred link.
	memset(tri, 0, sizeof(*tri));
	return tri;
}

// This and most of its siblings set only the pointer. The caller stores the count, and must first
// release an array the surface already owns, or it is lost.
void R_AllocStaticTriSurfVerts(srfTriangles_t *tri, int numVerts) {
	tri->verts = triVertexAllocator.Alloc(numVerts);
}

void R_AllocStaticTriSurfIndexes(srfTriangles_t *tri, int numIndexes) {
	tri->indexes = triIndexAllocator.Alloc(numIndexes);
}

void R_AllocStaticTriSurfShadowVerts(srfTriangles_t *tri, int numVerts) {
	tri->shadowVertexes = triShadowVertexAllocator.Alloc(numVerts);
}

void R_AllocStaticTriSurfPlanes(srfTriangles_t *tri, int numIndexes) {
	// Unlike the other allocation functions, this one replaces existing planes, so it can be
	// called again on the same surface.
	if (tri->facePlanes != nullptr) {
		triPlaneAllocator.Free(tri->facePlanes);
	}
	tri->facePlanes = triPlaneAllocator.Alloc(numIndexes / 3);
}

void R_AllocStaticTriSurfSilIndexes(srfTriangles_t *tri, int numIndexes) {
	tri->silIndexes = triSilIndexAllocator.Alloc(numIndexes);
}

void R_AllocStaticTriSurfSilEdges(srfTriangles_t *tri, int numSilEdges) {
	tri->silEdges = triSilEdgeAllocator.Alloc(numSilEdges);
}

void R_AllocStaticTriSurfDominantTris(srfTriangles_t *tri, int numVerts) {
	tri->dominantTris = triDominantTrisAllocator.Alloc(numVerts);
}

void R_AllocStaticTriSurfMirroredVerts(srfTriangles_t *tri, int numMirroredVerts) {
	tri->mirroredVerts = triMirroredVertAllocator.Alloc(numMirroredVerts);
}

void R_AllocStaticTriSurfDupVerts(srfTriangles_t *tri, int numDupVerts) {
	// Takes the number of pairs and allocates two ints for each.
	tri->dupVerts = triDupVertAllocator.Alloc(numDupVerts * 2);
}

// The array may move when resized, so pointers to old vertices must be fetched again afterwards.
// numVerts in the surface is not changed here.
void R_ResizeStaticTriSurfVerts(srfTriangles_t *tri, int numVerts) {
	tri->verts = triVertexAllocator.Resize(tri->verts, numVerts);
}

void R_ResizeStaticTriSurfIndexes(srfTriangles_t *tri, int numIndexes) {
	tri->indexes = triIndexAllocator.Resize(tri->indexes, numIndexes);
}

void R_ResizeStaticTriSurfShadowVerts(srfTriangles_t *tri, int numVerts) {
	tri->shadowVertexes = triShadowVertexAllocator.Resize(tri->shadowVertexes, numVerts);
}

// Shares the array instead of copying it. Releasing recognises a shared array only by comparison
// with ambientSurface, so the reference has to be the surface that tri->ambientSurface points to.
void R_ReferenceStaticTriSurfVerts(srfTriangles_t *tri, const srfTriangles_t *reference) {
	tri->verts = reference->verts;
}

void R_ReferenceStaticTriSurfIndexes(srfTriangles_t *tri, const srfTriangles_t *reference) {
	tri->indexes = reference->indexes;
}

// [SECTION] Geometry services

srfTriangles_t *R_CopyStaticTriSurf(const srfTriangles_t *tri) {
	// Only vertices and indexes are copied. Planes, silhouette data, duplicates and the calculated
	// flags start out empty and must be derived again for the copy.
	srfTriangles_t *newTri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfVerts(newTri, tri->numVerts);
	R_AllocStaticTriSurfIndexes(newTri, tri->numIndexes);
	newTri->numVerts = tri->numVerts;
	newTri->numIndexes = tri->numIndexes;
	if (newTri->verts != nullptr) {
		memcpy(newTri->verts, tri->verts, static_cast<size_t>(tri->numVerts) * sizeof(zxDrawVert));
	}
	if (newTri->indexes != nullptr) {
		memcpy(newTri->indexes, tri->indexes, static_cast<size_t>(tri->numIndexes) * sizeof(glIndex_t));
	}
	return newTri;
}

srfTriangles_t *R_MergeSurfaceList(const srfTriangles_t **surfaces, int numSurfaces) {
	int totalVerts = 0;
	int totalIndexes = 0;
	// A first pass adds up the sizes, so that each array is allocated once at its final size.
	for (int i = 0; i < numSurfaces; i++) {
		totalVerts += surfaces[i]->numVerts;
		totalIndexes += surfaces[i]->numIndexes;
	}
	srfTriangles_t *newTri = R_AllocStaticTriSurf();
	newTri->numVerts = totalVerts;
	newTri->numIndexes = totalIndexes;
	R_AllocStaticTriSurfVerts(newTri, totalVerts);
	R_AllocStaticTriSurfIndexes(newTri, totalIndexes);
	if ((totalVerts > 0 && newTri->verts == nullptr) || (totalIndexes > 0 && newTri->indexes == nullptr)) {
		// A failed array is an empty one.
		newTri->numVerts = newTri->verts != nullptr ? totalVerts : 0;
		newTri->numIndexes = 0;
		return newTri;
	}
	int vertBase = 0;
	int indexBase = 0;
	for (int i = 0; i < numSurfaces; i++) {
		const srfTriangles_t *tri = surfaces[i];
		// An empty surface may have a null vertex pointer, which must not be passed to memcpy.
		if (tri->numVerts > 0) {
			memcpy(newTri->verts + vertBase, tri->verts, static_cast<size_t>(tri->numVerts) * sizeof(zxDrawVert));
		}
		for (int j = 0; j < tri->numIndexes; j++) {
			// Indexes are shifted by the number of vertices already placed. When two quads of 4
			// vertices are merged, index 0 of the second becomes 4 and its index 3 becomes 7.
			newTri->indexes[indexBase + j] = vertBase + tri->indexes[j];
		}
		vertBase += tri->numVerts;
		indexBase += tri->numIndexes;
	}
	return newTri;
}

srfTriangles_t *R_MergeTriangles(const srfTriangles_t *tri1, const srfTriangles_t *tri2) {
	const srfTriangles_t *list[2] = { tri1, tri2 };
	return R_MergeSurfaceList(list, 2);
}

void R_BoundTriSurf(srfTriangles_t *tri) {
	SIMDProcessor->MinMax(tri->bounds[0], tri->bounds[1], tri->verts, tri->numVerts);
}

// Turns the surface inside out. Swapping the first two corners reverses the winding, (0, 1, 2)
// becoming (1, 0, 2), and the normals are negated to match. Planes, silIndexes and silEdges are
// not touched, so derive them after this call.
void R_ReverseTriangles(srfTriangles_t *tri) {
	for (int i = 0; i < tri->numVerts; i++) {
		tri->verts[i].normal = -tri->verts[i].normal;
	}
	for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
		const glIndex_t temp = tri->indexes[i + 0];
		tri->indexes[i + 0] = tri->indexes[i + 1];
		tri->indexes[i + 1] = temp;
	}
}

// The later steps use indexes to address arrays without checks of their own, so this runs before
// them. The counts are tested first because the loop depends on them; a surface with no indexes
// passes.
void R_RangeCheckIndexes(const srfTriangles_t *tri) {
	if (tri->numIndexes < 0) {
		common->Error("R_RangeCheckIndexes: numIndexes < 0");
	}
	if (tri->numVerts < 0) {
		common->Error("R_RangeCheckIndexes: numVerts < 0");
	}
	if (tri->numIndexes % 3) {
		common->Error("R_RangeCheckIndexes: numIndexes %% 3");
	}
	for (int i = 0; i < tri->numIndexes; i++) {
		if (tri->indexes[i] < 0 || tri->indexes[i] >= tri->numVerts) {
			common->Error("R_RangeCheckIndexes: index out of range");
		}
	}
}
