// Cube-map face sets from an in-memory file system. Input: one byte choosing the naming
// scheme, then for each of the six faces a byte choosing its format (0 .. 3: tga, jpg, pcx,
// bmp; anything else: no file), a 16-bit little-endian length and that many bytes.

#include <string>

#include "fuzz/support/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzImageFileSystem();
	fs.Clear();
	if (size < 1) {
		return 0;
	}
	const cubeFiles_t kind = static_cast<cubeFiles_t>(data[0] % 5);
	static const char *const suffixes[5][6] = {
		{ "_px", "_nx", "_py", "_ny", "_pz", "_nz" }, // the 2D kind falls back to the native set
		{ "_px", "_nx", "_py", "_ny", "_pz", "_nz" },
		{ "_forward", "_back", "_left", "_right", "_up", "_down" },
		{ "_right", "_left", "_front", "_back", "_up", "_down" },
		{ "bk", "dn", "ft", "lf", "rt", "up" },
	};
	static const char *const extensions[4] = { ".tga", ".jpg", ".pcx", ".bmp" };
	size_t at = 1;
	for (int face = 0; face < 6 && at + 3 <= size; face++) {
		const int format = data[at];
		size_t length = data[at + 1] | (data[at + 2] << 8);
		at += 3;
		length = length < size - at ? length : size - at;
		if (format < 4) {
			fs.AddFile(std::string("env/cube") + suffixes[kind][face] + extensions[format],
					   std::string(reinterpret_cast<const char *>(data + at), length));
		}
		at += length;
	}
	byte *pics[6];
	int side = 0;
	time_t timestamp = 0;
	bool loaded = false;
	try {
		loaded = R_LoadCubeImages("env/cube", kind, pics, &side, &timestamp);
	} catch (const zxException &) {
		// A face's reader refused its file; the faces before it were released.
		return 0;
	}
	for (int i = 0; i < 6; i++) {
		FuzzCheckPicture(loaded ? pics[i] : nullptr, side, side);
	}
	return 0;
}
