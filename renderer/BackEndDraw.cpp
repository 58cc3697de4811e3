// Drawing one view: the fixed order of passes, the view's matrices, viewport and scissor,
// the depth fill, the light scale, the program environment, the texture-coordinate set-up
// of material stages and the material passes of surfaces that are not lit. The lit
// interactions are drawn by ARBPrograms.cpp, fog and blend lights by BackEndShadowFog.cpp;
// the debug tools by BackEndDebug.cpp.

#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/MegaTexture.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/GLimp.h"

// [SECTION] Depth fill

namespace {

// Black, or for a subview's surface the inverse of the light scale still to come, so that
// the picture seen through it ends at its own brightness.
void DepthFillColor(const zxMaterial *shader, float color[4]) {
	// With an overBright of 2 the fill multiplies the frame by 0.5, and RB_STD_LightScale later
	// doubles it back to the subview's own brightness.
	if (shader->GetSort() == SS_SUBVIEW) {
		const float c = 1.0f / backEnd.overBright;
		color[0] = color[1] = color[2] = c;
	} else {
		color[0] = color[1] = color[2] = 0.0f;
	}
	color[3] = 1.0f;
}

// True when some stage can show: the others are switched off by their condition.
bool AnyStageEnabled(const zxMaterial *shader, const float *regs) {
	for (int i = 0; i < shader->GetNumStages(); i++) {
		// A register value of exactly 0 switches the stage off. A material without stages gives
		// false as well, so it leaves no depth.
		if (regs[shader->GetStage(i)->conditionRegister] != 0.0f) {
			return true;
		}
	}
	return false;
}

// The colour comes through unchanged because the image under it is white. The caller has already
// pointed the vertex and texture coordinate arrays at the surface.
void DrawSolid(const srfTriangles_t *tri, const float color[4]) {
	qglColor4fv(color);
	globalImages->whiteImage->Bind();
	RB_DrawElementsWithCounters(tri);
}

} // namespace

void RB_T_FillDepthBuffer(const drawSurf_t *surf) {
	const viewDef_t *view = backEnd.viewDef;
	const srfTriangles_t *tri = surf->geo;
	const zxMaterial *shader = surf->material;
	const float *regs = surf->shaderRegisters;

	// The plane is loaded in the space's own coordinates, so surfaces sharing a space reuse it.
	// This stands before the early returns because a skipped surface may be the first of its
	// space, and those after it need the plane.
	if (view->numClipPlanes > 0 && surf->space != backEnd.currentSpace) {
		// The notch image's alpha is 0 left of s = 0.5: pixels behind the plane fail the test.
		zxPlane plane;
		R_GlobalPlaneToLocal(surf->space->modelMatrix, view->clipPlanes[0], plane);
		// Texgen yields the signed distance to the plane, and the half moves its zero onto the
		// notch: a point 0.25 in front gets s = 0.75, one 0.25 behind gets s = 0.25.
		plane[3] += 0.5f;
		GL_SelectTexture(1);
		qglTexGenfv(GL_S, GL_OBJECT_PLANE, plane.ToFloatPtr());
		GL_SelectTexture(0);
	}
	// Translucent surfaces must not write depth, or they would hide what is to be seen through
	// them.
	if (!shader->IsDrawn() || tri->numIndexes == 0 || shader->Coverage() == MC_TRANSLUCENT ||
		!AnyStageEnabled(shader, regs)) {
		return;
	}
	if (tri->ambientCache == nullptr) {
		common->Printf("RB_T_FillDepthBuffer: !tri->ambientCache\n");
		return;
	}

	const bool polygonOffset = shader->TestMaterialFlag(MF_POLYGONOFFSET);
	if (polygonOffset) {
		qglEnable(GL_POLYGON_OFFSET_FILL);
		// The material scales only the units; the slope factor is the same for every surface.
		qglPolygonOffset(r_offsetfactor.GetFloat(), r_offsetunits.GetFloat() * shader->GetPolygonOffset());
	}
	const bool subview = shader->GetSort() == SS_SUBVIEW;
	if (subview) {
		// The result is the frame's colour times the fill colour, so the picture already drawn for
		// the subview is dimmed rather than replaced. The plain state comes back at the end, since
		// the next surface relies on it.
		GL_State(GLS_SRCBLEND_DST_COLOR | GLS_DSTBLEND_ZERO | GLS_DEPTHFUNC_LESS);
	}
	float color[4];
	DepthFillColor(shader, color);

	// The byte offsets here and below follow the layout of zxDrawVert: position at 0, texture
	// coordinates at 12, normal at 20, tangents at 32 and 44, colour at 56. A change to that
	// struct has to be carried into each of them.
	zxDrawVert *ac = static_cast<zxDrawVert *>(vertexCache.Position(tri->ambientCache));
	qglVertexPointer(3, GL_FLOAT, sizeof(zxDrawVert), VertOffset(ac, 0));
	qglTexCoordPointer(2, GL_FLOAT, sizeof(zxDrawVert), VertOffset(ac, 12));

	if (shader->Coverage() == MC_OPAQUE) {
		DrawSolid(tri, color);
	} else if (shader->Coverage() == MC_PERFORATED) {
		qglEnable(GL_ALPHA_TEST);
		bool tried = false;
		for (int i = 0; i < shader->GetNumStages(); i++) {
			const shaderStage_t *pStage = shader->GetStage(i);
			if (!pStage->hasAlphaTest || regs[pStage->conditionRegister] == 0.0f) {
				continue;
			}
			// Set before the alpha check on purpose: a material whose tested stages have all faded
			// to alpha 0 draws nothing, whereas one with no active tested stage is filled solid
			// below.
			tried = true;
			const float alpha = regs[pStage->color.registers[3]];
			if (alpha <= 0.0f) {
				continue;
			}
			// The stage's alpha scales the texture's before the test: a texel of 0.8 under a stage
			// alpha of 0.5 counts as 0.4 and fails a threshold of 0.5. The changed value cannot
			// reach the solid fill, which runs only when no stage was tried.
			color[3] = alpha;
			qglColor4fv(color);
			qglAlphaFunc(GL_GREATER, regs[pStage->alphaTestRegister]);
			RB_BindVariableStageImage(&pStage->texture, regs);
			RB_PrepareStageTexturing(pStage, surf, ac);
			RB_DrawElementsWithCounters(tri);
			RB_FinishStageTexturing(pStage, surf, ac);
		}
		qglDisable(GL_ALPHA_TEST);
		if (!tried) {
			DrawSolid(tri, color);
		}
	}
	// MC_BAD: nothing to cover with.

	if (polygonOffset) {
		qglDisable(GL_POLYGON_OFFSET_FILL);
	}
	if (subview) {
		GL_State(GLS_DEPTHFUNC_LESS);
	}
}

