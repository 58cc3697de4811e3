// The client's queries without a connection: server information, the server list, the
// remote console and its answer window, the version check and who may answer what.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/async/AsyncClient.h"
#include "framework/async/NetProtocol.h"
#include "tests/framework/support/NetClientTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Drives the client through direct query calls and hand-delivered packets, then compares what it
// printed with the commands that came in at the server side. Clear() separates the steps of a
// test, so an exact match on Printed() covers only the output since the last one.
class NetClientQueries : public zxNetClientTest {
protected:
	// The console address and password are static members of zxAsyncNetwork and outlive the
	// fixture object, so a value left here would reach later tests.
	void TearDown() override {
		zxAsyncNetwork::clientRemoteConsoleAddress.SetString("localhost");
		zxAsyncNetwork::clientRemoteConsolePassword.SetString("");
		zxNetClientTest::TearDown();
	}
	std::string ServerText() const { return Sys_NetAdrToString(serverAdr); }
};

TEST_F(NetClientQueries, ServerInfoWithAndWithoutAnAddress) {
	client.GetServerInfo(ServerText().c_str());
	EXPECT_EQ(Received(), Lines{ "getInfo" });

	Clear();
	client.GetServerInfo("");
	EXPECT_EQ(Printed(), "no server found\n");
	Clear();
	// The .invalid top-level domain is reserved for names that do not exist, so the look-up is
	// expected to fail wherever the test runs.
	client.GetServerInfo("no.such.host.invalid");
	EXPECT_EQ(Printed(), "Couldn't get server address for \"no.such.host.invalid\"\n");
	EXPECT_EQ(Received(), Lines{});

	// While connected, no address means the server.
	client.ConnectToServer(serverAdr);
	client.GetServerInfo(nullptr);
	// A single entry also shows that ConnectToServer alone has sent nothing yet; a challenge
	// request would stand in the list as well.
	EXPECT_EQ(Received(), Lines{ "getInfo" });
}

TEST_F(NetClientQueries, TheRemoteConsoleAnswersForTenSeconds) {
	zxAsyncNetwork::clientRemoteConsoleAddress.SetString(ServerText().c_str());
	zxAsyncNetwork::clientRemoteConsolePassword.SetString("pw");
	// The clock is set by hand because the answer window is measured from the moment of sending.
	// The rows below add their offset to the same 50000.
	client.realTime = 50000;
	client.RemoteConsole("status now");
	// This has to be an ASSERT: bodies[0] is read next and does not exist if nothing arrived.
	ASSERT_EQ(Received(), Lines{ "rcon" });
	zxBitMsg body;
	body.Init(bodies[0].data(), static_cast<int>(bodies[0].size()));
	body.SetSize(static_cast<int>(bodies[0].size()));
	body.BeginReading();
	netRcon_t rcon;
	ASSERT_TRUE(rcon.Read(body));
	EXPECT_STREQ(rcon.password, "pw");
	EXPECT_STREQ(rcon.text, "status now");

	netPrint_t answer;
	answer.code = SERVER_PRINT_RCON;
	zxStr::Copynz(answer.text, "the answer", sizeof(answer.text));
	const struct {
		int after;
		netadr_t from;
		bool accepted;
	} rows[] = { { 9000, serverAdr, true },
				 { 9000, Address("127.0.0.2:27719"), false },
				 { 10000, serverAdr, true },
				 { 11000, serverAdr, false } };
	for (const auto &row : rows) {
		SCOPED_TRACE(row.after);
		Clear();
		client.realTime = 50000 + row.after;
		Deliver(row.from, answer);
		EXPECT_EQ(Has("the answer\n"), row.accepted) << Printed();
		// The two checks are opposites, so an answer is either printed or reported as coming from
		// a bad source, never silently dropped.
		EXPECT_EQ(Has("got message 'print' from bad source: " + std::string(Sys_NetAdrToString(row.from))),
				  !row.accepted)
			<< Printed();
	}
}

TEST_F(NetClientQueries, TheVersionCheckGoesOutOnceUnlessAskedFromTheMenu) {
	client.SendVersionCheck(false);
	EXPECT_EQ(client.updateState, UPDATE_SENT);
	EXPECT_FALSE(client.showUpdateMessage);
	EXPECT_TRUE(Has("sent a version check request\n")) << Printed();
	Clear();
	// The state is still UPDATE_SENT from the first call, which is enough to refuse another
	// automatic check. The same call with true goes out again and sets showUpdateMessage.
	client.SendVersionCheck(false);
	EXPECT_EQ(Printed(), "^8up-to-date check was already performed\n");
	Clear();
	client.SendVersionCheck(true);
	EXPECT_TRUE(client.showUpdateMessage);
	EXPECT_TRUE(Has("sent a version check request\n")) << Printed();
}

