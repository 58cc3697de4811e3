// Drawing one view: the fixed order of passes, the view's matrices, viewport and scissor,
// the light scale, the program environment and the material passes of surfaces that are
// not lit. The passes of lit 3D scenes are seams below, each naming what fills it.

#include <cstring>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/GLimp.h"

// [SECTION] Passes still to come

namespace {

// Filled by the ARB2 interaction path with its stencil shadows.
void RB_ARB2_DrawInteractions() {}
// Filled by the fog and blend-light passes.
void RB_STD_FogAllLights() {}
// Filled by the back-end debug tools.
void RB_ShowOverdraw() {}
void RB_RenderDebugTools(drawSurf_t **drawSurfs, int numDrawSurfs) {}

} // namespace

// Filled by the depth pass of lit scenes (nothing is drawn for 2D views either way).
void RB_STD_FillDepthBuffer(drawSurf_t **drawSurfs, int numDrawSurfs) {}
void RB_T_FillDepthBuffer(const drawSurf_t *surf) {}
// Filled by the light-scale pass of lit scenes; overBright stays 1 without lights.
void RB_STD_LightScale() {}

// [SECTION] The view

void RB_DrawView(const void *data) {
	const drawSurfsCommand_t &cmd = *static_cast<const drawSurfsCommand_t *>(data);
	viewDef_t *view = cmd.viewDef;

	if (r_lockSurfaces.GetBool() && tr.primaryView == view) {
		// Everything of the locked view but what this frame's front end produced.
		const viewDef_t &locked = tr.lockSurfacesRealViewDef;
		viewDef_t kept = *view;
		*view = locked;
		view->renderWorld = kept.renderWorld;
		view->floatTime = kept.floatTime;
		view->drawSurfs = kept.drawSurfs;
		view->numDrawSurfs = kept.numDrawSurfs;
		view->maxDrawSurfs = kept.maxDrawSurfs;
		view->viewLights = kept.viewLights;
		view->viewEntitys = kept.viewEntitys;
		view->connectedAreas = kept.connectedAreas;
		for (viewEntity_t *ent = view->viewEntitys; ent != nullptr; ent = ent->next) {
			myGlMultMatrix(ent->modelMatrix, view->worldSpace.modelViewMatrix, ent->modelViewMatrix);
		}
	}

	backEnd.viewDef = view;
	backEnd.currentRenderCopied = false;

	if (view->numDrawSurfs == 0) {
		return;
	}
	if (r_skipRender.GetBool() && view->viewEntitys != nullptr) {
		return;
	}
	const bool releaseContext = r_skipRenderContext.GetBool() && view->viewEntitys != nullptr;
	if (releaseContext) {
		GLimp_DeactivateContext();
	}

	backEnd.pc.c_surfaces += view->numDrawSurfs;
	RB_ShowOverdraw();
	RB_STD_DrawView();

	if (releaseContext) {
		GLimp_ActivateContext();
		RB_SetDefaultGLState();
	}
}

void RB_BeginDrawingView() {
	const viewDef_t *view = backEnd.viewDef;
	qglMatrixMode(GL_PROJECTION);
	qglLoadMatrixf(view->projectionMatrix);
	qglMatrixMode(GL_MODELVIEW);

	const zxScreenRect &vp = view->viewport;
	const int x = vp.x1 + tr.viewportOffset[0];
	const int y = vp.y1 + tr.viewportOffset[1];
	qglViewport(x, y, vp.x2 + 1 - vp.x1, vp.y2 + 1 - vp.y1);
	qglScissor(x + view->scissor.x1, y + view->scissor.y1, view->scissor.x2 + 1 - view->scissor.x1,
			   view->scissor.y2 + 1 - view->scissor.y1);
	backEnd.currentScissor = view->scissor;

	GL_State(GLS_DEFAULT); // depth writes on for the clear
	if (view->viewEntitys != nullptr) {
		qglStencilMask(0xff);
		qglClearStencil(1 << (glConfig.stencilBits > 0 ? glConfig.stencilBits - 1 : 7));
		qglClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
		qglEnable(GL_DEPTH_TEST);
	} else {
		qglDisable(GL_DEPTH_TEST);
		qglDisable(GL_STENCIL_TEST);
	}
	backEnd.glState.faceCulling = -1;
	GL_Cull(CT_FRONT_SIDED);
}

