// The game's script interpreter as a library: what loads and what is refused with its file
// and line, what runs (values, calls, loops, waits, threads), what stops a thread, the
// statement announced before each one runs, and what the debugger reads of a paused thread.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/script/Script.h"
#include "tests/game/support/ScriptHost.h"
#include "zxlib/BitMsg.h"

namespace {

const char *const FILE_NAME = "maps/t.script";

class GameScript : public ::testing::Test {
protected:
	void SetUp() override {
		saved = common;
		common = &host;
	}
	void TearDown() override {
		runtime.Clear();
		common = saved;
	}
	bool Load(const std::string &text) { return runtime.Load(FILE_NAME, text.data(), static_cast<int>(text.size()), error); }
	// Loaded with main started and run for frames of 16 ms until no thread is left.
	void Run(const std::string &text, int maxFrames = 8) {
		ASSERT_TRUE(Load(text)) << error;
		ASSERT_NE(runtime.StartThread("main"), nullptr);
		for (int i = 0; i < maxFrames && runtime.GetTotalScriptThreads() > 0; i++) {
			runtime.RunFrame(i * 16);
		}
	}
	// The lines of the statements announced so far.
	std::vector<int> Lines() {
		std::vector<int> lines;
		for (const ScriptHost::check_t &c : host.checks) {
			lines.push_back(runtime.GetLineNumberForStatement(c.program, c.ip));
		}
		return lines;
	}

	ScriptHost host;
	zxCommon *saved = nullptr;
	zxScriptRuntime runtime;
	std::string error;
};

// [SECTION] Loading

TEST_F(GameScript, FilesThatDoNotParseLoadNothingAndNameFileAndLine) {
	const std::string deep = "function main()\n\tprint " + std::string(70, '(') + "1" + std::string(70, ')') + "\nend\n";
	const struct {
		std::string text;
		const char *error;
	} cases[] = {
		// Values and expressions
		{ "function main()\n\tprint 1 +\nend\n", "maps/t.script:2: a value is missing" },
		{ "function main()\n\tprint 1 < 2 < 3\nend\n", "maps/t.script:2: comparisons do not chain: use parentheses" },
		{ "function main()\n\tprint (1\nend\n", "maps/t.script:2: ')' is missing" },
		{ "function main()\n\tprint 1 2\nend\n", "maps/t.script:2: unexpected '2'" },
		{ "function main()\n\tprint \"abc\nend\n", "maps/t.script:2: string without its closing quote" },
		{ "function main()\n\tprint \"a\\t\"\nend\n", "maps/t.script:2: unknown escape in a string (\\\" \\\\ \\n are known)" },
		{ "function main()\n\tprint @\nend\n", "maps/t.script:2: unexpected character '@'" },
		{ "function main()\n\tprint \xff\nend\n", "maps/t.script:2: unexpected character '\\xff'" },
		{ "function main()\n\tprint 1" + std::string(1, '\0') + "\nend\n", "maps/t.script:2: unexpected character '\\x00'" },
		{ deep, "maps/t.script:2: expression nested too deeply" },
		{ "function main()\n\tvar " + std::string(65, 'n') + "\nend\n", "maps/t.script:2: name longer than 64 characters" },
		// Names
		{ "function main()\n\tx = 1\nend\n", "maps/t.script:2: unknown variable 'x'" },
		{ "function main()\n\tvar x = x\nend\n", "maps/t.script:2: unknown variable 'x'" },
		{ "function main()\n\tvar if = 1\nend\n", "maps/t.script:2: 'var' wants a name" },
		{ "function main()\n\tvar a\n\tvar a\nend\n", "maps/t.script:3: 'a' is declared twice in 'main'" },
		{ "var a = 1\nvar a = 2\n", "maps/t.script:2: global 'a' is declared twice" },
		{ "var a = b\n", "maps/t.script:1: unknown variable 'b'" },
		{ "var a = 1 / 0\n", "maps/t.script:1: division by zero" },
		// Calls
		{ "function main()\n\tfoo()\nend\n", "maps/t.script:2: unknown function 'foo'" },
		{ "function f(a)\nend\nfunction main()\n\tf()\nend\n", "maps/t.script:4: 'f' takes 1 arguments, not 0" },
		{ "function f(a)\n\treturn a\nend\nfunction main()\n\tvar x = f(1) + 2\nend\n",
		  "maps/t.script:5: a call is name(arguments) and ends its line" },
		{ "function f(a)\n\treturn a\nend\nfunction main()\n\tprint f(1)\nend\n",
		  "maps/t.script:5: a call stands alone on its line or right of '='" },
		{ "function f(a, b)\nend\nfunction main()\n\tf(1,)\nend\n", "maps/t.script:4: an argument is missing" },
		{ "function main()\n\tthread 5\nend\n", "maps/t.script:2: 'thread' wants a call: thread name(...)" },
		// Blocks and functions
		{ "print 1\n", "maps/t.script:1: only 'var' and 'function' stand outside a function" },
		{ "function main()\n\tif 1\nend\n", "maps/t.script:1: 'function' without its 'end'" },
		{ "function main()\n\twhile 1\n\t\twait 1\n", "maps/t.script:2: 'while' without its 'end'" },
		{ "function main()\n\telse\nend\n", "maps/t.script:2: 'else' without its 'if'" },
		{ "function main()\nfunction g()\nend\nend\n", "maps/t.script:2: a function inside a function" },
		{ "function main()\nend\nfunction main()\nend\n", "maps/t.script:3: function 'main' is defined twice" },
		{ "function main(a, a)\nend\n", "maps/t.script:1: parameter 'a' is named twice" },
		{ "function main(a b)\nend\n", "maps/t.script:1: parameters are separated by ','" },
		{ "function main\nend\n", "maps/t.script:1: 'function' wants name(parameters)" },
		{ "function main()\n\tfrobnicate\nend\n", "maps/t.script:2: 'frobnicate' starts no statement" },
		{ "function main()\n\tif\n\tend\nend\n", "maps/t.script:2: 'if' wants a condition" },
	};
	ASSERT_TRUE(Load("function main()\nend\n")) << error;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_FALSE(Load(c.text));
		EXPECT_EQ(error, c.error);
		// What was loaded before goes too.
		EXPECT_FALSE(runtime.IsLoaded());
		EXPECT_EQ(runtime.StartThread("main"), nullptr);
		zxStrList scripts;
		runtime.GetLoadedScripts(scripts);
		EXPECT_EQ(scripts.Num(), 0);
	}
}

