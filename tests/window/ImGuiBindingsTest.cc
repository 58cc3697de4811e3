// The settings menu's "Control Bindings" tab over a real OpenGL window on a private Xvfb: the
// row table from the player's entity definitions and the language table, the key names, and
// binding, rebinding and unbinding through the popups, with the engine's binding table as the
// oracle. The texts a user reads are taken from Dear ImGui's log of what it drew.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "framework/CVarSystem.h"
#include "framework/KeyInput.h"
#include "sys/ImGuiHooks.h"
#include "sys/ImGuiReplay.h"
#include "sys/KeyNames.h"
#include "sys/Telvo3SettingsMenu.h"
#include "sys/Telvo3SettingsMenuLocal.h"
#include "tests/support/ImGuiDrawnFrame.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "tests/support/TextEntityDefs.h"
#include "tests/window/ImGuiTestSupport.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/LangDict.h"
#include "zxlib/Lexer.h"

namespace {

namespace hooks = Q8::ImGuiHooks;
namespace ts = Telvo3Settings;

std::string ShippedDefs() {
	return ReadDisk(NORV_SOURCE_ROOT "base/def/player.def") + ReadDisk(NORV_SOURCE_ROOT "base/def/weapons.def");
}

// The recording host with a language table.
class LangCommon : public zxTestCommon {
public:
	zxLangDict dict;
	const zxLangDict *GetLanguageDict() override { return &dict; }
};

// The shipped language file's pairs.
void AddLanguageFile(zxLangDict &dict, const char *path) {
	const std::string text = ReadDisk(path);
	zxLexer src(text.c_str(), static_cast<int>(text.size()), path, LEXFL_NOSTRINGCONCAT);
	zxToken key, value;
	src.ExpectTokenString("{");
	while (src.ReadToken(&key) && key != "}") {
		src.ReadToken(&value);
		dict.AddKeyVal(key.c_str(), value.c_str());
	}
}

// The real settings menu, with everything Dear ImGui draws logged as text. Dear ImGui ends
// a log at the end of each window that is not a child and hands it on as clipboard text;
// the log starts again at each frame's start and around the menu.
class MenuWindows : public zxImGuiWindows {
public:
	std::string seen;
	ImGuiContext *hooked = nullptr;
	// Drawn instead of the menu when set; called after the menu when set.
	std::function<void()> instead;
	std::function<void()> after;
	void DrawSettingsMenu() override {
		ImGuiContext *context = ImGui::GetCurrentContext();
		if (context != hooked) {
			// Started again after each frame's start, before the overlays.
			hooked = context;
			ImGuiContextHook hook;
			hook.Type = ImGuiContextHookType_NewFramePost;
			hook.Callback = [](ImGuiContext *, ImGuiContextHook *h) { static_cast<MenuWindows *>(h->UserData)->Log(); };
			hook.UserData = this;
			ImGui::AddContextHook(context, &hook);
		}
		ImGuiIO &io = ImGui::GetIO();
		io.ClipboardUserData = this;
		io.SetClipboardTextFn = [](void *self, const char *text) { static_cast<MenuWindows *>(self)->seen += text; };
		Log();
		if (instead) {
			instead();
			return;
		}
		Com_DrawTelvo3SettingsMenu();
		Log();
		if (after) {
			after();
		}
	}
	void Log() {
		if (!ImGui::GetCurrentContext()->LogEnabled) {
			ImGui::LogToClipboard(0);
		}
	}
	void Harvest() {
		ImGuiContext *g = ImGui::GetCurrentContext();
		if (g != nullptr && g->LogEnabled) {
			ImGui::LogFinish();
		}
	}
	void OpenCloseSettingsMenu(bool open) override { Com_OpenCloseTelvo3SettingsMenu(open); }
	void DrawServerBrowser() override {}
	void DrawCreateServer() override {}
	void DrawPlayerSetup() override {}
	void OpenCloseServerBrowser(bool) override {}
	void DrawToolWindows() override {}
};

int RowOf(const char *command) {
	for (size_t i = 0; i < ts::bindingEntries.size(); i++) {
		if (ts::bindingEntries[i].command == command) {
			return static_cast<int>(i);
		}
	}
	return -1;
}

ts::BindingEntry &Row(const char *command) {
	const int row = RowOf(command);
	EXPECT_GE(row, 0) << command;
	return ts::bindingEntries[row < 0 ? 0 : row];
}

std::vector<int> Keys(const char *command) {
	std::vector<int> keys;
	for (const ts::BoundKey &bk : Row(command).bindings) {
		keys.push_back(bk.keyNum);
	}
	return keys;
}

std::string Binding(int key) {
	const char *b = zxKeyInput::GetBinding(key);
	return b != nullptr ? b : "";
}

class ImGuiBindings : public zxImGuiWindowTest {
protected:
	void SetUp() override {
		zxImGuiWindowTest::SetUp();
		for (int key = 0; key < MAX_KEYS; key++) {
			zxKeyInput::SetBinding(key, "");
		}
		zxKeyInput::ClearStates();
		cvarSystem->SetCVarInteger("imgui_numBindingColumns", 3);
		imguiWindows = &windows;
	}

	void TearDown() override {
		windows.Harvest();
		zxImGuiWindowTest::TearDown();
		for (int key = 0; key < MAX_KEYS; key++) {
			zxKeyInput::SetBinding(key, "");
		}
		zxKeyInput::ClearStates();
	}

	void OpenMenu() {
		Start();
		Com_Telvo3Settings_f(zxCmdArgs());
		Frames(3);
	}

	void Frames(int n) {
		for (int i = 0; i < n; i++) {
			SwapFrame();
		}
	}

	// A key as the engine sees it, held for one frame.
	void EngineKey(int key) {
		zxKeyInput::PreliminaryKeyEvent(key, true);
		SwapFrame();
		zxKeyInput::PreliminaryKeyEvent(key, false);
		Frames(2);
	}

	// A key as Dear ImGui sees it, pressed in one frame and released in the next.
	void ImGuiKey(SDL_Keycode key) {
		SDL_Event down = KeyEvent(SDL_KEYDOWN, key);
		hooks::ProcessEvent(&down);
		SwapFrame();
		SDL_Event up = KeyEvent(SDL_KEYUP, key);
		hooks::ProcessEvent(&up);
		Frames(2);
	}

	// Asks for a popup on the row's cell as the selection rules do.
	void Request(const char *command, int cell, ts::BindingEntrySelectionState state) {
		ts::selectedRow = RowOf(command);
		ts::bindingEntries[ts::selectedRow].selectedBinding = cell;
		ts::selectionState = state;
		Frames(2);
	}

	bool Saw(const std::string &text) {
		windows.Harvest();
		return windows.seen.find(text) != std::string::npos;
	}

	void Forget() {
		windows.Harvest();
		windows.seen.clear();
	}

	// The centre of a cell of the first table's row (0 the command cell).
	ImVec2 CellCentre(int tableRow, int column) {
		ImGuiWindow *child = nullptr;
		for (ImGuiWindow *w : ImGui::GetCurrentContext()->Windows) {
			if (strstr(w->Name, "/bindchild_") != nullptr) {
				child = w;
			}
		}
		EXPECT_NE(child, nullptr);
		ImGuiTable *table = child != nullptr ? ImGui::TableFindByID(ImHashStr("bindTab1", 0, child->ID)) : nullptr;
		EXPECT_NE(table, nullptr);
		if (table == nullptr) {
			return ImVec2(0, 0);
		}
		// The "Movement" table's seven rows are of one height.
		const float rowHeight = (table->OuterRect.Max.y - table->OuterRect.Min.y) / 7.0f;
		const ImGuiTableColumn &c = table->Columns[column];
		return ImVec2((c.MinX + c.MaxX) * 0.5f, table->OuterRect.Min.y + (tableRow + 0.5f) * rowHeight);
	}

