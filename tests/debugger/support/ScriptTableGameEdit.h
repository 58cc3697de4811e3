#ifndef NORV_TESTS_DEBUGGER_SUPPORT_SCRIPTTABLEGAMEEDIT_H
#define NORV_TESTS_DEBUGGER_SUPPORT_SCRIPTTABLEGAMEEDIT_H

// The game module as the script-debugger server sees it: statements from a table (the
// statement index is the row), code lines from a set, a call stack of a chosen depth, two
// script threads, and a log of the calls the server makes. Called from the server thread and
// the test's game thread at once.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/GameInterface.h"
#include "zxlib/BitMsg.h"
#include "zxlib/Str.h"

class zxScriptTableGameEdit : public zxGameEditNone {
public:
	struct Statement {
		std::string file;
		int line;
		bool returns; // leaves the running function
	};

	std::vector<Statement> statements;
	std::set<std::pair<std::string, int>> codeLines;
	std::map<std::string, std::string> registers;
	int callStackDepth = 0;
	bool stepReached = true; // CheckForBreakPointHit's answer

	// Stand-ins for the module's functions: index i of the call stack is functions[i + 1].
	function_t *Function(int index) const {
		return reinterpret_cast<function_t *>(const_cast<char *>(&functionCells[index + 1]));
	}

	std::vector<std::string> Calls() {
		std::lock_guard<std::mutex> lock(mutex);
		return calls;
	}
	void ClearCalls() {
		std::lock_guard<std::mutex> lock(mutex);
		calls.clear();
	}
	bool Called(const std::string &call) {
		std::lock_guard<std::mutex> lock(mutex);
		for (const std::string &c : calls) {
			if (c == call) {
				return true;
			}
		}
		return false;
	}

	bool IsLineCode(const char *filename, int linenumber) override {
		Log(std::string("IsLineCode ") + filename + " " + std::to_string(linenumber));
		return codeLines.count({ filename, linenumber }) != 0;
	}
	const char *GetFilenameForStatement(zxProgram *, int index) override {
		return Valid(index) ? statements[static_cast<size_t>(index)].file.c_str() : nullptr;
	}
	int GetLineNumberForStatement(zxProgram *, int index) override {
		return Valid(index) ? statements[static_cast<size_t>(index)].line : 0;
	}
	bool ReturnedFromFunction(const zxProgram *, const zxInterpreter *, int index) override {
		return Valid(index) && statements[static_cast<size_t>(index)].returns;
	}
	bool CheckForBreakPointHit(const zxInterpreter *, const function_t *function1, const function_t *function2,
							   int depth) override {
		Log("CheckForBreakPointHit " + Name(function1) + " " + Name(function2) + " " + std::to_string(depth));
		return stepReached;
	}
	bool GetRegisterValue(const zxInterpreter *interpreter, const char *name, zxStr &out, int scopeDepth) override {
		Log(std::string("GetRegisterValue ") + Interp(interpreter) + " " + name + " " + std::to_string(scopeDepth));
		const auto it = registers.find(name);
		if (it == registers.end()) {
			return false;
		}
		out = it->second.c_str();
		return true;
	}
	int GetInterpreterCallStackDepth(const zxInterpreter *interpreter) override {
		Log(std::string("GetInterpreterCallStackDepth ") + Interp(interpreter));
		return interpreter == nullptr ? 0 : callStackDepth;
	}
	const function_t *GetInterpreterCallStackFunction(const zxInterpreter *interpreter, int stackDepth) override {
		Log(std::string("GetInterpreterCallStackFunction ") + Interp(interpreter) + " " + std::to_string(stackDepth));
		return interpreter == nullptr ? nullptr : Function(stackDepth);
	}
	int GetTotalScriptThreads() override { return 2; }
	const zxThread *GetThreadByIndex(int index) override {
		return reinterpret_cast<const zxThread *>(&functionCells[index]);
	}
	// Thread index, then whether an interpreter came.
	void MSG_WriteThreadInfo(zxBitMsg *msg, const zxThread *thread, const zxInterpreter *interpreter) override {
		msg->WriteByte(static_cast<int>(reinterpret_cast<const char *>(thread) - functionCells));
		msg->WriteByte(interpreter != nullptr ? 1 : 0);
	}
	// Whether an interpreter came, then the statement index.
	void MSG_WriteInterpreterInfo(zxBitMsg *msg, const zxInterpreter *interpreter, const zxProgram *,
								  int instructionPointer) override {
		msg->WriteByte(interpreter != nullptr ? 1 : 0);
		msg->WriteInt(instructionPointer);
	}
	void MSG_WriteScriptList(zxBitMsg *msg) override {
		msg->WriteShort(1);
		msg->WriteString("script/a.script");
	}

private:
	bool Valid(int index) const { return index >= 0 && static_cast<size_t>(index) < statements.size(); }
	std::string Name(const function_t *f) const {
		if (f == nullptr) {
			return "none";
		}
		return "f" + std::to_string(reinterpret_cast<const char *>(f) - functionCells - 1);
	}
	static const char *Interp(const zxInterpreter *interpreter) { return interpreter == nullptr ? "null" : "interp"; }
	void Log(const std::string &call) {
		std::lock_guard<std::mutex> lock(mutex);
		calls.push_back(call);
	}

	char functionCells[16] = {};
	std::mutex mutex;
	std::vector<std::string> calls;
};

#endif
