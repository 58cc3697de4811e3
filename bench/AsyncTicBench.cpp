// One tic of the timer thread (statistics, input and sound dispatch, counter) against the
// bare lock it runs under: what the tic adds to entering and leaving critical section 0.

#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/CommonLocal.h"
#include "sys/Sys.h"

namespace {

// The lock exists once for the whole run.
struct zxThreads {
	zxThreads() { Sys_InitThreads(); }
	~zxThreads() { Sys_ShutdownThreads(); }
};

void BM_SingleAsyncTic(benchmark::State &state) {
	static zxThreads threads;
	for (auto _ : state) {
		commonLocal.SingleAsyncTic();
	}
	benchmark::DoNotOptimize(com_ticNumber.load());
}

void BM_CriticalSectionZero(benchmark::State &state) {
	static zxThreads threads;
	for (auto _ : state) {
		Sys_EnterCriticalSection();
		Sys_LeaveCriticalSection();
	}
}

} // namespace

BENCHMARK(BM_SingleAsyncTic);
BENCHMARK(BM_CriticalSectionZero);
NORV_BENCH_RATIO(BM_SingleAsyncTic, BM_CriticalSectionZero);