	// A click with the left button where the pointer is.
	void Click() {
		Xdotool("mousedown 1");
		SwapFrame();
		Xdotool("mouseup 1");
		Frames(2);
	}

	bool DrawnInRed() {
		const ImVec4 red(1.0f, 0.17f, 0.17f, 0.58f * ImGui::GetStyle().Alpha);
		const ImU32 packed = ImGui::ColorConvertFloat4ToU32(red);
		const ImDrawData *data = ImGui::GetDrawData();
		for (int i = 0; data != nullptr && i < data->CmdListsCount; i++) {
			for (const ImDrawVert &v : data->CmdLists[i]->VtxBuffer) {
				if (v.col == packed) {
					return true;
				}
			}
		}
		return false;
	}

	MenuWindows windows;
	// The shipped player and weapons.
	TextEntityDefs defs{ ShippedDefs() };
};

TEST_F(ImGuiBindings, TheRowTableWithItsWeaponRowsAndLabels) {
	LangCommon lang;
	AddLanguageFile(lang.dict, NORV_SOURCE_ROOT "base/strings/english001.lang");
	// A translated label loses its trailing white space.
	lang.dict.AddKeyVal("#str_20218", "Springen  ");
	zxCommon *savedCommon = common;
	common = &lang;
	const std::string shipped = ShippedDefs();
	const struct {
		const char *what;
		std::string defs;
		std::vector<std::pair<std::string, std::string>> weapons;
	} cases[] = {
		{ "the shipped definitions: a language text, a plain name, a slot from the multiplayer player",
		  shipped,
		  { { "_impulse0", "Fists" }, { "_impulse1", "Pistol" }, { "_impulse2", "Shotgun" } } },
		{ "only the multiplayer player; a missing weapon, no name, a text the table lacks, an empty slot",
		  "entityDef player_dako_mp { \"def_weapon0\" \"w_gone\" \"def_weapon3\" \"w_plain\" \"def_weapon5\" \"w_str\" "
		  "\"def_weapon6\" \"\" \"def_weapon13\" \"w_last\" \"def_weapon14\" \"w_last\" }\n"
		  "entityDef w_plain { }\n"
		  "entityDef w_str { \"weaponname\" \"#str_99999\" }\n"
		  "entityDef w_last { \"weaponname\" \"Last One\" }\n",
		  { { "_impulse3", "w_plain" }, { "_impulse5", "w_str" }, { "_impulse13", "Last One" } } },
		{ "an empty slot of the player is read from the multiplayer one",
		  "entityDef player_dako { \"def_weapon1\" \"\" \"def_weapon2\" \"w_a\" }\n"
		  "entityDef player_dako_mp { \"def_weapon1\" \"w_b\" \"def_weapon2\" \"w_b\" }\n"
		  "entityDef w_a { \"weaponname\" \"A\" }\n"
		  "entityDef w_b { \"weaponname\" \"B\" }\n",
		  { { "_impulse1", "B" }, { "_impulse2", "A" } } },
		{ "no player at all", "", {} },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		TextEntityDefs defs(c.defs);
		ts::InitBindingEntries();
		const std::vector<ts::BindingEntry> &rows = ts::bindingEntries;
		const int weapons = static_cast<int>(c.weapons.size());
		ASSERT_EQ(rows.size(), 41u + weapons + 52u);
		EXPECT_EQ(ts::firstObscureEntryIndex, 41 + weapons);
		// Headings and a few rows around them, by position.
		const struct {
			int index;
			const char *command;
			const char *label;
		} fixed[] = {
			{ 0, "", "Movement" },
			{ 1, "_forward", "Forward" },
			{ 5, "_moveUp", "Springen" },
			{ 8, "", "Combat" },
			{ 15, "_impulse25", "Throw Glunt Grenade" },
			{ 16, "", "Look" },
			{ 23, "_zoom", "Zoom View" },
			{ 24, "", "Weapons" },
			{ 25 + weapons, "", "System" },
			{ 26 + weapons, "savegame quick", "Quick Save" },
			{ 29 + weapons, "", "MultiNorv" },
			{ 31 + weapons, "clientMessageMode 1", "Team Chat" },
			{ 37 + weapons, "_impulse19", "Score Board" },
			{ 38 + weapons, "", "Other" },
			{ 39 + weapons, "telvo3Settings", "Advanced settings menu" },
			{ 40 + weapons, "serverBrowser", "Server Browser" },
		};
		for (const auto &f : fixed) {
			EXPECT_STREQ(rows[f.index].command.c_str(), f.command) << f.index;
			EXPECT_STREQ(rows[f.index].displayName.c_str(), f.label) << f.index;
		}
		EXPECT_STREQ(rows[RowOf("_mlook")].description, "only really relevant if in_freeLook = 0");
		EXPECT_EQ(rows[RowOf("_forward")].description, nullptr);
		for (int i = 0; i < weapons; i++) {
			EXPECT_EQ(rows[25 + i].command.c_str(), c.weapons[i].first);
			EXPECT_EQ(rows[25 + i].displayName.c_str(), c.weapons[i].second);
		}
		// The obscure impulses: 0 to 63 but those with rows of their own above.
		std::string obscure;
		for (size_t i = ts::firstObscureEntryIndex; i < rows.size(); i++) {
			EXPECT_EQ(rows[i].command, rows[i].displayName);
			obscure += std::string(rows[i].command.c_str() + 8) + " ";
		}
		EXPECT_EQ(obscure, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 21 23 24 26 27 30 31 32 33 34 35 36 37 38 39 40 41 42 "
						   "43 44 45 46 47 48 49 50 51 52 53 55 56 57 58 59 60 61 62 63 ");
	}
	common = savedCommon;
}

TEST_F(ImGuiBindings, KeyNames) {
	// A layout of the test's own: the key of "A" types "q", the key of ";" an o umlaut.
	Sys_SetKeycodeQuery([](SDL_Scancode sc) -> SDL_Keycode {
		return sc == SDL_SCANCODE_A ? SDLK_q : (sc == SDL_SCANCODE_SEMICOLON ? 246 : 0);
	});
	const struct {
		int key;
		bool localized;
		const char *name;
	} cases[] = {
		{ 0, true, "<none>" },
		{ -5, false, "<none>" },
		{ 'a', false, "A" },
		{ 'z', true, "Z" },
		{ K_SC_A, false, "SC_A" },
		{ K_SC_A, true, "Q" },
		{ K_SC_SEMICOLON, true, "\xC3\x96" },
		{ K_SC_B, true, "SC_B" },
		{ K_SPACE, false, "SPACE" },
		{ K_MOUSE1, false, "MOUSE1" },
	};
	for (const auto &c : cases) {
		EXPECT_STREQ(ts::GetKeyName(c.key, c.localized), c.name) << c.key << " " << c.localized;
	}
	Sys_SetKeycodeQuery(nullptr);
}

TEST_F(ImGuiBindings, AKeyOfAnotherRowAsksNamingItAndMovesOnlyWhenConfirmed) {
	for (bool confirm : { false, true }) {
		SCOPED_TRACE(confirm);
		zxKeyInput::SetBinding('c', "_moveDown");
		zxKeyInput::SetBinding('v', "_moveDown");
		OpenMenu();
		ASSERT_EQ(Keys("_moveDown"), (std::vector<int>{ 'c', 'v' }));
		Request("_moveUp", ts::BIND_APPEND, ts::BESS_WantBind);
		EXPECT_TRUE(Saw("Press a key or button to bind to Jump"));
		EngineKey('c');
		EXPECT_EQ(ts::selectionState, ts::BESS_WantRebind);
		EXPECT_TRUE(Saw("Key 'C' is already bound to command Crouch !"));
		EXPECT_TRUE(Saw("Bind to Jump instead?"));
		ImGuiKey(confirm ? SDLK_RETURN : SDLK_ESCAPE);
		EXPECT_EQ(ts::selectionState, ts::BESS_Selected);
		EXPECT_EQ(Binding('c'), confirm ? "_moveUp" : "_moveDown");
		EXPECT_EQ(Keys("_moveDown"), confirm ? std::vector<int>{ 'v' } : (std::vector<int>{ 'c', 'v' }));
		EXPECT_EQ(Keys("_moveUp"), confirm ? std::vector<int>{ 'c' } : std::vector<int>{});
		EXPECT_EQ(ts::rebindKeyNum, -1);
		EXPECT_EQ(ts::rebindOtherEntry, nullptr);
		hooks::CloseWindow(Q8_ImGuiWin_Settings);
		GLimp_Shutdown();
	}
}

TEST_F(ImGuiBindings, AKeyOfACommandWithoutRowIsNotHandledByThisMenu) {
	zxKeyInput::SetBinding('x', "echo hi");
	OpenMenu();
	Request("_moveUp", ts::BIND_APPEND, ts::BESS_WantBind);
	EngineKey('x');
	EXPECT_EQ(ts::rebindOtherEntry, nullptr);
	EXPECT_TRUE(Saw("Key 'X' is already bound to command 'echo hi'"));
	EXPECT_TRUE(Saw("(not handled by this menu)!"));
	ImGuiKey(SDLK_RETURN);
	EXPECT_EQ(Binding('x'), "_moveUp");
	EXPECT_EQ(Keys("_moveUp"), std::vector<int>{ 'x' });
}

TEST_F(ImGuiBindings, MoreKeysThanColumnsMakeTheButtonRed) {
	const struct {
		int keys;
		bool red;
	} cases[] = { { 3, false }, { 4, true }, { 5, true } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.keys);
		for (int i = 0; i < c.keys; i++) {
			zxKeyInput::SetBinding('a' + i, "_moveUp");
		}
		OpenMenu();
		EXPECT_EQ(static_cast<int>(Keys("_moveUp").size()), c.keys);
		EXPECT_EQ(DrawnInRed(), c.red);
		hooks::CloseWindow(Q8_ImGuiWin_Settings);
		GLimp_Shutdown();
	}
}

