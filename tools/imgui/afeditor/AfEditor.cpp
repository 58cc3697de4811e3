// The articulated-figure editor's window, its dialogs and its live link to the game.

#include "tools/imgui/afeditor/AfEditor.h"

#include <imgui.h>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclAF.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/GameInterface.h"
#include "sys/ImGuiHooks.h"
#include "tools/imgui/ImGuiTools.h"
#include "tools/imgui/afeditor/AfBodyEditors.h"
#include "tools/imgui/util/ImGui_IdWidgets.h"

namespace ImGuiTools {

namespace {

// Shared by every use of the editor, as the name fields of its two dialogs.
char bodyNameBuffer[256];
// Has room for 255 bytes and the terminator. It is emptied after a creation but not by "Cancel",
// so a cancelled name is offered again.
char constraintNameBuffer[256];

// Why the last "Create" was refused. CreateFromFileName clears it at each attempt, and
// DrawNewDialog shows it in red while it is not empty.
zxStr newDialogError;

// A figure file must stay below the search path: no absolute path and no "..".
bool SafeFigurePath(const zxStr &path) {
	// Refuses an empty path, a leading slash of either kind and a drive prefix: "c:x.af" has its
	// colon at index 1.
	if (path.IsEmpty() || path[0] == '/' || path[0] == '\\' || (path.Length() > 1 && path[1] == ':')) {
		return false;
	}
	int start = 0;
	// Runs one step past the end so that the last segment is tested as well. In "af/../x.af" the
	// segment from 3 to 5 is two dots and is refused; in "af/..x.af" the last segment has six
	// characters and passes.
	for (int i = 0; i <= path.Length(); i++) {
		if (i == path.Length() || path[i] == '/' || path[i] == '\\') {
			if (i - start == 2 && path[start] == '.' && path[start + 1] == '.') {
				return false;
			}
			start = i + 1;
		}
	}
	return true;
}

// The manager hands out const declarations, while the editor changes them in place, hence the
// cast. CreateFromFileName takes null to mean that no figure has this name.
zxDeclAF *FindFigure(const char *name) {
	if (declManager == nullptr) {
		return nullptr;
	}
	return const_cast<zxDeclAF *>(static_cast<const zxDeclAF *>(declManager->FindType(DECL_AF, name, false)));
}

// The getter form ImGui::Combo expects. The text belongs to the body, so it must not be kept
// beyond the call.
bool BodyNameAt(void *data, int index, const char **out) {
	*out = static_cast<const zxDeclAF *>(data)->bodies[index]->name.c_str();
	return true;
}

bool ConstraintNameAt(void *data, int index, const char **out) {
	*out = static_cast<const zxDeclAF *>(data)->constraints[index]->name.c_str();
	return true;
}

// A check box on a setting of the game, drawn only when the setting exists.
void SettingCheckbox(const char *label, const char *cvarName) {
	zxCVar *cvar = cvarSystem->Find(cvarName);
	if (cvar == nullptr) {
		return;
	}
	// Any value but 0 counts as set. The setting is written only on a click, so a value of 2
	// survives being displayed.
	bool value = cvar->GetInteger() != 0;
	if (ImGui::Checkbox(label, &value)) {
		cvar->SetBool(value);
	}
}

// The modal asking to delete the named item; true in the frame "Yes" closes it.
bool ConfirmDeletion(const char *title, const char *kind, const char *name) {
	// The answer is returned after EndPopup, so the caller deletes the item only once its name is
	// no longer being drawn. The title has to equal the one given to OpenPopup, at the same level
	// of the ID stack.
	bool yes = false;
	if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		ImGui::Text("Are you sure you want to delete %s %s?", kind, name);
		if (ImGui::Button("Yes")) {
			yes = true;
			ImGui::CloseCurrentPopup();
		}
		ImGui::SameLine();
		if (ImGui::Button("No")) {
			ImGui::CloseCurrentPopup();
		}
		ImGui::EndPopup();
	}
	return yes;
}

// Drops the editors of elements the figure no longer has, keeping the others in order. The
// figure deletes by name, which may not be the element at the selected index when names differ
// only in case.
template<typename Editor, typename Item>
void DropStaleEditors(zxList<Editor *> &editors, const zxList<Item *> &items, Item *Editor::*element) {
	for (int i = 0; i < editors.Num(); i++) {
		// Only the pointer's value is compared, because the element behind it may already have
		// been deleted.
		if (items.FindIndex(editors[i]->*element) < 0) {
			delete editors[i];
			editors.RemoveIndex(i);
			// The removal moves the following editors down by one: after removing index 1, the
			// former index 2 is at 1 and has to be looked at next.
			i--;
		}
	}
}

// Clamps to a valid index, with 0 for an empty list: (3, 3) gives 2, (-1, 3) gives 0 and (0, 0)
// gives 0. Callers still have to check against the count before reading.
int InRange(int index, int num) {
	return index >= num ? (num > 0 ? num - 1 : 0) : (index < 0 ? 0 : index);
}

} // namespace

