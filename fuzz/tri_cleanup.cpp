// Surface preparation. Input: a flags byte, a vertex count byte-pair, that many vertices of
// five floats (position, st), then 32-bit indexes to the end. Flag bits: 1 normals from the
// geometry, 2 silhouette edges, 4 unsmoothed tangents, 8 indexes taken modulo the vertex
// count (so most inputs reach past the range check), 16 the deform info as well. A
// refused index list ends with an error, which is a correct answer; a crash, a read outside
// an array or a fatal error is not.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "renderer/RenderLocal.h"

namespace {

void Start() {
	static const bool started = [] {
		FuzzInitHosts();
		// r_useSilRemap reads its default only once registered.
		FuzzStartCommandLayer(false, [] { R_ShutdownTriSurfData(); });
		R_InitTriSurfData();
		return true;
	}();
	(void)started;
}

const int MAX_VERTS = 4096;
const int MAX_INDEXES = 3 * 8192;
const size_t VERT_BYTES = 5 * 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Start();
	if (size < 3) {
		return 0;
	}
	const uint8_t flags = data[0];
	int numVerts = (data[1] | (data[2] << 8)) % (MAX_VERTS + 1);
	size_t pos = 3;
	numVerts = static_cast<int>(std::min<size_t>(static_cast<size_t>(numVerts), (size - pos) / VERT_BYTES));
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	tri->numVerts = numVerts;
	R_AllocStaticTriSurfVerts(tri, numVerts);
	for (int i = 0; i < numVerts; i++, pos += VERT_BYTES) {
		float f[5];
		memcpy(f, data + pos, sizeof(f));
		tri->verts[i].Clear();
		tri->verts[i].xyz.Set(f[0], f[1], f[2]);
		tri->verts[i].st.Set(f[3], f[4]);
		tri->verts[i].normal.Set(0, 0, 1);
	}
	const int numIndexes = static_cast<int>(std::min<size_t>((size - pos) / 4, MAX_INDEXES));
	tri->numIndexes = numIndexes;
	R_AllocStaticTriSurfIndexes(tri, numIndexes);
	for (int i = 0; i < numIndexes; i++, pos += 4) {
		int32_t index;
		memcpy(&index, data + pos, 4);
		if ((flags & 8) && numVerts > 0) {
			index = static_cast<int32_t>(static_cast<uint32_t>(index) % static_cast<uint32_t>(numVerts));
		}
		tri->indexes[i] = index;
	}
	try {
		if (flags & 16) {
			deformInfo_t *deform = R_BuildDeformInfo(tri->numVerts, tri->verts, tri->numIndexes, tri->indexes,
													 (flags & 4) != 0);
			R_FreeDeformInfo(deform);
		}
		R_CleanupTriangles(tri, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0);
		R_RemoveDuplicatedTriangles(tri);
		R_RemoveUnusedVerts(tri);
	} catch (const zxException &) {
	}
	R_ReallyFreeStaticTriSurf(tri);
	return 0;
}
