// The text editor widget. Index of this file:
// [SECTION] Helpers and key table
// [SECTION] Construction and configuration
// [SECTION] Coordinates, UTF-8 walks and words
// [SECTION] Text access
// [SECTION] Cursor and selection
// [SECTION] Editing and clipboard
// [SECTION] Undo and the saved mark
// [SECTION] Find and replace
// [SECTION] Colouring and palettes
// [SECTION] Rendering and input
// [SECTION] Built-in language definitions

#include "libs/texteditor/TextEditor.h"
#include "libs/texteditor/ImGuiScanKeys.h"

#include <imgui_internal.h>

#include <SDL_scancode.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// [SECTION] Helpers and key table

namespace {

// Reads the announced length from the lead byte's high bits: 0xC3 gives 2, 0xE2 gives 3, 0xF0
// gives 4. ASCII, continuation bytes and 0xFE or 0xFF fall through to 1, so a walk that adds the
// result moves on even over malformed bytes.
int UTF8CharLength(TextEditor::Char c) {
	if ((c & 0xFE) == 0xFC) {
		return 6;
	}
	if ((c & 0xFC) == 0xF8) {
		return 5;
	}
	if ((c & 0xF8) == 0xF0) {
		return 4;
	}
	if ((c & 0xF0) == 0xE0) {
		return 3;
	}
	if ((c & 0xE0) == 0xC0) {
		return 2;
	}
	return 1;
}

// True for a continuation byte (binary 10xxxxxx), that is, a byte that does not start a character.
// FindNext uses it to avoid matches that begin in the middle of one.
bool IsUTFSequence(TextEditor::Char c) {
	return (c & 0xC0) == 0x80;
}

// A character's bytes: its lead byte and the continuation bytes after it, at most as many as
// the lead byte announces. A sequence cut short (by the line's end or by another character)
// ends there, so bytes typed after a broken lead byte never join it and move no column.
int CharLength(const TextEditor::Line &line, size_t i) {
	// Index i must lie inside the line. The result is at least 1 and i plus the result never
	// passes line.size(): the bytes E2 82 at the end of a line count as 2, not the announced 3.
	const int announced = UTF8CharLength(line[i].mChar);
	int n = 1;
	while (n < announced && i + size_t(n) < line.size() && IsUTFSequence(line[i + size_t(n)].mChar)) {
		++n;
	}
	return n;
}

// The start of the character that ends at index i (above 0).
int PrevCharStart(const TextEditor::Line &line, int i) {
	int j = i - 1;
	// Steps back over at most five continuation bytes, enough to reach the lead byte of a six-byte
	// sequence that ends at i.
	while (j > 0 && j > i - 6 && IsUTFSequence(line[size_t(j)].mChar)) {
		--j;
	}
	// The lead byte found must really reach i, as CharLength counts it. For 'a' followed by a
	// stray 0x80 and i = 2, the walk lands on 'a', whose length is 1, so the stray byte is its own
	// character and 1 is returned. This keeps backward steps on the same boundaries as forward
	// ones.
	return j + CharLength(line, size_t(j)) >= i ? j : i - 1;
}

// The C locale's classifiers on a byte, without the locale look-up: the colouring walks
// test every glyph of the text.
bool IsSpace(TextEditor::Char c) {
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// The limit of 128 rules out the bytes of multi-byte characters, so FindNextWord and the
// whole-word test see non-ASCII letters as separators.
bool IsAlnum(TextEditor::Char c) {
	return c < 128 && std::isalnum(c) != 0;
}

bool IsBlank(TextEditor::Char c) {
	return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
	return c >= '0' && c <= '9';
}

bool IsAlpha(char c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Changes ASCII letters only. Bytes of multi-byte characters come back untouched, so folding the
// case of a string cannot break its UTF-8.
char ToUpper(char c) {
	return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

char ToLower(char c) {
	return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Taken from the steady clock, which never runs backwards, so the unsigned difference that times
// the cursor's blink cannot wrap.
uint64_t NowMilliseconds() {
	using namespace std::chrono;
	return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool KeyPressed(SDL_Scancode key) {
	return ImGuiScanKeyPressed(key);
}

// The Ctrl and Alt the editor acts on: under the macOS behaviour setting the Command (Super)
// key stands for Ctrl and Ctrl for Alt.
struct Modifiers {
	bool ctrl, shift, alt;
};

Modifiers ReadModifiers() {
	const ImGuiIO &io = ImGui::GetIO();
	const bool mac = io.ConfigMacOSXBehaviors;
	return Modifiers{ mac ? io.KeySuper : io.KeyCtrl, io.KeyShift, mac ? io.KeyCtrl : io.KeyAlt };
}

// Pixel position of the next tab stop after offset. With a tab size of 4 and spaces 7 pixels wide
// the stops lie 28 apart: offset 0 gives 28 and offset 30 gives 56. The added 1.0 makes an offset
// less than a pixel short of a stop count as on it, so 27.5 gives 56 and a tab never shrinks to a
// sliver.
float TabStop(float offset, int tabSize, float spaceSize) {
	const float width = float(tabSize) * spaceSize;
	return (1.0f + std::floor((1.0f + offset) / width)) * width;
}

} // namespace

// [SECTION] Construction and configuration

TextEditor::TextEditor()
	: mLineSpacing(1.0f), mUndoIndex(0), mTabSize(4), mOverwrite(false), mReadOnly(false), mWithinRender(false),
	  mScrollToCursor(false), mScrollToTop(false), mTextChanged(false), mColorizerEnabled(true), mTextStart(20.0f),
	  mLeftMargin(10), mCursorPositionChanged(false), mColorRangeMin(0), mColorRangeMax(0),
	  mSelectionMode(SelectionMode::Normal), mHandleKeyboardInputs(true), mHandleMouseInputs(true),
	  mIgnoreImGuiChild(false), mShowWhitespaces(true), mCheckComments(true), mStartTime(NowMilliseconds()),
	  mLastClick(-1.0f), mSaveState(true), mMarkedUnsaved(false), mUndoIndexFirstEdit(0), mUndoIndexLastSave(0),
	  mKeyPressData(nullptr), mKeyPressHandler(nullptr), mKeyDownHandler(nullptr),
	  mMouseButtonDownHandler(nullptr), mGetToolTipHandler(nullptr), mSetFocus(false), mShowLineNumber(true),
	  mShowCurrentLine(true) {
	// mPalette gets its first content here because Render(title) reads the background colour from
	// it before Render() derives it anew.
	mPaletteBase = GetDarkPalette();
	mPalette = mPaletteBase;
	// The text holds at least one line, even when empty. It goes in before the language is set,
	// since SetLanguageDefinition ends by queuing a colouring that is bounded by the line count.
	mLines.push_back(Line());
	SetLanguageDefinition(LanguageDefinition::HLSL());
	MarkSaved();
}

TextEditor::~TextEditor() = default;

// Works on a copy, so folding the words to upper case below leaves the caller's definition, often
// one of the shared built-in ones, as it was.
void TextEditor::SetLanguageDefinition(const LanguageDefinition &definition) {
	mLanguageDefinition = definition;
	// A definition that is not case-sensitive looks identifiers up in upper case, so its
	// words are stored that way too: lower-case entries would otherwise never match.
	if (!mLanguageDefinition.mCaseSensitive) {
		auto upper = [](std::string s) {
			std::transform(s.begin(), s.end(), s.begin(), ToUpper);
			return s;
		};
		Keywords keywords;
		for (const auto &k : mLanguageDefinition.mKeywords) {
			keywords.insert(upper(k));
		}
		mLanguageDefinition.mKeywords = std::move(keywords);
		for (Identifiers *set : { &mLanguageDefinition.mIdentifiers, &mLanguageDefinition.mPreprocIdentifiers }) {
			Identifiers upperSet;
			for (const auto &i : *set) {
				upperSet.emplace(upper(i.first), i.second);
			}
			*set = std::move(upperSet);
		}
	}
	// The patterns are compiled once here instead of for each line coloured. Their order is kept
	// and matters: ColorizeRange takes the first one that matches. A malformed pattern makes
	// std::regex throw. Definitions that rely on mTokenize alone leave this list empty.
	mRegexList.clear();
	for (const auto &r : mLanguageDefinition.mTokenRegexStrings) {
		mRegexList.emplace_back(
			std::regex(r.first, std::regex_constants::ECMAScript | std::regex_constants::optimize), r.second);
	}
	Colorize();
}

// Replaces the base palette alone. Render() computes mPalette from it on each call, with the
// style's alpha multiplied in, so a value written straight to mPalette would be lost.
void TextEditor::SetPalette(const Palette &value) {
	mPaletteBase = value;
}

void TextEditor::SetTabSize(int value) {
	// The lower bound of 1 matters most: the column walks compute column % mTabSize, which is
	// undefined for zero.
	mTabSize = std::max(1, std::min(32, value));
}

// The data pointer is handed back as first argument to each of the four handlers. A null handler
// is skipped where it would be called.
void TextEditor::SetHandlers(void *data, textEditKeyPress_t keyPress, textEditKeyDown_t keyDown,
	textEditMouseButtonDown_t mouseButtonDown, textEditGetToolTip_t getToolTip) {
	mKeyPressData = data;
	mKeyPressHandler = keyPress;
	mKeyDownHandler = keyDown;
	mMouseButtonDownHandler = mouseButtonDown;
	mGetToolTipHandler = getToolTip;
}

// [SECTION] Coordinates, UTF-8 walks and words

TextEditor::Coordinates TextEditor::GetActualCursorCoordinates() const {
	return SanitizeCoordinates(mState.mCursorPosition);
}

TextEditor::Coordinates TextEditor::SanitizeCoordinates(const Coordinates &value) const {
	if (mLines.empty()) {
		return Coordinates(0, 0);
	}
	const int line = std::max(0, value.mLine);
	if (line >= static_cast<int>(mLines.size())) {
		const int last = static_cast<int>(mLines.size()) - 1;
		return Coordinates(last, GetLineMaxColumn(last));
	}
	return Coordinates(line, std::max(0, std::min(value.mColumn, GetLineMaxColumn(line))));
}

void TextEditor::Advance(Coordinates &coordinates) const {
	if (coordinates.mLine < 0 || coordinates.mLine >= static_cast<int>(mLines.size())) {
		return;
	}
	const Line &line = mLines[coordinates.mLine];
	int cindex = GetCharacterIndex(coordinates);
	if (cindex + 1 < static_cast<int>(line.size())) {
		const int delta = CharLength(line, size_t(cindex));
		cindex = std::min(cindex + delta, static_cast<int>(line.size()) - 1);
		coordinates.mColumn = GetCharacterColumn(coordinates.mLine, cindex);
	} else {
		++coordinates.mLine;
		coordinates.mColumn = 0;
	}
}

// Turns a column into a byte index by walking the line from its start, as tabs and multi-byte
// characters make the two differ. A column inside a tab rounds up to the byte after it: in "a\tb"
// with tab size 4, columns 2, 3 and 4 all give index 2. A column past the end gives the line's
// size, and a line outside the text gives -1, which callers must not use as an index.
int TextEditor::GetCharacterIndex(const Coordinates &coordinates) const {
	if (coordinates.mLine < 0 || coordinates.mLine >= static_cast<int>(mLines.size())) {
		return -1;
	}
	const Line &line = mLines[coordinates.mLine];
	const int size = static_cast<int>(line.size());
	int column = 0;
	int i = 0;
	while (i < size && column < coordinates.mColumn) {
		if (line[i].mChar == '\t') {
			// Moves to the next multiple of the tab size: from column 1 to 4, and from column 4 to
			// 8.
			column = column + mTabSize - column % mTabSize;
			++i;
		} else {
			++column;
			i += CharLength(line, size_t(i));
		}
	}
	// A lead byte announcing more bytes than the line holds ends at the line end.
	return std::min(i, size);
}

// The reverse of GetCharacterIndex: columns taken up by the bytes before index. An index past the
// end counts as the line's size. One that falls inside a multi-byte character gives the column
// after that character, since the walk takes whole characters.
int TextEditor::GetCharacterColumn(int lineNo, int index) const {
	if (lineNo < 0 || lineNo >= static_cast<int>(mLines.size()) || index <= 0) {
		return 0;
	}
	const Line &line = mLines[lineNo];
	const int size = static_cast<int>(line.size());
	int column = 0;
	int i = 0;
	while (i < index && i < size) {
		const Char c = line[i].mChar;
		if (c == '\t') {
			column = column + mTabSize - column % mTabSize;
			++i;
		} else {
			++column;
			i += CharLength(line, size_t(i));
		}
	}
	return column;
}

// Counts characters, which is neither the byte size nor the width: with tab size 4, "a\tb" has 3
// characters but a maximum column of 5.
int TextEditor::GetLineCharacterCount(int lineNo) const {
	if (lineNo < 0 || lineNo >= static_cast<int>(mLines.size())) {
		return 0;
	}
	const Line &line = mLines[lineNo];
	int count = 0;
	for (size_t i = 0; i < line.size(); ++count) {
		i += size_t(CharLength(line, i));
	}
	return count;
}

int TextEditor::GetLineMaxColumn(int lineNo) const {
	if (lineNo < 0 || lineNo >= static_cast<int>(mLines.size())) {
		return 0;
	}
	return GetCharacterColumn(lineNo, static_cast<int>(mLines[lineNo].size()));
}

// A word here is a run of glyphs with the same colour index, also bounded by white space. From a
// space the search first goes back to the word before it. In "foo bar", column 5 gives 4 and
// column 3 gives 0. A position at or past the line's end comes back unchanged.
TextEditor::Coordinates TextEditor::FindWordStart(const Coordinates &from) const {
	if (from.mLine < 0 || from.mLine >= static_cast<int>(mLines.size())) {
		return from;
	}
	const Line &line = mLines[from.mLine];
	int cindex = GetCharacterIndex(from);
	if (cindex >= static_cast<int>(line.size())) {
		return from;
	}
	while (cindex > 0 && IsSpace(line[cindex].mChar)) {
		--cindex;
	}
	// The colour is read after the spaces were skipped, so it belongs to the word being measured
	// and not to the gap.
	const PaletteIndex cstart = line[cindex].mColorIndex;
	while (cindex > 0) {
		const Char c = line[cindex].mChar;
		if (!IsUTFSequence(c)) {
			if (c <= 32 && IsSpace(c)) {
				// The walk went one byte too far, onto the space, so the word starts just after
				// it. This branch finds the border when the space and the word share a colour, as
				// in text not yet coloured.
				cindex++;
				break;
			}
			// Compares with the byte before, so the walk stops on the first byte of the run.
			// Continuation bytes skip these tests, which keeps the result at the start of a
			// character.
			if (cstart != line[size_t(cindex - 1)].mColorIndex) {
				break;
			}
		}
		--cindex;
	}
	return Coordinates(from.mLine, GetCharacterColumn(from.mLine, cindex));
}

// Runs forward while colour and the space or non-space kind stay the same. When the run meets
// spaces of its own colour it takes them along: in an uncoloured "foo bar", column 0 gives 4. If
// the space has another colour the run stops at 3. Nothing is scanned past the end of the line.
TextEditor::Coordinates TextEditor::FindWordEnd(const Coordinates &from) const {
	if (from.mLine < 0 || from.mLine >= static_cast<int>(mLines.size())) {
		return from;
	}
	const Line &line = mLines[from.mLine];
	int cindex = GetCharacterIndex(from);
	const int size = static_cast<int>(line.size());
	if (cindex >= size) {
		return from;
	}
	const bool prevSpace = IsSpace(line[cindex].mChar);
	const PaletteIndex cstart = line[cindex].mColorIndex;
	while (cindex < size) {
		const Glyph &g = line[cindex];
		if (cstart != g.mColorIndex) {
			break;
		}
		if (prevSpace != IsSpace(g.mChar)) {
			if (IsSpace(g.mChar)) {
				while (cindex < size && IsSpace(line[cindex].mChar)) {
					++cindex;
				}
			}
			break;
		}
		cindex += CharLength(line, size_t(cindex));
	}
	return Coordinates(from.mLine, GetCharacterColumn(from.mLine, cindex));
}

// Start of the next run of ASCII letters or digits, judged by the characters and not by colours as
// in FindWordStart. When from lies inside such a run, skip stays set until the run ends: "foo bar"
// from column 1 passes "oo" and the space, then gives 4. With no further word the end of the text
// is returned.
TextEditor::Coordinates TextEditor::FindNextWord(const Coordinates &from) const {
	Coordinates at = from;
	if (at.mLine < 0 || at.mLine >= static_cast<int>(mLines.size())) {
		return at;
	}
	int cindex = GetCharacterIndex(from);
	bool isWord = false;
	bool skip = false;
	if (cindex < static_cast<int>(mLines[at.mLine].size())) {
		isWord = IsAlnum(mLines[at.mLine][cindex].mChar);
		skip = isWord;
	}
	while (!isWord || skip) {
		if (at.mLine >= static_cast<int>(mLines.size())) {
			const int last = std::max(0, static_cast<int>(mLines.size()) - 1);
			return Coordinates(last, GetLineMaxColumn(last));
		}
		const Line &line = mLines[at.mLine];
		if (cindex < static_cast<int>(line.size())) {
			isWord = IsAlnum(line[cindex].mChar);
			if (isWord && !skip) {
				return Coordinates(at.mLine, GetCharacterColumn(at.mLine, cindex));
			}
			if (!isWord) {
				skip = false;
			}
			cindex++;
		} else {
			// A line break ends a word, so a word at column 0 of the next line counts as new even
			// though no space stands between the two.
			cindex = 0;
			++at.mLine;
			skip = false;
			isWord = false;
		}
	}
	return at;
}

// Line starts, line ends and positions outside the text count as borders. Elsewhere the glyph is
// compared with the one before it: by colour while the colouring is on, or by white space when it
// is off, since the colour indices are then not kept up to date.
bool TextEditor::IsOnWordBoundary(const Coordinates &at) const {
	if (at.mLine < 0 || at.mLine >= static_cast<int>(mLines.size()) || at.mColumn == 0) {
		return true;
	}
	const Line &line = mLines[at.mLine];
	const int cindex = GetCharacterIndex(at);
	if (cindex >= static_cast<int>(line.size())) {
		return true;
	}
	if (mColorizerEnabled) {
		// A column above 0 on a non-empty line gives an index of at least 1, so the glyph at
		// cindex - 1 exists.
		return line[cindex].mColorIndex != line[size_t(cindex - 1)].mColorIndex;
	}
	return IsSpace(line[cindex].mChar) != IsSpace(line[size_t(cindex - 1)].mChar);
}

// Joins the bytes between the two word searches. At the end of a line both return the position
// itself, so the result is empty; Render() takes that as no word under the mouse.
std::string TextEditor::GetWordAt(const Coordinates &coords) const {
	if (coords.mLine < 0 || coords.mLine >= static_cast<int>(mLines.size())) {
		return std::string();
	}
	const int istart = GetCharacterIndex(FindWordStart(coords));
	const int iend = GetCharacterIndex(FindWordEnd(coords));
	std::string r;
	const Line &line = mLines[coords.mLine];
	for (int i = std::max(0, istart); i < iend && i < static_cast<int>(line.size()); ++i) {
		r.push_back(char(line[i].mChar));
	}
	return r;
}

std::string TextEditor::GetWordUnderCursor() const {
	return GetWordAt(GetCursorPosition());
}

// Looks two columns back to reach the word that ended before the last typed character: after
// "foo(" the cursor is at column 4 and the word is read at column 2, inside foo. At columns 0 to 2
// the position is used as it is.
std::string TextEditor::GetWordBeforeCursor() const {
	Coordinates c = GetCursorPosition();
	if (c.mColumn > 2) {
		c.mColumn -= 2;
	}
	return GetWordAt(c);
}

// [SECTION] Text access

void TextEditor::SetText(const std::string &text) {
	mLines.clear();
	// An empty string still leaves one empty line. Each '\n' opens a line, so "a\n" becomes two
	// lines, the second empty. Carriage returns are dropped, which makes CRLF and LF texts load
	// alike.
	mLines.emplace_back();
	for (const char chr : text) {
		if (chr == '\r') {
			continue;
		}
		if (chr == '\n') {
			mLines.emplace_back();
		} else {
			mLines.back().emplace_back(Glyph(Char(chr), PaletteIndex::Default));
		}
	}
	mTextChanged = true;
	mScrollToTop = true;
	// The undo records hold coordinates in the old text and would damage the new one. The index
	// goes back to 0 before MarkSaved, which copies it as the saved position.
	mUndoBuffer.clear();
	mUndoIndex = 0;
	MarkSaved();
	Colorize();
}

// Takes each string as one whole line. Unlike SetText it does not look for '\n' or '\r', which
// would be stored as glyphs, so the caller has to split the text. An empty vector still gives one
// empty line.
void TextEditor::SetTextLines(const std::vector<std::string> &lines) {
	mLines.clear();
	if (lines.empty()) {
		mLines.emplace_back();
	} else {
		mLines.resize(lines.size());
		for (size_t i = 0; i < lines.size(); ++i) {
			mLines[i].reserve(lines[i].size());
			for (const char chr : lines[i]) {
				mLines[i].emplace_back(Glyph(Char(chr), PaletteIndex::Default));
			}
		}
	}
	mTextChanged = true;
	mScrollToTop = true;
	mUndoBuffer.clear();
	mUndoIndex = 0;
	MarkSaved();
	Colorize();
}

// Collects the bytes from start up to but not including end, adding a '\n' for each line crossed.
// An end on a line past the text has index -1, but the line comparison keeps the loop going until
// that line is reached.
std::string TextEditor::GetText(const Coordinates &start, const Coordinates &end) const {
	std::string result;
	int lstart = start.mLine;
	const int lend = end.mLine;
	int istart = std::max(0, GetCharacterIndex(start));
	const int iend = GetCharacterIndex(end);
	while (istart < iend || lstart < lend) {
		if (lstart < 0 || lstart >= static_cast<int>(mLines.size())) {
			break;
		}
		const Line &line = mLines[lstart];
		if (istart < static_cast<int>(line.size())) {
			result += char(line[istart].mChar);
			istart++;
		} else {
			istart = 0;
			++lstart;
			result += '\n';
		}
	}
	return result;
}

std::string TextEditor::GetText() const {
	// The end lies one line past the last, so the last line gets its '\n' too: the lines "a" and
	// "b" give "a\nb\n". GetTextLines returns the same lines with no break characters.
	return GetText(Coordinates(), Coordinates(static_cast<int>(mLines.size()), 0));
}

std::vector<std::string> TextEditor::GetTextLines() const {
	std::vector<std::string> result;
	result.reserve(mLines.size());
	for (const Line &line : mLines) {
		std::string text;
		text.reserve(line.size());
		for (const Glyph &g : line) {
			text.push_back(char(g.mChar));
		}
		result.push_back(std::move(text));
	}
	return result;
}

std::string TextEditor::GetSelectedText() const {
	// Relies on the start not lying after the end, an order the selection setters keep by
	// swapping. Equal ends give an empty string.
	return GetText(mState.mSelectionStart, mState.mSelectionEnd);
}

std::string TextEditor::GetCurrentLineText() const {
	const int line = mState.mCursorPosition.mLine;
	return GetText(Coordinates(line, 0), Coordinates(line, GetLineMaxColumn(line)));
}

// [SECTION] Cursor and selection

void TextEditor::SetCursorPosition(const Coordinates &position) {
	// Stores the position as given, without clamping it. The changed flag and the scroll request
	// follow only a real change. The selection stays where it was, so callers that move the cursor
	// have to set it as well.
	if (mState.mCursorPosition != position) {
		mState.mCursorPosition = position;
		mCursorPositionChanged = true;
		EnsureCursorVisible();
	}
}

// Swaps the ends when the new start passes the end, so with a selection from column 2 to 5,
// setting the start to 8 leaves 5 to 8. The order holds for DeleteSelection and GetSelectedText.
void TextEditor::SetSelectionStart(const Coordinates &position) {
	mState.mSelectionStart = SanitizeCoordinates(position);
	if (mState.mSelectionStart > mState.mSelectionEnd) {
		std::swap(mState.mSelectionStart, mState.mSelectionEnd);
	}
}

void TextEditor::SetSelectionEnd(const Coordinates &position) {
	mState.mSelectionEnd = SanitizeCoordinates(position);
	if (mState.mSelectionStart > mState.mSelectionEnd) {
		std::swap(mState.mSelectionStart, mState.mSelectionEnd);
	}
}

// Clamps and orders the ends, then widens them by mode. The ends passed in may come in either
// order, as with a drag to the left. mInteractiveStart and mInteractiveEnd are not touched: they
// remember what the user marked, while the widened result goes to mState.
void TextEditor::SetSelection(const Coordinates &start, const Coordinates &end, SelectionMode mode) {
	const Coordinates oldStart = mState.mSelectionStart;
	const Coordinates oldEnd = mState.mSelectionEnd;
	mState.mSelectionStart = SanitizeCoordinates(start);
	mState.mSelectionEnd = SanitizeCoordinates(end);
	if (mState.mSelectionStart > mState.mSelectionEnd) {
		std::swap(mState.mSelectionStart, mState.mSelectionEnd);
	}
	switch (mode) {
	case SelectionMode::Normal:
		break;
	case SelectionMode::Word:
		mState.mSelectionStart = FindWordStart(mState.mSelectionStart);
		// An end that already stands on a border stays. Otherwise the search would begin in the
		// following word and take that in as well.
		if (!IsOnWordBoundary(mState.mSelectionEnd)) {
			mState.mSelectionEnd = FindWordEnd(FindWordStart(mState.mSelectionEnd));
		}
		break;
	case SelectionMode::Line: {
		const int lineNo = mState.mSelectionEnd.mLine;
		mState.mSelectionStart = Coordinates(mState.mSelectionStart.mLine, 0);
		// Ends at the last line's own end and not at the start of the next, so the break after
		// that line is not part of the selection.
		mState.mSelectionEnd = Coordinates(lineNo, GetLineMaxColumn(lineNo));
		break;
	}
	}
	// A change of the selection raises the cursor flag as well, even if the cursor itself did not
	// move.
	if (mState.mSelectionStart != oldStart || mState.mSelectionEnd != oldEnd) {
		mCursorPositionChanged = true;
	}
}

void TextEditor::SelectWordUnderCursor() {
	const Coordinates c = GetCursorPosition();
	SetSelection(FindWordStart(c), FindWordEnd(c));
}

void TextEditor::SelectAll() {
	// The line count is one past the last line; SetSelection clamps it to the end of the text.
	SetSelection(Coordinates(0, 0), Coordinates(static_cast<int>(mLines.size()), 0));
}

bool TextEditor::HasSelection() const {
	return mState.mSelectionEnd > mState.mSelectionStart;
}

// Which end of a selection made by moving the cursor follows it: the end the old cursor was
// at, tested first on the side the move goes to; else the old cursor becomes the fixed end.
void TextEditor::MoveInteractiveEnds(const Coordinates &oldPos, bool select, bool towardStart,
	const Coordinates &moved) {
	// Works on the interactive ends, as those in mState get sorted and widened. Example: both ends
	// at column 3, then Shift+Right sets the end to 4. A following Shift+Left finds the old cursor
	// at the end and brings it back to 3. One more moves the start to 2, and the selection has
	// turned round its fixed end.
	const Coordinates &cursor = mState.mCursorPosition;
	if (!select) {
		mInteractiveStart = mInteractiveEnd = cursor;
	} else if (towardStart) {
		if (oldPos == mInteractiveStart) {
			mInteractiveStart = cursor;
		} else if (oldPos == mInteractiveEnd) {
			mInteractiveEnd = cursor;
		} else {
			mInteractiveStart = cursor;
			mInteractiveEnd = oldPos;
		}
	} else if (oldPos == mInteractiveEnd) {
		mInteractiveEnd = moved;
	} else if (oldPos == mInteractiveStart) {
		mInteractiveStart = cursor;
	} else {
		mInteractiveStart = oldPos;
		mInteractiveEnd = cursor;
	}
}

// Changes the line and keeps the column, even where the new line is shorter, so a trip across
// short lines returns to the old column. On the first line nothing happens, and a selection stays
// as it is.
void TextEditor::MoveUp(int amount, bool select) {
	const Coordinates oldPos = mState.mCursorPosition;
	mState.mCursorPosition.mLine = std::max(0, mState.mCursorPosition.mLine - amount);
	if (oldPos == mState.mCursorPosition) {
		return;
	}
	mCursorPositionChanged = true;
	MoveInteractiveEnds(oldPos, select, true, mState.mCursorPosition);
	SetSelection(mInteractiveStart, mInteractiveEnd);
	EnsureCursorVisible();
}

// The counterpart of MoveUp, held to the last line. The outer max keeps the line at 0 if there are
// no lines.
void TextEditor::MoveDown(int amount, bool select) {
	const Coordinates oldPos = mState.mCursorPosition;
	mState.mCursorPosition.mLine =
		std::max(0, std::min(static_cast<int>(mLines.size()) - 1, mState.mCursorPosition.mLine + amount));
	if (mState.mCursorPosition == oldPos) {
		return;
	}
	mCursorPositionChanged = true;
	MoveInteractiveEnds(oldPos, select, false, mState.mCursorPosition);
	SetSelection(mInteractiveStart, mInteractiveEnd);
	EnsureCursorVisible();
}

void TextEditor::MoveLeft(int amount, bool select, bool wordMode) {
	if (mLines.empty()) {
		return;
	}
	const Coordinates oldPos = mState.mCursorPosition;
	// The walk needs a real place in the line: a column kept from a longer line first becomes the
	// line's end, or the first step would seem to do nothing.
	mState.mCursorPosition = GetActualCursorCoordinates();
	int line = mState.mCursorPosition.mLine;
	int cindex = GetCharacterIndex(mState.mCursorPosition);
	while (amount-- > 0) {
		// At the start of a line a step goes to the end of the one above, and at the start of the
		// text it stays. Elsewhere it goes back one whole character, whatever its number of bytes.
		if (cindex == 0) {
			if (line > 0) {
				--line;
				cindex = static_cast<int>(mLines[line].size());
			}
		} else {
			cindex = PrevCharStart(mLines[line], cindex);
		}
		mState.mCursorPosition = Coordinates(line, GetCharacterColumn(line, cindex));
		// The single step comes first so that a cursor already at a word's start can leave it. In
		// "foo bar", column 4 steps to the space at 3, from where FindWordStart reaches 0.
		if (wordMode) {
			mState.mCursorPosition = FindWordStart(mState.mCursorPosition);
			cindex = GetCharacterIndex(mState.mCursorPosition);
		}
	}
	mState.mCursorPosition = Coordinates(line, GetCharacterColumn(line, cindex));
	if (mState.mCursorPosition != oldPos) {
		mCursorPositionChanged = true;
	}
	// Runs even when the cursor could not move, so Left at the start of the text still drops a
	// selection.
	MoveInteractiveEnds(oldPos, select, true, mState.mCursorPosition);
	SetSelection(mInteractiveStart, mInteractiveEnd,
		select && wordMode ? SelectionMode::Word : SelectionMode::Normal);
	EnsureCursorVisible();
}

// Moves by whole characters: the byte index after the current one is turned back into a column, so
// a tab is crossed in one step. At a line's end the step goes to column 0 of the next line.
void TextEditor::MoveRight(int amount, bool select, bool wordMode) {
	const Coordinates oldPos = mState.mCursorPosition;
	const int lineCount = static_cast<int>(mLines.size());
	if (mLines.empty() || oldPos.mLine >= lineCount) {
		return;
	}
	while (amount-- > 0) {
		const int lindex = mState.mCursorPosition.mLine;
		const Line &line = mLines[lindex];
		const int cindex = GetCharacterIndex(mState.mCursorPosition);
		if (cindex >= static_cast<int>(line.size())) {
			if (lindex >= lineCount - 1) {
				return;
			}
			mState.mCursorPosition = Coordinates(lindex + 1, 0);
		} else {
			mState.mCursorPosition =
				Coordinates(lindex, GetCharacterColumn(lindex, cindex + CharLength(line, size_t(cindex))));
			if (wordMode) {
				// Called after the step of one character. In "foo bar" a start at column 0 goes to
				// 1, and the rest of foo is then skipped to reach 4.
				mState.mCursorPosition = FindNextWord(mState.mCursorPosition);
			}
		}
	}
	if (mState.mCursorPosition != oldPos) {
		mCursorPositionChanged = true;
	}
	// The selection end is clamped here, while the towardStart branches take the cursor as stored.
	MoveInteractiveEnds(oldPos, select, false, SanitizeCoordinates(mState.mCursorPosition));
	SetSelection(mInteractiveStart, mInteractiveEnd,
		select && wordMode ? SelectionMode::Word : SelectionMode::Normal);
	EnsureCursorVisible();
}

void TextEditor::MoveTop(bool select) {
	const Coordinates oldPos = mState.mCursorPosition;
	SetCursorPosition(Coordinates(0, 0));
	if (mState.mCursorPosition == oldPos) {
		return;
	}
	// The old cursor becomes the far end, whichever end was fixed before.
	if (select) {
		mInteractiveEnd = oldPos;
		mInteractiveStart = mState.mCursorPosition;
	} else {
		mInteractiveStart = mInteractiveEnd = mState.mCursorPosition;
	}
	SetSelection(mInteractiveStart, mInteractiveEnd);
}

void TextEditor::MoveBottom(bool select) {
	const Coordinates oldPos = GetCursorPosition();
	// The target is column 0 of the last line, not its end.
	const Coordinates newPos(std::max(0, static_cast<int>(mLines.size()) - 1), 0);
	SetCursorPosition(newPos);
	if (select) {
		mInteractiveStart = oldPos;
		mInteractiveEnd = newPos;
	} else {
		mInteractiveStart = mInteractiveEnd = newPos;
	}
	SetSelection(mInteractiveStart, mInteractiveEnd);
}

void TextEditor::MoveHome(bool select) {
	// Like MoveEnd, it returns early when the cursor is already there, and a selection then stays
	// untouched.
	const Coordinates oldPos = mState.mCursorPosition;
	SetCursorPosition(Coordinates(mState.mCursorPosition.mLine, 0));
	if (mState.mCursorPosition == oldPos) {
		return;
	}
	MoveInteractiveEnds(oldPos, select, true, mState.mCursorPosition);
	SetSelection(mInteractiveStart, mInteractiveEnd);
}

void TextEditor::MoveEnd(bool select) {
	const Coordinates oldPos = mState.mCursorPosition;
	SetCursorPosition(Coordinates(mState.mCursorPosition.mLine, GetLineMaxColumn(oldPos.mLine)));
	if (mState.mCursorPosition == oldPos) {
		return;
	}
	MoveInteractiveEnds(oldPos, select, false, mState.mCursorPosition);
	SetSelection(mInteractiveStart, mInteractiveEnd);
}

// [SECTION] Editing and clipboard

void TextEditor::ShiftMarkers(int firstKey, int delta) {
	// Markers are keyed by line number counted from 1. Both containers are built anew, since
	// moving keys in place could land one on a key not yet moved. A key that would drop below 1 is
	// left out.
	ErrorMarkers markers;
	for (const auto &m : mErrorMarkers) {
		const int key = m.first >= firstKey ? m.first + delta : m.first;
		if (key >= 1) {
			markers.emplace(key, m.second);
		}
	}
	mErrorMarkers = std::move(markers);
	Breakpoints breakpoints;
	for (const int b : mBreakpoints) {
		const int key = b >= firstKey ? b + delta : b;
		if (key >= 1) {
			breakpoints.insert(key);
		}
	}
	mBreakpoints = std::move(breakpoints);
}

// Removes the markers from firstKey to lastKey, both included. erase returns the next iterator,
// which keeps the loop valid after a removal.
void TextEditor::DropMarkers(int firstKey, int lastKey) {
	for (auto it = mErrorMarkers.begin(); it != mErrorMarkers.end();) {
		it = it->first >= firstKey && it->first <= lastKey ? mErrorMarkers.erase(it) : std::next(it);
	}
	for (auto it = mBreakpoints.begin(); it != mBreakpoints.end();) {
		it = *it >= firstKey && *it <= lastKey ? mBreakpoints.erase(it) : std::next(it);
	}
}

// The insertion can move the other lines in memory, so references to lines taken earlier are
// invalid afterwards; callers fetch theirs after this call. The returned one holds until the next
// line is inserted or removed. Flags, colouring and the read-only check are left to the caller.
TextEditor::Line &TextEditor::InsertLine(int index) {
	Line &result = *mLines.insert(mLines.begin() + index, Line());
	// The new line is 1-based index + 1: it and the lines below move down.
	if (!mErrorMarkers.empty() || !mBreakpoints.empty()) {
		ShiftMarkers(index + 1, 1);
	}
	return result;
}

// Removes the lines from start up to but not including end, counted from 0; a range that does not
// fit is ignored.
void TextEditor::RemoveLine(int start, int end) {
	if (mReadOnly || start >= end || start < 0 || end > static_cast<int>(mLines.size())) {
		return;
	}
	if (!mErrorMarkers.empty() || !mBreakpoints.empty()) {
		DropMarkers(start + 1, end);
		ShiftMarkers(end + 1, start - end);
	}
	mLines.erase(mLines.begin() + start, mLines.begin() + end);
	mTextChanged = true;
}

void TextEditor::RemoveLine(int index) {
	// The last remaining line is kept, as the text must not become empty.
	if (mLines.size() > 1) {
		RemoveLine(index, index + 1);
	}
}

// Removes the text between two positions after clamping them. It moves no cursor, queues no
// colouring and writes no undo record, which lets the undo records themselves use it; other
// callers do those steps around it.
void TextEditor::DeleteRange(const Coordinates &startIn, const Coordinates &endIn) {
	if (mReadOnly || mLines.empty()) {
		return;
	}
	const Coordinates start = SanitizeCoordinates(startIn);
	const Coordinates end = SanitizeCoordinates(endIn);
	if (end <= start) {
		return;
	}
	const int startIndex = GetCharacterIndex(start);
	const int endIndex = GetCharacterIndex(end);
	if (start.mLine == end.mLine) {
		Line &line = mLines[start.mLine];
		if (end.mColumn >= GetLineMaxColumn(start.mLine)) {
			line.erase(line.begin() + startIndex, line.end());
		} else {
			// The max keeps the erased range from running backwards.
			line.erase(line.begin() + startIndex, line.begin() + std::max(startIndex, endIndex));
		}
	} else {
		Line &firstLine = mLines[start.mLine];
		Line &lastLine = mLines[end.mLine];
		firstLine.erase(firstLine.begin() + startIndex, firstLine.end());
		lastLine.erase(lastLine.begin(), lastLine.begin() + endIndex);
		firstLine.insert(firstLine.end(), lastLine.begin(), lastLine.end());
		RemoveLine(start.mLine + 1, end.mLine + 1);
	}
	mTextChanged = true;
}

// A null pointer inserts nothing and returns 0.
int TextEditor::InsertTextAt(Coordinates &where, const char *value) {
	return value == nullptr ? 0 : InsertTextAt(where, value, value + std::strlen(value));
}

int TextEditor::InsertTextAt(Coordinates &where, const char *value, const char *valueEnd) {
	if (mReadOnly || mLines.empty()) {
		return 0;
	}
	where = SanitizeCoordinates(where);
	// The position is both input and output: it ends just after the inserted text, and the return
	// value counts the line breaks added. The length comes from valueEnd and not from a zero byte.
	// As with DeleteRange, cursor, colouring and undo are left to the caller, and lines get no
	// automatic indentation here.
	int cindex = GetCharacterIndex(where);
	int totalLines = 0;
	while (value < valueEnd) {
		if (*value == '\r') {
			++value;
		} else if (*value == '\n') {
			// The new line is inserted before the reference to the current one is taken, because
			// the insertion may move it. Then the text after the insertion point goes down to the
			// new line, so inserting a break in the middle splits the line there.
			Line &newLine = InsertLine(where.mLine + 1);
			Line &line = mLines[where.mLine];
			if (cindex < static_cast<int>(line.size())) {
				newLine.insert(newLine.begin(), line.begin() + cindex, line.end());
				line.erase(line.begin() + cindex, line.end());
			}
			++where.mLine;
			where.mColumn = 0;
			cindex = 0;
			++totalLines;
			++value;
		} else {
			// A lead byte announcing more bytes than follow before a line break takes only
			// those: the break stays a break, as when the text was set.
			Line &line = mLines[where.mLine];
			int d = UTF8CharLength(Char(*value));
			do {
				// The bytes of a character go in one after the other and the column is worked out
				// once they are all there, so it grows by one character and not by its number of
				// bytes.
				line.insert(line.begin() + cindex++, Glyph(Char(*value++), PaletteIndex::Default));
			} while (--d > 0 && value < valueEnd && *value != '\n' && *value != '\r');
			where.mColumn = GetCharacterColumn(where.mLine, cindex);
		}
		mTextChanged = true;
	}
	return totalLines;
}

void TextEditor::InsertText(const std::string &value) {
	InsertText(value.c_str());
}

void TextEditor::InsertText(const char *value) {
	if (value == nullptr || mReadOnly) {
		return;
	}
	Coordinates pos = GetActualCursorCoordinates();
	const Coordinates start = std::min(pos, mState.mSelectionStart);
	int totalLines = pos.mLine - start.mLine;
	totalLines += InsertTextAt(pos, value);
	SetSelection(pos, pos);
	SetCursorPosition(pos);
	Colorize(start.mLine - 1, totalLines + 2);
}

// Deletes the selected text, then collapses selection and cursor onto its start. No undo record is
// written: a caller that wants one must copy the selected text and its two ends before calling.
void TextEditor::DeleteSelection() {
	if (mReadOnly || mState.mSelectionEnd <= mState.mSelectionStart) {
		return;
	}
	DeleteRange(mState.mSelectionStart, mState.mSelectionEnd);
	SetSelection(mState.mSelectionStart, mState.mSelectionStart);
	SetCursorPosition(mState.mSelectionStart);
	Colorize(mState.mSelectionStart.mLine, 1);
}

// Replaces the selection in one undo record, so one undo restores both texts. An empty string
// returns before anything is deleted; ReplaceAll therefore handles an empty replacement on its
// own.
void TextEditor::ReplaceSelection(const char *text) {
	if (mReadOnly || text == nullptr || *text == '\0') {
		return;
	}
	UndoRecord u;
	// The order matters: the state is saved before any change, and the removed text is read while
	// it still exists. The start of the added text is read after the deletion, when the cursor
	// stands where the selection began.
	u.mBefore = mState;
	if (HasSelection()) {
		u.mRemoved = GetSelectedText();
		u.mRemovedStart = mState.mSelectionStart;
		u.mRemovedEnd = mState.mSelectionEnd;
		DeleteSelection();
	}
	u.mAdded = text;
	u.mAddedStart = GetActualCursorCoordinates();
	InsertText(text);
	u.mAddedEnd = GetActualCursorCoordinates();
	u.mAfter = mState;
	AddUndo(u);
}

void TextEditor::EnterCharacter(ImWchar character, bool shift) {
	if (mReadOnly || mLines.empty()) {
		return;
	}
	UndoRecord u;
	u.mBefore = mState;
	bool removedSelection = false;
	if (HasSelection()) {
		// A tab with a selection over several lines indents those lines, or with Shift takes
		// indentation away, instead of replacing the text.
		if (character == '\t' && mState.mSelectionStart.mLine != mState.mSelectionEnd.mLine) {
			Coordinates start = mState.mSelectionStart;
			Coordinates end = mState.mSelectionEnd;
			const Coordinates originalEnd = end;
			start.mColumn = 0;
			if (end.mColumn == 0 && end.mLine > 0) {
				--end.mLine;
			}
			end.mLine = std::min(end.mLine, static_cast<int>(mLines.size()) - 1);
			end.mColumn = GetLineMaxColumn(end.mLine);
			// The record takes the lines whole, from column 0 to the last one's end, so undoing
			// swaps the block back without tracking each line's change.
			u.mRemovedStart = start;
			u.mRemovedEnd = end;
			u.mRemoved = GetText(start, end);
			bool modified = false;
			for (int i = start.mLine; i <= end.mLine; i++) {
				Line &line = mLines[i];
				if (shift) {
					if (!line.empty()) {
						if (line.front().mChar == '\t') {
							line.erase(line.begin());
							modified = true;
						} else {
							// Removes up to one tab size of spaces: with tab size 4, six leading
							// spaces leave two, and two leave none.
							for (int j = 0; j < mTabSize && !line.empty() && line.front().mChar == ' '; j++) {
								line.erase(line.begin());
								modified = true;
							}
						}
					}
				} else {
					line.insert(line.begin(), Glyph('\t', PaletteIndex::Background));
					modified = true;
				}
			}
			// If no line had indentation to remove, no record is written and the selection stays.
			if (modified) {
				start = Coordinates(start.mLine, 0);
				Coordinates rangeEnd;
				if (originalEnd.mColumn != 0) {
					end = Coordinates(end.mLine, GetLineMaxColumn(end.mLine));
					rangeEnd = end;
				} else {
					// The selection again ends at column 0 of the line left out, while the
					// recorded range stops at the end of the line before it.
					end = Coordinates(originalEnd.mLine, 0);
					rangeEnd = Coordinates(end.mLine - 1, GetLineMaxColumn(end.mLine - 1));
				}
				u.mAdded = GetText(start, rangeEnd);
				u.mAddedStart = start;
				u.mAddedEnd = rangeEnd;
				u.mAfter = mState;
				mState.mSelectionStart = start;
				mState.mSelectionEnd = end;
				AddUndo(u);
				mTextChanged = true;
				EnsureCursorVisible();
			}
			return;
		}
		u.mRemoved = GetSelectedText();
		u.mRemovedStart = mState.mSelectionStart;
		u.mRemovedEnd = mState.mSelectionEnd;
		DeleteSelection();
		removedSelection = true;
	}

	const Coordinates coord = GetActualCursorCoordinates();
	u.mAddedStart = coord;
	if (character == '\n') {
		// Inserted before the two references are taken, since it may move the lines in memory.
		InsertLine(coord.mLine + 1);
		Line &line = mLines[coord.mLine];
		Line &newLine = mLines[coord.mLine + 1];
		// Copies the leading spaces and tabs of the line being split. With "\tfoo", tab size 4 and
		// the cursor at the end, the new line starts with a tab and the cursor lands at column 4.
		if (mLanguageDefinition.mAutoIndentation) {
			for (size_t it = 0; it < line.size() && IsBlank(line[it].mChar); ++it) {
				newLine.push_back(line[it]);
			}
		}
		// Measured before the rest of the line is appended, as it marks where the cursor goes:
		// after the indentation and before the text that moved down.
		const int whitespaceSize = static_cast<int>(newLine.size());
		const int cindex = GetCharacterIndex(coord);
		newLine.insert(newLine.end(), line.begin() + cindex, line.end());
		line.erase(line.begin() + cindex, line.end());
		SetCursorPosition(Coordinates(coord.mLine + 1, GetCharacterColumn(coord.mLine + 1, whitespaceSize)));
		u.mAdded = "\n";
	} else {
		// Room for the four bytes of the longest UTF-8 character ImGui writes and the closing
		// zero.
		char buf[5];
		ImTextCharToUtf8(buf, character);
		const size_t length = std::strlen(buf);
		if (length == 0) {
			return;
		}
		Line &line = mLines[coord.mLine];
		int cindex = GetCharacterIndex(coord);
		// Typing over a selection only replaces it: the record holds one removed range.
		if (mOverwrite && !removedSelection && cindex < static_cast<int>(line.size())) {
			// Overwriting takes away the whole character under the cursor, whatever its number of
			// bytes, and records it as removed text. At the end of the line there is nothing to
			// replace and the character is simply added.
			int d = CharLength(line, size_t(cindex));
			u.mRemovedStart = mState.mCursorPosition;
			u.mRemovedEnd = Coordinates(coord.mLine, GetCharacterColumn(coord.mLine, cindex + d));
			while (d-- > 0 && cindex < static_cast<int>(line.size())) {
				u.mRemoved += char(line[cindex].mChar);
				line.erase(line.begin() + cindex);
			}
		}
		for (size_t i = 0; i < length; ++i, ++cindex) {
			line.insert(line.begin() + cindex, Glyph(Char(buf[i]), PaletteIndex::Default));
		}
		u.mAdded.assign(buf, length);
		SetCursorPosition(Coordinates(coord.mLine, GetCharacterColumn(coord.mLine, cindex)));
	}
	mTextChanged = true;
	u.mAddedEnd = GetActualCursorCoordinates();
	u.mAfter = mState;
	AddUndo(u);
	// Three lines from the one above: the line before, the edited line, and the one below, which
	// after Enter holds the moved text.
	Colorize(coord.mLine - 1, 3);
	EnsureCursorVisible();
	// The handler runs last, when text, cursor and undo record are complete. The block indentation
	// above returns earlier and does not reach it.
	if (mKeyPressHandler != nullptr) {
		const Modifiers m = ReadModifiers();
		mKeyPressHandler(mKeyPressData, m.ctrl, m.shift, m.alt, int(character));
	}
}

// Deletes the selection, or else the character before the cursor, or else joins the line to the
// one above. At the very start of the text it returns with no undo record.
void TextEditor::Backspace() {
	if (mReadOnly || mLines.empty()) {
		return;
	}
	UndoRecord u;
	u.mBefore = mState;
	if (HasSelection()) {
		u.mRemoved = GetSelectedText();
		u.mRemovedStart = mState.mSelectionStart;
		u.mRemovedEnd = mState.mSelectionEnd;
		DeleteSelection();
	} else {
		const Coordinates pos = GetActualCursorCoordinates();
		SetCursorPosition(pos);
		if (pos.mColumn == 0) {
			if (pos.mLine == 0) {
				return;
			}
			// The width of the line above before the join, which is the column where the two texts
			// meet and where the cursor goes.
			const int prevSize = GetLineMaxColumn(pos.mLine - 1);
			u.mRemoved = "\n";
			u.mRemovedStart = Coordinates(pos.mLine - 1, prevSize);
			u.mRemovedEnd = Coordinates(pos.mLine, 0);
			Line &line = mLines[pos.mLine];
			Line &prevLine = mLines[pos.mLine - 1];
			prevLine.insert(prevLine.end(), line.begin(), line.end());
			// The joined line's marker moves with its text onto the line above.
			auto marker = mErrorMarkers.find(pos.mLine + 1);
			if (marker != mErrorMarkers.end()) {
				// Keys count from 1, so the joined line has key pos.mLine + 1 and the one above
				// has pos.mLine. The message must move before RemoveLine, which drops the markers
				// of the line it removes. It replaces a message already on the line above.
				std::string message = std::move(marker->second);
				mErrorMarkers.erase(marker);
				mErrorMarkers[pos.mLine] = std::move(message);
			}
			RemoveLine(pos.mLine);
			mState.mCursorPosition = Coordinates(pos.mLine - 1, prevSize);
		} else {
			Line &line = mLines[pos.mLine];
			const int cend = GetCharacterIndex(pos);
			// Goes back a whole character, so deleting a two-byte letter removes both bytes. From
			// inside a tab's width the cursor's index lies after the tab, and the tab is what
			// goes.
			const int cindex = PrevCharStart(line, cend);
			u.mRemovedStart = u.mRemovedEnd = pos;
			// A tab spans several columns: the cursor lands at its start column.
			u.mRemovedStart.mColumn = mState.mCursorPosition.mColumn = GetCharacterColumn(pos.mLine, cindex);
			for (int i = cindex; i < cend; ++i) {
				u.mRemoved.push_back(char(line[i].mChar));
			}
			line.erase(line.begin() + cindex, line.begin() + cend);
		}
		mTextChanged = true;
		EnsureCursorVisible();
		Colorize(mState.mCursorPosition.mLine, 1);
	}
	u.mAfter = mState;
	AddUndo(u);
}

// Deletes the selection, or else the character at the cursor, or else pulls up the next line. At
// the end of the text it returns with no undo record.
void TextEditor::Delete() {
	if (mReadOnly || mLines.empty()) {
		return;
	}
	UndoRecord u;
	u.mBefore = mState;
	if (HasSelection()) {
		u.mRemoved = GetSelectedText();
		u.mRemovedStart = mState.mSelectionStart;
		u.mRemovedEnd = mState.mSelectionEnd;
		DeleteSelection();
	} else {
		// A cursor inside a tab's width stands after the tab: Delete starts from there.
		Coordinates pos = GetActualCursorCoordinates();
		pos.mColumn = GetCharacterColumn(pos.mLine, GetCharacterIndex(pos));
		SetCursorPosition(pos);
		Line &line = mLines[pos.mLine];
		if (pos.mColumn == GetLineMaxColumn(pos.mLine)) {
			if (pos.mLine == static_cast<int>(mLines.size()) - 1) {
				return;
			}
			u.mRemoved = "\n";
			u.mRemovedStart = pos;
			u.mRemovedEnd = Coordinates(pos.mLine + 1, 0);
			const Line &nextLine = mLines[pos.mLine + 1];
			// The next line's text is copied before RemoveLine takes that line away.
			line.insert(line.end(), nextLine.begin(), nextLine.end());
			RemoveLine(pos.mLine + 1);
		} else {
			int cindex = GetCharacterIndex(pos);
			u.mRemovedStart = u.mRemovedEnd = pos;
			// One column on is enough to name the whole character: GetCharacterIndex rounds a
			// column inside a tab up to the byte after it, and a multi-byte character has one
			// column. GetText therefore returns all its bytes, read before they are erased.
			u.mRemovedEnd.mColumn++;
			u.mRemoved = GetText(u.mRemovedStart, u.mRemovedEnd);
			int d = CharLength(line, size_t(cindex));
			while (d-- > 0 && cindex < static_cast<int>(line.size())) {
				line.erase(line.begin() + cindex);
			}
		}
		mTextChanged = true;
		Colorize(pos.mLine, 1);
	}
	u.mAfter = mState;
	AddUndo(u);
}

void TextEditor::Copy() {
	if (HasSelection()) {
		ImGui::SetClipboardText(GetSelectedText().c_str());
	} else if (!mLines.empty()) {
		std::string str;
		// With no selection the whole current line is copied, without a line break at its end.
		for (const Glyph &g : mLines[GetActualCursorCoordinates().mLine]) {
			str.push_back(char(g.mChar));
		}
		ImGui::SetClipboardText(str.c_str());
	}
}

// On a read-only text this copies and removes nothing. With no selection it does nothing, unlike
// Copy, which then takes the line.
void TextEditor::Cut() {
	if (IsReadOnly()) {
		Copy();
	} else if (HasSelection()) {
		UndoRecord u;
		u.mBefore = mState;
		u.mRemoved = GetSelectedText();
		u.mRemovedStart = mState.mSelectionStart;
		u.mRemovedEnd = mState.mSelectionEnd;
		Copy();
		DeleteSelection();
		u.mAfter = mState;
		AddUndo(u);
	}
}

void TextEditor::Paste() {
	if (IsReadOnly()) {
		return;
	}
	const char *clipText = ImGui::GetClipboardText();
	// An empty or missing clipboard text leaves the selection alone. Otherwise the paste replaces
	// it as one undo step.
	if (clipText != nullptr && *clipText != '\0') {
		ReplaceSelection(clipText);
	}
}

// Tests the character that stands amount characters before the cursor. In "ab c" with the cursor
// at column 4, 1 tests 'c' and 2 tests the space. Zero or less tests the character at the cursor,
// where the line's end counts as white space. If fewer than amount characters precede the cursor,
// the answer is true.
bool TextEditor::PeekLeftIsWhiteSpace(int amount) {
	if (mLines.empty()) {
		return true;
	}
	const Coordinates pos = GetActualCursorCoordinates();
	const Line &line = mLines[pos.mLine];
	int cindex = GetCharacterIndex(pos);
	if (amount <= 0) {
		return cindex >= static_cast<int>(line.size()) || IsSpace(line[cindex].mChar);
	}
	int before = 0;
	// Counts characters and not bytes, so the comparison with amount holds for multi-byte text
	// too.
	for (int i = 0; i < cindex; i += CharLength(line, size_t(i))) {
		++before;
	}
	if (before < amount) {
		return true;
	}
	for (int k = 0; k < amount; ++k) {
		cindex = PrevCharStart(line, cindex);
	}
	return IsSpace(line[std::max(0, cindex)].mChar);
}

// [SECTION] Undo and the saved mark

void TextEditor::UndoRecord::Undo(TextEditor *editor) {
	// Takes the added text out before putting the removed text back. The edit was made in the
	// other order, and the coordinates of the added text are valid only while the removed text is
	// absent. The two calls used here write no undo records, so undoing does not feed the buffer.
	if (!mAdded.empty()) {
		editor->DeleteRange(mAddedStart, mAddedEnd);
		editor->Colorize(mAddedStart.mLine - 1, mAddedEnd.mLine - mAddedStart.mLine + 2);
	}
	if (!mRemoved.empty()) {
		// InsertTextAt moves the position it is given, so it gets a copy and the record can be
		// used again.
		Coordinates start = mRemovedStart;
		editor->InsertTextAt(start, mRemoved.data(), mRemoved.data() + mRemoved.size());
		editor->Colorize(mRemovedStart.mLine - 1, mRemovedEnd.mLine - mRemovedStart.mLine + 2);
	}
	// Restores the state as a whole, the selection included, after the text it refers to is back.
	editor->mState = mBefore;
	editor->EnsureCursorVisible();
}

void TextEditor::UndoRecord::Redo(TextEditor *editor) {
	// Repeats the edit in its first order, removal and then addition, and ends with the state
	// recorded after it.
	if (!mRemoved.empty()) {
		editor->DeleteRange(mRemovedStart, mRemovedEnd);
		editor->Colorize(mRemovedStart.mLine - 1, mRemovedEnd.mLine - mRemovedStart.mLine + 1);
	}
	if (!mAdded.empty()) {
		Coordinates start = mAddedStart;
		editor->InsertTextAt(start, mAdded.data(), mAdded.data() + mAdded.size());
		editor->Colorize(mAddedStart.mLine - 1, mAddedEnd.mLine - mAddedStart.mLine + 1);
	}
	editor->mState = mAfter;
	editor->EnsureCursorVisible();
}

void TextEditor::AddUndo(UndoRecord &value) {
	if (mReadOnly) {
		return;
	}
	// Discards the records that were undone. With five records and two undone the index is 3, so a
	// new edit leaves four records and an index of 4, and the old branch cannot be redone.
	mUndoBuffer.resize(size_t(mUndoIndex));
	mUndoBuffer.push_back(value);
	// Remembers the lowest index at which a new edit branched off since the last save. If that
	// lies below the saved index, the saved text can no longer be reached, and UpdateSavedMark
	// relies on this.
	if (mUndoIndex < mUndoIndexFirstEdit) {
		mUndoIndexFirstEdit = mUndoIndex;
	}
	mSaveState = false;
	++mUndoIndex;
}

// The index counts the records now applied, so those below it can be undone and those from it on
// can be redone.
bool TextEditor::CanUndo() const {
	return !mReadOnly && mUndoIndex > 0;
}

bool TextEditor::CanRedo() const {
	return !mReadOnly && mUndoIndex < static_cast<int>(mUndoBuffer.size());
}

// Reports the text as saved again when undo or redo returns to the saved index. Saved at 5, undone
// to 3 and redone to 5, it is saved. Undone to 3 and then edited twice, the index is 5 as well,
// but firstEdit is 3, so the text differs and stays unsaved. An explicit unsaved mark also blocks
// it.
static void UpdateSavedMark(int undoIndex, int lastSave, int firstEdit, bool markedUnsaved, bool &saveState) {
	if (undoIndex != lastSave) {
		saveState = false;
	} else if (firstEdit >= undoIndex && !markedUnsaved) {
		saveState = true;
	}
}

void TextEditor::Undo(int steps) {
	while (!mReadOnly && mUndoIndex > 0 && steps-- > 0) {
		// The index is lowered first, since the last applied record sits at mUndoIndex - 1. Redo
		// reads the record at the index and raises it afterwards.
		mUndoBuffer[size_t(--mUndoIndex)].Undo(this);
	}
	UpdateSavedMark(mUndoIndex, mUndoIndexLastSave, mUndoIndexFirstEdit, mMarkedUnsaved, mSaveState);
}

void TextEditor::Redo(int steps) {
	while (!mReadOnly && mUndoIndex < static_cast<int>(mUndoBuffer.size()) && steps-- > 0) {
		mUndoBuffer[size_t(mUndoIndex++)].Redo(this);
	}
	UpdateSavedMark(mUndoIndex, mUndoIndexLastSave, mUndoIndexFirstEdit, mMarkedUnsaved, mSaveState);
}

void TextEditor::MarkSaved() {
	// Makes the present index the saved position and the floor for later edits, and clears an
	// explicit unsaved mark.
	mSaveState = true;
	mMarkedUnsaved = false;
	mUndoIndexFirstEdit = mUndoIndexLastSave = mUndoIndex;
}

// With false the saved index is kept, but mMarkedUnsaved stops undo and redo from reporting the
// text as saved until it is marked saved again.
void TextEditor::MarkSaved(bool saved) {
	if (saved) {
		mUndoIndexFirstEdit = mUndoIndexLastSave = mUndoIndex;
	}
	mSaveState = saved;
	mMarkedUnsaved = !saved;
}

void TextEditor::MarkUnsaved() {
	mSaveState = false;
	mMarkedUnsaved = true;
}

// [SECTION] Find and replace

bool TextEditor::SubstringMatch(const char *text, int length, bool matchCase, bool wholeWords, const Line &line,
	int /*lineNumber*/, int index) const {
	// Compares bytes inside one line; a match that would pass the line's end is refused, so text
	// with a line break is not found. Ignoring case works for ASCII letters.
	const int size = static_cast<int>(line.size());
	if (index < 0 || length < 0 || index + length > size) {
		return false;
	}
	for (int k = 0; k < length; ++k) {
		char a = char(line[size_t(index + k)].mChar);
		char b = text[k];
		if (!matchCase) {
			a = ToLower(a);
			b = ToLower(b);
		}
		if (a != b) {
			return false;
		}
	}
	// For whole words the neighbours on both sides must not be an ASCII letter, digit or
	// underscore: "cat" is refused in "concat" because of the 'n'. The start and end of the line
	// count as borders.
	if (wholeWords) {
		auto isWordChar = [](Char c) { return IsAlnum(c) || c == '_'; };
		if (index > 0 && isWordChar(line[size_t(index - 1)].mChar)) {
			return false;
		}
		if (index + length < size && isWordChar(line[size_t(index + length)].mChar)) {
			return false;
		}
	}
	return true;
}

// Selects the next match and puts the cursor at its start. Forward the search begins at the
// selection's end and backward at its start, so repeated calls move on from the match just
// selected. It stops at the text's end or start without wrapping round, and when nothing is found
// cursor and selection stay.
bool TextEditor::FindNext(const char *text, bool matchCase, bool wholeWords, bool forward) {
	if (text == nullptr || *text == '\0' || mLines.empty()) {
		return false;
	}
	const int n = static_cast<int>(std::strlen(text));
	const int lineCount = static_cast<int>(mLines.size());
	int foundLine = -1;
	int foundIndex = -1;
	if (forward) {
		const Coordinates start = SanitizeCoordinates(mState.mSelectionEnd);
		for (int l = start.mLine; l < lineCount && foundLine < 0; ++l) {
			const Line &line = mLines[l];
			for (int i = l == start.mLine ? GetCharacterIndex(start) : 0; i + n <= static_cast<int>(line.size());
				 ++i) {
				// A match may not begin on a continuation byte, as its start could not be
				// expressed as a column.
				if (!IsUTFSequence(line[i].mChar) && SubstringMatch(text, n, matchCase, wholeWords, line, l, i)) {
					foundLine = l;
					foundIndex = i;
					break;
				}
			}
		}
	} else {
		const Coordinates start = SanitizeCoordinates(mState.mSelectionStart);
		for (int l = start.mLine; l >= 0 && foundLine < 0; --l) {
			const Line &line = mLines[l];
			// On the first line a backward match has to end at or before the selection's start,
			// hence the scan begins at limit - n. With the start at index 7 and a text of 3 bytes,
			// 4 is tried first.
			const int limit = l == start.mLine ? GetCharacterIndex(start) : static_cast<int>(line.size());
			for (int i = limit - n; i >= 0; --i) {
				if (!IsUTFSequence(line[i].mChar) && SubstringMatch(text, n, matchCase, wholeWords, line, l, i)) {
					foundLine = l;
					foundIndex = i;
					break;
				}
			}
		}
	}
	if (foundLine < 0) {
		return false;
	}
	const Coordinates matchStart(foundLine, GetCharacterColumn(foundLine, foundIndex));
	const Coordinates matchEnd(foundLine, GetCharacterColumn(foundLine, foundIndex + n));
	SetCursorPosition(matchStart);
	SetSelection(matchStart, matchEnd, SelectionMode::Normal);
	EnsureCursorVisible();
	return true;
}

int TextEditor::ReplaceAll(const char *text, const char *replacement, bool matchCase, bool wholeWords) {
	if (mReadOnly) {
		return 0;
	}
	// Starts at the top of the text. After each replacement the selection is empty and stands
	// behind the new text, and FindNext goes on from there. Replacing "a" by "aa" therefore ends,
	// since inserted text is not searched again. Each replacement is an undo step of its own.
	SetCursorPosition(Coordinates(0, 0));
	SetSelection(Coordinates(0, 0), Coordinates(0, 0));
	int count = 0;
	while (FindNext(text, matchCase, wholeWords, true)) {
		if (replacement != nullptr && *replacement != '\0') {
			ReplaceSelection(replacement);
		} else {
			// Deletion needs its own record because ReplaceSelection returns at once for an empty
			// string.
			UndoRecord u;
			u.mBefore = mState;
			u.mRemoved = GetSelectedText();
			u.mRemovedStart = mState.mSelectionStart;
			u.mRemovedEnd = mState.mSelectionEnd;
			DeleteSelection();
			u.mAfter = mState;
			AddUndo(u);
		}
		++count;
	}
	return count;
}

// [SECTION] Colouring and palettes

const TextEditor::Palette &TextEditor::GetDarkPalette() {
	// The colours stand in the order of PaletteIndex, whose values serve as indices into the
	// table, so a new entry must go into each palette at the matching place. Being static, the
	// table outlives the returned reference.
	static const Palette p = { {
		0xff7f7f7f, 0xffd69c56, 0xff00ff00, 0xff7070e0, 0xff70a0e0, 0xffffffff, 0xff408080,
		0xffaaaaaa, 0xff9bc64d, 0xffc040a0, 0xff206020, 0xff406020, 0xff101010, 0xffe0e0e0,
		0x80a06020, 0x800020ff, 0x40f08000, 0xff707000, 0x40000000, 0x40808080, 0x40a0a0a0,
	} };
	return p;
}

const TextEditor::Palette &TextEditor::GetLightPalette() {
	static const Palette p = { {
		0xff7f7f7f, 0xffff0c06, 0xff008000, 0xff2020a0, 0xff304070, 0xff000000, 0xff406060,
		0xff404040, 0xff606010, 0xffc040a0, 0xff205020, 0xff405020, 0xffffffff, 0xff000000,
		0x80600000, 0xa00010ff, 0x80f08000, 0xff505000, 0x40000000, 0x40808080, 0x40000000,
	} };
	return p;
}

const TextEditor::Palette &TextEditor::GetRetroBluePalette() {
	static const Palette p = { {
		0xff00ffff, 0xffffff00, 0xff00ff00, 0xff808000, 0xff808000, 0xffffffff, 0xff008000,
		0xff00ffff, 0xffffffff, 0xffff00ff, 0xff808080, 0xff404040, 0xff800000, 0xff0080ff,
		0x80ffff00, 0xa00000ff, 0x80ff8000, 0xff808000, 0x40000000, 0x40808080, 0x40000000,
	} };
	return p;
}

void TextEditor::Colorize(int fromLine, int count) {
	const int lineCount = static_cast<int>(mLines.size());
	const int toLine = count == -1 || fromLine + count > lineCount ? lineCount : fromLine + count;
	mColorRangeMin = std::max(0, std::min(mColorRangeMin, fromLine));
	mColorRangeMax = std::max({ mColorRangeMax, toLine, mColorRangeMin });
	// An edit can open or close a comment that reaches far beyond the lines changed, so the
	// comment scan runs again over the whole text.
	mCheckComments = true;
}

// Gives the glyphs of the lines fromLine up to toLine, the latter excluded, the colour of their
// token. Lines are handled one by one, so a token cannot span two. Comments are not decided here;
// ColorizeInternal keeps those in separate flags.
void TextEditor::ColorizeRange(int fromLine, int toLine) {
	if (mLines.empty() || fromLine >= toLine) {
		return;
	}
	std::string buffer;
	std::cmatch results;
	std::string id;
	const int endLine = std::max(0, std::min(static_cast<int>(mLines.size()), toLine));
	for (int i = std::max(0, fromLine); i < endLine; ++i) {
		Line &line = mLines[i];
		if (line.empty()) {
			continue;
		}
		buffer.resize(line.size());
		for (size_t j = 0; j < line.size(); ++j) {
			// The buffer has one byte per glyph, so an offset into it is also an index into the
			// line.
			buffer[j] = char(line[j].mChar);
			line[j].mColorIndex = PaletteIndex::Default;
		}
		const char *bufferBegin = buffer.data();
		const char *bufferEnd = bufferBegin + buffer.size();
		for (const char *first = bufferBegin; first < bufferEnd;) {
			const char *tokenBegin = nullptr;
			const char *tokenEnd = nullptr;
			PaletteIndex tokenColor = PaletteIndex::Default;
			bool hasResult = false;
			// The language's own tokenizer is asked first, and the patterns only when there is
			// none or it finds nothing.
			if (mLanguageDefinition.mTokenize != nullptr) {
				hasResult = mLanguageDefinition.mTokenize(first, bufferEnd, tokenBegin, tokenEnd, tokenColor);
			}
			if (!hasResult) {
				for (const auto &p : mRegexList) {
					// match_continuous ties the match to the current position; without it a search
					// could jump ahead and leave text between uncoloured.
					if (std::regex_search(first, bufferEnd, results, p.first, std::regex_constants::match_continuous)) {
						hasResult = true;
						tokenBegin = results[0].first;
						tokenEnd = results[0].second;
						tokenColor = p.second;
						break;
					}
				}
			}
			// An empty token would never move the walk on.
			if (!hasResult || tokenEnd <= first || tokenBegin < first || tokenEnd > bufferEnd) {
				// With no usable token the walk moves on by one byte, which keeps the default
				// colour set above.
				++first;
				continue;
			}
			if (tokenColor == PaletteIndex::Identifier) {
				id.assign(tokenBegin, tokenEnd);
				if (!mLanguageDefinition.mCaseSensitive) {
					std::transform(id.begin(), id.end(), id.begin(), ToUpper);
				}
				// An identifier is looked up among keywords, then known identifiers, then
				// preprocessor names, and the first hit decides. On a preprocessor line only the
				// last set counts. The flag comes from the comment scan, which ColorizeInternal
				// runs before it calls this.
				if (!line[size_t(first - bufferBegin)].mPreprocessor) {
					if (mLanguageDefinition.mKeywords.count(id) != 0) {
						tokenColor = PaletteIndex::Keyword;
					} else if (mLanguageDefinition.mIdentifiers.count(id) != 0) {
						tokenColor = PaletteIndex::KnownIdentifier;
					} else if (mLanguageDefinition.mPreprocIdentifiers.count(id) != 0) {
						tokenColor = PaletteIndex::PreprocIdentifier;
					}
				} else if (mLanguageDefinition.mPreprocIdentifiers.count(id) != 0) {
					tokenColor = PaletteIndex::PreprocIdentifier;
				}
			}
			// Colours from the token's start and not from the walk's position, since a tokenizer
			// may skip blanks first; those keep the default colour.
			for (const char *t = tokenBegin; t < tokenEnd; ++t) {
				line[size_t(t - bufferBegin)].mColorIndex = tokenColor;
			}
			first = tokenEnd;
		}
	}
}

// Runs once per frame in two stages: a scan of the whole text for comments and preprocessor lines
// when one was requested, then a limited slice of the queued token colouring. Nothing happens
// while the colouring is off, and queued work waits.
void TextEditor::ColorizeInternal() {
	if (mLines.empty() || !mColorizerEnabled) {
		return;
	}
	if (mCheckComments) {
		const int endLine = static_cast<int>(mLines.size());
		// A start line of endLine, past the last, means that no block comment is open.
		int commentStartLine = endLine;
		int commentStartIndex = 0;
		bool withinString = false;
		bool withinSingleLineComment = false;
		bool withinPreproc = false;
		bool firstChar = true;
		bool concatenate = false;
		const std::string &startStr = mLanguageDefinition.mCommentStart;
		const std::string &singleStartStr = mLanguageDefinition.mSingleLineComment;
		const std::string &endStr = mLanguageDefinition.mCommentEnd;
		const Char preprocChar = Char(mLanguageDefinition.mPreprocChar);
		// An empty marker never matches, so a language that lacks one of the comment forms needs
		// no special case.
		auto textAt = [](const Line &line, size_t index, const std::string &s) {
			if (s.empty() || index + s.size() > line.size() || line[index].mChar != Char(s[0])) {
				return false;
			}
			for (size_t k = 1; k < s.size(); ++k) {
				if (line[index + k].mChar != Char(s[k])) {
					return false;
				}
			}
			return true;
		};
		for (int currentLine = 0; currentLine < endLine; ++currentLine) {
			Line &line = mLines[currentLine];
			// Single-line comments and preprocessor lines end with their line unless its last
			// character was a backslash; in that case both states carry on to the next line.
			if (!concatenate) {
				withinSingleLineComment = false;
				withinPreproc = false;
				firstChar = true;
			}
			concatenate = false;
			const size_t size = line.size();
			for (size_t currentIndex = 0; currentIndex < size;) {
				const Char c = line[currentIndex].mChar;
				// Stays true while only white space has been seen, so a preprocessor character in
				// the middle of a line does not start a directive.
				if (c != preprocChar && !IsSpace(c)) {
					firstChar = false;
				}
				if (currentIndex == size - 1 && c == '\\') {
					concatenate = true;
				}
				auto inComment = [&]() {
					return commentStartLine < currentLine ||
						(commentStartLine == currentLine && size_t(commentStartIndex) <= currentIndex);
				};
				if (withinString) {
					line[currentIndex].mMultiLineComment = inComment();
					if (c == '"') {
						// Two quotes in a row inside a string count as an escaped quote: both are
						// passed and the string goes on.
						if (currentIndex + 1 < size && line[currentIndex + 1].mChar == '"') {
							currentIndex += 1;
							line[currentIndex].mMultiLineComment = inComment();
						} else {
							withinString = false;
						}
					} else if (c == '\\') {
						// A backslash in a string hides the next character, so \" does not end it.
						// The index may now equal the line's size, which is why it is tested here
						// and again at the end of the loop.
						currentIndex += 1;
						if (currentIndex < size) {
							line[currentIndex].mMultiLineComment = inComment();
						}
					}
				} else {
					if (firstChar && c == preprocChar) {
						withinPreproc = true;
					}
					if (c == '"') {
						withinString = true;
						line[currentIndex].mMultiLineComment = inComment();
					} else {
						if (textAt(line, currentIndex, singleStartStr)) {
							// Inside a single-line comment the opening marker of a block comment
							// is ignored.
							withinSingleLineComment = true;
						} else if (!withinSingleLineComment && textAt(line, currentIndex, startStr)) {
							commentStartLine = currentLine;
							commentStartIndex = static_cast<int>(currentIndex);
						}
						// The flags are set before the test for the closing marker, so its last
						// character still counts as part of the comment.
						line[currentIndex].mMultiLineComment = inComment();
						line[currentIndex].mComment = withinSingleLineComment;
						if (!endStr.empty() && c == Char(endStr.back()) && currentIndex + 1 >= endStr.size() &&
							textAt(line, currentIndex + 1 - endStr.size(), endStr)) {
							commentStartIndex = 0;
							commentStartLine = endLine;
						}
					}
				}
				if (currentIndex < size) {
					line[currentIndex].mPreprocessor = withinPreproc;
					// Moves by whole characters, so the flags land on lead bytes. That suffices,
					// as Render() takes a character's colour from its first glyph.
					currentIndex += size_t(CharLength(line, currentIndex));
				}
			}
		}
		mCheckComments = false;
	}
	if (mColorRangeMin < mColorRangeMax) {
		// Limits the work of one frame: 10 lines when patterns are used, 10000 with a tokenizer
		// function. With patterns, 25 queued lines take three frames, of 10, 10 and 5.
		const int increment = mLanguageDefinition.mTokenize == nullptr ? 10 : 10000;
		const int to = std::min(mColorRangeMin + increment, mColorRangeMax);
		ColorizeRange(mColorRangeMin, to);
		mColorRangeMin = to;
		if (mColorRangeMax == mColorRangeMin) {
			// An empty queue is stored as the largest minimum and a zero maximum, so the next
			// Colorize takes over its own range through min and max.
			mColorRangeMin = INT_MAX;
			mColorRangeMax = 0;
		}
	}
}

// Comment flags win over the token colour, so keywords inside a comment look like comment text. On
// preprocessor lines the token colour is mixed half and half with the preprocessor colour.
ImU32 TextEditor::GetGlyphColor(const Glyph &glyph) const {
	if (!mColorizerEnabled) {
		return mPalette[size_t(PaletteIndex::Default)];
	}
	if (glyph.mComment) {
		return mPalette[size_t(PaletteIndex::Comment)];
	}
	if (glyph.mMultiLineComment) {
		return mPalette[size_t(PaletteIndex::MultiLineComment)];
	}
	const ImU32 color = mPalette[size_t(glyph.mColorIndex)];
	if (!glyph.mPreprocessor) {
		return color;
	}
	const ImU32 ppcolor = mPalette[size_t(PaletteIndex::Preprocessor)];
	ImU32 blended = 0;
	for (int shift = 0; shift < 32; shift += 8) {
		// Averages each of the four bytes by itself, alpha included: 0xff and 0x80 give 0xbf.
		// Adding the packed values whole would let one channel carry into the next.
		const ImU32 channel = (((color >> shift) & 0xff) + ((ppcolor >> shift) & 0xff)) >> 1;
		blended |= channel << shift;
	}
	return blended;
}

// [SECTION] Rendering and input

void TextEditor::ComputeCharAdvance() {
	const float fontSize = ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, -1.0f, "#", nullptr, nullptr).x;
	// The line height includes the item spacing in force. Render(title) therefore pushes its zero
	// spacing before it calls this, or the lines would stand further apart.
	mCharAdvance = ImVec2(fontSize, ImGui::GetTextLineHeightWithSpacing() * mLineSpacing);
}

// Width in pixels from the start of the line to a position, found by measuring the characters
// before it one by one and moving to the next stop at each tab. Cursor, selection and horizontal
// scrolling are placed by it.
float TextEditor::TextDistanceToLineStart(const Coordinates &from) const {
	if (from.mLine < 0 || from.mLine >= static_cast<int>(mLines.size())) {
		return 0.0f;
	}
	const Line &line = mLines[from.mLine];
	float distance = 0.0f;
	const float spaceSize = ImGui::CalcTextSize(" ").x;
	const int colIndex = GetCharacterIndex(from);
	for (size_t it = 0; it < line.size() && int(it) < colIndex;) {
		if (line[it].mChar == '\t') {
			distance = TabStop(distance, mTabSize, spaceSize);
			++it;
		} else {
			int d = CharLength(line, it);
			// Holds the longest sequence of six bytes; the text's end is passed to CalcTextSize,
			// so no closing zero is needed.
			char buf[7];
			int i = 0;
			for (; i < 6 && d-- > 0 && it < line.size(); i++, it++) {
				buf[i] = char(line[it].mChar);
			}
			distance += ImGui::CalcTextSize(buf, buf + i).x;
		}
	}
	return distance;
}

TextEditor::Coordinates TextEditor::ScreenPosToCoordinates(const ImVec2 &position) const {
	// ImGui's layout position must still be at the start of the text, as it is the origin here. In
	// Render() the call therefore has to come before the Dummy item that moves it.
	const ImVec2 origin = ImGui::GetCursorScreenPos();
	const ImVec2 local(position.x - origin.x, position.y - origin.y);
	// The advance can still be zero before the first measuring, so 1 stands in to avoid a division
	// by zero.
	const float advanceY = mCharAdvance.y > 0.0f ? mCharAdvance.y : 1.0f;
	const int lineNo = std::max(0, int(std::floor(local.y / advanceY)));
	int columnCoord = 0;
	if (lineNo < static_cast<int>(mLines.size())) {
		const Line &line = mLines[lineNo];
		size_t columnIndex = 0;
		float columnX = 0.0f;
		const float spaceSize = ImGui::CalcTextSize(" ").x;
		while (columnIndex < line.size()) {
			float columnWidth;
			if (line[columnIndex].mChar == '\t') {
				const float newColumnX = TabStop(columnX, mTabSize, spaceSize);
				columnWidth = newColumnX - columnX;
				// The middle of a character decides: left of it the position is before the
				// character, right of it after. For one that starts at x = 40 and is 8 wide, 43
				// gives its own column and 45 the next. Tabs are treated the same over their whole
				// width.
				if (mTextStart + columnX + columnWidth * 0.5f > local.x) {
					break;
				}
				columnX = newColumnX;
				// Goes to the next multiple of the tab size, as the column walks do: from column 5
				// with tab size 4 to 8.
				columnCoord = (columnCoord / mTabSize) * mTabSize + mTabSize;
				columnIndex++;
			} else {
				char buf[7];
				int d = CharLength(line, columnIndex);
				int i = 0;
				while (i < 6 && d-- > 0 && columnIndex < line.size()) {
					buf[i++] = char(line[columnIndex++].mChar);
				}
				columnWidth = ImGui::CalcTextSize(buf, buf + i).x;
				if (mTextStart + columnX + columnWidth * 0.5f > local.x) {
					break;
				}
				columnX += columnWidth;
				columnCoord++;
			}
		}
	}
	return SanitizeCoordinates(Coordinates(lineNo, columnCoord));
}

int TextEditor::GetPageSize() const {
	// Whole lines that fit the window less 20 pixels. Gives 0 as long as the line height has not
	// been measured.
	const float height = ImGui::GetWindowHeight() - 20.0f;
	return mCharAdvance.y > 0.0f ? int(std::floor(height / mCharAdvance.y)) : 0;
}

void TextEditor::EnsureCursorVisible() {
	// Scrolling needs the current ImGui window, which exists only during rendering. Outside it the
	// wish is noted, and Render() carries it out after drawing.
	if (!mWithinRender) {
		mScrollToCursor = true;
		return;
	}
	if (mCharAdvance.x <= 0.0f || mCharAdvance.y <= 0.0f) {
		return;
	}
	const float scrollX = ImGui::GetScrollX();
	const float scrollY = ImGui::GetScrollY();
	const float height = ImGui::GetWindowHeight();
	const float width = ImGui::GetWindowWidth();
	const int top = 1 + int(std::ceil(scrollY / mCharAdvance.y));
	const int bottom = int(std::ceil((scrollY + height) / mCharAdvance.y));
	const Coordinates pos = GetActualCursorCoordinates();
	if (pos.mLine < top) {
		ImGui::SetScrollY(std::max(0.0f, float(pos.mLine - 1) * mCharAdvance.y));
	}
	if (pos.mLine > bottom - 4) {
		ImGui::SetScrollY(std::max(0.0f, float(pos.mLine + 4) * mCharAdvance.y - height));
	}
	// Horizontally the cursor stays four characters inside the view, in pixels.
	const float x = TextDistanceToLineStart(pos) + mTextStart;
	const float margin = 4.0f * mCharAdvance.x;
	if (x < scrollX + margin && scrollX > 0.0f) {
		ImGui::SetScrollX(std::max(0.0f, x - margin));
	}
	if (x > scrollX + width - margin) {
		ImGui::SetScrollX(std::max(0.0f, x + margin - width));
	}
}

// Does nothing without focus. With it, the application's key handler is asked first, then at most
// one of the key combinations below acts per frame, and last the typed characters are inserted.
void TextEditor::HandleKeyboardInputs() {
	ImGuiIO &io = ImGui::GetIO();
	const Modifiers m = ReadModifiers();
	const bool ctrl = m.ctrl;
	const bool shift = m.shift;
	const bool alt = io.KeyAlt;
	const bool mac = io.ConfigMacOSXBehaviors;
	if (!ImGui::IsWindowFocused()) {
		return;
	}
	if (ImGui::IsWindowHovered()) {
		ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
	}
	// Tells the application through ImGui that the keyboard and text input belong to this widget.
	ImGui::CaptureKeyboardFromApp(true);
	io.WantTextInput = true;
	// A handler that returns true suppresses the editor's own keys. The typed characters further
	// down are still inserted.
	const bool consumed = mKeyDownHandler != nullptr && mKeyDownHandler(mKeyPressData);
	if (!consumed) {
		const bool ro = IsReadOnly();
		if (!ro && ctrl && !shift && !alt && KeyPressed(SDL_SCANCODE_Z)) {
			Undo();
		} else if (!ro && !ctrl && !shift && alt && KeyPressed(SDL_SCANCODE_BACKSPACE)) {
			Undo();
		} else if (!ro && ctrl && !shift && !alt && !mac && KeyPressed(SDL_SCANCODE_Y)) {
			Redo();
		} else if (!ro && ctrl && shift && mac && KeyPressed(SDL_SCANCODE_Z)) {
			Redo();
		} else if (!ctrl && !alt && KeyPressed(SDL_SCANCODE_UP)) {
			MoveUp(1, shift);
		} else if (!ctrl && !alt && KeyPressed(SDL_SCANCODE_DOWN)) {
			MoveDown(1, shift);
		} else if (!alt && KeyPressed(SDL_SCANCODE_LEFT)) {
			MoveLeft(1, shift, ctrl);
		} else if (!alt && KeyPressed(SDL_SCANCODE_RIGHT)) {
			MoveRight(1, shift, ctrl);
		} else if (!alt && KeyPressed(SDL_SCANCODE_PAGEUP)) {
			// Four lines less than a page, so some of the old view stays visible after the jump.
			MoveUp(GetPageSize() - 4, shift);
		} else if (!alt && KeyPressed(SDL_SCANCODE_PAGEDOWN)) {
			MoveDown(GetPageSize() - 4, shift);
		} else if (ctrl && !alt && KeyPressed(SDL_SCANCODE_HOME)) {
			MoveTop(shift);
		} else if (ctrl && !alt && KeyPressed(SDL_SCANCODE_END)) {
			MoveBottom(shift);
		} else if (!ctrl && !alt && KeyPressed(SDL_SCANCODE_HOME)) {
			MoveHome(shift);
		} else if (!ctrl && !alt && KeyPressed(SDL_SCANCODE_END)) {
			MoveEnd(shift);
		} else if (!ro && !ctrl && !shift && !alt && KeyPressed(SDL_SCANCODE_DELETE)) {
			Delete();
		} else if (!ro && !ctrl && !shift && !alt && KeyPressed(SDL_SCANCODE_BACKSPACE)) {
			Backspace();
			// Backspace() does not call the handler as EnterCharacter does, so it is told here,
			// with character code 8.
			if (mKeyPressHandler != nullptr) {
				mKeyPressHandler(mKeyPressData, false, false, false, 8);
			}
		} else if (!ctrl && !shift && !alt && KeyPressed(SDL_SCANCODE_INSERT)) {
			mOverwrite = !mOverwrite;
		} else if (ctrl && !shift && !alt && KeyPressed(SDL_SCANCODE_INSERT)) {
			Copy();
		} else if (ctrl && !shift && !alt && KeyPressed(SDL_SCANCODE_C)) {
			Copy();
		} else if (!ro && !ctrl && shift && !alt && KeyPressed(SDL_SCANCODE_INSERT)) {
			Paste();
		} else if (!ro && ctrl && !shift && !alt && KeyPressed(SDL_SCANCODE_V)) {
			Paste();
		} else if (ctrl && !shift && !alt && KeyPressed(SDL_SCANCODE_X)) {
			// Offered on read-only text as well, where Cut() only copies.
			Cut();
		} else if (!ctrl && shift && !alt && KeyPressed(SDL_SCANCODE_DELETE)) {
			Cut();
		} else if (ctrl && !shift && !alt && KeyPressed(SDL_SCANCODE_A)) {
			SelectAll();
		} else if (!ro && !ctrl && !shift && !alt && KeyPressed(SDL_SCANCODE_RETURN)) {
			// Enter and Tab are taken from their keys here, and the queue below filters both the
			// tab and the carriage return out, so they are not inserted twice.
			EnterCharacter('\n', false);
		} else if (!ro && !ctrl && !alt && KeyPressed(SDL_SCANCODE_TAB)) {
			EnterCharacter('\t', shift);
		}
	}
	if (!IsReadOnly() && !io.InputQueueCharacters.empty()) {
		for (int i = 0; i < io.InputQueueCharacters.Size; i++) {
			const ImWchar c = io.InputQueueCharacters[i];
			// Lets through printable characters and '\n'; zero and the other codes below 32 are
			// dropped.
			if (c != 0 && (c == '\n' || c >= 32)) {
				EnterCharacter(c, shift);
			}
		}
		// The queue is emptied so that no other reader gets the same characters in this frame.
		io.InputQueueCharacters.resize(0);
	}
}

void TextEditor::HandleMouseInputs() {
	if (!ImGui::IsWindowHovered()) {
		return;
	}
	const Modifiers m = ReadModifiers();
	// A handler that returns true takes the mouse over for this frame. Clicks and drags with Shift
	// or Alt held are not acted on either.
	if (mMouseButtonDownHandler != nullptr && mMouseButtonDownHandler(mKeyPressData)) {
		return;
	}
	if (m.shift || m.alt) {
		return;
	}
	const bool click = ImGui::IsMouseClicked(0);
	const bool doubleClick = ImGui::IsMouseDoubleClicked(0);
	const double t = ImGui::GetTime();
	// A click that is not itself a double click but follows the last one within the double-click
	// time selects the line. -1 means there is no earlier click to count from; the triple click
	// sets it, so a fourth click starts afresh.
	const bool tripleClick = click && !doubleClick && mLastClick != -1.0f &&
		(t - mLastClick) < ImGui::GetIO().MouseDoubleClickTime;
	auto placeAtMouse = [this]() {
		// Cursor and both interactive ends meet at the mouse. The start then serves as the fixed
		// end for a drag.
		mState.mCursorPosition = mInteractiveStart = mInteractiveEnd = ScreenPosToCoordinates(ImGui::GetMousePos());
		mCursorPositionChanged = true;
	};
	if (tripleClick) {
		if (!m.ctrl) {
			placeAtMouse();
			mSelectionMode = SelectionMode::Line;
			SetSelection(mInteractiveStart, mInteractiveEnd, mSelectionMode);
		}
		mLastClick = -1.0f;
	} else if (doubleClick) {
		if (!m.ctrl) {
			placeAtMouse();
			// A double click right after a line selection goes back to plain selection, and
			// otherwise selects the word.
			mSelectionMode = mSelectionMode == SelectionMode::Line ? SelectionMode::Normal : SelectionMode::Word;
			SetSelection(mInteractiveStart, mInteractiveEnd, mSelectionMode);
		}
		mLastClick = float(t);
	} else if (click) {
		placeAtMouse();
		mSelectionMode = m.ctrl ? SelectionMode::Word : SelectionMode::Normal;
		SetSelection(mInteractiveStart, mInteractiveEnd, mSelectionMode);
		mLastClick = float(t);
	} else if (ImGui::IsMouseDragging(0) && ImGui::IsMouseDown(0)) {
		ImGui::CaptureMouseFromApp(true);
		// Only the end follows the mouse. The mode set by the click stays in force, so a drag
		// after a double click grows by words and one after a triple click by lines.
		mState.mCursorPosition = mInteractiveEnd = ScreenPosToCoordinates(ImGui::GetMousePos());
		mCursorPositionChanged = true;
		SetSelection(mInteractiveStart, mInteractiveEnd, mSelectionMode);
	}
}

void TextEditor::Render() {
	ComputeCharAdvance();
	for (size_t i = 0; i < mPalette.size(); ++i) {
		// The style's alpha is applied to the unchanged base on each frame. Applying it to
		// mPalette itself would fade the colours further every time.
		ImVec4 color = ImGui::ColorConvertU32ToFloat4(mPaletteBase[i]);
		color.w *= ImGui::GetStyle().Alpha;
		mPalette[i] = ImGui::ColorConvertFloat4ToU32(color);
	}
	const ImVec2 contentSize = ImGui::GetWindowContentRegionMax();
	ImDrawList *drawList = ImGui::GetWindowDrawList();
	float longest = mTextStart;
	if (mScrollToTop) {
		mScrollToTop = false;
		ImGui::SetScrollY(0.0f);
	}
	const ImVec2 cursorScreenPos = ImGui::GetCursorScreenPos();
	const float scrollX = ImGui::GetScrollX();
	const float scrollY = ImGui::GetScrollY();
	const int lineCount = static_cast<int>(mLines.size());
	// Drawing begins at the first visible line and stops at lineMax, which is held to the last
	// line.
	int lineNo = int(std::floor(scrollY / mCharAdvance.y));
	const int lineMax =
		std::max(0, std::min(lineCount - 1, lineNo + int(std::floor((scrollY + contentSize.y) / mCharAdvance.y))));

	char buf[32];
	if (mShowLineNumber) {
		// The margin is as wide as the highest line number needs, so it grows when the text passes
		// from 99 to 100 lines. mTextStart also tells ScreenPosToCoordinates where the text
		// begins.
		snprintf(buf, sizeof(buf), " %d ", lineCount);
		mTextStart = ImGui::CalcTextSize(buf).x + float(mLeftMargin);
	} else {
		mTextStart = float(mLeftMargin);
	}

	if (!mLines.empty()) {
		const float spaceSize = ImGui::CalcTextSize(" ").x;
		const float fontSize = ImGui::GetFontSize();
		auto color = [this](PaletteIndex i) { return mPalette[size_t(i)]; };
		for (; lineNo <= lineMax; ++lineNo) {
			const ImVec2 lineStartScreenPos(cursorScreenPos.x, cursorScreenPos.y + float(lineNo) * mCharAdvance.y);
			const ImVec2 textScreenPos(lineStartScreenPos.x + mTextStart, lineStartScreenPos.y);
			const Line &line = mLines[lineNo];
			const Coordinates lineStartCoord(lineNo, 0);
			const Coordinates lineEndCoord(lineNo, GetLineMaxColumn(lineNo));
			longest = std::max(mTextStart + TextDistanceToLineStart(lineEndCoord), longest);

			// -1 marks an end that this line does not have; the rectangle is drawn when both are
			// set and the width is positive. A selection that began on an earlier line starts at 0
			// here.
			float sstart = -1.0f;
			float ssend = -1.0f;
			if (mState.mSelectionStart <= lineEndCoord) {
				sstart = mState.mSelectionStart > lineStartCoord ? TextDistanceToLineStart(mState.mSelectionStart) : 0.0f;
			}
			if (mState.mSelectionEnd > lineStartCoord) {
				ssend = TextDistanceToLineStart(mState.mSelectionEnd < lineEndCoord ? mState.mSelectionEnd : lineEndCoord);
				if (mState.mSelectionEnd.mLine > lineNo) {
					// One character more shows that the line break is selected too, and makes
					// selected empty lines visible.
					ssend += mCharAdvance.x;
				}
			}
			if (sstart != -1.0f && ssend != -1.0f && sstart < ssend) {
				drawList->AddRectFilled(ImVec2(textScreenPos.x + sstart, lineStartScreenPos.y),
					ImVec2(textScreenPos.x + ssend, lineStartScreenPos.y + mCharAdvance.y),
					color(PaletteIndex::Selection));
			}

			const ImVec2 start(lineStartScreenPos.x + scrollX, lineStartScreenPos.y);
			// Lines are counted from 0 here, while breakpoints and error markers use numbers from
			// 1.
			if (mBreakpoints.count(lineNo + 1) != 0) {
				const ImVec2 end(lineStartScreenPos.x + contentSize.x + 2.0f * scrollX,
					lineStartScreenPos.y + mCharAdvance.y);
				drawList->AddRectFilled(start, end, color(PaletteIndex::Breakpoint));
			}
			const auto errorIt = mErrorMarkers.find(lineNo + 1);
			if (errorIt != mErrorMarkers.end()) {
				const ImVec2 end(lineStartScreenPos.x + contentSize.x + 2.0f * scrollX,
					lineStartScreenPos.y + mCharAdvance.y);
				drawList->AddRectFilled(start, end, color(PaletteIndex::ErrorMarker));
				if (ImGui::IsMouseHoveringRect(lineStartScreenPos, end)) {
					ImGui::BeginTooltip();
					ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.2f, 0.2f, 1.0f));
					ImGui::Text("Error at line %d:", errorIt->first);
					ImGui::PopStyleColor();
					ImGui::Separator();
					ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 0.2f, 1.0f));
					// Printed through "%s" so that a percent sign in the message is not read as a
					// format.
					ImGui::Text("%s", errorIt->second.c_str());
					ImGui::PopStyleColor();
					ImGui::EndTooltip();
				}
			}

			if (mShowLineNumber) {
				snprintf(buf, sizeof(buf), "%d  ", lineNo + 1);
				// The number's width is subtracted from the text's start, which aligns the numbers
				// to the right.
				const float lineNoWidth = ImGui::CalcTextSize(buf).x;
				drawList->AddText(ImVec2(lineStartScreenPos.x + mTextStart - lineNoWidth, lineStartScreenPos.y),
					color(PaletteIndex::LineNumber), buf);
			}

			if (mState.mCursorPosition.mLine == lineNo) {
				const bool focused = ImGui::IsWindowFocused();
				// With a selection the line is not highlighted, so the two fills do not lie over
				// each other.
				if (mShowCurrentLine && !HasSelection()) {
					const ImVec2 end(start.x + contentSize.x + scrollX, start.y + mCharAdvance.y);
					drawList->AddRectFilled(start, end,
						color(focused ? PaletteIndex::CurrentLineFill : PaletteIndex::CurrentLineFillInactive));
					drawList->AddRect(start, end, color(PaletteIndex::CurrentLineEdge), 1.0f, 0, 1.0f);
				}
				const float cx = TextDistanceToLineStart(mState.mCursorPosition);
				mCursorScreenPos = ImVec2(mTextStart + cx + scrollX, float(lineNo) * mCharAdvance.y - scrollY);
				if (focused) {
					const uint64_t timeEnd = NowMilliseconds();
					const uint64_t elapsed = timeEnd - mStartTime;
					// Blinking: in each cycle the cursor is hidden for the first 400 ms and drawn
					// after that, until more than 800 ms have passed and the cycle starts again.
					if (elapsed > 400) {
						float width = 1.0f;
						const int cindex = GetCharacterIndex(mState.mCursorPosition);
						// In overwrite mode the cursor covers the character it would replace, with
						// a tab measured up to its stop. At the end of the line it stays one pixel
						// wide.
						if (mOverwrite && cindex >= 0 && cindex < static_cast<int>(line.size())) {
							if (line[cindex].mChar == '\t') {
								width = TabStop(cx, mTabSize, spaceSize) - cx;
							} else {
								const char one[2] = { char(line[cindex].mChar), '\0' };
								width = ImGui::CalcTextSize(one).x;
							}
						}
						drawList->AddRectFilled(ImVec2(textScreenPos.x + cx, lineStartScreenPos.y),
							ImVec2(textScreenPos.x + cx + width, lineStartScreenPos.y + mCharAdvance.y),
							color(PaletteIndex::Cursor));
						if (elapsed > 800) {
							mStartTime = timeEnd;
						}
					}
				}
			}

			// Text in runs of one colour; tabs and spaces end a run.
			ImU32 prevColor = line.empty() ? color(PaletteIndex::Default) : GetGlyphColor(line[0]);
			float offsetX = 0.0f;
			// Draws the collected run in prevColor and moves offsetX behind it. It has to run
			// before prevColor takes the next glyph's colour, and does nothing when the buffer is
			// empty.
			auto flush = [&]() {
				if (!mLineBuffer.empty()) {
					const char *b = mLineBuffer.data();
					const char *e = b + mLineBuffer.size();
					drawList->AddText(ImVec2(textScreenPos.x + offsetX, textScreenPos.y), prevColor, b, e);
					offsetX += ImGui::CalcTextSize(b, e).x;
					mLineBuffer.clear();
				}
			};
			for (size_t i = 0; i < line.size();) {
				const Glyph &glyph = line[i];
				const ImU32 glyphColor = GetGlyphColor(glyph);
				if (glyphColor != prevColor || glyph.mChar == '\t' || glyph.mChar == ' ') {
					flush();
				}
				prevColor = glyphColor;
				if (glyph.mChar == '\t') {
					const float oldX = offsetX;
					// Tabs and spaces are not put in the buffer: they only move offsetX, to the
					// next stop or by a space's width, and their marks are drawn as shapes when
					// wanted.
					offsetX = TabStop(offsetX, mTabSize, spaceSize);
					++i;
					if (mShowWhitespaces) {
						const float s = fontSize;
						const float x1 = textScreenPos.x + oldX + 1.0f;
						const float x2 = textScreenPos.x + offsetX - 1.0f;
						const float y = textScreenPos.y + s * 0.5f;
						const ImVec2 p1(x1, y), p2(x2, y), p3(x2 - s * 0.2f, y - s * 0.2f), p4(x2 - s * 0.2f, y + s * 0.2f);
						drawList->AddLine(p1, p2, 0x90909090);
						drawList->AddLine(p2, p3, 0x90909090);
						drawList->AddLine(p2, p4, 0x90909090);
					}
				} else if (glyph.mChar == ' ') {
					if (mShowWhitespaces) {
						const float x = textScreenPos.x + offsetX + spaceSize * 0.5f;
						const float y = textScreenPos.y + fontSize * 0.5f;
						drawList->AddCircleFilled(ImVec2(x, y), 1.5f, 0x80808080, 4);
					}
					offsetX += spaceSize;
					i++;
				} else {
					int l = CharLength(line, i);
					// A character's bytes enter the buffer together, coloured by the first, so a
					// run is never cut inside a character.
					while (l-- > 0 && i < line.size()) {
						mLineBuffer.push_back(char(line[i++].mChar));
					}
				}
			}
			// The last run has no following glyph that would draw it.
			flush();
		}

		if (ImGui::IsMousePosValid() && ImGui::IsWindowHovered()) {
			// Done before the Dummy below moves the layout position that the conversion takes as
			// its origin.
			const std::string word = GetWordAt(ScreenPosToCoordinates(ImGui::GetMousePos()));
			if (!word.empty()) {
				char tip[512];
				tip[0] = '\0';
				// The application's handler comes first and fills the buffer; when it declines,
				// the language's own declarations are searched, identifiers before preprocessor
				// names.
				if (mGetToolTipHandler != nullptr && mGetToolTipHandler(mKeyPressData, word.c_str(), tip, sizeof(tip))) {
					// Ends the text at the buffer's last byte, however much the handler wrote.
					tip[sizeof(tip) - 1] = '\0';
					ImGui::BeginTooltip();
					ImGui::TextUnformatted(tip);
					ImGui::EndTooltip();
				} else {
					const Identifier *found = nullptr;
					auto it = mLanguageDefinition.mIdentifiers.find(word);
					if (it != mLanguageDefinition.mIdentifiers.end()) {
						found = &it->second;
					} else {
						auto pi = mLanguageDefinition.mPreprocIdentifiers.find(word);
						if (pi != mLanguageDefinition.mPreprocIdentifiers.end()) {
							found = &pi->second;
						}
					}
					if (found != nullptr) {
						ImGui::BeginTooltip();
						ImGui::TextUnformatted(found->mDeclaration.c_str());
						ImGui::EndTooltip();
					}
				}
			}
		}
	}

