// Font glyph files. Input: the bytes of "fontImage_12.dat" (the 24- and 48-point files are
// the same bytes), read by the render system's RegisterFont from the in-memory file system;
// when it registers, every character is measured and drawn into the GUI model at each size
// through a device context. A refusal (short file) is a correct answer; a crash, a read
// past the input or a conversion that overflows is not.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/DeviceContext.h"
#include "renderer/GuiModel.h"

namespace {

zxTestFileSystem *files = nullptr;

zxDeviceContext &Start() {
	static zxDeviceContext *dc = [] {
		files = &FuzzStartRenderer("materials/gui.mtr", "_default { { map _default } }\n");
		static zxDeviceContext made;
		made.Init(); // no family of its own on this file system: a blank first entry
		return &made;
	}();
	return *dc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	zxDeviceContext &dc = Start();
	const std::string bytes(reinterpret_cast<const char *>(data), size);
	for (const char *name : { "fonts/fuzz/fontImage_12.dat", "fonts/fuzz/fontImage_24.dat", "fonts/fuzz/fontImage_48.dat" }) {
		files->AddFile(name, bytes);
	}
	if (!renderSystem->RegisterFont("fonts/fuzz", *zxDeviceContext::fonts[0])) {
		return 0;
	}
	dc.SetFont(0);
	char all[256];
	for (int c = 1; c < 256; c++) {
		all[c - 1] = (char)c;
	}
	all[255] = '\0';
	tr.guiModel->Clear();
	for (float scale : { 0.05f, 0.3f, 1.0f }) {
		for (int c = 1; c < 256; c++) {
			dc.CharWidth((char)c, scale);
		}
		dc.TextWidth(all, scale, 0);
		dc.TextHeight(all, scale, 0);
		dc.MaxCharWidth(scale);
		dc.MaxCharHeight(scale);
		dc.DrawText(0, 100, scale, zxVec4(1, 1, 1, 1), all, 0, 0, 0, 3);
		dc.DrawText(all, scale, zxDeviceContext::ALIGN_CENTER, zxVec4(1, 1, 1, 1), zxRectangle(0, 0, 320, 240), true, 5);
	}
	tr.guiModel->Clear();
	return 0;
}
