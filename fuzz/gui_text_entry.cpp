// Text entry in GUIs. Input: steps of 4 bytes over a fixture GUI of edit windows (one-line
// bound to a state key, wrapped with its scroll bar, starred and numeric, read-only and kept
// scrolled, tied to a variable), a bind window and a field window, drawn into the GUI model
// over a made-up font. A step is a typed character, a key press or release (Ctrl and Shift
// held or not), a focus change, a bound text (around the edit buffer's length or up to
// 256 KiB; the field's up to 255 characters), a cursor position,
// overstrike, a click, a named event or a redraw. A write past the shared edit buffer or the
// bind window's answer is a fault.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/KeyInput.h"
#include "fuzz/support/FuzzGuiDrawing.h"
#include "sys/Sys.h"

namespace {

const char *const FIXTURE = "windowDef Desktop { rect 0, 0, 640, 480\n"
							" editDef line { rect 10, 10, 200, 30 text \"gui::line\" maxchars 100000 textscale 1 }\n"
							" editDef lines { rect 10, 50, 100, 80 wrap 1 maxchars 5000 text \"gui::lines\" }\n"
							" editDef pin { rect 10, 140, 60, 20 password 1 numeric 1 maxchars 1 }\n"
							" editDef log { rect 10, 170, 100, 60 wrap 1 readonly 1 forceScroll 1 text \"gui::lines\" }\n"
							" editDef var { rect 10, 240, 100, 20 cvar \"gui_fuzzEntry\" cvarMax 10 cvarGroup \"g\"\n"
							"  onEnter { set \"cmd\" \"$var::text\"; } }\n"
							" bindDef key { rect 300, 10, 200, 20 bind \"_fuzzCommand\" }\n"
							" fieldDef field { rect 300, 40, 50, 20 text \"gui::field\" cursorvar \"pos\" showcursor 1 }\n"
							"}\n";
const char *const WINDOWS[] = { "line", "lines", "pin", "log", "var", "key", "field" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 16384) {
		return 0;
	}
	FuzzStartGuiDrawing();
	// Each input starts from the same variable.
	cvarSystem->SetCVarString("gui_fuzzEntry", "");
	zxUserInterfaceLocal *gui = new zxUserInterfaceLocal;
	gui->InitFromMemory("guis/fuzz.gui", FIXTURE, static_cast<int>(strlen(FIXTURE)));
	zxWindow *desktop = gui->GetDesktop();
	uiManagerLocal.GetDC()->SetOverStrike(false);
	int time = 0;
	for (size_t at = 0; desktop != nullptr && at + 4 <= size; at += 4) {
		const uint8_t kind = data[at];
		const uint8_t a = data[at + 1];
		const uint8_t b = data[at + 2];
		const uint8_t c = data[at + 3];
		zxKeyInput::PreliminaryKeyEvent(K_CTRL, (c & 2) != 0);
		zxKeyInput::PreliminaryKeyEvent(K_SHIFT, (c & 4) != 0);
		sysEvent_t ev = {};
		switch (kind % 10) {
		case 0:
		case 1:
			ev.evType = SE_CHAR;
			ev.evValue = a;
			ev.evValue2 = c & 1;
			gui->HandleEvent(&ev, time);
			break;
		case 2:
			ev.evType = SE_KEY;
			ev.evValue = a;
			ev.evValue2 = c & 1;
			gui->HandleEvent(&ev, time);
			break;
		case 3: {
			drawWin_t *dw = desktop->FindChildByName(WINDOWS[a % (sizeof(WINDOWS) / sizeof(WINDOWS[0]))]);
			if (dw != nullptr && dw->win != nullptr) {
				desktop->SetFocus(dw->win);
			}
			break;
		}
		case 4: {
			// Lengths around the buffer's edge, or the byte's multiple of 1 KiB.
			const size_t length = (c & 1) ? static_cast<size_t>(a) * 1024 + b : 4080 + b % 32;
			const char *key = (c & 16) ? "field" : (c & 8) ? "lines" : "line";
			const std::string text((c & 16) ? a : length, static_cast<char>('a' + b % 26));
			gui->SetStateString(key, text.c_str());
			break;
		}
		case 5:
			gui->SetStateInt("pos", static_cast<int8_t>(a) * 64 + b);
			break;
		case 6:
			uiManagerLocal.GetDC()->SetOverStrike((a & 1) != 0);
			break;
		case 7:
			gui->SetCursor(a * 2.5f, b * 1.9f);
			ev.evType = SE_KEY;
			ev.evValue = (c & 8) ? K_MOUSE2 : K_MOUSE1;
			ev.evValue2 = c & 1;
			gui->HandleEvent(&ev, time);
			break;
		case 8:
			gui->HandleNamedEvent((a & 1) ? "cvar write g" : "cvar read g");
			break;
		default:
			time += a;
			tr.guiModel->Clear();
			gui->Redraw(time);
			break;
		}
	}
	zxKeyInput::PreliminaryKeyEvent(K_CTRL, false);
	zxKeyInput::PreliminaryKeyEvent(K_SHIFT, false);
	delete gui;
	return 0;
}
