// The user-command generator fed through the real event pump: bound actions, toggles,
// impulses, key movement, mouse look and smoothing, sticks with dead zones and the
// stick-to-square mapping, angle packing and the 64-slot ring.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "framework/Common.h"
#include "framework/UsercmdGenLocal.h"
#include "tests/input/InputTestSupport.h"
#include "zxlib/Lib.h"

namespace {

class UsercmdTest : public SdlInputTest {
protected:
	void SetUp() override {
		SdlInputTest::SetUp();
		for (auto &v : std::initializer_list<std::pair<const char *, const char *>>{
				 { "in_alwaysRun", "0" }, { "in_toggleRun", "0" }, { "in_toggleCrouch", "0" }, { "in_freeLook", "1" }, { "sensitivity", "5" }, { "m_yaw", "0.022" }, { "m_pitch", "0.022" }, { "m_smooth", "1" }, { "m_strafeSmooth", "4" }, { "m_invertLook", "0" }, { "m_strafeScale", "6.25" }, { "joy_deadZone", "0.25" }, { "in_useGamepad", "1" } }) {
			cvarSystem->SetCVarString(v.first, v.second);
		}
		gen.Init();
		Rest();
	}

	void TearDown() override {
		for (int key : bound) {
			zxKeyInput::SetBinding(key, "");
		}
		SdlInputTest::TearDown();
	}

	void Bind(int key, const char *action) {
		zxKeyInput::SetBinding(key, action);
		bound.push_back(key);
	}

	// The pump's events of this frame go to the polls; then one command is sampled.
	usercmd_t Cmd() {
		Drain();
		return gen.GetDirectUsercmd();
	}

	// The mouse history is shared by every generator: bring it to rest.
	void Rest() {
		for (int i = 0; i < 8; i++) {
			Cmd();
		}
	}

	static float Degrees(int16_t a) { return a * 360.0f / 65536.0f; }

	static void PushAxis(SDL_GameControllerAxis axis, Sint16 value) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = SDL_CONTROLLERAXISMOTION;
		ev.caxis.axis = axis;
		ev.caxis.value = value;
		Push(ev);
	}

	zxUsercmdGenLocal gen;
	std::vector<int> bound;
};

} // namespace

TEST(UsercmdLayout, FieldsAndActionNames) {
	zxUsercmdGenLocal gen;
	EXPECT_EQ(gen.GetNumUserCommands(), 90);
	EXPECT_STREQ(gen.GetUserCommandName(0), "_moveUp");
	EXPECT_STREQ(gen.GetUserCommandName(24), "_impulse0");
	EXPECT_STREQ(gen.GetUserCommandName(88), "_attackalt");
	EXPECT_STREQ(gen.GetUserCommandName(89), "");
	EXPECT_STREQ(gen.GetUserCommandName(-1), "");
	EXPECT_EQ(gen.CommandStringUsercmdData("_FORWARD"), UB_FORWARD);
	EXPECT_EQ(gen.CommandStringUsercmdData("_impulse63"), UB_IMPULSE63);
	EXPECT_EQ(gen.CommandStringUsercmdData("_attackAlt"), UB_ATTACK_ALT);
	EXPECT_EQ(gen.CommandStringUsercmdData("say hi"), UB_NONE);
	EXPECT_EQ(gen.ButtonState(-1), -1);
	EXPECT_EQ(gen.ButtonState(UB_MAX_BUTTONS), -1);
	EXPECT_EQ(gen.KeyState(309), -1);
	EXPECT_EQ(gen.KeyState(K_CONSOLE), 0);

	usercmd_t a, b;
	memset(&a, 0, sizeof(a));
	b = a;
	b.gameFrame = 3;
	b.sequence = 9;
	b.duplicateCount = 1;
	EXPECT_TRUE(a == b); // frame, time, duplicates and sequence are not input
	b.my = 1;
	EXPECT_FALSE(a == b);
}

