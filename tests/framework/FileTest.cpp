#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

namespace {

zxTestFile MakeWriter() {
	zxTestFile f;
	f.writing = true;
	return f;
}

} // namespace

TEST(zxFile, WriteFloatStringShortensBareFloatConversions) {
	struct Case {
		double value;
		const char *fmt;
		const char *out;
	};
	const Case cases[] = {
		{ 1.5, "%f", "1.5" },
		{ 2.0, "%f", "2" },
		{ 100.0, "%f", "100" },
		{ 0.25, "%g", "0.25" },
		{ 1.0 / 3.0, "%e", "0.3333333333" },
		{ 0.00000000001, "%f", "0" },
		{ -0.0, "%f", "-0" },
		{ 1.5, "%.3f", "1.500" },
		{ 1.5, "%5.1f", "  1.5" },
	};
	for (const Case &c : cases) {
		zxTestFile f = MakeWriter();
		int n = f.WriteFloatString(c.fmt, c.value);
		EXPECT_EQ(f.data, c.out) << c.fmt << " " << c.value;
		EXPECT_EQ(n, static_cast<int>(f.data.size()));
	}
	zxTestFile f = MakeWriter();
	EXPECT_EQ(f.WriteFloatString("%f %d\\n", 3.0, 7), 4);
	EXPECT_EQ(f.data, "3 7\n");
	f = MakeWriter();
	f.WriteFloatString("%s|%4i|%c|%x|%%|\\t\\v\\\\", "ab", 5, 'z', 255);
	EXPECT_EQ(f.data, "ab|   5|z|ff|%%|\t\v\\");
}

TEST(zxFile, WriteFloatStringRefusesUnknownConversionsAndEscapes) {
	zxTestFile f = MakeWriter();
	try {
		f.WriteFloatString("%F", 1.0);
		FAIL() << "no error";
	} catch (const zxException &ex) {
		EXPECT_STREQ(ex.error, "FS_WriteFloatString: invalid format %F");
	}
	try {
		f.WriteFloatString("a\\q");
		FAIL() << "no error";
	} catch (const zxException &ex) {
		EXPECT_STREQ(ex.error, "FS_WriteFloatString: unknown escape character 'q'");
	}
	// Output beyond the 4096-byte buffer is cut, never overrun.
	std::string big(5000, 'x');
	f = MakeWriter();
	EXPECT_EQ(f.WriteFloatString("%s", big.c_str()), 4095);
}

TEST(zxFile, BaseClassReadAndWriteAreFatal) {
	zxTestFile f;
	EXPECT_THROW(f.zxFile::Read(nullptr, 1), zxTestFatalError);
	EXPECT_THROW(f.zxFile::Write(nullptr, 1), zxTestFatalError);
	EXPECT_STREQ(f.zxFile::GetFullPath(), "");
	EXPECT_EQ(f.zxFile::Length(), 0);
	EXPECT_EQ(f.zxFile::Timestamp(), 0);
}
