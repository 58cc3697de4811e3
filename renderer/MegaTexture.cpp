// Mega-textures and the command that builds their files.
//
// Index of this file
//   [SECTION] File layout
//   [SECTION] The command's Targa reader
//   [SECTION] Loading and paging
//   [SECTION] Building a file: MakeMegaTexture
//
// The command works one block row (128 picture rows) at a time and the mip levels one tile
// at a time, so the picture never has to fit in memory.

#include "renderer/MegaTexture.h"

#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

//-----------------------------------------------------------------------------
// [SECTION] File layout
//-----------------------------------------------------------------------------

namespace {

// One 128 x 128 tile of four-byte pixels fills this exactly (128 * 128 * 4 = 65536), so level 0
// can be written tile after tile without a seek between them.
const int64_t TILE_BYTES = 65536; // the distance between tiles in the file

// Tile numbers start at 1, because slot 0 of the file belongs to the header.
int64_t TileFilePosition(int64_t tileNum) {
	return tileNum * TILE_BYTES;
}

// Levels down to the first of at most 4 x 4 tiles, as loading sets them up.
int LevelCount(int64_t w, int64_t h) {
	// Must halve just as InitFromMegaFile does, since that loop trusts this count to stay inside
	// the levels array. A picture 5 tiles wide gives 5, then 3: two levels. The 64-bit parameters
	// keep w + 1 from overflowing on a huge value in a header.
	int levels = 1;
	while (w > TILE_PER_LEVEL || h > TILE_PER_LEVEL) {
		w = (w + 1) >> 1;
		h = (h + 1) >> 1;
		levels++;
	}
	return levels;
}

// The && stops at the first short read, so the fields after it stay 0. The header may be used only
// when this returns true.
bool ReadHeader(zxFile *f, megaTextureHeader_t &header) {
	memset(&header, 0, sizeof(header));
	return f->ReadInt(header.tileSize) == 4 && f->ReadInt(header.tilesWide) == 4 && f->ReadInt(header.tilesHigh) == 4;
}

// Reads tile n of tileBytes bytes; pixels missing from the file read as gray.
void ReadTile(zxFile *f, int64_t tileNum, byte *tile, int tileBytes) {
	// Filling first covers a failed seek and a short read alike. Alpha becomes 128 as well in the
	// missing part.
	memset(tile, 128, static_cast<size_t>(tileBytes));
	if (f->Seek(static_cast<long>(TileFilePosition(tileNum)), FS_SEEK_SET) == 0) {
		f->Read(tile, tileBytes);
	}
}

// Lets the screen be redrawn during the command's long loops, and does nothing while there is no
// session.
void UpdateScreen() {
	if (session) {
		session->UpdateScreen(true);
	}
}

} // namespace

int RoundDownToPowerOfTwo(int num) {
	if (num < 2) {
		return 1;
	}
	int pot = 1;
	// Comparing with num / 2 instead of doubling pot first keeps the shift from overflowing near
	// the largest int. For 300 the limit is 150, so pot goes from 128 to 256 and stops.
	while (pot <= num / 2) {
		pot <<= 1;
	}
	return pot;
}

bool R_MegaHeaderIsValid(const megaTextureHeader_t &header) {
	// The sizes are tested before the level count, so LevelCount only sees counts of at least 1.
	return header.tileSize >= 64 && header.tilesWide >= 1 && header.tilesHigh >= 1 &&
		   LevelCount(header.tilesWide, header.tilesHigh) <= MAX_LEVELS;
}

//-----------------------------------------------------------------------------
// [SECTION] The command's Targa reader
//-----------------------------------------------------------------------------

