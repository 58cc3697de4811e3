// Starting other processes, opening addresses through the URL script, and leaving the
// process with the right status.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/FileSystem.h"
#include "sys/SysLocal.h"
#include "sys/posix/Posix.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/NullCmdSystem.h"
#include "tests/support/TestHost.h"

namespace fs = std::filesystem;

namespace {

// Starts small shell scripts that record their arguments, then checks what they were given and
// which status the process left with. The base fixture swaps the global command system for a
// recorder, so a request to quit becomes text a test can compare. The URL fixture adds a
// substitute file system and a base folder in which the script is looked up. Calls that end the
// process run in EXPECT_EXIT children, so the parent learns of them through the exit status and
// the files left in the scratch folder.
class RecordingCmdSystem : public zxNullCmdSystem {
public:
	std::string text;
	cmdExecution_t exec = CMD_EXEC_NOW;
	// Text accumulates over calls, so an unexpected second command would show in a comparison,
	// while exec keeps just the latest mode.
	void BufferCommandText(cmdExecution_t e, const char *t) override {
		exec = e;
		text += t;
	}
};

class ProcessTest : public ::testing::Test {
protected:
	std::string root;
	zxCmdSystem *savedCmdSystem = nullptr;
	RecordingCmdSystem commands;

	void SetUp() override {
		char tmpl[] = "/tmp/norv-process-XXXXXX";
		ASSERT_NE(mkdtemp(tmpl), nullptr);
		root = tmpl;
		TestCommon().Reset();
		savedCmdSystem = cmdSystem;
		cmdSystem = &commands;
	}
	void TearDown() override {
		cmdSystem = savedCmdSystem;
		fs::remove_all(root);
	}

	// A script that writes its arguments, one a line, to its own path plus ".args".
	std::string RecordingScript(const std::string &path, mode_t mode = 0755, int status = 0) {
		fs::create_directories(fs::path(path).parent_path());
		std::ofstream out(path);
		// The arguments are written to a .tmp file and then renamed. The .args file therefore
		// appears complete, and a reader waiting for it cannot catch it half written.
		out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.args\"\nexit "
			<< status << "\n";
		// Closing flushes the script to disk before anything runs it. The mode is set by chmod
		// afterwards, which the umask does not affect.
		out.close();
		chmod(path.c_str(), mode);
		return path;
	}

	// The arguments the script was started with; waits for it to have run.
	std::string ArgsOf(const std::string &script) {
		const std::string path = script + ".args";
		// Waits up to 3000 times 10 ms, about 30 seconds, since the script runs in another
		// process.
		for (int i = 0; i < 3000 && !fs::exists(path); i++) {
			usleep(10000);
		}
		std::ifstream in(path);
		std::stringstream ss;
		ss << in.rdbuf();
		// An empty string means the script ran without arguments, while a file that never appeared
		// fails to open and gives "<never ran>".
		return in ? ss.str() : "<never ran>";
	}
};

} // namespace

TEST_F(ProcessTest, ExitStatus) {
	struct Case {
		int setExit, ret, expected;
	};
	// A nonzero status from Posix_SetExit wins over the argument of Posix_Exit: 5 and 3 give 5,
	// while 0 and 3 give 3.
	const Case cases[] = { { 5, 3, 5 }, { 0, 3, 3 }, { 0, 0, 0 }, { 4, 0, 4 } };
	for (const Case &c : cases) {
		EXPECT_EXIT(
			{
				Posix_SetExit(c.setExit);
				Posix_Exit(c.ret);
			},
			::testing::ExitedWithCode(c.expected), "")
			<< c.setExit << " " << c.ret;
	}
}

TEST_F(ProcessTest, FailureStatusSurvivesTheExitSpawn) {
	// This script exits with 0, so the 1 expected below has to be the engine's own status, kept
	// even though the program was started.
	const std::string program = RecordingScript(root + "/program");
	EXPECT_EXIT(
		{
			Posix_SetExitSpawn(program.c_str());
			Posix_Exit(1);
		},
		::testing::ExitedWithCode(1), "");
	EXPECT_EQ(ArgsOf(program), "");

	const std::string commandLine = RecordingScript(root + "/command");
	// The spawn text may carry arguments: it is split into the program's path, "a" and "b".
	EXPECT_EXIT(
		{
			Posix_SetExitSpawn((commandLine + " a b").c_str());
			Posix_Exit(2);
		},
		::testing::ExitedWithCode(2), "");
	EXPECT_EQ(ArgsOf(commandLine), "a\nb\n");
}

TEST_F(ProcessTest, SuccessfulExitBecomesTheSpawnedProgram) {
	// Posix_Exit is given 0, so a status of 7 can come only from the script.
	const std::string program = RecordingScript(root + "/program", 0755, 7);
	EXPECT_EXIT(
		{
			Posix_SetExitSpawn(program.c_str());
			Posix_Exit(0);
		},
		::testing::ExitedWithCode(7), "");
	EXPECT_EQ(ArgsOf(program), "");
}

TEST_F(ProcessTest, ExecutableIsMadeExecutableAndStarted) {
	// Written without any execute permission, so the start succeeds only if that permission is
	// added first.
	const std::string program = RecordingScript(root + "/program", 0644);
	Sys_DoStartProcess(program.c_str(), true);
	EXPECT_EQ(ArgsOf(program), "");
	struct stat st;
	ASSERT_EQ(stat(program.c_str(), &st), 0);
	EXPECT_NE(st.st_mode & S_IXUSR, 0u);
}

