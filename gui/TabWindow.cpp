// Tab containers and tab windows: collecting the tabs, laying out and drawing their
// buttons, switching the active tab on a click, and keeping inactive tabs hidden.

#include "gui/TabWindow.h"

#include <algorithm>

#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "gui/ButtonWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "renderer/DeviceContext.h"
#include "sys/Sys.h"

// [SECTION] Container

qvTabContainerWindow::qvTabContainerWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : zxWindow(dc, gui) {
	CommonInit();
}

// currentTab starts at -1, meaning no active tab, and stays so until PostParse has collected the
// tabs.
void qvTabContainerWindow::CommonInit() {
	activeTab.data = 0;
	tabMargins.Zero();
	sepColor.Zero();
	vertical = false;
	tabHeight = 0.0f;
	tabs.Clear();
	currentTab = -1;
	offsets.Zero();
}

zxWinVar *qvTabContainerWindow::GetWinVarByName(const char *n, bool fixup, drawWin_t **owner) {
	if (zxStr::Icmp(n, "activeTab") == 0) {
		return &activeTab;
	}
	return zxWindow::GetWinVarByName(n, fixup, owner);
}

bool qvTabContainerWindow::ParseInternalVar(const char *n, zxParser *src) {
	if (zxStr::Icmp(n, "horizontal") == 0) {
		vertical = src->ParseBool();
		return true;
	}
	if (zxStr::Icmp(n, "tabMargins") == 0) {
		GUI_ParseVec2(src, tabMargins);
		return true;
	}
	if (zxStr::Icmp(n, "sepColor") == 0) {
		ParseVec4(src, sepColor);
		return true;
	}
	if (zxStr::Icmp(n, "tabHeight") == 0) {
		tabHeight = src->ParseFloat();
		return true;
	}
	return zxWindow::ParseInternalVar(n, src);
}

// Only direct children that are tab windows enter the list, in child order; another child is
// reported and gets no button. currentTab takes the parsed activeTab without a range check: an
// index that fits no tab leaves all of them inactive, because UpdateTab activates a tab only where
// the index is equal.
void qvTabContainerWindow::PostParse() {
	tabs.Clear();
	for (int i = 0; i < drawWindows.Num(); i++) {
		qvTabWindow *tab = dynamic_cast<qvTabWindow *>(drawWindows[i].win);
		if (tab != nullptr) {
			tabs.Append(tab);
		} else {
			common->Warning("not tabDef under tabContainerDef: %d\n", i);
		}
	}
	currentTab = activeTab.data;
	UpdateTab(false);
}

float qvTabContainerWindow::GetTabHeight() {
	const float c = dc != nullptr ? GetMaxCharHeight() : 0.0f;
	if (!vertical) {
		return c + 4.0f;
	}
	const float n = static_cast<float>(std::max(tabs.Num(), 1));
	// Stacked buttons share the height but are at most 48 high, and the room for the text wins
	// over that share. With a height of 400, no margin and a character height of 17, five tabs get
	// 48 each (80 capped), while twenty tabs get 24 each instead of 20.
	return std::max(c + 7.0f, std::min((rect.data.h - tabMargins.x) / n, 48.0f));
}

float qvTabContainerWindow::GetTabWidth() {
	if (vertical) {
		return std::max(tabHeight, tabMargins.x);
	}
	// Counting at least one tab keeps the division valid for an empty container.
	const float n = static_cast<float>(std::max(tabs.Num(), 1));
	// Side by side, the buttons share what the margin and the offset leave. With a width of 640,
	// both at 20 and four tabs, each is 150 wide; UpdateTab then puts the third at 20 + 300 + 20 =
	// 340 and the last ends at 640.
	return (rect.data.w - tabMargins.x - offsets.x) / n;
}

