#include "zxlib/Lexer.h"

#include <climits>
#include <cstring>

#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "zxlib/Heap.h"

// [SECTION] Punctuation sets

// Numbers equal table position plus one; the expression evaluator and callers testing a
// punctuation's subtype rely on them.
static const punctuation_t default_punctuations[] = {
	{ ">>=", P_RSHIFT_ASSIGN },
	{ "<<=", P_LSHIFT_ASSIGN },
	{ "...", P_PARMS },
	{ "##", P_PRECOMPMERGE },
	{ "&&", P_LOGIC_AND },
	{ "||", P_LOGIC_OR },
	{ ">=", P_LOGIC_GEQ },
	{ "<=", P_LOGIC_LEQ },
	{ "==", P_LOGIC_EQ },
	{ "!=", P_LOGIC_UNEQ },
	{ "*=", P_MUL_ASSIGN },
	{ "/=", P_DIV_ASSIGN },
	{ "%=", P_MOD_ASSIGN },
	{ "+=", P_ADD_ASSIGN },
	{ "-=", P_SUB_ASSIGN },
	{ "++", P_INC },
	{ "--", P_DEC },
	{ "&=", P_BIN_AND_ASSIGN },
	{ "|=", P_BIN_OR_ASSIGN },
	{ "^=", P_BIN_XOR_ASSIGN },
	{ ">>", P_RSHIFT },
	{ "<<", P_LSHIFT },
	{ "->", P_POINTERREF },
	{ "::", P_CPP1 },
	{ ".*", P_CPP2 },
	{ "*", P_MUL },
	{ "/", P_DIV },
	{ "%", P_MOD },
	{ "+", P_ADD },
	{ "-", P_SUB },
	{ "=", P_ASSIGN },
	{ "&", P_BIN_AND },
	{ "|", P_BIN_OR },
	{ "^", P_BIN_XOR },
	{ "~", P_BIN_NOT },
	{ "!", P_LOGIC_NOT },
	{ ">", P_LOGIC_GREATER },
	{ "<", P_LOGIC_LESS },
	{ ".", P_REF },
	{ ",", P_COMMA },
	{ ";", P_SEMICOLON },
	{ ":", P_COLON },
	{ "?", P_QUESTIONMARK },
	{ "(", P_PARENTHESESOPEN },
	{ ")", P_PARENTHESESCLOSE },
	{ "{", P_BRACEOPEN },
	{ "}", P_BRACECLOSE },
	{ "[", P_SQBRACKETOPEN },
	{ "]", P_SQBRACKETCLOSE },
	{ "\\", P_BACKSLASH },
	{ "#", P_PRECOMP },
	{ "$", P_DOLLAR },
	{ nullptr, 0 }
};

// The default set's index, shared by every lexer and built once.
static int default_punctuationtable[256];
static int default_nextpunctuation[sizeof(default_punctuations) / sizeof(default_punctuations[0])];
static int default_singlepunctuation[256];
static int default_setup;

// An entry of a one-character table that sends its character through the chain. A set that
// numbers a punctuation with this value only loses the shortcut for it.
static const int NO_SINGLE_PUNCTUATION = INT_MIN;

// The table of a lexer whose index is not built (a custom set after FreeSource).
struct zxNoSinglePunctuations {
	int n[256];
	constexpr zxNoSinglePunctuations() : n() {
		for (int &i : n) {
			i = NO_SINGLE_PUNCTUATION;
		}
	}
};
static constexpr zxNoSinglePunctuations noSinglePunctuations;

char zxLexer::baseFolder[256];

void zxLexer::CreatePunctuationTable(const punctuation_t *punctuations) {
	int *single;
	if (punctuations == default_punctuations) {
		// A custom index this lexer built before is not needed any more.
		if (punctuationtable && punctuationtable != default_punctuationtable) {
			Mem_Free(punctuationtable);
		}
		if (nextpunctuation && nextpunctuation != default_nextpunctuation) {
			Mem_Free(nextpunctuation);
		}
		punctuationtable = default_punctuationtable;
		nextpunctuation = default_nextpunctuation;
		singlepunctuation = default_singlepunctuation;
		single = default_singlepunctuation;
		if (default_setup) {
			return;
		}
		default_setup = 1;
		for (int &i : default_punctuationtable) {
			i = -1;
		}
		for (int &i : default_nextpunctuation) {
			i = -1;
		}
	} else {
		if (!punctuationtable || punctuationtable == default_punctuationtable) {
			punctuationtable = static_cast<int *>(Mem_Alloc(2 * 256 * sizeof(int)));
		}
		single = punctuationtable + 256;
		singlepunctuation = single;
		if (nextpunctuation && nextpunctuation != default_nextpunctuation) {
			Mem_Free(nextpunctuation);
		}
		int count = 0;
		while (punctuations[count].p) {
			count++;
		}
		// One spare slot so an empty set still gets a block of its own.
		nextpunctuation = static_cast<int *>(Mem_Alloc((count + 1) * static_cast<int>(sizeof(int))));
		for (int i = 0; i < 256; i++) {
			punctuationtable[i] = -1;
		}
		for (int i = 0; i <= count; i++) {
			nextpunctuation[i] = -1;
		}
	}

	for (int i = 0; punctuations[i].p; i++) {
		const char *text = punctuations[i].p;
		int c = static_cast<unsigned char>(text[0]);
		size_t len = strlen(text);
		int prev = -1;
		int n = punctuationtable[c];
		// Chains run from the longest text down; equal lengths keep table order.
		while (n >= 0 && strlen(punctuations[n].p) >= len) {
			prev = n;
			n = nextpunctuation[n];
		}
		nextpunctuation[i] = n;
		if (prev >= 0) {
			nextpunctuation[prev] = i;
		} else {
			punctuationtable[c] = i;
		}
	}
	// A chain whose longest text is one character long holds nothing longer, and its first
	// entry is the one that matches: the table keeps that entry's number.
	for (int c = 0; c < 256; c++) {
		const int n = punctuationtable[c];
		single[c] = (n >= 0 && punctuations[n].p[0] && !punctuations[n].p[1]) ? punctuations[n].n : NO_SINGLE_PUNCTUATION;
	}
}

