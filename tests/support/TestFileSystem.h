#ifndef NORV_TESTS_SUPPORT_TESTFILESYSTEM_H
#define NORV_TESTS_SUPPORT_TESTFILESYSTEM_H

// A file system for library tests: relative paths are looked up first in an in-memory map
// of path -> contents, then below a scratch folder on disk; explicit (OS) paths go to disk.
// Files written through it land in the scratch folder. It counts open files and buffers so
// tests can check that readers release what they take.

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/File.h"
#include "framework/FileSystem.h"

// A memory file for tests. Made with contents it reads a copy of them; made without, it is
// written to and Contents() gives what was written. The file system below gives such files
// an operating-system path: written ones are stored there when closed.
class zxTestMemoryFile : public zxFile_Memory {
public:
	explicit zxTestMemoryFile(const std::string &name = "*unknown*") : zxFile_Memory(name.c_str()) {}
	zxTestMemoryFile(const std::string &name, const std::string &contents, time_t timestamp = 0)
		: zxFile_Memory(name.c_str()), stored(new std::string(contents)), timestamp(timestamp) {
		SetData(stored->data(), static_cast<int>(stored->size()));
	}

	std::string Contents() {
		return GetDataPtr() ? std::string(GetDataPtr(), static_cast<size_t>(Length())) : std::string();
	}
	time_t Timestamp() override { return timestamp; }
	const char *GetFullPath() override { return fullPath.empty() ? GetName() : fullPath.c_str(); }

	std::string fullPath;
	bool storeOnClose = false;

private:
	std::unique_ptr<std::string> stored;
	time_t timestamp = 0;
};

