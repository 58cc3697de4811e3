// The file object's base class: typed little-endian and text helpers over Read and Write.
// Part of the core library, which reads and writes through zxFile (see zxlib/).

#include "framework/File.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zxlib/Heap.h"
#include "zxlib/Lib.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

// [SECTION] zxFile

int zxFile::Read(void *buffer, int len) {
	zxLib::common->FatalError("zxFile::Read: cannot read from zxFile");
	return 0;
}

int zxFile::Write(const void *buffer, int len) {
	zxLib::common->FatalError("zxFile::Write: cannot write to zxFile");
	return 0;
}

// The text is formatted into a 4096-byte buffer first, so longer output is cut there. The returned
// count is of bytes after line-end conversion: "a\n" goes out as three bytes.
int zxFile::Printf(const char *fmt, ...) {
	char buf[4096];
	va_list argptr;
	va_start(argptr, fmt);
	zxStr::vsnPrintf(buf, sizeof(buf), fmt, argptr);
	va_end(argptr);
	buf[sizeof(buf) - 1] = '\0';
	// Text files written by the engine use DOS line ends.
	zxStr text = buf;
	text.Replace("\n", "\r\n");
	return Write(text.c_str(), text.Length());
}

// Line ends go out as they stand in the formatted text, without the conversion Printf makes.
int zxFile::VPrintf(const char *fmt, va_list args) {
	char buf[4096];
	zxStr::vsnPrintf(buf, sizeof(buf), fmt, args);
	buf[sizeof(buf) - 1] = '\0';
	return Write(buf, static_cast<int>(strlen(buf)));
}

int zxFile::WriteFloatString(const char *fmt, ...) {
	char buf[4096];
	va_list argPtr;
	va_start(argPtr, fmt);
	int len = FS_WriteFloatString(buf, sizeof(buf), fmt, argPtr);
	va_end(argPtr);
	return Write(buf, len);
}

// The engine runs on little-endian processors only, so values go out as they lie in memory.
int zxFile::ReadInt(int &value) { return Read(&value, sizeof(value)); }
int zxFile::ReadUnsignedInt(unsigned int &value) { return Read(&value, sizeof(value)); }
int zxFile::ReadShort(short &value) { return Read(&value, sizeof(value)); }
int zxFile::ReadUnsignedShort(unsigned short &value) { return Read(&value, sizeof(value)); }
int zxFile::ReadChar(char &value) { return Read(&value, sizeof(value)); }
int zxFile::ReadUnsignedChar(unsigned char &value) { return Read(&value, sizeof(value)); }
int zxFile::ReadFloat(float &value) { return Read(&value, sizeof(value)); }

// The value travels as one byte, the counterpart of WriteBool. Any non-zero byte reads as true,
// and c starts at zero so that a read delivering nothing yields false.
int zxFile::ReadBool(bool &value) {
	unsigned char c = 0;
	int result = ReadUnsignedChar(c);
	value = c != 0;
	return result;
}

// Reads the layout WriteString produces: a four-byte length, then the characters with no
// terminator. A length out of range returns 0 and leaves the caller's string untouched.
int zxFile::ReadString(zxStr &string) {
	int len = 0;
	ReadInt(len);
	if (len < 0 || len > FS_MAX_READ_STRING) {
		return 0;
	}
	// Read in pieces that double from 4 KB: a corrupt length costs no more than the bytes
	// that follow it. A short read ends the string at what was read.
	std::vector<char> text;
	int got = 0;
	for (int piece = 4096; got < len; piece *= 2) {
		// For a length of 10000 the first pass asks for 4096 bytes and the second for the
		// remaining 5904, not the full 8192.
		const int want = std::min(piece, len - got);
		text.resize((size_t)(got + want));
		const int n = Read(text.data() + got, want);
		got += std::max(n, 0);
		if (n < want) {
			break;
		}
	}
	// Fill gives the string its final length before memcpy overwrites the blanks. With nothing
	// read it becomes empty, and the copy is skipped because there is no first character to point
	// at.
	string.Fill(' ', got);
	if (got > 0) {
		memcpy(&string[0], text.data(), (size_t)got);
	}
	return got;
}

int zxFile::ReadVec2(zxVec2 &vec) { return Read(vec.ToFloatPtr(), 2 * sizeof(float)); }
int zxFile::ReadVec3(zxVec3 &vec) { return Read(vec.ToFloatPtr(), 3 * sizeof(float)); }
int zxFile::ReadVec4(zxVec4 &vec) { return Read(vec.ToFloatPtr(), 4 * sizeof(float)); }
int zxFile::ReadVec6(zxVec6 &vec) { return Read(vec.ToFloatPtr(), 6 * sizeof(float)); }
int zxFile::ReadMat3(zxMat3 &mat) { return Read(mat.ToFloatPtr(), 9 * sizeof(float)); }

// The white space that ends a token is consumed with it, so a line end behind the token is gone
// for a following ReadLine. End of data still returns a token already begun.
bool zxFile::ReadToken(zxStr &token) {
	token.Empty();
	char c;
	while (Read(&c, 1) == 1) {
		if (isspace(static_cast<unsigned char>(c))) {
			if (token.Length()) {
				return true;
			}
			continue;
		}
		token.Append(c);
	}
	return token.Length() > 0;
}

// A blank line returns true with an empty string, so callers must test the result, not the length,
// to find the end. Carriage returns are dropped wherever they stand, and a last line without a
// line feed still counts.
bool zxFile::ReadLine(zxStr &line) {
	line.Empty();
	char c;
	while (Read(&c, 1) == 1) {
		if (c == '\n') {
			return true;
		}
		if (c != '\r') {
			line.Append(c);
		}
	}
	return line.Length() > 0;
}

int zxFile::WriteInt(const int value) { return Write(&value, sizeof(value)); }
int zxFile::WriteUnsignedInt(const unsigned int value) { return Write(&value, sizeof(value)); }
int zxFile::WriteShort(const short value) { return Write(&value, sizeof(value)); }
int zxFile::WriteUnsignedShort(unsigned short value) { return Write(&value, sizeof(value)); }
int zxFile::WriteChar(const char value) { return Write(&value, sizeof(value)); }
int zxFile::WriteUnsignedChar(const unsigned char value) { return Write(&value, sizeof(value)); }
int zxFile::WriteFloat(const float value) { return Write(&value, sizeof(value)); }
int zxFile::WriteBool(const bool value) { return WriteUnsignedChar(value ? 1 : 0); }

// The result counts the characters only, without the four length bytes. ReadString refuses lengths
// above FS_MAX_READ_STRING, so a longer string written here cannot be read back with it.
int zxFile::WriteString(const char *string) {
	const int len = static_cast<int>(strlen(string));
	WriteInt(len);
	return Write(string, len);
}

int zxFile::WriteVec2(const zxVec2 &vec) { return Write(vec.ToFloatPtr(), 2 * sizeof(float)); }
int zxFile::WriteVec3(const zxVec3 &vec) { return Write(vec.ToFloatPtr(), 3 * sizeof(float)); }
int zxFile::WriteVec4(const zxVec4 &vec) { return Write(vec.ToFloatPtr(), 4 * sizeof(float)); }
int zxFile::WriteVec6(const zxVec6 &vec) { return Write(vec.ToFloatPtr(), 6 * sizeof(float)); }
int zxFile::WriteMat3(const zxMat3 &mat) { return Write(mat.ToFloatPtr(), 9 * sizeof(float)); }
