// The material passes of a view over the counting OpenGL: what a 2D view draws and what it
// leaves alone, the stages that are skipped, post-process surfaces, the surface walkers
// with their spaces, depth hacks and scissors, texture matrices and cinematic stages.

#include <climits>
#include <cstring>

#include "tests/renderer/GuiTestSupport.h"

namespace {

class ShaderPassesTest : public zxGuiTest {};

TEST_F(ShaderPassesTest, A2DViewDrawsOnlyItsMaterialPasses) {
	Frame([&] {
		tr.DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, M("pass/two"));
	});
	EXPECT_EQ(Draws(), (std::vector<int>{ 6, 6 }));
	for (const qglLogCall_t &c : QglLog::Of("glClear")) {
		EXPECT_EQ(c.args[0], GL_COLOR_BUFFER_BIT); // the set-buffer clear only
	}
	EXPECT_EQ(QglLog::Count("glClearStencil"), 0);
	bool depthOff = false;
	for (const qglLogCall_t &c : QglLog::Of("glDisable")) {
		depthOff |= c.args[0] == GL_DEPTH_TEST;
	}
	EXPECT_TRUE(depthOff);
	// The second stage adds: its blend reached OpenGL between the draws.
	const std::vector<qglLogCall_t> blends = QglLog::Of("glBlendFunc");
	ASSERT_FALSE(blends.empty());
	EXPECT_EQ(blends.back().args, (std::vector<double>{ GL_ONE, GL_ONE }));
	EXPECT_EQ(backEnd.pc.c_drawElements, 2); // counted for the next statistics
	EXPECT_EQ(backEnd.pc.c_drawIndexes, 12);
}

TEST_F(ShaderPassesTest, StagesThatCannotShowAreSkipped) {
	Frame([&] {
		tr.DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, M("pass/skips"));
	});
	EXPECT_EQ(Draws(), std::vector<int>{ 6 });
}

TEST_F(ShaderPassesTest, PostProcessSurfacesCopyTheFrameUnlessSkipped) {
	viewDef_t view = {};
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
	QglLog::Clear();
	EXPECT_EQ(RB_STD_DrawShaderPasses(list, 1), 0);
	EXPECT_TRUE(QglLog::Calls().empty());

	Set(r_skipPostProcess, "0");
	EXPECT_EQ(RB_STD_DrawShaderPasses(list, 1), 1);
	// The viewport, 640 x 480, lands at the corner of a power-of-two texture: one copy of
	// the whole of it (the edge copies beside it are one texel wide).
	int frameCopies = 0;
	for (const qglLogCall_t &c : QglLog::Of("glCopyTexSubImage2D")) {
		frameCopies += c.args[2] == 0 && c.args[3] == 0 && c.args[6] == 640 && c.args[7] == 480;
	}
	EXPECT_EQ(frameCopies, 1);
	EXPECT_TRUE(backEnd.currentRenderCopied);
	backEnd.viewDef = nullptr;
}

TEST_F(ShaderPassesTest, TheWalkersLoadEachNewSpaceWithItsDepthHackAndScissor) {
	viewDef_t view = {};
	view.viewport.x1 = 10;
	view.viewport.y1 = 20;
	view.projectionMatrix[14] = 2.0f;
	backEnd.viewDef = &view;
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
	c.scissorRect.x1 = 5;
	a.nextOnLight = &b;
	b.nextOnLight = &c;
	drawSurf_t *list[3] = { &a, &b, &c };

	static std::vector<std::string> seen;
	seen.clear();
	auto note = [](const drawSurf_t *) { seen.push_back(QglLog::Names()); QglLog::Clear(); };
	for (int pass = 0; pass < 2; pass++) {
		QglLog::Clear();
		seen.clear();
		if (pass == 0) {
			RB_RenderDrawSurfListWithFunction(list, 3, note);
		} else {
			backEnd.currentScissor = a.scissorRect;
			RB_RenderDrawSurfChainWithFunction(&a, note);
		}
		ASSERT_EQ(seen.size(), 3u);
		EXPECT_EQ(seen[0], "glLoadMatrixf");
		EXPECT_EQ(seen[1], ""); // same space, same scissor
		EXPECT_EQ(seen[2], "glLoadMatrixf glDepthRange glMatrixMode glLoadMatrixf glMatrixMode glScissor");
		EXPECT_EQ(QglLog::Names(), "glDepthRange glMatrixMode glLoadMatrixf glMatrixMode"); // left again
		EXPECT_EQ(backEnd.currentSpace, &weapon);
	}
	backEnd.currentScissor = a.scissorRect;
	QglLog::Clear();
	RB_SetSurfaceScissor(&c);
	EXPECT_EQ(QglLog::Of("glScissor")[0].args, (std::vector<double>{ 15, 20, 95, 100 }));
	backEnd.viewDef = nullptr;
}

