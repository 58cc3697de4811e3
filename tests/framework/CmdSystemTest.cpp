// Console commands and the command buffer: registration, the three modes, line
// splitting, wait, exec, vstr, echo, parse, the listings, tokenised lines, nesting, files
// that run themselves or fan out, files bigger than the buffer and the completion helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/StandIns.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/ScratchFileSystem.h"
#include "tests/support/TestFileSystem.h"

namespace {

using CmdTest = zxFrameworkTest;

std::string collected;
// A plain function, as completion calls back through a function pointer. The bar after each
// candidate keeps neighbours apart, so a test can compare number, order and text in one string.
// Clear collected before each use.
void Collect(const char *s) {
	collected += s;
	collected += "|";
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". The part must not be empty,
// because the search moves on by its length.
int countOf(const std::string &text, const std::string &part) {
	int n = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
		n++;
	}
	return n;
}

int calls = 0;
void CountCall(const zxCmdArgs &) {
	calls++;
}
// A second function with its own address, needed to register one name with two different
// functions.
void OtherCall(const zxCmdArgs &) {
}

} // namespace

// Semicolon, carriage return, line feed and the end of the text each end a command, but a
// semicolon within quotes does not. The blank before each expected line break comes from echo,
// which puts one after every word.
TEST_F(CmdTest, LinesEndAtSemicolonsOutsideQuotesAndAtLineBreaks) {
	EXPECT_EQ(Run("echo \"a;b\"; echo c\n"), "a;b \nc \n");
	EXPECT_EQ(Run("echo one\recho two\necho three"), "one \ntwo \nthree \n");
	// The quotes are taken off and keep "b c" one word, and -1 stays whole instead of being split
	// at its sign.
	EXPECT_EQ(Run("parse a \"b c\" -1\n"), "0: parse\n1: a\n2: b c\n3: -1\n");
	EXPECT_EQ(Run(";;\n\n"), "");
}

// Runs the buffer one frame at a time and counts the frames that pass before the line behind the
// wait prints.
TEST_F(CmdTest, WaitDelaysTheRestByFrames) {
	struct Case {
		const char *text;
		int framesBefore;
	};
	// A bare wait means one frame. Zero, a negative number and a text that is no number do not
	// delay at all.
	const Case cases[] = { { "wait\n", 1 }, { "wait 3\n", 3 }, { "wait 0\n", 0 }, { "wait -2\n", 0 }, { "wait x\n", 0 } };
	for (const Case &c : cases) {
		Clear();
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, c.text);
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "echo later\n");
		int frames = 0;
		// A frame is counted when an execution printed nothing. For "wait 3" three executions stay
		// silent and the fourth prints, so frames is 3. The limit of 10 ends the loop if the line
		// never comes.
		for (;;) {
			cmdSystem->ExecuteCommandBuffer();
			if (!Printed().empty()) {
				break;
			}
			ASSERT_LT(++frames, 10) << c.text;
		}
		EXPECT_EQ(frames, c.framesBefore) << c.text;
		EXPECT_EQ(Printed(), "later \n");
	}
}

// The three modes are given in the reverse of the order in which they run: now prints during the
// call, inserted text goes ahead of what is queued, and appended text comes last.
TEST_F(CmdTest, InsertRunsFirstAndNowRunsAtOnce) {
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "echo appended\n");
	// Given without a line break. That it does not run into the appended line shows that inserting
	// ends the text itself.
	cmdSystem->BufferCommandText(CMD_EXEC_INSERT, "echo inserted");
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "echo now");
	EXPECT_EQ(Printed(), "now \n");
	EXPECT_EQ(Run(""), "inserted \nappended \n");
}

// A file's text is inserted where its exec stood, so the lines after the exec wait for it. The
// missing extension is filled in as .cfg.
TEST_F(CmdTest, ExecInsertsTheFileAheadOfTheRest) {
	zxScopedTestFileSystem scoped;
	// The last line has no line break, yet "echo after" must not be joined to it.
	scoped.fs.AddFile("cmdt_exec.cfg", "echo one; echo two");
	EXPECT_EQ(Run("exec cmdt_exec\necho after\n"), "execing cmdt_exec\none \ntwo \nafter \n");
	EXPECT_EQ(Run("exec cmdt_missing.cfg\n"), "Couldn't exec cmdt_missing.cfg - file does not exist.\n");
	EXPECT_EQ(Run("exec\n"), "exec <filename> : execute a script file\n");
	// Every buffer the file system handed out was given back, over the missing file and the usage
	// line too.
	EXPECT_EQ(scoped.fs.openBuffers, 0);
}

