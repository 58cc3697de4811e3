#ifndef NORV_FRAMEWORK_FILESYSTEMLOCAL_H
#define NORV_FRAMEWORK_FILESYSTEMLOCAL_H

// The file-system manager behind the fileSystem pointer, with its search-path and archive
// records. Tests and benchmarks reach the records through this header.

#include <atomic>
#include <cstdio>
#include <climits>

#include "framework/FileSystem.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Dict.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"

class zxCVar;
struct addonInfo_t;

// The path a lookup searches for: one leading separator skipped; null when nothing is left
// or the path climbs out of its folder.
const char *FS_LookupPath(const char *path);

enum binaryStatus_t {
	BINARY_UNKNOWN = 0,
	BINARY_YES = 1,
	BINARY_NO = 2
};

enum pureStatus_t {
	PURE_UNKNOWN = 0,
	PURE_NEUTRAL = 1,
	PURE_ALWAYS = 2,
	PURE_NEVER = 3
};

// Search flags of OpenFileReadFlags.
enum {
	SEARCH_FOLDERS = 1,
	SEARCH_ARCHIVES = 2,
	SEARCH_NO_REFERENCE = 4,
	SEARCH_GAME_CODE_ONLY = 8,
	SEARCH_ADDON_LIST = 16
};

static const int FILE_HASH_SIZE = 1024;
static const int NUM_DIR_CACHE = 6;
static const int MAX_KNOWN_FOLDERS = 256; // all are dropped when one more is needed

// One entry of an archive's zip directory.
struct fileInPack_t {
	zxStr name;             // lower case, slashes
	unsigned long long pos; // as unzGetOffset64 gives it
	fileInPack_t *next;     // same name hash
};

// An opened pk4 archive.
struct pack_t {
	zxStr pakFilename;
	void *handle; // minizip unzFile: reads the directory and positions, never entry data
	int checksum;
	int numfiles;
	int length;
	bool referenced;
	binaryStatus_t binary;
	bool addon;
	bool addon_search;
	addonInfo_t *addon_info;
	pureStatus_t pureStatus;
	bool isNew;
	fileInPack_t *hashTable[FILE_HASH_SIZE];
	fileInPack_t *buildBuffer;
};

// [SECTION] Add-on descriptions

// What an archive's "addon.conf" declares: the archives it needs and the maps it brings.
struct addonInfo_t {
	addonInfo_t() : depends(16), mapDecls(16) {}
	~addonInfo_t() { mapDecls.DeleteContents(true); }
	zxList<int> depends;       // archive checksums
	zxList<zxDict *> mapDecls; // "path" and the map's keys
};

struct directory_t {
	zxStr path;    // the base path as the setting gave it
	zxStr gamedir; // the game folder below it
};

struct searchpath_t {
	pack_t *pack;
	directory_t *dir;
	searchpath_t *next;
};

// One cached operating-system folder listing.
class zxDEntry : public zxList<zxStr> {
public:
	zxDEntry() {}
	virtual ~zxDEntry() {}

	bool Matches(const char *directory, const char *extension) const;
	void Init(const char *directory, const char *extension, const zxStrList &list);
	void Clear();

private:
	zxStr directory;
	zxStr extension;
};

// An operating-system folder in which loose files were not found: once listed, asking there
// for a file that is not there costs no system call.
struct knownFolder_t {
	zxStr folder;
	bool missedOnce = false;
	zxStr lastMissed; // the last name missed or looked for there, without its extension
	bool listed = false;
	bool exists = false; // listed, and the folder could be opened
	zxStrList names;
	zxHashIndex nameIndex; // by case-insensitive key
};

class zxFileSystemLocal : public zxFileSystem {
public:
	zxFileSystemLocal();
	~zxFileSystemLocal() override;

