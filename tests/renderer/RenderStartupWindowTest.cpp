// The OpenGL start-up on a real window and context (Mesa under a private Xvfb; skipped
// without a display): debug output reports an invalid call, and vid_restart in each of its
// forms leaves a working context of the size asked for, with the images uploaded again.

#include <SDL.h>

#include <cstdlib>

#include "renderer/qgl.h"
#include "tests/renderer/RendererTest.h"

namespace {

class GLWindowTest : public zxRendererTest {
protected:
	void SetUp() override {
		if (getenv("DISPLAY") == nullptr) {
			GTEST_SKIP() << "no display: run under tests/support/with-xvfb";
		}
		running = true;
		zxRendererTest::SetUp();
		glConfig.isInitialized = false;
		SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		Set(r_mode, "5");
		Set(r_fullscreen, "0");
		Set(r_swapInterval, "0");
		Set(r_glDebugContext, "0");
		Set(r_multiSamples, "0");
	}
	void TearDown() override {
		if (!running) {
			return;
		}
		tr.ShutdownOpenGL();
		QGL_Clear();
		SDL_Quit();
		zxRendererTest::TearDown();
	}
	// The colour the back buffer holds after clearing it to the given one.
	static std::vector<unsigned char> ClearAndRead(float r, float g, float b) {
		qglClearColor(r, g, b, 1.0f);
		qglClear(GL_COLOR_BUFFER_BIT);
		std::vector<unsigned char> pixel(4);
		qglReadBuffer(GL_BACK);
		qglReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
		return pixel;
	}
	bool running = false;
};

class GLDebugOutputWindowTest : public GLWindowTest {};

TEST_F(GLDebugOutputWindowTest, AnInvalidCallGivesOneWarning) {
	Set(r_glDebugContext, "1");
	R_InitOpenGL();
	ASSERT_TRUE(glConfig.haveDebugContext);
	EXPECT_TRUE(glConfig.glDebugOutputAvailable);
	EXPECT_NE(Printed().find("...using GL_ARB_debug_output (r_glDebugContext is set)\n"), std::string::npos);
	TestCommon().warnings.clear();
	qglBindTexture(0x1234, 1); // no such target
	int gldbg = 0;
	for (const std::string &w : TestCommon().warnings) {
		if (w.rfind("GLDBG Source: API Type: ERROR ", 0) == 0) {
			gldbg++;
		}
	}
	EXPECT_EQ(gldbg, 1) << (TestCommon().warnings.empty() ? "" : TestCommon().warnings[0]);
	// The error is still pending for the frame's check.
	Set(r_ignoreGLErrors, "0");
	TestCommon().printed.clear();
	GL_CheckErrors();
	EXPECT_EQ(Printed(), "GL_CheckErrors: GL_INVALID_ENUM\n");
}

class VidRestartWindowTest : public GLWindowTest {};

// Yellow and blue columns, opaque.
std::vector<unsigned char> StripePixels() {
	std::vector<unsigned char> pic(4 * 4 * 4);
	for (int i = 0; i < 16; i++) {
		const bool blue = (i % 2) != 0;
		pic[i * 4 + 0] = blue ? 0 : 255;
		pic[i * 4 + 1] = blue ? 0 : 255;
		pic[i * 4 + 2] = blue ? 255 : 0;
		pic[i * 4 + 3] = 255;
	}
	return pic;
}

void MakeStripes(zxImage *image) {
	const std::vector<unsigned char> pic = StripePixels();
	image->GenerateImage(pic.data(), 4, 4, TF_NEAREST, false, TR_REPEAT, TD_HIGH_QUALITY);
}

TEST_F(VidRestartWindowTest, AnImageBindsAgainWithItsPixels) {
	R_InitOpenGL();
	zxImage *image = globalImages->ImageFromFunction("_stripes", MakeStripes);
	image->Bind();
	std::vector<unsigned char> before(4 * 4 * 4);
	qglGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, before.data());
	ASSERT_EQ(before, StripePixels());

	// The old context and its textures are gone; the image is made again in the new one.
	R_VidRestart_f(zxCmdArgs("vid_restart", false));
	ASSERT_TRUE(glConfig.isInitialized);
	image->Bind();
	std::vector<unsigned char> after(4 * 4 * 4);
	qglGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, after.data());
	EXPECT_EQ(after, StripePixels());
}

TEST_F(VidRestartWindowTest, EveryFormLeavesAWorkingContext) {
	R_InitOpenGL();
	EXPECT_EQ(glConfig.vidWidth, 1024);
	EXPECT_EQ(glConfig.vidHeight, 768);
	EXPECT_EQ(ClearAndRead(1, 0, 0), (std::vector<unsigned char>{ 255, 0, 0, 255 }));

	// Full: a new window and context, the entry points fetched again.
	R_VidRestart_f(zxCmdArgs("vid_restart", false));
	ASSERT_TRUE(glConfig.isInitialized);
	EXPECT_EQ(ClearAndRead(0, 1, 0), (std::vector<unsigned char>{ 0, 255, 0, 255 }));

	// Partial, to another size, keeps the context.
	Set(r_mode, "3");
	TestCommon().printed.clear();
	R_VidRestart_f(zxCmdArgs("vid_restart partial", false));
	EXPECT_NE(Printed().find("'vid_restart partial' succeeded in changing resolution and/or fullscreen mode\n"),
			  std::string::npos)
		<< Printed();
	EXPECT_EQ(Printed().find("----- Initializing OpenGL -----"), std::string::npos);
	EXPECT_EQ(ClearAndRead(0, 0, 1), (std::vector<unsigned char>{ 0, 0, 255, 255 }));

	// Always full: the partial request starts OpenGL again.
	Set(r_vidRestartAlwaysFull, "1");
	TestCommon().printed.clear();
	R_VidRestart_f(zxCmdArgs("vid_restart partial", false));
	EXPECT_NE(Printed().find("----- Initializing OpenGL -----"), std::string::npos);
	EXPECT_EQ(glConfig.vidWidth, 640);

	// Windowed from a fullscreen setting: a window, and the setting kept.
	Set(r_vidRestartAlwaysFull, "0");
	Set(r_fullscreen, "1");
	R_VidRestart_f(zxCmdArgs("vid_restart windowed", false));
	EXPECT_FALSE(glConfig.isFullscreen);
	EXPECT_TRUE(r_fullscreen.GetBool());
	Set(r_fullscreen, "0");

	// A mode outside the table keeps the size the window had.
	Set(r_mode, "99");
	R_VidRestart_f(zxCmdArgs("vid_restart", false));
	ASSERT_TRUE(glConfig.isInitialized);
	EXPECT_EQ(glConfig.vidWidth, 640);
	EXPECT_EQ(glConfig.vidHeight, 480);
	EXPECT_EQ(ClearAndRead(1, 1, 1), (std::vector<unsigned char>{ 255, 255, 255, 255 }));
}

} // namespace
