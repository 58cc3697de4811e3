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
//   [SECTION] Images and the image manager (ImageManager.cpp, ImageGenerated.cpp,
//             ImageUpload.cpp, ImagePrecompressed.cpp, ImageListing.cpp)

#include <ctime>

#include <GL/gl.h>

#include "framework/CVarSystem.h"
#include "framework/FileSystem.h"
#include "renderer/ImageBuildList.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"

typedef unsigned char byte;

class zxLexer;
class zxCmdArgs;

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

enum textureType_t { TT_DISABLED = 0, TT_2D = 1, TT_3D = 2, TT_CUBIC = 3, TT_RECT = 4 };

// TF_DEFAULT follows the manager's current filter settings.
enum textureFilter_t { TF_LINEAR = 0, TF_NEAREST = 1, TF_DEFAULT = 2 };

// The two zero modes force the border texels: opaque black, respectively transparent white.
enum textureRepeat_t {
	TR_REPEAT = 0,
	TR_CLAMP = 1,
	TR_CLAMP_TO_BORDER = 2,
	TR_CLAMP_TO_ZERO = 3,
	TR_CLAMP_TO_ZERO_ALPHA = 4
};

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

//-----------------------------------------------------------------------------
// [SECTION] Images and the image manager
//-----------------------------------------------------------------------------

// Where the materials file their images for the listings.
enum IMAGE_CLASSIFICATION {
	IC_NPC = 0,
	IC_WEAPON = 1,
	IC_MONSTER = 2,
	IC_MODELGEOMETRY = 3,
	IC_ITEMS = 4,
	IC_MODELSOTHER = 5,
	IC_GUIS = 6,
	IC_WORLDGEOMETRY = 7,
	IC_OTHER = 8,
	IC_COUNT = 9
};

const int MAX_IMAGE_NAME = 256; // with its terminator
const int MAX_TEXTURE_LEVELS = 14;
const int MAX_BACKGROUND_IMAGE_LOADS = 8;
const int IMAGE_HASH_SIZE = 1024;
// A DDS name is at most 263 characters for a name of 255.
const int MAX_DDS_NAME = 264;

class zxImage;
struct MemInfo_t;
typedef void (*imageGenerator_t)(zxImage *image);

// One texture. Made only by the manager and deleted only by its Shutdown, so every holder
// keeps a plain pointer; purging releases the OpenGL texture and keeps the record.
class zxImage {
public:
	zxImage();

	// Upload and binding (ImageUpload.cpp). Without OpenGL the generators only record
	// their settings.
	void GenerateImage(const byte *pic, int width, int height, textureFilter_t filter, bool allowDownSize,
					   textureRepeat_t repeat, textureDepth_t depth);
	void GenerateCubeImage(const byte *pic[6], int size, textureFilter_t filter, bool allowDownSize,
						   textureDepth_t depth);
	GLenum SelectInternalFormat(const byte **dataPtrs, int numDataPtrs, int width, int height,
								textureDepth_t minimumDepth) const;
	int BitsForInternalFormat(int internalFormat) const;
	void GetDownsize(int &scaled_width, int &scaled_height) const;
	void SetImageFilterAndRepeat() const;
	void UploadCompressedNormalMap(int width, int height, const byte *rgba, int mipLevel);
	// Leaves a texture borrowed from the default image alone (R_ImageBorrowsDefaultTexture).
	void PurgeImage();
	// Loads the image on demand.
	void Bind();
	void CopyFramebuffer(int x, int y, int width, int height, bool useOversizedBuffer);
	// rows = 6 x cols is a cube map of six faces.
	void UploadScratch(const byte *data, int cols, int rows);
	int StorageSize() const;
	// One listing line.
	void Print() const;

	// The manager's part (ImageManager.cpp, ImageGenerated.cpp).
	void Reload(bool checkPrecompressed, bool force);
	void AddReference() { refCount++; }
	void SetClassification(int tag) { classification = tag; }
	// The 16 x 16 pattern, or the default image's texture once that is loaded.
	void MakeDefault();