void zxLexer::SetPunctuations(const punctuation_t *p) {
	punctuations = p ? p : default_punctuations;
	CreatePunctuationTable(punctuations);
}

const char *zxLexer::GetPunctuationFromId(int id) const {
	for (int i = 0; punctuations[i].p; i++) {
		if (punctuations[i].n == id) {
			return punctuations[i].p;
		}
	}
	return "unknown punctuation";
}

int zxLexer::GetPunctuationId(const char *p) const {
	for (int i = 0; punctuations[i].p; i++) {
		if (!strcmp(punctuations[i].p, p)) {
			return punctuations[i].n;
		}
	}
	return 0;
}

// [SECTION] Construction and sources

void zxLexer::Init(int flags) {
	loaded = 0;
	allocated = 0;
	buffer = nullptr;
	script_p = nullptr;
	end_p = nullptr;
	lastScript_p = nullptr;
	whiteSpaceStart_p = nullptr;
	whiteSpaceEnd_p = nullptr;
	fileTime = 0;
	length = 0;
	line = 0;
	lastline = 0;
	tokenavailable = 0;
	this->flags = flags;
	punctuations = nullptr;
	punctuationtable = nullptr;
	nextpunctuation = nullptr;
	singlepunctuation = noSinglePunctuations.n;
	next = nullptr;
	hadError = false;
	token = "";
	SetPunctuations(nullptr);
}

zxLexer::zxLexer() {
	Init(0);
}

zxLexer::zxLexer(int flags) {
	Init(flags);
}

zxLexer::zxLexer(const char *filename, int flags, bool OSPath) {
	Init(flags);
	LoadFile(filename, OSPath);
}

zxLexer::zxLexer(const char *ptr, int length, const char *name, int flags) {
	Init(flags);
	LoadMemory(ptr, length, name);
}

zxLexer::~zxLexer() {
	FreeSource();
}

void zxLexer::SetBaseFolder(const char *path) {
	zxStr::Copynz(baseFolder, path, sizeof(baseFolder));
}

int zxLexer::LoadFile(const char *filename, bool OSPath) {
	if (loaded) {
		zxLib::common->Error("zxLexer::LoadFile: another script already loaded");
		return 0;
	}
	if (!zxLib::fileSystem || !filename) {
		return 0;
	}
	zxStr pathname;
	if (!OSPath && baseFolder[0] != '\0') {
		pathname = baseFolder;
		pathname += "/";
		pathname += filename;
	} else {
		pathname = filename;
	}
	zxFile *fp = OSPath ? zxLib::fileSystem->OpenExplicitFileRead(pathname.c_str())
						: zxLib::fileSystem->OpenFileRead(pathname.c_str(), true, nullptr);
	if (!fp) {
		return 0;
	}
	int len = fp->Length();
	if (len < 0) {
		len = 0;
	}
	char *buf = static_cast<char *>(Mem_Alloc(len + 1));
	int got = len > 0 ? fp->Read(buf, len) : 0;
	// A short read must not leave unread bytes in the text.
	if (got < 0) {
		got = 0;
	}
	if (got < len) {
		len = got;
	}
	buf[len] = '\0';
	fileTime = fp->Timestamp();
	this->filename = fp->GetFullPath();
	zxLib::fileSystem->CloseFile(fp);

	length = len;
	buffer = buf;
	script_p = buf;
	lastScript_p = buf;
	end_p = buf + len;
	line = 1;
	lastline = 1;
	tokenavailable = 0;
	allocated = 1;
	loaded = 1;
	return 1;
}

int zxLexer::LoadMemory(const char *ptr, int length, const char *name, int startLine) {
	if (loaded) {
		zxLib::common->Error("zxLexer::LoadMemory: another script already loaded");
		return 0;
	}
	if (!ptr || length < 0) {
		ptr = "";
		length = 0;
	}
	// Read in place: every read is bounded by end_p, so no terminator is needed.
	allocated = 0;
	filename = name ? name : "";
	buffer = ptr;
	fileTime = 0;
	this->length = length;
	script_p = ptr;
	lastScript_p = ptr;
	end_p = ptr + length;
	tokenavailable = 0;
	line = startLine;
	lastline = startLine;
	loaded = 1;
	return 1;
}

