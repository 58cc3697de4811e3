// The render system's settings that the frame, the views and the surfaces read, and the
// part of its start-up and shutdown they need.

#include <cstdlib>
#include <cstring>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "renderer/RenderLocal.h"
#include "sys/Events.h"
#include "renderer/qgl.h"
#include "sys/GLimp.h"

// [SECTION] Settings

zxCVar r_useCulling("r_useCulling", "2", CVAR_RENDERER | CVAR_INTEGER, "0 = none, 1 = sphere, 2 = sphere + box", 0, 2,
					zxCmdSystem::ArgCompletion_Integer<0, 2>);
zxCVar r_znear("r_znear", "3", CVAR_RENDERER | CVAR_FLOAT, "near Z clip plane distance", 0.001f, 200.0f);
zxCVar r_jitter("r_jitter", "0", CVAR_RENDERER | CVAR_BOOL, "randomly subpixel jitter the projection matrix");
zxCVar r_useDepthBoundsTest("r_useDepthBoundsTest", "1", CVAR_RENDERER | CVAR_BOOL,
							"use depth bounds test to reduce shadow fill");
zxCVar r_useFrustumFarDistance("r_useFrustumFarDistance", "0", CVAR_RENDERER | CVAR_FLOAT,
							   "if != 0 force the view frustum far distance to this distance");
zxCVar r_subviewOnly("r_subviewOnly", "0", CVAR_RENDERER | CVAR_BOOL, "1 = don't render main view, allowing subviews to be debugged");
zxCVar r_showSurfaces("r_showSurfaces", "0", CVAR_RENDERER | CVAR_BOOL, "report surface/light/shadow counts");
zxCVar r_skipBackEnd("r_skipBackEnd", "0", CVAR_RENDERER | CVAR_BOOL, "don't draw anything");
zxCVar r_lockSurfaces("r_lockSurfaces", "0", CVAR_RENDERER | CVAR_BOOL,
					  "allow moving the view point without changing the composition of the scene, including culling");
zxCVar r_useScissor("r_useScissor", "1", CVAR_RENDERER | CVAR_BOOL, "scissor clip as portals and lights are processed");
zxCVar r_screenFraction("r_screenFraction", "100", CVAR_RENDERER | CVAR_INTEGER,
						"for testing fill rate, the resolution of the entire screen can be changed");
zxCVar r_frontBuffer("r_frontBuffer", "0", CVAR_RENDERER | CVAR_BOOL, "draw to front buffer for debugging");
zxCVar r_showPrimitives("r_showPrimitives", "0", CVAR_RENDERER | CVAR_INTEGER, "report drawsurf/index/vertex counts");
zxCVar r_showDynamic("r_showDynamic", "0", CVAR_RENDERER | CVAR_BOOL, "report stats on dynamic surface generation");
zxCVar r_showCull("r_showCull", "0", CVAR_RENDERER | CVAR_BOOL, "report sphere and box culling stats");
zxCVar r_showAlloc("r_showAlloc", "0", CVAR_RENDERER | CVAR_BOOL, "report alloc/free counts");
zxCVar r_showInteractions("r_showInteractions", "0", CVAR_RENDERER | CVAR_BOOL,
						  "report interaction generation activity");
zxCVar r_showDefs("r_showDefs", "0", CVAR_RENDERER | CVAR_BOOL, "report the number of modeDefs and lightDefs in view");
zxCVar r_showUpdates("r_showUpdates", "0", CVAR_RENDERER | CVAR_BOOL, "report entity and light updates and ref counts");
zxCVar r_showMemory("r_showMemory", "0", CVAR_RENDERER | CVAR_BOOL, "print frame memory utilization");
zxCVar r_showLightScale("r_showLightScale", "0", CVAR_RENDERER | CVAR_BOOL, "report the scale factor applied to lighting");
zxCVar r_showDemo("r_showDemo", "0", CVAR_RENDERER | CVAR_BOOL, "report reads and writes to the demo file");
zxCVar r_gamma("r_gamma", "1", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_FLOAT, "changes gamma tables", 0.5f, 3.0f);
zxCVar r_brightness("r_brightness", "1", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_FLOAT, "changes gamma tables", 0.5f, 2.0f);
zxCVar r_gammaInShader("r_gammaInShader", "1", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_NEW | CVAR_BOOL,
					   "Set gamma and brightness in shaders instead using hardware gamma");
zxCVar r_swapInterval("r_swapInterval", "1", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
					  "changes the GL swap interval");
zxCVar r_windowResizable("r_windowResizable", "1", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_NEW | CVAR_BOOL,
						 "Allow resizing (and maximizing) the window (needs SDL2; with 2.0.5 or newer it's applied "
						 "immediately)");

// [SECTION] Start-up and shutdown

void zxRenderSystemLocal::Init() {
	R_InitTriSurfData();
	guiModel = new zxGuiModel;
	guiModel->Clear();
	demoGuiModel = new zxGuiModel;
	demoGuiModel->Clear();
	ambientLightVector.Set(0.5f, 0.5f - 0.385f, 0.8925f, 1.0f);
	memset(&identitySpace, 0, sizeof(identitySpace));
	identitySpace.modelMatrix[0] = 1.0f;
	identitySpace.modelMatrix[5] = 1.0f;
	identitySpace.modelMatrix[10] = 1.0f;
	globalImages->Init();
}

