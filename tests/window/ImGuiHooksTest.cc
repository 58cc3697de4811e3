// Dear ImGui over a real OpenGL window (a private Xvfb with Mesa, see tests/support/with-xvfb):
// start and stop with the F10 binding, the frame gate, which events reach the engine, the
// cursor rule, the font scale, the warning overlay and the demo window's close button. The
// pointer and its buttons are moved by xdotool, as a user's hand would.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "framework/CVarSystem.h"
#include "framework/KeyInput.h"
#include "renderer/RenderSystem.h"
#include "sys/GLimp.h"
#include "sys/ImGuiHooks.h"
#include "sys/Sys.h"
#include "tests/support/TestHost.h"
#include "tests/window/ImGuiTestSupport.h"

namespace {

namespace hooks = Q8::ImGuiHooks;

// Menus of the test: a window with a text field that takes the keyboard focus.
class zxTestWindows : public zxImGuiWindows {
public:
	bool focusText = false;
	int toolDraws = 0;
	void DrawSettingsMenu() override {
		ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_Always);
		ImGui::SetNextWindowSize(ImVec2(200, 100), ImGuiCond_Always);
		ImGui::Begin("Test Menu");
		if (focusText) {
			ImGui::SetKeyboardFocusHere();
		}
		ImGui::InputText("name", text, sizeof(text));
		ImGui::End();
	}
	void OpenCloseSettingsMenu(bool) override {}
	void DrawServerBrowser() override {}
	void DrawCreateServer() override {}
	void DrawPlayerSetup() override {}
	void OpenCloseServerBrowser(bool) override {}
	void DrawToolWindows() override { toolDraws++; }

private:
	char text[64] = {};
};

class ImGuiHooksTest : public zxImGuiWindowTest {
protected:
	void SetUp() override {
		zxImGuiWindowTest::SetUp();
		imguiWindows = &windows;
	}

	zxTestWindows windows;
};

TEST_F(ImGuiHooksTest, StartsStopsAndOffersF10ToTheSettingsMenu) {
	const struct {
		const char *before;
		const char *after;
		bool message;
	} cases[] = {
		{ "", "telvo3Settings", false },
		{ "echo hello", "echo hello", true },
		{ "TELVO3SETTINGS", "TELVO3SETTINGS", false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.before);
		TestCommon().Reset();
		zxKeyInput::SetBinding(K_F10, c.before);
		Start();
		const std::string &out = TestCommon().printed;
		EXPECT_NE(out.find("Initializing ImGui\n"), std::string::npos) << out;
		EXPECT_STREQ(zxKeyInput::GetBinding(K_F10), c.after);
		const std::string line = std::string("... the F10 key is already bound to '") + c.before +
								 "', otherwise it could be used to open the telvo3 Settings Menu\n";
		EXPECT_EQ(out.find(line) != std::string::npos, c.message) << out;
		GLimp_Shutdown();
		EXPECT_NE(TestCommon().printed.find("Shutting down ImGui\n"), std::string::npos);
		// Nothing is left to shut down a second time.
		TestCommon().Reset();
		hooks::Shutdown();
		EXPECT_EQ(TestCommon().printed.find("Shutting down ImGui"), std::string::npos);
	}
}

TEST_F(ImGuiHooksTest, WithoutAContextNoHookReachesDearImGui) {
	// As after a failed start: nothing opens, begins, draws or takes an event.
	ASSERT_EQ(ImGui::GetCurrentContext(), nullptr);
	hooks::OpenWindow(Q8_ImGuiWin_Demo);
	EXPECT_EQ(hooks::GetOpenWindowsMask(), 0);
	hooks::ShowWarningOverlay("nothing");
	hooks::ShowInfoOverlay("nothing");
	hooks::NewFrame();
	hooks::EndFrame();
	SDL_Event down = KeyEvent(SDL_KEYDOWN, SDLK_a);
	EXPECT_FALSE(hooks::ProcessEvent(&down));
	EXPECT_FALSE(hooks::ShouldShowCursor());
	EXPECT_FALSE(hooks::WriteUserStyle());
	EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

TEST_F(ImGuiHooksTest, FramesExistWhileWindowsAreOpenAndTwoMoreInNetworkGames) {
	Start();
	// Outside network games nothing begins a frame while no window is open.
	const int start = Frames();
	for (int i = 0; i < 3; i++) {
		SwapFrame();
	}
	EXPECT_EQ(Frames(), start);

	hooks::OpenWindow(Q8_ImGuiWin_Demo);
	EXPECT_EQ(hooks::GetOpenWindowsMask(), Q8_ImGuiWin_Demo);
	SwapFrame();
	EXPECT_EQ(Frames(), start + 1);
	hooks::CloseWindow(Q8_ImGuiWin_Demo);
	EXPECT_EQ(hooks::GetOpenWindowsMask(), 0);
	const int closed = Frames();
	for (int i = 0; i < 5; i++) {
		NetworkFrame();
	}
	EXPECT_EQ(Frames(), closed + 2);

	// An editor bit draws the editors once per frame.
	hooks::OpenWindow(Q8_ImGuiWin_LightEditor);
	hooks::OpenWindow(Q8_ImGuiWin_SoundEditor);
	SwapFrame();
	EXPECT_EQ(windows.toolDraws, 1);
}

TEST_F(ImGuiHooksTest, WithoutAWindowEveryEventReachesTheEngine) {
	Start();
	const Uint32 types[] = { SDL_KEYDOWN, SDL_KEYUP, SDL_MOUSEBUTTONDOWN, SDL_MOUSEMOTION, SDL_MOUSEWHEEL,
							 SDL_TEXTINPUT, SDL_CONTROLLERBUTTONDOWN };
	for (Uint32 type : types) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = type;
		EXPECT_FALSE(hooks::ProcessEvent(&ev)) << type;
	}
	EXPECT_FALSE(hooks::ShouldShowCursor());
}

