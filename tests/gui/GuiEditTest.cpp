// Edit windows: typing, deleting and moving the cursor through the focused window, the
// settings that limit what may be typed, the paint offset of a one-line field, stars, the
// configuration variable and its group events, the source file and the shared buffer's
// limit.

#include "framework/CVarSystem.h"
#include "gui/EditWindow.h"
#include "gui/SliderWindow.h"
#include "sys/KeyNames.h"
#include "tests/gui/GuiMenuTest.h"

namespace {

class GuiEdit : public zxGuiMenuTest {
protected:
	void SetUp() override {
		zxGuiMenuTest::SetUp();
		// The edit cursor blinks with the tic counter: shown while bit 4 is clear.
		savedTic = com_ticNumber;
		com_ticNumber = 0;
		DC()->SetOverStrike(false);
		cvarSystem->SetCVarString("gui_testEdit", "");
	}
	void TearDown() override {
		com_ticNumber = savedTic;
		DC()->SetOverStrike(false);
		zxGuiMenuTest::TearDown();
	}
	// A GUI of one edit window "e" with the keywords, focused.
	zxEditWindow *Load(const std::string &keywords, const char *rect = "0, 0, 200, 30") {
		gui = LoadText(std::string("windowDef Desktop { rect 0, 0, 640, 480\n editDef e { rect ") + rect +
					   " textscale 1 forecolor 1, 1, 1, 1 hovercolor 1, 1, 1, 1 " + keywords + " }\n}\n");
		zxEditWindow *e = gui != nullptr ? dynamic_cast<zxEditWindow *>(FullChild(gui->GetDesktop(), "e")) : nullptr;
		if (e != nullptr) {
			gui->GetDesktop()->SetFocus(e);
		}
		return e;
	}
	// Types the text through the GUI: plain characters, or {BS}, {DEL}, {LEFT}, {RIGHT},
	// {HOME}, {END}, {INS}, {ENTER}, {ESC}, and ^ before a key name for it with Ctrl held.
	// The answer is the last non-empty one.
	std::string Type(const std::string &ops) {
		static const struct {
			const char *name;
			int key;
			bool isChar;
		} keys[] = { { "BS", K_BACKSPACE, true }, { "DEL", K_DEL, false },	  { "LEFT", K_LEFTARROW, false },
					 { "RIGHT", K_RIGHTARROW, false }, { "HOME", K_HOME, false }, { "END", K_END, false },
					 { "INS", K_INS, false },		 { "ENTER", K_ENTER, false }, { "ESC", K_ESCAPE, false } };
		std::string answer;
		for (size_t i = 0; i < ops.size(); i++) {
			std::string got;
			if (ops[i] != '{') {
				got = Char(gui, static_cast<unsigned char>(ops[i]));
			} else {
				const size_t end = ops.find('}', i);
				std::string name = ops.substr(i + 1, end - i - 1);
				i = end;
				const bool ctrl = name[0] == '^';
				if (ctrl) {
					name = name.substr(1);
					zxKeyInput::PreliminaryKeyEvent(K_CTRL, true);
				}
				for (const auto &k : keys) {
					if (name == k.name) {
						got = k.isChar ? Char(gui, k.key) : Key(gui, k.key);
						if (!k.isChar) {
							Key(gui, k.key, false);
						}
					}
				}
				zxKeyInput::PreliminaryKeyEvent(K_CTRL, false);
			}
			if (!got.empty()) {
				answer = got;
			}
		}
		return answer;
	}

