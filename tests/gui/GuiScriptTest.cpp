// Event-script statements: what each command returns, changes and prints, the fix-up of
// names, and the messages of broken statements.

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/DeclManager.h"
#include "framework/Session.h"
#include "tests/gui/GuiTest.h"
#include "tests/support/SoundSystemDouble.h"

namespace {

// Tests that load a small GUI from text, run one of its event blocks with RunScript and then
// compare the window's command text, the GUI's state strings and the printed output. Messages
// given while loading and messages given while running are kept apart by where Clear is called.
class GuiScript : public zxGuiTest {
protected:
	// A GUI whose desktop runs the statements as its onAction.
	zxUserInterfaceLocal *Statements(const std::string &body, const std::string &more = "") {
		// The body shares one line with its braces, and `more` lands after the onAction block but
		// still inside the desktop, so it can hold further events or child windows.
		return LoadText("windowDef Desktop { rect 0, 0, 640, 480\n onAction { " + body + " }\n" + more + "}\n");
	}
	// Runs the desktop's onAction; its command text.
	std::string Act(zxUserInterfaceLocal *gui) {
		zxWindow *d = gui->GetDesktop();
		// Commands are appended to the window's text, as "one ; two" in the table below shows.
		// Without this a second run would still carry the first run's commands.
		d->ClearCmd();
		d->RunScript(ON_ACTION);
		return d->Cmd().c_str();
	}
};

struct ScriptCase {
	const char *statements;
	const char *command;
	// A null key means the case makes no claim about state. The command is compared in every case,
	// so an empty string there means that no command may come out.
	const char *stateKey;
	const char *stateValue;
	// Null here is a claim too: the run must print nothing at all.
	const char *printed;
};

// Runs a table of statements against the same starting state. The unknown `sett` gives no command
// and is silent at run time, because its message belongs to the load and has been cleared by then.
TEST_F(GuiScript, StatementsGiveTheirCommandsStateAndPrints) {
	const ScriptCase cases[] = {
		{ "SET \"cmd\" \"go\";", "go", nullptr, nullptr, nullptr },
		{ "Set \"cmd\" \"play\" \"menu_click\";", "play \"menu_click\"", nullptr, nullptr, nullptr },
		// Quotes and separators inside a parameter come back as written, quoted once.
		{ "set \"cmd\" \"exec\" \"a;b c\";", "exec \"a;b c\"", nullptr, nullptr, nullptr },
		{ "set \"cmd\" \"one\"; set \"cmd\" \"two\";", "one ; two", nullptr, nullptr, nullptr },
		{ "set \"print\" a b;", "", nullptr, nullptr, "GUI debug: a b \n" },
		{ "sett \"cmd\" \"x\";", "", nullptr, nullptr, nullptr },
		{ "inc \"gui::count\" 5;", "", "count", "7", nullptr },
		{ "set \"gui::count\" \"11\";", "", "count", "11", nullptr },
		{ "runScript \"doIt\";", " ; runScript doIt", nullptr, nullptr, nullptr },
		{ "resetCapture \"x\"; evalRegs; set \"cmd\" \"after\";", "after", nullptr, nullptr, nullptr },
		// The conditional's branch is not taken and the next statement runs.
		{ "if (\"gui::flag\" == 1) { set \"cmd\" \"yes\"; } set \"cmd\" \"after\";", "after", nullptr, nullptr,
		  nullptr },
		{ "if (\"gui::count\" == 2) { set \"cmd\" \"yes\"; } else { set \"cmd\" \"no\"; }", "yes", nullptr, nullptr,
		  nullptr },
	};
	for (const ScriptCase &c : cases) {
		SCOPED_TRACE(c.statements);
		zxUserInterfaceLocal *gui = Statements(c.statements);
		ASSERT_NE(gui, nullptr);
		// These values decide the table's results: `inc` by 5 turns 2 into 7, the test `count ==
		// 2` takes its first branch, and `flag == 1` fails. They are set before StateChanged so
		// that the run sees them.
		gui->SetStateString("count", "2");
		gui->SetStateString("flag", "0");
		gui->StateChanged(0);
		// A second fix-up (as a reload's) leaves every resolved parameter as it is.
		gui->GetDesktop()->FixupParms();
		// Drops what loading and fix-up printed, so the comparison below covers the run alone.
		Clear();
		EXPECT_EQ(Act(gui), c.command);
		if (c.stateKey != nullptr) {
			EXPECT_STREQ(gui->GetStateString(c.stateKey), c.stateValue);
		}
		if (c.printed != nullptr) {
			EXPECT_EQ(Printed(), c.printed);
		} else {
			EXPECT_EQ(Printed(), "");
		}
		uiManager->DeAlloc(gui);
	}
}

// Checks messages given while the script is parsed and fixed up. The GUI must still load, so a bad
// statement costs a message and not the whole file.
TEST_F(GuiScript, BrokenStatementsAreReportedAndKept) {
	struct Case {
		const char *statements;
		const char *message;
	} cases[] = {
		{ "sett \"cmd\" \"x\";", "Unknown script call sett" },
		{ "setFocus;", "incorrect number of parameters for script setFocus" },
		{ "transition \"rect\" \"0 0 0 0\" \"1 1 1 1\";", "Window Desktop in gui guis/test.gui has a bad transition definition" },
		{ "transition \"nothing\" \"0 0 0 0\" \"1 1 1 1\" 100;",
		  "Window Desktop in gui guis/test.gui: a transition does not have a valid destination var nothing" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.statements);
		// Cleared before the load, not after it as in the test above, because here the load's own
		// output is what gets searched.
		Clear();
		zxUserInterfaceLocal *gui = Statements(c.statements);
		ASSERT_NE(gui, nullptr);
		EXPECT_NE(Printed().find(c.message), std::string::npos) << Printed();
		uiManager->DeAlloc(gui);
	}
	Clear();
	// The text stops after the second parameter, without the semicolon and both closing braces.
	// Only the message is checked, and the result goes straight to DeAlloc.
	uiManager->DeAlloc(LoadText("windowDef Desktop { onAction { set \"cmd\" \"a\"", "guis/cut.gui"));
	EXPECT_NE(Printed().find("Unexpected end of file"), std::string::npos);
	// A character the command reader does not know is warned about; the GUI loads.
	Clear();
	// The hex escape ends at `7f` because `t` is no hex digit. A following letter from a to f
	// would be read as part of the escape and change the character.
	zxUserInterfaceLocal *odd = Statements("set \"cmd\" \"play \x7fthere\";");
	ASSERT_NE(odd, nullptr);
	EXPECT_NE(Printed().find("unknown punctuation"), std::string::npos) << Printed();
	EXPECT_EQ(Act(odd), "play \x7fthere");
	// At run time a transition without its destination warns and changes nothing.
	zxUserInterfaceLocal *gui = Statements("transition \"nothing\" \"0 0 0 0\" \"1 1 1 1\" 100;");
	// The load has already complained about the missing destination. Clearing that leaves the
	// run's own, differently worded warning to be found.
	Clear();
	Act(gui);
	EXPECT_NE(Printed().find("Bad transition in gui guis/test.gui in window Desktop"), std::string::npos);
	EXPECT_EQ(gui->GetDesktop()->Transitions().Num(), 0);
}

// Covers the kinds of parameter that are resolved to something other than their literal text: a
// `gui::` key, a `#str_` text, a `$window::variable` reference and the sound of a play command.
TEST_F(GuiScript, FixupBindsStateKeysLocalTextsAndSounds) {
	// Added ahead of LoadText, so the entry exists by the time the parameter is resolved.
	zxCommonLocalTestAccess::LanguageDict().AddKeyVal("#str_07001", "Localised");
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " windowDef name { rect 0, 0, 10, 10 onAction { set \"text\" \"gui::playerName\"; } }\n"
										 " windowDef label { rect 0, 0, 10, 10 onAction { set \"text\" \"#str_07001\"; } }\n"
										 " windowDef copy { rect 0, 0, 10, 10 onAction { set \"text\" \"$label::text\"; } }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *name = FullChild(gui->GetDesktop(), "name");
	zxWindow *label = FullChild(gui->GetDesktop(), "label");
	zxWindow *copy = FullChild(gui->GetDesktop(), "copy");
	gui->SetStateString("playerName", "Ann");
	gui->StateChanged(0);
	name->RunScript(ON_ACTION);
	EXPECT_STREQ(name->text.c_str(), "Ann");
	// The parameter is the key's variable, not its name: each run takes the key's value.
	gui->SetStateString("playerName", "Bob");
	gui->StateChanged(0);
	name->RunScript(ON_ACTION);
	EXPECT_STREQ(name->text.c_str(), "Bob");

	// A played sound of a command text is loaded with the GUI, before any run.
	uiManager->DeAlloc(Statements("set \"cmd\" \"play menu_click\";"));
	EXPECT_NE(declManager->FindType(DECL_SOUND, "menu_click", false), nullptr);
	// No script here names this sound. The null answer shows that the lookup does not create what
	// it is asked for, which gives the check above its meaning.
	EXPECT_EQ(declManager->FindType(DECL_SOUND, "menu_other", false), nullptr);

	// `label` has to run before `copy`: it has no text in its definition, and `copy` takes
	// whatever the label's text variable holds at that moment.
	label->RunScript(ON_ACTION);
	EXPECT_STREQ(label->text.c_str(), "Localised");
	copy->RunScript(ON_ACTION);
	EXPECT_STREQ(copy->text.c_str(), "Localised");
}

// Follows commands whose effect lies outside the command text: focus and cursor flags, a window's
// timeline, the sound world and the command buffer.
TEST_F(GuiScript, CommandsReachFocusTimeCursorSoundAndTheGame) {
	zxSoundWorldStandIn world(1);
	zxSession fakeSession;
	fakeSession.sw = &world;
	zxSession *saved = session;
	session = &fakeSession;
	StandInCalls_Clear();

	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " onAction { setFocus \"b\"; showCursor 0; localSound \"menu_click\"; resetTime \"b\" 300; }\n"
										 " onESC { showCursor 1; endGame; }\n"
										 " windowDef b { rect 0, 0, 10, 10 onAction { } onTime 100 { } }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *d = gui->GetDesktop();
	zxWindow *b = FullChild(d, "b");
	// resetTime works back from the GUI's time: 1000 - 300 gives the timeline start of 700
	// expected below. The time therefore has to be set before the script runs.
	gui->SetTime(1000);
	d->RunScript(ON_ACTION);
	EXPECT_EQ(d->focusedChild, b);
	EXPECT_TRUE(b->GetFlags() & WIN_FOCUS);
	EXPECT_TRUE(d->GetFlags() & WIN_NOCURSOR);
	EXPECT_EQ(b->timeLine, 700);
	// Guards the index below, which would be -1 with no recorded call. The last entry is taken
	// because other calls may have been recorded earlier.
	ASSERT_GE(StandInCalls().Num(), 1);
	EXPECT_EQ(StandInCalls()[StandInCalls().Num() - 1], "soundWorld 1 PlayShaderDirectly menu_click -1");

	cvarSystem->SetCVarBool("g_nightmare", false);
	d->RunScript(ON_ESC);
	EXPECT_FALSE(d->GetFlags() & WIN_NOCURSOR);
	Clear();
	// The queued disconnect is the only command in the buffer.
	cmdSystem->AddCommand("disconnect", [](const zxCmdArgs &) { common->Printf("disconnected\n"); }, CMD_FL_SYSTEM,
						  "test");
	// endGame has only queued its text. The name is looked up when the buffer is executed, so
	// registering the command after the script has run is early enough.
	cmdSystem->ExecuteCommandBuffer();
	cmdSystem->RemoveCommand("disconnect");
	EXPECT_EQ(Printed(), "disconnected\n");
	session = saved;
}

// A name with a window prefix goes to that window, and one without goes to the GUI. The unknown
// window `panel` stops neither of the two events after it.
TEST_F(GuiScript, NamedEventsGoToTheirWindowOrTheGui) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " onAction { namedevent \"panel::open\"; namedevent \"open\"; namedevent \"box::shut\"; }\n"
										 " onNamedEvent open { set \"gui::opened\" \"1\"; }\n"
										 " windowDef box { rect 0, 0, 10, 10 onNamedEvent shut { set \"gui::shut\" \"1\"; } }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	const int saved = gui_debug.GetInteger();
	for (int debug = 0; debug <= 1; debug++) {
		SCOPED_TRACE(debug);
		gui_debug.SetInteger(debug);
		// Both keys are removed before each pass, or the second pass would succeed on values left
		// by the first.
		gui->DeleteStateVar("opened");
		gui->DeleteStateVar("shut");
		Clear();
		gui->GetDesktop()->RunScript(ON_ACTION);
		EXPECT_STREQ(gui->GetStateString("opened"), "1");
		EXPECT_STREQ(gui->GetStateString("shut"), "1");
		// The loop value doubles as the expected count: no message with gui_debug at 0, one with
		// it at 1.
		EXPECT_EQ(CountPrinted("GUI: Desktop: unknown window panel for named event open"), debug);
	}
	gui_debug.SetInteger(saved);

