// A debug text with its scale, alignment and axis through the stroke text. Input: the scale,
// then nine floats of view axis, one byte of alignment (0 to 2 by its low bits), one byte of
// length limit, then the text (cut at its first NUL). Drawn and measured over the counting
// OpenGL layer; any bytes are allowed: a crash or a read past the glyph table is a fault.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/RenderLocal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const size_t HEADER = 10 * sizeof(float) + 2;
	if (size < HEADER || size > 1 << 16) {
		return 0;
	}
	FuzzStartRenderer("materials/fuzz.mtr", "_default { { map _default } }\n");
	float f[10];
	memcpy(f, data, sizeof(f));
	zxMat3 axis;
	for (int i = 0; i < 9; i++) {
		axis[i / 3][i % 3] = f[1 + i];
	}
	const int align = data[10 * sizeof(float)] % 3;
	const int len = data[10 * sizeof(float) + 1];
	const std::string text(reinterpret_cast<const char *>(data + HEADER), size - HEADER);
	RB_DrawText(text.c_str(), zxVec3(1, 2, 3), f[0], colorWhite, axis, align);
	const float length = RB_DrawTextLength(text.c_str(), f[0], len);
	// With a finite scale the length is the sum of at most len advances of at most 100 units.
	if (std::isfinite(f[0]) && std::fabs(f[0]) < 1e3f && std::fabs(length) > 100.0f * 1e3f * (size + 1)) {
		abort();
	}
	return 0;
}
