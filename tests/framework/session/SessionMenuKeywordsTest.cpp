// The keywords of the main, restart and in-game menus: what each command string does.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/DeclManager.h"
#include "framework/KeyInput.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "tests/framework/support/SessionMenuTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

zxServerScan &Scan() {
	return zxAsyncNetwork::client.serverList;
}

const char *const PROC = MINIMAL_PROC;

class SessionMenuKeywords : public zxSessionMenuTest {
protected:
	void SetUp() override {
		zxSessionMenuTest::SetUp();
		saved.Save();
		// The scan's rows stay out of the menu's state: only its sort and state are noted.
		Scan().GUIConfig(nullptr, "");
	}
	void TearDown() override {
		saved.Restore();
		zxSessionMenuTest::TearDown();
	}
	// The effects of the main menu's command string: buffered lines, sound, network and GUI
	// calls, the active GUI's quit.
	// The server scan's sort, when it is not by ping ascending, and its state, when it changed, end
	// the list as "network sort <column> up|down" and "network scan <state>".
	Lines Main(const char *command) {
		zxServerScan &scan = Scan();
		while (scan.GetSorting() != SORT_PING || !scan.IsSortAscending()) {
			scan.SetSorting(SORT_PING);
		}
		const scan_state_t state = scan.GetState();
		Calls();
		s.HandleMainMenuCommands(command);
		Lines calls = Calls({ "cmd", "soundWorld", "network", "common Quit", "guis/mainmenu.gui", "game InitFromNewMap" });
		// The frames of a waiting box redraw the menu behind it.
		calls.erase(std::remove(calls.begin(), calls.end(), "guis/mainmenu.gui Redraw"), calls.end());
		if (scan.GetSorting() != SORT_PING || !scan.IsSortAscending()) {
			calls.push_back("network sort " + std::to_string(scan.GetSorting()) +
							(scan.IsSortAscending() ? " up" : " down"));
		}
		if (scan.GetState() != state) {
			calls.push_back("network scan " + std::to_string(scan.GetState()));
		}
		return calls;
	}

	zxSavedCVars saved{ { "fs_game", "si_map", "ui_modelNum", "com_imageQuality", "sys_lang", "si_maxPlayers",
						  "net_serverMaxClientRate", "net_serverDedicated", "gui_configServerRate", "s_useEAXReverb",
						  "net_LANServer" } };
};

TEST_F(SessionMenuKeywords, TheMainMenuTable) {
	s.SetGUI(mainMenu, nullptr);
	// After the mods the main menu listed.
	s.modsList.Append("mymod");
	mainMenu->SetStateInt("modsList_sel_0", s.modsList.Num() - 1);
	const struct {
		const char *command;
		Lines expected;
	} cases[] = {
		{ "loadMod sortPing", { "cmd 2 reloadEngine menu\n", "network sort 0 down" } },
		{ "quit sortPing", { "common Quit" } },
		{ "sortServerName", { "network sort 1 up" } },
		{ "sortGame", { "network sort 5 up" } },
		{ "sortPlayers", { "network sort 2 up" } },
		{ "SORTPING", { "network sort 0 down" } },
		{ "sortGameType", { "network sort 3 up" } },
		{ "sortMap", { "network sort 4 up" } },
		// The internet list opens the client's port and waits; the refresh then scans.
		{ "UpdateServers RefreshServers FilterServers serverList CheckUpdate CheckUpdate2", { "network scan 3" } },
		// The filter keyword consumes one word.
		{ "filterServer sortMap sortPing", { "network sort 0 down" } },
		{ "play 3 shot play longname play 7", { "soundWorld 2 PlayShaderDirectly shot 3", "soundWorld 2 PlayShaderDirectly longname 1", "soundWorld 2 PlayShaderDirectly  7" } },
		{ "music theme checkKeys", { "soundWorld 2 PlayShaderDirectly theme 2", "soundWorld 2 PlayShaderDirectly guisounds_menu_music 2" } },
		{ "play", {} },
		{ "sound drivar sound", { "cmd 0 s_restart\n", "cmd 0 s_restart\n" } },
		{ "video restart", { "guis/mainmenu.gui HandleNamedEvent cvar write render", "cmd 0 vid_restart\n" } },
		{ "video recommended", { "cmd 0 setMachineSpec\n" } },
		{ "systemCvars resetdefaults loadBinds",
		  { "guis/mainmenu.gui HandleNamedEvent cvar read render", "guis/mainmenu.gui HandleNamedEvent cvar read sound",
			"cmd 0 exec default.cfg", "guis/mainmenu.gui SetKeyBindingNames",
			"guis/mainmenu.gui SetKeyBindingNames" } },
		// The menu's selection starts at -1.
		{ "LANConnect sortPing", { "cmd 0 Connect -1\n" } },
		{ "inetConnect sortPing", { "network sort 0 down" } },
		// No map: close leaves the menu up; unknown words are skipped.
		{ "close nonsense sortMap", { "network sort 4 up" } },
		{ "startGame ../etc/passwd startGame /abs startGame c:/x", {} },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Main(c.command), c.expected) << c.command;
		EXPECT_EQ(s.GetActiveMenu() != nullptr, std::string(c.command).rfind("quit", 0) != 0) << c.command;
		s.guiActive = mainMenu;
	}
	EXPECT_STREQ(cvarSystem->GetCVarString("fs_game"), "mymod");
	// The update checks reached the client, the menu's last.
	zxAsyncClient &client = zxAsyncNetwork::client;
	EXPECT_EQ(client.updateState, UPDATE_SENT);
	EXPECT_TRUE(client.showUpdateMessage);
	client.updateState = UPDATE_NONE;
	client.serverList.SetState(IDLE);
	client.Clear();
	client.ClosePort();
}

