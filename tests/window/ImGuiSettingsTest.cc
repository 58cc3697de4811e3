// The settings menu's window and option tables over a real OpenGL window (a private Xvfb with
// Mesa): every row names a variable of the engine, rows write their variable only when the
// user changes it, the custom rows map values to their items, the pause while the menu is
// open, the command's toggle, and the ImGui section's scale reset and theme choice. The
// pointer is moved and clicked as a user's hand would.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "framework/CVarSystem.h"
#include "framework/Session.h"
#include "renderer/RenderSystem.h"
#include "sys/ImGuiHooks.h"
#include "sys/Telvo3SettingsMenu.h"
#include "sys/Telvo3SettingsMenuLocal.h"
#include "tests/window/ImGuiTestSupport.h"
#include "zxlib/CmdArgs.h"

namespace {

namespace hooks = Q8::ImGuiHooks;
using namespace Telvo3Settings;

// The variables the game module registers; this program has none loaded.
bool IsGameVariable(const std::string &name) {
	for (const char *v : { "g_showHud", "ui_showGun", "g_decals", "g_bloodEffects", "g_doubleVision", "g_hitEffect" }) {
		if (name == v) {
			return true;
		}
	}
	return false;
}

// Draws option rows (or the ImGui section) in one window filling the screen and remembers
// where each row's control sits.
class zxOptionsWindows : public zxImGuiWindows {
public:
	CVarOption *rows = nullptr;
	int count = 0;
	bool otherOptions = false;
	std::vector<float> rowY;     // the middle of each row
	float left = 0.0f;           // where the controls begin
	float resetX = 0.0f;         // the middle of "Reset" beside the scale
	float sectionTop = 0.0f;     // the first row of the ImGui section
	float rowStep = 0.0f;        // one row and its spacing
	float cursorBefore = 0.0f, cursorAfter = 0.0f;

	void DrawSettingsMenu() override {
		ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
		ImGui::SetNextWindowSize(ImVec2(640, 480), ImGuiCond_Always);
		ImGui::Begin("Options", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
		left = ImGui::GetCursorScreenPos().x;
		rowStep = ImGui::GetFrameHeightWithSpacing();
		rowY.clear();
		cursorBefore = ImGui::GetCursorScreenPos().y;
		for (int i = 0; i < count; i++) {
			const float top = ImGui::GetCursorScreenPos().y;
			DrawOptions(&rows[i], 1);
			rowY.push_back(top + ImGui::GetFrameHeight() * 0.5f);
		}
		cursorAfter = ImGui::GetCursorScreenPos().y;
		if (otherOptions) {
			sectionTop = ImGui::GetCursorScreenPos().y + ImGui::GetFrameHeight() * 0.5f;
			const ImGuiStyle &style = ImGui::GetStyle();
			resetX = left + ImGui::CalcItemWidth() + style.ItemInnerSpacing.x + ImGui::CalcTextSize("ImGui scale").x +
					 style.ItemSpacing.x + ImGui::CalcTextSize("Reset").x * 0.5f + style.FramePadding.x;
			DrawOtherOptionsMenu();
		}
		ImGui::End();
	}
	void OpenCloseSettingsMenu(bool open) override { Com_OpenCloseTelvo3SettingsMenu(open); }
	void DrawServerBrowser() override {}
	void DrawCreateServer() override {}
	void DrawPlayerSetup() override {}
	void OpenCloseServerBrowser(bool) override {}
	void DrawToolWindows() override {}
};

class zxMultiplayerSession : public zxSession {
public:
	bool multiplayer = false;
	bool IsMultiplayer() override { return multiplayer; }
};

class ImGuiSettingsTest : public zxImGuiWindowTest {
protected:
	void SetUp() override {
		zxImGuiWindowTest::SetUp();
		savedSession = session;
	}
	void TearDown() override {
		zxImGuiWindowTest::TearDown();
		session = savedSession;
	}

	void StartWith(CVarOption *rows, int count) {
		windows.rows = rows;
		windows.count = count;
		for (int i = 0; i < count; i++) {
			rows[i].Init();
		}
		imguiWindows = &windows;
		Start();
		hooks::OpenWindow(Q8_ImGuiWin_Settings);
		SwapFrame();
		SwapFrame();
	}

