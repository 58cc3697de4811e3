// The per-frame redraw of full windows as the GUI model receives it: background, border and
// text in order and place, the skip settings, transforms through the tree, clipping, the
// debug frames and notes, the cursor rules and the 4:3 fix of menus.

#include "framework/CVarSystem.h"
#include "framework/DeclManager.h"
#include "tests/gui/GuiDrawTest.h"

namespace {

// Loads small GUI texts, redraws them and checks the quads that reach the GUI model. Each part of
// a window gets a colour of its own, so that Quads() and Text() can pick it out by colour, while
// Quads() without a colour keeps the drawing order. Draw() goes from text to finished frame in one
// call; LoadText() followed by Redraw() leaves room to set state, cursor or transform in between.
// Settings, the screen size and the device context's transform are shared between GUIs, so a test
// sets them before the redraw that depends on them.
class GuiDraw : public zxGuiDrawTest {};

TEST_F(GuiDraw, BackgroundBorderThenTextInsideTheClientArea) {
	Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
		 " windowDef w { rect 10, 20, 100, 50 backcolor 1, 0, 0, 1 bordersize 2 bordercolor 0, 1, 0, 1\n"
		 "  forecolor 0, 0, 1, 1 text \"AB\" textscale 0.25 onAction { } }\n"
		 "}\n");
	const std::vector<drawnQuad_t> back = Quads(RED);
	ASSERT_EQ(back.size(), 1u);
	EXPECT_QUAD(back[0], 10, 20, 100, 50);
	// Four strips, the side ones between the top and bottom ones.
	const std::vector<drawnQuad_t> border = Quads(GREEN);
	ASSERT_EQ(border.size(), 4u);
	// The side strips leave out the corners, which belong to the top and bottom ones: they start
	// at 20 + 2 and are 50 - 2 * 2 = 46 high. The right one starts at 10 + 100 - 2 = 108.
	EXPECT_QUAD(border[0], 10, 22, 2, 46);
	EXPECT_QUAD(border[1], 108, 22, 2, 46);
	EXPECT_QUAD(border[2], 10, 20, 100, 2);
	EXPECT_QUAD(border[3], 10, 68, 100, 2);
	EXPECT_EQ(Text(BLUE), "AB");
	for (const drawnQuad_t &q : Quads(BLUE)) {
		// Inside the text rect (14, 24, 96, 46).
		EXPECT_GE(q.x, 14.0f);
		EXPECT_GE(q.y, 24.0f);
		// The text rect is inset at the left and top only, by the border's 2 and 2 more, so its
		// right edge 14 + 96 is still the window's 110.
		EXPECT_LE(q.x + q.w, 110.0f);
	}
	// Background first, text last.
	const std::vector<drawnQuad_t> all = Quads();
	EXPECT_TRUE(all.front().color.Compare(RED, 0.001f));
	EXPECT_TRUE(all.back().color.Compare(BLUE, 0.001f));
	// Each clip rectangle pushed while drawing must be popped again, or it would go on clipping
	// whatever is drawn next.
	EXPECT_EQ(DC()->NumClipRects(), 0);
}

TEST_F(GuiDraw, SkipSettingsChooseBetweenDrawingAndTimeEvents) {
	const struct {
		const char *skip;
		// The setting works on the two halves separately: 1 stops both, 2 stops drawing but lets
		// time events run, 3 draws without running them.
		bool drawn, timed;
	} cases[] = { { "0", true, true }, { "1", false, false }, { "2", false, true }, { "3", true, false } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.skip);
		cvarSystem->SetCVarString("r_skipGuiShaders", c.skip);
		// Drawn at time 100, when the event at time 0 is already due.
		zxUserInterfaceLocal *gui = Draw("windowDef Desktop { rect 0, 0, 640, 480 backcolor 1, 0, 0, 1\n"
										 " onTime 0 { set \"gui::ran\" \"1\"; } }\n",
										 100);
		ASSERT_NE(gui, nullptr);
		EXPECT_EQ(!Quads(RED).empty(), c.drawn);
		EXPECT_EQ(gui->GetStateBool("ran"), c.timed);
		uiManager->DeAlloc(gui);
	}
}

