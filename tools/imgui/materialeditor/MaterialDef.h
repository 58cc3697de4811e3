#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALDEF_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALDEF_H

// The attributes the material editor knows, read from "MaterialEditorDefs.med": per level
// (material, stage, special map stage) a list of keywords with their kind, label and help.
// Both the property grid and the document read and write exactly these keywords.

#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

class zxLexer;

class MaterialDef {
public:
	enum {
		MATERIAL_DEF_TYPE_GROUP,
		MATERIAL_DEF_TYPE_BOOL,
		MATERIAL_DEF_TYPE_STRING,
		MATERIAL_DEF_TYPE_FLOAT,
		MATERIAL_DEF_TYPE_INT
	};

	MaterialDef() : type(0), quotes(false) {}
	virtual ~MaterialDef() {}

	int type;
	zxStr dictName;
	zxStr displayName;
	zxStr displayInfo;
	bool quotes;
};

typedef zxList<MaterialDef *> MaterialDefList;

class MaterialDefManager {
public:
	enum { MATERIAL_DEF_MATERIAL = 0,
		   MATERIAL_DEF_STAGE,
		   MATERIAL_DEF_SPECIAL_STAGE,
		   MATERIAL_DEF_NUM };

	// Raises the engine error on a missing or broken file; the lists are then left empty,
	// so no caller ever sees half of them.
	static void InitializeMaterialDefLists();
	static void InitializeMaterialDefList(zxLexer *src, const char *typeName, MaterialDefList *list);
	static void DestroyMaterialDefLists();
	static MaterialDefList *GetMaterialDefs(int type);

protected:
	static MaterialDefList materialDefs[MATERIAL_DEF_NUM];
};

#endif
