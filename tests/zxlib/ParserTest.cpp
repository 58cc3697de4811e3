#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "tests/support/TokenRecord.h"
#include "zxlib/Parser.h"

namespace {

using Tok = zxTokenRecord;

const int S = TOKEN_STRING, N = TOKEN_NUMBER, NM = TOKEN_NAME, P = TOKEN_PUNCTUATION;

std::vector<Tok> ReadAll(zxParser &parser) {
	return ReadTokenRecords(parser);
}

// The texts of all tokens, joined by blanks.
std::string Texts(zxParser &parser) {
	std::string out;
	for (const std::string &text : ReadTokenTexts(parser)) {
		out += (out.empty() ? "" : " ") + text;
	}
	return out;
}

class ParserTest : public ::testing::Test {
protected:
	void SetUp() override { TestCommon().Reset(); }
	void TearDown() override { zxParser::RemoveAllGlobalDefines(); }

	// Parses a text held by the fixture (it must outlive the parser's reads).
	std::string Parse(const std::string &text, int flags = 0) {
		source = text;
		zxParser parser(flags);
		parser.LoadMemory(source.c_str(), static_cast<int>(source.size()), "test");
		return Texts(parser);
	}
	// The error a text raises, "" when none.
	std::string ParseError(const std::string &text, int flags = 0) {
		try {
			Parse(text, flags);
		} catch (const zxException &ex) {
			return ex.error;
		}
		return "";
	}
	// The same without the "file test, line N: " prefix.
	std::string ErrorText(const std::string &text, int flags = 0) {
		std::string message = ParseError(text, flags);
		size_t at = message.find(": ");
		if (message.compare(0, 16, "file test, line ") != 0 || at == std::string::npos) {
			return "unprefixed: " + message;
		}
		return message.substr(at + 2);
	}
	std::vector<std::string> &Warnings() { return TestCommon().warnings; }

	zxScopedTestFileSystem scoped;
	std::string source;
};

} // namespace

TEST_F(ParserTest, Defines) {
	struct Case {
		const char *input;
		const char *output;
	};
	const Case cases[] = {
		{ "#define A 1\nA", "1" },
		{ "#define F(x) x+x\nF(2)", "2 + 2" },
		{ "#define F (x)\nF", "( x )" },
		{ "#define F() 7\nF()", "7 ( )" }, // no parameters: nothing is read as arguments
		{ "#define S(x) #x\nS(a b)", "ab" },
		{ "#define C(a,b) a##b\nC(x,1) C(\"p\",\"q\") C(1,2)", "x1 pq 12" },
		{ "#define C3(a,b,c) a##b##c\nC3(x,y,z)", "xyz" },
		{ "#define R R\nR", "R" },
		{ "#define A B\n#define B 2\nA", "2" },
		{ "#define F(x) [x]\n#define G 5\nF(G) F((1,2))", "[ 5 ] [ ( 1 , 2 ) ]" },
		{ "#define LONG a \\\n b\nLONG c", "a b c" },
		// only the punctuation continues a line, not a string holding a backslash
		{ "#define BS \"\\\\\" y\nBS z", "\\ y z" },
		{ "#define A 1\n#undef A\nA", "A" },
		{ "#undef NOTHING\nx", "x" },
		{ "#define E\nE x E", "x" },
		// strings join, also when they come from defines
		{ "\"a\" \"b\"\n\"c\" d", "abc d" },
		{ "#define Q \"x\"\nQ \"y\"", "xy" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Parse(c.input), c.output) << c.input;
	}
	EXPECT_EQ(Parse("\"a\" \"b\"", LEXFL_NOSTRINGCONCAT), "a b");
}

