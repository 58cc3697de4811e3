#ifndef NORV_ZXLIB_LEXER_H
#define NORV_ZXLIB_LEXER_H

// Splits one text (a file through the file system, or a caller's memory buffer) into
// tokens: strings, literals, numbers, names and punctuation. The option bits choose the
// error policy and grammar extensions; a table of punctuations with numbers decides which
// character runs are punctuation (the default set of 52 serves unless another is set).
//
// A memory text is read in place, never copied: reading ends at its first zero byte or at
// ptr + length, whichever comes first, and nothing at or past ptr + length is read, so a
// buffer needs no terminator of its own.
//
// Names, string runs and digit runs are scanned to their end and appended to the token at
// once. A decimal integer, a lone 0 or digits with one dot is finished without the whole
// number reader when nothing that makes more of a number follows. A punctuation whose
// first character begins no longer one is found by one table lookup, the others by the
// chain of candidates for that character, longest first.

#include <cstring>
#include <ctime>

#include "zxlib/Token.h"

enum lexerFlags_t {
	LEXFL_NOERRORS = 1 << 0,                    // errors are not reported (hadError is still set)
	LEXFL_NOWARNINGS = 1 << 1,                  // warnings are not reported
	LEXFL_NOFATALERRORS = 1 << 2,               // errors are reported as warnings
	LEXFL_NOSTRINGCONCAT = 1 << 3,              // adjacent strings are not joined
	LEXFL_NOSTRINGESCAPECHARS = 1 << 4,         // a backslash in a string is an ordinary character
	LEXFL_NODOLLARPRECOMPILE = 1 << 5,          // the parser does not read $ directives
	LEXFL_NOBASEINCLUDES = 1 << 6,              // the parser ignores #include <name>
	LEXFL_ALLOWPATHNAMES = 1 << 7,              // names may hold and start with path characters
	LEXFL_ALLOWNUMBERNAMES = 1 << 8,            // a number running into a letter is one name
	LEXFL_ALLOWIPADDRESSES = 1 << 9,            // numbers with three dots are ip addresses
	LEXFL_ALLOWFLOATEXCEPTIONS = 1 << 10,       // 1.#INF and friends are accepted
	LEXFL_ALLOWMULTICHARLITERALS = 1 << 11,     // no warning for literals longer than one character
	LEXFL_ALLOWBACKSLASHSTRINGCONCAT = 1 << 12, // with NOSTRINGCONCAT: "a" \ "b" joins
	LEXFL_ONLYSTRINGS = 1 << 13                 // every token is a string, literal or name
};

// Numbers of the default punctuation set.
enum {
	P_RSHIFT_ASSIGN = 1,
	P_LSHIFT_ASSIGN,
	P_PARMS,
	P_PRECOMPMERGE,
	P_LOGIC_AND,
	P_LOGIC_OR,
	P_LOGIC_GEQ,
	P_LOGIC_LEQ,
	P_LOGIC_EQ,
	P_LOGIC_UNEQ,
	P_MUL_ASSIGN,
	P_DIV_ASSIGN,
	P_MOD_ASSIGN,
	P_ADD_ASSIGN,
	P_SUB_ASSIGN,
	P_INC,
	P_DEC,
	P_BIN_AND_ASSIGN,
	P_BIN_OR_ASSIGN,
	P_BIN_XOR_ASSIGN,
	P_RSHIFT,
	P_LSHIFT,
	P_POINTERREF,
	P_CPP1,
	P_CPP2,
	P_MUL,
	P_DIV,
	P_MOD,
	P_ADD,
	P_SUB,
	P_ASSIGN,
	P_BIN_AND,
	P_BIN_OR,
	P_BIN_XOR,
	P_BIN_NOT,
	P_LOGIC_NOT,
	P_LOGIC_GREATER,
	P_LOGIC_LESS,
	P_REF,
	P_COMMA,
	P_SEMICOLON,
	P_COLON,
	P_QUESTIONMARK,
	P_PARENTHESESOPEN,
	P_PARENTHESESCLOSE,
	P_BRACEOPEN,
	P_BRACECLOSE,
	P_SQBRACKETOPEN,
	P_SQBRACKETCLOSE,
	P_BACKSLASH,
	P_PRECOMP,
	P_DOLLAR
};

// One punctuation; a set is an array of these ended by an entry with a null p.
struct punctuation_t {
	const char *p;
	int n;
};

class zxLexer {
	friend class zxParser;

public:
	zxLexer();
	explicit zxLexer(int flags);
	zxLexer(const char *filename, int flags = 0, bool OSPath = false);
	zxLexer(const char *ptr, int length, const char *name, int flags = 0);
	~zxLexer();

	zxLexer(const zxLexer &) = delete;
	zxLexer &operator=(const zxLexer &) = delete;

	int LoadFile(const char *filename, bool OSPath = false);
	int LoadMemory(const char *ptr, int length, const char *name, int startLine = 1);
	void FreeSource();
	int IsLoaded() const { return loaded; }
	void Reset();
	static void SetBaseFolder(const char *path);

	int ReadToken(zxToken *token);
	int ExpectTokenString(const char *string);
	int ExpectTokenType(int type, int subtype, zxToken *token);
	int ExpectAnyToken(zxToken *token);
	int CheckTokenString(const char *string);
	int CheckTokenType(int type, int subtype, zxToken *token);
	int PeekTokenString(const char *string);
	int PeekTokenType(int type, int subtype, zxToken *token);
	int SkipUntilString(const char *string);
	int SkipRestOfLine();
	int SkipBracedSection(bool parseFirstBrace = true);
	void UnreadToken(const zxToken *token);
	int ReadTokenOnLine(zxToken *token);
	const char *ReadRestOfLine(zxStr &out);

