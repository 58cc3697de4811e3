// The settings menu's "Video Options" and "Audio Options" tabs: quality presets, the display
// settings that need a renderer restart (applied or reset together), the driver information,
// and the OpenAL device, effects and levels with the device information.

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "renderer/RenderSystem.h"
#include "sound/Sound.h"
#include "sys/GLimp.h"
#include "sys/ImGuiHooks.h"
#include "sys/Telvo3SettingsMenuLocal.h"

namespace hooks = Q8::ImGuiHooks;

namespace Telvo3Settings {

// Fills and draws the video and audio tabs, whose controls write straight to console variables.
// InitVideoOptionsMenu must run before drawing: it builds the mode list and remembers the
// restart-bound settings, which Reset later writes back. Apply is judged differently, mainly by
// comparing the variables with the window's real state, and queues a renderer restart. The audio
// tab builds its device list at opening as well, but asks the sound system for its current output
// state in each drawn frame.
float audioMenuItemOffset = 0.0f;
std::vector<VidMode> vidModes;
// Starts at a value that is not in the mode list, so the first DrawResolution sees a difference
// from r_mode and looks up the list index.
int selMode = -3;
int selModeIdx = -1;
// The preset picked in the combo; it has no effect until the "Load Quality Preset" button passes
// it on.
int qualityPreset = 0;
std::vector<std::string> alDevices;
// Index into alDevices, where 0 is the system's default device.
int selAlDevice = 0;

namespace {

// The settings as they were at the opening. They are not updated by Apply, so Reset goes back to
// the opening even after several restarts.
int initialMode = 0;
int initialCustomVidRes[2] = {};
bool initialFullscreen = false;
bool initialFullscreenDesktop = false;
int initialMSAAmode = 0;
int initialUsePrecomprTextures = 0;
int initialUseCompression = 0;
int initialUseNormalCompr = 0;
// Fetched again by IsApplyDisabled and by DrawWindowSizes before they use it, so neither depends
// on the other having run.
glimpParms_t curState = {};

int Int(const char *name) {
	return cvarSystem->GetCVarInteger(name);
}

bool Bool(const char *name) {
	return cvarSystem->GetCVarBool(name);
}

void SetInt(const char *name, int value) {
	cvarSystem->SetCVarInteger(name, value);
}

void SetBool(const char *name, bool value) {
	cvarSystem->SetCVarBool(name, value);
}

// Turns a null driver string into an empty one, since a null pointer must not reach a "%s" format.
const char *Text(const char *s) {
	return s != nullptr ? s : "";
}

int Clamp(int value, int low, int high) {
	return value < low ? low : (value > high ? high : value);
}

// With no mode function set, no mode is known: the list then holds just the custom entry. Either
// pointer may be null when only the mode's existence matters, as in KnownMode.
bool ModeInfo(int *width, int *height, int mode) {
	return renderModeInfo != nullptr && renderModeInfo(width, height, mode);
}

// A mode the renderer does not know becomes the custom size when negative, else 800 x 600.
int KnownMode(int mode) {
	// If the renderer rejects them, -2 becomes -1 and 99 becomes 4.
	if (ModeInfo(nullptr, nullptr, mode)) {
		return mode;
	}
	return mode < 0 ? -1 : 4;
}

void NameTooltips(const char *name) {
	hooks::AddTooltip(name);
	// An unregistered variable still gets its name as a tooltip, but no description.
	if (const zxCVar *cvar = cvarSystem->Find(name)) {
		hooks::AddDescrTooltip(cvar->GetDescription());
	}
}

// The tooltip of a control drawn disabled, which the plain hover test ignores.
void Tooltip(const char *text) {
	if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
		// The text goes through "%s" so that a percent sign in it is not taken as a format.
		ImGui::SetTooltip("%s", text);
	}
}

// Callback of the resolution combo. The text points into vidModes, so the list must not change
// while the combo is being drawn.
bool VidModeLabel(void *, int index, const char **text) {
	if (index < 0 || index >= static_cast<int>(vidModes.size())) {
		return false;
	}
	*text = vidModes[index].label;
	return true;
}

bool AlDeviceLabel(void *, int index, const char **text) {
	if (index < 0 || index >= static_cast<int>(alDevices.size())) {
		return false;
	}
	*text = alDevices[index].c_str();
	return true;
}

// Shared by ApplyCommand and IsResetDisabled, so that both judge the texture settings by the same
// three variables.
bool TexturesAsOpened() {
	return Int("image_usePrecompressedTextures") == initialUsePrecomprTextures &&
		   Int("image_useCompression") == initialUseCompression &&
		   Int("image_useNormalCompression") == initialUseNormalCompr;
}

} // namespace

