// The path checks on random text. Input: a path. Reads through the search path find
// nothing outside the game folder, listings of a folder that climbs are empty, and the
// operating-system path conversions stay within their buffers and give a suffix of the
// input or nothing.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/FuzzFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzStartFileSystem();
	if (size > 4096) {
		return 0;
	}
	const std::string text(reinterpret_cast<const char *>(data), size);
	const char *path = text.c_str(); // up to the first NUL

	const char *rel = fileSystemLocal.OSPathToRelativePath(path);
	const size_t relLength = strlen(rel);
	if (relLength > 1023 || (relLength && strstr(path, rel) == nullptr)) {
		__builtin_trap();
	}
	if (strlen(fileSystemLocal.BuildOSPath("/b", "base", path)) > 1023) {
		__builtin_trap();
	}
	fileSystemLocal.FilenameCompare(path, "default.cfg");
	if (zxFileSystemLocal::HashFileName(path) < 0 || zxFileSystemLocal::HashFileName(path) > 1023) {
		__builtin_trap();
	}
	const bool climbs = strstr(path, "..") || strstr(path, "::");
	if (zxFile *f = fileSystemLocal.OpenFileRead(path, false)) {
		// The scratch folder holds one file.
		if (climbs || f->Length() != 7) {
			__builtin_trap();
		}
		fileSystemLocal.CloseFile(f);
	}
	zxFileList *list = fileSystemLocal.ListFiles(path, "");
	if (climbs && list->GetNumFiles()) {
		__builtin_trap();
	}
	fileSystemLocal.FreeFileList(list);
	return 0;
}
