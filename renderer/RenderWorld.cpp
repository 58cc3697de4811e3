// The render world: entity and light definitions by handle, the interaction table, the
// scene draw, the empty world and the definition listings.

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/DeclSkin.h"
#include "framework/FileSystem.h"
#include "framework/Session.h"
#include "framework/StandIns.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "renderer/ModelDecal.h"
#include "renderer/ModelOverlay.h"
#include "renderer/RenderLocal.h"
#include "sys/Sys.h"
#include "zxlib/Lexer.h"
#include "zxlib/Token.h"
#include "zxlib/geometry/Winding.h"

// [SECTION] Definitions and the world

zxRenderEntityLocal::zxRenderEntityLocal() {
	// A new def has no model, references or interactions. UpdateEntityDef sets its world and index
	// and copies the record in straight after construction.
	memset(&parms, 0, sizeof(parms));
	memset(modelMatrix, 0, sizeof(modelMatrix));
	world = nullptr;
	index = 0;
	lastModifiedFrameNum = 0;
	archived = false;
	dynamicModel = nullptr;
	dynamicModelFrameCount = 0;
	cachedDynamicModel = nullptr;
	referenceBounds.Zero();
	viewCount = 0;
	viewEntity = nullptr;
	visibleCount = 0;
	decals = nullptr;
	overlay = nullptr;
	entityRefs = nullptr;
	firstInteraction = nullptr;
	lastInteraction = nullptr;
	needsPortalSky = false;
}

zxRenderLightLocal::zxRenderLightLocal() {
	memset(&parms, 0, sizeof(parms));
	// Stays false for a light that is still where it was first defined; UpdateLightDef sets it at
	// the first change of shape, place or material, and nothing there clears it again.
	lightHasMoved = false;
	memset(modelMatrix, 0, sizeof(modelMatrix));
	world = nullptr;
	index = 0;
	areaNum = 0;
	lastModifiedFrameNum = 0;
	archived = false;
	memset(lightProject, 0, sizeof(lightProject));
	lightShader = nullptr;
	falloffImage = nullptr;
	globalLightOrigin.Zero();
	memset(frustum, 0, sizeof(frustum));
	memset(frustumWindings, 0, sizeof(frustumWindings));
	frustumTris = nullptr;
	numShadowFrustums = 0;
	memset(shadowFrustums, 0, sizeof(shadowFrustums));
	viewCount = 0;
	viewLight = nullptr;
	references = nullptr;
	firstInteraction = nullptr;
	lastInteraction = nullptr;
	foggedPortals = nullptr;
}

zxRenderWorldLocal::zxRenderWorldLocal() {
	mapName.Clear();
	mapTimeStamp = -1;
	areaNodes = nullptr;
	numAreaNodes = 0;
	portalAreas = nullptr;
	numPortalAreas = 0;
	connectedAreaNum = 0;
	areaScreenRect = nullptr;
	doublePortals = nullptr;
	numInterAreaPortals = 0;
	entityDefs.SetGranularity(16);
	lightDefs.SetGranularity(16);
	interactionTable = nullptr;
	interactionTableWidth = 0;
	interactionTableHeight = 0;
	generateAllInteractionsCalled = false;
	numMapInterAreaPortals = 0;
	numAppendPortalAreas = 0;
	numFilePortalAreas = 0;
}

zxRenderWorldLocal::~zxRenderWorldLocal() {
	// The world goes first, since freeing it walks entityDefs, lightDefs and localModels, which
	// are emptied below. The demo joints are outside FreeWorld and are released here.
	FreeWorld();
	for (int i = 0; i < demoJoints.Num(); i++) {
		FreeDemoJoints(i);
	}
	entityDefs.Clear();
	lightDefs.Clear();
	localModels.Clear();
	mapName.Clear();
}

// Drops the table once there are more defs than it has columns or rows. It isn't enlarged, because
// the width is part of each slot's position; GenerateAllInteractions builds a new one.
void zxRenderWorldLocal::ResizeInteractionTable() {
	if (interactionTable == nullptr) {
		return;
	}
	if (entityDefs.Num() > interactionTableWidth || lightDefs.Num() > interactionTableHeight) {
		common->Printf("zxRenderWorldLocal::ResizeInteractionTable: overflowed interactionTableWidth, dumping\n");
		R_StaticFree(interactionTable);
		interactionTable = nullptr;
	}
}

// [SECTION] Entity definitions

qhandle_t zxRenderWorldLocal::AddEntityDef(const renderEntity_t *re) {
	// The slot of a freed entity is used again before the list grows, so a handle may later stand
	// for another entity.
	int entityHandle = entityDefs.FindNull();
	if (entityHandle == -1) {
		entityHandle = entityDefs.Append(nullptr);
	}
	// The list may just have grown, so the table is checked before the new def can gain
	// interactions whose index would lie outside it.
	ResizeInteractionTable();
	UpdateEntityDef(entityHandle, re);
	return entityHandle;
}

