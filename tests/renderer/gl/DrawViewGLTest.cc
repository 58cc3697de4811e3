// The passes of a 3D view on a real OpenGL (a private Xvfb with Mesa, see
// tests/support/with-xvfb): the clip plane's notch in the depth fill, the light scale's
// quads on the frame, a program stage run by the driver, and our programs loaded by it.

// gtest and the standard headers before Xlib's macros.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/DeclManager.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/VertexCache.h"
#include "renderer/qgl.h"
#include "sys/Sys.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/renderer/TestView.h"
#include "tests/renderer/gl/RendererOnGL.h"
#include "tests/support/TestGL.h"
#include "tests/support/TestHost.h"

namespace {

// The stage's program file; the test loads the same texts itself as well.
const char *const programText = "!!ARBvp1.0\nOPTION ARB_position_invariant;\nMOV result.texcoord[0], vertex.texcoord[0];\nEND\n"
								"!!ARBfp1.0\nTEMP t;\nTEX t, fragment.texcoord[0], texture[0], 2D;\n"
								"MUL result.color, t, program.local[0];\nEND\n";

class DrawViewGLTest : public ::testing::Test {
protected:
	void SetUp() override {
		std::string error;
		ASSERT_TRUE(renderer.Start(zxDeclFiles{ { "materials/dv.mtr", "dv/perforated { { map _white alphaTest 0.5 } }\n"
												   "dv/program { {\n program gltest.vfp\n"
												   " fragmentParm 0 0.25, 0.5, 0.75, 1\n"
												   " fragmentMap 0 _white\n} }\n" },
											 { "glprogs/gltest.vfp", programText } },
								   error))
			<< error;
		RB_SetDefaultGLState();

		zxInitTestView(view, space);
		backEnd.viewDef = &view;
		backEnd.overBright = 1.0f;
	}

	void TearDown() override {
		backEnd.viewDef = nullptr;
		renderer.Stop();
	}

	// A quad over the whole window at depth 0 in the world space.
	drawSurf_t *ScreenQuad(const char *material) {
		return zxFillTestQuad(quad, declManager->FindMaterial(material, false), view, space, -1, -1, 1, 1);
	}

	void Paint(float r, float g, float b) {
		qglDisable(GL_SCISSOR_TEST);
		qglClearColor(r, g, b, 1);
		qglClear(GL_COLOR_BUFFER_BIT);
		qglEnable(GL_SCISSOR_TEST);
	}

