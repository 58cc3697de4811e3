// The edit field of the console prompt and the terminal line; see EditField.h.
//
// [SECTION] Clipboard
// [SECTION] Text editing
// [SECTION] Completion
// [SECTION] Drawing

#include "framework/EditField.h"

#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "framework/StandIns.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"

// Holds one line of text with its cursor, scroll and completion state, and edits, completes and
// draws it. Keys enter through KeyDownEvent and characters through CharEvent; both can reach
// Paste, which feeds the clipboard to CharacterInput one character at a time. A completion
// callback receives only a string, so AutoComplete copies the field's state into this global
// before an enumeration and back after one that changes it. In that state, length tells how much
// of the buffer counts as typed; what lies behind it is a suggestion that ClearAutoComplete cuts
// off.
autoComplete_t globalAutoComplete;

// Control codes the platform sends for Ctrl+letter.
static const int CTRL_A = 1;
static const int CTRL_C = 3;
static const int CTRL_E = 5;
static const int CTRL_V = 22;

// [SECTION] Clipboard

namespace {
class zxSystemClipboard : public zxClipboard {
public:
	char *Get() override { return Sys_GetClipboardData(); }
	void Free(char *text) override { Sys_FreeClipboardData(text); }
	void Set(const char *text) override { Sys_SetClipboardData(text); }
};
zxSystemClipboard systemClipboard;
} // namespace

// Copying, cutting and pasting all go through this pointer, so another clipboard can take the
// system's place. It is used without a check and must not be null.
zxClipboard *editFieldClipboard = &systemClipboard;

// [SECTION] Text editing

zxEditField::zxEditField() {
	widthInChars = 0;
	// Clear resets only the length and the valid flag, so the other members get their first values
	// here.
	memset(&autoComplete, 0, sizeof(autoComplete));
	Clear();
}

void zxEditField::Clear() {
	buffer[0] = '\0';
	cursor = 0;
	scroll = 0;
	autoComplete.length = 0;
	autoComplete.valid = false;
}

void zxEditField::SetCursor(int c) {
	const int len = (int)strlen(buffer);
	cursor = c < 0 ? 0 : (c > len ? len : c);
}

void zxEditField::SetBuffer(const char *text) {
	Clear();
	// A null text counts as empty, and a text too long for the buffer is cut to fit.
	zxStr::Copynz(buffer, text ? text : "", sizeof(buffer));
	cursor = (int)strlen(buffer);
}

// With "map test" in the buffer and a length of 5, this leaves "map t" and pulls a cursor beyond 5
// back to 5. A length of 0, or one greater than the text, cuts nothing.
void zxEditField::ClearAutoComplete() {
	if (autoComplete.length > 0 && autoComplete.length <= (int)strlen(buffer)) {
		buffer[autoComplete.length] = '\0';
		if (cursor > autoComplete.length) {
			cursor = autoComplete.length;
		}
	}
	autoComplete.length = 0;
	autoComplete.valid = false;
}

void zxEditField::CharEvent(int ch) {
	if (ch == CTRL_V) {
		Paste();
		return;
	}
	// As a character code Ctrl+C empties the line; copying is done by the 'c' case of
	// KeyDownEvent.
	if (ch == CTRL_C) {
		Clear();
		return;
	}
	CharacterInput(ch);
}

void zxEditField::CharacterInput(int ch) {
	const int len = (int)strlen(buffer);
	if (ch == 8 || ch == 127) {
		if (cursor > 0) {
			// The count includes the NUL: in "abcd" with the cursor at 2, three bytes move down
			// and leave "acd".
			memmove(buffer + cursor - 1, buffer + cursor, len + 1 - cursor);
			cursor--;
			if (cursor < scroll) {
				scroll--;
			}
		}
		return;
	}
	if (ch == CTRL_A) {
		cursor = 0;
		scroll = 0;
		return;
	}
	if (ch == CTRL_E) {
		cursor = len;
		scroll = cursor - widthInChars;
		return;
	}
	// A code past 255 is no character: stored as a char it would end the text short of
	// the cursor.
	if (ch < 32 || ch > 255) {
		return;
	}
	if (zxKeyInput::GetOverstrikeMode()) {
		// Overstriking lengthens the text only at its end, so the cursor is the limit here, while
		// inserting is limited by the length. Both keep the last byte free for the NUL.
		if (cursor == MAX_EDIT_LINE - 1) {
			return;
		}
		buffer[cursor] = (char)ch;
	} else {
		if (len == MAX_EDIT_LINE - 1) {
			return;
		}
		memmove(buffer + cursor + 1, buffer + cursor, len + 1 - cursor);
		buffer[cursor] = (char)ch;
	}
	cursor++;
	if (cursor >= widthInChars) {
		scroll++;
	}
	// Needed after overstriking at the end of the text, where the new character replaced the NUL.
	// Inserting has already moved the NUL along.
	if (cursor == len + 1) {
		buffer[cursor] = '\0';
	}
}

