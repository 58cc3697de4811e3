// The material editor's main frame: it builds the panes in the order their notifications go
// out, lays them out with draggable splitters whose positions outlive the window, and routes
// the Edit commands to the pane that had the focus last.

#include "tools/imgui/materialeditor/MEMainFrame.h"

#include <imgui_internal.h>

#include "framework/CmdSystem.h"
#include "libs/texteditor/ImGuiScanKeys.h"
#include "renderer/Material.h"
#include "tools/imgui/materialeditor/ConsoleView.h"
#include "tools/imgui/materialeditor/FindDialog.h"
#include "tools/imgui/materialeditor/MaterialDef.h"
#include "tools/imgui/materialeditor/MaterialEditView.h"
#include "tools/imgui/materialeditor/MaterialPreviewView.h"
#include "tools/imgui/materialeditor/MaterialPropTreeView.h"
#include "tools/imgui/materialeditor/MaterialTreeView.h"
#include "tools/imgui/materialeditor/StageView.h"

namespace ImGuiTools {

namespace {

// Thickness of the drag strips between panes, counted in the total size by DrawEditorTab.
const float SPLITTER = 8.0f;
// Starting width and height of the lower row. SaveSizes does not store them, so each new frame
// begins with these.
const float LOWER_ROW = 500.0f;

// A size kept in the option file, or the default when there is none yet.
float SizeOr(int stored, float fallback) {
	// Zero and negative sizes count as not stored: with a default of 300, a stored 0 gives 300 and
	// a stored 420 gives 420.
	return stored < 1 ? fallback : static_cast<float>(stored);
}

// A shortcut of an open menu: Control with the key, Shift as asked. Read by scan code, as
// the keys of this ImGui have no names of their own.
bool CtrlKey(SDL_Scancode key, bool shift = false) {
	// The modifiers must match exactly, so Ctrl+Shift+Z does not also count as Ctrl+Z. Holding the
	// key down does not repeat the command.
	const ImGuiIO &io = ImGui::GetIO();
	return io.KeyCtrl && io.KeyShift == shift && !io.KeyAlt && ImGuiScanKeyPressed(key, false);
}

bool PlainKey(SDL_Scancode key) {
	const ImGuiIO &io = ImGui::GetIO();
	return !io.KeyCtrl && !io.KeyShift && !io.KeyAlt && ImGuiScanKeyPressed(key, false);
}

// The item, or its key while the menu is open; either only when enabled.
bool MenuCommand(const char *label, const char *hint, bool enabled, bool key) {
	// A click on the item closes the menu by itself, while the key has to close it by hand. Must
	// be called between BeginMenu and EndMenu, or there is no popup of its own to close.
	const bool chosen = ImGui::MenuItem(label, hint, false, enabled);
	if (enabled && !chosen && key) {
		ImGui::CloseCurrentPopup();
		return true;
	}
	return chosen;
}

} // namespace

MEMainFrame::MEMainFrame()
	: editSplitterWidth(0.0f), editSplitterPos(0.0f), editSplitterHeight(0.0f), previewSplitterWidth(LOWER_ROW),
	  previewSplitterPos(0.0f), previewSplitterHeight(LOWER_ROW), m_materialTreeView(nullptr), m_stageView(nullptr),
	  m_materialPropertyView(nullptr), m_materialPreviewView(nullptr), m_previewPropertyView(nullptr),
	  m_consoleView(nullptr), m_materialEditView(nullptr), m_find(nullptr), includeFileInMaterialList(true),
	  activeWindow(ME_WINDOW_NONE), created(false), quitRequested(false) {
	// Until a first search has run, FindNext without search data does nothing.
	searchData.searched = false;
	// The sizes must be loaded before OnCreateClient reads them.
	options.Load();
}

// Saves nothing: sizes and settings are written by OnDestroy, which has to run while the views
// still exist.
MEMainFrame::~MEMainFrame() {
	// The views go before the manager, which would otherwise reach them as it is destroyed.
	materialDocManager.UnRegisterAllMaterialViews();
	delete m_find;
	delete m_materialEditView; // with the stage list and the grid
	delete m_materialPreviewView;
	delete m_previewPropertyView;
	delete m_materialTreeView;
	delete m_consoleView;
}

// Builds the views, restores the sizes, registers the views and only then fills the material list,
// so that all of them are in place when it appears. The views live until the destructor.
void MEMainFrame::OnCreateClient() {
	includeFileInMaterialList = true;

	m_consoleView = new ConsoleView();
	m_consoleView->Init();
	m_materialTreeView = new MaterialTreeView();
	m_materialTreeView->OnCreate();
	m_previewPropertyView = new MaterialPreviewPropView();
	m_materialPreviewView = new MaterialPreviewView();
	m_materialEditView = new MaterialEditView();
	m_materialEditView->OnCreate();
	// Borrowed from the edit view, which owns them; they must not be deleted separately.
	m_stageView = m_materialEditView->m_stageView;
	m_materialPropertyView = m_materialEditView->m_materialPropertyView;

	previewSplitterWidth = LOWER_ROW;
	previewSplitterHeight = LOWER_ROW;
	editSplitterWidth = m_materialEditView->m_editSplitterWidth + 500.0f;
	editSplitterHeight = SizeOr(options.GetMaterialEditHeight(), 300.0f);
	editSplitterPos = SizeOr(options.GetMaterialTreeWidth(), 300.0f);
	// The divider inside the edit view belongs to that view, but its position is restored and
	// saved here with the others.
	m_materialEditView->m_editSplitterPos = SizeOr(options.GetStageWidth(), 200.0f);
	previewSplitterPos = SizeOr(options.GetPreviewPropertiesWidth(), 300.0f);

	// Notifications go out in this order.
	materialDocManager.RegisterMaterialView(this);
	materialDocManager.RegisterMaterialView(m_materialTreeView);
	materialDocManager.RegisterMaterialView(m_stageView);
	materialDocManager.RegisterMaterialView(m_materialPropertyView);
	materialDocManager.RegisterMaterialView(m_materialPreviewView);
	materialDocManager.RegisterMaterialView(m_materialEditView);

	m_stageView->SetMaterialPropertyView(m_materialPropertyView);
	m_previewPropertyView->RegisterPreviewView(m_materialPreviewView);
	m_previewPropertyView->InitializePropTree();

	// Paired with DestroyMaterialDefLists in OnDestroy.
	MaterialDefManager::InitializeMaterialDefLists();

	m_materialPropertyView->LoadSettings();
	m_materialTreeView->InitializeMaterialList(includeFileInMaterialList, nullptr);
	// From here on OnDestroy has something to undo.
	created = true;
}

// Fractions are cut off, so 312.7 is stored as 312. A pane dragged to less than one pixel is
// stored as 0 or below and comes back at its default size.
void MEMainFrame::SaveSizes() {
	options.SetMaterialEditHeight(static_cast<int>(editSplitterHeight));
	options.SetMaterialTreeWidth(static_cast<int>(editSplitterPos));
	if (m_materialEditView != nullptr) {
		options.SetStageWidth(static_cast<int>(m_materialEditView->m_editSplitterPos));
	}
	options.SetPreviewPropertiesWidth(static_cast<int>(previewSplitterPos));
	options.Save();
}

// The flag makes a second call harmless, for instance when the frame is closed after OnFileExit
// has already been through here.
void MEMainFrame::OnDestroy() {
	if (!created) {
		return;
	}
	created = false;
	SaveSizes();
	if (m_materialPropertyView != nullptr) {
		m_materialPropertyView->SaveSettings();
	}
	MaterialDefManager::DestroyMaterialDefLists();
}

// The quit runs once the window is drawn and the frame destroyed: the renderer's shutdown
// must not meet the preview's world still standing.
void MEMainFrame::OnFileExit() {
	OnDestroy();
	quitRequested = true;
}

void MEMainFrame::PrintConsoleMessage(const char *text) {
	// Text printed before the console pane exists is dropped.
	if (m_consoleView != nullptr) {
		m_consoleView->AddText(text);
	}
}

// With search data it starts from the dialog's settings; with null it repeats the last search. The
// data is copied, so text typed in the dialog later does not alter a repeat.
void MEMainFrame::FindNext(MaterialSearchData_t *search) {
	if (search != nullptr) {
		searchData.searched = search->searched;
		searchData.searchText = search->searchText;
		searchData.nameOnly = search->nameOnly;
		searchData.searchScope = search->searchScope;
	} else if (!searchData.searched) {
		return;
	}
	// The tree sees searched as it was before this call: false for a new search from the dialog,
	// true for a repeat. That is why the flag is raised only afterwards.
	if (!m_materialTreeView->FindNextMaterial(&searchData) && m_find != nullptr) {
		m_find->UnableToFind();
	}
	searchData.searched = true;
}

// The tests for the menu ask the panes regardless of focus, while the commands below act on
// activeWindow alone.
bool MEMainFrame::EditCanUndo() {
	return m_materialEditView->TextView().CanUndo() || materialDocManager.IsUndoAvailable();
}

bool MEMainFrame::EditCanRedo() {
	return m_materialEditView->TextView().CanRedo() || materialDocManager.IsRedoAvailable();
}

bool MEMainFrame::EditCanCut() {
	return m_stageView->CanCut() || m_materialTreeView->CanCut() || m_materialEditView->CanCut();
}

bool MEMainFrame::EditCanCopy() {
	return m_stageView->CanCopy() || m_materialTreeView->CanCopy() || m_materialEditView->CanCopy();
}

bool MEMainFrame::EditCanPaste() {
	return m_stageView->CanPaste() || m_materialTreeView->CanPaste() || m_materialEditView->CanPaste();
}

bool MEMainFrame::EditCanDelete() {
	return m_stageView->CanDelete() || m_materialTreeView->CanDelete() || m_materialEditView->CanDelete();
}

bool MEMainFrame::EditCanRename() {
	return m_stageView->CanRename() || m_materialTreeView->CanRename();
}

void MEMainFrame::OnEditUndo() {
	// The text pane has an undo history of its own; the other panes share the one of the document
	// manager. With no active pane nothing is undone.
	switch (activeWindow) {
	case ME_WINDOW_TEXT_EDIT:
		m_materialEditView->TextView().Undo();
		break;
	case ME_WINDOW_NONE:
		break;
	default:
		materialDocManager.Undo();
		break;
	}
}

void MEMainFrame::OnEditRedo() {
	switch (activeWindow) {
	case ME_WINDOW_TEXT_EDIT:
		m_materialEditView->TextView().Redo();
		break;
	case ME_WINDOW_NONE:
		break;
	default:
		materialDocManager.Redo();
		break;
	}
}

void MEMainFrame::OnEditCut() {
	if (activeWindow == ME_WINDOW_TREE) {
		m_materialTreeView->OnCut();
	} else if (activeWindow == ME_WINDOW_TEXT_EDIT) {
		m_materialEditView->OnCut();
	}
}

// The command goes to the pane that was active last, since opening the menu takes the focus away
// from it. An active pane without a branch here ignores the command.
void MEMainFrame::OnEditCopy() {
	if (activeWindow == ME_WINDOW_TREE) {
		m_materialTreeView->OnCopy();
	} else if (activeWindow == ME_WINDOW_TEXT_EDIT) {
		m_materialEditView->OnCopy();
	} else if (activeWindow == ME_WINDOW_STAGE) {
		m_stageView->OnCopy();
	}
}

void MEMainFrame::OnEditPaste() {
	if (activeWindow == ME_WINDOW_TREE) {
		m_materialTreeView->OnPaste();
	} else if (activeWindow == ME_WINDOW_TEXT_EDIT) {
		m_materialEditView->OnPaste();
	} else if (activeWindow == ME_WINDOW_STAGE) {
		m_stageView->OnPaste();
	}
}

void MEMainFrame::OnEditDelete() {
	if (activeWindow == ME_WINDOW_TREE) {
		m_materialTreeView->OnDeleteMaterial();
	} else if (activeWindow == ME_WINDOW_TEXT_EDIT) {
		m_materialEditView->OnDelete();
	} else if (activeWindow == ME_WINDOW_STAGE) {
		m_stageView->OnDeleteStage();
	}
}

// Only materials in the tree and stages have names to change, so the text pane has no branch.
void MEMainFrame::OnEditRename() {
	if (activeWindow == ME_WINDOW_TREE) {
		m_materialTreeView->OnRenameMaterial();
	} else if (activeWindow == ME_WINDOW_STAGE) {
		m_stageView->OnRenameStage();
	}
}

void MEMainFrame::OnEditFind() {
	// Created on first use and then kept until the destructor; Start loads its settings afresh
	// each time.
	if (m_find == nullptr) {
		m_find = new FindDialog(this);
	}
	m_find->Start();
}

void MEMainFrame::DrawFileMenu() {
	if (!ImGui::BeginMenu("File")) {
		return;
	}
	MaterialDoc *current = materialDocManager.GetCurrentMaterialDoc();
	// The item is disabled without a current document, so SaveMaterial never receives null.
	if (ImGui::MenuItem("Save Material", nullptr, false, current != nullptr && current->modified)) {
		materialDocManager.SaveMaterial(current);
	}
	// The hint only: the tree's own key saves its file.
	if (ImGui::MenuItem("Save File", "Ctrl+S", false, m_materialTreeView->CanSaveFile())) {
		const zxStr name = m_materialTreeView->GetSaveFilename();
		// An empty name means there is no file to save.
		if (name.Length() > 0) {
			materialDocManager.SaveFile(name.c_str());
		}
	}
	if (ImGui::MenuItem("Save All", nullptr, false, materialDocManager.IsAnyModified())) {
		materialDocManager.SaveAllMaterials();
	}
	ImGui::Separator();
	const bool exit = MenuCommand("Exit", "Ctrl+W", true, CtrlKey(SDL_SCANCODE_W));
	ImGui::EndMenu();
	// Leaving waits until the menu is ended, so that ImGui's begin and end calls stay paired while
	// OnFileExit tears down.
	if (exit) {
		OnFileExit();
	}
}

void MEMainFrame::DrawEditMenu() {
	if (!ImGui::BeginMenu("Edit")) {
		return;
	}
	if (MenuCommand("Undo", "Ctrl+Z", EditCanUndo(), CtrlKey(SDL_SCANCODE_Z))) {
		OnEditUndo();
	}
	// Two shortcuts for one command. The second does not trigger Undo above, as CtrlKey there
	// refuses Shift.
	if (MenuCommand("Redo", "Ctrl-Y", EditCanRedo(), CtrlKey(SDL_SCANCODE_Y) || CtrlKey(SDL_SCANCODE_Z, true))) {
		OnEditRedo();
	}
	ImGui::Separator();
	if (MenuCommand("Cut", "Ctrl+X", EditCanCut(), CtrlKey(SDL_SCANCODE_X))) {
		OnEditCut();
	}
	if (MenuCommand("Copy", "Ctrl+C", EditCanCopy(), CtrlKey(SDL_SCANCODE_C))) {
		OnEditCopy();
	}
	if (MenuCommand("Paste", "Ctrl+V", EditCanPaste(), CtrlKey(SDL_SCANCODE_V))) {
		OnEditPaste();
	}
	if (MenuCommand("Delete", "Del", EditCanDelete(), PlainKey(SDL_SCANCODE_DELETE))) {
		OnEditDelete();
	}
	if (MenuCommand("Rename", "F2", EditCanRename(), PlainKey(SDL_SCANCODE_F2))) {
		OnEditRename();
	}
	ImGui::Separator();
	if (MenuCommand("Find", "Ctrl+F", true, CtrlKey(SDL_SCANCODE_F))) {
		OnEditFind();
	}
	ImGui::EndMenu();
}

void MEMainFrame::DrawMaterialViewMenu() {
	if (!ImGui::BeginMenu("Material View")) {
		return;
	}
	if (ImGui::Checkbox("Include Filename", &includeFileInMaterialList)) {
		// File names are part of the tree's structure, so the list is rebuilt when the box
		// changes.
		m_materialTreeView->InitializeMaterialList(includeFileInMaterialList, nullptr);
	}
	ImGui::EndMenu();
}

void MEMainFrame::DrawPreviewMenu() {
	if (!ImGui::BeginMenu("Preview")) {
		return;
	}
	MaterialDoc *current = materialDocManager.GetCurrentMaterialDoc();
	const bool anyApply = materialDocManager.DoesAnyNeedApply();
	// Some other document may need applying while none is current, hence the extra test after the
	// command.
	if (MenuCommand("Apply Material", "Ctrl+A", anyApply, CtrlKey(SDL_SCANCODE_A)) && current != nullptr) {
		materialDocManager.ApplyMaterial(current);
	}
	// The file name comes from the render material, so both pointers are tested before it is read.
	const bool fileApply = current != nullptr && current->renderMaterial != nullptr &&
						   materialDocManager.DoesFileNeedApply(current->renderMaterial->GetFileName());
	if (ImGui::MenuItem("Apply File", nullptr, false, fileApply)) {
		const zxStr name = m_materialTreeView->GetSaveFilename();
		if (name.Length() > 0) {
			materialDocManager.ApplyFile(name.c_str());
		}
	}
	if (ImGui::MenuItem("Apply All", nullptr, false, anyApply)) {
		materialDocManager.ApplyAll();
	}
	ImGui::Separator();
	if (MenuCommand("Reload ARB Programs", "Ctrl+R", true, CtrlKey(SDL_SCANCODE_R))) {
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "reloadARBprograms");
	}
	if (MenuCommand("Reload Images", "Ctrl+I", true, CtrlKey(SDL_SCANCODE_I))) {
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "reloadImages");
	}
	ImGui::EndMenu();
}

