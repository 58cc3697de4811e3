#ifndef NORV_TOOLS_IMGUI_DECLBROWSER_DECLBROWSER_H
#define NORV_TOOLS_IMGUI_DECLBROWSER_DECLBROWSER_H

// The declaration browser: every loaded declaration, game script and GUI file as one tree of
// paths, filtered by name pattern and by text; plain declarations open in the declaration
// editor, particles, articulated figures, scripts and GUIs in their own editors; new
// declarations are made in a file of their type. Main thread only.

#include "framework/DeclManager.h"
#include "tools/imgui/util/PathTreeCtrl.h"
#include "tools/imgui/util/SyntaxRichEditCtrl.h"
#include "zxlib/Str.h"
#include "zxlib/containers/StrList.h"

namespace ImGuiTools {

// Leaf values: the kind in the high byte (a declaration type, or one of these), the index
// within the kind in the low 24 bits.
const int DECLTYPE_SCRIPT = 126;
const int DECLTYPE_GUI = 127;
const int DECLTYPE_SHIFT = 24;
const int DECLINDEX_MASK = (1 << DECLTYPE_SHIFT) - 1;

inline int GetIdFromTypeAndIndex(int type, int index) {
	return (type << DECLTYPE_SHIFT) | index;
}
inline int GetTypeFromId(int id) {
	return static_cast<int>(static_cast<unsigned int>(id) >> DECLTYPE_SHIFT);
}
inline int GetIndexFromId(int id) {
	return id & DECLINDEX_MASK;
}

// The brace balance of declaration text: "" when balanced, else "Missing opening brace!" or
// "Missing closing brace!".
zxStr DeclBraceCheck(const char *text, int length);

class DeclEditor {
public:
	DeclEditor();

	void Reset();
	void Start(zxDecl *decl);
	// True in the frame the declaration was saved.
	bool Draw();
	bool IsShown() const { return isShown; }

	void OnBnClickedTest();
	void OnBnClickedOk();
	void OnBnClickedOkAccepted();
	void OnBnClickedCancel();

	// For the tests and the browser.
	SyntaxRichEditCtrl &Edit() { return declEdit; }
	bool TestEnabled() const { return testButtonEnabled; }
	bool SaveEnabled() const { return okButtonEnabled; }
	const zxStr &ErrorText() const { return errorText; }
	const zxStr &WindowText() const { return windowText; }
	bool WarningOpen() const { return warningPending; }
	zxDecl *Decl() const { return decl; }

private:
	bool TestDecl(const zxStr &text);
	bool WriteBack(const zxStr &text);
	void UpdateStatusBar();

	bool isShown;
	zxStr windowText;
	zxStr statusBarText;
	SyntaxRichEditCtrl declEdit;
	bool testButtonEnabled;
	bool okButtonEnabled;
	bool cancelButtonEnabled;
	zxStr errorText;
	zxDecl *decl;
	int firstLine;
	// The text as the buttons last saw it.
	zxStr shownText;
	// Popups are opened from the browser window's own level, whatever called Start.
	bool openPending;
	bool warningPending;
	bool saved;
};

class DeclNew {
public:
	enum state_t { DONE = 0, NAME = 1 };

	DeclNew();

	void Reset();
	void Start();
	// True in the frame a declaration was created.
	bool Draw();

	void SetDeclTree(PathTreeCtrl *tree) { declTree = tree; }
	void SetDefaultType(const char *type) { defaultType = type; }
	void SetDefaultName(const char *name) { defaultName = name; }
	void SetDefaultFile(const char *file) { defaultFile = file; }
	zxDecl *GetNewDecl() const { return newDecl; }

	void OnBnClickedOk();
	void OnBnClickedCancel();
	// "...": lists the files of the chosen type's folder; creates nothing.
	void OnBnClickedFile();
	// Takes the file chosen in the file list.
	void OnFileChosen(int index);

	// For the tests.
	zxStrList &TypeList() { return typeList; }
	int &TypeListSel() { return typeListSel; }
	zxStr &NameEdit() { return nameEdit; }
	zxStr &FileEdit() { return fileEdit; }
	const zxStr &ErrorText() const { return errorText; }
	state_t State() const { return state; }
	const zxStrList &FileChoices() const { return fileChoices; }

private:
	zxStrList typeList;
	int typeListSel;
	zxStr nameEdit;
	zxStr fileEdit;
	zxStr errorText;
	PathTreeCtrl *declTree;
	zxStr defaultType;
	zxStr defaultName;
	zxStr defaultFile;
	zxDecl *newDecl;
	state_t state;
	// The file choice that stands where a declaration would be made.
	zxStrList fileChoices;
	int fileChoiceSel;
	bool openPending;
	bool fileOpenPending;
	bool created;
};

class DeclBrowser {
public:
	static DeclBrowser &Instance();

	void Reset();
	void Draw();
	void ShowIt(bool show);
	bool IsShown() const { return isShown; }
	void Exit();

	void ReloadDeclarations();
	bool CompareDecl(TreeNode *item, const char *name);
	bool OnToolTipNotify(TreeNode *item, zxStr &tooltipText);
	void OnTreeSelChanged(bool doubleClicked);
	void OnBnClickedFind();
	void OnBnClickedEdit();
	void OnBnClickedNew();
	void OnBnClickedNewAccepted();
	void OnBnClickedReload();

	// For the tests.
	PathTreeCtrl &DeclTree() { return declTree; }
	PathTreeCtrl &BaseDeclTree() { return baseDeclTree; }
	zxStr &FindNameEdit() { return findNameEdit; }
	zxStr &FindTextEdit() { return findTextEdit; }
	const zxStr &StatusBarText() const { return statusBarText; }
	int NumListedDecls() const { return numListedDecls; }
	DeclEditor &Editor() { return declEditorDlg; }
	DeclNew &NewDialog() { return declNewDlg; }
	// The declaration of a leaf value; null for scripts, GUIs and unknown values.
	static const zxDecl *DeclOfId(int id, bool forceParse = false);

private:
	DeclBrowser();
	void InitBaseDeclTree();
	void FindDecls();
	void EditSelected();
	void UpdateStatus();
	zxStr GetItemPath(TreeNode *item) const;
	// The file a script or GUI leaf stands for: its path and extension.
	zxStr LeafFile(int id, const char *path) const;

	bool isShown;
	bool showTool;
	zxStr statusBarText;
	PathTreeCtrl declTree;
	zxStr findNameStatic;
	zxStr findTextStatic;
	zxStr findNameEdit;
	zxStr findTextEdit;
	bool findButtonEnabled;
	bool editButtonEnabled;
	bool newButtonEnabled;
	bool reloadButtonEnabled;
	bool cancelButtonEnabled;
	PathTreeCtrl baseDeclTree;
	int numListedDecls;
	zxStr findNameString;
	zxStr findTextString;
	DeclNew declNewDlg;
	DeclEditor declEditorDlg;
};

} // namespace ImGuiTools

#endif
