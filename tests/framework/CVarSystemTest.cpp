// Configuration variables: declaration and merge, typed values, flags, the variable
// commands and the archive lines.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncClient.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/Dict.h"

namespace {

using CVarTest = zxFrameworkTest;

// A session whose multiplayer answer is a plain field, so one test can declare variables in single
// player and switch afterwards. Apart from counting Stop calls, the other overrides do nothing, so
// no screen or event code runs behind a test.
class zxTestSession : public zxSession {
public:
	bool multiplayer = false;
	int stops = 0;
	bool IsMultiplayer() override { return multiplayer; }
	void Stop() override { stops++; }
	void UpdateScreen(bool) override {}
	void PacifierUpdate() override {}
	bool ProcessEvent(const sysEvent_t *) override { return false; }
};

// Returns the record itself, or null for a name that is not registered. Some tests compare two
// results as pointers to show that they reached one record.
zxCVar *Find(const char *name) {
	return cvarSystem->Find(name);
}

// A listing line's name column.
std::string Column(const char *name) {
	// Gives a listing line's first 33 characters: the name padded to 32, then one blank.
	// "cvl_bool" has 8 letters and gets 24 blanks plus one. resize would also cut a name longer
	// than 32.
	std::string column = name;
	column.resize(32, ' ');
	return column + " ";
}

// The null ends the list. The array is also the template argument of ArgCompletion_String, so it
// must have static storage. Position counts as the value: "a" reads as 0 and "b" as 1.
const char *testStrings[] = { "a", "b", nullptr };

} // namespace

// Sets each variable from text and reads it back three ways, since one set has to leave the
// string, the integer and the float in agreement with the variable's type, range or list of
// strings.
TEST_F(CVarTest, ValuesAreNormalisedByType) {
	zxCVar b("cvt_bool", "0", CVAR_BOOL, "");
	zxCVar i("cvt_int", "0", CVAR_INTEGER, "", 0, 2);
	zxCVar f("cvt_float", "0", CVAR_FLOAT, "");
	zxCVar s("cvt_strings", "a", 0, "", testStrings);
	zxCVar p("cvt_plain", "", 0, "");
	// One set and what must be read back from it: the stored text, then the integer and the float
	// derived from that text.
	struct Case {
		zxCVar *cvar;
		const char *set;
		const char *text;
		int integer;
		float number;
	};
	// For cvt_int with range 0 to 2, "7" is clamped to "2" and "-3" to "0", "1.9" is cut to "1",
	// an empty text stays empty but reads 0, and an eleven-digit number ends at the maximum
	// instead of wrapping. The untyped cvt_plain keeps its text: 32 digits come back unchanged
	// while both numbers read 0.
	const Case cases[] = {
		{ &b, "5", "1", 1, 1.0f },
		{ &b, "abc", "0", 0, 0.0f },
		{ &b, "1", "1", 1, 1.0f },
		{ &i, "7", "2", 2, 2.0f },
		{ &i, "1.9", "1", 1, 1.0f },
		{ &i, "", "", 0, 0.0f },
		{ &i, "-3", "0", 0, 0.0f },
		{ &i, "99999999999", "2", 2, 2.0f },
		{ &f, "0.25", "0.25", 0, 0.25f },
		{ &f, "x", "0", 0, 0.0f },
		{ &f, "1e3", "1000", 1000, 1000.0f },
		{ &f, "1e99", "inf", 2147483647, HUGE_VALF },
		{ &s, "B", "b", 1, 1.0f },
		{ &s, "z", "a", 0, 0.0f },
		{ &p, "3.5", "3.5", 3, 3.5f },
		{ &p, "12345678901234567890123456789012", "12345678901234567890123456789012", 0, 0.0f },
	};
	// Rows run in order on shared variables, so each starts from what the row before left. "abc"
	// on the boolean follows a "1", and "z" on the string list follows "b": a set that was ignored
	// would still show the old value and fail.
	for (const Case &c : cases) {
		c.cvar->SetString(c.set);
		EXPECT_STREQ(c.cvar->GetString(), c.text) << c.cvar->GetName() << " set to " << c.set;
		EXPECT_EQ(c.cvar->GetInteger(), c.integer) << c.cvar->GetName() << " set to " << c.set;
		// Exact comparison works here because the expected floats, such as 0.25 and 3.5, are
		// exactly representable, and infinity equals infinity.
		EXPECT_EQ(c.cvar->GetFloat(), c.number) << c.cvar->GetName() << " set to " << c.set;
	}
	// Code-side sets of the other types pass their text.
	f.SetFloat(100.0f);
	EXPECT_STREQ(f.GetString(), "100");
	// The last boolean row left "1", so reading "0" afterwards proves that the set took effect.
	b.SetBool(false);
	EXPECT_STREQ(b.GetString(), "0");
	p.SetInteger(-12);
	EXPECT_STREQ(p.GetString(), "-12");
}

