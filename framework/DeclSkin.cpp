// Skins.

#include "framework/DeclSkin.h"

#include "framework/DeclParse.h"
#include "framework/StandIns.h"
#include "zxlib/Lexer.h"

// Turns a skin's text into pairs of materials and picks the replacement for a surface's material.
// Parse stores the pairs in text order and RemapShaderBySkin walks them in that order, so the
// first match decides and a "*" pair hides every pair after it. Entries with the key "model" go to
// a list of their own that plays no part in remapping.
bool zxDeclSkin::Parse(const char *text, const int textLength) {
	zxLexer src;
	zxToken token, token2;
	Decl_StartBody(src, *this, text, textLength);

	associatedModels.Clear();
	while (true) {
		if (!src.ReadToken(&token) || !token.Icmp("}")) {
			break;
		}
		// A text that ends after a key becomes the default declaration, while one that ends where
		// a key would start is accepted even without its closing brace.
		if (!src.ReadToken(&token2)) {
			src.Warning("Unexpected end of file");
			MakeDefault();
			return false;
		}
		if (!token.Icmp("model")) {
			associatedModels.Append(token2);
			continue;
		}
		skinMapping_t map;
		map.from = !token.Icmp("*") ? nullptr : declManager->FindMaterial(token.c_str(), true);
		map.to = declManager->FindMaterial(token2.c_str(), true);
		mappings.Append(map);
	}
	return true;
}

bool zxDeclSkin::SetDefaultText() {
	// A material of the skin's name makes an implicit skin of it.
	if (declManager->FindType(DECL_MATERIAL, GetName(), false)) {
		char generated[2048];
		zxStr::snPrintf(generated, sizeof(generated), "skin %s // IMPLICITLY GENERATED\n{\n_default %s\n}\n",
						GetName(), GetName());
		SetText(generated);
		return true;
	}
	return false;
}

const zxMaterial *zxDeclSkin::RemapShaderBySkin(const zxMaterial *shader) const {
	if (!shader) {
		return nullptr;
	}
	if (!declMaterialIsDrawn(shader)) {
		return shader;
	}
	for (int i = 0; i < mappings.Num(); i++) {
		const skinMapping_t &map = mappings[i];
		if (!map.from || map.from == shader) {
			return map.to;
		}
	}
	return shader;
}

const char *zxDeclSkin::GetAssociatedModel(int index) const {
	if (index >= 0 && index < associatedModels.Num()) {
		return associatedModels[index].c_str();
	}
	return "";
}
