// The smallest forms of the renderer's parts not built yet; see the stand-in section of
// RenderLocal.h for what replaces each.

#include <cstring>

#include "framework/Common.h"
#include "renderer/RenderLocal.h"

// [SECTION] OpenGL configuration flag

bool glConfigIsInitialized = false;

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

void RB_ExecuteBackEndCommands(const emptyCommand_t *cmds) {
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
}

// [SECTION] Vertex cache

zxVertexCache vertexCache;

void zxVertexCache::Free(vertCache_t *buffer) {
	numFrees++;
}

void zxVertexCache::EndFrame() {
	numEndFrames++;
}

// [SECTION] Image manager

namespace {
zxImageManager imageManager;
}
zxImageManager *globalImages = &imageManager;

zxImageManager::~zxImageManager() {
	Shutdown();
}

void zxImageManager::Shutdown() {
	images.DeleteContents(true);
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

// [SECTION] Colour mappings, programs and GL errors

void R_SetColorMappings() {
}

void R_ReloadARBPrograms_f(const zxCmdArgs &args) {
}

void GL_CheckErrors() {
}
