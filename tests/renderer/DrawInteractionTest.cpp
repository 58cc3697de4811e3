// A lit surface split into interactions, over the counting OpenGL without a context: real
// materials give the surface's bump, diffuse and specular stages and the light's stages;
// a recording callback keeps every interaction handed on. The light stage's texture matrix
// baked into the projection is compared with texgen_reference.py beside this file.

#include <algorithm>
#include <cmath>
#include <sstream>

#include "renderer/Material.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/RendererTest.h"
#include "tests/renderer/TestView.h"

namespace {

// Declaration text for the light and surface materials that the tests pick by name. The scrolled
// and sheared lights use offsets of 41.25 and -41.25, so offsets past 40 are covered in both
// directions.
const char *InteractionMaterials() {
	return "lights/one { { map lights/a } }\n"
		   "lights/two { { map lights/a rgb 0.5 } { if 0 map lights/c } { map lights/b red 1 green 0.25 blue 0 } }\n"
		   "lights/ambient { ambientLight { map lights/a } }\n"
		   "lights/scrolled { { map lights/a scale 2, 3 translate 41.25, -0.5 } }\n"
		   "lights/sheared { { map lights/a shear 0.5, -0.25 scroll -41.25, 0.125 } }\n"
		   "lights/centered { { map lights/a centerScale 4, 0.5 } }\n"
		   "inter/bd { bumpmap textures/b1 diffusemap textures/d1 }\n"
		   "inter/bdbd { bumpmap textures/b1 diffusemap textures/d1 bumpmap textures/b2 diffusemap textures/d2 }\n"
		   "inter/bds { bumpmap textures/b1 diffusemap textures/d1 specularmap textures/s1 }\n"
		   "inter/bdd { bumpmap textures/b1 diffusemap textures/d1 diffusemap textures/d2 }\n"
		   "inter/bdds { bumpmap textures/b1 diffusemap textures/d1 diffusemap textures/d2 specularmap textures/s1 }\n"
		   "inter/bdss { bumpmap textures/b1 diffusemap textures/d1 specularmap textures/s1 specularmap textures/s2 }\n"
		   "inter/cond { bumpmap textures/b1 { if 0 blend diffusemap map textures/d1 }\n"
		   "  { blend diffusemap map textures/d2 } { map textures/amb } }\n"
		   "inter/dark { bumpmap textures/b1 { blend diffusemap map textures/d1 rgb 0 } }\n"
		   "inter/colored { bumpmap textures/b1\n"
		   "  { blend diffusemap map textures/d1 red 0.5 green 2 blue 0.25 alpha 0.5 vertexColor }\n"
		   "  { blend specularmap map textures/s1 rgb 0.75 inverseVertexColor } }\n";
}

// Fixture that wires a view, a space, a light and a one-quad surface into the global backEnd.
// Light() chooses the light material and Run() the surface material, in either order, and Run()
// returns the interactions handed to the callback.
class DrawInteractionTest : public zxRendererTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		files["materials/interactions.mtr"] = InteractionMaterials();
		return files;
	}
	void SetUp() override {
		zxRendererTest::SetUp();
		recorded.clear();
		zxFillTestQuad(quad, M("_default"), view, space, 0, 0, 1, 1);
		view.renderView.vieworg.Set(4, 5, 6);
		backEnd.viewDef = &view;
		// With no current space the first surface counts as entering a new one, so its matrix is
		// loaded. A pointer kept from an earlier test could happen to equal the address of this
		// fixture's space.
		backEnd.currentSpace = nullptr;
		// Stage colours come out doubled in red, green and blue, which the expected colours below
		// include.
		backEnd.lightScale = 2.0f;
		// The space starts zeroed, so the diagonal is set to make an identity model matrix. Local
		// and world coordinates agree until a test copies in another matrix.
		space.modelMatrix[0] = space.modelMatrix[5] = space.modelMatrix[10] = space.modelMatrix[15] = 1.0f;
		space.modelViewMatrix[0] = 7.0f;
		vLight.lightDef = &lightDef;
		vLight.falloffImage = globalImages->noFalloffImage;
		// The light and view origins have different values on each axis, so a swapped or negated
		// axis shows up in the local origins.
		vLight.globalLightOrigin.Set(1, 2, 3);
		backEnd.vLight = &vLight;
		surf.geo = &quad.tri;
		surf.space = &space;
		Light("lights/one");
	}
	// viewDef and vLight point at members of this fixture, so they are cleared before those
	// members go away.
	void TearDown() override {
		backEnd.viewDef = nullptr;
		backEnd.vLight = nullptr;
		zxRendererTest::TearDown();
	}

	static const zxMaterial *M(const char *name) { return declManager->FindMaterial(name, false); }
	// Evaluates a material's registers with all entity parameters and the view zeroed, so the
	// result depends on the constants in the declaration. The vector is sized from the material's
	// own register count.
	static std::vector<float> Eval(const zxMaterial *m) {
		std::vector<float> regs(static_cast<size_t>(m->GetNumRegisters()));
		float parms[MAX_ENTITY_SHADER_PARMS] = {};
		viewDef_t at = {};
		m->EvaluateRegisters(regs.data(), parms, &at, nullptr);
		return regs;
	}
	// The light keeps only a pointer to its registers. Assigning lightRegs may move its buffer, so
	// the pointer is taken again after each evaluation.
	void Light(const char *name) {
		vLight.lightShader = M(name);
		lightRegs = Eval(vLight.lightShader);
		vLight.shaderRegisters = lightRegs.data();
	}
	// Evaluates the surface material, splits the surface against the current light and returns a
	// copy of what was recorded. Clearing the list first keeps results of an earlier run out.
	std::vector<drawInteraction_t> Run(const char *material) {
		surf.material = M(material);
		surfaceRegs = Eval(surf.material);
		surf.shaderRegisters = surfaceRegs.data();
		recorded.clear();
		// The callback captures nothing, so it reaches the list through a static member. It copies
		// the whole interaction, so the record does not depend on the pointer after the callback
		// returns.
		RB_CreateSingleDrawInteractions(&surf, [](const drawInteraction_t *din) { recorded.push_back(*din); });
		return recorded;
	}
	// The black image is recognised by identity and given a short name, so the expected lists can
	// tell a missing or suppressed stage from a null image.
	static std::string Name(const zxImage *image) {
		return image == nullptr ? "null" : image == globalImages->blackImage ? "black" : image->imgName.c_str();
	}
	// "bump diffuse specular" of each interaction.
	static std::vector<std::string> Images(const std::vector<drawInteraction_t> &list) {
		std::vector<std::string> out;
		for (const drawInteraction_t &d : list) {
			out.push_back(Name(d.bumpImage) + " " + Name(d.diffuseImage) + " " + Name(d.specularImage));
		}
		return out;
	}

	static std::vector<drawInteraction_t> recorded;
	zxTestQuad quad;
	viewDef_t view = {};
	viewEntity_t space = {};
	zxRenderLightLocal lightDef = {};
	viewLight_t vLight = {};
	drawSurf_t surf = {};
	// Storage behind the two shaderRegisters pointers; it has to live as long as the light and the
	// surface are used.
	std::vector<float> lightRegs, surfaceRegs;
};

