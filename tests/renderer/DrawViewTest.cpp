// The passes of a 3D view over the counting OpenGL: the depth fill and what it leaves out,
// the light scale and its over-bright quads, the texture-coordinate set-up of every texgen
// with its undo, and the view-level switches.

#include <cmath>
#include <limits>

#include "tests/renderer/DrawViewTest.h"

namespace {

// Each material picks out one branch of the passes. A stage under "if 0" is switched off, alpha 0
// makes an alpha-tested stage cover nothing, and the offsets 2 and 3 multiply the default -600
// units to the -1200 and -1800 checked below.
const char *const drawViewMaterials =
	"dv/opaque { { map _white } }\n"
	"dv/translucent { translucent { map _white } }\n"
	"dv/off { { if 0 map _white } }\n"
	"dv/empty { }\n"
	"dv/perforated { { map _white alphaTest 0.5 } }\n"
	"dv/perforatedClear { { map _white alphaTest 0.5 alpha 0 } }\n"
	"dv/perforatedUntried { { if 0 map _white alphaTest 0.5 } { map _white } }\n"
	"dv/offset { polygonOffset 2 { map _white } }\n"
	"dv/mirror { mirror { map _white } }\n"
	"dv/light { { map _white rgb 600 } }\n"
	"dv/dim { { map _white rgb 0.5 } }\n"
	"dv/stage { { map _white privatePolygonOffset 3 } }\n"
	"dv/bumpy { { blend bumpmap map _flat } { map _white } }\n";

// Base of all the fixtures here, so they share these materials. The pass under test is called
// directly on hand-made surfaces, without a front end.
class DepthFillTest : public zxDrawViewTest {
protected:
	const char *Materials() const override { return drawViewMaterials; }

