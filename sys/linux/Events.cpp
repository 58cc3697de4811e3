// The SDL event pump: keyboard, text, mouse, wheel, game-controller, window and quit
// events and terminal lines become platform events, and the raw input fills the poll
// buffers that the user-command generator drains each tic.
//
// [SECTION] State and variables
// [SECTION] Poll buffers
// [SECTION] Console commands as events
// [SECTION] Key mapping
// [SECTION] Game controllers
// [SECTION] Reading events
// [SECTION] Per-frame pump, set-up and shutdown

#include "sys/Events.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/KeyInput.h"
#include "renderer/RenderSystem.h"
#include "sys/KeyNames.h"
#include "framework/Session.h"
#include "sys/GLimp.h"
#include "sys/ImGuiHooks.h"
#include "zxlib/Heap.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

// [SECTION] State and variables

static zxCVar in_ignoreConsoleKey("in_ignoreConsoleKey", "0",
	CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_NOCHEAT | CVAR_BOOL | CVAR_NEW,
	"Console only opens with Shift+Esc, not ` or ^ etc");
static zxCVar in_nograb("in_nograb", "0", CVAR_SYSTEM | CVAR_NOCHEAT | CVAR_NEW, "prevents input grabbing");
static zxCVar in_grabKeyboard("in_grabKeyboard", "0",
	CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_NOCHEAT | CVAR_BOOL | CVAR_NEW,
	"if enabled, grabs all keyboard input if mouse is grabbed (so keyboard shortcuts from the OS like Alt-Tab or Windows Key won't work)");

// What the user-command generator reads: raw input in order of arrival, kept apart from the events
// that Sys_GetEvent returns. One input often produces both, a poll entry here and a platform event
// there.
static zxList<kbd_poll_t> kbd_polls;
static zxList<mouse_poll_t> mouse_polls;
static zxList<joystick_poll_t> joystick_polls;
// Key events made as a by-product of axis motion. One motion can change two keys at once, more
// than a single return value can carry, so they wait here and Sys_GetEvent hands them out before
// anything else.
static zxList<sysEvent_t> event_overflow;

// Last state reported for each stick and trigger key, indexed by key number. SetButtonState
// compares against it so that a stick held over gives one press, not one for every motion event.
static bool buttonStates[K_LAST_KEY];
// Latest axis values after the dead zone, indexed from J_AXIS_LEFT_X and shared by all
// controllers. Sys_GetEvent reports them scaled by 100.
static float joyAxis[MAX_JOYSTICK_AXIS];

static const int TEXT_BUFFER_SIZE = 128;
// Rest of a text input longer than one character, one byte per character. A zero first byte means
// that nothing is left, so the first character stays in place until the last one has been handed
// out; textBufferPos is the next to go.
static char textBuffer[TEXT_BUFFER_SIZE];
static int textBufferPos = 0;
// Character to follow a key event that has just been returned, 0 for none. One slot is enough,
// because Sys_GetEvent empties it before it takes another SDL event.
static char pendingChar = 0;

// Next axis to report, and the time at which the last full round of axes ended.
static int joyAxisToSend = 0;
static unsigned int lastMS = 0;

static bool in_hasFocus = true;
// Set each frame by Sys_GenerateEvents: true turns mouse motion into deltas, false into cursor
// positions. It stays true with in_nograb set, which changes only the grab flags.
static bool in_relativeMouseMode = true;
// True while at least one GUI is registered through Sys_SetInteractiveIngameGuiActive;
// ControllerButton then turns A and Y into mouse clicks.
bool Q8_IN_interactiveIngameGuiActive = false;

// Sticks and triggers count as pressed beyond half of their travel.
static const int STICK_KEY_THRESHOLD = 16384;

// The user-command generator's variables, read by name: the generator owns them.
static bool UseGamepad() {
	return cvarSystem->GetCVarBool("in_useGamepad");
}

// Null also while no session exists yet, which callers treat as no menu being open.
static zxUserInterface *ActiveMenu() {
	return session ? session->GetActiveMenu() : nullptr;
}

// [SECTION] Poll buffers

// Every access takes critical section 0: with asynchronous input the tic thread drains the
// buffers while the main thread fills them.
template<class type>
static void AppendPoll(zxList<type> &list, const type &poll) {
	Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
	list.Append(poll);
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
}

template<class type>
static int PollCount(const zxList<type> &list) {
	Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
	int n = list.Num();
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
	return n;
}

// Empties a buffer once its entries have been read, so that the next ones are numbered from 0
// again.
template<class type>
static void EndPolls(zxList<type> &list) {
	Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
	list.SetNum(0, false);
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
}

static void AppendKeyPoll(int key, bool state) {
	kbd_poll_t p = { key, state };
	AppendPoll(kbd_polls, p);
}