namespace {
// Exact comparison: the slightest change in either corner counts as different bounds.
bool SameBounds(const zxBounds &a, const zxBounds &b) {
	return a[0] == b[0] && a[1] == b[1];
}
} // namespace

// Creates or changes the entity behind a handle. An unchanged record returns early; otherwise what
// was derived from the old record is freed, the new one copied in, and the area references made
// again. The order matters, as the old parms are needed to judge what can be kept.
void zxRenderWorldLocal::UpdateEntityDef(qhandle_t entityHandle, const renderEntity_t *re) {
	if (r_skipUpdates.GetBool()) {
		return;
	}
	tr.pc.c_entityUpdates++;
	// An entity may come without a model only if it has a callback to supply one.
	if (re->hModel == nullptr && re->callback == nullptr) {
		common->Error("zxRenderWorld::UpdateEntityDef: NULL hModel");
	}
	// A negative handle, taken as unsigned, is too large as well.
	if (static_cast<unsigned int>(entityHandle) > static_cast<unsigned int>(LUDICROUS_INDEX)) {
		common->Error("zxRenderWorld::UpdateEntityDef: index = %i", entityHandle);
	}
	// A caller may name a handle past the end. With 5 entries and handle 8, the list grows to 9
	// and the slots between stay null.
	while (entityHandle >= entityDefs.Num()) {
		entityDefs.Append(nullptr);
	}

	zxRenderEntityLocal *def = entityDefs[entityHandle];
	if (def != nullptr) {
		// With forceUpdate set, both shortcuts are passed over and the entity is rebuilt even if
		// nothing in the record differs.
		if (!re->forceUpdate) {
			// The game sends most entities every frame unchanged.
			if (re->joints == nullptr && re->callbackData == nullptr && def->dynamicModel == nullptr &&
				memcmp(re, &def->parms, sizeof(*re)) == 0) {
				return;
			}
			// A callback that changes only what it builds keeps the references.
			if (re->callback != nullptr && SameBounds(re->bounds, def->referenceBounds) &&
				re->origin == def->parms.origin && re->axis == def->parms.axis && re->hModel == def->parms.hModel) {
				// Place, bounds and model are the same, so the area references still hold. Only
				// the built model is discarded, to be made again from the new record.
				R_ClearEntityDefDynamicModel(def);
				memcpy(&def->parms, re, sizeof(def->parms));
				return;
			}
		}
		// Both flags are true only while the model pointer is unchanged. FreeEntityDef passes
		// false for both, as nothing outlives the def.
		const bool sameModel = re->hModel == def->parms.hModel;
		R_FreeEntityDefDerivedData(def, sameModel, sameModel);
	} else {
		def = new zxRenderEntityLocal;
		entityDefs[entityHandle] = def;
		def->world = this;
		def->index = entityHandle;
	}

	memcpy(&def->parms, re, sizeof(def->parms));
	// The matrix is derived from the axis and origin just copied, so it must follow the memcpy.
	R_AxisToModelMatrix(def->parms.axis, def->parms.origin, def->modelMatrix);
	def->lastModifiedFrameNum = tr.frameCount;
	// A demo being written already holds the old state. It is told that the entity is gone, and
	// clearing the flag marks the new state as not yet written.
	if (session->writeDemo != nullptr && def->archived) {
		WriteFreeEntity(entityHandle);
		def->archived = false;
	}
	// With entity callbacks switched off, the callback runs once here, before the references are
	// made, instead of being left for later.
	if (!r_useEntityCallbacks.GetBool() && def->parms.callback != nullptr) {
		R_IssueEntityDefCallback(def);
	}
	R_CreateEntityRefs(def);
}

// A bad or already freed handle prints a message and changes nothing.
void zxRenderWorldLocal::FreeEntityDef(qhandle_t entityHandle) {
	if (entityHandle < 0 || entityHandle >= entityDefs.Num()) {
		common->Printf("zxRenderWorld::FreeEntityDef: handle %i > %i\n", entityHandle, entityDefs.Num());
		return;
	}
	zxRenderEntityLocal *def = entityDefs[entityHandle];
	if (def == nullptr) {
		common->Printf("zxRenderWorld::FreeEntityDef: handle %i is NULL\n", entityHandle);
		return;
	}
	if (session->writeDemo != nullptr && def->archived) {
		WriteFreeEntity(entityHandle);
	}
	// References and other derived data are taken down while the def still exists to lead to them.
	R_FreeEntityDefDerivedData(def, false, false);
	// The GUIs are the game's.
	for (int i = 0; i < MAX_RENDERENTITY_GUI; i++) {
		def->parms.gui[i] = nullptr;
	}
	delete def;
	// The slot is set to null and not removed, so the other entities keep their handles and
	// AddEntityDef can fill it again.
	entityDefs[entityHandle] = nullptr;
}

