// The edit field: typing, the editing and Ctrl keys with the clipboard, Tab completion over
// real commands and variables, and what it draws.

#include <gtest/gtest.h>

#include <string>

#include "renderer/Material.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/EditField.h"
#include "framework/KeyInput.h"
#include "tests/framework/support/ConsoleTestSupport.h"
#include "tests/framework/support/FrameworkTest.h"

namespace {

class EditFieldTest : public zxFrameworkTest {
protected:
	void SetUp() override {
		zxFrameworkTest::SetUp();
		savedClipboard = editFieldClipboard;
		editFieldClipboard = &clipboard;
		zxKeyInput::ClearStates();
		zxKeyInput::SetOverstrikeMode(false);
		field.SetWidthInChars(70);
	}
	void TearDown() override {
		editFieldClipboard = savedClipboard;
		zxKeyInput::ClearStates();
		zxKeyInput::SetOverstrikeMode(false);
		zxFrameworkTest::TearDown();
	}
	void Type(const std::string &s) {
		for (unsigned char c : s) {
			field.CharEvent(c);
		}
	}
	void Held(int modifier, int key) {
		zxKeyInput::PreliminaryKeyEvent(modifier, true);
		field.KeyDownEvent(key);
		zxKeyInput::PreliminaryKeyEvent(modifier, false);
	}
	// A letter key as the console passes it on: the key, then its character.
	void Letter(char c) {
		field.KeyDownEvent(c);
		field.CharEvent(c);
	}
	std::string Text() const { return field.GetBuffer(); }

