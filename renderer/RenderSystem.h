#ifndef NORV_RENDERER_RENDERSYSTEM_H
#define NORV_RENDERER_RENDERSYSTEM_H

// The render system as the rest of the engine and the game module see it, reached through
// renderSystem. The game module is built against this header: the order of the operations
// is its table of entry points and must not change. Operations other than
// IsOpenGLRunning do nothing by default, so that a stand-in renderer names only what it
// watches.

#include "renderer/RenderWorld.h"
#include "zxlib/Str.h"
#include "zxlib/math/Simd.h"

class zxMaterial;
class zxDrawVert;
class zxVec2;
class zxVec4;
struct fontInfoEx_t;
struct MemInfo_t;

// The virtual screen of 2D drawing and its two character sizes.
const int SCREEN_WIDTH = 640;
const int SCREEN_HEIGHT = 480;
const int SMALLCHAR_WIDTH = 8;
const int SMALLCHAR_HEIGHT = 16;
const int BIGCHAR_WIDTH = 16;
const int BIGCHAR_HEIGHT = 16;

enum SShotFormat_t { FORMAT_NONE = -1,
					 FORMAT_TGA = 0,
					 FORMAT_BMP = 1,
					 FORMAT_PNG = 2,
					 FORMAT_JPEG = 3 };

class zxRenderSystem {
public:
	virtual ~zxRenderSystem() {}

	virtual void Init() {}
	virtual void Shutdown() {}
	virtual void InitOpenGL() {}
	virtual void ShutdownOpenGL() {}
	virtual bool IsOpenGLRunning() const = 0;
	virtual bool IsFullScreen() const { return false; }
	// The drawable size in pixels, and the window's in the windowing system's units.
	virtual int GetScreenWidth() const { return SCREEN_WIDTH; }
	virtual int GetScreenHeight() const { return SCREEN_HEIGHT; }
	virtual int GetWindowsWidth() const { return 0; }
	virtual int GetWindowsHeight() const { return 0; }

	virtual zxRenderWorld *AllocRenderWorld() { return nullptr; }
	virtual void FreeRenderWorld(zxRenderWorld *rw) {}

	virtual void BeginLevelLoad() {}
	virtual void EndLevelLoad() {}

	virtual bool RegisterFont(const char *fontName, fontInfoEx_t &font) { return false; }

	// 2D drawing on the 640 x 480 virtual screen in the current colour.
	virtual void SetColor(const zxVec4 &rgba) {}
	virtual void SetColor4(float r, float g, float b, float a) {}
	virtual void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
								const zxMaterial *material) {}
	virtual void DrawStretchPic(const zxDrawVert *verts, const glIndex_t *indexes, int vertCount, int indexCount,
								const zxMaterial *material, bool clip = true, float min_x = 0.0f, float min_y = 0.0f,
								float max_x = 640.0f, float max_y = 0.0f) {}
	virtual void DrawStretchTri(const zxVec2 &p1, const zxVec2 &p2, const zxVec2 &p3, const zxVec2 &t1,
								const zxVec2 &t2, const zxVec2 &t3, const zxMaterial *material) {}
	virtual void GlobalToNormalizedDeviceCoordinates(const zxVec3 &global, zxVec3 &ndc) {}
	virtual void GetGLSettings(int &width, int &height) {}
	virtual void PrintMemInfo(MemInfo_t *mi) {}

	// One 8 x 16 glyph; nothing for a space or below y -16.
	virtual void DrawSmallChar(int x, int y, int ch, const zxMaterial *material) {}
	// A caret and a character other than NUL and space switch the colour unless forceColor;
	// maxChars below 1 is no limit; the colour is white afterwards.
	virtual void DrawSmallStringExt(int x, int y, const char *string, const zxVec4 &setColor, bool forceColor,
									bool shadow, int maxChars, const zxMaterial *material) {}
	virtual void DrawBigChar(int x, int y, int ch, const zxMaterial *material) {}
	virtual void DrawBigStringExt(int x, int y, const char *string, const zxVec4 &setColor, bool forceColor,
								  bool shadow, int maxChars, const zxMaterial *material) {}

	virtual void SetEntireSceneMaterial(zxMaterial *material) {}
	virtual bool IsScopeView() { return false; }
	virtual void SetScopeView(bool view) {}
	virtual bool IsShuttleView() { return false; }
	virtual void SetShuttleView(bool view) {}
	virtual bool SupportsFragmentPrograms() { return false; }
	virtual int VideoCardNumber() { return 0; }

	virtual void WriteDemoPics() {}
	virtual void DrawDemoPics() {}

	// Bracket one drawn frame; the timing outputs may be null.
	virtual void BeginFrame(int windowWidth, int windowHeight) {}
	virtual void EndFrame(int *frontEndMsec, int *backEndMsec) {}

	virtual void TakeScreenshot(int width, int height, const char *fileName, int blends, renderView_t *ref,
								SShotFormat_t format = FORMAT_NONE) {}

	// Renders into the bottom-left corner of the window until UnCrop.
	virtual void CropRenderSize(int width, int height, bool makePowerOfTwo = false, bool forceDimensions = false) {}
	virtual void CaptureRenderToImage(const char *imageName) {}
	virtual void CaptureRenderToFile(const char *fileName, bool fixAlpha = false) {}
	virtual void UnCrop() {}
	// False when no image has the name.
	virtual bool UploadImage(const char *imageName, const byte *data, int width, int height) { return false; }

	virtual void LogViewRender(const renderView_t *view) {}
};

