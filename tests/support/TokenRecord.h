#ifndef NORV_TESTS_SUPPORT_TOKENRECORD_H
#define NORV_TESTS_SUPPORT_TOKENRECORD_H

// What the lexer and parser tests compare: each token read as its type, subtype and text,
// printed so that a failed comparison shows the tokens.

#include <ostream>
#include <string>
#include <vector>

#include "zxlib/Token.h"

struct zxTokenRecord {
	int type;
	int subtype;
	std::string text;
};

inline bool operator==(const zxTokenRecord &a, const zxTokenRecord &b) {
	return a.type == b.type && a.subtype == b.subtype && a.text == b.text;
}

inline std::ostream &operator<<(std::ostream &os, const zxTokenRecord &t) {
	return os << "{" << t.type << ", 0x" << std::hex << t.subtype << std::dec << ", \"" << t.text << "\"}";
}

// Every token a lexer or parser still has to give.
template<class Reader>
std::vector<zxTokenRecord> ReadTokenRecords(Reader &reader) {
	std::vector<zxTokenRecord> out;
	zxToken token;
	while (reader.ReadToken(&token)) {
		out.push_back({ token.type, token.subtype, token.c_str() });
	}
	return out;
}

// The texts alone.
template<class Reader>
std::vector<std::string> ReadTokenTexts(Reader &reader) {
	std::vector<std::string> out;
	zxToken token;
	while (reader.ReadToken(&token)) {
		out.push_back(token.c_str());
	}
	return out;
}

#endif