// [SECTION] Running

TEST_F(GameScript, RunsValuesCallsLoopsAndBranches) {
	const struct {
		const char *name;
		const char *text;
		const char *printed;
	} cases[] = {
		{ "arithmetic", "function main()\n"
						"\tprint 1 + 2 * 3\n"
						"\tprint (1 + 2) * 3\n"
						"\tprint 7 % 3\n"
						"\tprint 10 / 4\n"
						"\tprint -2 - -3\n"
						"\tprint 8 - 2 - 1\n"
						"\tprint 2 < 3\n"
						"\tprint 3 <= 2\n"
						"\tprint 2 >= 2\n"
						"\tprint !0\n"
						"\tprint !\"\"\n"
						"end\n",
		  "7\n9\n1\n2.5\n1\n5\n1\n0\n1\n1\n1\n" },
		{ "strings", "function main()\n"
					 "\tprint \"a\" + 1\n"
					 "\tprint 1.5 + \"b\"\n"
					 "\tprint 3 - 1 + \"\"\n"
					 "\tprint \"say \\\"hi\\\" \\\\\"\n"
					 "\tprint \"x\" == \"x\"\n"
					 "\tprint \"1\" == 1\n"
					 "\tprint \"x\" != \"y\"\n"
					 "end\n",
		  "a1\n1.5b\n2\nsay \"hi\" \\\n1\n0\n1\n" },
		{ "calls", "var calls = 0\n"
				   "function fact(n)\n"
				   "\tcalls = calls + 1\n"
				   "\tif n <= 1\n"
				   "\t\treturn 1\n"
				   "\tend\n"
				   "\tvar rest = fact(n - 1)\n"
				   "\treturn n * rest\n"
				   "end\n"
				   "function main()\n"
				   "\tvar r = fact(5)\n"
				   "\tprint r\n"
				   "\tprint calls\n"
				   "\tnoresult()\n"
				   "\tr = noresult()\n"
				   "\tprint r\n"
				   "\tcalls = fact(3)\n"
				   "\tprint calls\n"
				   "end\n"
				   "function noresult()\n"
				   "\tprint \"side\"\n"
				   "end\n",
		  "120\n5\nside\nside\n0\n6\n" },
		{ "loops and branches", "function main()\n"
								"\tvar i = 0\n"
								"\tvar s = \"\"\n"
								"\twhile i < 5\n"
								"\t\ti = i + 1\n"
								"\t\tif i % 2 == 0\n"
								"\t\t\ts = s + \"e\"\n"
								"\t\telse\n"
								"\t\t\ts = s + \"o\"\n"
								"\t\tend\n"
								"\tend\n"
								"\tprint s\n"
								"\twhile 0\n"
								"\t\tprint \"never\"\n"
								"\tend\n"
								"\tif \"\"\n"
								"\t\tprint \"an empty string holds\"\n"
								"\tend\n"
								"\tif \"x\"\n"
								"\t\tprint \"a string holds\"\n"
								"\tend\n"
								"end\n",
		  "oeoeo\na string holds\n" },
		{ "globals, comments, blank and CRLF lines", "var g = 2 * 3 // six\r\n"
													 "var h = g + 1\r\n"
													 "\r\n"
													 "// a comment\r\n"
													 "function main()\r\n"
													 "\tprint g + h\r\n"
													 "\tvar x\r\n"
													 "\tprint x\r\n"
													 "end",
		  "13\n0\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		host.Reset();
		Run(c.text);
		EXPECT_EQ(host.printed, c.printed);
		EXPECT_TRUE(host.warnings.empty());
		EXPECT_EQ(runtime.GetTotalScriptThreads(), 0);
	}
}

TEST_F(GameScript, WaitsSleepForGameTimeAndThreadsRunSideBySide) {
	ASSERT_TRUE(Load("function worker(name, n)\n"
					 "\tvar i = 0\n"
					 "\twhile i < n\n"
					 "\t\tprint name + i\n"
					 "\t\ti = i + 1\n"
					 "\t\twait 0.05\n"
					 "\tend\n"
					 "end\n"
					 "function main()\n"
					 "\tthread worker(\"a\", 2)\n"
					 "\tprint \"main\"\n"
					 "\twait 0\n"
					 "\tprint \"main again\"\n"
					 "end\n"))
		<< error;
	ASSERT_NE(runtime.StartThread("main"), nullptr);
	// A function with parameters is no thread to start from outside.
	EXPECT_EQ(runtime.StartThread("worker"), nullptr);
	EXPECT_EQ(runtime.StartThread("nothere"), nullptr);

	const struct {
		int time;
		const char *printed;
		int threads;
	} frames[] = {
		{ 0, "main\na0\n", 2 },    // the new thread runs in the frame that started it
		{ 16, "main again\n", 1 }, // wait 0: the next frame; the ended thread is gone after it
		{ 32, "", 1 },
		{ 64, "a1\n", 1 }, // 50 ms after the first wait
		{ 100, "", 1 },
		{ 128, "", 0 },
	};
	for (const auto &f : frames) {
		SCOPED_TRACE(f.time);
		host.printed.clear();
		runtime.RunFrame(f.time);
		EXPECT_EQ(host.printed, f.printed);
		EXPECT_EQ(runtime.GetTotalScriptThreads(), f.threads);
		if (f.threads == 2) {
			EXPECT_STREQ(runtime.ThreadGetName(runtime.GetThreadByIndex(1)), "worker");
			EXPECT_EQ(runtime.ThreadGetNum(runtime.GetThreadByIndex(1)), 2);
		}
	}
}

TEST_F(GameScript, ErrorsWhileRunningStopTheirThreadWithFileAndLine) {
	const struct {
		const char *text;
		const char *warning;
	} cases[] = {
		{ "function main()\n\tvar z = 0\n\tprint 1 / z\n\tprint \"after\"\nend\n",
		  "maps/t.script:3: thread 'main': division by zero" },
		{ "function main()\n\tvar z = 0\n\tprint 1 % z\nend\n", "maps/t.script:3: thread 'main': division by zero" },
		{ "function main()\n\tprint -\"a\"\nend\n", "maps/t.script:2: thread 'main': a number is wanted" },
		{ "function main()\n\tprint \"a\" * 2\nend\n", "maps/t.script:2: thread 'main': a number is wanted" },
		{ "function main()\n\tprint \"a\" < \"b\"\nend\n", "maps/t.script:2: thread 'main': a number is wanted" },
		{ "function main()\n\twait \"soon\"\nend\n", "maps/t.script:2: thread 'main': a number is wanted" },
		{ "function r()\n\tr()\nend\nfunction main()\n\tr()\nend\n",
		  "maps/t.script:2: thread 'main': calls nested deeper than 64" },
		{ "function main()\n\tvar s = \"x\"\n\twhile 1\n\t\ts = s + s\n\tend\nend\n",
		  "maps/t.script:4: thread 'main': a string longer than 4096 characters" },
		// A loop without a wait is stopped at the statement past the bound.
		{ "function main()\n\twhile 1\n\tend\nend\n",
		  "maps/t.script:2: thread 'main': ran 10000 statements in one frame without a wait; stopped" },
		{ "function spin()\n\twait 1\nend\nfunction main()\n\twhile 1\n\t\tthread spin()\n\tend\nend\n",
		  "maps/t.script:6: thread 'main': more than 64 threads" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		host.Reset();
		ASSERT_TRUE(Load(c.text)) << error;
		ASSERT_NE(runtime.StartThread("main"), nullptr);
		runtime.RunFrame(0);
		ASSERT_EQ(host.warnings.size(), 1u);
		EXPECT_EQ(host.warnings[0], c.warning);
		EXPECT_EQ(host.printed.find("after"), std::string::npos);
		// Only the stopped thread goes.
		for (int i = 0; i < runtime.GetTotalScriptThreads(); i++) {
			EXPECT_STREQ(runtime.ThreadGetName(runtime.GetThreadByIndex(i)), "spin");
		}
	}
}

TEST_F(GameScript, AThreadRunsForAGivenCountOrUntilItWaits) {
	ASSERT_TRUE(Load("var n = 0\nfunction main()\n\twhile 1\n\t\tn = n + 1\n\t\twait 0\n\tend\nend\n")) << error;
	zxThread *t = runtime.StartThread("main");
	ASSERT_NE(t, nullptr);
	zxStr n;
	EXPECT_EQ(runtime.RunThread(t, 2), 2); // the condition and the count
	ASSERT_TRUE(runtime.GlobalText("n", n));
	EXPECT_STREQ(n.c_str(), "1");
	EXPECT_EQ(runtime.RunThread(t, 100), 1); // the wait
	EXPECT_TRUE(runtime.ThreadIsWaiting(t));
	// A waiting thread asked to run wakes.
	EXPECT_EQ(runtime.RunThread(t, 100), 4);
	ASSERT_TRUE(runtime.GlobalText("n", n));
	EXPECT_STREQ(n.c_str(), "2");
	EXPECT_FALSE(runtime.GlobalText("m", n));
}

// [SECTION] The statement announced before each runs

// The file of most of the debugger's tests; its statements run on lines
// 4 5 6 14 15 7 5 6 14 15 7 5 8 9 12.
const char *const STEPS = "var total = 5\n"         // 1
						  "var label = \"room\"\n"  // 2
						  "function main()\n"       // 3
						  "\tvar i = 0\n"           // 4
						  "\twhile i < 2\n"         // 5
						  "\t\ti = add(i, 1)\n"     // 6
						  "\tend\n"                 // 7
						  "\tif i == 2\n"           // 8
						  "\t\ttotal = total + i\n" // 9
						  "\tend\n"                 // 10
						  "\t// done\n"             // 11
						  "end\n"                   // 12
						  "function add(a, b)\n"    // 13
						  "\tvar label = a + b\n"   // 14
						  "\treturn label\n"        // 15
						  "end\n";                  // 16
const std::vector<int> STEP_LINES = { 4, 5, 6, 14, 15, 7, 5, 6, 14, 15, 7, 5, 8, 9, 12 };

TEST_F(GameScript, EachStatementIsAnnouncedBeforeItRunsWithoutTheLockHeld) {
	std::vector<int> depths;
	std::vector<std::string> totals;
	host.onCheck = [&](zxInterpreter *interpreter, zxProgram *, int) {
		// Each of these takes the runtime's lock: held here, they would never return.
		depths.push_back(runtime.GetInterpreterCallStackDepth(interpreter));
		zxStr total;
		EXPECT_TRUE(runtime.GetRegisterValue(interpreter, "total", total, 0));
		totals.push_back(total.c_str());
	};
	Run(STEPS);
	EXPECT_EQ(Lines(), STEP_LINES);
	EXPECT_EQ(depths, std::vector<int>({ 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0 }));
	// The statement announced has not run yet.
	EXPECT_EQ(totals.back(), "7");
	EXPECT_EQ(totals[totals.size() - 2], "5");
	// One interpreter and one program throughout.
	for (const ScriptHost::check_t &c : host.checks) {
		EXPECT_EQ(c.interpreter, host.checks[0].interpreter);
		EXPECT_EQ(c.program, host.checks[0].program);
	}
}

// [SECTION] The debugger's view

TEST_F(GameScript, StatementsKnowTheirFileAndLine) {
	Run(STEPS);
	ASSERT_FALSE(host.checks.empty());
	zxProgram *program = host.checks[0].program;
	const std::vector<int> lines = { 4, 5, 6, 7, 8, 9, 12, 14, 15, 16 };
	for (int i = 0; i < static_cast<int>(lines.size()); i++) {
		EXPECT_STREQ(runtime.GetFilenameForStatement(program, i), FILE_NAME) << i;
		EXPECT_EQ(runtime.GetLineNumberForStatement(program, i), lines[static_cast<size_t>(i)]) << i;
	}
	zxProgram other;
	const struct {
		const zxProgram *program;
		int index;
	} none[] = { { program, -1 }, { program, static_cast<int>(lines.size()) }, { nullptr, 0 }, { &other, 0 } };
	for (const auto &n : none) {
		EXPECT_EQ(runtime.GetFilenameForStatement(n.program, n.index), nullptr) << n.index;
		EXPECT_EQ(runtime.GetLineNumberForStatement(n.program, n.index), 0) << n.index;
	}
}

TEST_F(GameScript, OnlyLinesThatRunAreCode) {
	ASSERT_TRUE(Load(STEPS)) << error;
	const struct {
		const char *file;
		int line;
		bool code;
	} cases[] = {
		{ FILE_NAME, 4, true },
		{ FILE_NAME, 5, true },
		{ FILE_NAME, 6, true },
		{ FILE_NAME, 7, true },  // a while's end jumps back
		{ FILE_NAME, 12, true }, // a function's end returns
		{ FILE_NAME, 15, true },
		{ FILE_NAME, 16, true },
		{ FILE_NAME, 1, false },  // a global is set at the load
		{ FILE_NAME, 3, false },  // a function's header
		{ FILE_NAME, 10, false }, // an if's end
		{ FILE_NAME, 11, false }, // a comment
		{ FILE_NAME, 0, false },
		{ FILE_NAME, -1, false },
		{ FILE_NAME, 17, false },
		{ FILE_NAME, 1000000, false },
		{ "MAPS\\T.Script", 4, true }, // the file's name as a path, whatever its case and slashes
		{ "maps/other.script", 4, false },
		{ "t.script", 4, false },
		{ nullptr, 4, false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(runtime.IsLineCode(c.file, c.line), c.code) << (c.file ? c.file : "null") << ":" << c.line;
	}
	zxScriptRuntime empty;
	EXPECT_FALSE(empty.IsLineCode(FILE_NAME, 4));
}

// Where a step asked on the nth pass over a line stops, as the debugger walks it: only a new
// line is checked, a return from the thread cancels the step; 0 when it is cancelled.
struct stepCase_t {
	int line;
	int pass;
	bool over; // else into
	int stopsAt;
};

TEST_F(GameScript, StepsOverAndIntoStopAtTheirNextLine) {
	const stepCase_t cases[] = {
		{ 6, 1, true, 7 },   // over the call: the lines of add pass
		{ 14, 1, true, 15 }, // inside the call, at depth 1
		{ 15, 1, true, 7 },  // over the return: the caller's next line
		{ 7, 1, true, 5 },   // a while's end: back to its condition
		{ 8, 1, true, 9 },
		{ 9, 1, true, 0 },    // the next line returns from the thread
		{ 6, 2, true, 7 },    // the second pass alike
		{ 6, 1, false, 14 },  // into the call
		{ 14, 2, false, 15 }, // a return at depth 1 does not cancel
		{ 15, 1, false, 7 },
	};
	for (const stepCase_t &c : cases) {
		SCOPED_TRACE(::testing::Message() << "line " << c.line << " pass " << c.pass << (c.over ? " over" : " into"));
		host.checks.clear();
		int passes = 0;
		int lastLine = -1;
		bool armed = false;
		int stopped = -1;
		int depth = 0;
		const function_t *function1 = nullptr;
		const function_t *function2 = nullptr;
		host.onCheck = [&](zxInterpreter *interpreter, zxProgram *program, int ip) {
			const int line = runtime.GetLineNumberForStatement(program, ip);
			if (line == lastLine) {
				return;
			}
			lastLine = line;
			if (armed) {
				if (runtime.ReturnedFromFunction(program, interpreter, ip)) {
					armed = false;
					stopped = 0;
				} else if (!c.over || runtime.CheckForBreakPointHit(interpreter, function1, function2, depth)) {
					armed = false;
					stopped = line;
				}
			}
			if (line == c.line && ++passes == c.pass && stopped < 0) {
				armed = true;
				depth = runtime.GetInterpreterCallStackDepth(interpreter);
				function1 = runtime.GetInterpreterCallStackFunction(interpreter, -1);
				function2 = depth != 0 ? runtime.GetInterpreterCallStackFunction(interpreter, depth - 1) : nullptr;
				EXPECT_NE(function1, nullptr);
				EXPECT_EQ(depth != 0, function2 != nullptr);
			}
		};
		Run(STEPS);
		// Never stopped and never cancelled: the thread ended with the step still asked.
		EXPECT_EQ(stopped < 0 ? -1 : stopped, c.stopsAt);
	}
}

TEST_F(GameScript, VariablesAreReadByScopeDepthLocalsBeforeGlobals) {
	int passes = 0;
	bool seen = false;
	host.onCheck = [&](zxInterpreter *interpreter, zxProgram *program, int ip) {
		// The second pass over "return label": add(1, 1) in main's second round.
		if (runtime.GetLineNumberForStatement(program, ip) != 15 || ++passes != 2) {
			return;
		}
		seen = true;
		const struct {
			const char *name;
			int scope;
			const char *value; // null: none
		} cases[] = {
			{ "a", 0, "1" },
			{ "b", 0, "1" },
			{ "label", 0, "2" }, // the local over the global
			{ "total", 0, "5" },
			{ "i", 0, nullptr },
			{ "i", 1, "1" },
			{ "label", 1, "\"room\"" }, // main has no label: the global, quoted
			{ "a", 1, nullptr },
			{ "total", 1, "5" },
			{ "i", 2, nullptr },
			{ "total", 2, nullptr }, // beyond the stack
			{ "i", -1, nullptr },
			{ "nothere", 0, nullptr },
			{ nullptr, 0, nullptr },
		};
		for (const auto &c : cases) {
			zxStr out;
			const bool found = runtime.GetRegisterValue(interpreter, c.name, out, c.scope);
			EXPECT_EQ(found, c.value != nullptr) << (c.name ? c.name : "null") << " " << c.scope;
			if (found && c.value) {
				EXPECT_STREQ(out.c_str(), c.value) << c.name << " " << c.scope;
			}
		}
	};
	Run(STEPS);
	EXPECT_TRUE(seen);
}

// A zxBitMsg over a buffer of the debugger's size, read from its start.
struct reply_t {
	byte buffer[8600];
	zxBitMsg msg;
	reply_t() { msg.Init(buffer, sizeof(buffer)); }
	std::string String() {
		char text[1024];
		msg.ReadString(text, sizeof(text));
		return text;
	}
};

TEST_F(GameScript, TheCallStackOfAPausedThreadAndItsReplies) {
	bool seen = false;
	host.onCheck = [&](zxInterpreter *interpreter, zxProgram *program, int ip) {
		if (runtime.GetLineNumberForStatement(program, ip) != 15 || seen) {
			return;
		}
		seen = true;
		const function_t *add = runtime.GetInterpreterCallStackFunction(interpreter, -1);
		const function_t *main = runtime.GetInterpreterCallStackFunction(interpreter, 0);
		ASSERT_NE(add, nullptr);
		ASSERT_NE(main, nullptr);
		EXPECT_EQ(add->name, "add");
		EXPECT_EQ(main->name, "main");
		EXPECT_EQ(runtime.GetInterpreterCallStackDepth(interpreter), 1);
		EXPECT_EQ(runtime.GetInterpreterCallStackFunction(interpreter, 1), add);
		EXPECT_EQ(runtime.GetInterpreterCallStackFunction(interpreter, 2), nullptr);
		EXPECT_EQ(runtime.GetInterpreterCallStackFunction(interpreter, -2), nullptr);

		// Frames from the running one down, each at its line.
		reply_t info;
		runtime.MSG_WriteInterpreterInfo(&info.msg, interpreter, program, ip);
		EXPECT_EQ(info.msg.ReadShort(), 2);
		EXPECT_EQ(info.String(), "add");
		EXPECT_EQ(info.String(), FILE_NAME);
		EXPECT_EQ(info.msg.ReadInt(), 15);
		EXPECT_EQ(info.String(), "main");
		EXPECT_EQ(info.String(), FILE_NAME);
		EXPECT_EQ(info.msg.ReadInt(), 6);
		EXPECT_EQ(info.msg.GetRemainingReadBits(), 0);

		// One frame, at the statement given; a frame not of a live stack is written empty.
		reply_t frame;
		runtime.MSG_WriteCallstackFunc(&frame.msg, &interpreter->stack[0], program, ip - 1);
		prstack_t stray;
		runtime.MSG_WriteCallstackFunc(&frame.msg, &stray, program, ip);
		EXPECT_EQ(frame.String(), "main");
		EXPECT_EQ(frame.String(), FILE_NAME);
		EXPECT_EQ(frame.msg.ReadInt(), 14);
		EXPECT_EQ(frame.String(), "");
		EXPECT_EQ(frame.String(), FILE_NAME);
		EXPECT_EQ(frame.msg.ReadInt(), 15);
		EXPECT_EQ(frame.msg.GetRemainingReadBits(), 0);

		reply_t list;
		runtime.MSG_WriteScriptList(&list.msg);
		EXPECT_EQ(list.msg.ReadShort(), 1);
		EXPECT_EQ(list.String(), FILE_NAME);
		EXPECT_EQ(list.msg.GetRemainingReadBits(), 0);
	};
	Run(STEPS);
	EXPECT_TRUE(seen);
}

TEST_F(GameScript, ThreadsListedWithTheirStates) {
	ASSERT_TRUE(Load("function worker()\n"
					 "\tprint \"w\"\n"
					 "end\n"
					 "function main()\n"
					 "\tthread worker()\n"
					 "\tthread worker()\n"
					 "\twait 1\n"
					 "end\n"))
		<< error;
	const zxThread *ended = nullptr;
	bool seen = false;
	host.onCheck = [&](zxInterpreter *interpreter, zxProgram *program, int ip) {
		const zxThread *running = runtime.GetThread(interpreter);
		if (runtime.GetLineNumberForStatement(program, ip) != 2 || runtime.ThreadGetNum(running) != 3) {
			return;
		}
		// In the second worker: main waits, the first worker has ended in this frame.
		seen = true;
		ASSERT_EQ(runtime.GetTotalScriptThreads(), 3);
		EXPECT_EQ(runtime.GetThreadByIndex(2), running);
		EXPECT_EQ(runtime.GetThreadByIndex(3), nullptr);
		EXPECT_EQ(runtime.GetThreadByIndex(-1), nullptr);
		const struct {
			const char *name;
			int num;
			bool waiting, dying, done;
			int flags;
		} rows[] = {
			{ "main", 1, true, false, true, 2 | 8 },
			{ "worker", 2, false, true, true, 4 | 8 },
			{ "worker", 3, false, false, false, 1 },
		};
		reply_t reply;
		for (int i = 0; i < 3; i++) {
			const zxThread *t = runtime.GetThreadByIndex(i);
			SCOPED_TRACE(i);
			EXPECT_STREQ(runtime.ThreadGetName(t), rows[i].name);
			EXPECT_EQ(runtime.ThreadGetNum(t), rows[i].num);
			EXPECT_EQ(runtime.ThreadIsWaiting(t), rows[i].waiting);
			EXPECT_EQ(runtime.ThreadIsDying(t), rows[i].dying);
			EXPECT_EQ(runtime.ThreadIsDoneProcessing(t), rows[i].done);
			runtime.MSG_WriteThreadInfo(&reply.msg, t, interpreter);
		}
		ended = runtime.GetThreadByIndex(1);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(reply.String(), rows[i].name);
			EXPECT_EQ(reply.msg.ReadInt(), rows[i].num);
			EXPECT_EQ(reply.msg.ReadByte(), rows[i].flags);
		}
		EXPECT_EQ(reply.msg.GetRemainingReadBits(), 0);
	};
	ASSERT_NE(runtime.StartThread("main"), nullptr);
	runtime.RunFrame(0);
	EXPECT_TRUE(seen);
	// The ended threads are gone after the frame; a pointer to one is answered as none.
	ASSERT_EQ(runtime.GetTotalScriptThreads(), 1);
	EXPECT_EQ(runtime.ThreadGetName(ended), nullptr);
	EXPECT_FALSE(runtime.ThreadIsDying(ended));
	reply_t reply;
	runtime.MSG_WriteThreadInfo(&reply.msg, ended, nullptr);
	EXPECT_EQ(reply.String(), "");
	EXPECT_EQ(reply.msg.ReadInt(), 0);
	EXPECT_EQ(reply.msg.ReadByte(), 0);
}

TEST_F(GameScript, NoInterpreterAnswersAnEmptyStackAndNoThread) {
	zxInterpreter *last = nullptr;
	zxProgram *program = nullptr;
	host.onCheck = [&](zxInterpreter *interpreter, zxProgram *p, int) {
		last = interpreter;
		program = p;
	};
	Run(STEPS);
	ASSERT_NE(last, nullptr);
	// Before the first pause (null) and after the thread ended (a pointer no thread owns).
	for (const zxInterpreter *interpreter : { static_cast<const zxInterpreter *>(nullptr), static_cast<const zxInterpreter *>(last) }) {
		SCOPED_TRACE(interpreter == nullptr ? "null" : "ended");
		EXPECT_EQ(runtime.GetInterpreterCallStackDepth(interpreter), 0);
		EXPECT_EQ(runtime.GetInterpreterCallStackFunction(interpreter, -1), nullptr);
		EXPECT_EQ(runtime.GetThread(interpreter), nullptr);
		zxStr out;
		EXPECT_FALSE(runtime.GetRegisterValue(interpreter, "total", out, 0));
		EXPECT_FALSE(runtime.CheckForBreakPointHit(interpreter, nullptr, nullptr, 0));
		EXPECT_FALSE(runtime.ReturnedFromFunction(program, interpreter, 6));
		reply_t reply;
		runtime.MSG_WriteInterpreterInfo(&reply.msg, interpreter, program, 0);
		EXPECT_EQ(reply.msg.ReadShort(), 0);
		EXPECT_EQ(reply.msg.GetRemainingReadBits(), 0);
	}
	// No program: no scripts.
	runtime.Clear();
	reply_t list;
	runtime.MSG_WriteScriptList(&list.msg);
	EXPECT_EQ(list.msg.ReadShort(), 0);
	zxStrList scripts;
	runtime.GetLoadedScripts(scripts);
	EXPECT_EQ(scripts.Num(), 0);
}

TEST_F(GameScript, ADeepStackFillsTheReplyWithoutOverflowingIt) {
	// 60 frames of a long name: more than a reply holds.
	const std::string name(64, 'f');
	std::string text = "var n = 0\nfunction " + name + "(d)\n\tif d > 0\n\t\t" + name + "(d - 1)\n\tend\n\tn = n + 1\nend\n";
	text += "function main()\n\t" + name + "(58)\nend\n";
	const std::string file(300, 'p');
	ASSERT_TRUE(runtime.Load(file.c_str(), text.data(), static_cast<int>(text.size()), error)) << error;
	bool seen = false;
	host.onCheck = [&](zxInterpreter *interpreter, zxProgram *program, int ip) {
		if (seen || runtime.GetInterpreterCallStackDepth(interpreter) != 59) {
			return;
		}
		seen = true;
		reply_t reply;
		reply.msg.WriteShort(12); // the message number before it
		runtime.MSG_WriteInterpreterInfo(&reply.msg, interpreter, program, ip);
		EXPECT_FALSE(reply.msg.IsOverflowed());
		EXPECT_EQ(reply.msg.ReadShort(), 12);
		const int count = reply.msg.ReadShort();
		EXPECT_GT(count, 10);
		EXPECT_LT(count, 60);
		for (int i = 0; i < count; i++) {
			EXPECT_EQ(reply.String(), name);
			EXPECT_EQ(reply.String().size(), 255u); // the file name cut to the reply's bound
			reply.msg.ReadInt();
		}
		EXPECT_EQ(reply.msg.GetRemainingReadBits(), 0);
	};
	ASSERT_NE(runtime.StartThread("main"), nullptr);
	runtime.RunFrame(0);
	EXPECT_TRUE(seen);
	EXPECT_TRUE(host.warnings.empty());
}

TEST_F(GameScript, RecordsThatWouldNotFitAreLeftOutOfAFullReply) {
	ASSERT_TRUE(Load("function main()\n\twait 1\nend\n")) << error;
	const zxThread *main = runtime.StartThread("main");
	runtime.RunFrame(0);
	// Room left for less than a thread's record ("main", number, flags: 10 bytes), then for
	// less than the script list's name.
	const struct {
		int room;
		int written;
	} threads[] = { { 9, 0 }, { 10, 10 } };
	for (const auto &t : threads) {
		reply_t reply;
		reply.msg.Init(reply.buffer, t.room);
		runtime.MSG_WriteThreadInfo(&reply.msg, main, nullptr);
		EXPECT_EQ(reply.msg.GetSize(), t.written) << t.room;
	}
	reply_t list;
	list.msg.Init(list.buffer, 8);
	runtime.MSG_WriteScriptList(&list.msg);
	EXPECT_EQ(list.msg.ReadShort(), 0);
	EXPECT_EQ(list.msg.GetRemainingReadBits(), 0);
}

} // namespace
