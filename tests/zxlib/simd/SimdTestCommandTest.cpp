// The "testSIMD" command: its argument handling, its line format and its verdicts.

#include <gtest/gtest.h>

#include <cstdarg>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Str.h"
#include "zxlib/math/Simd.h"
#include "zxlib/math/Simd_Generic.h"

namespace {

// Runs the SIMD test command against a fake processor report and checks the text it prints. The
// fixture installs the fake in zxLib::sys and reinitialises zxSIMD around each test, so a test
// picks its processor by setting flags and, where it needs a vector implementation, calling
// InitProcessor afterwards. Output collects in TestCommon().printed, which the helpers split into
// lines, count by prefix or compare with an exactly rebuilt line. Further tests swap in their own
// common object or a deliberately wrong processor to watch the refresh switch and the mismatch
// mark.
class FlagSys : public zxTestSys {
public:
	int flags = CPUID_GENERIC;
	int GetProcessorId() override { return flags; }
};

// A final newline adds no empty entry, but blank lines in between are kept, so lines[0] is the
// first line printed.
std::vector<std::string> Lines(const std::string &text) {
	std::vector<std::string> lines;
	std::istringstream in(text);
	std::string line;
	while (std::getline(in, line)) {
		lines.push_back(line);
	}
	return lines;
}

int CountPrefix(const std::vector<std::string> &lines, const std::string &prefix) {
	int n = 0;
	for (const std::string &l : lines) {
		// compare clamps to the length of the line, so a line shorter than the prefix counts as no
		// match.
		n += l.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
	}
	return n;
}

// A label padded to column 48 and its clock count.
std::string Line(const std::string &label, int count) {
	// Padding uses the visible width. "   simd->Add( float + float[] ) ^1X" has 35 characters but
	// shows 33, so it gets 15 spaces and its count starts at raw index 50.
	const int visible = zxStr::LengthWithoutColors(label.c_str());
	char tail[64];
	// The clock count is fixed at 0, so a whole-line match also requires the command to report
	// zero clocks.
	snprintf(tail, sizeof(tail), "c = %4d, clcks = %5d", count, 0);
	return label + std::string(visible < 48 ? 48 - visible : 0, ' ') + tail;
}

class SIMDTestCommand : public ::testing::Test {
protected:
	FlagSys flagSys;
	zxSys *savedSys = nullptr;

	void SetUp() override {
		savedSys = zxLib::sys;
		// The fake goes in before Shutdown and Init so that both run against its flags, still
		// CPUID_GENERIC here.
		zxLib::sys = &flagSys;
		zxSIMD::Shutdown();
		zxSIMD::Init();
		TestCommon().printed.clear();
	}
	void TearDown() override {
		// Drops whatever implementation the test left in zxSIMD, so the next test does not inherit
		// it.
		zxSIMD::Shutdown();
		zxSIMD::Init();
		// flagSys is a member of the fixture, so the global pointer must be put back before the
		// fixture is destroyed.
		zxLib::sys = savedSys;
		TestCommon().printed.clear();
	}

	// Every compared line says ok and every timed line has its counts at column 48.
	static void ExpectAllOk(const std::vector<std::string> &lines) {
		for (const std::string &l : lines) {
			const size_t c = l.find("c = ");
			// find gives a raw index, which a colour escape shifts past 48, so lines holding "^"
			// are left out of the column check.
			if (c != std::string::npos && l.find("^") == std::string::npos) {
				EXPECT_EQ(c, 48u) << l;
			}
			if (l.find("simd->") != std::string::npos) {
				const size_t verdict = l.find(" ok");
				EXPECT_NE(verdict, std::string::npos) << l;
			}
			EXPECT_EQ(l.find("^1X"), std::string::npos) << l;
		}
	}
};

TEST_F(SIMDTestCommand, WithTheGenericCodeForcedSinceStartUpItComparesItWithItself) {
	// no processor-specific implementation was ever chosen
	ASSERT_EQ(zxSIMD::processor, nullptr);
	zxSIMD::Test("", 1);
	const std::vector<std::string> lines = Lines(TestCommon().printed);
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines[0], "using generic code for SIMD processing");
	EXPECT_EQ(SIMDProcessor, zxSIMD::generic) << "the command never switches the implementation";
	EXPECT_EQ(zxSIMD::processor, nullptr);
	ExpectAllOk(lines);