std::vector<drawInteraction_t> DrawInteractionTest::recorded;

using strings = std::vector<std::string>;

// A second diffuse or specular stage hands on the interaction gathered so far and keeps the bump
// image. In inter/cond the stage with a false condition is passed over, and the plain map stage
// adds no interaction.
TEST_F(DrawInteractionTest, EachBumpStageStartsAnInteractionAndLaterStagesKeepTheRest) {
	const struct {
		const char *material;
		strings images;
	} cases[] = {
		{ "inter/bd", { "textures/b1 textures/d1 black" } },
		{ "inter/bdbd", { "textures/b1 textures/d1 black", "textures/b2 textures/d2 black" } },
		{ "inter/bds", { "textures/b1 textures/d1 textures/s1" } },
		{ "inter/bdd", { "textures/b1 textures/d1 black", "textures/b1 textures/d2 black" } },
		{ "inter/bdss", { "textures/b1 textures/d1 textures/s1", "textures/b1 textures/d1 textures/s2" } },
		// The black image handed on for the missing specular does not count as one set.
		{ "inter/bdds", { "textures/b1 textures/d1 black", "textures/b1 textures/d2 textures/s1" } },
		{ "inter/cond", { "textures/b1 textures/d2 black" } },
		{ "inter/dark", {} }, // nothing lit shows
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.material);
		const std::vector<drawInteraction_t> got = Run(c.material);
		EXPECT_EQ(Images(got), c.images);
		for (const drawInteraction_t &d : got) {
			EXPECT_EQ(d.surf, &surf);
			EXPECT_EQ(Name(d.lightImage), "lights/a");
			EXPECT_EQ(d.lightFalloffImage, globalImages->noFalloffImage);
		}
	}
}