static void AppendMousePoll(int action, int value) {
	mouse_poll_t p = { action, value };
	AppendPoll(mouse_polls, p);
}

static void AppendJoystickPoll(int action, int value) {
	joystick_poll_t p = { action, value };
	AppendPoll(joystick_polls, p);
}

// The three calls for each device belong together: ask for the count, fetch the entries by number
// from 0, then end the round, which empties the buffer.
int Sys_PollKeyboardInputEvents() {
	return PollCount(kbd_polls);
}

// Returns 1 and fills key and state, or 0 with both untouched when n is outside the buffer. The
// range is tested inside the critical section, against the length at that moment.
int Sys_ReturnKeyboardInputEvent(const int n, int &key, bool &state) {
	int ret = 0;
	Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
	if (n >= 0 && n < kbd_polls.Num()) {
		key = kbd_polls[n].key;
		state = kbd_polls[n].state;
		ret = 1;
	}
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
	return ret;
}

void Sys_EndKeyboardInputEvents() {
	EndPolls(kbd_polls);
}

int Sys_PollMouseInputEvents() {
	return PollCount(mouse_polls);
}

int Sys_ReturnMouseInputEvent(const int n, int &action, int &value) {
	int ret = 0;
	Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
	if (n >= 0 && n < mouse_polls.Num()) {
		action = mouse_polls[n].action;
		value = mouse_polls[n].value;
		ret = 1;
	}
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
	return ret;
}

void Sys_EndMouseInputEvents() {
	EndPolls(mouse_polls);
}

// The device number plays no part: entries carry no device, so all controllers feed the same
// buffer.
int Sys_PollJoystickInputEvents(int deviceNum) {
	return PollCount(joystick_polls);
}

int Sys_ReturnJoystickInputEvent(const int n, int &action, int &value) {
	int ret = 0;
	Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
	if (n >= 0 && n < joystick_polls.Num()) {
		action = joystick_polls[n].action;
		value = joystick_polls[n].value;
		ret = 1;
	}
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
	return ret;
}

void Sys_EndJoystickInputEvents() {
	EndPolls(joystick_polls);
}

// Rumble requests are accepted and ignored.
void Sys_SetRumble(int device, int low, int hi) {}

// Rebuilds the poll entries that belong to an existing platform event, mirroring what
// TranslateEvent adds while it makes one. Only relative mouse motion and keys have such entries;
// all other event types are skipped. A new kind of polled input needs a branch in both places.
void Sys_ReplayEventPolls(const sysEvent_t &ev) {
	if (ev.evType == SE_MOUSE) {
		AppendMousePoll(M_DELTAX, ev.evValue);
		AppendMousePoll(M_DELTAY, ev.evValue2);
		return;
	}
	if (ev.evType != SE_KEY) {
		return;
	}
	const int key = ev.evValue;
	const bool down = ev.evValue2 != 0;
	// Mouse buttons keep their distance from the first one: K_MOUSE3 becomes M_ACTION1 + 2. This
	// needs both enumerations to run in the same order.
	if (key >= K_MOUSE1 && key <= K_MOUSE8) {
		AppendMousePoll(M_ACTION1 + key - K_MOUSE1, down);
	} else if (key == K_MWHEELUP) {
		AppendMousePoll(M_DELTAZ, 1);
	} else if (key == K_MWHEELDOWN) {
		// The wheel arrives as two keys but is polled as one axis, with +1 for up and -1 for down.
		AppendMousePoll(M_DELTAZ, -1);
	} else if (key >= K_FIRST_JOY && key <= K_FIRST_JOY + J_ACTION_MAX) {
		AppendJoystickPoll(key - K_FIRST_JOY, down);
	} else if (key >= K_FIRST_JOY && key <= K_LAST_JOY) {
		// Stick and trigger keys come from axis motion, which polls the axis instead.
	} else if (key >= 0 && key < K_LAST_KEY) {
		AppendKeyPoll(key, down);
	}
}

// [SECTION] Console commands as events

// Queued behind the SDL events already waiting; the text travels in Mem_Alloc memory that
// the consumer frees.
static void QueueConsoleCommand(const char *text) {
	// The length counts the terminating zero, so "quit" travels as 5 bytes.
	int len = (int)strlen(text) + 1;
	char *copy = (char *)Mem_Alloc(len);
	memcpy(copy, text, len);

	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_USEREVENT;
	ev.user.code = SE_CONSOLE;
	// SDL's user event has two pointer fields and no length, so the length travels as a pointer
	// value and is cast back in TranslateEvent.
	ev.user.data1 = (void *)(intptr_t)len;
	ev.user.data2 = copy;
	// Anything but 1 means that SDL did not queue the event, whether filtered out or failed. No
	// consumer will see the copy then, so it is freed here and the command is dropped.
	if (SDL_PushEvent(&ev) != 1) {
		Mem_Free(copy);
	}
}

