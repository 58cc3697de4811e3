#ifndef NORV_TESTS_INPUT_INPUTTESTSUPPORT_H
#define NORV_TESTS_INPUT_INPUTTESTSUPPORT_H

// A real SDL on the dummy video driver, with the framework's variable, command and key
// systems started once, for the event pump, the event loop and the user-command tests.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/KeyInput.h"
#include "framework/StandIns.h"
#include "sys/Events.h"
#include "sys/Sys.h"
#include "tests/support/TestHost.h"
#include "zxlib/Heap.h"

// The clock Sys_Milliseconds reads: stopped at the given time until RunTestClock lets it
// run again (as SDL's clock).
void StopTestClock(Uint32 at);
void RunTestClock();

// Stops what StartInputFramework started, before the test main stops the library.
class zxInputFrameworkEnvironment : public ::testing::Environment {
public:
	void TearDown() override {
		zxKeyInput::Shutdown();
		cvarSystem->Shutdown();
		cmdSystem->Shutdown();
		Sys_ShutdownThreads();
	}
};

// Starts the framework pieces once per process (after the test main started the library).
inline void StartInputFramework() {
	static bool started = false;
	if (started) {
		return;
	}
	started = true;
	Sys_InitThreads();
	cmdSystem->Init();
	cvarSystem->Init();
	zxCVar::RegisterStaticVars();
	zxKeyInput::Init();
	// Added last, so torn down first.
	::testing::AddGlobalTestEnvironment(new zxInputFrameworkEnvironment);
}

// Answers the session's questions and records what reaches it.
class zxRecordingSession : public zxSession {
public:
	std::vector<sysEvent_t> events;
	int soundWorldCalls = 0;
	zxUserInterface *menu = nullptr;

	bool IsMultiplayer() override { return false; }
	void Stop() override {}
	void UpdateScreen(bool) override {}
	void PacifierUpdate() override {}
	bool ProcessEvent(const sysEvent_t *event) override {
		events.push_back(*event);
		return true;
	}
	void SetPlayingSoundWorld() override { soundWorldCalls++; }
	zxUserInterface *GetActiveMenu() override { return menu; }
};

// [SECTION] Real SDL events and the poll buffers

inline void Push(const SDL_Event &ev) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event *>(&ev)), 1) << SDL_GetError(); }

inline void PushKey(bool down, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = KMOD_NONE) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
	ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
	ev.key.keysym.sym = sym;
	ev.key.keysym.scancode = sc;
	ev.key.keysym.mod = mod;
	Push(ev);
}

inline void PushText(const char *utf8) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_TEXTINPUT;
	strncpy(ev.text.text, utf8, sizeof(ev.text.text) - 1);
	Push(ev);
}

inline void PushMotion(int xrel, int yrel) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_MOUSEMOTION;
	ev.motion.xrel = xrel;
	ev.motion.yrel = yrel;
	ev.motion.x = 100 + xrel;
	ev.motion.y = 50 + yrel;
	Push(ev);
}

inline void PushButton(bool down, Uint8 button) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	ev.button.button = button;
	ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
	Push(ev);
}

inline void PushWheel(int x, int y) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_MOUSEWHEEL;
	ev.wheel.x = x;
	ev.wheel.y = y;
	Push(ev);
}

// Every event up to the next SE_NONE; console text is copied and freed.
inline std::vector<sysEvent_t> Drain(std::vector<std::string> *console = nullptr) {
	std::vector<sysEvent_t> out;
	for (int guard = 0; guard < 1000; guard++) {
		sysEvent_t ev = Sys_GetEvent();
		if (ev.evType == SE_NONE) {
			break;
		}
		if (ev.evPtr) {
			if (console) {
				console->push_back(static_cast<const char *>(ev.evPtr));
			}
			Mem_Free(ev.evPtr);
			ev.evPtr = nullptr;
		}
		out.push_back(ev);
	}
	return out;
}

inline std::vector<kbd_poll_t> KeyPolls() {
	std::vector<kbd_poll_t> polls;
	int n = Sys_PollKeyboardInputEvents();
	for (int i = 0; i < n; i++) {
		kbd_poll_t p;
		EXPECT_EQ(Sys_ReturnKeyboardInputEvent(i, p.key, p.state), 1);
		polls.push_back(p);
	}
	Sys_EndKeyboardInputEvents();
	return polls;
}

inline std::vector<mouse_poll_t> MousePolls() {
	std::vector<mouse_poll_t> polls;
	int n = Sys_PollMouseInputEvents();
	for (int i = 0; i < n; i++) {
		mouse_poll_t p;
		EXPECT_EQ(Sys_ReturnMouseInputEvent(i, p.action, p.value), 1);
		polls.push_back(p);
	}
	Sys_EndMouseInputEvents();
	return polls;
}

inline std::vector<joystick_poll_t> JoystickPolls() {
	std::vector<joystick_poll_t> polls;
	int n = Sys_PollJoystickInputEvents(0);
	for (int i = 0; i < n; i++) {
		joystick_poll_t p;
		EXPECT_EQ(Sys_ReturnJoystickInputEvent(i, p.action, p.value), 1);
		polls.push_back(p);
	}
	Sys_EndJoystickInputEvents();
	return polls;
}

class SdlInputTest : public ::testing::Test {
protected:
	void SetUp() override {
		StartInputFramework();
		SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
		// The axis reports would interleave with every test that does not want them.
		cvarSystem->SetCVarBool("in_useGamepad", false);
		cvarSystem->SetCVarBool("in_ignoreConsoleKey", false);
		Sys_InitInput();
		Sys_ClearEvents();
		TestCommon().Reset();
		previousSession = session;
		session = &recordingSession;
	}

	void TearDown() override {
		session = previousSession;
		Sys_ClearEvents();
		Sys_ShutdownInput();
		SDL_Quit();
	}

	zxRecordingSession recordingSession;
	zxSession *previousSession = nullptr;
};

inline bool IsKey(const sysEvent_t &ev, int key, int down) {
	return ev.evType == SE_KEY && ev.evValue == key && ev.evValue2 == down;
}

inline bool IsChar(const sysEvent_t &ev, int c) {
	return ev.evType == SE_CHAR && ev.evValue == c;
}

#endif
