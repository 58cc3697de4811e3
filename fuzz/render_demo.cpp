// Render demos as a playback meets them: the input is a demo's stream after its header (the
// pass-through codec), played by the session's AdvanceRenderDemo on a render world of the
// renderer started on a counting OpenGL layer, a frame at a time with the main loop falling
// behind by varying tics. An error ends the playback as the frame loop ends it (the game is
// stopped), which is a correct answer; so is the end of the demo. A crash, a huge allocation
// or a store outside a list is not.

#include <cstddef>
#include <cstdint>

#include "framework/DemoFile.h"
#include "framework/SessionLocal.h"
#include "fuzz/support/FuzzImage.h"
#include "fuzz/support/FuzzRenderer.h"
#include "renderer/GuiModel.h"

namespace {

const int FRAMES = 64;

zxTestFileSystem &Start() {
	static zxTestFileSystem &fs = []() -> zxTestFileSystem & {
		zxTestFileSystem &started = FuzzStartRenderer("materials/gui.mtr", "_default { { map _default } }\n"
																		  "gui/a { { blend blend map _white colored } }\n");
		cvarSystem->SetCVarBool("r_frontBuffer", true); // no window to swap
		sessLocal.rw = tr.AllocRenderWorld();
		return started;
	}();
	return fs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	zxTestFileSystem &fs = Start();
	zxSessionLocal &s = sessLocal;
	s.readDemo = new zxDemoFile;
	FuzzOpenDemo(fs, data, size, *s.readDemo);
	s.renderdemoVersion = RENDERDEMO_FIRST_VERSION;
	s.numDemoFrames = 0;
	s.lastDemoTic = -1;
	s.latchedTicNumber = 1000;
	for (int frame = 0; frame < FRAMES && s.readDemo; frame++) {
		tr.BeginFrame(640, 480);
		try {
			s.AdvanceRenderDemo(frame == 0);
		} catch (const zxException &) {
			// The frame loop's error handling stops the game.
			s.Stop();
		}
		FuzzEndDemoFrame();
		s.latchedTicNumber += 1 + frame % 9;
		if (frame == 0) {
			s.numDemoFrames = 1;
		}
	}
	s.Stop();
	tr.demoGuiModel->Clear();
	return 0;
}
