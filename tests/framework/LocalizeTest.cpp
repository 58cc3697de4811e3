// The localisation commands over GUI and map fixtures in a scratch game folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/CommonLocal.h"
#include "framework/Localize.h"
#include "framework/StandIns.h"
#include "renderer/RenderSystem.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/ScratchFileSystem.h"
#include "zxlib/Lexer.h"
#include "zxlib/MapFile.h"

namespace {

// The two filters differ. TestGuiParm also turns down numbers, paths, values with "::" and words
// on the exclusion list, while TestMapVal turns down only values that hold "#str_" somewhere. Both
// compare case exactly, so "#STR_1" counts as text for both, and "Skip" is not caught by the entry
// "skip".
TEST(LocalizeRules, WhichValuesAreText) {
	zxStrList exclude;
	exclude.Append("skip");
	struct {
		const char *value;
		bool guiParm;
		bool mapVal;
	} cases[] = {
		{ "Open the door", true, true },
		{ "#str_100001", false, false },
		{ "see #str_100001", false, false },
		{ "#STR_1", true, true },
		{ "12", false, true },
		{ "-1.5", false, true },
		{ "a::b", false, true },
		{ "guis/doors.gui", false, true },
		{ "skip", false, true },
		{ "Skip", true, true },
	};
	for (const auto &c : cases) {
		zxStr value = c.value;
		EXPECT_EQ(TestGuiParm("gui_parm1", c.value, exclude), c.guiParm) << c.value;
		EXPECT_EQ(TestMapVal(value), c.mapVal) << c.value;
	}
}

// Base fixture for the localisation commands. A test puts inputs in the scratch folder, calls a
// command function directly, then compares the bytes left under save/base and the texts in the
// language file that the command wrote.
class LocalizeTest : public zxFrameworkTest {
protected:
	void TearDown() override {
		// UsageAndFolderForm points this setting at another folder. Putting it back here keeps the
		// tests that rely on "maps" independent of the order they run in.
		cvarSystem->SetCVarString("com_localizeMapFolder", "maps");
		zxFrameworkTest::TearDown();
	}
	// A file in the save path, which is also the development path here.
	std::string AddSaved(const std::string &relativePath, const std::string &contents) {
		const std::filesystem::path p = std::filesystem::path(files.Root()) / "save" / "base" / relativePath;
		std::filesystem::create_directories(p.parent_path());
		// Binary mode keeps "\n" as one byte on every platform, which the byte comparisons with
		// testMap need. The temporary stream closes at the end of the statement, so the contents
		// are written before the cache is cleared.
		std::ofstream(p, std::ios::binary) << contents;
		// The file was written without fileSystem, so a directory listing it had cached would not
		// show the new map to a command that searches a folder.
		fileSystem->ClearDirCache();
		// The full system path is returned because the gui_parm lists name maps that way, while
		// the map_localize list uses the relative name.
		return p.string();
	}
	bool SavedExists(const std::string &relativePath) {
		return std::filesystem::exists(std::filesystem::path(files.Root()) / "save" / "base" / relativePath);
	}
	// The language file the commands wrote, as the dictionary reads it.
	std::string Text(const char *key) {
		// A fresh dictionary for each call reads what is on disk now, not what an earlier call
		// loaded.
		zxLangDict dict;
		// An ASSERT cannot be used in a function that returns a value, so a file that does not
		// load is recorded as a failure and the search below then finds nothing.
		EXPECT_TRUE(dict.Load("strings/english001.lang"));
		for (int i = 0; i < dict.GetNumKeyVals(); i++) {
			if (dict.GetKeyVal(i)->key == key) {
				return dict.GetKeyVal(i)->value.c_str();
			}
		}
		return "";
	}
	zxScratchFileSystem files;
};

// [SECTION] GUIs

TEST_F(LocalizeTest, GuiTextsBecomeKeysAndEverythingElseStays) {
	// Each line probes one rule. A quoted "text" is a value and not the keyword, a bare text
	// followed by another word has no string to move, TEXT matches in any case, a string starting
	// with $ stays, and notext is a different word.
	files.Add("guis/main.gui", "windowDef Desktop {\n"
							   "\ttext\t\"Start the game\" // stays\n"
							   "\tchoices \"Yes;No\"\n"
							   "\tcomment \"text\"\n"
							   "\tcomment text\n"
							   "\tname::text 'Help me'\n"
							   "\tTEXT \"Start the game\"\n"
							   "\ttext \"a\\tb\\nc\"\n"
							   "\ttext \"$x\\\"y\\\\\"\n"
							   "\tnotext \"Not me\"\n"
							   "}");
	Com_LocalizeGuis_f(zxCmdArgs("localizeGuis guis/main.gui", false));
	// Only the strings change; tabs, comments and line ends stay. The single-quoted 'Help me'
	// comes back in double quotes, and the second "Start the game" shares key 100000 instead of
	// taking a new one.
	EXPECT_EQ(files.Saved("guis/main.gui"), "windowDef Desktop {\n"
											"\ttext\t\"#str_100000\" // stays\n"
											"\tchoices \"#str_100001\"\n"
											"\tcomment \"text\"\n"
											"\tcomment text\n"
											"\tname::text \"#str_100002\"\n"
											"\tTEXT \"#str_100000\"\n"
											"\ttext \"#str_100003\"\n"
											"\ttext \"$x\\\"y\\\\\"\n"
											"\tnotext \"Not me\"\n"
											"}");
	EXPECT_EQ(Text("#str_100000"), "Start the game");
	EXPECT_EQ(Text("#str_100001"), "Yes;No");
	EXPECT_EQ(Text("#str_100002"), "Help me");
	// The GUI held the escapes \t and \n. The dictionary returns a real tab and newline, so the
	// text survives both the GUI's escaping and that of the language file.
	EXPECT_EQ(Text("#str_100003"), "a\tb\nc");
	EXPECT_NE(Printed().find("Processing guis/main.gui\n"), std::string::npos);

	// Again over what it wrote (the save path comes first): nothing new, the numbering goes on.
	files.Add("guis/second.gui", "text \"Quit\"\n");
	Com_LocalizeGuis_f(zxCmdArgs("localizeGuis all", false));
	EXPECT_EQ(files.Saved("guis/second.gui"), "text \"#str_100004\"\n");
	EXPECT_EQ(files.Saved("guis/main.gui").find("#str_100005"), std::string::npos);
	EXPECT_EQ(Text("#str_100004"), "Quit");
}

TEST_F(LocalizeTest, GuiWithoutTextsComesBackByteForByte) {
	const char *const cases[] = {
		"windowDef w { rect 0,0,640,480 visible 1 }",
		"/* block\n comment */ name 'lit' \"a\" \\ \"b\" 0x1F 1.5e3 -2\n\n// trailing comment",
		"font \"fonts/a\"\n\tforecolor 1, 1, 1, 1\n\n\n",
		// The lexer gives up at the open string; the rest is kept as it was.
		"text \"Kept\" name \"open string\n rest { }",
		"text",
		"",
		// Written as a string, the value would join the string after the backslash.
		"text x \\ \"joined\"",
	};
	// The counter gives each case its own file, so the output of one case cannot be mistaken for
	// that of the next.
	int n = 0;
	for (const char *text : cases) {
		const std::string name = "guis/plain" + std::to_string(n++) + ".gui";
		files.Add(name, text);
		Com_LocalizeGuis_f(zxCmdArgs(("localizeGuis " + name).c_str(), false));
		std::string expected = text;
		// Only one case holds a text to move. It is the first new text in this scratch folder, so
		// its key is 100000; the 6 replaced characters are the four letters and their two quotes.
		const size_t kept = expected.find("\"Kept\"");
		if (kept != std::string::npos) {
			expected.replace(kept, 6, "\"#str_100000\"");
		}
		EXPECT_EQ(files.Saved(name), expected) << text;
	}
}

TEST_F(LocalizeTest, GuiWritesStayInTheSavePath) {
	files.Add("guis/x.gui", "text \"Hello\"");
	// A leading "..", one that climbs out after a folder, and an absolute path. Taken from
	// save/base, the first two both come out at save/x.gui, one of the places checked below.
	for (const char *name : { "../x.gui", "guis/../../x.gui", "/etc/x.gui" }) {
		Com_LocalizeGuis_f(zxCmdArgs((std::string("localizeGuis ") + name).c_str(), false));
	}
	EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(files.Root()) / "x.gui"));
	EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(files.Root()) / "save" / "x.gui"));
}

