// The settings menu's video and audio tabs over a real OpenGL window (a private Xvfb with
// Mesa) with the renderer's modes and variables and the sound system on OpenAL Soft's null
// back end. A tab is drawn alone in a window of the test; what it shows is read from Dear
// ImGui's text log, its buttons and combo entries are activated the way keyboard navigation
// does it, and what it queues is recorded by a command system that forwards the rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "renderer/RenderSystem.h"
#include "sound/OpenAL.h"
#include "sound/Sound.h"
#include "sys/ImGuiHooks.h"
#include "sys/Telvo3SettingsMenuLocal.h"
#include "tests/window/ImGuiTestSupport.h"

namespace {

namespace hooks = Q8::ImGuiHooks;
namespace menu = Telvo3Settings;

// One tab in a window of its own; the tabs are initialised at the first draw after an opening,
// as the settings window does it.
class zxTabWindows : public zxImGuiWindows {
public:
	// Picks the tab that DrawSettingsMenu draws. Open sets it together with init before the window
	// is opened.
	bool video = true;
	// True asks the next draw to initialise the rows and both tabs again. The draw clears it, so
	// later frames keep the menu's state and see variable changes as the user's.
	bool init = true;
	std::string shown; // the text of the last frame
	void DrawSettingsMenu() override {
		if (init) {
			init = false;
			for (menu::CVarOption &row : menu::videoOptionsImmediately) {
				row.Init();
			}
			menu::InitVideoOptionsMenu();
			menu::InitAudioOptionsMenu();
		}
		ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
		ImGui::SetNextWindowSize(ImVec2(600, 440), ImGuiCond_Always);
		ImGui::Begin("Tab");
		// Logging starts inside the window and opens tree nodes down to a depth of 8, so their
		// contents reach the text too.
		ImGui::LogToBuffer(8);
		if (video) {
			menu::DrawVideoOptionsMenu();
		} else {
			menu::DrawAudioOptionsMenu();
		}
		// The copy has to come before LogFinish, which empties Dear ImGui's log buffer.
		shown = GImGui->LogBuffer.c_str();
		ImGui::LogFinish();
		ImGui::End();
	}
	void OpenCloseSettingsMenu(bool) override {}
	void DrawServerBrowser() override {}
	void DrawCreateServer() override {}
	void DrawPlayerSetup() override {}
	void OpenCloseServerBrowser(bool) override {}
	void DrawToolWindows() override {}
};

// What FakeSetMachineSpec stores as the detected quality. It is a global because a command
// function carries no state of its own; -1 leaves the quality unset.
int machineSpecResult = -1;

void FakeSetMachineSpec(const zxCmdArgs &) {
	cvarSystem->SetCVarInteger("com_imageQuality", machineSpecResult);
}

// The program's own OpenAL function table, fetched at the first SetUp and copied back over openal
// in each TearDown, because a test may replace an entry.
const zxOpenAL *programOpenAL = nullptr;

// Adds to the window fixture a recording command system, fixed starting values and the sound
// system's shutdown. Several tests call TearDown and SetUp between their cases, so the two must
// stay a matching pair that can run many times in one test.
class ImGuiVideoAudio : public zxImGuiWindowTest {
protected:
	void SetUp() override {
		zxImGuiWindowTest::SetUp();
		imguiWindows = &windows;
		// real is set before the recorder is installed, because nearly every call on the recorder
		// is passed on through it.
		recorder.real = cmdSystem;
		recorder.appended.clear();
		cmdSystem = &recorder;
		if (programOpenAL == nullptr) {
			programOpenAL = &OpenAL_ProgramTable();
		}
		// The values each case starts from. Tests rely on them: the custom height 486, for
		// example, is what ResetWritesEveryRememberedValueBack expects to get back.
		const char *const values[][2] = {
			{ "r_mode", "3" },
			{ "r_customWidth", "720" },
			{ "r_customHeight", "486" },
			{ "r_fullscreen", "0" },
			{ "r_fullscreenDesktop", "0" },
			{ "r_multiSamples", "0" },
			{ "com_imageQuality", "2" },
			{ "image_usePrecompressedTextures", "0" },
			{ "image_useCompression", "0" },
			{ "image_useNormalCompression", "0" },
			{ "s_noSound", "0" },
			{ "s_device", "default" },
			{ "s_alHRTF", "-1" },
			{ "s_alOutputLimiter", "-1" },
		};
		for (const auto &v : values) {
			cvarSystem->SetCVarString(v[0], v[1]);
		}
		// The recorder hands AddCommand on to the engine's command system, which outlives this
		// fixture, and TearDown does not remove these two commands. The static flag therefore
		// registers them once for the whole program.
		static bool specCommands = false;
		if (!specCommands) {
			specCommands = true;
			recorder.AddCommand("execMachineSpec", Com_ExecMachineSpec_f, CMD_FL_SYSTEM, "", nullptr);
			recorder.AddCommand("setMachineSpec", FakeSetMachineSpec, CMD_FL_SYSTEM, "", nullptr);
		}
	}