// A whole file of the disk (fixtures a script made, shipped data), empty when missing.
inline std::string ReadDisk(const std::string &osPath) {
	std::ifstream in(osPath, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

class zxTestFileSystem : public zxFileSystem {
public:
	// Creates a fresh scratch folder (removed with the object).
	zxTestFileSystem();
	~zxTestFileSystem() override;

	// Adds or replaces an in-memory file at a relative path.
	void AddFile(const std::string &relativePath, const std::string &contents, time_t timestamp = 0);
	// Writes a file below the scratch folder (folders created) and returns its OS path.
	std::string AddDiskFile(const std::string &relativePath, const std::string &contents);
	// Contents of a file below the scratch folder, or "" when missing.
	std::string DiskFile(const std::string &relativePath) const;
	const std::string &Folder() const { return folder; }
	void Clear();

	int openFiles = 0;   // files opened and not yet closed
	int openBuffers = 0; // ReadFile buffers not yet freed
	int opensLeft = -1;  // opens for reading still served; -1 for no limit

	void Init() override {}
	void Restart() override {}
	void Shutdown(bool) override {}
	bool IsInitialized() const override { return true; }
	bool PerformingCopyFiles() const override { return false; }
	zxModList *ListMods() override { return nullptr; }
	void FreeModList(zxModList *) override {}
	// Names of the in-memory files directly in the folder (or below it with
	// fullRelativePath), with one of the |-separated extensions.
	zxFileList *ListFiles(const char *relativePath, const char *extension, bool sort = false,
						  bool fullRelativePath = false, const char *gamedir = nullptr) override;
	zxFileList *ListFilesTree(const char *relativePath, const char *extension, bool sort = false,
							  const char *gamedir = nullptr) override {
		return ListFiles(relativePath, extension, sort, true, gamedir);
	}
	void FreeFileList(zxFileList *fileList) override { delete fileList; }
	const char *OSPathToRelativePath(const char *OSPath) override { return ""; }
	const char *RelativePathToOSPath(const char *relativePath, const char *) override {
		static std::string path;
		path = folder + "/" + relativePath;
		return path.c_str();
	}
	const char *BuildOSPath(const char *base, const char *game, const char *relativePath) override {
		static std::string path;
		path = std::string(base) + "/" + (game[0] ? std::string(game) + "/" : "") + relativePath;
		return path.c_str();
	}
	void CreateOSPath(const char *) override {}
	bool FileIsInPAK(const char *) override { return false; }
	void UpdatePureServerChecksums() override {}
	bool UpdateGamePakChecksums() override { return false; }
	fsPureReply_t SetPureServerChecksums(const int[MAX_PURE_PAKS], int, int missing[MAX_PURE_PAKS],
										 int *missingGame) override {
		missing[0] = 0;
		*missingGame = 0;
		return PURE_OK;
	}
	void GetPureServerChecksums(int checksums[MAX_PURE_PAKS], int, int *gamePak) override {
		checksums[0] = 0;
		if (gamePak) {
			*gamePak = 0;
		}
	}
	void SetRestartChecksums(const int[MAX_PURE_PAKS], int) override {}
	void ClearPureChecksums() override {}
	int GetOSMask() override { return -1; }
	int ReadFile(const char *relativePath, void **buffer, time_t *timestamp = nullptr) override;
	void FreeFile(void *buffer) override;
	int WriteFile(const char *relativePath, const void *buffer, int size, const char *basePath = "fs_savepath") override;
	void RemoveFile(const char *relativePath) override;
	zxFile *OpenFileRead(const char *relativePath, bool allowCopyFiles = true, const char *gamedir = nullptr) override;
	zxFile *OpenFileWrite(const char *relativePath, const char *basePath = "fs_savepath") override;
	zxFile *OpenFileAppend(const char *, bool, const char *) override { return nullptr; }
	zxFile *OpenFileByMode(const char *relativePath, fsMode_t mode) override {
		return mode == FS_READ ? OpenFileRead(relativePath) : mode == FS_WRITE ? OpenFileWrite(relativePath)
																			   : nullptr;
	}
	zxFile *OpenExplicitFileRead(const char *OSPath) override;
	zxFile *OpenExplicitFileWrite(const char *OSPath) override;
	zxFile *OpenExplicitFileAppend(const char *, bool) override { return nullptr; }
	void CloseFile(zxFile *f) override;
	void BackgroundDownload(backgroundDownload_t *) override {}
	void ResetReadCount() override { readCount = 0; }
	int GetReadCount() override { return readCount; }
	void SetReadCount(int count) override { readCount = count; }
	void AddToReadCount(int c) override { readCount += c; }
	void FindDLL(const char *, char dllPath[4096], bool) override { dllPath[0] = '\0'; }
	void ClearDirCache() override {}
	void CopyFile(const char *, const char *) override {}
	int ValidateDownloadPakForChecksum(int, char path[MAX_OSPATH], bool) override { return 0; }
	zxFile *MakeTemporaryFile() override { return nullptr; }
	int AddZipFile(const char *) override { return 0; }
	findFile_t FindFile(const char *path, bool = false) override {
		zxFile *f = OpenFileRead(path);
		CloseFile(f);
		return f ? FIND_YES : FIND_NO;
	}
	int GetNumMaps() override { return 0; }
	const zxDict *GetMapDecl(int) override { return nullptr; }
	void FindMapScreenshot(const char *, char *buf, int len) override {
		if (len > 0) {
			buf[0] = '\0';
		}
	}
	bool FilenameCompare(const char *s1, const char *s2) const override { return strcmp(s1, s2) != 0; }

private:
	struct Entry {
		std::string contents;
		time_t timestamp;
	};
	std::map<std::string, Entry> files;
	std::string folder;
	int readCount = 0;

	zxTestMemoryFile *OpenDisk(const std::string &name, const std::string &osPath);
	zxTestMemoryFile *CreateDisk(const std::string &name, const std::string &osPath);
};

// The process-wide test file system (what the test main installs as zxLib::fileSystem).
inline zxTestFileSystem &TestFileSystem() {
	static zxTestFileSystem fs;
	return fs;
}

// Installs a fresh test file system as zxLib::fileSystem for the lifetime of the object.
class zxScopedTestFileSystem {
public:
	zxScopedTestFileSystem();
	~zxScopedTestFileSystem();
	zxTestFileSystem fs;

private:
	zxFileSystem *previous;
};

// Header-only so that test programs and fuzz targets need no extra sources.

inline zxTestFileSystem::zxTestFileSystem() {
	std::string tmpl = (std::filesystem::temp_directory_path() / "norv-testfs-XXXXXX").string();
	char *made = mkdtemp(&tmpl[0]);
	folder = made ? made : tmpl;
}

inline zxTestFileSystem::~zxTestFileSystem() {
	std::error_code ec;
	std::filesystem::remove_all(folder, ec);
}

inline void zxTestFileSystem::AddFile(const std::string &relativePath, const std::string &contents, time_t timestamp) {
	files[relativePath] = Entry{ contents, timestamp };
}

inline std::string zxTestFileSystem::AddDiskFile(const std::string &relativePath, const std::string &contents) {
	std::filesystem::path p = std::filesystem::path(folder) / relativePath;
	std::filesystem::create_directories(p.parent_path());
	std::ofstream out(p, std::ios::binary);
	out << contents;
	return p.string();
}

inline std::string zxTestFileSystem::DiskFile(const std::string &relativePath) const {
	std::ifstream in(std::filesystem::path(folder) / relativePath, std::ios::binary);
	if (!in) {
		return "";
	}
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

inline void zxTestFileSystem::Clear() {
	files.clear();
}

inline zxFileList *zxTestFileSystem::ListFiles(const char *relativePath, const char *extension, bool sort,
											   bool fullRelativePath, const char *) {
	zxFileList *list = new zxFileList;
	list->basePath = relativePath;
	std::string prefix = relativePath;
	if (!prefix.empty() && prefix.back() != '/') {
		prefix += "/";
	}
	std::vector<std::string> extensions;
	std::stringstream ss(extension ? extension : "");
	for (std::string e; std::getline(ss, e, '|');) {
		extensions.push_back(e);
	}
	if (extensions.empty()) {
		extensions.push_back("");
	}
	for (const auto &kv : files) {
		const std::string &name = kv.first;
		if (name.compare(0, prefix.size(), prefix) != 0) {
			continue;
		}
		const std::string rest = name.substr(prefix.size());
		if (!fullRelativePath && rest.find('/') != std::string::npos) {
			continue;
		}
		for (const std::string &e : extensions) {
			if (rest.size() >= e.size() && rest.compare(rest.size() - e.size(), e.size(), e) == 0) {
				list->list.Append(zxStr((fullRelativePath ? name : rest).c_str()));
				break;
			}
		}
	}
	if (sort) {
		zxStrListSortPaths(list->list);
	}
	return list;
}

inline zxTestMemoryFile *zxTestFileSystem::OpenDisk(const std::string &name, const std::string &osPath) {
	if (opensLeft == 0) {
		return nullptr;
	}
	std::error_code ec;
	if (!std::filesystem::is_regular_file(osPath, ec)) {
		return nullptr;
	}
	std::ifstream in(osPath, std::ios::binary);
	if (!in) {
		return nullptr;
	}
	std::stringstream ss;
	ss << in.rdbuf();
	if (opensLeft > 0) {
		opensLeft--;
	}
	time_t timestamp = 0;
	struct stat st;
	if (stat(osPath.c_str(), &st) == 0) {
		timestamp = st.st_mtime;
	}
	zxTestMemoryFile *f = new zxTestMemoryFile(name, ss.str(), timestamp);
	f->fullPath = osPath;
	openFiles++;
	return f;
}

inline zxTestMemoryFile *zxTestFileSystem::CreateDisk(const std::string &name, const std::string &osPath) {
	std::error_code ec;
	std::filesystem::create_directories(std::filesystem::path(osPath).parent_path(), ec);
	std::ofstream out(osPath, std::ios::binary | std::ios::trunc);
	if (!out) {
		return nullptr;
	}
	zxTestMemoryFile *f = new zxTestMemoryFile(name);
	f->fullPath = osPath;
	f->storeOnClose = true;
	openFiles++;
	return f;
}

inline int zxTestFileSystem::ReadFile(const char *relativePath, void **buffer, time_t *timestamp) {
	if (timestamp) {
		*timestamp = FILE_NOT_FOUND_TIMESTAMP;
	}
	if (buffer) {
		*buffer = nullptr;
	}
	if (!relativePath || !relativePath[0]) {
		return -1;
	}
	zxFile *f = OpenFileRead(relativePath);
	if (!f) {
		return -1;
	}
	const int len = f->Length();
	if (timestamp) {
		*timestamp = f->Timestamp();
	}
	if (buffer) {
		char *b = static_cast<char *>(malloc(static_cast<size_t>(len) + 1));
		f->Read(b, len);
		b[len] = '\0';
		*buffer = b;
		openBuffers++;
	}
	CloseFile(f);
	return len;
}

inline void zxTestFileSystem::FreeFile(void *buffer) {
	if (buffer) {
		openBuffers--;
		free(buffer);
	}
}

inline zxFile *zxTestFileSystem::OpenFileRead(const char *relativePath, bool, const char *) {
	if (!relativePath) {
		return nullptr;
	}
	if (opensLeft == 0) {
		return nullptr;
	}
	auto it = files.find(relativePath);
	if (it != files.end()) {
		if (opensLeft > 0) {
			opensLeft--;
		}
		// Memory files have no OS path; their name stands in.
		zxTestMemoryFile *f = new zxTestMemoryFile(relativePath, it->second.contents, it->second.timestamp);
		openFiles++;
		return f;
	}
	// Paths escaping the scratch folder are not served.
	std::string rel = relativePath;
	if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos) {
		return nullptr;
	}
	return OpenDisk(rel, (std::filesystem::path(folder) / rel).string());
}

inline zxFile *zxTestFileSystem::OpenFileWrite(const char *relativePath, const char *) {
	std::string rel = relativePath ? relativePath : "";
	if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos) {
		return nullptr;
	}
	return CreateDisk(rel, (std::filesystem::path(folder) / rel).string());
}

inline int zxTestFileSystem::WriteFile(const char *relativePath, const void *buffer, int size, const char *basePath) {
	zxFile *f = OpenFileWrite(relativePath, basePath);
	if (!f) {
		return -1;
	}
	const int written = f->Write(buffer, size);
	CloseFile(f);
	return written;
}

inline void zxTestFileSystem::RemoveFile(const char *relativePath) {
	std::string rel = relativePath ? relativePath : "";
	if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos) {
		return;
	}
	std::error_code ec;
	std::filesystem::remove(std::filesystem::path(folder) / rel, ec);
}

