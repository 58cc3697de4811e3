// The entities a view reaches turned into its draw surfaces: callbacks and dynamic models
// for this view, the ambient surface of every visible model surface, and the lit and shadow
// surfaces of the entity's interactions with the view's lights.

#include "framework/Common.h"
#include "framework/GameInterface.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "renderer/ModelDecal.h"
#include "renderer/ModelOverlay.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"
#include "zxlib/bv/Box.h"

namespace {

// How far a bound may lie beyond the one it is checked against before it is reported.
const float CHECK_BOUNDS_EPSILON = 1.0f;

// True when b reaches beyond limit by more than the tolerance on any side.
bool ReachesBeyond(const zxBounds &limit, const zxBounds &b) {
	for (int i = 0; i < 3; i++) {
		if (b[0][i] < limit[0][i] - CHECK_BOUNDS_EPSILON || b[1][i] > limit[1][i] + CHECK_BOUNDS_EPSILON) {
			return true;
		}
	}
	return false;
}

// Reports the first vertex outside the surface's own bounds or the entity's reference bounds.
void CheckSurfaceBounds(const zxRenderEntityLocal *def, const zxRenderModel *model, const srfTriangles_t *tri,
						const zxMaterial *shader) {
	for (int i = 0; i < tri->numVerts; i++) {
		const zxBounds point(tri->verts[i].xyz);
		if (ReachesBeyond(tri->bounds, point)) {
			common->Printf("bad tri->bounds on %s:%s\n", model->Name(), shader->GetName());
			return;
		}
		if (ReachesBeyond(def->referenceBounds, point)) {
			common->Printf("bad referenceBounds on %s:%s\n", model->Name(), shader->GetName());
			return;
		}
	}
}

// The ambient surfaces of one entity; a full vertex cache ends them.
void AddAmbientSurfaces(viewEntity_t *vEntity, zxRenderModel *model) {
	zxRenderEntityLocal *def = vEntity->entityDef;
	const int singleSurface = r_singleSurface.GetInteger();
	for (int surfaceNum = 0; surfaceNum < model->NumSurfaces(); surfaceNum++) {
		if (singleSurface >= 0 && surfaceNum != singleSurface) {
			continue;
		}
		const modelSurface_t *surf = model->Surface(surfaceNum);
		srfTriangles_t *tri = surf->geometry;
		if (tri == nullptr || tri->numIndexes == 0) {
			continue;
		}
		const zxMaterial *shader = R_RemapShaderBySkin(surf->shader, def->parms.customSkin, def->parms.customShader);
		if (shader != nullptr) {
			R_GlobalShaderOverride(&shader);
		}
		if (shader == nullptr || !shader->IsDrawn()) {
			continue;
		}
		if (r_checkBounds.GetBool()) {
			CheckSurfaceBounds(def, model, tri, shader);
		}
		if (R_CullLocalBox(tri->bounds, vEntity->modelMatrix, 5, tr.viewDef->frustum)) {
			continue;
		}
		def->visibleCount = tr.viewCount;

		if (!R_CreateAmbientCache(tri, shader->ReceivesLighting())) {
			return;
		}
		vertexCache.Touch(tri->ambientCache);
		if (r_useIndexBuffers.GetBool() && tri->indexCache == nullptr) {
			vertexCache.Alloc(tri->indexes, tri->numIndexes * static_cast<int>(sizeof(tri->indexes[0])),
							  &tri->indexCache, true);
		}
		if (tri->indexCache != nullptr) {
			vertexCache.Touch(tri->indexCache);
		}
		R_AddDrawSurf(tri, vEntity, &def->parms, shader, vEntity->scissorRect);
		tri->ambientViewCount = tr.viewCount;
	}
	for (zxRenderModelDecal *decal = def->decals; decal != nullptr; decal = decal->Next()) {
		decal->AddDecalDrawSurf(vEntity);
	}
}

void AddEntitySurfaces(viewEntity_t *vEntity) {
	zxRenderEntityLocal *def = vEntity->entityDef;
	const viewDef_t *view = tr.viewDef;

	if (r_useEntityScissors.GetBool()) {
		vEntity->scissorRect.Intersect(R_CalcEntityScissorRectangle(vEntity));
		if (r_showEntityScissors.GetBool()) {
			R_ShowColoredScreenRect(vEntity->scissorRect, def->index);
		}
	}

	// Entities drawn only in x-ray views, and those x-ray views leave out.
	if (view->isXraySubview ? def->parms.xrayIndex == 1 : def->parms.xrayIndex == 2) {
		return;
	}

	if (vEntity->scissorRect.IsEmpty()) {
		// Seen only through the lights: its shadows may still fall into the view.
		tr.pc.c_shadowViewEntities++;
	} else {
		zxRenderModel *model = R_EntityDefDynamicModel(def);
		if (model == nullptr || model->NumSurfaces() <= 0) {
			return;
		}
		AddAmbientSurfaces(vEntity, model);
		tr.pc.c_visibleViewEntities++;
	}

	if (view->isXraySubview && def->parms.xrayIndex != 2) {
		return;
	}
	// Empty interactions are kept at the end of the entity's list.
	zxInteraction *next;
	for (zxInteraction *inter = def->firstInteraction; inter != nullptr && inter->numSurfaces != 0; inter = next) {
		next = inter->entityNext;
		if (inter->lightDef->viewCount == tr.viewCount) {
			inter->AddActiveInteraction();
		}
	}
}

} // namespace

