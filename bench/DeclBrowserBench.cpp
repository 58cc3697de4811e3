// The declaration browser's filters over 5 000 declarations in 50 files: every name with a
// text filter, which reads each declaration's text (BM_DeclTextFilter), against the name filter
// alone (BM_DeclNameFilter). Both refill the shown tree.

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "tests/editors/support/GameDeclTypes.h"
#include "tools/imgui/declbrowser/DeclBrowser.h"

namespace {

const int FILES = 50;
const int PER_FILE = 100;

struct Data {
	std::string root;
	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-declbrowserbench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base/materials");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		for (int f = 0; f < FILES; f++) {
			std::ofstream out(root + "/base/materials/bench" + std::to_string(f) + ".mtr");
			for (int i = 0; i < PER_FILE; i++) {
				// One in a hundred holds the word searched for.
				out << "table bench/set" << f << "/ramp" << i << "\n{\n\tsnap\n\t{ 0, 0.25, 0.5, 0.75, 1 }\n\t// "
					<< (i == 7 ? "Needle" : "hay") << "\n}\n\n";
			}
		}
		zxBench::StartFileSystem(root);
		declManagerLocal.Init();
		zxRegisterGameDeclTypes();
		ImGuiTools::DeclBrowser::Instance().Reset();
		zxBench::AtShutdown([this] {
			declManagerLocal.Shutdown();
			std::error_code ec;
			std::filesystem::remove_all(root, ec);
		});
	}
};

void Filter(benchmark::State &state, const char *name, const char *text, int expected) {
	static Data data;
	ImGuiTools::DeclBrowser &browser = ImGuiTools::DeclBrowser::Instance();
	for (auto _ : state) {
		browser.FindNameEdit() = name;
		browser.FindTextEdit() = text;
		browser.OnBnClickedFind();
	}
	if (browser.NumListedDecls() != expected) {
		state.SkipWithError("the filter listed the wrong declarations");
	}
}

void BM_DeclTextFilter(benchmark::State &state) {
	Filter(state, "*", "needle", FILES);
}

void BM_DeclNameFilter(benchmark::State &state) {
	Filter(state, "*", "", FILES * PER_FILE);
}

} // namespace

BENCHMARK(BM_DeclTextFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeclNameFilter)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_DeclTextFilter, BM_DeclNameFilter);
