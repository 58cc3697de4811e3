#ifndef NORV_SYS_TELVO3SETTINGSMENULOCAL_H
#define NORV_SYS_TELVO3SETTINGSMENULOCAL_H

// What the settings menu's units share: the rows of the option tables and how they are drawn,
// the tab layout, the confirm and cancel keys, and the tabs each unit draws.

#include <string>
#include <vector>

class zxCVar;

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

// The video tab's immediately applied options, drawn at its end.
extern CVarOption videoOptionsImmediately[16];

// The other units' tabs: initialised at each opening, drawn while selected.
void InitBindingEntries();
void DrawBindingsMenu();
void InitVideoOptionsMenu();
void DrawVideoOptionsMenu();
void InitAudioOptionsMenu();
void DrawAudioOptionsMenu();
// The audio tab's label column, computed at each opening.
extern float audioMenuItemOffset;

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
