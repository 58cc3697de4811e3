// File objects: the base class's typed and text helpers over Read and Write, and the
// memory, bit-message, disk and archive-entry files.

#include "framework/File.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include <minizip/unzip.h>

#include "framework/FileSystem.h"
#include "zxlib/BitMsg.h"
#include "zxlib/Heap.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

// Reads count to the file system's read counter, which the loading screen shows. The file
// classes reach it through the library's pointer so that library tools can use them with
// any file system, or none.
static void FS_AddToReadCount(int c) {
	if (zxLib::fileSystem && c > 0) {
		zxLib::fileSystem->AddToReadCount(c);
	}
}

// [SECTION] zxFile

int zxFile::Read(void *buffer, int len) {
	zxLib::common->FatalError("zxFile::Read: cannot read from zxFile");
	return 0;
}

int zxFile::Write(const void *buffer, int len) {
	zxLib::common->FatalError("zxFile::Write: cannot write to zxFile");
	return 0;
}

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

int zxFile::ReadBool(bool &value) {
	unsigned char c = 0;
	int result = ReadUnsignedChar(c);
	value = c != 0;
	return result;
}

int zxFile::ReadString(zxStr &string) {
	int len = 0;
	ReadInt(len);
	if (len < 0 || len > FS_MAX_READ_STRING) {
		return 0;
	}
	string.Fill(' ', len);
	return Read(&string[0], len);
}

int zxFile::ReadVec2(zxVec2 &vec) { return Read(vec.ToFloatPtr(), 2 * sizeof(float)); }
int zxFile::ReadVec3(zxVec3 &vec) { return Read(vec.ToFloatPtr(), 3 * sizeof(float)); }
int zxFile::ReadVec4(zxVec4 &vec) { return Read(vec.ToFloatPtr(), 4 * sizeof(float)); }
int zxFile::ReadVec6(zxVec6 &vec) { return Read(vec.ToFloatPtr(), 6 * sizeof(float)); }
int zxFile::ReadMat3(zxMat3 &mat) { return Read(mat.ToFloatPtr(), 9 * sizeof(float)); }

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

// [SECTION] zxFile_Memory

static const int MEMORY_FILE_GRANULARITY = 16384;

zxFile_Memory::zxFile_Memory() : zxFile_Memory("*unknown*") {
}

zxFile_Memory::zxFile_Memory(const char *name)
	: name(name), mode(FS_MODE_WRITE_BIT), maxSize(0), fileSize(0), allocated(0),
	  granularity(MEMORY_FILE_GRANULARITY), filePtr(nullptr), curPtr(nullptr) {
}

zxFile_Memory::zxFile_Memory(const char *name, char *data, int length)
	: name(name), mode(FS_MODE_WRITE_BIT), maxSize(length), fileSize(0), allocated(length),
	  granularity(MEMORY_FILE_GRANULARITY), filePtr(data), curPtr(data) {
}

zxFile_Memory::zxFile_Memory(const char *name, const char *data, int length)
	: name(name), mode(FS_MODE_READ_BIT), maxSize(0), fileSize(length), allocated(0),
	  granularity(MEMORY_FILE_GRANULARITY), filePtr(const_cast<char *>(data)), curPtr(const_cast<char *>(data)) {
}

zxFile_Memory::~zxFile_Memory() {
	if (OwnsBuffer()) {
		Mem_Free(filePtr);
	}
}

int zxFile_Memory::Read(void *buffer, int len) {
	if (!(mode & FS_MODE_READ_BIT)) {
		zxLib::common->FatalError("zxFile_Memory::Read: %s not opened in read mode", name.c_str());
		return 0;
	}
	const int left = static_cast<int>(filePtr + fileSize - curPtr);
	if (len > left) {
		len = left;
	}
	if (len <= 0) {
		return 0;
	}
	memcpy(buffer, curPtr, static_cast<size_t>(len));
	curPtr += len;
	return len;
}

int zxFile_Memory::Write(const void *buffer, int len) {
	if (!(mode & FS_MODE_WRITE_BIT)) {
		zxLib::common->FatalError("zxFile_Memory::Write: %s not opened in write mode", name.c_str());
		return 0;
	}
	if (len <= 0) {
		return 0;
	}
	const int pos = static_cast<int>(curPtr - filePtr);
	// One byte more than the data keeps room for the terminating NUL. Counted in 64 bits:
	// a length near the int limit must not wrap into "it fits".
	const int64_t need = static_cast<int64_t>(pos) + len + 1 - allocated;
	if (need > 0) {
		if (maxSize) {
			zxLib::common->Error("zxFile_Memory::Write: exceeded maximum size %d", maxSize);
		}
		const int64_t step = static_cast<int64_t>(granularity) * (need / granularity + 1);
		if (allocated + step > 0x7fffffff) {
			zxLib::common->Error("zxFile_Memory::Write: %s would exceed 2 GiB", name.c_str());
		}
		const int increment = static_cast<int>(step);
		char *newPtr = static_cast<char *>(Mem_Alloc(allocated + increment));
		if (allocated) {
			memcpy(newPtr, filePtr, static_cast<size_t>(allocated));
		}
		if (OwnsBuffer()) {
			Mem_Free(filePtr);
		}
		filePtr = newPtr;
		curPtr = newPtr + pos;
		allocated += increment;
	}
	memcpy(curPtr, buffer, static_cast<size_t>(len));
	curPtr += len;
	const int end = static_cast<int>(curPtr - filePtr);
	if (end > fileSize) {
		fileSize = end;
	}
	filePtr[fileSize] = '\0';
	return len;
}