TEST_F(ImGuiBindings, UnbindingTheLastColumnPullsTheNextKeyInOthersLeaveAGap) {
	const struct {
		int column;
		int unbound;
		std::vector<int> after;
	} cases[] = {
		{ 2, 'c', { 'a', 'b', 'd', 'e' } },
		{ 1, 'b', { 'a', -1, 'c', 'd', 'e' } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.column);
		for (int i = 0; i < 5; i++) {
			zxKeyInput::SetBinding('a' + i, "_moveUp");
		}
		OpenMenu();
		Request("_moveUp", c.column, ts::BESS_WantClear);
		EXPECT_TRUE(Saw(std::string("Unbind key '") + static_cast<char>(c.unbound - 32) + "' from command Jump ?"));
		ImGuiKey(SDLK_RETURN);
		EXPECT_EQ(ts::selectionState, ts::BESS_Selected);
		EXPECT_EQ(Binding(c.unbound), "");
		EXPECT_EQ(Keys("_moveUp"), c.after);
		for (int key : c.after) {
			if (key != -1) {
				EXPECT_EQ(Binding(key), "_moveUp");
			}
		}
		hooks::CloseWindow(Q8_ImGuiWin_Settings);
		GLimp_Shutdown();
	}
}

TEST_F(ImGuiBindings, EnterOnAFullRowsCommandCellInsertsAtTheLastColumn) {
	if (!HaveXdotool()) {
		GTEST_SKIP() << "no xdotool";
	}
	for (int i = 0; i < 3; i++) {
		zxKeyInput::SetBinding('a' + i, "_moveUp");
	}
	OpenMenu();
	const ImVec2 cell = CellCentre(4, 0);
	MovePointer(cell.x, cell.y);
	SwapFrame();
	Click();
	ASSERT_EQ(ts::selectedRow, RowOf("_moveUp"));
	EXPECT_EQ(Row("_moveUp").selectedBinding, ts::BIND_ALL);
	ImGuiKey(SDLK_RETURN);
	ASSERT_EQ(ts::selectionState, ts::BESS_WantBind);
	EngineKey('z');
	EXPECT_EQ(Keys("_moveUp"), (std::vector<int>{ 'a', 'b', 'z', 'c' }));
	EXPECT_EQ(Binding('z'), "_moveUp");
	EXPECT_EQ(Binding('c'), "_moveUp");
}

TEST_F(ImGuiBindings, EscapeAndTheStartButtonAreNeverBoundNorListed) {
	for (int key : { static_cast<int>(K_ESCAPE), static_cast<int>(K_JOY_BTN_START) }) {
		SCOPED_TRACE(key);
		zxKeyInput::SetBinding(key, "_moveUp");
		OpenMenu();
		EXPECT_TRUE(Keys("_moveUp").empty());
		ts::UpdateKeyBindingsInEntries();
		EXPECT_TRUE(Keys("_moveUp").empty());
		zxKeyInput::SetBinding(key, "");
		Request("_moveDown", ts::BIND_APPEND, ts::BESS_WantBind);
		ASSERT_EQ(ts::selectionState, ts::BESS_WantBind);
		EXPECT_NE(DrawnWindow("Bind key"), nullptr);
		EngineKey(key);
		EXPECT_EQ(DrawnWindow("Bind key"), nullptr);
		EXPECT_EQ(ts::selectedRow, RowOf("_moveDown"));
		// Held, it cancels the popup.
		EXPECT_EQ(ts::selectionState, ts::BESS_Selected);
		EXPECT_EQ(Binding(key), "");
		EXPECT_TRUE(Keys("_moveDown").empty());
		hooks::CloseWindow(Q8_ImGuiWin_Settings);
		GLimp_Shutdown();
	}
}

TEST_F(ImGuiBindings, MouseButtonOneBindsOnlyInTheClickField) {
	OpenMenu();
	Request("_attack", ts::BIND_APPEND, ts::BESS_WantBind);
	ImGuiWindow *popup = DrawnWindow("Bind key");
	ASSERT_NE(popup, nullptr);
	const ImGuiStyle &style = ImGui::GetStyle();
	const float line = ImGui::GetTextLineHeightWithSpacing();
	const float fieldTop = popup->Pos.y + popup->TitleBarHeight() + style.WindowPadding.y + 2.0f * line;
	// On the popup's first text line, then in the middle of the field.
	const struct {
		float y;
		bool binds;
	} cases[] = {
		{ fieldTop - 1.5f * line, false },
		{ fieldTop + 2.0f * line, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.binds);
		MovePointer(popup->Pos.x + popup->Size.x * 0.5f, c.y);
		Frames(2);
		EngineKey(K_MOUSE1);
		EXPECT_EQ(Binding(K_MOUSE1), c.binds ? "_attack" : "");
		EXPECT_EQ(ts::selectionState, c.binds ? ts::BESS_Selected : ts::BESS_WantBind);
	}
	EXPECT_EQ(Keys("_attack"), std::vector<int>{ K_MOUSE1 });
}

