// Three-part background groups, the skinned button and framed super windows drawn with
// them, and the tab container with its tab buttons and pages.

#include <string>
#include <vector>

#include "framework/KeyInput.h"
#include "gui/BackgroundGroup.h"
#include "gui/ButtonWindow.h"
#include "gui/MarkerWindow.h"
#include "gui/RenderWindow.h"
#include "gui/TabWindow.h"
#include "sys/Sys.h"
#include "tests/gui/GuiDrawTest.h"

namespace {

// Gives three white materials to the draw fixture, so that a background part is told apart by its
// material name while its colour stays free for tints. The gui tests load window text, may send a
// click or change the state, redraw, and then pick the recorded quads by material or look into the
// window objects. The layout tests need no gui and call qvBackgroundGroup::CalcRects directly on
// plain rectangles. The tab tests hold each tab's buttonRect and visible flag against the
// container's activeTab and currentTab.
class zxSkinTest : public zxGuiDrawTest {
protected:
	// Extends the base set instead of replacing it, so the materials and guis of the base fixture
	// stay loadable.
	zxDeclFiles Files() override {
		zxDeclFiles files = zxGuiDrawTest::Files();
		files["materials/skin.mtr"] = "skin/left { { blend blend map _white } }\n"
									  "skin/mid { { blend blend map _white } }\n"
									  "skin/right { { blend blend map _white } }\n";
		return files;
	}
	// The quads drawn with the material.
	std::vector<drawnQuad_t> QuadsOf(const std::string &material) const {
		// Keeps the order of Quads(), so index 0 is the first quad drawn with the material; the
		// tests rely on this to tell windows and ends apart.
		std::vector<drawnQuad_t> out;
		for (const drawnQuad_t &q : Quads()) {
			if (q.material == material) {
				out.push_back(q);
			}
		}
		return out;
	}
	// Sends one key event at time 1000 and hands back what the gui returned for it. The press or
	// release goes into evValue2 as 1 or 0; the other fields stay zero.
	const char *Key(zxUserInterfaceLocal *gui, int key, bool down) {
		sysEvent_t ev = {};
		ev.evType = SE_KEY;
		ev.evValue = key;
		ev.evValue2 = down ? 1 : 0;
		return gui->HandleEvent(&ev, 1000);
	}
	// The cursor is placed first because the key event carries no position of its own. The result
	// is that of the press; the release is sent too, so no button stays down for the next click,
	// but its result is dropped.
	const char *Click(zxUserInterfaceLocal *gui, float x, float y) {
		gui->SetCursor(x, y);
		const char *ret = Key(gui, K_MOUSE1, true);
		Key(gui, K_MOUSE1, false);
		return ret;
	}
};

using GuiBackgroundGroup = zxSkinTest;
using GuiTabs = zxSkinTest;

// [SECTION] Part layout

struct groupCase_t {
	const char *what;
	bool left, middle, right;
	// With -1 the ends are sized in proportion to the images; a positive value fixes the width of
	// each end.
	float edge;
	bool vertical;
	// Bits of the parts found: 1 left, 2 middle, 4 right. A middle with one end missing adds 8 for
	// the right end or 16 for the left, so left and middle give 1 + 2 + 8 = 11, and middle and
	// right give 2 + 4 + 16 = 22.
	int result;
	// x (or y) and width (or height) of the left, middle and right rectangles.
	float rects[3][2];
};

TEST_F(GuiBackgroundGroup, PartsPresentAndEdgeGiveTheResultAndRectangles) {
	// One cap's share of the length: the images are 16 + 64 + 16 = 96 wide, and 200 * 16 / 96 =
	// 33.33. The middle gets the remaining 133.33. Where one end is missing beside a middle, its
	// rectangle has this width negated, which marks it as mirrored.
	const float third = 200.0f / 6.0f;
	const groupCase_t cases[] = {
		{ "proportional", true, true, true, -1, false, 7, { { 0, third }, { third, 200 - 2 * third }, { 200 - third, third } } },
		{ "edge width", true, true, true, 10, false, 7, { { 0, 10 }, { 10, 180 }, { 190, 10 } } },
		{ "left only", true, false, false, -1, false, 1, { { 0, 200 }, { 0, 200 }, { 0, 200 } } },
		{ "middle only", false, true, false, 10, false, 2, { { 0, 200 }, { 0, 200 }, { 0, 200 } } },
		{ "right only", false, false, true, -1, false, 4, { { 0, 200 }, { 0, 200 }, { 0, 200 } } },
		{ "left and right", true, false, true, -1, false, 5, { { 0, 100 }, { 100, 0 }, { 100, 100 } } },
		{ "left and middle", true, true, false, -1, false, 11, { { 0, third }, { third, 200 - 2 * third }, { 200 - third, -third } } },
		{ "middle and right", false, true, true, -1, false, 22, { { 0, -third }, { third, 200 - 2 * third }, { 200 - third, third } } },
		{ "none", false, false, false, 10, false, 0, { { 0, 0 }, { 0, 0 }, { 0, 0 } } },
		{ "vertical", true, true, true, -1, true, 7, { { 0, third }, { third, 200 - 2 * third }, { 200 - third, third } } },
	};
	for (const groupCase_t &c : cases) {
		SCOPED_TRACE(c.what);
		// 16 x 32 caps and a 64 x 32 middle; turned for the vertical layout.
		zxVec2 sizes[3] = { zxVec2(16, 32), zxVec2(64, 32), zxVec2(16, 32) };
		zxRectangle total(0, 0, 200, 32);
		if (c.vertical) {
			for (zxVec2 &s : sizes) {
				// Swapping the sides puts the 16 and 64 along y. Together with the 32 by 200 total
				// this lets the vertical case use the same expected numbers as the proportional
				// one.
				s.Set(s.y, s.x);
			}
			total = zxRectangle(0, 0, 32, 200);
		}
		const bool parts[3] = { c.left, c.middle, c.right };
		zxRectangle rects[3] = {};
		// The sizes are passed for absent parts too; the flags alone say which parts exist. That
		// is why a missing end beside a middle still has a share of 33.33.
		const int result = qvBackgroundGroup::CalcRects(total, sizes, parts, rects, c.vertical, c.edge);
		EXPECT_EQ(result, c.result);
		// With no part present there is nothing to lay out, so only the result is checked and the
		// zeros in the table are not compared.
		if (result == 0) {
			continue;
		}
		for (int i = 0; i < 3; i++) {
			// Position and length are read along the layout axis, and the other side must stay the
			// full 32 for each part, even one of zero or negative length.
			const float at = c.vertical ? rects[i].y : rects[i].x;
			const float len = c.vertical ? rects[i].h : rects[i].w;
			const float across = c.vertical ? rects[i].w : rects[i].h;
			EXPECT_NEAR(at, c.rects[i][0], 0.01f) << "part " << i;
			EXPECT_NEAR(len, c.rects[i][1], 0.01f) << "part " << i;
			EXPECT_EQ(across, 32.0f) << "part " << i;
		}
	}
}

// All image widths are 0, so a proportional share would be 0 / 0. The middle takes the whole
// rectangle and the ends get no width, yet the result is still 7 because it reports presence, not
// size.
TEST_F(GuiBackgroundGroup, ImagesWithoutSizeTakeNoShare) {
	const zxVec2 sizes[3] = { zxVec2(0, 0), zxVec2(0, 0), zxVec2(0, 0) };
	const bool parts[3] = { true, true, true };
	zxRectangle rects[3];
	EXPECT_EQ(qvBackgroundGroup::CalcRects(zxRectangle(0, 0, 200, 32), sizes, parts, rects, false, -1), 7);
	EXPECT_TRUE(RectIs(rects[1], zxRectangle(0, 0, 200, 32)));
	EXPECT_EQ(rects[0].w, 0.0f);
	EXPECT_EQ(rects[2].w, 0.0f);
}

// [SECTION] Button and super windows

TEST_F(GuiBackgroundGroup, ButtonStretchesItsPartsAndMirrorsAMissingEnd) {
	// The full button divides 200 into 10 + 180 + 10. The half button names no right material and
	// has wider ends, 40 + 120 + 40, so its quads cannot be confused with those of the first.
	zxUserInterfaceLocal *gui = Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
									 " buttonDef full { rect 10, 20, 200, 30 edgeWidth 10 leftMat \"skin/left\"\n"
									 "  middleMat \"skin/mid\" rightMat \"skin/right\" matcolor 1, 0, 0, 1 text \"Go\" }\n"
									 " buttonDef half { rect 10, 100, 200, 30 edgeWidth 40 leftMat \"skin/left\"\n"
									 "  middleMat \"skin/mid\" matcolor 0, 1, 0, 1 }\n"
									 "}\n");
	ASSERT_NE(gui, nullptr);
	// The full button: red parts at 10 / 180 / 10, then its text over them.
	std::vector<drawnQuad_t> left = QuadsOf("skin/left");
	// One quad comes from the full button and two from the half one, which uses its left image at
	// both ends. The full button is drawn first, so it holds index 0.
	ASSERT_EQ(left.size(), 3u);
	EXPECT_QUAD(left[0], 10, 20, 10, 30);
	EXPECT_TRUE(left[0].color.Compare(RED, 0.001f));
	ASSERT_EQ(QuadsOf("skin/mid").size(), 2u);
	EXPECT_QUAD(QuadsOf("skin/mid")[0], 20, 20, 180, 30);
	ASSERT_EQ(QuadsOf("skin/right").size(), 1u);
	EXPECT_QUAD(QuadsOf("skin/right")[0], 200, 20, 10, 30);
	// The matcolor tints the parts only; the text keeps its own white.
	EXPECT_EQ(Text(WHITE), "Go");
	// The half button: the left image again at the right end, mirrored.
	EXPECT_QUAD(left[1], 10, 100, 40, 30);
	EXPECT_QUAD(QuadsOf("skin/mid")[1], 50, 100, 120, 30);
	EXPECT_QUAD(left[2], 170, 100, 40, 30);
	// Mirroring shows in the texture coordinates: the drawn rectangle keeps a positive width of
	// 40, while s runs backwards from left to right.
	EXPECT_LT(left[1].s, left[1].s2);
	EXPECT_GT(left[2].s, left[2].s2);
}

