// The script debugger's slots of the game's editing interface, answered by the running
// map's scripts. The runtime guards itself: the debugger calls some of these from its own
// thread while the scripts run.

#include "game/GameLocal.h"

// Passes the debugger's questions on to the running map's script runtime, which holds all the
// state; nothing is kept here. Each method fetches the runtime afresh through Game_Scripts, which
// gives null until zxGameLocal::Init has stored the game object. With a runtime, the arguments go
// through unchanged and its answer comes back as it is; without one, the answer is false, 0 or
// null, and a list, string or message to be filled is left untouched. Game_Scripts tests for the
// game object, not for a loaded map, so questions asked between maps still reach the runtime.
void zxGameEditLocal::GetLoadedScripts(zxStrList &result) {
	zxScriptRuntime *scripts = Game_Scripts();
	if (scripts != nullptr) {
		scripts->GetLoadedScripts(result);
	}
}

bool zxGameEditLocal::IsLineCode(const char *filename, int linenumber) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->IsLineCode(filename, linenumber) : false;
}

// Null is the answer without a runtime, so the caller has to test it before using it as a string.
const char *zxGameEditLocal::GetFilenameForStatement(zxProgram *program, int index) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->GetFilenameForStatement(program, index) : nullptr;
}

int zxGameEditLocal::GetLineNumberForStatement(zxProgram *program, int index) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->GetLineNumberForStatement(program, index) : 0;
}

bool zxGameEditLocal::CheckForBreakPointHit(const zxInterpreter *interpreter, const function_t *function1,
											const function_t *function2, int depth) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->CheckForBreakPointHit(interpreter, function1, function2, depth) : false;
}

bool zxGameEditLocal::ReturnedFromFunction(const zxProgram *program, const zxInterpreter *interpreter, int index) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->ReturnedFromFunction(program, interpreter, index) : false;
}

// Without a runtime, out keeps what the caller had in it; the false return is what tells this
// apart from a value that was read.
bool zxGameEditLocal::GetRegisterValue(const zxInterpreter *interpreter, const char *name, zxStr &out,
									   int scopeDepth) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->GetRegisterValue(interpreter, name, out, scopeDepth) : false;
}

const zxThread *zxGameEditLocal::GetThread(const zxInterpreter *interpreter) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->GetThread(interpreter) : nullptr;
}

// Depth 0 without a runtime fits the null of GetInterpreterCallStackFunction: a loop over the
// depth then asks for no function.
int zxGameEditLocal::GetInterpreterCallStackDepth(const zxInterpreter *interpreter) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->GetInterpreterCallStackDepth(interpreter) : 0;
}

const function_t *zxGameEditLocal::GetInterpreterCallStackFunction(const zxInterpreter *interpreter, int stackDepth) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->GetInterpreterCallStackFunction(interpreter, stackDepth) : nullptr;
}

const char *zxGameEditLocal::ThreadGetName(const zxThread *thread) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->ThreadGetName(thread) : nullptr;
}

int zxGameEditLocal::ThreadGetNum(const zxThread *thread) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->ThreadGetNum(thread) : 0;
}

// False is also the answer without a runtime, here and in the two tests below, so three times
// false does not prove that the thread is running.
bool zxGameEditLocal::ThreadIsDoneProcessing(const zxThread *thread) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->ThreadIsDoneProcessing(thread) : false;
}

bool zxGameEditLocal::ThreadIsWaiting(const zxThread *thread) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->ThreadIsWaiting(thread) : false;
}

bool zxGameEditLocal::ThreadIsDying(const zxThread *thread) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->ThreadIsDying(thread) : false;
}

// The 0 without a runtime keeps a loop over the count from reaching GetThreadByIndex, which would
// give null.
int zxGameEditLocal::GetTotalScriptThreads() {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->GetTotalScriptThreads() : 0;
}

const zxThread *zxGameEditLocal::GetThreadByIndex(int index) {
	zxScriptRuntime *scripts = Game_Scripts();
	return scripts != nullptr ? scripts->GetThreadByIndex(index) : nullptr;
}

// Without a runtime nothing is appended, so msg stays as long as it was; the same holds for the
// three writers below.
void zxGameEditLocal::MSG_WriteThreadInfo(zxBitMsg *msg, const zxThread *thread, const zxInterpreter *interpreter) {
	zxScriptRuntime *scripts = Game_Scripts();
	if (scripts != nullptr) {
		scripts->MSG_WriteThreadInfo(msg, thread, interpreter);
	}
}

void zxGameEditLocal::MSG_WriteCallstackFunc(zxBitMsg *msg, const prstack_t *stack, const zxProgram *program,
											 int instructionPointer) {
	zxScriptRuntime *scripts = Game_Scripts();
	if (scripts != nullptr) {
		scripts->MSG_WriteCallstackFunc(msg, stack, program, instructionPointer);
	}
}

void zxGameEditLocal::MSG_WriteInterpreterInfo(zxBitMsg *msg, const zxInterpreter *interpreter, const zxProgram *program,
											   int instructionPointer) {
	zxScriptRuntime *scripts = Game_Scripts();
	if (scripts != nullptr) {
		scripts->MSG_WriteInterpreterInfo(msg, interpreter, program, instructionPointer);
	}
}

void zxGameEditLocal::MSG_WriteScriptList(zxBitMsg *msg) {
	zxScriptRuntime *scripts = Game_Scripts();
	if (scripts != nullptr) {
		scripts->MSG_WriteScriptList(msg);
	}
}