int zxFile_Memory::Seek(long offset, fsOrigin_t origin) {
	long pos;
	switch (origin) {
	case FS_SEEK_CUR:
		pos = static_cast<long>(curPtr - filePtr) + offset;
		break;
	case FS_SEEK_END:
		pos = fileSize - offset;
		break;
	case FS_SEEK_SET:
		pos = offset;
		break;
	default:
		zxLib::common->FatalError("zxFile_Memory::Seek: bad origin for %s\n", name.c_str());
		return -1;
	}
	if (pos < 0) {
		curPtr = filePtr;
		return -1;
	}
	if (pos > fileSize) {
		curPtr = filePtr + fileSize;
		return -1;
	}
	curPtr = filePtr + pos;
	return 0;
}

void zxFile_Memory::MakeReadOnly() {
	mode = FS_MODE_READ_BIT;
	Rewind();
}

void zxFile_Memory::Clear(bool freeMemory) {
	fileSize = 0;
	granularity = MEMORY_FILE_GRANULARITY;
	if (freeMemory) {
		if (OwnsBuffer()) {
			Mem_Free(filePtr);
		}
		allocated = 0;
		filePtr = nullptr;
		curPtr = nullptr;
	} else {
		curPtr = filePtr;
	}
}

void zxFile_Memory::SetData(const char *data, int length) {
	if (OwnsBuffer()) {
		Mem_Free(filePtr);
	}
	maxSize = 0;
	fileSize = length;
	allocated = 0;
	granularity = MEMORY_FILE_GRANULARITY;
	mode = FS_MODE_READ_BIT;
	filePtr = const_cast<char *>(data);
	curPtr = const_cast<char *>(data);
}

// [SECTION] zxFile_BitMsg

zxFile_BitMsg::zxFile_BitMsg(zxBitMsg &msg) : name("*unknown*"), mode(FS_MODE_WRITE_BIT), msg(&msg) {
}

// The message is only ever read through this view.
zxFile_BitMsg::zxFile_BitMsg(const zxBitMsg &msg)
	: name("*unknown*"), mode(FS_MODE_READ_BIT), msg(const_cast<zxBitMsg *>(&msg)) {
}

int zxFile_BitMsg::Read(void *buffer, int len) {
	if (!(mode & FS_MODE_READ_BIT)) {
		zxLib::common->FatalError("zxFile_BitMsg::Read: %s not opened in read mode", name.c_str());
		return 0;
	}
	return msg->ReadData(buffer, len);
}

int zxFile_BitMsg::Write(const void *buffer, int len) {
	if (!(mode & FS_MODE_WRITE_BIT)) {
		zxLib::common->FatalError("zxFile_BitMsg::Write: %s not opened in write mode", name.c_str());
		return 0;
	}
	msg->WriteData(buffer, len);
	return len;
}

int zxFile_BitMsg::Length() {
	return msg->GetSize();
}

int zxFile_BitMsg::Tell() {
	return msg->GetSize();
}

// [SECTION] zxFile_Permanent

zxFile_Permanent::zxFile_Permanent() : name("invalid"), mode(0), fileSize(0), o(nullptr), handleSync(false) {
}

zxFile_Permanent::~zxFile_Permanent() {
	if (o) {
		fclose(o);
	}
}

int zxFile_Permanent::Read(void *buffer, int len) {
	if (!(mode & FS_MODE_READ_BIT)) {
		zxLib::common->FatalError("zxFile_Permanent::Read: %s not opened in read mode", name.c_str());
		return 0;
	}
	if (!o || len <= 0) {
		return 0;
	}
	char *buf = static_cast<char *>(buffer);
	int remaining = len;
	bool tried = false;
	while (remaining) {
		const int read = static_cast<int>(fread(buf, 1, static_cast<size_t>(remaining), o));
		if (read == 0) {
			// A stream may return nothing once on a transient condition; twice is the end.
			if (!tried) {
				tried = true;
				clearerr(o);
				continue;
			}
			FS_AddToReadCount(len - remaining);
			return len - remaining;
		}
		remaining -= read;
		buf += read;
	}
	FS_AddToReadCount(len);
	return len;
}

