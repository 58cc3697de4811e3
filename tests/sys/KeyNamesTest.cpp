// Scan-code key names, keyboard layouts with their console key, and controller families.

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "framework/CVarSystem.h"
#include "framework/CommonLocal.h"
#include "framework/KeyInput.h"
#include "sys/KeyNames.h"
#include "tests/framework/support/FrameworkTest.h"

namespace {

// A German keyboard, and a few keys that make the conversions show.
SDL_Keycode GermanLayout(SDL_Scancode scancode) {
	// Serves as the key code query in place of the real keyboard. The cases lead to different
	// results in the naming code: a plain character, ISO-8859-1 letters with and without a
	// capital, a character outside that set, a key with a name but no character, and no key code.
	switch (scancode) {
	case SDL_SCANCODE_GRAVE:
		return '^';
	case SDL_SCANCODE_SEMICOLON:
		return 246; // o with diaeresis
	case SDL_SCANCODE_MINUS:
		return 223; // sharp s
	case SDL_SCANCODE_Y:
		// SDL key codes of letters are the lower-case characters, while the name expected for this
		// key is "Z".
		return 'z';
	case SDL_SCANCODE_APOSTROPHE:
		return 0x20AC; // the euro sign, not in ISO-8859-1
	case SDL_SCANCODE_INTERNATIONAL1:
		// The same value as SDLK_UNKNOWN, so the key falls back to its scan-code name.
		return 0;
	case SDL_SCANCODE_NONUSBACKSLASH:
		return SDLK_F13; // a key code named after its scan code
	default:
		return SDLK_UNKNOWN;
	}
}

SDL_Keycode UsLayout(SDL_Scancode scancode) {
	// Only the key that opens the console has a code here, which is enough for the layout to be
	// detected. The casts give both branches the same type.
	return scancode == SDL_SCANCODE_GRAVE ? SDL_Keycode('`') : SDL_Keycode(SDLK_UNKNOWN);
}

SDL_Keycode AtSignLayout(SDL_Scancode scancode) {
	return scancode == SDL_SCANCODE_GRAVE ? SDL_Keycode('@') : SDL_Keycode(SDLK_UNKNOWN);
}

// The query, the cvars and gamepadType outlive a single test, so the teardown puts them back for
// the next one.
class KeyNamesTest : public zxFrameworkTest {
protected:
	void TearDown() override {
		Sys_SetKeycodeQuery(nullptr);
		cvarSystem->SetCVarString("in_kbd", "auto");
		cvarSystem->SetCVarInteger("joy_gamepadLayout", -1);
		gamepadType = Q8_GAMEPAD_XINPUT;
		// The base class comes last, because the lines above still use cvarSystem.
		zxFrameworkTest::TearDown();
	}
	// The console key of the layout, detected afresh.
	unsigned char ConsoleKey(const char *layout, bool shifted) {
		cvarSystem->SetCVarString("in_kbd", layout);
		// The console key is kept until in_kbd is marked as modified. Setting "auto" over "auto"
		// changes no text, so the mark is set by hand; without it a test that swapped the query
		// could get the key of the previous layout.
		cvarSystem->Find("in_kbd")->SetModified();
		return Sys_GetConsoleKey(shifted);
	}
};

} // namespace