// A change is recorded twice: in the variable's own mark, and in a system-wide word that collects
// the flags of changed variables. Both are cleared before a step, so what is read afterwards stems
// from that step.
TEST_F(CVarTest, ChangesMarkTheVariableAndTheModifiedWord) {
	zxCVar a("cvt_marked", "abc", CVAR_ARCHIVE, "");
	a.ClearModified();
	cvarSystem->ClearModifiedFlags(CVAR_ALL);

	a.SetString("ABC"); // same text in other case: no change
	EXPECT_FALSE(a.IsModified());
	EXPECT_EQ(cvarSystem->GetModifiedFlags(), 0);

	a.SetString("x");
	EXPECT_TRUE(a.IsModified());
	EXPECT_TRUE(cvarSystem->GetModifiedFlags() & CVAR_ARCHIVE);

	// reset restores the default without marking anything for rewriting
	a.ClearModified();
	cvarSystem->ClearModifiedFlags(CVAR_ALL);
	// The variable holds "x" here, so reading "abc" shows that the reset really ran while both
	// marks stayed clear.
	Run("reset cvt_marked\n");
	EXPECT_STREQ(a.GetString(), "abc");
	EXPECT_FALSE(a.IsModified());
	EXPECT_EQ(cvarSystem->GetModifiedFlags(), 0);
	EXPECT_EQ(Run("reset\n"), "usage: reset <variable>\n");
}

// Typing a name with a value is an unforced set and is refused for CVAR_ROM and CVAR_INIT. The set
// command and SetString from code are forced and go through.
TEST_F(CVarTest, ReadOnlyAndWriteProtectedRefuseOnlyUnforcedSets) {
	zxCVar rom("cvt_rom", "1", CVAR_ROM, "");
	zxCVar init("cvt_init", "1", CVAR_INIT, "");
	EXPECT_EQ(Run("cvt_rom 2\n"), "cvt_rom is read only.\n");
	EXPECT_EQ(Run("cvt_init 2\n"), "cvt_init is write protected.\n");
	EXPECT_STREQ(rom.GetString(), "1");
	Run("set cvt_rom 3\n");
	EXPECT_STREQ(rom.GetString(), "3");
	rom.SetString("4");
	EXPECT_STREQ(rom.GetString(), "4");
	// Shown by name with its default and its help.
	zxCVar shown("cvt_shown", "d", 0, "the help");
	shown.SetString("v");
	// Value "v" and default "d" differ on purpose, so a listing that mixed them up would fail. The
	// help follows on a line of its own.
	EXPECT_EQ(Run("cvt_shown\n"), "\"cvt_shown\" is:\"v\"^7 default:\"d\"\n^7the help\n");
	EXPECT_EQ(Run("cvt_nosuch\n"), "Unknown command 'cvt_nosuch'\n");
}