TEST_F(ImGuiHooksTest, KeysPressedInAFocusedTextFieldStayThereButFunctionKeysAndReleases) {
	Start();
	windows.focusText = true;
	hooks::OpenWindow(Q8_ImGuiWin_Settings);
	for (int i = 0; i < 3; i++) {
		SwapFrame();
	}
	windows.focusText = false;
	ASSERT_TRUE(ImGui::GetIO().WantCaptureKeyboard);
	ASSERT_TRUE(ImGui::GetIO().WantTextInput);
	SDL_Event down = KeyEvent(SDL_KEYDOWN, SDLK_a);
	EXPECT_TRUE(hooks::ProcessEvent(&down));
	for (SDL_Keycode key = SDLK_F1; key <= SDLK_F12; key++) {
		SDL_Event f = KeyEvent(SDL_KEYDOWN, key);
		EXPECT_FALSE(hooks::ProcessEvent(&f)) << SDL_GetKeyName(key);
	}
	SDL_Event up = KeyEvent(SDL_KEYUP, SDLK_a);
	EXPECT_FALSE(hooks::ProcessEvent(&up));
	SDL_Event text;
	memset(&text, 0, sizeof(text));
	text.type = SDL_TEXTINPUT;
	strcpy(text.text.text, "a");
	EXPECT_TRUE(hooks::ProcessEvent(&text));
	// Capture mode hands everything on.
	hooks::SetKeyBindMode(true);
	EXPECT_FALSE(hooks::ProcessEvent(&down));
	hooks::SetKeyBindMode(false);
}

TEST_F(ImGuiHooksTest, TheRightButtonHeldOverTheGameTurnsTheViewWithTheCursorHidden) {
	if (!HaveXdotool()) {
		GTEST_SKIP() << "no xdotool";
	}
	Start();
	hooks::OpenWindow(Q8_ImGuiWin_Settings);
	SwapFrame();
	// Over the game, away from the menu at the top left.
	MovePointer(500, 400);
	SwapFrame();
	EXPECT_TRUE(hooks::ShouldShowCursor());
	Xdotool("mousedown 3");
	SDL_Event motion;
	memset(&motion, 0, sizeof(motion));
	motion.type = SDL_MOUSEMOTION;
	motion.motion.x = 510;
	motion.motion.y = 400;
	ASSERT_NE(SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON(SDL_BUTTON_RIGHT), 0u) << "the server kept the button";
	EXPECT_FALSE(hooks::ProcessEvent(&motion));
	EXPECT_FALSE(hooks::ShouldShowCursor());
	EXPECT_NE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouse, 0);
	Xdotool("mouseup 3");
	EXPECT_FALSE(hooks::ProcessEvent(&motion));
	EXPECT_TRUE(hooks::ShouldShowCursor());
	EXPECT_EQ(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouse, 0);
}

TEST_F(ImGuiHooksTest, TheFontFollowsTheScale) {
	Start();
	hooks::OpenWindow(Q8_ImGuiWin_Demo);
	hooks::SetScale(1.5f);
	SwapFrame();
	SwapFrame();
	EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 27.0f);
	EXPECT_STREQ(ImGui::GetIO().Fonts->Fonts[0]->ConfigData[0].Name, "ProggyVector");
	hooks::SetScale(1.0f);
	SwapFrame();
	SwapFrame();
	EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 18.0f);
	// Scales no atlas can hold stay within what Dear ImGui draws.
	hooks::SetScale(0.0f);
	SwapFrame();
	SwapFrame();
	EXPECT_GT(ImGui::GetFontSize(), 0.0f);
	hooks::SetScale(1e6f);
	SwapFrame();
	SwapFrame();
	EXPECT_LE(ImGui::GetFontSize(), 128.0f);
}

