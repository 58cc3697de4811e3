/*
 * Turns stacked sources into one stream of pre-processed tokens, in the manner of the C
 * pre-processor. scriptstack holds the lexers of nested includes; the tokens list in front holds
 * what was put back or made by expansion, and ReadSourceToken empties it before asking the top
 * lexer. ReadPreprocessedToken runs # and $ directives, drops text while skip is above zero, and
 * pushes a define's expansion back to be scanned again. ReadToken adds string joining, and helpers
 * such as CheckTokenString and ParseInt build on it. A source must be loaded before reading, and
 * FreeSource must come before another load.
 */
#include "zxlib/Parser.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "framework/Common.h"
#include "zxlib/Heap.h"

// Index of this file:
// [SECTION] Limits and token lists
// [SECTION] Construction and sources
// [SECTION] Reporting
// [SECTION] Source tokens and conditional sections
// [SECTION] Defines
// [SECTION] Directives
// [SECTION] Expression evaluator
// [SECTION] Reading

// [SECTION] Limits and token lists

// Runaway guards. Real sources stay far below them; hostile ones (mutually recursive
// defines, includes through ever longer paths, exponential define bodies, defines that feed
// each other ever longer arguments) would otherwise loop, exhaust the stack or the memory.
static const int MAX_INCLUDE_DEPTH = 64;
// ExpandDefineIntoSource compares this with the depth a token carries. With A defined as B and B
// as A, reading A gives B at depth 1, then A at depth 2, and so on until depth 65 is refused.
static const int MAX_EXPANSION_DEPTH = 64;
// What one top-level expansion may make, counted in tokens; a token's text counts once more
// for every EXPANSION_TEXT_PER_TOKEN characters, so long texts cannot slip under the count.
// This bounds its memory to a few megabytes.
static const int MAX_EXPANSION_TOKENS = 1 << 15;
// A token of 200 characters costs 1 + 200 / 64 = 4, one under 64 characters costs 1.
static const int EXPANSION_TEXT_PER_TOKEN = 64;
// StringizeTokens tests this before it appends, so a # on a huge argument fails without first
// building the text.
static const int MAX_STRINGIZED_LENGTH = 8192;

// The expansion depth of a token rides in zxToken::flags above the parser's marks; it is
// cleared before a token leaves ReadToken.
static const int EXPANSION_DEPTH_SHIFT = 8;

// 0 stands for a token that no expansion made, which is how ExpansionPending and ReadToken tell
// the two kinds apart.
static int ExpansionDepth(const zxToken *t) {
	return (t->flags >> EXPANSION_DEPTH_SHIFT) & 0xFFFF;
}

// Replaces the depth and keeps the low 8 bits with the marks: flags 1 and depth 3 become 0x301.
// Passing 0 removes the depth and leaves the marks alone.
static void SetExpansionDepth(zxToken *t, int depth) {
	t->flags = (t->flags & ((1 << EXPANSION_DEPTH_SHIFT) - 1)) | (depth << EXPANSION_DEPTH_SHIFT);
}

// Reads next before the delete, because the node is gone afterwards. A null list is allowed, so
// owners call this without a test.
static void FreeTokenList(zxToken *t) {
	while (t) {
		zxToken *next = t->next;
		delete t;
		t = next;
	}
}

// Owns a token list while it is being built, so an error thrown from the middle of a
// directive releases it.
struct zxTokenList {
	// first and last are both null or both set. Code that unlinks nodes itself, as the ## merge in
	// ExpandDefine does, has to move last along.
	zxToken *first = nullptr;
	zxToken *last = nullptr;

	~zxTokenList() { FreeTokenList(first); }
	// Takes ownership of t and cuts whatever next it came with, so a copied node cannot drag in
	// the rest of another list.
	void Append(zxToken *t) {
		t->next = nullptr;
		if (last) {
			last->next = t;
		} else {
			first = t;
		}
		last = t;
	}
	// Hands the chain to the caller; with both ends cleared, the destructor has nothing left to
	// free.
	zxToken *Release() {
		zxToken *t = first;
		first = last = nullptr;
		return t;
	}
};

// The argument lists of one define use, released however the expansion ends.
struct zxDefineParms {
	zxToken *parms[MAX_DEFINEPARMS];

	// The entries start as null because ReadDefineParms can return before it has touched them, and
	// the destructor walks the whole array.
	zxDefineParms() {
		for (zxToken *&p : parms) {
			p = nullptr;
		}
	}
	~zxDefineParms() {
		for (zxToken *p : parms) {
			FreeTokenList(p);
		}
	}
};

// The type test matters: a quoted "(" has the same text but is a string token and must not open an
// argument list.
static bool IsPunctuation(const zxToken *t, const char *text) {
	return t->type == TOKEN_PUNCTUATION && !strcmp(t->c_str(), text);
}

// Compares addresses without relying on the two pointers sharing one object.
static bool PointerWithin(const char *p, const char *start, const char *end) {
	uintptr_t v = reinterpret_cast<uintptr_t>(p);
	// A null p is refused. end itself is accepted, since the position just behind the last
	// character is a valid end for a range of text.
	return p && v >= reinterpret_cast<uintptr_t>(start) && v <= reinterpret_cast<uintptr_t>(end);
}

static int PC_NameHash(const char *name) {
	unsigned int sum = 0;
	for (int i = 0; name[i] != '\0'; i++) {
		// The unsigned sum wraps instead of overflowing, and the signed char cast gives the same
		// hash on platforms where plain char is unsigned.
		sum += static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(name[i])) * (i + 119));
	}
	int hash = static_cast<int>(sum);
	// For "ab" the sum is 97 * 119 + 98 * 120 = 23303; folding in 23303 >> 10 = 22 gives 23313
	// before the mask. The mask can reach each bucket only if DEFINEHASHSIZE is a power of two.
	hash = (hash ^ (hash >> 10) ^ (hash >> 20)) & (DEFINEHASHSIZE - 1);
	return hash;
}

// One list for the whole program, linked through next. A parser copies it when it builds its
// define table, so later additions and removals do not reach a table that already exists.
define_t *zxParser::globaldefines = nullptr;

// [SECTION] Construction and sources

void zxParser::Init(int flags) {
	loaded = 0;
	OSPath = false;
	// Null stands for the default table, which GetPunctuationFromId gets from a temporary lexer.
	punctuations = nullptr;
	this->flags = flags;
	scriptstack = nullptr;
	tokens = nullptr;
	defines = nullptr;
	definehash = nullptr;
	indentstack = nullptr;
	skip = 0;
	marker_p = nullptr;
	expandedTokens = 0;
	spareTokens = nullptr;
	numSpareTokens = 0;
	numHashedDefines = 0;
}

zxParser::zxParser() {
	Init(0);
}

zxParser::zxParser(int flags) {
	Init(flags);
}

zxParser::zxParser(const char *filename, int flags, bool OSPath) {
	Init(flags);
	LoadFile(filename, OSPath);
}

zxParser::zxParser(const char *ptr, int length, const char *name, int flags) {
	Init(flags);
	LoadMemory(ptr, length, name);
}

// FreeSource leaves the spare tokens for the next source to reuse, so they are released here.
zxParser::~zxParser() {
	FreeSource(false);
	FreeTokenList(spareTokens);
}

int zxParser::LoadFile(const char *filename, bool OSPath) {
	// A second load would overwrite scriptstack and lose the lexers in it, so FreeSource has to
	// come first.
	if (loaded) {
		zxLib::common->FatalError("zxParser::loadFile: another source already loaded");
		return 0;
	}
	zxLexer *script = new zxLexer(filename, 0, OSPath);
	// No member has changed up to this point, so after a failure another load can be tried.
	if (!script->IsLoaded()) {
		delete script;
		return 0;
	}
	script->SetFlags(flags);
	script->SetPunctuations(punctuations);
	script->next = nullptr;
	this->OSPath = OSPath;
	this->filename = filename;
	scriptstack = script;
	tokens = nullptr;
	indentstack = nullptr;
	skip = 0;
	marker_p = nullptr;
	expandedTokens = 0;
	loaded = 1;
	// The table survives FreeSource(true), and DefineFromString brings an empty one of its own; in
	// both cases the global defines are not copied in here.
	if (!definehash) {
		defines = nullptr;
		// The trailing parentheses zero the array, so each bucket starts as an empty chain.
		definehash = new define_t *[DEFINEHASHSIZE]();
		AddGlobalDefinesToSource();
	}
	return 1;
}

// Follows the steps of LoadFile for text in memory, in the same order: the lexer is checked before
// any member changes.
int zxParser::LoadMemory(const char *ptr, int length, const char *name) {
	if (loaded) {
		zxLib::common->FatalError("zxParser::loadMemory: another source already loaded");
		return 0;
	}
	zxLexer *script = new zxLexer(ptr, length, name);
	if (!script->IsLoaded()) {
		delete script;
		return 0;
	}
	script->SetFlags(flags);
	script->SetPunctuations(punctuations);
	script->next = nullptr;
	this->filename = name;
	scriptstack = script;
	tokens = nullptr;
	indentstack = nullptr;
	skip = 0;
	marker_p = nullptr;
	expandedTokens = 0;
	loaded = 1;
	if (!definehash) {
		defines = nullptr;
		definehash = new define_t *[DEFINEHASHSIZE]();
		AddGlobalDefinesToSource();
	}
	return 1;
}

// Drops the current source and allows another load. With keepDefines the table stays, so the next
// source sees the defines of this one.
void zxParser::FreeSource(bool keepDefines) {
	while (scriptstack) {
		zxLexer *script = scriptstack;
		scriptstack = scriptstack->next;
		delete script;
	}
	FreeTokenList(tokens);
	tokens = nullptr;
	while (indentstack) {
		indent_t *indent = indentstack;
		indentstack = indentstack->next;
		delete indent;
	}
	skip = 0;
	if (!keepDefines && definehash) {
		for (int i = 0; i < DEFINEHASHSIZE; i++) {
			while (definehash[i]) {
				define_t *define = definehash[i];
				definehash[i] = define->hashnext;
				FreeDefine(define);
			}
		}
		defines = nullptr;
		delete[] definehash;
		definehash = nullptr;
		numHashedDefines = 0;
	}
	loaded = 0;
}

// Each open lexer holds its own flags and has to be updated too; sources included later take the
// value from the member.
void zxParser::SetFlags(int flags) {
	this->flags = flags;
	for (zxLexer *s = scriptstack; s; s = s->next) {
		s->SetFlags(flags);
	}
}

void zxParser::SetIncludePath(const char *path) {
	includepath = path;
	// the include path always ends with a separator
	int len = includepath.Length();
	// The length is tested first because an empty path has no last character to look at. An empty
	// path becomes "/".
	if (len == 0 || (includepath[len - 1] != '\\' && includepath[len - 1] != '/')) {
		includepath += '/';
	}
}

const char *zxParser::GetPunctuationFromId(int id) {
	if (!punctuations) {
		zxLexer lex;
		return lex.GetPunctuationFromId(id);
	}
	// The table ends with an entry whose p is null.
	for (int i = 0; punctuations[i].p; i++) {
		if (punctuations[i].n == id) {
			return punctuations[i].p;
		}
	}
	return "unknown punctuation";
}