void RB_STD_FillDepthBuffer(drawSurf_t **drawSurfs, int numDrawSurfs) {
	const viewDef_t *view = backEnd.viewDef;
	// A view without entities is a 2D one, for which RB_BeginDrawingView has neither cleared nor
	// enabled the depth buffer.
	if (view->viewEntitys == nullptr) {
		return; // 2D: no depth
	}
	const bool clipPlane = view->numClipPlanes > 0;
	if (clipPlane) {
		// Unit 1 holds the notch image. Its s comes from the texgen plane that
		// RB_T_FillDepthBuffer loads for each space, and its t stays at 0.5, so the coordinate
		// array is not needed there.
		GL_SelectTexture(1);
		globalImages->alphaNotchImage->Bind();
		qglDisableClientState(GL_TEXTURE_COORD_ARRAY);
		qglEnable(GL_TEXTURE_GEN_S);
		qglTexCoord2f(1, 0.5f);
	}
	// Unit 0 carries the alpha-tested stages' textures.
	GL_SelectTexture(0);
	qglEnableClientState(GL_TEXTURE_COORD_ARRAY);
	qglPolygonOffset(r_offsetfactor.GetFloat(), r_offsetunits.GetFloat());
	GL_State(GLS_DEPTHFUNC_LESS);
	// The test passes everywhere during the fill and stays enabled on return, for the interactions
	// that follow.
	qglEnable(GL_STENCIL_TEST);
	qglStencilFunc(GL_ALWAYS, 1, 255);

	RB_RenderDrawSurfListWithFunction(drawSurfs, numDrawSurfs, RB_T_FillDepthBuffer);

	if (clipPlane) {
		// With the generated s left on, whatever is drawn next with unit 1 would still be cut by
		// the clip plane.
		GL_SelectTexture(1);
		qglDisable(GL_TEXTURE_GEN_S);
		globalImages->BindNull();
		GL_SelectTexture(0);
	}
}

// [SECTION] Light scale

