#ifndef NORV_BENCH_BENCHSUPPORT_H
#define NORV_BENCH_BENCHSUPPORT_H

// Pairs a benchmark of our path with its baseline; after the run the main prints, for
// every argument both were run with, how many times faster ours is.
//   NORV_BENCH_RATIO(BM_StrAppend, BM_StdStringAppend);
// A rate ratio compares the bytes per second of two runs named in full, for work of
// different sizes:
//   NORV_BENCH_RATE_RATIO(BM_Read/40000, BM_Read/5000);
// A pair may name one argument of each, as in BM_Fill/64. Pairs given a group also count
// towards the lowest ratio of that group, printed last.
// With --benchmark_repetitions the medians are compared.
// What a benchmark set up once and that holds the core library's memory is released through
// AtShutdown, which the main runs, last added first, before the library shuts down.

#include <benchmark/benchmark.h>

#include <functional>

namespace zxBench {
int AddRatio(const char *ours, const char *baseline, const char *group = nullptr);
int AddRateRatio(const char *ours, const char *baseline);
void AtShutdown(std::function<void()> release);
} // namespace zxBench

#define NORV_BENCH_CAT2(a, b) a##b
#define NORV_BENCH_CAT(a, b) NORV_BENCH_CAT2(a, b)
#define NORV_BENCH_RATIO(ours, baseline) \
	static int NORV_BENCH_CAT(norvBenchRatio_, __COUNTER__) = zxBench::AddRatio(#ours, #baseline)
#define NORV_BENCH_GROUP_RATIO(ours, baseline, group) \
	static int NORV_BENCH_CAT(norvBenchRatio_, __COUNTER__) = zxBench::AddRatio(#ours, #baseline, group)
#define NORV_BENCH_RATE_RATIO(ours, baseline) \
	static int NORV_BENCH_CAT(norvBenchRatio_, __COUNTER__) = zxBench::AddRateRatio(#ours, #baseline)

#endif
