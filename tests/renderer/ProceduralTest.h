/*
 * Feeds the declaration manager one material text and hands tests the parts a procedural model is
 * built from. M and P look the declarations up by name, Entity makes a plain entity, and View
 * makes the one view the fixture owns and publishes it in tr.viewDef. A test has to call View
 * before it uses view, and TearDown takes the pointer out of tr again before the fixture and its
 * view are destroyed.
 */
#ifndef NORV_TESTS_RENDERER_PROCEDURALTEST_H
#define NORV_TESTS_RENDERER_PROCEDURALTEST_H

// The fixture of the procedural models and the deforms: materials, a beam chain, particle
// systems and a table of the tests' own, views made by hand, and entities at the origin.

#include <memory>
#include <string>

#include "framework/DeclManager.h"
#include "framework/DeclParticle.h"
#include "renderer/Material.h"
#include "renderer/ModelProcedural.h"
#include "tests/renderer/RendererTest.h"

class zxProceduralTest : public zxRendererTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		// The table, beams and particle systems sit in the same text as the materials. Tests count
		// on the numbers here: pt_once has 5 particles and one cycle, and the first stage of
		// pt_two has 6 particles.
		files["materials/procedural.mtr"] =
			"pt/a { { map _white } }\n"
			"pt/b { { map _white } }\n"
			"pt/q { { map _white } }\n"
			"pt/sprite { deform sprite { map _white } }\n"
			"pt/tube { deform tube { map _white } }\n"
			"pt/flare { deform flare 8 { map _white } }\n"
			"pt/expand { deform expand 2 { map _white } }\n"
			"pt/move { deform move 3 { map _white } }\n"
			"pt/turb { deform turbulent pt_wave 0.5 0.25 2 { map _white } }\n"
			"pt/eyeball { deform eyeBall { map _white } }\n"
			"pt/litExpand { deform expand 1 { blend diffusemap map _white } }\n"
			"pt/byArea { deform particle pt_two { map _white } }\n"
			"pt/perTri { deform particle2 pt_two { map _white } }\n"
			"table pt_wave { { 0, 1, 0, -1 } }\n"
			"beam pt/chain { numNodes 4 numBeams 2 pt/a { thickness 4 } pt/b { thickness 2 quadEndShader pt/q "
			"quadEndSize 10 } }\n"
			"beam pt/one { numNodes 1 numBeams 1 pt/a { thickness 4 } }\n"
			"beam pt/many { numNodes 3 numBeams 12 pt/a { thickness 4 } }\n"
			"particle pt_two {\n"
			"\t{ count 6 material pt/a time 1 bunching 1 cycles 0 size 2\n"
			"\t\tdistribution rect 4 4 4\n\t}\n"
			"\t{ count 4 material pt/b time 0.5 bunching 0.5 timeOffset 0.25 cycles 1 size 3\n"
			"\t\tdistribution sphere 8 8 8\n\t}\n"
			"}\n"
			"particle pt_once { { count 5 material pt/a time 1 bunching 0 cycles 1 size 2 fadeIn 0 fadeOut 0 } }\n";
		return files;
	}

	const zxMaterial *M(const char *name) { return declManager->FindMaterial(name, false); }
	static const zxDeclParticle *P(const char *name) {
		return static_cast<const zxDeclParticle *>(declManager->FindType(DECL_PARTICLE, name, false));
	}

	// A view from origin along the axis (forward, left, up) at the time; also the current view.
	viewDef_t *View(const zxVec3 &origin, const zxMat3 &axis = mat3_identity, int time = 0) {
		// The old view is destroyed here, so pointers from an earlier call are dead; the new one
		// starts zeroed.
		view.reset(new viewDef_t{});
		view->renderView.vieworg = origin;
		view->renderView.viewaxis = axis;
		view->renderView.time = time;
		// Milliseconds to seconds: 5300 gives 5.3.
		view->floatTime = time * 0.001f;
		for (int i = 0; i < 16; i++) {
			// Elements 0, 5, 10 and 15 are the diagonal, so this is the identity.
			view->worldSpace.modelMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
		}
		tr.viewDef = view.get();
		return view.get();
	}

	static renderEntity_t Entity() {
		renderEntity_t re = {};
		// A zeroed axis would squash the entity to a point.
		re.axis.Identity();
		return re;
	}

	void TearDown() override {
		tr.viewDef = nullptr;
		zxRendererTest::TearDown();
	}

	std::unique_ptr<viewDef_t> view;
};

#endif
