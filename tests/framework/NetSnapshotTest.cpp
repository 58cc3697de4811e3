// Snapshots as a client reads them: their pacing against pings, their header, the relayed
// user commands of the players the game lets the client see, and the rate each client gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/support/NetServerTestSupport.h"

namespace {

// Plays test clients against a running server and checks what reaches them. A test brings clients
// in with EnterReading, changes cvars, the recording game's fields or a slot's state, runs frames,
// and reads the results from a client's snapshots after Receive. Where a single snapshot matters,
// the order is fixed: SnapshotDue, then Receive and clear to drop older ones, then one Frame and a
// second Receive.
class NetSnapshot : public zxNetServerTest {
protected:
	// A client that reads the recording game's part of a snapshot as opaque bytes.
	zxNetTestClient &EnterReading(int clientId, int rate = 0) {
		zxNetTestClient &c = Enter(clientId, rate);
		// The size is copied when the client enters, so snapshotBytes must be set before that.
		// Reading a different number of bytes would misplace whatever follows the game's part.
		const int bytes = serverGame.snapshotBytes;
		c.readGameSnapshot = [bytes](const zxBitMsg &msg, zxNetTestSnapshot &) {
			for (int i = 0; i < bytes; i++) {
				msg.ReadByte();
			}
		};
		return c;
	}
	// The next snapshot of the slot goes with the next frame.
	void SnapshotDue(int slot) { server.ClientForTest(slot).lastSnapshotTime = server.ServerTime() - 100000; }
	static usercmd_t Cmd(int gameTime, int forward, int yaw, int buttons) {
		usercmd_t cmd;
		memset(&cmd, 0, sizeof(cmd));
		cmd.gameTime = gameTime;
		cmd.forwardmove = static_cast<signed char>(forward);
		cmd.angles[1] = static_cast<short>(yaw);
		cmd.buttons = static_cast<byte>(buttons);
		return cmd;
	}
};

TEST_F(NetSnapshot, SnapshotsKeepTheirDelayAndPingsFillTheGapsAtMostEvery500Ms) {
	cvarSystem->SetCVarInteger("net_serverSnapshotDelay", 100);
	SpawnBox();
	zxNetTestClient &c = EnterReading(1);
	c.answerPings = false;
	c.Receive();
	// Snapshots and pings from entering the game would spoil the counts.
	c.snapshots.clear();
	c.numPings = 0;
	RunFor(2000);
	c.Receive();
	// 20 intervals of 100 ms; a game frame of 16 ms may push each one later.
	EXPECT_GE(c.snapshots.size(), 16u);
	EXPECT_LE(c.snapshots.size(), 21u);
	for (size_t i = 1; i < c.snapshots.size(); i++) {
		EXPECT_EQ(c.snapshots[i].header.sequence, c.snapshots[i - 1].header.sequence + 1);
		EXPECT_GE(c.snapshots[i].header.gameTime - c.snapshots[i - 1].header.gameTime, 96);
	}
	// 2000 ms at one ping every 500 ms gives 4, with one either way for where the interval starts.
	EXPECT_GE(c.numPings, 3);
	EXPECT_LE(c.numPings, 5);
}

TEST_F(NetSnapshot, TheHeaderClampsTheDuplicateCountAndTheTimeAhead) {
	SpawnBox();
	zxNetTestClient &c = EnterReading(2);
	const int slot = c.clientNum;
	struct Row {
		int duplicates;
		int ahead; // the client's game time past the server's
		int wantDuplicates;
		int wantAhead; // INT_MIN: the exact difference
	} rows[] = {
		{ 0, 40, 0, INT_MIN },
		{ 127, -200, 127, INT_MIN },
		{ 300, 100000, 127, 32767 },
		{ 1000, -100000, 127, -32768 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.duplicates);
		// Commands well ahead, so that none of this client's is repeated meanwhile.
		std::vector<usercmd_t> cmds;
		for (int i = 0; i < 20; i++) {
			cmds.push_back(Cmd(server.GameTime() + 16 * i, 0, 0, 0));
		}
		c.SendUsercmds(cmds.data(), 20, server.GameFrame() + 19);
		Frame();
		serverClient_t &sc = server.ClientForTest(slot);
		sc.numDuplicatedUsercmds = row.duplicates;
		// One game frame is added because the snapshot is written after the next Frame has moved
		// the server's time on.
		const int clientTime = server.GameTime() + USERCMD_MSEC + row.ahead;
		sc.gameTime = clientTime;
		SnapshotDue(slot);
		c.Receive();
		c.snapshots.clear();
		Frame();
		c.Receive();
		ASSERT_EQ(c.snapshots.size(), 1u);
		const netSnapshotHeader_t &h = c.snapshots[0].header;
		EXPECT_EQ(h.numDuplicatedUsercmds, row.wantDuplicates);
		// The residual is time that has not yet become a game frame. If it is 0 and one frame has
		// run, the first row gives 40; the last two rows are cut to the range of a signed 16-bit
		// number.
		EXPECT_EQ(h.aheadOfServer,
				  row.wantAhead == INT_MIN ? clientTime - server.GetGameTimeResidual() - h.gameTime : row.wantAhead);
		EXPECT_EQ(h.gameFrame, server.GameFrame());
		// The count starts again once a snapshot has reported it.
		EXPECT_EQ(server.Client(slot).numDuplicatedUsercmds, 0);
	}
}

TEST_F(NetSnapshot, OnlyVisiblePlayersCommandsAreRelayedUpToTheLimit) {
	cvarSystem->SetCVarInteger("net_serverMaxUsercmdRelay", 3);
	SpawnBox();
	zxNetTestClient &reader = EnterReading(10);
	zxNetTestClient &ahead = EnterReading(11);
	zxNetTestClient &behind = EnterReading(12);
	zxNetTestClient &hidden = EnterReading(13);
	// One bit per slot. The hidden client is left out, and though the reader's own bit is set, its
	// commands are not expected back.
	serverGame.visible = (1u << reader.clientNum) | (1u << ahead.clientNum) | (1u << behind.clientNum);

	const int gf = server.GameFrame();
	std::vector<usercmd_t> cmds;
	for (int i = 0; i < 10; i++) {
		cmds.push_back(Cmd(server.GameTime() + 16 * i, 5 * i - 20, 300 * i, i & 3));
	}
	ahead.SendUsercmds(cmds.data(), 10, gf + 9);
	hidden.SendUsercmds(cmds.data(), 10, gf + 9);
	const usercmd_t old = Cmd(server.GameTime() - 200, 90, -1234, 1);
	// Its only command is for a frame already past, yet one command is still relayed for the
	// current frame.
	behind.SendUsercmds(&old, 1, gf - 5);
	SnapshotDue(reader.clientNum);
	reader.Receive();
	reader.snapshots.clear();
	Frame();
	reader.Receive();
	ASSERT_EQ(reader.snapshots.size(), 1u);
	const zxNetTestSnapshot &snap = reader.snapshots[0];
	EXPECT_FALSE(snap.badRelay);
	const int frame = snap.header.gameFrame;
	ASSERT_EQ(frame, server.GameFrame());

	struct Want {
		int slot;
		int count;
	} wants[] = { { ahead.clientNum, 3 }, { behind.clientNum, 1 } };
	ASSERT_EQ(snap.relays.size(), 2u);
	for (size_t b = 0; b < 2; b++) {
		SCOPED_TRACE(b);
		const netRelayBlock_t &block = snap.relays[b];
		EXPECT_EQ(block.clientNum, wants[b].slot);
		ASSERT_EQ(block.count, wants[b].count);
		// Each command decodes to the server's own: the coding's base runs on across blocks.
		for (int k = 0; k < block.count; k++) {
			const usercmd_t &want = server.UserCmd(frame + k, block.clientNum);
			EXPECT_EQ(block.cmds[k].gameTime, want.gameTime);
			EXPECT_EQ(block.cmds[k].forwardmove, want.forwardmove);
			EXPECT_EQ(block.cmds[k].angles[1], want.angles[1]);
			EXPECT_EQ(block.cmds[k].buttons, want.buttons);
		}
	}
	// The loop compares with the server's copy; this ties the relay to what the client sent.
	// forwardmove differs for every frame, so a command from the wrong frame would show.
	EXPECT_EQ(snap.relays[0].cmds[0].forwardmove, cmds[frame - gf].forwardmove);
}

TEST_F(NetSnapshot, ASnapshotTooLargeForAMessageIsNotSent) {
	SpawnBox();
	zxNetTestClient &c = EnterReading(3);
	// The game's part alone fills a whole message, leaving no room for the header.
	serverGame.snapshotBytes = MAX_MESSAGE_SIZE;
	SnapshotDue(c.clientNum);
	c.Receive();
	c.snapshots.clear();
	Clear();
	Frame();
	c.Receive();
	EXPECT_TRUE(c.snapshots.empty());
	EXPECT_TRUE(Has(va("snapshot for client %d does not fit in a message", c.clientNum))) << Printed();
	// The snapshot is skipped, but the client stays in the game.
	EXPECT_EQ(server.Client(c.clientNum).clientState, SCS_INGAME);
}

TEST_F(NetSnapshot, EachClientGetsNoMoreThanTheSmallerOfBothRates) {
	// Without a delay only the rate limits the snapshots. 400 bytes every 16 ms would be about
	// 25000 bytes a second, above every limit in the table.
	cvarSystem->SetCVarInteger("net_serverSnapshotDelay", 0);
	struct Row {
		const char *what;
		int clientRate;
		int serverRate;
		int serverRateLater; // 0: unchanged
		int want;
	} rows[] = {
		{ "the client's rate", 4000, 16000, 0, 4000 },
		{ "the server's rate", 0, 3000, 0, 3000 },
		{ "the server's rate changed in game", 6000, 16000, 2000, 2000 },
	};
	serverGame.snapshotBytes = 400;
	SpawnBox();
	int id = 20;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		cvarSystem->SetCVarInteger("net_serverMaxClientRate", row.serverRate);
		zxNetTestClient &c = EnterReading(id++, row.clientRate);
		if (row.serverRateLater) {
			cvarSystem->SetCVarInteger("net_serverMaxClientRate", row.serverRateLater);
		}
		// The first second is not counted, so the traffic of entering does not weigh on the
		// average.
		RunFor(1000);
		c.Receive();
		c.bytesReceived = 0;
		RunFor(5000);
		c.Receive();
		const int rate = c.bytesReceived / 5;
		EXPECT_GE(rate, row.want * 9 / 10);
		EXPECT_LE(rate, row.want * 11 / 10);
		// Dropping and then clearing frees the slot at once for the next row's client.
		server.DropClient(c.clientNum, "#str_07134");
		server.ClearClient(c.clientNum);
	}
}

} // namespace