// [SECTION] Video tab

void LoadQualityPreset(int preset) {
	// The chosen preset is stored first because the command runs at once. The sample count is read
	// before the command, which may replace it: with 4 samples, presets 2 and 3 get the 4 back,
	// while 0 and 1 keep what the command has set.
	SetInt("com_imageQuality", preset);
	const int samples = Int("r_multiSamples");
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "execMachineSpec nores\n");
	// A user's antialiasing survives the presets that can afford it.
	if (samples > 0 && preset > 1) {
		SetInt("r_multiSamples", samples);
	}
}

void StoreCustomResolution(int width, int height) {
	// An entry of 0 x 200000 is stored as 1 x 128000, so neither side can become zero or negative.
	SetInt("r_customWidth", Clamp(width, 1, 128000));
	SetInt("r_customHeight", Clamp(height, 1, 128000));
}

// Looks for the first difference between what is configured and what is running, and returns true
// only when there is none. Comparing with the real window means that a setting changed and then
// changed back by hand needs no restart.
bool IsApplyDisabled() {
	curState = GLimp_GetCurState();
	int width = 0, height = 0;
	// A mode whose size cannot be determined counts as a difference and leaves Apply available.
	if (!ModeInfo(&width, &height, Int("r_mode")) || curState.width != width || curState.height != height) {
		return false;
	}
	const bool fullscreen = Bool("r_fullscreen");
	// The desktop variant matters only when fullscreen is wanted; for a windowed game, ticking
	// that box alone is no reason to restart.
	if (curState.fullScreen != fullscreen ||
		(fullscreen && curState.fullScreenDesktop != Bool("r_fullscreenDesktop"))) {
		return false;
	}
	if (curState.multiSamples != Int("r_multiSamples")) {
		return false;
	}
	if (Int("image_usePrecompressedTextures") != initialUsePrecomprTextures) {
		return false;
	}
	// Without precompressed textures at the opening the other two take effect at the next load.
	return initialUsePrecomprTextures == 0 || (Int("image_useNormalCompression") == initialUseNormalCompr &&
											   Int("image_useCompression") == initialUseCompression);
}

const char *ApplyCommand() {
	// The newline ends the command in the buffer, so that text appended later does not run into
	// it.
	return TexturesAsOpened() ? "vid_restart partial\n" : "vid_restart\n";
}

bool IsResetDisabled() {
	const int mode = Int("r_mode");
	if (mode != initialMode) {
		return false;
	}
	// The custom size counts only in custom mode, where its input fields are shown. In another
	// mode it has no influence on the resolution.
	if (mode == -1 &&
		(Int("r_customWidth") != initialCustomVidRes[0] || Int("r_customHeight") != initialCustomVidRes[1])) {
		return false;
	}
	return Bool("r_fullscreen") == initialFullscreen && Bool("r_fullscreenDesktop") == initialFullscreenDesktop &&
		   Int("r_multiSamples") == initialMSAAmode && TexturesAsOpened();
}

// Restores the variables only and restarts nothing. When changes had already been applied, the
// variables then differ from the running window and Apply becomes available to bring the old state
// back.
void ResetVideoSettings() {
	SetInt("r_mode", initialMode);
	SetInt("r_customWidth", initialCustomVidRes[0]);
	SetInt("r_customHeight", initialCustomVidRes[1]);
	SetBool("r_fullscreen", initialFullscreen);
	SetBool("r_fullscreenDesktop", initialFullscreenDesktop);
	SetInt("r_multiSamples", initialMSAAmode);
	SetInt("image_usePrecompressedTextures", initialUsePrecomprTextures);
	SetInt("image_useCompression", initialUseCompression);
	SetInt("image_useNormalCompression", initialUseNormalCompr);
}