void zxMegaTgaReader::Open(zxFile *f, const char *fileName, int fileLength) {
	file = f;
	name = fileName;
	unsigned char idLength = 0, colorMapType = 0, type = 0, colorMapEntrySize = 0, bits = 0, attributes = 0;
	unsigned short colorMapIndex = 0, colorMapLength = 0, xOrigin = 0, yOrigin = 0, w = 0, h = 0;
	// The fields are read in file order without seeking, so even those whose values are not used
	// must be read: 1+1+1+2+2+1+2+2+2+2+1+1 = 18 bytes.
	f->ReadUnsignedChar(idLength);
	f->ReadUnsignedChar(colorMapType);
	f->ReadUnsignedChar(type);
	f->ReadUnsignedShort(colorMapIndex);
	f->ReadUnsignedShort(colorMapLength);
	f->ReadUnsignedChar(colorMapEntrySize);
	f->ReadUnsignedShort(xOrigin);
	f->ReadUnsignedShort(yOrigin);
	f->ReadUnsignedShort(w);
	f->ReadUnsignedShort(h);
	f->ReadUnsignedChar(bits);
	f->ReadUnsignedChar(attributes);
	imageType = type;
	width = w;
	height = h;
	pixelSize = bits;

	if (imageType != 2 && imageType != 3 && imageType != 10) {
		common->Error("LoadTGA( %s ): Only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported\n", fileName);
	}
	if (colorMapType != 0) {
		common->Error("LoadTGA( %s ): colormaps not supported\n", fileName);
	}
	// A gray picture passes here with whatever depth it states. ReadRows refuses depths other than
	// 8, 24 and 32.
	if ((pixelSize != 32 && pixelSize != 24) && imageType != 3) {
		common->Error("LoadTGA( %s ): Only 32 or 24 bit images supported (no colormaps)\n", fileName);
	}
	// Only uncompressed pictures have a size that follows from the header. A run-length picture
	// that ends early is caught by ReadBytes instead. The product is 64-bit because two 16-bit
	// sides times four bytes can exceed an int.
	if (imageType == 2 || imageType == 3) {
		const int64_t numBytes = static_cast<int64_t>(width) * height * (pixelSize >> 3);
		if (numBytes > static_cast<int64_t>(fileLength) - 18 - idLength) {
			common->Error("LoadTGA( %s ): incomplete file\n", fileName);
		}
	}
	// The pixels follow this field directly, so it has to be consumed before the first ReadRows.
	if (idLength != 0) {
		std::vector<byte> skip(idLength);
		ReadBytes(skip.data(), idLength);
	}
	// Four bytes a pixel is the widest case. It holds a full uncompressed row and also the longest
	// literal packet, as packets may not pass the end of a row.
	row.resize(static_cast<size_t>(width) * 4);
}

// Turns a short read into an error, so callers can use the whole buffer without checking a count.
void zxMegaTgaReader::ReadBytes(byte *out, int count) {
	if (file->Read(out, count) != count) {
		common->Error("LoadTGA( %s ): incomplete file\n", name.c_str());
	}
}

namespace {

// One stored pixel (blue, green, red[, alpha] or gray) as R, G, B, A.
inline void ConvertPixel(const byte *in, int bytesPerPixel, byte *out) {
	if (bytesPerPixel == 1) {
		out[0] = out[1] = out[2] = in[0];
		out[3] = 255;
	} else {
		out[0] = in[2];
		out[1] = in[1];
		out[2] = in[0];
		out[3] = bytesPerPixel == 4 ? in[3] : 255;
	}
}

} // namespace

