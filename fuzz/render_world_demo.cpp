// The render world's player of render commands. Input: a stream of commands and their
// payloads (the section tags already taken, as the session hands them over), played on an
// emptied world of the renderer started on a counting OpenGL layer, one command at a time
// until the stream ends or a command raises an error. An error is a correct answer; a
// crash, a huge allocation or a read outside a list is not.

#include <cstddef>
#include <cstdint>

#include "framework/DemoFile.h"
#include "framework/SessionLocal.h"
#include "fuzz/support/FuzzImage.h"
#include "fuzz/support/FuzzRenderer.h"
#include "renderer/GuiModel.h"

namespace {

const int MAX_COMMANDS = 256;

zxTestFileSystem &Start() {
	static zxTestFileSystem &fs = []() -> zxTestFileSystem & {
		zxTestFileSystem &started = FuzzStartRenderer("materials/w.mtr", "_default { { map _default } }\n"
																	   "w/a { { map _white } }\n");
		cvarSystem->SetCVarBool("r_frontBuffer", true); // no window to swap
		started.AddFile("maps/rooms.proc", "mapProcFile003\ninterAreaPortals { 2 1\n"
									  "4 0 1 ( 100 -10 -10 ) ( 100 10 -10 ) ( 100 10 10 ) ( 100 -10 10 )\n}\n"
									  "nodes { 1\n( -1 0 0 100 ) -1 -2\n}\n"
									  "model { \"_area0\" 0 }\nmodel { \"_area1\" 0 }\n");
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
	zxRenderWorldLocal *world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
	world->InitFromMap("");
	sessLocal.rw = world;
	sessLocal.renderdemoVersion = data != nullptr && size > 0 && (data[0] & 1) ? RENDERDEMO_FIRST_VERSION
																				: RENDERDEMO_VERSION;
	zxDemoFile demo;
	FuzzOpenDemo(fs, data, size, demo);
	renderView_t view = {};
	tr.BeginFrame(640, 480);
	try {
		for (int i = 0; i < MAX_COMMANDS; i++) {
			world->ProcessDemoCommand(&demo, &view, nullptr);
		}
	} catch (const zxException &) {
	}
	FuzzEndDemoFrame();
	tr.demoGuiModel->Clear();
	sessLocal.rw = nullptr;
	tr.FreeRenderWorld(world);
	return 0;
}
