// Subview culling and the shadow scissor against the bare work under them: the screen
// rectangle of where a light's box and an entity's shadow in it meet against projecting the
// light box's 8 corners; and the precise cull of an N-triangle wall shown through a mirror
// against transforming, clipping and projecting the same triangles with plain loops.

#include <cmath>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "renderer/RenderLocal.h"
#include "tests/support/TestView.h"

namespace {

// The render system, an empty world and a 640 x 480 view from the origin down +x.
struct SubviewRun {
	SubviewRun() {
		zxBench::StartRendererOnce("subviewbench", "_default { { map _default } }\n");
		world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
		world->InitFromMap("");
		view = zxNewTestView(world);
		tr.viewDef = view;
		R_SetViewMatrix(view);
		R_SetupViewFrustum(view);
		R_SetupProjection(view);
	}
	~SubviewRun() {
		tr.viewDef = nullptr;
		tr.FreeRenderWorld(world);
		tr.Shutdown();
	}
	zxRenderWorldLocal *world;
	viewDef_t *view;
};

// A light box ahead of the eye and a box beside the light that casts its shadow into it.
struct ShadowCase {
	ShadowCase() {
		tri.bounds = zxBounds(zxVec3(150, -50, -50), zxVec3(250, 50, 50));
		light.frustumTris = &tri;
		light.viewLight = &vLight;
		light.globalLightOrigin.Set(200, 0, 0);
		vLight.scissorRect.x1 = 0;
		vLight.scissorRect.y1 = 0;
		vLight.scissorRect.x2 = 639;
		vLight.scissorRect.y2 = 479;
		entity.referenceBounds = zxBounds(zxVec3(-10, -10, -10), zxVec3(10, 10, 10));
		R_AxisToModelMatrix(mat3_identity, zxVec3(200, 20, 0), entity.modelMatrix);
	}
	srfTriangles_t tri = {};
	viewLight_t vLight = {};
	zxRenderLightLocal light;
	zxRenderEntityLocal entity;
};

void BM_CalcIntersectionScissor(benchmark::State &state) {
	SubviewRun run;
	ShadowCase c;
	for (auto _ : state) {
		zxScreenRect r = R_CalcIntersectionScissor(&c.light, &c.entity, run.view);
		benchmark::DoNotOptimize(r);
	}
}

void BM_LightBoxScissor(benchmark::State &state) {
	SubviewRun run;
	ShadowCase c;
	for (auto _ : state) {
		zxScreenRect r = zxRectOfBox(c.tri.bounds);
		r.Intersect(c.vLight.scissorRect);
		benchmark::DoNotOptimize(r);
	}
}

// A wall of about n triangles at x = 200 facing the eye, wider than the view so that the
// triangles at its sides are clipped.
struct Wall {
	Wall(const viewDef_t *view, int n) {
		const int cells = std::max(1, static_cast<int>(std::sqrt(n / 2.0)));
		verts.resize(static_cast<size_t>((cells + 1) * (cells + 1)));
		const float step = 600.0f / static_cast<float>(cells);
		for (int z = 0; z <= cells; z++) {
			for (int y = 0; y <= cells; y++) {
				zxDrawVert &v = verts[static_cast<size_t>(z * (cells + 1) + y)];
				v.Clear();
				v.xyz.Set(200, -300 + step * static_cast<float>(y), -300 + step * static_cast<float>(z));
			}
		}
		for (int z = 0; z < cells; z++) {
			for (int y = 0; y < cells; y++) {
				const int v = z * (cells + 1) + y;
				const int quad[6] = { v, v + 1, v + cells + 1, v + 1, v + cells + 2, v + cells + 1 };
				for (int k : quad) {
					indexes.push_back(static_cast<glIndex_t>(k));
				}
			}
		}
		tri.verts = verts.data();
		tri.numVerts = static_cast<int>(verts.size());
		tri.indexes = indexes.data();
		tri.numIndexes = static_cast<int>(indexes.size());
		R_AxisToModelMatrix(mat3_identity, vec3_origin, space.modelMatrix);
		myGlMultMatrix(space.modelMatrix, view->worldSpace.modelViewMatrix, space.modelViewMatrix);
		surf.geo = &tri;
		surf.space = &space;
		// Facing the eye, or the cull stops at the first triangle.
		zxBounds ndc;
		if (R_PreciseCullSurface(&surf, ndc)) {
			for (size_t i = 0; i + 2 < indexes.size(); i += 3) {
				std::swap(indexes[i + 1], indexes[i + 2]);
			}
		}
	}
	std::vector<zxDrawVert> verts;
	std::vector<glIndex_t> indexes;
	srfTriangles_t tri = {};
	viewEntity_t space = {};
	drawSurf_t surf = {};
};

void BM_PreciseCullSurface(benchmark::State &state) {
	SubviewRun run;
	Wall wall(run.view, static_cast<int>(state.range(0)));
	for (auto _ : state) {
		zxBounds ndc;
		const bool culled = R_PreciseCullSurface(&wall.surf, ndc);
		benchmark::DoNotOptimize(culled);
		benchmark::DoNotOptimize(ndc);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same triangles: each vertex to clip space, each triangle clipped against w and the four
// side planes in clip space, the remaining points divided and bounded.
void BM_PlainClipProject(benchmark::State &state) {
	SubviewRun run;
	Wall wall(run.view, static_cast<int>(state.range(0)));
	const float *mv = wall.space.modelViewMatrix;
	const float *pm = run.view->projectionMatrix;
	std::vector<zxVec4> clip(wall.verts.size());
	for (auto _ : state) {
		for (size_t i = 0; i < wall.verts.size(); i++) {
			const zxVec3 &p = wall.verts[i].xyz;
			float eye[4];
			for (int r = 0; r < 4; r++) {
				eye[r] = p.x * mv[r] + p.y * mv[4 + r] + p.z * mv[8 + r] + mv[12 + r];
			}
			for (int r = 0; r < 4; r++) {
				clip[i][r] = eye[0] * pm[r] + eye[1] * pm[4 + r] + eye[2] * pm[8 + r] + eye[3] * pm[12 + r];
			}
		}
		zxBounds ndc;
		ndc.Clear();
		for (size_t i = 0; i + 2 < wall.indexes.size(); i += 3) {
			zxVec4 poly[9], next[9];
			int n = 3;
			for (int k = 0; k < 3; k++) {
				poly[k] = clip[wall.indexes[i + static_cast<size_t>(k)]];
			}
			for (int plane = 0; plane < 4 && n > 0; plane++) {
				const int axis = plane / 2;
				const float sign = (plane & 1) ? -1.0f : 1.0f;
				int m = 0;
				for (int k = 0; k < n; k++) {
					const zxVec4 &a = poly[k];
					const zxVec4 &b = poly[(k + 1) % n];
					const float da = a.w - sign * a[axis];
					const float db = b.w - sign * b[axis];
					if (da >= 0.0f) {
						next[m++] = a;
					}
					if ((da >= 0.0f) != (db >= 0.0f)) {
						next[m++] = a + (b - a) * (da / (da - db));
					}
				}
				n = m;
				for (int k = 0; k < n; k++) {
					poly[k] = next[k];
				}
			}
			for (int k = 0; k < n; k++) {
				if (poly[k].w > 0.0f) {
					ndc.AddPoint(poly[k].ToVec3() / poly[k].w);
				}
			}
		}
		benchmark::DoNotOptimize(ndc);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_CalcIntersectionScissor);
BENCHMARK(BM_LightBoxScissor);
BENCHMARK(BM_PreciseCullSurface)->Arg(100)->Arg(2000);
BENCHMARK(BM_PlainClipProject)->Arg(100)->Arg(2000);
NORV_BENCH_RATIO(BM_CalcIntersectionScissor, BM_LightBoxScissor);
NORV_BENCH_RATIO(BM_PreciseCullSurface, BM_PlainClipProject);
