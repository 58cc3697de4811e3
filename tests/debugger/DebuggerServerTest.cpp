// The script-debugger server's breakpoints, suspension, stepping, inspection, console and
// lifecycle, through the Python peer on loopback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/ScriptDebugger.h"
#include "tests/debugger/support/DebuggerTest.h"
#include "tests/support/TestFileSystem.h"
#include "tools/debugger/DebuggerBreakpoint.h"

namespace {

class DebuggerServer : public zxDebuggerTest {};

TEST_F(DebuggerServer, BreakpointOnALineWithoutCodeIsEchoedAndNeverTriggers) {
	Connect();
	peer.Send("ADDBREAKPOINT 0 9 -1 script/a.script");
	EXPECT_EQ(peer.Next(), "recv REMOVEBREAKPOINT 9 script/a.script");
	EXPECT_TRUE(edit.Called("IsLineCode script/a.script 9"));
	// Becomes row 6, a statement on the refused line. Running it without a stop shows that the
	// breakpoint was not kept after the echo.
	edit.statements.push_back({ "script/a.script", 9, false });
	RunGame({ 6 });
	EXPECT_TRUE(GameFinished());
	Sync();
}

TEST_F(DebuggerServer, IdentifiersComeFromTheCounterOrAreKept) {
	Connect();
	// The counter is the process's: earlier tests may have moved it. This breakpoint takes
	// its next value, so the server's first -1 takes the one after.
	const int next = kqDebuggerBreakpoint("script/a.script", 1).GetID() + 1;
	// -1 takes next and then next + 1 of the counter; a given identifier stays as it is.
	const int kept = next + 10;
	peer.Send("ADDBREAKPOINT 0 3 -1 script/a.script");
	peer.Send(va("ADDBREAKPOINT 0 4 %d script/a.script", kept));
	peer.Send("ADDBREAKPOINT 0 5 -1 script/a.script");
	peer.Send(va("REMOVEBREAKPOINT %d", next));
	peer.Send(va("REMOVEBREAKPOINT %d", kept));
	// No breakpoint has this one: nothing happens.
	peer.Send(va("REMOVEBREAKPOINT %d", kept + 1));
	Sync();
	RunGame({ 2, 3, 4 });
	ExpectListedBreak(5);
	EXPECT_EQ(ran, 2);
	ResumeGame();
	EXPECT_TRUE(GameFinished());
}

TEST_F(DebuggerServer, OnlyTheFirstOfTwoBreakpointsCountsAndAOnceOnlyOneGoes) {
	Connect();
	// The statement's file has backslashes; the breakpoints' case differs.
	edit.statements[2].file = "script\\a.script";
	// Each spelling sent is entered as code first, as a line without code would be echoed and
	// dropped instead of tested for a match.
	edit.codeLines.insert({ "SCRIPT/A.script", 3 });
	edit.codeLines.insert({ "script/A.SCRIPT", 3 });
	peer.Send("ADDBREAKPOINT 1 3 -1 SCRIPT/A.script");
	peer.Send("ADDBREAKPOINT 0 3 -1 script/A.SCRIPT");
	// Kept as sent, so a breakpoint with backslashes never matches.
	edit.codeLines.insert({ "script\\a.script", 4 });
	peer.Send("ADDBREAKPOINT 0 4 -1 script\\a.script");
	Sync();
	RunGame({ 2, 3, 2, 3 });
	// The removal names the file as the statement has it, with forward slashes, and not in the
	// capitals the breakpoint was sent with.
	EXPECT_EQ(peer.Next(), "recv REMOVEBREAKPOINT 3 script/a.script");
	ExpectListedBreak(3);
	ResumeGame();
	// The second one is still there.
	ExpectListedBreak(3);
	ResumeGame();
	EXPECT_TRUE(GameFinished());
	Sync();
}

TEST_F(DebuggerServer, AStatementPathWithADriveIsMadeRelativeByTheFileSystem) {
	struct DriveFileSystem : zxTestFileSystem {
		// Returns string literals, so the pointer stays valid after the temporary std::string used
		// for the comparison is gone.
		const char *OSPathToRelativePath(const char *osPath) override {
			return std::string(osPath) == "C:\\vesk\\base\\script\\b.script" ? "script\\b.script" : "";
		}
	} files;
	zxFileSystem *saved = fileSystem;
	fileSystem = &files;
	Connect();
	edit.statements[1].file = "C:\\vesk\\base\\script\\b.script";
	edit.codeLines.insert({ "script/b.script", 2 });
	peer.Send("ADDBREAKPOINT 1 2 -1 script/b.script");
	Sync();
	RunGame({ 0, 1 });
	// The once-only removal names the relative path; the break the statement's own file.
	EXPECT_EQ(peer.Next(), "recv REMOVEBREAKPOINT 2 script/b.script");
	EXPECT_EQ(peer.Next(), ScriptList());
	EXPECT_EQ(peer.Next(), "recv BREAK 2 C:/vesk/base/script/b.script");
	ResumeGame();
	EXPECT_TRUE(GameFinished());
	// Put back after the game thread has finished, because the replacement file system is a local
	// that ends with this test.
	fileSystem = saved;
}

TEST_F(DebuggerServer, StatementsOfOneLineAreCheckedOnce) {
	Connect();
	edit.statements.push_back({ "script/a.script", 3, false });
	peer.Send("ADDBREAKPOINT 0 3 -1 script/a.script");
	Sync();
	// Rows 2 and 6 are both line 3: a loop over one line breaks once until another line runs.
	RunGame({ 2, 6, 2, 6, 1, 2 });
	ExpectListedBreak(3);
	ResumeGame();
	ExpectListedBreak(3);
	EXPECT_EQ(ran, 5);
	ResumeGame();
	EXPECT_TRUE(GameFinished());
	Sync();
}

TEST_F(DebuggerServer, BreakRequestSuspendsAtTheNextNewLine) {
	Connect();
	RunGame({ 0 });
	EXPECT_TRUE(GameFinished());
	peer.Send("BREAK");
	Sync();
	// Line 1 again is no new line; line 2 is.
	RunGame({ 0, 1 });
	ExpectListedBreak(2);
	EXPECT_EQ(ran, 1);
	// The test ends with the game still suspended; FinishGame in TearDown sends the RESUME that
	// lets the thread be joined.
	EXPECT_TRUE(com_editors & EDITOR_DEBUGGER);
}

TEST_F(DebuggerServer, StepOverRecordsTheCallStackAndBreaksWithoutAScriptList) {
	struct Case {
		int depth;
		int firstRow; // suspended there, stepped over to the next row
		std::string second;
	};
	Connect();
	// The second case starts at row 2 because the first ended on row 1: each run has to begin on a
	// line that differs from the last one checked.
	for (const Case &c : std::vector<Case>{ { 0, 0, "none" }, { 2, 2, "f1" } }) {
		SCOPED_TRACE(c.depth);
		edit.callStackDepth = c.depth;
		peer.Send("BREAK");
		Sync();
		RunGame({ c.firstRow, c.firstRow + 1 });
		const std::string line = std::to_string(c.firstRow + 1);
		EXPECT_EQ(peer.Next(), ScriptList());
		EXPECT_EQ(peer.Next(), "recv BREAK " + line + " script/a.script");
		// The list is compared as a whole below, so calls made up to the first break have to be
		// dropped.
		edit.ClearCalls();
		peer.Send("STEPOVER");
		EXPECT_EQ(peer.Next(), "recv RESUMED");
		EXPECT_EQ(peer.Next(), "recv BREAK " + std::to_string(c.firstRow + 2) + " script/a.script");
		std::vector<std::string> expected = { "GetInterpreterCallStackDepth interp",
											  "GetInterpreterCallStackFunction interp -1" };
		// The second function is looked up at depth - 1 only when there is a call stack: depth 2
		// asks for index 1 and gets f1, while depth 0 makes no such call and passes none.
		if (c.depth != 0) {
			expected.push_back("GetInterpreterCallStackFunction interp " + std::to_string(c.depth - 1));
		}
		expected.push_back("CheckForBreakPointHit f-1 " + c.second + " " + std::to_string(c.depth));
		EXPECT_EQ(edit.Calls(), expected);
		FinishGame();
		EXPECT_EQ(peer.Next(), "recv RESUMED");
	}
	// Not reached yet: the step stays pending, with no break.
	edit.stepReached = false;
	peer.Send("BREAK");
	Sync();
	RunGame({ 4, 5 });
	ExpectListedBreak(5);
	peer.Send("STEPOVER");
	EXPECT_EQ(peer.Next(), "recv RESUMED");
	EXPECT_TRUE(GameFinished());
	Sync();
}

TEST_F(DebuggerServer, ReturningFromTheFunctionCancelsAStep) {
	Connect();
	edit.statements[2].returns = true;
	peer.Send("BREAK");
	Sync();
	RunGame({ 0, 1, 2, 3 });
	ExpectListedBreak(1);
	peer.Send("STEPINTO");
	EXPECT_EQ(peer.Next(), "recv RESUMED");
	ExpectListedBreak(2);
	peer.Send("STEPINTO");
	EXPECT_EQ(peer.Next(), "recv RESUMED");
	// Row 2 returns: no break there or after.
	EXPECT_TRUE(GameFinished());
	Sync();
}

TEST_F(DebuggerServer, DisconnectWhileSuspendedResumesAndForgetsEverything) {
	cvarSystem->SetCVarBool("com_enableDebuggerServer", true);
	Connect();
	EXPECT_TRUE(com_editors & EDITOR_DEBUGGER);
	// While connected, console text goes to the application.
	scriptDebugger = nullptr;
	Debugger_InstallServices();
	common->Printf("hello\n");
	EXPECT_EQ(peer.Next(), "recv PRINT hello\\n");
	peer.Send("ADDBREAKPOINT 0 2 -1 script/a.script");
	Sync();
	RunGame({ 0, 1, 2, 1 });
	ExpectListedBreak(2);
	peer.Send("DISCONNECT");
	EXPECT_EQ(peer.Next(), "recv RESUMED");
	EXPECT_TRUE(GameFinished());
	Sync();
	EXPECT_FALSE(com_editors & EDITOR_DEBUGGER);
	EXPECT_FALSE(gDebuggerServer->IsConnected());
	// The Connect that follows expects CONNECTED as its first message, so a forwarded text would
	// make it fail.
	common->Printf("not forwarded\n");
	// Connected again, the breakpoint is gone.
	Connect();
	RunGame({ 0, 1 });
	EXPECT_TRUE(GameFinished());
	Sync();
	scriptDebugger = nullptr;
	cvarSystem->SetCVarBool("com_enableDebuggerServer", false);
	// Changing the setting marks it modified; the flag is cleared so that no later test finds the
	// change.
	com_enableDebuggerServer.ClearModified();
}

TEST_F(DebuggerServer, VariablesAreAnsweredOnlyWhileSuspended) {
	Connect();
	edit.registers["health"] = "100";
	peer.Send("INSPECTVARIABLE 0 health");
	// An answer to the variable request would arrive ahead of the script list and fail here.
	Sync();
	EXPECT_FALSE(edit.Called("GetRegisterValue interp health 0"));
	peer.Send("BREAK");
	Sync();
	RunGame({ 0 });
	ExpectListedBreak(1);
	peer.Send("INSPECTVARIABLE 2 health");
	EXPECT_EQ(peer.Next(), "recv INSPECTVARIABLE 2 health 100");
	peer.Send("INSPECTVARIABLE -1 armor");
	EXPECT_EQ(peer.Next(), "recv INSPECTVARIABLE -1 armor ???");
	// A name is cut to 255 characters.
	peer.Send("INSPECTVARIABLE 0 " + std::string(300, 'n'));
	EXPECT_EQ(peer.Next(), "recv INSPECTVARIABLE 0 " + std::string(255, 'n') + " ???");
	// The call stack and threads of the suspension.
	peer.Send("INSPECTCALLSTACK");
	EXPECT_EQ(peer.Next(), "recv INSPECTCALLSTACK 0100000000");
	peer.Send("INSPECTTHREADS");
	// The last byte is 01 while an interpreter is suspended; the same request before any
	// suspension gives 00.
	EXPECT_EQ(peer.Next(), "recv INSPECTTHREADS 020000010101");
}

TEST_F(DebuggerServer, BeforeTheFirstSuspensionNoInterpreterIsPassed) {
	// Answered in any state, connected or not.
	peer.Send("INSPECTCALLSTACK");
	EXPECT_EQ(peer.Next(), "recv INSPECTCALLSTACK 0000000000");
	peer.Send("INSPECTTHREADS");
	EXPECT_EQ(peer.Next(), "recv INSPECTTHREADS 020000000100");
	// A step is accepted with nothing suspended. It still asks for the call stack, with a null
	// interpreter, so those lookups have to cope with null.
	peer.Send("STEPOVER");
	Sync();
	EXPECT_TRUE(edit.Called("GetInterpreterCallStackDepth null"));
	EXPECT_TRUE(edit.Called("GetInterpreterCallStackFunction null -1"));
}

TEST_F(DebuggerServer, ConsoleCommandsNeedTheSettingAndTheToken) {
	std::vector<std::string> ran;
	// The command's lambda captures nothing and reaches the test's list through this static
	// pointer. The list hides the fixture's counter of the same name.
	static std::vector<std::string> *sink;
	sink = &ran;
	cmdSystem->AddCommand("dbgProbe", [](const zxCmdArgs &args) { sink->push_back(args.Args()); }, 0, "test");
	cvarSystem->SetCVarString("com_dbgToken", "s3cret");
	DebuggerServerShutdown();
	ASSERT_TRUE(DebuggerServerInit());
	ASSERT_EQ(peer.Next(), "recv CONNECT");
	struct Case {
		bool allow;
		const char *text;
		const char *runs; // null: ignored
	};
	// The token has to be the whole first word: joined to the command or one character short, it
	// is refused. The last case shows the percent sign being read as a dot.
	const Case cases[] = {
		{ false, "s3cret dbgProbe a", nullptr },
		{ true, "dbgProbe b", nullptr },
		{ true, "s3cretdbgProbe c", nullptr },
		{ true, "s3cre dbgProbe d", nullptr },
		{ true, "s3cret dbgProbe e", "e" },
		{ true, "s3cret dbgProbe 50%", "50." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ran.clear();
		cvarSystem->SetCVarBool("com_dbgAllowExec", c.allow);
		// Drops earlier console text, so that the refusal looked for below belongs to this case.
		Clear();
		peer.Send(std::string("EXECCOMMAND ") + c.text);
		Sync();
		scriptDebugger = nullptr;
		Debugger_InstallServices();
		// The received command runs in two steps, a server frame and then the command buffer, both
		// on the test's thread. Both have to come before the list is looked at.
		scriptDebugger->ServerFrame();
		scriptDebugger = nullptr;
		cmdSystem->ExecuteCommandBuffer();
		if (c.runs == nullptr) {
			EXPECT_TRUE(ran.empty());
			EXPECT_NE(Printed().find("console command ignored"), std::string::npos);
		} else {
			EXPECT_EQ(ran, std::vector<std::string>{ c.runs });
		}
	}
	// The command would otherwise outlive the local list that its static pointer refers to.
	cmdSystem->RemoveCommand("dbgProbe");
}

TEST_F(DebuggerServer, WithoutATokenSetEachStartMakesARandomOne) {
	std::vector<std::string> tokens;
	for (int i = 0; i < 2; i++) {
		DebuggerServerShutdown();
		// Without this, the second pass would find the first start's token again.
		Clear();
		ASSERT_TRUE(DebuggerServerInit());
		ASSERT_EQ(peer.Next(), "recv CONNECT");
		const size_t at = Printed().find("token ");
		ASSERT_NE(at, std::string::npos);
		// The searched text is 6 characters long, so the token starts at + 6. The size check below
		// matters because substr returns less when the text ends early.
		tokens.push_back(Printed().substr(at + 6, 16));
	}
	EXPECT_NE(tokens[0], tokens[1]);
	EXPECT_EQ(tokens[0].size(), 16u);
	// The generated token is printed but not stored in the setting, which is why the next start
	// makes another.
	EXPECT_STREQ(cvarSystem->GetCVarString("com_dbgToken"), "");
}

TEST_F(DebuggerServer, StoppingAndStartingAgainGivesAWorkingServer) {
	Connect();
	DebuggerServerShutdown();
	EXPECT_EQ(peer.Next(), "recv DISCONNECT");
	EXPECT_FALSE(com_editors & EDITOR_DEBUGGER);
	EXPECT_EQ(gDebuggerServer, nullptr);
	// A second stop only takes the change.
	cvarSystem->SetCVarBool("com_enableDebuggerServer", true);
	EXPECT_TRUE(com_enableDebuggerServer.IsModified());
	// There is no server left to stop, yet the call still clears the setting's modified flag.
	DebuggerServerShutdown();
	EXPECT_FALSE(com_enableDebuggerServer.IsModified());
	cvarSystem->SetCVarBool("com_enableDebuggerServer", false);
	com_enableDebuggerServer.ClearModified();
	ASSERT_TRUE(DebuggerServerInit());
	EXPECT_EQ(peer.Next(), "recv CONNECT");
	// One server at a time.
	EXPECT_FALSE(DebuggerServerInit());
	Connect();
	peer.Send("BREAK");
	Sync();
	RunGame({ 0 });
	ExpectListedBreak(1);
}

TEST_F(DebuggerServer, ClientElsewhereBindsEveryInterfaceAndDefaultBindsLoopback) {
	EXPECT_EQ(gDebuggerServer->GetBoundAddress().type, NA_LOOPBACK);
	DebuggerServerShutdown();
	cvarSystem->SetCVarString("com_dbgClientAdr", "10.255.255.1");
	ASSERT_TRUE(DebuggerServerInit());
	const netadr_t bound = gDebuggerServer->GetBoundAddress();
	EXPECT_EQ(bound.type, NA_IP);
	// The OR of the four bytes is 0 only if each of them is 0, which is the address for every
	// interface.
	EXPECT_EQ(bound.ip[0] | bound.ip[1] | bound.ip[2] | bound.ip[3], 0);
	EXPECT_EQ(bound.port, 27980);
	cvarSystem->SetCVarString("com_dbgClientAdr", "localhost");
}

TEST_F(DebuggerServer, UnresolvedClientAddressRefusesSendsWithoutLooping) {
	cvarSystem->SetCVarBool("com_enableDebuggerServer", true);
	DebuggerServerShutdown();
	cvarSystem->SetCVarString("com_dbgClientAdr", "999.1.1.1");
	ASSERT_TRUE(DebuggerServerInit());
	scriptDebugger = nullptr;
	Debugger_InstallServices();
	// Loopback senders are still heard; every answer is refused by the port with a warning,
	// which is console text that must not be forwarded in turn.
	peer.Send("CONNECT");
	// No answer can reach the peer, so Sync cannot be used here. The editor flag shows that
	// CONNECT was handled, with a limit of five seconds.
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (!(com_editors & EDITOR_DEBUGGER) && std::chrono::steady_clock::now() < end) {
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	ASSERT_TRUE(com_editors & EDITOR_DEBUGGER);
	// Forwarding this text is refused with a warning. If the warning were forwarded too, it would
	// cause another one, and the call would not return.
	common->Printf("text\n");
	EXPECT_NE(Printed().find("bad address type NA_BAD"), std::string::npos);
	scriptDebugger = nullptr;
	cvarSystem->SetCVarBool("com_enableDebuggerServer", false);
	com_enableDebuggerServer.ClearModified();
	cvarSystem->SetCVarString("com_dbgClientAdr", "localhost");
}

} // namespace
