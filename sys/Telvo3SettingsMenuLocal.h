#ifndef NORV_SYS_TELVO3SETTINGSMENULOCAL_H
#define NORV_SYS_TELVO3SETTINGSMENULOCAL_H

// What the settings menu's units share: the rows of the option tables and how they are drawn,
// the tab layout, the confirm and cancel keys, and the tabs each unit draws.

#include <string>
#include <vector>

#include "zxlib/Str.h"

class zxCVar;
struct ImVec4;

namespace Telvo3Settings {

enum OptionType { OT_NONE = 0, OT_HEADING = 1, OT_BOOL = 2, OT_FLOAT = 3, OT_INT = 4, OT_CUSTOM = 5 };

// One row of an option table; the variable is looked up when the menu opens and stays null
// when no such variable is registered (the row is then left out).
struct CVarOption {
	const char *name = nullptr;
	zxCVar *cvar = nullptr;
	const char *label = nullptr;
	void (*drawCallback)(zxCVar &cvar) = nullptr;
	OptionType type = OT_NONE;
	float minVal = 0.0f;
	float maxVal = 0.0f;

	CVarOption() {}
	explicit CVarOption(const char *heading) : label(heading), type(OT_HEADING) {}
	CVarOption(const char *name, const char *label, OptionType type, float minVal = 0.0f, float maxVal = 0.0f)
		: name(name), label(label), type(type), minVal(minVal), maxVal(maxVal) {}
	CVarOption(const char *name, void (*drawCallback)(zxCVar &cvar))
		: name(name), drawCallback(drawCallback), type(OT_CUSTOM) {}
	void Init();
};

void DrawOptions(CVarOption *rows, int count);
// A child region filling the tab, its items half its width but at most 20 font sizes.
void BeginTabChild(const char *name);
// A separator with the heading's text (this Dear ImGui has no separator with text).
void SeparatorText(const char *label);
bool IsConfirmKeyPressed();
bool IsCancelKeyPressed();

// The option tables: the control and game tabs', and the video tab's immediately applied
// options, drawn at its end.
extern CVarOption controlOptions[17];
extern CVarOption gameOptions[15];
extern CVarOption videoOptionsImmediately[16];
// The game tab's ImGui section: scale, theme, style file and code, the demo window.
void DrawOtherOptionsMenu();

// The other units' tabs: initialised at each opening, drawn while selected.
void InitBindingEntries();
void DrawBindingsMenu();
void InitVideoOptionsMenu();
void DrawVideoOptionsMenu();
void InitAudioOptionsMenu();
void DrawAudioOptionsMenu();
// The audio tab's label column, computed at each opening.
extern float audioMenuItemOffset;

// [SECTION] Control bindings (Telvo3SettingsBindings.cpp)

// A row's selected cell: a column index, or one of these.
enum { BIND_NONE = -1, BIND_ALL = -2, BIND_APPEND = -3 };

enum BindingEntrySelectionState {
	BESS_NotSelected = 0,
	BESS_Selected = 1,
	BESS_WantBind = 2,
	BESS_WantClear = 3,
	BESS_WantRebind = 4
};

// One key bound to a row's command; keyNum -1 keeps a column free.
struct BoundKey {
	int keyNum = -1;
	zxStr keyName;
	zxStr internalKeyName;

	BoundKey() {}
	explicit BoundKey(int key) { Set(key); }
	void Set(int key);
	void Clear();
};

// One row of the editor: a heading when the command is empty.
struct BindingEntry {
	zxStr command;
	zxStr displayName;
	std::vector<BoundKey> bindings;
	const char *description = nullptr;
	int selectedBinding = BIND_NONE;

	bool IsHeading() const { return command.IsEmpty(); }
	void CompactBindings();
	void UpdateSelectionState(int cell, BindingEntrySelectionState &state);
	BindingEntrySelectionState Draw(int row, BindingEntrySelectionState state);
	void DrawAllBindingsWindow(BindingEntrySelectionState &state, bool newlyOpened);
	BindingEntrySelectionState HandlePopup(BindingEntrySelectionState state);
	BindingEntrySelectionState HandleBindPopup(const char *popupName, bool newlyOpened);
	BindingEntrySelectionState HandleRebindPopup(const char *popupName, bool newlyOpened);
	BindingEntrySelectionState HandleClearPopup(const char *popupName, bool newlyOpened);
	void AddKeyBinding(int key);
	void RemoveKeyBinding(int index);
	void Bind(int key);
	void Unbind(int key);
};

extern std::vector<BindingEntry> bindingEntries;
extern int firstObscureEntryIndex;
extern int selectedRow;
extern BindingEntrySelectionState selectionState;
extern int showAllBindingsMenuRowNum;
extern bool popupOpened;
extern int rebindKeyNum;
extern BindingEntry *rebindOtherEntry;

// "<none>" for 0 or less; letters upper case; the scan-code keys by the platform's names.
const char *GetKeyName(int keyNum, bool localized);
// Refills every row's keys from the engine's binding table.
void UpdateKeyBindingsInEntries();
// Dear ImGui's button "++" in the given button, hovered and active colours, its frame drawn
// from a shape traced once for that size, style and colour; true when clicked. knownId, when
// not 0, is the identifier the label gives in the window, not hashed again.
bool ShowAllButton(const ImVec4 *colours, unsigned int knownId = 0);
// InputInt of the label (a fixed string) with steps 1 and 100, its step buttons drawn as
// ShowAllButton's, its label as RowLabel's.
bool StepInputInt(const char *label, int *v);
// Dear ImGui's Selectable for a table cell, without its text measured or drawn when the label
// shows none; other flags than AllowItemOverlap go to Dear ImGui's own. knownId as above.
bool CellSelectable(const char *label, bool selected, int flags, unsigned int knownId = 0);
// BeginTabItem of the label, without a close button: a tab drawn as in an earlier frame gets
// that drawing's copy.
bool SettingsTabItem(const char *label);
// TextUnformatted of the row's label, its glyphs placed once for the font and colour.
void RowLabel(int row, const char *text);

// [SECTION] The video and audio tabs

// One entry of the resolution list; mode -1 is the custom size.
struct VidMode {
	char label[32];
	int width;
	int height;
	int mode;
};
extern std::vector<VidMode> vidModes;
extern int selMode;
extern int selModeIdx;
extern int qualityPreset;
extern std::vector<std::string> alDevices;
extern int selAlDevice;

// What the tab's controls do, one function each.
void LoadQualityPreset(int preset);
// Clamped to 1..128000 before they are stored, however the numbers were entered.
void StoreCustomResolution(int width, int height);
bool IsApplyDisabled();
// The restart "Apply" queues: partial while the texture settings are as at the opening.
const char *ApplyCommand();
bool IsResetDisabled();
void ResetVideoSettings();

} // namespace Telvo3Settings

#endif