void RB_DetermineLightScale() {
	float max = 1.0f;
	for (const viewLight_t *vLight = backEnd.viewDef->viewLights; vLight != nullptr; vLight = vLight->next) {
		if (vLight->localInteractions == nullptr && vLight->globalInteractions == nullptr &&
			vLight->translucentInteractions == nullptr) {
			continue;
		}
		const zxMaterial *shader = vLight->lightShader;
		for (int i = 0; i < shader->GetNumStages(); i++) {
			const shaderStage_t *stage = shader->GetStage(i);
			for (int j = 0; j < 3; j++) {
				const float v = r_lightScale.GetFloat() * vLight->shaderRegisters[stage->color.registers[j]];
				if (v > max) {
					max = v;
				}
			}
		}
	}
	backEnd.pc.maxLightValue = max;
	if (max <= tr.backEndRendererMaxLight) {
		backEnd.lightScale = r_lightScale.GetFloat();
		backEnd.overBright = 1.0f;
	} else {
		backEnd.lightScale = r_lightScale.GetFloat() * tr.backEndRendererMaxLight / max;
		backEnd.overBright = max / tr.backEndRendererMaxLight;
	}
}

void RB_STD_DrawView() {
	backEnd.depthFunc = GLS_DEPTHFUNC_EQUAL;
	drawSurf_t **drawSurfs = backEnd.viewDef->drawSurfs;
	const int numDrawSurfs = backEnd.viewDef->numDrawSurfs;

	RB_BeginDrawingView();
	RB_DetermineLightScale();
	RB_STD_FillDepthBuffer(drawSurfs, numDrawSurfs);
	RB_ARB2_DrawInteractions();
	qglStencilFunc(GL_ALWAYS, 128, 255); // no shadow test from here on
	RB_STD_LightScale();
	const int processed = RB_STD_DrawShaderPasses(drawSurfs, numDrawSurfs);
	RB_STD_FogAllLights();
	if (processed < numDrawSurfs) {
		RB_STD_DrawShaderPasses(drawSurfs + processed, numDrawSurfs - processed);
	}
	RB_RenderDebugTools(drawSurfs, numDrawSurfs);
}

// [SECTION] Program environment

namespace {

void SetEnv(GLenum target, int index, float x, float y, float z, float w) {
	const float v[4] = { x, y, z, w };
	qglProgramEnvParameter4fvARB(target, index, v);
}

} // namespace

void RB_SetProgramEnvironment(bool isPostProcess) {
	if (!glConfig.ARBVertexProgramAvailable) {
		return;
	}
	const viewDef_t *view = backEnd.viewDef;
	const float w = static_cast<float>(view->viewport.x2 - view->viewport.x1 + 1);
	const float h = static_cast<float>(view->viewport.y2 - view->viewport.y1 + 1);
	const zxImage *current = globalImages->currentRenderImage;
	// An image not uploaded yet counts as the viewport's own size.
	const float uw = current->uploadWidth > 0 ? static_cast<float>(current->uploadWidth) : w;
	const float uh = current->uploadHeight > 0 ? static_cast<float>(current->uploadHeight) : h;
	SetEnv(GL_VERTEX_PROGRAM_ARB, 0, w / uw, h / uh, 0, 1);
	SetEnv(GL_FRAGMENT_PROGRAM_ARB, 0, w / uw, h / uh, 0, 1);
	SetEnv(GL_FRAGMENT_PROGRAM_ARB, 1, 1.0f / w, 1.0f / h, 0, 1);
	if (r_gammaInShader.GetBool()) {
		if (isPostProcess) {
			SetEnv(GL_FRAGMENT_PROGRAM_ARB, PP_GAMMA_BRIGHTNESS, 1, 1, 1, 1);
		} else {
			const float b = r_brightness.GetFloat();
			SetEnv(GL_FRAGMENT_PROGRAM_ARB, PP_GAMMA_BRIGHTNESS, b, b, b, 1.0f / r_gamma.GetFloat());
		}
	}
	const zxVec3 &o = view->renderView.vieworg;
	SetEnv(GL_VERTEX_PROGRAM_ARB, 1, o.x, o.y, o.z, 1);
}