void zxLexer::FreeSource() {
	if (punctuationtable && punctuationtable != default_punctuationtable) {
		Mem_Free(punctuationtable);
		punctuationtable = nullptr;
		singlepunctuation = noSinglePunctuations.n;
	}
	if (nextpunctuation && nextpunctuation != default_nextpunctuation) {
		Mem_Free(nextpunctuation);
		nextpunctuation = nullptr;
	}
	if (allocated) {
		Mem_Free(const_cast<char *>(buffer));
		buffer = nullptr;
		allocated = 0;
	}
	tokenavailable = 0;
	token = "";
	loaded = 0;
}

void zxLexer::Reset() {
	script_p = buffer;
	lastScript_p = buffer;
	whiteSpaceStart_p = nullptr;
	whiteSpaceEnd_p = nullptr;
	tokenavailable = 0;
	line = 1;
	lastline = 1;
	token = "";
}

// [SECTION] Reporting

void zxLexer::Error(const char *str, ...) {
	char text[1024];
	va_list ap;

	hadError = true;
	if (flags & LEXFL_NOERRORS) {
		return;
	}
	va_start(ap, str);
	zxStr::vsnPrintf(text, sizeof(text), str, ap);
	va_end(ap);
	if (flags & LEXFL_NOFATALERRORS) {
		zxLib::common->Warning("file %s, line %d: %s", filename.c_str(), line, text);
	} else {
		zxLib::common->Error("file %s, line %d: %s", filename.c_str(), line, text);
	}
}

void zxLexer::Warning(const char *str, ...) {
	char text[1024];
	va_list ap;

	if (flags & LEXFL_NOWARNINGS) {
		return;
	}
	va_start(ap, str);
	zxStr::vsnPrintf(text, sizeof(text), str, ap);
	va_end(ap);
	zxLib::common->Warning("file %s, line %d: %s", filename.c_str(), line, text);
}

// [SECTION] Scanning

// Character classes of the scanning loops.
enum {
	CC_NAME = 1 << 0,       // letter, digit or '_': continues a name
	CC_DIGIT = 1 << 1,      // 0-9
	CC_HEX = 1 << 2,        // 0-9, a-f, A-F
	CC_OCTAL = 1 << 3,      // 0-7
	CC_PATH = 1 << 4,       // '/', '\\', ':', '.': continue a name with LEXFL_ALLOWPATHNAMES
	CC_DASH = 1 << 5,       // '-': continues a name with LEXFL_ONLYSTRINGS
	CC_STRINGSTOP = 1 << 6, // ends a plain run inside quotes: zero byte, newline, backslash, quotes
	CC_NUMBERMORE = 1 << 7  // after a run of digits: a number that is more than digits and a dot
};

struct zxLexerCharClasses {
	unsigned char of[256];
	// White space other than the zero byte: 1, a newline 2 (what it adds to the line
	// count, shifted up by one); anything else 0.
	unsigned char blank[256];

	constexpr zxLexerCharClasses() : of(), blank() {
		for (int c = 0; c < 256; c++) {
			blank[c] = c == '\n' ? 2 : ((c >= 1 && c <= ' ') || c >= 0x80) ? 1
																		   : 0;
			unsigned char m = 0;
			const bool digit = c >= '0' && c <= '9';
			const bool lower = c >= 'a' && c <= 'z';
			const bool upper = c >= 'A' && c <= 'Z';
			if (digit || lower || upper || c == '_') {
				m |= CC_NAME;
			}
			if (digit) {
				m |= CC_DIGIT;
			}
			if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
				m |= CC_HEX;
			}
			if (c >= '0' && c <= '7') {
				m |= CC_OCTAL;
			}
			if (c == '/' || c == '\\' || c == ':' || c == '.') {
				m |= CC_PATH;
			}
			if (c == '-') {
				m |= CC_DASH;
			}
			if (c == '\0' || c == '\n' || c == '\\' || c == '\"' || c == '\'') {
				m |= CC_STRINGSTOP;
			}
			// prefixes, exponents, suffixes, special forms, ip addresses, names with numbers
			if (digit || lower || upper || c == '_' || c == '.' || c == '#') {
				m |= CC_NUMBERMORE;
			}
			of[c] = m;
		}
	}
};

static constexpr zxLexerCharClasses charClasses;

static inline int CharClass(char c) {
	return charClasses.of[static_cast<unsigned char>(c)];
}

// The end of the run of characters of class mask that starts at p, at most end.
static inline const char *SkipClass(const char *p, const char *end, int mask) {
	while (p < end && (CharClass(*p) & mask)) {
		p++;
	}
	return p;
}

// A byte is white space when it is at most 32 as a signed value, so bytes 0x80-0xFF are
// white space too. Returns 0 at the end of the text (a zero byte or end_p).
int zxLexer::ReadWhiteSpace() {
	const char *p = script_p;
	const char *const end = end_p;
	while (1) {
		while (p < end && static_cast<signed char>(*p) <= ' ') {
			if (!*p) {
				script_p = p;
				return 0;
			}
			if (*p == '\n') {
				line++;
			}
			p++;
		}
		if (p >= end) {
			script_p = p;
			return 0;
		}
		if (*p == '/' && end - p > 1) {
			if (p[1] == '/') {
				p += 2;
				while (p < end && *p != '\n') {
					if (!*p) {
						script_p = p;
						return 0;
					}
					p++;
				}
				if (p >= end) {
					script_p = p;
					return 0;
				}
				line++;
				p++;
				continue;
			} else if (p[1] == '*') {
				// The opening star counts, so "/*/" is a whole comment.
				p++;
				while (1) {
					p++;
					if (p >= end || !*p) {
						script_p = p;
						return 0;
					}
					if (*p == '\n') {
						line++;
					} else if (*p == '/') {
						if (p[-1] == '*') {
							break;
						}
						if (end - p > 1 && p[1] == '*') {
							Warning("nested comment");
						}
					}
				}
				p++;
				continue;
			}
		}
		break;
	}
	script_p = p;
	return 1;
}

