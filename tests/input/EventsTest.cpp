// The SDL event pump on a real SDL (dummy video driver): keys, text, mouse, wheel, game
// controllers (SDL's virtual joystick), window and quit events, and the poll buffers.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "sys/KeyNames.h"
#include "tests/input/InputTestSupport.h"

using EventsTest = SdlInputTest;

// [Events] Key numbers from SDL key codes and scan codes
TEST_F(EventsTest, KeyNumbers) {
	struct Row {
		SDL_Keycode sym;
		SDL_Scancode sc;
		int key;
		const char *what;
	};
	const Row rows[] = {
		{ 'a', SDL_SCANCODE_A, 'a', "a letter is its ASCII code" },
		{ SDLK_RETURN, SDL_SCANCODE_RETURN, K_ENTER, "return" },
		{ SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, K_ESCAPE, "escape" },
		{ '&', SDL_SCANCODE_1, '1', "digits by position (French layout types & on the 1 key)" },
		{ 224, SDL_SCANCODE_0, '0', "0 by position" },
		{ '^', SDL_SCANCODE_GRAVE, K_CONSOLE, "the key left of 1 is the console key whatever it types" },
		{ SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, K_BACKSPACE, "backspace is 127, not SDL's 8" },
		{ SDLK_DELETE, SDL_SCANCODE_DELETE, K_DEL, "delete" },
		{ SDLK_PAUSE, SDL_SCANCODE_PAUSE, K_PAUSE, "pause" },
		{ SDLK_F5, SDL_SCANCODE_F5, K_F5, "function key" },
		{ SDLK_F14, SDL_SCANCODE_F14, K_F14, "high function key" },
		{ SDLK_KP_7, SDL_SCANCODE_KP_7, K_KP_HOME, "keypad" },
		{ SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, K_KP_DEL, "keypad period" },
		{ SDLK_UP, SDL_SCANCODE_UP, K_UPARROW, "arrow" },
		{ SDLK_RCTRL, SDL_SCANCODE_RCTRL, K_RIGHT_CTRL, "right control" },
		{ SDLK_MODE, SDL_SCANCODE_MODE, K_RIGHT_ALT, "AltGr" },
		{ SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, K_COMMAND, "application key" },
		{ 0, SDL_SCANCODE_SEMICOLON, K_FIRST_SCANCODE + 32, "no key code: the scan-code key" },
		{ 246, SDL_SCANCODE_SEMICOLON, K_FIRST_SCANCODE + 32, "a Latin-1 letter above 'z': the scan-code key" },
		{ 0, SDL_SCANCODE_CURRENCYSUBUNIT, K_LAST_SCANCODE, "the last scan-code key" },
	};
	for (const Row &row : rows) {
		PushKey(true, row.sym, row.sc);
		PushKey(false, row.sym, row.sc);
		std::vector<sysEvent_t> evs = Drain();
		// Backspace owes a character after its press.
		if (row.key == K_BACKSPACE) {
			ASSERT_EQ(evs.size(), 3u) << row.what;
			EXPECT_TRUE(IsKey(evs[0], row.key, 1)) << row.what;
			EXPECT_TRUE(IsChar(evs[1], 127)) << row.what;
			EXPECT_TRUE(IsKey(evs[2], row.key, 0)) << row.what;
		} else {
			ASSERT_EQ(evs.size(), 2u) << row.what;
			EXPECT_TRUE(IsKey(evs[0], row.key, 1)) << row.what << ": got " << evs[0].evValue;
			EXPECT_TRUE(IsKey(evs[1], row.key, 0)) << row.what;
		}
		std::vector<kbd_poll_t> polls = KeyPolls();
		ASSERT_EQ(polls.size(), 2u) << row.what;
		EXPECT_EQ(polls[0].key, row.key);
		EXPECT_TRUE(polls[0].state);
		EXPECT_FALSE(polls[1].state);
	}
	EXPECT_TRUE(TestCommon().warnings.empty());
}

namespace {
SDL_Scancode askedScancode = SDL_SCANCODE_UNKNOWN;
SDL_Keycode RecordScancode(SDL_Scancode sc) {
	askedScancode = sc;
	return 0;
}
} // namespace

