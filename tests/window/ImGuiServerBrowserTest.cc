// The server browser over a real OpenGL window (a private Xvfb with Mesa): opening starts the
// scan the LAN setting asks for, the names and filters the table shows, addresses that may go
// to "connect", removing a server keeps the scan's sorted index whole, and closing the browser
// closes its other windows.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/DeclManager.h"
#include "sys/Sys.h"
#include "zxlib/Heap.h"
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

// Base fixture for the browser tests. The code under test keeps its state in globals (the server
// list, the filter text, the window flags), so whatever a test changes there has to be undone
// before the next one starts.
class ImGuiServerBrowserTest : public zxImGuiWindowTest {
protected:
	void SetUp() override {
		zxImGuiWindowTest::SetUp();
		// No declarations are read here: the player setup offers no models.
		savedDecls = declManager;
		declManager = nullptr;
	}
	// The declaration manager goes back first and the base fixture is torn down last, so the base
	// finds the globals as it left them. The scan's list and the filter text outlive the fixture
	// object and would otherwise show up in the next test.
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
	// The variable has to be set before the window opens: OpenWindow itself picks and starts the
	// scan, which is why the state is checked below before a frame is drawn.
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
	// Clearing the flag is what a click on the close box does to it. The hooks are not told; the
	// next frame's drawing has to notice the flag, close the two other windows and clear the
	// browser's bit in the mask.
	showServerBrowserWindow = false;
	SwapFrame();
	EXPECT_FALSE(showcreateServerWindow);
	EXPECT_FALSE(showplayerSetupwindow);
	EXPECT_EQ(hooks::GetOpenWindowsMask() & Q8_ImGuiWin_ServerBrowser, 0);
}

TEST_F(ImGuiServerBrowserTest, TheFilterFindsNameOrMapWithoutRegardToCase) {
	// The Latin-1 literals are split after the escape because a hex escape takes every hex digit
	// that follows: written in one piece, the C of COLE would become part of the character's
	// number.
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
		// PassesFilter takes no filter argument but reads this global buffer, so the text has to
		// be in place before the call. TearDown empties it again.
		zxStr::Copynz(g_filterBuf, c.filter, sizeof(g_filterBuf));
		EXPECT_EQ(PassesFilter(Server(c.name, c.map, 7)), c.shown);
	}
	// An empty name is treated like a missing one, and the address then appears with its port.
	// Without si_maxplayers the player limit reads as 0.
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