TEST_F(GuiDraw, WindowWithoutColoursDrawsBackgroundAndBorderButNoTextAndItsChildren) {
	Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
		 " windowDef w { rect 10, 10, 200, 200 forecolor 1, 1, 1, 0 background \"gui/pic\" matcolor 0, 1, 0, 1\n"
		 "  bordersize 1 bordercolor 0, 0, 1, 1 text \"XY\" onAction { }\n"
		 "  windowDef c { rect 5, 5, 20, 20 backcolor 1, 0, 0, 1 onAction { } }\n"
		 " }\n"
		 "}\n");
	const std::vector<drawnQuad_t> pic = Quads(GREEN);
	ASSERT_EQ(pic.size(), 1u);
	EXPECT_EQ(pic[0].material, "gui/pic");
	EXPECT_QUAD(pic[0], 10, 10, 200, 200);
	EXPECT_EQ(Quads(BLUE).size(), 4u);
	// Asks for the exact forecolor with its zero alpha, so glyphs sent but invisible would be
	// found as well.
	EXPECT_EQ(Text(zxVec4(1, 1, 1, 0)), "");
	const std::vector<drawnQuad_t> child = Quads(RED);
	ASSERT_EQ(child.size(), 1u);
	// The child's rectangle counts from inside the parent's border: 10 + 1 + 5 = 16.
	EXPECT_QUAD(child[0], 16, 16, 20, 20);
}

TEST_F(GuiDraw, NaturalScaleFollowsTheImageSize) {
	const struct {
		const char *flags;
		// Without natural scale the image spans the window once, times matscalex. With it, the
		// window's size is divided by the image's: 128 / 64 * 0.5 = 1 across and 64 / 32 = 2 down.
		float s2, t2;
	} cases[] = { { "matscalex 0.5", 0.5f, 1.0f }, { "naturalmatscale 1 matscalex 0.5", 1.0f, 2.0f } };
	// The size is set on the image itself, so that the expected coordinates do not depend on the
	// picture that was loaded.
	zxImage *image = declManager->FindMaterial("gui/pic")->GetStage(0)->texture.image;
	image->uploadWidth = 64;
	image->uploadHeight = 32;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.flags);
		zxUserInterfaceLocal *gui = Draw(std::string("windowDef Desktop { rect 0, 0, 640, 480\n"
													 " windowDef w { rect 0, 0, 128, 64 background \"gui/pic\" ") +
										 c.flags + " }\n}\n");
		ASSERT_NE(gui, nullptr);
		ASSERT_EQ(Quads(WHITE).size(), 1u);
		EXPECT_NEAR(Quads(WHITE)[0].s2, c.s2, 0.001f);
		EXPECT_NEAR(Quads(WHITE)[0].t2, c.t2, 0.001f);
		uiManager->DeAlloc(gui);
	}
}

// The corners of the rectangle turned by degrees about the pivot.
void ExpectTurned(const drawnQuad_t &q, const zxRectangle &r, float degrees, const zxVec2 &pivot) {
	// The rotation is built about the origin to get a plain turning matrix. The pivot is applied
	// by hand below: subtracted from the corner, then added back after the turn.
	const zxMat3 turn = zxRotation(vec3_origin, zxVec3(0, 0, 1), degrees).ToMat3();
	const zxVec2 corners[4] = { { r.x, r.y }, { r.x + r.w, r.y }, { r.x + r.w, r.y + r.h }, { r.x, r.y + r.h } };
	for (const zxVec2 &c : corners) {
		const zxVec3 want = zxVec3(pivot.x, pivot.y, 0) + zxVec3(c.x - pivot.x, c.y - pivot.y, 0) * turn;
		EXPECT_TRUE(HasCorner(q, want.x, want.y));
	}
}

