// List GUIs and list windows: rows mirrored into the GUI state and read back, scrolling to
// the selection, columns and icons, and selection by mouse, keys and typed letters.

#include "gui/ListGUI.h"
#include "gui/ListWindow.h"
#include "gui/SliderWindow.h"
#include "tests/gui/GuiMenuTest.h"

namespace {

const char *const EMPTY_GUI = "windowDef Desktop { rect 0, 0, 640, 480 }\n";

class GuiListGui : public zxGuiTest {
protected:
	void SetUp() override {
		zxGuiTest::SetUp();
		gui = LoadText(EMPTY_GUI);
		ASSERT_NE(gui, nullptr);
		list.Config(gui, "N");
	}
	bool Has(const char *key) const { return gui->State().FindKey(key) != nullptr; }
	std::string Item(int i) const { return gui->GetStateString(va("N_item_%i", i), "<none>"); }

	zxUserInterfaceLocal *gui = nullptr;
	zxListGUILocal list;
};

TEST_F(GuiListGui, RowsGoToTheStateAndClearingEmptiesThem) {
	for (const char *row : { "a", "b", "c" }) {
		list.Push(row);
	}
	EXPECT_EQ(list.Num(), 3);
	EXPECT_EQ(Item(2), "c");
	EXPECT_EQ(list.Water(), 3);
	list.Clear();
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(Item(i), "") << i;
	}
	EXPECT_EQ(list.Water(), 0);
	EXPECT_FALSE(Has("N_item_3"));

	// Add replaces the first row of its identifier in place; Del moves the later rows up.
	list.Add(7, "seven");
	list.Add(3, "three");
	list.Add(7, "SEVEN");
	EXPECT_EQ(Item(0), "SEVEN");
	EXPECT_EQ(Item(1), "three");
	EXPECT_TRUE(list.Del(7));
	EXPECT_EQ(Item(0), "three");
	EXPECT_EQ(Item(1), "");
	// An absent identifier pushes nothing.
	gui->DeleteStateVar("N_item_0");
	EXPECT_FALSE(list.Del(99));
	EXPECT_FALSE(Has("N_item_0"));
	EXPECT_EQ(list.Num(), 1);
}

TEST_F(GuiListGui, TheSelectionIsReadFromTheState) {
	for (int id : { 10, 20, 30 }) {
		list.Add(id, va("row%d", id));
	}
	const struct {
		const char *sel; // null: no key
		int id;
		const char *text;
	} cases[] = {
		{ nullptr, -1, "" }, { "-1", -1, "" }, { "5", -1, "" }, { "3", -1, "" }, { "-2", -1, "" }, { "1", 20, "row20" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.sel != nullptr ? c.sel : "missing");
		gui->DeleteStateVar("N_selid_0");
		if (c.sel != nullptr) {
			gui->SetStateString("N_sel_0", c.sel);
		} else {
			gui->DeleteStateVar("N_sel_0");
		}
		char text[16] = "junk";
		EXPECT_EQ(list.GetSelection(text, sizeof(text)), c.id);
		EXPECT_STREQ(text, c.text);
		EXPECT_EQ(Has("N_selid_0"), c.id >= 0);
	}
	// Without a buffer the identifier is still written; a short buffer gets a cut text.
	gui->SetStateString("N_sel_0", "2");
	EXPECT_EQ(list.GetSelection(nullptr, 0), 30);
	EXPECT_EQ(gui->GetStateInt("N_selid_0"), 30);
	char shortText[3];
	EXPECT_EQ(list.GetSelection(shortText, sizeof(shortText)), 30);
	EXPECT_STREQ(shortText, "ro");

	list.SetSelection(0);
	EXPECT_EQ(gui->GetStateInt("N_sel_0", "-9"), 0);
	EXPECT_EQ(list.GetNumSelections(), 0);
	gui->SetStateInt("N_numsel", 2);
	EXPECT_EQ(list.GetNumSelections(), 2);
}

TEST_F(GuiListGui, HeldUpdatesArePushedOnce) {
	// Rows made before the list knows its GUI wait for its first push.
	zxListGUILocal early;
	EXPECT_FALSE(early.IsConfigured());
	early.Push("x");
	early.Push("y");
	early.Config(gui, "E");
	EXPECT_TRUE(early.IsConfigured());
	EXPECT_FALSE(Has("E_item_0"));
	early.Push("z");
	EXPECT_STREQ(gui->GetStateString("E_item_0"), "x");
	EXPECT_STREQ(gui->GetStateString("E_item_2"), "z");

	list.SetStateChanges(false);
	for (int i = 0; i < 5; i++) {
		list.Push(va("r%d", i));
	}
	EXPECT_FALSE(Has("N_item_0"));
	list.SetStateChanges(true);
	EXPECT_EQ(Item(4), "r4");

	list.Shutdown();
	EXPECT_FALSE(list.IsConfigured());
	EXPECT_EQ(list.Num(), 0);
	EXPECT_STREQ(list.ListName(), "");
}