TEST_F(SessionMenuKeywords, VideoLevelsChangeTheQualityOnlyWhenItDiffers) {
	s.SetGUI(mainMenu, nullptr);
	cvarSystem->SetCVarInteger("com_imageQuality", 1);
	EXPECT_EQ(Main("video medium"), Lines{});
	EXPECT_EQ(Main("video ultra"), (Lines{ "guis/mainmenu.gui StateChanged 0", "cmd 0 execMachineSpec\n" }));
	EXPECT_EQ(cvarSystem->GetCVarInteger("com_imageQuality"), 3);
	EXPECT_STREQ(mainMenu->GetStateString("com_imageQuality"), "3");
	Main("video low");
	EXPECT_EQ(cvarSystem->GetCVarInteger("com_imageQuality"), 0);
}

TEST_F(SessionMenuKeywords, BindUnbindsACommandOfTwoOtherKeysOnly) {
	s.SetGUI(mainMenu, nullptr);
	const char *cmd = "menuTestBind";
	for (int k = 0; k < MAX_KEYS; k++) {
		if (zxKeyInput::KeyIsBoundTo(k, cmd)) {
			zxKeyInput::SetBinding(k, "");
		}
	}
	zxKeyInput::SetBinding(40, cmd);
	zxKeyInput::SetBinding(41, cmd);
	EXPECT_EQ(Main("bind 30 menuTestBind"), Lines{ "guis/mainmenu.gui SetKeyBindingNames" });
	EXPECT_EQ(zxKeyInput::NumBinds(cmd), 1);
	EXPECT_TRUE(zxKeyInput::KeyIsBoundTo(30, cmd));

	// Bound to key 30 and one other: both stay.
	zxKeyInput::SetBinding(41, cmd);
	Main("bind 30 menuTestBind");
	EXPECT_EQ(zxKeyInput::NumBinds(cmd), 2);
	EXPECT_TRUE(zxKeyInput::KeyIsBoundTo(41, cmd));

	// Keys outside the table change nothing; one word binds nothing.
	Main("bind -1 menuTestBind bind 100000 menuTestBind bind 42");
	EXPECT_EQ(zxKeyInput::NumBinds(cmd), 2);

	Main("clearBind menuTestBind");
	EXPECT_EQ(zxKeyInput::NumBinds(cmd), 0);
}

TEST_F(SessionMenuKeywords, SoundAnswersOfTheReverbQuery) {
	s.SetGUI(mainMenu, nullptr);
	const struct {
		bool reverb;
		int efx;
		const char *message; // "" for no box
		bool reverbAfter;
	} cases[] = {
		{ true, 0, "T#str_07232", false },
		{ true, 1, "T#str_04137", true },
		{ true, -1, "T#str_07233", false },
		{ true, 2, "", true },
		{ false, 0, "T#str_04137", false },
	};
	for (const auto &c : cases) {
		cvarSystem->SetCVarBool("s_useEAXReverb", c.reverb);
		soundSystemDouble.efxAvailable = c.efx;
		mainMenu->DeleteStateVar("message");
		// The box waits; its button is pressed in the second frame.
		menuCommon.onFrame = [this](int frame) {
			if (s.guiActive == s.guiMsg) {
				msg->queuedCommands.Append("mid");
			}
		};
		menuCommon.frames = 0;
		Main("sound eax");
		EXPECT_STREQ(msg->GetStateString("message"), c.message[0] ? c.message : "") << c.efx;
		EXPECT_EQ(cvarSystem->GetCVarBool("s_useEAXReverb"), c.reverbAfter) << c.efx;
		EXPECT_EQ(s.GetActiveMenu(), s.guiMainMenu);
		msg->DeleteStateVar("message");
	}
	soundSystemDouble.efxAvailable = 0;
}

