/*
 * Feeds short texts to zxLexer and checks the tokens, number values, positions and messages that
 * come back. Plain token cases go through Lex, which collects records, and LexError, which turns a
 * raised zxException into its message; tests that need the lexer's own state drive it directly.
 * Warnings, and errors demoted to warnings, land in the shared TestCommon() object, so a test that
 * runs several inputs resets it between them. The lexer reads the caller's buffer in place, so
 * that buffer has to outlive the reading. Several tests copy the text into a heap block of its
 * exact size, so that a read beyond the end can be detected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "tests/support/TokenRecord.h"
#include "zxlib/Lexer.h"

namespace {

using Tok = zxTokenRecord;

// Reads every token of a text; the text stays alive for the whole read.
std::vector<Tok> Lex(const std::string &text, int flags = 0) {
	zxLexer lex(text.c_str(), static_cast<int>(text.size()), "test", flags);
	return ReadTokenRecords(lex);
}

// The message of the error that reading the text raises, or "" when it raises none.
std::string LexError(const std::string &text, int flags = 0) {
	// An input that only warns also gives "", so callers that care about warnings must look at
	// TestCommon().warnings as well. The tokens are dropped here; only the outcome counts.
	try {
		Lex(text, flags);
	} catch (const zxException &ex) {
		return ex.error;
	}
	return "";
}

// Short names keep the token tables below readable; each row is type, subtype, text.
const int S = TOKEN_STRING, L = TOKEN_LITERAL, N = TOKEN_NUMBER, NM = TOKEN_NAME, P = TOKEN_PUNCTUATION;

class LexerTest : public ::testing::Test {
protected:
	// TestCommon() is shared by all tests in the process, so messages left by an earlier test
	// would otherwise show up in this one's exact comparisons.
	void SetUp() override { TestCommon().Reset(); }
	// The base folder is static, so one set by a test would change the file names of lexers in
	// later tests.
	void TearDown() override { zxLexer::SetBaseFolder(""); }
	// googletest builds a new fixture object for each test, so files added through this member do
	// not carry over to the next one.
	zxScopedTestFileSystem scoped;
};

} // namespace

TEST_F(LexerTest, TokenTable) {
	// The meaning of the expected subtype depends on the type: the length for names and strings,
	// the character value for literals, the table number for punctuation, and a set of bits for
	// numbers.
	struct Case {
		const char *input;
		int flags;
		std::vector<Tok> tokens;
	};
	const Case cases[] = {
		// Nothing but white space and comments
		{ "", 0, {} },
		{ "  \t\n // line\n /* block \n */ ", 0, {} },
		{ "a /* never closed", 0, { { NM, 1, "a" } } },
		// Comments separate tokens and lose no character
		{ "a/**/b", 0, { { NM, 1, "a" }, { NM, 1, "b" } } },
		{ "a/*/b", 0, { { NM, 1, "a" }, { NM, 1, "b" } } },
		{ "a//x\nb", 0, { { NM, 1, "a" }, { NM, 1, "b" } } },
		// Longest punctuation first
		{ ">>= >> > ... ..", 0, { { P, 1, ">>=" }, { P, 21, ">>" }, { P, 37, ">" }, { P, 3, "..." }, { P, 39, "." }, { P, 39, "." } } },
		{ "a->b::c", 0, { { NM, 1, "a" }, { P, 23, "->" }, { NM, 1, "b" }, { P, 24, "::" }, { NM, 1, "c" } } },
		// Integers
		{ "0x1F 010 0 0b101 08", 0,
		  { { N, 0x5, "0x1F" }, { N, 0x9, "010" }, { N, 0x9, "0" }, { N, 0x11, "0b101" }, { N, 0x9, "0" }, { N, 0x3, "8" } } },
		{ "123ul 7L 9u", 0, { { N, 0x63, "123" }, { N, 0x23, "7" }, { N, 0x43, "9" } } },
		// Floats
		{ "1.5f 1.5 .25 2. 1.5L", 0, { { N, 0x182, "1.5" }, { N, 0x282, "1.5" }, { N, 0x282, ".25" }, { N, 0x282, "2." }, { N, 0x482, "1.5" } } },
		{ "1e5 2.5e-3 1E5", 0, { { N, 0x282, "1e5" }, { N, 0x282, "2.5e-3" }, { N, 0x3, "1" }, { NM, 2, "E5" } } },
		{ "1.#INF 1.#IND 1.#QNAN2", LEXFL_ALLOWFLOATEXCEPTIONS,
		  { { N, 0xA82, "1.#INF" }, { N, 0x1282, "1.#IND" }, { N, 0x2282, "1.#QNAN2" } } },
		// Digits, a lone 0 and digits with one dot next to what makes them more
		{ "07.5 00.5 0.5 0 9\x80" "5", 0,
		  { { N, 0x9, "07" }, { N, 0x282, ".5" }, { N, 0x9, "00" }, { N, 0x282, ".5" }, { N, 0x282, "0.5" }, { N, 0x9, "0" },
			{ N, 0x3, "9" }, { N, 0x3, "5" } } },
		{ "12_ 1.5x 1.5e2 7# 0.", 0,
		  { { N, 0x3, "12" }, { NM, 1, "_" }, { N, 0x282, "1.5" }, { NM, 1, "x" }, { N, 0x282, "1.5e2" }, { N, 0x3, "7" },
			{ P, P_PRECOMP, "#" }, { N, 0x282, "0." } } },
		// Ip addresses
		{ "192.168.0.1:28004 10.0.0.1", LEXFL_ALLOWIPADDRESSES, { { N, 0xC000, "192.168.0.1:28004" }, { N, 0x4000, "10.0.0.1" } } },
		// Names
		{ "_a1 b_2", 0, { { NM, 3, "_a1" }, { NM, 3, "b_2" } } },
		{ "3dsmodel", 0, { { N, 0x3, "3" }, { NM, 7, "dsmodel" } } },
		{ "3dsmodel", LEXFL_ALLOWNUMBERNAMES, { { NM, 8, "3dsmodel" } } },
		{ "textures/base/a.tga ./x \\y:z", LEXFL_ALLOWPATHNAMES,
		  { { NM, 19, "textures/base/a.tga" }, { NM, 3, "./x" }, { NM, 4, "\\y:z" } } },
		{ "a-b 12 \"s t\" 'c'", LEXFL_ONLYSTRINGS, { { NM, 3, "a-b" }, { NM, 2, "12" }, { S, 3, "s t" }, { L, 'c', "c" } } },
		// A byte 0x80-0xFF outside quotes is white space
		{ "a\x80" "b\xff" "c", 0, { { NM, 1, "a" }, { NM, 1, "b" }, { NM, 1, "c" } } },
		// Strings and literals
		{ "\"ab\"\n\"cd\"", 0, { { S, 4, "abcd" } } },
		{ "\"ab\"\n\"cd\"", LEXFL_NOSTRINGCONCAT, { { S, 2, "ab" }, { S, 2, "cd" } } },
		{ "\"a\" \\ \"b\" \"c\"", LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWBACKSLASHSTRINGCONCAT, { { S, 2, "ab" }, { S, 1, "c" } } },
		{ "\"\\x41\\65\\n\\t\\\\\\\"\\'\\?\"", 0, { { S, 8, "AA\n\t\\\"'?" } } },
		{ "\"a\\tb\"", LEXFL_NOSTRINGESCAPECHARS, { { S, 4, "a\\tb" } } },
		{ "'x' '\\n'", LEXFL_NOSTRINGCONCAT, { { L, 'x', "x" }, { L, '\n', "\n" } } },
		{ "'ab'", LEXFL_ALLOWMULTICHARLITERALS, { { L, 'a', "ab" } } },
		{ "'\xe9'", 0, { { L, -23, "\xe9" } } },
	};
	for (const Case &c : cases) {
		// Without this, a warning from one row would fail the check of each row after it.
		TestCommon().Reset();
		EXPECT_EQ(Lex(c.input, c.flags), c.tokens) << "input: " << c.input;
		// The streamed text is evaluated only when the check fails, which means the list is not
		// empty and index 0 exists.
		EXPECT_TRUE(TestCommon().warnings.empty()) << "input: " << c.input << " warned " << TestCommon().warnings[0];
	}
}