// [SECTION] Key mapping

static int KeyFromTable(SDL_Keycode sym) {
	// F1 to F12 and F13 to F15 are two separate runs in SDL's key codes, so each run is offset
	// from its own first key.
	if (sym >= SDLK_F1 && sym <= SDLK_F12) {
		return K_F1 + (sym - SDLK_F1);
	}
	if (sym >= SDLK_F13 && sym <= SDLK_F15) {
		return K_F13 + (sym - SDLK_F13);
	}
	switch (sym) {
	case SDLK_CAPSLOCK: return K_CAPSLOCK;
	case SDLK_PRINTSCREEN: return K_PRINT_SCR;
	case SDLK_SCROLLLOCK: return K_SCROLL;
	case SDLK_INSERT: return K_INS;
	case SDLK_HOME: return K_HOME;
	case SDLK_PAGEUP: return K_PGUP;
	case SDLK_END: return K_END;
	case SDLK_PAGEDOWN: return K_PGDN;
	case SDLK_RIGHT: return K_RIGHTARROW;
	case SDLK_LEFT: return K_LEFTARROW;
	case SDLK_DOWN: return K_DOWNARROW;
	case SDLK_UP: return K_UPARROW;
	case SDLK_NUMLOCKCLEAR: return K_KP_NUMLOCK;
	case SDLK_KP_DIVIDE: return K_KP_SLASH;
	case SDLK_KP_MULTIPLY: return K_KP_STAR;
	case SDLK_KP_MINUS: return K_KP_MINUS;
	case SDLK_KP_PLUS: return K_KP_PLUS;
	case SDLK_KP_ENTER: return K_KP_ENTER;
	case SDLK_KP_EQUALS: return K_KP_EQUALS;
	// Keypad digits map to the navigation keys printed on them, whatever the state of Num Lock;
	// characters typed on the keypad arrive separately as text input.
	case SDLK_KP_1: return K_KP_END;
	case SDLK_KP_2: return K_KP_DOWNARROW;
	case SDLK_KP_3: return K_KP_PGDN;
	case SDLK_KP_4: return K_KP_LEFTARROW;
	case SDLK_KP_5: return K_KP_5;
	case SDLK_KP_6: return K_KP_RIGHTARROW;
	case SDLK_KP_7: return K_KP_HOME;
	case SDLK_KP_8: return K_KP_UPARROW;
	case SDLK_KP_9: return K_KP_PGUP;
	case SDLK_KP_0: return K_KP_INS;
	case SDLK_KP_PERIOD: return K_KP_DEL;
	case SDLK_APPLICATION: return K_COMMAND;
	case SDLK_POWER: return K_POWER;
	case SDLK_MENU: return K_MENU;
	case SDLK_LCTRL: return K_CTRL;
	case SDLK_LSHIFT: return K_SHIFT;
	case SDLK_LALT: return K_ALT;
	case SDLK_LGUI: return K_LWIN;
	case SDLK_RCTRL: return K_RIGHT_CTRL;
	case SDLK_RSHIFT: return K_RIGHT_SHIFT;
	case SDLK_RALT: return K_RIGHT_ALT;
	case SDLK_RGUI: return K_RWIN;
	case SDLK_MODE: return K_RIGHT_ALT;
	default: return 0;
	}
}

// The key number of a keyboard event, 0 when it has none.
static int MapKey(const SDL_KeyboardEvent &kev, bool &isBackspace) {
	const SDL_Scancode sc = kev.keysym.scancode;
	const SDL_Keycode sym = kev.keysym.sym;
	isBackspace = false;

	// Digits by position, whatever the layout.
	if (sc == SDL_SCANCODE_0) {
		return '0';
	}
	// SDL numbers the digit keys 1 to 9 and then 0, which is why 0 has its own test above. The
	// third key of the row gives '1' + 2 = '3'.
	if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
		return '1' + (sc - SDL_SCANCODE_1);
	}
	// The key left of "1" opens the console whatever it types.
	if (!in_ignoreConsoleKey.GetBool() && sc == SDL_SCANCODE_GRAVE) {
		return K_CONSOLE;
	}
	// Backspace must be caught before the character range below, which would accept its code 8 and
	// leave isBackspace unset. Without that flag no backspace character would follow the key
	// event.
	switch (sym) {
	case SDLK_BACKSPACE:
		isBackspace = true;
		return K_BACKSPACE;
	case SDLK_PAUSE:
		return K_PAUSE;
	case SDLK_DELETE:
		return K_DEL;
	default:
		break;
	}
	// SDL key codes for plain characters are the characters themselves, in lower case for letters,
	// so they serve directly as key numbers: the A key gives 97.
	if (sym > 0 && sym <= 'z') {
		return (int)sym;
	}
	if (int key = KeyFromTable(sym)) {
		return key;
	}
	// Last resort for keys whose layout yields a character beyond 'z', such as an accented letter:
	// they are identified by position instead.
	return Sys_GetKeynumForScancode(sc);
}

