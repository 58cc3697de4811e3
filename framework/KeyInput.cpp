// Key states, key names both ways, bindings and the binding commands.

#include "framework/KeyInput.h"

#include "sys/Events.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/File.h"
#include "framework/StandIns.h"
#include "framework/UsercmdGen.h"
#include "sys/KeyNames.h"
#include "zxlib/LangDict.h"
#include "zxlib/Str.h"

// Keeps one record per key number, holding its down state and bound command text, and translates
// between key numbers and names. Init allocates the records and registers the console commands;
// until then, and after Shutdown, lookups report nothing and changes are ignored. The console
// commands end in SetBinding, which stores the text together with the usercmd action derived from
// it. ExecKeyBinding later uses that action to decide whether the text goes to the command buffer.
// WriteBindings saves the bindings as bind commands, so the names it writes must be ones
// StringToKeyNum can read back.
struct keyname_t {
	const char *name;
	int keynum;
	const char *strId; // language string of the localised name; null or "" when none
};

// Names for keys that are not one printable character. Read in this order: the first row
// of a key number names it.
static const keyname_t keynames[] = {
	{ "TAB", K_TAB, "#str_07018" },
	{ "ENTER", K_ENTER, "#str_07019" },
	{ "ESCAPE", K_ESCAPE, "#str_07020" },
	{ "SPACE", K_SPACE, "#str_07021" },
	{ "BACKSPACE", K_BACKSPACE, "#str_07022" },
	{ "UPARROW", K_UPARROW, "#str_07023" },
	{ "DOWNARROW", K_DOWNARROW, "#str_07024" },
	{ "LEFTARROW", K_LEFTARROW, "#str_07025" },
	{ "RIGHTARROW", K_RIGHTARROW, "#str_07026" },
	{ "ALT", K_ALT, "#str_07027" },
	{ "CTRL", K_CTRL, "#str_07028" },
	{ "SHIFT", K_SHIFT, "#str_07029" },
	{ "LWIN", K_LWIN, "#str_07030" },
	{ "RWIN", K_RWIN, "#str_07031" },
	{ "MENU", K_MENU, "#str_07032" },
	{ "COMMAND", K_COMMAND, "#str_07033" },
	{ "CAPSLOCK", K_CAPSLOCK, "#str_07034" },
	{ "SCROLL", K_SCROLL, "#str_07035" },
	{ "PRINTSCREEN", K_PRINT_SCR, "#str_07179" },
	{ "F1", K_F1, "#str_07036" },
	{ "F2", K_F2, "#str_07037" },
	{ "F3", K_F3, "#str_07038" },
	{ "F4", K_F4, "#str_07039" },
	{ "F5", K_F5, "#str_07040" },
	{ "F6", K_F6, "#str_07041" },
	{ "F7", K_F7, "#str_07042" },
	{ "F8", K_F8, "#str_07043" },
	{ "F9", K_F9, "#str_07044" },
	{ "F10", K_F10, "#str_07045" },
	{ "F11", K_F11, "#str_07046" },
	{ "F12", K_F12, "#str_07047" },
	{ "INS", K_INS, "#str_07048" },
	{ "DEL", K_DEL, "#str_07049" },
	{ "PGDN", K_PGDN, "#str_07050" },
	{ "PGUP", K_PGUP, "#str_07051" },
	{ "HOME", K_HOME, "#str_07052" },
	{ "END", K_END, "#str_07053" },
	{ "MOUSE1", K_MOUSE1, "#str_07054" },
	{ "MOUSE2", K_MOUSE2, "#str_07055" },
	{ "MOUSE3", K_MOUSE3, "#str_07056" },
	{ "MOUSE4", K_MOUSE4, "#str_07057" },
	{ "MOUSE5", K_MOUSE5, "#str_07058" },
	{ "MOUSE6", K_MOUSE6, "#str_07059" },
	{ "MOUSE7", K_MOUSE7, "#str_07060" },
	{ "MOUSE8", K_MOUSE8, "#str_07061" },
	{ "MWHEELUP", K_MWHEELUP, "#str_07131" },
	{ "MWHEELDOWN", K_MWHEELDOWN, "#str_07132" },
	{ "JOY_BTN_SOUTH", K_JOY_BTN_SOUTH, nullptr },
	{ "JOY_BTN_EAST", K_JOY_BTN_EAST, nullptr },
	{ "JOY_BTN_WEST", K_JOY_BTN_WEST, nullptr },
	{ "JOY_BTN_NORTH", K_JOY_BTN_NORTH, nullptr },
	{ "JOY_BTN_BACK", K_JOY_BTN_BACK, nullptr },
	{ "JOY_BTN_START", K_JOY_BTN_START, nullptr },
	{ "JOY_BTN_LSTICK", K_JOY_BTN_LSTICK, nullptr },
	{ "JOY_BTN_RSTICK", K_JOY_BTN_RSTICK, nullptr },
	{ "JOY_BTN_LSHOULDER", K_JOY_BTN_LSHOULDER, nullptr },
	{ "JOY_BTN_RSHOULDER", K_JOY_BTN_RSHOULDER, nullptr },
	{ "JOY_DPAD_UP", K_JOY_DPAD_UP, nullptr },
	{ "JOY_DPAD_DOWN", K_JOY_DPAD_DOWN, nullptr },
	{ "JOY_DPAD_LEFT", K_JOY_DPAD_LEFT, nullptr },
	{ "JOY_DPAD_RIGHT", K_JOY_DPAD_RIGHT, nullptr },
	{ "JOY_BTN_MISC1", K_JOY_BTN_MISC1, nullptr },
	{ "JOY_BTN_RPADDLE1", K_JOY_BTN_RPADDLE1, nullptr },
	{ "JOY_BTN_LPADDLE1", K_JOY_BTN_LPADDLE1, nullptr },
	{ "JOY_BTN_RPADDLE2", K_JOY_BTN_RPADDLE2, nullptr },
	{ "JOY_BTN_LPADDLE2", K_JOY_BTN_LPADDLE2, nullptr },
	{ "JOY_STICK1_UP", K_JOY_STICK1_UP, nullptr },
	{ "JOY_STICK1_DOWN", K_JOY_STICK1_DOWN, nullptr },
	{ "JOY_STICK1_LEFT", K_JOY_STICK1_LEFT, nullptr },
	{ "JOY_STICK1_RIGHT", K_JOY_STICK1_RIGHT, nullptr },
	{ "JOY_STICK2_UP", K_JOY_STICK2_UP, nullptr },
	{ "JOY_STICK2_DOWN", K_JOY_STICK2_DOWN, nullptr },
	{ "JOY_STICK2_LEFT", K_JOY_STICK2_LEFT, nullptr },
	{ "JOY_STICK2_RIGHT", K_JOY_STICK2_RIGHT, nullptr },
	{ "JOY_TRIGGER1", K_JOY_TRIGGER1, nullptr },
	{ "JOY_TRIGGER2", K_JOY_TRIGGER2, nullptr },
	{ "AUX1", K_AUX1, "#str_07094" },
	{ "AUX2", K_AUX2, "#str_07095" },
	{ "AUX3", K_AUX3, "#str_07096" },
	{ "AUX4", K_AUX4, "#str_07097" },
	{ "AUX5", K_AUX5, "#str_07098" },
	{ "AUX6", K_AUX6, "#str_07099" },
	{ "AUX7", K_AUX7, "#str_07100" },
	{ "AUX8", K_AUX8, "#str_07101" },
	{ "AUX9", K_AUX9, "#str_07102" },
	{ "AUX10", K_AUX10, "#str_07103" },
	{ "AUX11", K_AUX11, "#str_07104" },
	{ "AUX12", K_AUX12, "#str_07105" },
	{ "AUX13", K_AUX13, "#str_07106" },
	{ "AUX14", K_AUX14, "#str_07107" },
	{ "AUX15", K_AUX15, "#str_07108" },
	{ "AUX16", K_AUX16, "#str_07109" },
	{ "KP_HOME", K_KP_HOME, "#str_07110" },
	{ "KP_UPARROW", K_KP_UPARROW, "#str_07111" },
	{ "KP_PGUP", K_KP_PGUP, "#str_07112" },
	{ "KP_LEFTARROW", K_KP_LEFTARROW, "#str_07113" },
	{ "KP_5", K_KP_5, "#str_07114" },
	{ "KP_RIGHTARROW", K_KP_RIGHTARROW, "#str_07115" },
	{ "KP_END", K_KP_END, "#str_07116" },
	{ "KP_DOWNARROW", K_KP_DOWNARROW, "#str_07117" },
	{ "KP_PGDN", K_KP_PGDN, "#str_07118" },
	{ "KP_ENTER", K_KP_ENTER, "#str_07119" },
	{ "KP_INS", K_KP_INS, "#str_07120" },
	{ "KP_DEL", K_KP_DEL, "#str_07121" },
	{ "KP_SLASH", K_KP_SLASH, "#str_07122" },
	{ "KP_MINUS", K_KP_MINUS, "#str_07123" },
	{ "KP_PLUS", K_KP_PLUS, "#str_07124" },
	{ "KP_NUMLOCK", K_KP_NUMLOCK, "#str_07125" },
	{ "KP_STAR", K_KP_STAR, "#str_07126" },
	{ "KP_EQUALS", K_KP_EQUALS, "#str_07127" },
	{ "PAUSE", K_PAUSE, "#str_07128" },
	{ "SEMICOLON", ';', "#str_07129" },
	{ "APOSTROPHE", '\'', "#str_07130" },
	{ "QUOTE", '"', "" },
	{ "R_ALT", K_RIGHT_ALT, "" },
	{ "R_CTRL", K_RIGHT_CTRL, "" },
	{ "R_SHIFT", K_RIGHT_SHIFT, "" },
};

