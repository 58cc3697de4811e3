#ifndef NORV_FUZZ_SUPPORT_FUZZFILESYSTEM_H
#define NORV_FUZZ_SUPPORT_FUZZFILESYSTEM_H

// The real file system for fuzz targets: the quiet host, the variable and command systems,
// and the manager started once over a scratch folder with a base folder holding "default.cfg".

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/FileSystemLocal.h"
#include "fuzz/support/FuzzHost.h"
#include "sys/Sys.h"
#include "tests/support/TestHost.h"

// The scratch folder; the manager is started on the first call.
inline const std::string &FuzzStartFileSystem() {
	static std::string root;
	if (!root.empty()) {
		return root;
	}
	FuzzInitHosts();
	Sys_InitThreads();
	cmdSystem->Init();
	cvarSystem->Init();
	zxCVar::RegisterStaticVars();
	zxLib::fileSystem = &fileSystemLocal;
	std::string tmpl = (std::filesystem::temp_directory_path() / "norv-fuzzfs-XXXXXX").string();
	root = mkdtemp(&tmpl[0]);
	std::filesystem::create_directories(root + "/base");
	std::ofstream(root + "/base/default.cfg") << "echo d\n";
	for (const char *name : { "fs_basepath", "fs_savepath", "fs_configpath", "fs_devpath" }) {
		cvarSystem->SetCVarString(name, root.c_str());
	}
	fileSystemLocal.Init();
	return root;
}

#endif
