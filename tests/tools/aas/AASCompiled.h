#ifndef NORV_TESTS_TOOLS_AAS_AASCOMPILED_H
#define NORV_TESTS_TOOLS_AAS_AASCOMPILED_H

// Helpers of the ledge, reachability, cluster and route tests: player settings, small rooms
// with a platform, and walks over a compiled file's links.

#include <string>
#include <vector>

#include "aas/AASFileLocal.h"
#include "tests/tools/aas/AASBuildTest.h"

namespace aastest {

// The player's type with its usual limits, compiled without optimising.
inline zxAASSettings PlayerSettings() {
	zxAASSettings settings;
	settings.fileExtension = "aas48";
	settings.playerFlood = true;
	settings.noOptimize = true;
	settings.numBoundingBoxes = 1;
	settings.boundingBoxes[0] = zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 16, 72));
	return settings;
}

// A room 512 x 256 x 192 whose +x half is a platform of the height given; the player stands
// on the low side.
inline std::string PlatformMap(float height) {
	std::string brushes = RoomBrushes(0, 0, 0, 512, 256, 192);
	if (height > 0) {
		brushes += BoxBrush(256, 0, 0, 512, 256, height);
	}
	return MapText(brushes, PlayerStart(64, 128, 24));
}

inline std::string BoxText(const zxBounds &b) {
	char text[128];
	snprintf(text, sizeof(text), "(%g %g %g)-(%g %g %g)", b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2]);
	return text;
}

// Every reachability of the file.
inline std::vector<const zxReachability *> AllReaches(const zxAASFile &file) {
	std::vector<const zxReachability *> all;
	for (int i = 0; i < file.GetNumAreas(); i++) {
		for (const zxReachability *r = file.GetArea(i).reach; r != nullptr; r = r->next) {
			all.push_back(r);
		}
	}
	return all;
}

inline std::vector<const zxReachability *> ReachesOfType(const zxAASFile &file, int travelType) {
	std::vector<const zxReachability *> out;
	for (const zxReachability *r : AllReaches(file)) {
		if (r->travelType == travelType) {
			out.push_back(r);
		}
	}
	return out;
}

inline std::vector<int> AreasWithFlag(const zxAASFile &file, int flag) {
	std::vector<int> out;
	for (int i = 1; i < file.GetNumAreas(); i++) {
		if (file.GetArea(i).flags & flag) {
			out.push_back(i);
		}
	}
	return out;
}

} // namespace aastest

#endif
