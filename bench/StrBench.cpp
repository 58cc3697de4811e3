// zxStr against std::string on the two hot paths: assigning texts of various lengths into a
// fresh string, and building a string by appending short pieces.

#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "zxlib/Str.h"

namespace {

// Sixteen texts, one repeated letter each from 'a' to 'p'. The callers' index mask of 15 relies on
// that count.
std::vector<std::string> MakeTexts(int length) {
	std::vector<std::string> texts;
	for (int i = 0; i < 16; i++) {
		texts.push_back(std::string((size_t)length, (char)('a' + i)));
	}
	return texts;
}

void BM_StrAssign(benchmark::State &state) {
	const std::vector<std::string> texts = MakeTexts((int)state.range(0));
	size_t i = 0;
	for (auto _ : state) {
		// Declared inside the loop, so construction and destruction are timed along with the
		// assignment.
		zxStr s;
		// The mask cycles through the texts: i = 17 picks text 1. Passing c_str() gives both
		// string classes a plain char pointer whose length they must find themselves.
		s = texts[i++ & 15].c_str();
		benchmark::DoNotOptimize(s.c_str());
	}
}

void BM_StdStringAssign(benchmark::State &state) {
	const std::vector<std::string> texts = MakeTexts((int)state.range(0));
	size_t i = 0;
	for (auto _ : state) {
		std::string s;
		s = texts[i++ & 15].c_str();
		benchmark::DoNotOptimize(s.c_str());
	}
}

void BM_StrAppend(benchmark::State &state) {
	const int pieces = (int)state.range(0);
	for (auto _ : state) {
		zxStr s;
		// Each piece adds four characters in two appends, so 64 pieces build 256 characters. The
		// string starts empty on every pass, which keeps its growth in the measurement.
		for (int i = 0; i < pieces; i++) {
			s += "ab/";
			s += 'c';
		}
		benchmark::DoNotOptimize(s.c_str());
	}
}

void BM_StdStringAppend(benchmark::State &state) {
	const int pieces = (int)state.range(0);
	for (auto _ : state) {
		std::string s;
		for (int i = 0; i < pieces; i++) {
			s += "ab/";
			s += 'c';
		}
		benchmark::DoNotOptimize(s.c_str());
	}
}

} // namespace

BENCHMARK(BM_StrAssign)->Arg(8)->Arg(19)->Arg(64)->Arg(1024);
BENCHMARK(BM_StdStringAssign)->Arg(8)->Arg(19)->Arg(64)->Arg(1024);
BENCHMARK(BM_StrAppend)->Arg(4)->Arg(64)->Arg(1024);
BENCHMARK(BM_StdStringAppend)->Arg(4)->Arg(64)->Arg(1024);

NORV_BENCH_RATIO(BM_StrAssign, BM_StdStringAssign);
NORV_BENCH_RATIO(BM_StrAppend, BM_StdStringAppend);
