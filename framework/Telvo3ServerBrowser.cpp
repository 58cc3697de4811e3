// The server browser window: the scan's list in a table with a filter, the selected server's
// details and level shot, joining by a click, by the details' button or by a typed address,
// and the menu that rescans, stops, clears and opens the create-server window (the settings
// of a network game, the maps declared for its game type, "SpawnServer") and the
// player-setup window (name, data rate, model, weapon options).

#include "framework/Telvo3ServerBrowser.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/DeclEntityDef.h"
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
// Far enough in the past that the 30-second hold in DrawMenu has already run out when the menu is
// first opened.
double lastMasterServerRefreshTime = -1000000000.0;
// A position in the scan's list, with -1 for none. The list can shrink, so test it with
// HasSelection before use.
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

// These entry points keep empty bodies so that callers need no build switch of their own.
void Com_OpenCloseTelvo3ServerBrowser(bool) {}

void Com_DrawTelvo3ServerBrowser() {}

void Com_OpenTelvo3CreateServer() {}

void Com_OpenTelvo3PlayerSetup() {}

void Com_DrawTelvo3CreateServer() {}

void Com_DrawTelvo3PlayerSetup() {}

#else

using namespace Telvo3Browser;

namespace {

// A reference to the network client's own list, so clearing, sorting or removing here changes that
// list itself.
zxServerScan &Scan() {
	return zxAsyncNetwork::client.serverList;
}

// The cvar is read at each start, so it must be written before this call for a change of LAN to
// take effect.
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

// This goes through the window hooks and leaves showServerBrowserWindow alone; that flag is
// written by Com_OpenCloseTelvo3ServerBrowser and by the window's own close button.
void CloseBrowser() {
	Q8::ImGuiHooks::CloseWindow(Q8_ImGuiWin_ServerBrowser);
}

bool HasSelection() {
	return g_selectedServer >= 0 && g_selectedServer < Scan().Num();
}

} // namespace

namespace Telvo3Browser {

// A server that gives no name is shown by its address, so its row is never blank for want of a
// name.
const char *ServerName(const networkServer_t &server) {
	const char *name = server.serverInfo.GetString("si_name");
	return name[0] != '\0' ? name : Sys_NetAdrToString(server.adr);
}

const char *ServerGame(const networkServer_t &server) {
	const char *game = server.serverInfo.GetString("si_game");
	return game[0] != '\0' ? game : server.serverInfo.GetString("si_gametype");
}

// A missing value, or text that does not start with a number, counts as 0.
int MaxPlayers(const networkServer_t &server) {
	return atoi(server.serverInfo.GetString("si_maxplayers", "0"));
}

// The filter text, already lower-cased, against the server's name and map.
static bool MatchesFilter(const networkServer_t &server, const zxStr &filter) {
	if (filter.IsEmpty()) {
		return true;
	}
	// Both texts are lower-cased copies, which together with the lower-cased filter makes the
	// search ignore case: "dm" finds the map "mp/DM1". The server's own data is not changed.
	zxStr name = ServerName(server);
	name.ToLower();
	zxStr map = server.serverInfo.GetString("si_map");
	map.ToLower();
	return strstr(name.c_str(), filter.c_str()) != nullptr || strstr(map.c_str(), filter.c_str()) != nullptr;
}

// Kept apart from the match so that the table lowers the filter once per frame and not once per
// row.
static zxStr LowerFilter() {
	zxStr filter = g_filterBuf;
	filter.ToLower();
	return filter;
}

// For a test of a single server; it lowers the filter on each call.
bool PassesFilter(const networkServer_t &server) {
	return MatchesFilter(server, LowerFilter());
}

} // namespace Telvo3Browser

