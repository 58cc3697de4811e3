// The navigation compiler's brush BSP. Input: up to 64 axial boxes of ten bytes each (a
// contents byte: bit 0 picks solid or the other contents; the minimum as three 16-bit
// numbers of 8-unit steps held within +-2048; the size as three bytes of 8-unit steps, 1 to
// 32), then the entity origin as three 16-bit numbers of 8-unit steps (4 units off the grid
// so that it lies on no box plane). The boxes go through the build, portals, the outside
// fill or the leak file, merging and melting. A raised error ends the run as it would end
// the command; the tree frees whatever was built either way. After the portals every portal
// must be in exactly its two nodes' chains.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/FileSystem.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "tests/tools/aas/AASBSPChecks.h"
#include "tests/tools/aas/AASRooms.h"

namespace {

class zxByteReader {
public:
	zxByteReader(const uint8_t *data, size_t size) : data(data), size(size) {}
	size_t Left() const { return size - pos; }
	int Unsigned() { return pos < size ? data[pos++] : 0; }
	int Short() {
		const int lo = Unsigned();
		return static_cast<int16_t>(lo | (Unsigned() << 8));
	}

private:
	const uint8_t *data;
	size_t size;
	size_t pos = 0;
};

float GridCoord(int steps) {
	const int held = steps < -256 ? -256 : steps > 256 ? 256
													   : steps;
	return 8.0f * static_cast<float>(held);
}

bool SameContents(const zxBrush *b1, const zxBrush *b2) { return b1->GetContents() == b2->GetContents(); }

void Run(zxByteReader &in) {
	zxBrushList list;
	// a box needs its ten bytes with the origin's six still behind it
	for (int i = 0; i < 64 && in.Left() >= 16; i++) {
		const int contents = (in.Unsigned() & 1) ? 1 : 2;
		zxVec3 mins, maxs;
		for (int a = 0; a < 3; a++) {
			mins[a] = GridCoord(in.Short());
		}
		for (int a = 0; a < 3; a++) {
			maxs[a] = mins[a] + 8.0f * static_cast<float>(1 + in.Unsigned() % 32);
		}
		zxBrush *b = new zxBrush;
		b->FromBounds(zxBounds(mins, maxs));
		b->SetContents(contents);
		list.AddToTail(b);
	}
	zxVec3 origin;
	for (int a = 0; a < 3; a++) {
		origin[a] = GridCoord(in.Short()) + 4.0f;
	}

	zxBrushBSP bsp;
	if (list.IsEmpty()) {
		return;
	}
	bsp.Build(list, 1, SameContents, SameContents);
	bsp.Portalize();
	if (!PortalLinkFault(bsp).empty()) {
		abort();
	}
	zxMapFile map;
	AddEntities(map, "info_player_start", { origin - zxVec3(0, 0, 1) });
	zxStrList classes;
	classes.Append("info_player_start");
	if (!bsp.RemoveOutside(&map, 1, classes)) {
		bsp.LeakFile("maps/fuzz.map");
		return;
	}
	bsp.MergePortals(1);
	bsp.MeltPortals(1);
	if (!PortalLinkFault(bsp).empty()) {
		abort();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	static zxTestFileSystem *fs = new zxTestFileSystem();
	fileSystem = fs;
	if (size > 64 * 10 + 6) {
		return 0;
	}
	zxByteReader in(data, size);
	try {
		Run(in);
	} catch (const zxException &) {
	}
	return 0;
}
