// The settings menu's window: the command that toggles it, the pause while it is open, the
// tab bar, the option tables of the control and game tabs with their custom rows, and the
// ImGui section (scale, theme, style file and code, the demo window).

#include "sys/Telvo3SettingsMenu.h"

#include <imgui.h>

#include <cmath>

#include "framework/CVarSystem.h"
#include "framework/KeyInput.h"
#include "framework/Session.h"
#include "renderer/RenderSystem.h"
#include "sys/GLimp.h"
#include "sys/ImGuiHooks.h"
#include "sys/Telvo3SettingsMenuLocal.h"

// Draws the settings window and ties its rows to console variables. The command only toggles the
// window through the hooks; Com_OpenCloseTelvo3SettingsMenu sets or lifts the pause and clears
// q8settingsWinInitialized on opening, so the next Com_DrawTelvo3SettingsMenu runs InitMenu before
// it draws. InitMenu looks up the variables of the tables' rows and prepares the other tabs.
// DrawOptions then walks a table once a frame, reading the variables afresh and storing a value
// after a change, so changes made elsewhere show up at once.
zxCVar imgui_numBindingColumns("imgui_numBindingColumns", "3",
							   CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_NEW,
							   "Number of columns with bindings in Telvo3SettingsMenu's Bindings tab", 1, 10);

namespace hooks = Q8::ImGuiHooks;

