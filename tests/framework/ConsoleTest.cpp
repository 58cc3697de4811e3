// The console: the text ring with its colours and word wrap, scrolling, the open fraction,
// events and keys, its commands and settings, the history, and what it draws through a
// recording render system.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/ConsoleLocal.h"
#include "framework/KeyInput.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "sys/KeyNames.h"
#include "sys/Sys.h"
#include "tests/framework/support/ConsoleTestSupport.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/TestFileSystem.h"

namespace {

// Two separate fake clocks: the console reads platformNow for the opening slide, notify lines and
// frame rate, and eventNow for key repeat. Neither moves by itself, so a test advances time by
// adding milliseconds.
unsigned int platformNow = 0;
int eventNow = 0;

unsigned int PlatformClock() {
	return platformNow;
}

int EventClock() {
	return eventNow;
}

const char *const VERSION_TEXT = "Norv 1.5.4 - Pre release 2.1306 linux-x86_64";

// The one console object, brought back to its state after Init for every test; the
// recorder of the fixture stays the global console, so the console's own prints are seen.
class ConsoleTest : public zxFrameworkTest {
protected:
	// The clocks and the render system are swapped before Init, so the console meets only test
	// versions of them. TearDown undoes this after Shutdown, since the globals outlive the fixture
	// and r2d does not.
	void SetUp() override {
		zxFrameworkTest::SetUp();
		savedClock = zxConsoleLocal::Milliseconds;
		savedEventClock = zxConsoleLocal::EventMilliseconds;
		zxConsoleLocal::Milliseconds = PlatformClock;
		zxConsoleLocal::EventMilliseconds = EventClock;
		platformNow = 100000;
		eventNow = 5000;
		savedRenderer = renderSystem;
		renderSystem = &r2d;
		zxKeyInput::ClearStates();
		for (zxCVar *v : { &con_speed, &con_notifyTime, &con_noPrint, &con_size, &con_floating, &con_alwaysShow,
						   &con_floatingGeometry, &con_floatZoomStep, &con_noBackground }) {
			// Values are saved before con_speed is changed below. TearDown walks the same list in
			// the same order and matches by position, so a setting added here must be added there
			// at the same place.
			defaults.push_back(v->GetString());
		}
		con_speed.SetFloat(0.0f); // the fraction moves at once

		con = &localConsole;
		// localConsole lives across tests, so its write position, view, fractions, shaders and
		// overlays are reset by hand. With the shaders null each test starts as if LoadGraphics
		// had not run.
		con->current = 0;
		con->x = 0;
		con->display = 0;
		con->displayFrac = con->finalFrac = 0.0f;
		con->charSetShader = con->whiteShader = con->consoleShader = nullptr;
		con->overlayText.Clear();
		con->Init();
		con->ClearNotifyLines();
		consoleHistory.ClearHistory();
	}
	void TearDown() override {
		con->Shutdown();
		// Several tests end with the console open, and dropping the key catch lets the next one
		// start closed.
		con->keyCatching = false;
		int i = 0;
		for (zxCVar *v : { &con_speed, &con_notifyTime, &con_noPrint, &con_size, &con_floating, &con_alwaysShow,
						   &con_floatingGeometry, &con_floatZoomStep, &con_noBackground }) {
			// i steps along with the loop, so the n-th setting gets back the n-th saved string.
			v->SetString(defaults[i++].c_str());
		}
		zxKeyInput::ClearStates();
		renderSystem = savedRenderer;
		zxConsoleLocal::Milliseconds = savedClock;
		zxConsoleLocal::EventMilliseconds = savedEventClock;
		zxFrameworkTest::TearDown();
	}

	int Cell(int line, int col) const { return con->text[(line % con->TOTAL_LINES) * con->LINE_WIDTH + col]; }
	char Char(int line, int col) const { return (char)(Cell(line, col) & 0xff); }
	int Color(int line, int col) const { return (Cell(line, col) >> 8) & 15; }
	// Returns whether the console used the event. value2 is 1 for a key going down and 0 for its
	// release; for a mouse event the two values are the x and y movement.
	bool Event(sysEventType_t type, int value, int value2 = 1, bool forceAccept = false) {
		sysEvent_t ev = { type, value, value2, 0, nullptr };
		return con->ProcessEvent(&ev, forceAccept);
	}
	// Sends both down and up but reports only the down event. It does not touch the key state in
	// zxKeyInput, so code that asks whether a key is held needs PreliminaryKeyEvent as well.
	bool Press(int key) {
		const bool used = Event(SE_KEY, key, 1);
		Event(SE_KEY, key, 0);
		return used;
	}
	// The modifier is only marked as held in zxKeyInput and is not sent to the console as an
	// event. It must be let go again, or every later key in the test would count as modified.
	bool PressWith(int modifier, int key) {
		zxKeyInput::PreliminaryKeyEvent(modifier, true);
		const bool used = Press(key);
		zxKeyInput::PreliminaryKeyEvent(modifier, false);
		return used;
	}
	// The unsigned char keeps bytes from 0x80 up positive when they become an int event value.
	// Enter only queues the command; a test that wants its output must call ExecuteCommandBuffer
	// afterwards.
	void TypeLine(const std::string &line) {
		for (unsigned char c : line) {
			Event(SE_CHAR, c);
		}
		Press(K_ENTER);
	}
	// The console key toggles, so without the check a second call would close the console again.
	void Open() {
		if (!con->Active()) {
			Press(K_CONSOLE);
		}
	}
	// Clearing first means r2d.calls holds exactly one frame, which lets tests compare the whole
	// list.
	void Draw() {
		r2d.calls.clear();
		con->Draw(false);
	}