	void TearDown() override {
		// The sound system shuts down first, still using the table it ran with; only then is the
		// table restored. The commands are removed through the recorder while it is installed, and
		// the base class closes the window last.
		soundSystem->Shutdown();
		openal = *programOpenAL;
		for (const char *name : { "listSounds", "listSoundDecoders", "listSubtitles", "reloadSounds", "testSound",
								  "s_restart" }) {
			recorder.RemoveCommand(name);
		}
		cmdSystem = recorder.real;
		zxImGuiWindowTest::TearDown();
	}

	// The window, the menu opened on the tab, two frames drawn.
	void Open(bool video) {
		Start();
		// Off the tab: a tooltip window would end the text log.
		MovePointer(630, 470);
		// Both flags are set before the window opens, so the first draw initialises the tabs from
		// the variables as the test has set them. Values set after Open count as changes.
		windows.video = video;
		windows.init = true;
		hooks::OpenWindow(Q8_ImGuiWin_Settings);
		// A new context hides a window's first frames.
		for (int i = 0; i < 10 && (i < 2 || windows.shown.empty()); i++) {
			// Cleared before each frame, so text found afterwards comes from that frame and not an
			// earlier one. At least two frames are drawn, and at most ten while the tab stays
			// empty.
			windows.shown.clear();
			SwapFrame();
		}
	}

	// Draws n frames. It hides the base class's Frames(), which returns Dear ImGui's frame count.
	void Frames(int n) {
		for (int i = 0; i < n; i++) {
			SwapFrame();
		}
	}

	// Activates the tab's button or combo as keyboard navigation does; a disabled one refuses.
	void Press(const char *child, const char *label) {
		// The item's ID is its label hashed with the child's ID as seed, just as Dear ImGui
		// computes it. This reaches only items placed directly in the child, not those under a
		// pushed ID. The activation is taken up by the next frame, and the second frame shows its
		// result.
		ImGuiWindow *w = Child(child);
		ASSERT_NE(w, nullptr) << child;
		ImGui::ActivateItem(ImHashStr(label, 0, w->ID));
		Frames(2);
	}

	int Int(const char *name) { return cvarSystem->GetCVarInteger(name); }
	void Set(const char *name, const char *value) { cvarSystem->SetCVarString(name, value); }

	zxTabWindows windows;
	zxRecordingCmdSystem recorder;
};

// The lines of the shown text that contain the piece.
std::vector<std::string> LinesWith(const std::string &text, const std::string &piece) {
	std::vector<std::string> lines;
	size_t start = 0;
	// The <= lets the text's last line be examined even when it is empty. For "a\nb" the size is
	// 3: the first line ends at 1, the second starts at 2 and ends at 3, and start becomes 4,
	// which ends the loop.
	while (start <= text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos) {
			end = text.size();
		}
		const std::string line = text.substr(start, end - start);
		if (line.find(piece) != std::string::npos) {
			lines.push_back(line);
		}
		start = end + 1;
	}
	return lines;
}

