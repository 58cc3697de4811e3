/*
 * Keeps the document as a vector of lines of glyphs, with each glyph carrying its own colour
 * index, so the colouring lives beside the text it colours. Callers address text by line and
 * display column; private helpers turn columns into glyph indices and back, because tabs and
 * multi-byte characters make the two differ. The inline option setters only store a value for
 * later use, whereas changes to text, cursor, palette and language go through out-of-line methods.
 * An edit is described by an undo record of texts and positions, which is replayed against the
 * editor it is handed.
 */
#ifndef NORV_LIBS_TEXTEDITOR_TEXTEDITOR_H
#define NORV_LIBS_TEXTEDITOR_TEXTEDITOR_H

// The multi-line, syntax-colouring text editor widget, drawn with Dear ImGui inside the
// caller's current window. It owns its text (lines of one-byte glyphs of UTF-8), the cursor
// and selection, an undo history with a saved mark, an incremental colouriser driven by a
// language definition, and its keyboard and mouse handling. Main thread only.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The four callbacks are plain function pointers, so a lambda with captures does not fit; any
// state has to travel through data, which is registered once with SetHandlers.
typedef void (*textEditKeyPress_t)(void *data, bool ctrl, bool shift, bool alt, int character);
typedef bool (*textEditKeyDown_t)(void *data);
typedef bool (*textEditMouseButtonDown_t)(void *data);
// The callback fills a buffer it is given and does not own; what it writes, terminator included,
// has to fit in bufferSize bytes.
typedef bool (*textEditGetToolTip_t)(void *data, const char *word, char *buffer, int bufferSize);

class TextEditor {
public:
	// The values double as indices into Palette, running from 0 without gaps. Max must stay last
	// because it is the array's size: Default is 0, CurrentLineEdge is 20, so Max is 21. A colour
	// added in the middle shifts those after it, and every palette table listed in this order has
	// to follow.
	enum class PaletteIndex : uint32_t {
		Default,
		Keyword,
		Number,
		String,
		CharLiteral,
		Punctuation,
		Preprocessor,
		Identifier,
		KnownIdentifier,
		PreprocIdentifier,
		Comment,
		MultiLineComment,
		Background,
		Cursor,
		Selection,
		ErrorMarker,
		Breakpoint,
		LineNumber,
		CurrentLineFill,
		CurrentLineFillInactive,
		CurrentLineEdge,
		Max
	};

	enum class SelectionMode { Normal = 0, Word = 1, Line = 2 };

	// A position between glyphs: the line and the display column (a UTF-8 character is one
	// column, a tab runs to the next tab stop).
	struct Coordinates {
		int32_t mLine = 0;
		int32_t mColumn = 0;
		Coordinates() = default;
		Coordinates(int32_t line, int32_t column) : mLine(line), mColumn(column) {}
		bool operator==(const Coordinates &o) const { return mLine == o.mLine && mColumn == o.mColumn; }
		bool operator!=(const Coordinates &o) const { return !(*this == o); }
		// The line decides and the column only breaks ties: (2, 9) < (3, 0) and (3, 0) < (3, 4).
		// The other three orderings are derived from this one, so they cannot disagree with it.
		bool operator<(const Coordinates &o) const {
			return mLine != o.mLine ? mLine < o.mLine : mColumn < o.mColumn;
		}
		bool operator>(const Coordinates &o) const { return o < *this; }
		bool operator<=(const Coordinates &o) const { return !(o < *this); }
		bool operator>=(const Coordinates &o) const { return !(*this < o); }
	};

	// The name itself is not stored here: it is the key under which Identifiers holds this value.
	struct Identifier {
		Coordinates mLocation;
		std::string mDeclaration;
	};

	typedef std::string String;
	typedef std::unordered_map<std::string, Identifier> Identifiers;
	typedef std::unordered_set<std::string> Keywords;
	// One string for each key, so two messages for the same line have to be joined by the caller.
	typedef std::map<int, std::string> ErrorMarkers;
	typedef std::unordered_set<int> Breakpoints;
	// An enum class does not convert to an integer by itself, so an index into this array needs a
	// cast, as the size does here.
	typedef std::array<ImU32, static_cast<unsigned>(PaletteIndex::Max)> Palette;
	typedef uint8_t Char;