	// The draws of a depth fill over these surfaces.
	int FillDraws(std::vector<drawSurf_t *> surfs) {
		// Clearing first means that counts and float arrays read after this call belong to this
		// one fill, even when a test fills several times.
		ClearLogs();
		RB_STD_FillDepthBuffer(surfs.data(), static_cast<int>(surfs.size()));
		return qgl.Count("glDrawElements");
	}
};

TEST_F(DepthFillTest, A2DViewClearsNoDepthAndFillsNone) {
	// A view without entities is treated as 2D. The depth test is then switched off, and the
	// stencil call that marks a depth fill must be missing.
	view.viewEntitys = nullptr;
	drawSurf_t *list[1] = { Quad("dv/opaque") };
	view.drawSurfs = list;
	view.numDrawSurfs = 1;
	ClearLogs();
	RB_STD_DrawView();
	EXPECT_EQ(qgl.Count("glDrawElements"), 1); // the material pass only
	EXPECT_EQ(qgl.Count("glClear"), 0);
	EXPECT_EQ(CountWith("glStencilFunc", { GL_ALWAYS, 1, 255 }), 0);
	EXPECT_EQ(CountWith("glDisable", { GL_DEPTH_TEST }), 1);
}

TEST_F(DepthFillTest, SurfacesThatCoverNothingWriteNoDepth) {
	struct {
		const char *material;
		bool emptied, uncached;
		int draws;
	} cases[] = { { "dv/opaque", false, false, 1 },	   { "dv/translucent", false, false, 0 },
				  { "dv/off", false, false, 0 },	   { "dv/empty", false, false, 0 },
				  { "dv/opaque", true, false, 0 },	   { "dv/opaque", false, true, 0 },
				  { "dv/perforatedClear", false, false, 0 } };
	for (const auto &c : cases) {
		drawSurf_t *s = Quad(c.material);
		// Quad() appends to the deque, so back() is the quad that owns s, and changing its
		// triangles changes what the fill sees. A deque keeps references to older quads valid when
		// more are appended.
		zxTestQuad &q = quads.back();
		if (c.emptied) {
			q.tri.numIndexes = 0;
		}
		if (c.uncached) {
			q.tri.ambientCache = nullptr;
		}
		// Drops text printed by earlier cases, so that Printed() below holds the warning of this
		// case alone.
		TestCommon().Reset();
		EXPECT_EQ(FillDraws({ s }), c.draws) << c.material << c.emptied << c.uncached;
		EXPECT_EQ(Printed(), c.uncached ? "RB_T_FillDepthBuffer: !tri->ambientCache\n" : "") << c.material;
	}
	// The fill's own state: less-than depth, stencil 1 everywhere it draws, the base offset.
	EXPECT_EQ(CountWith("glStencilFunc", { GL_ALWAYS, 1, 255 }), 1);
	// The log still holds only the last case, dv/perforatedClear, which draws nothing. So this
	// state is set once for the fill, whether or not a surface gets drawn.
	EXPECT_EQ(CountWith("glPolygonOffset", { 0, -600 }), 1);
}

TEST_F(DepthFillTest, OpaqueSurfacesDrawBlackWithTheWhiteImage) {
	drawSurf_t *s = Quad("dv/opaque");
	ASSERT_EQ(FillDraws({ s }), 1);
	const std::vector<floatCall_t> colors = Floats("glColor4fv");
	ASSERT_EQ(colors.size(), 1u);
	// Both sides are turned into vectors because comparing the raw arrays would compare their
	// addresses.
	EXPECT_EQ(std::vector<float>(colors[0].v, colors[0].v + 4), (std::vector<float>{ 0, 0, 0, 1 }));
	EXPECT_EQ(backEnd.glState.tmu[0].current2DMap, globalImages->whiteImage->texnum);
	EXPECT_EQ(qgl.Calls("glDepthFunc").at(0).args[0], GL_LEQUAL); // the depth test of the fill
}

TEST_F(DepthFillTest, PerforatedSurfacesDrawTheirAlphaTestedStagesOrElseSolid) {
	drawSurf_t *tested = Quad("dv/perforated");
	ASSERT_EQ(FillDraws({ tested }), 1);
	EXPECT_EQ(qgl.Calls("glAlphaFunc").at(0).args, (std::vector<double>{ GL_GREATER, 0.5 }));
	EXPECT_EQ(Floats("glColor4fv").at(0).v[3], 1.0f);
	EXPECT_EQ(CountWith("glEnable", { GL_ALPHA_TEST }), 1);
	// Both positions are indexes into the same log, so a larger one means a later call: the alpha
	// test has to stay on until the stage has been drawn.
	EXPECT_GT(LastOf("glDisable", GL_ALPHA_TEST), LastOf("glDrawElements"));

	// Its only alpha-tested stage is off: nothing was tried, the surface is drawn solid.
	drawSurf_t *untried = Quad("dv/perforatedUntried");
	// Guards the premise. If the material were opaque, the fill would go straight to the solid
	// draw and the checks below would pass without testing the fallback.
	ASSERT_EQ(M("dv/perforatedUntried")->Coverage(), MC_PERFORATED);
	ASSERT_EQ(FillDraws({ untried }), 1);
	EXPECT_EQ(qgl.Count("glAlphaFunc"), 0);
	EXPECT_EQ(backEnd.glState.tmu[0].current2DMap, globalImages->whiteImage->texnum);
	EXPECT_LT(LastOf("glDisable", GL_ALPHA_TEST), LastOf("glDrawElements")); // off before the solid draw
}

TEST_F(DepthFillTest, PolygonOffsetMaterialsUseTheUnitsTimesTheirOffset) {
	drawSurf_t *s = Quad("dv/offset");
	ASSERT_EQ(FillDraws({ s }), 1);
	// -600 units times the material's 2 is -1200. The factor is passed on as it is: further down
	// 1.5 stays 1.5 while -10 units become -20.
	EXPECT_EQ(CountWith("glPolygonOffset", { 0, -1200 }), 1);
	EXPECT_EQ(CountWith("glEnable", { GL_POLYGON_OFFSET_FILL }), 1);
	EXPECT_EQ(CountWith("glDisable", { GL_POLYGON_OFFSET_FILL }), 1);
	Set(r_offsetfactor, "1.5");
	Set(r_offsetunits, "-10");
	// The same surface is filled again without being rebuilt, so both settings must be read at
	// fill time.
	FillDraws({ s });
	EXPECT_EQ(CountWith("glPolygonOffset", { 1.5, -20 }), 1);
}

TEST_F(DepthFillTest, SubviewSurfacesMultiplyByTheInverseOverBright) {
	// Set by hand, as no light is present. The surface is darkened by 999 / 1200 = 0.8325, which
	// cancels the later light-scale pass: 0.8325 * 1.2012 = 1.
	backEnd.overBright = 1200.0f / 999.0f;
	drawSurf_t *s = Quad("dv/mirror");
	ASSERT_EQ(M("dv/mirror")->GetSort(), SS_SUBVIEW);
	ASSERT_EQ(FillDraws({ s }), 1);
	const floatCall_t c = Floats("glColor4fv").at(0);
	for (int i = 0; i < 3; i++) {
		EXPECT_FLOAT_EQ(c.v[i], 999.0f / 1200.0f);
	}
	EXPECT_EQ(c.v[3], 1.0f);
	// Source times destination colour plus nothing: what is already in the frame buffer gets
	// multiplied by the colour above rather than replaced.
	EXPECT_EQ(CountWith("glBlendFunc", { GL_DST_COLOR, GL_ZERO }), 1);
	// The fill's own state is back for the next surface.
	const std::vector<qglCall_t> &calls = qgl.Log();
	ASSERT_STREQ(calls.back().name, "glBlendFunc");
	EXPECT_EQ(calls.back().args, (std::vector<double>{ GL_ONE, GL_ZERO }));
}

TEST_F(DepthFillTest, AClipPlaneNotchesUnit1WithThePlaneInModelSpace) {
	view.numClipPlanes = 1;
	view.clipPlanes[0] = zxPlane(1, 0, 0, -2); // keeps x > 2
	space.modelMatrix[12] = 5;                 // the model's origin at x = 5
	drawSurf_t *s = Quad("dv/opaque");
	ASSERT_EQ(FillDraws({ s }), 1);
	const std::vector<floatCall_t> planes = Floats("glTexGenfv");
	ASSERT_EQ(planes.size(), 1u);
	EXPECT_EQ(planes[0].args, (std::vector<double>{ GL_S, GL_OBJECT_PLANE }));
	// x_world = x_model + 5: the plane in model space is x + 3, and the notch adds 0.5.
	EXPECT_EQ(std::vector<float>(planes[0].v, planes[0].v + 4), (std::vector<float>{ 1, 0, 0, 3.5f }));
	EXPECT_EQ(CountWith("glBindTexture", { GL_TEXTURE_2D, static_cast<double>(globalImages->alphaNotchImage->texnum) }), 1);
	// S is generated from the plane, so the S given here has no effect and T stays at 0.5. A
	// vertex lying on the plane gets S = 0.5, and S grows by 1 for each unit on the kept side.
	EXPECT_EQ(CountWith("glTexCoord2f", { 1, 0.5 }), 1);
	EXPECT_EQ(CountWith("glEnable", { GL_TEXTURE_GEN_S }), 1);
	EXPECT_EQ(CountWith("glDisable", { GL_TEXTURE_GEN_S }), 1);
	EXPECT_EQ(qgl.Calls("glActiveTextureARB").back().args[0], GL_TEXTURE0_ARB);
	// The tracked unit must agree with the one OpenGL was last told, or later binds would go to
	// the wrong unit.
	EXPECT_EQ(backEnd.glState.currenttmu, 0);

	// A second surface in the same space keeps the plane.
	drawSurf_t *t = Quad("dv/opaque");
	ASSERT_EQ(FillDraws({ s, t }), 2);
	// FillDraws cleared the log, so this one plane belongs to the new fill, which covers both
	// surfaces: it is sent when the space changes, not for each surface.
	EXPECT_EQ(Floats("glTexGenfv").size(), 1u);
}

// [SECTION] Light scale

class LightScaleTest : public DepthFillTest {
protected:
	void SetUp() override {
		DepthFillTest::SetUp();
		lit = Quad("dv/opaque");
		light.lightShader = M("dv/light");
		lightRegs = quads.back().regs; // replaced below
		lightRegs.assign(M("dv/light")->GetNumRegisters() + 1, 0.0f);
		// The four listed parameters are 1 and the remaining ones are zero-initialised.
		float parms[MAX_ENTITY_SHADER_PARMS] = { 1, 1, 1, 1 };
		M("dv/light")->EvaluateRegisters(lightRegs.data(), parms, &view);
		// The light keeps a bare pointer into the vector, so lightRegs must not be resized from
		// here on. In return, a value written to the vector later reaches the light without a new
		// evaluation.
		light.shaderRegisters = lightRegs.data();
		light.localInteractions = lit;
		view.viewLights = &light;
	}

