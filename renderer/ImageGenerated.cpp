// The built-in images' pixels: each generator builds RGBA texels in memory and hands them
// to GenerateImage or GenerateCubeImage with its fixed settings, so every OpenGL start and
// video restart rebuilds them.

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/CVarSystem.h"
#include "renderer/Image.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "zxlib/Heap.h"
#include "zxlib/math/Math.h"

// Null unless set from outside; Generate and GenerateCube then call it just before the upload,
// with one face pointer or six. Those pointers lead into memory the generator releases on its way
// out, so an observer that wants the pixels later has to copy them.
void (*R_GeneratedImageObserver)(const zxImage *image, const byte *const *faces, int faceCount, int width,
								 int height) = nullptr;

namespace {

const int DEFAULT_SIZE = 16;
const int BORDER_CLAMP_SIZE = 32;
const int FOG_SIZE = 128;
const int FOG_ENTER_SIZE = 64;
const int QUADRATIC_WIDTH = 32;
const int QUADRATIC_HEIGHT = 4;
const int FALLOFF_TEXTURE_SIZE = 64;
const float RAMP_RANGE = 8.0f;
const float DEEP_RANGE = -30.0f;
const int CUBE_SIZE = 32;

// width x height texels of one colour.
struct picture_t {
	int width, height;
	std::vector<byte> data;
	picture_t(int w, int h, byte r, byte g, byte b, byte a) : width(w), height(h), data(size_t(w) * h * 4) {
		for (int i = 0; i < w * h; i++) {
			Set(i, r, g, b, a);
		}
	}
	// No bounds check: texel must lie in 0 to width * height - 1. The overloads differ in argument
	// count, five for a texel index and six for x and y, so a dropped argument still compiles and
	// paints another texel.
	void Set(int texel, byte r, byte g, byte b, byte a) {
		byte *p = &data[size_t(texel) * 4];
		p[0] = r;
		p[1] = g;
		p[2] = b;
		p[3] = a;
	}
	void Set(int x, int y, byte r, byte g, byte b, byte a) { Set(y * width + x, r, g, b, a); }
};

// The integer part kept in its low eight bits.
byte ByteOf(float v) {
	// Going through int first matters, because converting a negative or too large float straight
	// to byte is undefined. So 127.5 gives 127, 256 gives 0 and -1 gives 255.
	return static_cast<byte>(static_cast<int>(v));
}

void Generate(zxImage *image, const picture_t &pic, textureFilter_t filter, bool allowDownSize,
			  textureRepeat_t repeat, textureDepth_t depth) {
	if (R_GeneratedImageObserver != nullptr) {
		const byte *face = pic.data.data();
		R_GeneratedImageObserver(image, &face, 1, pic.width, pic.height);
	}
	image->GenerateImage(pic.data.data(), pic.width, pic.height, filter, allowDownSize, repeat, depth);
}

void GenerateCube(zxImage *image, const byte *faces[6], int size, textureFilter_t filter, bool allowDownSize,
				  textureDepth_t depth) {
	if (R_GeneratedImageObserver != nullptr) {
		R_GeneratedImageObserver(image, faces, 6, size, size);
	}
	image->GenerateCubeImage(faces, size, filter, allowDownSize, depth);
}

// The red slot of a normal goes to alpha unless normal maps are kept as 256-colour maps.
void SetNormal(picture_t &pic, int texel, byte x, byte y, byte z) {
	// Read while the image is built, so a new setting shows after the next regeneration. A flat
	// normal of 128, 128, 255 is stored as 128, 128, 255, 255 in mode 1 and as 255, 128, 255, 128
	// otherwise.
	if (zxImageManager::image_useNormalCompression.GetInteger() == 1) {
		pic.Set(texel, x, y, z, 255);
	} else {
		pic.Set(texel, 255, y, z, x);
	}
}

// How much of the fog lies between a view height and a target height.
float FogFraction(float viewHeight, float targetHeight) {
	if (targetHeight > 0 && viewHeight > 0) {
		return 0.0f;
	}
	if (targetHeight < -RAMP_RANGE && viewHeight < -RAMP_RANGE) {
		return 1.0f;
	}
	const float total = std::fabs(targetHeight - viewHeight);
	float above = 0.0f;
	if (targetHeight > 0) {
		above = targetHeight;
	} else if (viewHeight > 0) {
		above = viewHeight;
	}
	float rampTop = viewHeight > targetHeight ? viewHeight : targetHeight;
	float rampBottom = viewHeight < targetHeight ? viewHeight : targetHeight;
	if (rampTop > 0) {
		rampTop = 0;
	}
	if (rampBottom < -RAMP_RANGE) {
		rampBottom = -RAMP_RANGE;
	}
	// Equal heights would divide by zero below. The early returns leave only -8 to 0 here, so the
	// answer runs from 0 to 1: a height of -4 gives 0.5.
	if (total == 0) {
		return -viewHeight / RAMP_RANGE;
	}
	// ramp is the clear share of the stretch inside the ramp: its length times the average
	// clearness there. From 16 down to -16, total is 32, above is 16 and ramp is (1 - 0.5) * 8 =
	// 4, which leaves frac = 12 / 32 = 0.375.
	const float ramp = (1.0f + (rampTop + rampBottom) / RAMP_RANGE * 0.5f) * (rampTop - rampBottom);
	const float frac = (total - above - ramp) / total;
	const float deepest = viewHeight < targetHeight ? viewHeight : targetHeight;
	// The depth of the lower end pulls the result toward 1 and reaches it at -30. In the example
	// above, 16 / 30 gives 0.533, and 0.375 * 0.467 + 0.533 is about 0.71.
	const float deepFrac = deepest / DEEP_RANGE;
	if (deepFrac >= 1.0f) {
		return 1.0f;
	}
	return frac * (1.0f - deepFrac) + deepFrac;
}

} // namespace