static const int NUM_KEYNAMES = static_cast<int>(sizeof(keynames) / sizeof(keynames[0]));
// Stops the build when a row is added or lost by accident; change the number together with the
// table.
static_assert(sizeof(keynames) / sizeof(keynames[0]) == 117, "the key-name table has 117 rows");

// The single-character key names that completion offers.
static const char unnamedkeys[] = "*,-=./[\\]1234567890abcdefghijklmnopqrstuvwxyz";

// State of one key, indexed by key number in the keys array.
struct zxKey {
	bool down = false;
	int repeats = 0;
	zxStr binding;
	// Derived from the binding text by SetBinding, so the two must change together. Zero means the
	// text is an ordinary console command.
	int usercmdAction = 0;
};

// Owned here and null outside Init and Shutdown, which is why direct users test it first.
static zxKey *keys = nullptr;
static bool key_overstrikeMode = false;

static zxCVar in_namePressed("in_namePressed", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NEW,
							 "print the name of the key/button pressed");

// Also fails while the key array does not exist, so one test covers both a bad number and a call
// before Init or after Shutdown.
static bool ValidKey(int keynum) {
	return keynum >= 0 && keynum < MAX_KEYS && keys;
}

// Without a dictionary the id itself comes back, so a caller may receive text that starts with
// '#'. A null id then becomes an empty string.
static const char *LanguageText(const char *id) {
	const zxLangDict *dict = common->GetLanguageDict();
	if (dict) {
		return dict->GetString(id);
	}
	return id ? id : "";
}

