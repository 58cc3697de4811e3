#ifndef NORV_FRAMEWORK_FILE_H
#define NORV_FRAMEWORK_FILE_H

// The engine's one file handle. Every file class derives from it and the game module calls
// it through its virtual table, so the slot order below is fixed: the destructor, then 44
// operations. Read and Write carry all data; the text and typed helpers are built on them.
// The slots still declared pure get their base-class bodies with the file system itself.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "framework/Common.h"
#include "zxlib/Lib.h"

class zxStr;
class zxVec2;
class zxVec3;
class zxVec4;
class zxVec6;
class zxMat3;

enum fsOrigin_t {
	FS_SEEK_CUR = 0,
	FS_SEEK_END = 1,
	FS_SEEK_SET = 2
};

// Formats like vsnprintf, except that a floating-point conversion without flags, width or
// precision prints "%1.10f" with trailing zeros and a trailing dot removed, and the two
// characters backslash-\, -n, -t, -v in the format become that character. Writes at most
// size - 1 characters plus a terminator; returns the number of characters placed.
inline int FS_WriteFloatString(char *buf, int size, const char *fmt, va_list argPtr) {
	static const int MAX_CONVERSION = 64;
	int pos = 0;
	if (size <= 0) {
		return 0;
	}
	buf[0] = '\0';
	auto advance = [&](int n) {
		if (n < 0) {
			n = 0;
		}
		pos += n;
		if (pos > size - 1) {
			pos = size - 1;
		}
	};
	while (*fmt) {
		if (*fmt == '%') {
			char conversion[MAX_CONVERSION];
			int len = 0;
			conversion[len++] = *fmt++;
			while (*fmt && strchr("#+-.0123456789", *fmt)) {
				if (len < MAX_CONVERSION - 2) {
					conversion[len] = *fmt;
				}
				len++;
				fmt++;
			}
			char conv = *fmt;
			if (len >= MAX_CONVERSION - 2) {
				// Longer than any sound conversion; refuse it rather than print a cut one.
				conversion[MAX_CONVERSION - 2] = '\0';
				zxLib::common->Error("FS_WriteFloatString: invalid format %s", conversion);
			}
			conversion[len++] = conv;
			conversion[len] = '\0';
			if (conv) {
				fmt++;
			}
			switch (conv) {
			case 'd':
			case 'i':
			case 'u':
			case 'x':
			case 'X':
			case 'o':
			case 'c': {
				int i = va_arg(argPtr, int);
				advance(snprintf(buf + pos, static_cast<size_t>(size - pos), conversion, i));
				break;
			}
			case 's': {
				const char *s = va_arg(argPtr, const char *);
				advance(snprintf(buf + pos, static_cast<size_t>(size - pos), conversion, s ? s : "(null)"));
				break;
			}
			case 'e':
			case 'E':
			case 'f':
			case 'g':
			case 'G': {
				double f = va_arg(argPtr, double);
				if (len == 2) {
					int start = pos;
					advance(snprintf(buf + pos, static_cast<size_t>(size - pos), "%1.10f", f));
					while (pos > start && buf[pos - 1] == '0') {
						pos--;
					}
					while (pos > start && buf[pos - 1] == '.') {
						pos--;
					}
					buf[pos] = '\0';
				} else {
					advance(snprintf(buf + pos, static_cast<size_t>(size - pos), conversion, f));
				}
				break;
			}
			case '%':
				advance(snprintf(buf + pos, static_cast<size_t>(size - pos), "%s", conversion));
				break;
			default:
				zxLib::common->Error("FS_WriteFloatString: invalid format %s", conversion);
			}
		} else if (*fmt == '\\') {
			fmt++;
			char c = 0;
			switch (*fmt) {
			case '\\':
				c = '\\';
				break;
			case 'n':
				c = '\n';
				break;
			case 't':
				c = '\t';
				break;
			case 'v':
				c = '\v';
				break;
			default:
				zxLib::common->Error("FS_WriteFloatString: unknown escape character '%c'", *fmt);
			}
			if (*fmt) {
				fmt++;
			}
			if (pos < size - 1) {
				buf[pos++] = c;
				buf[pos] = '\0';
			}
		} else {
			if (pos < size - 1) {
				buf[pos++] = *fmt;
				buf[pos] = '\0';
			}
			fmt++;
		}
	}
	return pos;
}

class zxFile {
public:
	virtual ~zxFile() {}

	virtual const char *GetName() { return ""; }
	virtual const char *GetFullPath() { return ""; }
	// Returns the number of bytes read, fewer at the end of the file.
	virtual int Read(void *buffer, int len) {
		zxLib::common->FatalError("zxFile::Read: cannot read from zxFile");
		return 0;
	}
	virtual int Write(const void *buffer, int len) {
		zxLib::common->FatalError("zxFile::Write: cannot write to zxFile");
		return 0;
	}
	virtual int Length() { return 0; }
	virtual time_t Timestamp() { return 0; }
	virtual int Tell() { return 0; }
	virtual void ForceFlush() {}
	virtual void Flush() {}
	// 0 when done, -1 when the position could not be taken.
	virtual int Seek(long offset, fsOrigin_t origin) { return -1; }
	virtual void Rewind() { Seek(0, FS_SEEK_SET); }
	virtual int Printf(const char *fmt, ...) ZX_PRINTF_ATTR(2, 3) = 0;
	virtual int VPrintf(const char *fmt, va_list arg) = 0;
	// printf-style output where a bare float conversion prints the shortest fixed form.
	virtual int WriteFloatString(const char *fmt, ...) {
		char buf[4096];
		va_list argPtr;
		va_start(argPtr, fmt);
		int len = FS_WriteFloatString(buf, sizeof(buf), fmt, argPtr);
		va_end(argPtr);
		return Write(buf, len);
	}

	virtual int ReadInt(int &value) = 0;
	virtual int ReadUnsignedInt(unsigned int &value) = 0;
	virtual int ReadShort(short &value) = 0;
	virtual int ReadUnsignedShort(unsigned short &value) = 0;
	virtual int ReadChar(char &value) = 0;
	virtual int ReadUnsignedChar(unsigned char &value) = 0;
	virtual int ReadFloat(float &value) = 0;
	virtual int ReadBool(bool &value) = 0;
	virtual int ReadString(zxStr &string) = 0;
	virtual int ReadVec2(zxVec2 &vec) = 0;
	virtual int ReadVec3(zxVec3 &vec) = 0;
	virtual int ReadVec4(zxVec4 &vec) = 0;
	virtual int ReadVec6(zxVec6 &vec) = 0;
	virtual int ReadMat3(zxMat3 &mat) = 0;

	virtual bool ReadToken(zxStr &token) = 0;
	virtual bool ReadLine(zxStr &line) = 0;

	virtual int WriteInt(const int value) = 0;
	virtual int WriteUnsignedInt(const unsigned int value) = 0;
	virtual int WriteShort(const short value) = 0;
	virtual int WriteUnsignedShort(unsigned short value) = 0;
	virtual int WriteChar(const char value) = 0;
	virtual int WriteUnsignedChar(const unsigned char value) = 0;
	virtual int WriteFloat(const float value) = 0;
	virtual int WriteBool(const bool value) = 0;
	virtual int WriteString(const char *string) = 0;
	virtual int WriteVec2(const zxVec2 &vec) = 0;
	virtual int WriteVec3(const zxVec3 &vec) = 0;
	virtual int WriteVec4(const zxVec4 &vec) = 0;
	virtual int WriteVec6(const zxVec6 &vec) = 0;
	virtual int WriteMat3(const zxMat3 &mat) = 0;
};

#endif
