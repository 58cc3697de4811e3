#ifndef NORV_GUI_BUTTONWINDOW_H
#define NORV_GUI_BUTTONWINDOW_H

// Skinned buttons (a three-part image stretched across the window) and framed windows (a
// three-part bar along the top and, mirrored, along the bottom).

#include "gui/BackgroundGroup.h"
#include "gui/Window.h"

class qvButtonWindow : public zxWindow {
public:
	qvButtonWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);
	zxWinVar *GetWinVarByName(const char *name, bool fixup = false, drawWin_t **owner = nullptr) override;
	void PostParse() override;
	void Draw(int time, float x, float y) override;
	bool ParseInternalVar(const char *name, zxParser *src) override;

	qvBackgroundGroup buttonMat;
	float edgeWidth;
	// Parsed and kept; nothing draws with it.
	zxVec4 hoverBorderColor;

private:
	void CommonInit();
	// The part variable of that name; null when none.
	zxWinVar *PartVar(const char *name);
};

class qvSuperWindow : public zxWindow {
public:
	qvSuperWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);
	zxWinVar *GetWinVarByName(const char *name, bool fixup = false, drawWin_t **owner = nullptr) override;
	void PostParse() override;
	void Draw(int time, float x, float y) override;
	bool ParseInternalVar(const char *name, zxParser *src) override;

	qvBackgroundGroup barMat;
	// x: the bar's end width; y: the bar's height.
	zxVec2 cornerSize;
	// Parsed and kept; nothing draws with them.
	zxVec2 edgeSize;
	zxVec4 margins;

private:
	void CommonInit();
};

// "x , y" and "x , y , z , w" as the window kinds' keywords write them; a missing comma is
// the parser's error.
void GUI_ParseVec2(zxParser *src, zxVec2 &out);
// A window kind's own variable read from the file: a "gui::" name binds it to the GUI's
// state, anything else is its value.
bool GUI_ParseKindVar(zxWindow *win, zxWinVar *var, zxParser *src);

#endif
