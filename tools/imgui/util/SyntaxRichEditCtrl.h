/*
 * Holds one TextEditor by pointer, with the keyword tables, dialog objects and popup state that
 * belong to it. The owner supplies keywords through SetKeyWords or LoadKeyWordsFromFile and
 * answers questions about names through three plain function pointers. Static handlers that take a
 * void pointer stand beside the member functions for keys, mouse and tooltips. The completion list
 * and the parameter hint each keep a start value between frames, and a hide call sets it to -1.
 */
#ifndef NORV_TOOLS_IMGUI_UTIL_SYNTAXRICHEDITCTRL_H
#define NORV_TOOLS_IMGUI_UTIL_SYNTAXRICHEDITCTRL_H

// The code edit control shared by the script, declaration and material text editors: one
// text editor widget with keyword files turned into its language, keyword tooltips, a
// completion list, a member list after "." and a parameter hint after "(", the go-to-line and
// find/replace dialogs and a row of buttons under the text. Main thread only.

#include <imgui.h>

#include "tools/imgui/util/ImGui_IdWidgets.h"
#include "zxlib/Str.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"
#include "zxlib/math/Vector.h"

class TextEditor;

namespace ImGuiTools {

// SetKeyWords receives such a table without a count, so the entry with the null keyWord is what
// bounds it. The struct holds bare pointers and no copy of the strings, so the text has to live as
// long as the table is in use.
struct keyWord_t {
	const char *keyWord; // null ends a table
	zxVec3 color;
	const char *description; // null makes the word a language keyword
};

// Neither callback type has a user-data argument, so any context must be reachable from the
// function itself. Results come back through the reference parameter, next to a bool.
typedef bool (*objectMemberCallback_t)(const char *objectName, zxStrList &listBox);
typedef bool (*toolTipCallback_t)(const char *name, zxStr &string);

static const int AUTOCOMPLETE_WIDTH = 200;
static const int AUTOCOMPLETE_HEIGHT = 180;
static const int AUTOCOMPLETE_OFFSET = 16;
static const int FUNCPARMTOOLTIP_WIDTH = 16;
static const int FUNCPARMTOOLTIP_HEIGHT = 20;
static const int FUNCPARMTOOLTIP_OFFSET = 16;

class SyntaxRichEditCtrl {
public:
	enum charType_t {
		CT_WHITESPACE = 0,
		CT_COMMENT = 1,
		CT_STRING = 2,
		CT_LITERAL = 3,
		CT_NUMBER = 4,
		CT_NAME = 5,
		CT_PUNCTUATION = 6
	};

	SyntaxRichEditCtrl();
	~SyntaxRichEditCtrl();
	// The control holds scriptEdit as a raw pointer, and a memberwise copy would leave two
	// controls with the same editor.
	SyntaxRichEditCtrl(const SyntaxRichEditCtrl &) = delete;
	SyntaxRichEditCtrl &operator=(const SyntaxRichEditCtrl &) = delete;

	void Init();
	void Draw();

	void SetText(const char *text);
	void GetText(zxStr &text) const;
	void SetReadOnly(bool readOnly);
	bool GetReadOnly() const;
	bool IsEdited() const;
	void GetCursorPos(int &line, int &column, int &character) const;
	void SetFocus();

	bool CanCopy() const;
	void Copy();
	bool CanCut() const;
	void Cut();
	bool CanPaste() const;
	void Paste();
	bool CanUndo() const;
	void Undo();
	bool CanRedo() const;
	void Redo();
	bool CanDelete() const;
	void Delete();

	void SetKeyWords(const keyWord_t kws[]);
	bool LoadKeyWordsFromFile(const char *fileName);
	void SetCaseSensitive(bool caseSensitive);
	void AllowPathNames(bool allow);
	void EnableKeyWordAutoCompletion(bool enable);
	void SetStringColor(const zxVec3 &color, const zxVec3 &altColor);

