// The text editor's frame in a headless Dear ImGui context: keys, typed characters, the
// handlers, mouse clicks and drags, the cursor's blink, the gutter and the error band.

#include "tests/editors/TextEditorTestSupport.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace texteditortest;
using PI = TextEditor::PaletteIndex;

// Adds mouse input to the shared fixture: At turns a text position into a screen point and Click
// plays a press and a release there.
class TextEditorInput : public TextEditorFixture {
protected:
	// The screen point of a column on a line, at the given fraction of the character.
	ImVec2 At(const TextEditor &e, int line, float column) const {
		// Both values come from the widget itself, so the point follows its font and gutter. The
		// tests that aim with this draw frames through FocusEditor first.
		const ImVec2 a = Access::Advance(e);
		// Half a line is added to hit the middle of the row. The host window sits at the origin
		// without padding and no scroll offset is added, so the point is right just for an
		// unscrolled editor.
		return ImVec2(Access::TextStart(e) + column * a.x, (float(line) + 0.5f) * a.y);
	}
	// Press and release need a frame each: Dear ImGui compares the button with its state in the
	// frame before, so setting and clearing it before one frame would show no click. The modifiers
	// are held for the press alone.
	void Click(TextEditor &e, ImVec2 p, bool ctrl = false, bool shift = false) {
		Frame(e, [&](ImGuiIO &io) {
			io.MousePos = p;
			io.MouseDown[0] = true;
			io.KeyCtrl = ctrl;
			io.KeyShift = shift;
		});
		Frame(e, [&](ImGuiIO &io) {
			io.MouseDown[0] = false;
			io.KeyCtrl = io.KeyShift = false;
		});
	}
};

// The text ends in a line feed, which opens one more, empty line: Numbered(99) gives an editor 100
// lines.
std::string Numbered(int lines) {
	std::string text;
	for (int i = 1; i <= lines; ++i) {
		text += "line " + std::to_string(i) + "\n";
	}
	return text;
}

// A 20-pixel font: lines 20 pixels high.
class TextEditorInputPaging : public TextEditorInput {
protected:
	// Set in the constructor because SetUp, which Google Test runs after construction, reads it to
	// choose the font.
	TextEditorInputPaging() { fontPixels = 20.0f; }
};

TEST_F(TextEditorInputPaging, PageDownMovesThePageLessFourLines) {
	TextEditor e;
	e.SetText(Numbered(60));
	FocusEditor(e);
	// The page arithmetic below rests on this height, so the test stops here if it differs.
	ASSERT_EQ(Access::Advance(e).y, 20.0f);
	// The fixture's editor is 420 pixels high: 400 / 20 gives 20 lines, less 4 leaves a move of
	// 16.
	Key(e, SDL_SCANCODE_PAGEDOWN);
	EXPECT_EQ(e.GetCursorPosition(), Coord(16, 0)) << "floor((420 - 20) / 20) - 4";
	Key(e, SDL_SCANCODE_PAGEUP, false, true);
	EXPECT_EQ(e.GetCursorPosition(), Coord(0, 0));
	EXPECT_EQ(e.GetSelectedText(), e.GetText(Coord(0, 0), Coord(16, 0)));
}

