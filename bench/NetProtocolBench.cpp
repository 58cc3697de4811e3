// Player commands on the wire: a stream of 1000 recorded walking commands written and read
// back, each coded against the one before it, against the same stream written and read
// plainly (no base).

#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/async/NetUsercmd.h"

namespace {

// A walk: steady moves, a slowly turning view, a mouse that drifts, a button now and then,
// one command every 16 ms.
const std::vector<usercmd_t> &Walk() {
	static std::vector<usercmd_t> cmds;
	if (!cmds.empty()) {
		return cmds;
	}
	unsigned int s = 4711;
	usercmd_t c = {};
	for (int i = 0; i < 1000; i++) {
		s = s * 1103515245u + 12345u;
		c.gameTime = 50000 + i * 16;
		c.forwardmove = (s >> 20) % 50 == 0 ? (int8_t)0 : (int8_t)127;
		c.rightmove = (s >> 12) % 7 == 0 ? (int8_t)(((s >> 8) & 1) ? 127 : -127) : c.rightmove;
		c.buttons = (s >> 24) % 30 == 0 ? (uint8_t)(c.buttons ^ BUTTON_ATTACK) : c.buttons;
		c.angles[1] = (int16_t)(c.angles[1] + (int)((s >> 16) % 9) - 4);
		if ((s >> 10) % 4 == 0) {
			c.angles[0] = (int16_t)(c.angles[0] + (int)((s >> 18) % 3) - 1);
		}
		c.mx = (int16_t)(c.mx + (int)((s >> 14) % 9) - 4);
		c.my = (int16_t)(c.my + (int)((s >> 4) % 3) - 1);
		cmds.push_back(c);
	}
	return cmds;
}

void Run(benchmark::State &state, bool delta) {
	const std::vector<usercmd_t> &cmds = Walk();
	static byte buffer[1000 * 18 + 16];
	std::vector<usercmd_t> got(cmds.size());
	zxBitMsg msg;
	msg.Init(buffer, sizeof(buffer));
	for (auto _ : state) {
		msg.BeginWriting();
		for (size_t i = 0; i < cmds.size(); i++) {
			WriteUserCmdDelta(msg, cmds[i], delta && i ? &cmds[i - 1] : nullptr);
		}
		msg.BeginReading();
		for (size_t i = 0; i < got.size(); i++) {
			ReadUserCmdDelta(msg, got[i], delta && i ? &got[i - 1] : nullptr);
		}
		benchmark::DoNotOptimize(got.data());
		benchmark::ClobberMemory();
	}
	if (memcmp(&got.back().angles, &cmds.back().angles, sizeof(cmds.back().angles)) != 0) {
		state.SkipWithError("the stream did not read back");
	}
	state.counters["bytes"] = msg.GetSize();
	state.SetItemsProcessed(state.iterations() * (int64_t)cmds.size());
}

void BM_UsercmdDelta(benchmark::State &state) {
	Run(state, true);
}

void BM_UsercmdPlain(benchmark::State &state) {
	Run(state, false);
}

} // namespace

BENCHMARK(BM_UsercmdDelta);
BENCHMARK(BM_UsercmdPlain);
NORV_BENCH_RATIO(BM_UsercmdDelta, BM_UsercmdPlain);
