// One datagram from loopback into the script-debugger server, then a few statements of the
// game-edit double through its check on a game thread, resumed whenever it stops. Nothing
// may crash, overrun or leave the game thread held; every answer fits its buffer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "framework/CVarSystem.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/debugger/support/ScriptTableGameEdit.h"
#include "tools/debugger/DebuggerServer.h"

namespace {

zxScriptTableGameEdit edit;
kqDebuggerServer *server = nullptr;
int sender = -1; // sends the inputs
int sink = -1;	 // the application's port, where the answers arrive
sockaddr_in serverAddress;

void Check(bool ok) {
	if (!ok) {
		abort();
	}
}

void Send(const void *data, size_t size) {
	Check(sendto(sender, data, size, 0, reinterpret_cast<const sockaddr *>(&serverAddress), sizeof(serverAddress)) ==
		  static_cast<ssize_t>(size));
}

// Drops what arrived, checking each answer's size.
void Drain() {
	static char buffer[65536];
	for (;;) {
		const ssize_t got = recv(sink, buffer, sizeof(buffer), MSG_DONTWAIT);
		if (got < 0) {
			return;
		}
		Check(got >= 2 && got <= MAX_DEBUGGER_MSG_SIZE);
	}
}

int OpenLoopback(int port) {
	const int s = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_port = htons(static_cast<uint16_t>(port));
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	Check(s >= 0 && bind(s, reinterpret_cast<const sockaddr *>(&a), sizeof(a)) == 0);
	return s;
}

void StopServer() {
	if (server != nullptr) {
		server->Shutdown();
		delete server;
		server = nullptr;
	}
	close(sender);
	close(sink);
	gameEdit = nullptr;
}

void Start() {
	FuzzStartCommandLayer(true, StopServer);
	for (int line = 1; line <= 4; line++) {
		edit.statements.push_back({ "script/a.script", line, line == 4 });
		edit.codeLines.insert({ "script/a.script", line });
	}
	edit.callStackDepth = 2;
	gameEdit = &edit;
	cvarSystem->SetCVarString("com_dbgClientAdr", "127.0.0.1");
	sink = OpenLoopback(DEBUGGER_CLIENT_PORT);
	sender = OpenLoopback(0);
	serverAddress = {};
	serverAddress.sin_family = AF_INET;
	serverAddress.sin_port = htons(DEBUGGER_SERVER_PORT);
	serverAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	server = new kqDebuggerServer();
	Check(server->Initialize());
	// Connected, so that the statements reach the breakpoints and steps.
	const unsigned char connect[2] = { 1, 0 };
	Send(connect, sizeof(connect));
	server->ProcessMessages();
}

zxInterpreter *Interpreter() {
	static int cell;
	return reinterpret_cast<zxInterpreter *>(&cell);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	static bool started = false;
	if (!started) {
		started = true;
		Start();
	}
	if (size > MAX_DEBUGGER_MSG_SIZE) {
		return 0;
	}
	Send(data, size);
	server->ProcessMessages();

	std::atomic<bool> done(false);
	std::thread game([&done]() {
		for (int row : { 0, 1, 2, 3, 0 }) {
			server->CheckBreakpoints(Interpreter(), nullptr, row);
		}
		done = true;
	});
	const unsigned char resume[2] = { 7, 0 };
	while (!done) {
		if (server->GameSuspended()) {
			Send(resume, sizeof(resume));
		}
		server->ProcessMessages();
		std::this_thread::yield();
	}
	game.join();
	Drain();
	// A disconnect may have come: connect again for the next input.
	if (!server->IsConnected()) {
		const unsigned char connect[2] = { 1, 0 };
		Send(connect, sizeof(connect));
		server->ProcessMessages();
		Drain();
	}
	return 0;
}
