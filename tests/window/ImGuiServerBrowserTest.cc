// The server browser over a real OpenGL window (a private Xvfb with Mesa): opening starts the
// scan the LAN setting asks for, the names and filters the table shows, addresses that may go
// to "connect", removing a server keeps the scan's sorted index whole, and closing the browser
// closes its other windows.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/DeclManager.h"
#include "framework/StandIns.h"
#include "framework/Telvo3ServerBrowser.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/ServerScan.h"
#include "sys/ImGuiHooks.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TextEntityDefs.h"
#include "tests/window/ImGuiTestSupport.h"

namespace {

namespace hooks = Q8::ImGuiHooks;
using namespace Telvo3Browser;

networkServer_t Server(const char *name, const char *map, int last) {
	networkServer_t s;
	if (name != nullptr) {
		s.serverInfo.Set("si_name", name);
	}
	if (map != nullptr) {
		s.serverInfo.Set("si_map", map);
	}
	s.adr.type = NA_IP;
	s.adr.ip[0] = 10;
	s.adr.ip[3] = static_cast<unsigned char>(last);
	s.adr.port = 27666;
	return s;
}

class ImGuiServerBrowserTest : public zxImGuiWindowTest {
protected:
	void SetUp() override {
		zxImGuiWindowTest::SetUp();
		// No declarations are read here: the player setup offers no models.
		savedDecls = declManager;
		declManager = nullptr;
	}
	void TearDown() override {
		declManager = savedDecls;
		zxAsyncNetwork::client.serverList.Clear();
		g_filterBuf[0] = '\0';
		zxImGuiWindowTest::TearDown();
	}
	zxDeclManager *savedDecls = nullptr;
};

TEST_F(ImGuiServerBrowserTest, OpeningScansTheKindTheLanSettingAsks) {
	Start();
	zxServerScan &scan = zxAsyncNetwork::client.serverList;
	cvarSystem->SetCVarBool("net_LANServer", true);
	hooks::OpenWindow(Q8_ImGuiWin_ServerBrowser);
	EXPECT_TRUE(showServerBrowserWindow);
	EXPECT_EQ(scan.GetState(), LAN_SCAN);
	SwapFrame();
	ASSERT_NE(DrawnWindow("Server Browser"), nullptr);
	hooks::CloseWindow(Q8_ImGuiWin_ServerBrowser);
	EXPECT_FALSE(showServerBrowserWindow);

	cvarSystem->SetCVarBool("net_LANServer", false);
	hooks::OpenWindow(Q8_ImGuiWin_ServerBrowser);
	EXPECT_NE(scan.GetState(), LAN_SCAN);
	EXPECT_FALSE(cvarSystem->GetCVarBool("net_LANServer"));

	// The browser's close box closes the create-server and player-setup windows with it.
	Com_OpenTelvo3CreateServer();
	Com_OpenTelvo3PlayerSetup();
	SwapFrame();
	ASSERT_NE(DrawnWindow("Create Server"), nullptr);
	showServerBrowserWindow = false;
	SwapFrame();
	EXPECT_FALSE(showcreateServerWindow);
	EXPECT_FALSE(showplayerSetupwindow);
	EXPECT_EQ(hooks::GetOpenWindowsMask() & Q8_ImGuiWin_ServerBrowser, 0);
}

TEST_F(ImGuiServerBrowserTest, TheFilterFindsNameOrMapWithoutRegardToCase) {
	const struct {
		const char *filter;
		const char *name;
		const char *map;
		bool shown;
	} cases[] = {
		{ "", "Anything", "game/x", true },
		{ "BOX", "bar's box", "game/dm1", true },
		{ "DM1", "bar's box", "game/dm1", true },
		// Latin-1 capitals match their small letters.
		{ "\xC9" "COLE", "\xE9" "cole", "game/x", true },
		{ "arena", "bar's box", "game/dm1", false },
		// Without a name the address stands for it.
		{ "10.0.0.7", nullptr, "game/x", true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.filter);
		zxStr::Copynz(g_filterBuf, c.filter, sizeof(g_filterBuf));
		EXPECT_EQ(PassesFilter(Server(c.name, c.map, 7)), c.shown);
	}
	EXPECT_STREQ(ServerName(Server("", "m", 7)), "10.0.0.7:27666");
	EXPECT_EQ(MaxPlayers(Server("n", "m", 1)), 0);
}

TEST_F(ImGuiServerBrowserTest, OnlyHostNamesAndAddressesGoToConnect) {
	const struct {
		const char *address;
		bool allowed;
	} cases[] = {
		{ "127.0.0.1:27666", true },
		{ "my-server_2.example.org", true },
		{ "", false },
		{ "1.2.3.4; quit", false },
		{ "host\nquit", false },
		{ "\"host\"", false },
		{ "host$x", false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(IsConnectAddress(c.address), c.allowed) << c.address;
	}
}

TEST_F(ImGuiServerBrowserTest, RemovingAServerKeepsTheSortedIndexWithinTheList) {
	zxServerScan &scan = zxAsyncNetwork::client.serverList;
	scan.SetupLANScan();
	for (int i = 0; i < 5; i++) {
		networkServer_t s = Server(("server " + std::to_string(4 - i)).c_str(), "game/m", i + 1);
		s.challenge = scan.GetChallenge();
		scan.InfoResponse(s);
	}
	ASSERT_EQ(scan.SortedServers().Num(), 5);
	scan.SetSorting(SORT_SERVERNAME);
	scan.RemoveServer(2);
	ASSERT_EQ(scan.Num(), 4);
	// A later sort and filter read only what is listed.
	scan.SetSorting(SORT_MAP);
	scan.SetSorting(SORT_SERVERNAME);
	std::vector<int> sorted;
	for (int i = 0; i < scan.SortedServers().Num(); i++) {
		sorted.push_back(scan.SortedServers()[i]);
	}
	EXPECT_EQ(sorted.size(), 4u);
	for (int index : sorted) {
		EXPECT_GE(index, 0);
		EXPECT_LT(index, 4);
	}
	EXPECT_STREQ(scan[2].serverInfo.GetString("si_name"), "server 1");
	scan.RemoveServer(-1);
	scan.RemoveServer(4);
	EXPECT_EQ(scan.Num(), 4);
}

TEST_F(ImGuiServerBrowserTest, ThePlayerNameTakesLatin1CharactersAndFortyCodePoints) {
	ImGuiInputTextCallbackData filter;
	memset(&filter, 0, sizeof(filter));
	filter.EventFlag = ImGuiInputTextFlags_CallbackCharFilter;
	filter.EventChar = 0x20AC; // the euro sign has no Latin-1 form
	EXPECT_EQ(PlayerNameInputTextCallback(&filter), 1);
	EXPECT_EQ(filter.EventChar, 0);
	filter.EventChar = 0xE9;
	EXPECT_EQ(PlayerNameInputTextCallback(&filter), 0);
	EXPECT_EQ(filter.EventChar, 0xE9);

	// 41 code points, pasted or typed, of which two take two bytes: 40 stay.
	std::string text = "\xC3\xA9\xC3\xA9" + std::string(39, 'a');
	char buf[128];
	strcpy(buf, text.c_str());
	ImGuiInputTextCallbackData edit;
	memset(&edit, 0, sizeof(edit));
	edit.EventFlag = ImGuiInputTextFlags_CallbackEdit;
	edit.Buf = buf;
	edit.BufSize = sizeof(buf);
	edit.BufTextLen = static_cast<int>(strlen(buf));
	edit.CursorPos = edit.BufTextLen;
	EXPECT_EQ(PlayerNameInputTextCallback(&edit), 0);
	EXPECT_EQ(edit.BufTextLen, 4 + 38);
	EXPECT_EQ(strlen(buf), 4u + 38u);
	EXPECT_TRUE(edit.BufDirty);
	EXPECT_LE(edit.CursorPos, edit.BufTextLen);
}

TEST_F(ImGuiServerBrowserTest, ThePlayerSetupShowsTheDataRateItKnows) {
	Start();

	const struct {
		int rate;
		int index;
	} cases[] = { { 24000, 0 }, { 32000, 1 }, { 16000, 2 }, { 20000, 2 } };
	for (const auto &c : cases) {
		cvarSystem->SetCVarInteger("net_clientMaxRate", c.rate);
		Com_OpenTelvo3PlayerSetup();
		EXPECT_EQ(g_playerRateIndex, c.index) << c.rate;
	}
	showplayerSetupwindow = false;
}

TEST_F(ImGuiServerBrowserTest, ThePlayerSetupOffersTheMultiplayerModelsInTheirOrder) {
	TextEntityDefs defs("entityDef player_dako_mp { \"model_mp3\" \"m3\" \"text_modelname3\" \"Red\" "
						"\"mtr_modelPortrait3\" \"guis/red\" \"def_weapon0\" \"w\" \"model_mp1\" \"m1\" }");
	cvarSystem->SetCVarInteger("ui_modelNum", 1);
	Com_OpenTelvo3PlayerSetup();
	EXPECT_EQ(g_playerSelectedModelIndex, 1);
	ASSERT_EQ(g_playerModelIndexList.Num(), 2);
	EXPECT_EQ(g_playerModelIndexList[0], 3);
	EXPECT_STREQ(g_playerModelNameList[0].c_str(), "Red");
	EXPECT_STREQ(g_playerModelPortraitList[0].c_str(), "guis/red");
	EXPECT_EQ(g_playerModelIndexList[1], 1);
	EXPECT_STREQ(g_playerModelNameList[1].c_str(), "Model 1");
	EXPECT_STREQ(g_playerModelPortraitList[1].c_str(), "guis/assets/menu/questionmark");
	showplayerSetupwindow = false;
}

// Map declarations as the file system lists them.
class zxMapsFileSystem : public zxTestFileSystem {
public:
	std::vector<zxDict> maps;
	int GetNumMaps() override { return static_cast<int>(maps.size()); }
	const zxDict *GetMapDecl(int i) override {
		return i >= 0 && i < static_cast<int>(maps.size()) ? &maps[static_cast<size_t>(i)] : nullptr;
	}
	void FindMapScreenshot(const char *, char *buf, int len) override { zxStr::Copynz(buf, "", len); }
};

zxDict MapDecl(const char *path, const char *name, const char *dm, const char *tdm) {
	zxDict d;
	d.Set("path", path);
	if (name != nullptr) {
		d.Set("name", name);
	}
	if (dm != nullptr) {
		d.Set("Deathmatch", dm);
	}
	if (tdm != nullptr) {
		d.Set("Team DM", tdm);
	}
	return d;
}

class ImGuiCreateServerTest : public ImGuiServerBrowserTest {
protected:
	void SetUp() override {
		ImGuiServerBrowserTest::SetUp();
		savedFiles = fileSystem;
		fileSystem = &files;
		recorder.real = cmdSystem;
		savedCommands = cmdSystem;
		cmdSystem = &recorder;
		files.maps = { MapDecl("maps/arena", "Arena", "1", nullptr), MapDecl("maps/b", nullptr, "0", "1"),
					   MapDecl("maps/c", "Courtyard", nullptr, "2"), MapDecl("maps/d", "Dormant", "0", "0") };
	}
	void TearDown() override {
		cmdSystem = savedCommands;
		fileSystem = savedFiles;
		showcreateServerWindow = false;
		for (zxDict &d : files.maps) {
			d.Clear();
		}
		ImGuiServerBrowserTest::TearDown();
	}
	std::vector<std::string> Names() {
		std::vector<std::string> names;
		for (int i = 0; i < g_createServerMapNameList.Num(); i++) {
			names.push_back(g_createServerMapNameList[i].c_str());
		}
		return names;
	}
	zxMapsFileSystem files;
	zxFileSystem *savedFiles = nullptr;
	zxRecordingCmdSystem recorder;
	zxCmdSystem *savedCommands = nullptr;
};

TEST_F(ImGuiCreateServerTest, TheMapsAreThoseDeclaredForTheGameType) {
	g_createServerGameTypeIndex = 0;
	Com_OpenTelvo3CreateServer();
	EXPECT_TRUE(showcreateServerWindow);
	EXPECT_EQ(Names(), std::vector<std::string>({ "Arena" }));
	// "Team DM": the list again, a name falling back to the path, the first selected.
	g_createServerGameTypeIndex = 1;
	g_createServerSelectedMapIndex = 1;
	RefreshCreateServerMapList();
	EXPECT_EQ(Names(), std::vector<std::string>({ "maps/b", "Courtyard" }));
	ASSERT_EQ(g_createServerMapIndexList.Num(), 2);
	EXPECT_EQ(g_createServerMapIndexList[1], 2);
	EXPECT_EQ(g_createServerSelectedMapIndex, 0);
}

TEST_F(ImGuiCreateServerTest, StartServerSetsTheGamesVariablesAndSpawnsItOnlyWithAMap) {
	Start();
	hooks::OpenWindow(Q8_ImGuiWin_ServerBrowser);
	// No maps for the game type: nothing happens.
	files.maps.clear();
	g_createServerGameTypeIndex = 0;
	Com_OpenTelvo3CreateServer();
	cvarSystem->SetCVarString("si_map", "before");
	StartServer();
	EXPECT_TRUE(recorder.appended.empty());
	EXPECT_STREQ(cvarSystem->GetCVarString("si_map"), "before");
	EXPECT_TRUE(showcreateServerWindow);

	files.maps = { MapDecl("maps/arena", "Arena", "1", nullptr), MapDecl("maps/c", "Courtyard", "1", "1") };
	Com_OpenTelvo3CreateServer();
	g_createServerSelectedMapIndex = 1;
	zxStr::Copynz(g_createServerName, "Friday", sizeof(g_createServerName));
	g_createServerMaxPlayers = 6;
	g_createServerDedicated = true;
	g_createServerTeamDamage = true;
	StartServer();
	EXPECT_EQ(recorder.appended, "SpawnServer\n");
	EXPECT_STREQ(cvarSystem->GetCVarString("si_name"), "Friday");
	EXPECT_STREQ(cvarSystem->GetCVarString("si_map"), "maps/c");
	EXPECT_STREQ(cvarSystem->GetCVarString("si_gametype"), "Deathmatch");
	EXPECT_EQ(cvarSystem->GetCVarInteger("si_maxplayers"), 6);
	EXPECT_EQ(cvarSystem->GetCVarInteger("net_serverDedicated"), 1);
	EXPECT_TRUE(cvarSystem->GetCVarBool("si_teamDamage"));
	EXPECT_FALSE(showcreateServerWindow);
	EXPECT_EQ(hooks::GetOpenWindowsMask() & Q8_ImGuiWin_ServerBrowser, 0);
	cvarSystem->SetCVarInteger("net_serverDedicated", 0);
}

TEST_F(ImGuiCreateServerTest, ReopeningKeepsNameTypePlayersAndDedicatedButReloadsTheRest) {
	zxStr::Copynz(g_createServerName, "Kept", sizeof(g_createServerName));
	g_createServerGameTypeIndex = 1;
	g_createServerMaxPlayers = 5;
	g_createServerDedicated = true;
	g_createServerTeamDamage = true;
	cvarSystem->SetCVarBool("si_teamDamage", false);
	Com_OpenTelvo3CreateServer();
	EXPECT_STREQ(g_createServerName, "Kept");
	EXPECT_EQ(g_createServerGameTypeIndex, 1);
	EXPECT_EQ(g_createServerMaxPlayers, 5);
	EXPECT_TRUE(g_createServerDedicated);
	EXPECT_FALSE(g_createServerTeamDamage);
	g_createServerDedicated = false;
	g_createServerGameTypeIndex = 0;
}

} // namespace