TEST_F(ImGuiBindings, RefusalsShowTheWarningOverlay) {
	if (!HaveXdotool()) {
		GTEST_SKIP() << "no xdotool";
	}
	zxKeyInput::SetBinding('j', "_moveUp");
	OpenMenu();
	// A key of this very row.
	Request("_moveUp", ts::BIND_APPEND, ts::BESS_WantBind);
	Forget();
	EngineKey('j');
	EXPECT_EQ(ts::selectionState, ts::BESS_Selected);
	EXPECT_TRUE(Saw("Key 'J' is already bound to this command (Jump)!"));
	EXPECT_EQ(Keys("_moveUp"), std::vector<int>{ 'j' });
	// Unbinding nothing: the command cell of a row without keys, an empty key cell. The
	// pointer stays where it clicked, so the overlay stays.
	const struct {
		int tableRow;
		int column;
		const char *text;
	} cases[] = {
		{ 5, 0, "No keys are bound to this command, so there's nothing to unbind" },
		{ 4, 2, "No bound key selected for unbind" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		const ImVec2 cell = CellCentre(c.tableRow, c.column);
		MovePointer(cell.x, cell.y);
		SwapFrame();
		Click();
		ASSERT_EQ(ts::selectionState, ts::BESS_Selected);
		Forget();
		ImGuiKey(SDLK_DELETE);
		EXPECT_TRUE(Saw(c.text));
		EXPECT_EQ(ts::selectionState, ts::BESS_Selected);
	}
	EXPECT_EQ(Binding('j'), "_moveUp");
	// A clear request for a cell without a key opens nothing.
	Request("_moveUp", 2, ts::BESS_WantClear);
	EXPECT_EQ(ts::selectionState, ts::BESS_Selected);
	EXPECT_EQ(DrawnWindow("Unbind key"), nullptr);
}

TEST_F(ImGuiBindings, APopupPendingWhenTheMenuClosesLeavesNothingOfTheOldRows) {
	zxKeyInput::SetBinding('c', "_moveDown");
	OpenMenu();
	Request("_moveUp", ts::BIND_APPEND, ts::BESS_WantBind);
	ASSERT_NE(DrawnWindow("Bind key"), nullptr);
	EngineKey('c');
	ASSERT_EQ(ts::selectionState, ts::BESS_WantRebind);
	ASSERT_NE(ts::rebindOtherEntry, nullptr);
	// Closed by the command while the rebind popup waits, and opened again.
	Com_Telvo3Settings_f(zxCmdArgs());
	ASSERT_EQ(hooks::GetOpenWindowsMask() & Q8_ImGuiWin_Settings, 0);
	Frames(2);
	Com_Telvo3Settings_f(zxCmdArgs());
	Frames(3);
	EXPECT_EQ(ts::selectedRow, -1);
	EXPECT_EQ(ts::selectionState, ts::BESS_NotSelected);
	EXPECT_FALSE(ts::popupOpened);
	EXPECT_EQ(ts::rebindKeyNum, -1);
	EXPECT_EQ(ts::rebindOtherEntry, nullptr);
	EXPECT_EQ(DrawnWindow("Confirm rebinding key"), nullptr);
	EXPECT_EQ(Binding('c'), "_moveDown");
	// The bind popup too, and the key capture it started ends.
	Request("_moveUp", ts::BIND_APPEND, ts::BESS_WantBind);
	ASSERT_NE(DrawnWindow("Bind key"), nullptr);
	Com_Telvo3Settings_f(zxCmdArgs());
	Frames(2);
	Com_Telvo3Settings_f(zxCmdArgs());
	Frames(3);
	EXPECT_EQ(ts::selectionState, ts::BESS_NotSelected);
	EXPECT_NE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard, 0);
	// Binding works as before on the new rows.
	Request("_moveUp", ts::BIND_APPEND, ts::BESS_WantBind);
	EngineKey('u');
	EXPECT_EQ(Binding('u'), "_moveUp");
	EXPECT_EQ(Keys("_moveUp"), std::vector<int>{ 'u' });
}

TEST_F(ImGuiBindings, ARowsItemsHaveTheIdentifiersTheirLabelsGive) {
	if (!HaveXdotool()) {
		GTEST_SKIP() << "no xdotool";
	}
	zxKeyInput::SetBinding('w', "_forward");
	OpenMenu();
	ImGuiWindow *child = nullptr;
	for (ImGuiWindow *w : ImGui::GetCurrentContext()->Windows) {
		if (strstr(w->Name, "/bindchild_") != nullptr) {
			child = w;
		}
	}
	ASSERT_NE(child, nullptr);
	const ImGuiID table = ImHashStr("bindTab1", 0, child->ID);
	const ImGuiID row = ImHashStr("_forward", 0, table);
	// The command cell, the bound key's cell and a free one: what Dear ImGui's GetID gives for
	// their labels under the row's PushID is what the pointer finds.
	const struct {
		int column;
		const char *label;
	} cases[] = { { 0, "##cmd" }, { 1, "W###0" }, { 2, "###1" } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.label);
		const ImVec2 at = CellCentre(0, c.column);
		MovePointer(at.x, at.y);
		Frames(3);
		EXPECT_EQ(ImGui::GetCurrentContext()->HoveredId, ImHashStr(c.label, 0, row));
	}
}

// What a draw adds to the window's draw list, its places from the first vertex's and its
// indexes from the first vertex's.
struct Drawn {
	std::vector<ImDrawVert> vtx;
	std::vector<int> idx;
};

Drawn DrawnBy(const std::function<void()> &draw) {
	ImDrawList *list = ImGui::GetWindowDrawList();
	const int vtx0 = list->VtxBuffer.Size;
	const int idx0 = list->IdxBuffer.Size;
	const unsigned int base = list->_VtxCurrentIdx;
	draw();
	Drawn d;
	d.vtx.assign(list->VtxBuffer.begin() + vtx0, list->VtxBuffer.end());
	for (int i = idx0; i < list->IdxBuffer.Size; i++) {
		d.idx.push_back(static_cast<int>(list->IdxBuffer[i]) - static_cast<int>(base));
	}
	return d;
}

void ExpectSameDrawing(const Drawn &want, const Drawn &got, const ImVec2 &offset) {
	ASSERT_EQ(got.vtx.size(), want.vtx.size());
	EXPECT_EQ(got.idx, want.idx);
	for (size_t i = 0; i < want.vtx.size(); i++) {
		EXPECT_NEAR(got.vtx[i].pos.x - offset.x, want.vtx[i].pos.x, 1e-3f) << i;
		EXPECT_NEAR(got.vtx[i].pos.y - offset.y, want.vtx[i].pos.y, 1e-3f) << i;
		EXPECT_EQ(got.vtx[i].uv.x, want.vtx[i].uv.x) << i;
		EXPECT_EQ(got.vtx[i].uv.y, want.vtx[i].uv.y) << i;
		EXPECT_EQ(got.vtx[i].col, want.vtx[i].col) << i;
	}
}