int zxFile_Permanent::Write(const void *buffer, int len) {
	if (!(mode & FS_MODE_WRITE_BIT)) {
		zxLib::common->FatalError("zxFile_Permanent::Write: %s not opened in write mode", name.c_str());
		return 0;
	}
	if (!o || len <= 0) {
		return 0;
	}
	const char *buf = static_cast<const char *>(buffer);
	int remaining = len;
	bool tried = false;
	while (remaining) {
		const int written = static_cast<int>(fwrite(buf, 1, static_cast<size_t>(remaining), o));
		if (written == 0) {
			if (!tried) {
				tried = true;
				clearerr(o);
				continue;
			}
			zxLib::common->Printf("zxFile_Permanent::Write: 0 bytes written to %s\n", name.c_str());
			return 0;
		}
		remaining -= written;
		buf += written;
		fileSize += written;
	}
	if (handleSync) {
		fflush(o);
	}
	return len;
}

// The platform's stream time stamp is the modification time; taken here directly so that
// the file classes need no platform layer.
time_t zxFile_Permanent::Timestamp() {
	struct stat st;
	if (!o || fstat(fileno(o), &st) != 0) {
		return 0;
	}
	return st.st_mtime;
}

int zxFile_Permanent::Tell() {
	return o ? static_cast<int>(ftell(o)) : 0;
}

void zxFile_Permanent::ForceFlush() {
	if (o) {
		setvbuf(o, nullptr, _IONBF, 0);
	}
}

void zxFile_Permanent::Flush() {
	if (o) {
		fflush(o);
	}
}

int zxFile_Permanent::Seek(long offset, fsOrigin_t origin) {
	int whence;
	switch (origin) {
	case FS_SEEK_CUR:
		whence = SEEK_CUR;
		break;
	case FS_SEEK_END:
		whence = SEEK_END;
		break;
	case FS_SEEK_SET:
		whence = SEEK_SET;
		break;
	default:
		zxLib::common->FatalError("zxFile_Permanent::Seek: bad origin for %s\n", name.c_str());
		return -1;
	}
	return o ? fseek(o, offset, whence) : -1;
}

// [SECTION] zxFile_InZip

zxFile_InZip::zxFile_InZip() : name("invalid"), zipFilePos(0), fileSize(0), z(nullptr) {
}

zxFile_InZip::~zxFile_InZip() {
	if (z) {
		unzCloseCurrentFile(z);
		unzClose(z);
	}
}

int zxFile_InZip::Read(void *buffer, int len) {
	if (!z || len <= 0) {
		return 0;
	}
	// A data error comes back negative; to callers it is a short read, never a count to
	// subtract.
	int read = unzReadCurrentFile(z, buffer, static_cast<unsigned>(len));
	if (read < 0) {
		read = 0;
	}
	FS_AddToReadCount(read);
	return read;
}

int zxFile_InZip::Write(const void *buffer, int len) {
	zxLib::common->FatalError("zxFile_InZip::Write: cannot write to the zipped file %s", name.c_str());
	return 0;
}

int zxFile_InZip::Tell() {
	return z ? static_cast<int>(unztell(z)) : 0;
}

void zxFile_InZip::ForceFlush() {
	zxLib::common->FatalError("zxFile_InZip::ForceFlush: cannot flush the zipped file %s", name.c_str());
}

void zxFile_InZip::Flush() {
	zxLib::common->FatalError("zxFile_InZip::Flush: cannot flush the zipped file %s", name.c_str());
}

int zxFile_InZip::Seek(long offset, fsOrigin_t origin) {
	switch (origin) {
	case FS_SEEK_END:
		offset = fileSize - offset;
		[[fallthrough]];
	case FS_SEEK_SET:
		if (!z) {
			return -1;
		}
		unzCloseCurrentFile(z);
		unzSetOffset64(z, zipFilePos);
		unzOpenCurrentFile(z);
		if (offset <= 0) {
			return 0;
		}
		[[fallthrough]];
	case FS_SEEK_CUR: {
		if (offset < 0) {
			// The entry reads only forward: go back to the start and skip to the place.
			const long target = Tell() + offset;
			return target < 0 ? -1 : Seek(target, FS_SEEK_SET);
		}
		if (!z) {
			return -1;
		}
		static const int CHUNK = 32768;
		char *buf = static_cast<char *>(Mem_Alloc(CHUNK));
		long remaining = offset;
		while (remaining > CHUNK) {
			const int read = Read(buf, CHUNK);
			if (read < CHUNK) {
				Mem_Free(buf);
				return -1;
			}
			remaining -= CHUNK;
		}
		const int read = remaining > 0 ? Read(buf, static_cast<int>(remaining)) : 0;
		Mem_Free(buf);
		return read == remaining ? 0 : -1;
	}
	default:
		zxLib::common->FatalError("zxFile_InZip::Seek: bad origin for %s\n", name.c_str());
		return -1;
	}
}
