// Loading an image's data: its generator, its six cube faces, a precompressed DDS file kept
// under a name made from the image's, or its image program; writing the uploaded texture
// back as a DDS file; and background loads of large precompressed images, read by the file
// system's thread and uploaded here on the main thread.
//
// Index of this file
//   [SECTION] DDS files
//   [SECTION] Loading
//   [SECTION] Precompressed files
//   [SECTION] Writing precompressed files
//   [SECTION] Background loads

#include <climits>
#include <cstdint>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "renderer/Image.h"
#include "renderer/ImageDDS.h"
#include "renderer/RenderLocal.h"
#include "renderer/RenderSystem.h"
#include "renderer/qgl.h"
#include "zxlib/hashing/MD4.h"

//-----------------------------------------------------------------------------
// [SECTION] DDS files
//-----------------------------------------------------------------------------

namespace {

// The value is built from bytes by shifts, so it comes out the same on any host byte order and p
// needs no alignment. Bytes 01 02 00 00 give 0x201, which is 513.
uint32_t ReadLittle32(const byte *p) {
	return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
		   (static_cast<uint32_t>(p[3]) << 24);
}

void WriteLittle32(byte *p, uint32_t v) {
	p[0] = static_cast<byte>(v);
	p[1] = static_cast<byte>(v >> 8);
	p[2] = static_cast<byte>(v >> 16);
	p[3] = static_cast<byte>(v >> 24);
}

// The header is handled as a plain array of 32-bit words, so a field of any other width in
// ddsFileHeader_t would be scrambled on a big-endian host. The four bytes of the magic are not
// counted.
const int HEADER_WORDS = static_cast<int>(sizeof(ddsFileHeader_t) / 4);

} // namespace

// Here data points at the start of the file, magic included. No length is checked, so the caller
// must have made sure that the magic and the whole header are there, as R_ReadDDSLayout does.
void R_ReadDDSHeader(const byte *data, ddsFileHeader_t &header) {
	uint32_t words[HEADER_WORDS];
	for (int i = 0; i < HEADER_WORDS; i++) {
		words[i] = ReadLittle32(data + 4 + i * 4);
	}
	memcpy(&header, words, sizeof(header));
}

// Unlike the reader, this takes the position of the header itself: WritePrecompressedImage stores
// the magic first and passes the address four bytes further on.
void R_WriteDDSHeader(const ddsFileHeader_t &header, byte *out) {
	uint32_t words[HEADER_WORDS];
	memcpy(words, &header, sizeof(header));
	for (int i = 0; i < HEADER_WORDS; i++) {
		WriteLittle32(out + i * 4, words[i]);
	}
}

// Compressed levels are counted in blocks of 4x4 texels, rounded up, so even a 1x1 level costs a
// whole block. A 10x6 level with 8-byte blocks is 3 x 2 blocks, or 48 bytes; uncompressed at 3
// bytes per texel it is 180.
int64_t R_DDSLevelBytes(bool compressed, int blockBytes, int bytesPerTexel, int64_t width, int64_t height) {
	const int64_t columns = compressed ? (width + 3) / 4 : width;
	const int64_t rows = compressed ? (height + 3) / 4 : height;
	const int64_t unit = compressed ? blockBytes : bytesPerTexel;
	// Besides giving empty levels a size of 0, this keeps zero out of the divisions below.
	if (columns <= 0 || rows <= 0 || unit <= 0) {
		return 0;
	}
	// A header may announce sides near 2^31: such a level is larger than any file.
	if (rows > INT64_MAX / unit / columns) {
		// The test divides instead of multiplying, so it cannot overflow itself. The capped value
		// then fails R_ReadDDSLayout's comparison with the bytes left in the file.
		return INT64_MAX;
	}
	return columns * rows * unit;
}