TEST_F(KeyNamesTest, ScanCodeNames) {
	EXPECT_STREQ(Sys_GetScancodeName(K_SC_A), "SC_A");
	EXPECT_STREQ(Sys_GetScancodeName(290), "SC_GRAVE");
	EXPECT_STREQ(Sys_GetScancodeName(K_SC_INTERNATIONAL9), "SC_INTERNATIONAL9");
	EXPECT_STREQ(Sys_GetScancodeName(K_LAST_SCANCODE), "SC_CURRENCYSUBUNIT");
	// The numbers have gaps: 308 lies between scan codes but has no name, and 255 is no scan-code
	// key at all. Both give null and not an empty string.
	EXPECT_EQ(Sys_GetScancodeName(308), nullptr);
	EXPECT_EQ(Sys_GetScancodeName(255), nullptr);
	// Names are looked up without regard to case. An unknown name gives -1.
	EXPECT_EQ(Sys_GetKeynumForScancodeName("sc_grave"), 290);
	EXPECT_EQ(Sys_GetKeynumForScancodeName("SC_THOUSANDSSEPARATOR"), K_SC_THOUSANDSSEPARATOR);
	EXPECT_EQ(Sys_GetKeynumForScancodeName("SC_ESCAPE"), -1);
	EXPECT_EQ(Sys_GetLocalizedScancodeName(255), nullptr);
}

TEST_F(KeyNamesTest, LocalisedScanCodeNamesFollowTheLayout) {
	Sys_SetKeycodeQuery(GermanLayout);
	// The two columns differ where the encoding matters. Key code 246 is the single byte f6 in
	// ISO-8859-1, but in UTF-8 mode its capital, U+00D6, gives c3 96. The euro sign, 0x20AC, is
	// above 0xFF, so the first column falls back to the scan-code name and the second has its
	// three bytes.
	const struct {
		int key;
		const char *iso;
		const char *utf8;
	} cases[] = {
		{ K_SC_GRAVE, "^", "^" },
		{ K_SC_SEMICOLON, "\xf6", "\xc3\x96" },               // capital in UTF-8 mode
		{ K_SC_MINUS, "\xdf", "\xc3\x9f" },                   // sharp s has no capital
		{ K_SC_Y, "Z", "Z" },                                 // SDL names letters in capitals
		{ K_SC_APOSTROPHE, "SC_APOSTROPHE", "\xe2\x82\xac" }, // no ISO-8859-1 form
		{ K_SC_INTERNATIONAL1, "SC_INTERNATIONAL1", "SC_INTERNATIONAL1" },
		{ K_SC_NONUSBACKSLASH, "F13", "F13" },
		{ K_SC_A, "SC_A", "SC_A" }, // no key code at all
	};
	for (const auto &c : cases) {
		// Building a string makes the comparison go by content. The name must not be null for the
		// keys in this table.
		EXPECT_EQ(std::string(Sys_GetLocalizedScancodeName(c.key)), c.iso) << c.key;
		EXPECT_EQ(std::string(Sys_GetLocalizedScancodeNameUTF8(c.key)), c.utf8) << c.key;
	}
	EXPECT_STREQ(zxKeyInput::KeyNumToString(K_SC_GRAVE, true), "^");
	EXPECT_STREQ(zxKeyInput::KeyNumToString(K_SC_GRAVE, false), "SC_GRAVE");
}

TEST_F(KeyNamesTest, ConsoleKeyOfTheLayout) {
	Sys_SetKeycodeQuery(UsLayout);
	EXPECT_EQ(ConsoleKey("auto", false), '`');
	EXPECT_EQ(Sys_GetConsoleKey(true), '~'); // kept until in_kbd changes
	// Two calls but one message: the second used the layout that the first had detected.
	EXPECT_EQ(Printed(), "Detected keyboard layout as \"english\"\n");

	Sys_SetKeycodeQuery(AtSignLayout);
	EXPECT_EQ(ConsoleKey("auto", false), '@');
	// The detected '@' becomes the console key itself, but has no known shifted character, which
	// is reported as 0.
	EXPECT_EQ(Sys_GetConsoleKey(true), 0);

	Sys_SetKeycodeQuery(UsLayout);
	// Drops the detection messages so far, because the check below compares the complete output.
	Clear();
	// A layout named by the user wins over the keyboard: the query still reports ` (96), yet the
	// key is the French < (60), and the mismatch is only warned about. The name is accepted in any
	// case and stored back in lower case.
	EXPECT_EQ(ConsoleKey("French", false), '<');
	EXPECT_STREQ(cvarSystem->GetCVarString("in_kbd"), "french");
	EXPECT_EQ(Sys_GetConsoleKey(true), '>');
	EXPECT_EQ(Printed(), "^3WARNING: ^1in_kbd is set to \"french\", but the actual keycode of the 'console key' is ` "
						 "(96), not < (60), so this might not work that well..\n\n");

	Sys_SetKeycodeQuery(GermanLayout);
	// The '^' on this key is detected as German, whose shifted character is the degree sign, 176
	// in ISO-8859-1.
	EXPECT_EQ(ConsoleKey("auto", true), 176);
	EXPECT_EQ(ConsoleKey("german", false), '^');
	EXPECT_EQ(ConsoleKey("unknown", false), '^'); // not a layout name: back to detection

	cvarSystem->SetCVarBool("in_ignoreConsoleKey", true);
	EXPECT_EQ(ConsoleKey("german", false), 0);
	// Set back here because the fixture's teardown doesn't cover this cvar.
	cvarSystem->SetCVarBool("in_ignoreConsoleKey", false);
}

