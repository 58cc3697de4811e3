// The session's GUI files as shipped: each loads without a parser warning, and the state
// keys the session writes reach the windows that show them.

#include "tests/gui/GuiDrawTest.h"

namespace {

class GuiSessionFiles : public zxGuiDrawTest {
protected:
	zxUserInterfaceLocal *Shipped(const std::string &name) {
		return LoadText(zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/" + name), name);
	}
	// The text of a window of that name after a state change and a frame.
	std::string Shown(zxUserInterfaceLocal *gui, const char *window) {
		gui->StateChanged(0);
		Redraw(gui);
		drawWin_t *dw = gui->GetDesktop()->FindChildByName(window);
		if (dw == nullptr) {
			return "<none>";
		}
		return dw->win != nullptr ? dw->win->text.c_str() : dw->simp->text.c_str();
	}
	bool Visible(zxUserInterfaceLocal *gui, const char *window) {
		gui->StateChanged(0);
		Redraw(gui);
		drawWin_t *dw = gui->GetDesktop()->FindChildByName(window);
		return dw != nullptr && (dw->win != nullptr ? dw->win->visible.data : dw->simp->visible.data);
	}
};

TEST_F(GuiSessionFiles, EachLoadsWithoutAWarning) {
	for (const char *name : { "guis/subtitles.gui", "guis/save.gui", "guis/map/loading.gui", "guis/restart.gui",
							  "guis/msg.gui", "guis/check/paint.gui" }) {
		SCOPED_TRACE(name);
		const size_t before = Printed().size();
		zxUserInterfaceLocal *gui = Shipped(name);
		ASSERT_NE(gui, nullptr);
		const std::string printed = Printed().substr(before);
		EXPECT_EQ(printed.find("WARNING"), std::string::npos) << printed;
		EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
		uiManager->DeAlloc(gui);
	}
}

TEST_F(GuiSessionFiles, SubtitleLinesShowTheirTextWithTheirAlpha) {
	zxUserInterfaceLocal *gui = Shipped("guis/subtitles.gui");
	ASSERT_NE(gui, nullptr);
	gui->SetStateString("subtitleText3", "LAST");
	gui->SetStateFloat("subtitleAlpha3", 1);
	gui->SetStateString("subtitleText2", "HIDDEN");
	gui->SetStateFloat("subtitleAlpha2", 0);
	EXPECT_EQ(Shown(gui, "Line3"), "LAST");
	EXPECT_EQ(Text(WHITE), "LAST");
}

TEST_F(GuiSessionFiles, SaveNoticesFollowTheMessageType) {
	zxUserInterfaceLocal *gui = Shipped("guis/save.gui");
	ASSERT_NE(gui, nullptr);
	const struct {
		int type;
		bool saved, quickLoad;
	} cases[] = { { 0, false, false }, { 1, true, false }, { 2, false, true } };
	gui->SetStateString("saveKey", "F9");
	for (const auto &c : cases) {
		SCOPED_TRACE(c.type);
		gui->SetStateInt("messagetype", c.type);
		EXPECT_EQ(Visible(gui, "Saved"), c.saved);
		EXPECT_EQ(Visible(gui, "QuickLoad"), c.quickLoad);
	}
	EXPECT_EQ(Shown(gui, "QuickLoadKeyName"), "F9");
	EXPECT_NE(Text(WHITE).find("F9"), std::string::npos);
}

TEST_F(GuiSessionFiles, LoadingBarFollowsTheLoad) {
	zxUserInterfaceLocal *gui = Shipped("guis/map/loading.gui");
	ASSERT_NE(gui, nullptr);
	gui->SetStateString("friendlyname", "Box");
	gui->SetStateFloat("map_loading", 0.5f);
	EXPECT_EQ(Shown(gui, "Title"), "Box");
	const zxVec4 bar(0.8f, 0.6f, 0.2f, 1);
	ASSERT_EQ(Quads(bar).size(), 1u);
	EXPECT_NEAR(Quads(bar)[0].w, 278, 0.01f);
}

TEST_F(GuiSessionFiles, ButtonsSendTheSessionsCommands) {
	const struct {
		const char *file;
		const char *window;
		const char *command;
	} cases[] = {
		{ "guis/restart.gui", "Restart", "restart" }, { "guis/restart.gui", "LoadLast", "loadlastsave" },
		{ "guis/restart.gui", "MainMenu", "mainmenu" }, { "guis/restart.gui", "Quit", "quit" },
		{ "guis/msg.gui", "Left", "left" },			  { "guis/msg.gui", "Mid", "mid" },
		{ "guis/msg.gui", "Right", "right" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.window);
		zxUserInterfaceLocal *gui = Shipped(c.file);
		ASSERT_NE(gui, nullptr);
		zxWindow *button = FullChild(gui->GetDesktop(), c.window);
		ASSERT_NE(button, nullptr);
		button->RunScript(ON_ACTION);
		EXPECT_STREQ(button->cmd.c_str(), c.command);
		uiManager->DeAlloc(gui);
	}
}

TEST_F(GuiSessionFiles, MessageBoxShowsItsPanelsAndButtons) {
	zxUserInterfaceLocal *gui = Shipped("guis/msg.gui");
	ASSERT_NE(gui, nullptr);
	gui->SetStateString("title", "T");
	gui->SetStateString("message", "M");
	gui->SetStateString("mid", "OK");
	gui->SetStateBool("visible_msgbox", true);
	gui->SetStateBool("visible_waitbox", false);
	gui->SetStateBool("visible_mid", true);
	gui->SetStateBool("visible_left", false);
	gui->SetStateBool("visible_right", false);
	EXPECT_TRUE(Visible(gui, "Box"));
	EXPECT_FALSE(Visible(gui, "WaitBox"));
	EXPECT_TRUE(Visible(gui, "Mid"));
	EXPECT_FALSE(Visible(gui, "Left"));
	EXPECT_EQ(Shown(gui, "Mid"), "OK");

	gui->SetStateBool("visible_msgbox", false);
	gui->SetStateBool("visible_waitbox", true);
	gui->SetStateString("progress", "50%");
	EXPECT_FALSE(Visible(gui, "Box"));
	EXPECT_TRUE(Visible(gui, "WaitBox"));
	EXPECT_EQ(Shown(gui, "Progress"), "50%");
}

} // namespace