// [SECTION] Game controllers

static int ControllerButtonAction(Uint8 button) {
	switch (button) {
	case SDL_CONTROLLER_BUTTON_A: return J_BTN_SOUTH;
	case SDL_CONTROLLER_BUTTON_B: return J_BTN_EAST;
	case SDL_CONTROLLER_BUTTON_X: return J_BTN_WEST;
	case SDL_CONTROLLER_BUTTON_Y: return J_BTN_NORTH;
	case SDL_CONTROLLER_BUTTON_BACK: return J_BTN_BACK;
	case SDL_CONTROLLER_BUTTON_LEFTSTICK: return J_BTN_LSTICK;
	case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return J_BTN_RSTICK;
	case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return J_BTN_LSHOULDER;
	case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return J_BTN_RSHOULDER;
	case SDL_CONTROLLER_BUTTON_DPAD_UP: return J_DPAD_UP;
	case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return J_DPAD_DOWN;
	case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return J_DPAD_LEFT;
	case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return J_DPAD_RIGHT;
	case SDL_CONTROLLER_BUTTON_MISC1: return J_BTN_MISC1;
	case SDL_CONTROLLER_BUTTON_PADDLE1: return J_BTN_RPADDLE1;
	case SDL_CONTROLLER_BUTTON_PADDLE2: return J_BTN_RPADDLE2;
	case SDL_CONTROLLER_BUTTON_PADDLE3: return J_BTN_LPADDLE1;
	case SDL_CONTROLLER_BUTTON_PADDLE4: return J_BTN_LPADDLE2;
	// MAX_JOY_EVENT stands for no action, and ControllerButton makes no key event from it. The
	// guide button is listed so that it passes without the warning for unknown buttons.
	case SDL_CONTROLLER_BUTTON_GUIDE: return MAX_JOY_EVENT;
	default:
		common->Warning("unknown game controller button %u", (unsigned)button);
		return MAX_JOY_EVENT;
	}
}

// A button gives a key event, or false when it gives none.
static bool ControllerButton(const SDL_ControllerButtonEvent &cev, sysEvent_t &res) {
	const bool pressed = cev.state == SDL_PRESSED;
	// Start acts as Escape and leaves before any poll is added, so the user-command generator does
	// not see it.
	if (cev.button == SDL_CONTROLLER_BUTTON_START) {
		res.evType = SE_KEY;
		res.evValue = K_ESCAPE;
		res.evValue2 = pressed;
		return true;
	}
	// With an interactive in-game GUI in front, the face buttons click it.
	if ((cev.button == SDL_CONTROLLER_BUTTON_A || cev.button == SDL_CONTROLLER_BUTTON_Y) &&
		Q8_IN_interactiveIngameGuiActive && ActiveMenu() == nullptr) {
		// The click goes out both ways, as a poll and as a key event, just like a real left mouse
		// button. No joystick entry is added, so the same press does not also count as a
		// controller button.
		AppendMousePoll(M_ACTION1, pressed);
		res.evType = SE_KEY;
		res.evValue = K_MOUSE1;
		res.evValue2 = pressed;
		return true;
	}
	int action = ControllerButtonAction(cev.button);
	AppendJoystickPoll(action, pressed);
	if (action == MAX_JOY_EVENT) {
		return false;
	}
	res.evType = SE_KEY;
	res.evValue = K_FIRST_JOY + action;
	res.evValue2 = pressed;
	return true;
}

// Queues a key event only when the state differs from the last one reported. The event leaves with
// a later call of Sys_GetEvent, not the one that read the axis motion.
static void SetButtonState(int key, bool state) {
	if (buttonStates[key] != state) {
		buttonStates[key] = state;
		sysEvent_t ev;
		memset(&ev, 0, sizeof(ev));
		ev.evType = SE_KEY;
		ev.evValue = key;
		ev.evValue2 = state;
		event_overflow.Append(ev);
	}
}

