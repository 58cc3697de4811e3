// The script interpreter: threads of a program run a statement at a time, and what the
// debugger reads of them.

#include "game/script/Script.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "zxlib/BitMsg.h"

// A wait longer than this (about eleven days) is cut to it; the wake time stays an int.
static const double MAX_WAIT_MSEC = 1e9;
// The longest file name a debugger reply carries.
static const int MAX_REPLY_FILENAME = 256;

// [SECTION] Expressions

static const std::string STRING_TOO_LONG = "a string longer than " + std::to_string(MAX_STRING_LENGTH) + " characters";

// Sets the error and returns false when either operand is a string; strings are not converted to
// numbers.
static bool Numbers(const zxScriptValue &a, const zxScriptValue &b, const char *&error) {
	if (a.isString || b.isString) {
		error = "a number is wanted";
		return false;
	}
	return true;
}

// Runs one postfix range on a value stack: "1 + 2 * 3" pushes 1, 2 and 3, multiplies to leave 1
// and 6, then adds to 7. The parser emits complete expressions, so operands are present and one
// value remains. The caller lends the stack to reuse its memory. On failure, error points at text
// that outlives the call, and out is left unset.
bool Script_Evaluate(const zxProgram &program, const zxProgram::expr &e, const zxScriptValue *locals,
					 const zxScriptValue *globals, std::vector<zxScriptValue> &stack, zxScriptValue &out,
					 const char *&error) {
	// An empty range stands for no expression, as with a bare 'return' or a 'var' without a value,
	// and gives a default value.
	if (e.begin == e.end) {
		out = zxScriptValue();
		return true;
	}
	stack.clear();
	const zxProgram::code *codes = program.codes.data();
	for (int i = e.begin; i < e.end; i++) {
		const zxProgram::code &c = codes[i];
		switch (c.op) {
		case zxProgram::C_CONST: stack.push_back(program.constants[static_cast<size_t>(c.arg)]); continue;
		case zxProgram::C_LOCAL: stack.push_back(locals[c.arg]); continue;
		case zxProgram::C_GLOBAL: stack.push_back(globals[c.arg]); continue;
		case zxProgram::C_NEG:
			if (stack.back().isString) {
				error = "a number is wanted";
				return false;
			}
			stack.back().number = -stack.back().number;
			continue;
		// Unlike negation, this takes strings too, through IsTrue, and the result is the number 0
		// or 1.
		case zxProgram::C_NOT: stack.back() = zxScriptValue::Number(stack.back().IsTrue() ? 0.0 : 1.0); continue;
		default: break;
		}
		// The right operand is on top. The left one stays on the stack and is overwritten with the
		// result, so nothing may be pushed while a is in use.
		zxScriptValue b = std::move(stack.back());
		stack.pop_back();
		zxScriptValue &a = stack.back();
		switch (c.op) {
		case zxProgram::C_ADD:
			// One string is enough to join both sides as text. Since sums group to the left, 1 + 2
			// + "x" gives "3x" while "x" + 1 + 2 gives "x12".
			if (a.isString || b.isString) {
				std::string joined = a.ToString();
				joined += b.ToString();
				// Checked on every join, so a loop that keeps doubling a string ends in an error
				// instead of using up memory.
				if (joined.size() > static_cast<size_t>(MAX_STRING_LENGTH)) {
					// The caller keeps only the pointer, which is why this text lives in a static
					// string rather than in a local one.
					error = STRING_TOO_LONG.c_str();
					return false;
				}
				a.isString = true;
				a.text = std::move(joined);
			} else {
				a.number += b.number;
			}
			break;
		case zxProgram::C_EQ:
		case zxProgram::C_NE: {
			// Values of different kinds are unequal rather than an error: 1 == "1" gives 0 and 1
			// != "1" gives 1.
			const bool same = a.isString == b.isString && (a.isString ? a.text == b.text : a.number == b.number);
			a = zxScriptValue::Number(same == (c.op == zxProgram::C_EQ) ? 1.0 : 0.0);
			break;
		}
		default:
			if (!Numbers(a, b, error)) {
				return false;
			}
			switch (c.op) {
			case zxProgram::C_SUB: a.number -= b.number; break;
			case zxProgram::C_MUL: a.number *= b.number; break;
			case zxProgram::C_DIV:
			case zxProgram::C_MOD:
				// Covers the remainder too. fmod keeps the sign of the left operand, so -7 % 3
				// gives -1.
				if (b.number == 0.0) {
					error = "division by zero";
					return false;
				}
				a.number = c.op == zxProgram::C_DIV ? a.number / b.number : std::fmod(a.number, b.number);
				break;
			case zxProgram::C_LT: a.number = a.number < b.number ? 1.0 : 0.0; break;
			case zxProgram::C_LE: a.number = a.number <= b.number ? 1.0 : 0.0; break;
			case zxProgram::C_GT: a.number = a.number > b.number ? 1.0 : 0.0; break;
			case zxProgram::C_GE: a.number = a.number >= b.number ? 1.0 : 0.0; break;
			default: break;
			}
		}
	}
	out = std::move(stack.back());
	return true;
}