extern zxRenderSystem *renderSystem;

// Points renderSystem and globalImages at the renderer's objects and gives the declaration
// manager the renderer's material class; called by the composition root of each program
// that links the renderer, before the engine starts (see framework/Services.h).
void R_InstallServices();
// The size of an r_mode value (-1: the custom size); false for a mode the renderer does not
// know. Set by R_InstallServices, null without a renderer.
extern bool (*renderModeInfo)(int *width, int *height, int mode);

// The video modes for a menu choice: labels ("640x480;...") and their r_mode values, with
// a leading custom entry when addCustom is set.
zxStr R_GetVidModeListString(bool addCustom);
zxStr R_GetVidModeValsString(bool addCustom);

// The OpenGL configuration: what the window layer opened and what the implementation
// offers. Zero until OpenGL starts.
struct glconfig_t {
	const char *renderer_string;
	const char *vendor_string;
	const char *version_string;
	const char *extensions_string; // blank-separated names

	float glVersion; // the number the version string starts with
	int maxTextureSize;
	int maxTextureUnits; // at most 8
	int maxTextureCoords;
	int maxTextureImageUnits;
	float maxTextureAnisotropy; // 1 without anisotropic filtering

	int colorBits; // red + green + blue
	int alphabits;
	int depthBits;
	int stencilBits;

	bool multitextureAvailable;
	bool textureCompressionAvailable; // S3TC
	bool bptcTextureCompressionAvailable;
	bool anisotropicAvailable;
	bool textureLODBiasAvailable;
	bool textureEnvAddAvailable;
	bool textureEnvCombineAvailable;
	bool cubeMapAvailable;
	bool envDot3Available;
	bool texture3DAvailable;
	bool sharedTexturePaletteAvailable;
	bool ARBVertexBufferObjectAvailable;
	bool ARBVertexProgramAvailable;
	bool ARBFragmentProgramAvailable;
	bool twoSidedStencilAvailable;
	bool textureNonPowerOfTwoAvailable;
	bool depthBoundsTestAvailable;
	bool glDebugOutputAvailable; // the extension in a debug context

	int vidWidth; // drawable size in physical pixels
	int vidHeight;
	int displayFrequency; // 0: unknown
	bool isFullscreen;
	bool isInitialized; // OpenGL runs: frames are drawn
	bool shouldFillWindowAlpha;
	bool isWayland;
	bool haveDebugContext;
	float winWidth; // window size in window coordinates
	float winHeight;
};

extern glconfig_t glConfig;

#endif
