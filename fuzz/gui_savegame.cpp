// A GUI's saved-game record. Input: the first byte picks the saved-game version (16, 17 or
// 18), the rest is the record, read with ReadFromSaveGame into the fixture GUI of the
// saved-game tests (every window kind, transitions, time lines, scripts, registers),
// freshly parsed; then the GUI is activated, run through its time line, drawn and given a
// few events. A refused record (the GUI loaded again) is a correct answer; a crash, a read
// past the record or a huge allocation is not.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/File.h"
#include "framework/KeyInput.h"
#include "fuzz/support/FuzzGui.h"
#include "sys/Sys.h"
#include "tests/support/SaveVersionSession.h"

namespace {
const std::string &Fixture() {
	static const std::string text = [] {
		std::ifstream in(NORV_SOURCE_ROOT "tests/gui/fixtures/save_kinds.gui", std::ios::binary);
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}();
	return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > 262144) {
		return 0;
	}
	FuzzStartGuis();
	zxSaveVersionSession version;
	version.saveGameVersion = 16 + data[0] % 3;
	zxUserInterfaceLocal *gui = new zxUserInterfaceLocal;
	const std::string &text = Fixture();
	gui->InitFromMemory("guis/save_kinds.gui", text.c_str(), static_cast<int>(text.size()));
	zxFile_Memory f("fuzz.save", reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
	gui->ReadFromSaveGame(&f);
	if (gui->GetDesktop() != nullptr) {
		// The clock is the harness's: a saved time near the end of the range cannot step on.
		int time = 16;
		gui->Activate(true, time);
		for (int step = 0; step < 4; step++) {
			time += 300;
			gui->SetTime(time);
			gui->GetDesktop()->RunTimeEvents(time);
			gui->Redraw(time);
			sysEvent_t ev = {};
			ev.evType = SE_MOUSE;
			ev.evValue = 40 * step;
			ev.evValue2 = 30 * step;
			gui->HandleEvent(&ev, time);
			ev.evType = SE_KEY;
			ev.evValue = K_MOUSE1;
			ev.evValue2 = step % 2;
			gui->HandleEvent(&ev, time);
		}
		gui->HandleNamedEvent("Pulse");
	}
	delete gui;
	return 0;
}