TEST_F(ImGuiVideoAudio, ModeListStartsAtModeThreeSortedBehindCustom) {
	Open(true);
	std::vector<std::pair<int, int>> expected;
	int w = 0, h = 0;
	// Reads the renderer's modes from 3 upwards until it reports no such mode, so the test follows
	// the renderer's table instead of repeating it.
	for (int mode = 3; renderModeInfo(&w, &h, mode); mode++) {
		expected.push_back({ w, h });
	}
	ASSERT_GT(expected.size(), 10u);
	// One more than the renderer's modes, for the "Custom" entry at index 0 with mode -1.
	ASSERT_EQ(menu::vidModes.size(), expected.size() + 1);
	EXPECT_STREQ(menu::vidModes[0].label, "Custom");
	EXPECT_EQ(menu::vidModes[0].mode, -1);
	std::vector<std::pair<int, int>> listed;
	for (size_t i = 1; i < menu::vidModes.size(); i++) {
		const menu::VidMode &m = menu::vidModes[i];
		ASSERT_GE(m.mode, 3);
		ASSERT_TRUE(renderModeInfo(&w, &h, m.mode));
		EXPECT_EQ(std::make_pair(w, h), std::make_pair(m.width, m.height)) << m.mode;
		char label[32];
		// The width is padded to four places, so 640 gives " 640 x 480" with a leading space, and
		// the entries line up.
		snprintf(label, sizeof(label), "%4d x %d", w, h);
		EXPECT_STREQ(m.label, label);
		listed.push_back({ m.width, m.height });
		if (i > 1) {
			EXPECT_LE(menu::vidModes[i - 1].width, m.width) << m.label;
			// Entries of equal width must grow strictly in height, so the same size listed twice
			// fails here.
			if (menu::vidModes[i - 1].width == m.width) {
				EXPECT_LT(menu::vidModes[i - 1].height, m.height) << m.label;
			}
		}
	}
	// Pairs sort by width, then height, which is the order the menu must have. listed is left in
	// menu order, so equality shows that no mode is lost, added or misplaced.
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(listed, expected);
	EXPECT_STREQ(menu::vidModes[1].label, " 640 x 480");
}

TEST_F(ImGuiVideoAudio, UnknownModesAreWrittenBackAndModesOffTheListShowCustom) {
	struct Case {
		const char *mode;
		int stored;
		const char *shown;
		bool customSize;
	};
	// Mode 2 stays stored although the list starts at 3: it shows "Custom" but no size fields,
	// which appear only for mode -1. The unknown 99 ends up as 4, and the unknown -5 as -1.
	const Case cases[] = {
		{ "2", 2, "Custom", false },        // known to the renderer, below the list
		{ "99", 4, " 800 x 600", false },   // unknown
		{ "-5", -1, "Custom", true },       // unknown, negative
		{ "15", 15, "1920 x 1080", false }, // on the list
		{ "-1", -1, "Custom", true },
	};
	for (const Case &c : cases) {
		Set("r_mode", c.mode);
		Open(true);
		EXPECT_EQ(Int("r_mode"), c.stored) << c.mode;
		ASSERT_GE(menu::selModeIdx, 0);
		EXPECT_STREQ(menu::vidModes[menu::selModeIdx].label, c.shown) << c.mode;
		// Dear ImGui logs a framed value as "{ value } Label", so this one line proves both the
		// entry shown and the control it belongs to.
		EXPECT_EQ(LinesWith(windows.shown, std::string("{ ") + c.shown + " } Resolution").size(), 1u)
			<< c.mode << "\n"
			<< windows.shown;
		EXPECT_EQ(!LinesWith(windows.shown, "Custom Resolution (width x height)").empty(), c.customSize) << c.mode;
		// Ends the case as the end of a test would and prepares a fresh window and variables for
		// the next. The closing SetUp also gives the framework's final TearDown something to undo.
		TearDown();
		SetUp();
	}
}