	zxConsoleLocal *con = nullptr;
	zxRecordingRenderSystem r2d;
	zxRunningDecls decls;

private:
	unsigned int (*savedClock)() = nullptr;
	int (*savedEventClock)() = nullptr;
	zxRenderSystem *savedRenderer = nullptr;
	std::vector<std::string> defaults;
};

// [SECTION] Text ring

TEST_F(ConsoleTest, TheRingHolds2808LinesOf70BlankCells) {
	EXPECT_EQ(con->LINE_WIDTH, 70);
	EXPECT_EQ(con->TOTAL_LINES, 2808);
	con->Print("x\n");
	for (int col = 0; col < 70; col++) {
		ASSERT_EQ(Cell(1, col), 0x0520) << col;
	}
	// The ring wraps: line 2808 is stored where line 0 was.
	for (int i = 0; i < 2807; i++) {
		// One newline came before the loop, so 2807 more bring current to 2808. current itself
		// does not wrap; 2808 % 2808 is 0, so 'y' replaces the 'x' in the first row.
		con->Print("\n");
	}
	con->Print("y");
	EXPECT_EQ(con->current, 2808);
	EXPECT_EQ(Char(0, 0), 'y');
}

TEST_F(ConsoleTest, ColourEscapesColourTheFollowingCharacters) {
	// The escapes take no cells: seven letters leave x at 7. ^0 returns to the default colour,
	// stored as 5, not as 0.
	con->Print("^1red^0back");
	const std::string stored = { Char(0, 0), Char(0, 1), Char(0, 2), Char(0, 3), Char(0, 4), Char(0, 5), Char(0, 6) };
	EXPECT_EQ(stored, "redback");
	EXPECT_EQ(Color(0, 0), 1);
	EXPECT_EQ(Color(0, 2), 1);
	EXPECT_EQ(Color(0, 3), 5);
	EXPECT_EQ(Color(0, 6), 5);
	EXPECT_EQ(con->x, 7);

	// Every print starts cyan; a caret at the end or before a space is a character.
	con->Print("\n^2a");
	// This print goes on at column 1: b, caret, space, c, caret fill columns 1 to 5. The b is
	// colour 5 again although the print before it ended in colour 2.
	con->Print("b^ c^");
	EXPECT_EQ(Color(1, 0), 2);
	EXPECT_EQ(Color(1, 1), 5);
	EXPECT_EQ(Char(1, 2), '^');
	EXPECT_EQ(Char(1, 3), ' ');
	EXPECT_EQ(Char(1, 5), '^');
}

TEST_F(ConsoleTest, WordWrapAndTabs) {
	struct Case {
		const char *what;
		std::string text;
		int line, col;
		char expected;
		int current, x;
	};
	const std::string a60(60, 'a');
	const Case cases[] = {
		{ "the 71st character starts the next line", std::string(71, 'a'), 1, 0, 'a', 1, 1 },
		{ "a 15-letter word after 60 characters moves", a60 + " " + std::string(15, 'b'), 1, 0, 'b', 1, 15 },
		{ "the space it leaves is blank", a60 + " " + std::string(15, 'b'), 0, 61, ' ', 1, 15 },
		{ "a word of 70 breaks at the line end", std::string(10, 'a') + " " + std::string(70, 'b'), 0, 11, 'b', 1,
		  11 },
		{ "a tab at column 68 fills 68 and 69", std::string(68, 'a') + "\t", 0, 69, ' ', 1, 0 },
		{ "a tab goes to the next multiple of 4", "ab\tc", 0, 4, 'c', 0, 5 },
		{ "a carriage return goes back to column 0", "abc\rX", 0, 0, 'X', 0, 1 },
		{ "bytes of 0x80 and up are stored and end a word", "a\xe9\xe9"
															"b",
		  0, 2, '\xe9', 0, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The expected line and column count from 0, so each case also resets the write position
		// and not just the cells.
		con->Clear();
		con->current = 0;
		con->x = 0;
		con->display = 0;
		con->Print(c.text.c_str());
		EXPECT_EQ(Char(c.line, c.col), c.expected);
		EXPECT_EQ(con->current, c.current);
		EXPECT_EQ(con->x, c.x);
	}
	// Tab cells take the colour in force.
	con->Clear();
	con->current = con->x = 0;
	con->Print("^3\t");
	// 0x03 is the colour set by ^3 and 0x20 the space, so a tab is stored as coloured spaces and
	// not as a tab character.
	EXPECT_EQ(Cell(0, 0), 0x0320);
}

TEST_F(ConsoleTest, PagingGoesBelowZeroButNotPastTheRing) {
	// A page is two lines, so the view goes from 0 to -2. The first PageDown returns to 0 and the
	// second stops there, because the view may not pass current.
	con->PageUp();
	EXPECT_EQ(con->display, -2);
	con->PageDown();
	con->PageDown();
	EXPECT_EQ(con->display, 0);
	// 3000 lines overfill the ring, and 2000 pages of two lines are more than enough to reach the
	// limit. The oldest line still stored is 3000 - 2808 + 1 = 193, where the view must stop.
	for (int i = 0; i < 3000; i++) {
		con->Print("\n");
	}
	for (int i = 0; i < 2000; i++) {
		con->PageUp();
	}
	EXPECT_EQ(con->display, con->current - con->TOTAL_LINES + 1);
	con->Top();
	EXPECT_EQ(con->display, 0);
	con->Bottom();
	EXPECT_EQ(con->display, con->current);
	// While display equals current it follows new lines.
	con->Print("\n");
	EXPECT_EQ(con->display, con->current);
}

TEST_F(ConsoleTest, AHeldPageKeyRepeatsAfter200Milliseconds) {
	Open();
	for (int i = 0; i < 20; i++) {
		con->Print("\n");
	}
	// The key event scrolls one page at once, from 20 to 18. The separate state change is what
	// lets Scroll see the key as held.
	Event(SE_KEY, K_PGUP, 1);
	zxKeyInput::PreliminaryKeyEvent(K_PGUP, true);
	EXPECT_EQ(con->display, 18);
	eventNow += 199;
	con->Scroll();
	EXPECT_EQ(con->display, 18);
	// At exactly 200 ms the repeat begins, and from then on each call of Scroll moves a page
	// without a further wait: 18 to 16 to 14.
	eventNow += 1;
	con->Scroll();
	con->Scroll();
	EXPECT_EQ(con->display, 14);
	zxKeyInput::PreliminaryKeyEvent(K_PGUP, false);
	con->Scroll();
	EXPECT_EQ(con->display, 14);
}

std::string materialEditorText;

// The hook is a plain function pointer and can carry no state, so the text is gathered in a
// variable at namespace level.
void RecordMaterialEditor(const char *text) {
	materialEditorText += text;
}

TEST_F(ConsoleTest, PrintsBeforeInitAreDroppedAndTheMaterialEditorGetsThemFirst) {
	// This console never gets Init. Its cells must stay 0, not even the blank 0x0520, and its line
	// count must not move.
	std::unique_ptr<zxConsoleLocal> fresh(new zxConsoleLocal);
	fresh->Print("before init\n");
	EXPECT_EQ(fresh->current, 0);
	EXPECT_EQ(fresh->text[0], 0);

	void (*saved)(const char *) = zxConsoleLocal::MaterialEditorPrint;
	zxConsoleLocal::MaterialEditorPrint = RecordMaterialEditor;
	materialEditorText.clear();
	fresh->Print("^1not yet\n");
	EXPECT_EQ(materialEditorText, "");
	// The hook is called only while the material editor flag is set. It gets the raw text with its
	// colour escapes, even from the console without Init, while con also stores its own line in
	// the ring.
	com_editors |= EDITOR_MATERIAL;
	fresh->Print("^1to the pane\n");
	con->Print("^2and here\n");
	com_editors &= ~EDITOR_MATERIAL;
	EXPECT_EQ(materialEditorText, "^1to the pane\n^2and here\n");
	EXPECT_EQ(Char(0, 0), 'a');
	zxConsoleLocal::MaterialEditorPrint = saved;
}

// [SECTION] Events

TEST_F(ConsoleTest, TheConsoleKeyOpensToAFractionAndCloses) {
	struct Case {
		const char *what;
		int modifier; // 0: none
		int key;
		const char *size;
		float frac;
	};
	const Case cases[] = {
		{ "con_size", 0, K_CONSOLE, "0.5", 0.5f },
		{ "Shift", K_SHIFT, K_CONSOLE, "0.5", 0.2f },
		{ "Ctrl", K_CTRL, K_CONSOLE, "0.5", 1.0f },
		{ "con_size below 0.1", 0, K_CONSOLE, "0.05", 0.1f },
		{ "con_size above 1", 0, K_CONSOLE, "3", 1.0f },
		{ "Shift+Escape", K_SHIFT, K_ESCAPE, "0.7", 0.7f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Shift and Ctrl replace con_size with fixed fractions, 0.2 and 1, when used with the
		// console key. Otherwise con_size is held between 0.1 and 1, so 0.05 opens to 0.1 and 3 to
		// 1. Shift+Escape follows con_size and not the 0.2 of Shift.
		con_size.SetString(c.size);
		if (c.modifier) {
			zxKeyInput::PreliminaryKeyEvent(c.modifier, true);
		}
		EXPECT_TRUE(Event(SE_KEY, c.key, 1));
		EXPECT_TRUE(con->Active());
		EXPECT_FLOAT_EQ(con->finalFrac, c.frac);
		EXPECT_TRUE(cvarSystem->GetCVarBool("ui_chat"));
		// The release is used and changes nothing.
		EXPECT_TRUE(Event(SE_KEY, c.key, 0));
		EXPECT_TRUE(con->Active());
		// finalFrac is the target and displayFrac what is shown. With con_speed at 0 a single
		// update reaches the target; closing sets both to 0 without waiting for an update.
		con->UpdateDisplayFraction();
		EXPECT_FLOAT_EQ(con->displayFrac, c.frac);
		// Closing is immediate.
		EXPECT_TRUE(Event(SE_KEY, c.key, 1));
		EXPECT_FALSE(con->Active());
		EXPECT_EQ(con->displayFrac, 0.0f);
		EXPECT_EQ(con->finalFrac, 0.0f);
		EXPECT_FALSE(cvarSystem->GetCVarBool("ui_chat"));
		if (c.modifier) {
			zxKeyInput::PreliminaryKeyEvent(c.modifier, false);
		}
	}
}

TEST_F(ConsoleTest, OpeningSlidesAtConSpeed) {
	// Undoes the instant opening from SetUp. At 3 screens a second, 100 ms move the edge by 0.3;
	// the next second would add 3 but stops at the target of 0.5.
	con_speed.SetString("3");
	Press(K_CONSOLE);
	platformNow += 100;
	con->UpdateDisplayFraction();
	EXPECT_NEAR(con->displayFrac, 0.3f, 1e-5);
	platformNow += 1000;
	con->UpdateDisplayFraction();
	EXPECT_FLOAT_EQ(con->displayFrac, 0.5f);
}

TEST_F(ConsoleTest, EventsWhileClosedOpenAndForced) {
	// The character of the console key depends on the keyboard setting, so a fixed layout is
	// chosen to make it the backquote.
	cvarSystem->SetCVarString("in_kbd", "english");
	const int consoleChar = Sys_GetConsoleKey(false);
	ASSERT_EQ(consoleChar, '`');

	// A closed console must refuse ordinary keys and characters, so that they can go to whoever
	// handles input next. Only its own key is taken.
	EXPECT_FALSE(Event(SE_CHAR, 'a'));
	EXPECT_FALSE(Event(SE_KEY, 'a'));
	EXPECT_TRUE(Event(SE_KEY, consoleChar, 1));
	EXPECT_TRUE(con->Active());
	// The console key's character is never typed; others are.
	EXPECT_TRUE(Event(SE_CHAR, consoleChar));
	EXPECT_TRUE(Event(SE_CHAR, 'a'));
	EXPECT_STREQ(con->consoleField.GetBuffer(), "a");
	// Mouse movement is passed on even while the console is open.
	EXPECT_FALSE(Event(SE_MOUSE, 3, 4));
	Press(K_CONSOLE);
	ASSERT_FALSE(con->Active());

	// Forced: the console key neither opens nor closes and its character is swallowed.
	EXPECT_TRUE(Event(SE_KEY, K_CONSOLE, 1, true));
	EXPECT_FALSE(con->Active());
	EXPECT_TRUE(Event(SE_CHAR, consoleChar, 1, true));
	// With forceAccept a closed console still takes typing. The field was not emptied on closing,
	// so b follows the earlier a.
	EXPECT_TRUE(Event(SE_CHAR, 'b', 1, true));
	EXPECT_STREQ(con->consoleField.GetBuffer(), "ab");
	cvarSystem->SetCVarString("in_kbd", "auto");
}

TEST_F(ConsoleTest, EnterRunsTheLineAndKeepsItInTheHistory) {
	Open();
	// Empties the recorded prints, not the console's own text, so that Printed holds just what
	// follows.
	Clear();
	TypeLine("echo from the prompt");
	EXPECT_EQ(Printed(), "]echo from the prompt\n");
	EXPECT_STREQ(con->consoleField.GetBuffer(), "");
	// Up to here only the prompt and the typed line were printed. Enter puts the command in the
	// buffer, and its output comes when the buffer is run; echo adds a space after each word.
	cmdSystem->ExecuteCommandBuffer();
	EXPECT_EQ(Printed(), "]echo from the prompt\nfrom the prompt \n");
	Press(K_UPARROW);
	EXPECT_STREQ(con->consoleField.GetBuffer(), "echo from the prompt");
	// Down past the newest line empties the field.
	Press(K_DOWNARROW);
	EXPECT_STREQ(con->consoleField.GetBuffer(), "");
}

TEST_F(ConsoleTest, KeysThatScrollClearAndRunBindings) {
	Open();
	for (int i = 0; i < 40; i++) {
		con->Print("line\n");
	}
	Press(K_PGUP);
	// Page keys and wheel both move two lines: 40 to 38 to 36, and back to 40.
	EXPECT_EQ(con->display, 38);
	Press(K_MWHEELUP);
	EXPECT_EQ(con->display, 36);
	Press(K_MWHEELDOWN);
	Press(K_PGDN);
	EXPECT_EQ(con->display, 40);
	PressWith(K_CTRL, K_HOME);
	EXPECT_EQ(con->display, 0);
	PressWith(K_CTRL, K_END);
	EXPECT_EQ(con->display, 40);

	PressWith(K_CTRL, 'l');
	EXPECT_EQ(Cell(39, 0), 0x0520);

	zxKeyInput::SetBinding(K_F1, "echo bound to f1");
	Clear();
	// A key the console has no use for runs its binding even while the console is open. Like a
	// typed line, the binding goes through the command buffer.
	Press(K_F1);
	cmdSystem->ExecuteCommandBuffer();
	EXPECT_EQ(Printed(), "bound to f1 \n");
	zxKeyInput::SetBinding(K_F1, "");

	// Ctrl+P and Ctrl+N walk the history like Up and Down.
	TypeLine("first");
	TypeLine("second");
	PressWith(K_CTRL, 'p');
	PressWith(K_CTRL, 'p');
	EXPECT_STREQ(con->consoleField.GetBuffer(), "first");
	PressWith(K_CTRL, 'n');
	EXPECT_STREQ(con->consoleField.GetBuffer(), "second");
	PressWith(K_CTRL, 'n');
	EXPECT_STREQ(con->consoleField.GetBuffer(), "");
	// Runs what the two typed lines queued, so that they are not left in the command buffer.
	cmdSystem->ExecuteCommandBuffer();
}

TEST_F(ConsoleTest, DragAndZoomRewriteTheFloatingGeometry) {
	con_floating.SetBool(true);
	Open();
	EXPECT_EQ(con->consoleX, 100);
	// While the button is held, mouse movement shifts left and top: 100 + 5 and 50 + 7 give 105
	// 57. The mouse event is still reported as unused.
	EXPECT_TRUE(Event(SE_KEY, K_MOUSE1, 1));
	EXPECT_TRUE(con->drag);
	EXPECT_FALSE(Event(SE_MOUSE, 5, 7));
	EXPECT_STREQ(con_floatingGeometry.GetString(), "105 57 300 200");
	// The console writes this setting itself while dragging, and its own write must not leave the
	// modified flag set.
	EXPECT_FALSE(con_floatingGeometry.IsModified());
	// Zooming keeps the middle in place: the size grows by the step of 10 and the corner moves
	// back by half of it, so 105 57 becomes 100 52. Ctrl with the wheel does the same without a
	// drag, as the step back below shows.
	Event(SE_KEY, K_MWHEELUP, 1);
	EXPECT_STREQ(con_floatingGeometry.GetString(), "100 52 310 210");
	Event(SE_KEY, K_MOUSE1, 0);
	EXPECT_FALSE(con->drag);
	EXPECT_FALSE(Event(SE_MOUSE, 5, 7));
	EXPECT_STREQ(con_floatingGeometry.GetString(), "100 52 310 210");
	PressWith(K_CTRL, K_MWHEELDOWN);
	EXPECT_STREQ(con_floatingGeometry.GetString(), "105 57 300 200");
	// Without drag or Ctrl the wheel scrolls instead.
	Press(K_MWHEELUP);
	EXPECT_STREQ(con_floatingGeometry.GetString(), "105 57 300 200");
	EXPECT_EQ(con->display, -2);
	// A zoom step of any size keeps the rectangle within range.
	con_floatZoomStep.SetInteger(2147483647);
	PressWith(K_CTRL, K_MWHEELUP);
	EXPECT_STREQ(con_floatingGeometry.GetString(), "-100000 -100000 100000 100000");
}

// [SECTION] Commands and settings

TEST_F(ConsoleTest, SettingsHaveTheirDefaultsFlagsAndHelp) {
	struct Case {
		const char *name, *value;
		int flags;
		const char *help;
	};
	const Case cases[] = {
		{ "con_speed", "3", CVAR_SYSTEM, "speed at which the console moves up and down" },
		{ "con_notifyTime", "3", CVAR_SYSTEM, "time messages are displayed onscreen when console is pulled up" },
		{ "con_noPrint", "1", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT,
		  "print on the console but not onscreen when console is pulled up" },
		{ "con_size", "0.5", CVAR_FLOAT | CVAR_SYSTEM | CVAR_NOCHEAT | CVAR_ARCHIVE, "screen size of console" },
		{ "con_floating", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE, "enable floating console" },
		{ "con_alwaysShow", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE, "text always show when console is closed" },
		{ "con_floatingGeometry", "100 50 300 200", CVAR_SYSTEM | CVAR_ARCHIVE,
		  "floating console geometry. format is '<left> <top> <width> <height>'" },
		{ "con_floatZoomStep", "10", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE,
		  "zoom step of the console in floating mode" },
		{ "con_noBackground", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE, "don't draw the console background" },
	};
	// SetUp set con_speed to 0, so its listed value is put back before the comparison.
	con_speed.SetString("3");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		zxCVar *v = cvarSystem->Find(c.name);
		ASSERT_NE(v, nullptr);
		EXPECT_STREQ(v->GetString(), c.value);
		// The registry marks what is not protected from cheats as a cheat.
		EXPECT_EQ(v->GetFlags() & ~(CVAR_MODIFIED | CVAR_STATIC | CVAR_CHEAT), c.flags);
		EXPECT_STREQ(v->GetDescription(), c.help);
	}
	const std::string list = Run("listSystemCmds\n");
	for (const char *line : { "  clear                 clears the console\n",
							  "  conDump               dumps the console text to a file\n",
							  "  history               Displays the console command history\n",
							  "  clearHistory          Clears the console history\n" }) {
		EXPECT_NE(list.find(line), std::string::npos) << line;
	}
}

TEST_F(ConsoleTest, ClearBlanksTheRingAndShowsTheBottom) {
	con->Print("text\n");
	// Moves the view to -1 while current is 1, so the check below shows that clear also brings the
	// view back to the bottom.
	con->PageUp();
	Run("clear\n");
	EXPECT_EQ(Cell(0, 0), 0x0520);
	EXPECT_EQ(con->display, con->current);
}

TEST_F(ConsoleTest, ConDumpWritesCrlfLinesWithoutTrailingBlanks) {
	zxScopedTestFileSystem files;
	// The two empty lines at the start are left out, while the one in the middle is kept. Spaces
	// and tabs at line ends go, and leading spaces stay. The last CR LF is the still empty line
	// after "third".
	con->Print("\n\n^1red^0back   \nsecond\t\n\n  third\n");
	EXPECT_EQ(Run("conDump\n"), "usage: conDump <filename>\n");
	EXPECT_EQ(Run("conDump a b\n"), "usage: conDump <filename>\n");
	// A name without an extension gets .txt; dumped.log keeps its own.
	EXPECT_EQ(Run("conDump dumped\n"), "Dumped console text to dumped.txt.\n");
	EXPECT_EQ(files.fs.DiskFile("dumped.txt"), "redback\r\nsecond\r\n\r\n  third\r\n\r\n");
	EXPECT_EQ(Run("conDump dumped.log\n"), "Dumped console text to dumped.log.\n");

	// A reader of its own agrees: every line ends in CR LF and none ends in a blank.
	const std::string cmd = std::string("python3 ") + NORV_SOURCE_ROOT + "tests/framework/read_condump.py '" +
							files.fs.Folder() + "/dumped.log'";
	FILE *p = popen(cmd.c_str(), "r");
	ASSERT_NE(p, nullptr);
	std::string out;
	char buf[256];
	size_t n;
	// fread returns 0 at the end of the output. pclose then waits for the script and returns its
	// exit status, so 0 also means that the script ran through; its output is shown if not.
	while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
		out.append(buf, n);
	}
	EXPECT_EQ(pclose(p), 0) << out;
	EXPECT_EQ(out, "5 lines\n1: redback\n2: second\n3: \n4:   third\n5: \n");
}

TEST_F(ConsoleTest, ConDumpWithoutAFileSystemWarns) {
	zxFileSystem *saved = zxLib::fileSystem;
	// The command has to cope with a null file system and report it as a warning. The pointer is
	// put back at the end because it is global.
	zxLib::fileSystem = nullptr;
	EXPECT_EQ(Run("conDump out\n"), "Dumped console text to out.txt.\n^3WARNING: ^1couldn't open out.txt\n");
	zxLib::fileSystem = saved;
}

// [SECTION] History

TEST_F(ConsoleTest, HistoryUpAndDown) {
	zxScopedTestFileSystem files;
	for (const char *line : { "A", "B", "C" }) {
		consoleHistory.AddToHistory(line);
	}
	std::vector<std::string> got;
	// Back gives C then B, forward gives C, and forward past the newest line gives an empty
	// string. That also resets the position, so the next step back starts at C again.
	for (bool backward : { true, true, false, false, true }) {
		got.push_back(consoleHistory.RetrieveFromHistory(backward).c_str());
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "C", "B", "C", "", "C" }));
	// Written through the file's Printf, which ends lines with CR LF.
	EXPECT_EQ(files.fs.DiskFile("consoleHistory.txt"), "A\r\nB\r\nC\r\n");
}

