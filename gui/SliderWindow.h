#ifndef NORV_GUI_SLIDERWINDOW_H
#define NORV_GUI_SLIDERWINDOW_H

// A thumb that moves between a low and a high value: bound through a state key to a float
// configuration variable, or, made in code by a list or edit window, its scroll bar, which
// tells its buddy of every change instead.

#include "gui/Window.h"

class zxCVar;

class zxSliderWindow : public zxWindow {
public:
	zxSliderWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);

	zxWinVar *GetWinVarByName(const char *name, bool fixup = false, drawWin_t **owner = nullptr) override;
	const char *HandleEvent(const sysEvent_t *event, bool *updateVisuals) override;
	void PostParse() override;
	void Activate(bool activate, zxStr &act) override;
	void Draw(int time, float x, float y) override;
	void DrawBackground(const zxRectangle &drawRect) override;
	const char *RouteMouseCoords(float xd, float yd) override;
	void SetBuddy(zxWindow *buddy) override { buddyWin = buddy; }
	void RunNamedEvent(const char *eventName) override;
	bool ParseInternalVar(const char *name, zxParser *src) override;

	// A scroll bar's set-up in place of a parsed block.
	void InitWithDefaults(const char *name, const zxRectangle &rect, const zxVec4 &foreColor, const zxVec4 &matColor,
						  const char *background, const char *thumbShader, bool vertical, bool scrollbar);
	void SetRange(float low, float high, float step);
	float GetLow() const { return low; }
	float GetHigh() const { return high; }
	void SetValue(float v) { value = v; }
	float GetValue() const { return value.data; }

	zxWinFloat value;
	float low, high;
	float thumbWidth, thumbHeight;
	float stepSize;
	zxRectangle thumbRect;
	const zxMaterial *thumbMat;
	bool vertical, verticalFlip, scrollbar;
	zxWindow *buddyWin;
	zxStr thumbShader;
	zxWinStr cvarStr;
	zxCVar *cvar;
	bool cvar_init;
	zxWinBool liveUpdate;
	zxWinStr cvarGroup;

private:
	void InitCvar();
	void UpdateCvar(bool read, bool force = false);
	// The value moved by a key or a drag reaches the buddy or the variable.
	void ValueChanged();
};

// A GUI material by name (a default one when missing) with its image size; 0 by 0 when the
// image is not known.
const zxMaterial *GUI_FindGuiMaterial(const char *name, float *width = nullptr, float *height = nullptr);

// The hover colour while the cursor is over a hovered window taking events; otherwise the
// hover flag is cleared and the colour is the fore colour.
const zxVec4 &GUI_HoverColor(zxWindow *win);

class zxKeywordTable;
// The window kind's own variable of that name (owner cleared), or null.
zxWinVar *GUI_OwnWinVar(const char *name, const zxKeywordTable &names, zxWinVar *const *vars, drawWin_t **owner);

// Makes the scroll bar the owner's last child, scrolling the owner.
void GUI_AttachScrollBar(zxWindow *owner, zxSliderWindow *bar);

// "cvar read <group>" / "cvar write <group>": 1 read, 2 write, 0 neither.
int GUI_CvarGroupEvent(const char *eventName, const char *group);

#endif
