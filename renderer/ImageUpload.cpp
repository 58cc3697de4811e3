// The OpenGL side of an image: internal-format choice, down-sizing, the mip chain, filters
// and edge modes, binding through the texture-unit cache, framebuffer copies, caller pixels
// into scratch images, and the image's size and listing line.
//
// Index of this file
//   [SECTION] Formats
//   [SECTION] Generating textures
//   [SECTION] Filters, edges and down-sizing
//   [SECTION] Binding and purging
//   [SECTION] Framebuffer copies and scratch uploads
//   [SECTION] Size and listing

#include <climits>
#include <cstdint>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "renderer/Image.h"
#include "renderer/RenderLocal.h"
#include "renderer/RenderSystem.h"
#include "renderer/qgl.h"

//-----------------------------------------------------------------------------
// [SECTION] Formats
//-----------------------------------------------------------------------------

namespace {

// Turns pictures in memory into OpenGL textures and keeps the per-unit record of what is bound in
// step with the driver. Generating purges the old texture, picks a format from the texels and
// settings, shrinks the picture if limits ask for it, binds, and then uploads every level down to
// one texel. Binding is also the entry to loading: an image with no texture name is loaded on the
// spot, or represented by its partial image meanwhile. The upload size and format fields written
// during uploads are what scratch uploads, framebuffer copies, the size estimate and the listing
// read later.
struct internalFormatInfo_t {
	int format;
	const char *label; // listing column, six wide (BC7 is the historical exception)
	int bits;          // per texel
};

// Legacy component counts and the sized and compressed formats an image can end up with.
const internalFormatInfo_t internalFormats[] = {
	{ 1, "I     ", 8 },
	{ 2, "LA    ", 16 },
	{ 3, "RGB   ", 32 },
	{ 4, "RGBA  ", 32 },
	{ GL_COLOR_INDEX, "CI    ", 8 },
	{ GL_ALPHA8, "A     ", 8 },
	{ GL_LUMINANCE8, "L     ", 8 },
	{ GL_LUMINANCE8_ALPHA8, "LA    ", 16 },
	{ GL_INTENSITY8, "I     ", 8 },
	{ GL_RGB5, "RGB5  ", 16 },
	{ GL_RGB8, "RGB8  ", 32 },
	{ GL_RGBA4, "RGBA4 ", 16 },
	{ GL_RGBA8, "RGBA8 ", 32 },
	{ GL_COLOR_INDEX8_EXT, "CI8   ", 8 },
	{ GL_COMPRESSED_RGB_S3TC_DXT1_EXT, "DXT1  ", 4 },
	{ GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, "DXT1A ", 4 },
	{ GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, "DXT3  ", 8 },
	{ GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, "DXT5  ", 8 },
	{ GL_COMPRESSED_RGB_ARB, "RGBC  ", 4 },
	{ GL_COMPRESSED_RGBA_ARB, "RGBAC ", 8 },
	{ GL_COMPRESSED_RGBA_BPTC_UNORM, "BC7  ", 8 },
};

// A linear search that returns null for a format not in the table; BitsForInternalFormat raises an
// error on that, while Print shows the raw number.
const internalFormatInfo_t *FindInternalFormat(int format) {
	for (const internalFormatInfo_t &info : internalFormats) {
		if (info.format == format) {
			return &info;
		}
	}
	return nullptr;
}

// The tints "image_colorMipLevels" lays over the levels of diffuse maps: none on level 0,
// then red, green and blue in turn.
const byte mipBlendColors[16][4] = {
	{ 0, 0, 0, 0 },
	{ 255, 0, 0, 128 },
	{ 0, 255, 0, 128 },
	{ 0, 0, 255, 128 },
	{ 255, 0, 0, 128 },
	{ 0, 255, 0, 128 },
	{ 0, 0, 255, 128 },
	{ 255, 0, 0, 128 },
	{ 0, 255, 0, 128 },
	{ 0, 0, 255, 128 },
	{ 255, 0, 0, 128 },
	{ 0, 255, 0, 128 },
	{ 0, 0, 255, 128 },
	{ 255, 0, 0, 128 },
	{ 0, 255, 0, 128 },
	{ 0, 0, 255, 128 },
};

// Clearing the lowest set bit leaves zero only when there was one bit: 64 & 63 is 0, but 96 & 95
// is 64. Zero and negative sizes are refused.
bool IsPowerOfTwo(int n) {
	return n > 0 && (n & (n - 1)) == 0;
}

// Rounds up, so 640 gives 1024, while 512 stays 512. Anything below 1 gives 1.
int PowerOfTwoAtLeast(int n) {
	int p = 1;
	while (p < n) {
		p <<= 1;
	}
	return p;
}

// Never goes below 1, so the short side of an oblong level waits for the long one: 4x1, 2x1, 1x1.
int Half(int n) {
	return n > 1 ? n >> 1 : 1;
}

// Every type without a case of its own lands on GL_TEXTURE_2D, TT_DISABLED included, which is why
// the enable and disable helpers test the type before they ask.
GLenum TargetOfType(textureType_t type) {
	switch (type) {
	case TT_3D: return GL_TEXTURE_3D;
	case TT_CUBIC: return GL_TEXTURE_CUBE_MAP;
	case TT_RECT: return GL_TEXTURE_RECTANGLE;
	default: return GL_TEXTURE_2D;
	}
}

// The texture-unit targets that are switched on and off; nothing for the other types.
void DisableTarget(textureType_t type) {
	if (type == TT_CUBIC || type == TT_3D || type == TT_2D) {
		qglDisable(TargetOfType(type));
	}
}

void EnableTarget(textureType_t type) {
	if (type == TT_CUBIC || type == TT_3D || type == TT_2D) {
		qglEnable(TargetOfType(type));
	}
}

// Minification and magnification filters of a filter setting; fatal for a value outside
// the enumeration.
void FilterModes(textureFilter_t filter, GLenum &minimize, GLenum &maximize) {
	switch (filter) {
	// The defaults are read from the image manager at the moment of the call, so a texture keeps
	// the old filters until its parameters are set again.
	case TF_DEFAULT:
		minimize = globalImages->textureMinFilter;
		maximize = globalImages->textureMaxFilter;
		break;
	case TF_LINEAR: minimize = maximize = GL_LINEAR; break;
	case TF_NEAREST: minimize = maximize = GL_NEAREST; break;
	default: common->FatalError("R_CreateImage: bad texture filter");
	}
}

// The rest of the image's DDS name from its last "." replaced, for the debug copies.
zxStr DebugCopyName(const zxImage &image, const char *suffix) {
	// Builds "a/b_pal.tga" from "a/b.dds" and "_pal.tga". A name with no dot keeps its full length
	// and just gains the suffix.
	char ddsName[MAX_DDS_NAME];
	image.ImageProgramStringToCompressedFileName(image.imgName.c_str(), ddsName);
	zxStr name = ddsName;
	const int dot = name.Last('.');
	if (dot >= 0) {
		name.CapLength(dot);
	}
	name += suffix;
	return name;
}

} // namespace

