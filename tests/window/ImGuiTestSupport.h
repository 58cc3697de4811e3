#ifndef NORV_TESTS_WINDOW_IMGUITESTSUPPORT_H
#define NORV_TESTS_WINDOW_IMGUITESTSUPPORT_H

// The ground of the tests of Dear ImGui over a real OpenGL window on a private Xvfb: the
// window started with the hooks, the keyboard focus and a free cursor, a scratch configuration
// folder, frames as the client makes them, and the pointer moved as a user's hand would
// (SDL's warp, xdotool for the buttons).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/KeyInput.h"
#include "sys/GLimp.h"
#include "sys/ImGuiHooks.h"
#include "tests/support/TestHost.h"
#include "tests/window/WindowTestSupport.h"

// Appended text is kept; everything else goes to the engine's command system.
class zxRecordingCmdSystem : public zxCmdSystem {
public:
	zxCmdSystem *real = nullptr;
	std::string appended;
	void Init() override { real->Init(); }
	void Shutdown() override { real->Shutdown(); }
	void AddCommand(const char *n, cmdFunction_t f, int fl, const char *d, argCompletion_t c) override {
		real->AddCommand(n, f, fl, d, c);
	}
	void RemoveCommand(const char *n) override { real->RemoveCommand(n); }
	void RemoveFlaggedCommands(int f) override { real->RemoveFlaggedCommands(f); }
	void CommandCompletion(void (*cb)(const char *)) override { real->CommandCompletion(cb); }
	void ArgCompletion(const char *s, void (*cb)(const char *)) override { real->ArgCompletion(s, cb); }
	void BufferCommandText(cmdExecution_t exec, const char *text) override {
		if (exec == CMD_EXEC_APPEND) {
			appended += text;
		} else {
			real->BufferCommandText(exec, text);
		}
	}
	void ExecuteCommandBuffer() override { real->ExecuteCommandBuffer(); }
	void ArgCompletion_FolderExtension(const zxCmdArgs &, void (*)(const char *), bool, const char *, ...) override {}
	void ArgCompletion_DeclName(const zxCmdArgs &a, void (*cb)(const char *), int t) override {
		real->ArgCompletion_DeclName(a, cb, t);
	}
	void BufferCommandArgs(cmdExecution_t exec, const zxCmdArgs &args) override { real->BufferCommandArgs(exec, args); }
	void SetupReloadEngine(const zxCmdArgs &args) override { real->SetupReloadEngine(args); }
	bool PostReloadEngine() override { return real->PostReloadEngine(); }
};

inline glimpParms_t Windowed(int w, int h) {
	glimpParms_t p;
	memset(&p, 0, sizeof(p));
	p.width = w;
	p.height = h;
	return p;
}

inline SDL_Event KeyEvent(Uint32 type, SDL_Keycode key) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = type;
	ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
	ev.key.keysym.sym = key;
	ev.key.keysym.scancode = SDL_GetScancodeFromKey(key);
	return ev;
}

inline bool HaveXdotool() {
	return std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

class zxImGuiWindowTest : public ::testing::Test {
protected:
	void SetUp() override {
		StartWindowTest();
		cvarSystem->SetCVarFloat("imgui_scale", -1.0f);
		cvarSystem->SetCVarInteger("imgui_style", 0);
		char folder[] = "/tmp/norv-imgui-XXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr);
		configFolder = folder;
		cvarSystem->SetCVarString("fs_configpath", folder);
		zxKeyInput::SetBinding(K_F10, "");
		TestCommon().Reset();
		savedWindows = imguiWindows;
	}

	void TearDown() override {
		for (int bit = 1; bit <= 2048; bit <<= 1) {
			Q8::ImGuiHooks::CloseWindow(static_cast<Q8ImGuiWindow>(bit));
		}
		GLimp_Shutdown();
		SDL_Quit();
		imguiWindows = savedWindows;
		std::system(("rm -rf " + configFolder).c_str());
	}

	void Start() {
		ASSERT_TRUE(GLimp_Init(Windowed(640, 480))) << TestCommon().printed;
		// Dear ImGui reads the pointer of the window with the keyboard focus; no window
		// manager gives it one here.
		SDL_Window *window = SDL_GL_GetCurrentWindow();
		// The cursor free, as the platform layer leaves it while an ImGui window is open.
		GLimp_GrabInput(0);
		SDL_RaiseWindow(window);
		SDL_SetWindowInputFocus(window);
		for (int i = 0; i < 50 && SDL_GetKeyboardFocus() != window; i++) {
			SDL_PumpEvents();
			SDL_Delay(10);
		}
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
	}

	// One frame as the client outside network games has it: begun at the swap if at all.
	void SwapFrame() { Q8::ImGuiHooks::EndFrame(); }
	// One frame of a network game: the common frame begins it, the swap renders it.
	void NetworkFrame() {
		Q8::ImGuiHooks::NewFrame();
		Q8::ImGuiHooks::EndFrame();
	}

	int Frames() { return ImGui::GetFrameCount(); }

	// The window's place on the screen, for the pointer.
	void ScreenPoint(float x, float y, int *sx, int *sy) {
		int wx = 0, wy = 0;
		SDL_GetWindowPosition(SDL_GL_GetCurrentWindow(), &wx, &wy);
		*sx = wx + static_cast<int>(x);
		*sy = wy + static_cast<int>(y);
	}

	// Runs xdotool with the arguments, then lets SDL read what the server sent.
	void Xdotool(const std::string &args) {
		ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
		for (int i = 0; i < 20; i++) {
			SDL_PumpEvents();
			SDL_Delay(10);
		}
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
	}

	void MovePointer(float x, float y) {
		int sx, sy;
		ScreenPoint(x, y, &sx, &sy);
		// Moved through SDL, which then reads the pointer's place on the whole screen again,
		// as Dear ImGui does (a move by another client shows only with the next event).
		SDL_WarpMouseGlobal(sx, sy);
		int gx = -1, gy = -1;
		for (int i = 0; i < 100 && (gx != sx || gy != sy); i++) {
			SDL_PumpEvents();
			SDL_GetGlobalMouseState(&gx, &gy);
			SDL_Delay(10);
		}
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
		EXPECT_EQ(gx, sx);
		EXPECT_EQ(gy, sy);
	}

	// A left click at the point of the window, with the frames Dear ImGui needs to see it.
	void Click(float x, float y) {
		MovePointer(x, y);
		SwapFrame();
		Xdotool("mousedown 1");
		SwapFrame();
		Xdotool("mouseup 1");
		SwapFrame();
		SwapFrame();
	}

	// The child region of that name drawn in the last frame.
	ImGuiWindow *Child(const char *name) {
		const std::string part = std::string("/") + name + "_";
		for (ImGuiWindow *w : GImGui->Windows) {
			if (strstr(w->Name, part.c_str()) != nullptr && w->Active) {
				return w;
			}
		}
		return nullptr;
	}

	ImGuiWindow *DrawnWindow(const char *name) {
		ImGuiWindow *w = ImGui::FindWindowByName(name);
		return w != nullptr && w->Active ? w : nullptr;
	}

	zxImGuiWindows *savedWindows = nullptr;
	std::string configFolder;
};

#endif
