// The stencil shadow volumes of a light, and the fog and blend lights drawn over the
// finished surfaces. The stencil is cleared to 128 for a shadowed light; volumes move it
// away from 128 where a surface is in shadow, and the lit surfaces are drawn where it
// holds 128 or less.

#include <cstring>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

// Counts shadow volumes into the stencil buffer and blends fog and blend lights over pixels
// already in the depth buffer. RB_StencilShadowPass sets the GL state, runs RB_T_Shadow over a
// surface chain and leaves the stencil test ready for lit drawing. RB_STD_FogAllLights walks the
// view's lights and picks a pass for them, whose callback turns world planes into texture
// coordinates in a surface's own space. fogPlanes carries planes from FogPass to RB_T_BasicFog and
// must be filled before a chain is drawn; the shadow and blend callbacks read backEnd.vLight in
// the same way.
zxPlane fogPlanes[4];

// [SECTION] Stencil shadows

namespace {

// Asked both by the pass, which enables the test, and by RB_T_Shadow, which sets the range. If the
// answers differed, volumes could be tested against a stale range.
bool DepthBoundsInUse() {
	return glConfig.depthBoundsTestAvailable && r_useDepthBoundsTest.GetBool();
}

void DrawVolume(const srfTriangles_t *tri, int numIndexes) {
	RB_DrawShadowElementsWithCounters(tri, numIndexes);
}

// The volume drawn as a picture instead of into the stencil: the colour says which of its
// index ranges was chosen.
void ShowVolume(const srfTriangles_t *tri, int numIndexes, bool external) {
	zxVec3 color;
	// Mode 3 colours by operation set: green for external, red otherwise. Other modes colour by
	// index count, so where two counts are equal the first match wins.
	if (r_showShadows.GetInteger() == 3) {
		color = external ? zxVec3(0.1f, 1, 0.1f) : zxVec3(1, 0.1f, 0.1f);
	} else if (tri->shadowCapPlaneBits & SHADOW_CAP_INFINITE) {
		color = numIndexes == tri->numIndexes ? zxVec3(1, 0.1f, 0.1f) : zxVec3(1, 0.4f, 0.1f);
	} else if (numIndexes == tri->numIndexes) {
		color = zxVec3(0.1f, 1, 0.1f);
	} else if (numIndexes == tri->numShadowIndexesNoFrontCaps) {
		color = zxVec3(0.1f, 1, 0.6f);
	} else {
		color = zxVec3(0.6f, 1, 0.1f);
	}
	color /= backEnd.overBright;
	qglColor3f(color.x, color.y, color.z);
	qglStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
	qglDisable(GL_STENCIL_TEST);
	GL_Cull(CT_TWO_SIDED);
	DrawVolume(tri, numIndexes);
	GL_Cull(CT_FRONT_SIDED);
	qglEnable(GL_STENCIL_TEST);
}

// Both faces in one pass; a mirror turns the winding round, so its faces swap.
void DrawVolumeTwoSided(const srfTriangles_t *tri, int numIndexes, bool external) {
	const GLenum incr = static_cast<GLenum>(tr.stencilIncr);
	const GLenum decr = static_cast<GLenum>(tr.stencilDecr);
	const bool mirror = backEnd.viewDef->isMirror;
	const GLenum faceA = mirror ? GL_FRONT : GL_BACK;
	const GLenum faceB = mirror ? GL_BACK : GL_FRONT;
	GL_Cull(CT_TWO_SIDED);
	// Counting only depth failures needs one draw and gives the same totals as the two draws
	// below. There, a face in front of the surface is counted and then undone, while a face behind
	// it keeps its first change.
	if (r_useVelmarsReverse.GetBool()) {
		if (!external) {
			qglStencilOpSeparate(faceA, GL_KEEP, decr, GL_KEEP);
			qglStencilOpSeparate(faceB, GL_KEEP, incr, GL_KEEP);
		} else {
			qglStencilOpSeparate(faceA, GL_KEEP, GL_KEEP, incr);
			qglStencilOpSeparate(faceB, GL_KEEP, GL_KEEP, decr);
		}
		DrawVolume(tri, numIndexes);
		return;
	}
	// The near plane may clip faceA when the view is inside the volume, and depth-pass counting
	// alone would then miss it. For a surface between faceA and faceB, the first draw takes 128 to
	// 127 and back to 128, and the second gives 129, which is shadow. With faceA clipped, faceB
	// alone gives 129 in the first draw and the second adds nothing.
	if (!external) {
		qglStencilOpSeparate(faceA, GL_KEEP, decr, decr);
		qglStencilOpSeparate(faceB, GL_KEEP, incr, incr);
		DrawVolume(tri, numIndexes);
	}
	qglStencilOpSeparate(faceA, GL_KEEP, GL_KEEP, incr);
	qglStencilOpSeparate(faceB, GL_KEEP, GL_KEEP, decr);
	DrawVolume(tri, numIndexes);
}

void DrawFace(const srfTriangles_t *tri, int numIndexes, GLenum depthFail, GLenum depthPass, int cull) {
	qglStencilOp(GL_KEEP, depthFail, depthPass);
	GL_Cull(cull);
	DrawVolume(tri, numIndexes);
}

// Gives the counts of DrawVolumeTwoSided with a separate draw for each face: four draws for a
// volume that is not external, two if it is external or in reverse mode.
void DrawVolumeOneFaceAtATime(const srfTriangles_t *tri, int numIndexes, bool external) {
	const GLenum incr = static_cast<GLenum>(tr.stencilIncr);
	const GLenum decr = static_cast<GLenum>(tr.stencilDecr);
	if (r_useVelmarsReverse.GetBool() && !external) {
		DrawFace(tri, numIndexes, decr, GL_KEEP, CT_FRONT_SIDED);
		DrawFace(tri, numIndexes, incr, GL_KEEP, CT_BACK_SIDED);
		return;
	}
	if (!external) {
		DrawFace(tri, numIndexes, decr, decr, CT_FRONT_SIDED);
		DrawFace(tri, numIndexes, incr, incr, CT_BACK_SIDED);
	}
	DrawFace(tri, numIndexes, GL_KEEP, incr, CT_FRONT_SIDED);
	DrawFace(tri, numIndexes, GL_KEEP, decr, CT_BACK_SIDED);
}

} // namespace