// Folds all texels of all the pictures into three words, then picks a format from the requested
// depth, the settings and the driver's abilities. A cube map passes its six faces together, so one
// face with alpha gives all six a format with alpha.
GLenum zxImage::SelectInternalFormat(const byte **dataPtrs, int numDataPtrs, int width, int height,
									 textureDepth_t minimumDepth) const {
	// Whole texels as words, so that the scan vectorises: a texel whose four bytes equal its
	// red byte repeated has no differing channel.
	uint32_t orAll = 0;
	// Starts with every bit set so that the AND can only clear bits. With no texels at all, alpha
	// reads as 255 and none is needed.
	uint32_t andAll = 0xFFFFFFFFu;
	uint32_t differ = 0;
	const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
	for (int p = 0; p < numDataPtrs; p++) {
		const byte *scan = dataPtrs[p];
		for (size_t i = 0; i < texels; i++) {
			uint32_t texel;
			// The copy reads four bytes from any address, with no need for the picture to be
			// word-aligned.
			std::memcpy(&texel, scan + i * 4, 4);
			orAll |= texel;
			andAll &= texel;
			// For red 10, green 10, blue 20, alpha 10 the repeated red is 0x0A0A0A0A and the XOR
			// leaves 0x001E0000: only blue differs.
			differ |= texel ^ ((texel & 0xFFu) * 0x01010101u);
		}
	}
	static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "texel bytes are red, green, blue, alpha from the low byte up");
	const uint32_t alphaOr = orAll >> 24;
	const uint32_t alphaAnd = andAll >> 24;
	const bool rgbDiffer = (differ & 0x00FFFFFFu) != 0;
	const bool rgbaDiffer = differ != 0;
	// Alpha counts only when it says something: fully opaque and fully zero pictures are both
	// stored without it, while a constant 128 needs it.
	const bool needAlpha = !(alphaAnd == 255 || alphaOr == 0);

	const int useCompression = zxImageManager::image_useCompression.GetInteger();
	const bool useAllFormats = zxImageManager::image_useAllFormats.GetBool();
	const int useNormalCompression = zxImageManager::image_useNormalCompression.GetInteger();
	const bool compression = glConfig.textureCompressionAvailable;
	const bool bptc = glConfig.bptcTextureCompressionAvailable && useCompression == 2;
	// Every S3TC choice becomes BC7 when that was asked for and is there.
	auto s3tc = [bptc](GLenum format) { return bptc ? static_cast<GLenum>(GL_COMPRESSED_RGBA_BPTC_UNORM) : format; };

	// Normal maps are decided by settings alone; the result of the scan plays no part.
	if (minimumDepth == TD_BUMP) {
		if (useCompression == 0) {
			return GL_RGBA8;
		}
		// The setting 1 asks for palette indexes, and the same value stops GenerateImage from
		// moving red into alpha. The palette lookup needs red where it was.
		if (glConfig.sharedTexturePaletteAvailable && useNormalCompression == 1) {
			return GL_COLOR_INDEX8_EXT;
		}
		if (useNormalCompression != 0 && compression) {
			return s3tc(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
		}
		return GL_RGBA8;
	}
	if (useCompression == 0) {
		if (!needAlpha) {
			return GL_RGB8;
		}
		// Intensity stores one value for all four channels, so it fits only when no channel
		// differs from red.
		return useAllFormats && !rgbaDiffer ? GL_INTENSITY8 : GL_RGBA8;
	}
	if (minimumDepth == TD_SPECULAR) {
		// Alpha is ignored here, so a specular map gets an opaque format even if its alpha varies.
		return compression ? s3tc(GL_COMPRESSED_RGB_S3TC_DXT1_EXT) : GL_RGB5;
	}
	if (minimumDepth == TD_DIFFUSE) {
		if (compression) {
			return s3tc(needAlpha ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
		}
		return needAlpha ? GL_RGBA4 : GL_RGB5;
	}
	// From here on high quality means neither block compression nor fewer bits per channel.
	const bool highQuality = minimumDepth == TD_HIGH_QUALITY;
	if (!needAlpha) {
		if (highQuality) {
			return GL_RGB8;
		}
		return compression ? s3tc(GL_COMPRESSED_RGB_S3TC_DXT1_EXT) : GL_RGB5;
	}
	if (useAllFormats && rgbaDiffer) {
		if (highQuality) {
			return GL_RGBA8;
		}
		if (compression) {
			return s3tc(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
		}
		// Some channel differs from red at this point. If it is not a colour channel it is alpha,
		// so luminance plus alpha holds the texel exactly, in the same 16 bits as GL_RGBA4.
		return rgbDiffer ? GL_RGBA4 : GL_LUMINANCE8_ALPHA8;
	}
	if (useAllFormats) {
		if (!highQuality && compression) {
			return s3tc(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
		}
		// All four channels are equal here, so one byte per texel loses nothing, even at high
		// quality.
		return GL_INTENSITY8;
	}
	if (highQuality) {
		return GL_RGBA8;
	}
	return compression ? s3tc(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT) : GL_RGBA4;
}

// An unlisted format leaves through common->Error; StorageSize catches the exception and counts
// the image as empty.
int zxImage::BitsForInternalFormat(int format) const {
	const internalFormatInfo_t *info = FindInternalFormat(format);
	if (info == nullptr) {
		common->Error("R_BitsForInternalFormat: BAD FORMAT:%i", format);
	}
	return info->bits;
}

//-----------------------------------------------------------------------------
// [SECTION] Generating textures
//-----------------------------------------------------------------------------

void zxImage::GenerateImage(const byte *pic, int width, int height, textureFilter_t filterParm, bool allowDownSizeParm,
							textureRepeat_t repeatParm, textureDepth_t depthParm) {
	// Must come before a new name is made: it releases the old texture and clears the bind cache,
	// so that a reused name is bound afresh.
	PurgeImage();
	filter = filterParm;
	allowDownSize = allowDownSizeParm;
	repeat = repeatParm;
	depth = depthParm;
	// Without OpenGL the settings are all there is: later requests compare against them.
	if (!glConfig.isInitialized) {
		return;
	}
	const bool preserveBorder = repeat == TR_CLAMP_TO_ZERO;
	// The halving below and the row padding of indexed uploads both count on powers of two. Zero
	// is refused here as well.
	if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) {
		common->Error("R_CreateImage: not a power of 2 image");
	}
	int scaledWidth = width;
	int scaledHeight = height;
	GetDownsize(scaledWidth, scaledHeight);

	// Name 0 when the driver hands out none (no current context): binding must not take
	// the image for unloaded and come back here.
	texnum = 0;
	qglGenTextures(1, &texnum);
	// Chosen from the full-size picture, before any shrinking or border painting.
	internalFormat = static_cast<int>(SelectInternalFormat(&pic, 1, width, height, depth));

	// The picture itself serves as level 0 unless its texels must change; every later
	// level is a buffer of our own, made from the one before.
	const bool swapRedAlpha = depth == TD_BUMP && zxImageManager::image_useNormalCompression.GetInteger() != 1;
	const bool setBorder = repeat == TR_CLAMP_TO_ZERO || repeat == TR_CLAMP_TO_ZERO_ALPHA;
	byte *buffer = nullptr;
	if (scaledWidth == width && scaledHeight == height) {
		// The caller's picture is const, so changing texels in place needs a copy first.
		if (swapRedAlpha || setBorder) {
			const int bytes = width * height * 4;
			buffer = static_cast<byte *>(R_StaticAlloc(bytes));
			memcpy(buffer, pic, static_cast<size_t>(bytes));
		}
	} else {
		// Halved level by level, each from the previous, so the down-sized picture is what
		// the mip chain of the full one would hold.
		buffer = R_MipMap(pic, width, height, preserveBorder);
		width = Half(width);
		height = Half(height);
		// For 1024x256 with a target of 256x64, the call above made 512x128 and one turn here
		// makes 256x64. The new buffer is built before the old one is freed, since it is read from
		// it.
		while (width > scaledWidth || height > scaledHeight) {
			byte *shrunk = R_MipMap(buffer, width, height, preserveBorder);
			R_StaticFree(buffer);
			buffer = shrunk;
			width = Half(width);
			height = Half(height);
		}
		scaledWidth = width;
		scaledHeight = height;
	}
	// Records the size of level 0 as uploaded, not that of the source picture.
	uploadWidth = scaledWidth;
	uploadHeight = scaledHeight;
	type = TT_2D;

	// Painted after shrinking, so the border is one texel wide in the level that is uploaded. The
	// buffer exists here in either case: as a copy, or as the shrunken picture.
	if (repeat == TR_CLAMP_TO_ZERO) {
		const byte border[4] = { 0, 0, 0, 255 };
		R_SetBorderTexels(buffer, width, height, border);
	} else if (repeat == TR_CLAMP_TO_ZERO_ALPHA) {
		const byte border[4] = { 255, 255, 255, 0 };
		R_SetBorderTexels(buffer, width, height, border);
	}
	const byte *current = buffer != nullptr ? buffer : pic;

	// Images made by a generator function are not written out. The copy is taken before red moves
	// to alpha, so the file shows the normal map in its usual channels.
	if (generatorFunction == nullptr && ((depth == TD_BUMP && zxImageManager::image_writeNormalTGA.GetBool()) ||
										 (depth != TD_BUMP && zxImageManager::image_writeTGA.GetBool()))) {
		R_WriteTGA(DebugCopyName(*this, ".tga").c_str(), current, width, height, false, "fs_savepath");
	}

	// Stored normal maps carry x in alpha: the DXT5 alpha block keeps it at full precision.
	if (swapRedAlpha) {
		// The buffer is never null here, because a swap forces the copy above even when no
		// shrinking is done.
		for (int i = 0; i < width * height; i++) {
			buffer[i * 4 + 3] = buffer[i * 4 + 0];
			buffer[i * 4 + 0] = 0;
		}
	}

	// The name and type are set by now, so this binds to the 2D target rather than starting a
	// load.
	Bind();
	int level = 0;
	// Uploads the current level, then shrinks it for the next. An 8x2 picture gives 8x2, 4x1, 2x1
	// and 1x1, levels 0 to 3; a full chain is needed for mip-mapped filtering to work.
	for (;;) {
		if (internalFormat == GL_COLOR_INDEX8_EXT) {
			UploadCompressedNormalMap(width, height, current, level);
		} else {
			qglTexImage2D(GL_TEXTURE_2D, level, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, current);
		}
		if (width <= 1 && height <= 1) {
			break;
		}
		byte *shrunk = R_MipMap(current, width, height, preserveBorder);
		// On the first turn the source may be the caller's own picture, with no buffer; that one
		// is not ours to free.
		if (buffer != nullptr) {
			R_StaticFree(buffer);
		}
		buffer = shrunk;
		current = buffer;
		width = Half(width);
		height = Half(height);
		level++;
		// The tint goes into the buffer that the next level is made from, so it carries on down
		// the chain beneath the later tints.
		if (depth == TD_DIFFUSE && zxImageManager::image_colorMipLevels.GetBool()) {
			R_BlendOverTexture(buffer, width * height, mipBlendColors[level & 15]);
		}
	}
	if (buffer != nullptr) {
		R_StaticFree(buffer);
	}

	// Parameters belong to the texture that is bound, so this relies on the Bind above.
	SetImageFilterAndRepeat();
	GL_CheckErrors();
}

void zxImage::GenerateCubeImage(const byte *pics[6], int size, textureFilter_t filterParm, bool allowDownSizeParm,
								textureDepth_t depthParm) {
	PurgeImage();
	type = TT_CUBIC;
	filter = filterParm;
	allowDownSize = allowDownSizeParm;
	depth = depthParm;
	// The settings are stored before leaving, but no texture name is made, so the image still
	// counts as not loaded.
	if (!glConfig.isInitialized || !glConfig.cubeMapAvailable) {
		return;
	}

	// Name 0 when the driver hands out none (no current context): binding must not take
	// the image for unloaded and come back here.
	texnum = 0;
	qglGenTextures(1, &texnum);
	internalFormat = static_cast<int>(SelectInternalFormat(pics, 6, size, size, depth));
	// Cube maps are never down-sized.
	uploadWidth = size;
	uploadHeight = size;
	Bind();

	GLenum minimize = GL_LINEAR, maximize = GL_LINEAR;
	FilterModes(filter, minimize, maximize);
	// Clamping keeps filtering at a face's edge from wrapping round to the opposite side of the
	// same face.
	qglTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	qglTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	qglTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minimize));
	qglTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(maximize));

	// Holds the next level of each face, made as soon as the present one is uploaded.
	byte *shrunk[6] = {};
	for (int face = 0; face < 6; face++) {
		qglTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internalFormat, size, size, 0, GL_RGBA,
					  GL_UNSIGNED_BYTE, pics[face]);
		if (size > 1) {
			shrunk[face] = R_MipMap(pics[face], size, size, false);
		}
	}
	// The size is halved first because the buffers already hold the smaller pictures. A 4x4 face
	// uploads 2x2 as level 1 and 1x1 as level 2; the 1x1 buffers are left for the loop below to
	// free.
	for (int level = 1; size > 1; level++) {
		size >>= 1;
		for (int face = 0; face < 6; face++) {
			qglTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, internalFormat, size, size, 0, GL_RGBA,
						  GL_UNSIGNED_BYTE, shrunk[face]);
			if (size > 1) {
				byte *next = R_MipMap(shrunk[face], size, size, false);
				R_StaticFree(shrunk[face]);
				shrunk[face] = next;
			}
		}
	}
	for (int face = 0; face < 6; face++) {
		R_StaticFree(shrunk[face]);
	}
	GL_CheckErrors();
}