void qvTabContainerWindow::UpdateTab(bool onlyOffset) {
	if (tabs.Num() == 0) {
		return;
	}
	const float height = GetTabHeight();
	const float width = GetTabWidth();
	// Besides switching the tabs, the full update hands this container's margins to containers
	// nested in its tabs. Those lay out again with onlyOffset, so their own tabs are not activated
	// a second time and the call goes no deeper.
	if (!onlyOffset) {
		for (int i = 0; i < tabs.Num(); i++) {
			tabs[i]->SetActive(i == currentTab);
			tabs[i]->SetOffsets(tabMargins.x, tabMargins.y);
		}
	}
	for (int i = 0; i < tabs.Num(); i++) {
		if (vertical) {
			tabs[i]->SetButtonRect(0.0f, i * height, width, height);
		} else {
			tabs[i]->SetButtonRect(offsets.x + i * width + tabMargins.x, 0.0f, width, height);
		}
	}
}

void qvTabContainerWindow::SetOffsets(float x, float y) {
	offsets.Set(x, y);
	UpdateTab(true);
}

// The old tab is switched off before the new one is switched on, so the old one is already hidden
// when the new one's activation script runs. An index out of range leaves no tab active and
// publishes -1 in activeTab.
void qvTabContainerWindow::SetActiveTab(int index) {
	if (currentTab >= 0 && currentTab < tabs.Num()) {
		tabs[currentTab]->SetActive(false);
	}
	currentTab = index >= 0 && index < tabs.Num() ? index : -1;
	if (currentTab >= 0) {
		tabs[currentTab]->SetActive(true);
	}
	activeTab = currentTab;
}

bool qvTabContainerWindow::ButtonContains(const qvTabWindow *tab) const {
	zxRectangle r;
	// The button rectangle is relative to the container, so it is moved by the container's current
	// draw rectangle first. Draw uses the same origin, which keeps the clickable area on the drawn
	// button.
	tab->GetButtonOffsetRect(r, drawRect.x, drawRect.y);
	const float cx = gui != nullptr ? gui->CursorX() : 0.0f;
	const float cy = gui != nullptr ? gui->CursorY() : 0.0f;
	return Contains(r, cx, cy);
}

const char *qvTabContainerWindow::HandleEvent(const sysEvent_t *event, bool *updateVisuals) {
	// The base class sees the event first, and its command is what gets returned even when the
	// click also switches tabs.
	const char *ret = zxWindow::HandleEvent(event, updateVisuals);
	// Only the press counts, not the release, and the first button under the cursor takes it.
	if (event->evType == SE_KEY && event->evValue == K_MOUSE1 && event->evValue2 != 0) {
		for (int i = 0; i < tabs.Num(); i++) {
			if (ButtonContains(tabs[i])) {
				SetActiveTab(i);
				break;
			}
		}
	}
	return ret;
}

void qvTabContainerWindow::Activate(bool activate, zxStr &act) {
	zxWindow::Activate(activate, act);
	if (activate) {
		UpdateTab(false);
	}
}

void qvTabContainerWindow::StateChanged(bool) {
	UpdateTab(false);
}

void qvTabContainerWindow::Draw(int, float, float) {
	for (int i = 0; i < tabs.Num(); i++) {
		tabs[i]->DrawButton(drawRect.x, drawRect.y, ButtonContains(tabs[i]), vertical);
	}
}

// [SECTION] Tab

qvTabWindow::qvTabWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : zxWindow(dc, gui) {
	CommonInit();
}

void qvTabWindow::CommonInit() {
	buttonMat.Reset();
	buttonActiveMat.Reset();
	activeColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
	buttonEdgeWidth = -1.0f;
	seperatorLines.Zero();
	seperatorMargin = 0.0f;
	active = false;
	buttonRect = zxRectangle(0.0f, 0.0f, 0.0f, 0.0f);
}

// Finds the material name variable of one button part, for the normal or the active look. Parsing
// and lookup by name both go through here, so the two accept the same names.
zxWinVar *qvTabWindow::PartVar(const char *n) {
	static const char *const names[2][qvBackgroundGroup::PARTS] = {
		{ "buttonLeftMat", "buttonMiddleMat", "buttonRightMat" },
		{ "buttonActiveLeftMat", "buttonActiveMiddleMat", "buttonActiveRightMat" }
	};
	for (int g = 0; g < 2; g++) {
		for (int i = 0; i < qvBackgroundGroup::PARTS; i++) {
			if (zxStr::Icmp(n, names[g][i]) == 0) {
				return &(g == 0 ? buttonMat : buttonActiveMat).Part(i).name;
			}
		}
	}
	return nullptr;
}

