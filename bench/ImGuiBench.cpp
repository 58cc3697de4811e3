// A Dear ImGui frame with the demo window open, run under tests/support/with-xvfb: through
// the hooks' NewFrame and EndFrame, with the OpenGL2 draw replaced by counting the draw
// lists (BM_HooksFrame), against Dear ImGui's own NewFrame, ShowDemoWindow and Render on the
// same context (BM_ImGuiBareFrame). What the hooks add is the back ends' frame starts, the
// cursor rule, the overlays and the OpenGL state hand-over. And the settings menu's window on
// its "Control Bindings" tab, 3 columns over every row (BM_BindingsTabFrame), against the
// demo window alone through the same hooks (BM_DemoWindowFrame). The pointer is off the
// settings window, so the tab's rows are replayed from the frame before (sys/ImGuiReplay.h).

#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/DeclEntityDef.h"
#include "framework/Telvo3ServerBrowser.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/ServerScan.h"
#include "framework/KeyInput.h"
#include "renderer/RenderSystem.h"
#include "sys/ImGuiHooks.h"
#include "sys/Telvo3SettingsMenu.h"
#include "sys/Telvo3SettingsMenuLocal.h"
#include "tests/support/ForwardingDeclManager.h"

namespace {

long drawLists = 0;

void CountDrawLists(ImDrawData *data) {
	drawLists += data->CmdListsCount;
}

// The player of the shipped definitions with three weapons, for the tab's weapon rows.
class PlayerDefs : public zxForwardingDeclManager {
public:
	PlayerDefs() {
		Def("player_dako", { { "def_weapon0", "weapon_fists" }, { "def_weapon1", "weapon_pistol" } });
		Def("player_dako_mp", { { "def_weapon2", "weapon_shotgun" } });
		Def("weapon_fists", { { "weaponname", "#str_00100" } });
		Def("weapon_pistol", { { "weaponname", "Pistol" } });
		Def("weapon_shotgun", { { "weaponname", "Shotgun" } });
	}
	const zxDecl *FindType(declType_t, const char *name, bool) override {
		const auto it = defs.find(name);
		return it == defs.end() ? nullptr : it->second.get();
	}

private:
	void Def(const char *name, std::initializer_list<std::pair<const char *, const char *>> keys) {
		std::unique_ptr<zxDeclEntityDef> def(new zxDeclEntityDef);
		for (const auto &kv : keys) {
			def->dict.Set(kv.first, kv.second);
		}
		defs[name] = std::move(def);
	}
	std::map<std::string, std::unique_ptr<zxDeclEntityDef>> defs;
};

// The settings menu as the client draws it.
class MenuWindows : public zxImGuiWindows {
public:
	void DrawSettingsMenu() override { Com_DrawTelvo3SettingsMenu(); }
	void OpenCloseSettingsMenu(bool open) override { Com_OpenCloseTelvo3SettingsMenu(open); }
	void DrawServerBrowser() override {}
	void DrawCreateServer() override {}
	void DrawPlayerSetup() override {}
	void OpenCloseServerBrowser(bool) override {}
	void DrawToolWindows() override {}
};

// The window, its context and the hooks over them, started once.
struct Screen {
	std::string config;
	std::unique_ptr<PlayerDefs> defs{ new PlayerDefs };
	MenuWindows windows;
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
		cvarSystem->SetCVarInteger("imgui_numBindingColumns", 3);
		declManager = defs.get();
		imguiWindows = &windows;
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
			std::vector<Telvo3Settings::BindingEntry>().swap(Telvo3Settings::bindingEntries);
			declManager = &declManagerLocal;
			defs.reset();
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

// Only the window (or windows) of the mask open, their layout settled.
void Show(int mask) {
	for (int bit = 1; bit <= Q8_ImGuiWin_PDAEditor; bit <<= 1) {
		if ((mask & bit) != 0) {
			Q8::ImGuiHooks::OpenWindow(static_cast<Q8ImGuiWindow>(bit));
		} else {
			Q8::ImGuiHooks::CloseWindow(static_cast<Q8ImGuiWindow>(bit));
		}
	}
	for (int i = 0; i < 3; i++) {
		Q8::ImGuiHooks::NewFrame();
		Q8::ImGuiHooks::EndFrame();
	}
}

void HooksFrames(benchmark::State &state, int mask) {
	TheScreen();
	Show(mask);
	for (auto _ : state) {
		Q8::ImGuiHooks::NewFrame();
		Q8::ImGuiHooks::EndFrame();
	}
	benchmark::DoNotOptimize(drawLists);
	Show(Q8_ImGuiWin_Demo);
}

// The first tab is the one shown at opening.
void BM_BindingsTabFrame(benchmark::State &state) {
	HooksFrames(state, Q8_ImGuiWin_Settings);
}

void BM_DemoWindowFrame(benchmark::State &state) {
	HooksFrames(state, Q8_ImGuiWin_Demo);
}

} // namespace

BENCHMARK(BM_BrowserFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTableFrame)->Unit(benchmark::kMicrosecond);
NORV_BENCH_RATIO(BM_BrowserFrame, BM_PlainTableFrame);

BENCHMARK(BM_HooksFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImGuiBareFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BindingsTabFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DemoWindowFrame)->Unit(benchmark::kMicrosecond);
NORV_BENCH_RATIO(BM_HooksFrame, BM_ImGuiBareFrame);
NORV_BENCH_RATIO(BM_BindingsTabFrame, BM_DemoWindowFrame);
