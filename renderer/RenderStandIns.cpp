// The smallest forms of the renderer's parts not built yet; see the stand-in section of
// RenderLocal.h for what replaces each.

#include <cstring>

#include "framework/Common.h"
#include "framework/StandIns.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/Events.h"
#include "sys/GLimp.h"

// [SECTION] GUI model

void zxGuiModel::Clear() {
	calls.push_back(call_t{ call_t::CLEAR, 0, 0, 0, 0, 0, 0, 0, 0, zxVec4(0, 0, 0, 0), nullptr });
}

void zxGuiModel::EmitFullScreen() {
	calls.push_back(call_t{ call_t::EMIT_FULL_SCREEN, 0, 0, 0, 0, 0, 0, 0, 0, zxVec4(0, 0, 0, 0), nullptr });
}

void zxGuiModel::SetColor(float r, float g, float b, float a) {
	calls.push_back(call_t{ call_t::SET_COLOR, 0, 0, 0, 0, 0, 0, 0, 0, zxVec4(r, g, b, a), nullptr });
}

void zxGuiModel::DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
								const zxMaterial *material) {
	calls.push_back(call_t{ call_t::STRETCH_PIC, x, y, w, h, s1, t1, s2, t2, zxVec4(0, 0, 0, 0), material });
}

void zxGuiModel::DrawStretchPic(const zxDrawVert *verts, const glIndex_t *indexes, int vertCount, int indexCount,
								const zxMaterial *material, bool clip, float minX, float minY, float maxX,
								float maxY) {
	calls.push_back(call_t{ call_t::MESH, minX, minY, maxX - minX, maxY - minY, 0, 0, 0, 0, zxVec4(0, 0, 0, 0),
							material });
}

void zxGuiModel::DrawStretchTri(const zxVec2 &p1, const zxVec2 &p2, const zxVec2 &p3, const zxVec2 &t1,
								const zxVec2 &t2, const zxVec2 &t3, const zxMaterial *material) {
	calls.push_back(call_t{ call_t::STRETCH_TRI, p1.x, p1.y, 0, 0, t1.x, t1.y, 0, 0, zxVec4(0, 0, 0, 0), material });
}

// [SECTION] Back end

backEndState_t backEnd;
std::vector<backEndRun_t> backEndRuns;
bool backEndWindowOpen = false;

void GL_SelectTexture(int unit) {
	if (backEnd.glState.currenttmu == unit) {
		return;
	}
	if (unit < 0 || (unit >= glConfig.maxTextureUnits && unit >= glConfig.maxTextureImageUnits)) {
		common->Warning("GL_SelectTexture: unit = %i", unit);
		return;
	}
	// Without OpenGL running only the cache follows.
	if (qglActiveTextureARB != nullptr && qglClientActiveTextureARB != nullptr) {
		qglActiveTextureARB(GL_TEXTURE0_ARB + unit);
		qglClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
	}
	backEnd.glState.currenttmu = unit;
}

namespace {

// Looked up through the window layer: the renderer's own loader comes with OpenGL start-up.
template<class fn_t>
fn_t GLEntry(const char *name) {
	return reinterpret_cast<fn_t>(GLimp_ExtensionPointer(name));
}

// Without a back end the frame is black.
void ClearBuffer() {
	typedef void (*clearColor_t)(float, float, float, float);
	typedef void (*clear_t)(unsigned int);
	static const clearColor_t clearColor = GLEntry<clearColor_t>("glClearColor");
	static const clear_t clear = GLEntry<clear_t>("glClear");
	if (clearColor != nullptr && clear != nullptr) {
		const unsigned int GL_COLOR_BUFFER_BIT_VALUE = 0x00004000;
		clearColor(0.0f, 0.0f, 0.0f, 1.0f);
		clear(GL_COLOR_BUFFER_BIT_VALUE);
	}
}

} // namespace

void RB_ExecuteBackEndCommands(const emptyCommand_t *cmds) {
	globalImages->CompleteBackgroundImageLoads();
	if (backEndWindowOpen) {
		for (const renderCommand_t *cmd = &cmds->commandId; cmd != nullptr;
			 cmd = reinterpret_cast<const emptyCommand_t *>(cmd)->next) {
			if (*cmd == RC_SET_BUFFER) {
				ClearBuffer();
			} else if (*cmd == RC_SWAP_BUFFERS) {
				GLimp_SwapBuffers();
			}
		}
		return;
	}
	backEndRun_t run;
	for (const renderCommand_t *cmd = &cmds->commandId; cmd != nullptr;
		 cmd = reinterpret_cast<const emptyCommand_t *>(cmd)->next) {
		run.commands.push_back(*cmd);
		switch (*cmd) {
		case RC_SET_BUFFER: run.buffers.push_back(reinterpret_cast<const setBufferCommand_t *>(cmd)->buffer); break;
		case RC_DRAW_VIEW: run.views.push_back(reinterpret_cast<const drawSurfsCommand_t *>(cmd)->viewDef); break;
		case RC_COPY_RENDER: run.copies.push_back(*reinterpret_cast<const copyRenderCommand_t *>(cmd)); break;
		default: break;
		}
	}
	backEndRuns.push_back(run);
}

void RB_ReadCropPixels(int x, int y, int width, int height, byte *rgb) {
	memset(rgb, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
	if (!backEndWindowOpen) {
		return;
	}
	typedef void (*readBuffer_t)(unsigned int);
	typedef void (*pixelStore_t)(unsigned int, int);
	typedef void (*readPixels_t)(int, int, int, int, unsigned int, unsigned int, void *);
	static const readBuffer_t readBuffer = GLEntry<readBuffer_t>("glReadBuffer");
	static const pixelStore_t pixelStore = GLEntry<pixelStore_t>("glPixelStorei");
	static const readPixels_t readPixels = GLEntry<readPixels_t>("glReadPixels");
	if (readBuffer == nullptr || pixelStore == nullptr || readPixels == nullptr) {
		return;
	}
	const unsigned int GL_PACK_ALIGNMENT_VALUE = 0x0D05, GL_RGB_VALUE = 0x1907, GL_UNSIGNED_BYTE_VALUE = 0x1401;
	readBuffer(GL_BACK);
	pixelStore(GL_PACK_ALIGNMENT_VALUE, 1); // rows tightly packed
	readPixels(x, y, width, height, GL_RGB_VALUE, GL_UNSIGNED_BYTE_VALUE, rgb);
}

// [SECTION] Vertex cache

zxVertexCache vertexCache;

void zxVertexCache::Free(vertCache_t *buffer) {
	numFrees++;
}

void zxVertexCache::EndFrame() {
	numEndFrames++;
}

void zxVertexCache::Init() {
	StandInCalls_Record("vertexCache.Init");
}

void zxVertexCache::PurgeAll() {
	StandInCalls_Record("vertexCache.PurgeAll");
}

void zxVertexCache::Shutdown() {
	StandInCalls_Record("vertexCache.Shutdown");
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

void RB_ShowImages() {
	StandInCalls_Record("RB_ShowImages");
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