// A refill in another order and an emptied list, as the server browser does them: the rows
// read back right, no text is released while the state still shows it, and afterwards the
// value pool holds exactly the texts the state shows.
TEST_F(GuiListGui, RewrittenRowsReadBackAndLeaveNoTextsBehind) {
	zxDict blank; // the emptied rows' text stays pooled
	blank.Set("blank", "");
	const int pooled = zxDict::globalValues.Num();
	const int count = 40;
	for (int i = 0; i < count; i++) {
		list.Add(i, va("row %d", i));
	}
	EXPECT_EQ(zxDict::globalValues.Num(), pooled + count);
	list.SetStateChanges(false);
	list.Clear();
	for (int i = count - 1; i >= 0; i -= 2) {
		list.Add(i, va("row %d", i));
	}
	for (int i = count - 2; i >= 0; i -= 2) {
		list.Add(i, va("row %d", i));
	}
	list.SetStateChanges(true);
	for (int n = 0; n < count; n++) {
		const int id = n < count / 2 ? count - 1 - 2 * n : count - 2 - 2 * (n - count / 2);
		ASSERT_EQ(Item(n), va("row %d", id)) << n;
	}
	EXPECT_EQ(zxDict::globalValues.Num(), pooled + count);
	// Half the rows get new texts: the old ones go.
	list.SetStateChanges(false);
	for (int i = 0; i < count; i += 2) {
		list.Add(i, va("new %d", i));
	}
	list.SetStateChanges(true);
	EXPECT_EQ(zxDict::globalValues.Num(), pooled + count);
	list.Clear();
	EXPECT_EQ(Item(count - 1), "");
	EXPECT_EQ(zxDict::globalValues.Num(), pooled);
}

// Identifiers repeat once Push numbers rows after a Del: Add and Del take the first row.
TEST_F(GuiListGui, RepeatedIdentifiersMeanTheirFirstRow) {
	list.Push("a"); // 0
	list.Push("b"); // 1
	EXPECT_TRUE(list.Del(0));
	list.Push("c"); // 1 again
	list.Add(1, "B");
	EXPECT_EQ(Item(0), "B");
	EXPECT_EQ(Item(1), "c");
	EXPECT_TRUE(list.Del(1));
	list.Add(1, "C");
	EXPECT_EQ(Item(0), "C");
	EXPECT_EQ(list.Num(), 1);
	EXPECT_TRUE(list.Del(1));
	EXPECT_FALSE(list.Del(1));
	EXPECT_FALSE(list.Del(0));
	list.Add(-5, "minus");
	list.Add(1019, "far");
	list.Add(-5, "MINUS");
	EXPECT_EQ(Item(0), "MINUS");
	EXPECT_EQ(Item(1), "far");
	EXPECT_EQ(list.Num(), 2);
}

// [SECTION] List windows

class GuiListWindow : public zxGuiMenuTest {
protected:
	// A desktop with the list "list" of the keywords, rows from the state keys "rows_item_<i>".
	zxListWindow *Load(const std::string &keywords) {
		gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n listDef list { rect 0, 0, 300, 200 "
					   "listName \"rows\" bordercolor 0, 0, 1, 1 " +
					   keywords + " }\n}\n");
		return gui != nullptr ? dynamic_cast<zxListWindow *>(FullChild(gui->GetDesktop(), "list")) : nullptr;
	}
	void SetRows(const std::vector<std::string> &rows) {
		for (size_t i = 0; i < rows.size(); i++) {
			gui->SetStateString(va("rows_item_%d", static_cast<int>(i)), rows[i].c_str());
		}
		gui->DeleteStateVar(va("rows_item_%d", static_cast<int>(rows.size())));
	}
	// Gives the list room for that many lines and reads the rows again.
	void Fit(zxListWindow *list, int lines) {
		lineHeight = list->GetMaxCharHeight();
		// The text rectangle lies inside the window's by a margin.
		const float margin = list->rect.data.h - list->textRect.h;
		list->DisableRegister("rect");
		list->rect = zxRectangle(0.0f, 0.0f, 300.0f, lineHeight * lines + 1.0f + margin);
		list->CalcClientRect(0.0f, 0.0f);
		gui->StateChanged(1000);
	}
	// A click on row (from the top of the window) at the GUI time.
	std::string ClickRow(int row, int time) {
		return Click(gui, 20.0f, 3.0f + lineHeight * row + lineHeight / 2, time);
	}
	std::vector<int> Selection() const {
		std::vector<int> out;
		for (int k = 0; k < gui->GetStateInt("rows_numsel"); k++) {
			out.push_back(gui->GetStateInt(va("rows_sel_%d", k)));
		}
		return out;
	}

