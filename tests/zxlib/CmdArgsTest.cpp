/*
 * Checks how zxCmdArgs turns a console line into arguments, joins them again and keeps them within
 * its limits of 256 arguments and 2048 bytes including terminators. Most tests tokenize or append
 * text and compare the resulting list, which ArgList copies into strings. Tests of "$"
 * substitution use a fixture that puts a table-driven variable host into zxLib::cvarSystem and
 * restores the previous one afterwards. The host records each name it is asked for, so a test can
 * also prove that no variable was read.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/CmdArgs.h"

namespace {

// A variable host that answers GetCVarString from a table and records the names asked.
class TestCVars : public zxCVarSystem {
public:
	std::map<std::string, std::string> values;
	// Mutable because GetCVarString is const yet has to record the request.
	mutable std::vector<std::string> asked;

	void Init() override {}
	void Shutdown() override {}
	bool IsInitialized() const override { return true; }
	void Register(zxCVar *) override {}
	zxCVar *Find(const char *) override { return nullptr; }
	void SetCVarString(const char *name, const char *value, int) override { values[name] = value; }
	void SetCVarBool(const char *, const bool, int) override {}
	void SetCVarInteger(const char *, const int, int) override {}
	void SetCVarFloat(const char *, const float, int) override {}
	const char *GetCVarString(const char *name) const override {
		// The name is recorded before the lookup, so requests for unknown variables show up as
		// well. Those answer with an empty string, never null.
		asked.push_back(name);
		auto it = values.find(name);
		return it == values.end() ? "" : it->second.c_str();
	}
	bool GetCVarBool(const char *) const override { return false; }
	int GetCVarInteger(const char *) const override { return 0; }
	float GetCVarFloat(const char *) const override { return 0.0f; }
	bool Command(const zxCmdArgs &) override { return false; }
	void CommandCompletion(void (*)(const char *)) override {}
	void ArgCompletion(const char *, void (*)(const char *)) override {}
	void SetModifiedFlags(int) override {}
	int GetModifiedFlags() const override { return 0; }
	void ClearModifiedFlags(int) override {}
	void ResetFlaggedVariables(int) override {}
	void MenuResetFlaggedVariables(int) override {}
	void RemoveFlaggedAutoCompletion(int) override {}
	void WriteFlaggedVariables(int, const char *, zxFile *) const override {}
	const zxDict *MoveCVarsToDict(int) const override { return nullptr; }
	void SetCVarsFromDict(const zxDict &) override {}
};

std::vector<std::string> ArgList(const zxCmdArgs &args) {
	std::vector<std::string> out;
	for (int i = 0; i < args.Argc(); i++) {
		out.push_back(args.Argv(i));
	}
	return out;
}

typedef std::vector<std::string> Args;

// Installs a variable host for one test and takes it away again.
class CmdArgsCVarTest : public ::testing::Test {
protected:
	TestCVars cvars;
	// The host is a member and dies with the fixture, so the global pointer must be put back
	// before then. TearDown does this even when a test has set the pointer to null itself.
	zxCVarSystem *previous = nullptr;
	void SetUp() override {
		previous = zxLib::cvarSystem;
		zxLib::cvarSystem = &cvars;
		cvars.values["password"] = "s3cret";
		cvars.values["g_gravity"] = "800";
	}
	void TearDown() override { zxLib::cvarSystem = previous; }
};

} // namespace

TEST(zxCmdArgs, SplitsLinesAsTheConsoleReadsThem) {
	struct Case {
		const char *line;
		bool keepAsStrings;
		Args expected;
	};
	// A minus sign joins a number that follows it, even across a space, unless the words are kept
	// as strings. Before a letter it stays an argument of its own. An unterminated quote drops its
	// text but keeps the arguments before it.
	const Case cases[] = {
		{ "map  test1\tnow", false, { "map", "test1", "now" } },
		{ "say hello \"big wide world\"", false, { "say", "hello", "big wide world" } },
		// quotes keep backslashes as they are and adjacent strings stay apart
		{ "exec \"a\\b\"\"c\"", false, { "exec", "a\\b", "c" } },
		{ "give - 5", false, { "give", "-5" } },
		{ "give -5", false, { "give", "-5" } },
		{ "give - 2.5e1", false, { "give", "-2.5e1" } },
		{ "give - 5", true, { "give", "-", "5" } },
		{ "give -x", false, { "give", "-", "x" } },
		{ "map maps/game/level.map", false, { "map", "maps/game/level.map" } },
		{ "connect 192.168.0.1", false, { "connect", "192.168.0.1" } },
		{ "bind x // a comment", false, { "bind", "x" } },
		{ "echo \"unterminated", false, { "echo" } },
		{ "", false, {} },
		{ "   ", false, {} },
	};
	for (const Case &c : cases) {
		zxCmdArgs args(c.line, c.keepAsStrings);
		EXPECT_EQ(ArgList(args), c.expected) << c.line;
	}
	zxCmdArgs none(nullptr, false);
	EXPECT_EQ(none.Argc(), 0);
}

TEST(zxCmdArgs, JoinsArgumentsPlainOrQuoted) {
	zxCmdArgs args("say hello \"big wide world\"", false);
	// An end of -1 means the last argument, and an end past the list is cut back to it. A start
	// beyond the end selects nothing, which gives an empty text, or just the pair of quotes when
	// quoting is on.
	EXPECT_STREQ(args.Args(1, -1, false), "hello big wide world");
	EXPECT_STREQ(args.Args(1, -1, true), "\"hello\" \"big wide world\"");
	EXPECT_STREQ(args.Args(0, 1, false), "say hello");
	EXPECT_STREQ(args.Args(2, 99, false), "big wide world");
	EXPECT_STREQ(args.Args(3, 1, true), "\"\"");
	EXPECT_STREQ(args.Args(3, 1, false), "");

	// escaping doubles backslashes and leaves quotes alone
	zxCmdArgs paths;
	paths.AppendArg("cmd");
	paths.AppendArg("c:\\dir");
	paths.AppendArg("say \"x\"");
	EXPECT_STREQ(paths.Args(1, -1, true), "\"c:\\\\dir\" \"say \"x\"\"");
}

TEST(zxCmdArgs, ArgvOutsideTheListIsEmpty) {
	zxCmdArgs args("a b", false);
	// Indexes on either side of the list give an empty string rather than null, so callers can
	// read a missing argument without checking the count.
	EXPECT_STREQ(args.Argv(-1), "");
	EXPECT_STREQ(args.Argv(2), "");
	EXPECT_STREQ(args.Argv(1), "b");
	int argc = 0;
	const char **argv = args.GetArgs(&argc);
	ASSERT_EQ(argc, 2);
	EXPECT_STREQ(argv[0], "a");
	EXPECT_STREQ(argv[1], "b");
	args.Clear();
	EXPECT_EQ(args.Argc(), 0);
	EXPECT_STREQ(args.Argv(0), "");
}

TEST(zxCmdArgs, KeepsAtMost256Arguments) {
	std::string line;
	for (int i = 0; i < 300; i++) {
		line += "x ";
	}
	zxCmdArgs args(line.c_str(), false);
	EXPECT_EQ(args.Argc(), 256);
	EXPECT_STREQ(args.Argv(255), "x");
}

TEST(zxCmdArgs, KeepsOnlyArgumentsThatFitTheBufferCompletely) {
	const std::string a(1000, 'a'), b(1000, 'b'), c(1000, 'c');
	zxCmdArgs args((a + " " + b + " " + c + " d").c_str(), false);
	ASSERT_EQ(args.Argc(), 2); // the third would need bytes 2002..3002; later ones are dropped
	EXPECT_EQ(std::string(args.Argv(1)), b);

	// exactly 2048 bytes with terminators still fit
	const std::string e(1023, 'e'), f(1023, 'f');
	zxCmdArgs exact((e + " " + f).c_str(), false);
	ASSERT_EQ(exact.Argc(), 2);
	EXPECT_EQ(std::string(exact.Argv(1)), f);
	zxCmdArgs over((e + " " + f + "g").c_str(), false);
	EXPECT_EQ(over.Argc(), 1);
}

TEST(zxCmdArgs, JoinedTextIsCutAtTheBuffer) {
	// 256 arguments of 7 backslashes fill the argument buffer; joined plainly they take
	// 2047 bytes, escaped far more than the result buffer holds
	zxCmdArgs args;
	// Each argument takes 7 + 1 bytes, and 256 * 8 = 2048. Joined plainly they give 256 * 7
	// characters and 255 spaces, 2047 in all. Quoted and escaped, each needs 16 characters plus a
	// separator.
	for (int i = 0; i < 256; i++) {
		args.AppendArg("\\\\\\\\\\\\\\");
	}
	ASSERT_EQ(args.Argc(), 256);
	const char *joined = args.Args(0, -1, true);
	EXPECT_EQ(strlen(joined), 2047u);
	EXPECT_EQ(std::string(joined, 3), "\"\\\\");
	EXPECT_EQ(strlen(args.Args(0, -1, false)), 2047u);
}

TEST(zxCmdArgs, CopiesAreIndependentValues) {
	// Declared outside the inner scope so that it outlives its source. A copy that still pointed
	// into a's buffer would fail the check after the scope ends.
	zxCmdArgs b;
	{
		zxCmdArgs a("first second \"third one\"", false);
		b = a;
		zxCmdArgs c(a);
		// Overwrites the source's buffer, so a copy that shared it would now show the new words.
		a.TokenizeString("other words entirely here", false);
		EXPECT_EQ(ArgList(c), (Args{ "first", "second", "third one" }));
		// the pointers of a copy point into its own buffer
		EXPECT_GE(c.Argv(2), reinterpret_cast<const char *>(&c));
		EXPECT_LT(c.Argv(2), reinterpret_cast<const char *>(&c) + sizeof(c));
	}
	EXPECT_EQ(ArgList(b), (Args{ "first", "second", "third one" }));
	zxCmdArgs &self = b;
	b = self;
	EXPECT_EQ(ArgList(b), (Args{ "first", "second", "third one" }));
}

TEST(zxCmdArgs, AppendArgStaysInsideTheObject) {
	zxCmdArgs args;
	// Unlike the tokenizer, AppendArg cuts a text that is too long: 2047 characters and the
	// terminator fill the buffer.
	args.AppendArg(std::string(3000, 'a').c_str()); // argument 0 holds at most 2047 characters
	EXPECT_EQ(strlen(args.Argv(0)), 2047u);
	args.AppendArg("more"); // no byte left
	EXPECT_EQ(args.Argc(), 1);

	zxCmdArgs two("cmd", false);
	args.Clear();
	// The text is stored as one argument and is not split at the space.
	two.AppendArg("x y");
	EXPECT_EQ(ArgList(two), (Args{ "cmd", "x y" }));
	two.AppendArg(std::string(5000, 'z').c_str()); // cut to the rest of the buffer
	ASSERT_EQ(two.Argc(), 3);
	// "cmd" and "x y" take 4 bytes each with their terminators, and one byte is kept for the new
	// terminator, leaving 2039 characters.
	EXPECT_EQ(strlen(two.Argv(2)), 2048u - 4 - 4 - 1);
	// Even an empty argument needs a byte for its terminator, and none is left.
	two.AppendArg("");
	EXPECT_EQ(two.Argc(), 3);

	zxCmdArgs full;
	for (int i = 0; i < 300; i++) {
		full.AppendArg("q");
	}
	EXPECT_EQ(full.Argc(), 256);
}

TEST_F(CmdArgsCVarTest, DollarNameIsReplacedByTheVariable) {
	zxCmdArgs args("echo $g_gravity $nosuch end", false);
	// An unknown variable still yields an argument, an empty one, so the words after it keep their
	// positions.
	EXPECT_EQ(ArgList(args), (Args{ "echo", "800", "", "end" }));

	// kept as strings, "$name" is one word; only a separate "$" reads a variable
	zxCmdArgs kept("echo $g_gravity $ g_gravity", true);
	EXPECT_EQ(ArgList(kept), (Args{ "echo", "$g_gravity", "800" }));

	// a "$" at the end of the line ends the arguments before it
	zxCmdArgs last("echo one $", false);
	EXPECT_EQ(ArgList(last), (Args{ "echo", "one" }));
	zxCmdArgs stop("echo $", false);
	EXPECT_EQ(ArgList(stop), (Args{ "echo" }));

	// a quoted "$" is the text itself, as a configuration writes the "$" key's binding
	zxCmdArgs quoted("bind \"$\" \"echo a\" '$' g_gravity", false);
	EXPECT_EQ(ArgList(quoted), (Args{ "bind", "$", "echo a", "$", "g_gravity" }));
	zxCmdArgs quotedKept("bind \"$\" g_gravity", true);
	EXPECT_EQ(ArgList(quotedKept), (Args{ "bind", "$", "g_gravity" }));

	// Without a host the name cannot be looked up, and a fixed placeholder takes the value's
	// place.
	zxLib::cvarSystem = nullptr;
	zxCmdArgs unknown("echo $g_gravity", false);
	EXPECT_EQ(ArgList(unknown), (Args{ "echo", "<unknown>" }));
}

TEST_F(CmdArgsCVarTest, TextWithoutSubstitutionNeverReadsVariables) {
	zxCmdArgs args;
	// The last argument turns substitution off. An unquoted "$" then becomes a word of its own,
	// separate from the name behind it.
	args.TokenizeString("say $password \"$password\"", false, false);
	EXPECT_EQ(ArgList(args), (Args{ "say", "$", "password", "$password" }));
	args.TokenizeString("say $ password", true, false);
	EXPECT_EQ(ArgList(args), (Args{ "say", "$", "password" }));
	EXPECT_TRUE(cvars.asked.empty());

	// With the last argument left out, substitution is on. Exactly one name must have been asked
	// for, by this call alone.
	args.TokenizeString("say $password", false);
	EXPECT_EQ(ArgList(args), (Args{ "say", "s3cret" }));
	EXPECT_EQ(cvars.asked, (Args{ "password" }));
}

TEST_F(CmdArgsCVarTest, LongVariableValuesRespectTheBuffer) {
	cvars.values["big"] = std::string(2045, 'v');
	// Nothing remains for "b", which is dropped.
	zxCmdArgs args("a $big b", false); // 2 + 2046 bytes fill the buffer exactly
	ASSERT_EQ(args.Argc(), 2);
	EXPECT_EQ(strlen(args.Argv(1)), 2045u);
	// "abcdefgh" takes 9 bytes, and 9 + 2046 exceeds 2048. The value is left out completely, not
	// shortened.
	zxCmdArgs over("abcdefgh $big", false);
	EXPECT_EQ(ArgList(over), (Args{ "abcdefgh" }));
}