// Polls the axis, queues the stick and trigger keys that changed and keeps the value.
static void ControllerAxis(const SDL_ControllerAxisEvent &cev) {
	int action;
	switch (cev.axis) {
	case SDL_CONTROLLER_AXIS_LEFTX: action = J_AXIS_LEFT_X; break;
	case SDL_CONTROLLER_AXIS_LEFTY: action = J_AXIS_LEFT_Y; break;
	case SDL_CONTROLLER_AXIS_RIGHTX: action = J_AXIS_RIGHT_X; break;
	case SDL_CONTROLLER_AXIS_RIGHTY: action = J_AXIS_RIGHT_Y; break;
	case SDL_CONTROLLER_AXIS_TRIGGERLEFT: action = J_AXIS_LEFT_TRIG; break;
	case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: action = J_AXIS_RIGHT_TRIG; break;
	default:
		common->Warning("unknown game controller axis %u", (unsigned)cev.axis);
		action = J_AXIS_RIGHT_TRIG;
		break;
	}
	const int v = cev.value;
	AppendJoystickPoll(action, v);

	// The two keys of an axis are never down together. With v = -20000 on the left X axis, left is
	// pressed and right released; back at 0, both are released. Triggers use the positive side
	// only.
	const bool negative = v < -STICK_KEY_THRESHOLD;
	const bool positive = v > STICK_KEY_THRESHOLD;
	switch (action) {
	case J_AXIS_LEFT_X:
		SetButtonState(K_JOY_STICK1_LEFT, negative);
		SetButtonState(K_JOY_STICK1_RIGHT, positive);
		break;
	case J_AXIS_LEFT_Y:
		SetButtonState(K_JOY_STICK1_UP, negative);
		SetButtonState(K_JOY_STICK1_DOWN, positive);
		break;
	case J_AXIS_RIGHT_X:
		SetButtonState(K_JOY_STICK2_LEFT, negative);
		SetButtonState(K_JOY_STICK2_RIGHT, positive);
		break;
	case J_AXIS_RIGHT_Y:
		SetButtonState(K_JOY_STICK2_UP, negative);
		SetButtonState(K_JOY_STICK2_DOWN, positive);
		break;
	case J_AXIS_LEFT_TRIG:
		SetButtonState(K_JOY_TRIGGER1, positive);
		break;
	default:
		SetButtonState(K_JOY_TRIGGER2, positive);
		break;
	}

	// Values inside the dead zone become 0 and the rest is stretched to start from 0 again, so
	// there is no jump at its edge. With a dead zone of 0.25, v = -24575 is 0.75 of the travel,
	// giving (0.75 - 0.25) / 0.75, about 0.67, stored as -0.67.
	const float deadZone = cvarSystem->GetCVarFloat("joy_deadZone");
	float x = (float)abs(v) / 32767.0f;
	if (x < deadZone) {
		x = 0.0f;
	} else {
		x = (x - deadZone) / (1.0f - deadZone);
		if (v < 0) {
			x = -x;
		}
	}
	// The index relies on the axis actions being consecutive from J_AXIS_LEFT_X on.
	joyAxis[action - J_AXIS_LEFT_X] = x;
}

// [SECTION] Reading events

