// The running server on 127.0.0.1 with our game module on the box room and 32 players: one
// client's snapshot (the module's states of the 31 other players and their relayed commands,
// five each; the client's own player is not spawned before it enters) written by the server, sent over its channel and read back by the in-process
// test client, against a memcpy of the same states and commands; and the test client's
// user-command datagrams through the server's ProcessMessage, against the same datagrams
// echoed by a bare loop on another socket pair.

#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchGameRoom.h"
#include "bench/BenchSnapshot.h"
#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/async/AsyncNetwork.h"
#include "tests/support/NetTestClient.h"

namespace {

using benchSnapshot::PLAYERS;
using benchSnapshot::PlayerCommand;
using benchSnapshot::RELAYED;
const int BATCH = 6; // net_clientUsercmdBackup's default plus one

unsigned int benchNow = 1000;
unsigned int BenchClock() {
	return benchNow;
}
// The server's frame lends the benchmark its port through the socket wait.
zxPort *serverPort = nullptr;
bool CapturePort(zxPort &port, netadr_t &, void *, int &, int, int timeout) {
	serverPort = &port;
	benchNow += timeout > 0 ? timeout : 1;
	return false;
}

netadr_t Loopback(int port) {
	netadr_t a = {};
	Sys_StringToNetAdr("127.0.0.1", &a, false);
	a.port = static_cast<unsigned short>(port);
	return a;
}

struct ServerSetup : zxBenchGameRoom {
	zxAsyncServer &server = zxAsyncNetwork::server;
	zxNetTestClient client;
	std::string error;

	ServerSetup() {
		if (!module) {
			error = "the game module " NORV_GAME_MODULE " did not load";
			return;
		}
		for (int i = 0; i < PLAYERS; i++) {
			module->SpawnPlayer(i);
		}
		game = module;

		// The network layer's variables as the engine registers them, so that the settings
		// below are the ones the server reads.
		zxCVar::RegisterStaticVars();
		zxAsyncNetwork::Init();
		cvarSystem->SetCVarString("net_ip", "127.0.0.1");
		zxPort probe;
		probe.InitForPort(0);
		cvarSystem->SetCVarInteger("net_port", probe.GetPort());
		probe.Close();
		cvarSystem->SetCVarBool("net_LANServer", true);
		cvarSystem->SetCVarInteger("si_maxPlayers", PLAYERS);
		// Every call may write one; the delay is the frame's business, not the writer's.
		cvarSystem->SetCVarInteger("net_serverSnapshotDelay", 0);
		server.milliseconds = BenchClock;
		if (!server.InitPort()) {
			error = "no server port";
			return;
		}
		// The game as the server runs it, without the session's map load around it.
		server.active = true;
		server.waitForPacket = CapturePort;
		server.RunFrame();

		client.Open();
		client.pump = [this] { server.ProcessConnectionLessMessages(); };
		// Without the session's map start the server keeps no data checksum (0).
		if (!client.Connect(Loopback(server.GetPort()), 1, 0, 0)) {
			error = "the test client was not let in:";
			for (const std::string &c : client.connectionless) {
				error += " " + c;
			}
			return;
		}
		// The other 31 players are in game and have sent their commands of the next frames.
		for (int i = 0; i < PLAYERS; i++) {
			if (i != client.clientNum) {
				server.ClientForTest(i).clientState = SCS_INGAME;
				SendCommands(i, server.GameFrame() + RELAYED);
			}
		}
	}

