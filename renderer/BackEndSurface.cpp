// Drawing one triangle surface: counted draws from the cached vertices, depth hacks, the
// walks over surface lists and light chains with their spaces and scissors, and the
// texture of a material stage with its matrix.

#include <cmath>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

// [SECTION] Counted draws

namespace {

void CountReferences(const srfTriangles_t *tri) {
	backEnd.pc.c_drawElements++;
	backEnd.pc.c_drawIndexes += tri->numIndexes;
	backEnd.pc.c_drawVertexes += tri->numVerts;
	if (tri->ambientSurface != nullptr) {
		if (tri->indexes == tri->ambientSurface->indexes) {
			backEnd.pc.c_drawRefIndexes += tri->numIndexes;
		}
		if (tri->verts == tri->ambientSurface->verts) {
			backEnd.pc.c_drawRefVertexes += tri->numVerts;
		}
	}
}

// Index buffer when the surface has one and the setting asks for it, else client memory.
void DrawIndexes(const srfTriangles_t *tri, int count) {
	if (tri->indexCache != nullptr && r_useIndexBuffers.GetBool()) {
		qglDrawElements(GL_TRIANGLES, r_singleTriangle.GetBool() ? 3 : count, GL_UNSIGNED_INT,
						vertexCache.Position(tri->indexCache));
		backEnd.pc.c_vboIndexes += count;
	} else {
		if (r_useIndexBuffers.GetBool()) {
			vertexCache.UnbindIndex();
		}
		qglDrawElements(GL_TRIANGLES, r_singleTriangle.GetBool() ? 3 : count, GL_UNSIGNED_INT, tri->indexes);
	}
}

} // namespace

void RB_DrawElementsImmediate(const srfTriangles_t *tri) {
	CountReferences(tri);
	qglBegin(GL_TRIANGLES);
	for (int i = 0; i < tri->numIndexes; i++) {
		const zxDrawVert &v = tri->verts[tri->indexes[i]];
		qglTexCoord2fv(v.st.ToFloatPtr());
		qglVertex3fv(v.xyz.ToFloatPtr());
	}
	qglEnd();
}

void RB_DrawElementsWithCounters(const srfTriangles_t *tri) {
	CountReferences(tri);
	DrawIndexes(tri, tri->numIndexes);
}

void RB_DrawShadowElementsWithCounters(const srfTriangles_t *tri, int numIndexes) {
	backEnd.pc.c_shadowElements++;
	backEnd.pc.c_shadowIndexes += numIndexes;
	backEnd.pc.c_shadowVertexes += tri->numVerts;
	DrawIndexes(tri, numIndexes);
}

void RB_RenderTriangleSurface(const srfTriangles_t *tri) {
	if (tri->ambientCache == nullptr) {
		RB_DrawElementsImmediate(tri);
		return;
	}
	const zxDrawVert *ac = static_cast<const zxDrawVert *>(vertexCache.Position(tri->ambientCache));
	qglVertexPointer(3, GL_FLOAT, sizeof(zxDrawVert), VertOffset(ac, 0));
	qglTexCoordPointer(2, GL_FLOAT, sizeof(zxDrawVert), VertOffset(ac, 12));
	RB_DrawElementsWithCounters(tri);
}

void RB_T_RenderTriangleSurface(const drawSurf_t *surf) {
	RB_RenderTriangleSurface(surf->geo);
}

// [SECTION] Depth hacks

void RB_EnterWeaponDepthHack() {
	qglDepthRange(0, 0.5);
	float matrix[16];
	memcpy(matrix, backEnd.viewDef->projectionMatrix, sizeof(matrix));
	matrix[14] *= 0.25f;
	qglMatrixMode(GL_PROJECTION);
	qglLoadMatrixf(matrix);
	qglMatrixMode(GL_MODELVIEW);
}

void RB_EnterModelDepthHack(float depth) {
	qglDepthRange(0.0f, 1.0f);
	float matrix[16];
	memcpy(matrix, backEnd.viewDef->projectionMatrix, sizeof(matrix));
	matrix[14] -= depth;
	qglMatrixMode(GL_PROJECTION);
	qglLoadMatrixf(matrix);
	qglMatrixMode(GL_MODELVIEW);
}

void RB_LeaveDepthHack() {
	qglDepthRange(0, 1);
	qglMatrixMode(GL_PROJECTION);
	qglLoadMatrixf(backEnd.viewDef->projectionMatrix);
	qglMatrixMode(GL_MODELVIEW);
}

bool RB_EnterSurfaceDepthHack(const viewEntity_t *space) {
	if (space->weaponDepthHack) {
		RB_EnterWeaponDepthHack();
	}
	if (space->modelDepthHack != 0.0f) {
		RB_EnterModelDepthHack(space->modelDepthHack);
	}
	return space->weaponDepthHack || space->modelDepthHack != 0.0f;
}