TEST_F(ParserTest, DefineWarnings) {
	struct Case {
		const char *input;
		const char *output;
		const char *warning; // "" for none
	};
	const Case cases[] = {
		{ "#define R R\nR", "R", "recursive define (removed recursion)" },
		{ "#define F(a,b) a b\nF(1)", "1", "too few define parameters" },
		{ "#define F(a,b) a b\nF(1,2,3)", "1 2", "" },
		{ "#define F(a,b) a b\nF(1,2,3,4)", "1 2", "too many define parameters" },
		{ "#define F(a,b) a b\nF(,2)", "2", "too many comma's" },
		{ "#define S(x) #\nS(1)", "", "stringizing operator without define parameter" },
		{ "#define S(x) #\"x\"\nS(1)", "x", "stringizing operator without define parameter" },
		{ "#define A 1\n#define A 2\nA", "2", "redefinition of 'A'" },
		{ "#pragma once\nx", "x", "#pragma directive not supported" },
		{ "#warning \"careful\"\nx", "x", "#warning: careful" },
		{ "#warning 3\nx", "", "#warning without string" },
	};
	for (const Case &c : cases) {
		TestCommon().Reset();
		EXPECT_EQ(Parse(c.input), c.output) << c.input;
		if (c.warning[0]) {
			ASSERT_EQ(Warnings().size(), 1u) << c.input;
			EXPECT_NE(Warnings()[0].find(c.warning), std::string::npos) << c.input << " warned " << Warnings()[0];
		} else {
			EXPECT_TRUE(Warnings().empty()) << c.input;
		}
	}
}

