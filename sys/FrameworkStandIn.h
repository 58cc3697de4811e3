#ifndef NORV_SYS_FRAMEWORKSTANDIN_H
#define NORV_SYS_FRAMEWORKSTANDIN_H

// Stand-ins for the framework services the platform layer calls that do not exist yet: the
// file system's path join, under the name and signature the framework gives it. NOTE: it
// goes when the file system lands. Nothing here is meant to grow.

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"

// [SECTION] File system path join

// base "/" game "/" relativePath, the game folder left out when empty; valid until the
// next call.
const char *FS_BuildOSPath(const char *base, const char *game, const char *relativePath);

#endif