TEST_F(GuiDraw, ChildrenDrawInTheNearestTransformedAncestorsRotation) {
	Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
		 " windowDef p { rect 100, 100, 200, 100 rotate 90 noclip 1 onAction { }\n"
		 "  windowDef plain { rect 10, 10, 20, 20 backcolor 1, 0, 0, 1 onAction { } }\n"
		 "  windowDef own { rect 50, 10, 20, 20 backcolor 0, 1, 0, 1 rotate 45 onAction { } }\n"
		 "  windowDef after { rect 90, 10, 20, 20 backcolor 0, 0, 1, 1 onAction { } }\n"
		 " }\n"
		 "}\n");
	// The centre of the parent, 100 + 200 / 2 and 100 + 100 / 2. The children's rectangles are
	// given on the screen before turning, so the first one is at 100 + 10 = 110.
	const zxVec2 parentPivot(200, 150);
	ASSERT_EQ(Quads(RED).size(), 1u);
	ExpectTurned(Quads(RED)[0], zxRectangle(110, 110, 20, 20), 90, parentPivot);
	// Its own rotation about its own centre, not composed with the parent's.
	ASSERT_EQ(Quads(GREEN).size(), 1u);
	ExpectTurned(Quads(GREEN)[0], zxRectangle(150, 110, 20, 20), 45, zxVec2(160, 120));
	// The parent's rotation is back for the next sibling.
	ASSERT_EQ(Quads(BLUE).size(), 1u);
	ExpectTurned(Quads(BLUE)[0], zxRectangle(190, 110, 20, 20), 90, parentPivot);
}

TEST_F(GuiDraw, UntransformedWindowsKeepTheTransformTheyFind) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " windowDef w { rect 10, 10, 20, 20 backcolor 1, 0, 0, 1 rotate 0 }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	// Deliberately not the window's centre, which is (20, 20), so that a turn about the window
	// itself would give other corners.
	const zxVec3 org(15, 15, 0);
	const zxMat3 turn = zxRotation(org, zxVec3(0, 0, 1), 90).ToMat3();
	DC()->SetTransformInfo(org, turn);
	Redraw(gui);
	ASSERT_EQ(Quads(RED).size(), 1u);
	ExpectTurned(Quads(RED)[0], zxRectangle(10, 10, 20, 20), 90, zxVec2(15, 15));
	zxVec3 afterOrg;
	zxMat3 after;
	// The redraw must also leave the transform in place for whoever set it.
	DC()->GetTransformInfo(afterOrg, after);
	EXPECT_TRUE(after.Compare(turn, 1e-6f));
}

TEST_F(GuiDraw, ShearSkewsTheWindow) {
	Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
		 " windowDef w { rect 100, 100, 20, 20 backcolor 1, 0, 0, 1 shear 0.5, 0 onAction { } }\n"
		 "}\n");
	ASSERT_EQ(Quads(RED).size(), 1u);
	const drawnQuad_t q = Quads(RED)[0];
	// Row vectors about the pivot (110, 110): y moves by half of x.
	for (const zxVec2 &c : { zxVec2(100, 95), zxVec2(120, 105), zxVec2(120, 125), zxVec2(100, 115) }) {
		// The top left corner lies at (-10, -10) from the pivot; y becomes -10 + 0.5 * -10 = -15,
		// which is 95 on the screen. The top right one gives -10 + 0.5 * 10 = -5, which is 105.
		EXPECT_TRUE(HasCorner(q, c.x, c.y));
	}
}

