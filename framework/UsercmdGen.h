#ifndef NORV_FRAMEWORK_USERCMDGEN_H
#define NORV_FRAMEWORK_USERCMDGEN_H

// User commands: one tic of player input. The generator turns the platform's buffered
// keyboard, mouse and gamepad input into one usercmd_t per tic, kept in a ring of 64.
// usercmd_t and the slot order of zxUsercmdGen are shared with the game module.

#include <cstddef>
#include <cstdint>

const int USERCMD_HZ = 60;
const int USERCMD_MSEC = 1000 / USERCMD_HZ;

// Button bits of usercmd_t::buttons.
enum {
	BUTTON_ATTACK = 1 << 0,
	BUTTON_RUN = 1 << 1,
	BUTTON_ZOOM = 1 << 2,
	BUTTON_ATTACK_ALT = 1 << 3,
	BUTTON_SCORES = 1 << 4,
	BUTTON_MLOOK = 1 << 5,
	BUTTON_6 = 1 << 6,
	BUTTON_7 = 1 << 7
};

// Flips with every new impulse so that a repeated impulse is seen.
const int UCF_IMPULSE_SEQUENCE = 1 << 0;

class usercmd_t {
public:
	int gameFrame;      // filled by the consumers
	int gameTime;       // ms, filled by the consumers
	int duplicateCount; // 0 from the generator
	uint8_t buttons;
	int8_t forwardmove;
	int8_t rightmove;
	int8_t upmove;
	int16_t angles[3]; // pitch, yaw, roll: degrees * 65536 / 360 in 16 bits
	int16_t mx;        // absolute mouse position, low 16 bits
	int16_t my;
	int8_t impulse;
	uint8_t flags;
	int sequence; // the tic the command was made for

	// Host <-> little-endian for angles and sequence only.
	void ByteSwap();
	// Compares the input fields; frame, time, duplicate count and sequence are not input.
	bool operator==(const usercmd_t &rhs) const;
	bool operator!=(const usercmd_t &rhs) const { return !(*this == rhs); }
};

static_assert(sizeof(usercmd_t) == 32, "usercmd_t is shared with the game module");
static_assert(offsetof(usercmd_t, gameFrame) == 0, "usercmd_t layout");
static_assert(offsetof(usercmd_t, gameTime) == 4, "usercmd_t layout");
static_assert(offsetof(usercmd_t, duplicateCount) == 8, "usercmd_t layout");
static_assert(offsetof(usercmd_t, buttons) == 12, "usercmd_t layout");
static_assert(offsetof(usercmd_t, forwardmove) == 13, "usercmd_t layout");
static_assert(offsetof(usercmd_t, rightmove) == 14, "usercmd_t layout");
static_assert(offsetof(usercmd_t, upmove) == 15, "usercmd_t layout");
static_assert(offsetof(usercmd_t, angles) == 16, "usercmd_t layout");
static_assert(offsetof(usercmd_t, mx) == 22, "usercmd_t layout");
static_assert(offsetof(usercmd_t, my) == 24, "usercmd_t layout");
static_assert(offsetof(usercmd_t, impulse) == 26, "usercmd_t layout");
static_assert(offsetof(usercmd_t, flags) == 27, "usercmd_t layout");
static_assert(offsetof(usercmd_t, sequence) == 28, "usercmd_t layout");

enum inhibit_t {
	INHIBIT_SESSION = 0,
	INHIBIT_ASYNC
};

const int MAX_BUFFERED_USERCMD = 64;

enum usercmdButton_t {
	UB_NONE,

	UB_UP,
	UB_DOWN,
	UB_LEFT,
	UB_RIGHT,
	UB_FORWARD,
	UB_BACK,
	UB_LOOKUP,
	UB_LOOKDOWN,
	UB_STRAFE,
	UB_MOVELEFT,
	UB_MOVERIGHT,

	UB_BUTTON0,
	UB_BUTTON1,
	UB_BUTTON2,
	UB_BUTTON3,
	UB_BUTTON4,
	UB_BUTTON5,
	UB_BUTTON6,
	UB_BUTTON7,

	UB_ATTACK,
	UB_SPEED,
	UB_ZOOM,
	UB_SHOWSCORES,
	UB_MLOOK,

	UB_IMPULSE0,
	UB_IMPULSE19 = UB_IMPULSE0 + 19,
	UB_IMPULSE61 = UB_IMPULSE0 + 61,
	UB_IMPULSE62,
	UB_IMPULSE63,

	UB_ATTACK_ALT,

	UB_MAX_BUTTONS
};

static_assert(UB_IMPULSE0 == 25 && UB_IMPULSE63 == 88 && UB_ATTACK_ALT == 89 && UB_MAX_BUTTONS == 90,
			  "action numbers are stored with the key bindings");

struct userCmdString_t {
	const char *string;
	usercmdButton_t button;
};

// The 89 action names a key can be bound to, then a row with no name.
extern const userCmdString_t userCmdStrings[];

class zxUsercmdGen {
public:
	virtual ~zxUsercmdGen() {}

	virtual void Init() = 0;
	virtual void InitForNewMap() = 0;
	virtual void Shutdown() = 0;
	// Releases every held action and key (a binding changed).
	virtual void Clear() = 0;
	virtual void ClearAngles() = 0;
	virtual void InhibitUsercmd(inhibit_t subsystem, bool inhibit) = 0;
	// The command of a tic no further ahead than the next one.
	virtual usercmd_t TicCmd(int ticNumber) = 0;
	// Builds the next tic's command into the ring; on the tic thread, inside critical section 0.
	virtual void UsercmdInterrupt() = 0;
	// The action of a binding text, UB_NONE when it names none.
	virtual int CommandStringUsercmdData(const char *cmdString) = 0;
	virtual void SetGameSensitivityFactor(float factor) = 0;
	virtual int GetNumUserCommands() = 0;
	virtual const char *GetUserCommandName(int index) = 0;
	virtual void MouseState(int &x, int &y, int &button, bool &down) = 0;
	// -1 out of range, else 1 held / 0 not.
	virtual int ButtonState(int key) = 0;
	virtual int KeyState(int key) = 0;
	virtual void SetFromUsercmd(const usercmd_t &cmd) = 0;
	// Samples input now (main thread).
	virtual usercmd_t GetDirectUsercmd() = 0;
};

extern zxUsercmdGen *usercmdGen;

#endif