void RB_SetProgramEnvironmentSpace() {
	if (!glConfig.ARBVertexProgramAvailable) {
		return;
	}
	const viewEntity_t *space = backEnd.currentSpace;
	zxVec3 local;
	R_GlobalPointToLocal(space->modelMatrix, backEnd.viewDef->renderView.vieworg, local);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_VIEW_ORIGIN, local.x, local.y, local.z, 1);
	const float *m = space->modelMatrix;
	SetEnv(GL_VERTEX_PROGRAM_ARB, 6, m[0], m[4], m[8], m[12]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, 7, m[1], m[5], m[9], m[13]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, 8, m[2], m[6], m[10], m[14]);
}

// [SECTION] Material passes

// Explicit texture coordinates only: the generated ones come with the lit-scene passes.
void RB_PrepareStageTexturing(const shaderStage_t *pStage, const drawSurf_t *surf, zxDrawVert *ac) {
	if (pStage->privatePolygonOffset != 0.0f) {
		qglEnable(GL_POLYGON_OFFSET_FILL);
		qglPolygonOffset(r_offsetfactor.GetFloat(), r_offsetunits.GetFloat() * pStage->privatePolygonOffset);
	}
	if (pStage->texture.hasMatrix) {
		RB_LoadShaderTextureMatrix(surf->shaderRegisters, &pStage->texture);
	}
}

void RB_FinishStageTexturing(const shaderStage_t *pStage, const drawSurf_t *surf, zxDrawVert *ac) {
	if (pStage->privatePolygonOffset != 0.0f && !surf->material->TestMaterialFlag(MF_POLYGONOFFSET)) {
		qglDisable(GL_POLYGON_OFFSET_FILL);
	}
	if (pStage->texture.hasMatrix) {
		qglMatrixMode(GL_TEXTURE);
		qglLoadIdentity();
		qglMatrixMode(GL_MODELVIEW);
	}
}

