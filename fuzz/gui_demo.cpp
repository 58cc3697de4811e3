// The GUI model's demo record. Input: the bytes of a demo file after its header (the
// pass-through codec), read by ReadFromDemo into the demo model; unknown material names
// give default materials. A read that is refused ends with an error, which is a correct
// answer; otherwise the model is emitted as a full-screen view over a counting OpenGL. A
// crash, a huge allocation or a store outside a list is not. Inputs whose counts claim far
// more records than they hold are skipped (CountsFitInput).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/DeclManagerLocal.h"
#include "framework/DemoFile.h"
#include "fuzz/support/FuzzImage.h"
#include "fuzz/support/FuzzRenderer.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "tests/support/CountingQgl.h"
#include "tests/support/HeadlessRenderer.h"

namespace {

// The declaration manager over the in-memory file system, and the renderer on the counting
// layer, once for the run. The demo is a file of the same file system: a run writes nothing
// to disk, and the reads a short demo makes past its end cost no system call each.
zxTestFileSystem &Start() {
	static zxTestFileSystem &fs = [] () -> zxTestFileSystem & {
		zxTestFileSystem &started = FuzzStartRenderer("materials/gui.mtr", "_default { { map _default } }\n"
																		  "gui/a { { blend blend map _white colored } }\n");
		cvarSystem->SetCVarBool("r_frontBuffer", true); // no window to swap
		return started;
	}();
	return fs;
}

// A count the record holds past its end is read as zeros, one call per value: some 5
// million calls for the largest vertex count, the same code as a few. Counts within the
// reader's limits that claim more than SLACK records past what the input holds are
// skipped; the others, and every count the reader refuses, are read.
const size_t SLACK = 64;
const size_t VERT_BYTES = 14 * 4 + 4; // position, st, normal, tangents; colour
const size_t INDEX_BYTES = 4;
const size_t BATCH_BYTES = 9 * 4; // without its material name

bool CountsFitInput(const uint8_t *data, size_t size) {
	size_t pos = 0;
	auto fits = [&](int limit, size_t recordBytes) {
		int32_t n = 0;
		if (pos + 4 <= size) {
			memcpy(&n, data + pos, 4);
		}
		pos += 4;
		if (n < 0 || n > limit) {
			return true;
		}
		const size_t room = pos < size ? (size - pos) / recordBytes : 0;
		pos += static_cast<size_t>(n) * recordBytes;
		return static_cast<size_t>(n) <= room + SLACK;
	};
	return fits(GUI_DEMO_MAX_VERTS, VERT_BYTES) && fits(GUI_DEMO_MAX_INDEXES, INDEX_BYTES) &&
		   fits(GUI_DEMO_MAX_SURFACES, BATCH_BYTES);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 20 || !CountsFitInput(data, size)) {
		return 0;
	}
	zxTestFileSystem &fs = Start();
	zxDemoFile demo;
	FuzzOpenDemo(fs, data, size, demo);
	tr.BeginFrame(640, 480);
	try {
		tr.demoGuiModel->ReadFromDemo(&demo);
		tr.demoGuiModel->EmitFullScreen();
	} catch (const zxException &) {
		// refused
	}
	tr.demoGuiModel->Clear();
	tr.EndFrame(nullptr, nullptr);
	return 0;
}
