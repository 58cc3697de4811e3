#ifndef NORV_FRAMEWORK_KEYINPUT_H
#define NORV_FRAMEWORK_KEYINPUT_H

// Key numbers of every keyboard key, mouse button, wheel direction and controller button;
// per key whether it is held, the command text bound to it and the user-command action
// that binding stands for; names of keys both ways; and the binding commands.

#include "zxlib/CmdArgs.h"

class zxFile;

// Character keys 0 to 127 are numbered by their ASCII code, letters as lower case.
enum keyNum_t {
	K_TAB = 9,
	K_ENTER = 13,
	K_ESCAPE = 27,
	K_SPACE = 32,
	K_BACKSPACE = 127,

	K_COMMAND = 128,
	K_CAPSLOCK,
	K_SCROLL,
	K_POWER,
	K_PAUSE,
	K_UPARROW = 133,
	K_DOWNARROW,
	K_LEFTARROW,
	K_RIGHTARROW,
	K_LWIN = 137,
	K_RWIN,
	K_MENU,
	K_ALT = 140,
	K_CTRL,
	K_SHIFT,
	K_INS,
	K_DEL,
	K_PGDN,
	K_PGUP,
	K_HOME,
	K_END,
	K_F1 = 149,
	K_F2,
	K_F3,
	K_F4,
	K_F5,
	K_F6,
	K_F7,
	K_F8,
	K_F9,
	K_F10,
	K_F11,
	K_F12,
	K_INVERTED_EXCLAMATION = 161,
	K_F13,
	K_F14,
	K_F15,

	K_KP_HOME = 165,
	K_KP_UPARROW,
	K_KP_PGUP,
	K_KP_LEFTARROW,
	K_KP_5,
	K_KP_RIGHTARROW,
	K_KP_END,
	K_KP_DOWNARROW,
	K_KP_PGDN,
	K_KP_ENTER,
	K_KP_INS,
	K_KP_DEL,
	K_KP_SLASH,
	K_SUPERSCRIPT_TWO = 178,
	K_KP_MINUS,
	K_ACUTE_ACCENT = 180,
	K_KP_PLUS,
	K_KP_NUMLOCK,
	K_KP_STAR,
	K_KP_EQUALS,
	K_MASCULINE_ORDINATOR = 186,

	K_MOUSE1 = 187,
	K_MOUSE2,
	K_MOUSE3,
	K_MOUSE4,
	K_MOUSE5,
	K_MOUSE6,
	K_MOUSE7,
	K_MOUSE8,
	K_MWHEELDOWN = 195,
	K_MWHEELUP,

	K_FIRST_JOY = 197,
	K_JOY_BTN_SOUTH = K_FIRST_JOY,
	K_JOY_BTN_EAST,
	K_JOY_BTN_WEST,
	K_JOY_BTN_NORTH,
	K_JOY_BTN_BACK,
	K_JOY_BTN_GUIDE,
	K_JOY_BTN_START,
	K_JOY_BTN_LSTICK,
	K_JOY_BTN_RSTICK,
	K_JOY_BTN_LSHOULDER,
	K_JOY_BTN_RSHOULDER,
	K_JOY_DPAD_UP,
	K_JOY_DPAD_DOWN,
	K_JOY_DPAD_LEFT,
	K_JOY_DPAD_RIGHT,
	K_JOY_BTN_MISC1,
	K_JOY_BTN_RPADDLE1,
	K_JOY_BTN_LPADDLE1,
	K_JOY_BTN_RPADDLE2,
	K_JOY_BTN_LPADDLE2,
	K_JOY_STICK1_UP,
	K_JOY_STICK1_DOWN,
	K_JOY_STICK1_LEFT,
	K_JOY_STICK1_RIGHT,
	K_JOY_STICK2_UP,
	K_JOY_STICK2_DOWN,
	K_JOY_STICK2_LEFT,
	K_JOY_STICK2_RIGHT,
	K_JOY_TRIGGER1,
	K_JOY_TRIGGER2,
	K_LAST_JOY = K_JOY_TRIGGER2,