	// A block raising its own event ends after a bounded nesting.
	zxUserInterfaceLocal *loop = LoadText("windowDef Desktop { onNamedEvent again { inc \"gui::runs\" 1; namedevent \"again\"; } }\n",
										  "guis/loop.gui");
	ASSERT_NE(loop, nullptr);
	// The first run comes from this call and 16 more from the nested events, which makes 17. `inc`
	// stands before `namedevent`, so a run is counted before it raises the next one, and the
	// missing key counts from zero.
	loop->HandleNamedEvent("again");
	EXPECT_EQ(loop->GetStateInt("runs"), 17);
}

TEST_F(GuiScript, ASetOf999ParametersIsTheLargest) {
	std::string many = "set \"cmd\" \"go\"";
	// "cmd" and "go" are two parameters, and 997 more make 999.
	for (int i = 0; i < 997; i++) {
		many += " p";
	}
	zxUserInterfaceLocal *gui = Statements(many + ";");
	ASSERT_NE(gui, nullptr);
	EXPECT_EQ(CountPrinted("incorrect number of parameters"), 0);
	const std::string cmd = Act(gui);
	// Each extra parameter adds a space and a quoted p, four characters, after the two of "go": 2
	// + 3988 = 3990.
	EXPECT_EQ(cmd.size(), 2 + 997 * 4);
	// One more makes 1000 parameters, and the statement is refused with a message.
	uiManager->DeAlloc(Statements(many + " p;"));
	EXPECT_EQ(CountPrinted("incorrect number of parameters for script set"), 1);
}

