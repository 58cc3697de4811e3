// The server's connectionless services over loopback: a peer port of this test asks for
// information, runs remote-console commands, proves its pure archive list and asks for
// downloads. The server's clock, the file system's pure lists and archives, and the game
// module's download answer are the test's.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/SessionLocal.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/framework/support/NetServerPeer.h"
#include "tests/support/NullGame.h"
#include "tests/support/TestFileSystem.h"

namespace {

// Each test sends one datagram with Send, which also lets the server read it, and takes the answer
// with Receive, which parses it by its command word into a Reply. The server, session and cvars
// are shared by the whole program, so SetUp and TearDown both reset them and swap the global file
// system, game and clock. The server's clock moves just when a test adds to fakeNow, which lets
// time limits be checked to the millisecond. Pure and download tests must go through PureChallenge
// first, because the server ignores lists from a challenge it did not ask for one.
unsigned int fakeNow = 1000000;
unsigned int FakeClock() {
	return fakeNow;
}

// Pure lists, operating-system mask and downloadable archives as a test sets them.
class ServicesFileSystem : public zxTestFileSystem {
public:
	std::vector<int> pure;
	int gamePak = 0;
	int osMask = 0;
	std::map<int, std::pair<std::string, int>> archives; // checksum -> relative name, size
	std::vector<std::pair<int, bool>> asked;             // checksum, game-code flag

	// A zero ends the list, so the copy stops one short of the table: with MAX_PURE_PAKS at 128,
	// at most 127 checksums are written and the zero still has its place.
	void GetPureServerChecksums(int checksums[MAX_PURE_PAKS], int, int *gamePakChecksum) override {
		size_t i = 0;
		for (; i < pure.size() && i + 1 < MAX_PURE_PAKS; i++) {
			checksums[i] = pure[i];
		}
		checksums[i] = 0;
		*gamePakChecksum = gamePak;
	}
	int GetOSMask() override { return osMask; }
	// Records the question before the lookup, so unknown checksums count in asked too. An unknown
	// one answers with an empty path and size 0.
	int ValidateDownloadPakForChecksum(int checksum, char path[MAX_OSPATH], bool isBinary) override {
		asked.emplace_back(checksum, isBinary);
		const auto it = archives.find(checksum);
		if (it == archives.end()) {
			path[0] = '\0';
			return 0;
		}
		zxStr::Copynz(path, it->second.first.c_str(), MAX_OSPATH);
		return it->second.second;
	}
};

// The game's download answer, and what the server asked it.
class ServicesGame : public zxNullGame {
public:
	// False stands for a game that offers no downloads. The reply text starts with an operation
	// number; for a list, the URLs follow in order, separated by semicolons, the game code's place
	// first.
	bool answers = false;
	std::string reply;
	std::string ip, guid, paks;
	// What the server passed is kept even when the answer is false, so the tests can check the
	// question in each case. The reply is cut to the 1024 bytes of the server's buffer.
	bool DownloadRequest(const char *IP, const char *g, const char *p, char urls[1024]) override {
		ip = IP;
		guid = g;
		paks = p;
		zxStr::Copynz(urls, reply.c_str(), 1024);
		return answers;
	}
};

// One datagram back from the server, its fields by command.
struct Reply {
	// Stays empty when no datagram came, which is how Silent and the draining loops recognise the
	// end.
	std::string command;
	int size = 0;
	// Holds the print code, the challenge or the slot number, depending on the command; -1 if the
	// datagram carried none of them.
	int code = -1;
	std::string text;
	netInfoResponse_t info;
	netDownloadInfo_t download;
	netPureServer_t pure;
};

// A print of the server's console that counts how often it runs.
std::string longOutput;
// Prints 40 lines of 99 characters and a newline, 4000 characters in all. longOutput must be
// filled before the command runs: substr throws when its start, up to 3900, lies past the end of
// the string.
void LongOutput_f(const zxCmdArgs &) {
	for (int i = 0; i < 40; i++) {
		common->Printf("%s\n", longOutput.substr(static_cast<size_t>(i) * 100, 99).c_str());
	}
}
void Silent_f(const zxCmdArgs &) {
}

// Checksums run on from first, so a test knows which one a message must name: a list of 3 ends at
// 0x1002, and a fourth would be 0x1003.
std::vector<int> Checksums(int n, int first = 0x1000) {
	std::vector<int> list;
	for (int i = 0; i < n; i++) {
		list.push_back(first + i);
	}
	return list;
}

// The server member refers to the one static server, while files and module live only as long as
// one test. The global pointers to them must therefore be put back in TearDown, before the fixture
// is destroyed.
class NetServerServices : public zxFrameworkTest {
protected:
	zxAsyncServer &server = zxAsyncNetwork::server;
	ServicesFileSystem files;
	ServicesGame module;
	zxPort peer;
	netadr_t serverAdr = {};