// Turns each texel into a one-byte palette index made from red and green; blue matters only in the
// test for the null normal. The working buffers are freed before returning.
void zxImage::UploadCompressedNormalMap(int width, int height, const byte *rgba, int mipLevel) {
	const int texels = width * height;
	byte *indices = static_cast<byte *>(R_StaticAlloc(texels));
	const byte *toCompressed = globalImages->originalToCompressed;
	for (int i = 0; i < texels; i++) {
		const byte *in = rgba + i * 4;
		if (in[0] == 128 && in[1] == 128 && in[2] == 128) {
			indices[i] = 255; // the null normal
		} else {
			// The code for red fills the high four bits and that for green the low four: 3 and 5
			// make 53. Codes 15 and 15 would make 255, which is taken by the null normal, so they
			// share 254.
			const int index = (toCompressed[in[0]] << 4) + toCompressed[in[1]];
			indices[i] = static_cast<byte>(index == 255 ? 254 : index);
		}
	}
	// Only the largest level is written out; the smaller ones would overwrite it under the same
	// name.
	if (mipLevel == 0 && zxImageManager::image_writeNormalTGAPalletized.GetBool()) {
		R_WritePalTGA(DebugCopyName(*this, "_pal.tga").c_str(), indices, globalImages->compressedPalette, width,
					  height);
	}
	if (glConfig.sharedTexturePaletteAvailable) {
		// OpenGL reads byte rows padded to 4 bytes.
		const int row = width < 4 ? 4 : width;
		// Widths are powers of two, so only 1 and 2 need padding: a 2x2 level becomes two rows of
		// four bytes. Wider rows already end on a multiple of four and are sent as they are.
		byte *padded = indices;
		if (row != width) {
			padded = static_cast<byte *>(R_ClearedStaticAlloc(row * height));
			for (int y = 0; y < height; y++) {
				memcpy(padded + y * row, indices + y * width, static_cast<size_t>(width));
			}
		}
		qglTexImage2D(GL_TEXTURE_2D, mipLevel, GL_COLOR_INDEX8_EXT, width, height, 0, GL_COLOR_INDEX,
					  GL_UNSIGNED_BYTE, padded);
		// Without padding both pointers name one buffer, and freeing both would free it twice.
		if (padded != indices) {
			R_StaticFree(padded);
		}
	}
	R_StaticFree(indices);
}