// Text that starts itself within one frame has to stop with a warning, whereas a long chain or a
// loop that waits must go on.
TEST_F(CmdTest, FilesAndVariablesThatRunThemselvesStop) {
	zxScopedTestFileSystem scoped;
	// A file is not started again from its own text.
	scoped.fs.AddFile("cmdt_self.cfg", "exec cmdt_self.cfg\n");
	EXPECT_EQ(Run("exec cmdt_self.cfg\n"), "execing cmdt_self.cfg\n^3WARNING: ^1exec cmdt_self.cfg: the file is already "
										   "being executed, not executed again\n");

	// Files that run other files nest 64 deep.
	for (int i = 0; i < 70; i++) {
		scoped.fs.AddFile("cmdt_nest" + std::to_string(i) + ".cfg", "exec cmdt_nest" + std::to_string(i + 1) + "\n");
	}
	std::string out = Run("exec cmdt_nest0\n");
	EXPECT_EQ(countOf(out, "execing cmdt_nest"), 64);
	EXPECT_NE(out.find("exec cmdt_nest64: nested more than 64 deep, not executed\n"), std::string::npos) << out;

	// A variable has no file name to recognise it by, so the depth limit is what stops this loop,
	// after 64 rounds.
	cvarSystem->SetCVarString("cmdt_loop", "echo looping; vstr cmdt_loop");
	out = Run("vstr cmdt_loop\n");
	EXPECT_EQ(countOf(out, "looping \n"), 64);
	EXPECT_NE(out.find("vstr cmdt_loop: nested more than 64 deep, not executed\n"), std::string::npos) << out;

	// A chain of files within the limit runs whole.
	scoped.fs.AddFile("cmdt_a.cfg", "exec cmdt_b\necho a\n");
	scoped.fs.AddFile("cmdt_b.cfg", "exec cmdt_c\necho b\n");
	scoped.fs.AddFile("cmdt_c.cfg", "echo c\n");
	// Each file's text goes ahead of the rest of its caller, so the innermost prints first: c,
	// then b, then a.
	EXPECT_EQ(Run("exec cmdt_a\n"), "execing cmdt_a\nexecing cmdt_b\nexecing cmdt_c\nc \nb \na \n");

	// A loop that waits a frame each round is no runaway: it keeps going.
	cvarSystem->SetCVarString("cmdt_tick", "echo tick; wait; vstr cmdt_tick");
	Clear();
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "vstr cmdt_tick\n");
	// Each frame runs the pending vstr, prints one tick and stops at the wait, so 100 frames give
	// exactly 100 ticks, well past the depth limit of 64.
	for (int frame = 0; frame < 100; frame++) {
		cmdSystem->ExecuteCommandBuffer();
	}
	EXPECT_EQ(countOf(Printed(), "tick \n"), 100);
	EXPECT_EQ(Printed().find("nested"), std::string::npos);
	// The loop still has a vstr waiting in the buffer. With the variable emptied it adds nothing
	// more, and the runs below clear it out before the next part.
	cvarSystem->SetCVarString("cmdt_tick", "");
	Run("");
	Run("");
}