	// One byte of text, not one character: "é" in UTF-8 takes two glyphs but one column, while a
	// tab is one glyph that may span several columns. Glyph indices and columns are therefore
	// different units and must not be mixed.
	struct Glyph {
		Char mChar;
		PaletteIndex mColorIndex = PaletteIndex::Default;
		bool mComment : 1;
		bool mMultiLineComment : 1;
		bool mPreprocessor : 1;
		// The flags are set here because a bit-field cannot have a default initialiser before
		// C++20. A new glyph starts outside comments and preprocessor text.
		Glyph(Char c, PaletteIndex colorIndex)
			: mChar(c), mColorIndex(colorIndex), mComment(false), mMultiLineComment(false), mPreprocessor(false) {}
	};

	typedef std::vector<Glyph> Line;
	typedef std::vector<Line> Lines;

	struct LanguageDefinition {
		typedef std::pair<std::string, PaletteIndex> TokenRegexString;
		typedef std::vector<TokenRegexString> TokenRegexStrings;
		// The token comes back through the references: where it begins, where it ends and its
		// colour. Being a plain function pointer, the callback cannot carry state of its own.
		typedef bool (*TokenizeCallback)(const char *inBegin, const char *inEnd, const char *&outBegin,
			const char *&outEnd, PaletteIndex &paletteIndex);

		std::string mName;
		Keywords mKeywords;
		Identifiers mIdentifiers;
		Identifiers mPreprocIdentifiers;
		std::string mCommentStart, mCommentEnd, mSingleLineComment;
		char mPreprocChar = '#';
		bool mAutoIndentation = true;
		// Null unless a language supplies one, so it has to be tested before a call.
		TokenizeCallback mTokenize = nullptr;
		// These are pattern sources. The editor keeps std::regex objects apart from them in
		// mRegexList, so editing a string in a definition does not by itself alter a compiled
		// pattern.
		TokenRegexStrings mTokenRegexStrings;
		bool mCaseSensitive = true;

		// The definitions come back as const references: for a variant, copy one, alter the copy
		// and pass that to SetLanguageDefinition.
		static const LanguageDefinition &CPlusPlus();
		static const LanguageDefinition &HLSL();
		static const LanguageDefinition &GLSL();
		static const LanguageDefinition &C();
		static const LanguageDefinition &SQL();
		static const LanguageDefinition &AngelScript();
		static const LanguageDefinition &Lua();
	};

	TextEditor();
	~TextEditor();

	void SetLanguageDefinition(const LanguageDefinition &definition);
	// Refers to the editor's own member, so the reference must not outlive the editor.
	const LanguageDefinition &GetLanguageDefinition() const { return mLanguageDefinition; }

	// Returns mPaletteBase, not mPalette; the editor keeps the two as separate tables.
	const Palette &GetPalette() const { return mPaletteBase; }
	void SetPalette(const Palette &value);

	// Replaces the whole set: to add one marker, a caller passes the existing ones along with it.
	void SetErrorMarkers(const ErrorMarkers &markers) { mErrorMarkers = markers; }
	void SetBreakpoints(const Breakpoints &markers) { mBreakpoints = markers; }

	void Render(const char *title, const ImVec2 &size = ImVec2(), bool border = false);
	void SetText(const std::string &text);
	std::string GetText() const;
	void SetTextLines(const std::vector<std::string> &lines);
	std::vector<std::string> GetTextLines() const;
	std::string GetSelectedText() const;
	std::string GetCurrentLineText() const;
	int GetTotalLines() const { return static_cast<int>(mLines.size()); }
	bool IsOverwrite() const { return mOverwrite; }
	// Only raises a flag, so focus does not move within this call.
	void Focus() { mSetFocus = true; }

	void SetReadOnly(bool value) { mReadOnly = value; }
	bool IsReadOnly() const { return mReadOnly; }
	bool IsTextChanged() const { return mTextChanged; }
	bool IsCursorPositionChanged() const { return mCursorPositionChanged; }
	void SetShowLineNumber(bool value) { mShowLineNumber = value; }
	bool IsShowLineNumber() const { return mShowLineNumber; }
	void SetShowCurrentLine(bool value) { mShowCurrentLine = value; }
	bool IsShowCurrentLine() const { return mShowCurrentLine; }
	bool IsColorizerEnabled() const { return mColorizerEnabled; }
	void SetColorizerEnable(bool value) { mColorizerEnabled = value; }

	Coordinates GetCursorPosition() const { return GetActualCursorCoordinates(); }
	void SetCursorPosition(const Coordinates &position);