inline zxFile *zxTestFileSystem::OpenExplicitFileRead(const char *OSPath) {
	return OSPath ? OpenDisk(OSPath, OSPath) : nullptr;
}

inline zxFile *zxTestFileSystem::OpenExplicitFileWrite(const char *OSPath) {
	return OSPath ? CreateDisk(OSPath, OSPath) : nullptr;
}

inline void zxTestFileSystem::CloseFile(zxFile *f) {
	if (!f) {
		return;
	}
	zxTestMemoryFile *tf = static_cast<zxTestMemoryFile *>(f);
	if (tf->storeOnClose) {
		std::ofstream out(tf->fullPath, std::ios::binary | std::ios::trunc);
		out << tf->Contents();
	}
	openFiles--;
	delete tf;
}

inline zxScopedTestFileSystem::zxScopedTestFileSystem() : previous(zxLib::fileSystem) {
	zxLib::fileSystem = &fs;
}

inline zxScopedTestFileSystem::~zxScopedTestFileSystem() {
	zxLib::fileSystem = previous;
}

// A scratch file system installed as fileSystem and zxLib::fileSystem while the object
// lives; the ones before it come back afterwards.
class zxInstalledTestFileSystem : public zxTestFileSystem {
public:
	zxInstalledTestFileSystem() : previous(fileSystem), previousLib(zxLib::fileSystem) {
		fileSystem = this;
		zxLib::fileSystem = this;
	}
	~zxInstalledTestFileSystem() override {
		fileSystem = previous;
		zxLib::fileSystem = previousLib;
	}

private:
	zxFileSystem *previous;
	zxFileSystem *previousLib;
};

#endif
