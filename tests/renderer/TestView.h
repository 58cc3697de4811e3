#ifndef NORV_TESTS_RENDERER_TESTVIEW_H
#define NORV_TESTS_RENDERER_TESTVIEW_H

// A hand-built 3D view for back-end tests, with or without a context: one world space with
// identity matrices over a 640 x 480 viewport, and quads of a material with their registers
// evaluated and their vertices in the vertex cache.

#include <vector>

#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/VertexCache.h"

struct zxTestQuad {
	zxDrawVert verts[4];
	glIndex_t indexes[6] = { 0, 2, 1, 0, 3, 2 }; // wound as the engine's front faces
	srfTriangles_t tri = {};
	drawSurf_t surf = {};
	std::vector<float> regs;
};

inline void zxInitTestView(viewDef_t &view, viewEntity_t &space) {
	view.viewport.x2 = 639;
	view.viewport.y2 = 479;
	view.scissor = view.viewport;
	for (int i = 0; i < 16; i++) {
		const float one = (i % 5 == 0) ? 1.0f : 0.0f;
		view.projectionMatrix[i] = one;
		space.modelMatrix[i] = one;
		space.modelViewMatrix[i] = one;
	}
	view.worldSpace = space;
	view.viewEntitys = &space;
}

// The quad from (x0, y0) to (x1, y1) at z 0, texture coordinates 0 to 1 across it.
inline drawSurf_t *zxFillTestQuad(zxTestQuad &q, const zxMaterial *m, const viewDef_t &view, const viewEntity_t &space,
								  float x0, float y0, float x1, float y1) {
	const float xy[4][2] = { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } };
	const float st[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
	for (int i = 0; i < 4; i++) {
		q.verts[i].Clear();
		q.verts[i].xyz.Set(xy[i][0], xy[i][1], 0);
		q.verts[i].st.Set(st[i][0], st[i][1]);
	}
	q.tri.verts = q.verts;
	q.tri.numVerts = 4;
	q.tri.indexes = q.indexes;
	q.tri.numIndexes = 6;
	q.tri.ambientCache = vertexCache.AllocFrameTemp(q.verts, sizeof(q.verts));
	q.regs.assign(m->GetNumRegisters() + 1, 0.0f);
	float parms[MAX_ENTITY_SHADER_PARMS] = { 1, 1, 1, 1 };
	m->EvaluateRegisters(q.regs.data(), parms, &view);
	q.surf.geo = &q.tri;
	q.surf.space = &space;
	q.surf.material = m;
	q.surf.shaderRegisters = q.regs.data();
	q.surf.scissorRect = view.scissor;
	return &q.surf;
}

#endif
