/*
 * Draws the property grid by walking one flat list of definitions, in which a group entry is a
 * heading and the entries up to the next group are its inputs. SetPropertyListType picks the list
 * and the stage. Draw then lays out the headings and has DrawGroup draw the inputs of the open
 * ones. Values are read from the current document in each frame and written back as soon as a
 * widget reports an edit. Without a document that has the chosen stage, no input is drawn.
 */
#include "tools/imgui/materialeditor/MaterialPropTreeView.h"

#include <cstdlib>

#include "tools/imgui/materialeditor/MaterialDoc.h"
#include "tools/imgui/materialeditor/MaterialDocManager.h"
#include "tools/imgui/materialeditor/MaterialEditor.h"
#include "tools/imgui/util/ImGui_IdWidgets.h"

namespace ImGuiTools {

namespace {

// Asks about the last item submitted, so it has to follow its widget or heading directly.
void HelpTooltip(const MaterialDef *def) {
	if (ImGui::IsItemHovered() && def->displayInfo.Length() > 0) {
		ImGui::SetTooltip("%s", def->displayInfo.c_str());
	}
}

} // namespace

zxStr MaterialPropTreeView::ExpandKey(int listType, const char *label) {
	// The option file keeps only keys that are names, so a label with spaces ("Texture
	// Coordinates") would open closed after every restart.
	zxStr key = va("Expand%d%s", listType, label);
	// List type 1 with the label "Texture Coordinates" gives "Expand1Texture_Coordinates". Labels
	// of one list that differ just in replaced characters share a key and so their open state.
	for (int i = 0; i < key.Length(); i++) {
		const char c = key[i];
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
			key[i] = '_';
		}
	}
	return key;
}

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

void MaterialPropTreeView::LoadSettings() {
	registry.Load();
}

void MaterialPropTreeView::SaveSettings() {
	registry.Save();
}

MaterialDoc *MaterialPropTreeView::EditedDoc() const {
	if (materialDocManager == nullptr) {
		return nullptr;
	}
	// Stage -1 passes and stands for the material itself. With three stages, -1 to 2 are accepted
	// and 3 is not.
	MaterialDoc *doc = materialDocManager->GetCurrentMaterialDoc();
	// The grid never reaches past the stages the document has.
	if (doc == nullptr || currentStage < -1 || currentStage >= doc->GetStageCount()) {
		return nullptr;
	}
	return doc;
}

// Draws from first up to the next heading and returns that heading's index, or the list's length
// at the end, so that Draw can go on from there.
int MaterialPropTreeView::DrawGroup(int first) {
	if (currentPropDefs == nullptr) {
		return first + 1;
	}
	MaterialDoc *doc = EditedDoc();
	const int count = currentPropDefs->Num();
	int i = first;
	for (; i < count; i++) {
		const MaterialDef *def = (*currentPropDefs)[i];
		if (def->type == MaterialDef::MATERIAL_DEF_TYPE_GROUP) {
			break;
		}
		// Goes on without drawing, so that the returned index is still the next heading's.
		if (doc == nullptr) {
			continue;
		}
		const char *keyword = def->dictName.c_str();
		// Keeps two definitions with the same display name apart.
		ImGui::PushID(i);
		switch (def->type) {
		case MaterialDef::MATERIAL_DEF_TYPE_BOOL: {
			bool value = doc->GetAttributeBool(currentStage, keyword, "0");
			if (ImGui::Checkbox(def->displayName.c_str(), &value)) {
				internalChange = true;
				doc->SetAttributeBool(currentStage, keyword, value, true);
				internalChange = false;
			}
			break;
		}
		case MaterialDef::MATERIAL_DEF_TYPE_STRING: {
			zxStr value = doc->GetAttribute(currentStage, keyword, "");
			if (ImGui::InputTextStr(def->displayName.c_str(), &value)) {
				internalChange = true;
				doc->SetAttribute(currentStage, keyword, value, true);
				internalChange = false;
			}
			break;
		}
		case MaterialDef::MATERIAL_DEF_TYPE_FLOAT: {
			float value = doc->GetAttributeFloat(currentStage, keyword, "0");
			if (ImGui::InputFloat(def->displayName.c_str(), &value, 0.0f, 0.0f, "%.3f")) {
				internalChange = true;
				doc->SetAttributeFloat(currentStage, keyword, value, true);
				internalChange = false;
			}
			break;
		}
		case MaterialDef::MATERIAL_DEF_TYPE_INT: {
			int value = doc->GetAttributeInt(currentStage, keyword, "0");
			if (ImGui::InputInt(def->displayName.c_str(), &value, 1, 100)) {
				internalChange = true;
				doc->SetAttributeInt(currentStage, keyword, value, true);
				internalChange = false;
			}
			break;
		}
		default:
			break;
		}
		HelpTooltip(def);
		ImGui::PopID();
	}
	return i;
}

bool MaterialPropTreeView::Draw(const ImVec2 &size) {
	ImGui::BeginChild("###MaterialPropTreeView", size, true);
	if (currentPropDefs != nullptr && EditedDoc() != nullptr) {
		const int count = currentPropDefs->Num();
		// Entries before the first heading stand outside any tree node.
		int i = DrawGroup(0);
		while (i < count) {
			const MaterialDef *heading = (*currentPropDefs)[i];
			const zxStr key = ExpandKey(currentListType, heading->displayName.c_str());
			const zxStr stored = registry.GetString(key);
			const bool open = atoi(stored.Length() > 0 ? stored.c_str() : "0") != 0;
			// The stored state is imposed in each frame, so a click lasts just because the toggle
			// is written back below. A key without a value counts as closed.
			ImGui::SetNextItemOpen(open);
			const bool nodeOpen = ImGui::TreeNode(heading, "%s", heading->displayName.c_str());
			if (ImGui::IsItemToggledOpen()) {
				registry.SetString(key, va("%i", nodeOpen ? 1 : 0));
				registry.Save();
			}
			HelpTooltip(heading);
			if (nodeOpen) {
				i = DrawGroup(i + 1);
				ImGui::TreePop();
			} else {
				// A closed heading's entries are stepped over undrawn; the loop stops at the next
				// heading or the end.
				i++;
				while (i < count && (*currentPropDefs)[i]->type != MaterialDef::MATERIAL_DEF_TYPE_GROUP) {
					i++;
				}
			}
		}
	}
	if (ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows)) {
		MaterialEditorSetActiveWindow(ME_WINDOW_PROP);
	}
	ImGui::EndChild();
	return false;
}

} // namespace ImGuiTools
