// The network client in game with our game module on the box room: one snapshot from the
// server (the module's states of the 31 other players and five relayed commands of each)
// through the client's unreliable-message reader and the module's snapshot reader, against
// a memcpy of the same decoded states and commands.

#include <string>

#include "bench/BenchGameRoom.h"
#include "bench/BenchSnapshot.h"
#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"

namespace {

using benchSnapshot::PLAYERS;
using benchSnapshot::PlayerCommand;
using benchSnapshot::RELAYED;
const int OWN_CLIENT = 0;
const int GAME_INIT_ID = 7;
const int SNAPSHOT_FRAME = 300;

struct ClientSetup : zxBenchGameRoom {
	zxAsyncClient &client = zxAsyncNetwork::client;
	byte data[CLIENT_MAX_PACKET];
	int size = 0;
	std::string error;

	ClientSetup() {
		if (!module) {
			error = "the game module " NORV_GAME_MODULE " did not load";
			return;
		}
		game = module;
		zxCVar::RegisterStaticVars();
		zxAsyncNetwork::Init();

		// The snapshot as the server writes it: the module's part from the room with every
		// other player spawned, then their commands of the snapshot's frame and the next.
		for (int i = 0; i < PLAYERS; i++) {
			if (i != OWN_CLIENT) {
				module->SpawnPlayer(i);
			}
		}
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		msg.WriteInt(GAME_INIT_ID);
		msg.WriteByte(SERVER_UNRELIABLE_MESSAGE_SNAPSHOT);
		netSnapshotHeader_t header;
		header.sequence = 1;
		header.gameFrame = SNAPSHOT_FRAME;
		header.gameTime = SNAPSHOT_FRAME * USERCMD_MSEC;
		header.aheadOfServer = 20;
		header.Write(msg);
		byte inPVS[PLAYERS / 8];
		module->ServerWriteSnapshot(OWN_CLIENT, header.sequence, msg, inPVS, PLAYERS);
		zxRelayWriter relay(msg);
		for (int i = 0; i < PLAYERS; i++) {
			if (i == OWN_CLIENT) {
				continue;
			}
			static netRelayBlock_t block;
			block.clientNum = i;
			block.count = RELAYED;
			for (int k = 0; k < RELAYED; k++) {
				block.cmds[k] = PlayerCommand(i, SNAPSHOT_FRAME + k);
			}
			relay.WriteBlock(block);
		}
		relay.End();
		size = msg.GetSize();

		client.Clear();
		client.clientNum = OWN_CLIENT;
		client.clientState = CS_INGAME;
		client.active = true;
		client.gameInitId = GAME_INIT_ID;
		client.gameFrame = SNAPSHOT_FRAME + 3;
		client.gameTime = client.gameFrame * USERCMD_MSEC;
		client.clientPrediction = 16;
	}

	void Read() {
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		msg.SetSize(size);
		msg.BeginReading();
		client.ProcessUnreliableServerMessage(msg);
	}

	// Every relayed command where the client keeps it.
	bool ReadAll() const {
		for (int i = 0; i < PLAYERS; i++) {
			for (int k = 0; i != OWN_CLIENT && k < RELAYED; k++) {
				const usercmd_t &cmd = client.userCmds[(SNAPSHOT_FRAME + k) & (CLIENT_USERCMD_BACKUP - 1)][i];
				if (cmd != PlayerCommand(i, SNAPSHOT_FRAME + k) || cmd.gameFrame != SNAPSHOT_FRAME + k) {
					return false;
				}
			}
		}
		return client.snapshotSequence == 1;
	}
};

// Made on first use; what it holds of the core library's memory goes before the library.
ClientSetup *setup = nullptr;
void ReleaseClient() {
	setup->client.Clear();
	game = nullptr;
	setup->Release();
	delete setup;
	cvarSystem->Shutdown();
}

ClientSetup &TheClient() {
	if (!setup) {
		setup = new ClientSetup;
		zxBench::AtShutdown(ReleaseClient);
	}
	return *setup;
}

void BM_ClientSnapshot(benchmark::State &state) {
	ClientSetup &s = TheClient();
	if (!s.error.empty()) {
		state.SkipWithError(s.error.c_str());
		return;
	}
	for (auto _ : state) {
		s.Read();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.size);
	if (!s.ReadAll()) {
		state.SkipWithError("the relayed commands were not read back");
	}
}
BENCHMARK(BM_ClientSnapshot);

void BM_SnapshotMemcpy(benchmark::State &state) {
	benchSnapshot::SnapshotMemcpy(state);
}
BENCHMARK(BM_SnapshotMemcpy);

NORV_BENCH_RATIO(BM_ClientSnapshot, BM_SnapshotMemcpy);

} // namespace
