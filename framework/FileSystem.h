#ifndef NORV_FRAMEWORK_FILESYSTEM_H
#define NORV_FRAMEWORK_FILESYSTEM_H

// The file system: one search path over game folders and pk4 archives for reading, and the
// user's own folders for writing. The game module calls it through its virtual table, so
// the slot order of zxFileSystem is fixed.

#include <atomic>
#include <ctime>

#include "framework/File.h"
#include "zxlib/containers/StrList.h"

class zxDict;

// ReadFile's timestamp of a file that was not found (positive as a 64-bit value).
static const time_t FILE_NOT_FOUND_TIMESTAMP = (time_t)0xFFFFFFFF;
static const int MAX_PURE_PAKS = 128;
static const int MAX_OSPATH = 1024;

enum fsPureReply_t {
	PURE_OK = 0,
	PURE_RESTART = 1,
	PURE_MISSING = 2,
	PURE_NODLL = 3
};

enum findFile_t {
	FIND_NO = 0,
	FIND_YES = 1,
	FIND_ADDON = 2
};

// [SECTION] Background downloads

enum dlType_t {
	DLTYPE_URL = 0,
	DLTYPE_FILE = 1
};

enum dlStatus_t {
	DL_WAIT = 0,
	DL_INPROGRESS = 1,
	DL_DONE = 2,
	DL_ABORTING = 3,
	DL_FAILED = 4
};

struct fileDownload_t {
	int position = 0;
	int length = 0;
	void *buffer = nullptr;
};

struct urlDownload_t {
	zxStr url;
	char dlerror[1024] = {};
	// The owner polls these while the download thread writes them (and writes status to
	// cancel), hence atomic.
	std::atomic<int> dltotal{ 0 };
	std::atomic<int> dlnow{ 0 };
	int dlstatus = 0; // libcurl's result code
	std::atomic<dlStatus_t> status{ DL_WAIT };
};

// A read of a block of a file, or an HTTP download into a disk file (f null drops the data),
// owned by the caller until completed is set; completed is set after every other result.
struct backgroundDownload_t {
	backgroundDownload_t *next = nullptr; // the file system's while queued
	dlType_t opcode = DLTYPE_URL;
	zxFile *f = nullptr;
	fileDownload_t file;
	urlDownload_t url;
	std::atomic<bool> completed{ false };
};

// The names in one folder of the game data, merged over the search path.
class zxFileList {
	friend class zxFileSystemLocal;

public:
	const char *GetBasePath() const { return basePath.c_str(); }
	int GetNumFiles() const { return list.Num(); }
	const char *GetFile(int index) const { return list[index].c_str(); }
	const zxStrList &GetList() const { return list; }

	zxStr basePath;
	zxStrList list;
};

// The mods beside the base game; index 0 is the base game itself.
class zxModList {
	friend class zxFileSystemLocal;

public:
	int GetNumMods() const { return mods.Num(); }
	const char *GetMod(int index) const { return mods[index].c_str(); }
	const char *GetDescription(int index) const { return descriptions[index].c_str(); }

private:
	zxStrList mods;
	zxStrList descriptions;
};

class zxFileSystem {
public:
	virtual ~zxFileSystem() {}

