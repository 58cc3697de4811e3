// The lights of one view: their registers and scissors, the interactions they still lack,
// the shadows the map compiler made for them, and at the end the pruning and the order the
// back end draws them in.
//
// Index of this file
//   [SECTION] Creating interactions
//   [SECTION] Light surfaces and shadow caches
//   [SECTION] Light scissors
//   [SECTION] Adding the view's lights
//   [SECTION] Pruning the view's lights

#include <cstdlib>
#include <cstring>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/VertexCache.h"
#include "zxlib/bv/Box.h"
#include "zxlib/geometry/Winding.h"

// Prepares the lights of tr.viewDef for the back end. R_AddLightSurfaces walks the viewLights
// list, evaluates each light's registers, unlinks lights that are suppressed or black, narrows the
// scissors, requests the interactions and links any precompiled shadow.
// R_RemoveUnecessaryViewLights reads the interaction and shadow chains hanging on each light, so
// it has to run after those are filled; it then trims scissors and reorders the list. Registers,
// surfaces and sort records come from the frame allocator, while shadow geometry lives in
// vertexCache and is touched when used.
float R_FastDistance(float d2);

// Counts lights that had a frustum corner too near the eye to project; c_unclippedLight counts
// those whose corners all projected. Point lights, and all lights when r_useClippedLightScissors
// is 2, raise neither.
int c_clippedLight = 0;
int c_unclippedLight = 0;

// [SECTION] Creating interactions

void zxRenderWorldLocal::CreateLightDefInteractions(zxRenderLightLocal *ldef) {
	// An entity that stands in several of the light's areas comes up once for each of them. The
	// search for an existing interaction further down is what catches the repeats.
	for (areaReference_t *lref = ldef->references; lref != nullptr; lref = lref->ownerNext) {
		portalArea_t *area = lref->area;
		for (areaReference_t *eref = area->entityRefs.areaNext; eref != &area->entityRefs; eref = eref->areaNext) {
			zxRenderEntityLocal *edef = eref->entity;

			// An entity the view does not see can only cast shadows into it.
			if (tr.viewDef != nullptr && edef->viewCount != tr.viewCount) {
				if (!ldef->lightShader->LightCastsShadows()) {
					continue;
				}
				if (!r_skipSuppress.GetBool()) {
					const renderEntity_t &p = edef->parms;
					// An ID of 0 means no suppression. An entity with suppressShadowInViewID 1 is
					// passed over in view 1 and kept in view 2. Entities the view does see never
					// reach these tests.
					if (p.suppressShadowInViewID != 0 && p.suppressShadowInViewID == tr.viewDef->renderView.viewID) {
						continue;
					}
					if (p.suppressShadowInLightID != 0 && p.suppressShadowInLightID == ldef->parms.lightId) {
						continue;
					}
				}
			}
			// Once all interactions have been generated, such an entity is passed over even before
			// the lookup.
			if (edef->parms.noDynamicInteractions && generateAllInteractionsCalled) {
				continue;
			}

			zxInteraction *inter = nullptr;
			if (r_useInteractionTable.GetBool() && interactionTable != nullptr) {
				// The table has one row per light: with a width of 100, light 3 and entity 7 meet
				// at entry 307. Without a table, the entity's own chain is searched link by link.
				inter = interactionTable[ldef->index * interactionTableWidth + edef->index];
			} else {
				for (inter = edef->firstInteraction; inter != nullptr; inter = inter->entityNext) {
					if (inter->lightDef == ldef) {
						break;
					}
				}
			}
			if (inter != nullptr) {
				// An empty interaction records that the pair yields nothing. It needs no view
				// entity, yet it still ends the work here, so the pair is neither culled nor
				// allocated again.
				if (!inter->IsEmpty()) {
					R_SetEntityDefViewEntity(edef);
				}
				continue;
			}

			// The definition's own matrix is made from its axis and origin on every update.
			const float *modelMatrix = edef->viewCount == tr.viewCount && edef->viewEntity != nullptr
										   ? edef->viewEntity->modelMatrix
										   : edef->modelMatrix;
			// A box outside the light's six planes leaves no record behind, so this test is
			// repeated the next time the light is processed.
			if (R_CullLocalBox(edef->referenceBounds, modelMatrix, 6, ldef->frustum)) {
				continue;
			}
			zxInteraction::AllocAndLink(edef, ldef);
			// Its scissor stays empty unless the view sees it: then it only casts shadows.
			R_SetEntityDefViewEntity(edef);
		}
	}
}