	// The colours of the light-scale quads.
	std::vector<double> Quads() {
		// Runs the pass alone with whatever overBright is set, and returns the first colour
		// component of each quad in drawing order. An empty result means that the pass drew
		// nothing.
		ClearLogs();
		RB_STD_LightScale();
		std::vector<double> f;
		for (const qglCall_t &c : qgl.Calls("glColor3f")) {
			f.push_back(c.args[0]);
		}
		// One colour for each quad, so the length of the result is also the number of quads.
		EXPECT_EQ(static_cast<int>(f.size()), qgl.Count("glBegin"));
		return f;
	}

	// The light stage's colour register, for values no expression text would give.
	float &StageColor() { return lightRegs[M("dv/light")->GetStage(0)->color.registers[0]]; }

	drawSurf_t *lit = nullptr;
	viewLight_t light = {};
	std::vector<float> lightRegs;
};

TEST_F(LightScaleTest, ALightAbove999ScalesDownAndTheRestIsOneQuad) {
	Set(r_lightScale, "2");
	RB_DetermineLightScale();
	// The light's 600 times the scale of 2 gives 1200, over the limit of 999. The scale drops to 2
	// * 999 / 1200 = 1.665, which puts this light at 600 * 1.665 = 999, and overBright keeps the
	// lost factor of 1.2012.
	EXPECT_FLOAT_EQ(backEnd.pc.maxLightValue, 1200.0f);
	EXPECT_FLOAT_EQ(backEnd.lightScale, 2.0f * 999.0f / 1200.0f);
	EXPECT_FLOAT_EQ(backEnd.overBright, 1200.0f / 999.0f);
	const std::vector<double> f = Quads();
	ASSERT_EQ(f.size(), 1u);
	EXPECT_NEAR(f[0], 0.6006, 1e-4);
	// This blend adds source times destination twice, so a quad of colour f multiplies the picture
	// by 2f. A factor of 1.2012 therefore needs f = 0.6006.
	EXPECT_EQ(qgl.Calls("glBlendFunc").at(0).args, (std::vector<double>{ GL_DST_COLOR, GL_SRC_COLOR }));
	EXPECT_EQ(CountWith("glOrtho", { 0, 1, 0, 1, -1, 1 }), 1);
	EXPECT_EQ(qgl.Count("glPushMatrix"), 1);
	EXPECT_EQ(qgl.Count("glPopMatrix"), 1);
	EXPECT_EQ(CountWith("glDisable", { GL_STENCIL_TEST }), 1);
	EXPECT_EQ(CountWith("glEnable", { GL_DEPTH_TEST }), 1);
	EXPECT_EQ(qgl.Calls("glMatrixMode").back().args[0], GL_MODELVIEW);

	// The setting turns the pass off; a light without surfaces does not count.
	Set(r_skipLightScale, "1");
	// overBright is still 1.2012 here, so the missing quad is due to the setting alone.
	EXPECT_TRUE(Quads().empty());
	light.localInteractions = nullptr;
	RB_DetermineLightScale();
	EXPECT_EQ(backEnd.pc.maxLightValue, 1.0f);
	EXPECT_EQ(backEnd.overBright, 1.0f);
	EXPECT_EQ(backEnd.lightScale, 2.0f);
	// With the pass allowed again it still draws nothing, because overBright is now 1 and there is
	// nothing to make up for.
	Set(r_skipLightScale, "0");
	EXPECT_TRUE(Quads().empty());
}

TEST_F(LightScaleTest, FactorsAboveTwoDoubleFirst) {
	// One quad can at most double, since its colour stops at 1. For 3, the first quad doubles and
	// leaves 1.5, which is a colour of 0.75; for 4, two full doublings do it.
	backEnd.overBright = 3;
	EXPECT_EQ(Quads(), (std::vector<double>{ 1, 0.75 }));
	backEnd.overBright = 4;
	EXPECT_EQ(Quads(), (std::vector<double>{ 1, 1 }));
}

TEST_F(LightScaleTest, HugeInfiniteAndNaNLightsEnd) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// Each full quad halves what is left, and the largest float is just under 2 to the power 128,
	// so 130 quads are enough for any finite value. Infinity never gets smaller by halving, so the
	// bound also checks that the loop stops by other means.
	for (float value : { 1e8f, 123456789.0f, 3e38f, std::numeric_limits<float>::max(), inf, -inf, nan }) {
		StageColor() = value;
		RB_DetermineLightScale();
		const std::vector<double> f = Quads();
		EXPECT_LE(f.size(), 130u) << value;
		for (double x : f) {
			EXPECT_LE(x, 1.0) << value;
		}
		// A comparison with NaN is false and minus infinity lies below the starting maximum of 1,
		// so neither can raise the maximum and overBright stays 1.
		if (std::isnan(value) || value < 0) {
			EXPECT_TRUE(f.empty()) << value; // no light above 1 was seen
		}
	}
	// Here the factor is set directly, without RB_DetermineLightScale, so the pass itself has to
	// cope with values that the light loop would not hand it.
	for (float overBright : { nan, -5.0f, inf }) {
		backEnd.overBright = overBright;
		EXPECT_LE(Quads().size(), 130u) << overBright;
	}
}