// [SECTION] Names

int zxKeyInput::StringToKeyNum(const char *str) {
	if (!str || !str[0]) {
		return -1;
	}
	if (!str[1]) {
		// The unsigned cast keeps characters above 127 from becoming negative, so byte 0xe9 gives
		// 233 and not -23. Case is kept here, unlike in the table search below.
		return static_cast<unsigned char>(str[0]);
	}
	// Knows lower-case digits only, the form KeyNumToString writes with %02x; other characters
	// count as 0.
	auto digit = [](char c) {
		if (c >= '0' && c <= '9') {
			return c - '0';
		}
		if (c >= 'a' && c <= 'f') {
			return c - 'a' + 10;
		}
		return 0;
	};
	const size_t len = strlen(str);
	// Two hex digits cover numbers below 256: "0xe9" gives 14 * 16 + 9 = 233.
	if (len == 4 && str[0] == '0' && str[1] == 'x') {
		return digit(str[2]) * 16 + digit(str[3]);
	}
	// The written name of a key from 256 up that has no other name, so that its binding
	// survives the configuration file.
	if (len == 5 && str[0] == '0' && str[1] == 'x') {
		// For example, "0x12c" gives 1 * 256 + 2 * 16 + 12 = 300, which then has to pass the range
		// test. A number that has a scancode name is refused, since it is written under that name.
		const int keynum = digit(str[2]) * 256 + digit(str[3]) * 16 + digit(str[4]);
		if (keynum >= K_FIRST_SCANCODE && keynum <= K_LAST_KEY && !Sys_GetScancodeName(keynum)) {
			return keynum;
		}
		return -1;
	}
	if (zxStr::Icmpn(str, "SC_", 3) == 0) {
		return Sys_GetKeynumForScancodeName(str);
	}
	// Reached only by longer names without the SC_ prefix; case is ignored.
	for (int i = 0; i < NUM_KEYNAMES; i++) {
		if (zxStr::Icmp(str, keynames[i].name) == 0) {
			return keynames[i].keynum;
		}
	}
	return -1;
}