// A value as the debugger shows it: strings quoted.
static zxStr Shown(const zxScriptValue &v) {
	return v.isString ? zxStr(("\"" + v.text + "\"").c_str()) : zxStr(v.ToString().c_str());
}

// Index 0 is the outermost call and -1 asks for the running one. An empty stack gives null for
// both. The pointer goes stale when a later call or return changes the stack.
const prstack_t *zxInterpreter::Frame(int index) const {
	if (index == -1) {
		index = static_cast<int>(stack.size()) - 1;
	}
	return index >= 0 && index < static_cast<int>(stack.size()) ? &stack[static_cast<size_t>(index)] : nullptr;
}

// [SECTION] Loading and threads

zxScriptRuntime::zxScriptRuntime() {}

zxScriptRuntime::~zxScriptRuntime() {
	Clear();
}

// Compiles before taking the lock, so the debugger's queries are not held up meanwhile. The old
// program and its threads go in either case: after a failed load nothing is loaded.
bool zxScriptRuntime::Load(const char *fileName, const char *text, int length, std::string &error) {
	zxProgram *compiled = new zxProgram;
	const bool ok = compiled->Compile(fileName, text, length, error);
	Clear();
	if (!ok) {
		delete compiled;
		return false;
	}
	// Clear locks the mutex for itself, so the lock is taken here only after it has returned.
	lock_t lock(mutex);
	program = compiled;
	// Scripts change this copy, and the program keeps the starting values.
	globals = program->globalValues;
	return true;
}

// Threads, program and globals go under one lock, so a query never sees threads without their
// program. Frames point at functions inside the program and must not outlive it.
void zxScriptRuntime::Clear() {
	lock_t lock(mutex);
	for (zxThread *t : threads) {
		delete t;
	}
	threads.clear();
	delete program;
	program = nullptr;
	globals.clear();
	nextThreadNum = 1;
}

bool zxScriptRuntime::IsLoaded() {
	lock_t lock(mutex);
	return program != nullptr;
}

// The lock parameter is unused except to show that the caller holds the mutex. Returns null when
// the list is full; ended threads count towards the limit until RunFrame removes them.
zxThread *zxScriptRuntime::NewThread(const function_t &function, lock_t &) {
	if (static_cast<int>(threads.size()) >= MAX_THREADS) {
		return nullptr;
	}
	zxThread *t = new zxThread;
	t->name = function.name;
	t->num = nextThreadNum++;
	// The bottom frame has no calling statement, hence -1, and its locals start at 0. A caller
	// with arguments stores them after this returns.
	t->interpreter.stack.push_back({ &function, -1, 0 });
	t->interpreter.locals.resize(function.locals.size());
	t->interpreter.ip = function.firstStatement;
	threads.push_back(t);
	return t;
}

// Only a function without parameters can be started from outside, as there is no way to pass
// arguments here. Nothing runs yet; RunFrame or RunThread does that.
zxThread *zxScriptRuntime::StartThread(const char *function) {
	lock_t lock(mutex);
	const function_t *f = program != nullptr && function != nullptr ? program->FindFunction(function) : nullptr;
	return f != nullptr && f->numParms == 0 ? NewThread(*f, lock) : nullptr;
}

// Ends a thread with a warning. The line comes from ip, so Execute must call this before it moves
// ip on. The thread object stays in the list until RunFrame sweeps it.
void zxScriptRuntime::Stop(zxThread &thread, const std::string &text, lock_t &lock) {
	thread.state = zxThread::ENDED;
	thread.doneProcessing = true;
	const std::string message = std::string(program->FileName()) + ":" +
								std::to_string(program->StatementLine(thread.interpreter.ip)) + ": thread '" +
								thread.name + "': " + text;
	// The message is complete by now, so the mutex can be released for the call out and taken
	// again before Execute continues.
	lock.unlock();
	common->Warning("%s", message.c_str());
	lock.lock();
}

