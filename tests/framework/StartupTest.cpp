// Start-up and shutdown: the command-line lines and their uses, the help flags, and the
// order in which a whole start, an engine reload and a shutdown reach the subsystems (each
// recorded by a stand-in), with the game module found beside the program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/StandIns.h"
#include "renderer/RenderSystem.h"
#include "sys/SysLocal.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/ForwardingDeclManager.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/UserInterfaceDouble.h"

namespace {

using Access = zxCommonLocalTestAccess;

// Feeds argument lists to the command-line parser and reads back the console lines it makes. Those
// lines and com_editors are globals that outlive a test, so TearDown resets both before the base
// fixture goes down.
class StartupTest : public zxFrameworkTest {
protected:
	void TearDown() override {
		Access::ClearCommandLine();
		com_editors = 0;
		zxFrameworkTest::TearDown();
	}
	// The arguments as the program would get them.
	void Parse(std::vector<std::string> args) {
		// Kept in a member because argv below points into these strings: they stay valid until the
		// next Parse, whatever the parser holds on to.
		words = std::move(args);
		std::vector<char *> argv;
		for (std::string &w : words) {
			argv.push_back(&w[0]);
		}
		// No program name goes in front. The first element already counts as an argument, which is
		// why { "loose", "words" } gives the line "loose words".
		Access::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
	}
	// Each line as its words joined by spaces.
	std::vector<std::string> Lines() const {
		std::vector<std::string> lines;
		for (int i = 0; i < Access::NumConsoleLines(); i++) {
			// The range 0 to -1 takes the words from the command name to the last one. An emptied
			// line gives an empty string and so still shows in the list.
			lines.emplace_back(Access::ConsoleLine(i).Args(0, -1));
		}
		return lines;
	}

private:
	std::vector<std::string> words;
};

using LineList = std::vector<std::string>;

} // namespace

// A plus opens a new line and is itself removed; words before the first plus form a line of their
// own. A plus standing alone opens a line whose first word is empty, hence " x" with its leading
// space. The last case has no arguments and must leave no lines, so each parse has to replace the
// lines of the one before.
TEST_F(StartupTest, ArgumentsFormOneLinePerPlus) {
	const struct {
		std::vector<std::string> args;
		LineList lines;
	} cases[] = {
		{ { "+set", "developer", "1", "+map", "foo" }, { "set developer 1", "map foo" } },
		{ { "loose", "words", "+echo", "hi" }, { "loose words", "echo hi" } },
		{ { "+", "x", "+seta", "a", "b" }, { " x", "seta a b" } },
		{ {}, {} },
	};
	for (const auto &c : cases) {
		Parse(c.args);
		EXPECT_EQ(Lines(), c.lines);
		EXPECT_FALSE(Access::ConsoleLinesDropped());
	}
}

TEST_F(StartupTest, LinesPastTheTableAreDroppedAndTheFirstIsNamed) {
	std::vector<std::string> args;
	// Forty lines are more than the table takes. The last one kept is echo31, the 32nd, so echo32
	// to echo39 are dropped.
	for (int i = 0; i < 40; i++) {
		args.push_back("+echo" + std::to_string(i));
		args.push_back("word");
	}
	Parse(args);
	ASSERT_EQ(Access::NumConsoleLines(), Access::MaxConsoleLines());
	// The "word" arguments of dropped lines must not be tacked onto the last kept line, so it
	// still ends after its own single word.
	EXPECT_EQ(Lines().back(), "echo31 word");
	EXPECT_TRUE(Access::ConsoleLinesDropped());
	// Only the command name is kept for the message, without its argument, and later drops do not
	// replace it.
	EXPECT_STREQ(Access::DroppedConsoleLine().c_str(), "echo32");
}

