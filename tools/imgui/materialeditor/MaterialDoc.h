#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALDOC_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALDOC_H

// One material declaration opened for editing: an edit model of its attributes and stages,
// the text generated from it, applied to the live material and saved into its file. Every
// change is reported to the owning manager and may leave an undo record there.

#include "zxlib/Dict.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

class zxFile;
class zxLexer;
class zxMaterial;

namespace ImGuiTools {

class MaterialDocManager;

enum { STAGE_TYPE_NORMAL,
	   STAGE_TYPE_SPECIALMAP };

struct MEStage_t {
	zxDict stageData;
	bool enabled = true;
};

struct MEMaterial_t {
	zxDict materialData;
	zxList<MEStage_t *> stages;
};

// A view that holds edited source text not yet parsed back.
class SourceModifyOwner {
public:
	virtual ~SourceModifyOwner() {}
	virtual zxStr GetSourceText() { return ""; }
};

class MaterialDoc {
public:
	MaterialDoc();
	~MaterialDoc();
	MaterialDoc(const MaterialDoc &) = delete;
	MaterialDoc &operator=(const MaterialDoc &) = delete;

	// Stage -1 is the material level.
	const char *GetAttribute(int stage, const char *attribName, const char *defaultString = "") const;
	int GetAttributeInt(int stage, const char *attribName, const char *defaultString = "0") const;
	float GetAttributeFloat(int stage, const char *attribName, const char *defaultString = "0") const;
	bool GetAttributeBool(int stage, const char *attribName, const char *defaultString = "0") const;

	void SetAttribute(int stage, const char *attribName, const char *value, bool addUndo = true);
	void SetAttributeInt(int stage, const char *attribName, int value, bool addUndo = true);
	void SetAttributeFloat(int stage, const char *attribName, float value, bool addUndo = true);
	void SetAttributeBool(int stage, const char *attribName, bool value, bool addUndo = true);
	void SetData(int stage, const zxDict *data);

	int GetStageCount() const { return editMaterial.stages.Num(); }
	MEStage_t GetStage(int stage) const { return *editMaterial.stages[stage]; }
	int FindStage(int stageType, const char *name) const;
	bool IsStageEnabled(int stage) const { return editMaterial.stages[stage]->enabled; }
	void EnableStage(int stage, bool enabled);
	void AddStage(int stageType, const char *stageName, bool addUndo = true);
	void InsertStage(int stage, int stageType, const char *stageName, bool addUndo = true);
	void RemoveStage(int stage, bool addUndo = true);
	void ClearStages();
	void MoveStage(int from, int to, bool addUndo = true);

	void SetRenderMaterial(zxMaterial *material, bool parseMaterial = true, bool parseRenderMatierial = false);
	// False, reported, when another declaration holds the new name.
	bool SetMaterialName(const char *materialName, bool addUndo = true);
	zxStr GenerateSourceText() const;
	zxStr GetEditSourceText() const { return GenerateSourceText(); }

	void SourceModify(SourceModifyOwner *owner);
	bool IsSourceModified() const { return sourceModify; }
	void ApplySourceModify(const zxStr &text);
	void ApplyMaterialChanges(bool force = false);
	void Save();
	void Delete();

	MaterialDocManager *manager;
	zxStr name;
	zxMaterial *renderMaterial;
	MEMaterial_t editMaterial;
	bool modified;
	bool applyWaiting;
	bool deleted;
	bool sourceModify;
	SourceModifyOwner *sourceModifyOwner;

private:
	zxDict &DataOf(int stage);
	const zxDict &DataOf(int stage) const;
	void OnChanged();
	void SetNumber(int stage, const char *attribName, const char *text);
	void ClearEditMaterial();
	void ParseMaterialText(const char *text, int length, zxLexer &src, bool readName);
	void ParseMaterial(zxLexer &src, const char *text);
	void ParseStage(zxLexer &src, const char *text);
	bool ParseMaterialDef(const zxStr &token, zxLexer &src, int kind, zxDict *dict);
	void KeepUnknownLine(zxLexer &src, const char *text, zxDict *dict);
	void AddSpecialMapStage(const char *stageName, const char *map);
	void WriteMaterialDef(int stage, zxFile *file, int kind, int indent) const;
	void WriteStage(int stage, zxFile *file) const;
};

// The keys under which lines the definitions do not name are kept, "#line0", "#line1", ...:
// a '#' can begin no keyword of a declaration, so no definition can claim them.
const char *MEUnknownLineKey(int index);

} // namespace ImGuiTools

#endif