// [SECTION] The default pattern

bool R_ImageBorrowsDefaultTexture(const zxImage *image) {
	const zxImage *def = globalImages->defaultImage;
	// The defaulted flag alone does not prove sharing, since MakeDefault sets it also on an image
	// that built its own pattern; the equal texture names do.
	return def != nullptr && image != def && image->defaulted && image->texnum != zxImage::TEXTURE_NOT_LOADED &&
		   image->texnum == def->texnum;
}

void zxImage::MakeDefault() {
	const zxImage *def = globalImages->defaultImage;
	// The default image must build its own texture, and so must an image that falls back before
	// the default has one; the others share its name.
	if (imgName.Cmp("_default") != 0 && def != nullptr && def->texnum != TEXTURE_NOT_LOADED) {
		texnum = def->texnum;
		type = TT_2D;
		// The texture's format too: sizes and listings of this image ask for it.
		internalFormat = def->internalFormat;
		// Nothing is uploaded on this path, so the size has to be set by hand to match the shared
		// texture.
		uploadWidth = uploadHeight = DEFAULT_SIZE;
		defaulted = true;
		return;
	}
	picture_t pic(DEFAULT_SIZE, DEFAULT_SIZE, 0, 0, 0, 0);
	if (cvarSystem->GetCVarBool("developer")) {
		for (int y = 0; y < DEFAULT_SIZE; y++) {
			for (int x = 0; x < DEFAULT_SIZE; x++) {
				if (((x / 4 + y / 4) & 1) == 0) {
					pic.Set(x, y, 255, 0, 255, 255);
				} else {
					pic.Set(x, y, 0, 0, 0, 255);
				}
			}
		}
	}
	Generate(this, pic, TF_NEAREST, true, TR_REPEAT, TD_HIGH_QUALITY);
	defaulted = true;
}

void R_DefaultImage(zxImage *image) {
	// Taken before MakeDefault replaces it, since the loop below finds the borrowers by the old
	// name.
	const GLuint oldTexnum = image->texnum;
	image->MakeDefault();
	// Images that borrowed the old texture follow the new one, so that none keeps a name
	// OpenGL may hand to another image.
	if (oldTexnum == zxImage::TEXTURE_NOT_LOADED || oldTexnum == image->texnum) {
		return;
	}
	for (int i = 0; i < globalImages->images.Num(); i++) {
		zxImage *other = globalImages->images[i];
		if (other != image && other->defaulted && other->texnum == oldTexnum) {
			other->texnum = image->texnum;
		}
	}
}

// [SECTION] Plain images

void R_WhiteImage(zxImage *image) {
	Generate(image, picture_t(DEFAULT_SIZE, DEFAULT_SIZE, 255, 255, 255, 255), TF_DEFAULT, false, TR_REPEAT,
			 TD_DEFAULT);
}

void R_BlackImage(zxImage *image) {
	Generate(image, picture_t(DEFAULT_SIZE, DEFAULT_SIZE, 0, 0, 0, 0), TF_DEFAULT, false, TR_REPEAT, TD_DEFAULT);
}

