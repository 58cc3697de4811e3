// The server browser window: the scan's list in a table with a filter, the selected server's
// details and level shot, joining by a click, by the details' button or by a typed address,
// and the menu that rescans, stops, clears and opens the create-server and player-setup
// windows.

#include "framework/Telvo3ServerBrowser.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/ServerScan.h"
#include "renderer/Image.h"
#include "sys/ImGuiHooks.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Str.h"

#if !defined(NORV_DEDICATED)
#include <imgui.h>
#endif

namespace Telvo3Browser {

bool showServerBrowserWindow = false;
bool showcreateServerWindow = false;
bool showplayerSetupwindow = false;
double lastMasterServerRefreshTime = -1000000000.0;
int g_selectedServer = -1;
char connect_addr[64] = {};
char g_filterBuf[128] = {};

bool IsConnectAddress(const char *address) {
	if (address == nullptr || address[0] == '\0') {
		return false;
	}
	for (const char *c = address; *c != '\0'; c++) {
		const unsigned char ch = static_cast<unsigned char>(*c);
		const bool allowed = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
							 ch == '.' || ch == ':' || ch == '-' || ch == '_';
		if (!allowed) {
			return false;
		}
	}
	return true;
}

} // namespace Telvo3Browser

#if defined(NORV_DEDICATED)

void Com_Telvo3ServerBrowser_f(const zxCmdArgs &) {
	common->Warning("Dear ImGui is disabled in this build, so the server browser menu is not available!");
}

void Com_OpenCloseTelvo3ServerBrowser(bool) {}

void Com_DrawTelvo3ServerBrowser() {}

#else

using namespace Telvo3Browser;

namespace {

zxServerScan &Scan() {
	return zxAsyncNetwork::client.serverList;
}

void StartScan() {
	if (cvarSystem->GetCVarBool("net_LANServer")) {
		zxAsyncNetwork::client.GetLANServers();
	} else {
		zxAsyncNetwork::client.GetNETServers();
	}
}

// Queued quoted: the address is one argument of "connect" whatever it holds.
void QueueConnect(const char *address) {
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, va("connect \"%s\"\n", address));
}

void ConnectToServer(const networkServer_t &srv) {
	QueueConnect(Sys_NetAdrToString(srv.adr));
}

void CloseBrowser() {
	Q8::ImGuiHooks::CloseWindow(Q8_ImGuiWin_ServerBrowser);
}

bool HasSelection() {
	return g_selectedServer >= 0 && g_selectedServer < Scan().Num();
}

} // namespace

namespace Telvo3Browser {

const char *ServerName(const networkServer_t &server) {
	const char *name = server.serverInfo.GetString("si_name");
	return name[0] != '\0' ? name : Sys_NetAdrToString(server.adr);
}

const char *ServerGame(const networkServer_t &server) {
	const char *game = server.serverInfo.GetString("si_game");
	return game[0] != '\0' ? game : server.serverInfo.GetString("si_gametype");
}

int MaxPlayers(const networkServer_t &server) {
	return atoi(server.serverInfo.GetString("si_maxplayers", "0"));
}

bool PassesFilter(const networkServer_t &server) {
	if (g_filterBuf[0] == '\0') {
		return true;
	}
	zxStr filter = g_filterBuf;
	filter.ToLower();
	zxStr name = ServerName(server);
	name.ToLower();
	zxStr map = server.serverInfo.GetString("si_map");
	map.ToLower();
	return strstr(name.c_str(), filter.c_str()) != nullptr || strstr(map.c_str(), filter.c_str()) != nullptr;
}

} // namespace Telvo3Browser