TEST_F(KeyNamesTest, ControllerButtonNamesFollowTheFamily) {
	const struct {
		int layout;
		const char *south;
		const char *east;
		const char *back;
		const char *start;
	} cases[] = {
		{ 0, "Pad A", "Pad B", "Pad Back", "Pad Start" },
		{ 1, "Pad B", "Pad A", "Pad -", "Pad (+)" },
		{ 2, "Pad Cross", "Pad Circle", "Pad Share", "Pad Options" },
		{ 3, "Pad Cross", "Pad Circle", "Pad Select", "Pad Start" },
	};
	for (const auto &c : cases) {
		cvarSystem->SetCVarInteger("joy_gamepadLayout", c.layout);
		EXPECT_STREQ(Sys_GetLocalizedJoyKeyName(K_JOY_BTN_SOUTH), c.south);
		EXPECT_STREQ(Sys_GetLocalizedJoyKeyName(K_JOY_BTN_EAST), c.east);
		EXPECT_STREQ(Sys_GetLocalizedJoyKeyName(K_JOY_BTN_BACK), c.back);
		EXPECT_STREQ(Q8_GetGamepadStartButtonName(), c.start);
	}
	// The four valid layouts must not warn. The warning for 5 is checked further down.
	EXPECT_EQ(Printed(), "");
	EXPECT_STREQ(Sys_GetLocalizedJoyKeyName(K_JOY_TRIGGER2), "Trigger 2");
	EXPECT_STREQ(Sys_GetLocalizedJoyKeyName(K_JOY_BTN_LPADDLE1), "Pad P3");
	EXPECT_EQ(Sys_GetLocalizedJoyKeyName(K_JOY_BTN_GUIDE), nullptr);
	// The start button has no name here; it comes from Q8_GetGamepadStartButtonName instead.
	EXPECT_EQ(Sys_GetLocalizedJoyKeyName(K_JOY_BTN_START), nullptr);
	EXPECT_EQ(Sys_GetLocalizedJoyKeyName(K_MOUSE1), nullptr);

	// An invalid layout still gives usable names, and the warning is printed on each lookup, so
	// two calls print it twice.
	cvarSystem->SetCVarInteger("joy_gamepadLayout", 5);
	EXPECT_STREQ(Sys_GetLocalizedJoyKeyName(K_JOY_BTN_WEST), "Pad X");
	EXPECT_STREQ(Q8_GetGamepadStartButtonName(), "Pad Start");
	EXPECT_EQ(Printed(), "^3WARNING: ^1joy_gamepadLayout has invalid value 5 !\n\n"
						 "^3WARNING: ^1joy_gamepadLayout has invalid value 5 !\n\n");

	// Automatic: the family of the controller last detected.
	cvarSystem->SetCVarInteger("joy_gamepadLayout", -1);
	// With -1 the names follow the global gamepadType, set here directly as a detection would
	// leave it.
	gamepadType = Q8_GamepadTypeFor(SDL_CONTROLLER_TYPE_PS4);
	EXPECT_STREQ(Sys_GetLocalizedJoyKeyName(K_JOY_BTN_SOUTH), "Pad Cross");
	EXPECT_STREQ(Q8_GetGamepadStartButtonName(), "Pad Options");
	EXPECT_STREQ(zxKeyInput::KeyNumToString(K_JOY_BTN_SOUTH, true), "Pad Cross");
	EXPECT_STREQ(zxKeyInput::KeyNumToString(K_JOY_BTN_SOUTH, false), "JOY_BTN_SOUTH");
}

