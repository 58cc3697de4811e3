// The server scan on a full internet list: 1000 information replies through InfoResponse
// into a scan bound to a list GUI, then the sort by name and the filtered refill of the
// list. Baseline: copying the same 1000 server dictionaries, the least any scan that keeps
// the answers must do.

#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/ServerScan.h"
#include "tests/support/UserInterfaceDouble.h"

namespace {

const int SERVERS = 1000;

std::vector<networkServer_t> MakeReplies() {
	static const char *gameTypes[] = { "Deathmatch", "Tourney", "Team DM", "Last Man", "CTF" };
	std::vector<networkServer_t> replies(SERVERS);
	for (int i = 0; i < SERVERS; i++) {
		networkServer_t &s = replies[static_cast<size_t>(i)];
		// Names in an order unlike arrival, some with colour codes.
		const int k = (i * 7919) % SERVERS;
		s.serverInfo.Set("si_name", ((k % 5 ? "Server " : "^3Server ") + std::to_string(k)).c_str());
		s.serverInfo.Set("si_map", ("game/map" + std::to_string(i % 12)).c_str());
		s.serverInfo.Set("si_gameType", gameTypes[i % 5]);
		s.serverInfo.Set("si_maxPlayers", "8");
		s.serverInfo.Set("si_usePass", i % 9 ? "0" : "1");
		s.serverInfo.Set("si_idleServer", "0");
		s.serverInfo.Set("si_version", "norv 1.0");
		s.serverInfo.Set("fs_game", i % 10 ? "" : "mymod");
		s.clients = i % 9;
		for (int p = 0; p < s.clients; p++) {
			snprintf(s.nickname[p], sizeof(s.nickname[p]), "player%d", p);
		}
		s.adr.type = NA_IP;
		s.adr.ip[0] = 10;
		s.adr.ip[1] = static_cast<unsigned char>(i >> 8);
		s.adr.ip[2] = static_cast<unsigned char>(i);
		s.adr.ip[3] = 1;
		s.adr.port = 27719;
		s.OSMask = 4;
	}
	return replies;
}

// The menu's state dictionary; its list windows would only read the rows again.
class zxBenchMenu : public zxUserInterfaceDouble {
public:
	zxBenchMenu() : zxUserInterfaceDouble("guis/mainmenu.gui") {}
	void StateChanged(int time, bool redraw) override {}
};

void BM_ScanReplies(benchmark::State &state) {
	static zxUserInterfaceManagerDouble manager;
	uiManager = &manager;
	zxBenchMenu menuState;
	zxUserInterface *menu = &menuState;
	zxServerScan &scan = zxAsyncNetwork::client.serverList;
	scan.GUIConfig(menu, "serverList");
	// Made per run: the dictionaries must go before the string pool at exit.
	const std::vector<networkServer_t> replies = MakeReplies();
	for (auto _ : state) {
		scan.SetupLANScan();
		// Back to the ping order on the empty list, so that the name order below sorts.
		scan.SetSorting(SORT_PING);
		if (!scan.IsSortAscending()) {
			scan.SetSorting(SORT_PING);
		}
		for (const networkServer_t &reply : replies) {
			networkServer_t server = reply;
			server.challenge = scan.GetChallenge();
			scan.InfoResponse(server);
		}
		scan.SetSorting(SORT_SERVERNAME);
		benchmark::DoNotOptimize(scan.Num());
	}
	scan.Shutdown();
	scan.Clear();
	uiManager = nullptr;
}

void BM_ScanDictCopy(benchmark::State &state) {
	// Made per run: the dictionaries must go before the string pool at exit.
	const std::vector<networkServer_t> replies = MakeReplies();
	std::vector<zxDict> copies(replies.size());
	for (auto _ : state) {
		for (size_t i = 0; i < replies.size(); i++) {
			copies[i] = replies[i].serverInfo;
		}
		benchmark::DoNotOptimize(copies.data());
		for (zxDict &d : copies) {
			d.Clear();
		}
	}
}

} // namespace

BENCHMARK(BM_ScanReplies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanDictCopy)->Unit(benchmark::kMicrosecond);
NORV_BENCH_RATIO(BM_ScanReplies, BM_ScanDictCopy);
