#ifndef NORV_GAME_SCRIPT_SCRIPT_H
#define NORV_GAME_SCRIPT_SCRIPT_H

// The game's small script language and its interpreter. One statement a line:
//
//   // a comment, to the end of the line (after a statement too)
//   var score = 0                 a global, at the top level: set when the file loads
//   function main()               a function; its parameters and its vars are its locals
//       var i = 0
//       while i < 3               its lines run up to its end while the value holds
//           i = i + 1
//           score = add(score, i) a call stands alone, or alone right of "=" (or "var x =")
//           wait 0.5              the thread sleeps for seconds of game time (0: a frame)
//       end
//       if score >= 6
//           print "score " + score    through common->Printf, with a line feed
//       else
//           thread other()        a new thread; it starts in the same frame
//       end
//   end                           returns (0 to a caller's "=")
//   function add(a, b)
//       return a + b
//   end
//
// Values are numbers (double) and strings ("..." with \" \\ \n). + joins when either side is
// a string; - * / % < <= > >= take numbers; == != compare type and value; unary - and !. An
// if or while holds for a non-zero number or a non-empty string. Names are resolved when
// the file loads, locals before globals; a function may be called above its definition.
//
// Statements: var (in a function), assignment, call, if, else (its jump over the else part),
// while, the end of a while (its jump back) and of a function (its return), return, print,
// wait and thread; a function's header and an if's end are none. A statement's index in its
// zxProgram is the instruction pointer; before each statement runs, the interpreter calls
// common->DebuggerCheckBreakpoint without holding the runtime's lock.
//
// Errors: a file that does not parse loads nothing ("file:line: message"). An error while
// running (division by zero, a number expected, calls deeper than MAX_CALL_DEPTH, a string
// longer than MAX_STRING_LENGTH, more than MAX_THREADS threads) stops its thread with a
// warning naming file and line, as does a thread that runs MAX_FRAME_STATEMENTS statements
// in one frame without a wait.
//
// What the debugger reads: call-stack index 0 is a thread's first function, its depth the
// number of frames above that, -1 the running frame; a scope depth counts frames down from
// the running one (0). The replies, in zxBitMsg fields:
//   script list:       short count; per loaded file its name (string)
//   call-stack frame:  function name (string), file (string), line (int)
//   interpreter info:  short frame count; the frames from the running one down (the
//                      outermost left out when the reply would overflow)
//   thread info:       name (string), number (int), byte of flags: 1 the interpreter's
//                      thread, 2 waiting, 4 ended, 8 done with the frame
// Empty strings and zeros stand for what is no longer there.

#include <mutex>
#include <string>
#include <vector>

#include "zxlib/Str.h"
#include "zxlib/containers/StrList.h"

class zxBitMsg;

const int MAX_CALL_DEPTH = 64;
// Bounds on what a script costs a frame, whatever it does: a string is copied by each
// statement that reads it.
const int MAX_STRING_LENGTH = 4096;
// A debugger reply lists every thread; at this many they fit its message whatever their names.
const int MAX_THREADS = 64;
const int MAX_NAME_LENGTH = 64;
const int MAX_FRAME_STATEMENTS = 10000;

struct zxScriptValue {
	bool isString = false;
	double number = 0.0;
	std::string text;

	static zxScriptValue Number(double n) {
		zxScriptValue v;
		v.number = n;
		return v;
	}
	// Numbers as integers where they are whole.
	std::string ToString() const;
	bool IsTrue() const { return isString ? !text.empty() : number != 0.0; }
};

struct function_t {
	std::string name;
	int line = 0;
	int firstStatement = 0;
	int numParms = 0;
	// Parameters first.
	std::vector<std::string> locals;
};

// One frame of a call stack.
struct prstack_t {
	const function_t *function = nullptr;
	// The caller's call statement; -1 in a thread's first frame.
	int callStatement = -1;
	int localsBase = 0;
};

// A compiled file; read-only once compiled.
class zxProgram {
public:
	// False with "file:line: message" in error and nothing kept.
	bool Compile(const char *fileName, const char *text, int length, std::string &error);

	const char *FileName() const { return fileName.c_str(); }
	int NumStatements() const { return static_cast<int>(statements.size()); }
	// 0 for an index the program lacks.
	int StatementLine(int index) const;
	bool IsLineCode(int line) const;
	// Whether the statement returns from its function.
	bool IsReturn(int index) const;
	const function_t *FindFunction(const char *name) const;

	// [SECTION] The compiled form, for the interpreter
	enum op_t : unsigned char {
		OP_SET,
		OP_CALL,
		OP_JUMP_FALSE,
		OP_JUMP,
		OP_RETURN,
		OP_PRINT,
		OP_WAIT,
		OP_THREAD
	};
	enum code_t : unsigned char {
		C_CONST,
		C_LOCAL,
		C_GLOBAL,
		C_NEG,
		C_NOT,
		C_ADD,
		C_SUB,
		C_MUL,
		C_DIV,
		C_MOD,
		C_LT,
		C_LE,
		C_GT,
		C_GE,
		C_EQ,
		C_NE
	};
	struct code {
		code_t op;
		int arg;
	};
	// An expression: codes [begin, end) in postfix order; empty where there is none.
	struct expr {
		int begin = 0;
		int end = 0;
	};
	// A variable written; index -1 for none.
	struct varRef {
		bool global = false;
		int index = -1;
	};
	struct statement {
		op_t op = OP_SET;
		int line = 0;
		// Jump target, or the called function.
		int target = 0;
		varRef dest;
		expr value;
		int firstArg = 0;
		int numArgs = 0;
	};
	std::vector<statement> statements;
	std::vector<code> codes;
	std::vector<expr> args;
	std::vector<zxScriptValue> constants;
	std::vector<function_t> functions;
	std::vector<std::string> globalNames;
	std::vector<zxScriptValue> globalValues;

private:
	friend class zxScriptParser;
	std::string fileName;
	std::vector<bool> codeLines;
};