// The value of a digit or letter (a and A are 10, up to 35 for z), or -1.
static int DigitOrLetterValue(char c) {
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (c >= 'A' && c <= 'Z') {
		return c - 'A' + 10;
	}
	if (c >= 'a' && c <= 'z') {
		return c - 'a' + 10;
	}
	return -1;
}

int zxLexer::ReadEscapeCharacter(char *ch) {
	int c, val;

	// step over the backslash
	script_p++;
	switch (Peek(0)) {
	case '\\':
		c = '\\';
		break;
	case 'n':
		c = '\n';
		break;
	case 'r':
		c = '\r';
		break;
	case 't':
		c = '\t';
		break;
	case 'v':
		c = '\v';
		break;
	case 'b':
		c = '\b';
		break;
	case 'f':
		c = '\f';
		break;
	case 'a':
		c = '\a';
		break;
	case '\'':
		c = '\'';
		break;
	case '\"':
		c = '\"';
		break;
	case '\?':
		c = '\?';
		break;
	case 'x':
		script_p++;
		for (val = 0; (c = DigitOrLetterValue(Peek(0))) >= 0; script_p++) {
			// Past 255 the value only saturates; stop growing so it cannot overflow.
			if (val <= 0xFFFF) {
				val = (val << 4) + c;
			}
		}
		script_p--;
		if (val > 0xFF) {
			Warning("too large value in escape character");
			val = 0xFF;
		}
		c = val;
		break;
	default:
		if (Peek(0) < '0' || Peek(0) > '9') {
			Error("unknown escape char");
			// The character after the backslash is read again as ordinary text.
			*ch = 0;
			return 1;
		}
		for (val = 0; (c = Peek(0)) >= '0' && c <= '9'; script_p++) {
			if (val <= 0xFFFF) {
				val = val * 10 + (c - '0');
			}
		}
		script_p--;
		if (val > 0xFF) {
			Warning("too large value in escape character");
			val = 0xFF;
		}
		c = val;
		break;
	}
	// step over the escape character or the last digit
	script_p++;
	*ch = static_cast<char>(c);
	return 1;
}

int zxLexer::ReadString(zxToken *token, int quote) {
	token->type = quote == '\"' ? TOKEN_STRING : TOKEN_LITERAL;
	// step over the opening quote
	script_p++;

	while (1) {
		// the plain characters up to the next one that needs a look
		const char *const run = script_p;
		const char *const end = end_p;
		const char *p = run;
		while (p < end && !(CharClass(*p) & CC_STRINGSTOP)) {
			p++;
		}
		if (p > run) {
			token->AppendRun(run, static_cast<int>(p - run), end - run);
		}
		script_p = p;
		const char c = Peek(0);
		if (c == '\\' && !(flags & LEXFL_NOSTRINGESCAPECHARS)) {
			char ch;
			if (!ReadEscapeCharacter(&ch)) {
				return 0;
			}
			AppendGrowing(*token, ch);
		} else if (c == quote) {
			script_p++;
			const char *tmpscript_p = script_p;
			int tmpline = line;
			if (!(flags & LEXFL_NOSTRINGCONCAT)) {
				if (!ReadWhiteSpace() || *script_p != quote) {
					script_p = tmpscript_p;
					line = tmpline;
					break;
				}
				script_p++;
			} else if ((flags & LEXFL_ALLOWBACKSLASHSTRINGCONCAT) && quote == '\"') {
				if (!ReadWhiteSpace() || *script_p != '\\') {
					script_p = tmpscript_p;
					line = tmpline;
					break;
				}
				script_p++;
				if (!ReadWhiteSpace() || *script_p != '\"') {
					Error("expecting string after '' terminated line");
					return 0;
				}
				script_p++;
			} else {
				break;
			}
		} else if (c == '\0') {
			Error("missing trailing quote");
			return 0;
		} else if (c == '\n') {
			Error("newline inside string");
			return 0;
		} else {
			// the other quote, or a backslash that is text
			AppendGrowing(*token, c);
			script_p++;
		}
	}

	if (token->type == TOKEN_LITERAL) {
		if (!(flags & LEXFL_ALLOWMULTICHARLITERALS)) {
			if (token->Length() != 1) {
				Warning("literal is not one character long");
			}
		}
		token->subtype = static_cast<signed char>((*token)[0]);
	} else {
		token->subtype = token->Length();
	}
	return 1;
}

int zxLexer::ReadName(zxToken *token) {
	int mask = CC_NAME;
	if (flags & LEXFL_ONLYSTRINGS) {
		mask |= CC_DASH;
	}
	if (flags & LEXFL_ALLOWPATHNAMES) {
		mask |= CC_PATH;
	}
	token->type = TOKEN_NAME;
	// the first character is taken whatever it is
	const char *start = script_p;
	script_p = SkipClass(script_p + 1, end_p, mask);
	token->AppendRun(start, static_cast<int>(script_p - start), end_p - start);
	token->subtype = token->Length();
	return 1;
}