void RB_T_Shadow(const drawSurf_t *surf) {
	const srfTriangles_t *tri = surf->geo;
	const viewLight_t *vLight = backEnd.vLight;

	// The light origin is uploaded in the surface's own space when that space changes. This comes
	// before the cache test, so a surface skipped there still leaves the origin loaded for the
	// next one in its space.
	if (r_useShadowVertexProgram.GetBool() && surf->space != backEnd.currentSpace) {
		zxVec3 local;
		R_GlobalPointToLocal(surf->space->modelMatrix, vLight->globalLightOrigin, local);
		const float origin[4] = { local.x, local.y, local.z, 0.0f };
		qglProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, PP_LIGHT_ORIGIN, origin);
	}
	if (tri->shadowCache == nullptr) {
		return;
	}
	qglVertexPointer(4, GL_FLOAT, sizeof(shadowCache_t), vertexCache.Position(tri->shadowCache));

	// Which index range: caps are left out where the view cannot be inside the volume,
	// which is then drawn with depth-pass operations ("external").
	int numIndexes;
	bool external;
	const int useExternal = r_useExternalShadows.GetInteger();
	if (useExternal == 0) {
		numIndexes = tri->numIndexes;
		external = false;
	} else if (useExternal == 2) {
		// Drops the caps wherever the view is, yet keeps the operations of a volume that is not
		// external.
		numIndexes = tri->numShadowIndexesNoCaps;
		external = false;
	} else if (!(surf->dsFlags & DSF_VIEW_INSIDE_SHADOW)) {
		numIndexes = tri->numShadowIndexesNoCaps;
		external = true;
	} else if (vLight->viewInsideLight || (tri->shadowCapPlaneBits & SHADOW_CAP_INFINITE)) {
		numIndexes = tri->numIndexes;
		external = false;
	} else {
		external = true;
		// The view is in the shadow's projection but outside the light. A shared bit means it sees
		// a plane that carries a cap, so only the front caps are dropped: cap bits 4 and seen bits
		// 6 share 4.
		numIndexes = (tri->shadowCapPlaneBits & vLight->viewSeesShadowPlaneBits) ? tri->numShadowIndexesNoFrontCaps
																				   : tri->numShadowIndexesNoCaps;
	}

	// The test looks at the depth already stored at a pixel, not at the volume's own, so pixels
	// whose surface lies outside the range are not counted.
	if (DepthBoundsInUse()) {
		qglDepthBoundsEXT(surf->scissorRect.zmin, surf->scissorRect.zmax);
	}
	if (r_showShadows.GetInteger() != 0) {
		ShowVolume(tri, numIndexes, external);
		return;
	}
	if (r_useStencilOpSeparate.GetBool() && qglStencilOpSeparate != nullptr) {
		DrawVolumeTwoSided(tri, numIndexes, external);
	} else {
		DrawVolumeOneFaceAtATime(tri, numIndexes, external);
	}
}

