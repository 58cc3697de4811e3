// Stand-in bodies until the tree is written.

#include "tools/imgui/materialeditor/MaterialTreeView.h"

namespace ImGuiTools {

MaterialTreeView::MaterialTreeView()
	: treeWithFile(false), renamedFolder(nullptr), dragImage(0), bDragging(false), dragItem(nullptr),
	  hoverItem(nullptr), hoverStartTime(0), internalChange(false), messageBox(MSG_BOX_CLOSED) {}
MaterialTreeView::~MaterialTreeView() {}
void MaterialTreeView::InitializeMaterialList(bool, const char *) {}
bool MaterialTreeView::Draw(const ImVec2 &) { return false; }
bool MaterialTreeView::CanCopy() { return false; }
bool MaterialTreeView::CanPaste() { return false; }
bool MaterialTreeView::CanCut() { return false; }
bool MaterialTreeView::CanDelete() { return false; }
bool MaterialTreeView::CanRename() { return false; }
bool MaterialTreeView::CanSaveFile() { return false; }
zxStr MaterialTreeView::GetSaveFilename() { return ""; }
void MaterialTreeView::OnCopy() {}
void MaterialTreeView::OnCut() {}
void MaterialTreeView::OnPaste() {}
void MaterialTreeView::OnDeleteMaterial() {}
void MaterialTreeView::OnRenameMaterial() {}
bool MaterialTreeView::FindNextMaterial(MaterialSearchData_t *) { return false; }
TreeNode *MaterialTreeView::AddFolder(const char *, TreeNode *) { return nullptr; }
void MaterialTreeView::DeleteFolder(TreeNode *, bool) {}
void MaterialTreeView::RenameFolder(TreeNode *, const char *) {}
void MaterialTreeView::MV_OnMaterialChange(MaterialDoc *) {}
void MaterialTreeView::MV_OnMaterialAdd(MaterialDoc *) {}
void MaterialTreeView::MV_OnMaterialDelete(MaterialDoc *) {}
void MaterialTreeView::MV_OnMaterialNameChanged(MaterialDoc *, const char *) {}
void MaterialTreeView::MV_OnFileReload(const char *) {}
void MaterialTreeView::OnApplyMaterial() {}
void MaterialTreeView::OnApplyFile() {}
void MaterialTreeView::OnApplyAll() {}
void MaterialTreeView::OnSaveMaterial() {}
void MaterialTreeView::OnSaveFile() {}
void MaterialTreeView::OnSaveAll() {}
void MaterialTreeView::OnAddMaterial() {}
void MaterialTreeView::OnAddFolder() {}
void MaterialTreeView::OnReloadFile() {}
void MaterialTreeView::OnReloadFileAccepted() {}
void MaterialTreeView::OnDeleteMaterialAccepted() {}
bool MaterialTreeView::OnTvnEndlabeledit(TreeNode *, zxStr) { return false; }
bool MaterialTreeView::OnTvnBeginlabeledit(TreeNode *) { return false; }
void MaterialTreeView::OnRenameMaterialComplete() {}
void MaterialTreeView::OnTvnSelchanged() {}
void MaterialTreeView::OnTvnBegindrag(TreeNode *) {}
void MaterialTreeView::OnTvnEndDrag(TreeNode *) {}
void MaterialTreeView::PopupMenu(TreeNode *) {}
void MaterialTreeView::OnInput(bool, TreeNode *) {}
TreeNode *MaterialTreeView::FindMaterialNode(const char *) const { return nullptr; }
TreeNode *MaterialTreeView::FindFileNode(const char *) const { return nullptr; }
TreeNode *MaterialTreeView::FindQuickNode(const char *) const { return nullptr; }
zxStr MaterialTreeView::GetMediaPath(TreeNode *, int) const { return ""; }
bool MaterialTreeView::GetFileName(TreeNode *, zxStr &) const { return false; }
zxStr MaterialTreeView::GetQuickPath(TreeNode *) const { return ""; }
void MaterialTreeView::BuildMaterialList(bool, const char *) {}
void MaterialTreeView::AddStrList(const char *, zxStrList *, bool) {}
void MaterialTreeView::SetItemImage(TreeNode *, bool, bool, bool) {}
void MaterialTreeView::CleanLookupTrees(TreeNode *) {}
void MaterialTreeView::BuildLookupTrees(TreeNode *) {}
void MaterialTreeView::GetMaterialPaths(TreeNode *, zxList<MaterialTreeItem_t> *) {}
void MaterialTreeView::RenameMaterial(TreeNode *, const char *) {}
void MaterialTreeView::OnRenameFolderComplete() {}
TreeNode *MaterialTreeView::GetNextSeachItem(TreeNode *, bool) { return nullptr; }
void MaterialTreeView::DrawMessageBox() {}

} // namespace ImGuiTools
