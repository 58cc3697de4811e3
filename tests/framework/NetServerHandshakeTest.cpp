// The server's port, its game start and the handshake: a peer port of this test speaks the
// connectionless messages to the running server over loopback; the server's clock is the
// test's.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "tests/framework/support/NetServerPeer.h"
#include "tests/framework/support/NetServerTestSupport.h"
#include "zxlib/CmdArgs.h"

namespace {

// Nothing sets this back between tests, so the time carries on from one test to the next and never
// runs backwards for the server.
unsigned int fakeNow = 1000;
unsigned int FakeClock() {
	return fakeNow;
}

// The chat lines the server asks for, one argument each, read back as the game reads them.
std::vector<std::string> chatLines;
int chatArgs = 0;
// Argc counts the command name too, so a line that arrived as one quoted argument gives chatArgs
// 2. A name that broke out of its quotes would change that count or the text.
void AddChatLine_f(const zxCmdArgs &args) {
	zxStr line;
	zxCmdSystem::UnquoteText(args.Argv(1), line);
	chatLines.push_back(line.c_str());
	chatArgs = args.Argc();
}
// Anything a hostile name could try to run.
std::vector<std::string> ranQuit;
// Stands in for the real command: an injected quit leaves a record here instead of ending the test
// program.
void Quit_f(const zxCmdArgs &args) {
	ranQuit.push_back("quit");
}

// The game's answer to a connect is the test's.
class zxAdmittingGame : public zxRecordingGame {
public:
	allowReply_t reply = ALLOW_YES;
	// The password is copied into a std::string, so a test can read it after the connect has been
	// handled. The reason is left empty on ALLOW_YES and is bounded by its 1024 bytes otherwise.
	allowReply_t ServerAllowClient(int, const char *, const char *, const char *password, char reason[1024]) override {
		lastPassword = password;
		zxStr::Copynz(reason, reply == ALLOW_YES ? "" : "a password please", 1024);
		return reply;
	}
	std::string lastPassword;
};

// The -1 defaults keep an unanswered request apart from real values: client 0 is a valid slot, so
// a 0 there would look like a successful connect. Only the fields that belong to the received
// command are filled.
struct Reply {
	std::string command;
	int code = -1, answer = -1, challenge = 0, clientNum = -1;
	std::string text;
};

class NetServerHandshake : public zxSessionTest {
protected:
	zxAsyncServer &server = zxAsyncNetwork::server;
	zxAdmittingGame admitting;
	zxPort peer;
	netadr_t serverAdr = {};

	void SetUp() override {
		zxSessionTest::SetUp();
		// Init and the quit command are set up once per process, however many tests of this
		// fixture run. The chat command below is added and removed for each test instead.
		static bool registered = false;
		if (!registered) {
			registered = true;
			zxAsyncNetwork::Init();
			cmdSystem->AddCommand("quit", Quit_f, CMD_FL_SYSTEM, "test quit");
		}
		// This test's own, gone when it ends: other tests give the name their own.
		cmdSystem->AddCommand("addChatLine", AddChatLine_f, CMD_FL_GAME, "test chat line");
		// The game pointer must be changed before the map starts, so that connects are answered by
		// this object. The object is a member of the fixture, which is why TearDown points game
		// back at the module before it goes.
		game = &admitting;
		Start({ { "maps/box.map", "{ \"classname\" \"worldspawn\" }\n" }, { "maps/box.proc", MINIMAL_PROC } });
		ASSERT_TRUE(netServerTest::UseBoxOnAFreePort());
		ASSERT_TRUE(peer.InitForPort(0));
		server.milliseconds = FakeClock;
		chatLines.clear();
		ranQuit.clear();
		Clear();
	}
	void TearDown() override {
		// The server is stopped first, then its slots are freed and its port closed. The server
		// object is shared by the whole program, so a slot or port left behind would be met by the
		// next test.
		server.Kill();
		NetFreeEverySlot(server);
		server.ClosePort();
		server.milliseconds = nullptr;
		netServerTest::ForgetBox();
		cmdSystem->RemoveCommand("addChatLine");
		game = &module;
		zxSessionTest::TearDown();
	}

