#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_FILESYSTEMFIXTURE_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_FILESYSTEMFIXTURE_H

// The file-system tests' common ground: the recording host and the real manager installed,
// the user folders in a fresh scratch folder, every other start-up setting at its default,
// and the manager stopped afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/FileSystemLocal.h"
#include "tests/support/SetCVars.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestThreads.h"

// Builds the archives of tests/support/make_pk4s.py (with its options) into a new scratch
// folder and returns that folder.
inline std::string MakePk4Fixtures(const std::string &options) {
	std::string tmpl = (std::filesystem::temp_directory_path() / "norv-pk4s-XXXXXX").string();
	const std::string root = mkdtemp(&tmpl[0]);
	const std::string cmd =
		std::string("python3 ") + NORV_SOURCE_ROOT + "tests/support/make_pk4s.py '" + root + "' " + options;
	if (system(cmd.c_str()) != 0) {
		ADD_FAILURE() << "fixture script failed: " << cmd;
	}
	return root;
}

class zxFileSystemFixture : public ::testing::Test {
protected:
	std::string scratch;
	zxFileSystemLocal &fsl = fileSystemLocal;

	void SetUp() override {
		RestartTestThreads();
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-fs-XXXXXX").string();
		scratch = mkdtemp(&tmpl[0]);
		savedCommon = common;
		common = &TestCommon();
		zxLib::common = common;
		savedLibFileSystem = zxLib::fileSystem;
		zxLib::fileSystem = &fileSystemLocal;
		TestCommon().Reset();
		Set("fs_savepath", scratch + "/save");
		Set("fs_configpath", scratch + "/config");
		for (const char *name : { "fs_devpath", "fs_cdpath", "fs_game", "fs_game_base", "fs_restrict" }) {
			Set(name, "");
		}
		for (const char *name : { "fs_copyfiles", "fs_searchAddons", "fs_debug" }) {
			Set(name, "0");
		}
		Set("fs_caseSensitiveOS", "1");
	}

	void TearDown() override {
		if (fsl.IsInitialized()) {
			fsl.Shutdown(false);
		}
		common = savedCommon;
		zxLib::common = savedCommon;
		zxLib::fileSystem = savedLibFileSystem;
		std::error_code ec;
		std::filesystem::remove_all(scratch, ec);
		setCVars.PutBack();
	}

	// Put back when the test ends.
	void Set(const char *name, const std::string &value) { setCVars.Set(name, value.c_str()); }

	void Start(const std::string &base = "") {
		if (!base.empty()) {
			Set("fs_basepath", base);
		}
		fsl.Init();
	}

	std::string Printed() { return TestCommon().printed; }

	// The file's contents through the search path, or "<missing>".
	std::string ReadAll(const char *path) {
		void *buffer = nullptr;
		const int len = fsl.ReadFile(path, &buffer);
		if (len < 0) {
			return "<missing>";
		}
		std::string s(static_cast<char *>(buffer), static_cast<size_t>(len));
		fsl.FreeFile(buffer);
		return s;
	}

private:
	zxSetCVars setCVars;
	zxCommon *savedCommon = nullptr;
	zxFileSystem *savedLibFileSystem = nullptr;
};

#endif
