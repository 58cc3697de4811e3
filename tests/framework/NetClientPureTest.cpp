// The client's pure checks: the server's archive list on the connectionless path while
// connecting and on the reliable path in game, the file system's four answers, and the
// download request for missing archives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/support/NetDownloadTestSupport.h"

namespace {

// Plays the server's pure check against a client whose file system is a stub. A test sets
// files.reply, hands over a checksum list through DeliverPure while connecting or ReliablePure in
// game, and looks at what the file system was given and what the client sent, printed or ordered.
// Commands are recorded rather than run, so a disconnect in the record does not itself change the
// client's state.
class NetClientPure : public zxNetDownloadTest {
protected:
	// Gives consecutive values from first on. With the starting value of 0x100 none of them is 0,
	// which would end a list on the wire.
	static std::vector<int> Checksums(int count, int first = 0x100) {
		std::vector<int> list;
		for (int i = 0; i < count; i++) {
			list.push_back(first + i);
		}
		return list;
	}
	void DeliverPure(const std::vector<int> &checksums, int gameChecksum) {
		netPureServer_t pure;
		for (const int c : checksums) {
			// Nothing here checks the count, so the caller must keep to what the list's array
			// holds; the longest list in these tests has 128 entries.
			pure.list.checksums[pure.list.num++] = c;
		}
		pure.gameChecksum = gameChecksum;
		Deliver(serverAdr, pure);
	}
	// The reliable pure message of a game after its type byte, as the frame hands it over.
	void ReliablePure(int gameInit, const std::vector<int> &checksums, int gameChecksum) {
		const std::vector<byte> body = Bytes([&](zxBitMsg &m) {
			m.WriteInt(gameInit);
			for (const int c : checksums) {
				m.WriteInt(c);
			}
			// A zero ends the list, and what follows is the game checksum. A checksum of 0 in the
			// list would cut it short, and the next entry would be read as the game checksum.
			m.WriteInt(0);
			m.WriteInt(gameChecksum);
		});
		zxBitMsg msg;
		msg.Init(body.data(), static_cast<int>(body.size()));
		msg.SetSize(static_cast<int>(body.size()));
		msg.BeginReading();
		client.ProcessReliableMessagePure(msg);
	}
	// The checksum list of a received body after its leading fields.
	static std::vector<int> ListOf(const netChecksumList_t &list) {
		return std::vector<int>(list.checksums, list.checksums + list.num);
	}
	static zxBitMsg Reader(const std::vector<byte> &body) {
		zxBitMsg msg;
		msg.Init(body.data(), static_cast<int>(body.size()));
		msg.SetSize(static_cast<int>(body.size()));
		msg.BeginReading();
		return msg;
	}
};

TEST_F(NetClientPure, ListsUpTo126ChecksumsPassAndAnswerWithOurOwnList) {
	struct Case {
		// The limit lies two below the 128 that the error text names: 126 passes and 127 is
		// refused.
		int count;
		bool passes;
	} cases[] = { { 0, true }, { 126, true }, { 127, false }, { 128, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.count);
		files.given.clear();
		Clear();
		DeliverPure(Checksums(c.count), 0x77);
		const std::vector<std::string> sent = Received();
		if (!c.passes) {
			EXPECT_TRUE(Has("MAX_PURE_PAKS ( 128 ) exceeded in zxAsyncClient::ProcessPureMessage")) << Printed();
			EXPECT_TRUE(sent.empty());
			// The passing row before set this back to -1, so any other value would mean the file
			// system was asked about a refused list.
			EXPECT_EQ(files.givenGame, -1) << "the file system saw a list that was too long";
			continue;
		}
		EXPECT_EQ(files.given, Checksums(c.count));
		EXPECT_EQ(files.givenGame, 0x77);
		ASSERT_EQ(sent, (std::vector<std::string>{ "pureClient" }));
		netPureClient_t answer;
		zxBitMsg body = Reader(bodies[0]);
		ASSERT_TRUE(answer.Read(body));
		EXPECT_EQ(answer.challenge, 0x1234);
		EXPECT_EQ(answer.clientId, CLIENT_ID);
		// The answer carries the client's own archives, not an echo of the server's list.
		EXPECT_EQ(ListOf(answer.list), files.own);
		EXPECT_EQ(answer.gameChecksum, files.ownGame);
		files.givenGame = -1;
	}
	EXPECT_EQ(client.clientState, CS_CONNECTING);
}

TEST_F(NetClientPure, AListOutsideConnectingIsIgnored) {
	client.clientState = CS_CHALLENGING;
	// One step too early: the client still waits for its challenge, so the file system isn't asked
	// and nothing is sent.
	DeliverPure(Checksums(2), 0);
	EXPECT_TRUE(Has("clientState != CS_CONNECTING, pure msg ignored"));
	EXPECT_TRUE(files.given.empty());
	EXPECT_TRUE(Received().empty());
}

TEST_F(NetClientPure, ARestartReloadsWithTheServersListAndReconnectsOnTheNextFrame) {
	files.reply = PURE_RESTART;
	DeliverPure({ 0x11, 0x22 }, 0x33);
	EXPECT_EQ(commands.Take(), (std::vector<std::string>{ "0 disconnect", "0 reloadEngine" }));
	// The state has to outlast the disconnect and the reload, as it is what tells the next
	// RunFrame to connect again.
	EXPECT_EQ(client.clientState, CS_PURERESTART);
	EXPECT_EQ(files.restart, (std::vector<int>{ 0x11, 0x22 }));
	EXPECT_EQ(files.restartGame, 0x33);
	EXPECT_TRUE(Received().empty());

	netServerTest::now += 100;
	client.RunFrame();
	// The client starts over with a new challenge to the same server. Address and port are
	// compared separately below.
	EXPECT_EQ(client.clientState, CS_CHALLENGING);
	EXPECT_TRUE(Sys_CompareNetAdrBase(client.serverAddress, serverAdr));
	EXPECT_EQ(client.serverAddress.port, serverAdr.port);
}

TEST_F(NetClientPure, NoGameCodeForUsDisconnects) {
	files.reply = PURE_NODLL;
	DeliverPure({ 0x11 }, 0x33);
	EXPECT_TRUE(Has("#str_07211")) << Printed();
	EXPECT_EQ(commands.Take(), (std::vector<std::string>{ "0 disconnect" }));
	EXPECT_TRUE(Received().empty());
}

TEST_F(NetClientPure, MissingArchivesWithoutDownloadsTellTheUser) {
	cvarSystem->SetCVarInteger("net_clientDownload", 0);
	struct Case {
		std::vector<int> missing;
		int game;
		std::string text; // the composed text: the keys stand for their texts here
	} cases[] = {
		{ { 0x11, 0x22 }, 0, "#str_07210#str_06751" },
		{ {}, 0x99, "#str_07210#str_06750" },
		{ { 0x11 }, 0x99, "#str_07210#str_06751#str_06750" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		// Each row needs a client that is still connecting, since a list in another state is
		// ignored.
		files.reply = PURE_MISSING;
		files.missing = c.missing;
		files.missingGame = c.game;
		DeliverPure({ 0x11, 0x22 }, 0x99);
		EXPECT_EQ(commands.Take(), (std::vector<std::string>{ "0 disconnect" }));
		// The text starts with a common part, then adds one part if archives are missing and
		// another if the game code is: with 0x11 and 0x99 missing, both appear in that order.
		EXPECT_EQ(boxes.Take(), (std::vector<std::string>{ "box 0 " + c.text + " | #str_06735 wait" }));
		EXPECT_TRUE(Received().empty());
		// -1 means that no request is open.
		EXPECT_EQ(client.dlRequest, -1);
	}
}

TEST_F(NetClientPure, MissingArchivesWhileConnectingAskWhereToDownloadThem) {
	files.reply = PURE_MISSING;
	files.missing = { 0x11, 0x22, 0x33 };
	files.missingGame = 0x99;
	DeliverPure({ 0x11, 0x22, 0x33 }, 0x99);
	// The count includes the game code: three archives and one game pak make 4.
	EXPECT_TRUE(Has("missing 4 paks: 0x11 0x22 0x33 ")) << Printed();
	EXPECT_TRUE(Has("game code pak: 0x99"));
	ASSERT_EQ(Received(), (std::vector<std::string>{ "downloadRequest" }));
	netDownloadRequest_t request;
	zxBitMsg body = Reader(bodies[0]);
	ASSERT_TRUE(request.Read(body));
	EXPECT_EQ(request.challenge, 0x1234);
	EXPECT_EQ(request.clientId, CLIENT_ID);
	EXPECT_EQ(request.requestId, client.dlRequest);
	EXPECT_NE(client.dlRequest, -1);
	EXPECT_EQ(request.gameChecksum, 0x99);
	EXPECT_EQ(ListOf(request.list), files.missing);
	EXPECT_EQ(client.dlCount, 4);
	// The game code comes first and the archives follow in order, so the third archive, 0x33, sits
	// at index 3.
	EXPECT_EQ(client.dlChecksums[0], 0x99);
	EXPECT_EQ(client.dlChecksums[3], 0x33);
	EXPECT_EQ(client.clientState, CS_CONNECTING);
	EXPECT_TRUE(commands.Take().empty());
}

TEST_F(NetClientPure, AFullMissingListStillFitsTheServersTable) {
	files.reply = PURE_MISSING;
	files.missing = Checksums(MAX_PURE_PAKS);
	// Together with 128 archives this makes 129 checksums, one more than the table holds. The game
	// code keeps its place and the last archive gives way: 127 in the list plus 1 gives a dlCount
	// of 128.
	files.missingGame = 0x99;
	DeliverPure({ 0x11 }, 0x99);
	ASSERT_EQ(Received(), (std::vector<std::string>{ "downloadRequest" }));
	netDownloadRequest_t request;
	zxBitMsg body = Reader(bodies[0]);
	ASSERT_TRUE(request.Read(body)) << "the server would refuse the request";
	EXPECT_EQ(request.list.num, MAX_PURE_PAKS - 1);
	EXPECT_EQ(client.dlCount, MAX_PURE_PAKS);
}

TEST_F(NetClientPure, TheSameMissingSetGetsTheSameRequestAgain) {
	const int first = Request({ 0x11, 0x22 }, 0x99);
	// The clock moves on, so an unchanged number shows that the open request is being repeated and
	// not drawn anew.
	netServerTest::now += 37;
	EXPECT_EQ(Request({ 0x11, 0x22 }, 0x99), first);
	EXPECT_GE(first, 0);
	// Request numbers are never negative and so can't be mistaken for the -1 that marks no open
	// request.
	EXPECT_LE(first, 0x7FFF);
	struct Case {
		std::vector<int> checksums;
		int game;
	} changed[] = { { { 0x11, 0x22, 0x33 }, 0x99 }, { { 0x11, 0x22 }, 0 }, { { 0x11, 0x23 }, 0x99 } };
	int previous = first;
	client.dlRequest = -1; // answered: the same set again is a new request
	EXPECT_NE(Request({ 0x11, 0x22 }, 0x99), -1);
	previous = client.dlRequest;
	for (const Case &c : changed) {
		SCOPED_TRACE(c.checksums.size());
		netServerTest::now += 37;
		const int next = Request(c.checksums, c.game);
		EXPECT_NE(next, previous);
		// The game code counts as one more if it is missing: 3 + 1 = 4 in the first row, 2 + 0 = 2
		// in the second.
		EXPECT_EQ(client.dlCount, static_cast<int>(c.checksums.size()) + (c.game ? 1 : 0));
		previous = next;
	}
}

TEST_F(NetClientPure, InGameTheReliableListIsCheckedAndAnswered) {
	InGame();
	ReliablePure(GAME_INIT + 1, { 0x11 }, 0x99);
	EXPECT_TRUE(Has("ignoring pure server checksum from an outdated gameInitId (8)")) << Printed();
	EXPECT_TRUE(files.given.empty());
	EXPECT_EQ(netClientTest::mapChanges, 0);

	// Throws away what entering the game recorded, so the next check sees just the boxes of the
	// pure message.
	boxes.Take();
	ReliablePure(GAME_INIT, { 0x11, 0x22 }, 0x99);
	EXPECT_EQ(boxes.Take(), (std::vector<std::string>{ "SetGUI none" }));
	EXPECT_EQ(files.given, (std::vector<int>{ 0x11, 0x22 }));
	// The map change waits for this check: a game init from a pure server does not start it, but a
	// list that the file system accepts does.
	EXPECT_EQ(netClientTest::mapChanges, 1);
	zxBitMsg m;
	ASSERT_TRUE(SentReliable(m));
	EXPECT_EQ(m.ReadByte(), CLIENT_RELIABLE_MESSAGE_PURE);
	int gameInit = 0;
	netChecksumList_t list;
	int gameChecksum = 0;
	ASSERT_TRUE(NetReadClientReliablePure(m, gameInit, list, gameChecksum));
	EXPECT_EQ(gameInit, GAME_INIT);
	EXPECT_EQ(ListOf(list), files.own);
	EXPECT_EQ(gameChecksum, files.ownGame);
}

TEST_F(NetClientPure, InGameMissingArchivesReconnectToAskForThem) {
	InGame();
	files.reply = PURE_MISSING;
	files.missing = { 0x11 };
	ReliablePure(GAME_INIT, { 0x11 }, 0);
	// In game the client doesn't ask for downloads itself. It reconnects, and the request is made
	// when the server's list arrives again while connecting, so dlRequest stays -1 here.
	EXPECT_EQ(commands.Take(), (std::vector<std::string>{ "0 reconnect" }));
	EXPECT_EQ(netClientTest::mapChanges, 0);
	EXPECT_EQ(client.dlRequest, -1);
}

} // namespace