// A value can arrive before the code that declares the variable. The declaration must then add its
// flags, range and help to the existing record without replacing the value.
TEST_F(CVarTest, ValueSetBeforeTheDeclarationSurvivesIt) {
	Run("set cvt_late 7\n");
	ASSERT_NE(Find("cvt_late"), nullptr);
	// CVAR_STATIC tells declared variables from those made by a set command, so it is missing
	// until the declaration below.
	EXPECT_FALSE(Find("cvt_late")->GetFlags() & CVAR_STATIC);

	zxCVar late("cvt_late", "1", CVAR_INTEGER | CVAR_ARCHIVE, "declared late", 0, 2);
	EXPECT_STREQ(late.GetString(), "7");
	EXPECT_EQ(late.GetInteger(), 7); // type and range act at the next change
	EXPECT_TRUE(late.GetFlags() & CVAR_STATIC);
	EXPECT_TRUE(late.GetFlags() & CVAR_ARCHIVE);
	// A variable made by set carries CVAR_CHEAT, as SetCommandsAddTheirFlags checks. This
	// declaration with its type and archive flags takes it off again.
	EXPECT_FALSE(late.GetFlags() & CVAR_CHEAT);
	EXPECT_STREQ(late.GetDescription(), "declared late");
	// The earlier record came from a command and not from a declaration, so there is nothing to
	// conflict with and no warning is due.
	EXPECT_EQ(zxCommonLocalTestAccess::WarningList().Num(), 0);

	late.SetString("9");
	// This is the first change since the declaration, so the range 0 to 2 now applies and 9
	// becomes 2. The reset after it goes to the declared "1", not to the early "7".
	EXPECT_EQ(late.GetInteger(), 2);
	Run("reset cvt_late\n");
	EXPECT_STREQ(late.GetString(), "1");
	// Both declarations and the name reach one record.
	EXPECT_EQ(Find("CVT_LATE"), Find("cvt_late"));
	EXPECT_EQ(cvarSystem->GetCVarInteger("cvt_late"), 1);
}

// Two declarations of one name differ in default, type and maximum, which gives three warnings,
// one for each difference.
TEST_F(CVarTest, ConflictingDeclarationsWarnAndTheLaterOneWins) {
	zxCVar first("cvt_twice", "1", CVAR_INTEGER, "first", 0, 5);
	{
		// The block ends this object before the checks. What it declared must still be visible
		// through first, so the merged data cannot live in the object that brought it.
		zxCVar second("cvt_twice", "2", CVAR_FLOAT, "second", 0, 9);
	}
	ASSERT_EQ(zxCommonLocalTestAccess::WarningList().Num(), 3);
	EXPECT_NE(Printed().find("CVar 'cvt_twice' declared multiple times with different initial value"),
			  std::string::npos);
	EXPECT_NE(Printed().find("CVar 'cvt_twice' declared multiple times with different type"), std::string::npos);
	EXPECT_NE(Printed().find("CVar 'cvt_twice' declared multiple times with different minimum/maximum"),
			  std::string::npos);
	EXPECT_STREQ(first.GetDescription(), "second");
	EXPECT_EQ(first.GetMaxValue(), 9.0f);
	Run("reset cvt_twice\n");
	EXPECT_STREQ(first.GetString(), "2");
}

// Each console command makes its variable with a different set of flags. By the table, seta leaves
// CVAR_ARCHIVE off while sets and setu put it on.
TEST_F(CVarTest, SetCommandsAddTheirFlags) {
	struct Case {
		const char *line;
		const char *name;
		int present;
		int absent;
	};
	const Case cases[] = {
		{ "set cvt_set a b\n", "cvt_set", CVAR_CHEAT, CVAR_ARCHIVE | CVAR_STATIC },
		{ "seta cvt_seta 1\n", "cvt_seta", CVAR_CHEAT, CVAR_ARCHIVE },
		{ "sets cvt_sets 1\n", "cvt_sets", CVAR_SERVERINFO | CVAR_ARCHIVE | CVAR_CHEAT, 0 },
		{ "setu cvt_setu 1\n", "cvt_setu", CVAR_USERINFO | CVAR_ARCHIVE | CVAR_CHEAT, 0 },
		{ "sett cvt_sett 1\n", "cvt_sett", CVAR_TOOL | CVAR_CHEAT, CVAR_ARCHIVE },
	};
	for (const Case &c : cases) {
		Run(c.line);
		const zxCVar *cvar = Find(c.name);
		ASSERT_NE(cvar, nullptr) << c.line;
		// The first check needs every bit of present, the second none of absent. Flags in neither
		// mask are left open.
		EXPECT_EQ(cvar->GetFlags() & c.present, c.present) << c.line;
		EXPECT_EQ(cvar->GetFlags() & c.absent, 0) << c.line;
	}
	// The words after the name are joined with one blank. Below, a name that does not exist reads
	// as an empty string, false and 0.
	EXPECT_STREQ(cvarSystem->GetCVarString("cvt_set"), "a b");
	EXPECT_STREQ(cvarSystem->GetCVarString("cvt_none"), "");
	EXPECT_FALSE(cvarSystem->GetCVarBool("cvt_none"));
	EXPECT_EQ(cvarSystem->GetCVarFloat("cvt_none"), 0.0f);
}

