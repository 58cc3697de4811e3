// Links and clusters of a loaded navigation file: the input is read as maps/fuzz.aas48 by the
// checked loader, then the reachabilities and clusters are built again (an error ends the
// build as it would end the command) and the file is written and read back.

#include <cstddef>
#include <cstdint>

#include "aas/AASFileLocal.h"
#include "framework/FileSystem.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "tools/compilers/aas/AASReach.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 64 * 1024) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("maps/fuzz.aas48", data, size);
	fileSystem = &fs;
	zxAASFileLocal file;
	try {
		if (!file.Load("maps/fuzz.aas48", 0)) {
			return 0;
		}
	} catch (const zxException &) {
		return 0;
	}
	try {
		zxAASReach reach;
		reach.Build(nullptr, &file);
		if (reach.GetNumReachabilities() != file.NumReachabilities()) {
			__builtin_trap();
		}
		zxAASCluster cluster;
		cluster.Build(&file);
	} catch (const zxException &) {
	}
	fs.RemoveFile("maps/again.aas48");
	if (!file.Write("maps/again.aas48", 0)) {
		__builtin_trap();
	}
	zxAASFileLocal again;
	try {
		again.Load("maps/again.aas48", 0);
	} catch (const zxException &) {
	}
	return 0;
}
