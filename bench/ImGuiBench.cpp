// A Dear ImGui frame with the demo window open, run under tests/support/with-xvfb: through
// the hooks' NewFrame and EndFrame, with the OpenGL2 draw replaced by counting the draw
// lists (BM_HooksFrame), against Dear ImGui's own NewFrame, ShowDemoWindow and Render on the
// same context (BM_ImGuiBareFrame). What the hooks add is the back ends' frame starts, the
// cursor rule, the overlays and the OpenGL state hand-over.

#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/KeyInput.h"
#include "renderer/RenderSystem.h"
#include "sys/ImGuiHooks.h"

namespace {

long drawLists = 0;

void CountDrawLists(ImDrawData *data) {
	drawLists += data->CmdListsCount;
}

// The window, its context and the hooks over them, started once.
struct Screen {
	std::string config;
	Screen() {
		if (getenv("DISPLAY") == nullptr) {
			fprintf(stderr, "run under tests/support/with-xvfb\n");
			exit(1);
		}
		cvarSystem->Init();
		zxCVar::RegisterStaticVars();
		zxKeyInput::Init();
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-imguibench-XXXXXX").string();
		config = mkdtemp(&tmpl[0]);
		cvarSystem->SetCVarString("fs_configpath", config.c_str());
		SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
		SDL_Init(SDL_INIT_VIDEO);
		SDL_Window *window = SDL_CreateWindow("bench", 0, 0, 1024, 768, SDL_WINDOW_OPENGL);
		SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
		if (context == nullptr || !Q8::ImGuiHooks::Init(window, context)) {
			fprintf(stderr, "no window: %s\n", SDL_GetError());
			exit(1);
		}
		Q8::ImGuiHooks::renderDrawData = CountDrawLists;
		Q8::ImGuiHooks::OpenWindow(Q8_ImGuiWin_Demo);
		// The font atlas and the layout of the first frames.
		for (int i = 0; i < 3; i++) {
			Q8::ImGuiHooks::NewFrame();
			Q8::ImGuiHooks::EndFrame();
		}
		zxBench::AtShutdown([this] {
			Q8::ImGuiHooks::Shutdown();
			std::error_code ec;
			std::filesystem::remove_all(config, ec);
		});
	}
};

Screen &TheScreen() {
	static Screen screen;
	return screen;
}

void BM_HooksFrame(benchmark::State &state) {
	TheScreen();
	for (auto _ : state) {
		Q8::ImGuiHooks::NewFrame();
		Q8::ImGuiHooks::EndFrame();
	}
	benchmark::DoNotOptimize(drawLists);
}

void BM_ImGuiBareFrame(benchmark::State &state) {
	TheScreen();
	for (auto _ : state) {
		ImGui::NewFrame();
		ImGui::ShowDemoWindow();
		ImGui::Render();
		drawLists += ImGui::GetDrawData()->CmdListsCount;
	}
	benchmark::DoNotOptimize(drawLists);
}

} // namespace

BENCHMARK(BM_HooksFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImGuiBareFrame)->Unit(benchmark::kMicrosecond);
NORV_BENCH_RATIO(BM_HooksFrame, BM_ImGuiBareFrame);
