// Drawing a 3D view, run under tests/support/with-xvfb. One view of 20 000 opaque triangles
// in 100 surfaces of one space, each surface in its own static vertex-cache buffer:
//   BM_DepthFill: the back end's view start and depth pass (RB_STD_FillDepthBuffer through the
//     vertex cache and the surface walkers) against BM_BareDepthTriangles, the same triangles
//     from one buffer object with one glDrawElements per surface, black, GL_LEQUAL.
//   BM_ShaderPasses: the depth pass and the material passes of the same view against
//     BM_BareTexturedTriangles, the bare depth pass and one textured pass on equal depth.
// Every iteration clears depth and stencil and ends with glFinish, so the driver's work is
// counted on both sides.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "framework/CVarSystem.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "tests/support/TestGL.h"

namespace {

const int SURFACES = 100;
const int GRID = 10;                                  // quads per side of a surface
const int SURFACE_VERTS = (GRID + 1) * (GRID + 1);    // 121
const int SURFACE_INDEXES = GRID * GRID * 6;          // 200 triangles
const int TRIANGLES = SURFACES * SURFACE_INDEXES / 3; // 20 000

// A window, the renderer over it and the view, made once.
struct ViewBench {
	std::string root;
	const zxMaterial *material = nullptr;
	viewDef_t view = {};
	viewEntity_t space = {};
	std::vector<srfTriangles_t> tris = std::vector<srfTriangles_t>(SURFACES);
	std::vector<drawSurf_t> surfs = std::vector<drawSurf_t>(SURFACES);
	std::vector<drawSurf_t *> list;
	std::vector<zxDrawVert> verts;      // every surface's vertices, one after the other
	std::vector<glIndex_t> indexes;     // each surface's own, into its own vertices
	std::vector<glIndex_t> bareIndexes; // the same, into the one buffer of all vertices
	GLuint bareBuffer = 0;

	ViewBench() {
		root = zxBench::StartWindowBase("drawviewbench", "_default { { map _default } }\n"
														 "bench/opaque { { map _white } }\n");
		std::string error;
		if (!StartTestGL(640, 480, error)) {
			fprintf(stderr, "%s\n", error.c_str());
			exit(1);
		}
		zxBench::StartRendererOnWindow();
		material = declManager->FindMaterial("bench/opaque");
		BuildView();
		BuildSurfaces();
	}

	~ViewBench() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}

	void BuildView() {
		renderView_t &rv = view.renderView;
		rv.width = 640;
		rv.height = 480;
		rv.fov_x = 90;
		rv.fov_y = 73.739795f;
		rv.viewaxis.Identity();
		view.viewport.x2 = 639;
		view.viewport.y2 = 479;
		view.scissor = view.viewport;
		R_SetViewMatrix(&view);
		R_SetupProjection(&view);
		space.modelMatrix[0] = space.modelMatrix[5] = space.modelMatrix[10] = space.modelMatrix[15] = 1;
		memcpy(space.modelViewMatrix, view.worldSpace.modelViewMatrix, sizeof(space.modelViewMatrix));
		space.scissorRect = view.scissor;
		view.viewEntitys = &space;
	}