// Gives each thread that is due its turn, then removes those that have ended. timeMs becomes the
// clock that waits are measured against.
void zxScriptRuntime::RunFrame(int timeMs) {
	lock_t lock(mutex);
	time = timeMs;
	for (zxThread *t : threads) {
		t->doneProcessing = false;
	}
	// Threads started on the way are appended and run in this frame too.
	for (size_t i = 0; i < threads.size(); i++) {
		// The list is indexed afresh on each pass because a 'thread' statement may grow it and
		// move its storage.
		zxThread *t = threads[i];
		if (t->state == zxThread::WAITING && time >= t->wakeTime) {
			t->state = zxThread::RUNNING;
		}
		if (t->state == zxThread::RUNNING) {
			Execute(*t, MAX_FRAME_STATEMENTS, lock);
			// A wait, a return from the outermost function or an error changes the state, so a
			// thread still running here has used up its allowance.
			if (t->state == zxThread::RUNNING) {
				Stop(*t, "ran " + std::to_string(MAX_FRAME_STATEMENTS) + " statements in one frame without a wait; stopped",
					 lock);
			}
		}
		t->doneProcessing = true;
	}
	// Closes the gaps in place and keeps the threads in order. Pointers the debugger holds to
	// deleted threads are stale from here on, which is why its queries go through Live or Owner.
	size_t kept = 0;
	for (zxThread *t : threads) {
		if (t->state == zxThread::ENDED) {
			delete t;
		} else {
			threads[kept++] = t;
		}
	}
	threads.resize(kept);
}

// Runs one thread outside the frame loop and returns how many statements it ran. A waiting thread
// is woken whatever its wake time. One that uses up maxStatements is not stopped but continues
// from the same place next time.
int zxScriptRuntime::RunThread(zxThread *thread, int maxStatements) {
	lock_t lock(mutex);
	zxThread *t = Live(thread);
	if (t == nullptr || t->state == zxThread::ENDED) {
		return 0;
	}
	t->state = zxThread::RUNNING;
	t->doneProcessing = false;
	const int ran = Execute(*t, maxStatements, lock);
	t->doneProcessing = t->state != zxThread::RUNNING;
	return ran;
}

bool zxScriptRuntime::GlobalText(const char *name, zxStr &out) {
	lock_t lock(mutex);
	// globals runs parallel to globalNames, so one index serves both.
	for (size_t i = 0; program != nullptr && name != nullptr && i < program->globalNames.size(); i++) {
		if (program->globalNames[i] == name) {
			out = Shown(globals[i]);
			return true;
		}
	}
	return false;
}

// [SECTION] Statements