// The pump keeps its own copy of the scan-code rows of the key names: every row must give
// the key number whose name the key-name table holds for the same scan code.
TEST_F(EventsTest, ScancodeKeysMatchKeyNameRows) {
	cvarSystem->SetCVarBool("in_ignoreConsoleKey", true); // the grave row is a scan-code key too
	Sys_SetKeycodeQuery(RecordScancode);
	for (int key = K_FIRST_SCANCODE; key <= K_LAST_SCANCODE; key++) {
		askedScancode = SDL_SCANCODE_UNKNOWN;
		ASSERT_NE(Sys_GetLocalizedScancodeName(key), nullptr) << key;
		ASSERT_NE(askedScancode, SDL_SCANCODE_UNKNOWN) << key;
		PushKey(true, 0, askedScancode);
		std::vector<sysEvent_t> evs = Drain();
		ASSERT_EQ(evs.size(), 1u) << Sys_GetScancodeName(key);
		EXPECT_TRUE(IsKey(evs[0], key, 1)) << Sys_GetScancodeName(key) << ": got " << evs[0].evValue;
	}
	Sys_SetKeycodeQuery(nullptr);
	KeyPolls();
	EXPECT_TRUE(TestCommon().warnings.empty());
}

TEST_F(EventsTest, ConsoleKeyCanBeIgnored) {
	// A German keyboard types '^' on the key left of "1".
	cvarSystem->SetCVarBool("in_ignoreConsoleKey", true);
	PushKey(true, '^', SDL_SCANCODE_GRAVE);
	std::vector<sysEvent_t> evs = Drain();
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_TRUE(IsKey(evs[0], '^', 1));
}

TEST_F(EventsTest, UnmappedKeyWarnsOnPressOnly) {
	PushKey(true, SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY);
	PushKey(false, SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY);
	EXPECT_TRUE(Drain().empty());
	EXPECT_TRUE(KeyPolls().empty());
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0],
		"unmapped SDL key " + std::to_string(SDLK_AUDIOPLAY) + " (scancode " + std::to_string(SDL_SCANCODE_AUDIOPLAY) + ")");
}