	zxUserInterfaceLocal *gui = nullptr;

private:
	int savedTic = 0;
};

TEST_F(GuiEdit, TypingDeletingAndMovingTheCursor) {
	const struct {
		const char *keywords;
		const char *ops;
		const char *text;
		int cursor;
		const char *answer;
	} cases[] = {
		{ "", "abc", "abc", 3, "" },
		{ "", "ac{LEFT}b", "abc", 2, "" },
		// Backspace at the end takes the last character; Del at the end does nothing.
		{ "", "abc{BS}", "ab", 2, "" },
		{ "", "abc{DEL}", "abc", 3, "" },
		{ "", "abc{LEFT}{BS}", "ac", 1, "" },
		{ "", "abc{LEFT}{LEFT}{DEL}", "ac", 1, "" },
		{ "", "{BS}{LEFT}{DEL}", "", 0, "" },
		{ "", "ab{HOME}x{END}y", "xaby", 4, "" },
		{ "", "abc{INS}{LEFT}{LEFT}x", "axc", 2, "" },
		// Ctrl steps over words.
		{ "", "one two three{^LEFT}", "one two three", 8, "" },
		{ "", "one two three{^LEFT}{^LEFT}", "one two three", 4, "" },
		{ "", "one two three{HOME}{^RIGHT}", "one two three", 4, "" },
		// Limits: maxchars, and maxchars 1 in overstrike mode replacing the only character.
		{ "maxchars 3", "abcd", "abc", 3, "" },
		{ "maxchars 1", "ab", "a", 0, "" },
		{ "maxchars 1", "a{INS}b", "b", 0, "" },
		{ "maxchars 0", "0123456789ab", "0123456789", 10, "" },
		// Numeric: only digits and points.
		{ "numeric 1", "a1.2x", "1.2", 3, "" },
		{ "readonly 1", "ab{BS}", "", -1, "" },
		// Control characters other than the ones handled type nothing.
		{ "", "a\tb\x01", "ab", 2, "" },
		// Return and Escape answer their scripts' commands.
		{ "onEnter { set \"cmd\" \"$e::text\"; }", "xy{ENTER}", "xy", 2, "xy" },
		{ "onEsc { set \"cmd\" \"gone\"; }", "x{ESC}", "x", 1, "gone" },
		{ "onAction { set \"cmd\" \"act\"; } onEnter { set \"cmd\" \"enter\"; }", "x{ENTER}", "x", 1,
		  "act ; enter" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.keywords) + " typing " + c.ops);
		zxEditWindow *e = Load(c.keywords);
		ASSERT_NE(e, nullptr);
		DC()->SetOverStrike(false);
		EXPECT_EQ(Type(c.ops), c.answer);
		EXPECT_STREQ(e->text.c_str(), c.text);
		EXPECT_EQ(e->cursorPos, c.cursor);
		uiManager->DeAlloc(gui);
	}
}

TEST_F(GuiEdit, TheConsoleKeyAndUnfocusedWindowsTypeNothing) {
	zxEditWindow *e = Load("text \"gui::typed\"");
	ASSERT_NE(e, nullptr);
	const std::string console(1, static_cast<char>(Sys_GetConsoleKey(false)));
	Type(console + "a" + console);
	EXPECT_STREQ(e->text.c_str(), "a");
	// Written through to the state key.
	EXPECT_STREQ(gui->GetStateString("typed"), "a");
	gui->SetStateString("typed", "from state");
	// Focus puts the cursor at the end of the state's text.
	gui->GetDesktop()->SetFocus(e);
	Type("!");
	EXPECT_STREQ(gui->GetStateString("typed"), "from state!");
}

TEST_F(GuiEdit, TheSharedBufferHoldsAtMost4095Characters) {
	const std::string limit(4095, 'x');
	const struct {
		size_t stateLength;
		const char *ops;
		size_t length;
	} cases[] = {
		{ 4093, "ab", 4095 },
		{ 4094, "ab", 4095 },
		{ 4095, "a", 4095 },
		// A longer bound text takes no character and is cut by the first edit.
		{ 5000, "a", 5000 },
		{ 5000, "{BS}", 4094 },
		{ 5000, "{DEL}", 5000 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.stateLength << " typing " << c.ops);
		zxEditWindow *e = Load("maxchars 100000 text \"gui::long\"");
		ASSERT_NE(e, nullptr);
		gui->SetStateString("long", std::string(c.stateLength, 'x').c_str());
		gui->GetDesktop()->SetFocus(e);
		Type(c.ops);
		EXPECT_EQ(strlen(gui->GetStateString("long")), c.length);
		uiManager->DeAlloc(gui);
	}
	// Overstrike at the last place the buffer has.
	zxEditWindow *e = Load("maxchars 100000 text \"gui::long\"");
	ASSERT_NE(e, nullptr);
	gui->SetStateString("long", std::string(4094, 'x').c_str());
	gui->GetDesktop()->SetFocus(e);
	Type("{INS}ab");
	EXPECT_EQ(std::string(gui->GetStateString("long")), std::string(4094, 'x') + "a");
}

TEST_F(GuiEdit, TheSourceFileBecomesTheText) {
	AddFile("guis/words.txt", "some words");
	std::string huge(1 << 20, 'y');
	AddFile("guis/huge.txt", huge);
	const struct {
		const char *keywords;
		size_t length;
		const char *start;
	} cases[] = {
		{ "source \"guis/words.txt\"", 10, "some words" },
		{ "source \"guis/missing.txt\" text \"kept?\"", 0, "" },
		{ "source \"guis/huge.txt\" maxchars 100000", 1u << 20, "yyy" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.keywords);
		zxEditWindow *e = Load(c.keywords);
		ASSERT_NE(e, nullptr);
		EXPECT_EQ(e->text.data.Length(), static_cast<int>(c.length));
		EXPECT_EQ(strncmp(e->text.c_str(), c.start, strlen(c.start)), 0);
		uiManager->DeAlloc(gui);
	}
	// Typing into the 1 MiB text: refused, then cut to the buffer by a deletion.
	zxEditWindow *e = Load("source \"guis/huge.txt\" maxchars 100000");
	ASSERT_NE(e, nullptr);
	Type("z");
	EXPECT_EQ(e->text.data.Length(), 1 << 20);
	Type("{BS}");
	EXPECT_EQ(e->text.data.Length(), 4094);
	Redraw(gui);
}