int zxLexer::CheckString(const char *str) const {
	for (int i = 0; str[i]; i++) {
		if (Peek(i) != str[i]) {
			return 0;
		}
	}
	return 1;
}

int zxLexer::ReadNumber(zxToken *token) {
	token->type = TOKEN_NUMBER;
	token->subtype = 0;
	token->intvalue = 0;
	token->floatvalue = 0;

	// The number's text runs from start to p; it is appended once, before any message that
	// shows it and before the suffix letters, which stay out of it.
	const char *const start = script_p;
	const char *const end = end_p;
	const char *p = start;
	auto at = [&](const char *q) { return q < end ? *q : '\0'; };
	char c = at(p);
	const char c2 = at(p + 1);

	if (c == '0' && c2 != '.') {
		if (c2 == 'x' || c2 == 'X') {
			p = SkipClass(p + 2, end, CC_HEX);
			token->subtype = NUMBER_HEX | NUMBER_INTEGER;
		} else if (c2 == 'b' || c2 == 'B') {
			p += 2;
			while ((c = at(p)) == '0' || c == '1') {
				p++;
			}
			token->subtype = NUMBER_BINARY | NUMBER_INTEGER;
		} else {
			p = SkipClass(p + 1, end, CC_OCTAL);
			token->subtype = NUMBER_OCTAL | NUMBER_INTEGER;
		}
		c = at(p);
	} else {
		int dot = 0;
		for (;; p++) {
			c = at(p);
			if (c == '.') {
				dot++;
			} else if (!(CharClass(c) & CC_DIGIT)) {
				break;
			}
		}
		if (c == 'e' && dot == 0) {
			// a number with only an exponent is a float as well
			dot++;
		}
		if (dot == 1) {
			token->subtype = NUMBER_DECIMAL | NUMBER_FLOAT;
			if (c == 'e') {
				p++;
				c = at(p);
				if (c == '-' || c == '+') {
					p++;
				}
				p = SkipClass(p, end, CC_DIGIT);
				c = at(p);
			} else if (c == '#') {
				// 1.#INF, 1.#IND, 1.#NAN, 1.#QNAN, 1.#SNAN
				script_p = p;
				int count = 4;
				if (CheckString("#INF")) {
					token->subtype |= NUMBER_INFINITE;
				} else if (CheckString("#IND")) {
					token->subtype |= NUMBER_INDEFINITE;
				} else if (CheckString("#NAN")) {
					token->subtype |= NUMBER_NAN;
				} else if (CheckString("#QNAN")) {
					token->subtype |= NUMBER_NAN;
					count++;
				} else if (CheckString("#SNAN")) {
					token->subtype |= NUMBER_NAN;
					count++;
				}
				for (int i = 0; i < count && at(p); i++) {
					p++;
				}
				p = SkipClass(p, end, CC_DIGIT);
				c = at(p);
				if (!(flags & LEXFL_ALLOWFLOATEXCEPTIONS)) {
					script_p = p;
					token->AppendRun(start, static_cast<int>(p - start), end - start);
					Error("parsed %s", token->c_str());
					return 0;
				}
			}
		} else if (dot > 1) {
			if (!(flags & LEXFL_ALLOWIPADDRESSES) || dot != 3) {
				script_p = p;
				token->AppendRun(start, static_cast<int>(p - start), end - start);
				if (!(flags & LEXFL_ALLOWIPADDRESSES)) {
					Error("more than one dot in number");
				} else {
					Error("ip address should have three dots");
				}
				return 0;
			}
			token->subtype = NUMBER_IPADDRESS;
			if (c == ':') {
				p = SkipClass(p + 1, end, CC_DIGIT);
				c = at(p);
				token->subtype |= NUMBER_IPPORT;
			}
		} else {
			token->subtype = NUMBER_DECIMAL | NUMBER_INTEGER;
		}
	}
	token->AppendRun(start, static_cast<int>(p - start), end - start);

	if (token->subtype & NUMBER_FLOAT) {
		if (c == 'f' || c == 'F') {
			token->subtype |= NUMBER_SINGLE;
			p++;
		} else if (c == 'l' || c == 'L') {
			token->subtype |= NUMBER_EXTENDED;
			p++;
		} else {
			token->subtype |= NUMBER_DOUBLE;
		}
	} else if (token->subtype & NUMBER_INTEGER) {
		if (static_cast<signed char>(c) > ' ') {
			for (int i = 0; i < 2; i++) {
				if (c == 'l' || c == 'L') {
					token->subtype |= NUMBER_LONG;
				} else if (c == 'u' || c == 'U') {
					token->subtype |= NUMBER_UNSIGNED;
				} else {
					break;
				}
				p++;
				c = at(p);
			}
		}
	}
	script_p = p;
	return 1;
}

int zxLexer::ReadPunctuation(zxToken *token) {
	if (!punctuationtable) {
		// The index of a custom set is released with the source; build it again.
		CreatePunctuationTable(punctuations);
	}
	const char *const s = script_p;
	const ptrdiff_t left = end_p - s;
	for (int n = punctuationtable[static_cast<unsigned char>(*s)]; n >= 0; n = nextpunctuation[n]) {
		const punctuation_t *punc = &punctuations[n];
		const char *p = punc->p;
		// every entry of the chain starts with the character at the read position
		int l;
		for (l = 1; p[l] && left > l; l++) {
			if (s[l] != p[l]) {
				break;
			}
		}
		if (!p[l]) {
			token->AppendRun(p, l, l);
			script_p += l;
			token->type = TOKEN_PUNCTUATION;
			token->subtype = punc->n;
			return 1;
		}
	}
	return 0;
}