	zxUserInterfaceLocal *gui = nullptr;
	float lineHeight = 0.0f;
};

TEST_F(GuiListWindow, RowsComeFromTheStateAndScrollToTheSelection) {
	zxListWindow *list = Load("");
	ASSERT_NE(list, nullptr);
	ASSERT_NE(list->scroller, nullptr);
	EXPECT_STREQ(list->scroller->GetName(), "_scrollerWinV");
	EXPECT_NE(list->GetFlags() & WIN_CANFOCUS, 0u);

	// Empty rows are skipped; a missing key ends the list.
	SetRows({ "a", "", "b" });
	gui->SetStateString("rows_item_4", "after the gap");
	gui->StateChanged(1000);
	ASSERT_EQ(list->listItems.Num(), 2);
	EXPECT_STREQ(list->listItems[1].c_str(), "b");

	const struct {
		int rows, fit, sel;
		int top;
		float high;
	} cases[] = {
		{ 10, 4, 8, 6, 7.0f },
		{ 10, 4, 2, 0, 7.0f },
		{ 10, 4, -1, 0, 7.0f },
		// Fewer rows than fit: no range, no scrolling.
		{ 3, 4, 2, 0, 0.0f },
		{ 20, 7, 19, 16, 14.0f },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.rows << " rows, fit " << c.fit << ", selection " << c.sel);
		std::vector<std::string> rows;
		for (int i = 0; i < c.rows; i++) {
			rows.push_back(va("row %d", i));
		}
		SetRows(rows);
		gui->SetStateInt("rows_sel_0", c.sel);
		list->scroller->SetValue(0.0f);
		Fit(list, c.fit);
		EXPECT_EQ(list->top, c.top);
		EXPECT_FLOAT_EQ(list->scroller->GetHigh(), c.high);
		EXPECT_EQ(list->currentSel.Num(), 1);
		EXPECT_EQ(list->GetCurrentSel(), c.sel);
	}
}

TEST_F(GuiListWindow, TheScrollBarTakesItsRoomOnlyWithARange) {
	zxListWindow *list = Load("");
	ASSERT_NE(list, nullptr);
	for (const auto &c : { std::make_pair(3, 0.0f), std::make_pair(12, 16.0f) }) {
		std::vector<std::string> rows(c.first, "row");
		SetRows(rows);
		gui->SetStateInt("rows_sel_0", 0);
		list->sizeBias = 16.0f;
		Fit(list, 5);
		Redraw(gui);
		// The selected row's highlight spans the rows' width.
		const std::vector<drawnQuad_t> fills = Quads(BLUE);
		ASSERT_FALSE(fills.empty()) << c.first;
		EXPECT_NEAR(fills[0].w, list->textRect.w - c.second, 0.01f) << c.first;
		EXPECT_NEAR(fills[0].y, list->textRect.y + 3.0f, 0.01f);
	}
}

TEST_F(GuiListWindow, TabStopsMakeColumns) {
	const struct {
		const char *keywords;
		std::vector<int> x, w, align;
	} cases[] = {
		{ "tabstops \"0, 100, 200\"", { 0, 100, 200 }, { 96, 96, -1 }, { 0, 0, 0 } },
		// Aligns count only when there is one for every stop.
		{ "tabstops \"0, 100, 200\" tabaligns \"1, 2\"", { 0, 100, 200 }, { 96, 96, -1 }, { 0, 0, 0 } },
		{ "tabstops \"0, 100, 200\" tabaligns \"1, 2, 1\"", { 0, 100, 200 }, { 96, 96, -1 }, { 1, 2, 1 } },
		{ "tabstops \"10 50\"", { 10, 50 }, { 36, -1 }, { 0, 0 } },
		{ "", {}, {}, {} },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.keywords);
		zxListWindow *list = Load(c.keywords);
		ASSERT_NE(list, nullptr);
		std::vector<int> x, w, align;
		for (int i = 0; i < list->tabInfo.Num(); i++) {
			x.push_back(list->tabInfo[i].x);
			w.push_back(list->tabInfo[i].w);
			align.push_back(list->tabInfo[i].align);
		}
		EXPECT_EQ(x, c.x);
		EXPECT_EQ(w, c.w);
		EXPECT_EQ(align, c.align);
	}
}

