// The render system's frame: opening and closing it, the command chain the back end runs
// at its end, 2D drawing into the GUI model, the crop stack, captures, and the list of
// render worlds.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "framework/DemoFile.h"
#include "framework/EventLoop.h"
#include "framework/Session.h"
#include "renderer/Image.h"
#include "renderer/GuiModel.h"
#include "renderer/ModelManagerLocal.h"
#include "renderer/RenderLocal.h"
#include "sys/GLimp.h"
#include "sys/ImGuiHooks.h"
#include "zxlib/Str.h"

// Front-end calls are gathered into a chain of commands in frame memory, which the back end runs
// when the frame ends or when pixels must be read back early. BeginFrame sets the frame's size and
// base crop and queues the first command. 2D calls then collect in guiModel, which is emitted into
// the chain whenever the crop changes, a capture is taken or the frame ends. EndFrame queues the
// swap, issues the chain and puts the saved size back. The shared state is tr, frameData, backEnd
// and glConfig, and while a demo is being recorded the crop, capture and frame-end steps also
// write records into it.
zxRenderSystemLocal tr;

// Has to run before anything goes through these pointers. The same imageManager object serves both
// globalImages and imageBuildList, so both see one set of images.
void R_InstallServices() {
	renderSystem = &tr;
	globalImages = &imageManager;
	imageBuildList = &imageManager;
	renderModelManager = &localModelManager;
	R_InstallMaterialType();
	imguiSelectTexture = GL_SelectTexture;
	renderModeInfo = R_GetModeInfo;
	R_LevelShotTexture = [](const char *path) -> unsigned int {
		zxImage *image = globalImages->ImageFromFile(path, TF_DEFAULT, true, TR_CLAMP, TD_DEFAULT, CF_2D);
		// Three outcomes count as no picture: no image, the default image standing in, or a
		// texture that is not loaded. The caller gets 0 for each and need not know the image
		// system's own markers.
		if (image == nullptr || image == globalImages->defaultImage || image->texnum == zxImage::TEXTURE_NOT_LOADED) {
			return 0;
		}
		return image->texnum;
	};
}

// [SECTION] Command chain

void *R_GetCommandBuffer(int bytes) {
	// The size must cover at least the fields of emptyCommand_t, as the link is written through
	// that type. The command is already in the chain when it is returned, with its commandId not
	// yet set, so the caller must fill it in before the chain is issued.
	emptyCommand_t *cmd = static_cast<emptyCommand_t *>(R_FrameAlloc(bytes));
	cmd->next = nullptr;
	// The link points at the next command's commandId, which lets commands of different types
	// share one chain: the id is read first and tells which struct it belongs to. There is no null
	// test on cmdTail, so R_ClearCommandChain must have run on this frameData first.
	frameData->cmdTail->next = &cmd->commandId;
	frameData->cmdTail = cmd;
	return cmd;
}

// The chain starts with a RC_NOP placeholder. Appending therefore always has a tail to link from,
// and an empty chain is recognised by the head having no next.
void R_ClearCommandChain() {
	frameData->cmdHead = frameData->cmdTail = static_cast<emptyCommand_t *>(R_FrameAlloc(sizeof(emptyCommand_t)));
	frameData->cmdHead->commandId = RC_NOP;
	frameData->cmdHead->next = nullptr;
}

void R_AddDrawViewCmd(viewDef_t *parms) {
	drawSurfsCommand_t *cmd = static_cast<drawSurfsCommand_t *>(R_GetCommandBuffer(sizeof(*cmd)));
	cmd->commandId = RC_DRAW_VIEW;
	// Only the pointer is kept, so the view definition has to stay valid and unchanged until
	// R_IssueRenderCommands has run.
	cmd->viewDef = parms;
	tr.pc.c_numViews++;
	if (r_showSurfaces.GetBool()) {
		common->Printf("view:%p surfs:%i\n", static_cast<void *>(parms), parms->numDrawSurfs);
	}
}

void R_IssueRenderCommands() {
	if (frameData->cmdHead->next == nullptr) {
		return; // only the head: nothing to run
	}
	// These flags are copied once per issue, so every view in the chain is drawn with their values
	// as of now, not as of when the view was added.
	backEnd.scopeView = tr.scopeView;
	backEnd.shuttleView = tr.shuttleView;
	if (!r_skipBackEnd.GetBool()) {
		RB_ExecuteBackEndCommands(frameData->cmdHead);
	}
	// The chain is restarted even when r_skipBackEnd left it unexecuted; otherwise the skipped
	// commands would pile up and run later.
	R_ClearCommandChain();
}

