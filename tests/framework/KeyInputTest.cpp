// Key numbers and names, key states, bindings and the binding commands.

#include <gtest/gtest.h>

#include <string>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/KeyInput.h"
#include "framework/StandIns.h"
#include "framework/UsercmdGen.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/TestFileSystem.h"

namespace {

// Bindings and language strings are global and outlast a test, so both are emptied. Without that,
// listBinds would show keys of an earlier test and localised names would depend on the order in
// which tests run.
class KeyTest : public zxFrameworkTest {
protected:
	void SetUp() override {
		zxFrameworkTest::SetUp();
		Run("unbindall\n");
		// Drops whatever the reset printed, so that a test sees only its own output.
		Clear();
	}
	void TearDown() override {
		Run("unbindall\n");
		zxCommonLocalTestAccess::LanguageDict().Clear();
		zxFrameworkTest::TearDown();
	}
};

// Two button commands with actions; everything else has none.
class zxTestUsercmdGen : public zxUsercmdGen {
public:
	// Counts the resets asked for by the key code, which is how a test sees that held buttons were
	// released.
	int clears = 0;
	void Clear() override { clears++; }
	// Names are compared without regard to case. UB_NONE marks a binding as ordinary command text
	// instead of a button.
	int CommandStringUsercmdData(const char *cmd) override {
		return zxStr::Icmp(cmd, "_forward") == 0 ? UB_FORWARD : zxStr::Icmp(cmd, "_attack") == 0 ? UB_ATTACK : UB_NONE;
	}
	void Init() override {}
	void InitForNewMap() override {}
	void Shutdown() override {}
	void ClearAngles() override {}
	void InhibitUsercmd(inhibit_t, bool) override {}
	usercmd_t TicCmd(int) override { return usercmd_t(); }
	void UsercmdInterrupt() override {}
	void SetGameSensitivityFactor(float) override {}
	int GetNumUserCommands() override { return 0; }
	const char *GetUserCommandName(int) override { return ""; }
	void MouseState(int &, int &, int &, bool &) override {}
	int ButtonState(int) override { return 0; }
	int KeyState(int) override { return 0; }
	void SetFromUsercmd(const usercmd_t &) override {}
	usercmd_t GetDirectUsercmd() override { return usercmd_t(); }
};

// The completion callback is a plain function and can't capture anything, so its results are
// gathered in globals that the test must empty first.
std::string collected;
int collectedCount;
void Collect(const char *s) {
	collected += s;
	// The bar closes each entry, which lets a test check that two names are direct neighbours.
	collected += "|";
	collectedCount++;
}

} // namespace

