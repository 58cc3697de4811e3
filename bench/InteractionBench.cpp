// Interactions against the bare work under them: the lit triangles of an N-triangle surface
// with their facing and cull bits against a plain loop of plane dot, compare and index copy
// over the same triangles; and a light meeting 1000 entities of its area against a plain
// loop of their boxes against its six planes.

#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "renderer/Material.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"
#include "tests/support/TestLight.h"

namespace {

// The render system and an emptied world with one lit material.
struct InteractionRun {
	InteractionRun() {
		zxBench::StartRendererOnce("interactionbench", "_default { { map _default } }\n"
													   "bench/lit { diffusemap _default }\n"
													   "bench/light { { map _default } }\n");
		world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
		world->InitFromMap("");
		model.InitEmpty("bench_grid");
	}
	~InteractionRun() {
		tr.FreeRenderWorld(world);
		// Its surfaces go back to the pools before they close.
		model.PurgeModel();
		tr.Shutdown();
	}

	// A grid of n triangles in rows of 64 quads at z = 0, every other row sloped away so
	// that about a quarter of the triangles turn their backs on a light above.
	srfTriangles_t *Grid(int n) {
		const int quads = (n + 1) / 2;
		const int cols = 64;
		const int rows = (quads + cols - 1) / cols;
		srfTriangles_t *tri = model.AllocSurfaceTriangles((rows + 1) * (cols + 1), quads * 6);
		for (int r = 0; r <= rows; r++) {
			for (int c = 0; c <= cols; c++) {
				zxDrawVert &v = tri->verts[r * (cols + 1) + c];
				v.Clear();
				v.xyz.Set(static_cast<float>(c) * 4.0f, static_cast<float>(r) * 4.0f, (r & 1) != 0 ? 6.0f : 0.0f);
			}
		}
		tri->numVerts = (rows + 1) * (cols + 1);
		int k = 0;
		for (int q = 0; q < quads; q++) {
			const int r = q / cols, c = q % cols;
			const int a = r * (cols + 1) + c, b = a + 1, d = a + cols + 1, e = d + 1;
			const int order[6] = { a, d, b, b, d, e };
			for (int j = 0; j < 6; j++) {
				tri->indexes[k++] = order[j];
			}
		}
		// An odd count leaves the last quad's second triangle out.
		tri->numIndexes = n * 3;
		R_BoundTriSurf(tri);
		R_DeriveFacePlanes(tri);
		return tri;
	}

