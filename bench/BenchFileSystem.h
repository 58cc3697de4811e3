#ifndef NORV_BENCH_BENCHFILESYSTEM_H
#define NORV_BENCH_BENCHFILESYSTEM_H

// The real file system for the benchmarks that run framework code: the command and variable
// systems, then the manager over a base path whose "base" folder the caller has filled (it
// holds "default.cfg"), with the user's folders in its "save" folder. Left running to the
// end of the process, as in the engine.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/FileSystemLocal.h"
#include "sys/Sys.h"

namespace zxBench {

// The variable system with every setting declared in code, once for the run: settings read
// their defaults only once registered.
inline void RegisterSettingsOnce() {
	static const bool registered = [] {
		cvarSystem->Init();
		zxCVar::RegisterStaticVars();
		return true;
	}();
	(void)registered;
}

// A base path of the run's own below the temporary folder, "norv-<name>-XXXXXX", with
// "base/default.cfg"; removed with its owner.
struct ScratchRoot {
	std::string path;
	explicit ScratchRoot(const char *name) {
		std::string tmpl = (std::filesystem::temp_directory_path() / (std::string("norv-") + name + "-XXXXXX")).string();
		if (mkdtemp(&tmpl[0]) == nullptr) {
			abort();
		}
		path = tmpl;
		std::filesystem::create_directories(path + "/base");
		std::ofstream(path + "/base/default.cfg") << "// defaults\n";
	}
	~ScratchRoot() {
		std::error_code ec;
		std::filesystem::remove_all(path, ec);
	}
	ScratchRoot(const ScratchRoot &) = delete;
	ScratchRoot &operator=(const ScratchRoot &) = delete;
};

inline void StartFileSystem(const std::string &root) {
	Sys_InitThreads();
	cmdSystem->Init();
	cvarSystem->Init();
	zxCVar::RegisterStaticVars();
	zxLib::fileSystem = &fileSystemLocal;
	for (const char *name : { "fs_savepath", "fs_configpath", "fs_devpath" }) {
		cvarSystem->SetCVarString(name, (root + "/save").c_str());
	}
	cvarSystem->SetCVarString("fs_basepath", root.c_str());
	fileSystemLocal.Init();
}

} // namespace zxBench

#endif
