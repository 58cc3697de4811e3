// The GUI object's demo record. Input: the body of a demo file (pass-through codec), read
// with ReadFromDemoFile into a GUI loaded from a small file and into a new, empty GUI,
// which is then drawn and given an event. A refused dictionary (an error) is a correct
// answer; a crash or a huge allocation is not.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/DemoFile.h"
#include "fuzz/support/FuzzGui.h"
#include "fuzz/support/FuzzImage.h"
#include "sys/Sys.h"

namespace {
const char *const GUI = "windowDef Desktop { rect 0, 0, 640, 480 text \"gui::title\"\n"
						" windowDef button { rect 10, 10, 100, 20 onAction { set \"cmd\" \"press\"; } } }\n";

void Read(zxUserInterfaceLocal *gui, const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzInputAsFile("fuzz/unused", nullptr, 0);
	zxDemoFile demo;
	FuzzOpenDemo(fs, data, size, demo);
	try {
		gui->ReadFromDemoFile(&demo);
	} catch (const zxException &) {
		return;
	}
	gui->StateChanged(16, true);
	gui->Redraw(16);
	sysEvent_t ev = {};
	ev.evType = SE_KEY;
	ev.evValue = K_MOUSE1;
	ev.evValue2 = 1;
	gui->HandleEvent(&ev, 16);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	FuzzStartGuis();
	zxUserInterfaceLocal *loaded = new zxUserInterfaceLocal;
	loaded->InitFromMemory("guis/demo.gui", GUI, static_cast<int>(strlen(GUI)));
	Read(loaded, data, size);
	zxUserInterfaceLocal *made = new zxUserInterfaceLocal;
	Read(made, data, size);
	delete loaded;
	delete made;
	return 0;
}