// The depth limit does not stop text that multiplies instead of nesting. Three rules are tested: a
// file still being executed is refused, one run of the buffer has a budget of files and variables,
// and it has a budget of text.
TEST_F(CmdTest, ExecFanOutEndsWithOneWarning) {
	zxScopedTestFileSystem scoped;
	const std::string refused = "^3WARNING: ^1exec cmdt_fan.cfg: the file is already being executed, not executed again\n";
	scoped.fs.AddFile("cmdt_fan.cfg", "echo fan\nexec cmdt_fan.cfg\nexec cmdt_fan.cfg\n");
	// The file asks for itself twice but is refused with a single warning, and the line after the
	// exec still runs.
	EXPECT_EQ(Run("exec cmdt_fan.cfg\necho after\n"), "execing cmdt_fan.cfg\nfan \n" + refused + "after \n");
	// Nor through text its own lines produce.
	cvarSystem->SetCVarString("cmdt_again", "exec cmdt_viavstr");
	scoped.fs.AddFile("cmdt_viavstr.cfg", "echo via\nvstr cmdt_again\n");
	EXPECT_EQ(Run("exec cmdt_viavstr\n"), "execing cmdt_viavstr\nvia \n^3WARNING: ^1exec cmdt_viavstr: the file is "
										  "already being executed, not executed again\n");
	// Files one after another are no chain; nor is a file that runs itself a frame later.
	scoped.fs.AddFile("cmdt_once.cfg", "echo once\n");
	EXPECT_EQ(Run("exec cmdt_once; exec cmdt_once\n"), "execing cmdt_once\nonce \nexecing cmdt_once\nonce \n");
	scoped.fs.AddFile("cmdt_tock.cfg", "echo tock\nwait\nexec cmdt_tock\n");
	Clear();
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "exec cmdt_tock\n");
	// The wait ends the run of the file before it is asked for again, so each of the five frames
	// may execute it once.
	for (int frame = 0; frame < 5; frame++) {
		cmdSystem->ExecuteCommandBuffer();
	}
	EXPECT_EQ(countOf(Printed(), "tock \n"), 5) << Printed();
	// Adding the name again with no text ends the loop, since the exec still waiting in the buffer
	// then finds nothing to repeat.
	scoped.fs.AddFile("cmdt_tock.cfg", "");
	Run("");
	Run("");

	// Distinct files that each run the next twice: without a budget 2^21 files.
	for (int i = 0; i < 20; i++) {
		const std::string next = "exec cmdt_tree" + std::to_string(i + 1) + "\n";
		scoped.fs.AddFile("cmdt_tree" + std::to_string(i) + ".cfg", next + next);
	}
	scoped.fs.AddFile("cmdt_tree20.cfg", "");
	std::string out = Run("exec cmdt_tree0\necho after\n");
	EXPECT_EQ(countOf(out, "execing cmdt_tree"), 1024);
	EXPECT_EQ(countOf(out, "more than 1024 files or variables or 16 MB of text run at once, the rest is not run"), 1);
	// The last 7 characters are "after " and its line break: spending the budget stops further
	// files but not the plain line queued behind them.
	EXPECT_EQ(out.substr(out.size() - 7), "after \n");
	// The same through variables (their text runs after the rest).
	cvarSystem->SetCVarString("cmdt_twice", "vstr cmdt_twice; vstr cmdt_twice");
	out = Run("vstr cmdt_twice\necho after\n");
	EXPECT_EQ(out, "after \n^3WARNING: ^1vstr cmdt_twice: more than 1024 files or variables or 16 MB of text run at "
				   "once, the rest is not run\n");
	cvarSystem->SetCVarString("cmdt_twice", "");

	// Text counts too; the budget is for one run of the buffer.
	scoped.fs.AddFile("cmdt_huge.cfg", std::string(16 << 20, '\n') + "echo huge\n");
	out = Run("exec cmdt_huge\nexec cmdt_once\n");
	EXPECT_EQ(out, "^3WARNING: ^1exec cmdt_huge: more than 1024 files or variables or 16 MB of text run at once, the "
				   "rest is not run\n");
	EXPECT_EQ(Run("exec cmdt_once\n"), "execing cmdt_once\nonce \n");
	EXPECT_EQ(scoped.fs.openBuffers, 0);
}

namespace {
// Makes a text of known size whose output shows both missing and misplaced lines, as each line
// carries its number. The prefix tells which text a line came from.
std::string NumberedLines(const char *prefix, int count) {
	std::string text;
	for (int i = 0; i < count; i++) {
		text += std::string("echo ") + prefix + std::to_string(i) + "\n";
	}
	return text;
}
} // namespace