int zxScriptRuntime::Execute(zxThread &thread, int maxStatements, lock_t &lock) {
	// Runs statements until the thread waits, ends or has used its allowance, and returns the
	// number run. The caller holds the lock, which is released around each call to common and held
	// again on return.
	zxInterpreter &in = thread.interpreter;
	zxProgram *p = program;
	std::vector<zxScriptValue> argv;
	zxScriptValue value;
	const char *error = nullptr;
	int ran = 0;
	while (thread.state == zxThread::RUNNING && ran < maxStatements) {
		// The debugger may hold the game here and read the scripts meanwhile.
		lock.unlock();
		// Asked before the statement at ip runs, so a stop on a line shows the values from before
		// it.
		common->DebuggerCheckBreakpoint(&in, p, in.ip);
		lock.lock();
		ran++;
		const zxProgram::statement &s = p->statements[static_cast<size_t>(in.ip)];
		// Worked out again for each statement, since a call or a return changes the frame and may
		// move the storage of in.locals.
		zxScriptValue *locals = in.locals.data() + in.stack.back().localsBase;
		switch (s.op) {
		case zxProgram::OP_SET:
			if (!Script_Evaluate(*p, s.value, locals, globals.data(), in.values, value, error)) {
				Stop(thread, error, lock);
				break;
			}
			(s.dest.global ? globals[static_cast<size_t>(s.dest.index)] : locals[s.dest.index]) = std::move(value);
			// ip moves only after the statement has succeeded; on an error it still points at the
			// line that Stop reports.
			in.ip++;
			break;
		case zxProgram::OP_JUMP_FALSE:
			if (!Script_Evaluate(*p, s.value, locals, globals.data(), in.values, value, error)) {
				Stop(thread, error, lock);
				break;
			}
			in.ip = value.IsTrue() ? in.ip + 1 : s.target;
			break;
		case zxProgram::OP_JUMP: in.ip = s.target; break;
		case zxProgram::OP_PRINT: {
			if (!Script_Evaluate(*p, s.value, locals, globals.data(), in.values, value, error)) {
				Stop(thread, error, lock);
				break;
			}
			// ip and the text are settled before the lock is released, so a reader meanwhile finds
			// the thread already at its next statement.
			in.ip++;
			const std::string text = value.ToString();
			lock.unlock();
			common->Printf("%s\n", text.c_str());
			lock.lock();
			break;
		}
		case zxProgram::OP_WAIT: {
			if (!Script_Evaluate(*p, s.value, locals, globals.data(), in.values, value, error)) {
				Stop(thread, error, lock);
				break;
			}
			if (value.isString) {
				Stop(thread, "a number is wanted", lock);
				break;
			}
			const double msec = value.number * 1000.0;
			// Zero, a negative number and NaN all fail the test and wait until the next frame.
			// "wait 1.5" at time 2000 sets the wake time to 3500.
			thread.wakeTime = time + static_cast<long long>(msec > 0.0 ? std::fmin(msec, MAX_WAIT_MSEC) : 0.0);
			thread.state = zxThread::WAITING;
			in.ip++;
			break;
		}
		case zxProgram::OP_CALL:
		case zxProgram::OP_THREAD: {
			// Arguments are gathered here first. They read the caller's locals, and growing
			// in.locals for the callee could move those away.
			argv.resize(static_cast<size_t>(s.numArgs));
			bool ok = true;
			for (int a = 0; a < s.numArgs && ok; a++) {
				ok = Script_Evaluate(*p, p->args[static_cast<size_t>(s.firstArg + a)], locals, globals.data(), in.values,
									 argv[static_cast<size_t>(a)], error);
			}
			if (!ok) {
				Stop(thread, error, lock);
				break;
			}
			const function_t &f = p->functions[static_cast<size_t>(s.target)];
			if (s.op == zxProgram::OP_THREAD) {
				zxThread *started = NewThread(f, lock);
				// The thread that asked for one too many is the one stopped; those already running
				// go on.
				if (started == nullptr) {
					Stop(thread, "more than " + std::to_string(MAX_THREADS) + " threads", lock);
					break;
				}
				for (int a = 0; a < s.numArgs; a++) {
					// Parse has matched the argument count to the parameters, and parameters are
					// the first locals, so the slots exist.
					started->interpreter.locals[static_cast<size_t>(a)] = std::move(argv[static_cast<size_t>(a)]);
				}
				in.ip++;
				break;
			}
			if (static_cast<int>(in.stack.size()) >= MAX_CALL_DEPTH) {
				Stop(thread, "calls nested deeper than " + std::to_string(MAX_CALL_DEPTH), lock);
				break;
			}
			// The locals of all frames share one list, with the callee's placed after the
			// caller's. If the outermost function has 3 locals, its callee's base is 3 and the
			// callee's second local is at index 4.
			const int base = static_cast<int>(in.locals.size());
			// Keeps the call's own statement, which tells the return where to store its value and
			// where to go on.
			in.stack.push_back({ &f, in.ip, base });
			in.locals.resize(static_cast<size_t>(base) + f.locals.size());
			for (int a = 0; a < s.numArgs; a++) {
				in.locals[static_cast<size_t>(base + a)] = std::move(argv[static_cast<size_t>(a)]);
			}
			in.ip = f.firstStatement;
			break;
		}
		case zxProgram::OP_RETURN: {
			if (!Script_Evaluate(*p, s.value, locals, globals.data(), in.values, value, error)) {
				Stop(thread, error, lock);
				break;
			}
			// The value was evaluated while the frame's locals still existed. The frame is copied
			// because popping it destroys the original.
			const prstack_t frame = in.stack.back();
			in.stack.pop_back();
			in.locals.resize(static_cast<size_t>(frame.localsBase));
			// The outermost function has returned. The stack stays empty while the thread awaits
			// removal, so code that reads its last frame must test for that.
			if (in.stack.empty()) {
				thread.state = zxThread::ENDED;
				break;
			}
			const zxProgram::statement &call = p->statements[static_cast<size_t>(frame.callStatement)];
			// A call standing alone on its line has no destination, and its result is dropped. A
			// local destination is counted from the caller's base, as the callee's frame is
			// already gone.
			if (call.dest.index >= 0) {
				(call.dest.global ? globals[static_cast<size_t>(call.dest.index)]
								  : in.locals[static_cast<size_t>(in.stack.back().localsBase + call.dest.index)]) =
					std::move(value);
			}
			in.ip = frame.callStatement + 1;
			break;
		}
		}
	}
	return ran;
}

