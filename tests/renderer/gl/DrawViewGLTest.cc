// The passes of a 3D view on a real OpenGL (a private Xvfb with Mesa, see
// tests/support/with-xvfb): the clip plane's notch in the depth fill, the light scale's
// quads on the frame, and a program stage run by the driver.

// gtest and the standard headers before Xlib's macros.
#include <gtest/gtest.h>

#include <cstring>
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
#include "tests/support/TestGL.h"
#include "tests/support/TestHost.h"

namespace {

class DrawViewGLTest : public ::testing::Test {
protected:
	void SetUp() override {
		static bool threads = false;
		if (!threads) {
			threads = true;
			Sys_InitThreads();
		}
		TestCommon().Reset();
		std::string error;
		ASSERT_TRUE(StartTestGL(640, 480, error)) << error << TestCommon().printed;
		glConfig.maxTextureUnits = 4;
		glConfig.maxTextureImageUnits = 4;
		try {
			zxDeclFiles all{ { "materials/default.mtr",
							   zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/materials/default.mtr") },
							 { "materials/dv.mtr", "dv/perforated { { map _white alphaTest 0.5 } }\n"
												   "dv/program { {\n program gltest.vfp\n"
												   " fragmentParm 0 0.25, 0.5, 0.75, 1\n"
												   " fragmentMap 0 _white\n} }\n" } };
			files.reset(new zxRunningDecls(all));
		} catch (const zxException &e) {
			FAIL() << e.error << TestCommon().printed;
		}
		tr.Init();
		R_InitFrameData();
		glConfig.isInitialized = true;
		vertexCache.Init();
		RB_SetDefaultGLState();

		zxInitTestView(view, space);
		backEnd.viewDef = &view;
		backEnd.overBright = 1.0f;
	}

	void TearDown() override {
		backEnd.viewDef = nullptr;
		vertexCache.Shutdown();
		cmdSystem->RemoveCommand("listVertexCache");
		tr.Shutdown();
		files.reset();
		StopTestGL();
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

	std::unique_ptr<zxRunningDecls> files;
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

} // namespace