const renderEntity_t *zxRenderWorldLocal::GetRenderEntity(qhandle_t entityHandle) const {
	if (entityHandle < 0 || entityHandle >= entityDefs.Num()) {
		common->Printf("zxRenderWorld::GetRenderEntity: invalid handle %i [0, %i]\n", entityHandle, entityDefs.Num());
		return nullptr;
	}
	const zxRenderEntityLocal *def = entityDefs[entityHandle];
	if (def == nullptr) {
		common->Printf("zxRenderWorld::GetRenderEntity: handle %i is NULL\n", entityHandle);
		return nullptr;
	}
	// The pointer leads into the def itself: later updates show through it, and it dangles once
	// the entity is freed.
	return &def->parms;
}

// [SECTION] Light definitions

qhandle_t zxRenderWorldLocal::AddLightDef(const renderLight_t *rlight) {
	// Works as AddEntityDef does: a free slot first, then a longer list, then the table check
	// before the light is filled in.
	int lightHandle = lightDefs.FindNull();
	if (lightHandle == -1) {
		lightHandle = lightDefs.Append(nullptr);
	}
	ResizeInteractionTable();
	UpdateLightDef(lightHandle, rlight);
	return lightHandle;
}

namespace {
// Whether the record changes the light's shape, place or material.
bool LightHasMoved(const zxRenderLightLocal *light, const renderLight_t *r) {
	const renderLight_t &p = light->parms;
	// Fields not listed here, such as colour parameters, can change without the light's volume
	// being derived again. The material is compared with lightShader, the one in use, not with the
	// record's copy.
	return r->axis != p.axis || r->end != p.end || r->lightCenter != p.lightCenter || r->lightRadius != p.lightRadius ||
		   r->noShadows != p.noShadows || r->origin != p.origin || r->pointLight != p.pointLight ||
		   r->parallel != p.parallel || r->right != p.right || r->start != p.start || r->target != p.target ||
		   r->up != p.up || r->shader != light->lightShader || r->prelightModel != p.prelightModel;
}
} // namespace

// Creates or changes the light behind a handle. A change that LightHasMoved reports frees the
// derived data before the new record goes in and derives it again after; a lesser change only
// replaces the record.
void zxRenderWorldLocal::UpdateLightDef(qhandle_t lightHandle, const renderLight_t *rlight) {
	if (r_skipUpdates.GetBool()) {
		return;
	}
	tr.pc.c_lightUpdates++;
	if (static_cast<unsigned int>(lightHandle) > static_cast<unsigned int>(LUDICROUS_INDEX)) {
		common->Error("zxRenderWorld::UpdateLightDef: index = %i", lightHandle);
	}
	while (lightHandle >= lightDefs.Num()) {
		lightDefs.Append(nullptr);
	}

	bool justUpdate = false;
	zxRenderLightLocal *light = lightDefs[lightHandle];
	if (light != nullptr) {
		if (LightHasMoved(light, rlight)) {
			light->lightHasMoved = true;
			R_FreeLightDefDerivedData(light);
		} else {
			// What was derived still fits, so references, frustum and interactions are all left in
			// place.
			justUpdate = true;
		}
	} else {
		light = new zxRenderLightLocal;
		lightDefs[lightHandle] = light;
		light->world = this;
		light->index = lightHandle;
	}

	// The record is copied first and corrected afterwards; the changes to noShadows and
	// prelightModel below are made to the def's copy, not to the caller's record.
	memcpy(&light->parms, rlight, sizeof(light->parms));
	light->lastModifiedFrameNum = tr.frameCount;
	if (session->writeDemo != nullptr && light->archived) {
		WriteFreeLight(lightHandle);
		light->archived = false;
	}
	// A light of another spectrum than the surfaces' casts no shadows on them.
	if (light->parms.shader != nullptr && light->parms.shader->Spectrum() != 0) {
		light->parms.noShadows = true;
	}
	// A prelight model holds the shadows of the light where it was made.
	if (light->lightHasMoved) {
		light->parms.prelightModel = nullptr;
	}
	if (!justUpdate) {
		// The references and fog portals are made from the light's derived data, so deriving comes
		// first.
		R_DeriveLightData(light);
		R_CreateLightRefs(light);
		R_CreateLightDefFogPortals(light);
	}
}

