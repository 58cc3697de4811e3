// The back end's command loop: it runs the frame's command chain on the main thread,
// selecting and clearing the draw buffer, drawing views, copying renders into images and
// swapping, and holds the 2D set-up and the image overview.

#include <cstdio>
#include <cstring>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/GLimp.h"
#include "sys/ImGuiHooks.h"
#include "sys/Sys.h"

// Runs a chain of commands in order, with the state they share kept in this one object: the frame
// number, the current view and matrix space, the cached texture bindings and the counters. Setting
// the draw buffer may clear it, views are then drawn into it, and a swap finishes the overlays
// before showing the result. Code that changes OpenGL directly must bring the matching cached
// field up to date, as the end of RB_ExecuteBackEndCommands does for texture unit 0, or a later
// bind may be taken for redundant.
backEndState_t backEnd;
bool backEndWindowOpen = false;
int backEndStartTime;
int backEndFinishTime;

zxCVar r_fillWindowAlphaChan("r_fillWindowAlphaChan", "-1",
							 CVAR_SYSTEM | CVAR_NOCHEAT | CVAR_ARCHIVE,
							 "Make sure alpha channel of windows default framebuffer is completely opaque at the end "
							 "of each frame. Needed at least when using Wayland with older drivers.\n 1: do this, 0: "
							 "don't do it, -1: let the engine decide (default)");

// [SECTION] 2D set-up and the image overview

void RB_SetGL2D() {
	qglViewport(0, 0, glConfig.vidWidth, glConfig.vidHeight);
	if (r_useScissor.GetBool()) {
		qglScissor(0, 0, glConfig.vidWidth, glConfig.vidHeight);
	}
	qglMatrixMode(GL_PROJECTION);
	qglLoadIdentity();
	// With the bottom given as SCREEN_HEIGHT and the top as 0, y grows downwards and (0, 0) is the
	// top left corner, whatever the window's size in pixels.
	qglOrtho(0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 1);
	qglMatrixMode(GL_MODELVIEW);
	qglLoadIdentity();
	GL_State(GLS_DEPTHFUNC_ALWAYS | GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA);
	GL_Cull(CT_TWO_SIDED);
	qglDisable(GL_DEPTH_TEST);
	qglDisable(GL_STENCIL_TEST);
}

void RB_ShowImages() {
	RB_SetGL2D();
	// Earlier queued work is finished before the clock starts, and the quads before it stops, so
	// the printed time covers these draws alone.
	qglFinish();
	const int start = static_cast<int>(Sys_Milliseconds());
	const int cellW = glConfig.vidWidth / 20;
	const int cellH = glConfig.vidHeight / 15;
	for (int i = 0; i < globalImages->images.Num(); i++) {
		zxImage *image = globalImages->images[i];
		if (image->texnum == zxImage::TEXTURE_NOT_LOADED && image->partialImage == nullptr) {
			continue;
		}
		// The place comes from the image's index, so a skipped image leaves its cell empty: image
		// 47 goes to column 7, row 2.
		const float x = static_cast<float>((i % 20) * cellW);
		const float y = static_cast<float>((i / 20) * cellH);
		float w = static_cast<float>(cellW);
		float h = static_cast<float>(cellH);
		if (r_showImages.GetInteger() == 2) {
			// In mode 2 the cell is scaled by the upload size against 512, so a 256 by 512 image
			// fills half the width and the full height.
			w *= static_cast<float>(image->uploadWidth) / 512.0f;
			h *= static_cast<float>(image->uploadHeight) / 512.0f;
		}
		image->Bind();
		qglBegin(GL_QUADS);
		qglTexCoord2f(0, 0);
		qglVertex2f(x, y);
		qglTexCoord2f(1, 0);
		qglVertex2f(x + w, y);
		qglTexCoord2f(1, 1);
		qglVertex2f(x + w, y + h);
		qglTexCoord2f(0, 1);
		qglVertex2f(x, y + h);
		qglEnd();
	}
	qglFinish();
	const int end = static_cast<int>(Sys_Milliseconds());
	common->Printf("%i msec to draw all images\n", end - start);
}