// The script writes the window's own leftMat variable, and the next draw must use the new name. A
// left part without a middle or right one fills the whole button, here 100 by 20.
TEST_F(GuiBackgroundGroup, ScriptSwapsAPartsMaterial) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " buttonDef b { rect 0, 0, 100, 20 leftMat \"skin/left\"\n"
										 "  onAction { set \"leftMat\" \"skin/right\"; } }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	Click(gui, 50, 10);
	Redraw(gui);
	EXPECT_TRUE(QuadsOf("skin/left").empty());
	ASSERT_EQ(QuadsOf("skin/right").size(), 1u);
	EXPECT_QUAD(QuadsOf("skin/right")[0], 0, 0, 100, 20);
}

// A part's name may come from a state key. Nothing is drawn with skin/mid while the key is unset;
// after the state is set and announced through StateChanged, the part appears at the same time
// value of 100.
TEST_F(GuiBackgroundGroup, BoundPartFollowsTheGuiState) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " buttonDef b { rect 0, 0, 100, 20 leftMat \"gui::skin\" }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	Redraw(gui);
	EXPECT_TRUE(QuadsOf("skin/mid").empty());
	gui->SetStateString("skin", "skin/mid");
	gui->StateChanged(100);
	Redraw(gui, 100);
	ASSERT_EQ(QuadsOf("skin/mid").size(), 1u);
	EXPECT_QUAD(QuadsOf("skin/mid")[0], 0, 0, 100, 20);
}