TEST_F(LightScaleTest, TheFrameEndPrintsTheMaximum) {
	Set(r_showLightScale, "1");
	RB_DetermineLightScale();
	// The frame is opened before the output is reset, so that only text printed by EndFrame is
	// searched. The maximum found above must survive until then.
	tr.BeginFrame(640, 480);
	TestCommon().Reset();
	tr.EndFrame(nullptr, nullptr);
	EXPECT_NE(Printed().find("lightScale: 1200.000000\n"), std::string::npos) << Printed();
}

// [SECTION] Stage texturing

class StageTexturingTest : public DepthFillTest {
protected:
	void SetUp() override {
		DepthFillTest::SetUp();
		// The program texgens need these flags. They are global, so TearDown clears them again and
		// tests of other fixtures do not inherit them.
		glConfig.ARBVertexProgramAvailable = glConfig.ARBFragmentProgramAvailable = true;
	}
	void TearDown() override {
		glConfig.ARBVertexProgramAvailable = glConfig.ARBFragmentProgramAvailable = false;
		DepthFillTest::TearDown();
	}

	// A stage of the material with the texgen, set up and undone.
	void Run(const char *material, texgen_t texgen, bool matrix = false) {
		surf = Quad(material);
		// Works on a copy, so the texgen and matrix flag set below do not change the shared
		// material. The last stage is taken so that dv/bumpy gives its plain colour stage and not
		// the bump map.
		stage = *M(material)->GetStage(M(material)->GetNumStages() - 1);
		stage.texture.texgen = texgen;
		stage.texture.hasMatrix = matrix;
		zxDrawVert *ac = static_cast<zxDrawVert *>(vertexCache.Position(quads.back().tri.ambientCache));
		ClearLogs();
		RB_PrepareStageTexturing(&stage, surf, ac);
		// The set-up log is copied out because the next ClearLogs() wipes it. After Run,
		// "prepared" holds the set-up and qgl's own log holds only the undo.
		prepared = qgl.Log();
		preparedFloats = floats;
		ClearLogs();
		RB_FinishStageTexturing(&stage, surf, ac);
	}

