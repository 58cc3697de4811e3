// zxMapFile::Parse on maps of light entities with four spawn arguments each, most of them
// texts no other entity has (names, origins, radii): reading must stay linear in the
// number of entities, so 40 000 entities are read at about the bytes per second of 5 000.
// Freeing a map releases all its pooled texts at once; read-and-free is measured against
// reading alone.

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/MapFile.h"

namespace {

// Deterministic numbers for the generator.
struct Lcg {
	uint32_t state = 2024;
	int Next(int range) {
		state = state * 1664525u + 1013904223u;
		return static_cast<int>((state >> 8) % static_cast<uint32_t>(range));
	}
};

std::string MakeLightMap(int numLights) {
	Lcg rng;
	std::string text = "Version 2\n// entity 0\n{\n\"classname\" \"worldspawn\"\n}\n";
	char buf[256];
	for (int e = 1; e <= numLights; e++) {
		snprintf(buf, sizeof(buf),
				 "// entity %d\n{\n\"classname\" \"light\"\n\"name\" \"light_%d\"\n\"origin\" \"%d %d %d\"\n"
				 "\"light_radius\" \"%d %d %d\"\n}\n",
				 e, e, rng.Next(8192) - 4096, rng.Next(8192) - 4096, rng.Next(1024), rng.Next(512) + 16,
				 rng.Next(512) + 16, rng.Next(512) + 16);
		text += buf;
	}
	return text;
}

zxMapFile *ParseOnce(const std::string &path, benchmark::State &state) {
	zxMapFile *map = new zxMapFile();
	if (!map->Parse(path.c_str())) {
		state.SkipWithError("the generated map could not be read");
	}
	return map;
}

// The C library gives freed heap back to the system once more than its trim threshold is
// free, and raises that threshold with the largest block it has freed so far: a map's tens
// of megabytes would be faulted in again on every round, or not, depending on which size
// ran before. A fixed threshold keeps both sizes on the same footing.
void KeepTheHeap() {
	static const bool kept = mallopt(M_MMAP_THRESHOLD, 32 << 20) && mallopt(M_TRIM_THRESHOLD, 1 << 30);
	(void)kept;
}

template<bool timedFree>
void ParseLights(benchmark::State &state) {
	KeepTheHeap();
	zxScopedTestFileSystem scoped;
	const std::string path = "maps/lights.map";
	const std::string text = MakeLightMap(static_cast<int>(state.range(0)));
	scoped.fs.AddFile(path, text);
	// one untimed round lets the pools and the heap reach the size this map needs, whichever
	// size ran before
	delete ParseOnce(path, state);
	for (auto _ : state) {
		zxMapFile *map = ParseOnce(path, state);
		benchmark::DoNotOptimize(map->GetNumEntities());
		if (!timedFree) {
			state.PauseTiming();
		}
		delete map;
		if (!timedFree) {
			state.ResumeTiming();
		}
		if (state.error_occurred()) {
			break;
		}
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_MapFileEntities(benchmark::State &state) {
	ParseLights<false>(state);
}

void BM_MapFileParseAndFree(benchmark::State &state) {
	ParseLights<true>(state);
}

} // namespace

BENCHMARK(BM_MapFileEntities)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFileParseAndFree)->Arg(40000)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATE_RATIO(BM_MapFileEntities / 40000, BM_MapFileEntities / 5000);
NORV_BENCH_RATIO(BM_MapFileParseAndFree, BM_MapFileEntities);
