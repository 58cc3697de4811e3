#ifndef NORV_FRAMEWORK_FILESYSTEM_H
#define NORV_FRAMEWORK_FILESYSTEM_H

// The file system as the core library reaches it (zxLib::fileSystem). Only the operations
// the library calls are declared so far; they keep their relative slot order, and the rest
// of the interface is inserted around them when the file system itself is built.

#include <ctime>

class zxFile;

class zxFileSystem {
public:
	virtual ~zxFileSystem() {}

	// Length of the file found through the search paths, or -1. A given buffer receives a
	// new copy of the contents plus a zero byte (release with FreeFile); a given timestamp
	// receives the modification time and is left as it was when the file is not found.
	virtual int ReadFile(const char *relativePath, void **buffer, time_t *timestamp = nullptr) = 0;
	virtual void FreeFile(void *buffer) = 0;
	// Null when not found; the caller needs no message.
	virtual zxFile *OpenFileRead(const char *relativePath, bool allowCopyFiles = true, const char *gamedir = nullptr) = 0;
	// basePath names the setting that holds the folder ("fs_savepath", "fs_devpath").
	virtual zxFile *OpenFileWrite(const char *relativePath, const char *basePath = "fs_savepath") = 0;
	virtual zxFile *OpenExplicitFileRead(const char *OSPath) = 0;
	virtual zxFile *OpenExplicitFileWrite(const char *OSPath) = 0;
	// Closes and deletes a file from any of the open calls.
	virtual void CloseFile(zxFile *f) = 0;
};

extern zxFileSystem *fileSystem;

#endif