TEST_F(EventsTest, BackspaceUpGivesNoCharacter) {
	PushKey(false, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
	std::vector<sysEvent_t> evs = Drain();
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_TRUE(IsKey(evs[0], K_BACKSPACE, 0));
}

// [Events] Text input is handed out as Latin-1 characters, one per call
TEST_F(EventsTest, TextInput) {
	struct Row {
		const char *utf8;
		std::vector<int> chars;
	};
	const Row rows[] = {
		{ "x", { 'x' } },
		{ "hello", { 'h', 'e', 'l', 'l', 'o' } },
		{ "\xc3\xa9", { 233 } },                 // e with acute accent
		{ "a\xe2\x82\xac" "b", { 'a', 'b' } },   // the euro sign has no Latin-1 code
		{ "\xe2\x82\xac", {} },                  // nothing left: dropped
		{ "\xff\xfe", {} },                      // not UTF-8: dropped
		{ "", {} },
	};
	for (const Row &row : rows) {
		PushText(row.utf8);
		std::vector<sysEvent_t> evs = Drain();
		ASSERT_EQ(evs.size(), row.chars.size()) << row.utf8;
		for (size_t i = 0; i < evs.size(); i++) {
			EXPECT_TRUE(IsChar(evs[i], row.chars[i])) << row.utf8 << " #" << i << ": " << evs[i].evValue;
		}
	}
	EXPECT_TRUE(KeyPolls().empty());
}

TEST_F(EventsTest, TextAfterKeyKeepsOrder) {
	PushText("ab");
	PushKey(true, 'c', SDL_SCANCODE_C);
	std::vector<sysEvent_t> evs = Drain();
	ASSERT_EQ(evs.size(), 3u);
	EXPECT_TRUE(IsChar(evs[0], 'a'));
	EXPECT_TRUE(IsChar(evs[1], 'b'));
	EXPECT_TRUE(IsKey(evs[2], 'c', 1));
}

// [Events] Mouse motion, buttons and wheel
TEST_F(EventsTest, MouseMotionIsRelativeWhilePlaying) {
	// Without a menu or console the frame pump puts the mouse in relative mode.
	Sys_GenerateEvents();
	PushMotion(5, -3);
	std::vector<sysEvent_t> evs = Drain();
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_EQ(evs[0].evType, SE_MOUSE);
	EXPECT_EQ(evs[0].evValue, 5);
	EXPECT_EQ(evs[0].evValue2, -3);
	std::vector<mouse_poll_t> polls = MousePolls();
	ASSERT_EQ(polls.size(), 2u);
	EXPECT_EQ(polls[0].action, M_DELTAX);
	EXPECT_EQ(polls[0].value, 5);
	EXPECT_EQ(polls[1].action, M_DELTAY);
	EXPECT_EQ(polls[1].value, -3);
}

TEST_F(EventsTest, MouseMotionIsAbsoluteInMenus) {
	recordingSession.menu = reinterpret_cast<zxUserInterface *>(&recordingSession);
	Sys_GenerateEvents();
	PushMotion(5, -3);
	std::vector<sysEvent_t> evs = Drain();
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_EQ(evs[0].evType, SE_MOUSE_ABS);
	EXPECT_EQ(evs[0].evValue, 105);
	EXPECT_EQ(evs[0].evValue2, 47);
	EXPECT_TRUE(MousePolls().empty());
}

TEST_F(EventsTest, MouseButtons) {
	struct Row {
		Uint8 button;
		int action;
		int key;
	};
	const Row rows[] = {
		{ SDL_BUTTON_LEFT, M_ACTION1, K_MOUSE1 },
		{ SDL_BUTTON_RIGHT, M_ACTION2, K_MOUSE2 },
		{ SDL_BUTTON_MIDDLE, M_ACTION3, K_MOUSE3 },
		{ 4, M_ACTION4, K_MOUSE4 },
		{ 8, M_ACTION8, K_MOUSE8 },
	};
	for (const Row &row : rows) {
		PushButton(true, row.button);
		PushButton(false, row.button);
		std::vector<sysEvent_t> evs = Drain();
		ASSERT_EQ(evs.size(), 2u);
		EXPECT_TRUE(IsKey(evs[0], row.key, 1)) << int(row.button);
		EXPECT_TRUE(IsKey(evs[1], row.key, 0)) << int(row.button);
		std::vector<mouse_poll_t> polls = MousePolls();
		ASSERT_EQ(polls.size(), 2u);
		EXPECT_EQ(polls[0].action, row.action);
		EXPECT_EQ(polls[0].value, 1);
		EXPECT_EQ(polls[1].value, 0);
	}
	PushButton(true, 9);
	EXPECT_TRUE(Drain().empty());
	EXPECT_TRUE(MousePolls().empty());
}

TEST_F(EventsTest, Wheel) {
	PushWheel(0, 2);
	PushWheel(0, -1);
	std::vector<sysEvent_t> evs = Drain();
	ASSERT_EQ(evs.size(), 2u);
	EXPECT_TRUE(IsKey(evs[0], K_MWHEELUP, 1));
	EXPECT_TRUE(IsKey(evs[1], K_MWHEELDOWN, 1));
	std::vector<mouse_poll_t> polls = MousePolls();
	ASSERT_EQ(polls.size(), 2u);
	EXPECT_EQ(polls[0].action, M_DELTAZ);
	EXPECT_EQ(polls[0].value, 1);
	EXPECT_EQ(polls[1].value, -1);
}

TEST_F(EventsTest, HorizontalWheelIsIgnored) {
	// It would be a press of key 0 that is never released.
	PushWheel(3, 0);
	PushKey(true, 'q', SDL_SCANCODE_Q);
	std::vector<sysEvent_t> evs = Drain();
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_TRUE(IsKey(evs[0], 'q', 1));
	EXPECT_TRUE(MousePolls().empty());
}

// [Events] Console commands: quit, Alt+Enter, terminal lines
TEST_F(EventsTest, WindowCloseBecomesQuitCommand) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_QUIT;
	Push(ev);
	// The quit event itself ends the frame's reading...
	EXPECT_EQ(Sys_GetEvent().evType, SE_NONE);
	// ...and "quit" arrives next as a console line.
	sysEvent_t quit = Sys_GetEvent();
	ASSERT_EQ(quit.evType, SE_CONSOLE);
	EXPECT_EQ(quit.evPtrLength, 5);
	EXPECT_STREQ(static_cast<const char *>(quit.evPtr), "quit");
	Mem_Free(quit.evPtr);
	EXPECT_EQ(Sys_GetEvent().evType, SE_NONE);
}

