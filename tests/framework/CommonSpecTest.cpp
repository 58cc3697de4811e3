// The machine's quality level and its settings, the language dictionary, the splash
// screen, and the built-in default data beside the programs.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/Material.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/KeyInput.h"
#include "framework/StandIns.h"
#include "renderer/RenderSystem.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/ScratchFileSystem.h"

namespace {

using SpecTest = zxFrameworkTest;

// Carries the current case's memory size in MB to FakeRam, which takes no arguments and can only
// read it from a variable outside the test.
int fakeRam = 0;
int FakeRam() {
	return fakeRam;
}

TEST_F(SpecTest, MachineSpecFollowsSystemMemory) {
	// Each limit is tried on both sides: 1024 and 1023, 512 and 511, 384 and 383. A comparison
	// that is off by one changes the quality of exactly one of such a pair.
	struct {
		int ram;
		int quality;
		const char *message;
	} cases[] = {
		{ 4096, 3, "This system qualifies for Ultra quality!\n" },
		{ 1024, 3, "This system qualifies for Ultra quality!\n" },
		{ 1023, 2, "This system qualifies for High quality!\n" },
		{ 512, 2, "This system qualifies for High quality!\n" },
		{ 511, 1, "This system qualifies for Medium quality.\n" },
		{ 384, 1, "This system qualifies for Medium quality.\n" },
		{ 383, 0, "This system qualifies for Low quality.\n" },
		{ 0, 0, "This system qualifies for Low quality.\n" },
	};
	auto saved = zxCommonLocalTestAccess::SystemRam();
	// The hook outlives the test, so it is put back after the loop. The checks in the loop are
	// EXPECTs, which do not leave the function, so a failed case still reaches that line.
	zxCommonLocalTestAccess::SystemRam() = FakeRam;
	for (const auto &c : cases) {
		fakeRam = c.ram;
		// Reset before each case so that an earlier result cannot pass for a new one: 4096 and
		// 1024 both expect 3, and without the reset the second would pass even if the command
		// wrote nothing.
		cvarSystem->SetCVarInteger("com_imageQuality", -1);
		Clear();
		Com_SetMachineSpec_f(zxCmdArgs("setMachineSpec", false));
		EXPECT_EQ(Printed(), "Detected\n\t" + std::to_string(c.ram) + " MB of System memory\n\n" + c.message)
			<< c.ram << " MB";
		EXPECT_EQ(cvarSystem->GetCVarInteger("com_imageQuality"), c.quality) << c.ram << " MB";
	}
	zxCommonLocalTestAccess::SystemRam() = saved;
}

// A value no level writes, to see what a level leaves alone.
const int UNTOUCHED = 77;
// The boolean counterpart of UNTOUCHED: the low rows expect to read back this 1, the rows for
// levels 1 to 3 expect 0.
const int UNTOUCHED_BOOL = 1;

// The variables that can hold the integer marker. The filter, which is text, and the purely
// boolean ones are preset separately.
const char *const specVariables[] = {
	"image_anisotropy",
	"image_lodbias",
	"image_downSize",
	"image_forceDownSize",
	"image_roundDown",
	"image_preload",
	"image_useAllFormats",
	"image_usePrecompressedTextures",
	"image_useCompression",
	"image_ignoreHighQuality",
	"s_maxSoundsPerShader",
	"image_downSizeSpecular",
	"image_downSizeBump",
	"image_downSizeSpecularLimit",
	"image_downSizeBumpLimit",
	"image_useNormalCompression",
	"r_mode",
	"r_multiSamples",
};

// Puts a value into the variables that the checked levels either replace or leave alone. It has to
// run before each case, because the cases share one registry and would otherwise read the values
// of the level before.
void PresetSpecVariables() {
	for (const char *name : specVariables) {
		cvarSystem->SetCVarInteger(name, UNTOUCHED);
	}
	// Differs from the GL_LINEAR_MIPMAP_LINEAR expected afterwards, so the check passes only if
	// the level wrote the filter.
	cvarSystem->SetCVarString("image_filter", "GL_NEAREST");
	// A boolean holds only 0 or 1, and the levels write only 0 to this one.
	cvarSystem->SetCVarBool("image_forceDownSize", true);
	// Both start as true because each level is expected to turn them off.
	for (const char *name : { "com_purgeAll", "r_forceLoadImages" }) {
		cvarSystem->SetCVarBool(name, true);
	}
}

TEST_F(SpecTest, ExecMachineSpecSetsTheLevelsValues) {
	struct {
		int quality; // com_imageQuality
		bool nores;
		// One column can serve two variables: compression is compared with image_useCompression
		// and with image_usePrecompressedTextures. A marker in a row means that the level must not
		// write that variable; level 1, for example, leaves ignoreHighQuality and maxSounds at 77.
		int anisotropy, downSize, forceDownSize, compression, ignoreHighQuality, maxSounds, normalCompression, mode;
	} cases[] = {
		// Anything but 1 to 3 is low.
		{ -1, false, 0, 1, UNTOUCHED_BOOL, 1, 1, 1, 2, 3 },
		{ 0, false, 0, 1, UNTOUCHED_BOOL, 1, 1, 1, 2, 3 },
		{ 4, false, 0, 1, UNTOUCHED_BOOL, 1, 1, 1, 2, 3 },
		{ 1, false, 1, 0, 0, 1, UNTOUCHED, UNTOUCHED, 2, 3 },
		{ 2, false, 8, 0, 0, 1, 0, 0, 0, 4 },
		{ 3, false, 8, 0, 0, 0, 0, 0, 0, 5 },
		// "nores" keeps the display mode and changes everything else the same.
		{ -1, true, 0, 1, UNTOUCHED_BOOL, 1, 1, 1, 2, UNTOUCHED },
		{ 1, true, 1, 0, 0, 1, UNTOUCHED, UNTOUCHED, 2, UNTOUCHED },
		{ 3, true, 8, 0, 0, 0, 0, 0, 0, UNTOUCHED },
	};
	for (const auto &c : cases) {
		PresetSpecVariables();
		cvarSystem->SetCVarInteger("com_imageQuality", c.quality);
		// The argument is given in capitals. A command that knew only the lower-case spelling
		// would go on to write r_mode, and the rows with nores would then read 3 or 5 instead of
		// 77.
		Com_ExecMachineSpec_f(zxCmdArgs(c.nores ? "execMachineSpec NORES" : "execMachineSpec", false));
		const std::string at = "at " + std::to_string(c.quality) + (c.nores ? " nores" : "");
		EXPECT_EQ(cvarSystem->GetCVarInteger("image_anisotropy"), c.anisotropy) << at;
		EXPECT_EQ(cvarSystem->GetCVarInteger("image_downSize"), c.downSize) << at;
		EXPECT_EQ(cvarSystem->GetCVarInteger("image_forceDownSize"), c.forceDownSize) << at;
		EXPECT_EQ(cvarSystem->GetCVarInteger("image_useCompression"), c.compression) << at;
		EXPECT_EQ(cvarSystem->GetCVarInteger("image_usePrecompressedTextures"), c.compression) << at;
		EXPECT_EQ(cvarSystem->GetCVarInteger("image_ignoreHighQuality"), c.ignoreHighQuality) << at;
		EXPECT_EQ(cvarSystem->GetCVarInteger("s_maxSoundsPerShader"), c.maxSounds) << at;
		EXPECT_EQ(cvarSystem->GetCVarInteger("image_useNormalCompression"), c.normalCompression) << at;
		EXPECT_EQ(cvarSystem->GetCVarInteger("r_mode"), c.mode) << at;
		// The same at every level.
		EXPECT_STREQ(cvarSystem->GetCVarString("image_filter"), "GL_LINEAR_MIPMAP_LINEAR") << at;
		EXPECT_EQ(cvarSystem->GetCVarInteger("image_downSizeSpecularLimit"), 64) << at;
		EXPECT_EQ(cvarSystem->GetCVarInteger("image_downSizeBumpLimit"), 256) << at;
		EXPECT_EQ(cvarSystem->GetCVarInteger("r_multiSamples"), 0) << at;
		EXPECT_FALSE(cvarSystem->GetCVarBool("com_purgeAll")) << at;
		EXPECT_FALSE(cvarSystem->GetCVarBool("r_forceLoadImages")) << at;
	}
}

TEST_F(SpecTest, ExecMachineSpecArchivesAndCreatesTheGameVariables) {
	cvarSystem->SetCVarInteger("com_imageQuality", 2);
	Com_ExecMachineSpec_f(zxCmdArgs("execMachineSpec", false));
	for (const char *name : { "g_decals", "g_projectileLights", "g_doubleVision", "g_muzzleFlash" }) {
		// Looked up as an object because the flags are needed as well as the value. A null result
		// means that the command did not create the variable, and the assertion stops the test
		// before it is dereferenced.
		const zxCVar *var = cvarSystem->Find(name);
		ASSERT_NE(var, nullptr) << name;
		EXPECT_TRUE(var->GetBool()) << name;
		EXPECT_TRUE(var->GetFlags() & CVAR_ARCHIVE) << name;
	}
	// Whatever the level writes is archived.
	for (const char *name : { "image_filter", "image_anisotropy", "image_downSize", "r_mode", "r_multiSamples",
							  "com_purgeAll" }) {
		ASSERT_NE(cvarSystem->Find(name), nullptr) << name;
		EXPECT_TRUE(cvarSystem->Find(name)->GetFlags() & CVAR_ARCHIVE) << name;
	}
}

// [SECTION] Language dictionary

TEST_F(SpecTest, FilterLangListKeepsTheLanguagesFilesInAnyCase) {
	// The rejected names each miss in a different way: another language, a name one letter short,
	// a file in a subfolder, the bare folder and an empty string.
	zxStrList list;
	for (const char *name : { "strings/english001.lang", "strings/ENGLISH002.lang", "strings/french001.lang",
							  "strings/englis.lang", "strings/sub/english.lang", "strings", "" }) {
		list.Append(name);
	}
	// The list is filtered in place and the kept entries stay in their order. The language is
	// spelled "English" here, so neither kept name matches it letter for letter.
	commonLocal.FilterLangList(&list, "English");
	ASSERT_EQ(list.Num(), 2);
	EXPECT_STREQ(list[0].c_str(), "strings/english001.lang");
	EXPECT_STREQ(list[1].c_str(), "strings/ENGLISH002.lang");
}

// Base for tests that load dictionaries. The language variable and the dictionary belong to global
// objects and outlast a single test, so they are reset here before the base class tears down its
// own part.
class LangTest : public zxFrameworkTest {
protected:
	void TearDown() override {
		cvarSystem->SetCVarString("sys_lang", "english");
		zxCommonLocalTestAccess::LanguageDict().Clear();
		zxFrameworkTest::TearDown();
	}
	const zxLangDict &Dict() { return *commonLocal.GetLanguageDict(); }
	// The text of an identifier, or "" when the dictionary lacks it.
	std::string Text(const char *id) {
		// Goes through the pairs one by one and compares the whole identifier. An identifier
		// stored with an empty text gives the same result as a missing one.
		for (int i = 0; i < Dict().GetNumKeyVals(); i++) {
			if (Dict().GetKeyVal(i)->key == id) {
				return Dict().GetKeyVal(i)->value.c_str();
			}
		}
		return "";
	}
	// A member rather than a global: gtest builds a new fixture object for each test, so files
	// added by one test are not carried over through this object.
	zxScratchFileSystem files;
};

TEST_F(LangTest, FilesOfOneLanguageAddUpInNameOrder) {
	// Added before english001.lang on purpose of the check: the expected order 001, 002 can then
	// only come from the names, not from the order in which the files were added.
	files.Add("strings/english002.lang", "{ \"#str_00002\" \"second\" \"#str_00003\" \"third\" }");
	files.Add("strings/english001.lang", "// first\n{\n\t\"#str_00001\"\t\"first\"\n}\n");
	files.Add("strings/french001.lang", "{ \"#str_00001\" \"premier\" }");
	files.Add("strings/english.txt", "{ \"#str_00009\" \"not a language file\" }");
	zxCommonLocalTestAccess::LanguageDict().AddKeyVal("#str_00008", "left from before");

	cvarSystem->SetCVarString("sys_lang", "english");
	Com_ReloadLanguage_f(zxCmdArgs("reloadLanguage", false));
	// The three are 00001 from the first file and 00002 and 00003 from the second. The entry left
	// from before is gone, and english.txt is not read although its name begins with the language.
	EXPECT_EQ(Dict().GetNumKeyVals(), 3);
	EXPECT_EQ(Dict().GetKeyVal(0)->key, "#str_00001");
	EXPECT_EQ(Text("#str_00001"), "first");
	EXPECT_EQ(Text("#str_00003"), "third");
	// The printed counts are running totals of the dictionary: 1 after the first file, then 1 + 2
	// = 3 after the second.
	EXPECT_EQ(Printed(), "1 strings read from strings/english001.lang\n3 strings read from strings/english002.lang\n");

	cvarSystem->SetCVarString("sys_lang", "french");
	commonLocal.InitLanguageDict();
	// Changing the language replaces the dictionary instead of adding to it: of the three English
	// entries none remains, and 00001 now has the French text.
	EXPECT_EQ(Dict().GetNumKeyVals(), 1);
	EXPECT_EQ(Text("#str_00001"), "premier");
	EXPECT_STREQ(cvarSystem->GetCVarString("sys_lang"), "french");
}

TEST_F(LangTest, ALanguageWithoutFilesFallsBackToTheDefault) {
	files.Add("strings/english001.lang", "{ \"#str_00001\" \"first\" }");
	cvarSystem->SetCVarString("sys_lang", "german");
	commonLocal.InitLanguageDict();
	// The fallback rewrites the variable itself, so later readers of sys_lang see the language
	// that was really loaded.
	EXPECT_STREQ(cvarSystem->GetCVarString("sys_lang"), "english");
	EXPECT_EQ(Text("#str_00001"), "first");
}

TEST_F(LangTest, NoLanguageFilesAtAllLeaveTheDictionaryEmpty) {
	// An old entry makes the final count meaningful: 0 shows that the dictionary is emptied even
	// when no file follows to fill it.
	zxCommonLocalTestAccess::LanguageDict().AddKeyVal("#str_00008", "left from before");
	cvarSystem->SetCVarString("sys_lang", "german");
	commonLocal.InitLanguageDict();
	EXPECT_STREQ(cvarSystem->GetCVarString("sys_lang"), "english");
	EXPECT_EQ(Dict().GetNumKeyVals(), 0);
}

// [SECTION] Splash screen

class zxSplashRenderer : public zxRenderSystem {
public:
	// Each call appends one piece ended by "|", so a single string comparison checks the calls,
	// their order, their number and their arguments.
	std::string calls;
	// The material of the latest picture. It is only compared, never owned or freed here.
	const zxMaterial *drawn = nullptr;
	bool IsOpenGLRunning() const override { return true; }
	// The real size is deliberately unlike the virtual 640x480, so a frame opened with the virtual
	// size, or a picture drawn with the real one, would show in the record.
	int GetScreenWidth() const override { return 1920; }
	int GetScreenHeight() const override { return 1080; }
	void BeginFrame(int w, int h) override { calls += "begin " + std::to_string(w) + "x" + std::to_string(h) + "|"; }
	void EndFrame(int *front, int *back) override {
		// Either pointer being set leaves a mark in the record; the test expects plain "end", so
		// both must be null.
		calls += std::string("end") + (front || back ? " with timings" : "") + "|";
	}
	void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
						const zxMaterial *material) override {
		// A stream writes whole floats without decimals, which gives "640x480"; std::to_string
		// would give "640.000000x480.000000".
		std::ostringstream s;
		s << "pic " << x << "," << y << " " << w << "x" << h << " " << s1 << "," << t1 << "-" << s2 << "," << t2;
		calls += s.str() + "|";
		drawn = material;
	}
};

