// The material editor's attribute definitions. Input: the text of "MaterialEditorDefs.med",
// read section by section with a lexer that reports instead of raising; whatever raises is
// caught, and the lists are emptied after every input.

#include <cstddef>
#include <cstdint>

#include "fuzz/support/FuzzHost.h"
#include "tools/imgui/materialeditor/MaterialDef.h"
#include "zxlib/Lexer.h"
#include "zxlib/Lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool started = [] {
		FuzzInitHosts();
		return true;
	}();
	(void)started;
	if (size > 65536) {
		return 0;
	}
	zxLexer src(LEXFL_NOFATALERRORS | LEXFL_NOERRORS | LEXFL_NOWARNINGS);
	if (!src.LoadMemory(reinterpret_cast<const char *>(data), static_cast<int>(size), "MaterialEditorDefs.med", 1)) {
		return 0;
	}
	try {
		MaterialDefManager::InitializeMaterialDefList(&src, "materialprops",
													  MaterialDefManager::GetMaterialDefs(MaterialDefManager::MATERIAL_DEF_MATERIAL));
		MaterialDefManager::InitializeMaterialDefList(&src, "stageprops",
													  MaterialDefManager::GetMaterialDefs(MaterialDefManager::MATERIAL_DEF_STAGE));
		MaterialDefManager::InitializeMaterialDefList(&src, "specialmapstageprops",
													  MaterialDefManager::GetMaterialDefs(MaterialDefManager::MATERIAL_DEF_SPECIAL_STAGE));
	} catch (const zxException &) {
	}
	for (int i = 0; i < MaterialDefManager::MATERIAL_DEF_NUM; i++) {
		const MaterialDefList *list = MaterialDefManager::GetMaterialDefs(i);
		for (int j = 0; j < list->Num(); j++) {
			if ((*list)[j]->type < 0 || (*list)[j]->type > MaterialDef::MATERIAL_DEF_TYPE_INT) {
				__builtin_trap();
			}
		}
	}
	MaterialDefManager::DestroyMaterialDefLists();
	return 0;
}