	static int In(const std::vector<qglCall_t> &calls, const char *name, const std::vector<double> &lead) {
		int n = 0;
		for (const qglCall_t &c : calls) {
			// Each match adds 1. The size check comes first, so std::equal never reads past the
			// end of a call with fewer arguments than asked for.
			n += strcmp(c.name, name) == 0 && c.args.size() >= lead.size() && std::equal(lead.begin(), lead.end(), c.args.begin());
		}
		return n;
	}
	int Prepared(const char *name, const std::vector<double> &lead) const { return In(prepared, name, lead); }
	// The same with every argument, the pointers' addresses too.
	int PreparedPointer(const char *name, const std::vector<double> &args) const {
		int n = 0;
		for (const qglCall_t &c : prepared) {
			n += strcmp(c.name, name) == 0 && c.args == args;
		}
		return n;
	}
	int Finished(const char *name, const std::vector<double> &lead) const { return In(qgl.Log(), name, lead); }

	drawSurf_t *surf = nullptr;
	shaderStage_t stage = {};
	std::vector<qglCall_t> prepared;
	std::vector<floatCall_t> preparedFloats;
};

TEST_F(StageTexturingTest, CubeTexgensTakeThreeCoordinatesAndGiveThemBack) {
	for (texgen_t tg : { TG_DIFFUSE_CUBE, TG_SKYBOX_CUBE, TG_WOBBLESKY_CUBE }) {
		Run("dv/opaque", tg);
		// Looked up after Run, which makes a new quad each time. The log stores arguments as
		// doubles, which hold addresses below 2 to the power 53 exactly, so they can be compared
		// for equality.
		const double base = reinterpret_cast<uintptr_t>(vertexCache.Position(quads.back().tri.ambientCache));
		const double sky = reinterpret_cast<uintptr_t>(vertexCache.Position(surf->dynamicTexCoords));
		std::vector<qglCall_t> set;
		for (const qglCall_t &c : prepared) {
			if (strcmp(c.name, "glTexCoordPointer") == 0) {
				set.push_back(c);
			}
		}
		ASSERT_EQ(set.size(), 1u) << tg;
		if (tg == TG_DIFFUSE_CUBE) {
			// From the normals, at 20 in each cached vertex.
			EXPECT_EQ(set[0].args, (std::vector<double>{ 3, GL_FLOAT, sizeof(zxDrawVert), base + 20 }));
		} else {
			EXPECT_EQ(set[0].args, (std::vector<double>{ 3, GL_FLOAT, 0, sky }));
		}
		const std::vector<qglCall_t> back = qgl.Calls("glTexCoordPointer");
		ASSERT_EQ(back.size(), 1u) << tg;
		// Back to two floats at byte 12, right behind the three position floats. Two floats of 4
		// bytes end at 20, where the normals start.
		EXPECT_EQ(back[0].args, (std::vector<double>{ 2, GL_FLOAT, sizeof(zxDrawVert), base + 12 }));
	}
	Run("dv/opaque", TG_EXPLICIT);
	EXPECT_TRUE(prepared.empty());
	EXPECT_TRUE(qgl.Log().empty());
}

TEST_F(StageTexturingTest, ScreenPlanesComeFromTheModelViewProjection) {
	for (int i = 0; i < 16; i++) {
		// Distinct values from 1 to 16 make a swapped row or column show up.
		space.modelViewMatrix[i] = static_cast<float>(i + 1);
		view.projectionMatrix[i] = (i % 5 == 0) ? 2.0f : 0.0f;
	}
	// Column 2, row 3 of the projection. It mixes z into w, so the Q plane is more than a doubled
	// model-view row: its first element is 3 * -1 + 4 * 2 = 5.
	view.projectionMatrix[11] = -1;
	Run("dv/opaque", TG_SCREEN);
	float mvp[16];
	myGlMultMatrix(space.modelViewMatrix, view.projectionMatrix, mvp);
	ASSERT_EQ(preparedFloats.size(), 3u);
	const GLenum coords[3] = { GL_S, GL_T, GL_Q };
	// The x, y and w rows. Q carries w, so the division by Q gives the screen position; z is not
	// needed, which is why R must stay off.
	const int rows[3] = { 0, 1, 3 };
	for (int k = 0; k < 3; k++) {
		EXPECT_EQ(preparedFloats[k].args, (std::vector<double>{ static_cast<double>(coords[k]), GL_OBJECT_PLANE }));
		for (int j = 0; j < 4; j++) {
			// The matrices are stored by columns, so the elements of one row lie 4 apart.
			EXPECT_EQ(preparedFloats[k].v[j], mvp[rows[k] + 4 * j]) << k << " " << j;
		}
	}
	for (GLenum g : { GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_Q }) {
		EXPECT_EQ(Prepared("glEnable", { static_cast<double>(g) }), 1);
		EXPECT_EQ(Finished("glDisable", { static_cast<double>(g) }), 1);
	}
	EXPECT_EQ(Prepared("glEnable", { GL_TEXTURE_GEN_R }), 0);
}