TEST(UsercmdLayout, CircleToSquare) {
	zxUsercmdGenLocal gen;
	struct Row {
		float x, y, ex, ey, tolerance;
	};
	const Row rows[] = {
		{ 0.7071f, 0.7071f, 1.0f, 1.0f, 1e-3f },
		{ 0.5f, 0.5f, 0.6036f, 0.75f, 1e-3f },
		{ -1.0f, 0.0f, -1.0f, 0.0f, 0.0f },
		{ 0.0f, -0.625f, 0.0f, -0.625f, 1e-6f },
		{ 0.0005f, -0.0002f, 0.0005f, -0.0002f, 0.0f },
		{ -0.3f, 0.9f, -0.33f, 0.9438f, 1e-3f },
	};
	for (const Row &row : rows) {
		float x = row.x, y = row.y;
		gen.CircleToSquare(x, y);
		EXPECT_NEAR(x, row.ex, row.tolerance) << row.x << "," << row.y;
		EXPECT_NEAR(y, row.ey, row.tolerance) << row.x << "," << row.y;
	}
}

// [Usercmd] Bound actions and movement
TEST_F(UsercmdTest, TwoKeysOnOneActionCountOnceEach) {
	Bind('w', "_forward");
	Bind(K_UPARROW, "_forward");
	PushKey(true, 'w', SDL_SCANCODE_W);
	EXPECT_EQ(Cmd().forwardmove, 127);
	PushKey(true, SDLK_UP, SDL_SCANCODE_UP);
	EXPECT_EQ(Cmd().forwardmove, 127);
	PushKey(false, 'w', SDL_SCANCODE_W);
	EXPECT_EQ(Cmd().forwardmove, 127);
	EXPECT_EQ(gen.ButtonState(UB_FORWARD), 1);
	PushKey(false, SDLK_UP, SDL_SCANCODE_UP);
	EXPECT_EQ(Cmd().forwardmove, 0);
	// Releasing a key that is not down never makes the count negative.
	PushKey(false, 'w', SDL_SCANCODE_W);
	Cmd();
	PushKey(true, SDLK_UP, SDL_SCANCODE_UP);
	EXPECT_EQ(Cmd().forwardmove, 127);
}

TEST_F(UsercmdTest, KeyMovementAndButtons) {
	Bind('a', "_moveLeft");
	Bind('s', "_back");
	Bind(' ', "_moveUp");
	Bind('c', "_moveDown");
	Bind(K_MOUSE2, "_attackalt");
	Bind('1', "_button6");
	PushKey(true, 'a', SDL_SCANCODE_A);
	PushKey(true, 's', SDL_SCANCODE_S);
	PushKey(true, ' ', SDL_SCANCODE_SPACE);
	PushButton(true, SDL_BUTTON_RIGHT);
	PushKey(true, '1', SDL_SCANCODE_1);
	usercmd_t cmd = Cmd();
	EXPECT_EQ(cmd.rightmove, -127);
	EXPECT_EQ(cmd.forwardmove, -127);
	EXPECT_EQ(cmd.upmove, 127);
	EXPECT_EQ(cmd.buttons, BUTTON_ATTACK_ALT | BUTTON_6 | BUTTON_MLOOK);
	// Holding crouch and jump cancel out.
	PushKey(true, 'c', SDL_SCANCODE_C);
	EXPECT_EQ(Cmd().upmove, 0);
}

