// The session's GUI files as shipped: each loads without a parser warning, and the state
// keys the session writes reach the windows that show them.

#include "framework/CVarSystem.h"
#include "framework/KeyInput.h"
#include "gui/ChoiceWindow.h"
#include "gui/EditWindow.h"
#include "gui/ListWindow.h"
#include "tests/gui/GuiDrawTest.h"

namespace {

// Loads GUI files from the source tree, sets the state keys or sends the events a session would,
// and checks the windows by name and the drawn frame by colour. Shown and Visible push the state
// and redraw before they read, so a test that looks at drawn text or quads afterwards sees the
// frame they produced.
class GuiSessionFiles : public zxGuiDrawTest {
protected:
	// The root is joined directly to "base/", so it has to end with a separator. The relative name
	// is handed on as the GUI's name.
	zxUserInterfaceLocal *Shipped(const std::string &name) {
		return LoadText(zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/" + name), name);
	}
	// The text of a window of that name after a state change and a frame.
	std::string Shown(zxUserInterfaceLocal *gui, const char *window) {
		// State first, then the frame: the windows take up the new key values before they are
		// drawn and read.
		gui->StateChanged(0);
		Redraw(gui);
		drawWin_t *dw = gui->GetDesktop()->FindChildByName(window);
		if (dw == nullptr) {
			// Keeps a missing window apart from one whose text is empty.
			return "<none>";
		}
		// A child is either a full window or a simple one, and just one of the two pointers is
		// used. Reading `win` unconditionally would fail for simple windows.
		return dw->win != nullptr ? dw->win->text.c_str() : dw->simp->text.c_str();
	}
	// False stands for a hidden window and for a name that is not found. A check that expects true
	// is what proves that the name exists.
	bool Visible(zxUserInterfaceLocal *gui, const char *window) {
		gui->StateChanged(0);
		Redraw(gui);
		drawWin_t *dw = gui->GetDesktop()->FindChildByName(window);
		return dw != nullptr && (dw->win != nullptr ? dw->win->visible.data : dw->simp->visible.data);
	}
};

TEST_F(GuiSessionFiles, EachLoadsWithoutAWarning) {
	for (const char *name : { "guis/subtitles.gui", "guis/save.gui", "guis/map/loading.gui", "guis/restart.gui",
							  "guis/msg.gui", "guis/check/paint.gui", "guis/mainmenu.gui", "guis/check/choice.gui",
							  "guis/check/entry.gui" }) {
		SCOPED_TRACE(name);
		// Remembers where the output stood, so that the searches below cover this file's load and
		// not the output of earlier ones.
		const size_t before = Printed().size();
		zxUserInterfaceLocal *gui = Shipped(name);
		ASSERT_NE(gui, nullptr);
		const std::string printed = Printed().substr(before);
		EXPECT_EQ(printed.find("WARNING"), std::string::npos) << printed;
		EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
		uiManager->DeAlloc(gui);
	}
}

// Two lines have text, but one has alpha 0. The window's own text is checked first, then the
// frame, where the white text must be LAST alone, without HIDDEN.
TEST_F(GuiSessionFiles, SubtitleLinesShowTheirTextWithTheirAlpha) {
	zxUserInterfaceLocal *gui = Shipped("guis/subtitles.gui");
	ASSERT_NE(gui, nullptr);
	gui->SetStateString("subtitleText3", "LAST");
	gui->SetStateFloat("subtitleAlpha3", 1);
	gui->SetStateString("subtitleText2", "HIDDEN");
	gui->SetStateFloat("subtitleAlpha2", 0);
	// Shown also draws the frame that the next check reads, so the two lines cannot be swapped.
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
	// The key name is set once, before the loop, and is still in the state when it is checked
	// after it.
	gui->SetStateString("saveKey", "F9");
	for (const auto &c : cases) {
		SCOPED_TRACE(c.type);
		gui->SetStateInt("messagetype", c.type);
		EXPECT_EQ(Visible(gui, "Saved"), c.saved);
		EXPECT_EQ(Visible(gui, "QuickLoad"), c.quickLoad);
	}
	// The loop ended with messagetype 2, the value that shows QuickLoad, and this check draws in
	// that state. With the cases in another order F9 might not be in the frame.
	EXPECT_EQ(Shown(gui, "QuickLoadKeyName"), "F9");
	EXPECT_NE(Text(WHITE).find("F9"), std::string::npos);
}

TEST_F(GuiSessionFiles, LoadingBarFollowsTheLoad) {
	zxUserInterfaceLocal *gui = Shipped("guis/map/loading.gui");
	ASSERT_NE(gui, nullptr);
	gui->SetStateString("friendlyname", "Box");
	gui->SetStateFloat("map_loading", 0.5f);
	EXPECT_EQ(Shown(gui, "Title"), "Box");
	// The bar is picked out of the frame by its colour, so this has to match the shipped file, and
	// exactly one quad may use it. The frame is the one drawn by Shown above, with the load at
	// 0.5.
	const zxVec4 bar(0.8f, 0.6f, 0.2f, 1);
	ASSERT_EQ(Quads(bar).size(), 1u);
	EXPECT_NEAR(Quads(bar)[0].w, 278, 0.01f);
}

// Runs the action script directly, without a mouse click, and compares the command text of the
// button itself. The comparison is case-sensitive, so "MAPScan" and "startGame" must be spelled
// just so.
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
		{ "guis/mainmenu.gui", "NewGame", "startGame" }, { "guis/mainmenu.gui", "Resume", "close" },
		{ "guis/mainmenu.gui", "Quit", "quit" },		   { "guis/mainmenu.gui", "ScanMaps", "MAPScan" },
		{ "guis/mainmenu.gui", "mapList", "click_mapList" }, { "guis/mainmenu.gui", "loadgame", "updateSaveGameInfo" },
		{ "guis/mainmenu.gui", "LoadSaved", "loadGame" }, { "guis/mainmenu.gui", "LoadMod", "loadMod" },
		{ "guis/mainmenu.gui", "VideoRestart", "video restart" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.window);
		// A fresh GUI for each case, so the button's command text starts out empty and holds one
		// run's command.
		zxUserInterfaceLocal *gui = Shipped(c.file);
		ASSERT_NE(gui, nullptr);
		zxWindow *button = FullChild(gui->GetDesktop(), c.window);
		ASSERT_NE(button, nullptr);
		button->RunScript(ON_ACTION);
		EXPECT_STREQ(button->Cmd().c_str(), c.command);
		uiManager->DeAlloc(gui);
	}
}

