// The smallest forms of the renderer's parts not built yet; see the stand-in section of
// RenderLocal.h for what replaces each.

#include <cstring>

#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "zxlib/Lexer.h"

// [SECTION] Surface deforms and GUI surfaces

void R_DeformDrawSurf(drawSurf_t *drawSurf) {
}

void R_RenderGuiSurf(zxUserInterface *gui, drawSurf_t *drawSurf) {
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

// The identifier of the compiled map files this world reads.
static const char *const PROC_FILE_ID = "mapProcFile003";

bool zxRenderWorldLocal::InitFromMap(const char *mapName) {
	if (!mapName || !mapName[0] || !fileSystem) {
		return false;
	}
	zxStr name = mapName;
	name.StripFileExtension();
	name.SetFileExtension(".proc");
	void *buffer = nullptr;
	const int length = fileSystem->ReadFile(name.c_str(), &buffer);
	if (length < 0) {
		return false;
	}
	zxLexer src(static_cast<const char *>(buffer), length, name.c_str(), LEXFL_NOSTRINGCONCAT | LEXFL_NOFATALERRORS);
	zxToken token;
	const bool loaded = src.ReadToken(&token) && token.Icmp(PROC_FILE_ID) == 0;
	fileSystem->FreeFile(buffer);
	if (!loaded) {
		common->Warning("%s doesn't have %s identifier", name.c_str(), PROC_FILE_ID);
	}
	return loaded;
}

void zxRenderWorldLocal::GenerateAllInteractions() {
	StandInCalls_Record("GenerateAllInteractions");
}

void zxRenderWorldLocal::RenderScene(const renderView_t *renderView) {
	StandInCalls_Record(va("RenderScene %g %g %g fov %g", renderView->vieworg.x, renderView->vieworg.y,
						   renderView->vieworg.z, renderView->fov_x));
}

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

void R_CheckForEntityDefsUsingModel(zxRenderModel *model) {
}

void R_ReCreateWorldReferences() {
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
