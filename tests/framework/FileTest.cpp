/*
 * Checks the zxFile interface and its memory and bit message implementations by writing values,
 * comparing the resulting bytes, and reading them back. A typical test fills a memory file,
 * inspects Contents or GetDataPtr, then calls MakeReadOnly before it reads. Expected failures run
 * through ErrorOf, which turns a thrown error into text that can be compared exactly. The typed
 * values are also compared with bytes packed by an external Python process, so that test needs
 * python3 on the path. The tests share no file objects, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "framework/File.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/BitMsg.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

namespace {

// Runs f and returns the text of the error it throws. A call that completes yields an empty
// string, so comparing with a non-empty message also fails when no error was raised. Exceptions of
// other types pass through to the test framework.
std::string ErrorOf(const std::function<void()> &f) {
	try {
		f();
	} catch (const zxTestFatalError &e) {
		return e.message;
	} catch (const zxException &e) {
		return e.error;
	}
	return "";
}

// What Python's struct module packs for a format and values.
std::string PythonPack(const std::string &expression) {
	// The expression ends up inside a double-quoted shell argument, so its Python strings must use
	// single quotes. A double quote, dollar sign or backtick in it would be interpreted by the
	// shell.
	const std::string cmd = "python3 -c \"import struct,sys; sys.stdout.buffer.write(" + expression + ")\"";
	FILE *p = popen(cmd.c_str(), "r");
	std::string out;
	char buf[256];
	size_t n;
	// Appending by count keeps zero bytes, which packed integers and floats contain.
	while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
		out.append(buf, n);
	}
	pclose(p);
	return out;
}

} // namespace

TEST(zxFile, WriteFloatStringShortensBareFloatConversions) {
	struct Case {
		double value;
		const char *fmt;
		const char *out;
	};
	// A bare conversion prints up to ten decimals and then drops trailing zeros and a trailing
	// point, whichever of f, g or e is used. So 1e-11 becomes 0.0000000000 and then 0, while
	// negative zero keeps its sign. An explicit width or precision turns the shortening off, as
	// 1.500 shows.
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
		zxTestMemoryFile f;
		int n = f.WriteFloatString(c.fmt, c.value);
		EXPECT_EQ(f.Contents(), c.out) << c.fmt << " " << c.value;
		EXPECT_EQ(n, static_cast<int>(f.Contents().size()));
	}
	zxTestMemoryFile f;
	// The doubled backslash hands the function two characters, a backslash and an n, which it
	// converts to one newline itself. The count is therefore 4: '3', space, '7' and newline.
	EXPECT_EQ(f.WriteFloatString("%f %d\\n", 3.0, 7), 4);
	EXPECT_EQ(f.Contents(), "3 7\n");
	zxTestMemoryFile g;
	g.WriteFloatString("%s|%4i|%c|%x|%%|\\t\\v\\\\", "ab", 5, 'z', 255);
	// Unlike in printf, %% comes out as both percent signs.
	EXPECT_EQ(g.Contents(), "ab|   5|z|ff|%%|\t\v\\");
}

TEST(zxFile, WriteFloatStringRefusesUnknownConversionsAndEscapes) {
	zxTestMemoryFile f;
	EXPECT_EQ(ErrorOf([&] { f.WriteFloatString("%F", 1.0); }), "FS_WriteFloatString: invalid format %F");
	EXPECT_EQ(ErrorOf([&] { f.WriteFloatString("a\\q"); }), "FS_WriteFloatString: unknown escape character 'q'");
	// Output beyond the 4096-byte buffer is cut, never overrun.
	std::string big(5000, 'x');
	zxTestMemoryFile g;
	// 4095 is the buffer size less one byte for the terminator.
	EXPECT_EQ(g.WriteFloatString("%s", big.c_str()), 4095);
}

TEST(zxFile, BaseClassReadAndWriteAreFatal) {
	zxFile f;
	EXPECT_EQ(ErrorOf([&] { f.Read(nullptr, 1); }), "zxFile::Read: cannot read from zxFile");
	EXPECT_EQ(ErrorOf([&] { f.Write(nullptr, 1); }), "zxFile::Write: cannot write to zxFile");
	EXPECT_STREQ(f.GetFullPath(), "");
	EXPECT_EQ(f.Length(), 0);
	EXPECT_EQ(f.Timestamp(), 0);
	EXPECT_EQ(f.Seek(0, FS_SEEK_SET), -1);
}

TEST(zxFile, TypedValuesAreLittleEndianAsPythonPacksThem) {
	zxTestMemoryFile f;
	f.WriteInt(-2);
	f.WriteUnsignedInt(0xdeadbeef);
	f.WriteShort(-3);
	f.WriteUnsignedShort(65000);
	f.WriteChar('a');
	f.WriteUnsignedChar(200);
	f.WriteFloat(1.25f);
	f.WriteBool(true);
	f.WriteBool(false);
	f.WriteString("hey");
	f.WriteVec2(zxVec2(1, 2));
	f.WriteVec3(zxVec3(3, 4, 5));
	f.WriteVec4(zxVec4(6, 7, 8, 9));
	f.WriteVec6(zxVec6(1, 2, 3, 4, 5, 6));
	f.WriteMat3(zxMat3(1, 2, 3, 4, 5, 6, 7, 8, 9));
	// The '<' selects little-endian order and removes alignment padding. The string appears as a
	// 4-byte length, 3, followed by its bytes with no terminator.
	EXPECT_EQ(f.Contents(), PythonPack("struct.pack('<iIhHcBf??i3s2f3f4f6f9f', -2, 0xdeadbeef, -3, 65000, b'a', 200, "
									   "1.25, True, False, 3, b'hey', 1,2, 3,4,5, 6,7,8,9, 1,2,3,4,5,6, "
									   "1,2,3,4,5,6,7,8,9)"));

	// The stream carries no type tags, so the reads below must follow the order of the writes
	// above.
	f.MakeReadOnly();
	int i;
	unsigned int u;
	short s;
	unsigned short us;
	char c;
	unsigned char uc;
	float fl;
	bool b1, b2;
	zxStr str;
	zxVec2 v2;
	zxVec3 v3;
	zxVec4 v4;
	zxVec6 v6;
	zxMat3 m;
	EXPECT_EQ(f.ReadInt(i), 4);
	f.ReadUnsignedInt(u);
	f.ReadShort(s);
	f.ReadUnsignedShort(us);
	f.ReadChar(c);
	f.ReadUnsignedChar(uc);
	f.ReadFloat(fl);
	f.ReadBool(b1);
	f.ReadBool(b2);
	// The result counts the text only, not the four bytes of its length prefix.
	EXPECT_EQ(f.ReadString(str), 3);
	f.ReadVec2(v2);
	f.ReadVec3(v3);
	f.ReadVec4(v4);
	f.ReadVec6(v6);
	EXPECT_EQ(f.ReadMat3(m), 36);
	EXPECT_EQ(i, -2);
	EXPECT_EQ(u, 0xdeadbeefu);
	EXPECT_EQ(s, -3);
	EXPECT_EQ(us, 65000);
	EXPECT_EQ(c, 'a');
	EXPECT_EQ(uc, 200);
	EXPECT_EQ(fl, 1.25f);
	EXPECT_TRUE(b1);
	EXPECT_FALSE(b2);
	EXPECT_STREQ(str.c_str(), "hey");
	EXPECT_EQ(v2, zxVec2(1, 2));
	EXPECT_EQ(v3, zxVec3(3, 4, 5));
	EXPECT_EQ(v4, zxVec4(6, 7, 8, 9));
	EXPECT_EQ(v6[5], 6);
	EXPECT_EQ(m[2][2], 9);
	// Any non-zero byte reads as true.
	zxTestMemoryFile seven("b", std::string(1, '\7'));
	bool b = false;
	seven.ReadBool(b);
	EXPECT_TRUE(b);
}

TEST(zxFile, ReadStringLengths) {
	// A null text means the expected string is everything after the 4-byte prefix.
	struct Case {
		std::string bytes;
		int result;
		const char *text;
	};
	auto withLength = [](int n, const std::string &rest) { return std::string(reinterpret_cast<char *>(&n), 4) + rest; };
	const Case cases[] = {
		{ withLength(-1, "abc"), 0, "unchanged" },
		// A short read ends the string at what was read: a length that claims more than the
		// file holds gets no string of that size.
		{ withLength(5, "abc"), 3, "abc" },
		{ withLength(1 << 20, "abc"), 3, "abc" },
		{ withLength(9000, std::string(5000, 'z')), 5000, nullptr },
		{ withLength(0, ""), 0, "" },
		// A corrupt length beyond the bound reads nothing, however much data follows.
		{ withLength((1 << 20) + 1, std::string(64, 'x')), 0, "unchanged" },
		{ withLength(0x7fffffff, "x"), 0, "unchanged" },
	};
	for (const Case &c : cases) {
		zxTestMemoryFile f("s", c.bytes);
		// The preset text tells a rejected length, which leaves the string alone, from a length of
		// 0, which empties it.
		zxStr s = "unchanged";
		EXPECT_EQ(f.ReadString(s), c.result);
		EXPECT_EQ(std::string(s.c_str()), c.text ? c.text : c.bytes.substr(4));
	}
	// The largest string, read over many pieces, comes whole and in order.
	std::string big(1 << 20, 'y');
	for (size_t i = 0; i < big.size(); i++) {
		// The pattern repeats every 23 bytes, which does not divide a power of two, so pieces of
		// such a size that were swapped or repeated would show. Its zero bytes also prove that the
		// text is not cut at the first terminator.
		big[i] = static_cast<char>(i % 23 ? 'a' + i % 23 : '\0');
	}
	zxTestMemoryFile f("s", withLength(1 << 20, big));
	zxStr s;
	EXPECT_EQ(f.ReadString(s), 1 << 20);
	// This must stop the test on a mismatch, because memcmp below reads big.size() bytes from s.
	ASSERT_EQ(s.Length(), 1 << 20);
	EXPECT_TRUE(memcmp(s.c_str(), big.data(), big.size()) == 0);
}

TEST(zxFile, TokensAndLines) {
	// Leading blanks are skipped, and a token ended by the end of the file still counts as a
	// success; only the next call returns false.
	zxTestMemoryFile words("w", "  ab\tcd");
	zxStr t;
	EXPECT_TRUE(words.ReadToken(t));
	EXPECT_STREQ(t.c_str(), "ab");
	EXPECT_TRUE(words.ReadToken(t));
	EXPECT_STREQ(t.c_str(), "cd");
	EXPECT_FALSE(words.ReadToken(t));

	// Both line ends are accepted and stripped. An empty line returns true with empty text, so
	// callers must use the result, not the text, to detect the end.
	zxTestMemoryFile lines("l", "x\r\n\ny");
	EXPECT_TRUE(lines.ReadLine(t));
	EXPECT_STREQ(t.c_str(), "x");
	EXPECT_TRUE(lines.ReadLine(t));
	EXPECT_STREQ(t.c_str(), "");
	EXPECT_TRUE(lines.ReadLine(t));
	EXPECT_STREQ(t.c_str(), "y");
	EXPECT_FALSE(lines.ReadLine(t));
}

TEST(zxFile, PrintfWritesDosLineEnds) {
	zxTestMemoryFile f;
	// Printf counts the added carriage return, giving 4, whereas VPrintf below writes the newline
	// unchanged and returns 3.
	EXPECT_EQ(f.Printf("a\nb"), 4);
	EXPECT_EQ(f.Contents(), "a\r\nb");
	zxTestMemoryFile g;
	auto vprintf = [&](const char *fmt, ...) {
		va_list args;
		va_start(args, fmt);
		int n = g.VPrintf(fmt, args);
		va_end(args);
		return n;
	};
	EXPECT_EQ(vprintf("a\n%s", "b"), 3);
	EXPECT_EQ(g.Contents(), "a\nb");
	// Long text is cut at the buffer, never overrun.
	std::string big(5000, 'z');
	zxTestMemoryFile h;
	EXPECT_EQ(h.Printf("%s", big.c_str()), 4095);
}

TEST(zxFile_Memory, FixedBufferHoldsOneByteLessThanItsSize) {
	char buf[8];
	zxFile_Memory f("fixed", buf, sizeof(buf));
	// Seven characters and the terminator fill all eight bytes, so one more character is fatal.
	EXPECT_EQ(f.Write("1234567", 7), 7);
	EXPECT_STREQ(buf, "1234567");
	EXPECT_EQ(ErrorOf([&] { f.Write("8", 1); }), "zxFile_Memory::Write: exceeded maximum size 8");
}

TEST(zxFile_Memory, GrowsKeepingDataAndTerminator) {
	zxFile_Memory f("grow");
	std::string expected;
	// The pieces add up to 13890 bytes, written in small steps so that growth happens between
	// writes.
	for (int i = 0; i < 3000; i++) {
		const std::string piece = std::to_string(i) + ",";
		ASSERT_EQ(f.Write(piece.data(), static_cast<int>(piece.size())), static_cast<int>(piece.size()));
		expected += piece;
		ASSERT_EQ(f.GetDataPtr()[f.Length()], '\0');
	}
	// One write larger than the growth step at once.
	const std::string block(40000, 'q');
	f.Write(block.data(), static_cast<int>(block.size()));
	expected += block;
	EXPECT_EQ(std::string(f.GetDataPtr(), f.Length()), expected);
	EXPECT_EQ(f.GetDataPtr()[f.Length()], '\0');

	// Overwriting in the middle keeps the length.
	f.Seek(0, FS_SEEK_SET);
	f.Write("ZZ", 2);
	EXPECT_EQ(f.Length(), static_cast<int>(expected.size()));
	// Reading "ZZ" next shows that the position returns to the start, since the write above had
	// moved it past those two bytes.
	f.MakeReadOnly();
	char two[3] = {};
	EXPECT_EQ(f.Read(two, 2), 2);
	EXPECT_STREQ(two, "ZZ");
	f.Clear(false);
	EXPECT_EQ(f.Length(), 0);
	f.Clear();
	EXPECT_EQ(f.GetDataPtr(), nullptr);
}

TEST(zxFile_Memory, SeeksClampAtBothEnds) {
	const std::string data = "0123456789abcdefghij";
	zxFile_Memory f("seek", data.c_str(), static_cast<int>(data.size()));
	// Offsets from the end count backwards: 20 - 10 gives position 10.
	EXPECT_EQ(f.Seek(10, FS_SEEK_END), 0);
	EXPECT_EQ(f.Tell(), 10);
	// 10 - 11 would be -1, so the position is clamped to 0 and the call returns -1. The position
	// has still moved, despite the failure result.
	EXPECT_EQ(f.Seek(-11, FS_SEEK_CUR), -1);
	EXPECT_EQ(f.Tell(), 0);
	EXPECT_EQ(f.Seek(21, FS_SEEK_SET), -1);
	EXPECT_EQ(f.Tell(), 20);
	char c;
	EXPECT_EQ(f.Read(&c, 1), 0);
	EXPECT_EQ(f.Seek(5, FS_SEEK_SET), 0);
	char buf[64];
	// A read past the end is shortened to what is left, 20 - 5 = 15 bytes.
	EXPECT_EQ(f.Read(buf, sizeof(buf)), 15);
	EXPECT_EQ(ErrorOf([&] { f.Seek(0, static_cast<fsOrigin_t>(7)); }), "zxFile_Memory::Seek: bad origin for seek\n");
}

TEST(zxFile_Memory, ModeMisuseIsFatal) {
	zxFile_Memory writer("w");
	char c;
	EXPECT_EQ(ErrorOf([&] { writer.Read(&c, 1); }), "zxFile_Memory::Read: w not opened in read mode");
	const char data[] = "r";
	// The pointer's constness picks the mode: const data opens for reading, while the writable
	// buffer in the fixed-size test opens for writing.
	zxFile_Memory reader("r", data, 1);
	EXPECT_EQ(ErrorOf([&] { reader.Write("x", 1); }), "zxFile_Memory::Write: r not opened in write mode");
	zxFile_Memory view;
	view.SetData(data, 1);
	EXPECT_EQ(view.Read(&c, 1), 1);
	EXPECT_EQ(c, 'r');
	EXPECT_STREQ(view.GetName(), "*unknown*");
}

TEST(zxFile_BitMsg, ReadsAndWritesTheMessage) {
	byte buffer[64];
	zxBitMsg msg;
	msg.Init(buffer, sizeof(buffer));
	zxFile_BitMsg out(msg);
	EXPECT_EQ(out.WriteInt(0x01020304), 4);
	EXPECT_EQ(out.Tell(), 4);
	char c;
	EXPECT_EQ(ErrorOf([&] { out.Read(&c, 1); }), "zxFile_BitMsg::Read: *unknown* not opened in read mode");

	// Binding a const reference selects the reading constructor; passing msg itself would open
	// another writer.
	const zxBitMsg &constMsg = msg;
	zxFile_BitMsg in(constMsg);
	int v = 0;
	EXPECT_EQ(in.ReadInt(v), 4);
	EXPECT_EQ(v, 0x01020304);
	EXPECT_EQ(in.Tell(), 4); // the message's size, also while reading
	EXPECT_EQ(in.Read(&c, 1), 0);
	EXPECT_EQ(in.Seek(0, FS_SEEK_SET), -1);
	EXPECT_EQ(ErrorOf([&] { in.Write("x", 1); }), "zxFile_BitMsg::Write: *unknown* not opened in write mode");
}
