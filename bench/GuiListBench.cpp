// A list filled through a list GUI: 1 024 rows pushed with updates held, written into the
// GUI's state at once and read back by the list window the state change reaches, against
// the same 1 024 keys set and read on a bare dictionary.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "gui/ListGUI.h"
#include "gui/ListWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "zxlib/Dict.h"

namespace {

const int ROWS = 1024;

const char *const LIST_GUI = "windowDef Desktop { rect 0, 0, 640, 480\n"
							 " listDef list { rect 0, 0, 300, 400 listName \"rows\" tabstops \"0, 200\" }\n}\n";

struct Data {
	zxBench::ScratchRoot root{ "guilistbench" };
	zxUserInterfaceLocal *gui = nullptr;
	zxListWindow *window = nullptr;
	std::vector<zxStr> rows;
	std::vector<std::string> keys;
	Data() {
		zxBench::StartFileSystem(root.path);
		declManagerLocal.Init();
		gui = new zxUserInterfaceLocal;
		if (!gui->InitFromMemory("guis/list.gui", LIST_GUI, static_cast<int>(strlen(LIST_GUI)))) {
			abort();
		}
		window = dynamic_cast<zxListWindow *>(gui->GetDesktop()->children[0]);
		if (window == nullptr) {
			abort();
		}
		for (int i = 0; i < ROWS; i++) {
			rows.emplace_back(("map " + std::to_string(i) + "\tgame/level" + std::to_string(i)).c_str());
			keys.push_back("rows_item_" + std::to_string(i));
		}
		zxBench::AtShutdown([this] {
			delete gui;
			uiManagerLocal.Shutdown();
			declManagerLocal.Shutdown();
		});
	}
};

Data &D() {
	static Data data;
	return data;
}

void BM_ListPushAndRead(benchmark::State &state) {
	Data &d = D();
	zxListGUILocal list;
	list.Config(d.gui, "rows");
	for (auto _ : state) {
		list.SetStateChanges(false);
		list.Clear();
		for (const zxStr &row : d.rows) {
			list.Push(row);
		}
		// One push of every row; the window reads them all back.
		list.SetStateChanges(true);
		if (d.window->listItems.Num() != ROWS) {
			abort();
		}
	}
}

void BM_DictSetGet(benchmark::State &state) {
	Data &d = D();
	zxDict dict;
	for (auto _ : state) {
		for (int i = 0; i < ROWS; i++) {
			dict.Set(d.keys[static_cast<size_t>(i)].c_str(), d.rows[static_cast<size_t>(i)].c_str());
		}
		int found = 0;
		for (int i = 0; i < ROWS; i++) {
			found += dict.FindKey(d.keys[static_cast<size_t>(i)].c_str()) != nullptr;
		}
		benchmark::DoNotOptimize(found);
	}
}

} // namespace

BENCHMARK(BM_ListPushAndRead);
BENCHMARK(BM_DictSetGet);
NORV_BENCH_RATIO(BM_ListPushAndRead, BM_DictSetGet);