TEST_F(GuiListWindow, ExtraPiecesWarnOncePerDrawnRowAndIconsDrawTheirMaterial) {
	zxListWindow *list =
		Load("tabstops \"0, 100, 200\" tabTypes \"0, 1, 0\" tabIconSizes \"0, 0, 16, 2, 0, 0\" mtr_star \"gui/pic\"");
	ASSERT_NE(list, nullptr);
	ASSERT_EQ(list->tabInfo.Num(), 3);
	EXPECT_EQ(list->tabInfo[1].type, TAB_TYPE_ICON);
	SetRows({ "a\tmtr_star\tc\td\te", "b\tmtr_none\tf", "g\t\th" });
	gui->SetStateInt("rows_sel_0", -1);
	gui->StateChanged(1000);
	Clear();
	Redraw(gui);
	EXPECT_EQ(CountPrinted("zxListWindow::Draw: gui 'guis/test.gui' window 'list' tabInfo.Num() exceeded"), 1)
		<< Printed();
	EXPECT_EQ(Text(WHITE), "acbfgh");
	std::vector<std::string> icons;
	for (const drawnQuad_t &q : Quads(WHITE)) {
		if (q.material.find("page") == std::string::npos) {
			icons.push_back(q.material);
			EXPECT_NEAR(q.w, 16.0f, 0.01f);
			EXPECT_NEAR(q.h, 2.0f, 0.01f);
			EXPECT_NEAR(q.x, list->textRect.x + 100.0f, 0.01f);
		}
	}
	EXPECT_EQ(icons, (std::vector<std::string>{ "gui/pic", "_default" }));
}

TEST_F(GuiListWindow, ClicksSelectAndASecondQuickClickEnters) {
	zxListWindow *list = Load("onEnter { set \"cmd\" \"entered\"; }");
	ASSERT_NE(list, nullptr);
	SetRows({ "a", "b", "c" });
	Fit(list, 5);
	Redraw(gui);
	EXPECT_EQ(ClickRow(1, 1000), "");
	EXPECT_EQ(Selection(), std::vector<int>{ 1 });
	// Within 299 ms on the selected row: the enter script's command, nothing written.
	gui->DeleteStateVar("rows_sel_0");
	EXPECT_EQ(ClickRow(1, 1299), "entered");
	EXPECT_EQ(gui->State().FindKey("rows_sel_0"), nullptr);
	// 300 ms later it is a plain click.
	EXPECT_EQ(ClickRow(1, 1600), "");
	EXPECT_EQ(Selection(), std::vector<int>{ 1 });
	EXPECT_EQ(ClickRow(1, 1900), "");
	// Below the rows: the last row.
	EXPECT_EQ(ClickRow(4, 3000), "");
	EXPECT_EQ(Selection(), std::vector<int>{ 2 });
	EXPECT_EQ(Key(gui, K_ENTER), "entered");
}

TEST_F(GuiListWindow, KeysMoveTheSelectionAndRunTheActionScripts) {
	zxListWindow *list = Load("onAction { inc \"gui::acted\" 1; }");
	ASSERT_NE(list, nullptr);
	std::vector<std::string> rows;
	for (int i = 0; i < 20; i++) {
		rows.push_back(va("row %d", i));
	}
	SetRows(rows);
	gui->SetStateInt("rows_sel_0", 0);
	Fit(list, 7);
	gui->GetDesktop()->SetFocus(list);
	const struct {
		int key;
		bool ctrl;
		int sel, top;
	} steps[] = {
		{ K_DOWNARROW, false, 1, 0 }, { K_PGDN, false, 4, 0 },	 { K_PGDN, false, 7, 2 },  { K_UPARROW, false, 6, 2 },
		{ K_MWHEELDOWN, false, 7, 2 }, { K_PGUP, false, 4, 2 },	 { K_PGUP, false, 1, 0 },  { K_UPARROW, false, 0, 0 },
		{ K_UPARROW, false, 0, 0 },	   { K_DOWNARROW, true, 0, 1 }, { K_PGDN, true, 0, 4 }, { K_END, false, 0, 4 },
	};
	int acted = 0;
	for (const auto &s : steps) {
		SCOPED_TRACE(testing::Message() << "key " << s.key << (s.ctrl ? " with ctrl" : ""));
		zxKeyInput::PreliminaryKeyEvent(K_CTRL, s.ctrl);
		Key(gui, s.key);
		EXPECT_EQ(Selection(), std::vector<int>{ s.sel });
		EXPECT_EQ(list->top, s.top);
		if (s.key != K_END) {
			acted++;
		}
		EXPECT_EQ(gui->GetStateInt("acted"), acted);
	}
}

