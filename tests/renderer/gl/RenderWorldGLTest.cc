// A render world on a real OpenGL (a private Xvfb with Mesa, see tests/support/with-xvfb):
// the interaction pass and its table, and a scene drawn on the window, which shows only its
// clear until the surfaces are drawn.

// gtest and the standard headers before Xlib's macros.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "tests/renderer/gl/RendererOnGL.h"

namespace {

// A fresh renderer and world are started for each test. One test fills the world with definitions
// and reads the size of the interaction table, the other draws a frame and reads one pixel back
// before the frame is ended.
class RenderWorldGLTest : public ::testing::Test {
protected:
	void SetUp() override {
		std::string error;
		zxDeclFiles files;
		files["materials/lights.mtr"] = zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/materials/lights.mtr");
		ASSERT_TRUE(renderer.Start(files, error)) << error;
		world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
		world->InitFromMap("");
		box.InitEmpty("gl_box");
		box.SetBounds(zxBounds(zxVec3(-16, -16, -16), zxVec3(16, 16, 16)));
	}

	void TearDown() override {
		// The world goes first, since Stop shuts down the render system that allocated it.
		tr.FreeRenderWorld(world);
		renderer.Stop();
	}

	zxRendererOnGL renderer;
	zxRenderWorldLocal *world = nullptr;
	zxRenderModelStatic box;
};

TEST_F(RenderWorldGLTest, TwoEntitiesAndThreeLightsMakeATableWithAHundredSpare) {
	renderEntity_t re = {};
	re.hModel = &box;
	re.axis.Identity();
	for (int i = 0; i < 2; i++) {
		re.origin.x = 40.0f * static_cast<float>(i);
		world->AddEntityDef(&re);
	}
	renderLight_t rl = {};
	rl.axis.Identity();
	rl.pointLight = true;
	rl.lightRadius.Set(100, 100, 100);
	for (int i = 0; i < 3; i++) {
		world->AddLightDef(&rl);
	}
	TestCommon().Reset();
	world->GenerateAllInteractions();
	EXPECT_TRUE(world->generateAllInteractionsCalled);
	// Each side is the number of definitions plus 100: 2 entities give 102 and 3 lights give 103.
	// The size printed is then 102 * 103 = 10506 pointers, or 84048 bytes where a pointer takes 8.
	EXPECT_EQ(world->interactionTableWidth, 102);
	EXPECT_EQ(world->interactionTableHeight, 103);
	EXPECT_NE(TestCommon().printed.find("interactionTable size: " + std::to_string(102 * 103 * sizeof(void *)) +
										" bytes\n"),
			  std::string::npos)
		<< TestCommon().printed;
	EXPECT_EQ(TestCommon().warnings, std::vector<std::string>{});
}

TEST_F(RenderWorldGLTest, ASceneOnTheWindowShowsItsClear) {
	renderLight_t rl = {};
	rl.axis.Identity();
	rl.pointLight = true;
	rl.lightRadius.Set(100, 100, 100);
	world->AddLightDef(&rl);
	cvarSystem->SetCVarString("r_clear", "0 1 0");
	renderView_t view = {};
	view.width = 640;
	view.height = 480;
	view.fov_x = 90;
	// Fits 90 degrees across a 4:3 view: 2 * atan(480 / 640 * tan(45)) is about 73.74.
	view.fov_y = 73.74f;
	view.viewaxis.Identity();
	view.vieworg.Set(-200, 0, 0);
	tr.BeginFrame(640, 480);
	world->RenderScene(&view);
	EXPECT_EQ(tr.primaryWorld, world);
	// Runs the queued commands now, so that the pixel can be read from the back buffer before
	// EndFrame.
	R_IssueRenderCommands();
	unsigned char p[4] = {};
	qglFinish();
	qglReadBuffer(GL_BACK);
	qglReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int>{ 0, 255, 0 }));
	EXPECT_EQ(qglGetError(), static_cast<GLenum>(GL_NO_ERROR));
	tr.EndFrame(nullptr, nullptr);
	// The checks above are EXPECTs, which carry on after a failure, so the setting is put back
	// either way.
	cvarSystem->SetCVarString("r_clear", "2");
}

} // namespace
