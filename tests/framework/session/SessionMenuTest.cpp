// The menus: opening and closing them, their per-frame and input events, and where a GUI's
// command string goes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/KeyInput.h"
#include "framework/UsercmdGenLocal.h"
#include "sys/Events.h"
#include "tests/framework/support/SessionMenuTestSupport.h"
#include "tests/support/UserInterfaceDouble.h"

namespace {

using Lines = std::vector<std::string>;

// Keeps the session's last inhibit.
class zxInhibitRecorder : public zxUsercmdGenLocal {
public:
	// Nothing is passed on to the base class, and inhibits of other subsystems are ignored, so the
	// flag changes by the session's calls alone.
	void InhibitUsercmd(inhibit_t subsystem, bool inhibit) override {
		if (subsystem == INHIBIT_SESSION) {
			sessionInhibited = inhibit;
		}
	}
	bool sessionInhibited = false;
};

class SessionMenu : public zxSessionMenuTest {
protected:
	void SetUp() override {
		zxSessionMenuTest::SetUp();
		// The global generator is swapped after the base set-up and put back before the base
		// tear-down, so both of those work with the real one. The recorder is a member of the
		// fixture, and the global must not point to it once the test is over.
		saved = usercmdGen;
		usercmdGen = &inhibits;
	}
	void TearDown() override {
		usercmdGen = saved;
		zxSessionMenuTest::TearDown();
	}
	zxInhibitRecorder inhibits;
	zxUsercmdGen *saved = nullptr;
};

TEST_F(SessionMenu, StartMenuPausesTheGameAndPlaysTheMenuWorld) {
	s.StartMenu(true);
	// Reading the calls also empties the record, so each later check sees just what happened since
	// this one.
	const Lines calls = Calls({ "soundWorld", "SetPlayingSoundWorld", "guis/mainmenu.gui" });
	// Between them the map list, emptied and given its first row, pushes its rows twice.
	const Lines expected = { "soundWorld 1 Pause",
							 "SetPlayingSoundWorld 2",
							 "guis/mainmenu.gui SetKeyBindingNames",
							 "guis/mainmenu.gui StateChanged 0",
							 "guis/mainmenu.gui StateChanged 0",
							 "guis/mainmenu.gui Activate 1",
							 "guis/mainmenu.gui HandleNamedEvent playIntro" };
	EXPECT_EQ(calls, expected);
	EXPECT_EQ(s.GetActiveMenu(), s.guiMainMenu);
	EXPECT_STREQ(mainMenu->GetStateString("game_list"), "T#str_07212");
	EXPECT_STREQ(mainMenu->GetStateString("inGame"), "0");
	EXPECT_STREQ(mainMenu->GetStateString("serverlist_selid_0"), "-1");
	EXPECT_STREQ(mainMenu->GetStateString("browser_levelshot"), "guis/assets/loading/thumbs/nothing");

	// Already up: nothing happens.
	s.StartMenu(false);
	EXPECT_EQ(Calls(), Lines{});

	s.ExitMenu();
	// Closing goes the other way round: the game's sound world is made the playing one first and
	// then released from its pause. The main menu's GUI gets no call.
	EXPECT_EQ(Calls(), (Lines{ "SetPlayingSoundWorld 1", "soundWorld 1 UnPause" }));
	EXPECT_EQ(s.GetActiveMenu(), nullptr);

	s.StartMenu(false);
	// The argument of StartMenu picks the event: true gave playIntro above, false gives noIntro.
	EXPECT_EQ(Calls({ "guis/mainmenu.gui HandleNamedEvent" }), Lines{ "guis/mainmenu.gui HandleNamedEvent noIntro" });
}

TEST_F(SessionMenu, SetGuiDropsAnOpenBoxAndActivatesAfterAnEmptyEvent) {
	// A non-null restore GUI is what marks a message box as open; no box has to be shown for this.
	s.guiMsgRestore = other;
	// The empty event is the first the GUI gets: it answers the first queued command.
	Queue(restartMenu, { "eaten", "kept" });
	s.SetGUI(restartMenu, nullptr);
	EXPECT_NE(Printed().find("zxSessionLocal::SetGUI: cleared an active message box\n"), std::string::npos);
	EXPECT_EQ(s.guiMsgRestore, nullptr);
	// Two commands were queued and the empty event took one, so "kept" is left for the next event.
	EXPECT_EQ(restartMenu->queuedCommands.Num(), 1);
	EXPECT_EQ(Calls(), Lines{ "guis/restart.gui Activate 1" });

	Clear();
	s.SetGUI(nullptr, nullptr);
	// The call before already cleared the restore GUI, so there is no box to warn about this time.
	EXPECT_EQ(Printed(), "");
	EXPECT_EQ(s.GetActiveMenu(), nullptr);
	EXPECT_EQ(Calls(), Lines{});
}

TEST_F(SessionMenu, FrameEventsInhibitCommandsWhileAMenuIsUpAndDispatchWithTheActiveGui) {
	// The restart menu's "exec" appends its word; the test GUI's command goes there too.
	s.SetGUI(restartMenu, nullptr);
	s.guiTest = other;
	Queue(other, { "exec fromTest" });
	// Queued after SetGUI, whose empty event would otherwise take the command.
	Queue(restartMenu, { "exec fromRestart" });
	Calls();
	s.GuiFrameEvents();
	EXPECT_TRUE(inhibits.sessionInhibited);
	// The test GUI gets the frame in place of the active one, so the restart menu's own command
	// stays queued until guiTest is null below.
	EXPECT_EQ(Calls({ "cmd" }), Lines{ "cmd 2 fromTest\n" });

	s.guiTest = nullptr;
	s.GuiFrameEvents();
	EXPECT_EQ(Calls({ "cmd" }), Lines{ "cmd 2 fromRestart\n" });

	s.SetGUI(nullptr, nullptr);
	// The inhibit follows the active GUI when a frame runs, so a frame is needed to see it lifted.
	s.GuiFrameEvents();
	EXPECT_FALSE(inhibits.sessionInhibited);
}

TEST_F(SessionMenu, FunctionKeysRunTheirBindingWhenTheMenuAnswersNothing) {
	zxKeyInput::SetBinding(K_F5, "menuTestF5");
	// The key after F12 is bound as well, to show that the menu ignores it for its place outside
	// the range of function keys and not for want of a binding.
	zxKeyInput::SetBinding(K_F12 + 1, "menuTestF13");
	s.SetGUI(other, nullptr);
	Calls();
	for (int key : { static_cast<int>(K_F5), K_F12 + 1 }) {
		sysEvent_t down{};
		down.evType = SE_KEY;
		down.evValue = key;
		down.evValue2 = 1;
		s.MenuEvent(&down);
		// A release runs nothing.
		down.evValue2 = 0;
		s.MenuEvent(&down);
	}
	// Both lines come from the one press of F5: the binding's text and then a line end of its own.
	// The releases and the other key add nothing.
	EXPECT_EQ(Calls({ "cmd" }), (Lines{ "cmd 2 menuTestF5", "cmd 2 \n" }));

	// A command the menu answers is dispatched instead.
	Queue(other, { "close" });
	sysEvent_t f5{};
	f5.evType = SE_KEY;
	f5.evValue = K_F5;
	f5.evValue2 = 1;
	s.MenuEvent(&f5);
	// The answer "close" deactivates the GUI through the in-game handler, and the binding of F5,
	// still set, is not run.
	EXPECT_EQ(Calls({ "cmd", "guis/other.gui" }), Lines{ "guis/other.gui Activate 0" });
	EXPECT_EQ(s.GetActiveMenu(), nullptr);
	zxKeyInput::SetBinding(K_F5, "");
	zxKeyInput::SetBinding(K_F12 + 1, "");
}

const char *consumed(const char *) {
	// The handlers write to the same record as the doubles, so the order between a handler and the
	// calls after it can be checked. An empty answer ends the dispatch.
	StandInCalls_Record("handler consumed");
	return "";
}
const char *declined(const char *) {
	StandInCalls_Record("handler declined");
	// Null, unlike the empty text, leaves the command to the next handler in line.
	return nullptr;
}

TEST_F(SessionMenu, DispatchRoutesByTheGuiFirstMatchWinning) {
	// "close" shows the in-game handler: it deactivates the active GUI.
	const struct {
		const char *name;
		// A pointer to a fixture member: the loop resolves it against the running test to get the
		// GUI.
		zxUserInterfaceDouble *zxSessionMenuTest::*gui;
		// Null leaves the key unset; "1" makes this a game GUI, while "0" counts like an unset
		// key.
		const char *gameDraw;
		bool answerNull;
		// Used when the game does not answer null. "MAIN" opens the main menu whatever its case,
		// but "sound" must be lower case: "Sound drivar" restarts nothing, and the command goes on
		// to the in-game handler.
		const char *answer;
		HandleGuiCommand_t handle;
		bool doIngame;
		const char *command;
		// The main menu keeps the command to itself, so "close" changes nothing there. The restart
		// menu runs "exec x" and still passes the whole string on, where the first word closes it.
		Lines expected;
		bool activeAfter;
	} cases[] = {
		{ "main menu only", &zxSessionMenuTest::mainMenu, nullptr, true, "", nullptr, true, "close", {}, true },
		{ "box then in-game", &zxSessionMenuTest::msg, nullptr, true, "", nullptr, true, "close", { "guis/msg.gui Activate 0" }, false },
		{ "restart then in-game", &zxSessionMenuTest::restartMenu, nullptr, true, "", nullptr, true, "close exec x", { "cmd 2 x\n", "guis/restart.gui Activate 0" }, false },
		{ "game closes on null", &zxSessionMenuTest::other, "1", true, "", nullptr, true, "close", { "game HandleGuiCommands close" }, false },
		{ "game answers main", &zxSessionMenuTest::other, "1", false, "MAIN", nullptr, true, "x", { "game HandleGuiCommands x", "guis/mainmenu.gui SetKeyBindingNames", "guis/mainmenu.gui StateChanged 0", "guis/mainmenu.gui StateChanged 0", "guis/mainmenu.gui Activate 1", "guis/mainmenu.gui HandleNamedEvent noIntro" }, true },
		{ "game answers sound", &zxSessionMenuTest::other, "1", false, "sound drivar", nullptr, true, "close", { "game HandleGuiCommands close", "cmd 0 s_restart\n", "guis/other.gui Activate 0" }, false },
		{ "game answers Sound", &zxSessionMenuTest::other, "1", false, "Sound drivar", nullptr, true, "close", { "game HandleGuiCommands close", "guis/other.gui Activate 0" }, false },
		{ "gameDraw 0 is no game GUI", &zxSessionMenuTest::other, "0", false, "main", nullptr, true, "close", { "guis/other.gui Activate 0" }, false },
		{ "handler consumes", &zxSessionMenuTest::other, nullptr, true, "", consumed, true, "close", { "handler consumed" }, true },
		{ "handler declines", &zxSessionMenuTest::other, nullptr, true, "", declined, true, "close", { "handler declined", "guis/other.gui Activate 0" }, false },
		{ "nothing without in-game", &zxSessionMenuTest::other, nullptr, true, "", nullptr, false, "close", {}, true },
	};
	for (const auto &c : cases) {
		zxUserInterfaceDouble *gui = this->*c.gui;
		s.SetGUI(gui, c.handle);
		// The same GUI serves several cases and keeps its state, so a gameDraw of an earlier case
		// must go first.
		gui->DeleteStateVar("gameDraw");
		if (c.gameDraw) {
			gui->SetStateString("gameDraw", c.gameDraw);
		}
		module.guiAnswerNull = c.answerNull;
		module.guiAnswer = c.answer;
		// Drops the activation that SetGUI recorded, and the next line the text printed so far, so
		// what follows belongs to the dispatch.
		Calls();
		Clear();
		// No GUI is given, so the active one, set above, decides the route.
		s.DispatchCommand(nullptr, c.command, c.doIngame);
		EXPECT_EQ(Calls({ "cmd", "game HandleGuiCommands", "handler", "guis/" }), c.expected) << c.name;
		EXPECT_EQ(s.GetActiveMenu() != nullptr, c.activeAfter) << c.name;
		// The message is expected just where the in-game handler is switched off; that case sends
		// "close", which is why the text can name it.
		const bool noDispatch = Printed().find("zxSessionLocal::DispatchCommand: no dispatch found for command 'close'\n") !=
								std::string::npos;
		EXPECT_EQ(noDispatch, !c.doIngame) << c.name;
		// Some cases leave a menu up, such as the one where the game answers with the main menu;
		// the next case starts without one.
		s.ExitMenu();
	}
}

} // namespace