namespace {

// Settings whose changes take effect once per frame.
void R_CheckCvars() {
	globalImages->CheckCvars();
	// Either setting rebuilds the same mappings, so both flags are cleared together and a change
	// to both costs one rebuild.
	if (r_gamma.IsModified() || r_brightness.IsModified()) {
		r_gamma.ClearModified();
		r_brightness.ClearModified();
		R_SetColorMappings();
	}
	// The programs are reloaded whichever way the setting went. After that only one side applies
	// gamma: the hardware gamma is reset when shaders take over, and the mappings are set again
	// when they hand it back.
	if (r_gammaInShader.IsModified()) {
		r_gammaInShader.ClearModified();
		zxCmdArgs noArgs;
		R_ReloadARBPrograms_f(noArgs);
		if (r_gammaInShader.GetBool()) {
			common->Printf("Will apply r_gamma and r_brightness in shaders\n");
			GLimp_ResetGamma();
		} else {
			common->Printf("Will apply r_gamma and r_brightness in hardware (possibly on all screens)\n");
			R_SetColorMappings();
		}
	}
	if (r_swapInterval.IsModified()) {
		GLimp_SetSwapInterval(r_swapInterval.GetInteger());
		r_swapInterval.ClearModified();
	}
	if (r_windowResizable.IsModified()) {
		GLimp_SetWindowResizable(r_windowResizable.GetBool());
		r_windowResizable.ClearModified();
	}
}

// The frame's statistics lines, each under its own setting.
void R_PrintFrameStatistics() {
	// Front-end and back-end counters are kept in separate structs, and EndFrame zeroes both right
	// after this call, so the lines must be printed before that.
	const performanceCounters_t &pc = tr.pc;
	const backEndCounters_t &bc = backEnd.pc;
	const float imageMB = static_cast<float>(globalImages->SumOfUsedImages()) / (1024.0f * 1024.0f);
	if (r_showPrimitives.GetInteger() != 0) {
		if (r_showPrimitives.GetInteger() < 2) {
			// Index counts are divided by 3 to give triangles: 300 indexes print as 100 tris.
			// Shadow and draw counts are added for the totals.
			common->Printf("views:%i draws:%i tris:%i (shdw:%i) (vbo:%i) image:%5.1f MB\n", pc.c_numViews,
						   bc.c_shadowElements + bc.c_drawElements, (bc.c_shadowIndexes + bc.c_drawIndexes) / 3,
						   bc.c_shadowIndexes / 3, bc.c_vboIndexes / 3, imageMB);
		} else {
			// The paired figures are the total and what remains without the referenced part: 900
			// draw indexes of which 300 are referenced print as t:300/200.
			common->Printf("v:%i ds:%i t:%i/%i v:%i/%i st:%i sv:%i image:%5.1f MB\n", pc.c_numViews,
						   bc.c_shadowElements + bc.c_drawElements, bc.c_drawIndexes / 3,
						   (bc.c_drawIndexes - bc.c_drawRefIndexes) / 3, bc.c_drawVertexes,
						   bc.c_drawVertexes - bc.c_drawRefVertexes, bc.c_shadowIndexes / 3, bc.c_shadowVertexes,
						   imageMB);
		}
	}
	if (r_showDynamic.GetBool()) {
		common->Printf("callback:%i md5:%i dfrmVerts:%i dfrmTris:%i tangTris:%i guis:%i\n", pc.c_entityDefCallbacks,
					   pc.c_generateMd5, pc.c_deformedVerts, pc.c_deformedIndexes / 3, pc.c_tangentIndexes / 3,
					   pc.c_guiSurfs);
	}
	if (r_showCull.GetBool()) {
		common->Printf("%i sin %i sclip  %i sout %i bin %i bout\n", pc.c_sphere_cull_in, pc.c_sphere_cull_clip,
					   pc.c_sphere_cull_out, pc.c_box_cull_in, pc.c_box_cull_out);
	}
	if (r_showAlloc.GetBool()) {
		common->Printf("alloc:%i free:%i\n", pc.c_alloc, pc.c_free);
	}
	if (r_showInteractions.GetBool()) {
		common->Printf("createInteractions:%i createLightTris:%i createShadowVolumes:%i\n", pc.c_createInteractions,
					   pc.c_createLightTris, pc.c_createShadowVolumes);
	}
	if (r_showDefs.GetBool()) {
		common->Printf("viewEntities:%i  shadowEntities:%i  viewLights:%i\n", pc.c_visibleViewEntities,
					   pc.c_shadowViewEntities, pc.c_viewLights);
	}
	if (r_showUpdates.GetBool()) {
		common->Printf("entityUpdates:%i  entityRefs:%i  lightUpdates:%i  lightRefs:%i\n", pc.c_entityUpdates,
					   pc.c_entityReferences, pc.c_lightUpdates, pc.c_lightReferences);
	}
	if (r_showMemory.GetBool()) {
		const int count = R_CountFrameData();
		common->Printf("frameData: %i (%i)\n", count, frameData != nullptr ? frameData->memoryHighwater : 0);
	}
	if (r_showLightScale.GetBool()) {
		common->Printf("lightScale: %f\n", bc.maxLightValue);
	}
}

// The demo being recorded gets a render record of these ints.
void WriteRenderDemo(zxDemoFile *demo, int command) {
	// These two ints open a record; any payload is written by the caller straight after. A crop,
	// for instance, adds width, height and makePowerOfTwo, and a reader must take them in that
	// same order.
	demo->WriteInt(DS_RENDER);
	demo->WriteInt(command);
}

// Largest power of two not above value (value at least 1); 2^20 above 2^19.
int RoundDownToPowerOfTwo(int value) {
	// The first power that reaches the value decides. 256 meets 1 << 8 exactly and is returned as
	// it is; 600 passes 512, is exceeded by 1 << 10, and gives 1 << 9, or 512.
	for (int i = 0; i < 20; i++) {
		if ((1 << i) == value) {
			return value;
		}
		if ((1 << i) > value) {
			return 1 << (i - 1);
		}
	}
	return 1 << 20;
}

} // namespace

