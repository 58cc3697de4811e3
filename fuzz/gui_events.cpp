// GUI events. Input: up to the first NUL, the body of an onAction block and of an
// onNamedEvent block of a small fixture GUI (a panel of buttons, a movable frame, a
// sibling for transitions), parsed and fixed up; every further 4 bytes are one step: a
// key, a mouse motion, a click, a controller axis, a time step, a named event, a state
// change, an activation or a trigger.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/FuzzGui.h"
#include "sys/Sys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 16384) {
		return 0;
	}
	const uint8_t *nul = static_cast<const uint8_t *>(memchr(data, 0, size));
	const size_t bodyLength = nul != nullptr ? static_cast<size_t>(nul - data) : size;
	const std::string body(reinterpret_cast<const char *>(data), bodyLength);
	const std::string text = "windowDef Desktop { rect 0, 0, 640, 480\n"
							 " onNamedEvent go { " + body + " }\n"
							 " windowDef panel { rect 100, 100, 300, 300 onActionRelease { set \"cmd\" \"release\"; }\n"
							 "  windowDef a { rect 0, 0, 50, 50 onAction { " + body + " } onTime 0 { set \"cmd\" \"t\"; } }\n"
							 "  windowDef b { rect 60, 0, 50, 50 onAction { setFocus \"a\"; } }\n"
							 "  windowDef box { rect 0, 60, 100, 100 windowDef c { rect 0, 0, 10, 10 onAction { } } }\n"
							 " }\n"
							 " windowDef frame { rect 400, 0, 200, 200 bordersize 4 modal 1 onAction { namedevent \"go\"; } }\n"
							 "}\n";
	FuzzStartGuis();
	zxUserInterfaceLocal *gui = new zxUserInterfaceLocal;
	gui->InitFromMemory("guis/fuzz.gui", text.c_str(), static_cast<int>(text.size()));
	if (gui->GetDesktop() != nullptr) {
		int time = 0;
		gui->Activate(true, time);
		for (size_t at = bodyLength + 1; at + 4 <= size; at += 4) {
			const uint8_t kind = data[at];
			const int a = static_cast<int8_t>(data[at + 1]) * 8;
			const int b = static_cast<int8_t>(data[at + 2]) * 8;
			const bool down = (data[at + 3] & 1) != 0;
			sysEvent_t ev = {};
			switch (kind % 10) {
			case 0:
				ev.evType = SE_KEY;
				ev.evValue = data[at + 1];
				ev.evValue2 = down;
				gui->HandleEvent(&ev, time);
				break;
			case 1:
				ev.evType = (data[at + 3] & 2) ? SE_MOUSE_ABS : SE_MOUSE;
				ev.evValue = (data[at + 3] & 4) ? -2000 : a;
				ev.evValue2 = b;
				gui->HandleEvent(&ev, time);
				break;
			case 2:
				gui->SetCursor(static_cast<float>(data[at + 1]) * 2.5f, static_cast<float>(data[at + 2]) * 1.9f);
				ev.evType = SE_KEY;
				ev.evValue = (data[at + 3] & 2) ? 188 : 187;
				ev.evValue2 = down;
				gui->HandleEvent(&ev, time);
				break;
			case 3:
				ev.evType = SE_JOYSTICK;
				ev.evValue = data[at + 1] % 6;
				ev.evValue2 = static_cast<int8_t>(data[at + 2]);
				gui->HandleEvent(&ev, time);
				break;
			case 4:
				time += data[at + 1] + (data[at + 2] << 8);
				gui->Redraw(time);
				break;
			case 5:
				gui->HandleNamedEvent((data[at + 3] & 1) ? "go" : "other");
				break;
			case 6:
				gui->SetStateInt("scaleto43", static_cast<int8_t>(data[at + 1]));
				gui->StateChanged(time, down);
				break;
			case 7:
				gui->Activate(down, time);
				break;
			case 8:
				gui->Trigger(time);
				break;
			default:
				gui->GetDesktop()->ResetTime(data[at + 1]);
				break;
			}
		}
	}
	delete gui;
	return 0;
}
