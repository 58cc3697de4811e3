// The text editor's find and replace.

#include "tests/editors/TextEditorTestSupport.h"

namespace {

using namespace texteditortest;

// Each row runs on an editor of its own, so no selection or cursor carries over from one search to
// the next.
TEST(TextEditorFind, FindNext) {
	struct {
		const char *text;
		Coord from;  // the selection the search starts from (start and end)
		const char *find;
		bool matchCase, wholeWords, forward;
		bool found;
		Coord start, end;
	} cases[] = {
		{ "abc foo", { 0, 0 }, "foo", false, true, true, true, { 0, 4 }, { 0, 7 } },      // at the line end
		{ "abc foo", { 0, 0 }, "foo", false, false, true, true, { 0, 4 }, { 0, 7 } },
		{ "a\nb\nfoo", { 0, 0 }, "foo", false, false, true, true, { 2, 0 }, { 2, 3 } },   // on the last line
		{ "foobar foo", { 0, 0 }, "foo", false, true, true, true, { 0, 7 }, { 0, 10 } },  // whole words
		{ "foobar foo", { 0, 0 }, "foo", false, false, true, true, { 0, 0 }, { 0, 3 } },
		{ "foo x\nfoo\nbar", { 2, 0 }, "foo", false, false, false, true, { 1, 0 }, { 1, 3 } },  // backward
		{ "foo foo", { 0, 7 }, "foo", false, false, false, true, { 0, 4 }, { 0, 7 } },
		{ "FooBar", { 0, 0 }, "foobar", false, false, true, true, { 0, 0 }, { 0, 6 } },
		{ "FooBar", { 0, 0 }, "foobar", true, false, true, false, {}, {} },
		{ "\tfoo", { 0, 0 }, "foo", false, false, true, true, { 0, 4 }, { 0, 7 } },        // after a tab
		{ "\xE2\x82\xAC" "foo", { 0, 0 }, "foo", false, false, true, true, { 0, 1 }, { 0, 4 } },
		{ "foo bar", { 0, 1 }, "foo", false, false, true, false, {}, {} },                // no wrap
		{ "foo", { 0, 0 }, "", false, false, true, false, {}, {} },
	};
	for (const auto &c : cases) {
		TextEditor e;
		e.SetText(c.text);
		// An empty selection is set as well as the cursor, so both agree on where the search
		// starts. In the backward row "foo foo" from column 7, the match ending right at 7 counts
		// and is found at column 4.
		e.SetSelection(c.from, c.from);
		e.SetCursorPosition(c.from);
		EXPECT_EQ(e.FindNext(c.find, c.matchCase, c.wholeWords, c.forward), c.found) << c.text << " / " << c.find;
		if (c.found) {
			EXPECT_EQ(e.GetCursorPosition(), c.start) << c.text;
			// A hit leaves the match selected with the cursor at its start, not its end.
			EXPECT_EQ(e.GetSelectedText(), e.GetText(c.start, c.end)) << c.text;
			// Columns are not bytes: in "\tfoo" the match spans columns 4 to 7 because the tab
			// fills four, yet the text between them must be three bytes long.
			EXPECT_EQ(e.GetText(c.start, c.end).size(), std::strlen(c.find)) << c.text;
		} else {
			// A failed search must leave the cursor where it was and select nothing.
			EXPECT_EQ(e.GetCursorPosition(), c.from) << c.text;
			EXPECT_FALSE(e.HasSelection()) << c.text;
		}
	}
}

TEST(TextEditorFind, ReplaceAll) {
	TextEditor e;
	e.SetText("a1a\nba\naa");
	EXPECT_EQ(e.ReplaceAll("a", "b", true, false), 5);
	EXPECT_EQ(e.GetText(), "b1b\nbb\nbb\n");
	// Each replacement is an undo step of its own, so five steps are needed to get the old text
	// back.
	EXPECT_EQ(e.GetUndoBufferSize(), 5);
	e.Undo(5);
	EXPECT_EQ(e.GetText(), "a1a\nba\naa\n");

	// A replacement holding the search text is not searched again.
	e.SetText("aba\na");
	EXPECT_EQ(e.ReplaceAll("a", "aa", true, false), 3);
	EXPECT_EQ(e.GetText(), "aabaa\naa\n");

	// No replacement deletes; whole words only.
	e.SetText("cat concat cat");
	// The "cat" inside "concat" is no whole word, so two of the three occurrences go and the
	// blanks around them stay.
	EXPECT_EQ(e.ReplaceAll("cat", nullptr, true, true), 2);
	EXPECT_EQ(e.GetText(), " concat \n");
	e.Undo(2);
	EXPECT_EQ(e.GetText(), "cat concat cat\n");

	e.SetReadOnly(true);
	// The text holds three matches here, but a read-only editor replaces none and reports 0.
	EXPECT_EQ(e.ReplaceAll("cat", "dog", true, false), 0);
	EXPECT_TRUE(e.FindNext("concat", true, false, true)) << "read-only still finds";
}

} // namespace