	const std::string text = TestCommon().printed;
	// The added newline pins the match to the end of a line; the start is not pinned.
	const auto has = [&](const std::string &line) { return text.find(line + "\n") != std::string::npos; };
	EXPECT_TRUE(has(Line("            fabs( tst )", 1)));
	EXPECT_TRUE(has(Line("     zxAngles::ToMat3()", 1)));
	EXPECT_TRUE(has(Line("generic->Add( float + float[] )", 1024)));
	EXPECT_TRUE(has(Line("   simd->Add( float + float[] ) ok", 1024)));
	EXPECT_TRUE(has(Line("generic->MulAdd( float * float[ 7] )", 7)));
	EXPECT_TRUE(has(Line("generic->Dot( float[49] * float[49] )", 49)));
	EXPECT_TRUE(has(Line("generic->CmpLT( 2, float[] >= float )", 1024)));
	EXPECT_TRUE(has(Line("generic->MatX_MultiplyVecX 6x3*3x1", 3)));
	EXPECT_TRUE(has(Line("generic->MatX_TransMultiplyMatX 4x6*4x4", 4)));
	EXPECT_TRUE(has(Line("generic->MatX_LDLTFactor 63x63", 63)));
	EXPECT_TRUE(has(Line("generic->UpSampleOGGTo44kHz( 22050, 2 )", 4096)));
	EXPECT_TRUE(has(Line("   simd->MixedSoundToSamples() ok", 4096)));
	EXPECT_TRUE(has("   simd->Memcpy() ok"));
	EXPECT_TRUE(has("   simd->Memset() ok"));
	EXPECT_TRUE(has("================= 6xN * 6x6 ==================="));
	// The testvar line must directly follow the Log16 line. If Log16 is absent, npos + 1 wraps to
	// 0, which cannot match because the output starts with "using".
	EXPECT_EQ(text.find("testvar = "), text.find("\n", text.find("zxMath::Log16( tst )")) + 1);

	EXPECT_EQ(CountPrefix(lines, "generic->MulSub( float * float["), 50);
	EXPECT_EQ(CountPrefix(lines, "generic->MatX_LowerTriangularSolveT "), 99);
	EXPECT_EQ(CountPrefix(lines, "generic->"), CountPrefix(lines, "   simd->") - 2)
		<< "Memcpy and Memset have no generic line";
	EXPECT_GE(CountPrefix(lines, "===================================="), 3);
}

TEST_F(SIMDTestCommand, TheVectorImplementationsPassEveryToleranceOfTheCommand) {
	flagSys.flags = 0x1D2;
	// SetUp initialised with the generic flags, so the new flags must be in place before this call
	// for a vector implementation to be chosen.
	zxSIMD::InitProcessor("vesk", false);
	zxSIMDProcessor *chosen = SIMDProcessor;
	TestCommon().printed.clear();

	const struct {
		const char *argument;
		const char *name;
	} cases[] = { { "s s e 2", "MMX & SSE & SSE2" },
				  { "", "MMX & SSE & SSE2" }, // the one chosen at start-up, for SSE3
				  { "SSE", "MMX & SSE" },
				  { "Sse3", "MMX & SSE & SSE2" },
				  { "mmx", "MMX" } };
	for (const auto &c : cases) {
		TestCommon().printed.clear();
		zxSIMD::Test(c.argument, 1);
		const std::vector<std::string> lines = Lines(TestCommon().printed);
		ASSERT_FALSE(lines.empty()) << c.argument;
		EXPECT_EQ(lines[0], std::string("using ") + c.name + " for SIMD processing") << c.argument;
		ExpectAllOk(lines);
		// The argument selects an implementation for that run only; the global one must be the
		// same object afterwards.
		EXPECT_EQ(SIMDProcessor, chosen);
	}
}

TEST_F(SIMDTestCommand, UnsupportedOrUnknownArgumentsPrintOneMessageAndRunNothing) {
	struct {
		int flags;
		const char *line;
		const char *printed;
	} cases[] = {
		{ 0x0D2, "testSIMD SSE3", "CPU does not support MMX & SSE & SSE2 & SSE3\n" },
		{ 0x0D2, "testSIMD s s e 3", "CPU does not support MMX & SSE & SSE2 & SSE3\n" },
		{ 0x002, "testSIMD mmx", "CPU does not support MMX\n" },
		{ 0x012, "testSIMD SSE", "CPU does not support MMX & SSE\n" },
		{ 0x152, "testSIMD sse2", "CPU does not support MMX & SSE & SSE2\n" },
		{ 0x1D2, "testSIMD avx", "invalid argument, use: MMX, SSE, SSE2, SSE3\n" },
	};
	for (const auto &c : cases) {
		flagSys.flags = c.flags;
		TestCommon().printed.clear();
		// Going through Test_f covers the argument parsing too: "s s e 3" arrives as separate
		// words and must still mean SSE3.
		zxSIMD::Test_f(zxCmdArgs(c.line, false));
		// Comparing the whole output, not a part of it, is what shows that no test ran after the
		// message.
		EXPECT_EQ(TestCommon().printed, c.printed) << c.line;
	}
}

