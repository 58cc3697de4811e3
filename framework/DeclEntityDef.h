#ifndef NORV_FRAMEWORK_DECLENTITYDEF_H
#define NORV_FRAMEWORK_DECLENTITYDEF_H

// Entity definitions (and map definitions): key/value pairs with inheritance from other
// definitions; while a map is loaded their media are cached through the game module.

#include "framework/DeclManager.h"
#include "zxlib/Dict.h"

class zxDeclEntityDef : public zxDecl {
public:
	size_t Size() const override { return sizeof(zxDeclEntityDef) + dict.Allocated(); }
	const char *DefaultDefinition() const override { return "{\n\t\"DEFAULTED\"\t\"1\"\n}"; }
	bool Parse(const char *text, const int textLength) override;
	void FreeData() override { dict.Clear(); }
	void Print() const override { dict.Print(); }

	// How many definitions deep a chain of parents is followed.
	static const int MAX_INHERIT_DEPTH = 64;

	zxDict dict;
};

#endif