// [SECTION] Light surfaces and shadow caches

void R_LinkLightSurf(drawSurf_t **link, const srfTriangles_t *tri, const viewEntity_t *space,
					 const zxRenderLightLocal *light, const zxMaterial *shader, const zxScreenRect &scissor,
					 bool viewInsideShadow) {
	// Builds one surface and pushes it on the front of the chain at link. A null space stands for
	// the world, and a null shader, as the prelight shadows pass, leaves the surface without
	// registers.
	viewDef_t *view = tr.viewDef;
	if (space == nullptr) {
		space = &view->worldSpace;
	}
	drawSurf_t *drawSurf = static_cast<drawSurf_t *>(R_ClearedFrameAlloc(sizeof(*drawSurf)));
	drawSurf->geo = tri;
	drawSurf->space = space;
	drawSurf->material = shader;
	drawSurf->scissorRect = scissor;
	drawSurf->dsFlags = viewInsideShadow ? DSF_VIEW_INSIDE_SHADOW : 0;

	if (shader == nullptr) {
		drawSurf->shaderRegisters = nullptr;
	} else if (shader->ConstantRegisters() != nullptr) {
		// Constant registers belong to the material and are shared, not copied, so nothing may
		// write to them through the surface.
		drawSurf->shaderRegisters = shader->ConstantRegisters();
	} else {
		float *regs = static_cast<float *>(R_FrameAlloc(shader->GetNumRegisters() * static_cast<int>(sizeof(float))));
		drawSurf->shaderRegisters = regs;
		float shaderParms[MAX_ENTITY_SHADER_PARMS] = {};
		zxSoundEmitter *sound = nullptr;
		zxVec3 origin = vec3_origin;
		if (space->entityDef != nullptr) {
			const renderEntity_t &parms = space->entityDef->parms;
			memcpy(shaderParms, parms.shaderParms, sizeof(shaderParms));
			sound = parms.referenceSound;
			origin = parms.origin;
		}
		// Set after the memcpy, which would otherwise overwrite it. R_FastDistance takes the
		// squared length: an offset of (3, 4, 0) passes 25. A space without an entity measures
		// from the world origin, with its other parameters zero.
		shaderParms[SHADERPARM_DISTANCE] = R_FastDistance((origin - view->renderView.vieworg).LengthSqr());
		shader->EvaluateRegisters(regs, shaderParms, view, sound);
	}

	drawSurf->nextOnLight = *link;
	*link = drawSurf;
}

// Uploads the ready-made shadow vertices. Without any, shadowCache stays as it was, which is why
// AddPrelightShadow looks at it again after the call. The field itself is the owner's handle, so a
// purge nulls it and the next use uploads anew.
void R_CreatePrivateShadowCache(srfTriangles_t *tri) {
	if (tri->shadowVertexes == nullptr) {
		return;
	}
	vertexCache.Alloc(tri->shadowVertexes, tri->numVerts * static_cast<int>(sizeof(*tri->shadowVertexes)),
					  &tri->shadowCache);
}

void R_CreateVertexProgramShadowCache(srfTriangles_t *tri) {
	if (tri->verts == nullptr || tri->numVerts <= 0) {
		return;
	}
	// Two vectors go out for each vertex. If a zxVec4 takes 16 bytes, 32767 vertices need 1048544
	// bytes and stay on the stack, while 32768 need 1048576 and go to the heap.
	const size_t bytes = static_cast<size_t>(tri->numVerts) * 2 * sizeof(zxVec4);
	// Small caches are built on the stack; the rest in aligned heap memory.
	const size_t STACK_LIMIT = 0xFFFFF;
	zxVec4 *temp;
	void *heap = nullptr;
	if (bytes <= STACK_LIMIT) {
		// The alignment is given in bits, so 128 means 16 bytes, matching the heap branch. The
		// memory lasts until this function returns and must not be kept beyond it.
		temp = static_cast<zxVec4 *>(__builtin_alloca_with_align(bytes, 128));
	} else {
		heap = Mem_Alloc16(static_cast<int>(bytes));
		temp = static_cast<zxVec4 *>(heap);
	}
	SIMDProcessor->CreateVertexProgramShadowCache(temp, tri->verts, tri->numVerts);
	// Alloc copies the data into the buffer object, so the temporary can be released straight
	// after.
	vertexCache.Alloc(temp, static_cast<int>(bytes), &tri->shadowCache);
	if (heap != nullptr) {
		Mem_Free16(heap);
	}
}

