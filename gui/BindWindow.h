#ifndef NORV_GUI_BINDWINDOW_H
#define NORV_GUI_BINDWINDOW_H

// A key-binding row: shows the keys bound to a console command (the GUI keeps their names
// in its state under the command's name) and, after a click, turns the next key press into
// a "bind" or "clearbind" command for whoever drives the GUI.

#include "gui/Window.h"

class zxBindWindow : public zxWindow {
public:
	zxBindWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);

	zxWinVar *GetWinVarByName(const char *name, bool fixup = false, drawWin_t **owner = nullptr) override;
	const char *HandleEvent(const sysEvent_t *event, bool *updateVisuals) override;
	void PostParse() override;
	void Draw(int time, float x, float y) override;
	void Activate(bool activate, zxStr &act) override;

	// The command; once parsed, bound to the state key of that name.
	zxWinStr bindName;
	bool waitingOnKey;

private:
	void CommonInit();
};

#endif
