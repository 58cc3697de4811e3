// The window each typed block of a .gui file makes.

#include <cstring>

#include "gui/BindWindow.h"
#include "gui/ButtonWindow.h"
#include "gui/ChoiceWindow.h"
#include "gui/EditWindow.h"
#include "gui/FieldWindow.h"
#include "gui/ListWindow.h"
#include "gui/MarkerWindow.h"
#include "gui/RenderWindow.h"
#include "gui/SliderWindow.h"
#include "gui/TabWindow.h"
#include "gui/Window.h"

// Chooses a window class by comparing the block's keyword, case included, with one literal after
// another, and returns a new object built from the same two arguments. A keyword that equals none
// of them, for example "SliderDef" with a capital S, gets a plain zxWindow, so an unknown word
// raises no error and null is not returned for it. The pointer comes straight from new. A further
// kind needs its test ahead of the final return.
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
	if (strcmp(kind, "tabContainerDef") == 0) {
		return new qvTabContainerWindow(dc, gui);
	}
	if (strcmp(kind, "tabDef") == 0) {
		return new qvTabWindow(dc, gui);
	}
	if (strcmp(kind, "buttonDef") == 0) {
		return new qvButtonWindow(dc, gui);
	}
	if (strcmp(kind, "superWindowDef") == 0) {
		return new qvSuperWindow(dc, gui);
	}
	if (strcmp(kind, "markerDef") == 0) {
		return new zxMarkerWindow(dc, gui);
	}
	if (strcmp(kind, "editDef") == 0) {
		return new zxEditWindow(dc, gui);
	}
	if (strcmp(kind, "bindDef") == 0) {
		return new zxBindWindow(dc, gui);
	}
	if (strcmp(kind, "fieldDef") == 0) {
		return new zxFieldWindow(dc, gui);
	}
	if (strcmp(kind, "renderDef") == 0) {
		return new zxRenderWindow(dc, gui);
	}
	return new zxWindow(dc, gui);
}