TEST_F(StageTexturingTest, GlassWarpRunsItsProgramOverBothScratchImages) {
	Run("dv/opaque", TG_GLASSWARP, true);
	EXPECT_EQ(Prepared("glBindProgramARB", { GL_FRAGMENT_PROGRAM_ARB, FPROG_GLASSWARP }), 1);
	EXPECT_EQ(Prepared("glEnable", { GL_FRAGMENT_PROGRAM_ARB }), 1);
	// Unit 2 the scratch image, unit 1 the second one with the screen planes, then unit 0.
	std::vector<std::string> order;
	// Turns the three kinds of call into one list of labels, since counts alone would not show
	// which image went to which unit.
	for (const qglCall_t &c : prepared) {
		if (strcmp(c.name, "glActiveTextureARB") == 0) {
			order.push_back("unit" + std::to_string(static_cast<int>(c.args[0]) - GL_TEXTURE0_ARB));
		} else if (strcmp(c.name, "glBindTexture") == 0) {
			order.push_back(c.args[1] == globalImages->scratchImage->texnum	   ? "scratch"
							: c.args[1] == globalImages->scratchImage2->texnum ? "scratch2"
																			   : "other");
		} else if (strcmp(c.name, "glTexGenfv") == 0) {
			order.push_back("plane");
		}
	}
	EXPECT_EQ(order, (std::vector<std::string>{ "unit2", "scratch", "unit1", "scratch2", "plane", "plane", "plane", "unit0" }));
	EXPECT_EQ(Finished("glDisable", { GL_FRAGMENT_PROGRAM_ARB }), 1);
	EXPECT_EQ(Finished("glDisable", { GL_TEXTURE_GEN_Q }), 1);
	EXPECT_EQ(qgl.Calls("glActiveTextureARB").back().args[0], GL_TEXTURE0_ARB);
	// Unit 1's texture matrix is the identity again, and so is unit 0's.
	EXPECT_EQ(Finished("glLoadIdentity", {}), 2);
	EXPECT_EQ(backEnd.glState.currenttmu, 0);
}

TEST_F(StageTexturingTest, ReflectionsRunTheEnvironmentProgramsWithOrWithoutBumps) {
	struct {
		const char *material;
		int vertexProgram, fragmentProgram;
		// Also serves as the expected number of calls below: true compares equal to one call and
		// false to none.
		bool tangents;
	} cases[] = { { "dv/opaque", VPROG_ENVIRONMENT, FPROG_ENVIRONMENT, false },
				  { "dv/bumpy", VPROG_BUMPY_ENVIRONMENT, FPROG_BUMPY_ENVIRONMENT, true } };
	for (const auto &c : cases) {
		Run(c.material, TG_REFLECT_CUBE);
		const double base = reinterpret_cast<uintptr_t>(vertexCache.Position(quads.back().tri.ambientCache));
		EXPECT_EQ(PreparedPointer("glNormalPointer", { GL_FLOAT, sizeof(zxDrawVert), base + 20 }), 1) << c.material;
		EXPECT_EQ(Prepared("glEnableClientState", { GL_NORMAL_ARRAY }), 1);
		EXPECT_EQ(Prepared("glBindProgramARB", { GL_VERTEX_PROGRAM_ARB, static_cast<double>(c.vertexProgram) }), 1);
		EXPECT_EQ(Prepared("glBindProgramARB", { GL_FRAGMENT_PROGRAM_ARB, static_cast<double>(c.fragmentProgram) }), 1);
		EXPECT_EQ(Prepared("glEnable", { GL_VERTEX_PROGRAM_ARB }), 1);
		EXPECT_EQ(Prepared("glEnable", { GL_FRAGMENT_PROGRAM_ARB }), 1);
		// The normal takes 12 bytes from 20, so the two tangent vectors follow at 32 and 44.
		// Without bumps neither array may be set, enabled or disabled.
		for (int a : { 9, 10 }) {
			EXPECT_EQ(PreparedPointer("glVertexAttribPointerARB", { static_cast<double>(a), 3, GL_FLOAT, 0,
																	 sizeof(zxDrawVert), base + (a == 9 ? 32 : 44) }),
					  c.tangents);
			EXPECT_EQ(Prepared("glEnableVertexAttribArrayARB", { static_cast<double>(a) }), c.tangents);
			EXPECT_EQ(Finished("glDisableVertexAttribArrayARB", { static_cast<double>(a) }), c.tangents);
		}
		EXPECT_EQ(Prepared("glActiveTextureARB", { GL_TEXTURE1_ARB }), c.tangents); // the bump image
		EXPECT_EQ(Finished("glActiveTextureARB", { GL_TEXTURE1_ARB }), c.tangents);
		EXPECT_EQ(Finished("glDisableClientState", { GL_NORMAL_ARRAY }), 1);
		EXPECT_EQ(Finished("glDisable", { GL_VERTEX_PROGRAM_ARB }), 1);
		EXPECT_EQ(Finished("glDisable", { GL_FRAGMENT_PROGRAM_ARB }), 1);
		EXPECT_EQ(Finished("glBindProgramARB", { GL_VERTEX_PROGRAM_ARB, 0 }), 1);
		EXPECT_EQ(backEnd.glState.currenttmu, 0);
	}
}