	zxRenderWorldLocal *world;
	zxRenderModelStatic model;
};

renderLight_t PointLight(const zxVec3 &origin, float radius) {
	return TestPointLight(origin, radius, "bench/light");
}

// The entity of the grid and a light over its middle, reaching about half of it.
struct LitGrid {
	LitGrid(InteractionRun &run, int n) {
		tri = run.Grid(n);
		run.model.AddSurface(modelSurface_t{ 0, declManager->FindMaterial("bench/lit"), tri });
		renderEntity_t re = {};
		re.hModel = &run.model;
		re.axis.Identity();
		re.bounds = tri->bounds;
		ent = run.world->entityDefs[run.world->AddEntityDef(&re)];
		const zxVec3 mid = (tri->bounds[0] + tri->bounds[1]) * 0.5f;
		const float reach = 0.5f * (tri->bounds[1].x - tri->bounds[0].x);
		light = run.world->lightDefs[run.world->AddLightDef(&(rl = PointLight(mid + zxVec3(0, 0, 40), reach)))];
	}
	renderLight_t rl;
	srfTriangles_t *tri;
	zxRenderEntityLocal *ent;
	zxRenderLightLocal *light;
};

void BM_CreateInteraction(benchmark::State &state) {
	InteractionRun run;
	LitGrid grid(run, static_cast<int>(state.range(0)));
	const zxMaterial *material = declManager->FindMaterial("bench/lit");
	int kept = 0;
	for (auto _ : state) {
		srfCullInfo_t cullInfo = {};
		srfTriangles_t *lit = R_CreateLightTris(grid.ent, grid.tri, grid.light, material, cullInfo);
		kept = lit != nullptr ? lit->numIndexes : 0;
		R_FreeInteractionCullInfo(cullInfo);
		if (lit != nullptr) {
			R_ReallyFreeStaticTriSurf(lit);
		}
	}
	benchmark::DoNotOptimize(kept);
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainLitTriLoop(benchmark::State &state) {
	InteractionRun run;
	LitGrid grid(run, static_cast<int>(state.range(0)));
	const srfTriangles_t *tri = grid.tri;
	const int numFaces = tri->numIndexes / 3;
	std::vector<glIndex_t> out(static_cast<size_t>(tri->numIndexes));
	const zxVec3 origin = grid.light->globalLightOrigin;
	for (auto _ : state) {
		int n = 0;
		for (int i = 0; i < numFaces; i++) {
			const zxPlane &p = tri->facePlanes[i];
			if (p.a * origin.x + p.b * origin.y + p.c * origin.z + p.d >= 0.0f) {
				out[static_cast<size_t>(n)] = tri->indexes[i * 3];
				out[static_cast<size_t>(n + 1)] = tri->indexes[i * 3 + 1];
				out[static_cast<size_t>(n + 2)] = tri->indexes[i * 3 + 2];
				n += 3;
			}
		}
		benchmark::DoNotOptimize(n);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 1000 boxes in a row under one long light, all in the world's one area.
struct Crowd {
	explicit Crowd(InteractionRun &run, int count) : run(run) {
		box.InitEmpty("bench_box");
		box.SetBounds(zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)));
		for (int i = 0; i < count; i++) {
			renderEntity_t re = {};
			re.hModel = &box;
			re.origin.Set(static_cast<float>(i % 40) * 20.0f, static_cast<float>(i / 40) * 20.0f, 0);
			re.axis.Identity();
			run.world->AddEntityDef(&re);
		}
		renderLight_t rl = PointLight(zxVec3(400, 250, 0), 600);
		light = run.world->lightDefs[run.world->AddLightDef(&rl)];
	}
	InteractionRun &run;
	zxRenderModelStatic box;
	zxRenderLightLocal *light;
};

void BM_CreateLightDefInteractions(benchmark::State &state) {
	InteractionRun run;
	Crowd crowd(run, static_cast<int>(state.range(0)));
	tr.viewDef = nullptr;
	for (auto _ : state) {
		run.world->CreateLightDefInteractions(crowd.light);
		state.PauseTiming();
		while (crowd.light->firstInteraction != nullptr) {
			crowd.light->firstInteraction->UnlinkAndFree();
		}
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainBoxCullLoop(benchmark::State &state) {
	InteractionRun run;
	Crowd crowd(run, static_cast<int>(state.range(0)));
	std::vector<zxBounds> boxes;
	for (const zxRenderEntityLocal *def : run.world->entityDefs) {
		if (def != nullptr) {
			boxes.push_back(def->referenceBounds.Translate(def->parms.origin));
		}
	}
	const zxPlane *planes = crowd.light->frustum;
	for (auto _ : state) {
		int touching = 0;
		for (const zxBounds &b : boxes) {
			bool outside = false;
			for (int i = 0; i < 6 && !outside; i++) {
				outside = b.PlaneDistance(planes[i]) > 0.0f;
			}
			touching += outside ? 0 : 1;
		}
		benchmark::DoNotOptimize(touching);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_CreateInteraction)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainLitTriLoop)->Arg(1000)->Arg(10000);
BENCHMARK(BM_CreateLightDefInteractions)->Arg(1000);
BENCHMARK(BM_PlainBoxCullLoop)->Arg(1000);
NORV_BENCH_RATIO(BM_CreateInteraction, BM_PlainLitTriLoop);
NORV_BENCH_RATIO(BM_CreateLightDefInteractions, BM_PlainBoxCullLoop);