void zxRenderWorldLocal::FreeLightDef(qhandle_t lightHandle) {
	if (lightHandle < 0 || lightHandle >= lightDefs.Num()) {
		common->Printf("zxRenderWorld::FreeLightDef: invalid handle %i [0, %i]\n", lightHandle, lightDefs.Num());
		return;
	}
	zxRenderLightLocal *light = lightDefs[lightHandle];
	if (light == nullptr) {
		common->Printf("zxRenderWorld::FreeLightDef: handle %i is NULL\n", lightHandle);
		return;
	}
	if (session->writeDemo != nullptr && light->archived) {
		WriteFreeLight(lightHandle);
	}
	// Must come before the delete, as the areas and interactions linked to this light would
	// otherwise point at freed memory.
	R_FreeLightDefDerivedData(light);
	delete light;
	lightDefs[lightHandle] = nullptr;
}

const renderLight_t *zxRenderWorldLocal::GetRenderLight(qhandle_t lightHandle) const {
	if (lightHandle < 0 || lightHandle >= lightDefs.Num()) {
		common->Printf("zxRenderWorld::GetRenderLight: handle %i > %i\n", lightHandle, lightDefs.Num());
		return nullptr;
	}
	const zxRenderLightLocal *light = lightDefs[lightHandle];
	if (light == nullptr) {
		common->Printf("zxRenderWorld::GetRenderLight: handle %i is NULL\n", lightHandle);
		return nullptr;
	}
	return &light->parms;
}

// [SECTION] Interactions

void zxRenderWorldLocal::GenerateAllInteractions() {
	if (!glConfig.isInitialized) {
		return;
	}
	const unsigned int start = Sys_Milliseconds();
	// False while the work is under way, and true only once both the interactions and the table
	// are finished.
	generateAllInteractionsCalled = false;
	// Interactions made now serve every view.
	tr.viewDef = nullptr;
	// Reset so that the message below reports the allocations of this pass alone.
	tr.staticAllocCount = 0;
	for (int i = 0; i < lightDefs.Num(); i++) {
		if (lightDefs[i] != nullptr) {
			CreateLightDefInteractions(lightDefs[i]);
		}
	}
	const unsigned int end = Sys_Milliseconds();
	common->Printf("zxRenderWorld::GenerateAllInteractions, msec = %i, staticAllocCount = %i.\n",
				   static_cast<int>(end - start), tr.staticAllocCount);

	if (r_useInteractionTable.GetBool()) {
		if (interactionTable != nullptr) {
			R_StaticFree(interactionTable);
			interactionTable = nullptr;
		}
		// 100 spare columns and rows let that many entities and lights be added before
		// ResizeInteractionTable has to throw the table away.
		interactionTableWidth = entityDefs.Num() + 100;
		interactionTableHeight = lightDefs.Num() + 100;
		const int size = interactionTableWidth * interactionTableHeight * static_cast<int>(sizeof(*interactionTable));
		// The memory is cleared, so a null slot means that no interaction was filed for that light
		// and entity.
		interactionTable = static_cast<zxInteraction **>(R_ClearedStaticAlloc(size));
		int count = 0;
		for (int i = 0; i < lightDefs.Num(); i++) {
			const zxRenderLightLocal *light = lightDefs[i];
			if (light == nullptr) {
				continue;
			}
			for (zxInteraction *inter = light->firstInteraction; inter != nullptr; inter = inter->lightNext) {
				// One row a light, one column an entity. With 50 entities the width is 150, so
				// light 3 and entity 20 use slot 3 * 150 + 20 = 470.
				interactionTable[light->index * interactionTableWidth + inter->entityDef->index] = inter;
				count++;
			}
		}
		common->Printf("interactionTable size: %i bytes\n", size);
		common->Printf("%d interaction take %zd bytes\n", count, static_cast<size_t>(count) * sizeof(zxInteraction));
	}
	generateAllInteractionsCalled = true;
}

void zxRenderWorldLocal::FreeInteractions() {
	// An interaction joins one entity and one light, so walking the entities reaches those of all
	// lights as well.
	for (int i = 0; i < entityDefs.Num(); i++) {
		zxRenderEntityLocal *def = entityDefs[i];
		if (def == nullptr) {
			continue;
		}
		// Each call takes the first interaction off the entity's list, so the head is read afresh
		// until none is left.
		while (def->firstInteraction != nullptr) {
			def->firstInteraction->UnlinkAndFree();
		}
	}
}

// [SECTION] Decals and overlays

namespace {

// The projection carried into one entity's space and clipped onto its model.
void AddDecalToEntity(zxRenderEntityLocal *def, const decalProjectionInfo_t &info) {
	zxBounds bounds;
	// The model's bounds are carried into world space, where the projection lies. Entities it
	// misses are rejected before any decal storage is allocated.
	bounds.FromTransformedBounds(def->parms.hModel->Bounds(&def->parms), def->parms.origin, def->parms.axis);
	if (!bounds.IntersectsBounds(info.projectionBounds)) {
		return;
	}
	decalProjectionInfo_t localInfo;
	zxRenderModelDecal::GlobalProjectionInfoToLocal(localInfo, info, def->parms.origin, def->parms.axis);
	// A custom shader replaces the materials of the model's own surfaces, so the decal is forced
	// on regardless of what those materials would say.
	localInfo.force = def->parms.customShader != nullptr;
	if (def->decals == nullptr) {
		def->decals = zxRenderModelDecal::Alloc();
	}
	def->decals->CreateDecal(def->parms.hModel, localInfo);
}

} // namespace