// Does nothing until shouldPopulate is set, and leaves clearing it to the caller. Rebuilding
// replaces the list that currentAf indexes.
void AfList::populate() {
	if (!shouldPopulate || declManager == nullptr) {
		return;
	}
	names.Clear();
	const int num = declManager->GetNumDecls(DECL_AF);
	for (int i = 0; i < num; i++) {
		const zxDecl *d = declManager->DeclByIndex(DECL_AF, i, false);
		if (d != nullptr) {
			names.Append(d->GetName());
		}
	}
}

// The single editor is created on first use and lives until the program ends.
AfEditor &AfEditor::Instance() {
	static AfEditor editor;
	return editor;
}

AfEditor::~AfEditor() {
	DestroyEditors();
}

// Only sets the flag; the spawn arguments are not used.
void AfEditor::Enable(const zxDict *) {
	isShown = true;
}

// Has to leave both lists empty, since OnNewDecl fills them again by appending.
void AfEditor::DestroyEditors() {
	delete propertyEditor;
	propertyEditor = nullptr;
	bodyEditors.DeleteContents(true);
	constraintEditors.DeleteContents(true);
}

// Replaces all editors, because the old ones point into the previous figure. Afterwards
// bodyEditors[i] edits decl->bodies[i], and likewise for constraints; the tabs depend on this
// pairing. Null leaves the window without a figure.
void AfEditor::OnNewDecl(zxDeclAF *newDecl) {
	DestroyEditors();
	decl = newDecl;
	if (decl == nullptr) {
		return;
	}
	propertyEditor = new AfPropertyEditor(decl);
	for (int i = 0; i < decl->bodies.Num(); i++) {
		bodyEditors.Append(new AfBodyEditor(decl, decl->bodies[i]));
	}
	for (int i = 0; i < decl->constraints.Num(); i++) {
		constraintEditors.Append(new AfConstraintEditor(decl, decl->constraints[i]));
	}
}

// Opens the figure named by the file, creating it if there is none: "af/guard.af" gives the name
// "guard" and the file "af/guard.af". False keeps the dialog open, with a message only when the
// path was refused.
bool AfEditor::CreateFromFileName() {
	newDialogError.Clear();
	zxStr name = fileName;
	name.StripPath();
	name.StripFileExtension();
	if (name.IsEmpty() || declManager == nullptr) {
		return false;
	}
	if (!SafeFigurePath(fileName)) {
		newDialogError = zxStr::Format("'%s' leaves the game folder", fileName.c_str());
		common->Warning("AF Name '%s' refused: absolute paths and '..' are not allowed", fileName.c_str());
		return false;
	}
	zxDeclAF *af = FindFigure(name.c_str());
	if (af == nullptr) {
		af = static_cast<zxDeclAF *>(declManager->CreateNewDecl(DECL_AF, name.c_str(), fileName.c_str()));
	}
	if (af == nullptr) {
		return false;
	}
	// RunGameActions finds the figure's name through currentAf, so the name has to be in the list
	// even if the browser never filled it.
	currentAf = afList.names.Append(name);
	OnNewDecl(af);
	return true;
}

void AfEditor::CreateBody(const char *name) {
	if (decl == nullptr || name == nullptr || name[0] == '\0') {
		return;
	}
	decl->NewBody(name);
	// Takes the new body to be the last one, which keeps the appended editor at the same index as
	// its body.
	currentBodySelection = decl->bodies.Num() - 1;
	bodyEditors.Append(new AfBodyEditor(decl, decl->bodies[currentBodySelection]));
}