TEST_F(ImGuiBindings, TheShowAllButtonAndTheRowLabelsDrawWhatDearImGuiDraws) {
	OpenMenu();
	const ImVec4 red[3] = { ImVec4(1.0f, 0.17f, 0.17f, 0.58f), ImVec4(1.0f, 0.17f, 0.17f, 1.0f),
							ImVec4(1.0f, 0.37f, 0.37f, 1.0f) };
	const ImGuiStyle &style = ImGui::GetStyle();
	const ImVec4 plain[3] = { style.Colors[ImGuiCol_Button], style.Colors[ImGuiCol_ButtonHovered],
							  style.Colors[ImGuiCol_ButtonActive] };
	// The theme's rounding and border, then each of rounding, border, colours and the fraction
	// of a pixel of the place changed alone; each shape drawn twice, the second time from
	// what the first traced.
	const float r = style.FrameRounding;
	const float b = style.FrameBorderSize;
	const struct {
		float rounding;
		float border;
		const ImVec4 *colours;
		float x;
	} cases[] = {
		{ r, b, red, 20.0f },
		{ r, b, plain, 20.0f },
		{ 0.0f, b, red, 20.0f },
		{ r, 0.0f, red, 20.0f },
		{ r, b, red, 20.75f },
		{ 7.5f, 2.0f, plain, 20.25f },
	};
	int checked = 0;
	windows.instead = [&] {
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2(600, 460));
		ImGui::Begin("buttons", nullptr, ImGuiWindowFlags_NoSavedSettings);
		for (const auto &c : cases) {
			SCOPED_TRACE(c.rounding);
			ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, c.rounding);
			ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, c.border);
			ImGui::PushID(&c);
			const float y = ImGui::GetCursorScreenPos().y;
			ImGui::SetCursorScreenPos(ImVec2(c.x, y));
			const Drawn want = DrawnBy([&] {
				ImGui::PushStyleColor(ImGuiCol_Button, c.colours[0]);
				ImGui::PushStyleColor(ImGuiCol_ButtonHovered, c.colours[1]);
				ImGui::PushStyleColor(ImGuiCol_ButtonActive, c.colours[2]);
				ImGui::Button("++");
				ImGui::PopStyleColor(3);
			});
			for (float dx : { 100.0f, 200.0f }) {
				ImGui::SameLine();
				ImGui::SetCursorScreenPos(ImVec2(c.x + dx, y));
				ExpectSameDrawing(want, DrawnBy([&] { ts::ShowAllButton(c.colours); }), ImVec2(dx, 0.0f));
			}
			ImGui::PopID();
			ImGui::PopStyleVar(2);
			checked++;
		}
		// A row's label in the frame's text line, as the row draws it, and in another font
		// size: the same glyphs, item and layout as Dear ImGui's text.
		const int row = RowOf("_impulse25");
		const char *label = ts::bindingEntries[row].displayName.c_str();
		for (float scale : { 1.0f, 1.5f }) {
			SCOPED_TRACE(scale);
			ImGui::SetWindowFontScale(scale);
			ImGui::AlignTextToFramePadding();
			const ImVec2 start(20.5f, ImGui::GetCursorScreenPos().y);
			ImGui::SetCursorScreenPos(start);
			const Drawn want = DrawnBy([&] { ImGui::TextUnformatted(label); });
			const ImVec2 wantMax = ImGui::GetItemRectMax();
			const ImVec2 wantNext = ImGui::GetCursorScreenPos();
			ImGui::SameLine();
			ImGui::SetCursorScreenPos(ImVec2(start.x + 300.0f, start.y));
			ExpectSameDrawing(want, DrawnBy([&] { ts::RowLabel(row, label); }), ImVec2(300.0f, 0.0f));
			EXPECT_EQ(ImGui::GetItemRectMax().x, wantMax.x + 300.0f);
			EXPECT_EQ(ImGui::GetItemRectMax().y, wantMax.y);
			EXPECT_EQ(ImGui::GetCursorScreenPos().y, wantNext.y);
			checked++;
		}
		ImGui::SetWindowFontScale(1.0f);
		ImGui::End();
	};
	Forget();
	Frames(2);
	windows.instead = nullptr;
	EXPECT_EQ(checked, 2 * (6 + 2));
	// The log has each button's and label's text as Dear ImGui gives them.
	windows.Harvest();
	const auto count = [&](const std::string &text) {
		int n = 0;
		for (size_t at = windows.seen.find(text); at != std::string::npos; at = windows.seen.find(text, at + 1)) {
			n++;
		}
		return n;
	};
	EXPECT_EQ(count("[ ++ ]"), 3 * 2 * 6);
	EXPECT_EQ(count("Throw Glunt Grenade"), 2 * 2 * 2);
}

// What an item left in the last frame: its drawing, its place, the cursor after it and how
// it took the pointer.
struct ItemSeen {
	Drawn drawn;
	ImVec2 min, max, cursor;
	bool hovered = false;
	bool active = false;

	// The last item's, the cursor where it is now.
	void Record() {
		min = ImGui::GetItemRectMin();
		max = ImGui::GetItemRectMax();
		hovered = ImGui::IsItemHovered();
		active = ImGui::IsItemActive();
		cursor = ImGui::GetCursorScreenPos();
	}
};

void ExpectSameItem(const ItemSeen &want, const ItemSeen &got) {
	ExpectSameDrawing(want.drawn, got.drawn, ImVec2(0.0f, 0.0f));
	EXPECT_EQ(got.min.x, want.min.x);
	EXPECT_EQ(got.min.y, want.min.y);
	EXPECT_EQ(got.max.x, want.max.x);
	EXPECT_EQ(got.max.y, want.max.y);
	EXPECT_EQ(got.cursor.x, want.cursor.x);
	EXPECT_EQ(got.cursor.y, want.cursor.y);
	EXPECT_EQ(got.hovered, want.hovered);
	EXPECT_EQ(got.active, want.active);
}

// What a selectable in a table cell left in the last frame, with the layout after it.
struct CellSeen : ItemSeen {
	ImVec2 cursorMax;
	ImGuiItemStatusFlags status = 0;
	int presses = 0;
};

