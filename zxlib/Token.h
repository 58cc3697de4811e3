#ifndef NORV_ZXLIB_TOKEN_H
#define NORV_ZXLIB_TOKEN_H

// One token of the lexer: its text (strings and literals without quotes, escapes resolved)
// plus type, subtype, position and the lazily computed value of a number.

#include "zxlib/Str.h"

// token types
const int TOKEN_STRING = 1;
const int TOKEN_LITERAL = 2;
const int TOKEN_NUMBER = 3;
const int TOKEN_NAME = 4;
const int TOKEN_PUNCTUATION = 5;

// number subtype bits
const int NUMBER_INTEGER = 0x0001;
const int NUMBER_DECIMAL = 0x0002;
const int NUMBER_HEX = 0x0004;
const int NUMBER_OCTAL = 0x0008;
const int NUMBER_BINARY = 0x0010;
const int NUMBER_LONG = 0x0020;
const int NUMBER_UNSIGNED = 0x0040;
const int NUMBER_FLOAT = 0x0080;
const int NUMBER_SINGLE = 0x0100;
const int NUMBER_DOUBLE = 0x0200;
const int NUMBER_EXTENDED = 0x0400;
const int NUMBER_INFINITE = 0x0800;
const int NUMBER_INDEFINITE = 0x1000;
const int NUMBER_NAN = 0x2000;
const int NUMBER_IPADDRESS = 0x4000;
const int NUMBER_IPPORT = 0x8000;
const int NUMBER_VALUESVALID = 0x10000;

class zxToken : public zxStr {
public:
	int type;                      // TOKEN_*
	int subtype;                   // length, first literal character, number bits or punctuation number
	int line;                      // line of the first character
	int linesCrossed;              // newlines in the white space before the token
	int flags;                     // parser marks; 0 from the lexer
	unsigned int intvalue;         // valid with NUMBER_VALUESVALID
	double floatvalue;             // valid with NUMBER_VALUESVALID
	const char *whiteSpaceStart_p; // white space before the token, in the lexer's buffer
	const char *whiteSpaceEnd_p;   // = the token's first character
	zxToken *next;                 // the parser's token lists

	zxToken();
	zxToken(const zxToken &token) = default;
	zxToken(const zxToken *token) : zxToken(*token) {}
	~zxToken() {}

	// Text only.
	zxToken &operator=(const zxStr &text) {
		zxStr::operator=(text);
		return *this;
	}
	zxToken &operator=(const char *text) {
		zxStr::operator=(text);
		return *this;
	}
	// Every field.
	zxToken &operator=(const zxToken &token) = default;

	double GetDoubleValue();
	float GetFloatValue();
	unsigned int GetUnsignedIntValue();
	int GetIntValue();
	int WhiteSpaceBeforeToken() const { return whiteSpaceEnd_p > whiteSpaceStart_p; }
	void ClearTokenWhiteSpace() {
		whiteSpaceStart_p = nullptr;
		whiteSpaceEnd_p = nullptr;
		linesCrossed = 0;
	}
	// Computes intvalue and floatvalue from the text and the number bits.
	void NumberValue();
	// The values of a decimal float's text (no special forms) and of a decimal integer's
	// text, as NumberValue finds them.
	static double DecimalFloatValue(const char *p);
	static unsigned int DecimalIntValue(const char *p);

	// Appends the count characters at text, which hold no zero byte and lie outside this
	// token's own storage (the lexer's scanned runs); readable is how many bytes may be read
	// at text, at least count. The storage grows geometrically once it leaves the inline
	// buffer.
	void AppendRun(const char *text, int count, ptrdiff_t readable) {
		const int need = len + count + 1;
		if (need > alloced) {
			ReAllocate(need * 2, true);
		}
		char *d = data + len;
		// Runs are mostly short: one fixed 16-byte move where both sides have the room,
		// which needs no branch on the length.
		if (count <= 16 && readable >= 16 && alloced - len >= 16) {
			memcpy(d, text, 16);
		} else {
			memcpy(d, text, static_cast<size_t>(count));
		}
		len += count;
		data[len] = '\0';
	}
};

inline zxToken::zxToken()
	: type(0), subtype(0), line(0), linesCrossed(0), flags(0), intvalue(0), floatvalue(0),
	  whiteSpaceStart_p(nullptr), whiteSpaceEnd_p(nullptr), next(nullptr) {
}

inline double zxToken::GetDoubleValue() {
	if (type != TOKEN_NUMBER) {
		return 0.0;
	}
	if (!(subtype & NUMBER_VALUESVALID)) {
		NumberValue();
	}
	return floatvalue;
}

inline float zxToken::GetFloatValue() {
	return static_cast<float>(GetDoubleValue());
}

inline unsigned int zxToken::GetUnsignedIntValue() {
	if (type != TOKEN_NUMBER) {
		return 0;
	}
	if (!(subtype & NUMBER_VALUESVALID)) {
		NumberValue();
	}
	return intvalue;
}

inline int zxToken::GetIntValue() {
	return static_cast<int>(GetUnsignedIntValue());
}

// "( v v ... )" groups of numbers, nested for two and three dimensions, over any reader with
// ExpectTokenString and ParseFloat (the lexer and the parser).
template<class Reader>
int zxParseMatrix1D(Reader &src, int x, float *m) {
	if (!src.ExpectTokenString("(")) {
		return 0;
	}
	for (int i = 0; i < x; i++) {
		m[i] = src.ParseFloat();
	}
	if (!src.ExpectTokenString(")")) {
		return 0;
	}
	return 1;
}

template<class Reader>
int zxParseMatrix2D(Reader &src, int y, int x, float *m) {
	if (!src.ExpectTokenString("(")) {
		return 0;
	}
	for (int i = 0; i < y; i++) {
		if (!zxParseMatrix1D(src, x, m + i * x)) {
			return 0;
		}
	}
	if (!src.ExpectTokenString(")")) {
		return 0;
	}
	return 1;
}

template<class Reader>
int zxParseMatrix3D(Reader &src, int z, int y, int x, float *m) {
	if (!src.ExpectTokenString("(")) {
		return 0;
	}
	for (int i = 0; i < z; i++) {
		if (!zxParseMatrix2D(src, y, x, m + i * x * y)) {
			return 0;
		}
	}
	if (!src.ExpectTokenString(")")) {
		return 0;
	}
	return 1;
}

#endif
