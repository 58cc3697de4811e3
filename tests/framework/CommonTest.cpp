// The common object: the print path, redirects, warnings, errors and their process
// endings, the frame's error handling and the configuration write.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/StandIns.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/ScratchFileSystem.h"
#include "tests/support/TestFileSystem.h"

namespace {

using CommonTest = zxFrameworkTest;

// Lets a test choose whether a renderer counts as running. That decides how an Error ends: with
// one running it is thrown as an exception, without one it ends the process.
class zxTestRenderer : public zxRenderSystem {
public:
	bool running = true;
	bool IsOpenGLRunning() const override { return running; }
};

// Counts the calls the common object makes to the session. A test points the global session at a
// local instance and must set it back to null before that instance goes away.
class zxCountingSession : public zxSession {
public:
	int stops = 0;
	int updates = 0;
	int pacifiers = 0;
	// Called from within Stop, which lets a test raise a second error while the first is still
	// being handled. As a plain function pointer it takes only lambdas without captures.
	void (*onStop)() = nullptr;
	bool IsMultiplayer() override { return false; }
	void Stop() override {
		stops++;
		if (onStop) {
			onStop();
		}
	}
	void UpdateScreen(bool) override { updates++; }
	void PacifierUpdate() override { pacifiers++; }
	bool ProcessEvent(const sysEvent_t *) override { return false; }
};

// Errors closer together than 100 ms count towards the storm that ends the process; a
// test that raises several lets the counter run out first.
// The clock may start at the first reading: read it before waiting.
void LetErrorStormSettle() {
	Sys_Milliseconds();
	std::this_thread::sleep_for(std::chrono::milliseconds(110));
}

// Collects what a redirect hands out. It is a global because the flush callback receives the text
// and nothing else.
std::string flushed;
void Flush(const char *text) {
	// The brackets keep the separate flushes visible: "[ab][c]" and "[abc]" carry the same text
	// but were flushed differently.
	flushed += std::string("[") + text + "]";
}

} // namespace

TEST_F(CommonTest, PrintsBeforeTheRegistryStartsAreDropped) {
	// Shutting down the registry would take it from the tests that follow, so it happens in a
	// child process.
	zxChildResult child = RunInChild([] {
		common->Printf("before\n");
		cvarSystem->Shutdown();
		common->Printf("dropped\n");
		common->DPrintf("dropped too\n");
		// _exit does not flush the standard streams, so text still buffered would be missing from
		// the child's output.
		fflush(stdout);
		_exit(0);
	});
	EXPECT_EQ(child.exitCode, 0);
	EXPECT_EQ(child.output, "before\n");
}

TEST_F(CommonTest, TerminalGetsTheTextWithoutColoursTheConsoleWithThem) {
	common->Printf("^1red^7 text %d\n", 5);
	// Printed() holds the console's copy, colour codes included. The terminal's copy can only be
	// seen as the output of a child process.
	EXPECT_EQ(Printed(), "^1red^7 text 5\n");
	zxChildResult child = RunInChild([] {
		common->Printf("^1red^7 text %d\n", 5);
		fflush(stdout);
		_exit(0);
	});
	EXPECT_EQ(child.output, "red text 5\n");
}

TEST_F(CommonTest, TimeStampsLeadEachPrint) {
	struct Case {
		const char *mode;
		// Turns milliseconds into the unit of the mode: mode 1 stamps in seconds, the others in
		// milliseconds. The value 7 shows that numbers above 2 behave like 2.
		unsigned int divisor;
	};
	for (const Case &c : { Case{ "1", 1000 }, Case{ "2", 1 }, Case{ "7", 1 } }) {
		cvarSystem->SetCVarString("com_timestampPrints", c.mode);
		Clear();
		// The clock may advance during the print, so the stamp is compared with readings taken on
		// both sides of it instead of with one exact value.
		const unsigned int before = Sys_Milliseconds() / c.divisor;
		common->Printf("stamped\n");
		const unsigned int after = Sys_Milliseconds() / c.divisor;
		unsigned int stamp = 0;
		char rest[32] = {};
		// The width 31 leaves room for the terminating zero in the 32 characters of rest.
		ASSERT_EQ(sscanf(Printed().c_str(), "[%u]%31s", &stamp, rest), 2) << Printed();
		EXPECT_STREQ(rest, "stamped");
		EXPECT_GE(stamp, before);
		EXPECT_LE(stamp, after);
	}
	cvarSystem->SetCVarString("com_timestampPrints", "0");
}

