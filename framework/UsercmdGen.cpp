// The user-command generator: bound actions, toggles, key turning and movement, buttons,
// gamepad sticks and triggers, and mouse look, built into one usercmd_t per tic.
//
// [SECTION] usercmd_t and the action names
// [SECTION] Variables
// [SECTION] State and queries
// [SECTION] Input intake
// [SECTION] Building a command
// [SECTION] Gamepad movement
// [SECTION] Mouse movement
// [SECTION] Entry points

#include "framework/UsercmdGenLocal.h"
#include "framework/ServicesLocal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "sys/Sys.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"
#include "zxlib/math/Math.h"

// [SECTION] usercmd_t and the action names

void usercmd_t::ByteSwap() {
	angles[0] = LittleShort(angles[0]);
	angles[1] = LittleShort(angles[1]);
	angles[2] = LittleShort(angles[2]);
	sequence = LittleInt(sequence);
}

// The sequence and duplicateCount take no part, so commands of different tics with the same input
// compare equal.
bool usercmd_t::operator==(const usercmd_t &rhs) const {
	return buttons == rhs.buttons && forwardmove == rhs.forwardmove && rightmove == rhs.rightmove &&
		upmove == rhs.upmove && angles[0] == rhs.angles[0] && angles[1] == rhs.angles[1] &&
		angles[2] == rhs.angles[2] && impulse == rhs.impulse && flags == rhs.flags && mx == rhs.mx &&
		my == rhs.my;
}

// Builds both the name and the button from one number, so the impulse buttons must be consecutive:
// IMPULSE_ROW(19) is "_impulse19" with UB_IMPULSE0 + 19.
#define IMPULSE_ROW(n) { "_impulse" #n, (usercmdButton_t)(UB_IMPULSE0 + n) }

// Searches by name stop at the null string, so that row must stay last. A row's position is also
// the index GetUserCommandName takes.
const userCmdString_t userCmdStrings[] = {
	{ "_moveUp", UB_UP },
	{ "_moveDown", UB_DOWN },
	{ "_left", UB_LEFT },
	{ "_right", UB_RIGHT },
	{ "_forward", UB_FORWARD },
	{ "_back", UB_BACK },
	{ "_lookUp", UB_LOOKUP },
	{ "_lookDown", UB_LOOKDOWN },
	{ "_strafe", UB_STRAFE },
	{ "_moveLeft", UB_MOVELEFT },
	{ "_moveRight", UB_MOVERIGHT },

	{ "_attack", UB_ATTACK },
	{ "_speed", UB_SPEED },
	{ "_zoom", UB_ZOOM },
	{ "_showScores", UB_SHOWSCORES },
	{ "_mlook", UB_MLOOK },

	{ "_button0", UB_BUTTON0 },
	{ "_button1", UB_BUTTON1 },
	{ "_button2", UB_BUTTON2 },
	{ "_button3", UB_BUTTON3 },
	{ "_button4", UB_BUTTON4 },
	{ "_button5", UB_BUTTON5 },
	{ "_button6", UB_BUTTON6 },
	{ "_button7", UB_BUTTON7 },

	IMPULSE_ROW(0), IMPULSE_ROW(1), IMPULSE_ROW(2), IMPULSE_ROW(3), IMPULSE_ROW(4), IMPULSE_ROW(5),
	IMPULSE_ROW(6), IMPULSE_ROW(7), IMPULSE_ROW(8), IMPULSE_ROW(9), IMPULSE_ROW(10), IMPULSE_ROW(11),
	IMPULSE_ROW(12), IMPULSE_ROW(13), IMPULSE_ROW(14), IMPULSE_ROW(15), IMPULSE_ROW(16), IMPULSE_ROW(17),
	IMPULSE_ROW(18), IMPULSE_ROW(19), IMPULSE_ROW(20), IMPULSE_ROW(21), IMPULSE_ROW(22), IMPULSE_ROW(23),
	IMPULSE_ROW(24), IMPULSE_ROW(25), IMPULSE_ROW(26), IMPULSE_ROW(27), IMPULSE_ROW(28), IMPULSE_ROW(29),
	IMPULSE_ROW(30), IMPULSE_ROW(31), IMPULSE_ROW(32), IMPULSE_ROW(33), IMPULSE_ROW(34), IMPULSE_ROW(35),
	IMPULSE_ROW(36), IMPULSE_ROW(37), IMPULSE_ROW(38), IMPULSE_ROW(39), IMPULSE_ROW(40), IMPULSE_ROW(41),
	IMPULSE_ROW(42), IMPULSE_ROW(43), IMPULSE_ROW(44), IMPULSE_ROW(45), IMPULSE_ROW(46), IMPULSE_ROW(47),
	IMPULSE_ROW(48), IMPULSE_ROW(49), IMPULSE_ROW(50), IMPULSE_ROW(51), IMPULSE_ROW(52), IMPULSE_ROW(53),
	IMPULSE_ROW(54), IMPULSE_ROW(55), IMPULSE_ROW(56), IMPULSE_ROW(57), IMPULSE_ROW(58), IMPULSE_ROW(59),
	IMPULSE_ROW(60), IMPULSE_ROW(61), IMPULSE_ROW(62), IMPULSE_ROW(63),

	{ "_attackalt", UB_ATTACK_ALT },

	{ nullptr, UB_NONE }
};

