// The text editor's edits: typing, Enter with and without automatic indentation, Backspace
// and Delete, block indent, clipboard, undo and redo, and the saved mark.

#include "tests/editors/TextEditorTestSupport.h"

namespace {

using namespace texteditortest;

class TextEditorEdit : public TextEditorFixture {};

TEST_F(TextEditorEdit, TypingRecordsOneUndoStep) {
	TextEditor e;
	e.SetText("ab");
	e.SetCursorPosition(Coord(0, 2));
	Access::Enter(e, 'x');
	EXPECT_EQ(e.GetText(), "abx\n");
	EXPECT_EQ(e.GetCursorPosition(), Coord(0, 3));
	EXPECT_EQ(e.GetUndoIndex(), 1);
	EXPECT_FALSE(e.IsSaved());
	e.Undo();
	EXPECT_EQ(e.GetText(), "ab\n");
	EXPECT_EQ(e.GetCursorPosition(), Coord(0, 2));
	EXPECT_EQ(e.GetUndoIndex(), 0);
	EXPECT_TRUE(e.IsSaved());
	e.Redo();
	EXPECT_EQ(e.GetText(), "abx\n");
	EXPECT_EQ(e.GetCursorPosition(), Coord(0, 3));

	// A character typed over a selection replaces it, also in overwrite mode; one undo step.
	Access::SetOverwrite(e, true);
	e.SetSelection(Coord(0, 0), Coord(0, 2));
	Access::Enter(e, 'Q');
	EXPECT_EQ(e.GetText(), "Qx\n");
	Access::Enter(e, 'R');
	EXPECT_EQ(e.GetText(), "QR\n") << "overwrite replaces the character after the cursor";
	e.Undo(2);
	EXPECT_EQ(e.GetText(), "abx\n");
	e.Redo(2);
	EXPECT_EQ(e.GetText(), "QR\n");
	// Typed after a broken lead byte, a character stays its own: undo finds it again.
	Access::SetOverwrite(e, false);
	e.SetText("a\xE2");
	e.SetCursorPosition(Coord(0, 2));
	Access::Enter(e, 'x');
	EXPECT_EQ(e.GetCursorPosition(), Coord(0, 3));
	e.Undo();
	EXPECT_EQ(e.GetText(), "a\xE2\n");
}

TEST_F(TextEditorEdit, EnterIndentsLikeTheLineAboveWhereTheLanguageAsks) {
	struct {
		const TextEditor::LanguageDefinition &def;
		int column;  // of the cursor on "\t  foo", whose end is column 9
		const char *text;
		Coord cursor;
	} cases[] = {
		{ TextEditor::LanguageDefinition::HLSL(), 9, "\t  foo\n\t  \n", { 1, 6 } },
		{ TextEditor::LanguageDefinition::CPlusPlus(), 8, "\t  fo\n\t  o\n", { 1, 6 } },
		{ TextEditor::LanguageDefinition::SQL(), 9, "\t  foo\n\n", { 1, 0 } },
		{ TextEditor::LanguageDefinition::Lua(), 9, "\t  foo\n\n", { 1, 0 } },
	};
	for (const auto &c : cases) {
		TextEditor e;
		e.SetLanguageDefinition(c.def);
		e.SetText("\t  foo");
		e.SetCursorPosition(Coord(0, c.column));
		Access::Enter(e, '\n');
		EXPECT_EQ(e.GetText(), c.text) << c.def.mName;
		EXPECT_EQ(e.GetCursorPosition(), c.cursor) << c.def.mName;
		e.Undo();
		EXPECT_EQ(e.GetText(), "\t  foo\n") << c.def.mName;
	}
}

TEST_F(TextEditorEdit, BackspaceAndDelete) {
	struct {
		const char *text;
		Coord cursor;
		bool backspace;  // else Delete
		const char *result;
		Coord after;
		int records;
	} cases[] = {
		{ "abcde\tX", { 0, 8 }, true, "abcdeX\n", { 0, 5 }, 1 },    // a tab from 5 to 8: back to 5
		{ "a\xE2\x82\xAC", { 0, 2 }, true, "a\n", { 0, 1 }, 1 },    // all three bytes
		{ "ab\ncd", { 1, 0 }, true, "abcd\n", { 0, 2 }, 1 },        // joins the lines
		{ "ab", { 0, 0 }, true, "ab\n", { 0, 0 }, 0 },              // start of text: no record
		{ "ab\ncd", { 0, 2 }, false, "abcd\n", { 0, 2 }, 1 },
		{ "ab", { 0, 2 }, false, "ab\n", { 0, 2 }, 0 },             // end of text: no record
		{ "\xE2\x82\xAC" "b", { 0, 0 }, false, "b\n", { 0, 0 }, 1 },
		{ "a\tb", { 0, 1 }, false, "ab\n", { 0, 1 }, 1 },
		{ "a\tb", { 0, 2 }, false, "a\t\n", { 0, 4 }, 1 },      // inside the tab: after it
		{ "a\t\nb", { 0, 3 }, false, "a\tb\n", { 0, 4 }, 1 },
	};
	for (const auto &c : cases) {
		TextEditor e;
		e.SetText(c.text);
		e.SetCursorPosition(c.cursor);
		if (c.backspace) {
			Access::Backspace(e);
		} else {
			e.Delete();
		}
		EXPECT_EQ(e.GetText(), c.result) << c.text;
		EXPECT_EQ(e.GetCursorPosition(), c.after) << c.text;
		EXPECT_EQ(e.GetUndoBufferSize(), c.records) << c.text;
		e.Undo();
		EXPECT_EQ(e.GetText(), std::string(c.text) + "\n") << c.text;
		e.Redo();
		EXPECT_EQ(e.GetText(), c.result) << c.text;
	}
}

TEST_F(TextEditorEdit, TabIndentsAndShiftTabUnindentsTheSelectedLines) {
	TextEditor e;
	e.SetText("one\ntwo2\nthree\nfour\nfive");
	e.SetSelection(Coord(1, 3), Coord(4, 0));
	Access::Enter(e, '\t');
	EXPECT_EQ(e.GetText(), "one\n\ttwo2\n\tthree\n\tfour\nfive\n") << "the line the selection ends at column 0 stays";
	EXPECT_EQ(e.GetUndoBufferSize(), 1);
	Access::Enter(e, '\t', true);
	EXPECT_EQ(e.GetText(), "one\ntwo2\nthree\nfour\nfive\n");
	e.Undo();
	EXPECT_EQ(e.GetText(), "one\n\ttwo2\n\tthree\n\tfour\nfive\n");
	e.Undo();
	EXPECT_EQ(e.GetText(), "one\ntwo2\nthree\nfour\nfive\n");

	// Unindent takes one tab or up to tab-size spaces per line.
	e.SetText("      a\n  b\n\t\tc\nd");
	e.SetSelection(Coord(0, 0), Coord(3, 1));
	Access::Enter(e, '\t', true);
	EXPECT_EQ(e.GetText(), "  a\nb\n\tc\nd\n");
}

TEST_F(TextEditorEdit, ClipboardCopyCutPaste) {
	TextEditor e;
	e.SetText("first\nsecond");
	e.SetCursorPosition(Coord(1, 2));
	e.Copy();
	EXPECT_EQ(Clipboard(), "second") << "without a selection: the cursor's line, no line break";

	Clipboard() = "a\tb";
	e.SetText("");
	e.Paste();
	EXPECT_EQ(e.GetText(), "a\tb\n");
	EXPECT_EQ(e.GetCursorPosition(), Coord(0, 5)) << "after the pasted text, by the tab stops";

	e.SetSelection(Coord(0, 0), Coord(0, 2));
	e.Cut();
	EXPECT_EQ(Clipboard(), "a\t");
	EXPECT_EQ(e.GetText(), "b\n");
	e.Undo();
	EXPECT_EQ(e.GetText(), "a\tb\n");

	// Read-only: Cut copies, Paste and edits do nothing.
	e.SetReadOnly(true);
	e.SetSelection(Coord(0, 0), Coord(0, 1));
	Clipboard() = "zz";
	e.Paste();
	e.Cut();
	EXPECT_EQ(Clipboard(), "a");
	e.Delete();
	Access::Enter(e, 'x');
	EXPECT_EQ(e.GetText(), "a\tb\n");
	EXPECT_FALSE(e.CanUndo());
}

TEST_F(TextEditorEdit, SavedMarkFollowsUndoAndRedo) {
	TextEditor e;
	e.SetText("t");
	// Type, undo: saved again; redo: not.
	Access::Enter(e, 'x');
	EXPECT_FALSE(e.IsSaved());
	e.Undo();
	EXPECT_TRUE(e.IsSaved());
	e.Redo();
	EXPECT_FALSE(e.IsSaved());

	// Saved after one edit; undo it, type something else: back at the saved index, but the
	// record there was replaced.
	e.MarkSaved();
	e.Undo();
	EXPECT_FALSE(e.IsSaved());
	Access::Enter(e, 'y');
	EXPECT_EQ(e.GetUndoIndex(), 1);
	EXPECT_FALSE(e.IsSaved());
	e.Undo();
	e.Redo();
	EXPECT_FALSE(e.IsSaved());

	// Marked unsaved: undo back to the saved index keeps it unsaved until the next save.
	e.MarkSaved();
	Access::Enter(e, 'z');
	e.MarkUnsaved();
	e.Undo();
	EXPECT_FALSE(e.IsSaved());
	e.MarkSaved(true);
	EXPECT_TRUE(e.IsSaved());
	e.MarkSaved(false);
	e.Redo();
	e.Undo();
	EXPECT_FALSE(e.IsSaved());
}

TEST_F(TextEditorEdit, MovesAndSelections) {
	TextEditor e;
	e.SetText("ab\ncd ef");
	// At the end of the last line MoveRight changes nothing, not even with shift.
	e.SetCursorPosition(Coord(1, 5));
	e.SetSelection(Coord(1, 3), Coord(1, 5));
	e.MoveRight(1, true);
	EXPECT_EQ(e.GetCursorPosition(), Coord(1, 5));
	EXPECT_EQ(e.GetSelectedText(), "ef");

	e.SetCursorPosition(Coord(0, 2));
	e.MoveRight(1, false);
	EXPECT_EQ(e.GetCursorPosition(), Coord(1, 0));
	e.MoveLeft(1, true);
	EXPECT_EQ(e.GetCursorPosition(), Coord(0, 2));
	EXPECT_EQ(e.GetSelectedText(), "\n");
	e.MoveEnd(true);
	e.MoveDown(1, true);
	EXPECT_EQ(e.GetSelectedText(), "cd") << "the fixed end was the old cursor's";
	e.MoveBottom(false);
	EXPECT_EQ(e.GetCursorPosition(), Coord(1, 0)) << "the last line's start, not its end";
	EXPECT_FALSE(e.HasSelection());
	e.MoveRight(1, false, true);
	EXPECT_EQ(e.GetCursorPosition(), Coord(1, 3)) << "word mode jumps to the next word";
	e.MoveTop(true);
	EXPECT_EQ(e.GetSelectedText(), "ab\ncd ");
}

TEST_F(TextEditorEdit, MarkersFollowTheirLines) {
	TextEditor e;
	e.SetText("a\nb\nc\nd");
	e.SetErrorMarkers({ { 2, "on b" }, { 4, "on d" } });
	e.SetBreakpoints({ 3 });
	e.SetCursorPosition(Coord(0, 1));
	Access::Enter(e, '\n');  // a new line 2
	EXPECT_EQ(Access::Markers(e), (TextEditor::ErrorMarkers{ { 3, "on b" }, { 5, "on d" } }));
	EXPECT_EQ(Access::BreakpointSet(e), TextEditor::Breakpoints{ 4 });
	e.SetCursorPosition(Coord(2, 0));
	Access::Backspace(e);  // b joins the empty line 2
	EXPECT_EQ(Access::Markers(e), (TextEditor::ErrorMarkers{ { 2, "on b" }, { 4, "on d" } }));
	EXPECT_EQ(Access::BreakpointSet(e), TextEditor::Breakpoints{ 3 });
	// Removing every line but the first drops their keys; none falls below 1.
	e.SelectAll();
	e.Delete();
	EXPECT_EQ(e.GetText(), "\n");
	EXPECT_TRUE(Access::Markers(e).empty());
	EXPECT_TRUE(Access::BreakpointSet(e).empty());
}

} // namespace