TEST_F(GuiScript, TransitionsStartFromASiblingRectInTheDestinationsSpace) {
	// The destination's owner and the "$" source are the same window in the second case.
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " windowDef left { rect 10, 20, 300, 300\n"
										 "  windowDef source { rect 5, 6, 50, 60 }\n"
										 " }\n"
										 " windowDef right { rect 100, 200, 300, 300\n"
										 "  windowDef mover { rect 0, 0, 1, 1 visible 1\n"
										 "   onAction { transition \"rect\" \"$source::rect\" \"1 2 3 4\" 1000; }\n"
										 "   onESC { transition \"rect\" \"$mover::rect\" \"1 2 3 4\" 1000; }\n"
										 "  }\n"
										 " }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *mover = FullChild(gui->GetDesktop(), "mover");
	ASSERT_NE(mover, nullptr);
	// The transition starts at the GUI's time, so reading its interpolation at 0 below gives the
	// start rectangle, before any movement.
	gui->SetTime(0);
	mover->RunScript(ON_ACTION);
	ASSERT_EQ(mover->Transitions().Num(), 1);
	// (5, 6) in left's space is (15, 26) on the screen and (-85, -174) in right's.
	const zxVec4 from = mover->Transitions()[0].interp.GetCurrentValue(0.0f);
	// Only the position is converted between the two parents: x is 10 + 5 - 100 and y is 20 + 6 -
	// 200. The size stays 50 by 60.
	EXPECT_EQ(from, zxVec4(-85.0f, -174.0f, 50.0f, 60.0f));
	EXPECT_TRUE(mover->GetFlags() & WIN_INTRANSITION);

	// Removes the first transition, so that the count is 1 again and index 0 is the one started by
	// onESC.
	mover->MutableTransitions().Clear();
	mover->RunScript(ON_ESC);
	ASSERT_EQ(mover->Transitions().Num(), 1);
	// Its own rect through its parent: no move at all.
	EXPECT_EQ(mover->Transitions()[0].interp.GetCurrentValue(0.0f), zxVec4(0.0f, 0.0f, 1.0f, 1.0f));
}

} // namespace
