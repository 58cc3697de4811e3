// The code edit control over the text editor widget in a headless ImGui context: keyword
// files, the completion list and its keys, tooltips, the member list and parameter hint, and
// the go-to-line and replace-all paths.

#include <gtest/gtest.h>

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "libs/texteditor/TextEditor.h"
#include "tests/editors/SyntaxEditTestSupport.h"
#include "tests/editors/support/HeadlessImGui.h"
#include "tests/support/ScratchFileSystem.h"
#include "tests/support/TestHost.h"
#include "tools/imgui/util/SyntaxRichEditCtrl.h"


namespace {

using ImGuiTools::keyWord_t;
using ImGuiTools::SyntaxRichEditCtrl;
using Access = ImGuiTools::SyntaxRichEditCtrlTestAccess;
using Coord = TextEditor::Coordinates;

// The control takes its clock as a plain function pointer, which cannot carry a captured variable,
// so the time sits at namespace scope. It moves only when a test changes it, and SetUp puts it
// back to 10000.
unsigned int fakeNow = 0;
unsigned int FakeClock() {
	return fakeNow;
}

// The entry with a null name ends the table, so it has to stay last. "sys" is both a word and the
// start of "sysCall", which lets one typed prefix match two entries.
const keyWord_t kSysWords[] = {
	{ "sysCall", zxVec3(1, 0, 0), "call a system event" },
	{ "sys", zxVec3(0, 1, 0), "the system object" },
	{ nullptr, zxVec3(1, 1, 1), nullptr },
};

// Fixture that puts one control into a fixed host window and drives it frame by frame. Input
// helpers change the ImGui state or queue characters, and the control sees them in the frames they
// run.
class SyntaxEdit : public ::testing::Test {
protected:
	void SetUp() override {
		TestCommon().Reset();
		ctrl.Init();
		Access::SetClock(ctrl, &FakeClock);
		fakeNow = 10000;
		ctrl.SetKeyWords(kSysWords);
		Frames(2);
	}

	void Frame() { ui.Frame(draw); }
	void Frames(int n) { ui.Frames(n, draw); }
	void Type(const char *text) { ui.Type(text, draw); }
	// One character a frame, so the colouriser (which sets the widget's word bounds) keeps up.
	void TypeSlowly(const char *text) {
		// Type takes a zero-terminated string, so each character is copied into a two-byte array
		// of its own.
		for (const char *c = text; *c; c++) {
			const char one[2] = { *c, '\0' };
			Type(one);
			Frame();
		}
	}
	// The key held for one frame (with Ctrl when asked), then released.
	void Key(SDL_Scancode key, bool ctrlDown = false) {
		// The second frame lets ImGui see the key up, so a following Key call with the same key
		// counts as a new press. The release also drops Ctrl.
		Hold(key, true, ctrlDown);
		Frame();
		Hold(key, false, false);
		Frame();
	}
	// Writes straight into the current ImGui context and stays in force until the next call. Ctrl
	// is overwritten each time, so passing false releases it.
	static void Hold(SDL_Scancode key, bool down, bool ctrlDown) {
		ImGui::GetIO().KeysDown[key] = down;
		ImGui::GetIO().KeyCtrl = ctrlDown;
	}
	std::string Text() {
		zxStr t;
		ctrl.GetText(t);
		return t.c_str();
	}

	// Declared before the control, so it is built first and destroyed last: the control never
	// outlives the ImGui context.
	zxHeadlessImGui ui;
	SyntaxRichEditCtrl ctrl;
	const zxHeadlessImGui::DrawFn draw = [this] {
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2(1000, 760));
		ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
		ctrl.Draw();
		ImGui::End();
	};
};