void RB_STD_T_RenderShaderPasses(const drawSurf_t *surf) {
	const zxMaterial *shader = surf->material;
	if (shader->GetNumAmbientStages() == 0 || shader->IsPortalSky()) {
		return;
	}
	const srfTriangles_t *tri = surf->geo;
	const float *regs = surf->shaderRegisters;

	if (surf->space != backEnd.currentSpace) {
		qglLoadMatrixf(surf->space->modelViewMatrix);
		backEnd.currentSpace = surf->space;
		RB_SetProgramEnvironmentSpace();
	}
	RB_SetSurfaceScissor(surf);
	if (tri->numIndexes == 0) {
		return;
	}
	if (tri->ambientCache == nullptr) {
		common->Printf("RB_T_RenderShaderPasses: !tri->ambientCache\n");
		return;
	}

	GL_Cull(shader->GetCullType());
	const bool polygonOffset = shader->TestMaterialFlag(MF_POLYGONOFFSET);
	if (polygonOffset) {
		qglEnable(GL_POLYGON_OFFSET_FILL);
		qglPolygonOffset(r_offsetfactor.GetFloat(), r_offsetunits.GetFloat() * shader->GetPolygonOffset());
	}
	const bool hacked = RB_EnterSurfaceDepthHack(surf->space);

	zxDrawVert *ac = static_cast<zxDrawVert *>(vertexCache.Position(tri->ambientCache));
	qglVertexPointer(3, GL_FLOAT, sizeof(zxDrawVert), VertOffset(ac, 0));
	qglTexCoordPointer(2, GL_FLOAT, sizeof(zxDrawVert), VertOffset(ac, 12));

	for (int stage = 0; stage < shader->GetNumStages(); stage++) {
		const shaderStage_t *pStage = shader->GetStage(stage);
		if (tr.scopeView ? pStage->isNotScopeView : pStage->isScopeView) {
			continue;
		}
		if (!tr.shuttleView && pStage->isShuttleView) {
			continue;
		}
		// No view walks along walls yet: the stages for walking ones never draw.
		if (pStage->isAeloWalk) {
			continue;
		}
		if (regs[pStage->conditionRegister] == 0.0f) {
			continue;
		}
		if (pStage->lighting != SL_AMBIENT) {
			continue;
		}
		if ((pStage->drawStateBits & (GLS_SRCBLEND_BITS | GLS_DSTBLEND_BITS)) ==
			(GLS_SRCBLEND_ZERO | GLS_DSTBLEND_ONE)) {
			continue;
		}
		// Program stages come with the ARB program path.
		if (pStage->newStage != nullptr) {
			continue;
		}
		float color[4];
		for (int i = 0; i < 4; i++) {
			color[i] = regs[pStage->color.registers[i]];
		}
		const int blend = pStage->drawStateBits & (GLS_SRCBLEND_BITS | GLS_DSTBLEND_BITS);
		if (blend == (GLS_SRCBLEND_ONE | GLS_DSTBLEND_ONE) && color[0] <= 0 && color[1] <= 0 && color[2] <= 0) {
			continue;
		}
		if (blend == (GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA) && color[3] <= 0) {
			continue;
		}
		const bool vertexColor = pStage->vertexColor != SVC_IGNORE;
		if (vertexColor) {
			qglColorPointer(4, GL_UNSIGNED_BYTE, sizeof(zxDrawVert), VertOffset(ac, 56));
			qglEnableClientState(GL_COLOR_ARRAY);
		} else {
			qglColor4fv(color);
		}
		RB_BindVariableStageImage(&pStage->texture, regs);
		GL_State(pStage->drawStateBits);
		RB_PrepareStageTexturing(pStage, surf, ac);
		RB_DrawElementsWithCounters(tri);
		RB_FinishStageTexturing(pStage, surf, ac);
		if (vertexColor) {
			qglDisableClientState(GL_COLOR_ARRAY);
		}
	}

	if (polygonOffset) {
		qglDisable(GL_POLYGON_OFFSET_FILL);
	}
	if (hacked) {
		RB_LeaveDepthHack();
	}
}

int RB_STD_DrawShaderPasses(drawSurf_t **drawSurfs, int numDrawSurfs) {
	const viewDef_t *view = backEnd.viewDef;
	if (view->viewEntitys != nullptr && r_skipAmbient.GetBool()) {
		return numDrawSurfs;
	}
	if (numDrawSurfs > 0 && drawSurfs[0]->material->GetSort() >= SS_POST_PROCESS) {
		if (r_skipPostProcess.GetBool()) {
			return 0;
		}
		globalImages->currentRenderImage->CopyFramebuffer(view->viewport.x1, view->viewport.y1,
														  view->viewport.x2 - view->viewport.x1 + 1,
														  view->viewport.y2 - view->viewport.y1 + 1, true);
		backEnd.currentRenderCopied = true;
	}
	const bool postProcess = backEnd.currentRenderCopied;

	GL_SelectTexture(1);
	globalImages->BindNull();
	GL_SelectTexture(0);
	qglEnableClientState(GL_TEXTURE_COORD_ARRAY);
	RB_SetProgramEnvironment(postProcess);
	backEnd.currentSpace = nullptr;

	int i;
	for (i = 0; i < numDrawSurfs; i++) {
		const drawSurf_t *surf = drawSurfs[i];
		if (surf->material->SuppressInSubview()) {
			continue;
		}
		if (view->isXraySubview && surf->space->entityDef != nullptr) {
			// Only the x-ray entities show in an x-ray view; without entity records
			// there are none yet.
			continue;
		}
		if (surf->material->GetSort() >= SS_POST_PROCESS && !backEnd.currentRenderCopied) {
			break;
		}
		RB_STD_T_RenderShaderPasses(surf);
	}
	GL_Cull(CT_FRONT_SIDED);
	qglColor3f(1, 1, 1);
	return i;
}