namespace {

void DrawMenu() {
	// ImGui wants EndMenuBar only after a BeginMenuBar that returned true, so this return must
	// skip it. The same holds for BeginMenu and EndMenu below.
	if (!ImGui::BeginMenuBar()) {
		return;
	}
	if (ImGui::BeginMenu("Server")) {
		if (ImGui::MenuItem("Player Setup")) {
			Com_OpenTelvo3PlayerSetup();
		}
		ImGui::Separator();
		bool lan = cvarSystem->GetCVarBool("net_LANServer");
		// Switching LAN writes the cvar first and then scans at once. It neither waits for the
		// 30-second hold nor restarts it.
		if (ImGui::Checkbox("LAN", &lan)) {
			cvarSystem->SetCVarBool("net_LANServer", lan);
			StartScan();
		}
		// While the hold lasts a disabled entry shows the time left, rounded up: 12.4 seconds
		// after a refresh leave 17.6, shown as 18s. Rounding up keeps it from reading 0 while
		// still held.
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
			// The old position would otherwise point at whichever server next takes that place.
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
	// With EnterReturnsTrue the result is true only when Enter is pressed, so Enter acts like the
	// Connect button.
	const bool entered = ImGui::InputTextWithHint("##connectaddr", "192.168.0.2:27666", connect_addr,
												  sizeof(connect_addr), ImGuiInputTextFlags_EnterReturnsTrue);
	const bool connect = ImGui::Button("Connect");
	ImGui::SameLine();
	const bool cancel = ImGui::Button("Cancel");
	// An empty field does nothing. A refused address leaves the popup open with its text, so it
	// can be corrected.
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
	// ImGui needs EndChild after every BeginChild, whatever it returned, so every way out of a
	// child window has to pass it.
	ImGui::BeginChild("server_list", ImVec2(0, 0), true);
	ImGui::Text("Found: %d servers", scan.Num());
	const ImGuiStyle &style = ImGui::GetStyle();
	// The button's width is worked out before it is drawn, so that button and filter can be set
	// against the right edge.
	const float button = ImGui::CalcTextSize("Connect...").x + 2.0f * style.FramePadding.x;
	ImGui::SameLine();
	float field = ImGui::GetContentRegionAvail().x - button - style.ItemSpacing.x;
	// The field gets what the button leaves, held between 80 and 200. With 600 units free, a
	// button of 90 and a spacing of 8, 502 is cut to 200 and the pair starts 302 further right. If
	// there is too little room, the cursor stays where it is.
	field = field < 80.0f ? 80.0f : (field > 200.0f ? 200.0f : field);
	const float start = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - button - style.ItemSpacing.x - field;
	if (start > ImGui::GetCursorPosX()) {
		ImGui::SetCursorPosX(start);
	}
	if (ImGui::Button("Connect...")) {
		// The popup opens with the selected server's address; without a selection it keeps what
		// was last typed.
		if (HasSelection()) {
			zxStr::Copynz(connect_addr, Sys_NetAdrToString(scan[g_selectedServer].adr), sizeof(connect_addr));
		}
		ImGui::OpenPopup("Connect to...");
	}
	// ImGui finds a popup by its name within the current ID stack, so it must be drawn in the same
	// child window that opens it.
	DrawConnectPopup();
	ImGui::SameLine();
	ImGui::SetNextItemWidth(field);
	ImGui::InputTextWithHint("##filterinput", "Map Name...", g_filterBuf, sizeof(g_filterBuf));
	ImGui::Separator();

	const ImGuiTableFlags flags = ImGuiTableFlags_Sortable | ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_RowBg |
								  ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit;
	if (ImGui::BeginTable("server_table", 5, flags)) {
		// Each column carries its serverSort_t value as user ID, so the sort handler can cast it
		// back whatever the column's position.
		ImGui::TableSetupColumn("Server Name", 0, 0.0f, SORT_SERVERNAME);
		ImGui::TableSetupColumn("Players", 0, 0.0f, SORT_PLAYERS);
		ImGui::TableSetupColumn("Ping", 0, 0.0f, SORT_PING);
		ImGui::TableSetupColumn("Game", 0, 0.0f, SORT_GAME);
		ImGui::TableSetupColumn("Map", 0, 0.0f, SORT_MAP);
		ImGui::TableHeadersRow();
		if (ImGuiTableSortSpecs *specs = ImGui::TableGetSortSpecs()) {
			// ImGui marks the specs dirty when the sorting changes. Clearing the mark makes
			// SetSorting run once per change and not in every frame.
			if (specs->SpecsDirty && specs->SpecsCount > 0) {
				scan.SetSorting(static_cast<serverSort_t>(specs->Specs[0].ColumnUserID));
			}
			specs->SpecsDirty = false;
		}
		const zxStr filter = LowerFilter();
		for (int i = 0; i < scan.Num(); i++) {
			const networkServer_t &server = scan[i];
			// Hidden rows are skipped but i still counts them, so the selection and the row IDs
			// refer to places in the list, not to visible rows.
			if (!MatchesFilter(server, filter)) {
				continue;
			}
			// Names come from the servers: each row has its own identity and no text is a format.
			ImGui::PushID(i);
			ImGui::TableNextRow();
			ImGui::TableNextColumn();
			const bool selected = i == g_selectedServer;
			// The first click selects a row and a click on the selected row joins it. All rows
			// share the label "##row", so the pushed ID is what tells them apart; the name is
			// drawn over the selectable afterwards.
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

// The level shot of the map last drawn: the file system looks for it (reading and perhaps
// writing files) only when the map changes, not in every frame.
struct zxLevelShot {
	zxStr map;
	char path[1024] = {};

	void Draw(const char *mapName, const ImVec2 &size) {
		// The name is stored before the search, so a map without a picture is not searched for
		// again in every frame. An empty path stands for no picture.
		if (map != mapName) {
			map = mapName;
			path[0] = '\0';
			if (mapName[0] != '\0' && fileSystem != nullptr && fileSystem->IsInitialized()) {
				fileSystem->FindMapScreenshot(mapName, path, sizeof(path));
			}
		}
		// The renderer's function is a pointer that may be null, and 0 stands for no texture; both
		// lead to the text below.
		const unsigned int texture = path[0] != '\0' && R_LevelShotTexture != nullptr ? R_LevelShotTexture(path) : 0;
		if (texture == 0) {
			ImGui::TextUnformatted("No preview available");
			return;
		}
		ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), size);
	}
};

// Each window has a level shot of its own. Sharing one would make two windows with different maps
// replace its path in turn and search the files again in every frame.
zxLevelShot detailsShot;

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
	// Leaves room for the 320-wide level shot plus a margin.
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
	detailsShot.Draw(server.serverInfo.GetString("si_map"), ImVec2(320, 180));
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
		// server refers to an element of this list and must not be used after the removal, so the
		// function ends here, still closing its child window.
		scan.RemoveServer(g_selectedServer);
		g_selectedServer = -1;
		ImGui::EndChild();
		return;
	}
	ImGui::Separator();
	ImGui::TextUnformatted("Server Info:");
	for (const char *key : { "si_name", "si_map", "si_game", "si_maxplayers", "si_gametype", "si_pure", "si_usePass",
							 "si_serverURL" }) {
		// Keys the server did not send read as empty and get no line.
		const char *value = server.serverInfo.GetString(key);
		if (value[0] != '\0') {
			ImGui::Text("%-16s: %s", key, value);
		}
	}
	if (server.clients > 0) {
		ImGui::Separator();
		ImGui::TextUnformatted("Players:");
		// The count comes from the server, so no more than 32 entries are read whatever it says.
		const int count = server.clients < 32 ? server.clients : 32;
		for (int p = 0; p < count; p++) {
			if (server.nickname[p][0] != '\0') {
				// 32 characters and the terminator; a longer nickname is cut.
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

// Each opening starts a scan, whether or not the menu's 30-second hold is running. Closing only
// clears the flag, and the next draw then closes the two side windows.
void Com_OpenCloseTelvo3ServerBrowser(bool open) {
	showServerBrowserWindow = open;
	if (open) {
		StartScan();
	}
}

// Call this once per frame even when the browser is closed: the closed case is what takes the
// create-server and player-setup windows down with it.
void Com_DrawTelvo3ServerBrowser() {
	if (!showServerBrowserWindow) {
		showcreateServerWindow = false;
		showplayerSetupwindow = false;
		CloseBrowser();
		return;
	}
	// The scan moves forward only when it is run; doing so before the table is drawn lets this
	// frame show its result.
	Scan().RunFrame();
	// The lower limit wins over the first-use size set next, so the window opens no smaller than
	// 1270 by 650.
	ImGui::SetNextWindowSizeConstraints(ImVec2(1270, 650), ImVec2(FLT_MAX, FLT_MAX));
	ImGui::SetNextWindowSize(ImVec2(900, 480), ImGuiCond_FirstUseEver);
	const ImGuiWindowFlags flags =
		ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoBringToFrontOnFocus;
	// Begin clears the flag when the close button is clicked. End is called whatever Begin
	// returned, as ImGui requires; only the contents depend on it.
	if (ImGui::Begin("Server Browser", &showServerBrowserWindow, flags)) {
		DrawMenu();
		ImGui::Columns(2, nullptr, true);
		DrawServerList();
		ImGui::NextColumn();
		DrawDetails();
		ImGui::Columns(1);
	}
	ImGui::End();
	// The close button was used in this frame, so the same closing steps are taken at once.
	if (!showServerBrowserWindow) {
		showcreateServerWindow = false;
		showplayerSetupwindow = false;
		CloseBrowser();
	}
}

// [SECTION] Create-server window

namespace Telvo3Browser {

// These hold the window's edits until StartServer writes them to cvars. Name, game type, player
// limit and the dedicated choice are not read back from cvars on opening and so keep their last
// value within a run.
char g_createServerName[128] = "Norv Server";
int g_createServerGameTypeIndex = 0;
bool g_createServerNeedsMapRefresh = true;
// This list and the next run in parallel: a row's entry here is the map declaration's number, the
// other its display name. Both must be filled and cleared together.
zxList<int> g_createServerMapIndexList(16);
zxList<zxStr> g_createServerMapNameList(16);
int g_createServerSelectedMapIndex = 0;
int g_createServerMaxPlayers = 8;
bool g_createServerTeamDamage = false;
bool g_createServerWarmup = false;
bool g_createServerPure = false;
bool g_createServerRunMapCycle = false;
bool g_createServerReloadEngine = false;
bool g_createServerAllowServerMod = false;
bool g_createServerDedicated = false;
bool g_createServerAllowSpectators = true;
int g_createServerFragLimit = 0;
int g_createServerTimeLimit = 0;
int g_createServerConfigServerRate = 0;
char g_createServerMapCycleStr[256] = {};

} // namespace Telvo3Browser

namespace {

// These strings have three uses: the combo's labels, the value of si_gametype, and the keys by
// which a map declaration says it supports the type. Rewording one changes which maps are found.
const char *const g_gameTypeNames[] = { "Deathmatch", "Team DM" };
// The position in this table is what gui_configServerRate stores, so "256 kbps" is 2 and the order
// must not change.
const char *const serverRates[] = { "Disabled", "128 kbps", "256 kbps", "384 kbps", "512 kbps", "LAN/Auto" };

// The language text of a key, or the text itself.
const char *Localized(const char *text) {
	return Q8::ImGuiHooks::GetLocalizedString(text, text);
}

// A map declaration's name for people: its language text, by "name" or else "path".
const char *MapDisplayName(const zxDict &decl) {
	const char *name = decl.GetString("name");
	return Localized(name[0] != '\0' ? name : decl.GetString("path"));
}

bool CVarBool(const char *name) {
	return cvarSystem->GetCVarBool(name);
}

} // namespace

// Rebuilds both map lists for the chosen game type and goes back to the first row. If only
// declarations 1 and 4 have a non-zero "Team DM" value, the index list becomes 1, 4 and choosing
// row 1 means declaration 4.
void RefreshCreateServerMapList() {
	g_createServerMapIndexList.Clear();
	g_createServerMapNameList.Clear();
	g_createServerSelectedMapIndex = 0;
	const int type = g_createServerGameTypeIndex;
	const char *key = type >= 0 && type < 2 ? g_gameTypeNames[type] : "Deathmatch";
	// Without a ready file system the count is 0, which leaves the lists empty and the window
	// saying that no maps are available.
	const int maps = fileSystem != nullptr && fileSystem->IsInitialized() ? fileSystem->GetNumMaps() : 0;
	for (int j = 0; j < maps; j++) {
		const zxDict *decl = fileSystem->GetMapDecl(j);
		if (decl == nullptr || atoi(decl->GetString(key, "0")) == 0) {
			continue;
		}
		g_createServerMapIndexList.Append(j);
		g_createServerMapNameList.Append(MapDisplayName(*decl));
	}
	g_createServerNeedsMapRefresh = false;
}

// Loads the present settings from their cvars, which drops any edits left from an earlier opening
// that was not started.
void Com_OpenTelvo3CreateServer() {
	showcreateServerWindow = true;
	RefreshCreateServerMapList();
	g_createServerAllowServerMod = CVarBool("net_serverAllowServerMod");
	g_createServerReloadEngine = CVarBool("net_serverReloadEngine");
	g_createServerRunMapCycle = CVarBool("g_runMapCycle");
	zxStr::Copynz(g_createServerMapCycleStr, cvarSystem->GetCVarString("g_mapCycle"), sizeof(g_createServerMapCycleStr));
	g_createServerConfigServerRate = cvarSystem->GetCVarInteger("gui_configServerRate");
	g_createServerPure = CVarBool("si_pure");
	g_createServerTeamDamage = CVarBool("si_teamDamage");
	g_createServerFragLimit = cvarSystem->GetCVarInteger("si_fragLimit");
	g_createServerTimeLimit = cvarSystem->GetCVarInteger("si_timeLimit");
	g_createServerWarmup = CVarBool("si_warmup");
	g_createServerAllowSpectators = CVarBool("si_spectators");
}

namespace {

// False for an empty list as well, since row 0 is then out of range.
bool HasMapSelection() {
	return g_createServerSelectedMapIndex >= 0 && g_createServerSelectedMapIndex < g_createServerMapIndexList.Num();
}

// Turns the chosen row back into a map declaration. Null means no choice or no ready file system,
// and callers must test for it.
const zxDict *SelectedMapDecl() {
	return HasMapSelection() && fileSystem != nullptr && fileSystem->IsInitialized()
			   ? fileSystem->GetMapDecl(g_createServerMapIndexList[g_createServerSelectedMapIndex])
			   : nullptr;
}

// Feeds the list to ImGui through its callback form, with no array of pointers to build. The
// const_cast is needed only for the void pointer; the callback just reads. The index must be valid
// for the list or no item is shown as chosen.
bool ComboOfStrings(const char *label, int *index, const zxList<zxStr> &items) {
	return ImGui::Combo(
		label, index,
		[](void *data, int i, const char **text) {
			*text = (*static_cast<const zxList<zxStr> *>(data))[i].c_str();
			return true;
		},
		const_cast<zxList<zxStr> *>(&items), items.Num());
}

} // namespace

// Does nothing without a chosen map. The settings go into cvars first and the command is appended
// to the buffer, so it runs after all of them are set.
void Telvo3Browser::StartServer() {
	if (!HasMapSelection()) {
		return;
	}
	const zxDict *decl = SelectedMapDecl();
	const char *path = decl != nullptr ? decl->GetString("path") : "";
	cvarSystem->SetCVarString("si_name", g_createServerName);
	cvarSystem->SetCVarString("si_map", path);
	cvarSystem->SetCVarString("si_gametype", g_gameTypeNames[g_createServerGameTypeIndex]);
	cvarSystem->SetCVarInteger("si_maxplayers", g_createServerMaxPlayers);
	cvarSystem->SetCVarInteger("net_serverDedicated", g_createServerDedicated ? 1 : 0);
	cvarSystem->SetCVarBool("net_serverAllowServerMod", g_createServerAllowServerMod);
	cvarSystem->SetCVarBool("net_serverReloadEngine", g_createServerReloadEngine);
	cvarSystem->SetCVarBool("g_runMapCycle", g_createServerRunMapCycle);
	cvarSystem->SetCVarString("g_mapCycle", g_createServerMapCycleStr);
	cvarSystem->SetCVarBool("si_pure", g_createServerPure);
	cvarSystem->SetCVarInteger("gui_configServerRate", g_createServerConfigServerRate);
	cvarSystem->SetCVarBool("si_teamDamage", g_createServerTeamDamage);
	cvarSystem->SetCVarInteger("si_fragLimit", g_createServerFragLimit);
	cvarSystem->SetCVarInteger("si_timeLimit", g_createServerTimeLimit);
	cvarSystem->SetCVarBool("si_warmup", g_createServerWarmup);
	cvarSystem->SetCVarBool("si_spectators", g_createServerAllowSpectators);
	showcreateServerWindow = false;
	CloseBrowser();
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "SpawnServer\n");
}

namespace {

zxLevelShot previewShot;


void DrawCreateServerControls() {
	ImGui::BeginChild("create_server_controls", ImVec2(0, 0), true);
	if (ImGui::CollapsingHeader("Basic Info")) {
		ImGui::TextUnformatted("Server Name:");
		ImGui::InputText("##servername", g_createServerName, sizeof(g_createServerName));
		ImGui::Separator();
		ImGui::TextUnformatted("Game Type:");
		if (ImGui::Combo("##gametype", &g_createServerGameTypeIndex, g_gameTypeNames, 2)) {
			// The lists are only marked here and rebuilt at the start of the next draw, so they do
			// not change under the widgets still to be drawn in this frame.
			g_createServerNeedsMapRefresh = true;
		}
		ImGui::Separator();
		ImGui::TextUnformatted("Map:");
		if (g_createServerMapNameList.Num() == 0) {
			ImGui::TextWrapped("No maps available for this game type");
		} else {
			ComboOfStrings("##mapselect", &g_createServerSelectedMapIndex, g_createServerMapNameList);
		}
		ImGui::Separator();
		ImGui::SliderInt("Max Players##maxplayers", &g_createServerMaxPlayers, 1, 32, "%d");
		ImGui::Separator();
		// ImGui does not show what follows ## in a label, but uses it for the widget's ID; here it
		// names the cvar concerned.
		ImGui::Checkbox("Team Damage##si_teamDamage", &g_createServerTeamDamage);
		ImGui::InputInt("Frag Limit##si_fragLimit", &g_createServerFragLimit, 1, 100);
		ImGui::InputInt("Time Limit##si_timeLimit", &g_createServerTimeLimit, 1, 100);
		ImGui::Checkbox("Warmup##si_warmup", &g_createServerWarmup);
		ImGui::Checkbox("Allow Spectators##si_spectators", &g_createServerAllowSpectators);
		ImGui::Separator();
		ImGui::Checkbox("Dedicated Server##net_serverDedicated", &g_createServerDedicated);
		Q8::ImGuiHooks::AddTooltip("Note: Dedicated servers run without a local player.");
	}
	if (ImGui::CollapsingHeader("Advanced")) {
		ImGui::Checkbox("Allow Server-side Mods##net_serverAllowServerMod", &g_createServerAllowServerMod);
		ImGui::Checkbox("Reload Engine on Map Change##net_serverReloadEngine", &g_createServerReloadEngine);
		ImGui::Checkbox("Do Map Cycle##g_runMapCycle", &g_createServerRunMapCycle);
		if (g_createServerRunMapCycle) {
			ImGui::TextUnformatted("Map Cycle:");
			ImGui::InputText("##g_mapCycle", g_createServerMapCycleStr, sizeof(g_createServerMapCycleStr));
		}
		ImGui::Checkbox("Pure Server##si_pure", &g_createServerPure);
		Q8::ImGuiHooks::AddTooltip("Enforce all clients use unmodified game files");
		// The 6 must equal the number of entries in serverRates.
		ImGui::Combo("Server Rate##gui_configServerRate", &g_createServerConfigServerRate, serverRates, 6);
		Q8::ImGuiHooks::AddTooltip("Choose a preset to configure server client rate limits");
	}
	if (ImGui::Button("Start Server", ImVec2(-1.0f, 40.0f))) {
		// This clears the window's flag, but the current frame is still drawn to its end so that
		// each Begin gets its End.
		StartServer();
	}
	ImGui::EndChild();
}

void DrawCreateServerPreview() {
	ImGui::BeginChild("create_server_preview", ImVec2(0, 0), true);
	// The declaration is looked up anew in each frame, after the controls were drawn, so a new
	// choice shows its preview at once.
	const zxDict *decl = SelectedMapDecl();
	if (decl == nullptr) {
		ImGui::TextUnformatted("Select a map to view preview");
		ImGui::EndChild();
		return;
	}
	ImGui::Text("Map: %s", MapDisplayName(*decl));
	ImGui::Text("Path: %s", decl->GetString("path"));
	ImGui::Spacing();
	ImGui::Separator();
	ImGui::Spacing();
	// The size keeps 16:9: 365 * 9 / 16 is 205.3125.
	previewShot.Draw(decl->GetString("path"), ImVec2(365.0f, 205.3125f));
	ImGui::Spacing();
	ImGui::Separator();
	if (ImGui::CollapsingHeader("Map Details")) {
		for (int i = 0; i < decl->GetNumKeyVals(); i++) {
			const zxKeyValue *kv = decl->GetKeyVal(i);
			ImGui::Text("%s: %s", kv->GetKey().c_str(), kv->GetValue().c_str());
		}
	}
	ImGui::EndChild();
}

} // namespace

void Com_DrawTelvo3CreateServer() {
	if (!showcreateServerWindow) {
		return;
	}
	ImGui::SetNextWindowSizeConstraints(ImVec2(800, 500), ImVec2(FLT_MAX, FLT_MAX));
	ImGui::SetNextWindowSize(ImVec2(900, 600), ImGuiCond_FirstUseEver);
	const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
								   ImGuiWindowFlags_AlwaysAutoResize;
	if (ImGui::Begin("Create Server", &showcreateServerWindow, flags)) {
		// Done before either column is drawn, so the map combo and the preview work from the same
		// lists.
		if (g_createServerNeedsMapRefresh) {
			RefreshCreateServerMapList();
		}
		ImGui::Columns(2, nullptr, true);
		DrawCreateServerControls();
		ImGui::NextColumn();
		DrawCreateServerPreview();
		ImGui::Columns(1);
	}
	ImGui::End();
}

// [SECTION] Player-setup window

namespace Telvo3Browser {

// Null until the window is first opened, which looks it up; its users test for null.
zxCVar *ui_nameVar = nullptr;
char playerNameBuf[128] = {};
int g_playerRateIndex = 2;
bool g_playerAutoSwitch = false;
bool g_playerAutoReload = false;
// Three parallel lists with one row per model: its number, display name and portrait. Append to
// all three or none.
zxList<int> g_playerModelIndexList(16);
zxList<zxStr> g_playerModelNameList(16);
zxList<zxStr> g_playerModelPortraitList(16);
int g_playerSelectedModelIndex = 0;

} // namespace Telvo3Browser

namespace {

// Label and value share a position. Com_OpenTelvo3PlayerSetup repeats this order when it turns a
// rate back into an index, so the three places must change together.
const char *const playerRateLabels[] = { "24000", "32000", "16000" };
const int playerRates[] = { 24000, 32000, 16000 };

// The cvar holds ISO 8859-1 while ImGui edits UTF-8, so the name is converted on the way in. A
// character above 127 takes two bytes; 40 of them need 80 and fit the buffer of 128.
void LoadPlayerName() {
	playerNameBuf[0] = '\0';
	if (ui_nameVar != nullptr) {
		Q8_ISO8859_1toUTF8(ui_nameVar->GetString(), playerNameBuf, sizeof(playerNameBuf));
		playerNameBuf[sizeof(playerNameBuf) - 1] = '\0';
	}
}

} // namespace

// Serves two events. The character filter drops what ISO 8859-1 cannot hold: é (233) passes, the
// euro sign (8364) is discarded. The edit event then keeps the text to 40 characters.
int PlayerNameInputTextCallback(ImGuiInputTextCallbackData *data) {
	if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
		if (data->EventChar > 255) {
			data->EventChar = 0;
			return 1;
		}
		return 0;
	}
	if (data->Buf != nullptr) {
		// The limit counts code points, not bytes, so accented letters do not shorten the allowed
		// name.
		const size_t length = Q8_UTF8CutOffAfterNCodepoints(data->Buf, 40);
		// ImGui must be told when a callback changes its text: the length is corrected, the cursor
		// pulled back inside, the selection dropped and the buffer marked dirty.
		if (static_cast<int>(length) != data->BufTextLen) {
			data->BufTextLen = static_cast<int>(length);
			if (data->CursorPos > data->BufTextLen) {
				data->CursorPos = data->BufTextLen;
			}
			data->SelectionStart = data->SelectionEnd = data->CursorPos;
			data->BufDirty = true;
		}
	}
	return 0;
}

void Com_OpenTelvo3PlayerSetup() {
	showplayerSetupwindow = true;
	ui_nameVar = cvarSystem->Find("ui_name");
	LoadPlayerName();
	const int rate = cvarSystem->GetCVarInteger("net_clientMaxRate");
	// A rate that is neither 24000 nor 32000 is shown as 16000, but the cvar is left as it is
	// until the user picks an entry.
	g_playerRateIndex = rate == 24000 ? 0 : (rate == 32000 ? 1 : 2);
	g_playerAutoSwitch = cvarSystem->GetCVarBool("ui_autoSwitch");
	g_playerAutoReload = cvarSystem->GetCVarBool("ui_autoReload");
	g_playerModelIndexList.Clear();
	g_playerModelNameList.Clear();
	g_playerModelPortraitList.Clear();
	// No declaration manager or no such declaration gives null; the model lists then stay empty
	// and the window says so.
	const zxDecl *decl = declManager != nullptr ? declManager->FindType(DECL_ENTITYDEF, "player_dako_mp", false) : nullptr;
	const zxDeclEntityDef *def = static_cast<const zxDeclEntityDef *>(decl);
	if (def != nullptr) {
		for (int i = 0; i < def->dict.GetNumKeyVals(); i++) {
			const zxKeyValue *kv = def->dict.GetKeyVal(i);
			if (kv->GetKey().Cmpn("model_mp", 8) != 0) {
				continue;
			}
			// The number follows the 8 characters of "model_mp": "model_mp3" gives 3, which then
			// selects "text_modelname3" and "mtr_modelPortrait3". Without those keys the name is
			// "Model 3" and the portrait a question mark.
			const int n = atoi(kv->GetKey().c_str() + 8);
			g_playerModelIndexList.Append(n);
			g_playerModelNameList.Append(Localized(def->dict.GetString(va("text_modelname%d", n), va("Model %d", n))));
			g_playerModelPortraitList.Append(
				def->dict.GetString(va("mtr_modelPortrait%d", n), "guis/assets/menu/questionmark"));
		}
	}
	// Row 0 stays chosen when ui_modelNum matches no listed model; the cvar is not changed by
	// that.
	g_playerSelectedModelIndex = 0;
	const int model = cvarSystem->GetCVarInteger("ui_modelNum");
	for (int i = 0; i < g_playerModelIndexList.Num(); i++) {
		if (g_playerModelIndexList[i] == model) {
			g_playerSelectedModelIndex = i;
			break;
		}
	}
}

// Unlike the create-server window, each change here is written to its cvar at once; there is no
// button to confirm.
void Com_DrawTelvo3PlayerSetup() {
	if (!showplayerSetupwindow) {
		return;
	}
	const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
								   ImGuiWindowFlags_AlwaysAutoResize;
	if (ImGui::Begin("Player Setup", &showplayerSetupwindow, flags)) {
		const bool changed = ImGui::InputText("Player Name", playerNameBuf, sizeof(playerNameBuf),
											  ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit,
											  PlayerNameInputTextCallback);
		// An emptied field is not written, so the cvar keeps its last name while the user retypes.
		if (changed && playerNameBuf[0] != '\0') {
			char iso[128] = {};
			if (Q8_UTF8toISO8859_1(playerNameBuf, iso, sizeof(iso), '!') != nullptr) {
				if (ui_nameVar != nullptr) {
					ui_nameVar->SetString(iso);
				}
				// Reading the name back makes the field show what the cvar now holds.
				LoadPlayerName();
			} else {
				Q8::ImGuiHooks::ShowWarningOverlay(
					"Player Name way too long (max 40 chars) or contains invalid UTF-8 encoding!");
				// Only the field is emptied; ui_name keeps its earlier value.
				playerNameBuf[0] = '\0';
			}
		}
		Q8::ImGuiHooks::AddTooltip("ui_name");
		ImGui::Separator();
		if (ImGui::Combo("Data Rate##datarate", &g_playerRateIndex, playerRateLabels, 3)) {
			cvarSystem->SetCVarInteger("net_clientMaxRate", playerRates[g_playerRateIndex]);
		}
		ImGui::Separator();
		if (g_playerModelIndexList.Num() == 0) {
			ImGui::TextUnformatted("No player models found");
		} else {
			if (ComboOfStrings("Player Model##playermodel", &g_playerSelectedModelIndex, g_playerModelNameList)) {
				// The cvar takes the model's own number, not the row: with models 1, 3 and 4, the
				// second row stores 3.
				cvarSystem->SetCVarInteger("ui_modelNum", g_playerModelIndexList[g_playerSelectedModelIndex]);
			}
			// Read after the combo, so the portrait follows a new choice in the same frame.
			const zxStr &portrait = g_playerModelPortraitList[g_playerSelectedModelIndex];
			const unsigned int texture =
				!portrait.IsEmpty() && R_LevelShotTexture != nullptr ? R_LevelShotTexture(portrait.c_str()) : 0;
			if (texture != 0) {
				ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), ImVec2(128, 128));
			}
		}
		ImGui::SameLine();
		if (ImGui::Checkbox("Auto Weapon Switch##ui_autoSwitch", &g_playerAutoSwitch)) {
			cvarSystem->SetCVarBool("ui_autoSwitch", g_playerAutoSwitch);
		}
		if (ImGui::Checkbox("Auto Weapon Reload##ui_autoReload", &g_playerAutoReload)) {
			cvarSystem->SetCVarBool("ui_autoReload", g_playerAutoReload);
		}
	}
	ImGui::End();
}

#endif