void RB_STD_LightScale() {
	// A factor of 1 means RB_DetermineLightScale found all lights within range, so the frame is
	// already at its final brightness.
	if (backEnd.overBright == 1.0f || r_skipLightScale.GetBool()) {
		return;
	}
	const viewDef_t *view = backEnd.viewDef;
	if (r_useScissor.GetBool()) {
		RB_SetScissor(view->scissor);
	}
	// The modelview matrix is not saved. RB_STD_DrawShaderPasses clears the current space, so its
	// first drawn surface loads a new one.
	qglLoadIdentity();
	qglMatrixMode(GL_PROJECTION);
	qglPushMatrix();
	qglLoadIdentity();
	// The unit square now covers the whole viewport, so each quad below touches every pixel inside
	// the scissor.
	qglOrtho(0, 1, 0, 1, -1, 1);
	GL_State(GLS_SRCBLEND_DST_COLOR | GLS_DSTBLEND_SRC_COLOR); // frame × 2 × colour
	GL_Cull(CT_TWO_SIDED);
	globalImages->BindNull();
	qglDisable(GL_DEPTH_TEST);
	qglDisable(GL_STENCIL_TEST);

	// Doublings while the factor is above 2, then one quad for the rest, which brings v to
	// overBright. Rounding can leave v an ulp away, more than 0.01 for huge factors, so the
	// partial quad is the last one: the loop ends for any value, infinite and NaN included.
	float v = 1.0f;
	while (std::fabs(v - backEnd.overBright) > 0.01f) {
		// For an overBright of 3 the first f is 1.5, cut to 1, and v becomes 2; the second is 3 /
		// 2 / 2 = 0.75, which brings v to 3 and ends the loop.
		float f = backEnd.overBright / v / 2.0f;
		const bool last = !(f >= 1.0f);
		if (!last) {
			f = 1.0f;
		}
		qglColor3f(f, f, f);
		v = v * f * 2.0f;
		qglBegin(GL_QUADS);
		qglVertex2f(0, 0);
		qglVertex2f(0, 1);
		qglVertex2f(1, 1);
		qglVertex2f(1, 0);
		qglEnd();
		if (last) {
			break;
		}
	}

	qglPopMatrix();
	// Depth testing returns, stencil testing does not. After the early return above, by contrast,
	// the stencil test is still as the depth fill left it.
	qglEnable(GL_DEPTH_TEST);
	qglMatrixMode(GL_MODELVIEW);
	GL_Cull(CT_FRONT_SIDED);
}

// [SECTION] The view

void RB_DrawView(const void *data) {
	const drawSurfsCommand_t &cmd = *static_cast<const drawSurfsCommand_t *>(data);
	viewDef_t *view = cmd.viewDef;

	if (r_lockSurfaces.GetBool() && tr.primaryView == view) {
		// Everything of the locked view but what this frame's front end produced.
		const viewDef_t &locked = tr.lockSurfacesRealViewDef;
		// A copy is needed because the next assignment overwrites the whole view, including the
		// lists that must survive it.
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
		// The entities' matrices were built for this frame's camera. They are rebuilt from the
		// locked view's world matrix, so that everything is drawn from the locked position.
		for (viewEntity_t *ent = view->viewEntitys; ent != nullptr; ent = ent->next) {
			myGlMultMatrix(ent->modelMatrix, view->worldSpace.modelViewMatrix, ent->modelViewMatrix);
		}
	}

	backEnd.viewDef = view;
	// Each view needs its own copy of the frame: until one is made, RB_STD_DrawShaderPasses stops
	// at the first post-process surface.
	backEnd.currentRenderCopied = false;

	if (view->numDrawSurfs == 0) {
		return;
	}
	// Only 3D views are skipped; 2D ones, which have no entities, are still drawn.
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
		// Calls made without a context never reached GL, so the tracked state no longer matches
		// the real one and both are set anew.
		GLimp_ActivateContext();
		RB_SetDefaultGLState();
	}
}

void RB_BeginDrawingView() {
	const viewDef_t *view = backEnd.viewDef;
	qglMatrixMode(GL_PROJECTION);
	qglLoadMatrixf(view->projectionMatrix);
	qglMatrixMode(GL_MODELVIEW);

	// The rectangles include their last pixel, hence the + 1: x1 = 0 and x2 = 639 make a width of
	// 640. The scissor is relative to the viewport, so the viewport's corner is added to it.
	const zxScreenRect &vp = view->viewport;
	const int x = vp.x1 + tr.viewportOffset[0];
	const int y = vp.y1 + tr.viewportOffset[1];
	qglViewport(x, y, vp.x2 + 1 - vp.x1, vp.y2 + 1 - vp.y1);
	qglScissor(x + view->scissor.x1, y + view->scissor.y1, view->scissor.x2 + 1 - view->scissor.x1,
			   view->scissor.y2 + 1 - view->scissor.y1);
	backEnd.currentScissor = view->scissor;

	GL_State(GLS_DEFAULT); // depth writes on for the clear
	if (view->viewEntitys != nullptr) {
		// A clear respects the stencil write mask, so all bits have to be writable first.
		qglStencilMask(0xff);
		// The clear value is the top stencil bit, the middle of the range: 1 << 7 = 128 for 8
		// bits, which leaves room to count both up and down. With no stencil bits reported it is
		// 128 too.
		qglClearStencil(1 << (glConfig.stencilBits > 0 ? glConfig.stencilBits - 1 : 7));
		qglClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
		qglEnable(GL_DEPTH_TEST);
	} else {
		qglDisable(GL_DEPTH_TEST);
		qglDisable(GL_STENCIL_TEST);
	}
	// No cull type has this value, so the call below cannot be taken for a repeat of the tracked
	// state.
	backEnd.glState.faceCulling = -1;
	GL_Cull(CT_FRONT_SIDED);
}

