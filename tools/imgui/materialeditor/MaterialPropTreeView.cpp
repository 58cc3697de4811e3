// Stand-in bodies until the grid is written.

#include "tools/imgui/materialeditor/MaterialPropTreeView.h"

namespace ImGuiTools {

MaterialPropTreeView::MaterialPropTreeView()
	: currentMaterial(nullptr), currentListType(0), currentStage(-1), currentPropDefs(nullptr), internalChange(false) {
	registry.Init("MaterialEditor_PropertySettings");
}
MaterialPropTreeView::~MaterialPropTreeView() {}
void MaterialPropTreeView::SetPropertyListType(int listType, int stage) {
	currentListType = listType;
	currentStage = stage;
	currentPropDefs = MaterialDefManager::GetMaterialDefs(listType);
}
bool MaterialPropTreeView::Draw(const ImVec2 &) { return false; }
int MaterialPropTreeView::DrawGroup(int first) { return first + 1; }
void MaterialPropTreeView::LoadSettings() { registry.Load(); }
void MaterialPropTreeView::SaveSettings() { registry.Save(); }

} // namespace ImGuiTools