TEST_F(CommonTest, RedirectCollectsAndFlushesWhenFull) {
	// Holds nine characters and the terminating zero, which is why a print that would bring the
	// length to 10 forces a flush.
	char buffer[10];
	flushed.clear();
	commonLocal.BeginRedirect(buffer, sizeof(buffer), Flush);
	common->Printf("123456");
	common->Printf("abc"); // 6 + 3 = 9 still fits
	EXPECT_EQ(flushed, "");
	common->Printf("de"); // 9 + 2 reaches 10: flushed first
	EXPECT_EQ(flushed, "[123456abc]");
	common->Printf("0123456789ABCDEFGHIJ"); // larger than the buffer: in pieces
	// Hands out what is still waiting. The 20 characters went out in pieces of 9 and 9, which
	// leaves "IJ" for this call.
	commonLocal.EndRedirect();
	EXPECT_EQ(flushed, "[123456abc][de][012345678][9ABCDEFGH][IJ]");
	EXPECT_EQ(Printed(), ""); // nothing reached the console meanwhile
	common->Printf("after\n");
	EXPECT_EQ(Printed(), "after\n");

	// Unusable redirects are ignored.
	commonLocal.BeginRedirect(buffer, 1, Flush);
	commonLocal.BeginRedirect(buffer, sizeof(buffer), nullptr);
	commonLocal.BeginRedirect(nullptr, sizeof(buffer), Flush);
	// Had any of the three calls taken hold, this text would have gone into the buffer and not to
	// the console.
	common->Printf("direct\n");
	EXPECT_EQ(Printed(), "after\ndirect\n");
}

TEST_F(CommonTest, LongPrintsAreCutWithALineBreak) {
	const std::string big(5000, 'x');
	common->Printf("%s", big.c_str());
	// 4094 characters are kept and the line break is added after them, so even a cut print ends
	// its line.
	EXPECT_EQ(Printed(), std::string(4094, 'x') + "\n");
	// The notice about the cut goes to the terminal only: it is absent from Printed() above and
	// comes first in the child's output.
	zxChildResult child = RunInChild([] {
		common->Printf("%s", std::string(5000, 'x').c_str());
		fflush(stdout);
		_exit(0);
	});
	EXPECT_EQ(child.output, "zxCommon::VPrintf: truncated to 4094 characters\n" + std::string(4094, 'x') + "\n");
}

TEST_F(CommonTest, DeveloperPrintsAndRefresh) {
	zxCountingSession counting;
	session = &counting;
	common->DPrintf("hidden\n");
	common->DWarning("hidden\n");
	// With developer off, both calls are dropped before they reach the console.
	EXPECT_EQ(Printed(), "");

	cvarSystem->SetCVarBool("developer", true);
	commonLocal.SetRefreshOnPrint(true);
	common->Printf("plain\n");
	EXPECT_EQ(counting.updates, 1);
	common->DPrintf("dev %d\n", 1);
	EXPECT_EQ(counting.updates, 1); // developer text never forces a redraw
	common->DWarning("dev warning");
	EXPECT_EQ(counting.updates, 2);
	// Each of the three prints since developer was switched on updates the pacifier, while only
	// the plain print and the warning redraw the screen.
	EXPECT_EQ(counting.pacifiers, 3);
	EXPECT_EQ(Printed(), "plain\n^8dev 1\n^3WARNING: ^8dev warning\n");
	// Developer warnings are printed but not collected for the summary.
	EXPECT_EQ(zxCommonLocalTestAccess::WarningList().Num(), 0);
	commonLocal.SetRefreshOnPrint(false);
	cvarSystem->SetCVarBool("developer", false);
	session = nullptr;
}