TEST_F(ImGuiVideoAudio, CustomResolutionIsClampedBeforeItIsStored) {
	struct Case {
		int width, height, storedWidth, storedHeight;
	};
	// Width and height are each held to 1 to 128000 independently: 0 x 200000 becomes 1 x 128000.
	// The last height is the smallest int, written as a subtraction because 2147483648 does not
	// fit an int.
	const Case cases[] = {
		{ 0, 200000, 1, 128000 },
		{ -7, 5, 1, 5 },
		{ 1920, 1080, 1920, 1080 },
		{ 128001, 1, 128000, 1 },
		{ 128000, -2147483647 - 1, 128000, 1 },
	};
	Set("r_mode", "-1");
	Open(true);
	for (const Case &c : cases) {
		menu::StoreCustomResolution(c.width, c.height);
		EXPECT_EQ(Int("r_customWidth"), c.storedWidth) << c.width;
		EXPECT_EQ(Int("r_customHeight"), c.storedHeight) << c.height;
	}
}

// The two fields of the custom size, typed into or pasted into as a user does: the
// keyboard's navigation starts the edit, text events and Ctrl+V fill it.
TEST_F(ImGuiVideoAudio, TypedOrPastedCustomResolutionIsClamped) {
	Set("r_mode", "-1");
	Open(true);
	ImGuiWindow *child = Child("vidchild");
	ASSERT_NE(child, nullptr);
	// The two fields share one label. Their IDs follow Dear ImGui's stack: the label is hashed
	// with the child's ID, then the field's index 0 or 1 as raw bytes, then the field's own empty
	// label.
	const ImGuiID group = ImHashStr("Custom Resolution (width x height)", 0, child->ID);
	const auto field = [group](int index) { return ImHashStr("", 0, ImHashData(&index, sizeof(index), group)); };
	const auto edit = [&](int index) {
		// An activation from the keyboard makes the field start text editing. It also selects the
		// old content, so typing "0" replaces 720 instead of extending it.
		GImGui->NavInputSource = ImGuiInputSource_Keyboard;
		ImGui::ActivateItem(field(index));
		Frames(2);
		// An ASSERT inside a lambda returns only from the lambda; the test itself goes on after
		// the failure.
		ASSERT_EQ(GImGui->ActiveId, field(index)) << "editing field " << index;
	};
	const auto type = [&](const char *text) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = SDL_TEXTINPUT;
		snprintf(ev.text.text, sizeof(ev.text.text), "%s", text);
		// The event goes straight to the hooks and bypasses SDL's queue, so no real keyboard input
		// is needed.
		hooks::ProcessEvent(&ev);
		Frames(1);
	};
	edit(0);
	type("0");
	// The value is stored while the field is still being edited, so it must be clamped at once: 0
	// becomes 1 without Enter or leaving the field.
	EXPECT_EQ(Int("r_customWidth"), 1);
	edit(1);
	type("200000");
	EXPECT_EQ(Int("r_customHeight"), 128000);

	ASSERT_EQ(SDL_SetClipboardText("999999"), 0) << SDL_GetError();
	edit(0);
	// The back end reads Ctrl from SDL's own key state.
	SDL_SetModState(KMOD_LCTRL);
	SDL_Event ctrl = KeyEvent(SDL_KEYDOWN, SDLK_LCTRL);
	ctrl.key.keysym.mod = KMOD_LCTRL;
	hooks::ProcessEvent(&ctrl);
	SDL_Event v = KeyEvent(SDL_KEYDOWN, SDLK_v);
	v.key.keysym.mod = KMOD_LCTRL;
	hooks::ProcessEvent(&v);
	// This frame lies between press and release, so the field handles the paste while Ctrl and V
	// are both down.
	Frames(1);
	SDL_Event up = KeyEvent(SDL_KEYUP, SDLK_v);
	hooks::ProcessEvent(&up);
	// SDL's modifier state is global. Left at Ctrl, it would turn later key events into shortcuts.
	SDL_SetModState(KMOD_NONE);
	SDL_Event ctrlUp = KeyEvent(SDL_KEYUP, SDLK_LCTRL);
	hooks::ProcessEvent(&ctrlUp);
	Frames(1);
	EXPECT_EQ(Int("r_customWidth"), 128000);
	EXPECT_EQ(Int("r_customHeight"), 128000);
}