// Checks run from the outside in: length, magic, pixel format, size, level count, then the extent
// of the levels. The header is filled as soon as the magic matches, so after a later error callers
// can still look at its flags and print its sizes. The other layout fields count on DDS_OK.
ddsLayoutError_t R_ReadDDSLayout(const byte *data, int length, ddsLayout_t &layout) {
	// CheckPrecompressedImage looks at the pixel format flags after errors other than a bad magic,
	// so a file that is too short must leave zeros there and not stack garbage.
	memset(&layout, 0, sizeof(layout));
	layout.dataOffset = DDS_HEADER_BYTES;
	if (data == nullptr || length < DDS_HEADER_BYTES) {
		return DDS_TOO_SHORT;
	}
	if (ReadLittle32(data) != DDS_MAGIC) {
		return DDS_BAD_MAGIC;
	}
	R_ReadDDSHeader(data, layout.header);
	const ddsFilePixelFormat_t &pf = layout.header.ddspf;

	if (pf.dwFlags & DDSF_FOURCC) {
		layout.compressed = true;
		// 16 bytes per 4x4 block holds for the formats below except DXT1, which sets its own 8.
		layout.blockBytes = 16;
		switch (pf.dwFourCC) {
		case DDS_FOURCC_DXT1:
			layout.blockBytes = 8;
			layout.internalFormat = (pf.dwFlags & DDSF_ALPHAPIXELS) ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
																	: GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
			break;
		case DDS_FOURCC_DXT3: layout.internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT; break;
		case DDS_FOURCC_DXT5:
		// RXGB data is made of DXT5 blocks with red kept in the alpha channel. The driver decodes
		// it as plain DXT5, and nothing here moves the channels back.
		case DDS_FOURCC_RXGB: layout.internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; break;
		case DDS_FOURCC_BC70:
		case DDS_FOURCC_BC7L: layout.internalFormat = GL_COMPRESSED_RGBA_BPTC_UNORM; break;
		case DDS_FOURCC_DX10:
			// The DX10 extension sits between the normal header and the first level. Its length
			// must be tested before its first word, the format number, is read, and dataOffset has
			// to move past it.
			if (length < DDS_HEADER_BYTES + DDS_DX10_HEADER_BYTES) {
				return DDS_TOO_SHORT;
			}
			layout.dataOffset = DDS_HEADER_BYTES + DDS_DX10_HEADER_BYTES;
			if (ReadLittle32(data + DDS_HEADER_BYTES) != DXGI_FORMAT_BC7_UNORM) {
				return DDS_UNKNOWN_FOURCC;
			}
			layout.internalFormat = GL_COMPRESSED_RGBA_BPTC_UNORM;
			break;
		default: return DDS_UNKNOWN_FOURCC;
		}
	} else {
		const bool rgb = (pf.dwFlags & DDSF_RGB) != 0;
		const bool alpha = (pf.dwFlags & DDSF_ALPHAPIXELS) != 0;
		const uint32_t bits = pf.dwRGBBitCount;
		// Either flag is enough at 32 bits, so a file that sets just the alpha flag is also read
		// as BGRA.
		if ((rgb || alpha) && bits == 32) {
			layout.internalFormat = GL_RGBA8;
			layout.dataFormat = GL_BGRA;
			layout.bytesPerTexel = 4;
		} else if (rgb && bits == 24) {
			// Index files keep the 24-bit level space of their header; the indices fill
			// the first width x height bytes of each level.
			const bool index = (pf.dwFlags & DDSF_ZX_INDEXCOLOR) != 0;
			layout.internalFormat = index ? GL_COLOR_INDEX8_EXT : GL_RGB8;
			layout.dataFormat = index ? GL_COLOR_INDEX : GL_BGR;
			layout.bytesPerTexel = 3;
		} else if (bits == 8) {
			// No flag is consulted here: whatever lacks a FourCC and has 8 bits per texel is taken
			// as alpha.
			layout.internalFormat = GL_ALPHA8;
			layout.dataFormat = GL_ALPHA;
			layout.bytesPerTexel = 1;
		} else {
			return DDS_UNKNOWN_LAYOUT;
		}
	}

	// The sides are later cast to int for GL, so larger ones must be refused here, while they are
	// still unsigned.
	if (layout.header.dwWidth > INT_MAX || layout.header.dwHeight > INT_MAX) {
		return DDS_BAD_SIZE;
	}
	// Without the flag the count field is ignored and one level assumed. WritePrecompressedImage
	// relies on this: for a single level it leaves the flag out and stores a count of 0.
	const uint32_t levels = (layout.header.dwFlags & DDSF_MIPMAPCOUNT) ? layout.header.dwMipMapCount : 1;
	// Comparing as unsigned before the cast to int keeps a huge count from turning negative and
	// slipping through.
	if (levels > static_cast<uint32_t>(MAX_TEXTURE_LEVELS)) {
		return DDS_TOO_MANY_LEVELS;
	}
	if (levels == 0) {
		return DDS_NO_LEVELS;
	}
	layout.numLevels = static_cast<int>(levels);

	// Every announced level must lie inside the file: the sizes come from the header alone.
	int64_t end = layout.dataOffset;
	int64_t w = layout.header.dwWidth;
	int64_t h = layout.header.dwHeight;
	for (int i = 0; i < layout.numLevels; i++) {
		const int64_t bytes = R_DDSLevelBytes(layout, w, h);
		// Subtracting keeps the test free of overflow even when bytes is INT64_MAX, and end never
		// passes length. An 8x8 DXT1 image with 4 levels needs 32 + 8 + 8 + 8 = 56 bytes after
		// dataOffset.
		if (bytes > length - end) {
			return DDS_LEVELS_PAST_END;
		}
		end += bytes;
		// Sides halve down to 1 and stay there, the same rule as in the upload and write loops.
		// All three must agree or the level offsets drift apart.
		w = w > 1 ? w / 2 : 1;
		h = h > 1 ? h / 2 : 1;
	}
	return DDS_OK;
}