// The terminator is left out: 90 rows give 89 names, with valid indexes 0 to 88.
static const int NUM_USERCMD_STRINGS = (int)(sizeof(userCmdStrings) / sizeof(userCmdStrings[0])) - 1;
// Adding or removing a row stops the build until this count is changed with it.
static_assert(sizeof(userCmdStrings) / sizeof(userCmdStrings[0]) == 90, "89 named rows and the terminator");

// [SECTION] Variables

static zxCVar in_yawspeed("in_yawspeed", "140", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE,
	"yaw change speed when holding down _left or _right button");
// Degrees per second, as is in_yawspeed; AdjustAngles scales both to the length of one tic.
static zxCVar in_pitchspeed("in_pitchspeed", "140", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE,
	"pitch change speed when holding down look _lookUp or _lookDown button");
static zxCVar in_anglespeedkey("in_anglespeedkey", "1.5", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE,
	"angle change scale when holding down _speed button");
static zxCVar in_freeLook("in_freeLook", "1", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE,
	"look around with mouse (reverse _mlook button)");
// Combined by exclusive or with the run toggle: with this on, an active _speed means walking.
static zxCVar in_alwaysRun("in_alwaysRun", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE,
	"always run (reverse _speed button)");
static zxCVar in_toggleRun("in_toggleRun", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE,
	"pressing _speed button toggles run on/off");
static zxCVar in_toggleCrouch("in_toggleCrouch", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE,
	"pressing _movedown button toggles player crouching/standing");
static zxCVar in_toggleZoom("in_toggleZoom", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE,
	"pressing _zoom button toggles zoom on/off");
static zxCVar in_useGamepad("in_useGamepad", "1", CVAR_BOOL | CVAR_ARCHIVE | CVAR_NEW,
	"enables/disables the gamepad for PC use");

// Mouse counts become degrees as count * sensitivity * m_yaw or m_pitch: at the defaults 10 counts
// turn 10 * 5 * 0.022 = 1.1 degrees.
static zxCVar sensitivity("sensitivity", "5", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE, "mouse view sensitivity");
static zxCVar m_pitch("m_pitch", "0.022", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE, "mouse pitch scale");
static zxCVar m_yaw("m_yaw", "0.022", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE, "mouse yaw scale");
static zxCVar m_strafeScale("m_strafeScale", "6.25", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE,
	"mouse strafe movement scale");
// A value of 1 uses the newest sample alone. The upper limit of 8 is the length of MouseMove's
// history and cannot grow without it.
static zxCVar m_smooth("m_smooth", "1", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE,
	"number of samples blended for mouse viewing", 1, 8, zxCmdSystem::ArgCompletion_Integer<1, 8>);
static zxCVar m_strafeSmooth("m_strafeSmooth", "4", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE,
	"number of samples blended for mouse moving", 1, 8, zxCmdSystem::ArgCompletion_Integer<1, 8>);
static zxCVar m_showMouseRate("m_showMouseRate", "0", CVAR_BOOL | CVAR_SYSTEM, "shows mouse movement");
// Read as two bits: bit 0 reverses pitch, bit 1 reverses yaw, so 3 reverses both.
static zxCVar m_invertLook("m_invertLook", "0", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_NEW,
	"invert mouse look 0: don't invert, 1: invert up/down (flight controls), 2: invert left/right, 3: invert both",
	0, 3, zxCmdSystem::ArgCompletion_Integer<0, 3>);

static zxCVar joy_triggerThreshold("joy_triggerThreshold", "0.05", CVAR_FLOAT | CVAR_ARCHIVE,
	"how far the joystick triggers have to be pressed before they register as down");
static zxCVar joy_deadZone("joy_deadZone", "0.25", CVAR_FLOAT | CVAR_ARCHIVE,
	"specifies how large the dead-zone is on the joystick");
// Chooses the curve for turning the view only; stick movement stays linear beyond the dead zone.
static zxCVar joy_gammaLook("joy_gammaLook", "1", CVAR_INTEGER | CVAR_ARCHIVE,
	"use a log curve instead of a power curve for movement");
// Used for looking when joy_gammaLook is off: at 2, half travel gives 0.25 of the full speed.
static zxCVar joy_powerScale("joy_powerScale", "2", CVAR_FLOAT | CVAR_ARCHIVE, "Raise joystick values to this power");
static zxCVar joy_pitchSpeed("joy_pitchSpeed", "130", CVAR_FLOAT | CVAR_ARCHIVE,
	"pitch speed when pressing up or down on the joystick", 60, 600);
// Degrees of yaw per second at full deflection.
static zxCVar joy_yawSpeed("joy_yawSpeed", "240", CVAR_FLOAT | CVAR_ARCHIVE,
	"pitch speed when pressing left or right on the joystick", 60, 600);
static zxCVar joy_invertLook("joy_invertLook", "0", CVAR_BOOL | CVAR_ARCHIVE,
	"inverts the look controls so the forward looks up (flight controls) - the proper way to play games!");