TEST_F(ConsoleTest, HistoryStoresRepeatsOnceAndSkipsBlankLines) {
	zxScopedTestFileSystem files;
	consoleHistory.AddToHistory("foo");
	// Repeats are compared without regard to case, and the first spelling stays. A line of spaces
	// or of the byte 0xa0 counts as blank. The second step back finds nothing older and returns an
	// empty string.
	consoleHistory.AddToHistory("FOO");
	consoleHistory.AddToHistory("   ");
	consoleHistory.AddToHistory("\xa0");
	EXPECT_STREQ(consoleHistory.RetrieveFromHistory(true).c_str(), "foo");
	EXPECT_STREQ(consoleHistory.RetrieveFromHistory(true).c_str(), "");
	EXPECT_EQ(files.fs.DiskFile("consoleHistory.txt"), "foo\r\n");
}

TEST_F(ConsoleTest, HistoryKeepsTheLast64Lines) {
	zxScopedTestFileSystem files;
	std::string expected;
	for (int i = 0; i < 70; i++) {
		consoleHistory.AddToHistory(zxStr::Format("line %d", i).c_str());
		if (i >= 6) {
			expected += zxStr::Format("line %d\r\n", i).c_str();
		}
	}
	EXPECT_EQ(files.fs.DiskFile("consoleHistory.txt"), expected);
	zxStr last;
	// 64 steps reach the oldest kept line; the next one returns an empty string and does not wrap
	// round to the newest.
	for (int i = 0; i < 64; i++) {
		last = consoleHistory.RetrieveFromHistory(true);
	}
	EXPECT_STREQ(last.c_str(), "line 6");
	EXPECT_STREQ(consoleHistory.RetrieveFromHistory(true).c_str(), "");
}