// Checks each punctuation three ways: number to text, text to number, and read as a token. Numbers
// start at 1, so entry n sits at table[n - 1]; a new or moved entry shifts the numbers behind it.
TEST_F(LexerTest, TheDefaultPunctuationsAreNumberedInTableOrder) {
	static const char *const table[52] = {
		">>=", "<<=", "...", "##", "&&", "||", ">=", "<=", "==", "!=", "*=", "/=", "%=", "+=", "-=", "++", "--", "&=",
		"|=", "^=", ">>", "<<", "->", "::", ".*", "*", "/", "%", "+", "-", "=", "&", "|", "^", "~", "!", ">", "<",
		".", ",", ";", ":", "?", "(", ")", "{", "}", "[", "]", "\\", "#", "$",
	};
	// No source is loaded: the two lookups work on the punctuation set alone.
	zxLexer lex;
	for (int n = 1; n <= 52; n++) {
		EXPECT_STREQ(lex.GetPunctuationFromId(n), table[n - 1]);
		EXPECT_EQ(lex.GetPunctuationId(table[n - 1]), n);
		// The whole text must come back as one token. ">>=" would yield several tokens if a
		// shorter entry such as ">>" were tried first.
		EXPECT_EQ(Lex(table[n - 1]), (std::vector<Tok>{ { P, n, table[n - 1] } })) << table[n - 1];
	}
	EXPECT_STREQ(lex.GetPunctuationFromId(53), "unknown punctuation");
	// 0 is the answer for a text outside the set, which is why no entry of the default table is
	// numbered 0.
	EXPECT_EQ(lex.GetPunctuationId("@"), 0);
}

TEST_F(LexerTest, NumberValues) {
	struct Case {
		const char *input;
		int flags;
		unsigned int intvalue;
		double floatvalue;
	};
	// Integers wrap modulo 2^32, so 4294967296 gives 0. For long floats the expected integer
	// matches the value rounded to single precision first: near 1234567890123456 such values lie
	// 2^27 apart, and the nearest leaves 1073741824 modulo 2^32, where the exact number would
	// leave 1015724736. Near 98765432109876543 the spacing is 2^33, so nothing remains. A port
	// after an ip address leaves the value unchanged.
	const Case cases[] = {
		{ "0x1F", 0, 31, 31 },
		{ "0xffffffff", 0, 0xFFFFFFFFu, 4294967295.0 },
		{ "010", 0, 8, 8 },
		{ "0b101", 0, 5, 5 },
		{ "4294967296", 0, 0, 0 }, // unsigned 32-bit arithmetic
		{ "1.5", 0, 1, 1.5 },
		{ "2.5e2", 0, 250, 250 },
		{ "1e-2", 0, 0, 0.01 },
		{ "1234567890123456.5", 0, 1073741824u, 1234567890123456.5 }, // whole part past 15 digits
		{ "98765432109876543.25", 0, 0, 98765432109876543.25 },
		{ "1.2.3.4", LEXFL_ALLOWIPADDRESSES, 1416052592u, 1416052592.0 },
		{ "1.2.3.4:99", LEXFL_ALLOWIPADDRESSES, 1416052592u, 1416052592.0 },
	};
	for (const Case &c : cases) {
		std::string text = c.input;
		zxLexer lex(text.c_str(), static_cast<int>(text.size()), "test", c.flags);
		zxToken token;
		// A failed read would leave the token without a number to examine, so the test stops here.
		ASSERT_TRUE(lex.ReadToken(&token)) << c.input;
		EXPECT_EQ(token.GetUnsignedIntValue(), c.intvalue) << c.input;
		EXPECT_DOUBLE_EQ(token.GetDoubleValue(), c.floatvalue) << c.input;
		// Tested after both getters have run, so it holds whether the value is worked out while
		// reading or on first request.
		EXPECT_TRUE(token.subtype & NUMBER_VALUESVALID);
	}
	// Special float forms
	std::string text = "1.#INF 1.#IND 1.#NAN";
	// The flag is needed for these forms; without it "1.#INF" raises an error, as the error table
	// further down shows.
	zxLexer lex(text.c_str(), static_cast<int>(text.size()), "test", LEXFL_ALLOWFLOATEXCEPTIONS);
	zxToken inf, ind, nan;
	ASSERT_TRUE(lex.ReadToken(&inf) && lex.ReadToken(&ind) && lex.ReadToken(&nan));
	EXPECT_TRUE(std::isinf(inf.GetDoubleValue()) && inf.GetDoubleValue() > 0);
	// Infinity has no integer counterpart; the largest unsigned value stands in for it.
	EXPECT_EQ(inf.GetUnsignedIntValue(), 0xFFFFFFFFu);
	// Both 1.#IND and 1.#NAN yield a NaN, and a NaN compares equal to nothing, so the sign bit is
	// what tells them apart: set for the first, clear for the second.
	EXPECT_TRUE(std::isnan(ind.GetDoubleValue()) && std::signbit(ind.GetDoubleValue()));
	EXPECT_TRUE(std::isnan(nan.GetDoubleValue()) && !std::signbit(nan.GetDoubleValue()));
	// Huge exponents and values out of integer range do not misbehave
	std::string big = "1e999999999999 3e9 1e30";
	zxLexer lexBig(big.c_str(), static_cast<int>(big.size()), "test");
	zxToken a, b, c;
	ASSERT_TRUE(lexBig.ReadToken(&a) && lexBig.ReadToken(&b) && lexBig.ReadToken(&c));
	EXPECT_TRUE(std::isinf(a.GetDoubleValue()));
	// 3000000000 lies above the signed maximum 2147483647 but still fits 32 unsigned bits, so it
	// must survive unchanged. 1e30 fits neither and gives 0.
	EXPECT_EQ(b.GetUnsignedIntValue(), 3000000000u);
	EXPECT_EQ(c.GetUnsignedIntValue(), 0u);
	// An unknown special form keeps whatever follows "1.#" in its text; its "exponent" of
	// other characters and digits is counted without overflowing
	std::string odd = "1.#e\x98" "0000333333";
	zxLexer lexOdd(odd.c_str(), static_cast<int>(odd.size()), "test", LEXFL_ALLOWFLOATEXCEPTIONS);
	zxToken o;
	ASSERT_TRUE(lexOdd.ReadToken(&o));
	EXPECT_STREQ(o.c_str(), odd.c_str());
	// The expected value agrees with '#' being counted as a tenths digit: its code 35 minus 48 for
	// '0' is -13, and 1 + (-13 / 10) = -0.3. The tolerance allows for rounding.
	EXPECT_NEAR(o.GetDoubleValue(), -0.3, 1e-9);
	// A token that is no number has no value
	zxToken name;
	// The text looks like a number on purpose: the type decides, so the getter gives 0 instead of
	// 12.
	name = "12";
	name.type = TOKEN_NAME;
	EXPECT_EQ(name.GetIntValue(), 0);
}