zxViewTimeGroup::zxViewTimeGroup(viewDef_t *view, int timeGroup)
	: view(view), switched(false), oldFloatTime(view->floatTime), oldTime(view->renderView.time) {
	if (timeGroup == 0 || game == nullptr) {
		return;
	}
	const int time = game->GetTimeGroupTime(timeGroup);
	view->floatTime = static_cast<float>(time) * 0.001f;
	view->renderView.time = time;
	switched = true;
}

zxViewTimeGroup::~zxViewTimeGroup() {
	if (switched) {
		view->floatTime = oldFloatTime;
		view->renderView.time = oldTime;
	}
}

bool R_IssueEntityDefCallback(zxRenderEntityLocal *def) {
	const bool checkBounds = r_checkBounds.GetBool();
	const zxBounds oldBounds = def->referenceBounds;
	// It has changed, so a demo must record it again.
	def->archived = false;
	tr.pc.c_entityDefCallbacks++;
	const bool update = def->parms.callback(&def->parms, tr.viewDef != nullptr ? &tr.viewDef->renderView : nullptr);
	if (def->parms.hModel == nullptr) {
		common->Error("R_IssueEntityDefCallback: dynamic entity callback didn't set model");
	}
	if (checkBounds && ReachesBeyond(oldBounds, def->referenceBounds)) {
		common->Printf("entity %i callback extended reference bounds\n", def->index);
	}
	return update;
}

zxRenderModel *R_EntityDefDynamicModel(zxRenderEntityLocal *def) {
	bool callbackUpdate = false;
	if (def->parms.callback != nullptr) {
		callbackUpdate = R_IssueEntityDefCallback(def);
	}
	zxRenderModel *model = def->parms.hModel;
	if (model == nullptr) {
		common->Error("R_EntityDefDynamicModel: NULL model");
	}
	const dynamicModel_t kind = model->IsDynamicModel();
	if (kind == DM_STATIC) {
		def->dynamicModel = nullptr;
		def->dynamicModelFrameCount = 0;
		return model;
	}
	if (callbackUpdate || (kind == DM_CONTINUOUS && def->dynamicModelFrameCount != tr.frameCount)) {
		R_ClearEntityDefDynamicModel(def);
	}
	if (def->dynamicModel == nullptr) {
		def->cachedDynamicModel = model->InstantiateDynamicModel(&def->parms, tr.viewDef, def->cachedDynamicModel);
		def->dynamicModelFrameCount = tr.frameCount;
		if (def->cachedDynamicModel == nullptr) {
			// Nothing to draw this frame; the next one tries again.
			return nullptr;
		}
		if (def->overlay != nullptr && !r_skipOverlays.GetBool()) {
			def->overlay->AddOverlaySurfacesToModel(def->cachedDynamicModel);
		} else {
			zxRenderModelOverlay::RemoveOverlaySurfacesFromModel(def->cachedDynamicModel);
		}
		if (r_checkBounds.GetBool() &&
			ReachesBeyond(def->referenceBounds, def->cachedDynamicModel->Bounds(&def->parms))) {
			common->Printf("entity %i dynamic model exceeded reference bounds\n", def->index);
		}
		def->dynamicModel = def->cachedDynamicModel;
	}
	if (model->DepthHack() != 0.0f && tr.viewDef != nullptr) {
		zxVec3 ndc;
		R_GlobalToNormalizedDeviceCoordinates(def->parms.origin, ndc);
		def->parms.modelDepthHack = model->DepthHack() * (1.0f - ndc.z);
	}
	return def->dynamicModel;
}

zxScreenRect R_CalcEntityScissorRectangle(viewEntity_t *vEntity) {
	const zxRenderEntityLocal *def = vEntity->entityDef;
	const zxBox box(def->referenceBounds, def->parms.origin, def->parms.axis);
	zxBounds bounds;
	bounds.Clear();
	tr.viewDef->viewFrustum.ProjectionBounds(box, bounds);
	return R_ScreenRectFromViewFrustumBounds(bounds);
}

bool R_CreateAmbientCache(srfTriangles_t *tri, bool needsLighting) {
	if (tri->ambientCache != nullptr) {
		return true;
	}
	if (needsLighting && !tri->tangentsCalculated) {
		R_DeriveTangents(tri, true);
	}
	vertexCache.Alloc(tri->verts, tri->numVerts * static_cast<int>(sizeof(tri->verts[0])), &tri->ambientCache);
	return tri->ambientCache != nullptr;
}

void R_AddModelSurfaces() {
	viewDef_t *view = tr.viewDef;
	view->numDrawSurfs = 0;
	for (viewEntity_t *vEntity = view->viewEntitys; vEntity != nullptr; vEntity = vEntity->next) {
		const int timeGroup = vEntity->entityDef->parms.timeGroup;
		if (game != nullptr) {
			game->SelectTimeGroup(timeGroup);
		}
		const zxViewTimeGroup groupTime(view, timeGroup);
		AddEntitySurfaces(vEntity);
	}
}