TEST_F(GuiEdit, TheConfigurationVariableFollowsTheText) {
	// cvarMax caps the integer value written.
	zxEditWindow *e = Load("cvar \"gui_testEdit\" cvarMax 10");
	ASSERT_NE(e, nullptr);
	Type("25");
	EXPECT_EQ(cvarSystem->GetCVarInteger("gui_testEdit"), 10);
	Redraw(gui);
	EXPECT_STREQ(e->text.c_str(), "10");
	uiManager->DeAlloc(gui);

	// Each draw reads the variable while liveUpdate is on.
	e = Load("cvar \"gui_testEdit\"");
	ASSERT_NE(e, nullptr);
	cvarSystem->SetCVarString("gui_testEdit", "changed");
	Redraw(gui);
	EXPECT_STREQ(e->text.c_str(), "changed");
	uiManager->DeAlloc(gui);

	// Without it only the group's named events exchange the value.
	cvarSystem->SetCVarString("gui_testEdit", "start");
	e = Load("cvar \"gui_testEdit\" liveUpdate 0 cvarGroup \"grp\"");
	ASSERT_NE(e, nullptr);
	gui->Activate(true, 0);
	EXPECT_STREQ(e->text.c_str(), "start");
	gui->GetDesktop()->SetFocus(e);
	Type("!");
	Redraw(gui);
	EXPECT_STREQ(cvarSystem->GetCVarString("gui_testEdit"), "start");
	gui->HandleNamedEvent("cvar write gr");
	gui->HandleNamedEvent("cvar write grpx");
	EXPECT_STREQ(cvarSystem->GetCVarString("gui_testEdit"), "start");
	gui->HandleNamedEvent("cvar write grp");
	EXPECT_STREQ(cvarSystem->GetCVarString("gui_testEdit"), "start!");
	cvarSystem->SetCVarString("gui_testEdit", "reread");
	gui->HandleNamedEvent("cvar read grp");
	EXPECT_STREQ(e->text.c_str(), "reread");
	EXPECT_EQ(CountPrinted("references undefined cvar"), 0);
	uiManager->DeAlloc(gui);

	e = Load("cvar \"gui_noSuchEdit\"");
	ASSERT_NE(e, nullptr);
	EXPECT_EQ(e->cvar, nullptr);
	EXPECT_EQ(CountPrinted("zxEditWindow::InitCvar: gui 'guis/test.gui' window 'e' references undefined cvar "
						   "'gui_noSuchEdit'"),
			  1)
		<< Printed();
	// The field still types into its text.
	Type("ok");
	EXPECT_STREQ(e->text.c_str(), "ok");
}

// [SECTION] Drawing

TEST_F(GuiEdit, PasswordsDrawStarsAndMeasureTheCursorInStars) {
	zxEditWindow *e = Load("password 1");
	ASSERT_NE(e, nullptr);
	Redraw(gui);
	ASSERT_EQ(EditCursors(WHITE).size(), 1u);
	const float emptyX = EditCursors(WHITE)[0].x;
	Type("WWWWWW");
	Redraw(gui);
	EXPECT_EQ(Text(WHITE), "******|");
	EXPECT_TRUE(Glyphs(WHITE, 'W').empty());
	ASSERT_EQ(EditCursors(WHITE).size(), 1u);
	EXPECT_NEAR(EditCursors(WHITE)[0].x - emptyX, 6 * DC()->CharWidth('*', 1.0f), 0.01f);
	uiManager->DeAlloc(gui);

	// In a narrow field the paint offset comes from the star widths, not the wide letters'.
	e = Load("password 1", "0, 0, 40, 30");
	ASSERT_NE(e, nullptr);
	Type("WWWWWW");
	const int widest = DC()->MaxCharWidth(1.0f);
	ASSERT_GT(DC()->CharWidth('W', 1.0f), DC()->CharWidth('*', 1.0f));
	EXPECT_EQ(e->paintOffset, GUI_TruncToInt(6 * DC()->CharWidth('*', 1.0f) - e->textRect.w + widest));
}