// [SECTION] Reading

int zxLexer::ReadToken(zxToken *token) {
	if (!loaded) {
		zxLib::common->Error("zxLexer::ReadToken: no file loaded");
		return 0;
	}
	if (tokenavailable) {
		tokenavailable = 0;
		if (token != &this->token) {
			*token = this->token;
		}
		return 1;
	}
	lastScript_p = script_p;
	lastline = line;
	token->Empty();
	whiteSpaceStart_p = script_p;
	token->whiteSpaceStart_p = script_p;
	{
		// Blanks and newlines are skipped here; comments, a zero byte and the end take the
		// whole white-space reader.
		const char *p = script_p;
		const char *const end = end_p;
		int l = line;
		int kind;
		while (p < end && (kind = charClasses.blank[static_cast<unsigned char>(*p)]) != 0) {
			l += kind >> 1;
			p++;
		}
		script_p = p;
		line = l;
		if ((p >= end || !*p || *p == '/') && !ReadWhiteSpace()) {
			return 0;
		}
	}
	whiteSpaceEnd_p = script_p;
	token->whiteSpaceEnd_p = script_p;
	token->line = line;
	token->linesCrossed = line - lastline;
	token->flags = 0;

	char c = *script_p;

	if (flags & LEXFL_ONLYSTRINGS) {
		if (c == '\"' || c == '\'') {
			return ReadString(token, c);
		}
		return ReadName(token);
	}
	if (c >= '0' && c <= '9') {
		// The usual numbers, a decimal integer, a lone 0 or digits with one dot, are
		// finished here; anything more takes the whole number reader.
		const char *const start = script_p;
		const char *const end = end_p;
		const char *p = SkipClass(start + 1, end, CC_DIGIT);
		int subtype = c != '0' ? NUMBER_DECIMAL | NUMBER_INTEGER : NUMBER_OCTAL | NUMBER_INTEGER;
		bool plain = c != '0' || p == start + 1;
		if (plain && p < end && *p == '.') {
			p = SkipClass(p + 1, end, CC_DIGIT);
			subtype = NUMBER_DECIMAL | NUMBER_FLOAT | NUMBER_DOUBLE;
			plain = true;
		}
		if (plain && !(p < end && (CharClass(*p) & CC_NUMBERMORE))) {
			token->type = TOKEN_NUMBER;
			token->subtype = subtype;
			token->intvalue = 0;
			token->floatvalue = 0;
			token->AppendRun(start, static_cast<int>(p - start), end - start);
			script_p = p;
			return 1;
		}
	}
	if ((c >= '0' && c <= '9') || (c == '.' && (CharClass(Peek(1)) & CC_DIGIT))) {
		if (!ReadNumber(token)) {
			return 0;
		}
		if (flags & LEXFL_ALLOWNUMBERNAMES) {
			c = Peek(0);
			if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
				return ReadName(token);
			}
		}
		return 1;
	}
	if (c == '\"' || c == '\'') {
		return ReadString(token, c);
	}
	if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
		return ReadName(token);
	}
	if ((flags & LEXFL_ALLOWPATHNAMES) && (c == '/' || c == '\\' || c == '.')) {
		return ReadName(token);
	}
	const int single = singlepunctuation[static_cast<unsigned char>(c)];
	if (single != NO_SINGLE_PUNCTUATION) {
		token->Append(c);
		script_p++;
		token->type = TOKEN_PUNCTUATION;
		token->subtype = single;
		return 1;
	}
	if (!ReadPunctuation(token)) {
		Error("unknown punctuation %c", c);
		return 0;
	}
	return 1;
}

// Byte by byte: the token's text has just been stored, and a wide load over it (as the C
// library's compare makes) waits for those stores to land.
static inline bool SameText(const char *a, const char *b) {
	while (*a && *a == *b) {
		a++;
		b++;
	}
	return *a == *b;
}

// The typed and checking reads below read into the lexer's own token (where an unread token
// already waits) rather than building one each.

int zxLexer::ExpectTokenString(const char *string) {
	zxToken &tok = token;
	if (!ReadToken(&tok)) {
		Error("couldn't find expected '%s'", string);
		return 0;
	}
	if (!string || !SameText(tok.c_str(), string)) {
		Error("expected '%s' but found '%s'", string, tok.c_str());
		return 0;
	}
	return 1;
}

// The words for an expected number subtype, as the expect messages give them.
void zxLexer::NumberSubtypeText(int subtype, zxStr &str) {
	str = "";
	if (subtype & NUMBER_DECIMAL) {
		str = "decimal ";
	}
	if (subtype & NUMBER_HEX) {
		str = "hex ";
	}
	if (subtype & NUMBER_OCTAL) {
		str = "octal ";
	}
	if (subtype & NUMBER_BINARY) {
		str = "binary ";
	}
	if (subtype & NUMBER_UNSIGNED) {
		str += "unsigned ";
	}
	if (subtype & NUMBER_LONG) {
		str += "long ";
	}
	if (subtype & NUMBER_FLOAT) {
		str += "float ";
	}
	if (subtype & NUMBER_INTEGER) {
		str += "integer ";
	}
	str.StripTrailing(' ');
}