TEST_F(LexerTest, LinesAndWhiteSpace) {
	std::string text = "a\n/* one\n two */\nb c\n\"x\"\n\n  \"y\" d";
	zxLexer lex(text.c_str(), static_cast<int>(text.size()), "test");
	zxToken t;
	ASSERT_TRUE(lex.ReadToken(&t));
	EXPECT_EQ(t.line, 1);
	EXPECT_EQ(t.linesCrossed, 0);
	EXPECT_FALSE(t.WhiteSpaceBeforeToken());
	ASSERT_TRUE(lex.ReadToken(&t));
	EXPECT_EQ(std::string(t.c_str()), "b");
	EXPECT_EQ(t.line, 4);
	EXPECT_EQ(t.linesCrossed, 3);
	zxStr ws;
	// Describes the gap before the token read last, so it has to be asked before the next read.
	// The comment belongs to the gap: 1 + 6 + 1 + 7 + 1 = 16 characters.
	EXPECT_EQ(lex.GetLastWhiteSpace(ws), 16);
	EXPECT_EQ(std::string(ws.c_str()), "\n/* one\n two */\n");
	ASSERT_TRUE(lex.ReadToken(&t));
	EXPECT_EQ(t.linesCrossed, 0);
	EXPECT_TRUE(t.WhiteSpaceBeforeToken());
	// Joined strings keep the line of the first piece; the next token counts from there
	ASSERT_TRUE(lex.ReadToken(&t));
	EXPECT_EQ(std::string(t.c_str()), "xy");
	EXPECT_EQ(t.line, 5);
	ASSERT_TRUE(lex.ReadToken(&t));
	EXPECT_EQ(std::string(t.c_str()), "d");
	EXPECT_EQ(t.line, 7);
	EXPECT_EQ(t.linesCrossed, 0);
	EXPECT_FALSE(lex.ReadToken(&t));
	EXPECT_TRUE(lex.EndOfFile());
}

// Runs each faulty input in three modes: by default the error is raised as an exception, with
// LEXFL_NOFATALERRORS the same message arrives as a warning, and with LEXFL_NOERRORS nothing is
// reported but HadError() still tells.
TEST_F(LexerTest, ErrorsAndWarnings) {
	struct Case {
		const char *input;
		int flags;
		const char *message;
	};
	const Case errors[] = {
		{ "\"abc", 0, "missing trailing quote" },
		{ "\"ab\ncd\"", 0, "newline inside string" },
		{ "\"a\\qb\"", 0, "unknown escape char" },
		{ "1.2.3", 0, "more than one dot in number" },
		{ "1.2.3", LEXFL_ALLOWIPADDRESSES, "ip address should have three dots" },
		{ "1.#INF", 0, "parsed 1.#INF" },
		{ "a @", 0, "unknown punctuation @" },
		{ "\"a\" \\ x", LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWBACKSLASHSTRINGCONCAT, "expecting string after '' terminated line" },
	};
	for (const Case &c : errors) {
		EXPECT_EQ(LexError(c.input, c.flags), std::string("file test, line 1: ") + c.message) << c.input;
		TestCommon().Reset();
		LexError(c.input, c.flags | LEXFL_NOFATALERRORS);
		// Comparing the whole list also proves that one fault gives one message, with no follow-up
		// reports.
		EXPECT_EQ(TestCommon().warnings, std::vector<std::string>{ std::string("file test, line 1: ") + c.message }) << c.input;
		TestCommon().Reset();
		std::string text = c.input;
		zxLexer silent(text.c_str(), static_cast<int>(text.size()), "test", c.flags | LEXFL_NOERRORS);
		zxToken t;
		// ReadToken returns false at an error as well as at the end of the text, so this loop ends
		// in both cases and HadError() is what separates them.
		while (silent.ReadToken(&t)) {
		}
		EXPECT_TRUE(silent.HadError()) << c.input;
		EXPECT_TRUE(TestCommon().warnings.empty()) << c.input;
	}

	const Case warnings[] = {
		{ "/* a /* b */ x", 0, "nested comment" },
		{ "\"\\x100\"", 0, "too large value in escape character" },
		{ "\"\\300\"", 0, "too large value in escape character" },
		// runs of digits far beyond any int saturate instead of overflowing
		{ "\"\\xfffffffffffffffffffffffffffffffffff\"", 0, "too large value in escape character" },
		{ "\"\\99999999999999999999999999999999999\"", 0, "too large value in escape character" },
		{ "'ab'", 0, "literal is not one character long" },
	};
	for (const Case &c : warnings) {
		TestCommon().Reset();
		// An empty result shows that a warning does not stop the reading, even without any flag to
		// soften it.
		EXPECT_EQ(LexError(c.input, c.flags), "") << c.input;
		EXPECT_EQ(TestCommon().warnings, std::vector<std::string>{ std::string("file test, line 1: ") + c.message }) << c.input;
		TestCommon().Reset();
		Lex(c.input, c.flags | LEXFL_NOWARNINGS);
		EXPECT_TRUE(TestCommon().warnings.empty()) << c.input;
	}
	// 0x100 is 256, one more than a byte holds, and is cut to 255. Escapes without an x are
	// decimal, so \300 is too large as well, while \65 is the letter A.
	EXPECT_EQ(Lex("\"\\x100\"")[0].text, "\xff");
	// The "!" shows where the run of digits ends: all of them are consumed by the escape, and the
	// text goes on right behind them.
	EXPECT_EQ(Lex("\"\\xfffffffffffffffffffffffffffffffffff!\"", LEXFL_NOWARNINGS)[0].text, "\xff!");
	EXPECT_EQ(Lex("\"\\99999999999999999999999999999999999!\"", LEXFL_NOWARNINGS)[0].text, "\xff!");
	// after an unknown escape the character behind the backslash is read as text
	TestCommon().Reset();
	EXPECT_EQ(Lex("\"a\\qb\"", LEXFL_NOFATALERRORS)[0].text, "aqb");
}