TEST_F(GuiEdit, AOneLineFieldScrollsToKeepTheCursorInView) {
	zxEditWindow *e = Load("maxchars 200", "0, 0, 300, 30");
	ASSERT_NE(e, nullptr);
	const int length = 100;
	Type(std::string(length, 'a'));
	const int advance = DC()->CharWidth('a', 1.0f);
	const int widest = DC()->MaxCharWidth(1.0f);
	ASSERT_GT(advance, 0);
	// A field wide enough for the jump: narrower ones keep the cursor at the right edge.
	ASSERT_GT(e->textRect.w, 8 * widest);
	EXPECT_EQ(e->paintOffset, GUI_TruncToInt(length * advance - e->textRect.w + widest));
	// Left until the cursor passes the visible start: the text jumps back about seven widest
	// characters before the cursor.
	int jumps = 0;
	for (int i = 0; i < length; i++) {
		const int before = e->paintOffset;
		Type("{LEFT}");
		const int x = e->cursorPos * advance;
		if (e->paintOffset != before) {
			jumps++;
			EXPECT_EQ(e->paintOffset, std::max(0, x - 7 * widest)) << "cursor " << e->cursorPos;
		}
		EXPECT_GE(x, e->paintOffset);
		EXPECT_LE(x - e->paintOffset, e->textRect.w);
	}
	EXPECT_GT(jumps, 1);
	EXPECT_EQ(e->paintOffset, 0);
	// The drawn text is moved left by the offset: its last character ends at the cursor.
	Type("{END}");
	Redraw(gui);
	const std::vector<drawnQuad_t> glyphs = Glyphs(WHITE, 'a');
	ASSERT_FALSE(glyphs.empty());
	EXPECT_NEAR(glyphs.back().x, e->textRect.x - e->paintOffset + (length - 1) * advance, advance);
	ASSERT_EQ(EditCursors(WHITE).size(), 1u);
	EXPECT_LE(EditCursors(WHITE)[0].x, e->textRect.x + e->textRect.w);
}

TEST_F(GuiEdit, AWrappedReadOnlyFieldKeepsItsLastLinesInView) {
	zxEditWindow *e = Load("wrap 1 readonly 1 forceScroll 1 text \"gui::log\"", "0, 0, 100, 50");
	ASSERT_NE(e, nullptr);
	ASSERT_NE(e->scroller, nullptr);
	EXPECT_EQ(e->scroller->GetParent(), e);
	const int fit = GUI_TruncToInt(e->textRect.h / (DC()->MaxCharHeight(1.0f) + 5.0f));
	ASSERT_GT(fit, 0);
	std::string text;
	for (int lines = 0; lines < 3; lines++) {
		text += "one two three four five six seven eight nine ten ";
		gui->SetStateString("log", text.c_str());
		Redraw(gui);
		SCOPED_TRACE(text);
		ASSERT_GT(e->breaks.Num(), fit);
		EXPECT_EQ(e->scroller->GetHigh(), static_cast<float>(e->breaks.Num() + 1 - fit));
		EXPECT_EQ(e->scroller->GetValue(), static_cast<float>(e->breaks.Num() - fit));
		EXPECT_EQ(e->cursorPos, -1);
		EXPECT_TRUE(EditCursors(WHITE).empty());
	}
	// Typing is refused.
	Type("x");
	EXPECT_STREQ(gui->GetStateString("log"), text.c_str());
}

TEST_F(GuiEdit, AWrappedFieldMovesBetweenLines) {
	zxEditWindow *e = Load("wrap 1 maxchars 1000", "0, 0, 100, 200");
	ASSERT_NE(e, nullptr);
	Type("aaaa bbbb cccc dddd eeee ffff gggg hhhh");
	ASSERT_GT(e->breaks.Num(), 2);
	const int last = e->cursorLine;
	EXPECT_EQ(last, e->breaks.Num() - 1);
	const int column = e->cursorPos - e->breaks[last];
	Type("{HOME}");
	EXPECT_EQ(e->cursorPos, e->breaks[last]);
	Type("{END}");
	EXPECT_EQ(e->cursorPos, e->text.data.Length());
	const sysEvent_t up = KeyEvent(K_UPARROW);
	gui->HandleEvent(&up, 1000);
	EXPECT_EQ(e->cursorLine, last - 1);
	EXPECT_EQ(e->cursorPos, e->breaks[last - 1] + column);
	Type("{END}");
	EXPECT_EQ(e->cursorPos, e->breaks[last] - 1);
	const sysEvent_t down = KeyEvent(K_DOWNARROW);
	gui->HandleEvent(&down, 1000);
	EXPECT_EQ(e->cursorLine, last);
}

TEST_F(GuiEdit, ABlockReadAgainKeepsOneScrollBar) {
	gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
				   " editDef e { rect 0, 0, 100, 50 wrap 1 }\n"
				   " windowDef e { rect 0, 0, 100, 60 }\n}\n");
	ASSERT_NE(gui, nullptr);
	auto *e = dynamic_cast<zxEditWindow *>(FullChild(gui->GetDesktop(), "e"));
	ASSERT_NE(e, nullptr);
	ASSERT_EQ(e->GetChildCount(), 1);
	EXPECT_EQ(e->GetChild(0), e->scroller);
	EXPECT_EQ(e->rect.data.h, 60.0f);
	Redraw(gui);
}

} // namespace