// Shows the message box first and then, in the same GUI, the wait box, so that the second half
// also proves that the first panel goes away again.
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
	// No StateChanged is needed after these settings, because Visible and Shown call it
	// themselves.
	gui->SetStateString("progress", "50%");
	EXPECT_FALSE(Visible(gui, "Box"));
	EXPECT_TRUE(Visible(gui, "WaitBox"));
	EXPECT_EQ(Shown(gui, "Progress"), "50%");
}

// The session fills the main menu's lists by their names and reads the video mode through
// the "render" group.
TEST_F(GuiSessionFiles, MainMenuListsAndVideoModeAnswerTheSession) {
	// Set before the menu is loaded and activated, so that the video choice has a known value to
	// start from.
	cvarSystem->SetCVarString("r_mode", "3");
	zxUserInterfaceLocal *gui = Shipped("guis/mainmenu.gui");
	ASSERT_NE(gui, nullptr);
	for (const char *name : { "mapList", "loadgame", "modsList" }) {
		SCOPED_TRACE(name);
		// The cast gives null both for a missing window and for one of another type, and the
		// assertion below catches either.
		auto *list = dynamic_cast<zxListWindow *>(FullChild(gui->GetDesktop(), name));
		ASSERT_NE(list, nullptr);
		EXPECT_STREQ(list->listName.c_str(), name);
		// The list collects its items from keys built from its name, such as `mapList_item_0`. One
		// such key must give one list item.
		gui->SetStateString(va("%s_item_0", name), "first");
		gui->StateChanged(0);
		EXPECT_EQ(list->listItems.Num(), 1);
	}
	zxWindow *mods = FullChild(gui->GetDesktop(), "modsList");
	mods->RunScript(ON_ENTER);
	EXPECT_STREQ(mods->Cmd().c_str(), "loadMod");
	zxWindow *maps = FullChild(gui->GetDesktop(), "mapList");
	// Enter and the action differ for this list: Enter starts the game, while its action script,
	// tested above, sends click_mapList.
	maps->RunScript(ON_ENTER);
	EXPECT_STREQ(maps->Cmd().c_str(), "startGame");

	auto *video = dynamic_cast<zxChoiceWindow *>(FullChild(gui->GetDesktop(), "VideoMode"));
	ASSERT_NE(video, nullptr);
	ASSERT_GT(video->choices.Num(), 2);
	// currentChoice is used as an index into `values` below, so the two lists must be equally
	// long.
	EXPECT_EQ(video->values.Num(), video->choices.Num());
	EXPECT_STREQ(video->updateGroup.c_str(), "render");
	// The choice shows the variable's value after activation and a frame. Its index is taken then,
	// whatever place "3" has in the list.
	gui->Activate(true, 0);
	Redraw(gui);
	const int shown = video->currentChoice;
	EXPECT_STREQ(video->values[shown].c_str(), "3");
	// Chosen, it waits for the restart button's write.
	const sysEvent_t right = { SE_KEY, K_RIGHTARROW, 1, 0, nullptr };
	// Moves the choice one place on. The variable must still be "3", since this window writes with
	// the "render" group and not at once.
	video->HandleEvent(&right, nullptr);
	EXPECT_STREQ(cvarSystem->GetCVarString("r_mode"), "3");
	gui->HandleNamedEvent("cvar write render");
	// The modulo covers the case that the starting choice is the last one, where Right wraps round
	// to the first.
	EXPECT_STREQ(cvarSystem->GetCVarString("r_mode"), video->values[(shown + 1) % video->values.Num()].c_str());
	cvarSystem->SetCVarString("r_mode", "3");
	// Changing the variable does not by itself move the choice here: the read event for the group
	// is sent, and after a frame the first index must be back.
	gui->HandleNamedEvent("cvar read render");
	Redraw(gui);
	EXPECT_EQ(video->currentChoice, shown);
	// The session's intro events tint the title.
	const struct {
		const char *event;
		zxVec4 color;
	} intros[] = { { "playIntro", zxVec4(1.0f, 0.8f, 0.3f, 1.0f) }, { "noIntro", WHITE } };
	// The order matters: playIntro tints the title first, so white after noIntro means that the
	// event set it back and not that nothing had changed.
	for (const auto &c : intros) {
		SCOPED_TRACE(c.event);
		gui->HandleNamedEvent(c.event);
		drawWin_t *title = gui->GetDesktop()->FindChildByName("Title");
		ASSERT_NE(title, nullptr);
		// The title may be a full or a simple window, and its colour is read from whichever
		// exists. The comparison allows a small tolerance because the components are floats.
		const zxVec4 &got = title->win != nullptr ? title->win->foreColor.data : title->simp->foreColor.data;
		EXPECT_TRUE(got.Compare(c.color, 0.001f)) << got.ToString();
	}
}