TEST_F(CommonTest, WarningsAreCollectedOnceAndSummarised) {
	common->Warning("beta %d", 2);
	common->Warning("beta %d", 2);
	common->Warning("Alpha");
	EXPECT_EQ(Printed(), "^3WARNING: ^1beta 2\n^3WARNING: ^1beta 2\n^3WARNING: ^1Alpha\n");
	// Duplicates are found by their finished text: the two "beta 2" warnings are both printed but
	// stored once, which leaves two entries from three calls.
	ASSERT_EQ(zxCommonLocalTestAccess::WarningList().Num(), 2);

	Clear();
	common->PrintWarnings();
	// The summary is sorted by text, so Alpha comes before beta although it was raised last.
	EXPECT_EQ(Printed(), "----- Warnings -----\nduring framework test...\n^3WARNING: ^1Alpha\n^3WARNING: ^1beta 2\n"
						 "----- 2 warnings -----\n");

	// Empties the list and sets the caption of the next summary. Only "single" follows, hence the
	// count of 1 and the singular "warning".
	common->ClearWarnings("one");
	common->Warning("single");
	Clear();
	common->PrintWarnings();
	EXPECT_EQ(Printed(), "----- Warnings -----\nduring one...\n^3WARNING: ^1single\n----- 1 warning -----\n");

	common->ClearWarnings("many");
	// One more than the list takes. The number makes each text different, so none is dropped as a
	// duplicate; the last, 256, is the one that no longer fits.
	for (int i = 0; i < 257; i++) {
		common->Warning("warning %03d", i);
	}
	EXPECT_EQ(zxCommonLocalTestAccess::WarningList().Num(), 256);
	Clear();
	common->PrintWarnings();
	EXPECT_EQ(Printed().find("warning 256"), std::string::npos);
	EXPECT_NE(Printed().find("\n----- more than 256 warnings -----\n"), std::string::npos);

	common->ClearWarnings("none");
	Clear();
	common->PrintWarnings();
	// With an empty list there is not even a heading.
	EXPECT_EQ(Printed(), "");
}

TEST_F(CommonTest, DumpWarningsWritesTheFile) {
	// Puts a test file system in place for the length of the scope, so that the written file can
	// be read back with DiskFile.
	zxScopedTestFileSystem scoped;
	commonLocal.DumpWarnings();
	EXPECT_EQ(scoped.fs.DiskFile("warnings.txt"), ""); // nothing collected: no file

	common->Warning("plain");
	common->Warning("^1coloured");
	// Appended straight to the list, because raising real errors would throw or end the process.
	zxCommonLocalTestAccess::ErrorList().Append(zxStr("^2second error"));
	zxCommonLocalTestAccess::ErrorList().Append(zxStr("first error"));
	// The warnings come out sorted and without colour codes, so "coloured" precedes "plain". The
	// errors lose their codes too but keep the order in which they were added.
	commonLocal.DumpWarnings();
	// Written through Printf, so with DOS line ends.
	EXPECT_EQ(scoped.fs.DiskFile("warnings.txt"),
			  "----- Warnings -----\r\n\r\nduring framework test...\r\n"
			  "WARNING: coloured\r\nWARNING: plain\r\n----- 2 warnings -----\r\n"
			  "\r\n\r\n----- Errors -----\r\n\r\nERROR: second errorERROR: first error");
	// Back at zero, the count shows that the dump closed its file.
	EXPECT_EQ(scoped.fs.openFiles, 0);
}

TEST_F(CommonTest, ErrorDropsTheGameWhenTheRendererRuns) {
	LetErrorStormSettle();
	zxTestRenderer renderer;
	zxCountingSession counting;
	renderSystem = &renderer;
	session = &counting;
	// The same error twice: both are printed and both stop the session, but the error list takes
	// the text once.
	for (int i = 0; i < 2; i++) {
		try {
			common->Error("dropped %d", 7);
			FAIL() << "Error returned";
		} catch (const zxException &e) {
			EXPECT_STREQ(e.error, "dropped 7");
		}
	}
	EXPECT_EQ(Printed(), "********************\nERROR: dropped 7\n********************\n"
						 "********************\nERROR: dropped 7\n********************\n");
	// The state has to be cleared before the exception leaves. If it stayed set, the next error
	// would count as one raised during error handling and would end the process.
	EXPECT_EQ(zxCommonLocalTestAccess::ErrorEntered(), ERP_NONE);
	EXPECT_EQ(counting.stops, 2);
	ASSERT_EQ(zxCommonLocalTestAccess::ErrorList().Num(), 1);
	EXPECT_STREQ(zxCommonLocalTestAccess::ErrorList()[0].c_str(), "dropped 7");

	// With the GUI editor open the error is only thrown.
	Clear();
	com_editors = EDITOR_GUI;
	// No banner is printed and the session is not stopped; the editor is left to catch the
	// exception.
	EXPECT_THROW(common->Error("quiet"), zxException);
	com_editors = 0;
	EXPECT_EQ(Printed(), "");
	EXPECT_EQ(counting.stops, 2);
	EXPECT_EQ(zxCommonLocalTestAccess::ErrorEntered(), ERP_NONE);
	// Both globals point to local objects, so they are cleared before those go out of scope.
	renderSystem = nullptr;
	session = nullptr;
}

