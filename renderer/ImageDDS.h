#ifndef NORV_RENDERER_IMAGEDDS_H
#define NORV_RENDERER_IMAGEDDS_H

// The DDS files precompressed images are kept in: "DDS ", a 124-byte header, for "DX10"
// files a 20-byte extension header, then the levels, largest first. All fields are 32-bit
// little-endian. The loader (ImagePrecompressed.cpp) reads them through R_ReadDDSLayout,
// which refuses any file whose announced levels do not fit in its bytes.

#include <cstdint>

#include "renderer/Image.h"
#include "renderer/qgl.h"

// Header flags.
const uint32_t DDSF_CAPS = 0x00000001;
const uint32_t DDSF_HEIGHT = 0x00000002;
const uint32_t DDSF_WIDTH = 0x00000004;
const uint32_t DDSF_PITCH = 0x00000008;
const uint32_t DDSF_PIXELFORMAT = 0x00001000;
const uint32_t DDSF_MIPMAPCOUNT = 0x00020000;
const uint32_t DDSF_LINEARSIZE = 0x00080000;

// Pixel format flags; the last is the engine's own: 8-bit indices into the normal-map
// palette.
const uint32_t DDSF_ALPHAPIXELS = 0x00000001;
const uint32_t DDSF_FOURCC = 0x00000004;
const uint32_t DDSF_RGB = 0x00000040;
const uint32_t DDSF_RGBA = 0x00000041;
const uint32_t DDSF_ZX_INDEXCOLOR = 0x10000000;

// Caps.
const uint32_t DDSF_COMPLEX = 0x00000008;
const uint32_t DDSF_TEXTURE = 0x00001000;
const uint32_t DDSF_MIPMAP = 0x00400000;

constexpr uint32_t DDS_MAKEFOURCC(char a, char b, char c, char d) {
	return static_cast<uint32_t>(static_cast<byte>(a)) | (static_cast<uint32_t>(static_cast<byte>(b)) << 8) |
		   (static_cast<uint32_t>(static_cast<byte>(c)) << 16) | (static_cast<uint32_t>(static_cast<byte>(d)) << 24);
}

const uint32_t DDS_MAGIC = DDS_MAKEFOURCC('D', 'D', 'S', ' ');
const uint32_t DDS_FOURCC_DXT1 = DDS_MAKEFOURCC('D', 'X', 'T', '1');
const uint32_t DDS_FOURCC_DXT3 = DDS_MAKEFOURCC('D', 'X', 'T', '3');
const uint32_t DDS_FOURCC_DXT5 = DDS_MAKEFOURCC('D', 'X', 'T', '5');
const uint32_t DDS_FOURCC_RXGB = DDS_MAKEFOURCC('R', 'X', 'G', 'B');
const uint32_t DDS_FOURCC_BC70 = DDS_MAKEFOURCC('B', 'C', '7', '0');
const uint32_t DDS_FOURCC_BC7L = DDS_MAKEFOURCC('B', 'C', '7', 'L');
const uint32_t DDS_FOURCC_DX10 = DDS_MAKEFOURCC('D', 'X', '1', '0');

// The one DX10 format the engine takes.
const uint32_t DXGI_FORMAT_BC7_UNORM = 98;

// Bytes before the levels: the magic and the header; 20 more for "DX10" files.
const int DDS_HEADER_BYTES = 128;
const int DDS_DX10_HEADER_BYTES = 20;

struct ddsFilePixelFormat_t {
	uint32_t dwSize;
	uint32_t dwFlags;
	uint32_t dwFourCC;
	uint32_t dwRGBBitCount;
	uint32_t dwRBitMask;
	uint32_t dwGBitMask;
	uint32_t dwBBitMask;
	uint32_t dwABitMask;
};

struct ddsFileHeader_t {
	uint32_t dwSize;
	uint32_t dwFlags;
	uint32_t dwHeight;
	uint32_t dwWidth;
	uint32_t dwPitchOrLinearSize;
	uint32_t dwDepth;
	uint32_t dwMipMapCount;
	uint32_t dwReserved1[11];
	ddsFilePixelFormat_t ddspf;
	uint32_t dwCaps1;
	uint32_t dwCaps2;
	uint32_t dwReserved2[3];
};

struct ddsDXT10addHeader_t {
	uint32_t dxgiFormat;
	uint32_t resourceDimension;
	uint32_t miscFlag;
	uint32_t arraySize;
	uint32_t miscFlags2;
};

static_assert(sizeof(ddsFilePixelFormat_t) == 32, "the pixel format is bytes 72 to 103 of the header");
static_assert(sizeof(ddsFileHeader_t) == 124, "the header follows the 4-byte magic");
static_assert(sizeof(ddsDXT10addHeader_t) == 20, "the extension header follows the header");

// The header fields from little-endian bytes; data holds at least DDS_HEADER_BYTES.
void R_ReadDDSHeader(const byte *data, ddsFileHeader_t &header);
// The header as little-endian bytes (124 of them).
void R_WriteDDSHeader(const ddsFileHeader_t &header, byte *out);

// A file as the loader uploads it.
struct ddsLayout_t {
	ddsFileHeader_t header;
	GLenum internalFormat; // 0 when the format is unknown
	GLenum dataFormat;     // of an uncompressed file
	bool compressed;       // block-compressed levels
	int blockBytes;        // 8 or 16 for a compressed file
	int bytesPerTexel;     // of an uncompressed file's level space
	int dataOffset;        // where level 0 starts
	int numLevels;
};

enum ddsLayoutError_t {
	DDS_OK = 0,
	DDS_TOO_SHORT, // under 128 bytes, or a "DX10" file without its extension header
	DDS_BAD_MAGIC,
	DDS_UNKNOWN_FOURCC,  // "Invalid compressed internal format"
	DDS_UNKNOWN_LAYOUT,  // "Invalid uncompressed internal format"
	DDS_TOO_MANY_LEVELS, // above MAX_TEXTURE_LEVELS (Image.h)
	DDS_NO_LEVELS,       // a mip-map count of 0
	DDS_LEVELS_PAST_END, // the levels announced do not fit in the file
	DDS_BAD_SIZE         // a side no texture size can hold
};

// Reads and checks a whole file: formats by FourCC or the uncompressed table, the level
// count, and that every announced level lies inside length bytes. The layout is filled as
// far as the check got.
ddsLayoutError_t R_ReadDDSLayout(const byte *data, int length, ddsLayout_t &layout);

// Bytes of one level: 4 x 4 blocks of blockBytes, or width x height texels of bytesPerTexel;
// 64-bit, since a header may announce any size.
int64_t R_DDSLevelBytes(bool compressed, int blockBytes, int bytesPerTexel, int64_t width, int64_t height);
inline int64_t R_DDSLevelBytes(const ddsLayout_t &layout, int64_t width, int64_t height) {
	return R_DDSLevelBytes(layout.compressed, layout.blockBytes, layout.bytesPerTexel, width, height);
}

// The DDS name of an image name: "dds/" + the mangled name + ".dds", at most
// MAX_DDS_NAME - 1 characters (a longer name is cut at 255 characters).
void R_ImageNameToDDSName(const char *name, char out[MAX_DDS_NAME]);

#endif