// [SECTION] The render system object

zxRenderSystemLocal::zxRenderSystemLocal() : backEndRendererMaxLight(999.0f) {
	worlds.SetGranularity(16);
	Clear();
}

zxRenderSystemLocal::~zxRenderSystemLocal() {
}

// Pointers such as guiModel and demoGuiModel are only set to null, not freed, so their owner must
// release them beforehand. The 2D calls use guiModel without a test, so it has to be assigned
// again before any drawing.
void zxRenderSystemLocal::Clear() {
	scopeView = false;
	shuttleView = false;
	lastRenderSkybox = -1;
	registered = false;
	takingScreenshot = false;
	frameCount = 0;
	viewCount = 0;
	staticAllocCount = 0;
	frameShaderTime = 0.0f;
	viewportOffset[0] = viewportOffset[1] = 0;
	tiledViewport[0] = tiledViewport[1] = 0;
	ambientLightVector.Zero();
	sortOffset = 0.0f;
	worlds.Clear();
	primaryWorld = nullptr;
	memset(&primaryRenderView, 0, sizeof(primaryRenderView));
	primaryView = nullptr;
	defaultMaterial = nullptr;
	testImage = nullptr;
	testVideo = nullptr;
	testVideoStartTime = 0.0f;
	ambientCubeImage = nullptr;
	viewDef = nullptr;
	memset(&pc, 0, sizeof(pc));
	memset(&lockSurfacesCmd, 0, sizeof(lockSurfacesCmd));
	memset(&lockSurfacesViewDef, 0, sizeof(lockSurfacesViewDef));
	memset(&lockSurfacesRealViewDef, 0, sizeof(lockSurfacesRealViewDef));
	memset(&identitySpace, 0, sizeof(identitySpace));
	stencilIncr = 0;
	stencilDecr = 0;
	memset(renderCrops, 0, sizeof(renderCrops));
	currentRenderCrop = 0;
	guiRecursionLevel = 0;
	guiModel = nullptr;
	demoGuiModel = nullptr;
	// origWidth and origHeight outlive a clear: a frame in progress restores them.
}

bool zxRenderSystemLocal::IsOpenGLRunning() const {
	return glConfig.isInitialized;
}

bool zxRenderSystemLocal::IsFullScreen() const {
	return glConfig.isFullscreen;
}

// Between BeginFrame and EndFrame this is the size the frame is drawn at, not the stored one,
// because BeginFrame overwrites vidWidth and EndFrame restores it. The height behaves the same
// way.
int zxRenderSystemLocal::GetScreenWidth() const {
	return glConfig.vidWidth;
}

