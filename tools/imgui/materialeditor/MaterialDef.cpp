// Reading "MaterialEditorDefs.med". Each section is found from the start of the buffer, so
// sections come in any order.

#include "tools/imgui/materialeditor/MaterialDef.h"

#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "zxlib/Lexer.h"
#include "zxlib/Token.h"

MaterialDefList MaterialDefManager::materialDefs[MaterialDefManager::MATERIAL_DEF_NUM];

namespace {

const char *const defsFileName = "MaterialEditorDefs.med";

int KindOf(const zxToken &token) {
	static const char *const kinds[] = { "TYPE_GROUP", "TYPE_BOOL", "TYPE_STRING", "TYPE_FLOAT", "TYPE_INT" };
	for (int i = 0; i < 5; i++) {
		if (!token.Icmp(kinds[i])) {
			return i;
		}
	}
	return MaterialDef::MATERIAL_DEF_TYPE_GROUP;
}

} // namespace

void MaterialDefManager::InitializeMaterialDefLists() {
	char *buffer = nullptr;
	const int length = fileSystem->ReadFile(defsFileName, reinterpret_cast<void **>(&buffer));
	if (length < 0 || !buffer) {
		common->Error("Couldn't load material editor definition: %s", defsFileName);
	}
	zxLexer src;
	if (!src.LoadMemory(buffer, length, defsFileName, 1)) {
		fileSystem->FreeFile(buffer);
		common->Error("Couldn't parse %s", defsFileName);
	}
	try {
		InitializeMaterialDefList(&src, "materialprops", &materialDefs[MATERIAL_DEF_MATERIAL]);
		InitializeMaterialDefList(&src, "stageprops", &materialDefs[MATERIAL_DEF_STAGE]);
		InitializeMaterialDefList(&src, "specialmapstageprops", &materialDefs[MATERIAL_DEF_SPECIAL_STAGE]);
	} catch (...) {
		// The lexer's buffer is its own copy; the file's can go before the error travels on.
		fileSystem->FreeFile(buffer);
		DestroyMaterialDefLists();
		throw;
	}
	fileSystem->FreeFile(buffer);
}

void MaterialDefManager::InitializeMaterialDefList(zxLexer *src, const char *typeName, MaterialDefList *list) {
	zxToken token;
	src->Reset();
	src->SkipUntilString(typeName);
	src->SkipUntilString("{");
	while (true) {
		if (!src->ExpectAnyToken(&token)) {
			// Only with a lexer that reports instead of raising: the section stays as read.
			return;
		}
		if (token == "}") {
			break;
		}
		// In the list at once: an error raised below leaves nothing unowned.
		MaterialDef *def = new MaterialDef;
		list->Append(def);
		def->type = KindOf(token);
		bool complete = src->ExpectAnyToken(&token) && src->ExpectAnyToken(&token);
		if (complete) {
			def->dictName = token;
			complete = src->ExpectAnyToken(&token) && src->ExpectAnyToken(&token);
		}
		if (complete) {
			def->displayName = token;
			complete = src->ExpectAnyToken(&token) && src->ExpectAnyToken(&token);
		}
		if (complete) {
			def->displayInfo = token;
			if (def->type == MaterialDef::MATERIAL_DEF_TYPE_STRING) {
				// The quotes flag is optional: peek on the line only, so a line without it
				// does not swallow the next definition's kind.
				zxToken sep;
				if (src->ReadTokenOnLine(&sep) && src->ReadTokenOnLine(&token)) {
					def->quotes = token == "1";
				}
			}
			src->SkipRestOfLine();
		}
		if (!complete) {
			return;
		}
	}
}

void MaterialDefManager::DestroyMaterialDefLists() {
	for (int i = 0; i < MATERIAL_DEF_NUM; i++) {
		materialDefs[i].DeleteContents(true);
	}
}

MaterialDefList *MaterialDefManager::GetMaterialDefs(int type) {
	if (type >= 0 && type < MATERIAL_DEF_NUM) {
		return &materialDefs[type];
	}
	return nullptr;
}