int zxParser::GetPunctuationId(const char *p) {
	if (!punctuations) {
		zxLexer lex;
		return lex.GetPunctuationId(p);
	}
	for (int i = 0; punctuations[i].p; i++) {
		if (!strcmp(punctuations[i].p, p)) {
			return punctuations[i].n;
		}
	}
	return 0;
}

const char *zxParser::GetFileName() const {
	return scriptstack ? scriptstack->GetFileName() : "";
}

int zxParser::GetFileOffset() const {
	return scriptstack ? scriptstack->GetFileOffset() : 0;
}

time_t zxParser::GetFileTime() const {
	return scriptstack ? scriptstack->GetFileTime() : 0;
}

int zxParser::GetLineNum() const {
	return scriptstack ? scriptstack->GetLineNum() : 0;
}

// [SECTION] Reporting

void zxParser::Error(const char *str, ...) const {
	char text[1024];
	va_list ap;
	va_start(ap, str);
	// The message is formatted here and passed on under "%s", so a percent sign in a token or file
	// name is not read as a format code again.
	zxStr::vsnPrintf(text, sizeof(text), str, ap);
	va_end(ap);
	// With no source open there is no file or line to report, and the message is dropped.
	if (scriptstack) {
		scriptstack->Error("%s", text);
	}
}

void zxParser::Warning(const char *str, ...) const {
	char text[1024];
	va_list ap;
	va_start(ap, str);
	zxStr::vsnPrintf(text, sizeof(text), str, ap);
	va_end(ap);
	if (scriptstack) {
		scriptstack->Warning("%s", text);
	}
}

// [SECTION] Source tokens and conditional sections

void zxParser::PushIndent(int type, int skip, int taken) {
	indent_t *indent = new indent_t;
	indent->type = type;
	indent->script = scriptstack;
	indent->skip = (skip != 0);
	indent->taken = (taken != 0);
	// The member counts the dropped sections around the reader, so an inner section that would be
	// read does not end an outer one that is dropped.
	this->skip += indent->skip;
	indent->next = indentstack;
	indentstack = indent;
}

// A section must be closed in the source that opened it.
void zxParser::PopIndent(int *type, int *skip, int *taken) {
	*type = 0;
	*skip = 0;
	if (taken) {
		*taken = 0;
	}
	indent_t *indent = indentstack;
	// When this source has no section open the outputs stay 0, and callers take type 0 as the sign
	// of a misplaced directive.
	if (!indent || indent->script != scriptstack) {
		return;
	}
	*type = indent->type;
	*skip = indent->skip;
	if (taken) {
		*taken = indent->taken;
	}
	indentstack = indentstack->next;
	// Takes back exactly what PushIndent added, which keeps the member equal to the sum over the
	// open sections.
	this->skip -= indent->skip;
	delete indent;
}

// Takes ownership of script: it ends up on the stack or is deleted. A name that is already open
// brings only a warning, so the #include counts as done and reading goes on behind it.
void zxParser::PushScript(zxLexer *script) {
	for (zxLexer *s = scriptstack; s; s = s->next) {
		if (!zxStr::Icmp(s->GetFileName(), script->GetFileName())) {
			Warning("'%s' recursively included", script->GetFileName());
			delete script;
			return;
		}
	}
	script->next = scriptstack;
	scriptstack = script;
}

// Gives the next raw token: from the put-back list first, then from the top lexer, then from the
// sources below as each one ends. Returns 0 when the bottom source has nothing more or no source
// is loaded.
int zxParser::ReadSourceToken(zxToken *token) {
	if (!scriptstack) {
		zxLib::common->FatalError("zxParser::ReadSourceToken: not loaded");
		return 0;
	}
	int changedScript = 0;
	while (!tokens) {
		if (scriptstack->ReadToken(token)) {
			// Adds 1 for the first token after an include has ended, so readers that stop at line
			// ends, such as ReadLine, see a new line there.
			token->linesCrossed += changedScript;
			if (!marker_p) {
				// Without an earlier mark, the first token read sets where the text of
				// GetStringFromMarker starts.
				marker_p = token->whiteSpaceEnd_p;
			}
			return 1;
		}
		bool ended = scriptstack->EndOfFile() != 0;
		if (ended) {
			// A section may not reach past the end of its source. Closing it also lowers skip, so
			// a missing #endif in an include does not drop the text of the including source.
			while (indentstack && indentstack->script == scriptstack) {
				Warning("missing #endif");
				int type, skip;
				PopIndent(&type, &skip);
			}
			changedScript = 1;
		}
		// The bottom lexer is kept after its end, so messages and line numbers still have a source
		// to refer to.
		if (!scriptstack->next) {
			return 0;
		}
		if (!ended) {
			// An abandoned source takes its open sections along, so none outlives it.
			while (indentstack && indentstack->script == scriptstack) {
				int type, skip;
				PopIndent(&type, &skip);
			}
		}
		// An included source that ended (or failed) gives way to the one that included it.
		zxLexer *script = scriptstack;
		scriptstack = scriptstack->next;
		delete script;
	}
	zxToken *t = tokens;
	*token = *t;
	tokens = t->next;
	RecycleToken(t);
	return 1;
}

// Read tokens are kept for the next put-back, so reading ahead and putting back (which
// every expression does) costs no heap traffic; a handful covers any reader.
void zxParser::RecycleToken(zxToken *t) {
	// Beyond the limit the token is deleted, so a long expansion does not leave its whole length
	// in the reserve.
	if (numSpareTokens >= MAX_SPARE_TOKENS) {
		delete t;
		return;
	}
	t->next = spareTokens;
	spareTokens = t;
	numSpareTokens++;
}

// Puts a copy in front of the list, so the last token put back is the first one read. Several
// tokens have to be put back in reverse order.
int zxParser::UnreadSourceToken(zxToken *token) {
	zxToken *t = spareTokens;
	if (t != nullptr) {
		spareTokens = t->next;
		numSpareTokens--;
		*t = *token;
	} else {
		t = new zxToken(*token);
	}
	t->next = tokens;
	tokens = t;
	return 1;
}

// One logical line of a directive: a backslash continues it on the next line.
int zxParser::ReadLine(zxToken *token) {
	int crossline = 0;
	do {
		if (!ReadSourceToken(token)) {
			return 0;
		}
		// crossline is 0 at first and 1 after a backslash. When a line ends in a backslash and the
		// next holds "+ 2", the plus sign has linesCrossed 1 and is accepted; with a blank line
		// between them it has 2 and ends the directive.
		if (token->linesCrossed > crossline) {
			UnreadSourceToken(token);
			return 0;
		}
		crossline = 1;
		// only the punctuation continues the line; a string holding one backslash is text
	} while (IsPunctuation(token, "\\"));
	return 1;
}

// [SECTION] Defines

define_t *zxParser::FindHashedDefine(define_t **definehash, const char *name) {
	// Most sources define nothing: every name read would hash for no hit.
	if (!definehash || (definehash == this->definehash && numHashedDefines == 0)) {
		return nullptr;
	}
	// AddDefineToHash inserts at the head of a bucket, so the newest define of a name is found
	// first.
	for (define_t *d = definehash[PC_NameHash(name)]; d; d = d->hashnext) {
		if (!strcmp(d->name, name)) {
			return d;
		}
	}
	return nullptr;
}

// Follows the next links, as the global list uses them, not the hashnext chains of a table.
define_t *zxParser::FindDefine(define_t *defines, const char *name) {
	for (define_t *d = defines; d; d = d->next) {
		if (!strcmp(d->name, name)) {
			return d;
		}
	}
	return nullptr;
}

// The position returned is also the index of the argument in ExpandDefine; -1 means that name is
// no parameter.
int zxParser::FindDefineParm(define_t *define, const char *name) {
	int i = 0;
	for (zxToken *p = define->parms; p; p = p->next) {
		if (!strcmp(p->c_str(), name)) {
			return i;
		}
		i++;
	}
	return -1;
}

void zxParser::AddDefineToHash(define_t *define, define_t **definehash) {
	// Only this parser's own table is counted. ReadToken and FindHashedDefine take a count of 0 as
	// "no lookup needed", so a define entered by any other route would not be found.
	if (definehash == this->definehash) {
		numHashedDefines++;
	}
	int hash = PC_NameHash(define->name);
	define->hashnext = definehash[hash];
	definehash[hash] = define;
}

// Struct and name share one block, so Mem_Free on the define releases both, and name must not be
// freed by itself. The struct is zeroed: no parameters, no body, no links, no flags.
static define_t *AllocDefine(const char *name) {
	size_t len = strlen(name);
	define_t *define = static_cast<define_t *>(Mem_Alloc(static_cast<int>(sizeof(define_t) + len + 1)));
	memset(define, 0, sizeof(define_t));
	define->name = reinterpret_cast<char *>(define) + sizeof(define_t);
	memcpy(define->name, name, len + 1);
	return define;
}

// The define has to be out of its list or bucket before this, or a link to freed memory would stay
// behind.
void zxParser::FreeDefine(define_t *define) {
	FreeTokenList(define->parms);
	FreeTokenList(define->tokens);
	Mem_Free(define);
}

void zxParser::PrintDefine(define_t *define) {
	zxLib::common->Printf("define->name = %s\n", define->name);
	zxLib::common->Printf("define->flags = %d\n", define->flags);
	zxLib::common->Printf("define->builtin = %d\n", define->builtin);
	zxLib::common->Printf("define->numparms = %d\n", define->numparms);
}

// The token lists are duplicated as well, so copy and original can be freed independently. next
// and hashnext stay null until the copy is entered somewhere.
define_t *zxParser::CopyDefine(define_t *define) {
	define_t *newdefine = AllocDefine(define->name);
	newdefine->flags = define->flags;
	newdefine->builtin = define->builtin;
	newdefine->numparms = define->numparms;
	zxTokenList body, parms;
	for (zxToken *t = define->tokens; t; t = t->next) {
		body.Append(new zxToken(*t));
	}
	for (zxToken *t = define->parms; t; t = t->next) {
		parms.Append(new zxToken(*t));
	}
	newdefine->tokens = body.Release();
	newdefine->parms = parms.Release();
	return newdefine;
}

// Scans the buckets in order, so the result is only predictable for a table with a single define,
// as DefineFromString has.
define_t *zxParser::CopyFirstDefine() {
	if (!definehash) {
		return nullptr;
	}
	for (int i = 0; i < DEFINEHASHSIZE; i++) {
		if (definehash[i]) {
			return CopyDefine(definehash[i]);
		}
	}
	return nullptr;
}

void zxParser::AddGlobalDefinesToSource() {
	// Newest first, each to the head of its bucket: of two with one name the older wins.
	for (define_t *define = globaldefines; define; define = define->next) {
		AddDefineToHash(CopyDefine(define), definehash);
	}
}

// Parses string as the text behind #define, for example "LIMIT 10", with a short-lived parser. The
// caller owns the result; it is a copy because the define that was read goes away with src.
define_t *zxParser::DefineFromString(const char *string) {
	zxParser src;
	// An empty table of its own keeps the global defines out, so the first define found
	// afterwards is the one just read.
	src.definehash = new define_t *[DEFINEHASHSIZE]();
	if (!src.LoadMemory(string, static_cast<int>(strlen(string)), "*defineString")) {
		return nullptr;
	}
	if (!src.Directive_define()) {
		return nullptr;
	}
	return src.CopyFirstDefine();
}