const char *zxLexer::TokenTypeWord(int type) {
	switch (type) {
	case TOKEN_STRING:
		return "string";
	case TOKEN_LITERAL:
		return "literal";
	case TOKEN_NUMBER:
		return "number";
	case TOKEN_NAME:
		return "name";
	case TOKEN_PUNCTUATION:
		return "punctuation";
	default:
		return "unknown type";
	}
}

int zxLexer::ExpectTokenType(int type, int subtype, zxToken *token) {
	return ExpectTokenTypeOf(*this, type, subtype, token);
}

int zxLexer::ExpectAnyToken(zxToken *token) {
	if (!ReadToken(token)) {
		Error("couldn't read expected token");
		return 0;
	}
	return 1;
}

int zxLexer::CheckTokenString(const char *string) {
	zxToken &tok = token;
	if (!ReadToken(&tok)) {
		return 0;
	}
	if (tok == string) {
		return 1;
	}
	RestorePosition();
	return 0;
}

int zxLexer::CheckTokenType(int type, int subtype, zxToken *token) {
	zxToken tok;
	if (!ReadToken(&tok)) {
		return 0;
	}
	if (tok.type == type && (tok.subtype & subtype) == subtype) {
		*token = tok;
		return 1;
	}
	RestorePosition();
	return 0;
}

int zxLexer::PeekTokenString(const char *string) {
	zxToken &tok = token;
	if (!ReadToken(&tok)) {
		return 0;
	}
	RestorePosition();
	return tok == string;
}

int zxLexer::PeekTokenType(int type, int subtype, zxToken *token) {
	zxToken tok;
	if (!ReadToken(&tok)) {
		return 0;
	}
	RestorePosition();
	if (tok.type == type && (tok.subtype & subtype) == subtype) {
		*token = tok;
		return 1;
	}
	return 0;
}

int zxLexer::SkipUntilString(const char *string) {
	zxToken tok;
	while (ReadToken(&tok)) {
		if (tok == string) {
			return 1;
		}
	}
	return 0;
}

int zxLexer::SkipRestOfLine() {
	zxToken tok;
	while (ReadToken(&tok)) {
		if (tok.linesCrossed) {
			RestorePosition();
			return 1;
		}
	}
	return 0;
}

int zxLexer::SkipBracedSection(bool parseFirstBrace) {
	zxToken tok;
	int depth = parseFirstBrace ? 0 : 1;
	do {
		if (!ReadToken(&tok)) {
			return 0;
		}
		if (tok.type == TOKEN_PUNCTUATION) {
			if (tok == "{") {
				depth++;
			} else if (tok == "}") {
				depth--;
			}
		}
	} while (depth);
	return 1;
}

void zxLexer::UnreadToken(const zxToken *token) {
	if (tokenavailable) {
		zxLib::common->FatalError("zxLexer::unreadToken, unread token twice\n");
	}
	if (token != &this->token) {
		this->token = *token;
	}
	tokenavailable = 1;
}

int zxLexer::ReadTokenOnLine(zxToken *token) {
	zxToken tok;
	if (!ReadToken(&tok)) {
		RestorePosition();
		return 0;
	}
	if (!tok.linesCrossed) {
		*token = tok;
		return 1;
	}
	RestorePosition();
	token->Empty();
	return 0;
}

const char *zxLexer::ReadRestOfLine(zxStr &out) {
	while (script_p < end_p && *script_p && *script_p != '\n') {
		if (static_cast<signed char>(*script_p) <= ' ') {
			AppendGrowing(out, ' ');
		} else {
			AppendGrowing(out, *script_p);
		}
		script_p++;
	}
	out.Strip(' ');
	return out.c_str();
}

// [SECTION] Typed reads

// A lone minus sign, compared in place.
static bool IsMinus(const zxToken &tok) {
	return tok.type == TOKEN_PUNCTUATION && tok.Length() == 1 && tok[0] == '-';
}

// The float value of a number token that goes no further: a plain decimal float skips the
// integer value nobody reads. The type is the caller's to check: tested together with the
// subtype here it becomes one wide load over the two fresh stores, which stalls.
static float NumberFloatOf(zxToken &tok) {
	if (tok.subtype == (NUMBER_DECIMAL | NUMBER_FLOAT | NUMBER_DOUBLE)) {
		return static_cast<float>(zxToken::DecimalFloatValue(tok.c_str()));
	}
	return tok.GetFloatValue();
}

// The same for the integer value; again the caller checks the type.
static unsigned int NumberIntOf(zxToken &tok) {
	if (tok.subtype == (NUMBER_DECIMAL | NUMBER_INTEGER)) {
		return zxToken::DecimalIntValue(tok.c_str());
	}
	return tok.GetUnsignedIntValue();
}

int zxLexer::ParseInt() {
	zxToken &tok = token;
	if (!ReadToken(&tok)) {
		Error("couldn't read expected integer");
		return 0;
	}
	if (IsMinus(tok)) {
		ExpectTokenType(TOKEN_NUMBER, NUMBER_INTEGER, &tok);
		// negated with wrap-around, so the most negative value does not overflow
		return static_cast<int>(0u - tok.GetUnsignedIntValue());
	}
	if (tok.type != TOKEN_NUMBER || tok.subtype == NUMBER_FLOAT) {
		Error("expected integer value, found '%s'", tok.c_str());
	}
	return tok.type == TOKEN_NUMBER ? static_cast<int>(NumberIntOf(tok)) : 0;
}