TEST_F(TextEditorInput, KeysEditUndoAndMove) {
	// Static so that the handler, a lambda without captures, can reach it. It is cleared because
	// it would keep its contents if the test ran again in the same process.
	static std::vector<int> pressed;
	pressed.clear();
	TextEditor e;
	e.SetHandlers(nullptr, [](void *, bool, bool, bool, int c) { pressed.push_back(c); }, nullptr, nullptr, nullptr);
	FocusEditor(e);
	Type(e, "int x");
	Key(e, SDL_SCANCODE_RETURN);
	Key(e, SDL_SCANCODE_TAB);
	Type(e, "y");
	EXPECT_EQ(e.GetText(), "int x\n\ty\n");
	Key(e, SDL_SCANCODE_BACKSPACE);
	EXPECT_EQ(e.GetText(), "int x\n\t\n");
	// The handler is also told of keys that type no letter: Return arrives as a line feed, Tab as
	// a tab and Backspace as 8.
	EXPECT_EQ(pressed, (std::vector<int>{ 'i', 'n', 't', ' ', 'x', '\n', '\t', 'y', 8 }));
	Key(e, SDL_SCANCODE_Z, true);
	Key(e, SDL_SCANCODE_Z, true);
	EXPECT_EQ(e.GetText(), "int x\n\t\n") << "the Backspace and the y undone";
	// One redo brings back the y alone; the Backspace stays undone.
	Key(e, SDL_SCANCODE_Y, true);
	EXPECT_EQ(e.GetText(), "int x\n\ty\n");
	Key(e, SDL_SCANCODE_UP);
	Key(e, SDL_SCANCODE_HOME);
	Key(e, SDL_SCANCODE_RIGHT, true, true);  // a word with ctrl and shift
	EXPECT_EQ(e.GetSelectedText(), "int ");
	Key(e, SDL_SCANCODE_C, true);
	EXPECT_EQ(Clipboard(), "int ");
	// End without shift drops the selection, so the paste inserts after the x instead of replacing
	// "int ".
	Key(e, SDL_SCANCODE_END);
	Key(e, SDL_SCANCODE_V, true);
	EXPECT_EQ(e.GetText(), "int xint \n\ty\n");
	Key(e, SDL_SCANCODE_INSERT);
	EXPECT_TRUE(e.IsOverwrite());
	// Select all and delete leaves one empty line, which reads back as a single line feed.
	Key(e, SDL_SCANCODE_A, true);
	Key(e, SDL_SCANCODE_DELETE);
	EXPECT_EQ(e.GetText(), "\n");

	// Read-only: moves and copies work, typed text and edits do not.
	e.SetText("ro");
	e.SetReadOnly(true);
	Type(e, "zz");
	Key(e, SDL_SCANCODE_DELETE);
	Key(e, SDL_SCANCODE_END);
	EXPECT_EQ(e.GetText(), "ro\n");
	EXPECT_EQ(e.GetCursorPosition(), Coord(0, 2));
}

TEST_F(TextEditorInput, KeyDownHandlerBlocksShortcutsButNotTyping) {
	// Static for the lambda below, which captures nothing. The test flips it between keys to
	// switch the blocking on and off.
	static bool consume = false;
	TextEditor e;
	e.SetHandlers(nullptr, nullptr, [](void *) { return consume; }, nullptr, nullptr);
	FocusEditor(e);
	Type(e, "a");
	consume = true;
	// Had the shortcut gone through, the typed "a" would have been undone and the text would be
	// empty.
	Key(e, SDL_SCANCODE_Z, true);
	EXPECT_EQ(e.GetText(), "a\n") << "Ctrl+Z blocked";
	Type(e, "b");
	EXPECT_EQ(e.GetText(), "ab\n") << "letters still appear";
	consume = false;
	Key(e, SDL_SCANCODE_Z, true);
	EXPECT_EQ(e.GetText(), "a\n");
}

TEST_F(TextEditorInput, ClicksPlaceSelectWordsAndLines) {
	TextEditor e;
	e.SetText("hello world\nsecond");
	FocusEditor(e);
	Click(e, At(e, 0, 1.6f));
	EXPECT_EQ(e.GetCursorPosition(), Coord(0, 2)) << "the right half of a character: after it";
	Frame(e);
	Frame(e);
	// Thirty frames of 1/60 s make half a second, more than Dear ImGui's default double-click time
	// of 0.3 s. Without the wait the next click would count as the second of a pair. The same loop
	// parts the later steps.
	for (int i = 0; i < 30; ++i) {
		Frame(e);  // past the double-click time
	}
	Click(e, At(e, 0, 1.4f));
	EXPECT_EQ(e.GetCursorPosition(), Coord(0, 1)) << "the left half: before it";

	for (int i = 0; i < 30; ++i) {
		Frame(e);
	}
	// Column 7.5 lies in the "o" of "world", which fills columns 6 to 10. All four clicks use this
	// one point, two frames apart, so they count as a series.
	const ImVec2 w = At(e, 0, 7.5f);
	Click(e, w);
	EXPECT_FALSE(e.HasSelection());
	Click(e, w);
	EXPECT_EQ(e.GetSelectedText(), "world") << "double click";
	Click(e, w);
	EXPECT_EQ(e.GetSelectedText(), "hello world") << "triple click";
	Click(e, w);
	EXPECT_FALSE(e.HasSelection()) << "a fourth click starts over";
	EXPECT_EQ(e.GetCursorPosition(), Coord(0, 7));

	// Shift+click leaves everything; a drag selects.
	for (int i = 0; i < 30; ++i) {
		Frame(e);
	}
	Click(e, At(e, 1, 0.0f), false, true);
	EXPECT_EQ(e.GetCursorPosition(), Coord(0, 7));
	for (int i = 0; i < 30; ++i) {
		Frame(e);
	}
	// The press at column 0 of the second line fixes the start of the drag; the button then stays
	// down until the release after the loop.
	Frame(e, [&](ImGuiIO &io) {
		io.MousePos = At(e, 1, 0.0f);
		io.MouseDown[0] = true;
	});
	// The mouse moves one column a frame and stops at column 4, so four characters are selected.
	for (float c = 1.0f; c <= 4.0f; c += 1.0f) {
		Frame(e, [&](ImGuiIO &io) { io.MousePos = At(e, 1, c); });
	}
	Frame(e, [&](ImGuiIO &io) { io.MouseDown[0] = false; });
	EXPECT_EQ(e.GetSelectedText(), "seco");

	// A mouse handler that answers true takes the clicks.
	e.SetHandlers(nullptr, nullptr, nullptr, [](void *) { return true; }, nullptr);
	for (int i = 0; i < 30; ++i) {
		Frame(e);
	}
	// The selection from the drag must survive, since the widget never acts on this click.
	Click(e, At(e, 0, 0.0f));
	EXPECT_EQ(e.GetSelectedText(), "seco");
}

