// Window variables: binding by name, text forms, write-through to the GUI state and refresh.

#include <memory>

#include "renderer/Material.h"
#include "tests/gui/GuiTest.h"

namespace {

// Checks how window variables read, write and follow keys of the GUI state, using a bare GUI
// object and window built without any GUI file. Init ties a variable to a key and enters it in the
// window's updateVars; from then on setting the variable writes the state, while a change to the
// state arrives only with Update. The variables are locals of the tests and that list holds their
// addresses, so it is cleared before they go out of scope.
class GuiWinVar : public zxGuiTest {
protected:
	void SetUp() override {
		zxGuiTest::SetUp();
		gui.reset(new zxUserInterfaceLocal);
		win.reset(new zxWindow(gui.get()));
	}
	void TearDown() override {
		// The window was built on a pointer to the GUI, so it goes first.
		win.reset();
		gui.reset();
		zxGuiTest::TearDown();
	}
	std::unique_ptr<zxUserInterfaceLocal> gui;
	std::unique_ptr<zxWindow> win;
};

TEST_F(GuiWinVar, NamesBindOnlyWithTheLowerCasePrefixAndSomethingAfterIt) {
	struct Case {
		const char *name;
		bool bound;
		const char *key;
	} cases[] = {
		{ "gui::health", true, "health" },
		{ "gui::", false, "" },
		{ "GUI::abc", false, "" },
		// Only four characters are compared: the fifth is dropped whatever it is.
		{ "gui:xabc", true, "abc" },
	};
	gui->SetStateString("health", "42");
	gui->SetStateString("abc", "7");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		zxWinInt v;
		v.Init(c.name, win.get());
		EXPECT_EQ(v.GetDict() != nullptr, c.bound);
		EXPECT_STREQ(v.GetName(), c.key);
		EXPECT_EQ(win->updateVars.FindIndex(&v) >= 0, c.bound);
		// v ends with this pass, and the list must not keep its address.
		win->updateVars.Clear();
	}
	zxWinInt health;
	health.Init("gui::health", win.get());
	// Init already fetches the state's value, with no Update needed; a key that does not exist
	// reads as 0.
	EXPECT_EQ(health.data, 42);
	zxWinInt missing;
	missing.Init("gui::nothing", win.get());
	EXPECT_EQ(missing.data, 0);
	win->updateVars.Clear();
}

TEST_F(GuiWinVar, TextsParseIntoValuesAndBoundValuesWriteTheirTextForm) {
	zxWinVec4 commas, blanks;
	commas.Set("1,2,3,4");
	blanks.Set("1 2 3 4");
	EXPECT_EQ(commas.data, blanks.data);
	// Components the text does not reach keep their values.
	blanks.Set("5 6");
	EXPECT_EQ(blanks.data, zxVec4(5, 6, 3, 4));

	zxWinVec4 color;
	color.Init("gui::color", win.get());
	// Assigning writes through at once, in a short form without trailing zeros, unlike the six
	// decimals of a float below.
	color = zxVec4(1.0f, 0.5f, 0.0f, 1.0f);
	EXPECT_STREQ(gui->GetStateString("color"), "1 0.5 0 1");
	gui->SetStateString("color", "0.25 0.75 1 0");
	color.Update();
	EXPECT_EQ(color.data, zxVec4(0.25f, 0.75f, 1.0f, 0.0f));

	zxWinBool word, two;
	// Booleans are read as numbers, so a word counts as 0. Any "2" becomes true and is written
	// back as "1".
	word.Set("true");
	EXPECT_FALSE(word.data);
	two.Init("gui::flag", win.get());
	two.Set("2");
	EXPECT_TRUE(two.data);
	EXPECT_STREQ(gui->GetStateString("flag"), "1");

	zxWinFloat f;
	f.Init("gui::f", win.get());
	f.Set("1.5");
	EXPECT_STREQ(f.c_str(), "1.500000");
	EXPECT_STREQ(gui->GetStateString("f"), "1.500000");

	zxWinRectangle r;
	r.Set("1, 2, 3, 4");
	EXPECT_STREQ(r.c_str(), "1 2 3 4");
	// Integers read as zero in expressions; strings as whether they hold text.
	zxWinInt i;
	i.Set("12");
	EXPECT_EQ(i.x(), 0.0f);
	zxWinStr s;
	EXPECT_EQ(s.x(), 0.0f);
	s.Set("x");
	EXPECT_EQ(s.x(), 1.0f);
	win->updateVars.Clear();
}

TEST_F(GuiWinVar, StarNamesReachTheKeyNamedByAnotherKey) {
	gui->SetStateString("ptr", "title");
	gui->SetStateString("title", "Main menu");
	zxWinStr s;
	s.Init("gui::*ptr", win.get());
	// The star is followed through "ptr", so the variable goes by the name "title", and writes
	// land there without creating a "*ptr" key.
	EXPECT_STREQ(s.GetName(), "title");
	EXPECT_EQ(s.data, "Main menu");
	s.Set("Options");
	EXPECT_STREQ(gui->GetStateString("title"), "Options");
	EXPECT_EQ(gui->State().FindKey("*ptr"), nullptr);

	// The pointer key is looked up again at each use. With it gone, Update finds no key to read,
	// so the variable keeps its last text although "title" has changed.
	gui->DeleteStateVar("ptr");
	gui->SetStateString("title", "changed");
	s.Update();
	EXPECT_EQ(s.data, "Options");
	win->updateVars.Clear();
}

TEST_F(GuiWinVar, BackgroundsKeepTheirMaterialSlot) {
	const zxMaterial *slot = nullptr;
	zxWinBackground bg;
	// The background fills a slot owned by the caller, which has to outlive it: Set stores the
	// material there, and an empty name sets the slot to null.
	bg.SetMaterialPtr(&slot);
	bg.Set("textures/none/such");
	ASSERT_NE(slot, nullptr);
	EXPECT_STREQ(slot->GetName(), "textures/none/such");
	EXPECT_STREQ(bg.c_str(), "textures/none/such");
	// The inherited text is the binding's, so an unbound background reads as empty.
	EXPECT_EQ(bg.x(), 0.0f);
	bg.Set("");
	EXPECT_EQ(slot, nullptr);

	gui->SetStateString("bg", "guis/assets/a");
	zxWinBackground bound;
	bound.SetMaterialPtr(&slot);
	bound.Init("gui::bg", win.get());
	EXPECT_STREQ(bound.c_str(), "guis/assets/a");
	EXPECT_EQ(bound.x(), 1.0f);
	gui->SetStateString("bg", "guis/assets/b");
	// Update has to refresh the material as well as the text, so the slot moves on to the new
	// name.
	bound.Update();
	ASSERT_NE(slot, nullptr);
	EXPECT_STREQ(slot->GetName(), "guis/assets/b");
	win->updateVars.Clear();
}

} // namespace