// A code 22 inside the pasted text would paste again from inside this paste without end:
// it is dropped like the other control codes.
void zxEditField::Paste() {
	char *text = editFieldClipboard->Get();
	if (!text) {
		return;
	}
	for (const char *p = text; *p; p++) {
		// Where char is signed, a code above 127 would turn negative without the cast, and
		// CharacterInput would drop it.
		const int ch = (unsigned char)*p;
		if (ch == CTRL_V) {
			continue;
		}
		// Discards everything before it, the text typed before the paste included.
		if (ch == CTRL_C) {
			Clear();
			continue;
		}
		CharacterInput(ch);
	}
	editFieldClipboard->Free(text);
}

// Where Ctrl+Right goes: over the word at the cursor, then over the spaces after it.
int zxEditField::WordEndForward() const {
	const int len = (int)strlen(buffer);
	int c = cursor;
	while (c < len && buffer[c] != ' ') {
		c++;
	}
	while (c < len && buffer[c] == ' ') {
		c++;
	}
	return c;
}

// Where Ctrl+Left goes: back over the spaces before the cursor, then over the word.
int zxEditField::WordStartBackward() const {
	int c = cursor;
	while (c > 0 && buffer[c - 1] == ' ') {
		c--;
	}
	while (c > 0 && buffer[c - 1] != ' ') {
		c--;
	}
	return c;
}

// Takes the characters from `from` up to but not including `to`. The cursor is left alone, so a
// caller that cuts text before the cursor must move it afterwards. An empty range leaves the
// clipboard as it was.
void zxEditField::CutToClipboard(int from, int to) {
	if (to <= from) {
		return;
	}
	char removed[MAX_EDIT_LINE];
	zxStr::Copynz(removed, buffer + from, to - from + 1);
	editFieldClipboard->Set(removed);
	memmove(buffer + from, buffer + to, strlen(buffer + to) + 1);
}

// Only scrolls to the right, putting the cursor in the last column: with a width of 10, scroll 0
// and cursor 12, scroll becomes 3. Moves to the left set the scroll themselves.
void zxEditField::ScrollToCursor() {
	if (cursor >= scroll + widthInChars) {
		scroll = cursor - widthInChars + 1;
	}
}

static int KeyLower(int key) {
	return (key >= 'A' && key <= 'Z') ? key - 'A' + 'a' : key;
}