static zxCVar joy_dampenLook("joy_dampenLook", "1", CVAR_BOOL | CVAR_ARCHIVE, "Do not allow full acceleration on look");
// The look value may rise by this much per millisecond: at 0.003, a 16 ms step allows 0.048 more
// than the last value.
static zxCVar joy_deltaPerMSLook("joy_deltaPerMSLook", "0.003", CVAR_FLOAT | CVAR_ARCHIVE,
	"Max amount to be added on look per MS");

// The largest value a signed char movement field holds, so one held key asks for full speed.
static const int KEY_MOVESPEED = 127;

enum { PITCH = 0, YAW = 1, ROLL = 2 };

// Saturates instead of wrapping: a sum of 254 becomes 127, where a plain cast would give -2 and
// reverse the movement.
static signed char ClampChar(int i) {
	return (signed char)(i < -128 ? -128 : (i > 127 ? 127 : i));
}

// Degrees to the 16-bit angle: truncated, kept modulo 65536.
static int16_t AngleToShort(float degrees) {
	// The detour through a wide integer and the mask wraps any number of turns: 90 degrees gives
	// 16384, and both 270 and -90 give -16384.
	return (int16_t)(uint16_t)((long long)(degrees * 65536.0f / 360.0f) & 0xFFFF);
}

// [SECTION] State and queries

zxUsercmdGenLocal::zxUsercmdGenLocal() {
	lastLookValuePitch = 0.0f;
	lastLookValueYaw = 0.0f;
	toggled_crouch.Clear();
	toggled_run.Clear();
	toggled_zoom.Clear();
	toggled_run.on = in_alwaysRun.GetBool();
	initialized = false;
	flags = 0;
	impulse = 0;
	pollTime = 0;
	lastPollTime = 0;
	continuousMouseX = 0;
	continuousMouseY = 0;
	memset(&cmd, 0, sizeof(cmd));
	memset(buffered, 0, sizeof(buffered));
	ClearAngles();
	Clear();
}

// Only UsercmdInterrupt tests this flag; GetDirectUsercmd builds commands whether or not it is
// set.
void zxUsercmdGenLocal::Init() {
	initialized = true;
}

// Forgets held input, toggles, view angles and the carried impulse state, so nothing from the
// previous map leaks into the first command. The ring of built commands is left as it is.
void zxUsercmdGenLocal::InitForNewMap() {
	flags = 0;
	impulse = 0;
	toggled_crouch.Clear();
	toggled_run.Clear();
	toggled_zoom.Clear();
	toggled_run.on = in_alwaysRun.GetBool();
	Clear();
	ClearAngles();
}

void zxUsercmdGenLocal::Shutdown() {
	initialized = false;
}

// Key states and button counts must be cleared together: Key changes a count only when a key's
// state changes, so clearing one alone would leave the two out of step. Every subsystem's
// inhibition is lifted too.
void zxUsercmdGenLocal::Clear() {
	memset(buttonState, 0, sizeof(buttonState));
	memset(keyState, 0, sizeof(keyState));
	memset(joystickAxis, 0, sizeof(joystickAxis));
	mouseButton = 0;
	mouseDown = false;
	mouseDx = 0;
	mouseDy = 0;
	inhibitCommands = 0;
}

void zxUsercmdGenLocal::ClearAngles() {
	viewangles[PITCH] = viewangles[YAW] = viewangles[ROLL] = 0.0f;
}

// Each subsystem owns one bit, so input resumes only after every one that inhibited it has
// released its own. Repeating a call changes nothing.
void zxUsercmdGenLocal::InhibitUsercmd(inhibit_t subsystem, bool inhibit) {
	if (inhibit) {
		inhibitCommands |= 1 << subsystem;
	} else {
		inhibitCommands &= (0xffffffff ^ (1 << subsystem));
	}
}

usercmd_t zxUsercmdGenLocal::TicCmd(int ticNumber) {
	// The ring holds the next tic at most.
	if (ticNumber > com_ticNumber + 1) {
		common->Error("zxUsercmdGenLocal::TicCmd ticNumber > com_ticNumber");
	}
	// The mask stands in for a modulo, which needs MAX_BUFFERED_USERCMD to be a power of two. A
	// tic older than the ring's length yields the newer command that took its slot.
	return buffered[ticNumber & (MAX_BUFFERED_USERCMD - 1)];
}

// Case is ignored, and an unknown name gives UB_NONE, which callers can use as "not a user
// command".
int zxUsercmdGenLocal::CommandStringUsercmdData(const char *cmdString) {
	for (const userCmdString_t *ucs = userCmdStrings; ucs->string; ucs++) {
		if (zxStr::Icmp(cmdString, ucs->string) == 0) {
			return ucs->button;
		}
	}
	return UB_NONE;
}

int zxUsercmdGenLocal::GetNumUserCommands() {
	return UB_MAX_BUTTONS;
}

const char *zxUsercmdGenLocal::GetUserCommandName(int index) {
	if (index >= 0 && index < NUM_USERCMD_STRINGS) {
		return userCmdStrings[index].string;
	}
	return "";
}

// Reports the running mouse position, which building a command does not reset, unlike mouseDx and
// mouseDy.
void zxUsercmdGenLocal::MouseState(int &x, int &y, int &button, bool &down) {
	x = continuousMouseX;
	y = continuousMouseY;
	button = mouseButton;
	down = mouseDown;
}

