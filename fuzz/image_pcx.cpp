// The PCX reader. Input: the bytes of a .pcx file.

#include "fuzz/support/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return FuzzImageReader(LoadPCX32, "fuzz/input.pcx", data, size);
}
