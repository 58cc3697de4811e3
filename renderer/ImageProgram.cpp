// Image programs: an image name is either a file name or an operation over the images
// named inside it. Reading a program re-spaces its text into one canonical form, which is
// the image's name in the image manager, so that equal programs share one image.
//
// Index of this file
//   [SECTION] Fast square roots
//   [SECTION] Normal maps
//   [SECTION] Channel operations
//   [SECTION] Program reader

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "renderer/Image.h"
#include "zxlib/Lexer.h"
#include "zxlib/Token.h"

//-----------------------------------------------------------------------------
// [SECTION] Fast square roots
//-----------------------------------------------------------------------------

namespace {

// The integer bit trick and one Newton step. It stays slightly below the true value, which
// the normal-map byte conversions (truncating) depend on: a flat normal comes out at 254.
float RSqrtFast(float x) {
	int32_t i;
	float y = x;
	memcpy(&i, &y, sizeof(i));
	i = 1597463007 - (i >> 1);
	memcpy(&y, &i, sizeof(y));
	return y * (1.5f - (0.5f * x * y * y));
}

float SqrtFast(float x) {
	return x * RSqrtFast(x);
}

struct vec3 {
	float x, y, z;
};

void NormalizeFast(vec3 &v) {
	const float inv = RSqrtFast(v.x * v.x + v.y * v.y + v.z * v.z);
	v.x = v.x * inv;
	v.y = v.y * inv;
	v.z = v.z * inv;
}

// n·127 + 128, truncated; n is at most unit length. A huge scale or a flat neighbourhood can
// make it infinite or not a number: the byte stays at the end of the range it left.
byte NormalByte(float n) {
	const float v = n * 127.0f + 128.0f;
	if (!(v > 0.0f)) {
		return 0;
	}
	return v >= 255.0f ? 255 : static_cast<byte>(static_cast<int>(v));
}

// The second picture of a two-picture operation at the first one's size: itself, or a
// drop-sampled copy released with this object.
struct zxSampledTo {
	const byte *data;
	byte *sampled = nullptr;
	zxSampledTo(const byte *in, int inWidth, int inHeight, int width, int height) : data(in) {
		if (inWidth != width || inHeight != height) {
			sampled = R_Dropsample(in, inWidth, inHeight, width, height);
			data = sampled;
		}
	}
	~zxSampledTo() {
		if (sampled) {
			R_StaticFree(sampled);
		}
	}
	zxSampledTo(const zxSampledTo &) = delete;
	zxSampledTo &operator=(const zxSampledTo &) = delete;
};

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Normal maps
//-----------------------------------------------------------------------------

void R_HeightmapToNormalMap(byte *data, int width, int height, float scale) {
	const float s = scale / 256.0f;
	byte *depth = static_cast<byte *>(R_StaticAlloc(width * height));
	for (int i = 0; i < width * height; i++) {
		depth[i] = static_cast<byte>((data[i * 4 + 0] + data[i * 4 + 1] + data[i * 4 + 2]) / 3);
	}
	const int wm = width - 1;
	const int hm = height - 1;
	for (int i = 0; i < height; i++) {
		for (int j = 0; j < width; j++) {
			const int h = depth[i * width + j];
			const int r = depth[i * width + ((j + 1) & wm)];
			const int b = depth[((i + 1) & hm) * width + j];
			const int d = depth[((i + 1) & hm) * width + ((j + 1) & wm)];

			vec3 p = { static_cast<float>(h - r) * s, static_cast<float>(h - b) * s, 1.0f };
			NormalizeFast(p);
			vec3 q = { static_cast<float>(b - d) * s, static_cast<float>(h - b) * s, 1.0f };
			NormalizeFast(q);
			vec3 n = { p.x + q.x, p.y + q.y, p.z + q.z };
			NormalizeFast(n);

			byte *out = data + (i * width + j) * 4;
			out[0] = NormalByte(n.x);
			out[1] = NormalByte(n.y);
			out[2] = NormalByte(n.z);
			out[3] = 255;
		}
	}
	R_StaticFree(depth);
}

void R_AddNormalMaps(byte *data1, int width1, int height1, const byte *data2, int width2, int height2) {
	const zxSampledTo second(data2, width2, height2, width1, height1);
	data2 = second.data;
	for (int i = 0; i < width1 * height1; i++) {
		byte *d1 = data1 + i * 4;
		const byte *d2 = data2 + i * 4;
		vec3 n = { (d1[0] - 128) / 127.0f, (d1[1] - 128) / 127.0f, (d1[2] - 128) / 127.0f };
		// Normal maps that fade to black at their edges fade to straight-up normals.
		if (SqrtFast(n.x * n.x + n.y * n.y + n.z * n.z) < 1.0f) {
			float z = 1.0f - n.x * n.x - n.y * n.y;
			z = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
			n.z = sqrtf(z);
		}
		n.x = n.x + (d2[0] - 128) / 127.0f;
		n.y = n.y + (d2[1] - 128) / 127.0f;
		NormalizeFast(n);
		d1[0] = NormalByte(n.x);
		d1[1] = NormalByte(n.y);
		d1[2] = NormalByte(n.z);
		d1[3] = 255;
	}
}

void R_SmoothNormalMap(byte *data, int width, int height) {
	static const float factors[3][3] = { { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 } };
	byte *orig = static_cast<byte *>(R_StaticAlloc(width * height * 4));
	memcpy(orig, data, static_cast<size_t>(width) * height * 4);
	const int wm = width - 1;
	const int hm = height - 1;
	for (int i = 0; i < height; i++) {
		for (int j = 0; j < width; j++) {
			vec3 n = { 0.0f, 0.0f, 0.0f };
			for (int k = -1; k < 2; k++) {
				for (int l = -1; l < 2; l++) {
					const byte *in = orig + (((i + k) & hm) * width + ((j + l) & wm)) * 4;
					// Neither black nor flat texels say anything about the surface.
					if ((in[0] == 0 && in[1] == 0 && in[2] == 0) || (in[0] == 128 && in[1] == 128 && in[2] == 128)) {
						continue;
					}
					const float f = factors[k + 1][l + 1];
					n.x = n.x + (in[0] - 128) * f;
					n.y = n.y + (in[1] - 128) * f;
					n.z = n.z + (in[2] - 128) * f;
				}
			}
			NormalizeFast(n);
			byte *out = data + (i * width + j) * 4;
			out[0] = NormalByte(n.x);
			out[1] = NormalByte(n.y);
			out[2] = NormalByte(n.z);
		}
	}
	R_StaticFree(orig);
}

//-----------------------------------------------------------------------------
// [SECTION] Channel operations
//-----------------------------------------------------------------------------

void R_ImageAdd(byte *data1, int width1, int height1, const byte *data2, int width2, int height2) {
	const zxSampledTo second(data2, width2, height2, width1, height1);
	data2 = second.data;
	for (int i = 0; i < width1 * height1 * 4; i++) {
		const int sum = data1[i] + data2[i];
		data1[i] = static_cast<byte>(sum > 255 ? 255 : sum);
	}
}

void R_ImageScale(byte *data, int width, int height, const float scale[4]) {
	for (int i = 0; i < width * height; i++) {
		for (int c = 0; c < 4; c++) {
			// Clamped: a product above 255 is full intensity, not its low eight bits.
			const float v = data[i * 4 + c] * scale[c];
			data[i * 4 + c] = static_cast<byte>(v >= 255.0f ? 255 : (v > 0.0f ? static_cast<int>(v) : 0));
		}
	}
}

void R_InvertAlpha(byte *data, int width, int height) {
	for (int i = 0; i < width * height; i++) {
		data[i * 4 + 3] = static_cast<byte>(255 - data[i * 4 + 3]);
	}
}

void R_InvertColor(byte *data, int width, int height) {
	for (int i = 0; i < width * height; i++) {
		for (int c = 0; c < 3; c++) {
			data[i * 4 + c] = static_cast<byte>(255 - data[i * 4 + c]);
		}
	}
}

void R_MakeIntensity(byte *data, int width, int height) {
	for (int i = 0; i < width * height; i++) {
		byte *p = data + i * 4;
		p[1] = p[2] = p[3] = p[0];
	}
}

void R_MakeAlpha(byte *data, int width, int height) {
	for (int i = 0; i < width * height; i++) {
		byte *p = data + i * 4;
		p[3] = static_cast<byte>((p[0] + p[1] + p[2]) / 3);
		p[0] = p[1] = p[2] = 255;
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Program reader
//-----------------------------------------------------------------------------

namespace {

// The canonical text of the program being read. Shared: a program is read completely
// before the next one starts.
char parseBuffer[256];
int programDepth = 0;

void AppendText(const char *text, bool blank) {
	size_t len = strlen(parseBuffer);
	if (blank && len > 0 && len < sizeof(parseBuffer) - 1) {
		parseBuffer[len++] = ' ';
		parseBuffer[len] = '\0';
	}
	zxStr::Copynz(parseBuffer + len, text, static_cast<int>(sizeof(parseBuffer) - len));
}

void AppendToken(const zxToken &token) {
	AppendText(token.c_str(), true);
}

// The punctuation is appended whether or not it was there.
void MatchAndAppendToken(zxLexer &src, const char *match) {
	src.CheckTokenString(match);
	AppendText(match, false);
}

// Reads and appends a number; a token that is no number counts as 0.
float ReadNumber(zxLexer &src) {
	zxToken token;
	if (!src.ReadToken(&token)) {
		return 0.0f;
	}
	AppendToken(token);
	return token.type == TOKEN_NUMBER ? token.GetFloatValue() : 0.0f;
}

// Skips up to and including the next ")" (or to the end), then appends ")".
void SkipPastClose(zxLexer &src) {
	src.SkipUntilString(")");
	AppendText(")", false);
}

void ReleasePic(byte **pic) {
	if (pic && *pic) {
		R_StaticFree(*pic);
		*pic = nullptr;
	}
}

// Keeps the nesting count right when a reader's Error unwinds through the recursion.
struct zxProgramDepthGuard {
	zxProgramDepthGuard() { programDepth++; }
	~zxProgramDepthGuard() { programDepth--; }
};

bool HavePixels(byte **pic) {
	return pic && *pic;
}

// Reads the second program of a two-image operation and combines it into the first. False,
// with the first picture released, when the second program fails.
bool CombineWithNext(zxLexer &src, byte **pic, int *width, int *height, time_t *timestamps, textureDepth_t *depth,
					 void (*combine)(byte *, int, int, const byte *, int, int)) {
	byte *pic2 = nullptr;
	int width2 = 0;
	int height2 = 0;
	if (!R_ParseImageProgram_r(src, pic ? &pic2 : nullptr, &width2, &height2, timestamps, depth)) {
		ReleasePic(pic);
		return false;
	}
	if (HavePixels(pic) && pic2) {
		combine(*pic, *width, *height, pic2, width2, height2);
	}
	if (pic2) {
		R_StaticFree(pic2);
	}
	return true;
}

} // namespace

bool R_ParseImageProgram_r(zxLexer &src, byte **pic, int *width, int *height, time_t *timestamps,
						   textureDepth_t *depth) {
	const zxProgramDepthGuard guard;
	// Programs come from material text: a nesting this deep fails as a missing file does.
	if (programDepth > MAX_IMAGE_PROGRAM_DEPTH) {
		return false;
	}
	zxToken token;
	if (!src.ReadToken(&token)) {
		return false;
	}
	AppendToken(token);

	if (!token.Icmp("heightmap")) {
		MatchAndAppendToken(src, "(");
		if (!R_ParseImageProgram_r(src, pic, width, height, timestamps, depth)) {
			return true;
		}
		float scale = 1.0f;
		if (src.CheckTokenString(",")) {
			AppendText(",", false);
			scale = ReadNumber(src);
		}
		SkipPastClose(src);
		if (HavePixels(pic)) {
			R_HeightmapToNormalMap(*pic, *width, *height, scale);
			if (depth) {
				*depth = TD_BUMP;
			}
		}
		return true;
	}

	if (!token.Icmp("addnormals")) {
		MatchAndAppendToken(src, "(");
		if (!R_ParseImageProgram_r(src, pic, width, height, timestamps, depth)) {
			return true;
		}
		if (src.CheckTokenString(",")) {
			AppendText(",", false);
			if (!CombineWithNext(src, pic, width, height, timestamps, depth, R_AddNormalMaps)) {
				return true;
			}
			if (HavePixels(pic) && depth) {
				*depth = TD_BUMP;
			}
		}
		SkipPastClose(src);
		return true;
	}

	if (!token.Icmp("smoothnormals")) {
		MatchAndAppendToken(src, "(");
		if (!R_ParseImageProgram_r(src, pic, width, height, timestamps, depth)) {
			return false;
		}
		if (HavePixels(pic)) {
			R_SmoothNormalMap(*pic, *width, *height);
			if (depth) {
				*depth = TD_BUMP;
			}
		}
		MatchAndAppendToken(src, ")");
		return true;
	}

	if (!token.Icmp("add")) {
		MatchAndAppendToken(src, "(");
		if (!R_ParseImageProgram_r(src, pic, width, height, timestamps, depth)) {
			return false;
		}
		MatchAndAppendToken(src, ",");
		if (!CombineWithNext(src, pic, width, height, timestamps, depth, R_ImageAdd)) {
			return false;
		}
		MatchAndAppendToken(src, ")");
		return true;
	}

	if (!token.Icmp("scale")) {
		MatchAndAppendToken(src, "(");
		R_ParseImageProgram_r(src, pic, width, height, timestamps, depth);
		float scale[4];
		for (int i = 0; i < 4; i++) {
			MatchAndAppendToken(src, ",");
			scale[i] = ReadNumber(src);
		}
		if (HavePixels(pic)) {
			R_ImageScale(*pic, *width, *height, scale);
		}
		MatchAndAppendToken(src, ")");
		return true;
	}

	static const struct {
		const char *name;
		void (*apply)(byte *data, int width, int height);
	} channelOps[] = {
		{ "invertAlpha", R_InvertAlpha },
		{ "invertColor", R_InvertColor },
		{ "makeIntensity", R_MakeIntensity },
		{ "makeAlpha", R_MakeAlpha },
	};
	for (const auto &op : channelOps) {
		if (token.Icmp(op.name)) {
			continue;
		}
		MatchAndAppendToken(src, "(");
		R_ParseImageProgram_r(src, pic, width, height, timestamps, depth);
		if (HavePixels(pic)) {
			op.apply(*pic, *width, *height);
		}
		MatchAndAppendToken(src, ")");
		return true;
	}

	// A file name. A parse-only call has nothing to look up.
	if (!pic && !timestamps) {
		return true;
	}
	time_t timestamp;
	R_LoadImage(token.c_str(), pic, width, height, &timestamp, true);
	if (timestamp == FILE_NOT_FOUND_TIMESTAMP) {
		return false;
	}
	if (timestamps && timestamp > *timestamps) {
		*timestamps = timestamp;
	}
	return true;
}

void R_LoadImageProgram(const char *name, byte **pic, int *width, int *height, time_t *timestamps,
						textureDepth_t *depth) {
	int w = 0;
	int h = 0;
	if (pic) {
		*pic = nullptr;
	}
	if (timestamps) {
		*timestamps = 0;
	}
	zxLexer src;
	src.SetFlags(LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_NOSTRINGESCAPECHARS | LEXFL_ALLOWPATHNAMES);
	src.LoadMemory(name, static_cast<int>(strlen(name)), name);
	parseBuffer[0] = '\0';
	R_ParseImageProgram_r(src, pic, &w, &h, timestamps, depth);
	// A program that lost its picture on the way has no size either.
	if (pic && !*pic) {
		w = h = 0;
	}
	if (width) {
		*width = w;
	}
	if (height) {
		*height = h;
	}
}

const char *R_ParsePastImageProgram(zxLexer &src) {
	parseBuffer[0] = '\0';
	R_ParseImageProgram_r(src, nullptr, nullptr, nullptr, nullptr, nullptr);
	return parseBuffer;
}
