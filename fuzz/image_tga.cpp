// The Targa reader. Input: the bytes of a .tga file.

#include "fuzz/support/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return FuzzImageReader(LoadTGA, "fuzz/input.tga", data, size);
}