// [SECTION] The debugger's view

zxThread *zxScriptRuntime::Live(const zxThread *thread) const {
	// The debugger may hold a pointer to a thread deleted since. It is compared with the list and
	// not dereferenced, so an unknown one gives null.
	for (zxThread *t : threads) {
		if (t == thread) {
			return t;
		}
	}
	return nullptr;
}

// Finds the thread by the address of its interpreter, again without reading through the pointer.
// The mutex must be held, as for Live.
zxThread *zxScriptRuntime::Owner(const zxInterpreter *interpreter) const {
	for (zxThread *t : threads) {
		if (&t->interpreter == interpreter) {
			return t;
		}
	}
	return nullptr;
}

void zxScriptRuntime::GetLoadedScripts(zxStrList &result) {
	lock_t lock(mutex);
	if (program != nullptr) {
		result.Append(program->FileName());
	}
}

bool zxScriptRuntime::IsLineCode(const char *filename, int linenumber) {
	lock_t lock(mutex);
	return program != nullptr && filename != nullptr && zxStr::IcmpPath(filename, program->FileName()) == 0 &&
		   program->IsLineCode(linenumber);
}

// Null tells the debugger that the statement is not one of the loaded program's.
const char *zxScriptRuntime::GetFilenameForStatement(const zxProgram *p, int index) {
	lock_t lock(mutex);
	return HasProgram(p) && index >= 0 && index < p->NumStatements() ? p->FileName() : nullptr;
}

int zxScriptRuntime::GetLineNumberForStatement(const zxProgram *p, int index) {
	lock_t lock(mutex);
	return HasProgram(p) ? p->StatementLine(index) : 0;
}

// Tells a step over whether to stop, from the two functions and the depth noted when it began. For
// a step begun at depth 2, a callee at depth 3 does not stop it, while being back at depth 1 does.
bool zxScriptRuntime::CheckForBreakPointHit(const zxInterpreter *interpreter, const function_t *function1,
											const function_t *function2, int depth) {
	lock_t lock(mutex);
	const zxThread *t = Owner(interpreter);
	if (t == nullptr || t->interpreter.stack.empty()) {
		return false;
	}
	const zxInterpreter &in = t->interpreter;
	const int now = in.Depth();
	if (now != depth) {
		// Back in a caller: its next line; deeper: inside the call stepped over.
		return now < depth;
	}
	// The same depth is not enough, because a return followed by another call can reach it in a
	// different function. The running function and its caller must both match.
	return in.stack.back().function == function1 &&
		   (depth == 0 || in.stack[static_cast<size_t>(depth - 1)].function == function2);
}

// True for a return statement in the outermost call, after which the thread has no caller to go on
// in.
bool zxScriptRuntime::ReturnedFromFunction(const zxProgram *p, const zxInterpreter *interpreter, int index) {
	lock_t lock(mutex);
	const zxThread *t = Owner(interpreter);
	return t != nullptr && HasProgram(p) && p->IsReturn(index) && t->interpreter.Depth() == 0;
}

// Looks a variable up by name, locals before globals as the parser does. scopeDepth counts
// outwards from the running function: with three frames, 1 means the middle one.
bool zxScriptRuntime::GetRegisterValue(const zxInterpreter *interpreter, const char *name, zxStr &out,
									   int scopeDepth) {
	lock_t lock(mutex);
	const zxThread *t = Owner(interpreter);
	if (t == nullptr || name == nullptr || scopeDepth < 0) {
		return false;
	}
	const zxInterpreter &in = t->interpreter;
	const int index = static_cast<int>(in.stack.size()) - 1 - scopeDepth;
	if (index < 0) {
		return false;
	}
	const prstack_t &frame = in.stack[static_cast<size_t>(index)];
	const std::vector<std::string> &locals = frame.function->locals;
	for (size_t i = 0; i < locals.size(); i++) {
		if (locals[i] == name) {
			out = Shown(in.locals[static_cast<size_t>(frame.localsBase) + i]);
			return true;
		}
	}
	// program needs no null test: a thread was found above, and Clear removes threads and program
	// under the same lock.
	for (size_t i = 0; i < program->globalNames.size(); i++) {
		if (program->globalNames[i] == name) {
			out = Shown(globals[i]);
			return true;
		}
	}
	return false;
}

