// The material passes of a view over the counting OpenGL: what a 2D view draws and what it
// leaves alone, the stages that are skipped, post-process surfaces, program and
// vertex-colour stages, the surface walkers with their spaces, depth hacks and scissors,
// texture matrices and cinematic stages.

#include <climits>
#include <cstring>

#include "tests/renderer/DrawViewTest.h"
#include "tests/renderer/GuiTestSupport.h"
#include "renderer/MegaTexture.h"

namespace {

// Each test runs the back end's pass functions on small hand-made surfaces, then checks the OpenGL
// calls logged by the counting qgl and the state left in backEnd. The early tests drive whole
// frames or fill a viewDef_t on their own stack, which backEnd.viewDef points at only until the
// test ends. The later ones share a fixture whose Pass helper clears the logs, runs
// RB_STD_DrawShaderPasses and counts the draws, so each count covers one call. Many checks compare
// the positions of calls in the log, because state must be set before a draw and undone after it.
class ShaderPassesTest : public zxGuiTest {};

TEST_F(ShaderPassesTest, A2DViewDrawsOnlyItsMaterialPasses) {
	Frame([&] {
		tr.DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, M("pass/two"));
	});
	// Two stages, each drawing the picture's quad as two triangles, so six indexes per draw.
	EXPECT_EQ(Draws(), (std::vector<int>{ 6, 6 }));
	for (const qglCall_t &c : qgl.Calls("glClear")) {
		EXPECT_EQ(c.args[0], GL_COLOR_BUFFER_BIT); // the set-buffer clear only
	}
	EXPECT_EQ(qgl.Count("glClearStencil"), 0);
	// Several capabilities may be disabled during the frame, so it is enough that one of these
	// calls names the depth test.
	bool depthOff = false;
	for (const qglCall_t &c : qgl.Calls("glDisable")) {
		depthOff |= c.args[0] == GL_DEPTH_TEST;
	}
	EXPECT_TRUE(depthOff);
	// The second stage adds: its blend reached OpenGL between the draws.
	const std::vector<qglCall_t> blends = qgl.Calls("glBlendFunc");
	ASSERT_FALSE(blends.empty());
	EXPECT_EQ(blends.back().args, (std::vector<double>{ GL_ONE, GL_ONE }));
	EXPECT_EQ(backEnd.pc.c_drawElements, 2); // counted for the next statistics
	EXPECT_EQ(backEnd.pc.c_drawIndexes, 12);
}

TEST_F(ShaderPassesTest, StagesThatCannotShowAreSkipped) {
	Frame([&] {
		tr.DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, M("pass/skips"));
	});
	// Exactly one stage survives, and it draws the whole quad.
	EXPECT_EQ(Draws(), std::vector<int>{ 6 });
}

TEST_F(ShaderPassesTest, PostProcessSurfacesCopyTheFrameUnlessSkipped) {
	viewDef_t view = {};
	// The bounds are inclusive: 0 to 639 and 0 to 479 give the 640 x 480 copy counted below.
	view.viewport.x2 = 639;
	view.viewport.y2 = 479;
	viewEntity_t space = {};
	srfTriangles_t tri = {};
	drawSurf_t surf = {};
	surf.geo = &tri;
	surf.space = &space;
	surf.material = M("gui/post");
	surf.shaderRegisters = M("gui/post")->ConstantRegisters();
	drawSurf_t *list[1] = { &surf };
	backEnd.viewDef = &view;

	Set(r_skipPostProcess, "1");
	qgl.Clear();
	// The result is the number of surfaces handled. Zero with an empty log shows that the pass
	// gave up before touching OpenGL.
	EXPECT_EQ(RB_STD_DrawShaderPasses(list, 1), 0);
	EXPECT_TRUE(qgl.Log().empty());

	Set(r_skipPostProcess, "0");
	EXPECT_EQ(RB_STD_DrawShaderPasses(list, 1), 1);
	// The viewport, 640 x 480, lands at the corner of a power-of-two texture: one copy of
	// the whole of it (the edge copies beside it are one texel wide).
	int frameCopies = 0;
	for (const qglCall_t &c : qgl.Calls("glCopyTexSubImage2D")) {
		// Arguments 2 and 3 are the offset in the texture, 6 and 7 the width and height. The
		// comparison adds 1 for a match and 0 otherwise.
		frameCopies += c.args[2] == 0 && c.args[3] == 0 && c.args[6] == 640 && c.args[7] == 480;
	}
	EXPECT_EQ(frameCopies, 1);
	EXPECT_TRUE(backEnd.currentRenderCopied);
	// The view lives on this stack frame, so the global must not keep pointing at it.
	backEnd.viewDef = nullptr;
}