namespace {

void DrawMenu() {
	if (!ImGui::BeginMenuBar()) {
		return;
	}
	if (ImGui::BeginMenu("Server")) {
		if (ImGui::MenuItem("Player Setup")) {
			Com_OpenTelvo3PlayerSetup();
		}
		ImGui::Separator();
		bool lan = cvarSystem->GetCVarBool("net_LANServer");
		if (ImGui::Checkbox("LAN", &lan)) {
			cvarSystem->SetCVarBool("net_LANServer", lan);
			StartScan();
		}
		const double since = ImGui::GetTime() - lastMasterServerRefreshTime;
		if (since < 30.0) {
			const int left = static_cast<int>(std::ceil(30.0 - since));
			ImGui::MenuItem(va("Can't Refresh Again (%ds)", left), nullptr, false, false);
		} else if (ImGui::MenuItem("Refresh List")) {
			lastMasterServerRefreshTime = ImGui::GetTime();
			StartScan();
		}
		if (ImGui::MenuItem("Stop Searching")) {
			Scan().SetState(IDLE);
		}
		if (ImGui::MenuItem("Clear List")) {
			Scan().Clear();
			g_selectedServer = -1;
		}
		ImGui::Separator();
		if (ImGui::MenuItem("Create Server")) {
			Com_OpenTelvo3CreateServer();
		}
		ImGui::EndMenu();
	}
	ImGui::EndMenuBar();
}

void DrawConnectPopup() {
	if (!ImGui::BeginPopupModal("Connect to...", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		return;
	}
	ImGui::TextWrapped("Enter IP / hostname (optional :port):");
	const bool entered = ImGui::InputTextWithHint("##connectaddr", "192.168.0.2:27666", connect_addr,
												  sizeof(connect_addr), ImGuiInputTextFlags_EnterReturnsTrue);
	const bool connect = ImGui::Button("Connect");
	ImGui::SameLine();
	const bool cancel = ImGui::Button("Cancel");
	if ((connect || entered) && connect_addr[0] != '\0') {
		if (IsConnectAddress(connect_addr)) {
			QueueConnect(connect_addr);
			CloseBrowser();
			ImGui::CloseCurrentPopup();
		} else {
			Q8::ImGuiHooks::ShowWarningOverlay("Invalid server address");
		}
	}
	if (cancel) {
		ImGui::CloseCurrentPopup();
	}
	ImGui::EndPopup();
}

void DrawServerList() {
	zxServerScan &scan = Scan();
	ImGui::BeginChild("server_list", ImVec2(0, 0), true);
	ImGui::Text("Found: %d servers", scan.Num());
	const ImGuiStyle &style = ImGui::GetStyle();
	const float button = ImGui::CalcTextSize("Connect...").x + 2.0f * style.FramePadding.x;
	ImGui::SameLine();
	float field = ImGui::GetContentRegionAvail().x - button - style.ItemSpacing.x;
	field = field < 80.0f ? 80.0f : (field > 200.0f ? 200.0f : field);
	const float start = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - button - style.ItemSpacing.x - field;
	if (start > ImGui::GetCursorPosX()) {
		ImGui::SetCursorPosX(start);
	}
	if (ImGui::Button("Connect...")) {
		if (HasSelection()) {
			zxStr::Copynz(connect_addr, Sys_NetAdrToString(scan[g_selectedServer].adr), sizeof(connect_addr));
		}
		ImGui::OpenPopup("Connect to...");
	}
	DrawConnectPopup();
	ImGui::SameLine();
	ImGui::SetNextItemWidth(field);
	ImGui::InputTextWithHint("##filterinput", "Map Name...", g_filterBuf, sizeof(g_filterBuf));
	ImGui::Separator();

	const ImGuiTableFlags flags = ImGuiTableFlags_Sortable | ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_RowBg |
								  ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit;
	if (ImGui::BeginTable("server_table", 5, flags)) {
		ImGui::TableSetupColumn("Server Name", 0, 0.0f, SORT_SERVERNAME);
		ImGui::TableSetupColumn("Players", 0, 0.0f, SORT_PLAYERS);
		ImGui::TableSetupColumn("Ping", 0, 0.0f, SORT_PING);
		ImGui::TableSetupColumn("Game", 0, 0.0f, SORT_GAME);
		ImGui::TableSetupColumn("Map", 0, 0.0f, SORT_MAP);
		ImGui::TableHeadersRow();
		if (ImGuiTableSortSpecs *specs = ImGui::TableGetSortSpecs()) {
			if (specs->SpecsDirty && specs->SpecsCount > 0) {
				scan.SetSorting(static_cast<serverSort_t>(specs->Specs[0].ColumnUserID));
			}
			specs->SpecsDirty = false;
		}
		for (int i = 0; i < scan.Num(); i++) {
			const networkServer_t &server = scan[i];
			if (!PassesFilter(server)) {
				continue;
			}
			// Names come from the servers: each row has its own identity and no text is a format.
			ImGui::PushID(i);
			ImGui::TableNextRow();
			ImGui::TableNextColumn();
			const bool selected = i == g_selectedServer;
			if (ImGui::Selectable("##row", selected, ImGuiSelectableFlags_SpanAllColumns)) {
				if (selected) {
					ConnectToServer(server);
					CloseBrowser();
				}
				g_selectedServer = i;
			}
			ImGui::SameLine();
			ImGui::TextUnformatted(ServerName(server));
			ImGui::TableNextColumn();
			ImGui::Text("%d/%d", server.clients, MaxPlayers(server));
			ImGui::TableNextColumn();
			ImGui::Text("%d ms", server.ping);
			ImGui::TableNextColumn();
			ImGui::TextUnformatted(ServerGame(server));
			ImGui::TableNextColumn();
			ImGui::TextUnformatted(server.serverInfo.GetString("si_map"));
			ImGui::PopID();
		}
		ImGui::EndTable();
	}
	ImGui::EndChild();
}

void DrawLevelShot(const networkServer_t &server) {
	char path[1024] = {};
	const char *map = server.serverInfo.GetString("si_map");
	unsigned int texture = 0;
	if (map[0] != '\0' && fileSystem != nullptr && R_LevelShotTexture != nullptr) {
		fileSystem->FindMapScreenshot(map, path, sizeof(path));
		texture = path[0] != '\0' ? R_LevelShotTexture(path) : 0;
	}
	if (texture == 0) {
		ImGui::TextUnformatted("No preview available");
		return;
	}
	ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), ImVec2(320, 180), ImVec2(0, 0),
				 ImVec2(1, 1));
}

