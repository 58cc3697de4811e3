// The list window: keywords, columns, reading the rows from the state, drawing, and the
// mouse, key and type-to-find selection written back into the state.

#include "gui/ListWindow.h"

#include <algorithm>
#include <cstring>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/KeyInput.h"
#include "gui/KeywordTable.h"
#include "gui/SliderWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "renderer/DeviceContext.h"
#include "renderer/Material.h"
#include "sys/Sys.h"

namespace {
// Copies a list's rows out of the GUI state, draws them from a scroll position on, and turns input
// into a selection that goes back into the state. The column strings and the scroll bar direction
// must be parsed before PostParse builds the columns and the bar from them. A state change or an
// activation refills the rows and takes the scroll position and selection from the state again.
// Input then runs through HandleEvent into FinishInput, which clamps selection and scroll before
// writing them out. Drawing, input and the scroll bar share the first row shown, so code that
// moves it must keep the bar's value in step.
const int ROW_OFFSET = 3;
// A second click counts as double up to 299 ms after the first, since the test in HandleEvent
// subtracts one.
const int DOUBLE_CLICK_MS = 300;
const int TYPED_FORGET_MS = 1000;
const char *const SCROLLBAR_V = "guis/assets/scrollbarv.tga";
const char *const SCROLLBAR_H = "guis/assets/scrollbarh.tga";
const char *const SCROLLBAR_THUMB = "guis/assets/scrollbar_thumb.tga";

// The numbers of a tab keyword's text, commas skipped.
void ParseTabNumbers(const zxStr &text, const char *source, zxList<float> &out, bool pairs) {
	// The token read by the loop only tests for a comma or the end, then goes back so that the
	// number routines read it. In pair mode the token between the two numbers is dropped whatever
	// it is, so a separator must stand there: "16,24,32,32" gives 16, 24, 32, 32.
	zxParser src(text.c_str(), text.Length(), source,
				 LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_NOSTRINGESCAPECHARS);
	zxToken token;
	while (src.ReadToken(&token)) {
		if (token == ",") {
			continue;
		}
		src.UnreadToken(&token);
		if (pairs) {
			out.Append(static_cast<float>(src.ParseInt()));
			src.ReadToken(&token);
			out.Append(static_cast<float>(src.ParseInt()));
		} else {
			out.Append(src.ParseFloat());
		}
	}
}

bool Printable(int c) {
	// Leaves out the control codes, 127 to 160 included, so that they never enter the typed search
	// text.
	return (c >= 32 && c <= 126) || (c >= 161 && c <= 255);
}
} // namespace

zxListWindow::zxListWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : zxWindow(dc, gui) {
	tabInfo.SetGranularity(16);
	listItems.SetGranularity(16);
	currentSel.SetGranularity(16);
	top = 0;
	sizeBias = 0.0f;
	horizontal = false;
	multipleSel = false;
	scroller = nullptr;
	clickTime = 0;
	typedTime = 0;
}

