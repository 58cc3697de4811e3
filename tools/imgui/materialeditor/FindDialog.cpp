// The find dialog: a bordered region over the editor's upper row with the search text, the
// name-only box and the scope; its settings persist in "MaterialEditor_Find".

#include "tools/imgui/materialeditor/FindDialog.h"

#include "tools/imgui/materialeditor/MEMainFrame.h"
#include "tools/imgui/util/ImGui_IdWidgets.h"

namespace ImGuiTools {

// The parent is borrowed: the main frame creates this dialog and deletes it, so it outlives the
// dialog.
FindDialog::FindDialog(MEMainFrame *parent_) : visible(false), focus(false), message(0), parent(parent_) {
	registry.Init("MaterialEditor_Find");
}

FindDialog::~FindDialog() {}

// Settings are read again at each opening. They are written only by Cancel, so a search that was
// never closed that way is not remembered.
void FindDialog::Start() {
	message = 0;
	visible = true;
	focus = true;
	LoadFindSettings();
}

void FindDialog::LoadFindSettings() {
	registry.Load();
	searchData.searchText = registry.GetString("searchText");
	// The option file holds these whole numbers as floats; SaveFindSettings converts them the
	// other way.
	searchData.nameOnly = static_cast<int>(registry.GetFloat("nameOnly"));
	searchData.searchScope = static_cast<int>(registry.GetFloat("searchScope"));
}

void FindDialog::SaveFindSettings() {
	registry.SetString("searchText", searchData.searchText.c_str());
	registry.SetFloat("nameOnly", static_cast<float>(searchData.nameOnly));
	registry.SetFloat("searchScope", static_cast<float>(searchData.searchScope));
	registry.Save();
}

void FindDialog::Draw(const ImVec2 &pos, const ImVec2 &size) {
	if (!visible) {
		return;
	}
	// The dialog lies over panes already laid out, so the cursor is put back at the end.
	const ImVec2 kept = ImGui::GetCursorPos();
	ImGui::SetCursorPos(pos);
	ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(50, 50, 50, 255));
	// Framed as a child frame is: the region takes the frame colour, so it hides what it covers.
	ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(50, 50, 50, 255));
	if (ImGui::BeginChild("Find", size, true, ImGuiWindowFlags_AlwaysUseWindowPadding)) {
		if (ImGui::InputTextStr("Find What", &searchData.searchText)) {
			message = 0;
		}
		// Asked for once per opening; repeated every frame it would pull the focus back from the
		// other widgets.
		if (focus) {
			ImGui::SetKeyboardFocusHere(-1);
			focus = false;
		}
		bool nameOnly = searchData.nameOnly != 0;
		if (ImGui::Checkbox("Name Only", &nameOnly)) {
			searchData.nameOnly = nameOnly ? 1 : 0;
			message = 0;
		}
		ImGui::TextUnformatted("Look In:");
		static const char *const scopes[] = { "Current Material", "Open Materials", "All Materials" };
		for (int i = 0; i < 3; i++) {
			if (i > 0) {
				ImGui::SameLine();
			}
			if (ImGui::RadioButton(scopes[i], &searchData.searchScope, i)) {
				message = 0;
			}
		}
		if (ImGui::Button("Find Next")) {
			// Marks a new search. FindNext may call UnableToFind before it returns, so the message
			// can appear in this same frame.
			searchData.searched = false;
			parent->FindNext(&searchData);
		}
		ImGui::SameLine();
		bool cancelled = false;
		if (ImGui::Button("Cancel")) {
			SaveFindSettings();
			// CloseFind must not delete this dialog, as its members are still written below.
			parent->CloseFind();
			visible = false;
			message = 0;
			cancelled = true;
		}
		if (message != 0 && !cancelled) {
			ImGui::TextColored(ImVec4(1.0f, 0.0f, 0.0f, 1.0f), "Unable to find '%s'", searchData.searchText.c_str());
		}
	}
	// ImGui wants EndChild whatever BeginChild returned.
	ImGui::EndChild();
	ImGui::PopStyleColor(2);
	ImGui::SetCursorPos(kept);
}

} // namespace ImGuiTools