	void SetUp() override {
		zxFrameworkTest::SetUp();
		// The flag is static because SetUp runs for every test, while the commands are to be added
		// once per process.
		static bool registered = false;
		if (!registered) {
			registered = true;
			cmdSystem->AddCommand("servicesLongOutput", LongOutput_f, CMD_FL_SYSTEM, "test output");
			cmdSystem->AddCommand("servicesSilent", Silent_f, CMD_FL_SYSTEM, "test silence");
		}
		savedFileSystem = fileSystem;
		savedGame = game;
		fileSystem = &files;
		game = &module;
		// The per-address records of earlier tests have run out.
		fakeNow += 60000;
		server.milliseconds = FakeClock;
		cvarSystem->SetCVarString("net_ip", "127.0.0.1");
		// Several tests look for developer prints in the captured output, which would be missing
		// without this.
		cvarSystem->SetCVarBool("developer", true);
		ASSERT_TRUE(peer.InitForPort(0));
		// A port of the system's choosing: parallel tests hold the default four.
		{
			// The probe learns a free port number from the system. Its block ends before InitPort,
			// so that it no longer holds the number the server is to bind.
			zxPort probe;
			ASSERT_TRUE(probe.InitForPort(0));
			cvarSystem->SetCVarInteger("net_port", probe.GetPort());
		}
		ASSERT_TRUE(server.InitPort());
		Sys_StringToNetAdr("127.0.0.1", &serverAdr, false);
		// The address text has no port, so it is taken from the socket the server really opened.
		serverAdr.port = static_cast<unsigned short>(server.GetPort());
		// Clearing the dictionary also removes si_pure, so a test starts with a server that is not
		// pure until PureChallenge sets it.
		sessLocal.mapSpawnData.serverInfo.Clear();
		sessLocal.mapSpawnData.serverInfo.Set("si_map", "box");
		for (zxDict &info : sessLocal.mapSpawnData.userInfo) {
			info.Clear();
		}
		NetFreeEverySlot(server);
		// An earlier test's listen server kept slot 0 for its own player.
		server.ForgetLocalClientForTest();
		// Set by hand: no map is spawned for these tests, yet the services answer only while the
		// server counts as active.
		server.active = true;
		// Comes last, so that a test searches its own output and not the prints of the set-up.
		Clear();
	}
	void TearDown() override {
		server.active = false;
		NetFreeEverySlot(server);
		server.ClosePort();
		server.milliseconds = nullptr;
		cvarSystem->SetCVarInteger("net_port", 0);
		// The heartbeat test stores a pointer to a local variable in this table. That variable is
		// gone by now, so the entry must not survive the test.
		for (master_t &m : zxAsyncNetwork::masters) {
			m = master_t();
		}
		// The string pool goes before the session's copies at the program's end.
		sessLocal.mapSpawnData.serverInfo.Clear();
		for (zxDict &info : sessLocal.mapSpawnData.userInfo) {
			info.Clear();
		}
		cvarSystem->SetCVarString("net_serverRemoteConsolePassword", "");
		cvarSystem->SetCVarBool("developer", false);
		fileSystem = savedFileSystem;
		game = savedGame;
		zxFrameworkTest::TearDown();
	}

	// One datagram from the port to the server; the server reads what waits for it.
	void Send(zxPort &from, const std::function<void(zxBitMsg &)> &write) {
		NetSendToServer(server, from, serverAdr, write);
	}
	// For requests whose fields follow a bare command word. The challenge and connect structures
	// write their command themselves and go through Send instead.
	void SendCommand(const char *command, const std::function<void(zxBitMsg &)> &fields) {
		Send(peer, [&](zxBitMsg &m) {
			NetWriteCommand(m, command);
			fields(m);
		});
	}
	// The server's next datagram, or an empty command when none comes within the wait.
	static std::unique_ptr<Reply> Receive(zxPort &at, int wait = 1000) {
		// The buffer is shared by all calls, and the next one overwrites it. The message is
		// therefore parsed into the Reply before returning.
		static byte data[MAX_MESSAGE_SIZE];
		auto r = std::make_unique<Reply>();
		netadr_t from;
		zxBitMsg msg;
		r->command = NetReceiveFromServer(at, data, msg, wait, &from, &r->size);
		if (r->command == "print") {
			netPrint_t p;
			p.Read(msg, nullptr);
			r->code = p.code;
			r->text = p.text;
		} else if (r->command == "infoResponse") {
			r->info.Read(msg, from);
		} else if (r->command == "downloadInfo") {
			r->download.Read(msg);
		} else if (r->command == "pureServer") {
			r->pure.Read(msg);
		} else if (r->command == "challengeResponse") {
			r->code = msg.ReadInt();
		} else if (r->command == "connectResponse") {
			r->code = msg.ReadInt();
		}
		return r;
	}
	// Takes a waiting datagram off the socket, so after a false result that answer is lost. The
	// 200 ms are real time, not fakeNow.
	static bool Silent(zxPort &at) { return Receive(at, 200)->command.empty(); }

