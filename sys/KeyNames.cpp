// Scan-code key names, keyboard layouts with their console key, and controller families
// with their button labels.

#include "sys/KeyNames.h"

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "zxlib/Str.h"

// Translates between hardware keys and the texts or characters shown for them. The scan-code
// functions index or search one table whose row number plus K_FIRST_SCANCODE is the key number,
// and ask keycodeQuery what the user's layout puts on a key. Controller labels follow the family
// in joy_gamepadLayout or, at -1, the one setGamepadType stored in gamepadType. Sys_GetConsoleKey
// picks a row of a second table and keeps that choice until in_kbd is marked modified again.
// Localized key names may sit in static buffers, so a caller copies one before asking for the
// next.
struct scancodename_t {
	SDL_Scancode sdlScancode;
	const char *name;
};

// ZX_SCANCODE(A) becomes { SDL_SCANCODE_A, "SC_A" }: code and name come from one token, so they
// cannot disagree.
#define ZX_SCANCODE(x) { SDL_SCANCODE_##x, "SC_" #x }

// Row i is key number K_FIRST_SCANCODE + i: the order is part of the key numbering.
static const scancodename_t scancodemappings[] = {
	ZX_SCANCODE(A), ZX_SCANCODE(B), ZX_SCANCODE(C), ZX_SCANCODE(D), ZX_SCANCODE(E), ZX_SCANCODE(F),
	ZX_SCANCODE(G), ZX_SCANCODE(H), ZX_SCANCODE(I), ZX_SCANCODE(J), ZX_SCANCODE(K), ZX_SCANCODE(L),
	ZX_SCANCODE(M), ZX_SCANCODE(N), ZX_SCANCODE(O), ZX_SCANCODE(P), ZX_SCANCODE(Q), ZX_SCANCODE(R),
	ZX_SCANCODE(S), ZX_SCANCODE(T), ZX_SCANCODE(U), ZX_SCANCODE(V), ZX_SCANCODE(W), ZX_SCANCODE(X),
	ZX_SCANCODE(Y), ZX_SCANCODE(Z),
	ZX_SCANCODE(MINUS), ZX_SCANCODE(EQUALS), ZX_SCANCODE(LEFTBRACKET), ZX_SCANCODE(RIGHTBRACKET),
	ZX_SCANCODE(BACKSLASH), ZX_SCANCODE(NONUSHASH), ZX_SCANCODE(SEMICOLON), ZX_SCANCODE(APOSTROPHE),
	ZX_SCANCODE(GRAVE), ZX_SCANCODE(COMMA), ZX_SCANCODE(PERIOD), ZX_SCANCODE(SLASH),
	ZX_SCANCODE(NONUSBACKSLASH),
	ZX_SCANCODE(INTERNATIONAL1), ZX_SCANCODE(INTERNATIONAL2), ZX_SCANCODE(INTERNATIONAL3),
	ZX_SCANCODE(INTERNATIONAL4), ZX_SCANCODE(INTERNATIONAL5), ZX_SCANCODE(INTERNATIONAL6),
	ZX_SCANCODE(INTERNATIONAL7), ZX_SCANCODE(INTERNATIONAL8), ZX_SCANCODE(INTERNATIONAL9),
	ZX_SCANCODE(THOUSANDSSEPARATOR), ZX_SCANCODE(DECIMALSEPARATOR), ZX_SCANCODE(CURRENCYUNIT),
	ZX_SCANCODE(CURRENCYSUBUNIT),
};

#undef ZX_SCANCODE

static const int NUM_SCANCODES = static_cast<int>(sizeof(scancodemappings) / sizeof(scancodemappings[0]));
// This checks the number of rows only. Two swapped rows would still compile and would silently
// exchange their key numbers.
static_assert(sizeof(scancodemappings) / sizeof(scancodemappings[0]) == K_LAST_SCANCODE - K_FIRST_SCANCODE + 1,
			  "one scan-code row per scan-code key");

// The ISO-8859-1 characters the key left of "1" types without and with Shift.
struct consoleKeyMapping_t {
	const char *langName;
	unsigned char key;
	unsigned char keyShifted;
};

// Not const, because Sys_GetConsoleKey writes a detected character into row 0. That row has to
// stay first: the searches start at row 1, and index 0 means that none matched.
static consoleKeyMapping_t consoleKeyMappings[] = {
	{ "auto", 0, 0 }, // key filled by detection
	{ "english", '`', '~' },
	{ "french", '<', '>' },
	{ "german", '^', 176 },     // degree sign
	{ "italian", '\\', '|' },
	{ "spanish", 186, 170 },    // masculine and feminine ordinal
	{ "turkish", '"', 233 },    // e with acute accent
	{ "norwegian", '|', 167 },  // section sign
	{ "brazilian", '\'', '"' },
};