bool zxListWindow::ParseInternalVar(const char *n, zxParser *src) {
	// The order here must match both names and texts below. The two boolean keywords have no
	// string in texts, so they must be handled before texts is dereferenced.
	enum { HORIZONTAL, LISTNAME, TABSTOPS, TABALIGNS, MULTIPLESEL, TABVALIGNS, TABTYPES, TABICONSIZES, TABICONVOFFSET,
		   COUNT };
	static const char *const names[COUNT] = { "horizontal", "listName",	  "tabstops",	  "tabaligns",	  "multipleSel",
											  "tabvaligns", "tabTypes",	  "tabIconSizes", "tabIconVOffset" };
	static const zxKeywordTable table(names, COUNT, true);
	zxStr *const texts[COUNT] = { nullptr,		 &listName,		&tabStopStr,	 &tabAlignStr,		 nullptr,
								  &tabVAlignStr, &tabTypeStr, &tabIconSizeStr, &tabIconVOffsetStr };
	const int i = table.Find(n);
	if (i == HORIZONTAL) {
		horizontal = src->ParseBool();
		return true;
	}
	if (i == MULTIPLESEL) {
		multipleSel = src->ParseBool();
		return true;
	}
	if (i >= 0) {
		ParseString(src, *texts[i]);
		return true;
	}
	if (zxStr::Icmpn(n, "mtr_", 4) == 0) {
		zxStr matName;
		ParseString(src, matName);
		const zxMaterial *mat = declManager != nullptr ? declManager->FindMaterial(matName.c_str(), true) : nullptr;
		if (mat != nullptr) {
			mat->SetImageClassifications(1);
			if (mat->GetState() != DS_DEFAULTED) {
				mat->SetSort(SS_GUI);
			}
		}
		// A repeated keyword replaces its material in place, which keeps iconNames and
		// iconMaterials parallel. A null material is stored too, and IconMaterial substitutes the
		// default for it at draw time.
		const int at = iconNames.FindIndex(n);
		if (at >= 0) {
			iconMaterials[at] = mat;
		} else {
			iconNames.Append(n);
			iconMaterials.Append(mat);
		}
		return true;
	}
	return zxWindow::ParseInternalVar(n, src);
}

void zxListWindow::PostParse() {
	zxWindow::PostParse();
	InitScroller(horizontal);
	BuildColumns();
	flags |= WIN_CANFOCUS;
}

// Each tab stop starts a column that ends 4 units before the next stop. Stops of 0, 100 and 250
// give widths 96, 146 and -1.
void zxListWindow::BuildColumns() {
	zxList<float> stops, aligns, valigns, types, sizes, offsets;
	ParseTabNumbers(tabStopStr, "tabstops", stops, false);
	ParseTabNumbers(tabAlignStr, "tabaligns", aligns, false);
	ParseTabNumbers(tabVAlignStr, "tabvaligns", valigns, false);
	ParseTabNumbers(tabTypeStr, "tabtypes", types, false);
	ParseTabNumbers(tabIconSizeStr, "tabiconsizes", sizes, true);
	ParseTabNumbers(tabIconVOffsetStr, "tabiconvoffsets", offsets, false);
	tabInfo.Clear();
	for (int i = 0; i < stops.Num(); i++) {
		zxTabRect r;
		r.x = GUI_TruncToInt(stops[i]);
		r.w = i + 1 < stops.Num() ? GUI_TruncToInt(stops[i + 1]) - r.x - 4 : -1;
		// Alignments apply only when there is exactly one per stop, otherwise every column gets 0.
		// The other lists may be shorter, and the columns they do not reach keep defaults.
		r.align = aligns.Num() == stops.Num() ? GUI_TruncToInt(aligns[i]) : 0;
		r.valign = i < valigns.Num() ? GUI_TruncToInt(valigns[i]) : 0;
		r.type = i < types.Num() ? GUI_TruncToInt(types[i]) : TAB_TYPE_TEXT;
		// Sizes lie in pairs, so column 1 takes entries 2 and 3. An incomplete pair leaves the
		// icon size at zero.
		if (2 * i + 1 < sizes.Num()) {
			r.iconSize = zxVec2(sizes[2 * i], sizes[2 * i + 1]);
		}
		r.iconVOffset = i < offsets.Num() ? offsets[i] : 0.0f;
		tabInfo.Append(r);
	}
}

void zxListWindow::InitScroller(bool horiz) {
	// A bar that is still among the children is kept, so a repeated call does not attach a second
	// one.
	if (scroller != nullptr && children.FindIndex(scroller) >= 0) {
		return;
	}
	const char *bar = horiz ? SCROLLBAR_H : SCROLLBAR_V;
	float barWidth, barHeight;
	GUI_FindGuiMaterial(bar, &barWidth, &barHeight);
	zxRectangle r;
	if (horiz) {
		// The bar's thickness comes from its image, and Draw takes the same amount off the text
		// area while the bar has a range to scroll.
		sizeBias = barHeight;
		r = zxRectangle(0.0f, clientRect.h - sizeBias, clientRect.w, sizeBias);
	} else {
		sizeBias = barWidth;
		r = zxRectangle(clientRect.w - sizeBias, 0.0f, sizeBias, clientRect.h);
	}
	const char *barName = horiz ? "_scrollerWinH" : "_scrollerWinV";
	scroller = new zxSliderWindow(dc, gui);
	scroller->InitWithDefaults(barName, r, foreColor.data, MatColor().data, bar, SCROLLBAR_THUMB, !horiz, true);
	GUI_AttachScrollBar(this, scroller);
}