//-----------------------------------------------------------------------------
// [SECTION] Filters, edges and down-sizing
//-----------------------------------------------------------------------------

void zxImage::SetImageFilterAndRepeat() const {
	// Applies the image's settings to whatever texture is bound to the 2D target, so the image
	// must be bound first.
	GLenum minimize = GL_LINEAR, maximize = GL_LINEAR;
	FilterModes(filter, minimize, maximize);
	qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(minimize));
	qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(maximize));
	if (glConfig.anisotropicAvailable) {
		// Only mip-mapped images are filtered anisotropically.
		qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
						 filter == TF_DEFAULT ? globalImages->textureAnisotropy : 1.0f);
	}
	if (glConfig.textureLODBiasAvailable) {
		qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS_EXT, globalImages->textureLODBias);
	}
	GLenum wrap = GL_REPEAT;
	// Both zero modes clamp to the edge because GenerateImage has painted the border into the
	// texels: clamping then repeats that border outwards.
	switch (repeat) {
	case TR_REPEAT: wrap = GL_REPEAT; break;
	case TR_CLAMP_TO_BORDER: wrap = GL_CLAMP_TO_BORDER; break;
	case TR_CLAMP:
	case TR_CLAMP_TO_ZERO:
	case TR_CLAMP_TO_ZERO_ALPHA: wrap = GL_CLAMP_TO_EDGE; break;
	default: common->FatalError("R_CreateImage: bad texture repeat");
	}
	qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(wrap));
	qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(wrap));
}