// Runs the same variables through the console and through a dictionary: in multiplayer the console
// is refused, while values from a dictionary are taken.
TEST_F(CVarTest, MultiplayerRefusesCheatsAndSyncedVariables) {
	zxTestSession testSession;
	session = &testSession;
	zxCVar cheat("cvt_cheat", "0", 0, "");
	zxCVar synced("cvt_synced", "0", CVAR_NETWORKSYNC, "");
	zxCVar &allowed = zxAsyncNetwork::allowCheats;
	// Declared without flags, the variable still got CVAR_CHEAT. The refusal below depends on
	// that, so it is asserted first.
	ASSERT_TRUE(cheat.GetFlags() & CVAR_CHEAT);

	testSession.multiplayer = true;
	// Being in multiplayer is enough to refuse cheats. The refusal of synchronised variables is
	// worded for a client, so the client is made active as well.
	zxAsyncNetwork::client.active = true;
	EXPECT_EQ(Run("cvt_cheat 1\n"), "cvt_cheat cannot be changed in multiplayer.\n");
	EXPECT_EQ(Run("cvt_synced 1\n"),
			  "cvt_synced is a synced over the network and cannot be changed on a multiplayer client.\n");
	EXPECT_STREQ(cheat.GetString(), "0");

	// A server's values come through.
	zxDict dict;
	dict.Set("cvt_synced", "5");
	dict.Set("cvt_cheat", "6");
	cvarSystem->SetCVarsFromDict(dict);
	EXPECT_STREQ(synced.GetString(), "5");
	EXPECT_STREQ(cheat.GetString(), "6");

	// net_allowCheats is synchronised itself: a client has it from its server.
	dict.Clear();
	dict.Set("net_allowCheats", "1");
	cvarSystem->SetCVarsFromDict(dict);
	Run("cvt_cheat 7\n");
	EXPECT_STREQ(cheat.GetString(), "7");

	// These are globals that later tests share, and session points at a local object that ends
	// with this test.
	zxAsyncNetwork::client.active = false;
	allowed.SetBool(false);
	session = nullptr;
}

// With a flag argument the dictionary reaches only variables carrying that flag. Without one it
// reaches all three, the read-only one included. Either way an unknown key creates nothing.
TEST_F(CVarTest, SetCVarsFromDictKeepsToTheAllowedFlags) {
	zxCVar synced("cvt_dict_sync", "0", CVAR_NETWORKSYNC, "");
	zxCVar other("cvt_dict_other", "0", CVAR_ARCHIVE, "");
	zxCVar rom("cvt_dict_rom", "0", CVAR_ROM, "");
	zxDict dict;
	dict.Set("cvt_dict_sync", "1");
	dict.Set("cvt_dict_other", "1");
	dict.Set("cvt_dict_rom", "1");
	dict.Set("cvt_dict_unknown", "1");

	cvarSystem->SetCVarsFromDict(dict, CVAR_NETWORKSYNC);
	EXPECT_STREQ(synced.GetString(), "1");
	EXPECT_STREQ(other.GetString(), "0");
	EXPECT_STREQ(rom.GetString(), "0");
	EXPECT_EQ(Find("cvt_dict_unknown"), nullptr);

	cvarSystem->SetCVarsFromDict(dict);
	EXPECT_STREQ(other.GetString(), "1");
	EXPECT_STREQ(rom.GetString(), "1");
	EXPECT_EQ(Find("cvt_dict_unknown"), nullptr);

	// One shared dictionary, refilled by each call.
	const zxDict *d1 = cvarSystem->MoveCVarsToDict(CVAR_NETWORKSYNC);
	EXPECT_STREQ(d1->GetString("cvt_dict_sync"), "1");
	const zxDict *d2 = cvarSystem->MoveCVarsToDict(CVAR_ROM);
	EXPECT_EQ(d1, d2);
	// The default "none" tells a missing key from an empty value.
	EXPECT_STREQ(d2->GetString("cvt_dict_sync", "none"), "none");
	EXPECT_STREQ(d2->GetString("cvt_dict_rom"), "1");

	cvarSystem->ResetFlaggedVariables(CVAR_ROM);
	EXPECT_STREQ(rom.GetString(), "0");
}

