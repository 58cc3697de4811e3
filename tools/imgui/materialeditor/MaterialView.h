#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALVIEW_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_MATERIALVIEW_H

// The base of every pane of the material editor: the manager reports each change through
// these handlers, which do nothing unless a view overrides them.

namespace ImGuiTools {

class MaterialDoc;
class MaterialDocManager;

class MaterialView {
public:
	MaterialView() : materialDocManager(nullptr) {}
	virtual ~MaterialView() {}

	virtual void SetMaterialDocManager(MaterialDocManager *docManager) { materialDocManager = docManager; }

	virtual void MV_OnMaterialSelectionChange(MaterialDoc *) {}
	virtual void MV_OnMaterialChange(MaterialDoc *) {}
	virtual void MV_OnMaterialApply(MaterialDoc *) {}
	virtual void MV_OnMaterialSaved(MaterialDoc *) {}
	virtual void MV_OnMaterialSaveFile(const char *) {}
	virtual void MV_OnMaterialAdd(MaterialDoc *) {}
	virtual void MV_OnMaterialDelete(MaterialDoc *) {}
	virtual void MV_OnMaterialStageAdd(MaterialDoc *, int) {}
	virtual void MV_OnMaterialStageDelete(MaterialDoc *, int) {}
	virtual void MV_OnMaterialStageMove(MaterialDoc *, int, int) {}
	virtual void MV_OnMaterialAttributeChanged(MaterialDoc *, int, const char *) {}
	virtual void MV_OnMaterialNameChanged(MaterialDoc *, const char *) {}
	virtual void MV_OnFileReload(const char *) {}

protected:
	MaterialDocManager *materialDocManager;
};

} // namespace ImGuiTools

#endif