TEST_F(StageTexturingTest, ProgramTexgensWithoutTheProgramsTouchNothing) {
	// The vertex program flag stays on, so lacking one of the two is enough. The undo has to make
	// the same decision as the set-up, or it would switch off state that was never switched on.
	glConfig.ARBFragmentProgramAvailable = false;
	for (texgen_t tg : { TG_GLASSWARP, TG_REFLECT_CUBE }) {
		Run("dv/bumpy", tg);
		EXPECT_TRUE(prepared.empty()) << tg;
		EXPECT_TRUE(qgl.Log().empty()) << tg;
	}
}

TEST_F(StageTexturingTest, PrivatePolygonOffsetAndTheMatrixAreUndone) {
	Run("dv/stage", TG_EXPLICIT, true);
	// The base of -600 units times the stage's own 3.
	EXPECT_EQ(Prepared("glPolygonOffset", { 0, -1800 }), 1);
	EXPECT_EQ(Prepared("glEnable", { GL_POLYGON_OFFSET_FILL }), 1);
	EXPECT_EQ(Prepared("glMatrixMode", { GL_TEXTURE }), 1);
	EXPECT_EQ(Finished("glDisable", { GL_POLYGON_OFFSET_FILL }), 1);
	EXPECT_EQ(Finished("glLoadIdentity", {}), 1);
	// A material that offsets itself keeps the offset on for its other stages.
	M("dv/stage")->SetMaterialFlag(MF_POLYGONOFFSET);
	Run("dv/stage", TG_EXPLICIT);
	// The flag sits on the shared material. Run has already recorded everything, so it is cleared
	// before the checks.
	M("dv/stage")->ClearMaterialFlag(MF_POLYGONOFFSET);
	EXPECT_EQ(Finished("glDisable", { GL_POLYGON_OFFSET_FILL }), 0);
	EXPECT_EQ(Finished("glLoadIdentity", {}), 0);
}

// [SECTION] The view's switches

class DrawViewTest : public DepthFillTest {
protected:
	// A draw-view command of the view holding one opaque quad.
	drawSurfsCommand_t OneQuadCommand() {
		// The array is a member because the view keeps a pointer to it after this method returns.
		// The command in turn points at the fixture's view, so changes a test makes to the view
		// afterwards still count.
		list[0] = Quad("dv/opaque");
		view.drawSurfs = list;
		view.numDrawSurfs = 1;
		drawSurfsCommand_t cmd = {};
		cmd.commandId = RC_DRAW_VIEW;
		cmd.viewDef = &view;
		return cmd;
	}
	drawSurf_t *list[1] = {};
};

TEST_F(DrawViewTest, SkipRenderLeaves3DViewsAlone) {
	drawSurfsCommand_t cmd = OneQuadCommand();
	Set(r_skipRender, "1");
	ClearLogs();
	RB_DrawView(&cmd);
	EXPECT_TRUE(qgl.Log().empty());
	EXPECT_EQ(backEnd.pc.c_surfaces, 0);
	view.viewEntitys = nullptr; // 2D still draws
	RB_DrawView(&cmd);
	EXPECT_EQ(qgl.Count("glDrawElements"), 1);
	EXPECT_EQ(backEnd.pc.c_surfaces, 1);
	Set(r_skipRender, "0");
	view.viewEntitys = &space;
	ClearLogs();
	RB_DrawView(&cmd);
	EXPECT_EQ(qgl.Count("glDrawElements"), 2); // depth and material pass
	// The counter runs on over the calls: 1 from the 2D view plus 1 here. A surface counts once
	// for its view although two passes draw it.
	EXPECT_EQ(backEnd.pc.c_surfaces, 2);
}