// [SECTION] Selection

void zxListWindow::SetCurrentSel(int sel) {
	// The row is not checked here. HandleEvent may pass one before the first or past the last, and
	// FinishInput brings it back into range.
	currentSel.Clear();
	currentSel.Append(sel);
}

void zxListWindow::AddCurrentSel(int sel) {
	currentSel.AddUnique(sel);
}

void zxListWindow::ClearSelection(int sel) {
	const int at = currentSel.FindIndex(sel);
	if (at >= 0) {
		currentSel.RemoveIndex(at);
	}
}

void zxListWindow::WriteSelection() {
	if (gui == nullptr) {
		return;
	}
	// With rows 2 and 5 selected out of ten, sel_0 becomes 2, sel_1 becomes 5 and numsel 2. With
	// nothing selected sel_0 is still written as 0, so only numsel tells that apart from the first
	// row being selected.
	int rows = 0;
	for (int i = 0; i < currentSel.Num(); i++) {
		gui->SetStateInt(va("%s_sel_%i", listName.c_str(), i), currentSel[i]);
		if (currentSel[i] >= 0 && currentSel[i] < listItems.Num()) {
			rows++;
		}
	}
	if (currentSel.Num() == 0) {
		gui->SetStateInt(va("%s_sel_0", listName.c_str()), 0);
	}
	// Only real rows count: an empty list's -1 is no selection.
	gui->SetStateInt(va("%s_numsel", listName.c_str()), rows);
}

// [SECTION] Rows from the state

void zxListWindow::StateChanged(bool) {
	UpdateList();
}

void zxListWindow::Activate(bool activate, zxStr &act) {
	zxWindow::Activate(activate, act);
	if (activate) {
		UpdateList();
	}
}

void zxListWindow::HandleBuddyUpdate(zxWindow *) {
	if (scroller != nullptr) {
		// Takes over the bar's value when the bar moves; elsewhere in this window the value is set
		// from the list's side.
		top = GUI_TruncToInt(scroller->GetValue());
	}
}

// Rebuilds the rows, fits the scroll range to them, and brings the selected row into view.
void zxListWindow::UpdateList() {
	// Kept allocated: every state change reads the rows again.
	listItems.SetNum(0, false);
	const zxDict *state = gui != nullptr ? gui->GetStateDict() : nullptr;
	for (int i = 0; state != nullptr && i < MAX_LIST_ITEMS; i++) {
		const zxKeyValue *kv = state->FindKey(va("%s_item_%i", listName.c_str(), i));
		// The first missing key ends the list, while an empty text is only passed over. A list GUI
		// that shrinks from five rows to three leaves items 3 and 4 in the state as empty texts,
		// and they must not show as rows.
		if (kv == nullptr) {
			break;
		}
		if (kv->GetValue().Length() > 0) {
			listItems.Append(kv->GetValue());
		}
	}
	const float lineHeight = dc != nullptr ? GetMaxCharHeight() : 0.0f;
	// Whole lines that fit the text area. Without a line height it is 0, which also avoids the
	// division.
	const int fit = lineHeight > 0.0f ? std::max(GUI_TruncToInt(textRect.h / lineHeight), 0) : 0;
	const int sel = gui != nullptr ? gui->GetStateInt(va("%s_sel_0", listName.c_str()), "0") : 0;
	const int rows = listItems.Num();
	if (rows < fit) {
		top = 0;
		if (scroller != nullptr) {
			scroller->SetRange(0.0f, 0.0f, 1.0f);
			scroller->SetValue(0.0f);
		}
	} else if (scroller != nullptr) {
		// With 20 rows and room for 8 the range ends at 13, one step past the last full page.
		scroller->SetRange(0.0f, static_cast<float>(rows - fit + 1), 1.0f);
		float start = scroller->GetValue();
		if (start < 0.0f) {
			start = 0.0f;
			top = 0;
		}
		if (start > rows - 1) {
			start = static_cast<float>(rows - 1);
		}
		const float last = start + fit < scroller->GetHigh() ? start + fit : scroller->GetHigh();
		// A selected row outside the view is put near its middle. With 20 rows, 8 fitting, a start
		// of 0 and row 15 selected, 15 is past 8, so the start becomes 15 - 4 = 11.
		if (sel >= 0 && (sel < start || sel > last)) {
			start = static_cast<float>(sel - fit / 2 > 0 ? sel - fit / 2 : 0);
		}
		scroller->SetValue(start);
		top = GUI_TruncToInt(start);
	}
	// Only sel_0 is read back, so a multiple selection shrinks to that one row on each refresh.
	// The click and typing times start over because the rows may have changed.
	SetCurrentSel(sel);
	clickTime = 0;
	typedTime = 0;
	typed.Clear();
}

