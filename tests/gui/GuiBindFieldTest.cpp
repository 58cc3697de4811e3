// Bind windows (the bound keys' names shown, a click then a key making the bind command) and
// field windows (the text's tail fitted to the window, the cursor from a state key).

#include "framework/Common.h"
#include "gui/BindWindow.h"
#include "gui/FieldWindow.h"
#include "tests/gui/GuiMenuTest.h"
#include "zxlib/LangDict.h"

namespace {

class GuiBindField : public zxGuiMenuTest {
protected:
	void SetUp() override {
		zxGuiMenuTest::SetUp();
		savedTic = com_ticNumber;
		com_ticNumber = 0;
	}
	void TearDown() override {
		com_ticNumber = savedTic;
		zxGuiMenuTest::TearDown();
	}
	// A GUI of one window of the kind named "w" at 10, 10, 200 x 20.
	template<class T> T *Load(const std::string &kind, const std::string &keywords, const char *rect = "10, 10, 200, 20") {
		gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n " + kind + " w { rect " + rect +
					   " textscale 1 forecolor 1, 1, 1, 1 hovercolor 0, 1, 0, 1 " + keywords + " }\n}\n");
		return gui != nullptr ? dynamic_cast<T *>(FullChild(gui->GetDesktop(), "w")) : nullptr;
	}
	static std::string Lang(const char *key) {
		return common->GetLanguageDict()->GetString(key);
	}
	// The text without blanks and edit cursors.
	std::string Shown(const zxVec4 &color) const {
		std::string out;
		for (char c : Text(color)) {
			if (c != '|' && c != '_') {
				out += c;
			}
		}
		return out;
	}
	// The text without blanks, as Text() gives it.
	static std::string Packed(const std::string &s) {
		std::string out;
		for (char c : s) {
			if (c != ' ') {
				out += c;
			}
		}
		return out;
	}
	zxUserInterfaceLocal *gui = nullptr;

private:
	int savedTic = 0;
};

// [SECTION] Bind windows

TEST_F(GuiBindField, TheBindShowsTheKeysBoundToItsCommand) {
	zxBindWindow *w = Load<zxBindWindow>("bindDef", "bind \"_forward\"");
	ASSERT_NE(w, nullptr);
	EXPECT_NE(w->GetFlags() & WIN_HOLDCAPTURE, 0u);
	EXPECT_NE(w->GetFlags() & WIN_CANFOCUS, 0u);
	EXPECT_STREQ(w->bindName.GetName(), "_forward");
	EXPECT_EQ(w->GetWinVarByName("BIND"), &w->bindName);
	// Nothing bound: the text for an empty binding.
	Redraw(gui);
	EXPECT_EQ(Text(WHITE), Packed(Lang("#str_07001")));
	gui->SetStateString("_forward", "UPARROW");
	Redraw(gui);
	EXPECT_EQ(Text(WHITE), "UPARROW");
	// The GUI fills the state from the key bindings.
	zxKeyInput::SetBinding(K_HOME, "_forward");
	gui->SetKeyBindingNames();
	zxKeyInput::SetBinding(K_HOME, "");
	Redraw(gui);
	EXPECT_EQ(Text(WHITE), Packed(gui->GetStateString("_forward")));
	EXPECT_NE(Text(WHITE), "UPARROW");
}

TEST_F(GuiBindField, AClickThenAKeyMakesTheBindCommand) {
	const struct {
		int key;
		const char *answer;
	} cases[] = {
		{ K_ESCAPE, "clearbind \"_jump\"" },
		{ 'k', "bind 107 \"_jump\"" },
		{ K_MOUSE2, "bind 188 \"_jump\"" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.answer);
		zxBindWindow *w = Load<zxBindWindow>("bindDef", "bind \"_jump\"");
		ASSERT_NE(w, nullptr);
		// Keys before the click, and releases, answer nothing.
		EXPECT_EQ(Key(gui, 'k'), "");
		EXPECT_EQ(Press(w, 'k'), "");
		const sysEvent_t release = KeyEvent(K_MOUSE1, false);
		EXPECT_STREQ(w->HandleEvent(&release, nullptr), "");
		EXPECT_FALSE(w->waitingOnKey);

		EXPECT_EQ(Click(gui, 50, 20), "");
		EXPECT_TRUE(w->waitingOnKey);
		// While waiting it asks for the key in its hover colour.
		Redraw(gui);
		EXPECT_EQ(Text(GREEN), Packed(Lang("#str_07000")));
		EXPECT_EQ(Key(gui, c.key), c.answer);
		EXPECT_FALSE(w->waitingOnKey);
		// The next key goes its usual way again.
		EXPECT_EQ(Key(gui, c.key), "");
		uiManager->DeAlloc(gui);
	}
}

TEST_F(GuiBindField, ALongCommandNameIsCutToTheResultBuffer) {
	const std::string command(600, 'c');
	zxBindWindow *w = Load<zxBindWindow>("bindDef", "bind \"" + command + "\"");
	ASSERT_NE(w, nullptr);
	EXPECT_EQ(Press(w, K_MOUSE1), "");
	const std::string answer = Press(w, 'k');
	EXPECT_EQ(answer.size(), 255u);
	EXPECT_EQ(answer, ("bind 107 \"" + command).substr(0, 255));
}

// [SECTION] Field windows

TEST_F(GuiBindField, TheFieldDrawsTheTailThatFits) {
	const int advance = 8;
	const struct {
		const char *text;
		int paintOffset;
		const char *shown;
	} cases[] = {
		// The text rectangle is 2 narrower than the window's: 32, four characters.
		{ "abcd", 0, "abcd" },
		{ "abcde", 1, "bcde" },
		{ "abcdefghij", 6, "ghij" },
		{ "", 0, "" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		zxFieldWindow *w = Load<zxFieldWindow>("fieldDef", "text \"gui::line\"", "10, 10, 34, 20");
		ASSERT_NE(w, nullptr);
		ASSERT_EQ(DC()->CharWidth('a', 1.0f), advance);
		ASSERT_EQ(w->textRect.w, 4.0f * advance);
		gui->SetStateString("line", c.text);
		Redraw(gui);
		EXPECT_EQ(w->paintOffset, c.paintOffset);
		EXPECT_EQ(Shown(WHITE), c.shown);
		uiManager->DeAlloc(gui);
	}
}

TEST_F(GuiBindField, TheFieldCursorComesFromTheState) {
	const struct {
		const char *keywords;
		bool focus;
		int cursor;
		int drawnAt; // characters from the text's start; -1: no cursor
	} cases[] = {
		{ "showcursor 1", false, 1, 1 },
		{ "showcursor 1", false, 99, 3 },
		{ "", true, 2, 2 },
		{ "", false, 2, -1 },
		{ "showcursor 0", false, 0, -1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.keywords << " focus " << c.focus << " cursor " << c.cursor);
		zxFieldWindow *w = Load<zxFieldWindow>("fieldDef", std::string("text \"abc\" cursorvar \"pos\" ") + c.keywords);
		ASSERT_NE(w, nullptr);
		if (c.focus) {
			w->SetFlag(WIN_FOCUS);
		}
		gui->SetStateInt("pos", c.cursor);
		Redraw(gui);
		EXPECT_EQ(Shown(WHITE), "abc");
		const std::vector<drawnQuad_t> cursors = EditCursors(WHITE);
		if (c.drawnAt < 0) {
			EXPECT_TRUE(cursors.empty());
			uiManager->DeAlloc(gui);
			continue;
		}
		ASSERT_EQ(cursors.size(), 1u);
		gui->SetStateInt("pos", 0);
		Redraw(gui);
		ASSERT_EQ(EditCursors(WHITE).size(), 1u);
		EXPECT_NEAR(cursors[0].x - EditCursors(WHITE)[0].x, c.drawnAt * DC()->CharWidth('a', 1.0f), 0.01f);
		uiManager->DeAlloc(gui);
	}
}

} // namespace