// The buffer holds 65536 bytes, so a bigger file has to be fed in piece by piece while its order
// against other text stays the same.
TEST_F(CmdTest, FilesBiggerThanTheBufferRunWholeInOrder) {
	zxScopedTestFileSystem scoped;
	// Each over 64 KB: the outer runs the inner and a variable in its middle.
	const std::string outerHead = NumberedLines("o", 6000);
	const std::string outerTail = NumberedLines("p", 6000);
	const std::string inner = NumberedLines("i", 8000);
	cvarSystem->SetCVarString("cmdt_late", "echo appended");
	scoped.fs.AddFile("cmdt_outer.cfg", outerHead + "exec cmdt_inner\nvstr cmdt_late\n" + outerTail);
	scoped.fs.AddFile("cmdt_inner.cfg", inner);
	// Guards the premise: 8000 lines of 7 bytes plus 30890 digits make 86890 bytes.
	ASSERT_GT(inner.size(), 65536u);

	std::string expected = "execing cmdt_outer\n";
	// Builds the output from the file texts instead of spelling it out. The inner file's "execing"
	// line goes in just before its own lines.
	for (const std::string *part : { &outerHead, &inner, &outerTail }) {
		if (part == &inner) {
			expected += "execing cmdt_inner\n";
		}
		for (size_t at = 0; at < part->size();) {
			const size_t end = part->find('\n', at);
			// Skips the 5 characters of "echo " and adds the blank that echo prints. For "echo o7"
			// at 0 the line break is at 7, so two characters from 5 on are taken: "o7".
			expected += part->substr(at + 5, end - at - 5) + " \n";
			at = end + 1;
		}
	}
	// Appended text runs after all of the file, as it does after a small one.
	expected += "after \nappended \n";
	EXPECT_EQ(Run("exec cmdt_outer\necho after\n"), expected);

	// A wait holds the rest of the file back a frame.
	scoped.fs.AddFile("cmdt_waits.cfg", outerHead + "wait\n" + outerTail);
	std::string first = Run("exec cmdt_waits\n");
	// The "execing" line has no blank before its line break, so the count covers echoed lines
	// only: the 6000 before the wait here, and the 6000 after it in the next run.
	EXPECT_EQ(countOf(first, " \n"), 6000);
	EXPECT_EQ(first.substr(first.size() - 7), "o5999 \n");
	EXPECT_EQ(countOf(Run(""), " \n"), 6000);
	EXPECT_EQ(Run(""), "");

	// A line longer than the whole buffer cannot run: it is named and the rest runs.
	scoped.fs.AddFile("cmdt_longline.cfg", "echo a\necho " + std::string(70000, 'x') + "\necho b\n");
	EXPECT_EQ(Run("exec cmdt_longline\n"), "execing cmdt_longline\na \nzxCmdSystemLocal::InsertText: buffer "
										   "overflow: cmdt_longline.cfg line 2 is longer than the buffer, not "
										   "executed\nb \n");
	// Other text that leaves too little room: a file goes in a line at a time, and the
	// rest of one whose next line does not fit is dropped, named.
	scoped.fs.AddFile("cmdt_wide.cfg", "echo " + std::string(100, 'w') + "\necho z\n");
	// With its line break this leaves at most 35 bytes free. The longest line of cmdt_inner, "echo
	// i7999" with its break, takes 11 and fits, so all 8000 run. The first line of cmdt_wide takes
	// 106 and does not.
	const std::string crowd(65500, ' ');
	EXPECT_EQ(countOf(Run("exec cmdt_inner\n" + crowd + "\n"), " \n"), 8000);
	EXPECT_EQ(Run("exec cmdt_wide\n" + crowd + "\n"), "execing cmdt_wide\nzxCmdSystemLocal::InsertText: buffer overflow: cmdt_wide.cfg not "
													  "executed from line 1 on\n");
	EXPECT_EQ(scoped.fs.openBuffers, 0);
}

// Unlike exec, vstr puts its text at the end of the buffer, so "first" is printed before the
// variable's text. It takes exactly one argument, and an unknown variable is silently nothing to
// run.
TEST_F(CmdTest, VstrAppendsTheValue) {
	cvarSystem->SetCVarString("cmdt_v", "echo from vstr");
	EXPECT_EQ(Run("vstr cmdt_v; echo first\n"), "first \nfrom vstr \n");
	EXPECT_EQ(Run("vstr cmdt_v extra\n"), "vstr <variablename> : execute a variable command\n");
	EXPECT_EQ(Run("vstr cmdt_unknown\n"), "");
}