// Turns an image name or program into a file path under dds/. "textures/base/wall.tga" becomes
// "dds/textures/base/wall_tga.dds", and "add(x, y)" becomes "dds/add/x y.dds". Loading, writing
// and background reads all get their path here, so a change to the mapping orphans files already
// written.
void R_ImageNameToDDSName(const char *name, char out[MAX_DDS_NAME]) {
	strcpy(out, "dds/");
	// This is the length of "dds/". Starting behind a slash also means that out[len - 1] can be
	// read for the first character, and that a leading blank is dropped.
	int len = 4;
	int separators = 0;
	// Names are at most 255 characters; a longer one is cut so the result always fits.
	for (int i = 0; name[i] != '\0' && i < MAX_IMAGE_NAME - 1; i++) {
		// As a signed char, bytes above 127 would be negative and would be replaced as control
		// characters by the c < 32 test.
		const unsigned char c = static_cast<unsigned char>(name[i]);
		if (c == '/' || c == '\\' || c == '(') {
			// Folders only four deep; later separators become blanks.
			out[len++] = separators < 4 ? '/' : ' ';
			separators++;
		} else if (c == '<' || c == '>' || c == ':' || c == '|' || c == '"' || c == '.' || c < 32 || c == 127) {
			// Characters no file name (or batch-file line) should hold.
			out[len++] = '_';
		} else if (c == ' ' && out[len - 1] == '/') {
			// Blanks right after a separator are dropped so that no folder or file name begins
			// with one: "f( x)" gives "f/x".
			continue;
		} else if (c == ')' || c == ',') {
			continue;
		} else {
			out[len++] = static_cast<char>(c);
		}
	}
	// The copy also brings the terminating zero; until here the characters after "dds/" are not
	// terminated.
	strcpy(out + len, ".dds");
}

void zxImage::ImageProgramStringToCompressedFileName(const char *imageProg, char *fileName) const {
	R_ImageNameToDDSName(imageProg, fileName);
}

// Counts the levels down to 1x1, so the longer side decides: 256x64 gives 9. A size of 0x0 still
// counts as one level.
int zxImage::NumLevelsForImageSize(int width, int height) const {
	int levels = 1;
	while (width > 1 || height > 1) {
		width = width > 1 ? width >> 1 : 1;
		height = height > 1 ? height >> 1 : 1;
		levels++;
	}
	return levels;
}

//-----------------------------------------------------------------------------
// [SECTION] Loading
//-----------------------------------------------------------------------------

void zxImage::ActuallyLoadImage(bool checkForPrecompressed, bool fromBackEnd) {
	// A generator does the whole job itself, so neither files nor timestamps are looked at for
	// such an image.
	if (generatorFunction != nullptr) {
		generatorFunction(this);
		return;
	}

	// A partial version exists only as the small levels of its DDS file.
	if (isPartialImage) {
		if (!CheckPrecompressedImage(false)) {
			MakeDefault();
		}
		return;
	}

	// Cube maps always come from their face files.
	if (cubeFiles != CF_2D) {
		byte *faces[6] = {};
		int size = 0;
		// A load that reports success but hands back no first face is treated as a failure too.
		if (!R_LoadCubeImages(imgName.c_str(), cubeFiles, faces, &size, &timestamp) || faces[0] == nullptr) {
			common->Warning("Couldn't load cube image: %s", imgName.c_str());
			MakeDefault();
			return;
		}
		// The six faces belong to this function, so they are freed before an exception travels on.
		try {
			GenerateCubeImage(const_cast<const byte **>(faces), size, filter, allowDownSize, depth);
		} catch (...) {
			for (byte *face : faces) {
				R_StaticFree(face);
			}
			throw;
		}
		// The flag tells whether the texture came from a DDS file. StartBackgroundImageLoad
		// refuses images without it.
		precompressedFile = false;
		for (byte *face : faces) {
			R_StaticFree(face);
		}
		return;
	}

	if (checkForPrecompressed && zxImageManager::image_usePrecompressedTextures.GetInteger() != 0 &&
		CheckPrecompressedImage(true)) {
		return;
	}

	byte *pic = nullptr;
	int width = 0;
	int height = 0;
	R_LoadImageProgram(imgName.c_str(), &pic, &width, &height, &timestamp, &depth);
	if (pic == nullptr) {
		common->Warning("Couldn't load image: %s", imgName.c_str());
		MakeDefault();
		return;
	}
	// The checksum covers the source pixels at four bytes per texel, so it has to be taken while
	// pic is still allocated.
	imageHash = static_cast<int>(MD4_BlockChecksum(pic, width * height * 4));
	try {
		GenerateImage(pic, width, height, filter, allowDownSize, repeat, depth);
	} catch (...) {
		R_StaticFree(pic);
		throw;
	}
	precompressedFile = false;
	R_StaticFree(pic);
	// The pixels may be freed before this call because the writer reads the finished texture back
	// from GL.
	WritePrecompressedImage();
}

//-----------------------------------------------------------------------------
// [SECTION] Precompressed files
//-----------------------------------------------------------------------------