	void SetHandleMouseInputs(bool value) { mHandleMouseInputs = value; }
	bool IsHandleMouseInputsEnabled() const { return mHandleMouseInputs; }
	void SetHandleKeyboardInputs(bool value) { mHandleKeyboardInputs = value; }
	bool IsHandleKeyboardInputsEnabled() const { return mHandleKeyboardInputs; }
	void SetImGuiChildIgnored(bool value) { mIgnoreImGuiChild = value; }
	bool IsImGuiChildIgnored() const { return mIgnoreImGuiChild; }
	void SetShowWhitespaces(bool value) { mShowWhitespaces = value; }
	bool IsShowingWhitespaces() const { return mShowWhitespaces; }

	// Columns depend on the tab size, so a stored position can point elsewhere after a change: the
	// character behind a leading tab is at column 4 with size 4 and at column 8 with size 8.
	void SetTabSize(int value);
	int GetTabSize() const { return mTabSize; }

	void InsertText(const std::string &value);
	void InsertText(const char *value);

	void MoveUp(int amount = 1, bool select = false);
	void MoveDown(int amount = 1, bool select = false);
	void MoveLeft(int amount = 1, bool select = false, bool wordMode = false);
	void MoveRight(int amount = 1, bool select = false, bool wordMode = false);
	void MoveTop(bool select = false);
	void MoveBottom(bool select = false);
	void MoveHome(bool select = false);
	void MoveEnd(bool select = false);

	void SetSelectionStart(const Coordinates &position);
	void SetSelectionEnd(const Coordinates &position);
	void SetSelection(const Coordinates &start, const Coordinates &end, SelectionMode mode = SelectionMode::Normal);
	void SelectWordUnderCursor();
	void SelectAll();
	bool HasSelection() const;

	void Copy();
	void Cut();
	void Paste();
	void Delete();
	void DeleteSelection();
	void ReplaceSelection(const char *text);
	bool PeekLeftIsWhiteSpace(int amount);

	bool CanUndo() const;
	bool CanRedo() const;
	void Undo(int steps = 1);
	void Redo(int steps = 1);
	int GetUndoIndex() const { return mUndoIndex; }
	int GetUndoBufferSize() const { return static_cast<int>(mUndoBuffer.size()); }

	void MarkSaved();
	void MarkSaved(bool saved);
	void MarkUnsaved();
	bool IsSaved() const { return mSaveState; }

	bool FindNext(const char *text, bool matchCase, bool wholeWords, bool forward);
	int ReplaceAll(const char *text, const char *replacement, bool matchCase, bool wholeWords);
	bool SubstringMatch(const char *text, int length, bool matchCase, bool wholeWords, const Line &line,
		int lineNumber, int index) const;

	std::string GetWordUnderCursor() const;
	std::string GetWordBeforeCursor() const;
	std::string GetWordAt(const Coordinates &coords) const;
	std::string GetText(const Coordinates &start, const Coordinates &end) const;

	// A stored value, not a fresh calculation, so it is as old as the last update of
	// mCursorScreenPos.
	ImVec2 GetCursorScreenCoordinates() const { return mCursorScreenPos; }
	void ProcessInputs() {}

	// One data pointer serves all four handlers. It is held as a raw pointer, so what it points to
	// has to stay valid while the handlers are set.
	void SetHandlers(void *data, textEditKeyPress_t keyPress, textEditKeyDown_t keyDown,
		textEditMouseButtonDown_t mouseButtonDown, textEditGetToolTip_t getToolTip);

	static const Palette &GetDarkPalette();
	static const Palette &GetLightPalette();
	static const Palette &GetRetroBluePalette();

	// The C-style tokenizer's identifier and number steps.
	static bool TokenizeCStyleIdentifier(const char *inBegin, const char *inEnd, const char *&outBegin,
		const char *&outEnd);
	// Has the shape of TokenizeCallback without the colour, which is left to the caller. Being
	// static, it works on any character range without an editor.
	static bool TokenizeCStyleNumber(const char *inBegin, const char *inEnd, const char *&outBegin,
		const char *&outEnd);

private:
	// Building a std::regex is costly, so the compiled patterns are kept, each with the colour for
	// its matches.
	typedef std::vector<std::pair<std::regex, PaletteIndex>> RegexList;

	// A small value meant to be copied whole. An undo record holds two, so that undo and redo can
	// put back cursor and selection as well as text.
	struct EditorState {
		Coordinates mSelectionStart;
		Coordinates mSelectionEnd;
		Coordinates mCursorPosition;
	};

	// Holds no link to an editor, hence the parameter of Undo and Redo. Added and removed text
	// have separate ranges, so one record can describe a replacement: with "cat" typed over "dog",
	// mRemoved is "dog" and mAdded is "cat".
	class UndoRecord {
	public:
		UndoRecord() = default;
		void Undo(TextEditor *editor);
		void Redo(TextEditor *editor);