// The result may point to a static buffer that the next call overwrites, so copy it before asking
// for another name. With localized false the name is the one StringToKeyNum understands; with
// localized true it is meant for display.
const char *zxKeyInput::KeyNumToString(int keynum, bool localized) {
	// Room for any key number in the hexadecimal form, 256 and above included.
	static char tinystr[16];

	// -1 is what StringToKeyNum returns for an unknown name.
	if (keynum == -1) {
		return "<KEY NOT FOUND>";
	}
	if (keynum < 0 || keynum > K_LAST_KEY) {
		return "<OUT OF RANGE>";
	}
	// Printable characters name themselves. The quotes and the semicolon are left to the table,
	// because as bare characters they would upset the quoting and splitting of a bind command
	// line.
	if (keynum > 32 && keynum < 127 && keynum != '"' && keynum != '\'' && keynum != ';') {
		tinystr[0] = static_cast<char>(Sys_MapCharForKey(keynum));
		tinystr[1] = '\0';
		return tinystr;
	}
	if (keynum >= K_FIRST_SCANCODE && keynum <= K_LAST_SCANCODE) {
		const char *name = localized ? Sys_GetLocalizedScancodeName(keynum) : Sys_GetScancodeName(keynum);
		if (name) {
			// A scancode without a name falls through to the table and finally to the hexadecimal
			// form.
			return name;
		}
	} else if (localized && keynum >= K_FIRST_JOY && keynum <= K_LAST_JOY) {
		if (const char *name = Sys_GetLocalizedJoyKeyName(keynum)) {
			return name;
		}
	}
	for (int i = 0; i < NUM_KEYNAMES; i++) {
		const keyname_t &kn = keynames[i];
		if (kn.keynum != keynum) {
			continue;
		}
		// A row whose string id is empty keeps its plain name even when a localised one is wanted.
		// A null id gives an empty string instead.
		if (!localized || (kn.strId && kn.strId[0] != '#')) {
			return kn.name;
		}
		return kn.strId ? LanguageText(kn.strId) : "";
	}
	// Shown as the single byte for display only. The plain form of 233 is "0xe9", which stays
	// readable in the configuration file.
	if (localized && keynum > 160 && keynum < 256) {
		tinystr[0] = static_cast<char>(keynum);
		tinystr[1] = '\0';
		return tinystr;
	}
	// At least two digits are written, so numbers below 256 take four characters and those from
	// 256 take five, the two lengths StringToKeyNum tells apart.
	snprintf(tinystr, sizeof(tinystr), "0x%02x", keynum);
	return tinystr;
}

// [SECTION] States

bool zxKeyInput::IsDown(int keynum) {
	if (!ValidKey(keynum)) {
		return false;
	}
	// The general Ctrl and Shift numbers answer for either side, while asking for the right-hand
	// key reports that key alone.
	if (keynum == K_CTRL && keys[K_RIGHT_CTRL].down) {
		return true;
	}
	if (keynum == K_SHIFT && keys[K_RIGHT_SHIFT].down) {
		return true;
	}
	return keys[keynum].down;
}

// Records the state only; running the binding is left to ExecKeyBinding.
void zxKeyInput::PreliminaryKeyEvent(int keynum, bool down) {
	if (!ValidKey(keynum)) {
		return;
	}
	keys[keynum].down = down;
	if (down && in_namePressed.GetBool()) {
		common->Printf("pressed the \"%s\" key.\n", KeyNumToString(keynum, false));
	}
}