TEST_F(ConsoleTest, HistoryCommandMarksTheRecallPoints) {
	for (const char *line : { "A", "B", "C" }) {
		consoleHistory.AddToHistory(line, false);
	}
	consoleHistory.RetrieveFromHistory(true);
	// R marks the line recalled last and U the one a further step back would give. After C is
	// recalled, R is on C and U on B. Going back to B and forward again ends in the same state.
	EXPECT_EQ(Run("history\n"), "      0: A\nU     1: B\n  R   2: C\n");
	consoleHistory.RetrieveFromHistory(true);
	consoleHistory.RetrieveFromHistory(false);
	EXPECT_EQ(Run("history\n"), "      0: A\nU     1: B\n  R   2: C\n");
	Run("clearHistory\n");
	EXPECT_EQ(Run("history\n"), "");
	EXPECT_STREQ(consoleHistory.RetrieveFromHistory(true).c_str(), "");
}

TEST_F(ConsoleTest, TheHistoryFileLoadsWithoutBeingRewritten) {
	zxScopedTestFileSystem files;
	// The text has trailing spaces, an empty line and no final newline. Loading trims "two", skips
	// the empty line and still takes "three". The file must stay byte for byte as it was, since
	// loading is not a change.
	const std::string text = "one\ntwo  \n\nthree";
	files.fs.AddDiskFile("consoleHistory.txt", text);
	consoleHistory.LoadHistoryFile();
	EXPECT_EQ(files.fs.DiskFile("consoleHistory.txt"), text);
	std::vector<std::string> got;
	for (int i = 0; i < 4; i++) {
		got.push_back(consoleHistory.RetrieveFromHistory(true).c_str());
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "three", "two", "one", "" }));
	// The loader has to close the file it opened.
	EXPECT_EQ(files.fs.openFiles, 0);
}