TEST_F(SyntaxEdit, KeywordFilesReadTheirKeywordSectionsAndABadFileKeepsTheTable) {
	zxScratchFileSystem fs;
	// Besides the skipped section, this text covers a capital in the section name and a semicolon
	// between two entries. Colours are given as bytes and keep their low eight bits: 300 becomes
	// 300 - 256 = 44, and -1 becomes 255, which reads as 1.0.
	fs.Add("editors/good.def",
		"// editor colours are skipped whole, braces and all\n"
		"colors { { \"text\", ( 1, 2, 3 ) } default { 0 } }\n"
		"Keywords {\n"
		"\t{ \"sysCall\", ( 255, 128, 300 ), \"sysCall( event )\" }\n"
		"\t; { \"wait\", ( 0, -1, 0 ), \"wait( seconds )\" }\n"
		"}\n");
	ASSERT_TRUE(ctrl.LoadKeyWordsFromFile("editors/good.def"));
	ASSERT_EQ(Access::NumKeyWords(ctrl), 2);
	const zxVec3 &c = Access::Color(ctrl, 0);
	EXPECT_FLOAT_EQ(c.x, 1.0f);
	EXPECT_FLOAT_EQ(c.y, 128.0f / 255.0f);
	EXPECT_FLOAT_EQ(c.z, 44.0f / 255.0f) << "the low byte of 300";
	EXPECT_FLOAT_EQ(Access::Color(ctrl, 1).y, 1.0f) << "the low byte of -1";
	std::string tip;
	EXPECT_TRUE(Access::Tip(ctrl, "wait", tip));
	EXPECT_EQ(tip, "wait( seconds )");
	EXPECT_TRUE(Access::Tip(ctrl, "text", tip));
	EXPECT_EQ(tip, "text") << "a word of a skipped section is no keyword";

	struct Bad {
		const char *name;
		const char *text;
	};
	// One fault per row: no comma after the word, a word without quotes, a fractional colour, a
	// section without its closing brace, a text that stops inside a colour, and a skipped section
	// that never ends.
	const Bad bad[] = {
		{ "comma", "keywords { { \"a\" ( 1, 2, 3 ), \"d\" } }" },
		{ "unquoted", "keywords { { a, ( 1, 2, 3 ), \"d\" } }" },
		{ "colour", "keywords { { \"a\", ( 1, 2.5, 3 ), \"d\" } }" },
		{ "unclosed", "keywords { { \"a\", ( 1, 2, 3 ), \"d\" }\n" },
		{ "truncated", "keywords { { \"a\", ( 1, 2" },
		{ "section", "colors { { \"text\"" },
	};
	for (const Bad &b : bad) {
		const std::string path = std::string("editors/") + b.name + ".def";
		fs.Add(path, b.text);
		TestCommon().Reset();
		EXPECT_FALSE(ctrl.LoadKeyWordsFromFile(path.c_str())) << b.name;
		EXPECT_EQ(Access::NumKeyWords(ctrl), 2) << b.name;
		EXPECT_TRUE(Access::Tip(ctrl, "wait", tip));
		// The count alone would not show a table overwritten by another of equal size, so a
		// description from the good file is checked as well.
		EXPECT_EQ(tip, "wait( seconds )") << b.name;
		// Each row has its own path, so a warning that contains it can only come from this row's
		// load.
		bool named = false;
		for (const std::string &w : TestCommon().warnings) {
			named = named || w.find(path) != std::string::npos;
		}
		EXPECT_TRUE(named) << b.name << ": the message names the file";
	}
	EXPECT_FALSE(ctrl.LoadKeyWordsFromFile("editors/missing.def"));
	EXPECT_EQ(Access::NumKeyWords(ctrl), 2);

	// The keywords of a file become the widget's known identifiers, described.
	const TextEditor::LanguageDefinition &lang = Access::Edit(ctrl).GetLanguageDefinition();
	EXPECT_EQ(lang.mName, "veskscript");
	EXPECT_TRUE(lang.mKeywords.empty());
	EXPECT_EQ(lang.mIdentifiers.size(), 2u);
}

TEST_F(SyntaxEdit, TextReadsBackAsSet) {
	// The widget's own GetText adds a line break at the end. Texts with none, one and two trailing
	// breaks check that the control takes off that one and leaves those that were set.
	for (const char *text : { "", "one", "one\n", "one\ntwo\n\n" }) {
		ctrl.SetText(text);
		EXPECT_EQ(Text(), text);
	}
}

TEST_F(SyntaxEdit, OwnTablesMakeWordsWithoutADescriptionLanguageKeywords) {
	// A null description makes "if" a language keyword, while "print" with its description becomes
	// a known identifier. The last entry ends the table and is counted in neither.
	const keyWord_t table[] = {
		{ "if", zxVec3(0, 0, 1), nullptr },
		{ "print", zxVec3(0, 0, 1), "print( text )" },
		{ nullptr, zxVec3(1, 1, 1), nullptr },
	};
	ctrl.SetKeyWords(table);
	const TextEditor::LanguageDefinition &lang = Access::Edit(ctrl).GetLanguageDefinition();
	EXPECT_EQ(lang.mKeywords.size(), 1u);
	EXPECT_EQ(lang.mIdentifiers.size(), 1u);
	EXPECT_EQ(lang.mSingleLineComment, "//");
	EXPECT_EQ(lang.mCommentStart, "/*");
}