TEST_F(SpecTest, SplashScreenIsOneFrameOverTheVirtualScreen) {
	// Both globals are replaced during the test. The renderer is a local object, so the global
	// must not point to it once the test has ended.
	zxRenderSystem *savedRenderer = renderSystem;
	zxDeclManager *savedDecls = declManager;
	zxSplashRenderer renderer;
	renderSystem = &renderer;

	// Without declarations the picture is drawn all the same, with no material.
	declManager = nullptr;
	commonLocal.DrawSplashScreen();
	EXPECT_EQ(renderer.calls, "begin 1920x1080|pic 0,0 640x480 0,0-1,1|end|");
	EXPECT_EQ(renderer.drawn, nullptr);

	// With the declarations running, a missing picture is a default material made for it.
	declManager = savedDecls;
	{
		// Lives only inside this block and is made after declManager has been put back, so the
		// declarations are running just for the second drawing.
		zxRunningDecls decls;
		renderer.calls.clear();
		commonLocal.DrawSplashScreen();
		EXPECT_EQ(renderer.calls, "begin 1920x1080|pic 0,0 640x480 0,0-1,1|end|");
		const zxMaterial *splash = declManager->FindMaterial("splashScreen", false);
		ASSERT_NE(splash, nullptr);
		EXPECT_EQ(renderer.drawn, splash);
		// The material's implicit text: one stage showing the image of its name.
		EXPECT_EQ(splash->GetState(), DS_PARSED);
		// The lookup used "splashScreen"; the image name comes out in lower case.
		EXPECT_STREQ(splash->ImageName(), "splashscreen");
		EXPECT_TRUE(splash->IsImplicit());
	}

	// No renderer at all: nothing to draw on.
	renderSystem = nullptr;
	// There is no result to compare: the check is that the call returns without using the null
	// renderer.
	commonLocal.DrawSplashScreen();

	renderSystem = savedRenderer;
	declManager = savedDecls;
}

