// Entity definitions.

#include "framework/DeclEntityDef.h"

#include "framework/Common.h"
#include "framework/DeclParse.h"
#include "framework/GameInterface.h"
#include "framework/StandIns.h"
#include "zxlib/Lexer.h"

// Parents are parsed from inside their children's parse; a long chain must not exhaust the
// stack.
static int inheritDepth = 0;

// Collects the quoted pairs first and merges the parents afterwards, so the definition's own
// values take precedence. FindType hands back a parent whose own parents were merged during its
// parse, so one level of merging here is enough.
bool zxDeclEntityDef::Parse(const char *text, const int textLength) {
	zxLexer src;
	zxToken token, token2;
	Decl_StartBody(src, *this, text, textLength);

	while (true) {
		if (!src.ReadToken(&token) || !token.Icmp("}")) {
			break;
		}
		if (token.type != TOKEN_STRING) {
			src.Warning("Expected quoted string, but found '%s'", token.c_str());
			MakeDefault();
			return false;
		}
		if (!src.ReadToken(&token2)) {
			src.Warning("Unexpected end of file");
			MakeDefault();
			return false;
		}
		if (dict.FindKey(token.c_str())) {
			src.Warning("'%s' already defined", token.c_str());
		}
		dict.Set(token.c_str(), token2.c_str());
	}

	// The name wins over any classname in the text.
	dict.Set("classname", GetName());

	zxList<const zxDeclEntityDef *> defList;
	// Each pass deletes the key it found and searches again from the start, so the loop ends and
	// no pointer into the changed dict is kept. Key and value are copied before the deletion for
	// the same reason.
	for (const zxKeyValue *kv = dict.MatchPrefix("inherit", nullptr); kv; kv = dict.MatchPrefix("inherit", nullptr)) {
		const zxStr parentName = kv->GetValue();
		const zxStr key = kv->GetKey();
		dict.Delete(key.c_str());
		if (inheritDepth >= MAX_INHERIT_DEPTH) {
			src.Warning("entityDef '%s' inherits more than %d levels deep; '%s' is not inherited", GetName(),
						MAX_INHERIT_DEPTH, parentName.c_str());
			continue;
		}
		inheritDepth++;
		const zxDeclEntityDef *copy =
			static_cast<const zxDeclEntityDef *>(declManager->FindType(DECL_ENTITYDEF, parentName.c_str(), false));
		inheritDepth--;
		if (!copy) {
			src.Warning("Unknown entityDef '%s' inherited by '%s'", parentName.c_str(), GetName());
		} else {
			defList.Append(copy);
		}
	}
	// SetDefaults adds only missing keys, so among several parents the first one found wins, and
	// classname, already set, is not inherited.
	for (int i = 0; i < defList.Num(); i++) {
		dict.SetDefaults(&defList[i]->dict);
	}

	// Runs after the merge so that inherited media are included.
	if (!(com_editors & (EDITOR_TERRANE | EDITOR_AAS)) && session && session->GetCurrentMapName()[0] && game) {
		game->CacheDictionaryMedia(&dict);
	}
	return true;
}