	virtual void Init() = 0;
	// Rebuilds the search path, keeping the pending pure and add-on lists.
	virtual void Restart() = 0;
	virtual void Shutdown(bool reloading) = 0;
	virtual bool IsInitialized() const = 0;
	virtual bool PerformingCopyFiles() const = 0;
	virtual zxModList *ListMods() = 0;
	virtual void FreeModList(zxModList *modList) = 0;
	// The extension "/" lists folders, "" every file; several may be joined with "|".
	virtual zxFileList *ListFiles(const char *relativePath, const char *extension, bool sort = false,
								  bool fullRelativePath = false, const char *gamedir = nullptr) = 0;
	// Deeper folders first; every name is a full relative path.
	virtual zxFileList *ListFilesTree(const char *relativePath, const char *extension, bool sort = false,
									  const char *gamedir = nullptr) = 0;
	virtual void FreeFileList(zxFileList *fileList) = 0;
	// The path below a game folder, or "" with a warning; valid until the next call.
	virtual const char *OSPathToRelativePath(const char *OSPath) = 0;
	virtual const char *RelativePathToOSPath(const char *relativePath, const char *basePath = "fs_savepath") = 0;
	// base/game/relativePath in a buffer valid until the next call.
	virtual const char *BuildOSPath(const char *base, const char *game, const char *relativePath) = 0;
	// Creates the folders of a path (not its last component).
	virtual void CreateOSPath(const char *OSPath) = 0;
	virtual bool FileIsInPAK(const char *relativePath) = 0;
	virtual void UpdatePureServerChecksums() = 0;
	virtual bool UpdateGamePakChecksums() = 0;
	virtual fsPureReply_t SetPureServerChecksums(const int pureChecksums[MAX_PURE_PAKS], int gamePakChecksum,
												 int missingChecksums[MAX_PURE_PAKS],
												 int *missingGamePakChecksum) = 0;
	virtual void GetPureServerChecksums(int checksums[MAX_PURE_PAKS], int OS, int *gamePakChecksum) = 0;
	virtual void SetRestartChecksums(const int pureChecksums[MAX_PURE_PAKS], int gamePakChecksum) = 0;
	virtual void ClearPureChecksums() = 0;
	virtual int GetOSMask() = 0;
	// Length of the file found through the search path, or -1. A given buffer receives a
	// new copy of the contents plus a zero byte (release with FreeFile); a given timestamp
	// receives the modification time, or FILE_NOT_FOUND_TIMESTAMP.
	virtual int ReadFile(const char *relativePath, void **buffer, time_t *timestamp = nullptr) = 0;
	virtual void FreeFile(void *buffer) = 0;
	// Bytes written, or -1.
	virtual int WriteFile(const char *relativePath, const void *buffer, int size,
						  const char *basePath = "fs_savepath") = 0;
	virtual void RemoveFile(const char *relativePath) = 0;
	// Null when not found; the caller needs no message.
	virtual zxFile *OpenFileRead(const char *relativePath, bool allowCopyFiles = true,
								 const char *gamedir = nullptr) = 0;
	// basePath names the setting that holds the folder ("fs_savepath", "fs_devpath").
	virtual zxFile *OpenFileWrite(const char *relativePath, const char *basePath = "fs_savepath") = 0;
	virtual zxFile *OpenFileAppend(const char *relativePath, bool sync = false,
								   const char *basePath = "fs_basepath") = 0;
	virtual zxFile *OpenFileByMode(const char *relativePath, fsMode_t mode) = 0;
	virtual zxFile *OpenExplicitFileRead(const char *OSPath) = 0;
	virtual zxFile *OpenExplicitFileWrite(const char *OSPath) = 0;
	virtual zxFile *OpenExplicitFileAppend(const char *OSPath, bool sync = false) = 0;
	// Closes and deletes a file from any of the open calls.
	virtual void CloseFile(zxFile *f) = 0;
	virtual void BackgroundDownload(backgroundDownload_t *bgl) = 0;
	virtual void ResetReadCount() = 0;
	virtual int GetReadCount() = 0;
	virtual void SetReadCount(int count) = 0;
	virtual void AddToReadCount(int c) = 0;
	virtual void FindDLL(const char *basename, char dllPath[4096], bool updateChecksum) = 0;
	virtual void ClearDirCache() = 0;
	virtual void CopyFile(const char *fromOSPath, const char *toOSPath) = 0;
	virtual int ValidateDownloadPakForChecksum(int checksum, char path[MAX_OSPATH], bool isBinary) = 0;
	virtual zxFile *MakeTemporaryFile() = 0;
	// Appends an archive below the save path to the search path; its checksum, or 0.
	virtual int AddZipFile(const char *path) = 0;
	virtual findFile_t FindFile(const char *path, bool scheduleAddons = false) = 0;
	virtual int GetNumMaps() = 0;
	virtual const zxDict *GetMapDecl(int i) = 0;
	virtual void FindMapScreenshot(const char *path, char *buf, int len) = 0;
	// False when the names are equal: ASCII case folded, slash, backslash and colon alike.
	virtual bool FilenameCompare(const char *s1, const char *s2) const = 0;
};

extern zxFileSystem *fileSystem;

// Writes a file that is replaced whole or not at all, whatever ends the program or the
// machine meanwhile: what is written goes to a temporary file beside it, named for this
// process and this writer so that no other writer of the same file takes it, and takes
// the file's place once it is complete and on the disk.
class zxFileReplacement {
public:
	zxFileReplacement(zxFileSystem *fs, const char *relativePath, const char *basePath = "fs_savepath");
	// One not committed is abandoned: the file is left as it was.
	~zxFileReplacement();
	zxFileReplacement(const zxFileReplacement &) = delete;
	zxFileReplacement &operator=(const zxFileReplacement &) = delete;

	// What to write to; null when the temporary file could not be opened.
	zxFile *File() const { return file; }
	// Closes the file and puts it in place; false, the old file untouched, when not all
	// that was written reached the disk.
	bool Commit();

private:
	zxFileSystem *fs;
	zxStr relativePath;
	zxStr basePath;
	zxStr temporary;
	zxFile *file;
};

#endif
