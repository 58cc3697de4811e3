// The material editor's tree rebuilt from 5 000 material declarations in 200 files
// (BM_InitializeMaterialList: the declaration walk, the sort, the folders, files and names
// and the three lookup tables), against filing the same paths, sorted beforehand, into a
// path tree with one stack of open folders (BM_AddPathToTreeOnly).

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "tools/imgui/materialeditor/MaterialTreeView.h"
#include "tools/imgui/util/PathTreeCtrl.h"
#include "zxlib/containers/StrList.h"

namespace {

const int FILES = 200;
const int PER_FILE = 25;

struct Data {
	std::string root;
	// The tree's paths of every material: file path, then material name.
	zxStrList paths;
	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-materialtreebench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base/materials");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		// The declarations are read from the folder's own files only; each file's materials
		// stand in five sets of five.
		for (int f = 0; f < FILES; f++) {
			const std::string file = "materials/file" + std::to_string(f) + ".mtr";
			std::ofstream out(root + "/base/" + file);
			for (int m = 0; m < PER_FILE; m++) {
				const std::string name = "textures/f" + std::to_string(f) + "/set" + std::to_string(m / 5) + "/mat" +
										 std::to_string(m);
				out << name << "\n{\n\t{\n\t\tmap " << name << ".tga\n\t}\n}\n";
				paths.Append((file + "/" + name).c_str());
			}
		}
		paths.Sort();
		zxBench::StartFileSystem(root);
		zxImageManager::image_preload.SetBool(false);
		declManagerLocal.Init();
		zxBench::AtShutdown([this] {
			paths.Clear();
			declManagerLocal.Shutdown();
			std::error_code ec;
			std::filesystem::remove_all(root, ec);
		});
	}
};

Data &D() {
	static Data data;
	return data;
}

void BM_InitializeMaterialList(benchmark::State &state) {
	D();
	if (declManager->GetNumDecls(DECL_MATERIAL) < FILES * PER_FILE) {
		state.SkipWithError("the declarations were not all read");
		return;
	}
	ImGuiTools::MaterialTreeView view;
	for (auto _ : state) {
		view.InitializeMaterialList(true, nullptr);
	}
	// The baseline counts only when every material has its node.
	if (view.FindMaterialNode("textures/f199/set4/mat24") == nullptr) {
		state.SkipWithError("a material has no node");
	}
	state.SetItemsProcessed(state.iterations() * FILES * PER_FILE);
}

void BM_AddPathToTreeOnly(benchmark::State &state) {
	const zxStrList &paths = D().paths;
	ImGuiTools::PathTreeCtrl tree;
	for (auto _ : state) {
		tree.DeleteAllItems();
		ImGuiTools::zxPathTreeStack stack;
		stack.PushRoot(tree.GetRootItem());
		for (int i = 0; i < paths.Num(); i++) {
			benchmark::DoNotOptimize(tree.AddPathToTree(paths[i], i, stack));
		}
	}
	state.SetItemsProcessed(state.iterations() * paths.Num());
}

} // namespace

BENCHMARK(BM_InitializeMaterialList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddPathToTreeOnly)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_InitializeMaterialList, BM_AddPathToTreeOnly);