void zxRenderWorldLocal::ProjectDecalOntoWorld(const zxFixedWinding &winding, const zxVec3 &projectionOrigin,
											   const bool parallel, const float fadeDepth, const zxMaterial *material,
											   const int startTime) {
	// The projection is worked out once in world space and shared by all entities it meets. If it
	// can't be made, for instance from an unsuitable winding, nothing is drawn.
	decalProjectionInfo_t info;
	if (!zxRenderModelDecal::CreateProjectionInfo(info, winding, projectionOrigin, parallel, fadeDepth, material,
												  startTime)) {
		return;
	}
	// At most 10 areas are taken.
	int areas[10];
	const int numAreas = BoundsInAreas(info.projectionBounds, areas, 10);
	// An entity in several of the areas gets the decal once.
	std::vector<const zxRenderEntityLocal *> done;
	for (int i = 0; i < numAreas; i++) {
		const areaReference_t *head = &portalAreas[areas[i]].entityRefs;
		// The references form a ring through the area's own head, so the walk ends on coming back
		// to the head and not at null.
		for (const areaReference_t *ref = head->areaNext; ref != head; ref = ref->areaNext) {
			zxRenderEntityLocal *def = ref->entity;
			if (std::find(done.begin(), done.end(), def) != done.end()) {
				continue;
			}
			// Noted before the tests below, so an entity they turn down isn't tested again in the
			// next area.
			done.push_back(def);
			const zxRenderModel *model = def->parms.hModel;
			// Decals are clipped to the model's triangles once, so the model must not change
			// afterwards; dynamic models and those with callbacks are left out.
			if (model == nullptr || model->IsDynamicModel() != DM_STATIC || def->parms.callback != nullptr) {
				continue;
			}
			if (def->parms.customShader != nullptr && !def->parms.customShader->AllowOverlays()) {
				continue;
			}
			AddDecalToEntity(def, info);
		}
	}
}

void zxRenderWorldLocal::ProjectDecal(qhandle_t entityHandle, const zxFixedWinding &winding,
									  const zxVec3 &projectionOrigin, const bool parallel, const float fadeDepth,
									  const zxMaterial *material, const int startTime) {
	if (entityHandle < 0 || entityHandle >= entityDefs.Num()) {
		// A handle outside the list is an error, while a freed slot or an unsuitable model below
		// is quietly ignored.
		common->Error("zxRenderWorld::ProjectDecal: index = %i", entityHandle);
	}
	zxRenderEntityLocal *def = entityDefs[entityHandle];
	if (def == nullptr || def->parms.hModel == nullptr || def->parms.hModel->IsDynamicModel() != DM_STATIC ||
		def->parms.callback != nullptr) {
		return;
	}
	decalProjectionInfo_t info;
	if (!zxRenderModelDecal::CreateProjectionInfo(info, winding, projectionOrigin, parallel, fadeDepth, material,
												  startTime)) {
		return;
	}
	AddDecalToEntity(def, info);
}

void zxRenderWorldLocal::ProjectOverlay(qhandle_t entityHandle, const zxPlane localTextureAxis[2],
										const zxMaterial *material) {
	if (entityHandle < 0 || entityHandle >= entityDefs.Num()) {
		common->Error("zxRenderWorld::ProjectOverlay: index = %i", entityHandle);
	}
	zxRenderEntityLocal *def = entityDefs[entityHandle];
	// The counterpart of decals for animated models: only DM_CACHED models take overlays, and
	// static ones go through ProjectDecal.
	if (def == nullptr || def->parms.hModel == nullptr || def->parms.hModel->IsDynamicModel() != DM_CACHED) {
		return;
	}
	// The overlay is built on the surfaces of the model in its present pose, which may have to be
	// made first.
	const zxRenderModel *model = R_EntityDefDynamicModel(def);
	if (model == nullptr) {
		return;
	}
	if (def->overlay == nullptr) {
		def->overlay = zxRenderModelOverlay::Alloc();
	}
	def->overlay->CreateOverlay(model, localTextureAxis, material);
}

void zxRenderWorldLocal::RemoveDecals(qhandle_t entityHandle) {
	if (entityHandle < 0 || entityHandle >= entityDefs.Num()) {
		common->Error("zxRenderWorld::RemoveDecals: index = %i", entityHandle);
	}
	zxRenderEntityLocal *def = entityDefs[entityHandle];
	if (def == nullptr) {
		return;
	}
	// Both kinds are removed, so the caller needn't know whether the model is static or animated.
	R_FreeEntityDefDecals(def);
	R_FreeEntityDefOverlay(def);
}

