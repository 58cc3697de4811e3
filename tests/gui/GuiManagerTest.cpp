// The GUI manager: shared GUIs and private copies, level loads, reloads of changed files,
// the listing and precache lines, and files that do not load.

#include <filesystem>

#include "framework/DeclManager.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "renderer/Material.h"
#include "tests/gui/GuiTest.h"

namespace {

const char *const PLAIN_GUI = "windowDef Desktop { rect 0, 0, 640, 480 windowDef a { text \"hello\" } }\n";
const char *const INTERACTIVE_GUI = "windowDef Desktop { windowDef button { onAction { go; } } }\n";
const char *const MENU_GUI = "windowDef Desktop { menugui 1 }\n";

class GuiManager : public zxGuiTest {
protected:
	zxDeclFiles Files() override {
		return { { "materials/screens.mtr", "textures/screen { guisurf guis/screen.gui }\n" },
				 { "guis/screen.gui", PLAIN_GUI } };
	}
	void SetUp() override {
		zxGuiTest::SetUp();
		AddFile("guis/plain.gui", PLAIN_GUI);
		AddFile("guis/button.gui", INTERACTIVE_GUI);
		AddFile("guis/menu.gui", MENU_GUI);
		AddFile("guis/hud.gui", PLAIN_GUI);
		Clear();
	}
	zxUserInterface *Find(const char *name, bool autoLoad = true, bool unique = false, bool forceShared = false) {
		return uiManager->FindGui(name, autoLoad, unique, forceShared);
	}
	bool Holds(const char *name) const {
		for (int i = 0; i < uiManagerLocal.NumGuis(); i++) {
			if (zxStr::Icmp(uiManagerLocal.GetGui(i)->Name(), name) == 0) {
				return true;
			}
		}
		return false;
	}
};

TEST_F(GuiManager, PlainGuisAreSharedAndInteractiveOnesCopied) {
	zxUserInterface *first = Find("guis/plain.gui");
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(Find("GUIS/Plain.gui"), first);
	EXPECT_EQ(static_cast<zxUserInterfaceLocal *>(first)->GetRefs(), 2);
	zxUserInterface *copy = Find("guis/plain.gui", true, true);
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, first);
	EXPECT_TRUE(copy->IsUniqued());
	EXPECT_FALSE(first->IsUniqued());

	zxUserInterface *button = Find("guis/button.gui");
	zxUserInterface *button2 = Find("guis/button.gui");
	ASSERT_NE(button, nullptr);
	EXPECT_NE(button2, button);
	EXPECT_TRUE(button->IsInteractive());
	EXPECT_EQ(Find("guis/button.gui", true, true, true), button);
	EXPECT_FALSE(Find("guis/button.gui", true, true, false) == button);
	EXPECT_EQ(uiManagerLocal.NumGuis(), 5);

	EXPECT_EQ(Find("guis/menu.gui", false), nullptr);
	EXPECT_EQ(uiManagerLocal.NumGuis(), 5);
}

TEST_F(GuiManager, LevelLoadsDropWhatNobodyAskedForUnlessAMenuOrAMaterialHoldsIt) {
	ASSERT_NE(declManager->FindMaterial("textures/screen"), nullptr);
	ASSERT_TRUE(Holds("guis/screen.gui"));
	Find("guis/menu.gui", true, false, true);
	Find("guis/hud.gui");
	Find("guis/plain.gui");
	uiManager->BeginLevelLoad();
	Find("guis/plain.gui");
	uiManager->EndLevelLoad();
	EXPECT_TRUE(Holds("guis/menu.gui"));
	EXPECT_TRUE(Holds("guis/screen.gui"));
	EXPECT_TRUE(Holds("guis/plain.gui"));
	EXPECT_FALSE(Holds("guis/hud.gui"));
	EXPECT_EQ(uiManagerLocal.NumGuis(), 3);
}