// Returns 0 before the first load, because the table does not exist yet. An older define of the
// same name stays in the bucket, hidden behind the new one.
int zxParser::AddDefine(const char *string) {
	if (!definehash) {
		return 0;
	}
	define_t *define = DefineFromString(string);
	if (!define) {
		return 0;
	}
	AddDefineToHash(define, definehash);
	return 1;
}

int zxParser::AddGlobalDefine(const char *string) {
	define_t *define = DefineFromString(string);
	if (!define) {
		return 0;
	}
	define->next = globaldefines;
	globaldefines = define;
	return 1;
}

// Removes the newest define of that name only; an older one with the same name needs another call.
int zxParser::RemoveGlobalDefine(const char *name) {
	define_t *prev = nullptr;
	for (define_t *d = globaldefines; d; d = d->next) {
		if (!strcmp(d->name, name)) {
			if (prev) {
				prev->next = d->next;
			} else {
				globaldefines = d->next;
			}
			FreeDefine(d);
			return 1;
		}
		prev = d;
	}
	return 0;
}

void zxParser::RemoveAllGlobalDefines() {
	while (globaldefines) {
		define_t *d = globaldefines;
		globaldefines = d->next;
		FreeDefine(d);
	}
}

// Call it after a load, which creates the table. DEFINE_LOCKED makes #define and #undef refuse
// these names, and the builtin id takes the place of body tokens.
void zxParser::AddBuiltinDefines() {
	static const struct {
		const char *string;
		int id;
	} builtin[] = {
		{ "__LINE__", PREDEF_LINE },
		{ "__FILE__", PREDEF_FILE },
		{ "__DATE__", PREDEF_DATE },
		{ "__TIME__", PREDEF_TIME },
		{ "__STDC__", PREDEF_STDC },
	};
	if (!definehash) {
		return;
	}
	for (const auto &b : builtin) {
		define_t *define = AllocDefine(b.string);
		define->flags = DEFINE_LOCKED;
		define->builtin = b.id;
		AddDefineToHash(define, definehash);
	}
}

// 0 when the text would pass MAX_STRINGIZED_LENGTH; it is not built beyond that.
int zxParser::StringizeTokens(zxToken *tokens, zxToken *token) {
	token->type = TOKEN_STRING;
	token->whiteSpaceStart_p = nullptr;
	token->whiteSpaceEnd_p = nullptr;
	*token = "";
	// The texts are joined without blanks, so an argument a + b becomes "a+b".
	for (zxToken *t = tokens; t; t = t->next) {
		if (t->Length() > MAX_STRINGIZED_LENGTH - token->Length()) {
			return 0;
		}
		zxLexer::AppendGrowing(*token, t->c_str());
	}
	return 1;
}

// Counts a token made by expansion against the budget of the current top-level expansion.
int zxParser::SpendExpansion(const zxToken *t) {
	const int cost = 1 + t->Length() / EXPANSION_TEXT_PER_TOKEN;
	// Comparing with what is left, before anything is added, keeps expandedTokens from ever
	// passing the limit or overflowing.
	if (cost > MAX_EXPANSION_TOKENS - expandedTokens) {
		Error("too many tokens from define expansion");
		return 0;
	}
	expandedTokens += cost;
	return 1;
}

// Whether tokens made by expansion wait to be read. Those the caller or a directive pushed
// back come first and are few, so only a short run of them is looked through.
bool zxParser::ExpansionPending() const {
	int looked = 0;
	for (const zxToken *t = tokens; t; t = t->next) {
		// After more than 8 unmarked tokens the answer is true without a further look. That merely
		// keeps the old budget running, while a wrong false would reset it in the middle of an
		// expansion.
		if (ExpansionDepth(t) > 0 || ++looked > 8) {
			return true;
		}
	}
	return false;
}

// Appends the text of t2 to t1 for the ## operator and returns 0 for a pair that cannot form one
// token. t2 stays in the list for the caller to delete.
int zxParser::MergeTokens(zxToken *t1, zxToken *t2) {
	// name ## name, name ## integer
	if (t1->type == TOKEN_NAME && (t2->type == TOKEN_NAME || (t2->type == TOKEN_NUMBER && !(t2->subtype & NUMBER_FLOAT)))) {
		// x ## 12 becomes the name x12. A float is not accepted, since a decimal point cannot
		// stand in a name.
		zxLexer::AppendGrowing(*t1, t2->c_str());
		return 1;
	}
	// string ## string
	if (t1->type == TOKEN_STRING && t2->type == TOKEN_STRING) {
		zxLexer::AppendGrowing(*t1, t2->c_str());
		return 1;
	}
	// integer ## integer, integer ## float, float ## integer
	if (t1->type == TOKEN_NUMBER && t2->type == TOKEN_NUMBER && !(t1->subtype & (NUMBER_HEX | NUMBER_BINARY)) &&
		!(t2->subtype & (NUMBER_HEX | NUMBER_BINARY)) &&
		(!(t1->subtype & NUMBER_FLOAT) || !(t2->subtype & NUMBER_FLOAT))) {
		// 1 ## 5 gives 15. Two floats are refused, because 1.5 ## 2.5 would read 1.52.5, and so
		// are hex and binary numbers on either side.
		zxLexer::AppendGrowing(*t1, t2->c_str());
		return 1;
	}
	return 0;
}

// Collects the arguments of one use, one token list per parameter, and leaves the reader behind
// the closing parenthesis. ExpandDefine calls it only for defines that have parameters; an empty
// argument gives a null list.
int zxParser::ReadDefineParms(define_t *define, zxToken **parms, int maxparms) {
	zxToken token;

	if (!ReadSourceToken(&token)) {
		Error("define '%s' missing parameters", define->name);
		return 0;
	}
	// Tested before parms is touched, since the loops below index it up to numparms.
	if (define->numparms > maxparms) {
		Error("define with more than %d parameters", maxparms);
		return 0;
	}
	for (int i = 0; i < define->numparms; i++) {
		parms[i] = nullptr;
	}
	// A define with parameters that is used without a list is an error here, while C would leave
	// the name alone.
	if (!IsPunctuation(&token, "(")) {
		UnreadSourceToken(&token);
		Error("define '%s' missing parameters", define->name);
		return 0;
	}

	// Arguments are read up to the parenthesis that closes the list; names that are
	// defines are expanded first.
	int indent = 1;
	bool done = false;
	for (int numparms = 0; !done; numparms++) {
		if (numparms >= maxparms) {
			Error("define '%s' with too many parameters", define->name);
			return 0;
		}
		zxToken *last = nullptr;
		// Stays true until the current argument gets a token, so a comma met while it is true
		// closes an empty argument.
		bool lastcomma = true;
		while (!done) {
			if (!ReadSourceToken(&token)) {
				Error("define '%s' incomplete", define->name);
				return 0;
			}
			if (IsPunctuation(&token, ",")) {
				if (indent <= 1) {
					if (lastcomma) {
						Warning("too many comma's");
					}
					if (numparms >= define->numparms) {
						Warning("too many define parameters");
					}
					break;
				}
			} else if (IsPunctuation(&token, "(")) {
				indent++;
			} else if (IsPunctuation(&token, ")")) {
				indent--;
				if (indent <= 0) {
					// Arguments fill the slots from the left, so looking at the last slot is
					// enough to notice a short list. An empty last argument gives the same
					// warning.
					if (!parms[define->numparms - 1]) {
						Warning("too few define parameters");
					}
					done = true;
					break;
				}
			} else if (token.type == TOKEN_NAME && !(token.flags & TOKEN_RECURSION_MARK)) {
				// a define's own name in its body stays as it is here too
				define_t *newdefine = FindHashedDefine(definehash, token.c_str());
				if (newdefine) {
					// The replacement is pushed in front of the source and read by this same loop,
					// so its commas and parentheses count like written ones.
					if (!ExpandDefineIntoSource(&token, newdefine)) {
						return 0;
					}
					continue;
				}
			}
			lastcomma = false;
			// Surplus arguments are still read, to find the closing parenthesis, but they are not
			// kept.
			if (numparms < define->numparms) {
				zxToken *t = new zxToken(token);
				t->next = nullptr;
				if (last) {
					last->next = t;
				} else {
					parms[numparms] = t;
				}
				last = t;
			}
		}
	}
	return 1;
}

// Makes the one token for a built-in name, or none. __STDC__ and unknown ids leave both pointers
// null and still return 1, so the name just vanishes.
int zxParser::ExpandBuiltinDefine(zxToken *deftoken, define_t *define, zxToken **firsttoken, zxToken **lasttoken) {
	char buf[64];
	// Starting from a copy keeps the line, the white space and the crossed lines of the name that
	// is being replaced.
	zxToken *token = new zxToken(*deftoken);
	token->flags = 0;
	token->next = nullptr;

	switch (define->builtin) {
	case PREDEF_LINE:
		snprintf(buf, sizeof(buf), "%d", deftoken->line);
		*token = buf;
		// Both values are set along with the text, as NUMBER_VALUESVALID in the subtype declares.
		token->intvalue = static_cast<unsigned int>(deftoken->line);
		token->floatvalue = deftoken->line;
		token->type = TOKEN_NUMBER;
		token->subtype = NUMBER_DECIMAL | NUMBER_INTEGER | NUMBER_VALUESVALID;
		break;
	case PREDEF_FILE:
		*token = scriptstack->GetFileName();
		token->type = TOKEN_NAME;
		token->subtype = token->Length();
		break;
	case PREDEF_DATE:
	case PREDEF_TIME: {
		time_t t = time(nullptr);
		struct tm tmValue;
		if (!localtime_r(&t, &tmValue)) {
			memset(&tmValue, 0, sizeof(tmValue));
		}
		char text[64];
		if (!strftime(text, sizeof(text), define->builtin == PREDEF_DATE ? "%b %d %Y" : "%H:%M:%S", &tmValue)) {
			text[0] = '\0';
		}
		*token = "\"";
		zxLexer::AppendGrowing(*token, text);
		zxLexer::AppendGrowing(*token, '\"');
		token->type = TOKEN_STRING;
		token->subtype = token->Length();
		break;
	}
	case PREDEF_STDC:
		Warning("__STDC__ not supported\n");
		delete token;
		*firsttoken = nullptr;
		*lasttoken = nullptr;
		return 1;
	default:
		delete token;
		*firsttoken = nullptr;
		*lasttoken = nullptr;
		return 1;
	}
	*firsttoken = token;
	*lasttoken = token;
	return 1;
}