	// The unreliable part of a datagram of slot i with its commands up to frame newest.
	void SendCommands(int i, int newest) {
		static byte data[MAX_MESSAGE_SIZE];
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		netClientUnreliableHeader_t header;
		header.gameInitId = server.GameInitId();
		header.type = CLIENT_UNRELIABLE_MESSAGE_USERCMD;
		header.Write(msg);
		static netClientUsercmds_t batch;
		batch.gameFrame = newest;
		batch.count = RELAYED + 1;
		for (int k = 0; k < batch.count; k++) {
			batch.cmds[k] = PlayerCommand(i, newest - batch.count + 1 + k);
		}
		batch.Write(msg);
		msg.BeginReading();
		server.ProcessUnreliableClientMessage(i, msg);
	}
};

// Made on first use and released before the core library shuts down.
ServerSetup &TheServer() {
	static ServerSetup *setup = [] {
		ServerSetup *made = new ServerSetup;
		zxBench::AtShutdown([made] {
			made->server.active = false;
			for (int i = 0; i < PLAYERS; i++) {
				made->server.ClearClient(i);
			}
			made->server.ClosePort();
			made->server.milliseconds = nullptr;
			made->server.waitForPacket = nullptr;
			game = nullptr;
			made->Release();
			delete made;
			cvarSystem->Shutdown();
		});
		return made;
	}();
	return *setup;
}

bool Ready(benchmark::State &state, ServerSetup &s) {
	if (!s.error.empty()) {
		state.SkipWithError(s.error.c_str());
		return false;
	}
	return true;
}

// [SECTION] Snapshots

void BM_SnapshotWriteRead(benchmark::State &state) {
	ServerSetup &s = TheServer();
	if (!Ready(state, s)) {
		return;
	}
	zxMsgChannel &channel = s.server.ClientForTest(s.client.clientNum).channel;
	channel.SetMaxOutgoingRate(0);
	size_t players = 0, relayed = 0;
	const int bytesBefore = s.client.bytesReceived;
	for (auto _ : state) {
		s.client.snapshots.clear();
		if (!s.server.SendSnapshotToClient(s.client.clientNum)) {
			state.SkipWithError("no snapshot was written");
			break;
		}
		// What the server's frame sends of a fragmented snapshot, at once.
		while (channel.UnsentFragmentsLeft()) {
			channel.SendNextFragment(*serverPort, s.server.ServerTime());
		}
		while (s.client.snapshots.empty()) {
			s.client.Receive();
		}
		players = s.client.snapshots[0].players.size();
		relayed = s.client.snapshots[0].relays.size();
	}
	state.SetBytesProcessed(s.client.bytesReceived - bytesBefore);
	if (players != PLAYERS - 1 || relayed != PLAYERS - 1) {
		const std::string what = "the snapshot held " + std::to_string(players) + " players and " +
								 std::to_string(relayed) + " relay blocks";
		state.SkipWithError(what.c_str());
	}
}
BENCHMARK(BM_SnapshotWriteRead);

void BM_SnapshotMemcpy(benchmark::State &state) {
	benchSnapshot::SnapshotMemcpy(state);
}
BENCHMARK(BM_SnapshotMemcpy);

NORV_BENCH_RATIO(BM_SnapshotWriteRead, BM_SnapshotMemcpy);

// [SECTION] User-command datagrams

// The test client's datagram of BATCH commands ending at frame newest, as its channel sends it.
void SendClientCommands(ServerSetup &s, int newest) {
	usercmd_t cmds[BATCH];
	for (int k = 0; k < BATCH; k++) {
		cmds[k] = PlayerCommand(s.client.clientNum, newest - BATCH + 1 + k);
	}
	s.client.SendUsercmds(cmds, BATCH, newest);
}

// Frames stay within reach of the server's, as a playing client's do.
int NewestFrame(const ServerSetup &s, int i) {
	return s.server.GameFrame() + 1 + i % 64;
}

void BM_ServerDatagrams(benchmark::State &state) {
	ServerSetup &s = TheServer();
	if (!Ready(state, s)) {
		return;
	}
	s.client.Channel().SetMaxOutgoingRate(0);
	static byte data[MAX_MESSAGE_SIZE];
	int i = 0;
	for (auto _ : state) {
		SendClientCommands(s, NewestFrame(s, i++));
		s.client.time++;
		netadr_t from;
		int size = 0;
		while (!serverPort->GetPacket(from, data, size, sizeof(data))) {
		}
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		msg.SetSize(size);
		msg.BeginReading();
		benchmark::DoNotOptimize(s.server.ProcessMessage(from, msg));
	}
	if (s.server.Client(s.client.clientNum).clientState < SCS_CONNECTED ||
		s.server.Client(s.client.clientNum).gameFrame != NewestFrame(s, i - 1)) {
		state.SkipWithError("the server did not take the commands");
	}
}
BENCHMARK(BM_ServerDatagrams);

// One datagram as the client's channel makes it, sent to a bare loop that echoes it back.
void BM_UdpEcho(benchmark::State &state) {
	ServerSetup &s = TheServer();
	if (!Ready(state, s)) {
		return;
	}
	// The datagram the benchmark above sends, taken off the server's port.
	static byte datagram[MAX_MESSAGE_SIZE];
	int length = 0;
	SendClientCommands(s, NewestFrame(s, 0));
	netadr_t from;
	while (!serverPort->GetPacket(from, datagram, length, sizeof(datagram))) {
	}
	static zxPort a, b;
	if (!a.GetPort()) {
		a.InitForPort(0);
		b.InitForPort(0);
	}
	const netadr_t toB = Loopback(b.GetPort());
	static byte in[MAX_MESSAGE_SIZE];
	for (auto _ : state) {
		a.SendPacket(toB, datagram, length);
		int size = 0;
		while (!b.GetPacket(from, in, size, sizeof(in))) {
		}
		b.SendPacket(from, in, size);
		while (!a.GetPacket(from, in, size, sizeof(in))) {
		}
		benchmark::DoNotOptimize(in[0]);
	}
}
BENCHMARK(BM_UdpEcho);

NORV_BENCH_RATIO(BM_ServerDatagrams, BM_UdpEcho);

} // namespace