TEST_F(KeyTest, NamesToKeyNumbers) {
	// A single character is its own key, so "a" and "A" differ, while longer names ignore case.
	// Hex digits count in lower case only: "0x1f" is 31, but in "0x1F" the F adds nothing and 16
	// remains. A byte above 127 must be read as unsigned, so "\xe4" is 228 and not negative.
	const struct {
		const char *name;
		int key;
	} cases[] = {
		{ "a", 97 },			{ "A", 65 },		   { "0x1f", 31 },		  { "0x1F", 16 },	 { "sc_a", K_SC_A },
		{ "sc_grave", 290 },	{ "mouse1", K_MOUSE1 }, { "xyz", -1 },		  { "", -1 },		 { "PRINTSCREEN", 252 },
		{ "semicolon", ';' },	{ "QUOTE", '"' },	   { "r_shift", 255 },	  { "JOY_BTN_GUIDE", -1 },
		{ "sc_nosuch", -1 },	{ "0x", -1 },		   { "0x123", -1 },   { "0x134", K_CONSOLE }, { "0x100", -1 },		  { "KP_ENTER", K_KP_ENTER },
		{ "\xe4", 228 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(zxKeyInput::StringToKeyNum(c.name), c.key) << c.name;
	}
	// A null name is answered like an unknown one, not dereferenced.
	EXPECT_EQ(zxKeyInput::StringToKeyNum(nullptr), -1);
}

TEST_F(KeyTest, KeyNumbersToNames) {
	// The value -1 has its own text, apart from other numbers outside the range. K_LAST_KEY is
	// 0x135, or 309, and still valid, so 310 is the first one too high. Keys without a name are
	// written in hex with at least two digits, as 0 gives "0x00".
	const struct {
		int key;
		const char *name;
	} cases[] = {
		{ ';', "SEMICOLON" }, { '\'', "APOSTROPHE" }, { '"', "QUOTE" },	  { 'A', "A" },
		{ 'a', "a" },		  { K_POWER, "0x83" },	  { -1, "<KEY NOT FOUND>" }, { 310, "<OUT OF RANGE>" },
		{ -7, "<OUT OF RANGE>" }, { 256, "SC_A" },	  { K_CONSOLE, "0x134" },	 { K_LAST_KEY, "0x135" },
		{ K_TAB, "TAB" },	  { K_PRINT_SCR, "PRINTSCREEN" }, { 185, "0xb9" }, { K_JOY_BTN_GUIDE, "0xca" },
		{ '\\', "\\" },		  { 0, "0x00" },
	};
	for (const auto &c : cases) {
		EXPECT_STREQ(zxKeyInput::KeyNumToString(c.key, false), c.name) << c.key;
	}
	// Written names read back as the same key, and no two keys share a name.
	for (int key = 0; key < MAX_KEYS; key++) {
		// StringToKeyNum gives one number per name, so if two keys shared a name one of them would
		// come back as the other and fail here.
		EXPECT_EQ(zxKeyInput::StringToKeyNum(zxKeyInput::KeyNumToString(key, false)), key) << key;
	}
}

// The language strings are put in by hand, so only the keys given one here change their names
// through the dictionary.
TEST_F(KeyTest, LocalisedNames) {
	zxCommonLocalTestAccess::LanguageDict().AddKeyVal("#str_07018", "Tabulator");
	zxCommonLocalTestAccess::LanguageDict().AddKeyVal("#str_07054", "Maus 1");
	EXPECT_STREQ(zxKeyInput::KeyNumToString(K_TAB, true), "Tabulator");
	EXPECT_STREQ(zxKeyInput::KeyNumToString(K_MOUSE1, true), "Maus 1");
	EXPECT_STREQ(zxKeyInput::KeyNumToString('"', true), "QUOTE"); // no language string
	EXPECT_STREQ(zxKeyInput::KeyNumToString(K_JOY_BTN_SOUTH, true), "Pad A");
	EXPECT_STREQ(zxKeyInput::KeyNumToString(K_JOY_BTN_START, true), "");
	// Localised, key 185 is shown as the character itself; the plain name of the same key is
	// "0xb9". The two keys after it stay in hex either way.
	EXPECT_STREQ(zxKeyInput::KeyNumToString(185, true), "\xb9");
	EXPECT_STREQ(zxKeyInput::KeyNumToString(K_POWER, true), "0x83");
	EXPECT_STREQ(zxKeyInput::KeyNumToString(K_CONSOLE, true), "0x134");
}

TEST_F(KeyTest, KeyStates) {
	// The right shift and control keys also set the general K_SHIFT and K_CTRL states, but the
	// right Alt key does not set K_ALT.
	zxKeyInput::PreliminaryKeyEvent(K_RIGHT_SHIFT, true);
	zxKeyInput::PreliminaryKeyEvent(K_RIGHT_CTRL, true);
	zxKeyInput::PreliminaryKeyEvent(K_RIGHT_ALT, true);
	EXPECT_TRUE(zxKeyInput::IsDown(K_SHIFT));
	EXPECT_TRUE(zxKeyInput::IsDown(K_CTRL));
	EXPECT_FALSE(zxKeyInput::IsDown(K_ALT));
	// Numbers outside the key table must answer false instead of reading past its ends.
	EXPECT_FALSE(zxKeyInput::IsDown(-1));
	zxKeyInput::PreliminaryKeyEvent(400, true); // ignored
	EXPECT_FALSE(zxKeyInput::IsDown(400));
	zxKeyInput::ClearStates();
	EXPECT_FALSE(zxKeyInput::IsDown(K_SHIFT));
	// With in_namePressed still off, the presses above must not have printed anything.
	EXPECT_EQ(Printed(), "");

	cvarSystem->SetCVarBool("in_namePressed", true);
	zxKeyInput::PreliminaryKeyEvent('a', true);
	zxKeyInput::PreliminaryKeyEvent('a', false);
	zxKeyInput::PreliminaryKeyEvent(K_SC_B, true);
	cvarSystem->SetCVarBool("in_namePressed", false);
	// Prints although the switch was just turned off. Together with the two presses that makes
	// three lines; the release of "a" adds none.
	zxKeyInput::KeyReveal(K_ENTER);
	EXPECT_EQ(Printed(), "pressed the \"a\" key.\npressed the \"SC_B\" key.\npressed the \"ENTER\" key.\n");
	zxKeyInput::ClearStates();
}

TEST_F(KeyTest, BindCommands) {
	EXPECT_EQ(Run("bind\n"), "bind <key> [command] : attach a command to a key\n");
	EXPECT_EQ(Run("bind xyz echo\n"), "\"xyz\" isn't a valid key\n");
	EXPECT_EQ(Run("bind k\n"), "\"k\" is not bound\n");
	// Cleared first, so that the flag seen afterwards can only come from the bind.
	cvarSystem->ClearModifiedFlags(CVAR_ARCHIVE);
	// The command is put together again from its arguments with one space between them, so the
	// double space is lost.
	Run("bind k echo a  b\n");
	EXPECT_TRUE(cvarSystem->GetModifiedFlags() & CVAR_ARCHIVE); // the configuration is rewritten
	EXPECT_EQ(Run("bind K\n"), "\"K\" is not bound\n");		   // 'K' is key 75
	EXPECT_EQ(Run("bind k\n"), "\"k\" = \"echo a b\"\n");
	Run("bind MOUSE1 _attack\nbind sc_a _attack\n");
	EXPECT_EQ(Run("listBinds\n"), "k \"echo a b\"\nMOUSE1 \"_attack\"\nSC_A \"_attack\"\n");

	EXPECT_EQ(Run("unbind\n"), "unbind <key> : remove commands from a key\n");
	// "_ATTACK" is no key name, so it is taken as a command, compared without case, and removed
	// from both keys that carry it. The second try finds no such binding left and gets the key
	// error instead.
	Run("unbind _ATTACK\n");
	EXPECT_EQ(Run("listBinds\n"), "k \"echo a b\"\n");
	EXPECT_EQ(Run("unbind _attack\n"), "\"_attack\" isn't a valid key\n");
	Run("unbind k\n");
	EXPECT_EQ(Run("listBinds\n"), "");

	// A command stays on at most two keys.
	Run("bind x _jump\nbind y _jump\n");
	EXPECT_EQ(Run("bindunbindtwo 122\n"), "bindunbindtwo <keynum> [command]\n");
	Run("bindunbindtwo 120 _jump\n"); // x is one of them: nothing moves
	EXPECT_EQ(zxKeyInput::NumBinds("_jump"), 2);
	// 122 is 'z'. The command already sits on x and y, so both are unbound before z gets it,
	// leaving one key and not three.
	Run("bindunbindtwo 122 _jump\n");
	EXPECT_EQ(Run("listBinds\n"), "z \"_jump\"\n");
	Run("bind x _jump\nbindunbindtwo 9999 _jump\n"); // out of range: unbound, then nothing bound
	EXPECT_EQ(zxKeyInput::NumBinds("_jump"), 0);
}

TEST_F(KeyTest, BindingQueries) {
	// Localised names are lowered in the result, including letters beyond ASCII: \xc4 becomes
	// \xe4.
	zxCommonLocalTestAccess::LanguageDict().AddKeyVal("#str_07054", "Maus \xc4");
	zxCommonLocalTestAccess::LanguageDict().AddKeyVal("#str_07133", "No Key BOUND");
	Run("bind b _use\nbind a _use\nbind MOUSE1 _use\n");
	// Keys are listed by number and not in the order they were bound, so a comes before b.
	EXPECT_STREQ(zxKeyInput::KeysFromBinding("_USE"), "a or b or maus \xe4");
	EXPECT_STREQ(zxKeyInput::KeysFromBinding("_nothing"), "no key bound");
	// This string replaces the built-in " or " between the keys.
	zxCommonLocalTestAccess::LanguageDict().AddKeyVal("#str_07183", " / ");
	EXPECT_STREQ(common->KeysFromBinding("_use"), "a / b / maus \xe4");

	EXPECT_EQ(zxKeyInput::NumBinds("_use"), 3);
	// An empty command must not count all the unbound keys.
	EXPECT_EQ(zxKeyInput::NumBinds(""), 0);
	EXPECT_TRUE(zxKeyInput::KeyIsBoundTo('a', "_Use"));
	EXPECT_FALSE(zxKeyInput::KeyIsBoundTo(999, "_use"));
	EXPECT_STREQ(zxKeyInput::BindingFromKey("b"), "_use");
	EXPECT_STREQ(common->BindingFromKey("c"), "");
	// Null means an unknown key name, whereas a valid key without a binding gives an empty string.
	EXPECT_EQ(zxKeyInput::BindingFromKey("nokey"), nullptr);
	int keycode = 0;
	EXPECT_STREQ(IN_FirstKeyFromBinding("_use", &keycode), "a");
	EXPECT_EQ(keycode, 'a');
	EXPECT_EQ(IN_FirstKeyFromBinding("_none", &keycode), nullptr);
	// The argument is the stored binding of 'a' itself, so the function must still be able to
	// compare it after clearing that key. The next line shows that b and MOUSE1 were cleared as
	// well.
	EXPECT_TRUE(zxKeyInput::UnbindBinding(zxKeyInput::GetBinding('a')));
	EXPECT_FALSE(zxKeyInput::UnbindBinding("_use"));
}

TEST_F(KeyTest, ButtonBindingsBelongToTheUsercmdGenerator) {
	zxTestUsercmdGen gen;
	zxUsercmdGen *saved = usercmdGen;
	usercmdGen = &gen;
	Run("bind w _forward\nbind e echo pressed\n");
	EXPECT_EQ(gen.clears, 2); // no button stays held across a rebinding
	EXPECT_EQ(zxKeyInput::GetUsercmdAction('w'), UB_FORWARD);
	EXPECT_EQ(zxKeyInput::GetUsercmdAction('e'), 0);
	// False leaves the key to the usercmd generator. Command text gives true, and so do an unbound
	// key and an invalid number, for which there is nothing to pass on.
	EXPECT_FALSE(zxKeyInput::ExecKeyBinding('w'));
	EXPECT_TRUE(zxKeyInput::ExecKeyBinding('e'));
	EXPECT_TRUE(zxKeyInput::ExecKeyBinding('r'));
	EXPECT_TRUE(zxKeyInput::ExecKeyBinding(-1));
	// ExecKeyBinding only queues the text; this empty run executes the buffer and brings out the
	// echo.
	EXPECT_EQ(Run(""), "pressed \n");
	zxKeyInput::ClearStates();
	EXPECT_EQ(gen.clears, 3);
	// The generator lives on this test's stack, so the old pointer must be back before TearDown
	// runs unbindall.
	usercmdGen = saved;
}

TEST_F(KeyTest, WrittenBindingsReadBackTheSame) {
	zxScopedTestFileSystem scoped;
	// The texts hold what the command parser treats specially: quotes, semicolons, a line break, a
	// dollar sign and backslashes, both as keys and inside bindings.
	const struct {
		int key;
		const char *binding;
	} bindings[] = {
		{ 'k', "echo a b" },
		{ '\\', "echo back" },
		{ '"', "say \"quoted\"; set key_injected 1" },
		{ ';', "first\nsecond" },
		{ K_SC_GRAVE, "toggleconsole" },
		{ K_CONSOLE, "$" },
		{ K_MOUSE2, "path\\to\\q" },
	};
	for (const auto &b : bindings) {
		zxKeyInput::SetBinding(b.key, b.binding);
	}
	zxTestMemoryFile file;
	ASSERT_TRUE(zxKeyInput::WriteBindings(&file));
	// Found at position 0, so the file begins by clearing all keys. That is what removes the stale
	// 'x' binding made after the file was written.
	EXPECT_EQ(file.Contents().find("unbindall\n"), 0u);
	EXPECT_NE(file.Contents().find("\nbind \"k\" \"echo a b\"\n"), std::string::npos) << file.Contents();
	EXPECT_NE(file.Contents().find("\nbind \"\\\" \"echo back\"\n"), std::string::npos) << file.Contents();

	zxKeyInput::SetBinding('x', "stale");
	scoped.fs.AddFile("key_bindings.cfg", file.Contents());
	Run("exec key_bindings.cfg\n");
	for (const auto &b : bindings) {
		EXPECT_STREQ(zxKeyInput::GetBinding(b.key), b.binding) << b.key;
	}
	EXPECT_STREQ(zxKeyInput::GetBinding('x'), "");
	// If the quote inside the binding had ended the string early, the text after the semicolon
	// would have run and created this variable.
	EXPECT_EQ(cvarSystem->Find("key_injected"), nullptr);
	EXPECT_EQ(Printed().find("Unknown command"), std::string::npos) << Printed();
}

TEST_F(KeyTest, KeyNameCompletion) {
	collected.clear();
	collectedCount = 0;
	cmdSystem->ArgCompletion("bind ", Collect);
	// The total is 214 names, so adding or removing a completable key name changes it. Single
	// characters come first, then named keys from TAB on, then the SC_ names.
	EXPECT_EQ(collectedCount, 45 + 117 + 52);
	EXPECT_EQ(collected.find("bind *|bind ,|bind -|"), 0u);
	EXPECT_NE(collected.find("|bind z|bind TAB|bind ENTER|"), std::string::npos);
	EXPECT_NE(collected.find("|bind R_SHIFT|bind SC_A|"), std::string::npos);
	// The last entry with its bar is 24 characters long, so this pins the end of the list.
	EXPECT_EQ(collected.substr(collected.size() - 24), "bind SC_CURRENCYSUBUNIT|");
}