TEST_F(LexerTest, UnknownPunctuationLeavesThePositionOnIt) {
	std::string text = "@";
	zxLexer lex(text.c_str(), 1, "test", LEXFL_NOERRORS);
	zxToken t;
	// Reading twice shows that the failure repeats. A loop that waits for EndOfFile() and ignores
	// the return value would therefore never finish on such a text.
	EXPECT_FALSE(lex.ReadToken(&t));
	EXPECT_FALSE(lex.ReadToken(&t));
	EXPECT_EQ(lex.GetFileOffset(), 0);
	EXPECT_TRUE(lex.HadError());
}

// Shows which calls consume a token. Expect takes it even when it does not match, Check takes it
// only on a match, and Peek leaves it in either case. The order of the calls follows from that,
// and adding one shifts what the later ones see.
TEST_F(LexerTest, ExpectAndCheck) {
	std::string text = "a 10 , ; 1.5 x";
	zxLexer lex(text.c_str(), static_cast<int>(text.size()), "test", LEXFL_NOFATALERRORS);
	zxToken t;
	EXPECT_FALSE(lex.CheckTokenString("b"));
	EXPECT_TRUE(lex.PeekTokenString("a"));
	EXPECT_TRUE(lex.ExpectTokenString("a"));
	// For numbers the subtype is a set of bits that must all be present. "10" has the integer bit
	// but not the hex one, so this fails, and the token is used up.
	EXPECT_FALSE(lex.ExpectTokenType(TOKEN_NUMBER, NUMBER_HEX | NUMBER_INTEGER, &t));
	EXPECT_FALSE(lex.ExpectTokenType(TOKEN_PUNCTUATION, P_SEMICOLON, &t));
	// The failed expectation above has already taken the ",", so ";" is next.
	EXPECT_TRUE(lex.CheckTokenType(TOKEN_PUNCTUATION, P_SEMICOLON, &t));
	EXPECT_FALSE(lex.PeekTokenType(TOKEN_NAME, 0, &t));
	// Further bits in the token do no harm: 1.5 also carries decimal and precision bits, yet
	// asking for the float bit alone succeeds.
	EXPECT_TRUE(lex.ExpectTokenType(TOKEN_NUMBER, NUMBER_FLOAT, &t));
	EXPECT_FALSE(lex.ExpectTokenType(TOKEN_NUMBER, 0, &t));
	EXPECT_FALSE(lex.ExpectAnyToken(&t));
	EXPECT_FALSE(lex.ExpectTokenString("z"));
	// Five messages for five failed expectations; the failed Check and Peek calls add none.
	EXPECT_EQ(TestCommon().warnings, (std::vector<std::string>{
										 "file test, line 1: expected hex integer but found '10'",
										 "file test, line 1: expected ';' but found ','",
										 "file test, line 1: expected a number but found 'x'",
										 "file test, line 1: couldn't read expected token",
										 "file test, line 1: couldn't find expected 'z'",
									 }));
}

TEST_F(LexerTest, TypedReads) {
	std::string text = "- 5 1.5 2 0 -x ( 1 2 3 ) ( ( 1 2 ) ( 3 4 ) ) -2.5 q";
	zxLexer lex(text.c_str(), static_cast<int>(text.size()), "test", LEXFL_NOFATALERRORS);
	// The minus sign is a token of its own, so a blank between it and the digits makes no
	// difference.
	EXPECT_EQ(lex.ParseInt(), -5);
	// A float is accepted here and cut to its whole part without a warning.
	EXPECT_EQ(lex.ParseInt(), 1);
	EXPECT_TRUE(TestCommon().warnings.empty());
	EXPECT_TRUE(lex.ParseBool());
	EXPECT_FALSE(lex.ParseBool());
	float negZero = lex.ParseFloat();
	EXPECT_EQ(negZero, 0.0f);
	// The read of "-x" fails with 0, but the minus is still applied. -0.0 compares equal to 0.0,
	// so only the sign bit reveals it.
	EXPECT_TRUE(std::signbit(negZero));
	float m[4];
	EXPECT_TRUE(lex.Parse1DMatrix(3, m));
	EXPECT_EQ(m[2], 3.0f);
	EXPECT_TRUE(lex.Parse2DMatrix(2, 2, m));
	// Rows are stored one after another: in a matrix of 2 by 2, index 3 is the second value of the
	// second row.
	EXPECT_EQ(m[3], 4.0f);
	EXPECT_EQ(lex.ParseFloat(), -2.5f);
	bool error = false;
	// Passing the flag changes how a bad token is reported: the flag is set and the message is a
	// warning.
	EXPECT_EQ(lex.ParseFloat(&error), 0.0f);
	EXPECT_TRUE(error);
	EXPECT_EQ(lex.ParseInt(), 0);
	EXPECT_EQ(TestCommon().warnings, (std::vector<std::string>{
										 "file test, line 1: expected a number but found 'x'",
										 "file test, line 1: expected float value, found 'q'",
										 "file test, line 1: couldn't read expected integer",
									 }));
}

