// The table-seeded inverse square root and square root against the C library.

#include <cmath>
#include <vector>

#include "bench/BenchSupport.h"
#include "zxlib/math/Math.h"

namespace {

// Inputs run from 0.001 to about 15151.5 in steps of 3.7. All are above zero, so the reciprocal
// root stays finite, and the four benchmarks share one array.
const std::vector<float> &Inputs() {
	static std::vector<float> inputs = [] {
		std::vector<float> v(4096);
		for (size_t i = 0; i < v.size(); i++) {
			v[i] = 0.001f + (float)i * 3.7f;
		}
		return v;
	}();
	return inputs;
}

// The callable is a template parameter so that the compiler can inline it, leaving no indirect
// call in the timing. Summing the results and handing the sum to DoNotOptimize keeps the calls
// from being removed.
template <typename F> void Run(benchmark::State &state, F f) {
	const std::vector<float> &in = Inputs();
	for (auto _ : state) {
		float sum = 0.0f;
		for (float x : in) {
			sum += f(x);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)in.size());
}

void BM_InvSqrt(benchmark::State &state) { Run(state, [](float x) { return zxMath::InvSqrt(x); }); }
void BM_LibmInvSqrt(benchmark::State &state) { Run(state, [](float x) { return 1.0f / sqrtf(x); }); }
void BM_Sqrt(benchmark::State &state) { Run(state, [](float x) { return zxMath::Sqrt(x); }); }
void BM_LibmSqrt(benchmark::State &state) { Run(state, [](float x) { return sqrtf(x); }); }

BENCHMARK(BM_InvSqrt);
BENCHMARK(BM_LibmInvSqrt);
BENCHMARK(BM_Sqrt);
BENCHMARK(BM_LibmSqrt);

NORV_BENCH_RATIO(BM_InvSqrt, BM_LibmInvSqrt);
NORV_BENCH_RATIO(BM_Sqrt, BM_LibmSqrt);

} // namespace
