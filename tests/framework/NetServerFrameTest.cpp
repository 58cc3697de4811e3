// The running server's frame: the socket wait and the game frames it paces, the clients'
// unreliable messages (game inits, user commands), entering the game, keep-alives, time-outs,
// the clock's restart and the idle state, and what the server refuses of a client.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/framework/support/NetServerTestSupport.h"
#include "tests/support/ChannelDatagram.h"

namespace {

using netServerTest::now;
using netServerTest::waits;

// Fixture for the tests below. They move the clock by hand through now, or with RunFor, and read
// from waits how long the server meant to wait on its socket. Join leaves a client connected but
// outside the game, while Enter takes it on to SCS_INGAME; several tests depend on that
// difference.
class NetServerFrame : public zxNetServerTest {
protected:
	// The reliable message of a client's user information: the type and a delta dict made of
	// the given keys and values, then the empty list of deleted keys.
	static void WriteInfo(zxBitMsg &m, const std::vector<std::pair<std::string, std::string>> &set) {
		m.WriteByte(CLIENT_RELIABLE_MESSAGE_CLIENTINFO);
		for (const auto &kv : set) {
			m.WriteString(kv.first.c_str(), -1, false);
			m.WriteString(kv.second.c_str(), -1, false);
		}
		// The first empty string stands where the next key would be and so ends the pairs; the
		// second is the empty list of deleted keys. An empty key in the given set would therefore
		// end the pairs early.
		m.WriteString("");
		m.WriteString("");
	}
};

// The expected first wait is one millisecond less than what the frame still lacks: 16 - 10 - 1 = 5
// with 10 ms in hand, and 16 - 20 - 1 = -5 when a frame is already overdue.
TEST_F(NetServerFrame, TheSocketWaitLastsUntilTheNextGameFrameIsDue) {
	SpawnBox();
	struct Row {
		int residual;
		int firstWait;
		int frames;
		int kept;
	} rows[] = {
		// 10 ms in hand: a 5 ms wait, then the clock reaches 16 and one frame runs.
		{ 10, 5, 1, 0 },
		// 20 ms in hand: only a poll, one frame, 4 ms kept for the next.
		{ 20, -5, 1, 4 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.residual);
		// What an earlier row kept is spent first.
		Frame();
		// Adding exactly what the residual lacks makes a whole frame due, so the loop ends with
		// nothing in hand. Without this, time left from before would add to row.residual and spoil
		// the expected numbers.
		while (server.GetGameTimeResidual() != 0) {
			now += USERCMD_MSEC - server.GetGameTimeResidual();
			Frame();
		}
		// Cleared after the levelling above, so that waits[0] is the first wait of the measured
		// frame.
		waits.clear();
		const int frames = serverGame.frames;
		now += row.residual;
		Frame();
		ASSERT_FALSE(waits.empty());
		EXPECT_EQ(waits[0], row.firstWait);
		EXPECT_EQ(serverGame.frames - frames, row.frames);
		EXPECT_EQ(server.GetGameTimeResidual(), row.kept);
	}
}

TEST_F(NetServerFrame, ARemoteConsoleDatagramEndsTheFrameBeforeAnyGameFrame) {
	SpawnBox();
	byte data[256];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	netRcon_t rcon;
	zxStr::Copynz(rcon.password, "pw", sizeof(rcon.password));
	zxStr::Copynz(rcon.text, "echo hi", sizeof(rcon.text));
	rcon.Write(msg);
	// Only the bytes written go into the datagram, not the whole 256-byte buffer.
	netServerTest::injected.emplace_back(data, data + msg.GetSize());
	const int frames = serverGame.frames;
	// 40 ms is two game frames of 16 ms and 8 ms more, so game frames are certainly due when the
	// datagram is met. That none runs must come from the datagram and not from a lack of time.
	now += 40;
	Frame();
	EXPECT_EQ(serverGame.frames, frames);
	// A single wait shows that the server left the frame after the datagram instead of going back
	// to the socket.
	EXPECT_EQ(waits.size(), 1u);
	// The next frame runs the time that was due.
	Frame();
	EXPECT_GT(serverGame.frames, frames);
}

// A new game init is sent when the client names another game and has acknowledged a sequence later
// than that of the last game init. With gameInitSequence at 1, an acknowledged 1 may mean the init
// is still being acted on, while 2 shows that it was passed over.
TEST_F(NetServerFrame, GameInitIdentifiersOfOtherGamesAreIgnoredUnlessAGameInitWasLost) {
	SpawnBox();
	zxNetTestClient &c = Join(7);
	const int slot = c.clientNum;
	// The connect response counts as sequence 1 of the game init.
	ASSERT_EQ(server.Client(slot).gameInitSequence, 1);
	struct Row {
		const char *what;
		int gameInitId;
		int ack;
		bool newGameInit;
	} rows[] = {
		{ "loading a map", -2, 5, false },
		{ "an old game, no later message", server.GameInitId() + 1, 1, false },
		{ "an old game after a later message", server.GameInitId() + 1, 2, true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		const int inits = c.numGameInits;
		// The acknowledged sequence is set by hand. The loading row uses 5, well past 1, to show
		// that the identifier -2 suppresses the game init whatever was acknowledged.
		c.lastSequence = row.ack;
		c.Send(CLIENT_UNRELIABLE_MESSAGE_EMPTY, nullptr, row.gameInitId);
		Frame();
		c.Receive();
		EXPECT_EQ(c.numGameInits - inits, row.newGameInit ? 1 : 0);
		// A message that names another game must not bring the client into this one, even when it
		// is answered with a game init.
		EXPECT_EQ(server.Client(slot).clientState, SCS_CONNECTED);
	}
	// The last row is the one that sends a game init, so the client must now hold the identifier
	// of the running game.
	EXPECT_EQ(c.gameInitId, server.GameInitId());
	// Sent while the frame waited, before its game frame ran.
	EXPECT_EQ(c.gameFrame + 1, server.GameFrame());
	EXPECT_EQ(c.serverInfo.GetString("si_map"), zxStr("box"));
}

TEST_F(NetServerFrame, TheFirstCurrentMessageEntersTheGame) {
	SpawnBox();
	zxNetTestClient &first = Enter(1);
	// Written straight into the session's dict, so that the second client has something
	// recognisable to receive about the first.
	sessLocal.mapSpawnData.userInfo[first.clientNum].Set("ui_name", "first");
	cvarSystem->SetCVarBool("net_allowCheats", true);
	sessLocal.mapSpawnData.syncedCVars.Set("net_allowCheats", "1");
	zxNetTestClient &second = Join(2);
	// Discards the calls recorded while the clients joined, so that the check below sees those of
	// the second client's entry alone.
	Calls();
	second.SendEmpty();
	Frame();
	second.Receive();
	EXPECT_EQ(server.Client(second.clientNum).clientState, SCS_INGAME);
	// The other player's information, the synchronised variables, then the entry.
	ASSERT_GE(second.reliableTypes.size(), 3u);
	const std::vector<int> firstThree(second.reliableTypes.begin(), second.reliableTypes.begin() + 3);
	EXPECT_EQ(firstThree, (std::vector<int>{ SERVER_RELIABLE_MESSAGE_CLIENTINFO, SERVER_RELIABLE_MESSAGE_SYNCEDCVARS,
											 SERVER_RELIABLE_MESSAGE_ENTERGAME }));
	zxBitMsg info;
	info.Init(second.reliables[0].data(), (int)second.reliables[0].size());
	info.SetSize((int)second.reliables[0].size());
	info.BeginReading();
	// Skips the type byte, which the helper below expects to be read already.
	info.ReadByte();
	int about = -1;
	// Both variables start with values the test does not expect, so a reader that left them
	// untouched would fail the checks.
	bool againstCurrent = true;
	NetReadServerReliableClientInfo(info, about, againstCurrent);
	zxDict dict;
	// Read without a base dict, because againstCurrent is expected to be false: a client that has
	// just entered has no earlier information to which a delta could apply.
	info.ReadDeltaDict(dict, nullptr);
	EXPECT_EQ(about, first.clientNum);
	EXPECT_FALSE(againstCurrent);
	EXPECT_EQ(dict.GetString("ui_name"), zxStr("first"));
	const std::string begin = "game ServerClientBegin " + std::to_string(second.clientNum);
	const std::string initial = "game ServerWriteInitialReliableMessages " + std::to_string(second.clientNum);
	EXPECT_EQ(Calls({ "game ServerClientBegin", "game ServerWriteInitialReliableMessages" }),
			  (std::vector<std::string>{ begin, initial }));
	cvarSystem->SetCVarBool("net_allowCheats", false);
	sessLocal.mapSpawnData.syncedCVars.Clear();
}

// With a clock at or above zero, the time minus the smallest int does not fit in an int, and the
// largest int is an echo from far in the future. Neither may cost the client its place in the
// game.
TEST_F(NetServerFrame, APingEchoOfAnyValueGivesAPing) {
	SpawnBox();
	zxNetTestClient &c = Enter(1);
	for (const int echo : { std::numeric_limits<int>::min(), std::numeric_limits<int>::max() }) {
		SCOPED_TRACE(echo);
		c.Send(CLIENT_UNRELIABLE_MESSAGE_PINGRESPONSE, [&](zxBitMsg &m) { m.WriteInt(echo); });
		Frame();
		EXPECT_EQ(server.Client(c.clientNum).clientState, SCS_INGAME);
	}
}

// A batch is named by its newest frame, and the older commands count back from it: three commands
// ending at frame 100 belong to frames 98, 99 and 100. Frames below zero are valid too, so the
// ring's index has to wrap for -3, -2 and -1.
TEST_F(NetServerFrame, UserCommandBatchesFillTheirFramesAndFarOnesAreDropped) {
	SpawnBox();
	zxNetTestClient &c = Enter(3);
	const int slot = c.clientNum;
	struct Row {
		const char *what;
		int newestFromServer; // added to the server's frame, unless absolute
		bool absolute;
		int count;
		bool stored;
	} rows[] = {
		{ "three ending at frame 100", 100, true, 3, true },
		{ "before frame 0: the ring wraps", -1, true, 3, true },
		{ "more than 256 frames ahead", 300, false, 2, false },
		{ "far behind", -100000, true, 2, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		const int newest = row.absolute ? row.newestFromServer : server.GameFrame() + row.newestFromServer;
		std::vector<usercmd_t> cmds(row.count);
		for (int i = 0; i < row.count; i++) {
			// Clears the whole command, so that the fields not set here hold zeros.
			memset(&cmds[i], 0, sizeof(usercmd_t));
			cmds[i].gameTime = 5000 + i * 16;
			cmds[i].forwardmove = static_cast<signed char>(10 + i);
			cmds[i].angles[1] = static_cast<short>(1000 * (i + 1));
		}
		c.SendUsercmds(cmds.data(), row.count, newest, 40);
		Frame();
		// Expected for the dropped batches as well: the prediction travels with the message and
		// does not depend on whether its commands are stored.
		EXPECT_EQ(server.Client(slot).clientPrediction, 40);
		for (int i = 0; i < row.count; i++) {
			// The frame of command i, oldest first. For newest 100 and three commands, i = 0 gives
			// 100 - 3 + 1 + 0 = 98.
			const int f = newest - row.count + 1 + i;
			const usercmd_t &got = server.UserCmd(f, slot);
			if (row.stored) {
				EXPECT_EQ(got.gameFrame, f);
				EXPECT_EQ(got.forwardmove, 10 + i);
				EXPECT_EQ(got.angles[1], 1000 * (i + 1));
				EXPECT_EQ(got.duplicateCount, 0);
			} else {
				// The ring answers for a refused frame too, with whatever lies at that place, so
				// the check is that this batch's value did not get there.
				EXPECT_NE(got.forwardmove, 10 + i);
			}
		}
		if (row.stored) {
			EXPECT_EQ(server.Client(slot).gameFrame, newest);
			// The slot takes its time from the newest command of the batch: 5000 + 2 * 16 = 5032
			// for three.
			EXPECT_EQ(server.Client(slot).gameTime, 5000 + (row.count - 1) * 16);
		}
	}

	// A batch of none changes the prediction and nothing else.
	const int frame = server.Client(slot).gameFrame;
	const int lastInput = server.Client(slot).lastInputTime;
	// The newest frame of 100 is sent along but has no command behind it, so neither the slot's
	// frame nor its last input time may follow it.
	c.SendUsercmds(nullptr, 0, 100, 77);
	Frame();
	EXPECT_EQ(server.Client(slot).clientPrediction, 77);
	EXPECT_EQ(server.Client(slot).gameFrame, frame);
	EXPECT_EQ(server.Client(slot).lastInputTime, lastInput);
}

TEST_F(NetServerFrame, ConnectedClientsGetAnEmptyEvery500MsAndABackwardClockWaitsAFullInterval) {
	SpawnBox();
	zxNetTestClient &c = Join(4);
	// The client keeps quiet about pings, so the server's own timing alone is counted.
	c.answerPings = false;
	RunFor(2000);
	c.Receive();
	// One in each 500 ms; the first may come at once.
	EXPECT_GE(c.numEmpties, 4);
	EXPECT_LE(c.numEmpties, 5);

	// The clock goes back before the last empty: nothing for a full 500 ms from there.
	now -= 2000;
	c.numEmpties = 0;
	RunFor(480);
	c.Receive();
	EXPECT_EQ(c.numEmpties, 0);
	// 480 + 60 = 540 ms since the clock went back, so one interval of 500 ms has passed and a
	// second has not.
	RunFor(60);
	c.Receive();
	EXPECT_EQ(c.numEmpties, 1);
}

// The timeouts are 2 s for a zombie and 3 s for a silent client. The steps fall on either side of
// them: 1900 and 2100 ms for the zombie, then 2100 and 3100 ms for the silent one.
TEST_F(NetServerFrame, ZombiesAreFreedAndSilentClientsDropped) {
	cvarSystem->SetCVarInteger("net_serverZombieTimeout", 2);
	cvarSystem->SetCVarInteger("net_serverClientTimeout", 3);
	SpawnBox();
	zxNetTestClient &silent = Join(5);
	zxNetTestClient &leaving = Join(6);
	server.DropClient(leaving.clientNum, "#str_07134");
	ASSERT_EQ(server.Client(leaving.clientNum).clientState, SCS_ZOMBIE);
	Clear();
	RunFor(1900);
	EXPECT_EQ(server.Client(leaving.clientNum).clientState, SCS_ZOMBIE);
	RunFor(200);
	EXPECT_EQ(server.Client(leaving.clientNum).clientState, SCS_FREE);
	EXPECT_EQ(server.Client(silent.clientNum).clientState, SCS_CONNECTED);
	RunFor(1000);
	// Silent since it joined: its zombie is as old as its last packet and goes as well.
	EXPECT_LT(server.Client(silent.clientNum).clientState, SCS_CONNECTED);
	EXPECT_TRUE(Has(va("client %d #str_07137\n", silent.clientNum))) << Printed();
}

TEST_F(NetServerFrame, AClockNearItsLimitRestartsTheMap) {
	SpawnBox();
	const int gameInitId = server.GameInitId();
	RunFor(100);
	Calls();
	// Five milliseconds short of 0x70000000, so the 20 ms added next carry the clock past it
	// within one frame.
	server.SetServerTimeForTest(0x70000000 - 5);
	now += 20;
	Frame();
	EXPECT_EQ(Calls({ "game InitFromNewMap" }), std::vector<std::string>{ "game InitFromNewMap maps/box.map rw sw server" });
	EXPECT_LT(server.ServerTime(), 100);
	// The restarted map counts as another game: the new identifier sets apart messages that
	// clients still send for the old one.
	EXPECT_NE(server.GameInitId(), gameInitId);
	EXPECT_EQ(server.GameFrame(), 0);
}

// What counts is how long the input has stayed the same, not how long the client has been silent.
// The steps are 29000 ms, still short of 30 s, and then 30500 ms.
TEST_F(NetServerFrame, TheServerIsIdleWhenEveryClientsInputStoodStillFor30Seconds) {
	SpawnBox();
	// Without clients it is never idle.
	RunFor(31000);
	EXPECT_FALSE(zxAsyncNetwork::idleServer.GetBool());
	zxNetTestClient &c = Enter(8);
	usercmd_t cmd;
	memset(&cmd, 0, sizeof(cmd));
	cmd.forwardmove = 100;
	c.SendUsercmds(&cmd, 1, server.GameFrame());
	Calls();
	RunFor(29000);
	EXPECT_FALSE(zxAsyncNetwork::idleServer.GetBool());
	// Keep the channel alive without new input.
	c.SendEmpty();
	RunFor(1500);
	EXPECT_TRUE(zxAsyncNetwork::idleServer.GetBool());
	EXPECT_EQ(sessLocal.mapSpawnData.serverInfo.GetString("si_idleServer"), zxStr("1"));
	EXPECT_EQ(server.GetNumIdleClients(), 1);
	// The game is told of the changed server info once, at the change, and not again in the frames
	// that follow.
	EXPECT_EQ(Calls({ "game SetServerInfo" }), std::vector<std::string>{ "game SetServerInfo box" });

	// The movement must differ from the earlier 100, since a repeated command would still be input
	// that stands still.
	cmd.forwardmove = -100;
	c.SendUsercmds(&cmd, 1, server.GameFrame() + 1);
	Frame();
	Frame();
	EXPECT_FALSE(zxAsyncNetwork::idleServer.GetBool());
	EXPECT_EQ(sessLocal.mapSpawnData.serverInfo.GetString("si_idleServer"), zxStr("0"));
}

// Each refused row breaks one bound. The bounds lie at 256 bytes for a key or a value, which the
// 256-byte row shows to be still accepted, at fewer than 65 keys, and at 4096 bytes in all.
TEST_F(NetServerFrame, UserInformationBeyondItsBoundsDropsTheClient) {
	SpawnBox();
	const std::string longText(257, 'n');
	std::vector<std::pair<std::string, std::string>> manyKeys;
	for (int i = 0; i < 65; i++) {
		manyKeys.push_back({ "k" + std::to_string(i), "v" });
	}
	std::vector<std::pair<std::string, std::string>> manyBytes;
	// 20 values of 250 bytes make 5000 bytes before the keys are counted. Each value stays under
	// 256 bytes and the keys number far fewer than 65, so only the total can be the reason for the
	// refusal.
	for (int i = 0; i < 20; i++) {
		manyBytes.push_back({ "key" + std::to_string(i), std::string(250, 'b') });
	}
	struct Row {
		const char *what;
		std::vector<std::pair<std::string, std::string>> info;
		bool refused;
	} rows[] = {
		{ "a name", { { "ui_name", "fine" } }, false },
		{ "a value of 256 bytes", { { "ui_name", std::string(256, 'n') } }, false },
		{ "a value of 257 bytes", { { "ui_name", longText } }, true },
		{ "a key of 257 bytes", { { longText, "x" } }, true },
		{ "65 keys", manyKeys, true },
		{ "over 4096 bytes", manyBytes, true },
		{ "a line break in a value", { { "ui_name", "two\nlines" } }, true },
		{ "a control character in a value", { { "ui_name", "bell\x07" } }, true },
	};
	int id = 100;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		zxNetTestClient &c = Enter(id++);
		const int slot = c.clientNum;
		byte data[MAX_MESSAGE_SIZE];
		zxBitMsg m;
		m.Init(data, sizeof(data));
		WriteInfo(m, row.info);
		ASSERT_TRUE(c.SendReliable(m));
		Clear();
		// SendReliable queues the message; this packet carries it to the server.
		c.SendEmpty();
		Frame();
		if (row.refused) {
			EXPECT_EQ(server.Client(slot).clientState, SCS_ZOMBIE);
			EXPECT_TRUE(Has(va("client %d #str_07136\n", slot))) << Printed();
			// Nothing of a refused set may stay in the session, not even the pairs that were
			// within bounds.
			EXPECT_EQ(sessLocal.mapSpawnData.userInfo[slot].GetNumKeyVals(), 0);
		} else {
			EXPECT_EQ(server.Client(slot).clientState, SCS_INGAME);
			EXPECT_EQ(sessLocal.mapSpawnData.userInfo[slot].GetString("ui_name"), zxStr(row.info[0].second.c_str()));
		}
		server.DropClient(slot, "#str_07134");
		// Frees the slot at once instead of leaving a zombie, so that the rows do not use up the
		// slots.
		server.ClearClient(slot);
	}
}

TEST_F(NetServerFrame, ReliableMessagesOfAClientGoWhereTheirTypeSays) {
	SpawnBox();
	zxNetTestClient &c = Enter(9);
	const int slot = c.clientNum;
	byte data[256];
	zxBitMsg m;
	m.Init(data, sizeof(data));
	m.WriteByte(CLIENT_RELIABLE_MESSAGE_PRINT);
	m.WriteString("hello from a client");
	c.SendReliable(m);
	// Rewinds the buffer for the next message, which relies on SendReliable having taken its own
	// copy of the bytes.
	m.BeginWriting();
	m.WriteByte(CLIENT_RELIABLE_MESSAGE_GAME);
	m.WriteByte(0);
	m.WriteByte(1);
	c.SendReliable(m);
	m.BeginWriting();
	// A type the server does not handle itself. It goes to the game like a game message, and as
	// nothing follows the type, the game is given 0 bytes; the message before it brings 2.
	m.WriteByte(200);
	c.SendReliable(m);
	Calls();
	c.SendEmpty();
	Frame();
	EXPECT_TRUE(Has("hello from a client\n"));
	// The game gets its bytes after the type.
	const std::string s = std::to_string(slot);
	EXPECT_EQ(Calls({ "game ServerProcessReliableMessage" }),
			  (std::vector<std::string>{ "game ServerProcessReliableMessage " + s + " 2",
										 "game ServerProcessReliableMessage " + s + " 0" }));

	m.BeginWriting();
	m.WriteByte(CLIENT_RELIABLE_MESSAGE_DISCONNECT);
	c.SendReliable(m);
	c.SendEmpty();
	Frame();
	EXPECT_EQ(server.Client(slot).clientState, SCS_ZOMBIE);
	EXPECT_TRUE(Has(va("client %d #str_07138\n", slot)));
}

// The stranger opens a port but never joins, so the answer has to come as a connectionless
// message. Two datagrams go out and one "disconnect" comes back: the five-byte one gets no answer.
TEST_F(NetServerFrame, ADatagramOfNoSlotIsToldToDisconnectAndATinyOneIsDropped) {
	SpawnBox();
	zxNetTestClient stranger;
	ASSERT_TRUE(stranger.Open());
	const std::vector<byte> whole = WholeDatagram(1, ChannelBlock(ChannelPayload(0, {}, { 0, 0, 0, 0 })));
	std::vector<byte> datagram = { 0x34, 0x12 };
	datagram.insert(datagram.end(), whole.begin(), whole.end());
	stranger.Port().SendPacket(serverAdr, datagram.data(), (int)datagram.size());
	const byte tiny[] = { 0x34, 0x12, 1, 2, 3 };
	stranger.Port().SendPacket(serverAdr, tiny, sizeof(tiny));
	// The line about the tiny packet is looked for with developer output switched on.
	cvarSystem->SetCVarBool("developer", true);
	Frame();
	cvarSystem->SetCVarBool("developer", false);
	stranger.Receive();
	EXPECT_EQ(stranger.connectionless, std::vector<std::string>{ "disconnect" });
	EXPECT_TRUE(Has("tiny packet\n")) << Printed();
}

// Slots that hold no client, and numbers outside the array, answer with fixed values: 99999 for
// times, -1 for the rate and 0 for the loss. Callers can therefore ask without checking the slot
// first.
TEST_F(NetServerFrame, StatisticsAnswerForConnectedSlotsOnly) {
	SpawnBox();
	zxNetTestClient &c = Enter(10);
	const int slot = c.clientNum;
	usercmd_t cmd;
	memset(&cmd, 0, sizeof(cmd));
	c.SendUsercmds(&cmd, 1, server.GameFrame(), 33);
	RunFor(1200);
	// The answers to the pings that waited go back now: the ping is their whole wait.
	c.Receive();
	ASSERT_GT(c.numPings, 0);
	Frame();
	EXPECT_EQ(server.GetClientPrediction(slot), 33);
	EXPECT_GT(server.GetClientPing(slot), 0);
	EXPECT_LE(server.GetClientPing(slot), 1300);
	EXPECT_LT(server.GetClientTimeSinceLastPacket(slot), 1000);
	EXPECT_GT(server.GetClientOutgoingRate(slot), 0);
	EXPECT_EQ(server.GetClientIncomingPacketLoss(slot), 0.0f);
	EXPECT_EQ(server.GetNumClients(), 1);

	const int free = slot + 1;
	EXPECT_EQ(server.GetClientPing(free), 99999);
	EXPECT_EQ(server.GetClientPrediction(free), 99999);
	EXPECT_EQ(server.GetClientTimeSinceLastPacket(free), 99999);
	EXPECT_EQ(server.GetClientTimeSinceLastInput(free), 99999);
	EXPECT_EQ(server.GetClientOutgoingRate(free), -1);
	EXPECT_EQ(server.GetClientIncomingPacketLoss(free), 0.0f);
	EXPECT_EQ(server.GetClientPing(-1), 99999);
	// The first number past the end of the slots.
	EXPECT_EQ(server.GetClientPing(MAX_ASYNC_SERVER_CLIENTS), 99999);
}

} // namespace

namespace {

// The game messages a client holds: the bytes after the type of each.
std::vector<std::vector<byte>> GameMessages(const zxNetTestClient &c) {
	std::vector<std::vector<byte>> out;
	for (size_t i = 0; i < c.reliableTypes.size(); i++) {
		if (c.reliableTypes[i] == SERVER_RELIABLE_MESSAGE_GAME) {
			// reliableTypes and reliables run in parallel, one entry per message, and the first
			// byte of each message is its type, which is left out here.
			out.emplace_back(c.reliables[i].begin() + 1, c.reliables[i].end());
		}
	}
	return out;
}

// The waiting client is connected but has not entered the game, so its count stays 0 in each row,
// even when the message goes to every slot.
TEST_F(NetServerFrame, GameMessagesReachTheSlotsInGameTheyAreFor) {
	SpawnBox();
	zxNetTestClient &a = Enter(31);
	zxNetTestClient &b = Enter(32);
	zxNetTestClient &c = Enter(33);
	zxNetTestClient &waiting = Join(34);
	byte data[8] = { 9, 8, 7 };
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	msg.SetSize(3);
	struct Row {
		const char *what;
		std::function<void()> send;
		std::vector<int> counts; // a, b, c, waiting
	} rows[] = {
		{ "to one slot", [&] { server.SendReliableGameMessage(b.clientNum, msg); }, { 0, 1, 0, 0 } },
		{ "to every slot in game", [&] { server.SendReliableGameMessage(-1, msg); }, { 1, 1, 1, 0 } },
		{ "to all but one", [&] { server.SendReliableGameMessageExcluding(a.clientNum, msg); }, { 0, 1, 1, 0 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// Reads what is still under way before clearing, so that no message of an earlier row is
		// counted in this one. Both lists go together because GameMessages pairs them by index.
		for (zxNetTestClient *p : { &a, &b, &c, &waiting }) {
			p->Receive();
			p->reliableTypes.clear();
			p->reliables.clear();
		}
		row.send();
		// Longer than the 500 ms between empties, so a client that is merely connected gets a
		// packet too and a message wrongly queued for it would show.
		RunFor(600);
		std::vector<int> counts;
		for (zxNetTestClient *p : { &a, &b, &c, &waiting }) {
			p->Receive();
			const std::vector<std::vector<byte>> got = GameMessages(*p);
			counts.push_back(static_cast<int>(got.size()));
			for (const auto &m : got) {
				EXPECT_EQ(m, (std::vector<byte>{ 9, 8, 7 }));
			}
		}
		EXPECT_EQ(counts, row.counts);
	}
}

TEST_F(NetServerFrame, AChangedSynchronisedVariableGoesToEveryConnectedClient) {
	SpawnBox();
	zxNetTestClient &in = Enter(41);
	zxNetTestClient &joined = Join(42);
	for (zxNetTestClient *p : { &in, &joined }) {
		p->Receive();
		// Only the types are counted in this test, so the messages themselves are left; the two
		// lists no longer match by index from here on.
		p->reliableTypes.clear();
	}
	cvarSystem->SetCVarBool("net_allowCheats", true);
	Frame();
	RunFor(600);
	for (zxNetTestClient *p : { &in, &joined }) {
		p->Receive();
		// Exactly one over the whole run: the change is announced once and not repeated in each
		// frame.
		EXPECT_EQ(std::count(p->reliableTypes.begin(), p->reliableTypes.end(), SERVER_RELIABLE_MESSAGE_SYNCEDCVARS), 1);
	}
	EXPECT_EQ(sessLocal.mapSpawnData.syncedCVars.GetString("net_allowCheats"), zxStr("1"));
	cvarSystem->SetCVarBool("net_allowCheats", false);
	// One more frame lets the server take in the value set back.
	Frame();
}

// Turns the server into one with a local player, who takes slot 0. The variables are set before
// the test calls SpawnBox, so the server starts with them.
class NetServerFrameListen : public NetServerFrame {
protected:
	void SetUp() override {
		NetServerFrame::SetUp();
		cvarSystem->SetCVarInteger("net_serverDedicated", 0);
		cvarSystem->SetCVarString("ui_name", "Host", CVAR_USERINFO);
	}
};

TEST_F(NetServerFrameListen, TheGameSetsOnlyTheHostsUserVariablesAndHearsItsReliableMessages) {
	SpawnBox();
	ASSERT_EQ(server.GetLocalClientNum(), 0);
	zxNetTestClient &remote = Enter(51);
	remote.Receive();
	remote.reliableTypes.clear();
	remote.reliables.clear();

	// The game renames the host and slips in a setting that is not the user's.
	serverGame.userInfoReply = std::make_unique<zxDict>();
	serverGame.userInfoReply->Set("ui_name", "Renamed");
	serverGame.userInfoReply->Set("si_map", "elsewhere");
	// Changing a user variable makes the next frame pass the host's information to the game, whose
	// reply then replaces "Changed" with "Renamed".
	cvarSystem->SetCVarString("ui_name", "Changed");
	Frame();
	EXPECT_EQ(cvarSystem->GetCVarString("ui_name"), zxStr("Renamed"));
	EXPECT_EQ(cvarSystem->GetCVarString("si_map"), zxStr("box"));
	// The flag must be clear after the reply is applied. Were it left set by the server's own
	// write, the next frame would take that for another change by the user.
	EXPECT_EQ(cvarSystem->GetModifiedFlags() & CVAR_USERINFO, 0);
	EXPECT_EQ(sessLocal.mapSpawnData.userInfo[0].GetString("ui_name"), zxStr("Renamed"));
	RunFor(100);
	remote.Receive();
	// A single message: the change and the game's answer to it reach the other client as one
	// update.
	ASSERT_EQ(remote.reliableTypes, std::vector<int>{ SERVER_RELIABLE_MESSAGE_CLIENTINFO });
	serverGame.userInfoReply.reset();

	byte data[4] = { 1, 2 };
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	msg.SetSize(2);
	Calls();
	// No frame is run: the host's message goes straight to the game, as slot 0 and with both its
	// bytes, since it carries no type in front.
	server.LocalClientSendReliableMessage(msg);
	EXPECT_EQ(Calls({ "game ServerProcessReliableMessage" }),
			  std::vector<std::string>{ "game ServerProcessReliableMessage 0 2" });
}

TEST_F(NetServerFrame, ADedicatedServerHasNoLocalClientToHearFrom) {
	SpawnBox();
	byte data[4] = { 1 };
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	msg.SetSize(1);
	Calls();
	server.LocalClientSendReliableMessage(msg);
	EXPECT_TRUE(Has("LocalClientSendReliableMessage: no local client\n"));
	EXPECT_TRUE(Calls({ "game ServerProcessReliableMessage" }).empty());
}

} // namespace

namespace {

// The client neither reads nor answers, so its queue only grows, by 4000 bytes a message. No frame
// runs in the loop either, so the drop has to happen within the sending call itself, and the
// server must outlive it.
TEST_F(NetServerFrame, AClientWhoseReliableMessagesBackUpIsDropped) {
	SpawnBox();
	zxNetTestClient &c = Enter(61);
	static byte data[4000];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	msg.SetSize(sizeof(data));
	Clear();
	// It acknowledges nothing: after a few the queue refuses and the client goes.
	for (int i = 0; i < 8 && server.Client(c.clientNum).clientState == SCS_INGAME; i++) {
		server.SendReliableGameMessage(c.clientNum, msg);
	}
	EXPECT_EQ(server.Client(c.clientNum).clientState, SCS_ZOMBIE);
	EXPECT_TRUE(Has(va("client %d #str_07136\n", c.clientNum))) << Printed();
	EXPECT_TRUE(server.IsActive());
}

TEST_F(NetServerFrame, DuringALongLoadConnectedClientsStillGetEmpties) {
	SpawnBox();
	zxNetTestClient &c = Join(62);
	c.Receive();
	c.numEmpties = 0;
	// 6 * 200 = 1200 ms without a single Frame, so the empties can come from PacifierUpdate alone.
	// Two intervals of 500 ms fit in that time, and a third empty may come at the start.
	for (int i = 0; i < 6; i++) {
		now += 200;
		server.PacifierUpdate();
	}
	c.Receive();
	EXPECT_GE(c.numEmpties, 2);
	EXPECT_LE(c.numEmpties, 3);
}

TEST_F(NetServerFrame, ADedicatedServerPrintsItsRatesOncePerSecondWhenAsked) {
	SpawnBox();
	Enter(63);
	cvarSystem->SetCVarBool("com_showAsyncStats", true);
	Clear();
	RunFor(2500);
	cvarSystem->SetCVarBool("com_showAsyncStats", false);
	const std::string out = Printed();
	int lines = 0;
	// Counts the reports by a text that stands once in each. 2500 ms hold two full seconds, and a
	// third report may fall at the start.
	for (size_t at = out.find("delay = "); at != std::string::npos; at = out.find("delay = ", at + 1)) {
		lines++;
	}
	EXPECT_GE(lines, 2);
	EXPECT_LE(lines, 3);
	EXPECT_TRUE(Has("client 0: out rate = ")) << out;
	EXPECT_TRUE(Has(" B/s ( over 3000 ms )\n")) << out;
}

} // namespace
