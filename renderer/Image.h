#ifndef NORV_RENDERER_IMAGE_H
#define NORV_RENDERER_IMAGE_H

// Image files, image programs and the pixel routines under the image manager.
//
// Every picture passed around here is 8-bit RGBA, four bytes per pixel, rows from the top,
// in a block of the renderer's allocator (R_StaticAlloc / R_StaticFree).
//
// Index of this file
//   [SECTION] Renderer allocation
//   [SECTION] Image request options
//   [SECTION] Image files (ImageFiles.cpp)
//   [SECTION] Image programs (ImageProgram.cpp)
//   [SECTION] Pixel routines (ImageProcess.cpp)

#include <ctime>

#include "zxlib/Lib.h"

typedef unsigned char byte;

class zxLexer;

//-----------------------------------------------------------------------------
// [SECTION] Renderer allocation
//-----------------------------------------------------------------------------

// The renderer's counted long-lived blocks (FrameData.cpp). A failed allocation is fatal.
// A request for 0 bytes still gets a block, so that a zero-sized picture is a picture.
void *R_StaticAlloc(int bytes);
void *R_ClearedStaticAlloc(int bytes);
void R_StaticFree(void *data);

//-----------------------------------------------------------------------------
// [SECTION] Image request options
//-----------------------------------------------------------------------------

// Their values are compared: a larger depth asks for better storage.
enum textureDepth_t {
	TD_SPECULAR = 0,
	TD_DIFFUSE = 1,
	TD_DEFAULT = 2,
	TD_BUMP = 3,
	TD_HIGH_QUALITY = 4
};

enum cubeFiles_t {
	CF_2D = 0,
	CF_NATIVE = 1,
	CF_CAMERA = 2,
	CF_CAMERA_ALT = 3,
	CF_CAMERA_SOURCE = 4
};

//-----------------------------------------------------------------------------
// [SECTION] Image files
//-----------------------------------------------------------------------------

// The largest side any reader accepts: the largest texture the OpenGL drivers we run on
// take. Checked before anything is allocated.
const int MAX_IMAGE_FILE_SIZE = 16384;

// Any output may be null; with pic null only the timestamp is found (FILE_NOT_FOUND_TIMESTAMP
// when there is no file). makePowerOf2
// resamples to power-of-two sides (rounded down when image_roundDown is set).
void R_LoadImage(const char *name, byte **pic, int *width, int *height, time_t *timestamp, bool makePowerOf2);

// The readers, as R_LoadImage reaches them.
void LoadTGA(const char *name, byte **pic, int *width, int *height, time_t *timestamp);
void LoadJPG(const char *name, byte **pic, int *width, int *height, time_t *timestamp);
void LoadPCX32(const char *name, byte **pic, int *width, int *height, time_t *timestamp);
void LoadBMP(const char *name, byte **pic, int *width, int *height, time_t *timestamp);

struct imageExtToLoader_t {
	const char *ext;
	void (*load)(const char *name, byte **pic, int *width, int *height, time_t *timestamp);
};
extern const imageExtToLoader_t imageLoaders[4];

// basePath names the variable of the root written under, as for WriteFile.
void R_WriteTGA(const char *filename, const byte *data, int width, int height, bool flipVertical = false,
				const char *basePath = "fs_savepath");
// An 8-bit colour-mapped Targa file; the palette is 256 entries of red, green, blue.
void R_WritePalTGA(const char *filename, const byte *data, const byte *palette, int width, int height,
				   bool flipVertical = false);

// The six faces of a cube map, turned into the cube-map orientation. With pics null only
// the timestamp is found. Six missing faces give true with six null faces.
bool R_LoadCubeImages(const char *imgName, cubeFiles_t extensions, byte *pics[6], int *size, time_t *timestamp);

// The deflate function handed to stb_image_write as STBIW_ZLIB_COMPRESS; the buffer comes
// from the C heap, since stb_image_write releases it with free.
unsigned char *compress_for_stbiw(unsigned char *data, int data_len, int *out_len, int quality);

//-----------------------------------------------------------------------------
// [SECTION] Image programs
//-----------------------------------------------------------------------------

// Runs the program: the pixels stay null, the size 0 x 0 and the timestamp 0 when a file
// it names is missing. depth receives TD_BUMP when the program makes a normal map.
void R_LoadImageProgram(const char *name, byte **pic, int *width, int *height, time_t *timestamp,
						textureDepth_t *depth = nullptr);
// Reads one program from src without loading anything; returns its canonical text, valid
// until the next program is read.
const char *R_ParsePastImageProgram(zxLexer &src);
bool R_ParseImageProgram_r(zxLexer &src, byte **pic, int *width, int *height, time_t *timestamp,
						   textureDepth_t *depth);

// The deepest nesting of operations a program may have; a deeper one fails.
const int MAX_IMAGE_PROGRAM_DEPTH = 32;

// The pixel work of the operations, in place on a width x height picture.
void R_HeightmapToNormalMap(byte *data, int width, int height, float scale);
// b is drop-sampled to a's size when they differ.
void R_AddNormalMaps(byte *data1, int width1, int height1, const byte *data2, int width2, int height2);
void R_SmoothNormalMap(byte *data, int width, int height);
void R_ImageAdd(byte *data1, int width1, int height1, const byte *data2, int width2, int height2);
void R_ImageScale(byte *data, int width, int height, const float scale[4]);
void R_InvertAlpha(byte *data, int width, int height);
void R_InvertColor(byte *data, int width, int height);
void R_MakeIntensity(byte *data, int width, int height);
void R_MakeAlpha(byte *data, int width, int height);

//-----------------------------------------------------------------------------
// [SECTION] Pixel routines
//-----------------------------------------------------------------------------

// The largest side R_ResampleTexture makes.
const int MAX_RESAMPLE_SIZE = 4096;

// A new picture of at most MAX_RESAMPLE_SIZE a side; sizes above are lowered and returned.
byte *R_ResampleTexture(const byte *in, int inwidth, int inheight, int &outwidth, int &outheight);
byte *R_Dropsample(const byte *in, int inwidth, int inheight, int outwidth, int outheight);
// The next mip level: each side halved (a side of 1 stays 1).
byte *R_MipMap(const byte *in, int width, int height, bool preserveBorder);
byte *R_MipMap3D(const byte *in, int width, int height, int depth, bool preserveBorder);
void R_SetBorderTexels(byte *inBase, int width, int height, const byte border[4]);
void R_SetBorderTexels3D(byte *inBase, int width, int height, int depth, const byte border[4]);
void R_BlendOverTexture(byte *data, int pixelCount, const byte blend[4]);
void R_HorizontalFlip(byte *data, int width, int height);
void R_VerticalFlip(byte *data, int width, int height);
// Exchanges the rows and columns of a square picture.
void R_RotatePic(byte *data, int width);

#endif
