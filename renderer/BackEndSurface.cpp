// Drawing one triangle surface: counted draws from the cached vertices, depth hacks, the
// walks over surface lists and light chains with their spaces and scissors, the texture of
// a material stage with its matrix and texgen, and the split of a lit surface into
// interactions, one per bump, diffuse and specular combination and light stage.

#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

// [SECTION] Counted draws

namespace {

// Adds a surface to the frame counters. Indexes or vertices also count as references when the
// surface points at the very same array as its ambient surface; the test compares pointers, so
// equal contents in separate arrays do not count.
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
// The single-triangle setting never reads past a shorter list.
void DrawIndexes(const srfTriangles_t *tri, int count) {
	// The condition covers both tests: with the setting on, 300 indexes become 3, while a list of
	// 3 or fewer keeps its own count.
	const int drawn = r_singleTriangle.GetBool() && count > 3 ? 3 : count;
	if (tri->indexCache != nullptr && r_useIndexBuffers.GetBool()) {
		qglDrawElements(GL_TRIANGLES, drawn, GL_UNSIGNED_INT, vertexCache.Position(tri->indexCache));
		// Counts what was asked for, not what was drawn, so the figure stays at 300 when the
		// single-triangle setting cuts the draw to 3.
		backEnd.pc.c_vboIndexes += count;
	} else {
		if (r_useIndexBuffers.GetBool()) {
			// With an index buffer still bound, GL would read the client pointer below as an
			// offset into that buffer.
			vertexCache.UnbindIndex();
		}
		qglDrawElements(GL_TRIANGLES, drawn, GL_UNSIGNED_INT, tri->indexes);
	}
}

} // namespace

// Sends texture coordinate and position vertex by vertex from client memory, so it works for a
// surface without a vertex cache. The coordinate must precede its position, because qglVertex3fv
// emits the vertex with the attributes current at that moment.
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

// Takes its own index count because a caller may draw just the front part of the list, and books
// it under the shadow counters instead of the general ones. The vertex pointer must already be set
// by the caller.
void RB_DrawShadowElementsWithCounters(const srfTriangles_t *tri, int numIndexes) {
	backEnd.pc.c_shadowElements++;
	backEnd.pc.c_shadowIndexes += numIndexes;
	backEnd.pc.c_shadowVertexes += tri->numVerts;
	DrawIndexes(tri, numIndexes);
}

// Without cached vertices this falls back to immediate mode. Otherwise it points the position and
// texture arrays into the interleaved vertices, with st at byte 12, right after the three floats
// of xyz, and leaves both pointers set for whatever is drawn next.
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
	// Element 14 is added to clip z while w stays as it was, so after the divide the shift is
	// depth / w: with depth 2 it is 0.2 at w 10 but 0.02 at w 100. A positive value pulls the
	// model nearer.
	matrix[14] -= depth;
	qglMatrixMode(GL_PROJECTION);
	qglLoadMatrixf(matrix);
	qglMatrixMode(GL_MODELVIEW);
}

// Puts back both things a hack may change, the depth range and the view's own projection. One call
// is enough even if both hacks were entered, since neither stacks on the other.
void RB_LeaveDepthHack() {
	qglDepthRange(0, 1);
	qglMatrixMode(GL_PROJECTION);
	qglLoadMatrixf(backEnd.viewDef->projectionMatrix);
	qglMatrixMode(GL_MODELVIEW);
}

// Returns whether RB_LeaveDepthHack is owed. When a space asks for both hacks the model one
// prevails entirely: it sets the full depth range again and starts from the view's unmodified
// projection.
bool RB_EnterSurfaceDepthHack(const viewEntity_t *space) {
	if (space->weaponDepthHack) {
		RB_EnterWeaponDepthHack();
	}
	if (space->modelDepthHack != 0.0f) {
		RB_EnterModelDepthHack(space->modelDepthHack);
	}
	return space->weaponDepthHack || space->modelDepthHack != 0.0f;
}

// The rectangle is relative to the viewport and its x2 and y2 are inclusive, hence the + 1. With a
// viewport starting at x 100, a rectangle from 10 to 19 gives a scissor at 110 that is 10 wide.
// The stored copy is what RB_SetSurfaceScissor compares against, so scissor changes should go
// through here.
void RB_SetScissor(const zxScreenRect &rect) {
	backEnd.currentScissor = rect;
	const zxScreenRect &vp = backEnd.viewDef->viewport;
	qglScissor(vp.x1 + rect.x1, vp.y1 + rect.y1, rect.x2 + 1 - rect.x1, rect.y2 + 1 - rect.y1);
}

