#ifndef NORV_TESTS_RENDERER_FONTTESTSUPPORT_H
#define NORV_TESTS_RENDERER_FONTTESTSUPPORT_H

// A small made-up font family as glyph files: every size draws the same on screen (the
// measures grow with the point size, the glyph scale shrinks by as much), so a test sees
// one set of numbers while the maxima tell the sizes apart.
//   every glyph: advance 8, image 6 x 12, height 12, top 10; 'W': advance 16, height 14;
//   texture cell (c % 16, c / 16) of a 16 x 16 grid; glyph scale 12 / size.
//   shaderName "fonts/page" below 128, "other/page" from 128 up.

#include <cstring>
#include <string>

#include "renderer/Font.h"

inline std::string zxTestFontFile(int pointSize) {
	const int k = pointSize / 12;
	std::string data(FONT_FILE_BYTES, '\0');
	for (int c = 0; c < GLYPHS_PER_FONT; c++) {
		char *r = &data[c * FONT_GLYPH_RECORD_BYTES];
		const bool wide = c == 'W';
		const int ints[7] = { (wide ? 14 : 12) * k, 10 * k, 2 * k, 6 * k, (wide ? 16 : 8) * k, 6 * k, 12 * k };
		memcpy(r, ints, sizeof(ints));
		const float st[4] = { (c % 16) / 16.0f, (c / 16) / 16.0f, (c % 16 + 1) / 16.0f, (c / 16 + 1) / 16.0f };
		memcpy(r + 28, st, sizeof(st));
		const char *shader = c < 128 ? "fonts/page" : "other/page";
		memcpy(r + 48, shader, strlen(shader));
	}
	const float scale = 12.0f / pointSize;
	memcpy(&data[GLYPHS_PER_FONT * FONT_GLYPH_RECORD_BYTES], &scale, sizeof(scale));
	return data;
}

#endif