int zxUsercmdGenLocal::ButtonState(int key) {
	// An invalid key gives -1, which is not zero and so would pass a plain truth test.
	if (key < 0 || key >= UB_MAX_BUTTONS) {
		return -1;
	}
	// The count is reduced to 0 or 1, so two keys bound to one action do not double its speed.
	return buttonState[key] > 0 ? 1 : 0;
}

int zxUsercmdGenLocal::KeyState(int key) {
	if (key < 0 || key >= MAX_USERCMD_KEYS) {
		return -1;
	}
	return keyState[key] ? 1 : 0;
}

// [SECTION] Input intake

void zxUsercmdGenLocal::Key(int keyNum, bool down) {
	if (keyNum < 0 || keyNum >= MAX_USERCMD_KEYS) {
		return;
	}
	// Repeated reports of the same state stop here; otherwise key repeat would raise the count
	// with no matching release.
	if (keyState[keyNum] == down) {
		return;
	}
	keyState[keyNum] = down;

	int action = zxKeyInput::GetUsercmdAction(keyNum);
	if (action < 0 || action >= UB_MAX_BUTTONS) {
		// Out-of-range actions are folded into UB_NONE so that the index into buttonState below is
		// valid.
		action = UB_NONE;
	}
	if (down) {
		// A count rather than a flag: with two keys on _forward, releasing one leaves 1 and the
		// movement goes on.
		buttonState[action]++;
		// Impulses 62 and 63 set no impulse.
		if (!Inhibited() && action >= UB_IMPULSE0 && action <= UB_IMPULSE61) {
			// Written straight into the command being built, which is why InitCurrent has to run
			// before the input is read.
			cmd.impulse = (int8_t)(action - UB_IMPULSE0);
			// Flipping the bit marks a new impulse even when its number is the same as the last
			// one; the number alone could not show a second press.
			cmd.flags ^= UCF_IMPULSE_SEQUENCE;
		}
	} else {
		buttonState[action]--;
		// The action is looked up again at release, so a key rebound while held can release an
		// action it never pressed; the floor keeps that count from going negative.
		if (buttonState[action] < 0) {
			buttonState[action] = 0;
		}
	}
}

void zxUsercmdGenLocal::Mouse() {
	int numEvents = Sys_PollMouseInputEvents();
	for (int i = 0; i < numEvents; i++) {
		int action, value;
		if (!Sys_ReturnMouseInputEvent(i, action, value)) {
			continue;
		}
		if (action >= M_ACTION1 && action <= M_ACTION8) {
			// Relies on the mouse actions and the K_MOUSE key numbers running in the same order.
			mouseButton = K_MOUSE1 + action;
			mouseDown = value != 0;
			Key(mouseButton, mouseDown);
		} else if (action == M_DELTAX) {
			// Two totals from one delta: mouseDx is used up by the next command, continuousMouseX
			// keeps running for MouseState and the command's mx.
			mouseDx += value;
			continuousMouseX += value;
		} else if (action == M_DELTAY) {
			mouseDy += value;
			continuousMouseY += value;
		} else if (action == M_DELTAZ) {
			// A value of -3 sends three presses and releases of K_MWHEELDOWN. Each pair ends
			// before the command's buttons are read, so the wheel never counts as held, but a
			// bound impulse takes effect on the press.
			int key = value < 0 ? K_MWHEELDOWN : K_MWHEELUP;
			// Each notch is a press and a release.
			for (int clicks = abs(value); clicks > 0; clicks--) {
				Key(key, true);
				Key(key, false);
				mouseButton = key;
				mouseDown = true;
			}
		}
	}
	Sys_EndMouseInputEvents();
}

void zxUsercmdGenLocal::Keyboard() {
	int numEvents = Sys_PollKeyboardInputEvents();
	for (int i = 0; i < numEvents; i++) {
		int key;
		bool state;
		// The range must be tested before keyState is indexed; the order of the conditions
		// matters.
		if (Sys_ReturnKeyboardInputEvent(i, key, state) && key >= 0 && key < MAX_USERCMD_KEYS &&
			keyState[key] != state) {
			Key(key, state);
		}
	}
	Sys_EndKeyboardInputEvents();
}

void zxUsercmdGenLocal::Joystick() {
	int numEvents = Sys_PollJoystickInputEvents(0);
	for (int i = 0; i < numEvents; i++) {
		int action, value;
		if (!Sys_ReturnJoystickInputEvent(i, action, value)) {
			continue;
		}
		if (action >= J_BTN_SOUTH && action <= J_ACTION_MAX) {
			int key = K_FIRST_JOY + action;
			if ((value != 0) != keyState[key]) {
				Key(key, value != 0);
			}
		} else if (action >= J_AXIS_LEFT_X && action <= J_AXIS_RIGHT_TRIG) {
			// Full deflection of 32767 becomes 1.0. The axis keeps its last value until another
			// event arrives, so a stick held still goes on acting in each command.
			joystickAxis[action - J_AXIS_LEFT_X] = (float)value / 32767.0f;
		}
	}
	Sys_EndJoystickInputEvents();
}

// [SECTION] Building a command