void RB_SetSurfaceScissor(const drawSurf_t *surf) {
	if (r_useScissor.GetBool() && !backEnd.currentScissor.Equals(surf->scissorRect)) {
		RB_SetScissor(surf->scissorRect);
	}
}

// [SECTION] Lists and chains

namespace {

// The surface's space, depth hack and scissor in force around draw().
template<class Draw>
void RB_WithSurfaceInForce(const drawSurf_t *surf, Draw draw) {
	// Consecutive surfaces of one space share a single matrix load. The load goes to whatever
	// matrix mode is current, which is why the helpers here that switch modes end on GL_MODELVIEW,
	// and a draw callback has to do the same.
	if (surf->space != backEnd.currentSpace) {
		qglLoadMatrixf(surf->space->modelViewMatrix);
	}
	const bool hacked = RB_EnterSurfaceDepthHack(surf->space);
	RB_SetSurfaceScissor(surf);
	draw();
	// The hack is undone per surface, so the next one starts from the plain projection even when
	// it shares this space.
	if (hacked) {
		RB_LeaveDepthHack();
	}
	backEnd.currentSpace = surf->space;
}

void RB_RenderOneSurface(const drawSurf_t *surf, void (*triFunc_)(const drawSurf_t *)) {
	RB_WithSurfaceInForce(surf, [&] { triFunc_(surf); });
}

} // namespace

void RB_RenderDrawSurfListWithFunction(drawSurf_t **drawSurfs, int numDrawSurfs,
									   void (*triFunc_)(const drawSurf_t *)) {
	// Forgetting the last space forces the first surface to load its matrix, whatever was loaded
	// before the walk. The chain walk below does this for the same reason.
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

// Far scrolls keep only their fraction, so the texture matrix keeps its precision. The
// truncation stays in floating point: a register of any size may arrive here, and one that
// is infinite or not a number scrolls nowhere.
float WrapTranslation(float t) {
	if (!std::isfinite(t)) {
		return 0.0f;
	}
	// For example 41.25 becomes 0.25 and -50.75 becomes -0.75, the sign being kept; 40 itself
	// passes unchanged. Dropping whole units does not move a repeating texture.
	if (t > 40.0f || t < -40.0f) {
		return t - std::trunc(t);
	}
	return t;
}

} // namespace

// The stage holds register indexes, not values, so the matrix follows the registers evaluated for
// this surface. The result is column-major: s' = m[0] * s + m[4] * t + m[12], and t' likewise from
// 1, 5 and 13. The third row and the fourth stay those of an identity.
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

// Null stands for the identity, which is how the finishing code resets a stage.
void RB_LoadTextureMatrix(const float *matrix) {
	qglMatrixMode(GL_TEXTURE);
	if (matrix != nullptr) {
		qglLoadMatrixf(matrix);
	} else {
		qglLoadIdentity();
	}
	qglMatrixMode(GL_MODELVIEW);
}

void RB_LoadShaderTextureMatrix(const float *shaderRegisters, const textureStage_t *texture) {
	float matrix[16];
	RB_GetShaderTextureMatrix(shaderRegisters, texture, matrix);
	RB_LoadTextureMatrix(matrix);
}

