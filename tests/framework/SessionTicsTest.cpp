// The session's frame over a tic counter the test drives: how many game tics a frame runs,
// the session commands the game returns, the command log, the loading-screen refresh and
// the subtitle slots.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/EventLoop.h"
#include "framework/FileSystem.h"
#include "tests/framework/support/SessionTestSupport.h"
#include "tests/support/UserInterfaceDouble.h"

namespace {

int waits = 0;
void CountedNextTic() {
	waits++;
	com_ticNumber++;
}

class SessionTics : public zxSessionTest {
protected:
	void SetUp() override {
		zxSessionTest::SetUp();
		s.waitForTic = CountedNextTic;
		module.recordFrames = false;
	}
	void TearDown() override {
		for (const char *name : { "com_minTics", "com_fixedTic", "com_showTics" }) {
			cvarSystem->SetCVarString(name, name[4] == 'm' ? "1" : "0");
		}
		zxSessionTest::TearDown();
	}
	// A map runs and every tic up to 1000 has run; stall more tics are due.
	void Running(int stall = 0) {
		s.mapSpawned = true;
		s.latchedTicNumber = s.lastGameTic = 1000;
		com_ticNumber = 1000 + stall;
		waits = 0;
		module.frames = 0;
	}
	// The game frames the next session frame runs.
	int FrameRuns() {
		const int before = module.frames;
		s.Frame();
		return module.frames - before;
	}
};

TEST_F(SessionTics, AFrameRunsTheDueTicsByTheRules) {
	const struct {
		const char *name;
		int minTics, fixedTic, hitchMsec, stall;
		int runs, waits;
	} cases[] = {
		{ "waits for one new tic", 1, 0, 0, 0, 1, 1 },
		{ "at least com_minTics since the last game tic", 3, 0, 0, 0, 3, 3 },
		{ "an announced 500 ms stall is skipped", 1, 0, 500, 35, 35 - 31, 0 },
		{ "a stall is caught up by ten tics at most", 1, 0, 0, 40, 10, 0 },
		{ "com_fixedTic runs that many, new or not", 1, 3, 0, 0, 3, 0 },
	};
	for (const auto &c : cases) {
		cvarSystem->SetCVarInteger("com_minTics", c.minTics);
		cvarSystem->SetCVarInteger("com_fixedTic", c.fixedTic);
		Running(c.stall);
		s.TimeHitch(c.hitchMsec);
		EXPECT_EQ(FrameRuns(), c.runs) << c.name;
		EXPECT_EQ(waits, c.waits) << c.name;
		EXPECT_EQ(s.timeHitch, 0) << c.name;
		EXPECT_LE(s.lastGameTic, s.latchedTicNumber) << c.name;
	}
	// With com_fixedTic every frame runs its number again; com_showTics prints it.
	cvarSystem->SetCVarBool("com_showTics", true);
	Clear();
	EXPECT_EQ(FrameRuns(), 3);
	EXPECT_EQ(Printed(), "3 ");
}

TEST_F(SessionTics, WhileARenderDemoIsRecordedEveryFrameRunsTwoTics) {
	// Frame only asks whether one is recorded.
	int recording = 0;
	s.writeDemo = reinterpret_cast<zxDemoFile *>(&recording);
	for (int stall : { 0, 1, 7 }) {
		Running(stall);
		EXPECT_EQ(FrameRuns(), 2) << stall;
		EXPECT_EQ(waits, stall < 2 ? 2 - stall : 0) << stall;
	}
	s.writeDemo = nullptr;
}

TEST_F(SessionTics, ALongGameFrameEndsTheLoopAndTheNextFrameRunsOne) {
	Running(5);
	module.syncNextGameFrame = { false, true };
	EXPECT_EQ(FrameRuns(), 2);
	com_ticNumber += 5;
	EXPECT_EQ(FrameRuns(), 1);
	EXPECT_EQ(FrameRuns(), 1);
}

TEST_F(SessionTics, DiedUnloadsTheMapAndShowsTheRestartMenu) {
	Running(5);
	module.sessionCommands = { "", "died" };
	Calls();
	EXPECT_EQ(FrameRuns(), 2);
	EXPECT_FALSE(s.mapSpawned);
	EXPECT_EQ(s.GetActiveMenu(), s.guiRestartMenu);
	EXPECT_EQ(Calls({ "game" }), std::vector<std::string>{ "game MapShutdown" });
	com_ticNumber += 5;
	EXPECT_EQ(FrameRuns(), 0);
}

TEST_F(SessionTics, AnActiveMenuDropsTheTicsItsTimeHeld) {
	Running(7);
	s.SetGUI(s.guiMainMenu, nullptr);
	EXPECT_EQ(FrameRuns(), 0);
	EXPECT_EQ(s.lastGameTic, s.latchedTicNumber);
	s.SetGUI(nullptr, nullptr);
	com_ticNumber += 2;
	EXPECT_EQ(FrameRuns(), 2);
}

TEST_F(SessionTics, TicsBeyondTheLogRunUnlogged) {
	Running(3);
	s.logIndex = MAX_LOGGED_USERCMDS - 1;
	EXPECT_EQ(MAX_LOGGED_USERCMDS, 216000);
	EXPECT_EQ(FrameRuns(), 3);
	EXPECT_EQ(s.logIndex, MAX_LOGGED_USERCMDS);
	// The recording game's hash is its frame count.
	EXPECT_EQ(s.loggedUsercmds[MAX_LOGGED_USERCMDS - 1].consistencyHash, module.frames - 2);
}

TEST_F(SessionTics, MapAndDevmapFromTheGameMoveOnTheyDisconnectStops) {
	Start({ { "maps/next.proc", MINIMAL_PROC },
			{ "def/maps.def", "mapDef next { \"sulwalkmap\" \"next_sulwalk\" }\n" } });
	declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
	s.waitForTic = CountedNextTic;
	module.recordFrames = false;
	module.persistent.Set("health", "77");
	// At tic 0 the map change neither shows its loading screen nor waits for its wipes.
	cvarSystem->SetCVarInteger("com_fixedTic", 1);
	for (const char *command : { "MAP next", "devmap next" }) {
		const bool devmap = command[0] == 'd';
		Running();
		com_ticNumber = 0;
		s.mapSpawnData.serverInfo.Set("devmap", devmap ? "0" : "1");
		s.mapSpawnData.persistentPlayerInfo[0].Clear();
		module.sessionCommands = { command };
		Calls();
		s.Frame();
		EXPECT_TRUE(s.mapSpawned) << command;
		EXPECT_STREQ(s.GetCurrentMapName(), "maps/next") << command;
		EXPECT_STREQ(s.mapSpawnData.serverInfo.GetString("devmap", "none"), devmap ? "1" : "none") << command;
		EXPECT_STREQ(s.mapSpawnData.serverInfo.GetString("sulwalkmap"), "next_sulwalk") << command;
		EXPECT_TRUE(s.ShouldAppendLevel()) << command;
		// Only a level transition carries the player's state over.
		EXPECT_EQ(s.mapSpawnData.persistentPlayerInfo[0].GetInt("health"), devmap ? 0 : 77) << command;
		const auto calls = Calls({ "game" });
		ASSERT_FALSE(calls.empty());
		EXPECT_EQ(calls[0] == "game GetPersistentPlayerInfo 0", !devmap) << command << ": " << calls[0];
	}

	module.sessionCommands = { "disconnect" };
	s.Frame();
	EXPECT_TRUE(s.mapSpawned);
	Run("");
	EXPECT_FALSE(s.mapSpawned);
	EXPECT_EQ(s.GetActiveMenu(), s.guiMainMenu);
}

TEST_F(SessionTics, TheLoadingScreenRefreshesAtMostEvery100Milliseconds) {
	s.insideExecuteMapChange = true;
	s.guiLoading = UIDouble_Gui("guis/map/loading.gui");
	s.bytesNeededForMapLoad = 1000;
	fileSystem->SetReadCount(250);
	const int now = eventLoop->Milliseconds();
	const int framesBefore = render.frames;

	// Less than 100 ms since the last refresh.
	s.lastPacifierTime = now + 1000000;
	s.PacifierUpdate();
	EXPECT_EQ(render.frames, framesBefore);
	EXPECT_STREQ(s.guiLoading->GetStateString("map_loading", "unset"), "unset");

	s.lastPacifierTime = now - 100;
	s.PacifierUpdate();
	EXPECT_EQ(render.frames, framesBefore + 1);
	EXPECT_FLOAT_EQ(s.guiLoading->GetStateFloat("map_loading"), 0.25f);
	EXPECT_GE(s.lastPacifierTime, now);

	// Every thread's prints come here; only the main thread draws.
	s.lastPacifierTime = now - 1000;
	std::thread([this] { s.PacifierUpdate(); }).join();
	EXPECT_EQ(render.frames, framesBefore + 1);

	// Not while a screen is drawn, nor outside a map change.
	for (bool drawing : { true, false }) {
		s.insideUpdateScreen = drawing;
		s.insideExecuteMapChange = drawing;
		s.lastPacifierTime = now - 1000;
		s.PacifierUpdate();
		EXPECT_EQ(render.frames, framesBefore + 1);
	}
	s.insideUpdateScreen = false;

	// A nested screen update draws nothing.
	s.insideUpdateScreen = true;
	s.UpdateScreen(true);
	EXPECT_EQ(render.frames, framesBefore + 1);
	s.insideUpdateScreen = false;
}

TEST_F(SessionTics, SubtitlesFillTheSlotsFromTheNewestLine) {
	zxUserInterface *gui = s.guiSubtitles;
	ASSERT_NE(gui, nullptr);
	// The sound system's subtitle step of a frame hands them over.
	Running(1);
	soundSystemDouble.subtitles.Append("only line");
	soundSystemDouble.subtitlesPending = true;
	Calls();
	s.Frame();
	EXPECT_STREQ(gui->GetStateString("subtitleText3"), "only line");
	EXPECT_EQ(gui->GetStateFloat("subtitleAlpha3"), 1.0f);
	EXPECT_EQ(gui->GetStateFloat("subtitleAlpha2", "9"), 0.0f);
	EXPECT_EQ(gui->GetStateFloat("subtitleAlpha1", "9"), 0.0f);
	EXPECT_EQ(Calls({ "guis/subtitles.gui" }), std::vector<std::string>{ "guis/subtitles.gui StateChanged 4321" });

	zxStrList five;
	for (const char *line : { "a", "b", "c", "d", "e" }) {
		five.Append(line);
	}
	s.ShowSubtitle(five);
	for (int slot = 1; slot <= 3; slot++) {
		EXPECT_STREQ(gui->GetStateString(va("subtitleText%d", slot)), five[slot + 1].c_str());
		EXPECT_EQ(gui->GetStateFloat(va("subtitleAlpha%d", slot)), 1.0f);
	}
	s.HideSubtitle();
	for (int slot = 1; slot <= 3; slot++) {
		EXPECT_EQ(gui->GetStateFloat(va("subtitleAlpha%d", slot), "9"), 0.0f);
	}
}

} // namespace