TEST_F(GuiDraw, ShadowIsABlackColourStrippedCopyDrawnFirst) {
	Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
		 " windowDef w { rect 10, 10, 200, 50 text \"A^1B\" shadow 2 forecolor 0, 1, 0, 1 onAction { } }\n"
		 "}\n");
	EXPECT_EQ(Text(BLACK), "AB");
	// The colour code takes effect only in the pass above the shadow: "A" keeps the forecolor and
	// "B" turns red.
	EXPECT_EQ(Text(GREEN), "A");
	EXPECT_EQ(Text(RED), "B");
	const std::vector<drawnQuad_t> all = Quads();
	// Two glyphs in each of the two passes; the indexing below relies on them.
	ASSERT_GE(all.size(), 4u);
	EXPECT_TRUE(all[0].color.Compare(BLACK, 0.001f));
	const drawnQuad_t shadow = Quads(BLACK)[0];
	const drawnQuad_t glyph = Quads(GREEN)[0];
	// Both quads are the "A" of their pass, so their distance is the shadow value itself.
	EXPECT_NEAR(shadow.x - glyph.x, 2, 0.01f);
	EXPECT_NEAR(shadow.y - glyph.y, 2, 0.01f);
}

TEST_F(GuiDraw, CursorRules) {
	const struct {
		const char *name;
		const char *desktop;
		bool active, edit, drawn;
		// The cursor's side on the virtual screen: 64 for a game GUI, 15 for a menu. A menu shows
		// its cursor even when inactive, and gui_edit brings back a hidden one.
		float size;
	} cases[] = {
		{ "active game GUI", "", true, false, true, 64 },
		{ "inactive game GUI", "", false, false, false, 0 },
		{ "inactive menu", "menugui 1", false, false, true, 15 },
		{ "no cursor", "menugui 1 nocursor 1", true, false, false, 0 },
		{ "hidden cursor", "menugui 1 hidecursor 1", true, false, false, 0 },
		{ "hidden cursor while editing", "menugui 1 hidecursor 1", false, true, true, 15 },
	};
	// The 4:3 fix would squeeze and shift what a menu draws, the cursor included, and the sizes
	// here are the unscaled ones.
	cvarSystem->SetCVarBool("r_scaleMenusTo43", false);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		cvarSystem->SetCVarBool("gui_edit", c.edit);
		zxUserInterfaceLocal *gui = LoadText(std::string("windowDef Desktop { rect 0, 0, 640, 480 ") + c.desktop + " }\n");
		ASSERT_NE(gui, nullptr);
		gui->Activate(c.active, 0);
		// 700 lies beyond the right edge of the 640 wide screen, so the redraw has to pull it
		// back.
		gui->SetCursor(700, 30);
		Redraw(gui);
		const std::vector<drawnQuad_t> cursors = Cursors();
		ASSERT_EQ(cursors.size(), c.drawn ? 1u : 0u);
		if (c.drawn) {
			// Kept inside the virtual screen, the GUI's cursor too.
			EXPECT_QUAD(cursors[0], 640, 30, c.size, c.size);
			EXPECT_FLOAT_EQ(gui->CursorX(), 640);
		}
		uiManager->DeAlloc(gui);
	}
}

TEST_F(GuiDraw, DebugFramesOutlineOrDescribeTheWindow) {
	cvarSystem->SetCVarInteger("gui_debug", 1);
	Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
		 " windowDef w { rect 10, 10, 100, 40 forecolor 0, 1, 0, 1 onAction { } }\n"
		 "}\n");
	const std::vector<drawnQuad_t> outline = Quads(RED);
	ASSERT_EQ(outline.size(), 8u);	// the desktop's and the window's
	// Each window gives four strips in the border's order of left, right, top, bottom, and the
	// desktop comes first. Index 6 is therefore the window's top strip.
	EXPECT_QUAD(outline[6], 10, 10, 100, 1);

	cvarSystem->SetCVarInteger("gui_debug", 2);
	// The window is large enough for its notes, and its green forecolor keeps them apart from the
	// desktop's white ones.
	zxUserInterfaceLocal *gui = Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
									 " windowDef w { rect 10, 10, 300, 300 forecolor 0, 1, 0, 1 onAction { } }\n"
									 "}\n");
	gui->SetCursor(3, 4);
	Redraw(gui);
	const std::string text = Text(GREEN);
	// A search from the back limited to position 0 tests whether the text starts with "Rect:".
	EXPECT_EQ(text.rfind("Rect:", 0), 0u) << text;
	EXPECT_NE(text.find("DrawRect:10.0,10.0,300.0,300.0"), std::string::npos) << text;
	EXPECT_NE(text.find("Cursor:3.0:4.0"), std::string::npos) << text;
	// The desktop's notes: the cursor and the file.
	EXPECT_NE(Text(WHITE).find("x:3y:4"), std::string::npos) << Text(WHITE);
	EXPECT_NE(Text(WHITE).find("guis/test.gui"), std::string::npos);
}

