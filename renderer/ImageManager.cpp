// The image manager: one record per texture, shared by name through a 1024-bucket hash,
// repeated requests reconciled with the image they find, the texture-filter settings of
// mip-mapped images, the 256-colour normal-map palette, the level-load bracket and reloads.
//
// Index of this file
//   [SECTION] Settings
//   [SECTION] Records
//   [SECTION] Start-up and shutdown
//   [SECTION] Finding and making images
//   [SECTION] Texture filters
//   [SECTION] Normal-map palette
//   [SECTION] Reloading
//   [SECTION] Level loads

#include <cmath>
#include <cstring>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/StandIns.h"
#include "renderer/Image.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/Sys.h"
#include "zxlib/math/Math.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_TEXTURE_LOD_BIAS_EXT
#define GL_TEXTURE_LOD_BIAS_EXT 0x8501
#endif
#ifndef GL_SHARED_TEXTURE_PALETTE_EXT
#define GL_SHARED_TEXTURE_PALETTE_EXT 0x81FB
#endif

//-----------------------------------------------------------------------------
// [SECTION] Settings
//-----------------------------------------------------------------------------

namespace {

struct filterName_t {
	const char *name;
	GLenum minimize, maximize;
};

// Names must match imageFilter below, which offers the choices for the setting. The first row also
// serves as the fallback for an unknown name.
const filterName_t textureFilters[] = {
	{ "GL_LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR },
	{ "GL_LINEAR_MIPMAP_LINEAR", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR },
	{ "GL_NEAREST", GL_NEAREST, GL_NEAREST },
	{ "GL_LINEAR", GL_LINEAR, GL_LINEAR },
	{ "GL_NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST },
	{ "GL_NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST },
};

} // namespace

// The null ends the list for code that walks it without a count. Entry 1 is the default of
// image_filter, so reordering this array can change the default.
const char *imageFilter[] = { "GL_LINEAR_MIPMAP_NEAREST", "GL_LINEAR_MIPMAP_LINEAR", "GL_NEAREST", "GL_LINEAR",
							  "GL_NEAREST_MIPMAP_NEAREST", "GL_NEAREST_MIPMAP_LINEAR", nullptr };

zxCVar zxImageManager::image_filter("image_filter", imageFilter[1], CVAR_RENDERER | CVAR_ARCHIVE,
									"changes texture filtering on mipmapped images", imageFilter,
									zxCmdSystem::ArgCompletion_String<imageFilter>);
zxCVar zxImageManager::image_anisotropy("image_anisotropy", "1", CVAR_RENDERER | CVAR_ARCHIVE,
										"set the maximum texture anisotropy if available");
zxCVar zxImageManager::image_lodbias("image_lodbias", "0", CVAR_RENDERER | CVAR_ARCHIVE,
									 "change lod bias on mipmapped images");
zxCVar zxImageManager::image_downSize("image_downSize", "0", CVAR_RENDERER | CVAR_ARCHIVE,
									  "controls texture downsampling");
zxCVar zxImageManager::image_forceDownSize("image_forceDownSize", "0", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_BOOL,
										   "");
zxCVar zxImageManager::image_roundDown("image_roundDown", "1", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_BOOL,
									   "round bad sizes down to nearest power of two");
zxCVar zxImageManager::image_colorMipLevels("image_colorMipLevels", "0", CVAR_RENDERER | CVAR_BOOL,
											"development aid to see texture mip usage");
zxCVar zxImageManager::image_preload("image_preload", "1", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE,
									 "if 0, dynamically load all images");
zxCVar zxImageManager::image_useCompression(
	"image_useCompression", "1", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
	"Compress textures on load so they use less VRAM. 1 = compress with S3TC/DXT when uploading 2 = compress with "
	"BPTC when uploading (if available) 0 = upload uncompressed (unless image_usePrecompressedTextures is 1 and it's "
	"loaded from a precompressed .dds file)");
zxCVar zxImageManager::image_useAllFormats("image_useAllFormats", "1", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_BOOL,
										   "allow alpha/intensity/luminance/luminance+alpha");
zxCVar zxImageManager::image_useNormalCompression(
	"image_useNormalCompression", "2", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
	"2 = use rxgb compression for normal maps, 1 = use 256 color compression for normal maps if available");
zxCVar zxImageManager::image_usePrecompressedTextures(
	"image_usePrecompressedTextures", "1", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
	"1 = use .dds files if present 2 = only use .dds files if they contain BPTC (BC7) textures (those have higher "
	"quality than S3TC/DXT) 0 = use uncompressed textures");
zxCVar zxImageManager::image_writePrecompressedTextures("image_writePrecompressedTextures", "0",
														CVAR_RENDERER | CVAR_BOOL, "write .dds files if necessary");
zxCVar zxImageManager::image_writeNormalTGA("image_writeNormalTGA", "0", CVAR_RENDERER | CVAR_BOOL,
											"write .tgas of the final normal maps for debugging");
zxCVar zxImageManager::image_writeNormalTGAPalletized("image_writeNormalTGAPalletized", "0",
													  CVAR_RENDERER | CVAR_BOOL,
													  "write .tgas of the final palletized normal maps for debugging");
zxCVar zxImageManager::image_writeTGA("image_writeTGA", "0", CVAR_RENDERER | CVAR_BOOL,
									  "write .tgas of the non normal maps for debugging");
zxCVar zxImageManager::image_useOffLineCompression("image_useOfflineCompression", "0", CVAR_RENDERER | CVAR_BOOL,
												   "write a batch file for offline compression of DDS files");
zxCVar zxImageManager::image_cacheMinK("image_cacheMinK", "200", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
									   "maximum KB of precompressed files to read when an image is first asked for");
zxCVar zxImageManager::image_cacheMegs("image_cacheMegs", "20", CVAR_RENDERER | CVAR_ARCHIVE,
									   "maximum MB set aside for temporary loading of full-sized precompressed images");
zxCVar zxImageManager::image_useCache("image_useCache", "0", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_BOOL,
									  "1 = do background load image caching");
zxCVar zxImageManager::image_showBackgroundLoads("image_showBackgroundLoads", "0", CVAR_RENDERER | CVAR_BOOL,
												 "1 = print number of outstanding background loads");
zxCVar zxImageManager::image_downSizeSpecular("image_downSizeSpecular", "0", CVAR_RENDERER | CVAR_ARCHIVE,
											  "controls specular downsampling");
zxCVar zxImageManager::image_downSizeBump("image_downSizeBump", "0", CVAR_RENDERER | CVAR_ARCHIVE,
										  "controls normal map downsampling");
zxCVar zxImageManager::image_downSizeSpecularLimit("image_downSizeSpecularLimit", "64", CVAR_RENDERER | CVAR_ARCHIVE,
												   "controls specular downsampled limit");
zxCVar zxImageManager::image_downSizeBumpLimit("image_downSizeBumpLimit", "128", CVAR_RENDERER | CVAR_ARCHIVE,
											   "controls normal map downsample limit");
zxCVar zxImageManager::image_ignoreHighQuality("image_ignoreHighQuality", "0", CVAR_RENDERER | CVAR_ARCHIVE,
											   "ignore high quality setting on materials");
zxCVar zxImageManager::image_downSizeLimit("image_downSizeLimit", "256", CVAR_RENDERER | CVAR_ARCHIVE,
										   "controls diffuse map downsample limit");

//-----------------------------------------------------------------------------
// [SECTION] Records
//-----------------------------------------------------------------------------

zxImageManager imageManager;

// A fresh record has no texture and sits on no list: AllocImage or ImageFromFile adds it to
// images, and only AllocImage puts it on a hash chain. TEXTURE_NOT_LOADED is the mark the
// manager's loops test to tell loaded images from mere records.
zxImage::zxImage()
	: texnum(TEXTURE_NOT_LOADED), type(TT_DISABLED), frameUsed(0), bindCount(0), partialImage(nullptr),
	  isPartialImage(false), backgroundLoadInProgress(false), bglNext(nullptr), generatorFunction(nullptr),
	  allowDownSize(false), filter(TF_DEFAULT), repeat(TR_REPEAT), depth(TD_DEFAULT), cubeFiles(CF_2D),
	  referencedOutsideLevelLoad(false), levelLoadReferenced(false), precompressedFile(false), defaulted(false),
	  timestamp(0), imageHash(0), classification(0), uploadWidth(0), uploadHeight(0), uploadDepth(0),
	  internalFormat(0), cacheUsagePrev(nullptr), cacheUsageNext(nullptr), hashNext(nullptr), refCount(0) {
	bgl.opcode = DLTYPE_FILE;
}

// Makes no OpenGL calls: the filter values here match the default of image_filter and hold until
// Init calls ChangeTextureFilter.
zxImageManager::zxImageManager()
	: defaultImage(nullptr), flatNormalMap(nullptr), ambientNormalMap(nullptr), rampImage(nullptr),
	  alphaRampImage(nullptr), alphaNotchImage(nullptr), whiteImage(nullptr), blackImage(nullptr),
	  normalCubeMapImage(nullptr), noFalloffImage(nullptr), fogImage(nullptr), fogEnterImage(nullptr),
	  cinematicImage(nullptr), scratchImage(nullptr), scratchImage2(nullptr), accumImage(nullptr),
	  currentRenderImage(nullptr), scratchCubeMapImage(nullptr), specularTableImage(nullptr),
	  borderClampImage(nullptr), insideLevelLoad(false), textureMinFilter(GL_LINEAR_MIPMAP_LINEAR),
	  textureMaxFilter(GL_LINEAR), textureAnisotropy(1.0f), textureLODBias(0.0f), backgroundImageLoads(nullptr),
	  numActiveBackgroundImageLoads(0) {
	memset(originalToCompressed, 0, sizeof(originalToCompressed));
	memset(compressedPalette, 0, sizeof(compressedPalette));
	memset(imageHashTable, 0, sizeof(imageHashTable));
	// The list head points to itself when empty, so linking and unlinking an entry needs no null
	// test.
	cacheLRU.cacheUsagePrev = cacheLRU.cacheUsageNext = &cacheLRU;
}

//-----------------------------------------------------------------------------
// [SECTION] Start-up and shutdown
//-----------------------------------------------------------------------------

void zxImageManager::Init() {
	memset(imageHashTable, 0, sizeof(imageHashTable));
	images.Resize(1024, 1024);
	cacheLRU.cacheUsagePrev = cacheLRU.cacheUsageNext = &cacheLRU;

	// No image exists yet, so this only settles the filter fields, before the first generator
	// runs.
	ChangeTextureFilter();

	// Comes first, because MakeDefault lets other images borrow this one's texture once
	// defaultImage is set and loaded.
	defaultImage = ImageFromFunction("_default", R_DefaultImage);
	whiteImage = ImageFromFunction("_white", R_WhiteImage);
	blackImage = ImageFromFunction("_black", R_BlackImage);
	borderClampImage = ImageFromFunction("_borderClamp", R_BorderClampImage);
	flatNormalMap = ImageFromFunction("_flat", R_FlatNormalImage);
	ambientNormalMap = ImageFromFunction("_ambient", R_AmbientNormalImage);
	specularTableImage = ImageFromFunction("_specularTable", R_SpecularTableImage);
	rampImage = ImageFromFunction("_ramp", R_RampImage);
	alphaRampImage = ImageFromFunction("_alphaRamp", R_RampImage);
	alphaNotchImage = ImageFromFunction("_alphaNotch", R_AlphaNotchImage);
	fogImage = ImageFromFunction("_fog", R_FogImage);
	fogEnterImage = ImageFromFunction("_fogEnter", R_FogEnterImage);
	normalCubeMapImage = ImageFromFunction("_normalCubeMap", makeNormalizeVectorCubeMap);
	noFalloffImage = ImageFromFunction("_noFalloff", R_CreateNoFalloffImage);
	// No member keeps this one; it is reached by name through the hash.
	ImageFromFunction("_quadratic", R_QuadraticImage);
	cinematicImage = ImageFromFunction("_cinematic", R_RGBA8Image);
	scratchImage = ImageFromFunction("_scratch", R_RGBA8Image);
	scratchImage2 = ImageFromFunction("_scratch2", R_RGBA8Image);
	accumImage = ImageFromFunction("_accum", R_RGBA8Image);
	scratchCubeMapImage = ImageFromFunction("_scratchCubeMap", makeNormalizeVectorCubeMap);
	currentRenderImage = ImageFromFunction("_currentRender", R_RGBA8Image);

	cmdSystem->AddCommand("reloadImages", R_ReloadImages_f, CMD_FL_RENDERER, "reloads images");
	cmdSystem->AddCommand("listImages", R_ListImages_f, CMD_FL_RENDERER, "lists images");
	cmdSystem->AddCommand("combineCubeImages", R_CombineCubeImages_f, CMD_FL_RENDERER,
						  "combines six images for roq compression");
}

void zxImageManager::Shutdown() {
	images.DeleteContents(true);
	// The chains would otherwise name deleted images until the next Init.
	memset(imageHashTable, 0, sizeof(imageHashTable));
	cacheLRU.cacheUsagePrev = cacheLRU.cacheUsageNext = &cacheLRU;
	backgroundImageLoads = nullptr;
	numActiveBackgroundImageLoads = 0;
	// MakeDefault and R_ImageBorrowsDefaultTexture test defaultImage for null, so a pointer left
	// behind would lead them to a deleted image.
	defaultImage = flatNormalMap = ambientNormalMap = rampImage = alphaRampImage = alphaNotchImage = nullptr;
	whiteImage = blackImage = normalCubeMapImage = noFalloffImage = fogImage = fogEnterImage = nullptr;
	cinematicImage = scratchImage = scratchImage2 = accumImage = currentRenderImage = nullptr;
	scratchCubeMapImage = specularTableImage = borderClampImage = nullptr;
	insideLevelLoad = false;
}

//-----------------------------------------------------------------------------
// [SECTION] Finding and making images
//-----------------------------------------------------------------------------

zxImage *zxImageManager::AllocImage(const char *name) {
	// Takes the name as given, so callers pass it cleaned; the lookups compare cleaned names and
	// would miss another spelling.
	if (strlen(name) >= MAX_IMAGE_NAME) {
		common->Error("zxImageManager::AllocImage: \"%s\" is too long\n", name);
	}
	const int hash = zxStr(name).FileNameHash();
	zxImage *image = new zxImage;
	images.Append(image);
	// New records go to the head of the chain, so of two images with one name the later is met
	// first.
	image->hashNext = imageHashTable[hash];
	imageHashTable[hash] = image;
	image->imgName = name;
	return image;
}

namespace {

// Built-in and generated names: every ".tga" goes, backslashes become slashes.
zxStr CleanGeneratedName(const char *name) {
	// With this, "lights\flare.tga" and "lights/flare" name one image. ImageFromFile cleans
	// differently: it strips the file extension, not just ".tga".
	zxStr cleaned = name;
	cleaned.Replace(".tga", "");
	cleaned.BackSlashesToSlashes();
	return cleaned;
}

// Names that stand for "no image".
bool IsDefaultName(const char *name) {
	// The null test has to stay first, because the others read the string.
	return name == nullptr || name[0] == '\0' || zxStr::Icmp(name, "default") == 0 ||
		   zxStr::Icmp(name, "_default") == 0;
}

// Loads now only outside a level load with preloading on; otherwise the name is noted.
bool LoadsAtOnce() {
	// When this is false, ImageFromFile only records the image: after a level load EndLevelLoad
	// brings it in, otherwise the load is left for later.
	return zxImageManager::image_preload.GetBool() && !globalImages->insideLevelLoad;
}

} // namespace

zxImage *zxImageManager::ImageFromFunction(const char *name, imageGenerator_t generatorFunction) {
	if (name == nullptr) {
		common->FatalError("zxImageManager::ImageFromFunction: NULL name");
	}
	const zxStr cleaned = CleanGeneratedName(name);
	const int hash = cleaned.FileNameHash();
	for (zxImage *image = imageHashTable[hash]; image != nullptr; image = image->hashNext) {
		if (cleaned.Icmp(image->imgName.c_str()) == 0) {
			// The first generator stays in place and the request still succeeds; the new one is
			// reported and dropped.
			if (image->generatorFunction != generatorFunction) {
				common->DWarning("reused image '%s' with mixed generators\n", cleaned.c_str());
			}
			return image;
		}
	}
	zxImage *image = AllocImage(cleaned.c_str());
	image->generatorFunction = generatorFunction;
	// insideLevelLoad is not asked here, unlike in ImageFromFile: EndLevelLoad skips images with a
	// generator, so one left unloaded now would not be picked up there.
	if (image_preload.GetBool()) {
		image->referencedOutsideLevelLoad = true;
		image->ActuallyLoadImage(true, false);
	}
	return image;
}

zxImage *zxImageManager::ImageFromFile(const char *name, textureFilter_t filter, bool allowDownSize,
									   textureRepeat_t repeat, textureDepth_t depth, cubeFiles_t cubeMap) {
	// A null name ends the test in IsDefaultName, so strstr gets a real string. These names get
	// the shared default image, with no record of their own and no regard to the requested
	// settings.
	if (IsDefaultName(name) || zxStr::Icmp(name, "unnamed") == 0 || strstr(name, "default_material") != nullptr ||
		strstr(name, "_emptyname") != nullptr) {
		declManager->MediaPrint("DEFAULTED\n");
		return defaultImage;
	}
	zxStr cleaned = name;
	cleaned.StripFileExtension();
	cleaned.BackSlashesToSlashes();
	const int hash = cleaned.FileNameHash();

	for (zxImage *image = imageHashTable[hash]; image != nullptr; image = image->hashNext) {
		if (cleaned.Icmp(image->imgName.c_str()) != 0) {
			continue;
		}
		// Built-in images answer every request unchanged.
		if (cleaned[0] == '_') {
			// This return comes before the checks below, so a built-in name can be asked for with
			// another cube state, filter or repeat without an error or a second record.
			return image;
		}
		if (image->cubeFiles != cubeMap) {
			common->Error("Image '%s' has been referenced with conflicting cube map states", name);
		}
		if (image->filter != filter || image->repeat != repeat) {
			continue; // a second image of this name, with its own filter or repeat
		}
		// Mixed requests settle on the more demanding side: reduction stays allowed only if both
		// allow it, and depth takes the larger enum value. Both moves go one way, so repeated
		// requests cannot swing an image back and forth between two reloads.
		const bool combinedDownSize = image->allowDownSize && allowDownSize;
		const textureDepth_t combinedDepth = depth > image->depth ? depth : image->depth;
		image->levelLoadReferenced = true;
		// The partial image is a list entry with a flag of its own; left unmarked, EndLevelLoad
		// could purge it although its full image is wanted.
		if (image->partialImage != nullptr) {
			image->partialImage->levelLoadReferenced = true;
		}
		if (combinedDownSize == image->allowDownSize && combinedDepth == image->depth) {
			return image;
		}
		image->allowDownSize = combinedDownSize;
		image->depth = combinedDepth;
		if (LoadsAtOnce()) {
			image->referencedOutsideLevelLoad = true;
			image->ActuallyLoadImage(true, false);
			declManager->MediaPrint("%ix%i %s (reload for mixed references)\n", image->uploadWidth,
									image->uploadHeight, image->imgName.c_str());
		}
		return image;
	}

	zxImage *image = AllocImage(cleaned.c_str());
	if (cleaned.Find("fontImage_") >= 0) {
		allowDownSize = false; // font pages are never reduced
	}
	image->type = TT_2D;
	// Marks the image as wanted by the level being loaded; without it EndLevelLoad would purge a
	// newly noted image instead of loading it.
	image->levelLoadReferenced = true;
	image->allowDownSize = allowDownSize;
	image->filter = filter;
	image->repeat = repeat;
	image->depth = depth;
	image->cubeFiles = cubeMap;

	if (image->ShouldImageBePartialCached()) {
		// The companion copies the settings of the full image and carries its name, with
		// isPartialImage to tell them apart. The caller gets the full image, which stays unloaded
		// here; what gets loaded is the companion, now or in EndLevelLoad.
		zxImage *partial = new zxImage;
		partial->allowDownSize = allowDownSize;
		partial->repeat = repeat;
		partial->depth = depth;
		partial->cubeFiles = cubeMap;
		partial->filter = filter;
		partial->type = TT_2D;
		partial->levelLoadReferenced = true;
		partial->imgName = image->imgName;
		partial->isPartialImage = true;
		images.Append(partial); // on no hash chain: lookups find the full image
		image->partialImage = partial;
		image->precompressedFile = true;
		if (LoadsAtOnce()) {
			partial->ActuallyLoadImage(true, false);
			declManager->MediaPrint("%ix%i %s\n", partial->uploadWidth, partial->uploadHeight,
									image->imgName.c_str());
		} else {
			declManager->MediaPrint("%s\n", image->imgName.c_str());
		}
		return image;
	}

	if (LoadsAtOnce()) {
		// This flag protects the image in EndLevelLoad: it is kept even if the new level does not
		// ask for it.
		image->referencedOutsideLevelLoad = true;
		image->ActuallyLoadImage(true, false);
		declManager->MediaPrint("%ix%i %s\n", image->uploadWidth, image->uploadHeight, image->imgName.c_str());
	} else {
		declManager->MediaPrint("%s\n", image->imgName.c_str());
	}
	return image;
}

// Looks up without creating: null means no record of that name. Filter and repeat play no part, so
// if ImageFromFile made several images of one name, the newest is returned. Only ".tga" is
// removed, so a name with another extension does not match the record ImageFromFile stored without
// it.
zxImage *zxImageManager::GetImage(const char *name) const {
	if (IsDefaultName(name)) {
		declManager->MediaPrint("DEFAULTED\n");
		return defaultImage;
	}
	const zxStr cleaned = CleanGeneratedName(name);
	for (zxImage *image = imageHashTable[cleaned.FileNameHash()]; image != nullptr; image = image->hashNext) {
		if (cleaned.Icmp(image->imgName.c_str()) == 0) {
			return image;
		}
	}
	return nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] Texture filters
//-----------------------------------------------------------------------------

void zxImageManager::ChangeTextureFilter() {
	// Cleared before the values are read, so CheckCvars does not run this again for a change
	// already taken in.
	image_filter.ClearModified();
	image_anisotropy.ClearModified();
	image_lodbias.ClearModified();

	const char *string = image_filter.GetString();
	const filterName_t *row = nullptr;
	for (const filterName_t &f : textureFilters) {
		if (zxStr::Icmp(f.name, string) == 0) {
			row = &f;
			break;
		}
	}
	// The fallback is GL_LINEAR_MIPMAP_NEAREST, not the default of image_filter; the setting
	// itself keeps its text.
	if (row == nullptr) {
		common->Warning("bad r_textureFilter: '%s'", string);
		row = &textureFilters[0];
	}
	textureMinFilter = row->minimize;
	textureMaxFilter = row->maximize;
	textureAnisotropy = image_anisotropy.GetFloat();
	// Held between 1 and the reported limit: with a limit of 8, a setting of 16 becomes 8 and 0
	// becomes 1.
	if (textureAnisotropy < 1.0f) {
		textureAnisotropy = 1.0f;
	} else if (textureAnisotropy > glConfig.maxTextureAnisotropy) {
		textureAnisotropy = glConfig.maxTextureAnisotropy;
	}
	textureLODBias = image_lodbias.GetFloat();

	// Only loaded textures are touched: this must never start a load.
	for (int i = 0; i < images.Num(); i++) {
		zxImage *image = images[i];
		if (image->texnum == zxImage::TEXTURE_NOT_LOADED) {
			continue;
		}
		// Texture parameters go to the texture bound to the target, so the image has to be bound
		// first and target has to match its type.
		image->Bind();
		GLenum target = GL_TEXTURE_2D;
		if (image->type == TT_3D) {
			target = GL_TEXTURE_3D;
		} else if (image->type == TT_CUBIC) {
			target = GL_TEXTURE_CUBE_MAP;
		}
		if (qglTexParameterf == nullptr) {
			continue; // registered without OpenGL
		}
		// Images made with a fixed filter, such as the nearest-filtered ramp, keep it; anisotropy
		// and bias below go to those too.
		if (image->filter == TF_DEFAULT) {
			qglTexParameterf(target, GL_TEXTURE_MIN_FILTER, static_cast<float>(textureMinFilter));
			qglTexParameterf(target, GL_TEXTURE_MAG_FILTER, static_cast<float>(textureMaxFilter));
		}
		if (glConfig.anisotropicAvailable) {
			qglTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, textureAnisotropy);
		}
		if (glConfig.textureLODBiasAvailable) {
			qglTexParameterf(target, GL_TEXTURE_LOD_BIAS_EXT, textureLODBias);
		}
	}
}

// One changed setting is enough to reapply the three of them; with no change the call costs three
// tests and leaves the textures alone.
void zxImageManager::CheckCvars() {
	if (image_filter.IsModified() || image_anisotropy.IsModified() || image_lodbias.IsModified()) {
		ChangeTextureFilter();
		image_filter.ClearModified();
		image_anisotropy.ClearModified();
		image_lodbias.ClearModified();
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Normal-map palette
//-----------------------------------------------------------------------------

void zxImageManager::SetNormalPalette() {
	// Sixteen steps, denser near the middle where flat normals are.
	int steps[16];
	// Fills the table from the middle outwards, mirrored: i = 0 gives v 1 and the steps 126 and
	// 129, i = 7 gives v 84 and the steps 43 and 212. Dividing by 8.5 keeps f below 1, so the
	// square root stays real. Neighbours lie 3 apart in the middle and 29 at the ends.
	for (int i = 0; i < 8; i++) {
		const float f = (i + 1) / 8.5f;
		const float y = 1.0f - zxMath::Sqrt(1.0f - f * f);
		const int v = static_cast<int>(y * 127 + 0.5f);
		steps[7 - i] = 127 - v;
		steps[8 + i] = 128 + v;
	}
	for (int c = 0; c < 256; c++) {
		if (c <= steps[0]) {
			originalToCompressed[c] = 0;
		} else if (c >= steps[15]) {
			originalToCompressed[c] = 15;
		} else {
			int j = 0;
			// Ends with c above steps[j] and not above steps[j + 1]; the two tests before and the
			// limit of 14 keep both indexes inside the table.
			while (j < 14 && c > steps[j + 1]) {
				j++;
			}
			// Picks the nearer step, and the upper one on a tie. For c = 127 the distances to 126
			// and 129 are 1 and 2, so index 7 wins; for 128 it is index 8.
			originalToCompressed[c] = static_cast<byte>(c - steps[j] < steps[j + 1] - c ? j : j + 1);
		}
	}
	for (int i = 0; i < 16; i++) {
		for (int j = 0; j < 16; j++) {
			const float x = (steps[i] - 127.5f) / 128;
			const float y = (steps[j] - 127.5f) / 128;
			// z follows from x and y because a normal has length 1. For i = j = 0 both are -0.66,
			// which leaves t near 0.13 and z near 0.36.
			float t = 1.0f - (x * x + y * y);
			if (t < 0) {
				t = 0;
			}
			const float z = zxMath::Sqrt(t);
			// The x index fills the upper four bits and the y index the lower: i = 8, j = 7 is
			// entry 135 at byte 405. Entry 255, where both are 15, is overwritten after the loops,
			// so the colour computed for that pair is lost.
			byte *entry = &compressedPalette[(i * 16 + j) * 3];
			entry[0] = static_cast<byte>(128 + static_cast<int>(std::floor(127 * x + 0.5f)));
			entry[1] = static_cast<byte>(128 + static_cast<int>(std::floor(127 * y)));
			entry[2] = static_cast<byte>(128 + static_cast<int>(std::floor(127 * z)));
		}
	}
	// The null normal.
	compressedPalette[255 * 3 + 0] = 128;
	compressedPalette[255 * 3 + 1] = 128;
	compressedPalette[255 * 3 + 2] = 128;

	if (glConfig.sharedTexturePaletteAvailable && qglColorTableEXT != nullptr) {
		qglColorTableEXT(GL_SHARED_TEXTURE_PALETTE_EXT, GL_RGB, 256, GL_RGB, GL_UNSIGNED_BYTE, compressedPalette);
		qglEnable(GL_SHARED_TEXTURE_PALETTE_EXT);
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Reloading
//-----------------------------------------------------------------------------

void zxImage::Reload(bool checkPrecompressed, bool force) {
	// Neither argument matters for a generated image: it is rebuilt on each call.
	if (generatorFunction != nullptr) {
		common->DPrintf("regenerating '%s'.\n", imgName.c_str());
		generatorFunction(this);
		return;
	}
	// Without force, the null picture arguments ask for the file time alone. current starts at 0,
	// so if no time is filled in, the image counts as unchanged and keeps its texture.
	if (!force) {
		time_t current = 0;
		if (cubeFiles != CF_2D) {
			R_LoadCubeImages(imgName.c_str(), cubeFiles, nullptr, nullptr, &current);
		} else {
			R_LoadImageProgram(imgName.c_str(), nullptr, nullptr, nullptr, &current);
		}
		if (current <= timestamp) {
			return;
		}
	}
	common->DPrintf("reloading %s.\n", imgName.c_str());
	PurgeImage();
	ActuallyLoadImage(checkPrecompressed, false);
}

void R_ReloadImages_f(const zxCmdArgs &args) {
	globalImages->ChangeTextureFilter();
	bool all = false;
	bool checkPrecompressed = false;
	// No word reloads the files newer than the loaded ones, "all" forces the rest too, and
	// "reload" also passes checkPrecompressed on to the load. More than one word is treated like
	// none.
	if (args.Argc() == 2) {
		if (zxStr::Icmp(args.Argv(1), "all") == 0) {
			all = true;
		} else if (zxStr::Icmp(args.Argv(1), "reload") == 0) {
			all = true;
			checkPrecompressed = true;
		} else {
			common->Printf("USAGE: reloadImages <all>\n");
			return;
		}
	}
	for (int i = 0; i < globalImages->images.Num(); i++) {
		globalImages->images[i]->Reload(checkPrecompressed, all);
	}
}

void zxImageManager::ReloadAllImages() {
	// Set before the reload, so that the palette tables are filled by the time images are loaded
	// again.
	SetNormalPalette();
	zxCmdArgs args;
	args.TokenizeString("reloadImages reload", false);
	R_ReloadImages_f(args);
}

void zxImageManager::PurgeAllImages() {
	for (int i = 0; i < images.Num(); i++) {
		images[i]->PurgeImage();
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Level loads
//-----------------------------------------------------------------------------

void zxImageManager::BeginLevelLoad() {
	// From here until EndLevelLoad, ImageFromFile notes images instead of loading them.
	insideLevelLoad = true;
	const bool purgeAll = cvarSystem->GetCVarBool("com_purgeAll");
	for (int i = 0; i < images.Num(); i++) {
		zxImage *image = images[i];
		// Generated images belong to no level: neither this loop nor EndLevelLoad purges them.
		if (image->generatorFunction != nullptr) {
			continue;
		}
		if (purgeAll) {
			image->PurgeImage();
		}
		// Cleared so that the requests of the coming level set it afresh; what is still clear at
		// EndLevelLoad was not asked for.
		image->levelLoadReferenced = false;
	}
}

void zxImageManager::EndLevelLoad() {
	const int start = Sys_Milliseconds();
	// Reset before the early return, since a dedicated server would otherwise stay in level-load
	// mode and go on deferring loads.
	insideLevelLoad = false;
	if (cvarSystem->GetCVarInteger("net_serverDedicated") != 0) {
		return; // no textures on a dedicated server
	}
	common->Printf("----- zxImageManager::EndLevelLoad -----\n");

	int purgeCount = 0;
	int keepCount = 0;
	int loadCount = 0;
	// Purging is a pass of its own before the loading, so the old level's textures are dropped
	// before new ones take memory.
	for (int i = 0; i < images.Num(); i++) {
		zxImage *image = images[i];
		if (image->generatorFunction != nullptr) {
			continue;
		}
		if (!image->levelLoadReferenced && !image->referencedOutsideLevelLoad) {
			purgeCount++;
			image->PurgeImage();
		} else if (image->texnum != zxImage::TEXTURE_NOT_LOADED) {
			keepCount++;
		}
	}
	for (int i = 0; i < images.Num(); i++) {
		zxImage *image = images[i];
		if (image->generatorFunction != nullptr) {
			continue;
		}
		// A full image with a partial companion is left unloaded. The companion has no
		// partialImage itself, so it passes this test and is loaded in its place.
		if (image->levelLoadReferenced && image->texnum == zxImage::TEXTURE_NOT_LOADED &&
			image->partialImage == nullptr) {
			loadCount++;
			image->ActuallyLoadImage(true, false);
			// The mask picks loads 16, 32, 48 and so on, so the session hears of progress during a
			// long load without a call per image.
			if ((loadCount & 15) == 0) {
				session->PacifierUpdate();
			}
		}
	}
	const int end = Sys_Milliseconds();
	common->Printf("%5i purged from previous\n", purgeCount);
	common->Printf("%5i kept from previous\n", keepCount);
	common->Printf("%5i new loaded\n", loadCount);
	common->Printf("all images loaded in %5.1f seconds\n", (end - start) * 0.001);
}
