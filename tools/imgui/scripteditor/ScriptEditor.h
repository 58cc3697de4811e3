#ifndef NORV_TOOLS_IMGUI_SCRIPTEDITOR_SCRIPTEDITOR_H
#define NORV_TOOLS_IMGUI_SCRIPTEDITOR_SCRIPTEDITOR_H

// The script editor: one game script or GUI text file in the code edit control, with the
// game's script events as member list, parameter hints and tooltips for script files, saved
// back under the development path. Main thread only.

#include "tools/imgui/util/SyntaxRichEditCtrl.h"
#include "zxlib/Str.h"
#include "zxlib/containers/StrList.h"

namespace ImGuiTools {

struct scriptEventInfo_s {
	zxStr name;
	zxStr parms; // "type name( parm ... )" as declared
	zxStr help;  // the comment before the declaration, lines ending in CR LF
};

class ScriptEditor {
public:
	static ScriptEditor &Instance();

	void Reset();
	void OpenFile(const char *fileName);
	void Draw();
	void Exit();
	void ShowIt(bool show);
	bool IsShown() const { return isShown; }
	void OnBnClickedOk();
	void OnBnClickedCancel() {}

	static bool GetScriptEvents(const char *name, zxStrList &list);
	static bool GetFunctionParms(const char *name, zxStr &text);
	static bool GetToolTip(const char *name, zxStr &text);

private:
	friend struct ScriptEditorTestAccess;

	ScriptEditor();
	void InitScriptEvents();
	void UpdateStatusBar();
	bool SaveText(const zxStr &text);

	bool showTool;
	bool isShown;
	zxStr windowText;
	zxStr errorText;
	zxStr statusBarText;
	SyntaxRichEditCtrl scriptEdit;
	bool okButtonEnabled;
	bool cancelButtonEnabled;
	zxStr fileName;
	int firstLine;
};

} // namespace ImGuiTools

#endif
