#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_FRAMEWORKTEST_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_FRAMEWORKTEST_H

// Framework tests run the real common object: the fixture installs it as the host and
// records everything that reaches the console (text with its colour escapes). No session
// runs unless a test installs one: the common object's frame would wait for tics. The test
// main starts the command system, the variable registry and the key input once; records
// and bindings persist between tests, so each test uses names of its own.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/Console.h"
#include "framework/StandIns.h"
#include "tests/framework/support/CommonAccess.h"
#include "tests/support/NullConsole.h"


// Keeps what is printed; everything else a console does is left out.
class zxRecordingConsole : public zxNullConsole {
public:
	std::string text;
	void Print(const char *t) override { text += t; }
};

class zxFrameworkTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	// Everything printed since the test (or the last Clear) began.
	const std::string &Printed() const { return recorder.text; }
	void Clear() { recorder.text.clear(); }
	// Appends the text to the command buffer, runs the buffer once and returns what was
	// printed meanwhile.
	std::string Run(const std::string &text);

	zxRecordingConsole recorder;

private:
	zxCommon *savedCommon = nullptr;
	zxSession *savedSession = nullptr;
	zxConsole *savedConsole = nullptr;
};

// The outcome of a function run in a child process.
struct zxChildResult {
	bool exited = false; // ended by exit (else by a signal)
	int exitCode = -1;
	int signal = 0;
	std::string output; // standard output and error together
};

// Forks, runs the function with the real common object installed and its output going
// to a pipe, and waits. A function that returns ends the child with status 99.
zxChildResult RunInChild(const std::function<void()> &body);

#endif
