// The demo time line's statistics file. Input: the bytes of the statistics file, then up to
// 64 bytes of preview image names separated by ",", then one byte giving that tail's
// length. The names become ".tga" files beside the statistics file; the marker window is
// activated, drawn with the cursor over the line, clicked left and right and given Space.
// Any count, field or name is allowed: a crash, a read past the file or a leak is a fault.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/FileSystemLocal.h"
#include "framework/KeyInput.h"
#include "fuzz/support/FuzzGui.h"
#include "renderer/GuiModel.h"
#include "renderer/RenderLocal.h"
#include "sys/Sys.h"
#include "tests/renderer/FontTestSupport.h"

namespace {

const char *const MARKER_GUI = "windowDef Desktop { rect 0, 0, 640, 480\n"
							   " markerDef line { rect 64, 100, 512, 64 background \"gui/graph\" markerMat \"gui/graph\"\n"
							   "  markerStop \"gui/graph\" markerColor 1, 1, 1, 1 }\n"
							   " windowDef markerText { rect 0, 0, 100, 20 }\n"
							   " windowDef markerBackground { rect 0, 300, 100, 100 }\n"
							   "}\n";

std::string root;

void Start() {
	static bool started = [] {
		root = FuzzStartFileSystem();
		std::filesystem::create_directories(root + "/base/fonts/english");
		std::filesystem::create_directories(root + "/base/materials");
		for (int size : { 12, 24, 48 }) {
			std::ofstream(root + "/base/fonts/english/fontImage_" + std::to_string(size) + ".dat", std::ios::binary)
				<< zxTestFontFile(size);
		}
		// No stage: nothing to upload into without OpenGL.
		std::ofstream(root + "/base/materials/marker.mtr") << "gui/graph { }\n";
		fileSystemLocal.ClearDirCache();
		FuzzStartGuis();
		if (tr.guiModel == nullptr) {
			tr.guiModel = new zxGuiModel;
		}
		tr.guiModel->Clear();
		uiManagerLocal.Init();
		return true;
	}();
	(void)started;
}

void Key(zxUserInterfaceLocal *gui, int key) {
	for (int down : { 1, 0 }) {
		sysEvent_t ev = {};
		ev.evType = SE_KEY;
		ev.evValue = key;
		ev.evValue2 = down;
		gui->HandleEvent(&ev, 100);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > 80000) {
		return 0;
	}
	Start();
	const size_t tail = std::min<size_t>(std::min<size_t>(data[size - 1], 64), size - 1);
	const size_t statsSize = size - 1 - tail;
	const std::string dir = root + "/base/demos/fuzz";
	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
	std::filesystem::create_directories(dir);
	std::ofstream(dir + "/stats.dat", std::ios::binary)
		.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(statsSize));
	std::string name;
	for (size_t i = statsSize; i <= size - 1; i++) {
		const char c = i < size - 1 ? static_cast<char>(data[i]) : ',';
		if (c == ',') {
			if (!name.empty()) {
				// A valid 1 x 1 picture: the image reader is not what this target tests.
				static const char tga[22] = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8, 0, 0, 0, 0 };
				std::ofstream(dir + "/" + name + ".tga", std::ios::binary).write(tga, sizeof(tga));
			}
			name.clear();
		} else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-') {
			name += c;
		}
	}
	fileSystemLocal.ClearDirCache();

	zxUserInterfaceLocal *gui = new zxUserInterfaceLocal;
	gui->InitFromMemory("guis/fuzz.gui", MARKER_GUI, static_cast<int>(strlen(MARKER_GUI)));
	gui->SetStateString("statData", "demos/fuzz/stats.dat");
	gui->SetStateInt("loadLength", static_cast<int>(statsSize * 7));
	gui->SetStateString("loadPct", "0.5");
	gui->Activate(true, 0);
	// Twice: every activation reads the file again.
	gui->Activate(true, 10);
	for (float x : { 70.0f, 320.0f, 575.0f }) {
		gui->SetCursor(x, 150.0f);
		tr.guiModel->Clear();
		gui->Redraw(100);
		sysEvent_t move = {};
		move.evType = SE_MOUSE;
		gui->HandleEvent(&move, 100);
		gui->HandleEvent(&move, 100);
		Key(gui, K_MOUSE1);
	}
	Key(gui, K_SPACE);
	Key(gui, K_MOUSE2);
	tr.guiModel->Clear();
	gui->Redraw(200);
	delete gui;
	return 0;
}
