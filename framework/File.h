#ifndef NORV_FRAMEWORK_FILE_H
#define NORV_FRAMEWORK_FILE_H

// The engine's one file handle. Every file class derives from it and the game module calls
// it through its virtual table, so the slot order below is fixed: the destructor, then 44
// operations. Read and Write carry all data; the text and typed helpers are built on them
// through the virtual table, so a class that defines only those two has every typed form.
// All binary values are little-endian.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "framework/Common.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"

class zxVec2;
class zxVec3;
class zxVec4;
class zxVec6;
class zxMat3;

class zxBitMsg;

enum fsOrigin_t {
	FS_SEEK_CUR = 0,
	FS_SEEK_END = 1,
	FS_SEEK_SET = 2
};

enum fsMode_t {
	FS_READ = 0,
	FS_WRITE = 1,
	FS_APPEND = 2
};

// The mode field of the file classes: one bit per fsMode_t.
const int FS_MODE_READ_BIT = 1 << FS_READ;
const int FS_MODE_WRITE_BIT = 1 << FS_WRITE;
const int FS_MODE_APPEND_BIT = 1 << FS_APPEND;

// Strings read by ReadString are refused above this length: saved games, demos and network
// messages carry the length, and a corrupt one must not ask for gigabytes.
const int FS_MAX_READ_STRING = 1 << 20;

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
	virtual int Read(void *buffer, int len);
	virtual int Write(const void *buffer, int len);
	virtual int Length() { return 0; }
	virtual time_t Timestamp() { return 0; }
	virtual int Tell() { return 0; }
	virtual void ForceFlush() {}
	virtual void Flush() {}
	// 0 when done, -1 when the position could not be taken.
	virtual int Seek(long offset, fsOrigin_t origin) { return -1; }
	virtual void Rewind() { Seek(0, FS_SEEK_SET); }
	// Every "\n" is written as "\r\n"; text past 4095 characters is cut.
	virtual int Printf(const char *fmt, ...) ZX_PRINTF_ATTR(2, 3);
	// Written as formatted, without the line-end change.
	virtual int VPrintf(const char *fmt, va_list arg);
	// printf-style output where a bare float conversion prints the shortest fixed form.
	virtual int WriteFloatString(const char *fmt, ...);

	virtual int ReadInt(int &value);
	virtual int ReadUnsignedInt(unsigned int &value);
	virtual int ReadShort(short &value);
	virtual int ReadUnsignedShort(unsigned short &value);
	virtual int ReadChar(char &value);
	virtual int ReadUnsignedChar(unsigned char &value);
	virtual int ReadFloat(float &value);
	virtual int ReadBool(bool &value);
	// A 32-bit length, then the characters; a negative or oversized length reads nothing
	// and leaves the string as it was.
	virtual int ReadString(zxStr &string);
	virtual int ReadVec2(zxVec2 &vec);
	virtual int ReadVec3(zxVec3 &vec);
	virtual int ReadVec4(zxVec4 &vec);
	virtual int ReadVec6(zxVec6 &vec);
	virtual int ReadMat3(zxMat3 &mat);

	// One whitespace-delimited word; false at the end of the file with nothing read.
	virtual bool ReadToken(zxStr &token);
	// One line without its "\r" and "\n"; false at the end of the file with nothing read.
	virtual bool ReadLine(zxStr &line);

	virtual int WriteInt(const int value);
	virtual int WriteUnsignedInt(const unsigned int value);
	virtual int WriteShort(const short value);
	virtual int WriteUnsignedShort(unsigned short value);
	virtual int WriteChar(const char value);
	virtual int WriteUnsignedChar(const unsigned char value);
	virtual int WriteFloat(const float value);
	virtual int WriteBool(const bool value);
	virtual int WriteString(const char *string);
	virtual int WriteVec2(const zxVec2 &vec);
	virtual int WriteVec3(const zxVec3 &vec);
	virtual int WriteVec4(const zxVec4 &vec);
	virtual int WriteVec6(const zxVec6 &vec);
	virtual int WriteMat3(const zxMat3 &mat);
};

// ReadString for files that come from elsewhere: a length past the file's end is refused
// before anything is allocated. False on a refusal (the string as it was) or a short read
// (the string holds what was read).
inline bool FS_ReadStringWithin(zxFile *f, zxStr &string) {
	int len = 0;
	if (f->ReadInt(len) != static_cast<int>(sizeof(len)) || len < 0 || len > f->Length() - f->Tell()) {
		return false;
	}
	string.Fill(' ', len);
	return len == 0 || f->Read(&string[0], len) == len;
}