TEST_F(UsercmdTest, RunSpeedAndToggles) {
	Bind(K_SHIFT, "_speed");
	cvarSystem->SetCVarBool("in_alwaysRun", true);
	gen.InitForNewMap();
	EXPECT_TRUE(Cmd().buttons & BUTTON_RUN);
	// With always-run the speed key walks.
	PushKey(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
	EXPECT_FALSE(Cmd().buttons & BUTTON_RUN);
	PushKey(false, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);

	cvarSystem->SetCVarBool("in_alwaysRun", false);
	cvarSystem->SetCVarBool("in_toggleRun", true);
	gen.InitForNewMap();
	EXPECT_FALSE(Cmd().buttons & BUTTON_RUN);
	// Each press flips running; holding or releasing does not.
	const bool expected[] = { true, true, true, false, false };
	const int down[] = { 1, 1, 0, 1, 0 };
	for (int i = 0; i < 5; i++) {
		if (i == 0 || down[i] != down[i - 1]) {
			PushKey(down[i] != 0, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
		}
		EXPECT_EQ((Cmd().buttons & BUTTON_RUN) != 0, expected[i]) << "step " << i;
	}
}

TEST_F(UsercmdTest, Impulses) {
	Bind('5', "_impulse5");
	Bind('6', "_impulse62");
	PushKey(true, '5', SDL_SCANCODE_5);
	usercmd_t first = Cmd();
	EXPECT_EQ(first.impulse, 5);
	EXPECT_EQ(first.flags & UCF_IMPULSE_SEQUENCE, UCF_IMPULSE_SEQUENCE);
	// Carried into the next commands until the next impulse.
	EXPECT_EQ(Cmd().impulse, 5);
	PushKey(false, '5', SDL_SCANCODE_5);
	PushKey(true, '5', SDL_SCANCODE_5);
	usercmd_t second = Cmd();
	EXPECT_EQ(second.impulse, 5);
	EXPECT_EQ(second.flags & UCF_IMPULSE_SEQUENCE, 0);
	// Impulse 62 sets none.
	PushKey(true, '6', SDL_SCANCODE_6);
	usercmd_t third = Cmd();
	EXPECT_EQ(third.impulse, 5);
	EXPECT_EQ(third.flags & UCF_IMPULSE_SEQUENCE, 0);
	// While inhibited no impulse is taken.
	PushKey(false, '5', SDL_SCANCODE_5);
	Cmd();
	gen.InhibitUsercmd(INHIBIT_SESSION, true);
	PushKey(true, '5', SDL_SCANCODE_5);
	EXPECT_EQ(Cmd().flags & UCF_IMPULSE_SEQUENCE, 0);
	gen.InhibitUsercmd(INHIBIT_SESSION, false);
}

TEST_F(UsercmdTest, WheelNotchesArePressReleasePairs) {
	Bind(K_MWHEELDOWN, "_impulse7");
	for (int i = 0; i < 3; i++) {
		PushWheel(0, -1);
	}
	usercmd_t cmd = Cmd();
	EXPECT_EQ(cmd.impulse, 7);
	// Three presses flip the sequence bit three times; every press was released.
	EXPECT_EQ(cmd.flags & UCF_IMPULSE_SEQUENCE, UCF_IMPULSE_SEQUENCE);
	EXPECT_EQ(gen.ButtonState(UB_IMPULSE0 + 7), 0);
	EXPECT_EQ(gen.KeyState(K_MWHEELDOWN), 0);
	int x, y, button;
	bool down;
	gen.MouseState(x, y, button, down);
	EXPECT_EQ(button, K_MWHEELDOWN);
	EXPECT_TRUE(down);
}

TEST_F(UsercmdTest, KeyTurningAndPitchLimit) {
	Bind(K_LEFTARROW, "_left");
	Bind(K_PGUP, "_lookUp");
	cvarSystem->SetCVarString("in_yawspeed", "140");
	PushKey(true, SDLK_LEFT, SDL_SCANCODE_LEFT);
	// 140 degrees a second for one 16 ms command.
	EXPECT_NEAR(Degrees(Cmd().angles[1]), 2.24f, 0.01f);
	PushKey(false, SDLK_LEFT, SDL_SCANCODE_LEFT);
	gen.ClearAngles();

	cvarSystem->SetCVarString("in_pitchspeed", "7500"); // 120 degrees in one command
	PushKey(true, SDLK_PAGEUP, SDL_SCANCODE_PAGEUP);
	EXPECT_EQ(Cmd().angles[0], -16384); // cut to 90
	PushKey(false, SDLK_PAGEUP, SDL_SCANCODE_PAGEUP);
	cvarSystem->SetCVarString("in_pitchspeed", "140");
}

// [Usercmd] Mouse look and smoothing
TEST_F(UsercmdTest, MouseTurnsByDefaults) {
	Sys_GenerateEvents(); // relative mouse while playing
	PushMotion(10, 0);
	usercmd_t cmd = Cmd();
	// 10 counts * sensitivity 5 * m_yaw 0.022 = 1.1 degrees to the right.
	EXPECT_EQ(cmd.angles[1], (int16_t)(int)(-1.1f * 65536.0f / 360.0f));
	EXPECT_EQ(cmd.mx, 10);
}

TEST_F(UsercmdTest, AnglesPackedInSixteenBits) {
	Sys_GenerateEvents();
	cvarSystem->SetCVarString("sensitivity", "1");
	cvarSystem->SetCVarString("m_yaw", "1");
	// Mouse left turns left (positive yaw).
	const struct {
		int move;
		int16_t yaw;
	} rows[] = { { -90, 16384 }, { -180, -16384 }, { 315, -8192 } };
	for (const auto &row : rows) {
		PushMotion(row.move, 0);
		EXPECT_EQ(Cmd().angles[1], row.yaw) << row.move;
	}
}

TEST_F(UsercmdTest, Smoothing) {
	Sys_GenerateEvents();
	cvarSystem->SetCVarString("m_smooth", "3");
	cvarSystem->SetCVarString("m_strafeSmooth", "4");
	cvarSystem->SetCVarString("sensitivity", "1");
	cvarSystem->SetCVarString("m_yaw", "1");
	PushMotion(30, 0);
	float last = 0.0f;
	for (int i = 0; i < 3; i++) {
		float yaw = Degrees(Cmd().angles[1]);
		EXPECT_NEAR(yaw - last, -10.0f, 0.01f) << "command " << i;
		last = yaw;
	}
	EXPECT_NEAR(Degrees(Cmd().angles[1]) - last, 0.0f, 0.01f);

	// With no strafe smoothing, the still commands do not turn at all.
	Rest();
	gen.ClearAngles();
	cvarSystem->SetCVarString("m_strafeSmooth", "1");
	PushMotion(30, 0);
	EXPECT_NEAR(Degrees(Cmd().angles[1]), -10.0f, 0.01f);
	EXPECT_NEAR(Degrees(Cmd().angles[1]), -10.0f, 0.01f);
}

TEST_F(UsercmdTest, InvertedLook) {
	Sys_GenerateEvents();
	cvarSystem->SetCVarString("sensitivity", "1");
	cvarSystem->SetCVarString("m_pitch", "1");
	cvarSystem->SetCVarString("m_yaw", "1");
	cvarSystem->SetCVarString("m_strafeSmooth", "1");
	// Mouse forward looks up (negative pitch); inverted it looks down.
	PushMotion(0, -10);
	EXPECT_NEAR(Degrees(Cmd().angles[0]), -10.0f, 0.01f);
	gen.ClearAngles();
	cvarSystem->SetCVarString("m_invertLook", "1");
	PushMotion(0, -10);
	EXPECT_NEAR(Degrees(Cmd().angles[0]), 10.0f, 0.01f);
	gen.ClearAngles();
	cvarSystem->SetCVarString("m_invertLook", "2");
	PushMotion(10, 0);
	EXPECT_NEAR(Degrees(Cmd().angles[1]), 10.0f, 0.01f);
}

TEST_F(UsercmdTest, WithoutFreeLookMouseForwardMoves) {
	Sys_GenerateEvents();
	cvarSystem->SetCVarBool("in_freeLook", false);
	cvarSystem->SetCVarString("m_strafeSmooth", "1");
	PushMotion(0, -4);
	usercmd_t cmd = Cmd();
	EXPECT_EQ(cmd.forwardmove, 25); // 4 * m_strafeScale 6.25
	EXPECT_EQ(cmd.angles[0], 0);
	// The strafe vector is limited to length 127, not each axis.
	PushMotion(40, -40);
	cmd = Cmd();
	EXPECT_EQ(cmd.forwardmove, 89);
	EXPECT_EQ(cmd.angles[0], 0);
}

// [Usercmd] Gamepad sticks and triggers
TEST_F(UsercmdTest, StickMovesWithDeadZone) {
	Bind(K_JOY_STICK1_UP, "_forward");
	Bind('w', "_forward");
	PushAxis(SDL_CONTROLLER_AXIS_LEFTY, -32767);
	EXPECT_EQ(Cmd().forwardmove, 127);
	// Half way past the dead zone: (0.625 - 0.25) / 0.75 * 127.
	PushAxis(SDL_CONTROLLER_AXIS_LEFTY, -20479);
	EXPECT_EQ(Cmd().forwardmove, 63);
	// The key bound to the same action does not overwrite what the stick set.
	PushKey(true, 'w', SDL_SCANCODE_W);
	EXPECT_EQ(Cmd().forwardmove, 63);
	PushKey(false, 'w', SDL_SCANCODE_W);
	// Inside the dead zone.
	PushAxis(SDL_CONTROLLER_AXIS_LEFTY, -6553);
	EXPECT_EQ(Cmd().forwardmove, 0);
}

TEST_F(UsercmdTest, StickBoundToButtonWorksAsKey) {
	Bind(K_JOY_STICK2_RIGHT, "_attack");
	Bind(K_JOY_TRIGGER1, "_zoom");
	PushAxis(SDL_CONTROLLER_AXIS_RIGHTX, 16383);
	EXPECT_TRUE(Cmd().buttons & BUTTON_ATTACK);
	// 0.2 with the dead zone at 0.25: released.
	PushAxis(SDL_CONTROLLER_AXIS_RIGHTX, 6553);
	EXPECT_FALSE(Cmd().buttons & BUTTON_ATTACK);
	EXPECT_EQ(gen.KeyState(K_JOY_STICK2_RIGHT), 0);
	// The zoom state is taken before the sticks are read: it shows from the next command.
	PushAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 4000);
	EXPECT_FALSE(Cmd().buttons & BUTTON_ZOOM);
	EXPECT_TRUE(Cmd().buttons & BUTTON_ZOOM);
}

TEST_F(UsercmdTest, StickLookIsDampenedAndLimitedTo100ms) {
	Bind(K_JOY_STICK2_RIGHT, "_right");
	Bind(K_JOY_STICK2_UP, "_lookUp");
	for (auto &v : std::initializer_list<std::pair<const char *, const char *>>{
			 { "joy_gammaLook", "1" }, { "joy_dampenLook", "1" }, { "joy_deltaPerMSLook", "0.003" }, { "joy_yawSpeed", "240" }, { "joy_pitchSpeed", "130" }, { "joy_invertLook", "0" }, { "joy_powerScale", "2" } }) {
		cvarSystem->SetCVarString(v.first, v.second);
	}
	// A pause of more than 100 ms between samplings counts as exactly 100 ms, so the
	// steps below do not depend on how long the pause really was.
	auto Sample = [this]() {
		SDL_Delay(150);
		return Cmd();
	};
	// Full deflection is rate 1 on the log curve, but the rate climbs by at most
	// 0.003 * 100 per sampling from where it was: 0.3, 0.6, ...
	PushAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
	EXPECT_NEAR(Degrees(Sample().angles[1]), -0.3f * 240 * 0.1f, 0.02f);
	EXPECT_NEAR(Degrees(Sample().angles[1]), -(0.3f + 0.6f) * 240 * 0.1f, 0.02f);
	// Released: no turning, and the rate is not reset.
	PushAxis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
	EXPECT_NEAR(Degrees(Sample().angles[1]), -21.6f, 0.02f);
	PushAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
	EXPECT_NEAR(Degrees(Sample().angles[1]), -21.6f - 0.9f * 240 * 0.1f, 0.02f);
	PushAxis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
	gen.ClearAngles();

	// Pitch keeps its own rate; up looks up, inverted it looks down.
	PushAxis(SDL_CONTROLLER_AXIS_RIGHTY, -32767);
	EXPECT_NEAR(Degrees(Sample().angles[0]), -0.3f * 130 * 0.1f, 0.02f);
	cvarSystem->SetCVarBool("joy_invertLook", true);
	EXPECT_NEAR(Degrees(Sample().angles[0]), -3.9f + 0.6f * 130 * 0.1f, 0.02f);
	cvarSystem->SetCVarBool("joy_invertLook", false);
	PushAxis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
	gen.ClearAngles();

	// Power curve without dampening: half way past the dead zone is 0.5 squared.
	cvarSystem->SetCVarBool("joy_gammaLook", false);
	cvarSystem->SetCVarBool("joy_dampenLook", false);
	PushAxis(SDL_CONTROLLER_AXIS_RIGHTX, 20479);
	EXPECT_NEAR(Degrees(Sample().angles[1]), -0.25f * 240 * 0.1f, 0.02f);
	PushAxis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
	cvarSystem->SetCVarBool("joy_gammaLook", true);
	cvarSystem->SetCVarBool("joy_dampenLook", true);
}

TEST_F(UsercmdTest, StickMovesMouseForInGameGui) {
	int gui = 0;
	PushAxis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
	// No interactive GUI: the stick leaves the mouse alone.
	EXPECT_EQ(Cmd().mx, 0);
	Sys_SetInteractiveIngameGuiActive(true, reinterpret_cast<zxUserInterface *>(&gui));
	// Full deflection moves about 10 units per command: 0.5 * e^3.
	usercmd_t cmd = Cmd();
	EXPECT_EQ(cmd.mx, -10);
	EXPECT_EQ(cmd.my, 0);
	EXPECT_EQ(Cmd().mx, -20);
	// Inside the dead zone nothing moves.
	PushAxis(SDL_CONTROLLER_AXIS_LEFTX, 6553);
	EXPECT_EQ(Cmd().mx, -20);
	Sys_SetInteractiveIngameGuiActive(false, reinterpret_cast<zxUserInterface *>(&gui));
	PushAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
}

TEST_F(UsercmdTest, StrafeTurnsMouseAndTurnKeysIntoSideMoves) {
	Sys_GenerateEvents();
	Bind('x', "_strafe");
	Bind(K_RIGHTARROW, "_right");
	cvarSystem->SetCVarString("m_strafeSmooth", "1");
	PushKey(true, 'x', SDL_SCANCODE_X);
	PushMotion(4, 0);
	usercmd_t cmd = Cmd();
	EXPECT_EQ(cmd.rightmove, 25); // 4 * m_strafeScale 6.25
	EXPECT_EQ(cmd.angles[1], 0);
	PushKey(true, SDLK_RIGHT, SDL_SCANCODE_RIGHT);
	cmd = Cmd();
	EXPECT_EQ(cmd.rightmove, 127);
	EXPECT_EQ(cmd.angles[1], 0);
	// Strafe released: the turn key turns again.
	PushKey(false, 'x', SDL_SCANCODE_X);
	cmd = Cmd();
	EXPECT_EQ(cmd.rightmove, 0);
	EXPECT_LT(cmd.angles[1], 0);
	PushKey(false, SDLK_RIGHT, SDL_SCANCODE_RIGHT);
}

TEST_F(UsercmdTest, ControllerButtons) {
	Bind(K_JOY_BTN_SOUTH, "_moveUp");
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_CONTROLLERBUTTONDOWN;
	ev.cbutton.button = SDL_CONTROLLER_BUTTON_A;
	ev.cbutton.state = SDL_PRESSED;
	Push(ev);
	EXPECT_EQ(Cmd().upmove, 127);
	ev.type = SDL_CONTROLLERBUTTONUP;
	ev.cbutton.state = SDL_RELEASED;
	Push(ev);
	EXPECT_EQ(Cmd().upmove, 0);
}

// [Usercmd] The tic ring
TEST_F(UsercmdTest, TicRing) {
	Bind('w', "_forward");
	const int savedTic = com_ticNumber;
	com_ticNumber = 100;
	PushKey(true, 'w', SDL_SCANCODE_W);
	Drain();
	gen.UsercmdInterrupt();
	usercmd_t cmd = gen.TicCmd(101);
	EXPECT_EQ(cmd.sequence, 101);
	EXPECT_EQ(cmd.forwardmove, 127);
	// Slot 101 & 63 is also the slot of tic 37.
	EXPECT_EQ(gen.TicCmd(37).sequence, 101);
	EXPECT_THROW(gen.TicCmd(102), zxException);
	// Not initialised: nothing is built.
	gen.Shutdown();
	com_ticNumber = 101;
	gen.UsercmdInterrupt();
	EXPECT_EQ(gen.TicCmd(102).sequence, 0);
	com_ticNumber = savedTic;
}