TEST_F(EventsTest, AltEnterTogglesFullscreen) {
	cvarSystem->SetCVarBool("r_fullscreen", false);
	PushKey(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
	EXPECT_EQ(Sys_GetEvent().evType, SE_NONE);
	EXPECT_TRUE(cvarSystem->GetCVarBool("r_fullscreen"));
	std::vector<std::string> lines;
	std::vector<sysEvent_t> evs = Drain(&lines);
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_EQ(evs[0].evType, SE_CONSOLE);
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "vid_restart partial");
	// The Return press was not reported; its release is an ordinary key.
	EXPECT_TRUE(KeyPolls().empty());
	PushKey(false, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
	evs = Drain();
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_TRUE(IsKey(evs[0], K_ENTER, 0));
}

TEST_F(EventsTest, UnknownUserEventWarns) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_USEREVENT;
	ev.user.code = 42;
	Push(ev);
	EXPECT_TRUE(Drain().empty());
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], "unknown user event 42");
}

TEST_F(EventsTest, ClearEventsReleasesQueuedCommands) {
	// The leak checker fails this test if the queued line's text is dropped unreleased.
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_QUIT;
	Push(ev);
	EXPECT_EQ(Sys_GetEvent().evType, SE_NONE);
	PushKey(true, 'a', SDL_SCANCODE_A);
	Sys_ClearEvents();
	EXPECT_EQ(Sys_GetEvent().evType, SE_NONE);
	EXPECT_EQ(Sys_PollKeyboardInputEvents(), 0);
}

// [Events] Window focus and size
static void PushWindowEvent(SDL_Window *window, Uint8 event) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_WINDOWEVENT;
	ev.window.windowID = SDL_GetWindowID(window);
	ev.window.event = event;
	Push(ev);
}

TEST_F(EventsTest, FocusGainedKeepsOnlyCapsLock) {
	SDL_Window *window = SDL_CreateWindow("events", 0, 0, 64, 64, 0);
	ASSERT_NE(window, nullptr) << SDL_GetError();
	SDL_SetModState((SDL_Keymod)(KMOD_LSHIFT | KMOD_CAPS));
	PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
	EXPECT_TRUE(Drain().empty());
	EXPECT_EQ(SDL_GetModState(), KMOD_CAPS);
	EXPECT_EQ(recordingSession.soundWorldCalls, 1);
	SDL_DestroyWindow(window);
}

TEST_F(EventsTest, FocusLostMakesMotionAbsolute) {
	SDL_Window *window = SDL_CreateWindow("events", 0, 0, 64, 64, 0);
	ASSERT_NE(window, nullptr) << SDL_GetError();
	PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
	EXPECT_TRUE(Drain().empty());
	// Without focus the pump leaves relative mode even while playing.
	Sys_GenerateEvents();
	PushMotion(5, -3);
	std::vector<sysEvent_t> evs = Drain();
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_EQ(evs[0].evType, SE_MOUSE_ABS);
	EXPECT_TRUE(MousePolls().empty());
	// Focus back: relative again.
	PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
	EXPECT_TRUE(Drain().empty());
	Sys_GenerateEvents();
	PushMotion(5, -3);
	evs = Drain();
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_EQ(evs[0].evType, SE_MOUSE);
	EXPECT_EQ(MousePolls().size(), 2u);
	SDL_DestroyWindow(window);
}

// [Events] Keyboard grab follows in_grabKeyboard, and the environment overrides it
TEST_F(EventsTest, KeyboardGrabHint) {
	const std::string grabLine = "in_grabKeyboard: Will grab the keyboard if mouse is grabbed, so global "
		"keyboard-shortcuts (like Alt-Tab or the Windows key) will *not* work\n";
	const std::string noGrabLine = "in_grabKeyboard: Will *not* grab the keyboard if mouse is grabbed, so global "
		"keyboard-shortcuts (like Alt-Tab) will still work\n";
	ASSERT_EQ(setenv("SDL_GRAB_KEYBOARD", "1", 1), 0);
	Sys_InitInput();
	unsetenv("SDL_GRAB_KEYBOARD");
	EXPECT_NE(TestCommon().printed.find("The SDL_GRAB_KEYBOARD environment variable is set, setting the "
		"in_grabKeyboard CVar to the same value (1)\n"), std::string::npos) << TestCommon().printed;
	EXPECT_TRUE(cvarSystem->GetCVarBool("in_grabKeyboard"));
	TestCommon().Reset();
	Sys_GenerateEvents();
	EXPECT_EQ(TestCommon().printed, grabLine);
	EXPECT_STREQ(SDL_GetHint("SDL_GRAB_KEYBOARD"), "1");
	// Applied once per change.
	TestCommon().Reset();
	Sys_GenerateEvents();
	EXPECT_EQ(TestCommon().printed, "");
	cvarSystem->SetCVarBool("in_grabKeyboard", false);
	Sys_GenerateEvents();
	EXPECT_EQ(TestCommon().printed, noGrabLine);
	EXPECT_STREQ(SDL_GetHint("SDL_GRAB_KEYBOARD"), "0");
	// Without the variable in the environment set-up only marks it for the next pump.
	TestCommon().Reset();
	Sys_InitInput();
	EXPECT_EQ(TestCommon().printed.find("SDL_GRAB_KEYBOARD"), std::string::npos) << TestCommon().printed;
	TestCommon().Reset();
	Sys_GenerateEvents();
	EXPECT_EQ(TestCommon().printed, noGrabLine);
}

