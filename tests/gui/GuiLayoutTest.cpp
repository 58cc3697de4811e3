// Window layout: the outer, inner and text rectangles and the pivot that a window's rect,
// flags and border give, the hit-test layout of a tree and the coordinate conversions.

#include "tests/gui/GuiDrawTest.h"

namespace {

class GuiLayout : public zxGuiTest {};

// One row of the table: the inputs set on a fresh window, then the rectangles and pivot expected
// at offset 0, 0.
struct layoutCase_t {
	const char *name;
	unsigned int flags;
	zxRectangle rect;
	// The alignments shift the text rectangle without shrinking it: in the border row x is 2
	// (border) + 2 (margin) + 3 = 7, while the width is 98 - 2 = 96.
	float border, alignx, aligny;
	bool withParent;
	zxRectangle draw, client, text;
	// Half the size added to the position in rect, before centring or inversion: the inverted row
	// gives 100 + 40 / 2 = 120, though its drawn x is 60.
	zxVec2 origin;
};

TEST_F(GuiLayout, FlagsAndRectGiveTheRectangles) {
	// A marker no row can compute: where it is still there afterwards, the text rectangle was
	// never written, as with a zero width or height.
	const zxRectangle none(-1, -1, -1, -1);
	const layoutCase_t cases[] = {
		{ "both centring flags centre across only", WIN_HCENTER | WIN_VCENTER, { 10, 10, 40, 20 }, 0, 0, 0, true,
		  { 80, 10, 40, 20 }, { 80, 10, 40, 20 }, { 82, 12, 38, 18 }, { 30, 20 } },
		{ "vertical centring alone", WIN_VCENTER, { 10, 10, 40, 20 }, 0, 0, 0, true, { 10, 40, 40, 20 },
		  { 10, 40, 40, 20 }, { 12, 42, 38, 18 }, { 30, 20 } },
		{ "centring without a parent does nothing", WIN_HCENTER | WIN_VCENTER, { 10, 10, 40, 20 }, 0, 0, 0, false,
		  { 10, 10, 40, 20 }, { 10, 10, 40, 20 }, { 12, 12, 38, 18 }, { 30, 20 } },
		{ "inverted rect grows left and up", WIN_INVERTRECT, { 100, 100, 40, 20 }, 0, 0, 0, false, { 60, 80, 40, 20 },
		  { 60, 80, 40, 20 }, { 62, 82, 38, 18 }, { 120, 110 } },
		{ "border insets once", WIN_BORDER, { 0, 0, 100, 50 }, 2, 3, 1, false, { 0, 0, 100, 50 }, { 2, 2, 98, 48 },
		  { 7, 5, 96, 46 }, { 50, 25 } },
		{ "border flag without a size", WIN_BORDER, { 0, 0, 100, 50 }, 0, 0, 0, false, { 0, 0, 100, 50 },
		  { 0, 0, 100, 50 }, { 2, 2, 98, 48 }, { 50, 25 } },
		{ "no width keeps the text rect", 0, { 5, 5, 0, 30 }, 0, 0, 0, false, { 5, 5, 0, 30 }, { 5, 5, 0, 30 }, none,
		  { 5, 20 } },
		{ "no height keeps the text rect", WIN_BORDER, { 5, 5, 30, 0 }, 2, 0, 0, false, { 5, 5, 30, 0 },
		  { 5, 5, 30, 0 }, none, { 20, 5 } },
	};
	zxWindow parent(nullptr);
	// Centring is measured against this size: (200 - 40) / 2 = 80 across and (100 - 20) / 2 = 40
	// down.
	parent.rect = zxRectangle(0, 0, 200, 100);
	for (const layoutCase_t &c : cases) {
		SCOPED_TRACE(c.name);
		zxWindow win(nullptr);
		win.parent = c.withParent ? &parent : nullptr;
		win.flags = c.flags;
		win.rect = c.rect;
		win.borderSize = c.border;
		win.textAlignx = c.alignx;
		win.textAligny = c.aligny;
		win.textRect = none;
		win.CalcClientRect(0, 0);
		EXPECT_TRUE(RectIs(win.drawRect, c.draw));
		EXPECT_TRUE(RectIs(win.clientRect, c.client));
		EXPECT_TRUE(RectIs(win.textRect, c.text));
		EXPECT_FLOAT_EQ(win.origin.x, c.origin.x);
		EXPECT_FLOAT_EQ(win.origin.y, c.origin.y);
		// The offset moves the rectangles, never the pivot.
		win.CalcClientRect(7, 9);
		EXPECT_FLOAT_EQ(win.drawRect.x, c.draw.x + 7);
		EXPECT_FLOAT_EQ(win.clientRect.y, c.client.y + 9);
		EXPECT_FLOAT_EQ(win.origin.x, c.origin.x);
		EXPECT_FLOAT_EQ(win.origin.y, c.origin.y);
	}
}

TEST_F(GuiLayout, HitTestLayoutPlacesTheTreeAndLeavesItRelative) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " windowDef outer { rect 100, 50, 200, 200 bordersize 4 onAction { }\n"
										 "  windowDef inner { rect 10, 20, 30, 30 onAction { } }\n"
										 " }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *outer = FullChild(gui->GetDesktop(), "outer");
	zxWindow *inner = FullChild(gui->GetDesktop(), "inner");
	ASSERT_NE(inner, nullptr);
	// Scrolls what lies inside outer; outer itself stays at 100.
	outer->xOffset = 5;
	gui->GetDesktop()->CalcRects(0, 0);
	EXPECT_FLOAT_EQ(outer->actualX, 100);
	EXPECT_FLOAT_EQ(outer->actualY, 50);
	// The border's client origin (104, 54) plus the scroll offset.
	EXPECT_FLOAT_EQ(inner->actualX, 119);
	EXPECT_FLOAT_EQ(inner->actualY, 74);
	// The pass leaves the rectangle relative to the parent; only actualX and actualY hold the
	// place on the screen, 104 + 5 + 10 = 119 and 54 + 20 = 74.
	EXPECT_TRUE(RectIs(inner->drawRect, zxRectangle(10, 20, 30, 30)));
	EXPECT_TRUE(RectIs(outer->clientRect, zxRectangle(104, 54, 196, 196)));
}