// [SECTION] Views

void zxRenderWorldLocal::SetRenderView(const renderView_t *renderView) {
	// Only records the view, without drawing. R_GlobalShaderOverride reads its global material and
	// R_TestVideo_f its time.
	tr.primaryRenderView = *renderView;
}

// Draws one 3D view: the pending 2D is sent off, a view definition is filled in frame memory,
// recorded in tr as the primary view, and passed to R_RenderView. The render view itself is
// copied, so changes made here don't reach the caller.
void zxRenderWorldLocal::RenderScene(const renderView_t *renderView) {
	if (!glConfig.isInitialized || r_skipFrontEnd.GetBool()) {
		return;
	}
	// Written as a negated test so that a field of view that is not a number fails too.
	if (!(renderView->fov_x > 0.0f) || !(renderView->fov_y > 0.0f)) {
		common->Error("zxRenderWorld::RenderScene: bad FOVs: %f, %f", renderView->fov_x, renderView->fov_y);
	}

	// The 2D drawn so far goes under the scene.
	tr.guiModel->EmitFullScreen();
	// Cleared once it has been emitted, or the same 2D would be drawn again later.
	tr.guiModel->Clear();

	const unsigned int startTime = Sys_Milliseconds();
	viewDef_t *parms = static_cast<viewDef_t *>(R_ClearedFrameAlloc(sizeof(*parms)));
	parms->renderView = *renderView;
	if (tr.takingScreenshot) {
		// Set on the copy, so the caller's record is untouched.
		parms->renderView.forceUpdate = true;
	}
	tr.RenderViewToViewport(&parms->renderView, &parms->viewport);
	parms->scissor.x1 = 0;
	parms->scissor.y1 = 0;
	// The scissor is measured from the viewport's corner: a viewport from 100 to 739 gives 0 to
	// 639, both ends included.
	parms->scissor.x2 = static_cast<short>(parms->viewport.x2 - parms->viewport.x1);
	parms->scissor.y2 = static_cast<short>(parms->viewport.y2 - parms->viewport.y1);
	parms->isSubview = false;
	parms->initialViewAreaOrigin = renderView->vieworg;
	// Milliseconds become seconds here, and materials without a view of their own use the same
	// time through frameShaderTime.
	parms->floatTime = static_cast<float>(parms->renderView.time) * 0.001f;
	parms->renderWorld = this;
	tr.frameShaderTime = parms->floatTime;

	// A left-handed axis mirrors the view.
	const zxVec3 cross = parms->renderView.viewaxis[1].Cross(parms->renderView.viewaxis[2]);
	// With the usual axes, y cross z is x, and its product with the forward axis is 1, so the view
	// isn't mirrored. Turning y round gives -1, and it is.
	parms->isMirror = cross * parms->renderView.viewaxis[0] <= 0.0f;

	if (r_lockSurfaces.GetBool()) {
		// The new view is only looked from; what it draws stays the locked view's.
		tr.lockSurfacesRealViewDef = *parms;
		R_SetViewMatrix(&tr.lockSurfacesRealViewDef);
		R_SetupViewFrustum(&tr.lockSurfacesRealViewDef);
		R_SetupProjection(&tr.lockSurfacesRealViewDef);
		// The new definition is saved before the locked one overwrites it, because the fields put
		// back below belong to this frame.
		viewDef_t kept = *parms;
		*parms = tr.lockSurfacesViewDef;
		parms->renderWorld = kept.renderWorld;
		parms->floatTime = kept.floatTime;
		// The lists go back to this frame's empty ones. Those of the locked view lie in an earlier
		// frame's memory and must not be followed.
		parms->drawSurfs = kept.drawSurfs;
		parms->numDrawSurfs = kept.numDrawSurfs;
		parms->maxDrawSurfs = kept.maxDrawSurfs;
		parms->viewLights = kept.viewLights;
		parms->viewEntitys = kept.viewEntitys;
		parms->connectedAreas = kept.connectedAreas;
	} else {
		// Copied on each unlocked frame, before R_RenderView adds its lists, so locking holds the
		// last view drawn without it.
		tr.lockSurfacesViewDef = *parms;
	}

	// These are set before rendering, because the front end reads them, for example in
	// R_GlobalShaderOverride. The benchmark and the surface reload later start from them too.
	tr.primaryWorld = this;
	tr.primaryRenderView = *renderView;
	tr.primaryView = parms;

	R_RenderView(parms);

	if (session->writeDemo != nullptr) {
		WriteRenderView(renderView);
	}

	const unsigned int endTime = Sys_Milliseconds();
	// Added to the counter, not assigned, since a frame may draw more than one scene.
	tr.pc.frontEndMsec += static_cast<int>(endTime - startTime);
	tr.guiModel->Clear();
}

