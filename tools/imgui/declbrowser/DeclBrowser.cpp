// The declaration browser, its declaration editor and its new-declaration dialog.

#include "tools/imgui/declbrowser/DeclBrowser.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <vector>

#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "sys/ImGuiHooks.h"
#include "tools/imgui/ImGuiTools.h"
#include "tools/imgui/util/ImGui_IdWidgets.h"
#include "zxlib/Dict.h"
#include "zxlib/Lexer.h"
#include "zxlib/Lib.h"
#include "zxlib/Token.h"

namespace ImGuiTools {

namespace {

const ImVec4 ERROR_TEXT_RED(1.0f, 0.0f, 0.0f, 1.0f);
// A popup's name is also its ImGui identifier, so OpenPopup, IsPopupOpen and BeginPopupModal must
// be given the same string. Sharing these constants keeps the calls matched.
const char *const EDITOR_POPUP = "Declaration Editor";
const char *const WARNING_POPUP = "Warning saving";
const char *const NEW_POPUP = "New Declaration";
const char *const FILE_POPUP = "Select File";

// The keyword files of the built-in types; later types use "editors/<type name>.def".
const char *const keywordFiles[] = {
	"editors/table.def",  "editors/material.def", "editors/skin.def",	  "editors/sound.def",
	"editors/entity.def", "editors/model.def",	  "editors/fx.def",		  "editors/particle.def",
	nullptr,			  "editors/af.def",
};

// Where files of a type live, for the file choice of the new-declaration dialog.
struct declFolder_t {
	// A type with no row here is not an error: OnBnClickedFile falls back to the folder "def" and
	// the extension ".def".
	declType_t type;
	const char *folder;
	const char *extension;
};
const declFolder_t declFolders[] = {
	{ DECL_TABLE, "materials", ".mtr" },	 { DECL_MATERIAL, "materials", ".mtr" },
	{ DECL_SKIN, "skins", ".skin" },		 { DECL_SOUND, "sound", ".sndshd" },
	{ DECL_ENTITYDEF, "def", ".def" },		 { DECL_MODELDEF, "def", ".def" },
	{ DECL_FX, "fx", ".fx" },				 { DECL_PARTICLE, "particles", ".prt" },
	{ DECL_BEAM, "beams", ".beam" },		 { DECL_AF, "af", ".af" },
	{ DECL_MODELEXPORT, "def", ".def" },	 { DECL_MAPDEF, "def", ".def" },
};

// Opens the modal popup first when asked to: popups open from the level they are drawn at,
// whatever asked for them.
bool BeginPendingModal(const char *name, bool &pending) {
	// The flag is cleared as soon as it is used, so one request opens the popup once. Were it left
	// set, the popup would be opened anew in later frames and could not stay closed.
	if (pending) {
		ImGui::OpenPopup(name);
		pending = false;
	}
	// A true result obliges the caller to finish with ImGui::EndPopup; after false it must not be
	// called.
	return ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

// Applies to the item submitted last, so the call must directly follow its widget. The text goes
// through "%s" so that a percent sign in it is not read as a format.
void ItemTooltip(const char *text) {
	if (ImGui::IsItemHovered()) {
		ImGui::SetTooltip("%s", text);
	}
}

// A button drawn by its state, with its tooltip when one is given; true when pressed.
bool StateButton(const char *label, bool enabled, const char *tooltip) {
	ImGui::BeginDisabled(!enabled);
	const bool pressed = ImGui::Button(label);
	ImGui::EndDisabled();
	if (tooltip != nullptr) {
		ItemTooltip(tooltip);
	}
	return pressed;
}

// A declaration's path in the tree: its type name, a slash and its name with slashes only
// and no surrounding blanks.
zxStr DeclPath(const char *typeName, const char *declName) {
	// Both the tree's paths and the duplicate check of the new-declaration dialog are built here,
	// so they compare alike. Type "t" with the name " a\b " gives "t/a/b".
	zxStr name = declName;
	name.BackSlashesToSlashes();
	name.Strip(' ');
	return zxStr(typeName) + "/" + name;
}

// The labels from the top level down to the node, joined by slashes.
zxStr NodePath(const TreeCtrl &tree, TreeNode *item) {
	zxStr path;
	// Climbs from the node towards the root and puts each label in front of what is there already.
	// Node c below b below a yields "c", then "b/c", then "a/b/c". The root's own label is left
	// out, and a null item or the root itself gives an empty path.
	for (TreeNode *n = item; n != nullptr && n != tree.GetRootItem(); n = tree.GetParentItem(n)) {
		path = path.IsEmpty() ? n->label : n->label + "/" + path;
	}
	return path;
}

// The leaf values are read as declaration or file ids, so callers ask this before decoding a
// selected item. Null and the root are refused, which spares callers a separate null check.
bool IsLeaf(const TreeCtrl &tree, TreeNode *item) {
	return item != nullptr && item != tree.GetRootItem() && tree.GetChildItem(item) == nullptr;
}

// The tree control takes plain functions and an opaque pointer. FindDecls and Draw pass the
// browser itself as that pointer, which is what makes the casts in these callbacks valid.
bool CompareDeclCallback(void *data, TreeNode *item, const char *path) {
	return static_cast<DeclBrowser *>(data)->CompareDecl(item, path);
}

bool ToolTipCallback(void *data, TreeNode *item, zxStr &text) {
	return static_cast<DeclBrowser *>(data)->OnToolTipNotify(item, text);
}

void SelChangedCallback(void *data, bool doubleClicked) {
	static_cast<DeclBrowser *>(data)->OnTreeSelChanged(doubleClicked);
}

void NoContextMenu(void *, TreeNode *) {}
void NoBeginDrag(void *, TreeNode *) {}
void NoEndDrag(void *, TreeNode *, TreeNode *) {}
void NoInput(void *, bool, TreeNode *) {}

// Reused by the text filter, which reads every declaration's text.
std::vector<char> &TextBuffer() {
	static std::vector<char> buffer;
	return buffer;
}

} // namespace

zxStr DeclBraceCheck(const char *text, int length) {
	// Text being edited may break off inside a quote: warned of, never an engine error.
	zxLexer src(LEXFL_NOSTRINGCONCAT | LEXFL_NOFATALERRORS);
	src.LoadMemory(text, length, "decl text", 1);
	zxToken token;
	// Counts nesting over the whole text and judges the final depth. "a { b { }" goes 1, 2, 1 and
	// is reported as missing a closing brace; "a { } }" ends at -1 and is reported as missing an
	// opening one.
	int depth = 0;
	while (src.ReadToken(&token)) {
		// Braces inside quotes are text.
		if (token.type != TOKEN_PUNCTUATION) {
			continue;
		}
		if (token == "{") {
			depth++;
		} else if (token == "}") {
			depth--;
		}
	}
	if (depth < 0) {
		return "Missing opening brace!";
	}
	if (depth > 0) {
		return "Missing closing brace!";
	}
	return "";
}

// [SECTION] Declaration editor

DeclEditor::DeclEditor()
	: isShown(false), testButtonEnabled(false), okButtonEnabled(false), cancelButtonEnabled(true), decl(nullptr),
	  firstLine(0), openPending(false), warningPending(false), saved(false) {
	declEdit.Init();
}

void DeclEditor::Reset() {
	isShown = false;
	windowText.Clear();
	statusBarText.Clear();
	testButtonEnabled = false;
	okButtonEnabled = false;
	errorText.Clear();
	decl = nullptr;
	firstLine = 0;
	openPending = false;
	warningPending = false;
}

// Prepares the dialog but draws nothing: openPending makes the next Draw open the popup. Whatever
// was being edited is dropped first, so a null declaration simply leaves the editor closed.
void DeclEditor::Start(zxDecl *d) {
	Reset();
	if (d == nullptr) {
		return;
	}
	decl = d;
	isShown = true;
	const int type = decl->GetType();
	// The table is indexed by type number. Both a number beyond its end and the null entry inside
	// it lead to the file name built from the type's name.
	const char *keywords = type >= 0 && type < int(sizeof(keywordFiles) / sizeof(keywordFiles[0]))
							   ? keywordFiles[type]
							   : nullptr;
	const zxStr keywordFile =
		keywords != nullptr ? zxStr(keywords) : zxStr::Format("editors/%s.def", declManager->GetDeclNameFromType(decl->GetType()));
	declEdit.LoadKeyWordsFromFile(keywordFile.c_str());

	// One character more than the text length leaves room for the terminating zero, since the
	// buffer is read as a C string below.
	std::vector<char> text(static_cast<size_t>(decl->GetTextLength()) + 1);
	decl->GetText(text.data());
	declEdit.SetText(text.data());
	// Draw compares the control's text with this copy, so Test and Save stay disabled until the
	// text differs from what was loaded.
	shownText = text.data();
	declEdit.SetReadOnly(false);
	// The declaration usually starts somewhere inside its file. Passing its line number on lets
	// the control count lines as the file does.
	firstLine = decl->GetLineNum();
	declEdit.SetFirstLine(firstLine);
	windowText = zxStr::Format("Declaration Editor (%s, line %d)", decl->GetFileName(), decl->GetLineNum());
	openPending = true;
}

// Replaces errorText with the outcome, so a passing check also clears the message of an earlier
// refusal.
bool DeclEditor::TestDecl(const zxStr &text) {
	errorText = DeclBraceCheck(text.c_str(), text.Length());
	return errorText.IsEmpty();
}

void DeclEditor::UpdateStatusBar() {
	int line = 0, column = 0, character = 0;
	declEdit.GetCursorPos(line, column, character);
	statusBarText = zxStr::Format("Line: %d, Column: %d", firstLine + line, column);
}

void DeclEditor::OnBnClickedTest() {
	if (decl == nullptr) {
		return;
	}
	zxStr text;
	declEdit.GetText(text);
	// Unbalanced text is turned away before the declaration is touched; Draw then shows the
	// reason.
	if (!TestDecl(text)) {
		return;
	}
	// The current text has to be copied before SetText replaces it, because this copy is what the
	// declaration gets back after the trial parse.
	std::vector<char> old(static_cast<size_t>(decl->GetTextLength()) + 1);
	decl->GetText(old.data());
	// Parsed once with the edited text, so its errors reach the console, then put back.
	decl->SetText(text.c_str());
	// Invalidate comes before the lookup, and the lookup's last argument forces the parse. After
	// the old text is put back the declaration is invalidated again, so that the definition parsed
	// from the trial text does not stay in use.
	decl->Invalidate();
	declManager->DeclByIndex(decl->GetType(), decl->Index(), true);
	decl->SetText(old.data());
	decl->Invalidate();
	common->Printf("tested %s\n", decl->GetName());
	// The same text need not be tested twice; Draw enables the button again at the next change.
	testButtonEnabled = false;
}

bool DeclEditor::WriteBack(const zxStr &text) {
	decl->SetText(text.c_str());
	// ReplaceSourceFileText writes what the declaration holds, so SetText must come first. When it
	// fails, isShown and the Save button are left as they are: the dialog stays open with the
	// message and the user can try again.
	if (!decl->ReplaceSourceFileText()) {
		errorText = zxStr::Format("Couldn't save: %s.\r\nMake sure the declaration file is not read-only.",
								  decl->GetFileName());
		return false;
	}
	decl->Invalidate();
	okButtonEnabled = false;
	// Draw returns this flag for the current frame, while clearing isShown makes it close the
	// popup before the frame ends.
	saved = true;
	isShown = false;
	return true;
}

void DeclEditor::OnBnClickedOk() {
	if (decl == nullptr) {
		return;
	}
	zxStr text;
	declEdit.GetText(text);
	if (!TestDecl(text)) {
		return;
	}
	// With a file changed on disk nothing is written yet. The flag brings up the warning, and
	// saving goes on in OnBnClickedOkAccepted if the user agrees.
	if (decl->SourceFileChanged()) {
		warningPending = true;
		return;
	}
	WriteBack(text);
}

void DeclEditor::OnBnClickedOkAccepted() {
	warningPending = false;
	if (decl == nullptr) {
		return;
	}
	zxStr text;
	// The edited text lives in the control, not in the declaration, so the reload cannot overwrite
	// it. Reloading first takes in the outside changes, and the edited text is then written over
	// the reloaded state. The brace check is not repeated, since OnBnClickedOk passed it before
	// raising the warning.
	declEdit.GetText(text);
	declManager->Reload(false);
	DeclBrowser::Instance().ReloadDeclarations();
	WriteBack(text);
}

// Changes flags only. The popup itself can be closed only from inside its Begin/End pair, which
// Draw does when it finds isShown false.
void DeclEditor::OnBnClickedCancel() {
	isShown = false;
	warningPending = false;
}

bool DeclEditor::Draw() {
	// Cleared at the start of each frame, so a save is reported to the caller once.
	saved = false;
	if (!BeginPendingModal(EDITOR_POPUP, openPending)) {
		return false;
	}
	ImGui::TextUnformatted(windowText.c_str());
	declEdit.Draw();
	// Every change of the text, not only the first, enables Test and Save again.
	zxStr text;
	declEdit.GetText(text);
	if (text != shownText) {
		shownText = text;
		testButtonEnabled = true;
		okButtonEnabled = true;
	}
	UpdateStatusBar();

	if (StateButton("Test", testButtonEnabled, nullptr)) {
		OnBnClickedTest();
	}
	if (StateButton("Save", okButtonEnabled, nullptr)) {
		OnBnClickedOk();
	}
	ImGui::SameLine();
	if (StateButton("Cancel", cancelButtonEnabled, nullptr)) {
		OnBnClickedCancel();
	}
	// A refused test or save says why.
	if (!errorText.IsEmpty()) {
		ImGui::TextColored(ERROR_TEXT_RED, "%s", errorText.c_str());
	}

	// warningPending stays set until the user answers, so the IsPopupOpen test is what keeps the
	// popup from being reopened each frame. It is opened inside the editor's popup and therefore
	// stacks on top of it.
	if (warningPending && !ImGui::IsPopupOpen(WARNING_POPUP)) {
		ImGui::OpenPopup(WARNING_POPUP);
	}
	if (ImGui::BeginPopupModal(WARNING_POPUP, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		ImGui::Text("Declaration file %s has been modified outside of the editor.\r\nReload declarations and save?",
					decl != nullptr ? decl->GetFileName() : "");
		if (ImGui::Button("OK")) {
			OnBnClickedOkAccepted();
			ImGui::CloseCurrentPopup();
		}
		ImGui::SameLine();
		if (ImGui::Button("Cancel")) {
			warningPending = false;
			ImGui::CloseCurrentPopup();
		}
		ImGui::EndPopup();
	}
	// CloseCurrentPopup acts on the innermost popup begun. Here, after the warning's EndPopup and
	// before the editor's own, that is the editor.
	if (!isShown) {
		ImGui::CloseCurrentPopup();
	}
	ImGui::EndPopup();
	return saved;
}

// [SECTION] New-declaration dialog

DeclNew::DeclNew()
	: typeListSel(-1), declTree(nullptr), newDecl(nullptr), state(DONE), fileChoiceSel(-1), openPending(false),
	  fileOpenPending(false), created(false) {}

// The defaults and the tree set by the browser are kept, and Start reads the defaults again.
void DeclNew::Reset() {
	typeList.Clear();
	typeListSel = -1;
	nameEdit.Clear();
	fileEdit.Clear();
	errorText.Clear();
	newDecl = nullptr;
	state = DONE;
	fileChoices.Clear();
	fileChoiceSel = -1;
	openPending = false;
	fileOpenPending = false;
}

void DeclNew::Start() {
	typeList.Clear();
	typeListSel = -1;
	for (int i = 0; i < declManager->GetNumDeclTypes(); i++) {
		const char *name = declManager->GetDeclNameFromType(static_cast<declType_t>(i));
		// Types without a name are skipped, so a position in typeList is not a type number: if
		// type 3 had no name, type 4 would stand at position 3. The handlers therefore find the
		// type again by its name.
		if (name == nullptr) {
			continue;
		}
		// Compares before appending, so typeList.Num() is the position this name is about to get.
		// Without a match the selection stays -1, and the user must choose a type before OK is
		// accepted.
		if (typeListSel < 0 && defaultType.Cmp(name) == 0) {
			typeListSel = typeList.Num();
		}
		typeList.Append(name);
	}
	nameEdit = defaultName;
	fileEdit = defaultFile;
	errorText.Clear();
	newDecl = nullptr;
	state = NAME;
	openPending = true;
}

void DeclNew::OnBnClickedFile() {
	errorText.Clear();
	if (typeListSel < 0 || typeListSel >= typeList.Num()) {
		errorText = "Select a declaration type first.";
		return;
	}
	const declType_t type = declManager->GetDeclTypeFromName(typeList[typeListSel].c_str());
	// DECL_MAX_TYPES is the lookup's answer for a name it does not know.
	if (type == DECL_MAX_TYPES) {
		errorText = "Unknown declaration type.";
		return;
	}
	const char *folder = "def";
	const char *extension = ".def";
	for (const declFolder_t &f : declFolders) {
		if (f.type == type) {
			folder = f.folder;
			extension = f.extension;
		}
	}
	fileChoices.Clear();
	fileChoiceSel = -1;
	zxFileList *list = fileSystem->ListFiles(folder, extension, true, true);
	if (list != nullptr) {
		for (int i = 0; i < list->GetNumFiles(); i++) {
			// The names are copied into the string list, so the file system's list can be freed
			// right after the loop.
			fileChoices.Append(list->GetFile(i));
		}
		fileSystem->FreeFileList(list);
	}
	// A null listing still opens the popup, with no entries to choose from.
	fileOpenPending = true;
}

void DeclNew::OnFileChosen(int index) {
	// OK pressed with nothing selected arrives as -1 and leaves the typed file name as it was.
	if (index >= 0 && index < fileChoices.Num()) {
		fileEdit = fileChoices[index];
	}
}

// Each refusal sets errorText and returns with state still NAME, so the dialog stays open with its
// input intact. Creation happens only after the last check.
void DeclNew::OnBnClickedOk() {
	errorText.Clear();
	if (declTree == nullptr) {
		errorText = "No declaration tree available.";
		return;
	}
	if (typeListSel < 0 || typeListSel >= typeList.Num()) {
		errorText = "No declaration type selected.";
		return;
	}
	if (nameEdit.IsEmpty()) {
		errorText = "No declaration name specified.";
		return;
	}
	if (fileEdit.IsEmpty()) {
		errorText = "No file name specified.";
		return;
	}
	const zxStr &typeName = typeList[typeListSel];
	// The name is turned into a tree path by the same function that built the tree. Different
	// slashes or surrounding blanks therefore do not hide an existing declaration.
	if (declTree->FindItem(DeclPath(typeName.c_str(), nameEdit.c_str())) != nullptr) {
		errorText = "Declaration already exists.";
		return;
	}
	const declType_t type = declManager->GetDeclTypeFromName(typeName.c_str());
	if (type == DECL_MAX_TYPES) {
		errorText = "Unknown declaration type.";
		return;
	}
	// The declaration goes into a file below the game folders, nowhere else.
	zxStr file = fileEdit;
	// Backslashes are converted first, so "\x" is caught by the test for a leading slash. The
	// colon test refuses drive letters such as "C:x". Any ".." is refused, even inside a name like
	// "a..b". Reading file[0] is fine because an empty name was turned away above.
	file.BackSlashesToSlashes();
	if (file.Find("..") >= 0 || file[0] == '/' || file.Find(':') >= 0) {
		errorText = zxStr::Format("File name %s must not hold \"..\" or be absolute.", fileEdit.c_str());
		return;
	}
	newDecl = declManager->CreateNewDecl(type, nameEdit.c_str(), file.c_str());
	state = DONE;
	created = true;
}

void DeclNew::OnBnClickedCancel() {
	newDecl = nullptr;
	state = DONE;
}

bool DeclNew::Draw() {
	created = false;
	if (!BeginPendingModal(NEW_POPUP, openPending)) {
		return false;
	}
	if (!errorText.IsEmpty()) {
		ImGui::TextColored(ERROR_TEXT_RED, "%s", errorText.c_str());
	}
	ImGui::Combo("Type##typeListSelect", &typeListSel, StringListItemGetter, &typeList, typeList.Num());
	ItemTooltip("select the declaration type to create");
	ImGui::InputTextStr("Name", &nameEdit);
	ItemTooltip("enter a name for the new declaration");
	ImGui::InputTextStr("File", &fileEdit);
	ItemTooltip("enter the name of the file to add the declaration to");
	ImGui::SameLine();
	if (ImGui::Button("...")) {
		OnBnClickedFile();
	}
	ItemTooltip("select existing file to add the declaration to");

	// Drawn inside the new-declaration popup, so the file list stacks on it and closing the list
	// returns to the dialog.
	if (BeginPendingModal(FILE_POPUP, fileOpenPending)) {
		ImGui::ListBox("##fileChoices", &fileChoiceSel, StringListItemGetter, &fileChoices, fileChoices.Num());
		if (ImGui::Button("OK")) {
			OnFileChosen(fileChoiceSel);
			ImGui::CloseCurrentPopup();
		}
		ImGui::SameLine();
		if (ImGui::Button("Cancel")) {
			ImGui::CloseCurrentPopup();
		}
		ImGui::EndPopup();
	}

	if (ImGui::Button("OK")) {
		OnBnClickedOk();
	}
	ItemTooltip("create new declaration");
	ImGui::SameLine();
	if (ImGui::Button("Cancel")) {
		OnBnClickedCancel();
	}
	ItemTooltip("cancel");
	// OK and Cancel both end in DONE; a refused OK keeps NAME and the popup stays.
	if (state == DONE) {
		ImGui::CloseCurrentPopup();
	}
	ImGui::EndPopup();
	return created;
}

// [SECTION] Browser

DeclBrowser::DeclBrowser()
	: isShown(false), showTool(false), findButtonEnabled(true), editButtonEnabled(true), newButtonEnabled(true),
	  reloadButtonEnabled(true), cancelButtonEnabled(true), numListedDecls(0) {}

DeclBrowser &DeclBrowser::Instance() {
	static DeclBrowser browser;
	return browser;
}

void DeclBrowser::ShowIt(bool show) {
	// isShown says whether the tool is on, while showTool is the flag ImGui clears through the
	// window's close box. They start equal so that Draw can tell a close request by their
	// difference.
	isShown = show;
	showTool = show;
}

void DeclBrowser::Exit() {
	isShown = false;
	showTool = false;
	// Draw asks for the mouse to be released while the window is open, so leaving must withdraw
	// that request.
	impl::SetReleaseToolMouse(false);
	Q8::ImGuiHooks::CloseWindow(Q8_ImGuiWin_DeclBrowser);
}

const zxDecl *DeclBrowser::DeclOfId(int id, bool forceParse) {
	const int type = GetTypeFromId(id);
	// The kind is decoded without a sign, so a value of -1 gives 255 and is refused here along
	// with scripts (126) and GUIs (127). The index is checked as well, because the number of
	// declarations of a type can differ from when the tree was built.
	if (type >= DECLTYPE_SCRIPT || type >= declManager->GetNumDeclTypes()) {
		return nullptr;
	}
	const int index = GetIndexFromId(id);
	if (index >= declManager->GetNumDecls(static_cast<declType_t>(type))) {
		return nullptr;
	}
	return declManager->DeclByIndex(static_cast<declType_t>(type), index, forceParse);
}

void DeclBrowser::InitBaseDeclTree() {
	baseDeclTree.DeleteAllItems();
	zxPathTreeStack stack;
	stack.PushRoot(nullptr);
	struct entry_t {
		zxStr name;
		int index;
	};
	std::vector<entry_t> entries;
	for (int type = 0; type < declManager->GetNumDeclTypes(); type++) {
		const char *typeName = declManager->GetDeclNameFromType(static_cast<declType_t>(type));
		if (typeName == nullptr) {
			continue;
		}
		const int num = declManager->GetNumDecls(static_cast<declType_t>(type));
		entries.clear();
		entries.reserve(static_cast<size_t>(num));
		for (int i = 0; i < num; i++) {
			// Asks for the declaration without forcing a parse, as the tree needs only its name.
			const zxDecl *decl = declManager->DeclByIndex(static_cast<declType_t>(type), i, false);
			entries.push_back(entry_t{ DeclPath(typeName, decl->GetName()), i });
		}
		// AddPathToTree works with a stack of the current folders, so paths that share folders
		// must arrive next to each other. Sorting changes the order, which is why each entry
		// carries its original index for the leaf value.
		std::sort(entries.begin(), entries.end(),
				  [](const entry_t &a, const entry_t &b) { return a.name.IcmpPath(b.name.c_str()) < 0; });
		for (const entry_t &e : entries) {
			baseDeclTree.AddPathToTree(e.name, GetIdFromTypeAndIndex(type, e.index), stack);
		}
	}

	// The listings put deeper folders first, so these go in by walking the tree.
	const struct {
		const char *folder;
		const char *extension;
		int kind;
	} files[] = { { "script", ".script", DECLTYPE_SCRIPT }, { "guis", ".gui", DECLTYPE_GUI } };
	for (const auto &f : files) {
		zxFileList *list = fileSystem->ListFilesTree(f.folder, f.extension, true);
		if (list == nullptr) {
			continue;
		}
		// The index has 24 bits in a leaf value. One above 16777215 would spill into the kind byte
		// and turn the leaf into another kind.
		for (int i = 0; i < list->GetNumFiles() && i <= DECLINDEX_MASK; i++) {
			zxStr path = list->GetFile(i);
			// The tree shows paths without their extension; LeafFile adds it back from the leaf's
			// kind when the file is read or opened.
			path.StripFileExtension();
			baseDeclTree.InsertPathIntoTree(path, GetIdFromTypeAndIndex(f.kind, i));
		}
		fileSystem->FreeFileList(list);
	}
}

zxStr DeclBrowser::LeafFile(int id, const char *path) const {
	return zxStr(path) + (GetTypeFromId(id) == DECLTYPE_SCRIPT ? ".script" : ".gui");
}

bool DeclBrowser::CompareDecl(TreeNode *item, const char *name) {
	// The name pattern is tried first because it costs least: declarations or files it rejects are
	// never fetched for the text search. An empty pattern or an empty search text counts as a
	// match.
	if (!findNameString.IsEmpty() && !zxStr::Filter(findNameString.c_str(), name, false)) {
		return false;
	}
	if (findTextString.IsEmpty()) {
		return true;
	}
	const int id = item->item;
	const int type = GetTypeFromId(id);
	if (type == DECLTYPE_SCRIPT || type == DECLTYPE_GUI) {
		void *buffer = nullptr;
		const int length = fileSystem->ReadFile(LeafFile(id, name).c_str(), &buffer);
		if (length < 0 || buffer == nullptr) {
			return false;
		}
		// The result is taken before the buffer is freed, since the search reads from it.
		const bool found = zxStr::FindText(static_cast<const char *>(buffer), findTextString.c_str(), false) >= 0;
		fileSystem->FreeFile(buffer);
		return found;
	}
	const zxDecl *decl = DeclOfId(id);
	if (decl == nullptr) {
		return false;
	}
	std::vector<char> &text = TextBuffer();
	// The one buffer is resized for each declaration, so its contents are valid only until the
	// next comparison.
	text.resize(static_cast<size_t>(decl->GetTextLength()) + 1);
	decl->GetText(text.data());
	return zxStr::FindText(text.data(), findTextString.c_str(), false) >= 0;
}

void DeclBrowser::UpdateStatus() {
	statusBarText = zxStr::Format("%d decls listed", numListedDecls);
}

void DeclBrowser::FindDecls() {
	// The full tree is the source and declTree receives the matches, so a narrow search loses
	// nothing and a later one starts again from all entries.
	numListedDecls = baseDeclTree.SearchTree(CompareDeclCallback, this, declTree);
	UpdateStatus();
}

void DeclBrowser::Reset() {
	InitBaseDeclTree();
	findNameString = "*";
	findTextString.Clear();
	findNameEdit = findNameString;
	findTextEdit.Clear();
	FindDecls();
}

// Unlike Reset, this keeps the search fields, so the rebuilt tree is filtered by what they hold at
// that moment.
void DeclBrowser::ReloadDeclarations() {
	InitBaseDeclTree();
	OnBnClickedFind();
}

void DeclBrowser::OnBnClickedFind() {
	// Typing changes only the edit fields; the strings CompareDecl uses are taken over here,
	// trimmed of outer blanks. The fields themselves stay as typed.
	findNameString = findNameEdit;
	findNameString.Strip(' ');
	findTextString = findTextEdit;
	findTextString.Strip(' ');
	FindDecls();
}

void DeclBrowser::OnBnClickedReload() {
	declManager->Reload(false);
	ReloadDeclarations();
}

bool DeclBrowser::OnToolTipNotify(TreeNode *item, zxStr &tooltipText) {
	if (!IsLeaf(declTree, item)) {
		return false;
	}
	// Scripts and GUIs have no declaration behind them, so their leaves get no tooltip from here,
	// and neither do folders.
	const zxDecl *decl = DeclOfId(item->item);
	if (decl == nullptr) {
		return false;
	}
	tooltipText = zxStr::Format("%s, line: %d", decl->GetFileName(), decl->GetLineNum());
	return true;
}

zxStr DeclBrowser::GetItemPath(TreeNode *item) const {
	return NodePath(declTree, item);
}

void DeclBrowser::OnTreeSelChanged(bool doubleClicked) {
	TreeNode *item = declTree.GetSelectedItem();
	if (item == nullptr || item == declTree.GetRootItem()) {
		return;
	}
	const zxDecl *decl = IsLeaf(declTree, item) ? DeclOfId(item->item) : nullptr;
	if (decl != nullptr) {
		statusBarText = zxStr::Format("%d decls listed    -    %s, line: %d", numListedDecls, decl->GetFileName(),
									  decl->GetLineNum());
		findNameEdit = zxStr(declManager->GetDeclNameFromType(decl->GetType())) + "/" + decl->GetName();
	} else {
		zxStr path = GetItemPath(item);
		if (!IsLeaf(declTree, item)) {
			path += "/";
		}
		// The top level and the rest below it; a top-level folder alone has an empty rest.
		const int slash = path.Find('/');
		const zxStr top = slash >= 0 ? path.Left(slash) : path;
		const zxStr below = slash >= 0 ? zxStr(path.c_str() + slash + 1) : zxStr();
		// This fills in the search field without running a search, so the tree stays as it is
		// until Find is pressed.
		findNameEdit = zxStr::Format("%s/%s*", top.c_str(), below.c_str());
		UpdateStatus();
	}
	if (doubleClicked) {
		EditSelected();
	}
}

void DeclBrowser::EditSelected() {
	TreeNode *item = declTree.GetSelectedItem();
	if (!IsLeaf(declTree, item)) {
		return;
	}
	const int id = item->item;
	const int type = GetTypeFromId(id);
	if (type == DECLTYPE_SCRIPT || type == DECLTYPE_GUI) {
		zxDict spawnArgs;
		// Script and GUI files go to the same editor, and both pass their file name under the key
		// "script".
		spawnArgs.Set("script", LeafFile(id, GetItemPath(item).c_str()).c_str());
		ScriptEditorInit(&spawnArgs);
		return;
	}
	const zxDecl *decl = DeclOfId(id);
	if (decl == nullptr) {
		return;
	}
	if (type == DECL_PARTICLE) {
		zxDict spawnArgs;
		spawnArgs.Set("model", decl->GetName());
		ParticleEditorInit(&spawnArgs);
	} else if (type == DECL_AF) {
		AfEditorInit();
	} else {
		// Lookups hand out const declarations, but this editor has to change the text and save it,
		// hence the cast.
		declEditorDlg.Start(const_cast<zxDecl *>(decl));
	}
}

void DeclBrowser::OnBnClickedEdit() {
	EditSelected();
}

void DeclBrowser::OnBnClickedNew() {
	// The dialog gets the full tree, not the filtered one, so a declaration hidden by the current
	// search still counts as existing.
	declNewDlg.SetDeclTree(&baseDeclTree);
	zxStr type, name, file;
	TreeNode *item = declTree.GetSelectedItem();
	if (item != nullptr && item != declTree.GetRootItem()) {
		const zxStr path = GetItemPath(item);
		const int slash = path.Find('/');
		// The selection supplies the defaults: for "t/a/b" the type is "t" and the name "a/b". The
		// file is filled in only when a declaration is selected. With no selection all three stay
		// empty.
		type = slash >= 0 ? path.Left(slash) : path;
		name = slash >= 0 ? zxStr(path.c_str() + slash + 1) : zxStr();
		const zxDecl *decl = IsLeaf(declTree, item) ? DeclOfId(item->item) : nullptr;
		if (decl != nullptr) {
			file = decl->GetFileName();
		}
	}
	declNewDlg.SetDefaultType(type.c_str());
	declNewDlg.SetDefaultName(name.c_str());
	declNewDlg.SetDefaultFile(file.c_str());
	declNewDlg.Start();
}

void DeclBrowser::OnBnClickedNewAccepted() {
	zxDecl *decl = declNewDlg.GetNewDecl();
	if (decl == nullptr) {
		return;
	}
	const zxStr path = DeclPath(declManager->GetDeclNameFromType(decl->GetType()), decl->GetName());
	const int id = GetIdFromTypeAndIndex(decl->GetType(), decl->Index());
	// The full tree needs the new entry so that later searches find it. The visible tree gets it
	// as well, even if it does not match the current search, because EditSelected works on that
	// tree's selection.
	baseDeclTree.InsertPathIntoTree(path, id);
	TreeNode *node = declTree.InsertPathIntoTree(path, id);
	numListedDecls++;
	declTree.SelectItem(node);
	EditSelected();
}

void DeclBrowser::Draw() {
	showTool = isShown;
	if (ImGui::Begin("Decl Browser", &showTool, ImGuiWindowFlags_AlwaysAutoResize)) {
		impl::SetReleaseToolMouse(true);

		ImGui::BeginChild("Decl Tree", ImVec2(300, 400));
		declTree.Draw(ToolTipCallback, SelChangedCallback, NoContextMenu, NoBeginDrag, NoEndDrag, NoInput, this);
		ImGui::EndChild();
		// The last item is now the child window as a whole. Its general tooltip appears only while
		// no widget inside is hovered, so it does not replace those of the tree's nodes.
		if (ImGui::IsItemHovered() && ImGui::GetHoveredID() == 0) {
			ImGui::SetTooltip("decl browser");
		}

		ImGui::InputTextStr("Search names", &findNameEdit);
		ItemTooltip("search for declarations with matching name, use meta characters: *, ? and [abc...]");
		ImGui::InputTextStr("Search text", &findTextEdit);
		ItemTooltip("search for declarations containing text");

		if (StateButton("Find", findButtonEnabled, "find declarations matching the search strings")) {
			OnBnClickedFind();
		}
		ImGui::SameLine();
		if (StateButton("Edit", editButtonEnabled, "edit selected declaration")) {
			OnBnClickedEdit();
		}
		ImGui::SameLine();
		if (StateButton("New", newButtonEnabled, "create new declaration")) {
			OnBnClickedNew();
		}
		ImGui::SameLine();
		if (StateButton("Reload", reloadButtonEnabled, "reload declarations")) {
			ReloadDeclarations();
		}
		ImGui::SameLine();
		if (StateButton("Close", cancelButtonEnabled, nullptr)) {
			showTool = false;
		}
		ImGui::TextUnformatted(statusBarText.c_str());

		// Both dialogs are drawn within the browser window, as their popups must be opened at its
		// level. The new-declaration dialog comes first: accepting it may start the declaration
		// editor, which can then open in the same frame.
		if (declNewDlg.Draw()) {
			OnBnClickedNewAccepted();
		}
		declEditorDlg.Draw();
	}
	// ImGui requires End after Begin whatever Begin returned, so it stands outside the condition.
	ImGui::End();
	// The Close button and the window's close box both just clear showTool, so leaving is handled
	// in this one place.
	if (isShown && !showTool) {
		Exit();
	}
}

} // namespace ImGuiTools