TEST_F(ImGuiBindings, TheCellSelectableIsDearImGuisSelectableInATableCell) {
	if (!HaveXdotool()) {
		GTEST_SKIP() << "no xdotool";
	}
	OpenMenu();
	enum Pointer { Away, Over, Held, Nav, Overlapped };
	const struct {
		const char *label;
		bool selected;
		int flags;
		float align;
		Pointer pointer;
	} cases[] = {
		{ "Space###0", false, ImGuiSelectableFlags_None, 0.5f, Away },
		{ "Space###0", false, ImGuiSelectableFlags_None, 0.5f, Over },
		{ "Space###0", false, ImGuiSelectableFlags_None, 0.5f, Held },
		{ "Space###0", true, ImGuiSelectableFlags_None, 0.5f, Away },
		{ "Space###0", true, ImGuiSelectableFlags_None, 0.5f, Held },
		{ "Space###0", false, ImGuiSelectableFlags_None, 0.5f, Nav },
		{ "Space###0", false, ImGuiSelectableFlags_None, 0.0f, Over },
		// Wider than its cell: the text is clipped to the box.
		{ "A key name far wider than the cell###1", false, ImGuiSelectableFlags_None, 0.5f, Over },
		{ "###2", false, ImGuiSelectableFlags_None, 0.5f, Over },
		{ "###2", false, ImGuiSelectableFlags_None, 0.5f, Held },
		{ "##cmd", false, ImGuiSelectableFlags_AllowItemOverlap, 0.5f, Held },
		{ "##cmd", false, ImGuiSelectableFlags_AllowItemOverlap, 0.5f, Overlapped },
		{ "##cmd", true, ImGuiSelectableFlags_AllowItemOverlap, 0.5f, Nav },
	};
	int pass = 0; // 0 Dear ImGui's, 1 ours
	size_t at = 0;
	CellSeen seen;
	windows.instead = [&] {
		const auto &c = cases[at];
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2(600, 300));
		ImGui::Begin("cells", nullptr, ImGuiWindowFlags_NoSavedSettings);
		ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(c.align, 0.0f));
		if (ImGui::BeginTable("cellTable", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
			ImGui::TableSetupColumn("Command", ImGuiTableColumnFlags_WidthFixed, 150.0f);
			ImGui::TableSetupColumn("binding0");
			ImGui::TableSetupColumn("binding1");
			ImGui::TableNextRow(ImGuiTableRowFlags_None, ImGui::GetFrameHeightWithSpacing());
			const bool command = (c.flags & ImGuiSelectableFlags_AllowItemOverlap) != 0;
			ImGui::TableSetColumnIndex(command ? 0 : 1);
			if (command) {
				ImGui::AlignTextToFramePadding();
			}
			ImGuiWindow *window = ImGui::GetCurrentWindow();
			if (c.pointer == Nav) {
				GImGui->NavId = window->GetID(c.label);
				GImGui->NavDisableHighlight = false;
			}
			bool pressed = false;
			seen.drawn = DrawnBy([&] {
				pressed = pass == 0 ? ImGui::Selectable(c.label, c.selected, c.flags)
									: ts::CellSelectable(c.label, c.selected, c.flags);
			});
			seen.presses += pressed ? 1 : 0;
			seen.Record();
			seen.status = GImGui->LastItemData.StatusFlags;
			seen.cursorMax = window->DC.CursorMaxPos;
			if (c.pointer == Overlapped) {
				ImGui::SameLine();
				// A button over the box's middle, where the pointer is.
				ImGui::SetCursorScreenPos(ImVec2((seen.min.x + seen.max.x) * 0.5f - 10.0f, seen.min.y));
				ImGui::SmallButton("over");
			}
			ImGui::TableSetColumnIndex(2);
			ImGui::TextUnformatted("next");
			ImGui::EndTable();
		}
		ImGui::PopStyleVar();
		ImGui::End();
	};
	const auto run = [&](size_t i, int which) {
		at = i;
		pass = which;
		MovePointer(630.0f, 470.0f);
		Frames(3);
		const ImVec2 centre((seen.min.x + seen.max.x) * 0.5f, (seen.min.y + seen.max.y) * 0.5f);
		seen.presses = 0;
		if (cases[i].pointer == Over || cases[i].pointer == Held || cases[i].pointer == Overlapped) {
			MovePointer(centre.x, centre.y);
			Frames(3);
		}
		if (cases[i].pointer != Held) {
			return seen;
		}
		Xdotool("mousedown 1");
		Frames(2);
		CellSeen held = seen;
		Xdotool("mouseup 1");
		Frames(2);
		held.presses = seen.presses;
		return held;
	};
	for (size_t i = 0; i < IM_ARRAYSIZE(cases); i++) {
		SCOPED_TRACE(testing::Message() << cases[i].label << " pointer " << cases[i].pointer << " selected "
										<< cases[i].selected << " align " << cases[i].align);
		const CellSeen want = run(i, 0);
		const CellSeen got = run(i, 1);
		// The pointer did what each case is for: the box lit when hovered, held, selected or
		// navigated to, and a click pressed it.
		bool lit = false;
		for (const ImDrawVert &v : want.drawn.vtx) {
			for (ImGuiCol col : { ImGuiCol_Header, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive, ImGuiCol_NavHighlight }) {
				lit = lit || v.col == ImGui::GetColorU32(col);
			}
		}
		EXPECT_EQ(lit, cases[i].selected || cases[i].pointer == Over || cases[i].pointer == Held ||
						   cases[i].pointer == Nav);
		ExpectSameItem(want, got);
		EXPECT_EQ(got.cursorMax.x, want.cursorMax.x);
		EXPECT_EQ(got.cursorMax.y, want.cursorMax.y);
		EXPECT_EQ(got.status, want.status);
		EXPECT_EQ(got.presses, want.presses);
		// Under the button the box still reports the pointer, but does not light.
		EXPECT_EQ(want.hovered, cases[i].pointer == Over || cases[i].pointer == Held || cases[i].pointer == Overlapped);
		EXPECT_EQ(want.presses, cases[i].pointer == Held ? 1 : 0);
	}
	windows.instead = nullptr;
}

// What the settings window's tab bar left in the last frame: its drawing, its tabs' places,
// answers and states, and the layout after it.
struct TabsSeen {
	Drawn drawn;
	ImVec2 min[5], max[5];
	bool open[5] = {};
	bool hovered[5] = {};
	ImGuiItemStatusFlags status[5] = {};
	ImVec2 cursor;
};