// [SECTION] Light scissors

namespace {
// Window coordinates of a clip-space point, clamped to the view's scissor.
void AddClipPointToRect(const zxPlane &clip, const viewDef_t *view, zxScreenRect &rect) {
	zxVec3 ndc;
	R_TransformClipToDevice(clip, view, ndc);
	const float w = static_cast<float>(view->viewport.x2 - view->viewport.x1);
	const float h = static_cast<float>(view->viewport.y2 - view->viewport.y1);
	// Maps -1..1 onto 0..w, relative to the viewport's corner. With a viewport from 0 to 639, w is
	// 639, so -1 gives 0, 0 gives 319.5 and 1 gives 639.
	float windowX = 0.5f * (1.0f + ndc[0]) * w;
	float windowY = 0.5f * (1.0f + ndc[1]) * h;
	windowX = zxMath::ClampFloat(view->scissor.x1, view->scissor.x2, windowX);
	windowY = zxMath::ClampFloat(view->scissor.y1, view->scissor.y2, windowY);
	rect.AddPoint(windowX, windowY);
}
} // namespace

// Cuts the light's faces by the view's planes and bounds what is left, which works even when the
// volume reaches behind the eye. If no face leaves a point, nothing is added to the cleared
// rectangle.
zxScreenRect R_ClippedLightScissorRectangle(viewLight_t *vLight) {
	const zxRenderLightLocal *light = vLight->lightDef;
	const viewDef_t *view = tr.viewDef;
	zxScreenRect r;
	r.Clear();
	for (int i = 0; i < 6; i++) {
		const zxWinding *ow = light->frustumWindings[i];
		// Only the light volume's faces turned away from the view.
		if (ow == nullptr || light->frustum[i].Distance(view->renderView.vieworg) >= 0.0f) {
			continue;
		}
		// Clipping changes the winding in place, so it works on a copy; the light's own windings
		// are needed again for other views.
		zxFixedWinding w(*ow);
		for (int j = 0; j < 5; j++) {
			// The view's planes are negated to keep the side inside the view. The clip reports
			// false once nothing remains, and the other planes need no test then.
			if (!w.ClipInPlace(-view->frustum[j], 0.1f)) {
				break;
			}
		}
		for (int j = 0; j < w.GetNumPoints(); j++) {
			zxPlane eye, clip;
			R_TransformModelToClip(w[j].ToVec3(), view->worldSpace.modelViewMatrix, view->projectionMatrix, eye, clip);
			if (clip[3] <= 0.01f) {
				// Keeps the perspective divide away from zero and negative values, which would
				// throw the point to infinity or mirror it across the screen.
				clip[3] = 0.01f;
			}
			AddClipPointToRect(clip, view, r);
		}
	}
	r.Expand();
	return r;
}

