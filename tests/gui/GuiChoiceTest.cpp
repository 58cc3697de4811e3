// Choice windows: entry and value lists from their texts, stepping and letter jumps, the
// binding to a configuration variable and a state key, and the video-mode lists.

#include "framework/CVarSystem.h"
#include "gui/ChoiceWindow.h"
#include "renderer/RenderSystem.h"
#include "tests/gui/GuiMenuTest.h"

namespace {

// Loads a GUI holding a single choice window from text, drives the window with key, character and
// named events, and checks what it chose and what it passed on. Load() builds the GUI and leaves
// it in gui, so that a test can read the state keys the window writes, while the returned window
// gives the lists and the current entry. The configuration variable gui_testChoice outlives a
// single GUI, so SetUp() puts it back to "0" before each test. Tests that need another value set
// it before they load.
class GuiChoice : public zxGuiMenuTest {
protected:
	void SetUp() override {
		zxGuiMenuTest::SetUp();
		cvarSystem->SetCVarString("gui_testChoice", "0");
	}
	// Gives null when the text does not load or the child is not a choice window, so callers
	// assert on the result before using it. The file name and the window name can be chosen
	// because warnings quote them and the video-mode rules depend on them.
	zxChoiceWindow *Load(const std::string &keywords, const std::string &file = "guis/test.gui",
						 const std::string &name = "c") {
		gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n choiceDef " + name + " { rect 10, 10, 200, 20 " +
						   keywords + " }\n}\n",
					   file);
		return gui != nullptr ? dynamic_cast<zxChoiceWindow *>(FullChild(gui->GetDesktop(), name.c_str())) : nullptr;
	}
	static std::vector<std::string> Strings(const zxStrList &list) {
		std::vector<std::string> out;
		for (int i = 0; i < list.Num(); i++) {
			out.push_back(list[i].c_str());
		}
		return out;
	}

	// The GUI of the latest Load(), which replaces the pointer on each call.
	zxUserInterfaceLocal *gui = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(GuiChoice, EntriesAndValuesFromTheirTexts) {
	const struct {
		const char *keywords;
		// Lists are cut at semicolons and empty parts are dropped: ";;x;" leaves just "x". Words
		// within an entry are joined by one blank, so "x y ; z" gives "x y" and "z".
		Lines choices, values;
	} cases[] = {
		{ "choices \"Low;Medium;High\"", { "Low", "Medium", "High" }, {} },
		{ "choices \"a b;c\"", { "a b", "c" }, {} },
		{ "choices \";;x;\"", { "x" }, {} },
		{ "choices \"Low;Mid;High\" values \"-1;0;1\"", { "Low", "Mid", "High" }, { "-1", "0", "1" } },
		{ "choices \"a;b\" values \"x y ; z\"", { "a", "b" }, { "x y", "z" } },
		// Nothing to show: the one placeholder entry.
		{ "gui \"pick\"", { "No Choices Defined" }, {} },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.keywords);
		zxChoiceWindow *w = Load(c.keywords);
		ASSERT_NE(w, nullptr);
		EXPECT_EQ(Strings(w->choices), c.choices);
		EXPECT_EQ(Strings(w->values), c.values);
		EXPECT_NE(w->GetFlags() & WIN_CANFOCUS, 0u);
	}
	// An empty value list is no mismatch. This must be checked before the next load, which
	// provokes the warning on purpose with three choices and two values.
	EXPECT_EQ(CountPrinted("has value count unequal"), 0);