TEST_F(StartupTest, SetLinesApplyThemselvesAndOnceUsesThemUp) {
	Parse({ "+set", "st_a", "1", "+seta", "st_b", "2", "+set", "ST_C", "+map", "foo", "+set", "st_d", "4" });
	// The name matches without regard to case, and true takes the matching line out of the table.
	// "+set ST_C" carries no value, so the variable is set to an empty string. Five lines become
	// four, the rest keeping their order.
	common->StartupVariable("st_c", true);
	EXPECT_STREQ(cvarSystem->GetCVarString("ST_C"), "");
	EXPECT_EQ(cvarSystem->Find("st_a"), nullptr); // only the matching line
	EXPECT_EQ(Lines(), (LineList{ "set st_a 1", "seta st_b 2", "map foo", "set st_d 4" }));
	// A null name applies every "set" line; false leaves the lines in the table, so the count
	// below is still four.
	common->StartupVariable(nullptr, false);
	EXPECT_STREQ(cvarSystem->GetCVarString("st_a"), "1");
	EXPECT_STREQ(cvarSystem->GetCVarString("st_d"), "4");
	EXPECT_EQ(cvarSystem->Find("st_b"), nullptr); // "seta" runs later, as a command
	EXPECT_EQ(Access::NumConsoleLines(), 4);
	// The same call with true removes the two "set" lines. "seta" and "map" stay behind for
	// AddStartupCommands.
	common->StartupVariable(nullptr, true);
	EXPECT_EQ(Lines(), (LineList{ "seta st_b 2", "map foo" }));
}

TEST_F(StartupTest, SafeModeEmptiesItsLine) {
	// Either word asks for safe mode, in any case of letters.
	for (const char *word : { "safe", "CVAR_RESTART" }) {
		Parse({ "+set", "a", "b", std::string("+") + word, "+echo", "x" });
		EXPECT_TRUE(Access::SafeMode());
		// The line is emptied in place, not taken out: there are still three lines, and the ones
		// around it do not move.
		EXPECT_EQ(Lines(), (LineList{ "set a b", "", "echo x" }));
		// The first call used the word up, so asking again finds nothing. Code that needs the
		// answer twice has to remember it.
		EXPECT_FALSE(Access::SafeMode());
	}
}

// Only the first word of a line counts, so "editor" as an argument of "echo" changes nothing.
// "dmap" leaves fullscreen but sets no editor, and the "debugger" line after it no longer matters.
TEST_F(StartupTest, TheFirstToolLineDecides) {
	const struct {
		std::vector<std::string> args;
		int editors;
		bool windowed;
	} cases[] = {
		{ { "+editor", "+guieditor" }, EDITOR_TERRANE, true },
		{ { "+echo", "+MaterialEditor" }, EDITOR_MATERIAL, true },
		{ { "+dmap", "x", "+debugger" }, 0, true },
		{ { "+echo", "editor" }, 0, false },
	};
	for (const auto &c : cases) {
		// CheckToolMode reports through these two globals, so each case starts with no editor and
		// in fullscreen; otherwise the result of the case before would show through.
		com_editors = 0;
		cvarSystem->SetCVarBool("r_fullscreen", true);
		Parse(c.args);
		Access::CheckToolMode();
		EXPECT_EQ(com_editors, c.editors) << c.args[0];
		EXPECT_EQ(cvarSystem->GetCVarBool("r_fullscreen"), !c.windowed) << c.args[0];
	}
}

TEST_F(StartupTest, StartupCommandsRunEveryLineAndTellWhetherOneIsMoreThanASetting) {
	Parse({ "+set", "st_e", "5", "+SetA", "st_f", "6" });
	// The result is false while each line is a "set" or "seta", compared without regard to case. A
	// whole start uses the difference to decide on the main menu, as the tests further down show.
	EXPECT_FALSE(Access::AddStartupCommands());
	// The lines are run from the command buffer, so it has to be executed before the values are
	// read.
	cmdSystem->ExecuteCommandBuffer();
	EXPECT_STREQ(cvarSystem->GetCVarString("st_e"), "5");
	EXPECT_STREQ(cvarSystem->GetCVarString("st_f"), "6");
	Parse({ "+set", "st_e", "7", "+echo", "st_echo" });
	EXPECT_TRUE(Access::AddStartupCommands());
	// An empty Run adds no command of its own, so its output comes from the buffered lines.
	// Position 0 means nothing was printed ahead of the echo.
	EXPECT_EQ(Run("").find("st_echo"), 0u);
	EXPECT_STREQ(cvarSystem->GetCVarString("st_e"), "7");
	Parse({ "+safe" });
	Access::SafeMode();
	EXPECT_FALSE(Access::AddStartupCommands()); // an emptied line is not run
	EXPECT_EQ(Run(""), "");
}