// Builds the replacement as a list that the caller owns and pushes nothing to the source. With
// CAT(a,b) defined as a ## b, CAT(foo,12) first gives foo ## 12; the merge pass at the end turns
// that into foo12.
int zxParser::ExpandDefine(zxToken *deftoken, define_t *define, zxToken **firsttoken, zxToken **lasttoken) {
	*firsttoken = nullptr;
	*lasttoken = nullptr;
	if (define->builtin) {
		if (!ExpandBuiltinDefine(deftoken, define, firsttoken, lasttoken)) {
			return 0;
		}
		if (*firsttoken && !SpendExpansion(*firsttoken)) {
			// The built-in's token has no owner object yet, so it has to be freed by hand.
			FreeTokenList(*firsttoken);
			*firsttoken = *lasttoken = nullptr;
			return 0;
		}
		return 1;
	}
	zxDefineParms args;
	if (define->numparms) {
		if (!ReadDefineParms(define, args.parms, MAX_DEFINEPARMS)) {
			return 0;
		}
	}

	zxTokenList out;
	for (zxToken *dt = define->tokens; dt; dt = dt->next) {
		int parmnum = -1;
		if (dt->type == TOKEN_NAME) {
			parmnum = FindDefineParm(define, dt->c_str());
		}
		if (parmnum >= 0) {
			// the argument's tokens keep their own lines
			for (zxToken *pt = args.parms[parmnum]; pt; pt = pt->next) {
				// A parameter that occurs several times in the body is paid for each time, which
				// is what limits bodies that multiply their argument.
				if (!SpendExpansion(pt)) {
					return 0;
				}
				out.Append(new zxToken(*pt));
			}
			continue;
		}
		zxToken *t;
		if (IsPunctuation(dt, "#")) {
			parmnum = (dt->next && dt->next->type == TOKEN_NAME) ? FindDefineParm(define, dt->next->c_str()) : -1;
			if (parmnum < 0) {
				// The # is dropped, and the token behind it is handled as usual in the next round.
				Warning("stringizing operator without define parameter");
				continue;
			}
			// Steps onto the parameter name, which the string replaces, so the loop does not
			// expand it a second time.
			dt = dt->next;
			zxToken token;
			if (!StringizeTokens(args.parms[parmnum], &token)) {
				Error("stringized token too long in define '%s'", define->name);
				return 0;
			}
			if (!SpendExpansion(&token)) {
				return 0;
			}
			t = new zxToken(token);
		} else {
			if (!SpendExpansion(dt)) {
				return 0;
			}
			t = new zxToken(*dt);
		}
		// Body tokens take the line of the use, so __LINE__ inside a body gives the line where the
		// define is used, not where it was written.
		t->line = deftoken->line;
		out.Append(t);
	}

	// Chains of ## merge left to right.
	for (zxToken *t = out.first; t;) {
		zxToken *op = t->next;
		if (op && IsPunctuation(op, "##") && op->next) {
			zxToken *t2 = op->next;
			if (!MergeTokens(t, t2)) {
				Error("can't merge '%s' with '%s'", t->c_str(), t2->c_str());
				return 0;
			}
			t->next = t2->next;
			// When the token merged away was the tail, last has to move back, or lasttoken would
			// point at freed memory.
			if (t2 == out.last) {
				out.last = t;
			}
			delete op;
			delete t2;
			// t stays in place, so the merged token can meet the next ## of a chain such as a ## b
			// ## c.
			continue;
		}
		t = t->next;
	}

	*lasttoken = out.last;
	*firsttoken = out.Release();
	return 1;
}

// Replaces a name that was already taken from the source. The expansion goes in front of the
// waiting tokens and is scanned by the next read, which is how defines inside defines resolve. An
// empty body pushes nothing, so the name disappears.
int zxParser::ExpandDefineIntoSource(zxToken *deftoken, define_t *define) {
	int depth = ExpansionDepth(deftoken) + 1;
	if (depth > MAX_EXPANSION_DEPTH) {
		Error("define '%s' expanded too deeply", define->name);
		return 0;
	}
	zxToken *firsttoken, *lasttoken;
	if (!ExpandDefine(deftoken, define, &firsttoken, &lasttoken)) {
		return 0;
	}
	if (firsttoken && lasttoken) {
		for (zxToken *t = firsttoken; t; t = t->next) {
			// Argument tokens may carry a greater depth from their own expansion. It is kept,
			// because lowering it would let a loop that runs through arguments start counting
			// again.
			if (ExpansionDepth(t) < depth) {
				SetExpansionDepth(t, depth);
			}
		}
		// a built-in's token already carries the crossed lines of the name it replaces
		if (!define->builtin) {
			// The first token takes over the line break before the name, so readers that stop at
			// line ends still see it.
			firsttoken->linesCrossed += deftoken->linesCrossed;
		}
		lasttoken->next = tokens;
		tokens = firsttoken;
	}
	return 1;
}

// [SECTION] Directives

int zxParser::Directive_include() {
	zxToken token;
	zxStr path;
	zxLexer *script = nullptr;

	if (!ReadSourceToken(&token) || token.linesCrossed > 0) {
		Error("#include without file name");
		return 0;
	}
	int depth = 0;
	for (zxLexer *s = scriptstack; s; s = s->next) {
		depth++;
	}
	// PushScript recognises a repeated source by its name and misses a file reached through
	// different paths; this count stops that case.
	if (depth >= MAX_INCLUDE_DEPTH) {
		Error("#include nested too deeply");
		return 0;
	}
	if (token.type == TOKEN_STRING) {
		// relative to the including source, as given, then from the include path
		script = new zxLexer;
		path = scriptstack->GetFileName();
		path.StripFilename();
		path += "/";
		path += token;
		if (!script->LoadFile(path.c_str(), OSPath)) {
			path = token;
			if (!script->LoadFile(path.c_str(), OSPath)) {
				path = includepath;
				path += token;
				if (!script->LoadFile(path.c_str(), OSPath)) {
					delete script;
					script = nullptr;
				}
			}
		}
	} else if (IsPunctuation(&token, "<")) {
		// A name such as dir/a.h arrives as several tokens, so the pieces are glued together up to
		// the closing >. White space between them is lost.
		zxStr name;
		bool closed = false;
		while (ReadSourceToken(&token)) {
			if (token.linesCrossed > 0) {
				UnreadSourceToken(&token);
				break;
			}
			if (IsPunctuation(&token, ">")) {
				closed = true;
				break;
			}
			name += token;
		}
		if (!closed) {
			Warning("#include missing trailing >");
		}
		if (!name.Length()) {
			Error("#include without file name between < >");
			return 0;
		}
		// With this flag the directive is accepted, but nothing is opened or searched for.
		if (flags & LEXFL_NOBASEINCLUDES) {
			return 1;
		}
		path = includepath;
		path += name;
		script = new zxLexer;
		if (!script->LoadFile(path.c_str(), OSPath)) {
			delete script;
			script = nullptr;
		}
	} else {
		Error("#include without file name");
		return 0;
	}
	if (!script) {
		// path holds the last place tried, which for a quoted name is the one under the include
		// path.
		Error("file '%s' not found", path.c_str());
		return 0;
	}
	script->SetFlags(flags);
	script->SetPunctuations(punctuations);
	PushScript(script);
	return 1;
}

// Removes the first define of that name in its bucket. A name that is not defined is no error, and
// a locked one is kept with a warning.
int zxParser::Directive_undef() {
	zxToken token;

	if (!ReadLine(&token)) {
		Error("undef without name");
		return 0;
	}
	if (token.type != TOKEN_NAME) {
		UnreadSourceToken(&token);
		Error("expected name but found '%s'", token.c_str());
		return 0;
	}
	int hash = PC_NameHash(token.c_str());
	define_t *lastdefine = nullptr;
	for (define_t *define = definehash[hash]; define; define = define->hashnext) {
		if (!strcmp(define->name, token.c_str())) {
			if (define->flags & DEFINE_LOCKED) {
				Warning("can't undef '%s'", token.c_str());
			} else {
				// The chain has links in one direction only, so the node before is remembered;
				// without one, the head of the bucket itself changes.
				if (lastdefine) {
					lastdefine->hashnext = define->hashnext;
				} else {
					definehash[hash] = define->hashnext;
				}
				FreeDefine(define);
			}
			break;
		}
		lastdefine = define;
	}
	return 1;
}

// Reads the name, an optional parameter list and the body up to the end of the line. An empty
// body, as in #define FLAG, is valid.
int zxParser::Directive_define() {
	zxToken token;

	if (!ReadLine(&token)) {
		Error("#define without name");
		return 0;
	}
	if (token.type != TOKEN_NAME) {
		UnreadSourceToken(&token);
		Error("expected name after #define, found '%s'", token.c_str());
		return 0;
	}
	define_t *define = FindHashedDefine(definehash, token.c_str());
	if (define) {
		if (define->flags & DEFINE_LOCKED) {
			Error("can't redefine '%s'", token.c_str());
			return 0;
		}
		Warning("redefinition of '%s'", token.c_str());
		// Directive_undef reads the name from the source itself, so it is put back; token keeps
		// its own text for the new define below.
		UnreadSourceToken(&token);
		if (!Directive_undef()) {
			return 0;
		}
	}
	define = AllocDefine(token.c_str());
	// Entered before the rest is read, so from here on the table owns the define and an early
	// return does not lose it.
	AddDefineToHash(define, definehash);

	if (!ReadLine(&token)) {
		return 1;
	}
	// a parenthesis right behind the name opens the parameter list
	if (!token.WhiteSpaceBeforeToken() && IsPunctuation(&token, "(")) {
		zxToken *last = nullptr;
		// The list is read as source tokens: reading it through the full pre-processor
		// would run directives in the middle of this one (one of them could even undefine
		// the define being built).
		if (!ReadLine(&token)) {
			Error("expected define parameter");
			return 0;
		}
		if (!IsPunctuation(&token, ")")) {
			UnreadSourceToken(&token);
			while (1) {
				if (!ReadLine(&token)) {
					Error("expected define parameter");
					return 0;
				}
				if (token.type != TOKEN_NAME) {
					Error("invalid define parameter");
					return 0;
				}
				// A second parameter of the same name could not be reached, because FindDefineParm
				// returns the first match.
				if (FindDefineParm(define, token.c_str()) >= 0) {
					Error("two the same define parameters");
					return 0;
				}
				zxToken *t = new zxToken(token);
				t->ClearTokenWhiteSpace();
				t->next = nullptr;
				if (last) {
					last->next = t;
				} else {
					define->parms = t;
				}
				last = t;
				define->numparms++;
				if (!ReadLine(&token)) {
					Error("define parameters not terminated");
					return 0;
				}
				if (IsPunctuation(&token, ")")) {
					break;
				}
				if (!IsPunctuation(&token, ",")) {
					Error("define not terminated");
					return 0;
				}
			}
		}
		if (!ReadLine(&token)) {
			return 1;
		}
	}

	zxToken *last = nullptr;
	do {
		zxToken *t = new zxToken(token);
		if (t->type == TOKEN_NAME && !strcmp(t->c_str(), define->name)) {
			// The mark keeps the name from being expanded when the body is scanned again: #define
			// A A + 1 turns A into A + 1 and stops there.
			t->flags |= TOKEN_RECURSION_MARK;
			Warning("recursive define (removed recursion)");
		}
		t->ClearTokenWhiteSpace();
		t->next = nullptr;
		if (last) {
			last->next = t;
		} else {
			define->tokens = t;
		}
		last = t;
	} while (ReadLine(&token));

	if (last) {
		// ## needs a token on each side to join; at either end of the body one of them is missing.
		if (IsPunctuation(define->tokens, "##") || IsPunctuation(last, "##")) {
			Error("define with misplaced ##");
			return 0;
		}
	}
	return 1;
}

int zxParser::Directive_if_def(int type) {
	zxToken token;

	if (skip > 0) {
		// Inside a dropped section no branch of this chain is read.
		SkipDirectiveLine();
		// taken is set as well, so a later #else or #elif of this chain stays dropped. The entry
		// is still needed to pair with its own #endif.
		PushIndent(type, 1, 1);
		return 1;
	}
	if (!ReadLine(&token)) {
		Error("#ifdef without name");
		return 0;
	}
	if (token.type != TOKEN_NAME) {
		UnreadSourceToken(&token);
		Error("expected name after #ifdef, found '%s'", token.c_str());
		return 0;
	}
	define_t *d = FindHashedDefine(definehash, token.c_str());
	// For #ifdef with an unknown name both sides are true, so the text is skipped; for #ifndef
	// with an unknown name they differ and it is read. A known name turns both results round.
	int skip = (type == COND_IFDEF) == (d == nullptr);
	PushIndent(type, skip, !skip);
	return 1;
}