TEST_F(ParserTest, DefineErrors) {
	struct Case {
		const char *input;
		const char *message;
	};
	const Case cases[] = {
		{ "#define C(a,b) a##b\nC(1.5,2.5)", "can't merge '1.5' with '2.5'" },
		{ "#define F(x) x\nF", "define 'F' missing parameters" },
		{ "#define F(x) x\nF(1", "define 'F' incomplete" },
		{ "#define", "#define without name" },
		{ "#define 1", "expected name after #define, found '1'" },
		{ "#define F(", "expected define parameter" },
		{ "#define F(1)", "invalid define parameter" },
		{ "#define F(a,a)", "two the same define parameters" },
		{ "#define F(a", "define parameters not terminated" },
		{ "#define F(a;", "define not terminated" },
		{ "#define M ## a", "define with misplaced ##" },
		{ "#undef", "undef without name" },
		{ "#undef 3", "expected name but found '3'" },
		{ "#", "found '#' without name" },
		{ "#\nx", "found '#' at end of line" },
		{ "#foo", "unknown precompiler directive 'foo'" },
		{ "#line 3", "#line directive not supported" },
		{ "#error \"stop\"", "#error: stop" },
		{ "#error 3", "#error without string" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(ErrorText(c.input), c.message) << c.input;
	}
	// Built-in defines are locked.
	source = "#define __LINE__ 1";
	zxParser parser;
	parser.LoadMemory(source.c_str(), static_cast<int>(source.size()), "test");
	parser.AddBuiltinDefines();
	try {
		Texts(parser);
		FAIL() << "no error";
	} catch (const zxException &ex) {
		EXPECT_STREQ(ex.error, "file test, line 1: can't redefine '__LINE__'");
	}
}

TEST_F(ParserTest, ConditionalSections) {
	struct Case {
		const char *input;
		const char *output;
	};
	const Case cases[] = {
		// at most one branch of a chain is read
		{ "#if 1\na\n#elif 1\nb\n#endif\nc", "a c" },
		{ "#if 1\na\n#elif 1\nb\n#else\nd\n#endif\nc", "a c" },
		{ "#if 0\na\n#elif 1\nb\n#elif 1\nd\n#else\ne\n#endif", "b" },
		{ "#if 0\na\n#elif 0\nb\n#else\nc\n#endif", "c" },
		{ "#define X\n#ifdef X\na\n#elif 1\nb\n#endif", "a" },
		// nothing inside a dropped section is evaluated: these would be errors
		{ "#if 0\n#if 1/0\na\n#elif 1/0\nb\n#else\nc\n#endif\n#endif\nd", "d" },
		{ "#if 1\na\n#elif 1/0\nb\n#endif", "a" },
		{ "#if 0\n#ifdef\n#endif\n#endif\nd", "d" },
		{ "#if 1\na\n#elif 0\nb\n#else\nc\n#endif", "a" },
		{ "#if 0\na\n#elif 1\nb\n#else\nc\n#endif", "b" },
		{ "#if 0\na\n#else\nb\n#endif", "b" },
		{ "#ifdef X\na\n#endif\nb", "b" },
		{ "#define X\n#ifdef X\na\n#endif\n#ifndef X\nb\n#endif", "a" },
		{ "#if 0\n#if 1\na\n#else\nb\n#endif\n#unknown\n#endif\nc", "c" },
		{ "#if defined(X) || !defined Y\na\n#endif", "a" },
		{ "#define V 3\n#if V > 2 && V < 4\na\n#endif", "a" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Parse(c.input), c.output) << c.input;
	}
	const Case errors[] = {
		{ "#endif", "misplaced #endif" },
		{ "#else", "misplaced #else" },
		{ "#if 1\n#else\n#else", "#else after #else" },
		{ "#if 1\n#else\n#elif 1", "misplaced #elif" },
		{ "#elif 1", "misplaced #elif" },
		{ "#ifdef", "#ifdef without name" },
		{ "#ifndef 1", "expected name after #ifdef, found '1'" },
		{ "#if FOO\n#endif", "can't Evaluate 'FOO', not defined" },
	};
	for (const Case &c : errors) {
		std::string message = ParseError(c.input);
		EXPECT_NE(message.find(c.output), std::string::npos) << c.input << " gave " << message;
	}
	TestCommon().Reset();
	EXPECT_EQ(Parse("#if 1\na"), "a");
	EXPECT_EQ(Warnings(), std::vector<std::string>{ "file test, line 2: missing #endif" });
}

TEST_F(ParserTest, ValueDirectives) {
	source = "#eval 2-5\n$evalint(1+2) $evalint(-4) #evalfloat 1.5/0.5\n$evalfloat(-2.5*2) $foo";
	zxParser parser;
	parser.LoadMemory(source.c_str(), static_cast<int>(source.size()), "test");
	EXPECT_EQ(ReadAll(parser), (std::vector<Tok>{
								   { P, P_SUB, "-" },
								   { N, 0x23, "3" },
								   { N, 0x10023, "3" },
								   { P, P_SUB, "-" },
								   { N, 0x10023, "4" },
								   { N, 0xA2, "3.00" },
								   { P, P_SUB, "-" },
								   { N, 0x100A2, "5.00" },
								   { P, P_DOLLAR, "$" },
								   { NM, 3, "foo" },
							   }));
	// the values of $evalint and $evalfloat come ready
	source = "$evalint(6*7) $evalfloat(10/4)";
	zxParser p2;
	p2.LoadMemory(source.c_str(), static_cast<int>(source.size()), "test");
	zxToken t;
	ASSERT_TRUE(p2.ReadToken(&t));
	EXPECT_EQ(t.intvalue, 42u);
	EXPECT_EQ(t.floatvalue, 42.0);
	ASSERT_TRUE(p2.ReadToken(&t));
	EXPECT_EQ(t.floatvalue, 2.5);
	EXPECT_EQ(t.intvalue, 2u);
	// with dollar directives off the "$" is an ordinary token
	EXPECT_EQ(Parse("$evalint(1)", LEXFL_NODOLLARPRECOMPILE), "$ evalint ( 1 )");
}

// #eval prints the integer track; a negative result reads as "-" then its magnitude.
static std::string EvalText(const char *expr) {
	return std::string("#eval ") + expr;
}

TEST_F(ParserTest, ExpressionEvaluator) {
	struct Case {
		const char *expr;
		const char *result;
	};
	const Case cases[] = {
		{ "1+2*3", "7" },
		{ "(1+2)*3", "9" },
		{ "2*3+1", "7" },
		{ "7-2-1", "4" },
		{ "1 ? 2 : 3", "2" },
		{ "0 ? 2 : 3", "3" },
		{ "-3*2", "- 6" },
		{ "1 << 33", "2" },
		{ "-8 >> 1", "- 4" },
		{ "7 % 3 + 10 / 3", "4" },
		{ "~0", "- 1" },
		{ "!0 + !5", "1" },
		{ "5 & 3 | 8 ^ 1", "9" },
		{ "2 >= 2 && 3 != 3 || 1 == 1", "1" },
		{ "defined(X)", "0" },
		{ "defined X", "0" },
		{ "0x10 + 010 + 0b1", "25" },
		{ "2147483647 + 1", "- 2147483648" }, // 32-bit wrap-around
		{ "1.9 + 1", "2" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Parse(EvalText(c.expr)), c.result) << c.expr;
	}
	EXPECT_EQ(Parse("#define X\n#eval defined(X) + defined X"), "2");
	EXPECT_EQ(Parse("#evalfloat 1.5/0.5"), "3.00");
	EXPECT_EQ(Parse("#evalfloat 0 ? 1.5 : 2.5"), "2.50");
	EXPECT_EQ(Parse("#evalfloat 1 / 4"), "0.25");

	const Case errors[] = {
		{ "#eval -defined X", "syntax error in #if/#elif" },
		{ "#eval -(3)", "misplaced minus sign in #if/#elif" },
		{ "#eval 1/0", "divide by zero in #if/#elif\n" },
		{ "#eval 1%0", "divide by zero in #if/#elif\n" },
		{ "#evalfloat 5%2", "illigal operator '%' on floating point operands\n" },
		{ "#eval 7 3", "syntax error in #if/#elif" },
		{ "#eval 1 +", "trailing operator in #if/#elif" },
		{ "#eval ((1)", "too many ( in #if/#elif" },
		{ "#eval (1))", "too many ) in #if/#elsif" },
		{ "#eval 1 + * 2", "operator '*' after operator in #if/#elif" },
		{ "#eval 1 !", "! or ~ after value in #if/#elif" },
		{ "#eval 1 = 2", "invalid operator '=' in #if/#elif" },
		{ "#eval 1 : 2", ": without ? in #if/#elif" },
		{ "#eval 1 ? 2 ? 3 : 4 : 5", "? after ? in #if/#elif" },
		{ "#eval defined", "defined() without name in #if/#elif" },
		{ "#eval defined ( X", "defined missing ) in #if/#elif" },
		{ "#eval \"s\"", "can't Evaluate 's'" },
		{ "#eval UNKNOWN", "can't Evaluate 'UNKNOWN', not defined" },
		// any name but "defined" is unknown to the evaluator, wherever it stands
		{ "#define R R\n#eval 1 R", "undefined name 'R' in #if/#elif" },
		// only parentheses may stand between "defined" and its name
		{ "#eval defined 1 X", "can't Evaluate 'X', not defined" },
		{ "#eval", "no value after #if/#elif" },
		{ "$evalint", "no leading ( after $evalint/$evalfloat" },
		{ "$evalint(", "nothing to Evaluate" },
	};
	for (const Case &c : errors) {
		EXPECT_EQ(ErrorText(c.expr), c.result) << c.expr;
	}
	std::string sum = "#eval 1";
	for (int i = 0; i < 64; i++) {
		sum += "+1";
	}
	EXPECT_EQ(ParseError(sum), "file test, line 1: out of value space\n");
	std::string nots = "#eval ";
	for (int i = 0; i < 65; i++) {
		nots += "!";
	}
	EXPECT_EQ(ParseError(nots + "1"), "file test, line 1: out of operator space\n");
	// "++" is refused but still recorded; without its right value it cannot apply
	TestCommon().Reset();
	EXPECT_EQ(Parse("#eval ++1", LEXFL_NOFATALERRORS), "");
	EXPECT_EQ(Warnings(), (std::vector<std::string>{ "file test, line 1: ++ or -- used in #if/#elif",
													 "file test, line 1: mising values in #if/#elif" }));
	// a demoted error at the end of the list stops the evaluation there
	TestCommon().Reset();
	EXPECT_EQ(Parse("#if defined\nx\n#endif\ny", LEXFL_NOFATALERRORS), "");
	EXPECT_EQ(Warnings(), std::vector<std::string>{ "file test, line 2: defined() without name in #if/#elif" });
	// an unknown name in $evalint is only a warning, and the directive fails
	TestCommon().Reset();
	EXPECT_EQ(ParseError("$evalint(NOPE)"), "");
	EXPECT_EQ(Warnings(), std::vector<std::string>{ "file test, line 1: can't Evaluate 'NOPE', not defined" });
}

TEST_F(ParserTest, Includes) {
	auto &fs = scoped.fs;
	fs.AddFile("dir/main.txt", "#include \"inc.txt\"\nafter");
	fs.AddFile("dir/inc.txt", "from_inc\n#include \"sub/deeper.txt\"\n");
	fs.AddFile("dir/sub/deeper.txt", "deep");
	{
		zxParser parser;
		ASSERT_TRUE(parser.LoadFile("dir/main.txt"));
		EXPECT_EQ(Texts(parser), "from_inc deep after");
	}
	EXPECT_EQ(fs.openFiles, 0);

	// the include path, and angle brackets
	fs.AddFile("lib/x.h", "#define FROM_LIB 9\n");
	fs.AddFile("main2.txt", "#include <x.h>\n#include \"x.h\"\nFROM_LIB");
	{
		zxParser parser;
		parser.SetIncludePath("lib");
		ASSERT_TRUE(parser.LoadFile("main2.txt"));
		EXPECT_EQ(Texts(parser), "9");
	}
	{
		zxParser parser(LEXFL_NOBASEINCLUDES);
		fs.AddFile("main3.txt", "#include <nothing.h>\nx");
		ASSERT_TRUE(parser.LoadFile("main3.txt"));
		EXPECT_EQ(Texts(parser), "x");
	}
	EXPECT_EQ(ErrorText("#include \"none.txt\""), "file 'none.txt' not found");
	EXPECT_EQ(ErrorText("#include <>"), "#include without file name between < >");
	EXPECT_EQ(ErrorText("#include 5"), "#include without file name");
	EXPECT_EQ(ErrorText("#include\n\"a\""), "#include without file name");
	TestCommon().Reset();
	EXPECT_EQ(Parse("#include <x.h\nx", LEXFL_NOBASEINCLUDES), "x");
	EXPECT_EQ(Warnings(), std::vector<std::string>{ "file test, line 2: #include missing trailing >" });

	// a file that includes itself is read once
	TestCommon().Reset();
	fs.AddFile("self.txt", "s\n#include \"self.txt\"\n");
	{
		zxParser parser;
		ASSERT_TRUE(parser.LoadFile("self.txt"));
		EXPECT_EQ(Texts(parser), "s");
	}
	EXPECT_EQ(Warnings(), std::vector<std::string>{ "file self.txt, line 2: 'self.txt' recursively included" });

	// an included file that ends inside an open section
	TestCommon().Reset();
	fs.AddFile("open.txt", "#if 1\nin");
	fs.AddFile("outer.txt", "#include \"open.txt\"\nnext");
	{
		zxParser parser;
		ASSERT_TRUE(parser.LoadFile("outer.txt"));
		zxToken t;
		ASSERT_TRUE(parser.ReadToken(&t));
		EXPECT_STREQ(t.c_str(), "in");
		ASSERT_TRUE(parser.ReadToken(&t));
		EXPECT_STREQ(t.c_str(), "next");
		EXPECT_EQ(t.linesCrossed, 2);
	}
	EXPECT_EQ(Warnings(), std::vector<std::string>{ "file open.txt, line 2: missing #endif" });

	// an #else in an included file cannot close an #if of the including one
	fs.AddFile("else.txt", "#else\n");
	fs.AddFile("ifouter.txt", "#if 1\n#include \"else.txt\"\n#endif");
	{
		zxParser parser;
		ASSERT_TRUE(parser.LoadFile("ifouter.txt"));
		try {
			Texts(parser);
			FAIL() << "no error";
		} catch (const zxException &ex) {
			EXPECT_STREQ(ex.error, "file else.txt, line 1: misplaced #else");
		}
	}
	// a missing main file is no error
	zxParser missing;
	EXPECT_FALSE(missing.LoadFile("missing.txt"));
}

TEST_F(ParserTest, RunawayInputIsStopped) {
	// defines that expand into each other
	EXPECT_NE(ParseError("#define A B\n#define B A\nA").find("expanded too deeply"), std::string::npos);
	EXPECT_NE(ParseError("#define F(x) G(x)\n#define G(x) F(x)\nF(1)").find("expanded too deeply"), std::string::npos);
	// a define naming itself stays unexpanded in expressions and in arguments as well
	EXPECT_EQ(Parse("#define S(x) #x\n#define C(a) S(C(a))\nC(1)"), "C(1)");
	EXPECT_EQ(ErrorText("#define R R+1\n#if R\n#endif"), "undefined name 'R' in #if/#elif");
	// a define body that grows exponentially
	std::string grow;
	const char *names = "ABCDEFGH";
	for (int i = 0; i < 7; i++) {
		grow += std::string("#define ") + names[i];
		for (int j = 0; j < 10; j++) {
			grow += std::string(" ") + names[i + 1];
		}
		grow += "\n";
	}
	grow += "A";
	EXPECT_EQ(ParseError(grow), "file test, line 8: too many tokens from define expansion");
	// includes through ever longer paths of the same file
	std::string loop = scoped.fs.AddDiskFile("loop.txt", "#include \"./loop.txt\"\n");
	zxParser parser;
	ASSERT_TRUE(parser.LoadFile(loop.c_str(), true));
	try {
		Texts(parser);
		FAIL() << "no error";
	} catch (const zxException &ex) {
		EXPECT_NE(std::string(ex.error).find("#include nested too deeply"), std::string::npos) << ex.error;
	}
}

// Defines that feed each other: every use of F opens, through C, a fresh use of F whose
// argument holds the last one four times over. Depth alone does not bound that growth; the
// budget of one top-level expansion and the length cap of a stringized token do.
TEST_F(ParserTest, SelfFeedingDefinesStopAtTheBudget) {
	const std::string pair = "#define C , F(2\n";
	EXPECT_EQ(ParseError(pair + "#define F(n) C n n n n)\nF(x)"),
			  "file test, line 3: too many tokens from define expansion");
	EXPECT_EQ(ParseError(pair + "#define F(n) C #n #n #n #n)\nF(x)"),
			  "file test, line 3: stringized token too long in define 'F'");
	// merging doubles one token per level; its text is counted as it is copied
	EXPECT_EQ(ParseError("#define C , F(\n#define F(n) C n##n n##n)\nF(x)"),
			  "file test, line 3: too many tokens from define expansion");
	// demoted, the message is a warning and the source stops there
	EXPECT_EQ(Parse(pair + "#define F(n) C n n n n)\nF(x) after", LEXFL_NOFATALERRORS).substr(0, 4), ", , ");
	ASSERT_EQ(Warnings().size(), 1u);
	EXPECT_EQ(Warnings()[0], "file test, line 3: too many tokens from define expansion");
}

// The budget belongs to one top-level expansion: a long text of ordinary uses reads whole,
// however many tokens its expansions make together.
TEST_F(ParserTest, ExpansionBudgetIsPerTopLevelUse) {
	std::string text = "#define T";
	for (int i = 0; i < 300; i++) {
		text += " t";
	}
	text += "\n#define S(x) #x\n";
	for (int i = 0; i < 2000; i++) {
		text += "T S(a b)\n";
	}
	source = text;
	zxParser parser;
	parser.LoadMemory(source.c_str(), static_cast<int>(source.size()), "test");
	zxToken token;
	int count = 0, strings = 0;
	while (parser.ReadToken(&token)) {
		count++;
		strings += token.type == TOKEN_STRING && token == "ab";
	}
	EXPECT_EQ(count, 2000 * 301);
	EXPECT_EQ(strings, 2000);
	EXPECT_TRUE(TestCommon().errors.empty());
}

TEST_F(ParserTest, ErrorPolicyFollowsTheFlags) {
	TestCommon().Reset();
	EXPECT_EQ(Parse("#foo\nx", LEXFL_NOFATALERRORS), "");
	EXPECT_EQ(Warnings(), std::vector<std::string>{ "file test, line 1: unknown precompiler directive 'foo'" });
	TestCommon().Reset();
	EXPECT_EQ(Parse("#foo\nx", LEXFL_NOERRORS), "");
	EXPECT_TRUE(Warnings().empty());
	EXPECT_EQ(Parse("#define R R\nR", LEXFL_NOWARNINGS), "R");
	EXPECT_TRUE(Warnings().empty());
}

TEST_F(ParserTest, GlobalAndAddedDefines) {
	// G2 hashes to an earlier bucket than G1: the define built from "G1 1" must still be
	// G1, not the copy of G2 that a parser would find first in its table.
	ASSERT_TRUE(zxParser::AddGlobalDefine("G2(x) x x"));
	ASSERT_TRUE(zxParser::AddGlobalDefine("G1 1"));
	ASSERT_TRUE(zxParser::AddGlobalDefine("G1 old"));
	EXPECT_EQ(Parse("G1 G2(3)"), "1 3 3");
	EXPECT_TRUE(zxParser::RemoveGlobalDefine("G2"));
	EXPECT_FALSE(zxParser::RemoveGlobalDefine("G2"));
	EXPECT_EQ(Parse("G2"), "G2");

	source = "L G1";
	int len = static_cast<int>(source.size());
	zxParser parser;
	EXPECT_FALSE(parser.AddDefine("L 5")); // no table before a source is loaded
	parser.LoadMemory(source.c_str(), len, "test");
	EXPECT_TRUE(parser.AddDefine("L 5"));
	EXPECT_EQ(Texts(parser), "5 1");
	// keepDefines carries the table over to the next source
	parser.FreeSource(true);
	parser.LoadMemory(source.c_str(), len, "test");
	EXPECT_EQ(Texts(parser), "5 1");
	parser.FreeSource(false);
	parser.LoadMemory(source.c_str(), len, "test");
	EXPECT_EQ(Texts(parser), "L 1"); // G1 is still global, L is gone
}

TEST_F(ParserTest, BuiltinDefines) {
	source = "\n__LINE__ __FILE__ __DATE__ __STDC__ x";
	zxParser parser;
	parser.LoadMemory(source.c_str(), static_cast<int>(source.size()), "builtin");
	parser.AddBuiltinDefines();
	zxToken t;
	ASSERT_TRUE(parser.ReadToken(&t));
	EXPECT_STREQ(t.c_str(), "2");
	EXPECT_EQ(t.linesCrossed, 1);
	EXPECT_EQ(t.subtype, 0x10003);
	EXPECT_EQ(t.intvalue, 2u);
	ASSERT_TRUE(parser.ReadToken(&t));
	EXPECT_STREQ(t.c_str(), "builtin");
	EXPECT_EQ(t.type, TOKEN_NAME);
	ASSERT_TRUE(parser.ReadToken(&t));
	EXPECT_EQ(t.type, TOKEN_STRING);
	EXPECT_EQ(t.Length(), 13); // "Mmm dd yyyy" with its quotes
	ASSERT_TRUE(parser.ReadToken(&t));
	EXPECT_STREQ(t.c_str(), "x");
	EXPECT_EQ(Warnings(), std::vector<std::string>{ "file builtin, line 2: __STDC__ not supported\n" });

	// locked against #undef; __TIME__ is "hh:mm:ss" with its quotes
	TestCommon().Reset();
	source = "#undef __TIME__\n__TIME__";
	zxParser locked;
	locked.LoadMemory(source.c_str(), static_cast<int>(source.size()), "builtin");
	locked.AddBuiltinDefines();
	ASSERT_TRUE(locked.ReadToken(&t));
	EXPECT_EQ(t.type, TOKEN_STRING);
	EXPECT_EQ(t.Length(), 10);
	EXPECT_EQ(t[0], '"');
	EXPECT_EQ(t[3], ':');
	EXPECT_EQ(Warnings(), std::vector<std::string>{ "file builtin, line 1: can't undef '__TIME__'" });
}

TEST_F(ParserTest, ReadingInterface) {
	source = "a 1 - 2 1.5 { b \"s\"\n { c } } ( 1 2 ) last\nline2 x";
	zxParser parser;
	parser.LoadMemory(source.c_str(), static_cast<int>(source.size()), "test");
	zxToken t;
	EXPECT_TRUE(parser.PeekTokenString("a"));
	EXPECT_FALSE(parser.CheckTokenString("b"));
	EXPECT_TRUE(parser.ExpectTokenString("a"));
	EXPECT_EQ(parser.ParseInt(), 1);
	EXPECT_EQ(parser.ParseInt(), -2);
	EXPECT_EQ(parser.ParseFloat(), 1.5f);
	zxStr out;
	EXPECT_STREQ(parser.ParseBracedSection(out, 1), "{b \"s\" \r\n\t{ c } } ");
	float m[2];
	EXPECT_TRUE(parser.Parse1DMatrix(2, m));
	EXPECT_EQ(m[1], 2.0f);
	EXPECT_STREQ(parser.ParseRestOfLine(out), "last");
	EXPECT_FALSE(parser.ReadTokenOnLine(&t));
	EXPECT_TRUE(parser.ReadToken(&t));
	EXPECT_STREQ(t.c_str(), "line2");
	EXPECT_TRUE(parser.ReadTokenOnLine(&t));
	EXPECT_STREQ(t.c_str(), "x");
	EXPECT_FALSE(parser.ReadToken(&t));
	EXPECT_STREQ(parser.GetPunctuationFromId(P_DOLLAR), "$");
	EXPECT_EQ(parser.GetPunctuationId("##"), P_PRECOMPMERGE);

	// an empty string still gets its separating blank
	source = "\"\" a\nb";
	zxParser rest;
	rest.LoadMemory(source.c_str(), static_cast<int>(source.size()), "test");
	EXPECT_STREQ(rest.ParseRestOfLine(out), " a");
}

TEST_F(ParserTest, PutBackTokensComeBackWholeAndInOrder) {
	// More tokens put back at once than the parser keeps spare, one longer than a short
	// string holds, and a name put back before a define of it exists.
	std::string text = "late";
	for (int i = 0; i < 24; i++) {
		text += " t" + std::to_string(i);
	}
	text += "\n\"a string put back whose text is long\" 0x1F 2.5";
	source = text;
	zxParser parser;
	parser.LoadMemory(source.c_str(), static_cast<int>(source.size()), "test");
	std::vector<zxToken> read;
	zxToken t;
	while (parser.ReadToken(&t)) {
		read.push_back(t);
	}
	ASSERT_EQ(read.size(), 28u);
	for (int round = 0; round < 2; round++) {
		for (size_t i = read.size(); i-- > 0;) {
			parser.UnreadToken(&read[i]);
		}
		for (const zxToken &want : read) {
			ASSERT_TRUE(parser.ReadToken(&t));
			EXPECT_EQ(Tok({ t.type, t.subtype, t.c_str() }), Tok({ want.type, want.subtype, want.c_str() }));
			EXPECT_EQ(t.line, want.line);
			EXPECT_EQ(t.linesCrossed, want.linesCrossed);
		}
		EXPECT_FALSE(parser.ReadToken(&t));
	}
	EXPECT_EQ(read[25].line, 2);
	EXPECT_EQ(read[26].GetIntValue(), 31);

	// A define added after reads that met none still expands the names read from then on.
	parser.UnreadToken(&read[0]);
	ASSERT_TRUE(parser.AddDefine("late 7 8"));
	EXPECT_EQ(Texts(parser), "7 8");
}

TEST_F(ParserTest, MarkedText) {
	source = "skip /* c */ one  two three";
	zxParser parser;
	parser.LoadMemory(source.c_str(), static_cast<int>(source.size()), "test");
	zxToken t;
	ASSERT_TRUE(parser.ReadToken(&t));
	parser.SetMarker();
	ASSERT_TRUE(parser.ReadToken(&t));
	ASSERT_TRUE(parser.ReadToken(&t));
	zxStr out;
	parser.GetStringFromMarker(out);
	EXPECT_STREQ(out.c_str(), "one  two");
	ASSERT_TRUE(parser.ReadToken(&t));
	parser.UnreadToken(&t);
	parser.GetStringFromMarker(out, true);
	EXPECT_STREQ(out.c_str(), "onetwo");
	EXPECT_STREQ(source.c_str(), "skip /* c */ one  two three");
}

TEST_F(ParserTest, MisuseIsFatal) {
	source = "x";
	zxParser parser;
	parser.LoadMemory(source.c_str(), 1, "test");
	EXPECT_THROW(parser.LoadMemory(source.c_str(), 1, "test"), zxTestFatalError);
	zxParser empty;
	zxToken t;
	EXPECT_THROW(empty.ReadToken(&t), zxTestFatalError);
}
