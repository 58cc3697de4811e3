// The engine's command table and the bodies of its commands, the editor hooks and the key
// hints: when each entry point of the editors, menus, compilers and the image build list
// runs, and with what.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/EventLoop.h"
#include "framework/GameInterface.h"
#include "framework/KeyInput.h"
#include "framework/MatBuildTools.h"
#include "framework/MemInfo.h"
#include "framework/RenderBumpTools.h"
#include "framework/ScriptDebugger.h"
#include "framework/StandIns.h"
#include "renderer/Image.h"
#include "renderer/RenderSystem.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/AASCompilerDouble.h"
#include "tests/support/EditorToolsDouble.h"
#include "tests/support/NullCmdSystem.h"
#include "tests/support/NullGame.h"
#include "tests/support/ScratchFileSystem.h"
#include "tools/compilers/roqvq/RoQCompiler.h"
#include "zxlib/Dict.h"

namespace {

using EngineCommandsTest = zxFrameworkTest;

// What InitCommands registers, in order.
std::vector<zxRecordingCmdSystem::entry> RecordTable() {
	// InitCommands registers through the global cmdSystem, so the recorder takes its place for
	// that one call and the real command table gains no entries. The real pointer must be back
	// before anything else runs a command. The entries are returned by value because the recorder
	// dies with this function.
	zxRecordingCmdSystem recording;
	zxCmdSystem *real = cmdSystem;
	cmdSystem = &recording;
	zxCommonLocalTestAccess::InitCommands();
	cmdSystem = real;
	return recording.added;
}

// Runs one command of the table directly with the line given.
void RunTableCommand(const std::string &line) {
	// The table is recorded anew for each call and the function is called straight from its entry.
	// Flags such as CMD_FL_CHEAT are therefore not consulted here, and nothing waits in a command
	// buffer: what the function printed or recorded can be checked as soon as this returns. The
	// first word of the line picks the entry, and the function receives the whole line, name
	// included.
	const zxCmdArgs args(line.c_str(), false);
	for (const auto &e : RecordTable()) {
		if (e.name == args.Argv(0)) {
			e.function(args);
			return;
		}
	}
	// FAIL ends only this helper, which has to return void for it; the calling test is marked as
	// failed but runs on.
	FAIL() << "no command " << args.Argv(0);
}

std::vector<std::string> Calls() {
	std::vector<std::string> calls;
	for (int i = 0; i < StandInCalls().Num(); i++) {
		calls.push_back(StandInCalls()[i].c_str());
	}
	return calls;
}

// The completion function takes a plain callback with no place for a test's own data, so the names
// gather in this shared string. A test clears it first. The bar after each name keeps the borders
// visible: "a" and then "b" give "a|b|".
std::string collected;
void Collect(const char *s) {
	collected += s;
	collected += "|";
}

// Short marks for the expected table below; the loop there turns them into the real completion
// functions, and NONE into a null pointer.
enum completion_t { NONE,
					MAPS,
					MODELS };

TEST_F(EngineCommandsTest, TheTableInItsOrderWithFlagsHelpAndCompletion) {
	// The flags are compared as whole values, so a command with a flag too many fails just like
	// one with a flag missing.
	const int S = CMD_FL_SYSTEM, C = CMD_FL_CHEAT, T = CMD_FL_TOOL;
	struct {
		const char *name;
		int flags;
		const char *help;
		completion_t completion;
	} expected[] = {
		{ "error", S | C, "causes an error", NONE },
		{ "crash", S | C, "causes a crash", NONE },
		{ "freeze", S | C, "freezes the game for a number of seconds", NONE },
		{ "quit", S, "quits the game", NONE },
		{ "exit", S, "exits the game", NONE },
		{ "writeConfig", S, "writes a config file", NONE },
		{ "reloadEngine", S, "reloads the engine down to including the file system", NONE },
		{ "setMachineSpec", S, "detects system capabilities and sets com_machineSpec to appropriate value", NONE },
		{ "execMachineSpec", S, "execs the appropriate config files and sets cvars based on com_machineSpec", NONE },
		{ "telvo3Settings", S, "Toggles (opens/closes) the (advanced) settings menu", NONE },
		{ "serverbrowser", S, "Toggles (opens/closes) the server browser menu", NONE },
		{ "dmap", T, "compiles a map", MAPS },
		{ "renderbump", T, "renders a bump map", MODELS },
		{ "renderbumpFlat", T, "renders a flat bump map", MODELS },
		{ "runAAS", T, "compiles an AAS file for a map", MAPS },
		{ "runAASDir", T, "compiles AAS files for all maps in a folder", MAPS },
		{ "runReach", T, "calculates reachability for an AAS file", MAPS },
		{ "roq", T, "encodes a roq file", NONE },
		{ "MatbuildDir", T, "builds interaction materials for a given directory.", MAPS },
		{ "editLights", T, "launches the in-game Light Editor", NONE },
		{ "editSounds", T, "launches the in-game Sound Editor", NONE },
		{ "editAFs", T, "launches the in-game Articulated Figure Editor", NONE },
		{ "editDecls", T, "launches the in-game Declaration Editor", NONE },
		{ "editParticles", T, "launches the in-game Particle Editor", NONE },
		{ "editScripts", T, "launches the in-game Script Editor", NONE },
		{ "materialEditor", T, "launches the Material Editor", NONE },
		{ "printMemInfo", S, "prints memory debugging data", NONE },
		{ "memoryDump", S | C, "creates a memory dump", NONE },
		{ "memoryDumpCompressed", S | C, "creates a compressed memory dump", NONE },
		{ "showStringMemory", S, "shows memory used by strings", NONE },
		{ "showDictMemory", S, "shows memory used by dictionaries", NONE },
		{ "listDictKeys", S | C, "lists all keys used by dictionaries", NONE },
		{ "listDictValues", S | C, "lists all values used by dictionaries", NONE },
		{ "testSIMD", S | C, "test SIMD code", NONE },
		{ "localizeGuis", S | C, "localize guis", NONE },
		{ "localizeMaps", S | C, "localize maps", NONE },
		{ "reloadLanguage", S, "reload language dict", NONE },
		{ "localizeGuiParmsTest", S, "Create test files that show gui parms localized and ignored.", NONE },
		{ "localizeMapsTest", S, "Create test files that shows which strings will be localized.", NONE },
		{ "startBuild", S | C, "prepares to make a build", NONE },
		{ "finishBuild", S | C, "finishes the build process", NONE },
	};
	const auto table = RecordTable();
	// The loop below reads both tables with one index, so a difference in length has to end the
	// test here, before an entry past the end is read. Because the comparison goes by position, a
	// new command must be added to the expected list at the place where InitCommands registers it.
	ASSERT_EQ(table.size(), sizeof(expected) / sizeof(expected[0]));
	for (size_t i = 0; i < table.size(); i++) {
		const auto &e = expected[i];
		EXPECT_EQ(table[i].name, e.name) << i;
		EXPECT_EQ(table[i].flags, e.flags) << e.name;
		EXPECT_EQ(table[i].description, e.help) << e.name;
		const argCompletion_t completion = e.completion == MAPS     ? zxCmdSystem::ArgCompletion_MapName
										   : e.completion == MODELS ? zxCmdSystem::ArgCompletion_ModelName
																	: nullptr;
		EXPECT_EQ(table[i].completion, completion) << e.name;
		EXPECT_NE(table[i].function, nullptr) << e.name;
	}
	// "exit" is "quit" by another name.
	EXPECT_EQ(table[3].function, table[4].function);
}

TEST_F(EngineCommandsTest, ModelNamesKeepTheFolderAndTakeTheSixExtensions) {
	zxScratchFileSystem files;
	for (const char *name : { "models/a.lwo", "models/b.ase", "models/c.md5mesh", "models/d.md3", "models/e.ma",
							  "models/f.mb", "models/g.tga", "models/sub/h.lwo", "maps/m.map" }) {
		files.Add(name, "x");
	}
	collected.clear();
	// The command name in the line is put in front of each suggestion. Folders come first, then
	// files grouped by extension in the order lwo, ase, md5mesh, md3, ma, mb. The file in
	// models/sub is not offered itself, only its folder; g.tga has none of the six extensions and
	// m.map lies outside the folder typed.
	zxCmdSystem::ArgCompletion_ModelName(zxCmdArgs("renderbump models/", false), Collect);
	EXPECT_EQ(collected, "renderbump models/sub/|renderbump models/a.lwo|renderbump models/b.ase|"
						 "renderbump models/c.md5mesh|renderbump models/d.md3|renderbump models/e.ma|"
						 "renderbump models/f.mb|");
}

TEST_F(EngineCommandsTest, FreezeChecksItsArgumentThenDeveloperModeThenBlocks) {
	// Developer mode is off while the argument count is tried, which shows the order of the
	// checks: no argument or two arguments print the usage line, and only a line with exactly one
	// argument gets as far as the developer message.
	cvarSystem->SetCVarBool("developer", false);
	Clear();
	RunTableCommand("freeze");
	RunTableCommand("freeze 1 2");
	EXPECT_EQ(Printed(), "freeze <seconds>\nfreeze <seconds>\n");
	Clear();
	RunTableCommand("freeze 100");
	EXPECT_EQ(Printed(), "freeze may only be used in developer mode\n");

	cvarSystem->SetCVarBool("developer", true);
	Clear();
	// 0.05 seconds are 50 milliseconds. The wait may run over but must not end early, so only the
	// lower bound is checked.
	const int start = eventLoop->Milliseconds();
	RunTableCommand("freeze 0.05");
	EXPECT_GE(eventLoop->Milliseconds() - start, 50);
	// Nothing is longer than a NaN or a negative time.
	RunTableCommand("freeze nan");
	RunTableCommand("freeze -3");
	// The output was last cleared before the 0.05 run, so this covers all three runs in developer
	// mode: none of them prints. Had the NaN or the negative time blocked without end, the test
	// would never get here.
	EXPECT_EQ(Printed(), "");
	cvarSystem->SetCVarBool("developer", false);
}

// Figures as the renderer and the sound system would report them.
class zxFiguresRenderSystem : public zxRenderSystem {
public:
	bool IsOpenGLRunning() const override { return false; }
	void PrintMemInfo(MemInfo_t *mi) override {
		// The renderer is asked while the grand total is still 0; it fills in only its image and
		// model figures, and the sound system adds its own. The total is formed from the parts
		// afterwards: 12345678 + 999 + 1000 = 12347677, the number the tests below expect.
		EXPECT_EQ(mi->assetTotals, 0);
		mi->imageAssetsTotal = 12345678;
		mi->modelAssetsTotal = 999;
	}
};

class zxFiguresSoundSystem : public zxSoundSystem {
public:
	void PrintMemInfo(MemInfo_t *mi) override { mi->soundAssetsTotal = 1000; }
	// Muting goes into the same record as the editor calls, so the materialEditor case can check
	// that the sound is muted before the editor opens.
	void SetMute(bool mute) override { StandInCalls_Record(mute ? "SetMute 1" : "SetMute 0"); }
};

class zxMapSession : public zxSession {
public:
	// This name comes back at the end of the report line that printMemInfo writes.
	const char *GetCurrentMapName() override { return "maps/game/e1m1"; }
};

// Puts the figures' services in place for the lifetime of the object.
struct zxFigures {
	zxFiguresRenderSystem render;
	zxFiguresSoundSystem sound;
	zxMapSession mapSession;
	// Member initialisers run before the constructor's body, so the old pointers are saved before
	// the body replaces them. On the way out the destructor's body puts them back before the
	// members it pointed to are destroyed, and the globals never point at a dead object.
	zxRenderSystem *savedRender = renderSystem;
	zxSoundSystem *savedSound = soundSystem;
	zxSession *savedSession = session;
	zxFigures() {
		renderSystem = &render;
		soundSystem = &sound;
		session = &mapSession;
	}
	~zxFigures() {
		renderSystem = savedRender;
		soundSystem = savedSound;
		session = savedSession;
	}
};

TEST_F(EngineCommandsTest, PrintMemInfoPrintsTheTotalsAndAppendsTheReport) {
	zxFigures figures;
	zxScratchFileSystem files;
	// The numbers as the library formats them: thousands separators, right-aligned.
	auto n = [](int number) { return std::string(zxStr::FormatNumber(number).c_str()); };
	// "12,345,678" is ten characters long, so finding it at size minus 10 means that it ends the
	// string and that padding, if there is some, stands on its left. The expected texts below are
	// built with the same function and rely on this format.
	ASSERT_EQ(n(12345678).find("12,345,678"), n(12345678).size() - 10);
	const std::string printed = " Used image memory: " + n(12345678) + " bytes\n Used model memory: " + n(999) +
								" bytes\n Used sound memory: " + n(1000) + " bytes\n Used asset memory: " +
								n(12347677) + " bytes\n";
	Clear();
	RunTableCommand("printMemInfo");
	// The second run shows that the report is appended to and not overwritten: the file must hold
	// the same line twice.
	RunTableCommand("printMemInfo");
	EXPECT_EQ(Printed(), printed + printed);
	// The file layer writes its text lines with CR LF.
	const std::string line = "total(" + n(12347677) + " ) image(" + n(12345678) + " ) model(" + n(999) + " ) sound(" +
							 n(1000) + " ): maps/game/e1m1\r\n";
	// Opened in binary mode so that the CR LF endings reach the comparison unchanged on every
	// platform.
	std::ifstream in(files.Root() + "/base/maps/printmeminfo.txt", std::ios::binary);
	std::stringstream report;
	report << in.rdbuf();
	EXPECT_EQ(report.str(), line + line);
}

TEST_F(EngineCommandsTest, PrintMemInfoWithoutAWritableBasePathOnlyPrints) {
	zxFigures figures;
	zxScratchFileSystem files;
	// A file placed below the report's name turns that name into a folder, so the report cannot be
	// opened for writing. The totals must still be printed.
	files.Add("maps/printmeminfo.txt/blocked", "a folder where the report would go");
	Clear();
	RunTableCommand("printMemInfo");
	EXPECT_NE(Printed().find(" Used asset memory: " + std::string(zxStr::FormatNumber(12347677).c_str()) + " bytes\n"),
			  std::string::npos);
}

// A game module that only records its media caching.
class zxCachingGame : public zxNullGame {
public:
	std::vector<const zxDict *> cached;
	void CacheDictionaryMedia(const zxDict *dict) override {
		cached.push_back(dict);
		StandInCalls_Record("CacheDictionaryMedia");
		// Stands for an image that is loaded during caching and leaves its compression line in the
		// list. Its presence in the batch file shows that caching came before the list was
		// written.
		globalImages->AddDDSCommand("compress a\n");
	}
};

TEST_F(EngineCommandsTest, BuildCommandsCacheTheGamesMediaThenFinishTheImageList) {
	zxScratchFileSystem files;
	// A line left in the list beforehand; the empty batch file after finishBuild shows that
	// startBuild threw it away.
	globalImages->AddDDSCommand("left from before\n");
	RunTableCommand("startBuild");
	// Without a game module only the image list finishes: emptied by the start, so the
	// batch file is empty.
	ASSERT_EQ(game, nullptr);
	RunTableCommand("finishBuild");
	EXPECT_EQ(files.Saved("makedds.bat"), "");

	// The game's media caching runs first, so what it loads is in the list written.
	zxCachingGame caching;
	game = &caching;
	StandInCalls_Clear();
	RunTableCommand("finishBuild");
	// The game module is a local object, so the global goes back to null as soon as the command
	// has run, which is also the state the test began with.
	game = nullptr;
	EXPECT_EQ(Calls(), (std::vector<std::string>{ "CacheDictionaryMedia" }));
	EXPECT_EQ(caching.cached, (std::vector<const zxDict *>{ nullptr }));
	// Each compression line is followed by an echo of the progress; with a single line that is 1
	// of 1, or 100.0 percent.
	EXPECT_EQ(files.Saved("makedds.bat"), "compress a\n@echo Finished compressing 1 of 1.  100.0 percent done.\n");

	// Any argument: the existing batch file is read back, without repeats, into the second.
	files.Add("makedds.bat", "x\ny\nx\n");
	// The finishBuild above saved a makedds.bat of its own. After this removal the added text is
	// what gets read: the result holds x and y and no "compress a". The second x is dropped, which
	// leaves two lines, so the first echo says 1 of 2, 50.0 percent.
	fileSystem->RemoveFile("makedds.bat");
	RunTableCommand("finishBuild removedups");
	EXPECT_EQ(files.Saved("makedds2.bat"), "x\n@echo Finished compressing 1 of 2.  50.0 percent done.\n"
										   "y\n@echo Finished compressing 2 of 2.  100.0 percent done.\n");
}

// The RoQ encoder as the command reaches it: its call recorded like the stand-ins'.
class zxRoQCompilerDouble : public zxRoQCompiler {
public:
	void RoQFileEncode_f(const zxCmdArgs &args) override {
		// Args gives the words after the command name, so "roq a.roqparam" is recorded as
		// "RoQFileEncode_f a.roqparam". The doubles below record in the same form, and the cases
		// of the editor test are written to match.
		StandInCalls_Record((std::string("RoQFileEncode_f ") + args.Args()).c_str());
	}
};

// The folder material builder and the flat baker as their commands reach them.
class zxMatBuilderDouble : public zxMatBuilder {
public:
	void MatBuildDir_f(const zxCmdArgs &args) override {
		StandInCalls_Record((std::string("MatBuildDir_f ") + args.Args()).c_str());
	}
};

class zxFlatBumpBakerDouble : public zxFlatBumpBaker {
public:
	void RenderBumpFlat_f(const zxCmdArgs &args) override {
		StandInCalls_Record((std::string("RenderBumpFlat_f ") + args.Args()).c_str());
	}
};

// The bump-map baker as the command reaches it: its call recorded like the stand-ins'.
class zxRenderBumpToolDouble : public zxRenderBumpTool {
public:
	void RenderBump_f(const zxCmdArgs &args) override {
		StandInCalls_Record((std::string("RenderBump_f ") + args.Args()).c_str());
	}
};

TEST_F(EngineCommandsTest, EditorCommandsOpenTheirEditorAndSetTheEditMode) {
	// Needed for the materialEditor case, whose SetMute call is recorded by the sound system
	// installed here.
	zxFigures figures;
	struct {
		const char *command;
		std::vector<std::string> calls;
		int editMode; // -1: left alone
	} cases[] = {
		{ "editLights", {}, 1 },
		{ "editSounds", { "SoundEditorInit null" }, 2 },
		{ "editAFs", { "AfEditorInit" }, 3 },
		{ "editDecls", { "DeclBrowserInit null" }, -1 },
		{ "editParticles", { "ParticleEditorInit null" }, -1 },
		{ "editScripts", { "ScriptEditorInit null" }, -1 },
		{ "materialEditor", { "SetMute 1", "MaterialEditorInit" }, -1 },
		{ "renderbump models/x.lwo", { "RenderBump_f models/x.lwo" }, -1 },
		{ "renderbumpFlat y", { "RenderBumpFlat_f y" }, -1 },
		{ "runAAS e1", { "RunAAS_f e1" }, -1 },
		{ "runAASDir game", { "RunAASDir_f game" }, -1 },
		{ "runReach e1", { "RunReach_f e1" }, -1 },
		{ "roq a.roqparam", { "RoQFileEncode_f a.roqparam" }, -1 },
		{ "MatbuildDir textures", { "MatBuildDir_f textures" }, -1 },
		// Without Dear ImGui nothing opens.
		{ "telvo3Settings", {}, -1 },
		{ "serverbrowser", {}, -1 },
	};
	// The commands reach their tools through these global pointers. Every double has to be in
	// place before the first case runs, and the pointers are cleared again at the end of the test
	// because the doubles are local and other tests assert that the pointers are null.
	aasCompiler = &aasCompilerDouble;
	zxRoQCompilerDouble roqDouble;
	roqCompiler = &roqDouble;
	zxMatBuilderDouble matBuilderDouble;
	matBuilder = &matBuilderDouble;
	zxFlatBumpBakerDouble flatBumpBakerDouble;
	flatBumpBaker = &flatBumpBakerDouble;
	zxRenderBumpToolDouble renderBumpDouble;
	renderBumpTool = &renderBumpDouble;
	zxEditorToolsDouble editors;
	editorTools = &editors;
	// Set by none of the commands, and within the range the game module gives the variable
	// once it has been loaded in this process.
	const int untouched = 0;
	for (const auto &c : cases) {
		// The mode is set back before each case, so a command that should leave it alone is not
		// judged by what an earlier one wrote: editAFs leaves 3, and editDecls right after it must
		// still read 0.
		cvarSystem->SetCVarInteger("g_editEntityMode", untouched);
		StandInCalls_Clear();
		RunTableCommand(c.command);
		EXPECT_EQ(Calls(), c.calls) << c.command;
		EXPECT_EQ(cvarSystem->GetCVarInteger("g_editEntityMode"), c.editMode < 0 ? untouched : c.editMode) << c.command;
	}
	// A program without the editors (norvded, these tests) opens nothing and still sets the mode.
	editorTools = nullptr;
	for (const char *command : { "editSounds", "editAFs", "editDecls", "editParticles", "editScripts" }) {
		StandInCalls_Clear();
		cvarSystem->SetCVarInteger("g_editEntityMode", untouched);
		RunTableCommand(command);
		EXPECT_TRUE(Calls().empty()) << command;
	}
	EXPECT_EQ(cvarSystem->GetCVarInteger("g_editEntityMode"), untouched);
	aasCompiler = nullptr;
	roqCompiler = nullptr;
	renderBumpTool = nullptr;
	matBuilder = nullptr;
	flatBumpBaker = nullptr;
}

TEST_F(EngineCommandsTest, MaterialToolCommandsWithoutTheirToolSaySoAndDoNothing) {
	// The test only means something with no tool installed, so it stops at once if another test
	// left one behind.
	ASSERT_EQ(matBuilder, nullptr);
	ASSERT_EQ(flatBumpBaker, nullptr);
	const struct {
		const char *line;
		const char *printed;
	} cases[] = {
		{ "MatbuildDir stone tga", "MatbuildDir: this program has no material builder\n" },
		{ "renderbumpFlat models/high.ase", "renderbumpFlat: this program has no bump-map baker\n" },
	};
	for (const auto &c : cases) {
		StandInCalls_Clear();
		Clear();
		RunTableCommand(c.line);
		EXPECT_TRUE(Calls().empty()) << c.line;
		EXPECT_EQ(Printed(), c.printed);
	}
}

TEST_F(EngineCommandsTest, NavigationCommandsWithoutACompilerSaySoAndDoNothing) {
	ASSERT_EQ(aasCompiler, nullptr);
	for (const char *command : { "runAAS", "runAASDir", "runReach" }) {
		StandInCalls_Clear();
		Clear();
		RunTableCommand(std::string(command) + " e1");
		EXPECT_TRUE(Calls().empty()) << command;
		// Each command puts its own name in front of the message, so the expected text is built
		// from the name in the loop.
		EXPECT_EQ(Printed(), std::string(command) + ": this program has no navigation compiler\n");
	}
}

TEST_F(EngineCommandsTest, InitToolOpensOnlyTheFirstEditorOfItsOrder) {
	zxDict spawnArgs;
	// The masks overlap so that together they fix the whole order: sound before light, light
	// before particle, particle before articulated figure, then script, then declarations. The
	// four remaining flags open nothing here, even when all are set. EDITOR_LIGHT | EDITOR_SOUND,
	// for example, makes one call, to the sound editor, although the light flag is set too.
	struct {
		int tools;
		const char *call; // null: none
	} cases[] = {
		{ EDITOR_LIGHT | EDITOR_SOUND, "SoundEditorInit dict" },
		{ EDITOR_LIGHT | EDITOR_PARTICLE, "LightEditorInit dict" },
		{ EDITOR_PARTICLE | EDITOR_AF | EDITOR_SCRIPT, "ParticleEditorInit dict" },
		{ EDITOR_AF | EDITOR_SCRIPT, "AfEditorInit" },
		{ EDITOR_SCRIPT | EDITOR_DECL, "ScriptEditorInit dict" },
		{ EDITOR_DECL | EDITOR_MATERIAL, "DeclBrowserInit dict" },
		{ EDITOR_MATERIAL | EDITOR_GUI | EDITOR_AAS | EDITOR_DEBUGGER, nullptr },
		{ EDITOR_NONE, nullptr },
	};
	zxEditorToolsDouble editors;
	editorTools = &editors;
	for (const auto &c : cases) {
		StandInCalls_Clear();
		// Cleared for each case, so a pointer kept from the case before cannot pass for the
		// dictionary handed over now.
		editors.lastDict = nullptr;
		commonLocal.InitTool(static_cast<toolFlag_t>(c.tools), &spawnArgs);
		const std::vector<std::string> expected = c.call ? std::vector<std::string>{ c.call }
														 : std::vector<std::string>{};
		EXPECT_EQ(Calls(), expected) << c.tools;
		// The call for the articulated figure editor is recorded without a dictionary, so there is
		// no pointer to compare for it.
		if (c.call && std::string(c.call) != "AfEditorInit") {
			EXPECT_EQ(editors.lastDict, &spawnArgs) << c.tools;
		}
	}
	editorTools = nullptr;
	StandInCalls_Clear();
	commonLocal.InitTool(EDITOR_LIGHT, &spawnArgs);
	EXPECT_TRUE(Calls().empty());
}

TEST_F(EngineCommandsTest, ToolActivityAndBreakpointsFollowTheirSettings) {
	commonLocal.ActivateTool(true);
	EXPECT_TRUE(com_editorActive);
	commonLocal.ActivateTool(false);
	EXPECT_FALSE(com_editorActive);

	// The server's checks, recorded by a double in its place.
	struct RecordingDebugger : zxScriptDebugger {
		bool ServerInit() override { return true; }
		void ServerShutdown() override {}
		void ServerCheckBreakpoint(zxInterpreter *, zxProgram *, int instructionPointer) override {
			// The instruction pointer goes into the record and tells the three calls below apart:
			// 41 is made with the setting off, 42 with the setting on and a server present, 43
			// with the setting on but no server. Only 42 may appear.
			StandInCalls_Record(va("DebuggerServerCheckBreakpoint %d", instructionPointer));
		}
		void ServerPrint(const char *) override {}
		void ServerFrame() override {}
	} debugger;
	StandInCalls_Clear();
	scriptDebugger = &debugger;
	cvarSystem->SetCVarBool("com_enableDebuggerServer", false);
	commonLocal.DebuggerCheckBreakpoint(nullptr, nullptr, 41);
	cvarSystem->SetCVarBool("com_enableDebuggerServer", true);
	commonLocal.DebuggerCheckBreakpoint(nullptr, nullptr, 42);
	scriptDebugger = nullptr;
	// Without a server nothing is checked.
	commonLocal.DebuggerCheckBreakpoint(nullptr, nullptr, 43);
	cvarSystem->SetCVarBool("com_enableDebuggerServer", false);
	// Setting the variable also marks it as modified; the mark is taken off so that code which
	// watches it sees no change left over from this test.
	com_enableDebuggerServer.ClearModified();
	EXPECT_EQ(Calls(), (std::vector<std::string>{ "DebuggerServerCheckBreakpoint 42" }));
}

TEST_F(EngineCommandsTest, MaterialKeyForBindingPicksTheHintPicture) {
	// The space key's name as the English dictionary gives it.
	zxCommonLocalTestAccess::LanguageDict().AddKeyVal("#str_07021", "SPACE");
	zxKeyInput::SetBinding(K_SPACE, "_mkb_jump");
	zxKeyInput::SetBinding('w', "_mkb_forward");
	zxKeyInput::SetBinding(K_MOUSE1, "_mkb_attack");
	zxKeyInput::SetBinding(K_MWHEELUP, "_mkb_next");
	// The material is both input and output. A name passed in is kept for a keyboard key or an
	// unbound binding, and an empty one is replaced by a key picture, the wide one for space.
	// Mouse buttons and the wheel put their own picture over even a given name. The key text is
	// written only for keyboard keys, in lower case: "SPACE" comes out as "space".
	struct {
		const char *binding;
		const char *materialIn;
		const char *material;
		const char *key;
		bool isBound;
	} cases[] = {
		{ "_mkb_jump", "", "textures/interface/tips/keywide", "space", true },
		{ "_mkb_jump", "mine", "mine", "space", true },
		{ "_mkb_forward", "", "textures/interface/tips/key", "w", false },
		{ "_mkb_attack", "", "textures/interface/tips/mouse1", "untouched", false },
		{ "_mkb_attack", "mine", "textures/interface/tips/mouse1", "untouched", false },
		{ "_mkb_next", "", "textures/interface/tips/mouseup", "untouched", false },
		{ "_mkb_unbound", "", "textures/interface/tips/key", "untouched", false },
		{ "_mkb_unbound", "mine", "mine", "untouched", false },
	};
	for (const auto &c : cases) {
		// The call passes no sizes, so both buffers must have room for the longest picture path
		// and key name.
		char material[256];
		char key[256];
		zxStr::Copynz(material, c.materialIn, sizeof(material));
		zxStr::Copynz(key, "untouched", sizeof(key));
		// Starts as true, so the cases that expect false show that the call really writes it.
		bool isBound = true;
		commonLocal.MaterialKeyForBinding(c.binding, material, key, isBound);
		EXPECT_STREQ(material, c.material) << c.binding << " " << c.materialIn;
		EXPECT_STREQ(key, c.key) << c.binding;
		EXPECT_EQ(isBound, c.isBound) << c.binding;
	}
	// Bindings and the language dictionary are shared by the whole process, so both are emptied
	// again for the tests that follow.
	for (int k : { static_cast<int>(K_SPACE), static_cast<int>('w'), static_cast<int>(K_MOUSE1),
				   static_cast<int>(K_MWHEELUP) }) {
		zxKeyInput::SetBinding(k, "");
	}
	zxCommonLocalTestAccess::LanguageDict().Clear();
}

TEST_F(EngineCommandsTest, AConfigurationBiggerThanTheCommandBufferReadsBackWhole) {
	zxScratchFileSystem files;
	// Every key that has a name of its own bound ("$" included), and archived variables,
	// with long texts.
	std::vector<std::pair<int, std::string>> bindings;
	std::vector<std::string> before;
	for (int k = 0; k < 310; k++) {
		before.push_back(zxKeyInput::GetBinding(k));
		// The configuration names keys by text, so only a key whose name leads back to the same
		// number can be read back. A key that shares its name with another, or has none, is left
		// out of the comparison.
		if (zxKeyInput::StringToKeyNum(zxKeyInput::KeyNumToString(k, false)) == k) {
			bindings.emplace_back(k, "echo key " + std::to_string(k) + " " + std::string(150, 'b'));
			zxKeyInput::SetBinding(k, bindings.back().second.c_str());
		}
	}
	std::vector<std::pair<std::string, std::string>> variables;
	for (int i = 0; i < 200; i++) {
		// The quotes inside the value check that writing and reading treat them alike; a value cut
		// at its inner quote would come back shorter.
		variables.emplace_back("ect_big" + std::to_string(i), "value \"" + std::to_string(i) + "\" " + std::string(150, 'v'));
		// CVAR_ARCHIVE is what gets a variable into the written configuration.
		cvarSystem->SetCVarString(variables.back().first.c_str(), variables.back().second.c_str(), CVAR_ARCHIVE);
	}
	RunTableCommand("writeConfig ect_big");
	std::ifstream in(files.Root() + "/config/base/ect_big.cfg", std::ios::binary);
	std::stringstream written;
	written << in.rdbuf();
	// A missing or short file ends the test here, before the bindings are wiped; a small file
	// would also say nothing about one bigger than the command buffer.
	ASSERT_GT(written.str().size(), 80000u);

	// Bindings and values are emptied first, so whatever is found after exec can only have come
	// from the file.
	Run("unbindall\n");
	for (const auto &v : variables) {
		cvarSystem->SetCVarString(v.first.c_str(), "");
	}
	const std::string out = Run("exec ect_big\n");
	EXPECT_EQ(out.find("overflow"), std::string::npos) << out;
	for (const auto &b : bindings) {
		EXPECT_EQ(zxKeyInput::GetBinding(b.first), b.second) << zxKeyInput::KeyNumToString(b.first, false);
	}
	for (const auto &v : variables) {
		EXPECT_EQ(cvarSystem->GetCVarString(v.first.c_str()), v.second) << v.first;
	}
	// All 310 bindings are put back, including those this test never set, because unbindall
	// cleared them too.
	for (int k = 0; k < 310; k++) {
		zxKeyInput::SetBinding(k, before[k].c_str());
	}
}

TEST_F(EngineCommandsTest, TheInertOperations) {
	// Filled beforehand so that any write, even one that only empties the buffer, would show.
	char dst[8] = "keep";
	commonLocal.FixupKeyTranslations("abc", dst, sizeof(dst));
	EXPECT_STREQ(dst, "keep");
	EXPECT_EQ(commonLocal.GetAsyncTime(), 0.0);
	EXPECT_TRUE(commonLocal.CanUseOpenAL());
}

TEST_F(EngineCommandsTest, RenderBumpWithoutABakerSaysSoAndDoesNothing) {
	// Relies on the earlier tests having cleared the global pointer; with a baker installed the
	// command would call it and not print the message.
	ASSERT_EQ(renderBumpTool, nullptr);
	StandInCalls_Clear();
	Clear();
	RunTableCommand("renderbump models/x.lwo");
	EXPECT_TRUE(Calls().empty());
	EXPECT_EQ(Printed(), "renderbump: this program has no bump-map baker\n");
}

} // namespace
