// Best-fit block allocator against the C heap on the same churn: a window of live arrays
// of random element counts in which every step frees the oldest and allocates a new one,
// as the renderer does with the vertex arrays of its triangle surfaces.

#include <cstdlib>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "zxlib/Heap.h"

namespace {

struct BenchVert {
	float f[15]; // the size of a draw vertex
};

const int LIVE = 512;
const int SEQUENCE = 8192;

std::vector<int> Counts(int maxCount) {
	std::mt19937 rng(99);
	std::vector<int> counts(SEQUENCE);
	for (int &c : counts) {
		c = 1 + static_cast<int>(rng() % static_cast<unsigned int>(maxCount));
	}
	return counts;
}

void BM_DynamicBlockAlloc(benchmark::State &state) {
	const std::vector<int> counts = Counts(static_cast<int>(state.range(0)));
	zxDynamicBlockAlloc<BenchVert, 1 << 20, 1024> alloc;
	alloc.Init();
	std::vector<BenchVert *> live(LIVE, nullptr);
	size_t step = 0;
	for (auto _ : state) {
		BenchVert *&slot = live[step % LIVE];
		alloc.Free(slot);
		slot = alloc.Alloc(counts[step % SEQUENCE]);
		slot[0].f[0] = 1.0f;
		benchmark::DoNotOptimize(slot);
		step++;
	}
	for (BenchVert *p : live) {
		alloc.Free(p);
	}
}

void BM_MallocFree(benchmark::State &state) {
	const std::vector<int> counts = Counts(static_cast<int>(state.range(0)));
	std::vector<BenchVert *> live(LIVE, nullptr);
	size_t step = 0;
	for (auto _ : state) {
		BenchVert *&slot = live[step % LIVE];
		free(slot);
		slot = static_cast<BenchVert *>(malloc(sizeof(BenchVert) * static_cast<size_t>(counts[step % SEQUENCE])));
		slot[0].f[0] = 1.0f;
		benchmark::DoNotOptimize(slot);
		step++;
	}
	for (BenchVert *p : live) {
		free(p);
	}
}

} // namespace

BENCHMARK(BM_DynamicBlockAlloc)->Arg(64)->Arg(1024);
BENCHMARK(BM_MallocFree)->Arg(64)->Arg(1024);
NORV_BENCH_RATIO(BM_DynamicBlockAlloc, BM_MallocFree);