TEST_F(SessionMenuKeywords, ExecOfCvarRestartRestoresTheDefaultsAndTheLanguage) {
	s.SetGUI(mainMenu, nullptr);
	cvarSystem->SetCVarString("sys_lang", "german");
	cvarSystem->ClearModifiedFlags(CVAR_USERINFO);
	// The recorder runs nothing: the language goes back to its default as cvar_restart does.
	buffer.onBuffer = [](const char *text) {
		if (std::string(text) == "cvar_restart") {
			cvarSystem->SetCVarString("sys_lang", "english");
		}
	};
	EXPECT_EQ(Main("exec cvar_restart"),
			  (Lines{ "cmd 0 cvar_restart", "cmd 0 exec default.cfg", "cmd 0 setMachineSpec\n" }));
	EXPECT_STREQ(cvarSystem->GetCVarString("sys_lang"), "german");
	EXPECT_NE(cvarSystem->GetModifiedFlags() & CVAR_USERINFO, 0);
	EXPECT_EQ(Main("exec other"), Lines{ "cmd 0 other" });
}

TEST_F(SessionMenuKeywords, PlayerModelsComeFromTheEntityDefinition) {
	Restart({ { "def/player.def", "entityDef player_dako_mp {\n"
								  "\"model_mp0\" \"a\"\n\"mtr_modelPortrait0\" \"p0\"\n\"text_modelname0\" \"#str_09001\"\n"
								  "\"model_mp2\" \"b\"\n}\n" } });
	declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
	s.SetGUI(mainMenu, nullptr);
	cvarSystem->SetCVarInteger("ui_modelNum", 2);
	Main("ModelScan");
	EXPECT_STREQ(mainMenu->GetStateString("mp_modelportrait0"), "p0");
	EXPECT_STREQ(mainMenu->GetStateString("mp_modelname0"), "T#str_09001");
	EXPECT_STREQ(mainMenu->GetStateString("mp_modelportrait2"), "guis/assets/menu/questionmark");
	EXPECT_STREQ(mainMenu->GetStateString("mp_modelname2"), "");
	EXPECT_STREQ(mainMenu->GetStateString("mp_currentmodelportrait"), "guis/assets/menu/questionmark");

	Main("click_modelList 0");
	EXPECT_EQ(cvarSystem->GetCVarInteger("ui_modelNum"), 0);
	EXPECT_STREQ(mainMenu->GetStateString("mp_currentmodelportrait"), "p0");
	EXPECT_STREQ(mainMenu->GetStateString("mp_currentmodelname"), "T#str_09001");
	// An empty portrait changes nothing; a missing word ends the command.
	EXPECT_EQ(Main("click_modelList 5 click_modelList"), Lines{});
	EXPECT_EQ(cvarSystem->GetCVarInteger("ui_modelNum"), 0);
}

TEST_F(SessionMenuKeywords, StartGameAndTheMapList) {
	Restart({ { "maps/game/feedingtowerc.map", "{ \"classname\" \"worldspawn\" }\n" },
			  { "maps/game/feedingtowerc.proc", PROC },
			  { "def/maps.def", "mapDef game/mp/one { \"name\" \"One\" }\n" } });
	declManager->RegisterDeclFolder("def", ".def", DECL_MAPDEF);
	// A living player: the new game's autosave asks nothing.
	module.persistent.Set("health", "100");
	s.SetGUI(mainMenu, nullptr);
	Calls();
	s.HandleMainMenuCommands("startGame");
	const Lines started = Calls({ "game InitFromNewMap", "common GUIFrame" });
	EXPECT_EQ(started, (Lines{ "game InitFromNewMap maps/game/feedingtowerc.map rw sw", "common GUIFrame 0 0" }));
	EXPECT_TRUE(s.mapSpawned);
	EXPECT_EQ(soundSystemDouble.playing, s.menuSoundWorld);

	// The map list picks a map declaration; an index outside the list or a way up starts nothing.
	s.guiActive = mainMenu;
	cvarSystem->SetCVarString("si_map", "before");
	// Rows 2 and 1 name maps of index 5 and 1, outside the list of one.
	for (int id : { 0, 1, 5 }) {
		s.guiMainMenu_MapList->Add(id, "map");
	}
	for (int row : { 2, -1, 1 }) {
		s.guiMainMenu_MapList->SetSelection(row);
		Main("click_mapList");
		EXPECT_STREQ(cvarSystem->GetCVarString("si_map"), "before") << row;
	}
	s.guiMainMenu_MapList->SetSelection(0);
	Main("click_mapList");
	EXPECT_STREQ(cvarSystem->GetCVarString("si_map"), "game/mp/one");
	EXPECT_TRUE(mainMenu->State().FindKey("current_levelshot") != nullptr);

	// With a map, close leaves the menu.
	Main("close");
	EXPECT_EQ(s.GetActiveMenu(), nullptr);
}