TEST_F(ShaderPassesTest, TextureMatricesKeepOnlyTheFractionOfFarScrolls) {
	float regs[8] = { 2, 0.5f, 41.25f, -41.25f, 40, -40, 3, 0 };
	textureStage_t ts = {};
	struct {
		int sReg, tReg;
		float s, t;
	} cases[] = { { 2, 3, 0.25f, -0.25f }, { 4, 5, 40, -40 }, { 6, 7, 3, 0 } };
	for (const auto &c : cases) {
		ts.matrix[0][0] = 0;
		ts.matrix[0][1] = 7;
		ts.matrix[0][2] = c.sReg;
		ts.matrix[1][0] = 7;
		ts.matrix[1][1] = 1;
		ts.matrix[1][2] = c.tReg;
		float m[16];
		RB_GetShaderTextureMatrix(regs, &ts, m);
		const float expected[16] = { 2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, c.s, c.t, 0, 1 };
		for (int i = 0; i < 16; i++) {
			EXPECT_EQ(m[i], expected[i]) << c.sReg << " element " << i;
		}
	}
	QglLog::Clear();
	RB_LoadShaderTextureMatrix(regs, &ts);
	EXPECT_EQ(QglLog::Names(), "glMatrixMode glLoadMatrixf glMatrixMode");
	EXPECT_EQ(QglLog::Of("glMatrixMode")[0].args[0], GL_TEXTURE);
}

class TimedCinematic : public zxCinematic {
public:
	int asked = 0;
	bool hasPixels = true;
	unsigned char pixels[16] = {};
	cinData_t ImageForTime(int milliseconds) override {
		asked = milliseconds;
		cinData_t d = {};
		d.imageWidth = d.imageHeight = 2;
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
		int n = 0;
		for (const char *fn : { "glTexImage2D", "glTexSubImage2D" }) {
			for (const qglCall_t &c : qgl.Calls(fn)) {
				n += !c.pointers.empty() && c.pointers.back() == cin.pixels;
			}
		}
		return n;
	};
	RB_BindVariableStageImage(&ts, regs);
	EXPECT_EQ(cin.asked, 1750);
	EXPECT_EQ(uploads(), 1);

	view.renderView.shaderParms[11] = 1e30f;
	RB_BindVariableStageImage(&ts, regs);
	EXPECT_EQ(cin.asked, INT_MAX);
	view.renderView.shaderParms[11] = -1e30f;
	RB_BindVariableStageImage(&ts, regs);
	EXPECT_EQ(cin.asked, INT_MIN);

	cin.hasPixels = false;
	RB_BindVariableStageImage(&ts, regs);
	EXPECT_EQ(uploads(), 3);
	Set(r_skipDynamicTextures, "1");
	cin.asked = 7;
	RB_BindVariableStageImage(&ts, regs);
	EXPECT_EQ(cin.asked, 7);
	backEnd.viewDef = nullptr;
	ts.cinematic = nullptr;
}

} // namespace