// [SECTION] Maps

const char *const testMap = "Version 2\n"
							"{\n\"classname\" \"worldspawn\"\n\"message\" \"Welcome\"\n}\n"
							"{\n\"classname\" \"info_location\"\n\"before\" \"Before text\"\n"
							"\"location\" \"Hangar\"\n\"after\" \"After text\"\n\"message\" \"All of them\"\n}\n"
							"{\n\"classname\" \"func_static\"\n\"gui_parm1\" \"Open the door\"\n\"gui_parm2\" \"42\"\n"
							"\"gui_parm3\" \"guis/doors.gui\"\n\"gui_parm4\" \"skip\"\n\"gui_parm5\" \"#str_00005\"\n"
							"\"gui_parm6\" \"a::b\"\n\"before\" \"Not my class\"\n}\n";

// Adds the rule files that the map commands read. In testMap, entity 0 is worldspawn, 1 is
// info_location and 2 is func_static; the expected counts and key numbers below follow that order.
class LocalizeMapTest : public LocalizeTest {
protected:
	void SetUp() override {
		LocalizeTest::SetUp();
		// A class name is followed by the keys to move, and "all" applies to every class.
		// func_static appears twice on purpose: the later empty entry wins, so its "before" value
		// stays.
		files.Add("map_localize.cfg", "info_location { before location after }\n"
									  "all { message }\n"
									  "func_static { before }\n"
									  "func_static { }\n");
		// Words are separated by white space, with quotes around an entry that contains a space.
		// "skip" is the value of gui_parm4 in testMap.
		files.Add("guiparm_exclude.cfg", "skip \"other words\"");
	}
	// The entity's value as the rewritten map holds it.
	std::string Value(const zxMapFile &map, int entity, const char *key) {
		// The index is the entity's position in the map file, starting at 0 with worldspawn.
		return map.GetEntity(entity)->epairs.GetString(key);
	}
};

