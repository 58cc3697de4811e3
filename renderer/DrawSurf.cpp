// Adding a surface to the current view: the draw-surface record with its sort key, the
// growing draw list, the material's registers for this use, and the sky texture
// coordinates made per view.

#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"

namespace {

// The reference material's registers: one scratch array, so adding is not reentrant.
float refRegs[MAX_EXPRESSION_REGISTERS];

// Per-vertex direction from the view origin, in the surface's space.
zxVec3 LocalViewOrigin(const drawSurf_t *drawSurf, const zxVec3 &viewOrg) {
	// Moving the view origin into model space once lets the callers subtract it from raw vertex
	// positions, with no need to transform the vertices themselves.
	zxVec3 local;
	R_GlobalPointToLocal(drawSurf->space->modelMatrix, viewOrg, local);
	return local;
}

void UploadTexCoords(drawSurf_t *drawSurf, zxVec3 *texCoords, int numVerts) {
	drawSurf->dynamicTexCoords = vertexCache.AllocFrameTemp(texCoords, numVerts * static_cast<int>(sizeof(zxVec3)));
}

} // namespace

// Estimates 1/sqrt(d2) from the float's bit pattern and multiplies by d2, which gives the square
// root. An input of 4 returns about 1.997, so the result is close but not exact. An input of 0
// returns 0, because the large estimate is still finite and is multiplied by zero.
float R_FastDistance(float d2) {
	int bits;
	memcpy(&bits, &d2, sizeof(bits));
	bits = 0x5f3759df - (bits >> 1);
	float r;
	memcpy(&r, &bits, sizeof(r));
	// One Newton step: when r is already exact, d2 * r * r is 1 and the factor becomes 1.5 - 0.5 =
	// 1, leaving r as it was.
	r = r * (1.5f - 0.5f * d2 * r * r);
	return d2 * r;
}

void R_SkyboxTexGen(drawSurf_t *drawSurf, const zxVec3 &viewOrg) {
	const zxVec3 local = LocalViewOrigin(drawSurf, viewOrg);
	const srfTriangles_t *tri = drawSurf->geo;
	zxVec3 *texCoords = static_cast<zxVec3 *>(R_ClearedFrameAlloc(tri->numVerts * static_cast<int>(sizeof(zxVec3))));
	for (int i = 0; i < tri->numVerts; i++) {
		texCoords[i] = tri->verts[i].xyz - local;
	}
	UploadTexCoords(drawSurf, texCoords, tri->numVerts);
}

// Like R_SkyboxTexGen, but the view-to-vertex direction is expressed in a tilted, turning basis.
// It reads drawSurf->shaderRegisters, so the registers must be evaluated before the call.
void R_WobbleskyTexGen(drawSurf_t *drawSurf, const zxVec3 &viewOrg) {
	const int *parms = drawSurf->material->GetTexGenRegisters();
	const float *regs = drawSurf->shaderRegisters;
	const float wobbleDegrees = regs[parms[0]];
	const float wobbleSpeed = regs[parms[1]];
	const float rotateSpeed = regs[parms[2]];
	const float w = wobbleDegrees * zxMath::PI / 180.0f;
	// The speeds count turns per 60 units of floatTime: a wobbleSpeed of 1 brings the angle to 2 *
	// PI when t reaches 60.
	const float ws = wobbleSpeed * 2.0f * zxMath::PI / 60.0f;
	const float rs = rotateSpeed * 2.0f * zxMath::PI / 60.0f;
	const float t = tr.viewDef->floatTime;
	const float a = t * ws;

	// axis[2] leans away from z by the angle w while a carries it round. With w = 0 the basis is
	// plain x, y and z, and the wobble vanishes.
	zxVec3 axis[3];
	axis[2].x = std::cos(a) * std::sin(w);
	axis[2].y = std::sin(a) * std::sin(w);
	axis[2].z = std::cos(w);
	axis[1].x = -std::sin(a * 2.0f) * std::sin(w);
	axis[1].z = -std::sin(a) * std::sin(w) * std::sin(w);
	axis[1].y = std::sqrt(1.0f - (axis[1].x * axis[1].x + axis[1].z * axis[1].z));
	// Gram-Schmidt: the part of axis[1] along axis[2] is taken out and the rest brought back to
	// unit length, so the cross product yields a third perpendicular unit axis.
	axis[1] -= (axis[2] * axis[1]) * axis[2];
	axis[1].Normalize();
	axis[0].Cross(axis[1], axis[2]);

	const float s = std::sin(rs * t);
	const float c = std::cos(rs * t);
	// A and B are the first two axes spun about axis[2] by rs * t; the third axis stays put.
	const zxVec3 A = axis[0] * c + axis[1] * s;
	const zxVec3 B = axis[1] * c - axis[0] * s;

	const zxVec3 local = LocalViewOrigin(drawSurf, viewOrg);
	const srfTriangles_t *tri = drawSurf->geo;
	zxVec3 *texCoords = static_cast<zxVec3 *>(R_ClearedFrameAlloc(tri->numVerts * static_cast<int>(sizeof(zxVec3))));
	for (int i = 0; i < tri->numVerts; i++) {
		const zxVec3 v = tri->verts[i].xyz - local;
		texCoords[i].Set(v * A, v * B, v * axis[2]);
	}
	UploadTexCoords(drawSurf, texCoords, tri->numVerts);
}