int zxRenderSystemLocal::GetScreenHeight() const {
	return glConfig.vidHeight;
}

int zxRenderSystemLocal::GetWindowsWidth() const {
	return static_cast<int>(glConfig.winWidth);
}

int zxRenderSystemLocal::GetWindowsHeight() const {
	return static_cast<int>(glConfig.winHeight);
}

// The world stays in the list until it is handed to FreeRenderWorld, which is also what deletes
// it.
zxRenderWorld *zxRenderSystemLocal::AllocRenderWorld() {
	zxRenderWorldLocal *rw = new zxRenderWorldLocal;
	worlds.Append(rw);
	return rw;
}

void zxRenderSystemLocal::FreeRenderWorld(zxRenderWorld *rw) {
	// Every reference held here is dropped before the delete, so neither primaryWorld nor the list
	// is left pointing at a freed world. The cast below requires a world that came from
	// AllocRenderWorld.
	if (primaryWorld == rw) {
		primaryWorld = nullptr;
	}
	worlds.Remove(static_cast<zxRenderWorldLocal *>(rw));
	delete rw;
}

void zxRenderSystemLocal::SetColor(const zxVec4 &rgba) {
	guiModel->SetColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void zxRenderSystemLocal::SetColor4(float r, float g, float b, float a) {
	guiModel->SetColor(r, g, b, a);
}

void zxRenderSystemLocal::DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
										 const zxMaterial *material) {
	guiModel->DrawStretchPic(x, y, w, h, s1, t1, s2, t2, material);
}

void zxRenderSystemLocal::DrawStretchPic(const zxDrawVert *verts, const glIndex_t *indexes, int vertCount,
										 int indexCount, const zxMaterial *material, bool clip, float min_x,
										 float min_y, float max_x, float max_y) {
	guiModel->DrawStretchPic(verts, indexes, vertCount, indexCount, material, clip, min_x, min_y, max_x, max_y);
}

void zxRenderSystemLocal::DrawStretchTri(const zxVec2 &p1, const zxVec2 &p2, const zxVec2 &p3, const zxVec2 &t1,
										 const zxVec2 &t2, const zxVec2 &t3, const zxMaterial *material) {
	guiModel->DrawStretchTri(p1, p2, p3, t1, t2, t3, material);
}

void zxRenderSystemLocal::GlobalToNormalizedDeviceCoordinates(const zxVec3 &global, zxVec3 &ndc) {
	R_GlobalToNormalizedDeviceCoordinates(global, ndc);
}

void zxRenderSystemLocal::GetGLSettings(int &width, int &height) {
	width = glConfig.vidWidth;
	height = glConfig.vidHeight;
}

void zxRenderSystemLocal::PrintMemInfo(MemInfo_t *mi) {
	globalImages->PrintMemInfo(mi);
	renderModelManager->PrintMemInfo(mi);
}

// Records what guiModel holds at this moment, so it must be called before EmitAndClearGui empties
// the model. Without a demo being written it does nothing.
void zxRenderSystemLocal::WriteDemoPics() {
	zxDemoFile *demo = session->writeDemo;
	if (demo != nullptr) {
		WriteRenderDemo(demo, DC_GUI_MODEL);
		guiModel->WriteToDemo(demo);
	}
}

void zxRenderSystemLocal::DrawDemoPics() {
	// Played-back drawing has a model of its own, so it does not mix with what the running program
	// draws into guiModel. The model is not cleared here.
	demoGuiModel->EmitFullScreen();
}

// [SECTION] Characters