// The sorted index holds positions in the server list, not servers. After a removal the list is
// one shorter and the later servers move down, so a position kept from before could point past the
// end.
TEST_F(ImGuiServerBrowserTest, RemovingAServerKeepsTheSortedIndexWithinTheList) {
	zxServerScan &scan = zxAsyncNetwork::client.serverList;
	scan.SetupLANScan();
	for (int i = 0; i < 5; i++) {
		// Names run against the list order: position 0 is "server 4" and position 4 is "server 0",
		// so sorting by name has something to reorder. The fourth octets 1 to 5 keep the five
		// replies from sharing an address.
		networkServer_t s = Server(("server " + std::to_string(4 - i)).c_str(), "game/m", i + 1);
		// Read after SetupLANScan, so that each reply carries the challenge of the scan now
		// running.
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
	// Position 2 held "server 2". With it gone, "server 1" moves down from position 3, which shows
	// that the list closes the gap in order instead of filling it with the last entry.
	EXPECT_STREQ(scan[2].serverInfo.GetString("si_name"), "server 1");
	// With four servers left the valid positions are 0 to 3, so -1 and 4 are the nearest misses on
	// either side. Both calls must leave the list alone.
	scan.RemoveServer(-1);
	scan.RemoveServer(4);
	EXPECT_EQ(scan.Num(), 4);
}

TEST_F(ImGuiServerBrowserTest, ThePlayerNameTakesLatin1CharactersAndFortyCodePoints) {
	ImGuiInputTextCallbackData filter;
	memset(&filter, 0, sizeof(filter));
	filter.EventFlag = ImGuiInputTextFlags_CallbackCharFilter;
	filter.EventChar = 0x20AC; // the euro sign has no Latin-1 form
	// Dear ImGui drops a character when the filter callback returns 1 or sets EventChar to 0; this
	// callback does both. An accepted character returns 0 and stays unchanged, as 0xE9 does below.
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
	// The limit counts code points, not bytes. Two characters of two bytes and 39 of one make 41
	// code points in 43 bytes; cutting the last leaves 40 code points in 4 + 38 = 42 bytes.
	EXPECT_EQ(edit.BufTextLen, 4 + 38);
	EXPECT_EQ(strlen(buf), 4u + 38u);
	// Dear ImGui takes over a buffer changed by the callback only if BufDirty is set. The cursor
	// stood at byte 43, now past the end, so it has to move back as well.
	EXPECT_TRUE(edit.BufDirty);
	EXPECT_LE(edit.CursorPos, edit.BufTextLen);
}

TEST_F(ImGuiServerBrowserTest, ThePlayerSetupShowsTheDataRateItKnows) {
	Start();

	const struct {
		int rate;
		// The index is the position in the rate list, where 32000 is entry 1. A rate that is not
		// listed, such as 20000, falls to entry 2, the same as 16000.
		int index;
	} cases[] = { { 24000, 0 }, { 32000, 1 }, { 16000, 2 }, { 20000, 2 } };
	for (const auto &c : cases) {
		cvarSystem->SetCVarInteger("net_clientMaxRate", c.rate);
		Com_OpenTelvo3PlayerSetup();
		EXPECT_EQ(g_playerRateIndex, c.index) << c.rate;
	}
	// No frame is drawn after the window was opened, so the global flag is put back by hand.
	showplayerSetupwindow = false;
}

TEST_F(ImGuiServerBrowserTest, ThePlayerSetupOffersTheMultiplayerModelsInTheirOrder) {
	// Model 3 stands before model 1 and has a name and a portrait, while model 1 has neither. The
	// list must keep the declaration's order instead of sorting by number, pass over def_weapon0,
	// and fill in "Model 1" and the question mark portrait.
	TextEntityDefs defs("entityDef player_dako_mp { \"model_mp3\" \"m3\" \"text_modelname3\" \"Red\" "
						"\"mtr_modelPortrait3\" \"guis/red\" \"def_weapon0\" \"w\" \"model_mp1\" \"m1\" }");
	cvarSystem->SetCVarInteger("ui_modelNum", 1);
	Com_OpenTelvo3PlayerSetup();
	// This is a place in the list, not a model number: model 1 is the second entry, so its place
	// is 1.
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

// The browser and its windows as the hooks draw them, with the text of the last frame.
class zxBrowserWindows : public zxImGuiWindows {
public:
	std::string shown;
	std::string logPath;
	void DrawSettingsMenu() override {}
	void OpenCloseSettingsMenu(bool) override {}
	// Dear ImGui ends a log, and empties a log buffer, where a window ends: the browser's
	// text goes to a file.
	void DrawServerBrowser() override {
		// LogToFile appends to an existing file, so without this the text of earlier frames would
		// remain and Shows would find lines no longer drawn.
		remove(logPath.c_str());
		// The 16 is the depth to which tree nodes open by themselves while logging, so the text
		// inside collapsed nodes is written too.
		ImGui::LogToFile(16, logPath.c_str());
		Com_DrawTelvo3ServerBrowser();
		// Closes the file, which has to happen before it is read back on the next lines.
		ImGui::LogFinish();
		std::ifstream in(logPath);
		shown.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	void DrawCreateServer() override { Com_DrawTelvo3CreateServer(); }
	void DrawPlayerSetup() override { Com_DrawTelvo3PlayerSetup(); }
	void OpenCloseServerBrowser(bool open) override { Com_OpenCloseTelvo3ServerBrowser(open); }
	void DrawToolWindows() override {}
};

// Adds drawing through the real browser functions and a command system that records what is
// appended, so a test can check a join by its command text.
class ImGuiBrowserWindowTest : public ImGuiServerBrowserTest {
protected:
	void SetUp() override {
		ImGuiServerBrowserTest::SetUp();
		imguiWindows = &windows;
		windows.logPath = configFolder + "/browser.log";
		// The recorder must get the real command system before the global is pointed at the
		// recorder; the other way round it would hold itself.
		recorder.real = cmdSystem;
		savedCommands = cmdSystem;
		cmdSystem = &recorder;
	}
	void TearDown() override {
		// The recorder is a member of the fixture and dies with it, so the global must stop
		// pointing at it here. The selection and the connect address are globals too; -1 means no
		// server is selected.
		cmdSystem = savedCommands;
		showplayerSetupwindow = false;
		g_selectedServer = -1;
		connect_addr[0] = '\0';
		ImGuiServerBrowserTest::TearDown();
	}
	// The browser open over three servers, the second selected.
	void OpenOverServers() {
		cvarSystem->SetCVarBool("net_LANServer", true);
		Start();
		hooks::OpenWindow(Q8_ImGuiWin_ServerBrowser);
		zxServerScan &scan = zxAsyncNetwork::client.serverList;
		// Opening the window has started a LAN scan. It is set to idle before the servers are
		// appended by hand, and a test that later finds another state knows that a new scan has
		// begun.
		scan.SetState(IDLE);
		for (int i = 0; i < 3; i++) {
			networkServer_t s = Server(("srv" + std::to_string(i)).c_str(), "game/dm1", i + 1);
			s.serverInfo.Set("si_maxplayers", "8");
			s.serverInfo.Set("si_pure", "1");
			s.clients = 2;
			s.ping = 40 + i;
			strcpy(s.nickname[0], "alice");
			strcpy(s.nickname[1], "bob");
			s.pings[0] = 30;
			s.pings[1] = 31;
			scan.Append(s);
		}
		g_selectedServer = 1;
		Frames(3);
	}
	void Frames(int n) {
		for (int i = 0; i < n; i++) {
			SwapFrame();
		}
	}
	// Activates an item by its identifier, with no pointer involved. The identifier is the label
	// hashed with the window's own, so the label must match the code exactly, including any part
	// after ##. Activation takes effect in the next frame, hence the frames that follow. A null
	// window fails the test but returns from this helper alone, and the caller goes on.
	void Press(ImGuiWindow *w, const char *label) {
		ASSERT_NE(w, nullptr) << label;
		ImGui::ActivateItem(ImHashStr(label, 0, w->ID));
		Frames(3);
	}
	// Searches the text of the last frame in which the browser was drawn. Once the browser is
	// closed the text is no longer renewed.
	bool Shows(const char *text) { return windows.shown.find(text) != std::string::npos; }

	zxBrowserWindows windows;
	zxRecordingCmdSystem recorder;
	zxCmdSystem *savedCommands = nullptr;
};

TEST_F(ImGuiBrowserWindowTest, TheDetailsShowTheSelectedServerAndRemoveKeepsTheRestInOrder) {
	OpenOverServers();
	EXPECT_TRUE(Shows("Found: 3 servers")) << windows.shown;
	for (const char *line : { "Name: srv1", "Address: 10.0.0.2:27666", "Map: game/dm1", "Players: 2/8", "Ping: 41 ms",
							  "si_name         : srv1", "si_pure         : 1", "alice (30 ms)", "bob (31 ms)" }) {
		EXPECT_TRUE(Shows(line)) << line << "\n" << windows.shown;
	}
	EXPECT_FALSE(Shows("si_usePass")) << windows.shown;
	Press(Child("server_details"), "Copy Address");
	char *clip = Sys_GetClipboardData();
	ASSERT_NE(clip, nullptr);
	EXPECT_STREQ(clip, "10.0.0.2:27666");
	// The clipboard text belongs to the caller, who frees it with Mem_Free.
	Mem_Free(clip);

	Press(Child("server_details"), "Remove");
	zxServerScan &scan = zxAsyncNetwork::client.serverList;
	ASSERT_EQ(scan.Num(), 2);
	// srv2 moves from position 2 to 1, the very position that was selected. The selection is
	// therefore reset to -1; left alone, it would silently pass to srv2.
	EXPECT_STREQ(scan[1].serverInfo.GetString("si_name"), "srv2");
	EXPECT_EQ(g_selectedServer, -1);
	EXPECT_TRUE(Shows("No server selected"));
	// A selection the list no longer holds shows none either.
	g_selectedServer = 1;
	scan.Clear();
	Frames(2);
	EXPECT_TRUE(Shows("No server selected"));
}

TEST_F(ImGuiBrowserWindowTest, TheConnectDialogTakesTheSelectionAndNothingWhenEmpty) {
	OpenOverServers();
	g_selectedServer = -1;
	Frames(1);
	Press(Child("server_list"), "Connect...");
	ImGuiWindow *popup = DrawnWindow("Connect to...");
	ASSERT_NE(popup, nullptr);
	// With no selection the address field is empty, so Connect appends no command and leaves the
	// browser open. The dialog stays up as well, which is why Cancel can be pressed on it next.
	Press(popup, "Connect");
	EXPECT_TRUE(recorder.appended.empty());
	EXPECT_NE(hooks::GetOpenWindowsMask() & Q8_ImGuiWin_ServerBrowser, 0);
	// With a server selected the dialog starts from its address and joins it, quoted.
	Press(popup, "Cancel");
	g_selectedServer = 2;
	Frames(1);
	Press(Child("server_list"), "Connect...");
	EXPECT_STREQ(connect_addr, "10.0.0.3:27666");
	Press(DrawnWindow("Connect to..."), "Connect");
	EXPECT_EQ(recorder.appended, "connect \"10.0.0.3:27666\"\n");
	EXPECT_EQ(hooks::GetOpenWindowsMask() & Q8_ImGuiWin_ServerBrowser, 0);
}

TEST_F(ImGuiBrowserWindowTest, TheMenuLocksRefreshForThirtySecondsAndLanRescansAtOnce) {
	OpenOverServers();
	ImGuiWindow *browser = DrawnWindow("Server Browser");
	ASSERT_NE(browser, nullptr);
	// 25.5 of the 30 seconds gone leaves 4.5, which the menu shows as 5s. The half second gives
	// the frames below time to pass before the number changes.
	lastMasterServerRefreshTime = ImGui::GetTime() - 25.5;
	// The menu bar keeps its items under an identifier of its own.
	ImGui::ActivateItem(ImHashStr("Server", 0, ImHashStr("##menubar", 0, browser->ID)));
	Frames(3);
	EXPECT_TRUE(Shows("Can't Refresh Again (5s)")) << windows.shown;
	lastMasterServerRefreshTime = ImGui::GetTime() - 31.0;
	Frames(2);
	EXPECT_TRUE(Shows("Refresh List")) << windows.shown;
	EXPECT_FALSE(Shows("Can't Refresh Again")) << windows.shown;
	// "LAN" switched off asks the master at once, refresh lock or not.
	lastMasterServerRefreshTime = ImGui::GetTime();
	// Dear ImGui names menu popups by their depth, so the first open menu is ##Menu_00, whatever
	// its label.
	ImGuiWindow *menu = DrawnWindow("##Menu_00");
	ASSERT_NE(menu, nullptr);
	Press(menu, "LAN");
	EXPECT_FALSE(cvarSystem->GetCVarBool("net_LANServer"));
	EXPECT_NE(zxAsyncNetwork::client.serverList.GetState(), LAN_SCAN);
	// The helper left the scan idle, so a state that is neither idle nor LAN shows that switching
	// LAN off started a scan by itself.
	EXPECT_NE(zxAsyncNetwork::client.serverList.GetState(), IDLE);
}

TEST_F(ImGuiBrowserWindowTest, AFirstClickSelectsARowAndASecondJoinsIt) {
	OpenOverServers();
	g_selectedServer = -1;
	Frames(1);
	ImGuiTable *table = ImGui::TableFindByID(ImHashStr("server_table", 0, Child("server_list")->ID));
	ASSERT_NE(table, nullptr);
	const int row = 2;
	// Rebuilds the identifier the row gets inside the table: the row number's bytes are hashed
	// with the table's identifier, as PushID does for an int, then the label with that result. A
	// change to the label or the pushed value in the browser has to be repeated here.
	const ImGuiID id = ImHashStr("##row", 0, ImHashData(&row, sizeof(row), table->ID));
	ImGui::ActivateItem(id);
	Frames(3);
	EXPECT_EQ(g_selectedServer, 2);
	EXPECT_TRUE(recorder.appended.empty());
	ImGui::ActivateItem(id);
	Frames(3);
	EXPECT_EQ(recorder.appended, "connect \"10.0.0.3:27666\"\n");
	EXPECT_EQ(hooks::GetOpenWindowsMask() & Q8_ImGuiWin_ServerBrowser, 0);
}

class ImGuiPlayerSetupTest : public ImGuiBrowserWindowTest {
protected:
	void OpenSetup() {
		OpenOverServers();
		// Set before the setup opens, so that the name field starts out with this text.
		cvarSystem->SetCVarString("ui_name", "Player");
		Com_OpenTelvo3PlayerSetup();
		Frames(2);
		setup = DrawnWindow("Player Setup");
		ASSERT_NE(setup, nullptr);
	}
	// Types the text into the name field as a user's keyboard would.
	// The keyboard's navigation starts the edit with all the text selected; End keeps it.
	void Type(const char *text, bool keep) {
		// A text field works on its own copy of the text while it is active. Ending the previous
		// edit makes the next activation start again from the name buffer.
		ImGui::ClearActiveID();
		Frames(1);
		GImGui->NavInputSource = ImGuiInputSource_Keyboard;
		ImGui::ActivateItem(ImHashStr("Player Name", 0, setup->ID));
		Frames(2);
		if (keep) {
			SDL_Event end = KeyEvent(SDL_KEYDOWN, SDLK_END);
			hooks::ProcessEvent(&end);
			Frames(1);
			// The release is sent too, so that End does not count as held during the text input or
			// the next call.
			end = KeyEvent(SDL_KEYUP, SDLK_END);
			hooks::ProcessEvent(&end);
			Frames(1);
		}
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = SDL_TEXTINPUT;
		zxStr::Copynz(ev.text.text, text, sizeof(ev.text.text));
		hooks::ProcessEvent(&ev);
		Frames(2);
	}
	ImGuiWindow *setup = nullptr;
};

TEST_F(ImGuiPlayerSetupTest, ATypedNameIsStoredAndANameWithoutLatin1FormIsRefused) {
	TextEntityDefs defs("entityDef player_dako_mp { \"model_mp0\" \"a\" \"model_mp4\" \"b\" }");
	OpenSetup();
	Type("s", true);
	EXPECT_STREQ(cvarSystem->GetCVarString("ui_name"), "Players");
	// Bytes that are no UTF-8 are refused whole: an empty field, the name kept.
	ImGui::ClearActiveID();
	Frames(1);
	// Has to follow ClearActiveID and a frame, since an active field would overwrite the buffer
	// with its own copy. The typed x then triggers the edit that rejects the text.
	strcpy(playerNameBuf, "\xff\xfe");
	Type("x", true);
	EXPECT_STREQ(cvarSystem->GetCVarString("ui_name"), "Players");
	EXPECT_STREQ(playerNameBuf, "");
}

TEST_F(ImGuiPlayerSetupTest, TheChoicesWriteTheirVariables) {
	TextEntityDefs defs("entityDef player_dako_mp { \"model_mp0\" \"a\" \"model_mp4\" \"b\" }");
	cvarSystem->SetCVarBool("ui_autoSwitch", false);
	// Starts from a rate other than the one picked below, so that finding 32000 proves the choice
	// was written.
	cvarSystem->SetCVarInteger("net_clientMaxRate", 16000);
	OpenSetup();
	Press(setup, "Auto Weapon Switch##ui_autoSwitch");
	EXPECT_TRUE(cvarSystem->GetCVarBool("ui_autoSwitch"));
	const struct {
		const char *combo;
		int item;
		const char *label;
		const char *variable;
		int value;
	} cases[] = {
		{ "Data Rate##datarate", 1, "32000", "net_clientMaxRate", 32000 },
		{ "Player Model##playermodel", 1, "Model 4", "ui_modelNum", 4 },
	};
	for (const auto &c : cases) {
		Press(setup, c.combo);
		ImGuiWindow *popup = DrawnWindow("##Combo_00");
		ASSERT_NE(popup, nullptr) << c.combo;
		// A combo's entries live in a popup window of its own, and each is hashed with its index
		// before its label, so both have to match.
		ImGui::ActivateItem(ImHashStr(c.label, 0, ImHashData(&c.item, sizeof(c.item), popup->ID)));
		Frames(3);
		EXPECT_EQ(cvarSystem->GetCVarInteger(c.variable), c.value) << c.combo;
	}
}

// Map declarations as the file system lists them.
class zxMapsFileSystem : public zxTestFileSystem {
public:
	std::vector<zxDict> maps;
	int GetNumMaps() override { return static_cast<int>(maps.size()); }
	// The pointer leads into the vector, so it holds until maps is assigned or cleared. After such
	// a change the map list has to be built again.
	const zxDict *GetMapDecl(int i) override {
		return i >= 0 && i < static_cast<int>(maps.size()) ? &maps[static_cast<size_t>(i)] : nullptr;
	}
	void FindMapScreenshot(const char *, char *buf, int len) override { zxStr::Copynz(buf, "", len); }
};

// The game type keys carry the names of the game types. A key that is unset or "0" keeps the map
// out of that type's list; any other number used here, such as the "2" of Courtyard, lets it in.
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
		// By position: 0 is for Deathmatch, 1 and 2 are for Team DM, 3 is for neither. Map 1 has
		// no name, so its path has to serve.
		files.maps = { MapDecl("maps/arena", "Arena", "1", nullptr), MapDecl("maps/b", nullptr, "0", "1"),
					   MapDecl("maps/c", "Courtyard", nullptr, "2"), MapDecl("maps/d", "Dormant", "0", "0") };
	}
	void TearDown() override {
		cmdSystem = savedCommands;
		fileSystem = savedFiles;
		showcreateServerWindow = false;
		// The files member is destroyed after TearDown has finished, so the dictionaries are
		// emptied here, before the base fixture is taken down.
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
	// Moved off 0 on purpose, so that the check for 0 below proves the refresh reset it.
	g_createServerSelectedMapIndex = 1;
	RefreshCreateServerMapList();
	EXPECT_EQ(Names(), std::vector<std::string>({ "maps/b", "Courtyard" }));
	ASSERT_EQ(g_createServerMapIndexList.Num(), 2);
	// Entries point back to the declarations: Courtyard is second in this list but declaration 2
	// of the file system.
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
	// The fields are filled in after opening, because opening reloads some of them, team damage
	// among them, and builds the map list again. Entry 1 is Courtyard, whose path maps/c is what
	// si_map receives.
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
	// Opposite to the field's value, so the two can be told apart after opening: team damage comes
	// from the variable, while the other four keep what the user last entered.
	cvarSystem->SetCVarBool("si_teamDamage", false);
	Com_OpenTelvo3CreateServer();
	EXPECT_STREQ(g_createServerName, "Kept");
	EXPECT_EQ(g_createServerGameTypeIndex, 1);
	EXPECT_EQ(g_createServerMaxPlayers, 5);
	EXPECT_TRUE(g_createServerDedicated);
	EXPECT_FALSE(g_createServerTeamDamage);
	// These globals keep their values when the window is reopened, so they are put back by hand
	// for the tests that follow.
	g_createServerDedicated = false;
	g_createServerGameTypeIndex = 0;
}

} // namespace