// Records the refresh switch and counts the prints made while it is off.
class RefreshCommon : public zxTestCommon {
public:
	std::vector<bool> switches;
	bool refresh = false;
	int printsWithoutRefresh = 0;

	void SetRefreshOnPrint(bool enable) override {
		switches.push_back(enable);
		refresh = enable;
	}
	void VPrintf(const char *fmt, va_list arg) override {
		// refresh starts false, so a line printed before the first switch is counted as well.
		printsWithoutRefresh += refresh ? 0 : 1;
		zxTestCommon::VPrintf(fmt, arg);
	}
};

TEST_F(SIMDTestCommand, EveryLineOfARunIsPrintedWithRefreshOn) {
	flagSys.flags = 0x1D2;
	zxSIMD::InitProcessor("vesk", false);
	RefreshCommon refreshCommon;
	zxCommon *savedCommon = zxLib::common;
	zxLib::common = &refreshCommon;

	zxSIMD::Test("sse", 1);
	const std::vector<bool> onThenOff = { true, false };
	EXPECT_EQ(refreshCommon.switches, onThenOff);
	EXPECT_EQ(refreshCommon.printsWithoutRefresh, 0);
	// 35 is the length of the expected text, so only the start of the output is compared.
	EXPECT_EQ(refreshCommon.printed.compare(0, 35, "using MMX & SSE for SIMD processing"), 0);

	// a refused argument prints its message and never switches
	refreshCommon.switches.clear();
	refreshCommon.printed.clear();
	// Changed without another InitProcessor, so the refusal depends on the command asking for the
	// processor flags when it runs, not on those seen at initialisation.
	flagSys.flags = 0x0D2;
	zxSIMD::Test("sse3", 1);
	EXPECT_TRUE(refreshCommon.switches.empty());
	EXPECT_EQ(refreshCommon.printed, "CPU does not support MMX & SSE & SSE2 & SSE3\n");

	// refreshCommon is a local, so the global must stop pointing at it before the test returns.
	// The checks above are EXPECTs, which do not return early and skip this.
	zxLib::common = savedCommon;
}

// Gets one element wrong in one operation.
class BrokenAdd : public zxSIMD_Generic {
public:
	using zxSIMD_Generic::Add;
	void Add(float *dst, const float constant, const float *src, const int count) override {
		zxSIMD_Generic::Add(dst, constant, src, count);
		// Guards the write to element 100 and leaves runs of 100 elements or fewer correct, so
		// only the 1024-element comparison fails.
		if (count > 100) {
			dst[100] += 0.5f;
		}
	}
};

TEST_F(SIMDTestCommand, AMismatchShowsARedXAndTheRunGoesOn) {
	// SetUp left this pointer null, so the assignment replaces no existing object.
	zxSIMD::processor = new BrokenAdd; // owned by zxSIMD from here
	zxSIMD::Test("", 1);
	const std::string text = TestCommon().printed;
	// the colour escape does not count towards the padding
	EXPECT_NE(text.find(Line("   simd->Add( float + float[] ) ^1X", 1024) + "\n"), std::string::npos)
		<< text.substr(0, 3000);
	EXPECT_NE(text.find(Line("   simd->Add( float[] + float[] ) ok", 1024) + "\n"), std::string::npos);
	EXPECT_NE(text.find("   simd->MixedSoundToSamples() ok"), std::string::npos);
	size_t x = 0;
	int marks = 0;
	while ((x = text.find("^1X", x)) != std::string::npos) {
		marks++;
		// Steps past the start of the match just found; without it find would return the same
		// position forever.
		x++;
	}
	// One mark in total shows that the array form of Add and every later operation still compare
	// as equal.
	EXPECT_EQ(marks, 1);
}

} // namespace