zxWinVar *qvTabWindow::GetWinVarByName(const char *n, bool fixup, drawWin_t **owner) {
	zxWinVar *part = PartVar(n);
	return part != nullptr ? part : zxWindow::GetWinVarByName(n, fixup, owner);
}

bool qvTabWindow::ParseInternalVar(const char *n, zxParser *src) {
	if (zxWinVar *part = PartVar(n)) {
		return GUI_ParseKindVar(this, part, src);
	}
	if (zxStr::Icmp(n, "buttonEdgeWidth") == 0) {
		buttonEdgeWidth = src->ParseFloat();
		return true;
	}
	if (zxStr::Icmp(n, "activeColor") == 0) {
		ParseVec4(src, activeColor);
		return true;
	}
	if (zxStr::Icmp(n, "seperatorLines") == 0) {
		ParseVec4(src, seperatorLines);
		return true;
	}
	if (zxStr::Icmp(n, "seperatorMargin") == 0) {
		seperatorMargin = src->ParseFloat();
		return true;
	}
	return zxWindow::ParseInternalVar(n, src);
}

void qvTabWindow::PostParse() {
	// The groups are set up only after the whole block is parsed, since buttonEdgeWidth may stand
	// after the material names.
	buttonMat.Setup(buttonEdgeWidth);
	buttonActiveMat.Setup(buttonEdgeWidth);
}

// The earlier state is not compared: the activation script runs at each call with true, so also
// whenever the container does a full UpdateTab, as on a state change. The active flag must be set
// first, because SetVisible reads it.
void qvTabWindow::SetActive(bool on) {
	active = on;
	if (on) {
		RunScript(ON_TABACTIVATE);
		SetVisible(true);
	} else {
		SetVisible(false);
	}
}

void qvTabWindow::SetVisible(bool on) {
	zxWindow::SetVisible(on && active);
}

void qvTabWindow::UpdateTab() {
	visible = active;
	SetVisible(active);
}

void qvTabWindow::Activate(bool activate, zxStr &act) {
	zxWindow::Activate(activate, act);
	if (activate) {
		UpdateTab();
	}
}

void qvTabWindow::StateChanged(bool) {
	UpdateTab();
}

void qvTabWindow::SetOffsets(float x, float y) {
	for (int i = 0; i < children.Num(); i++) {
		qvTabContainerWindow *nested = dynamic_cast<qvTabContainerWindow *>(children[i]);
		if (nested != nullptr) {
			nested->SetOffsets(x, y);
		}
	}
}

void qvTabWindow::GetButtonOffsetRect(zxRectangle &r, float x, float y) const {
	r = buttonRect;
	r.x += x;
	r.y += y;
}

void qvTabWindow::DrawButton(float x, float y, bool hovered, bool verticalButtons) {
	zxRectangle r;
	GetButtonOffsetRect(r, x, y);
	// The active flag picks the materials and the hover flag their colour. For the text the active
	// colour comes before the hover colour, so hovering over the active button does not change its
	// text.
	const qvBackgroundGroup &group = active ? buttonActiveMat : buttonMat;
	// A window that never set its hover colour has none (the rare part holds it).
	static const zxVec4 noHoverColor(0.0f, 0.0f, 0.0f, 0.0f);
	const zxVec4 &groupColor = !hovered ? MatColor().data : Rare() != nullptr ? Rare()->hoverMatColor.data : noHoverColor;
	const zxVec4 &textColor = active ? activeColor : (hovered ? HoverColor().data : foreColor.data);
	group.Draw(dc, r, verticalButtons, matScalex, matScaley, flags, groupColor);
	if (text.Length() == 0) {
		return;
	}
	const float c = GetMaxCharHeight();
	const float h = r.h;
	// Centres one line of text by moving the top down and keeping the bottom edge. With a button
	// 40 high and characters 16 high, the top moves down by 12 and 28 remain, which ends at 40
	// again.
	r.y += h / 2.0f - c / 2.0f;
	r.h = h / 2.0f + c / 2.0f;
	dc->DrawText(text.c_str(), textScale.data, 1, textColor, r, false, -1);
}