void InitVideoOptionsMenu() {
	vidModes.clear();
	// Collects modes from 3 upwards and stops at the first one the renderer does not know, so it
	// relies on the numbers having no gaps.
	for (int mode = 3;; mode++) {
		VidMode entry = {};
		if (!ModeInfo(&entry.width, &entry.height, mode)) {
			break;
		}
		entry.mode = mode;
		// Widths are padded to four characters so that the list lines up: " 640 x 480" above "1280
		// x 720".
		snprintf(entry.label, sizeof(entry.label), "%4d x %d", entry.width, entry.height);
		vidModes.push_back(entry);
	}
	// Sorts by width and then by height, so 1280 x 720 comes before 1280 x 1024. Modes of equal
	// size keep their numerical order. List position and mode number differ from here on, which is
	// why an entry carries its mode.
	std::stable_sort(vidModes.begin(), vidModes.end(), [](const VidMode &a, const VidMode &b) {
		return a.width != b.width ? a.width < b.width : a.height < b.height;
	});
	VidMode custom = {};
	snprintf(custom.label, sizeof(custom.label), "Custom");
	custom.mode = -1;
	// Inserted after sorting so that the custom entry is always at index 0, the index
	// DrawResolution falls back to.
	vidModes.insert(vidModes.begin(), custom);

	const int mode = Int("r_mode");
	initialMode = KnownMode(mode);
	// The corrected mode is written back before anything is compared. Otherwise r_mode would
	// differ from initialMode from the start, and Reset would be offered without a change.
	if (initialMode != mode) {
		SetInt("r_mode", initialMode);
	}
	initialCustomVidRes[0] = Int("r_customWidth");
	initialCustomVidRes[1] = Int("r_customHeight");
	initialFullscreen = Bool("r_fullscreen");
	initialFullscreenDesktop = Bool("r_fullscreenDesktop");
	initialMSAAmode = Int("r_multiSamples");
	initialUsePrecomprTextures = Int("image_usePrecompressedTextures");
	initialUseCompression = Int("image_useCompression");
	initialUseNormalCompr = Int("image_useNormalCompression");

	qualityPreset = Int("com_imageQuality");
	// A value of -1 means no preset has been chosen yet, so the command runs at once and the
	// variable is read again. If it is still -1, the combo starts at 1, "Medium Quality"; this
	// fallback is not stored in the variable.
	if (qualityPreset == -1) {
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "setMachineSpec\n");
		qualityPreset = Int("com_imageQuality");
		if (qualityPreset == -1) {
			qualityPreset = 1;
		}
	}
}