TEST_F(ShaderPassesTest, TheWalkersLoadEachNewSpaceWithItsDepthHackAndScissor) {
	viewDef_t view = {};
	view.viewport.x1 = 10;
	view.viewport.y1 = 20;
	view.projectionMatrix[14] = 2.0f;
	backEnd.viewDef = &view;
	// The current scissor starts equal to that of the first surface, so the first surface needs no
	// glScissor call.
	backEnd.currentScissor.x1 = 0;
	backEnd.currentScissor.y1 = 0;
	backEnd.currentScissor.x2 = 99;
	backEnd.currentScissor.y2 = 99;

	viewEntity_t plain = {}, weapon = {};
	weapon.weaponDepthHack = true;
	drawSurf_t a = {}, b = {}, c = {};
	a.space = &plain;
	b.space = &plain;
	c.space = &weapon;
	a.scissorRect = backEnd.currentScissor;
	b.scissorRect = a.scissorRect;
	c.scissorRect = a.scissorRect;
	// Only c differs from its predecessor, in both space and scissor, so it alone should trigger
	// the depth hack and a new scissor.
	c.scissorRect.x1 = 5;
	// The chain visits the surfaces in the same order as the list, so both walkers can be held to
	// the same expectations.
	a.nextOnLight = &b;
	b.nextOnLight = &c;
	drawSurf_t *list[3] = { &a, &b, &c };

	// The callback captures nothing, so it can reach this vector only because it is static. Being
	// static, it also has to be emptied by hand.
	static std::vector<std::string> seen;
	seen.clear();
	auto note = [](const drawSurf_t *) {
		seen.push_back(zxCountingQgl::active->Names());
		// Clearing after each surface makes every entry hold just the calls made since the
		// previous one. What is left in the log after the walk is the walker's own clean-up.
		zxCountingQgl::active->Clear();
	};
	for (int pass = 0; pass < 2; pass++) {
		qgl.Clear();
		seen.clear();
		if (pass == 0) {
			RB_RenderDrawSurfListWithFunction(list, 3, note);
		} else {
			// The first walk ended on c's scissor. Without this reset the second walk would begin
			// with an extra glScissor.
			backEnd.currentScissor = a.scissorRect;
			RB_RenderDrawSurfChainWithFunction(&a, note);
		}
		ASSERT_EQ(seen.size(), 3u);
		EXPECT_EQ(seen[0], "glLoadMatrixf");
		EXPECT_EQ(seen[1], ""); // same space, same scissor
		// In order: the model-view matrix, the narrowed depth range, the projection matrix loaded
		// between two mode switches, then the scissor.
		EXPECT_EQ(seen[2], "glLoadMatrixf glDepthRange glMatrixMode glLoadMatrixf glMatrixMode glScissor");
		EXPECT_EQ(qgl.Names(), "glDepthRange glMatrixMode glLoadMatrixf glMatrixMode"); // left again
		EXPECT_EQ(backEnd.currentSpace, &weapon);
	}
	backEnd.currentScissor = a.scissorRect;
	qgl.Clear();
	RB_SetSurfaceScissor(&c);
	// The rectangle is relative to the viewport and inclusive: x is 10 + 5 = 15, y is 20 + 0 = 20,
	// the width is 99 + 1 - 5 = 95 and the height 99 + 1 - 0 = 100.
	EXPECT_EQ(qgl.Calls("glScissor")[0].args, (std::vector<double>{ 15, 20, 95, 100 }));
	backEnd.viewDef = nullptr;
}