// Returns the event for one SDL event, or false to take the next SDL event.
static bool TranslateEvent(const SDL_Event &ev, sysEvent_t &res) {
	switch (ev.type) {
	case SDL_QUIT:
		// Quitting goes through the command queue rather than ending the program from inside the
		// event loop.
		QueueConsoleCommand("quit");
		return true; // SE_NONE: "quit" follows as a console event

	case SDL_WINDOWEVENT:
		switch (ev.window.event) {
		case SDL_WINDOWEVENT_FOCUS_GAINED:
			// Modifiers released while the window was away must not stick.
			SDL_SetModState((SDL_Keymod)(SDL_GetModState() & KMOD_CAPS));
			in_hasFocus = true;
			if (session) {
				session->SetPlayingSoundWorld();
			}
			break;
		case SDL_WINDOWEVENT_FOCUS_LOST:
			in_hasFocus = false;
			break;
		case SDL_WINDOWEVENT_SIZE_CHANGED:
			GLimp_UpdateWindowSize();
			break;
		default:
			break;
		}
		return false;

	case SDL_KEYDOWN:
	case SDL_KEYUP: {
		if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT)) {
			// Switches to the opposite of the mode actually in use, not of the variable's value.
			// Without a renderer the mode counts as windowed, so the result is fullscreen.
			cvarSystem->SetCVarBool("r_fullscreen", !(renderSystem && renderSystem->IsFullScreen()));
			QueueConsoleCommand("vid_restart partial");
			return true; // SE_NONE; the Return press itself is not reported
		}
		bool isBackspace = false;
		int key = MapKey(ev.key, isBackspace);
		if (key == 0) {
			// Only the press warns; the release of an unmapped key passes silently.
			if (ev.type == SDL_KEYDOWN) {
				common->Warning("unmapped SDL key %d (scancode %d)", (int)ev.key.keysym.sym, (int)ev.key.keysym.scancode);
			}
			return false;
		}
		const bool pressed = ev.key.state == SDL_PRESSED;
		AppendKeyPoll(key, pressed);
		if (isBackspace && pressed) {
			// Backspace yields a key event now and a character event on the next call, as SDL
			// sends no text input for it.
			pendingChar = (char)K_BACKSPACE;
		}
		res.evType = SE_KEY;
		res.evValue = key;
		res.evValue2 = pressed;
		return true;
	}

	case SDL_TEXTINPUT: {
		const char *text = ev.text.text;
		if (text[0] == '\0') {
			return false;
		}
		// SDL delivers UTF-8, in which every byte of a non-ASCII character is above 127. One such
		// byte sends the whole text through the conversion.
		bool ascii = true;
		for (const char *c = text; *c; c++) {
			if ((unsigned char)*c > 127) {
				ascii = false;
				break;
			}
		}
		if (ascii) {
			if (text[1] == '\0') {
				res.evType = SE_CHAR;
				res.evValue = (unsigned char)text[0];
				return true;
			}
			// SDL's text field holds 32 bytes.
			zxStr::Copynz(textBuffer, text, SDL_TEXTINPUTEVENT_TEXT_SIZE);
		} else if (Q8_UTF8toISO8859_1(text, textBuffer, TEXT_BUFFER_SIZE, 0) == nullptr || textBuffer[0] == '\0') {
			// The buffer must be marked empty on failure, or the next Sys_GetEvent would hand out
			// whatever the conversion left in it.
			textBuffer[0] = '\0';
			return false;
		}
		res.evType = SE_CHAR;
		// The cast keeps characters above 127 positive: an e with acute accent is 233, where a
		// signed char would give -23.
		res.evValue = (unsigned char)textBuffer[0];
		// The first character leaves now and the rest through Sys_GetEvent. For "abc" this call
		// returns 'a' and sets the position to 1; the next two return 'b' and 'c'. A text of one
		// character empties the buffer at once.
		textBufferPos = 1;
		if (textBuffer[1] == '\0') {
			textBuffer[0] = '\0';
			textBufferPos = 0;
		}
		return true;
	}

	case SDL_MOUSEMOTION:
		if (in_relativeMouseMode) {
			AppendMousePoll(M_DELTAX, ev.motion.xrel);
			AppendMousePoll(M_DELTAY, ev.motion.yrel);
			res.evType = SE_MOUSE;
			res.evValue = ev.motion.xrel;
			res.evValue2 = ev.motion.yrel;
		} else {
			// Cursor positions are not polled, so moving the pointer over a menu or the console
			// gives the user-command generator no motion.
			res.evType = SE_MOUSE_ABS;
			res.evValue = ev.motion.x;
			res.evValue2 = ev.motion.y;
		}
		return true;

	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP: {
		int action;
		int key;
		switch (ev.button.button) {
		case SDL_BUTTON_LEFT: action = M_ACTION1; key = K_MOUSE1; break;
		case SDL_BUTTON_RIGHT: action = M_ACTION2; key = K_MOUSE2; break;
		case SDL_BUTTON_MIDDLE: action = M_ACTION3; key = K_MOUSE3; break;
		default:
			if (ev.button.button < 4 || ev.button.button > 8) {
				return false;
			}
			// SDL counts buttons from 1, with the middle one as 2 and the right one as 3, hence
			// the explicit cases above. From 4 on the order agrees: button 4 gives action 3 and
			// K_MOUSE1 + 3.
			action = ev.button.button - 1;
			key = K_MOUSE1 + ev.button.button - 1;
			break;
		}
		const bool pressed = ev.button.state == SDL_PRESSED;
		AppendMousePoll(action, pressed);
		res.evType = SE_KEY;
		res.evValue = key;
		res.evValue2 = pressed;
		return true;
	}

	case SDL_MOUSEWHEEL:
		// Horizontal scrolling has no key: without vertical motion there is no event.
		if (ev.wheel.y > 0) {
			// One step per wheel event, however far SDL says the wheel turned. The key event is a
			// press only; no release follows it.
			AppendMousePoll(M_DELTAZ, 1);
			res.evValue = K_MWHEELUP;
		} else if (ev.wheel.y < 0) {
			AppendMousePoll(M_DELTAZ, -1);
			res.evValue = K_MWHEELDOWN;
		} else {
			return false;
		}
		res.evType = SE_KEY;
		res.evValue2 = 1;
		return true;

	case SDL_CONTROLLERDEVICEADDED:
		// SDL sends button and axis events only for controllers that have been opened, so one
		// plugged in during play must be opened here.
		if (SDL_GameController *gc = SDL_GameControllerOpen(ev.cdevice.which)) {
			setGamepadType(gc);
		}
		return false;

	case SDL_CONTROLLERBUTTONDOWN:
	case SDL_CONTROLLERBUTTONUP:
		if (!UseGamepad()) {
			common->Warning("Gamepad support is disabled! Set the in_useGamepad CVar to 1 to enable it!\n");
			return false;
		}
		return ControllerButton(ev.cbutton, res);

	case SDL_CONTROLLERAXISMOTION:
		if (UseGamepad()) {
			ControllerAxis(ev.caxis);
		}
		return false;

	case SDL_USEREVENT:
		if (ev.user.code == SE_CONSOLE) {
			res.evType = SE_CONSOLE;
			res.evPtrLength = (int)(intptr_t)ev.user.data1;
			// Ownership of the text moves to whoever receives the event, who must free it with
			// Mem_Free.
			res.evPtr = ev.user.data2;
			return true;
		}
		common->Warning("unknown user event %u", (unsigned)ev.user.code);
		return false;

	default:
		return false;
	}
}