namespace {

void DrawResolution() {
	const int mode = Int("r_mode");
	// Catches changes made outside the combo, by Reset or from the console, for example. The list
	// is searched only then, and not in frames where the mode stayed the same.
	if (mode != selMode) {
		selMode = KnownMode(mode);
		if (selMode != mode) {
			SetInt("r_mode", selMode);
		}
		selModeIdx = 0;
		for (size_t i = 0; i < vidModes.size(); i++) {
			if (vidModes[i].mode == selMode) {
				selModeIdx = static_cast<int>(i);
				break;
			}
		}
	}
	// Dear ImGui builds the identifier from the part starting at "###", so the combo keeps its
	// identity, and stays open, when the visible text changes.
	const char *label = Bool("r_fullscreen") && Bool("r_fullscreenDesktop")
							? "Window Resolution (ignored for Fullscreen Desktop Mode!)###resMode"
							: "Resolution###resMode";
	if (ImGui::Combo(label, &selModeIdx, VidModeLabel, nullptr, static_cast<int>(vidModes.size())) &&
		selModeIdx >= 0 && selModeIdx < static_cast<int>(vidModes.size())) {
		selMode = vidModes[selModeIdx].mode;
		SetInt("r_mode", selMode);
	}
	hooks::AddTooltip("r_mode");

	// The fields appear in the same frame in which "Custom" is picked, because selMode has just
	// been updated above.
	if (selMode == -1) {
		int size[2] = { Int("r_customWidth"), Int("r_customHeight") };
		if (ImGui::InputInt2("Custom Resolution (width x height)", size)) {
			StoreCustomResolution(size[0], size[1]);
		}
		hooks::AddTooltip("r_customWidth / r_customHeight");
	}
}

void DrawWindowSizes() {
	curState = GLimp_GetCurState();
	// Stays zero when there is no current window or its display is unknown, and the size is then
	// shown as 0 x 0.
	SDL_Rect display = {};
	if (SDL_Window *window = SDL_GL_GetCurrentWindow()) {
		const int index = SDL_GetWindowDisplayIndex(window);
		if (index >= 0) {
			SDL_GetDisplayBounds(index, &display);
		}
	}
	const int pixelWidth = glConfig.vidWidth;
	const int pixelHeight = glConfig.vidHeight;
	const float logicalWidth = glConfig.winWidth;
	ImGui::BeginDisabled();
	// Equal logical and physical widths mean no scaling. A width of 0 or less also takes this
	// branch, which keeps the division below from dividing by zero.
	if (static_cast<int>(logicalWidth) == pixelWidth || logicalWidth <= 0.0f) {
		ImGui::Text("Current Resolution: %d x %d", pixelWidth, pixelHeight);
		ImGui::Text("Display Size: %d x %d @ %d Hz", display.w, display.h, curState.displayHz);
	} else {
		ImGui::Text("Current Resolution: %g x %g (Physical: %d x %d)", logicalWidth, glConfig.winHeight, pixelWidth,
					pixelHeight);
		hooks::AddDescrTooltip("Apparently your system is using a HighDPI mode, where the logical resolution (used to "
							   "specify window sizes) is lower than the physical resolution (number of pixels actually "
							   "rendered).");
		// With a logical width of 1280 and 2560 pixels the scale is 2, so a display of 1920 x 1080
		// is given as 3840 x 2160 physical.
		const float scale = pixelWidth / logicalWidth;
		ImGui::Text("Display Size: %d x %d (Physical: %d x %d) @ %d Hz", display.w, display.h,
					static_cast<int>(display.w * scale), static_cast<int>(display.h * scale), curState.displayHz);
	}
	ImGui::EndDisabled();
}

void DrawAntialiasing() {
	static const char *names[] = { "No Antialiasing", "2x", "4x", "8x", "16x" };
	const int samples = Int("r_multiSamples");
	int position = 0;
	// Finds the highest step that does not exceed the stored count: 8 passes the tests for 2, 4
	// and 8 and gives position 3, "8x". A count between steps is rounded down, so 6 shows as "4x".
	while (position < 4 && (2 << position) <= samples) {
		position++;
	}
	// The step's name serves as the slider's format and contains no number placeholder, so it is
	// shown as it is. Typing a value is turned off because the position is not the sample count.
	if (ImGui::SliderInt("Antialiasing (MSAA)", &position, 0, 4, names[position], ImGuiSliderFlags_NoInput)) {
		position = Clamp(position, 0, 4);
		// Position 0 stores 0 and not 1 << 0; the others give 2, 4, 8 and 16.
		SetInt("r_multiSamples", position == 0 ? 0 : 1 << position);
	}
	hooks::AddTooltip("r_multiSamples");
	hooks::AddDescrTooltip("Note: Not all GPUs/drivers support all modes, esp. not 16x!");
}

void DrawTextureCompression() {
	static const char *precompressed[] = { "No, only uncompressed", "Yes, no matter which format",
										   "Only if high quality (BPCT/BC7)" };
	int value = Clamp(Int("image_usePrecompressedTextures"), 0, 2);
	if (ImGui::Combo("Use precompressed (.dds) textures", &value, precompressed, 3)) {
		SetInt("image_usePrecompressedTextures", value);
		// Either precompressed choice also switches compressed normalmaps on; the checkbox below
		// can switch them off again. Going back to 0 leaves that setting as it is.
		if (value != 0) {
			SetInt("image_useNormalCompression", 2);
		}
	}
	hooks::AddTooltip("image_usePrecompressedTextures");
	hooks::AddDescrTooltip("Use precompressed (.dds) textures. Faster loading, use less VRAM, possibly worse image "
						   "quality.\nMay also be used by highres retexturing packs for BC7-compressed textures (there "
						   "image quality is not noticeably impaired)");

	static const char *compression[] = { "Leave uncompressed (best quality)", "Compress with S3TC (aka DXT aka BC1-3)",
										 "Compress with BPCT (BC7)" };
	int compress = Clamp(Int("image_useCompression"), 0, 2);
	if (ImGui::Combo("Compress uncompressed textures on load", &compress, compression, 3)) {
		SetInt("image_useCompression", compress);
	}
	hooks::AddTooltip("image_useCompression");
	hooks::AddDescrTooltip("When loading non-precompressed textures, compress them so they use less VRAM.\nUncompressed "
						   "has best quality. BC7 has better quality than S3TC, but may increase loading times");

	// Uses the values after this frame's edits, so the checkbox is enabled or disabled in the same
	// frame as the combos above change.
	const bool off = value == 0 && compress == 0;
	// Any non-zero value shows as ticked, but ticking stores 2. A stored 1 therefore stays as it
	// is until the box is used.
	bool normals = Int("image_useNormalCompression") != 0;
	ImGui::BeginDisabled(off);
	if (ImGui::Checkbox("Use compressed normalmaps", &normals)) {
		SetInt("image_useNormalCompression", normals ? 2 : 0);
	}
	ImGui::EndDisabled();
	hooks::AddTooltip("image_useNormalCompression");
	hooks::AddDescrTooltip(value != 0 ? "Also use precompressed textures for normalmaps or compress them on "
										"load.\nUncompressed often has better quality, but uses more VRAM.\nWhen using "
										"highres retexturing packs, you should definitely enable this."
									  : "Can only be used if (pre)compressed textures are enabled!");
}

void DrawApplyReset() {
	// Kept in a variable so that BeginDisabled and the tooltip agree even if the click below
	// changes something.
	const bool applyDisabled = IsApplyDisabled();
	ImGui::BeginDisabled(applyDisabled);
	if (ImGui::Button("Apply")) {
		// The command is appended to the buffer and not run here, so the renderer is not restarted
		// in the middle of drawing this window.
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, ApplyCommand());
	}
	ImGui::EndDisabled();
	Tooltip(applyDisabled ? "No changes were made, so there's nothing to apply"
						  : "Click to apply the settings above, might restart the renderer (but not the game)");
	ImGui::SameLine();
	const bool resetDisabled = IsResetDisabled();
	ImGui::BeginDisabled(resetDisabled);
	if (ImGui::Button("Reset")) {
		ResetVideoSettings();
	}
	ImGui::EndDisabled();
	Tooltip(resetDisabled
				? "The window's current state is like it was when opening the menu, so there's nothing to reset"
				: "Click to restore the settings as the were when opening this menu");
}