// Run with NORV_XVFB_DPI set (the display's resolution) and NORV_TEST_DPI_SCALE the scale it
// must give.
TEST_F(ImGuiHooksTest, AutomaticScaleComesFromTheDisplayUnlessTheDesktopScales) {
	const char *expected = getenv("NORV_TEST_DPI_SCALE");
	if (expected == nullptr) {
		GTEST_SKIP() << "run by the DPI tests";
	}
	Start();
	EXPECT_FLOAT_EQ(hooks::GetScale(), static_cast<float>(atof(expected)));
	// A desktop that scales windows: the window is smaller than its pixels.
	glConfig.winWidth = glConfig.vidWidth / 2.0f;
	EXPECT_FLOAT_EQ(hooks::GetScale(), 1.0f);
}

TEST_F(ImGuiHooksTest, TheWarningOverlayGoesAtAKeyAMouseTravelOrAfterFourSeconds) {
	if (!HaveXdotool()) {
		GTEST_SKIP() << "no xdotool";
	}
	Start();
	hooks::OpenWindow(Q8_ImGuiWin_Demo);
	MovePointer(600, 450);
	SwapFrame();
	SwapFrame();
	const float font = ImGui::GetFontSize();
	enum Ending { KEY, TRAVEL, TIME };
	for (Ending ending : { KEY, TRAVEL, TIME }) {
		SCOPED_TRACE(ending);
		MovePointer(600, 450);
		SwapFrame();
		hooks::ShowWarningOverlay("careful");
		SwapFrame();
		ASSERT_NE(DrawnWindow("WarningOverlay"), nullptr);
		// A little travel keeps it.
		MovePointer(600 - 2 * font, 450);
		SwapFrame();
		ASSERT_NE(DrawnWindow("WarningOverlay"), nullptr);
		if (ending == KEY) {
			SDL_Event down = KeyEvent(SDL_KEYDOWN, SDLK_SPACE);
			hooks::ProcessEvent(&down);
		} else if (ending == TRAVEL) {
			MovePointer(600 - 5 * font, 450);
		} else {
			sleep(4);
			SDL_Delay(200);
		}
		SwapFrame();
		EXPECT_EQ(DrawnWindow("WarningOverlay"), nullptr);
	}
}

TEST_F(ImGuiHooksTest, ClosingTheDemoWindowClearsItsBit) {
	if (!HaveXdotool()) {
		GTEST_SKIP() << "no xdotool";
	}
	Start();
	hooks::OpenWindow(Q8_ImGuiWin_Demo);
	hooks::OpenWindow(Q8_ImGuiWin_Settings);
	SwapFrame();
	SwapFrame();
	// The demo opens beside a wider screen than this one: bring it in.
	ImGui::SetWindowPos("Dear ImGui Demo", ImVec2(220, 20));
	ImGui::SetWindowSize("Dear ImGui Demo", ImVec2(400, 400));
	SwapFrame();
	ImGuiWindow *demo = DrawnWindow("Dear ImGui Demo");
	ASSERT_NE(demo, nullptr);
	// The close button sits at the right end of the title bar.
	const ImGuiStyle &style = ImGui::GetStyle();
	const float size = ImGui::GetFontSize();
	const float x = demo->Pos.x + demo->Size.x - style.FramePadding.x - size * 0.5f;
	const float y = demo->Pos.y + style.FramePadding.y + size * 0.5f;
	Click(x, y);
	EXPECT_EQ(hooks::GetOpenWindowsMask(), Q8_ImGuiWin_Settings);
}

TEST_F(ImGuiHooksTest, AUserThemeWithoutAFileKeepsTheNorvTheme) {
	cvarSystem->SetCVarInteger("imgui_style", 2);
	Start();
	const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
	EXPECT_FLOAT_EQ(bg.x, 0.14f);
	EXPECT_FLOAT_EQ(bg.y, 0.14f);
	EXPECT_FLOAT_EQ(bg.z, 0.16f);
	EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowRounding, 7.0f);
	EXPECT_FLOAT_EQ(hooks::GetImGuiStyle(hooks::User).WindowRounding, 7.0f);
	// The default theme on request.
	hooks::SetImGuiStyle(hooks::ImGui_Default);
	EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowRounding, ImGuiStyle().WindowRounding);
	// Written and read back on the next start, the user theme is what was current.
	ImGui::GetStyle().WindowRounding = 2.0f;
	EXPECT_TRUE(hooks::WriteUserStyle());
	GLimp_Shutdown();
	Start();
	EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowRounding, 2.0f);
	// Missing folder: the warning, and false.
	cvarSystem->SetCVarString("fs_configpath", (configFolder + "/missing").c_str());
	TestCommon().Reset();
	EXPECT_FALSE(hooks::WriteUserStyle());
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], "Couldn't write ImGui userstyle!\n");
}

} // namespace