void zxUsercmdGenLocal::InitCurrent() {
	memset(&cmd, 0, sizeof(cmd));
	// The impulse number and its sequence bit persist from command to command; starting from zero
	// would look like a change of the bit, that is, a new impulse.
	cmd.flags = (uint8_t)flags;
	cmd.impulse = (int8_t)impulse;
	// These two defaults reach the result only while input is inhibited, since CmdButtons
	// otherwise rebuilds the buttons from zero.
	cmd.buttons |= in_alwaysRun.GetBool() ? BUTTON_RUN : 0;
	cmd.buttons |= in_freeLook.GetBool() ? BUTTON_MLOOK : 0;
}

void zxUsercmdGenLocal::AdjustAngles() {
	float speed = (float)USERCMD_MSEC * 0.001f;
	// Exclusive or: the toggle alone or always-run alone means running, both together cancel.
	// CmdButtons uses the same test for BUTTON_RUN.
	if ((toggled_run.on != 0) ^ in_alwaysRun.GetBool()) {
		speed *= in_anglespeedkey.GetFloat();
	}
	// With _strafe held, _left and _right do not turn; KeyMove turns them into side movement
	// instead.
	if (!ButtonState(UB_STRAFE)) {
		// Yaw grows to the left and pitch grows downwards, here and in the stick and mouse code.
		viewangles[YAW] -= speed * in_yawspeed.GetFloat() * ButtonState(UB_RIGHT);
		viewangles[YAW] += speed * in_yawspeed.GetFloat() * ButtonState(UB_LEFT);
	}
	viewangles[PITCH] -= speed * in_pitchspeed.GetFloat() * ButtonState(UB_LOOKUP);
	viewangles[PITCH] += speed * in_pitchspeed.GetFloat() * ButtonState(UB_LOOKDOWN);
}

void zxUsercmdGenLocal::CmdButtons() {
	cmd.buttons = 0;
	for (int i = 0; i <= 7; i++) {
		if (ButtonState(UB_BUTTON0 + i)) {
			// _button0 to _button7 map to bits 0 to 7 in order, so UB_BUTTON0 to UB_BUTTON7 must
			// be consecutive.
			cmd.buttons |= 1 << i;
		}
	}
	if (ButtonState(UB_ATTACK)) {
		cmd.buttons |= BUTTON_ATTACK;
	}
	if ((toggled_run.on != 0) ^ in_alwaysRun.GetBool()) {
		cmd.buttons |= BUTTON_RUN;
	}
	if (toggled_zoom.on) {
		cmd.buttons |= BUTTON_ZOOM;
	}
	// Impulse 19 doubles as a scoreboard button for as long as its key is held.
	if (ButtonState(UB_SHOWSCORES) || ButtonState(UB_IMPULSE19)) {
		cmd.buttons |= BUTTON_SCORES;
	}
	// Holding _mlook reverses in_freeLook. MouseMove reads the resulting bit, so this has to run
	// before it.
	if ((ButtonState(UB_MLOOK) != 0) ^ in_freeLook.GetBool()) {
		cmd.buttons |= BUTTON_MLOOK;
	}
	if (ButtonState(UB_ATTACK_ALT)) {
		cmd.buttons |= BUTTON_ATTACK_ALT;
	}
}

// Sums all held directions first, so opposite keys cancel to 0 and a doubled direction, such as
// _strafe with _right plus _moveRight, sums to 254 and is clamped to 127.
void zxUsercmdGenLocal::KeyMove() {
	int forward = 0, side = 0, up = 0;
	if (ButtonState(UB_STRAFE)) {
		side += KEY_MOVESPEED * ButtonState(UB_RIGHT);
		side -= KEY_MOVESPEED * ButtonState(UB_LEFT);
	}
	side += KEY_MOVESPEED * ButtonState(UB_MOVERIGHT);
	side -= KEY_MOVESPEED * ButtonState(UB_MOVELEFT);
	// Crouching comes from the toggle state, not the key, so it can last after the key is up.
	up -= KEY_MOVESPEED * toggled_crouch.on;
	up += KEY_MOVESPEED * ButtonState(UB_UP);
	forward += KEY_MOVESPEED * ButtonState(UB_FORWARD);
	forward -= KEY_MOVESPEED * ButtonState(UB_BACK);

	// Movement the gamepad set in this command stays.
	if (cmd.forwardmove == 0) {
		cmd.forwardmove = ClampChar(forward);
	}
	if (cmd.rightmove == 0) {
		cmd.rightmove = ClampChar(side);
	}
	if (cmd.upmove == 0) {
		cmd.upmove = ClampChar(up);
	}
}