	K_GRAVE_A = 229,
	K_AUX1,
	K_CEDILLA_C,
	K_GRAVE_E,
	K_AUX2,
	K_AUX3,
	K_AUX4,
	K_GRAVE_I,
	K_AUX5,
	K_AUX6,
	K_AUX7,
	K_AUX8,
	K_TILDE_N,
	K_GRAVE_O,
	K_AUX9,
	K_AUX10,
	K_AUX11,
	K_AUX12,
	K_AUX13,
	K_AUX14,
	K_GRAVE_U,
	K_AUX15,
	K_AUX16,
	K_PRINT_SCR = 252,
	K_RIGHT_ALT,
	K_RIGHT_CTRL,
	K_RIGHT_SHIFT,

	// Keys named by their place on the keyboard, whatever the layout.
	K_FIRST_SCANCODE = 256,
	K_SC_A = K_FIRST_SCANCODE,
	K_SC_B,
	K_SC_C,
	K_SC_D,
	K_SC_E,
	K_SC_F,
	K_SC_G,
	K_SC_H,
	K_SC_I,
	K_SC_J,
	K_SC_K,
	K_SC_L,
	K_SC_M,
	K_SC_N,
	K_SC_O,
	K_SC_P,
	K_SC_Q,
	K_SC_R,
	K_SC_S,
	K_SC_T,
	K_SC_U,
	K_SC_V,
	K_SC_W,
	K_SC_X,
	K_SC_Y,
	K_SC_Z,
	K_SC_MINUS,
	K_SC_EQUALS,
	K_SC_LEFTBRACKET,
	K_SC_RIGHTBRACKET,
	K_SC_BACKSLASH,
	K_SC_NONUSHASH,
	K_SC_SEMICOLON,
	K_SC_APOSTROPHE,
	K_SC_GRAVE,
	K_SC_COMMA,
	K_SC_PERIOD,
	K_SC_SLASH,
	K_SC_NONUSBACKSLASH,
	K_SC_INTERNATIONAL1,
	K_SC_INTERNATIONAL2,
	K_SC_INTERNATIONAL3,
	K_SC_INTERNATIONAL4,
	K_SC_INTERNATIONAL5,
	K_SC_INTERNATIONAL6,
	K_SC_INTERNATIONAL7,
	K_SC_INTERNATIONAL8,
	K_SC_INTERNATIONAL9,
	K_SC_THOUSANDSSEPARATOR,
	K_SC_DECIMALSEPARATOR,
	K_SC_CURRENCYUNIT,
	K_SC_CURRENCYSUBUNIT,
	K_LAST_SCANCODE = K_SC_CURRENCYSUBUNIT,

	K_CONSOLE = 308,
	K_LAST_KEY = 309
};

static_assert(K_LAST_SCANCODE == 307, "scan-code keys end at 307");
static_assert(K_LAST_JOY == 226, "controller keys end at 226");

const int MAX_KEYS = 310;

class zxKeyInput {
public:
	// Creates the key records and registers the binding commands.
	static void Init();
	static void Shutdown();

	// -1 when the text names no key.
	static int StringToKeyNum(const char *str);
	// Valid until the next call.
	static const char *KeyNumToString(int keynum, bool localized);

	static bool IsDown(int keynum);
	static void PreliminaryKeyEvent(int keynum, bool down);
	static void KeyReveal(int keynum);
	static void ClearStates();

	static bool GetOverstrikeMode();
	static void SetOverstrikeMode(bool state);

	static void SetBinding(int keynum, const char *binding);
	static const char *GetBinding(int keynum);
	static int GetUsercmdAction(int keynum);
	// False when the user-command generator handles the key; true otherwise, also for an
	// unbound key.
	static bool ExecKeyBinding(int keynum);

	static int NumBinds(const char *binding);
	static bool KeyIsBoundTo(int keynum, const char *binding);
	static bool UnbindBinding(const char *binding);
	// The names of the keys bound to the command, lower case; valid until the next call.
	static const char *KeysFromBinding(const char *bind);
	// Null when the text names no key.
	static const char *BindingFromKey(const char *key);

	// "unbindall", then one bind line per bound key. True when every line reached the file.
	static bool WriteBindings(zxFile *f);

	static void ArgCompletion_KeyName(const zxCmdArgs &args, void (*callback)(const char *s));
};

// The localised name of the lowest key bound to the command, which goes to keycode when
// it is not null; null when no key is bound to it.
const char *IN_FirstKeyFromBinding(const char *binding, int *keycode);

#endif
