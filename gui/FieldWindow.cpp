// The field window: the cursor from the state and the paint offset that keeps the text's
// tail in the window.

#include "gui/FieldWindow.h"

#include "gui/KeywordTable.h"
#include "gui/UserInterfaceLocal.h"
#include "renderer/DeviceContext.h"

zxFieldWindow::zxFieldWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : zxWindow(dc, gui) {
	CommonInit();
}

void zxFieldWindow::CommonInit() {
	cursorPos = 0;
	lastTextLength = 0;
	lastCursorPos = 0;
	paintOffset = 0;
	showCursor = false;
}

bool zxFieldWindow::ParseInternalVar(const char *n, zxParser *src) {
	if (zxStr::Icmp(n, "cursorvar") == 0) {
		ParseString(src, cursorVar);
		return true;
	}
	if (zxStr::Icmp(n, "showcursor") == 0) {
		showCursor = src->ParseBool();
		return true;
	}
	return zxWindow::ParseInternalVar(n, src);
}

// Shortens the measured head until it fits and counts the characters removed; Draw skips that many
// at the front. If 14 of 20 characters fit, the offset is 6.
void zxFieldWindow::CalcPaintOffset(int len) {
	lastTextLength = len;
	lastCursorPos = cursorPos;
	paintOffset = 0;
	SetFont();
	int width = dc->TextWidth(text.c_str(), textScale.data, 0);
	while (width > textRect.w && len > 0) {
		len--;
		width = dc->TextWidth(text.c_str(), textScale.data, len);
		paintOffset++;
	}
}

void zxFieldWindow::Draw(int, float, float) {
	text.Update();
	const int len = text.data.Length();
	cursorPos = gui != nullptr ? gui->GetStateInt(cursorVar.c_str()) : 0;
	// Measuring is repeated only when the length or the state's cursor changes. lastCursorPos
	// holds the value before Draw limits it, so a key past the end does not force a new
	// measurement each frame.
	if (len != lastTextLength || cursorPos != lastCursorPos) {
		CalcPaintOffset(len);
	}
	// When not even one character fits, the offset equals the length; drawing then starts at the
	// front again.
	if (paintOffset >= len) {
		paintOffset = 0;
	}
	if (cursorPos > len) {
		cursorPos = len;
	}
	const bool cursor = (flags & WIN_FOCUS) || showCursor;
	dc->DrawText(text.c_str() + paintOffset, textScale.data, 0, foreColor.data, textRect, false,
				 cursor ? cursorPos - paintOffset : -1);
}