TEST_F(TextEditorInput, CursorBlinks) {
	TextEditor e;
	e.SetText("abc");
	FocusEditor(e);
	// The cursor is looked up in the draw data by its colour, which relies on a new editor using
	// the dark palette.
	const ImU32 cursor = TextEditor::GetDarkPalette()[size_t(PI::Cursor)];
	// The start time is moved back instead of waiting. 200 ms and 600 ms are the middles of the
	// two halves of the blink, so a slow frame has 200 ms to spare before the state changes.
	Access::SetStartTime(e, Access::Now() - 200);
	Frame(e);
	EXPECT_TRUE(VerticesOf(cursor).empty()) << "hidden for the first 400 ms";
	Access::SetStartTime(e, Access::Now() - 600);
	Frame(e);
	const std::vector<ImVec2> v = VerticesOf(cursor);
	ASSERT_FALSE(v.empty()) << "shown for the next 400 ms";
	EXPECT_NEAR(v[0].x, Access::TextStart(e), 0.5f);
}

TEST_F(TextEditorInput, GutterAndErrorBand) {
	TextEditor e;
	e.SetText(Numbered(99));  // 100 lines
	Frame(e);
	// The gutter is as wide as the highest line number with a blank on each side, plus 10 pixels.
	EXPECT_FLOAT_EQ(Access::TextStart(e), ImGui::CalcTextSize(" 100 ").x + 10.0f);
	e.SetShowLineNumber(false);
	Frame(e);
	EXPECT_FLOAT_EQ(Access::TextStart(e), 10.0f);
	e.SetShowLineNumber(true);

	e.SetErrorMarkers({ { 7, "bad thing" } });
	const float y = Access::Advance(e).y;
	Frame(e, [&](ImGuiIO &io) { io.MousePos = ImVec2(200, 6.5f * y); });
	Frame(e);  // a new tooltip is measured in its first frame and drawn in the next
	// The tooltip's two lines, told by their colours: four vertices per visible glyph.
	auto glyphs = [](const std::string &text) { return 4 * (text.size() - size_t(std::count(text.begin(), text.end(), ' '))); };
	const ImU32 red = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.2f, 0.2f, 1.0f));
	const ImU32 yellow = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 0.2f, 1.0f));
	EXPECT_EQ(VerticesOf(red).size(), glyphs("Error at line 7:"));
	EXPECT_EQ(VerticesOf(yellow).size(), glyphs("bad thing"));
	const std::vector<ImVec2> band = VerticesOf(TextEditor::GetDarkPalette()[size_t(PI::ErrorMarker)]);
	ASSERT_FALSE(band.empty());
	// The band must stay within its own row, from 6 to 7 line heights, with half a pixel allowed
	// for rounding.
	for (const ImVec2 &p : band) {
		EXPECT_GE(p.y, 6.0f * y - 0.5f);
		EXPECT_LE(p.y, 7.0f * y + 0.5f);
	}
}

} // namespace