TEST_F(SyntaxEdit, TooltipsAnswerTheDescriptionOrTheWordItself) {
	struct Case {
		const char *word;
		const char *answer;
	};
	const Case cases[] = {
		{ "sys", "the system object" },
		{ "SYSCALL", "call a system event" }, // keywords match in any case by default
		{ "player", "player" },
	};
	std::string tip;
	// The result is true for "player" too, so it does not tell whether a word is in the table.
	for (const Case &c : cases) {
		EXPECT_TRUE(Access::Tip(ctrl, c.word, tip)) << c.word;
		EXPECT_EQ(tip, c.answer) << c.word;
	}
	// A size of 5 leaves room for four characters and the zero, so "the system object" is cut
	// after the blank.
	EXPECT_TRUE(Access::Tip(ctrl, "sys", tip, 5));
	EXPECT_EQ(tip, "the ") << "cut to the buffer with its terminating zero";

	// This owner fills the text before it decides. For "sysCall" it returns false with "owner:
	// sysCall" already written, and the control must drop that text and use the table.
	ctrl.SetToolTipCallback([](const char *word, zxStr &text) {
		text = zxStr("owner: ") + word;
		return zxStr::Cmp(word, "sys") == 0;
	});
	EXPECT_TRUE(Access::Tip(ctrl, "sys", tip));
	EXPECT_EQ(tip, "owner: sys");
	EXPECT_TRUE(Access::Tip(ctrl, "sysCall", tip));
	EXPECT_EQ(tip, "call a system event") << "a refusing owner falls back to the keywords";
}

TEST_F(SyntaxEdit, CompletionOpensAtAWordStartFiltersAndEnterInserts) {
	Type("s");
	ASSERT_TRUE(Access::ListOpen(ctrl));
	EXPECT_EQ(Access::ListStart(ctrl), 0);
	// "sys" is expected first although the table names "sysCall" first, so the list does not
	// follow the table's order.
	EXPECT_EQ(Access::Filtered(ctrl), (std::vector<std::string>{ "sys", "sysCall" }));
	Type("y");
	EXPECT_EQ(Access::Filtered(ctrl), (std::vector<std::string>{ "sys", "sysCall" }));
	EXPECT_EQ(Access::Selection(ctrl), 0);
	EXPECT_NE(zxHeadlessImGui::Window("AutoCompleteListBox"), nullptr);

	Key(SDL_SCANCODE_DOWN);
	EXPECT_EQ(Access::Selection(ctrl), 1);
	// The clock does not advance with the frames. Without this step Enter would come at the same
	// instant as Down, inside the repeat interval of the list keys.
	fakeNow += 1000;
	Key(SDL_SCANCODE_RETURN);
	EXPECT_FALSE(Access::ListOpen(ctrl));
	EXPECT_EQ(Text(), "sysCall") << "Enter inserts the entry instead of a new line";

	// Typing on filters the list; a name character the list no longer holds empties it.
	ctrl.SetText("");
	Frame();
	Type(" sysC");
	EXPECT_EQ(Access::Filtered(ctrl), (std::vector<std::string>{ "sysCall" }));
	Type("x");
	// A list without matches is not yet a closed one: the selection goes to -1 here, and the blank
	// typed next does the closing.
	EXPECT_TRUE(Access::Filtered(ctrl).empty());
	EXPECT_EQ(Access::Selection(ctrl), -1);
	Type(" ");
	EXPECT_FALSE(Access::ListOpen(ctrl)) << "a blank closes the list";

	// Escape closes it and leaves the text as typed.
	Type("s");
	ASSERT_TRUE(Access::ListOpen(ctrl));
	fakeNow += 1000;
	Key(SDL_SCANCODE_ESCAPE);
	EXPECT_FALSE(Access::ListOpen(ctrl));
	EXPECT_EQ(Text(), " sysCx s");
}

TEST_F(SyntaxEdit, NoListOpensInsideOrAtTheEndOfAWord) {
	struct Case {
		const char *text;
		Coord cursor;
		const char *typed;
	};
	const Case cases[] = {
		{ "abc", Coord(0, 1), "s" },   // between two name characters
		{ "ab", Coord(0, 2), "s" },    // appended to a word
		{ "x abc", Coord(0, 2), "s" }, // at a word start but glued to the next word
	};
	// The cursor is placed after SetText and a frame is run before typing, so the control meets
	// the character with the new text and position in place.
	for (const Case &c : cases) {
		ctrl.SetText(c.text);
		Access::Edit(ctrl).SetCursorPosition(c.cursor);
		Frame();
		Type(c.typed);
		EXPECT_FALSE(Access::ListOpen(ctrl)) << c.text;
	}
	// Same empty text and same letter as in the test where the list opens, so the switch is what
	// makes the difference.
	ctrl.EnableKeyWordAutoCompletion(false);
	ctrl.SetText("");
	Frame();
	Type("s");
	EXPECT_FALSE(Access::ListOpen(ctrl)) << "completion switched off";
}

