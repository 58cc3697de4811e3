// GUI files: a generated file of 5 000 windows, three levels deep, every second window with
// expressions, parsed into a fresh GUI, against the lexer reading every token of the same
// text with the same flags. Window evaluation: one window of 1 000 operations evaluated,
// against a plain switch over the same operations and registers; heap allocations during
// evaluation are counted and must stay 0.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"
#include "zxlib/Lexer.h"
#include "zxlib/Parser.h"

// Heap allocations, counted through the global operator new; the sanitizer builds keep
// their own allocator and count nothing.
namespace {
std::atomic<long long> allocations{ 0 };
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t size) {
	allocations++;
	void *p = malloc(size != 0 ? size : 1);
	if (p == nullptr) {
		throw std::bad_alloc();
	}
	return p;
}
void operator delete(void *p) noexcept {
	free(p);
}
void operator delete(void *p, size_t) noexcept {
	free(p);
}
#pragma GCC diagnostic pop
#endif

namespace {

const int WINDOWS = 5000;

const int GUI_FLAGS =
	LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWMULTICHARLITERALS | LEXFL_ALLOWBACKSLASHSTRINGCONCAT;

// Groups of a window, its child and its grandchild; even windows carry expressions.
std::string Tree(int windows) {
	std::string out = "windowDef Desktop {\n\trect 0, 0, 640, 480\n";
	int made = 0;
	while (made < windows) {
		int opened = 0;
		for (int level = 0; level < 3 && made < windows; level++, opened++) {
			const int i = made++;
			const std::string ind(static_cast<size_t>(level + 1), '\t');
			out += ind + "windowDef w" + std::to_string(i) + " {\n";
			out += ind + "\trect " + std::to_string(i % 640) + ", " + std::to_string(i % 480) + ", 64, 32\n";
			if (i % 2 == 0) {
				out += ind + "\tforecolor 1, 0.5 * (time % 1000) / 1000, \"gui::v" + std::to_string(i) + "\", 1\n";
				out += ind + "\tvisible \"gui::shown\" == 1 || " + std::to_string(i % 7) + " > 3\n";
			} else {
				out += ind + "\ttext \"window " + std::to_string(i) + "\"\n";
				out += ind + "\tbackcolor 0, 0, 0, 0.5\n";
			}
		}
		for (int level = opened - 1; level >= 0; level--) {
			out += std::string(static_cast<size_t>(level + 1), '\t') + "}\n";
		}
	}
	return out + "}\n";
}

// One window of exactly numOps operations over time and shared constants.
std::string OpsWindow(int numOps) {
	std::string out = "windowDef Desktop {\n";
	int emitted = 0;
	for (int i = 0; emitted + 3 <= numOps; i++, emitted += 3) {
		out += "\tdefinefloat f" + std::to_string(i) + " (time * " + std::to_string(i % 17 + 1) + " + " +
			   std::to_string(i % 5) + ") - " + std::to_string(i % 3) + "\n";
	}
	for (; emitted < numOps; emitted++) {
		out += "\tdefinefloat g" + std::to_string(emitted) + " time + 1\n";
	}
	return out + "}\n";
}

struct Data {
	std::string root;
	std::string tree;
	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-guibench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		zxBench::StartFileSystem(root);
		declManagerLocal.Init();
		tree = Tree(WINDOWS);
		zxBench::AtShutdown([] { uiManagerLocal.Shutdown(); });
	}
	~Data() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}
};

Data &D() {
	static Data data;
	return data;
}

void ParseTree(benchmark::State &state, const std::string &text, int windows) {
	const long long before = allocations.load();
	for (auto _ : state) {
		zxUserInterfaceLocal *gui = new zxUserInterfaceLocal;
		if (!gui->InitFromMemory("guis/bench.gui", text.c_str(), static_cast<int>(text.size()))) {
			abort();
		}
		delete gui;
	}
	state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
	const double made = static_cast<double>(allocations.load() - before);
	state.counters["allocs/window"] = made / static_cast<double>(state.iterations()) / windows;
}

void BM_ParseGui(benchmark::State &state) {
	ParseTree(state, D().tree, WINDOWS);
}

