#ifndef NORV_GUI_EDITWINDOW_H
#define NORV_GUI_EDITWINDOW_H

// A text field typed into: its text is the window's text variable (so a state key can hold
// it), optionally tied to a string configuration variable, numeric-only, starred, read-only,
// or wrapped into lines under a vertical scroll bar; the initial text may come from a file.

#include "gui/Window.h"

class zxCVar;
class zxSliderWindow;

// The working buffer every edit shares: 4095 characters and the terminator.
const int MAX_EDITFIELD = 4096;

class zxEditWindow : public zxWindow {
public:
	zxEditWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);
	~zxEditWindow() override;

	zxWinVar *GetWinVarByName(const char *name, bool fixup = false, drawWin_t **owner = nullptr) override;
	bool Parse(zxParser *src, bool rebuild = true) override;
	const char *HandleEvent(const sysEvent_t *event, bool *updateVisuals) override;
	void PostParse() override;
	void Activate(bool activate, zxStr &act) override;
	void GainFocus() override;
	void Draw(int time, float x, float y) override;
	// The draw reads the bar's value itself.
	void HandleBuddyUpdate(zxWindow *) override {}
	void RunNamedEvent(const char *eventName) override;
	bool ParseInternalVar(const char *name, zxParser *src) override;

	void InitCvar();
	void UpdateCvar(bool read, bool force = false);
	void EnsureCursorVisible();
	void InitScroller();

	int maxChars;
	int paintOffset;
	int cursorPos;
	int cursorLine;
	int cvarMax;
	bool wrap;
	bool readonly;
	bool numeric;
	zxStr sourceFile;
	zxSliderWindow *scroller;
	zxList<int> breaks;
	float sizeBias;
	int textIndex;
	int lastTextLength;
	bool forceScroll;
	zxWinBool password;
	zxWinStr cvarStr;
	zxCVar *cvar;
	zxWinBool liveUpdate;
	zxWinStr cvarGroup;

private:
	void CommonInit();
	// Typed characters (SE_CHAR) and key presses on the copied text of length len.
	const char *HandleChar(int c, const sysEvent_t *event, char *buffer, int len, const char *ret);
	const char *HandleKey(int key, char *buffer, int len, const char *ret);
	// The buffer becomes the text, the variable follows and the action script runs.
	void TextEdited(const char *buffer);
	// The bar is one of the children; a rebuilding parse frees it with them.
	bool scrollerAttached;
};

#endif