static const int NUM_CONSOLE_KEY_MAPPINGS =
	static_cast<int>(sizeof(consoleKeyMappings) / sizeof(consoleKeyMappings[0]));

static int consoleKeyMappingIdx = 0;

// in_kbd offers these names, and Sys_GetConsoleKey looks the chosen one up in consoleKeyMappings,
// so a new layout needs an entry in both.
const char *_in_kbdNames[] = { "auto", "english", "french", "german", "italian", "spanish", "turkish",
							   "norwegian", "brazilian", nullptr };

static zxCVar in_kbd("in_kbd", "auto", CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_NOCHEAT | CVAR_STATIC | CVAR_NEW,
					 "keyboard layout", _in_kbdNames, zxCmdSystem::ArgCompletion_String<_in_kbdNames>);
static zxCVar joy_gamepadLayout("joy_gamepadLayout", "-1",
								CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_NOCHEAT | CVAR_INTEGER | CVAR_NEW,
								"Button layout of gamepad. -1: auto (needs SDL 2.0.12 or newer), 0: XBox-style, "
								"1: Nintendo-style, 2: PS4/5-style, 3: PS2/3-style",
								zxCmdSystem::ArgCompletion_Integer<-1, 3>);

Q8_Gamepad_Type gamepadType = Q8_GAMEPAD_XINPUT;

static keycodeQuery_t keycodeQuery = SDL_GetKeyFromScancode;

// Localized names follow a new query from the next call on, but a console key already chosen stays
// until in_kbd is marked modified.
void Sys_SetKeycodeQuery(keycodeQuery_t query) {
	keycodeQuery = query ? query : SDL_GetKeyFromScancode;
}

// [SECTION] Scan-code keys

const char *Sys_GetScancodeName(int key) {
	if (key >= K_FIRST_SCANCODE && key <= K_LAST_SCANCODE) {
		return scancodemappings[key - K_FIRST_SCANCODE].name;
	}
	return nullptr;
}

int Sys_GetKeynumForScancode(SDL_Scancode scancode) {
	for (int i = 0; i < NUM_SCANCODES; i++) {
		if (scancodemappings[i].sdlScancode == scancode) {
			return K_FIRST_SCANCODE + i;
		}
	}
	return 0;
}

// Failure is -1 here but 0 in Sys_GetKeynumForScancode, so the two results need different tests.
int Sys_GetKeynumForScancodeName(const char *name) {
	if (!name) {
		return -1;
	}
	for (int i = 0; i < NUM_SCANCODES; i++) {
		if (zxStr::Icmp(name, scancodemappings[i].name) == 0) {
			return K_FIRST_SCANCODE + i;
		}
	}
	return -1;
}

static bool IsAscii(const char *text) {
	// Read as unsigned: where plain char is signed, a byte of 128 or more would be negative and
	// pass the test below.
	for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
		if (*p >= 128) {
			return false;
		}
	}
	return true;
}

// Tries three sources in turn: the single ISO-8859-1 character the layout gives, SDL's name for
// the key code, and the fixed "SC_" name when neither yields usable text. Only a key outside the
// table gives null.
static const char *GetLocalizedScancodeName(int key, bool utf8) {
	if (key < K_FIRST_SCANCODE || key > K_LAST_SCANCODE) {
		return nullptr;
	}
	const scancodename_t &row = scancodemappings[key - K_FIRST_SCANCODE];
	const SDL_Keycode keycode = keycodeQuery(row.sdlScancode);

	if (keycode >= 161 && keycode <= 255) {
		// A letter or sign of ISO-8859-1.
		static char oneChar[4];
		int c = keycode;
		if (utf8) {
			// Lower-case accented letters lie 32 above their capitals. 247 is the division sign,
			// and 255 has its capital outside this character set. So 233 becomes 201.
			if (c >= 224 && c <= 254 && c != 247) {
				c -= 32;
			}
			// Two bytes of UTF-8 are enough for 161 to 255: 201 gives 0xC3 0x89.
			oneChar[0] = static_cast<char>(0xC0 | (c >> 6));
			oneChar[1] = static_cast<char>(0x80 | (c & 0x3F));
			oneChar[2] = '\0';
		} else {
			oneChar[0] = static_cast<char>(c);
			oneChar[1] = '\0';
		}
		return oneChar;
	}
	if (keycode == 0) {
		return row.name;
	}
	const char *name = SDL_GetKeyName(keycode);
	if (!name || !name[0]) {
		return row.name;
	}
	// ASCII text has the same bytes in both encodings, so only other names need converting.
	if (utf8 || IsAscii(name)) {
		return name;
	}
	static char isoName[32];
	const char *converted = Q8_UTF8toISO8859_1(name, isoName, sizeof(isoName), 0);
	if (converted && converted[0]) {
		return converted;
	}
	return row.name;
}