int zxParser::Directive_ifdef() {
	return Directive_if_def(COND_IFDEF);
}

int zxParser::Directive_ifndef() {
	return Directive_if_def(COND_IFNDEF);
}

int zxParser::Directive_else() {
	int type, skip, taken;
	// Closing the old entry first removes its share of skip before the #else entry adds its own.
	// After #if 0 taken is 0 and the text is read; after #if 1 it is dropped.
	PopIndent(&type, &skip, &taken);
	if (!type) {
		Error("misplaced #else");
		return 0;
	}
	if (type == COND_ELSE) {
		Error("#else after #else");
		return 0;
	}
	// At most one branch of a chain is read.
	PushIndent(COND_ELSE, taken, 1);
	return 1;
}

int zxParser::Directive_endif() {
	int type, skip;
	PopIndent(&type, &skip);
	if (!type) {
		Error("misplaced #endif");
		return 0;
	}
	return 1;
}

int zxParser::Directive_elif() {
	int type, skip, taken, value;
	PopIndent(&type, &skip, &taken);
	if (!type || type == COND_ELSE) {
		Error("misplaced #elif");
		return 0;
	}
	if (taken) {
		// An earlier branch was read (or the chain is dropped): nothing here is evaluated.
		SkipDirectiveLine();
		PushIndent(COND_ELIF, 1, 1);
		return 1;
	}
	// Reached only while no branch of the chain has been read. The surrounding text is then being
	// read as well, since chains inside a dropped section are opened with taken set.
	if (!Evaluate(&value, nullptr, true)) {
		return 0;
	}
	PushIndent(COND_ELIF, value == 0, value != 0);
	return 1;
}

int zxParser::Directive_if() {
	int value;
	// A condition in dropped text is not evaluated, so it may use names that are not defined.
	if (skip > 0) {
		SkipDirectiveLine();
		PushIndent(COND_IF, 1, 1);
		return 1;
	}
	if (!Evaluate(&value, nullptr, true)) {
		return 0;
	}
	PushIndent(COND_IF, value == 0, value != 0);
	return 1;
}

void zxParser::SkipDirectiveLine() {
	zxToken token;
	// Going through ReadLine also skips the lines that a backslash joins to this one.
	while (ReadLine(&token)) {
	}
}

int zxParser::Directive_line() {
	zxToken token;
	Error("#line directive not supported");
	while (ReadLine(&token)) {
	}
	return 1;
}

// Accepts a string token only. It returns 1 after the message, so whether reading stops is up to
// the Error of the source.
int zxParser::Directive_error() {
	zxToken token;
	if (!ReadLine(&token) || token.type != TOKEN_STRING) {
		Error("#error without string");
		return 0;
	}
	Error("#error: %s", token.c_str());
	return 1;
}

int zxParser::Directive_warning() {
	zxToken token;
	if (!ReadLine(&token) || token.type != TOKEN_STRING) {
		Warning("#warning without string");
		return 0;
	}
	Warning("#warning: %s", token.c_str());
	return 1;
}

int zxParser::Directive_pragma() {
	zxToken token;
	Warning("#pragma directive not supported");
	while (ReadLine(&token)) {
	}
	return 1;
}

// Called after the number has been put back, so that the minus sign is read before it.
void zxParser::UnreadSignToken() {
	zxToken token;
	token.line = scriptstack->GetLineNum();
	token.whiteSpaceStart_p = nullptr;
	token.whiteSpaceEnd_p = nullptr;
	token.linesCrossed = 0;
	token.flags = 0;
	token = "-";
	token.type = TOKEN_PUNCTUATION;
	token.subtype = P_SUB;
	UnreadSourceToken(&token);
}

// The magnitude of a 32-bit value, exact for the most negative one as well.
static unsigned int Magnitude(int value) {
	// For -2147483648 the unsigned subtraction gives 2147483648, where negating the int would
	// overflow.
	return value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
}

// A number pushed back by the value directives: no white space, on the current line.
static void ValueToken(zxToken &token, int line, const char *text, int subtype) {
	token.line = line;
	token.whiteSpaceStart_p = nullptr;
	token.whiteSpaceEnd_p = nullptr;
	token.linesCrossed = 0;
	token.flags = 0;
	token = text;
	token.type = TOKEN_NUMBER;
	token.subtype = subtype;
}

// Puts the result back as tokens: -5 becomes a minus sign and a 5, the form in which a written
// negative number is read.
int zxParser::Directive_eval() {
	int value;
	zxToken token;
	char buf[32];

	if (!Evaluate(&value, nullptr, true)) {
		return 0;
	}
	snprintf(buf, sizeof(buf), "%u", Magnitude(value));
	ValueToken(token, scriptstack->GetLineNum(), buf, NUMBER_INTEGER | NUMBER_LONG | NUMBER_DECIMAL);
	UnreadSourceToken(&token);
	if (value < 0) {
		UnreadSignToken();
	}
	return 1;
}

int zxParser::Directive_evalfloat() {
	double value;
	zxToken token;
	// "%1.2f" of the largest finite value needs over 300 characters
	char buf[512];

	if (!Evaluate(nullptr, &value, false)) {
		return 0;
	}
	// The token carries only this text, so the result keeps two decimals: 1.0 / 3 reads back as
	// 0.33.
	snprintf(buf, sizeof(buf), "%1.2f", fabs(static_cast<float>(value)));
	ValueToken(token, scriptstack->GetLineNum(), buf, NUMBER_FLOAT | NUMBER_LONG | NUMBER_DECIMAL);
	UnreadSourceToken(&token);
	if (value < 0) {
		UnreadSignToken();
	}
	return 1;
}

// Runs the directive whose # has just been read; the name has to stand on the same line. A result
// of 0 also ends the read of the caller.
int zxParser::ReadDirective() {
	zxToken token;

	if (!ReadSourceToken(&token)) {
		Error("found '#' without name");
		return 0;
	}
	if (token.linesCrossed > 0) {
		UnreadSourceToken(&token);
		Error("found '#' at end of line");
		return 0;
	}
	if (token.type == TOKEN_NAME) {
		// The conditionals come before the skip test, because nested #if and #endif have to be
		// paired up in dropped text too.
		if (token == "if") {
			return Directive_if();
		} else if (token == "ifdef") {
			return Directive_ifdef();
		} else if (token == "ifndef") {
			return Directive_ifndef();
		} else if (token == "elif") {
			return Directive_elif();
		} else if (token == "else") {
			return Directive_else();
		} else if (token == "endif") {
			return Directive_endif();
		} else if (skip > 0) {
			// inside a dropped section only the conditionals count
			while (ReadLine(&token)) {
			}
			return 1;
		} else if (token == "include") {
			return Directive_include();
		} else if (token == "define") {
			return Directive_define();
		} else if (token == "undef") {
			return Directive_undef();
		} else if (token == "line") {
			return Directive_line();
		} else if (token == "error") {
			return Directive_error();
		} else if (token == "warning") {
			return Directive_warning();
		} else if (token == "pragma") {
			return Directive_pragma();
		} else if (token == "eval") {
			return Directive_eval();
		} else if (token == "evalfloat") {
			return Directive_evalfloat();
		}
	}
	Error("unknown precompiler directive '%s'", token.c_str());
	return 0;
}

int zxParser::DollarDirective_evalint() {
	int value;
	zxToken token;
	char buf[32];

	if (!DollarEvaluate(&value, nullptr, true)) {
		return 0;
	}
	unsigned int magnitude = Magnitude(value);
	snprintf(buf, sizeof(buf), "%u", magnitude);
	ValueToken(token, scriptstack->GetLineNum(), buf,
			   NUMBER_INTEGER | NUMBER_LONG | NUMBER_DECIMAL | NUMBER_VALUESVALID);
	token.intvalue = magnitude;
	token.floatvalue = magnitude;
	UnreadSourceToken(&token);
	if (value < 0) {
		UnreadSignToken();
	}
	return 1;
}

// Toward zero with the low 32 bits kept; out-of-range values give 0.
static unsigned int TruncatedMagnitude(double value) {
	// The negated test also catches NaN, which compares false with everything, and the bound lies
	// below 2^63, so the conversion stays in range. 4294967298.7 gives 2. The caller passes a
	// magnitude, not a negative value.
	if (!(value < 9.2e18)) {
		return 0;
	}
	return static_cast<unsigned int>(static_cast<uint64_t>(value));
}

int zxParser::DollarDirective_evalfloat() {
	double value;
	zxToken token;
	char buf[512];

	if (!DollarEvaluate(nullptr, &value, false)) {
		return 0;
	}
	double magnitude = fabs(value);
	snprintf(buf, sizeof(buf), "%1.2f", magnitude);
	ValueToken(token, scriptstack->GetLineNum(), buf,
			   NUMBER_FLOAT | NUMBER_LONG | NUMBER_DECIMAL | NUMBER_VALUESVALID);
	// The stored value is exact while the text is rounded: for 1 / 3 the text is 0.33 and
	// floatvalue stays near 0.3333.
	token.floatvalue = magnitude;
	token.intvalue = TruncatedMagnitude(magnitude);
	UnreadSourceToken(&token);
	if (value < 0) {
		UnreadSignToken();
	}
	return 1;
}

int zxParser::ReadDollarDirective() {
	zxToken token;

	if (!ReadSourceToken(&token)) {
		Error("found '$' without name");
		return 0;
	}
	if (token.linesCrossed > 0) {
		UnreadSourceToken(&token);
		Error("found '$' at end of line");
		return 0;
	}
	if (token.type == TOKEN_NAME) {
		if (token == "evalint") {
			return DollarDirective_evalint();
		} else if (token == "evalfloat") {
			return DollarDirective_evalfloat();
		}
	}
	// A name that is no $ directive goes back, and the 0 makes the caller hand out the $ as a
	// plain token.
	UnreadSourceToken(&token);
	return 0;
}

// [SECTION] Expression evaluator

static const int MAX_VALUES = 64;
// Values and operators live in fixed arrays, and removed entries are not reused, so both limits
// count what an expression contains in total.
static const int MAX_OPERATORS = 64;

// parentheses is the nesting depth at which the operator stood. The parentheses themselves are not
// stored, so this number is all that keeps the grouping.
struct operator_s {
	int op;
	int priority;
	int parentheses;
	struct operator_s *prev, *next;
};
typedef struct operator_s operator_t;

// Integer and floating results are worked out side by side. The integer argument of EvaluateTokens
// decides which one is tested for a zero divisor and which one picks a ?: branch.
struct value_s {
	int intvalue;
	double floatvalue;
	int parentheses;
	struct value_s *prev, *next;
};
typedef struct value_s value_t;