TEST_F(SessionMenuKeywords, StartMultiplayerLimitsTheClientsOfTheRate) {
	const struct {
		int rate;
		const char *dedicated;
		const char *answer; // the box's button, or null when no box
		Lines expected;
		int maxPlayers;
		int clientRate;
	} cases[] = {
		{ 2, "0", "left", { "cmd 2 SpawnServer\n" }, 4, 9500 },
		{ 2, "0", "right", {}, 8, 9500 },
		{ 5, "0", "left", { "cmd 2 SpawnServer\n" }, 8, 25600 },
		{ 2, "1", "left", { "cmd 2 SpawnServer\n" }, 3, 9500 },
	};
	for (const auto &c : cases) {
		s.SetGUI(mainMenu, nullptr);
		cvarSystem->SetCVarInteger("gui_configServerRate", c.rate);
		cvarSystem->SetCVarInteger("si_maxPlayers", 8);
		cvarSystem->SetCVarInteger("net_serverMaxClientRate", 0);
		mainMenu->SetStateString("dedicated", c.dedicated);
		mainMenu->SetStateString("server_type", "0");
		msg->DeleteStateVar("message");
		const char *answer = c.answer;
		menuCommon.frames = 0;
		menuCommon.onFrame = [this, answer](int frame) {
			if (frame >= 2 && s.guiActive == s.guiMsg) {
				msg->queuedCommands.Append(answer);
			}
		};
		EXPECT_EQ(Main("startMultiplayer sortPing"), c.expected.empty() ? Lines{ "network sort 0 down" } : c.expected)
			<< c.rate << c.dedicated << answer;
		EXPECT_EQ(cvarSystem->GetCVarInteger("si_maxPlayers"), c.maxPlayers) << c.rate << c.dedicated << answer;
		EXPECT_EQ(cvarSystem->GetCVarInteger("net_serverMaxClientRate"), c.clientRate) << c.rate << c.dedicated;
		if (c.rate == 2) {
			EXPECT_STREQ(msg->GetStateString("message"), c.dedicated[0] == '0' ? "allowed 4" : "allowed 3");
		}
		EXPECT_EQ(cvarSystem->GetCVarInteger("net_serverDedicated"), c.dedicated[0] == '1' && c.expected.size() ? 1 : 0);
		cvarSystem->SetCVarInteger("net_serverDedicated", 0);
	}
}

TEST_F(SessionMenuKeywords, TheRestartAndInGameMenus) {
	Restart({ { "maps/box.map", "{ \"classname\" \"worldspawn\" }\n" }, { "maps/box.proc", PROC } });
	s.mapSpawnData.serverInfo.Set("si_map", "box");
	// No autosave to go back to; the fresh start's autosave asks nothing of a living player.
	module.persistent.Set("health", "100");
	s.SetGUI(restartMenu, nullptr);
	Calls();
	s.HandleRestartMenuCommands("restart");
	EXPECT_EQ(Calls({ "game InitFromNewMap" }), Lines{ "game InitFromNewMap maps/box.map rw sw" });

	const struct {
		const char *command;
		Lines expected;
	} cases[] = {
		{ "loadlastsave exec no", { "cmd 0 loadGame quick" } },
		{ "exec next play", { "cmd 2 next\n" } },
		{ "play hit", { "soundWorld 1 PlayShaderDirectly hit -1" } },
		{ "quit exec no", { "common Quit" } },
		{ "mainmenu exec no",
		  { "guis/mainmenu.gui SetKeyBindingNames", "guis/mainmenu.gui StateChanged 0",
			"guis/mainmenu.gui StateChanged 0", "guis/mainmenu.gui Activate 1",
			"guis/mainmenu.gui HandleNamedEvent playIntro" } },
	};
	for (const auto &c : cases) {
		s.SetGUI(restartMenu, nullptr);
		Calls();
		s.HandleRestartMenuCommands(c.command);
		EXPECT_EQ(Calls({ "cmd", "soundWorld 1 PlayShaderDirectly", "common Quit", "guis/" }), c.expected) << c.command;
	}

	// In game only the first word counts.
	s.SetGUI(other, nullptr);
	s.HandleInGameCommands("open close");
	EXPECT_EQ(s.GetActiveMenu(), other);
	s.HandleInGameCommands("CLOSE");
	EXPECT_EQ(s.GetActiveMenu(), nullptr);
	s.HandleInGameCommands("close");
}

} // namespace