const char *Sys_GetLocalizedScancodeName(int key) {
	return GetLocalizedScancodeName(key, false);
}

const char *Sys_GetLocalizedScancodeNameUTF8(int key) {
	return GetLocalizedScancodeName(key, true);
}

// [SECTION] Controller keys

static int EffectiveGamepadLayout() {
	const int layout = joy_gamepadLayout.GetInteger();
	// An explicit setting is passed on unchecked, so callers handle values outside 0 to 3.
	return layout != -1 ? layout : static_cast<int>(gamepadType);
}

const char *Sys_GetLocalizedJoyKeyName(int key) {
	// Face buttons and Back are labelled by the family: south, east, west, north, back.
	static const char *const faceNames[4][5] = {
		{ "Pad A", "Pad B", "Pad X", "Pad Y", "Pad Back" },
		{ "Pad B", "Pad A", "Pad Y", "Pad X", "Pad -" },
		{ "Pad Cross", "Pad Circle", "Pad Square", "Pad Triangle", "Pad Share" },
		{ "Pad Cross", "Pad Circle", "Pad Square", "Pad Triangle", "Pad Select" },
	};
	// The subtraction below relies on these five key numbers being consecutive, in the column
	// order of faceNames. With layout 1, K_JOY_BTN_EAST picks row 1, column 1: "Pad A".
	if (key >= K_JOY_BTN_SOUTH && key <= K_JOY_BTN_BACK) {
		int layout = EffectiveGamepadLayout();
		if (layout < 0 || layout > 3) {
			common->Warning("joy_gamepadLayout has invalid value %d !\n", layout);
			layout = 0;
		}
		return faceNames[layout][key - K_JOY_BTN_SOUTH];
	}
	switch (key) {
	case K_JOY_BTN_LSTICK:
		return "Pad LStick";
	case K_JOY_BTN_RSTICK:
		return "Pad RStick";
	case K_JOY_BTN_LSHOULDER:
		return "Pad LShoulder";
	case K_JOY_BTN_RSHOULDER:
		return "Pad RShoulder";
	case K_JOY_DPAD_UP:
		return "DPad Up";
	case K_JOY_DPAD_DOWN:
		return "DPad Down";
	case K_JOY_DPAD_LEFT:
		return "DPad Left";
	case K_JOY_DPAD_RIGHT:
		return "DPad Right";
	case K_JOY_BTN_MISC1:
		return "Pad Misc";
	case K_JOY_BTN_RPADDLE1:
		return "Pad P1";
	case K_JOY_BTN_LPADDLE1:
		return "Pad P3";
	case K_JOY_BTN_RPADDLE2:
		return "Pad P2";
	case K_JOY_BTN_LPADDLE2:
		return "Pad P4";
	case K_JOY_STICK1_UP:
		return "Stick1 Up";
	case K_JOY_STICK1_DOWN:
		return "Stick1 Down";
	case K_JOY_STICK1_LEFT:
		return "Stick1 Left";
	case K_JOY_STICK1_RIGHT:
		return "Stick1 Right";
	case K_JOY_STICK2_UP:
		return "Stick2 Up";
	case K_JOY_STICK2_DOWN:
		return "Stick2 Down";
	case K_JOY_STICK2_LEFT:
		return "Stick2 Left";
	case K_JOY_STICK2_RIGHT:
		return "Stick2 Right";
	case K_JOY_TRIGGER1:
		return "Trigger 1";
	case K_JOY_TRIGGER2:
		return "Trigger 2";
	// K_JOY_BTN_START has no case here; Q8_GetGamepadStartButtonName gives its label.
	default:
		return nullptr;
	}
}