// The modes run from least to most on one map: count only prints, dictupdate writes the language
// file but leaves the map alone, and all writes the map as well and keeps the previous bytes in a
// .bak_loc file.
TEST_F(LocalizeMapTest, TheModesDecideWhatIsWritten) {
	AddSaved("maps/e1.map", testMap);
	// An editor's region file is only part of the map: never what is localised and written.
	const std::string region = "Version 2\n{\n\"classname\" \"worldspawn\"\n}\n";
	AddSaved("maps/e1.reg", region);

	Com_LocalizeMaps_f(zxCmdArgs("localizeMaps count maps/e1.map", false));
	// message twice, before and location, gui_parm1.
	EXPECT_NE(Printed().find("Localizing Map 'maps/e1.map'\nCount: 5\nLocalize String Count: 5\n"), std::string::npos)
		<< Printed();
	EXPECT_FALSE(SavedExists("strings/english001.lang"));
	EXPECT_FALSE(SavedExists("maps/e1.bak_loc"));

	// The mode is written in capitals to show that its case does not matter.
	Com_LocalizeMaps_f(zxCmdArgs("localizeMaps DICTUPDATE maps/e1.map", false));
	EXPECT_EQ(Text("#str_100000"), "Welcome");
	EXPECT_FALSE(SavedExists("maps/e1.bak_loc"));
	EXPECT_EQ(files.Saved("maps/e1.map"), testMap);

	// The map is named without its extension, and it still has to be e1.map that is rewritten, not
	// e1.reg beside it. The texts are already in the language file from the run before, so
	// "Welcome" keeps 100000.
	Com_LocalizeMaps_f(zxCmdArgs("localizeMaps all maps/e1", false));
	EXPECT_EQ(files.Saved("maps/e1.bak_loc"), testMap);
	zxMapFile map;
	ASSERT_TRUE(map.Parse("maps/e1.map", true));
	EXPECT_EQ(Value(map, 0, "message"), "#str_100000");
	// The numbers follow the entities: 100000 for worldspawn's message, then before, location and
	// message of entity 1 as 100001 to 100003, and gui_parm1 of entity 2 as 100004. "after" takes
	// no number because location ends the class's own list.
	EXPECT_EQ(Value(map, 1, "before"), "#str_100001");
	EXPECT_EQ(Value(map, 1, "location"), "#str_100002");
	EXPECT_EQ(Value(map, 1, "after"), "After text") << "after the location, only the location";
	EXPECT_EQ(Value(map, 1, "message"), "#str_100003") << "the rules of all still apply";
	EXPECT_EQ(Value(map, 2, "gui_parm1"), "#str_100004");
	// In order: a number, a path, an excluded word, an existing key and a value with "::". The
	// search is for "#str_1" because new keys start at 100000, while gui_parm5 rightly still holds
	// "#str_00005".
	for (const char *key : { "gui_parm2", "gui_parm3", "gui_parm4", "gui_parm5", "gui_parm6" }) {
		EXPECT_EQ(Value(map, 2, key).find("#str_1"), std::string::npos) << key;
	}
	EXPECT_EQ(Value(map, 2, "before"), "Not my class") << "a class named twice keeps its last entry";
	EXPECT_EQ(Text("#str_100004"), "Open the door");
	EXPECT_EQ(files.Saved("maps/e1.reg"), region);
}