TEST_F(ImGuiBindings, TheSettingsTabsAreDearImGuisTabs) {
	if (!HaveXdotool()) {
		GTEST_SKIP() << "no xdotool";
	}
	OpenMenu();
	static const char *const labels[5] = { "Control Bindings", "Control Options", "Video Options", "Audio Options",
										   "Game Options" };
	ImGuiStyle light;
	ImGui::StyleColorsLight(&light);
	const float r = ImGui::GetStyle().TabRounding;
	const float b = ImGui::GetStyle().TabBorderSize;
	enum Pointer { Away, Over, Held, Clicked, Nav };
	const struct {
		Pointer pointer;
		int tab;
		float rounding;
		float border;
		// 0 the theme's colours, 1 the light theme's, 2 only its text colour.
		int colours;
		float scale;
		float width;
	} cases[] = {
		{ Away, 0, r, b, 0, 1.0f, 1000.0f },
		{ Over, 2, r, b, 0, 1.0f, 1000.0f },
		{ Held, 3, r, b, 0, 1.0f, 1000.0f },
		{ Clicked, 3, r, b, 0, 1.0f, 1000.0f },
		{ Nav, 1, r, b, 0, 1.0f, 1000.0f },
		{ Away, 0, r + 4.0f, b, 0, 1.0f, 1000.0f },
		{ Away, 0, r, b + 1.0f, 0, 1.0f, 1000.0f },
		{ Clicked, 1, 0.0f, 0.0f, 0, 1.0f, 1000.0f },
		{ Over, 1, r, b, 1, 1.0f, 1000.0f },
		{ Away, 0, r, b, 2, 1.0f, 1000.0f },
		{ Clicked, 2, r, b, 0, 1.5f, 1400.0f },
		// Narrower than the labels: the tabs shrink and their labels end in an ellipsis.
		{ Over, 4, r, b, 0, 1.0f, 300.0f },
	};
	int pass = 0; // 0 Dear ImGui's, 1 ours
	int run = 0;
	size_t at = 0;
	// The case's look, taken after some frames in the theme's.
	bool styled = false;
	TabsSeen seen;
	windows.instead = [&] {
		const auto &c0 = cases[at];
		const auto c = styled ? c0 : cases[0];
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2(c.width, 200));
		const int colours = c.colours == 1 ? ImGuiCol_COUNT : (c.colours == 2 ? 1 : 0);
		for (int i = 0; i < colours; i++) {
			ImGui::PushStyleColor(i, light.Colors[i]);
		}
		ImGui::PushStyleVar(ImGuiStyleVar_TabRounding, c.rounding);
		ImGuiStyle &style = ImGui::GetStyle();
		const float borderSize = style.TabBorderSize;
		style.TabBorderSize = c.border;
		ImGui::Begin("tabs", nullptr, ImGuiWindowFlags_NoSavedSettings);
		ImGui::SetWindowFontScale(c.scale);
		ImGuiWindow *window = ImGui::GetCurrentWindow();
		// A tab bar of its own for each run: each starts as the settings window's does.
		ImGui::PushID(run);
		seen.drawn = DrawnBy([&] {
			if (!ImGui::BeginTabBar("SettingsTabBar")) {
				return;
			}
			if (c0.pointer == Nav) {
				GImGui->NavId = window->GetID(labels[c0.tab]);
				GImGui->NavDisableHighlight = false;
			}
			for (int t = 0; t < 5; t++) {
				seen.open[t] = pass == 0 ? ImGui::BeginTabItem(labels[t]) : ts::SettingsTabItem(labels[t]);
				seen.min[t] = ImGui::GetItemRectMin();
				seen.max[t] = ImGui::GetItemRectMax();
				seen.hovered[t] = ImGui::IsItemHovered();
				seen.status[t] = GImGui->LastItemData.StatusFlags;
				if (seen.open[t]) {
					ImGui::TextUnformatted(labels[t]);
					ImGui::EndTabItem();
				}
			}
			ImGui::EndTabBar();
		});
		seen.cursor = ImGui::GetCursorScreenPos();
		ImGui::PopID();
		ImGui::End();
		style.TabBorderSize = borderSize;
		ImGui::PopStyleVar();
		ImGui::PopStyleColor(colours);
	};
	const auto runCase = [&](size_t i, int which) {
		at = i;
		pass = which;
		run++;
		MovePointer(630.0f, 470.0f);
		styled = false;
		Frames(3);
		styled = true;
		Frames(3);
		const int t = cases[i].tab;
		const ImVec2 centre((seen.min[t].x + seen.max[t].x) * 0.5f, (seen.min[t].y + seen.max[t].y) * 0.5f);
		if (cases[i].pointer == Over || cases[i].pointer == Held || cases[i].pointer == Clicked) {
			MovePointer(centre.x, centre.y);
			Frames(3);
		}
		if (cases[i].pointer == Held || cases[i].pointer == Clicked) {
			Xdotool("mousedown 1");
			Frames(2);
		}
		const TabsSeen held = seen;
		if (cases[i].pointer == Held || cases[i].pointer == Clicked) {
			Xdotool("mouseup 1");
			Frames(2);
		}
		if (cases[i].pointer == Clicked) {
			// The selection stays when the pointer goes.
			MovePointer(630.0f, 470.0f);
			Frames(3);
		}
		return cases[i].pointer == Held ? held : seen;
	};
	for (size_t i = 0; i < IM_ARRAYSIZE(cases); i++) {
		const auto &c = cases[i];
		SCOPED_TRACE(testing::Message() << "case " << i << " pointer " << c.pointer << " tab " << c.tab);
		const TabsSeen want = runCase(i, 0);
		const TabsSeen got = runCase(i, 1);
		ExpectSameDrawing(want.drawn, got.drawn, ImVec2(0.0f, 0.0f));
		for (int t = 0; t < 5; t++) {
			SCOPED_TRACE(labels[t]);
			EXPECT_EQ(got.min[t].x, want.min[t].x);
			EXPECT_EQ(got.min[t].y, want.min[t].y);
			EXPECT_EQ(got.max[t].x, want.max[t].x);
			EXPECT_EQ(got.max[t].y, want.max[t].y);
			EXPECT_EQ(got.open[t], want.open[t]);
			EXPECT_EQ(got.hovered[t], want.hovered[t]);
			EXPECT_EQ(got.status[t], want.status[t]);
		}
		EXPECT_EQ(got.cursor.x, want.cursor.x);
		EXPECT_EQ(got.cursor.y, want.cursor.y);
		// The pointer did what each case is for: over the tab, held on it, or the tab chosen.
		EXPECT_EQ(want.hovered[c.tab], c.pointer == Over || c.pointer == Held);
		EXPECT_EQ(want.open[c.tab], c.tab == 0 || c.pointer == Held || c.pointer == Clicked);
		bool navLit = false;
		for (const ImDrawVert &v : want.drawn.vtx) {
			navLit = navLit || v.col == ImGui::GetColorU32(ImGuiCol_NavHighlight);
		}
		EXPECT_EQ(navLit, c.pointer == Nav);
	}
	windows.instead = nullptr;
}

// What the column-count input left in the last frame, with its value.
struct InputSeen : ItemSeen {
	int value = 0;
	int changes = 0;
};

TEST_F(ImGuiBindings, TheColumnCountInputIsDearImGuisInputInt) {
	if (!HaveXdotool()) {
		GTEST_SKIP() << "no xdotool";
	}
	OpenMenu();
	const float r = ImGui::GetStyle().FrameRounding;
	enum Pointer { Away, OverMinus, HeldPlus, ClickMinus, ClickPlus, OverField };
	const struct {
		Pointer pointer;
		float rounding;
		float scale;
	} cases[] = {
		{ Away, r, 1.0f },	   { OverMinus, r, 1.0f }, { HeldPlus, r, 1.0f },	{ ClickMinus, r, 1.0f },
		{ ClickPlus, r, 1.0f }, { OverField, r, 1.0f }, { ClickPlus, 6.0f, 1.0f }, { ClickMinus, r, 1.5f },
	};
	static const char label[] = "Number of Binding columns to show";
	int pass = 0; // 0 Dear ImGui's, 1 ours
	size_t at = 0;
	int value = 3;
	InputSeen seen;
	windows.instead = [&] {
		const auto &c = cases[at];
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2(600, 200));
		ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, c.rounding);
		ImGui::Begin("input", nullptr, ImGuiWindowFlags_NoSavedSettings);
		ImGui::SetWindowFontScale(c.scale);
		ImGui::SetNextItemWidth(140.0f * c.scale);
		bool changed = false;
		seen.drawn = DrawnBy([&] {
			changed = pass == 0 ? ImGui::InputInt(label, &value, 1) : ts::StepInputInt(label, &value);
		});
		seen.changes += changed ? 1 : 0;
		seen.value = value;
		seen.Record();
		ImGui::End();
		ImGui::PopStyleVar();
	};
	const auto run = [&](size_t i, int which) {
		at = i;
		pass = which;
		value = 3;
		MovePointer(630.0f, 470.0f);
		Frames(3);
		seen.changes = 0;
		const ImGuiStyle &style = ImGui::GetStyle();
		const float button = seen.max.y - seen.min.y;
		const float minusX = seen.min.x + 140.0f * cases[i].scale - 1.5f * button - style.ItemInnerSpacing.x;
		const float y = (seen.min.y + seen.max.y) * 0.5f;
		const Pointer p = cases[i].pointer;
		if (p == Away) {
			return seen;
		}
		const float x = p == OverField ? seen.min.x + 10.0f
									   : (p == OverMinus || p == ClickMinus ? minusX : minusX + button + style.ItemInnerSpacing.x);
		MovePointer(x, y);
		Frames(3);
		if (p == OverMinus || p == OverField) {
			return seen;
		}
		Xdotool("mousedown 1");
		Frames(2);
		InputSeen held = seen;
		Xdotool("mouseup 1");
		Frames(2);
		held.changes = seen.changes;
		held.value = seen.value;
		return p == HeldPlus ? held : seen;
	};
	for (size_t i = 0; i < IM_ARRAYSIZE(cases); i++) {
		SCOPED_TRACE(testing::Message() << "case " << i);
		const InputSeen want = run(i, 0);
		const InputSeen got = run(i, 1);
		ExpectSameItem(want, got);
		EXPECT_EQ(got.value, want.value);
		EXPECT_EQ(got.changes, want.changes);
		// The pointer did what each case is for: a click steps the value once.
		const Pointer p = cases[i].pointer;
		EXPECT_EQ(want.value, p == ClickMinus ? 2 : (p == ClickPlus || p == HeldPlus ? 4 : 3));
		EXPECT_EQ(want.hovered, p != Away);
	}
	windows.instead = nullptr;
}