TEST_F(GuiBackgroundGroup, SuperWindowDrawsTopBarOnlyWhenTallEnough) {
	// The bars are as tall as the corner, 24, and span the width between the corners, 200 - 2 * 8
	// = 184. The bottom bar starts one corner height above the lower edge: 40 - 24 = 16 for the
	// low window, 100 + 60 - 24 = 136 for the high one.
	zxUserInterfaceLocal *gui = Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
									 " superWindowDef low { rect 0, 0, 200, 40 cornerSize 8, 24 edgeSize 1, 2\n"
									 "  margins 1, 2, 3, 4 leftMat \"ignored\" cornerMat \"skin/left\" topMat \"skin/mid\" }\n"
									 " superWindowDef high { rect 0, 100, 200, 60 cornerSize 8, 24\n"
									 "  cornerMat \"skin/left\" topMat \"skin/mid\" }\n"
									 "}\n");
	ASSERT_NE(gui, nullptr);
	// 40 is not above 48: only the bottom bar, upside down; 60 is: the top bar as well.
	std::vector<drawnQuad_t> mid = QuadsOf("skin/mid");
	// One bar belongs to the low window, and two to the high one, top before bottom. A bar that is
	// upside down has t running from high to low.
	ASSERT_EQ(mid.size(), 3u);
	EXPECT_QUAD(mid[0], 8, 16, 184, 24);
	EXPECT_GT(mid[0].t, mid[0].t2);
	EXPECT_QUAD(mid[1], 8, 100, 184, 24);
	EXPECT_LT(mid[1].t, mid[1].t2);
	EXPECT_QUAD(mid[2], 8, 136, 184, 24);
	// The corner part stands in for the right end as well, mirrored.
	ASSERT_EQ(QuadsOf("skin/left").size(), 6u);
	// Three bars with two ends each make the six corner quads. Index 1 is the right end of the low
	// window's bar, at 200 - 8 = 192.
	EXPECT_QUAD(QuadsOf("skin/left")[1], 192, 16, 8, 24);
	qvSuperWindow *low = dynamic_cast<qvSuperWindow *>(FullChild(gui->GetDesktop(), "low"));
	ASSERT_NE(low, nullptr);
	// These two are checked as parsed values only; the low window sets them, and its bar still
	// sits where cornerSize alone puts it.
	EXPECT_EQ(low->edgeSize, zxVec2(1, 2));
	EXPECT_EQ(low->margins, zxVec4(1, 2, 3, 4));
}