// A greater number binds tighter, and 0 is returned for ids that are no operator here. ? and :
// share one rank, so the left one, the ?, is applied first.
int zxParser::PC_OperatorPriority(int op) {
	switch (op) {
	case P_MUL:
	case P_DIV:
	case P_MOD:
		return 15;
	case P_ADD:
	case P_SUB:
		return 14;
	case P_LOGIC_AND:
		return 7;
	case P_LOGIC_OR:
		return 6;
	case P_LOGIC_GEQ:
	case P_LOGIC_LEQ:
	case P_LOGIC_GREATER:
	case P_LOGIC_LESS:
		return 12;
	case P_LOGIC_EQ:
	case P_LOGIC_UNEQ:
		return 11;
	case P_LOGIC_NOT:
	case P_BIN_NOT:
		return 16;
	case P_BIN_AND:
		return 10;
	case P_BIN_OR:
		return 8;
	case P_BIN_XOR:
		return 9;
	case P_RSHIFT:
	case P_LSHIFT:
		return 13;
	case P_QUESTIONMARK:
	case P_COLON:
		return 5;
	}
	return 0;
}

// 32-bit wrap-around arithmetic without signed overflow.
static int WrapAdd(int a, int b) {
	return static_cast<int>(static_cast<unsigned int>(a) + static_cast<unsigned int>(b));
}
static int WrapSub(int a, int b) {
	return static_cast<int>(static_cast<unsigned int>(a) - static_cast<unsigned int>(b));
}
static int WrapMul(int a, int b) {
	return static_cast<int>(static_cast<unsigned int>(a) * static_cast<unsigned int>(b));
}

// The first pass checks the syntax and flattens the tokens, the second reduces the lists to one
// value. 2 * (3 + 4) gives the values 2, 3, 4 with * at depth 0 and + at depth 1; + goes first and
// makes 7, then * makes 14. After an error the results are 0 and 0 is returned.
int zxParser::EvaluateTokens(zxToken *tokens, int *intvalue, double *floatvalue, int integer) {
	operator_t operator_heap[MAX_OPERATORS];
	value_t value_heap[MAX_VALUES];
	int numoperators = 0, numvalues = 0;
	operator_t *firstoperator = nullptr, *lastoperator = nullptr;
	value_t *firstvalue = nullptr, *lastvalue = nullptr;
	int parentheses = 0;
	int error = 0;
	int lastwasvalue = 0;
	// Set by a minus sign that stands where a value is expected. The next number is then negated,
	// and no operator is stored.
	int negativevalue = 0;
	int questmarkintvalue = 0;
	double questmarkfloatvalue = 0;
	int gotquestmarkvalue = false;

	if (intvalue) {
		*intvalue = 0;
	}
	if (floatvalue) {
		*floatvalue = 0;
	}

	// Appends a value at the current depth. Null means that the array is full, with error already
	// set.
	auto allocValue = [&]() -> value_t * {
		if (numvalues >= MAX_VALUES) {
			Error("out of value space\n");
			error = 1;
			return nullptr;
		}
		value_t *v = &value_heap[numvalues++];
		v->next = nullptr;
		v->prev = lastvalue;
		if (lastvalue) {
			lastvalue->next = v;
		} else {
			firstvalue = v;
		}
		lastvalue = v;
		v->parentheses = parentheses;
		return v;
	};

	// first pass: the tokens become a flat list of values and one of operators
	// (the "defined" case steps t on by itself; it is null only after an error)
	for (zxToken *t = tokens; t; t = t->next) {
		switch (t->type) {
		case TOKEN_NAME: {
			if (*t != "defined") {
				Error("undefined name '%s' in #if/#elif", t->c_str());
				error = 1;
				break;
			}
			if (lastwasvalue || negativevalue) {
				Error("syntax error in #if/#elif");
				error = 1;
				break;
			}
			t = t->next;
			bool brace = false;
			if (t && IsPunctuation(t, "(")) {
				brace = true;
				t = t->next;
			}
			if (!t || t->type != TOKEN_NAME) {
				Error("defined() without name in #if/#elif");
				error = 1;
				break;
			}
			value_t *v = allocValue();
			if (!v) {
				break;
			}
			// The collecting methods pass this name on unexpanded, so the table can be asked about
			// the name as it was written.
			if (FindHashedDefine(definehash, t->c_str())) {
				v->intvalue = 1;
				v->floatvalue = 1;
			} else {
				v->intvalue = 0;
				v->floatvalue = 0;
			}
			if (brace) {
				t = t->next;
				if (!t || !IsPunctuation(t, ")")) {
					Error("defined missing ) in #if/#elif");
					error = 1;
					break;
				}
			}
			lastwasvalue = 1;
			break;
		}
		case TOKEN_NUMBER: {
			if (lastwasvalue) {
				Error("syntax error in #if/#elif");
				error = 1;
				break;
			}
			value_t *v = allocValue();
			if (!v) {
				break;
			}
			if (negativevalue) {
				// Negating as unsigned makes -2147483648 exact, though its digits alone do not fit
				// an int.
				v->intvalue = static_cast<int>(0u - t->GetUnsignedIntValue());
				v->floatvalue = -static_cast<double>(t->GetFloatValue());
			} else {
				v->intvalue = t->GetIntValue();
				v->floatvalue = t->GetFloatValue();
			}
			lastwasvalue = 1;
			negativevalue = 0;
			break;
		}
		case TOKEN_PUNCTUATION: {
			// Only a number may follow a sign, so -(3) is refused.
			if (negativevalue) {
				Error("misplaced minus sign in #if/#elif");
				error = 1;
				break;
			}
			if (t->subtype == P_PARENTHESESOPEN) {
				// lastwasvalue is left alone, so a value in front of the parenthesis still counts
				// and 2 (3) is a syntax error.
				parentheses++;
				break;
			} else if (t->subtype == P_PARENTHESESCLOSE) {
				parentheses--;
				if (parentheses < 0) {
					Error("too many ) in #if/#elsif");
					error = 1;
				}
				break;
			}
			// operators that only exist on integers
			if (!integer) {
				if (t->subtype == P_BIN_NOT || t->subtype == P_MOD || t->subtype == P_RSHIFT ||
					t->subtype == P_LSHIFT || t->subtype == P_BIN_AND || t->subtype == P_BIN_OR ||
					t->subtype == P_BIN_XOR) {
					Error("illigal operator '%s' on floating point operands\n", t->c_str());
					error = 1;
					break;
				}
			}
			switch (t->subtype) {
			case P_LOGIC_NOT:
			case P_BIN_NOT:
				if (lastwasvalue) {
					Error("! or ~ after value in #if/#elif");
					error = 1;
				}
				break;
			case P_INC:
			case P_DEC:
				Error("++ or -- used in #if/#elif");
				break;
			case P_SUB:
				if (!lastwasvalue) {
					negativevalue = 1;
					break;
				}
				// fall through
			case P_MUL:
			case P_DIV:
			case P_MOD:
			case P_ADD:
			case P_LOGIC_AND:
			case P_LOGIC_OR:
			case P_LOGIC_GEQ:
			case P_LOGIC_LEQ:
			case P_LOGIC_EQ:
			case P_LOGIC_UNEQ:
			case P_LOGIC_GREATER:
			case P_LOGIC_LESS:
			case P_RSHIFT:
			case P_LSHIFT:
			case P_BIN_AND:
			case P_BIN_OR:
			case P_BIN_XOR:
			case P_COLON:
			case P_QUESTIONMARK:
				if (!lastwasvalue) {
					Error("operator '%s' after operator in #if/#elif", t->c_str());
					error = 1;
				}
				break;
			default:
				Error("invalid operator '%s' in #if/#elif", t->c_str());
				error = 1;
				break;
			}
			// A sign must not be stored as a subtraction, since it has no left value.
			if (!error && !negativevalue) {
				if (numoperators >= MAX_OPERATORS) {
					Error("out of operator space\n");
					error = 1;
					break;
				}
				operator_t *o = &operator_heap[numoperators++];
				o->op = t->subtype;
				o->priority = PC_OperatorPriority(t->subtype);
				o->parentheses = parentheses;
				o->next = nullptr;
				o->prev = lastoperator;
				if (lastoperator) {
					lastoperator->next = o;
				} else {
					firstoperator = o;
				}
				lastoperator = o;
				lastwasvalue = 0;
			}
			break;
		}
		default:
			Error("unknown '%s' in #if/#elif", t->c_str());
			error = 1;
			break;
		}
		if (error) {
			break;
		}
	}
	if (!error) {
		// An empty expression ends here too, because no value was ever read.
		if (!lastwasvalue) {
			Error("trailing operator in #if/#elif");
			error = 1;
		} else if (parentheses) {
			Error("too many ( in #if/#elif");
			error = 1;
		}
	}

	// second pass: apply the operator that binds tightest until none is left
	while (!error && firstoperator) {
		// v moves along with o and is the left operand of the operator being looked at, or the
		// only operand of a unary one.
		value_t *v = firstvalue;
		operator_t *o;
		for (o = firstoperator; o->next; o = o->next) {
			// stop at an operator enclosed deeper than the next
			if (o->parentheses > o->next->parentheses) {
				break;
			}
			// On equal rank the left operator goes first, so 10 - 4 - 3 is 6 - 3 = 3. In 1 + 2 * 3
			// the test fails at +, 14 against 15, and the scan moves on to *.
			if (o->parentheses == o->next->parentheses && o->priority >= o->next->priority) {
				break;
			}
			// A unary operator has no left operand, so passing one must not move v: in !(1 + 2)
			// the scan goes from ! to + with v still on 1.
			if (o->op != P_LOGIC_NOT && o->op != P_BIN_NOT) {
				v = v->next;
			}
			if (!v) {
				Error("mising values in #if/#elif");
				error = 1;
				break;
			}
		}
		if (error) {
			break;
		}
		value_t *v1 = v;
		value_t *v2 = v->next;
		bool unary = o->op == P_LOGIC_NOT || o->op == P_BIN_NOT;
		// an operator recorded after its error ("++") can lack its right value
		if (!unary && !v2) {
			Error("mising values in #if/#elif");
			error = 1;
			break;
		}
		switch (o->op) {
		case P_LOGIC_NOT:
			v1->intvalue = !v1->intvalue;
			v1->floatvalue = !v1->floatvalue;
			break;
		case P_BIN_NOT:
			v1->intvalue = ~v1->intvalue;
			break;
		case P_MUL:
			v1->intvalue = WrapMul(v1->intvalue, v2->intvalue);
			v1->floatvalue *= v2->floatvalue;
			break;
		case P_DIV:
			// The zero test looks at the track being reported, so that 1.5/0.5 works in
			// floating mode; the other track is only divided when it can be.
			if (integer ? !v2->intvalue : !v2->floatvalue) {
				Error("divide by zero in #if/#elif\n");
				error = 1;
				break;
			}
			if (v2->intvalue) {
				// The most negative int divided by -1 does not fit an int and can trap, so a
				// divisor of -1 is done as a wrapped negation.
				v1->intvalue = (v2->intvalue == -1) ? WrapSub(0, v1->intvalue) : v1->intvalue / v2->intvalue;
			}
			if (v2->floatvalue) {
				v1->floatvalue /= v2->floatvalue;
			}
			break;
		case P_MOD:
			if (!v2->intvalue) {
				Error("divide by zero in #if/#elif\n");
				error = 1;
				break;
			}
			// The remainder by -1 is 0 for any value, and computing it for the most negative int
			// would be undefined like the division.
			v1->intvalue = (v2->intvalue == -1) ? 0 : v1->intvalue % v2->intvalue;
			break;
		case P_ADD:
			v1->intvalue = WrapAdd(v1->intvalue, v2->intvalue);
			v1->floatvalue += v2->floatvalue;
			break;
		case P_SUB:
			v1->intvalue = WrapSub(v1->intvalue, v2->intvalue);
			v1->floatvalue -= v2->floatvalue;
			break;
		case P_LOGIC_AND:
			v1->intvalue = v1->intvalue && v2->intvalue;
			v1->floatvalue = v1->floatvalue && v2->floatvalue;
			break;
		case P_LOGIC_OR:
			v1->intvalue = v1->intvalue || v2->intvalue;
			v1->floatvalue = v1->floatvalue || v2->floatvalue;
			break;
		case P_LOGIC_GEQ:
			v1->intvalue = v1->intvalue >= v2->intvalue;
			v1->floatvalue = v1->floatvalue >= v2->floatvalue;
			break;
		case P_LOGIC_LEQ:
			v1->intvalue = v1->intvalue <= v2->intvalue;
			v1->floatvalue = v1->floatvalue <= v2->floatvalue;
			break;
		case P_LOGIC_EQ:
			v1->intvalue = v1->intvalue == v2->intvalue;
			v1->floatvalue = v1->floatvalue == v2->floatvalue;
			break;
		case P_LOGIC_UNEQ:
			v1->intvalue = v1->intvalue != v2->intvalue;
			v1->floatvalue = v1->floatvalue != v2->floatvalue;
			break;
		case P_LOGIC_GREATER:
			v1->intvalue = v1->intvalue > v2->intvalue;
			v1->floatvalue = v1->floatvalue > v2->floatvalue;
			break;
		case P_LOGIC_LESS:
			v1->intvalue = v1->intvalue < v2->intvalue;
			v1->floatvalue = v1->floatvalue < v2->floatvalue;
			break;
		case P_RSHIFT:
			// Counts of 32 and more are undefined for an int, so both shifts use the low five
			// bits: 1 << 33 becomes 1 << 1 = 2.
			v1->intvalue >>= (v2->intvalue & 31);
			break;
		case P_LSHIFT:
			v1->intvalue = static_cast<int>(static_cast<unsigned int>(v1->intvalue) << (v2->intvalue & 31));
			break;
		case P_BIN_AND:
			v1->intvalue &= v2->intvalue;
			break;
		case P_BIN_OR:
			v1->intvalue |= v2->intvalue;
			break;
		case P_BIN_XOR:
			v1->intvalue ^= v2->intvalue;
			break;
		case P_COLON:
			if (!gotquestmarkvalue) {
				Error(": without ? in #if/#elif");
				error = 1;
				break;
			}
			if (integer) {
				// For 0 ? 5 : 7 the ? step stored the 0 and unlinked it, so v1 is 5 and v2 is 7
				// here, and v1 takes over the 7. With a true condition v1 stays as it is.
				if (!questmarkintvalue) {
					v1->intvalue = v2->intvalue;
				}
			} else {
				if (!questmarkfloatvalue) {
					v1->floatvalue = v2->floatvalue;
				}
			}
			// There is room for one waiting condition only; clearing it lets a later ?: in the
			// same expression use it.
			gotquestmarkvalue = false;
			break;
		case P_QUESTIONMARK:
			if (gotquestmarkvalue) {
				Error("? after ? in #if/#elif");
				error = 1;
				break;
			}
			questmarkintvalue = v1->intvalue;
			questmarkfloatvalue = v1->floatvalue;
			gotquestmarkvalue = true;
			break;
		}
		if (error) {
			break;
		}
		if (!unary) {
			// after "?" the condition goes, so the two branch values follow each other
			value_t *dead = (o->op == P_QUESTIONMARK) ? v1 : v2;
			if (dead->next) {
				dead->next->prev = dead->prev;
			} else {
				lastvalue = dead->prev;
			}
			if (dead->prev) {
				dead->prev->next = dead->next;
			} else {
				firstvalue = dead->next;
			}
		}
		if (o->next) {
			o->next->prev = o->prev;
		} else {
			lastoperator = o->prev;
		}
		if (o->prev) {
			o->prev->next = o->next;
		} else {
			firstoperator = o->next;
		}
	}

	if (error) {
		if (intvalue) {
			*intvalue = 0;
		}
		if (floatvalue) {
			*floatvalue = 0;
		}
		return 0;
	}
	if (firstvalue) {
		if (intvalue) {
			*intvalue = firstvalue->intvalue;
		}
		if (floatvalue) {
			*floatvalue = firstvalue->floatvalue;
		}
	}
	return 1;
}