void R_BorderClampImage(zxImage *image) {
	picture_t pic(BORDER_CLAMP_SIZE, BORDER_CLAMP_SIZE, 255, 255, 255, 255);
	for (int i = 0; i < BORDER_CLAMP_SIZE; i++) {
		pic.Set(i, 0, 0, 0, 0, 0);
		pic.Set(i, BORDER_CLAMP_SIZE - 1, 0, 0, 0, 0);
		pic.Set(0, i, 0, 0, 0, 0);
		pic.Set(BORDER_CLAMP_SIZE - 1, i, 0, 0, 0, 0);
	}
	Generate(image, pic, TF_LINEAR, false, TR_CLAMP_TO_BORDER, TD_DEFAULT);
	// OpenGL applies the border colour to whichever 2D texture is bound, so this has to follow
	// Generate directly and counts on the image still being bound.
	if (glConfig.isInitialized && qglTexParameterfv != nullptr) {
		const float color[4] = { 0, 0, 0, 0 };
		qglTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, color);
	}
}

void R_RGBA8Image(zxImage *image) {
	// Varying alpha and differing channels keep these targets in full 32-bit RGBA.
	picture_t pic(DEFAULT_SIZE, DEFAULT_SIZE, 0, 0, 0, 0);
	// Five arguments, so this is texel 0 with red 16, green 32, blue 48 and alpha 96, not x 0 and
	// y 16.
	pic.Set(0, 16, 32, 48, 96);
	Generate(image, pic, TF_DEFAULT, false, TR_REPEAT, TD_HIGH_QUALITY);
}

void R_CreateNoFalloffImage(zxImage *image) {
	picture_t pic(FALLOFF_TEXTURE_SIZE, 16, 0, 0, 0, 0);
	for (int y = 1; y < 15; y++) {
		for (int x = 1; x < FALLOFF_TEXTURE_SIZE - 1; x++) {
			pic.Set(x, y, 255, 255, 255, 255);
		}
	}
	Generate(image, pic, TF_DEFAULT, false, TR_CLAMP_TO_ZERO, TD_HIGH_QUALITY);
}

// [SECTION] Normals

void R_FlatNormalImage(zxImage *image) {
	picture_t pic(2, 2, 0, 0, 0, 0);
	for (int i = 0; i < 4; i++) {
		SetNormal(pic, i, 128, 128, 255);
	}
	Generate(image, pic, TF_DEFAULT, true, TR_REPEAT, TD_HIGH_QUALITY);
}

void R_AmbientNormalImage(zxImage *image) {
	const zxVec4 &v = tr.ambientLightVector;
	picture_t pic(2, 2, 0, 0, 0, 0);
	for (int i = 0; i < 4; i++) {
		// Components are expected in 0 to 1; ByteOf wraps larger values rather than clamping them,
		// so 1.01 would come out as 1.
		SetNormal(pic, i, ByteOf(255 * v[0]), ByteOf(255 * v[1]), ByteOf(255 * v[2]));
	}
	const byte *faces[6];
	for (const byte *&face : faces) {
		face = pic.data.data(); // one face for all six
	}
	GenerateCube(image, faces, 2, TF_DEFAULT, true, TD_HIGH_QUALITY);
}

void makeNormalizeVectorCubeMap(zxImage *image) {
	const int faceBytes = CUBE_SIZE * CUBE_SIZE * 4;
	byte *buffer = static_cast<byte *>(Mem_Alloc(6 * faceBytes));
	const byte *faces[6];
	for (int k = 0; k < 6; k++) {
		byte *face = buffer + k * faceBytes;
		faces[k] = face;
		for (int y = 0; y < CUBE_SIZE; y++) {
			for (int x = 0; x < CUBE_SIZE; x++) {
				// Texel centres, so s runs from -0.96875 to 0.96875. One component of d is 1 or -1
				// on each face, so its length is never zero and InvSqrt gets a valid value.
				const float s = (x + 0.5f) / CUBE_SIZE * 2 - 1;
				const float t = (y + 0.5f) / CUBE_SIZE * 2 - 1;
				zxVec3 d;
				// Faces in OpenGL's cube order: +X, -X, +Y, -Y, +Z, -Z, each with that order's own
				// direction for s and t.
				switch (k) {
				case 0: d.Set(1, -t, -s); break;
				case 1: d.Set(-1, -t, s); break;
				case 2: d.Set(s, 1, t); break;
				case 3: d.Set(s, -1, -t); break;
				case 4: d.Set(s, -t, 1); break;
				default: d.Set(-s, -t, -1); break;
				}
				const float inv = zxMath::InvSqrt(d * d);
				d *= inv;
				byte *p = face + (y * CUBE_SIZE + x) * 4;
				p[0] = ByteOf(128 + 127 * d[0]);
				p[1] = ByteOf(128 + 127 * d[1]);
				p[2] = ByteOf(128 + 127 * d[2]);
				p[3] = 255;
			}
		}
	}
	GenerateCube(image, faces, CUBE_SIZE, TF_LINEAR, false, TD_HIGH_QUALITY);
	Mem_Free(buffer);
}

// [SECTION] Lookup tables