	// Loading and precompressed files (ImagePrecompressed.cpp).
	void ActuallyLoadImage(bool checkForPrecompressed, bool fromBackEnd);
	bool CheckPrecompressedImage(bool fullLoad);
	// False, with a warning, for a file that cannot be uploaded; the texture may then be
	// left created and empty for the caller to purge.
	bool UploadPrecompressedImage(byte *data, int len);
	void WritePrecompressedImage();
	// out holds MAX_DDS_NAME bytes.
	void ImageProgramStringToCompressedFileName(const char *imageProg, char *fileName) const;
	int NumLevelsForImageSize(int width, int height) const;
	bool ShouldImageBePartialCached();
	void StartBackgroundImageLoad();

	static constexpr GLuint TEXTURE_NOT_LOADED = static_cast<GLuint>(-1);

	GLuint texnum;
	textureType_t type;
	int frameUsed;
	int bindCount;

	zxImage *partialImage; // shrunken version loaded while the full size waits
	bool isPartialImage;
	bool backgroundLoadInProgress; // never cleared once set
	backgroundDownload_t bgl;
	zxImage *bglNext;

	zxStr imgName;
	imageGenerator_t generatorFunction; // null for file images
	bool allowDownSize;
	textureFilter_t filter;
	textureRepeat_t repeat;
	textureDepth_t depth;
	cubeFiles_t cubeFiles;

	bool referencedOutsideLevelLoad;
	bool levelLoadReferenced;
	bool precompressedFile;
	bool defaulted;
	time_t timestamp;

	int imageHash;
	int classification;

	int uploadWidth, uploadHeight, uploadDepth;
	int internalFormat;

	zxImage *cacheUsagePrev, *cacheUsageNext;
	zxImage *hashNext;
	int refCount;
};

// The shared images, the filter settings of mip-mapped images, the 256-colour normal-map
// palette, the level-load bracket and the build list of offline compression commands.
class zxImageManager : public zxImageBuildList {
public:
	zxImageManager();

	void Init();
	void Shutdown();

	// Never null: a name that cannot be used gives defaultImage.
	zxImage *ImageFromFile(const char *name, textureFilter_t filter, bool allowDownSize, textureRepeat_t repeat,
						   textureDepth_t depth, cubeFiles_t cubeMap = CF_2D);
	zxImage *ImageFromFunction(const char *name, imageGenerator_t generatorFunction);
	// Null when no image has the name; nothing is loaded.
	zxImage *GetImage(const char *name) const;
	zxImage *AllocImage(const char *name);

	void ChangeTextureFilter();
	void CheckCvars();
	void SetNormalPalette();

	void PurgeAllImages();
	void ReloadAllImages();
	void BeginLevelLoad();
	void EndLevelLoad();

	// Listings, reports and the build list (ImageListing.cpp).
	int SumOfUsedImages();
	void PrintMemInfo(MemInfo_t *mi);
	void StartBuild() override;
	void AddDDSCommand(const char *cmd);
	void FinishBuild(bool removeDups = false) override;

	// Uploads the background reads that have completed (ImagePrecompressed.cpp).
	void CompleteBackgroundImageLoads();
	// Disables the current texture unit's target (ImageUpload.cpp).
	void BindNull();

	zxImage *defaultImage;
	zxImage *flatNormalMap;
	zxImage *ambientNormalMap;
	zxImage *rampImage;
	zxImage *alphaRampImage;
	zxImage *alphaNotchImage;
	zxImage *whiteImage;
	zxImage *blackImage;
	zxImage *normalCubeMapImage;
	zxImage *noFalloffImage;
	zxImage *fogImage;
	zxImage *fogEnterImage;
	zxImage *cinematicImage;
	zxImage *scratchImage;
	zxImage *scratchImage2;
	zxImage *accumImage;
	zxImage *currentRenderImage;
	zxImage *scratchCubeMapImage;
	zxImage *specularTableImage;
	zxImage *borderClampImage;