void R_AddDrawSurf(const srfTriangles_t *tri, const viewEntity_t *space, const renderEntity_t *renderEntity,
				   const zxMaterial *shader, const zxScreenRect &scissor) {
	viewDef_t *view = tr.viewDef;
	drawSurf_t *drawSurf = static_cast<drawSurf_t *>(R_ClearedFrameAlloc(sizeof(*drawSurf)));
	drawSurf->geo = tri;
	drawSurf->space = space;
	drawSurf->material = shader;
	drawSurf->scissorRect = scissor;
	// The growing offset separates surfaces whose materials share a sort value: from an offset of
	// 0, two surfaces of sort 3 get 3 and about 3.000001, in the order they were added.
	drawSurf->sort = shader->GetSort() + tr.sortOffset;
	drawSurf->dsFlags = 0;
	tr.sortOffset += 0.000001f;

	// A full list doubles, so 100 entries become 200. The old array is left alone, since frame
	// memory is reclaimed as a whole when R_ToggleSmpFrame rewinds the blocks.
	if (view->numDrawSurfs == view->maxDrawSurfs) {
		const int count = view->maxDrawSurfs == 0 ? INITIAL_DRAWSURFS : view->maxDrawSurfs * 2;
		drawSurf_t **grown = static_cast<drawSurf_t **>(R_FrameAlloc(count * static_cast<int>(sizeof(drawSurf_t *))));
		if (view->numDrawSurfs > 0) {
			memcpy(grown, view->drawSurfs, view->numDrawSurfs * sizeof(drawSurf_t *));
		}
		view->drawSurfs = grown;
		view->maxDrawSurfs = count;
	}
	view->drawSurfs[view->numDrawSurfs++] = drawSurf;

	const float *constRegs = shader->ConstantRegisters();
	if (constRegs != nullptr) {
		// Constant registers are shared with the material rather than copied, and the entity's
		// parameters are not consulted on this path.
		drawSurf->shaderRegisters = constRegs;
	} else {
		float *regs = static_cast<float *>(R_FrameAlloc(shader->GetNumRegisters() * static_cast<int>(sizeof(float))));
		drawSurf->shaderRegisters = regs;

		float generatedShaderParms[MAX_ENTITY_SHADER_PARMS];
		// The overrides below go into this copy, so the entity's own parameters stay unchanged.
		memcpy(generatedShaderParms, renderEntity->shaderParms, sizeof(generatedShaderParms));
		if (renderEntity->referenceShader != nullptr) {
			// The reference material's first stage gives the colour.
			renderEntity->referenceShader->EvaluateRegisters(refRegs, renderEntity->shaderParms, view,
															 renderEntity->referenceSound);
			const shaderStage_t *pStage = renderEntity->referenceShader->GetStage(0);
			for (int i = 0; i < 3; i++) {
				generatedShaderParms[i] = refRegs[pStage->color.registers[i]];
			}
		}
		const zxVec3 delta = renderEntity->origin - view->renderView.vieworg;
		generatedShaderParms[SHADERPARM_DISTANCE] = R_FastDistance(delta.LengthSqr());
		// Declared after the reference material's evaluation and alive to the end of this block,
		// so it covers the surface's own material but not the reference one.
		const zxViewTimeGroup groupTime(view, space->entityDef != nullptr ? space->entityDef->parms.timeGroup : 0);
		shader->EvaluateRegisters(regs, generatedShaderParms, view, renderEntity->referenceSound);
	}

	// Comes before the texture coordinates are made: those functions read drawSurf->geo and its
	// vertex count afresh, so they follow whatever geometry is set by then.
	R_DeformDrawSurf(drawSurf);

	if (shader->Texgen() == TG_SKYBOX_CUBE) {
		R_SkyboxTexGen(drawSurf, view->renderView.vieworg);
	} else if (shader->Texgen() == TG_WOBBLESKY_CUBE) {
		R_WobbleskyTexGen(drawSurf, view->renderView.vieworg);
	}

	// A GUI on the surface: the entity's own when the material names one it has set.
	zxUserInterface *gui = nullptr;
	// The material counts entity GUIs from 1, so 1 picks gui[0]; values outside 1 to
	// MAX_RENDERENTITY_GUI go on to the global GUI.
	const int entityGui = shader->GetEntityGui();
	if (space->entityDef != nullptr && entityGui >= 1 && entityGui <= MAX_RENDERENTITY_GUI) {
		gui = renderEntity->gui[entityGui - 1];
	}
	if (gui == nullptr) {
		gui = shader->GlobalGui();
	}
	if (gui == nullptr) {
		return;
	}
	// GUIs run on the game's time of group 1.
	const zxViewTimeGroup guiTime(view, 1);
	zxBounds ndcBounds;
	// A true result means the surface is culled, and its GUI is then not drawn; the surface itself
	// was added to the list earlier and stays there.
	if (!R_PreciseCullSurface(drawSurf, ndcBounds)) {
		R_RenderGuiSurf(gui, drawSurf);
	}
}
