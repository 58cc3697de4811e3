// The navigation compiler's reader of render trees. Input: the text of maps/fuzz.proc, read
// for its node section and used to mark the sides of the box room's brushes. A raised error
// (the reader's fatal lexer errors) ends the run as it would end the command; the build
// frees the nodes either way.

#include <cstddef>
#include <cstdint>

#include "framework/FileSystem.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "tests/tools/aas/AASRooms.h"
#include "tools/compilers/aas/AASBuild.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 64 * 1024) {
		return 0;
	}
	fileSystem = &FuzzInputAsFile("maps/fuzz.proc", data, size);
	std::vector<zxBounds> boxes;
	RoomBoxes(boxes, zxVec3(0, 0, 0), true);
	zxBrushList list = BrushListOf(boxes);
	zxAASBuild build;
	try {
		if (build.LoadProcBSP("maps/fuzz.map", 0)) {
			build.ClipBrushSidesWithProcBSP(list);
		}
	} catch (const zxException &) {
	}
	build.DeleteProcBSP();
	list.Free();
	return 0;
}