TEST_F(ImGuiVideoAudio, ApplyQueuesTheRestartTheChangesNeedAndResetRestores) {
	struct Case {
		const char *what;
		const char *precompressedAtOpening;
		const char *name;
		const char *value;
		bool applyEnabled;
		const char *queued;
	};
	// Mode and antialiasing need only the partial restart, while image settings need the full one.
	// The compression settings count for Apply only when precompressed textures are on: with "0"
	// at the opening, changing image_useCompression enables Reset but not Apply.
	const Case cases[] = {
		{ "nothing changed", "0", nullptr, nullptr, false, "" },
		{ "MSAA", "0", "r_multiSamples", "4", true, "vid_restart partial\n" },
		{ "mode", "0", "r_mode", "4", true, "vid_restart partial\n" },
		{ "precompressed", "0", "image_usePrecompressedTextures", "1", true, "vid_restart\n" },
		{ "compression, precompressed off", "0", "image_useCompression", "1", false, "" },
		{ "compression, precompressed on", "1", "image_useCompression", "1", true, "vid_restart\n" },
		{ "normal maps, precompressed on", "1", "image_useNormalCompression", "2", true, "vid_restart\n" },
	};
	for (const Case &c : cases) {
		// Set before Open, so it belongs to the remembered state and does not count as a change
		// itself.
		Set("image_usePrecompressedTextures", c.precompressedAtOpening);
		Open(true);
		EXPECT_TRUE(menu::IsApplyDisabled()) << c.what;
		EXPECT_TRUE(menu::IsResetDisabled()) << c.what;
		if (c.name != nullptr) {
			Set(c.name, c.value);
		}
		Frames(1);
		EXPECT_EQ(!menu::IsApplyDisabled(), c.applyEnabled) << c.what;
		EXPECT_EQ(!menu::IsResetDisabled(), c.name != nullptr) << c.what;
		// Navigation would not reach a disabled button, but activating it by hand would press it.
		if (c.applyEnabled) {
			Press("vidchild", "Apply");
		}
		// The recorder keeps appended text without running it, so the restart never happens and
		// the window survives for the Reset below. SetUp empties the text for the next case.
		EXPECT_EQ(recorder.appended, c.queued) << c.what;
		if (c.name != nullptr) {
			// Reset still works after Apply, since queuing the restart does not replace the values
			// remembered at the opening. Both buttons must then be disabled again.
			Press("vidchild", "Reset");
		}
		EXPECT_TRUE(menu::IsResetDisabled()) << c.what;
		EXPECT_TRUE(menu::IsApplyDisabled()) << c.what;
		TearDown();
		SetUp();
	}
}

TEST_F(ImGuiVideoAudio, AntialiasingSliderShowsThePowerOfTwoNotAboveTheSamples) {
	Open(true);
	// The slider rounds down to a power of two and stops at 16: 3 shows "2x" and 64 shows "16x",
	// while 0 and 1 both mean none.
	const char *const cases[][2] = { { "0", "No Antialiasing" }, { "1", "No Antialiasing" }, { "2", "2x" }, { "3", "2x" }, { "8", "8x" }, { "16", "16x" }, { "64", "16x" } };
	for (const auto &c : cases) {
		Set("r_multiSamples", c[0]);
		Frames(1);
		EXPECT_EQ(LinesWith(windows.shown, std::string("{ ") + c[1] + " } Antialiasing (MSAA)").size(), 1u)
			<< c[0] << "\n"
			<< windows.shown;
	}
}