	// The draw list does not count as content, so this invisible item gives the window its
	// scrolling area. Its width follows the longest line drawn in this frame, its height the whole
	// text.
	ImGui::Dummy(ImVec2(longest + 2.0f, float(mLines.size()) * mCharAdvance.y));

	// Carries out a request made outside rendering. mWithinRender is set by the calling
	// Render(title), so this call scrolls instead of noting the wish again.
	if (mScrollToCursor) {
		EnsureCursorVisible();
		ImGui::SetWindowFocus();
		mScrollToCursor = false;
	}
	if (mSetFocus) {
		ImGui::SetWindowFocus();
		mSetFocus = false;
	}
}

void TextEditor::Render(const char *title, const ImVec2 &size, bool border) {
	// Set first, so that cursor moves made by the input below scroll at once. The two change flags
	// are cleared next, which means they report what happened since the last call began.
	mWithinRender = true;
	mTextChanged = false;
	mCursorPositionChanged = false;
	ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::ColorConvertU32ToFloat4(mPalette[size_t(PaletteIndex::Background)]));
	ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
	// The input below pages and places the mouse by the advance: it must hold before the
	// first frame's drawing measures it.
	ComputeCharAdvance();
	if (!mIgnoreImGuiChild) {
		ImGui::BeginChild(title, size, border,
			ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_AlwaysHorizontalScrollbar |
				ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNavInputs);
	}
	// Input comes before colouring and colouring before drawing, so an edit appears in the frame
	// in which it was made.
	if (mHandleKeyboardInputs) {
		HandleKeyboardInputs();
		// Popped after drawing under the same condition. mHandleKeyboardInputs must therefore keep
		// its value in between, or ImGui's flag stack gets out of balance.
		ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, false);
	}
	if (mHandleMouseInputs) {
		HandleMouseInputs();
	}
	ColorizeInternal();
	Render();
	if (mHandleKeyboardInputs) {
		ImGui::PopItemFlag();
	}
	if (!mIgnoreImGuiChild) {
		// ImGui requires EndChild whatever BeginChild returned, which is why that result is not
		// looked at.
		ImGui::EndChild();
	}
	ImGui::PopStyleVar();
	ImGui::PopStyleColor();
	mWithinRender = false;
}

