// Stand-ins for the framework services the platform layer calls; see FrameworkStandIn.h.

#include "sys/FrameworkStandIn.h"

#include <cstdio>
#include <cstring>

#include "framework/FileSystem.h"
#include "sys/Sys.h"
#include "zxlib/Str.h"

// [SECTION] Configuration variables

// Declared by the file system once it exists.
static zxCVar fs_basepath("fs_basepath", "", CVAR_SYSTEM | CVAR_INIT, "");
static zxCVar fs_debug("fs_debug", "0", CVAR_SYSTEM | CVAR_INTEGER, "");

// [SECTION] File system

// Declared by the file system's header; defined by the file system once it exists.
zxFileSystem *fileSystem = nullptr;

const char *FS_BuildOSPath(const char *base, const char *game, const char *relativePath) {
	static char path[4096];
	if (game && game[0]) {
		snprintf(path, sizeof(path), "%s/%s/%s", base, game, relativePath);
	} else {
		snprintf(path, sizeof(path), "%s/%s", base, relativePath);
	}
	return path;
}