// A file over a block of memory. In write mode it grows on demand (or fills a caller's
// fixed buffer) and keeps a NUL after the data; in read mode it serves the caller's data.
class zxFile_Memory : public zxFile {
public:
	zxFile_Memory();
	explicit zxFile_Memory(const char *name);
	// Write mode over a caller's fixed buffer of length bytes (at most length - 1 of data).
	zxFile_Memory(const char *name, char *data, int length);
	// Read mode over the caller's data.
	zxFile_Memory(const char *name, const char *data, int length);
	~zxFile_Memory() override;

	const char *GetName() override { return name.c_str(); }
	const char *GetFullPath() override { return name.c_str(); }
	int Read(void *buffer, int len) override;
	int Write(const void *buffer, int len) override;
	int Length() override { return fileSize; }
	time_t Timestamp() override { return 0; }
	int Tell() override { return static_cast<int>(curPtr - filePtr); }
	void ForceFlush() override {}
	void Flush() override {}
	// FS_SEEK_END counts back from the end of the data.
	int Seek(long offset, fsOrigin_t origin) override;

	// Switches to reading the written data from its start.
	virtual void MakeReadOnly();
	virtual void Clear(bool freeMemory = true);

	void SetData(const char *data, int length);
	const char *GetDataPtr() const { return filePtr; }
	char *GetDataPtr() { return filePtr; }
	void SetGranularity(int g) { granularity = g > 0 ? g : 1; }

private:
	zxStr name;
	int mode;
	int maxSize;
	int fileSize;
	int allocated;
	int granularity;
	char *filePtr;
	char *curPtr;

	bool OwnsBuffer() const { return maxSize == 0 && allocated > 0; }
};

// A view of a network message as a file; the message is not owned and must outlive it.
class zxFile_BitMsg : public zxFile {
public:
	explicit zxFile_BitMsg(zxBitMsg &msg);
	explicit zxFile_BitMsg(const zxBitMsg &msg);
	~zxFile_BitMsg() override {}

	const char *GetName() override { return name.c_str(); }
	const char *GetFullPath() override { return name.c_str(); }
	int Read(void *buffer, int len) override;
	int Write(const void *buffer, int len) override;
	int Length() override;
	time_t Timestamp() override { return 0; }
	int Tell() override;
	void ForceFlush() override {}
	void Flush() override {}
	int Seek(long offset, fsOrigin_t origin) override { return -1; }

private:
	zxStr name;
	int mode;
	zxBitMsg *msg;
};

// A file on disk; the file system's open calls fill it.
class zxFile_Permanent : public zxFile {
	friend class zxFileSystemLocal;

public:
	zxFile_Permanent();
	~zxFile_Permanent() override;

	const char *GetName() override { return name.c_str(); }
	const char *GetFullPath() override { return fullPath.c_str(); }
	int Read(void *buffer, int len) override;
	int Write(const void *buffer, int len) override;
	int Length() override { return fileSize; }
	time_t Timestamp() override;
	int Tell() override;
	void ForceFlush() override;
	void Flush() override;
	// The C library's origins: FS_SEEK_END counts forward from the end.
	int Seek(long offset, fsOrigin_t origin) override;

	FILE *GetFilePtr() { return o; }

private:
	zxStr name;
	zxStr fullPath;
	int mode;
	int fileSize;
	FILE *o;
	bool handleSync;
};

// One entry of a pk4 archive, read forward through a minizip handle of its own.
class zxFile_InZip : public zxFile {
	friend class zxFileSystemLocal;

public:
	zxFile_InZip();
	~zxFile_InZip() override;

	const char *GetName() override { return name.c_str(); }
	const char *GetFullPath() override { return fullPath.c_str(); }
	int Read(void *buffer, int len) override;
	int Write(const void *buffer, int len) override;
	int Length() override { return fileSize; }
	time_t Timestamp() override { return 0; }
	int Tell() override;
	void ForceFlush() override;
	void Flush() override;
	// Backwards means reopening the entry and reading forward again.
	int Seek(long offset, fsOrigin_t origin) override;

private:
	zxStr name;
	zxStr fullPath;
	unsigned long long zipFilePos;
	int fileSize;
	void *z; // minizip unzFile, owned
};

#endif