void DrawDetails() {
	zxServerScan &scan = Scan();
	ImGui::BeginChild("server_details", ImVec2(0, 0), true);
	if (!HasSelection()) {
		ImGui::TextWrapped("No server selected");
		ImGui::EndChild();
		return;
	}
	const networkServer_t &server = scan[g_selectedServer];
	ImGui::Columns(2, "server_details_cols", false);
	ImGui::SetColumnWidth(1, 340.0f);
	ImGui::BeginGroup();
	ImGui::Text("Name: %s", ServerName(server));
	ImGui::Text("Address: %s", Sys_NetAdrToString(server.adr));
	ImGui::Text("Map: %s", server.serverInfo.GetString("si_map"));
	ImGui::Text("Game: %s", ServerGame(server));
	ImGui::Text("Players: %d/%d", server.clients, MaxPlayers(server));
	ImGui::Text("Ping: %d ms", server.ping);
	ImGui::EndGroup();
	ImGui::NextColumn();
	DrawLevelShot(server);
	ImGui::Columns(1);
	ImGui::Separator();
	if (ImGui::Button("Connect")) {
		console->Close();
		ConnectToServer(server);
		CloseBrowser();
	}
	ImGui::SameLine();
	if (ImGui::Button("Copy Address")) {
		Sys_SetClipboardData(Sys_NetAdrToString(server.adr));
	}
	ImGui::SameLine();
	if (ImGui::Button("Remove")) {
		scan.RemoveServer(g_selectedServer);
		g_selectedServer = -1;
		ImGui::EndChild();
		return;
	}
	ImGui::Separator();
	ImGui::TextUnformatted("Server Info:");
	for (const char *key : { "si_name", "si_map", "si_game", "si_maxplayers", "si_gametype", "si_pure", "si_usePass",
							 "si_serverURL" }) {
		const char *value = server.serverInfo.GetString(key);
		if (value[0] != '\0') {
			ImGui::Text("%-16s: %s", key, value);
		}
	}
	if (server.clients > 0) {
		ImGui::Separator();
		ImGui::TextUnformatted("Players:");
		const int count = server.clients < 32 ? server.clients : 32;
		for (int p = 0; p < count; p++) {
			if (server.nickname[p][0] != '\0') {
				char name[33];
				zxStr::Copynz(name, server.nickname[p], sizeof(name));
				ImGui::BulletText("%s (%d ms)", name, server.pings[p]);
			}
		}
	}
	ImGui::EndChild();
}

} // namespace

void Com_Telvo3ServerBrowser_f(const zxCmdArgs &) {
	Q8::ImGuiHooks::ToggleWindow(Q8_ImGuiWin_ServerBrowser);
}

void Com_OpenCloseTelvo3ServerBrowser(bool open) {
	showServerBrowserWindow = open;
	if (open) {
		StartScan();
	}
}

void Com_DrawTelvo3ServerBrowser() {
	if (!showServerBrowserWindow) {
		showcreateServerWindow = false;
		showplayerSetupwindow = false;
		CloseBrowser();
		return;
	}
	Scan().RunFrame();
	ImGui::SetNextWindowSizeConstraints(ImVec2(1270, 650), ImVec2(FLT_MAX, FLT_MAX));
	ImGui::SetNextWindowSize(ImVec2(900, 480), ImGuiCond_FirstUseEver);
	const ImGuiWindowFlags flags =
		ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoBringToFrontOnFocus;
	if (ImGui::Begin("Server Browser", &showServerBrowserWindow, flags)) {
		DrawMenu();
		ImGui::Columns(2, nullptr, true);
		DrawServerList();
		ImGui::NextColumn();
		DrawDetails();
		ImGui::Columns(1);
	}
	ImGui::End();
	if (!showServerBrowserWindow) {
		showcreateServerWindow = false;
		showplayerSetupwindow = false;
		CloseBrowser();
	}
}

#endif
