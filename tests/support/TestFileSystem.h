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
#include <sstream>
#include <string>

#include "framework/File.h"
#include "framework/FileSystem.h"

// A file over a string: read mode serves the contents, write mode collects them and stores
// them on disk at its full path when closed.
class zxTestFile : public zxFile {
public:
	std::string name;
	std::string fullPath;
	std::string data;
	size_t position = 0;
	bool writing = false;
	time_t timestamp = 0;

	const char *GetName() override { return name.c_str(); }
	const char *GetFullPath() override { return fullPath.c_str(); }
	int Read(void *buffer, int len) override;
	int Write(const void *buffer, int len) override;
	int Length() override { return static_cast<int>(data.size()); }
	time_t Timestamp() override { return timestamp; }
	int Tell() override { return static_cast<int>(position); }
	int Seek(long offset, fsOrigin_t origin) override;

	int Printf(const char *fmt, ...) override;
	int VPrintf(const char *fmt, va_list arg) override;
	int ReadInt(int &) override { return 0; }
	int ReadUnsignedInt(unsigned int &) override { return 0; }
	int ReadShort(short &) override { return 0; }
	int ReadUnsignedShort(unsigned short &) override { return 0; }
	int ReadChar(char &) override { return 0; }
	int ReadUnsignedChar(unsigned char &) override { return 0; }
	int ReadFloat(float &) override { return 0; }
	int ReadBool(bool &) override { return 0; }
	int ReadString(zxStr &) override { return 0; }
	int ReadVec2(zxVec2 &) override { return 0; }
	int ReadVec3(zxVec3 &) override { return 0; }
	int ReadVec4(zxVec4 &) override { return 0; }
	int ReadVec6(zxVec6 &) override { return 0; }
	int ReadMat3(zxMat3 &) override { return 0; }
	bool ReadToken(zxStr &) override { return false; }
	bool ReadLine(zxStr &) override { return false; }
	int WriteInt(const int) override { return 0; }
	int WriteUnsignedInt(const unsigned int) override { return 0; }
	int WriteShort(const short) override { return 0; }
	int WriteUnsignedShort(unsigned short) override { return 0; }
	int WriteChar(const char) override { return 0; }
	int WriteUnsignedChar(const unsigned char) override { return 0; }
	int WriteFloat(const float) override { return 0; }
	int WriteBool(const bool) override { return 0; }
	int WriteString(const char *) override { return 0; }
	int WriteVec2(const zxVec2 &) override { return 0; }
	int WriteVec3(const zxVec3 &) override { return 0; }
	int WriteVec4(const zxVec4 &) override { return 0; }
	int WriteVec6(const zxVec6 &) override { return 0; }
	int WriteMat3(const zxMat3 &) override { return 0; }
};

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

	int ReadFile(const char *relativePath, void **buffer, time_t *timestamp = nullptr) override;
	void FreeFile(void *buffer) override;
	zxFile *OpenFileRead(const char *relativePath, bool allowCopyFiles = true, const char *gamedir = nullptr) override;
	zxFile *OpenFileWrite(const char *relativePath, const char *basePath = "fs_savepath") override;
	zxFile *OpenExplicitFileRead(const char *OSPath) override;
	zxFile *OpenExplicitFileWrite(const char *OSPath) override;
	void CloseFile(zxFile *f) override;

private:
	struct Entry {
		std::string contents;
		time_t timestamp;
	};
	std::map<std::string, Entry> files;
	std::string folder;

	zxTestFile *OpenDisk(const std::string &name, const std::string &osPath);
	zxTestFile *CreateDisk(const std::string &name, const std::string &osPath);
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

inline int zxTestFile::Read(void *buffer, int len) {
	if (writing || len <= 0 || position >= data.size()) {
		return 0;
	}
	size_t n = data.size() - position;
	if (static_cast<size_t>(len) < n) {
		n = static_cast<size_t>(len);
	}
	memcpy(buffer, data.data() + position, n);
	position += n;
	return static_cast<int>(n);
}

inline int zxTestFile::Write(const void *buffer, int len) {
	if (!writing || len <= 0) {
		return 0;
	}
	if (position > data.size()) {
		data.resize(position);
	}
	data.replace(position, static_cast<size_t>(len), static_cast<const char *>(buffer), static_cast<size_t>(len));
	position += static_cast<size_t>(len);
	return len;
}

inline int zxTestFile::VPrintf(const char *fmt, va_list arg) {
	va_list copy;
	va_copy(copy, arg);
	const int n = vsnprintf(nullptr, 0, fmt, copy);
	va_end(copy);
	if (n <= 0) {
		return 0;
	}
	std::string text(static_cast<size_t>(n) + 1, '\0');
	vsnprintf(&text[0], text.size(), fmt, arg);
	return Write(text.data(), n);
}

inline int zxTestFile::Printf(const char *fmt, ...) {
	va_list argptr;
	va_start(argptr, fmt);
	const int n = VPrintf(fmt, argptr);
	va_end(argptr);
	return n;
}

inline int zxTestFile::Seek(long offset, fsOrigin_t origin) {
	long base = origin == FS_SEEK_CUR ? static_cast<long>(position)
				: origin == FS_SEEK_END ? static_cast<long>(data.size()) - offset
										: 0;
	long p = origin == FS_SEEK_END ? base : base + offset;
	if (p < 0 || p > static_cast<long>(data.size())) {
		return -1;
	}
	position = static_cast<size_t>(p);
	return 0;
}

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

inline zxTestFile *zxTestFileSystem::OpenDisk(const std::string &name, const std::string &osPath) {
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
	zxTestFile *f = new zxTestFile;
	f->name = name;
	f->fullPath = osPath;
	f->data = ss.str();
	struct stat st;
	if (stat(osPath.c_str(), &st) == 0) {
		f->timestamp = st.st_mtime;
	}
	openFiles++;
	return f;
}

inline zxTestFile *zxTestFileSystem::CreateDisk(const std::string &name, const std::string &osPath) {
	std::error_code ec;
	std::filesystem::create_directories(std::filesystem::path(osPath).parent_path(), ec);
	std::ofstream out(osPath, std::ios::binary | std::ios::trunc);
	if (!out) {
		return nullptr;
	}
	zxTestFile *f = new zxTestFile;
	f->name = name;
	f->fullPath = osPath;
	f->writing = true;
	openFiles++;
	return f;
}

inline int zxTestFileSystem::ReadFile(const char *relativePath, void **buffer, time_t *timestamp) {
	if (!relativePath || !relativePath[0]) {
		return -1;
	}
	zxFile *f = OpenFileRead(relativePath);
	if (!f) {
		return -1;
	}
	zxTestFile *tf = static_cast<zxTestFile *>(f);
	int len = tf->Length();
	if (timestamp) {
		*timestamp = tf->timestamp;
	}
	if (buffer) {
		char *b = static_cast<char *>(malloc(static_cast<size_t>(len) + 1));
		memcpy(b, tf->data.data(), static_cast<size_t>(len));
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
		zxTestFile *f = new zxTestFile;
		f->name = relativePath;
		f->fullPath = relativePath; // memory files have no OS path; their name stands in
		f->data = it->second.contents;
		f->timestamp = it->second.timestamp;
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
	zxTestFile *tf = static_cast<zxTestFile *>(f);
	if (tf->writing) {
		std::ofstream out(tf->fullPath, std::ios::binary | std::ios::trunc);
		out << tf->data;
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

#endif