// An expression over locals (null outside a function) and globals; false with the error.
bool Script_Evaluate(const zxProgram &program, const zxProgram::expr &e, const zxScriptValue *locals,
					 const zxScriptValue *globals, std::vector<zxScriptValue> &stack, zxScriptValue &out,
					 const char *&error);

// The state of one thread's calls.
class zxInterpreter {
public:
	int Depth() const { return stack.empty() ? 0 : static_cast<int>(stack.size()) - 1; }
	// Call-stack index (-1 the running frame); null out of range.
	const prstack_t *Frame(int index) const;

	std::vector<prstack_t> stack;
	std::vector<zxScriptValue> locals;
	// The statement that runs next.
	int ip = 0;
	std::vector<zxScriptValue> values;
};

class zxThread {
public:
	enum state_t {
		RUNNING,
		WAITING,
		ENDED
	};

	std::string name;
	int num = 0;
	state_t state = RUNNING;
	long long wakeTime = 0;
	// Done with the current frame: waited, ended, or stopped.
	bool doneProcessing = false;
	zxInterpreter interpreter;
};

// A program's threads over its globals, guarded by one lock: the debugger reads the scripts
// from its own thread while they run. Usable without the game module: Load, StartThread,
// then RunThread or RunFrame. Every public operation takes the lock itself; the
// lock is never held while calling out (prints, warnings, the debugger's check).
class zxScriptRuntime {
public:
	zxScriptRuntime();
	~zxScriptRuntime();

	// Compiles the file in place of what was loaded; false, with the error, keeps nothing.
	bool Load(const char *fileName, const char *text, int length, std::string &error);
	// Frees the threads and the program.
	void Clear();
	bool IsLoaded();
	// A thread at the first line of a function without parameters; null without one.
	zxThread *StartThread(const char *function);
	// Runs each thread whose time has come until it waits or ends, threads started on the way
	// too, then frees the ended ones.
	void RunFrame(int timeMs);
	// Runs a thread (a waiting one wakes) until it waits or ends or maxStatements ran; the
	// count that ran. Ended threads stay until the next frame.
	int RunThread(zxThread *thread, int maxStatements);
	// The value of a global as text; false without one.
	bool GlobalText(const char *name, zxStr &out);

	// [SECTION] The debugger's view, each as its slot of the game's editing interface
	void GetLoadedScripts(zxStrList &result);
	bool IsLineCode(const char *filename, int linenumber);
	const char *GetFilenameForStatement(const zxProgram *program, int index);
	int GetLineNumberForStatement(const zxProgram *program, int index);
	bool CheckForBreakPointHit(const zxInterpreter *interpreter, const function_t *function1,
							   const function_t *function2, int depth);
	// True for a return from a thread's first function: the thread ends there, so a step has
	// no next line in it. Returns from deeper calls land on the caller's line.
	bool ReturnedFromFunction(const zxProgram *program, const zxInterpreter *interpreter, int index);
	// Strings come quoted.
	bool GetRegisterValue(const zxInterpreter *interpreter, const char *name, zxStr &out, int scopeDepth);
	const zxThread *GetThread(const zxInterpreter *interpreter);
	int GetInterpreterCallStackDepth(const zxInterpreter *interpreter);
	const function_t *GetInterpreterCallStackFunction(const zxInterpreter *interpreter, int stackDepth);
	// Valid while the thread lives.
	const char *ThreadGetName(const zxThread *thread);
	int ThreadGetNum(const zxThread *thread);
	bool ThreadIsDoneProcessing(const zxThread *thread);
	bool ThreadIsWaiting(const zxThread *thread);
	bool ThreadIsDying(const zxThread *thread);
	int GetTotalScriptThreads();
	const zxThread *GetThreadByIndex(int index);
	void MSG_WriteThreadInfo(zxBitMsg *msg, const zxThread *thread, const zxInterpreter *interpreter);
	void MSG_WriteCallstackFunc(zxBitMsg *msg, const prstack_t *stack, const zxProgram *program, int instructionPointer);
	void MSG_WriteInterpreterInfo(zxBitMsg *msg, const zxInterpreter *interpreter, const zxProgram *program,
								  int instructionPointer);
	void MSG_WriteScriptList(zxBitMsg *msg);

private:
	typedef std::unique_lock<std::mutex> lock_t;

	int Execute(zxThread &thread, int maxStatements, lock_t &lock);
	// Ends the thread with the warning "file:line: text" for the line at ip.
	void Stop(zxThread &thread, const std::string &text, lock_t &lock);
	zxThread *NewThread(const function_t &function, lock_t &lock);
	// Null for a pointer not of a live thread.
	zxThread *Live(const zxThread *thread) const;
	zxThread *Owner(const zxInterpreter *interpreter) const;
	bool HasProgram(const zxProgram *p) const { return p != nullptr && p == program; }
	void WriteFrame(zxBitMsg *msg, const prstack_t *frame, int statement) const;

	std::mutex mutex;
	zxProgram *program = nullptr;
	std::vector<zxScriptValue> globals;
	std::vector<zxThread *> threads;
	int nextThreadNum = 1;
	int time = 0;
};

#endif