// Prints the name whatever in_namePressed says, and leaves the key state alone.
void zxKeyInput::KeyReveal(int keynum) {
	common->Printf("pressed the \"%s\" key.\n", KeyNumToString(keynum, false));
}

// Releases the keys and resets the usercmd generator with them, so that no action stays held by a
// key now marked as up. Bindings are kept.
void zxKeyInput::ClearStates() {
	if (keys) {
		for (int i = 0; i < MAX_KEYS; i++) {
			keys[i].down = false;
		}
	}
	if (usercmdGen) {
		usercmdGen->Clear();
	}
}

bool zxKeyInput::GetOverstrikeMode() {
	return key_overstrikeMode;
}

void zxKeyInput::SetOverstrikeMode(bool state) {
	key_overstrikeMode = state;
}

// [SECTION] Bindings

void zxKeyInput::SetBinding(int keynum, const char *binding) {
	if (!ValidKey(keynum)) {
		return;
	}
	if (!binding) {
		binding = "";
	}
	// No button may stay held across a rebinding.
	if (usercmdGen) {
		usercmdGen->Clear();
	}
	keys[keynum].binding = binding;
	// Worked out once here so that a key press needs no text lookup. While usercmdGen is null the
	// action is 0, and it stays so until the key is bound again.
	keys[keynum].usercmdAction = usercmdGen ? usercmdGen->CommandStringUsercmdData(binding) : 0;
	// Bindings are saved with the archived settings, so a change has to raise the same flag.
	cvarSystem->SetModifiedFlags(CVAR_ARCHIVE);
}

// Points into the key's own string, so the result must not be kept across a rebinding or Shutdown.
// An unbound or invalid key gives "", not null.
const char *zxKeyInput::GetBinding(int keynum) {
	return ValidKey(keynum) ? keys[keynum].binding.c_str() : "";
}

int zxKeyInput::GetUsercmdAction(int keynum) {
	return ValidKey(keynum) ? keys[keynum].usercmdAction : 0;
}

// Returns false when the key carries a usercmd action, which is not run as console text. In other
// cases it returns true, even when nothing is bound.
bool zxKeyInput::ExecKeyBinding(int keynum) {
	if (GetUsercmdAction(keynum)) {
		return false;
	}
	const char *binding = GetBinding(keynum);
	if (binding[0]) {
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, binding);
		// The newline ends the command, keeping it apart from whatever is appended next.
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "\n");
	}
	return true;
}

int zxKeyInput::NumBinds(const char *binding) {
	// An empty text would match the unbound keys, so it counts as 0.
	if (!binding || !binding[0] || !keys) {
		return 0;
	}
	int count = 0;
	for (int i = 0; i < MAX_KEYS; i++) {
		if (keys[i].binding.Icmp(binding) == 0) {
			count++;
		}
	}
	return count;
}

bool zxKeyInput::KeyIsBoundTo(int keynum, const char *binding) {
	if (!ValidKey(keynum) || !binding) {
		return false;
	}
	// Unlike NumBinds, this accepts an empty text, which matches a key with no binding.
	return keys[keynum].binding.Icmp(binding) == 0;
}

bool zxKeyInput::UnbindBinding(const char *binding) {
	if (!binding || !binding[0] || !keys) {
		return false;
	}
	// The text may be a binding itself, which the loop clears.
	const zxStr text = binding;
	bool unbound = false;
	for (int i = 0; i < MAX_KEYS; i++) {
		if (keys[i].binding.Icmp(text.c_str()) == 0) {
			SetBinding(i, "");
			unbound = true;
		}
	}
	return unbound;
}

// Appends within the buffer, silently stopping at its end.
static void AppendCut(char *buffer, size_t size, const char *text) {
	size_t len = strlen(buffer);
	// Keeps one byte for the terminator: with a size of 4, adding "cd" to "ab" leaves "abc". The
	// buffer must already be terminated.
	while (*text && len + 1 < size) {
		buffer[len++] = *text++;
	}
	buffer[len] = '\0';
}