// [SECTION] Portals and regenerating

int zxRenderWorldLocal::NumPortals() const {
	return numInterAreaPortals;
}

void zxRenderWorldLocal::RegenerateWorld() {
	R_RegenerateWorld_f(zxCmdArgs());
}

// [SECTION] The empty world

void zxRenderWorldLocal::FreeDefs() {
	generateAllInteractionsCalled = false;
	// The table goes before the defs, as it points to interactions that are freed along with them.
	if (interactionTable != nullptr) {
		R_StaticFree(interactionTable);
		interactionTable = nullptr;
	}
	for (int i = 0; i < lightDefs.Num(); i++) {
		zxRenderLightLocal *light = lightDefs[i];
		// Only defs made for this world are freed.
		if (light != nullptr && light->world == this) {
			FreeLightDef(i);
			lightDefs[i] = nullptr;
		}
	}
	for (int i = 0; i < entityDefs.Num(); i++) {
		zxRenderEntityLocal *def = entityDefs[i];
		if (def != nullptr && def->world == this) {
			FreeEntityDef(i);
			entityDefs[i] = nullptr;
		}
	}
}

void zxRenderWorldLocal::FreeWorld() {
	// Has to run first: freeing the defs unlinks their references from the areas, which the checks
	// below rely on.
	FreeDefs();
	for (int i = 0; i < numPortalAreas; i++) {
		portalArea_t *area = &portalAreas[i];
		portal_t *nextPortal = nullptr;
		for (portal_t *portal = area->portals; portal != nullptr; portal = nextPortal) {
			// The next link is read before the portal holding it is freed.
			nextPortal = portal->next;
			// The winding is a separate object made with new, so it is deleted on its own;
			// R_StaticFree releases only the portal's memory.
			delete portal->w;
			R_StaticFree(portal);
		}
		area->portals = nullptr;
		// An empty ring points at its own head, as SetupAreaRefs left it. Anything else means a
		// light still refers to this area, whose memory is about to go.
		if (area->lightRefs.areaNext != &area->lightRefs) {
			common->Error("FreeWorld: unexpected remaining lightRefs");
		}
		if (area->entityRefs.areaNext != &area->entityRefs) {
			common->Error("FreeWorld: unexpected remaining entityRefs");
		}
	}
	if (portalAreas != nullptr) {
		R_StaticFree(portalAreas);
		portalAreas = nullptr;
		numPortalAreas = 0;
		// The screen rectangles are allocated together with the areas, one for each, and so share
		// their test for null.
		R_StaticFree(areaScreenRect);
		areaScreenRect = nullptr;
	}
	if (doublePortals != nullptr) {
		R_StaticFree(doublePortals);
		doublePortals = nullptr;
		numInterAreaPortals = 0;
	}
	gamePortalInfos.Clear();
	numMapInterAreaPortals = 0;
	if (areaNodes != nullptr) {
		R_StaticFree(areaNodes);
		areaNodes = nullptr;
	}
	// Newest first, as the model manager removes its last models cheaply.
	for (int i = localModels.Num() - 1; i >= 0; i--) {
		// The manager must forget the model before it is deleted, or it would keep a pointer to
		// freed memory.
		renderModelManager->RemoveModel(localModels[i]);
		delete localModels[i];
	}
	localModels.Clear();
	// The allocators own the memory of the references and interactions, so they close only after
	// the defs have handed all of it back.
	areaReferenceAllocator.Shutdown();
	interactionAllocator.Shutdown();
	areaNumRefAllocator.Shutdown();
	mapName = "<FREED>";
}

// Sets up a world of a single area without a map. The pointers are simply overwritten, so
// FreeWorld must have run before if the world held anything.
void zxRenderWorldLocal::ClearWorld() {
	numPortalAreas = 1;
	numFilePortalAreas = 1;
	portalAreas = static_cast<portalArea_t *>(R_ClearedStaticAlloc(sizeof(*portalAreas)));
	areaScreenRect = static_cast<zxScreenRect *>(R_ClearedStaticAlloc(sizeof(*areaScreenRect)));
	// Needs both the areas and their count, which are set just above.
	SetupAreaRefs();
	// One node whose children are both area 0, and no solid side.
	areaNodes = static_cast<areaNode_t *>(R_ClearedStaticAlloc(sizeof(*areaNodes)));
	areaNodes[0].plane.Zero();
	// The normal is zero, so the plane gives 0 + 1 = 1 for any point, and each point falls on the
	// front side.
	areaNodes[0].plane[3] = 1.0f;
	areaNodes[0].children[0] = -1;
	areaNodes[0].children[1] = -1;
}

