// The bitmap reader. Input: the bytes of a .bmp file.

#include "fuzz/support/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return FuzzImageReader(LoadBMP, "fuzz/input.bmp", data, size);
}