	void SetObjectMemberCallback(objectMemberCallback_t callback) { GetObjectMembers = callback; }
	void SetFunctionParmCallback(toolTipCallback_t callback) { GetFunctionParms = callback; }
	void SetToolTipCallback(toolTipCallback_t callback) { GetToolTip = callback; }

	void OnEditGoToLine();
	void OnEditFindNext();
	void OnFindDialogMessage(FindReplaceDialog::command_t command);

	void SetFirstLine(int line) { firstLine = line; }
	void SetErrorText(const char *text) { errorText = text; }

private:
	friend struct SyntaxRichEditCtrlTestAccess;

	void SetCharType(int first, int last, int type);
	void FreeKeyWordsFromFile();
	int KeyWordHashKey(const char *word, int length) const;
	int FindKeyWord(const char *word, int length) const;

	ImVec2 PlaceAtCursor(float height, float offset) const;
	void AutoCompleteShow(int column);
	void AutoCompleteUpdate();
	void AutoCompleteInsertText();
	// Only the start value changes: the list, its filter and the typed input keep their contents
	// while the list is closed.
	void AutoCompleteHide() { autoCompleteStart = -1; }
	bool AutoCompleteOpen() const { return autoCompleteStart >= 0; }
	void ToolTipShow(int column, const char *text);
	// The text, position and size of the hint stay as they were; only the start value marks it as
	// gone.
	void ToolTipHide() { funcParmToolTipStart = -1; }
	void StartFind(bool replacement);

	void OnChar(bool ctrl, bool shift, bool alt, int character);
	bool OnKeyDown();
	bool OnMouseButtonDown();
	bool OnToolTipNotify(const char *word, char *output, int size);

	// Static members convert to plain function pointers, which ordinary members cannot do because
	// of their implied object. The data argument leaves room to pass the control along.
	static void KeyPressHandler(void *data, bool ctrl, bool shift, bool alt, int character);
	static bool KeyDownHandler(void *data);
	static bool MouseButtonDownHandler(void *data);
	static bool ToolTipHandler(void *data, const char *word, char *buffer, int bufferSize);

	TextEditor *scriptEdit;
	ImVec2 scriptEditPos;
	ImVec2 scriptEditSize;
	zxStr errorText;

	FindReplaceDialog findDlg;
	GoToLineDialog gotoDlg;
	MessageBoxDialog msgBoxDlg;
	zxStr findStr;
	zxStr replaceStr;
	bool matchCase;
	bool matchWholeWords;
	bool searchForward;
	int firstLine;

	// One slot for each byte value. A plain char must be converted to unsigned char before it
	// indexes this array, since a signed char above 127 turns negative.
	int charType[256];

	zxList<keyWord_t> keyWordsFromFile;
	// A bare pointer that owns nothing, so the table behind it must outlive its use here.
	const keyWord_t *keyWords;
	zxList<int> keyWordLengths;
	zxList<zxVec3> keyWordColors;
	zxHashIndex keyWordHash;

	bool caseSensitive;
	bool allowPathNames;
	bool keyWordAutoCompletion;
	zxVec3 stringColor;
	zxVec3 stringAltColor;

	objectMemberCallback_t GetObjectMembers;
	toolTipCallback_t GetFunctionParms;
	toolTipCallback_t GetToolTip;

	// Below 0 while the list is closed; AutoCompleteOpen tests nothing else.
	int autoCompleteStart;
	ImVec2 autoCompleteListBoxPos;
	ImVec2 autoCompleteListBoxSize;
	zxStrList autoCompleteListBox;
	zxList<int> autoCompleteListBoxFiltered;
	int autoCompleteListBoxSel;
	zxStr autoCompleteInput;
	int autoCompleteLastKeyDownTime;

	int funcParmToolTipStart;
	ImVec2 funcParmToolTipPos;
	ImVec2 funcParmToolTipSize;
	zxStr funcParmToolTip;

	// Where list-key timing reads the time; tests put a clock of their own here.
	unsigned int (*milliseconds)();
};

} // namespace ImGuiTools

#endif