	// The back buffer's pixel at (x, y) from the top left, as RGB.
	static std::vector<int> Pixel(int x, int y) {
		unsigned char p[4] = {};
		qglFinish();
		qglReadBuffer(GL_BACK);
		qglReadPixels(x, 479 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
		return { p[0], p[1], p[2] };
	}

	zxRendererOnGL renderer;
	viewDef_t view = {};
	viewEntity_t space = {};
	zxTestQuad quad;
};

TEST_F(DrawViewGLTest, DepthFillWithAClipPlaneKeepsDepthOnlyInFrontOfIt) {
	view.numClipPlanes = 1;
	view.clipPlanes[0] = zxPlane(1, 0, 0, 0); // the right half of the window is in front
	drawSurf_t *list[1] = { ScreenQuad("dv/perforated") };
	view.drawSurfs = list;
	view.numDrawSurfs = 1;
	Paint(0, 0, 1);
	RB_BeginDrawingView();
	RB_STD_FillDepthBuffer(list, 1);
	EXPECT_EQ(Pixel(100, 240), (std::vector<int>{ 0, 0, 255 })); // behind: nothing written
	EXPECT_EQ(Pixel(540, 240), (std::vector<int>{ 0, 0, 0 }));	  // in front: black depth
	// The material's pass tests for equal depth: it shows only where the fill wrote.
	ASSERT_NE(quad.surf.material->GetStage(0)->drawStateBits & GLS_DEPTHFUNC_EQUAL, 0);
	RB_STD_DrawShaderPasses(list, 1);
	EXPECT_EQ(Pixel(100, 240), (std::vector<int>{ 0, 0, 255 }));
	EXPECT_EQ(Pixel(540, 240), (std::vector<int>{ 255, 255, 255 }));
	EXPECT_EQ(Pixel(330, 100), (std::vector<int>{ 255, 255, 255 }));
	EXPECT_EQ(Pixel(310, 100), (std::vector<int>{ 0, 0, 255 }));
	EXPECT_EQ(qglGetError(), static_cast<GLenum>(GL_NO_ERROR));

	// Without the plane the whole quad fills and draws.
	view.numClipPlanes = 0;
	Paint(0, 0, 1);
	RB_BeginDrawingView();
	RB_STD_FillDepthBuffer(list, 1);
	RB_STD_DrawShaderPasses(list, 1);
	EXPECT_EQ(Pixel(100, 240), (std::vector<int>{ 255, 255, 255 }));
}

TEST_F(DrawViewGLTest, TheLightScaleBrightensTheFrame) {
	Paint(128.0f / 255, 128.0f / 255, 128.0f / 255);
	backEnd.overBright = 1200.0f / 999.0f;
	RB_BeginDrawingView();
	RB_STD_LightScale();
	for (int c : Pixel(320, 240)) {
		EXPECT_NEAR(c, 154, 1);
	}
	EXPECT_EQ(qglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The driver runs the stage's programs: the fragment program's colour is its image on unit
// 0 times its first local parameter.
TEST_F(DrawViewGLTest, AProgramStageRunsItsProgramsWithItsParametersAndImages) {
	if (!glConfig.ARBVertexProgramAvailable || !glConfig.ARBFragmentProgramAvailable) {
		GTEST_SKIP() << "no ARB programs in this driver";
	}
	drawSurf_t *list[1] = { ScreenQuad("dv/program") };
	const newShaderStage_t *ns = quad.surf.material->GetStage(0)->newStage;
	ASSERT_NE(ns, nullptr);
	const char *vp = "!!ARBvp1.0\nOPTION ARB_position_invariant;\nMOV result.texcoord[0], vertex.texcoord[0];\nEND\n";
	const char *fp = "!!ARBfp1.0\nTEMP t;\nTEX t, fragment.texcoord[0], texture[0], 2D;\n"
					 "MUL result.color, t, program.local[0];\nEND\n";
	qglBindProgramARB(GL_VERTEX_PROGRAM_ARB, ns->vertexProgram);
	qglProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(strlen(vp)), vp);
	qglBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, ns->fragmentProgram);
	qglProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(strlen(fp)), fp);
	ASSERT_EQ(qglGetError(), static_cast<GLenum>(GL_NO_ERROR));