	// Returns -1 when no answer comes. The check is an EXPECT because an ASSERT can't be used in a
	// function that returns a value.
	int ChallengeOf(zxPort &from, int clientId) {
		Send(from, [&](zxBitMsg &m) {
			netChallenge_t c;
			c.clientId = clientId;
			c.Write(m);
		});
		const auto r = Receive(from);
		EXPECT_EQ(r->command, "challengeResponse");
		return r->code;
	}
	// The client id must be the one the challenge was asked with. The server's own data checksum
	// is sent so that differing data is no reason to refuse, and a rate of 0 leaves the server's
	// maximum in force.
	std::unique_ptr<Reply> Connect(zxPort &from, int challenge, int clientId, int rate = 0) {
		Send(from, [&](zxBitMsg &m) {
			netConnect_t c;
			c.challenge = challenge;
			c.clientId = clientId;
			c.rate = rate;
			c.dataChecksum = server.DataChecksum();
			zxStr::Copynz(c.guid, "peer-guid", sizeof(c.guid));
			c.Write(m);
		});
		return Receive(from);
	}
	// A slot for the port (the server not pure), or -1.
	int Join(zxPort &from, int clientId, int rate = 0) {
		const auto r = Connect(from, ChallengeOf(from, clientId), clientId, rate);
		return r->command == "connectResponse" ? r->code : -1;
	}
	// A challenge of the peer waiting for its pure list: a pure server answers the connect
	// with its list.
	int PureChallenge(int clientId) {
		sessLocal.mapSpawnData.serverInfo.Set("si_pure", "1");
		const int challenge = ChallengeOf(peer, clientId);
		const auto r = Connect(peer, challenge, clientId);
		EXPECT_EQ(r->command, "pureServer");
		return challenge;
	}
	// The zero marks the end for the reader, so a list can't itself contain a checksum of 0.
	static void WriteList(zxBitMsg &m, const std::vector<int> &list) {
		for (int c : list) {
			m.WriteInt(c);
		}
		m.WriteInt(0);
	}
	// The game code's checksum comes after the list's closing zero here, whereas a download
	// request carries it before the list.
	void SendPure(int challenge, int clientId, const std::vector<int> &list, int gameChecksum) {
		SendCommand("pureClient", [&](zxBitMsg &m) {
			m.WriteInt(challenge);
			m.WriteShort(clientId);
			WriteList(m, list);
			m.WriteInt(gameChecksum);
		});
	}
	void SendDownloadRequest(int challenge, int clientId, int gameChecksum, const std::vector<int> &list) {
		SendCommand("downloadRequest", [&](zxBitMsg &m) {
			m.WriteInt(challenge);
			m.WriteShort(clientId);
			// The request id, which the server must hand back in its answer as requestId.
			m.WriteInt(4711);
			m.WriteInt(gameChecksum);
			WriteList(m, list);
		});
	}
	void Rcon(const char *password, const char *text) {
		SendCommand("rcon", [&](zxBitMsg &m) {
			m.WriteString(password);
			m.WriteString(text);
		});
	}
	size_t Count(const std::string &what) const {
		size_t n = 0;
		for (size_t at = Printed().find(what); at != std::string::npos; at = Printed().find(what, at + 1)) {
			n++;
		}
		return n;
	}

private:
	zxFileSystem *savedFileSystem = nullptr;
	zxGame *savedGame = nullptr;
};

TEST_F(NetServerServices, InformationOnlyWhileAGameRunsWithEverySlotsRecord) {
	// Without a game the two requests differ: getInfo is passed over in silence, but a challenge
	// is refused with a print.
	server.active = false;
	SendCommand("getInfo", [](zxBitMsg &m) { m.WriteInt(5); });
	EXPECT_TRUE(Silent(peer)) << "no game: no answer";
	Send(peer, [](zxBitMsg &m) {
		netChallenge_t c;
		c.Write(m);
	});
	auto r = Receive(peer);
	EXPECT_EQ(r->command, "print");
	EXPECT_EQ(r->code, SERVER_PRINT_MISC);
	EXPECT_EQ(r->text, "#str_04849");

	server.active = true;
	files.osMask = 0x5;
	zxPort second, third;
	ASSERT_TRUE(second.InitForPort(0));
	ASSERT_TRUE(third.InitForPort(0));
	ASSERT_EQ(Join(peer, 1, 5000), 0);
	ASSERT_EQ(Join(second, 2), 1);
	ASSERT_EQ(Join(third, 3), 2);
	// Moves slot 2 back to waiting for its pure list. It has a name in userInfo, so only its state
	// can keep it out of the answer.
	server.ClientForTest(2).clientState = SCS_PUREWAIT;
	sessLocal.mapSpawnData.userInfo[0].Set("ui_name", std::string(40, 'n').c_str());
	// Slot 1 has no name; slot 2 is not connected yet.
	sessLocal.mapSpawnData.userInfo[2].Set("ui_name", "waiting");

	fakeNow += 100;
	// The upper case shows that command words are matched without regard to case.
	SendCommand("GETINFO", [](zxBitMsg &m) { m.WriteInt(0x5eed); });
	r = Receive(peer);
	ASSERT_EQ(r->command, "infoResponse");
	EXPECT_EQ(r->info.challenge, 0x5eed);
	EXPECT_EQ(r->info.protocol, ASYNC_PROTOCOL_VERSION);
	EXPECT_STREQ(r->info.serverInfo.GetString("si_map"), "box");
	ASSERT_EQ(r->info.numClients, 2);
	EXPECT_EQ(r->info.clients[0].slot, 0);
	EXPECT_EQ(r->info.clients[0].ping, 0);
	EXPECT_EQ(r->info.clients[0].rate, 5000) << "the client's own rate below the server's maximum";
	// The 40 characters sent in are cut to 31 in the datagram. The console listing further down
	// shows all 40.
	EXPECT_EQ(std::string(r->info.clients[0].name), std::string(31, 'n'));
	EXPECT_EQ(r->info.clients[1].slot, 1);
	EXPECT_EQ(r->info.clients[1].rate, cvarSystem->GetCVarInteger("net_serverMaxClientRate"));
	// A slot without ui_name is listed under this name.
	EXPECT_STREQ(r->info.clients[1].name, "Player");
	EXPECT_EQ(r->info.osMask, 0x5);
	EXPECT_NE(Printed().find(va("Sending info response to localhost:%d\n", peer.GetPort())), std::string::npos);

	// The same on the server's own console.
	sessLocal.mapSpawnData.serverInfo.Set("si_name", "the box");
	Clear();
	server.PrintLocalServerInfo();
	// Position 0 means the header must be the first thing printed, which is why the output was
	// cleared just before.
	EXPECT_EQ(Printed().find(va("server 'the box' IP = localhost:%d\nprotocol 5.43 OS mask 0x5\n", server.GetPort())), 0u)
		<< Printed();
	EXPECT_NE(Printed().find("si_map"), std::string::npos);
	EXPECT_NE(Printed().find(va("client  0: %s, ping = 0, rate = 5000\nclient  1: Player, ping = 0, rate = %d\n",
								std::string(40, 'n').c_str(), cvarSystem->GetCVarInteger("net_serverMaxClientRate"))),
			  std::string::npos)
		<< Printed();
	EXPECT_EQ(Printed().find("waiting"), std::string::npos);

	// One answer per address in 100 ms, whichever port asks.
	fakeNow += 99;
	SendCommand("getInfo", [](zxBitMsg &m) { m.WriteInt(1); });
	Send(second, [](zxBitMsg &m) {
		NetWriteCommand(m, "getInfo");
		m.WriteInt(2);
	});
	EXPECT_TRUE(Silent(peer));
	EXPECT_TRUE(Silent(second));
	fakeNow += 1;
	SendCommand("getInfo", [](zxBitMsg &m) { m.WriteInt(3); });
	// The echoed challenge proves that this answers the third request and not a late one.
	EXPECT_EQ(Receive(peer)->info.challenge, 3);
}

TEST_F(NetServerServices, InformationTooLargeForTheDatagramDropsRecordsButKeepsItsEnd) {
	files.osMask = 0x7;
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		// The slots are marked as connected directly, without a join for each, since the answer is
		// built from slot state and userInfo.
		server.ClientForTest(i).clientState = SCS_CONNECTED;
		sessLocal.mapSpawnData.userInfo[i].Set("ui_name", std::string(900, 'x').c_str());
	}
	// Leaves room for a few records only.
	sessLocal.mapSpawnData.serverInfo.Set("si_padding", std::string(15500, 'p').c_str());
	SendCommand("getInfo", [](zxBitMsg &m) { m.WriteInt(9); });
	const auto r = Receive(peer);
	ASSERT_EQ(r->command, "infoResponse");
	EXPECT_LE(r->size, MAX_MESSAGE_SIZE);
	EXPECT_GT(r->info.numClients, 0);
	EXPECT_LT(r->info.numClients, MAX_ASYNC_SERVER_CLIENTS);
	// The records that fit are the lowest slots without a gap, each whole, rather than a selection
	// from the table.
	for (int i = 0; i < r->info.numClients; i++) {
		EXPECT_EQ(r->info.clients[i].slot, i);
		EXPECT_EQ(std::string(r->info.clients[i].name), std::string(31, 'x'));
	}
	EXPECT_EQ(r->info.osMask, 0x7) << "the end marker and the mask still follow";
}