bool zxImage::CheckPrecompressedImage(bool fullLoad) {
	// Without texture compression support, even uncompressed DDS files are passed over and the
	// source is used.
	if (!glConfig.isInitialized || !glConfig.textureCompressionAvailable) {
		return false;
	}
	// While copying files the sources must be read so that they get copied.
	if (fileSystem->PerformingCopyFiles()) {
		return false;
	}
	// Normal maps come from DDS files just when image_useNormalCompression is 2; with other values
	// their source is loaded.
	if (depth == TD_BUMP && zxImageManager::image_useNormalCompression.GetInteger() != 2) {
		return false;
	}
	// Better machines get the light images at full quality from their sources.
	if (cvarSystem->GetCVarInteger("com_imageQuality") > 0 && imgName.Icmpn("lights/", 7) == 0) {
		return false;
	}

	char filename[MAX_DDS_NAME];
	ImageProgramStringToCompressedFileName(imgName.c_str(), filename);

	time_t precompTimestamp = FILE_NOT_FOUND_TIMESTAMP;
	// No buffer is passed because just the file's time is wanted at this point.
	fileSystem->ReadFile(filename, nullptr, &precompTimestamp);
	if (precompTimestamp == FILE_NOT_FOUND_TIMESTAMP) {
		return false;
	}
	// A source changed after the DDS file was made wins.
	if (generatorFunction == nullptr && timestamp != FILE_NOT_FOUND_TIMESTAMP && precompTimestamp < timestamp) {
		// Equal times keep the DDS file, and so does a source whose time is unknown. With a DDS
		// time of 100, a source time of 101 rejects it and 100 does not.
		return false;
	}
	timestamp = precompTimestamp;

	zxFile *f = fileSystem->OpenFileRead(filename, true, nullptr);
	if (f == nullptr) {
		return false;
	}
	const int len = f->Length();
	if (len < DDS_HEADER_BYTES) {
		fileSystem->CloseFile(f);
		return false;
	}
	// The cleared buffer means that a read that comes up short leaves zeros behind, not leftover
	// memory.
	byte *data = static_cast<byte *>(R_ClearedStaticAlloc(len));
	f->Read(data, len);
	fileSystem->CloseFile(f);

	ddsLayout_t layout;
	// A bad magic ends the attempt here. Other layout errors are left to UploadPrecompressedImage,
	// which parses the data again and prints the matching warning.
	const ddsLayoutError_t error = R_ReadDDSLayout(data, len, layout);
	if (error == DDS_BAD_MAGIC) {
		common->Printf("CheckPrecompressedImage( %s ): magic != 'DDS '\n", imgName.c_str());
		R_StaticFree(data);
		return false;
	}
	const ddsFilePixelFormat_t &pf = layout.header.ddspf;
	const bool bptcAvailable = glConfig.bptcTextureCompressionAvailable;
	// The chain below asks whether this hardware and the current settings can use the format,
	// which is a separate question from whether the file is well formed.
	bool usable = true;
	if ((pf.dwFlags & DDSF_ZX_INDEXCOLOR) && !glConfig.sharedTexturePaletteAvailable) {
		usable = false;
	} else if ((pf.dwFlags & DDSF_FOURCC) && pf.dwFourCC == DDS_FOURCC_DX10) {
		// R_ReadDDSLayout may have failed for this very reason with the header already filled, so
		// the length is tested again before the format word is read.
		if (len < DDS_HEADER_BYTES + DDS_DX10_HEADER_BYTES) {
			common->Warning("Image file '%s' is too short for its DX10 header", filename);
			usable = false;
		} else {
			const uint32_t dxgiFormat = ReadLittle32(data + DDS_HEADER_BYTES);
			if (dxgiFormat != DXGI_FORMAT_BC7_UNORM) {
				common->Warning("Image file '%s' has unsupported dxgiFormat %d - the engine only supports "
								"DXGI_FORMAT_BC7_UNORM (98)!",
								filename, static_cast<int>(dxgiFormat));
				usable = false;
			} else if (!bptcAvailable) {
				usable = false;
			}
		}
	} else if ((pf.dwFlags & DDSF_FOURCC) && (pf.dwFourCC == DDS_FOURCC_BC70 || pf.dwFourCC == DDS_FOURCC_BC7L)) {
		// Both codes mark BC7 data, so BPTC support alone decides.
		usable = bptcAvailable;
	} else if ((pf.dwFlags & DDSF_FOURCC) && bptcAvailable &&
			   zxImageManager::image_usePrecompressedTextures.GetInteger() == 2) {
		// Only BC7 files are wanted then; uncompressed files still are.
		usable = false;
	}
	if (!usable) {
		R_StaticFree(data);
		return false;
	}

	const bool uploaded = UploadPrecompressedImage(data, len);
	R_StaticFree(data);
	if (!uploaded) {
		// Never left with an empty texture: the caller loads the source instead.
		common->Warning("Couldn't use precompressed image %s for %s", filename, imgName.c_str());
		// The upload may have made a texture name and set precompressedFile before it failed. Both
		// are undone so that the caller starts its source load from a clean state.
		PurgeImage();
		precompressedFile = false;
		return false;
	}
	return true;
}