// The tables of the tab drawn in the last frame, by name, with their tops in the region's
// content.
std::map<std::string, float> DrawnTables(ImGuiWindow *child) {
	std::map<std::string, float> tops;
	for (const char *name : { "bindTab1", "bindTab2", "bindTab3", "bindTab4", "bindTab5", "bindTab6",
							  "bindTab7", "bindTab8", "bindTabObsc" }) {
		const ImGuiTable *table = ImGui::TableFindByID(ImHashStr(name, 0, child->ID));
		if (table != nullptr && table->LastFrameActive == ImGui::GetFrameCount()) {
			tops[name] = table->OuterRect.Min.y - child->Pos.y + child->Scroll.y;
		}
	}
	return tops;
}

TEST_F(ImGuiBindings, TablesAwayFromTheViewKeepTheirPlaces) {
	OpenMenu();
	ImGuiWindow *child = Child("bindchild");
	ASSERT_NE(child, nullptr);
	// The obscure impulses shown too; opened again, the menu lays every table out.
	child->StateStorage.SetInt(child->GetID("Obscure Impulses"), 1);
	std::map<std::string, float> full;
	float fullHeight = 0.0f;
	windows.after = [&] {
		ImGuiWindow *c = Child("bindchild");
		if (c != nullptr && DrawnTables(c).size() == 8) {
			full = DrawnTables(c);
			// The region's content as the next frame takes it.
			fullHeight = ImFloor(c->DC.CursorMaxPos.y - c->DC.CursorStartPos.y);
		}
	};
	Com_Telvo3Settings_f(zxCmdArgs());
	Frames(2);
	Com_Telvo3Settings_f(zxCmdArgs());
	Frames(3);
	windows.after = nullptr;
	ASSERT_EQ(full.size(), 8u);
	child = Child("bindchild");
	ASSERT_NE(child, nullptr);
	for (float part : { 0.0f, 0.5f, 1.0f }) {
		SCOPED_TRACE(part);
		ImGui::SetScrollY(child, part * child->ScrollMax.y);
		Frames(3);
		const std::map<std::string, float> drawn = DrawnTables(child);
		EXPECT_LT(drawn.size(), 5u);
		for (const auto &t : drawn) {
			EXPECT_EQ(t.second, full[t.first]) << t.first;
		}
		EXPECT_EQ(child->ContentSize.y, fullHeight);
	}
	EXPECT_TRUE(Saw("Server Browser"));
	EXPECT_TRUE(Saw("_impulse63"));
}

// Rows out of view are not drawn, yet the arrow keys walk on past the view's edge, a row at
// a time, headings skipped, the region scrolling with the selection.
TEST_F(ImGuiBindings, TheDownKeyWalksEveryRowPastTheViewsEdge) {
	if (!HaveXdotool()) {
		GTEST_SKIP() << "no xdotool";
	}
	OpenMenu();
	const ImVec2 cell = CellCentre(0, 1);
	MovePointer(cell.x, cell.y);
	SwapFrame();
	Click();
	// The pointer away, so that only the keys move the selection.
	MovePointer(1.0f, 1.0f);
	SwapFrame();
	int row = ts::selectedRow;
	ASSERT_EQ(row, RowOf("_forward"));
	ImGuiWindow *child = Child("bindchild");
	ASSERT_NE(child, nullptr);
	const float viewRows = child->InnerRect.GetHeight() / ImGui::GetFrameHeightWithSpacing();
	const int presses = static_cast<int>(viewRows) + 8;
	for (int i = 0; i < presses; i++) {
		SCOPED_TRACE(testing::Message() << "press " << i);
		ImGuiKey(SDLK_DOWN);
		int next = row + 1;
		while (next < static_cast<int>(ts::bindingEntries.size()) && ts::bindingEntries[next].IsHeading()) {
			next++;
		}
		ASSERT_EQ(ts::selectedRow, next);
		EXPECT_EQ(ts::bindingEntries[next].selectedBinding, 0);
		row = next;
	}
	EXPECT_GT(Child("bindchild")->Scroll.y, 0.0f);
}

} // namespace

// While the pointer is away the tab's rows are replayed from the frame before; every value
// they show must make them drawn again.
TEST_F(ImGuiBindings, AQuietTabIsReplayedAsItsWidgetsDrawWhateverItsRowsHold) {
	zxKeyInput::SetBinding('w', "_forward");
	zxKeyInput::SetBinding(K_UPARROW, "_forward");
	OpenMenu();
	// Drawn without the text log the other tests read, the pointer off the window.
	windows.instead = [] {
		if (ImGui::GetCurrentContext()->LogEnabled) {
			ImGui::LogFinish();
		}
		Com_DrawTelvo3SettingsMenu();
	};
	int wx = 0, wy = 0, ww = 0, wh = 0;
	SDL_GetWindowPosition(SDL_GL_GetCurrentWindow(), &wx, &wy);
	SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &ww, &wh);
	ASSERT_TRUE(wx >= 10 || wx + ww + 10 < 1280) << "no room beside the window for the pointer";
	MovePointer(wx >= 10 ? -10.0f : static_cast<float>(ww + 10), static_cast<float>(wh / 2));
	Frames(3);
	const int forward = RowOf("_forward");
	ASSERT_GE(forward, 0);
	const auto child = [] {
		ImGuiWindow *found = nullptr;
		for (ImGuiWindow *w : ImGui::GetCurrentContext()->Windows) {
			if (strstr(w->Name, "/bindchild_") != nullptr) {
				found = w;
			}
		}
		return found;
	};
	ASSERT_NE(child(), nullptr);
	const std::vector<std::pair<const char *, std::function<void()>>> changes = {
		{ "columns", [] { cvarSystem->SetCVarInteger("imgui_numBindingColumns", 4); } },
		{ "a key bound", [] {
			 zxKeyInput::SetBinding('s', "_forward");
			 ts::UpdateKeyBindingsInEntries();
		 } },
		{ "a row's name", [forward] { ts::bindingEntries[forward].displayName = "Onward"; } },
		{ "a key's name", [forward] { ts::bindingEntries[forward].bindings[0].keyName = "WW"; } },
		{ "the selection", [forward] {
			 ts::selectedRow = forward;
			 ts::bindingEntries[forward].selectedBinding = 1;
			 ts::selectionState = ts::BESS_Selected;
		 } },
		{ "the selected cell", [forward] { ts::bindingEntries[forward].selectedBinding = 2; } },
		{ "no selection", [forward] {
			 ts::selectedRow = -1;
			 ts::bindingEntries[forward].selectedBinding = ts::BIND_NONE;
			 ts::selectionState = ts::BESS_NotSelected;
		 } },
		{ "the help opened", [&child] {
			 ImGuiWindow *w = child();
			 w->DC.StateStorage->SetInt(w->GetID("Usage Help"), 1);
		 } },
		{ "the help closed again", [&child] {
			 ImGuiWindow *w = child();
			 w->DC.StateStorage->SetInt(w->GetID("Usage Help"), 0);
		 } },
		{ "the obscure rows opened", [&child] {
			 ImGuiWindow *w = child();
			 w->DC.StateStorage->SetInt(w->GetID("Obscure Impulses"), 1);
		 } },
	};
	for (const auto &change : changes) {
		change.second();
		int replays = zxImGuiReplay::AllReplays();
		SwapFrame();
		EXPECT_EQ(zxImGuiReplay::AllReplays(), replays) << "the change of " << change.first << " was not drawn";
		zxImGuiReplay::disabled = true;
		Frames(3);
		zxImGuiReplay::disabled = false;
		const std::vector<zxDrawnList> widgets = zxDrawnFrame();
		SwapFrame();
		replays = zxImGuiReplay::AllReplays();
		SwapFrame();
		EXPECT_GE(zxImGuiReplay::AllReplays(), replays + 1) << change.first;
		EXPECT_TRUE(zxSameDrawnFrame(widgets, zxDrawnFrame())) << "replayed after " << change.first;
	}
	windows.instead = nullptr;
}
