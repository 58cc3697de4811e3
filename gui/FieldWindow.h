#ifndef NORV_GUI_FIELDWINDOW_H
#define NORV_GUI_FIELDWINDOW_H

// One line of text with a cursor whose position a GUI state key holds, scrolled so that the
// text's tail fits the window.

#include "gui/Window.h"

class zxFieldWindow : public zxWindow {
public:
	zxFieldWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);

	void Draw(int time, float x, float y) override;
	bool ParseInternalVar(const char *name, zxParser *src) override;

	int cursorPos;
	int lastTextLength;
	int lastCursorPos;
	int paintOffset;
	bool showCursor;
	zxStr cursorVar;

private:
	void CommonInit();
	// The leading characters to skip for the first len to fit.
	void CalcPaintOffset(int len);
};

#endif