// Shared by the direct load and CompleteBackgroundImageLoads. The data stays with the caller,
// which frees it afterwards. A false return can come after a texture name was made, so callers
// purge the image.
bool zxImage::UploadPrecompressedImage(byte *data, int len) {
	ddsLayout_t layout;
	const ddsLayoutError_t error = R_ReadDDSLayout(data, len, layout);
	// These errors return before the image's fields are touched. From here on the header is known
	// to be filled, so its size can be stored and printed.
	if (error == DDS_TOO_SHORT || error == DDS_BAD_MAGIC) {
		common->Warning("Precompressed image %s is not a DDS file", imgName.c_str());
		return false;
	}

	// Name 0 when the driver hands out none (no current context): binding must not take
	// the image for unloaded and come back here.
	texnum = 0;
	qglGenTextures(1, &texnum);
	precompressedFile = true;
	uploadWidth = static_cast<int>(layout.header.dwWidth);
	uploadHeight = static_cast<int>(layout.header.dwHeight);

	switch (error) {
	case DDS_OK: break;
	case DDS_UNKNOWN_FOURCC: common->Warning("Invalid compressed internal format\n"); return false;
	case DDS_UNKNOWN_LAYOUT: common->Warning("Invalid uncompressed internal format\n"); return false;
	case DDS_TOO_MANY_LEVELS:
		common->Warning("Precompressed image %s announces %u mip levels, more than %i", imgName.c_str(),
						layout.header.dwMipMapCount, MAX_TEXTURE_LEVELS);
		return false;
	case DDS_NO_LEVELS: common->Warning("Precompressed image %s has no mip levels", imgName.c_str()); return false;
	case DDS_BAD_SIZE:
		common->Warning("Precompressed image %s has a bad size %ux%u", imgName.c_str(), layout.header.dwWidth,
						layout.header.dwHeight);
		return false;
	// What remains is DDS_LEVELS_PAST_END.
	default:
		common->Warning("Precompressed image %s is shorter than the levels its header announces", imgName.c_str());
		return false;
	}

	internalFormat = static_cast<int>(layout.internalFormat);
	type = TT_2D;
	// The uploads below go to the texture bound here, so texnum has to be set before this.
	Bind();

	// The file's own size is kept because GetDownsize may lower uploadWidth and uploadHeight,
	// which then act as the limit in the loop. With a 1024x1024 file and a limit of 256, two
	// levels are skipped and the 256x256 one becomes level 0.
	const int fileWidth = uploadWidth;
	const int fileHeight = uploadHeight;
	GetDownsize(uploadWidth, uploadHeight);

	// Uncompressed levels are packed without row padding.
	if (!layout.compressed) {
		// With GL's default alignment of 4, a 24-bit row two texels wide would be taken as 8
		// bytes, though the file holds 6, and the image would shear.
		qglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	}
	const byte *levelData = data + layout.dataOffset;
	int w = fileWidth;
	int h = fileHeight;
	int lastWidth = w;
	int lastHeight = h;
	int skipped = 0;
	int uploaded = 0;
	for (int i = 0; i < layout.numLevels; i++) {
		// Fits in an int: R_ReadDDSLayout checked every level against the file's length.
		const int size = static_cast<int>(R_DDSLevelBytes(layout, w, h));
		if (w > uploadWidth || h > uploadHeight) {
			// Down-sizing skips the large levels rather than resampling.
			skipped++;
		} else if (layout.compressed) {
			qglCompressedTexImage2DARB(GL_TEXTURE_2D, i - skipped, layout.internalFormat, w, h, 0, size, levelData);
			uploaded++;
		} else {
			qglTexImage2D(GL_TEXTURE_2D, i - skipped, layout.internalFormat, w, h, 0, layout.dataFormat,
						  GL_UNSIGNED_BYTE, levelData);
			uploaded++;
		}
		// Skipped levels have to be stepped over as well. For index files the step is larger than
		// what GL reads: an 8x8 level uses 64 bytes but takes up 192.
		levelData += size;
		lastWidth = w;
		lastHeight = h;
		w = w > 1 ? w >> 1 : 1;
		h = h > 1 ? h >> 1 : 1;
	}
	if (!layout.compressed) {
		// 4 is GL's default. The setting is context-wide, so leaving it at 1 would affect uploads
		// elsewhere.
		qglPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	}
	if (uploaded == 0) {
		common->Warning("Precompressed image %s has no level of %ix%i or smaller", imgName.c_str(), uploadWidth,
						uploadHeight);
		return false;
	}

	// A chain that stops early must not be sampled below its last level.
	if (lastWidth > 1 || lastHeight > 1) {
		// GL treats a mipmapped texture as incomplete when levels it expects are missing. A
		// 256x256 file with 5 levels ends at 16x16, so the maximum level becomes 4. With a single
		// level, the default filter is changed to linear instead.
		if (uploaded > 1) {
			qglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, uploaded - 1);
		} else if (filter == TF_DEFAULT) {
			filter = TF_LINEAR;
		}
	}
	// Comes after the filter may have been changed above, so that the new value is the one
	// applied.
	SetImageFilterAndRepeat();
	return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Writing precompressed files
//-----------------------------------------------------------------------------