// [Events] The list of interactive in-game GUIs
TEST_F(EventsTest, InteractiveGuiList) {
	int guis[3] = {};
	zxUserInterface *a = reinterpret_cast<zxUserInterface *>(&guis[0]);
	zxUserInterface *b = reinterpret_cast<zxUserInterface *>(&guis[1]);
	zxUserInterface *c = reinterpret_cast<zxUserInterface *>(&guis[2]);
	zxUserInterface *menu = reinterpret_cast<zxUserInterface *>(&recordingSession);
	struct Row {
		bool active;
		zxUserInterface *ui;
		zxUserInterface *menu;
		bool expected;
		const char *what;
	};
	const Row rows[] = {
		{ true, a, nullptr, true, "a activated" },
		{ true, a, nullptr, true, "a again: listed once" },
		{ true, b, nullptr, true, "b activated" },
		{ false, a, nullptr, true, "a deactivated, b still listed" },
		{ true, c, menu, true, "c is not added while a menu shows" },
		{ true, b, menu, false, "b is removed while a menu shows, even when activated" },
		{ false, a, nullptr, false, "removing an unlisted GUI changes nothing" },
		{ true, a, nullptr, true, "a activated" },
		{ true, c, nullptr, true, "c activated" },
		{ true, nullptr, nullptr, false, "null empties the list" },
		{ false, c, nullptr, false, "c was dropped with the rest" },
	};
	for (const Row &row : rows) {
		recordingSession.menu = row.menu;
		Sys_SetInteractiveIngameGuiActive(row.active, row.ui);
		EXPECT_EQ(Q8_IN_interactiveIngameGuiActive, row.expected) << row.what;
	}
	recordingSession.menu = nullptr;
}

// [Events] Controller buttons and axes SDL reports beyond the known ones
TEST_F(EventsTest, UnknownControllerButtonAndAxis) {
	cvarSystem->SetCVarBool("in_useGamepad", true);
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_CONTROLLERBUTTONDOWN;
	ev.cbutton.button = 100;
	ev.cbutton.state = SDL_PRESSED;
	Push(ev);
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_CONTROLLERAXISMOTION;
	ev.caxis.axis = 50;
	ev.caxis.value = 32767;
	Push(ev);
	// The unknown axis counts as the right trigger; its key comes in the next frame.
	std::vector<sysEvent_t> evs;
	for (int frame = 0; frame < 2; frame++) {
		for (const sysEvent_t &e : Drain()) {
			if (e.evType != SE_JOYSTICK) {
				evs.push_back(e);
			}
		}
	}
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_TRUE(IsKey(evs[0], K_JOY_TRIGGER2, 1));
	ASSERT_EQ(TestCommon().warnings.size(), 2u);
	EXPECT_EQ(TestCommon().warnings[0], "unknown game controller button 100");
	EXPECT_EQ(TestCommon().warnings[1], "unknown game controller axis 50");
	std::vector<joystick_poll_t> polls = JoystickPolls();
	ASSERT_EQ(polls.size(), 2u);
	EXPECT_EQ(polls[0].action, MAX_JOY_EVENT); // skipped by the generator
	EXPECT_EQ(polls[0].value, 1);
	EXPECT_EQ(polls[1].action, J_AXIS_RIGHT_TRIG);
	EXPECT_EQ(polls[1].value, 32767);
}