// [SECTION] Built-in language definitions

namespace {

// Build deduces the length of these tables and puts the words in a set, so new ones may go
// anywhere. Matching is against whole identifiers.
const char *const kCppKeywords[] = {
	"alignas", "alignof", "and", "and_eq", "asm", "atomic_cancel", "atomic_commit", "atomic_noexcept",
	"auto", "bitand", "bitor", "bool", "break", "case", "catch", "char", "char16_t", "char32_t", "class",
	"compl", "concept", "const", "constexpr", "const_cast", "continue", "decltype", "default", "delete",
	"do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float",
	"for", "friend", "goto", "if", "import", "inline", "int", "long", "module", "mutable", "namespace",
	"new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected",
	"public", "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
	"static_assert", "static_cast", "struct", "switch", "synchronized", "template", "this",
	"thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
	"virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
};

const char *const kCppIdentifiers[] = {
	"abort", "abs", "acos", "asin", "atan", "atexit", "atof", "atoi", "atol", "ceil", "clock", "cosh",
	"ctime", "div", "exit", "fabs", "floor", "fmod", "getchar", "getenv", "isalnum", "isalpha", "isdigit",
	"isgraph", "ispunct", "isspace", "isupper", "kbhit", "log10", "log2", "log", "memcmp", "modf", "pow",
	"printf", "sprintf", "snprintf", "putchar", "putenv", "puts", "rand", "remove", "rename", "sinh",
	"sqrt", "srand", "strcat", "strcmp", "strerror", "time", "tolower", "toupper", "std", "string",
	"vector", "map", "unordered_map", "set", "unordered_set", "min", "max",
};

// Used for both C and GLSL.
const char *const kCKeywords[] = {
	"auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum",
	"extern", "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return",
	"short", "signed", "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void",
	"volatile", "while", "_Alignas", "_Alignof", "_Atomic", "_Bool", "_Complex", "_Generic", "_Imaginary",
	"_Noreturn", "_Static_assert", "_Thread_local",
};

const char *const kCIdentifiers[] = {
	"abort", "abs", "acos", "asin", "atan", "atexit", "atof", "atoi", "atol", "ceil", "clock", "cosh",
	"ctime", "div", "exit", "fabs", "floor", "fmod", "getchar", "getenv", "isalnum", "isalpha", "isdigit",
	"isgraph", "ispunct", "isspace", "isupper", "kbhit", "log10", "log2", "log", "memcmp", "modf", "pow",
	"putchar", "putenv", "puts", "rand", "remove", "rename", "sinh", "sqrt", "srand", "strcat", "strcmp",
	"strerror", "time", "tolower", "toupper",
};

const char *const kHlslKeywords[] = {
	"AppendStructuredBuffer", "asm", "asm_fragment", "BlendState", "bool", "break", "Buffer",
	"ByteAddressBuffer", "case", "cbuffer", "centroid", "class", "column_major", "compile",
	"compile_fragment", "CompileShader", "const", "continue", "ComputeShader", "ConsumeStructuredBuffer",
	"default", "DepthStencilState", "DepthStencilView", "discard", "do", "double", "DomainShader",
	"dword", "else", "export", "extern", "false", "float", "for", "fxgroup", "GeometryShader",
	"groupshared", "half", "Hullshader", "if", "in", "inline", "inout", "InputPatch", "int", "interface",
	"line", "lineadj", "linear", "LineStream", "matrix", "min16float", "min10float", "min16int",
	"min12int", "min16uint", "namespace", "nointerpolation", "noperspective", "NULL", "out",
	"OutputPatch", "packoffset", "pass", "pixelfragment", "PixelShader", "point", "PointStream",
	"precise", "RasterizerState", "RenderTargetView", "return", "register", "row_major", "RWBuffer",
	"RWByteAddressBuffer", "RWStructuredBuffer", "RWTexture1D", "RWTexture1DArray", "RWTexture2D",
	"RWTexture2DArray", "RWTexture3D", "sample", "sampler", "SamplerState", "SamplerComparisonState",
	"shared", "snorm", "stateblock", "stateblock_state", "static", "string", "struct", "switch",
	"StructuredBuffer", "tbuffer", "technique", "technique10", "technique11", "texture", "Texture1D",
	"Texture1DArray", "Texture2D", "Texture2DArray", "Texture2DMS", "Texture2DMSArray", "Texture3D",
	"TextureCube", "TextureCubeArray", "true", "typedef", "triangle", "triangleadj", "TriangleStream",
	"uint", "uniform", "unorm", "unsigned", "vector", "vertexfragment", "VertexShader", "void",
	"volatile", "while", "bool1", "bool2", "bool3", "bool4", "double1", "double2", "double3", "double4",
	"float1", "float2", "float3", "float4", "int1", "int2", "int3", "int4", "uint1", "uint2", "uint3",
	"uint4", "dword1", "dword2", "dword3", "dword4", "half1", "half2", "half3", "half4", "float1x1",
	"float2x1", "float3x1", "float4x1", "float1x2", "float2x2", "float3x2", "float4x2", "float1x3",
	"float2x3", "float3x3", "float4x3", "float1x4", "float2x4", "float3x4", "float4x4", "half1x1",
	"half2x1", "half3x1", "half4x1", "half1x2", "half2x2", "half3x2", "half4x2", "half1x3", "half2x3",
	"half3x3", "half4x3", "half1x4", "half2x4", "half3x4", "half4x4",
};

const char *const kHlslIdentifiers[] = {
	"abort", "abs", "acos", "all", "AllMemoryBarrier", "AllMemoryBarrierWithGroupSync", "any", "asdouble",
	"asfloat", "asin", "asint", "asuint", "atan", "atan2", "ceil", "CheckAccessFullyMapped", "clamp",
	"clip", "cos", "cosh", "countbits", "cross", "D3DCOLORtoUBYTE4", "ddx", "ddx_coarse", "ddx_fine",
	"ddy", "ddy_coarse", "ddy_fine", "degrees", "determinant", "DeviceMemoryBarrier",
	"DeviceMemoryBarrierWithGroupSync", "distance", "dot", "dst", "errorf", "EvaluateAttributeAtCentroid",
	"EvaluateAttributeAtSample", "EvaluateAttributeSnapped", "exp", "exp2", "f16tof32", "f32tof16",
	"faceforward", "firstbithigh", "firstbitlow", "floor", "fma", "fmod", "frac", "frexp", "fwidth",
	"GetRenderTargetSampleCount", "GetRenderTargetSamplePosition", "GroupMemoryBarrier",
	"GroupMemoryBarrierWithGroupSync", "InterlockedAdd", "InterlockedAnd", "InterlockedCompareExchange",
	"InterlockedCompareStore", "InterlockedExchange", "InterlockedMax", "InterlockedMin", "InterlockedOr",
	"InterlockedXor", "isfinite", "isinf", "isnan", "ldexp", "length", "lerp", "lit", "log", "log10",
	"log2", "mad", "max", "min", "modf", "msad4", "mul", "noise", "normalize", "pow", "printf",
	"Process2DQuadTessFactorsAvg", "Process2DQuadTessFactorsMax", "Process2DQuadTessFactorsMin",
	"ProcessIsolineTessFactors", "ProcessQuadTessFactorsAvg", "ProcessQuadTessFactorsMax",
	"ProcessQuadTessFactorsMin", "ProcessTriTessFactorsAvg", "ProcessTriTessFactorsMax",
	"ProcessTriTessFactorsMin", "radians", "rcp", "reflect", "refract", "reversebits", "round", "rsqrt",
	"saturate", "sign", "sin", "sincos", "sinh", "smoothstep", "sqrt", "step", "tan", "tanh", "tex1D",
	"tex1Dbias", "tex1Dgrad", "tex1Dlod", "tex1Dproj", "tex2D", "tex2Dbias", "tex2Dgrad", "tex2Dlod",
	"tex2Dproj", "tex3D", "tex3Dbias", "tex3Dgrad", "tex3Dlod", "tex3Dproj", "texCUBE", "texCUBEbias",
	"texCUBEgrad", "texCUBElod", "texCUBEproj", "transpose", "trunc",
};

const char *const kAngelKeywords[] = {
	"and", "abstract", "auto", "bool", "break", "case", "cast", "class", "const", "continue", "default",
	"do", "double", "else", "enum", "false", "final", "float", "for", "from", "funcdef", "function",
	"get", "if", "import", "in", "inout", "int", "interface", "int8", "int16", "int32", "int64", "is",
	"mixin", "namespace", "not", "null", "or", "out", "override", "private", "protected", "return", "set",
	"shared", "super", "switch", "true", "typedef", "uint", "uint8", "uint16", "uint32", "uint64", "void",
	"while", "xor",
};

const char *const kAngelIdentifiers[] = {
	"cos", "sin", "tab", "acos", "asin", "atan", "atan2", "cosh", "sinh", "tanh", "log", "log10", "pow",
	"sqrt", "abs", "ceil", "floor", "fraction", "closeTo", "fpFromIEEE", "fpToIEEE", "complex",
	"opEquals", "opAddAssign", "opSubAssign", "opMulAssign", "opDivAssign", "opAdd", "opSub", "opMul",
	"opDiv",
};

// Kept in upper case, the form in which a language that ignores case is looked up.
const char *const kSqlKeywords[] = {
	"ADD", "EXCEPT", "PERCENT", "ALL", "EXEC", "PLAN", "ALTER", "EXECUTE", "PRECISION", "AND", "EXISTS",
	"PRIMARY", "ANY", "EXIT", "PRINT", "AS", "FETCH", "PROC", "ASC", "FILE", "PROCEDURE", "AUTHORIZATION",
	"FILLFACTOR", "PUBLIC", "BACKUP", "FOR", "RAISERROR", "BEGIN", "FOREIGN", "READ", "BETWEEN",
	"FREETEXT", "READTEXT", "BREAK", "FREETEXTTABLE", "RECONFIGURE", "BROWSE", "FROM", "REFERENCES",
	"BULK", "FULL", "REPLICATION", "BY", "FUNCTION", "RESTORE", "CASCADE", "GOTO", "RESTRICT", "CASE",
	"GRANT", "RETURN", "CHECK", "GROUP", "REVOKE", "CHECKPOINT", "HAVING", "RIGHT", "CLOSE", "HOLDLOCK",
	"ROLLBACK", "CLUSTERED", "IDENTITY", "ROWCOUNT", "COALESCE", "IDENTITY_INSERT", "ROWGUIDCOL",
	"COLLATE", "IDENTITYCOL", "RULE", "COLUMN", "IF", "SAVE", "COMMIT", "IN", "SCHEMA", "COMPUTE",
	"INDEX", "SELECT", "CONSTRAINT", "INNER", "SESSION_USER", "CONTAINS", "INSERT", "SET",
	"CONTAINSTABLE", "INTERSECT", "SETUSER", "CONTINUE", "INTO", "SHUTDOWN", "CONVERT", "IS", "SOME",
	"CREATE", "JOIN", "STATISTICS", "CROSS", "KEY", "SYSTEM_USER", "CURRENT", "KILL", "TABLE",
	"CURRENT_DATE", "LEFT", "TEXTSIZE", "CURRENT_TIME", "LIKE", "THEN", "CURRENT_TIMESTAMP", "LINENO",
	"TO", "CURRENT_USER", "LOAD", "TOP", "CURSOR", "NATIONAL", "TRAN", "DATABASE", "NOCHECK",
	"TRANSACTION", "DBCC", "NONCLUSTERED", "TRIGGER", "DEALLOCATE", "NOT", "TRUNCATE", "DECLARE", "NULL",
	"TSEQUAL", "DEFAULT", "NULLIF", "UNION", "DELETE", "OF", "UNIQUE", "DENY", "OFF", "UPDATE", "DESC",
	"OFFSETS", "UPDATETEXT", "DISK", "ON", "USE", "DISTINCT", "OPEN", "USER", "DISTRIBUTED",
	"OPENDATASOURCE", "VALUES", "DOUBLE", "OPENQUERY", "VARYING", "DROP", "OPENROWSET", "VIEW", "DUMMY",
	"OPENXML", "WAITFOR", "DUMP", "OPTION", "WHEN", "ELSE", "OR", "WHERE", "END", "ORDER", "WHILE",
	"ERRLVL", "OUTER", "WITH", "ESCAPE", "OVER", "WRITETEXT",
};

// Some words, such as CASE and COALESCE, are in both SQL tables. They show as keywords, since
// ColorizeRange asks that set first.
const char *const kSqlIdentifiers[] = {
	"ABS", "ACOS", "ADD_MONTHS", "ASCII", "ASCIISTR", "ASIN", "ATAN", "ATAN2", "AVG", "BFILENAME",
	"BIN_TO_NUM", "BITAND", "CARDINALITY", "CASE", "CAST", "CEIL", "CHARTOROWID", "CHR", "COALESCE",
	"COMPOSE", "CONCAT", "CONVERT", "CORR", "COS", "COSH", "COUNT", "COVAR_POP", "COVAR_SAMP",
	"CUME_DIST", "CURRENT_DATE", "CURRENT_TIMESTAMP", "DBTIMEZONE", "DECODE", "DECOMPOSE", "DENSE_RANK",
	"DUMP", "EMPTY_BLOB", "EMPTY_CLOB", "EXP", "EXTRACT", "FIRST_VALUE", "FLOOR", "FROM_TZ", "GREATEST",
	"GROUP_ID", "HEXTORAW", "INITCAP", "INSTR", "INSTR2", "INSTR4", "INSTRB", "INSTRC", "LAG", "LAST_DAY",
	"LAST_VALUE", "LEAD", "LEAST", "LENGTH", "LENGTH2", "LENGTH4", "LENGTHB", "LENGTHC", "LISTAGG", "LN",
	"LNNVL", "LOCALTIMESTAMP", "LOG", "LOWER", "LPAD", "LTRIM", "MAX", "MEDIAN", "MIN", "MOD",
	"MONTHS_BETWEEN", "NANVL", "NCHR", "NEW_TIME", "NEXT_DAY", "NTH_VALUE", "NULLIF", "NUMTODSINTERVAL",
	"NUMTOYMINTERVAL", "NVL", "NVL2", "POWER", "RANK", "RAWTOHEX", "REGEXP_COUNT", "REGEXP_INSTR",
	"REGEXP_REPLACE", "REGEXP_SUBSTR", "REMAINDER", "REPLACE", "ROUND", "ROWNUM", "RPAD", "RTRIM",
	"SESSIONTIMEZONE", "SIGN", "SIN", "SINH", "SOUNDEX", "SQRT", "STDDEV", "SUBSTR", "SUM", "SYS_CONTEXT",
	"SYSDATE", "SYSTIMESTAMP", "TAN", "TANH", "TO_CHAR", "TO_CLOB", "TO_DATE", "TO_DSINTERVAL", "TO_LOB",
	"TO_MULTI_BYTE", "TO_NCLOB", "TO_NUMBER", "TO_SINGLE_BYTE", "TO_TIMESTAMP", "TO_TIMESTAMP_TZ",
	"TO_YMINTERVAL", "TRANSLATE", "TRIM", "TRUNC", "TZ_OFFSET", "UID", "UPPER", "USER", "USERENV",
	"VAR_POP", "VAR_SAMP", "VARIANCE",
};

const char *const kLuaKeywords[] = {
	"and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in", "local", "nil",
	"not", "or", "repeat", "return", "then", "true", "until", "while",
};

// Library members are listed by their bare names because the word pattern stops at a dot:
// string.format is read as string, a punctuation mark and format.
const char *const kLuaIdentifiers[] = {
	"assert", "collectgarbage", "dofile", "error", "getmetatable", "ipairs", "loadfile", "load",
	"loadstring", "next", "pairs", "pcall", "print", "rawequal", "rawlen", "rawget", "rawset", "select",
	"setmetatable", "tonumber", "tostring", "type", "xpcall", "_G", "_VERSION", "arshift", "band", "bnot",
	"bor", "bxor", "btest", "extract", "lrotate", "lshift", "replace", "rrotate", "rshift", "create",
	"resume", "running", "status", "wrap", "yield", "isyieldable", "debug", "getuservalue", "gethook",
	"getinfo", "getlocal", "getregistry", "getupvalue", "upvaluejoin", "upvalueid", "setuservalue",
	"sethook", "setlocal", "setupvalue", "traceback", "close", "flush", "input", "lines", "open",
	"output", "popen", "read", "tmpfile", "write", "seek", "setvbuf", "__gc", "__tostring", "abs", "acos",
	"asin", "atan", "ceil", "cos", "deg", "exp", "tointeger", "floor", "fmod", "ult", "log", "max", "min",
	"modf", "rad", "random", "randomseed", "sin", "sqrt", "string", "tan", "atan2", "cosh", "sinh",
	"tanh", "pow", "frexp", "ldexp", "log10", "pi", "huge", "maxinteger", "mininteger", "loadlib",
	"searchpath", "seeall", "preload", "cpath", "path", "searchers", "loaded", "module", "require",
	"clock", "date", "difftime", "execute", "exit", "getenv", "remove", "rename", "setlocale", "time",
	"tmpname", "byte", "char", "dump", "find", "format", "gmatch", "gsub", "len", "lower", "match", "rep",
	"reverse", "sub", "upper", "pack", "packsize", "unpack", "concat", "maxn", "insert", "move", "sort",
	"offset", "codepoint", "codes", "charpattern", "coroutine", "table", "io", "os", "utf8", "bit32",
	"math", "package",
};

// Accepts a string that closes on the same line; otherwise it returns false and leaves the outputs
// alone. A quote after a backslash does not close it, so "a\"b" is one token. The input must not
// be empty, as its first byte is read at once.
bool TokenizeCStyleString(const char *inBegin, const char *inEnd, const char *&outBegin, const char *&outEnd) {
	const char *p = inBegin;
	if (*p == '"') {
		p++;
		while (p < inEnd) {
			if (*p == '"') {
				outBegin = inBegin;
				outEnd = p + 1;
				return true;
			}
			if (*p == '\\' && p + 1 < inEnd && p[1] == '"') {
				p++;
			}
			p++;
		}
	}
	return false;
}

// Accepts one byte between single quotes, with a backslash allowed before it: 'a' and '\n' pass,
// while 'ab' is refused because the closing quote is not where it must be.
bool TokenizeCStyleCharacterLiteral(const char *inBegin, const char *inEnd, const char *&outBegin,
	const char *&outEnd) {
	const char *p = inBegin;
	if (*p == '\'') {
		p++;
		if (p < inEnd && *p == '\\') {
			p++;
		}
		if (p < inEnd) {
			p++;
		}
		if (p < inEnd && *p == '\'') {
			outBegin = inBegin;
			outEnd = p + 1;
			return true;
		}
	}
	return false;
}

bool TokenizeCStylePunctuation(const char *inBegin, const char *&outBegin, const char *&outEnd) {
	static const char punctuation[] = "[]{}!%^&*()-+=~|<>?:/;,.";
	// The zero byte is excluded because strchr would find the terminator of the list and report a
	// match.
	if (*inBegin != '\0' && std::strchr(punctuation, *inBegin) != nullptr) {
		outBegin = inBegin;
		outEnd = inBegin + 1;
		return true;
	}
	return false;
}

// Tries the token kinds in turn from the first byte that is not a blank. PaletteIndex::Max serves
// as the sign for no token, and the function then returns false. Numbers are tried before
// punctuation, so in "a +5" the sign belongs to the number.
bool TokenizeCStyle(const char *inBegin, const char *inEnd, const char *&outBegin, const char *&outEnd,
	TextEditor::PaletteIndex &paletteIndex) {
	using PI = TextEditor::PaletteIndex;
	paletteIndex = PI::Max;
	while (inBegin < inEnd && IsBlank(TextEditor::Char(*inBegin))) {
		inBegin++;
	}
	// Only blanks were left: an empty token at the end is reported, which lets ColorizeRange
	// finish the line in one step.
	if (inBegin == inEnd) {
		outBegin = inEnd;
		outEnd = inEnd;
		paletteIndex = PI::Default;
	} else if (TokenizeCStyleString(inBegin, inEnd, outBegin, outEnd)) {
		paletteIndex = PI::String;
	} else if (TokenizeCStyleCharacterLiteral(inBegin, inEnd, outBegin, outEnd)) {
		paletteIndex = PI::CharLiteral;
	} else if (TextEditor::TokenizeCStyleIdentifier(inBegin, inEnd, outBegin, outEnd)) {
		paletteIndex = PI::Identifier;
	} else if (TextEditor::TokenizeCStyleNumber(inBegin, inEnd, outBegin, outEnd)) {
		paletteIndex = PI::Number;
	} else if (TokenizeCStylePunctuation(inBegin, outBegin, outEnd)) {
		paletteIndex = PI::Punctuation;
	}
	return paletteIndex != PI::Max;
}

using PI = TextEditor::PaletteIndex;
using Definition = TextEditor::LanguageDefinition;

const char *const kPreprocessorPattern = R"re([ \t]*#[ \t]*[a-zA-Z_]+)re";
const char *const kStringPattern = R"re(L?\"(\\.|[^\"])*\")re";
const char *const kQuotedPattern = R"re(\'[^\']*\')re";
const char *const kCharPattern = R"re(\'\\?[^\']\')re";
const char *const kFloatPattern = R"re([+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][+-]?[0-9]+)?[fF]?)re";
const char *const kIntegerPattern = R"re([+-]?[0-9]+[Uu]?[lL]?[lL]?)re";
const char *const kOctalPattern = R"re(0[0-7]+[Uu]?[lL]?[lL]?)re";
const char *const kHexPattern = R"re(0[xX][0-9a-fA-F]+[uU]?[lL]?[lL]?)re";
const char *const kWordPattern = R"re([a-zA-Z_][a-zA-Z0-9_]*)re";
const char *const kPunctuationPattern = R"re([\[\]\{\}\!\%\^\&\*\(\)\-\+\=\~\|\<\>\?\/\;\,\.])re";

// Taking the arrays by reference lets the compiler supply their lengths. The C comment markers are
// set as defaults, and a language with others overwrites them afterwards.
template <size_t K, size_t I>
Definition Build(const char *name, const char *const (&keywords)[K], const char *const (&identifiers)[I]) {
	Definition d;
	d.mName = name;
	d.mKeywords.insert(std::begin(keywords), std::end(keywords));
	for (const char *k : identifiers) {
		TextEditor::Identifier id;
		// The tooltip in Render() shows this text for a known word when the application's handler
		// gives none.
		id.mDeclaration = "Built-in function";
		d.mIdentifiers.emplace(k, id);
	}
	d.mCommentStart = "/*";
	d.mCommentEnd = "*/";
	d.mSingleLineComment = "//";
	return d;
}

// The order decides, as the first match wins. Strings come before words, or the L of L"x" would be
// taken for an identifier. Numbers come before punctuation, so the sign in -1 stays with its
// digit.
Definition WithShaderPatterns(Definition d) {
	d.mTokenRegexStrings = {
		{ kPreprocessorPattern, PI::Preprocessor },
		{ kStringPattern, PI::String },
		{ kCharPattern, PI::CharLiteral },
		{ kFloatPattern, PI::Number },
		{ kIntegerPattern, PI::Number },
		{ kOctalPattern, PI::Number },
		{ kHexPattern, PI::Number },
		{ kWordPattern, PI::Identifier },
		{ kPunctuationPattern, PI::Punctuation },
	};
	return d;
}

} // namespace

