#ifndef NORV_TESTS_SUPPORT_TEXTENTITYDEFS_H
#define NORV_TESTS_SUPPORT_TEXTENTITYDEFS_H

// Entity definitions of a test, made from text and found through the declaration manager
// while the object lives, as the engine finds parsed ones; anything else goes to the engine's.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "framework/DeclEntityDef.h"
#include "tests/support/ForwardingDeclManager.h"
#include "zxlib/Lexer.h"

class TextEntityDefs : public zxForwardingDeclManager {
public:
	explicit TextEntityDefs(const std::string &text) {
		zxLexer src(text.c_str(), static_cast<int>(text.size()), "defs.def", LEXFL_NOSTRINGCONCAT);
		zxToken token, name, key, value;
		while (src.ReadToken(&token)) {
			src.ReadToken(&name);
			src.ExpectTokenString("{");
			std::unique_ptr<zxDeclEntityDef> def(new zxDeclEntityDef);
			while (src.ReadToken(&key) && key != "}") {
				src.ReadToken(&value);
				def->dict.Set(key.c_str(), value.c_str());
			}
			defs[name.c_str()] = std::move(def);
		}
		previous = declManager;
		declManager = this;
	}
	~TextEntityDefs() override { declManager = previous; }

	const zxDecl *FindType(declType_t type, const char *name, bool makeDefault) override {
		EXPECT_EQ(type, DECL_ENTITYDEF);
		EXPECT_FALSE(makeDefault);
		const auto it = defs.find(name);
		return it == defs.end() ? nullptr : it->second.get();
	}

private:
	std::map<std::string, std::unique_ptr<zxDeclEntityDef>> defs;
	zxDeclManager *previous;
};

#endif