TEST_F(StartupTest, HelpFlagsPrintTheUsageAndEndWithStatusOne) {
	for (const char *flag : { "-h", "-H", "--HELP", "-help", "-?", "/?" }) {
		SCOPED_TRACE(flag);
		// Init ends the process when it meets a help flag, so it has to run in a child for the
		// test program to live on.
		const zxChildResult result = RunInChild([flag] {
			std::string arg = flag;
			// argv needs writable characters, hence the string copy. The flag is argument 0, as
			// there is no program name here either.
			char *argv[] = { &arg[0] };
			commonLocal.Init(1, argv);
		});
		EXPECT_TRUE(result.exited);
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.output.find("Norv 1.5.4 - Pre release 2 - "), 0u) << result.output;
		EXPECT_NE(result.output.find("\n+set r_fullscreen <0 or 1>\n"), std::string::npos);
		EXPECT_NE(result.output.find("  width/height of your custom resolution\n\nSee "), std::string::npos);
	}
}

namespace {

// What the stand-ins saw, in order.
std::string record;

// One line for each step, so that a whole start can be compared as a single string. The record
// fills up in the child process and reaches the test only through the child's printed output.
void Note(const std::string &what) {
	record += what + "\n";
}

class zxRecordingRenderer : public zxRenderSystem {
public:
	void Init() override { Note("renderSystem Init"); }
	void Shutdown() override { Note("renderSystem Shutdown"); }
	void InitOpenGL() override { Note("renderSystem InitOpenGL"); }
	bool IsOpenGLRunning() const override { return false; }
};

class zxRecordingSound : public zxSoundSystem {
public:
	void Init() override { Note("soundSystem Init"); }
	void Shutdown() override { Note("soundSystem Shutdown"); }
};

class zxRecordingSession : public zxSession {
public:
	void Init() override { Note("session Init"); }
	void Shutdown() override { Note("session Shutdown"); }
	// The flag is recorded because it tells the two ways to the menu apart: a first start plays
	// the intro, "reloadEngine menu" does not.
	void StartMenu(bool playIntro) override { Note(playIntro ? "session StartMenu intro" : "session StartMenu"); }
};

// The real manager underneath: the splash screen finds its material through it.
class zxRecordingDecls : public zxForwardingDeclManager {
public:
	// The first subsystem after the commands: the command line's settings are in.
	void Init() override {
		Note(std::string("declManager Init, developer ") + cvarSystem->GetCVarString("developer"));
		zxForwardingDeclManager::Init();
	}
	void Shutdown() override {
		Note("declManager Shutdown");
		zxForwardingDeclManager::Shutdown();
	}
};

class zxRecordingGuis : public zxUserInterfaceManagerDouble {
public:
	void Init() override { Note("uiManager Init"); }
	void Shutdown() override { Note("uiManager Shutdown"); }
};

class zxRecordingFiles : public zxTestFileSystem {
public:
	void Init() override {
		Note("fileSystem Init");
		// Init and Shutdown keep this flag so that IsInitialized answers truthfully across a
		// reload, when the same object is shut down and started again.
		running = true;
	}
	void Shutdown(bool reloading) override {
		Note(reloading ? "fileSystem Shutdown reloading" : "fileSystem Shutdown");
		running = false;
	}
	bool IsInitialized() const override { return running; }
	// Ignores the name asked for and answers with the test module, so each load of the game, the
	// one after a reload included, gets calls.so.
	void FindDLL(const char *, char dllPath[4096], bool) override {
		zxStr::Copynz(dllPath, NORV_TEST_MODULE_DIR "calls.so", 4096);
	}
	bool running = false;
};

// The console's own steps, and the test module's announcements of its start and end.
class zxRecordingConsoleSteps : public zxRecordingConsole {
public:
	void Init() override { Note("console Init"); }
	void Shutdown() override { Note("console Shutdown"); }
	void LoadGraphics() override { Note("console LoadGraphics"); }
	void Print(const char *t) override {
		zxRecordingConsole::Print(t);
		// The module announces itself by printing, so its start and end are picked out of the
		// console text. Index 3 is the first letter after "gm ": 'i' in "gm init", 's' in "gm
		// shutdown".
		if (strcmp(t, "gm init\n") == 0 || strcmp(t, "gm shutdown\n") == 0) {
			Note(std::string("game ") + (t[3] == 'i' ? "Init" : "Shutdown"));
		}
	}
};

// Runs a whole start with these arguments in a child, then the command text, then a
// shutdown; the record comes back between markers.
std::string StartAndStop(std::vector<std::string> args, const char *commands) {
	const zxChildResult result = RunInChild([&] {
		static zxRecordingRenderer renderer;
		static zxRecordingSound sound;
		static zxRecordingSession sessionSteps;
		static zxRecordingDecls decls;
		static zxRecordingGuis guis;
		static zxRecordingFiles files;
		static zxRecordingConsoleSteps consoleSteps;
		renderSystem = &renderer;
		soundSystem = &sound;
		session = &sessionSteps;
		declManager = &decls;
		uiManager = &guis;
		fileSystem = &files;
		console = &consoleSteps;
		// SDL's dummy video driver needs no display. It has to be chosen before Init brings SDL's
		// video up.
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		cvarSystem->SetCVarBool("r_fullscreen", false);
		// The module is handed the real platform services.
		sys = &sysLocal;
		// Init starts the command system afresh.
		cmdSystem->Shutdown();
		std::vector<char *> argv;
		for (std::string &a : args) {
			argv.push_back(&a[0]);
		}
		commonLocal.Init(static_cast<int>(argv.size()), argv.data());
		Note("-- running");
		// CMD_EXEC_NOW runs the text before returning, so the steps it causes land between the two
		// markers.
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, commands);
		Note("-- stopping");
		commonLocal.Shutdown();
		printf("<record>\n%s</record>\n", record.c_str());
		fflush(stdout);
		_exit(0);
	});
	EXPECT_EQ(result.exitCode, 0) << result.output;
	const size_t begin = result.output.find("<record>\n");
	const size_t end = result.output.find("</record>");
	if (begin == std::string::npos || end == std::string::npos) {
		ADD_FAILURE() << result.output;
		return "";
	}
	// 9 is the length of "<record>\n", so the result starts with the first recorded step.
	return result.output.substr(begin + 9, end - begin - 9);
}