// The pointer serves as a handle. The other queries look it up in the list again before they read
// from it.
const zxThread *zxScriptRuntime::GetThread(const zxInterpreter *interpreter) {
	lock_t lock(mutex);
	return Owner(interpreter);
}

int zxScriptRuntime::GetInterpreterCallStackDepth(const zxInterpreter *interpreter) {
	lock_t lock(mutex);
	const zxThread *t = Owner(interpreter);
	return t != nullptr ? t->interpreter.Depth() : 0;
}

// stackDepth follows Frame, so -1 is the running function and 0 the outermost.
const function_t *zxScriptRuntime::GetInterpreterCallStackFunction(const zxInterpreter *interpreter, int stackDepth) {
	lock_t lock(mutex);
	const zxThread *t = Owner(interpreter);
	const prstack_t *frame = t != nullptr ? t->interpreter.Frame(stackDepth) : nullptr;
	return frame != nullptr ? frame->function : nullptr;
}

// The text belongs to the thread and lasts no longer than it does.
const char *zxScriptRuntime::ThreadGetName(const zxThread *thread) {
	lock_t lock(mutex);
	const zxThread *t = Live(thread);
	return t != nullptr ? t->name.c_str() : nullptr;
}

// Thread numbers start at 1, so 0 means that the thread is not in the list.
int zxScriptRuntime::ThreadGetNum(const zxThread *thread) {
	lock_t lock(mutex);
	const zxThread *t = Live(thread);
	return t != nullptr ? t->num : 0;
}

bool zxScriptRuntime::ThreadIsDoneProcessing(const zxThread *thread) {
	lock_t lock(mutex);
	const zxThread *t = Live(thread);
	return t != nullptr && t->doneProcessing;
}

bool zxScriptRuntime::ThreadIsWaiting(const zxThread *thread) {
	lock_t lock(mutex);
	const zxThread *t = Live(thread);
	return t != nullptr && t->state == zxThread::WAITING;
}

// True between a thread's end and the sweep at the close of RunFrame.
bool zxScriptRuntime::ThreadIsDying(const zxThread *thread) {
	lock_t lock(mutex);
	const zxThread *t = Live(thread);
	return t != nullptr && t->state == zxThread::ENDED;
}

// Includes threads that have ended but are not yet swept, matching the range GetThreadByIndex
// accepts.
int zxScriptRuntime::GetTotalScriptThreads() {
	lock_t lock(mutex);
	return static_cast<int>(threads.size());
}

const zxThread *zxScriptRuntime::GetThreadByIndex(int index) {
	lock_t lock(mutex);
	return index >= 0 && index < static_cast<int>(threads.size()) ? threads[static_cast<size_t>(index)] : nullptr;
}

// An unknown thread is still written, as an empty name, number 0 and no flags, so the reply keeps
// its shape. The 6 bytes beside the name are its terminator, a four-byte number and the flags:
// "main" needs 10.
void zxScriptRuntime::MSG_WriteThreadInfo(zxBitMsg *msg, const zxThread *thread, const zxInterpreter *interpreter) {
	lock_t lock(mutex);
	const zxThread *t = Live(thread);
	const std::string name = t != nullptr ? t->name : "";
	// A record that would not fit the reply is left out rather than overflow it.
	if (msg == nullptr || msg->GetRemainingSpace() < static_cast<int>(name.size()) + 6) {
		return;
	}
	int flags = 0;
	if (t != nullptr) {
		// Bit 1 marks the thread that owns the given interpreter, 2 a waiting one, 4 an ended one
		// and 8 one that is done for this frame. The reader of the reply must use the same values.
		flags |= Owner(interpreter) == t ? 1 : 0;
		flags |= t->state == zxThread::WAITING ? 2 : 0;
		flags |= t->state == zxThread::ENDED ? 4 : 0;
		flags |= t->doneProcessing ? 8 : 0;
	}
	msg->WriteString(name.c_str());
	msg->WriteInt(t != nullptr ? t->num : 0);
	msg->WriteByte(flags);
}