	// A failed ASSERT in here returns only from this helper, not from the test that called it. The
	// address is parsed without a port, and the port the server really got is put in afterwards.
	void SpawnBox() {
		server.Spawn();
		ASSERT_TRUE(server.IsActive()) << Printed();
		Sys_StringToNetAdr("127.0.0.1", &serverAdr, false);
		serverAdr.port = static_cast<unsigned short>(server.GetPort());
	}
	// The server's clock moves on by msec.
	void Advance(int msec) {
		// Goes in steps of at most 100 ms, so the server sees the time pass gradually.
		// Advance(250) moves the clock by 100, 100 and 50 and calls UpdateTime three times.
		for (; msec > 0; msec -= 100) {
			fakeNow += msec < 100 ? msec : 100;
			server.UpdateTime(100);
		}
	}
	// One datagram from the port to the server, which reads what waits for it.
	void Send(zxPort &from, const std::function<void(zxBitMsg &)> &write) {
		NetSendToServer(server, from, serverAdr, write);
	}
	void Challenge(zxPort &from, int clientId) {
		Send(from, [&](zxBitMsg &m) {
			netChallenge_t c;
			c.clientId = clientId;
			c.Write(m);
		});
	}
	void Connect(zxPort &from, int challenge, int clientId, int protocol = ASYNC_PROTOCOL_VERSION,
				 const char *password = "") {
		Send(from, [&](zxBitMsg &m) {
			netConnect_t c;
			c.protocol = protocol;
			c.challenge = challenge;
			c.clientId = clientId;
			// The checksum is taken from the running declarations, so this connect passes the data
			// check; the refusal test builds its own message to offset it.
			c.dataChecksum = declManager->GetChecksum();
			zxStr::Copynz(c.password, password, sizeof(c.password));
			zxStr::Copynz(c.guid, "guid-of-peer", sizeof(c.guid));
			c.Write(m);
		});
	}
	// The server's answer, or an empty command when none comes within a second.
	Reply Receive(zxPort &at) {
		// The buffer and the two static messages below are shared by all calls and overwritten by
		// the next one. What a test needs is therefore copied into the Reply, the text as a
		// std::string.
		static byte data[MAX_MESSAGE_SIZE];
		zxBitMsg msg;
		Reply r;
		r.command = NetReceiveFromServer(at, data, msg, 1000);
		if (r.command == "print") {
			static netPrint_t p;
			p.Read(msg, nullptr);
			r.code = p.code;
			r.answer = p.allowReply;
			r.text = p.text;
		} else if (r.command == "challengeResponse") {
			static netChallengeResponse_t c;
			c.Read(msg);
			r.challenge = c.challenge;
		} else if (r.command == "connectResponse") {
			netConnectResponse_t c;
			c.Read(msg);
			r.clientNum = c.clientNum;
		}
		return r;
	}
	// An EXPECT is used because a function that returns a value cannot hold an ASSERT. After a
	// failure the caller gets the default challenge 0 and goes on.
	int ChallengeOf(zxPort &from, int clientId) {
		Challenge(from, clientId);
		const Reply r = Receive(from);
		EXPECT_EQ(r.command, "challengeResponse");
		return r.challenge;
	}
	// A connected slot for the port, or -1.
	int Join(zxPort &from, int clientId) {
		// The challenge has to come first: the connect is checked against the one given to this
		// port. A refusal and silence both end as -1.
		const int challenge = ChallengeOf(from, clientId);
		Connect(from, challenge, clientId);
		const Reply r = Receive(from);
		return r.command == "connectResponse" ? r.clientNum : -1;
	}
};

TEST_F(NetServerHandshake, PortFallsBackOverTheFourServerPorts) {
	cvarSystem->SetCVarInteger("net_port", 0);
	std::vector<std::unique_ptr<zxPort>> taken;
	taken.push_back(std::make_unique<zxPort>());
	// The result does not matter: if the bind fails, something else already holds the port, and it
	// is just as unavailable to the server.
	taken.back()->InitForPort(PORT_SERVER);
	zxPort probe;
	// Another program may hold the second port. The exact port is checked only when this probe
	// could open it, and the probe is closed again so that the server can have it.
	const bool nextFree = probe.InitForPort(PORT_SERVER + 1);
	probe.Close();
	{
		auto s = std::make_unique<zxAsyncServer>();
		ASSERT_TRUE(s->InitPort()) << Printed();
		if (nextFree) {
			EXPECT_EQ(s->GetPort(), PORT_SERVER + 1);
		}
		EXPECT_NE(s->GetPort(), PORT_SERVER);
	}
	// Starts at 1 because the first port is already held. With all NUM_SERVER_PORTS gone, InitPort
	// has nothing left to fall back on and must fail.
	for (int i = 1; i < NUM_SERVER_PORTS; i++) {
		taken.push_back(std::make_unique<zxPort>());
		taken.back()->InitForPort(PORT_SERVER + i);
	}
	Clear();
	auto s = std::make_unique<zxAsyncServer>();
	EXPECT_FALSE(s->InitPort());
	EXPECT_NE(Printed().find("Unable to open server network port.\n"), std::string::npos) << Printed();
}

TEST_F(NetServerHandshake, WithoutAGameEveryRequestIsToldThereIsNone) {
	// Only the port is opened and no map is spawned, so SpawnBox, which would also fill serverAdr,
	// cannot be used here.
	ASSERT_TRUE(server.InitPort());
	Sys_StringToNetAdr("127.0.0.1", &serverAdr, false);
	serverAdr.port = static_cast<unsigned short>(server.GetPort());
	Challenge(peer, 5);
	const Reply r = Receive(peer);
	EXPECT_EQ(r.command, "print");
	EXPECT_EQ(r.code, SERVER_PRINT_MISC);
	EXPECT_EQ(r.text, "#str_04849");
}

TEST_F(NetServerHandshake, SpawnStartsTheMapAndAMissingMapIsRefused) {
	SpawnBox();
	EXPECT_NE(Printed().find(va("Server spawned on port %i.\n", server.GetPort())), std::string::npos);
	EXPECT_NE(Printed().find("net_LANServer is enabled. Not sending heartbeats\n"), std::string::npos);
	EXPECT_EQ(server.GetLocalClientNum(), -1);
	const std::vector<std::string> calls = Calls({ "game InitFromNewMap" });
	// Comparing the whole list also proves that the map was started exactly once.
	EXPECT_EQ(calls, std::vector<std::string>{ "game InitFromNewMap maps/box.map rw sw server" });

	server.Kill();
	cvarSystem->SetCVarString("si_map", "nothere");
	Clear();
	server.Spawn();
	EXPECT_NE(Printed().find("Can't find map maps/nothere.map\n"), std::string::npos) << Printed();
	// The game stops with the "disconnect" the refusal queued.
	cmdSystem->ExecuteCommandBuffer();
	EXPECT_FALSE(server.IsActive());
}

TEST_F(NetServerHandshake, ChallengeThenConnectAndEachRefusal) {
	SpawnBox();
	Clear();
	const int challenge = ChallengeOf(peer, 77);
	EXPECT_NE(Printed().find(va("sending challenge 0x%x to localhost:%d\n", static_cast<unsigned int>(challenge),
								peer.GetPort())),
			  std::string::npos)
		<< Printed();
	// A second ask of the same requester keeps its challenge.
	EXPECT_EQ(ChallengeOf(peer, 77), challenge);

	struct Row {
		const char *what;
		// Each row spoils one value and keeps the others right, so the answer can come only from
		// that check. The old protocol 327722 is 5 * 65536 + 42, one below the 5.43 that the
		// answer names.
		int protocol, challenge, checksumDelta;
		int code;
		const char *text;
	} rows[] = {
		{ "the protocol before ours", 327722, challenge, 0, SERVER_PRINT_BADPROTOCOL, "server uses protocol 5.43\n" },
		{ "another data checksum", ASYNC_PROTOCOL_VERSION, challenge, 1, SERVER_PRINT_MISC, "#str_04842" },
		{ "an unknown challenge", ASYNC_PROTOCOL_VERSION, challenge + 1, 0, SERVER_PRINT_BADCHALLENGE, "#str_04840" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Send(peer, [&](zxBitMsg &m) {
			netConnect_t c;
			c.protocol = row.protocol;
			c.challenge = row.challenge;
			c.clientId = 77;
			c.dataChecksum = declManager->GetChecksum() + row.checksumDelta;
			c.Write(m);
		});
		const Reply r = Receive(peer);
		EXPECT_EQ(r.command, "print");
		EXPECT_EQ(r.code, row.code);
		EXPECT_EQ(r.text, row.text);
	}

	// The right challenge from another port of the same address is not the requester's.
	zxPort other;
	ASSERT_TRUE(other.InitForPort(0));
	Connect(other, challenge, 77);
	Reply r = Receive(other);
	EXPECT_EQ(r.code, SERVER_PRINT_BADCHALLENGE);

	Clear();
	// The same challenge still works, so the refused attempts above did not use it up.
	Connect(peer, challenge, 77, ASYNC_PROTOCOL_VERSION, "secret");
	r = Receive(peer);
	ASSERT_EQ(r.command, "connectResponse");
	EXPECT_EQ(r.clientNum, 0);
	EXPECT_EQ(admitting.lastPassword, "secret");
	EXPECT_EQ(server.Client(0).clientState, SCS_CONNECTED);
	EXPECT_STREQ(server.Client(0).guid, "guid-of-pee") << "11 characters kept";
	EXPECT_NE(Printed().find(va("sending connect response to localhost:%d\n", peer.GetPort())), std::string::npos);

	// Again at once: refused without an answer; after 2000 ms it takes its old slot again.
	Clear();
	// A challenge is still handed out to a connected port; it is the connect after it that is
	// turned down. The refusal shows only in the server's own output, so Receive gives an empty
	// command.
	const int again = ChallengeOf(peer, 77);
	Connect(peer, again, 77);
	EXPECT_EQ(Receive(peer).command, "");
	EXPECT_NE(Printed().find(va("localhost:%d: reconnect rejected : too soon\n", peer.GetPort())), std::string::npos)
		<< Printed();
	Advance(2000);
	const int third = ChallengeOf(peer, 77);
	Connect(peer, third, 77);
	r = Receive(peer);
	EXPECT_EQ(r.command, "connectResponse");
	EXPECT_EQ(r.clientNum, 0);
}

TEST_F(NetServerHandshake, TheGamesRefusalCarriesItsAnswer) {
	SpawnBox();
	admitting.reply = ALLOW_BADPASS;
	const int challenge = ChallengeOf(peer, 3);
	Connect(peer, challenge, 3);
	const Reply r = Receive(peer);
	EXPECT_EQ(r.command, "print");
	EXPECT_EQ(r.code, SERVER_PRINT_GAMEDENY);
	EXPECT_EQ(r.answer, ALLOW_BADPASS);
	EXPECT_EQ(r.text, "a password please");
	// The refused client must not keep the slot.
	EXPECT_EQ(server.Client(0).clientState, SCS_FREE);
}

TEST_F(NetServerHandshake, TheOldestChallengeIsReusedWhenAllAreTaken) {
	SpawnBox();
	netadr_t from = serverAdr;
	// Every record taken at a time after the unused ones' 0.
	Advance(1);
	for (int i = 0; i < MAX_CHALLENGES; i++) {
		// The index is spread over two address bytes so that each request has its own address: 300
		// becomes 1 and 44. The index is also sent as the client id, which makes each record easy
		// to recognise.
		from.ip[2] = static_cast<byte>(i >> 8);
		from.ip[3] = static_cast<byte>(i & 255);
		from.type = NA_IP;
		byte data[16];
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		// The handler is called directly, past the dispatch that would have read the command name,
		// so the message holds just the client id.
		msg.WriteInt(i);
		msg.BeginReading();
		server.ProcessChallengeMessage(from, msg);
		// One millisecond apart, no two records share a time, and the oldest is unambiguous.
		Advance(1);
	}
	// Record 0 is the oldest.
	EXPECT_EQ(server.Challenge(0).clientId, 0);
	const int next = ChallengeOf(peer, 4242);
	EXPECT_EQ(server.Challenge(0).clientId, 4242);
	EXPECT_EQ(server.Challenge(0).challenge, next);
	// The neighbouring record is untouched: exactly one was replaced.
	EXPECT_EQ(server.Challenge(1).clientId, 1);
}

TEST_F(NetServerHandshake, AZombieOfTheAddressIsReusedAndAFullServerRefuses) {
	SpawnBox();
	// Keeps the ports open for the whole test, so that each client keeps a port number of its own.
	std::vector<std::unique_ptr<zxPort>> peers;
	for (int i = 0; i < 3; i++) {
		peers.push_back(std::make_unique<zxPort>());
		ASSERT_TRUE(peers.back()->InitForPort(0));
		EXPECT_EQ(Join(*peers.back(), 100 + i), i);
	}
	server.DropClient(2, "#str_07134");
	ASSERT_EQ(server.Client(2).clientState, SCS_ZOMBIE);
	// A newcomer of the same address takes the zombie's slot before the free one.
	Advance(2000);
	EXPECT_EQ(Join(peer, 555), 2);

	// Slots 0 and 1 belong to the first peers and slot 2 now to the fixture's peer, so the rest
	// fill from 3 upwards in order.
	for (int i = 3; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		peers.push_back(std::make_unique<zxPort>());
		ASSERT_TRUE(peers.back()->InitForPort(0));
		ASSERT_EQ(Join(*peers.back(), 100 + i), i);
	}
	zxPort late;
	ASSERT_TRUE(late.InitForPort(0));
	// Every slot is taken: none is a zombie, none is free, none is this port's.
	const int challenge = ChallengeOf(late, 999);
	Connect(late, challenge, 999);
	const Reply r = Receive(late);
	EXPECT_EQ(r.command, "print");
	EXPECT_EQ(r.text, "#str_04845");
}

TEST_F(NetServerHandshake, KickDropsWithItsReasonAndAHostileNameStaysOneChatLine) {
	SpawnBox();
	ASSERT_EQ(Join(peer, 9), 0);
	// The quote in the name would close a quoted argument and the semicolons would separate
	// commands. Pasted unescaped into a command line, it would run quit.
	sessLocal.mapSpawnData.userInfo[0].Set("ui_name", "x\"; quit; \"");
	chatLines.clear();
	ranQuit.clear();
	const std::string out = Run("kick 0\n");
	EXPECT_NE(out.find("client 0 #str_07134\n"), std::string::npos) << out;
	EXPECT_EQ(server.Client(0).clientState, SCS_ZOMBIE);
	ASSERT_EQ(chatLines.size(), 1u) << ::testing::PrintToString(chatLines);
	// The name comes through whole, quotes and semicolons included, followed by the colour reset
	// and the reason.
	EXPECT_EQ(chatLines[0], "x\"; quit; \"^0 #str_07134");
	EXPECT_EQ(chatArgs, 2);
	EXPECT_TRUE(ranQuit.empty());
	EXPECT_TRUE(server.IsActive());
}

} // namespace