TEST_F(CommonTest, FrameEndsEarlyOnADroppedGame) {
	LetErrorStormSettle();
	zxTestRenderer renderer;
	renderSystem = &renderer;
	cmdSystem->AddCommand(
		"cmt_fail", [](const zxCmdArgs &) { common->Error("frame failure"); }, CMD_FL_GAME, "");
	// Both commands are buffered together. The first throws, and the rest of the buffer has to
	// survive for the next frame.
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "cmt_fail\necho next frame\n");
	const int frame = com_frameNumber;
	commonLocal.Frame();
	// Frame catches the exception itself and returns before it counts the frame, so the number has
	// not moved and "next frame" has not been printed yet.
	EXPECT_EQ(com_frameNumber, frame);
	EXPECT_EQ(Printed().find("next frame"), std::string::npos);
	commonLocal.Frame();
	EXPECT_EQ(com_frameNumber, frame + 1);
	EXPECT_EQ(zxLib::frameNumber, frame + 1);
	EXPECT_NE(Printed().find("next frame"), std::string::npos);
	cmdSystem->RemoveCommand("cmt_fail");
	renderSystem = nullptr;
}

TEST_F(CommonTest, FatalPathsEndTheProcessWithStatusOne) {
	struct Case {
		const char *name;
		void (*body)();
		// A case may name fewer than three texts; the remaining entries are null and are skipped
		// when the output is searched.
		const char *expected[3];
	};
	// Static because the case bodies are plain function pointers: lambdas without captures can use
	// static objects but not ordinary locals.
	static zxTestRenderer renderer;
	static zxCountingSession counting;
	const Case cases[] = {
		{ "FatalError", [] { common->FatalError("fatal %d", 1); }, { "shutting down: fatal 1\n", "Sys_Error: fatal 1\n" } },
		{ "Error without a renderer",
		  [] { common->Error("no renderer"); },
		  { "ERROR: no renderer\n", "Sys_Error: no renderer\n" } },
		{ "Error while copying files",
		  [] {
			  renderSystem = &renderer;
			  // With this set, an Error ends the process even though a renderer is running.
			  cvarSystem->SetCVarString("fs_copyfiles", "1");
			  common->Error("copying");
		  },
		  { "Sys_Error: copying\n" } },
		{ "fifth error within 100 ms",
		  [] {
			  renderSystem = &renderer;
			  int caught = 0;
			  // The first four errors are thrown and caught. The fifth does not come back, so the
			  // number caught is printed inside the loop, after the fourth.
			  for (int i = 1; i <= 5; i++) {
				  try {
					  common->Error("storm %d", i);
				  } catch (const zxException &) {
					  caught++;
				  }
				  if (i == 4) {
					  printf("caught %d\n", caught);
				  }
			  }
		  },
		  { "caught 4\n", "Sys_Error: storm 5\n" } },
		{ "Error raised while the engine goes down",
		  [] {
			  // Stop runs while "outer" is being handled, so "inner" arrives in the middle of it.
			  // It ends the process at once under its own text.
			  counting.onStop = [] { common->Error("inner"); };
			  session = &counting;
			  common->Error("outer");
		  },
		  { "Sys_Error: inner\n" } },
		{ "FatalError raised while the engine goes down",
		  [] {
			  // The fatal path runs vid_restart when the display is full screen. A command of that
			  // name which fails in turn therefore produces a fatal error inside a fatal error;
			  // the output then names the first and ends with the second.
			  cmdSystem->AddCommand(
				  "vid_restart", [](const zxCmdArgs &) { common->FatalError("second"); }, CMD_FL_RENDERER, "");
			  cvarSystem->SetCVarBool("r_fullscreen", true);
			  common->FatalError("first");
		  },
		  { "FATAL: recursed fatal error:\nfirst\n", "Sys_Error: second\n" } },
	};
	for (const Case &c : cases) {
		// A child starts with the parent's count of recent errors, so each case waits until that
		// count has run out.
		LetErrorStormSettle();
		zxChildResult child = RunInChild(c.body);
		EXPECT_TRUE(child.exited) << c.name << " signal " << child.signal;
		EXPECT_EQ(child.exitCode, 1) << c.name << "\n"
									 << child.output;
		for (const char *text : c.expected) {
			if (text) {
				EXPECT_NE(child.output.find(text), std::string::npos) << c.name << ": " << text << "\n"
																	  << child.output;
			}
		}
	}
}

