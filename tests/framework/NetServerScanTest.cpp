// The server scan: an internet scan against a Python master and 40 Python servers on
// 127.0.0.1 with the test's clock, LAN answers, the browser filters, sorting, the list rows
// and the selected server's details.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/MasterServer.h"
#include "framework/async/ServerScan.h"
#include "tests/framework/support/NetClientTestSupport.h"
#include "tests/support/PythonPeer.h"

namespace {

using Lines = std::vector<std::string>;

// The fixture works on the client's one global server list, so whatever a test changes in sorting,
// filters or masters has to be put back in TearDown.
class NetServerScan : public zxNetClientTest {
protected:
	zxServerScan &scan = zxAsyncNetwork::client.serverList;
	zxMasterServer masterEntry;

	void TearDown() override {
		// The entry points at masterEntry, a member of this fixture, and would dangle once the
		// test object is gone.
		zxAsyncNetwork::masters[0] = master_t();
		for (const char *name : { "gui_filter_password", "gui_filter_players", "gui_filter_gameType",
								  "gui_filter_idle", "gui_filter_game" }) {
			cvarSystem->SetCVarInteger(name, 0);
		}
		// Choosing the current column again flips its direction, so the loop asks until it is back
		// at ping, ascending.
		while (scan.GetSorting() != SORT_PING || !scan.IsSortAscending()) {
			scan.SetSorting(SORT_PING);
		}
		scan.Shutdown();
		zxNetClientTest::TearDown();
	}