// Toggle has three forms: no value switches 0 and 1, one value switches between it and 0, and
// several values are stepped through in a circle.
TEST_F(CVarTest, Toggle) {
	zxCVar t("cvt_toggle", "0", CVAR_BOOL, "");
	// The message prints the number with six decimals, while the boolean variable stores its
	// normalised "1".
	EXPECT_EQ(Run("toggle cvt_toggle\n"), "set cvt_toggle = 1.000000\n");
	EXPECT_STREQ(t.GetString(), "1");
	Run("toggle cvt_toggle\n");
	EXPECT_STREQ(t.GetString(), "0");

	zxCVar n("cvt_toggle_n", "0", CVAR_FLOAT, "");
	Run("toggle cvt_toggle_n 2.5\n");
	EXPECT_STREQ(n.GetString(), "2.5");
	Run("toggle cvt_toggle_n 2.5\n");
	EXPECT_STREQ(n.GetString(), "0");

	zxCVar s("cvt_toggle_s", "c", 0, "");
	const struct {
		const char *from;
		const char *to;
	} cycles[] = { { "c", "a" }, { "B", "c" }, { "q", "a" }, { "a", "b" } };
	for (const auto &c : cycles) {
		s.SetString(c.from);
		EXPECT_EQ(Run("toggle cvt_toggle_s a b c\n"), std::string("set cvt_toggle_s = ") + c.to + "\n");
		EXPECT_STREQ(s.GetString(), c.to);
	}

	zxCVar rom("cvt_toggle_rom", "0", CVAR_ROM, "");
	// The message comes before the set is attempted, so a refused toggle prints both lines.
	EXPECT_EQ(Run("toggle cvt_toggle_rom\n"), "set cvt_toggle_rom = 1.000000\ncvt_toggle_rom is read only.\n");
	EXPECT_EQ(Run("toggle cvt_toggle_none\n"), "^3WARNING: ^1Toggle_f: cvar \"cvt_toggle_none\" not found\n");
	EXPECT_EQ(Run("toggle\n").find("usage:\n   toggle <variable>  - toggles between 0 and 1\n"), 0u);
}

