#ifndef NORV_FRAMEWORK_EDITFIELD_H
#define NORV_FRAMEWORK_EDITFIELD_H

// The single-line text editor of the console prompt and of the terminal line: up to 255
// characters with a cursor and a horizontal scroll, the editing keys with a set of Ctrl
// combinations over a clipboard, a blinking cursor when drawn, and Tab completion of
// command names, variable names and command arguments, listed on the console and cycled
// through on further presses.

class zxMaterial;

const int MAX_EDIT_LINE = 256;

struct autoComplete_t {
	bool valid;                           // several candidates are on show and Tab cycles
	int length;                           // text typed or accepted; the rest is a suggestion
	char completionString[MAX_EDIT_LINE]; // what the candidates must start with
	char currentMatch[MAX_EDIT_LINE];     // the common prefix, or the chosen candidate
	int matchCount;
	int matchIndex;     // candidate shown while cycling
	int findMatchIndex; // enumeration counter while cycling
};

// The completion callbacks are plain functions without context: a field copies its state
// here before an enumeration and back afterwards. Main thread only.
extern autoComplete_t globalAutoComplete;

// Where the fields' clipboard lives: the platform's (SDL's) unless a test replaces it.
class zxClipboard {
public:
	virtual ~zxClipboard() {}
	// Null when the clipboard holds no text; a text is released with Free.
	virtual char *Get() = 0;
	virtual void Free(char *text) = 0;
	virtual void Set(const char *text) = 0;
};

extern zxClipboard *editFieldClipboard;

class zxEditField {
public:
	zxEditField();

	void Clear();
	void SetWidthInChars(int w) { widthInChars = w; }
	// Kept within the text.
	void SetCursor(int c);
	int GetCursor() const { return cursor; }
	// Drops an unaccepted suggestion: the text is cut back to the completion length.
	void ClearAutoComplete();
	int GetAutoCompleteLength() const { return autoComplete.length; }
	void AutoComplete();
	void CharEvent(int ch);
	void KeyDownEvent(int key);
	void Paste();
	char *GetBuffer() { return buffer; }
	const char *GetBuffer() const { return buffer; }
	// width is not used: widthInChars characters are shown.
	void Draw(int x, int y, int width, bool showCursor, const zxMaterial *material);
	void SetBuffer(const char *text);

private:
	// A typed or pasted character after the Ctrl+V and Ctrl+C codes are taken out.
	void CharacterInput(int ch);
	int WordEndForward() const;
	int WordStartBackward() const;
	// Puts buffer[from, to) on the clipboard when it is not empty, then removes it.
	void CutToClipboard(int from, int to);
	void ScrollToCursor();

	int cursor;
	int scroll;
	int widthInChars;
	char buffer[MAX_EDIT_LINE];
	autoComplete_t autoComplete;
};

#endif