// Builds a display list of the keys bound to a command, in key-number order and lower case. The
// static result lasts until the next call.
const char *zxKeyInput::KeysFromBinding(const char *bind) {
	static char keyName[1024];

	const char *separator = LanguageText("#str_07183");
	// A leading '#' means the string was not translated, so the English separator is used.
	if (!separator || !separator[0] || separator[0] == '#') {
		separator = " or ";
	}
	keyName[0] = '\0';
	if (bind && bind[0] && keys) {
		for (int i = 0; i < MAX_KEYS; i++) {
			if (keys[i].binding.Icmp(bind) == 0) {
				if (keyName[0]) {
					AppendCut(keyName, sizeof(keyName), separator);
				}
				// Appending copies the name at once, before the next KeyNumToString call can reuse
				// its buffer.
				AppendCut(keyName, sizeof(keyName), KeyNumToString(i, true));
			}
		}
	}
	// Nothing is bound, so a language string takes the place of the list.
	if (!keyName[0]) {
		AppendCut(keyName, sizeof(keyName), LanguageText("#str_07133"));
	}
	for (unsigned char *p = reinterpret_cast<unsigned char *>(keyName); *p; p++) {
		// Covers ASCII and the Latin-1 capitals from 192 to 223, whose small letters lie 32
		// higher: 196 becomes 228. Unsigned bytes are needed for the upper range.
		if ((*p >= 'A' && *p <= 'Z') || (*p >= 192 && *p <= 223)) {
			*p += 32;
		}
	}
	return keyName;
}

// Null means an unknown key name, while "" means a known key with no binding.
const char *zxKeyInput::BindingFromKey(const char *key) {
	const int keynum = StringToKeyNum(key);
	if (keynum == -1) {
		return nullptr;
	}
	return GetBinding(keynum);
}

// The lowest matching key number wins. On failure the result is null and keycode is left
// untouched.
const char *IN_FirstKeyFromBinding(const char *binding, int *keycode) {
	if (!binding || !binding[0]) {
		return nullptr;
	}
	for (int i = 0; i < MAX_KEYS; i++) {
		if (zxKeyInput::KeyIsBoundTo(i, binding)) {
			if (keycode) {
				*keycode = i;
			}
			return zxKeyInput::KeyNumToString(i, true);
		}
	}
	return nullptr;
}

bool zxKeyInput::WriteBindings(zxFile *f) {
	if (!f) {
		return false;
	}
	auto write = [f](const zxStr &text) { return f->Write(text.c_str(), text.Length()) == text.Length(); };
	// Comes first so that running the saved file clears earlier bindings before it sets its own.
	bool complete = write(zxStr("unbindall\n"));
	if (!keys) {
		return complete;
	}
	zxStr line, quoted;
	for (int i = 0; i < MAX_KEYS; i++) {
		if (!keys[i].binding.Length()) {
			continue;
		}
		line = "bind \"";
		// The unlocalised name keeps the file readable after a change of language.
		line += KeyNumToString(i, false);
		line += "\" ";
		zxCmdSystem::QuoteText(keys[i].binding.c_str(), quoted);
		line += quoted;
		line += "\n";
		// The write stands before the && so that later lines are still attempted after one has
		// failed, while the failure stays in the result.
		complete = write(line) && complete;
	}
	return complete;
}

// [SECTION] Commands

static void Key_Bind_f(const zxCmdArgs &args) {
	if (args.Argc() < 2) {
		common->Printf("bind <key> [command] : attach a command to a key\n");
		return;
	}
	const int keynum = zxKeyInput::StringToKeyNum(args.Argv(1));
	if (keynum == -1) {
		common->Printf("\"%s\" isn't a valid key\n", args.Argv(1));
		return;
	}
	// With a key alone the command reports its binding and changes nothing.
	if (args.Argc() == 2) {
		const char *binding = zxKeyInput::GetBinding(keynum);
		if (binding[0]) {
			common->Printf("\"%s\" = \"%s\"\n", args.Argv(1), binding);
		} else {
			common->Printf("\"%s\" is not bound\n", args.Argv(1));
		}
		return;
	}
	zxStr binding;
	// Joins the remaining arguments, so a command of several words works without quotes.
	// UnquoteText is the counterpart of the QuoteText call in WriteBindings.
	zxCmdSystem::UnquoteText(args.Args(2, -1), binding);
	binding.CapLength(1023);
	zxKeyInput::SetBinding(keynum, binding.c_str());
}