TEST_F(GuiListWindow, TypedLettersFindRows) {
	zxListWindow *list = Load("");
	ASSERT_NE(list, nullptr);
	SetRows({ "alpha", "Beta", "echo", "bent", "eagle" });
	Fit(list, 8);
	gui->GetDesktop()->SetFocus(list);
	const struct {
		int c, time, sel;
	} steps[] = {
		{ 'b', 1000, 1 }, { 'e', 1500, 1 }, { 'n', 2400, 3 },
		// After a pause the letters start again.
		{ 'e', 3401, 2 }, { 'a', 3500, 4 }, { 'x', 3600, 4 }, { 7, 3700, 4 },
	};
	for (const auto &s : steps) {
		SCOPED_TRACE(testing::Message() << static_cast<char>(s.c) << " at " << s.time);
		Char(gui, s.c, s.time);
		EXPECT_EQ(Selection(), std::vector<int>{ s.sel });
	}
}

TEST_F(GuiListWindow, ControlClicksToggleRowsOfAMultipleSelection) {
	zxListWindow *list = Load("multipleSel 1");
	ASSERT_NE(list, nullptr);
	SetRows({ "a", "b", "c", "d" });
	Fit(list, 6);
	ClickRow(0, 1000);
	zxKeyInput::PreliminaryKeyEvent(K_CTRL, true);
	ClickRow(2, 2000);
	ClickRow(3, 3000);
	EXPECT_EQ(Selection(), (std::vector<int>{ 0, 2, 3 }));
	ClickRow(0, 4000);
	EXPECT_EQ(Selection(), (std::vector<int>{ 2, 3 }));
	zxKeyInput::PreliminaryKeyEvent(K_CTRL, false);
	ClickRow(1, 5000);
	EXPECT_EQ(Selection(), std::vector<int>{ 1 });

	// Without multipleSel a control click is a plain one.
	list->multipleSel = false;
	zxKeyInput::PreliminaryKeyEvent(K_CTRL, true);
	ClickRow(3, 6000);
	EXPECT_EQ(Selection(), std::vector<int>{ 3 });
}

TEST_F(GuiListWindow, AnEmptyListSelectsNothing) {
	zxListWindow *list = Load("");
	ASSERT_NE(list, nullptr);
	SetRows({});
	Fit(list, 4);
	gui->GetDesktop()->SetFocus(list);
	ClickRow(0, 1000);
	EXPECT_EQ(gui->GetStateInt("rows_sel_0"), -1);
	EXPECT_EQ(gui->GetStateInt("rows_numsel", "9"), 0);
	Key(gui, K_DOWNARROW);
	EXPECT_EQ(gui->GetStateInt("rows_numsel", "9"), 0);
}

// The list the session fills shows in the window and its selection comes back.
TEST_F(GuiListWindow, AListGuiFillsTheWindow) {
	zxListWindow *list = Load("");
	ASSERT_NE(list, nullptr);
	Fit(list, 4);
	zxListGUI *rows = uiManager->AllocListGUI();
	rows->Config(gui, "rows");
	rows->SetStateChanges(false);
	for (int i = 0; i < 1030; i++) {
		rows->Add(i * 2, va("map %d", i));
	}
	rows->SetStateChanges(true);
	EXPECT_EQ(list->listItems.Num(), MAX_LIST_ITEMS);
	rows->SetSelection(1023);
	EXPECT_EQ(list->GetCurrentSel(), 1023);
	EXPECT_EQ(rows->GetSelection(nullptr, 0), 2046);
	gui->GetDesktop()->SetFocus(list);
	Key(gui, K_DOWNARROW);
	EXPECT_EQ(rows->GetSelection(nullptr, 0), 2046) << "the last row read stays the last";
	EXPECT_EQ(rows->GetNumSelections(), 1);
	uiManager->FreeListGUI(rows);
}

} // namespace
