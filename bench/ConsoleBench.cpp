// The console's print path against the least a ring of 70-column lines must do: 10 MB of
// log-like lines (colour escapes, words, tabs) printed line by line into the console's
// ring, and the same bytes copied into a plain ring of the same size with a new line at
// each line feed and every 70 characters (no word wrap, no colours).

#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/ConsoleLocal.h"
#include "zxlib/Str.h"

namespace {

const std::vector<std::string> &LogLines() {
	static std::vector<std::string> lines;
	if (lines.empty()) {
		static const char *const words[] = { "loading", "map", "textures/base_wall/panel", "entity", "spawned",
											 "at", "origin", "model", "sound", "not", "found", "using", "default" };
		size_t total = 0;
		for (unsigned i = 0; total < 10 * 1024 * 1024; i++) {
			std::string line;
			if (i % 7 == 0) {
				line += "^3WARNING: ^1";
			}
			if (i % 5 == 0) {
				line += "\t";
			}
			const unsigned count = 4 + i % 12;
			for (unsigned w = 0; w < count; w++) {
				line += words[(i * 7 + w * 3) % (sizeof(words) / sizeof(words[0]))];
				line += (w % 4 == 3) ? "\t" : " ";
			}
			line += zxStr::Format("%u^0\n", i * 2654435761u).c_str();
			total += line.size();
			lines.push_back(line);
		}
	}
	return lines;
}

int64_t Bytes() {
	int64_t n = 0;
	for (const std::string &line : LogLines()) {
		n += (int64_t)line.size();
	}
	return n;
}

void BM_ConsolePrint(benchmark::State &state) {
	static bool started = false;
	if (!started) {
		started = true;
		cmdSystem->Init();
		cvarSystem->Init();
		zxCVar::RegisterStaticVars();
		localConsole.Init();
	}
	const std::vector<std::string> &lines = LogLines();
	for (auto _ : state) {
		for (const std::string &line : lines) {
			localConsole.Print(line.c_str());
		}
		benchmark::DoNotOptimize(localConsole.text);
	}
	state.SetBytesProcessed(state.iterations() * Bytes());
}

// A ring of the same size, filled without word wrap or colours.
struct PlainRing {
	static const int WIDTH = 70;
	static const int LINES = 0x30000 / WIDTH;
	short cells[0x30000];
	int current = 0;
	int x = 0;

	void Linefeed() {
		x = 0;
		current++;
		short *row = cells + (current % LINES) * WIDTH;
		for (int i = 0; i < WIDTH; i++) {
			row[i] = 0x0520;
		}
	}
	void Print(const char *text) {
		short *row = cells + (current % LINES) * WIDTH;
		for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
			if (*p == '\n') {
				Linefeed();
				row = cells + (current % LINES) * WIDTH;
				continue;
			}
			row[x++] = (short)(0x0500 | *p);
			if (x == WIDTH) {
				Linefeed();
				row = cells + (current % LINES) * WIDTH;
			}
		}
	}
};

void BM_PlainRingCopy(benchmark::State &state) {
	static PlainRing ring;
	const std::vector<std::string> &lines = LogLines();
	for (auto _ : state) {
		for (const std::string &line : lines) {
			ring.Print(line.c_str());
		}
		benchmark::DoNotOptimize(ring.cells);
	}
	state.SetBytesProcessed(state.iterations() * Bytes());
}

} // namespace

BENCHMARK(BM_ConsolePrint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRingCopy)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_ConsolePrint, BM_PlainRingCopy);