void zxUsercmdGenLocal::MakeCurrent() {
	// Kept from before any device turns the view, so that the limit below covers keys, stick and
	// mouse together.
	const float oldAngle = viewangles[PITCH];

	if (!Inhibited()) {
		// The toggles come first because AdjustAngles, CmdButtons and KeyMove read them. A trigger
		// or stick bound to one of these actions is handled later, in JoystickMove, and so reaches
		// its toggle in the next command.
		toggled_crouch.SetKeyState(ButtonState(UB_DOWN), in_toggleCrouch.GetBool());
		toggled_run.SetKeyState(ButtonState(UB_SPEED), in_toggleRun.GetBool());
		toggled_zoom.SetKeyState(ButtonState(UB_ZOOM), in_toggleZoom.GetBool());

		AdjustAngles();
		// Runs before CmdButtons so that a trigger bound to _attack fires in this command, and
		// before KeyMove, which fills only the axes the stick left at zero.
		JoystickMove();
		CmdButtons();
		KeyMove();
		MouseMove();

		// The pitch turns at most 90 degrees in one command.
		if (viewangles[PITCH] - oldAngle > 90.0f) {
			viewangles[PITCH] = oldAngle + 90.0f;
		} else if (oldAngle - viewangles[PITCH] > 90.0f) {
			viewangles[PITCH] = oldAngle - 90.0f;
		}
	} else {
		// Motion gathered while inhibited is thrown away; kept, it would swing the view at once
		// when input resumes.
		mouseDx = 0;
		mouseDy = 0;
	}

	// The angles go out even while inhibited, so the view holds its direction instead of snapping
	// to zero.
	for (int i = 0; i < 3; i++) {
		cmd.angles[i] = AngleToShort(viewangles[i]);
	}
	// Only the low 16 bits of the running total are sent, so the value wraps on long movement.
	cmd.mx = (int16_t)continuousMouseX;
	cmd.my = (int16_t)continuousMouseY;

	// Saved for the next InitCurrent, which clears the whole command.
	flags = cmd.flags;
	impulse = cmd.impulse;
}

// [SECTION] Gamepad movement

void zxUsercmdGenLocal::CircleToSquare(float &axis_x, float &axis_y) const {
	// Stretches the stick's round range to a square so that diagonals can reach full value on both
	// axes. On the rim (0.8, 0.6) becomes (1, 0.75); a push along one axis is unchanged.
	const bool negX = axis_x < 0.0f;
	const bool negY = axis_y < 0.0f;
	float x = fabsf(axis_x);
	float y = fabsf(axis_y);
	const bool swapped = y > x;
	// Makes x the larger magnitude, so that y / x below is at most 1; the swap is undone at the
	// end.
	if (swapped) {
		float t = x;
		x = y;
		y = t;
	}
	// Too close to the centre for the division below.
	if (x < 0.001f) {
		return;
	}
	const float lenSq = x * x + y * y;
	// The length is obtained as lenSq times the inverse root, without a separate square root.
	float len = zxMath::InvSqrt(lenSq) * lenSq;
	float s;
	if (len > 1.0f) {
		len = 1.0f;
		s = 1.0f;
	} else {
		// The stretch is blended in with the squared length: little near the centre, all of it at
		// the rim.
		s = len * len;
	}
	const float nx = x + (len - x) * s;
	const float ny = y + (y / x - y) * s;
	x = swapped ? ny : nx;
	y = swapped ? nx : ny;
	axis_x = negX ? -x : x;
	axis_y = negY ? -y : y;
}

void zxUsercmdGenLocal::HandleJoystickAxis(int keyNum, float unclampedValue, float threshold, bool positive) {
	// JoystickMove offers each stick axis to both of its directions; the one with the wrong sign
	// drops out here. Zero passes for either direction.
	if ((unclampedValue > 0.0f && !positive) || (unclampedValue < 0.0f && positive)) {
		return;
	}
	float value = 0.0f;
	bool pressed = false;
	if (unclampedValue > threshold) {
		// Rescaled so that the output starts from 0 at the threshold instead of jumping: with
		// 0.25, a deflection of 0.625 gives 0.5 and 1 gives 1.
		value = fabsf((unclampedValue - threshold) / (1.0f - threshold));
		pressed = true;
	} else if (unclampedValue < -threshold) {
		value = fabsf((unclampedValue + threshold) / (1.0f - threshold));
		pressed = true;
	}

	const int action = zxKeyInput::GetUsercmdAction(keyNum);
	// On/off actions are fed through Key as if the axis were a key. The last test depends on the
	// enum's order: actions after UB_MOVERIGHT are taken as buttons.
	if (action == UB_UP || action == UB_DOWN || action == UB_STRAFE || action > UB_MOVERIGHT) {
		Key(keyNum, pressed);
		return;
	}
	if (!pressed) {
		return;
	}

	float lookValue;
	if (joy_gammaLook.GetBool()) {
		// The base to the 100th power is about 100, so full travel gives 1, half travel about 0.1,
		// and the least about 0.01.
		lookValue = zxMath::Pow(1.0471286f, value * 100.0f) * 0.01f;
	} else {
		lookValue = zxMath::Pow(value, joy_powerScale.GetFloat());
	}
	const float dt = (float)(pollTime - lastPollTime);

	switch (action) {
	case UB_LEFT:
	case UB_RIGHT:
		if (joy_dampenLook.GetBool()) {
			// Only a rise is held back; a smaller value passes at once.
			lookValue = std::fmin(lookValue, lastLookValueYaw + joy_deltaPerMSLook.GetFloat() * dt);
			lastLookValueYaw = lookValue;
		}
		if (action == UB_LEFT) {
			// dt is in milliseconds, hence the 0.001: full deflection at 240 degrees per second
			// over 16 ms turns 3.84 degrees.
			viewangles[YAW] += lookValue * joy_yawSpeed.GetFloat() * dt * 0.001f;
		} else {
			viewangles[YAW] -= lookValue * joy_yawSpeed.GetFloat() * dt * 0.001f;
		}
		break;
	case UB_LOOKUP:
	case UB_LOOKDOWN: {
		if (joy_dampenLook.GetBool()) {
			lookValue = std::fmin(lookValue, lastLookValuePitch + joy_deltaPerMSLook.GetFloat() * dt);
			lastLookValuePitch = lookValue;
		}
		const float invert = joy_invertLook.GetBool() ? -1.0f : 1.0f;
		if (action == UB_LOOKUP) {
			viewangles[PITCH] -= lookValue * joy_pitchSpeed.GetFloat() * dt * 0.001f * invert;
		} else {
			viewangles[PITCH] += lookValue * joy_pitchSpeed.GetFloat() * dt * 0.001f * invert;
		}
		break;
	}
	case UB_FORWARD:
		// Movement uses the linear value and adds to what is there, so two sticks bound to one
		// direction combine up to the clamp: half travel adds 63.
		cmd.forwardmove = ClampChar((int)(cmd.forwardmove + value * KEY_MOVESPEED));
		break;
	case UB_BACK:
		cmd.forwardmove = ClampChar((int)(cmd.forwardmove - value * KEY_MOVESPEED));
		break;
	case UB_MOVELEFT:
		cmd.rightmove = ClampChar((int)(cmd.rightmove - value * KEY_MOVESPEED));
		break;
	case UB_MOVERIGHT:
		cmd.rightmove = ClampChar((int)(cmd.rightmove + value * KEY_MOVESPEED));
		break;
	default:
		break;
	}
}