	// A 10 x 10 tiling of the screen 100 units ahead, each surface a 10 x 10 grid of quads.
	void BuildSurfaces() {
		for (int s = 0; s < SURFACES; s++) {
			const float y0 = 100 - (s % 10) * 20.0f, z0 = 75 - (s / 10) * 15.0f;
			for (int j = 0; j <= GRID; j++) {
				for (int i = 0; i <= GRID; i++) {
					zxDrawVert v;
					v.Clear();
					v.xyz.Set(100, y0 - i * 2.0f, z0 - j * 1.5f);
					v.st.Set(i / static_cast<float>(GRID), j / static_cast<float>(GRID));
					verts.push_back(v);
				}
			}
		}
		for (int j = 0; j < GRID; j++) {
			for (int i = 0; i < GRID; i++) {
				const glIndex_t a = static_cast<glIndex_t>(j * (GRID + 1) + i), b = a + 1;
				const glIndex_t c = a + GRID + 1, d = c + 1;
				for (glIndex_t n : { a, b, d, a, d, c }) { // clockwise as seen
					indexes.push_back(n);
				}
			}
		}
		for (int s = 0; s < SURFACES; s++) {
			for (glIndex_t n : indexes) {
				bareIndexes.push_back(n + static_cast<glIndex_t>(s * SURFACE_VERTS));
			}
			srfTriangles_t &tri = tris[s];
			tri.numVerts = SURFACE_VERTS;
			tri.numIndexes = SURFACE_INDEXES;
			tri.verts = &verts[s * SURFACE_VERTS];
			tri.indexes = indexes.data();
			vertexCache.Alloc(tri.verts, SURFACE_VERTS * static_cast<int>(sizeof(zxDrawVert)), &tri.ambientCache);
			drawSurf_t &surf = surfs[s];
			surf.geo = &tri;
			surf.space = &space;
			surf.material = material;
			surf.shaderRegisters = material->ConstantRegisters();
			surf.scissorRect = view.scissor;
			surf.sort = material->GetSort();
			list.push_back(&surf);
		}
		view.drawSurfs = list.data();
		view.numDrawSurfs = view.maxDrawSurfs = SURFACES;

		qglGenBuffersARB(1, &bareBuffer);
		qglBindBufferARB(GL_ARRAY_BUFFER_ARB, bareBuffer);
		qglBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(verts.size() * sizeof(zxDrawVert)),
						 verts.data(), GL_STATIC_DRAW_ARB);
	}

	// The bare side's frame start: the view's matrices, viewport and cleared depth.
	void BareBegin() const {
		qglMatrixMode(GL_PROJECTION);
		qglLoadMatrixf(view.projectionMatrix);
		qglMatrixMode(GL_MODELVIEW);
		qglLoadMatrixf(space.modelViewMatrix);
		qglViewport(0, 0, 640, 480);
		qglScissor(0, 0, 640, 480);
		qglDepthMask(GL_TRUE);
		qglClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
		qglEnable(GL_DEPTH_TEST);
		qglDisable(GL_STENCIL_TEST);
		qglEnable(GL_CULL_FACE);
		qglCullFace(GL_FRONT);
		qglBindBufferARB(GL_ARRAY_BUFFER_ARB, bareBuffer);
		qglVertexPointer(3, GL_FLOAT, sizeof(zxDrawVert), reinterpret_cast<const void *>(0));
		qglTexCoordPointer(2, GL_FLOAT, sizeof(zxDrawVert), reinterpret_cast<const void *>(12));
	}

	void BareSurfaces() const {
		for (int s = 0; s < SURFACES; s++) {
			qglDrawElements(GL_TRIANGLES, SURFACE_INDEXES, GL_UNSIGNED_INT, &bareIndexes[s * SURFACE_INDEXES]);
		}
	}

	void BareDepth() const {
		qglDisable(GL_TEXTURE_2D);
		qglDisable(GL_BLEND);
		qglDepthFunc(GL_LEQUAL);
		qglColor4f(0, 0, 0, 1);
		BareSurfaces();
	}

	// The engine's frame start, and the GL state the bare side's changes leave unknown.
	void EngineBegin() {
		RB_SetDefaultGLState();
		backEnd.viewDef = &view;
		backEnd.depthFunc = GLS_DEPTHFUNC_EQUAL;
		RB_BeginDrawingView();
	}
};

ViewBench &TheView() {
	static ViewBench bench;
	return bench;
}

// One frame untimed first: the driver builds its code for each new state on first use.
void Frames(benchmark::State &state, void (*frame)(ViewBench &)) {
	ViewBench &b = TheView();
	frame(b);
	for (auto _ : state) {
		frame(b);
	}
	state.SetItemsProcessed(state.iterations() * TRIANGLES);
}

void BM_DepthFill(benchmark::State &state) {
	Frames(state, [](ViewBench &b) {
		b.EngineBegin();
		RB_STD_FillDepthBuffer(b.view.drawSurfs, b.view.numDrawSurfs);
		qglFinish();
	});
}

void BM_BareDepthTriangles(benchmark::State &state) {
	Frames(state, [](ViewBench &b) {
		b.BareBegin();
		b.BareDepth();
		qglFinish();
	});
}

void BM_ShaderPasses(benchmark::State &state) {
	Frames(state, [](ViewBench &b) {
		b.EngineBegin();
		RB_STD_FillDepthBuffer(b.view.drawSurfs, b.view.numDrawSurfs);
		RB_STD_DrawShaderPasses(b.view.drawSurfs, b.view.numDrawSurfs);
		qglFinish();
	});
}

void BM_BareTexturedTriangles(benchmark::State &state) {
	Frames(state, [](ViewBench &b) {
		b.BareBegin();
		b.BareDepth();
		qglEnable(GL_TEXTURE_2D);
		b.material->GetStage(0)->texture.image->Bind();
		qglDepthFunc(GL_EQUAL);
		qglDepthMask(GL_FALSE);
		qglColor4f(1, 1, 1, 1);
		b.BareSurfaces();
		qglFinish();
	});
}

} // namespace

BENCHMARK(BM_DepthFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDepthTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShaderPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTexturedTriangles)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_DepthFill, BM_BareDepthTriangles);
NORV_BENCH_RATIO(BM_ShaderPasses, BM_BareTexturedTriangles);