void RB_DetermineLightScale() {
	// Starting at 1 keeps dim scenes from being scaled: the maximum can only rise from here.
	float max = 1.0f;
	for (const viewLight_t *vLight = backEnd.viewDef->viewLights; vLight != nullptr; vLight = vLight->next) {
		// A light that touches no surface in this view must not darken the others by raising the
		// maximum.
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
	// The product lightScale × overBright stays equal to r_lightScale. With r_lightScale 2, a
	// brightest value of 4 and a limit of 2, lights are drawn at 2 × 2 / 4 = 1 and the finished
	// frame is multiplied by 4 / 2 = 2.
	if (max <= tr.backEndRendererMaxLight) {
		backEnd.lightScale = r_lightScale.GetFloat();
		backEnd.overBright = 1.0f;
	} else {
		backEnd.lightScale = r_lightScale.GetFloat() * tr.backEndRendererMaxLight / max;
		backEnd.overBright = max / tr.backEndRendererMaxLight;
	}
}

void RB_STD_DrawView() {
	// Once the depth fill is done, a surface drawn again has to match the stored depth exactly.
	backEnd.depthFunc = GLS_DEPTHFUNC_EQUAL;
	drawSurf_t **drawSurfs = backEnd.viewDef->drawSurfs;
	const int numDrawSurfs = backEnd.viewDef->numDrawSurfs;

	RB_BeginDrawingView();
	// This has to precede the depth fill, which divides by overBright for subview surfaces, and
	// the interactions, which come out darker by that same factor.
	RB_DetermineLightScale();
	RB_STD_FillDepthBuffer(drawSurfs, numDrawSurfs);
	RB_ARB2_DrawInteractions();
	qglStencilFunc(GL_ALWAYS, 128, 255); // no shadow test from here on
	RB_STD_LightScale();
	// The return value is the index of the first surface still to draw. With 100 surfaces and
	// post-process ones from index 90, this call returns 90, the fog is drawn, and the second call
	// copies the fogged frame and draws the last 10.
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
	// Like the viewport call, this counts the last pixel in, so the width is the difference plus
	// one.
	const float w = static_cast<float>(view->viewport.x2 - view->viewport.x1 + 1);
	const float h = static_cast<float>(view->viewport.y2 - view->viewport.y1 + 1);
	const zxImage *current = globalImages->currentRenderImage;
	// An image not uploaded yet counts as the viewport's own size.
	const float uw = current->uploadWidth > 0 ? static_cast<float>(current->uploadWidth) : w;
	const float uh = current->uploadHeight > 0 ? static_cast<float>(current->uploadHeight) : h;
	// The part of the frame copy that the viewport fills: a width of 640 in an image 1024 wide
	// gives 0.625. Both program types get the same values.
	SetEnv(GL_VERTEX_PROGRAM_ARB, 0, w / uw, h / uh, 0, 1);
	SetEnv(GL_FRAGMENT_PROGRAM_ARB, 0, w / uw, h / uh, 0, 1);
	// These factors turn a window position in pixels into a 0 to 1 position across the viewport.
	SetEnv(GL_FRAGMENT_PROGRAM_ARB, 1, 1.0f / w, 1.0f / h, 0, 1);
	if (r_gammaInShader.GetBool()) {
		// A post-process pass reads a frame that has already been through brightness and gamma, so
		// it gets neutral values; otherwise both would be applied twice. Other passes get the
		// inverse of gamma as the fourth value, 0.5 for a gamma of 2.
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
	// The caller must have set the current space already; it is read without a null check.
	const viewEntity_t *space = backEnd.currentSpace;
	zxVec3 local;
	R_GlobalPointToLocal(space->modelMatrix, backEnd.viewDef->renderView.vieworg, local);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_VIEW_ORIGIN, local.x, local.y, local.z, 1);
	const float *m = space->modelMatrix;
	// The matrix is stored by columns, so every fourth element makes a row. A dot product of each
	// row with a vertex gives one world coordinate, with the translation in the fourth component.
	SetEnv(GL_VERTEX_PROGRAM_ARB, 6, m[0], m[4], m[8], m[12]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, 7, m[1], m[5], m[9], m[13]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, 8, m[2], m[6], m[10], m[14]);
}

// [SECTION] Stage texturing

namespace {

// The object planes that give a surface its window position: s, t and q of the
// model-view-projection matrix, for a texture matrix that maps clip space to the image.
void EnableScreenTexGen(const drawSurf_t *surf) {
	float mvp[16];
	// The z row is left out because the lookup needs only x, y and the divisor: s / q and t / q
	// are the projected position.
	myGlMultMatrix(surf->space->modelViewMatrix, backEnd.viewDef->projectionMatrix, mvp);
	const float s[4] = { mvp[0], mvp[4], mvp[8], mvp[12] };
	const float t[4] = { mvp[1], mvp[5], mvp[9], mvp[13] };
	const float q[4] = { mvp[3], mvp[7], mvp[11], mvp[15] };
	// Texgen state belongs to the selected texture unit, so the matching disable has to run with
	// the same unit selected.
	qglTexGenfv(GL_S, GL_OBJECT_PLANE, s);
	qglTexGenfv(GL_T, GL_OBJECT_PLANE, t);
	qglTexGenfv(GL_Q, GL_OBJECT_PLANE, q);
	qglEnable(GL_TEXTURE_GEN_S);
	qglEnable(GL_TEXTURE_GEN_T);
	qglEnable(GL_TEXTURE_GEN_Q);
}

void DisableScreenTexGen() {
	qglDisable(GL_TEXTURE_GEN_S);
	qglDisable(GL_TEXTURE_GEN_T);
	qglDisable(GL_TEXTURE_GEN_Q);
}

// The two tangents as program attributes 9 and 10.
void EnableTangentAttributes(const zxDrawVert *ac) {
	qglVertexAttribPointerARB(9, 3, GL_FLOAT, false, sizeof(zxDrawVert), VertOffset(ac, 32));
	qglVertexAttribPointerARB(10, 3, GL_FLOAT, false, sizeof(zxDrawVert), VertOffset(ac, 44));
	qglEnableVertexAttribArrayARB(9);
	qglEnableVertexAttribArrayARB(10);
}

void DisableTangentAttributes() {
	qglDisableVertexAttribArrayARB(9);
	qglDisableVertexAttribArrayARB(10);
}

void BindPrograms(int vertexProgram, int fragmentProgram) {
	qglBindProgramARB(GL_VERTEX_PROGRAM_ARB, vertexProgram);
	qglBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, fragmentProgram);
	qglEnable(GL_VERTEX_PROGRAM_ARB);
	qglEnable(GL_FRAGMENT_PROGRAM_ARB);
}

// Without the extensions their entry points are null: program stages and texgens draw
// without them (or not at all) rather than call through nothing.
bool ProgramsAvailable() {
	return glConfig.ARBVertexProgramAvailable && glConfig.ARBFragmentProgramAvailable;
}

// The texgen a stage gets here: the program texgens need the programs.
texgen_t StageTexgen(const shaderStage_t *pStage) {
	// Both the preparing and the finishing function ask here, so a stage that falls back to
	// explicit coordinates is also cleaned up as one.
	const texgen_t texgen = pStage->texture.texgen;
	if ((texgen == TG_GLASSWARP || texgen == TG_REFLECT_CUBE) && !ProgramsAvailable()) {
		return TG_EXPLICIT;
	}
	return texgen;
}

void UnbindPrograms() {
	qglDisable(GL_VERTEX_PROGRAM_ARB);
	qglDisable(GL_FRAGMENT_PROGRAM_ARB);
	qglBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
}

} // namespace