// [SECTION] Drawing

const zxMaterial *zxListWindow::IconMaterial(const char *n) const {
	const int at = iconNames.FindIndex(n);
	if (at >= 0 && iconMaterials[at] != nullptr) {
		return iconMaterials[at];
	}
	return declManager != nullptr ? declManager->FindMaterial("_default", true) : nullptr;
}

// Cuts the row at its tab characters and draws piece c in column c. Missing pieces leave their
// columns blank, while a piece beyond the last column ends the row with a warning.
void zxListWindow::DrawColumns(const char *row, const zxRectangle &rowRect, float width, const zxVec4 &color) {
	const char *piece = row;
	for (int c = 0;; c++) {
		const char *end = strchr(piece, '\t');
		const int length = end != nullptr ? static_cast<int>(end - piece) : static_cast<int>(strlen(piece));
		if (c >= tabInfo.Num()) {
			common->Warning("zxListWindow::Draw: gui '%s' window '%s' tabInfo.Num() exceeded",
							gui != nullptr ? gui->GetSourceFile() : "", GetName());
			return;
		}
		const zxTabRect &tab = tabInfo[c];
		zxRectangle r = rowRect;
		r.x = textRect.x + tab.x;
		// The last column takes what is left of width, which Draw has already reduced by a
		// vertical bar.
		r.w = tab.w == -1 ? width - tab.x : static_cast<float>(tab.w);
		const zxStr text(piece, 0, length);
		dc->PushClipRect(r);
		if (tab.type == TAB_TYPE_ICON) {
			if (length > 0) {
				const float iw = tab.iconSize.x, ih = tab.iconSize.y;
				// Aligns 0, 1 and 2 are left, centre and right: a 16 wide icon centred in a 96
				// wide column starts 40 units in.
				float x = tab.align == 0 ? r.x : tab.align == 1 ? r.x + r.w * 0.5f - iw * 0.5f
												: tab.align == 2 ? r.x + r.w - iw
																 : 0.0f;
				float y = tab.valign == 0 ? r.y : tab.valign == 1 ? r.y + r.h * 0.5f - ih * 0.5f
												: tab.valign == 2 ? r.y + r.h - ih
																  : 0.0f;
				if (tab.valign >= 0 && tab.valign <= 2) {
					y += tab.iconVOffset;
				}
				dc->DrawMaterial(x, y, iw, ih, IconMaterial(text.c_str()), zxVec4(1.0f, 1.0f, 1.0f, 1.0f));
			}
		} else {
			dc->DrawText(text.c_str(), textScale.data, tab.align, color, r, false, -1);
		}
		dc->PopClipRect();
		if (end == nullptr) {
			return;
		}
		piece = end + 1;
	}
}