// The two numbers of cornerSize need a comma between them. The returned gui is ignored, since the
// test rests on the printed message alone.
TEST_F(GuiBackgroundGroup, MissingCommaIsReportedWithFileAndLine) {
	LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
			 " superWindowDef s { rect 0, 0, 10, 10\n"
			 "  cornerSize 8 24 }\n"
			 "}\n");
	EXPECT_NE(Printed().find("guis/test.gui"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("','"), std::string::npos) << Printed();
}

// [SECTION] Tabs

TEST_F(GuiTabs, TypedBlocksMakeTheirKinds) {
	zxUserInterfaceLocal *gui = LoadFixture("typed.gui");
	ASSERT_NE(gui, nullptr);
	zxWindow *d = gui->GetDesktop();
	// FullChild gives a base pointer, so the cast proves the kind. It is also null for a child
	// that was not found, which makes a missing block fail here too.
	EXPECT_NE(dynamic_cast<qvTabContainerWindow *>(FullChild(d, "tabs")), nullptr);
	EXPECT_NE(dynamic_cast<qvTabWindow *>(FullChild(d, "tab")), nullptr);
	EXPECT_NE(dynamic_cast<qvButtonWindow *>(FullChild(d, "button")), nullptr);
	EXPECT_NE(dynamic_cast<qvSuperWindow *>(FullChild(d, "super")), nullptr);
	EXPECT_NE(dynamic_cast<zxMarkerWindow *>(FullChild(d, "marker")), nullptr);
	EXPECT_NE(dynamic_cast<zxRenderWindow *>(FullChild(d, "render")), nullptr);
}