// With shadows off or no surfaces it returns before touching GL, so the caller's stencil function
// stays in force.
void RB_StencilShadowPass(const drawSurf_t *drawSurfs) {
	if (r_shadows.GetInteger() <= 0 || drawSurfs == nullptr) {
		return;
	}
	globalImages->BindNull();
	qglDisableClientState(GL_TEXTURE_COORD_ARRAY);
	if (r_showShadows.GetInteger() == 0) {
		GL_State(GLS_DEPTHMASK | GLS_COLORMASK | GLS_ALPHAMASK); // the stencil only
	} else if (r_showShadows.GetInteger() == 2) {
		GL_State(GLS_DEPTHMASK | GLS_DSTBLEND_ONE);
	} else {
		GL_State(GLS_POLYMODE_LINE | GLS_DEPTHFUNC_ALWAYS);
	}
	const bool polygonOffset = r_shadowPolygonFactor.GetFloat() != 0.0f || r_shadowPolygonOffset.GetFloat() != 0.0f;
	if (polygonOffset) {
		// Only the offset is negated, so a positive setting pulls the volumes toward the viewer.
		qglPolygonOffset(r_shadowPolygonFactor.GetFloat(), -r_shadowPolygonOffset.GetFloat());
		qglEnable(GL_POLYGON_OFFSET_FILL);
	}
	qglStencilFunc(GL_ALWAYS, 1, 255);
	const bool depthBounds = DepthBoundsInUse();
	if (depthBounds) {
		qglEnable(GL_DEPTH_BOUNDS_TEST_EXT);
	}

	RB_RenderDrawSurfChainWithFunction(drawSurfs, RB_T_Shadow);

	GL_Cull(CT_FRONT_SIDED);
	if (polygonOffset) {
		qglDisable(GL_POLYGON_OFFSET_FILL);
	}
	if (depthBounds) {
		qglDisable(GL_DEPTH_BOUNDS_TEST_EXT);
	}
	qglEnableClientState(GL_TEXTURE_COORD_ARRAY);
	// Lit where no volume moved the stencil above the cleared 128.
	qglStencilFunc(GL_GEQUAL, 128, 255);
	// Lit surfaces then test the counts without changing them.
	qglStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// [SECTION] Fog lights

namespace {

void TexGenPlane(GLenum coord, const zxPlane &plane) {
	qglTexGenfv(coord, GL_OBJECT_PLANE, plane.ToFloatPtr());
}

// Fogs the light's surfaces, then its volume. No frustum, no vertex cache for it or no shader
// stage skips the light before any state changes.
void FogPass(const viewLight_t *vLight) {
	const srfTriangles_t *frustum = vLight->frustumTris;
	const zxMaterial *lightShader = vLight->lightShader;
	if (frustum == nullptr || frustum->ambientCache == nullptr || lightShader->GetNumStages() == 0) {
		return;
	}
	const shaderStage_t *stage = lightShader->GetStage(0);
	const float *regs = vLight->shaderRegisters;
	float lightColor[4];
	for (int i = 0; i < 4; i++) {
		lightColor[i] = regs[stage->color.registers[i]];
	}
	qglColor3fv(lightColor);
	// The alpha register is the fog's distance; small ones mean the default.
	const float a = lightColor[3] <= 1.0f ? -0.5f / DEFAULT_FOG_DISTANCE : -0.5f / lightColor[3];

	GL_State(GLS_DEPTHMASK | GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA | GLS_DEPTHFUNC_EQUAL);

	// Unit 0: density by depth in the view.
	GL_SelectTexture(0);
	globalImages->fogImage->Bind();
	qglDisableClientState(GL_TEXTURE_COORD_ARRAY);
	qglEnable(GL_TEXTURE_GEN_S);
	qglEnable(GL_TEXTURE_GEN_T);
	// This call also sets q to 1, so the generated S and T are not divided by a stale value.
	qglTexCoord2f(0.5f, 0.5f);
	const float *m = backEnd.viewDef->worldSpace.modelViewMatrix;
	// This matrix row gives eye-space z, which is negative ahead of the viewer, as is a. With an
	// alpha of 1000, a is -0.0005 and a point 1000 units ahead gives 0.5. RB_T_BasicFog adds
	// another 0.5, so S runs from 0.5 at the eye to 1 at the fog's distance.
	fogPlanes[0] = zxPlane(a * m[2], a * m[6], a * m[10], a * m[14]);
	fogPlanes[1] = zxPlane(a * m[0], a * m[4], a * m[8], a * m[12]);

	// Unit 1: how far into the fog volume, from its entering plane.
	GL_SelectTexture(1);
	globalImages->fogEnterImage->Bind();
	qglDisableClientState(GL_TEXTURE_COORD_ARRAY);
	qglEnable(GL_TEXTURE_GEN_S);
	qglEnable(GL_TEXTURE_GEN_T);
	const zxPlane &enter = vLight->fogPlane;
	fogPlanes[2] = zxPlane(0.001f * enter[0], 0.001f * enter[1], 0.001f * enter[2], 0.001f * enter[3]);
	const float s = fogPlanes[2].Distance(backEnd.viewDef->renderView.vieworg);
	// With a zero normal the plane yields one S for all vertices, set by the viewer's distance
	// from the entering plane; T follows the surface point.
	fogPlanes[3] = zxPlane(0, 0, 0, FOG_ENTER + s);
	qglTexCoord2f(FOG_ENTER + s, FOG_ENTER);

	RB_RenderDrawSurfChainWithFunction(vLight->globalInteractions, RB_T_BasicFog);
	RB_RenderDrawSurfChainWithFunction(vLight->localInteractions, RB_T_BasicFog);

	// The volume's inside faces, where no surface stands in front of them.
	GL_State(GLS_DEPTHMASK | GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA | GLS_DEPTHFUNC_LESS);
	GL_Cull(CT_BACK_SIDED);
	drawSurf_t volume;
	// Zeroing also clears the link, which makes this a chain of one surface.
	memset(&volume, 0, sizeof(volume));
	volume.geo = frustum;
	volume.space = &backEnd.viewDef->worldSpace;
	volume.material = lightShader;
	volume.shaderRegisters = regs;
	volume.scissorRect = backEnd.viewDef->scissor;
	RB_RenderDrawSurfChainWithFunction(&volume, RB_T_BasicFog);
	GL_Cull(CT_FRONT_SIDED);

	GL_SelectTexture(1);
	qglDisable(GL_TEXTURE_GEN_S);
	qglDisable(GL_TEXTURE_GEN_T);
	globalImages->BindNull();
	GL_SelectTexture(0);
	qglDisable(GL_TEXTURE_GEN_S);
	qglDisable(GL_TEXTURE_GEN_T);
}

// [SECTION] Blend lights

void BlendLightPass(const viewLight_t *vLight) {
	if (vLight->globalInteractions == nullptr || r_skipBlendLights.GetBool()) {
		return;
	}
	const zxMaterial *lightShader = vLight->lightShader;
	const float *regs = vLight->shaderRegisters;

	GL_SelectTexture(1);
	qglDisableClientState(GL_TEXTURE_COORD_ARRAY);
	qglEnable(GL_TEXTURE_GEN_S);
	qglTexCoord2f(0, 0.5f);
	vLight->falloffImage->Bind();
	GL_SelectTexture(0);
	qglDisableClientState(GL_TEXTURE_COORD_ARRAY);
	qglEnable(GL_TEXTURE_GEN_S);
	qglEnable(GL_TEXTURE_GEN_T);
	// The light's projection is divided by Q; fog needs no such divide.
	qglEnable(GL_TEXTURE_GEN_Q);

	for (int i = 0; i < lightShader->GetNumStages(); i++) {
		const shaderStage_t *stage = lightShader->GetStage(i);
		if (regs[stage->conditionRegister] == 0.0f) {
			continue;
		}
		GL_State(stage->drawStateBits | GLS_DEPTHMASK | GLS_DEPTHFUNC_EQUAL);
		// RB_T_BlendLight can leave unit 1 selected, so unit 0 is chosen again before the image
		// and matrix are loaded.
		GL_SelectTexture(0);
		stage->texture.image->Bind();
		if (stage->texture.hasMatrix) {
			RB_LoadShaderTextureMatrix(regs, &stage->texture);
		}
		for (int j = 0; j < 4; j++) {
			backEnd.lightColor[j] = regs[stage->color.registers[j]];
		}
		qglColor4fv(backEnd.lightColor);
		RB_RenderDrawSurfChainWithFunction(vLight->globalInteractions, RB_T_BlendLight);
		RB_RenderDrawSurfChainWithFunction(vLight->localInteractions, RB_T_BlendLight);
		// A later stage without a matrix of its own would otherwise inherit this one.
		if (stage->texture.hasMatrix) {
			GL_SelectTexture(0);
			RB_LoadTextureMatrix(nullptr);
		}
	}

	GL_SelectTexture(1);
	qglDisable(GL_TEXTURE_GEN_S);
	globalImages->BindNull();
	GL_SelectTexture(0);
	qglDisable(GL_TEXTURE_GEN_S);
	qglDisable(GL_TEXTURE_GEN_T);
	qglDisable(GL_TEXTURE_GEN_Q);
}

} // namespace

void RB_T_BasicFog(const drawSurf_t *surf) {
	if (backEnd.currentSpace != surf->space) {
		const float *modelMatrix = surf->space->modelMatrix;
		zxPlane local;
		GL_SelectTexture(0);
		R_GlobalPlaneToLocal(modelMatrix, fogPlanes[0], local);
		local[3] += 0.5f;
		TexGenPlane(GL_S, local);
		// Holds T constant, so density depends on S alone.
		TexGenPlane(GL_T, zxPlane(0, 0, 0, 0.5f));

		GL_SelectTexture(1);
		R_GlobalPlaneToLocal(modelMatrix, fogPlanes[2], local);
		local[3] += FOG_ENTER;
		TexGenPlane(GL_T, local);
		R_GlobalPlaneToLocal(modelMatrix, fogPlanes[3], local);
		TexGenPlane(GL_S, local);
	}
	RB_T_RenderTriangleSurface(surf);
}

void RB_T_BlendLight(const drawSurf_t *surf) {
	const srfTriangles_t *tri = surf->geo;
	// Planes are loaded before the vertex caches are checked, so a surface with neither cache
	// still leaves them ready for others in its space.
	if (backEnd.currentSpace != surf->space) {
		zxPlane lightProject[4];
		for (int i = 0; i < 4; i++) {
			R_GlobalPlaneToLocal(surf->space->modelMatrix, backEnd.vLight->lightProject[i], lightProject[i]);
		}
		GL_SelectTexture(0);
		TexGenPlane(GL_S, lightProject[0]);
		TexGenPlane(GL_T, lightProject[1]);
		TexGenPlane(GL_Q, lightProject[2]);
		GL_SelectTexture(1);
		TexGenPlane(GL_S, lightProject[3]);
	}
	if (tri->ambientCache != nullptr) {
		qglVertexPointer(3, GL_FLOAT, sizeof(zxDrawVert), vertexCache.Position(tri->ambientCache));
	} else if (tri->shadowCache != nullptr) {
		qglVertexPointer(3, GL_FLOAT, sizeof(shadowCache_t), vertexCache.Position(tri->shadowCache));
	} else {
		return;
	}
	RB_DrawElementsWithCounters(tri);
}

void RB_STD_FogAllLights() {
	if (r_skipFogLights.GetBool() || r_showOverDraw.GetInteger() != 0 || backEnd.viewDef->isXraySubview) {
		return;
	}
	qglDisable(GL_STENCIL_TEST);
	for (viewLight_t *vLight = backEnd.viewDef->viewLights; vLight != nullptr; vLight = vLight->next) {
		// Must be set before the pass runs, since RB_T_BlendLight takes the projection planes from
		// it.
		backEnd.vLight = vLight;
		if (vLight->lightShader->IsFogLight()) {
			FogPass(vLight);
		} else if (vLight->lightShader->IsBlendLight()) {
			BlendLightPass(vLight);
		} else {
			continue;
		}
		qglDisable(GL_STENCIL_TEST);
	}
	qglEnable(GL_STENCIL_TEST);
}