void R_SpecularTableImage(zxImage *image) {
	picture_t pic(256, 1, 0, 0, 0, 0);
	for (int x = 0; x < 256; x++) {
		// Zero up to three quarters of the range, then a square rising to 255: x 191 gives 0, x
		// 223 gives 63 and x 255 gives 255.
		float f = (x / 255.0f - 0.75f) * 4;
		if (f < 0) {
			f = 0;
		}
		const byte b = ByteOf(f * f * 255);
		pic.Set(x, b, b, b, b);
	}
	Generate(image, pic, TF_LINEAR, false, TR_CLAMP, TD_HIGH_QUALITY);
}

void R_RampImage(zxImage *image) {
	picture_t pic(256, 1, 0, 0, 0, 0);
	for (int x = 0; x < 256; x++) {
		pic.Set(x, static_cast<byte>(x), static_cast<byte>(x), static_cast<byte>(x), static_cast<byte>(x));
	}
	Generate(image, pic, TF_NEAREST, false, TR_CLAMP, TD_HIGH_QUALITY);
}

void R_AlphaNotchImage(zxImage *image) {
	// With nearest filtering and clamping an alpha test cuts at the middle.
	picture_t pic(2, 1, 255, 255, 255, 255);
	pic.Set(0, 255, 255, 255, 0);
	Generate(image, pic, TF_NEAREST, false, TR_CLAMP, TD_HIGH_QUALITY);
}

void R_QuadraticImage(zxImage *image) {
	picture_t pic(QUADRATIC_WIDTH, QUADRATIC_HEIGHT, 0, 0, 0, 0);
	for (int x = 0; x < QUADRATIC_WIDTH; x++) {
		// Distance from the middle, shifted so that both centre columns get exactly 0 and so 255.
		// Column 8 gives 7 / 16, then 0.5625 squared * 255 = 80; the outermost columns give 0.
		float d = x - (QUADRATIC_WIDTH / 2 - 0.5f);
		d = std::fabs(d);
		d -= 0.5f;
		d /= QUADRATIC_WIDTH / 2;
		d = 1.0f - d;
		const byte b = ByteOf(d * d * 255);
		for (int y = 0; y < QUADRATIC_HEIGHT; y++) {
			pic.Set(x, y, b, b, b, 255);
		}
	}
	Generate(image, pic, TF_DEFAULT, false, TR_CLAMP, TD_HIGH_QUALITY);
}

// [SECTION] Fog

void R_FogImage(zxImage *image) {
	float step[256];
	float remaining = 1.0f;
	for (float &s : step) {
		// Stored before the decay, so step[0] is 1 and the centre of the fog is fully clear. With
		// 0.982 per step, index 127 gives alpha 229 and index 255 gives 252.
		s = remaining;
		remaining *= 0.982f;
	}
	picture_t pic(FOG_SIZE, FOG_SIZE, 255, 255, 255, 0);
	for (int y = 0; y < FOG_SIZE; y++) {
		for (int x = 0; x < FOG_SIZE; x++) {
			const float dx = static_cast<float>(x - FOG_SIZE / 2);
			const float dy = static_cast<float>(y - FOG_SIZE / 2);
			const float d = zxMath::Sqrt(dx * dx + dy * dy) / (FOG_SIZE / 2 - 1);
			// Beyond the inscribed circle the index wraps; the frame below covers the corners.
			const int b = static_cast<int>(d * 255) & 255;
			byte alpha = static_cast<byte>(static_cast<int>(255 * (1.0f - step[b])));
			// Clamped coordinates outside the picture read this frame, so what lies beyond it is
			// fully opaque; the table alone stops at 252.
			if (x == 0 || x == FOG_SIZE - 1 || y == 0 || y == FOG_SIZE - 1) {
				alpha = 255;
			}
			pic.Set(x, y, 255, 255, 255, alpha);
		}
	}
	Generate(image, pic, TF_LINEAR, false, TR_CLAMP, TD_HIGH_QUALITY);
}

void R_FogEnterImage(zxImage *image) {
	picture_t pic(FOG_ENTER_SIZE, FOG_ENTER_SIZE, 255, 255, 255, 0);
	for (int y = 0; y < FOG_ENTER_SIZE; y++) {
		for (int x = 0; x < FOG_ENTER_SIZE; x++) {
			// One texel is one unit of height, from -32 to 31: x is the viewer, y the target.
			const float f = FogFraction(static_cast<float>(x - FOG_ENTER_SIZE / 2),
										static_cast<float>(y - FOG_ENTER_SIZE / 2));
			pic.Set(x, y, 255, 255, 255, ByteOf(255 * f));
		}
	}
	Generate(image, pic, TF_LINEAR, false, TR_CLAMP, TD_HIGH_QUALITY);
}