TEST_F(NetServerServices, RemoteConsoleAnswers) {
	longOutput.clear();
	for (int i = 0; i < 4000; i++) {
		longOutput += static_cast<char>('a' + i % 26);
	}
	struct Row {
		const char *what, *serverPassword, *password, *command;
		int code;
		const char *text; // the whole output
	} rows[] = {
		{ "no password on the server", "", "pw", "echo hello", SERVER_PRINT_MISC, "#str_04846" },
		{ "a wrong password", "pw", "nope", "echo hello", SERVER_PRINT_MISC, "#str_04847" },
		{ "the password in other case", "pw", "PW", "echo hello", SERVER_PRINT_MISC, "#str_04847" },
		{ "a longer password", "pw", "pw2", "echo hello", SERVER_PRINT_MISC, "#str_04847" },
		{ "the password", "pw", "pw", "echo hello", SERVER_PRINT_RCON, "hello \n" },
		{ "a command that prints nothing", "pw", "pw", "servicesSilent", SERVER_PRINT_RCON, "#str_04848" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// Three rows in succession fail on the password, and three failures within 10 s would
		// silence the address. The 20 s between rows keep them apart.
		fakeNow += 20000;
		cvarSystem->SetCVarString("net_serverRemoteConsolePassword", row.serverPassword);
		Clear();
		Rcon(row.password, row.command);
		const auto r = Receive(peer);
		EXPECT_EQ(r->command, "print");
		EXPECT_EQ(r->code, row.code);
		EXPECT_EQ(r->text, row.text);
		EXPECT_TRUE(Silent(peer)) << "one print";
	}
	// The output was cleared in every row, so this is the last row's log line.
	EXPECT_NE(Printed().find(va("rcon from localhost:%d: servicesSilent\n", peer.GetPort())), std::string::npos)
		<< Printed();

	// A long output comes in pieces, each within one print, together the whole text.
	Clear();
	Rcon("pw", "servicesLongOutput");
	std::string whole;
	int pieces = 0;
	// The first piece may take up to a second; after that, 200 ms of silence ends the output.
	for (auto r = Receive(peer); !r->command.empty(); r = Receive(peer, 200)) {
		EXPECT_EQ(r->code, SERVER_PRINT_RCON);
		EXPECT_LT(r->text.size(), 952u);
		whole += r->text;
		pieces++;
	}
	std::string expected;
	for (int i = 0; i < 40; i++) {
		expected += longOutput.substr(static_cast<size_t>(i) * 100, 99) + "\n";
	}
	EXPECT_EQ(whole, expected);
	// At most 951 characters fit in one print, so four pieces hold 3804 and the 4000 characters
	// need at least a fifth.
	EXPECT_GE(pieces, 5);

	// The dispatch ends the server's frame after a remote-console request, whatever its answer.
	byte data[64];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	NetWriteCommand(msg, "rcon");
	msg.WriteString("pw");
	msg.WriteString("servicesSilent");
	msg.BeginReading();
	// ConnectionlessMessage expects the leading short of the datagram to have been read already,
	// as it is when a packet comes in from the port.
	msg.ReadShort();
	netadr_t from = serverAdr;
	// The server answers to this address, so it must name the peer's port for the print to arrive
	// there.
	from.port = static_cast<unsigned short>(peer.GetPort());
	EXPECT_TRUE(server.ConnectionlessMessage(from, msg));
	EXPECT_EQ(Receive(peer)->text, "#str_04848");
}

TEST_F(NetServerServices, RemoteConsoleGuesserIsSilencedAndThePasswordNeverPrinted) {
	cvarSystem->SetCVarString("net_serverRemoteConsolePassword", "sekrit-word");
	for (int i = 0; i < 3; i++) {
		Rcon("guess", "echo x");
		EXPECT_EQ(Receive(peer)->text, "#str_04847") << i;
		// The failures fall at 0, 1000 and 2000 ms. The clock stands still after the third, so the
		// silence is measured from exactly that moment.
		fakeNow += i < 2 ? 1000 : 0;
	}
	// Three failures in 10 s: nothing for 10 s from the address, whichever port and password.
	zxPort other;
	ASSERT_TRUE(other.InitForPort(0));
	Rcon("sekrit-word", "echo x");
	EXPECT_TRUE(Silent(peer));
	Send(other, [](zxBitMsg &m) {
		NetWriteCommand(m, "rcon");
		m.WriteString("sekrit-word");
		m.WriteString("echo x");
	});
	EXPECT_TRUE(Silent(other));
	// At 9999 ms even the right password gets no answer, and one millisecond later it does. The
	// requests made during the silence did not lengthen it.
	fakeNow += 9999;
	Rcon("sekrit-word", "echo x");
	EXPECT_TRUE(Silent(peer));
	fakeNow += 1;
	Rcon("sekrit-word", "echo again");
	EXPECT_EQ(Receive(peer)->text, "again \n");
	// Two failures spread over more than 10 s never add up to a silence.
	Rcon("guess", "echo x");
	EXPECT_EQ(Receive(peer)->text, "#str_04847");
	// The first failure is now exactly 10 s old and no longer counts. If it did, the two that
	// follow would make three, and the right password below would go unanswered.
	fakeNow += 10000;
	Rcon("guess", "echo x");
	EXPECT_EQ(Receive(peer)->text, "#str_04847");
	Rcon("guess", "echo x");
	EXPECT_EQ(Receive(peer)->text, "#str_04847");
	Rcon("sekrit-word", "echo x");
	EXPECT_EQ(Receive(peer)->text, "x \n");
	// Nothing has been cleared since SetUp, so the search covers accepted, refused and silenced
	// requests alike.
	EXPECT_EQ(Printed().find("sekrit"), std::string::npos) << Printed();
}

TEST_F(NetServerServices, HeartbeatOncePerIntervalUnlessForced) {
	zxPort master;
	ASSERT_TRUE(master.InitForPort(0));
	zxMasterServer entry;
	entry.SetAddress("127.0.0.1");
	entry.SetPorts(va("%d", master.GetPort()));
	zxAsyncNetwork::masters[0] = master_t();
	// The table holds a pointer to the local entry, which must stay alive as long as heartbeats
	// are sent.
	zxAsyncNetwork::masters[0].masterServer = &entry;
	cvarSystem->SetCVarBool("net_LANServer", false);
	// Counts by emptying the socket until 200 ms pass without a datagram, so no heartbeat is left
	// over for the next count.
	auto beats = [&]() {
		int n = 0;
		for (auto r = Receive(master, 200); !r->command.empty(); r = Receive(master, 200)) {
			EXPECT_EQ(r->command, "heartbeat");
			n++;
		}
		return n;
	};
	server.MasterHeartbeat(true);
	EXPECT_EQ(beats(), 1);
	EXPECT_NE(Printed().find(va("Sending heartbeat to localhost:%d\n", master.GetPort())), std::string::npos)
		<< Printed();
	// Moves the clock the server reads and the time it is told through UpdateTime by the same
	// amount, so the two never drift apart.
	auto advance = [&](int msec) {
		fakeNow += static_cast<unsigned int>(msec);
		server.UpdateTime(msec);
	};
	// 1 + 299998 ms is one short of the five-minute interval, so neither call sends. The next
	// millisecond makes it 300000 and one heartbeat goes out.
	advance(1);
	server.MasterHeartbeat();
	advance(299998);
	server.MasterHeartbeat();
	EXPECT_EQ(beats(), 0);
	advance(1);
	server.MasterHeartbeat();
	EXPECT_EQ(beats(), 1);
	// Forcing starts the interval again.
	advance(1000);
	server.MasterHeartbeat(true);
	EXPECT_EQ(beats(), 1);
	// This is 300999 ms after the last regular heartbeat but only 299999 after the forced one, so
	// silence shows that the forced one restarted the interval.
	advance(299999);
	server.MasterHeartbeat();
	EXPECT_EQ(beats(), 0);

	cvarSystem->SetCVarBool("net_LANServer", true);
	Clear();
	server.MasterHeartbeat(true);
	EXPECT_EQ(beats(), 0);
	EXPECT_EQ(Printed(), "net_LANServer is enabled. Not sending heartbeats\n");
}

TEST_F(NetServerServices, PureListsOfConnectingClients) {
	struct Row {
		const char *what;
		int serverPaks, clientPaks;
		int clientGame;
		const char *reply; // null: passes
	} rows[] = {
		{ "126 archives", 126, 126, 0x99, nullptr },
		{ "127 archives", 126, 127, 0x99, "#str_07144" },
		{ "one archive more", 3, 4, 0x99, "extra pak file referenced ( 0x1003 )\n" },
		{ "the last archive missing", 3, 2, 0x99, "pak missing ( 0x1002 )\n" },
		{ "another game code", 3, 3, 0x98, "#str_07145" },
	};
	// Every connection attempt uses a new id, which keeps its challenge apart from those of
	// earlier rows.
	int clientId = 10;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		files.pure = Checksums(row.serverPaks);
		files.gamePak = 0x99;
		Clear();
		const int challenge = PureChallenge(++clientId);
		SendPure(challenge, clientId, Checksums(row.clientPaks), row.clientGame);
		if (row.reply) {
			const auto r = Receive(peer);
			EXPECT_EQ(r->command, "print");
			EXPECT_EQ(r->code, SERVER_PRINT_MISC);
			EXPECT_EQ(r->text, row.reply);
			// Still waiting: the connect is answered with the list again.
			EXPECT_EQ(Connect(peer, challenge, clientId)->command, "pureServer");
		} else {
			EXPECT_TRUE(Silent(peer));
			EXPECT_NE(Printed().find(va("client localhost:%d: passed pure checks\n", peer.GetPort())),
					  std::string::npos);
			const auto r = Connect(peer, challenge, clientId);
			ASSERT_EQ(r->command, "connectResponse");
			// The port asks again at once in the next row.
			server.ClearClient(r->code);
		}
	}
	// The client of the last row got only a string key; the server's console names the checksum
	// that failed.
	EXPECT_NE(Printed().find("invalid game code pak ( 0x98 )"), std::string::npos) << Printed();
	Clear();
	files.pure = Checksums(126);
	const int challenge = PureChallenge(++clientId);
	SendPure(challenge, clientId, Checksums(127), 0x99);
	// Takes the refusal off the socket. Left there, it would be read as the answer to the next
	// challenge request.
	Receive(peer);
	EXPECT_NE(Printed().find("MAX_PURE_PAKS ( 128 ) exceeded in zxAsyncServer::ProcessPureMessage"),
			  std::string::npos)
		<< Printed();

	// A list from a challenge that was never asked for one is not looked at.
	sessLocal.mapSpawnData.serverInfo.Set("si_pure", "0");
	const int plain = ChallengeOf(peer, ++clientId);
	// Four checksums against the server's 126 would fail the check and bring a print, so silence
	// shows that the list was not examined.
	SendPure(plain, clientId, Checksums(4), 0);
	EXPECT_TRUE(Silent(peer));
}