TEST_F(ProcessTest, CommandLinesAreNotInterpretedByAShell) {
	const std::string program = RecordingScript(root + "/program");
	// The line is split at spaces and nothing else is special: "one;touch" stays one argument and
	// the quotes are kept. A shell would have run touch and created the file "pwned".
	const std::string line = program + " one;touch " + root + "/pwned $(id) `id` 'q' \"w\" a|b >out";
	sysLocal.StartProcess(line.c_str(), false);
	// Waiting for the arguments first gives the checks for absent files meaning, because by then
	// the script has run.
	EXPECT_EQ(ArgsOf(program), "one;touch\n" + root + "/pwned\n$(id)\n`id`\n'q'\n\"w\"\na|b\n>out\n");
	EXPECT_FALSE(fs::exists(root + "/pwned"));
	EXPECT_FALSE(fs::exists(root + "/out"));
	EXPECT_EQ(TestCommon().printed, "Sys_StartProcess " + program + " one;touch " + root +
										"/pwned $(id) `id` 'q' \"w\" a|b >out\n");
	EXPECT_EQ(commands.text, "");
}

TEST_F(ProcessTest, StartProcessWithQuitWaitsForTheExit) {
	const std::string program = RecordingScript(root + "/program");
	// The recorder's contents change in the child's memory alone, so they are checked there and
	// passed on as status 0 or 9.
	EXPECT_EXIT(
		{
			sysLocal.StartProcess((program + " later").c_str(), true);
			// Queued, not started: the quit command ends the engine, the exit starts it.
			const bool queued = commands.text == "quit\n" && commands.exec == CMD_EXEC_APPEND &&
								!fs::exists(program + ".args");
			Posix_Exit(queued ? 0 : 9);
		},
		::testing::ExitedWithCode(0), "");
	EXPECT_EQ(ArgsOf(program), "later\n");
}

namespace {

class OpenURLTest : public ProcessTest {
protected:
	zxTestFileSystem files;
	zxFileSystem *savedFileSystem = nullptr;
	std::string basePath;

	void SetUp() override {
		// The base set-up comes first because it creates the scratch folder that basePath is built
		// on.
		ProcessTest::SetUp();
		savedFileSystem = fileSystem;
		fileSystem = &files;
		basePath = root + "/base";
		fs::create_directories(basePath);
		cvarSystem->SetCVarString("fs_basepath", basePath.c_str());
	}
	void TearDown() override {
		cvarSystem->SetCVarString("fs_basepath", "");
		fileSystem = savedFileSystem;
		ProcessTest::TearDown();
	}
};

// Every character means itself: none ends the argument or starts a command.
const char *const HOSTILE_URL = "http://example.com/a b?x=1&y='2'\";touch pwned;$(touch pwned2)`touch pwned3`";

} // namespace

TEST_F(OpenURLTest, AddressIsTheScriptsOneArgument) {
	const std::string script = RecordingScript(basePath + "/openurl.sh");
	// Run from the scratch folder, where a "touch" would land.
	const fs::path cwd = fs::current_path();
	fs::current_path(root);
	sysLocal.OpenURL(HOSTILE_URL, false);
	EXPECT_EQ(ArgsOf(script), std::string(HOSTILE_URL) + "\n");
	// The working folder is changed back after the script has run and before TearDown deletes the
	// scratch folder.
	fs::current_path(cwd);
	for (const char *name : { "pwned", "pwned2", "pwned3" }) {
		EXPECT_FALSE(fs::exists(root + "/" + name)) << name;
	}
	EXPECT_NE(TestCommon().printed.find(std::string("Open URL: ") + HOSTILE_URL + "\n"), std::string::npos);
	EXPECT_NE(TestCommon().printed.find("URL script: " + script + "\n"), std::string::npos);
	// Looking up the script must close any file it opened.
	EXPECT_EQ(files.openFiles, 0);
}

TEST_F(OpenURLTest, ScriptOnlyFromTheBasePath) {
	// A script in the save path, where downloads land, is never run.
	const std::string saved = RecordingScript(root + "/save/openurl.sh");
	sysLocal.OpenURL("http://example.com/", false);
	EXPECT_EQ(TestCommon().printed, "Open URL: http://example.com/\n"
									"Can't find URL script 'openurl.sh' in basepath\n"
									"OpenURL 'http://example.com/' failed\n");
	// A script that should not run gives no event to wait for, so this allows 200 ms for a wrongly
	// started one to leave its file.
	usleep(200000);
	EXPECT_FALSE(fs::exists(saved + ".args"));
}

TEST_F(OpenURLTest, QuitOpensAtTheExitAndOnlyOnce) {
	const std::string script = RecordingScript(basePath + "/openurl.sh");
	// The first address is held until the exit, and the second call is turned down with a message.
	// Reset between the calls leaves that message alone in the captured text.
	EXPECT_EXIT(
		{
			sysLocal.OpenURL("http://example.com/first", true);
			TestCommon().Reset();
			sysLocal.OpenURL("http://example.com/second", true);
			const bool ignored = TestCommon().printed ==
								 "Sys_OpenURL: already in a doexit sequence, ignoring http://example.com/second\n";
			const bool queued = commands.text == "quit\n" && !fs::exists(script + ".args");
			Posix_Exit(ignored && queued ? 0 : 9);
		},
		::testing::ExitedWithCode(0), "");
	EXPECT_EQ(ArgsOf(script), "http://example.com/first\n");
}