// Scrolls beyond 40 in either direction lose their whole part and keep their sign: 41.25 becomes
// 0.25 and -41.25 becomes -0.25. Exactly 40 and -40 are still within the limit and pass through
// unchanged, as does 3.
TEST_F(ShaderPassesTest, TextureMatricesKeepOnlyTheFractionOfFarScrolls) {
	float regs[8] = { 2, 0.5f, 41.25f, -41.25f, 40, -40, 3, 0 };
	textureStage_t ts = {};
	struct {
		int sReg, tReg;
		float s, t;
	} cases[] = { { 2, 3, 0.25f, -0.25f }, { 4, 5, 40, -40 }, { 6, 7, 3, 0 } };
	for (const auto &c : cases) {
		// The stage matrix holds register indexes, not values: register 0 is the s scale 2,
		// register 1 the t scale 0.5, and register 7 supplies the zeros. The third column picks
		// the scroll.
		ts.matrix[0][0] = 0;
		ts.matrix[0][1] = 7;
		ts.matrix[0][2] = c.sReg;
		ts.matrix[1][0] = 7;
		ts.matrix[1][1] = 1;
		ts.matrix[1][2] = c.tReg;
		float m[16];
		RB_GetShaderTextureMatrix(regs, &ts, m);
		// OpenGL matrices are stored by column, so the scales land in elements 0 and 5 and the
		// scroll in 12 and 13.
		const float expected[16] = { 2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, c.s, c.t, 0, 1 };
		for (int i = 0; i < 16; i++) {
			EXPECT_EQ(m[i], expected[i]) << c.sReg << " element " << i;
		}
	}
	qgl.Clear();
	RB_LoadShaderTextureMatrix(regs, &ts);
	// The matrix mode is switched to the texture matrix for the load and then switched again, so
	// later matrix loads do not hit the texture matrix.
	EXPECT_EQ(qgl.Names(), "glMatrixMode glLoadMatrixf glMatrixMode");
	EXPECT_EQ(qgl.Calls("glMatrixMode")[0].args[0], GL_TEXTURE);
}

class TimedCinematic : public zxCinematic {
public:
	int asked = 0;
	bool hasPixels = true;
	// Room for a 2 x 2 frame at four bytes per pixel.
	unsigned char pixels[16] = {};
	cinData_t ImageForTime(int milliseconds) override {
		asked = milliseconds;
		cinData_t d = {};
		d.imageWidth = d.imageHeight = 2;
		// A null image plays the part of a cinematic with no frame to show.
		d.image = hasPixels ? pixels : nullptr;
		return d;
	}
};

TEST_F(ShaderPassesTest, CinematicStagesAskForTheViewTimeClampedAndUploadTheFrame) {
	viewDef_t view = {};
	view.floatTime = 1.5f;
	view.renderView.shaderParms[11] = 0.25f;
	backEnd.viewDef = &view;
	TimedCinematic cin;
	textureStage_t ts = {};
	ts.cinematic = &cin;
	const float regs[1] = { 0 };
	// The frames uploaded: whole-texture or partial uploads reading the cinematic's pixels.
	auto uploads = [&] {
		// The log is not cleared during this test, so the count accumulates over the calls.
		int n = 0;
		for (const char *fn : { "glTexImage2D", "glTexSubImage2D" }) {
			for (const qglCall_t &c : qgl.Calls(fn)) {
				// The pixel data is the last pointer argument of both upload functions.
				n += !c.pointers.empty() && c.pointers.back() == cin.pixels;
			}
		}
		return n;
	};
	RB_BindVariableStageImage(&ts, regs);
	// The view time and shader parameter 11 are added in seconds and turned into milliseconds:
	// (1.5 + 0.25) * 1000 = 1750.
	EXPECT_EQ(cin.asked, 1750);
	EXPECT_EQ(uploads(), 1);

	// A time this large does not fit in an int, and converting it unclamped would be undefined
	// behaviour. Both ends of the range are checked.
	view.renderView.shaderParms[11] = 1e30f;
	RB_BindVariableStageImage(&ts, regs);
	EXPECT_EQ(cin.asked, INT_MAX);
	view.renderView.shaderParms[11] = -1e30f;
	RB_BindVariableStageImage(&ts, regs);
	EXPECT_EQ(cin.asked, INT_MIN);

	cin.hasPixels = false;
	RB_BindVariableStageImage(&ts, regs);
	// The three calls with pixels uploaded once each; the call that got a null image added
	// nothing.
	EXPECT_EQ(uploads(), 3);
	Set(r_skipDynamicTextures, "1");
	// A marker value: if it survives the call, the cinematic was not asked at all.
	cin.asked = 7;
	RB_BindVariableStageImage(&ts, regs);
	EXPECT_EQ(cin.asked, 7);
	backEnd.viewDef = nullptr;
	ts.cinematic = nullptr;
}