void MEMainFrame::DrawMenus() {
	// EndMenuBar may be called only when this succeeded.
	if (!ImGui::BeginMenuBar()) {
		return;
	}
	DrawFileMenu();
	DrawEditMenu();
	DrawMaterialViewMenu();
	DrawPreviewMenu();
	ImGui::EndMenuBar();
}

void MEMainFrame::DrawEditorTab() {
	// Room for both rows and their strips. With widths of 700 and 500 and heights of 300 and 500
	// the region is 708 by 816.
	const ImVec2 size(ImMax(editSplitterWidth, previewSplitterWidth) + SPLITTER,
					  editSplitterHeight + previewSplitterHeight + SPLITTER * 2.0f);
	// Without spacing the panes and strips touch, so the heights add up exactly to the positions
	// computed below.
	ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
	if (ImGui::BeginChild("editorSplitters", size, false)) {
		const ImGuiIO &io = ImGui::GetIO();

		// Each row ends at its own height, whatever its panes drew.
		const ImVec2 upper = ImGui::GetCursorPos();
		m_materialTreeView->Draw(ImVec2(editSplitterPos, editSplitterHeight));
		ImGui::SameLine();
		// An invisible button is the drag handle: while held, it adds the mouse movement to the
		// position. The tree is already drawn at that point, so it takes its new width in the next
		// frame.
		ImGui::InvisibleButton("editSplitter", ImVec2(SPLITTER, editSplitterHeight));
		if (ImGui::IsItemActive()) {
			editSplitterPos += io.MouseDelta.x;
		}
		ImGui::SameLine();
		m_materialEditView->Draw(ImVec2(0.0f, editSplitterHeight));

		// Drawn after the upper panes so that it lies over them. The cursor is set explicitly
		// afterwards, so the dialog does not shift the layout.
		if (m_find != nullptr) {
			m_find->Draw(ImVec2(previewSplitterPos, 0.0f), ImVec2(editSplitterWidth, editSplitterHeight));
		}
		ImGui::SetCursorPos(ImVec2(upper.x, upper.y + editSplitterHeight));

		ImGui::InvisibleButton("editRowHSplitter", ImVec2(-1.0f, SPLITTER));
		if (ImGui::IsItemActive()) {
			editSplitterHeight += io.MouseDelta.y;
		}

		// Uses the height after this frame's drag, so the lower row follows the mouse at once
		// while the upper row catches up a frame later.
		const ImVec2 lower(upper.x, upper.y + editSplitterHeight + SPLITTER);
		ImGui::SetCursorPos(lower);
		m_previewPropertyView->Draw(ImVec2(previewSplitterPos, previewSplitterHeight));
		ImGui::SameLine();
		ImGui::InvisibleButton("previewSplitter", ImVec2(SPLITTER, previewSplitterHeight));
		if (ImGui::IsItemActive()) {
			previewSplitterPos += io.MouseDelta.x;
		}
		ImGui::SameLine();
		const float regionWidth = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
		m_materialPreviewView->Draw(ImVec2(regionWidth - previewSplitterPos, previewSplitterHeight));
		// As in the upper row, the strip goes to a computed position rather than below whatever
		// the panes drew.
		ImGui::SetCursorPos(ImVec2(lower.x, lower.y + previewSplitterHeight));

		ImGui::InvisibleButton("previewRowHSplitter", ImVec2(-1.0f, SPLITTER));
		if (ImGui::IsItemActive()) {
			previewSplitterHeight += io.MouseDelta.y;
		}
	}
	ImGui::EndChild();
	// Popped outside the condition, since the push happened whether or not the region is visible.
	ImGui::PopStyleVar();
}

// Menus are drawn ahead of the tabs and work on either one. Only the selected tab draws its
// content, so the editor's panes are not drawn while the console is shown.
void MEMainFrame::Draw() {
	DrawMenus();
	if (ImGui::BeginTabBar("MainTabBar")) {
		if (ImGui::BeginTabItem("Editor")) {
			DrawEditorTab();
			ImGui::EndTabItem();
		}
		if (ImGui::BeginTabItem("Console")) {
			m_consoleView->Draw(ImVec2(0.0f, 0.0f), ImVec2(800.0f, 600.0f));
			ImGui::EndTabItem();
		}
		ImGui::EndTabBar();
	}
}

} // namespace ImGuiTools