namespace {

// One glyph of the 16 x 16 character sheet in a cell of the given size.
void DrawCharCell(zxRenderSystemLocal &rs, int x, int y, int ch, int cellWidth, int cellHeight,
				  const zxMaterial *material) {
	// A char above 127 may arrive as a negative int; the mask brings it back to a sheet index, so
	// -23 becomes 233.
	ch &= 255;
	// Blanks need no quad, and a cell wholly above the top edge is dropped. Only the top is tested
	// here.
	if (ch == ' ' || y < -cellHeight) {
		return;
	}
	const float size = 0.0625f;
	// The high four bits choose the row and the low four the column, each a sixteenth of the
	// sheet. 'A' is 65, so row 4 and column 1 give t from 0.25 and s from 0.0625.
	const float frow = static_cast<float>(ch >> 4) * size;
	const float fcol = static_cast<float>(ch & 15) * size;
	rs.DrawStretchPic(static_cast<float>(x), static_cast<float>(y), static_cast<float>(cellWidth),
					  static_cast<float>(cellHeight), fcol, frow, fcol + size, frow + size, material);
}

// A pointer to the member that draws one character lets a single string walk serve both the small
// and the big font.
typedef void (zxRenderSystemLocal::*drawChar_t)(int x, int y, int ch, const zxMaterial *material);

// The shadow walk, then the coloured walk, each ending after maxChars drawn characters.
void DrawStringExt(zxRenderSystemLocal &rs, drawChar_t drawChar, int advance, int x, int y, const char *string,
				   const zxVec4 &setColor, bool forceColor, bool shadow, int maxChars, const zxMaterial *material) {
	// Zero or a negative count means no limit in practice.
	if (maxChars < 1) {
		maxChars = 32767;
	}
	if (shadow) {
		// The whole shadow is drawn before any coloured character, so a shadow cannot cover the
		// neighbour drawn before it. It takes the caller's alpha and fades with the text.
		rs.SetColor4(0.0f, 0.0f, 0.0f, setColor[3]);
		int xx = x;
		int count = 0;
		for (const char *s = string; *s != '\0' && count < maxChars; s++) {
			if (zxStr::IsColor(s)) {
				// A colour code is two characters long: this step and the loop's own step pass
				// both. It neither advances xx nor counts towards maxChars, and the coloured walk
				// skips it the same way, which keeps each shadow under its character.
				s++;
				continue;
			}
			(rs.*drawChar)(xx + 2, y + 2, *s, material);
			xx += advance;
			count++;
		}
	}
	rs.SetColor(setColor);
	int xx = x;
	int count = 0;
	for (const char *s = string; *s != '\0' && count < maxChars; s++) {
		if (zxStr::IsColor(s)) {
			// With forceColor the codes are still skipped, but they do not change the colour.
			if (!forceColor) {
				// Code '0' returns to the caller's colour instead of taking one from the table.
				if (s[1] == '0') {
					rs.SetColor(setColor);
				} else {
					zxVec4 color = zxStr::ColorForIndex(s[1]);
					// The table supplies the hue only; the caller's alpha is kept so that a fading
					// string fades evenly across its colours.
					color[3] = setColor[3];
					rs.SetColor(color);
				}
			}
			s++;
			continue;
		}
		(rs.*drawChar)(xx, y, *s, material);
		xx += advance;
		// Spaces count and advance although DrawCharCell draws nothing for them: with maxChars 2,
		// "A B" ends after the space.
		count++;
	}
	// The colour is left white, not as it was before the call, so a caller that needs another one
	// must set it again.
	rs.SetColor4(1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace

void zxRenderSystemLocal::DrawSmallChar(int x, int y, int ch, const zxMaterial *material) {
	DrawCharCell(*this, x, y, ch, SMALLCHAR_WIDTH, SMALLCHAR_HEIGHT, material);
}

void zxRenderSystemLocal::DrawBigChar(int x, int y, int ch, const zxMaterial *material) {
	DrawCharCell(*this, x, y, ch, BIGCHAR_WIDTH, BIGCHAR_HEIGHT, material);
}

void zxRenderSystemLocal::DrawSmallStringExt(int x, int y, const char *string, const zxVec4 &setColor,
											 bool forceColor, bool shadow, int maxChars, const zxMaterial *material) {
	DrawStringExt(*this, &zxRenderSystemLocal::DrawSmallChar, SMALLCHAR_WIDTH, x, y, string, setColor, forceColor,
				  shadow, maxChars, material);
}

void zxRenderSystemLocal::DrawBigStringExt(int x, int y, const char *string, const zxVec4 &setColor, bool forceColor,
										   bool shadow, int maxChars, const zxMaterial *material) {
	DrawStringExt(*this, &zxRenderSystemLocal::DrawBigChar, BIGCHAR_WIDTH, x, y, string, setColor, forceColor, shadow,
				  maxChars, material);
}

// [SECTION] Frames

void zxRenderSystemLocal::EmitAndClearGui() {
	guiModel->EmitFullScreen();
	guiModel->Clear();
}

void zxRenderSystemLocal::BeginFrame(int windowWidth, int windowHeight) {
	if (!glConfig.isInitialized) {
		return;
	}
	// Locked surfaces are looked at from elsewhere: the scissor would hide them.
	static bool savedUseScissor = true;
	// The saved value is static because locking and unlocking happen in different frames.
	// Unlocking restores the scissor setting found at locking time, overriding any change made in
	// between.
	if (r_lockSurfaces.IsModified()) {
		r_lockSurfaces.ClearModified();
		if (r_lockSurfaces.GetBool()) {
			savedUseScissor = r_useScissor.GetBool();
			r_useScissor.SetBool(false);
		} else {
			r_useScissor.SetBool(savedUseScissor);
		}
	}

	// Anything drawn into the model since the last EndFrame is discarded.
	guiModel->Clear();

	// A tiled viewport, when set, overrides the size passed in; only its first component is
	// tested.
	if (tiledViewport[0] != 0) {
		windowWidth = tiledViewport[0];
		windowHeight = tiledViewport[1];
	}
	// The size is saved here and restored by EndFrame, so the two calls must come in pairs. A
	// second BeginFrame in between would save the temporary size as the original.
	origWidth = glConfig.vidWidth;
	origHeight = glConfig.vidHeight;
	glConfig.vidWidth = windowWidth;
	glConfig.vidHeight = windowHeight;
	// Entry 0 is the whole drawable and the floor of the stack. Setting the index back to 0 also
	// drops any crop left from the previous frame, including the one made for r_screenFraction
	// below.
	renderCrops[0].x = 0;
	renderCrops[0].y = 0;
	renderCrops[0].width = windowWidth;
	renderCrops[0].height = windowHeight;
	currentRenderCrop = 0;

	const int fraction = r_screenFraction.GetInteger();
	// The fraction is taken of the virtual screen size, and CropRenderSize turns it into pixels:
	// 50 on a 1920 x 1080 frame gives a crop of 960 x 540. The base crop above must already be
	// set, as the conversion reads it.
	if (fraction != 100) {
		const int w = static_cast<int>(static_cast<float>(SCREEN_WIDTH * fraction) / 100.0f);
		const int h = static_cast<int>(static_cast<float>(SCREEN_HEIGHT * fraction) / 100.0f);
		CropRenderSize(w, h);
	}

	frameCount++;
	guiRecursionLevel = 0;
	frameShaderTime = static_cast<float>(eventLoop->Milliseconds()) * 0.001f;

	setBufferCommand_t *cmd = static_cast<setBufferCommand_t *>(R_GetCommandBuffer(sizeof(*cmd)));
	cmd->commandId = RC_SET_BUFFER;
	cmd->frameCount = frameCount;
	cmd->buffer = r_frontBuffer.GetBool() ? GL_FRONT : GL_BACK;
}

void zxRenderSystemLocal::EndFrame(int *frontEndMsec, int *backEndMsec) {
	if (!glConfig.isInitialized) {
		return;
	}
	// The last 2D drawing has to enter the chain ahead of the swap command, or it would miss this
	// frame.
	EmitAndClearGui();

	if (frontEndMsec != nullptr) {
		*frontEndMsec = pc.frontEndMsec;
	}
	if (backEndMsec != nullptr) {
		*backEndMsec = backEnd.pc.msec;
	}

	// The timings and statistics are taken before the counters are zeroed. The final issue comes
	// after that, so back-end work done there is reported at the next EndFrame, beside the
	// front-end counts of that later frame.
	R_PrintFrameStatistics();
	memset(&pc, 0, sizeof(pc));
	memset(&backEnd.pc, 0, sizeof(backEnd.pc));

	R_CheckCvars();
	GL_CheckErrors();

	emptyCommand_t *cmd = static_cast<emptyCommand_t *>(R_GetCommandBuffer(sizeof(*cmd)));
	// The swap is queued last, after everything the frame drew.
	cmd->commandId = RC_SWAP_BUFFERS;

	R_IssueRenderCommands();

	// The chain lives in frame memory, so it is issued before the frame data is switched.
	R_ToggleSmpFrame();
	vertexCache.EndFrame();

	zxDemoFile *demo = session->writeDemo;
	if (demo != nullptr) {
		WriteRenderDemo(demo, DC_END_FRAME);
		if (r_showDemo.GetBool()) {
			common->Printf("write DC_END_FRAME\n");
		}
	}

	glConfig.vidWidth = origWidth;
	glConfig.vidHeight = origHeight;
}

// [SECTION] Crops and captures

namespace {
// A viewport coordinate; a view far outside any screen (a demo's, a game's) stops at the
// edge of what the rectangle holds.
short ViewportCoordinate(float v) {
	// Written as a negated comparison so that a NaN also ends here. Casting a NaN or an
	// out-of-range float to short is undefined, so both limits are applied before the cast.
	if (!(v > -32768.0f)) {
		return -32768;
	}
	return v < 32767.0f ? static_cast<short>(v) : static_cast<short>(32767);
}
} // namespace

// Maps a view in virtual screen units to pixels of the current crop. The result has inclusive
// corners, and its y runs upward while the view's runs downward. With a ratio of 2 and a crop 960
// high at the origin, a view at y 0 with height 240 gets y1 = 960 - 480 = 480 and y2 = 960 - 0 - 1
// = 959, the upper half.
void zxRenderSystemLocal::RenderViewToViewport(const renderView_t *renderView, zxScreenRect *viewport) {
	const renderCrop_t &rc = renderCrops[currentRenderCrop];
	const float wRatio = static_cast<float>(rc.width) / SCREEN_WIDTH;
	const float hRatio = static_cast<float>(rc.height) / SCREEN_HEIGHT;
	// The sums in floats: a view's edges may lie past what an int holds.
	const float x = static_cast<float>(renderView->x);
	const float y = static_cast<float>(renderView->y);
	const float right = x + static_cast<float>(renderView->width);
	const float top = y + static_cast<float>(renderView->height);
	viewport->x1 = ViewportCoordinate(x * wRatio + static_cast<float>(rc.x));
	viewport->x2 = ViewportCoordinate(static_cast<float>(rc.x) + floorf(right * wRatio + 0.5f) - 1.0f);
	// Both vertical edges are rounded the same way, so of two views stacked without a gap, the
	// lower one ends exactly one pixel under the upper one's y1.
	viewport->y1 = ViewportCoordinate(static_cast<float>(rc.y + rc.height) - floorf(top * hRatio + 0.5f));
	viewport->y2 = ViewportCoordinate(static_cast<float>(rc.y + rc.height) - floorf(y * hRatio + 0.5f) - 1.0f);
}

// Pushes a crop that stays current until UnCrop. The size is in virtual units and scaled through
// the current crop, so 256 x 256 at a ratio of 2 becomes 512 x 512 pixels; with forceDimensions it
// is taken as pixels directly.
void zxRenderSystemLocal::CropRenderSize(int width, int height, bool makePowerOfTwo, bool forceDimensions) {
	if (!glConfig.isInitialized) {
		return;
	}
	// 2D drawing so far lands outside the crop.
	EmitAndClearGui();

	if (width < 1 || height < 1) {
		common->Error("CropRenderSize: bad sizes");
	}

	zxDemoFile *demo = session->writeDemo;
	if (demo != nullptr) {
		WriteRenderDemo(demo, DC_CROP_RENDER);
		// The demo gets the size as requested, before scaling and rounding, so the record does not
		// depend on the pixel size of this drawable.
		demo->WriteInt(width);
		demo->WriteInt(height);
		demo->WriteInt(makePowerOfTwo);
		if (r_showDemo.GetBool()) {
			common->Printf("write DC_CROP_RENDER\n");
		}
	}

	renderView_t renderView;
	// Zeroing places the view at the crop's origin; only its size matters here. The corners that
	// come back are inclusive, hence the + 1 in the differences below.
	memset(&renderView, 0, sizeof(renderView));
	renderView.width = width;
	renderView.height = height;
	zxScreenRect r;
	RenderViewToViewport(&renderView, &r);
	if (!forceDimensions) {
		// A crop of a crop smaller than a pixel of it keeps one pixel.
		width = std::max(r.x2 - r.x1 + 1, 1);
		height = std::max(r.y2 - r.y1 + 1, 1);
	}
	if (makePowerOfTwo) {
		width = RoundDownToPowerOfTwo(width);
		height = RoundDownToPowerOfTwo(height);
	}
	// A crop never exceeds the drawable.
	while (width > glConfig.vidWidth) {
		// Halving, unlike clamping, keeps a power of two: 2048 on a drawable 1920 wide becomes
		// 1024. Width and height are reduced independently, so the proportions may change.
		width >>= 1;
	}
	while (height > glConfig.vidHeight) {
		height >>= 1;
	}

	// Entry 0 is taken by the base, so at most MAX_RENDER_CROPS - 1 crops can be nested.
	if (currentRenderCrop + 1 == MAX_RENDER_CROPS) {
		common->Error("zxRenderSystemLocal::CropRenderSize: currentRenderCrop == MAX_RENDER_CROPS");
	}
	currentRenderCrop++;
	renderCrop_t &rc = renderCrops[currentRenderCrop];
	// A nested crop also starts at the drawable's corner, not at an offset within its parent.
	rc.x = 0;
	rc.y = 0;
	rc.width = width;
	rc.height = height;
}

void zxRenderSystemLocal::UnCrop() {
	if (!glConfig.isInitialized) {
		return;
	}
	// The base entry cannot be popped; each UnCrop needs a CropRenderSize before it.
	if (currentRenderCrop < 1) {
		common->Error("zxRenderSystemLocal::UnCrop: currentRenderCrop < 1");
	}
	// Pending 2D drawing belongs to the crop being left, so it is emitted while that crop is still
	// current.
	EmitAndClearGui();
	currentRenderCrop--;
	zxDemoFile *demo = session->writeDemo;
	if (demo != nullptr) {
		WriteRenderDemo(demo, DC_UNCROP_RENDER);
		if (r_showDemo.GetBool()) {
			common->Printf("write DC_UNCROP\n");
		}
	}
}

void zxRenderSystemLocal::CaptureRenderToImage(const char *imageName) {
	if (!glConfig.isInitialized) {
		return;
	}
	// Emitted first so that the 2D drawing made so far is part of the captured picture.
	EmitAndClearGui();
	zxDemoFile *demo = session->writeDemo;
	if (demo != nullptr) {
		WriteRenderDemo(demo, DC_CAPTURE_RENDER);
		demo->WriteHashString(imageName);
		if (r_showDemo.GetBool()) {
			common->Printf("write DC_CAPTURE_RENDER: %s\n", imageName);
		}
	}
	zxImage *image = globalImages->ImageFromFile(imageName, TF_DEFAULT, true, TR_REPEAT, TD_DEFAULT);

	const renderCrop_t &rc = renderCrops[currentRenderCrop];
	// The copy is only queued: the image receives its pixels when the chain is issued, not when
	// this method returns. It covers the whole current crop.
	copyRenderCommand_t *cmd = static_cast<copyRenderCommand_t *>(R_GetCommandBuffer(sizeof(*cmd)));
	cmd->commandId = RC_COPY_RENDER;
	cmd->x = rc.x;
	cmd->y = rc.y;
	cmd->imageWidth = rc.width;
	cmd->imageHeight = rc.height;
	cmd->image = image;
	cmd->cubeFace = 0;

	guiModel->Clear();
}

void zxRenderSystemLocal::CaptureRenderToFile(const char *fileName, bool fixAlpha) {
	if (!glConfig.isInitialized) {
		return;
	}
	EmitAndClearGui();
	// Pixels are read back at once, so the chain must run now, in contrast to
	// CaptureRenderToImage. Later drawing in this frame goes into a new chain.
	R_IssueRenderCommands();

	const renderCrop_t &rc = renderCrops[currentRenderCrop];
	// Rows are read tightly packed, whatever the width.
	byte *rgb = static_cast<byte *>(R_StaticAlloc((rc.width + 3) * rc.height * 3));
	RB_ReadCropPixels(rc.x, rc.y, rc.width, rc.height, rgb);
	byte *rgba = static_cast<byte *>(R_StaticAlloc(rc.width * rc.height * 4));
	// Widens three bytes a pixel to four and makes every pixel opaque.
	for (int i = 0; i < rc.width * rc.height; i++) {
		rgba[i * 4 + 0] = rgb[i * 3 + 0];
		rgba[i * 4 + 1] = rgb[i * 3 + 1];
		rgba[i * 4 + 2] = rgb[i * 3 + 2];
		rgba[i * 4 + 3] = 0xff;
	}
	R_WriteTGA(fileName, rgba, rc.width, rc.height, true, "fs_savepath");
	R_StaticFree(rgba);
	R_StaticFree(rgb);
}

bool zxRenderSystemLocal::UploadImage(const char *imageName, const byte *data, int width, int height) {
	zxImage *image = globalImages->GetImage(imageName);
	// Returns false for a name the image manager does not hold; no image is created here.
	if (image == nullptr) {
		return false;
	}
	image->UploadScratch(data, width, height);
	image->SetImageFilterAndRepeat();
	return true;
}