	// The Python master and count servers (as the fixture's peer); ports[0] is the master's.
	void Start(int count) {
		// The script's first line is the word "ports" followed by the port numbers, the master's
		// first and then one for each server. For 40 servers that makes 41 numbers.
		hostile = std::make_unique<zxPythonPeer>("tests/support/net_fake_servers.py",
										   std::vector<std::string>{ std::to_string(count) });
		std::istringstream words(Hear());
		std::string tag;
		words >> tag;
		ASSERT_EQ(tag, "ports");
		for (int port; words >> port;) {
			ports.push_back(port);
		}
		ASSERT_EQ(static_cast<int>(ports.size()), count + 1);
		masterEntry.SetAddress(("127.0.0.1:" + std::to_string(ports[0])).c_str());
		zxAsyncNetwork::masters[0] = master_t();
		zxAsyncNetwork::masters[0].masterServer = &masterEntry;
	}
	// As the address prints: loopback by name.
	std::string Server(int i) const { return "localhost:" + std::to_string(ports[i + 1]); }
	// Every datagram that reaches the client, each within 200 ms, through its dispatch.
	int ReadAll() {
		// Ends at the first 200 ms without a datagram, so the count also shows that nothing more
		// came than expected.
		int read = 0;
		while (ClientReads(nullptr, 200)) {
			read++;
		}
		return read;
	}
	std::vector<int> ports;
};

// A null name leaves si_name unset, which is not the same as an empty name. The mask 4 passes the
// filter, while the masks 0, 1 and 3 used in the tests are hidden.
networkServer_t Record(const char *name, std::initializer_list<std::pair<const char *, const char *>> info,
					   int clients = 0, int ping = 0) {
	networkServer_t server;
	if (name) {
		server.serverInfo.Set("si_name", name);
	}
	for (const auto &kv : info) {
		server.serverInfo.Set(kv.first, kv.second);
	}
	server.clients = clients;
	server.ping = ping;
	server.OSMask = 4;
	return server;
}

TEST_F(NetServerScan, AnInternetScanAsksThirtyTwoAtOnceAndTheRestAsAnswersComeOrTimeOut) {
	Start(40);
	// Servers are numbered from 0, so 39 is the last of the 40. It never answers, server 5 reports
	// the mask 1, and server 2 has three players.
	ASSERT_EQ(Tell("silent 39"), "ok");
	ASSERT_EQ(Tell("os 5 1"), "ok");
	ASSERT_EQ(Tell("players 2 3"), "ok");
	// A list nobody asked for is dropped.
	ASSERT_TRUE(client.InitPort());
	{
		byte data[64];
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		NetWriteCommand(msg, "servers");
		for (int b : { 10, 0, 0, 1 }) {
			msg.WriteByte(b);
		}
		msg.WriteShort(27719);
		DeliverBytes(Address(("127.0.0.1:" + std::to_string(ports[0])).c_str()), msg);
		EXPECT_TRUE(Has("while not scanning")) << Printed();
	}

	client.GetNETServers();
	EXPECT_EQ(scan.GetState(), NET_SCAN);
	ASSERT_EQ(ReadAll(), 1); // the master's list
	// Receiving the list only queues the addresses; the requests go out in RunFrame.
	EXPECT_EQ(Tell("asked 0"), "asked 0");

	scan.RunFrame();
	EXPECT_EQ(Tell("asked 32"), "asked 32");
	// All 32 answers free their places, so the next frame can ask the remaining 8. Of those only 7
	// answer, because server 39 is silent.
	EXPECT_EQ(ReadAll(), 32);
	EXPECT_EQ(scan.Num(), 32);
	scan.RunFrame();
	EXPECT_EQ(Tell("asked 40"), "asked 40");
	EXPECT_EQ(ReadAll(), 7);
	ASSERT_EQ(scan.Num(), 39);
	EXPECT_EQ(scan.GetState(), NET_SCAN);

	// The silent one times out 999 ms after its request.
	netServerTest::now += 999;
	scan.RunFrame();
	EXPECT_FALSE(Has("timeout ")) << Printed();
	netServerTest::now += 1;
	scan.RunFrame();
	EXPECT_TRUE(Has("timeout " + Server(39) + "\n")) << Printed();
	EXPECT_EQ(scan.GetState(), NET_SCAN);
	// More addresses may come until 1500 ms after the master's last.
	netServerTest::now += 500;
	scan.RunFrame();
	EXPECT_EQ(scan.GetState(), NET_SCAN);
	netServerTest::now += 1;
	scan.RunFrame();
	// The count is of the servers asked, including the silent one, while the list holds 39.
	EXPECT_TRUE(Has("Scanned 40 servers.\n")) << Printed();
	EXPECT_EQ(scan.GetState(), IDLE);

	// The records: players read, the mask kept even where it hides the server.
	int withPlayers = -1, foreign = -1;
	// The answers arrive in no fixed order, so the two records are looked up by address and not by
	// index.
	for (int i = 0; i < scan.Num(); i++) {
		const std::string address = Sys_NetAdrToString(scan[i].adr);
		if (address == Server(2)) {
			withPlayers = i;
		}
		if (address == Server(5)) {
			foreign = i;
		}
	}
	ASSERT_GE(withPlayers, 0);
	EXPECT_EQ(scan[withPlayers].clients, 3);
	EXPECT_STREQ(scan[withPlayers].nickname[2], "p2_2");
	ASSERT_GE(foreign, 0);
	EXPECT_EQ(scan[foreign].OSMask, 1);
	EXPECT_TRUE(zxServerScan::IsFiltered(scan[foreign]));
	// The sorted list holds hidden servers too, such as server 5; the filter acts on what is
	// shown.
	EXPECT_EQ(static_cast<int>(scan.SortedServers().Num()), 39);

	// A late answer of this scan is no longer expected; a new scan's challenge drops it.
	const int before = scan.Num();
	networkServer_t late = Record("late", {});
	late.adr = scan[0].adr;
	late.challenge = scan.GetChallenge();
	// A refused answer returns 0, which is also the index of the first record. Only the unchanged
	// Num shows that nothing was stored.
	EXPECT_EQ(scan.InfoResponse(late), 0);
	EXPECT_EQ(scan.Num(), before);
}

TEST_F(NetServerScan, AnswersOfAnotherScanOrAnUnaskedAddressAreDropped) {
	ASSERT_TRUE(client.InitPort());
	scan.NetScan();
	ASSERT_EQ(scan.GetState(), NET_SCAN);
	// The first address has no port and the second cannot be resolved. The frame must get past the
	// bad one and still ask the good one.
	scan.AddServer(0, "10.0.0.1");
	scan.AddServer(1, "not an address:x");
	scan.RunFrame();
	networkServer_t stale = Record("stale", {});
	Sys_StringToNetAdr("10.0.0.1:27719", &stale.adr, false);
	// The address is one that was asked, so the wrong challenge alone is the reason for the drop.
	// The next case is the reverse: the right challenge from an address nobody asked.
	stale.challenge = scan.GetChallenge() - 1;
	EXPECT_EQ(scan.InfoResponse(stale), 0);
	EXPECT_TRUE(Has("ignoring response from 10.0.0.1:27719, wrong challenge")) << Printed();
	networkServer_t unasked = stale;
	unasked.challenge = scan.GetChallenge();
	Sys_StringToNetAdr("10.0.0.2:27719", &unasked.adr, false);
	EXPECT_EQ(scan.InfoResponse(unasked), 0);
	EXPECT_TRUE(Has("NET_SCAN: reply from unknown 10.0.0.2:27719\n")) << Printed();
	EXPECT_EQ(scan.Num(), 0);

	// A port of 0 became the server port: the answer of 10.0.0.1:27719 is the one asked for.
	netServerTest::now += 30;
	networkServer_t asked = unasked;
	Sys_StringToNetAdr("10.0.0.1:27719", &asked.adr, false);
	EXPECT_EQ(scan.InfoResponse(asked), 0); // its index
	ASSERT_EQ(scan.Num(), 1);
	EXPECT_EQ(scan[0].ping, 30);

	// Stopping drops what is queued; the list stays.
	scan.SetState(IDLE);
	EXPECT_EQ(scan.SortedServers().Num(), 0);
	EXPECT_EQ(scan.Num(), 1);
	// The same answer was accepted a moment ago; after the stop its request is gone, and the
	// record is not added a second time.
	EXPECT_EQ(scan.InfoResponse(asked), 0);
	EXPECT_EQ(scan.Num(), 1);
}

TEST_F(NetServerScan, ALANScanKeepsOneRecordPerAddressAndEndsAfterItsWait) {
	scan.SetupLANScan();
	EXPECT_TRUE(Has("SetupLANScan with challenge ")) << Printed();
	// On a LAN scan no address was asked by name, so any address with the right challenge is
	// taken.
	networkServer_t server = Record("lan", {});
	Sys_StringToNetAdr("192.168.1.5:27719", &server.adr, false);
	server.challenge = scan.GetChallenge();
	netServerTest::now += 12;
	EXPECT_EQ(scan.InfoResponse(server), 0);
	// The duplicate returns 1 although only one record exists, so this value must not be used as
	// an index.
	EXPECT_EQ(scan.InfoResponse(server), 1);
	EXPECT_TRUE(Has("LAN_SCAN: duplicate server 192.168.1.5:27719\n")) << Printed();
	ASSERT_EQ(scan.Num(), 1);
	EXPECT_EQ(scan[0].ping, 12);
	EXPECT_EQ(scan[0].identifier, 0);

	// 12 + 987 makes 999 ms since the scan began, which still waits; one more ends it at 1000. The
	// answer in between did not extend the wait.
	netServerTest::now += 987;
	scan.RunFrame();
	EXPECT_EQ(scan.GetState(), LAN_SCAN);
	netServerTest::now += 1;
	scan.RunFrame();
	EXPECT_EQ(scan.GetState(), IDLE);
	EXPECT_TRUE(Has("Scanned for servers on the LAN\n")) << Printed();
}

TEST_F(NetServerScan, TheFiltersAsOneTable) {
	// For password, 1 hides servers without one and 2 hides those with one. For players, 1 hides
	// full servers (4 of 4) and 2 empty ones. A record lacking the password key, or naming a game
	// type such as Racing, is not hidden.
	const struct Row {
		const char *filter;
		int value;
		networkServer_t server;
		bool hidden;
	} rows[] = {
		{ "gui_filter_password", 0, Record("a", { { "si_usePass", "1" } }), false },
		{ "gui_filter_password", 1, Record("a", { { "si_usePass", "0" } }), true },
		{ "gui_filter_password", 1, Record("a", { { "si_usePass", "1" } }), false },
		{ "gui_filter_password", 2, Record("a", { { "si_usePass", "1" } }), true },
		{ "gui_filter_password", 2, Record("a", { { "si_usePass", "0" } }), false },
		{ "gui_filter_password", 1, Record("a", {}), false },
		{ "gui_filter_players", 1, Record("a", { { "si_maxPlayers", "4" } }, 4), true },
		{ "gui_filter_players", 1, Record("a", { { "si_maxPlayers", "4" } }, 0), false },
		{ "gui_filter_players", 2, Record("a", { { "si_maxPlayers", "4" } }, 0), true },
		{ "gui_filter_players", 2, Record("a", { { "si_maxPlayers", "4" } }, 2), false },
		{ "gui_filter_gameType", 2, Record("a", { { "si_gameType", "tourney" } }), false },
		{ "gui_filter_gameType", 2, Record("a", { { "si_gameType", "CTF" } }), true },
		{ "gui_filter_gameType", 2, Record("a", { { "si_gameType", "Racing" } }), false },
		{ "gui_filter_idle", 0, Record("a", { { "si_idleServer", "1" } }), true },
		{ "gui_filter_idle", 1, Record("a", { { "si_idleServer", "1" } }), false },
		{ "gui_filter_idle", 0, Record("a", { { "si_idleServer", "0" } }), false },
		{ "gui_filter_game", 1, Record("a", { { "fs_game", "mymod" } }), true },
		{ "gui_filter_game", 1, Record("a", { { "fs_game", "" } }), false },
		{ "gui_filter_game", 0, Record("a", { { "fs_game", "mymod" } }), false },
	};
	for (const Row &row : rows) {
		cvarSystem->SetCVarInteger(row.filter, row.value);
		EXPECT_EQ(zxServerScan::IsFiltered(row.server), row.hidden)
			<< row.filter << " " << row.value << " " << row.server.serverInfo.GetString("si_usePass");
		// Back to 0 before the next row, so that no row is decided by an earlier row's filter. At
		// 0 the idle filter still hides idle servers, but only its own rows set si_idleServer.
		cvarSystem->SetCVarInteger(row.filter, 0);
	}
	// Whatever the filters, another platform's server is hidden.
	networkServer_t foreign = Record("a", {});
	// The mask 3 has the bits 1 and 2 but not the 4 that Record gives.
	foreign.OSMask = 3;
	EXPECT_TRUE(zxServerScan::IsFiltered(foreign));
}

TEST_F(NetServerScan, RowsHaveSevenTabEndedColumns) {
	networkServer_t plain = Record(nullptr, { { "si_maxPlayers", "8" }, { "si_gameType", "CTF" } }, 3, -1);
	EXPECT_EQ(zxServerScan::RowText(plain).c_str(), std::string("Norv Server\t\tmtr_norvIcon\t3/8\tna\tCTF\t\t"));
	// A set fs_game changes the icon, and a missing si_maxPlayers prints as 0.
	networkServer_t mod = Record("x", { { "fs_game", "mymod" }, { "si_mapName", "The Box" } }, 0, 42);
	EXPECT_EQ(zxServerScan::RowText(mod).c_str(), std::string("x\t\tmtr_modIcon\t0/0\t42\t\tThe Box\t"));
}

TEST_F(NetServerScan, SortingListsFilteredRowsAndTheSelectionFillsTheDetails) {
	zxUserInterface *menu = uiManager->FindGui("guis/mainmenu.gui", true, true);
	// Must come before the answers: it tells the scan which menu and which list name to write to,
	// and the rows are read back under that name as serverList_item_0 and so on.
	scan.GUIConfig(menu, "serverList");
	scan.SetupLANScan();
	const struct {
		const char *name;
		int ping;
		const char *ip;
	} servers[] = { { "bravo", 30, "10.0.0.1:27719" }, { "^1Alpha", 50, "10.0.0.2:27719" },
					{ "charlie", 10, "10.0.0.3:27719" } };
	for (const auto &s : servers) {
		networkServer_t server = Record(s.name, { { "si_map", "maps/nowhere" }, { "si_usePass", "1" } }, 2);
		Sys_StringToNetAdr(s.ip, &server.adr, false);
		server.challenge = scan.GetChallenge();
		server.nickname[0][0] = 'A';
		server.nickname[1][0] = 'B';
		scan.InfoResponse(server);
		// InfoResponse works the ping out from the clock, so the wanted value is written over it
		// afterwards. The rows already listed do not move until the next SetSorting.
		scan[scan.Num() - 1].ping = s.ping;
	}
	// A hidden server is stored but not listed.
	networkServer_t hidden = Record("delta", {});
	hidden.OSMask = 0;
	Sys_StringToNetAdr("10.0.0.4:27719", &hidden.adr, false);
	hidden.challenge = scan.GetChallenge();
	EXPECT_EQ(scan.InfoResponse(hidden), 3);
	scan[3].ping = 99;
	// The record came with si_map only; the scan filled in si_mapName, here with the map's path.
	EXPECT_STREQ(scan[0].serverInfo.GetString("si_mapName"), "maps/nowhere");

	// Reads rows until the first empty one and keeps the text before the first tab, which is the
	// name column.
	auto listed = [&]() {
		Lines names;
		for (int i = 0;; i++) {
			const char *item = menu->GetStateString(va("serverList_item_%d", i));
			if (!item[0]) {
				break;
			}
			names.push_back(std::string(item).substr(0, std::string(item).find('\t')));
		}
		return names;
	};
	EXPECT_EQ(listed(), (Lines{ "bravo", "^1Alpha", "charlie" }));
	// Sorted without its colour code, "^1Alpha" comes before "bravo". By raw bytes the caret would
	// have counted.
	scan.SetSorting(SORT_SERVERNAME);
	EXPECT_EQ(listed(), (Lines{ "^1Alpha", "bravo", "charlie" }));
	scan.SetSorting(SORT_SERVERNAME);
	EXPECT_FALSE(scan.IsSortAscending());
	EXPECT_EQ(listed(), (Lines{ "charlie", "bravo", "^1Alpha" }));
	// A newly chosen column starts ascending even though the last one was descending: 10, 30, 50.
	// Delta, with 99, stays out of the list.
	scan.SetSorting(SORT_PING);
	EXPECT_EQ(listed(), (Lines{ "charlie", "bravo", "^1Alpha" }));

	// Nothing selected: the details are empty.
	const char *keys[] = { "server_name", "player1", "player8", "server_map", "server_IP", "server_passworded" };
	scan.GUIUpdateSelected();
	for (const char *key : keys) {
		// The default "(unset)" tells a key that was written as empty from one that was never
		// written.
		EXPECT_STREQ(menu->GetStateString(key, "(unset)"), "") << key;
	}
	// The selection is a row of the sorted list, not a record index: row 0 is charlie, which is
	// stored as record 2.
	menu->SetStateString("serverList_sel_0", "0");
	menu->SetStateString("serverList_numsel", "1");
	scan.GUIUpdateSelected();
	EXPECT_STREQ(menu->GetStateString("server_name"), "charlie");
	EXPECT_STREQ(menu->GetStateString("player1"), "A");
	EXPECT_STREQ(menu->GetStateString("player2"), "B");
	EXPECT_STREQ(menu->GetStateString("player3"), "");
	EXPECT_STREQ(menu->GetStateString("server_map"), "maps/nowhere");
	EXPECT_STREQ(menu->GetStateString("server_IP"), "10.0.0.3:27719");
	EXPECT_STREQ(menu->GetStateString("server_passworded"), "PASSWORD REQUIRED");

	networkServer_t best;
	ASSERT_TRUE(scan.GetBestPing(best));
	EXPECT_STREQ(best.serverInfo.GetString("si_name"), "charlie");
}

// The name sort compares prepared texts; its order must be IcmpNoColor's, also for the
// escapes it does not take as colours and for bytes it does not fold.
TEST_F(NetServerScan, TheNameSortOrdersAsTheColourFreeCompare) {
	zxUserInterface *menu = uiManager->FindGui("guis/mainmenu.gui", true, true);
	scan.GUIConfig(menu, "serverList");
	scan.SetupLANScan();
	// The accented names are split into two literals because the c of "cole" is a hex digit and
	// would be swallowed by the escape. "[x" and "{x" differ by 32, just as upper and lower case
	// letters do, but must not be folded together.
	const char *const names[] = { "^1Alpha", "alpha", "ALPHA2", "^^bravo", "bravo^", "bravo^ x", "^7", "",
								  "\xc9" "cole", "\xe9" "cole", "ecole", "^3^4Zed", "zed", "a^1b", "ab", "[x", "{x" };
	std::vector<std::string> expected;
	for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); i++) {
		networkServer_t server = Record(names[i], {});
		server.adr.type = NA_IP;
		server.adr.ip[0] = 10;
		// Each record needs its own address, or the LAN scan would drop it as a duplicate.
		server.adr.ip[3] = static_cast<unsigned char>(i + 1);
		server.adr.port = 27719;
		server.challenge = scan.GetChallenge();
		ASSERT_EQ(scan.InfoResponse(server), static_cast<int>(i));
		expected.push_back(names[i]);
	}
	// The sort must be stable: "^7" and "" are equal without colours, as are "^1Alpha" and
	// "alpha", and a plain std::sort could put them in either order.
	std::stable_sort(expected.begin(), expected.end(), [](const std::string &a, const std::string &b) {
		return zxStr::IcmpNoColor(a.c_str(), b.c_str()) < 0;
	});
	scan.SetSorting(SORT_SERVERNAME);
	std::vector<std::string> sorted;
	for (int i = 0; i < scan.SortedServers().Num(); i++) {
		// The sorted list holds indexes into the records, so each name takes two lookups.
		sorted.push_back(scan[scan.SortedServers()[i]].serverInfo.GetString("si_name"));
	}
	EXPECT_EQ(sorted, expected);
	// The sort keeps the order of equal names: "alpha" and "^1Alpha" stay as they came.
	EXPECT_LT(std::find(sorted.begin(), sorted.end(), "^1Alpha"), std::find(sorted.begin(), sorted.end(), "alpha"));
}

} // namespace
