#ifndef NORV_TESTS_GAME_SUPPORT_SCRIPTHOST_H
#define NORV_TESTS_GAME_SUPPORT_SCRIPTHOST_H

// The host of the script interpreter's tests: it records the statements announced, and
// onCheck runs inside the announcement, where the debugger would hold the game.

#include <functional>
#include <vector>

#include "tests/support/TestHost.h"

class ScriptHost : public zxTestCommon {
public:
	struct check_t {
		zxInterpreter *interpreter;
		zxProgram *program;
		int ip;
	};
	void DebuggerCheckBreakpoint(zxInterpreter *interpreter, zxProgram *program, int ip) override {
		checks.push_back({ interpreter, program, ip });
		if (onCheck) {
			onCheck(interpreter, program, ip);
		}
	}
	std::vector<check_t> checks;
	std::function<void(zxInterpreter *, zxProgram *, int)> onCheck;
};

#endif
