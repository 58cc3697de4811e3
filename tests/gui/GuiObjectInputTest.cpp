// The GUI object's side of input: the cursor over menus and game GUIs, controller axes and
// buttons, the waiting bind window, state keys read on a state change, the aspect keys of
// menus and the commands an activation collects.

#include <cmath>

#include "framework/CVarSystem.h"
#include "framework/KeyInput.h"
#include "renderer/RenderSystem.h"
#include "sys/Events.h"
#include "sys/Sys.h"
#include "tests/gui/GuiTest.h"

namespace {

class GuiObjectInput : public zxGuiTest {
protected:
	void SetUp() override {
		zxGuiTest::SetUp();
		savedConfig = glConfig;
		savedScale = cvarSystem->GetCVarBool("r_scaleMenusTo43");
	}
	void TearDown() override {
		glConfig = savedConfig;
		cvarSystem->SetCVarBool("r_scaleMenusTo43", savedScale);
		zxKeyInput::SetBinding(K_JOY_BTN_NORTH, "");
		Sys_SetInteractiveIngameGuiActive(false, nullptr);
		zxGuiTest::TearDown();
	}
	void Screen(int w, int h) {
		glConfig.winWidth = static_cast<float>(w);
		glConfig.winHeight = static_cast<float>(h);
		glConfig.vidWidth = w;
		glConfig.vidHeight = h;
	}
	const char *Send(zxUserInterfaceLocal *gui, sysEventType_t type, int a, int b) {
		sysEvent_t ev = {};
		ev.evType = type;
		ev.evValue = a;
		ev.evValue2 = b;
		return gui->HandleEvent(&ev, 1000);
	}
	int Count(zxUserInterfaceLocal *gui, const char *key) { return gui->GetStateInt(key); }