TEST_F(GuiLayout, ScreenAndClientConversionsTruncateOutward) {
	zxWindow root(nullptr);
	// The fractions are chosen so that cutting at each level differs from cutting the sum once:
	// 10.7 + 5.6 would give 16, not 15.
	root.rect = zxRectangle(5.6f, 2.5f, 10, 10);
	zxWindow win(nullptr);
	win.parent = &root;
	win.rect = zxRectangle(10.7f, 3.9f, 10, 10);
	zxRectangle r(100, 100, 20, 30);
	win.ScreenToClient(&r);
	// 0 + 10.7 -> 10, then 10 + 5.6 -> 15; 0 + 3.9 -> 3, 3 + 2.5 -> 5.
	EXPECT_TRUE(RectIs(r, zxRectangle(85, 95, 20, 30)));
	// The way back adds the same cut offsets, 15 and 5, so the round trip is exact.
	win.ClientToScreen(&r);
	EXPECT_TRUE(RectIs(r, zxRectangle(100, 100, 20, 30)));
}

TEST_F(GuiLayout, SettersWriteTheRectAndStopItsExpression) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " windowDef w { rect 0, time, 50, 50 onAction { } }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *w = FullChild(gui->GetDesktop(), "w");
	ASSERT_NE(w, nullptr);
	w->Size(1, 2, 30, 40);
	EXPECT_TRUE(RectIs(w->rect.data, zxRectangle(1, 2, 30, 40)));
	// Size lays the window out again at once, without waiting for a redraw.
	EXPECT_TRUE(RectIs(w->clientRect, zxRectangle(1, 2, 30, 40)));
	w->Move(8, 9);
	gui->SetTime(77);
	// A forced evaluation at 77 would put y at 77 if the rect's "time" expression still ran; y
	// stays 9, and Move has kept the size set before.
	w->EvalRegs(-1, true);
	EXPECT_TRUE(RectIs(w->rect.data, zxRectangle(8, 9, 30, 40)));
}

} // namespace