	void Init() override;
	void Restart() override;
	void Shutdown(bool reloading) override;
	bool IsInitialized() const override { return searchPaths != nullptr; }
	bool PerformingCopyFiles() const override;
	zxModList *ListMods() override;
	void FreeModList(zxModList *modList) override;
	zxFileList *ListFiles(const char *relativePath, const char *extension, bool sort = false,
						  bool fullRelativePath = false, const char *gamedir = nullptr) override;
	zxFileList *ListFilesTree(const char *relativePath, const char *extension, bool sort = false,
							  const char *gamedir = nullptr) override;
	void FreeFileList(zxFileList *fileList) override;
	const char *OSPathToRelativePath(const char *OSPath) override;
	const char *RelativePathToOSPath(const char *relativePath, const char *basePath = "fs_savepath") override;
	const char *BuildOSPath(const char *base, const char *game, const char *relativePath) override;
	void CreateOSPath(const char *OSPath) override;
	bool FileIsInPAK(const char *relativePath) override;
	void UpdatePureServerChecksums() override;
	bool UpdateGamePakChecksums() override;
	fsPureReply_t SetPureServerChecksums(const int pureChecksums[MAX_PURE_PAKS], int gamePakChecksum,
										 int missingChecksums[MAX_PURE_PAKS], int *missingGamePakChecksum) override;
	void GetPureServerChecksums(int checksums[MAX_PURE_PAKS], int OS, int *gamePakChecksum) override;
	void SetRestartChecksums(const int pureChecksums[MAX_PURE_PAKS], int gamePakChecksum) override;
	void ClearPureChecksums() override;
	int GetOSMask() override;
	int ReadFile(const char *relativePath, void **buffer, time_t *timestamp = nullptr) override;
	void FreeFile(void *buffer) override;
	int WriteFile(const char *relativePath, const void *buffer, int size, const char *basePath = "fs_savepath") override;
	void RemoveFile(const char *relativePath) override;
	zxFile *OpenFileRead(const char *relativePath, bool allowCopyFiles = true, const char *gamedir = nullptr) override;
	zxFile *OpenFileWrite(const char *relativePath, const char *basePath = "fs_savepath") override;
	zxFile *OpenFileAppend(const char *relativePath, bool sync = false, const char *basePath = "fs_basepath") override;
	zxFile *OpenFileByMode(const char *relativePath, fsMode_t mode) override;
	zxFile *OpenExplicitFileRead(const char *OSPath) override;
	zxFile *OpenExplicitFileWrite(const char *OSPath) override;
	zxFile *OpenExplicitFileAppend(const char *OSPath, bool sync = false) override;
	void CloseFile(zxFile *f) override;
	void BackgroundDownload(backgroundDownload_t *bgl) override;
	void ResetReadCount() override { readCount = 0; }
	int GetReadCount() override { return readCount; }
	void SetReadCount(int count) override { readCount = count; }
	// Saturates: a long session of large files reads past 2 GB.
	void AddToReadCount(int c) override {
		if (c > 0) {
			readCount = c > INT_MAX - readCount ? INT_MAX : readCount + c;
		}
	}
	void FindDLL(const char *basename, char dllPath[4096], bool updateChecksum) override;
	void ClearDirCache() override;
	void CopyFile(const char *fromOSPath, const char *toOSPath) override;
	int ValidateDownloadPakForChecksum(int checksum, char path[MAX_OSPATH], bool isBinary) override;
	zxFile *MakeTemporaryFile() override;
	int AddZipFile(const char *path) override;
	findFile_t FindFile(const char *path, bool scheduleAddons = false) override;
	int GetNumMaps() override;
	const zxDict *GetMapDecl(int i) override;
	void FindMapScreenshot(const char *path, char *buf, int len) override;
	bool FilenameCompare(const char *s1, const char *s2) const override;

	virtual void StartBackgroundDownloadThread();
	virtual zxFile *OpenFileReadFlags(const char *relativePath, int searchFlags, pack_t **foundInPak = nullptr,
									  bool allowCopyFiles = true, const char *gamedir = nullptr);

	// Archive records and lookups (public for tests and benchmarks).
	static int HashFileName(const char *fname);
	pack_t *LoadZipFile(const char *zipfile);
	// Opens an entry of an archive record that is on no search path (for tools and fuzzing).
	zxFile *OpenPackEntry(pack_t *pak, int index) {
		return ReadFileFromZip(pak, &pak->buildBuffer[index], pak->buildBuffer[index].name.c_str());
	}
	static void FreePack(pack_t *pak);
	// The first archive entry of the search path with that name, without opening it.
	fileInPack_t *FindInPacks(const char *relativePath, pack_t **foundInPak = nullptr) const;
	const searchpath_t *GetSearchPaths() const { return searchPaths; }
	const searchpath_t *GetAddonPaks() const { return addonPaks; }
	int GetLoadStack() const { return loadStack; }
	int GetLoadCount() const { return loadCount; }
	int GetDirCacheCount() const { return dir_cache_count; }
	static void ReplaceSeparators(zxStr &path, char sep = '/');
	static int DirectFileLength(FILE *o);
	// The operating-system folder listing, through the cache when case correction is on.
	int ListOSFiles(const char *directory, const char *extension, zxStrList &list);

