// The script runtime read from a second thread, as the debugger reads it from its own: while
// threads start, run and end, and while the game is held inside a statement's announcement.
// Also built for ThreadSanitizer, where a read outside the lock fails the run.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "game/script/Script.h"
#include "tests/game/support/ScriptHost.h"
#include "zxlib/BitMsg.h"

namespace {

// Workers started and ended every frame, calls in them.
const char *const CHURN = "var n = 0\n"
						  "function step(k)\n"
						  "\treturn k + 1\n"
						  "end\n"
						  "function worker(k)\n"
						  "\tvar j = 0\n"
						  "\twhile j < k\n"
						  "\t\tj = step(j)\n"
						  "\t\tn = n + 1\n"
						  "\tend\n"
						  "\twait 0\n"
						  "end\n"
						  "function main()\n"
						  "\twhile 1\n"
						  "\t\tthread worker(3)\n"
						  "\t\tthread worker(5)\n"
						  "\t\twait 0\n"
						  "\tend\n"
						  "end\n";

class GameScriptLock : public ::testing::Test {
protected:
	void SetUp() override {
		saved = common;
		common = &host;
		std::string error;
		ASSERT_TRUE(runtime.Load("maps/churn.script", CHURN, static_cast<int>(strlen(CHURN)), error)) << error;
		ASSERT_NE(runtime.StartThread("main"), nullptr);
	}
	void TearDown() override {
		runtime.Clear();
		common = saved;
	}

	ScriptHost host;
	zxCommon *saved = nullptr;
	zxScriptRuntime runtime;
};

TEST_F(GameScriptLock, TheScriptsAreReadWhileTheyRun) {
	std::atomic<const zxInterpreter *> lastInterpreter{ nullptr };
	std::atomic<const zxProgram *> lastProgram{ nullptr };
	std::atomic<int> lastIp{ 0 };
	host.onCheck = [&](zxInterpreter *interpreter, zxProgram *program, int ip) {
		lastInterpreter = interpreter;
		lastProgram = program;
		lastIp = ip;
		host.checks.clear();
	};
	std::atomic<bool> done{ false };
	std::atomic<int> rounds{ 0 };
	int badLists = 0;
	int badCounts = 0;
	std::thread reader([&] {
		byte buffer[8600];
		while (!done) {
			zxBitMsg msg;
			msg.Init(buffer, sizeof(buffer));
			zxStrList scripts;
			runtime.GetLoadedScripts(scripts);
			badLists += scripts.Num() == 1 && scripts[0] == "maps/churn.script" ? 0 : 1;
			runtime.MSG_WriteScriptList(&msg);
			const int count = runtime.GetTotalScriptThreads();
			badCounts += count >= 0 && count <= MAX_THREADS ? 0 : 1;
			for (int i = 0; i < count; i++) {
				const zxThread *t = runtime.GetThreadByIndex(i);
				runtime.ThreadGetNum(t);
				runtime.ThreadIsWaiting(t);
				runtime.ThreadIsDying(t);
				runtime.ThreadIsDoneProcessing(t);
				runtime.MSG_WriteThreadInfo(&msg, t, lastInterpreter);
			}
			// The interpreter last announced may have ended since: it is answered as none.
			const zxInterpreter *interpreter = lastInterpreter;
			runtime.GetThread(interpreter);
			runtime.GetInterpreterCallStackDepth(interpreter);
			runtime.GetInterpreterCallStackFunction(interpreter, -1);
			zxStr value;
			runtime.GetRegisterValue(interpreter, "j", value, 0);
			runtime.MSG_WriteInterpreterInfo(&msg, interpreter, lastProgram, lastIp);
			EXPECT_FALSE(msg.IsOverflowed());
			rounds++;
		}
	});
	// Frames go on until the reader has read a while, and at least for some frames.
	for (int frame = 0; frame < 200 || rounds < 200; frame++) {
		runtime.RunFrame(frame * 16);
	}
	done = true;
	reader.join();
	EXPECT_EQ(badLists, 0);
	EXPECT_EQ(badCounts, 0);
	EXPECT_TRUE(host.warnings.empty());
	zxStr n;
	ASSERT_TRUE(runtime.GlobalText("n", n));
	EXPECT_GT(atoi(n.c_str()), 0);
}

TEST_F(GameScriptLock, AGameHeldInsideAStatementLeavesTheScriptsReadable) {
	bool held = false;
	std::string value;
	int depth = -1;
	int threads = 0;
	host.onCheck = [&](zxInterpreter *interpreter, zxProgram *program, int ip) {
		// Held at "return k + 1" of the first call, as the debugger holds it: its thread
		// answers meanwhile, taking the runtime's lock.
		if (held || runtime.GetLineNumberForStatement(program, ip) != 3) {
			return;
		}
		held = true;
		std::thread server([&] {
			zxStr out;
			if (runtime.GetRegisterValue(interpreter, "k", out, 0)) {
				value = out.c_str();
			}
			depth = runtime.GetInterpreterCallStackDepth(interpreter);
			threads = runtime.GetTotalScriptThreads();
		});
		server.join();
	};
	runtime.RunFrame(0);
	EXPECT_TRUE(held);
	EXPECT_EQ(value, "0");
	EXPECT_EQ(depth, 1);
	EXPECT_EQ(threads, 3);
}

} // namespace
