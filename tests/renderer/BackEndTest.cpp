// The command loop over the counting OpenGL: refused command numbers, the render-to-texture
// report, and the end of a run.

#include "renderer/qgl.h"
#include "tests/renderer/RendererTest.h"

namespace {

class BackEndTest : public zxRendererTest {
protected:
	// Only the id is written, which is enough for the no-op and swap commands; a set-buffer
	// command also needs its buffer and frame count, so the clear test fills in its own.
	void Append(renderCommand_t id) {
		emptyCommand_t *cmd = static_cast<emptyCommand_t *>(R_GetCommandBuffer(sizeof(*cmd)));
		cmd->commandId = id;
	}
};

TEST_F(BackEndTest, ABadCommandNumberIsAnError) {
	R_ClearCommandChain();
	Append(static_cast<renderCommand_t>(5));
	EXPECT_EQ(ErrorOf([] { RB_ExecuteBackEndCommands(frameData->cmdHead); }),
			  "RB_ExecuteBackEndCommands: bad commandId");
}

TEST_F(BackEndTest, TheRenderToTextureReportCountsTheRunAndResetsTheCopies) {
	Set(r_debugRenderToTexture, "1");
	// Starts above zero so that both the printed count and the reset to 0 can be seen.
	backEnd.c_copyFrameBuffer = 3;
	R_ClearCommandChain();
	Append(RC_NOP);
	Append(RC_SWAP_BUFFERS);
	Append(RC_SWAP_BUFFERS);
	TestCommon().Reset();
	RB_ExecuteBackEndCommands(frameData->cmdHead);
	// The two swaps make SwpBuf 2, while the no-op adds to none of the counts.
	EXPECT_EQ(Printed(), "3d: 0, 2d: 0, SetBuf: 0, SwpBuf: 2, CpyRenders: 0, CpyFrameBuf: 3\n");
	EXPECT_EQ(backEnd.c_copyFrameBuffer, 0);
	// The run ends with unit 0's texture unbound behind the cache, which must rebind.
	EXPECT_EQ(qgl.Calls("glBindTexture").back().args, (std::vector<double>{ GL_TEXTURE_2D, 0 }));
	EXPECT_EQ(backEnd.glState.tmu[0].current2DMap, -1);
}

TEST_F(BackEndTest, TheClearSettingChoosesTheColour) {
	struct {
		const char *clear;
		const char *overDraw;
		// Compared exactly with the recorded doubles, so 0.4f keeps its suffix: widened from float
		// it differs from the double 0.4, while 0.5 and 0.25 are exact either way.
		std::vector<double> color; // empty: no clear
	} cases[] = { { "0", "0", {} },
				  { "0", "1", { 1, 1, 1, 1 } },
				  { "1", "0", { 0.4f, 0, 0.25f, 1 } },
				  { "2", "0", { 0, 0, 0, 1 } },
				  { "0.5 0.5 0.5", "0", { 0.5, 0.5, 0.5, 1 } },
				  { "00", "0", { 0.4f, 0, 0.25f, 1 } } }; // not one character
	for (const auto &c : cases) {
		Set(r_clear, c.clear);
		Set(r_showOverDraw, c.overDraw);
		R_ClearCommandChain();
		setBufferCommand_t *cmd = static_cast<setBufferCommand_t *>(R_GetCommandBuffer(sizeof(*cmd)));
		cmd->commandId = RC_SET_BUFFER;
		cmd->buffer = GL_BACK;
		cmd->frameCount = 7;
		// Drops the calls of the case before, so the counts below belong to this run alone.
		qgl.Clear();
		RB_ExecuteBackEndCommands(frameData->cmdHead);
		EXPECT_EQ(backEnd.frameCount, 7);
		const std::vector<qglCall_t> colors = qgl.Calls("glClearColor");
		if (c.color.empty()) {
			EXPECT_TRUE(colors.empty()) << c.clear;
			EXPECT_EQ(qgl.Count("glClear"), 0) << c.clear;
		} else {
			// Stops the test here on a wrong count, before colors[0] could index an empty vector.
			ASSERT_EQ(colors.size(), 1u) << c.clear;
			EXPECT_EQ(colors[0].args, c.color) << c.clear << " " << c.overDraw;
			// Equality on the whole mask also rules out a depth or stencil clear in the same call.
			EXPECT_EQ(qgl.Calls("glClear")[0].args[0], GL_COLOR_BUFFER_BIT);
		}
	}
}

} // namespace
