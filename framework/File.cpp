// File objects: the memory, bit-message, disk and archive-entry files. The base class's
// bodies are in FileBase.cpp, part of the core library.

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

// [SECTION] zxFile_Memory

static const int MEMORY_FILE_GRANULARITY = 16384;

zxFile_Memory::zxFile_Memory() : zxFile_Memory("*unknown*") {
}

zxFile_Memory::zxFile_Memory(const char *name)
	: name(name), mode(FS_MODE_WRITE_BIT), maxSize(0), fileSize(0), allocated(0),
	  granularity(MEMORY_FILE_GRANULARITY), filePtr(nullptr), curPtr(nullptr) {
}

// A nonzero maxSize marks the buffer as the caller's: OwnsBuffer is then false, so the block is
// neither freed nor replaced by a bigger one.
zxFile_Memory::zxFile_Memory(const char *name, char *data, int length)
	: name(name), mode(FS_MODE_WRITE_BIT), maxSize(length), fileSize(0), allocated(length),
	  granularity(MEMORY_FILE_GRANULARITY), filePtr(data), curPtr(data) {
}

// With allocated at 0 the destructor leaves the data alone, and the caller must keep it alive as
// long as the file uses it. The const_cast holds because Write refuses a file without the write
// bit.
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
	// Kept as an offset, because curPtr still points into the old block once the data has moved.
	const int pos = static_cast<int>(curPtr - filePtr);
	// One byte more than the data keeps room for the terminating NUL. Counted in 64 bits:
	// a length near the int limit must not wrap into "it fits".
	const int64_t need = static_cast<int64_t>(pos) + len + 1 - allocated;
	// Growth is a whole number of granules and always more than the need. A new file given 100
	// bytes needs 101 and gets 16384 * (101 / 16384 + 1) = 16384.
	if (need > 0) {
		// A fixed buffer cannot grow. One of 16 bytes holds 15 of data: writing 16 at the start
		// gives 0 + 16 + 1 - 16 = 1, which is already too much.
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
		// OwnsBuffer looks at allocated, which must still describe the old block here. It is
		// raised only after the free, and the copy has to come before both.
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
	// Overwriting does not shorten the file: in 100 bytes, writing 10 at position 20 ends at 30
	// and the size stays 100.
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
	// A target outside the data still moves the position, to the nearest end, so after -1 the old
	// place is lost.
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

// A block the file allocated stays its own and is still freed by the destructor. Clear does not
// bring the write bit back.
void zxFile_Memory::MakeReadOnly() {
	mode = FS_MODE_READ_BIT;
	Rewind();
}

// Without freeMemory the block is kept and later writes refill it from the start. Either way the
// granularity returns to the default and the mode is unchanged.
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
	// Tested before maxSize and allocated are reset, since those two tell whether the old block is
	// the file's own. Both at 0 afterwards mark the new data as the caller's.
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
	// One empty read is forgiven per call, as tried is never set back. With 4 bytes left and len
	// 10, the reads give 4, 0 and 0, and the result is 4.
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
			// Failure is reported as 0 even if earlier passes wrote part of the data; unlike Read,
			// there is no partial count.
			zxLib::common->Printf("zxFile_Permanent::Write: 0 bytes written to %s\n", name.c_str());
			return 0;
		}
		remaining -= written;
		buf += written;
		fileSize += written;
	}
	// With handleSync every completed write leaves the C library's buffer at once.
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

// Here -10 with FS_SEEK_END lands ten bytes before the end, where the memory and archive files
// take 10 for the same place.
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

// The origins share one path: an offset from the end becomes an absolute one, an absolute one
// reopens the entry at position 0, and what remains is a forward skip from the current position.
int zxFile_InZip::Seek(long offset, fsOrigin_t origin) {
	switch (origin) {
	case FS_SEEK_END:
		offset = fileSize - offset;
		[[fallthrough]];
	case FS_SEEK_SET:
		if (!z) {
			return -1;
		}
		// Reopening puts the entry back at its first byte. zipFilePos selects it in the archive's
		// directory, so it has to be set before the open.
		unzCloseCurrentFile(z);
		unzSetOffset64(z, zipFilePos);
		unzOpenCurrentFile(z);
		// A negative absolute offset also ends here, at the start of the entry, and counts as
		// done.
		if (offset <= 0) {
			return 0;
		}
		[[fallthrough]];
	case FS_SEEK_CUR: {
		if (offset < 0) {
			// The entry reads only forward: go back to the start and skip to the place.
			const long target = Tell() + offset;
			// From 500, an offset of -200 becomes an absolute seek to 300; one of -600 is refused
			// and the position stays.
			return target < 0 ? -1 : Seek(target, FS_SEEK_SET);
		}
		if (!z) {
			return -1;
		}
		static const int CHUNK = 32768;
		char *buf = static_cast<char *>(Mem_Alloc(CHUNK));
		long remaining = offset;
		// Skipping means reading into a scratch buffer. An offset of 70000 takes two full chunks
		// and leaves 4464 for the last read. The skipped bytes also count in the read counter,
		// because they go through Read.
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
		// A short read gives -1 with the position already moved forward. A skip of 0 reads nothing
		// and succeeds.
		return read == remaining ? 0 : -1;
	}
	default:
		zxLib::common->FatalError("zxFile_InZip::Seek: bad origin for %s\n", name.c_str());
		return -1;
	}
}