// The lexer holds at most one returned token. A second return is refused, and the one already held
// must stay readable afterwards.
TEST_F(LexerTest, UnreadTokenTwiceIsFatal) {
	std::string text = "a b";
	zxLexer lex(text.c_str(), 3, "test");
	zxToken t;
	ASSERT_TRUE(lex.ReadToken(&t));
	lex.UnreadToken(&t);
	EXPECT_THROW(lex.UnreadToken(&t), zxTestFatalError);
	zxToken again;
	ASSERT_TRUE(lex.ReadToken(&again));
	EXPECT_EQ(std::string(again.c_str()), "a");
}

// These messages carry no "file ..., line ...:" prefix, unlike errors in the text.
TEST_F(LexerTest, MisuseGoesStraightToTheFramework) {
	zxLexer lex;
	zxToken t;
	try {
		lex.ReadToken(&t);
		FAIL() << "no error";
	} catch (const zxException &ex) {
		EXPECT_STREQ(ex.error, "zxLexer::ReadToken: no file loaded");
	}
	std::string text = "a";
	lex.LoadMemory(text.c_str(), 1, "m");
	try {
		lex.LoadMemory(text.c_str(), 1, "m");
		FAIL() << "no error";
	} catch (const zxException &ex) {
		EXPECT_STREQ(ex.error, "zxLexer::LoadMemory: another script already loaded");
	}
}

TEST_F(LexerTest, LinesAndSections) {
	std::string text = "a b\nc { x \"s\"\n { y } } d\n  rest of\tline  \nz { a\n\t  b {\n c\n }\n}";
	zxLexer lex(text.c_str(), static_cast<int>(text.size()), "test");
	zxToken t;
	zxStr out;
	EXPECT_TRUE(lex.ReadTokenOnLine(&t));
	EXPECT_STREQ(lex.ParseRestOfLine(out), "b");
	// The next token is on another line, so the read fails and leaves it in place for the call
	// after this one.
	EXPECT_FALSE(lex.ReadTokenOnLine(&t));
	EXPECT_TRUE(lex.ExpectTokenString("c"));
	// The section is rebuilt from tokens, not copied: a blank follows each token except the
	// opening brace, strings get their quotes back, and a line change becomes "\r\n". Comments and
	// original spacing are lost.
	EXPECT_STREQ(lex.ParseBracedSection(out), "{x \"s\" \r\n{ y } } ");
	EXPECT_TRUE(lex.ExpectTokenString("d"));
	out = "";
	EXPECT_STREQ(lex.ReadRestOfLine(out), "");
	// ReadRestOfLine stops in front of the newline, so the first complete line is just that
	// newline, and a second call is needed to reach the next line's text.
	EXPECT_STREQ(lex.ParseCompleteLine(out), "\n");
	EXPECT_STREQ(lex.ParseCompleteLine(out), "  rest of\tline  \n");
	EXPECT_TRUE(lex.ExpectTokenString("z"));
	// With a tab count given, the white space that starts a line is replaced by one tab per open
	// brace: "b" gets one, "c" two, and a closing brace one less than the lines it encloses.
	EXPECT_STREQ(lex.ParseBracedSectionExact(out, 1), "{ a\n\tb {\n\t\tc\n\t}\n}");
	EXPECT_FALSE(lex.ReadToken(&t));

	// Goes back to the start of the same text, so the skipping calls below cover what the reading
	// calls covered above.
	lex.Reset();
	EXPECT_TRUE(lex.SkipRestOfLine());
	EXPECT_TRUE(lex.ExpectTokenString("c"));
	EXPECT_TRUE(lex.SkipBracedSection());
	EXPECT_TRUE(lex.SkipUntilString("z"));
	// The skipped section and the skipped tokens still move the line count; "z" stands on the
	// fifth line.
	EXPECT_EQ(lex.GetLineNum(), 5);
	EXPECT_FALSE(lex.SkipUntilString("nothing"));
}

TEST_F(LexerTest, CustomPunctuationSetsOrderLongestFirst) {
	// The entries run from short to long, so taking the first match in table order would read
	// "===" as three "=". A null text ends the set.
	static const punctuation_t set[] = {
		{ "=", 1 }, { "==", 2 }, { "=>", 3 }, { "===", 4 }, { nullptr, 0 },
	};
	std::string text = "=== == => = ===>";
	zxLexer lex(LEXFL_NOERRORS);
	lex.SetPunctuations(set);
	lex.LoadMemory(text.c_str(), static_cast<int>(text.size()), "custom");
	std::vector<int> numbers;
	zxToken t;
	// Ends at the final ">", which belongs to no entry; LEXFL_NOERRORS turns that into a plain
	// false.
	while (lex.ReadToken(&t)) {
		numbers.push_back(t.subtype);
	}
	EXPECT_EQ(numbers, (std::vector<int>{ 4, 2, 3, 1, 4 }));
	EXPECT_TRUE(lex.HadError()); // the ">" after "===" is no punctuation of this set
	// The set's index goes with the source; reading another source still works.
	lex.FreeSource();
	std::string more = "==";
	TestCommon().Reset();
	lex.LoadMemory(more.c_str(), 2, "custom");
	ASSERT_TRUE(lex.ReadToken(&t));
	EXPECT_EQ(t.subtype, 2);
}

// One-character punctuations found by their first character alone: the first entry of a
// text wins, and a longer punctuation with the same first character still takes precedence.
TEST_F(LexerTest, OneCharacterPunctuationsKeepTableOrder) {
	// "[" comes before "[[" to show that length beats table order, so "[[[" gives 9 and then 10.
	// The entry with an empty text matches nothing and, unlike the null text, does not end the
	// set.
	static const punctuation_t set[] = {
		{ "(", 7 }, { "(", 8 }, { "[", 10 }, { "[[", 9 }, { "", 11 }, { nullptr, 0 },
	};
	const char *text = "( [ [[ [[[ (";
	const int expected[] = { 7, 10, 9, 9, 10, 7 };
	zxLexer lex;
	lex.SetPunctuations(set);
	lex.LoadMemory(text, static_cast<int>(strlen(text)), "custom");
	zxToken t;
	for (int number : expected) {
		ASSERT_TRUE(lex.ReadToken(&t));
		EXPECT_EQ(t.subtype, number) << t.c_str();
	}
	EXPECT_FALSE(lex.ReadToken(&t));
}

