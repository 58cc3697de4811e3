/*
 * Exercises the library's host forwarders, exception text, assertions, byte-order helpers, colour
 * packing and six-bit packing against fixed expected values. Forwarded text ends up in the
 * recording hosts, where the tests read it back; errors come back as exceptions. Tests that touch
 * those hosts share a fixture that empties the records first, since the hosts outlive each test.
 * The byte-order values hold on a little-endian machine.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "tests/support/TestHost.h"
#include "zxlib/Lib.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Vector.h"

namespace {

// The recording hosts are shared by the whole test program, so the records are emptied before each
// test; without that, the exact counts and texts below would include what earlier tests left.
class LibHostTest : public ::testing::Test {
protected:
	void SetUp() override {
		TestCommon().Reset();
		TestSys().debugPrinted.clear();
	}
	void TearDown() override { TestCommon().Reset(); }
};

// A signal handler may portably write only a few kinds of object, and volatile sig_atomic_t is one
// of them.
volatile sig_atomic_t trapsSeen = 0;
void OnTrap(int) {
	trapsSeen = trapsSeen + 1;
}

} // namespace

TEST(zxException, CutsLongMessagesTo1023Characters) {
	std::string text(3000, 'x');
	zxException ex(text.c_str());
	// Building a std::string from the array stops at the terminating zero, so this also proves
	// that the cut text is terminated.
	EXPECT_EQ(std::string(ex.error), std::string(1023, 'x'));
}

// ---------------------------------------------------------------------------------------
// Forwarders
// ---------------------------------------------------------------------------------------

TEST_F(LibHostTest, ForwardersCutAt1023AndNeverReadTheTextAsAFormat) {
	const std::string longText(2000, 'w');
	zxLib::Warning("%s", longText.c_str());
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], std::string(1023, 'w'));

	// the formatted text holds "%d"; it must reach the host as those characters
	zxLib::Warning("%s", "100%d done %s");
	// The arguments join to "50%d". A second formatting pass over that text would look for an
	// integer argument that nobody passed.
	zxLib::DWarning("%s%s", "50", "%d");
	ASSERT_EQ(TestCommon().warnings.size(), 2u);
	EXPECT_EQ(TestCommon().warnings[1], "100%d done %s");
	ASSERT_EQ(TestCommon().dwarnings.size(), 1u);
	EXPECT_EQ(TestCommon().dwarnings[0], "50%d");

	try {
		zxLib::Error("bad %s: %s", "data", longText.c_str());
		FAIL() << "Error returned";
	} catch (const zxException &ex) {
		EXPECT_EQ(strlen(ex.error), 1023u);
		// The prefix takes 10 characters, so 1013 of the 2000 w's fit behind it before the cut.
		EXPECT_EQ(std::string(ex.error, 10), "bad data: ");
	}
	// A fatal error arrives as the host's own exception type, not as zxException, so it needs a
	// separate catch.
	try {
		zxLib::FatalError("%s", "95%d");
		FAIL() << "FatalError returned";
	} catch (const zxTestFatalError &fatal) {
		EXPECT_EQ(fatal.message, "95%d");
	}
}

TEST_F(LibHostTest, ConditionalForwarders) {
	zxLib::WarningIf(false, "no");
	zxLib::DWarningIf(false, "no");
	zxLib::PrintfIf(false, "no");
	EXPECT_TRUE(TestCommon().warnings.empty());
	EXPECT_TRUE(TestCommon().dwarnings.empty());
	EXPECT_TRUE(TestCommon().printed.empty());

	zxLib::WarningIf(true, "w%d", 1);
	zxLib::DWarningIf(true, "d%d", 2);
	zxLib::PrintfIf(true, "p%d ", 3);
	zxLib::Printf("%s=%d", "x", 4);
	EXPECT_EQ(TestCommon().warnings, std::vector<std::string>{ "w1" });
	EXPECT_EQ(TestCommon().dwarnings, std::vector<std::string>{ "d2" });
	// The recording host also puts a warning into the printed text, with a prefix and a line
	// break. The DWarning text leaves no trace there, and the two Printf texts follow without
	// separators.
	EXPECT_EQ(TestCommon().printed, "WARNING: w1\np3 x=4");
}

TEST_F(LibHostTest, PrintfBeforeTheHostsAreSetDropsTheText) {
	// The host pointer is put back before the check, so the tests that follow find their host
	// again.
	zxCommon *saved = zxLib::common;
	zxLib::common = nullptr;
	zxLib::Printf("dropped %d", 1);
	zxLib::common = saved;
	EXPECT_TRUE(TestCommon().printed.empty());
}

TEST_F(LibHostTest, AssertFailedPrintsThroughSysAndRaisesTrap) {
	// The handler has to be in place before the call: the default action of SIGTRAP ends the
	// process. With it installed, AssertFailed returns and the test can read what was printed.
	void (*previous)(int) = signal(SIGTRAP, OnTrap);
	trapsSeen = 0;
	AssertFailed("file.cpp", 42, "x > 0");
	signal(SIGTRAP, previous);
	EXPECT_EQ(trapsSeen, 1);
	EXPECT_EQ(TestSys().debugPrinted, "\n\nASSERTION FAILED!\nfile.cpp(42): 'x > 0'\n");
}

// The tests run with the checks compiled in: a failed one ends the test program with the
// check's file, line and expression.
TEST(zxAssertUnderTest, AFailedCheckEndsTheProgramWithItsText) {
#if defined(NDEBUG) && !defined(ZX_ASSERTIONS)
	GTEST_SKIP() << "checks are compiled out of this build";
#else
	// In this style the death test starts the test program afresh for the child instead of only
	// forking it, which is slower; hence the switch back to "fast" at the end.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	zxList<int> list;
	list.Append(1);
	// The list holds one element, so index 1 equals num and breaks the upper bound. The pattern
	// leaves the leading directory and the line number open, so edits to List.h don't break the
	// test.
	EXPECT_DEATH(list[1], "\n\nASSERTION FAILED!\n.*zxlib/containers/List\\.h\\([0-9]+\\): 'index >= 0 && index < num'\n");
	GTEST_FLAG_SET(death_test_style, "fast");
#endif
}

// ---------------------------------------------------------------------------------------
// Byte order
// ---------------------------------------------------------------------------------------

TEST(zxLibByteOrder, SwapsOnALittleEndianHost) {
	EXPECT_FALSE(Swap_IsBigEndian());
	EXPECT_EQ(BigShort((short)0x1234), (short)0x3412);
	// The high bit makes the input negative as a short; the swap must not let the sign spread into
	// the other byte.
	EXPECT_EQ(BigShort((short)0x80FF), (short)0xFF80);
	EXPECT_EQ(LittleShort((short)0x1234), (short)0x1234);
	EXPECT_EQ(BigInt(0x01020304), 0x04030201);
	EXPECT_EQ(BigInt((int)0x80000001u), (int)0x01000080u);
	EXPECT_EQ(LittleInt(0x01020304), 0x01020304);

	const float f = 1.0f; // 0x3F800000
	const float swapped = BigFloat(f);
	// memcpy reads the float's bits without breaking the aliasing rules. Bytes 3F 80 00 00
	// reversed are 00 00 80 3F, a tiny subnormal number, so the bits are compared and not a
	// decimal value.
	uint32_t bits;
	memcpy(&bits, &swapped, sizeof(bits));
	EXPECT_EQ(bits, 0x0000803Fu);
	EXPECT_EQ(BigFloat(swapped), f);
	EXPECT_EQ(LittleFloat(f), f);
}

TEST(zxLibByteOrder, RevBytes) {
	int32_t ints[3] = { 0x01020304, 0x01020304, 0x01020304 };
	// The arguments after the pointer are the element size in bytes and the number of elements.
	BigRevBytes(ints, 4, 3);
	for (int32_t v : ints) {
		EXPECT_EQ(v, 0x04030201);
	}

	uint16_t shorts[3] = { 0x1122, 0x3344, 0x5566 };
	BigRevBytes(shorts, 2, 3);
	EXPECT_EQ(shorts[0], 0x2211);
	EXPECT_EQ(shorts[1], 0x4433);
	EXPECT_EQ(shorts[2], 0x6655);

	unsigned char odd[7] = { 1, 2, 3, 4, 5, 6, 7 };
	BigRevBytes(odd, 3, 2); // the seventh byte is outside both elements
	const unsigned char oddExpected[7] = { 3, 2, 1, 6, 5, 4, 7 };
	EXPECT_EQ(memcmp(odd, oddExpected, sizeof(odd)), 0);

	int32_t untouched[2] = { 0x01020304, 0x05060708 };
	BigRevBytes(untouched, 4, 0);
	EXPECT_EQ(untouched[0], 0x01020304);
	// On this host the Little variants have nothing to swap, so both values must stay as they
	// were.
	LittleRevBytes(untouched, 4, 2);
	LittleBitField(untouched, 8);
	EXPECT_EQ(untouched[0], 0x01020304);
	EXPECT_EQ(untouched[1], 0x05060708);
}

// ---------------------------------------------------------------------------------------
// Colours and six-bit packing
// ---------------------------------------------------------------------------------------

TEST(zxLibColor, PackColor) {
	EXPECT_EQ(PackColor(colorWhite), 0xFFFFFFFFu);
	EXPECT_EQ(PackColor(colorBlack), 0xFF000000u);
	// Channels are scaled by 255 and truncated, not rounded: 0.5 gives 127.5, stored as 127, or
	// 0x7F. The first component lands in the lowest byte.
	EXPECT_EQ(PackColor(zxVec4(0.5f, 0.5f, 0.5f, 1.0f)), 0xFF7F7F7Fu);
	// A negative channel becomes 0 and doesn't wrap: -0.25 scales to -63.75, whose low byte would
	// otherwise be 193.
	EXPECT_EQ(PackColor(zxVec4(-0.25f, 1.0f, 0.0f, 0.0f)), 0x0000FF00u);
	EXPECT_EQ(PackColor(zxVec4(1.5f, 0.0f, 0.0f, 0.0f)), 126u); // 382 & 255, not clamped
	EXPECT_EQ(PackColor(zxVec4(-0.0f, 0.0f, 0.0f, 0.0f)), 0u);
	EXPECT_EQ(PackColor(zxVec4(0.0f, 0.0f, 0.0f, -1.0f)), 0u);
	EXPECT_EQ(PackColor(zxVec4(0.1f, 0.2f, 0.3f, 0.4f)), 0x664C3319u); // 25, 51, 76, 102
	// outside int range: the byte is 0 and nothing undefined happens
	EXPECT_EQ(PackColor(zxVec4(1e30f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f)), 0u);

	// The three-component form leaves the top byte 0, where an opaque four-component colour has
	// 0xFF.
	EXPECT_EQ(PackColor(zxVec3(1.0f, 0.5f, 0.0f)), 0x00007FFFu);
	EXPECT_EQ(PackColor(zxVec3(1.0f, 1.0f, 1.0f)), 0x00FFFFFFu);
}

TEST(zxLibColor, UnpackColor) {
	const float scale = 1.0f / 255.0f;
	zxVec4 c4(9, 9, 9, 9);
	UnpackColor(0xFF7F7F7Fu, c4);
	// Exact comparison works because the expected value is formed by the same multiplication with
	// 1/255.
	EXPECT_EQ(c4.x, 127 * scale);
	EXPECT_FLOAT_EQ(c4.x, 0.49803925f);
	EXPECT_EQ(c4.y, c4.x);
	EXPECT_EQ(c4.z, c4.x);
	EXPECT_EQ(c4.w, 1.0f);

	// Four different bytes show which component each one goes to; x takes the lowest.
	UnpackColor(0x80402010u, c4);
	EXPECT_EQ(c4.x, 0x10 * scale);
	EXPECT_EQ(c4.y, 0x20 * scale);
	EXPECT_EQ(c4.z, 0x40 * scale);
	EXPECT_EQ(c4.w, 0x80 * scale);

	zxVec3 c3(9, 9, 9);
	UnpackColor(0xAB00FF00u, c3); // the top byte is ignored
	EXPECT_EQ(c3.x, 0.0f);
	EXPECT_EQ(c3.y, 1.0f);
	EXPECT_EQ(c3.z, 0.0f);
}

TEST(zxLibColor, NamedConstants) {
	EXPECT_EQ(colorOrange, zxVec4(1.0f, 0.5f, 0.0f, 1.0f));
	EXPECT_EQ(colorPink, zxVec4(0.73f, 0.4f, 0.48f, 1.0f));
	EXPECT_EQ(colorBrown, zxVec4(0.4f, 0.35f, 0.08f, 1.0f));
	EXPECT_EQ(colorDkGrey, zxVec4(0.25f, 0.25f, 0.25f, 1.0f));
	EXPECT_EQ(colorCyan, zxVec4(0.0f, 1.0f, 1.0f, 1.0f));
}

TEST(zxLibSixtets, PackAndUnpack) {
	unsigned char out[4];
	SixtetsForInt(out, 0x00FFFFFF);
	for (unsigned char b : out) {
		EXPECT_EQ(b, 63);
	}
	EXPECT_EQ(IntForSixtets(out), 0x00FFFFFF);

	// The low byte comes first, split from its top bits down. 0x56 gives 0x56 >> 2 = 0x15; its
	// last two bits and the high half of 0x34 give 0x23; the low half of 0x34 and the top two bits
	// of 0x12 give 0x10; the rest is 0x12.
	SixtetsForInt(out, 0x123456);
	EXPECT_EQ(out[0], 0x15);
	EXPECT_EQ(out[1], 0x23);
	EXPECT_EQ(out[2], 0x10);
	EXPECT_EQ(out[3], 0x12);

	// the top byte never changes the output; every 24-bit value comes back
	const int samples[] = { 0, 1, 0x3F, 0x40, 0xC0, 0x0100, 0x0F0F0F, 0x800000, 0xABCDEF };
	for (int v : samples) {
		unsigned char plain[4];
		unsigned char topped[4];
		SixtetsForInt(plain, v);
		SixtetsForInt(topped, v | (int)0xA5000000u);
		EXPECT_EQ(memcmp(plain, topped, 4), 0) << std::hex << v;
		for (unsigned char b : plain) {
			EXPECT_LT(b, 64) << std::hex << v;
		}
		EXPECT_EQ(IntForSixtets(plain), v) << std::hex << v;
	}

	// each result byte is kept to 8 bits; bits 24-31 stay 0
	unsigned char wide[4] = { 0xFF, 0xFF, 0xFF, 0xFF };
	EXPECT_EQ(IntForSixtets(wide), 0x00FFFFFF);
}