// Gathers the rest of the directive line for EvaluateTokens and expands defines on the way. A name
// that is not defined is an error here, not 0 as in C.
int zxParser::Evaluate(int *intvalue, double *floatvalue, int integer) {
	zxToken token;
	zxTokenList collected;
	bool defined = false;

	if (intvalue) {
		*intvalue = 0;
	}
	if (floatvalue) {
		*floatvalue = 0;
	}
	if (!ReadLine(&token)) {
		Error("no value after #if/#elif");
		return 0;
	}
	do {
		if (token.type == TOKEN_NAME) {
			// The name behind "defined" has to reach EvaluateTokens as written, so it is neither
			// expanded nor required to exist.
			if (defined) {
				defined = false;
				collected.Append(new zxToken(token));
			} else if (token == "defined") {
				defined = true;
				collected.Append(new zxToken(token));
			} else if (token.flags & TOKEN_RECURSION_MARK) {
				// a define's own name in its body is not expanded again here either
				collected.Append(new zxToken(token));
			} else {
				define_t *define = FindHashedDefine(definehash, token.c_str());
				if (!define) {
					Error("can't Evaluate '%s', not defined", token.c_str());
					return 0;
				}
				// Nothing is collected here: the replacement is read by the next ReadLine, which
				// resolves nested defines in turn.
				if (!ExpandDefineIntoSource(&token, define)) {
					return 0;
				}
			}
		} else if (token.type == TOKEN_NUMBER || token.type == TOKEN_PUNCTUATION) {
			// only parentheses may stand between "defined" and its name
			if (!IsPunctuation(&token, "(") && !IsPunctuation(&token, ")")) {
				defined = false;
			}
			collected.Append(new zxToken(token));
		} else {
			Error("can't Evaluate '%s'", token.c_str());
			return 0;
		}
	} while (ReadLine(&token));
	return EvaluateTokens(collected.first, intvalue, floatvalue, integer);
}

// Collects like Evaluate, but up to the matching parenthesis instead of the line end, so the
// expression may run over several lines. An undefined name is only a warning here.
int zxParser::DollarEvaluate(int *intvalue, double *floatvalue, int integer) {
	zxToken token;
	zxTokenList collected;
	bool defined = false;

	if (intvalue) {
		*intvalue = 0;
	}
	if (floatvalue) {
		*floatvalue = 0;
	}
	// the opening parenthesis is taken as it comes
	if (!ReadSourceToken(&token)) {
		Error("no leading ( after $evalint/$evalfloat");
		return 0;
	}
	if (!ReadSourceToken(&token)) {
		Error("nothing to Evaluate");
		return 0;
	}
	// Counts the opening parenthesis read above. The one that brings it back to 0 is used up but
	// not collected, so $evalint((1+2)*3) passes on (1+2)*3.
	int indent = 1;
	do {
		if (token.type == TOKEN_NAME) {
			if (defined) {
				defined = false;
				collected.Append(new zxToken(token));
			} else if (token == "defined") {
				defined = true;
				collected.Append(new zxToken(token));
			} else if (token.flags & TOKEN_RECURSION_MARK) {
				collected.Append(new zxToken(token));
			} else {
				define_t *define = FindHashedDefine(definehash, token.c_str());
				if (!define) {
					Warning("can't Evaluate '%s', not defined", token.c_str());
					return 0;
				}
				if (!ExpandDefineIntoSource(&token, define)) {
					return 0;
				}
			}
		} else if (token.type == TOKEN_NUMBER || token.type == TOKEN_PUNCTUATION) {
			if (token[0] == '(') {
				indent++;
			} else if (token[0] == ')') {
				indent--;
			}
			if (indent <= 0) {
				break;
			}
			if (!IsPunctuation(&token, "(") && !IsPunctuation(&token, ")")) {
				defined = false;
			}
			collected.Append(new zxToken(token));
		} else {
			Error("can't Evaluate '%s'", token.c_str());
			return 0;
		}
	} while (ReadSourceToken(&token));
	return EvaluateTokens(collected.first, intvalue, floatvalue, integer);
}

// [SECTION] Reading

// One token after pre-processing, strings not yet joined.
int zxParser::ReadPreprocessedToken(zxToken *token) {
	while (1) {
		if (!ReadSourceToken(token)) {
			return 0;
		}
		// Directives are handled even while text is dropped, or the #endif that ends the section
		// would not be noticed.
		if (token->type == TOKEN_PUNCTUATION && !strcmp(token->c_str(), "#")) {
			if (!ReadDirective()) {
				return 0;
			}
			continue;
		}
		if (skip > 0) {
			continue;
		}
		// Strings leave before the define lookup, so a quoted text equal to a define's name is not
		// replaced.
		if (token->type == TOKEN_STRING) {
			return 1;
		}
		if (!(scriptstack->GetFlags() & LEXFL_NODOLLARPRECOMPILE)) {
			if (token->type == TOKEN_PUNCTUATION && !strcmp(token->c_str(), "$")) {
				// On success the result waits in the put-back list, and the next round reads it.
				if (ReadDollarDirective()) {
					continue;
				}
			}
		}
		if (token->type == TOKEN_NAME && !(token->flags & TOKEN_RECURSION_MARK)) {
			define_t *define = FindHashedDefine(definehash, token->c_str());
			if (define) {
				if (!ExpandDefineIntoSource(token, define)) {
					return 0;
				}
				continue;
			}
		}
		return 1;
	}
}

// Gives the missing #endif warning for the short path in ReadToken, which asks the lexer directly
// and so bypasses the check in ReadSourceToken. The result is always 0.
int zxParser::EndOfLastSource() {
	if (scriptstack->EndOfFile()) {
		while (indentstack && indentstack->script == scriptstack) {
			Warning("missing #endif");
			int type, skip;
			PopIndent(&type, &skip);
		}
	}
	return 0;
}

int zxParser::ReadToken(zxToken *token) {
	// One source with nothing put back, skipped or defined: the lexer's token is the answer
	// unless it starts a directive or a string that may join the next; those are put back
	// for the whole reader below.
	// A single token put back by the reader (no expansion's output) is taken the same way.
	if ((tokens == nullptr || (tokens->next == nullptr && ExpansionDepth(tokens) == 0)) && skip == 0 &&
		numHashedDefines == 0 && scriptstack != nullptr && scriptstack->next == nullptr) {
		expandedTokens = 0;
		if (tokens != nullptr) {
			zxToken *t = tokens;
			*token = *t;
			tokens = nullptr;
			RecycleToken(t);
		} else {
			if (!scriptstack->ReadToken(token)) {
				return EndOfLastSource();
			}
			if (!marker_p) {
				marker_p = token->whiteSpaceEnd_p;
			}
		}
		const int sourceFlags = scriptstack->GetFlags();
		const bool directive = token->type == TOKEN_PUNCTUATION && token->Length() == 1 &&
							   ((*token)[0] == '#' || ((*token)[0] == '$' && !(sourceFlags & LEXFL_NODOLLARPRECOMPILE)));
		if (!directive && (token->type != TOKEN_STRING || (sourceFlags & LEXFL_NOSTRINGCONCAT))) {
			// The caller must not get the depth: if the token were put back later, it would pass
			// for the output of an expansion.
			SetExpansionDepth(token, 0);
			return 1;
		}
		UnreadSourceToken(token);
	}
	return ReadTokenFully(token);
}

