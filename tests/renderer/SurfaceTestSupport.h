#ifndef NORV_TESTS_RENDERER_SURFACETESTSUPPORT_H
#define NORV_TESTS_RENDERER_SURFACETESTSUPPORT_H

// One unit quad in the xy plane as a triangle surface, with its vertices in the vertex
// cache when asked. The cache clears the surface's handle when it is shut down, so the quad
// must outlive the cache's shutdown (a fixture member, or a record kept for a whole run).

#include "renderer/RenderLocal.h"

struct zxTestQuad {
	zxDrawVert verts[4];
	glIndex_t indexes[6] = { 0, 1, 2, 2, 1, 3 };
	srfTriangles_t tri = {};

	zxTestQuad() {
		const float xy[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
		for (int i = 0; i < 4; i++) {
			verts[i] = zxDrawVert();
			verts[i].xyz.Set(xy[i][0], xy[i][1], 0.0f);
			verts[i].st.Set(xy[i][0], xy[i][1]);
			verts[i].normal.Set(0, 0, 1);
		}
		tri.numVerts = 4;
		tri.verts = verts;
		tri.numIndexes = 6;
		tri.indexes = indexes;
	}
	zxTestQuad(const zxTestQuad &) = delete;
	zxTestQuad &operator=(const zxTestQuad &) = delete;

	// The vertices into a static buffer of the vertex cache.
	void Cache() { vertexCache.Alloc(verts, sizeof(verts), &tri.ambientCache); }
};

#endif