	glconfig_t savedConfig;
	bool savedScale = true;
};

const char *const MENU = "windowDef Desktop { rect 0, 0, 640, 480 menugui 1 }\n";
const char *const GAME = "windowDef Desktop { rect 0, 0, 640, 480\n"
						 " windowDef low { rect 0, 5, 640, 100 onMouseEnter { inc \"gui::lowEnter\" 1; }\n"
						 "  onAction { inc \"gui::lowAction\" 1; } onESC { inc \"gui::lowEsc\" 1; } }\n"
						 " onESC { inc \"gui::desktopEsc\" 1; }\n"
						 "}\n";

TEST_F(GuiObjectInput, TheCursorMapsIntoTheVirtualScreen) {
	Screen(1920, 1080);
	cvarSystem->SetCVarBool("r_scaleMenusTo43", true);
	zxUserInterfaceLocal *menu = LoadText(MENU, "guis/menu.gui");
	ASSERT_NE(menu, nullptr);
	// The centre of a wide screen is the centre of the 4:3 menu.
	Send(menu, SE_MOUSE_ABS, 960, 540);
	EXPECT_FLOAT_EQ(menu->CursorX(), 320.0f);
	EXPECT_FLOAT_EQ(menu->CursorY(), 240.0f);
	// The bar left of the menu is its left edge.
	Send(menu, SE_MOUSE_ABS, 100, 540);
	EXPECT_FLOAT_EQ(menu->CursorX(), 0.0f);

	zxUserInterfaceLocal *game = LoadText(GAME, "guis/game.gui");
	ASSERT_NE(game, nullptr);
	game->SetCursor(100, 100);
	Send(game, SE_MOUSE, 10, 10);
	EXPECT_FLOAT_EQ(game->CursorX(), 110.0f);
	EXPECT_FLOAT_EQ(game->CursorY(), 110.0f);
	Send(game, SE_MOUSE, -500, -5);
	EXPECT_FLOAT_EQ(game->CursorX(), 0.0f);
	EXPECT_FLOAT_EQ(game->CursorY(), 105.0f);
}

TEST_F(GuiObjectInput, ControllerAxesMoveTheCursorAndButtonsClick) {
	zxUserInterfaceLocal *gui = LoadText(GAME);
	ASSERT_NE(gui, nullptr);
	gui->SetCursor(10, 0);
	// The axis step, then a motion of no length reaches the window now under the cursor.
	Send(gui, SE_JOYSTICK, 1, 100);
	EXPECT_NEAR(gui->CursorY(), std::exp(3.0f) / 2.0f, 1e-4);
	EXPECT_FLOAT_EQ(gui->CursorX(), 10.0f);
	EXPECT_EQ(Count(gui, "lowEnter"), 1);
	Send(gui, SE_JOYSTICK, 4, 100);
	EXPECT_NEAR(gui->CursorY(), std::exp(3.0f) / 2.0f, 1e-4);

	Send(gui, SE_KEY, K_JOY_BTN_SOUTH, 1);
	EXPECT_EQ(Count(gui, "lowAction"), 1);
	Send(gui, SE_KEY, K_JOY_BTN_NORTH, 1);
	EXPECT_EQ(Count(gui, "lowAction"), 1);
	zxKeyInput::SetBinding(K_JOY_BTN_NORTH, "_attack");
	Send(gui, SE_KEY, K_JOY_BTN_NORTH, 1);
	EXPECT_EQ(Count(gui, "lowAction"), 2);
}

TEST_F(GuiObjectInput, AWaitingBindWindowTakesOneKeyPress) {
	zxUserInterfaceLocal *gui = LoadText(GAME);
	ASSERT_NE(gui, nullptr);
	gui->SetBindHandler(FullChild(gui->GetDesktop(), "low"));
	// A release passes by it to the desktop.
	Send(gui, SE_KEY, K_ESCAPE, 0);
	Send(gui, SE_KEY, K_ESCAPE, 1);
	Send(gui, SE_KEY, K_ESCAPE, 1);
	EXPECT_EQ(Count(gui, "lowEsc"), 1);
	EXPECT_EQ(Count(gui, "desktopEsc"), 1);
}

TEST_F(GuiObjectInput, StateKeysScaleAndInteraction) {
	cvarSystem->SetCVarBool("r_scaleMenusTo43", true);
	zxUserInterfaceLocal *menu = LoadText("windowDef Desktop { menugui 1 onAction { } }\n", "guis/menu.gui");
	ASSERT_NE(menu, nullptr);
	EXPECT_TRUE(zxUserInterfaceLocal::IsUserInterfaceScaledTo43(menu));
	menu->SetStateInt("scaleto43", 0);
	menu->StateChanged(0);
	EXPECT_FALSE(zxUserInterfaceLocal::IsUserInterfaceScaledTo43(menu));
	menu->SetStateInt("scaleto43", -1);
	menu->StateChanged(0);
	EXPECT_FALSE(zxUserInterfaceLocal::IsUserInterfaceScaledTo43(menu));
	menu->SetStateInt("scaleto43", 1);
	menu->StateChanged(0);
	EXPECT_TRUE(zxUserInterfaceLocal::IsUserInterfaceScaledTo43(menu));

	EXPECT_TRUE(menu->IsInteractive());
	menu->SetStateInt("noninteractive", 1);
	menu->StateChanged(0);
	EXPECT_FALSE(menu->IsInteractive());
}

TEST_F(GuiObjectInput, MenusGetTheirAspectKeysAndScreenSizeChanges) {
	struct Case {
		int w, h;
		float width, height, horPad, vertPad;
	} cases[] = {
		{ 1920, 1080, 853.33f, 480.0f, 106.67f, 0.0f },
		{ 1280, 1024, 640.0f, 512.0f, 0.0f, 16.0f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.w);
		Screen(c.w, c.h);
		zxUserInterfaceLocal *menu = LoadText(MENU, "guis/menu.gui");
		ASSERT_NE(menu, nullptr);
		EXPECT_TRUE(menu->MaybeSetAnchorWinRegs(true));
		EXPECT_NEAR(menu->GetStateFloat("width"), c.width, 0.01f);
		EXPECT_NEAR(menu->GetStateFloat("height"), c.height, 0.01f);
		EXPECT_NEAR(menu->GetStateFloat("horPad"), c.horPad, 0.01f);
		EXPECT_NEAR(menu->GetStateFloat("vertPad"), c.vertPad, 0.01f);
		uiManager->DeAlloc(menu);
	}

	const char *events = " onNamedEvent ScreenSizeChange { inc \"gui::changes\" 1; } }\n";
	zxUserInterfaceLocal *menu = LoadText(std::string("windowDef Desktop { menugui 1") + events, "guis/menu.gui");
	zxUserInterfaceLocal *hud = LoadText(std::string("windowDef Desktop {") + events, "guis/hud.gui");
	ASSERT_NE(menu, nullptr);
	ASSERT_NE(hud, nullptr);
	for (int frame = 0; frame < 3; frame++) {
		menu->Redraw(frame * 20);
		hud->Redraw(frame * 20);
	}
	EXPECT_EQ(Count(menu, "changes"), 1);
	EXPECT_EQ(Count(hud, "changes"), 0);
}

TEST_F(GuiObjectInput, ActivationCollectsCommandsAndTellsThePlatform) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { onActivate { set \"cmd\" \"first\"; }\n"
										 " onDeactivate { set \"cmd\" \"gone\"; }\n"
										 " windowDef a { rect 0, 0, 1, 1 onActivate { set \"cmd\" \"second\"; } onAction { } }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	EXPECT_STREQ(gui->Activate(true, 0), "first ; second");
	EXPECT_TRUE(gui->Active());
	EXPECT_TRUE(Q8_IN_interactiveIngameGuiActive);
	EXPECT_STREQ(gui->Activate(false, 0), "gone");
	EXPECT_FALSE(Q8_IN_interactiveIngameGuiActive);
}

} // namespace