TEST_F(CmdTest, BufferLimits) {
	// Append refuses text that would fill all 65536 bytes.
	const std::string blanks(65535, ' ');
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, blanks.c_str());
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "echo over\n");
	EXPECT_EQ(Printed(), "zxCmdSystemLocal::AppendText: buffer overflow\n");
	EXPECT_EQ(Run(""), "");

	// Insert takes text that fills them exactly, newline included.
	Clear();
	// Insert adds a line break, which makes exactly 65536 bytes, so after this not even a short
	// text fits.
	cmdSystem->BufferCommandText(CMD_EXEC_INSERT, blanks.c_str());
	EXPECT_EQ(Printed(), "");
	cmdSystem->BufferCommandText(CMD_EXEC_INSERT, "echo over");
	EXPECT_EQ(Printed(), "zxCmdSystemLocal::InsertText: buffer overflow\n");
	Clear();
	// Nothing may be printed: a refused text leaves no part of itself behind in the buffer.
	cmdSystem->ExecuteCommandBuffer();
	EXPECT_EQ(Printed(), "");
}

// Repeating a registration with the same function is silently accepted. With another function it
// is refused with a message, and the first one stays in place.
TEST_F(CmdTest, RegistrationAndMostRecentlyUsedOrder) {
	calls = 0;
	cmdSystem->AddCommand("cmdt_count", CountCall, CMD_FL_GAME, "counts");
	cmdSystem->AddCommand("cmdt_count", CountCall, CMD_FL_GAME, "counts");
	EXPECT_EQ(Printed(), "");
	cmdSystem->AddCommand("cmdt_count", OtherCall, CMD_FL_GAME, "other");
	EXPECT_EQ(Printed(), "zxCmdSystemLocal::AddCommand: cmdt_count already defined\n");

	cmdSystem->AddCommand("cmdt_other", OtherCall, CMD_FL_SOUND, "another");
	// Typed in upper case, the command is still found. Running it also moves it to the front,
	// ahead of cmdt_other, which was registered later. The completion below lists the commands in
	// that order.
	Run("CMDT_COUNT\n");
	EXPECT_EQ(calls, 1);
	collected.clear();
	cmdSystem->CommandCompletion(Collect);
	EXPECT_EQ(collected.find("cmdt_count|cmdt_other|"), 0u) << collected;

	// The flag filters before the name does, so cmdt_other, registered as a sound command, is left
	// out.
	EXPECT_EQ(Run("listGameCmds cmdt\n"), "  cmdt_count            counts\n1 commands\n");
	EXPECT_EQ(Run("listCmds cmdt_*\n"), "  cmdt_count            counts\n  cmdt_other            another\n2 commands\n");

	cmdSystem->RemoveCommand("CMDT_COUNT"); // names are removed case-sensitively
	EXPECT_EQ(Run("listCmds cmdt_c\n"), "  cmdt_count            counts\n1 commands\n");
	// One flag out of the mask is enough: this removes the game command and the sound command
	// together.
	cmdSystem->RemoveFlaggedCommands(CMD_FL_GAME | CMD_FL_SOUND);
	EXPECT_EQ(Run("listCmds cmdt\n"), "0 commands\n");
	EXPECT_EQ(Run("cmdt_count\n"), "Unknown command 'cmdt_count'\n");
}

// In multiplayer both kinds of command are refused by name, while a plain one on the same line
// still runs, which is the single call counted.
TEST_F(CmdTest, CheatAndToolCommandsAreRefusedInMultiplayer) {
	class MultiplayerSession : public zxSession {
	public:
		bool IsMultiplayer() override { return true; }
		void Stop() override {}
		void UpdateScreen(bool) override {}
		void PacifierUpdate() override {}
		bool ProcessEvent(const sysEvent_t *) override { return false; }
	} multiplayer;
	calls = 0;
	cmdSystem->AddCommand("cmdt_cheat", CountCall, CMD_FL_CHEAT, "");
	cmdSystem->AddCommand("cmdt_tool", CountCall, CMD_FL_TOOL, "");
	cmdSystem->AddCommand("cmdt_plain", CountCall, CMD_FL_GAME, "");
	session = &multiplayer;
	EXPECT_EQ(Run("cmdt_cheat; cmdt_tool; cmdt_plain\n"),
			  "Command 'cmdt_cheat' not valid in multiplayer mode.\nCommand 'cmdt_tool' not valid in multiplayer mode.\n");
	EXPECT_EQ(calls, 1);
	// This setting lifts the refusal for the cheat command, and the count goes from 1 to 2.
	cvarSystem->SetCVarBool("net_allowCheats", true);
	Run("cmdt_cheat\n");
	EXPECT_EQ(calls, 2);
	cvarSystem->SetCVarBool("net_allowCheats", false);
	// The session object is local to this test, so the global pointer must be cleared before it
	// ends. The commands are removed so that later tests do not find them.
	session = nullptr;
	cmdSystem->RemoveFlaggedCommands(CMD_FL_CHEAT | CMD_FL_TOOL | CMD_FL_GAME);
}