// Tabs one and two have a plain and an active button image while three has none, so the number of
// skin quads shows which button is active. In the column, horizontal 1 stacks the buttons
// downwards and tabHeight becomes their width.
const char *const TABS_GUI = "windowDef Desktop { rect 0, 0, 640, 480\n"
							 " tabContainerDef row { rect 0, 0, 300, 200\n"
							 "  tabDef one { rect 0, 30, 300, 170 text \"One\" buttonLeftMat \"skin/left\"\n"
							 "   buttonActiveLeftMat \"skin/right\" onTabActivate { set \"gui::activated\" \"one\"; } }\n"
							 "  tabDef two { rect 0, 30, 300, 170 text \"Two\" buttonLeftMat \"skin/left\"\n"
							 "   buttonActiveLeftMat \"skin/right\" onTabActivate { set \"gui::activated\" \"two\"; } }\n"
							 "  tabDef three { rect 0, 30, 300, 170 text \"Three\" }\n"
							 " }\n"
							 " tabContainerDef column { rect 320, 0, 100, 240 horizontal 1 tabHeight 30\n"
							 "  tabDef a { } tabDef b { } tabDef c { } tabDef d { }\n"
							 " }\n"
							 "}\n";

TEST_F(GuiTabs, RowAndColumnButtonsShareTheContainer) {
	zxUserInterfaceLocal *gui = LoadText(TABS_GUI);
	ASSERT_NE(gui, nullptr);
	auto *row = dynamic_cast<qvTabContainerWindow *>(FullChild(gui->GetDesktop(), "row"));
	auto *column = dynamic_cast<qvTabContainerWindow *>(FullChild(gui->GetDesktop(), "column"));
	ASSERT_NE(row, nullptr);
	ASSERT_NE(column, nullptr);
	ASSERT_EQ(row->tabs.Num(), 3);
	// The button height depends on the font, so the expected values are built from the measured
	// character height instead of a fixed number.
	const float c = row->GetMaxCharHeight();
	for (int i = 0; i < 3; i++) {
		// Three tabs split the 300 of the row into 100 each. The rectangles are relative to the
		// container: those of the column start at x 0 although it stands at 320.
		EXPECT_TRUE(RectIs(row->tabs[i]->buttonRect, zxRectangle(100.0f * i, 0, 100, c + 4))) << i;
	}
	ASSERT_EQ(column->tabs.Num(), 4);
	const float h = std::max(48.0f, c + 7);
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(RectIs(column->tabs[i]->buttonRect, zxRectangle(0, h * i, 30, h))) << i;
	}
	// The first tab is active: only its page shows.
	EXPECT_TRUE(row->tabs[0]->visible.data);
	EXPECT_FALSE(row->tabs[1]->visible.data);
	EXPECT_FALSE(row->tabs[2]->visible.data);
}

TEST_F(GuiTabs, ClickingAButtonSwitchesThePage) {
	zxUserInterfaceLocal *gui = LoadText(TABS_GUI);
	ASSERT_NE(gui, nullptr);
	auto *row = dynamic_cast<qvTabContainerWindow *>(FullChild(gui->GetDesktop(), "row"));
	ASSERT_NE(row, nullptr);
	// The second button covers x 100 to 200, so 150 hits its middle.
	Click(gui, 150, 5);
	EXPECT_FALSE(row->tabs[0]->visible.data);
	EXPECT_TRUE(row->tabs[1]->visible.data);
	EXPECT_STREQ(gui->GetStateString("activated"), "two");
	// The variable that scripts can see and the index of the page being shown must move together
	// on a click.
	EXPECT_EQ(row->activeTab.data, 1);
	EXPECT_EQ(row->currentTab, 1);
	// The active button draws with its active part, the others with the plain one.
	Redraw(gui);
	// Only button two has the active image. Button one falls back to its plain image, and three
	// has no image to draw, which leaves one quad of each material.
	ASSERT_EQ(QuadsOf("skin/right").size(), 1u);
	EXPECT_QUAD(QuadsOf("skin/right")[0], 100, 0, 100, row->tabs[1]->buttonRect.h);
	EXPECT_EQ(QuadsOf("skin/left").size(), 1u);
	EXPECT_NE(Text(WHITE).find("Two"), std::string::npos);
}

