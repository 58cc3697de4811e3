// Menu controls fed through the GUI state, as a server's rows and a menu's settings reach
// them, over a fixed menu of a list (columns, icons, multiple selection), a choice and two
// sliders. Input: records, each a kind byte and its text up to the next NUL: a list row,
// the choice's entries or values, a selection, the state key naming the slider's variable
// (the first one is also there before the menu loads), a variable's value, a removed row,
// or a run of steps, 2 bytes each: state changes, keys, characters, clicks, named events,
// redraws and activations.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/KeyInput.h"
#include "fuzz/support/FuzzGui.h"
#include "sys/Sys.h"

namespace {
const char *const MENU = "windowDef Desktop { rect 0, 0, 640, 480\n"
						 " listDef list { rect 10, 10, 300, 200 listName \"rows\" multipleSel 1\n"
						 "  tabstops \"0, 40, 120\" tabTypes \"1, 0, 0\" tabaligns \"1, 0, 2\" tabvaligns \"1, 2, 0\"\n"
						 "  tabIconSizes \"16, 16, 0, 0, 0, 0\" tabIconVOffset \"2\" mtr_a \"gui/a\"\n"
						 "  onAction { set \"cmd\" \"act\"; } onEnter { set \"cmd\" \"enter\"; } }\n"
						 " choiceDef pick { rect 10, 220, 200, 20 choices \"gui::c_choices\" values \"gui::c_values\"\n"
						 "  cvar \"gui_fuzzChoice\" gui \"pickIndex\" choiceType 1 updateGroup \"g\" textshadow 1 }\n"
						 " sliderDef slide { rect 10, 250, 200, 20 cvar \"gui::s_cvar\" low -5 high 50 step 7\n"
						 "  cvarGroup \"g\" }\n"
						 " sliderDef bar { rect 220, 10, 20, 200 vertical 1 verticalflip 1 cvar \"gui_fuzzSlider\" }\n"
						 "}\n";
const int KEYS[] = { K_UPARROW, K_DOWNARROW, K_LEFTARROW, K_RIGHTARROW, K_PGUP,	  K_PGDN,	K_MWHEELUP,
					 K_MWHEELDOWN, K_ENTER,  K_KP_ENTER,  K_MOUSE1,		K_MOUSE2, K_CTRL,	K_HOME };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 200000) {
		return 0;
	}
	FuzzStartGuis();
	cvarSystem->SetCVarString("gui_fuzzChoice", "0");
	cvarSystem->SetCVarString("gui_fuzzSlider", "0");
	zxUserInterfaceLocal *gui = new zxUserInterfaceLocal;
	// The first variable name is in the state before the menu binds to it.
	for (size_t at = 0; at < size;) {
		const uint8_t *nul = static_cast<const uint8_t *>(memchr(data + at + 1, 0, size - at - 1));
		const size_t end = nul != nullptr ? static_cast<size_t>(nul - data) : size;
		if (data[at] % 8 == 4) {
			gui->SetStateString("s_cvar", std::string(reinterpret_cast<const char *>(data + at + 1), end - at - 1).c_str());
			break;
		}
		at = end + 1;
	}
	gui->InitFromMemory("guis/fuzz.gui", MENU, static_cast<int>(strlen(MENU)));
	if (gui->GetDesktop() != nullptr) {
		int time = 0;
		int row = 0;
		gui->Activate(true, time);
		size_t at = 0;
		while (at < size) {
			// The kind byte may itself be a NUL.
			const uint8_t *nul = static_cast<const uint8_t *>(memchr(data + at + 1, 0, size - at - 1));
			const size_t end = nul != nullptr ? static_cast<size_t>(nul - data) : size;
			const uint8_t kind = data[at];
			const std::string text(reinterpret_cast<const char *>(data + at + 1), end - at - 1);
			switch (kind % 8) {
			case 0:
				gui->SetStateString(va("rows_item_%i", row++), text.c_str());
				break;
			case 1:
				gui->SetStateString("c_choices", text.c_str());
				break;
			case 2:
				gui->SetStateString("c_values", text.c_str());
				break;
			case 3:
				gui->SetStateString(va("rows_sel_%i", static_cast<int>(kind / 8) % 4), text.c_str());
				break;
			case 4:
				gui->SetStateString("s_cvar", text.c_str());
				break;
			case 5:
				cvarSystem->SetCVarString((kind & 8) ? "gui_fuzzSlider" : "gui_fuzzChoice", text.c_str());
				break;
			case 6:
				gui->DeleteStateVar(va("rows_item_%i", row > 0 ? --row : 0));
				break;
			default:
				for (size_t i = 0; i + 1 < text.size(); i += 2) {
					const uint8_t a = static_cast<uint8_t>(text[i]);
					const uint8_t b = static_cast<uint8_t>(text[i + 1]);
					sysEvent_t ev = {};
					switch (a % 7) {
					case 0:
						gui->StateChanged(time, (b & 1) != 0);
						break;
					case 1:
						ev.evType = SE_KEY;
						ev.evValue = KEYS[(b >> 1) % (sizeof(KEYS) / sizeof(KEYS[0]))];
						ev.evValue2 = b & 1;
						gui->HandleEvent(&ev, time);
						break;
					case 2:
						ev.evType = SE_CHAR;
						ev.evValue = b;
						gui->HandleEvent(&ev, time);
						break;
					case 3:
						gui->SetCursor(static_cast<float>(b) * 2.5f, static_cast<float>(a) * 1.9f);
						ev.evType = SE_MOUSE;
						ev.evValue = 1;
						gui->HandleEvent(&ev, time);
						break;
					case 4:
						gui->HandleNamedEvent((b & 1) ? "cvar write g" : "cvar read g");
						break;
					case 5:
						time += b * 8;
						gui->Redraw(time);
						break;
					default:
						gui->Activate((b & 1) != 0, time);
						break;
					}
				}
				break;
			}
			at = end + 1;
		}
		gui->Redraw(time + 16);
	}
	delete gui;
	return 0;
}