TEST_F(LexerTest, LoadsFilesThroughTheFileSystem) {
	scoped.fs.AddFile("scripts/a.txt", "alpha\n", 1234);
	zxLexer lex;
	ASSERT_TRUE(lex.LoadFile("scripts/a.txt"));
	EXPECT_STREQ(lex.GetFileName(), "scripts/a.txt");
	EXPECT_EQ(lex.GetFileTime(), 1234);
	// The file is closed once loading is done; tokens then come from memory.
	EXPECT_EQ(scoped.fs.openFiles, 0);
	zxToken t;
	ASSERT_TRUE(lex.ReadToken(&t));
	EXPECT_STREQ(t.c_str(), "alpha");
	// Loading while loaded is refused.
	EXPECT_THROW(lex.LoadFile("scripts/a.txt"), zxException);
	lex.FreeSource();

	// A missing file is no error.
	TestCommon().Reset();
	EXPECT_FALSE(lex.LoadFile("missing.txt"));
	EXPECT_TRUE(TestCommon().errors.empty());
	EXPECT_TRUE(TestCommon().warnings.empty());

	// The base folder goes in front of relative names only.
	zxLexer::SetBaseFolder("base");
	scoped.fs.AddFile("base/b.txt", "beta");
	EXPECT_TRUE(lex.LoadFile("b.txt"));
	lex.FreeSource();
	std::string os = scoped.fs.AddDiskFile("c.txt", "gamma");
	// The second argument marks the name as a path of the operating system. The base folder is
	// still set here, yet the name stays as given.
	EXPECT_TRUE(lex.LoadFile(os.c_str(), true));
	EXPECT_STREQ(lex.GetFileName(), os.c_str());
	ASSERT_TRUE(lex.ReadToken(&t));
	EXPECT_STREQ(t.c_str(), "gamma");
}

// A memory text is read up to its given length even when no zero byte ends it there (the
// buffer below has no terminator; reading past it would trip the address sanitizer), and
// never past a zero byte inside it.
TEST_F(LexerTest, MemoryTextEndsAtItsLengthOrFirstZeroByte) {
	const char text[] = "abc 12 \"s\"";
	// Leaves out the terminator that sizeof counts, so the copy has nothing behind its last quote.
	const int n = static_cast<int>(sizeof(text) - 1);
	std::unique_ptr<char[]> exact(new char[n]);
	memcpy(exact.get(), text, n);
	{
		zxLexer lex(exact.get(), n, "exact");
		const std::vector<std::string> got = ReadTokenTexts(lex);
		EXPECT_EQ(got, (std::vector<std::string>{ "abc", "12", "s" }));
	}
	{
		// Five characters are "abc 1", so the number is cut in the middle although its next digit
		// is present in the buffer.
		zxLexer lex(exact.get(), 5, "cut");
		const std::vector<std::string> got = ReadTokenTexts(lex);
		EXPECT_EQ(got, (std::vector<std::string>{ "abc", "1" }));
	}
	const char withZero[] = "abc\0def";
	zxLexer lex(withZero, static_cast<int>(sizeof(withZero) - 1), "zero");
	zxToken token;
	ASSERT_TRUE(lex.ReadToken(&token));
	EXPECT_STREQ(token.c_str(), "abc");
	EXPECT_FALSE(lex.ReadToken(&token));
}

// The text is read where it lies: token positions point into the caller's buffer.
TEST_F(LexerTest, MemoryTextIsReadInPlace) {
	const char *text = "alpha ( 12 )";
	zxLexer lex(text, static_cast<int>(strlen(text)), "inplace");
	zxToken token;
	ASSERT_TRUE(lex.ReadToken(&token));
	EXPECT_EQ(token.whiteSpaceEnd_p, text);
	ASSERT_TRUE(lex.ReadToken(&token));
	// The gap before "(" is the blank at index 5. whiteSpaceEnd_p is thus also the place where the
	// token itself begins, index 6, and the offset after reading it is 7.
	EXPECT_EQ(token.whiteSpaceStart_p, text + 5);
	EXPECT_EQ(token.whiteSpaceEnd_p, text + 6);
	EXPECT_EQ(lex.GetFileOffset(), 7);
}