// Returns one event per call, or SE_NONE when there is nothing to report. Leftovers of earlier
// events go first, in a fixed order: stick and trigger keys, remaining text, then the backspace
// character. Only when all three are empty is the next SDL event taken, which keeps the characters
// of one input together.
sysEvent_t Sys_GetEvent() {
	sysEvent_t res;
	memset(&res, 0, sizeof(res));

	if (event_overflow.Num() > 0) {
		res = event_overflow[0];
		event_overflow.RemoveIndex(0);
		return res;
	}

	if (textBuffer[0] != '\0') {
		res.evType = SE_CHAR;
		res.evValue = (unsigned char)textBuffer[textBufferPos];
		textBufferPos++;
		if (textBufferPos >= TEXT_BUFFER_SIZE || textBuffer[textBufferPos] == '\0') {
			textBuffer[0] = '\0';
			textBufferPos = 0;
		}
		return res;
	}

	if (pendingChar != 0) {
		res.evType = SE_CHAR;
		res.evValue = (unsigned char)pendingChar;
		pendingChar = 0;
		return res;
	}

	SDL_Event ev;
	while (SDL_PollEvent(&ev)) {
#ifndef NORV_DEDICATED
		// An event consumed by ImGui is never translated, so it leaves neither a platform event
		// nor a poll entry.
		if (Q8::ImGuiHooks::ProcessEvent(&ev)) {
			continue;
		}
#endif
		if (TranslateEvent(ev, res)) {
			return res;
		}
	}

	// Between SDL events the six axes are reported round-robin, a full round per 16 ms.
	if (UseGamepad()) {
		// lastMS moves only after the last axis, so successive calls report one axis each and then
		// pause. With lastMS = 100 the round starts at 116 at the earliest. The unsigned
		// difference stays right when the millisecond clock wraps.
		unsigned int now = Sys_Milliseconds();
		if (now - lastMS > 15) {
			res.evType = SE_JOYSTICK;
			res.evValue = joyAxisToSend;
			res.evValue2 = (int)(joyAxis[joyAxisToSend] * 100.0f);
			joyAxisToSend++;
			if (joyAxisToSend == MAX_JOYSTICK_AXIS) {
				joyAxisToSend = 0;
				lastMS = now;
			}
			return res;
		}
	}
	// Still all zero here, which is SE_NONE.
	return res;
}

void Sys_ClearEvents() {
	// SDL_PollEvent stops at SDL's poll sentinel; taking the queue directly drops it all.
	SDL_PumpEvents();
	SDL_Event ev;
	while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
		// Queued command lines own their text.
		if (ev.type == SDL_USEREVENT && ev.user.code == SE_CONSOLE) {
			Mem_Free(ev.user.data2);
		}
	}
	EndPolls(kbd_polls);
	EndPolls(mouse_polls);
	EndPolls(joystick_polls);
	event_overflow.SetNum(0, false);
	memset(joyAxis, 0, sizeof(joyAxis));
	// With the states forgotten, a stick held through the clearing gives a new key press at its
	// next motion beyond the threshold.
	memset(buttonStates, 0, sizeof(buttonStates));
}

// [SECTION] Per-frame pump, set-up and shutdown

void Sys_GrabMouseCursor(bool grabIt) {
	GLimp_GrabInput(grabIt ? (GRAB_GRABMOUSE | GRAB_HIDECURSOR | GRAB_RELATIVEMOUSE) : 0);
}

