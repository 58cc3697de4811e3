#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MEMAINFRAME_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MEMAINFRAME_H

// The content of the "Material Editor" window: the one document manager, the panes and their
// splitters, the menu bar with every editor command, and the find dialog. The Edit commands
// go to the pane that had the focus last.

#include <imgui.h>

#include "tools/imgui/materialeditor/MEOptions.h"
#include "tools/imgui/materialeditor/MaterialDocManager.h"
#include "tools/imgui/materialeditor/MaterialEditor.h"
#include "tools/imgui/materialeditor/MaterialView.h"

namespace ImGuiTools {

class ConsoleView;
class FindDialog;
class MaterialEditView;
class MaterialPreviewPropView;
class MaterialPreviewView;
class MaterialPropTreeView;
class MaterialTreeView;
class StageView;

class MEMainFrame : public MaterialView {
public:
	MEMainFrame();
	~MEMainFrame() override;
	MEMainFrame(const MEMainFrame &) = delete;
	MEMainFrame &operator=(const MEMainFrame &) = delete;

	void OnCreateClient();
	void Draw();
	void OnDestroy();
	void OnFileExit();
	// Exit was chosen: the editor closes as its close box does, then the program quits.
	bool QuitRequested() const { return quitRequested; }

	void MV_OnMaterialSelectionChange(MaterialDoc *) override {}

	void SetActiveWindow(MaterialEditorWindow_t window) { activeWindow = window; }
	MaterialEditorWindow_t GetActiveWindow() const { return activeWindow; }
	void PrintConsoleMessage(const char *text);

	void FindNext(MaterialSearchData_t *search);
	void CloseFind() {}

	// The Edit menu's commands, routed by the active pane.
	void OnEditUndo();
	void OnEditRedo();
	void OnEditCut();
	void OnEditCopy();
	void OnEditPaste();
	void OnEditDelete();
	void OnEditRename();
	void OnEditFind();

	MaterialDocManager &DocManager() { return materialDocManager; }
	MaterialTreeView *TreeView() const { return m_materialTreeView; }
	StageView *Stages() const { return m_stageView; }
	MaterialPropTreeView *PropertyView() const { return m_materialPropertyView; }
	MaterialEditView *EditView() const { return m_materialEditView; }
	ConsoleView *Console() const { return m_consoleView; }
	MaterialPreviewView *PreviewView() const { return m_materialPreviewView; }
	FindDialog *Find() const { return m_find; }
	MEOptions &Options() { return options; }

	float editSplitterWidth;
	float editSplitterPos;
	float editSplitterHeight;
	float previewSplitterWidth;
	float previewSplitterPos;
	float previewSplitterHeight;

protected:
	void SaveSizes();
	void DrawMenus();
	void DrawFileMenu();
	void DrawEditMenu();
	void DrawMaterialViewMenu();
	void DrawPreviewMenu();
	void DrawEditorTab();
	bool EditCanUndo();
	bool EditCanRedo();
	bool EditCanCut();
	bool EditCanCopy();
	bool EditCanPaste();
	bool EditCanDelete();
	bool EditCanRename();

	MaterialTreeView *m_materialTreeView;
	StageView *m_stageView;
	MaterialPropTreeView *m_materialPropertyView;
	MaterialPreviewView *m_materialPreviewView;
	MaterialPreviewPropView *m_previewPropertyView;
	ConsoleView *m_consoleView;
	MaterialEditView *m_materialEditView;
	FindDialog *m_find;
	MaterialSearchData_t searchData;
	MaterialDocManager materialDocManager;
	MEOptions options;
	bool includeFileInMaterialList;
	MaterialEditorWindow_t activeWindow;
	bool created;
	bool quitRequested;
};

} // namespace ImGuiTools

#endif
