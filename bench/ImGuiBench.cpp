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
#include "framework/Telvo3ServerBrowser.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/ServerScan.h"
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

// 1000 scanned servers, as an internet list fills the browser.
const int SERVERS = 1000;

void FillScan() {
	zxServerScan &scan = zxAsyncNetwork::client.serverList;
	if (scan.Num() == SERVERS) {
		return;
	}
	scan.Clear();
	for (int i = 0; i < SERVERS; i++) {
		networkServer_t server;
		server.serverInfo.Set("si_name", va("Server %d", (i * 7919) % SERVERS));
		server.serverInfo.Set("si_map", va("game/map%d", i % 12));
		server.serverInfo.Set("si_gametype", "Deathmatch");
		server.serverInfo.Set("si_maxplayers", "8");
		server.clients = i % 9;
		server.ping = 20 + i % 80;
		server.adr.type = NA_IP;
		server.adr.ip[0] = 10;
		server.adr.ip[2] = static_cast<unsigned char>(i >> 8);
		server.adr.ip[3] = static_cast<unsigned char>(i);
		server.adr.port = 27719;
		scan.Append(server);
	}
	zxBench::AtShutdown([] { zxAsyncNetwork::client.serverList.Clear(); });
}

void BM_BrowserFrame(benchmark::State &state) {
	TheScreen();
	FillScan();
	Telvo3Browser::showServerBrowserWindow = true;
	Telvo3Browser::g_selectedServer = 3;
	// Shows the servers and maps that hold a 1: about a third of the list.
	zxStr::Copynz(Telvo3Browser::g_filterBuf, "1", sizeof(Telvo3Browser::g_filterBuf));
	for (auto _ : state) {
		ImGui::NewFrame();
		Com_DrawTelvo3ServerBrowser();
		ImGui::Render();
		drawLists += ImGui::GetDrawData()->CmdListsCount;
	}
	Telvo3Browser::showServerBrowserWindow = false;
	benchmark::DoNotOptimize(drawLists);
}

void BM_PlainTableFrame(benchmark::State &state) {
	TheScreen();
	FillScan();
	const zxServerScan &scan = zxAsyncNetwork::client.serverList;
	for (auto _ : state) {
		ImGui::NewFrame();
		ImGui::SetNextWindowSize(ImVec2(1270, 650), ImGuiCond_Always);
		ImGui::Begin("Plain table");
		if (ImGui::BeginTable("plain", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
			for (int i = 0; i < scan.Num(); i++) {
				const networkServer_t &server = scan[i];
				ImGui::TableNextRow();
				ImGui::TableNextColumn();
				ImGui::TextUnformatted(server.serverInfo.GetString("si_name"));
				ImGui::TableNextColumn();
				ImGui::Text("%d/%d", server.clients, 8);
				ImGui::TableNextColumn();
				ImGui::Text("%d ms", server.ping);
				ImGui::TableNextColumn();
				ImGui::TextUnformatted(server.serverInfo.GetString("si_gametype"));
				ImGui::TableNextColumn();
				ImGui::TextUnformatted(server.serverInfo.GetString("si_map"));
			}
			ImGui::EndTable();
		}
		ImGui::End();
		ImGui::Render();
		drawLists += ImGui::GetDrawData()->CmdListsCount;
	}
	benchmark::DoNotOptimize(drawLists);
}

} // namespace

BENCHMARK(BM_BrowserFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTableFrame)->Unit(benchmark::kMicrosecond);
NORV_BENCH_RATIO(BM_BrowserFrame, BM_PlainTableFrame);

BENCHMARK(BM_HooksFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImGuiBareFrame)->Unit(benchmark::kMicrosecond);
NORV_BENCH_RATIO(BM_HooksFrame, BM_ImGuiBareFrame);
