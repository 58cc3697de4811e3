/*
 * Pins down the exact results of zxStr and the free text functions around it, from storage and
 * comparison to paths, formatting and character sets. The expected values are the contract, odd
 * corner cases included, so a change in the string code that alters one of them shows up here.
 * Larger groups are tables: a loop builds a fresh input for each row, applies the row's call and
 * prints the row's label or input on a mismatch. Tests that look at recorded warnings or errors
 * share the global test host and therefore run in a fixture that resets it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Vector.h"

namespace {

// The text lives in the object itself, not on the heap.
bool IsInline(const zxStr &s) {
	// The text pointer is compared with the byte range of the object. The upper bound is
	// exclusive, as an address one past the object is already someone else's memory.
	const char *p = s.c_str();
	const char *o = reinterpret_cast<const char *>(&s);
	return p >= o && p < o + sizeof(zxStr);
}

// The host's lists of warnings and errors outlive a single test, so they are cleared on both sides
// of it. Checks such as "exactly two warnings" or errors.back() count on starting from an empty
// record, and later tests find nothing left over. A test that reads these records has to use
// TEST_F with this fixture.
class StrHostTest : public ::testing::Test {
protected:
	void SetUp() override { TestCommon().Reset(); }
	void TearDown() override { TestCommon().Reset(); }
};

} // namespace

// ---------------------------------------------------------------------------------------
// Storage
// ---------------------------------------------------------------------------------------

TEST(zxStrStorage, InlineUpTo19CharactersThenHeapIn32ByteSteps) {
	zxStr s;
	EXPECT_EQ(s.Length(), 0);
	EXPECT_STREQ(s.c_str(), "");
	EXPECT_EQ(s.Allocated(), 0u);
	EXPECT_TRUE(IsInline(s));

	// 19 characters and the terminator make 20 bytes, the most that still fits inline. Allocated()
	// reports heap bytes, so it stays 0 here.
	s = std::string(19, 'a').c_str();
	EXPECT_TRUE(IsInline(s));
	EXPECT_EQ(s.Allocated(), 0u);

	// One character more needs 21 bytes, which is rounded up to a heap block of 32.
	s = std::string(20, 'b').c_str();
	EXPECT_FALSE(IsInline(s));
	EXPECT_EQ(s.Allocated(), 32u);
	EXPECT_EQ(s.Length(), 20);

	s += std::string(11, 'c').c_str(); // 31 characters + terminator = 32 bytes
	EXPECT_EQ(s.Allocated(), 32u);
	s += 'd'; // 33 bytes
	EXPECT_EQ(s.Allocated(), 64u);
	EXPECT_EQ(std::string(s.c_str()), std::string(20, 'b') + std::string(11, 'c') + "d");

	// a string never moves back inline on its own, only through Clear
	s = "x";
	EXPECT_FALSE(IsInline(s));
	EXPECT_EQ(s.Allocated(), 64u);
	// Size() is the whole footprint: the object itself plus its heap block, whatever the length of
	// the text. Here the text is one character and the block still counts with 64 bytes.
	EXPECT_EQ(s.Size(), sizeof(zxStr) + 64u);
	// Clear gives up the heap block as well as the text, unlike Empty, which is tested further
	// down.
	s.Clear();
	EXPECT_TRUE(IsInline(s));
	EXPECT_EQ(s.Length(), 0);
}

TEST(zxStrStorage, AppendsKeepTextAcrossEveryGrowth) {
	zxStr s;
	std::string expected;
	// Single appends cross the step from inline to heap at the 20th character and then several
	// block boundaries, so a growth that loses or misplaces bytes shows at the exact length where
	// it happens.
	for (int i = 0; i < 300; i++) {
		const char c = (char)('a' + i % 26);
		s += c;
		expected += c;
		// ASSERT ends the test at the first bad length; with EXPECT one lost byte would be
		// reported again for each later character.
		ASSERT_EQ(std::string(s.c_str()), expected) << "after " << i + 1 << " characters";
		ASSERT_EQ(s.Length(), (int)expected.size());
		if (!IsInline(s)) {
			ASSERT_EQ(s.Allocated() % 32, 0u);
			// Strictly greater, because the terminator needs a byte that Length() does not count.
			ASSERT_GT(s.Allocated(), (size_t)s.Length());
		}
	}
}

TEST(zxStrStorage, EmptyKeepsTheStorageAndATerminatorIsNeverAppended) {
	zxStr s(std::string(40, 'a').c_str());
	const size_t held = s.Allocated();
	// A string that is refilled again and again can be emptied without paying for a new allocation
	// each time.
	s.Empty();
	EXPECT_EQ(s.Length(), 0);
	EXPECT_STREQ(s.c_str(), "");
	EXPECT_EQ(s.Allocated(), held);
	s.Append('x');
	// Were the NUL stored, it would count towards the length and 'y' would land behind it, so
	// c_str() would read "x" while Length() said 3.
	s.Append('\0');
	s.Append('y');
	EXPECT_STREQ(s.c_str(), "xy");
	EXPECT_EQ(s.Length(), 2);
}

TEST(zxStrStorage, CopiesNeverShareStorage) {
	// 40 characters force heap storage, the case in which a copy could wrongly take over the
	// pointer instead of the text.
	zxStr a(std::string(40, 'q').c_str());
	zxStr b(a);
	zxStr c;
	c = a;
	EXPECT_NE(a.c_str(), b.c_str());
	EXPECT_NE(a.c_str(), c.c_str());
	// Writing through one string and reading the others catches sharing that the pointer checks
	// might miss.
	a[0] = 'z';
	EXPECT_EQ(b[0], 'q');
	EXPECT_EQ(c[0], 'q');
}

// A move hands a heap text over and leaves an empty, usable string; an inline text is copied.
// Containers rely on it when they grow: a list of long strings moves them, never copying.
TEST(zxStrStorage, MovesHandHeapTextsOverAndCopyInlineOnes) {
	const std::string longText(40, 'q');
	zxStr a(longText.c_str());
	const char *heap = a.c_str();
	zxStr b(std::move(a));
	// The same address proves that the block changed hands; a copy would have equal text at
	// another address.
	EXPECT_EQ(b.c_str(), heap);
	EXPECT_STREQ(b.c_str(), longText.c_str());
	EXPECT_EQ(a.Length(), 0); // NOLINT(bugprone-use-after-move): the moved-from state is the point
	a += "reused";
	EXPECT_STREQ(a.c_str(), "reused");

	// Into a string that holds heap text of its own: that text is freed (the leak checker
	// watches), the moved one taken.
	zxStr c(std::string(70, 'w').c_str());
	// After this c owns the block that was first allocated for a, so the address saved in heap
	// follows it through two moves.
	c = std::move(b);
	EXPECT_EQ(c.c_str(), heap);
	EXPECT_EQ(b.Length(), 0); // NOLINT(bugprone-use-after-move)

	// Inline texts are copied, into the inline buffer or into heap storage the target keeps.
	zxStr shortText("short");
	zxStr d(std::move(shortText));
	EXPECT_STREQ(d.c_str(), "short");
	EXPECT_EQ(d.Allocated(), 0u);
	zxStr e(std::string(50, 'e').c_str());
	const char *eHeap = e.c_str();
	// d is inline, so it has no block to hand over. The five characters go into the block that e
	// already owns, which is why its address does not change.
	e = std::move(d);
	EXPECT_STREQ(e.c_str(), "short");
	EXPECT_EQ(e.c_str(), eHeap);

	// Moving into itself changes nothing.
	zxStr &self = c;
	// c still holds heap text here. A move that first freed the target's block and then took the
	// source's would free the very text it is about to take.
	c = std::move(self);
	EXPECT_STREQ(c.c_str(), longText.c_str());

	// A growing list moves its long strings: their storage stays where it was.
	zxList<zxStr> list;
	// The pointer check below proves something only if the list's array is reallocated during the
	// appends, hence the smallest granularity.
	list.SetGranularity(1);
	list.Append(zxStr(longText.c_str()));
	const char *first = list[0].c_str();
	for (int i = 0; i < 20; i++) {
		list.Append(zxStr(longText.c_str()));
	}
	// Copying the elements into a larger array would have given the first string a new block and
	// thus a new address.
	EXPECT_EQ(list[0].c_str(), first);
	EXPECT_STREQ(list[0].c_str(), longText.c_str());
}

TEST(zxStrStorage, AssigningAPointerIntoItsOwnTextDropsTheFront) {
	zxStr shortText("abcdefg");
	// Source and target overlap within one buffer, so the text has to be shifted towards the front
	// without being overwritten before it is read. Skipping 3 of the 7 characters leaves 4.
	shortText = shortText.c_str() + 3;
	EXPECT_STREQ(shortText.c_str(), "defg");
	EXPECT_EQ(shortText.Length(), 4);

	zxStr longText("0123456789abcdefghijklmnopqrstuvwxyz");
	// The same case on the heap: 36 characters less 3 leave 33. Releasing the old block before
	// reading the source would lose the text.
	longText = longText.c_str() + 3;
	EXPECT_STREQ(longText.c_str(), "3456789abcdefghijklmnopqrstuvwxyz");
	EXPECT_EQ(longText.Length(), 33);

	zxStr self("same");
	// Here the source is the start of the string's own buffer, and below it is the object itself;
	// both must leave the text as it was.
	self = self.c_str();
	EXPECT_STREQ(self.c_str(), "same");
	zxStr &alias = self;
	self = alias;
	EXPECT_STREQ(self.c_str(), "same");

	zxStr null("text");
	// The cast selects the overload for C strings. A null pointer is taken as empty text.
	null = (const char *)nullptr;
	EXPECT_STREQ(null.c_str(), "");
	EXPECT_EQ(null.Length(), 0);
}

TEST(zxStrStorage, AppendingItsOwnTextSurvivesTheMove) {
	zxStr s("0123456789abcdef");
	// 16 + 16 characters and the terminator need 33 bytes, so the text leaves the inline buffer
	// while the appended text still lives there.
	s += s; // grows to the heap while reading itself
	EXPECT_STREQ(s.c_str(), "0123456789abcdef0123456789abcdef");
	// Offset 30 of 32 points at the final "ef", which makes 34 characters. The source ends at the
	// very terminator that the append overwrites, so its length must be fixed before the copy.
	s.Append(s.c_str() + 30);
	EXPECT_STREQ(s.c_str(), "0123456789abcdef0123456789abcdefef");
	// Opening a gap at the front moves the text that is being inserted, and the 69 bytes now
	// needed no longer fit in 64. The original 34 characters must come out twice, the second copy
	// starting at offset 34.
	s.Insert(s.c_str(), 0);
	EXPECT_EQ(s.Length(), 68);
	EXPECT_STREQ(s.c_str() + 34, "0123456789abcdef0123456789abcdefef");
}

TEST(zxStrStorage, ConstructorsAndAppendForms) {
	// Floats lose their trailing zeros and a decimal point left bare, but zeros before the point
	// stay: 100 must not shrink to "1".
	EXPECT_STREQ(zxStr(1.5f).c_str(), "1.5");
	EXPECT_STREQ(zxStr(2.0f).c_str(), "2");
	EXPECT_STREQ(zxStr(100.0f).c_str(), "100");
	EXPECT_STREQ(zxStr(-0.25f).c_str(), "-0.25");
	EXPECT_STREQ(zxStr(-42).c_str(), "-42");
	// INT_MIN has no positive counterpart in int, so a conversion that negates first would go
	// wrong here. The next line is too large for int and needs the unsigned constructor.
	EXPECT_STREQ(zxStr(INT_MIN).c_str(), "-2147483648");
	EXPECT_STREQ(zxStr(4000000000u).c_str(), "4000000000");
	EXPECT_STREQ(zxStr('x').c_str(), "x");
	EXPECT_STREQ(zxStr((const char *)nullptr).c_str(), "");
	// The range includes its start and excludes its end: 2 to 4 selects "cd". Bounds outside the
	// text are clamped, so -3 to 100 takes all of it, and an end before the start yields an empty
	// string.
	EXPECT_STREQ(zxStr("abcdef", 2, 4).c_str(), "cd");
	EXPECT_STREQ(zxStr("abcdef", -3, 100).c_str(), "abcdef");
	EXPECT_STREQ(zxStr(zxStr("abcdef"), 4, 2).c_str(), "");

	zxStr s("n=");
	s += 7;
	s += ' ';
	s += 0.5f;
	s += zxStr(" end");
	EXPECT_STREQ(s.c_str(), "n=7 0.5 end");
	EXPECT_STREQ((zxStr("ab") + zxStr("cd")).c_str(), "abcd");
	EXPECT_STREQ((zxStr("ab") + "cd").c_str(), "abcd");
}

// Appended numbers are written without printf, as "%d" and "%u" write them.
TEST(zxStrStorage, AppendedNumbersReadAsPrintfWritesThem) {
	// INT_MIN cannot be negated within int while INT_MIN + 1 can, so the two sit on either side of
	// that edge. 0 must still produce a digit, which a loop that runs until the value is 0 easily
	// leaves out.
	for (const int n : { 0, 7, -1, 10, -10, 99999, INT_MAX, INT_MIN, INT_MIN + 1 }) {
		zxStr s("x");
		s += n;
		EXPECT_EQ(std::string(s.c_str()), "x" + std::to_string(n));
	}
	// 4000000000 and UINT_MAX would come out negative if they went through the signed path.
	for (const unsigned n : { 0u, 9u, 4000000000u, UINT_MAX }) {
		zxStr s;
		s += n;
		EXPECT_EQ(std::string(s.c_str()), std::to_string(n));
	}
}

TEST(zxStrStorage, InsertFillAndCap) {
	zxStr s("ace");
	// The index is the position the new character takes: 'b' at 1 turns "ace" into "abce", and 'd'
	// at 3 then gives "abcde".
	s.Insert('b', 1);
	s.Insert('d', 3);
	// Positions outside the text are clamped: -5 means the front and 99 the end.
	s.Insert('<', -5);
	s.Insert('>', 99);
	EXPECT_STREQ(s.c_str(), "<abcde>");
	s.Insert("--", 1);
	EXPECT_STREQ(s.c_str(), "<--abcde>");
	// CapLength can shorten but not lengthen, so the later cap of 10 leaves the three characters
	// alone.
	s.CapLength(3);
	EXPECT_STREQ(s.c_str(), "<--");
	s.CapLength(10);
	EXPECT_STREQ(s.c_str(), "<--");
	// Fill replaces the old text and must find its own room, as 25 characters are more than the
	// inline buffer holds.
	s.Fill('x', 25);
	EXPECT_EQ(std::string(s.c_str()), std::string(25, 'x'));
	EXPECT_EQ(s.Length(), 25);
}

TEST(zxStrStorage, Equality) {
	zxStr a("Name");
	EXPECT_TRUE(a == "Name");
	EXPECT_TRUE("Name" == a);
	EXPECT_TRUE(a == zxStr("Name"));
	EXPECT_TRUE(a != "name");
	// A null pointer is unequal to the text; it is not read as a string.
	EXPECT_FALSE(a == (const char *)nullptr);
}

// ---------------------------------------------------------------------------------------
// Comparison
// ---------------------------------------------------------------------------------------

TEST(zxStrCompare, Table) {
	struct Row {
		const char *what;
		// Wrapping each call in a lambda lets functions with different parameters, static and
		// member alike, share one table.
		std::function<int()> op;
		int expected;
	};
	// Results are exactly -1, 0 or 1, not just a sign. Bytes compare as signed: 0xE9 is -23 and so
	// below 'a' at 97, and 0xC9 (-55) is below 0xE9 (-23). In IcmpPath folders sort before files:
	// for "a/b" and "a.txt" plain byte order would put '.' (46) before '/' (47), yet the result is
	// -1. A length of -1 becomes a huge unsigned count, so Cmpn compares up to the end of the
	// text.
	const std::vector<Row> rows = {
		{ "Cmp equal", [] { return zxStr::Cmp("abc", "abc"); }, 0 },
		{ "Cmp shorter first", [] { return zxStr::Cmp("ab", "abc"); }, -1 },
		{ "Cmp case matters", [] { return zxStr::Cmp("a", "A"); }, 1 },
		{ "Cmp signed bytes: 0xE9 below a", [] { return zxStr::Cmp("\xE9", "a"); }, -1 },
		{ "Cmpn stops at n", [] { return zxStr::Cmpn("abcX", "abcY", 3); }, 0 },
		{ "Cmpn n 0", [] { return zxStr::Cmpn("a", "b", 0); }, 0 },
		{ "Cmpn negative n is unsigned", [] { return zxStr::Cmpn("abc", "abd", -1); }, -1 },
		{ "Icmp folds ASCII", [] { return zxStr::Icmp("abc", "ABD"); }, -1 },
		{ "Icmp equal in other case", [] { return zxStr::Icmp("MiXeD", "mixed"); }, 0 },
		{ "Icmp does not fold Latin-1", [] { return zxStr::Icmp("\xC9", "\xE9"); }, -1 },
		{ "Icmpn prefix", [] { return zxStr::Icmpn("TEXTURES/a", "textures/b", 9); }, 0 },
		{ "IcmpNoColor skips escapes", [] { return zxStr::IcmpNoColor("^1Red^7", "red"); }, 0 },
		{ "IcmpNoColor keeps caret space", [] { return zxStr::IcmpNoColor("^ a", " a"); }, 1 },
		{ "IcmpPath folder before file", [] { return zxStr::IcmpPath("a/b", "a.txt"); }, -1 },
		{ "IcmpPath file after folder", [] { return zxStr::IcmpPath("a.txt", "a/b"); }, 1 },
		{ "IcmpPath backslash and case", [] { return zxStr::IcmpPath("A\\B", "a/b"); }, 0 },
		{ "IcmpPath plain order", [] { return zxStr::IcmpPath("dir/abc", "dir/abd"); }, -1 },
		{ "IcmpPath both into folders", [] { return zxStr::IcmpPath("x/b/1", "x/a/1"); }, 1 },
		{ "IcmpnPath stops at n", [] { return zxStr::IcmpnPath("maps/a", "MAPS\\b", 5); }, 0 },
		{ "member CmpPrefix", [] { return zxStr("textures/x").CmpPrefix("textures"); }, 0 },
		{ "member IcmpPrefix", [] { return zxStr("Textures/x").IcmpPrefix("textures"); }, 0 },
		{ "member IcmpPrefixPath", [] { return zxStr("Textures\\x").IcmpPrefixPath("textures/"); }, 0 },
	};
	for (const Row &row : rows) {
		EXPECT_EQ(row.op(), row.expected) << row.what;
	}
	EXPECT_TRUE(zxStr("abcdef").StartsWith("abc"));
	EXPECT_FALSE(zxStr("ab").StartsWith("abc"));
	EXPECT_FALSE(zxStr("Abc").StartsWith("abc"));
}

// ---------------------------------------------------------------------------------------
// Wildcards
// ---------------------------------------------------------------------------------------

TEST(zxStrFilter, Table) {
	struct Row {
		const char *filter;
		const char *name;
		bool casesensitive;
		bool expected;
	};
	// Inside a filter "[[" stands for a literal '[', and "]]" within a set for a literal ']'. In
	// "[!-]]x" the range runs from '!' (33) to ']' (93) and so contains 'A' (65), whereas "[!-]x"
	// holds just the two characters '!' and '-'. A filter that runs out before the name still
	// matches, which is why the empty filter accepts "name"; a filter with text left over, such as
	// "abc" against "ab", does not.
	const Row rows[] = {
		{ "*.map", "maps/a.map", false, true },
		{ "*.map", "maps/a.MAP", false, true },
		{ "*.map", "maps/a.MAP", true, false },
		{ "*.map", "maps/a.reg", false, false },
		{ "a", "abc", true, true }, // no trailing '*': a prefix is enough
		{ "abc", "ab", true, false },
		{ "[a-c]x", "Bx", false, true },
		{ "[a-c]x", "Bx", true, false },
		{ "[a-c]x", "dx", false, false },
		{ "[[x", "[x", true, true },
		{ "[[x", "x", true, false },
		{ "[xyz]", "y", true, true },
		{ "[xyz]1", "z1", true, true },
		{ "[xyz]", "w", true, false },
		{ "[]]]", "]", true, true },
		{ "[!-]]x", "Ax", true, true }, // a range may end in "]]"
		{ "[!-]x", "Ax", true, false }, // "-]" is no range: '!', '-', then the set closes
		{ "[!-]x", "-x", true, true },
		{ "?b", "ab", true, true },
		{ "a?", "a", true, false }, // '?' needs a character
		{ "*", "", true, true },
		{ "**", "anything", true, true },
		{ "*[[x", "ab[x", true, true },
		{ "*b*d", "abcd", true, true },
		{ "*b*e", "abcd", true, false },
		{ "[abc", "b", true, true }, // unterminated set stops at the end of the filter
		{ "[a-c]", "", true, false },
		{ "x", "", true, false },
		{ "", "name", true, true },
	};
	for (const Row &row : rows) {
		EXPECT_EQ(zxStr::Filter(row.filter, row.name, row.casesensitive), row.expected)
			<< "filter '" << row.filter << "' name '" << row.name << "' case " << row.casesensitive;
	}
}

// ---------------------------------------------------------------------------------------
// Searching and pieces
// ---------------------------------------------------------------------------------------

TEST(zxStrSearch, FindLastMidLeftRight) {
	const zxStr s("abcabc");
	EXPECT_EQ(s.Find('c'), 2);
	EXPECT_EQ(s.Find('c', 3), 5);
	// The search range ends at index 1, before the first 'c' at 2.
	EXPECT_EQ(s.Find('c', 0, 1), -1);
	EXPECT_EQ(s.Find('z'), -1);
	EXPECT_EQ(s.Find("CA", false), 2);
	EXPECT_EQ(s.Find("CA", true), -1);
	// Starting at 2 skips the match at 1, so the one at 4 is found.
	EXPECT_EQ(s.Find("bc", true, 2), 4);
	// "bc" at index 1 would end at 3, past the given end of 2, so it does not count.
	EXPECT_EQ(s.Find("bc", true, 0, 2), -1); // match must end by the end index
	EXPECT_EQ(zxStr::FindChar("abc", 'c', 0, 100), 2);
	EXPECT_EQ(s.Last('a'), 3);
	EXPECT_EQ(s.Last('z'), -1);

	zxStr r("junk");
	// This form of Mid returns the text of the result string, or null if nothing was selected. The
	// result is emptied even then, so the old "junk" cannot be taken for a find.
	EXPECT_STREQ(s.Mid(1, 3, r), "bca");
	EXPECT_EQ(s.Mid(6, 1, r), nullptr);
	EXPECT_STREQ(r.c_str(), "");
	EXPECT_EQ(s.Mid(2, 0, r), nullptr);
	// A count that reaches past the end is cut to what is there: two characters from index 4.
	EXPECT_STREQ(s.Mid(4, 100).c_str(), "bc");
	EXPECT_STREQ(s.Left(2).c_str(), "ab");
	EXPECT_STREQ(s.Right(2).c_str(), "bc");
	EXPECT_STREQ(s.Right(50).c_str(), "abcabc");
	EXPECT_STREQ(s.Left(50).c_str(), "abcabc");

	zxStr self("abcdef");
	// Source and result are the same object, so emptying the result before reading the source
	// would leave nothing to copy.
	self.Mid(2, 2, self);
	EXPECT_STREQ(self.c_str(), "cd");
}

// ---------------------------------------------------------------------------------------
// Trimming and editing
// ---------------------------------------------------------------------------------------

TEST(zxStrEdit, Table) {
	struct Row {
		const char *what;
		const char *input;
		std::function<void(zxStr &)> op;
		const char *expected;
	};
	// The plain strip calls repeat until nothing matches, the Once forms remove a single piece:
	// "ababc" becomes "c" or "abc". Trailing whitespace includes control characters such as 0x01,
	// but 0xA0 must survive although it is negative as a signed char. StripQuotes goes by the
	// leading quote, so a closing quote alone stays. Replacing 4 dots by 5 characters each grows 9
	// to 25 characters, past the inline buffer. In "Replace with own text" the pattern points into
	// the string being rewritten. RemoveColors keeps a caret before a space or at the end.
	const std::vector<Row> rows = {
		{ "StripLeading char", "xxabcx", [](zxStr &s) { s.StripLeading('x'); }, "abcx" },
		{ "StripLeading NUL does nothing", "abc", [](zxStr &s) { s.StripLeading('\0'); }, "abc" },
		{ "StripLeading text", "ababc", [](zxStr &s) { s.StripLeading("ab"); }, "c" },
		{ "StripLeading empty text", "abc", [](zxStr &s) { s.StripLeading(""); }, "abc" },
		{ "StripLeadingOnce", "ababc", [](zxStr &s) { EXPECT_TRUE(s.StripLeadingOnce("ab")); }, "abc" },
		{ "StripTrailing char", "xabcxx", [](zxStr &s) { s.StripTrailing('x'); }, "xabc" },
		{ "StripTrailing text", "a.b.b", [](zxStr &s) { s.StripTrailing(".b"); }, "a" },
		{ "StripTrailingOnce miss", "abc", [](zxStr &s) { EXPECT_FALSE(s.StripTrailingOnce("x")); }, "abc" },
		{ "Strip both ends", "--a-b--", [](zxStr &s) { s.Strip('-'); }, "a-b" },
		{ "StripTrailingWhitespace", "abc \t\r\n\x01", [](zxStr &s) { s.StripTrailingWhitespace(); }, "abc" },
		{ "StripTrailingWhitespace keeps Latin-1", "abc\xA0", [](zxStr &s) { s.StripTrailingWhitespace(); },
		  "abc\xA0" },
		{ "StripLeadingWhitespace", " \t\nabc ", [](zxStr &s) { s.StripLeadingWhitespace(); }, "abc " },
		{ "StripQuotes both", "\"abc\"", [](zxStr &s) { s.StripQuotes(); }, "abc" },
		{ "StripQuotes leading only", "\"abc", [](zxStr &s) { s.StripQuotes(); }, "abc" },
		{ "StripQuotes lone quote", "\"", [](zxStr &s) { s.StripQuotes(); }, "" },
		{ "StripQuotes trailing only", "abc\"", [](zxStr &s) { s.StripQuotes(); }, "abc\"" },
		{ "Replace shrinking", "aaaa", [](zxStr &s) { s.Replace("aa", "b"); }, "bb" },
		{ "Replace no match", "abab", [](zxStr &s) { s.Replace("aa", "b"); }, "abab" },
		{ "Replace non-overlapping", "aaa", [](zxStr &s) { s.Replace("aa", "x"); }, "xa" },
		{ "Replace growing past inline", "a.a.a.a.a", [](zxStr &s) { s.Replace(".", "<dot>"); },
		  "a<dot>a<dot>a<dot>a<dot>a" },
		{ "Replace empty pattern", "abc", [](zxStr &s) { s.Replace("", "x"); }, "abc" },
		{ "Replace with own text", "abcabc", [](zxStr &s) { s.Replace(s.c_str() + 3, "X"); }, "XX" },
		{ "BackSlashesToSlashes", "a\\b\\c", [](zxStr &s) { s.BackSlashesToSlashes(); }, "a/b/c" },
		{ "ToLower Latin-1", "ABC\xC9z", [](zxStr &s) { s.ToLower(); }, "abc\xE9z" },
		{ "ToUpper", "abc\xE9Z", [](zxStr &s) { s.ToUpper(); }, "ABC\xC9Z" },
		{ "RemoveColors", "^1red^^x^ y^", [](zxStr &s) { s.RemoveColors(); }, "redx^ y^" },
	};
	for (const Row &row : rows) {
		zxStr s(row.input);
		row.op(s);
		EXPECT_STREQ(s.c_str(), row.expected) << row.what;
		// The text comparison stops at the terminator and would not notice a stored length that
		// was not updated, so it is checked apart.
		EXPECT_EQ(s.Length(), (int)strlen(row.expected)) << row.what;
	}
}

TEST(zxStrEdit, CharacterTests) {
	// IsNumeric checks the form alone: an optional leading '-', digits and at most one point.
	// Empty text and a lone "-" pass, so a true result does not promise that there is a digit to
	// convert.
	EXPECT_TRUE(zxStr::IsNumeric(""));
	EXPECT_TRUE(zxStr::IsNumeric("-"));
	EXPECT_TRUE(zxStr::IsNumeric("-1.5"));
	EXPECT_TRUE(zxStr::IsNumeric("12"));
	EXPECT_FALSE(zxStr::IsNumeric("1.2.3"));
	EXPECT_FALSE(zxStr::IsNumeric("1e5"));
	EXPECT_FALSE(zxStr::IsNumeric("--1"));
	EXPECT_TRUE(zxStr::HasLower("ABc"));
	EXPECT_FALSE(zxStr::HasLower("AB1"));
	EXPECT_FALSE(zxStr::HasLower(nullptr));
	EXPECT_TRUE(zxStr::HasUpper("abC"));
	EXPECT_FALSE(zxStr::HasUpper(""));
}

// ---------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------

TEST(zxStrPath, EditingTable) {
	struct Row {
		const char *what;
		const char *input;
		std::function<void(zxStr &)> op;
		const char *expected;
	};
	// A missing dot before an extension is supplied, and dots in folder names are ignored, except
	// by StripAbsoluteFileExtension, which cuts "a.b/c.tga" at the first dot and leaves "a".
	// DefaultPath puts the base in front without a separator, hence "basex"; the base must bring
	// its own slash. AppendPath does join with exactly one slash and turns backslashes around.
	// StripFilename on "/foo" drops the root slash too.
	const std::vector<Row> rows = {
		// Set / strip extensions
		{ "SetFileExtension replaces", "maps/a.map", [](zxStr &s) { s.SetFileExtension("reg"); }, "maps/a.reg" },
		{ "SetFileExtension with dot", "maps/a", [](zxStr &s) { s.SetFileExtension(".reg"); }, "maps/a.reg" },
		{ "SetFileExtension ignores folder dots", "a.b/c", [](zxStr &s) { s.SetFileExtension("x"); }, "a.b/c.x" },
		{ "StripFileExtension", "a.b/c.tga", [](zxStr &s) { s.StripFileExtension(); }, "a.b/c" },
		{ "StripFileExtension none", "a.b/c", [](zxStr &s) { s.StripFileExtension(); }, "a.b/c" },
		{ "StripAbsoluteFileExtension", "a.b/c.tga", [](zxStr &s) { s.StripAbsoluteFileExtension(); }, "a" },
		{ "DefaultFileExtension adds", "a.b/c", [](zxStr &s) { s.DefaultFileExtension("cfg"); }, "a.b/c.cfg" },
		{ "DefaultFileExtension keeps", "c.txt", [](zxStr &s) { s.DefaultFileExtension(".cfg"); }, "c.txt" },
		// Folders
		{ "DefaultPath relative", "x", [](zxStr &s) { s.DefaultPath("base"); }, "basex" },
		{ "DefaultPath absolute", "/x", [](zxStr &s) { s.DefaultPath("base"); }, "/x" },
		{ "AppendPath adds slash", "base", [](zxStr &s) { s.AppendPath("maps\\a.map"); }, "base/maps/a.map" },
		{ "AppendPath no double slash", "base/", [](zxStr &s) { s.AppendPath("/maps"); }, "base/maps" },
		{ "AppendPath to empty", "", [](zxStr &s) { s.AppendPath("/maps"); }, "maps" },
		{ "AppendPath empty text", "base", [](zxStr &s) { s.AppendPath(""); }, "base" },
		{ "AppendPath null text", "base", [](zxStr &s) { s.AppendPath(nullptr); }, "base" },
		{ "StripFilename root file", "/foo", [](zxStr &s) { s.StripFilename(); }, "" },
		{ "StripFilename", "a/b/c", [](zxStr &s) { s.StripFilename(); }, "a/b" },
		{ "StripFilename no folder", "abc", [](zxStr &s) { s.StripFilename(); }, "" },
		{ "StripPath", "a/b/c.txt", [](zxStr &s) { s.StripPath(); }, "c.txt" },
		{ "StripPath none", "c.txt", [](zxStr &s) { s.StripPath(); }, "c.txt" },
		{ "StripPath trailing slash", "a/b/", [](zxStr &s) { s.StripPath(); }, "" },
	};
	for (const Row &row : rows) {
		zxStr s(row.input);
		row.op(s);
		EXPECT_STREQ(s.c_str(), row.expected) << row.what;
		EXPECT_EQ(s.Length(), (int)strlen(row.expected)) << row.what;
	}
}

TEST(zxStrPath, ExtractTable) {
	struct Row {
		const char *input;
		const char *path;
		const char *name;
		const char *base;
		const char *extension;
	};
	// Base and extension look at different dots: "a.tar.gz" has the base "a", up to the first dot
	// of the name, and the extension "gz", after the last one. A dot in a folder does not count as
	// an extension. With a trailing slash, "dir/" is returned whole as path, name and base.
	const Row rows[] = {
		{ "models/mapobjects/model.lwo", "models/mapobjects/", "model.lwo", "model", "lwo" },
		{ "textures/a.b/c", "textures/a.b/", "c", "c", "" },
		{ "name.", "", "name.", "name", "" },
		{ "plain", "", "plain", "plain", "" },
		{ "dir/", "dir/", "dir/", "dir/", "" },
		{ "a.tar.gz", "", "a.tar.gz", "a", "gz" },
		{ "", "", "", "", "" },
	};
	for (const Row &row : rows) {
		const zxStr s(row.input);
		// The old content shows up if an extractor leaves its result untouched when there is
		// nothing to extract. The same string is passed to all four calls, so each must replace
		// what the one before wrote.
		zxStr out("stale");
		s.ExtractFilePath(out);
		EXPECT_STREQ(out.c_str(), row.path) << "path of '" << row.input << "'";
		s.ExtractFileName(out);
		EXPECT_STREQ(out.c_str(), row.name) << "name of '" << row.input << "'";
		s.ExtractFileBase(out);
		EXPECT_STREQ(out.c_str(), row.base) << "base of '" << row.input << "'";
		s.ExtractFileExtension(out);
		EXPECT_STREQ(out.c_str(), row.extension) << "extension of '" << row.input << "'";
	}
}

TEST(zxStrPath, MediaNameExtensionAndHash) {
	zxStr media;
	// The name is lowercased, its slashes are unified and it is cut at the first dot, even one
	// inside a folder: everything from ".dir" on is gone.
	zxStr::StripMediaName("Textures\\Base.dir/Wall.tga", media);
	EXPECT_STREQ(media.c_str(), "textures/base");

	EXPECT_TRUE(zxStr::CheckExtension("maps/a.MAP", ".map"));
	EXPECT_FALSE(zxStr::CheckExtension("maps/a.reg", ".map"));
	// The dot is part of the extension, so a name that merely ends in the same letters does not
	// match.
	EXPECT_FALSE(zxStr::CheckExtension("xmap", ".map"));
	EXPECT_FALSE(zxStr::CheckExtension("", ".map"));
	EXPECT_TRUE(zxStr("a.lwo").CheckExtension(".LWO"));

	// Case, slash direction and extension do not enter the hash, so both spellings of a file fall
	// into the same slot.
	EXPECT_EQ(zxStr("Maps\\Test.map").FileNameHash(), zxStr("maps/test").FileNameHash());
	EXPECT_EQ(zxStr("").FileNameHash(), 0);
	// 97 * 119 is 11543, and the low ten bits of that are 279.
	EXPECT_EQ(zxStr("a").FileNameHash(), ('a' * 119) & 1023);
	// Bytes of 0xFF are negative as signed characters and a long name builds a large sum; in both
	// cases the result must stay usable as an index from 0 to 1023.
	const char *names[] = { "models/a.lwo", "\xFF\xFF\xFF\xFF", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz" };
	for (const char *name : names) {
		const int h = zxStr(name).FileNameHash();
		EXPECT_GE(h, 0) << name;
		EXPECT_LT(h, 1024) << name;
	}
}

// ---------------------------------------------------------------------------------------
// Colours and hashes
// ---------------------------------------------------------------------------------------

TEST(zxStrColor, EscapesAndTable) {
	// An escape is a caret followed by a character other than a space. A caret at the end of the
	// text is ordinary text, which is why it has a length of 1 below.
	EXPECT_TRUE(zxStr::IsColor("^1"));
	EXPECT_TRUE(zxStr::IsColor("^^"));
	EXPECT_FALSE(zxStr::IsColor("^ "));
	EXPECT_FALSE(zxStr::IsColor("^"));
	EXPECT_FALSE(zxStr::IsColor(nullptr));
	EXPECT_EQ(zxStr::LengthWithoutColors("^1ab^7c"), 3);
	EXPECT_EQ(zxStr::LengthWithoutColors("^"), 1);
	EXPECT_EQ(zxStr::LengthWithoutColors(nullptr), 0);
	EXPECT_EQ(zxStr("^2x").LengthWithoutColors(), 1);

	// Digit characters and plain numbers are both accepted. The results fit an index made of the
	// low four bits: '1' is 49, and 49 & 15 is 1. In the same way -1 gives 15, so a negative index
	// ends up at the last entry.
	EXPECT_EQ(zxStr::ColorForIndex('1'), zxVec4(1, 0, 0, 1));
	EXPECT_EQ(zxStr::ColorForIndex('5'), zxVec4(0, 1, 1, 1));
	EXPECT_EQ(zxStr::ColorForIndex(7), zxVec4(1, 1, 1, 1));
	EXPECT_EQ(zxStr::ColorForIndex('8'), zxVec4(0.5f, 0.5f, 0.5f, 1));
	EXPECT_EQ(zxStr::ColorForIndex(15), zxVec4(0, 0, 0, 1));
	EXPECT_EQ(zxStr::ColorForIndex(-1), zxVec4(0, 0, 0, 1));
}

TEST(zxStrHash, SumsOfCharacterTimesIndexPlus119) {
	EXPECT_EQ(zxStr::Hash(""), 0);
	// 97 * 119 + 98 * 120 = 23303. The weight grows with the position, so the same letters in
	// another order give another hash.
	EXPECT_EQ(zxStr::Hash("ab"), 'a' * 119 + 'b' * 120);
	EXPECT_EQ(zxStr::Hash("abc", 2), zxStr::Hash("ab"));
	// A hash can therefore be negative and has to be masked before it serves as an array index.
	EXPECT_EQ(zxStr::Hash("\xFF"), -119); // characters are signed
	EXPECT_EQ(zxStr::IHash("AbC"), zxStr::Hash("abc"));
	EXPECT_EQ(zxStr::IHash("ABC", 2), zxStr::Hash("ab"));
	EXPECT_NE(zxStr::Hash("AbC"), zxStr::Hash("abc"));
}

// ---------------------------------------------------------------------------------------
// Bounded C strings and formatting
// ---------------------------------------------------------------------------------------

TEST_F(StrHostTest, CopynzAndAppend) {
	char buf[8];
	// The filler makes the padding check below meaningful: zeros found after "ab" must have been
	// written by Copynz.
	memset(buf, 'x', sizeof(buf));
	zxStr::Copynz(buf, "abcdefghij", sizeof(buf));
	EXPECT_STREQ(buf, "abcdefg");
	zxStr::Copynz(buf, "ab", sizeof(buf));
	for (size_t i = 2; i < sizeof(buf); i++) {
		EXPECT_EQ(buf[i], '\0') << "padding at " << i;
	}

	// A null source and a size of 0 each give one warning and leave the buffer alone, so "ab" is
	// still there afterwards.
	zxStr::Copynz(buf, nullptr, sizeof(buf));
	zxStr::Copynz(buf, "zz", 0);
	ASSERT_EQ(TestCommon().warnings.size(), 2u);
	EXPECT_EQ(TestCommon().warnings[0], "zxStr::Copynz: NULL src");
	EXPECT_EQ(TestCommon().warnings[1], "zxStr::Copynz: destsize < 1");
	EXPECT_STREQ(buf, "ab");

	// The size is that of the whole buffer, not the room left. "ab" plus "cdefgh" would need 9
	// bytes, so the last character is dropped.
	zxStr::Append(buf, sizeof(buf), "cdefgh");
	EXPECT_STREQ(buf, "abcdefg");
	// The array has 8 bytes but the call claims 4. Four characters plus the terminator do not fit
	// in that, so the text counts as overflowed before anything is added, and the error is
	// recorded and thrown.
	char over[8] = "abcd";
	EXPECT_THROW(zxStr::Append(over, 4, "x"), zxException);
	ASSERT_FALSE(TestCommon().errors.empty());
	EXPECT_EQ(TestCommon().errors.back(), "zxStr::Append: already overflowed");
}

TEST_F(StrHostTest, snPrintfWarnsOnCutAndErrorsPast31999) {
	char buf[8];
	EXPECT_EQ(zxStr::snPrintf(buf, sizeof(buf), "%d", 1234), 4);
	EXPECT_TRUE(TestCommon().warnings.empty());

	// On a cut the return value is the buffer size, neither the 7 characters written nor the 10
	// wanted; the warning names the wanted length.
	EXPECT_EQ(zxStr::snPrintf(buf, sizeof(buf), "%s", "0123456789"), 8);
	EXPECT_STREQ(buf, "0123456");
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], "zxStr::snPrintf: overflow of 10 in 8\n");

	// The limit is independent of the target: big has room for 40000 bytes, yet 32000 characters
	// raise an error while 31999 pass.
	const std::string huge(32000, 'h');
	std::vector<char> big(40000);
	EXPECT_THROW(zxStr::snPrintf(big.data(), (int)big.size(), "%s", huge.c_str()), zxException);
	EXPECT_EQ(TestCommon().errors.back(), "zxStr::snPrintf: overflowed buffer");
	const std::string fits(31999, 'f');
	EXPECT_EQ(zxStr::snPrintf(big.data(), (int)big.size(), "%s", fits.c_str()), 31999);
}

namespace {
// vsnPrintf takes a va_list, which only a variadic function can set up. The result is kept in a
// local so that va_end runs before the return.
int CallVsnPrintf(char *dest, int size, const char *fmt, ...) {
	va_list ap;
	va_start(ap, fmt);
	const int l = zxStr::vsnPrintf(dest, size, fmt, ap);
	va_end(ap);
	return l;
}
} // namespace

TEST_F(StrHostTest, vsnPrintfAndsprintfReportCutsWithMinusOne) {
	char buf[6];
	EXPECT_EQ(CallVsnPrintf(buf, sizeof(buf), "%s", "abcde"), 5);
	// A cut is reported by the return value alone, with no warning, unlike snPrintf. The buffer
	// still holds the part that fits, with its terminator.
	EXPECT_EQ(CallVsnPrintf(buf, sizeof(buf), "%s", "abcdef"), -1);
	EXPECT_STREQ(buf, "abcde");
	EXPECT_TRUE(TestCommon().warnings.empty());

	zxStr s;
	// The first argument is a zxStr, so this is the overload that writes into a string object and
	// not the one from the C library.
	EXPECT_EQ(sprintf(s, "%d-%s", 5, "x"), 3);
	EXPECT_STREQ(s.c_str(), "5-x");
	// 31998 characters are the longest result that is reported with its length; one more returns
	// -1 and the string's length is 31998.
	const std::string atLimit(31998, 'a');
	EXPECT_EQ(sprintf(s, "%s", atLimit.c_str()), 31998);
	EXPECT_EQ(s.Length(), 31998);
	const std::string past(31999, 'b');
	EXPECT_EQ(sprintf(s, "%s", past.c_str()), -1);
	EXPECT_EQ(s.Length(), 31998);
	EXPECT_TRUE(TestCommon().warnings.empty());
}

TEST(zxStrFormat, VaRingOfFourBuffers) {
	// Checked at compile time: returning a plain char * would invite callers to write into a
	// buffer that later calls share.
	static_assert(std::is_same<decltype(va("%s", "")), const char *>::value, "va hands out read-only text");
	const char *results[5];
	// A result from va stays valid through the next three calls and is overwritten by the fourth.
	// Text that must live longer has to be copied.
	for (int i = 0; i < 5; i++) {
		results[i] = va("call %d", i);
	}
	EXPECT_STREQ(results[1], "call 1");
	EXPECT_STREQ(results[4], "call 4");
	EXPECT_EQ(results[0], results[4]); // the fifth call reuses the first buffer
	EXPECT_STREQ(results[0], "call 4");
	EXPECT_NE(results[0], results[1]);
	EXPECT_NE(results[1], results[2]);
	EXPECT_NE(results[2], results[3]);

	// longer output is cut inside the buffer
	const std::string big(20000, 'v');
	const char *cut = va("%s", big.c_str());
	// The cut leaves 16383 characters and the terminator, 16384 bytes in all.
	EXPECT_EQ(strlen(cut), 16383u);
}

TEST(zxStrFormat, FormatHasNoLengthLimit) {
	EXPECT_STREQ(zxStr::Format("%s=%d", "a", 3).c_str(), "a=3");
	// The brackets add 2 to each length. The largest case is beyond what snPrintf and sprintf
	// accept above.
	for (size_t n : { (size_t)15999, (size_t)16000, (size_t)40000 }) {
		const std::string text(n, 'w');
		const zxStr s = zxStr::Format("<%s>", text.c_str());
		EXPECT_EQ(s.Length(), (int)n + 2);
		EXPECT_EQ(std::string(s.c_str()), "<" + text + ">");
	}
	char small[4];
	// The return value is the length the full text would need, as C99 defines it, not the 3
	// characters stored. A result equal to or above the buffer size means a cut.
	EXPECT_EQ(Q8_snprintfC99(small, sizeof(small), "%s", "abcdef"), 6);
	EXPECT_STREQ(small, "abc");
}

TEST(zxStrFormat, FloatArrayToString) {
	const float values[] = { 1.0f, 0.5f, 2.25f };
	// The precision is an upper limit: with 2 decimals 0.5 is not padded to "0.50", since trailing
	// zeros are stripped.
	EXPECT_STREQ(zxStr::FloatArrayToString(values, 3, 2), "1 0.5 2.25");
	const float tens[] = { 10.0f, 100.0f, -0.5f };
	EXPECT_STREQ(zxStr::FloatArrayToString(tens, 3, 3), "10 100 -0.5");
	// With precision 0 there is no decimal point to stop the stripping, and the zeros of 10 and
	// 100 must still survive.
	EXPECT_STREQ(zxStr::FloatArrayToString(tens, 2, 0), "10 100");
	EXPECT_STREQ(zxStr::FloatArrayToString(values, 0, 2), "");

	// its own ring, apart from va's
	const char *first = zxStr::FloatArrayToString(values, 1, 1);
	const char *fromVa = va("other");
	EXPECT_STREQ(first, "1");
	EXPECT_STREQ(fromVa, "other");
}

TEST(zxStrFormat, FormatNumberPadsTo11) {
	struct Row {
		int number;
		const char *expected;
	};
	// Groups after the first are padded with zeros, otherwise 1000001 would lose digits and read
	// like a smaller number. The width of 11 is a minimum: 2147483647 takes 13 characters and is
	// not cut.
	const Row rows[] = {
		{ 1234567, "  1,234,567" },
		{ 1000000, "  1,000,000" },
		{ 5, "          5" },
		{ -5, "         -5" },
		{ 0, "          0" },
		{ 1000, "      1,000" },
		{ 1000001, "  1,000,001" },
		{ 2147483647, "2,147,483,647" },
		{ 1000000000, "1,000,000,000" },
	};
	for (const Row &row : rows) {
		EXPECT_STREQ(zxStr::FormatNumber(row.number).c_str(), row.expected) << row.number;
	}
}

TEST(zxStrFormat, BestUnitAndSetUnit) {
	zxStr s;
	// The return value is the index of the chosen unit: 0 for B, 1 for KB, 2 for MB, 3 for GB.
	// 2048 / 1024 gives 2.00 at index 1.
	EXPECT_EQ(s.BestUnit("%.2f", 2048.0f, MEASURE_SIZE), 1);
	EXPECT_STREQ(s.c_str(), "2.00 KB");
	// Exactly 1024 stays in bytes; the value has to exceed 1024 to move up a unit.
	EXPECT_EQ(s.BestUnit("%.0f", 1024.0f, MEASURE_SIZE), 0);
	EXPECT_STREQ(s.c_str(), "1024 B");
	EXPECT_EQ(s.BestUnit("%.1f", 3.0f * 1048576.0f, MEASURE_BANDWIDTH), 2);
	EXPECT_STREQ(s.c_str(), "3.0 MB/s");
	EXPECT_EQ(s.BestUnit("%.1f", 2.0f * 1073741824.0f, MEASURE_SIZE), 3);
	EXPECT_STREQ(s.c_str(), "2.0 GB");
	// SetUnit takes the unit from the caller and does not look for a better one: 1048576 / 1024 is
	// shown as 1024.0 KB, not as 1 MB.
	s.SetUnit("%.1f", 1048576.0f, 1, MEASURE_SIZE);
	EXPECT_STREQ(s.c_str(), "1024.0 KB");
}

// ---------------------------------------------------------------------------------------
// Character sets
// ---------------------------------------------------------------------------------------

TEST(zxStrCharset, UTF8ToLatin1Table) {
	struct Row {
		const char *what;
		const char *input;
		char invalidChar;
		const char *expected; // null: the conversion fails
	};
	// Two kinds of trouble are kept apart. Well-formed characters above U+00FF are replaced by
	// invalidChar, or dropped if that is NUL; malformed input makes the whole conversion fail. C3
	// A9 decodes as 3 * 64 + 41 = 233, or 0xE9. Some rows sit right at the borders: E0 A0 80 is
	// U+0800, the first valid three-byte code, ED 9F BF is U+D7FF, the last before the surrogates,
	// and F4 90 80 80 would be U+110000. The literals are split before "b" because a hex escape
	// would swallow it as another digit.
	const Row rows[] = {
		{ "empty", "", '?', "" },
		{ "ASCII", "abc", '?', "abc" },
		{ "U+00E9", "\xC3\xA9", '?', "\xE9" },
		{ "U+00FF is Latin-1", "\xC3\xBF", '?', "\xFF" },
		{ "U+0080", "\xC2\x80", '?', "\x80" },
		{ "U+0100 unrepresentable", "\xC4\x80", '?', "?" },
		{ "U+07FF unrepresentable", "\xDF\xBF", '?', "?" },
		{ "three bytes", "a\xE2\x82\xAC" "b", '?', "a?b" },
		{ "four bytes", "\xF0\x9F\x98\x80", '#', "#" },
		{ "unrepresentable dropped with NUL", "a\xE2\x82\xAC" "b", '\0', "ab" },
		{ "lone continuation", "\x80", '?', nullptr },
		{ "overlong C0", "\xC0\x80", '?', nullptr },
		{ "overlong C1", "\xC1\xBF", '?', nullptr },
		{ "cut two-byte", "\xC3", '?', nullptr },
		{ "overlong E0", "\xE0\x80\x80", '?', nullptr },
		{ "E0 A0 80 is fine", "\xE0\xA0\x80", '?', "?" },
		{ "surrogate", "\xED\xA0\x80", '?', nullptr },
		{ "ED 9F BF is fine", "\xED\x9F\xBF", '?', "?" },
		{ "cut three-byte", "\xE2\x82", '?', nullptr },
		{ "overlong F0", "\xF0\x80\x80\x80", '?', nullptr },
		{ "past U+10FFFF", "\xF4\x90\x80\x80", '?', nullptr },
		{ "F5 lead", "\xF5\x80\x80\x80", '?', nullptr },
		{ "FF byte", "\xFF", '?', nullptr },
	};
	for (const Row &row : rows) {
		char out[16];
		const char *result = Q8_UTF8toISO8859_1(row.input, out, sizeof(out), row.invalidChar);
		if (!row.expected) {
			EXPECT_EQ(result, nullptr) << row.what;
		} else {
			// Success returns the caller's own buffer. ASSERT stops here otherwise, as the
			// contents of out mean nothing after a failure.
			ASSERT_EQ(result, out) << row.what;
			EXPECT_STREQ(out, row.expected) << row.what;
		}
	}
}

TEST(zxStrCharset, UTF8ToLatin1NeedsRoomForTheTerminator) {
	char out[4];
	// Three characters and the terminator fill the 4 bytes exactly. Even empty text needs one
	// byte, so a size of 0 fails.
	EXPECT_EQ(Q8_UTF8toISO8859_1("abc", out, 4, '?'), out);
	EXPECT_EQ(Q8_UTF8toISO8859_1("abcd", out, 4, '?'), nullptr);
	EXPECT_EQ(Q8_UTF8toISO8859_1("", out, 1, '?'), out);
	EXPECT_EQ(Q8_UTF8toISO8859_1("", out, 0, '?'), nullptr);
}

TEST(zxStrCharset, Latin1ToUTF8) {
	char out[8];
	// Bytes from 0x80 up become two: 0xE9 turns into C3 A9 and 0xFF into C3 BF.
	EXPECT_STREQ(Q8_ISO8859_1toUTF8("a\xE9\xFF", out, sizeof(out)), "a\xC3\xA9\xC3\xBF");
	EXPECT_EQ(Q8_ISO8859_1toUTF8("abc", out, 4), out);
	EXPECT_EQ(Q8_ISO8859_1toUTF8("abcd", out, 4), nullptr);
	EXPECT_EQ(Q8_ISO8859_1toUTF8("ab\xE9", out, 4), nullptr); // two bytes leave no room for the end
	EXPECT_EQ(Q8_ISO8859_1toUTF8("ab\xE9", out, 5), out);

	// every Latin-1 byte survives the round trip
	char latin[256];
	// Starts at 1, since 0 would end the text. The 127 ASCII bytes stay single and the other 128
	// double, so the UTF-8 form takes 383 bytes and a terminator, well within utf8.
	for (int i = 1; i < 256; i++) {
		latin[i - 1] = (char)i;
	}
	latin[255] = '\0';
	char utf8[600];
	char back[300];
	ASSERT_NE(Q8_ISO8859_1toUTF8(latin, utf8, sizeof(utf8)), nullptr);
	ASSERT_NE(Q8_UTF8toISO8859_1(utf8, back, sizeof(back), '?'), nullptr);
	EXPECT_STREQ(back, latin);
}

TEST(zxStrCharset, CountAndCutCodepoints) {
	const char *text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"; // 1 + 2 + 3 + 4 + 1 bytes
	// SIZE_MAX as the limit means up to the terminator.
	EXPECT_EQ(Q8_UTF8CountCodepoints(text, SIZE_MAX), 5u);
	EXPECT_EQ(Q8_UTF8CountCodepoints(text, 0), 0u);
	// The limit counts bytes, not characters: 3 bytes cover the one-byte 'a' and the two-byte
	// character after it.
	EXPECT_EQ(Q8_UTF8CountCodepoints(text, 3), 2u);
	EXPECT_EQ(Q8_UTF8CountCodepoints(text, 5), 2u); // the euro sign reaches past 5 bytes
	EXPECT_EQ(Q8_UTF8CountCodepoints(text, 100), 5u);
	// A sequence cut off by the end of the text still counts as one character, whereas one that
	// crosses the byte limit, as above, does not.
	EXPECT_EQ(Q8_UTF8CountCodepoints("\xE2\x82", SIZE_MAX), 1u);

	char buf[32];
	// The function writes a terminator into its argument, so it needs a writable copy and not the
	// literal.
	strcpy(buf, text);
	// The return value is the length in bytes of what remains: 1 + 2 + 3 for the first three
	// characters.
	EXPECT_EQ(Q8_UTF8CutOffAfterNCodepoints(buf, 3), 6u);
	EXPECT_STREQ(buf, "a\xC3\xA9\xE2\x82\xAC");
	EXPECT_EQ(Q8_UTF8CutOffAfterNCodepoints(buf, 10), 6u);
	// A count of 0 does not empty the text; it is left whole and its length returned, just as with
	// a count larger than the text.
	EXPECT_EQ(Q8_UTF8CutOffAfterNCodepoints(buf, 0), 6u);
	strcpy(buf, "ab\xF0\x9F");
	// The incomplete last sequence is kept and counted by the bytes actually present, 2 + 2,
	// without reading past the terminator.
	EXPECT_EQ(Q8_UTF8CutOffAfterNCodepoints(buf, 5), 4u);
	EXPECT_STREQ(buf, "ab\xF0\x9F");
}