// The keys handled first return on their own and decide what becomes of a suggestion. The
// remaining ones, modifiers excepted, drop it before the Ctrl commands run, so those work on typed
// text only.
void zxEditField::KeyDownEvent(int key) {
	const int len = (int)strlen(buffer);
	const bool ctrl = zxKeyInput::IsDown(K_CTRL);
	const int lower = KeyLower(key);

	// Must precede the plain K_INS test, which would toggle overstrike mode instead of pasting.
	if ((key == K_INS || key == K_KP_INS) && zxKeyInput::IsDown(K_SHIFT)) {
		ClearAutoComplete();
		Paste();
		return;
	}
	if (key == K_DEL) {
		// With a suggestion showing, the key removes that and no typed character.
		if (autoComplete.length) {
			ClearAutoComplete();
		} else if (cursor < len) {
			memmove(buffer + cursor, buffer + cursor + 1, len - cursor);
		}
		return;
	}
	if (key == K_RIGHTARROW) {
		cursor = ctrl ? WordEndForward() : cursor + 1;
		if (cursor > len) {
			cursor = len;
		}
		ScrollToCursor();
		// Text the cursor has passed counts as typed, so the next key that drops the suggestion
		// cuts at the cursor.
		if (autoComplete.length > 0) {
			autoComplete.length = cursor;
		}
		return;
	}
	if (key == K_LEFTARROW) {
		cursor = ctrl ? WordStartBackward() : cursor - 1;
		if (cursor < 0) {
			cursor = 0;
		}
		if (cursor < scroll) {
			scroll = cursor;
		}
		// Going left hands letters back to the suggestion, so the next dropping key cuts from the
		// cursor on. At cursor 0 the length becomes 0 and the whole text is kept.
		if (autoComplete.length) {
			autoComplete.length = cursor;
		}
		return;
	}
	if (key == K_HOME || (ctrl && lower == 'a')) {
		cursor = 0;
		scroll = 0;
		if (autoComplete.length) {
			autoComplete.length = 0;
			autoComplete.valid = false;
		}
		return;
	}
	if (key == K_END || (ctrl && lower == 'e')) {
		cursor = len;
		if (cursor >= scroll + widthInChars) {
			scroll = len - widthInChars + 1;
		}
		// Accepts the whole suggestion as typed; with valid cleared, the next completion starts
		// afresh from the full line.
		if (autoComplete.length) {
			autoComplete.length = len;
			autoComplete.valid = false;
		}
		return;
	}
	if (key == K_INS) {
		zxKeyInput::SetOverstrikeMode(!zxKeyInput::GetOverstrikeMode());
		return;
	}

	// Holding a modifier keeps a suggestion; any other key drops it.
	if (key != K_CAPSLOCK && key != K_ALT && key != K_CTRL && key != K_SHIFT && key != K_RIGHT_CTRL &&
		key != K_RIGHT_SHIFT) {
		ClearAutoComplete();
	}
	if (!ctrl) {
		return;
	}
	// Measured again, since dropping a suggestion may have shortened the text.
	const int textLen = (int)strlen(buffer);
	switch (lower) {
	case 'c':
		if (textLen) {
			editFieldClipboard->Set(buffer);
		}
		break;
	case 'd':
		// The cut lies behind the cursor, so the cursor stays where it is.
		CutToClipboard(cursor, WordEndForward());
		break;
	case 'k':
		CutToClipboard(cursor, textLen);
		break;
	case 't':
		// Swaps the characters on both sides of the cursor: "abcd" with the cursor at 2 becomes
		// "acbd" with the cursor at 3. At the end of the text the swap would move the NUL into the
		// line, so nothing happens there.
		if (cursor > 0 && cursor < textLen) {
			const char c = buffer[cursor - 1];
			buffer[cursor - 1] = buffer[cursor];
			buffer[cursor] = c;
			cursor++;
			ScrollToCursor();
		}
		break;
	case 'u':
		if (cursor > 0) {
			CutToClipboard(0, cursor);
			cursor = 0;
			scroll = 0;
		}
		break;
	case 'v':
		Paste();
		break;
	case 'w':
		if (cursor > 0) {
			const int start = WordStartBackward();
			CutToClipboard(start, cursor);
			cursor = start;
			if (scroll > cursor) {
				scroll = cursor;
			}
		}
		break;
	case 'x':
		if (textLen) {
			editFieldClipboard->Set(buffer);
			buffer[0] = '\0';
			cursor = 0;
			scroll = 0;
		}
		break;
	case 'z':
		if (textLen) {
			buffer[0] = '\0';
			cursor = 0;
			scroll = 0;
		}
		break;
	default:
		break;
	}
}

// [SECTION] Completion

static bool StartsWithNoCase(const char *s, const char *prefix) {
	return zxStr::Icmpn(s, prefix, (int)strlen(prefix)) == 0;
}

// Counts the candidates and keeps the part they all share, with the first one's letters.
static void FindMatches(const char *s) {
	if (!StartsWithNoCase(s, globalAutoComplete.completionString)) {
		return;
	}
	globalAutoComplete.matchCount++;
	if (globalAutoComplete.matchCount == 1) {
		zxStr::Copynz(globalAutoComplete.currentMatch, s, sizeof(globalAutoComplete.currentMatch));
		return;
	}
	char *match = globalAutoComplete.currentMatch;
	// "com_logDemos" followed by "com_preloadDemos" leaves "com_". When s is the shorter one, its
	// NUL differs from the letter in match, so the loop stops there and never reads past s.
	for (int i = 0; match[i]; i++) {
		if (zxStr::ToLower(match[i]) != zxStr::ToLower(s[i])) {
			match[i] = '\0';
			break;
		}
	}
}

