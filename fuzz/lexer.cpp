// Lexer over arbitrary text: the first two bytes choose the option bits, the rest is the
// text, handed over without a terminator. Every token is read, numbers are evaluated, and
// the typed readers get a turn.

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/support/FuzzHost.h"
#include "zxlib/Lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size < 2) {
		return 0;
	}
	int flags = (data[0] | (data[1] << 8)) & 0x3FFF;
	// An exact copy without a terminator: the lexer reads no further than the length.
	const std::vector<char> text(data + 2, data + size);

	try {
		zxLexer lex(text.data(), static_cast<int>(text.size()), "fuzz", flags);
		zxToken token;
		int count = 0;
		while (lex.ReadToken(&token) && count++ < 100000) {
			if (token.type == TOKEN_NUMBER) {
				token.GetDoubleValue();
				token.GetUnsignedIntValue();
			}
		}
	} catch (const zxException &) {
	}

	// typed reads and sections over the same text
	try {
		zxLexer lex(text.data(), static_cast<int>(text.size()), "fuzz", flags | LEXFL_NOFATALERRORS);
		zxStr out;
		float m[8];
		for (int i = 0; i < 64 && !lex.EndOfFile(); i++) {
			switch (i % 8) {
			case 0:
				lex.ParseInt();
				break;
			case 1:
				lex.ParseFloat();
				break;
			case 2:
				lex.Parse2DMatrix(2, 2, m);
				break;
			case 3:
				lex.ParseBracedSectionExact(out, i % 3 - 1);
				break;
			case 4:
				lex.ParseBracedSection(out);
				break;
			case 5:
				lex.ParseRestOfLine(out);
				break;
			case 6:
				out = "";
				lex.ReadRestOfLine(out);
				lex.ParseCompleteLine(out);
				break;
			default:
				lex.SkipBracedSection(false);
				break;
			}
		}
	} catch (const zxException &) {
	}
	return 0;
}