// [SECTION] Stages of a 3D view

class DrawViewShaderPassesTest : public zxDrawViewTest {
protected:
	// Adds a minimal vertex and fragment program pair to the base fixture's files, because
	// sp/program refers to it by name.
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDrawViewTest::Files();
		files["glprogs/test.vfp"] = "!!ARBvp1.0\nEND\n!!ARBfp1.0\nEND\n";
		return files;
	}
	// Nearly every material has a single stage with one condition or blend, so a missing draw can
	// be traced to that one property.
	const char *Materials() const override {
		return "sp/plain { { map _white } }\n"
			   "sp/scope { { map _white scopeView } }\n"
			   "sp/notScope { { map _white notScopeView } }\n"
			   "sp/shuttle { { map _white shuttleView } }\n"
			   "sp/aelo { { map _white aeloWalk } }\n"
			   "sp/notAelo { { map _white notAeloWalk } }\n"
			   "sp/off { { if 0 map _white } }\n"
			   "sp/bumpAndAdd { { blend bumpmap map _flat } { blend add map _white } }\n"
			   "sp/zeroOne { { blend GL_ZERO, GL_ONE map _white } }\n"
			   "sp/addBlack { { blend add map _white rgb 0 } }\n"
			   "sp/addGrey { { blend add map _white rgb 0.5 } }\n"
			   "sp/blendClear { { blend blend map _white alpha 0 } }\n"
			   "sp/blendHalf { { blend blend map _white alpha 0.5 } }\n"
			   "sp/suppressed { suppressInSubview { map _white } }\n"
			   "sp/post { sort postProcess { blend blend map _white } }\n"
			   "sp/program { {\n program test.vfp\n vertexParm 0 1, 2, 3, 4\n vertexParm 1 5\n"
			   " fragmentParm 0 0.5, 0.25\n fragmentMap 0 _white\n fragmentMap 2 _black\n} }\n"
			   "sp/inverse { { map _white inverseVertexColor rgb 0.5 } }\n"
			   "sp/vertexWhite { { map _white vertexColor } }\n";
	}

	void SetUp() override {
		zxDrawViewTest::SetUp();
		// Only the fragment half is switched on here. Tests that draw program stages switch on the
		// vertex half themselves.
		glConfig.ARBFragmentProgramAvailable = true;
		// What is bound on units 0 and 2 when a surface is drawn.
		qgl.Replace("glDrawElements");
		// The handler already installed is kept and called first, so the base fixture goes on
		// recording while this one adds the texture bindings.
		const auto record = qgl.onCall;
		qgl.onCall = [this, record](const qglCall_t &c) {
			record(c);
			if (strcmp(c.name, "glDrawElements") == 0) {
				boundAtDraw.push_back({ Bound(0), Bound(2) });
			}
		};
	}
	void TearDown() override {
		// These are globals that outlive the test, so they are put back for whatever runs next.
		tr.scopeView = tr.shuttleView = false;
		glConfig.ARBVertexProgramAvailable = glConfig.ARBFragmentProgramAvailable = false;
		zxDrawViewTest::TearDown();
	}

	// Reads the back end's own record of the unit rather than the log. A disabled unit gives -1,
	// even if a texture number is still stored for it.
	static int Bound(int unit) {
		const tmu_t &t = backEnd.glState.tmu[unit];
		return t.textureType == TT_DISABLED ? -1 : t.current2DMap;
	}

	// The draws of a material pass over the surfaces, and what it returned.
	int Pass(std::vector<drawSurf_t *> surfs, int *returned = nullptr) {
		ClearLogs();
		// Emptied together with the logs, so that entry 0 belongs to the first draw of this pass.
		boundAtDraw.clear();
		const int n = RB_STD_DrawShaderPasses(surfs.data(), static_cast<int>(surfs.size()));
		if (returned != nullptr) {
			*returned = n;
		}
		return qgl.Count("glDrawElements");
	}

	// Counts only copies of the full 640 x 480 viewport, so smaller copies made alongside do not
	// disturb the result.
	int FramebufferCopies() const {
		int n = 0;
		for (const qglCall_t &c : qgl.Calls("glCopyTexSubImage2D")) {
			n += c.args[6] == 640 && c.args[7] == 480;
		}
		return n;
	}

	// The textures on units 0 and 2, one pair per draw in draw order.
	std::vector<std::pair<int, int>> boundAtDraw;
};

