#ifndef NORV_FRAMEWORK_USERCMDGENLOCAL_H
#define NORV_FRAMEWORK_USERCMDGENLOCAL_H

// The engine's user-command generator. The program uses the one instance behind usercmdGen;
// the class is declared here so that tests can build fresh ones.

#include "framework/UsercmdGen.h"
#include "sys/Events.h"

const int MAX_USERCMD_KEYS = 309; // key numbers 0 to 308

struct buttonState_t {
	int on;
	bool held;

	buttonState_t() { Clear(); }
	void Clear() {
		on = 0;
		held = false;
	}
	// Without toggle the button works while held; with toggle each press flips it once.
	void SetKeyState(int keystate, bool toggle) {
		if (!toggle) {
			held = false;
			on = keystate;
		} else if (!keystate) {
			held = false;
		} else if (!held) {
			held = true;
			on ^= 1;
		}
	}
};

class zxUsercmdGenLocal : public zxUsercmdGen {
public:
	zxUsercmdGenLocal();

	void Init() override;
	void InitForNewMap() override;
	void Shutdown() override;
	void Clear() override;
	void ClearAngles() override;
	void InhibitUsercmd(inhibit_t subsystem, bool inhibit) override;
	usercmd_t TicCmd(int ticNumber) override;
	void UsercmdInterrupt() override;
	int CommandStringUsercmdData(const char *cmdString) override;
	void SetGameSensitivityFactor(float factor) override {}
	int GetNumUserCommands() override;
	const char *GetUserCommandName(int index) override;
	void MouseState(int &x, int &y, int &button, bool &down) override;
	int ButtonState(int key) override;
	int KeyState(int key) override;
	void SetFromUsercmd(const usercmd_t &cmd) override {}
	usercmd_t GetDirectUsercmd() override;

	// Maps a stick position from the circle onto the square.
	void CircleToSquare(float &axis_x, float &axis_y) const;

private:
	void MakeCurrent();
	void InitCurrent();
	bool Inhibited() const { return inhibitCommands != 0; }
	void AdjustAngles();
	void KeyMove();
	void CmdButtons();
	void JoystickMove();
	void HandleJoystickAxis(int keyNum, float unclampedValue, float threshold, bool positive);
	void JoystickFakeMouse(float axis_x, float axis_y, float deadZone);
	void MouseMove();
	void Key(int keyNum, bool down);
	void Mouse();
	void Keyboard();
	void Joystick();

	float viewangles[3];
	int flags;
	int impulse;
	buttonState_t toggled_crouch;
	buttonState_t toggled_run;
	buttonState_t toggled_zoom;
	int buttonState[UB_MAX_BUTTONS];
	bool keyState[MAX_USERCMD_KEYS];
	int inhibitCommands;
	bool initialized;
	usercmd_t cmd;
	usercmd_t buffered[MAX_BUFFERED_USERCMD];
	int continuousMouseX;
	int continuousMouseY;
	int mouseButton;
	bool mouseDown;
	int mouseDx;
	int mouseDy;
	float joystickAxis[MAX_JOYSTICK_AXIS];
	int pollTime;
	int lastPollTime;
	float lastLookValuePitch;
	float lastLookValueYaw;
};

#endif
