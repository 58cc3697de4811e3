#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALEDITVIEW_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALEDITVIEW_H

// The pane right of the material tree: a "Properties" tab with the stage list and the grid
// side by side, and a "Text" tab with the material's declaration in the code edit control.
// Edited text is parsed back into its document on leaving the tab or the material.

#include <imgui.h>

#include "tools/imgui/materialeditor/MaterialDoc.h"
#include "tools/imgui/materialeditor/MaterialView.h"
#include "tools/imgui/util/SyntaxRichEditCtrl.h"
#include "zxlib/Str.h"

namespace ImGuiTools {

class MaterialPropTreeView;
class StageView;

class MaterialEditView : public MaterialView, public SourceModifyOwner {
public:
	MaterialEditView();
	~MaterialEditView() override;
	MaterialEditView(const MaterialEditView &) = delete;
	MaterialEditView &operator=(const MaterialEditView &) = delete;

	int OnCreate();
	bool Draw(const ImVec2 &size);

	void MV_OnMaterialSelectionChange(MaterialDoc *materialDoc) override;
	void MV_OnMaterialNameChanged(MaterialDoc *materialDoc, const char *oldName) override;
	zxStr GetSourceText() override;

	void GetMaterialSource();
	void ApplyMaterialSource();
	void OnTcnSelChange(int tab);
	void OnEnChangeEdit();

	bool CanCopy();
	void OnCopy();
	bool CanCut();
	void OnCut();
	bool CanPaste();
	void OnPaste();
	bool CanDelete();
	void OnDelete();

	SyntaxRichEditCtrl &TextView() { return m_textView; }
	int SelectedTab() const { return tabSel; }
	const zxStr &CurrentMaterialName() const { return currentMaterialName; }

	zxStr m_nameEdit;
	float m_editSplitterPos;
	float m_editSplitterWidth;
	float m_editSplitterHeight;
	StageView *m_stageView;
	MaterialPropTreeView *m_materialPropertyView;

protected:
	// What picking the tab does, from a click or a command.
	void EnterTab(int tab);

	SyntaxRichEditCtrl m_textView;
	bool initHack;
	bool sourceInit;
	bool sourceChanged;
	zxStr currentMaterialName;
	bool propsTabSelected;
	bool textTabSelected;
	int tabSel;
	// The tab a command switched to, shown by the next Draw; -1 for none.
	int pendingTab;
	// The text as the document last parsed it behind the view's back, while still current.
	zxStr parsedText;
	bool haveParsedText;
};

} // namespace ImGuiTools

#endif
