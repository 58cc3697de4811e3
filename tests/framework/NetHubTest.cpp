// The network hub: its variables, its commands and their refusals, and the master slots.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "tests/framework/support/SessionTestSupport.h"
#include "zxlib/CmdArgs.h"

namespace {

// The hub's commands are registered once for the test program.
void InitHubOnce() {
	// A local static outlives the fixtures, so only the first SetUp runs Init. The hub's variables
	// therefore keep what earlier tests set, which is why the test of the defaults resets each one
	// first.
	static bool done = false;
	if (!done) {
		done = true;
		zxAsyncNetwork::Init();
	}
}

// Filled by Collect. The completion functions take a plain function pointer with no room for
// context, so the results have to go to a global that is emptied before each use.
std::vector<std::string> completions;

void Collect(const char *s) {
	completions.push_back(s);
}

// Shares the hub's static server, client and master slots between tests. Nothing in them goes away
// with the fixture object, so whatever a test changes has to be put back, either at its end or in
// TearDown.
class NetHub : public zxSessionTest {
protected:
	void SetUp() override {
		zxSessionTest::SetUp();
		// The hub registers its commands and variables with the systems the base sets up, so it
		// comes after them. Clear() then drops whatever both steps printed.
		InitHubOnce();
		Clear();
	}
	void TearDown() override {
		zxAsyncNetwork::server.Kill();
		zxAsyncNetwork::server.ClosePort();
		zxAsyncNetwork::masterServerDecl.Clear();
		// The slots may point at entries that were local to a test and no longer exist, so each
		// one is reset to its empty state.
		for (master_t &m : zxAsyncNetwork::masters) {
			m = master_t();
		}
		zxSessionTest::TearDown();
	}
};

TEST_F(NetHub, VariablesWithTheirDefaultsFlagsRangesAndTexts) {
	// Short names for the flags that recur in the table. CVAR_STATIC is left out of the rows and
	// added in the comparison, since each of these variables carries it.
	const int S = CVAR_SYSTEM, I = CVAR_INTEGER, B = CVAR_BOOL, N = CVAR_NOCHEAT, A = CVAR_ARCHIVE;
	struct Row {
		const char *name, *value;
		int flags;
		float min, max; // min >= max: none (booleans complete 0 and 1 without one)
		const char *description;
	} rows[] = {
		{ "net_verbose", "0", S | I | N, 0, 2, "1 = verbose output, 2 = even more verbose output" },
		{ "net_allowCheats", "0", S | B | CVAR_NETWORKSYNC, 1, -1, "Allow cheats in network game" },
		{ "net_serverDedicated", "0", S | I | CVAR_SERVERINFO | N, 0, 2,
		  "1 = text console dedicated server, 2 = graphical dedicated server" },
		{ "net_serverSnapshotDelay", "50", S | I | N, 1, -1, "delay between snapshots in milliseconds" },
		{ "net_serverMaxClientRate", "16000", S | I | A | N, 1, -1, "maximum rate to a client in bytes/sec" },
		{ "net_clientMaxRate", "16000", S | I | A | N, 1, -1,
		  "maximum rate requested by client from server in bytes/sec" },
		{ "net_serverMaxUsercmdRelay", "5", S | I | N, 1, 10,
		  "maximum number of usercmds from other clients the server relays to a client" },
		{ "net_serverZombieTimeout", "5", S | I | N, 1, -1, "disconnected client timeout in seconds" },
		{ "net_serverClientTimeout", "40", S | I | N, 1, -1, "client time out in seconds" },
		{ "net_clientServerTimeout", "40", S | I | N, 1, -1, "server time out in seconds" },
		{ "net_serverDrawClient", "-1", S | I, 1, -1, "number of client for which to draw view on server" },
		{ "net_serverRemoteConsolePassword", "", S | N, 1, -1, "remote console password" },
		{ "net_clientPrediction", "16", S | I | N, 1, -1, "additional client side prediction in milliseconds" },
		{ "net_clientMaxPrediction", "1000", S | I | N, 1, -1,
		  "maximum number of milliseconds a client can predict ahead of server." },
		{ "net_clientUsercmdBackup", "5", S | I | N, 1, -1, "number of usercmds to resend" },
		{ "net_clientRemoteConsoleAddress", "localhost", S | N, 1, -1, "remote console address" },
		{ "net_clientRemoteConsolePassword", "", S | N, 1, -1, "remote console password" },
		{ "net_LANServer", "0", S | B | N, 1, -1, "config LAN games only - affects clients and servers" },
		{ "net_serverReloadEngine", "0", S | I | N, 1, -1,
		  "perform a full reload on next map restart (including flushing referenced pak files) - decreased if > 0" },
		{ "net_serverAllowServerMod", "0", S | B | N, 1, -1, "allow server-side mods" },
		{ "si_idleServer", "0", S | B | CVAR_SERVERINFO | CVAR_INIT, 1, -1, "game clients are idle" },
		{ "net_clientDownload", "1", S | I | A, 1, -1,
		  "client pk4 downloads policy: 0 - never, 1 - ask, 2 - always (will still prompt for binary code)" },
	};
	// Limits the comparison to flags the table can name. Bits outside the mask, such as state kept
	// at run time, do not make a row fail.
	const int known = CVAR_BOOL | CVAR_INTEGER | CVAR_SYSTEM | CVAR_SERVERINFO | CVAR_NETWORKSYNC | CVAR_NOCHEAT |
					  CVAR_ARCHIVE | CVAR_INIT | CVAR_ROM | CVAR_STATIC;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		const zxCVar *v = cvarSystem->Find(row.name);
		ASSERT_NE(v, nullptr);
		// The declared default, whatever an earlier test in this process set.
		Run(std::string("reset ") + row.name + "\n");
		EXPECT_STREQ(v->GetString(), row.value);
		EXPECT_EQ(v->GetFlags() & known, row.flags | CVAR_STATIC);
		EXPECT_STREQ(v->GetDescription(), row.description);
		// The pair 1, -1 marks a variable without a range. In that case only the order of the two
		// limits is checked, not their values.
		if (row.min < row.max) {
			EXPECT_EQ(v->GetMinValue(), row.min);
			EXPECT_EQ(v->GetMaxValue(), row.max);
		} else {
			EXPECT_GE(v->GetMinValue(), v->GetMaxValue()) << "no range";
		}
	}
}