// [SECTION] Drawing

TEST_F(ConsoleTest, NothingIsDrawnBeforeLoadGraphics) {
	Open();
	con->Print("text");
	Draw();
	EXPECT_TRUE(r2d.calls.empty());
	con->LoadGraphics();
	Draw();
	EXPECT_FALSE(r2d.calls.empty());
}

TEST_F(ConsoleTest, TheSolidConsoleAtHalfHeight) {
	con->LoadGraphics();
	Open();
	con->Print("hi");
	Draw();
	const std::vector<std::string> &c = r2d.calls;
	// Stops the test here if there are too few calls, as the fixed indices below would read past
	// the end.
	ASSERT_GE(c.size(), 4u);
	EXPECT_EQ(c[0], "DrawStretchPic 0 0 640 238 0 0.5 1 1 console");
	EXPECT_EQ(c[1], "SetColor 0 1 1 1");
	EXPECT_EQ(c[2], "DrawStretchPic 0 238 640 2 0 0 0 0 _white");
	EXPECT_EQ(c[3], "SetColor 0 1 1 1");
	// The version text ends at x 576, 20 above the bottom.
	const int n = (int)strlen(VERSION_TEXT);
	EXPECT_TRUE(r2d.Has(zxStr::Format("DrawSmallChar %d 220 N textures/bigchars", 576 - n * 8).c_str()));
	EXPECT_TRUE(r2d.Has("DrawSmallChar 568 220 4 textures/bigchars"));
	// The text line above the input line, the prompt, the field.
	EXPECT_TRUE(r2d.Has("DrawSmallChar 40 192 h textures/bigchars"));
	EXPECT_TRUE(r2d.Has("DrawSmallChar 48 192 i textures/bigchars"));
	EXPECT_TRUE(r2d.Has("DrawSmallChar 40 208 ] textures/bigchars"));
	EXPECT_TRUE(r2d.Has("DrawSmallStringExt 48 208 [] 1 1 1 1 0 0 0 textures/bigchars"));
	EXPECT_EQ(c.back(), "SetColor 0 1 1 1");
	EXPECT_EQ(con->vislines, 240);
}