// Continues where the previous call left the file, so blocks can only be taken in order, from the
// first row on. The caller's buffer must hold rows * width * 4 bytes.
void zxMegaTgaReader::ReadRows(byte *rgba, int rows) {
	if (pixelSize != 8 && pixelSize != 24 && pixelSize != 32) {
		common->Error("LoadTGA( %s ): illegal pixel_size '%d'\n", name.c_str(), pixelSize);
	}
	const int bpp = pixelSize >> 3;
	for (int r = 0; r < rows; r++) {
		byte *out = rgba + static_cast<size_t>(r) * width * 4;
		if (imageType != 10) {
			ReadBytes(row.data(), width * bpp);
			for (int x = 0; x < width; x++) {
				ConvertPixel(row.data() + x * bpp, bpp, out + x * 4);
			}
			continue;
		}
		// Run-length packets, each within one row: a block row must not need the next.
		for (int column = 0; column < width;) {
			byte packetHeader = 0;
			ReadBytes(&packetHeader, 1);
			// The low seven bits store the count less one, so a packet covers 1 to 128 pixels.
			// 0x83 is one pixel repeated 4 times, and 0x03 is 4 pixels stored separately.
			const int count = (packetHeader & 0x7f) + 1;
			// This also bounds the writes to out and to the row buffer. With a width of 100, a
			// packet of 4 at column 98 would end at 102 and is refused.
			if (column + count > width) {
				common->Error("TGA had RLE across columns, probably breaks block");
			}
			if (packetHeader & 0x80) {
				byte pixel[4];
				ReadBytes(pixel, bpp);
				for (int i = 0; i < count; i++, column++) {
					ConvertPixel(pixel, bpp, out + column * 4);
				}
			} else {
				ReadBytes(row.data(), count * bpp);
				for (int i = 0; i < count; i++, column++) {
					ConvertPixel(row.data() + i * bpp, bpp, out + column * 4);
				}
			}
		}
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Loading and paging
//-----------------------------------------------------------------------------

zxCVar r_megaTextureLevel("r_megaTextureLevel", "0", CVAR_RENDERER | CVAR_INTEGER, "draw only a specific level");
zxCVar r_showMegaTexture("r_showMegaTexture", "0", CVAR_RENDERER | CVAR_BOOL, "display all the level images");
zxCVar r_showMegaTextureLabels("r_showMegaTextureLabels", "0", CVAR_RENDERER | CVAR_BOOL,
							   "draw colored blocks in each tile");
// A nonzero value holds the windows where they are: SetViewOrigin returns before it moves them,
// and binding goes on with the tiles already loaded.
zxCVar r_skipMegaTexture("r_skipMegaTexture", "0", CVAR_RENDERER | CVAR_INTEGER, "only use the lowest level image");
zxCVar r_terrainScale("r_terrainScale", "3", CVAR_RENDERER | CVAR_INTEGER, "vertically scale USGS data");

namespace {

// The file's tiles count from 0, so a slot holding this matches none of them, and the next
// UpdateTile for such a tile uploads it.
const int EMPTY_TILE = -99999;

// Fill colours of the level images, entry (level + 1) for a level, as little-endian words
// (red in the low byte); levels past the table are white.
const unsigned int fillColors[] = { 0xff0000ff, 0xff00ff00, 0xff00ffff, 0xffff0000,
									0xffff00ff, 0xffffff00, 0xffffffff };

// Level 0 takes entry 1, 0xff00ff00, which is opaque green. Entry 0 is reached only by level -1.
unsigned int FillColorForLevel(int level) {
	const int entry = level + 1;
	return entry >= 0 && entry < static_cast<int>(sizeof(fillColors) / sizeof(fillColors[0])) ? fillColors[entry]
																							  : 0xffffffffu;
}

} // namespace

void R_EmptyLevelImage(zxImage *image) {
	// The level number ends the image's name ("MEGA_<base>_<level>").
	const char *underscore = strrchr(image->imgName.c_str(), '_');
	// The search runs from the end because the base name may hold underscores of its own. A name
	// without an underscore counts as level 0.
	const int level = underscore ? atoi(underscore + 1) : 0;
	const unsigned int c = FillColorForLevel(level);
	const size_t pixels = static_cast<size_t>(MAX_LEVEL_WIDTH) * MAX_LEVEL_WIDTH;
	byte *data = static_cast<byte *>(R_StaticAlloc(static_cast<int>(pixels * 4)));
	for (size_t i = 0; i < pixels; i++) {
		// Writing the bytes one by one gives the order R, G, B, A whatever the byte order of the
		// machine.
		data[i * 4 + 0] = static_cast<byte>(c & 255);
		data[i * 4 + 1] = static_cast<byte>((c >> 8) & 255);
		data[i * 4 + 2] = static_cast<byte>((c >> 16) & 255);
		data[i * 4 + 3] = static_cast<byte>((c >> 24) & 255);
	}
	// This creates the storage that UpdateTile later overwrites piecewise with qglTexSubImage2D,
	// which needs an existing image. Repeat wrapping matters because the window is a torus:
	// neighbouring tiles may lie at opposite edges of the image.
	image->GenerateImage(data, MAX_LEVEL_WIDTH, MAX_LEVEL_WIDTH, TF_DEFAULT, false, TR_REPEAT, TD_HIGH_QUALITY);
	R_StaticFree(data);
}

zxMegaTexture::zxMegaTexture() : fileHandle(nullptr), currentTriMapping(nullptr), numLevels(0) {
	// A position far from ordinary viewers, so the first SetViewOrigin sees a change and pages the
	// windows.
	currentViewOrigin.Set(-1e8f, -1e8f, -1e8f);
	memset(localViewToTextureCenter, 0, sizeof(localViewToTextureCenter));
	memset(&header, 0, sizeof(header));
	for (zxTextureLevel &level : levels) {
		// The levels reach the file through this pointer, so the object has to stay at one address
		// while they are in use.
		level.mega = this;
		level.tileOffset = 0;
		level.tilesWide = level.tilesHigh = 0;
		level.image = nullptr;
		level.Invalidate();
		memset(level.parms, 0, sizeof(level.parms));
	}
}

zxMegaTexture::~zxMegaTexture() {
	if (fileHandle) {
		fileSystem->CloseFile(fileHandle);
	}
}

bool zxMegaTexture::InitFromMegaFile(const char *fileBase) {
	zxStr name = "megaTextures/";
	name += fileBase;
	// The extension is replaced, so "land" and "land.tga" open the same file.
	name.StripFileExtension();
	name += ".mega";

	if (fileHandle) {
		fileSystem->CloseFile(fileHandle);
	}
	fileHandle = fileSystem->OpenFileRead(name.c_str());
	if (!fileHandle) {
		common->Printf("zxMegaTexture: failed to open %s\n", name.c_str());
		return false;
	}
	if (!ReadHeader(fileHandle, header) || !R_MegaHeaderIsValid(header)) {
		common->Printf("zxMegaTexture: bad header on %s\n", name.c_str());
		fileSystem->CloseFile(fileHandle);
		fileHandle = nullptr;
		return false;
	}

	numLevels = 0;
	currentTriMapping = nullptr;
	// Each level starts where the one before ends. For 16 x 8 tiles, level 0 starts at tile 1, the
	// 8 x 4 level at 1 + 128 = 129 and the 4 x 2 level at 129 + 32 = 161, where the list ends with
	// three levels.
	int64_t tileOffset = 1;
	int width = header.tilesWide;
	int height = header.tilesHigh;
	for (;;) {
		zxTextureLevel &level = levels[numLevels];
		level.mega = this;
		level.tileOffset = tileOffset;
		level.tilesWide = width;
		level.tilesHigh = height;
		// Only the scale is final here for levels larger than the window; UpdateForCenter sets the
		// offsets. With 16 tiles the scale is 4, as the whole texture is four windows wide.
		level.parms[0] = -1.0f;
		level.parms[1] = 0.0f;
		level.parms[2] = 0.0f;
		level.parms[3] = static_cast<float>(width) * 0.25f;
		level.Invalidate();
		tileOffset += static_cast<int64_t>(width) * height;
		level.image = globalImages->ImageFromFunction(va("MEGA_%s_%i", fileBase, numLevels), R_EmptyLevelImage);
		numLevels++;
		// The first level that fits in one window is the last one paged. The file itself goes on
		// down to a single tile.
		if (width <= TILE_PER_LEVEL && height <= TILE_PER_LEVEL) {
			break;
		}
		width = (width + 1) >> 1;
		height = (height + 1) >> 1;
	}
	currentViewOrigin.Set(-1e8f, -1e8f, -1e8f);
	return true;
}

void zxMegaTexture::SetMappingForSurface(const srfTriangles_t *tri) {
	// A surface is recognised by its address alone, so new vertices at the same address do not
	// lead to new planes.
	if (tri == currentTriMapping) {
		return;
	}
	currentTriMapping = tri;
	// Without vertices, the planes of the previous surface stay in force.
	if (!tri || !tri->verts || tri->numVerts <= 0) {
		return;
	}
	// Each later vertex that passes a test replaces the earlier pick.
	zxDrawVert origin, axis[2];
	// Each pick starts at the texture corner opposite the one it looks for, so the first vertex
	// with coordinates from 0 to 1 replaces all three.
	origin.xyz.Zero();
	axis[0].xyz.Zero();
	axis[1].xyz.Zero();
	origin.st.Set(1.0f, 1.0f);
	axis[0].st.Set(0.0f, 1.0f);
	axis[1].st.Set(1.0f, 0.0f);
	for (int i = 0; i < tri->numVerts; i++) {
		const zxDrawVert &v = tri->verts[i];
		if (v.st[0] <= origin.st[0] && v.st[1] <= origin.st[1]) {
			origin = v;
		}
		if (v.st[0] >= axis[0].st[0] && v.st[1] <= axis[0].st[1]) {
			axis[0] = v;
		}
		if (v.st[0] <= axis[1].st[0] && v.st[1] >= axis[1].st[1]) {
			axis[1] = v;
		}
	}
	for (int i = 0; i < 2; i++) {
		// Dividing by the squared length gives a gradient: its dot product with the edge is the
		// change in the texture coordinate. If s runs from 0 at x = -512 to 1 at x = 512, dir is
		// 1024 long in x, the factor is 1 / 1048576 and the gradient is 1 / 1024.
		zxVec3 dir = axis[i].xyz - origin.xyz;
		const float texLen = axis[i].st[i] - origin.st[i];
		const float spaceLen = dir.LengthSqr();
		// A surface whose picks coincide has no direction: its mapping stays flat.
		dir *= spaceLen > 0.0f ? texLen / spaceLen : 0.0f;
		localViewToTextureCenter[i][0] = dir[0];
		localViewToTextureCenter[i][1] = dir[1];
		localViewToTextureCenter[i][2] = dir[2];
		// Chosen so that the plane gives the origin vertex its own coordinate. In the example
		// above this is -(-0.5 - 0) = 0.5, so a viewer at x = 0 gets s = 0.5.
		localViewToTextureCenter[i][3] = -(origin.xyz * dir - origin.st[i]);
	}
}

void zxMegaTexture::SetViewOrigin(const zxVec3 &viewOrigin) {
	// Labels are painted into tiles as they are uploaded, so a change of the setting must empty
	// every slot. Shifting the remembered origin makes the comparison below see a move, so a
	// viewer standing still gets the tiles again too.
	if (r_showMegaTextureLabels.IsModified()) {
		r_showMegaTextureLabels.ClearModified();
		currentViewOrigin[0] = viewOrigin[0] + 0.1f;
		for (int i = 0; i < numLevels; i++) {
			levels[i].Invalidate();
		}
	}
	if (viewOrigin == currentViewOrigin) {
		return;
	}
	// Tested before the new origin is stored. When paging is switched on again, a viewer who has
	// moved meanwhile still counts as moved, and the windows catch up.
	if (r_skipMegaTexture.GetInteger()) {
		return;
	}
	currentViewOrigin = viewOrigin;
	float texCenter[2];
	for (int i = 0; i < 2; i++) {
		// Evaluates the two planes at the viewer, giving the texture coordinates on which each
		// level centres its window.
		texCenter[i] = viewOrigin[0] * localViewToTextureCenter[i][0] + viewOrigin[1] * localViewToTextureCenter[i][1] +
					   viewOrigin[2] * localViewToTextureCenter[i][2] + localViewToTextureCenter[i][3];
	}
	for (int i = 0; i < numLevels; i++) {
		levels[i].UpdateForCenter(texCenter);
	}
}

void zxTextureLevel::UpdateForCenter(float center[2]) {
	int corner[2];
	int offset[2];
	// A level that fits in the window never scrolls. Its tiles are uploaded once, and slots past
	// its edge, such as the fourth column of a level 3 tiles wide, are filled with black by
	// UpdateTile.
	if (tilesWide <= TILE_PER_LEVEL && tilesHigh <= TILE_PER_LEVEL) {
		corner[0] = corner[1] = 0;
		offset[0] = offset[1] = 0;
		parms[0] = 0.25f;
		parms[1] = 0.25f;
		parms[3] = 0.25f;
	} else {
		for (int i = 0; i < 2; i++) {
			// The window starts two tiles before the tile under the centre.
			float global = (center[i] * parms[3] - 0.5f) * TILE_PER_LEVEL;
			// A viewer far outside the texture sees black tiles: keep the corner an integer.
			global = !(global > -1e8f) ? -1e8f : (global > 1e8f ? 1e8f : global);
			// The clamp before this also catches NaN, for which the negated comparison is true, so
			// the cast gets a value an int can hold. With 16 tiles and a centre of 0.5, global is
			// (0.5 * 4 - 0.5) * 4 = 6 and the window covers tiles 6 to 9.
			corner[i] = static_cast<int>(global + 0.5f);
			// The slot in which the window's first tile lives. The mask also works for negative
			// corners: -2 gives 2.
			offset[i] = corner[i] & (TILE_PER_LEVEL - 1);
			parms[i] = -corner[i] / static_cast<float>(TILE_PER_LEVEL);
		}
	}
	// The uploads below go to this level's image.
	image->Bind();
	// Goes through the slots and finds the one window tile that belongs in each. With corner 6 and
	// offset 2, slots 0 to 3 get tiles 8, 9, 6 and 7. Moving on to corner 7 changes only slot 2,
	// from 6 to 10, so one column of four tiles is loaded.
	for (int x = 0; x < TILE_PER_LEVEL; x++) {
		for (int y = 0; y < TILE_PER_LEVEL; y++) {
			UpdateTile(x, y, corner[0] + ((x - offset[0]) & (TILE_PER_LEVEL - 1)),
					   corner[1] + ((y - offset[1]) & (TILE_PER_LEVEL - 1)));
		}
	}
}

// Brings one slot up to date, and returns early if it already holds the wanted tile. This level's
// image must be bound, since the uploads go to the current texture.
void zxTextureLevel::UpdateTile(int localX, int localY, int globalX, int globalY) {
	zxTextureTile &tile = tileMap[localX][localY];
	if (tile.x == globalX && tile.y == globalY) {
		return;
	}
	// Guards the torus rule: a tile in another slot would be drawn in the wrong place, as the
	// vertex program gets only one offset for the whole window.
	if ((globalX & (TILE_PER_LEVEL - 1)) != localX || (globalY & (TILE_PER_LEVEL - 1)) != localY) {
		common->Error("zxTextureLevel::UpdateTile: bad coordinate mod");
	}
	// Recorded before the read, so a tile that came back gray is not tried again until the slot is
	// emptied or has held another tile.
	tile.x = globalX;
	tile.y = globalY;

	// One buffer serves all levels, and the mip loop below overwrites it. Its contents mean
	// nothing after the call, so both branches below fill it completely.
	static byte data[TILE_SIZE * TILE_SIZE * 4];
	if (globalX >= tilesWide || globalX < 0 || globalY >= tilesHigh || globalY < 0) {
		// Outside the level: black and transparent.
		memset(data, 0, sizeof(data));
	} else {
		ReadTile(mega->fileHandle, tileOffset + static_cast<int64_t>(globalY) * tilesWide + globalX, data,
				 static_cast<int>(sizeof(data)));
	}
	// An 8 x 8 block at the middle of the tile, coloured by slot: slot 3 gives 3 * 255 / 4 = 191.
	// It is drawn before the mip chain is made, so the smaller levels carry it too.
	if (r_showMegaTextureLabels.GetBool()) {
		const byte color[4] = { static_cast<byte>(localX * 255 / 4), static_cast<byte>(localY * 255 / 4), 0, 0 };
		for (int y = 0; y < 8; y++) {
			for (int x = 0; x < 8; x++) {
				memcpy(data + ((60 + y) * TILE_SIZE + 60 + x) * 4, color, 4);
			}
		}
	}
	// The tile and its own mip chain, each level halved in place from the one before.
	int size = TILE_SIZE;
	// Sizes 128 down to 1 make eight uploads, levels 0 to 7. The slot's position shrinks along
	// with the tile: slot 2 starts at pixel 256 on level 0 and at 128 on level 1.
	for (int level = 0; size > 0; level++) {
		qglTexSubImage2D(GL_TEXTURE_2D, level, localX * size, localY * size, size, size, GL_RGBA, GL_UNSIGNED_BYTE,
						 data);
		size >>= 1;
		if (size == 0) {
			break;
		}
		for (int y = 0; y < size; y++) {
			for (int x = 0; x < size; x++) {
				// size is already the halved size here, so a source row is size * 2 pixels long.
				// Working in place is possible because the write position never passes the pixels
				// still to be read.
				const byte *in = data + ((y * 2) * size * 2 + x * 2) * 4;
				const byte *below = in + size * 2 * 4;
				byte *out = data + (y * size + x) * 4;
				for (int c = 0; c < 4; c++) {
					out[c] = static_cast<byte>((in[c] + in[c + 4] + below[c] + below[c + 4]) >> 2);
				}
			}
		}
	}
}

void zxTextureLevel::Invalidate() {
	for (int x = 0; x < TILE_PER_LEVEL; x++) {
		for (int y = 0; y < TILE_PER_LEVEL; y++) {
			tileMap[x][y].x = tileMap[x][y].y = EMPTY_TILE;
		}
	}
}

namespace {

void ProgramLocalParameter(int index, const float parms[4]) {
	// The extension is missing on a driver without vertex programs.
	if (qglProgramLocalParameter4fvARB) {
		qglProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, index, parms);
	}
}

// Texture units 1 to 7 hold the coarsest seven levels.
const int MEGA_LEVEL_UNITS = 7;

} // namespace

void zxMegaTexture::BindForViewOrigin(const zxVec3 &viewOrigin) {
	// Paging comes first because it binds level images on whichever unit is selected. The loop
	// below then gives each unit its proper texture.
	SetViewOrigin(viewOrigin);

	GL_SelectTexture(0);
	globalImages->borderClampImage->Bind();

	for (int i = 0; i < MEGA_LEVEL_UNITS; i++) {
		GL_SelectTexture(1 + i);
		if (i < numLevels) {
			// Counts from the coarsest level. With three levels, units 1, 2 and 3 get levels 2, 1
			// and 0; with nine, levels 1 and 0 are paged but not bound. The parameter index is one
			// less than the unit.
			zxTextureLevel &level = levels[numLevels - 1 - i];
			if (r_showMegaTexture.GetBool()) {
				// Alternating black and white makes the borders between the levels visible.
				if (i & 1) {
					globalImages->blackImage->Bind();
				} else {
					globalImages->whiteImage->Bind();
				}
			} else {
				level.image->Bind();
			}
			ProgramLocalParameter(i, level.parms);
		} else {
			const float parms[4] = { -2.0f, -2.0f, 0.0f, 1.0f }; // no contribution
			globalImages->whiteImage->Bind();
			ProgramLocalParameter(i, parms);
		}
	}
	const float parms7[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
	ProgramLocalParameter(7, parms7);
	const float parms8[4] = { 1.0f, 1.0f, static_cast<float>(r_terrainScale.GetInteger()), 1.0f };
	ProgramLocalParameter(8, parms8);
}

// Only the units the bind used: more levels than units would name units that do not exist.
void zxMegaTexture::Unbind() {
	// Unit 0 and the units given the white image keep their textures, and the last unit cleared
	// stays selected.
	for (int i = 0; i < numLevels && i < MEGA_LEVEL_UNITS; i++) {
		GL_SelectTexture(1 + i);
		globalImages->BindNull();
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Building a file: MakeMegaTexture
//-----------------------------------------------------------------------------

namespace {

// Each level after the first from the one before: every new tile takes its four quadrants
// from four tiles halved (a byte-wise box filter); tiles past the level's edge give black.
void GenerateMegaMipMaps(const megaTextureHeader_t &header, zxFile *out, const char *outName) {
	// Level 0 was written through out but is read back through a second handle, so it has to reach
	// the file first.
	out->ForceFlush();
	zxFile *in = fileSystem->OpenExplicitFileRead(fileSystem->RelativePathToOSPath(outName, "fs_savepath"));
	if (!in) {
		common->Warning("zxMegaTexture: failed to open %s", outName);
		return;
	}
	const int tileSize = header.tileSize;
	const int half = tileSize / 2;
	const int tileBytes = tileSize * tileSize * 4;
	std::vector<byte> oldBlock(static_cast<size_t>(tileBytes));
	std::vector<byte> newBlock(static_cast<size_t>(tileBytes));

	int64_t tileOffset = 1;
	int width = header.tilesWide;
	int height = header.tilesHigh;
	// Goes on to a single tile, further than loading needs. From 16 x 8 the new levels are 8 x 4,
	// 4 x 2, 2 x 1 and 1 x 1.
	while (width > 1 || height > 1) {
		const int newWidth = (width + 1) >> 1;
		const int newHeight = (height + 1) >> 1;
		common->Printf("generating %i x %i block mip level\n", newWidth, newHeight);
		// The tiles of the level before are read back below.
		out->ForceFlush();
		for (int y = 0; y < newHeight; y++) {
			common->Printf("row %i\n", y);
			UpdateScreen();
			for (int x = 0; x < newWidth; x++) {
				// The buffer is reused, so without this a quadrant skipped below would show part
				// of the previous tile.
				memset(newBlock.data(), 0, newBlock.size());
				for (int yy = 0; yy < 2; yy++) {
					for (int xx = 0; xx < 2; xx++) {
						const int tx = x * 2 + xx;
						const int ty = y * 2 + yy;
						if (tx >= width || ty >= height) {
							continue;
						}
						ReadTile(in, tileOffset + static_cast<int64_t>(ty) * width + tx, oldBlock.data(), tileBytes);
						for (int j = 0; j < half; j++) {
							const byte *src = oldBlock.data() + static_cast<size_t>(j * 2) * tileSize * 4;
							// Each old tile lands in the quadrant given by xx and yy. With tiles
							// of 128, the right upper one starts at pixel 64 of row 0, and the
							// lower ones start at row 64.
							byte *dst = newBlock.data() + (static_cast<size_t>(half * yy + j) * tileSize + half * xx) * 4;
							for (int i = 0; i < half; i++, src += 8, dst += 4) {
								const byte *below = src + tileSize * 4;
								for (int c = 0; c < 4; c++) {
									dst[c] = static_cast<byte>((src[c] + src[c + 4] + below[c] + below[c + 4]) >> 2);
								}
							}
						}
					}
				}
				// The new level begins right after the one being read. With 16 x 8 tiles starting
				// at 1, its first tile is 129, the same place InitFromMegaFile computes.
				const int64_t newTile = tileOffset + static_cast<int64_t>(width) * height +
										static_cast<int64_t>(y) * newWidth + x;
				out->Seek(static_cast<long>(TileFilePosition(newTile)), FS_SEEK_SET);
				out->Write(newBlock.data(), tileBytes);
			}
		}
		// The level just written becomes the source of the next pass.
		tileOffset += static_cast<int64_t>(width) * height;
		width = newWidth;
		height = newHeight;
	}
	fileSystem->CloseFile(in);
}

// The first level of at most 2048 pixels a side as one Targa picture.
void GenerateMegaPreview(const char *fileName) {
	zxFile *f = fileSystem->OpenExplicitFileRead(fileSystem->RelativePathToOSPath(fileName, "fs_savepath"));
	if (!f) {
		common->Printf("zxMegaTexture: failed to open %s\n", fileName);
		return;
	}
	zxStr outName = fileName;
	outName.StripFileExtension();
	outName += "_preview.tga";
	common->Printf("Creating %s.\n", outName.c_str());

	megaTextureHeader_t header;
	// The preview is one picture of whole tiles: larger tiles than the preview would be are
	// refused with the header.
	if (!ReadHeader(f, header) || !R_MegaHeaderIsValid(header) || header.tileSize > 2048) {
		common->Printf("zxMegaTexture: bad header on %s\n", fileName);
		fileSystem->CloseFile(f);
		return;
	}
	const int tileSize = header.tileSize;
	int64_t tileOffset = 1;
	int width = header.tilesWide;
	int height = header.tilesHigh;
	// Skips levels until both sides fit: 32 x 32 tiles of 128 are 4096 pixels, so it moves on to
	// 16 x 16 tiles starting at tile 1 + 1024 = 1025. The limit on tileSize makes the loop end,
	// since a single tile then fits.
	while (width * tileSize > 2048 || height * tileSize > 2048) {
		tileOffset += static_cast<int64_t>(width) * height;
		// Rounded up as the file's levels are, so odd counts find their own tiles.
		width = (width + 1) >> 1;
		height = (height + 1) >> 1;
	}

	const int tileBytes = tileSize * tileSize * 4;
	const int pictureWidth = width * tileSize;
	const int pictureHeight = height * tileSize;
	byte *pic = static_cast<byte *>(R_StaticAlloc(pictureWidth * pictureHeight * 4));
	std::vector<byte> tile(static_cast<size_t>(tileBytes));
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			ReadTile(f, tileOffset + static_cast<int64_t>(y) * width + x, tile.data(), tileBytes);
			for (int r = 0; r < tileSize; r++) {
				// Rows are copied one at a time because a tile's rows are adjacent in the file but
				// pictureWidth pixels apart in the picture.
				memcpy(pic + ((static_cast<size_t>(y) * tileSize + r) * pictureWidth + static_cast<size_t>(x) * tileSize) * 4,
					   tile.data() + static_cast<size_t>(r) * tileSize * 4, static_cast<size_t>(tileSize) * 4);
			}
		}
	}
	R_WriteTGA(outName.c_str(), pic, pictureWidth, pictureHeight, false, "fs_savepath");
	R_StaticFree(pic);
	fileSystem->CloseFile(f);
}

} // namespace

void zxMegaTexture::MakeMegaTexture_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Printf("USAGE: makeMegaTexture <filebase>\n");
		return;
	}
	zxStr name = "megaTextures/";
	name += args.Argv(1);
	name.SetFileExtension(".tga");

	common->Printf("Opening %s.\n", name.c_str());
	const int fileSize = fileSystem->ReadFile(name.c_str(), nullptr, nullptr);
	zxFile *file = fileSystem->OpenFileRead(name.c_str());
	if (!file) {
		common->Printf("Couldn't open %s\n", name.c_str());
		return;
	}

	zxFile *out = nullptr;
	// Errors raised by the Targa reader pass through here so that both files are closed before the
	// error goes on to the caller.
	try {
		zxMegaTgaReader tga;
		tga.Open(file, name.c_str(), fileSize);

		megaTextureHeader_t header;
		header.tileSize = TILE_SIZE;
		// The picture is cropped, not scaled. 3000 x 1500 pixels become 2048 x 1024, or 16 x 8
		// tiles, and the columns to the right and the rows after them are left out.
		header.tilesWide = RoundDownToPowerOfTwo(tga.width) / TILE_SIZE;
		header.tilesHigh = RoundDownToPowerOfTwo(tga.height) / TILE_SIZE;
		// A file of no tiles would only be refused when it is loaded.
		if (header.tilesWide < 1 || header.tilesHigh < 1) {
			common->Printf("%s is %i x %i: a mega-texture needs at least %i pixels a side.\n", name.c_str(), tga.width,
						   tga.height, TILE_SIZE);
			// The handler below sees only exceptions, so each early return has to close the file
			// itself.
			fileSystem->CloseFile(file);
			return;
		}

		zxStr outName = name;
		outName.SetFileExtension(".mega");
		common->Printf("Writing %i x %i size %i tiles to %s.\n", header.tilesWide, header.tilesHigh, header.tileSize,
					   outName.c_str());
		out = fileSystem->OpenFileWrite(outName.c_str(), "fs_savepath");
		if (!out) {
			common->Printf("Couldn't write %s\n", outName.c_str());
			fileSystem->CloseFile(file);
			return;
		}
		out->WriteInt(header.tileSize);
		out->WriteInt(header.tilesWide);
		out->WriteInt(header.tilesHigh);
		// Moves to tile 1. The writes below then run on without a gap, in the row-major order the
		// paging code expects.
		out->Seek(static_cast<long>(TILE_BYTES), FS_SEEK_SET);

		// Holds rows of the full picture width, including the cropped columns, because the reader
		// delivers whole rows. The copy below must therefore step by tga.width and not by the
		// tiled width.
		std::vector<byte> blockRow(static_cast<size_t>(tga.width) * TILE_SIZE * 4);
		for (int row = 0; row < header.tilesHigh; row++) {
			common->Printf("%i blockRowsRemaining\n", header.tilesHigh - 1 - row);
			UpdateScreen();
			tga.ReadRows(blockRow.data(), TILE_SIZE);
			for (int x = 0; x < header.tilesWide; x++) {
				for (int r = 0; r < TILE_SIZE; r++) {
					out->Write(blockRow.data() + (static_cast<size_t>(r) * tga.width + static_cast<size_t>(x) * TILE_SIZE) * 4,
							   TILE_SIZE * 4);
				}
			}
		}

		GenerateMegaMipMaps(header, out, outName.c_str());
		// Closed before the preview opens the same file for reading, so that everything written is
		// there. The pointers are cleared so that an error in the preview does not close either
		// file twice.
		fileSystem->CloseFile(out);
		out = nullptr;
		fileSystem->CloseFile(file);
		file = nullptr;
		GenerateMegaPreview(outName.c_str());
	} catch (const zxException &) {
		// The output stays as far as it was written.
		if (out) {
			fileSystem->CloseFile(out);
		}
		if (file) {
			fileSystem->CloseFile(file);
		}
		throw;
	}
}
