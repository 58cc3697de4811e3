// Text laid out in a rectangle. Input: a 24-byte header, then the text (cut at its first
// NUL): rectangle x, y, w, h and the scale as floats, then one byte of flags (bit 0 wrap,
// bit 1 calcOnly, bit 2 breaks, bits 3-4 alignment), one signed byte of cursor, two bytes
// of limit. The text goes through the rectangle DrawText of a device context over a made-up
// font, with and without calcOnly. Any rectangle, scale or cursor is allowed: a crash, a
// line-buffer overrun, a layout that never ends or an overflowing conversion is a fault.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/DeviceContext.h"
#include "renderer/GuiModel.h"
#include "tests/renderer/FontTestSupport.h"

namespace {

zxDeviceContext &Start() {
	static zxDeviceContext *dc = [] {
		zxTestFileSystem &fs = FuzzStartRenderer("materials/gui.mtr", "_default { { map _default } }\n");
		for (int size : { 12, 24, 48 }) {
			fs.AddFile("fonts/english/fontImage_" + std::to_string(size) + ".dat", zxTestFontFile(size));
		}
		cvarSystem->SetCVarString("sys_lang", "english");
		static zxDeviceContext made;
		made.Init();
		made.PushClipRect(0, 0, 640, 480);
		made.PushClipRect(10, 10, 300, 200);
		return &made;
	}();
	return *dc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const size_t HEADER = 24;
	if (size < HEADER || size > 1 << 16) {
		return 0;
	}
	zxDeviceContext &dc = Start();
	float f[5];
	memcpy(f, data, sizeof(f));
	const uint8_t flags = data[20];
	const int cursor = static_cast<int8_t>(data[21]);
	const int limit = data[22] | (data[23] << 8);
	const std::string text(reinterpret_cast<const char *>(data + HEADER), size - HEADER);
	const zxRectangle rect(f[0], f[1], f[2], f[3]);
	const bool wrap = flags & 1;
	const int align = (flags >> 3) & 3;
	zxList<int> breaks;
	zxList<int> *breaksOut = (flags & 4) ? &breaks : nullptr;
	tr.guiModel->Clear();
	dc.DrawText(text.c_str(), f[4], align, zxVec4(1, 1, 1, 1), rect, wrap, cursor, (flags & 2) != 0, breaksOut, limit);
	dc.DrawText(text.c_str(), f[4], align, zxVec4(1, 1, 1, 1), rect, wrap, cursor, true, &breaks, limit);
	dc.DrawText(f[0], f[1], f[4], zxVec4(1, 1, 1, 1), text.c_str(), f[3], limit, 0, cursor);
	dc.TextWidth(text.c_str(), f[4], limit);
	dc.TextHeight(text.c_str(), f[4], limit);
	tr.guiModel->Clear();
	return 0;
}