TEST_F(ConsoleTest, ScrolledBackShowsMarksAndOneLineLess) {
	con->LoadGraphics();
	Open();
	for (int i = 0; i < 10; i++) {
		con->Print(zxStr::Format("%c\n", 'a' + i).c_str());
	}
	Press(K_PGUP);
	Draw();
	std::vector<std::string> marks;
	for (const std::string &call : r2d.With("DrawSmallChar")) {
		if (call.find(" 192 ^ ") != std::string::npos) {
			marks.push_back(call);
		}
	}
	// One mark at every fourth column, 0 to 68, makes 18; the last is at 40 + 68 * 8 = 584.
	ASSERT_EQ(marks.size(), 18u);
	EXPECT_EQ(marks[0], "DrawSmallChar 40 192 ^ textures/bigchars");
	EXPECT_EQ(marks[17], "DrawSmallChar 584 192 ^ textures/bigchars");
	// Line 8 ('i') is the bottom line now, one row up.
	EXPECT_TRUE(r2d.Has("DrawSmallChar 40 176 i textures/bigchars"));
	EXPECT_TRUE(r2d.Has("DrawSmallChar 40 160 h textures/bigchars"));
}

TEST_F(ConsoleTest, TheSuggestionIsUnderlaid) {
	struct Names {
		static void Nothing(const zxCmdArgs &) {}
	};
	cmdSystem->AddCommand("xqdrawlonger", Names::Nothing, CMD_FL_SYSTEM, "");
	cmdSystem->AddCommand("xqdraw", Names::Nothing, CMD_FL_SYSTEM, "");
	con->LoadGraphics();
	Open();
	for (unsigned char c : std::string("xqdr")) {
		Event(SE_CHAR, c);
	}
	// After two presses of Tab the field holds the longer of the two commands.
	Press(K_TAB);
	Press(K_TAB);
	ASSERT_STREQ(con->consoleField.GetBuffer(), "xqdrawlonger");
	Draw();
	EXPECT_TRUE(r2d.Has("SetColor4 0.8 0.2 0.2 0.45"));
	// The field starts at x 48 and "xqdraw" takes 6 * 8 = 48, so the underlay begins at 96. It
	// covers "longer", again 48 wide.
	EXPECT_TRUE(r2d.Has("DrawStretchPic 96 210 48 14 0 0 0 0 _white"));
	cmdSystem->RemoveCommand("xqdrawlonger");
	cmdSystem->RemoveCommand("xqdraw");
}