		std::string mAdded;
		Coordinates mAddedStart;
		Coordinates mAddedEnd;
		std::string mRemoved;
		Coordinates mRemovedStart;
		Coordinates mRemovedEnd;
		EditorState mBefore;
		EditorState mAfter;
	};

	typedef std::vector<UndoRecord> UndoBuffer;

	friend struct TextEditorTestAccess;

	void Colorize(int fromLine = 0, int count = -1);
	void ColorizeRange(int fromLine = 0, int toLine = 0);
	void ColorizeInternal();
	float TextDistanceToLineStart(const Coordinates &from) const;
	void EnsureCursorVisible();
	int GetPageSize() const;
	Coordinates GetActualCursorCoordinates() const;
	Coordinates SanitizeCoordinates(const Coordinates &value) const;
	void Advance(Coordinates &coordinates) const;
	void DeleteRange(const Coordinates &start, const Coordinates &end);
	// The position is a non-const reference, so the insertion can move it; keep a copy if the
	// original place is still needed.
	int InsertTextAt(Coordinates &where, const char *value);
	int InsertTextAt(Coordinates &where, const char *begin, const char *end);
	void AddUndo(UndoRecord &value);
	Coordinates ScreenPosToCoordinates(const ImVec2 &position) const;
	Coordinates FindWordStart(const Coordinates &from) const;
	Coordinates FindWordEnd(const Coordinates &from) const;
	Coordinates FindNextWord(const Coordinates &from) const;
	// Goes from column to glyph index, and GetCharacterColumn goes the other way. With a tab size
	// of 4, a line of one tab and "x" has the "x" at index 1 but column 4.
	int GetCharacterIndex(const Coordinates &coordinates) const;
	int GetCharacterColumn(int line, int index) const;
	int GetLineCharacterCount(int line) const;
	int GetLineMaxColumn(int line) const;
	bool IsOnWordBoundary(const Coordinates &at) const;
	void RemoveLine(int start, int end);
	void RemoveLine(int index);
	// A reference into mLines holds only until lines are next inserted or removed, because the
	// vector may move its elements.
	Line &InsertLine(int index);
	void EnterCharacter(ImWchar character, bool shift);
	void Backspace();
	ImU32 GetGlyphColor(const Glyph &glyph) const;
	void HandleKeyboardInputs();
	void HandleMouseInputs();
	void Render();
	void ComputeCharAdvance();
	void MoveInteractiveEnds(const Coordinates &oldPos, bool select, bool towardStart, const Coordinates &moved);
	// Marker and breakpoint keys follow the lines they belong to.
	void ShiftMarkers(int firstKey, int delta);
	void DropMarkers(int firstKey, int lastKey);

	float mLineSpacing;
	Lines mLines;
	EditorState mState;
	UndoBuffer mUndoBuffer;
	int mUndoIndex;

	int mTabSize;
	bool mOverwrite;
	bool mReadOnly;
	bool mWithinRender;
	bool mScrollToCursor;
	bool mScrollToTop;
	bool mTextChanged;
	bool mColorizerEnabled;
	float mTextStart;
	int mLeftMargin;
	bool mCursorPositionChanged;
	int mColorRangeMin, mColorRangeMax;
	SelectionMode mSelectionMode;
	bool mHandleKeyboardInputs;
	bool mHandleMouseInputs;
	bool mIgnoreImGuiChild;
	bool mShowWhitespaces;

	Palette mPaletteBase;
	Palette mPalette;
	LanguageDefinition mLanguageDefinition;
	RegexList mRegexList;

	bool mCheckComments;
	Breakpoints mBreakpoints;
	ErrorMarkers mErrorMarkers;
	ImVec2 mCharAdvance;
	Coordinates mInteractiveStart, mInteractiveEnd;
	std::string mLineBuffer;
	uint64_t mStartTime;

	float mLastClick;

	bool mSaveState;
	bool mMarkedUnsaved;
	int mUndoIndexFirstEdit;
	int mUndoIndexLastSave;

	void *mKeyPressData;
	textEditKeyPress_t mKeyPressHandler;
	textEditKeyDown_t mKeyDownHandler;
	textEditMouseButtonDown_t mMouseButtonDownHandler;
	textEditGetToolTip_t mGetToolTipHandler;

	bool mSetFocus;
	ImVec2 mCursorScreenPos;
	bool mShowLineNumber;
	bool mShowCurrentLine;
};

#endif