static void FindIndexMatch(const char *s) {
	if (!StartsWithNoCase(s, globalAutoComplete.completionString)) {
		return;
	}
	// Counts each matching candidate and keeps the one whose number equals matchIndex, so stepping
	// through them relies on the enumerations giving the same order every time.
	if (globalAutoComplete.findMatchIndex == globalAutoComplete.matchIndex) {
		zxStr::Copynz(globalAutoComplete.currentMatch, s, sizeof(globalAutoComplete.currentMatch));
	}
	globalAutoComplete.findMatchIndex++;
}

static void PrintMatches(const char *s) {
	// Compares with the part shared by all matches, which may be longer than what the user typed.
	if (StartsWithNoCase(s, globalAutoComplete.currentMatch)) {
		common->Printf("    %s\n", s);
	}
}

static void PrintCvarMatches(const char *s) {
	if (StartsWithNoCase(s, globalAutoComplete.currentMatch)) {
		common->Printf("    %s^7 = \"%s\"\n", s, cvarSystem->GetCVarString(s));
	}
}

// The four enumerations of every completion: command names, command arguments, variable
// names and variable arguments.
static void EnumerateCandidates(void (*names)(const char *), void (*cvarNames)(const char *),
								void (*arguments)(const char *)) {
	cmdSystem->CommandCompletion(names);
	cmdSystem->ArgCompletion(globalAutoComplete.completionString, arguments);
	cvarSystem->CommandCompletion(cvarNames);
	cvarSystem->ArgCompletion(globalAutoComplete.completionString, arguments);
}

// The first call extends the line to the part its candidates share and prints them. While that
// result stays valid, each further call puts the next whole candidate into the buffer.
void zxEditField::AutoComplete() {
	if (autoComplete.valid) {
		if (autoComplete.matchCount == 1) {
			return;
		}
		autoComplete.findMatchIndex = 0;
		// Raised before use, so with three matches the repeated calls show numbers 1, 2, 0 and
		// then 1 again.
		if (++autoComplete.matchIndex >= autoComplete.matchCount) {
			autoComplete.matchIndex = 0;
		}
		globalAutoComplete = autoComplete;
		EnumerateCandidates(FindIndexMatch, FindIndexMatch, FindIndexMatch);
		autoComplete = globalAutoComplete;
		zxStr::Copynz(buffer, autoComplete.currentMatch, sizeof(buffer));
		const int len = (int)strlen(buffer);
		if (autoComplete.length > len) {
			autoComplete.length = len;
		}
		// The cursor stays at the end of the typed part, and the rest of the candidate stands
		// behind it as a suggestion.
		cursor = autoComplete.length;
		return;
	}

	zxCmdArgs args;
	args.TokenizeString(buffer, false);
	char argText[MAX_EDIT_LINE];
	// The first pass looks for the command or variable name alone; the arguments wait in argText.
	zxStr::Copynz(autoComplete.completionString, args.Argv(0), sizeof(autoComplete.completionString));
	zxStr::Copynz(argText, args.Args(1, -1, false), sizeof(argText));
	autoComplete.matchCount = 0;
	autoComplete.matchIndex = 0;
	autoComplete.currentMatch[0] = '\0';
	if (!autoComplete.completionString[0]) {
		return;
	}

	globalAutoComplete = autoComplete;
	cmdSystem->CommandCompletion(FindMatches);
	cvarSystem->CommandCompletion(FindMatches);
	autoComplete = globalAutoComplete;
	if (autoComplete.matchCount == 0) {
		return;
	}

	// A single name, or any argument text, leads to a second pass over arguments. For "map te" the
	// string to complete becomes "map te" again, now as name, space and argument.
	if (autoComplete.matchCount == 1 || argText[0]) {
		zxStr::Append(autoComplete.completionString, sizeof(autoComplete.completionString), " ");
		zxStr::Append(autoComplete.completionString, sizeof(autoComplete.completionString), argText);
		// With the count back at 0, the first argument candidate overwrites currentMatch. If there
		// is none, currentMatch still holds the name from the first pass, which the fallback below
		// builds on.
		autoComplete.matchCount = 0;
		globalAutoComplete = autoComplete;
		cmdSystem->ArgCompletion(globalAutoComplete.completionString, FindMatches);
		cvarSystem->ArgCompletion(globalAutoComplete.completionString, FindMatches);
		autoComplete = globalAutoComplete;
		zxStr::Copynz(buffer, autoComplete.currentMatch, sizeof(buffer));
		if (autoComplete.matchCount == 0) {
			// No argument candidates: the name stays with what followed it.
			zxStr::Append(buffer, sizeof(buffer), " ");
			zxStr::Append(buffer, sizeof(buffer), argText);
			cursor = (int)strlen(buffer);
			return;
		}
	} else {
		zxStr::Copynz(buffer, autoComplete.currentMatch, sizeof(buffer));
	}

	cursor = (int)strlen(buffer);
	autoComplete.length = cursor;
	// A single match leaves nothing to step through, so the next call completes the new line from
	// the start.
	autoComplete.valid = autoComplete.matchCount != 1;
	common->Printf("]%s\n", buffer);

	globalAutoComplete = autoComplete;
	EnumerateCandidates(PrintMatches, PrintCvarMatches, PrintMatches);
}