TEST_F(DrawViewTest, ANewViewForgetsTheCopiedFrameAndAnEmptyOneDrawsNothing) {
	drawSurfsCommand_t cmd = {};
	cmd.commandId = RC_DRAW_VIEW;
	cmd.viewDef = &view;
	backEnd.currentRenderCopied = true;
	ClearLogs();
	RB_DrawView(&cmd);
	// The flag is reset even when the view has no surfaces. Otherwise a copy made for an earlier
	// view could be taken for the current picture.
	EXPECT_FALSE(backEnd.currentRenderCopied);
	EXPECT_EQ(backEnd.viewDef, &view);
	EXPECT_TRUE(qgl.Log().empty());
}

TEST_F(DrawViewTest, SkipRenderContextDrawsWithTheContextReleased) {
	drawSurfsCommand_t cmd = OneQuadCommand();
	Set(r_skipRenderContext, "1");
	ClearLogs();
	RB_DrawView(&cmd);
	// Drawn (into nothing) and then the default state set again on the context.
	EXPECT_EQ(qgl.Count("glDrawElements"), 2);
	const std::string names = qgl.Names();
	// Both are positions in one string of call names, so the larger one belongs to the later call.
	EXPECT_GT(names.rfind("glClearDepth"), names.rfind("glDrawElements"));
}

TEST_F(DrawViewTest, LockedSurfacesDrawTheLockedViewWithThisFramesSurfaces) {
	// Copied before the quad is added, so the locked view has no surface list of its own. Copying
	// it over the view as a whole would lose this frame's list, which the checks below look for.
	viewDef_t locked = view;
	locked.renderView.vieworg.Set(10, 20, 30);
	locked.viewport.x2 = 99;
	locked.worldSpace.modelViewMatrix[12] = 7;
	tr.lockSurfacesRealViewDef = locked;
	drawSurfsCommand_t cmd = OneQuadCommand();
	view.floatTime = 4;
	space.modelMatrix[13] = 2;
	tr.primaryView = &view;
	Set(r_lockSurfaces, "1");
	ClearLogs();
	RB_DrawView(&cmd);
	// tr is global and the view belongs to this fixture, so the pointer is taken back before the
	// view goes away.
	tr.primaryView = nullptr;
	EXPECT_EQ(view.renderView.vieworg, zxVec3(10, 20, 30));
	EXPECT_EQ(view.viewport.x2, 99);
	EXPECT_EQ(view.floatTime, 4);
	EXPECT_EQ(view.drawSurfs, list);
	EXPECT_EQ(view.viewEntitys, &space);
	// The entity's model-view matrix from its model matrix and the locked world view.
	EXPECT_EQ(space.modelViewMatrix[12], 7);
	// The model's move of 2 along y and the locked view's 7 along x both end up in one matrix, so
	// neither source has replaced the other.
	EXPECT_EQ(space.modelViewMatrix[13], 2);
	// x2 is inclusive, so the width is 99 - 0 + 1 = 100.
	EXPECT_EQ(qgl.Calls("glViewport").at(0).args, (std::vector<double>{ 0, 0, 100, 480 }));
}

// The order of the passes of a lit 3D view.
class DrawViewOrderTest : public LightScaleTest {};

TEST_F(DrawViewOrderTest, DepthThenShadowsOffThenLightScaleThenMaterials) {
	drawSurf_t *list[1] = { lit };
	view.drawSurfs = list;
	view.numDrawSurfs = 1;
	ClearLogs();
	// SetUp left overBright at 1, so the light-scale quad expected below appears only if the view
	// works out the light scale itself, from the light of 600.
	RB_STD_DrawView();
	const std::vector<qglCall_t> &calls = qgl.Log();
	auto first = [&](const char *name, const std::vector<double> &lead, int from) {
		for (int i = from; i < static_cast<int>(calls.size()); i++) {
			if (strcmp(calls[i].name, name) == 0 && calls[i].args.size() >= lead.size() &&
				std::equal(lead.begin(), lead.end(), calls[i].args.begin())) {
				return i;
			}
		}
		return -1;
	};
	const int clear = first("glClear", { GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT }, 0);
	const int fillStencil = first("glStencilFunc", { GL_ALWAYS, 1, 255 }, clear);
	const int fill = first("glDrawElements", {}, fillStencil);
	// The value 128 tells this call from the fill's 1. GL_ALWAYS lets each pixel pass whatever the
	// stencil holds, so surfaces drawn from here on are not cut by shadows.
	const int shadowsOff = first("glStencilFunc", { GL_ALWAYS, 128, 255 }, fill);
	const int scale = first("glBegin", { GL_QUADS }, shadowsOff);
	const int material = first("glDrawElements", {}, scale);
	EXPECT_GE(clear, 0);
	EXPECT_GT(fillStencil, clear);
	EXPECT_GT(fill, fillStencil);
	EXPECT_GT(shadowsOff, fill);
	EXPECT_GT(scale, shadowsOff);
	EXPECT_GT(material, scale);
	// One draw for the depth fill and one for the material pass, although the surface is also in
	// the light's list.
	EXPECT_EQ(qgl.Count("glDrawElements"), 2);
	EXPECT_EQ(qgl.Count("glBegin"), 1);
}

} // namespace