TEST_F(CommonTest, ErrorAndCrashCommandsNeedDeveloperMode) {
	cmdSystem->AddCommand("error", Com_Error_f, CMD_FL_SYSTEM, "");
	cmdSystem->AddCommand("crash", Com_Crash_f, CMD_FL_SYSTEM, "");
	// Without developer mode the commands only print a refusal; this process carries on, so no
	// child is needed.
	EXPECT_EQ(Run("error\n"), "error may only be used in developer mode\n");
	EXPECT_EQ(Run("crash\n"), "crash may only be used in developer mode\n");

	LetErrorStormSettle();
	zxTestRenderer renderer;
	renderSystem = &renderer;
	cvarSystem->SetCVarBool("developer", true);
	// Without an argument the command raises the kind of error that drops the game. It can be
	// caught here only because a running renderer was set above.
	EXPECT_THROW(Run("error\n"), zxException);
	EXPECT_NE(Printed().find("ERROR: Testing drop error\n"), std::string::npos);
	// The argument "fatal" ends the process, so it runs in a child, which takes over the developer
	// setting and the renderer made above.
	zxChildResult fatal = RunInChild([] { cmdSystem->BufferCommandText(CMD_EXEC_NOW, "error fatal"); });
	EXPECT_EQ(fatal.exitCode, 1);
	EXPECT_NE(fatal.output.find("Sys_Error: Testing fatal error\n"), std::string::npos) << fatal.output;
	zxChildResult crash = RunInChild([] { cmdSystem->BufferCommandText(CMD_EXEC_NOW, "crash"); });
	// Ended by the signal, or by the sanitizer's handler of it.
	EXPECT_TRUE(crash.signal == SIGSEGV || (crash.exitCode != 0 && crash.output.find("SEGV") != std::string::npos))
		<< crash.exitCode << " " << crash.signal << "\n"
		<< crash.output;
	cvarSystem->SetCVarBool("developer", false);
	renderSystem = nullptr;
	cmdSystem->RemoveCommand("error");
	cmdSystem->RemoveCommand("crash");
}

TEST_F(CommonTest, QuitEndsTheProcessWithStatusZero) {
	zxChildResult child = RunInChild([] { common->Quit(); });
	EXPECT_TRUE(child.exited);
	EXPECT_EQ(child.exitCode, 0);
}

TEST_F(CommonTest, ConcurrentPrintsStayWhole) {
	const int threads = 4;
	const int lines = 500;
	std::vector<std::thread> printers;
	for (int t = 0; t < threads; t++) {
		printers.emplace_back([t] {
			for (int i = 0; i < lines; i++) {
				common->Printf("thread %d line %03d\n", t, i);
			}
		});
	}
	for (std::thread &p : printers) {
		// Every thread has to finish before the captured text is read, both for the full count and
		// because the text must not change during the reading.
		p.join();
	}
	int count = 0;
	size_t start = 0;
	for (size_t end = Printed().find('\n'); end != std::string::npos; end = Printed().find('\n', start)) {
		int t = -1;
		int i = -1;
		// A line broken up by another thread's text would not yield both numbers or would alter
		// the total. The order of lines between threads is left open.
		EXPECT_EQ(sscanf(Printed().substr(start, end - start).c_str(), "thread %d line %d", &t, &i), 2);
		count++;
		start = end + 1;
	}
	EXPECT_EQ(count, threads * lines);
}