// Leaves the wanted image bound on the current texture unit. A cinematic takes precedence over a
// plain image, and a stage with neither leaves the earlier binding in place.
void RB_BindVariableStageImage(const textureStage_t *texture, const float *shaderRegisters) {
	if (texture->cinematic != nullptr) {
		if (r_skipDynamicTextures.GetBool()) {
			globalImages->defaultImage->Bind();
			return;
		}
		// Clamped before the conversion: a huge time offset must not overflow the int, and
		// one that is not a number plays from the start.
		double ms = 1000.0 * (static_cast<double>(backEnd.viewDef->floatTime) +
							  static_cast<double>(backEnd.viewDef->renderView.shaderParms[11]));
		// This test comes first because comparisons with a NaN are false: it would slip past both
		// limits and reach the cast. A double holds both int limits exactly, so the clamped value
		// converts without overflow.
		if (std::isnan(ms)) {
			ms = 0.0;
		} else if (ms > 2147483647.0) {
			ms = 2147483647.0;
		} else if (ms < -2147483648.0) {
			ms = -2147483648.0;
		}
		const cinData_t cin = texture->cinematic->ImageForTime(static_cast<int>(ms));
		// A cinematic may have no frame to give, for instance once it has ended; the stage then
		// shows black instead of a stale picture.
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

namespace {

const zxDrawVert *AmbientVerts(const drawSurf_t *surf) {
	return static_cast<const zxDrawVert *>(vertexCache.Position(surf->geo->ambientCache));
}

} // namespace

// Replaces the two-component st array with three-component coordinates for cube lookups: the
// normal at byte 20 of each vertex, or a separate tightly packed array, hence the stride of 0.
// Other texgen kinds keep the current pointer. RB_RestoreGeneratedCoordinates must follow the
// draw, or the next surface would read its st with the wrong size.
void RB_PointGeneratedCoordinates(const textureStage_t *texture, const drawSurf_t *surf, const zxDrawVert *ac) {
	switch (texture->texgen) {
	case TG_DIFFUSE_CUBE: qglTexCoordPointer(3, GL_FLOAT, sizeof(zxDrawVert), VertOffset(ac, 20)); break;
	case TG_SKYBOX_CUBE:
	case TG_WOBBLESKY_CUBE: qglTexCoordPointer(3, GL_FLOAT, 0, vertexCache.Position(surf->dynamicTexCoords)); break;
	default: break;
	}
}

void RB_RestoreGeneratedCoordinates(const textureStage_t *texture, const zxDrawVert *ac) {
	switch (texture->texgen) {
	case TG_DIFFUSE_CUBE:
	case TG_SKYBOX_CUBE:
	case TG_WOBBLESKY_CUBE: qglTexCoordPointer(2, GL_FLOAT, sizeof(zxDrawVert), VertOffset(ac, 12)); break;
	default: break;
	}
}

// Sets up image, coordinate array, generated coordinates and texture matrix for one stage.
// Whatever it switches on stays on until RB_FinishStageTexture is called with the same stage and
// surface, which reads the same texgen and hasMatrix to know what to undo.
void RB_BindStageTexture(const float *shaderRegisters, const textureStage_t *texture, const drawSurf_t *surf) {
	RB_BindVariableStageImage(texture, shaderRegisters);
	RB_PointGeneratedCoordinates(texture, surf, AmbientVerts(surf));
	switch (texture->texgen) {
	case TG_REFLECT_CUBE: {
		// The mode is set per coordinate, and a cube lookup needs all three. GL derives the
		// reflection from the normal, so the normal array is enabled as well.
		for (GLenum coord : { GL_S, GL_T, GL_R }) {
			qglTexGenf(coord, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
		}
		qglEnable(GL_TEXTURE_GEN_S);
		qglEnable(GL_TEXTURE_GEN_T);
		qglEnable(GL_TEXTURE_GEN_R);
		qglEnableClientState(GL_NORMAL_ARRAY);
		qglNormalPointer(GL_FLOAT, sizeof(zxDrawVert), VertOffset(AmbientVerts(surf), 20));
		// Eye-space reflections back into world directions for the cube.
		float transpose[16];
		R_TransposeGLMatrix(backEnd.viewDef->worldSpace.modelViewMatrix, transpose);
		RB_LoadTextureMatrix(transpose);
		break;
	}
	default: break;
	}
	if (texture->hasMatrix) {
		RB_LoadShaderTextureMatrix(shaderRegisters, texture);
	}
}

void RB_FinishStageTexture(const textureStage_t *texture, const drawSurf_t *surf) {
	RB_RestoreGeneratedCoordinates(texture, AmbientVerts(surf));
	if (texture->texgen == TG_REFLECT_CUBE) {
		qglDisable(GL_TEXTURE_GEN_S);
		qglDisable(GL_TEXTURE_GEN_T);
		qglDisable(GL_TEXTURE_GEN_R);
		// Disabling generation does not change the stored mode, so that is put back separately.
		for (GLenum coord : { GL_S, GL_T, GL_R }) {
			qglTexGenf(coord, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
		}
		qglDisableClientState(GL_NORMAL_ARRAY);
		RB_LoadTextureMatrix(nullptr);
	}
	if (texture->hasMatrix) {
		RB_LoadTextureMatrix(nullptr);
	}
}

// Edits the s and t planes in place, so callers need to pass a copy if they want the originals
// again. The q plane is read but not written, and the fourth plane is not touched.
void RB_BakeTextureMatrixIntoTexgen(zxPlane *lightProject, const float *textureMatrix) {
	// Columns s, t, 0 and q: the planes as the matrix that makes (s, t, 0, q) of a point.
	float gen[16];
	for (int k = 0; k < 4; k++) {
		gen[4 * k + 0] = lightProject[0][k];
		gen[4 * k + 1] = lightProject[1][k];
		gen[4 * k + 2] = 0.0f;
		// With q as the fourth component, the matrix's translation is multiplied by q: s' = m[0] *
		// s + m[4] * t + m[12] * q. After the projective divide by q the scroll is again the plain
		// m[12], at any distance from the light.
		gen[4 * k + 3] = lightProject[2][k];
	}
	float baked[16];
	myGlMultMatrix(gen, textureMatrix, baked);
	lightProject[0] = zxPlane(baked[0], baked[4], baked[8], baked[12]);
	lightProject[1] = zxPlane(baked[1], baked[5], baked[9], baked[13]);
}

// [SECTION] Interactions

void R_SetDrawInteraction(const shaderStage_t *surfaceStage, const float *surfaceRegs, zxImage **image,
						  zxVec4 matrix[2], float color[4]) {
	const textureStage_t &texture = surfaceStage->texture;
	*image = texture.image;
	if (texture.hasMatrix) {
		for (int row = 0; row < 2; row++) {
			// Each row is laid out for a dot product with (s, t, 0, 1), so the translation sits in
			// the fourth component rather than in a third column.
			matrix[row].Set(surfaceRegs[texture.matrix[row][0]], surfaceRegs[texture.matrix[row][1]], 0.0f,
							WrapTranslation(surfaceRegs[texture.matrix[row][2]]));
		}
	} else {
		matrix[0].Set(1, 0, 0, 0);
		matrix[1].Set(0, 1, 0, 0);
	}
	if (color != nullptr) {
		for (int i = 0; i < 4; i++) {
			// The clamp applies to the surface's own colour, before the caller multiplies in the
			// light. A register of 1.5 counts as 1, and a light colour of 1.6 then still yields
			// 1.6.
			color[i] = zxMath::ClampFloat(0.0f, 1.0f, surfaceRegs[surfaceStage->color.registers[i]]);
		}
	}
}

void RB_SubmittInteraction(drawInteraction_t *din, void (*DrawInteraction)(const drawInteraction_t *)) {
	// No bump image means no bump stage has been met yet, so there is no combination to draw.
	if (din->bumpImage == nullptr) {
		return;
	}
	// The substitutes go to the callback only: the record keeps what the stages gave, so
	// that a later stage still sees which images are set.
	drawInteraction_t out = *din;
	if (out.diffuseImage == nullptr || r_skipDiffuse.GetBool()) {
		out.diffuseImage = globalImages->blackImage;
	}
	if (out.specularImage == nullptr || r_skipSpecular.GetBool() || out.ambientLight) {
		out.specularImage = globalImages->blackImage;
	}
	if (r_skipBump.GetBool()) {
		out.bumpImage = globalImages->flatNormalMap;
	}
	// Alpha is ignored: a colour shows if red, green or blue is above zero and its image is not
	// the black substitute. This must run after the substitutions, since they are what makes a
	// skipped or missing image count as dark.
	auto shows = [](const zxVec4 &color, const zxImage *image) {
		return (color[0] > 0.0f || color[1] > 0.0f || color[2] > 0.0f) && image != globalImages->blackImage;
	};
	if (shows(out.diffuseColor, out.diffuseImage) || shows(out.specularColor, out.specularImage)) {
		// The record passed on is a local, so the callback must not keep the pointer after it
		// returns.
		DrawInteraction(&out);
	}
}

// Walks the surface stages once per active light stage, collecting images and colours in one
// record and submitting it whenever a stage would overwrite a part already filled. Surfaces
// without cached vertices are left out before any GL state changes. The current light, view and
// light scale come from backEnd and must be set beforehand.
void RB_CreateSingleDrawInteractions(const drawSurf_t *surf, void (*DrawInteraction)(const drawInteraction_t *)) {
	const viewLight_t *vLight = backEnd.vLight;
	if (r_skipInteractions.GetBool() || surf->geo == nullptr || surf->geo->ambientCache == nullptr) {
		return;
	}
	const zxMaterial *surfaceShader = surf->material;
	const float *surfaceRegs = surf->shaderRegisters;
	const zxMaterial *lightShader = vLight->lightShader;
	const float *lightRegs = vLight->shaderRegisters;
	const bool noSpecular = vLight->lightDef != nullptr && vLight->lightDef->parms.noSpecular;

	RB_WithSurfaceInForce(surf, [&] {
		drawInteraction_t inter;
		memset(&inter, 0, sizeof(inter));
		inter.surf = surf;
		inter.lightFalloffImage = vLight->falloffImage;

		const float *modelMatrix = surf->space->modelMatrix;
		zxVec3 local;
		// Light origin, view origin and projection planes all move into the model's space, so the
		// callback can work with the vertices as they are stored.
		R_GlobalPointToLocal(modelMatrix, vLight->globalLightOrigin, local);
		inter.localLightOrigin.Set(local.x, local.y, local.z, 0.0f);
		R_GlobalPointToLocal(modelMatrix, backEnd.viewDef->renderView.vieworg, local);
		inter.localViewOrigin.Set(local.x, local.y, local.z, 1.0f);
		inter.ambientLight = lightShader->IsAmbientLight();

		zxPlane lightProject[4];
		for (int i = 0; i < 4; i++) {
			R_GlobalPlaneToLocal(modelMatrix, vLight->lightProject[i], lightProject[i]);
		}

		for (int lightStageNum = 0; lightStageNum < lightShader->GetNumStages(); lightStageNum++) {
			const shaderStage_t *lightStage = lightShader->GetStage(lightStageNum);
			if (lightRegs[lightStage->conditionRegister] == 0.0f) {
				continue;
			}
			inter.lightImage = lightStage->texture.image;
			zxPlane planes[4];
			// A fresh copy for each light stage, because baking changes the planes in place and
			// one stage's matrix must not carry over into the next.
			memcpy(planes, lightProject, sizeof(planes));
			if (lightStage->texture.hasMatrix) {
				RB_GetShaderTextureMatrix(lightRegs, &lightStage->texture, backEnd.lightTextureMatrix);
				RB_BakeTextureMatrixIntoTexgen(planes, backEnd.lightTextureMatrix);
			}
			for (int i = 0; i < 4; i++) {
				inter.lightProjection[i] = planes[i].ToVec4();
			}
			// Without this reset the first bump stage would find the previous light stage's bump
			// image and submit that old combination again under the new light.
			inter.bumpImage = nullptr;
			inter.diffuseImage = nullptr;
			inter.specularImage = nullptr;
			inter.diffuseColor.Zero();
			inter.specularColor.Zero();

			float lightColor[4];
			for (int i = 0; i < 3; i++) {
				// The light scale applies to red, green and blue; alpha below is taken unscaled.
				lightColor[i] = backEnd.lightScale * lightRegs[lightStage->color.registers[i]];
			}
			lightColor[3] = lightRegs[lightStage->color.registers[3]];

			auto takeColor = [&](const shaderStage_t *stage, zxImage **image, zxVec4 matrix[2], zxVec4 &color) {
				R_SetDrawInteraction(stage, surfaceRegs, image, matrix, color.ToFloatPtr());
				for (int i = 0; i < 4; i++) {
					color[i] *= lightColor[i];
				}
				// Diffuse and specular share this one field, so the stage taken last decides it.
				inter.vertexColor = stage->vertexColor;
			};

			for (int surfaceStageNum = 0; surfaceStageNum < surfaceShader->GetNumStages(); surfaceStageNum++) {
				const shaderStage_t *surfaceStage = surfaceShader->GetStage(surfaceStageNum);
				if (surfaceRegs[surfaceStage->conditionRegister] == 0.0f) {
					continue;
				}
				switch (surfaceStage->lighting) {
				case SL_BUMP:
					// The finished combination has to go out before its bump image is replaced.
					// Stages bump, diffuse, specular, bump, diffuse give two submissions with a
					// bump image: one here at the second bump, one after the loop. A diffuse or
					// specular stage ahead of the first bump is dropped here, undrawn.
					RB_SubmittInteraction(&inter, DrawInteraction);
					// Clearing the images is enough, although the old colours remain: a null image
					// is replaced by black on submission, and black does not show whatever its
					// colour.
					inter.diffuseImage = nullptr;
					inter.specularImage = nullptr;
					R_SetDrawInteraction(surfaceStage, surfaceRegs, &inter.bumpImage, inter.bumpMatrix, nullptr);
					break;
				case SL_DIFFUSE:
					if (inter.diffuseImage != nullptr) {
						RB_SubmittInteraction(&inter, DrawInteraction);
					}
					takeColor(surfaceStage, &inter.diffuseImage, inter.diffuseMatrix, inter.diffuseColor);
					break;
				case SL_SPECULAR:
					if (inter.specularImage != nullptr) {
						RB_SubmittInteraction(&inter, DrawInteraction);
					}
					// With specular turned off for the light the image stays null, so further
					// specular stages trigger no submission either.
					if (!noSpecular) {
						takeColor(surfaceStage, &inter.specularImage, inter.specularMatrix, inter.specularColor);
					}
					break;
				default: break; // ambient and shader stages are not lit
				}
			}
			// The last combination has no following stage to push it out, so it is submitted here;
			// for a material with no active bump stage this does nothing.
			RB_SubmittInteraction(&inter, DrawInteraction);
		}
	});
}
