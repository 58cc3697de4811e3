#ifndef NORV_BENCH_BENCHSNAPSHOT_H
#define NORV_BENCH_BENCHSNAPSHOT_H

// What the snapshot benchmarks of the server and the client share: 32 players on the box
// room, one client's snapshot with the module's states of the 31 others and five relayed
// commands of each, and the baseline, a memcpy of the same decoded states and commands.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "framework/UsercmdGen.h"
#include "framework/async/NetProtocol.h"

namespace benchSnapshot {

const int PLAYERS = NET_CLIENT_SLOTS;
const int RELAYED = 5; // net_serverMaxUsercmdRelay's default

// Player p's command of frame f: walking, strafing and turning, different per player.
inline usercmd_t PlayerCommand(int p, int f) {
	usercmd_t cmd = {};
	cmd.gameFrame = f;
	cmd.gameTime = f * USERCMD_MSEC;
	cmd.forwardmove = static_cast<int8_t>(((f + p) / 20) % 2 ? 127 : -60);
	cmd.rightmove = static_cast<int8_t>((((f + p) / 30) % 3 - 1) * 127);
	cmd.angles[1] = static_cast<int16_t>(ANGLE2SHORT((f + p * 11) * 1.5f));
	cmd.angles[0] = static_cast<int16_t>(ANGLE2SHORT(p - 16));
	return cmd;
}

// The same states (slot and nine floats each) and relayed commands, copied out and back.
inline void SnapshotMemcpy(benchmark::State &state) {
	struct State {
		int slot;
		float values[9];
	};
	static State states[PLAYERS - 1], statesCopy[PLAYERS - 1];
	static usercmd_t cmds[PLAYERS - 1][RELAYED], cmdsCopy[PLAYERS - 1][RELAYED];
	for (int p = 0; p < PLAYERS - 1; p++) {
		states[p].slot = p;
		for (int k = 0; k < 9; k++) {
			states[p].values[k] = static_cast<float>(p * 9 + k) * 0.25f;
		}
	}
	for (int p = 0; p < PLAYERS - 1; p++) {
		for (int k = 0; k < RELAYED; k++) {
			cmds[p][k] = PlayerCommand(p, k);
		}
	}
	for (auto _ : state) {
		memcpy(statesCopy, states, sizeof(states));
		memcpy(cmdsCopy, cmds, sizeof(cmds));
		benchmark::DoNotOptimize(statesCopy);
		benchmark::DoNotOptimize(cmdsCopy);
		benchmark::ClobberMemory();
	}
}

} // namespace benchSnapshot

#endif
