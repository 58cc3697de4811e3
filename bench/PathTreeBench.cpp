// Filing 20 000 sorted declaration paths into a path tree with one stack of open folders
// (BM_AddPathToTree), against filing the same paths one by one, each walking the folders
// from the root (BM_InsertPathIntoTree): what the declaration browser's fill costs.

#include <vector>

#include "bench/BenchSupport.h"
#include "tools/imgui/util/PathTreeCtrl.h"

namespace {

// Eight declaration types, each with ten folders of ten sub-folders of 25 declarations,
// in sorted order as the declaration manager lists them.
const std::vector<zxStr> &Paths() {
	static std::vector<zxStr> paths;
	if (paths.empty()) {
		const char *const types[] = { "af", "articulatedFigure", "fx", "material", "model", "particle", "skin", "sound" };
		for (const char *type : types) {
			for (int f = 0; f < 10; f++) {
				for (int s = 0; s < 10; s++) {
					for (int d = 0; d < 25; d++) {
						paths.push_back(va("%s/folder%02d/set%02d/decl%03d", type, f, s, d));
					}
				}
			}
		}
		zxBench::AtShutdown([] { std::vector<zxStr>().swap(paths); });
	}
	return paths;
}

void BM_AddPathToTree(benchmark::State &state) {
	const std::vector<zxStr> &paths = Paths();
	// Refilled as the browser refills its tree: the pool's nodes are reused.
	ImGuiTools::PathTreeCtrl tree;
	for (auto _ : state) {
		tree.DeleteAllItems();
		ImGuiTools::zxPathTreeStack stack;
		stack.PushRoot(tree.GetRootItem());
		for (size_t i = 0; i < paths.size(); i++) {
			benchmark::DoNotOptimize(tree.AddPathToTree(paths[i], static_cast<int>(i), stack));
		}
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}

void BM_InsertPathIntoTree(benchmark::State &state) {
	const std::vector<zxStr> &paths = Paths();
	ImGuiTools::PathTreeCtrl tree;
	for (auto _ : state) {
		tree.DeleteAllItems();
		for (size_t i = 0; i < paths.size(); i++) {
			benchmark::DoNotOptimize(tree.InsertPathIntoTree(paths[i], static_cast<int>(i)));
		}
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}

} // namespace

BENCHMARK(BM_AddPathToTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertPathIntoTree)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_AddPathToTree, BM_InsertPathIntoTree);
