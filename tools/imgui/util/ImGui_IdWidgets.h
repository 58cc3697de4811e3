#ifndef NORV_TOOLS_IMGUI_UTIL_IMGUI_IDWIDGETS_H
#define NORV_TOOLS_IMGUI_UTIL_IMGUI_IDWIDGETS_H

// The editors' shared Dear ImGui widgets over the engine's own types, and their dialogs.
// Every dialog is a small state object drawn by its owner each frame; its Draw is true only
// in the frame the user accepts it. Errors are drawn in red inside and keep it open.

#include <imgui.h>

#include "framework/DeclManager.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"
#include "zxlib/math/Vector.h"

namespace ImGui {

// Binds ImGui's text buffer to a zxStr that grows as the user types.
struct InputTextCallback_UserData {
	zxStr *Str;
	ImGuiInputTextCallback ChainCallback;
	void *ChainCallbackUserData;
};

bool InputTextStr(const char *label, zxStr *str, ImGuiInputTextFlags flags = 0,
				  ImGuiInputTextCallback callback = nullptr, void *user_data = nullptr);
bool InputTextMultilineStr(const char *label, zxStr *str, const ImVec2 &size = ImVec2(0, 0),
						   ImGuiInputTextFlags flags = 0, ImGuiInputTextCallback callback = nullptr,
						   void *user_data = nullptr);

// Three drags on one line, then the label; true when a component changed. 0 and 0 for the
// limits mean none.
bool DragVec3(const char *label, zxVec3 &v, float v_speed = 1.0f, float v_min = 0.0f, float v_max = 0.0f,
			  const char *display_format = "%.1f", float power = 1.0f, bool ignoreLabelWidth = true);
bool DragVec3fitLabel(const char *label, zxVec3 &v, float v_speed = 1.0f, float v_min = 0.0f, float v_max = 0.0f,
					  const char *display_format = "%.1f", float power = 1.0f);

// True in the frame it was clicked; *value flips then.
bool ToggleButton(const char *label, bool *value, const ImVec2 &size = ImVec2(0, 0));

// The popup label is opened by the caller; true in the frame OK is pressed.
bool InputDialogName(const char *text, const char *label, zxStr *name);
// Opens its popup itself on every call; true in the frame OK is pressed.
bool InputMessageBox(const char *text, const char *label, bool allowCancel);

} // namespace ImGui

namespace ImGuiTools {

void HelpMarker(const char *desc);
// Combo and list box getter over a zxStrList.
bool StringListItemGetter(void *data, int index, const char **outText);

class MultiSelectWidget {
public:
	MultiSelectWidget(const char **names, int *contentMapping, int numEntries);
	~MultiSelectWidget();
	MultiSelectWidget(const MultiSelectWidget &) = delete;
	MultiSelectWidget &operator=(const MultiSelectWidget &) = delete;

	void Update(int index, bool value);
	void UpdateWithBitFlags(int bits);

	const char **names;
	int *contentMapping;
	int numEntries;
	bool *selectables;
};

// True when an entry was clicked; its bits are set or cleared in *contents.
bool DoMultiSelect(MultiSelectWidget *widget, int *contents);
MultiSelectWidget MakePhysicsContentsSelector();

class ColorPicker {
public:
	explicit ColorPicker(const char *label);

	// Opens the popup; the owner sets the colour before.
	bool Button(const zxVec4 &color);
	// True when OK closes the popup; Cancel leaves the edited colour as it is.
	bool Draw();
	const zxVec4 &GetColor() const { return color; }
	void SetColor(zxVec4 &c) { color = c; }

	const char *label;
	zxVec4 color;
	zxVec4 oldColor;
};

class DeclNewSelect {
public:
	enum state_t { DONE = 0, NAME = 1 };

	DeclNewSelect(declType_t declType, const char *directory, const char *extension, const char *label);
	void Start();
	bool Draw();
	zxDecl *GetDecl() const { return dp; }

	declType_t declType;
	const char *directory;
	const char *extension;
	const char *label;
	int fileSelection;
	zxList<zxStr> files;
	zxStr fileName;
	zxStr name;
	zxStr errorText;
	zxDecl *dp;
	state_t state;
};

class DeclSelect {
public:
	enum state_t { DONE = 0, NAME = 1 };

	DeclSelect(declType_t declType, const char *label);
	void Start(const char *name);
	bool Draw();
	const zxDecl *GetDecl() const { return dp; }

	declType_t declType;
	const char *label;
	int listSel;
	zxList<zxStr> list;
	zxStr name;
	zxStr errorText;
	const zxDecl *dp;
	state_t state;
};

class GoToLineDialog {
public:
	GoToLineDialog();
	void Start(int firstLine, int lastLine, int line);
	bool Draw(const ImVec2 &pos, const ImVec2 &size);
	int GetLine() const { return numberEdit; }

	int numberEdit;
	int firstLine;
	int lastLine;
	bool waiting;
	bool valid;
	bool focus;
	zxStr caption;
};

class FindReplaceDialog {
public:
	enum command_t { NONE = 0, DONE = 1, FIND_NEXT = 2, FIND_PREV = 3, FIND_ALL = 4, REPLACE_NEXT = 5, REPLACE_ALL = 6 };

	FindReplaceDialog();
	void Start(zxStr &selection, bool replacement);
	command_t Draw(const ImVec2 &pos, const ImVec2 &size);
	const zxStr &GetFindString() const { return find; }
	const zxStr &GetReplaceString() const { return replace; }
	bool MatchCase() const { return matchCase; }
	bool MatchWholeWord() const { return matchWhole; }

	// The command of the buttons pressed in one frame, by precedence.
	static command_t Command(bool replaceAll, bool replaceNext, bool close, bool prev, bool next);

	zxStr replace;
	zxStr find;
	bool matchCase;
	bool matchWhole;
	bool replacement;
	bool valid;
	bool visible;
	bool focus;
};

class MessageBoxDialog {
public:
	MessageBoxDialog();
	void Start(const char *message, bool choice, bool error);
	bool Draw(const ImVec2 &pos, const ImVec2 &size);
	bool Result() const { return acked; }

	zxStr message;
	bool choice;
	bool error;
	bool visible;
	bool acked;
	bool focus;
};

} // namespace ImGuiTools

#endif