// Twice the windows: the time per byte stays flat.
void BM_ParseGuiTwice(benchmark::State &state) {
	static const std::string twice = Tree(2 * WINDOWS);
	D();
	ParseTree(state, twice, 2 * WINDOWS);
}

void BM_LexGuiTokens(benchmark::State &state) {
	const std::string &text = D().tree;
	long long tokens = 0;
	for (auto _ : state) {
		zxLexer lexer(text.c_str(), static_cast<int>(text.size()), "guis/bench.gui", GUI_FLAGS);
		zxToken token;
		while (lexer.ReadToken(&token)) {
			tokens++;
		}
	}
	benchmark::DoNotOptimize(tokens);
	state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}

// The preprocessing parser that GUI files are read with, reading every token: the part of
// the parse that is not the window code's.
void BM_ParserGuiTokens(benchmark::State &state) {
	const std::string &text = D().tree;
	long long tokens = 0;
	for (auto _ : state) {
		zxParser parser(GUI_FLAGS);
		parser.LoadMemory(text.c_str(), static_cast<int>(text.size()), "guis/bench.gui");
		zxToken token;
		while (parser.ReadToken(&token)) {
			tokens++;
		}
	}
	benchmark::DoNotOptimize(tokens);
	state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}

zxUserInterfaceLocal *OpsGui() {
	static zxUserInterfaceLocal *gui = [] {
		D();
		const std::string text = OpsWindow(1000);
		zxUserInterfaceLocal *g = new zxUserInterfaceLocal;
		g->InitFromMemory("guis/ops.gui", text.c_str(), static_cast<int>(text.size()));
		if (g->GetDesktop()->ops.Num() != 1000) {
			abort();
		}
		return g;
	}();
	return gui;
}

void BM_EvaluateRegisters(benchmark::State &state) {
	zxUserInterfaceLocal *gui = OpsGui();
	zxWindow *win = gui->GetDesktop();
	int time = 0;
	const long long before = allocations.load();
	for (auto _ : state) {
		gui->SetTime(time++);
		benchmark::DoNotOptimize(win->EvalRegs(-1, true));
	}
	const long long made = allocations.load() - before;
	state.counters["allocations"] = static_cast<double>(made);
	if (made != 0) {
		state.SkipWithError("evaluation allocated");
	}
}

// The same operations and registers through a bare switch: no variables, no registers
// written back, no checks.
void BM_BareOpLoop(benchmark::State &state) {
	zxWindow *win = OpsGui()->GetDesktop();
	std::vector<float> regs(static_cast<size_t>(win->expressionRegisters.Num()));
	std::vector<wexpOp_t> ops;
	for (int i = 0; i < win->ops.Num(); i++) {
		ops.push_back(win->ops[i]);
	}
	int time = 0;
	for (auto _ : state) {
		for (size_t i = 1; i < regs.size(); i++) {
			regs[i] = win->expressionRegisters[static_cast<int>(i)];
		}
		regs[0] = static_cast<float>(time++);
		for (const wexpOp_t &op : ops) {
			float &out = regs[static_cast<size_t>(op.c)];
			const float a = regs[static_cast<size_t>(op.a)], b = regs[static_cast<size_t>(op.b)];
			switch (op.opType) {
			case WOP_TYPE_ADD:
				out = a + b;
				break;
			case WOP_TYPE_SUBTRACT:
				out = a - b;
				break;
			case WOP_TYPE_MULTIPLY:
				out = a * b;
				break;
			default:
				out = a / (b != 0.0f ? b : 1.0f);
				break;
			}
		}
		benchmark::DoNotOptimize(regs.data());
	}
}

} // namespace

BENCHMARK(BM_ParseGui)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseGuiTwice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexGuiTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParserGuiTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateRegisters);
BENCHMARK(BM_BareOpLoop);
NORV_BENCH_RATIO(BM_ParseGui, BM_LexGuiTokens);
NORV_BENCH_RATIO(BM_ParserGuiTokens, BM_LexGuiTokens);
NORV_BENCH_RATIO(BM_EvaluateRegisters, BM_BareOpLoop);
NORV_BENCH_RATE_RATIO(BM_ParseGuiTwice, BM_ParseGui);