TEST_F(GuiDraw, LongWindowTextIsCutInTheDebugBlock) {
	cvarSystem->SetCVarInteger("gui_debug", 2);
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " windowDef w { rect 0, 0, 640, 480 textscale 0.01 forecolor 0, 1, 0, 1\n"
										 "  text \"gui::long\" onAction { } }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	// The single Q marks where the text starts, as all that follows is W.
	gui->SetStateString("long", ("Q" + std::string(20 * 1024, 'W')).c_str());
	gui->StateChanged(0);
	Redraw(gui);
	const std::string text = Text(GREEN);
	// The block's first line is the text cut to the line length, its newline kept.
	const size_t rect = text.find("Rect:");
	ASSERT_NE(rect, std::string::npos);
	// The window's own text is green too and has a Q of its own, so the search goes backwards from
	// "Rect:" to the nearest one.
	const size_t start = text.rfind('Q', rect);
	ASSERT_NE(start, std::string::npos);
	// The Q and 1021 of the W's; the newline that ends the line draws no glyph.
	EXPECT_EQ(rect - start, 1022u);
}

TEST_F(GuiDraw, TimeAndCoordinateNotes) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480 showtime 1 showcoords 1 }\n");
	ASSERT_NE(gui, nullptr);
	gui->SetCursor(12.7f, 34);
	// The time line starts at the first frame.
	Redraw(gui, 1000);
	// 2500 - 1000 ms since the first frame gives the 1.5 seconds.
	Redraw(gui, 2500);
	const std::string notes = Text(WHITE);
	EXPECT_NE(notes.find("1.5seconds"), std::string::npos) << notes;
	// Coordinates are cut to whole numbers, not rounded: 12.7 shows as 12.
	EXPECT_NE(notes.find("x:0y:0cursorx:12cursory:34"), std::string::npos) << notes;
}

TEST_F(GuiDraw, MenusDrawWithTheFourThreeFixOnlyWhileTheyDraw) {
	// At 1080 lines a 4:3 picture is 1440 wide, 0.75 of the screen. The 640 virtual units shrink
	// to 480, with (640 - 480) / 2 = 80 left free on each side.
	glConfig.vidWidth = 1920;
	glConfig.vidHeight = 1080;
	const struct {
		const char *name;
		const char *desktop;
		bool scaleMenus;
		float x, w;
	} cases[] = {
		{ "menu", "menugui 1", true, 80, 480 },
		{ "menu, scaling off", "menugui 1", false, 0, 640 },
		{ "menu that refuses", "menugui 1 scaleto43 0", true, 0, 640 },
		{ "game GUI asking for it", "scaleto43 1", false, 80, 480 },
		{ "game GUI", "", true, 0, 640 },
	};
	// The desktop's own scaleto43 goes before the general rule: 0 keeps a menu at full width, and
	// 1 fixes a game GUI even with menu scaling off.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		cvarSystem->SetCVarBool("r_scaleMenusTo43", c.scaleMenus);
		zxUserInterfaceLocal *gui =
			Draw(std::string("windowDef Desktop { rect 0, 0, 640, 480 nocursor 1 backcolor 1, 0, 0, 1 ") + c.desktop +
				 " }\n");
		ASSERT_NE(gui, nullptr);
		ASSERT_EQ(Quads(RED).size(), 1u);
		EXPECT_QUAD(Quads(RED)[0], c.x, 0, c.w, 480);
		zxVec2 scale, offset;
		DC()->GetMenuScaleFix(scale, offset);
		// The scale must be back to 1 after the redraw, or the next GUI would be drawn squeezed as
		// well.
		EXPECT_FLOAT_EQ(scale.x, 1);
		uiManager->DeAlloc(gui);
	}
	// Also after the early end of an invisible desktop.
	cvarSystem->SetCVarBool("r_scaleMenusTo43", true);
	Draw("windowDef Desktop { rect 0, 0, 640, 480 menugui 1 visible 0 }\n");
	zxVec2 scale, offset;
	DC()->GetMenuScaleFix(scale, offset);
	EXPECT_FLOAT_EQ(scale.x, 1);
	EXPECT_FLOAT_EQ(offset.x, 0);
}

