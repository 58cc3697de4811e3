// The text editor's model: lines of glyphs, columns over tabs and UTF-8, clamping, text
// access and words.

#include "tests/editors/TextEditorTestSupport.h"

namespace {

using namespace texteditortest;

TEST(TextEditorModel, LinesAndTextReadBackAsSet) {
	TextEditor e;
	EXPECT_EQ(e.GetTotalLines(), 1);
	EXPECT_EQ(e.GetText(), "\n");
	EXPECT_EQ(e.GetTextLines(), std::vector<std::string>{ "" });

	e.SetText("a\r\nb\r\n");
	EXPECT_EQ(e.GetTextLines(), (std::vector<std::string>{ "a", "b", "" }));
	EXPECT_EQ(e.GetText(), "a\nb\n\n");
	e.SetText("one line");
	EXPECT_EQ(e.GetText(), "one line\n") << "every line reads back with its line feed";

	e.SetTextLines({ "a\r", "b" });
	EXPECT_EQ(e.GetTextLines(), (std::vector<std::string>{ "a\r", "b" })) << "carriage returns kept as glyphs";
	e.SetTextLines({});
	EXPECT_EQ(e.GetTotalLines(), 1);

	// Bytes are glyphs: a NUL in the text is kept and read back.
	e.SetText(std::string("a\0b", 3));
	EXPECT_EQ(e.GetText(), std::string("a\0b\n", 4));
}

TEST(TextEditorModel, ColumnsOverTabsAndUtf8) {
	struct {
		const char *text;
		int tabSize;
		Coord position;  // a column on line 0
		int index;       // its glyph index
		int maxColumn;
	} cases[] = {
		{ "a\tb", 4, { 0, 4 }, 2, 5 },                    // b after the tab stop
		{ "a\tb", 4, { 0, 2 }, 2, 5 },                    // inside the tab: after it
		{ "x\xE2\x82\xACy", 4, { 0, 2 }, 4, 3 },          // a three-byte character is one column
		{ "x\xE2\x82\xACy", 4, { 0, 1 }, 1, 3 },
		{ "abcde\tX", 4, { 0, 8 }, 6, 9 },                // a tab from 5 runs to 8
		{ "abcde\tX", 8, { 0, 8 }, 6, 9 },
		{ "a\xE2", 4, { 0, 5 }, 2, 2 },                   // a lead byte past the line end stops there
		{ "a\xE2" "b", 4, { 0, 2 }, 2, 3 },              // a lead byte cut short by another character
		{ "\x80\x80", 4, { 0, 1 }, 1, 2 },               // lone continuation bytes: one column each
		{ "", 4, { 0, 3 }, 0, 0 },
	};
	for (const auto &c : cases) {
		TextEditor e;
		e.SetTabSize(c.tabSize);
		e.SetText(c.text);
		EXPECT_EQ(Access::CharacterIndex(e, c.position), c.index) << c.text << " column " << c.position.mColumn;
		EXPECT_EQ(Access::MaxColumn(e, 0), c.maxColumn) << c.text;
	}
	TextEditor e;
	e.SetText("a\tb");
	EXPECT_EQ(Access::CharacterColumn(e, 0, 2), 4);
	EXPECT_EQ(Access::CharacterIndex(e, Coord(5, 0)), -1) << "a line that does not exist";
}

TEST(TextEditorModel, PositionsAreClampedIntoTheText) {
	TextEditor e;
	e.SetText("abc\nde");
	struct {
		Coord in, out;
	} cases[] = {
		{ { 0, 9 }, { 0, 3 } },
		{ { 1, 1 }, { 1, 1 } },
		{ { 7, 0 }, { 1, 2 } },  // below the text: the end of the last line
		{ { 1, -3 }, { 1, 0 } },
	};
	for (const auto &c : cases) {
		e.SetCursorPosition(c.in);
		EXPECT_EQ(e.GetCursorPosition(), c.out) << c.in.mLine << "," << c.in.mColumn;
	}
	e.SelectAll();
	EXPECT_EQ(e.GetSelectedText(), "abc\nde");
	EXPECT_EQ(e.GetText(Coord(0, 1), Coord(1, 1)), "bc\nd");
	e.SetCursorPosition(Coord(1, 1));
	EXPECT_EQ(e.GetCurrentLineText(), "de");
}

TEST(TextEditorModel, TabSizeIsKeptWithinOneToThirtyTwo) {
	TextEditor e;
	for (const auto &c : { std::pair<int, int>{ 0, 1 }, { 100, 32 }, { 8, 8 }, { -4, 1 } }) {
		e.SetTabSize(c.first);
		EXPECT_EQ(e.GetTabSize(), c.second) << c.first;
	}
}

TEST(TextEditorModel, WordsAreRunsOfOneColour) {
	TextEditor e;
	SetColoured(e, TextEditor::LanguageDefinition::CPlusPlus(), "a+bc // two words\n");
	struct {
		int column;
		const char *before;  // the word before the cursor
		const char *under;
	} cases[] = {
		{ 2, "bc", "bc" },  // at column 2 the word at 2
		{ 3, "+", "bc" },   // at column 3 the word at 1
		{ 1, "+", "+" },
	};
	for (const auto &c : cases) {
		e.SetCursorPosition(Coord(0, c.column));
		EXPECT_EQ(e.GetWordBeforeCursor(), c.before) << c.column;
		EXPECT_EQ(e.GetWordUnderCursor(), c.under) << c.column;
	}
	// Inside the comment the word runs back to the nearest blank.
	EXPECT_EQ(Access::WordStart(e, Coord(0, 14)), Coord(0, 12));
}

} // namespace