TEST_F(CommonTest, PrintsShareTheTerminalLinesLock) {
	// The terminal line holds the platform's print lock while it edits, and its completion
	// prints through the common object. A lock of the common object's own would let a
	// printing thread take that one and wait for the platform's: each side waiting on the
	// other. So a print from another thread must wait for the platform's lock.
	const std::string text = "from another thread\n";
	Sys_LockPrints();
	std::thread printer([&text] { common->Printf("%s", text.c_str()); });
	// Time for the print to get through if it does not wait; it never fails a right lock.
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	// Read while the lock is still held, so a printer that respects it cannot be changing the text
	// at the same moment.
	const bool printedEarly = Printed().find(text) != std::string::npos;
	// If the other thread got through, there are two locks, and a print from here could itself end
	// in the deadlock described above. The check then just fails.
	if (!printedEarly) {
		// The holder prints on: the lock is recursive.
		common->Printf("from the holder\n");
	}
	// Has to come before the join: the printer waits for this lock and would otherwise never
	// finish.
	Sys_UnlockPrints();
	printer.join();
	EXPECT_FALSE(printedEarly);
	EXPECT_EQ(Printed(), "from the holder\n" + text);
}

// [SECTION] Configuration write

namespace {

// A file that takes nothing.
class zxFullFile : public zxTestMemoryFile {
public:
	// Reports zero bytes taken, as a full disk would, so a caller notices the failure only if it
	// compares the result with the length it asked for.
	int Write(const void *, int) override { return 0; }
};

// Opens no file for writing at all, or only files that take nothing.
class zxBrokenFileSystem : public zxTestFileSystem {
public:
	// Switches between the two failures: true refuses to open the file, false opens one whose
	// writes take nothing.
	bool openFails = true;
	// Answers as for a missing file: length -1 and, where a buffer was asked for, a null pointer
	// in it.
	int ReadFile(const char *, void **buffer, time_t *) override {
		if (buffer) {
			*buffer = nullptr;
		}
		return -1;
	}
	void FreeFile(void *) override {}
	zxFile *OpenFileRead(const char *, bool, const char *) override { return nullptr; }
	zxFile *OpenFileWrite(const char *, const char *) override { return openFails ? nullptr : new zxFullFile; }
	zxFile *OpenExplicitFileRead(const char *) override { return nullptr; }
	zxFile *OpenExplicitFileWrite(const char *) override { return nullptr; }
	// Files come from new in OpenFileWrite and are deleted here, so a caller must close each one
	// exactly once.
	void CloseFile(zxFile *f) override { delete f; }
};

} // namespace