	// [SECTION] Pure servers, add-ons and the game module
	pureStatus_t GetPackStatus(pack_t *pak);
	pack_t *GetPackForChecksum(int checksum, bool searchAddons = false);
	pack_t *FindPakForFileChecksum(const char *relativePath, int checksum, bool reference);
	int GetFileChecksum(zxFile *file);
	// Null, with a lexer warning naming "<addon.conf>", when the text is malformed.
	static addonInfo_t *ParseAddonDef(const char *buf, int len);
	void FollowAddonDependencies(pack_t *pak);
	// Bit n set for every operating-system number n (0 to 5) that a "binary.conf" names.
	static int ParseBinaryConf(const char *buf, int len);
	const zxList<pack_t *> &GetServerPaks() const { return serverPaks; }
	int GetGameDLLChecksum() const { return gameDLLChecksum; }
	int GetGamePakChecksum() const { return gamePakChecksum; }

private:
	searchpath_t *searchPaths;
	int readCount;
	int loadCount;
	int loadStack;
	zxStr gameFolder;
	searchpath_t *addonPaks;
	zxDict mapDict;
	zxList<pack_t *> serverPaks;
	bool loadedFileFromDir;
	zxList<int> restartChecksums;
	zxList<int> addonChecksums;
	int restartGamePakChecksum;
	int gameDLLChecksum;
	int gamePakChecksum;
	int gamePakForOS[6];
	zxDEntry dir_cache[NUM_DIR_CACHE];
	int dir_cache_index;
	int dir_cache_count;
	// Folder listings behind the lookups of loose files; dropped with the directory cache and
	// on every write the manager makes, so the engine always finds the files it writes.
	zxList<knownFolder_t *> knownFolders;
	zxHashIndex knownFolderIndex;

	void Startup();
	void SetupGameDirectories(const char *gameName);
	void AddGameDirectory(const char *path, const char *dir);
	void CheckDefaultConfig();
	void FreeSearchPathNode(searchpath_t *sp);

	zxFile_InZip *ReadFileFromZip(pack_t *pak, fileInPack_t *pakFile, const char *relativePath);
	FILE *OpenOSFile(const char *fileName, const char *mode, zxStr *caseSensitiveName = nullptr);
	FILE *OpenOSFileCorrectName(zxStr &path, const char *mode);
	// False when the known listing of the file's folder holds no file of that name (in any
	// letter case with case correction on), or the folder is still missing, so opening it
	// would fail; true when it does or the folder is not known.
	bool LooseFileMayExist(const char *OSPath);
	// After a failed open; lists the file's folder on the second miss of one name there.
	void NoteMissingLooseFile(const char *OSPath);
	knownFolder_t *FindKnownFolder(const char *folder, int length) const;
	void ForgetKnownFolders();
	fileInPack_t *FindInPack(const pack_t *pak, int hash, const char *relativePath) const;
	bool FileAllowedFromDir(const char *path) const;
	// Archives and folders native code may come from: below the base or CD path and not
	// below a path the user or a server writes to.
	bool IsGameCodeLocation(const char *OSPath) const;
	void BinaryStatus(pack_t *pak) const;
	zxFile *ExtractDLL(zxFile *inPak, const char *dllName);
	// The operating-system path of a relative write, or "" when the path is refused.
	bool WritePath(const char *relativePath, const char *basePath, const char *caller, zxStr &OSPath);
	const char *BasePathValue(const char *basePath) const;
	void CopyFile(zxFile *src, const char *toOSPath);
	zxFile *OpenExplicit(const char *OSPath, bool write);
	static zxFile_Permanent *NewDiskFile(FILE *o, const char *name, const char *fullPath, int mode, int fileSize,
										 bool sync);
	void WriteBufferTo(const char *toOSPath, const char *buffer, int len, bool capital);

	void GetExtensionList(const char *extension, zxStrList &extensionList) const;
	int AddUnique(const char *name, zxStrList &list, zxHashIndex &hashIndex) const;
	int GetFileList(const char *relativePath, const zxStrList &extensions, zxStrList &list, zxHashIndex &hashIndex,
					bool fullRelativePath, const char *gamedir = nullptr);
	zxFileList *NewFileList(const char *relativePath, const char *extension, bool sort, bool tree,
							bool fullRelativePath, const char *gamedir);
	int GetFileListTree(const char *relativePath, const zxStrList &extensions, zxStrList &list,
						zxHashIndex &hashIndex, const char *gamedir = nullptr);

	static void Path_f(const zxCmdArgs &args);
	static void Dir_f(const zxCmdArgs &args);
	static void DirTree_f(const zxCmdArgs &args);
	static void TouchFile_f(const zxCmdArgs &args);
	static void TouchFileList_f(const zxCmdArgs &args);
	void ListDir(const zxCmdArgs &args, bool tree);
	void TouchFile(const char *name);

	// [SECTION] Background downloads
	friend struct zxBackgroundDownloadTestAccess;
	backgroundDownload_t *backgroundDownloads = nullptr; // newest first; under critical section 0
	xthreadInfo backgroundThread = {};
	std::atomic<bool> backgroundThread_exit{ false };
	bool curlStarted = false;
	// Limits of one HTTP transfer: the most bytes taken, and the seconds under 1 byte/s
	// after which it is given up. Tests lower them.
	long long downloadMaxBytes = 1LL << 30;
	long downloadLowSpeedTime = 60;

	static int BackgroundDownloadThread(void *parms);
	// Also ends libcurl unless reloading.
	void StopBackgroundDownloadThread(bool reloading);
};

extern zxFileSystemLocal fileSystemLocal;

#endif