// Takes the full size in its two arguments and replaces it with the size to use. The first rule
// that applies wins, and a specular or normal map whose own switch is off can still fall under the
// general one. A limit of 0 stands for the built-in default.
void zxImage::GetDownsize(int &scaledWidth, int &scaledHeight) const {
	int size = 0;
	if (depth == TD_SPECULAR && zxImageManager::image_downSizeSpecular.GetInteger()) {
		size = zxImageManager::image_downSizeSpecularLimit.GetInteger();
		if (size == 0) {
			size = 64;
		}
	} else if (depth == TD_BUMP && zxImageManager::image_downSizeBump.GetInteger()) {
		size = zxImageManager::image_downSizeBumpLimit.GetInteger();
		if (size == 0) {
			size = 64;
		}
	} else if ((allowDownSize || zxImageManager::image_forceDownSize.GetBool()) &&
			   zxImageManager::image_downSize.GetInteger()) {
		size = zxImageManager::image_downSizeLimit.GetInteger();
		if (size == 0) {
			size = 256;
		}
	}
	if (size > 0) {
		// Both sides halve together to keep the shape: 1024x64 under a limit of 256 becomes
		// 512x32, then 256x16. A side that has reached 1 stays there.
		while (scaledWidth > size || scaledHeight > size) {
			if (scaledWidth > 1) {
				scaledWidth >>= 1;
			}
			if (scaledHeight > 1) {
				scaledHeight >>= 1;
			}
		}
	}
	// Covers a size that came in below 1 and skipped the loop above.
	if (scaledWidth < 1) {
		scaledWidth = 1;
	}
	if (scaledHeight < 1) {
		scaledHeight = 1;
	}
	// A side halved below 1 would make a texture of no texels.
	while (glConfig.maxTextureSize > 0 &&
		   (scaledWidth > glConfig.maxTextureSize || scaledHeight > glConfig.maxTextureSize)) {
		// The driver's limit holds whatever the settings say: 4096x1 under a limit of 2048 becomes
		// 2048x1.
		scaledWidth = Half(scaledWidth);
		scaledHeight = Half(scaledHeight);
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Binding and purging
//-----------------------------------------------------------------------------

void zxImage::PurgeImage() {
	if (texnum != TEXTURE_NOT_LOADED) {
		// A defaulted image only borrows the default image's texture.
		if (!R_ImageBorrowsDefaultTexture(this)) {
			qglDeleteTextures(1, &texnum);
		}
		// Reset for a borrowed texture as well, so that the next Bind loads the image instead of
		// using the default's name.
		texnum = TEXTURE_NOT_LOADED;
	}
	// A new texture may get the deleted one's name: every unit must bind again.
	for (int i = 0; i < MAX_MULTITEXTURE_UNITS; i++) {
		// No texture name equals -1, so the next Bind on any unit calls the driver.
		backEnd.glState.tmu[i].current2DMap = -1;
		backEnd.glState.tmu[i].current3DMap = -1;
		backEnd.glState.tmu[i].currentCubeMap = -1;
	}
}

// Moves a cached image up its list, makes sure a texture exists, and then calls the driver only
// for what the current unit does not have yet.
void zxImage::Bind() {
	if (partialImage != nullptr) {
		// To the front of the least-recently-used list of cached full-size images.
		zxImage *sentinel = &globalImages->cacheLRU;
		// A null link means the image is not in the list yet; otherwise its two neighbours are
		// joined before it goes in at the front.
		if (cacheUsagePrev != nullptr) {
			cacheUsageNext->cacheUsagePrev = cacheUsagePrev;
			cacheUsagePrev->cacheUsageNext = cacheUsageNext;
		}
		// The sentinel's old first entry must be read before the sentinel is pointed at this
		// image, or the rest of the list would be lost.
		cacheUsageNext = sentinel->cacheUsageNext;
		cacheUsagePrev = sentinel;
		cacheUsageNext->cacheUsagePrev = this;
		sentinel->cacheUsageNext = this;
	}

	if (texnum == TEXTURE_NOT_LOADED) {
		if (partialImage != nullptr) {
			// The partial image stands in until the full one arrives. The return leaves this
			// image's own frame and bind count alone, and the flag keeps a load from being started
			// twice.
			partialImage->Bind();
			if (!backgroundLoadInProgress) {
				StartBackgroundImageLoad();
			}
			return;
		}
		// Loads at once. A generator that calls GenerateImage comes back into Bind, and this ends
		// there because the name is set by then.
		ActuallyLoadImage(true, true);
	}

	frameUsed = backEnd.frameCount;
	bindCount++;

	tmu_t *tmu = &backEnd.glState.tmu[backEnd.glState.currenttmu];
	// The old target goes off before the new one comes on, since fixed-function OpenGL prefers a
	// cube map over 3D and 3D over 2D when several are enabled on a unit.
	if (tmu->textureType != type && backEnd.glState.currenttmu < glConfig.maxTextureUnits) {
		DisableTarget(tmu->textureType);
		EnableTarget(type);
		tmu->textureType = type;
	}

	// The cache keeps names as signed numbers so that -1 can stand for nothing bound. Each target
	// has its own entry, as OpenGL keeps a separate binding for each.
	const int name = static_cast<int>(texnum);
	if (type == TT_2D) {
		if (tmu->current2DMap != name) {
			tmu->current2DMap = name;
			qglBindTexture(GL_TEXTURE_2D, texnum);
		}
	} else if (type == TT_CUBIC) {
		if (tmu->currentCubeMap != name) {
			tmu->currentCubeMap = name;
			qglBindTexture(GL_TEXTURE_CUBE_MAP, texnum);
		}
	} else if (type == TT_3D) {
		if (tmu->current3DMap != name) {
			tmu->current3DMap = name;
			qglBindTexture(GL_TEXTURE_3D, texnum);
		}
	}

	// The highest priority asks the driver to keep the texture resident.
	if (cvarSystem->GetCVarBool("com_purgeAll")) {
		const GLclampf priority = 1.0f;
		qglPrioritizeTextures(1, &texnum, &priority);
	}
}

void zxImageManager::BindNull() {
	// Recording TT_DISABLED makes the next Bind see a different type and switch its target on
	// again. The cached names stay, as disabling a target does not unbind its texture.
	tmu_t *tmu = &backEnd.glState.tmu[backEnd.glState.currenttmu];
	DisableTarget(tmu->textureType);
	tmu->textureType = TT_DISABLED;
}

//-----------------------------------------------------------------------------
// [SECTION] Framebuffer copies and scratch uploads
//-----------------------------------------------------------------------------

void zxImage::CopyFramebuffer(int x, int y, int imageWidth, int imageHeight, bool useOversizedBuffer) {
	// The copies below write to the bound texture, so binding comes first; it may also load the
	// image and so change the upload size compared further down.
	Bind();
	if (cvarSystem->GetCVarBool("g_lowresFullscreenFX")) {
		imageWidth = 512;
		imageHeight = 512;
	}
	// The texture is a power of two that holds the region: 640x480 goes into 1024x512. Region and
	// texture are then each shrunk to the limits.
	int potWidth = PowerOfTwoAtLeast(imageWidth);
	int potHeight = PowerOfTwoAtLeast(imageHeight);
	GetDownsize(imageWidth, imageHeight);
	GetDownsize(potWidth, potHeight);

	qglReadBuffer(GL_BACK);

	// An oversized buffer is remade only when it is too small, so a 512x256 copy keeps a 1024x512
	// texture; otherwise any difference in size remakes it.
	const bool respecify = useOversizedBuffer ? (uploadWidth < potWidth || uploadHeight < potHeight)
											  : (uploadWidth != potWidth || uploadHeight != potHeight);
	bool copyEdges = true;
	if (respecify) {
		uploadWidth = potWidth;
		uploadHeight = potHeight;
		// The region fills the texture exactly, so one call both allocates and copies, and there
		// is no room beside it for extra edges.
		if (potWidth == imageWidth && potHeight == imageHeight) {
			qglCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, x, y, imageWidth, imageHeight, 0);
			copyEdges = false;
		} else {
			// Allocates the full texture as black first, so the part outside the region has
			// defined contents.
			byte *zeros = static_cast<byte *>(R_ClearedStaticAlloc(potWidth * potHeight * 4));
			qglTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, potWidth, potHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros);
			R_StaticFree(zeros);
			qglCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, imageWidth, imageHeight);
		}
	} else {
		qglCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, imageWidth, imageHeight);
	}
	if (copyEdges) {
		// The region's last column and row once more beside it, so bilinear filtering at
		// its edge reads copied texels rather than whatever lies beyond.
		if (imageWidth < uploadWidth) {
			// With a region 640 wide in a 1024 texture, screen column x + 639 is copied again into
			// texel column 640.
			qglCopyTexSubImage2D(GL_TEXTURE_2D, 0, imageWidth, 0, x + imageWidth - 1, y, 1, imageHeight);
		}
		if (imageHeight < uploadHeight) {
			qglCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, imageHeight, x, y + imageHeight - 1, imageWidth, 1);
		}
	}

	// Only level 0 is written here; a mip-mapped minification filter would also need the smaller
	// levels to match.
	qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	backEnd.c_copyFrameBuffer++;
}