// Chooses how to bound the light on screen. Point lights project their box; other lights project
// the corners of their frustum, and fall back to clipped faces or the full viewport when a corner
// is too close. Setting r_useClippedLightScissors to 2 goes to the clipped faces at once.
zxScreenRect R_CalcLightScissorRectangle(viewLight_t *vLight) {
	const zxRenderLightLocal *light = vLight->lightDef;
	const viewDef_t *view = tr.viewDef;
	if (light->parms.pointLight) {
		zxBounds bounds;
		const zxBox box(light->parms.origin, light->parms.lightRadius, light->parms.axis);
		// A box the view cannot see has cleared bounds, which make no rectangle.
		if (!view->viewFrustum.ProjectionBounds(box, bounds) || bounds.IsCleared()) {
			zxScreenRect none;
			none.Clear();
			return none;
		}
		return R_ScreenRectFromViewFrustumBounds(bounds);
	}
	if (r_useClippedLightScissors.GetInteger() == 2) {
		return R_ClippedLightScissorRectangle(vLight);
	}
	zxScreenRect r;
	r.Clear();
	const srfTriangles_t *tri = light->frustumTris;
	for (int i = 0; tri != nullptr && i < tri->numVerts; i++) {
		zxPlane eye, clip;
		R_TransformModelToClip(tri->verts[i].xyz, view->worldSpace.modelViewMatrix, view->projectionMatrix, eye, clip);
		// Near-clipped: the projected corners would be meaningless.
		if (clip[3] <= 1.0f) {
			// A single such corner discards the points gathered so far. With the cvar at 0 the
			// result is the whole viewport at full depth: for x from 0 to 639, the rectangle runs
			// from 0 to 639.
			c_clippedLight++;
			if (r_useClippedLightScissors.GetInteger() != 0) {
				return R_ClippedLightScissorRectangle(vLight);
			}
			r.x1 = r.y1 = 0;
			r.x2 = static_cast<short>(view->viewport.x2 - view->viewport.x1);
			r.y2 = static_cast<short>(view->viewport.y2 - view->viewport.y1);
			r.zmin = 0.0f;
			r.zmax = 1.0f;
			return r;
		}
		AddClipPointToRect(clip, view, r);
	}
	r.Expand();
	c_unclippedLight++;
	return r;
}

// [SECTION] Adding the view's lights

namespace {
// Drops the light from this view's list; link points at it.
void RemoveViewLight(viewLight_t **link, viewLight_t *vLight) {
	*link = vLight->next;
	// No longer equal to the current view count, so a comparison with tr.viewCount finds the light
	// out of view. The caller must not advance link, which already leads to the next light.
	vLight->lightDef->viewCount = -1;
}

// Whether some enabled stage adds colour, after tiny colours snap to black.
bool LightAddsColour(const zxMaterial *lightShader, float *lightRegs) {
	// Returns at the first stage that adds colour, so later stages keep their values unsnapped.
	// The snap writes into the registers the view light keeps: a stage of (0.0005, 0, 0) becomes
	// black and adds nothing, while 0.001 stays and counts. A condition register of 0 turns a
	// stage off.
	for (int i = 0; i < lightShader->GetNumStages(); i++) {
		const shaderStage_t *stage = lightShader->GetStage(i);
		if (lightRegs[stage->conditionRegister] == 0.0f) {
			continue;
		}
		const int *registers = stage->color.registers;
		bool adds = false;
		for (int j = 0; j < 3; j++) {
			if (lightRegs[registers[j]] < 0.001f) {
				lightRegs[registers[j]] = 0.0f;
			}
			adds |= lightRegs[registers[j]] > 0.0f;
		}
		if (adds) {
			return true;
		}
	}
	return false;
}

// The map compiler's shadow of the light, on its global shadows.
void AddPrelightShadow(viewLight_t *vLight, zxRenderLightLocal *light) {
	// The caller has checked that there is a prelight model. From there on, a model without
	// surfaces or shadow vertices is an error in the map data, not a light without shadows.
	const zxRenderModel *prelight = light->parms.prelightModel;
	if (prelight->NumSurfaces() == 0) {
		common->Error("no surfs in prelight model '%s'", prelight->Name());
	}
	srfTriangles_t *tri = prelight->Surface(0)->geometry;
	if (tri == nullptr || tri->shadowVertexes == nullptr) {
		common->Error("R_AddLightSurfaces: prelight model '%s' without shadowVertexes", prelight->Name());
	}
	// Culled before any upload, so a shadow volume outside the view takes no buffer memory.
	if (r_useShadowCulling.GetBool() && R_CullLocalBox(tri->bounds, tr.viewDef->worldSpace.modelMatrix, 5,
													   tr.viewDef->frustum)) {
		return;
	}
	if (tri->shadowCache == nullptr) {
		R_CreatePrivateShadowCache(tri);
		if (tri->shadowCache == nullptr) {
			return;
		}
	}
	// Touch stops the program on a null pointer, so both caches are touched only after they are
	// known to exist.
	vertexCache.Touch(tri->shadowCache);
	if (r_useIndexBuffers.GetBool() && tri->indexCache == nullptr) {
		vertexCache.Alloc(tri->indexes, tri->numIndexes * static_cast<int>(sizeof(tri->indexes[0])), &tri->indexCache,
						  true);
	}
	if (tri->indexCache != nullptr) {
		vertexCache.Touch(tri->indexCache);
	}
	// The shadow takes the light's scissor as it stands now, so the scissor has to be narrowed
	// before this call. The inside-shadow flag is set without testing where the eye is.
	R_LinkLightSurf(&vLight->globalShadows, tri, nullptr, light, nullptr, vLight->scissorRect, true);
}
} // namespace

