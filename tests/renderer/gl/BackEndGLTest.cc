// The back end on a real OpenGL (a private Xvfb with Mesa, see tests/support/with-xvfb):
// frames are drawn through the command loop and their pixels read back. The picture of
// the GUI image test is drawn here too, when the test driver asks for it.

// gtest and the standard headers before Xlib's macros.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/DeclManager.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/GLimp.h"
#include "sys/Sys.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/renderer/gl/RendererOnGL.h"
#include "tests/support/TestGL.h"
#include "tests/support/TestHost.h"

namespace {

// A 640 x 480 window with the entry points the renderer calls, as the render system's
// start-up gives them.
class BackEndGLTest : public ::testing::Test {
protected:
	void SetUp() override {
		std::string error;
		ASSERT_TRUE(renderer.Start(Files(), error)) << error;
		ASSERT_NE(qglBindBufferARB, nullptr);
	}

	void TearDown() override {
		for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
			it->first->SetString(it->second.c_str());
		}
		saved.clear();
		renderer.Stop();
	}

	virtual zxDeclFiles Files() {
		return zxDeclFiles{ { "materials/t.mtr", "t/white { { blend blend map _white colored } }\n" } };
	}

	void Set(zxCVar &cvar, const char *value) {
		saved.emplace_back(&cvar, cvar.GetString());
		cvar.SetString(value);
	}

	// A chain of the given commands after the head, run by the back end.
	void Run(const std::vector<renderCommand_t> &commands, viewDef_t *view = nullptr, zxImage *copyInto = nullptr) {
		R_ClearCommandChain();
		for (renderCommand_t id : commands) {
			switch (id) {
			case RC_SET_BUFFER: {
				setBufferCommand_t *cmd = static_cast<setBufferCommand_t *>(R_GetCommandBuffer(sizeof(*cmd)));
				cmd->commandId = RC_SET_BUFFER;
				cmd->buffer = GL_BACK;
				cmd->frameCount = 1;
				break;
			}
			case RC_DRAW_VIEW: R_AddDrawViewCmd(view); break;
			case RC_COPY_RENDER: {
				copyRenderCommand_t *cmd = static_cast<copyRenderCommand_t *>(R_GetCommandBuffer(sizeof(*cmd)));
				cmd->commandId = RC_COPY_RENDER;
				cmd->x = 0;
				cmd->y = 0;
				cmd->imageWidth = 64;
				cmd->imageHeight = 64;
				cmd->image = copyInto;
				break;
			}
			default: {
				emptyCommand_t *cmd = static_cast<emptyCommand_t *>(R_GetCommandBuffer(sizeof(*cmd)));
				cmd->commandId = id;
				break;
			}
			}
		}
		RB_ExecuteBackEndCommands(frameData->cmdHead);
	}