bool zxLexer::ParseBool() {
	zxToken &tok = token;
	if (!ExpectTokenType(TOKEN_NUMBER, 0, &tok)) {
		Error("couldn't read expected boolean");
		return false;
	}
	return tok.GetIntValue() != 0;
}

float zxLexer::ParseFloat(bool *errorFlag) {
	zxToken &tok = token;
	if (errorFlag) {
		*errorFlag = false;
	}
	if (!ReadToken(&tok)) {
		if (errorFlag) {
			Warning("couldn't read expected floating point number");
			*errorFlag = true;
		} else {
			Error("couldn't read expected floating point number");
		}
		return 0;
	}
	if (IsMinus(tok)) {
		if (!ExpectTokenType(TOKEN_NUMBER, 0, &tok)) {
			return -tok.GetFloatValue();
		}
		return -NumberFloatOf(tok);
	}
	if (tok.type != TOKEN_NUMBER) {
		if (errorFlag) {
			Warning("expected float value, found '%s'", tok.c_str());
			*errorFlag = true;
		} else {
			Error("expected float value, found '%s'", tok.c_str());
		}
		return 0;
	}
	return NumberFloatOf(tok);
}

int zxLexer::Parse1DMatrix(int x, float *m) {
	return zxParseMatrix1D(*this, x, m);
}

int zxLexer::Parse2DMatrix(int y, int x, float *m) {
	return zxParseMatrix2D(*this, y, x, m);
}

int zxLexer::Parse3DMatrix(int z, int y, int x, float *m) {
	return zxParseMatrix3D(*this, z, y, x, m);
}

// [SECTION] Sections and lines

const char *zxLexer::ParseBracedSection(zxStr &out) {
	zxToken tok;
	out.Empty();
	if (!ExpectTokenString("{")) {
		return out.c_str();
	}
	out = "{";
	int depth = 1;
	do {
		if (!ReadToken(&tok)) {
			Error("missing closing brace");
			return out.c_str();
		}
		for (int i = 0; i < tok.linesCrossed; i++) {
			AppendGrowing(out, "\r\n");
		}
		if (tok.type == TOKEN_PUNCTUATION) {
			if (tok[0] == '{') {
				depth++;
			} else if (tok[0] == '}') {
				depth--;
			}
		}
		if (tok.type == TOKEN_STRING) {
			AppendGrowing(out, "\"");
			AppendGrowing(out, tok);
			AppendGrowing(out, "\"");
		} else {
			AppendGrowing(out, tok);
		}
		AppendGrowing(out, " ");
	} while (depth);
	return out.c_str();
}

const char *zxLexer::ParseBracedSectionExact(zxStr &out, int tabs) {
	out.Empty();
	if (!ExpectTokenString("{")) {
		return out.c_str();
	}
	out = "{";
	int depth = 1;
	bool skipWhite = false;
	bool doTabs = tabs >= 0;

	while (depth && script_p < end_p && *script_p) {
		char c = *(script_p++);
		switch (c) {
		case '\t':
		case ' ':
			if (skipWhite) {
				continue;
			}
			break;
		case '\n':
			if (doTabs) {
				skipWhite = true;
				AppendGrowing(out, c);
				continue;
			}
			break;
		case '{':
			depth++;
			tabs++;
			break;
		case '}':
			depth--;
			tabs--;
			break;
		}
		if (skipWhite) {
			int i = tabs;
			if (c == '{') {
				i--;
			}
			skipWhite = false;
			for (; i > 0; i--) {
				AppendGrowing(out, '\t');
			}
		}
		AppendGrowing(out, c);
	}
	return out.c_str();
}

const char *zxLexer::ParseRestOfLine(zxStr &out) {
	zxToken tok;
	bool first = true;
	out.Empty();
	while (ReadToken(&tok)) {
		if (tok.linesCrossed) {
			RestorePosition();
			break;
		}
		// one blank between texts, also after an empty string
		if (!first) {
			AppendGrowing(out, " ");
		}
		first = false;
		AppendGrowing(out, tok);
	}
	return out.c_str();
}

const char *zxLexer::ParseCompleteLine(zxStr &out) {
	const char *start = script_p;
	while (script_p < end_p && *script_p) {
		if (*script_p == '\n') {
			line++;
			script_p++;
			break;
		}
		script_p++;
	}
	out.Empty();
	out.Append(start, static_cast<int>(script_p - start));
	return out.c_str();
}

// [SECTION] White space and position

int zxLexer::GetLastWhiteSpace(zxStr &whiteSpace) const {
	whiteSpace.Clear();
	if (whiteSpaceStart_p && whiteSpaceEnd_p > whiteSpaceStart_p) {
		whiteSpace.Append(whiteSpaceStart_p, static_cast<int>(whiteSpaceEnd_p - whiteSpaceStart_p));
	}
	return whiteSpace.Length();
}

int zxLexer::GetLastWhiteSpaceStart() const {
	return whiteSpaceStart_p ? static_cast<int>(whiteSpaceStart_p - buffer) : 0;
}

int zxLexer::GetLastWhiteSpaceEnd() const {
	return whiteSpaceEnd_p ? static_cast<int>(whiteSpaceEnd_p - buffer) : 0;
}
