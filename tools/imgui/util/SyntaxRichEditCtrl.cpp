/*
 * Wraps a text editing widget for scripts and adds keyword tables, a completion list, a parameter
 * hint, tooltips, and go to line, find and replace dialogs. Init creates the widget and registers
 * static handlers that lead its key, character, mouse and tooltip events back to this object;
 * methods that touch the text need Init first. Typed characters open, filter or close the
 * completion list and the hint, while held keys move through the list. Draw renders the widget,
 * then the dialogs and whichever boxes are open, and carries out what the user chose in them. The
 * keyword table feeds the widget's language definition, the completion list and the tooltips
 * alike.
 */
#include "tools/imgui/util/SyntaxRichEditCtrl.h"

#include <SDL_scancode.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>

#include "libs/texteditor/ImGuiScanKeys.h"
#include "libs/texteditor/TextEditor.h"
#include "sys/Sys.h"
#include "zxlib/Lexer.h"
#include "zxlib/Parser.h"
#include "zxlib/Token.h"

namespace ImGuiTools {

namespace {

const ImVec4 ERROR_TEXT_RED(1.0f, 0.0f, 0.0f, 1.0f);
// List keys repeat at this pace while held, whatever the frame rate.
const unsigned int LIST_KEY_REPEAT_MS = 200;

// A table holding nothing but the terminator. Loops over keyWords run until a null word, so
// pointing here means "no keywords" without a null check.
const keyWord_t emptyKeyWords[] = { { nullptr, zxVec3(1, 1, 1), nullptr } };

// The caller owns the copy and releases it with delete[], as FreeKeyWordStrings does.
char *CopyString(const char *text) {
	const size_t n = strlen(text);
	char *s = new char[n + 1];
	memcpy(s, text, n + 1);
	return s;
}

// Only for lists whose strings came from CopyString; a table of string literals must not get here.
// The terminating entry holds null pointers, which delete[] accepts.
void FreeKeyWordStrings(zxList<keyWord_t> &list) {
	for (int i = 0; i < list.Num(); i++) {
		delete[] list[i].keyWord;
		delete[] list[i].description;
	}
	list.Clear();
}

bool KeyDown(SDL_Scancode key) {
	return ImGuiScanKeyDown(key);
}

bool KeyPressed(SDL_Scancode key) {
	return ImGuiScanKeyPressed(key);
}

int SortIgnoringCase(const zxStr *a, const zxStr *b) {
	return zxStr::Icmp(a->c_str(), b->c_str());
}

// One entry: { "word", ( r, g, b ), "description" }, its opening brace already read.
bool ParseKeyWordEntry(zxParser &src, zxList<keyWord_t> &list) {
	zxToken keyWord, description;
	int rgb[3];
	if (!src.ExpectTokenType(TOKEN_STRING, 0, &keyWord) || !src.ExpectTokenString(",") ||
		!src.ExpectTokenString("(")) {
		return false;
	}
	for (int i = 0; i < 3; i++) {
		zxToken number;
		if (i > 0 && !src.ExpectTokenString(",")) {
			return false;
		}
		// The minus sign is read as a token of its own before the digits, so the sign is put back
		// by hand below.
		const bool negative = src.CheckTokenString("-") != 0;
		if (!src.ExpectTokenType(TOKEN_NUMBER, NUMBER_INTEGER, &number)) {
			return false;
		}
		rgb[i] = negative ? -number.GetIntValue() : number.GetIntValue();
	}
	if (!src.ExpectTokenString(")") || !src.ExpectTokenString(",") ||
		!src.ExpectTokenType(TOKEN_STRING, 0, &description) || !src.ExpectTokenString("}")) {
		return false;
	}
	// The strings are copied only after the whole entry has parsed, so the early returns above
	// have nothing to free.
	keyWord_t kw;
	kw.keyWord = CopyString(keyWord.c_str());
	// Only the low eight bits of each part count, which keeps the colour between 0 and 1: 300
	// becomes 44, and -1 becomes 255, the full strength.
	kw.color.Set((rgb[0] & 255) / 255.0f, (rgb[1] & 255) / 255.0f, (rgb[2] & 255) / 255.0f);
	kw.description = CopyString(description.c_str());
	list.Append(kw);
	return true;
}

} // namespace

// No widget exists yet, and a start column of -1 marks the completion list and the hint as closed.
// The clock is held as a function pointer and is what paces the list keys.
SyntaxRichEditCtrl::SyntaxRichEditCtrl()
	: scriptEdit(nullptr), scriptEditPos(0, 0), scriptEditSize(400, 400), matchCase(false), matchWholeWords(false),
	  searchForward(true), firstLine(0), keyWords(emptyKeyWords), caseSensitive(false), allowPathNames(true),
	  keyWordAutoCompletion(true), stringColor(0, 0, 0), stringAltColor(0, 0, 0), GetObjectMembers(nullptr),
	  GetFunctionParms(nullptr), GetToolTip(nullptr), autoCompleteStart(-1), autoCompleteListBoxPos(0, 0),
	  autoCompleteListBoxSize(AUTOCOMPLETE_WIDTH, AUTOCOMPLETE_HEIGHT), autoCompleteListBoxSel(-1),
	  autoCompleteLastKeyDownTime(0), funcParmToolTipStart(-1), funcParmToolTipPos(0, 0),
	  funcParmToolTipSize(FUNCPARMTOOLTIP_WIDTH, FUNCPARMTOOLTIP_HEIGHT), milliseconds(&Sys_Milliseconds) {
	memset(charType, 0, sizeof(charType));
	keyWordHash.Clear(1024, 1024);
}

SyntaxRichEditCtrl::~SyntaxRichEditCtrl() {
	FreeKeyWordsFromFile();
	delete scriptEdit;
}

// Both ends are included, and the mask keeps the index inside the 256 entries of the table.
void SyntaxRichEditCtrl::SetCharType(int first, int last, int type) {
	for (int i = first; i <= last; i++) {
		charType[i & 255] = type;
	}
}

// Can be called again: the widget is made once and then reused, while the character table, the
// boxes and the keywords are set up anew.
void SyntaxRichEditCtrl::Init() {
	if (scriptEdit == nullptr) {
		scriptEdit = new TextEditor();
	}
	// The widget keeps this object's address for its callbacks, so the control must stay where it
	// is in memory for as long as the widget lives.
	scriptEdit->SetHandlers(this, &KeyPressHandler, &KeyDownHandler, &MouseButtonDownHandler, &ToolTipHandler);

	// The order matters: everything starts as punctuation and the narrower ranges then overwrite
	// their part. Bytes from 0x80 up stay punctuation, so they never start or extend a completion.
	SetCharType(0x00, 0xFF, CT_PUNCTUATION);
	SetCharType(0x00, 0x20, CT_WHITESPACE);
	SetCharType('/', '/', CT_COMMENT);
	SetCharType('"', '"', CT_STRING);
	SetCharType('\'', '\'', CT_LITERAL);
	SetCharType('0', '9', CT_NUMBER);
	SetCharType('A', 'Z', CT_NAME);
	SetCharType('a', 'z', CT_NAME);
	SetCharType('_', '_', CT_NAME);
	SetCharType('#', '#', CT_NAME);

	scriptEdit->Focus();
	AutoCompleteHide();
	ToolTipHide();
	autoCompleteListBoxPos = ImVec2(0, 0);
	autoCompleteListBoxSize = ImVec2(AUTOCOMPLETE_WIDTH, AUTOCOMPLETE_HEIGHT);
	funcParmToolTipPos = ImVec2(0, 0);
	funcParmToolTipSize = ImVec2(FUNCPARMTOOLTIP_WIDTH, FUNCPARMTOOLTIP_HEIGHT);
	// Keywords set before Init could not reach the widget, which did not exist; setting the same
	// table again hands it the language definition.
	SetKeyWords(keyWords);
}

// [SECTION] Text and edit commands

void SyntaxRichEditCtrl::SetText(const char *text) {
	scriptEdit->SetText(text != nullptr ? text : "");
}

// The widget ends every line with a line end, the last one too: dropped, so that the text
// read back is the text set and a file saved after loading does not grow by a line each time.
void SyntaxRichEditCtrl::GetText(zxStr &text) const {
	std::string s = scriptEdit->GetText();
	if (!s.empty() && s.back() == '\n') {
		s.pop_back();
	}
	text = s.c_str();
}

void SyntaxRichEditCtrl::SetReadOnly(bool readOnly) {
	scriptEdit->SetReadOnly(readOnly);
}

bool SyntaxRichEditCtrl::GetReadOnly() const {
	return scriptEdit->IsReadOnly();
}

bool SyntaxRichEditCtrl::IsEdited() const {
	// Edited means that there is something to undo, so undoing every step makes the text count as
	// unedited again.
	return scriptEdit->CanUndo();
}

void SyntaxRichEditCtrl::GetCursorPos(int &line, int &column, int &character) const {
	// Line and column are the widget's own, counted from zero and without firstLine added; the
	// character is not worked out and comes back as 0.
	const TextEditor::Coordinates c = scriptEdit->GetCursorPosition();
	line = c.mLine;
	column = c.mColumn;
	character = 0;
}

void SyntaxRichEditCtrl::SetFocus() {
	scriptEdit->Focus();
}

bool SyntaxRichEditCtrl::CanCopy() const {
	return scriptEdit->HasSelection();
}

void SyntaxRichEditCtrl::Copy() {
	scriptEdit->Copy();
}

bool SyntaxRichEditCtrl::CanCut() const {
	return scriptEdit->HasSelection() && !scriptEdit->IsReadOnly();
}

void SyntaxRichEditCtrl::Cut() {
	scriptEdit->Cut();
}

bool SyntaxRichEditCtrl::CanPaste() const {
	const char *clip = ImGui::GetClipboardText();
	// The clipboard text can be null, for example when it holds no text, so that is tested before
	// its first character.
	return !scriptEdit->IsReadOnly() && clip != nullptr && clip[0] != '\0';
}

void SyntaxRichEditCtrl::Paste() {
	scriptEdit->Paste();
}

bool SyntaxRichEditCtrl::CanUndo() const {
	return scriptEdit->CanUndo();
}

void SyntaxRichEditCtrl::Undo() {
	scriptEdit->Undo(1);
}

bool SyntaxRichEditCtrl::CanRedo() const {
	return scriptEdit->CanRedo();
}

void SyntaxRichEditCtrl::Redo() {
	scriptEdit->Redo(1);
}

bool SyntaxRichEditCtrl::CanDelete() const {
	return !scriptEdit->IsReadOnly();
}

void SyntaxRichEditCtrl::Delete() {
	scriptEdit->Delete();
}

// [SECTION] Keywords

void SyntaxRichEditCtrl::FreeKeyWordsFromFile() {
	// When the table in use is the one about to be freed, the control falls back to the empty
	// table, or keyWords would point at released strings. A table given by the caller stays in
	// use.
	if (keyWords == keyWordsFromFile.Ptr() && keyWordsFromFile.Num() > 0) {
		keyWords = emptyKeyWords;
	}
	FreeKeyWordStrings(keyWordsFromFile);
}

// Weighs each character by its position, so words of the same letters differ: "ab" gives 119 * 97
// + 120 * 98 = 23303 and "ba" gives 23302. Unless case counts, letters are lowered first, so that
// "IF" and "if" land in the same chain.
int SyntaxRichEditCtrl::KeyWordHashKey(const char *word, int length) const {
	int hash = 0;
	for (int i = 0; i < length; i++) {
		const char c = caseSensitive ? word[i] : zxStr::ToLower(word[i]);
		hash += (i + 119) * static_cast<unsigned char>(c);
	}
	return hash;
}

int SyntaxRichEditCtrl::FindKeyWord(const char *word, int length) const {
	const int key = KeyWordHashKey(word, length);
	for (int i = keyWordHash.First(key); i != -1; i = keyWordHash.Next(i)) {
		// Comparing lengths first is what keeps a word from matching the beginning of a longer
		// keyword, since the comparison below looks at only that many characters. The word itself
		// therefore needs no terminator.
		if (keyWordLengths[i] != length) {
			continue;
		}
		const bool equal = caseSensitive ? strncmp(keyWords[i].keyWord, word, size_t(length)) == 0
										 : zxStr::Icmpn(keyWords[i].keyWord, word, length) == 0;
		if (equal) {
			return i;
		}
	}
	return -1;
}

// The table is not copied: it must end with a null word and outlive its use here. Lengths, colours
// and hash are rebuilt with indices that match the table, so they are valid for this table only.
void SyntaxRichEditCtrl::SetKeyWords(const keyWord_t kws[]) {
	keyWords = kws;
	int num = 0;
	while (keyWords[num].keyWord != nullptr) {
		num++;
	}
	keyWordColors.SetNum(num);
	keyWordLengths.SetNum(num);
	keyWordHash.Clear(1024, 1024);
	for (int i = 0; i < num; i++) {
		keyWordColors[i] = keyWords[i].color;
		keyWordLengths[i] = static_cast<int>(strlen(keyWords[i].keyWord));
		keyWordHash.Add(KeyWordHashKey(keyWords[i].keyWord, keyWordLengths[i]), i);
	}
	// Before Init the tables above are all that can be set up; Init calls this again once there is
	// a widget.
	if (scriptEdit == nullptr) {
		return;
	}

	const TextEditor::LanguageDefinition &base = TextEditor::LanguageDefinition::CPlusPlus();
	TextEditor::LanguageDefinition lang;
	lang.mName = "veskscript";
	lang.mCommentStart = "/*";
	lang.mCommentEnd = "*/";
	lang.mSingleLineComment = "//";
	lang.mPreprocChar = '#';
	lang.mAutoIndentation = true;
	// The splitting into tokens is borrowed from the widget's C++ definition; only comments,
	// keywords and case handling are set for this language.
	lang.mTokenize = base.mTokenize;
	lang.mTokenRegexStrings = base.mTokenRegexStrings;
	lang.mCaseSensitive = caseSensitive;
	for (int i = 0; i < num; i++) {
		// A word with a description becomes an identifier whose declaration carries that text; one
		// without goes in as a plain keyword.
		if (keyWords[i].description != nullptr) {
			TextEditor::Identifier id;
			id.mDeclaration = keyWords[i].description;
			lang.mIdentifiers.insert(std::make_pair(std::string(keyWords[i].keyWord), id));
		} else {
			lang.mKeywords.insert(keyWords[i].keyWord);
		}
	}
	scriptEdit->SetLanguageDefinition(lang);
}

bool SyntaxRichEditCtrl::LoadKeyWordsFromFile(const char *fileName) {
	// The file is a row of named, braced sections, of which only those called "keywords", in any
	// case, are read. Several of them add up to one table.
	zxParser src(LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT);
	if (!src.LoadFile(fileName)) {
		return false;
	}
	// Read into a table of its own: a malformed file leaves the keywords in use untouched.
	zxList<keyWord_t> read;
	bool ok = true;
	zxToken token;
	while (ok && src.ReadToken(&token)) {
		if (token.Icmp("keywords") != 0) {
			// A section of another name is skipped whole, nested braces included; one that never
			// closes makes the load fail.
			if (!src.SkipBracedSection(true)) {
				src.Error("section '%s' is not closed", token.c_str());
				ok = false;
			}
			continue;
		}
		if (!src.ExpectTokenString("{")) {
			ok = false;
			break;
		}
		while (true) {
			if (!src.ReadToken(&token)) {
				src.Error("missing '}' at the end of the keywords");
				ok = false;
				break;
			}
			if (token == "}") {
				break;
			}
			// Tokens between entries other than a brace, such as commas, are passed over.
			if (token == "{" && !ParseKeyWordEntry(src, read)) {
				ok = false;
				break;
			}
		}
	}
	if (!ok) {
		// The entries read before the error own copied strings, which would leak if the list were
		// simply dropped.
		FreeKeyWordStrings(read);
		return false;
	}
	// The old strings go first, then the finished table moves in with its terminator. Its address
	// is taken only after the swap, so keyWords points into the member list and not into the local
	// one.
	FreeKeyWordsFromFile();
	read.Append(keyWord_t{ nullptr, zxVec3(1, 1, 1), nullptr });
	keyWordsFromFile.Swap(read);
	SetKeyWords(keyWordsFromFile.Ptr());
	return true;
}

void SyntaxRichEditCtrl::SetCaseSensitive(bool caseSensitive_) {
	// Call this before the keywords are set: the hash keys and the widget's language definition
	// take the setting over only in SetKeyWords.
	caseSensitive = caseSensitive_;
}

void SyntaxRichEditCtrl::AllowPathNames(bool allow) {
	allowPathNames = allow;
}

void SyntaxRichEditCtrl::EnableKeyWordAutoCompletion(bool enable) {
	keyWordAutoCompletion = enable;
}

void SyntaxRichEditCtrl::SetStringColor(const zxVec3 &color, const zxVec3 &altColor) {
	stringColor = color;
	// Black as the second colour stands for "none given", and the first colour is then used for
	// both.
	stringAltColor = altColor == zxVec3(0, 0, 0) ? color : altColor;
}

// [SECTION] Completion list and parameter hint

// A box of that height below the cursor, or above it when it would reach past the text area;
// relative to the text area.
ImVec2 SyntaxRichEditCtrl::PlaceAtCursor(float height, float offset) const {
	// With an area 600 high, a box of 100 and an offset of 20, a cursor at 400 puts the box at
	// 420. At 490 it would end at 610, so it goes above, to 370.
	const ImVec2 cursor = scriptEdit->GetCursorScreenCoordinates();
	ImVec2 pos(cursor.x - scriptEditPos.x, cursor.y - scriptEditPos.y);
	if (pos.y + height + offset >= scriptEditSize.y) {
		pos.y -= height + offset;
	} else {
		pos.y += offset;
	}
	return pos;
}

void SyntaxRichEditCtrl::AutoCompleteShow(int column) {
	// Nothing to offer leaves the list closed, so keys keep going to the text.
	if (autoCompleteListBox.Num() == 0) {
		return;
	}
	// The column is where the completed word begins. AutoCompleteUpdate filters by the text from
	// there to the cursor, and AutoCompleteInsertText replaces just that stretch, so it has to be
	// set before the update.
	autoCompleteStart = column;
	autoCompleteListBoxPos = PlaceAtCursor(AUTOCOMPLETE_HEIGHT, AUTOCOMPLETE_OFFSET);
	autoCompleteListBoxSize = ImVec2(AUTOCOMPLETE_WIDTH, AUTOCOMPLETE_HEIGHT);
	AutoCompleteUpdate();
}

void SyntaxRichEditCtrl::AutoCompleteUpdate() {
	const TextEditor::Coordinates cursor = scriptEdit->GetCursorPosition();
	const TextEditor::Coordinates start(cursor.mLine, autoCompleteStart);
	// When the cursor is not past the start there is no input yet, and every entry passes the
	// filter.
	autoCompleteInput = start < cursor ? scriptEdit->GetText(start, cursor).c_str() : "";
	autoCompleteListBoxFiltered.Clear();
	for (int i = 0; i < autoCompleteListBox.Num(); i++) {
		// The input may stand anywhere in an entry, not only at its beginning. The filtered list
		// holds indices into the full one, so reading an entry takes two lookups.
		if (autoCompleteInput.IsEmpty() || autoCompleteListBox[i].Find(autoCompleteInput.c_str(), false) >= 0) {
			autoCompleteListBoxFiltered.Append(i);
		}
	}
	// Each change of the input moves the selection back to the first match, or to -1 when nothing
	// is left.
	autoCompleteListBoxSel = autoCompleteListBoxFiltered.Num() > 0 ? 0 : -1;
}

void SyntaxRichEditCtrl::AutoCompleteInsertText() {
	// With no match selected the typed text stays as it is.
	if (autoCompleteListBoxSel < 0 || autoCompleteListBoxSel >= autoCompleteListBoxFiltered.Num()) {
		return;
	}
	const TextEditor::Coordinates cursor = scriptEdit->GetCursorPosition();
	// Selecting what was typed so far makes the replacement take its place: "pri" becomes "print"
	// and not "priprint".
	scriptEdit->SetSelection(TextEditor::Coordinates(cursor.mLine, autoCompleteStart), cursor);
	scriptEdit->ReplaceSelection(autoCompleteListBox[autoCompleteListBoxFiltered[autoCompleteListBoxSel]].c_str());
}

void SyntaxRichEditCtrl::ToolTipShow(int column, const char *text) {
	funcParmToolTipStart = column;
	funcParmToolTip = text;
	float height = ImGui::GetTextLineHeight();
	// The hint is one line high, up to its fixed limit, and as wide as its text.
	if (height > FUNCPARMTOOLTIP_HEIGHT) {
		height = FUNCPARMTOOLTIP_HEIGHT;
	}
	funcParmToolTipSize = ImVec2(ImGui::CalcTextSize(text).x, height);
	funcParmToolTipPos = PlaceAtCursor(height, FUNCPARMTOOLTIP_OFFSET);
}

// [SECTION] Widget handlers

void SyntaxRichEditCtrl::KeyPressHandler(void *data, bool ctrl, bool shift, bool alt, int character) {
	static_cast<SyntaxRichEditCtrl *>(data)->OnChar(ctrl, shift, alt, character);
}

bool SyntaxRichEditCtrl::KeyDownHandler(void *data) {
	return static_cast<SyntaxRichEditCtrl *>(data)->OnKeyDown();
}

bool SyntaxRichEditCtrl::MouseButtonDownHandler(void *data) {
	return static_cast<SyntaxRichEditCtrl *>(data)->OnMouseButtonDown();
}

bool SyntaxRichEditCtrl::ToolTipHandler(void *data, const char *word, char *buffer, int bufferSize) {
	return static_cast<SyntaxRichEditCtrl *>(data)->OnToolTipNotify(word, buffer, bufferSize);
}

bool SyntaxRichEditCtrl::OnToolTipNotify(const char *word, char *output, int size) {
	if (size <= 0) {
		return false;
	}
	output[0] = '\0';
	zxStr answer;
	// The owner's callback is asked first, then the keyword's description; failing both, the word
	// itself is shown.
	if (GetToolTip == nullptr || !GetToolTip(word, answer)) {
		const int k = FindKeyWord(word, static_cast<int>(strlen(word)));
		if (k >= 0 && keyWords[k].description != nullptr && keyWords[k].description[0] != '\0') {
			answer = keyWords[k].description;
		} else {
			answer = word;
		}
	}
	// The copy is limited to the size of the widget's buffer, so a long description is cut off.
	zxStr::Copynz(output, answer.c_str(), size);
	return output[0] != '\0';
}

void SyntaxRichEditCtrl::OnChar(bool, bool, bool, int character) {
	// The mask folds a character above 255 onto the table, so the type is known only by its low
	// byte.
	const int type = charType[character & 255];
	const TextEditor::Coordinates cursor = scriptEdit->GetCursorPosition();

	if (AutoCompleteOpen()) {
		if (type == CT_NAME) {
			AutoCompleteUpdate();
			return;
		}
		// Character 8 is the ASCII backspace. Once the cursor is back at the start column nothing
		// typed is left to filter by, and the list closes.
		if (character == 8) {
			if (cursor.mColumn > autoCompleteStart) {
				AutoCompleteUpdate();
			} else {
				AutoCompleteHide();
			}
			return;
		}
		// Another character ends the completion but is still handled below, so a '.' or '(' typed
		// right after a name can open the member list or the hint.
		AutoCompleteHide();
	}

	if (funcParmToolTipStart >= 0) {
		if (character == ')' || character == 27) {
			ToolTipHide();
			return;
		}
		if (character == 8) {
			// The start column lies just after the parenthesis: typing "foo(" gives 4, and
			// deleting the '(' leaves the cursor at 3, which closes the hint.
			if (cursor.mColumn < funcParmToolTipStart) {
				ToolTipHide();
			}
			return;
		}
		// While the hint is open, names and dots open no list; only a nested '(' goes on, to
		// replace the hint with that of the inner call.
		if (character != '(') {
			return;
		}
	} else {
		if (keyWordAutoCompletion && type == CT_NAME) {
			// The widget reports the cursor after the typed character: the word begins at it.
			const bool startsWord = cursor.mColumn <= 1 || scriptEdit->PeekLeftIsWhiteSpace(2);
			if (startsWord && scriptEdit->PeekLeftIsWhiteSpace(0)) {
				autoCompleteListBox.Clear();
				for (int i = 0; keyWords[i].keyWord != nullptr; i++) {
					autoCompleteListBox.Append(keyWords[i].keyWord);
				}
				autoCompleteListBox.Sort(&SortIgnoringCase);
				// The cursor is already past the typed letter, so the word starts one column
				// earlier: a letter typed at column 4 leaves the cursor at 5.
				AutoCompleteShow(cursor.mColumn - 1);
			}
			return;
		}
		if (character == '.' && GetObjectMembers != nullptr) {
			const std::string word = scriptEdit->GetWordBeforeCursor();
			if (!word.empty()) {
				autoCompleteListBox.Clear();
				if (GetObjectMembers(word.c_str(), autoCompleteListBox) && autoCompleteListBox.Num() > 0) {
					// The start is after the dot, so inserting a member replaces only what follows
					// it and the dot stays.
					AutoCompleteShow(cursor.mColumn);
				}
			}
			return;
		}
	}

	if (character == '(' && GetFunctionParms != nullptr) {
		const std::string word = scriptEdit->GetWordBeforeCursor();
		if (!word.empty()) {
			zxStr text;
			if (GetFunctionParms(word.c_str(), text)) {
				ToolTipShow(cursor.mColumn, text.c_str());
			}
		}
	}
}

bool SyntaxRichEditCtrl::OnKeyDown() {
	const ImGuiIO &io = ImGui::GetIO();
	if (AutoCompleteOpen()) {
		static const SDL_Scancode listKeys[] = { SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_PAGEUP,
			SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_HOME, SDL_SCANCODE_END, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER,
			SDL_SCANCODE_TAB, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_INSERT,
			SDL_SCANCODE_DELETE };
		SDL_Scancode held = SDL_SCANCODE_UNKNOWN;
		// The first held key in the order of the table wins, so with up and down held together the
		// list moves up.
		for (const SDL_Scancode key : listKeys) {
			if (KeyDown(key)) {
				held = key;
				break;
			}
		}
		if (held != SDL_SCANCODE_UNKNOWN) {
			const unsigned int now = milliseconds();
			// The difference is taken in unsigned arithmetic, which stays right when the
			// millisecond counter wraps. The key still returns true while it waits, so that it
			// does not move the text cursor in between.
			if (now - static_cast<unsigned int>(autoCompleteLastKeyDownTime) <= LIST_KEY_REPEAT_MS) {
				return true;
			}
			autoCompleteLastKeyDownTime = static_cast<int>(now);
			const int last = autoCompleteListBoxFiltered.Num() - 1;
			int sel = autoCompleteListBoxSel;
			switch (held) {
				case SDL_SCANCODE_UP: sel -= 1; break;
				case SDL_SCANCODE_DOWN: sel += 1; break;
				case SDL_SCANCODE_PAGEUP: sel -= 10; break;
				case SDL_SCANCODE_PAGEDOWN: sel += 10; break;
				case SDL_SCANCODE_HOME: sel = 0; break;
				case SDL_SCANCODE_END: sel = last; break;
				case SDL_SCANCODE_RETURN:
				case SDL_SCANCODE_KP_ENTER:
				case SDL_SCANCODE_TAB:
					AutoCompleteInsertText();
					AutoCompleteHide();
					return true;
				case SDL_SCANCODE_ESCAPE: AutoCompleteHide(); return true;
				// Left, right, insert and delete do nothing to the list and leave it open, but
				// still return true.
				default: return true;
			}
			// Paging past an end stops there: from row 3 of 8, page down asks for 13 and gets 7.
			// With no matches last is -1, and the selection ends at -1 too.
			if (sel > last) {
				sel = last;
			}
			if (sel < 0) {
				sel = last >= 0 ? 0 : -1;
			}
			autoCompleteListBoxSel = sel;
			return true;
		}
	}
	// Escape types no character in 1.86, so the hint hears it here.
	if (funcParmToolTipStart >= 0 && KeyPressed(SDL_SCANCODE_ESCAPE)) {
		OnChar(false, false, false, 27);
	}
	if (io.KeyCtrl && !io.KeyShift && !io.KeyAlt) {
		if (KeyPressed(SDL_SCANCODE_G)) {
			OnEditGoToLine();
			return true;
		}
		if (KeyPressed(SDL_SCANCODE_F)) {
			StartFind(false);
			return true;
		}
		if (KeyPressed(SDL_SCANCODE_H)) {
			StartFind(true);
			return true;
		}
	}
	return false;
}

bool SyntaxRichEditCtrl::OnMouseButtonDown() {
	if (AutoCompleteOpen() && ImGui::IsMouseClicked(0)) {
		AutoCompleteHide();
		return true;
	}
	return false;
}

// [SECTION] Go to line, find and replace

void SyntaxRichEditCtrl::StartFind(bool replacement) {
	zxStr selection = scriptEdit->GetSelectedText().c_str();
	findDlg.Start(selection, replacement);
}

void SyntaxRichEditCtrl::OnEditGoToLine() {
	const int line = scriptEdit->GetCursorPosition().mLine;
	gotoDlg.Start(firstLine + 1, firstLine + scriptEdit->GetTotalLines(), firstLine + line + 1);
}

void SyntaxRichEditCtrl::OnEditFindNext() {
	if (scriptEdit->FindNext(findStr.c_str(), matchCase, matchWholeWords, searchForward)) {
		// The focus goes back to the text only on a hit; otherwise the message box has it, and
		// Draw hands it back when the box closes.
		scriptEdit->Focus();
	} else {
		msgBoxDlg.Start("The specified text was not found.", false, false);
	}
}

void SyntaxRichEditCtrl::OnFindDialogMessage(FindReplaceDialog::command_t command) {
	switch (command) {
		case FindReplaceDialog::DONE: scriptEdit->Focus(); break;
		case FindReplaceDialog::FIND_NEXT:
		case FindReplaceDialog::FIND_PREV:
			// The dialog's settings are copied into members because OnEditFindNext searches with
			// those, not with the dialog.
			findStr = findDlg.GetFindString();
			matchCase = findDlg.MatchCase();
			matchWholeWords = findDlg.MatchWholeWord();
			searchForward = command == FindReplaceDialog::FIND_NEXT;
			OnEditFindNext();
			break;
		case FindReplaceDialog::REPLACE_NEXT: {
			replaceStr = findDlg.GetReplaceString();
			const std::string selection = scriptEdit->GetSelectedText();
			// The selection is compared with the text searched for last, before findStr is renewed
			// below. A first press with something else selected therefore replaces nothing and
			// only looks for the next match.
			if (!selection.empty() && findStr.Cmp(selection.c_str()) == 0) {
				scriptEdit->ReplaceSelection(replaceStr.c_str());
			}
			findStr = findDlg.GetFindString();
			matchCase = findDlg.MatchCase();
			matchWholeWords = findDlg.MatchWholeWord();
			searchForward = true;
			OnEditFindNext();
			break;
		}
		case FindReplaceDialog::REPLACE_ALL: {
			findStr = findDlg.GetFindString();
			replaceStr = findDlg.GetReplaceString();
			matchCase = findDlg.MatchCase();
			matchWholeWords = findDlg.MatchWholeWord();
			const int count = scriptEdit->ReplaceAll(findStr.c_str(), replaceStr.c_str(), matchCase, matchWholeWords);
			if (count > 0) {
				msgBoxDlg.Start(zxStr::Format("Replaced %d occurances.", count).c_str(), false, false);
			} else {
				msgBoxDlg.Start("The specified text was not found.", false, false);
			}
			break;
		}
		// NONE arrives in each frame without a choice, since Draw passes on whatever the dialog
		// returns, so it must have no effect.
		case FindReplaceDialog::NONE:
		case FindReplaceDialog::FIND_ALL: break;
	}
}

// [SECTION] Drawing

void SyntaxRichEditCtrl::Draw() {
	// Taken before the widget is rendered, because PlaceAtCursor measures from this position and
	// size when an event opens a box.
	scriptEditPos = ImGui::GetCursorScreenPos();
	scriptEditSize = ImVec2(800, 600);
	scriptEdit->Render("Text", scriptEditSize, false);

	if (ImGui::Button("Go to")) {
		OnEditGoToLine();
	}
	ImGui::SameLine();
	if (ImGui::Button("Find")) {
		StartFind(false);
	}
	ImGui::SameLine();
	if (ImGui::Button("Replace")) {
		StartFind(true);
	}
	// The boxes below move the drawing position over the text; it is saved here and restored at
	// the end, so that the error text stands under the buttons.
	const ImVec2 after = ImGui::GetCursorScreenPos();

	if (gotoDlg.Draw(scriptEditPos, scriptEditSize)) {
		scriptEdit->SetCursorPosition(TextEditor::Coordinates(gotoDlg.GetLine() - firstLine - 1, 0));
		scriptEdit->Focus();
	}
	const FindReplaceDialog::command_t command = findDlg.Draw(scriptEditPos, scriptEditSize);
	OnFindDialogMessage(command);
	if (msgBoxDlg.Draw(scriptEditPos, scriptEditSize)) {
		scriptEdit->Focus();
	}

	if (AutoCompleteOpen()) {
		ImGui::SetCursorScreenPos(
			ImVec2(scriptEditPos.x + autoCompleteListBoxPos.x, scriptEditPos.y + autoCompleteListBoxPos.y));
		if (ImGui::BeginChild("###AutoCompleteListBox", autoCompleteListBoxSize, true)) {
			int clicked = -1;
			for (int i = 0; i < autoCompleteListBoxFiltered.Num(); i++) {
				const bool selected = i == autoCompleteListBoxSel;
				// Gives each row an ID of its own, so that two entries with the same text do not
				// clash.
				ImGui::PushID(i);
				if (ImGui::Selectable(autoCompleteListBox[autoCompleteListBoxFiltered[i]].c_str(), selected)) {
					clicked = i;
				}
				ImGui::PopID();
				if (selected) {
					ImGui::SetItemDefaultFocus();
					// Scrolls the selected row to the middle of the box, so that it stays in view
					// when the keys move it.
					ImGui::SetScrollHereY(0.5f);
				}
			}
			ImGui::SetItemUsingMouseWheel();
			// A click is carried out only after the rows are drawn, since inserting and hiding
			// change the state the loop reads.
			if (clicked >= 0) {
				scriptEdit->Focus();
				autoCompleteListBoxSel = clicked;
				AutoCompleteInsertText();
				AutoCompleteHide();
			}
		}
		// ImGui wants EndChild even when BeginChild returned false, so it stands outside the
		// condition.
		ImGui::EndChild();
	}

	if (funcParmToolTipStart >= 0) {
		ImGui::SetCursorScreenPos(
			ImVec2(scriptEditPos.x + funcParmToolTipPos.x, scriptEditPos.y + funcParmToolTipPos.y));
		if (ImGui::BeginChild("###FuncParmToolTip", funcParmToolTipSize, false,
				ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoInputs)) {
			ImGui::TextUnformatted(funcParmToolTip.c_str());
		}
		ImGui::EndChild();
	}

	ImGui::SetCursorScreenPos(after);
	if (!errorText.IsEmpty()) {
		// The text goes in as an argument, not as the format, so a percent sign in it is printed
		// as it is.
		ImGui::TextColored(ERROR_TEXT_RED, "%s", errorText.c_str());
	}
}

} // namespace ImGuiTools