// The check GUI of the choice window: its choice has the focus and Right answers.
TEST_F(GuiSessionFiles, TheChoiceCheckAnswersRight) {
	zxUserInterfaceLocal *gui = Shipped("guis/check/choice.gui");
	ASSERT_NE(gui, nullptr);
	// Activation comes first. No test code sets the focus, yet the key event below has to reach
	// the choice.
	gui->Activate(true, 0);
	Redraw(gui);
	EXPECT_EQ(Text(WHITE), "I");
	const sysEvent_t right = { SE_KEY, K_RIGHTARROW, 1, 0, nullptr };
	EXPECT_STREQ(gui->HandleEvent(&right, 100), "moved");
	Redraw(gui);
	EXPECT_EQ(Text(WHITE), "MMMMMMMM");
	// Each event answers only its own scripts' commands.
	const sysEvent_t release = { SE_KEY, K_RIGHTARROW, 0, 0, nullptr };
	EXPECT_STREQ(gui->HandleEvent(&release, 200), "");
	EXPECT_STREQ(gui->HandleEvent(&right, 300), "moved");
}

// A prompt shows the entry and focuses it: typed text lands in the key the session reads.
TEST_F(GuiSessionFiles, TheMessageBoxPromptTypesIntoItsEntry) {
	zxUserInterfaceLocal *gui = Shipped("guis/msg.gui");
	ASSERT_NE(gui, nullptr);
	auto *entry = dynamic_cast<zxEditWindow *>(FullChild(gui->GetDesktop(), "Entry"));
	ASSERT_NE(entry, nullptr);
	gui->SetStateBool("visible_msgbox", true);
	gui->SetStateBool("visible_entry", false);
	EXPECT_FALSE(Visible(gui, "Entry"));
	gui->SetStateBool("visible_entry", true);
	// Starts the entry empty, so that the key holds exactly the typed letters at the end.
	gui->SetStateString("str_entry", "");
	EXPECT_TRUE(Visible(gui, "Entry"));
	// The event gives the entry the focus. The characters below are sent to the GUI, not to the
	// window, and arrive there only because of that.
	gui->HandleNamedEvent("Prompt");
	EXPECT_EQ(gui->GetDesktop()->GetFocusedChild(), entry);
	for (char c : std::string("name")) {
		const sysEvent_t ev = { SE_CHAR, c, 0, 0, nullptr };
		gui->HandleEvent(&ev, 100);
	}
	// No StateChanged or write event comes in between: typing itself updates the bound key.
	EXPECT_STREQ(gui->GetStateString("str_entry"), "name");
}

