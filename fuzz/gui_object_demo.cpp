// The GUI object's demo record. Input: the body of a demo file (pass-through codec), read
// with ReadFromDemoFile into a GUI loaded from a small file and into a new, empty GUI,
// which is then drawn and given an event. A refused dictionary (an error) is a correct
// answer; a crash or a huge allocation is not.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "framework/DemoFile.h"
#include "framework/KeyInput.h"
#include "fuzz/support/FuzzGui.h"
#include "sys/Sys.h"

namespace {
const char *const GUI = "windowDef Desktop { rect 0, 0, 640, 480 text \"gui::title\"\n"
						" windowDef button { rect 10, 10, 100, 20 onAction { set \"cmd\" \"press\"; } } }\n";

// The input as the body of the demo file demos/fuzz.demo of the GUIs' file system.
void WriteDemo(const uint8_t *data, size_t size) {
	static const char magic[] = "Norv RDEMO";
	const std::string dir = FuzzStartFileSystem() + "/base/demos";
	std::filesystem::create_directories(dir);
	std::ofstream out(dir + "/fuzz.demo", std::ios::binary | std::ios::trunc);
	out.write(magic, sizeof(magic)); // with its terminator
	out.write("\0\0\0\0", 4);        // codec 0
	out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
	out.close();
	fileSystemLocal.ClearDirCache();
}

void Read(zxUserInterfaceLocal *gui) {
	zxDemoFile demo;
	if (!demo.OpenForReading("demos/fuzz.demo")) {
		abort();
	}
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
	WriteDemo(data, size);
	zxUserInterfaceLocal *loaded = new zxUserInterfaceLocal;
	loaded->InitFromMemory("guis/demo.gui", GUI, static_cast<int>(strlen(GUI)));
	Read(loaded);
	zxUserInterfaceLocal *made = new zxUserInterfaceLocal;
	Read(made);
	delete loaded;
	delete made;
	return 0;
}