TEST_F(CommonTest, ArchiveFlagIsClearedOnlyAfterASuccessfulWrite) {
	zxCVar archived("cmt_archived", "1", CVAR_ARCHIVE, "");
	zxFileSystem *saved = zxLib::fileSystem;
	{
		// Start from a successful write (earlier frames may have failed to write).
		zxScopedTestFileSystem scoped;
		// The value has to differ from the initial "1": the change is what marks the archive as
		// modified and gives the write something to do.
		archived.SetString("0");
		commonLocal.WriteConfiguration();
		ASSERT_FALSE(cvarSystem->GetModifiedFlags() & CVAR_ARCHIVE);
	}
	zxBrokenFileSystem broken;
	zxLib::fileSystem = &broken;

	archived.SetString("2");
	ASSERT_TRUE(cvarSystem->GetModifiedFlags() & CVAR_ARCHIVE);
	// Before start-up has finished, the write is skipped silently, although the flag is set and
	// the file system would refuse the file.
	zxCommonLocalTestAccess::FullyInitialized() = false;
	commonLocal.WriteConfiguration(); // not before start-up has finished
	EXPECT_EQ(Printed(), "");
	zxCommonLocalTestAccess::FullyInitialized() = true;

	commonLocal.WriteConfiguration();
	EXPECT_EQ(Printed(), "Couldn't write norv06.cfg.\n");
	EXPECT_TRUE(cvarSystem->GetModifiedFlags() & CVAR_ARCHIVE);
	commonLocal.WriteConfiguration(); // tried again, reported once
	EXPECT_EQ(Printed(), "Couldn't write norv06.cfg.\n");
	broken.openFails = false;
	commonLocal.WriteConfiguration(); // a file that takes nothing is no success either
	EXPECT_TRUE(cvarSystem->GetModifiedFlags() & CVAR_ARCHIVE);

	{
		zxScopedTestFileSystem scoped;
		cvarSystem->SetCVarBool("developer", true);
		commonLocal.WriteConfiguration();
		EXPECT_FALSE(cvarSystem->GetModifiedFlags() & CVAR_ARCHIVE);
		EXPECT_TRUE(cvarSystem->GetCVarBool("developer")); // switched off only while writing
		cvarSystem->SetCVarBool("developer", false);
		const std::string written = scoped.fs.DiskFile("norv06.cfg");
		// The file begins by clearing all bindings, so running it later does not mix its bindings
		// with older ones.
		EXPECT_EQ(written.find("unbindall\n"), 0u) << written;
		EXPECT_NE(written.find("\nseta cmt_archived \"2\"\n"), std::string::npos) << written;
		EXPECT_EQ(written.find("seta developer"), std::string::npos) << written;

		// Nothing changed: nothing written.
		scoped.fs.AddDiskFile("norv06.cfg", "old");
		commonLocal.WriteConfiguration();
		EXPECT_EQ(scoped.fs.DiskFile("norv06.cfg"), "old");

		// Writes just the variables with the given flag under the given command word, here "set"
		// instead of "seta", and no key bindings.
		common->WriteFlaggedCVarsToFile("cmt_flagged.cfg", CVAR_ARCHIVE, "set");
		EXPECT_NE(scoped.fs.DiskFile("cmt_flagged.cfg").find("set cmt_archived \"2\"\n"), std::string::npos);
		EXPECT_EQ(scoped.fs.DiskFile("cmt_flagged.cfg").find("unbindall"), std::string::npos);
	}
	zxLib::fileSystem = saved;
}

namespace {
// Its files land on disk cut short: they take nothing of what is written.
class zxCuttingFileSystem : public zxTestFileSystem {
public:
	zxFile *OpenFileWrite(const char *relativePath, const char *) override {
		zxFullFile *f = new zxFullFile;
		f->fullPath = Folder() + "/" + relativePath;
		// On closing, the still empty file is stored under its name. A caller that wrote straight
		// to the target would thus have lost the old contents.
		f->storeOnClose = true;
		// The base class's opening is bypassed here, so its count of open files is raised by hand.
		openFiles++;
		return f;
	}
};

// The names of the files in a folder and below it.
std::vector<std::string> FilesIn(const std::string &folder) {
	// Gives paths relative to the folder and leaves out directories. The iterator promises no
	// order, which does not matter here because the callers expect a single name.
	std::vector<std::string> names;
	for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
		if (entry.is_regular_file()) {
			names.push_back(std::filesystem::relative(entry.path(), folder).string());
		}
	}
	return names;
}
} // namespace

