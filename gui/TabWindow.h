#ifndef NORV_GUI_TABWINDOW_H
#define NORV_GUI_TABWINDOW_H

// Tabbed pages: a container draws one button per tab window among its children and shows
// only the active tab. The active index is published in the container's "activeTab".

#include "gui/BackgroundGroup.h"
#include "gui/Window.h"

class qvTabWindow;

class qvTabContainerWindow : public zxWindow {
public:
	qvTabContainerWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);
	zxWinVar *GetWinVarByName(const char *name, bool fixup = false, drawWin_t **owner = nullptr) override;
	const char *HandleEvent(const sysEvent_t *event, bool *updateVisuals) override;
	void PostParse() override;
	void Activate(bool activate, zxStr &act) override;
	void Draw(int time, float x, float y) override;
	void StateChanged(bool redraw) override;
	bool ParseInternalVar(const char *name, zxParser *src) override;

	void SetActiveTab(int index);
	// Lays the buttons out; unless onlyOffset, the tabs are first made (in)active.
	void UpdateTab(bool onlyOffset);
	void SetOffsets(float x, float y);
	bool ButtonContains(const qvTabWindow *tab) const;
	float GetTabHeight();
	float GetTabWidth();

	zxWinInt activeTab;
	zxVec2 tabMargins;
	// Parsed and kept; nothing draws with it.
	zxVec4 sepColor;
	bool vertical;
	float tabHeight;
	// The children that are tab windows, in child order (not owned).
	zxList<qvTabWindow *> tabs;
	int currentTab;
	zxVec2 offsets;

private:
	void CommonInit();
};

class qvTabWindow : public zxWindow {
public:
	qvTabWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);
	zxWinVar *GetWinVarByName(const char *name, bool fixup = false, drawWin_t **owner = nullptr) override;
	void PostParse() override;
	void Activate(bool activate, zxStr &act) override;
	// The container draws the button and the children draw themselves.
	void Draw(int, float, float) override {}
	void StateChanged(bool redraw) override;
	// Shows the window only while the tab is active.
	void SetVisible(bool on) override;
	bool ParseInternalVar(const char *name, zxParser *src) override;

	void SetActive(bool on);
	void UpdateTab();
	// Passed on to the tab containers among the children.
	void SetOffsets(float x, float y);
	void SetButtonRect(float x, float y, float w, float h) { buttonRect = zxRectangle(x, y, w, h); }
	void GetButtonOffsetRect(zxRectangle &r, float x, float y) const;
	void DrawButton(float x, float y, bool hover, bool vertical);

	qvBackgroundGroup buttonMat;
	qvBackgroundGroup buttonActiveMat;
	zxVec4 activeColor;
	float buttonEdgeWidth;
	// Parsed and kept; nothing draws with them.
	zxVec4 seperatorLines;
	float seperatorMargin;
	bool active;
	// Relative to the container's draw rectangle.
	zxRectangle buttonRect;

private:
	void CommonInit();
	// The part variable of that name; null when none.
	zxWinVar *PartVar(const char *name);
};

#endif
