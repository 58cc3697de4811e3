#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALTREEVIEW_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALTREEVIEW_H

// The material editor's browser: every material declaration in a tree of source folders,
// files and the "/"-separated parts of the names. Every change goes through the document
// manager, so it can be undone; the tree follows the manager's notifications.

#include <imgui.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tools/imgui/materialeditor/MaterialDocManager.h"
#include "tools/imgui/materialeditor/MaterialModifier.h"
#include "tools/imgui/materialeditor/MaterialView.h"
#include "tools/imgui/util/TreeCtrl.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"

class zxMaterial;

namespace ImGuiTools {

// Tree nodes by exact text, for the tree's thousands of paths and names: open addressing
// over one buffer of keys, emptied without freeing, so that a rebuild allocates nothing anew.
class MaterialTreeNodeTable {
public:
	void Set(const char *key, TreeNode *node) { Set(key, key ? static_cast<int>(strlen(key)) : 0, node); }
	void Set(const char *key, int length, TreeNode *node);
	// Null when the key has no node.
	TreeNode *Get(const char *key) const { return Get(key, key ? static_cast<int>(strlen(key)) : 0); }
	TreeNode *Get(const char *key, int length) const;
	void Remove(const char *key);
	void Clear();
	int Num() const { return count; }

private:
	static const int EMPTY = -1;
	static const int REMOVED = -2;
	struct slot_t {
		unsigned int hash;
		int keyOffset; // into keys, or EMPTY or REMOVED
		int keyLength;
		TreeNode *node;
	};
	static unsigned int HashOf(const char *key, int length);
	int Find(const char *key, int length, unsigned int hash) const;
	void Place(const char *key, int length, unsigned int hash, TreeNode *node);
	void Grow();

	std::vector<slot_t> slots; // a power of two, at most half of them used
	std::vector<char> keys;
	int count = 0;
	int used = 0;         // slots holding a key or marked removed
	size_t liveBytes = 0; // of the keys still in the table
};

struct MaterialTreeItem_t {
	zxStr materialName;
	TreeNode *treeItem;
};

class MaterialTreeView : public MaterialView, public MaterialFolderTree {
public:
	enum {
		TYPE_ROOT = 0,
		TYPE_FOLDER,
		TYPE_FILE,
		TYPE_MATERIAL_FOLDER,
		TYPE_MATERIAL
	};
	enum {
		MSG_BOX_CLOSED = 0,
		MSG_BOX_UNABLE_TO_RENAME_MATERIAL,
		MSG_BOX_DELETE_FOLDER,
		MSG_BOX_DELETE_MATERIAL,
		MSG_BOX_RELOAD_MODIFIED_FILE,
		MSG_BOX_RENAME_MATERIAL
	};

	MaterialTreeView();
	~MaterialTreeView() override;
	MaterialTreeView(const MaterialTreeView &) = delete;
	MaterialTreeView &operator=(const MaterialTreeView &) = delete;

	// Called by the main frame.
	int OnCreate() { return 0; }
	void InitializeMaterialList(bool includeFile = true, const char *filename = nullptr);
	bool Draw(const ImVec2 &size);
	bool CanCopy();
	bool CanPaste();
	bool CanCut();
	bool CanDelete();
	bool CanRename();
	bool CanSaveFile();
	zxStr GetSaveFilename();
	void OnCopy();
	void OnCut();
	void OnPaste();
	void OnDeleteMaterial();
	void OnRenameMaterial();
	bool FindNextMaterial(MaterialSearchData_t *searchData);

	// The folder records' operations.
	TreeNode *AddFolder(const char *name, TreeNode *parent) override;
	void DeleteFolder(TreeNode *item, bool addUndo = true) override;
	void RenameFolder(TreeNode *item, const char *name) override;

	// Notifications.
	void MV_OnMaterialChange(MaterialDoc *materialDoc) override;
	void MV_OnMaterialApply(MaterialDoc *) override {}
	void MV_OnMaterialSaved(MaterialDoc *) override {}
	void MV_OnMaterialAdd(MaterialDoc *materialDoc) override;
	void MV_OnMaterialDelete(MaterialDoc *materialDoc) override;
	void MV_OnMaterialNameChanged(MaterialDoc *materialDoc, const char *oldName) override;
	void MV_OnFileReload(const char *filename) override;