void zxImage::UploadScratch(const byte *data, int cols, int rows) {
	// Six square faces stacked in one picture mark a cube map: 64x384 is read as faces of 64x64,
	// 16384 bytes apart.
	if (rows == cols * 6) {
		if (type != TT_CUBIC) {
			// Bind picks its target from the type, so the type must change before the call.
			type = TT_CUBIC;
			uploadWidth = -1; // forces a full upload
		}
		Bind();
		const size_t faceBytes = static_cast<size_t>(cols) * cols * 4;
		// Compared before the fields are overwritten; a matching size lets the existing storage be
		// refilled rather than allocated again.
		const bool sameSize = uploadWidth == cols && uploadHeight == cols;
		if (!sameSize) {
			uploadWidth = cols;
			uploadHeight = cols;
		}
		for (int face = 0; face < 6; face++) {
			const byte *faceData = data + face * faceBytes;
			if (sameSize) {
				qglTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 0, 0, cols, cols, GL_RGBA, GL_UNSIGNED_BYTE,
								 faceData);
			} else {
				qglTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB8, cols, cols, 0, GL_RGBA,
							  GL_UNSIGNED_BYTE, faceData);
			}
		}
		qglTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		qglTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		qglTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		qglTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		return;
	}
	// A change from another type forces a full upload here too, as the stored size described a
	// different target.
	if (type != TT_2D) {
		type = TT_2D;
		uploadWidth = -1;
	}
	Bind();
	if (cols == uploadWidth && rows == uploadHeight) {
		qglTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, cols, rows, GL_RGBA, GL_UNSIGNED_BYTE, data);
	} else {
		uploadWidth = cols;
		uploadHeight = rows;
		qglTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, cols, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
	}
	qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	// Flat scratch pictures repeat at their edges, whereas the cube faces above are clamped.
	qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
	qglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

