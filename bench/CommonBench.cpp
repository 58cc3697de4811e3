// The dedicated server's frame against the bare event loop it runs, and one tic of the
// timer thread (statistics, input and sound dispatch, counter) against the bare lock it runs
// under: what each adds to the work it wraps.

#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/EventLoop.h"
#include "framework/KeyInput.h"
#include "sys/Sys.h"

namespace {

// The lock exists once for the whole run.
struct zxThreads {
	zxThreads() { Sys_InitThreads(); }
	~zxThreads() { Sys_ShutdownThreads(); }
};

// The variables and commands a frame reads, once for the whole run.
struct zxRegistry {
	zxRegistry() {
		common = &commonLocal;
		zxLib::common = common;
		cmdSystem->Init();
		cvarSystem->Init();
		zxCVar::RegisterStaticVars();
		zxKeyInput::Init();
		eventLoop->Init();
	}
};

void BM_Frame(benchmark::State &state) {
	static zxRegistry registry;
	for (auto _ : state) {
		commonLocal.Frame();
	}
}

void BM_RunEventLoop(benchmark::State &state) {
	static zxRegistry registry;
	for (auto _ : state) {
		eventLoop->RunEventLoop(true);
	}
}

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

BENCHMARK(BM_Frame);
BENCHMARK(BM_RunEventLoop);
NORV_BENCH_RATIO(BM_Frame, BM_RunEventLoop);
BENCHMARK(BM_SingleAsyncTic);
BENCHMARK(BM_CriticalSectionZero);
NORV_BENCH_RATIO(BM_SingleAsyncTic, BM_CriticalSectionZero);