// Every kind of token cut by the end of a buffer without a terminator: reads stop at the
// end (the address sanitizer sees any read past it) and take only what lies before it.
TEST_F(LexerTest, EveryTokenKindStopsAtTheEndOfAnUnterminatedBuffer) {
	struct Case {
		const char *text;
		int flags;
		std::vector<std::string> tokens;
	};
	// For inputs whose cut leaves an error behind: both kinds of message are silenced, and the
	// read just returns false.
	const int any = LEXFL_NOERRORS | LEXFL_NOWARNINGS;
	const Case cases[] = {
		{ "name", 0, { "name" } },
		{ "a/b.c", LEXFL_ALLOWPATHNAMES, { "a/b.c" } },
		{ "only-strings", LEXFL_ONLYSTRINGS, { "only-strings" } },
		{ "0x1f", 0, { "0x1f" } },
		{ "0b10", 0, { "0b10" } },
		{ "017", 0, { "017" } },
		{ "12", 0, { "12" } },
		{ "1.5", 0, { "1.5" } },
		{ "1e", 0, { "1e" } },
		{ "1e-", 0, { "1e-" } },
		{ "1.#IN", LEXFL_ALLOWFLOATEXCEPTIONS, { "1.#IN" } },
		{ "1.#QNA", LEXFL_ALLOWFLOATEXCEPTIONS, { "1.#QNA" } },
		{ "1.2.3.4:", LEXFL_ALLOWIPADDRESSES, { "1.2.3.4:" } },
		{ "12u", 0, { "12" } },
		{ "3d", LEXFL_ALLOWNUMBERNAMES, { "3d" } },
		{ "\"ab", any, {} },
		{ "\"a\\", any, {} },
		{ "\"a\\x4", any, {} },
		{ "\"a\\12", any, {} },
		{ "\"a\" ", 0, { "a" } },
		{ "\"a\" \\", LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWBACKSLASHSTRINGCONCAT | any, {} },
		{ "'x'", 0, { "x" } },
		{ ">>", 0, { ">>" } },
		{ "..", 0, { ".", "." } },
		{ "a //", 0, { "a" } },
		{ "a /*", 0, { "a" } },
		{ "a /* *", 0, { "a" } },
		{ "a /", 0, { "a", "/" } },
		{ "a \x80", 0, { "a" } },
	};
	for (const Case &c : cases) {
		const int n = static_cast<int>(strlen(c.text));
		std::unique_ptr<char[]> exact(new char[n]);
		memcpy(exact.get(), c.text, n);
		zxLexer lex(exact.get(), n, "cut", c.flags);
		zxToken token;
		std::vector<std::string> got;
		while (lex.ReadToken(&token)) {
			got.push_back(token.c_str());
		}
		EXPECT_EQ(got, c.tokens) << c.text;
		EXPECT_TRUE(lex.EndOfFile() || lex.HadError()) << c.text;
	}
	// the line and section readers as well
	const char *text = "{ a\n} b c";
	// Cuts the text at each possible length, so each reader meets the end inside a brace, at the
	// newline and between tokens. The results go unchecked; what counts is that no call reads
	// beyond the block.
	for (int n = 1; n <= static_cast<int>(strlen(text)); n++) {
		std::unique_ptr<char[]> exact(new char[n]);
		memcpy(exact.get(), text, n);
		zxStr out;
		// Two lexers are needed because the exact and the token-based readers each use up the
		// text.
		zxLexer a(exact.get(), n, "cut", any);
		a.ParseBracedSectionExact(out);
		a.ReadRestOfLine(out);
		a.ParseCompleteLine(out);
		zxLexer b(exact.get(), n, "cut", any);
		b.ParseBracedSection(out);
		b.ParseRestOfLine(out);
	}
}

// Tokens of every length around the inline storage and the 16-byte moves, each at the end
// of an unterminated buffer too, and a number name that grows a token already holding text.
TEST_F(LexerTest, TokensOfEveryLengthKeepTheirText) {
	for (int n = 1; n <= 70; n++) {
		const std::string name(n, 'n'), digits(n, '7'), inner(n, 's');
		const std::string texts[] = { name, digits, "\"" + inner + "\"", "3" + name };
		const std::string expected[] = { name, digits, inner, "3" + name };
		for (int i = 0; i < 4; i++) {
			// The first form has characters behind the token; in the second the token's last
			// character is also the last one of the block.
			for (const std::string &text : { texts[i] + " (", texts[i] }) {
				std::unique_ptr<char[]> exact(new char[text.size()]);
				memcpy(exact.get(), text.data(), text.size());
				// The flag matters for the fourth text only: "3nnn" starts out as a number and has
				// to become one name.
				zxLexer lex(exact.get(), static_cast<int>(text.size()), "long", LEXFL_ALLOWNUMBERNAMES);
				zxToken token;
				ASSERT_TRUE(lex.ReadToken(&token)) << text;
				EXPECT_EQ(token.c_str(), expected[i]) << text;
				EXPECT_EQ(token.Length(), static_cast<int>(expected[i].size())) << text;
			}
		}
	}
}

TEST_F(LexerTest, ExpectTypeMessagesNameWhatWasExpected) {
	struct Case {
		const char *input;
		int type;
		int subtype;
		const char *message;
	};
	// Numbers list the wanted bits as words, not the token's own bits. For punctuation the subtype
	// is a number from the set: -1 is rejected as misuse, while 99 merely has no text to show.
	const Case cases[] = {
		{ "10", TOKEN_NUMBER, NUMBER_DECIMAL | NUMBER_FLOAT, "expected decimal float but found '10'" },
		{ "10", TOKEN_NUMBER, NUMBER_OCTAL | NUMBER_UNSIGNED | NUMBER_LONG | NUMBER_INTEGER,
		  "expected octal unsigned long integer but found '10'" },
		// the base words replace each other, the rest are appended
		{ "10", TOKEN_NUMBER, NUMBER_DECIMAL | NUMBER_BINARY, "expected binary but found '10'" },
		{ "10", 9, 0, "expected a unknown type but found '10'" },
		{ "x", TOKEN_STRING, 0, "expected a string but found 'x'" },
		{ "x", TOKEN_LITERAL, 0, "expected a literal but found 'x'" },
		{ ";", TOKEN_PUNCTUATION, -1, "BUG: wrong punctuation subtype" },
		{ ";", TOKEN_PUNCTUATION, 99, "expected 'unknown punctuation' but found ';'" },
		{ "", TOKEN_NUMBER, 0, "couldn't read expected token" },
	};
	for (const Case &c : cases) {
		std::string text = c.input;
		zxLexer lex(text.c_str(), static_cast<int>(text.size()), "test");
		zxToken t;
		try {
			// The result is ignored because success is the failure here: each row has to leave
			// through the exception.
			lex.ExpectTokenType(c.type, c.subtype, &t);
			ADD_FAILURE() << "no error for " << c.message;
		} catch (const zxException &ex) {
			EXPECT_EQ(std::string(ex.error), std::string("file test, line 1: ") + c.message);
		}
	}
}

