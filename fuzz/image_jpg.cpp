// The JPEG front end. Input: the bytes of a .jpg file; only JPEG data (the start-of-image
// marker first) is fed. The reader hands anything to stb_image, but its other formats are
// stb's own: its PNG reader sizes a chunk buffer from the chunk header before reading it
// (up to 2 GiB, refused cleanly when the data is not there), which passes the fuzzer's
// memory limit. Files claiming more than four million pixels are left out for the same
// reason: the reader takes them, within its limit.

#include <stb_image.h>

#include "fuzz/support/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2 || data[0] != 0xff || data[1] != 0xd8 || size >= (1u << 30)) {
		return 0;
	}
	// The reader refuses these before stb reads anything, the size query below included.
	if (R_JpegHasOversizedHuffmanTable(data, static_cast<int>(size))) {
		return FuzzImageReader(LoadJPG, "fuzz/input.jpg", data, size);
	}
	int w = 0, h = 0, comp = 0;
	if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp) && static_cast<int64_t>(w) * h > (1 << 22)) {
		return 0;
	}
	return FuzzImageReader(LoadJPG, "fuzz/input.jpg", data, size);
}
