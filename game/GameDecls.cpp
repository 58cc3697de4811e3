// Our game module's declarations and the media its entity definitions name.

#include "game/GameDecls.h"

#include "framework/DeclParse.h"
#include "renderer/ModelManager.h"
#include "zxlib/Lexer.h"

bool zxDeclModelDef::Parse(const char *text, const int textLength) {
	zxLexer src;
	zxToken key, value;
	Decl_StartBody(src, *this, text, textLength);
	while (src.ReadToken(&key) && key != "}") {
		if (key == "{") {
			src.SkipBracedSection(false);
			continue;
		}
		if (!src.ReadToken(&value)) {
			src.Warning("Unexpected end of file");
			MakeDefault();
			return false;
		}
		if (value == "{") {
			// A block named by the key, such as an animation's.
			src.SkipBracedSection(false);
			continue;
		}
		dict.Set(key.c_str(), value.c_str());
	}
	return true;
}

void Game_RegisterDecls() {
	// Nothing to register with before the manager has started (its own types come first).
	if (!declManager || declManager->GetNumDeclTypes() == 0) {
		return;
	}
	declManager->RegisterDeclType("model", DECL_MODELDEF, zxDeclAllocator<zxDeclModelDef>);
	declManager->RegisterDeclType("export", DECL_MODELEXPORT, zxDeclAllocator<zxDeclModelExport>);
	declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
	declManager->RegisterDeclFolder("fx", ".fx", DECL_FX);
	declManager->RegisterDeclFolder("particles", ".prt", DECL_PARTICLE);
	declManager->RegisterDeclFolder("af", ".af", DECL_AF);
}

void Game_CacheDictionaryMedia(const zxDict *dict) {
	// Without a dictionary: the media every level needs, none yet.
	if (!dict || !declManager) {
		return;
	}
	static const struct {
		const char *prefix;
		declType_t type;
	} declKeys[] = { { "skin", DECL_SKIN }, { "snd_", DECL_SOUND }, { "mtr_", DECL_MATERIAL } };
	for (const zxKeyValue *kv = dict->MatchPrefix("model"); kv; kv = dict->MatchPrefix("model", kv)) {
		if (kv->GetValue().Length() && renderModelManager) {
			renderModelManager->FindModel(kv->GetValue().c_str());
		}
	}
	for (const auto &k : declKeys) {
		for (const zxKeyValue *kv = dict->MatchPrefix(k.prefix); kv; kv = dict->MatchPrefix(k.prefix, kv)) {
			if (kv->GetValue().Length()) {
				declManager->FindType(k.type, kv->GetValue().c_str(), true);
			}
		}
	}
}