TEST_F(ImGuiVideoAudio, ResetWritesEveryRememberedValueBack) {
	Set("r_mode", "-1");
	Set("r_customWidth", "1000");
	Open(true);
	// Changed and reset one at a time, so a value that Reset forgets fails under its own name.
	// Each round relies on the previous one having restored everything.
	const char *const changed[][2] = {
		{ "r_customWidth", "1234" },
		{ "r_fullscreen", "1" },
		{ "r_fullscreenDesktop", "1" },
		{ "r_multiSamples", "8" },
		{ "image_usePrecompressedTextures", "2" },
		{ "image_useCompression", "2" },
		{ "image_useNormalCompression", "2" },
		{ "r_customHeight", "99" },
	};
	for (const auto &v : changed) {
		Set(v[0], v[1]);
		EXPECT_FALSE(menu::IsResetDisabled()) << v[0];
		Press("vidchild", "Reset");
		EXPECT_TRUE(menu::IsResetDisabled()) << v[0];
	}
	EXPECT_EQ(Int("r_mode"), -1);
	EXPECT_EQ(Int("r_customWidth"), 1000);
	EXPECT_EQ(Int("r_customHeight"), 486);
	EXPECT_EQ(recorder.appended, "");
}

TEST_F(ImGuiVideoAudio, QualityPresetsKeepAntialiasingOnlyWhereTheyCanAffordIt) {
	struct Case {
		int preset;
		const char *samples;
		int kept;
	};
	// Presets 2 and 3 keep the samples the user had, and presets 0 and 1 set them to 0. The last
	// case shows that a high preset does not switch antialiasing on by itself.
	const Case cases[] = {
		{ 2, "4", 4 },
		{ 3, "8", 8 },
		{ 0, "4", 0 },
		{ 1, "4", 0 },
		{ 3, "0", 0 },
	};
	for (const Case &c : cases) {
		Set("r_mode", "5");
		Open(true);
		// The window stores the samples it got; the user's choice comes after.
		Set("r_multiSamples", c.samples);
		// The choice is written straight to the menu's variable instead of through its combo; the
		// button then loads whatever it holds.
		menu::qualityPreset = c.preset;
		Press("vidchild", "Load Quality Preset");
		EXPECT_EQ(Int("com_imageQuality"), c.preset);
		EXPECT_EQ(Int("r_multiSamples"), c.kept) << c.preset << " " << c.samples;
		EXPECT_EQ(Int("r_mode"), 5) << "the preset leaves the resolution";
		EXPECT_EQ(recorder.appended, "");
		TearDown();
		SetUp();
	}
}

TEST_F(ImGuiVideoAudio, AnUnsetQualityIsDetectedAtTheOpening) {
	// Each pair is the detected quality and the preset expected. If detection leaves -1, the menu
	// falls back to preset 1.
	const int detected[][2] = { { 0, 0 }, { 3, 3 }, { -1, 1 } };
	for (const auto &d : detected) {
		machineSpecResult = d[0];
		Set("com_imageQuality", "-1");
		Open(true);
		EXPECT_EQ(menu::qualityPreset, d[1]) << d[0];
		TearDown();
		SetUp();
	}
}

// [SECTION] Audio

void StartSound() {
	soundSystem->Init();
	soundSystem->InitHW();
}

TEST_F(ImGuiVideoAudio, WithoutADeviceOnlyTheExplanationIsShown) {
	struct Case {
		const char *noSound;
		bool failOpen;
		const char *line;
	};
	const Case cases[] = {
		{ "1", false, "Sound is disabled with s_noSound, so there's nothing to show here!" },
		{ "0", true, "!!! No OpenAL device is opened, so there is no sound !!!" },
	};
	for (const Case &c : cases) {
		Set("s_noSound", c.noSound);
		if (c.failOpen) {
			// A lambda without captures converts to the plain function pointer in the table. It
			// makes every device opening fail until TearDown restores the table.
			openal.alcOpenDevice = [](const ALCchar *) -> ALCdevice * { return nullptr; };
		}
		StartSound();
		Open(false);
		std::string shown = windows.shown;
		// Only trailing blanks and line ends are removed. The rest is compared whole, so any
		// further control on the tab would fail the test.
		while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) {
			shown.pop_back();
		}
		EXPECT_EQ(shown, c.line);
		TearDown();
		SetUp();
	}
}

