// One connectionless datagram into the client's dispatch. The first byte chooses the
// client's state (its value modulo 6) and the sender (its value / 6 modulo 3: the server,
// the address of the last remote-console command, or a stranger); the rest is the datagram
// after its 16-bit marker. The session, the command buffer and the map change are inert, so
// a reload, a box or a map load asked by the datagram is only counted. Nothing may raise an
// error, and the client's records keep their bounds.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Session.h"
#include "framework/SessionLocal.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "fuzz/support/FuzzNetClient.h"
#include "tests/support/NullCmdSystem.h"

namespace {

int mapChanges = 0;
void FuzzMapChange() {
	mapChanges++;
}

zxSession inertSession;
zxNullCmdSystem inertCommands;

netadr_t Loopback(int last, int port) {
	netadr_t adr = {};
	adr.type = last == 1 ? NA_LOOPBACK : NA_IP;
	adr.ip[0] = 127;
	adr.ip[3] = static_cast<unsigned char>(last);
	adr.port = static_cast<unsigned short>(port);
	return adr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	static bool started = false;
	zxAsyncClient &client = zxAsyncNetwork::client;
	if (!started) {
		started = true;
		FuzzStartCommandLayer(false);
		client.milliseconds = FuzzClientClock;
		client.executeMapChange = FuzzMapChange;
		session = &inertSession;
	}
	if (size < 1 || size > CLIENT_MAX_PACKET) {
		return 0;
	}
	// Commands asked for by the server are noted, never run: a reload would restart the
	// engine under the fuzzer.
	zxCmdSystem *const commands = cmdSystem;
	cmdSystem = &inertCommands;

	const int state = data[0] % 6;
	const int sender = (data[0] / 6) % 3;
	client.serverList.Clear();
	client.updateState = UPDATE_SENT;
	client.Clear();
	client.serverAddress = Loopback(1, 27719);
	client.lastRconAddress = Loopback(2, 27719);
	client.realTime = 50000;
	client.lastRconTime = 45000;
	client.clientState = static_cast<clientState_t>(state);
	client.active = state != CS_DISCONNECTED;
	const netadr_t from = sender == 0 ? client.serverAddress : sender == 1 ? client.lastRconAddress : Loopback(3, 4000);

	static byte buffer[CLIENT_MAX_PACKET];
	memcpy(buffer, data + 1, size - 1);
	zxBitMsg msg;
	msg.Init(buffer, sizeof(buffer));
	msg.SetSize(static_cast<int>(size - 1));
	msg.BeginReading();
	client.ConnectionlessMessage(from, msg);

	FuzzClientCheck(client.clientState >= CS_DISCONNECTED && client.clientState <= CS_INGAME);
	for (int i = 0; i < client.serverList.Num(); i++) {
		const networkServer_t &server = client.serverList[i];
		FuzzClientCheck(server.clients >= 0 && server.clients <= NET_CLIENT_SLOTS);
		for (int j = 0; j < server.clients; j++) {
			FuzzClientCheck(memchr(server.nickname[j], 0, sizeof(server.nickname[j])) != nullptr);
		}
	}
	client.channel.Shutdown();
	// The dictionaries must not outlive the string pool at exit: the server list's and the
	// session's copy of a connect response's server information.
	client.serverList.Clear();
	sessLocal.mapSpawnData.serverInfo.Clear();
	cmdSystem = commands;
	return 0;
}