TEST_F(CommonTest, AConfigurationIsReplacedWholeOrNotAtAll) {
	zxFileSystem *saved = zxLib::fileSystem;
	zxCuttingFileSystem cutting;
	zxLib::fileSystem = &cutting;
	cutting.AddDiskFile("cmt_whole.cfg", "old");
	common->WriteConfigToFile("cmt_whole.cfg");
	EXPECT_EQ(Printed(), "Couldn't write cmt_whole.cfg.\n");
	EXPECT_EQ(cutting.DiskFile("cmt_whole.cfg"), "old");
	// The one name left also shows that the failed attempt cleared away whatever it wrote on the
	// side.
	EXPECT_EQ(FilesIn(cutting.Folder()), std::vector<std::string>{ "cmt_whole.cfg" });
	{
		zxScopedTestFileSystem scoped;
		scoped.fs.AddDiskFile("cmt_whole.cfg", "old");
		common->WriteConfigToFile("cmt_whole.cfg");
		EXPECT_EQ(scoped.fs.DiskFile("cmt_whole.cfg").find("unbindall\n"), 0u);
		EXPECT_EQ(FilesIn(scoped.fs.Folder()), std::vector<std::string>{ "cmt_whole.cfg" });
	}
	zxLib::fileSystem = saved;

	// A disk that fills while the file is written; its close reports nothing.
	zxScratchFileSystem files;
	const std::string folder = files.Root() + "/config";
	std::filesystem::create_directories(folder + "/base");
	std::ofstream(folder + "/base/cmt_whole.cfg") << "old";
	zxChildResult full = RunInChild([] {
		// The limit holds for the whole process, so it is set in a child. 16 bytes take the 10 of
		// "unbindall\n" and cut off what follows soon after.
		const struct rlimit limit = { 16, 16 };
		// Passing the limit raises this signal, which by default ends the process. Ignored, it
		// leaves the write to fail with an error that the code has to handle.
		signal(SIGXFSZ, SIG_IGN);
		setrlimit(RLIMIT_FSIZE, &limit);
		common->WriteConfigToFile("cmt_whole.cfg");
		fflush(stdout);
		_exit(0);
	});
	EXPECT_EQ(full.exitCode, 0);
	EXPECT_NE(full.output.find("Couldn't write cmt_whole.cfg.\n"), std::string::npos) << full.output;
	EXPECT_EQ(FilesIn(folder), std::vector<std::string>{ "base/cmt_whole.cfg" });
	std::ifstream in(folder + "/base/cmt_whole.cfg");
	EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST_F(CommonTest, WritersOfOneFileInOneProcessOrTwoKeepApart) {
	zxScratchFileSystem files;
	const std::string folder = files.Root() + "/config";
	// Succeeds only if the file opened, took the full length and was committed. After a short
	// write Commit is not reached, so the target keeps its old contents.
	auto write = [](zxFileReplacement &replacement, const std::string &text) {
		zxFile *f = replacement.File();
		const int length = static_cast<int>(text.size());
		return f && f->Write(text.data(), length) == length && replacement.Commit();
	};
	// Reads the target from disk on each call, so it shows what has been committed and not what a
	// replacement still holds.
	auto contents = [&] {
		std::ifstream in(folder + "/base/cmt_shared.cfg");
		return std::string(std::istreambuf_iterator<char>(in), {});
	};
	{
		// Each opened before the other is done.
		zxFileReplacement first(zxLib::fileSystem, "cmt_shared.cfg", "fs_configpath");
		zxFileReplacement second(zxLib::fileSystem, "cmt_shared.cfg", "fs_configpath");
		// The one opened last commits first. Both work towards the same target, so their
		// unfinished contents must be kept apart; whoever commits last determines what the file
		// holds.
		EXPECT_TRUE(write(second, "second"));
		EXPECT_EQ(contents(), "second");
		EXPECT_TRUE(write(first, "first"));
		EXPECT_EQ(contents(), "first");
	}
	{
		// Another process writes the file whole while this one is writing it.
		zxFileReplacement mine(zxLib::fileSystem, "cmt_shared.cfg", "fs_configpath");
		ASSERT_TRUE(mine.File());
		// Half of the text is written before the other process starts and half after it is done.
		// Only if the two kept apart does the file end up as "mi" + "ne" = "mine".
		mine.File()->Write("mi", 2);
		zxChildResult theirs = RunInChild([&] {
			zxFileReplacement other(zxLib::fileSystem, "cmt_shared.cfg", "fs_configpath");
			// _exit runs no destructors, so the child does not abandon the unfinished replacement
			// that it took over from its parent.
			_exit(write(other, "theirs") ? 0 : 1);
		});
		EXPECT_EQ(theirs.exitCode, 0) << theirs.output;
		EXPECT_EQ(contents(), "theirs");
		EXPECT_TRUE(write(mine, "ne"));
		EXPECT_EQ(contents(), "mine");
	}
	{
		// Abandoned: the file stays as it was.
		zxFileReplacement dropped(zxLib::fileSystem, "cmt_shared.cfg", "fs_configpath");
		ASSERT_TRUE(dropped.File());
		// The block ends without a Commit, so the destructor has to discard what was written.
		dropped.File()->Write("dropped", 7);
	}
	EXPECT_EQ(contents(), "mine");
	// None of the replacements, committed or abandoned, in this process or the child, has left a
	// second file behind.
	EXPECT_EQ(FilesIn(folder), std::vector<std::string>{ "base/cmt_shared.cfg" });
}
