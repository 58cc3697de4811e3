// The smallest forms of the renderer's parts not built yet; see the stand-in section of
// RenderLocal.h for what replaces each.

#include <cstring>

#include "framework/Common.h"
#include "framework/StandIns.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

// [SECTION] Surface deforms and GUI surfaces

void R_DeformDrawSurf(drawSurf_t *drawSurf) {
}

void R_RenderGuiSurf(zxUserInterface *gui, drawSurf_t *drawSurf) {
}

// [SECTION] Image manager

namespace {
zxImageManager imageManager;
}
zxImageManager *globalImages = &imageManager;

namespace {

// The pixels of a built-in image, or null for a file.
byte *BuiltInPixels(const zxStr &name, int *width, int *height) {
	const byte *fill;
	static const byte white[4] = { 255, 255, 255, 255 };
	static const byte black[4] = { 0, 0, 0, 255 };
	if (name.Icmp("_white") == 0) {
		fill = white;
	} else if (name.Icmp("_black") == 0 || name.Icmp("_currentRender") == 0 || name.Icmp("_cinematic") == 0) {
		fill = black;
	} else if (name.Icmp("_default") == 0) {
		fill = nullptr;
	} else if (name[0] == '_') {
		fill = black; // made by the renderer itself, as the scratch images
	} else {
		return nullptr;
	}
	*width = *height = 16;
	byte *pic = static_cast<byte *>(R_StaticAlloc(16 * 16 * 4));
	for (int i = 0; i < 16 * 16; i++) {
		if (fill != nullptr) {
			memcpy(pic + i * 4, fill, 4);
		} else {
			// Grey with a white border, so a missing picture shows.
			const int x = i % 16, y = i / 16;
			const byte v = (x == 0 || y == 0 || x == 15 || y == 15) ? 255 : 32;
			pic[i * 4 + 0] = pic[i * 4 + 1] = pic[i * 4 + 2] = v;
			pic[i * 4 + 3] = 255;
		}
	}
	return pic;
}

void SetSampling(const zxImage &image) {
	const GLint filter = image.filter == TF_NEAREST ? GL_NEAREST : GL_LINEAR;
	const GLint wrap = image.repeat == TR_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE;
	qglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
	qglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
	qglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
	qglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

} // namespace

void zxImage::Load() {
	int width = 0, height = 0;
	byte *pic = BuiltInPixels(imgName, &width, &height);
	if (pic == nullptr) {
		R_LoadImageProgram(imgName.c_str(), &pic, &width, &height, nullptr);
	}
	if (pic == nullptr) {
		pic = BuiltInPixels("_default", &width, &height);
	}
	GLuint name = 0;
	qglGenTextures(1, &name);
	texnum = static_cast<int>(name);
	qglBindTexture(GL_TEXTURE_2D, name);
	SetSampling(*this);
	qglTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pic);
	uploadWidth = width;
	uploadHeight = height;
	R_StaticFree(pic);
}

void zxImage::Bind() {
	tmu_t &tmu = backEnd.glState.tmu[backEnd.glState.currenttmu];
	if (texnum == TEXTURE_NOT_LOADED) {
		Load();
		tmu.current2DMap = texnum;
	}
	if (tmu.current2DMap != texnum) {
		tmu.current2DMap = texnum;
		qglBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texnum));
	}
	if (tmu.textureType != TT_2D) {
		qglEnable(GL_TEXTURE_2D);
		tmu.textureType = TT_2D;
	}
}

void zxImage::UploadScratch(const byte *data, int width, int height) {
	uploads++;
	Bind();
	qglTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
	uploadWidth = width;
	uploadHeight = height;
}

void zxImage::CopyFramebuffer(int x, int y, int imageWidth, int imageHeight, bool useOversizedBuffer) {
	Bind();
	qglReadBuffer(GL_BACK);
	qglCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, x, y, imageWidth, imageHeight, 0);
	uploadWidth = imageWidth;
	uploadHeight = imageHeight;
	backEnd.c_copyFrameBuffer++;
}

void zxImageManager::BindNull() {
	tmu_t &tmu = backEnd.glState.tmu[backEnd.glState.currenttmu];
	if (tmu.textureType != TT_DISABLED) {
		qglDisable(GL_TEXTURE_2D);
		tmu.textureType = TT_DISABLED;
	}
}

zxImageManager::zxImageManager() {
	defaultImage = ImageFromFile("_default");
	whiteImage = ImageFromFile("_white");
	blackImage = ImageFromFile("_black");
	cinematicImage = ImageFromFile("_cinematic");
	currentRenderImage = ImageFromFile("_currentRender");
}

zxImageManager::~zxImageManager() {
	images.DeleteContents(true);
}