namespace Telvo3Settings {

// [SECTION] Rows and their drawing

void CVarOption::Init() {
	// Headings have no name and end up with a null variable, so DrawOptions has to test for
	// OT_HEADING before it tests the pointer.
	cvar = name != nullptr ? cvarSystem->Find(name) : nullptr;
}

void SeparatorText(const char *label) {
	ImGui::Separator();
	ImGui::TextUnformatted(label);
}

namespace {

void NameTooltips(const zxCVar &cvar) {
	hooks::AddTooltip(cvar.GetName());
	hooks::AddDescrTooltip(cvar.GetDescription());
}

} // namespace

// Draws the rows in table order. The widgets work on a local copy of the variable's value, and the
// variable is written only when that copy was changed, so an idle frame stores nothing.
void DrawOptions(CVarOption *rows, int count) {
	for (int i = 0; i < count; i++) {
		CVarOption &row = rows[i];
		if (row.type == OT_HEADING) {
			if (row.label != nullptr) {
				SeparatorText(row.label);
			}
			continue;
		}
		// Rows whose variable is not registered are left out, and so are default-constructed rows,
		// whose variable is null as well.
		if (row.cvar == nullptr) {
			continue;
		}
		zxCVar &cvar = *row.cvar;
		switch (row.type) {
		case OT_BOOL: {
			bool value = cvar.GetInteger() != 0;
			const bool changed = ImGui::Checkbox(row.label, &value);
			NameTooltips(cvar);
			if (changed) {
				cvar.SetBool(value);
			}
			break;
		}
		case OT_INT: {
			int value = cvar.GetInteger();
			// The limits are kept as floats for both slider types; the whole numbers used in the
			// tables survive the cast exactly, 60 and 600 for instance.
			const bool changed =
				ImGui::SliderInt(row.label, &value, static_cast<int>(row.minVal), static_cast<int>(row.maxVal), "%d");
			NameTooltips(cvar);
			if (changed) {
				cvar.SetInteger(value);
			}
			break;
		}
		case OT_FLOAT: {
			const float old = cvar.GetFloat();
			float value = old;
			ImGui::SliderFloat(row.label, &value, row.minVal, row.maxVal, "%.2f", 0);
			NameTooltips(cvar);
			// Compares the values instead of using the slider's result, so a drag that ends on the
			// same number does not write the variable.
			if (value != old) {
				cvar.SetFloat(value);
			}
			break;
		}
		// A custom row has no label here; its callback supplies the label, the tooltips and the
		// store.
		case OT_CUSTOM:
			if (row.drawCallback != nullptr) {
				row.drawCallback(cvar);
			}
			break;
		default:
			break;
		}
	}
}

// Leaves a child region and an item width open: the caller must call PopItemWidth and then
// EndChild. The width is measured after BeginChild and so is the child's. With a font size of 18
// the limit is 360, so a child 800 wide gets items of 360 and one 600 wide gets items of 300.
void BeginTabChild(const char *name) {
	ImGui::BeginChild(name, ImVec2(0, 0), false, ImGuiWindowFlags_NoSavedSettings);
	const float width = ImGui::GetWindowWidth() * 0.5f;
	const float limit = ImGui::GetFontSize() * 20.0f;
	ImGui::PushItemWidth(width < limit ? width : limit);
}

namespace {

// The engine's gamepad buttons, pressed since the last frame: this Dear ImGui reads no
// gamepad buttons of its own here.
const int PAD_BUTTON_SOUTH = 197;
const int PAD_BUTTON_EAST = 198;
const int PAD_BUTTON_START = 203;

// Turns the engine's held state into a single press. The state is sampled once per ImGui frame and
// slot, so repeated calls within a frame agree: a button held through frames 10 to 12 gives true
// in frame 10 and false afterwards. A key other than south and east uses the third slot, so a
// further button needs a slot of its own.
bool PadButtonPressed(int key) {
	static int frame[3] = { -1, -1, -1 };
	static bool wasDown[3] = {};
	static bool pressed[3] = {};
	const int slot = key == PAD_BUTTON_SOUTH ? 0 : (key == PAD_BUTTON_EAST ? 1 : 2);
	const int now = ImGui::GetFrameCount();
	if (frame[slot] != now) {
		frame[slot] = now;
		const bool down = zxKeyInput::IsDown(key);
		pressed[slot] = down && !wasDown[slot];
		wasDown[slot] = down;
	}
	return pressed[slot];
}

bool KeyPressed(ImGuiKey key) {
	// The false turns off key repeat, so a key held down counts once.
	return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
}

} // namespace

bool IsConfirmKeyPressed() {
	return KeyPressed(ImGuiKey_Enter) || KeyPressed(ImGuiKey_KeyPadEnter) || PadButtonPressed(PAD_BUTTON_SOUTH);
}

// Two pad buttons cancel, east and start, and each has its own slot in PadButtonPressed, so
// holding one does not hide a press of the other.
bool IsCancelKeyPressed() {
	return KeyPressed(ImGuiKey_Escape) || PadButtonPressed(PAD_BUTTON_EAST) || PadButtonPressed(PAD_BUTTON_START);
}

// [SECTION] Custom rows

namespace {

int Clamp(int value, int low, int high) {
	return value < low ? low : (value > high ? high : value);
}

void DrawInvertLook(zxCVar &cvar) {
	static const char *items[] = { "Don't Invert Mouse", "Invert Up/Down", "Invert Left/Right",
								   "Invert Both Directions" };
	// The variable's value is the list index itself, 0 to 3, so the order of the names must not
	// change.
	int index = cvar.GetInteger();
	const bool changed = ImGui::Combo("Invert Mouse Look", &index, items, 4);
	hooks::AddTooltip(cvar.GetName());
	hooks::AddDescrTooltip("If you played too many flight sims..");
	if (changed) {
		cvar.SetInteger(index);
	}
}

void DrawGamepadLayout(zxCVar &cvar) {
	static const char *items[] = { "Auto-Detect", "XBox Controller-like", "Nintendo-style",
								   "Playstation 4/5 Controller-like", "Playstation 2/3 Controller-like" };
	// The variable counts from -1 for auto-detection while the list counts from 0: -1 selects item
	// 0 and 3 selects item 4. The store below takes the 1 off again.
	int index = cvar.GetInteger() + 1;
	const bool changed = ImGui::Combo("Gamepad Layout", &index, items, 5);
	hooks::AddTooltip(cvar.GetName());
	hooks::AddDescrTooltip("Button Layout of Gamepad (esp. for the displayed names of the 4 buttons on the right)");
	if (changed) {
		cvar.SetInteger(index - 1);
	}
}

void DrawSwapInterval(zxCVar &cvar) {
	static const char *items[] = { "Disable VSync", "Enable VSync", "Adaptive VSync" };
	const int value = cvar.GetInteger();
	// Negative intervals show as adaptive, 0 as disabled and any positive one as enabled, so a
	// value of 2 also appears as "Enable VSync".
	int index = value < 0 ? 2 : (value == 0 ? 0 : 1);
	const bool changed = ImGui::Combo("Vertical Sync", &index, items, 3);
	if (changed) {
		const int interval = index == 2 ? -1 : index;
		// The mode is tried first and stored only when it was accepted. After a failure the
		// variable keeps its value, and the combo goes back to it in the next frame. The modified
		// flag is cleared because the interval is already set.
		if (GLimp_SetSwapInterval(interval)) {
			cvar.SetInteger(interval);
			cvar.ClearModified();
		} else {
			hooks::ShowWarningOverlay("Setting VSync (GL SwapInterval) failed, maybe try another mode");
		}
	} else {
		hooks::AddTooltip(cvar.GetName());
	}
	hooks::AddDescrTooltip("Note: Not all GPUs/drivers support Adaptive VSync");
}

void DrawAnisotropy(zxCVar &cvar) {
	if (glConfig.maxTextureAnisotropy > 1.0f) {
		const int maximum = static_cast<int>(glConfig.maxTextureAnisotropy);
		// The clamp affects what is shown, not the variable, which changes only when the slider
		// moves. With a maximum of 16, a stored 0 is drawn as 1 and reads "No Anisotropic
		// Filtering".
		int value = Clamp(cvar.GetInteger(), 1, maximum);
		const bool changed = ImGui::SliderInt("Anisotropic Filtering", &value, 1, maximum,
											  value > 1 ? "%d" : "No Anisotropic Filtering",
											  ImGuiSliderFlags_AlwaysClamp);
		hooks::AddTooltip(cvar.GetName());
		hooks::AddDescrTooltip("Max Texture Anisotropy");
		if (changed) {
			cvar.SetInteger(value);
		}
		return;
	}
	ImGui::BeginDisabled();
	// A placeholder for the disabled slider; it is not stored, so the configured value is kept on
	// systems without the feature.
	int value = 1;
	ImGui::SliderInt("Anisotropic Filtering", &value, 1, 8, "Not supported");
	ImGui::EndDisabled();
	hooks::AddTooltip(cvar.GetName());
	hooks::AddDescrTooltip("Anisotropic filtering is not supported by this system!");
}

// Keeps an out-of-range variable from indexing past the list: with three items a stored 5 shows
// the last one. The variable itself stays 5 until another item is picked.
void DrawClampedCombo(zxCVar &cvar, const char *label, const char *const *items, int count) {
	int index = Clamp(cvar.GetInteger(), 0, count - 1);
	const bool changed = ImGui::Combo(label, &index, items, count);
	hooks::AddTooltip(cvar.GetName());
	if (changed) {
		cvar.SetInteger(index);
	}
}

void DrawScreenshotFormat(zxCVar &cvar) {
	static const char *items[] = { "TGA", "BMP", "PNG", "JPG" };
	DrawClampedCombo(cvar, "Screenshot Format", items, 4);
}

void DrawShadows(zxCVar &cvar) {
	static const char *items[] = { "No Shadows", "Draw Shadows", "Shadows + Extra Shadows" };
	DrawClampedCombo(cvar, "Enable Shadows", items, 3);
}

// [SECTION] Tables

template<int N>
void InitRows(CVarOption (&rows)[N]) {
	// The array is taken by reference so that its length comes from its type and the loop covers
	// the whole table.
	for (CVarOption &row : rows) {
		row.Init();
	}
}

} // namespace

// The length appears in the header's declaration, here and in the DrawOptions call of
// Com_DrawTelvo3SettingsMenu; change all of them together when adding a row. Numeric rows carry
// their slider's lowest and highest value.
CVarOption controlOptions[17] = {
	CVarOption("Mouse Settings"),
	CVarOption("sensitivity", "Sensitivity", OT_FLOAT, 0.01f, 30.0f),
	CVarOption("m_smooth", "Smoothing Samples", OT_INT, 1, 8),
	CVarOption("in_nograb", "Don't grab Mouse Cursor (for debugging/testing)", OT_BOOL),
	CVarOption("m_invertLook", DrawInvertLook),
	CVarOption("Keyboard Settings"),
	CVarOption("in_grabKeyboard", "Grab Keyboard", OT_BOOL),
	CVarOption("in_ignoreConsoleKey", "Don't open console with key between Esc, Tab and 1", OT_BOOL),
	CVarOption("Gamepad Settings"),
	CVarOption("in_useGamepad", "Enable Gamepad Support", OT_BOOL),
	CVarOption("joy_gamepadLayout", DrawGamepadLayout),
	CVarOption("joy_deadZone", "Axis Deadzone", OT_FLOAT, 0.0f, 0.99f),
	CVarOption("joy_triggerThreshold", "Trigger Threshold/Deadzone", OT_FLOAT, 0.0f, 0.99f),
	CVarOption("joy_pitchSpeed", "Pitch speed (for looking up/down)", OT_INT, 60, 600),
	CVarOption("joy_yawSpeed", "Yaw speed (for looking left/right)", OT_INT, 60, 600),
	CVarOption("joy_gammaLook", "Use logarithmic gamma curve instead of power curve for axes", OT_BOOL),
	CVarOption("joy_powerScale", "If using power curve, this is the exponent", OT_FLOAT, 0.1f, 10.0f),
};
static_assert(sizeof(controlOptions) / sizeof(controlOptions[0]) == 17, "the control options");

// The closing heading has no rows of its own: DrawGameOptionsMenu draws the ImGui section straight
// after this table, so it has to stay last.
CVarOption gameOptions[15] = {
	CVarOption("Movement and Weapons"),
	CVarOption("in_alwaysRun", "Always Run", OT_BOOL),
	CVarOption("in_toggleCrouch", "Toggle Crouch", OT_BOOL),
	CVarOption("in_toggleRun", "Toggle Run", OT_BOOL),
	CVarOption("in_toggleZoom", "Toggle Zoom", OT_BOOL),
	CVarOption("Visual"),
	CVarOption("g_showHud", "Show HUD", OT_BOOL),
	CVarOption("com_showFPS", "Show Framerate (FPS)", OT_BOOL),
	CVarOption("ui_showGun", "Show Gun Model", OT_BOOL),
	CVarOption("g_decals", "Show Decals", OT_BOOL),
	CVarOption("g_bloodEffects", "Show Blood and Gibs", OT_BOOL),
	CVarOption("g_doubleVision", "Show Double Vision when Taking Damage", OT_BOOL),
	CVarOption("g_hitEffect", "Mess Up Player Camera when Taking Damage", OT_BOOL),
	CVarOption("con_noPrint", "Print console output only to console, don't show when it's closed", OT_BOOL),
	CVarOption("Other Options"),
};
static_assert(sizeof(gameOptions) / sizeof(gameOptions[0]) == 15, "the game options");

// DrawVideoOptionsMenu draws these below the Apply and Reset buttons. They are not part of the
// values remembered at opening, so Reset does not bring them back.
CVarOption videoOptionsImmediately[16] = {
	CVarOption("Options that take effect immediately"),
	CVarOption("r_swapInterval", DrawSwapInterval),
	CVarOption("image_anisotropy", DrawAnisotropy),
	CVarOption("r_windowResizable", "Make the window resizable", OT_BOOL),
	CVarOption("r_brightness", "Brightness", OT_FLOAT, 0.5f, 2.0f),
	CVarOption("r_gamma", "Gamma", OT_FLOAT, 0.5f, 3.0f),
	CVarOption("r_gammaInShader", "Apply gamma and brightness in shaders", OT_BOOL),
	CVarOption("r_scaleMenusTo43", "Scale fullscreen menus to 4:3", OT_BOOL),
	CVarOption("r_screenshotFormat", DrawScreenshotFormat),
	CVarOption("r_screenshotPngCompression", "Compression level for PNG screenshots", OT_INT, 0, 9),
	CVarOption("r_screenshotJpgQuality", "Quality level for JPG screenshots", OT_INT, 1, 100),
	CVarOption("Advanced Options"),
	CVarOption("r_skipNewAmbient", "Disable High Quality Special Effects", OT_BOOL),
	CVarOption("r_shadows", DrawShadows),
	CVarOption("r_skipSpecular", "Disable Specular", OT_BOOL),
	CVarOption("r_skipBump", "Disable Bump Maps", OT_BOOL),
};

// [SECTION] The window

namespace {

// False makes the next drawn frame run InitMenu. It is cleared at each opening, which refreshes
// the lookups and the values remembered for Reset.
bool q8settingsWinInitialized = false;
ImVec2 settingsMenuDefaultSize;
ImVec2 settingsMenuDefaultPos;
bool showStyleEditor = false;
bool onlyChanges = false;

void SetStopTime(bool stop) {
	// The variable is looked up at each call, and nothing happens when it is not registered.
	if (zxCVar *stopTime = cvarSystem->Find("g_stoptime")) {
		stopTime->SetBool(stop);
	}
}

// Runs from the draw function and not from the open callback because measuring text needs the font
// and style of a running ImGui frame.
void InitMenu() {
	InitBindingEntries();
	InitRows(controlOptions);
	InitRows(videoOptionsImmediately);
	InitVideoOptionsMenu();
	InitAudioOptionsMenu();
	const ImGuiStyle &style = ImGui::GetStyle();
	// Measures one of the audio tab's long labels, with its help mark, to find the space to keep
	// free beside the controls.
	audioMenuItemOffset = ImGui::CalcTextSize("Strength of EFX Reverb Effects (?)").x + style.ItemSpacing.x;
	InitRows(gameOptions);
	const ImGuiViewport *viewport = ImGui::GetMainViewport();
	// The six tab titles are joined to measure them in one go. The width below adds two frame
	// paddings for each of the six tabs and the five gaps between them.
	const float tabs = ImGui::CalcTextSize("Control BindingsControl OptionsVideo OptionsAudio OptionsGame OptionsOther Options").x;
	const float width = 2.0f * style.WindowPadding.x + 12.0f * style.FramePadding.x + 5.0f * style.ItemInnerSpacing.x + tabs;
	// On a 1920 x 1080 viewport the width is capped at 1536 and the height is 1026. The position
	// is then 48, 27 from the viewport's corner, which leaves equal margins above and below.
	const float most = 0.8f * viewport->Size.x;
	settingsMenuDefaultSize = ImVec2(width < most ? width : most, 0.95f * viewport->Size.y);
	settingsMenuDefaultPos =
		ImVec2(viewport->Pos.x + 0.025f * viewport->Size.x, viewport->Pos.y + 0.025f * viewport->Size.y);
	q8settingsWinInitialized = true;
}

} // namespace

void DrawOtherOptionsMenu() {
	float scale = hooks::GetScale();
	if (ImGui::DragFloat("ImGui scale", &scale, 0.005f, 0.25f, 8.0f, "%.3f")) {
		hooks::SetScale(scale);
	}
	ImGui::SameLine();
	if (ImGui::Button("Reset")) {
		hooks::SetScale(-1.0f);
	}
	// This Dear ImGui has neither windows outside the game's nor docking.
	ImGui::BeginDisabled();
	bool viewports = false;
	ImGui::Checkbox("Enable multiple ImGui Viewports", &viewports);
	ImGui::EndDisabled();
	// Disabled items are ignored by the plain hover test, so the flag is needed for the
	// explanation to appear.
	if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
		ImGui::SetTooltip("Not available with this Dear ImGui version");
	}
	hooks::AddDescrTooltip("Allows dragging ImGui windows out of the main window. Might not work (well) on all "
						   "platforms or window managers");
	ImGui::BeginDisabled();
	bool docking = false;
	ImGui::Checkbox("Enable ImGui Docking support", &docking);
	ImGui::EndDisabled();
	if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
		ImGui::SetTooltip("Not available with this Dear ImGui version");
	}
	hooks::AddDescrTooltip("Allows docking ImGui windows to each other (or the edge of real windows, if enables it, "
						   "which it currently does not, but might for tools..)");

	static const char *styles[] = { "Norv", "ImGui Default", "Userstyle" };
	zxCVar *styleVar = cvarSystem->Find("imgui_style");
	int styleIndex = styleVar != nullptr ? styleVar->GetInteger() : 0;
	if (ImGui::Combo("ImGui Style", &styleIndex, styles, 3)) {
		// The list index is cast directly to hooks::Style, so the order of the names has to follow
		// that enumeration.
		hooks::SetImGuiStyle(static_cast<hooks::Style>(styleIndex));
		if (styleVar != nullptr) {
			styleVar->SetInteger(styleIndex);
		}
	}
	ImGui::Spacing();
	ImGui::Checkbox("Show Dear ImGui Style Editor", &showStyleEditor);
	ImGui::SameLine();
	if (ImGui::Button("Write Userstyle")) {
		hooks::WriteUserStyle();
		if (styleVar != nullptr) {
			// Selects "Userstyle", index 2 of the list above, as the configured style.
			styleVar->SetInteger(2);
		}
	}
	hooks::AddTooltip("Writes the current style settings (incl. colors) as userstyle");
	if (ImGui::Button("Copy style code to clipboard")) {
		hooks::CopyCurrentStyle(onlyChanges);
	}
	hooks::AddTooltip("Generates C++ code for the current style settings (incl. colors) and copies it into the clipboard");
	ImGui::SameLine();
	ImGui::Checkbox("Only changed settings", &onlyChanges);
	hooks::AddTooltip("Only generate C++ code for attributes/colors that are changed compared to the default (dark) "
					  "ImGui theme");
	ImGui::Spacing();
	if (ImGui::Button("Show ImGui Demo")) {
		hooks::OpenWindow(Q8_ImGuiWin_Demo);
	}
}