// Types without a family of their own, such as the virtual and the unknown one, count as XInput.
TEST_F(KeyNamesTest, ControllerFamilies) {
	const struct {
		SDL_GameControllerType type;
		Q8_Gamepad_Type family;
	} cases[] = {
		{ SDL_CONTROLLER_TYPE_PS3, Q8_GAMEPAD_PLAYSTATION_OLD },
		{ SDL_CONTROLLER_TYPE_PS4, Q8_GAMEPAD_PLAYSTATION },
		{ SDL_CONTROLLER_TYPE_PS5, Q8_GAMEPAD_PLAYSTATION },
		{ SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, Q8_GAMEPAD_NINTENDO },
		{ SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT, Q8_GAMEPAD_NINTENDO },
		{ SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT, Q8_GAMEPAD_NINTENDO },
		{ SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, Q8_GAMEPAD_NINTENDO },
		{ SDL_CONTROLLER_TYPE_XBOXONE, Q8_GAMEPAD_XINPUT },
		{ SDL_CONTROLLER_TYPE_VIRTUAL, Q8_GAMEPAD_XINPUT },
		{ SDL_CONTROLLER_TYPE_UNKNOWN, Q8_GAMEPAD_XINPUT },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Q8_GamepadTypeFor(c.type), c.family) << c.type;
	}
}

TEST_F(KeyNamesTest, DetectsAConnectedController) {
	if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
		GTEST_SKIP() << "no game-controller support: " << SDL_GetError();
	}
	// A virtual joystick with the USB IDs of a PS4 controller.
	SDL_VirtualJoystickDesc desc;
	// Clears the optional members, callbacks included, so SDL sees them as not set. The version
	// has to be filled in afterwards, or SDL refuses the description.
	SDL_zero(desc);
	desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
	desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
	desc.naxes = 6;
	desc.nbuttons = 15;
	desc.vendor_id = 0x054c;
	desc.product_id = 0x09cc;
	desc.name = "Test Pad";
	const int index = SDL_JoystickAttachVirtualEx(&desc);
	ASSERT_GE(index, 0) << SDL_GetError();
	SDL_GameController *gc = SDL_GameControllerOpen(index);
	ASSERT_NE(gc, nullptr) << SDL_GetError();
	setGamepadType(gc);
	// The results are copied before the cleanup, which undoes the setup in reverse: close, detach,
	// quit. The expectations come last and need nothing from SDL.
	const Q8_Gamepad_Type detected = gamepadType;
	const std::string printed = Printed();
	SDL_GameControllerClose(gc);
	SDL_JoystickDetachVirtual(index);
	SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);

	EXPECT_EQ(detected, Q8_GAMEPAD_PLAYSTATION);
	EXPECT_NE(printed.find(" as type Playstation-like\n"), std::string::npos) << printed;
	// The IDs are printed as four hexadecimal digits each, so 0x054c keeps its leading zero. The
	// search text stops before the GUID, whose value is left open.
	EXPECT_NE(printed.find("  USB IDs: 054c:09cc Joystick Name: \"Test Pad\" GUID: "), std::string::npos) << printed;
}
