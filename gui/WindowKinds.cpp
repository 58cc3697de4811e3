// The window each typed block of a .gui file makes.

#include <cstring>

#include "gui/ChoiceWindow.h"
#include "gui/ListWindow.h"
#include "gui/SliderWindow.h"
#include "gui/Window.h"

zxWindow *GUI_NewWindowOfKind(const char *kind, zxDeviceContext *dc, zxUserInterfaceLocal *gui) {
	if (strcmp(kind, "sliderDef") == 0) {
		return new zxSliderWindow(dc, gui);
	}
	if (strcmp(kind, "listDef") == 0) {
		return new zxListWindow(dc, gui);
	}
	if (strcmp(kind, "choiceDef") == 0) {
		return new zxChoiceWindow(dc, gui);
	}
	return new zxWindow(dc, gui);
}
