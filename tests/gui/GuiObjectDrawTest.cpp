// The GUI object's frame: the tree drawn inside the manager's screen clip, the placeholder
// of a file that did not load, a file nested too deep, and a GUI without a desktop.

#include <string>

#include "tests/gui/GuiDrawTest.h"

namespace {

class GuiObjectDraw : public zxGuiDrawTest {};

TEST_F(GuiObjectDraw, TreeDrawsInsideTheScreenClipAndLeavesTheStackEmpty) {
	zxUserInterfaceLocal *gui = Draw("windowDef Desktop { rect 0, 0, 640, 480\n"
									 " windowDef a { rect 0, 0, 10, 10 backcolor 1, 0, 0, 1 }\n"
									 " windowDef b { rect 600, 400, 100, 100 backcolor 0, 1, 0, 1 onAction { } }\n"
									 "}\n");
	ASSERT_NE(gui, nullptr);
	ASSERT_EQ(Quads(RED).size(), 1u);
	// The desktop's client rectangle clips its children; the screen itself never does.
	ASSERT_EQ(Quads(GREEN).size(), 1u);
	EXPECT_QUAD(Quads(GREEN)[0], 600, 400, 40, 80);
	EXPECT_EQ(DC()->NumClipRects(), 0);
	// Later entries are drawn over earlier ones.
	EXPECT_TRUE(Quads()[0].color.Compare(RED, 0.001f));
}

TEST_F(GuiObjectDraw, FileThatDidNotLoadShowsItsName) {
	zxUserInterfaceLocal *gui = static_cast<zxUserInterfaceLocal *>(uiManager->Alloc());
	EXPECT_FALSE(gui->InitFromFile("guis/missing.gui"));
	Redraw(gui);
	ASSERT_EQ(Quads(zxVec4(0, 0, 0, 1)).size(), 1u);
	EXPECT_QUAD(Quads(zxVec4(0, 0, 0, 1))[0], 0, 0, 640, 480);
	EXPECT_EQ(Text(WHITE), "InvalidGUI:guis/missing.gui");
	delete gui;
}

TEST_F(GuiObjectDraw, DeeplyNestedFileDrawsOnlyTheTreeTheParserKept) {
	std::string text;
	const int depth = 10000;
	for (int i = 0; i < depth; i++) {
		text += "windowDef w" + std::to_string(i) + " { rect 0, 0, 10, 10 backcolor 1, 0, 0, 1 onAction { }\n";
	}
	text += std::string(depth, '}');
	zxUserInterfaceLocal *gui = Draw(text);
	ASSERT_NE(gui, nullptr);
	EXPECT_LE(Quads(RED).size(), static_cast<size_t>(MAX_GUI_PARSE_DEPTH));
	EXPECT_EQ(DC()->NumClipRects(), 0);
}

TEST_F(GuiObjectDraw, NothingWithoutADesktop) {
	zxUserInterfaceLocal *gui = static_cast<zxUserInterfaceLocal *>(uiManager->Alloc());
	Redraw(gui);
	EXPECT_EQ(model->Verts().Num(), 0);
	delete gui;
}

} // namespace
