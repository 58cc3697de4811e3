// Frame memory against the C heap on a frame's worth of short-lived records: 10 000
// requests of mixed sizes, all released at once at the end of the frame; and one triangle
// surface of 1000 vertices and 3000 indexes from the surface pools against new[]/delete[].

#include <cstdlib>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "renderer/RenderLocal.h"

namespace {

const int REQUESTS = 10000;

std::vector<int> Sizes() {
	std::mt19937 rng(24);
	std::vector<int> sizes(REQUESTS);
	for (int &s : sizes) {
		s = 8 + static_cast<int>(rng() % 4089u);
	}
	return sizes;
}

// The render system's storage for one benchmark run; it is all returned before the
// library's heap goes down. Its start reads the default material, from a scratch base
// folder made once.
struct RendererRun {
	RendererRun() {
		zxBench::StartRendererOnce("framememorybench", "_default { { map _default } }\n");
	}
	~RendererRun() { tr.Shutdown(); }
};

void BM_FrameAlloc(benchmark::State &state) {
	RendererRun run;
	const std::vector<int> sizes = Sizes();
	for (auto _ : state) {
		for (int s : sizes) {
			byte *p = static_cast<byte *>(R_FrameAlloc(s));
			p[0] = 1;
			benchmark::DoNotOptimize(p);
		}
		R_ToggleSmpFrame();
	}
	state.SetItemsProcessed(state.iterations() * REQUESTS);
}

void BM_MallocFree(benchmark::State &state) {
	const std::vector<int> sizes = Sizes();
	std::vector<void *> live(REQUESTS);
	for (auto _ : state) {
		for (size_t i = 0; i < sizes.size(); i++) {
			byte *p = static_cast<byte *>(malloc(static_cast<size_t>(sizes[i])));
			p[0] = 1;
			benchmark::DoNotOptimize(p);
			live[i] = p;
		}
		for (void *p : live) {
			free(p);
		}
	}
	state.SetItemsProcessed(state.iterations() * REQUESTS);
}

void BM_TriSurfAllocFree(benchmark::State &state) {
	RendererRun run;
	for (auto _ : state) {
		srfTriangles_t *tri = R_AllocStaticTriSurf();
		R_AllocStaticTriSurfVerts(tri, 1000);
		R_AllocStaticTriSurfIndexes(tri, 3000);
		tri->verts[0].xyz.x = 1.0f;
		tri->indexes[0] = 0;
		benchmark::DoNotOptimize(tri->verts);
		R_ReallyFreeStaticTriSurf(tri);
	}
}

void BM_NewDeleteArrays(benchmark::State &state) {
	for (auto _ : state) {
		// The same zero-filled record as the pool hands out.
		srfTriangles_t *tri = new srfTriangles_t();
		tri->verts = new zxDrawVert[1000];
		tri->indexes = new glIndex_t[3000];
		tri->verts[0].xyz.x = 1.0f;
		tri->indexes[0] = 0;
		benchmark::DoNotOptimize(tri->verts);
		delete[] tri->indexes;
		delete[] tri->verts;
		delete tri;
	}
}

} // namespace

BENCHMARK(BM_FrameAlloc);
BENCHMARK(BM_MallocFree);
BENCHMARK(BM_TriSurfAllocFree);
BENCHMARK(BM_NewDeleteArrays);
NORV_BENCH_RATIO(BM_FrameAlloc, BM_MallocFree);
NORV_BENCH_RATIO(BM_TriSurfAllocFree, BM_NewDeleteArrays);
