// GUI files drawn. Input: one byte of settings, then the bytes of one .gui file, loaded as
// guis/fuzz.gui and redrawn three times at growing times into the GUI model through the
// manager's device context over a made-up font. Settings: bits 0-1 r_skipGuiShaders, bits
// 2-3 gui_debug (3 counts as 2), bit 4 gui_edit, bit 5 r_scaleMenusTo43, bit 6
// gui_hudAdjustAspect, bit 7 an active GUI. Any rectangle, scale or text is allowed: a crash,
// a write past the debug text or a conversion that overflows is a fault.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/CVarSystem.h"
#include "fuzz/support/FuzzGuiDrawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > 65536) {
		return 0;
	}
	FuzzStartGuiDrawing();
	const uint8_t s = data[0];
	cvarSystem->SetCVarInteger("r_skipGuiShaders", s & 3);
	cvarSystem->SetCVarInteger("gui_debug", std::min((s >> 2) & 3, 2));
	cvarSystem->SetCVarBool("gui_edit", (s & 16) != 0);
	cvarSystem->SetCVarBool("r_scaleMenusTo43", (s & 32) != 0);
	cvarSystem->SetCVarBool("gui_hudAdjustAspect", (s & 64) != 0);
	const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
	zxUserInterfaceLocal *gui = new zxUserInterfaceLocal;
	gui->InitFromMemory("guis/fuzz.gui", text.c_str(), static_cast<int>(text.size()));
	if (s & 128) {
		gui->Activate(true, 0);
	}
	gui->SetCursor(320.0f, 240.0f);
	for (int time : { 0, 100, 5000 }) {
		tr.guiModel->Clear();
		gui->Redraw(time);
	}
	delete gui;
	return 0;
}