// Run once per frame, before the events are read: it settles who owns the mouse, queues a terminal
// line and lets SDL collect its input. The mouse mode set here decides how Sys_GetEvent reports
// motion afterwards.
void Sys_GenerateEvents() {
#ifndef NORV_DEDICATED
	const bool imguiWantsCursor = Q8::ImGuiHooks::ShouldShowCursor();
#else
	const bool imguiWantsCursor = false;
#endif
	int grabFlags = 0;
	// The first match wins: lost focus, ImGui or an editor, then a menu, then the console, then
	// the game. Text input is enabled only where something can be typed into, so the game itself
	// gets key events without characters.
	if (!in_hasFocus || imguiWantsCursor || com_editorActive) {
		in_relativeMouseMode = false;
		grabFlags = imguiWantsCursor ? GRAB_ENABLETEXTINPUT : 0;
	} else if (ActiveMenu() != nullptr) {
		in_relativeMouseMode = false;
		grabFlags = GRAB_HIDECURSOR | GRAB_ENABLETEXTINPUT;
	} else if (console && console->Active()) {
		in_relativeMouseMode = false;
		grabFlags = GRAB_ENABLETEXTINPUT;
	} else {
		in_relativeMouseMode = true;
		grabFlags = GRAB_HIDECURSOR;
		if (!in_nograb.GetBool()) {
			grabFlags |= GRAB_GRABMOUSE | GRAB_RELATIVEMOUSE;
		}
	}
	GLimp_GrabInput(grabFlags);

	// At most one terminal line is taken per frame. The text is copied into the queue, so the line
	// itself is not needed afterwards.
	if (char *line = Sys_ConsoleInput()) {
		QueueConsoleCommand(line);
	}

#ifndef NORV_DEDICATED
	// The hint is set only after a change of the variable. Sys_InitInput marks it as modified when
	// the environment does not set it, so the first frame passes on the archived value.
	if (in_grabKeyboard.IsModified()) {
		SDL_SetHint("SDL_GRAB_KEYBOARD", in_grabKeyboard.GetString());
		if (in_grabKeyboard.GetBool()) {
			common->DPrintf("in_grabKeyboard: Will grab the keyboard if mouse is grabbed, so global keyboard-shortcuts (like Alt-Tab or the Windows key) will *not* work\n");
		} else {
			common->DPrintf("in_grabKeyboard: Will *not* grab the keyboard if mouse is grabbed, so global keyboard-shortcuts (like Alt-Tab) will still work\n");
		}
		in_grabKeyboard.ClearModified();
	}
#endif

	SDL_PumpEvents();
}

void Sys_SetInteractiveIngameGuiActive(bool active, zxUserInterface *ui) {
	// GUIs currently interactive, each listed once, so a single removal undoes repeated
	// activations. The pointers are only compared here, never followed.
	static zxList<zxUserInterface *> lastUIs;
	if (ui == nullptr) {
		// A null GUI forgets them all, whatever the value of active.
		lastUIs.Clear();
	} else if (active && ActiveMenu() == nullptr) {
		lastUIs.AddUnique(ui);
	} else {
		// Reached also by an activation while a menu is open, which takes the GUI off the list
		// instead of adding it.
		lastUIs.Remove(ui);
	}
	Q8_IN_interactiveIngameGuiActive = lastUIs.Num() > 0;
}

void Sys_InitInput() {
	Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
	kbd_polls.SetGranularity(64);
	mouse_polls.SetGranularity(64);
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);

	// Detect the keyboard layout now.
	if (zxCVar *kbd = cvarSystem->Find("in_kbd")) {
		kbd->SetModified();
	}
	Sys_GetConsoleKey(false);

	if (const char *grab = getenv("SDL_GRAB_KEYBOARD")) {
		common->Printf("The SDL_GRAB_KEYBOARD environment variable is set, setting the in_grabKeyboard CVar to the same value (%s)\n", grab);
		in_grabKeyboard.SetString(grab);
	} else {
		in_grabKeyboard.SetModified();
	}

	Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
	joystick_polls.SetGranularity(64);
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
	event_overflow.SetGranularity(64);
	memset(joyAxis, 0, sizeof(joyAxis));
	memset(buttonStates, 0, sizeof(buttonStates));

	// Face buttons by position: A is the bottom one.
	SDL_SetHint("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", "0");
	// SDL's poll sentinel would hold back a command line queued while events are read
	// (quit, Alt+Enter) by a frame; SE_NONE already ends each frame's reading.
	SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");

	// Opens the controllers already connected at start-up. Joysticks that SDL has no controller
	// mapping for give null and are skipped.
	for (int i = 0; i < SDL_NumJoysticks(); i++) {
		if (SDL_GameController *gc = SDL_GameControllerOpen(i)) {
			setGamepadType(gc);
		}
	}
}

void Sys_ShutdownInput() {
	// The poll buffers are shared with the tic thread and need the section even now;
	// event_overflow is used without it throughout.
	Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
	kbd_polls.Clear();
	mouse_polls.Clear();
	joystick_polls.Clear();
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
	event_overflow.Clear();
}

// Nothing to prepare: MapKey works from SDL's key codes and scancodes directly.
void Sys_InitScanTable() {}

// Key numbers of plain characters are the characters themselves, so no table is needed; larger
// numbers keep only their low eight bits.
unsigned char Sys_MapCharForKey(int key) {
	return (unsigned char)key;
}