TEST_F(NetServerServices, ReliablePureOfASlot) {
	files.pure = Checksums(3);
	files.gamePak = 0x99;
	const int slot = Join(peer, 21);
	ASSERT_GE(slot, 0);
	// Hands the message straight to the server, without a channel. The game init id comes first,
	// then the list and a game code checksum that matches, so only the id and the list decide the
	// result.
	auto reliablePure = [&](int gameInitId, const std::vector<int> &list) {
		byte data[1024];
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		msg.WriteInt(gameInitId);
		WriteList(msg, list);
		msg.WriteInt(0x99);
		msg.BeginReading();
		server.ProcessReliablePure(slot, msg);
	};
	// The reliable messages the slot's next datagram carries, by their type byte.
	zxMsgChannel channel;
	// The client's end of the connection, with the id the slot joined under. One channel serves
	// the whole test, because it follows the sequence of the server's datagrams.
	channel.Init(serverAdr, 21);
	// Forces a datagram to the slot so that waiting reliable messages go out with it. Returns an
	// empty list when nothing arrives or the channel rejects the packet.
	auto delivered = [&]() {
		std::vector<int> types;
		server.SendEmptyToClient(slot, true);
		static byte data[MAX_MESSAGE_SIZE];
		netadr_t from;
		int size = 0;
		if (!peer.GetPacketBlocking(from, data, size, sizeof(data), 1000)) {
			return types;
		}
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		msg.SetSize(size);
		msg.BeginReading();
		msg.ReadShort();
		int sequence = 0;
		if (!channel.Process(from, 0, msg, sequence)) {
			return types;
		}
		byte reliableData[MAX_MESSAGE_SIZE];
		zxBitMsg reliable;
		reliable.Init(reliableData, sizeof(reliableData));
		while (channel.GetReliableMessage(reliable)) {
			types.push_back(reliable.ReadByte());
		}
		return types;
	};

	// The list is one archive short and would fail if it were checked. The slot stays connected,
	// so the id is looked at first.
	reliablePure(server.GameInitId() + 1, Checksums(2));
	EXPECT_NE(Printed().find(va("client %d: ignoring reliable pure from an old gameInit (%d)\n", slot,
								server.GameInitId() + 1)),
			  std::string::npos);
	EXPECT_EQ(server.Client(slot).clientState, SCS_CONNECTED);
	EXPECT_EQ(delivered(), std::vector<int>{}) << "an old game init is ignored";

	// The list is right, but the slot is not waiting for one, so it is told to reload instead of
	// being checked.
	reliablePure(server.GameInitId(), Checksums(3));
	EXPECT_EQ(server.Client(slot).clientState, SCS_CONNECTED);
	EXPECT_EQ(delivered(), std::vector<int>{ SERVER_RELIABLE_MESSAGE_RELOAD }) << "connected: a reload";

	server.ClientForTest(slot).clientState = SCS_PUREWAIT;
	reliablePure(server.GameInitId(), Checksums(3));
	EXPECT_EQ(server.Client(slot).clientState, SCS_CONNECTED);
	EXPECT_NE(Printed().find(va("client %d: passed pure checks (reliable channel)\n", slot)), std::string::npos);

	server.ClientForTest(slot).clientState = SCS_PUREWAIT;
	Clear();
	reliablePure(server.GameInitId(), Checksums(2));
	EXPECT_EQ(server.Client(slot).clientState, SCS_ZOMBIE) << "a failed check drops the slot";
	EXPECT_NE(Printed().find(va("client %d pak missing ( 0x1002 )\n", slot)), std::string::npos) << Printed();
	EXPECT_EQ(delivered(), std::vector<int>{ SERVER_RELIABLE_MESSAGE_DISCONNECT });
}

