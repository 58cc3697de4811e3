#ifndef NORV_SYS_EVENTS_H
#define NORV_SYS_EVENTS_H

// Input events of the platform layer: SDL's queue and the terminal line become sysEvent_t
// (sys/Sys.h), one per Sys_GetEvent, and three poll buffers keep the raw keyboard, mouse
// and game-controller input for the user-command generator, which drains them each tic.
// The poll buffers are guarded by critical section 0: with asynchronous input the tic
// thread drains them while the main thread appends.

#include "sys/Sys.h"

class zxUserInterface;

struct kbd_poll_t {
	int key;
	bool state;
};

struct mouse_poll_t {
	int action;
	int value;
};

struct joystick_poll_t {
	int action;
	int value;
};

enum sys_mEvents {
	M_ACTION1,
	M_ACTION2,
	M_ACTION3,
	M_ACTION4,
	M_ACTION5,
	M_ACTION6,
	M_ACTION7,
	M_ACTION8,
	M_DELTAX,
	M_DELTAY,
	M_DELTAZ
};

enum sys_jEvents {
	J_BTN_SOUTH = 0,
	J_BTN_EAST,
	J_BTN_WEST,
	J_BTN_NORTH,
	J_BTN_BACK,
	J_BTN_GUIDE,
	J_BTN_START,
	J_BTN_LSTICK,
	J_BTN_RSTICK,
	J_BTN_LSHOULDER,
	J_BTN_RSHOULDER,
	J_DPAD_UP,
	J_DPAD_DOWN,
	J_DPAD_LEFT,
	J_DPAD_RIGHT,
	J_BTN_MISC1,
	J_BTN_RPADDLE1,
	J_BTN_LPADDLE1,
	J_BTN_RPADDLE2,
	J_BTN_LPADDLE2,
	J_ACTION_MAX = J_BTN_LPADDLE2, // the last button action

	J_AXIS_LEFT_X = 32,
	J_AXIS_LEFT_Y,
	J_AXIS_RIGHT_X,
	J_AXIS_RIGHT_Y,
	J_AXIS_LEFT_TRIG,
	J_AXIS_RIGHT_TRIG,

	MAX_JOY_EVENT
};

enum joystickAxis_t {
	AXIS_LEFT_X,
	AXIS_LEFT_Y,
	AXIS_RIGHT_X,
	AXIS_RIGHT_Y,
	AXIS_LEFT_TRIG,
	AXIS_RIGHT_TRIG,
	MAX_JOYSTICK_AXIS
};

// The next event, or SE_NONE when there is none this frame.
sysEvent_t Sys_GetEvent();
// Once per frame before the events are read: grabs, text input, terminal line, pump.
void Sys_GenerateEvents();
// Drops pending SDL events, the polls and the queued events; zeroes the stick state.
void Sys_ClearEvents();

int Sys_PollKeyboardInputEvents();
int Sys_ReturnKeyboardInputEvent(const int n, int &key, bool &state);
void Sys_EndKeyboardInputEvents();

int Sys_PollMouseInputEvents();
int Sys_ReturnMouseInputEvent(const int n, int &action, int &value);
void Sys_EndMouseInputEvents();

// All controllers share one buffer: deviceNum is ignored.
int Sys_PollJoystickInputEvents(int deviceNum);
int Sys_ReturnJoystickInputEvent(const int n, int &action, int &value);
void Sys_EndJoystickInputEvents();

void Sys_SetRumble(int device, int low, int hi);
void Sys_GrabMouseCursor(bool grabIt);
void Sys_SetInteractiveIngameGuiActive(bool active, zxUserInterface *ui);

// A replayed journal event refills the polls it made when it was live, so that a replay
// rebuilds the same user commands. Axis motion has no event of its own and is not rebuilt.
void Sys_ReplayEventPolls(const sysEvent_t &ev);

// Called by the renderer when it opens and closes the window.
void Sys_InitInput();
void Sys_ShutdownInput();
void Sys_InitScanTable();
unsigned char Sys_MapCharForKey(int key);

// An interactive in-game GUI has the input.
extern bool Q8_IN_interactiveIngameGuiActive;

#endif