// The bytes a frame takes in a reply.
static int FrameSize(const char *function, const char *file) {
	// Both strings with their terminators, plus four bytes for the line: "main" in "a.script"
	// takes 4 + 1 + 8 + 1 + 4 = 18. A long file name is counted as cut, so this must change along
	// with WriteFrame.
	return static_cast<int>(strlen(function)) + 1 + std::min(static_cast<int>(strlen(file)), MAX_REPLY_FILENAME - 1) + 1 + 4;
}

void zxScriptRuntime::WriteFrame(zxBitMsg *msg, const prstack_t *frame, int statement) const {
	const bool known = program != nullptr && statement >= 0 && statement < program->NumStatements();
	msg->WriteString(frame != nullptr ? frame->function->name.c_str() : "");
	msg->WriteString(known ? program->FileName() : "", MAX_REPLY_FILENAME);
	msg->WriteInt(known ? program->StatementLine(statement) : 0);
}

void zxScriptRuntime::MSG_WriteCallstackFunc(zxBitMsg *msg, const prstack_t *stack, const zxProgram *p,
											 int instructionPointer) {
	lock_t lock(mutex);
	const prstack_t *frame = nullptr;
	// The frame asked for is matched by address against those of the live threads; without a match
	// its name goes out empty.
	for (const zxThread *t : threads) {
		for (const prstack_t &f : t->interpreter.stack) {
			frame = &f == stack ? &f : frame;
		}
	}
	const int statement = HasProgram(p) ? instructionPointer : -1;
	// Measured with the program's file name even if WriteFrame ends up leaving it empty, so the
	// estimate is never too small.
	if (msg == nullptr || msg->GetRemainingSpace() < FrameSize(frame != nullptr ? frame->function->name.c_str() : "",
															   program != nullptr ? program->FileName() : "")) {
		return;
	}
	WriteFrame(msg, frame, statement);
}

// Writes a count and then the call stack, innermost frame first. The count comes before the
// frames, so one pass measures what fits and a second writes it.
void zxScriptRuntime::MSG_WriteInterpreterInfo(zxBitMsg *msg, const zxInterpreter *interpreter, const zxProgram *p,
											   int instructionPointer) {
	lock_t lock(mutex);
	if (msg == nullptr || msg->GetRemainingSpace() < 2) {
		return;
	}
	const zxThread *t = Owner(interpreter);
	if (t == nullptr) {
		msg->WriteShort(0);
		return;
	}
	const std::vector<prstack_t> &stack = t->interpreter.stack;
	// The running frame at the statement asked for (the interpreter's own when the program
	// is not ours), each caller at its call; the outermost are left out of a full reply.
	std::vector<int> statements(stack.size());
	int count = 0;
	int room = msg->GetRemainingSpace() - 2;
	for (int i = static_cast<int>(stack.size()) - 1; i >= 0; i--) {
		const size_t k = static_cast<size_t>(i);
		statements[k] = i == static_cast<int>(stack.size()) - 1 ? (HasProgram(p) ? instructionPointer : t->interpreter.ip)
																: stack[k + 1].callStatement;
		room -= FrameSize(stack[k].function->name.c_str(), program->FileName());
		// Stops at the first frame that does not fit, so the frames sent are an unbroken run from
		// the running one outwards.
		if (room < 0) {
			break;
		}
		count++;
	}
	msg->WriteShort(count);
	for (int n = 0; n < count; n++) {
		// n counts from the innermost frame. With three frames and room for two, indexes 2 and 1
		// are written and 0 is left out.
		const size_t k = stack.size() - 1 - static_cast<size_t>(n);
		WriteFrame(msg, &stack[k], statements[k]);
	}
}

void zxScriptRuntime::MSG_WriteScriptList(zxBitMsg *msg) {
	lock_t lock(mutex);
	if (msg == nullptr || msg->GetRemainingSpace() < 2) {
		return;
	}
	// A name that does not fit is reported as a count of 0, so the count always matches what
	// follows it.
	const bool fits = program != nullptr &&
					  msg->GetRemainingSpace() >= 2 + std::min(static_cast<int>(strlen(program->FileName())), MAX_REPLY_FILENAME - 1) + 1;
	msg->WriteShort(fits ? 1 : 0);
	if (fits) {
		msg->WriteString(program->FileName(), MAX_REPLY_FILENAME);
	}
}
