#ifndef NORV_RENDERER_MEGATEXTURE_H
#define NORV_RENDERER_MEGATEXTURE_H

// Mega-textures: one very large picture kept in a tiled ".mega" file and paged into video
// memory around the viewer, and the console command that builds such a file from a Targa
// picture.
//
// The file: a 12-byte header (tile size, tiles wide, tiles high; 32-bit little-endian),
// then from byte 65536 on one 65536-byte tile after another (128 rows of 128 R, G, B, A
// pixels, rows from the top), tile n at n * 65536: level 0 (the whole picture) from tile 1,
// row-major, then each mip level of ((w + 1) >> 1) x ((h + 1) >> 1) tiles down to 1 x 1.

#include <cstdint>
#include <vector>

#include "renderer/Image.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Str.h"

class zxFile;

const int TILE_SIZE = 128;
const int TILE_PER_LEVEL = 4;
const int MAX_LEVEL_WIDTH = 512;
const int MAX_LEVELS = 12;
const int MAX_MEGA_CHANNELS = 3;

struct megaTextureHeader_t {
	int tileSize;
	int tilesWide;
	int tilesHigh;
};

// The largest power of two not above the value; 1 below 2.
int RoundDownToPowerOfTwo(int num);

// A header the reader accepts: tiles of at least 64 pixels, at least one a side, and a level
// list of at most MAX_LEVELS (a side of at most 8192 tiles).
bool R_MegaHeaderIsValid(const megaTextureHeader_t &header);

// The command's Targa reader: the header, then the picture a block of rows at a time, in
// the order the file stores them. Raises the command's errors (Error of common).
class zxMegaTgaReader {
public:
	zxMegaTgaReader() : file(nullptr), width(0), height(0), pixelSize(0), imageType(0) {}
	// Reads and checks the 18-byte header and skips the identification field.
	void Open(zxFile *f, const char *fileName, int fileLength);
	// The next rows rows as R, G, B, A pixels, width * 4 bytes a row.
	void ReadRows(byte *rgba, int rows);

	zxFile *file;
	zxStr name;
	int width, height, pixelSize, imageType;

private:
	void ReadBytes(byte *out, int count);
	std::vector<byte> row;
};

// "MakeMegaTexture <filebase>": "megaTextures/<filebase>.tga" to "megaTextures/<filebase>.mega"
// and "<filebase>_preview.tga" below the save path.
void MakeMegaTexture_f(const zxCmdArgs &args);

#endif
