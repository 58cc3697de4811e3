#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALPROPTREEVIEW_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALPROPTREEVIEW_H

// The property grid: one input per attribute definition of the material or of the stage the
// stage list has chosen, under collapsible headings whose open state is kept in the option
// file "MaterialEditor_PropertySettings". Every change goes into the current document.

#include <imgui.h>

#include "tools/imgui/materialeditor/MaterialDef.h"
#include "tools/imgui/materialeditor/MaterialView.h"
#include "tools/imgui/util/RegistryOptions.h"

namespace ImGuiTools {

class MaterialPropTreeView : public MaterialView {
public:
	MaterialPropTreeView();
	~MaterialPropTreeView() override;

	// The grid reads the document afresh every frame.
	void MV_OnMaterialChange(MaterialDoc *) override {}

	void SetPropertyListType(int listType, int stage = -1);
	bool Draw(const ImVec2 &size);
	int DrawGroup(int first);
	void LoadSettings();
	void SaveSettings();

	int GetListType() const { return currentListType; }
	int GetStage() const { return currentStage; }
	kqRegistryOptions &Registry() { return registry; }
	// The option key of a heading's open state.
	static zxStr ExpandKey(int listType, const char *label);

protected:
	// The manager's current document when it has the stage shown, else null.
	MaterialDoc *EditedDoc() const;

	MaterialDoc *currentMaterial;
	int currentListType;
	int currentStage;
	MaterialDefList *currentPropDefs;
	kqRegistryOptions registry;
	bool internalChange;
};

} // namespace ImGuiTools

#endif
