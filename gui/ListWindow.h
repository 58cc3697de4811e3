#ifndef NORV_GUI_LISTWINDOW_H
#define NORV_GUI_LISTWINDOW_H

// A scrolling list of rows read from the GUI state ("<listName>_item_<i>", as a list GUI
// writes them), cut into text or icon columns at tab stops, with single or multiple
// selection by mouse, keys and typed first letters; the selection goes back into the state.

#include "gui/Window.h"

class zxSliderWindow;

const int MAX_LIST_ITEMS = 1024;

enum { TAB_TYPE_TEXT = 0, TAB_TYPE_ICON = 1 };

struct zxTabRect {
	int x = 0;
	// -1: the last column, reaching the right edge.
	int w = 0;
	int align = 0;
	int valign = 0;
	int type = TAB_TYPE_TEXT;
	zxVec2 iconSize = zxVec2(0.0f, 0.0f);
	float iconVOffset = 0.0f;
};

class zxListWindow : public zxWindow {
public:
	zxListWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);

	const char *HandleEvent(const sysEvent_t *event, bool *updateVisuals) override;
	void PostParse() override;
	void Draw(int time, float x, float y) override;
	void Activate(bool activate, zxStr &act) override;
	void HandleBuddyUpdate(zxWindow *buddy) override;
	void StateChanged(bool redraw) override;
	bool ParseInternalVar(const char *name, zxParser *src) override;

	void UpdateList();
	void SetCurrentSel(int sel);
	void AddCurrentSel(int sel);
	void ClearSelection(int sel);
	// The first selected row, 0 when none.
	int GetCurrentSel() const { return currentSel.Num() > 0 ? currentSel[0] : 0; }
	bool IsSelected(int index) const { return currentSel.FindIndex(index) >= 0; }

	zxList<zxTabRect> tabInfo;
	int top;
	float sizeBias;
	bool horizontal;
	zxStr tabStopStr, tabAlignStr, tabVAlignStr, tabTypeStr, tabIconSizeStr, tabIconVOffsetStr;
	// Icon materials by the keyword that named them, exactly as written.
	zxStrList iconNames;
	zxList<const zxMaterial *> iconMaterials;
	bool multipleSel;
	zxStrList listItems;
	zxSliderWindow *scroller;
	zxList<int> currentSel;
	zxStr listName;
	int clickTime;
	int typedTime;
	zxStr typed;

private:
	void InitScroller(bool horizontal);
	void BuildColumns();
	const zxMaterial *IconMaterial(const char *name) const;
	// Draws one row's pieces column by column.
	void DrawColumns(const char *row, const zxRectangle &rowRect, float width, const zxVec4 &color);
	// Clamps the selection and the scroll, runs the action scripts and writes the selection.
	const char *FinishInput(const sysEvent_t *event, bool *updateVisuals, int key, const char *ret);
	void WriteSelection();
	// The answer kept over the generated click, which reuses the GUI's answer text.
	zxStr answer;
};

#endif