//-----------------------------------------------------------------------------
// [SECTION] Size and listing
//-----------------------------------------------------------------------------

int zxImage::StorageSize() const {
	if (texnum == TEXTURE_NOT_LOADED) {
		return 0;
	}
	// 64-bit: a 16384-a-side RGBA8 texture alone is 1 GiB before the mip allowance.
	int64_t texels = static_cast<int64_t>(uploadWidth) * uploadHeight;
	if (type == TT_3D) {
		texels *= uploadDepth;
	} else if (type == TT_CUBIC) {
		texels *= 6;
	}
	int bits;
	try {
		bits = BitsForInternalFormat(internalFormat);
	} catch (const zxException &) {
		// The error has been reported; the image counts for nothing.
		return 0;
	}
	// The factor 4/3 stands for the mip chain, 1 + 1/4 + 1/16 and so on. A 256x256 GL_RGBA8
	// texture counts 262144 bytes, then 349525. Sizes beyond an int are capped rather than
	// wrapped.
	int64_t size = texels * bits / 8;
	size = size * 4 / 3;
	return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

// Writes one listing line in fixed columns; a value outside an enumeration is printed as a number
// instead of stopping the listing. P takes precedence over F when both apply.
void zxImage::Print() const {
	common->Printf("%s", precompressedFile ? "P" : generatorFunction != nullptr ? "F"
																				: " ");

	switch (type) {
	case TT_2D: common->Printf(" "); break;
	case TT_3D: common->Printf("3"); break;
	case TT_CUBIC: common->Printf("C"); break;
	case TT_RECT: common->Printf("R"); break;
	default: common->Printf("<BAD TYPE:%i>", static_cast<int>(type)); break;
	}

	common->Printf("%4i %4i ", uploadWidth, uploadHeight);

	switch (filter) {
	case TF_LINEAR: common->Printf("linr "); break;
	case TF_NEAREST: common->Printf("nrst "); break;
	case TF_DEFAULT: common->Printf("dflt "); break;
	default: common->Printf("<BAD FILTER:%i>", static_cast<int>(filter)); break;
	}

	// No format has been chosen yet, so six blanks keep the later columns in line.
	if (internalFormat == 0) {
		common->Printf("      ");
	} else if (const internalFormatInfo_t *info = FindInternalFormat(internalFormat)) {
		common->Printf("%s", info->label);
	} else {
		common->Printf("<BAD FORMAT:%i>", internalFormat);
	}

	switch (repeat) {
	case TR_REPEAT: common->Printf("rept "); break;
	case TR_CLAMP: common->Printf("clmp "); break;
	case TR_CLAMP_TO_BORDER: common->Printf("brdr "); break;
	case TR_CLAMP_TO_ZERO: common->Printf("zero "); break;
	case TR_CLAMP_TO_ZERO_ALPHA: common->Printf("azro "); break;
	default: common->Printf("<BAD REPEAT:%i>", static_cast<int>(repeat)); break;
	}

	// Whole kilobytes, rounded down: 349525 bytes show as 341.
	common->Printf("%4ik ", StorageSize() / 1024);
	common->Printf(" %s\n", imgName.c_str());
}