// [SECTION] Swap and copy

namespace {

// The window's alpha forced to 1 by adding (0, 0, 0, 1) over the whole frame.
void FillWindowAlpha() {
	const bool blendWasOn = qglIsEnabled(GL_BLEND) != GL_FALSE;
	const bool scissorWasOn = qglIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
	const bool textureWasOn = qglIsEnabled(GL_TEXTURE_2D) != GL_FALSE;
	if (!blendWasOn) {
		qglEnable(GL_BLEND);
	}
	if (scissorWasOn) {
		qglDisable(GL_SCISSOR_TEST);
	}
	if (textureWasOn) {
		qglDisable(GL_TEXTURE_2D);
	}
	if (glConfig.ARBVertexProgramAvailable) {
		qglDisable(GL_VERTEX_PROGRAM_ARB);
	}
	if (glConfig.ARBFragmentProgramAvailable) {
		qglDisable(GL_FRAGMENT_PROGRAM_ARB);
	}
	qglBlendEquation(GL_FUNC_ADD);
	// Source and destination are added at full weight: black leaves the colours as they are, while
	// the alpha of 1 pushes the sum to the clamp at 1.
	qglBlendFunc(GL_ONE, GL_ONE);
	qglMatrixMode(GL_MODELVIEW);
	qglPushMatrix();
	qglLoadIdentity();
	qglMatrixMode(GL_PROJECTION);
	qglPushMatrix();
	qglLoadIdentity();
	qglOrtho(0, 1, 0, 1, -1, 1);
	qglBegin(GL_QUADS);
	qglColor4f(0, 0, 0, 1);
	qglVertex2f(0, 0);
	qglVertex2f(0, 1);
	qglVertex2f(1, 1);
	qglVertex2f(1, 0);
	qglEnd();
	// The projection stack is popped first because it is still the selected one; the mode switch
	// must come before the second pop.
	qglPopMatrix();
	qglMatrixMode(GL_MODELVIEW);
	qglPopMatrix();
	qglBlendEquation(GL_FUNC_ADD);
	if (!blendWasOn) {
		qglDisable(GL_BLEND);
	}
	if (textureWasOn) {
		qglEnable(GL_TEXTURE_2D);
	}
	if (scissorWasOn) {
		qglEnable(GL_SCISSOR_TEST);
	}
}

} // namespace

// The order matters: the image overview and the ImGui frame draw into the same buffer, so the
// alpha fill follows them and the swap comes last.
void RB_SwapBuffers(const void *data) {
	if (r_showImages.GetInteger() != 0) {
		RB_ShowImages();
	}
#if !defined(NORV_DEDICATED)
	Q8::ImGuiHooks::EndFrame();
#endif
	const int fill = r_fillWindowAlphaChan.GetInteger();
	// With -1 the choice made in glConfig decides; values other than 1 and -1 leave the alpha
	// alone.
	if (fill == 1 || (fill == -1 && glConfig.shouldFillWindowAlpha)) {
		FillWindowAlpha();
	}
	if (r_finish.GetBool()) {
		qglFinish();
	}
	// A screenshot reads its frame from the back buffer.
	if (!r_frontBuffer.GetBool() && !tr.takingScreenshot) {
		GLimp_SwapBuffers();
	}
}

void RB_CopyRender(const void *data) {
	if (r_skipCopyTexture.GetBool()) {
		return;
	}
	const copyRenderCommand_t &cmd = *static_cast<const copyRenderCommand_t *>(data);
	if (cmd.image != nullptr) {
		cmd.image->CopyFramebuffer(cmd.x, cmd.y, cmd.imageWidth, cmd.imageHeight, false);
	}
}