	// Offered to the context menu and the keys.
	void OnApplyMaterial();
	void OnApplyFile();
	void OnApplyAll();
	void OnSaveMaterial();
	void OnSaveFile();
	void OnSaveAll();
	void OnAddMaterial();
	void OnAddFolder();
	void OnReloadFile();
	void OnReloadFileAccepted();
	void OnDeleteMaterialAccepted();
	void OpenMessageBox(int box) { messageBox = box; }
	bool OnTvnEndlabeledit(TreeNode *item, zxStr text);
	bool OnTvnBeginlabeledit(TreeNode *item);
	void OnRenameMaterialComplete();
	void OnTvnSelchanged();
	void OnTvnBegindrag(TreeNode *item);
	void OnTvnEndDrag(TreeNode *target);
	void OnNMRclick(TreeNode *item) { PopupMenu(item); }
	void OnContextMenu(TreeNode *item) { PopupMenu(item); }
	void PopupMenu(TreeNode *item);
	void OnInput(bool prepare, TreeNode *item);

	// Lookups, for the callbacks and the tests.
	TreeCtrl &Tree() { return tree; }
	const TreeCtrl &Tree() const { return tree; }
	TreeNode *FindMaterialNode(const char *materialName) const;
	TreeNode *FindFileNode(const char *filePath) const;
	TreeNode *FindQuickNode(const char *quickPath) const;
	int GetMessageBox() const { return messageBox; }
	zxStr &NewName() { return newName; }
	bool IsDragging() const { return bDragging; }
	TreeNode *DragItem() const { return dragItem; }
	void SetDragging(bool dragging) { bDragging = dragging; }
	zxStr GetMediaPath(TreeNode *item, int type) const;
	bool GetFileName(TreeNode *item, zxStr &out) const;
	zxStr GetQuickPath(TreeNode *item) const;
	// The quick path without its leading "/", as the table keeps it.
	zxStr QuickKey(TreeNode *item) const;
	// Runs the action now, or once the nodes are drawn when called from inside their walk.
	void Defer(std::function<void()> action);

protected:
	void BuildMaterialList(bool includeFile = true, const char *filename = nullptr);
	void AddStrList(const char *root, zxStrList *list, bool includeFile);
	void SetItemImage(TreeNode *item, bool mod, bool apply, bool children);
	void CleanLookupTrees(TreeNode *item);
	void BuildLookupTrees(TreeNode *item);
	void GetMaterialPaths(TreeNode *item, zxList<MaterialTreeItem_t> *list);
	void RenameMaterial(TreeNode *item, const char *originalName);
	void OnRenameFolderComplete();
	TreeNode *GetNextSeachItem(TreeNode *item, bool stayInFile);
	void DrawMessageBox();
	int TypeOf(TreeNode *item) const;
	TreeNode *ParentOrRoot(TreeNode *item) const;
	zxStr NameUnderParent(TreeNode *item, const zxStr &label) const;
	TreeNode *AddNode(const zxStr &label, TreeNode *parent, int type);
	zxStr PasteName(TreeNode *target) const;
	bool SelectedFileToReload(zxStr &file) const;
	void ClearEntries();
	void AppendEntry(const char *text, int length);
	void AppendMaterialEntry(const zxMaterial *material, bool includeFile);
	void SortEntries();
	void InsertEntries(const char *root, bool includeFile);

	bool treeWithFile;
	TreeCtrl tree;
	MaterialTreeNodeTable quickTree;
	MaterialTreeNodeTable materialToTree;
	MaterialTreeNodeTable fileToTree;
	TreeNode *renamedFolder;
	zxList<MaterialTreeItem_t> affectedMaterials;
	zxStr newName;
	int dragImage;
	bool bDragging;
	TreeNode *dragItem;
	TreeNode *hoverItem;
	int hoverStartTime;
	bool internalChange;
	int messageBox;
	bool inTreeDraw;
	std::vector<std::function<void()>> deferred;
	// Kept between rebuilds: the entries, each ended by a NUL, and the sort's keys and order.
	std::vector<char> entryText;
	std::vector<int> entryStarts;
	std::vector<unsigned char> sortBytes;
	std::vector<int> sortOrder;
};

} // namespace ImGuiTools

#endif