namespace {

void DrawGameOptionsMenu() {
	BeginTabChild("gamechild");
	ImGui::Spacing();
	DrawOptions(gameOptions, 15);
	ImGui::Spacing();
	DrawOtherOptionsMenu();
	ImGui::PopItemWidth();
	ImGui::EndChild();
}

} // namespace

} // namespace Telvo3Settings

using namespace Telvo3Settings;

void Com_Telvo3Settings_f(const zxCmdArgs &) {
	hooks::ToggleWindow(Q8_ImGuiWin_Settings);
}

void Com_OpenCloseTelvo3SettingsMenu(bool open) {
	if (open) {
		// No session counts as single player, so the pause also applies then. Closing lifts it
		// without this test, whatever the session has become meanwhile.
		if (session == nullptr || !session->IsMultiplayer()) {
			SetStopTime(true);
		}
		q8settingsWinInitialized = false;
	} else {
		SetStopTime(false);
	}
}

void Com_DrawTelvo3SettingsMenu() {
	if (!q8settingsWinInitialized) {
		InitMenu();
	}
	// The window is expanded whenever it appears. The default size applies only without a saved
	// one, and the default position once per run.
	ImGui::SetNextWindowCollapsed(false, ImGuiCond_Appearing);
	ImGui::SetNextWindowSize(settingsMenuDefaultSize, ImGuiCond_FirstUseEver);
	ImGui::SetNextWindowPos(settingsMenuDefaultPos, ImGuiCond_Once, ImVec2(0.0f, 0.0f));
	bool open = true;
	// End is due whatever Begin returns, whereas EndTabBar and EndTabItem belong only to calls
	// that returned true.
	ImGui::Begin("Advance Settings Menu", &open, 0);
	if (ImGui::BeginTabBar("SettingsTabBar")) {
		if (SettingsTabItem("Control Bindings")) {
			DrawBindingsMenu();
			ImGui::EndTabItem();
		}
		if (SettingsTabItem("Control Options")) {
			BeginTabChild("ctrlchild");
			DrawOptions(controlOptions, 17);
			ImGui::PopItemWidth();
			ImGui::EndChild();
			ImGui::EndTabItem();
		}
		if (SettingsTabItem("Video Options")) {
			DrawVideoOptionsMenu();
			ImGui::EndTabItem();
		}
		if (SettingsTabItem("Audio Options")) {
			DrawAudioOptionsMenu();
			ImGui::EndTabItem();
		}
		if (SettingsTabItem("Game Options")) {
			DrawGameOptionsMenu();
			ImGui::EndTabItem();
		}
		ImGui::EndTabBar();
	}
	// A separate window, although it is begun inside this one. It is drawn only while the menu is,
	// and its close button clears the flag behind the checkbox.
	if (showStyleEditor) {
		ImGui::Begin("Dear ImGui Style Editor", &showStyleEditor);
		ImGui::ShowStyleEditor();
		ImGui::End();
	}
	ImGui::End();
	// The title bar's close button clears the local flag; the window is closed after End so that
	// the frame's Begin and End calls stay paired.
	if (!open) {
		hooks::CloseWindow(Q8_ImGuiWin_Settings);
	}
}
