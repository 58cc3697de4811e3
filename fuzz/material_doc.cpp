// The material editor's document. Input: the edited source text of one material, parsed back
// into the edit model with the editor's lexer flags, generated into declaration text, and that
// text parsed back again and applied to the live material. The attribute definitions have
// every kind at each level.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/support/FuzzMaterial.h"
#include "renderer/Image.h"
#include "tools/imgui/materialeditor/MaterialDef.h"
#include "tools/imgui/materialeditor/MaterialDoc.h"
#include "tools/imgui/materialeditor/MaterialDocManager.h"
#include "zxlib/Lib.h"

namespace {

const char *const defs = "materialprops\n{\n"
						 "\tTYPE_GROUP , General , \"General\" , \"Whole material\"\n"
						 "\tTYPE_STRING , qer_editorimage , \"Editor Image\" , \"Image\"\n"
						 "\tTYPE_STRING , description , \"Description\" , \"Text\" , 1\n"
						 "\tTYPE_BOOL , twoSided , \"Two Sided\" , \"Both sides\"\n"
						 "\tTYPE_FLOAT , polygonOffset , \"Polygon Offset\" , \"Depth\"\n"
						 "\tTYPE_INT , spectrum , \"Spectrum\" , \"Spectrum\"\n"
						 "}\n"
						 "stageprops\n{\n"
						 "\tTYPE_STRING , blend , \"Blend\" , \"Blend\"\n"
						 "\tTYPE_STRING , map , \"Map\" , \"Image\"\n"
						 "\tTYPE_BOOL , clamp , \"Clamp\" , \"Clamped\"\n"
						 "\tTYPE_FLOAT , alphaTest , \"Alpha Test\" , \"Threshold\"\n"
						 "\tTYPE_INT , privatePolygonOffset , \"Offset\" , \"Depth\"\n"
						 "}\n"
						 "specialmapstageprops\n{\n\tTYPE_STRING , map , \"Map\" , \"Image\" , 1\n}\n";

struct Fixed : ImGuiTools::SourceModifyOwner {
	zxStr text;
	zxStr GetSourceText() override { return text; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static ImGuiTools::MaterialDocManager *manager = [] {
		const std::string &root = FuzzWriteMaterialTables("fuzz/input\n{\n}\n");
		std::ofstream(root + "/base/MaterialEditorDefs.med") << defs;
		declManagerLocal.Init();
		MaterialDefManager::InitializeMaterialDefLists();
		atexit([] {
			delete manager;
			MaterialDefManager::DestroyMaterialDefLists();
			declManagerLocal.Shutdown();
		});
		return new ImGuiTools::MaterialDocManager;
	}();
	if (size > 65536) {
		return 0;
	}
	globalImages->Init();
	zxMaterial *material = const_cast<zxMaterial *>(declManager->FindMaterial("fuzz/input"));
	ImGuiTools::MaterialDoc *doc = manager->CreateMaterialDoc(material);
	try {
		Fixed owner;
		owner.text = std::string(reinterpret_cast<const char *>(data), size).c_str();
		doc->SourceModify(&owner);
		doc->ApplySourceModify(owner.text);
		owner.text = doc->GenerateSourceText();
		doc->SourceModify(&owner);
		doc->ApplyMaterialChanges(false);
	} catch (const zxException &) {
	}
	// A name read from the input renamed the declaration: give the next input the same one.
	if (doc->name.Icmp("fuzz/input")) {
		doc->SetMaterialName("fuzz/input", false);
	}
	// The document stays in progress under that name and is found again by the next input.
	manager->ClearUndo();
	manager->ClearRedo();
	globalImages->Shutdown();
	return 0;
}
