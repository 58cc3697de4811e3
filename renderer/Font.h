#ifndef NORV_RENDERER_FONT_H
#define NORV_RENDERER_FONT_H

// Bitmap font families: three point sizes of 256 pre-rendered glyphs each, read by the
// render system's RegisterFont from "<family>/fontImage_<size>.dat".

class zxMaterial;

// One glyph of a size; measures in pixels of that size.
struct glyphInfo_t {
	int height;
	int top; // from the baseline up to the glyph's top
	int bottom;
	int pitch;
	int xSkip; // advance to the next glyph
	int imageWidth;
	int imageHeight;
	float s, t, s2, t2; // rectangle in the font page
	const zxMaterial *glyph;
	char shaderName[32]; // as stored: not always NUL-terminated
};

const int GLYPHS_PER_FONT = 256;
const int FONT_SIZE_SMALL = 12;
const int FONT_SIZE_MEDIUM = 24;
const int FONT_SIZE_LARGE = 48;
// 256 records of 80 bytes and the float glyph scale.
const int FONT_GLYPH_RECORD_BYTES = 80;
const int FONT_FILE_BYTES = GLYPHS_PER_FONT * FONT_GLYPH_RECORD_BYTES + 4;

struct fontInfo_t {
	glyphInfo_t glyphs[GLYPHS_PER_FONT];
	float glyphScale; // multiplies every glyph measure when drawing
	char name[64];    // the file the size came from
};

struct fontInfoEx_t {
	fontInfo_t fontInfoSmall;
	fontInfo_t fontInfoMedium;
	fontInfo_t fontInfoLarge;
	int maxHeight; // of the size the device context picked last
	int maxWidth;
	int maxHeightSmall;
	int maxWidthSmall;
	int maxHeightMedium;
	int maxWidthMedium;
	int maxHeightLarge;
	int maxWidthLarge;
	char name[64]; // the family name the device context finds it by
};

#endif
