#ifndef NORV_BENCH_BENCHSUPPORT_H
#define NORV_BENCH_BENCHSUPPORT_H

// Pairs a benchmark of our path with its baseline; after the run the main prints, for
// every argument both were run with, how many times faster ours is.
//   NORV_BENCH_RATIO(BM_StrAppend, BM_StdStringAppend);

#include <benchmark/benchmark.h>

namespace zxBench {
int AddRatio(const char *ours, const char *baseline);
}

#define NORV_BENCH_CAT2(a, b) a##b
#define NORV_BENCH_CAT(a, b) NORV_BENCH_CAT2(a, b)
#define NORV_BENCH_RATIO(ours, baseline) \
	static int NORV_BENCH_CAT(norvBenchRatio_, __LINE__) = zxBench::AddRatio(#ours, #baseline)

#endif
