// GUI files. Input: the bytes of one .gui file, loaded into a GUI as the file guis/fuzz.gui,
// fixed up and evaluated once.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzGui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	const int time = 1000;
	FuzzLoadGui(std::string(reinterpret_cast<const char *>(data), size), &time, 1);
	return 0;
}