// A line already split into words must not be parsed again: as text, "a;b" would end the command
// at the semicolon and the quotes would be taken off.
TEST_F(CmdTest, TokenizedLinesRunUnchangedInTheirPlace) {
	zxCmdArgs first;
	first.AppendArg("echo");
	first.AppendArg("a;b");
	first.AppendArg("\"quoted\"");
	zxCmdArgs second;
	second.AppendArg("echo");
	second.AppendArg("second");
	// Text and tokenised lines alternate, so the output shows that each keeps its place in the
	// queue and that the two tokenised lines are not swapped.
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "echo text1\n");
	cmdSystem->BufferCommandArgs(CMD_EXEC_APPEND, first);
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "echo text2\n");
	cmdSystem->BufferCommandArgs(CMD_EXEC_APPEND, second);
	EXPECT_EQ(Run(""), "text1 \na;b \"quoted\" \ntext2 \nsecond \n");
	cmdSystem->BufferCommandArgs(CMD_EXEC_NOW, second);
	EXPECT_EQ(Printed().substr(Printed().size() - 8), "second \n");
	// A marker without a queued line is a line without words.
	EXPECT_EQ(Run("_execTokenized\n"), "");

	// The line kept over an engine reload comes back once.
	EXPECT_FALSE(cmdSystem->PostReloadEngine());
	cmdSystem->SetupReloadEngine(second);
	EXPECT_TRUE(cmdSystem->PostReloadEngine());
	EXPECT_FALSE(cmdSystem->PostReloadEngine());
	// Setting up the reload also queued the command reloadEngine, which is not registered here and
	// is reported as unknown. The kept line runs after it.
	EXPECT_EQ(Run(""), "Unknown command 'reloadEngine'\nsecond \n");
}

// The error ends the whole process, so each call runs in a child whose exit code and output are
// examined. Tokenised lines accept fewer modes than text: inserting them is refused.
TEST_F(CmdTest, BadExecutionModesAreFatal) {
	zxChildResult text = RunInChild([] { cmdSystem->BufferCommandText(static_cast<cmdExecution_t>(3), "x"); });
	EXPECT_TRUE(text.exited);
	EXPECT_EQ(text.exitCode, 1);
	EXPECT_NE(text.output.find("Sys_Error: zxCmdSystemLocal::BufferCommandText: bad exec type\n"), std::string::npos)
		<< text.output;
	zxChildResult args = RunInChild([] { cmdSystem->BufferCommandArgs(CMD_EXEC_INSERT, zxCmdArgs()); });
	EXPECT_EQ(args.exitCode, 1);
	EXPECT_NE(args.output.find("Sys_Error: zxCmdSystemLocal::BufferCommandArgs: bad exec type\n"), std::string::npos)
		<< args.output;
}

// [SECTION] Completion

namespace {

// Used as a template argument, so it needs static storage, and the null ends the list.
const char *colours[] = { "red", "green", nullptr };

} // namespace