// The variables are declared in another order than the expected listings show, which are sorted by
// name. A find that must return 0 pins the beginning of the output and leaves its tail open.
TEST_F(CVarTest, ListCvarsLayoutsAndFilters) {
	zxCVar b("cvl_bool", "1", CVAR_BOOL | CVAR_SYSTEM, "");
	zxCVar i("cvl_int", "1", CVAR_INTEGER | CVAR_GAME | CVAR_ARCHIVE, "", 0, 4);
	zxCVar f("cvl_float", "1", CVAR_FLOAT, "", 0.5f, 2);
	zxCVar s("cvl_strings", "a", CVAR_NEW, "", testStrings);
	zxCVar h("cvl_help", "", 0,
			 "a description long enough to be wrapped at the forty-four column limit\nand a second line");
	const std::string footer = "listCvar [search string]          = list cvar values\n";

	std::string out = Run("listCvars cvl_*\n");
	EXPECT_EQ(out.find(Column("cvl_bool") + "^7\"1\"\n" + Column("cvl_float") + "^7\"1\"\n"), 0u) << out;
	EXPECT_NE(out.find("\n5 cvars listed\n\n" + footer), std::string::npos) << out;

	// A search text without a wildcard matches as a prefix and in any case, so "CVL_" finds all
	// five. Ranges are shown for the two numeric variables and the allowed values for the string
	// list.
	out = Run("listCvars -type CVL_\n");
	EXPECT_EQ(out.find(Column("cvl_bool") + "^5bool\n" + Column("cvl_float") + "^1float ^7[0.5, 2]\n" +
					   Column("cvl_help") + "^7string\n" + Column("cvl_int") + "^2int ^7[0, 4]\n" +
					   Column("cvl_strings") + "^7string ^7[^7a^7, b^7]\n"),
			  0u)
		<< out;

	// The blank pieces are part of the layout: they hold the columns between the flag words.
	out = Run("listCvars -flags cvl_int\n");
	EXPECT_EQ(out.find(Column("cvl_int") + "^2I ^7GAME " + "      " + "ST " + "         " + "AR MO \n"), 0u) << out;

	// Only cvl_strings was declared with CVAR_NEW, so the word new narrows the five names to one.
	out = Run("listCvars new cvl\n");
	EXPECT_EQ(out.find(Column("cvl_strings") + "^7\"a\"\n\n1 cvars listed\n"), 0u) << out;

	out = Run("listCvars -help cvl_help\n");
	const std::string indent = "\n                                 ";
	// Wrapping breaks at a blank: "a description long enough to be wrapped at" has 42 characters,
	// and adding "the" would make 46, past 44. The line break inside the help starts a new line as
	// well.
	EXPECT_EQ(out.find(Column("cvl_help") + "^7a description long enough to be wrapped at" + indent +
					   "the forty-four column limit" + indent + "and a second line\n"),
			  0u)
		<< out;
}

// A restart removes what commands made, puts declared variables back to their defaults and keeps
// those with CVAR_INIT or CVAR_ROM, though they were never declared.
TEST_F(CVarTest, RestartKeepsDeclaredAndProtectedVariables) {
	zxCVar declared("cvt_restart_decl", "d", 0, "");
	declared.SetString("changed");
	Run("set cvt_restart_plain 1\n");
	cvarSystem->SetCVarString("cvt_restart_init", "1", CVAR_INIT);
	cvarSystem->SetCVarString("cvt_restart_rom", "1", CVAR_ROM);
	zxCVar *init = Find("cvt_restart_init");

	EXPECT_EQ(Run("cvar_restart\n"), "");
	EXPECT_STREQ(declared.GetString(), "d");
	EXPECT_EQ(Find("cvt_restart_plain"), nullptr);
	// Comparing with the pointer taken earlier shows that the record was kept, not removed and
	// made again.
	EXPECT_EQ(Find("cvt_restart_init"), init);
	EXPECT_NE(Find("cvt_restart_rom"), nullptr);
	// The hash still finds everything after the positions moved.
	EXPECT_EQ(Find("cvt_restart_decl"), Find("CVT_RESTART_DECL"));
	EXPECT_NE(Find("developer"), nullptr);

	// Many made by a script, among kept ones: every kept one is found at its new place.
	for (int i = 0; i < 20000; i++) {
		cvarSystem->SetCVarString(("cvt_many_" + std::to_string(i)).c_str(), "1");
		// Twenty kept variables are spread among 20000 removed ones, so each moves by a different
		// distance when the list closes up.
		if (i % 1000 == 0) {
			cvarSystem->SetCVarString(("cvt_many_rom_" + std::to_string(i)).c_str(), "r", CVAR_ROM);
		}
	}
	EXPECT_NE(Find("cvt_many_19999"), nullptr);
	EXPECT_EQ(Run("cvar_restart\n"), "");
	for (int i = 0; i < 20000; i += 1000) {
		EXPECT_EQ(Find(("cvt_many_" + std::to_string(i)).c_str()), nullptr) << i;
		// Looked up in upper case, so the rebuilt hash must still ignore case for the moved
		// entries.
		const zxCVar *rom = Find(("CVT_MANY_ROM_" + std::to_string(i)).c_str());
		ASSERT_NE(rom, nullptr) << i;
		EXPECT_STREQ(rom->GetString(), "r");
	}
	EXPECT_EQ(Find("cvt_restart_init"), init);
	EXPECT_STREQ(declared.GetString(), "d");
}