	zxList<zxImage *> images; // partial versions included, in creation order
	zxStrList ddsList;
	zxHashIndex ddsHash;

	bool insideLevelLoad;

	byte originalToCompressed[256]; // normal-map component to one of 16 palette steps
	byte compressedPalette[768];

	GLenum textureMinFilter;
	GLenum textureMaxFilter;
	float textureAnisotropy;
	float textureLODBias;

	zxImage *imageHashTable[IMAGE_HASH_SIZE];

	zxImage *backgroundImageLoads;
	zxImage cacheLRU; // sentinel: the list is empty when its links point at it
	int numActiveBackgroundImageLoads;

	static zxCVar image_filter;
	static zxCVar image_anisotropy;
	static zxCVar image_lodbias;
	static zxCVar image_downSize;
	static zxCVar image_forceDownSize;
	static zxCVar image_roundDown;
	static zxCVar image_colorMipLevels;
	static zxCVar image_preload;
	static zxCVar image_useCompression;
	static zxCVar image_useAllFormats;
	static zxCVar image_useNormalCompression;
	static zxCVar image_usePrecompressedTextures;
	static zxCVar image_writePrecompressedTextures;
	static zxCVar image_writeNormalTGA;
	static zxCVar image_writeNormalTGAPalletized;
	static zxCVar image_writeTGA;
	static zxCVar image_useOffLineCompression;
	static zxCVar image_cacheMinK;
	static zxCVar image_cacheMegs;
	static zxCVar image_useCache;
	static zxCVar image_showBackgroundLoads;
	static zxCVar image_downSizeSpecular;
	static zxCVar image_downSizeBump;
	static zxCVar image_downSizeSpecularLimit;
	static zxCVar image_downSizeBumpLimit;
	static zxCVar image_ignoreHighQuality;
	static zxCVar image_downSizeLimit;
};

// The OpenGL texture of an image file for Dear ImGui to draw (a map's level shot), 0 when it
// has none; set by the renderer's install function, null without a renderer.
extern unsigned int (*R_LevelShotTexture)(const char *path);
extern zxImageManager *globalImages;
// The manager itself, for the renderer's install function.
extern zxImageManager imageManager;

// True for an image that holds the default image's texture without owning it (a file
// image fallen back to the default pattern): purging it must not delete that texture.
bool R_ImageBorrowsDefaultTexture(const zxImage *image);

// The built-in generators (ImageGenerated.cpp).
void R_DefaultImage(zxImage *image);
void R_WhiteImage(zxImage *image);
void R_BlackImage(zxImage *image);
void R_BorderClampImage(zxImage *image);
void R_FlatNormalImage(zxImage *image);
void R_AmbientNormalImage(zxImage *image);
void R_SpecularTableImage(zxImage *image);
void R_RampImage(zxImage *image);
void R_AlphaNotchImage(zxImage *image);
void R_FogImage(zxImage *image);
void R_FogEnterImage(zxImage *image);
void R_QuadraticImage(zxImage *image);
void R_CreateNoFalloffImage(zxImage *image);
void R_RGBA8Image(zxImage *image);
void makeNormalizeVectorCubeMap(zxImage *image);

// Sees every picture a generator hands to GenerateImage (faces 1) or GenerateCubeImage
// (faces 6), before it is uploaded; tests read the pixels through it.
extern void (*R_GeneratedImageObserver)(const zxImage *image, const byte *const *faces, int faceCount, int width,
										int height);

// The console commands the manager registers.
void R_ReloadImages_f(const zxCmdArgs &args);
void R_ListImages_f(const zxCmdArgs &args);
void R_CombineCubeImages_f(const zxCmdArgs &args);

#endif
