// GUI state in saved games: a 500-window GUI (every second window full, with an action
// script, expressions and a transition under way; the others simple) written to and read
// from a memory file, against parsing the GUI's file, which every load does before it
// reads the record. Both ratios must stay at 3 or more.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "framework/File.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"
#include "tests/support/SaveVersionSession.h"

namespace {

const int WINDOWS = 500;

std::string Gui() {
	std::string out = "windowDef Desktop {\n\trect 0, 0, 640, 480\n";
	for (int i = 0; i < WINDOWS; i++) {
		const std::string n = std::to_string(i);
		out += "\twindowDef w" + n + " {\n\t\trect " + std::to_string(i % 640) + ", " + std::to_string(i % 480) +
			   ", 64, 32\n";
		if (i % 2 == 0) {
			out += "\t\tforecolor 1, 0.5 * (time % 1000) / 1000, \"gui::v" + n + "\", 1\n";
			out += "\t\ttext \"window " + n + "\"\n";
			out += "\t\tonAction { set \"cmd\" \"press " + n + "\"; }\n";
			out += "\t\tonTime 0 { transition \"backcolor\" \"0 0 0 1\" \"1 1 1 1\" \"1000\"; }\n";
		} else {
			out += "\t\tbackcolor 0, 0, 0, 0.5\n\t\ttext \"label " + n + "\"\n";
		}
		out += "\t}\n";
	}
	return out + "}\n";
}

struct Data {
	// The newest saved-game version, as a save just written has.
	zxSaveVersionSession session;
	std::string root;
	std::string text;
	zxUserInterfaceLocal *gui = nullptr;
	std::string record;
	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-guisavebench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		zxBench::StartFileSystem(root);
		declManagerLocal.Init();
		text = Gui();
		gui = Parse();
		gui->SetTime(100);
		gui->GetDesktop()->RunTimeEvents(100);
		gui->SetTime(400);
		gui->GetDesktop()->RunTimeEvents(400);
		if (gui->GetDesktop()->NumTransitions() != WINDOWS / 2) {
			abort();
		}
		zxFile_Memory f("save");
		gui->WriteToSaveGame(&f);
		record.assign(f.GetDataPtr(), f.Length());
		zxBench::AtShutdown([this] {
			delete gui;
			uiManagerLocal.Shutdown();
		});
	}
	~Data() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}
	zxUserInterfaceLocal *Parse() const {
		zxUserInterfaceLocal *g = new zxUserInterfaceLocal;
		if (!g->InitFromMemory("guis/save.gui", text.c_str(), static_cast<int>(text.size()))) {
			abort();
		}
		return g;
	}
};

Data &D() {
	static Data data;
	return data;
}

void BM_ParseGui(benchmark::State &state) {
	Data &d = D();
	for (auto _ : state) {
		delete d.Parse();
	}
	state.SetBytesProcessed(state.iterations() * static_cast<long long>(d.text.size()));
}

// Read into the same parsed GUI each time: every read empties and refills the same state.
void BM_ReadSaveGame(benchmark::State &state) {
	Data &d = D();
	zxUserInterfaceLocal *gui = d.Parse();
	for (auto _ : state) {
		const std::string &record = d.record;
		zxFile_Memory f("save", record.data(), static_cast<int>(record.size()));
		if (!gui->ReadFromSaveGame(&f)) {
			state.SkipWithError("the record did not read");
			break;
		}
	}
	if (gui->GetDesktop()->NumTransitions() != WINDOWS / 2) {
		state.SkipWithError("the transitions were lost");
	}
	delete gui;
	state.SetBytesProcessed(state.iterations() * static_cast<long long>(d.record.size()));
}

void BM_WriteSaveGame(benchmark::State &state) {
	Data &d = D();
	zxFile_Memory f("save");
	for (auto _ : state) {
		f.Clear(false);
		d.gui->WriteToSaveGame(&f);
	}
	if (f.Length() != static_cast<int>(d.record.size())) {
		state.SkipWithError("the record changed");
	}
	state.SetBytesProcessed(state.iterations() * static_cast<long long>(d.record.size()));
}

} // namespace

BENCHMARK(BM_ParseGui)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadSaveGame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteSaveGame)->Unit(benchmark::kMicrosecond);
NORV_BENCH_RATIO(BM_ReadSaveGame, BM_ParseGui);
NORV_BENCH_RATIO(BM_WriteSaveGame, BM_ParseGui);
