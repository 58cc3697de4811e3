// Window expressions. Input: the text of one expression, given as the value of a
// "definefloat" entry and of a "rect" entry of a one-window GUI, each evaluated at GUI
// times drawn from the input's own bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/FuzzGui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 16384) {
		return 0;
	}
	const std::string expression(reinterpret_cast<const char *>(data), size);
	// Times from the input's last bytes: negative, zero and large ones all occur.
	int times[3] = { 0, 16, -1 };
	for (int i = 0; i < 3 && size >= static_cast<size_t>(4 * (i + 1)); i++) {
		memcpy(&times[i], data + size - static_cast<size_t>(4 * (i + 1)), 4);
	}
	FuzzLoadGui("windowDef Desktop {\n\tdefinefloat v " + expression + "\n}\n", times, 3);
	FuzzLoadGui("windowDef Desktop {\n\trect " + expression + "\n}\n", times, 3);
	return 0;
}