TEST_F(SyntaxEdit, HeldListKeysStepOncePerTwoHundredMilliseconds) {
	// The descriptions are empty but not null. Seven entries leave room for the four steps of the
	// held key and let Page Down run into the end.
	const keyWord_t many[] = {
		{ "a1", zxVec3(1, 1, 1), "" }, { "a2", zxVec3(1, 1, 1), "" }, { "a3", zxVec3(1, 1, 1), "" },
		{ "a4", zxVec3(1, 1, 1), "" }, { "a5", zxVec3(1, 1, 1), "" }, { "a6", zxVec3(1, 1, 1), "" },
		{ "a7", zxVec3(1, 1, 1), "" }, { nullptr, zxVec3(1, 1, 1), nullptr },
	};
	ctrl.SetKeyWords(many);
	ctrl.SetText("line one\n\n");
	Access::Edit(ctrl).SetCursorPosition(Coord(1, 0));
	Frame();
	Type("a");
	ASSERT_EQ(Access::Filtered(ctrl).size(), 7u);
	// Down held over twenty frames 50 ms apart: steps at 0, 250, 500 and 750 ms.
	Hold(SDL_SCANCODE_DOWN, true, false);
	// Frames see the times 0, 50 and so on up to 950. A step needs more than 200 ms since the last
	// one: at 200 nothing happens, at 250 the next step comes. That gives four steps, from entry 0
	// to entry 4; the fifth would need 1000.
	for (int i = 0; i < 20; i++) {
		Frame();
		fakeNow += 50;
	}
	Hold(SDL_SCANCODE_DOWN, false, false);
	Frame();
	EXPECT_EQ(Access::Selection(ctrl), 4);
	EXPECT_EQ(Access::Edit(ctrl).GetCursorPosition(), Coord(1, 1)) << "the list keys never reach the text";

	fakeNow += 1000;
	// From entry 4 a page would pass the end, so the selection stops at 6, the last of seven. Up
	// at entry 0 likewise stays there and does not wrap round.
	Key(SDL_SCANCODE_PAGEDOWN);
	EXPECT_EQ(Access::Selection(ctrl), 6) << "kept within the list";
	fakeNow += 1000;
	Key(SDL_SCANCODE_HOME);
	EXPECT_EQ(Access::Selection(ctrl), 0);
	fakeNow += 1000;
	Key(SDL_SCANCODE_UP);
	EXPECT_EQ(Access::Selection(ctrl), 0);
}

TEST_F(SyntaxEdit, MembersAfterADotAndParameterHintsAfterAParenthesis) {
	// Returning false means the object is unknown, and then no list opens, as " other." shows
	// below.
	ctrl.SetObjectMemberCallback([](const char *name, zxStrList &list) {
		if (zxStr::Cmp(name, "player") != 0) {
			return false;
		}
		list.Append("health");
		list.Append("origin");
		return true;
	});
	// The text is filled for every name, so for "sleep" the false result alone must keep the hint
	// away.
	ctrl.SetFunctionParmCallback([](const char *name, zxStr &text) {
		text = zxStr("void ") + name + "( float seconds )";
		return zxStr::Cmp(name, "wait") == 0;
	});
	// With keyword completion off, a list that opens can only hold the members from the callback.
	ctrl.EnableKeyWordAutoCompletion(false);
	TypeSlowly("player.");
	ASSERT_TRUE(Access::ListOpen(ctrl));
	// "player." has seven characters, so the member name starts at 7. Tab later replaces the "or"
	// typed from there, giving "player.origin" and not "player.ororigin".
	EXPECT_EQ(Access::ListStart(ctrl), 7);
	Type("or");
	EXPECT_EQ(Access::Filtered(ctrl), (std::vector<std::string>{ "origin" }));
	fakeNow += 1000;
	Key(SDL_SCANCODE_TAB);
	EXPECT_EQ(Text(), "player.origin");

	TypeSlowly(" other.");
	EXPECT_FALSE(Access::ListOpen(ctrl)) << "the owner knows no such object";

	ctrl.SetText("");
	Frame();
	TypeSlowly("wait(");
	ASSERT_TRUE(Access::HintShown(ctrl));
	EXPECT_STREQ(Access::Hint(ctrl), "void wait( float seconds )");
	Frame();
	EXPECT_NE(zxHeadlessImGui::Window("FuncParmToolTip"), nullptr);
	Type("1.5");
	EXPECT_TRUE(Access::HintShown(ctrl));
	Type(")");
	EXPECT_FALSE(Access::HintShown(ctrl));
	TypeSlowly(" sleep(");
	EXPECT_FALSE(Access::HintShown(ctrl));
	TypeSlowly(" wait(");
	ASSERT_TRUE(Access::HintShown(ctrl));
	Key(SDL_SCANCODE_ESCAPE);
	EXPECT_FALSE(Access::HintShown(ctrl)) << "Escape closes the hint";
}

