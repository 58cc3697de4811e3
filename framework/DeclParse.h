#ifndef NORV_FRAMEWORK_DECLPARSE_H
#define NORV_FRAMEWORK_DECLPARSE_H

// What every declaration parser starts with: a lexer over its text that reports the
// declaration's own file and lines, positioned inside the body's opening brace.

#include "framework/DeclManager.h"
#include "zxlib/Lexer.h"
#include "zxlib/math/Vector.h"

inline void Decl_StartBody(zxLexer &src, const char *text, int textLength, const char *fileName, int line) {
	src.LoadMemory(text, textLength, fileName, line);
	src.SetFlags(DECL_LEXER_FLAGS);
	src.SkipUntilString("{");
}

inline void Decl_StartBody(zxLexer &src, const zxDecl &decl, const char *text, int textLength) {
	Decl_StartBody(src, text, textLength, decl.GetFileName(), decl.GetLineNum());
}

// x "," y "," z; a missing number or comma is a lexer error.
inline zxVec3 Decl_ParseCommaVector(zxLexer &src) {
	zxVec3 v;
	v.x = src.ParseFloat();
	src.ExpectTokenString(",");
	v.y = src.ParseFloat();
	src.ExpectTokenString(",");
	v.z = src.ParseFloat();
	return v;
}

#endif