void RB_PrepareStageTexturing(const shaderStage_t *pStage, const drawSurf_t *surf, zxDrawVert *ac) {
	if (pStage->privatePolygonOffset != 0.0f) {
		qglEnable(GL_POLYGON_OFFSET_FILL);
		qglPolygonOffset(r_offsetfactor.GetFloat(), r_offsetunits.GetFloat() * pStage->privatePolygonOffset);
	}
	// The matrix is loaded on unit 0, which is expected to be selected on entry and is selected
	// again on return.
	if (pStage->texture.hasMatrix) {
		RB_LoadShaderTextureMatrix(surf->shaderRegisters, &pStage->texture);
	}
	RB_PointGeneratedCoordinates(&pStage->texture, surf, ac);
	switch (StageTexgen(pStage)) {
	case TG_SCREEN: EnableScreenTexGen(surf); break;
	case TG_GLASSWARP:
		// Only a fragment program is used here; vertices keep the fixed pipeline, whose texgen
		// supplies the screen position on unit 1.
		qglBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, FPROG_GLASSWARP);
		qglEnable(GL_FRAGMENT_PROGRAM_ARB);
		GL_SelectTexture(2);
		globalImages->scratchImage->Bind();
		GL_SelectTexture(1);
		globalImages->scratchImage2->Bind();
		EnableScreenTexGen(surf);
		GL_SelectTexture(0);
		break;
	case TG_REFLECT_CUBE: {
		qglNormalPointer(GL_FLOAT, sizeof(zxDrawVert), VertOffset(ac, 20));
		qglEnableClientState(GL_NORMAL_ARRAY);
		// With a bump stage the normal varies per pixel, which takes the bump image on unit 1 and
		// both tangents. Without one the vertex normal is enough.
		const shaderStage_t *bump = surf->material->GetBumpStage();
		if (bump != nullptr) {
			GL_SelectTexture(1);
			RB_BindVariableStageImage(&bump->texture, surf->shaderRegisters);
			GL_SelectTexture(0);
			EnableTangentAttributes(ac);
			BindPrograms(VPROG_BUMPY_ENVIRONMENT, FPROG_BUMPY_ENVIRONMENT);
		} else {
			BindPrograms(VPROG_ENVIRONMENT, FPROG_ENVIRONMENT);
		}
		break;
	}
	default: break;
	}
}

