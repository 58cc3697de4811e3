/*
 * Switches between a tab of stage list and property grid and a tab of source text, and carries
 * edited text back into the material's document. While the text tab shows, Draw polls the control
 * through OnEnChangeEdit, which marks the document as source-modified and sets sourceChanged.
 * ApplyMaterialSource later parses the text into the document named by currentMaterialName, and
 * runs before the text or that name is replaced on a material switch. Tab changes from clicks and
 * commands both go through EnterTab, with tabSel holding the entered tab and pendingTab a switch
 * that Draw has yet to show.
 */
#include "tools/imgui/materialeditor/MaterialEditView.h"

#include "framework/Common.h"
#include "tools/imgui/materialeditor/MaterialDocManager.h"
#include "tools/imgui/materialeditor/MaterialEditor.h"
#include "tools/imgui/materialeditor/MaterialPropTreeView.h"
#include "tools/imgui/materialeditor/StageView.h"

namespace ImGuiTools {

namespace {

const char *const kKeyWordFile = "editors/material.def";

} // namespace

MaterialEditView::MaterialEditView()
	: m_editSplitterPos(200.0f), m_editSplitterWidth(700.0f), m_editSplitterHeight(200.0f), m_stageView(nullptr),
	  m_materialPropertyView(nullptr), initHack(false), sourceInit(false), sourceChanged(false),
	  propsTabSelected(true), textTabSelected(false), tabSel(0), pendingTab(-1), haveParsedText(false) {}

MaterialEditView::~MaterialEditView() {
	delete m_stageView;
	delete m_materialPropertyView;
}

int MaterialEditView::OnCreate() {
	m_textView.Init();
	if (!m_textView.LoadKeyWordsFromFile(kKeyWordFile)) {
		// The text still edits, only without its colours and completion.
		common->Warning("Couldn't load the keywords of '%s'", kKeyWordFile);
	}
	// While sourceInit is set OnEnChangeEdit returns at once, so text put in by the view is not
	// taken for a user's edit.
	sourceInit = true;
	m_textView.SetText("");
	sourceInit = false;
	m_textView.SetReadOnly(true);

	m_editSplitterPos = 200.0f;
	m_editSplitterWidth = 700.0f;
	m_editSplitterHeight = 200.0f;

	// Deleting first lets OnCreate run again without leaking the panes; on the first run both
	// pointers are null from the constructor and the deletes do nothing.
	delete m_stageView;
	m_stageView = new StageView;
	m_stageView->OnCreate();
	delete m_materialPropertyView;
	m_materialPropertyView = new MaterialPropTreeView;
	return 0;
}

// [SECTION] Source text

zxStr MaterialEditView::GetSourceText() {
	zxStr text;
	m_textView.GetText(text);
	return text;
}

// Discards whatever the control holds, so pending edits must go through ApplyMaterialSource first.
// With no current document the control is left empty.
void MaterialEditView::GetMaterialSource() {
	haveParsedText = false;
	parsedText.Empty();
	sourceInit = true;
	m_textView.SetText("");
	sourceInit = false;
	MaterialDoc *doc = materialDocManager ? materialDocManager->GetCurrentMaterialDoc() : nullptr;
	if (doc != nullptr) {
		sourceInit = true;
		m_textView.SetText(doc->GetEditSourceText());
		sourceInit = false;
	}
}

void MaterialEditView::OnEnChangeEdit() {
	if (!m_textView.IsEdited() || materialDocManager == nullptr || sourceInit) {
		return;
	}
	MaterialDoc *doc = materialDocManager->GetCurrentMaterialDoc();
	// An already marked document needs no second mark; it can fetch the latest text through
	// GetSourceText when it parses.
	if (doc == nullptr || doc->IsSourceModified()) {
		return;
	}
	// The control keeps reporting its first edit until its text is set again. When the
	// document has parsed the text through this view meanwhile (an apply or a save), that
	// text is the document's own, and only a further edit marks it again.
	const zxStr text = GetSourceText();
	// Reaching here with sourceChanged set means the document dropped its mark without
	// ApplyMaterialSource. For example, after typing "a" and saving, this poll stores the text as
	// parsedText, later polls find it equal and return, and typing "b" makes it differ and marks
	// the document again.
	if (sourceChanged) {
		sourceChanged = false;
		parsedText = text;
		haveParsedText = true;
		return;
	}
	if (haveParsedText && text == parsedText) {
		return;
	}
	haveParsedText = false;
	parsedText.Empty();
	sourceChanged = true;
	doc->SourceModify(this);
}

void MaterialEditView::ApplyMaterialSource() {
	if (sourceChanged && materialDocManager != nullptr) {
		// Looked up by name because the manager's current document may already be the newly
		// selected one, while the text still belongs to the old one.
		MaterialDoc *doc = materialDocManager->CreateMaterialDoc(currentMaterialName);
		if (doc != nullptr) {
			doc->ApplySourceModify(GetSourceText());
			// A document saved meanwhile is no longer the manager's: made only for this look.
			materialDocManager->ReleaseIfUnowned(doc);
		}
	}
	sourceChanged = false;
}

// [SECTION] Notifications

void MaterialEditView::MV_OnMaterialSelectionChange(MaterialDoc *materialDoc) {
	// Must come first: it needs the old text and the old currentMaterialName, both replaced below.
	ApplyMaterialSource();
	if (materialDoc == nullptr) {
		m_nameEdit.Empty();
		GetMaterialSource();
		m_textView.SetReadOnly(true);
		currentMaterialName.Empty();
		return;
	}
	m_nameEdit = materialDoc->name;
	m_textView.SetReadOnly(false);
	// On the Properties tab the text is not loaded here; EnterTab(1) fetches it when the text tab
	// is entered.
	if (textTabSelected) {
		GetMaterialSource();
	}
	currentMaterialName = materialDoc->name;
}

void MaterialEditView::MV_OnMaterialNameChanged(MaterialDoc *materialDoc, const char *oldName) {
	// Keeps pending text tied to its material: with the old name left in place,
	// ApplyMaterialSource would look up a name no longer in use. Renames of other materials are
	// ignored.
	if (materialDoc != nullptr && oldName != nullptr && currentMaterialName.Icmp(oldName) == 0) {
		currentMaterialName = materialDoc->name;
	}
}

// [SECTION] Tabs

void MaterialEditView::EnterTab(int tab) {
	if (tab == 0) {
		propsTabSelected = true;
		textTabSelected = false;
		// Parsed before the refresh, so that the stage list is rebuilt from the edited text.
		ApplyMaterialSource();
		if (m_stageView != nullptr) {
			m_stageView->RefreshStageList();
		}
		tabSel = 0;
	} else if (tab == 1) {
		propsTabSelected = false;
		textTabSelected = true;
		GetMaterialSource();
		// Without a document the control stays empty and read-only.
		const bool haveDoc = materialDocManager != nullptr && materialDocManager->GetCurrentMaterialDoc() != nullptr;
		m_textView.SetReadOnly(!haveDoc);
		tabSel = 1;
	}
}

void MaterialEditView::OnTcnSelChange(int tab) {
	if (tab != 0 && tab != 1) {
		return;
	}
	if (tab != tabSel) {
		EnterTab(tab);
	}
	// The tab's work is done at once, but the tab bar follows only in Draw. From tab 0, a command
	// for tab 1 sets tabSel and pendingTab to 1; if Properties still draws for a frame, pendingTab
	// keeps it from calling EnterTab(0), and the Text item then resets it to -1.
	pendingTab = tab;
}

bool MaterialEditView::Draw(const ImVec2 &size) {
	ImGui::BeginChild("MaterialEditView", size, true);
	if (ImGui::BeginTabBar("MaterialEditViewTabBar")) {
		// A switch asked for by a command shows its tab first; until then the other tab's
		// frame is no user's pick.
		const ImGuiTabItemFlags propsFlags = pendingTab == 0 ? ImGuiTabItemFlags_SetSelected : 0;
		const ImGuiTabItemFlags textFlags = pendingTab == 1 ? ImGuiTabItemFlags_SetSelected : 0;
		if (ImGui::BeginTabItem("Properties", nullptr, propsFlags)) {
			if (pendingTab == 0) {
				pendingTab = -1;
			}
			if (tabSel != 0 && pendingTab < 0) {
				EnterTab(0);
			}
			// Zero spacing puts the list, the 8 pixel drag bar and the grid edge to edge; the
			// matching pop follows EndChild.
			ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
			ImGui::BeginChild("materialEditSplitter", size, false);
			m_editSplitterHeight = size.y;
			if (m_stageView != nullptr) {
				m_stageView->Draw(ImVec2(m_editSplitterPos, m_editSplitterHeight));
			}
			ImGui::SameLine();
			ImGui::InvisibleButton("editSplitter", ImVec2(8.0f, m_editSplitterHeight));
			if (ImGui::IsItemActive()) {
				// The list is already drawn this frame, so a drag of 15 pixels from 200 shows it
				// 215 wide on the next one.
				m_editSplitterPos += ImGui::GetIO().MouseDelta.x;
			}
			ImGui::SameLine();
			if (m_materialPropertyView != nullptr) {
				m_materialPropertyView->Draw(ImVec2(0.0f, m_editSplitterHeight));
			}
			ImGui::EndChild();
			ImGui::PopStyleVar();
			ImGui::EndTabItem();
		}
		if (ImGui::BeginTabItem("Text", nullptr, textFlags)) {
			if (pendingTab == 1) {
				pendingTab = -1;
			}
			if (tabSel != 1 && pendingTab < 0) {
				EnterTab(1);
			}
			m_textView.Draw();
			if (ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows)) {
				MaterialEditorSetActiveWindow(ME_WINDOW_TEXT_EDIT);
			}
			// Polled after the control has drawn, so a key typed this frame marks the document in
			// the same frame.
			OnEnChangeEdit();
			ImGui::EndTabItem();
		}
		ImGui::EndTabBar();
	}
	ImGui::EndChild();
	return false;
}

// [SECTION] Edit commands

bool MaterialEditView::CanCopy() {
	return m_textView.CanCopy();
}

// The edit commands repeat their Can check, so one called when it does not apply does nothing.
// They act on the text control whichever tab is selected.
void MaterialEditView::OnCopy() {
	if (CanCopy()) {
		m_textView.Copy();
	}
}

bool MaterialEditView::CanCut() {
	return m_textView.CanCut();
}

void MaterialEditView::OnCut() {
	if (CanCut()) {
		m_textView.Cut();
	}
}

bool MaterialEditView::CanPaste() {
	return m_textView.CanPaste();
}

void MaterialEditView::OnPaste() {
	if (CanPaste()) {
		m_textView.Paste();
	}
}

bool MaterialEditView::CanDelete() {
	return m_textView.CanDelete();
}

void MaterialEditView::OnDelete() {
	if (CanDelete()) {
		m_textView.Delete();
	}
}

} // namespace ImGuiTools