const char *Q8_GetGamepadStartButtonName() {
	const int layout = EffectiveGamepadLayout();
	switch (layout) {
	case Q8_GAMEPAD_XINPUT:
	case Q8_GAMEPAD_PLAYSTATION_OLD:
		return "Pad Start";
	case Q8_GAMEPAD_NINTENDO:
		return "Pad (+)";
	case Q8_GAMEPAD_PLAYSTATION:
		return "Pad Options";
	default:
		common->Warning("joy_gamepadLayout has invalid value %d !\n", layout);
		return "Pad Start";
	}
}

Q8_Gamepad_Type Q8_GamepadTypeFor(SDL_GameControllerType type) {
	switch (type) {
	// Kept apart from the two newer types because its Back and Start buttons read Select and
	// Start, not Share and Options.
	case SDL_CONTROLLER_TYPE_PS3:
		return Q8_GAMEPAD_PLAYSTATION_OLD;
	case SDL_CONTROLLER_TYPE_PS4:
	case SDL_CONTROLLER_TYPE_PS5:
		return Q8_GAMEPAD_PLAYSTATION;
	case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
	case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
	case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
	case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
		return Q8_GAMEPAD_NINTENDO;
	default:
		return Q8_GAMEPAD_XINPUT;
	}
}

void setGamepadType(SDL_GameController *gc) {
	// Indexed by Q8_Gamepad_Type, so the order must match the enum.
	static const char *const familyNames[] = { "XBox-like", "Nintendo-like", "Playstation-like",
											   "Playstation2/3-like" };
	gamepadType = Q8_GamepadTypeFor(SDL_GameControllerGetType(gc));

	const char *controllerName = SDL_GameControllerName(gc);
	common->Printf("Detected Gamepad %s as type %s\n", controllerName ? controllerName : "",
				   familyNames[gamepadType]);
	SDL_Joystick *joystick = SDL_GameControllerGetJoystick(gc);
	char guid[64];
	SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof(guid));
	const char *joystickName = SDL_JoystickName(joystick);
	common->Printf("  USB IDs: %.4hx:%.4hx Joystick Name: \"%s\" GUID: %s\n", SDL_GameControllerGetVendor(gc),
				   SDL_GameControllerGetProduct(gc), joystickName ? joystickName : "", guid);
}

// [SECTION] Console key

unsigned char Sys_GetConsoleKey(bool shifted) {
	// Returns before in_kbd is looked at, so a pending layout change is still handled once the key
	// is no longer ignored.
	if (cvarSystem->GetCVarBool("in_ignoreConsoleKey")) {
		return 0;
	}
	if (in_kbd.IsModified()) {
		// Forget the earlier result first, or a character detected before would survive in row 0
		// when this pass finds nothing.
		consoleKeyMappingIdx = 0;
		consoleKeyMappings[0].key = 0;
		const char *layout = in_kbd.GetString();
		const int keycode = keycodeQuery(SDL_SCANCODE_GRAVE);
		if (!layout[0] || zxStr::Icmp(layout, "auto") == 0) {
			// Larger key codes do not fit the unsigned char of a row and leave the key at 0.
			if (keycode >= 1 && keycode <= 255) {
				for (int i = 1; i < NUM_CONSOLE_KEY_MAPPINGS; i++) {
					// Only the unshifted character is compared: key code 94, '^', selects
					// "german".
					if (consoleKeyMappings[i].key == keycode) {
						consoleKeyMappingIdx = i;
						common->Printf("Detected keyboard layout as \"%s\"\n", consoleKeyMappings[i].langName);
						break;
					}
				}
				if (consoleKeyMappingIdx == 0) {
					// An unlisted character such as 167 is kept for the unshifted key; row 0 has
					// no shifted one, so Shift gives 0.
					consoleKeyMappings[0].key = static_cast<unsigned char>(keycode);
				}
			}
		} else {
			for (int i = 1; i < NUM_CONSOLE_KEY_MAPPINGS; i++) {
				if (zxStr::Icmp(consoleKeyMappings[i].langName, layout) == 0) {
					consoleKeyMappingIdx = i;
					break;
				}
			}
			const int expected = consoleKeyMappings[consoleKeyMappingIdx].key;
			if (keycode != 0 && keycode != expected) {
				common->Warning("in_kbd is set to \"%s\", but the actual keycode of the 'console key' is %c (%d), "
								"not %c (%d), so this might not work that well..\n",
								layout, keycode, keycode, expected, expected);
			}
		}
		// Without this, the detection and its messages would repeat on every call.
		in_kbd.ClearModified();
	}
	const consoleKeyMapping_t &row = consoleKeyMappings[consoleKeyMappingIdx];
	return shifted ? row.keyShifted : row.key;
}
