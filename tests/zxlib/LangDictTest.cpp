/*
 * Drives a string table through loading, look-up, the handing out of new identifiers and saving.
 * The fixture gives each test an empty dictionary and a test file system, into which the test puts
 * its input files. Results are read back from the dictionary, from the files it wrote and from the
 * host's record of printed text and warnings. That record is shared by the process, so it is reset
 * before and after each test, and the teardown also checks that files and buffers were closed.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/LangDict.h"

namespace {

class LangDictTest : public ::testing::Test {
protected:
	zxScopedTestFileSystem scoped;
	// Bound to a member of scoped, so scoped must stay declared before it. Members are destroyed
	// in reverse order, so dict goes while the file system still exists.
	zxTestFileSystem &fs = scoped.fs;
	zxLangDict dict;

	void SetUp() override { TestCommon().Reset(); }
	void TearDown() override {
		// Applies to failed loads and saves too: an early return that keeps a file or buffer open
		// is caught here.
		EXPECT_EQ(fs.openFiles, 0);
		EXPECT_EQ(fs.openBuffers, 0);
		TestCommon().Reset();
	}
	int WarningsContaining(const std::string &text) const {
		int n = 0;
		for (const std::string &w : TestCommon().warnings) {
			n += w.find(text) != std::string::npos;
		}
		return n;
	}
};

// Five pairs, of which four are kept. The doubled backslash puts the two characters \t into the
// file, so it is the loader that has to turn them into a tab.
const char *const kEnglish =
	"// string table\n"
	"// english\n"
	"{\n"
	"\t\"#str_00001\"\t\"Hello\"\n"
	"\t\"#font_main\"\t\"fonts/an\"\n"
	"\t\"#str_00042\"\t\"Forty-two\\twith a tab\"\n"
	"\t\"#str_42\"\t\"short form\"\n"
	"\t\"#str_00001\"\t\"Hello again\"\n"
	"}\n";

} // namespace

TEST_F(LangDictTest, LoadsAndResolvesIdentifiers) {
	fs.AddFile("strings/english.lang", kEnglish);
	ASSERT_TRUE(dict.Load("strings/english.lang"));
	EXPECT_NE(TestCommon().printed.find("4 strings read from strings/english.lang\n"), std::string::npos);
	ASSERT_EQ(dict.GetNumKeyVals(), 4); // the font pair is not kept, the repeated key is

	// a key loaded twice: the later one wins
	EXPECT_STREQ(dict.GetString("#str_00001"), "Hello again");
	// escapes are resolved; #str_00042 and #str_42 share a hash key and stay apart
	EXPECT_STREQ(dict.GetString("#str_00042"), "Forty-two\twith a tab");
	EXPECT_STREQ(dict.GetString("#str_42"), "short form");
	EXPECT_TRUE(TestCommon().warnings.empty());

	// Text that is no identifier comes back as it is, and null becomes an empty string, without a
	// warning. An unknown identifier, even the bare prefix, also comes back unchanged but is
	// reported.
	EXPECT_STREQ(dict.GetString("plain text"), "plain text");
	EXPECT_STREQ(dict.GetString(""), "");
	EXPECT_STREQ(dict.GetString(nullptr), "");
	EXPECT_TRUE(TestCommon().warnings.empty());

	EXPECT_STREQ(dict.GetString("#str_77777"), "#str_77777");
	EXPECT_STREQ(dict.GetString("#str_"), "#str_");
	ASSERT_EQ(TestCommon().warnings.size(), 2u);
	EXPECT_EQ(TestCommon().warnings[0], "Unknown string id #str_77777");
	EXPECT_EQ(TestCommon().warnings[1], "Unknown string id #str_");

	// Entries keep the order of the file, and the dropped font pair leaves no gap, so index 1 is
	// the third pair's key. An index outside 0 to 3 gives null.
	EXPECT_STREQ(dict.GetKeyVal(1)->key.c_str(), "#str_00042");
	EXPECT_EQ(dict.GetKeyVal(4), nullptr);
	EXPECT_EQ(dict.GetKeyVal(-1), nullptr);
}

TEST_F(LangDictTest, LoadKeepsOrClearsWhatWasThere) {
	fs.AddFile("a.lang", "{ \"#str_1\" \"one\" }");
	fs.AddFile("b.lang", "{ \"#str_2\" \"two\" }");
	ASSERT_TRUE(dict.Load("a.lang"));
	ASSERT_TRUE(dict.Load("b.lang", false));
	EXPECT_EQ(dict.GetNumKeyVals(), 2);
	// The number printed is the size of the whole dictionary: b.lang itself holds one pair.
	EXPECT_NE(TestCommon().printed.find("2 strings read from b.lang"), std::string::npos);
	EXPECT_STREQ(dict.GetString("#str_1"), "one");

	ASSERT_TRUE(dict.Load("b.lang", true));
	EXPECT_EQ(dict.GetNumKeyVals(), 1);

	// missing and empty files fail; the clear asked for still happens
	fs.AddFile("empty.lang", "");
	EXPECT_FALSE(dict.Load("nosuch.lang", false));
	EXPECT_FALSE(dict.Load("empty.lang", false));
	EXPECT_EQ(dict.GetNumKeyVals(), 1);
	// The clear comes before the file is known to be usable, so a failed load with clear set loses
	// the strings held before.
	EXPECT_FALSE(dict.Load("empty.lang", true));
	EXPECT_EQ(dict.GetNumKeyVals(), 0);
}

TEST_F(LangDictTest, MalformedFilesAreReportedAndKeptSoFar) {
	// no opening brace: the first token is lost to the check and pairing starts one later
	fs.AddFile("nobrace.lang", "\"#str_1\" \"one\" \"#str_2\" \"two\"\n}");
	ASSERT_TRUE(dict.Load("nobrace.lang"));
	EXPECT_EQ(WarningsContaining("file nobrace.lang, line 1: expected '{' but found '#str_1'"), 1);
	// With "#str_1" used up by the check, "one" pairs with "#str_2". "two" is left facing the
	// closing brace and is not stored.
	ASSERT_EQ(dict.GetNumKeyVals(), 1);
	EXPECT_STREQ(dict.GetKeyVal(0)->key.c_str(), "one");
	EXPECT_STREQ(dict.GetKeyVal(0)->value.c_str(), "#str_2");

	// no closing brace: everything read is kept; a lone key at the end is dropped
	fs.AddFile("open.lang", "{\n\"#str_1\" \"one\"\n\"#str_2\" \"two\"\n\"#str_3\"");
	ASSERT_TRUE(dict.Load("open.lang"));
	EXPECT_EQ(dict.GetNumKeyVals(), 2);
	EXPECT_STREQ(dict.GetString("#str_2"), "two");
}

TEST_F(LangDictTest, HandsOutNewIdentifiers) {
	// An empty dictionary starts at its base, here 0, and numbers are padded to five digits.
	EXPECT_STREQ(dict.AddString("Open the door"), "#str_00000");
	EXPECT_STREQ(dict.AddString("Close the door"), "#str_00001");
	EXPECT_STREQ(dict.AddString("Open the door"), "#str_00000"); // already stored
	EXPECT_STREQ(dict.GetString("#str_00001"), "Close the door");

	// excluded texts come back unchanged and add nothing
	const char *excluded[] = { "x", "", "12345", "#str_00001", "gui::title", "GUI::title", "$var", "-- 42 --" };
	for (const char *text : excluded) {
		// Compares addresses, not characters: the caller gets its own pointer back.
		EXPECT_EQ(dict.AddString(text), text) << text;
	}
	EXPECT_EQ(dict.AddString(nullptr), nullptr);
	EXPECT_EQ(dict.GetNumKeyVals(), 2);

	zxLangDict based;
	based.SetBaseID(20000);
	EXPECT_STREQ(based.AddString("first"), "#str_20000");
	EXPECT_STREQ(based.AddString("second"), "#str_20001");
	// the highest number present, or the base when higher, decides
	based.AddKeyVal("#str_123456", "loaded");
	EXPECT_STREQ(based.AddString("third"), "#str_123457");
	based.SetBaseID(500000);
	// The base itself is used just for an empty dictionary, as with 20000 above. Once there are
	// entries, the larger of base and highest number is raised by one, giving 500001.
	EXPECT_STREQ(based.AddString("fourth"), "#str_500001");

	// a number too large for an int cannot overflow the next identifier
	based.AddKeyVal("#str_99999999999999", "huge");
	// The huge number counts as the largest int, 2147483647, and is not raised further.
	EXPECT_STREQ(based.AddString("fifth"), "#str_2147483647");
}

TEST_F(LangDictTest, FindsTheFirstEntryOfATextAmongMany) {
	// Every text twice, the later copy under the higher key.
	for (int i = 0; i < 6000; i++) {
		// Entries i and i + 3000 share a text. "text 1234" is stored under 11234 and 14234, and
		// the lower key must be found.
		const std::string key = "#str_" + std::to_string(10000 + i);
		dict.AddKeyVal(key.c_str(), ("text " + std::to_string(i % 3000)).c_str());
	}
	EXPECT_STREQ(dict.AddString("text 1234"), "#str_11234");
	EXPECT_STREQ(dict.AddString("text 2999"), "#str_12999");
	EXPECT_STREQ(dict.AddString("a new text"), "#str_16000");
	// The text added a moment ago is found again, so the search has to take in new entries and not
	// just the loaded ones.
	EXPECT_STREQ(dict.AddString("a new text"), "#str_16000");
	EXPECT_EQ(dict.GetNumKeyVals(), 6001);
	EXPECT_STREQ(dict.GetString("#str_15999"), "text 2999");
}

TEST_F(LangDictTest, SavesAndReadsBack) {
	dict.AddKeyVal("#str_00001", "plain");
	dict.AddKeyVal("#str_00002", "tab\there, line\nbreak, cr\rback\\slash");
	dict.AddKeyVal("#str_00003", "say \"hi\" 'there'");
	// The last backslash has to be doubled in the file, or it would escape the closing quote and
	// the reader would run on.
	dict.AddKeyVal("#str_00004", "ends with a backslash\\");
	dict.Save("strings/out.lang");

	// Tab, line feed, backslash and double quote are written as escapes, and single quotes stay as
	// they are. A carriage return is written as \n, so that character does not survive the round
	// trip.
	EXPECT_EQ(fs.DiskFile("strings/out.lang"),
			  "// string table\n// english\n//\n\n{\n"
			  "\t\"#str_00001\"\t\"plain\"\n"
			  "\t\"#str_00002\"\t\"tab\\there, line\\nbreak, cr\\nback\\\\slash\"\n"
			  "\t\"#str_00003\"\t\"say \\\"hi\\\" 'there'\"\n"
			  "\t\"#str_00004\"\t\"ends with a backslash\\\\\"\n"
			  "\n}\n");

	zxLangDict back;
	ASSERT_TRUE(back.Load("strings/out.lang"));
	EXPECT_TRUE(TestCommon().warnings.empty());
	ASSERT_EQ(back.GetNumKeyVals(), 4);
	EXPECT_STREQ(back.GetString("#str_00001"), "plain");
	// a carriage return comes back as a line feed
	EXPECT_STREQ(back.GetString("#str_00002"), "tab\there, line\nbreak, cr\nback\\slash");
	EXPECT_STREQ(back.GetString("#str_00003"), "say \"hi\" 'there'");
	EXPECT_STREQ(back.GetString("#str_00004"), "ends with a backslash\\");
}

TEST_F(LangDictTest, SaveWithoutAFileOnlyWarns) {
	dict.AddKeyVal("#str_00001", "x");
	dict.Save("../outside.lang"); // the test file system refuses paths that leave its folder
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], "Couldn't open for writing: ../outside.lang");
}

TEST_F(LangDictTest, WarnsOnceAboutKeysThatAreNoNumbers) {
	dict.AddKeyVal("#str_12a", "first");
	dict.AddKeyVal("#str_b", "second");
	dict.AddKeyVal("ab", "short key");
	EXPECT_EQ(WarningsContaining("We have at least one invalid key in a language dict: #str_12a\n"
								 " (might still work, but Vesk3 really wants #str_01234, i.e. only a number after '#str_')\n"),
			  1);
	// Three keys are malformed, but just the first one added is named. They are stored all the
	// same and can be looked up.
	EXPECT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_STREQ(dict.GetString("#str_b"), "second");
	EXPECT_STREQ(dict.GetString("#str_12a"), "first");

	dict.Clear();
	EXPECT_EQ(dict.GetNumKeyVals(), 0);
	EXPECT_STREQ(dict.GetString("#str_b"), "#str_b");
	// Numbering begins again at 0, because the next number is taken from the entries present and
	// these are gone.
	EXPECT_STREQ(dict.AddString("again"), "#str_00000");
}