void zxRenderSystemLocal::Shutdown() {
	globalImages->PurgeAllImages();
	ShutdownOpenGL();
	R_ShutdownFrameData();
	R_ShutdownTriSurfData();
	delete guiModel;
	delete demoGuiModel;
	globalImages->Shutdown();
	worlds.DeleteContents(true);
	Clear();
}

// Until the OpenGL start-up exists: the entry points and what the implementation offers,
// enough for the images to be uploaded for real.
#if !defined(NORV_DEDICATED)
namespace {

qglProc_t WindowEntryPoint(const char *name) {
	return reinterpret_cast<qglProc_t>(GLimp_ExtensionPointer(name));
}

bool HasExtension(const char *extensions, const char *name) {
	const size_t length = strlen(name);
	for (const char *p = extensions; p != nullptr && (p = strstr(p, name)) != nullptr; p += length) {
		const bool starts = p == extensions || p[-1] == ' ';
		if (starts && (p[length] == ' ' || p[length] == '\0')) {
			return true;
		}
	}
	return false;
}

void R_InitOpenGLStandIn() {
	if (const char *missing = QGL_FetchCore(WindowEntryPoint)) {
		common->FatalError("OpenGL entry point %s not found", missing);
	}
#define NORV_FETCH_EXTENSION(name, type) QGL_FetchExtension(WindowEntryPoint, #name);
	NORV_QGL_EXTENSIONS(NORV_FETCH_EXTENSION)
#undef NORV_FETCH_EXTENSION
	glConfig.renderer_string = reinterpret_cast<const char *>(qglGetString(GL_RENDERER));
	glConfig.vendor_string = reinterpret_cast<const char *>(qglGetString(GL_VENDOR));
	glConfig.version_string = reinterpret_cast<const char *>(qglGetString(GL_VERSION));
	glConfig.extensions_string = reinterpret_cast<const char *>(qglGetString(GL_EXTENSIONS));
	const char *ext = glConfig.extensions_string != nullptr ? glConfig.extensions_string : "";
	glConfig.glVersion = glConfig.version_string != nullptr ? static_cast<float>(atof(glConfig.version_string)) : 0;

	GLint value = 0;
	qglGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
	glConfig.maxTextureSize = value;
	value = 1;
	qglGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &value);
	glConfig.maxTextureUnits = value < MAX_MULTITEXTURE_UNITS ? value : MAX_MULTITEXTURE_UNITS;
	glConfig.multitextureAvailable = HasExtension(ext, "GL_ARB_multitexture") && qglActiveTextureARB != nullptr;
	glConfig.textureCompressionAvailable = HasExtension(ext, "GL_EXT_texture_compression_s3tc") &&
										   qglCompressedTexImage2DARB != nullptr &&
										   qglGetCompressedTexImageARB != nullptr;
	glConfig.bptcTextureCompressionAvailable =
		glConfig.textureCompressionAvailable && HasExtension(ext, "GL_ARB_texture_compression_bptc");
	glConfig.anisotropicAvailable = HasExtension(ext, "GL_EXT_texture_filter_anisotropic");
	glConfig.maxTextureAnisotropy = 1.0f;
	if (glConfig.anisotropicAvailable) {
		qglGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &glConfig.maxTextureAnisotropy);
	}
	glConfig.textureLODBiasAvailable = HasExtension(ext, "GL_EXT_texture_lod_bias");
	glConfig.cubeMapAvailable = HasExtension(ext, "GL_ARB_texture_cube_map");
	glConfig.texture3DAvailable = qglTexImage3D != nullptr;
	glConfig.sharedTexturePaletteAvailable =
		HasExtension(ext, "GL_EXT_shared_texture_palette") && qglColorTableEXT != nullptr;
	glConfig.ARBVertexProgramAvailable = HasExtension(ext, "GL_ARB_vertex_program");
	glConfig.ARBFragmentProgramAvailable = HasExtension(ext, "GL_ARB_fragment_program");
	for (tmu_t &unit : backEnd.glState.tmu) {
		unit.current2DMap = unit.current3DMap = unit.currentCubeMap = -1;
		unit.textureType = TT_DISABLED;
	}
	backEnd.glState.currenttmu = 0;
}

} // namespace
#endif

// Until the OpenGL start-up exists: a 640 x 480 window, never in the dedicated server,
// which the back end's stand-in clears to black each frame and swaps.
void zxRenderSystemLocal::InitOpenGL() {
#if !defined(NORV_DEDICATED)
	if (glConfig.isInitialized) {
		return;
	}
	glimpParms_t parms = {};
	parms.width = SCREEN_WIDTH;
	parms.height = SCREEN_HEIGHT;
	parms.fullScreen = false;
	if (!GLimp_Init(parms)) {
		common->FatalError("Unable to initialize OpenGL");
	}
	backEndWindowOpen = true;
	R_InitOpenGLStandIn();
	Sys_InitInput();
	R_InitFrameData();
	glConfig.isInitialized = true;
	globalImages->ReloadAllImages();
#endif
}

void zxRenderSystemLocal::ShutdownOpenGL() {
	R_ShutdownFrameData();
	if (backEndWindowOpen) {
		Sys_ShutdownInput();
		GLimp_Shutdown();
		QGL_Clear();
		backEndWindowOpen = false;
	}
	glConfig.isInitialized = false;
}
