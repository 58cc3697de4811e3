#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALMODIFIER_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALMODIFIER_H

// The undo records of the material editor. A record names its material instead of pointing
// at a document, and asks the manager for the document each time, so it outlives documents
// destroyed and made again between the change and its undo. Undo and redo pass addUndo
// false, so they never record anything themselves.

#include "zxlib/Dict.h"
#include "zxlib/Str.h"
#include "zxlib/containers/StrList.h"

namespace ImGuiTools {

class MaterialDocManager;
class TreeNode;

// The folder operations of the material tree that the folder records replay. The tree
// implements them; until it exists, tests stand in.
class MaterialFolderTree {
public:
	virtual ~MaterialFolderTree() {}
	virtual TreeNode *AddFolder(const char *name, TreeNode *parent) = 0;
	virtual void DeleteFolder(TreeNode *item, bool addUndo = true) = 0;
	virtual void RenameFolder(TreeNode *item, const char *name) = 0;
};

class MaterialModifier {
public:
	MaterialModifier(MaterialDocManager *manager, const char *materialName);
	virtual ~MaterialModifier() {}
	virtual void Undo() = 0;
	virtual void Redo() = 0;
	// Whether the record points at nodes of the material tree, which a rebuild of the tree
	// frees.
	virtual bool HoldsTreeNodes() const { return false; }

protected:
	MaterialDocManager *manager;
	zxStr materialName;
};

class AttributeMaterialModifier : public MaterialModifier {
public:
	AttributeMaterialModifier(MaterialDocManager *manager, const char *materialName, int stage, const char *key);

protected:
	int stage;
	zxStr key;
};

class DeleteMaterialFolderModifier : public MaterialModifier {
public:
	DeleteMaterialFolderModifier(MaterialDocManager *manager, const char *materialName, MaterialFolderTree *view,
								 TreeNode *parent, const zxStrList *affectedMaterials);
	void Undo() override;
	void Redo() override;
	bool HoldsTreeNodes() const override { return true; }

protected:
	MaterialFolderTree *view;
	zxStrList affectedMaterials;
	TreeNode *item;
	TreeNode *parent;
};

class RenameMaterialFolderModifier : public MaterialModifier {
public:
	RenameMaterialFolderModifier(MaterialDocManager *manager, const char *materialName, MaterialFolderTree *view,
								 TreeNode *item, const char *oldName);
	void Undo() override;
	void Redo() override;
	bool HoldsTreeNodes() const override { return true; }

protected:
	MaterialFolderTree *view;
	TreeNode *item;
	zxStr oldName;
};

class AddMaterialFolderModifier : public MaterialModifier {
public:
	AddMaterialFolderModifier(MaterialDocManager *manager, const char *materialName, MaterialFolderTree *view,
							  TreeNode *item, TreeNode *parent);
	void Undo() override;
	void Redo() override;
	bool HoldsTreeNodes() const override { return true; }

protected:
	MaterialFolderTree *view;
	TreeNode *item;
	TreeNode *parent;
};

class RenameMaterialModifier : public MaterialModifier {
public:
	RenameMaterialModifier(MaterialDocManager *manager, const char *materialName, const char *oldName);
	void Undo() override;
	void Redo() override;

protected:
	zxStr oldName;
};

class MoveMaterialModifier : public MaterialModifier {
public:
	MoveMaterialModifier(MaterialDocManager *manager, const char *materialName, const char *materialFile,
						 const char *copyMaterial);
	void Undo() override;
	void Redo() override;

protected:
	zxStr materialFile;
	zxStr copyMaterial;
};

class DeleteMaterialModifier : public MaterialModifier {
public:
	DeleteMaterialModifier(MaterialDocManager *manager, const char *materialName);
	void Undo() override;
	void Redo() override;
};

// Keeps the text the material was created with (empty: the type's default), so redoing the
// addition of a pasted material brings back the pasted text.
class AddMaterialModifier : public MaterialModifier {
public:
	AddMaterialModifier(MaterialDocManager *manager, const char *materialName, const char *materialFile,
						const char *sourceText = nullptr);
	void Undo() override;
	void Redo() override;

protected:
	zxStr materialFile;
	zxStr sourceText;
};

// A pasted stage also keeps the dictionary it was pasted with, which redo puts back.
class StageInsertModifier : public MaterialModifier {
public:
	StageInsertModifier(MaterialDocManager *manager, const char *materialName, int stageNum, int stageType,
						const char *stageName, const zxDict *stageData = nullptr);
	void Undo() override;
	void Redo() override;

protected:
	int stageNum;
	int stageType;
	zxStr stageName;
	zxDict stageData;
};

class StageDeleteModifier : public MaterialModifier {
public:
	StageDeleteModifier(MaterialDocManager *manager, const char *materialName, int stageNum, const zxDict &stageData);
	void Undo() override;
	void Redo() override;

protected:
	int stageNum;
	zxDict stageData;
};

class StageMoveModifier : public MaterialModifier {
public:
	StageMoveModifier(MaterialDocManager *manager, const char *materialName, int from, int to);
	void Undo() override;
	void Redo() override;

protected:
	int from;
	int to;
};

class AttributeMaterialModifierBool : public AttributeMaterialModifier {
public:
	AttributeMaterialModifierBool(MaterialDocManager *manager, const char *materialName, int stage, const char *key,
								  bool value, bool oldValue);
	void Undo() override;
	void Redo() override;

protected:
	bool value;
	bool oldValue;
};

class AttributeMaterialModifierString : public AttributeMaterialModifier {
public:
	AttributeMaterialModifierString(MaterialDocManager *manager, const char *materialName, int stage, const char *key,
									const char *value, const char *oldValue);
	void Undo() override;
	void Redo() override;

protected:
	zxStr value;
	zxStr oldValue;
};

} // namespace ImGuiTools

#endif