TEST_F(ImGuiVideoAudio, DeviceListOffersOpenALsDevicesAndSelectsTheConfiguredOne) {
	StartSound();
	const char *list = soundSystem->GetAllDeviceNames();
	ASSERT_NE(list, nullptr) << "OpenAL Soft enumerates all devices";
	std::vector<std::string> expected = { "(System's default sound device)" };
	// The list is a run of zero-terminated names closed by an empty one, so each step skips the
	// name and its terminator.
	for (const char *e = list; *e != '\0'; e += strlen(e) + 1) {
		expected.push_back(e);
	}
	ASSERT_GE(expected.size(), 2u);
	std::string upper = expected[1];
	for (char &ch : upper) {
		// The cast to unsigned char matters because toupper is undefined for negative values,
		// which bytes of a non-ASCII device name may have.
		ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
	}
	struct Case {
		std::string device;
		int selected;
	};
	// The configured name is matched without regard to case, so the upper-case name still selects
	// entry 1. An empty or unknown name falls back to entry 0.
	const Case cases[] = { { "default", 0 }, { "", 0 }, { upper, 1 }, { "no such device", 0 } };
	for (const Case &c : cases) {
		Set("s_device", c.device.c_str());
		menu::InitAudioOptionsMenu();
		// The same list is expected after each of the four initialisations, so it must be rebuilt
		// and not appended to.
		EXPECT_EQ(menu::alDevices, expected);
		EXPECT_EQ(menu::selAlDevice, c.selected) << c.device;
	}

	// Choosing an entry stores its name, the first one "default".
	Set("s_device", "default");
	Open(false);
	// Entry 1 comes first, because s_device starts at "default" and choosing entry 0 would then
	// change nothing.
	const struct {
		int entry;
		std::string stored;
	} choices[] = { { 1, expected[1] }, { 0, "default" } };
	for (const auto &c : choices) {
		Press("audiochild", "Sound Device");
		ASSERT_FALSE(GImGui->OpenPopupStack.empty());
		ImGuiWindow *popup = GImGui->OpenPopupStack.back().Window;
		ASSERT_NE(popup, nullptr);
		// An entry's ID is its label hashed under its index, which is itself hashed under the
		// popup's ID. The index keeps devices of the same name apart.
		ImGui::ActivateItem(
			ImHashStr(expected[c.entry].c_str(), 0, ImHashData(&c.entry, sizeof(c.entry), popup->ID)));
		Frames(2);
		EXPECT_EQ(std::string(cvarSystem->GetCVarString("s_device")), c.stored);
		EXPECT_EQ(menu::selAlDevice, c.entry);
	}
}