namespace {

// Describes how a texture of a given GL format is stored in a file. Either blockBytes or bits is
// in use, according to compressed, and the other is 0.
struct ddsWriteFormat_t {
	bool compressed;
	int blockBytes;    // compressed
	uint32_t bits;     // uncompressed, per texel in the file
	GLenum dataFormat; // uncompressed read-back
	uint32_t pfFlags;
	uint32_t fourCC;
	bool colorMasks;
	bool alphaMask;
	const char *offlineFormat; // the offline compressor's format word
};

// The counterpart of the format choice in R_ReadDDSLayout: a change to one usually needs the same
// change in the other. An unlisted format returns false with out cleared.
bool WriteFormatFor(int internalFormat, ddsWriteFormat_t &out) {
	const ddsWriteFormat_t none = { false, 0, 0, 0, 0, 0, false, false, "" };
	out = none;
	switch (internalFormat) {
	case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
		out = { true, 8, 0, 0, DDSF_FOURCC, DDS_FOURCC_DXT1, false, false, "DXT1" };
		return true;
	case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
		out = { true, 8, 0, 0, DDSF_FOURCC | DDSF_ALPHAPIXELS, DDS_FOURCC_DXT1, false, false, "DXT1 -alpha_threshold" };
		return true;
	case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
		out = { true, 16, 0, 0, DDSF_FOURCC, DDS_FOURCC_DXT3, false, false, "DXT3" };
		return true;
	case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
		out = { true, 16, 0, 0, DDSF_FOURCC, DDS_FOURCC_DXT5, false, false, "DXT5" };
		return true;
	case GL_COMPRESSED_RGBA_BPTC_UNORM:
		// The FourCC form is written, so no DX10 extension has to follow the header.
		out = { true, 16, 0, 0, DDSF_FOURCC, DDS_FOURCC_BC70, false, false, "" };
		return true;
	case GL_COLOR_INDEX8_EXT:
		// The index flag is what lets the reader tell these files from ordinary 24-bit colour.
		out = { false, 0, 24, GL_COLOR_INDEX, DDSF_ZX_INDEXCOLOR | DDSF_RGB, 0, true, false, "" };
		return true;
	case GL_COLOR_INDEX:
		out = { false, 0, 24, GL_COLOR_INDEX, DDSF_RGB, 0, true, false, "" };
		return true;
	// 1 and 3 are the old GL component counts. Luminance and intensity textures are widened to
	// three channels here, so they come back as GL_RGB8 when the file is loaded.
	case 1:
	case 3:
	case GL_RGB8:
	case GL_INTENSITY8:
	case GL_LUMINANCE8:
		out = { false, 0, 24, GL_BGR, DDSF_RGB, 0, true, false, "" };
		return true;
	case 4:
	case GL_RGBA8:
	case GL_LUMINANCE8_ALPHA8:
		out = { false, 0, 32, GL_BGRA, DDSF_RGBA, 0, true, true, "" };
		return true;
	case GL_ALPHA8:
		out = { false, 0, 8, GL_ALPHA, DDSF_ALPHAPIXELS, 0, false, true, "" };
		return true;
	default: return false;
	}
}

} // namespace

void zxImage::WritePrecompressedImage() {
	// A build writes the files regardless of the image settings; otherwise both the writing and
	// the use of precompressed textures must be on.
	if (!cvarSystem->GetCVarBool("com_makingBuild") &&
		!(zxImageManager::image_writePrecompressedTextures.GetBool() &&
		  zxImageManager::image_usePrecompressedTextures.GetBool())) {
		return;
	}
	if (!glConfig.isInitialized) {
		return;
	}

	char filename[MAX_DDS_NAME];
	ImageProgramStringToCompressedFileName(imgName.c_str(), filename);

	const int numLevels = NumLevelsForImageSize(uploadWidth, uploadHeight);
	if (numLevels > MAX_TEXTURE_LEVELS) {
		common->Warning("R_WritePrecompressedImage: level > MAX_TEXTURE_LEVELS for image %s", filename);
		return;
	}

	ddsWriteFormat_t format;
	if (!WriteFormatFor(internalFormat, format)) {
		common->Warning("Unknown or unsupported format for %s", filename);
		return;
	}

	// No file is written on this path. A command for the offline tool is queued, with a tga of the
	// same base name as its input: wall_tga.dds is made from wall_tga.tga. Uncompressed formats
	// continue below even when the setting is on.
	if (format.compressed && zxImageManager::image_useOffLineCompression.GetBool()) {
		const zxStr outFile = fileSystem->RelativePathToOSPath(filename, "fs_basepath");
		zxStr inFile = outFile;
		inFile.StripFileExtension();
		inFile.SetFileExtension("tga");
		const char *word = depth == TD_BUMP ? "RXGB +red 0.0 +green 0.5 +blue 0.5" : format.offlineFormat;
		globalImages->AddDDSCommand(va("z:/q8xp/compressonator/thecompressonator -convert \"%s\" \"%s\" %s -mipmaps\n",
									   inFile.c_str(), outFile.c_str(), word));
		return;
	}

	// Level 0 is the largest, so this size also serves for the one buffer that every level is read
	// into.
	const int64_t level0Bytes = R_DDSLevelBytes(format.compressed, format.blockBytes, static_cast<int>(format.bits / 8),
												uploadWidth, uploadHeight);
	ddsFileHeader_t header;
	memset(&header, 0, sizeof(header));
	header.dwSize = sizeof(ddsFileHeader_t);
	if (format.compressed) {
		header.dwFlags = DDSF_CAPS | DDSF_PIXELFORMAT | DDSF_WIDTH | DDSF_HEIGHT | DDSF_LINEARSIZE;
		header.dwPitchOrLinearSize = static_cast<uint32_t>(level0Bytes);
	} else {
		header.dwFlags = DDSF_CAPS | DDSF_PIXELFORMAT | DDSF_WIDTH | DDSF_HEIGHT | DDSF_PITCH;
		// The row size is rounded up to whole 32-bit words: 10 texels at 24 bits are 240 bits,
		// giving 8 words or 32 bytes. R_ReadDDSLayout works from width, height and bit count and
		// does not use this field.
		header.dwPitchOrLinearSize = static_cast<uint32_t>((uploadWidth * format.bits + 31) / 32 * 4);
	}
	if (numLevels > 1) {
		header.dwFlags |= DDSF_MIPMAPCOUNT;
	}
	header.dwHeight = static_cast<uint32_t>(uploadHeight);
	header.dwWidth = static_cast<uint32_t>(uploadWidth);
	header.dwMipMapCount = numLevels > 1 ? static_cast<uint32_t>(numLevels) : 0;
	header.ddspf.dwSize = sizeof(ddsFilePixelFormat_t);
	header.ddspf.dwFlags = format.pfFlags;
	header.ddspf.dwFourCC = format.fourCC;
	header.ddspf.dwRGBBitCount = format.compressed ? 0 : format.bits;
	if (format.colorMasks) {
		// Read as a little-endian number, these masks mean the byte order blue, green, red, which
		// is what GL_BGR and GL_BGRA read back.
		header.ddspf.dwRBitMask = 0x00FF0000;
		header.ddspf.dwGBitMask = 0x0000FF00;
		header.ddspf.dwBBitMask = 0x000000FF;
	}
	if (format.alphaMask) {
		header.ddspf.dwABitMask = 0xFF000000;
	}
	header.dwCaps1 = numLevels > 1 ? (DDSF_MIPMAP | DDSF_TEXTURE | DDSF_COMPLEX) : DDSF_TEXTURE;

	// Opened after the format and level checks, so an unsupported image leaves no empty file
	// behind.
	zxFile *f = fileSystem->OpenFileWrite(filename, "fs_savepath");
	if (f == nullptr) {
		common->Warning("Could not open %s trying to write precompressed image", filename);
		return;
	}
	common->Printf("Writing precompressed image: %s\n", filename);

	byte headerBytes[4 + sizeof(ddsFileHeader_t)];
	WriteLittle32(headerBytes, DDS_MAGIC);
	R_WriteDDSHeader(header, headerBytes + 4);
	f->Write(headerBytes, sizeof(headerBytes));

	Bind();
	// Rows are read back without padding, so each level fills exactly the size that
	// R_DDSLevelBytes gives for it.
	qglPixelStorei(GL_PACK_ALIGNMENT, 1);

	byte *buffer = static_cast<byte *>(R_ClearedStaticAlloc(static_cast<int>(level0Bytes)));
	int w = uploadWidth;
	int h = uploadHeight;
	for (int level = 0; level < numLevels; level++) {
		const int size = static_cast<int>(
			R_DDSLevelBytes(format.compressed, format.blockBytes, static_cast<int>(format.bits / 8), w, h));
		if (format.compressed) {
			qglGetCompressedTexImageARB(GL_TEXTURE_2D, level, buffer);
		} else {
			if (format.dataFormat == GL_COLOR_INDEX) {
				// Only the first width x height bytes hold indices; the rest stays zero.
				memset(buffer, 0, static_cast<size_t>(size));
			}
			qglGetTexImage(GL_TEXTURE_2D, level, format.dataFormat, GL_UNSIGNED_BYTE, buffer);
		}
		// Levels follow each other from largest to smallest with no gaps, the order in which the
		// reader steps through them.
		f->Write(buffer, size);
		w = w > 1 ? w >> 1 : 1;
		h = h > 1 ? h >> 1 : 1;
	}
	R_StaticFree(buffer);
	fileSystem->CloseFile(f);
}