// A script write to activeTab changes the variable but not the page. Here it becomes 0 while
// currentTab was 1, and page two stays visible through both StateChanged and Activate.
TEST_F(GuiTabs, ScriptSetActiveTabMovesNothingUntilActivation) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " tabContainerDef row { rect 0, 0, 300, 200 activeTab 1\n"
										 "  tabDef one { rect 0, 30, 300, 170 }\n"
										 "  tabDef two { rect 0, 30, 300, 170 }\n"
										 " }\n"
										 " windowDef trigger { rect 400, 0, 10, 10 onAction { set \"row::activeTab\" \"0\"; } }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	auto *row = dynamic_cast<qvTabContainerWindow *>(FullChild(gui->GetDesktop(), "row"));
	ASSERT_NE(row, nullptr);
	// The parsed value picks the first active tab.
	EXPECT_EQ(row->currentTab, 1);
	EXPECT_TRUE(row->tabs[1]->visible.data);
	// The trigger lies to the right of the row, which ends at 300, so this click cannot press a
	// tab button.
	Click(gui, 405, 5);
	EXPECT_EQ(row->activeTab.data, 0);
	gui->StateChanged(1000);
	EXPECT_TRUE(row->tabs[1]->visible.data);
	EXPECT_FALSE(row->tabs[0]->visible.data);
	gui->Activate(true, 1000);
	EXPECT_TRUE(row->tabs[1]->visible.data);
	EXPECT_FALSE(row->tabs[0]->visible.data);
}

// An index beyond the last tab selects none: with two tabs, 5 leaves both pages hidden, and
// SetActiveTab(7) stores -1. A child that is not a tabDef is counted in a warning and kept out of
// the tabs list, so the indexes of the real tabs have no gap.
TEST_F(GuiTabs, OutOfRangeActiveTabAndStrayChildren) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " tabContainerDef row { rect 0, 0, 300, 200 activeTab 5\n"
										 "  tabDef one { rect 0, 30, 300, 170 }\n"
										 "  windowDef stray { rect 0, 0, 10, 10 backcolor 1, 0, 0, 1 }\n"
										 "  tabDef two { rect 0, 30, 300, 170 }\n"
										 " }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	auto *row = dynamic_cast<qvTabContainerWindow *>(FullChild(gui->GetDesktop(), "row"));
	ASSERT_NE(row, nullptr);
	EXPECT_NE(Printed().find("not tabDef under tabContainerDef: 1"), std::string::npos) << Printed();
	ASSERT_EQ(row->tabs.Num(), 2);
	EXPECT_FALSE(row->tabs[0]->visible.data);
	EXPECT_FALSE(row->tabs[1]->visible.data);
	// The stray child gets no button: two buttons of 150.
	EXPECT_EQ(row->tabs[1]->buttonRect.x, 150.0f);
	row->SetActiveTab(7);
	EXPECT_EQ(row->activeTab.data, -1);
}

TEST_F(GuiTabs, NestedContainerTakesTheEnclosingMargins) {
	// The x margin is taken off the width before it is shared: the single outer tab gets 400 - 20
	// = 380. The inner container sets no margins itself, but the outer ones reach it as offsets,
	// so its two tabs get 380 / 2 = 190 each.
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " tabContainerDef outer { rect 0, 0, 400, 300 tabMargins 20, 5\n"
										 "  tabDef page { rect 0, 30, 400, 270\n"
										 "   tabContainerDef inner { rect 0, 0, 400, 200\n"
										 "    tabDef x { } tabDef y { }\n"
										 "   }\n"
										 "  }\n"
										 " }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	auto *outer = dynamic_cast<qvTabContainerWindow *>(FullChild(gui->GetDesktop(), "outer"));
	auto *inner = dynamic_cast<qvTabContainerWindow *>(FullChild(gui->GetDesktop(), "inner"));
	ASSERT_NE(outer, nullptr);
	ASSERT_NE(inner, nullptr);
	// The outer row starts at its margin; the inner one is shifted by the outer margins.
	EXPECT_EQ(outer->tabs[0]->buttonRect.x, 20.0f);
	EXPECT_EQ(outer->tabs[0]->buttonRect.w, 380.0f);
	EXPECT_EQ(inner->offsets, zxVec2(20, 5));
	EXPECT_EQ(inner->tabs[0]->buttonRect.x, 20.0f);
	EXPECT_EQ(inner->tabs[1]->buttonRect.x, 20.0f + 190.0f);
}

} // namespace