	// The back buffer's pixel at (x, y) from the top left, as RGBA.
	std::vector<int> Pixel(int x, int y) {
		unsigned char p[4] = {};
		qglReadBuffer(GL_BACK);
		qglReadPixels(x, 479 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
		return { p[0], p[1], p[2], p[3] };
	}

	void Paint(float r, float g, float b) {
		qglDisable(GL_SCISSOR_TEST);
		qglClearColor(r, g, b, 1);
		qglClear(GL_COLOR_BUFFER_BIT);
	}

	// A full-screen view of the GUI model's drawing so far.
	viewDef_t *GuiView(const std::function<void()> &draw) {
		tr.BeginFrame(640, 480); // the frame's crop maps the virtual screen
		tr.guiModel->Clear();
		draw();
		tr.guiModel->EmitFullScreen();
		tr.guiModel->Clear();
		return reinterpret_cast<drawSurfsCommand_t *>(frameData->cmdTail)->viewDef;
	}

	zxRendererOnGL renderer;
	std::vector<std::pair<zxCVar *, std::string>> saved;
};

TEST_F(BackEndGLTest, TheClearSettingPaintsTheBufferItSelects) {
	struct {
		const char *value;
		std::vector<int> rgba;
	} cases[] = { { "0", { 0, 255, 0, 255 } },	   // nothing: the paint stays
				  { "1", { 102, 0, 64, 255 } },	   // (0.4, 0, 0.25)
				  { "2", { 0, 0, 0, 255 } },	   // black
				  { "0.5 0.5 0.5", { 128, 128, 128, 255 } } };
	for (const auto &c : cases) {
		Set(r_clear, c.value);
		Paint(0, 1, 0);
		Run({ RC_SET_BUFFER });
		std::vector<int> got = Pixel(320, 240);
		for (int i = 0; i < 4; i++) {
			EXPECT_NEAR(got[i], c.rgba[i], 1) << c.value << " channel " << i;
		}
	}
}

TEST_F(BackEndGLTest, AChainOfOnlyTheHeadTouchesNothing) {
	Paint(0, 0, 1);
	backEndStartTime = -5;
	backEndFinishTime = -6;
	R_ClearCommandChain();
	RB_ExecuteBackEndCommands(frameData->cmdHead);
	EXPECT_EQ(backEndStartTime, -5);
	EXPECT_EQ(backEndFinishTime, -6);
	EXPECT_EQ(Pixel(5, 5), (std::vector<int>{ 0, 0, 255, 255 }));
	EXPECT_EQ(qglIsEnabled(GL_SCISSOR_TEST), GL_FALSE); // the default state was not set
}

TEST_F(BackEndGLTest, AGuiViewDrawsAndACopyFillsItsImage) {
	const zxMaterial *white = declManager->FindMaterial("t/white");
	viewDef_t *view = GuiView([&] {
		tr.guiModel->SetColor(1, 0, 0, 1);
		tr.guiModel->DrawStretchPic(0, 0, 320, 240, 0, 0, 1, 1, white);
	});
	zxImage *image = globalImages->scratchImage;
	Run({ RC_SET_BUFFER, RC_DRAW_VIEW, RC_COPY_RENDER }, view, image);
	EXPECT_EQ(Pixel(10, 10), (std::vector<int>{ 255, 0, 0, 255 }));
	EXPECT_EQ(Pixel(330, 10), (std::vector<int>{ 0, 0, 0, 255 }));

	// The copy took the bottom-left 64 x 64 pixels, black; paint them red and copy again.
	std::vector<unsigned char> texels(64 * 64 * 4, 7);
	image->Bind();
	qglGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
	EXPECT_EQ(texels[0], 0);
	EXPECT_EQ(image->uploadWidth, 64);
	viewDef_t *bottom = GuiView([&] {
		tr.guiModel->SetColor(0, 0, 1, 1);
		tr.guiModel->DrawStretchPic(0, 400, 100, 80, 0, 0, 1, 1, white);
	});
	Run({ RC_SET_BUFFER, RC_DRAW_VIEW, RC_COPY_RENDER }, bottom, image);
	image->Bind();
	qglGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
	EXPECT_EQ(std::vector<int>(texels.begin(), texels.begin() + 3), (std::vector<int>{ 0, 0, 255 }));
}

TEST_F(BackEndGLTest, FillingTheWindowAlphaLeavesItOpaque) {
	const zxMaterial *white = declManager->FindMaterial("t/white");
	Set(r_frontBuffer, "1"); // no swap: the back buffer stays readable
	for (const char *fill : { "0", "1" }) {
		Set(r_fillWindowAlphaChan, fill);
		viewDef_t *view = GuiView([&] {
			tr.guiModel->SetColor(1, 1, 1, 0.5f);
			tr.guiModel->DrawStretchPic(0, 0, 640, 480, 0, 0, 1, 1, white);
		});
		Run({ RC_SET_BUFFER, RC_DRAW_VIEW, RC_SWAP_BUFFERS }, view);
		const int alpha = Pixel(100, 100)[3];
		GLint alphaBits = 0;
		qglGetIntegerv(GL_ALPHA_BITS, &alphaBits);
		if (fill[0] == '1') {
			EXPECT_EQ(alpha, 255);
		} else if (alphaBits > 0) {
			EXPECT_LT(alpha, 250); // blending the half-transparent picture lowered it
		} else {
			printf("NOTE: the window has no alpha bits\n");
		}
	}
}

TEST_F(BackEndGLTest, ShowImagesPutsAnImageInItsCell) {
	Set(r_showImages, "1");
	Set(r_frontBuffer, "1");
	// The white image is second in the list: its cell is the second of the first row.
	ASSERT_EQ(globalImages->images[1], globalImages->whiteImage);
	globalImages->whiteImage->Bind();
	Run({ RC_SET_BUFFER, RC_SWAP_BUFFERS });
	EXPECT_EQ(Pixel(32 + 16, 16), (std::vector<int>{ 255, 255, 255, 255 }));
	EXPECT_EQ(Pixel(32 * 5 + 16, 16 + 32 * 3), (std::vector<int>{ 0, 0, 0, 255 })); // an empty cell
	EXPECT_NE(TestCommon().printed.find(" msec to draw all images\n"), std::string::npos);
}

TEST_F(BackEndGLTest, ACaptureOfAnOddWidthIsNotSkewed) {
	const zxMaterial *white = declManager->FindMaterial("t/white");
	tr.BeginFrame(640, 480);
	tr.CropRenderSize(101, 50, false, true);
	// A column pattern: red from 0 to 10 of the crop's 101 pixels (crop units are
	// 640 / 101 of the virtual screen each).
	tr.guiModel->SetColor(1, 0, 0, 1);
	tr.DrawStretchPic(0, 0, 640.0f * 10 / 101, 480, 0, 0, 1, 1, white);
	tr.CaptureRenderToFile("captures/crop.tga");
	tr.UnCrop();
	tr.EndFrame(nullptr, nullptr);
	const std::string path = renderer.files->fs.Root() + "/save/base/captures/crop.tga";
	const std::string command = "convert " + path + " -format '%w %h %[pixel:p{5,25}] %[pixel:p{50,25}] %[pixel:p{5,45}]' info:";
	FILE *p = popen(command.c_str(), "r");
	ASSERT_NE(p, nullptr);
	char buf[256] = {};
	ASSERT_NE(fgets(buf, sizeof(buf), p), nullptr);
	pclose(p);
	EXPECT_STREQ(buf, "101 50 srgba(255,0,0,1) srgba(0,0,0,1) srgba(255,0,0,1)");
}

// The picture of the GUI image test, drawn when the test driver gives a folder holding
// base/textures/checker.tga; the capture goes to <folder>/save/base/engine.tga.
class GuiPictureTest : public BackEndGLTest {
protected:
	zxDeclFiles Files() override {
		return zxDeclFiles{ { "materials/pic.mtr", "pic/checker { { blend blend map textures/checker nearest colored } }\n" } };
	}
};

TEST_F(GuiPictureTest, DrawsThePicture) {
	const char *checker = getenv("NORV_GUI_CHECKER");
	if (checker == nullptr) {
		GTEST_SKIP() << "drawn for the GUI image test only";
	}
	FILE *in = fopen(checker, "rb");
	ASSERT_NE(in, nullptr) << checker;
	std::string data;
	char chunk[4096];
	size_t n;
	while ((n = fread(chunk, 1, sizeof(chunk), in)) > 0) {
		data.append(chunk, n);
	}
	fclose(in);
	renderer.files->fs.Add("textures/checker.tga", data);
	// Full eight-bit texels, as the reference uploads: the image manager's default would
	// store a picture with alpha in four bits per channel.
	Set(zxImageManager::image_useCompression, "0");

	const zxMaterial *m = declManager->FindMaterial("pic/checker");
	tr.BeginFrame(640, 480);
	tr.DrawStretchPic(-100, 40, 400, 300, 0, 0, 2, 2, m);
	tr.SetColor4(1, 0.5f, 0.25f, 0.75f);
	tr.DrawStretchPic(250, 200, 300, 200, 0, 0, 1, 1, m);
	// Wound as the pictures are: the material culls the other side.
	tr.DrawStretchTri(zxVec2(400, 20), zxVec2(450, 300), zxVec2(620, 100), zxVec2(0, 0), zxVec2(0, 3),
					  zxVec2(3, 0), m);
	tr.CaptureRenderToFile("engine.tga");
	tr.EndFrame(nullptr, nullptr);
	const std::string out = getenv("NORV_GUI_OUT") != nullptr ? getenv("NORV_GUI_OUT") : "";
	ASSERT_FALSE(out.empty());
	ASSERT_EQ(rename((renderer.files->fs.Root() + "/save/base/engine.tga").c_str(), out.c_str()), 0);
}

} // namespace