//-----------------------------------------------------------------------------
// [SECTION] Background loads
//-----------------------------------------------------------------------------

bool zxImage::ShouldImageBePartialCached() {
	if (!glConfig.textureCompressionAvailable) {
		return false;
	}
	if (!zxImageManager::image_useCache.GetBool()) {
		return false;
	}
	// The full size is what down-sizing would reduce; an image that must stay full-sized
	// is never held back.
	if (!allowDownSize) {
		return false;
	}
	// Zero or a negative value switches partial caching off.
	if (zxImageManager::image_cacheMinK.GetInteger() <= 0) {
		return false;
	}
	if (fileSystem->PerformingCopyFiles()) {
		return false;
	}

	char filename[MAX_DDS_NAME];
	ImageProgramStringToCompressedFileName(imgName.c_str(), filename);
	// This also stores the DDS file's time in the image itself.
	fileSystem->ReadFile(filename, nullptr, &timestamp);
	if (timestamp == FILE_NOT_FOUND_TIMESTAMP) {
		return false;
	}
	// The file is opened just to learn its length.
	zxFile *f = fileSystem->OpenFileRead(filename, true, nullptr);
	if (f == nullptr) {
		return false;
	}
	const int64_t len = f->Length();
	fileSystem->CloseFile(f);
	// Computed in 64 bits so that a large setting cannot overflow. With image_cacheMinK at 200 the
	// threshold is 204800 bytes, and a file of exactly that size does not qualify.
	return len > static_cast<int64_t>(zxImageManager::image_cacheMinK.GetInteger()) * 1024;
}