TEST_F(CVarTest, CompletionOffersValues) {
	zxCVar b("cvt_complete_bool", "0", CVAR_BOOL, "");
	zxCVar s("cvt_complete_strings", "a", 0, "", testStrings, zxCmdSystem::ArgCompletion_String<testStrings>);
	// A lambda that captures nothing can be passed as a plain function pointer. It cannot reach a
	// local then, so the collected text is static and is cleared before use.
	static std::string got;
	got.clear();
	auto collect = [](const char *s) { got += std::string(s) + "|"; };
	cvarSystem->ArgCompletion("cvt_complete_bool ", collect);
	EXPECT_EQ(got, "cvt_complete_bool 0|cvt_complete_bool 1|");
	got.clear();
	// Candidates are whole lines that keep the name as it was typed, here in upper case, and a
	// missing blank after the name makes no difference.
	cvarSystem->ArgCompletion("CVT_COMPLETE_STRINGS", collect);
	EXPECT_EQ(got, "CVT_COMPLETE_STRINGS a|CVT_COMPLETE_STRINGS b|");
	got.clear();
	cvarSystem->RemoveFlaggedAutoCompletion(CVAR_BOOL);
	cvarSystem->ArgCompletion("cvt_complete_bool", collect);
	EXPECT_EQ(got, "");
	got.clear();
	// Removing the completion took away the offered values only; the variable's name is still
	// offered.
	cvarSystem->CommandCompletion(collect);
	EXPECT_NE(got.find("|cvt_complete_bool|cvt_complete_strings|"), std::string::npos);
}

// Writes archived variables as command lines, overwrites them and executes the lines, so quoting
// on the way out has to match the parsing on the way in.
TEST_F(CVarTest, ArchiveLinesReadBackAsTheSameValues) {
	zxScopedTestFileSystem scoped;
	// Each of these would come back changed if it were written without care: a quote or line break
	// could end the argument early, a semicolon could start a new command, and a backslash could
	// be taken for an escape.
	const char *values[] = {
		"plain",
		"",
		"two  blanks",
		"semi;colon",
		"quote\" ; set cvt_injected 1 ; \"",
		"line\nbreak\rand ; more",
		"back\\slash \\q \\n",
		"$",
		"$developer",
		"//not a comment",
	};
	const int count = static_cast<int>(sizeof(values) / sizeof(values[0]));
	for (int i = 0; i < count; i++) {
		cvarSystem->SetCVarString(va("cvt_arch%d", i), values[i], CVAR_ARCHIVE);
	}
	// The name needs the same care as the value: its blanks and semicolon would otherwise split
	// the line.
	cvarSystem->SetCVarString("cvt arch odd;name", "x", CVAR_ARCHIVE);

	zxTestMemoryFile file;
	ASSERT_TRUE(CVar_WriteFlaggedVariables(CVAR_ARCHIVE, "seta", &file));
	EXPECT_NE(file.Contents().find("seta cvt_arch0 \"plain\"\n"), std::string::npos);
	EXPECT_NE(file.Contents().find("seta cvt_arch1 \"\"\n"), std::string::npos);

	// Overwriting with "cleared" makes sure that the values compared below come from the file and
	// not from memory.
	for (int i = 0; i < count; i++) {
		cvarSystem->SetCVarString(va("cvt_arch%d", i), "cleared");
	}
	cvarSystem->SetCVarString("cvt arch odd;name", "cleared");
	scoped.fs.AddFile("cvt_archive.cfg", file.Contents());
	Run("exec cvt_archive.cfg\n");
	for (int i = 0; i < count; i++) {
		EXPECT_STREQ(cvarSystem->GetCVarString(va("cvt_arch%d", i)), values[i]) << i;
	}
	EXPECT_STREQ(cvarSystem->GetCVarString("cvt arch odd;name"), "x");
	// Had the quote in the fifth value closed the string, the set behind it would have run and
	// made this variable. Pieces split off at a line break would show up as unknown commands in
	// the next check.
	EXPECT_EQ(Find("cvt_injected"), nullptr);
	EXPECT_EQ(Printed().find("Unknown command"), std::string::npos) << Printed();
}
