#ifndef NORV_GAME_GAMEDECLS_H
#define NORV_GAME_GAMEDECLS_H

// The declaration types and folders of our game module.

#include "framework/DeclManager.h"
#include "zxlib/Dict.h"

// A model definition: its key/value pairs; nested blocks are passed over.
class zxDeclModelDef : public zxDecl {
public:
	size_t Size() const override { return sizeof(zxDeclModelDef) + dict.Allocated(); }
	const char *DefaultDefinition() const override { return "{ }"; }
	bool Parse(const char *text, const int textLength) override;
	void FreeData() override { dict.Clear(); }

	zxDict dict;
};

// Model exports are skipped when files are read; only a find with makeDefault makes one.
class zxDeclModelExport : public zxDecl {
public:
	const char *DefaultDefinition() const override { return "{ }"; }
	bool Parse(const char *text, const int textLength) override { return true; }
	void FreeData() override {}
};

// Registers the module's types and folders with a running declaration manager.
void Game_RegisterDecls();
// Finds the media the dictionary's keys name.
void Game_CacheDictionaryMedia(const zxDict *dict);

#endif