void RB_SetSurfaceScissor(const drawSurf_t *surf) {
	if (r_useScissor.GetBool() && !backEnd.currentScissor.Equals(surf->scissorRect)) {
		backEnd.currentScissor = surf->scissorRect;
		const zxScreenRect &vp = backEnd.viewDef->viewport;
		qglScissor(vp.x1 + backEnd.currentScissor.x1, vp.y1 + backEnd.currentScissor.y1,
				   backEnd.currentScissor.x2 + 1 - backEnd.currentScissor.x1,
				   backEnd.currentScissor.y2 + 1 - backEnd.currentScissor.y1);
	}
}

// [SECTION] Lists and chains

namespace {

// Space, depth hack and scissor of one surface, then its drawing.
void RB_RenderOneSurface(const drawSurf_t *surf, void (*triFunc_)(const drawSurf_t *)) {
	if (surf->space != backEnd.currentSpace) {
		qglLoadMatrixf(surf->space->modelViewMatrix);
	}
	const bool hacked = RB_EnterSurfaceDepthHack(surf->space);
	RB_SetSurfaceScissor(surf);
	triFunc_(surf);
	if (hacked) {
		RB_LeaveDepthHack();
	}
	backEnd.currentSpace = surf->space;
}

} // namespace

void RB_RenderDrawSurfListWithFunction(drawSurf_t **drawSurfs, int numDrawSurfs,
									   void (*triFunc_)(const drawSurf_t *)) {
	backEnd.currentSpace = nullptr;
	for (int i = 0; i < numDrawSurfs; i++) {
		RB_RenderOneSurface(drawSurfs[i], triFunc_);
	}
}

void RB_RenderDrawSurfChainWithFunction(const drawSurf_t *drawSurfs, void (*triFunc_)(const drawSurf_t *)) {
	backEnd.currentSpace = nullptr;
	for (const drawSurf_t *surf = drawSurfs; surf != nullptr; surf = surf->nextOnLight) {
		RB_RenderOneSurface(surf, triFunc_);
	}
}

// [SECTION] Stage textures

namespace {

// Far scrolls keep only their fraction, so the texture matrix keeps its precision.
float WrapTranslation(float t) {
	if (t > 40.0f || t < -40.0f) {
		return t - std::trunc(t);
	}
	return t;
}

} // namespace

void RB_GetShaderTextureMatrix(const float *shaderRegisters, const textureStage_t *texture, float matrix[16]) {
	matrix[0] = shaderRegisters[texture->matrix[0][0]];
	matrix[4] = shaderRegisters[texture->matrix[0][1]];
	matrix[8] = 0;
	matrix[12] = WrapTranslation(shaderRegisters[texture->matrix[0][2]]);
	matrix[1] = shaderRegisters[texture->matrix[1][0]];
	matrix[5] = shaderRegisters[texture->matrix[1][1]];
	matrix[9] = 0;
	matrix[13] = WrapTranslation(shaderRegisters[texture->matrix[1][2]]);
	matrix[2] = matrix[6] = matrix[14] = 0;
	matrix[10] = 1;
	matrix[3] = matrix[7] = matrix[11] = 0;
	matrix[15] = 1;
}

void RB_LoadShaderTextureMatrix(const float *shaderRegisters, const textureStage_t *texture) {
	float matrix[16];
	RB_GetShaderTextureMatrix(shaderRegisters, texture, matrix);
	qglMatrixMode(GL_TEXTURE);
	qglLoadMatrixf(matrix);
	qglMatrixMode(GL_MODELVIEW);
}

void RB_BindVariableStageImage(const textureStage_t *texture, const float *shaderRegisters) {
	if (texture->cinematic != nullptr) {
		if (r_skipDynamicTextures.GetBool()) {
			globalImages->defaultImage->Bind();
			return;
		}
		// Clamped before the conversion: a huge time offset must not overflow the int.
		double ms = 1000.0 * (static_cast<double>(backEnd.viewDef->floatTime) +
							  static_cast<double>(backEnd.viewDef->renderView.shaderParms[11]));
		if (ms > 2147483647.0) {
			ms = 2147483647.0;
		} else if (ms < -2147483648.0) {
			ms = -2147483648.0;
		}
		const cinData_t cin = texture->cinematic->ImageForTime(static_cast<int>(ms));
		if (cin.image != nullptr) {
			globalImages->cinematicImage->UploadScratch(cin.image, cin.imageWidth, cin.imageHeight);
		} else {
			globalImages->blackImage->Bind();
		}
		return;
	}
	if (texture->image != nullptr) {
		texture->image->Bind();
	}
}