// A helper gets the typed line and offers complete lines made of the command and one value. It
// does not filter by what was typed: with "part" or "r" present, all values are still offered.
TEST_F(CmdTest, CompletionHelpersOfferWholeLines) {
	zxCmdArgs args("cmd part", false);
	collected.clear();
	zxCmdSystem::ArgCompletion_Boolean(args, Collect);
	EXPECT_EQ(collected, "cmd 0|cmd 1|");
	collected.clear();
	// Both bounds are included, which makes five candidates from -2 to 2.
	zxCmdSystem::ArgCompletion_Integer<-2, 2>(args, Collect);
	EXPECT_EQ(collected, "cmd -2|cmd -1|cmd 0|cmd 1|cmd 2|");
	collected.clear();
	zxCmdSystem::ArgCompletion_String<colours>(args, Collect);
	EXPECT_EQ(collected, "cmd red|cmd green|");

	collected.clear();
	zxDeclManager *const running = declManager;
	// Removed for one call and put back right after it, before the result is checked, so the tests
	// that follow have their manager.
	declManager = nullptr;
	zxCmdSystem::ArgCompletion_Decl<1>(args, Collect);
	declManager = running;
	EXPECT_EQ(collected, ""); // no declaration manager
	{
		zxRunningDecls decls(zxDeclFiles{ { "materials/t.mtr", "textures/a { }\ntextures/b { }\n" } });
		zxCmdSystem::ArgCompletion_Decl<1>(args, Collect);
		EXPECT_EQ(collected, "cmd textures/a|cmd textures/b|");
		// Completion reads names only: nothing is parsed for it.
		EXPECT_EQ(declManager->DeclByIndex(DECL_MATERIAL, 0, false)->GetState(), DS_UNPARSED);
		EXPECT_EQ(declManager->DeclByIndex(DECL_MATERIAL, 1, false)->GetState(), DS_UNPARSED);
	}

	// Through the command's own completion, found by name in any case.
	collected.clear();
	cmdSystem->AddCommand("cmdt_colour", OtherCall, CMD_FL_GAME, "", zxCmdSystem::ArgCompletion_String<colours>);
	// The command is looked up in any case, but the candidates repeat the name as it was typed.
	cmdSystem->ArgCompletion("CMDT_COLOUR r", Collect);
	EXPECT_EQ(collected, "CMDT_COLOUR red|CMDT_COLOUR green|");
	cmdSystem->RemoveCommand("cmdt_colour");
}

// Works on real files on disk: folders come first and end in a slash, so that completion can go on
// inside them, then the files with the right extension.
TEST_F(CmdTest, FileCompletionListsFoldersThenFilesAndCachesTheLine) {
	zxScratchFileSystem files;
	for (const char *name : { "autoexec.cfg", "notes.txt", "configs/x.cfg", "maps/e1.map", "maps/e2.map",
							  "maps/sub/e3.map" }) {
		files.Add(name, "x");
	}

	collected.clear();
	cmdSystem->ArgCompletion("exec ", Collect);
	// notes.txt has the wrong extension and is left out, while maps/ is offered though it holds no
	// .cfg file. default.cfg, which the loop above does not add, is there as well.
	EXPECT_EQ(collected, "exec configs/|exec maps/|exec autoexec.cfg|exec default.cfg|");

	// The cached candidates, kept with their first spelling: a file added since is not
	// offered until the line changes.
	files.Add("added.cfg", "x");
	collected.clear();
	cmdSystem->ArgCompletion("EXEC ", Collect);
	EXPECT_EQ(collected, "exec configs/|exec maps/|exec autoexec.cfg|exec default.cfg|");

	collected.clear();
	// The map helper searches below maps/ and strips that folder, so a candidate is a name as the
	// map command line spells it. A folder in the typed text moves the search into it.
	zxCmdSystem::ArgCompletion_MapName(zxCmdArgs("map sub/", false), Collect);
	EXPECT_EQ(collected, "map sub/e3.map|");
	collected.clear();
	zxCmdSystem::ArgCompletion_MapName(zxCmdArgs("map e", false), Collect);
	EXPECT_EQ(collected, "map sub/|map e1.map|map e2.map|");

	// Without stripping, the folder stays in the candidates.
	collected.clear();
	// The null ends the list of extensions. The false before the folder turns off the stripping
	// that the map helper relies on.
	cmdSystem->ArgCompletion_FolderExtension(zxCmdArgs("show maps/", false), Collect, false, "maps/", ".map",
											 nullptr);
	EXPECT_EQ(collected, "show maps/sub/|show maps/e1.map|show maps/e2.map|");
}

// The same command with real files on disk instead of those held in memory. A name that climbs out
// of the game folder is answered like a missing file, although it leads back into it.
TEST_F(CmdTest, ExecReadsThroughTheFileSystem) {
	zxScratchFileSystem files;
	files.Add("cmdt_real.cfg", "echo from disk\n");
	EXPECT_EQ(Run("exec cmdt_real\n"), "execing cmdt_real\nfrom disk \n");
	EXPECT_EQ(Run("exec ../base/cmdt_real.cfg\n"), "Couldn't exec ../base/cmdt_real.cfg - file does not exist.\n");
}