	Load("choices \"a;b;c\" values \"1;2\"");
	EXPECT_EQ(CountPrinted("zxChoiceWindow:: gui 'guis/test.gui' window 'c' has value count unequal to choices count"), 1)
		<< Printed();
}

TEST_F(GuiChoice, KeysWrapAndLettersJump) {
	zxChoiceWindow *w = Load("choices \"Low;Medium;max\" gui \"pick\" onAction { inc \"gui::acted\" 1; }");
	ASSERT_NE(w, nullptr);
	const struct {
		int key; // 0: the character c
		char c;
		// The entry expected after the step; each step starts from the one before. Left from 0
		// wraps to 2, and the right mouse button steps back from 2 to 1. A letter searches onward
		// from the current entry, ignoring case: 'm' goes from "Medium" to "max", then 'M' wraps
		// round to "Medium".
		int choice;
	} steps[] = {
		{ K_LEFTARROW, 0, 2 }, { K_RIGHTARROW, 0, 0 }, { K_MOUSE1, 0, 1 }, { 0, 'm', 2 },		 { 0, 'M', 1 },
		{ 0, 'l', 0 },		   { 0, 'l', 0 },		   { 0, 'z', 0 },	   { K_KP_LEFTARROW, 0, 2 }, { K_MOUSE2, 0, 1 },
	};
	// The action runs for every accepted event, even if the entry stays: the second 'l' finds only
	// "Low" again and 'z' finds nothing, yet both count.
	int acted = 0;
	for (const auto &s : steps) {
		SCOPED_TRACE(testing::Message() << "key " << s.key << " char " << s.c);
		if (s.key != 0) {
			Press(w, s.key);
		} else {
			const sysEvent_t ev = CharEvent(s.c);
			w->HandleEvent(&ev, nullptr);
		}
		EXPECT_EQ(w->currentChoice, s.choice);
		// The default -9 is no valid index, so a missing key cannot pass for entry 0.
		EXPECT_EQ(gui->GetStateInt("pick", "-9"), s.choice);
		EXPECT_EQ(gui->GetStateInt("acted"), ++acted);
	}
	// Releases and other keys move nothing.
	Press(w, K_DOWNARROW);
	const sysEvent_t release = KeyEvent(K_RIGHTARROW, false);
	w->HandleEvent(&release, nullptr);
	EXPECT_EQ(w->currentChoice, 1);
	EXPECT_EQ(gui->GetStateInt("acted"), acted);

	// The shown entry is drawn on one line.
	Redraw(gui);
	EXPECT_EQ(Text(WHITE), "Medium");
}

TEST_F(GuiChoice, TheVariableSelectsAndReceivesTheEntry) {
	const struct {
		const char *keywords;
		const char *cvar;
		// With the default type the variable holds an index, and 7 is out of range for three
		// entries, so entry 0 is shown. With choiceType 1 it holds text, compared without regard
		// to case with the values, or with the choices if there are no values: "Y" finds "y",
		// entry 1.
		int shown;
		const char *afterRight; // the variable after one step
	} cases[] = {
		{ "choices \"a;b;c\"", "2", 2, "0" },
		{ "choices \"a;b;c\"", "7", 0, "1" },
		{ "choices \"a;b;c\" choiceType 1", "B", 1, "c" },
		{ "choices \"a;b;c\" values \"x;y;z\" choiceType 1", "Y", 1, "z" },
		// No entry matches: the first.
		{ "choices \"a;b;c\" values \"x;y;z\" choiceType 1", "w", 0, "y" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.keywords) + " with " + c.cvar);
		cvarSystem->SetCVarString("gui_testChoice", c.cvar);
		zxChoiceWindow *w = Load(std::string(c.keywords) + " cvar \"gui_testChoice\"");
		ASSERT_NE(w, nullptr);
		Redraw(gui);
		EXPECT_EQ(w->currentChoice, c.shown);
		Press(w, K_RIGHTARROW);
		EXPECT_STREQ(cvarSystem->GetCVarString("gui_testChoice"), c.afterRight);
		// The state key named after the variable receives the same text as the variable.
		EXPECT_STREQ(gui->GetStateString("gui_testChoice"), c.afterRight);
	}
}

TEST_F(GuiChoice, UnknownVariablesWarnUnlessExempt) {
	const struct {
		const char *cvar;
		int warnings;
	} cases[] = { { "gui_noSuchChoice", 1 }, { "s_driver", 0 }, { "r_shaderlevel", 0 }, { "S_DRIVER", 1 } };
	// The exempt names are matched with case, so "S_DRIVER" warns although "s_driver" does not.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.cvar);
		Clear();
		zxChoiceWindow *w = Load(std::string("choices \"a;b\" gui \"pick\" cvar \"") + c.cvar + "\"");
		ASSERT_NE(w, nullptr);
		EXPECT_EQ(CountPrinted(std::string("zxChoiceWindow::InitVars: gui 'guis/test.gui' window 'c' references "
										   "undefined cvar '") +
							   c.cvar + "'"),
				  c.warnings)
			<< Printed();
		// Nothing is bound, not even the state key.
		EXPECT_EQ(w->cvar, nullptr);
		EXPECT_EQ(w->updateStr.Num(), 0);
		Press(w, K_RIGHTARROW);
		EXPECT_EQ(w->currentChoice, 1);
		// Looks for the key itself, since reading it with a default would not show whether it
		// exists.
		EXPECT_EQ(gui->State().FindKey("pick"), nullptr);
	}
}

