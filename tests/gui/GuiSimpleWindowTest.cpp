// Simple windows drawing inside their parent: the parent's transform, put back for the next
// sibling; text and border whatever the colours; the background slot following its name;
// the virtual screen without a parent.

#include "framework/DeclManager.h"
#include "tests/gui/GuiDrawTest.h"

namespace {

class GuiSimpleWindow : public zxGuiDrawTest {};

// A point turned 90 degrees about the pivot.
zxVec2 Turned90(const zxVec2 &p, const zxVec2 &pivot) {
	const zxVec3 v = zxVec3(pivot.x, pivot.y, 0) +
					 zxVec3(p.x - pivot.x, p.y - pivot.y, 0) * zxRotation(vec3_origin, zxVec3(0, 0, 1), 90).ToMat3();
	return zxVec2(v.x, v.y);
}

TEST_F(GuiSimpleWindow, DrawsInTheParentsRotationAndPutsItBack) {
	zxUserInterfaceLocal *gui = Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
									 " windowDef p { rect 100, 100, 200, 100 rotate 90 noclip 1 onAction { }\n"
									 "  windowDef simple { rect 10, 10, 20, 20 backcolor 1, 0, 0, 1 }\n"
									 "  windowDef full { rect 90, 10, 20, 20 backcolor 0, 0, 1, 1 onAction { } }\n"
									 " }\n"
									 "}\n");
	ASSERT_NE(gui, nullptr);
	ASSERT_NE(SimpleChild(gui->GetDesktop(), "simple"), nullptr);
	const zxVec2 pivot(200, 150);
	ASSERT_EQ(Quads(RED).size(), 1u);
	const zxVec2 simple = Turned90(zxVec2(110, 110), pivot);
	EXPECT_TRUE(HasCorner(Quads(RED)[0], simple.x, simple.y));
	// The full sibling after it is still turned with the parent.
	ASSERT_EQ(Quads(BLUE).size(), 1u);
	const zxVec2 full = Turned90(zxVec2(190, 110), pivot);
	EXPECT_TRUE(HasCorner(Quads(BLUE)[0], full.x, full.y));
	// The tree leaves the context's transform as it found it.
	zxVec3 org;
	zxMat3 m;
	DC()->GetTransformInfo(org, m);
	EXPECT_TRUE(m.Compare(mat3_identity, 1e-6f));
}

TEST_F(GuiSimpleWindow, DrawsTextAndBorderWhateverTheColours) {
	// The same window simple and full: with both alphas 0 only the simple one draws its text
	// (the black shadow shows it), both draw their border.
	const struct {
		const char *name;
		const char *extra;
		size_t shadowGlyphs;
	} cases[] = { { "simple", "", 2 }, { "full", "onAction { }", 0 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		zxUserInterfaceLocal *gui =
			Draw(std::string("windowDef Desktop { rect 0, 0, 640, 480\n"
							 " windowDef w { rect 10, 10, 100, 40 text \"AB\" shadow 1 forecolor 1, 1, 1, 0\n"
							 "  bordersize 1 bordercolor 0, 1, 0, 1 ") +
				 c.extra + " }\n}\n");
		ASSERT_NE(gui, nullptr);
		EXPECT_EQ(Text(BLACK).size(), c.shadowGlyphs);
		EXPECT_EQ(Quads(GREEN).size(), 4u);
		uiManager->DeAlloc(gui);
	}
}

TEST_F(GuiSimpleWindow, BackgroundFollowsItsName) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
										 " windowDef s { rect 0, 0, 50, 50 background \"gui/pic\" }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	zxSimpleWindow *s = SimpleChild(gui->GetDesktop(), "s");
	ASSERT_NE(s, nullptr);
	Redraw(gui);
	ASSERT_EQ(Quads(WHITE).size(), 1u);
	EXPECT_EQ(Quads(WHITE)[0].material, "gui/pic");

	s->GetWinVarByName("background")->Set("gui/other");
	Redraw(gui);
	ASSERT_EQ(Quads(WHITE).size(), 1u);
	EXPECT_EQ(Quads(WHITE)[0].material, "gui/other");

	// A name that names no material draws the default one.
	s->GetWinVarByName("background")->Set("gui/nosuch");
	Redraw(gui);
	ASSERT_EQ(Quads(WHITE).size(), 1u);
	EXPECT_EQ(Quads(WHITE)[0].material, "gui/nosuch");
}

TEST_F(GuiSimpleWindow, WithoutAParentDrawsInTheDefaultScreen) {
	zxWindow win(DC(), nullptr);
	win.rect = zxRectangle(10, 10, 100, 100);
	win.backColor = zxVec4(1, 0, 0, 1);
	zxSimpleWindow simple(&win);
	// A parent's screen of half the size would draw it twice as large.
	DC()->SetSize(320, 240);
	simple.Redraw(0, 0);
	ASSERT_EQ(Quads(RED).size(), 1u);
	EXPECT_QUAD(Quads(RED)[0], 10, 10, 100, 100);
}

TEST_F(GuiSimpleWindow, LayoutIgnoresCentringAndDrawsAtTheParentsClientOrigin) {
	zxUserInterfaceLocal *gui = Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
									 " windowDef p { rect 100, 100, 200, 200 bordersize 3 onAction { }\n"
									 "  windowDef s { rect 10, 20, 30, 40 hcenter 1 backcolor 1, 0, 0, 1 }\n"
									 " }\n"
									 "}\n");
	ASSERT_NE(gui, nullptr);
	ASSERT_EQ(Quads(RED).size(), 1u);
	EXPECT_QUAD(Quads(RED)[0], 113, 123, 30, 40);
	// Between draws its rectangles are relative to the parent again.
	zxSimpleWindow *s = SimpleChild(gui->GetDesktop(), "s");
	ASSERT_NE(s, nullptr);
	EXPECT_TRUE(RectIs(s->drawRect, zxRectangle(10, 20, 30, 40)));
}

} // namespace
