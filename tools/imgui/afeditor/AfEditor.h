#ifndef NORV_TOOLS_IMGUI_AFEDITOR_AFEDITOR_H
#define NORV_TOOLS_IMGUI_AFEDITOR_AFEDITOR_H

// The articulated-figure editor: opens or creates a figure declaration, edits its settings,
// bodies and constraints in tabs and has the game rebuild the live figures after every change.
// The declaration's file changes only on "Save".

#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

class zxDeclAF;
class zxDict;

namespace ImGuiTools {

class AfPropertyEditor;
class AfBodyEditor;
class AfConstraintEditor;

class AfList {
public:
	// Refills names from the declaration manager when shouldPopulate is set.
	void populate();

	zxList<zxStr> names;
	bool shouldPopulate = false;
};

class AfEditor {
public:
	static AfEditor &Instance();
	virtual ~AfEditor();

	void Enable(const zxDict *args);
	void Init() {}
	void Reset() {}
	void Draw();
	void Exit();
	void ShowIt(bool show) {
		isShown = show;
		showTool = show;
	}
	bool IsShown() const { return isShown; }

	// Makes decl the figure edited, with fresh editors for its settings, bodies and constraints.
	void OnNewDecl(zxDeclAF *newDecl);

	// The actions of the dialogs' buttons.
	// "Create" of the new-figure dialog: false when fileName names nothing or is refused.
	bool CreateFromFileName();
	void CreateBody(const char *name);
	void DeleteSelectedBody();
	void CreateConstraint(const char *name);
	void DeleteSelectedConstraint();
	// Spawn, kill and the live update, as one frame runs them.
	void RunGameActions(bool spawn, bool kill, bool changed);

	bool isShown = false;
	int fileSelection = 0;
	int currentAf = 0;
	int currentConstraint = 0;
	int currentBodySelection = 0;
	zxDeclAF *decl = nullptr;
	AfPropertyEditor *propertyEditor = nullptr;
	zxList<AfBodyEditor *> bodyEditors;
	zxList<AfConstraintEditor *> constraintEditors;
	AfList afList;
	zxList<zxStr> afFiles;
	zxStr fileName;

private:
	AfEditor() = default;
	void DestroyEditors();
	void DrawNewDialog();
	void DrawBrowser();
	bool DrawBodiesTab();
	bool DrawConstraintsTab();

	bool showTool = false;
};

} // namespace ImGuiTools

#endif
