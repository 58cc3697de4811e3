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
#include "zxlib/math/Vector.h"

class zxCVar;
class zxFile;
class zxImage;
struct srfTriangles_t;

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

//-----------------------------------------------------------------------------
// [SECTION] The paged texture
//-----------------------------------------------------------------------------

class zxMegaTexture;

// The global tile coordinates one window slot holds; -99999 in both: empty.
struct zxTextureTile {
	int x, y;
};

// One level of the pyramid: its window of 4 x 4 tiles in one 512 x 512 image, a torus in
// which global tile (X, Y) always lives in slot (X & 3, Y & 3).
class zxTextureLevel {
public:
	void UpdateForCenter(float center[2]);
	void UpdateTile(int localX, int localY, int globalX, int globalY);
	void Invalidate();

	zxMegaTexture *mega;
	int64_t tileOffset; // this level's first tile in the file
	int tilesWide;
	int tilesHigh;
	zxImage *image;
	zxTextureTile tileMap[TILE_PER_LEVEL][TILE_PER_LEVEL]; // by slot x, then y
	// The vertex program's parameters: window offset in s and t, unused, the scale from
	// texture coordinates to tiles / 4.
	float parms[4];
};

class zxMegaTexture {
public:
	zxMegaTexture();
	~zxMegaTexture();

	// "megaTextures/" + fileBase with the extension ".mega"; false (with a message) when the
	// file is missing or its header is refused.
	bool InitFromMegaFile(const char *fileBase);
	// The planes from the surface's positions to its texture coordinates.
	void SetMappingForSurface(const srfTriangles_t *tri);
	// Pages the windows around the viewer (in the surface's space) and binds the coarsest
	// seven levels to texture units 1 to 7 with their program parameters.
	void BindForViewOrigin(const zxVec3 &origin);
	void Unbind();

	// "MakeMegaTexture <filebase>": "megaTextures/<filebase>.tga" to
	// "megaTextures/<filebase>.mega" and "<filebase>_preview.tga" below the save path.
	static void MakeMegaTexture_f(const zxCmdArgs &args);

	zxFile *fileHandle; // kept open for the object's life
	const srfTriangles_t *currentTriMapping;
	zxVec3 currentViewOrigin;
	float localViewToTextureCenter[2][4];
	int numLevels;
	zxTextureLevel levels[MAX_LEVELS]; // level 0 is the finest
	megaTextureHeader_t header;

private:
	void SetViewOrigin(const zxVec3 &origin);
};

// The generator of a level image: 512 x 512 of the level's fill colour.
void R_EmptyLevelImage(zxImage *image);

extern zxCVar r_megaTextureLevel;
extern zxCVar r_showMegaTexture;
extern zxCVar r_showMegaTextureLabels;
extern zxCVar r_skipMegaTexture;
extern zxCVar r_terrainScale;

#endif
