// The script editor in the engine's ImGui hooks on a real window, for a driver that types
// and clicks as a user would (tests/editors/editor_host_test.py): the editor opens on
// script/test.script of a scratch base folder, the program prints where its text and its
// "OK" button are on the screen, runs frames until the save lands under fs_devpath or the
// time is up, and prints what it printed meanwhile and both copies of the file.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/GameInterface.h"
#include "tests/support/ScratchFileSystem.h"
#include "tests/support/TestHost.h"
#include "tests/window/ImGuiTestSupport.h"
#include "tools/imgui/ImGuiTools.h"
#include "zxlib/Dict.h"

namespace {

std::string ReadAll(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// The fixture's window, large enough for the editor's 800 x 600 text and its buttons.
class EditorHost : public zxImGuiWindowTest {
protected:
	void StartLarge() {
		ASSERT_TRUE(GLimp_Init(Windowed(1024, 768))) << TestCommon().printed;
		SDL_Window *window = SDL_GL_GetCurrentWindow();
		// The cursor free and text input on, as the platform layer leaves them for ImGui.
		GLimp_GrabInput(GRAB_ENABLETEXTINPUT);
		SDL_RaiseWindow(window);
		SDL_SetWindowInputFocus(window);
		for (int i = 0; i < 50 && SDL_GetKeyboardFocus() != window; i++) {
			SDL_PumpEvents();
			SDL_Delay(10);
		}
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
	}
};

TEST_F(EditorHost, TheScriptEditorSavesWhatIsTypedUnderTheDevelopmentPath) {
	zxScratchFileSystem fs;
	fs.Add("editors/script.def", "keywords { { \"sys\", ( 1, 2, 3 ), \"the system\" } }");
	fs.Add("editors/gui.def", "keywords { { \"windowDef\", ( 1, 2, 3 ), \"a window\" } }");
	fs.Add("script/vesk_events.script", "scriptEvent void wait( float seconds );\n");
	const std::string base = fs.Add("script/test.script", "void main() {\n}\n");
	const std::string dev = fs.Root() + "/dev";
	cvarSystem->SetCVarString("fs_devpath", dev.c_str());
	StartLarge();
	zxGameEditNone none;
	zxGameEdit *savedGameEdit = gameEdit;
	gameEdit = &none;

	zxDict args;
	args.Set("script", "script/test.script");
	ImGuiTools::ScriptEditorInit(&args);
	for (int i = 0; i < 4; i++) {
		SwapFrame();
	}
	ImGuiWindow *editor = nullptr;
	for (ImGuiWindow *w : GImGui->Windows) {
		if (w->Active && w->ParentWindow == nullptr && strstr(w->Name, "###ScriptEditor") != nullptr) {
			editor = w;
		}
	}
	ASSERT_NE(editor, nullptr);
	ImGui::SetWindowPos(editor->Name, ImVec2(0.0f, 0.0f));
	for (int i = 0; i < 2; i++) {
		SwapFrame();
	}
	ImGuiWindow *text = nullptr;
	for (ImGuiWindow *w : GImGui->Windows) {
		if (w->Active && w->ParentWindow == editor && (w->Flags & ImGuiWindowFlags_ChildWindow) != 0 &&
			strstr(w->Name, "AutoComplete") == nullptr && strstr(w->Name, "FuncParm") == nullptr) {
			text = w;
		}
	}
	ASSERT_NE(text, nullptr);
	// "OK" begins the second row of buttons below the text.
	const ImGuiStyle &style = ImGui::GetStyle();
	const ImVec2 okSize(ImGui::CalcTextSize("OK").x + style.FramePadding.x * 2.0f, ImGui::GetFrameHeight());
	const float okX = text->Pos.x + okSize.x * 0.5f;
	const float okY = text->Pos.y + text->Size.y + style.ItemSpacing.y * 2.0f + okSize.y * 1.5f;
	int sx = 0, sy = 0;
	ScreenPoint(text->Pos.x + text->Size.x * 0.5f, text->Pos.y + text->Size.y * 0.5f, &sx, &sy);
	printf("text-area %d %d\n", sx, sy);
	ScreenPoint(okX, okY, &sx, &sy);
	printf("editor %.0f %.0f %.0f %.0f\n", editor->Pos.x, editor->Pos.y, editor->Size.x, editor->Size.y);
	printf("ok-button %d %d\n", sx, sy);
	fflush(stdout);

	const std::string saved = dev + "/base/script/test.script";
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
	while (std::chrono::steady_clock::now() < end && !std::filesystem::exists(saved)) {
		SDL_Event ev;
		while (SDL_PollEvent(&ev)) {
			Q8::ImGuiHooks::ProcessEvent(&ev);
		}
		glClear(GL_COLOR_BUFFER_BIT);
		SwapFrame();
		GLimp_SwapBuffers();
		SDL_Delay(10);
	}
	for (int i = 0; i < 4; i++) {
		SwapFrame();
	}
	printf("printed:\n%s", TestCommon().printed.c_str());
	printf("dev-file:\n%s\nbase-file:\n%s\nend\n", ReadAll(saved).c_str(), ReadAll(base).c_str());
	fflush(stdout);
	gameEdit = savedGameEdit;
	cvarSystem->SetCVarString("fs_devpath", "");
}

} // namespace