void DrawOpenGLInfo() {
	ImGui::Separator();
	// A closed node must not be popped, hence the early return; TreePop belongs only to an open
	// one.
	if (!ImGui::TreeNode("OpenGL Info")) {
		hooks::AddTooltip("Click to show information about the currently used Graphics Card (GPU)");
		return;
	}
	ImGui::BeginDisabled();
	ImGui::Text("OpenGL vendor: %s", Text(glConfig.vendor_string));
	ImGui::Text("OpenGL renderer: %s", Text(glConfig.renderer_string));
	ImGui::Text("OpenGL version: %s", Text(glConfig.version_string));
	if (glConfig.glDebugOutputAvailable && glConfig.haveDebugContext) {
		ImGui::TextUnformatted("    using an OpenGL debug context to show warnings from the OpenGL driver");
	}
	ImGui::EndDisabled();
	ImGui::TreePop();
}

} // namespace

void DrawVideoOptionsMenu() {
	BeginTabChild("vidchild");
	ImGui::Spacing();
	static const char *presets[] = { "Low Quality", "Medium Quality", "High Quality", "Ultra Quality" };
	// The "##" hides the label and still gives the combo an identifier; the button on the same
	// line describes it.
	ImGui::Combo("##qualPresets", &qualityPreset, presets, 4);
	hooks::AddTooltip("com_machineSpec");
	ImGui::SameLine();
	if (ImGui::Button("Load Quality Preset")) {
		LoadQualityPreset(qualityPreset);
	}
	hooks::AddTooltip("Sets lots of rendering-related CVars based on the selected quality");

	SeparatorText("Options that must be applied");
	static const char *windowModes[] = { "Windowed", "Fullscreen" };
	int fullscreen = Bool("r_fullscreen") ? 1 : 0;
	if (ImGui::Combo("Window Mode", &fullscreen, windowModes, 2)) {
		SetBool("r_fullscreen", fullscreen != 0);
	}
	hooks::AddTooltip("r_fullscreen");
	bool desktop = Bool("r_fullscreenDesktop");
	if (ImGui::Checkbox("Fullscreen Desktop Mode: Use borderless window at desktop resolution for fullscreen",
						&desktop)) {
		SetBool("r_fullscreenDesktop", desktop);
	}
	hooks::AddTooltip("r_fullscreenDesktop");
	hooks::AddDescrTooltip("ignores the resolution configured in the engine, doesn't switch the display resolution, "
						   "can prevent issues like desktop icons being rearranged after running the game");
	DrawResolution();
	DrawWindowSizes();
	DrawAntialiasing();
	DrawTextureCompression();
	// Comes after the controls above so that both buttons are judged by the values edited in this
	// frame.
	DrawApplyReset();
	DrawOptions(videoOptionsImmediately, 16);
	DrawOpenGLInfo();
	ImGui::PopItemWidth();
	ImGui::EndChild();
}