void AfEditor::DeleteSelectedBody() {
	if (decl == nullptr || currentBodySelection < 0 || currentBodySelection >= bodyEditors.Num()) {
		return;
	}
	const int index = currentBodySelection;
	// A copy, because the body that owns the string is gone after DeleteBody.
	const zxStr name = decl->bodies[index]->name;
	decl->DeleteBody(name.c_str());
	// The body's constraints went with it.
	DropStaleEditors(bodyEditors, decl->bodies, &AfBodyEditor::body);
	// Without this, editors of the constraints removed along with the body would keep pointers to
	// deleted elements.
	DropStaleEditors(constraintEditors, decl->constraints, &AfConstraintEditor::constraint);
	// If three constraints shrink to one, a selection of 2 becomes 0.
	currentConstraint = InRange(currentConstraint, constraintEditors.Num());
	// Selects the element before the deleted one; the first index stays at 0.
	currentBodySelection = index > 0 ? index - 1 : 0;
}

void AfEditor::CreateConstraint(const char *name) {
	if (decl == nullptr || name == nullptr || name[0] == '\0') {
		return;
	}
	decl->NewConstraint(name);
	currentConstraint = decl->constraints.Num() - 1;
	constraintEditors.Append(new AfConstraintEditor(decl, decl->constraints[currentConstraint]));
}

void AfEditor::DeleteSelectedConstraint() {
	if (decl == nullptr || currentConstraint < 0 || currentConstraint >= constraintEditors.Num()) {
		return;
	}
	const int index = currentConstraint;
	const zxStr name = decl->constraints[index]->name;
	decl->DeleteConstraint(name.c_str());
	// Bodies are untouched by this deletion, so only the constraint editors are matched again.
	DropStaleEditors(constraintEditors, decl->constraints, &AfConstraintEditor::constraint);
	currentConstraint = index > 0 ? index - 1 : 0;
}

// Passes the frame's requests to the game. An exception from the game ends up as a developer
// warning instead of leaving the drawing code, and skips the steps after it in this frame.
void AfEditor::RunGameActions(bool spawn, bool kill, bool changed) {
	const bool valid = currentAf >= 0 && currentAf < afList.names.Num();
	try {
		if (spawn && valid && gameEdit != nullptr) {
			gameEdit->AF_SpawnEntity(afList.names[currentAf].c_str());
		}
		if (kill) {
			// Only queued here; the command runs when the command buffer is next executed.
			cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "deleteSelected\n");
		}
		// Entities in the game follow an edit at once, before the figure is saved.
		if (changed && valid && gameEdit != nullptr) {
			gameEdit->AF_UpdateEntities(afList.names[currentAf].c_str());
		}
	} catch (zxException &e) {
		common->DWarning("AfEditor exception %s", e.error);
	}
}

