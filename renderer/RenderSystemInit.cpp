// The render system's settings that the frame, the views and the surfaces read, and the
// part of its start-up and shutdown they need.

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "renderer/GuiModel.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/Events.h"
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
zxCVar r_useIndexBuffers("r_useIndexBuffers", "0", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
						 "use ARB_vertex_buffer_object for indexes", 0, 1, zxCmdSystem::ArgCompletion_Integer<0, 1>);

zxCVar r_useStateCaching("r_useStateCaching", "1", CVAR_RENDERER | CVAR_BOOL,
						 "skip OpenGL state changes already in force");
zxCVar r_showImages("r_showImages", "0", CVAR_RENDERER | CVAR_INTEGER,
					 "1 = show all images instead of rendering, 2 = show in proportional size", 0, 2,
					 zxCmdSystem::ArgCompletion_Integer<0, 2>);
zxCVar r_finish("r_finish", "0", CVAR_RENDERER | CVAR_BOOL, "wait for OpenGL to finish each frame");
zxCVar r_skipCopyTexture("r_skipCopyTexture", "0", CVAR_RENDERER | CVAR_BOOL, "skip the copies of the frame into images");
zxCVar r_clear("r_clear", "2", CVAR_RENDERER, "force screen clear every frame, 1 = purple, 2 = black, 'r g b' = custom");
zxCVar r_singleArea("r_singleArea", "0", CVAR_RENDERER | CVAR_BOOL, "draw only the area the view is in");
zxCVar r_showOverDraw("r_showOverDraw", "0", CVAR_RENDERER | CVAR_INTEGER,
					  "1 = geometry overdraw, 2 = light interaction overdraw, 3 = geometry and light interaction overdraw",
					  0, 3, zxCmdSystem::ArgCompletion_Integer<0, 3>);
zxCVar r_debugRenderToTexture("r_debugRenderToTexture", "0", CVAR_RENDERER | CVAR_INTEGER, "");
zxCVar r_skipRender("r_skipRender", "0", CVAR_RENDERER | CVAR_BOOL, "draw no 3D views, only 2D");
zxCVar r_skipRenderContext("r_skipRenderContext", "0", CVAR_RENDERER | CVAR_BOOL,
						   "draw 3D views with the OpenGL context released");
zxCVar r_lightScale("r_lightScale", "2", CVAR_RENDERER | CVAR_FLOAT, "all light intensities are multiplied by this");
zxCVar r_skipAmbient("r_skipAmbient", "0", CVAR_RENDERER | CVAR_BOOL, "skip the material passes of 3D views");
zxCVar r_skipPostProcess("r_skipPostProcess", "0", CVAR_RENDERER | CVAR_BOOL, "skip post-process materials");
zxCVar r_skipNewAmbient("r_skipNewAmbient", "0", CVAR_RENDERER | CVAR_BOOL | CVAR_ARCHIVE,
						"bypasses all vertex/fragment program ambient drawing");
zxCVar r_offsetfactor("r_offsetfactor", "0", CVAR_RENDERER | CVAR_FLOAT, "polygon offset parameter");
zxCVar r_offsetunits("r_offsetunits", "-600", CVAR_RENDERER | CVAR_FLOAT, "polygon offset parameter");
zxCVar r_singleTriangle("r_singleTriangle", "0", CVAR_RENDERER | CVAR_BOOL, "draw one triangle of each surface");
zxCVar r_skipDynamicTextures("r_skipDynamicTextures", "0", CVAR_RENDERER | CVAR_BOOL, "show the default image in place of videos");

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
}

void zxRenderSystemLocal::Shutdown() {
	ShutdownOpenGL();
	R_ShutdownFrameData();
	R_ShutdownTriSurfData();
	delete guiModel;
	delete demoGuiModel;
	globalImages->Shutdown();
	worlds.DeleteContents(true);
	Clear();
}

// Until the OpenGL start-up exists: a 640 x 480 window, never in the dedicated server,
// with the OpenGL entry points the back end and the vertex cache call.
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
	const qglPointerSource_t source = reinterpret_cast<qglPointerSource_t>(GLimp_ExtensionPointer);
	const char *missing = QGL_FetchCore(source);
	if (missing != nullptr) {
		common->FatalError("Unable to initialize OpenGL (%s)", missing);
	}
	for (const char *name : { "glActiveTextureARB", "glClientActiveTextureARB", "glBindBufferARB", "glGenBuffersARB",
							  "glBufferDataARB", "glBufferSubDataARB", "glDeleteBuffersARB",
							  "glProgramEnvParameter4fvARB" }) {
		QGL_FetchExtension(source, name);
	}
	if (qglActiveTextureARB == nullptr || qglBindBufferARB == nullptr) {
		common->FatalError("Unable to initialize OpenGL (multitexture and vertex buffer objects needed)");
	}
	glConfig.multitextureAvailable = true;
	glConfig.ARBVertexBufferObjectAvailable = true;
	qglGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &glConfig.maxTextureUnits);
	if (glConfig.maxTextureUnits > MAX_MULTITEXTURE_UNITS) {
		glConfig.maxTextureUnits = MAX_MULTITEXTURE_UNITS;
	}
	glConfig.maxTextureImageUnits = glConfig.maxTextureUnits;
	Sys_InitInput();
	R_InitFrameData();
	glConfig.isInitialized = true;
	vertexCache.Init();
#endif
}

void zxRenderSystemLocal::ShutdownOpenGL() {
	R_ShutdownFrameData();
	if (glConfig.isInitialized && qglGenBuffersARB != nullptr) {
		vertexCache.Shutdown();
		cmdSystem->RemoveCommand("listVertexCache");
#if !defined(NORV_DEDICATED)
		Sys_ShutdownInput();
		GLimp_Shutdown();
#endif
		QGL_Clear();
	}
	glConfig.isInitialized = false;
}
