// Filing 20 000 sorted declaration paths into a path tree with one stack of open folders
// (BM_AddPathToTree), against filing the same paths one by one, each walking the folders
// from the root (BM_InsertPathIntoTree): what the declaration browser's fill costs.

#include <vector>

#include "bench/BenchSupport.h"
#include "tools/imgui/util/PathTreeCtrl.h"

namespace {

// Ten groups of ten sets of 200 declarations, in sorted order as the declaration manager
// lists them.
const std::vector<zxStr> &Paths() {
	static std::vector<zxStr> paths;
	if (paths.empty()) {
		for (int g = 0; g < 10; g++) {
			for (int s = 0; s < 10; s++) {
				for (int d = 0; d < 200; d++) {
					paths.push_back(va("materials/group%02d/set%02d/decl%04d", g, s, d));
				}
			}
		}
		zxBench::AtShutdown([] { std::vector<zxStr>().swap(paths); });
	}
	return paths;
}

void BM_AddPathToTree(benchmark::State &state) {
	const std::vector<zxStr> &paths = Paths();
	for (auto _ : state) {
		ImGuiTools::PathTreeCtrl tree;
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
	for (auto _ : state) {
		ImGuiTools::PathTreeCtrl tree;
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