TEST_F(LocalizeMapTest, UsageAndFolderForm) {
	struct {
		const char *line;
		const char *printed;
	} usage[] = {
		{ "localizeMaps", "Usage: localizeMaps <count | dictupdate | all> <map>\n" },
		{ "localizeMaps write", "Invalid Command\nUsage: localizeMaps <count | dictupdate | all>\n" },
		{ "localizeGuis", "Usage: localizeGuis <all | gui>\n" },
		{ "localizeGuis a b", "Usage: localizeGuis <all | gui>\n" },
	};
	for (const auto &u : usage) {
		// The whole output is compared below, so what the previous row printed has to go first.
		Clear();
		const zxCmdArgs args(u.line, false);
		(zxStr::Icmp(args.Argv(0), "localizeMaps") == 0 ? Com_LocalizeMaps_f : Com_LocalizeGuis_f)(args);
		EXPECT_EQ(Printed(), u.printed) << u.line;
	}

	AddSaved("maps/e1.map", testMap);
	// Of these three files only the nested map belongs to the run: notes.txt has another extension
	// and e3.map lies outside the folder. e2.map has no Version line and is read all the same.
	AddSaved("maps/sub/e2.map", "{\n\"classname\" \"worldspawn\"\n\"message\" \"Deeper\"\n}\n");
	AddSaved("maps/notes.txt", "{ }");
	AddSaved("elsewhere/e3.map", testMap);
	Clear();
	Com_LocalizeMaps_f(zxCmdArgs("localizeMaps all", false));
	// Deeper folders first.
	const size_t e2 = Printed().find("Localizing Map 'maps/sub/e2.map'\nwriting maps/sub/e2.map...\nCount: 1\n");
	const size_t e1 = Printed().find("Localizing Map 'maps/e1.map'\nwriting maps/e1.map...\nCount: 5\n");
	EXPECT_NE(e2, std::string::npos) << Printed();
	EXPECT_LT(e2, e1) << Printed();
	// The total runs over the whole folder: 1 text from e2 and 5 from e1.
	EXPECT_NE(Printed().find("Localize String Count: 6\n"), std::string::npos);
	// e2 is handled before e1, so its text takes the first number.
	EXPECT_EQ(Text("#str_100000"), "Deeper");
	EXPECT_EQ(files.Saved("elsewhere/e3.map"), testMap);

	// The folder is a setting.
	cvarSystem->SetCVarString("com_localizeMapFolder", "elsewhere");
	Clear();
	Com_LocalizeMaps_f(zxCmdArgs("localizeMaps count", false));
	EXPECT_EQ(Printed().find("maps/"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("Localizing Map 'elsewhere/e3.map'\nCount: 5\n"), std::string::npos) << Printed();
}

// Changes the answer to this one query and inherits the rest. It is put in place by swapping the
// global renderSystem pointer.
class zxRunningRenderer : public zxRenderSystem {
public:
	bool IsOpenGLRunning() const override { return true; }
};

TEST_F(LocalizeMapTest, AMapThatFailsKeepsTheKeysOfTheMapsBefore) {
	AddSaved("maps/a.map", "{\n\"classname\" \"worldspawn\"\n\"message\" \"From a\"\n}\n");
	// The closing brace of the entity is left out, so the reader runs into the end of the file.
	// a.map is handled first and is complete.
	const std::string broken = "{\n\"classname\" \"worldspawn\"\n\"message\" \"From b\"\n";
	AddSaved("maps/b.map", broken);
	// With a renderer running, the reader's error is one the frame would catch.
	zxRunningRenderer renderer;
	zxRenderSystem *saved = renderSystem;
	renderSystem = &renderer;
	EXPECT_THROW(Com_LocalizeMaps_f(zxCmdArgs("localizeMaps all", false)), zxException);
	// The renderer is a local object, so the global pointer must not outlive this test.
	// EXPECT_THROW carries on whatever was thrown, which lets this line run in the failing case
	// too.
	renderSystem = saved;
	EXPECT_EQ(files.Saved("maps/b.map"), broken);
	// The text of a.map reached the language file although the error ended the command while it
	// was on b.map.
	EXPECT_EQ(Text("#str_100000"), "From a");
}

TEST_F(LocalizeMapTest, TheTestListsShowWhatWouldMove) {
	const std::string e1 = AddSaved("maps/e1.map", testMap);
	Com_LocalizeMapsTest_f(zxCmdArgs("localizeMapsTest", false));
	// One row per value that would move: the text, its key and the map, ended by CR LF. "After
	// text" is missing for the same reason that it keeps its value in a real run.
	EXPECT_EQ(files.Saved("map_localize.csv"), "Welcome,message,maps/e1.map\r\n"
											   "Before text,before,maps/e1.map\r\n"
											   "Hangar,location,maps/e1.map\r\n"
											   "All of them,message,maps/e1.map\r\n");
	Com_LocalizeGuiParmsTest_f(zxCmdArgs("localizeGuiParmsTest", false));
	EXPECT_EQ(files.Saved("gui_parm_localize.csv"), "Open the door,gui_parm1," + e1 + "\r\n");
	// Every gui_parm lands in exactly one of the two lists: gui_parm1 in the one above, the other
	// five here.
	EXPECT_EQ(files.Saved("gui_parm_nolocalize.csv"),
			  "42,gui_parm2," + e1 + "\r\nguis/doors.gui,gui_parm3," + e1 + "\r\nskip,gui_parm4," + e1 +
				  "\r\n#str_00005,gui_parm5," + e1 + "\r\na::b,gui_parm6," + e1 + "\r\n");
	EXPECT_NE(Printed().find("Testing Map 'maps/e1.map'\n"), std::string::npos);
	EXPECT_EQ(files.Saved("maps/e1.map"), testMap) << "the tests change no map";
	EXPECT_FALSE(SavedExists("strings/english001.lang"));
}

TEST_F(LocalizeMapTest, MapDataReplacesTheNamedValues) {
	AddSaved("maps/e1.map", testMap);
	// The data names maps without extension and may quote its words or not. The first entry pairs
	// a value that worldspawn has with one that no entity has; the second names a map that does
	// not exist.
	files.Add("map_data.txt", "\"maps/e1\" { \"message\" \"Welcome\" before \"Other text\" }\n"
							  "\"maps/missing\" { message Welcome }\n");
	zxLangDict dict;
	LocalizeMapData("map_data.txt", dict);
	EXPECT_LT(Printed().find("Processing map_data.txt\n"), Printed().find("  localizing map maps/e1...\n"));
	zxMapFile map;
	ASSERT_TRUE(map.Parse("maps/e1.map", true));
	// The new key is looked up in the dictionary handed in, not in a language file, so the map and
	// the dictionary have to agree.
	EXPECT_STREQ(dict.GetString(Value(map, 0, "message").c_str()), "Welcome");
	// A value moves only when both its key and its text match the data: entity 1 has a message,
	// but not "Welcome", and its "before" is not "Other text".
	EXPECT_EQ(Value(map, 1, "message"), "All of them");
	EXPECT_EQ(Value(map, 1, "before"), "Before text");
	EXPECT_FALSE(SavedExists("maps/missing.map")) << "a map that does not read is not written";
}

} // namespace