void zxListWindow::Draw(int, float, float) {
	const float lineHeight = GetMaxCharHeight();
	zxRectangle r = textRect;
	float bottom = textRect.y + textRect.h;
	float width = textRect.w;
	if (scroller != nullptr && scroller->GetHigh() > 0.0f) {
		if (horizontal) {
			bottom -= sizeBias;
		} else {
			width -= sizeBias;
			r.w = width;
		}
	}
	const float cx = gui != nullptr ? gui->CursorX() : 0.0f;
	const float cy = gui != nullptr ? gui->CursorY() : 0.0f;
	// Hover is dropped here as soon as the cursor is outside the window, so that no row keeps the
	// hover colour.
	if (noEvents.data || !Contains(cx, cy)) {
		hover = false;
	}
	for (int i = top < 0 ? 0 : top; i < listItems.Num(); i++) {
		if (IsSelected(i)) {
			// The bar is painted ROW_OFFSET below the row's top, and HandleEvent subtracts the
			// same offset to find the clicked row. Change both together.
			dc->DrawFilledRect(r.x, r.y + ROW_OFFSET, r.w, lineHeight, BorderColor().data);
			if (flags & WIN_FOCUS) {
				zxVec4 c = BorderColor().data;
				c.w = 1.0f;
				dc->DrawRect(r.x, r.y + ROW_OFFSET, r.w, lineHeight, 1.0f, c);
			}
		}
		// One unit is left out at the top so that neighbouring rows do not both light up at their
		// shared edge.
		const zxRectangle inside(r.x, r.y + 1.0f, r.w, lineHeight - 1.0f);
		const zxVec4 &color =
			hover && !noEvents.data && Contains(inside, cx, cy) ? HoverColor().data : foreColor.data;
		const zxRectangle rowRect(r.x, r.y, r.w, lineHeight + ROW_OFFSET);
		if (tabInfo.Num() > 0) {
			DrawColumns(listItems[i].c_str(), rowRect, width, color);
		} else {
			dc->DrawText(listItems[i].c_str(), textScale.data, 0, color, rowRect, false, -1);
		}
		r.y += lineHeight;
		// A row starting at or above the bottom edge is still drawn, so the last one may be only
		// partly visible.
		if (r.y > bottom) {
			break;
		}
	}
}

// [SECTION] Input