// The steps from the file system up to the session, shared by a first start and a reload. The menu
// is left out because it depends on the command line or on the reload's argument.
std::string GameStart(int developer) {
	return "fileSystem Init\n"
		   "declManager Init, developer " +
		   std::to_string(developer) +
		   "\n"
	"renderSystem Init\n"
	"console LoadGraphics\n"
	"soundSystem Init\n"
	"renderSystem InitOpenGL\n"
	"uiManager Init\n"
	"game Init\n"
		   "session Init\n";
}

// Not the start in reverse: the game goes down last, after the declarations. The file system's own
// line is left to the callers, since its text differs between a reload and the end.
const char *const GAME_SHUTDOWN =
	"session Shutdown\n"
	"uiManager Shutdown\n"
	"soundSystem Shutdown\n"
	"renderSystem Shutdown\n"
	"declManager Shutdown\n"
	"game Shutdown\n";

} // namespace

// The console encloses everything, first up and last down. The empty command text leaves nothing
// between the two markers.
TEST_F(StartupTest, StartAndShutdownReachTheSubsystemsInOrder) {
	// Only settings on the command line: the main menu starts.
	EXPECT_EQ(StartAndStop({ "+set", "com_skipRenderer", "0" }, ""),
			  "console Init\n" + GameStart(0) + "session StartMenu intro\n-- running\n-- stopping\n" +
				  GAME_SHUTDOWN + "fileSystem Shutdown\nconsole Shutdown\n");
}

// The console is not restarted by a reload, and the module's "game Init" appears a second time. By
// then developer reads 0 again, and without the "menu" argument no menu opens.
TEST_F(StartupTest, AReloadRestartsTheGameLevelAndLoadsTheModuleAnew) {
	// A command line that does more than set: no menu; developer is set before the commands.
	EXPECT_EQ(StartAndStop({ "+set", "developer", "1", "+map", "foo" }, "reloadEngine\n"),
			  "console Init\n" + GameStart(1) + "-- running\n" + GAME_SHUTDOWN + "fileSystem Shutdown reloading\n" +
				  GameStart(0) + "-- stopping\n" + GAME_SHUTDOWN + "fileSystem Shutdown\nconsole Shutdown\n");
}

TEST_F(StartupTest, NoWindowWithoutTheRendererAndAMenuReloadOpensTheMenu) {
	const std::string steps =
		StartAndStop({ "+set", "com_skipRenderer", "1", "+set", "net_serverDedicated", "0" }, "reloadEngine menu\n");
	// Searched for in the whole record, so it covers the first start and the one after the reload.
	EXPECT_EQ(steps.find("InitOpenGL"), std::string::npos) << steps;
	EXPECT_NE(steps.find("uiManager Init\n"), std::string::npos) << steps;
	EXPECT_NE(steps.find("fileSystem Shutdown reloading\n"), std::string::npos) << steps;
	EXPECT_NE(steps.find("session Init\nsession StartMenu\n-- stopping\n"), std::string::npos) << steps;
}
