#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_DECLTESTSUPPORT_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_DECLTESTSUPPORT_H

// The real declaration manager started over a scratch file system that holds the given
// files (relative paths below "base"), and shut down again with it. Writes under fs_devpath
// land in the same base folder, where the search path reads them back.

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "framework/DeclManagerLocal.h"
#include "tests/support/ScratchFileSystem.h"

// Relative path below "base" -> contents.
using zxDeclFiles = std::map<std::string, std::string>;

class zxRunningDecls {
public:
	explicit zxRunningDecls(const zxDeclFiles &files = zxDeclFiles()) {
		for (const auto &f : files) {
			fs.Add(f.first, f.second);
		}
		cvarSystem->SetCVarString("fs_devpath", fs.Root().c_str());
		declManagerLocal.Init();
	}
	~zxRunningDecls() {
		declManagerLocal.Shutdown();
		cvarSystem->SetCVarString("fs_devpath", "");
	}
	zxRunningDecls(const zxRunningDecls &) = delete;
	zxRunningDecls &operator=(const zxRunningDecls &) = delete;

	zxScratchFileSystem fs;
};

// The declaration's current text.
inline std::string zxDeclText(const zxDecl *d) {
	std::string s(d->GetTextLength() + 1, '\0');
	d->GetText(&s[0]);
	s.resize(d->GetTextLength());
	return s;
}

// A whole file's bytes; empty when it cannot be read.
inline std::string zxReadWholeFile(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

#endif