// [SECTION] Built-in default data

// A file the build placed beside the programs; "" when it is missing.
std::string BuiltFile(const std::string &relativePath) {
	// The two parts are joined without a separator, so NORV_BUILT_BASE has to end in one. Binary
	// mode keeps the bytes as they are on disk.
	std::ifstream in(std::string(NORV_BUILT_BASE) + relativePath, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// Runs the real language and configuration files through the engine's own loading. They are copied
// into the scratch file system, where the inherited tests' machinery finds them.
class DefaultDataTest : public LangTest {
protected:
	void SetUp() override {
		LangTest::SetUp();
		// Key bindings are global state; clearing them on both sides of a test keeps the bindings
		// of one test out of the next.
		Run("unbindall\n");
		for (const char *name : { "default.cfg", "editor.cfg", "autoexec.cfg", "strings/english001.lang" }) {
			const std::string text = BuiltFile(name);
			// A failed assertion in SetUp keeps gtest from running the test body, so a missing
			// file is reported once by name and not as a series of missing strings.
			ASSERT_FALSE(text.empty()) << name << " is not beside the programs";
			files.Add(name, text);
		}
		Clear();
	}
	void TearDown() override {
		Run("unbindall\n");
		LangTest::TearDown();
	}
};

TEST_F(DefaultDataTest, TheLanguageFileNamesEveryKey) {
	commonLocal.InitLanguageDict();
	EXPECT_EQ(Printed(), "135 strings read from strings/english001.lang\n");
	// The renderer's message for a card it cannot use, the saved games' refusals, the
	// key-binding rows' prompt and empty binding, a weapon's name and the settings menu's
	// binding rows.
	for (const char *key : { "#str_06780", "#str_04311", "#str_04312", "#str_04313", "#str_04314", "#str_07000",
							 "#str_07001", "#str_00100", "#str_20211", "#str_20218", "#str_20256", "#str_41185" }) {
		EXPECT_FALSE(Text(key).empty()) << key;
	}
	for (int key = 0; key <= K_LAST_KEY; key++) {
		// A key whose text is not in the dictionary shows up as its bare identifier. rfind with
		// position 0 matches only at the start of the name, so 0 means that the text is missing.
		const std::string name = zxKeyInput::KeyNumToString(key, true);
		EXPECT_NE(name.rfind("#str_", 0), 0u) << "key " << key << " has no text: " << name;
	}
	for (int id = 7018; id <= 7183; id++) {
		// 7178 names the quick saves.
		const bool wanted = id <= 7061 || (id >= 7094 && id <= 7133) || id == 7178 || id == 7179 || id == 7183;
		char key[16];
		snprintf(key, sizeof(key), "#str_%05d", id);
		EXPECT_EQ(!Text(key).empty(), wanted) << key;
	}
	// The words between and instead of key names.
	Run("bind TAB ddt_both\nbind ENTER ddt_both\n");
	// The key names and the word between them come from the dictionary loaded at the top of the
	// test.
	EXPECT_STREQ(zxKeyInput::KeysFromBinding("ddt_both"), "tab or enter");
	EXPECT_STREQ(zxKeyInput::KeysFromBinding("ddt_none"), "not bound");
}

TEST_F(DefaultDataTest, TheConfigFilesRun) {
	// Comments only: nothing runs, nothing complains.
	EXPECT_EQ(Run("exec editor.cfg\nexec autoexec.cfg\n"), "execing editor.cfg\nexecing autoexec.cfg\n");

	Run("bind F12 ddt_stale\n");
	EXPECT_EQ(Run("exec default.cfg\n"), "execing default.cfg\n");
	EXPECT_EQ(zxKeyInput::NumBinds("ddt_stale"), 0) << "default.cfg starts from no bindings";
	for (const char *action : { "_forward", "_back", "_moveLeft", "_moveRight", "_moveUp", "_moveDown", "_attack",
								"_speed", "_showScores" }) {
		// Stays -1 until a key with the action is found, which also ends the search. The assertion
		// below then keeps -1 from being used as a key number.
		int bound = -1;
		for (int key = 0; key <= K_LAST_KEY && bound < 0; key++) {
			if (zxKeyInput::KeyIsBoundTo(key, action)) {
				bound = key;
			}
		}
		ASSERT_GE(bound, 0) << action << " is not bound";
		EXPECT_NE(zxKeyInput::GetUsercmdAction(bound), 0) << action << " is no user-command button";
	}
	const zxCVar *allowConsole = cvarSystem->Find("com_allowConsole");
	ASSERT_NE(allowConsole, nullptr);
	EXPECT_TRUE(allowConsole->GetBool());
}

} // namespace
