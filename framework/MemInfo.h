#ifndef NORV_FRAMEWORK_MEMINFO_H
#define NORV_FRAMEWORK_MEMINFO_H

// The memory report that "printMemInfo" gathers from the renderer, the sound system and the
// game module. The game module fills it too, so the member order is part of the module
// boundary.

#include "zxlib/Str.h"

struct MemInfo_t {
	zxStr filebase; // the current map's name
	int total;
	int assetTotals;
	int memoryManagerTotal;
	int gameSubsystemTotal;
	int renderSubsystemTotal;
	int imageAssetsTotal;
	int modelAssetsTotal;
	int soundAssetsTotal;
	int animAssetsTotal;
};

#endif