TEST_F(ConsoleTest, TheFloatingConsoleWrapsLongLines) {
	con_floating.SetBool(true);
	// At a width of 92 a row holds ten characters, from x 108 to 180. The line of 25 is split into
	// 10, 10 and 5, so its last letter y is the fifth in its row, at 108 + 4 * 8 = 140.
	con_floatingGeometry.SetString("100 50 92 200");
	con->LoadGraphics();
	Open();
	con->Print("abcdefghijklmnopqrstuvwxy");
	Draw();
	EXPECT_TRUE(r2d.Has("DrawStretchPic 100 50 92 198 0 0.5 1 1 console"));
	EXPECT_TRUE(r2d.Has("DrawStretchPic 100 248 92 2 0 0 0 0 _white"));
	// 25 characters at 10 a row take three rows, top-down.
	EXPECT_TRUE(r2d.Has("DrawSmallChar 108 154 a textures/bigchars"));
	EXPECT_TRUE(r2d.Has("DrawSmallChar 180 154 j textures/bigchars"));
	EXPECT_TRUE(r2d.Has("DrawSmallChar 108 170 k textures/bigchars"));
	EXPECT_TRUE(r2d.Has("DrawSmallChar 108 186 u textures/bigchars"));
	EXPECT_TRUE(r2d.Has("DrawSmallChar 140 186 y textures/bigchars"));
	EXPECT_TRUE(r2d.Has("DrawSmallChar 108 218 ] textures/bigchars"));

	// Narrower than a character per line: one character a row.
	con_floatingGeometry.SetString("0 0 5 480");
	Draw();
	EXPECT_TRUE(r2d.Has("DrawSmallChar 8 416 y textures/bigchars"));
	EXPECT_TRUE(r2d.Has("DrawSmallChar 8 400 x textures/bigchars"));
	// Numbers beyond any screen stay defined.
	con_floatingGeometry.SetString("1e30 -1e30 nan 200");
	Draw();
	EXPECT_EQ(con->consoleX, 100000);
	EXPECT_EQ(con->consoleY, -100000);
	EXPECT_EQ(con->consoleW, 0);
}

TEST_F(ConsoleTest, AlwaysShowDrawsOnlyTheFinishedLines) {
	con_alwaysShow.SetBool(true);
	con->LoadGraphics();
	Open();
	Press(K_CONSOLE);
	ASSERT_FALSE(con->Active());
	// "partial" has no newline yet and must not show. The loop searches for its p and for the
	// prompt as single drawn characters; neither occurs in "full".
	con->Print("full\npartial");
	Draw();
	EXPECT_TRUE(r2d.With("DrawStretchPic").empty());
	EXPECT_TRUE(r2d.Has("DrawSmallChar 40 192 f textures/bigchars"));
	for (const std::string &call : r2d.With("DrawSmallChar")) {
		EXPECT_EQ(call.find(" p "), std::string::npos) << call;
		EXPECT_EQ(call.find(" ] "), std::string::npos) << call;
	}
}

TEST_F(ConsoleTest, NotifyLinesWhileClosed) {
	// con_noPrint is on by default and would keep the line from showing while the console is
	// closed.
	con_noPrint.SetBool(false);
	con->LoadGraphics();
	con->Print("^2hi\n");
	Draw();
	EXPECT_EQ(r2d.calls, (std::vector<std::string>{
							 "SetColor 1 1 1 1",
							 "SetColor 0 1 0 1",
							 "DrawSmallStringExt 40 0 [h] 0 1 0 1 0 1 1 textures/bigchars",
							 "DrawSmallStringExt 48 0 [i] 0 1 0 1 0 1 1 textures/bigchars",
							 "SetColor 0 1 1 1",
						 }));
	// con_notifyTime is 3 seconds, so 3001 ms after the print the line has expired. Only the two
	// colour calls around the loop are left.
	platformNow += 3001;
	Draw();
	EXPECT_EQ(r2d.calls, (std::vector<std::string>{ "SetColor 1 1 1 1", "SetColor 0 1 1 1" }));
}

TEST_F(ConsoleTest, AForcedFullScreenDrawIsTheSolidConsoleWithTheKeys) {
	con_floating.SetBool(true);
	con->LoadGraphics();
	con->Print("text");
	r2d.calls.clear();
	// The Draw helper always passes false, so this one is called directly. A forced draw opens the
	// closed console at full height and ignores con_floating: the edge is at 478 + 2 = 480.
	con->Draw(true);
	EXPECT_TRUE(con->Active());
	ASSERT_FALSE(r2d.calls.empty());
	EXPECT_EQ(r2d.calls[0], "DrawStretchPic 0 0 640 478 0 1 1 1 console");
	EXPECT_TRUE(r2d.Has("DrawStretchPic 0 478 640 2 0 0 0 0 _white"));
	EXPECT_TRUE(r2d.Has("DrawSmallChar 40 432 t textures/bigchars"));
}

// [SECTION] Overlays