TEST_F(DrawViewShaderPassesTest, StagesTheViewDoesNotShowAreSkipped) {
	// Conditional stages are tried with their flag both off and on. The blend cases pair a stage
	// that cannot change the picture with one that can: adding black draws nothing but adding grey
	// does, and alpha 0 draws nothing but alpha 0.5 does. Of sp/bumpAndAdd only the add stage
	// draws here, since the bump map belongs to lighting.
	struct {
		const char *material;
		bool scope, shuttle, aelo;
		int draws;
	} cases[] = {
		{ "sp/plain", false, false, false, 1 },	   { "sp/plain", true, true, true, 1 },
		{ "sp/scope", false, false, false, 0 },	   { "sp/scope", true, false, false, 1 },
		{ "sp/notScope", false, false, false, 1 }, { "sp/notScope", true, false, false, 0 },
		{ "sp/shuttle", false, false, false, 0 },  { "sp/shuttle", false, true, false, 1 },
		{ "sp/aelo", false, false, false, 0 },	   { "sp/aelo", false, false, true, 1 },
		{ "sp/notAelo", false, false, false, 1 },  { "sp/notAelo", false, false, true, 0 },
		{ "sp/off", false, false, false, 0 },	   { "sp/bumpAndAdd", false, false, false, 1 },
		{ "sp/zeroOne", false, false, false, 0 },  { "sp/addBlack", false, false, false, 0 },
		{ "sp/addGrey", false, false, false, 1 },  { "sp/blendClear", false, false, false, 0 },
		{ "sp/blendHalf", false, false, false, 1 }, { "sp/suppressed", false, false, false, 0 },
	};
	for (const auto &c : cases) {
		// All three flags are written for every case, so none carries over from the case before.
		tr.scopeView = c.scope;
		tr.shuttleView = c.shuttle;
		view.renderView.viewAeloEntities = c.aelo;
		EXPECT_EQ(Pass({ Quad(c.material) }), c.draws) << c.material << c.scope << c.shuttle << c.aelo;
	}
}

