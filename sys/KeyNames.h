#ifndef NORV_SYS_KEYNAMES_H
#define NORV_SYS_KEYNAMES_H

// Names of the keys whose meaning depends on the hardware: the scan-code keys (fixed
// "SC_" names and their names in the user's keyboard layout), the game-controller buttons
// in the labels of the detected controller family, and the console key of each keyboard
// layout (the character the key left of "1" types).

#include <SDL.h>

enum Q8_Gamepad_Type {
	Q8_GAMEPAD_XINPUT = 0,
	Q8_GAMEPAD_NINTENDO = 1,
	Q8_GAMEPAD_PLAYSTATION = 2,
	Q8_GAMEPAD_PLAYSTATION_OLD = 3
};

// The family of the most recently detected controller.
extern Q8_Gamepad_Type gamepadType;
// The keyboard-layout names in row order, null-terminated ("auto" first).
extern const char *_in_kbdNames[];

// The fixed "SC_" name of keys 256 to 307, else null.
const char *Sys_GetScancodeName(int key);
// 256 plus the row of the name (any case), else -1.
int Sys_GetKeynumForScancodeName(const char *name);
// The key number of an SDL scan code of the table (256 to 307), else 0.
int Sys_GetKeynumForScancode(SDL_Scancode scancode);
// The key's name in the current layout as ISO-8859-1 text (keys 256 to 307), else null.
const char *Sys_GetLocalizedScancodeName(int key);
// The same as UTF-8 text.
const char *Sys_GetLocalizedScancodeNameUTF8(int key);
// A controller key's display name for the effective layout, or null.
const char *Sys_GetLocalizedJoyKeyName(int key);
const char *Q8_GetGamepadStartButtonName();
// The character the console key types in the current layout, 0 when unknown or ignored.
unsigned char Sys_GetConsoleKey(bool shifted);
// Detects a controller's family and reports it.
void setGamepadType(SDL_GameController *gc);
// The family of an SDL controller type.
Q8_Gamepad_Type Q8_GamepadTypeFor(SDL_GameControllerType type);

// The keyboard's key code for a scan code. SDL_GetKeyFromScancode unless replaced (tests
// give a fixed layout); null puts SDL's query back.
typedef SDL_Keycode (*keycodeQuery_t)(SDL_Scancode scancode);
void Sys_SetKeycodeQuery(keycodeQuery_t query);

#endif