	view.drawSurfs = list;
	view.numDrawSurfs = 1;
	Paint(1, 0, 0);
	RB_BeginDrawingView();
	RB_STD_FillDepthBuffer(list, 1);
	RB_STD_DrawShaderPasses(list, 1);
	const std::vector<int> got = Pixel(320, 240);
	const int expected[3] = { 64, 128, 191 };
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(got[i], expected[i], 1) << i;
	}
	EXPECT_FALSE(qglIsEnabled(GL_VERTEX_PROGRAM_ARB));
	EXPECT_FALSE(qglIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
	EXPECT_EQ(qglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Our programs under base/glprogs on the driver, with the gamma rewrite and without.
class ARBProgramGLTest : public ::testing::Test {
protected:
	void SetUp() override {
		zxDeclFiles files;
		for (const char *name : { "interaction.vfp", "bumpyEnvironment.vfp", "shadow.vp", "environment.vfp",
								  "arbVP_glasswarp.txt", "arbFP_glasswarp.txt" }) {
			files[std::string("glprogs/") + name] =
				zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/glprogs/" + name);
		}
		files["materials/ll.mtr"] = "ll/wall { bumpmap _flat diffusemap _white }\n"
								  "ll/light { { map _white red 0.5 green 0.25 blue 0 } }\n";
		std::string error;
		ASSERT_TRUE(renderer.Start(files, error)) << error;
		R_ResetARBPrograms(); // whatever materials of earlier tests added
	}

	void TearDown() override {
		r_gammaInShader.SetBool(true);
		renderer.Stop();
	}

	zxRendererOnGL renderer;
};

TEST_F(ARBProgramGLTest, OurProgramsLoadWithoutErrorWithAndWithoutGammaInShader) {
	TestCommon().Reset();
	R_ARB2_Init();
	EXPECT_EQ(TestCommon().printed, "ARB2 renderer: Available.\n");
	for (bool gamma : { true, false }) {
		SCOPED_TRACE(gamma);
		r_gammaInShader.SetBool(gamma);
		TestCommon().Reset();
		R_ReloadARBPrograms_f(zxCmdArgs());
		const std::string printed = TestCommon().printed;
		EXPECT_EQ(printed.find("----- R_ReloadARBPrograms -----\n"), 0u) << printed;
		EXPECT_EQ(printed.find("GL_PROGRAM_ERROR"), std::string::npos) << printed;
		EXPECT_TRUE(TestCommon().warnings.empty()) << printed;
		for (int i = 0; i < 9; i++) {
			EXPECT_TRUE(progs[i].loaded) << progs[i].name;
		}
	}
	EXPECT_EQ(qglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A quad lit by our interaction programs on the driver: Lambert's term of the flat normal
// map towards the light, times the diffuse and light colours.
class LightLoopGLTest : public ARBProgramGLTest {
protected:
	void SetUp() override {
		ARBProgramGLTest::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		GLint units = 0;
		qglGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, &units);
		glConfig.maxTextureImageUnits = units;
		R_ReloadARBPrograms_f(zxCmdArgs());
		ASSERT_TRUE(R_ARBProgramLoaded(VPROG_INTERACTION) && R_ARBProgramLoaded(FPROG_INTERACTION));
		RB_SetDefaultGLState();
		zxInitTestView(view, space);
		backEnd.viewDef = &view;
		backEnd.overBright = 1.0f;
		backEnd.lightScale = 1.0f;
		backEnd.depthFunc = GLS_DEPTHFUNC_EQUAL;

		// The wall over the whole window, facing the eye with its tangents along x and y.
		wall = zxFillTestQuad(quad, declManager->FindMaterial("ll/wall", false), view, space, -1, -1, 1, 1);
		for (zxDrawVert &v : quad.verts) {
			v.normal.Set(0, 0, 1);
			v.tangents[0].Set(1, 0, 0);
			v.tangents[1].Set(0, 1, 0);
		}
		quad.tri.ambientCache = vertexCache.AllocFrameTemp(quad.verts, sizeof(quad.verts));

		const zxMaterial *lightMaterial = declManager->FindMaterial("ll/light", false);
		lightRegs.assign(lightMaterial->GetNumRegisters() + 1, 0.0f);
		float parms[MAX_ENTITY_SHADER_PARMS] = { 1, 1, 1, 1 };
		lightMaterial->EvaluateRegisters(lightRegs.data(), parms, &view);
		light.lightShader = lightMaterial;
		light.shaderRegisters = lightRegs.data();
		light.falloffImage = globalImages->noFalloffImage;
		light.scissorRect = view.scissor;
		// Every projection plane constant: the middle of the light and falloff images.
		light.lightProject[0] = zxPlane(0, 0, 0, 0.5f);
		light.lightProject[1] = zxPlane(0, 0, 0, 0.5f);
		light.lightProject[2] = zxPlane(0, 0, 0, 1);
		light.lightProject[3] = zxPlane(0, 0, 0, 0.5f);
		light.globalInteractions = wall;
		view.viewLights = &light;
	}

	void TearDown() override {
		backEnd.viewDef = nullptr;
		backEnd.vLight = nullptr;
		ARBProgramGLTest::TearDown();
	}

	// Draws the view's depth and its lights on a black frame; the red of these pixels.
	std::vector<int> DrawAndRead(std::initializer_list<int> xs) {
		qglDisable(GL_SCISSOR_TEST);
		qglClearColor(0, 0, 0, 1);
		qglClear(GL_COLOR_BUFFER_BIT);
		qglEnable(GL_SCISSOR_TEST);
		backEnd.glState.forceGlState = true;
		RB_BeginDrawingView();
		drawSurf_t *list[1] = { wall };
		RB_STD_FillDepthBuffer(list, 1);
		RB_ARB2_DrawInteractions();
		qglFinish();
		qglReadBuffer(GL_BACK);
		std::vector<int> out;
		for (int x : xs) {
			unsigned char p[4] = {};
			qglReadPixels(x, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
			out.insert(out.end(), { p[0], p[1], p[2] });
		}
		return out;
	}

	viewDef_t view = {};
	viewEntity_t space = {};
	zxTestQuad quad;
	drawSurf_t *wall = nullptr;
	viewLight_t light = {};
	std::vector<float> lightRegs;
};

TEST_F(LightLoopGLTest, AFlatWallTurnedFromTheLightGetsLambertsTerm) {
	light.globalLightOrigin.Set(1000, 0, 1000); // 45 degrees off the normal, far away
	const std::vector<int> got = DrawAndRead({ 320 });
	// 0.5 × cos 45°, green at half of that.
	const double lambert = std::sqrt(0.5);
	EXPECT_NEAR(got[0], 255 * 0.5 * lambert, 3);
	EXPECT_NEAR(got[1], 255 * 0.25 * lambert, 3);
	EXPECT_NEAR(got[2], 0, 1);
	EXPECT_EQ(qglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A box of shadow around the left half of the lit wall: the stencil keeps that half dark in
// every way of drawing volumes, and the right half lit.
TEST_F(LightLoopGLTest, AShadowVolumeDarkensWhatItEnclosesInEveryStencilMode) {
	GLint stencilBits = 0;
	qglGetIntegerv(GL_STENCIL_BITS, &stencilBits);
	if (stencilBits < 8) {
		GTEST_SKIP() << "no stencil buffer";
	}
	glConfig.stencilBits = stencilBits;
	tr.stencilIncr = GL_INCR_WRAP_EXT;
	tr.stencilDecr = GL_DECR_WRAP_EXT;
	// The projection looks down -z as an eye does, so that faces wound outward face the eye.
	view.projectionMatrix[10] = -1;

	// The box x -1.5..0, y -1.5..1.5, z -0.5..0.5, each face wound outward under (c - a) x (b - a).
	shadowCache_t corners[8];
	for (int i = 0; i < 8; i++) {
		corners[i].xyz.Set(i & 1 ? 0.0f : -1.5f, i & 2 ? 1.5f : -1.5f, i & 4 ? 0.5f : -0.5f, 1.0f);
	}
	const int faces[6][4] = { { 1, 3, 2, 0 }, { 6, 7, 5, 4 }, { 4, 5, 1, 0 },
							  { 3, 7, 6, 2 }, { 2, 6, 4, 0 }, { 5, 7, 3, 1 } };
	glIndex_t indexes[36];
	for (int f = 0; f < 6; f++) {
		const int *q = faces[f];
		const int tris[6] = { q[0], q[1], q[2], q[0], q[2], q[3] };
		for (int i = 0; i < 6; i++) {
			indexes[f * 6 + i] = static_cast<glIndex_t>(tris[i]);
		}
	}
	srfTriangles_t box = {};
	box.numVerts = 8;
	box.indexes = indexes;
	box.numIndexes = box.numShadowIndexesNoFrontCaps = box.numShadowIndexesNoCaps = 36;
	box.shadowCache = vertexCache.AllocFrameTemp(corners, sizeof(corners));
	drawSurf_t volume = {};
	volume.geo = &box;
	volume.space = &space;
	volume.material = wall->material;
	volume.scissorRect = view.scissor;
	volume.dsFlags = DSF_VIEW_INSIDE_SHADOW;
	light.globalLightOrigin.Set(0, 0, 1000);
	light.viewInsideLight = true;
	light.globalShadows = &volume;

	const struct {
		bool separate, velmars, vertexProgram;
	} cases[] = {
		{ true, true, true }, { false, true, true }, { true, false, true }, { false, false, true },
		{ true, true, false }, // the corners are already where they are drawn
	};
	r_useExternalShadows.SetInteger(0);
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.separate << c.velmars << c.vertexProgram);
		r_useStencilOpSeparate.SetBool(c.separate);
		r_useVelmarsReverse.SetBool(c.velmars);
		r_useShadowVertexProgram.SetBool(c.vertexProgram);
		const std::vector<int> got = DrawAndRead({ 160, 480 });
		EXPECT_NEAR(got[0], 0, 1);
		EXPECT_NEAR(got[3], 127, 3);
		EXPECT_EQ(qglGetError(), static_cast<GLenum>(GL_NO_ERROR));
	}
	r_useExternalShadows.SetInteger(1);
	r_useStencilOpSeparate.SetBool(true);
	r_useVelmarsReverse.SetBool(true);
	r_useShadowVertexProgram.SetBool(true);
}

} // namespace
