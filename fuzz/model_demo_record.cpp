// The static model's demo record. Input: the bytes of a demo file after its header (the
// pass-through codec) and after the record's command code, read by ReadFromDemoFile into a
// static model; unknown material names give default materials. A refused record ends with
// an error, which is a correct answer; a crash, a huge allocation or a read outside a list
// is not. Counts within the reader's limits that claim far more than the input holds are
// read as zeros and cost time only, so inputs past 1 MiB are skipped.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/DeclManagerLocal.h"
#include "framework/DemoFile.h"
#include "fuzz/support/FuzzImage.h"
#include "fuzz/support/FuzzRenderer.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"
#include "tests/support/CountingQgl.h"
#include "tests/support/HeadlessRenderer.h"

namespace {

zxTestFileSystem &Start() {
	return FuzzStartRenderer("materials/models.mtr", "_default { { map _default } }\n"
													 "models/back { twoSided { blend diffusemap map _white } }\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 20) {
		return 0;
	}
	zxTestFileSystem &fs = Start();
	zxDemoFile demo;
	FuzzOpenDemo(fs, data, size, demo);
	zxRenderModelStatic model;
	try {
		model.ReadFromDemoFile(&demo);
	} catch (const zxException &) {
		// refused
	}
	return 0;
}
