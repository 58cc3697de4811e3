// Script statements of our interpreter with the script-debugger server connected (each new
// line reaches the step tests and the breakpoint walk; no breakpoint is hit) against the
// same statements with the server running and no application connected (one flag test each).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/GameInterface.h"
#include "framework/KeyInput.h"
#include "framework/ScriptDebugger.h"
#include "game/script/Script.h"
#include "tools/debugger/DebuggerServer.h"

namespace {

const char SCRIPT[] = "var n = 0\n"
					  "function main()\n"
					  "\twhile n >= 0\n"
					  "\t\tn = n + 1\n"
					  "\t\tn = n - 1\n"
					  "\t\tn = n + 1\n"
					  "\tend\n"
					  "end\n";
const int STATEMENTS_PER_RUN = 1000;

// The debugger's slots answered by the runtime, as our game module answers them.
class zxRuntimeGameEdit : public zxGameEditNone {
public:
	explicit zxRuntimeGameEdit(zxScriptRuntime &runtime) : runtime(runtime) {}
	bool IsLineCode(const char *filename, int line) override { return runtime.IsLineCode(filename, line); }
	const char *GetFilenameForStatement(zxProgram *program, int index) override {
		return runtime.GetFilenameForStatement(program, index);
	}
	int GetLineNumberForStatement(zxProgram *program, int index) override {
		return runtime.GetLineNumberForStatement(program, index);
	}
	bool CheckForBreakPointHit(const zxInterpreter *interpreter, const function_t *function1,
							   const function_t *function2, int depth) override {
		return runtime.CheckForBreakPointHit(interpreter, function1, function2, depth);
	}
	bool ReturnedFromFunction(const zxProgram *program, const zxInterpreter *interpreter, int index) override {
		return runtime.ReturnedFromFunction(program, interpreter, index);
	}
	void MSG_WriteScriptList(zxBitMsg *msg) override { runtime.MSG_WriteScriptList(msg); }

private:
	zxScriptRuntime &runtime;
};

// The framework, the server on its port, the script's thread and a socket that plays the
// debugger application, once for the whole run.
struct zxBenchDebugger {
	zxBenchDebugger() : edit(runtime) {
		common = &commonLocal;
		zxLib::common = common;
		cmdSystem->Init();
		cvarSystem->Init();
		zxCVar::RegisterStaticVars();
		zxKeyInput::Init();
		Debugger_InstallServices();
		gameEdit = &edit;
		cvarSystem->SetCVarBool("com_enableDebuggerServer", true);
		std::string error;
		if (!runtime.Load("script/bench.script", SCRIPT, static_cast<int>(strlen(SCRIPT)), error) ||
			(thread = runtime.StartThread("main")) == nullptr || !DebuggerServerInit()) {
			fprintf(stderr, "DebuggerBench: no script or no server: %s\n", error.c_str());
			exit(1);
		}
		application = socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in local = {};
		local.sin_family = AF_INET;
		local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(application, reinterpret_cast<const sockaddr *>(&local), sizeof(local));
		zxBench::AtShutdown([]() { DebuggerServerShutdown(); });
	}

	void Send(const std::string &datagram) {
		sockaddr_in server = {};
		server.sin_family = AF_INET;
		server.sin_port = htons(DEBUGGER_SERVER_PORT);
		server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		sendto(application, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&server),
			   sizeof(server));
	}

	// Connected, with a breakpoint on the function's last line, which the loop never reaches.
	void SetConnected(bool connected) {
		Send(std::string(connected ? "\x01\x00" : "\x03\x00", 2));
		if (connected) {
			// ADDBREAKPOINT: not once-only, line 8, identifier -1, "script/bench.script".
			const std::string add("\x04\x00\x10\x00\x00\x00\xfe\xff\xff\xff\x01", 11);
			Send(add + "script/bench.script" + '\0');
		}
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (gDebuggerServer->IsConnected() != connected && std::chrono::steady_clock::now() < end) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}

	zxScriptRuntime runtime;
	zxRuntimeGameEdit edit;
	zxThread *thread = nullptr;
	int application = -1;
};

zxBenchDebugger &Debugger() {
	static zxBenchDebugger debugger;
	return debugger;
}

void RunStatements(benchmark::State &state, bool connected) {
	zxBenchDebugger &d = Debugger();
	d.SetConnected(connected);
	if (gDebuggerServer->IsConnected() != connected) {
		state.SkipWithError("the server did not take the connection change");
		return;
	}
	for (auto _ : state) {
		benchmark::DoNotOptimize(d.runtime.RunThread(d.thread, STATEMENTS_PER_RUN));
	}
	state.SetItemsProcessed(state.iterations() * STATEMENTS_PER_RUN);
}

void BM_StatementsConnected(benchmark::State &state) {
	RunStatements(state, true);
}

void BM_StatementsDisconnected(benchmark::State &state) {
	RunStatements(state, false);
}

} // namespace

BENCHMARK(BM_StatementsConnected);
BENCHMARK(BM_StatementsDisconnected);
NORV_BENCH_RATIO(BM_StatementsConnected, BM_StatementsDisconnected);
