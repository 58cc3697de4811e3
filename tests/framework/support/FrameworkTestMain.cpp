// Test main of the programs that run the framework core: the recording hosts of the
// library tests stay the default host (the platform and file tests expect FatalError to
// throw), and the command system, the variable registry and the key input start once
// around the whole run.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/KeyInput.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/ProgramServices.h"
#include "tests/support/TestHost.h"

static bool inChildProcess = false;

// A child process leaves through exit with everything still allocated: no leak report.
extern "C" int __lsan_is_turned_off() {
	return inChildProcess ? 1 : 0;
}

namespace {
class FrameworkEnvironment : public ::testing::Environment {
public:
	void SetUp() override {
		InstallTestHosts();
		zxLib::cvarSystem = cvarSystem;
		zxLib::Init();
		cmdSystem->Init();
		cvarSystem->Init();
		zxCVar::RegisterStaticVars();
		zxKeyInput::Init();
		zxCommonLocalTestAccess::FullyInitialized() = true;
	}
	void TearDown() override {
		zxKeyInput::Shutdown();
		cvarSystem->Shutdown();
		cmdSystem->Shutdown();
		commonLocal.ClearWarnings("");
		zxCommonLocalTestAccess::ErrorList().Clear();
		zxLib::ShutDown();
	}
};
} // namespace

void zxFrameworkTest::SetUp() {
	savedCommon = common;
	savedSession = session;
	savedConsole = console;
	session = nullptr;
	common = &commonLocal;
	zxLib::common = &commonLocal;
	console = &recorder;
	zxCommonLocalTestAccess::ErrorEntered() = ERP_NONE;
	commonLocal.ClearWarnings("framework test");
	zxCommonLocalTestAccess::ErrorList().Clear();
}

void zxFrameworkTest::TearDown() {
	console = savedConsole;
	common = savedCommon;
	zxLib::common = savedCommon;
	session = savedSession;
}

std::string zxFrameworkTest::Run(const std::string &text) {
	const size_t start = recorder.text.size();
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, text.c_str());
	cmdSystem->ExecuteCommandBuffer();
	return recorder.text.substr(start);
}

zxChildResult RunInChild(const std::function<void()> &body) {
	zxChildResult result;
	fflush(stdout);
	fflush(stderr);
	int fds[2];
	if (pipe(fds) != 0) {
		return result;
	}
	const pid_t pid = fork();
	if (pid == 0) {
		close(fds[0]);
		dup2(fds[1], 1);
		dup2(fds[1], 2);
		close(fds[1]);
		inChildProcess = true;
		common = &commonLocal;
		zxLib::common = &commonLocal;
		console = nullptr;
		body();
		fflush(stdout);
		_exit(99);
	}
	close(fds[1]);
	char buffer[4096];
	ssize_t n;
	while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) {
		result.output.append(buffer, static_cast<size_t>(n));
	}
	close(fds[0]);
	int status = 0;
	if (pid > 0 && waitpid(pid, &status, 0) == pid) {
		if (WIFEXITED(status)) {
			result.exited = true;
			result.exitCode = WEXITSTATUS(status);
		} else if (WIFSIGNALED(status)) {
			result.signal = WTERMSIG(status);
		}
	}
	return result;
}

int main(int argc, char **argv) {
	InstallProgramServices();
	::testing::InitGoogleTest(&argc, argv);
	::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);
	return RUN_ALL_TESTS();
}