void RB_FinishStageTexturing(const shaderStage_t *pStage, const drawSurf_t *surf, zxDrawVert *ac) {
	// When the material itself is offset, the caller that enabled the offset disables it after the
	// last stage.
	if (pStage->privatePolygonOffset != 0.0f && !surf->material->TestMaterialFlag(MF_POLYGONOFFSET)) {
		qglDisable(GL_POLYGON_OFFSET_FILL);
	}
	RB_RestoreGeneratedCoordinates(&pStage->texture, ac);
	switch (StageTexgen(pStage)) {
	case TG_SCREEN: DisableScreenTexGen(); break;
	case TG_GLASSWARP:
		GL_SelectTexture(2);
		globalImages->BindNull();
		GL_SelectTexture(1);
		// Nothing loaded a matrix on this unit: what the stage's matrix would leave here
		// would move the next texgen on it (the clip plane's notch), so it goes back to identity.
		if (pStage->texture.hasMatrix) {
			RB_LoadTextureMatrix(nullptr);
		}
		DisableScreenTexGen();
		qglDisable(GL_FRAGMENT_PROGRAM_ARB);
		globalImages->BindNull();
		GL_SelectTexture(0);
		break;
	case TG_REFLECT_CUBE:
		// The same condition as in RB_PrepareStageTexturing, so the tangents and unit 1 are
		// released only where they were set up.
		if (surf->material->GetBumpStage() != nullptr) {
			GL_SelectTexture(1);
			globalImages->BindNull();
			GL_SelectTexture(0);
			DisableTangentAttributes();
		}
		qglDisableClientState(GL_NORMAL_ARRAY);
		UnbindPrograms();
		break;
	default: break;
	}
	// Each case above ends with unit 0 selected, so this resets the matrix of the unit that
	// carried the stage's image.
	if (pStage->texture.hasMatrix) {
		RB_LoadTextureMatrix(nullptr);
	}
}

// [SECTION] Material passes

