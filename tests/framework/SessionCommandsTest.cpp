// The session's start-up, its command table and the commands without a file of their own,
// and the routing of input events.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/KeyInput.h"
#include "tests/framework/support/SessionTestSupport.h"
#include "tests/support/NullCmdSystem.h"
#include "tests/support/UserInterfaceDouble.h"
#include "zxlib/CmdArgs.h"

namespace {

// The commands Init registers, in order, with the lines they queue.
class zxQueueingCmdSystem : public zxRecordingCmdSystem {
public:
	std::vector<std::string> queued;
	void BufferCommandText(cmdExecution_t exec, const char *text) override {
		queued.push_back(std::to_string(exec) + " " + text);
	}
};

class SessionCommands : public zxSessionTest {
protected:
	// Init again over a recording command system: the table, and what its commands queue.
	std::vector<zxRecordingCmdSystem::entry> Table() {
		sessLocal.Shutdown();
		zxCmdSystem *real = cmdSystem;
		cmdSystem = &recording;
		sessLocal.Init();
		cmdSystem = real;
		return recording.added;
	}
	// Runs the command of the table with the line given, queueing into the recorder.
	void RunQueueing(const std::string &line) {
		const zxCmdArgs args(line.c_str(), false);
		zxCmdSystem *real = cmdSystem;
		cmdSystem = &recording;
		for (const auto &e : recording.added) {
			if (e.name == args.Argv(0)) {
				e.function(args);
			}
		}
		cmdSystem = real;
	}
	zxQueueingCmdSystem recording;
};

std::vector<int> stalls;
void RecordStall(int msec) {
	stalls.push_back(msec);
}

sysEvent_t Key(int key, bool down) {
	sysEvent_t ev{};
	ev.evType = SE_KEY;
	ev.evValue = key;
	ev.evValue2 = down ? 1 : 0;
	return ev;
}

// Counts the runs of the command a key is bound to.
int boundRuns = 0;
void CountBoundRun(const zxCmdArgs &) {
	boundRuns++;
}

TEST_F(SessionCommands, InitAnnouncesItselfAndRegistersTheTableInOrder) {
	Clear();
	const auto table = Table();
	EXPECT_EQ(Printed(), "----- Initializing Session -----\n");
	const int S = CMD_FL_SYSTEM, C = CMD_FL_CHEAT;
	const argCompletion_t MAPS = zxCmdSystem::ArgCompletion_MapName, DEMOS = zxCmdSystem::ArgCompletion_DemoName;
	const struct {
		const char *name;
		int flags;
		const char *help;
		argCompletion_t completion;
	} expected[] = {
		{ "writePrecache", S | C, "writes precache commands", nullptr },
		{ "map", S, "loads a map", MAPS },
		{ "devmap", S, "loads a map in developer mode", MAPS },
		{ "testmap", S, "tests a map", MAPS },
		{ "writeCmdDemo", S, "writes a command demo", nullptr },
		{ "playCmdDemo", S, "plays back a command demo", nullptr },
		{ "timeCmdDemo", S, "times a command demo", nullptr },
		{ "exitCmdDemo", S, "exits a command demo", nullptr },
		{ "recordDemo", S, "records a demo", nullptr },
		{ "stopRecording", S, "stops demo recording", nullptr },
		{ "playDemo", S, "plays back a demo", DEMOS },
		{ "timeDemo", S, "times a demo", DEMOS },
		{ "timeDemoQuit", S, "times a demo and quits", DEMOS },
		{ "compressDemo", S, "compresses a demo file", DEMOS },
		{ "disconnect", S, "disconnects from a game", nullptr },
		{ "demoShot", S, "writes a screenshot for a demo", nullptr },
		{ "testGUI", S, "tests a gui", nullptr },
		{ "saveGame", S | C, "saves a game", nullptr },
		{ "loadGame", S | C, "loads a game", zxCmdSystem::ArgCompletion_SaveGame },
		{ "exitMenu", S, "exit menu", nullptr },
		{ "rescanSI", S, "internal - rescan serverinfo cvars and tell game", nullptr },
		{ "hitch", S | C, "hitches the game", nullptr },
	};
	ASSERT_EQ(table.size(), sizeof(expected) / sizeof(expected[0]));
	for (size_t i = 0; i < table.size(); i++) {
		EXPECT_EQ(table[i].name, expected[i].name) << i;
		EXPECT_EQ(table[i].flags, expected[i].flags) << expected[i].name;
		EXPECT_EQ(table[i].description, expected[i].help) << expected[i].name;
		EXPECT_EQ(table[i].completion, expected[i].completion) << expected[i].name;
	}
	// The worlds and the session's GUIs exist; no map, no menu.
	EXPECT_NE(s.rw, nullptr);
	EXPECT_NE(s.sw, nullptr);
	EXPECT_NE(s.menuSoundWorld, nullptr);
	EXPECT_NE(s.sw, s.menuSoundWorld);
	ASSERT_NE(s.guiMainMenu, nullptr);
	EXPECT_STREQ(s.guiMainMenu->Name(), "guis/mainmenu.gui");
	EXPECT_STREQ(s.guiRestartMenu->Name(), "guis/restart.gui");
	EXPECT_STREQ(s.guiSubtitles->Name(), "guis/subtitles.gui");
	EXPECT_STREQ(s.guiMsg->Name(), "guis/msg.gui");
	EXPECT_STREQ(s.guiGameStatus->Name(), "guis/save.gui");
	ASSERT_NE(s.guiMainMenu_MapList, nullptr);
	EXPECT_EQ(static_cast<zxListGUIDouble *>(s.guiMainMenu_MapList)->ListName(), std::string("mapList"));
	EXPECT_FALSE(s.mapSpawned);
	EXPECT_EQ(s.GetActiveMenu(), nullptr);
}

TEST_F(SessionCommands, TheDrawnClientOfAServerIsOneInTheGame) {
	EXPECT_EQ(s.GetLocalClientNum(), 0);
	zxAsyncNetwork::server.active = true;
	EXPECT_TRUE(s.IsMultiplayer());
	// A listen server draws its own player; a dedicated one the client it is told to,
	// which is in no game here.
	cvarSystem->SetCVarInteger("net_serverDedicated", 0);
	EXPECT_EQ(s.GetLocalClientNum(), 0);
	cvarSystem->SetCVarInteger("net_serverDedicated", 1);
	EXPECT_EQ(s.GetLocalClientNum(), -1);
	cvarSystem->SetCVarInteger("net_serverDedicated", 0);
	zxAsyncNetwork::server.active = false;
	EXPECT_FALSE(s.IsMultiplayer());
}

TEST_F(SessionCommands, TestmapQueuesTheCompilerAndADeveloperStart) {
	Table();
	RunQueueing("testmap");
	EXPECT_TRUE(recording.queued.empty());
	RunQueueing("testmap x.map");
	const std::vector<std::string> expected = { "0 disconnect\n", "0 dmap maps/x.map\n", "0 devmap x\n" };
	EXPECT_EQ(recording.queued, expected);
	// Console text stays inside the game data.
	recording.queued.clear();
	Clear();
	RunQueueing("testmap ../x");
	EXPECT_TRUE(recording.queued.empty());
	EXPECT_EQ(Printed(), "Can't find map maps/../x.map\n");
}

TEST_F(SessionCommands, HitchStallsWithTheTicLockAndTheSoundPaused) {
	stalls.clear();
	s.sleepFor = RecordStall;
	for (const char *line : { "hitch", "hitch 5 6", "hitch 7", "hitch -50", "hitch abc" }) {
		Run(std::string(line) + "\n");
	}
	const std::vector<int> expected = { 100, 100, 7, 0, 0 };
	EXPECT_EQ(stalls, expected);

	// With a world heard, the sound is muted and the world paused around the stall.
	soundSystem->SetPlayingSoundWorld(s.sw);
	Calls();
	Run("hitch 3\n");
	const std::vector<std::string> calls = { "SetMute 1", "soundWorld 1 Pause", "soundWorld 1 UnPause", "SetMute 0" };
	EXPECT_EQ(Calls(), calls);
	soundSystem->SetPlayingSoundWorld(nullptr);
}

TEST_F(SessionCommands, WritePrecacheWantsOneFileAndWritesEveryManagersLines) {
	EXPECT_EQ(Run("writePrecache\nwritePrecache a b\n"),
			  "USAGE: writePrecache <execFile>\nUSAGE: writePrecache <execFile>\n");
	Calls();
	Run("writePrecache precache\n");
	EXPECT_EQ(Calls({ "uiManager" }), std::vector<std::string>{ "uiManager.WritePrecacheCommands" });
	EXPECT_TRUE(std::filesystem::exists(running->fs.Root() + "/config/base/precache.cfg"));
}

TEST_F(SessionCommands, DisconnectStopsAndOpensTheMenuRescanTakesTheServerInfo) {
	s.mapSpawned = true;
	Calls();
	Run("disconnect\n");
	EXPECT_FALSE(s.mapSpawned);
	EXPECT_EQ(s.GetActiveMenu(), s.guiMainMenu);
	const std::vector<std::string> calls = Calls({ "game", "SetMute", "guis/mainmenu.gui" });
	// The map list, emptied and given its first row, pushes to the menu's state twice.
	const std::vector<std::string> expected = { "game MapShutdown", "guis/mainmenu.gui SetKeyBindingNames",
												"guis/mainmenu.gui StateChanged 0", "guis/mainmenu.gui StateChanged 0",
												"guis/mainmenu.gui Activate 1", "guis/mainmenu.gui HandleNamedEvent noIntro",
												"SetMute 0" };
	EXPECT_EQ(calls, expected);

	s.mapSpawnData.serverInfo.Clear();
	s.mapSpawnData.serverInfo.Set("stale", "1");
	Run("rescanSI\n");
	EXPECT_STREQ(s.mapSpawnData.serverInfo.GetString("stale", "gone"), "gone");
	EXPECT_STRNE(s.mapSpawnData.serverInfo.GetString("si_version"), "");
	// No server runs: the game is not told.
	EXPECT_TRUE(Calls({ "game" }).empty());
}

TEST_F(SessionCommands, EventsGoToTheMenuTheConsoleTheTestGuiOrTheBindings) {
	cmdSystem->AddCommand("sesst_bound", CountBoundRun, CMD_FL_SYSTEM, "");
	zxKeyInput::SetBinding('k', "sesst_bound");
	const sysEvent_t escape = Key(K_ESCAPE, true);

	// Escape opens what the game says; without a game, the main menu.
	const struct {
		bool withGame;
		escReply_t reply;
		bool guiHandedBack;
	} cases[] = { { true, ESC_IGNORE, false }, { true, ESC_GUI, true }, { true, ESC_MAIN, false }, { false, ESC_MAIN, false } };
	zxUserInterface *handed = UIDouble_Gui("guis/handed.gui");
	for (const auto &c : cases) {
		s.SetGUI(nullptr, nullptr);
		game = c.withGame ? &module : nullptr;
		module.escReply = c.reply;
		module.escGui = handed;
		EXPECT_TRUE(s.ProcessEvent(&escape));
		zxUserInterface *expected = c.reply == ESC_IGNORE ? nullptr : c.guiHandedBack ? handed : s.guiMainMenu;
		EXPECT_EQ(s.GetActiveMenu(), expected) << c.reply << c.withGame;
	}
	game = &module;

	// Shift held: no menu; with no map the console takes the event.
	s.SetGUI(nullptr, nullptr);
	zxKeyInput::PreliminaryKeyEvent(K_SHIFT, true);
	Calls();
	EXPECT_TRUE(s.ProcessEvent(&escape));
	EXPECT_EQ(s.GetActiveMenu(), nullptr);
	EXPECT_TRUE(Calls({ "game" }).empty());
	zxKeyInput::PreliminaryKeyEvent(K_SHIFT, false);

	// The test GUI takes everything; Escape closes it and opens nothing.
	Run("testGUI guis/test.gui\n");
	zxUserInterfaceDouble *test = UIDouble_Gui("guis/test.gui");
	ASSERT_EQ(s.guiTest, test);
	// It is the menu the platform gives typed text to.
	EXPECT_EQ(s.GetActiveMenu(), test);
	test->queuedCommands.Append("clicked");
	Clear();
	const sysEvent_t k = Key('k', true);
	EXPECT_TRUE(s.ProcessEvent(&k));
	EXPECT_TRUE(s.ProcessEvent(&k));
	EXPECT_EQ(Printed(), "testGui event returned: 'clicked'\n");
	EXPECT_TRUE(s.ProcessEvent(&escape));
	EXPECT_EQ(s.guiTest, nullptr);
	EXPECT_EQ(s.GetActiveMenu(), nullptr);
	Run("testGUI guis/test.gui\ntestGUI\n");
	EXPECT_EQ(s.guiTest, nullptr);

	// An active menu takes every event; a function key still runs its binding.
	s.SetGUI(s.guiMainMenu, nullptr);
	zxUserInterfaceDouble *menu = static_cast<zxUserInterfaceDouble *>(s.guiMainMenu);
	menu->queuedCommands.Append("first");
	boundRuns = 0;
	EXPECT_TRUE(s.ProcessEvent(&k));
	EXPECT_EQ(menu->queuedCommands.Num(), 0);
	EXPECT_EQ(boundRuns, 0);
	zxKeyInput::SetBinding(K_F5, "sesst_bound");
	const sysEvent_t f5 = Key(K_F5, true);
	EXPECT_TRUE(s.ProcessEvent(&f5));
	Run("");
	EXPECT_EQ(boundRuns, 1);
	s.SetGUI(nullptr, nullptr);

	// A running map: a key press runs its binding, a release is not consumed.
	s.mapSpawned = true;
	boundRuns = 0;
	EXPECT_TRUE(s.ProcessEvent(&k));
	Run("");
	EXPECT_EQ(boundRuns, 1);
	const sysEvent_t kUp = Key('k', false);
	EXPECT_FALSE(s.ProcessEvent(&kUp));
	s.mapSpawned = false;

	zxKeyInput::SetBinding('k', "");
	zxKeyInput::SetBinding(K_F5, "");
	cmdSystem->RemoveCommand("sesst_bound");
}

TEST_F(SessionCommands, TheFramesGuiEventGoesToTheTestGuiFirstKeyNamesFollowTheLayout) {
	const char *refresh = "guis/mainmenu.gui SetKeyBindingNames";
	cvarSystem->SetCVarInteger("joy_gamepadLayout", 1);
	Calls();
	s.GuiFrameEvents();
	s.GuiFrameEvents();
	EXPECT_EQ(Calls({ refresh }), std::vector<std::string>{ refresh });
	cvarSystem->SetCVarInteger("joy_gamepadLayout", -1);
	s.GuiFrameEvents();
	Calls();

	zxUserInterfaceDouble *menu = static_cast<zxUserInterfaceDouble *>(s.guiMainMenu);
	zxUserInterfaceDouble *test = UIDouble_Gui("guis/test.gui");
	s.SetGUI(menu, nullptr);
	menu->queuedCommands.Append("menu");
	s.GuiFrameEvents();
	EXPECT_EQ(menu->queuedCommands.Num(), 0);
	s.TestGUI("guis/test.gui");
	menu->queuedCommands.Append("menu");
	test->queuedCommands.Append("test");
	s.GuiFrameEvents();
	EXPECT_EQ(menu->queuedCommands.Num(), 1);
	EXPECT_EQ(test->queuedCommands.Num(), 0);
}

} // namespace