TEST_F(ImGuiVideoAudio, OpenALInfoLinesDescribeTheOpenDevice) {
	StartSound();
	const soundOutputInfo_t info = soundSystem->GetOutputInfo();
	ASSERT_TRUE(info.deviceOpen);
	ASSERT_FALSE(info.outputModeAvailable) << "this OpenAL Soft predates the output-mode extension";
	Open(false);
	const std::string &shown = windows.shown;
	// The texts must match the menu letter for letter, including its "Devices's". The limiter line
	// has a second form for when the extension is absent.
	const std::string lines[] = {
		std::string("OpenAL vendor: ") + info.vendor.c_str(),
		std::string("OpenAL renderer: ") + info.renderer.c_str(),
		std::string("OpenAL version: ") + info.version.c_str(),
		std::string("Current playback device: ") + info.currentDevice.c_str(),
		std::string("Default playback device: ") + info.defaultDevice.c_str(),
		"Devices's Samplerate: " + std::to_string(info.sampleRate) + "Hz",
		info.outputLimiterAvailable ? std::string("Output-Limiter: ") + (info.outputLimiter ? "Enabled" : "Disabled")
									: std::string("(Output-Limiter extension ALC_SOFT_output_limiter not available)"),
	};
	for (const std::string &line : lines) {
		EXPECT_EQ(LinesWith(shown, line).size(), 1u) << line << "\n"
													 << shown;
	}
	EXPECT_STREQ(info.vendor.c_str(), "OpenAL Community");
	EXPECT_GT(info.sampleRate, 0);
	// The connection and HRTF lines depend on optional OpenAL extensions, so they are checked only
	// where the device reports them.
	if (info.disconnectAvailable) {
		EXPECT_EQ(LinesWith(shown, "The device is Connected").size(), 1u) << shown;
	}
	if (info.hrtfAvailable) {
		EXPECT_EQ(LinesWith(shown, std::string("HRTF is: ") + (info.hrtf ? "Enabled" : "Disabled")).size(), 1u)
			<< shown;
	}
	EXPECT_TRUE(LinesWith(shown, "Device's Playback Mode").empty());
}

// The reverb strength follows the reverb the output started with, not the box ticked since.
TEST_F(ImGuiVideoAudio, ReverbStrengthIsOfferedOnlyWhileReverbRuns) {
	// Each case gives the reverb setting when the sound starts, the setting when the tab opens,
	// and the slider's text. Started with "1" and then set to "0", it still shows 0.50.
	const char *const cases[][3] = { { "1", "0", "{ 0.50 } Strength of EFX Reverb Effects" },
									 { "0", "1", "{ Disabled } Strength of EFX Reverb Effects" } };
	for (const auto &c : cases) {
		Set("s_useEAXReverb", c[0]);
		Set("s_alReverbGain", "0.5");
		StartSound();
		ASSERT_EQ(soundSystem->IsEFXAvailable(), 1);
		Set("s_useEAXReverb", c[1]);
		Open(false);
		EXPECT_EQ(LinesWith(windows.shown, c[2]).size(), 1u) << c[0] << "\n"
															 << windows.shown;
		TearDown();
		SetUp();
	}
	// s_useEAXReverb is not among the values SetUp restores, so the test puts it back itself.
	Set("s_useEAXReverb", "1");
}

TEST_F(ImGuiVideoAudio, HRTFComboShowsTheClampedValueAndStoresTheChoice) {
	StartSound();
	ASSERT_TRUE(soundSystem->GetOutputInfo().hrtfAvailable);
	struct Case {
		const char *value;
		const char *shown;
	};
	// Values outside -1 to 1 show the nearest end: 5 appears as "Enabled" and -9 as "Auto".
	const Case cases[] = { { "5", "Enabled" }, { "1", "Enabled" }, { "0", "Disabled" }, { "-1", "Auto (let OpenAL decide)" }, { "-9", "Auto (let OpenAL decide)" } };
	Open(false);
	for (const Case &c : cases) {
		Set("s_alHRTF", c.value);
		Frames(1);
		EXPECT_EQ(LinesWith(windows.shown, std::string("{ ") + c.shown + " } Use HRTF").size(), 1u) << c.value << "\n"
																									<< windows.shown;
	}
	Set("s_alHRTF", "5");
	Frames(1);
	Press("audiochild", "Use HRTF");
	ASSERT_FALSE(GImGui->OpenPopupStack.empty());
	ImGuiWindow *popup = GImGui->OpenPopupStack.back().Window;
	ASSERT_NE(popup, nullptr);
	// "Auto" is the combo's entry 0 and stands for -1, so the stored value is the entry's index
	// less one. The index needs a variable because ImHashData reads it through its address.
	const int first = 0;
	ImGui::ActivateItem(ImHashStr("Auto (let OpenAL decide)", 0, ImHashData(&first, sizeof(first), popup->ID)));
	Frames(2);
	EXPECT_EQ(Int("s_alHRTF"), -1);
}

} // namespace