void zxUsercmdGenLocal::JoystickFakeMouse(float axis_x, float axis_y, float deadZone) {
	if (!Q8_IN_interactiveIngameGuiActive) {
		return;
	}
	float d[2] = { 0.0f, 0.0f };
	const float axis[2] = { axis_x, axis_y };
	for (int i = 0; i < 2; i++) {
		const float a = fabsf(axis[i]);
		if (a > deadZone) {
			// The step grows exponentially from 0.5 at the edge of the dead zone to about 10 at
			// full deflection, for fine aim as well as quick travel across the GUI.
			d[i] = 0.5f * zxMath::Exp(3.0f * (a - deadZone) / (1.0f - deadZone));
			if (axis[i] < 0.0f) {
				d[i] = -d[i];
			}
		}
	}
	continuousMouseX = (int)((float)continuousMouseX + d[0]);
	continuousMouseY = (int)((float)continuousMouseY + d[1]);
}

void zxUsercmdGenLocal::JoystickMove() {
	const float deadZone = joy_deadZone.GetFloat();
	const float triggerThreshold = joy_triggerThreshold.GetFloat();

	float x = joystickAxis[AXIS_LEFT_X];
	float y = joystickAxis[AXIS_LEFT_Y];
	CircleToSquare(x, y);
	// Negative y is up and negative x is left, so those two directions take the negative half of
	// the axis.
	HandleJoystickAxis(K_JOY_STICK1_UP, y, deadZone, false);
	HandleJoystickAxis(K_JOY_STICK1_DOWN, y, deadZone, true);
	HandleJoystickAxis(K_JOY_STICK1_LEFT, x, deadZone, false);
	HandleJoystickAxis(K_JOY_STICK1_RIGHT, x, deadZone, true);
	JoystickFakeMouse(x, y, deadZone);

	x = joystickAxis[AXIS_RIGHT_X];
	y = joystickAxis[AXIS_RIGHT_Y];
	CircleToSquare(x, y);
	HandleJoystickAxis(K_JOY_STICK2_UP, y, deadZone, false);
	HandleJoystickAxis(K_JOY_STICK2_DOWN, y, deadZone, true);
	HandleJoystickAxis(K_JOY_STICK2_LEFT, x, deadZone, false);
	HandleJoystickAxis(K_JOY_STICK2_RIGHT, x, deadZone, true);
	JoystickFakeMouse(x, y, deadZone);

	// A trigger at rest reads 0 and must still be passed on, so that the key it pressed gets
	// released.
	if (joystickAxis[AXIS_LEFT_TRIG] >= 0.0f) {
		HandleJoystickAxis(K_JOY_TRIGGER1, joystickAxis[AXIS_LEFT_TRIG], triggerThreshold, true);
	}
	if (joystickAxis[AXIS_RIGHT_TRIG] >= 0.0f) {
		HandleJoystickAxis(K_JOY_TRIGGER2, joystickAxis[AXIS_RIGHT_TRIG], triggerThreshold, true);
	}
}

// [SECTION] Mouse movement