	// Opens the combo at the row and picks its item.
	void Pick(float rowY, int item) {
		Click(windows.left + 20, rowY);
		ImGuiWindow *popup = ImGui::FindWindowByName("##Combo_00");
		ASSERT_NE(popup, nullptr);
		ASSERT_TRUE(popup->Active);
		const ImGuiStyle &style = ImGui::GetStyle();
		const float size = ImGui::GetFontSize();
		Click(popup->Pos.x + 20, popup->Pos.y + style.WindowPadding.y + item * (size + style.ItemSpacing.y) + size * 0.5f);
	}

	int RowOf(CVarOption *rows, int count, const char *name) {
		for (int i = 0; i < count; i++) {
			if (rows[i].name != nullptr && strcmp(rows[i].name, name) == 0) {
				return i;
			}
		}
		ADD_FAILURE() << name;
		return 0;
	}

	zxOptionsWindows windows;
	zxSession *savedSession = nullptr;
};

TEST_F(ImGuiSettingsTest, EveryRowNamesAnEngineVariableAndSlidersHaveARange) {
	struct {
		CVarOption *rows;
		int count;
		std::vector<int> headings;
	} tables[] = {
		{ controlOptions, 17, { 0, 5, 8 } },
		{ videoOptionsImmediately, 16, { 0, 11 } },
		{ gameOptions, 15, { 0, 5, 14 } },
	};
	for (const auto &t : tables) {
		std::vector<int> headings;
		for (int i = 0; i < t.count; i++) {
			CVarOption &row = t.rows[i];
			if (row.type == OT_HEADING) {
				headings.push_back(i);
				EXPECT_NE(row.label, nullptr);
				continue;
			}
			ASSERT_NE(row.name, nullptr) << i;
			row.Init();
			// A misspelt name would leave its row out of the menu for good.
			if (!IsGameVariable(row.name)) {
				EXPECT_NE(row.cvar, nullptr) << row.name;
			}
			if (row.type == OT_INT || row.type == OT_FLOAT) {
				EXPECT_LT(row.minVal, row.maxVal) << row.name;
			}
			EXPECT_EQ(row.type == OT_CUSTOM, row.drawCallback != nullptr) << row.name;
		}
		EXPECT_EQ(headings, t.headings);
	}
}

TEST_F(ImGuiSettingsTest, RowsWriteOnlyWhenTheUserChangesThemAndMissingOnesDrawNothing) {
	StartWith(controlOptions, 17);
	for (int i = 0; i < 17; i++) {
		if (controlOptions[i].cvar != nullptr) {
			controlOptions[i].cvar->ClearModified();
		}
	}
	SwapFrame();
	for (int i = 0; i < 17; i++) {
		if (controlOptions[i].cvar != nullptr) {
			EXPECT_FALSE(controlOptions[i].cvar->IsModified()) << controlOptions[i].name;
		}
	}
	// A click on the checkbox sets its variable.
	zxCVar *nograb = cvarSystem->Find("in_nograb");
	ASSERT_NE(nograb, nullptr);
	nograb->SetBool(false);
	Click(windows.left + 8, windows.rowY[RowOf(controlOptions, 17, "in_nograb")]);
	EXPECT_TRUE(nograb->GetBool());
	nograb->SetBool(false);

	// A row of an unregistered variable takes no room at all.
	CVarOption missing[] = { CVarOption("g_noSuchVariable", "Missing", OT_BOOL) };
	windows.rows = missing;
	windows.count = 1;
	missing[0].Init();
	SwapFrame();
	EXPECT_EQ(windows.cursorAfter, windows.cursorBefore);
}

TEST_F(ImGuiSettingsTest, CustomRowsMapValuesToTheirItems) {
	StartWith(controlOptions, 17);
	const struct {
		const char *name;
		int before;
		int item; // -1: no pick, the value must stay
		int after;
	} cases[] = {
		// A value no item shows is not rewritten by drawing.
		{ "joy_gamepadLayout", 7, -1, 7 },
		{ "m_invertLook", 0, 2, 2 },
		{ "joy_gamepadLayout", -1, 2, 1 },
		{ "joy_gamepadLayout", 3, 0, -1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.item));
		zxCVar *cvar = cvarSystem->Find(c.name);
		ASSERT_NE(cvar, nullptr);
		cvar->SetInteger(c.before);
		SwapFrame();
		if (c.item >= 0) {
			Pick(windows.rowY[RowOf(controlOptions, 17, c.name)], c.item);
		} else {
			SwapFrame();
		}
		EXPECT_EQ(cvar->GetInteger(), c.after);
	}
}

TEST_F(ImGuiSettingsTest, VerticalSyncIsTriedOnTheWindowFirstAndAnisotropyNeedsTheDriver) {
	glConfig.maxTextureAnisotropy = 1.0f;
	StartWith(videoOptionsImmediately, 16);
	zxCVar *swap = cvarSystem->Find("r_swapInterval");
	ASSERT_NE(swap, nullptr);
	swap->SetInteger(0);
	SwapFrame();
	// "Adaptive VSync": what the driver answers decides.
	const bool driverTakesIt = SDL_GL_SetSwapInterval(-1) == 0;
	SDL_GL_SetSwapInterval(0);
	Pick(windows.rowY[RowOf(videoOptionsImmediately, 16, "r_swapInterval")], 2);
	if (driverTakesIt) {
		EXPECT_EQ(swap->GetInteger(), -1);
		EXPECT_FALSE(swap->IsModified());
	} else {
		EXPECT_EQ(swap->GetInteger(), 0);
		EXPECT_NE(DrawnWindow("WarningOverlay"), nullptr);
	}
	// Without anisotropic filtering the slider is disabled.
	zxCVar *aniso = cvarSystem->Find("image_anisotropy");
	ASSERT_NE(aniso, nullptr);
	aniso->SetInteger(1);
	Click(windows.left + 200, windows.rowY[RowOf(videoOptionsImmediately, 16, "image_anisotropy")]);
	EXPECT_EQ(aniso->GetInteger(), 1);
}

TEST_F(ImGuiSettingsTest, TheMenuPausesTheGameOutsideMultiplayerAndAlwaysResumesIt) {
	cvarSystem->SetCVarBool("g_stoptime", false);
	zxMultiplayerSession game;
	session = &game;
	StartWith(controlOptions, 17);
	EXPECT_TRUE(cvarSystem->GetCVarBool("g_stoptime"));
	hooks::CloseWindow(Q8_ImGuiWin_Settings);
	EXPECT_FALSE(cvarSystem->GetCVarBool("g_stoptime"));

	game.multiplayer = true;
	hooks::OpenWindow(Q8_ImGuiWin_Settings);
	EXPECT_FALSE(cvarSystem->GetCVarBool("g_stoptime"));
	cvarSystem->SetCVarBool("g_stoptime", true);
	hooks::CloseWindow(Q8_ImGuiWin_Settings);
	EXPECT_FALSE(cvarSystem->GetCVarBool("g_stoptime"));
}

TEST_F(ImGuiSettingsTest, TheCommandOpensClosesWhenFocusedAndOtherwiseOnlyRaises) {
	imguiWindows = &windows;
	Start();
	const zxCmdArgs args;
	Com_Telvo3Settings_f(args);
	EXPECT_NE(hooks::GetOpenWindowsMask() & Q8_ImGuiWin_Settings, 0);
	SwapFrame();
	SwapFrame();
	// No ImGui window has the focus: the command brings the menu forward and keeps it.
	ImGui::FocusWindow(nullptr);
	Com_Telvo3Settings_f(args);
	EXPECT_NE(hooks::GetOpenWindowsMask() & Q8_ImGuiWin_Settings, 0);
	SwapFrame();
	ASSERT_TRUE(ImGui::IsWindowFocused(ImGuiFocusedFlags_AnyWindow));
	Com_Telvo3Settings_f(args);
	EXPECT_EQ(hooks::GetOpenWindowsMask() & Q8_ImGuiWin_Settings, 0);
}

TEST_F(ImGuiSettingsTest, TheImGuiSectionResetsTheScaleAndAppliesTheChosenTheme) {
	windows.otherOptions = true;
	cvarSystem->SetCVarFloat("imgui_scale", 1.0f);
	StartWith(nullptr, 0);
	Click(windows.resetX, windows.sectionTop);
	EXPECT_FLOAT_EQ(cvarSystem->GetCVarFloat("imgui_scale"), -1.0f);

	// "Userstyle" with no style file ever read: the Norv theme, as the user style starts.
	hooks::SetImGuiStyle(hooks::ImGui_Default);
	ASSERT_NE(ImGui::GetStyle().WindowRounding, 7.0f);
	SwapFrame();
	Pick(windows.sectionTop + 3 * windows.rowStep, 2);
	EXPECT_EQ(cvarSystem->GetCVarInteger("imgui_style"), 2);
	EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowRounding, 7.0f);
	EXPECT_FLOAT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, 0.14f);
}

} // namespace
