// Triangle index ordering. Input: 16-bit little-endian vertex numbers to the end, a whole
// number of triangles or not. The reordered list must hold the same triangles with the same
// windings; a refused list must come back unchanged.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "renderer/RenderLocal.h"

namespace {

void Start() {
	static const bool started = [] {
		FuzzInitHosts();
		FuzzStartCommandLayer(false);
		return true;
	}();
	(void)started;
}

std::vector<std::array<glIndex_t, 3>> Canonical(const std::vector<glIndex_t> &indexes) {
	std::vector<std::array<glIndex_t, 3>> tris;
	for (size_t i = 0; i + 2 < indexes.size(); i += 3) {
		std::array<glIndex_t, 3> t = { indexes[i], indexes[i + 1], indexes[i + 2] };
		while (t[0] != std::min({ t[0], t[1], t[2] })) {
			std::rotate(t.begin(), t.begin() + 1, t.end());
		}
		tris.push_back(t);
	}
	std::sort(tris.begin(), tris.end());
	return tris;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Start();
	std::vector<glIndex_t> indexes(size / 2);
	for (size_t i = 0; i < indexes.size(); i++) {
		indexes[i] = data[i * 2] | (data[i * 2 + 1] << 8);
	}
	const std::vector<glIndex_t> before = indexes;
	R_OrderIndexes(static_cast<int>(indexes.size()), indexes.data());
	if (indexes.size() % 3 != 0 ? indexes != before : Canonical(indexes) != Canonical(before)) {
		abort();
	}
	return 0;
}