void zxUsercmdGenLocal::MouseMove() {
	// One history for the whole program: both sampling paths advance it.
	static int history[8][2];
	static unsigned int historyCounter;
	static bool warningShown = false;

	// A sample is stored for every command, zeros included; the averages then die away once the
	// mouse stops.
	history[historyCounter & 7][0] = mouseDx;
	history[historyCounter & 7][1] = mouseDy;

	int smooth = m_smooth.GetInteger();
	// Clamped again here because more than 8 samples would count history entries twice.
	smooth = smooth < 1 ? 1 : (smooth > 8 ? 8 : smooth);
	float mx = 0.0f, my = 0.0f;
	for (int i = 0; i < smooth; i++) {
		// The counter is unsigned, so subtracting i near zero wraps, and the mask still finds the
		// right slot of the eight.
		mx += history[(historyCounter - i) & 7][0];
		my += history[(historyCounter - i) & 7][1];
	}
	// Averaging spreads motion without losing it: one sample of 8 with 4 samples blended gives 2
	// in each of four commands.
	mx /= smooth;
	my /= smooth;

	int strafeSmooth = m_strafeSmooth.GetInteger();
	strafeSmooth = strafeSmooth < 1 ? 1 : (strafeSmooth > 8 ? 8 : strafeSmooth);
	float strafeMx = 0.0f, strafeMy = 0.0f;
	for (int i = 0; i < strafeSmooth; i++) {
		strafeMx += history[(historyCounter - i) & 7][0];
		strafeMy += history[(historyCounter - i) & 7][1];
	}
	strafeMx /= strafeSmooth;
	strafeMy /= strafeSmooth;

	historyCounter++;

	if ((fabsf(mx) > 1000.0f || fabsf(my) > 1000.0f) && !warningShown) {
		warningShown = true;
		Sys_DebugPrintf("zxUsercmdGenLocal::MouseMove: Detected ridiculous mouse delta (expected with High DPI mice, though!).\n");
	}

	// Sensitivity scales turning only; strafing has its own m_strafeScale.
	mx *= sensitivity.GetFloat();
	my *= sensitivity.GetFloat();

	if (m_showMouseRate.GetBool()) {
		Sys_DebugPrintf("[%3i %3i  = %5.1f %5.1f = %5.1f %5.1f] ", mouseDx, mouseDy, mx, my, strafeMx, strafeMy);
	}

	// The deltas are consumed before the early return below, so no motion is counted in two
	// commands.
	mouseDx = 0;
	mouseDy = 0;

	if (!strafeMx && !strafeMy) {
		return;
	}

	const bool strafe = ButtonState(UB_STRAFE) != 0;
	const bool mlook = (cmd.buttons & BUTTON_MLOOK) != 0;
	if (strafe || !mlook) {
		strafeMx *= m_strafeScale.GetFloat();
		strafeMy *= m_strafeScale.GetFloat();
		// Clamp the length, not each axis: diagonal strafing is no faster.
		const float lenSq = strafeMx * strafeMx + strafeMy * strafeMy;
		if (lenSq > 127.0f * 127.0f) {
			// A blended motion of (30, 40) times 6.25 is (187.5, 250), of length 312.5; scaled to
			// 127 it becomes about (76, 102), keeping its direction.
			const float scale = 127.0f * zxMath::InvSqrt(lenSq);
			strafeMx *= scale;
			strafeMy *= scale;
		}
	}

	if (strafe) {
		// Added to the side movement from keys and stick, so the clamp is needed again.
		cmd.rightmove = ClampChar((int)(cmd.rightmove + strafeMx));
	} else {
		const float invert = (m_invertLook.GetInteger() & 2) ? -1.0f : 1.0f;
		viewangles[YAW] -= mx * m_yaw.GetFloat() * invert;
	}

	if (!strafe && mlook) {
		const float invert = (m_invertLook.GetInteger() & 1) ? -1.0f : 1.0f;
		viewangles[PITCH] += my * m_pitch.GetFloat() * invert;
	} else {
		// When strafing or without mouse look, vertical motion walks instead of pitching. Mouse y
		// grows towards the player, so it is subtracted.
		cmd.forwardmove = ClampChar((int)(cmd.forwardmove - strafeMy));
	}
}

// [SECTION] Entry points

void zxUsercmdGenLocal::UsercmdInterrupt() {
	if (!initialized) {
		return;
	}
	// The order is fixed: InitCurrent clears the command, the devices then record keys, impulses
	// and deltas, and MakeCurrent turns those into movement and angles.
	InitCurrent();
	Mouse();
	Keyboard();
	if (in_useGamepad.GetBool()) {
		Joystick();
	}
	MakeCurrent();

	// The command is for the tic about to run; TicCmd finds it under the same number and mask.
	cmd.sequence = com_ticNumber + 1;
	buffered[(com_ticNumber + 1) & (MAX_BUFFERED_USERCMD - 1)] = cmd;
}

usercmd_t zxUsercmdGenLocal::GetDirectUsercmd() {
	// The tic thread builds commands inside critical section 0 with asynchronous input; the
	// main thread's sampling must not interleave with it.
	Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
	pollTime = (int)Sys_Milliseconds();
	// Gamepad look never integrates more than 100 ms.
	if (pollTime - lastPollTime > 100) {
		// After a long pause, say 2000 ms, the stick turns the view by 100 ms worth instead of
		// swinging it far round.
		lastPollTime = pollTime - 100;
	}
	InitCurrent();
	Mouse();
	Keyboard();
	if (in_useGamepad.GetBool()) {
		Joystick();
	}
	MakeCurrent();
	cmd.duplicateCount = 0;
	// Set only after MakeCurrent, whose stick code uses the difference between the two times.
	lastPollTime = pollTime;
	// Copied while the section is still held, as the other thread may rebuild cmd as soon as it is
	// left.
	usercmd_t result = cmd;
	Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
	return result;
}

// Must stay below the variables: its constructor reads in_alwaysRun, and static objects of one
// source file are constructed in the order they are defined.
static zxUsercmdGenLocal localUsercmdGen;

zxUsercmdGen *UsercmdGen_Local() {
	return &localUsercmdGen;
}