TEST_F(DrawViewShaderPassesTest, AnXrayViewShowsOnlyItsEntitiesAndTheWorld) {
	zxRenderEntityLocal xray, plain;
	memset(&xray.parms, 0, sizeof(xray.parms));
	memset(&plain.parms, 0, sizeof(plain.parms));
	xray.parms.xrayIndex = 2;
	plain.parms.xrayIndex = 1;
	// Copies of the fixture's space that differ only in their entity, so the x-ray index alone
	// decides the outcome.
	viewEntity_t xraySpace = space, plainSpace = space;
	xraySpace.entityDef = &xray;
	plainSpace.entityDef = &plain;
	drawSurf_t *world = Quad("sp/plain");
	drawSurf_t *a = Quad("sp/plain");
	a->space = &xraySpace;
	drawSurf_t *b = Quad("sp/plain");
	b->space = &plainSpace;
	EXPECT_EQ(Pass({ world, a, b }), 3);
	view.isXraySubview = true;
	// The world and the entity with index 2 remain.
	EXPECT_EQ(Pass({ world, a, b }), 2);
	// Drawn alone, the entity with index 1 gives nothing, which shows that it was the one missing
	// from the count above.
	EXPECT_EQ(Pass({ b }), 0);
}

TEST_F(DrawViewShaderPassesTest, PostProcessSurfacesCopyTheViewportOnce) {
	glConfig.ARBVertexProgramAvailable = true;
	// A brightness other than 1 makes the programs' gamma parameter differ from the neutral 1, 1,
	// 1, 1, so a switch between the two can be seen.
	Set(r_brightness, "2");
	drawSurf_t *plain = Quad("sp/plain");
	drawSurf_t *post1 = Quad("sp/post");
	drawSurf_t *post2 = Quad("sp/post");
	int returned = -1;
	// The first call stops before the post-process surfaces, without a copy.
	EXPECT_EQ(Pass({ plain, post1, post2 }, &returned), 1);
	// The result doubles as the index where the next call has to resume: surface 1 is the first
	// post-process one.
	EXPECT_EQ(returned, 1);
	EXPECT_EQ(FramebufferCopies(), 0);
	// Gives the four values of the first matching parameter call, or an empty vector if the pass
	// never set it.
	auto gamma = [this] {
		for (const floatCall_t &f : Floats("glProgramEnvParameter4fvARB")) {
			if (f.args == std::vector<double>{ GL_FRAGMENT_PROGRAM_ARB, PP_GAMMA_BRIGHTNESS }) {
				return std::vector<float>(f.v, f.v + 4);
			}
		}
		return std::vector<float>();
	};
	EXPECT_EQ(gamma(), (std::vector<float>{ 2, 2, 2, 1 }));
	// The call after the fog copies once for both, and tells the programs it is post-process.
	EXPECT_EQ(Pass({ post1, post2 }, &returned), 2);
	EXPECT_EQ(returned, 2);
	EXPECT_EQ(FramebufferCopies(), 1);
	EXPECT_TRUE(backEnd.currentRenderCopied);
	EXPECT_EQ(gamma(), (std::vector<float>{ 1, 1, 1, 1 })); // no gamma twice on a copied frame
	Set(r_skipPostProcess, "1");
	EXPECT_EQ(Pass({ post1, post2 }, &returned), 0);
	EXPECT_EQ(returned, 0);
	EXPECT_TRUE(qgl.Log().empty());
}

TEST_F(DrawViewShaderPassesTest, SkipAmbientLeaves3DViewsAlone) {
	Set(r_skipAmbient, "1");
	// No pass returns -1 as a count, so a leftover here would show that nothing was written.
	int returned = -1;
	EXPECT_EQ(Pass({ Quad("sp/plain"), Quad("sp/plain") }, &returned), 0);
	// Both surfaces count as handled although nothing was drawn, unlike skipped post-process
	// surfaces, which return 0.
	EXPECT_EQ(returned, 2);
	EXPECT_TRUE(qgl.Log().empty());
	view.viewEntitys = nullptr; // 2D still draws
	EXPECT_EQ(Pass({ Quad("sp/plain") }), 1);
}

