// The material editor's document over a material of 40 stages: reading its declaration text
// into the edit model and generating the text again (BM_MaterialDocRoundTrip), against the
// material's own parse of the same text (BM_MaterialParse), which every apply runs as well.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "tools/imgui/materialeditor/MaterialDef.h"
#include "tools/imgui/materialeditor/MaterialDoc.h"

namespace {

// Written out as MaterialEditorDefs.med, which has to exist before InitializeMaterialDefLists
// runs. The bench material also uses metal and scroll, which have no entry in these three blocks.
const char *const defs = "materialprops\n{\n"
						 "\tTYPE_STRING , qer_editorimage , \"Editor Image\" , \"Image in the editors\"\n"
						 "\tTYPE_STRING , description , \"Description\" , \"Text\" , 1\n"
						 "\tTYPE_BOOL , twoSided , \"Two Sided\" , \"Both sides\"\n"
						 "\tTYPE_FLOAT , polygonOffset , \"Polygon Offset\" , \"Depth offset\"\n"
						 "}\n"
						 "stageprops\n{\n"
						 "\tTYPE_STRING , blend , \"Blend\" , \"Blend mode\"\n"
						 "\tTYPE_STRING , map , \"Map\" , \"Image program\"\n"
						 "\tTYPE_STRING , rgb , \"RGB\" , \"Colour\"\n"
						 "\tTYPE_BOOL , clamp , \"Clamp\" , \"Clamped\"\n"
						 "\tTYPE_FLOAT , alphaTest , \"Alpha Test\" , \"Threshold\"\n"
						 "}\n"
						 "specialmapstageprops\n{\n\tTYPE_STRING , map , \"Map\" , \"Image\"\n}\n";

// The setup runs in a fixed order: every file is on disk before the file system starts, and the
// declarations are read before the material is looked up. The shutdown callback captures this, so
// the object must stay at one address, which the static in D() gives it.
struct Data {
	std::string root;
	zxMaterial *material = nullptr;
	std::string text;
	Data() {
		// mkdtemp replaces the six X characters in place, so the template has to be a writable
		// string.
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-materialdocbench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base/materials");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		std::ofstream(root + "/base/MaterialEditorDefs.med") << defs;
		std::ofstream out(root + "/base/materials/bench.mtr");
		out << "bench/forty\n{\n\tqer_editorimage textures/bench/editor.tga\n\tdescription \"Forty stages\"\n"
			   "\ttwoSided\n\tmetal\n";
		for (int i = 0; i < 40; i++) {
			out << "\t{\n\t\tblend add\n\t\tmap textures/bench/s" << i << ".tga\n\t\trgb 0.5 * time\n"
				<< "\t\talphaTest 0.5\n\t\tscroll time , 0\n\t}\n";
		}
		out << "}\n";
		// The stream is still in scope, so it is closed by hand to flush the whole material to
		// disk before anything reads it. The two smaller files are temporaries that close at the
		// end of their own statements.
		out.close();
		zxBench::StartFileSystem(root);
		zxImageManager::image_preload.SetBool(false);
		declManagerLocal.Init();
		MaterialDefManager::InitializeMaterialDefLists();
		material = const_cast<zxMaterial *>(declManager->FindMaterial("bench/forty"));
		// The extra character leaves room for a terminating zero; the second resize drops it
		// again, so the size later handed to Parse covers the text alone.
		text.resize(static_cast<size_t>(material->GetTextLength()) + 1);
		material->GetText(&text[0]);
		text.resize(static_cast<size_t>(material->GetTextLength()));
		// Teardown goes backwards: the definition lists, then the declarations, then the folder.
		// The error_code form of remove_all reports a failure instead of throwing during shutdown.
		zxBench::AtShutdown([this] {
			MaterialDefManager::DestroyMaterialDefLists();
			declManagerLocal.Shutdown();
			std::error_code ec;
			std::filesystem::remove_all(root, ec);
		});
	}
};

// Built on the first call and then shared, so the set-up stays outside the timed loops and is not
// repeated when the library calls a benchmark again with more iterations.
Data &D() {
	static Data data;
	return data;
}

void BM_MaterialDocRoundTrip(benchmark::State &state) {
	Data &d = D();
	size_t bytes = 0;
	// One document read again each time, as the editor's current one is on a reload.
	ImGuiTools::MaterialDoc doc;
	for (auto _ : state) {
		doc.SetRenderMaterial(d.material, true, false);
		bytes += static_cast<size_t>(doc.GenerateSourceText().Length());
	}
	if (bytes == 0) {
		state.SkipWithError("no text generated");
	}
	benchmark::DoNotOptimize(bytes);
}

void BM_MaterialParse(benchmark::State &state) {
	Data &d = D();
	int stages = 0;
	for (auto _ : state) {
		// The previous iteration's parsed data is released first, inside the timed loop, so its
		// cost belongs to the baseline. Each iteration leaves the shared material parsed again.
		d.material->FreeData();
		d.material->Parse(d.text.c_str(), static_cast<int>(d.text.size()));
		stages += d.material->GetNumStages();
	}
	// The baseline counts only when the material took every stage.
	if (stages != 40 * static_cast<int>(state.iterations())) {
		state.SkipWithError("the material did not parse its 40 stages");
	}
	benchmark::DoNotOptimize(stages);
}

} // namespace

BENCHMARK(BM_MaterialDocRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaterialParse)->Unit(benchmark::kMicrosecond);
NORV_BENCH_RATIO(BM_MaterialDocRoundTrip, BM_MaterialParse);