namespace {

// A stage this view does not show.
bool StageHiddenInView(const shaderStage_t *pStage, const float *regs) {
	// A stage with neither flag shows in both kinds of view; each flag hides it in one. The
	// shuttle test below works one way only: its stages need that view, while ordinary stages show
	// there too.
	if (tr.scopeView ? pStage->isNotScopeView : pStage->isScopeView) {
		return true;
	}
	if (!tr.shuttleView && pStage->isShuttleView) {
		return true;
	}
	if (backEnd.viewDef->renderView.viewAeloEntities ? pStage->isNotAeloWalk : pStage->isAeloWalk) {
		return true;
	}
	// Stages with any lighting other than ambient belong to the interaction pass, and drawing them
	// here would add them a second time.
	if (regs[pStage->conditionRegister] == 0.0f || pStage->lighting != SL_AMBIENT) {
		return true;
	}
	// Adds nothing to the frame.
	return (pStage->drawStateBits & (GLS_SRCBLEND_BITS | GLS_DSTBLEND_BITS)) == (GLS_SRCBLEND_ZERO | GLS_DSTBLEND_ONE);
}

void ProgramLocalParameters(GLenum target, int count, const int (*parms)[4], const float *regs) {
	for (int i = 0; i < count; i++) {
		// Each row holds four register indices, not values: a row of { 4, 5, 6, 7 } loads regs[4]
		// to regs[7] into parameter i.
		const float v[4] = { regs[parms[i][0]], regs[parms[i][1]], regs[parms[i][2]], regs[parms[i][3]] };
		qglProgramLocalParameter4fvARB(target, i, v);
	}
}

// A stage of its own vertex and fragment programs.
void RB_DrawProgramStage(const drawSurf_t *surf, const shaderStage_t *pStage, const zxDrawVert *ac) {
	const newShaderStage_t *newStage = pStage->newStage;
	const srfTriangles_t *tri = surf->geo;
	const float *regs = surf->shaderRegisters;

	qglColorPointer(4, GL_UNSIGNED_BYTE, sizeof(zxDrawVert), VertOffset(ac, 56));
	qglNormalPointer(GL_FLOAT, sizeof(zxDrawVert), VertOffset(ac, 20));
	qglEnableClientState(GL_COLOR_ARRAY);
	EnableTangentAttributes(ac);
	qglEnableClientState(GL_NORMAL_ARRAY);
	GL_State(pStage->drawStateBits);
	BindPrograms(newStage->vertexProgram, newStage->fragmentProgram);

	if (newStage->megaTexture != nullptr) {
		newStage->megaTexture->SetMappingForSurface(tri);
		zxVec3 localViewer;
		// The mega texture is given the eye in the surface's own space, the same space as the
		// vertices it was mapped from just above.
		R_GlobalPointToLocal(surf->space->modelMatrix, backEnd.viewDef->renderView.vieworg, localViewer);
		newStage->megaTexture->BindForViewOrigin(localViewer);
	}
	// Local parameters are stored in the program bound at the time, so both calls have to come
	// after BindPrograms.
	ProgramLocalParameters(GL_VERTEX_PROGRAM_ARB, newStage->numVertexParms, newStage->vertexParms, regs);
	ProgramLocalParameters(GL_FRAGMENT_PROGRAM_ARB, newStage->numFragmentParms, newStage->fragmentParms, regs);
	for (int i = 0; i < newStage->numFragmentProgramImages; i++) {
		if (newStage->fragmentProgramImages[i] != nullptr) {
			GL_SelectTexture(i);
			newStage->fragmentProgramImages[i]->Bind();
		}
	}

	RB_DrawElementsWithCounters(tri);

	// Unit 0 is left out, as the next stage binds its own image there. The higher units must be
	// emptied, or a fixed-pipeline stage would blend their images in.
	for (int i = 1; i < newStage->numFragmentProgramImages; i++) {
		if (newStage->fragmentProgramImages[i] != nullptr) {
			GL_SelectTexture(i);
			globalImages->BindNull();
		}
	}
	if (newStage->megaTexture != nullptr) {
		newStage->megaTexture->Unbind();
	}
	GL_SelectTexture(0);
	UnbindPrograms();
	qglDisableClientState(GL_COLOR_ARRAY);
	DisableTangentAttributes();
	qglDisableClientState(GL_NORMAL_ARRAY);
}

void TexEnvCombine(GLenum name, GLint value) {
	qglTexEnvi(GL_TEXTURE_ENV, name, value);
}

// Vertex colours through the combiners: unit 0 inverts them when asked, and a colour other
// than white multiplies on unit 1 (over the white image) as the constant colour.
void EnableVertexColor(const shaderStage_t *pStage, const zxDrawVert *ac, const float color[4]) {
	qglColorPointer(4, GL_UNSIGNED_BYTE, sizeof(zxDrawVert), VertOffset(ac, 56));
	qglEnableClientState(GL_COLOR_ARRAY);
	// The texture is multiplied by one minus the vertex colour: a vertex value of 0.25 lets 0.75
	// of the texture through.
	if (pStage->vertexColor == SVC_INVERSE_MODULATE) {
		GL_TexEnv(GL_COMBINE_ARB);
		TexEnvCombine(GL_COMBINE_RGB_ARB, GL_MODULATE);
		TexEnvCombine(GL_SOURCE0_RGB_ARB, GL_TEXTURE);
		TexEnvCombine(GL_SOURCE1_RGB_ARB, GL_PRIMARY_COLOR_ARB);
		TexEnvCombine(GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
		TexEnvCombine(GL_OPERAND1_RGB_ARB, GL_ONE_MINUS_SRC_COLOR);
		TexEnvCombine(GL_RGB_SCALE_ARB, 1);
	}
	// The colour array takes the place of the current colour, so the stage's colour needs a
	// multiplication of its own. Combiners run only on a unit with texturing on, hence the white
	// image, though neither source samples it. White would change nothing and saves the second
	// unit.
	if (color[0] != 1.0f || color[1] != 1.0f || color[2] != 1.0f || color[3] != 1.0f) {
		GL_SelectTexture(1);
		globalImages->whiteImage->Bind();
		GL_TexEnv(GL_COMBINE_ARB);
		qglTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
		TexEnvCombine(GL_COMBINE_RGB_ARB, GL_MODULATE);
		TexEnvCombine(GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
		TexEnvCombine(GL_SOURCE1_RGB_ARB, GL_CONSTANT_ARB);
		TexEnvCombine(GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
		TexEnvCombine(GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
		TexEnvCombine(GL_RGB_SCALE_ARB, 1);
		TexEnvCombine(GL_COMBINE_ALPHA_ARB, GL_MODULATE);
		TexEnvCombine(GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB);
		TexEnvCombine(GL_SOURCE1_ALPHA_ARB, GL_CONSTANT_ARB);
		TexEnvCombine(GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
		TexEnvCombine(GL_OPERAND1_ALPHA_ARB, GL_SRC_ALPHA);
		TexEnvCombine(GL_ALPHA_SCALE, 1);
		GL_SelectTexture(0);
	}
}

void DisableVertexColor() {
	qglDisableClientState(GL_COLOR_ARRAY);
	// Both units are reset whichever branches the enabling function took, so the two need not
	// agree on a condition.
	GL_SelectTexture(1);
	GL_TexEnv(GL_MODULATE);
	globalImages->BindNull();
	GL_SelectTexture(0);
	GL_TexEnv(GL_MODULATE);
}

} // namespace

void RB_STD_T_RenderShaderPasses(const drawSurf_t *surf) {
	const zxMaterial *shader = surf->material;
	if (shader->GetNumAmbientStages() == 0 || shader->IsPortalSky()) {
		return;
	}
	const srfTriangles_t *tri = surf->geo;
	const float *regs = surf->shaderRegisters;

	if (surf->space != backEnd.currentSpace) {
		qglLoadMatrixf(surf->space->modelViewMatrix);
		// RB_SetProgramEnvironmentSpace reads the current space, so it has to be updated before
		// that call.
		backEnd.currentSpace = surf->space;
		RB_SetProgramEnvironmentSpace();
	}
	RB_SetSurfaceScissor(surf);
	if (tri->numIndexes == 0) {
		return; // a deform may have emptied it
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
		if (StageHiddenInView(pStage, regs)) {
			continue;
		}
		if (pStage->newStage != nullptr) {
			// A program stage has no fixed-pipeline substitute: when programs are missing or
			// switched off, it is left out altogether.
			if (!r_skipNewAmbient.GetBool() && ProgramsAvailable()) {
				RB_DrawProgramStage(surf, pStage, ac);
			}
			continue;
		}
		float color[4];
		for (int i = 0; i < 4; i++) {
			color[i] = regs[pStage->color.registers[i]];
		}
		const int blend = pStage->drawStateBits & (GLS_SRCBLEND_BITS | GLS_DSTBLEND_BITS);
		// Adding black, or blending with an alpha of 0 as tested next, leaves the frame as it was.
		// Vertex colours cannot change that, since they are multiplied by this colour.
		if (blend == (GLS_SRCBLEND_ONE | GLS_DSTBLEND_ONE) && color[0] <= 0 && color[1] <= 0 && color[2] <= 0) {
			continue;
		}
		if (blend == (GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA) && color[3] <= 0) {
			continue;
		}
		const bool vertexColor = pStage->vertexColor != SVC_IGNORE;
		if (vertexColor) {
			EnableVertexColor(pStage, ac, color);
		} else {
			qglColor4fv(color);
		}
		RB_BindVariableStageImage(&pStage->texture, regs);
		GL_State(pStage->drawStateBits);
		RB_PrepareStageTexturing(pStage, surf, ac);
		RB_DrawElementsWithCounters(tri);
		RB_FinishStageTexturing(pStage, surf, ac);
		if (vertexColor) {
			DisableVertexColor();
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
		// Reporting every surface as done keeps RB_STD_DrawView from making its second call.
		return numDrawSurfs;
	}
	bool postProcess = false;
	// Looking at the first surface alone relies on the list being in sort order, with the
	// post-process surfaces at its end.
	if (numDrawSurfs > 0 && drawSurfs[0]->material->GetSort() >= SS_POST_PROCESS) {
		if (r_skipPostProcess.GetBool()) {
			return 0;
		}
		globalImages->currentRenderImage->CopyFramebuffer(view->viewport.x1, view->viewport.y1,
														  view->viewport.x2 - view->viewport.x1 + 1,
														  view->viewport.y2 - view->viewport.y1 + 1, true);
		// This lets the loop below go past its post-process check.
		backEnd.currentRenderCopied = true;
		postProcess = true;
	}

	GL_SelectTexture(1);
	globalImages->BindNull();
	GL_SelectTexture(0);
	qglEnableClientState(GL_TEXTURE_COORD_ARRAY);
	RB_SetProgramEnvironment(postProcess);
	// No surface matches a null space, so the first one drawn has to load its matrix and program
	// environment.
	backEnd.currentSpace = nullptr;

	int i;
	for (i = 0; i < numDrawSurfs; i++) {
		const drawSurf_t *surf = drawSurfs[i];
		if (surf->material->SuppressInSubview()) {
			continue;
		}
		// An x-ray view shows the entities made for it (and the world).
		if (view->isXraySubview && surf->space->entityDef != nullptr && surf->space->entityDef->parms.xrayIndex != 2) {
			continue;
		}
		// The frame is copied for those by the call after the fog.
		if (surf->material->GetSort() >= SS_POST_PROCESS && !backEnd.currentRenderCopied) {
			break;
		}
		RB_STD_T_RenderShaderPasses(surf);
	}
	GL_Cull(CT_FRONT_SIDED);
	// After drawing with a colour array the current colour is undefined, so later passes get a
	// known white.
	qglColor3f(1, 1, 1);
	// Surfaces passed over by the loop count as processed; only a stop at a post-process surface
	// makes this smaller than numDrawSurfs.
	return i;
}