// The caller's buffer must hold width * height * 3 bytes. With a width of 5 a row is 15 bytes,
// which an alignment of 4 would pad to 16.
void RB_ReadCropPixels(int x, int y, int width, int height, byte *rgb) {
	qglReadBuffer(GL_BACK);
	// Rows tightly packed whatever the width; the alignment in force comes back after.
	GLint alignment = 4;
	qglGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	qglPixelStorei(GL_PACK_ALIGNMENT, 1);
	qglReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
	qglPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

// [SECTION] The command loop

namespace {

void RB_SetBuffer(const void *data) {
	const setBufferCommand_t &cmd = *static_cast<const setBufferCommand_t *>(data);
	backEnd.frameCount = cmd.frameCount;
	qglDrawBuffer(cmd.buffer);

	const char *clear = r_clear.GetString();
	// A setting of "0" has length 1 and value 0, so it clears nothing unless one of the debug
	// modes needs a fresh background. "0 0 0" also has value 0, but its length of 5 lets it
	// through and it clears to black.
	if (r_clear.GetFloat() != 0.0f || strlen(clear) != 1 || r_lockSurfaces.GetBool() || r_singleArea.GetBool() ||
		r_showOverDraw.GetBool()) {
		float c[3];
		// Three numbers give the colour themselves; "2" yields one number, fails this test and
		// falls to the fixed black below.
		if (sscanf(clear, "%f %f %f", &c[0], &c[1], &c[2]) == 3) {
			qglClearColor(c[0], c[1], c[2], 1.0f);
		} else if (r_clear.GetInteger() == 2) {
			qglClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		} else if (r_showOverDraw.GetBool()) {
			qglClearColor(1.0f, 1.0f, 1.0f, 1.0f);
		} else {
			qglClearColor(0.4f, 0.0f, 0.25f, 1.0f);
		}
		qglClear(GL_COLOR_BUFFER_BIT);
	}
}

} // namespace

void RB_ExecuteBackEndCommands(const emptyCommand_t *cmds) {
	if (cmds->commandId == RC_NOP && cmds->next == nullptr) {
		return;
	}
	backEndStartTime = static_cast<int>(Sys_Milliseconds());
	RB_SetDefaultGLState();
	globalImages->CompleteBackgroundImageLoads();

	int c_draw3d = 0, c_draw2d = 0, c_setBuffers = 0, c_swapBuffers = 0, c_copyRenders = 0;
	// The pointer is to a command's leading id, and the cast reads its next link, so every command
	// struct must begin with the same id and link as emptyCommand_t.
	for (const renderCommand_t *cmd = &cmds->commandId; cmd != nullptr;
		 cmd = reinterpret_cast<const emptyCommand_t *>(cmd)->next) {
		switch (*cmd) {
		case RC_NOP: break;
		case RC_DRAW_VIEW:
			RB_DrawView(cmd);
			// A view without entities counts as 2D, the same test by which RB_RenderDebugTools
			// leaves such views alone.
			if (reinterpret_cast<const drawSurfsCommand_t *>(cmd)->viewDef->viewEntitys != nullptr) {
				c_draw3d++;
			} else {
				c_draw2d++;
			}
			break;
		case RC_SET_BUFFER:
			RB_SetBuffer(cmd);
			c_setBuffers++;
			break;
		case RC_COPY_RENDER:
			RB_CopyRender(cmd);
			c_copyRenders++;
			break;
		case RC_SWAP_BUFFERS:
			RB_SwapBuffers(cmd);
			c_swapBuffers++;
			break;
		default: common->Error("RB_ExecuteBackEndCommands: bad commandId");
		}
	}

	// Binding behind the cache's back: the next bind on unit 0 must reach OpenGL.
	qglBindTexture(GL_TEXTURE_2D, 0);
	backEnd.glState.tmu[0].current2DMap = -1;

	backEndFinishTime = static_cast<int>(Sys_Milliseconds());
	backEnd.pc.msec = backEndFinishTime - backEndStartTime;

	if (r_debugRenderToTexture.GetInteger() == 1) {
		common->Printf("3d: %i, 2d: %i, SetBuf: %i, SwpBuf: %i, CpyRenders: %i, CpyFrameBuf: %i\n", c_draw3d, c_draw2d,
					   c_setBuffers, c_swapBuffers, c_copyRenders, backEnd.c_copyFrameBuffer);
		// Reset here and not per frame, so the printed figure covers all copies since the last
		// print.
		backEnd.c_copyFrameBuffer = 0;
	}
}