TEST_F(DrawInteractionTest, StageColoursTakeTheLightColourScaledAndTheVertexColour) {
	const std::vector<drawInteraction_t> got = Run("inter/colored");
	ASSERT_EQ(got.size(), 1u);
	// Clamped to 0..1 first, then times the light (1, 1, 1, 1) times the light scale 2 in
	// red, green and blue.
	EXPECT_EQ(got[0].diffuseColor, zxVec4(1, 2, 0.5f, 0.5f));
	// 0.75 times the light scale 2 gives 1.5, while alpha is not scaled and stays 1.
	EXPECT_EQ(got[0].specularColor, zxVec4(1.5f, 1.5f, 1.5f, 1));
	EXPECT_EQ(got[0].vertexColor, SVC_INVERSE_MODULATE); // the last of the two stages
	EXPECT_EQ(got[0].ambientLight, 0);
	// Neither stage has a texture matrix, so the rows handed on are those of the identity.
	EXPECT_EQ(got[0].diffuseMatrix[0], zxVec4(1, 0, 0, 0));
	EXPECT_EQ(got[0].specularMatrix[1], zxVec4(0, 1, 0, 0));
}

// The light stages form the outer loop: both bump stages are handed on for lights/a, then both
// again for lights/b. The stage with the false condition is left out, which makes 2 x 2 = 4
// interactions.
TEST_F(DrawInteractionTest, EveryEnabledLightStageRepeatsEveryInteraction) {
	Light("lights/two");
	const std::vector<drawInteraction_t> got = Run("inter/bdbd");
	ASSERT_EQ(got.size(), 4u);
	const char *lights[4] = { "lights/a", "lights/a", "lights/b", "lights/b" };
	const char *bumps[4] = { "textures/b1", "textures/b2", "textures/b1", "textures/b2" };
	// The first light stage gives 0.5 x 2 = 1 in each colour; the last gives (1, 0.25, 0) x 2 =
	// (2, 0.5, 0). Alpha stays 1 in both.
	const zxVec4 colors[4] = { zxVec4(1, 1, 1, 1), zxVec4(1, 1, 1, 1), zxVec4(2, 0.5f, 0, 1), zxVec4(2, 0.5f, 0, 1) };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(Name(got[i].lightImage), lights[i]);
		EXPECT_EQ(Name(got[i].bumpImage), bumps[i]);
		EXPECT_EQ(got[i].diffuseColor, colors[i]);
	}
}