TEST_F(NetServerServices, DownloadRequestAnswers) {
	files.pure = Checksums(1);
	files.archives[0xa] = { "base/a.pk4", 100 };
	files.archives[0xc] = { "base/c.pk4", 300 };
	files.archives[0x99] = { "base/game.pk4", 50 };
	struct Row {
		const char *what;
		int gameChecksum;
		bool answers;
		const char *reply;
		// The first place belongs to the game code and the others follow the order of the request.
		// 0xb is unknown, so its place stays empty between two semicolons.
		const char *paks; // what the game is asked for
		const char *line; // the server's developer line on the answer
		int type;
		std::vector<int> entryTypes;
		std::vector<std::string> urls;
	} rows[] = {
		{ "the game offers nothing", 0, false, "", ";base/a.pk4;;base/c.pk4", "game: no downloads\n", SERVER_DL_NONE,
		  {}, {} },
		{ "a page", 0, true, "1;http://example.org/get", ";base/a.pk4;;base/c.pk4",
		  "download request: redirect to URL http://example.org/get\n", SERVER_DL_REDIRECT, {}, {} },
		{ "a list", 0, true, "2;;http://h/a;http://h/b;",
		  ";base/a.pk4;;base/c.pk4",
		  "download request: download 1 paks, 100 bytes\n",
		  SERVER_DL_LIST,
		  { SERVER_PAK_NO, SERVER_PAK_YES, SERVER_PAK_NO, SERVER_PAK_NO },
		  { "", "http://h/a", "", "" } },
		{ "a list with the game code", 0x99, true, "2;http://h/g;http://h/a;;http://h/c",
		  "base/game.pk4;base/a.pk4;;base/c.pk4",
		  "download request: download 3 paks, 450 bytes\n",
		  SERVER_DL_LIST,
		  { SERVER_PAK_YES, SERVER_PAK_YES, SERVER_PAK_NO, SERVER_PAK_YES },
		  { "http://h/g", "http://h/a", "", "http://h/c" } },
		{ "an unknown operation", 0, true, "7;x", ";base/a.pk4;;base/c.pk4", "wrong op type 7\n", -1, {}, {} },
	};
	int clientId = 30;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		module.answers = row.answers;
		module.reply = row.reply;
		Clear();
		const int challenge = PureChallenge(++clientId);
		SendDownloadRequest(challenge, clientId, row.gameChecksum, { 0xa, 0xb, 0xc });
		EXPECT_EQ(module.paks, row.paks);
		EXPECT_EQ(module.guid, "peer-guid");
		EXPECT_EQ(module.ip, va("localhost:%d", peer.GetPort()));
		EXPECT_NE(Printed().find("client requested an unknown pak 0xb"), std::string::npos) << Printed();
		EXPECT_NE(Printed().find(row.line), std::string::npos) << Printed();
		// An operation the server does not know is only logged; the client gets no datagram.
		if (row.type < 0) {
			EXPECT_TRUE(Silent(peer));
			continue;
		}
		const auto r = Receive(peer);
		ASSERT_EQ(r->command, "downloadInfo");
		EXPECT_EQ(r->download.requestId, 4711);
		EXPECT_EQ(r->download.type, row.type);
		if (row.type == SERVER_DL_REDIRECT) {
			EXPECT_STREQ(r->download.url, "http://example.org/get");
		}
		// An ASSERT, because the loop below indexes the row's vectors by this count. An entry
		// needs both a known archive and a URL to be offered: in the first list 0xb has only a URL
		// and 0xc only an archive, leaving 1 pak of 100 bytes.
		ASSERT_EQ(r->download.numEntries, static_cast<int>(row.entryTypes.size()));
		// 0xc keeps its name even where no URL is offered for it; only unknown archives have an
		// empty one.
		const char *names[] = { row.gameChecksum ? "base/game.pk4" : "", "base/a.pk4", "", "base/c.pk4" };
		for (int i = 0; i < r->download.numEntries; i++) {
			EXPECT_EQ(r->download.entries[i].type, row.entryTypes[i]) << i;
			EXPECT_STREQ(r->download.entries[i].name.c_str(), names[i]) << i;
			EXPECT_STREQ(r->download.entries[i].url.c_str(), row.urls[i].c_str()) << i;
		}
	}

	// An unknown game code archive is an empty first entry.
	module.answers = true;
	module.reply = "2;http://h/g";
	Clear();
	int challenge = PureChallenge(++clientId);
	// The list is empty, yet the answer has one entry, because the first is kept for the game
	// code. The URL offered for it does not help when the archive is unknown.
	SendDownloadRequest(challenge, clientId, 0x77, {});
	EXPECT_NE(Printed().find("client requested unknown game pak 0x77"), std::string::npos) << Printed();
	auto r = Receive(peer);
	ASSERT_EQ(r->download.numEntries, 1);
	EXPECT_EQ(r->download.entries[0].type, SERVER_PAK_NO);
	EXPECT_STREQ(r->download.entries[0].name.c_str(), "");

	// A request without a pure wait gets nothing.
	sessLocal.mapSpawnData.serverInfo.Set("si_pure", "0");
	challenge = ChallengeOf(peer, ++clientId);
	SendDownloadRequest(challenge, clientId, 0, { 0xa });
	EXPECT_TRUE(Silent(peer));
}