void zxRenderWorldLocal::SetupAreaRefs() {
	connectedAreaNum = 0;
	for (int i = 0; i < numPortalAreas; i++) {
		portalArea_t &area = portalAreas[i];
		area.areaNum = i;
		// Each head starts as a ring of one, pointing to itself both ways. References can then be
		// linked in and out without a test for null, and cleared memory alone would not do.
		area.lightRefs.areaNext = area.lightRefs.areaPrev = &area.lightRefs;
		area.entityRefs.areaNext = area.entityRefs.areaPrev = &area.entityRefs;
	}
}

// [SECTION] Materials for a surface

bool R_GlobalShaderOverride(const zxMaterial **shader) {
	if (!(*shader)->IsDrawn()) {
		return false;
	}
	if (tr.primaryRenderView.globalMaterial != nullptr) {
		*shader = tr.primaryRenderView.globalMaterial;
		return true;
	}
	if (r_materialOverride.GetString()[0] != '\0') {
		*shader = declManager->FindMaterial(r_materialOverride.GetString());
		return true;
	}
	return false;
}

// Chooses the material a surface is drawn with: a custom shader wins over the skin, and without
// either the surface keeps its own. The result can be null, for a null shader or a deformed one
// under a custom shader, so callers must test it.
const zxMaterial *R_RemapShaderBySkin(const zxMaterial *shader, const zxDeclSkin *skin,
									  const zxMaterial *customShader) {
	if (shader == nullptr) {
		return nullptr;
	}
	// What draws nothing stays as it is: collision surfaces and the like.
	if (!shader->IsDrawn()) {
		return shader;
	}
	if (customShader != nullptr) {
		// A deformed surface cannot take another material's look.
		if (shader->Deform() != DFRM_NONE) {
			return nullptr;
		}
		return customShader;
	}
	if (skin == nullptr) {
		return shader;
	}
	return skin->RemapShaderBySkin(shader);
}

// [SECTION] Listings

namespace {
// Prints a line a definition and counts the active ones, their interactions and their area
// references.
template<class def_t>
void ListDefs(const zxList<def_t *> &defs, zxInteraction *zxInteraction::*next, areaReference_t *def_t::*refs,
			  const char *(*name)(const def_t *), int &active, int &totalIntr, int &totalRef) {
	// Set here, which is why the callers can pass them in without a starting value.
	active = totalIntr = totalRef = 0;
	for (int i = 0; i < defs.Num(); i++) {
		const def_t *def = defs[i];
		if (def == nullptr) {
			// Freed slots are still listed, so the printed number is always the handle.
			common->Printf("%4i: FREED\n", i);
			continue;
		}
		int iCount = 0;
		// An interaction sits in two lists at once, its light's and its entity's. The member
		// pointer says which link to follow, so one loop serves both listings.
		for (const zxInteraction *inter = def->firstInteraction; inter != nullptr; inter = inter->*next) {
			iCount++;
		}
		int rCount = 0;
		// References are chained by owner here, through ownerNext, and not by area as in
		// ProjectDecalOntoWorld. The count is therefore the number of areas the def touches.
		for (const areaReference_t *ref = def->*refs; ref != nullptr; ref = ref->ownerNext) {
			rCount++;
		}
		totalIntr += iCount;
		totalRef += rCount;
		common->Printf("%4i: %3i intr %2i refs %s\n", i, iCount, rCount, name(def));
		active++;
	}
}

const char *LightName(const zxRenderLightLocal *light) {
	// lightShader is null until the light's data has been derived, so the name may be empty.
	return light->lightShader != nullptr ? light->lightShader->GetName() : "";
}

// A callback may not have built its model yet.
const char *EntityName(const zxRenderEntityLocal *def) {
	return def->parms.hModel != nullptr ? def->parms.hModel->Name() : "<callback>";
}
} // namespace

void R_ListRenderLightDefs_f(const zxCmdArgs &args) {
	if (tr.primaryWorld == nullptr) {
		return;
	}
	int active, totalIntr, totalRef;
	// Lights follow lightNext and references; the entity listing passes entityNext and entityRefs
	// for the same two walks.
	ListDefs(tr.primaryWorld->lightDefs, &zxInteraction::lightNext, &zxRenderLightLocal::references, LightName,
			 active, totalIntr, totalRef);
	common->Printf("%i lightDefs, %i interactions, %i areaRefs\n", active, totalIntr, totalRef);
}

void R_ListRenderEntityDefs_f(const zxCmdArgs &args) {
	if (tr.primaryWorld == nullptr) {
		return;
	}
	int active, totalIntr, totalRef;
	ListDefs(tr.primaryWorld->entityDefs, &zxInteraction::entityNext, &zxRenderEntityLocal::entityRefs, EntityName,
			 active, totalIntr, totalRef);
	// Only the active count is printed; the two other totals are gathered because ListDefs always
	// fills them.
	common->Printf("total active: %i\n", active);
}