TEST_F(NetHub, IntegerCompletionsOfferTheArgumentAndEachValue) {
	struct Row {
		// The argument plays no part in the result: a word that is no number, a missing argument
		// and a valid value all bring up the full range, with the variable's own name in front of
		// each value.
		const char *line;
		std::vector<std::string> expected;
	} rows[] = {
		{ "net_serverMaxUsercmdRelay x",
		  { "net_serverMaxUsercmdRelay 1", "net_serverMaxUsercmdRelay 2", "net_serverMaxUsercmdRelay 3",
			"net_serverMaxUsercmdRelay 4", "net_serverMaxUsercmdRelay 5", "net_serverMaxUsercmdRelay 6",
			"net_serverMaxUsercmdRelay 7", "net_serverMaxUsercmdRelay 8", "net_serverMaxUsercmdRelay 9",
			"net_serverMaxUsercmdRelay 10" } },
		{ "net_verbose", { "net_verbose 0", "net_verbose 1", "net_verbose 2" } },
		{ "net_serverDedicated 1", { "net_serverDedicated 0", "net_serverDedicated 1", "net_serverDedicated 2" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.line);
		const zxCVar *v = cvarSystem->Find(zxCmdArgs(row.line, true).Argv(0));
		ASSERT_NE(v, nullptr);
		// Checked before the call below, which goes straight through this pointer.
		ASSERT_NE(v->GetValueCompletion(), nullptr);
		completions.clear();
		v->GetValueCompletion()(zxCmdArgs(row.line, true), Collect);
		EXPECT_EQ(completions, row.expected);
	}
}

TEST_F(NetHub, TheTwelveCommandsWithTheirHelp) {
	const char *rows[][2] = {
		{ "spawnServer", "spawns a server" },
		{ "nextMap", "loads the next map on the server" },
		{ "connect", "connects to a server" },
		{ "reconnect", "reconnect to the last server we tried to connect to" },
		{ "serverInfo", "shows server info" },
		{ "LANScan", "scans LAN for servers" },
		{ "listServers", "lists scanned servers" },
		{ "rcon", "sends remote console command to server" },
		{ "heartbeat", "send a heartbeat to the the master servers" },
		{ "kick", "kick a client by connection number" },
		{ "checkNewVersion", "check if a new version of the game is available" },
		{ "updateUI", "internal - cause a sync down of game-modified userinfo" },
	};
	for (const auto &row : rows) {
		// The listing indents a name by two spaces and pads it to 24 columns. The longest,
		// checkNewVersion, takes 17 of them, so resize only adds blanks and never cuts.
		std::string line = "  " + std::string(row[0]);
		line.resize(24, ' ');
		// The filter matches from the start of a name: "listCmds connect" reports one command
		// although reconnect contains the same word.
		EXPECT_EQ(Run(std::string("listCmds ") + row[0] + "\n"), line + row[1] + "\n1 commands\n");
	}
}

TEST_F(NetHub, CommandsRefuseWhatTheyCannotDo) {
	// For updateUI the argument count is checked before the server, so with two arguments the
	// complaint is about the arguments although no server runs either.
	struct Row {
		const char *line, *expected;
	} rows[] = {
		{ "kick 1\n", "server is not running\n" },
		{ "heartbeat\n", "server is not running\n" },
		{ "connect a b\n", "USAGE: connect <serverName>\n" },
		{ "connect\n", "USAGE: connect <serverName>\n" },
		{ "updateUI 1 2\n", "^3WARNING: ^1zxAsyncNetwork::UpdateUI_f: wrong arguments\n\n" },
		{ "updateUI 1\n", "^3WARNING: ^1zxAsyncNetwork::UpdateUI_f: server is not active\n\n" },
	};
	for (const Row &row : rows) {
		EXPECT_EQ(Run(row.line), row.expected) << row.line;
	}
	// The client's own commands reach it with their arguments: a server port of ours
	// receives what they send.
	zxPort target;
	// Port 0 lets the system pick a free one, which GetPort() then reports.
	ASSERT_TRUE(target.InitForPort(0));
	const std::string address = "127.0.0.1:" + std::to_string(target.GetPort());
	StandInCalls_Clear();
	Clear();
	// The order matters: connect gives serverInfo its target when no address is named, and gives
	// reconnect a server to return to. The two blanks in the rcon line disappear, because the
	// arguments are split and joined again with single spaces.
	Run("connect " + address + "\nrcon status  now\nserverInfo\nLANScan\nreconnect\nlistServers\ncheckNewVersion\n");
	zxAsyncClient &client = zxAsyncNetwork::client;
	EXPECT_NE(Printed().find("\"" + address + "\" resolved to localhost:" + std::to_string(target.GetPort()) + "\n"),
			  std::string::npos)
		<< Printed();
	EXPECT_EQ(client.clientState, CS_CHALLENGING);
	EXPECT_EQ(client.updateState, UPDATE_SENT);
	EXPECT_EQ(client.serverList.GetState(), LAN_SCAN);
	// The client is static, and a scan left running would go on into later tests.
	client.serverList.SetState(IDLE);
	std::vector<std::string> sent;
	byte data[CLIENT_MAX_PACKET];
	netadr_t from;
	int size;
	// Reads until the port is empty, so a packet that is not expected shows up in the comparison
	// too.
	while (target.GetPacket(from, data, size, sizeof(data))) {
		zxBitMsg msg;
		msg.Init(data, size);
		msg.SetSize(size);
		msg.BeginReading();
		char command[MAX_CONNECTIONLESS_COMMAND];
		msg.ReadShort();
		msg.ReadString(command, sizeof(command));
		sent.push_back(command);
		netRcon_t rcon;
		// The read position is now just behind the command, where the body of the rcon message
		// begins. Its text is added so that the joined arguments can be compared.
		if (sent.back() == "rcon" && rcon.Read(msg)) {
			sent.back() += std::string(" ") + rcon.text;
		}
	}
	// connect and reconnect send nothing at once; they only leave the client in CS_CHALLENGING.
	// The scan and the version check do not go to this port.
	EXPECT_EQ(sent, (std::vector<std::string>{ "rcon status now", "getInfo" }));
	// Puts the shared client back to a state without connection, check or port for the next test.
	client.DisconnectFromServer();
	client.updateState = UPDATE_NONE;
	client.ClosePort();
}

// A running server (no local client) on a free port of loopback, with the box map.
class NetHubServer : public NetHub {
protected:
	void SetUp() override {
		NetHub::SetUp();
		Start({ { "maps/box.map", "{ \"classname\" \"worldspawn\" }\n" }, { "maps/box.proc", MINIMAL_PROC } });
		// The server needs a definite port number, so a probe finds a free one and is closed again
		// to let the server bind it.
		zxPort probe;
		ASSERT_TRUE(probe.InitForPort(0));
		port = probe.GetPort();
		probe.Close();
		cvarSystem->SetCVarInteger("net_port", port);
		cvarSystem->SetCVarString("net_ip", "127.0.0.1");
		cvarSystem->SetCVarString("si_map", "box", CVAR_SERVERINFO);
		// Declared as the game module declares it: a setting of the server, not a cheat.
		cvarSystem->SetCVarString("si_gameType", "deathmatch", CVAR_SERVERINFO);
		// Nothing an earlier test left in the command buffer runs in this one.
		cmdSystem->ExecuteCommandBuffer();
		cvarSystem->SetCVarBool("net_LANServer", true);
		cvarSystem->SetCVarInteger("net_serverDedicated", 1);
		Clear();
	}
	void TearDown() override {
		// The server is stopped while its settings still hold, and they are put back afterwards.
		// They are variables of the whole process and would otherwise shape later tests.
		zxAsyncNetwork::server.Kill();
		cvarSystem->SetCVarInteger("net_serverDedicated", 0);
		cvarSystem->SetCVarBool("net_LANServer", false);
		cvarSystem->SetCVarInteger("net_port", 0);
		NetHub::TearDown();
	}
	int port = 0;
};

TEST_F(NetHubServer, KickRefusalsAndSpawnServerRestartsARunningMap) {
	Run("spawnServer box\n");
	ASSERT_TRUE(zxAsyncNetwork::server.IsActive()) << Printed();
	EXPECT_NE(Printed().find(va("Server spawned on port %i.\n", port)), std::string::npos) << Printed();

	EXPECT_EQ(Run("kick\n"), "usage: kick <client number>\n");
	// A word that is no number is treated like a missing argument, while -1 is read as a number
	// and refused as the host.
	EXPECT_EQ(Run("kick one\n"), "usage: kick <client number>\n");
	EXPECT_EQ(Run("kick -1\n"), "can't kick the host\n");

	// A second spawn restarts the map instead of starting another server.
	const std::string restart = Run("spawnServer\n");
	// The restart shows in the output by name, and the missing "Server spawned" line below
	// confirms that no second server came up.
	EXPECT_NE(restart.find("serverMapRestart"), std::string::npos) << restart;
	EXPECT_EQ(restart.find("Server spawned"), std::string::npos) << restart;
}

TEST_F(NetHub, MasterAddressesResolveOnceWithTheirPorts) {
	// The slots only point at these local entries, so they must not be used after the test;
	// TearDown empties them.
	zxMasterServer entries[4];
	// One row per slot: an address without a port, a name that cannot resolve, an address whose
	// port comes from its entry, and an empty address. Slot 4 gets no entry at all.
	const char *rows[][2] = {
		{ "127.0.0.1", "" }, { "no.such.host.invalid", "" }, { "127.0.0.2", "27000" }, { "", "" } };
	for (int i = 0; i < 4; i++) {
		entries[i].SetAddress(rows[i][0]);
		entries[i].SetPorts(rows[i][1]);
		zxAsyncNetwork::masters[i] = master_t();
		zxAsyncNetwork::masters[i].masterServer = &entries[i];
	}
	netadr_t adr = {};
	ASSERT_TRUE(zxAsyncNetwork::GetMasterAddress(0, adr));
	EXPECT_EQ(adr.port, 27650) << "no port anywhere";
	EXPECT_EQ(adr.type, NA_LOOPBACK);
	ASSERT_TRUE(zxAsyncNetwork::GetMasterAddress(2, adr));
	EXPECT_EQ(adr.port, 27000) << "the entry's port";
	EXPECT_FALSE(zxAsyncNetwork::GetMasterAddress(3, adr)) << "no address";
	EXPECT_FALSE(zxAsyncNetwork::GetMasterAddress(4, adr)) << "no entry";

	Clear();
	EXPECT_FALSE(zxAsyncNetwork::GetMasterAddress(1, adr));
	EXPECT_EQ(Printed(), "Failed to resolve master 1: no.such.host.invalid\n");
	// Once a run: later asks answer the zero address without a second look-up.
	EXPECT_TRUE(zxAsyncNetwork::GetMasterAddress(1, adr));
	// After the failed look-up the call answers true with an address of type NA_BAD, so the return
	// value alone does not say that the master can be reached.
	EXPECT_EQ(adr.type, NA_BAD);
	// The output has not been cleared since the first try, so the single line proves that no
	// second look-up was reported.
	EXPECT_EQ(Printed(), "Failed to resolve master 1: no.such.host.invalid\n");
	// Without an index the call answers for slot 0; slot 2 would have given 27000.
	EXPECT_EQ(zxAsyncNetwork::GetMasterAddress().port, 27650);
}

} // namespace