TEST_F(NetServerServices, DownloadListsEndEarlyAndStopAtTheTable) {
	files.pure = Checksums(1);
	// 127 known archives with long names: far more than one datagram holds.
	std::vector<int> wanted = Checksums(127, 0x2000);
	std::string urls = "2;";
	for (int c : wanted) {
		// All names have the same length, 5 + 200 + 4 digits + 4 = 213 characters, so the size of
		// any one entry can be worked out from the first.
		files.archives[c] = { "base/" + std::string(200, 'n') + std::to_string(c) + ".pk4", 1000 };
		urls += ";u";
	}
	module.answers = true;
	module.reply = urls;
	int challenge = PureChallenge(40);
	SendDownloadRequest(challenge, 40, 0, wanted);
	auto r = Receive(peer);
	ASSERT_EQ(r->command, "downloadInfo");
	ASSERT_GT(r->download.numEntries, 1);
	ASSERT_LT(r->download.numEntries, 128);
	EXPECT_LE(r->size, MAX_MESSAGE_SIZE);
	// The next entry would have left fewer than 6 bytes.
	const int next = 1 + static_cast<int>(files.archives[wanted[0]].first.size()) + 1 + 2 + 4;
	EXPECT_LT(MAX_MESSAGE_SIZE - (r->size - 1) - next, 6) << r->size;
	// Starts at 1 because entry 0 is the game code's, and this request named none.
	for (int i = 1; i < r->download.numEntries; i++) {
		EXPECT_EQ(r->download.entries[i].type, SERVER_PAK_YES) << i;
	}

	// 300 checksums: the table's 127 beside the game code's are read, the rest is not.
	files.asked.clear();
	Clear();
	module.reply = "2";
	challenge = PureChallenge(41);
	SendDownloadRequest(challenge, 41, 0, Checksums(300, 0x5000));
	// Exactly 127 also shows that a game code checksum of 0 is not looked up. The last one asked
	// for is 0x507e, so the first 127 are taken in their order.
	EXPECT_EQ(files.asked.size(), 127u);
	EXPECT_EQ(files.asked.back().first, 0x5000 + 126);
	EXPECT_EQ(Count("client requested an unknown pak"), 127u);
	EXPECT_EQ(Receive(peer)->command, "downloadInfo");
}

} // namespace