// The check GUI of the edit window: typing with a correction, and Return answers the text.
TEST_F(GuiSessionFiles, TheEntryCheckAnswersItsText) {
	zxUserInterfaceLocal *gui = Shipped("guis/check/entry.gui");
	ASSERT_NE(gui, nullptr);
	gui->Activate(true, 0);
	Redraw(gui);
	// The text grows to "abc", the backspace makes it "ab", and the last character gives "abd".
	// Backspace is sent as a character event here, unlike Return below, which is a key event.
	const sysEvent_t chars[] = { { SE_CHAR, 'a', 0, 0, nullptr },
								 { SE_CHAR, 'b', 0, 0, nullptr },
								 { SE_CHAR, 'c', 0, 0, nullptr },
								 { SE_CHAR, K_BACKSPACE, 0, 0, nullptr },
								 { SE_CHAR, 'd', 0, 0, nullptr } };
	for (const sysEvent_t &ev : chars) {
		// Typing must not produce a command. The answer comes with Return alone.
		EXPECT_STREQ(gui->HandleEvent(&ev, 100), "");
	}
	const sysEvent_t enter = { SE_KEY, K_ENTER, 1, 0, nullptr };
	const sysEvent_t release = { SE_KEY, K_ENTER, 0, 0, nullptr };
	EXPECT_STREQ(gui->HandleEvent(&enter, 200), "abd");
	// The release of Return must not send the text a second time.
	EXPECT_STREQ(gui->HandleEvent(&release, 200), "");
	Redraw(gui);
	// Only the beginning is compared, so other white text drawn after the entry does not matter.
	EXPECT_EQ(Text(WHITE).substr(0, 3), "abd");
}

} // namespace
