// Material passes. Input: the text of one material declaration, parsed by the material class
// with the tables "sinTable", "cosTable" and "ramp" declared. The material then draws a
// one-quad surface of a 3D view through the shader passes, and lights it as both the
// surface's material and the view light's material through the split into interactions;
// OpenGL is the counting layer without a context. Blend bits OpenGL has no name for end
// as an error of the state cache, which is a correct answer; a crash is not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzMaterial.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "tests/renderer/TestView.h"
#include "tests/support/CountingQgl.h"
#include "tests/support/HeadlessRenderer.h"

namespace {

struct passesFixture_t {
	zxTestQuad quad;
	float skyCoords[12] = {};
	viewDef_t view = {};
	viewEntity_t space = {};
	zxRenderLightLocal lightDef = {};
	viewLight_t vLight = {};
};

// The renderer on the counting layer, once for the run.
passesFixture_t &Start() {
	static passesFixture_t *fixture = [] {
		FuzzWriteMaterialTables("_default { { map _default } }\n");
		declManagerLocal.Init();
		static zxCountingQgl qgl;
		qgl.ReplaceAll();
		qgl.keepLog = false;
		zxStartHeadlessRenderer(8);

		passesFixture_t *f = new passesFixture_t;
		zxInitTestView(f->view, f->space);
		f->view.floatTime = 12.5f;
		f->view.renderView.vieworg.Set(0.5f, 0.5f, 4.0f);
		f->space.weaponDepthHack = true;
		// The frame's vertex memory is never ended: the quad stays in it for the run.
		drawSurf_t &surf = *zxFillTestQuad(f->quad, tr.defaultMaterial, f->view, f->space, 0, 0, 1, 1);
		surf.dynamicTexCoords = vertexCache.AllocFrameTemp(f->skyCoords, sizeof(f->skyCoords));
		f->vLight.lightDef = &f->lightDef;
		f->vLight.globalLightOrigin.Set(0.5f, 0.5f, 2.0f);
		f->vLight.lightProject[0] = zxPlane(0.5f, 0, 0, 0.5f);
		f->vLight.lightProject[1] = zxPlane(0, 0.5f, 0, 0.5f);
		f->vLight.lightProject[2] = zxPlane(0, 0, 0, 1);
		f->vLight.lightProject[3] = zxPlane(0, 0, 0.25f, 0);
		atexit([] {
			tr.Shutdown();
			declManagerLocal.Shutdown();
			globalImages->Shutdown();
		});
		return f;
	}();
	return *fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	passesFixture_t &f = Start();
	// Images live for the whole run, so an input may name one with another cube-map state
	// than an earlier input did: that is an error of the parse, a correct answer.
	const zxMaterial *m = nullptr;
	try {
		m = FuzzReparseMaterial(std::string(reinterpret_cast<const char *>(data), size));
	} catch (const zxException &) {
		return 0;
	}

	std::vector<float> registers(static_cast<size_t>(m->GetNumRegisters()) + 1);
	float parms[MAX_ENTITY_SHADER_PARMS] = { 1, 0.5f, 0.25f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100 };
	m->EvaluateRegisters(registers.data(), parms, &f.view, nullptr);
	f.quad.surf.material = m;
	f.quad.surf.shaderRegisters = registers.data();
	f.vLight.lightShader = m;
	f.vLight.shaderRegisters = registers.data();
	f.vLight.falloffImage = m->LightFalloffImage() != nullptr ? m->LightFalloffImage() : globalImages->noFalloffImage;
	f.lightDef.parms.noSpecular = size % 2 != 0;

	backEnd.viewDef = &f.view;
	backEnd.vLight = &f.vLight;
	backEnd.lightScale = 2.0f;
	backEnd.overBright = 1.0f;
	backEnd.glState.forceGlState = true;
	try {
		backEnd.currentSpace = nullptr;
		RB_STD_T_RenderShaderPasses(&f.quad.surf);
		backEnd.currentSpace = nullptr;
		RB_CreateSingleDrawInteractions(&f.quad.surf, [](const drawInteraction_t *din) {
			// What an interaction program would read.
			volatile float sum = din->diffuseColor[0] + din->specularColor[3] + din->lightProjection[1][3] +
								 din->bumpMatrix[0][3] + din->localViewOrigin[2];
			(void)sum;
		});
	} catch (const zxException &) {
		// refused blend bits
	}
	backEnd.viewDef = nullptr;
	backEnd.vLight = nullptr;
	return 0;
}