// Takes the longest run of ASCII letters, digits and underscores that does not begin with a digit:
// "foo2(" gives foo2. A byte of a multi-byte character ends the run.
bool TextEditor::TokenizeCStyleIdentifier(const char *inBegin, const char *inEnd, const char *&outBegin,
	const char *&outEnd) {
	const char *p = inBegin;
	if (p < inEnd && (IsAlpha(*p) || *p == '_')) {
		p++;
		while (p < inEnd && (IsAlpha(*p) || IsDigit(*p) || *p == '_')) {
			p++;
		}
		outBegin = inBegin;
		outEnd = p;
		return true;
	}
	return false;
}

// Reads an optional sign, digits, then a fraction, hexadecimal or binary part, an exponent and a
// suffix. "1.5e-3f" and "0x1Fu" are each one token. At least one digit has to come before the
// point, so ".5" is refused, and so is a sign alone.
bool TextEditor::TokenizeCStyleNumber(const char *inBegin, const char *inEnd, const char *&outBegin,
	const char *&outEnd) {
	const char *p = inBegin;
	if (p >= inEnd) {
		return false;
	}
	const bool startsWithNumber = IsDigit(*p);
	if (*p != '+' && *p != '-' && !startsWithNumber) {
		return false;
	}
	p++;
	bool hasNumber = startsWithNumber;
	while (p < inEnd && IsDigit(*p)) {
		hasNumber = true;
		p++;
	}
	if (!hasNumber) {
		return false;
	}
	bool isFloat = false;
	bool isHex = false;
	bool isBinary = false;
	if (p < inEnd) {
		if (*p == '.') {
			isFloat = true;
			p++;
			while (p < inEnd && IsDigit(*p)) {
				p++;
			}
		} else if (*p == 'x' || *p == 'X') {
			isHex = true;
			p++;
			while (p < inEnd && (IsDigit(*p) || (*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F'))) {
				p++;
			}
		} else if (*p == 'b' || *p == 'B') {
			isBinary = true;
			p++;
			while (p < inEnd && (*p == '0' || *p == '1')) {
				p++;
			}
		}
	}
	// Hexadecimal and binary numbers skip this part; in the former, e and f are digits and were
	// already read.
	if (!isHex && !isBinary) {
		if (p < inEnd && (*p == 'e' || *p == 'E')) {
			isFloat = true;
			p++;
			if (p < inEnd && (*p == '+' || *p == '-')) {
				p++;
			}
			bool hasDigits = false;
			while (p < inEnd && IsDigit(*p)) {
				hasDigits = true;
				p++;
			}
			// An exponent needs digits, so "1e" and "1e+" are not accepted as numbers.
			if (!hasDigits) {
				return false;
			}
		}
		if (p < inEnd && *p == 'f') {
			p++;
		}
	}
	// The integer suffixes are read in any mix and number, but not after a fraction or an
	// exponent.
	if (!isFloat) {
		while (p < inEnd && (*p == 'u' || *p == 'U' || *p == 'l' || *p == 'L')) {
			p++;
		}
	}
	outBegin = inBegin;
	outEnd = p;
	return true;
}

const TextEditor::LanguageDefinition &TextEditor::LanguageDefinition::CPlusPlus() {
	// Built on the first call and kept for the rest of the program, so the returned reference
	// stays valid. The tokenizer function replaces the patterns, which also earns this language
	// the larger colouring slice per frame.
	static const Definition def = [] {
		Definition d = Build("C++", kCppKeywords, kCppIdentifiers);
		d.mTokenize = TokenizeCStyle;
		return d;
	}();
	return def;
}

const TextEditor::LanguageDefinition &TextEditor::LanguageDefinition::C() {
	static const Definition def = [] {
		Definition d = Build("C", kCKeywords, kCIdentifiers);
		d.mTokenize = TokenizeCStyle;
		return d;
	}();
	return def;
}

// The language a new editor starts with. Having patterns and no tokenizer function, it is coloured
// 10 lines a frame.
const TextEditor::LanguageDefinition &TextEditor::LanguageDefinition::HLSL() {
	static const Definition def = WithShaderPatterns(Build("HLSL", kHlslKeywords, kHlslIdentifiers));
	return def;
}

const TextEditor::LanguageDefinition &TextEditor::LanguageDefinition::GLSL() {
	// Built from the C word tables with the same patterns as HLSL.
	static const Definition def = WithShaderPatterns(Build("GLSL", kCKeywords, kCIdentifiers));
	return def;
}

const TextEditor::LanguageDefinition &TextEditor::LanguageDefinition::AngelScript() {
	static const Definition def = [] {
		Definition d = Build("AngelScript", kAngelKeywords, kAngelIdentifiers);
		// Has no preprocessor pattern, and a character in single quotes gets the string colour.
		d.mTokenRegexStrings = {
			{ kStringPattern, PI::String },
			{ kCharPattern, PI::String },
			{ kFloatPattern, PI::Number },
			{ kIntegerPattern, PI::Number },
			{ kOctalPattern, PI::Number },
			{ kHexPattern, PI::Number },
			{ kWordPattern, PI::Identifier },
			{ kPunctuationPattern, PI::Punctuation },
		};
		return d;
	}();
	return def;
}

const TextEditor::LanguageDefinition &TextEditor::LanguageDefinition::SQL() {
	static const Definition def = [] {
		Definition d = Build("SQL", kSqlKeywords, kSqlIdentifiers);
		// Text in single quotes may have any length here, so the quoted pattern takes the place of
		// the one for single characters.
		d.mTokenRegexStrings = {
			{ kStringPattern, PI::String },
			{ kQuotedPattern, PI::String },
			{ kFloatPattern, PI::Number },
			{ kIntegerPattern, PI::Number },
			{ kOctalPattern, PI::Number },
			{ kHexPattern, PI::Number },
			{ kWordPattern, PI::Identifier },
			{ kPunctuationPattern, PI::Punctuation },
		};
		// Makes SetLanguageDefinition fold the word sets to upper case and ColorizeRange fold each
		// identifier, so select and SELECT are both keywords. Without automatic indentation, Enter
		// starts the new line with no copied blanks.
		d.mCaseSensitive = false;
		d.mAutoIndentation = false;
		return d;
	}();
	return def;
}

const TextEditor::LanguageDefinition &TextEditor::LanguageDefinition::Lua() {
	static const Definition def = [] {
		Definition d = Build("Lua", kLuaKeywords, kLuaIdentifiers);
		// The hexadecimal pattern stands before the others for numbers. The float pattern would
		// otherwise match the 0 of 0x1F and leave x1F to the word pattern.
		d.mTokenRegexStrings = {
			{ kStringPattern, PI::String },
			{ kQuotedPattern, PI::String },
			{ kHexPattern, PI::Number },
			{ kFloatPattern, PI::Number },
			{ kIntegerPattern, PI::Number },
			{ kWordPattern, PI::Identifier },
			{ kPunctuationPattern, PI::Punctuation },
		};
		d.mCommentStart = "--[[";
		d.mCommentEnd = "]]";
		d.mSingleLineComment = "--";
		d.mAutoIndentation = false;
		return d;
	}();
	return def;
}