TEST_F(DrawInteractionTest, SpecularAndDiffuseGiveWayToTheLightAndTheSettings) {
	const struct {
		const char *light;
		bool noSpecular;
		const char *skip; // the setting set to 1, or none
		strings images;
	} cases[] = {
		{ "lights/one", false, nullptr, { "textures/b1 textures/d1 textures/s1" } },
		{ "lights/one", true, nullptr, { "textures/b1 textures/d1 black" } },
		{ "lights/ambient", false, nullptr, { "textures/b1 textures/d1 black" } },
		{ "lights/one", false, "r_skipSpecular", { "textures/b1 textures/d1 black" } },
		{ "lights/one", false, "r_skipDiffuse", { "textures/b1 black textures/s1" } },
		{ "lights/one", true, "r_skipDiffuse", {} }, // neither shows
		{ "lights/one", false, "r_skipBump", { "_flat textures/d1 textures/s1" } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.light << " " << c.noSpecular << " " << (c.skip ? c.skip : ""));
		Light(c.light);
		// Assigned in every round, so a true value from one case does not carry over into the
		// next.
		lightDef.parms.noSpecular = c.noSpecular;
		zxCVar *skip = c.skip ? cvarSystem->Find(c.skip) : nullptr;
		if (c.skip != nullptr) {
			ASSERT_NE(skip, nullptr);
			Set(*skip, "1");
		}
		const std::vector<drawInteraction_t> got = Run("inter/bds");
		EXPECT_EQ(Images(got), c.images);
		if (c.noSpecular && !got.empty()) {
			// Suppressed specular clears all four components, alpha included, besides swapping in
			// the black image.
			EXPECT_EQ(got[0].specularColor, zxVec4(0, 0, 0, 0));
		}
		// The setting is global, so it goes back to 0 before the next case runs.
		if (skip != nullptr) {
			skip->SetString("0");
		}
	}
}

TEST_F(DrawInteractionTest, TheSurfacesSpaceDepthHackAndScissorHoldAroundTheCallback) {
	// The model is turned a quarter round z and moved to (10, -5, 2).
	const float model[16] = { 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, -5, 2, 1 };
	memcpy(space.modelMatrix, model, sizeof(model));
	space.weaponDepthHack = true;
	vLight.lightProject[2] = zxPlane(0.001f, 0, 0.004f, 1);
	surf.scissorRect = backEnd.currentScissor;
	// The rectangle has to differ from the current scissor for the glScissor call expected below.
	surf.scissorRect.x2 = 50;
	// Static so that the callback, which captures nothing, can write to it; cleared because it
	// would outlive a repeated run of the test.
	static std::string during;
	during.clear();
	surf.material = M("inter/bd");
	surfaceRegs = Eval(surf.material);
	surf.shaderRegisters = surfaceRegs.data();
	qgl.Clear();
	RB_CreateSingleDrawInteractions(&surf, [](const drawInteraction_t *din) {
		recorded.push_back(*din);
		// Takes the names of the calls made since the Clear above, so it shows the state set up
		// before the callback and leaves out what is undone afterwards.
		during = zxCountingQgl::active->Names();
	});
	ASSERT_EQ(recorded.size(), 1u);
	EXPECT_EQ(during, "glLoadMatrixf glDepthRange glMatrixMode glLoadMatrixf glMatrixMode glScissor");
	EXPECT_EQ(qgl.Calls("glDepthRange").back().args, (std::vector<double>{ 0, 1 })); // left again
	EXPECT_EQ(backEnd.currentSpace, &space);
	EXPECT_TRUE(backEnd.currentScissor.Equals(surf.scissorRect));

	const drawInteraction_t &d = recorded[0];
	// Light (1, 2, 3) and view (4, 5, 6) less the origin, on the turned axes.
	EXPECT_EQ(d.localLightOrigin, zxVec4(7, 9, 1, 0));
	// View less origin is (-6, 10, 4). The model's x axis is (0, 1, 0) and its y axis (-1, 0, 0),
	// so the local values are 10, 6 and 4. The light's (-9, 7, 1) becomes (7, 9, 1) the same way.
	EXPECT_EQ(d.localViewOrigin, zxVec4(10, 6, 4, 1));
	// The normal (0.001, 0, 0.004) turns into (0, -0.001, 0.004). The distance gains the normal
	// times the origin: 1 + 0.01 + 0.008 = 1.018.
	EXPECT_TRUE(d.lightProjection[2].Compare(zxVec4(0, -0.001f, 0.004f, 1.018f), 1e-6f));

	// The same space again loads no matrix; without a vertex cache or with the setting
	// nothing is done at all.
	space.weaponDepthHack = false;
	qgl.Clear();
	recorded.clear();
	RB_CreateSingleDrawInteractions(&surf, [](const drawInteraction_t *din) { recorded.push_back(*din); });
	EXPECT_EQ(recorded.size(), 1u);
	// This count needs the depth hack switched off as well, since entering it loads a matrix of
	// its own.
	EXPECT_EQ(qgl.Count("glLoadMatrixf"), 0);
	Set(r_skipInteractions, "1");
	EXPECT_TRUE(Run("inter/bd").empty());
	// Set back before the next check, which would otherwise come out empty because of the setting
	// and not the absent cache.
	Set(r_skipInteractions, "0");
	vertCache_t *cached = quad.tri.ambientCache;
	quad.tri.ambientCache = nullptr;
	EXPECT_TRUE(Run("inter/bd").empty());
	quad.tri.ambientCache = cached;
}