	int ParseInt();
	bool ParseBool();
	float ParseFloat(bool *errorFlag = nullptr);
	int Parse1DMatrix(int x, float *m);
	int Parse2DMatrix(int y, int x, float *m);
	int Parse3DMatrix(int z, int y, int x, float *m);
	const char *ParseBracedSection(zxStr &out);
	const char *ParseBracedSectionExact(zxStr &out, int tabs = -1);
	const char *ParseRestOfLine(zxStr &out);
	const char *ParseCompleteLine(zxStr &out);

	int GetLastWhiteSpace(zxStr &whiteSpace) const;
	int GetLastWhiteSpaceStart() const;
	int GetLastWhiteSpaceEnd() const;
	int EndOfFile() const { return script_p >= end_p; }
	int NumLinesCrossed() const { return line - lastline; }

	void SetPunctuations(const punctuation_t *p);
	const char *GetPunctuationFromId(int id) const;
	int GetPunctuationId(const char *p) const;

	const char *GetFileName() const { return filename.c_str(); }
	int GetFileOffset() const { return static_cast<int>(script_p - buffer); }
	int GetFileLength() const { return length; }
	time_t GetFileTime() const { return fileTime; }
	int GetLineNum() const { return line; }
	void SetFlags(int flags) { this->flags = flags; }
	int GetFlags() const { return flags; }
	bool HadError() const { return hadError; }

	void Error(const char *str, ...) ZX_STR_PRINTF(2, 3);
	void Warning(const char *str, ...) ZX_STR_PRINTF(2, 3);

private:
	int loaded;
	zxStr filename;
	int allocated;
	const char *buffer;
	const char *script_p;
	const char *end_p;
	const char *lastScript_p;
	const char *whiteSpaceStart_p;
	const char *whiteSpaceEnd_p;
	time_t fileTime;
	int length;
	int line;
	int lastline;
	int tokenavailable;
	int flags;
	const punctuation_t *punctuations;
	int *punctuationtable;
	int *nextpunctuation;
	// By first character: the number of the punctuation that is the only match starting
	// there, or a value that sends the character through the chain. A custom set keeps it
	// in the same block as its punctuationtable.
	const int *singlepunctuation;
	zxToken token;
	zxLexer *next;
	bool hadError;

	static char baseFolder[256];

	void Init(int flags);
	void CreatePunctuationTable(const punctuation_t *punctuations);
	void RestorePosition() {
		script_p = lastScript_p;
		line = lastline;
	}
	// The character at offset i from the read position, or 0 at and past the end.
	char Peek(int i) const { return end_p - script_p > i ? script_p[i] : '\0'; }
	int ReadWhiteSpace();
	int ReadEscapeCharacter(char *ch);
	int ReadString(zxToken *token, int quote);
	int ReadName(zxToken *token);
	int ReadNumber(zxToken *token);
	int ReadPunctuation(zxToken *token);
	int CheckString(const char *str) const;

	// Appending that grows the storage geometrically, so long texts built piece by piece
	// (strings, braced sections, joined tokens) cost linear time.
	static void GrowFor(zxStr &s, int extra) {
		const int need = s.Length() + extra + 1;
		if (need > STR_ALLOC_BASE && need > static_cast<int>(s.Allocated())) {
			s.EnsureAlloced(need * 2);
		}
	}
	static void AppendGrowing(zxStr &s, const char *text) { AppendGrowing(s, text, static_cast<int>(strlen(text))); }
	static void AppendGrowing(zxStr &s, const char *text, int count) {
		GrowFor(s, count);
		s.Append(text, count);
	}
	static void AppendGrowing(zxStr &s, char c) {
		GrowFor(s, 1);
		s.Append(c);
	}

	// Shared with the parser's expect operations.
	static void NumberSubtypeText(int subtype, zxStr &str);
	static const char *TokenTypeWord(int type);
	// ExpectTokenType of the lexer and of the parser: src reads the token and reports.
	template<class Source>
	static int ExpectTokenTypeOf(Source &src, int type, int subtype, zxToken *token);
};

template<class Source>
int zxLexer::ExpectTokenTypeOf(Source &src, int type, int subtype, zxToken *token) {
	if (!src.ReadToken(token)) {
		src.Error("couldn't read expected token");
		return 0;
	}
	if (token->type != type) {
		src.Error("expected a %s but found '%s'", TokenTypeWord(type), token->c_str());
		return 0;
	}
	if (token->type == TOKEN_NUMBER) {
		if ((token->subtype & subtype) != subtype) {
			zxStr str;
			NumberSubtypeText(subtype, str);
			src.Error("expected %s but found '%s'", str.c_str(), token->c_str());
			return 0;
		}
	} else if (token->type == TOKEN_PUNCTUATION) {
		if (subtype < 0) {
			src.Error("BUG: wrong punctuation subtype");
			return 0;
		}
		if (token->subtype != subtype) {
			src.Error("expected '%s' but found '%s'", src.GetPunctuationFromId(subtype), token->c_str());
			return 0;
		}
	}
	return 1;
}

#endif