// [SECTION] Drawing

static bool IsColorEscape(const char *s) {
	// An escape is two characters long; the escape character at the end of the text or before a
	// space is ordinary text.
	return s[0] == C_COLOR_ESCAPE && s[1] != '\0' && s[1] != ' ';
}

void zxEditField::Draw(int x, int y, int width, bool showCursor, const zxMaterial *material) {
	if (!renderSystem) {
		return;
	}
	// One more than the text, which leaves a column for a cursor standing behind the last
	// character.
	const int size = (int)strlen(buffer) + 1;
	int prestep;
	if (size <= widthInChars) {
		prestep = 0;
	} else {
		prestep = scroll;
		// Keeps the field filled to its right edge: with size 30, width 20 and scroll 15, drawing
		// starts at 10.
		if (prestep + widthInChars > size) {
			prestep = size - widthInChars;
			scroll = prestep;
		}
		// Ctrl+E on a text shorter than the field leaves the scroll negative; drawing
		// must still start inside the text.
		if (prestep < 0) {
			prestep = 0;
			scroll = 0;
		}
		// Never start inside a colour escape.
		if (IsColorEscape(buffer + prestep)) {
			prestep += 2;
		}
		// The start may also fall on an escape's second character, which would then show up as
		// text.
		if (prestep > 0 && buffer[prestep - 1] == C_COLOR_ESCAPE && buffer[prestep] != '\0' &&
			buffer[prestep] != ' ') {
			prestep++;
		}
		if (prestep > size) {
			prestep = size;
		}
	}

	int drawLen = widthInChars;
	if (drawLen > size - prestep) {
		drawLen = size - prestep;
	}
	if (drawLen >= MAX_EDIT_LINE) {
		common->Error("drawLen >= MAX_EDIT_LINE");
	}
	char str[MAX_EDIT_LINE];
	if (drawLen < 0) {
		drawLen = 0;
	}
	memcpy(str, buffer + prestep, drawLen);
	str[drawLen] = '\0';

	renderSystem->DrawSmallStringExt(x, y, str, colorWhite, false, false, 0, material);

	// The bit changes every 16 tics, which makes the cursor blink.
	if (!showCursor || (com_ticNumber & 16)) {
		return;
	}
	const int cursorChar = zxKeyInput::GetOverstrikeMode() ? 11 : 10;
	// Escapes take no room on screen.
	int escapes = 0;
	const int shown = cursor - prestep;
	for (int i = 0; i < shown && str[i]; i++) {
		if (IsColorEscape(str + i)) {
			escapes++;
			i++;
		}
	}
	// Each escape before the cursor takes two characters off the column: in "^1ab" with the cursor
	// at 4 and no scroll, the cursor is drawn in column 2.
	renderSystem->DrawSmallChar(x + (cursor - prestep - 2 * escapes) * SMALLCHAR_WIDTH, y, cursorChar, material);
}
