// The lexer on map text: tokens per second and MB/s over a generated 50 MB map, against a
// plain hand-written scanner of the same text (white space, comments, quoted strings, the
// four brackets, minus signs and runs of anything else); and zxMapFile::Parse of the same
// map. Freeing a parsed map is not timed: the dictionaries' string pools release a string
// in time linear in the pool, so freeing many distinct values takes far longer than reading.

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/Lexer.h"
#include "zxlib/MapFile.h"

namespace {

// Generates one large map text, then times three readers on it. MapText builds the text on first
// use, keeps it in memory and writes a copy to MAP_PATH. The lexer and the plain scanner read the
// memory, while the map parser reads the file, so MapText has to be called before that parse. Both
// ratios use the plain scanner as their base.
const size_t MAP_BYTES = 50u * 1024u * 1024u;
const char *const MAP_PATH = "/tmp/norv-lexerbench.map";

// Deterministic numbers for the generator.
struct Lcg {
	uint32_t state = 12345;
	int Next(int range) {
		// Unsigned arithmetic, so overflow wraps as intended. The low bits of such a generator
		// repeat with short periods, so the low 8 are dropped before the modulo. The result is 0
		// to range - 1, and range must be above zero.
		state = state * 1664525u + 1013904223u;
		return static_cast<int>((state >> 8) % static_cast<uint32_t>(range));
	}
};

void AppendBrush(std::string &out, int primitive, Lcg &rng) {
	static const char *const materials[] = { "textures/base/wall03", "textures/base/floor_b", "textures/common/caulk",
											 "textures/tech/panel_12" };
	char buf[256];
	snprintf(buf, sizeof(buf), "// primitive %d\n{\n brushDef3\n {\n", primitive);
	out += buf;
	const int x = rng.Next(8192) - 4096, y = rng.Next(8192) - 4096, z = rng.Next(1024);
	// Six planes of a box 96 x 128 x 64 whose low corner is x, y, z. Each row is a normal and a
	// distance that sum to zero on the plane: with z = 10 the bottom is -Z + 10 and the top Z -
	// 74.
	const int planes[6][4] = { { 0, 0, -1, z }, { 0, 0, 1, -(z + 64) }, { 0, -1, 0, y },
							   { 0, 1, 0, -(y + 128) }, { -1, 0, 0, x }, { 1, 0, 0, -(x + 96) } };
	for (const int *p : planes) {
		snprintf(buf, sizeof(buf), "  ( %d %d %d %d ) ( ( 0.0078125 0 %d.5 ) ( 0 0.0078125 0.25 ) ) \"%s\" 0 0 0\n", p[0],
				 p[1], p[2], p[3], rng.Next(64), materials[rng.Next(4)]);
		out += buf;
	}
	out += " }\n}\n";
}

void AppendPatch(std::string &out, int primitive, Lcg &rng) {
	char buf[256];
	// The 3 3 in the header must match the two loops below, which write three rows of three
	// points.
	snprintf(buf, sizeof(buf), "// primitive %d\n{\n patchDef2\n {\n  \"textures/base/pipe\"\n  ( 3 3 0 0 0 )\n  (\n",
			 primitive);
	out += buf;
	for (int c = 0; c < 3; c++) {
		out += "   ( ";
		for (int r = 0; r < 3; r++) {
			snprintf(buf, sizeof(buf), " ( %d %d %d.25 %d %d )", rng.Next(4096), rng.Next(4096), rng.Next(512), c, r);
			out += buf;
		}
		out += " )\n";
	}
	out += "  )\n }\n}\n";
}

// The map is made once per run, in the temporary folder.
const std::string &MapText() {
	static std::string text;
	// Later callers get the same string, and the file is not written again.
	if (!text.empty()) {
		return text;
	}
	Lcg rng;
	// The slack lets the last entity run past MAP_BYTES without a reallocation that would copy the
	// whole text.
	text.reserve(MAP_BYTES + 65536);
	text += "Version 2\n// entity 0\n{\n\"classname\" \"worldspawn\"\n\"message\" \"generated\"\n";
	int primitive = 0;
	// Nine tenths of the size go to primitives inside the first entity, whose brace stays open
	// until the loop ends. Every sixteenth primitive, from number 15 on, is a patch.
	while (text.size() < MAP_BYTES * 9 / 10) {
		if (primitive % 16 == 15) {
			AppendPatch(text, primitive++, rng);
		} else {
			AppendBrush(text, primitive++, rng);
		}
	}
	text += "}\n";
	char buf[256];
	// The size is tested before each light is added, so the text ends at most one entity over the
	// target.
	for (int e = 1; text.size() < MAP_BYTES; e++) {
		snprintf(buf, sizeof(buf),
				 "// entity %d\n{\n\"classname\" \"light\"\n\"name\" \"light_%d\"\n\"origin\" \"%d %d %d\"\n"
				 "\"light_radius\" \"%d %d %d\"\n/* a block comment */\n}\n",
				 e, e, rng.Next(8192) - 4096, rng.Next(8192) - 4096, rng.Next(1024), rng.Next(512), rng.Next(512),
				 rng.Next(512));
		text += buf;
	}
	FILE *f = fopen(MAP_PATH, "wb");
	if (f) {
		fwrite(text.data(), 1, text.size(), f);
		fclose(f);
	}
	return text;
}

// The baseline: the same token boundaries for this text, with no token objects.
size_t PlainScan(const char *p, const char *end) {
	size_t tokens = 0;
	while (p < end) {
		const char c = *p;
		// The cast keeps bytes above 127 from counting as white space where char is signed.
		if (static_cast<unsigned char>(c) <= ' ') {
			p++;
		} else if (c == '/' && p + 1 < end && p[1] == '/') {
			while (p < end && *p != '\n') {
				p++;
			}
		} else if (c == '/' && p + 1 < end && p[1] == '*') {
			p += 2;
			while (p + 1 < end && !(p[0] == '*' && p[1] == '/')) {
				p++;
			}
			p += 2;
		} else if (c == '"') {
			p++;
			// A quoted string is one token up to the next quote; backslashes get no special
			// treatment.
			while (p < end && *p != '"') {
				p++;
			}
			p++;
			tokens++;
		} else if (c == '(' || c == ')' || c == '{' || c == '}' || c == '-') {
			// A minus sign stands alone, so -64 counts as two tokens.
			p++;
			tokens++;
		} else {
			// The first character cannot be one of the stop characters, as the branches above took
			// those, so p moves on and the outer loop ends. A lone slash also lands here.
			while (p < end && static_cast<unsigned char>(*p) > ' ' && *p != '(' && *p != ')' && *p != '{' &&
				   *p != '}' && *p != '"' && *p != '-') {
				p++;
			}
			tokens++;
		}
	}
	return tokens;
}

void BM_LexerTokens(benchmark::State &state) {
	const std::string &text = MapText();
	size_t tokens = 0;
	for (auto _ : state) {
		zxLexer src(LEXFL_NOSTRINGCONCAT | LEXFL_NOSTRINGESCAPECHARS | LEXFL_ALLOWPATHNAMES);
		src.LoadMemory(text.c_str(), static_cast<int>(text.size()), "bench.map");
		zxToken token;
		// Reset per pass, so the counter reports the tokens of one reading; the rate below
		// multiplies by the iterations.
		tokens = 0;
		while (src.ReadToken(&token)) {
			tokens++;
		}
		benchmark::DoNotOptimize(tokens);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
	state.counters["tokens"] = static_cast<double>(tokens);
	state.counters["tokens/s"] =
		benchmark::Counter(static_cast<double>(tokens) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PlainScanner(benchmark::State &state) {
	const std::string &text = MapText();
	size_t tokens = 0;
	for (auto _ : state) {
		tokens = PlainScan(text.data(), text.data() + text.size());
		benchmark::DoNotOptimize(tokens);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
	state.counters["tokens"] = static_cast<double>(tokens);
	state.counters["tokens/s"] =
		benchmark::Counter(static_cast<double>(tokens) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MapFileParse(benchmark::State &state) {
	// Also creates the file parsed below, besides giving the size for the byte rate.
	const std::string &text = MapText();
	zxScopedTestFileSystem scoped;
	int entities = 0;
	for (auto _ : state) {
		// Held by pointer so that the delete can fall inside the paused stretch.
		zxMapFile *map = new zxMapFile();
		const bool read = map->Parse(MAP_PATH, true, true);
		entities = map->GetNumEntities();
		benchmark::DoNotOptimize(map->GetGeometryCRC());
		state.PauseTiming();
		delete map;
		state.ResumeTiming();
		// Tested after the map is freed and the timer resumed, so leaving the loop here leaks
		// nothing and does not leave the timer paused.
		if (!read) {
			state.SkipWithError("the generated map could not be read");
			break;
		}
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
	state.counters["entities"] = entities;
}

} // namespace

BENCHMARK(BM_LexerTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScanner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFileParse)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_LexerTokens, BM_PlainScanner);
NORV_BENCH_RATIO(BM_MapFileParse, BM_PlainScanner);
