#ifndef NORV_TESTS_RENDERER_INTERACTIONTEST_H
#define NORV_TESTS_RENDERER_INTERACTIONTEST_H

// Interaction and view-light tests: the render-world fixture with lit materials, cube models
// wound as the engine's front faces, and a view flooded through the one-area world.

#include <string>
#include <vector>

#include "renderer/Material.h"
#include "renderer/ModelStatic.h"
#include "tests/renderer/WorldTest.h"
#include "tests/support/FloodView.h"

class zxInteractionTest : public zxWorldTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxWorldTest::Files();
		files["materials/interactiontest.mtr"] = "it/lit { diffusemap _white }\n"
												 "it/translucent { translucent diffusemap _white }\n"
												 "it/noSelf { noSelfShadow diffusemap _white }\n"
												 "it/noShadows { noShadows diffusemap _white }\n"
												 "it/spectrum { spectrum 2 diffusemap _white }\n"
												 "it/ambient { { map _white } }\n"
												 "it/colored { { map _white colored } }\n"
												 "it/fogLight { fogLight { map _white } }\n";
		return files;
	}

	void TearDown() override {
		for (zxRenderModelStatic *m : models) {
			delete m;
		}
		models.clear();
		tr.viewDef = nullptr;
		zxWorldTest::TearDown();
	}

	static const zxMaterial *M(const char *name) { return declManager->FindMaterial(name, false); }

	// A closed cube about centre of half size h, one surface, four vertices a face; each
	// face's plane (c - a) x (b - a) points out.
	static srfTriangles_t *CubeTris(const zxRenderModel &model, const zxVec3 &centre, float h) {
		srfTriangles_t *tri = model.AllocSurfaceTriangles(24, 36);
		int v = 0, n = 0;
		for (int axis = 0; axis < 3; axis++) {
			for (int sign = -1; sign <= 1; sign += 2) {
				zxVec3 normal = vec3_origin, u = vec3_origin, w = vec3_origin;
				normal[axis] = static_cast<float>(sign);
				u[(axis + (sign > 0 ? 1 : 2)) % 3] = 1.0f;
				w[(axis + (sign > 0 ? 2 : 1)) % 3] = 1.0f;
				const zxVec3 corners[4] = { normal - u - w, normal + u - w, normal + u + w, normal - u + w };
				for (int k = 0; k < 4; k++) {
					tri->verts[v + k].Clear();
					tri->verts[v + k].xyz = centre + corners[k] * h;
				}
				const int order[6] = { 0, 2, 1, 0, 3, 2 };
				for (int k = 0; k < 6; k++) {
					tri->indexes[n++] = v + order[k];
				}
				v += 4;
			}
		}
		tri->numVerts = 24;
		tri->numIndexes = 36;
		R_BoundTriSurf(tri);
		return tri;
	}

	// A model of one cube surface per material, all about centre.
	zxRenderModelStatic *CubeModel(const std::vector<const zxMaterial *> &materials, const zxVec3 &centre = vec3_origin,
								   float h = 8.0f) {
		zxRenderModelStatic *m = new zxRenderModelStatic;
		m->InitEmpty("it_cube");
		for (size_t i = 0; i < materials.size(); i++) {
			m->AddSurface(modelSurface_t{ static_cast<int>(i), materials[i], CubeTris(*m, centre, h) });
		}
		m->FinishSurfaces();
		models.push_back(m);
		return m;
	}

	qhandle_t AddEntity(zxRenderModel *model, const zxVec3 &origin = vec3_origin) {
		renderEntity_t re = {};
		re.hModel = model;
		re.origin = origin;
		re.axis.Identity();
		re.bounds = model->Bounds();
		for (int i = 0; i < 4; i++) {
			re.shaderParms[i] = 1.0f;
		}
		return world->AddEntityDef(&re);
	}

	zxRenderLightLocal *AddLight(const renderLight_t &rl) { return world->lightDefs[world->AddLightDef(&rl)]; }
	zxRenderEntityLocal *EntityDef(qhandle_t h) { return world->entityDefs[h]; }
	zxRenderLightLocal *LightDef(qhandle_t h) { return world->lightDefs[h]; }

	// A view from (-100, 0, 0) down +x unless told otherwise; it stays the current view.
	viewDef_t *View(const zxVec3 &origin = zxVec3(-100, 0, 0), int viewID = 0) {
		zxMat3 axis;
		axis.Identity();
		viewDef_t *view = FloodTestView(world, origin, axis);
		view->renderView.viewID = viewID;
		return view;
	}

	// What the view surfaces do for each visible entity: mark its surfaces drawn in this
	// view, then add the interactions of its lights that are in the view.
	static void AddVisibleInteractions(viewDef_t *view) {
		for (viewEntity_t *vEnt = view->viewEntitys; vEnt != nullptr; vEnt = vEnt->next) {
			zxRenderEntityLocal *def = vEnt->entityDef;
			if (def == nullptr) {
				continue;
			}
			if (!vEnt->scissorRect.IsEmpty()) {
				for (int s = 0; s < def->parms.hModel->NumSurfaces(); s++) {
					def->parms.hModel->Surface(s)->geometry->ambientViewCount = tr.viewCount;
				}
			}
			for (zxInteraction *inter = def->firstInteraction; inter != nullptr && !inter->IsEmpty();) {
				zxInteraction *next = inter->entityNext;
				if (inter->lightDef->viewCount == tr.viewCount) {
					inter->AddActiveInteraction();
				}
				inter = next;
			}
		}
	}

	static int ChainLength(const drawSurf_t *s) {
		int n = 0;
		for (; s != nullptr; s = s->nextOnLight) {
			n++;
		}
		return n;
	}

	static zxInteraction *Find(zxRenderEntityLocal *edef, zxRenderLightLocal *ldef) {
		for (zxInteraction *i = edef->firstInteraction; i != nullptr; i = i->entityNext) {
			if (i->lightDef == ldef) {
				return i;
			}
		}
		return nullptr;
	}

	std::vector<zxRenderModelStatic *> models;
};

#endif
