// Game scripts: the input is a script file. One that loads has its main run for a few frames
// (waits woken), then everything the debugger reads of it is read: each statement's file and
// line, each line's code flag, each thread's state and replies, and each frame's variables.
// A script may fail to load or stop its threads with a warning; nothing may crash, and a
// reply never overflows the debugger's message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/FuzzHost.h"
#include "game/script/Script.h"
#include "zxlib/BitMsg.h"

namespace {

// The last statement announced.
class AnnouncedHost : public zxFuzzCommon {
public:
	void DebuggerCheckBreakpoint(zxInterpreter *i, zxProgram *p, int ip) override {
		interpreter = i;
		program = p;
		this->ip = ip;
	}
	zxInterpreter *interpreter = nullptr;
	zxProgram *program = nullptr;
	int ip = 0;
};

void Reply(zxBitMsg &msg, byte *buffer) {
	msg.Init(buffer, 8600);
	msg.WriteShort(12);
}

void ReadEverything(zxScriptRuntime &runtime, const AnnouncedHost &host) {
	static byte buffer[8600];
	zxBitMsg msg;
	zxStrList scripts;
	runtime.GetLoadedScripts(scripts);
	Reply(msg, buffer);
	runtime.MSG_WriteScriptList(&msg);
	for (int i = -1; host.program != nullptr && i <= host.program->NumStatements(); i++) {
		const char *file = runtime.GetFilenameForStatement(host.program, i);
		const int line = runtime.GetLineNumberForStatement(host.program, i);
		if ((file != nullptr) != (line > 0) || (line > 0 && !runtime.IsLineCode(file, line))) {
			abort();
		}
		runtime.ReturnedFromFunction(host.program, host.interpreter, i);
	}
	const int count = runtime.GetTotalScriptThreads();
	Reply(msg, buffer);
	msg.WriteShort(count);
	for (int t = 0; t < count; t++) {
		const zxThread *thread = runtime.GetThreadByIndex(t);
		runtime.MSG_WriteThreadInfo(&msg, thread, host.interpreter);
		const zxInterpreter *in = &thread->interpreter;
		const int depth = runtime.GetInterpreterCallStackDepth(in);
		zxBitMsg info;
		byte infoBuffer[8600];
		Reply(info, infoBuffer);
		runtime.MSG_WriteInterpreterInfo(&info, in, host.program, in->ip);
		for (int d = -1; d <= depth; d++) {
			const function_t *f = runtime.GetInterpreterCallStackFunction(in, d);
			runtime.CheckForBreakPointHit(in, f, runtime.GetInterpreterCallStackFunction(in, d - 1), d);
			for (size_t l = 0; f != nullptr && l < f->locals.size(); l++) {
				zxStr value;
				if (!runtime.GetRegisterValue(in, f->locals[l].c_str(), value, depth - (d < 0 ? depth : d))) {
					abort();
				}
			}
		}
		if (info.IsOverflowed()) {
			abort();
		}
	}
	if (msg.IsOverflowed()) {
		abort();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 8192) {
		return 0;
	}
	FuzzInitHosts();
	static AnnouncedHost host;
	host.interpreter = nullptr;
	host.program = nullptr;
	common = &host;
	zxScriptRuntime runtime;
	std::string error;
	if (!runtime.Load("maps/fuzz.script", reinterpret_cast<const char *>(data), static_cast<int>(size), error)) {
		if (error.compare(0, 17, "maps/fuzz.script:") != 0) {
			abort();
		}
		return 0;
	}
	runtime.StartThread("main");
	runtime.RunFrame(0);
	ReadEverything(runtime, host);
	runtime.RunFrame(16);
	runtime.RunFrame(2000000000);
	ReadEverything(runtime, host);
	return 0;
}
