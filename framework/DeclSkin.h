#ifndef NORV_FRAMEWORK_DECLSKIN_H
#define NORV_FRAMEWORK_DECLSKIN_H

// Skins: material replacements for a model's surfaces, and the models a skin was made for.

#include "framework/DeclManager.h"
#include "zxlib/containers/List.h"

struct skinMapping_t {
	const zxMaterial *from; // null matches every material
	const zxMaterial *to;
};

class zxDeclSkin : public zxDecl {
public:
	size_t Size() const override { return sizeof(zxDeclSkin); }
	bool SetDefaultText() override;
	const char *DefaultDefinition() const override { return "{\n\t\"*\"\t\"_default\"\n}"; }
	bool Parse(const char *text, const int textLength) override;
	void FreeData() override { mappings.Clear(); }

	// A material that draws nothing is never remapped.
	virtual const zxMaterial *RemapShaderBySkin(const zxMaterial *shader) const;

	int GetNumModelAssociations() const { return associatedModels.Num(); }
	// "" for an index out of range.
	const char *GetAssociatedModel(int index) const;

private:
	zxList<skinMapping_t> mappings;
	zxList<zxStr> associatedModels;
};

#endif