TEST_F(GuiChoice, WithoutLiveUpdateTheGroupsEventsExchangeTheValue) {
	cvarSystem->SetCVarString("gui_testChoice", "1");
	zxChoiceWindow *w =
		Load("choices \"a;b;c\" cvar \"gui_testChoice\" gui \"pick\" liveUpdate 0 updateGroup \"render\"");
	ASSERT_NE(w, nullptr);
	Press(w, K_RIGHTARROW);
	// The two steps end on entry 2, so they began at entry 0 and not at the variable's 1, from
	// which they would wrap to 0.
	Press(w, K_RIGHTARROW);
	EXPECT_STREQ(cvarSystem->GetCVarString("gui_testChoice"), "1");
	EXPECT_EQ(gui->GetStateInt("pick", "-9"), -9);
	// Group names are matched with case, so this event reaches no window of the group "render".
	gui->HandleNamedEvent("cvar write Render");
	EXPECT_STREQ(cvarSystem->GetCVarString("gui_testChoice"), "1");
	gui->HandleNamedEvent("cvar write render");
	EXPECT_STREQ(cvarSystem->GetCVarString("gui_testChoice"), "2");
	EXPECT_EQ(gui->GetStateInt("pick", "-9"), 2);

	// Changed behind the window's back; the read event then has to carry the new value into the
	// state.
	cvarSystem->SetCVarString("gui_testChoice", "0");
	gui->HandleNamedEvent("cvar read render");
	EXPECT_STREQ(gui->GetStateString("gui_testChoice"), "0");
}

TEST_F(GuiChoice, TheVideoModesAreInjected) {
	// Cuts the engine's list the way the window does, dropping empty entries. The terminator also
	// ends the last entry, and it is the only way out of the loop.
	auto split = [](const zxStr &text) {
		Lines out;
		std::string entry;
		for (const char *p = text.c_str();; p++) {
			if (*p == ';' || *p == '\0') {
				if (!entry.empty()) {
					out.push_back(entry);
				}
				entry.clear();
				if (*p == '\0') {
					return out;
				}
			} else {
				entry += *p;
			}
		}
	};
	const Lines custom = split(R_GetVidModeListString(true));
	const Lines plain = split(R_GetVidModeListString(false));
	// More than one entry is what marks an injected list in the loop below, since the window's own
	// list has just one.
	ASSERT_GT(plain.size(), 2u);
	const struct {
		const char *keywords, *file, *name;
		Lines choices;
	} cases[] = {
		{ "injectResolutions 1", "guis/options.gui", "c", custom },
		{ "injectResolutions 1 injectCustomResolutionMode 0", "guis/options.gui", "c", plain },
		{ "injectResolutions \"0\"", "guis/mainmenu.gui", "OVN_ResolutionChoice", { "own" } },
		{ "cvar \"r_mode\"", "guis/MainMenu.gui", "OVN_ResolutionChoice", custom },
		{ "cvar \"r_mode\"", "guis/demo_mainmenu.gui", "OVN_ResolutionChoice", custom },
		{ "cvar \"r_mode\"", "guis/other.gui", "OVN_ResolutionChoice", { "own" } },
		{ "cvar \"r_mode\"", "guis/mainmenu.gui", "ovn_resolutionchoice", { "own" } },
	};
	// Without the keyword, modes are injected for the r_mode window named exactly
	// OVN_ResolutionChoice in the main menu or demo main menu file. The file name may differ in
	// case, the window name may not.
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.keywords) + " in " + c.file + " as " + c.name);
		zxChoiceWindow *w = Load(std::string("choices \"own\" ") + c.keywords, c.file, c.name);
		ASSERT_NE(w, nullptr);
		// Each label is its tokens joined by blanks ("640 x480").
		ASSERT_EQ(static_cast<size_t>(w->choices.Num()), c.choices.size());
		if (c.choices.size() > 1) {
			EXPECT_STREQ(w->choices[0].c_str(), c.choices == custom ? "r_custom *" : "640 x480");
			EXPECT_EQ(w->values.Num(), w->choices.Num());
			// The custom list opens with the extra mode -1, the plain one with mode 3.
			EXPECT_STREQ(w->values[0].c_str(), c.choices == custom ? "-1" : "3");
		} else {
			EXPECT_STREQ(w->choices[0].c_str(), "own");
		}
	}
	EXPECT_EQ(CountPrinted("unequal"), 0) << Printed();
}

} // namespace