// [Events] Game controllers through SDL's virtual joystick
class ControllerTest : public SdlInputTest {
protected:
	void SetUp() override {
		SdlInputTest::SetUp();
		cvarSystem->SetCVarBool("in_useGamepad", true);
		cvarSystem->SetCVarString("joy_deadZone", "0.25");
		deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
			SDL_CONTROLLER_BUTTON_MAX, 0);
		ASSERT_GE(deviceIndex, 0) << SDL_GetError();
		SDL_PumpEvents();
		// The device-added event opens the controller.
		DrainNoAxes();
		controller = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex));
		ASSERT_NE(controller, nullptr);
		joystick = SDL_GameControllerGetJoystick(controller);
	}

	void TearDown() override {
		// Sys_InitInput and the device-added event each opened it.
		while (SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex))) {
			SDL_GameControllerClose(SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex)));
		}
		SDL_JoystickDetachVirtual(deviceIndex);
		RunTestClock();
		SdlInputTest::TearDown();
	}

	// Events of two frames without the periodic axis reports: the keys that axis motion
	// queues come out in the frame after it.
	std::vector<sysEvent_t> DrainNoAxes() {
		std::vector<sysEvent_t> out;
		for (int frame = 0; frame < 2; frame++) {
			for (sysEvent_t ev : Drain()) {
				if (ev.evType != SE_JOYSTICK) {
					out.push_back(ev);
				}
			}
		}
		return out;
	}

	void SetAxis(SDL_GameControllerAxis axis, Sint16 value) {
		ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, axis, value), 0) << SDL_GetError();
		SDL_PumpEvents();
	}

	void SetButton(SDL_GameControllerButton button, bool down) {
		ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0), 0) << SDL_GetError();
		SDL_PumpEvents();
	}

	int deviceIndex = -1;
	SDL_GameController *controller = nullptr;
	SDL_Joystick *joystick = nullptr;
};

TEST_F(ControllerTest, StickThresholdsGiveKeysOnce) {
	JoystickPolls();
	SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
	std::vector<sysEvent_t> evs = DrainNoAxes();
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_TRUE(IsKey(evs[0], K_JOY_STICK1_LEFT, 1));
	// Still beyond the threshold: no new key.
	SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
	EXPECT_TRUE(DrainNoAxes().empty());
	// Below the threshold: released once.
	SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -16384);
	evs = DrainNoAxes();
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_TRUE(IsKey(evs[0], K_JOY_STICK1_LEFT, 0));
	// Straight across to the other side: the negative side is reported first.
	SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
	DrainNoAxes();
	SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
	evs = DrainNoAxes();
	ASSERT_EQ(evs.size(), 2u);
	EXPECT_TRUE(IsKey(evs[0], K_JOY_STICK1_LEFT, 0));
	EXPECT_TRUE(IsKey(evs[1], K_JOY_STICK1_RIGHT, 1));
	SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
	evs = DrainNoAxes();
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_TRUE(IsKey(evs[0], K_JOY_TRIGGER2, 1));

	std::vector<joystick_poll_t> polls = JoystickPolls();
	ASSERT_FALSE(polls.empty());
	EXPECT_EQ(polls[0].action, J_AXIS_LEFT_X);
	EXPECT_EQ(polls[0].value, -32768);
	EXPECT_EQ(polls.back().action, J_AXIS_RIGHT_TRIG);
	EXPECT_EQ(polls.back().value, 32767);
}

TEST_F(ControllerTest, AxisReportsRoundRobin) {
	SetAxis(SDL_CONTROLLER_AXIS_LEFTY, 32767);    // full: 100
	SetAxis(SDL_CONTROLLER_AXIS_RIGHTX, -20479);  // (0.625 - 0.25) / 0.75 = 0.5: -50
	SetAxis(SDL_CONTROLLER_AXIS_RIGHTY, 6553);    // 0.2 is inside the dead zone: 0
	const Uint32 start = Sys_Milliseconds() + 16;
	StopTestClock(start);
	DrainNoAxes();
	// A round is due once more than 15 ms passed since the last full round.
	StopTestClock(start + 15);
	EXPECT_EQ(Sys_GetEvent().evType, SE_NONE);
	StopTestClock(start + 16);
	std::vector<sysEvent_t> evs;
	for (int i = 0; i < 6; i++) {
		evs.push_back(Sys_GetEvent());
	}
	const int expected[6] = { 0, 100, -49, 0, 0, 0 };
	for (int i = 0; i < 6; i++) {
		ASSERT_EQ(evs[i].evType, SE_JOYSTICK) << i;
		EXPECT_EQ(evs[i].evValue, i);
		EXPECT_NEAR(evs[i].evValue2, expected[i], 1) << i;
	}
	// The round is complete: nothing until the next one is due.
	EXPECT_EQ(Sys_GetEvent().evType, SE_NONE);
	StopTestClock(start + 31);
	EXPECT_EQ(Sys_GetEvent().evType, SE_NONE);
	StopTestClock(start + 32);
	EXPECT_EQ(Sys_GetEvent().evType, SE_JOYSTICK);
	RunTestClock();
}