// [SECTION] Audio tab

void InitAudioOptionsMenu() {
	alDevices.clear();
	selAlDevice = 0;
	const char *configured = cvarSystem->GetCVarString("s_device");
	// An empty name and "default" in any case mean the system's device. The pointer is set to null
	// so that no listed device is compared with it.
	if (configured[0] == '\0' || strcasecmp(configured, "default") == 0) {
		configured = nullptr;
	}
	alDevices.push_back("(System's default sound device)");
	const char *list = soundSystem != nullptr ? soundSystem->GetAllDeviceNames() : nullptr;
	// The names lie one after another, each ended by a zero, with an empty name at the end. The
	// step is the name's length plus one: for "A", "B" and the end, the pointer moves by 2 each
	// time. A null list leaves the default entry alone.
	for (const char *entry = list; entry != nullptr && *entry != '\0'; entry += strlen(entry) + 1) {
		if (configured != nullptr && strcasecmp(entry, configured) == 0) {
			// The size before the push is the index the entry is about to get. A configured device
			// that is not listed leaves the selection at 0.
			selAlDevice = static_cast<int>(alDevices.size());
		}
		alDevices.push_back(entry);
	}
}

namespace {

// A combo over the values -1 (auto), 0 and 1, or a disabled one showing "auto" when OpenAL
// lacks the extension.
void DrawAutoOffOn(const char *label, const char *name, bool available, const char *missing) {
	static const char *items[] = { "Auto (let OpenAL decide)", "Disabled", "Enabled" };
	if (!available) {
		int index = 0;
		ImGui::BeginDisabled();
		ImGui::Combo(label, &index, items, 1);
		ImGui::EndDisabled();
		Tooltip(missing);
		return;
	}
	// Moves the values -1, 0 and 1 to the indices 0, 1 and 2. A stored 5 is first clamped to 1 and
	// shows as "Enabled".
	int index = Clamp(Int(name), -1, 1) + 1;
	if (ImGui::Combo(label, &index, items, 3)) {
		SetInt(name, index - 1);
	}
	NameTooltips(name);
}

void BoolOption(const char *label, const char *name) {
	bool value = Bool(name);
	if (ImGui::Checkbox(label, &value)) {
		SetBool(name, value);
	}
	NameTooltips(name);
}

// Codes without a case, 0x1502 among them, get the general text, so an unfamiliar mode still
// yields a printable name.
const char *PlaybackModeName(int mode) {
	switch (mode) {
	case 0x1500:
		return "Mono (1 channel)";
	case 0x1501:
		return "Stereo (2 channels)";
	case 0x1503:
		return "Quadraphonic (4 channels)";
	case 0x1504:
		return "5.1 Surround";
	case 0x1505:
		return "6.1 Surround";
	case 0x1506:
		return "7.1 Surround";
	case 0x19AE:
		return "Basic Stereo";
	case 0x19AF:
		return "Stereo-compatible 2-channel UHJ surround encoding";
	case 0x19B2:
		return "Stereo with HRTF";
	default:
		return "Unknown / Unspecified Mode";
	}
}

// Explains why HRTF is on or off where the status says more than the line above it. The flag is
// used only for an unknown status, where the text can merely repeat the result.
void DrawHRTFStatus(bool enabled, int status) {
	switch (status) {
	case 0: // disabled
	case 1: // enabled
		break;
	case 2:
		ImGui::TextWrapped("HRTF is disabled because it's not allowed on the device, or disabled in the config "
						   "(alsoft.conf/alsoftrc/alsoft.ini - ALC_HRTF_DENIED_SOFT)");
		break;
	case 3:
		ImGui::TextWrapped("HRTF is enabled because it's required, either by the hardware or by the config "
						   "(alsoft.conf/alsoftrc/alsoft.ini - ALC_HRTF_REQUIRED_SOFT)");
		break;
	case 4:
		ImGui::TextWrapped(
			"HRTF is enabled because the device was detected as headphones (ALC_HRTF_HEADPHONES_DETECTED_SOFT)");
		break;
	case 5:
		ImGui::TextWrapped("HRTF is disabled because it's unsupported with the current format, e.g. not stereo "
						   "(ALC_HRTF_UNSUPPORTED_FORMAT_SOFT)");
		break;
	default:
		ImGui::TextWrapped("Not sure why HRTF is %s, unknown status value %d!", enabled ? "enabled" : "disabled ",
						   status);
		break;
	}
}

void DrawOpenALInfo(const soundOutputInfo_t &info) {
	ImGui::Separator();
	if (!ImGui::TreeNode("OpenAL Info")) {
		hooks::AddTooltip("Click to show information about the current OpenAL device");
		return;
	}
	ImGui::BeginDisabled();
	ImGui::Text("OpenAL vendor: %s", info.vendor.c_str());
	ImGui::Text("OpenAL renderer: %s", info.renderer.c_str());
	ImGui::Text("OpenAL version: %s", info.version.c_str());
	ImGui::Text("Current playback device: %s", info.currentDevice.c_str());
	ImGui::Text("Default playback device: %s", info.defaultDevice.c_str());
	// These lines depend on what the device can report; without the matching flag the value is
	// left out or replaced by a plainer line.
	if (info.disconnectAvailable) {
		ImGui::Text("The device is %s", info.connected ? "Connected" : "! Disconnected !");
	}
	if (info.outputModeAvailable) {
		ImGui::Text("Device's Playback Mode: %s with samplerate %dHz", PlaybackModeName(info.outputMode),
					info.sampleRate);
	} else {
		ImGui::Text("Devices's Samplerate: %dHz", info.sampleRate);
	}
	if (info.outputLimiterAvailable) {
		ImGui::Text("Output-Limiter: %s", info.outputLimiter ? "Enabled" : "Disabled");
	} else {
		ImGui::TextUnformatted("(Output-Limiter extension ALC_SOFT_output_limiter not available)");
	}
	if (info.hrtfAvailable) {
		ImGui::Text("HRTF is: %s", info.hrtf ? "Enabled" : "Disabled");
		DrawHRTFStatus(info.hrtf, info.hrtfStatus);
	}
	ImGui::EndDisabled();
	ImGui::TreePop();
}

void DrawAudioSettings(const soundOutputInfo_t &info) {
	SeparatorText("Settings that require restarting the game");
	if (ImGui::Combo("Sound Device", &selAlDevice, AlDeviceLabel, nullptr, static_cast<int>(alDevices.size())) &&
		selAlDevice >= 0 && selAlDevice < static_cast<int>(alDevices.size())) {
		// Index 0 is stored as "default" and not as its displayed text, so InitAudioOptionsMenu
		// recognises it at the next opening.
		cvarSystem->SetCVarString("s_device", selAlDevice == 0 ? "default" : alDevices[selAlDevice].c_str());
		hooks::ShowWarningOverlay("Changing the sound device only takes effect after restarting!");
	}
	hooks::AddTooltip("s_device");

	// Tells whether the effects can be used at all, whereas info.useEFXReverb tells whether they
	// are in use now. The controls below need both.
	const int efx = soundSystem->IsEFXAvailable();
	if (efx != 0) {
		bool reverb = Bool("s_useEAXReverb");
		if (ImGui::Checkbox("Use EAX/EFX Reverb Effects", &reverb)) {
			SetBool("s_useEAXReverb", reverb);
			// Warns only when the choice differs from the running state; ticking the box and
			// unticking it again ends without a second warning.
			if (reverb != info.useEFXReverb) {
				hooks::ShowWarningOverlay("Enabling/disabling EFX only takes effect after restarting!");
			}
		}
		hooks::AddTooltip("s_useEAXReverb");
	} else {
		bool reverb = false;
		ImGui::BeginDisabled();
		ImGui::Checkbox("Use EAX/EFX Reverb Effects", &reverb);
		ImGui::EndDisabled();
		Tooltip("EFX effects are not available in your OpenAL implementation.\nConsider using OpenAL-Soft.");
	}

	SeparatorText("Settings that take effect immediately");
	float volume = cvarSystem->GetCVarFloat("s_volume_dB");
	if (volume == 0.0f) {
		volume = 0.0f; // no "-0.0"
	}
	if (ImGui::SliderFloat("Volume", &volume, -40.0f, 10.0f, "%.1f", 0)) {
		cvarSystem->SetCVarFloat("s_volume_dB", volume);
	}
	hooks::AddTooltip("s_volume_dB");
	hooks::AddDescrTooltip("The game's main volume in dB. 0 is the regular maximum volume");
	BoolOption("Scale down and clamp all sound volumes", "s_scaleDownAndClamp");
	DrawAutoOffOn("OpenAL output limiter", "s_alOutputLimiter", info.outputLimiterAvailable,
				  "Your OpenAL version doesn't support configuring output-limiter (needs ALC_SOFT_output_limiter "
				  "extension)");
	DrawAutoOffOn("Use HRTF", "s_alHRTF", info.hrtfAvailable,
				  "Your OpenAL version doesn't support configuring HRTF (needs ALC_SOFT_HRTF extension)");
	// Follows the running state and not the checkbox: after the effects are ticked, this slider
	// stays disabled until the game has been restarted.
	if (info.useEFXReverb) {
		float gain = cvarSystem->GetCVarFloat("s_alReverbGain");
		if (ImGui::SliderFloat("Strength of EFX Reverb Effects", &gain, 0.0f, 1.0f, "%.2f",
							   ImGuiSliderFlags_AlwaysClamp)) {
			cvarSystem->SetCVarFloat("s_alReverbGain", gain);
		}
		hooks::AddTooltip("s_alReverbGain");
		hooks::AddDescrTooltip("the default value is 0.5");
	} else {
		float gain = 0.0f;
		ImGui::BeginDisabled();
		ImGui::SliderFloat("Strength of EFX Reverb Effects", &gain, 0.0f, 1.0f, "Disabled", 0);
		ImGui::EndDisabled();
		// Tells effects that are switched off from effects that OpenAL does not offer.
		Tooltip(efx != 0 ? "EFX reverb effects are currently disabled"
						 : "Your OpenAL version doesn't support EFX");
	}
	BoolOption("Play default beep for missing sounds", "s_playDefaultSound");
	DrawOpenALInfo(info);
}

} // namespace

void DrawAudioOptionsMenu() {
	ImGui::BeginChild("audiochild", ImVec2(0, 0), false, 0);
	// Gives the controls what the label column leaves: with 900 available and a column of 300 they
	// are 600 wide. The column's width must have been computed by InitMenu before this runs.
	ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x - audioMenuItemOffset);
	// Taken once, so that the settings and the device information of one frame describe the same
	// state.
	const soundOutputInfo_t info = soundSystem != nullptr ? soundSystem->GetOutputInfo() : soundOutputInfo_t();
	if (!info.deviceOpen) {
		ImGui::BeginDisabled();
		ImGui::TextUnformatted(Bool("s_noSound") ? "Sound is disabled with s_noSound, so there's nothing to show here!"
												 : "!!! No OpenAL device is opened, so there is no sound !!!");
		ImGui::EndDisabled();
	} else {
		// DrawAudioSettings calls the sound system directly, so it has to stay behind the test for
		// an open device.
		DrawAudioSettings(info);
	}
	ImGui::PopItemWidth();
	ImGui::EndChild();
}

} // namespace Telvo3Settings
