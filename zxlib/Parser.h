#ifndef NORV_ZXLIB_PARSER_H
#define NORV_ZXLIB_PARSER_H

// Reads text through a stack of lexers and applies a C-like pre-processor on the way:
// #include, #define with parameters and the # and ## operators, #undef, conditional
// sections, #error, #warning, the value directives #eval, #evalfloat, $evalint(...) and
// $evalfloat(...). Above that it offers the lexer's reading interface.

#include "zxlib/Lexer.h"

// define flags
const int DEFINE_LOCKED = 1;

// built-in defines
const int PREDEF_LINE = 1;
const int PREDEF_FILE = 2;
const int PREDEF_DATE = 3;
const int PREDEF_TIME = 4;
const int PREDEF_STDC = 5;

// conditional section types
const int COND_IF = 1;
const int COND_ELSE = 2;
const int COND_ELIF = 4;
const int COND_IFDEF = 8;
const int COND_IFNDEF = 16;

// zxToken::flags: a body token naming its own define; never expanded.
const int TOKEN_RECURSION_MARK = 1;

const int MAX_DEFINEPARMS = 128;
const int DEFINEHASHSIZE = 2048;

struct define_s {
	char *name;  // stored right behind the record, in the same block
	int flags;   // DEFINE_LOCKED
	int builtin; // PREDEF_* or 0
	int numparms;
	zxToken *parms;            // parameter names, linked by next
	zxToken *tokens;           // the body, linked by next
	struct define_s *next;     // global define list
	struct define_s *hashnext; // hash bucket
};
typedef struct define_s define_t;

struct indent_s {
	int type;        // COND_*
	int skip;        // the section's tokens are dropped
	zxLexer *script; // the source that opened the section
	struct indent_s *next;
	int taken; // a branch of this #if chain was read, or the chain lies in a dropped section
};
typedef struct indent_s indent_t;

class zxParser {
public:
	zxParser();
	explicit zxParser(int flags);
	zxParser(const char *filename, int flags = 0, bool OSPath = false);
	zxParser(const char *ptr, int length, const char *name, int flags = 0);
	~zxParser();

	zxParser(const zxParser &) = delete;
	zxParser &operator=(const zxParser &) = delete;

	int LoadFile(const char *filename, bool OSPath = false);
	int LoadMemory(const char *ptr, int length, const char *name);
	void FreeSource(bool keepDefines = false);
	int IsLoaded() const { return loaded; }
	void SetFlags(int flags);
	int GetFlags() const { return flags; }
	void SetPunctuations(const punctuation_t *p) { punctuations = p; }
	void SetIncludePath(const char *path);
	static void SetBaseFolder(const char *path) { zxLexer::SetBaseFolder(path); }
	const char *GetPunctuationFromId(int id);
	int GetPunctuationId(const char *p);

	const char *GetFileName() const;
	int GetFileOffset() const;
	time_t GetFileTime() const;
	int GetLineNum() const;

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
	int ReadTokenOnLine(zxToken *token);
	const char *ParseRestOfLine(zxStr &out);
	void UnreadToken(zxToken *token);

	int ParseInt();
	bool ParseBool();
	float ParseFloat();
	int Parse1DMatrix(int x, float *m);
	int Parse2DMatrix(int y, int x, float *m);
	int Parse3DMatrix(int z, int y, int x, float *m);
	const char *ParseBracedSection(zxStr &out, int tabs = -1);
	const char *ParseBracedSectionExact(zxStr &out, int tabs = -1);

	int GetLastWhiteSpace(zxStr &whiteSpace) const;
	void SetMarker() { marker_p = nullptr; }
	void GetStringFromMarker(zxStr &out, bool clean = false);

	int AddDefine(const char *string);
	void AddBuiltinDefines();
	static int AddGlobalDefine(const char *string);
	static int RemoveGlobalDefine(const char *name);
	static void RemoveAllGlobalDefines();

	void Error(const char *str, ...) const ZX_STR_PRINTF(2, 3);
	void Warning(const char *str, ...) const ZX_STR_PRINTF(2, 3);

private:
	int loaded;
	zxStr filename;
	zxStr includepath;
	bool OSPath;
	const punctuation_t *punctuations;
	int flags;
	zxLexer *scriptstack;
	zxToken *tokens;
	define_t *defines;
	define_t **definehash;
	indent_t *indentstack;
	int skip;
	const char *marker_p;

	// what the current top-level expansion has made so far, in tokens (bounded)
	int expandedTokens;
	// read tokens kept for the next put-back
	zxToken *spareTokens;
	int numSpareTokens;
	static const int MAX_SPARE_TOKENS = 16;
	// defines ever added to definehash; 0 spares the lookup of every name read
	int numHashedDefines;

	static define_t *globaldefines;

	void Init(int flags);
	void PushIndent(int type, int skip, int taken);
	void PopIndent(int *type, int *skip, int *taken = nullptr);
	void SkipDirectiveLine();
	void PushScript(zxLexer *script);
	int ReadSourceToken(zxToken *token);
	// What a read finds when the only source has no token left: 0, after warning of
	// sections still open at its end.
	int EndOfLastSource();
	int ReadLine(zxToken *token);
	int ReadPreprocessedToken(zxToken *token);
	// ReadToken past its plain case: out of line, so the plain case saves few registers.
	__attribute__((noinline)) int ReadTokenFully(zxToken *token);
	int UnreadSourceToken(zxToken *token);
	void RecycleToken(zxToken *t);
	int ReadDefineParms(define_t *define, zxToken **parms, int maxparms);
	int StringizeTokens(zxToken *tokens, zxToken *token);
	int SpendExpansion(const zxToken *t);
	bool ExpansionPending() const;
	int MergeTokens(zxToken *t1, zxToken *t2);
	int ExpandBuiltinDefine(zxToken *deftoken, define_t *define, zxToken **firsttoken, zxToken **lasttoken);
	int ExpandDefine(zxToken *deftoken, define_t *define, zxToken **firsttoken, zxToken **lasttoken);
	int ExpandDefineIntoSource(zxToken *deftoken, define_t *define);
	void AddGlobalDefinesToSource();
	define_t *CopyDefine(define_t *define);
	define_t *FindHashedDefine(define_t **definehash, const char *name);
	int FindDefineParm(define_t *define, const char *name);
	void AddDefineToHash(define_t *define, define_t **definehash);
	static void PrintDefine(define_t *define);
	static void FreeDefine(define_t *define);
	static define_t *FindDefine(define_t *defines, const char *name);
	static define_t *DefineFromString(const char *string);
	define_t *CopyFirstDefine();
	int Directive_include();
	int Directive_undef();
	int Directive_if_def(int type);
	int Directive_ifdef();
	int Directive_ifndef();
	int Directive_else();
	int Directive_endif();
	int EvaluateTokens(zxToken *tokens, int *intvalue, double *floatvalue, int integer);
	int Evaluate(int *intvalue, double *floatvalue, int integer);
	int DollarEvaluate(int *intvalue, double *floatvalue, int integer);
	int Directive_define();
	int Directive_elif();
	int Directive_if();
	int Directive_line();
	int Directive_error();
	int Directive_warning();
	int Directive_pragma();
	void UnreadSignToken();
	int Directive_eval();
	int Directive_evalfloat();
	int ReadDirective();
	int DollarDirective_evalint();
	int DollarDirective_evalfloat();
	int ReadDollarDirective();
	static int PC_OperatorPriority(int op);
};

#endif