TEST_F(ControllerTest, Buttons) {
	SetButton(SDL_CONTROLLER_BUTTON_A, true);
	SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
	SetButton(SDL_CONTROLLER_BUTTON_START, true);
	SetButton(SDL_CONTROLLER_BUTTON_GUIDE, true);
	SetButton(SDL_CONTROLLER_BUTTON_A, false);
	std::vector<sysEvent_t> evs = DrainNoAxes();
	ASSERT_EQ(evs.size(), 4u);
	EXPECT_TRUE(IsKey(evs[0], K_JOY_BTN_SOUTH, 1));
	EXPECT_TRUE(IsKey(evs[1], K_JOY_DPAD_LEFT, 1));
	EXPECT_TRUE(IsKey(evs[2], K_ESCAPE, 1));
	EXPECT_TRUE(IsKey(evs[3], K_JOY_BTN_SOUTH, 0));
	std::vector<joystick_poll_t> polls = JoystickPolls();
	ASSERT_EQ(polls.size(), 4u); // START has no poll
	EXPECT_EQ(polls[0].action, J_BTN_SOUTH);
	EXPECT_EQ(polls[1].action, J_DPAD_LEFT);
	EXPECT_EQ(polls[2].action, MAX_JOY_EVENT); // GUIDE: skipped by the generator
	EXPECT_EQ(polls[3].action, J_BTN_SOUTH);
	EXPECT_EQ(polls[3].value, 0);
}

TEST_F(ControllerTest, FaceButtonClicksInGameGui) {
	int gui = 0;
	Sys_SetInteractiveIngameGuiActive(true, reinterpret_cast<zxUserInterface *>(&gui));
	EXPECT_TRUE(Q8_IN_interactiveIngameGuiActive);
	SetButton(SDL_CONTROLLER_BUTTON_Y, true);
	std::vector<sysEvent_t> evs = DrainNoAxes();
	ASSERT_EQ(evs.size(), 1u);
	EXPECT_TRUE(IsKey(evs[0], K_MOUSE1, 1));
	std::vector<mouse_poll_t> polls = MousePolls();
	ASSERT_EQ(polls.size(), 1u);
	EXPECT_EQ(polls[0].action, M_ACTION1);
	Sys_SetInteractiveIngameGuiActive(false, reinterpret_cast<zxUserInterface *>(&gui));
	EXPECT_FALSE(Q8_IN_interactiveIngameGuiActive);
}

TEST_F(ControllerTest, DisabledGamepadWarns) {
	cvarSystem->SetCVarBool("in_useGamepad", false);
	SetButton(SDL_CONTROLLER_BUTTON_B, true);
	SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
	EXPECT_TRUE(DrainNoAxes().empty());
	EXPECT_TRUE(JoystickPolls().empty());
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], "Gamepad support is disabled! Set the in_useGamepad CVar to 1 to enable it!\n");
}

// [Events] The poll buffers with asynchronous input: the tic thread drains them inside
// critical section 0 while the main thread fills them.
TEST_F(EventsTest, PollsSurviveConcurrentDraining) {
	const int presses = 2000;
	std::atomic<bool> done(false);
	std::atomic<int> drained(0);
	std::thread tic([&] {
		while (!done.load() || Sys_PollKeyboardInputEvents() > 0) {
			Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
			int n = Sys_PollKeyboardInputEvents();
			for (int i = 0; i < n; i++) {
				int key;
				bool state;
				if (Sys_ReturnKeyboardInputEvent(i, key, state) && key == 'w') {
					drained++;
				}
			}
			Sys_EndKeyboardInputEvents();
			Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
		}
	});
	for (int i = 0; i < presses; i++) {
		PushKey((i & 1) == 0, 'w', SDL_SCANCODE_W);
		Drain();
	}
	done = true;
	tic.join();
	EXPECT_EQ(drained.load(), presses);
}