TEST_F(GuiManager, ReloadsFollowTheFilesTimes) {
	zxUserInterfaceLocal *gui = static_cast<zxUserInterfaceLocal *>(Find("guis/plain.gui"));
	ASSERT_NE(gui, nullptr);
	gui->SetStateString("kept", "1");
	Clear();
	uiManager->Reload(false);
	EXPECT_EQ(Printed(), "");

	const std::string path = decls->fs.Add("guis/plain.gui", "windowDef Desktop { comment \"second\" }\n");
	std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(30));
	uiManager->Reload(false);
	EXPECT_EQ(Printed(), "reloading guis/plain.gui.\n");
	EXPECT_STREQ(gui->Comment(), "second");
	EXPECT_STREQ(gui->GetStateString("kept"), "1");

	Clear();
	uiManager->Reload(false);
	EXPECT_EQ(Printed(), "");
	Find("guis/menu.gui");
	uiManager->Reload(true);
	EXPECT_EQ(Printed(), "reloading guis/plain.gui.\nreloading guis/menu.gui.\n");
}

TEST_F(GuiManager, ListingsAndPrecacheLinesNameEveryGui) {
	uiManager->ListGuis();
	EXPECT_EQ(Printed(), "\n   size   refs   name\n===========\n  0 total Guis ( 0 copies, 0 unique ), 0.00 total Mbytes");
	Find("guis/plain.gui");
	Find("guis/button.gui");
	Clear();
	uiManager->ListGuis();
	const std::string listed = Printed();
	EXPECT_NE(listed.find("k    1 (copy) guis/plain.gui ( 0 transitions )\n"), std::string::npos) << listed;
	EXPECT_NE(listed.find("k    1 (unique) guis/button.gui ( 0 transitions )\n"), std::string::npos) << listed;
	EXPECT_NE(listed.find("  2 total Guis ( 1 copies, 1 unique ), "), std::string::npos) << listed;

	Clear();
	uiManager->Touch("guis/menu.gui");
	uiManager->Touch("guis/none.gui");
	EXPECT_EQ(uiManagerLocal.NumGuis(), 3);
	Clear();
	zxFile_Memory file("precache");
	uiManager->WritePrecacheCommands(&file);
	const std::string lines = "touchGui guis/plain.gui\ntouchGui guis/button.gui\ntouchGui guis/menu.gui\n";
	EXPECT_EQ(Printed(), lines);
	const std::string written(file.GetDataPtr(), file.Length());
	EXPECT_NE(written.find("touchGui guis/button.gui"), std::string::npos) << written;
	EXPECT_NE(written.find("touchGui guis/menu.gui"), std::string::npos) << written;
	EXPECT_TRUE(uiManager->CheckGui("guis/menu.gui"));
	EXPECT_FALSE(uiManager->CheckGui("guis/none.gui"));
}

TEST_F(GuiManager, DeAllocRemovesOnlyWhatTheManagerHolds) {
	zxUserInterface *a = Find("guis/plain.gui");
	zxUserInterface *b = Find("guis/menu.gui");
	zxUserInterface *loose = uiManager->Alloc();
	uiManager->DeAlloc(loose);
	uiManager->DeAlloc(nullptr);
	EXPECT_EQ(uiManagerLocal.NumGuis(), 2);
	uiManager->DeAlloc(a);
	ASSERT_EQ(uiManagerLocal.NumGuis(), 1);
	EXPECT_EQ(uiManagerLocal.GetGui(0), b);
	delete loose;
}

TEST_F(GuiManager, AFileThatDoesNotLoadGivesNoGuiAndAnInvalidDesktop) {
	EXPECT_EQ(Find("guis/none.gui"), nullptr);
	EXPECT_NE(Printed().find("Couldn't load gui: 'guis/none.gui'"), std::string::npos) << Printed();
	EXPECT_EQ(uiManagerLocal.NumGuis(), 0);

	zxUserInterfaceLocal gui;
	EXPECT_FALSE(gui.InitFromFile(""));
	EXPECT_EQ(gui.GetDesktop(), nullptr);
	EXPECT_FALSE(gui.InitFromFile("guis/none.gui"));
	zxWindow *d = gui.GetDesktop();
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->text.data, "Invalid GUI: guis/none.gui");
	EXPECT_STREQ(d->GetName(), "Desktop");
	EXPECT_EQ(d->rect.data.w, 640.0f);
	EXPECT_EQ(d->drawRect.h, 480.0f);
	EXPECT_EQ(d->backColor.data, zxVec4(0, 0, 0, 1));
	EXPECT_NE(d->GetFlags() & WIN_DESKTOP, 0u);
	EXPECT_EQ(uiManagerLocal.NumGuis(), 0);
}

} // namespace