TEST_F(ConsoleTest, AnOverlayIsQueuedOncePerHandleAndDrawnInItsBox) {
	con->LoadGraphics();
	zxOverlayHandle handle;
	con->PrintOverlay(handle, JUSTIFY_RIGHT, "%s\n%s", true, TEXTSIZE_SMALL, "ab", "cdef");
	// The same handle with the same text must not queue a second box. Both lines are set to the
	// right: "ab" starts at 592 and "cdef" at 576, so each ends at 608.
	con->PrintOverlay(handle, JUSTIFY_RIGHT, "%s\n%s", true, TEXTSIZE_SMALL, "ab", "cdef");
	Draw();
	EXPECT_EQ(r2d.calls, (std::vector<std::string>{
							 "SetColor 0 0 0 0.75",
							 "DrawStretchPic 564 24 40 40 0 0 0 0 _white",
							 "SetColor 0 0 0 0.75",
							 "DrawSmallStringExt 592 26 [ab] 1 1 1 1 1 1 2 textures/bigchars",
							 "DrawSmallStringExt 576 46 [cdef] 1 1 1 1 1 1 4 textures/bigchars",
						 }));
	// The queue lasts one frame.
	Draw();
	EXPECT_TRUE(r2d.calls.empty());
}

TEST_F(ConsoleTest, FramesPerSecondFromTheSeventhFrame) {
	con->LoadGraphics();
	com_showFPS.SetBool(true);
	// The rate is averaged over several frames, so nothing is drawn until enough times are known.
	// Seven frames 10 ms apart then give 1000 / 10 = 100 fps.
	for (int frame = 1; frame <= 6; frame++) {
		platformNow += 10;
		Draw();
		EXPECT_TRUE(r2d.calls.empty()) << frame;
	}
	platformNow += 10;
	Draw();
	EXPECT_EQ(r2d.calls,
			  (std::vector<std::string>{ "DrawBigStringExt 512 46 [100fps] 1 1 1 1 1 1 6 textures/bigchars" }));
	com_showFPS.SetBool(false);
}

TEST_F(ConsoleTest, MemoryAndNetworkDisplays) {
	con->LoadGraphics();
	com_showMemoryUsage.SetBool(true);
	Draw();
	com_showMemoryUsage.SetBool(false);
	std::vector<std::string> lines = r2d.With("DrawSmallStringExt");
	ASSERT_EQ(lines.size(), 2u);
	// The figures depend on the run, so only the fixed start of each line is compared. The counts
	// 50 and 37 are the lengths of those starts and must change with the texts.
	EXPECT_EQ(lines[0].compare(0, 50, "DrawSmallStringExt 32 26 [total allocated memory: "), 0) << lines[0];
	EXPECT_EQ(lines[1].compare(0, 37, "DrawSmallStringExt 32 46 [frame alloc"), 0) << lines[1];

	// Neither side of the network runs: nothing to show. A connected client shows its
	// three lines, the rates left out while unknown.
	com_showAsyncStats.SetBool(true);
	Draw();
	EXPECT_TRUE(r2d.calls.empty());
	// The flag is set directly, without a connection, and taken back right after the draw, before
	// a check can end the test. With no rates known, two lines remain: packet loss and predicted
	// frames.
	zxAsyncNetwork::client.active = true;
	Draw();
	zxAsyncNetwork::client.active = false;
	com_showAsyncStats.SetBool(false);
	lines = r2d.With("DrawSmallStringExt");
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_NE(lines[0].find("[packet loss = 0%, client prediction = -1]"), std::string::npos) << lines[0];
	EXPECT_NE(lines[1].find("[predicted frames: 0]"), std::string::npos) << lines[1];
}

// Plays the part of a list that is walked by index: -1 asks for the first decoder, each call
// returns the index for the next, and -1 ends it. So -1 gives a.ogg, 0 gives b.wav and 1 stops.
class zxTwoDecoders : public zxSoundSystem {
public:
	int GetSoundDecoderInfo(int index, soundDecoderInfo_t &info) override {
		if (index >= 1) {
			return -1;
		}
		const bool first = index == -1;
		info.name = first ? "a.ogg" : "b.wav";
		info.format = first ? "ogg" : "wav";
		// With no channels the length per channel cannot be worked out by division, and the
		// display must show 0%. The second decoder has 88200 / 2 = 44100 samples per channel and
		// stands at 22050, which is 50%.
		info.numChannels = first ? 0 : 2;
		info.num44kHzSamples = 88200;
		info.numBytes = first ? 1024 : 2048;
		info.looping = false;
		info.lastVolume = first ? 1.0f : 0.5f;
		info.start44kHzTime = 0;
		info.current44kHzTime = 22050;
		return index + 1;
	}
};

TEST_F(ConsoleTest, SoundDecodersShowTheirProgressAndSurviveAnEmptyOne) {
	con->LoadGraphics();
	zxTwoDecoders decoders;
	zxSoundSystem *saved = soundSystem;
	soundSystem = &decoders;
	com_showSoundDecoders.SetBool(true);
	Draw();
	const std::vector<std::string> lines = r2d.With("DrawSmallStringExt");
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_NE(lines[0].find("[  0:   0% (1.00) ogg: a.ogg (1kB)]"), std::string::npos) << lines[0];
	EXPECT_NE(lines[1].find("[  1:  50% (0.50) wav: b.wav (2kB)]"), std::string::npos) << lines[1];
	com_showSoundDecoders.SetBool(false);
	// decoders is a local object, so the global pointer must be put back before it goes out of
	// scope.
	soundSystem = saved;
}

TEST_F(ConsoleTest, PrintsFromOtherThreadsAllLand) {
	static const int LINES = 500;
	auto printer = [] {
		for (int i = 0; i < LINES; i++) {
			localConsole.Print("from a thread\n");
		}
	};
	std::thread a(printer);
	std::thread b(printer);
	con->LoadGraphics();
	Open();
	for (int i = 0; i < 50; i++) {
		// Drawing reads the ring while both threads write to it, so the loop checks that printing
		// and drawing can overlap.
		con->Draw(false);
	}
	// Both threads must have ended before current is read. Each print ends in one newline, so a
	// count of exactly 1000 shows that no line was lost between them.
	a.join();
	b.join();
	EXPECT_EQ(con->current, 2 * LINES);
}

} // namespace