const char *zxListWindow::HandleEvent(const sysEvent_t *event, bool *updateVisuals) {
	// The base window sees every event first, and its answer is what goes back for events the list
	// does not use.
	const char *ret = zxWindow::HandleEvent(event, updateVisuals);
	const float lineHeight = dc != nullptr ? GetMaxCharHeight() : 0.0f;
	const int numVisible = lineHeight > 0.0f ? GUI_TruncToInt(textRect.h / lineHeight) : 0;
	const float cx = gui != nullptr ? gui->CursorX() : 0.0f;
	const float cy = gui != nullptr ? gui->CursorY() : 0.0f;
	const int time = gui != nullptr ? gui->GetTime() : 0;
	int key = 0;
	if (event->evType == SE_KEY) {
		if (event->evValue2 == 0) {
			return ret;
		}
		key = event->evValue;
		// Clicks on the bar belong to the slider and must not select the row beneath it.
		if ((key == K_MOUSE1 || key == K_MOUSE2) && scroller != nullptr && scroller->Contains(cx, cy)) {
			return ret;
		}
		if (key == K_MOUSE2) {
			return ret;
		}
		if (key == K_ENTER || key == K_KP_ENTER) {
			RunScript(ON_ENTER);
			return Cmd().c_str();
		}
		int step = 0;
		if (key == K_MOUSE1) {
			if (Contains(cx, cy) && lineHeight > 0.0f) {
				// With a line height of 20, a cursor 50 below the window's top and top at 4, (50 -
				// 3) / 20 truncates to 2 and gives row 6. Clicks past the end take the last row,
				// which is -1 for an empty list.
				int row = GUI_TruncToInt((cy - actualY - ROW_OFFSET) / lineHeight) + top;
				if (row < 0 || row >= listItems.Num()) {
					row = listItems.Num() - 1;
				}
				if (multipleSel && zxKeyInput::IsDown(K_CTRL)) {
					if (IsSelected(row)) {
						ClearSelection(row);
					} else {
						AddCurrentSel(row);
					}
				} else if (IsSelected(row) && time <= clickTime + DOUBLE_CLICK_MS - 1) {
					RunScript(ON_ENTER);
					return Cmd().c_str();
				} else {
					SetCurrentSel(row);
					clickTime = time;
				}
			}
		} else if (key == K_UPARROW || key == K_MWHEELUP) {
			step = -1;
		} else if (key == K_DOWNARROW || key == K_MWHEELDOWN) {
			step = 1;
		} else if (key == K_PGUP) {
			// Half a page, so 10 visible rows move by 5.
			step = -(numVisible / 2);
		} else if (key == K_PGDN) {
			step = numVisible / 2;
		} else {
			return ret;
		}
		if (step != 0) {
			// With Ctrl held only the view moves. FinishInput tests the same key, or it would pull
			// the view straight back to the selection.
			if (zxKeyInput::IsDown(K_CTRL)) {
				top += step;
			} else {
				SetCurrentSel(currentSel.Num() > 0 ? GetCurrentSel() + step : step);
			}
		}
	} else if (event->evType == SE_CHAR && Printable(event->evValue)) {
		// A pause of more than a second starts a new search. Within it letters add up: "b" then
		// "a" selects the first row beginning with "ba" in any case, and without a match the
		// selection stays.
		if (time > typedTime + TYPED_FORGET_MS) {
			typed.Clear();
		}
		typed += static_cast<char>(event->evValue);
		typedTime = time;
		for (int i = 0; i < listItems.Num(); i++) {
			if (zxStr::Icmpn(listItems[i].c_str(), typed.c_str(), typed.Length()) == 0) {
				SetCurrentSel(i);
				break;
			}
		}
	} else {
		return ret;
	}
	return FinishInput(event, updateVisuals, key, ret);
}

const char *zxListWindow::FinishInput(const sysEvent_t *, bool *updateVisuals, int key, const char *ret) {
	const int rows = listItems.Num();
	const float lineHeight = dc != nullptr ? GetMaxCharHeight() : 0.0f;
	const int numVisible = lineHeight > 0.0f ? GUI_TruncToInt(textRect.h / lineHeight) : 0;
	// The lower bound comes first, so that an empty list ends at -1, which WriteSelection does not
	// count as a row.
	if (GetCurrentSel() < 0) {
		SetCurrentSel(0);
	}
	if (GetCurrentSel() >= rows) {
		SetCurrentSel(rows - 1);
	}
	if (scroller != nullptr && scroller->GetHigh() > 0.0f) {
		if (!zxKeyInput::IsDown(K_CTRL)) {
			const int sel = GetCurrentSel();
			// Keeps one row of context on either side where possible: with 8 visible rows and row
			// 15 selected, top stays between 9 and 14.
			if (top > sel - 1) {
				top = sel - 1;
			}
			if (top < sel - numVisible + 2) {
				top = sel - numVisible + 2;
			}
		}
		// The cap at rows - 2 is negative for a single row, so the floor at 0 has to follow it.
		if (top > rows - 2) {
			top = rows - 2;
		}
		if (top < 0) {
			top = 0;
		}
		scroller->SetValue(static_cast<float>(top));
	} else {
		top = 0;
		if (scroller != nullptr) {
			scroller->SetValue(0.0f);
		}
	}
	answer = ret;
	if (key != K_MOUSE1) {
		// Keyboard selection runs the action scripts as a click would.
		const sysEvent_t press = sys->GenerateMouseButtonEvent(1, true);
		zxWindow::HandleEvent(&press, updateVisuals);
	}
	// Reached by plain clicks, movement and typing, but not by Enter or a double click, which
	// return their command earlier.
	WriteSelection();
	return answer.c_str();
}
