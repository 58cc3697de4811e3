#ifndef NORV_FUZZ_SUPPORT_FUZZGUI_H
#define NORV_FUZZ_SUPPORT_FUZZGUI_H

// The declaration manager (with the material tables, so expressions can look tables up)
// and the image manager started once per run; each input is loaded as a GUI of its own,
// fixed up, evaluated and destroyed.

#include <cstdlib>
#include <string>

#include "fuzz/support/FuzzMaterial.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"
#include "renderer/Image.h"

inline void FuzzStartGuis() {
	static bool started = [] {
		FuzzWriteMaterialTables();
		declManagerLocal.Init();
		globalImages->Init();
		atexit([] {
			uiManagerLocal.Shutdown();
			declManagerLocal.Shutdown();
			globalImages->Shutdown();
		});
		return true;
	}();
	(void)started;
}

// Loads the text as a .gui file, fixes it up and evaluates it at each of the times.
inline void FuzzLoadGui(const std::string &text, const int *times, int numTimes) {
	FuzzStartGuis();
	zxUserInterfaceLocal *gui = new zxUserInterfaceLocal;
	gui->InitFromMemory("guis/fuzz.gui", text.c_str(), static_cast<int>(text.size()));
	zxWindow *desktop = gui->GetDesktop();
	if (desktop != nullptr) {
		desktop->FixupParms();
		for (int i = 0; i < numTimes; i++) {
			gui->SetTime(times[i]);
			desktop->EvalRegs(-1, true);
		}
	}
	delete gui;
}

#endif