void AfEditor::DrawNewDialog() {
	if (!ImGui::BeginPopupModal("New Articulated Figure", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		return;
	}
	// The folder is listed when the list is empty and then kept between frames. "Close" empties
	// it, so the next opening reads the folder again.
	if (afFiles.Num() == 0) {
		zxFileList *list = fileSystem->ListFiles("af", ".af", true, true);
		if (list != nullptr) {
			for (int i = 0; i < list->GetNumFiles(); i++) {
				afFiles.Append(list->GetFile(i));
			}
			// The list belongs to the file system and goes back to it once the names are in
			// afFiles.
			fileSystem->FreeFileList(list);
		}
	}
	if (ImGui::BeginListBox("##afFileSelect")) {
		for (int i = 0; i < afFiles.Num(); i++) {
			if (ImGui::Selectable(afFiles[i].c_str(), fileSelection == i)) {
				fileSelection = i;
				// Only fills the text field, so an existing path can serve as the start of a new
				// one.
				fileName = afFiles[i];
			}
		}
		ImGui::EndListBox();
	}
	ImGui::SameLine();
	ImGui::SmallButton("New File");
	ImGui::InputTextStr("AF Name", &fileName);
	if (!newDialogError.IsEmpty()) {
		ImGui::TextColored(ImVec4(1.0f, 0.0f, 0.0f, 1.0f), "%s", newDialogError.c_str());
	}
	// Closes only on success, so that a refused path can be corrected next to its message.
	if (ImGui::Button("Create") && CreateFromFileName()) {
		ImGui::CloseCurrentPopup();
	}
	ImGui::SameLine();
	if (ImGui::Button("Close")) {
		afFiles.Clear();
		newDialogError.Clear();
		ImGui::CloseCurrentPopup();
	}
	ImGui::EndPopup();
}

void AfEditor::DrawBrowser() {
	if (!ImGui::BeginPopup("Articulated Figure Browser")) {
		return;
	}
	// Rebuilds the names only in the first frame after "Open.."; clearing the flag keeps the later
	// frames from asking the manager again.
	afList.populate();
	afList.shouldPopulate = false;
	if (afList.names.Num() == 0) {
		ImGui::TextUnformatted("There are no articulated figures!");
	} else {
		ImGui::Combo("Articulated Figures", &currentAf, StringListItemGetter, &afList.names, afList.names.Num());
		if (ImGui::Button("Select")) {
			if (currentAf >= 0 && currentAf < afList.names.Num()) {
				zxDeclAF *af = FindFigure(afList.names[currentAf].c_str());
				// A figure that is no longer found leaves the present one open, though the popup
				// closes either way.
				if (af != nullptr) {
					OnNewDecl(af);
				}
			}
			ImGui::CloseCurrentPopup();
		}
	}
	if (ImGui::Button("Close")) {
		ImGui::CloseCurrentPopup();
	}
	ImGui::EndPopup();
}

bool AfEditor::DrawBodiesTab() {
	bool changed = false;
	if (decl->bodies.Num() > 0) {
		ImGui::Combo("Body", &currentBodySelection, BodyNameAt, decl, decl->bodies.Num());
		ImGui::SameLine();
	}
	if (ImGui::Button("New Body")) {
		ImGui::OpenPopup("Create a New Body");
	}
	if (ImGui::BeginPopup("Create a New Body")) {
		ImGui::TextUnformatted("Create a new body for the articulated figure");
		ImGui::InputText("Body Name", bodyNameBuffer, sizeof(bodyNameBuffer));
		// With an empty name the button has no effect and the popup stays open.
		if (ImGui::Button("Create") && bodyNameBuffer[0] != '\0') {
			CreateBody(bodyNameBuffer);
			bodyNameBuffer[0] = '\0';
			ImGui::CloseCurrentPopup();
		}
		ImGui::SameLine();
		if (ImGui::Button("Cancel")) {
			ImGui::CloseCurrentPopup();
		}
		ImGui::EndPopup();
	}
	ImGui::Separator();
	// Checked against the editors, since the index can be out of range after another figure was
	// opened or when there are no bodies.
	if (currentBodySelection >= 0 && currentBodySelection < bodyEditors.Num()) {
		changed |= bodyEditors[currentBodySelection]->Do();
		if (ImGui::Button("Delete Body")) {
			ImGui::OpenPopup("Delete Body##2");
		}
	}
	const bool bodyValid = currentBodySelection >= 0 && currentBodySelection < decl->bodies.Num();
	// Called each frame, as the modal draws itself only while open. The name falls back to an
	// empty string so that no missing body is read.
	if (ConfirmDeletion("Delete Body##2", "body", bodyValid ? decl->bodies[currentBodySelection]->name.c_str() : "")) {
		// Comes after the body's editor was drawn, so nothing below uses the deleted one.
		DeleteSelectedBody();
	}
	return changed;
}

bool AfEditor::DrawConstraintsTab() {
	bool changed = false;
	if (decl->constraints.Num() > 0) {
		ImGui::Combo("Constraint", &currentConstraint, ConstraintNameAt, decl, decl->constraints.Num());
	}
	if (ImGui::Button("New")) {
		ImGui::OpenPopup("New Constraint");
	}
	ImGui::SameLine();
	const bool selected = currentConstraint >= 0 && currentConstraint < constraintEditors.Num();
	if (ImGui::Button("Delete") && selected) {
		ImGui::OpenPopup("Delete Constraint##2");
	}
	if (ImGui::BeginPopupModal("New Constraint", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		ImGui::InputText("Constraint Name", constraintNameBuffer, sizeof(constraintNameBuffer));
		if (ImGui::Button("Create")) {
			CreateConstraint(constraintNameBuffer);
			constraintNameBuffer[0] = '\0';
			ImGui::CloseCurrentPopup();
		}
		ImGui::SameLine();
		if (ImGui::Button("Cancel")) {
			ImGui::CloseCurrentPopup();
		}
		ImGui::EndPopup();
	}
	const bool constraintValid = currentConstraint >= 0 && currentConstraint < decl->constraints.Num();
	if (ConfirmDeletion("Delete Constraint##2", "constraint",
						constraintValid ? decl->constraints[currentConstraint]->name.c_str() : "")) {
		DeleteSelectedConstraint();
	}
	// Tested anew instead of reusing selected, because the lines above may have created or deleted
	// a constraint in this frame.
	if (currentConstraint >= 0 && currentConstraint < constraintEditors.Num()) {
		changed |= constraintEditors[currentConstraint]->Do();
	}
	return changed;
}

void AfEditor::Draw() {
	// ImGui clears showTool when the window's close button is pressed, while isShown keeps the
	// state from before. The difference at the end of the function triggers Exit once.
	showTool = isShown;
	if (ImGui::Begin("AF Editor###AfEditor", &showTool, ImGuiWindowFlags_MenuBar)) {
		impl::SetReleaseToolMouse(true);
		bool openNewDialog = false;
		bool openBrowserPopup = false;
		if (ImGui::BeginMenuBar()) {
			if (ImGui::BeginMenu("File")) {
				openNewDialog = ImGui::MenuItem("New", "Ctrl+N");
				if (ImGui::MenuItem("Open..", "Ctrl+O")) {
					afList.shouldPopulate = true;
					openBrowserPopup = true;
				}
				if (ImGui::MenuItem("Save", "Ctrl+S") && decl != nullptr && !decl->Save()) {
					common->Warning("AF Editor: '%s' could not be saved to '%s'", decl->GetName(), decl->GetFileName());
				}
				if (ImGui::MenuItem("Close", "Ctrl+W")) {
					showTool = false;
				}
				ImGui::EndMenu();
			}
			ImGui::EndMenuBar();
		}
		// The popups are opened here and not inside the menu, because a popup's ID depends on the
		// ID stack and has to match the one BeginPopup sees below.
		if (openNewDialog) {
			ImGui::OpenPopup("New Articulated Figure");
		}
		if (openBrowserPopup) {
			ImGui::OpenPopup("Articulated Figure Browser");
		}
		DrawNewDialog();
		DrawBrowser();

		// OnNewDecl sets decl and propertyEditor together, so the tabs use the property editor
		// without a check of its own.
		if (decl != nullptr) {
			bool changed = false;
			if (ImGui::BeginTabBar("Tab Bar")) {
				if (ImGui::BeginTabItem("View")) {
					SettingCheckbox("Show Bodies", "af_showBodies");
					SettingCheckbox("Show Body Names", "af_showBodyNames");
					SettingCheckbox("Show Constraints", "af_showConstraints");
					SettingCheckbox("Show Constraint Names", "af_showConstraintNames");
					SettingCheckbox("Show Limits", "af_showLimits");
					SettingCheckbox("Show Active ", "af_showActive");
					SettingCheckbox("Show Trees", "af_showTrees");
					SettingCheckbox("Show Mass", "af_showMass");
					ImGui::EndTabItem();
				}
				if (ImGui::BeginTabItem("Properties")) {
					changed |= propertyEditor->Do();
					ImGui::EndTabItem();
				}
				if (ImGui::BeginTabItem("Bodies##Tab")) {
					changed |= DrawBodiesTab();
					ImGui::EndTabItem();
				}
				if (ImGui::BeginTabItem("Constraints")) {
					changed |= DrawConstraintsTab();
					ImGui::EndTabItem();
				}
				ImGui::EndTabBar();
			}
			ImGui::NewLine();
			ImGui::Separator();
			ImGui::NewLine();
			const bool spawn = ImGui::Button("Spawn");
			ImGui::SameLine();
			const bool kill = ImGui::Button("Kill");
			// Comes after the tabs so that changed covers the whole frame. It runs every frame and
			// does nothing when all three flags are false.
			RunGameActions(spawn, kill, changed);
		}
	}
	// ImGui requires End even when Begin returned false, for example for a collapsed window.
	ImGui::End();
	if (isShown && !showTool) {
		Exit();
	}
}

// Hides the window, gives the mouse back to the game view and tells the platform side. The figure
// and its editors are kept, so reopening continues where the user left off.
void AfEditor::Exit() {
	isShown = false;
	showTool = false;
	impl::SetReleaseToolMouse(false);
	Q8::ImGuiHooks::CloseWindow(Q8_ImGuiWin_AfEditor);
}

} // namespace ImGuiTools