zxImage *zxImageManager::ImageFromFile(const char *name, textureFilter_t filter, bool allowDownSize,
									   textureRepeat_t repeat, textureDepth_t depth, cubeFiles_t cubeMap) {
	if (name == nullptr || name[0] == '\0') {
		return nullptr;
	}
	if (name[0] == '_') {
		return ImageFromFile(name);
	}
	zxImage *image = new zxImage;
	image->imgName = name;
	image->filter = filter;
	image->allowDownSize = allowDownSize;
	image->repeat = repeat;
	image->depth = depth;
	image->cubeFiles = cubeMap;
	images.Append(image);
	return image;
}

// Every image forgets its texture; the built-in records stay.
void zxImageManager::Shutdown() {
	for (int i = images.Num() - 1; i >= 0; i--) {
		zxImage *image = images[i];
		if (image == defaultImage || image == whiteImage || image == blackImage || image == cinematicImage ||
			image == currentRenderImage) {
			image->texnum = TEXTURE_NOT_LOADED;
			continue;
		}
		delete image;
		images.RemoveIndex(i);
	}
}

zxImage *zxImageManager::ImageFromFile(const char *name) {
	zxImage *image = GetImage(name);
	if (image == nullptr) {
		image = new zxImage;
		image->imgName = name;
		images.Append(image);
	}
	return image;
}

zxImage *zxImageManager::GetImage(const char *name) {
	for (int i = 0; i < images.Num(); i++) {
		if (images[i]->imgName.Icmp(name) == 0) {
			return images[i];
		}
	}
	return nullptr;
}

// [SECTION] Render world and the view pipeline's seams

std::vector<const char *> renderSeamTrace;
void (*renderSeamHook)(const char *seam) = nullptr;
bool generatedSubviewsStandIn = false;

namespace {
void Seam(const char *name) {
	renderSeamTrace.push_back(name);
	if (renderSeamHook != nullptr) {
		renderSeamHook(name);
	}
}
} // namespace

void zxRenderWorldLocal::FindViewLightsAndEntities() {
	Seam("FindViewLightsAndEntities");
}

void zxRenderWorldLocal::WriteVisibleDefs(const viewDef_t *viewDef) {
	Seam("WriteVisibleDefs");
}

void zxRenderWorldLocal::DebugScreenRect(const zxVec4 &color, const zxScreenRect &rect, const viewDef_t *viewDef,
										 int lifetime) {
	Seam("DebugScreenRect");
}

void R_AddLightSurfaces() {
	Seam("R_AddLightSurfaces");
}

void R_AddModelSurfaces() {
	Seam("R_AddModelSurfaces");
}

void R_RemoveUnecessaryViewLights() {
	Seam("R_RemoveUnecessaryViewLights");
}

bool R_GenerateSubViews() {
	Seam("R_GenerateSubViews");
	return generatedSubviewsStandIn;
}

zxDemoFile *R_DemoWriter() {
	return nullptr;
}

// [SECTION] Programs, worlds, back-end tools and commands not built yet

void R_ARB2_Init() {
	StandInCalls_Record("R_ARB2_Init");
}

void R_ReloadARBPrograms_f(const zxCmdArgs &args) {
	StandInCalls_Record("R_ReloadARBPrograms_f");
}

void R_FreeDerivedData() {
	StandInCalls_Record("R_FreeDerivedData");
}

void R_RegenerateWorld_f(const zxCmdArgs &args) {
	StandInCalls_Record("R_RegenerateWorld_f");
}

void RB_ShutdownDebugTools() {
	StandInCalls_Record("RB_ShutdownDebugTools");
}

#define NORV_COMMAND_NOT_BUILT(name) \
	void name(const zxCmdArgs &args) {}
NORV_COMMAND_NOT_BUILT(R_SizeUp_f)
NORV_COMMAND_NOT_BUILT(R_SizeDown_f)
NORV_COMMAND_NOT_BUILT(R_ReloadGuis_f)
NORV_COMMAND_NOT_BUILT(R_ListGuis_f)
NORV_COMMAND_NOT_BUILT(R_TouchGui_f)
NORV_COMMAND_NOT_BUILT(R_ScreenShot_f)
NORV_COMMAND_NOT_BUILT(R_EnvShot_f)
NORV_COMMAND_NOT_BUILT(R_MakeAmbientMap_f)
NORV_COMMAND_NOT_BUILT(R_Benchmark_f)
NORV_COMMAND_NOT_BUILT(R_ModulateLights_f)
NORV_COMMAND_NOT_BUILT(R_TestImage_f)
NORV_COMMAND_NOT_BUILT(R_TestVideo_f)
NORV_COMMAND_NOT_BUILT(R_ReportSurfaceAreas_f)
NORV_COMMAND_NOT_BUILT(R_ReportImageDuplication_f)
NORV_COMMAND_NOT_BUILT(R_ShowInteractionMemory_f)
NORV_COMMAND_NOT_BUILT(R_ListRenderEntityDefs_f)
NORV_COMMAND_NOT_BUILT(R_ListRenderLightDefs_f)
NORV_COMMAND_NOT_BUILT(R_ReloadSurface_f)
#undef NORV_COMMAND_NOT_BUILT