TEST_F(DrawViewShaderPassesTest, ProgramStagesBindProgramsParametersAndImagesAndUndoThem) {
	glConfig.ARBVertexProgramAvailable = true;
	const zxMaterial *m = M("sp/program");
	const shaderStage_t *stage = m->GetStage(0);
	// The new stage exists only if the material and its program stage parsed, so a failure prints
	// the console output to explain why.
	ASSERT_NE(stage->newStage, nullptr) << Printed();
	newShaderStage_t *ns = stage->newStage;
	// Loaded before: a first upload forgets what the units hold.
	ns->fragmentProgramImages[0]->Bind();
	ns->fragmentProgramImages[2]->Bind();
	zxMegaTexture mega;
	ns->megaTexture = &mega;
	view.renderView.vieworg.Set(10, 20, 30);
	space.modelMatrix[12] = 4; // the model's origin at x = 4
	drawSurf_t *surf = Quad("sp/program");
	ASSERT_EQ(Pass({ surf }), 1);
	// The mega-texture is a local while the material's stage outlives this function, so it is
	// detached as soon as the pass is over.
	ns->megaTexture = nullptr;

	EXPECT_EQ(CountWith("glBindProgramARB", { GL_VERTEX_PROGRAM_ARB, static_cast<double>(ns->vertexProgram) }), 1);
	EXPECT_EQ(CountWith("glBindProgramARB", { GL_FRAGMENT_PROGRAM_ARB, static_cast<double>(ns->fragmentProgram) }), 1);
	EXPECT_GT(LastOf("glDrawElements"), LastOf("glEnable", GL_FRAGMENT_PROGRAM_ARB));
	// Each parameter from its four registers.
	std::map<std::pair<double, double>, std::vector<float>> locals;
	// Keyed by program target and parameter index; if a parameter is set twice, the last value
	// wins.
	for (const floatCall_t &f : Floats("glProgramLocalParameter4fvARB")) {
		locals[{ f.args[0], f.args[1] }] = std::vector<float>(f.v, f.v + 4);
	}
	EXPECT_EQ((locals[{ GL_VERTEX_PROGRAM_ARB, 0 }]), (std::vector<float>{ 1, 2, 3, 4 }));
	// A single value is repeated in all four components.
	EXPECT_EQ((locals[{ GL_VERTEX_PROGRAM_ARB, 1 }]), (std::vector<float>{ 5, 5, 5, 5 }));
	// With two values given, the third component defaults to 0 and the fourth to 1.
	EXPECT_EQ((locals[{ GL_FRAGMENT_PROGRAM_ARB, 0 }]), (std::vector<float>{ 0.5f, 0.25f, 0, 1 }));
	// The images on their units while it draws.
	ASSERT_EQ(boundAtDraw.size(), 1u);
	EXPECT_EQ(boundAtDraw[0].first, globalImages->whiteImage->texnum);
	EXPECT_EQ(boundAtDraw[0].second, globalImages->blackImage->texnum);
	// The mega-texture mapped for these triangles, the viewer in the model's space.
	EXPECT_EQ(mega.currentTriMapping, surf->geo);
	// The viewer at x = 10 less the model's origin at 4 gives 6; y and z are unchanged.
	EXPECT_EQ(mega.currentViewOrigin, zxVec3(6, 20, 30));
	// The arrays the programs read.
	const double base = reinterpret_cast<uintptr_t>(vertexCache.Position(quads.back().tri.ambientCache));
	// One colour array, one normal array and two generic attributes make the four expected
	// matches.
	int arrays = 0;
	for (const qglCall_t &c : qgl.Log()) {
		arrays += strcmp(c.name, "glColorPointer") == 0 &&
				  c.args == std::vector<double>{ 4, GL_UNSIGNED_BYTE, sizeof(zxDrawVert), base + 56 };
		arrays += strcmp(c.name, "glNormalPointer") == 0 &&
				  c.args == std::vector<double>{ GL_FLOAT, sizeof(zxDrawVert), base + 20 };
		// Attribute 9 starts 32 bytes into the vertex and attribute 10 at 44. The stride is the
		// whole vertex, as for the other arrays.
		arrays += strcmp(c.name, "glVertexAttribPointerARB") == 0 && c.args[4] == sizeof(zxDrawVert) &&
				  c.args[5] == base + (c.args[0] == 9 ? 32 : 44);
	}
	EXPECT_EQ(arrays, 4);
	// All undone.
	for (GLenum a : { GL_COLOR_ARRAY, GL_NORMAL_ARRAY }) {
		EXPECT_GT(LastOf("glDisableClientState", a), LastOf("glDrawElements"));
	}
	for (int a : { 9, 10 }) {
		EXPECT_GT(LastOf("glDisableVertexAttribArrayARB", a), LastOf("glDrawElements"));
	}
	EXPECT_GT(LastOf("glDisable", GL_VERTEX_PROGRAM_ARB), LastOf("glDrawElements"));
	EXPECT_GT(LastOf("glDisable", GL_FRAGMENT_PROGRAM_ARB), LastOf("glDrawElements"));
	EXPECT_EQ(qgl.Calls("glBindProgramARB").back().args, (std::vector<double>{ GL_VERTEX_PROGRAM_ARB, 0 }));
	EXPECT_EQ(Bound(2), -1);
	// Unit 0 has to be selected again, or the next plain texture bind would land on another unit.
	EXPECT_EQ(backEnd.glState.currenttmu, 0);

	Set(r_skipNewAmbient, "1");
	EXPECT_EQ(Pass({ Quad("sp/program") }), 0);
	EXPECT_EQ(qgl.Count("glBindProgramARB"), 0);
	// Without the program extensions the stage draws nothing either.
	Set(r_skipNewAmbient, "0");
	glConfig.ARBVertexProgramAvailable = false;
	EXPECT_EQ(Pass({ Quad("sp/program") }), 0);
	EXPECT_EQ(qgl.Count("glBindProgramARB"), 0);
}