TEST_F(SyntaxEdit, GoToLineCountsFromTheFirstLineOffset) {
	ctrl.SetFirstLine(100);
	ctrl.SetText("one\ntwo\nthree\nfour");
	Access::Edit(ctrl).SetCursorPosition(Coord(2, 1));
	Frames(2);
	Key(SDL_SCANCODE_G, true);
	ImGuiTools::GoToLineDialog &dlg = Access::GoTo(ctrl);
	ASSERT_TRUE(dlg.waiting) << "Ctrl+G reaches the control through the widget's key-down handler";
	EXPECT_EQ(dlg.firstLine, 101);
	EXPECT_EQ(dlg.lastLine, 104);
	EXPECT_EQ(dlg.GetLine(), 103);

	// The number field has the keyboard with its text selected.
	Type("101");
	Frame();
	ImGuiWindow *window = zxHeadlessImGui::Window("Go To Line");
	ASSERT_NE(window, nullptr);
	// The button is found by the id of its label, so the test does not depend on where the dialog
	// places it.
	const auto items = ui.Scan(window, draw, 4.0f);
	const auto ok = items.find(zxHeadlessImGui::Id(window, "OK"));
	ASSERT_NE(ok, items.end());
	ui.Click(ok->second, draw);
	EXPECT_FALSE(dlg.waiting);
	EXPECT_EQ(Access::Edit(ctrl).GetCursorPosition(), Coord(0, 0));
}

TEST_F(SyntaxEdit, FindAndReplaceReportThroughTheMessageBox) {
	ctrl.SetText("wait wait\nsys");
	Frame();
	ImGuiTools::FindReplaceDialog &find = Access::Find(ctrl);
	ImGuiTools::MessageBoxDialog &box = Access::Message(ctrl);

	// The fields are set by hand and the message is sent directly, so no dialog has to be drawn
	// for this part.
	find.find = "missing";
	find.replace = "x";
	ctrl.OnFindDialogMessage(ImGuiTools::FindReplaceDialog::REPLACE_ALL);
	EXPECT_TRUE(box.visible);
	EXPECT_STREQ(box.message.c_str(), "The specified text was not found.");
	EXPECT_EQ(Text(), "wait wait\nsys");

	find.find = "wait";
	find.replace = "delay";
	ctrl.OnFindDialogMessage(ImGuiTools::FindReplaceDialog::REPLACE_ALL);
	EXPECT_STREQ(box.message.c_str(), "Replaced 2 occurances.");
	EXPECT_EQ(Text(), "delay delay\nsys");

	// Replace-next replaces the selection only when it is the text searched before.
	box.visible = false;
	find.find = "sys";
	ctrl.OnFindDialogMessage(ImGuiTools::FindReplaceDialog::FIND_NEXT);
	EXPECT_FALSE(box.visible);
	find.replace = "game";
	// "sys" is still selected from the search, so it is replaced, and then the search goes on.
	// Nothing more is found, which brings up the box.
	ctrl.OnFindDialogMessage(ImGuiTools::FindReplaceDialog::REPLACE_NEXT);
	EXPECT_EQ(Text(), "delay delay\ngame");
	EXPECT_TRUE(box.visible) << "no further match";

	// Ctrl+F opens the find dialog with the selected word.
	Access::Edit(ctrl).SetSelection(Coord(0, 0), Coord(0, 5));
	// Both flags are cleared first, so a visible dialog afterwards is the work of Ctrl+F. The
	// shortcut opens it for finding, without the replace part.
	find.visible = false;
	box.visible = false;
	Frame();
	Key(SDL_SCANCODE_F, true);
	EXPECT_TRUE(find.visible);
	EXPECT_STREQ(find.GetFindString().c_str(), "delay");
	EXPECT_FALSE(find.replacement);
}

} // namespace