// Queues the read of the full DDS file and returns without waiting. CompleteBackgroundImageLoads
// later uploads the data and releases the file and the buffer.
void zxImage::StartBackgroundImageLoad() {
	if (globalImages->numActiveBackgroundImageLoads >= MAX_BACKGROUND_IMAGE_LOADS) {
		return; // the next bind tries again
	}
	if (zxImageManager::image_showBackgroundLoads.GetBool()) {
		common->Printf("zxImage::StartBackgroundImageLoad: %s\n", imgName.c_str());
	}
	// Set before the checks below, so a load that fails to start stays marked as begun. The limit
	// test above returns before this, which is what leaves a later bind free to try again.
	backgroundLoadInProgress = true;

	if (!precompressedFile) {
		common->Warning("zxImageManager::StartBackgroundImageLoad: %s wasn't a precompressed file", imgName.c_str());
		return;
	}

	char filename[MAX_DDS_NAME];
	ImageProgramStringToCompressedFileName(imgName.c_str(), filename);

	// A request is queued only once its file is open and long enough: a failed one would
	// otherwise wait for ever with its file open.
	bgl.opcode = DLTYPE_FILE;
	// Has to be cleared before the request is queued, since CompleteBackgroundImageLoads polls it
	// to learn that the data has arrived.
	bgl.completed = false;
	bgl.f = fileSystem->OpenFileRead(filename, true, nullptr);
	if (bgl.f == nullptr) {
		common->Warning("zxImageManager::StartBackgroundImageLoad: Couldn't load %s", imgName.c_str());
		return;
	}
	bgl.file.position = 0;
	bgl.file.length = bgl.f->Length();
	if (bgl.file.length < DDS_HEADER_BYTES) {
		common->Warning("zxImageManager::StartBackgroundImageLoad: %s had a bad file length", imgName.c_str());
		fileSystem->CloseFile(bgl.f);
		bgl.f = nullptr;
		return;
	}
	bgl.file.buffer = R_ClearedStaticAlloc(bgl.file.length);

	// The request is a member of the image, so the image has to stay in place until the read
	// completes. The list links such images through bglNext, newest first.
	bglNext = globalImages->backgroundImageLoads;
	globalImages->backgroundImageLoads = this;
	fileSystem->BackgroundDownload(&bgl);
	globalImages->numActiveBackgroundImageLoads++;

	// Keep the full-sized cached images within image_cacheMegs by purging the least
	// recently bound ones.
	zxImage *sentinel = &globalImages->cacheLRU;
	int64_t total = 0;
	for (zxImage *check = sentinel->cacheUsageNext; check != sentinel; check = check->cacheUsageNext) {
		total += check->StorageSize();
	}
	const int64_t needed = StorageSize();
	// The limit is computed as a double, since a setting of 2048 or more megabytes would not fit
	// in an int of bytes.
	const double limit = zxImageManager::image_cacheMegs.GetFloat() * 1024.0 * 1024.0;
	while (static_cast<double>(total + needed) > limit) {
		// The ring is walked backwards from the sentinel, starting at its least recently bound
		// end. With a limit of 20 MB, 18 MB in use and 6 MB needed, images go until 14 MB or less
		// remain.
		zxImage *check = sentinel->cacheUsagePrev;
		if (check == sentinel) {
			break; // nothing left to purge
		}
		if (check->texnum != TEXTURE_NOT_LOADED) {
			total -= check->StorageSize();
			if (zxImageManager::image_showBackgroundLoads.GetBool()) {
				common->Printf("purging %s\n", check->imgName.c_str());
			}
			check->PurgeImage();
		}
		// Entries are unlinked whether or not they had a texture to purge, so every pass shortens
		// the ring and the loop must end.
		check->cacheUsageNext->cacheUsagePrev = check->cacheUsagePrev;
		check->cacheUsagePrev->cacheUsageNext = check->cacheUsageNext;
		check->cacheUsageNext = nullptr;
		check->cacheUsagePrev = nullptr;
	}
}

namespace {
// Holds the count last printed, so that the message appears when the number changes and not on
// each call.
int lastPrintedBackgroundLoads = 0;
}

// Handles the finished requests and rebuilds the list from the unfinished ones, whose order is
// reversed on the way. It never waits: a read still under way is looked at again on the next call.
void zxImageManager::CompleteBackgroundImageLoads() {
	zxImage *remaining = nullptr;
	zxImage *next;
	for (zxImage *image = backgroundImageLoads; image != nullptr; image = next) {
		// Fetched first because bglNext is overwritten in both branches below.
		next = image->bglNext;
		if (!image->bgl.completed) {
			image->bglNext = remaining;
			remaining = image;
			continue;
		}
		// Frees a slot under MAX_BACKGROUND_IMAGE_LOADS, whether or not the upload then succeeds.
		numActiveBackgroundImageLoads--;
		fileSystem->CloseFile(image->bgl.f);
		image->bgl.f = nullptr;
		if (!image->UploadPrecompressedImage(static_cast<byte *>(image->bgl.file.buffer), image->bgl.file.length)) {
			// Binds keep to the partial version; backgroundLoadInProgress stays set, so the
			// file is not read again.
			image->PurgeImage();
		}
		// The upload reads straight from this buffer, so it can be freed no earlier than here.
		R_StaticFree(image->bgl.file.buffer);
		image->bgl.file.buffer = nullptr;
		image->bglNext = nullptr;
		if (image_showBackgroundLoads.GetBool()) {
			common->Printf("R_CompleteBackgroundImageLoad: %s\n", image->imgName.c_str());
		}
	}
	backgroundImageLoads = remaining;

	if (image_showBackgroundLoads.GetBool() && numActiveBackgroundImageLoads != lastPrintedBackgroundLoads) {
		lastPrintedBackgroundLoads = numActiveBackgroundImageLoads;
		common->Printf("background Loads: %i\n", numActiveBackgroundImageLoads);
	}
}
