#ifndef NORV_TESTS_SUPPORT_SCRATCHFILESYSTEM_H
#define NORV_TESTS_SUPPORT_SCRATCHFILESYSTEM_H

// The real file-system manager over a scratch folder, for the tests of its callers in the
// framework: the folder is the base path, with "base/default.cfg", and its "save" and
// "config" folders are the user's, so files written land below "save/base". It is
// installed as fileSystem and zxLib::fileSystem for the lifetime of the object.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/FileSystemLocal.h"
#include "tests/support/TestThreads.h"

class zxScratchFileSystem {
public:
	zxScratchFileSystem() : previous(fileSystem), previousLib(zxLib::fileSystem) {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-scratchfs-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		Add("default.cfg", "// defaults\n");
		cvarSystem->SetCVarString("fs_basepath", root.c_str());
		cvarSystem->SetCVarString("fs_savepath", (root + "/save").c_str());
		cvarSystem->SetCVarString("fs_configpath", (root + "/config").c_str());
		for (const char *name : { "fs_devpath", "fs_cdpath", "fs_game", "fs_game_base" }) {
			cvarSystem->SetCVarString(name, "");
		}
		RestartTestThreads();
		fileSystemLocal.Init();
		fileSystem = &fileSystemLocal;
		zxLib::fileSystem = &fileSystemLocal;
	}
	~zxScratchFileSystem() {
		fileSystemLocal.Shutdown(false);
		fileSystem = previous;
		zxLib::fileSystem = previousLib;
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}
	zxScratchFileSystem(const zxScratchFileSystem &) = delete;
	zxScratchFileSystem &operator=(const zxScratchFileSystem &) = delete;

	// Writes a file of the game data (below "base"); returns its operating-system path.
	std::string Add(const std::string &relativePath, const std::string &contents) {
		const std::filesystem::path p = std::filesystem::path(root) / "base" / relativePath;
		std::filesystem::create_directories(p.parent_path());
		std::ofstream(p, std::ios::binary) << contents;
		fileSystemLocal.ClearDirCache();
		return p.string();
	}
	// Contents of a file written below the save path's game folder, or "" when missing.
	std::string Saved(const std::string &relativePath) const {
		std::ifstream in(std::filesystem::path(root) / "save" / "base" / relativePath, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}
	const std::string &Root() const { return root; }

private:
	std::string root;
	zxFileSystem *previous;
	zxFileSystem *previousLib;
};

#endif