	zxEditField field;
	zxMemoryClipboard clipboard;
	zxClipboard *savedClipboard = nullptr;
};

TEST_F(EditFieldTest, TypingStopsAt255CharactersAndEditsAtTheCursor) {
	Type(std::string(300, 'a'));
	EXPECT_EQ(Text().size(), 255u);
	EXPECT_EQ(field.GetCursor(), 255);

	field.SetBuffer("ac");
	field.KeyDownEvent(K_LEFTARROW);
	Type("b");
	EXPECT_EQ(Text(), "abc");
	EXPECT_EQ(field.GetCursor(), 2);

	// Backspace at the start and Delete at the end change nothing.
	field.SetCursor(0);
	field.CharEvent(8);
	field.SetCursor(3);
	field.KeyDownEvent(K_DEL);
	EXPECT_EQ(Text(), "abc");
	field.SetCursor(1);
	field.KeyDownEvent(K_DEL);
	field.CharEvent(127);
	EXPECT_EQ(Text(), "c");
	EXPECT_EQ(field.GetCursor(), 0);

	// Codes past a byte are no characters, in either mode.
	for (bool overstrike : { false, true }) {
		zxKeyInput::SetOverstrikeMode(overstrike);
		field.SetBuffer("ab");
		field.CharEvent(256);
		field.CharEvent(0x161);
		Type("c");
		EXPECT_EQ(Text(), "abc") << overstrike;
		EXPECT_EQ(field.GetCursor(), 3) << overstrike;
	}
	zxKeyInput::SetOverstrikeMode(false);
}

TEST_F(EditFieldTest, OverstrikeReplacesAndAppendsAtTheEnd) {
	field.SetBuffer("abc");
	field.KeyDownEvent(K_INS);
	ASSERT_TRUE(zxKeyInput::GetOverstrikeMode());
	field.SetCursor(1);
	Type("X");
	EXPECT_EQ(Text(), "aXc");
	field.SetCursor(3);
	Type("de");
	EXPECT_EQ(Text(), "aXcde");
	field.SetBuffer(std::string(255, 'a').c_str());
	Type("b");
	EXPECT_EQ(Text(), std::string(255, 'a'));
}

// Ctrl+letter on a text with the cursor at a place: the text, cursor and clipboard after it.
TEST_F(EditFieldTest, CtrlKeys) {
	struct Case {
		const char *text;
		int cursor;
		char key;
		const char *after;
		int cursorAfter;
		const char *clip; // null: the clipboard is not written
	};
	const Case cases[] = {
		{ "abc def", 3, 'c', "abc def", 3, "abc def" },
		{ "abc def ghi", 4, 'd', "abc ghi", 4, "def " },
		{ "abc def", 3, 'k', "abc", 3, " def" },
		{ "abc def", 7, 'k', "abc def", 7, nullptr },
		{ "abcd", 2, 't', "acbd", 3, nullptr },
		{ "abcd", 4, 't', "abcd", 4, nullptr },
		{ "abc def", 4, 'u', "def", 0, "abc " },
		{ "word   second", 13, 'w', "word   ", 7, "second" },
		{ "abc", 1, 'x', "", 0, "abc" },
		{ "abc", 1, 'z', "", 0, nullptr },
		{ "abc", 2, 'a', "abc", 0, nullptr },
		{ "abc", 0, 'e', "abc", 3, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string("Ctrl+") + c.key + " on \"" + c.text + "\"");
		clipboard = zxMemoryClipboard();
		field.SetBuffer(c.text);
		field.SetCursor(c.cursor);
		Held(K_CTRL, c.key);
		EXPECT_EQ(Text(), c.after);
		EXPECT_EQ(field.GetCursor(), c.cursorAfter);
		if (c.clip) {
			EXPECT_EQ(clipboard.text, c.clip);
		} else {
			EXPECT_EQ(clipboard.sets, 0);
		}
	}
}

TEST_F(EditFieldTest, CtrlWTwiceTakesTheSpacesWithTheFirstWord) {
	field.SetBuffer("word   second");
	Held(K_CTRL, 'w');
	Held(K_CTRL, 'w');
	EXPECT_EQ(Text(), "");
	EXPECT_EQ(clipboard.text, "word   ");
}

TEST_F(EditFieldTest, WordMovesWithCtrl) {
	field.SetBuffer("one  two three");
	field.SetCursor(0);
	Held(K_CTRL, K_RIGHTARROW);
	EXPECT_EQ(field.GetCursor(), 5);
	Held(K_CTRL, K_RIGHTARROW);
	EXPECT_EQ(field.GetCursor(), 9);
	Held(K_CTRL, K_LEFTARROW);
	EXPECT_EQ(field.GetCursor(), 5);
	Held(K_CTRL, K_LEFTARROW);
	EXPECT_EQ(field.GetCursor(), 0);
}

TEST_F(EditFieldTest, PasteDropsControlCodesAndNeverPastesFromInsideAPaste) {
	clipboard.Hold("a\nb");
	Held(K_SHIFT, K_INS);
	EXPECT_EQ(Text(), "ab");

	// Code 22 inside the text would ask for the same text again, without end.
	clipboard.Hold("x\x16y");
	clipboard.gets = 0;
	field.CharEvent(22);
	EXPECT_EQ(Text(), "abxy");
	EXPECT_EQ(clipboard.gets, 1);

	// Code 3 inside the text clears what came before it.
	clipboard.Hold("gone\x03kept");
	Held(K_CTRL, 'v');
	EXPECT_EQ(Text(), "kept");

	// Ctrl+C as a character clears the field; an empty clipboard pastes nothing.
	field.CharEvent(3);
	clipboard.holdsText = false;
	field.Paste();
	EXPECT_EQ(Text(), "");
}

class EditFieldCompletionTest : public EditFieldTest {
protected:
	static void Nothing(const zxCmdArgs &) {}
	void SetUp() override {
		EditFieldTest::SetUp();
		// Enumerated newest first: the shorter name, then the longer.
		cmdSystem->AddCommand("xqcompile", Nothing, CMD_FL_SYSTEM, "");
		cmdSystem->AddCommand("xqcomp", Nothing, CMD_FL_SYSTEM, "");
		cmdSystem->AddCommand("xqsolo", Nothing, CMD_FL_SYSTEM, "");
		cmdSystem->AddCommand("xqflag", Nothing, CMD_FL_SYSTEM, "", zxCmdSystem::ArgCompletion_Boolean);
		cvarSystem->SetCVarString("xqvar_one", "5");
		Clear();
	}
	void TearDown() override {
		for (const char *name : { "xqcompile", "xqcomp", "xqsolo", "xqflag" }) {
			cmdSystem->RemoveCommand(name);
		}
		EditFieldTest::TearDown();
	}
};

TEST_F(EditFieldCompletionTest, TwoNamesOneThePrefixOfTheOtherCycle) {
	Type("xqco");
	field.AutoComplete();
	EXPECT_EQ(Text(), "xqcomp");
	EXPECT_EQ(Printed(), "]xqcomp\n    xqcomp\n    xqcompile\n");
	EXPECT_EQ(field.GetAutoCompleteLength(), 6);

	// The longer name shows as a suggestion beyond the completion length.
	Clear();
	field.AutoComplete();
	EXPECT_EQ(Text(), "xqcompile");
	EXPECT_EQ(field.GetAutoCompleteLength(), 6);
	EXPECT_EQ(field.GetCursor(), 6);
	EXPECT_EQ(Printed(), "");
	field.AutoComplete();
	EXPECT_EQ(Text(), "xqcomp");
	field.AutoComplete();
	EXPECT_EQ(Text(), "xqcompile");

	// A letter cuts the unaccepted suggestion before it is typed.
	Letter('x');
	EXPECT_EQ(Text(), "xqcompx");
}

TEST_F(EditFieldCompletionTest, ASingleNameGetsItsArgumentsOrASpace) {
	Type("xqsol");
	field.AutoComplete();
	EXPECT_EQ(Text(), "xqsolo ");
	EXPECT_EQ(field.GetCursor(), 7);
	EXPECT_EQ(Printed(), "");

	// A partly typed name is completed first; the next Tab lists its arguments.
	field.Clear();
	Type("xqfl");
	field.AutoComplete();
	EXPECT_EQ(Text(), "xqflag ");
	EXPECT_EQ(Printed(), "");
	field.AutoComplete();
	EXPECT_EQ(Text(), "xqflag ");
	EXPECT_EQ(Printed(), "]xqflag \n    xqflag 0\n    xqflag 1\n");
	// Cycling among the argument candidates.
	field.AutoComplete();
	EXPECT_EQ(Text(), "xqflag 1");

	// With an argument typed, the one candidate it starts is taken.
	field.Clear();
	Clear();
	Type("xqflag 1");
	field.AutoComplete();
	EXPECT_EQ(Text(), "xqflag 1");
	EXPECT_EQ(Printed(), "]xqflag 1\n    xqflag 1\n");
}

TEST_F(EditFieldCompletionTest, VariablesAreListedWithTheirValues) {
	Type("xqvar_");
	field.AutoComplete();
	EXPECT_EQ(Text(), "xqvar_one ");
	Clear();
	field.Clear();
	Type("xqv");
	cvarSystem->SetCVarString("xqvar_two", "x y");
	field.AutoComplete();
	EXPECT_EQ(Text(), "xqvar_");
	EXPECT_NE(Printed().find("    xqvar_one^7 = \"5\"\n"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("    xqvar_two^7 = \"x y\"\n"), std::string::npos) << Printed();
}

TEST_F(EditFieldCompletionTest, NoMatchLeavesTheTextAndPrintsNothing) {
	Type("xqnothing at all");
	field.AutoComplete();
	EXPECT_EQ(Text(), "xqnothing at all");
	EXPECT_EQ(Printed(), "");
	field.Clear();
	field.AutoComplete();
	EXPECT_EQ(Text(), "");
}

class EditFieldDrawTest : public EditFieldTest {
protected:
	void SetUp() override {
		EditFieldTest::SetUp();
		savedRenderer = renderSystem;
		renderSystem = &recorder2d;
		savedTic = com_ticNumber;
		com_ticNumber = 0;
	}
	void TearDown() override {
		renderSystem = savedRenderer;
		com_ticNumber = savedTic;
		EditFieldTest::TearDown();
	}
	zxRecordingRenderSystem recorder2d;
	zxRunningDecls decls;
	const zxMaterial *font = declManager->FindMaterial("textures/bigchars");
	zxRenderSystem *savedRenderer = nullptr;
	int savedTic = 0;
};

TEST_F(EditFieldDrawTest, ShowsTheTextAndABlinkingCursorPastColourEscapes) {
	field.SetBuffer("^1ab");
	field.SetCursor(3);
	field.Draw(48, 100, 616, true, font);
	EXPECT_EQ(recorder2d.calls.size(), 2u);
	EXPECT_EQ(recorder2d.calls[0], "DrawSmallStringExt 48 100 [^1ab] 1 1 1 1 0 0 0 textures/bigchars");
	// Three characters in, one escape among them: one character right of x.
	EXPECT_EQ(recorder2d.calls[1], "DrawSmallChar 56 100 #10 textures/bigchars");

	recorder2d.calls.clear();
	zxKeyInput::SetOverstrikeMode(true);
	field.Draw(48, 100, 616, true, font);
	EXPECT_EQ(recorder2d.calls.back(), "DrawSmallChar 56 100 #11 textures/bigchars");

	recorder2d.calls.clear();
	com_ticNumber = 16;
	field.Draw(48, 100, 616, true, font);
	EXPECT_EQ(recorder2d.calls.size(), 1u);
}

TEST_F(EditFieldDrawTest, ALongTextScrollsAndAShortOneStartsAtItsFirstCharacter) {
	field.SetWidthInChars(10);
	Type("abcdefghijklmno");
	field.Draw(0, 0, 0, false, font);
	ASSERT_EQ(recorder2d.calls.size(), 1u);
	EXPECT_EQ(recorder2d.calls[0], "DrawSmallStringExt 0 0 [ghijklmno] 1 1 1 1 0 0 0 textures/bigchars");

	// Ctrl+E on a short text leaves the scroll below 0; text typed after it still draws
	// from inside the buffer.
	recorder2d.calls.clear();
	field.SetWidthInChars(70);
	field.SetBuffer("abc");
	field.CharEvent(5);
	Type(std::string(69, 'x'));
	field.Draw(0, 0, 0, false, font);
	ASSERT_EQ(recorder2d.calls.size(), 1u);
	EXPECT_EQ(recorder2d.calls[0], "DrawSmallStringExt 0 0 [abc" + std::string(67, 'x') +
									   "] 1 1 1 1 0 0 0 textures/bigchars");
}

} // namespace