TEST_F(NetClientQueries, ListServersPrintsIndexNamePingAndAddress) {
	// The null leaves si_name unset for the second server. Its line then has an empty name between
	// two spaces: "1:  21ms".
	const char *names[] = { "first", nullptr };
	for (int i = 0; i < 2; i++) {
		networkServer_t server;
		server.adr = Address(i ? "10.0.0.2:27720" : "10.0.0.1:27719");
		if (names[i]) {
			server.serverInfo.Set("si_name", names[i]);
		}
		server.ping = 20 + i;
		client.serverList.Append(server);
	}
	client.ListServers();
	EXPECT_EQ(Printed(), "  0: first 20ms (10.0.0.1:27719)\n  1:  21ms (10.0.0.2:27720)\n");
	// The game's end lets the list go while the dictionaries' string pool is still up.
	client.Shutdown();
	EXPECT_EQ(client.serverList.Num(), 0);
}

TEST_F(NetClientQueries, AnInfoResponseKeepsAtMostThirtyTwoPlayersWithShortNames) {
	// Written by hand: our server never lists more than its slots.
	byte data[CLIENT_MAX_PACKET];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	// A LAN scan takes the answer of its own challenge.
	client.serverList.SetupLANScan();
	const int challenge = client.serverList.GetChallenge();
	// The fields go out in the order in which the client reads them: command, challenge, protocol,
	// info dictionary, player records, end of list and a closing integer. A field moved here would
	// shift the ones after it.
	NetWriteCommand(msg, netInfoResponse_t::command);
	msg.WriteInt(challenge);
	msg.WriteInt(ASYNC_PROTOCOL_VERSION);
	zxDict info;
	info.Set("si_name", "crowded");
	msg.WriteDeltaDict(info, nullptr);
	const std::string longName(100, 'n');
	// Forty records go out, but i % 32 keeps the player number between 0 and 31, so records 32 to
	// 39 repeat the numbers 0 to 7. It is the count of records that passes the limit, not a number
	// out of range.
	for (int i = 0; i < 40; i++) {
		msg.WriteByte(i % 32);
		msg.WriteShort(i);
		msg.WriteInt(1000);
		msg.WriteString(longName.c_str());
	}
	// The end mark stands where the next record's player number would be.
	msg.WriteByte(NET_LIST_END);
	msg.WriteInt(-1);
	DeliverBytes(Address("10.1.1.1:27719"), msg);
	ASSERT_EQ(client.serverList.Num(), 1);
	const networkServer_t &server = client.serverList[0];
	EXPECT_EQ(server.clients, 32);
	EXPECT_EQ(server.challenge, challenge);
	// Slot 31 is the last one kept. Its name of 100 characters is cut to 31, which leaves room for
	// the terminating zero.
	EXPECT_EQ(strlen(server.nickname[31]), 31u);
	EXPECT_STREQ(server.serverInfo.GetString("si_name"), "crowded");
	EXPECT_TRUE(Has("0: server 10.1.1.1:27719 - protocol 5.43 - crowded\n")) << Printed();

	// Another protocol is not listed.
	byte other[64];
	zxBitMsg old;
	old.Init(other, sizeof(other));
	NetWriteCommand(old, netInfoResponse_t::command);
	old.WriteInt(9);
	// The major number sits in the upper 16 bits and the minor in the lower, so this value reads
	// as protocol 4.1. Nothing follows it, since the client is expected to stop at the version.
	old.WriteInt((4 << 16) | 1);
	DeliverBytes(Address("10.1.1.2:27719"), old);
	EXPECT_EQ(client.serverList.Num(), 1);
	EXPECT_TRUE(Has("server 10.1.1.2:27719 ignored - protocol 4.1, expected 5.43\n")) << Printed();
}

TEST_F(NetClientQueries, OnlyTheServerOrTheConsoleAddressMayAnswer) {
	client.ConnectToServer(serverAdr);
	// Puts the last console command far in the past. Otherwise the ten-second answer window could
	// still count as open while the test clock is low.
	client.lastRconTime = -100000;
	const struct {
		const char *command;
		const char *printed;
	} rows[] = {
		{ "challengeResponse", "got message 'challengeResponse' from bad source: 127.0.0.9:1\n" },
		{ "servers", "got message 'servers' from bad source: 127.0.0.9:1\n" },
		{ "newVersion", "got message 'newVersion' from bad source: 127.0.0.9:1\n" },
		{ "whatever", "got message 'whatever' from bad source: 127.0.0.9:1\n" },
	};
	for (const auto &row : rows) {
		Clear();
		byte data[256];
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		NetWriteCommand(msg, row.command);
		msg.WriteInt(5);
		DeliverBytes(Address("127.0.0.9:1"), msg);
		EXPECT_EQ(Printed(), std::string("^8") + row.printed);
		// A challengeResponse from a stranger must not move the connection on, so the state is
		// checked after each row.
		EXPECT_EQ(client.clientState, CS_CHALLENGING);
	}
	// The server's unknown commands are named.
	Clear();
	// The same unknown command from the server's own address gets another message: the sender is
	// accepted and only the command is ignored.
	byte data[64];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	NetWriteCommand(msg, "whatever");
	DeliverBytes(serverAdr, msg);
	EXPECT_EQ(Printed(), "^8ignored message from " + ServerText() + ": whatever\n");
}

} // namespace