TEST_F(GuiDraw, ChildrenTakeTheAnchorOfTheirParent) {
	zxUserInterfaceLocal *gui = Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
									 " windowDef p { rect 0, 0, 100, 100 anchor 2 anchorTo 8 anchorFactor 0.5 onAction { }\n"
									 "  windowDef c { rect 0, 0, 10, 10 onAction { } }\n"
									 " }\n"
									 "}\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *c = FullChild(gui->GetDesktop(), "c");
	ASSERT_NE(c, nullptr);
	// The child's text names no anchor, so all three values come from the parent.
	EXPECT_EQ(c->anchor.data, 2);
	EXPECT_EQ(c->AnchorTo().data, 8);
	EXPECT_FLOAT_EQ(c->AnchorFactor().data, 0.5f);
}

TEST_F(GuiDraw, ClippingByTheParentAndItsExceptions) {
	const struct {
		const char *name;
		const char *parent, *child;
		// The parent ends at 100 and the child starts at 50, so clipping leaves 50 of its 100
		// units each way.
		zxRectangle back;
		int borderStrips;
	} cases[] = {
		{ "clipped", "", "", { 50, 50, 50, 50 }, 4 },
		{ "parent without clipping", "noclip 1", "", { 50, 50, 100, 100 }, 4 },
		{ "background unclipped, border clipped", "", "noClipBackground 1", { 50, 50, 100, 100 }, 4 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		zxUserInterfaceLocal *gui = Draw(std::string("windowDef Desktop { rect 0, 0, 640, 480\n"
													 " windowDef p { rect 0, 0, 100, 100 onAction { } ") +
										 c.parent +
										 "\n  windowDef c { rect 50, 50, 100, 100 backcolor 1, 0, 0, 1 bordersize 1 "
										 "bordercolor 0, 1, 0, 1 onAction { } " +
										 c.child + " }\n }\n}\n");
		ASSERT_NE(gui, nullptr);
		ASSERT_EQ(Quads(RED).size(), 1u);
		EXPECT_TRUE(RectIs(zxRectangle(Quads(RED)[0].x, Quads(RED)[0].y, Quads(RED)[0].w, Quads(RED)[0].h), c.back));
		const std::vector<drawnQuad_t> border = Quads(GREEN);
		ASSERT_EQ(static_cast<int>(border.size()), c.borderStrips);
		uiManager->DeAlloc(gui);
	}
}

TEST_F(GuiDraw, TranslationFontLastsOneRedraw) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " windowDef w { rect 0, 0, 100, 40 text \"A\" onAction { } }\n"
										 " windowDef s { rect 0, 50, 100, 40 text \"B\" }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	// One material name per glyph, so the two one-letter texts give exactly two. One window has an
	// action and the other has none, and the font must reach both.
	auto glyphPages = [this] {
		std::string pages;
		for (const drawnQuad_t &q : Quads(WHITE)) {
			pages += q.material + " ";
		}
		return pages;
	};
	gui->Translate("alien");
	Redraw(gui);
	EXPECT_EQ(glyphPages(), "alien/page alien/page ");
	// No second Translate() here: the plain font has to return by itself.
	Redraw(gui);
	EXPECT_EQ(glyphPages(), "fonts/english/page fonts/english/page ");
}

} // namespace