TEST_F(LexerTest, TypedReadFailures) {
	struct Case {
		const char *input;
		int read; // 0 ParseInt, 1 ParseBool, 2 ParseFloat, 3 ParseFloat with an error flag
		float value;
		std::vector<std::string> messages;
	};
	// ParseBool reports twice, once from the expectation it makes internally and once for itself.
	// "abc" shows that the subtype alone is not enough to recognise a number; the type must be
	// compared as well.
	const Case cases[] = {
		{ "", 0, 0, { "couldn't read expected integer" } },
		{ "x", 0, 0, { "expected integer value, found 'x'" } },
		// a name's subtype is its length: 3 is also a decimal integer's number bits
		{ "abc", 0, 0, { "expected integer value, found 'abc'" } },
		{ "- abc", 2, 0, { "expected a number but found 'abc'" } },
		{ "", 1, 0, { "couldn't read expected token", "couldn't read expected boolean" } },
		{ "x", 1, 0, { "expected a number but found 'x'", "couldn't read expected boolean" } },
		{ "", 2, 0, { "couldn't read expected floating point number" } },
		{ "x", 2, 0, { "expected float value, found 'x'" } },
		{ "", 3, 0, { "couldn't read expected floating point number" } },
	};
	for (const Case &c : cases) {
		TestCommon().Reset();
		std::string text = c.input;
		zxLexer lex(text.c_str(), static_cast<int>(text.size()), "test", LEXFL_NOFATALERRORS);
		bool flag = false;
		float got = 0;
		switch (c.read) {
		case 0:
			got = static_cast<float>(lex.ParseInt());
			break;
		case 1:
			got = lex.ParseBool() ? 1.0f : 0.0f;
			break;
		case 2:
			got = lex.ParseFloat();
			break;
		default:
			got = lex.ParseFloat(&flag);
			EXPECT_TRUE(flag) << c.input;
			break;
		}
		// "- abc" may come back as -0.0, which this comparison accepts as 0.
		EXPECT_EQ(got, c.value) << c.input;
		std::vector<std::string> expected;
		for (const std::string &m : c.messages) {
			expected.push_back("file test, line 1: " + m);
		}
		EXPECT_EQ(TestCommon().warnings, expected) << c.input << " read " << c.read;
		// with an error flag the float messages are warnings: hadError stays clear
		EXPECT_EQ(lex.HadError(), c.read != 3) << c.input;
	}

	std::string text = "( ( ( 1 2 ) ) ( ( 3 4 ) ) ) ( 5 6";
	zxLexer lex(text.c_str(), static_cast<int>(text.size()), "test", LEXFL_NOFATALERRORS);
	float m[4] = {};
	// The sizes run from the outermost parentheses inwards: 2 groups of 1 row with 2 values. The
	// values are stored in reading order.
	EXPECT_TRUE(lex.Parse3DMatrix(2, 1, 2, m));
	EXPECT_EQ(std::vector<float>(m, m + 4), (std::vector<float>{ 1, 2, 3, 4 }));
	// The closing parenthesis is missing, so the call fails although both values were there.
	EXPECT_FALSE(lex.Parse1DMatrix(2, m));
}

TEST_F(LexerTest, SectionsAndPositions) {
	std::string text = "a { b } } c x y";
	zxLexer lex(text.c_str(), static_cast<int>(text.size()), "test", LEXFL_NOFATALERRORS);
	zxToken t;
	ASSERT_TRUE(lex.ExpectTokenString("a"));
	ASSERT_TRUE(lex.ExpectTokenString("{"));
	// already inside the first brace: up to the one that closes it
	EXPECT_TRUE(lex.SkipBracedSection(false));
	EXPECT_TRUE(lex.ExpectTokenString("}"));
	// a first token that is no brace is the whole section
	EXPECT_TRUE(lex.SkipBracedSection(true));
	EXPECT_TRUE(lex.ExpectTokenString("x"));
	zxStr out;
	EXPECT_STREQ(lex.ParseBracedSection(out), "");
	EXPECT_EQ(TestCommon().warnings, std::vector<std::string>{ "file test, line 1: expected '{' but found 'y'" });

	TestCommon().Reset();
	// The lexers read this string's buffer in place, so it gets new contents only when the
	// previous lexer has finished; that one must not be read from again.
	text = "{ a";
	zxLexer open(text.c_str(), static_cast<int>(text.size()), "test", LEXFL_NOFATALERRORS);
	// What was collected before the text ran out is still returned, so only the message tells that
	// the section is incomplete.
	EXPECT_STREQ(open.ParseBracedSection(out), "{a ");
	EXPECT_EQ(TestCommon().warnings, std::vector<std::string>{ "file test, line 1: missing closing brace" });

	// without tabs the exact copy keeps every character
	text = "{ a\n\t  b { c } }d";
	zxLexer exact(text.c_str(), static_cast<int>(text.size()), "test");
	EXPECT_STREQ(exact.ParseBracedSectionExact(out), "{ a\n\t  b { c } }");
	// The section contains a newline, but the exact copy does not advance the line count.
	EXPECT_EQ(exact.GetLineNum(), 1);

	// an empty string still gets its separating blank
	text = "\"\" a\nb";
	zxLexer rest(text.c_str(), static_cast<int>(text.size()), "test");
	// The blank goes between tokens and the reading stops at the newline, so "b" is not included.
	EXPECT_STREQ(rest.ParseRestOfLine(out), " a");

	text = "ab  /*c*/ d\ne";
	zxLexer pos(text.c_str(), static_cast<int>(text.size()), "test");
	ASSERT_TRUE(pos.ReadToken(&t));
	ASSERT_TRUE(pos.ReadToken(&t));
	EXPECT_EQ(pos.GetLastWhiteSpaceStart(), 2);
	// Two blanks, five characters of comment and one more blank lead from index 2 to 10, where "d"
	// begins.
	EXPECT_EQ(pos.GetLastWhiteSpaceEnd(), 10);
	EXPECT_EQ(pos.NumLinesCrossed(), 0);
	ASSERT_TRUE(pos.ReadToken(&t));
	EXPECT_EQ(pos.NumLinesCrossed(), 1);
	pos.Reset();
	EXPECT_EQ(pos.GetLineNum(), 1);
	ASSERT_TRUE(pos.ReadToken(&t));
	EXPECT_STREQ(t.c_str(), "ab");

	// a memory text may start at a later line
	zxLexer later;
	// The last argument is the number given to the first line, for a text taken from the middle of
	// a larger one.
	later.LoadMemory(text.c_str(), static_cast<int>(text.size()), "later", 5);
	ASSERT_TRUE(later.ReadToken(&t));
	EXPECT_EQ(t.line, 5);
}

// Going back to the default set releases the custom index (the leak checker sees it).
TEST_F(LexerTest, DefaultSetAfterACustomOne) {
	static const punctuation_t set[] = { { "=", 1 }, { nullptr, 0 } };
	std::string text = "-> =";
	zxLexer lex;
	lex.SetPunctuations(set);
	lex.SetPunctuations(nullptr);
	lex.LoadMemory(text.c_str(), static_cast<int>(text.size()), "test");
	zxToken t;
	ASSERT_TRUE(lex.ReadToken(&t));
	EXPECT_EQ(t.subtype, P_POINTERREF);
	ASSERT_TRUE(lex.ReadToken(&t));
	EXPECT_EQ(t.subtype, P_ASSIGN);
}