int zxParser::ReadTokenFully(zxToken *token) {
	// A read with no expansion output waiting starts a new top-level expansion: the budget
	// is shared by everything this read expands and by the reads that take its output.
	if (!ExpansionPending()) {
		expandedTokens = 0;
	}
	if (!ReadPreprocessedToken(token)) {
		return 0;
	}
	if (token->type == TOKEN_STRING && !(scriptstack->GetFlags() & LEXFL_NOSTRINGCONCAT)) {
		// Adjacent strings, also those produced by defines, join into one.
		zxToken newtoken;
		// Reading ahead runs the directives that follow the string, so a #define or #include there
		// takes effect before the string is returned.
		while (ReadPreprocessedToken(&newtoken)) {
			if (newtoken.type != TOKEN_STRING) {
				// The token keeps its depth mark, so ExpansionPending still sees an expansion that
				// is under way and the budget is not reset.
				UnreadSourceToken(&newtoken);
				break;
			}
			zxLexer::AppendGrowing(*token, newtoken.c_str());
		}
	}
	SetExpansionDepth(token, 0);
	return 1;
}

void zxParser::UnreadToken(zxToken *token) {
	UnreadSourceToken(token);
}

// The token is used up even when it does not match; CheckTokenString is the variant that puts it
// back.
int zxParser::ExpectTokenString(const char *string) {
	zxToken token;
	if (!ReadToken(&token)) {
		Error("couldn't find expected '%s'", string);
		return 0;
	}
	if (token != string) {
		Error("expected '%s' but found '%s'", string, token.c_str());
		return 0;
	}
	return 1;
}

int zxParser::ExpectTokenType(int type, int subtype, zxToken *token) {
	return zxLexer::ExpectTokenTypeOf(*this, type, subtype, token);
}

int zxParser::ExpectAnyToken(zxToken *token) {
	if (!ReadToken(token)) {
		Error("couldn't read expected token");
		return 0;
	}
	return 1;
}

int zxParser::CheckTokenString(const char *string) {
	zxToken tok;
	if (!ReadToken(&tok)) {
		return 0;
	}
	if (tok == string) {
		return 1;
	}
	UnreadSourceToken(&tok);
	return 0;
}

int zxParser::CheckTokenType(int type, int subtype, zxToken *token) {
	zxToken tok;
	if (!ReadToken(&tok)) {
		return 0;
	}
	// Each bit of subtype has to be set in the token, so 0 accepts any subtype. token is written
	// only on a match.
	if (tok.type == type && (tok.subtype & subtype) == subtype) {
		*token = tok;
		return 1;
	}
	UnreadSourceToken(&tok);
	return 0;
}

// Peeking is a full read followed by a put-back, so directives in front of the token have been run
// and defines expanded afterwards.
int zxParser::PeekTokenString(const char *string) {
	zxToken tok;
	if (!ReadToken(&tok)) {
		return 0;
	}
	UnreadSourceToken(&tok);
	return tok == string;
}

int zxParser::PeekTokenType(int type, int subtype, zxToken *token) {
	zxToken tok;
	if (!ReadToken(&tok)) {
		return 0;
	}
	UnreadSourceToken(&tok);
	if (tok.type == type && (tok.subtype & subtype) == subtype) {
		*token = tok;
		return 1;
	}
	return 0;
}

int zxParser::SkipUntilString(const char *string) {
	zxToken tok;
	while (ReadToken(&tok)) {
		if (tok == string) {
			return 1;
		}
	}
	return 0;
}

// Stops before the first token of the next line. On the last line reading ends first, and the
// result is 0.
int zxParser::SkipRestOfLine() {
	zxToken tok;
	while (ReadToken(&tok)) {
		if (tok.linesCrossed) {
			UnreadSourceToken(&tok);
			return 1;
		}
	}
	return 0;
}

int zxParser::SkipBracedSection(bool parseFirstBrace) {
	zxToken tok;
	// A caller that has already read the opening brace starts at depth 1. Otherwise the loop reads
	// that brace itself, before depth is tested for the first time.
	int depth = parseFirstBrace ? 0 : 1;
	do {
		if (!ReadToken(&tok)) {
			return 0;
		}
		// Braces inside quoted strings have another token type and do not count.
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

// At a line end token is emptied and the next line's token put back; when reading itself ends,
// token is left as it was.
int zxParser::ReadTokenOnLine(zxToken *token) {
	zxToken tok;
	if (!ReadToken(&tok)) {
		return 0;
	}
	if (!tok.linesCrossed) {
		*token = tok;
		return 1;
	}
	UnreadSourceToken(&tok);
	token->Empty();
	return 0;
}

// Joins the tokens of the line, not its raw text: defines are expanded, and a=1 comes out as a =
// 1.
const char *zxParser::ParseRestOfLine(zxStr &out) {
	zxToken tok;
	bool first = true;
	out.Empty();
	while (ReadToken(&tok)) {
		if (tok.linesCrossed) {
			UnreadSourceToken(&tok);
			break;
		}
		// one blank between texts, also after an empty string
		if (!first) {
			zxLexer::AppendGrowing(out, " ");
		}
		first = false;
		zxLexer::AppendGrowing(out, tok);
	}
	return out.c_str();
}

int zxParser::ParseInt() {
	zxToken tok;
	if (!ReadToken(&tok)) {
		Error("couldn't read expected integer");
		return 0;
	}
	if (tok.type == TOKEN_PUNCTUATION && tok == "-") {
		ExpectTokenType(TOKEN_NUMBER, NUMBER_INTEGER, &tok);
		// The digits are read without their sign, so unsigned negation is needed to get
		// -2147483648 exactly.
		return static_cast<int>(0u - tok.GetUnsignedIntValue());
	}
	if (tok.type != TOKEN_NUMBER || tok.subtype == NUMBER_FLOAT) {
		Error("expected integer value, found '%s'", tok.c_str());
	}
	return tok.GetIntValue();
}

// Accepts a number only, with any non-zero value as true; the words true and false are refused.
bool zxParser::ParseBool() {
	zxToken tok;
	if (!ExpectTokenType(TOKEN_NUMBER, 0, &tok)) {
		Error("couldn't read expected boolean");
		return false;
	}
	return tok.GetIntValue() != 0;
}

float zxParser::ParseFloat() {
	zxToken tok;
	if (!ReadToken(&tok)) {
		Error("couldn't read expected floating point number");
		return 0;
	}
	if (tok.type == TOKEN_PUNCTUATION && tok == "-") {
		ExpectTokenType(TOKEN_NUMBER, 0, &tok);
		return -tok.GetFloatValue();
	}
	// Only the type is tested, so a whole number is accepted as well.
	if (tok.type != TOKEN_NUMBER) {
		Error("expected float value, found '%s'", tok.c_str());
		return 0;
	}
	return tok.GetFloatValue();
}

int zxParser::Parse1DMatrix(int x, float *m) {
	return zxParseMatrix1D(*this, x, m);
}

int zxParser::Parse2DMatrix(int y, int x, float *m) {
	return zxParseMatrix2D(*this, y, x, m);
}

int zxParser::Parse3DMatrix(int z, int y, int x, float *m) {
	return zxParseMatrix3D(*this, z, y, x, m);
}

// Rebuilds the section from its tokens, each followed by a blank. tabs is the indentation of the
// lines inside, and a negative value turns indentation off. If reading ends early, out holds what
// was collected so far.
const char *zxParser::ParseBracedSection(zxStr &out, int tabs) {
	zxToken token;
	out.Empty();
	if (!ExpectTokenString("{")) {
		return out.c_str();
	}
	out = "{";
	int depth = 1;
	bool doTabs = tabs >= 0;
	do {
		if (!ReadToken(&token)) {
			Error("missing closing brace");
			return out.c_str();
		}
		for (int i = 0; i < token.linesCrossed; i++) {
			zxLexer::AppendGrowing(out, "\r\n");
		}
		if (doTabs && token.linesCrossed) {
			int i = tabs;
			// A closing brace goes one step to the left, and tabs itself is lowered only further
			// down. With tabs 1, a line holding x gets one tab and the closing brace on the line
			// after it none.
			if (token[0] == '}' && i > 0) {
				i--;
			}
			while (i-- > 0) {
				zxLexer::AppendGrowing(out, "\t");
			}
		}
		if (token.type == TOKEN_PUNCTUATION) {
			if (token[0] == '{') {
				depth++;
				if (doTabs) {
					tabs++;
				}
			} else if (token[0] == '}') {
				depth--;
				if (doTabs) {
					tabs--;
				}
			}
		}
		if (token.type == TOKEN_STRING) {
			// The quotes are written around the text so that reading the result again gives a
			// string, not a name.
			zxLexer::AppendGrowing(out, "\"");
			zxLexer::AppendGrowing(out, token);
			zxLexer::AppendGrowing(out, "\"");
		} else {
			zxLexer::AppendGrowing(out, token);
		}
		zxLexer::AppendGrowing(out, " ");
	} while (depth);
	return out.c_str();
}

// Leaves the work to the current lexer, so put-back tokens, directives and defines play no part in
// the result.
const char *zxParser::ParseBracedSectionExact(zxStr &out, int tabs) {
	if (!scriptstack) {
		out.Empty();
		return out.c_str();
	}
	return scriptstack->ParseBracedSectionExact(out, tabs);
}

int zxParser::GetLastWhiteSpace(zxStr &whiteSpace) const {
	if (scriptstack) {
		scriptstack->GetLastWhiteSpace(whiteSpace);
	} else {
		whiteSpace.Clear();
	}
	return whiteSpace.Length();
}

// Returns the text of the current source from the mark to the read position, or to the first
// put-back token, which counts as unread.
void zxParser::GetStringFromMarker(zxStr &out, bool clean) {
	out.Empty();
	if (!scriptstack) {
		return;
	}
	const char *start = scriptstack->buffer;
	const char *end = scriptstack->script_p;
	// The mark or the first pushed-back token may lie in a source that has been left
	// since, or carry no position at all (tokens made by expansion): only positions in
	// the source being read are used.
	if (marker_p && PointerWithin(marker_p, scriptstack->buffer, scriptstack->end_p)) {
		start = marker_p;
	}
	if (tokens && PointerWithin(tokens->whiteSpaceStart_p, scriptstack->buffer, scriptstack->end_p)) {
		end = tokens->whiteSpaceStart_p;
	}
	if (!start || !end || end <= start) {
		return;
	}
	zxStr text;
	text.Append(start, static_cast<int>(end - start));
	if (!clean) {
		out = text;
		return;
	}
	// This second parser drops comments and white space, and the tokens are joined without blanks.
	// Its table starts with the global defines only, so defines made before the marked text are
	// unknown to it.
	zxParser temp(flags);
	if (!temp.LoadMemory(text.c_str(), text.Length(), "temp")) {
		return;
	}
	zxToken token;
	while (temp.ReadToken(&token)) {
		zxLexer::AppendGrowing(out, token);
	}
}
