// The map compiler's shadow optimiser: the input is read as a level (2 to 5), a light origin
// and up to 512 caster triangles within 1024 of the origin, as the renderer hands a frustum's
// front caps over, with a far plane 4096 below the light. The caps and silhouettes come back,
// then go through the tidying of a joined volume in the renderer's layout. A reported error
// is a correct answer; otherwise every index of both lies within its vertexes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/StandIns.h"
#include "fuzz/support/FuzzHost.h"
#include "renderer/Model.h"
#include "renderer/RenderLocal.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/Heap.h"

namespace {

const int MAX_TRIS = 512;

float Coord(const uint8_t *b) {
	return static_cast<float>(static_cast<int16_t>(b[0] | (b[1] << 8))) / 32.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	static bool started = false;
	if (!started) {
		started = true;
		R_InitTriSurfData();
	}
	if (size < 7) {
		return 0;
	}
	ResetDmapGlobals();
	dmapGlobals.mapPlanes.Clear();
	dmapGlobals.shadowOptLevel = static_cast<shadowOptLevel_t>(SO_CULL_OCCLUDED + data[0] % 4);
	const zxVec3 light(Coord(data + 1), Coord(data + 3), Coord(data + 5));
	std::vector<zxVec4> verts;
	std::vector<glIndex_t> indexes;
	for (size_t at = 7; at + 18 <= size && indexes.size() < MAX_TRIS * 3; at += 18) {
		for (int k = 0; k < 3; k++) {
			indexes.push_back(static_cast<glIndex_t>(verts.size()));
			verts.emplace_back(Coord(data + at + k * 6), Coord(data + at + k * 6 + 2), Coord(data + at + k * 6 + 4), 1.0f);
		}
	}
	const zxPlane farPlane(0, 0, 1, 4096 - light.z);
	optimizedShadow_t shadow = {};
	srfTriangles_t *tri = nullptr;
	try {
		shadow = DmapSuperOptimizeOccluders(verts.data(), indexes.data(), static_cast<int>(indexes.size()), farPlane, light);
		if (!(shadow.totalIndexes == shadow.numFrontCapIndexes + shadow.numRearCapIndexes + shadow.numSilPlaneIndexes)) {
			__builtin_trap();
		}
		for (int i = 0; i < shadow.totalIndexes; i++) {
			if (!(shadow.indexes[i] >= 0 && shadow.indexes[i] < shadow.numVerts)) {
			__builtin_trap();
		}
		}
		// the joined layout: silhouettes, rear caps, front caps
		tri = R_AllocStaticTriSurf();
		tri->numVerts = shadow.numVerts;
		R_AllocStaticTriSurfShadowVerts(tri, tri->numVerts);
		for (int i = 0; i < shadow.numVerts; i++) {
			tri->shadowVertexes[i].xyz.Set(shadow.verts[i].x, shadow.verts[i].y, shadow.verts[i].z, 1.0f);
		}
		R_AllocStaticTriSurfIndexes(tri, shadow.totalIndexes);
		const int front = shadow.numFrontCapIndexes;
		const int rear = shadow.numRearCapIndexes;
		int n = 0;
		for (int i = front + rear; i < shadow.totalIndexes; i++) {
			tri->indexes[n++] = shadow.indexes[i];
		}
		tri->numShadowIndexesNoCaps = n;
		for (int i = front; i < front + rear; i++) {
			tri->indexes[n++] = shadow.indexes[i];
		}
		tri->numShadowIndexesNoFrontCaps = n;
		for (int i = 0; i < front; i++) {
			tri->indexes[n++] = shadow.indexes[i];
		}
		tri->numIndexes = n;
		DmapCleanupOptimizedShadowTris(tri);
		if (!(tri->numShadowIndexesNoCaps <= tri->numShadowIndexesNoFrontCaps &&
			   tri->numShadowIndexesNoFrontCaps <= tri->numIndexes)) {
			__builtin_trap();
		}
		for (int i = 0; i < tri->numIndexes; i++) {
			if (!(tri->indexes[i] >= 0 && tri->indexes[i] < tri->numVerts)) {
			__builtin_trap();
		}
		}
	} catch (const zxException &) {
	}
	if (tri != nullptr) {
		R_FreeStaticTriSurf(tri);
	}
	Mem_Free(shadow.verts);
	Mem_Free(shadow.indexes);
	FreeTJunctionHash();
	dmapGlobals.mapPlanes.Clear();
	return 0;
}