static void Key_BindUnBindTwo_f(const zxCmdArgs &args) {
	if (args.Argc() < 3) {
		common->Printf("bindunbindtwo <keynum> [command]\n");
		return;
	}
	const long number = strtol(args.Argv(1), nullptr, 10);
	// Clamping comes before the cast because a 64-bit long could otherwise wrap onto a real key:
	// 4294967361 would turn into 65. Text that is not a number gives key 0.
	const int keynum = number < INT_MIN ? INT_MIN : number > INT_MAX ? INT_MAX
																	 : static_cast<int>(number);
	const zxStr command = args.Argv(2);
	// If two other keys hold the command, both lose it and only the new key has it. If just one
	// does, it keeps the command and there are now two. A key that already holds the command
	// causes no clearing.
	if (zxKeyInput::NumBinds(command.c_str()) > 1 && !zxKeyInput::KeyIsBoundTo(keynum, command.c_str())) {
		zxKeyInput::UnbindBinding(command.c_str());
	}
	zxKeyInput::SetBinding(keynum, command.c_str());
}

static void Key_Unbind_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Printf("unbind <key> : remove commands from a key\n");
		return;
	}
	const int keynum = zxKeyInput::StringToKeyNum(args.Argv(1));
	if (keynum != -1) {
		zxKeyInput::SetBinding(keynum, "");
		return;
	}
	// Text that names no key is tried as a command, which is then removed from every key bound to
	// it.
	if (!zxKeyInput::UnbindBinding(args.Argv(1))) {
		common->Printf("\"%s\" isn't a valid key\n", args.Argv(1));
	}
}

static void Key_Unbindall_f(const zxCmdArgs &args) {
	for (int i = 0; i < MAX_KEYS; i++) {
		zxKeyInput::SetBinding(i, "");
	}
}

static void Key_ListBinds_f(const zxCmdArgs &args) {
	for (int i = 0; i < MAX_KEYS; i++) {
		const char *binding = zxKeyInput::GetBinding(i);
		if (binding[0]) {
			common->Printf("%s \"%s\"\n", zxKeyInput::KeyNumToString(i, false), binding);
		}
	}
}

// Passes whole command lines, starting with the command's own name, so bind and unbind can share
// it.
void zxKeyInput::ArgCompletion_KeyName(const zxCmdArgs &args, void (*callback)(const char *s)) {
	for (const char *c = unnamedkeys; *c; c++) {
		callback(va("%s %c", args.Argv(0), *c));
	}
	for (int i = 0; i < NUM_KEYNAMES; i++) {
		callback(va("%s %s", args.Argv(0), keynames[i].name));
	}
	for (int i = K_FIRST_SCANCODE; i <= K_LAST_SCANCODE; i++) {
		if (const char *name = Sys_GetScancodeName(i)) {
			callback(va("%s %s", args.Argv(0), name));
		}
	}
}

// [SECTION] Start-up

void zxKeyInput::Init() {
	// A repeated Init drops all bindings and key states; deleting the null pointer on the first
	// call does nothing.
	delete[] keys;
	keys = new zxKey[MAX_KEYS];
	cmdSystem->AddCommand("bind", Key_Bind_f, CMD_FL_SYSTEM, "binds a command to a key", ArgCompletion_KeyName);
	cmdSystem->AddCommand("bindunbindtwo", Key_BindUnBindTwo_f, CMD_FL_SYSTEM,
						  "binds a key but unbinds it first if there are more than two binds");
	cmdSystem->AddCommand("unbind", Key_Unbind_f, CMD_FL_SYSTEM, "unbinds any command from a key",
						  ArgCompletion_KeyName);
	cmdSystem->AddCommand("unbindall", Key_Unbindall_f, CMD_FL_SYSTEM, "unbinds any commands from all keys");
	cmdSystem->AddCommand("listBinds", Key_ListBinds_f, CMD_FL_SYSTEM, "lists key bindings");
}

void zxKeyInput::Shutdown() {
	delete[] keys;
	// Null makes ValidKey fail, so later calls do not touch the freed array.
	keys = nullptr;
}