void R_AddLightSurfaces() {
	viewDef_t *view = tr.viewDef;
	// Holds the address of the pointer that leads to the current light, so removal needs no
	// previous node and the first light is no special case. Every path that keeps a light must
	// move link on itself.
	viewLight_t **link = &view->viewLights;
	while (*link != nullptr) {
		viewLight_t *vLight = *link;
		zxRenderLightLocal *light = vLight->lightDef;
		const zxMaterial *lightShader = light->lightShader;
		if (lightShader == nullptr) {
			common->Error("R_AddLightSurfaces: NULL lightShader");
		}

		if (!r_skipSuppress.GetBool()) {
			const int viewID = view->renderView.viewID;
			// One ID hides the light in a single view, the other shows it in a single view, and 0
			// turns either off. In view 2, suppressLightInViewID 2 drops the light, and so does
			// allowLightInViewID 1.
			if ((light->parms.suppressLightInViewID != 0 && light->parms.suppressLightInViewID == viewID) ||
				(light->parms.allowLightInViewID != 0 && light->parms.allowLightInViewID != viewID)) {
				RemoveViewLight(link, vLight);
				continue;
			}
		}

		float *lightRegs =
			static_cast<float *>(R_FrameAlloc(lightShader->GetNumRegisters() * static_cast<int>(sizeof(float))));
		vLight->shaderRegisters = lightRegs;
		// Written into the light's own parameters just before the evaluation that reads them, so
		// the value belongs to the latest view processed.
		light->parms.shaderParms[SHADERPARM_DISTANCE] =
			R_FastDistance((light->parms.origin - view->renderView.vieworg).LengthSqr());
		lightShader->EvaluateRegisters(lightRegs, light->parms.shaderParms, view, light->parms.referenceSound);

		// Fog and blend lights stay even when their colours are black; the colour test applies to
		// ordinary lights.
		if (!lightShader->IsFogLight() && !lightShader->IsBlendLight() && !LightAddsColour(lightShader, lightRegs)) {
			RemoveViewLight(link, vLight);
			continue;
		}

		if (r_useLightScissors.GetBool()) {
			const zxScreenRect lightRect = R_CalcLightScissorRectangle(vLight);
			vLight->scissorRect.Intersect(lightRect);
			if (r_showLightScissors.GetBool()) {
				R_ShowColoredScreenRect(vLight->scissorRect, light->index);
			}
		}

		// Soft-shadow sampling moves this view's copy only, so the light does not wander.
		if (r_lightSourceRadius.GetFloat() != 0.0f) {
			for (int i = 0; i < 3; i++) {
				// The random value 0..4095 maps to -1..1 and is scaled by the radius: with a
				// radius of 2, 0 moves an axis by -2 and 4095 by +2.
				vLight->globalLightOrigin[i] +=
					r_lightSourceRadius.GetFloat() * (2.0f * static_cast<float>(rand() & 4095) / 4095.0f - 1.0f);
			}
		}

		// Runs after both removals, so a dropped light costs no interactions in this view.
		view->renderWorld->CreateLightDefInteractions(light);
		tr.pc.c_viewLights++;

		if (lightShader->IsFogLight()) {
			srfTriangles_t *frustumTris = light->frustumTris;
			if (frustumTris->ambientCache == nullptr && !R_CreateAmbientCache(frustumTris, false)) {
				// Without its frustum vertices in a buffer, the fog light stays in the list but
				// gets no prelight shadow. The early continue skips the step at the bottom, so
				// link moves on here.
				link = &vLight->next;
				continue;
			}
			vertexCache.Touch(frustumTris->ambientCache);
		}

		if (light->parms.prelightModel != nullptr && r_useOptimizedShadows.GetBool()) {
			AddPrelightShadow(vLight, light);
		}
		link = &vLight->next;
	}
}