TEST_F(DrawViewShaderPassesTest, VertexColourStagesCombineAndPutTheCombinersBack) {
	ASSERT_EQ(Pass({ Quad("sp/inverse") }), 1);
	EXPECT_EQ(CountWith("glEnableClientState", { GL_COLOR_ARRAY }), 1);
	EXPECT_GT(LastOf("glDisableClientState", GL_COLOR_ARRAY), LastOf("glDrawElements"));
	// Unit 0: texture × (1 − vertex colour); unit 1: × the stage's colour as a constant.
	EXPECT_EQ(CountWith("glTexEnvi", { GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_ONE_MINUS_SRC_COLOR }), 1);
	EXPECT_EQ(CountWith("glTexEnvi", { GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_CONSTANT_ARB }), 1);
	EXPECT_EQ(CountWith("glTexEnvi", { GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, GL_CONSTANT_ARB }), 1);
	const std::vector<floatCall_t> constant = Floats("glTexEnvfv");
	ASSERT_EQ(constant.size(), 1u);
	// The material sets only rgb, so alpha stays at 1.
	EXPECT_EQ(std::vector<float>(constant[0].v, constant[0].v + 4), (std::vector<float>{ 0.5f, 0.5f, 0.5f, 1 }));
	EXPECT_EQ(boundAtDraw.at(0).first, globalImages->whiteImage->texnum);
	EXPECT_TRUE(Floats("glColor4fv").empty()); // the colour comes from the vertices
	// Both units back to modulation, unit 1 empty.
	EXPECT_EQ(backEnd.glState.tmu[0].texEnv, GL_MODULATE);
	EXPECT_EQ(backEnd.glState.tmu[1].texEnv, GL_MODULATE);
	EXPECT_EQ(backEnd.glState.tmu[1].textureType, TT_DISABLED);
	EXPECT_EQ(backEnd.glState.currenttmu, 0);

	// Plain vertex colour in white needs no combiner.
	ASSERT_EQ(Pass({ Quad("sp/vertexWhite") }), 1);
	// With a white stage colour there is nothing to multiply in, so the vertex colours can go
	// through ordinary modulation.
	EXPECT_EQ(CountWith("glTexEnvi", { GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB }), 0);
	EXPECT_EQ(CountWith("glEnableClientState", { GL_COLOR_ARRAY }), 1);
}

} // namespace