// The python reference computes the baked planes from the formulas; the light stages'
// matrices cover scale, shear, scroll beyond 40 and centred scale.
TEST_F(DrawInteractionTest, ALightStagesTextureMatrixIsBakedIntoTheSAndTPlanes) {
	const float model[16] = { 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, -5, 2, 1 };
	memcpy(space.modelMatrix, model, sizeof(model));
	vLight.lightProject[0] = zxPlane(0.01f, 0.002f, 0, 0.5f);
	vLight.lightProject[1] = zxPlane(0, 0.02f, 0.003f, 0.25f);
	vLight.lightProject[2] = zxPlane(0.001f, 0, 0.004f, 1);
	vLight.lightProject[3] = zxPlane(0, 0, 0.05f, 0.1f);

	const char *lights[] = { "lights/scrolled", "lights/sheared", "lights/centered" };
	std::vector<zxVec4> baked;
	// One command line collects the arguments of all three lights, so the script runs once, after
	// the loop.
	std::string cmd = "python3 " NORV_SOURCE_ROOT "tests/renderer/texgen_reference.py";
	for (const char *light : lights) {
		Light(light);
		const std::vector<drawInteraction_t> got = Run("inter/bd");
		ASSERT_EQ(got.size(), 1u) << light;
		baked.insert(baked.end(), got[0].lightProjection, got[0].lightProjection + 4);

		std::ostringstream args;
		// Nine significant digits are enough to carry a float through text without changing it.
		args.precision(9);
		for (const zxPlane &p : vLight.lightProject) {
			args << p[0] << "," << p[1] << "," << p[2] << "," << p[3] << ",";
		}
		for (float m : model) {
			args << m << ",";
		}
		const textureStage_t &ts = vLight.lightShader->GetStage(0)->texture;
		ASSERT_TRUE(ts.hasMatrix) << light;
		for (int i = 0; i < 6; i++) {
			// The matrix holds register indices, not values, read row by row: i = 4 is
			// matrix[1][1]. The registers belong to the light chosen in this round, so they are
			// read before the next Light() call.
			args << lightRegs[ts.matrix[i / 3][i % 3]] << (i < 5 ? "," : "");
		}
		cmd += " " + args.str();
	}
	// Starts non-zero, so the check below fails unless the command reports success.
	int status = -1;
	const std::string out = RunCommand(cmd, &status);
	ASSERT_EQ(status, 0) << out;
	std::istringstream in(out);
	for (size_t i = 0; i < baked.size(); i++) {
		zxVec4 expected;
		// The script prints four numbers per plane in the order the planes were baked; output that
		// ends early stops the test here. Entry 5 is plane 1 of the second light.
		ASSERT_TRUE(in >> expected.x >> expected.y >> expected.z >> expected.w) << out;
		SCOPED_TRACE(testing::Message() << lights[i / 4] << " plane " << i % 4);
		for (int k = 0; k < 4; k++) {
			// The tolerance is absolute up to a magnitude of 1 and relative above it: an expected
			// 40 allows a difference of 0.0004.
			EXPECT_NEAR(baked[i][k], expected[k], 1e-5 * std::max(1.0f, std::fabs(expected[k]))) << k;
		}
	}
}

} // namespace
