#ifndef NORV_GUI_SIMPLEWINDOW_H
#define NORV_GUI_SIMPLEWINDOW_H

// A draw-only record that replaces a parsed window without scripts, children, expressions
// or events: its properties and variables, taken over with their state bindings.

#include "gui/Window.h"

class zxSimpleWindow {
public:
	// From the loading GUI's arena, as the window it replaces.
	NORV_GUI_ARENA_OBJECT
	explicit zxSimpleWindow(zxWindow *win);
	virtual ~zxSimpleWindow() {}
	// Saved games (WindowSave.cpp); reading is false when the file ends early.
	virtual void WriteToSaveGame(zxFile *f);
	virtual bool ReadFromSaveGame(zxFile *f);
	// The variable of a transition code; null for a code outside the table.
	zxWinVar *VarOfTransitionCode(int code);
	zxWinVar *GetWinVarByName(const char *name);
	int GetWinVarOffset(zxWinVar *var, drawWin_t *owner);
	size_t Size();
	zxWindow *GetParent() const { return mParent; }

	// Drawing at the parent's client origin (SimpleWindowDraw.cpp).
	void Redraw(float x, float y);
	void StateChanged(bool redraw);
	void Translate(int fontNum) { translateFontNum = fontNum; }
	void CalcClientRect(float xofs, float yofs);
	void SetupTransforms(float x, float y);
	void DrawBackground(const zxRectangle &drawRect);
	void DrawBorderAndCaption(const zxRectangle &drawRect);

	zxStr name;
	zxUserInterfaceLocal *gui;
	zxDeviceContext *dc;
	int flags;
	zxRectangle drawRect, clientRect, textRect;
	zxVec2 origin;
	int fontNum;
	float matScalex, matScaley, borderSize;
	int textAlign;
	float textAlignx, textAligny;
	int textShadow;
	zxWinStr text;
	zxWinBool visible;
	zxWinRectangle rect;
	zxWinVec4 backColor, matColor, foreColor, borderColor;
	zxWinFloat textScale, rotate;
	zxWinVec2 shear;
	zxWinBackground backGroundName;
	const zxMaterial *background;
	zxWindow *mParent;
	zxWinBool hideCursor;
	zxWinInt anchor, anchorTo;
	zxWinFloat anchorFactor;
	bool noClipBackground;
	int translateFontNum;
};

#endif
