#ifndef NORV_TESTS_DEBUGGER_SUPPORT_DEBUGGERTEST_H
#define NORV_TESTS_DEBUGGER_SUPPORT_DEBUGGERTEST_H

// A running script-debugger server on loopback with the Python peer on its client port, over
// the game-edit double; a game thread of the test runs the double's statements through the
// server's check. Six statements of "script/a.script", lines 1 to 6, all code.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "tests/debugger/support/DebuggerPeer.h"
#include "tests/debugger/support/ScriptTableGameEdit.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tools/debugger/DebuggerServer.h"

inline std::string Hex(const std::string &bytes) {
	static const char digits[] = "0123456789abcdef";
	std::string out;
	for (unsigned char c : bytes) {
		out += digits[c >> 4];
		out += digits[c & 15];
	}
	return out;
}

// The double's script list as the peer prints it.
inline std::string ScriptList() {
	return "recv INSPECTSCRIPTS 0100" + Hex(std::string("script/a.script") + '\0');
}

class zxDebuggerTest : public zxFrameworkTest {
protected:
	void SetUp() override {
		zxFrameworkTest::SetUp();
		savedEdit = gameEdit;
		gameEdit = &edit;
		com_editors = 0;
		cvarSystem->SetCVarString("com_dbgClientAdr", "localhost");
		cvarSystem->SetCVarBool("com_dbgAllowExec", false);
		cvarSystem->SetCVarString("com_dbgToken", "");
		for (int line = 1; line <= 6; line++) {
			edit.statements.push_back({ "script/a.script", line, false });
			edit.codeLines.insert({ "script/a.script", line });
		}
		ASSERT_TRUE(peer.Start());
		ASSERT_TRUE(DebuggerServerInit());
		ASSERT_EQ(peer.Next(), "recv CONNECT");
	}

	void TearDown() override {
		FinishGame();
		DebuggerServerShutdown();
		peer.Stop();
		gameEdit = savedEdit;
		com_editors = 0;
		zxFrameworkTest::TearDown();
	}

	void Connect() {
		peer.Send("CONNECT");
		ASSERT_EQ(peer.Next(), "recv CONNECTED");
		ASSERT_EQ(peer.Next(), ScriptList());
		Sync();
	}

	// Returns once the server has handled everything sent before.
	void Sync() {
		peer.Send("INSPECTSCRIPTS");
		ASSERT_EQ(peer.Next(), ScriptList());
	}

	// The script list, then the suspension on this line of "script/a.script".
	void ExpectListedBreak(int line) {
		EXPECT_EQ(peer.Next(), ScriptList());
		EXPECT_EQ(peer.Next(), "recv BREAK " + std::to_string(line) + " script/a.script");
	}

	void ResumeGame() {
		peer.Send("RESUME");
		EXPECT_EQ(peer.Next(), "recv RESUMED");
	}

	// The statements of these rows, one after another on the game thread.
	void RunGame(const std::vector<int> &rows) {
		FinishGame();
		ran = 0;
		total = static_cast<int>(rows.size());
		game = std::thread([this, rows]() {
			for (int row : rows) {
				DebuggerServerCheckBreakpoint(Interpreter(), nullptr, row);
				ran++;
			}
		});
	}

	// Resumes the game thread as often as it stops until it has run everything.
	void FinishGame() {
		if (!game.joinable()) {
			return;
		}
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (ran < total && std::chrono::steady_clock::now() < end) {
			if (gDebuggerServer != nullptr && gDebuggerServer->GameSuspended()) {
				peer.Send("RESUME");
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		game.join();
	}

	// Waits for the game thread to finish by itself.
	bool GameFinished() {
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (ran < total && std::chrono::steady_clock::now() < end) {
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return ran == total;
	}

	static zxInterpreter *Interpreter() {
		static int cell;
		return reinterpret_cast<zxInterpreter *>(&cell);
	}

	zxScriptTableGameEdit edit;
	zxDebuggerPeer peer;
	zxGameEdit *savedEdit = nullptr;
	std::thread game;
	std::atomic<int> ran{ 0 };
	std::atomic<int> total{ 0 };
};

#endif