// [SECTION] Pruning the view's lights

namespace {
struct sortLight_t {
	viewLight_t *vLight;
	int screenArea;
};

// Ascending by area. Lights of equal area may come out in either order, as qsort is not stable.
int SortLightsByArea(const void *a, const void *b) {
	return static_cast<const sortLight_t *>(a)->screenArea - static_cast<const sortLight_t *>(b)->screenArea;
}

// An empty chain leaves the rectangle as it was, so callers need not test for null.
void UnionChain(zxScreenRect &rect, const drawSurf_t *surf) {
	for (; surf != nullptr; surf = surf->nextOnLight) {
		rect.Union(surf->scissorRect);
	}
}

void IntersectChain(drawSurf_t *surf, const zxScreenRect &rect) {
	for (; surf != nullptr; surf = surf->nextOnLight) {
		surf->scissorRect.Intersect(rect);
	}
}
} // namespace

// Works in three passes: it drops shadows from lights without interactions, trims scissors, then
// sorts. No light leaves the list; one that lights nothing can end up with an empty scissor
// instead.
void R_RemoveUnecessaryViewLights() {
	viewDef_t *view = tr.viewDef;
	int numViewLights = 0;
	for (viewLight_t *vLight = view->viewLights; vLight != nullptr; vLight = vLight->next) {
		numViewLights++;
		// A light that lights nothing needs no shadows either.
		if (vLight->localInteractions == nullptr && vLight->globalInteractions == nullptr &&
			vLight->translucentInteractions == nullptr) {
			vLight->localShadows = nullptr;
			vLight->globalShadows = nullptr;
		}
	}

	if (r_useShadowSurfaceScissor.GetBool()) {
		for (viewLight_t *vLight = view->viewLights; vLight != nullptr; vLight = vLight->next) {
			if (!vLight->lightShader->LightCastsShadows()) {
				continue;
			}
			// Shadows only matter where something lit stands.
			zxScreenRect surfRect;
			surfRect.Clear();
			// The rectangle grows step by step, and each shadow chain is cut by what it holds at
			// that moment, so the order matters. With global interactions at x 10..50, local at
			// 40..90 and translucent at 80..120, local shadows are cut to 10..50, global shadows
			// to 10..90 and the light to 10..120.
			UnionChain(surfRect, vLight->globalInteractions);
			IntersectChain(vLight->localShadows, surfRect);
			UnionChain(surfRect, vLight->localInteractions);
			IntersectChain(vLight->globalShadows, surfRect);
			UnionChain(surfRect, vLight->translucentInteractions);
			vLight->scissorRect.Intersect(surfRect);
		}
	}

	if (numViewLights > 1) {
		sortLight_t *sortLights =
			static_cast<sortLight_t *>(R_FrameAlloc(numViewLights * static_cast<int>(sizeof(sortLight_t))));
		int i = 0;
		for (viewLight_t *vLight = view->viewLights; vLight != nullptr; vLight = vLight->next, i++) {
			// Edges are inclusive, hence the added ones in the area: x 0..99 and y 0..49 give 100
			// x 50 = 5000.
			const zxScreenRect &r = vLight->scissorRect;
			sortLights[i].vLight = vLight;
			// A light cut to nothing has an inverted rectangle, whose product would be huge.
			sortLights[i].screenArea = r.IsEmpty() ? 0 : (r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1);
		}
		qsort(sortLights, static_cast<size_t>(numViewLights), sizeof(sortLight_t), SortLightsByArea);
		// Pushed smallest first, so the largest leads the list.
		view->viewLights = nullptr;
		for (i = 0; i < numViewLights; i++) {
			// Every next pointer is rewritten, so the old order leaves no trace. Areas sorted as
			// 20, 300 and 5000 end up in the list as 5000, 300 and 20.
			sortLights[i].vLight->next = view->viewLights;
			view->viewLights = sortLights[i].vLight;
		}
	}
}
