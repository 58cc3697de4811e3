// The client in game: its clock, the usercmd messages of its game frames, the server's
// snapshots with their relayed usercmds, the reliable messages of every type, and the end of
// a silent connection.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "tests/framework/support/NetClientTestSupport.h"

namespace {

using netServerTest::now;

// Feeds an in-game client datagrams or lets its clock run, then compares the state it is left in.
// Well-formed messages go in through DeliverSequenced, while the hostile peer is told in text what
// to send and Pump has the client read it. Results come from the client's fields, from sessLocal,
// and from records of game calls, printed text, boxes and commands; reading a record with Take
// also empties it. The shared clock now stands still unless a test moves it, so elapsed times are
// exact.
class NetClientFrame : public zxNetClientInGameTest {
protected:
	// The usercmd messages among what the client sent: the count of each.
	std::vector<int> UsercmdCounts() {
		// Hands back one entry per usercmd message, in sending order.
		// EachUsercmdMessageRepeatsTheBackupClampedToTen calls this once per row and expects a
		// single entry, so it relies on Sent giving just what is new since the last call.
		std::vector<int> counts;
		for (const auto &d : Sent()) {
			zxBitMsg m;
			m.Init(d.data(), static_cast<int>(d.size()));
			m.SetSize(static_cast<int>(d.size()));
			netClientUnreliableHeader_t h;
			// The header is read in two steps, identifiers first and then the rest. The type is
			// known only after the second step, and the message then stands at the usercmds that
			// cmds.Read expects.
			h.ReadIds(m);
			h.ReadRest(m, true);
			if (h.type != CLIENT_UNRELIABLE_MESSAGE_USERCMD) {
				continue;
			}
			static netClientUsercmds_t cmds;
			EXPECT_TRUE(cmds.Read(m));
			counts.push_back(cmds.count);
		}
		return counts;
	}
	static std::vector<byte> Reliable(const std::function<void(zxBitMsg &)> &body) { return Bytes(body); }
};

TEST_F(NetClientFrame, AStallMovesTheClientClockByAtMostATenthOfASecond) {
	const int before = client.clientTime;
	now += 2000;
	// Of the 2000 ms that passed, 100 are counted and the other 1900 are dropped for good.
	EXPECT_EQ(client.UpdateTime(CLIENT_TIME_CLAMP), 100);
	EXPECT_EQ(client.clientTime, before + 100);
	// A clock that went back moves it by nothing.
	now -= 500;
	// The clock is still 1500 ms past its start but 500 behind the last reading. A result of 0
	// shows that the client remembers the real time it last saw: measured from the clamped time,
	// 1400 ms would remain and it would move on by another 100.
	EXPECT_EQ(client.UpdateTime(CLIENT_TIME_CLAMP), 0);
	EXPECT_EQ(client.clientTime, before + 100);
}

TEST_F(NetClientFrame, EachUsercmdMessageRepeatsTheBackupClampedToTen) {
	const struct {
		int backup;
		// The count is the backup held between 0 and 10, plus the new command itself: 5 gives 6,
		// -3 gives 0 + 1, and 50 gives 10 + 1.
		int count;
	} rows[] = { { 5, 6 }, { -3, 1 }, { 50, 11 }, { 0, 1 } };
	for (const auto &row : rows) {
		SCOPED_TRACE(row.backup);
		cvarSystem->SetCVarInteger("net_clientUsercmdBackup", row.backup);
		client.SendUsercmdsToServer();
		EXPECT_EQ(UsercmdCounts(), std::vector<int>{ row.count });
	}
}

TEST_F(NetClientFrame, FortyMillisecondsInHandMakeTwoGameFramesAndKeepEight) {
	// A game frame takes 16 ms here, so 40 ms pay for two of them (32 ms) and 8 ms stay for a
	// later RunFrame.
	client.gameTimeResidual = 40;
	client.clientPredictTime = 0;
	// Both counters start at 100 because the predicted frames are the distance between them: 102 -
	// 100 = 2 after the run.
	client.gameFrame = client.snapshotGameFrame = 100;
	// Counts the server as just heard, so the time-out plays no part in this frame.
	client.lastPacketTime = client.clientTime;
	// The clock stands: the wait only polls.
	client.waitForPacket = [](zxPort &, netadr_t &, void *, int &, int, int) { return false; };
	client.RunFrame();
	// One message goes out for each game frame, not one for each RunFrame.
	EXPECT_EQ(UsercmdCounts().size(), 2u);
	EXPECT_EQ(client.gameFrame, 102);
	EXPECT_EQ(client.gameTimeResidual, 8);
	EXPECT_EQ(clientGame.predictions, 2);
	EXPECT_EQ(client.GetPredictedFrames(), 2);
}

TEST_F(NetClientFrame, RelayedUsercmdsFillTheRowsOfTheirClient) {
	netSnapshotHeader_t h;
	h.sequence = 3;
	h.gameFrame = 200;
	h.gameTime = 3200;
	netRelayBlock_t block;
	block.clientNum = 31;
	block.count = MAX_USERCMD_RELAY;
	for (int j = 0; j < block.count; j++) {
		// Clears the whole command, gameFrame included. The frames checked below therefore can't
		// come from what the test put in the block; they are counted from the header's gameFrame.
		memset(&block.cmds[j], 0, sizeof(usercmd_t));
		// Moves run from 1 to 10 and are never 0, so an emptied slot can't pass for a relayed
		// command, and a shifted row shows up as a wrong number.
		block.cmds[j].forwardmove = static_cast<signed char>(j + 1);
		block.cmds[j].gameTime = 3200 + 16 * j;
	}
	// Puts stale values into row 220, beyond the relayed rows 200 to 209. Without them the zeros
	// expected there would prove nothing, as the slot might have been empty from the start.
	client.userCmds[(200 + 20) & 255][31].gameFrame = 99;
	client.userCmds[(200 + 20) & 255][31].gameTime = 99;
	DeliverSequenced({}, Snapshot(h, { block }));
	EXPECT_EQ(client.snapshotSequence, 3);
	for (int j = 0; j < MAX_USERCMD_RELAY; j++) {
		const usercmd_t &cmd = client.userCmds[(200 + j) & 255][31];
		EXPECT_EQ(cmd.forwardmove, j + 1);
		EXPECT_EQ(cmd.gameFrame, 200 + j);
	}
	// Rows past the relay are empty slots.
	EXPECT_EQ(client.userCmds[(200 + 20) & 255][31].gameFrame, 0);
	EXPECT_EQ(client.userCmds[(200 + 20) & 255][31].gameTime, 0);
	// The game is handed the snapshot once, with its sequence 3 and its frame 200.
	EXPECT_EQ(Calls({ "game ClientReadSnapshot" }), std::vector<std::string>{ "game ClientReadSnapshot 3 200" });
}

// The snapshot's frame is the server's: relayed commands past the top of the range wrap
// to its bottom, rows and frames alike.
TEST_F(NetClientFrame, RelayedUsercmdsAtTheTopOfTheFrameRangeWrap) {
	netSnapshotHeader_t h;
	h.sequence = 5;
	// Four commands from here cross the end of the int range. The rows are the low eight bits of
	// the frame, so they run 254, 255, 0, 1.
	h.gameFrame = INT_MAX - 1;
	netRelayBlock_t block;
	block.clientNum = 7;
	block.count = 4;
	for (int j = 0; j < block.count; j++) {
		memset(&block.cmds[j], 0, sizeof(usercmd_t));
		block.cmds[j].forwardmove = static_cast<signed char>(j + 1);
	}
	DeliverSequenced({}, Snapshot(h, { block }));
	EXPECT_EQ(client.snapshotSequence, 5);
	// The frames are spelled out because INT_MAX - 1 + j would overflow a signed int from j = 2
	// on, which C++ leaves undefined.
	const int frames[] = { INT_MAX - 1, INT_MAX, INT_MIN, INT_MIN + 1 };
	for (int j = 0; j < block.count; j++) {
		const usercmd_t &cmd = client.userCmds[frames[j] & 255][7];
		EXPECT_EQ(cmd.forwardmove, j + 1) << j;
		EXPECT_EQ(cmd.gameFrame, frames[j]) << j;
	}
}

TEST_F(NetClientFrame, ALaterSnapshotEmptiesTheRowsOfAnEarlierOneAndOfThePrediction) {
	netSnapshotHeader_t h;
	h.sequence = 1;
	h.gameFrame = 250;
	netRelayBlock_t block;
	block.clientNum = 31;
	block.count = MAX_USERCMD_RELAY;
	for (int j = 0; j < block.count; j++) {
		memset(&block.cmds[j], 0, sizeof(usercmd_t));
		block.cmds[j].gameTime = 4000 + 16 * j;
	}
	// Frames 250..259 wrap past row 255.
	DeliverSequenced({}, Snapshot(h, { block }));
	// Predicts frame 260 from the relayed 259, at the time that follows it: 4000 + 16 * 10 = 4160.
	// The frame lands in row 4, just after the relayed rows 250 to 255 and 0 to 3.
	client.DuplicateUsercmds(260, 4160);
	ASSERT_EQ(client.userCmds[260 & 255][31].gameFrame, 260);
	h.sequence = 2;
	// The second relay covers frames 255 and 256, rows 255 and 0. What client 31 had before,
	// between and after them, relayed or predicted, has to go, or old commands would be taken for
	// current ones.
	h.gameFrame = 255;
	block.count = 2;
	DeliverSequenced({}, Snapshot(h, { block }));
	for (int frame = 250; frame <= 260; frame++) {
		SCOPED_TRACE(frame);
		const usercmd_t &cmd = client.userCmds[frame & 255][31];
		if (frame == 255 || frame == 256) {
			EXPECT_EQ(cmd.gameFrame, frame);
		} else {
			EXPECT_EQ(cmd.gameFrame, 0);
			EXPECT_EQ(cmd.gameTime, 0);
		}
	}
	// The clients not relayed keep their rows.
	EXPECT_EQ(client.userCmds[260 & 255][30].gameFrame, 260);
}

TEST_F(NetClientFrame, ARelayOfElevenUsercmdsEndsTheGameAndTenAreTaken) {
	InGameWithHostile();
	const struct {
		int count;
		const char *error;
	} rows[] = { { MAX_USERCMD_RELAY, "" },
				 { MAX_USERCMD_RELAY + 1, "snapshot 9 contains too many user commands for client 5" } };
	for (const auto &row : rows) {
		SCOPED_TRACE(row.count);
		// The numbers after the game's identifier are sequence, game frame, game time, client and
		// command count. Both rows use sequence 9, so the second shows that the count is checked
		// even on a snapshot the client already has.
		ASSERT_EQ(Tell("snapshot " + std::to_string(GAME_INIT) + " 9 200 3200 5 " + std::to_string(row.count)), "sent");
		int read = 0;
		// ErrorOf turns an error raised while reading into its text, and gives an empty one if
		// there was none. After an error Pump never returns, so read says something only in the
		// row without one.
		EXPECT_EQ(ErrorOf([&] { read = Pump(); }), row.error);
		if (!*row.error) {
			EXPECT_EQ(read, 1);
			EXPECT_EQ(client.snapshotSequence, 9);
			// The tenth command, index 9, belongs to frame 200 + 9 and carries the move 10, so the
			// full relay was stored and not just its start.
			EXPECT_EQ(client.userCmds[(200 + 9) & 255][5].forwardmove, 10);
			EXPECT_EQ(client.userCmds[(200 + 9) & 255][5].gameFrame, 209);
		}
	}
}

TEST_F(NetClientFrame, ASnapshotOfAnotherGameIsIgnored) {
	cvarSystem->SetCVarInteger("net_verbose", 1);
	netSnapshotHeader_t h;
	h.sequence = 4;
	std::vector<byte> snap = Snapshot(h);
	// The identifier is the first field.
	snap[0] ^= 1;
	DeliverSequenced({}, snap);
	EXPECT_EQ(client.snapshotSequence, 0);
	EXPECT_TRUE(Has("ignoring snapshot with != gameInitId\n")) << Printed();
	EXPECT_TRUE(Calls({ "game ClientReadSnapshot" }).empty());
}

TEST_F(NetClientFrame, TheFirstSnapshotEntersTheGame) {
	client.clientState = CS_CONNECTED;
	// Time gathered before the first snapshot belongs to no game frame. The 12 ms must be gone
	// afterwards, or the client would start its frames early.
	client.gameTimeResidual = 12;
	netSnapshotHeader_t h;
	h.sequence = 1;
	DeliverSequenced({}, Snapshot(h));
	EXPECT_EQ(client.clientState, CS_INGAME);
	EXPECT_EQ(client.gameTimeResidual, 0);
	EXPECT_EQ(client.lastPacketTime, client.clientTime);
}

TEST_F(NetClientFrame, AGameInitStartsTheMapChangeUnlessTheServerIsPure) {
	// Static because the hook below is a lambda without captures, which can't reach a local
	// variable. It keeps its value between rows and is therefore set to 0 in each.
	static int mapChanges = 0;
	client.executeMapChange = [] { mapChanges++; };
	const struct {
		const char *pure;
		int mapChanges;
	} rows[] = { { "0", 1 }, { "1", 0 } };
	for (const auto &row : rows) {
		SCOPED_TRACE(row.pure);
		mapChanges = 0;
		client.clientState = CS_CONNECTED;
		netGameInit_t init;
		init.gameFrame = 40;
		init.gameTime = 640;
		init.serverInfo.Set("si_pure", row.pure);
		// Unlike a snapshot, a game init with a foreign identifier is not ignored: the client
		// takes the identifier over. In the second row it has that identifier already and still
		// takes the new server info.
		DeliverSequenced({}, Unreliable(GAME_INIT + 1, SERVER_UNRELIABLE_MESSAGE_GAMEINIT, [&](zxBitMsg &m) { init.Write(m); }));
		EXPECT_EQ(mapChanges, row.mapChanges);
		EXPECT_EQ(client.gameInitId, GAME_INIT + 1);
		EXPECT_EQ(client.gameFrame, 40);
		EXPECT_STREQ(sessLocal.mapSpawnData.serverInfo.GetString("si_pure"), row.pure);
	}
	client.executeMapChange = nullptr;
	// sessLocal is shared beyond this test, so the server info set here would carry over into
	// later ones.
	sessLocal.mapSpawnData.serverInfo.Clear();
}

TEST_F(NetClientFrame, ADisconnectOfOurOwnLeavesTheRestOfTheDatagramUnread) {
	// No box to wait on: nobody would answer it.
	zxUserInterface *const box = sessLocal.guiMsg;
	sessLocal.guiMsg = nullptr;
	// What follows would be answered over the channel that the disconnect shut.
	DeliverSequenced({ Reliable([](zxBitMsg &m) { NetWriteServerReliableDisconnect(m, 0, "kicked"); }),
			  Reliable([](zxBitMsg &m) { NetWriteServerReliablePrint(m, "after the disconnect"); }) },
			Unreliable(GAME_INIT, SERVER_UNRELIABLE_MESSAGE_PING, [](zxBitMsg &m) { m.WriteInt(1234); }));
	sessLocal.guiMsg = box;
	// The disconnect names client 0, which is this client, so its own connection ends. Neither the
	// print behind it in the same datagram nor the ping after that is handled.
	EXPECT_EQ(client.clientState, CS_DISCONNECTED);
	EXPECT_FALSE(Has("after the disconnect")) << Printed();
}

TEST_F(NetClientFrame, ReliableMessagesOfUnknownTypeGoToTheGame) {
	DeliverSequenced({ Reliable([](zxBitMsg &m) {
				// Type 12 is none that the client handles itself. The 77 behind it turns up in the
				// recorded call, so the game gets the message with its contents still to be read.
				m.WriteByte(12);
				m.WriteByte(77);
			}) },
			Unreliable(GAME_INIT, SERVER_UNRELIABLE_MESSAGE_EMPTY));
	EXPECT_EQ(Calls({ "game ClientProcessReliableMessage" }),
			  std::vector<std::string>{ "game ClientProcessReliableMessage 0 77" });
}

TEST_F(NetClientFrame, SyncedVariablesSetOnlyWhatIsSyncedAndCheatsGoBack) {
	zxCVar synced("test_clientSynced", "1", CVAR_NETWORKSYNC, "");
	zxCVar cheat("test_clientCheat", "1", CVAR_CHEAT, "");
	zxCVar user("test_clientPrivate", "1", CVAR_ARCHIVE, "");
	// Moves the cheat variable off its default of 1, so that the 1 expected below can only come
	// from a reset.
	cheat.SetInteger(5);
	zxDict d;
	d.Set("test_clientSynced", "2");
	d.Set("test_clientPrivate", "3");
	DeliverSequenced({ Reliable([&](zxBitMsg &m) { ASSERT_TRUE(NetWriteServerReliableSyncedCVars(m, d, nullptr)); }) },
			Unreliable(GAME_INIT, SERVER_UNRELIABLE_MESSAGE_EMPTY));
	EXPECT_EQ(synced.GetInteger(), 2);
	// The server sent 3 for this one, but it lacks CVAR_NETWORKSYNC and keeps its own value.
	EXPECT_EQ(user.GetInteger(), 1);
	EXPECT_EQ(cheat.GetInteger(), 1);
	EXPECT_STREQ(sessLocal.mapSpawnData.syncedCVars.GetString("test_clientSynced"), "2");
}

TEST_F(NetClientFrame, UserInfoOfTheServerSetsOnlyUserVariables) {
	zxCVar name("test_clientName", "a", CVAR_USERINFO, "");
	zxCVar other("test_clientOther", "a", CVAR_ARCHIVE, "");
	zxDict d;
	d.Set("test_clientName", "b");
	d.Set("test_clientOther", "b");
	// Number 0 is this client and 3 another player. Both messages travel in one datagram and reach
	// the game in the order they were written.
	const std::vector<byte> own =
		Reliable([&](zxBitMsg &m) { ASSERT_TRUE(NetWriteServerReliableClientInfo(m, 0, false, d, nullptr)); });
	const std::vector<byte> peer =
		Reliable([&](zxBitMsg &m) { ASSERT_TRUE(NetWriteServerReliableClientInfo(m, 3, false, d, nullptr)); });
	DeliverSequenced({ own, peer }, Unreliable(GAME_INIT, SERVER_UNRELIABLE_MESSAGE_EMPTY));
	EXPECT_STREQ(name.GetString(), "b");
	EXPECT_STREQ(other.GetString(), "a");
	EXPECT_STREQ(sessLocal.mapSpawnData.userInfo[3].GetString("test_clientName"), "b");
	EXPECT_EQ(Calls({ "game SetUserInfo" }),
			  (std::vector<std::string>{ "game SetUserInfo 0 client", "game SetUserInfo 3 client" }));
}

TEST_F(NetClientFrame, EnteringTheGameSendsTheUserInfoAsTheServerReadsIt) {
	zxCVar name("test_clientEntering", "tester", CVAR_USERINFO, "");
	DeliverSequenced({ Reliable([](zxBitMsg &m) { m.WriteByte(SERVER_RELIABLE_MESSAGE_ENTERGAME); }) },
					 Unreliable(GAME_INIT, SERVER_UNRELIABLE_MESSAGE_EMPTY));
	zxBitMsg m;
	ASSERT_TRUE(SentReliable(m));
	EXPECT_EQ(m.ReadByte(), CLIENT_RELIABLE_MESSAGE_CLIENTINFO);
	zxDict info;
	m.ReadDeltaDict(info, nullptr);
	EXPECT_STREQ(info.GetString("test_clientEntering"), "tester");
	// Nothing may follow the dictionary; a field added on the client's side alone would show up
	// here.
	EXPECT_EQ(m.GetRemaingData(), 0);
	EXPECT_STREQ(sessLocal.mapSpawnData.userInfo[0].GetString("test_clientEntering"), "tester");
}

TEST_F(NetClientFrame, ClientNumbersWithoutASlotDropTheMessage) {
	InGameWithHostile();
	const std::string game = " gameInit=" + std::to_string(GAME_INIT);
	// Slots run from 0 to 31, so 32 is the first number past the end and 255 the largest a byte
	// can hold. Both must be turned away before they index userInfo.
	for (const int num : { 32, 255 }) {
		SCOPED_TRACE(num);
		ASSERT_EQ(Tell("clientinfo " + std::to_string(num) + " ui_name x" + game), "sent");
		ASSERT_EQ(Tell("leave " + std::to_string(num) + " left" + game), "sent");
		EXPECT_EQ(Pump(2), 2);
		EXPECT_TRUE(Calls({ "game SetUserInfo" }).empty());
		EXPECT_FALSE(Has("left")) << Printed();
		// The message is dropped but the connection lives on: a bad number does not end the game.
		EXPECT_EQ(client.clientState, CS_INGAME);
	}
	// The last slot is one.
	ASSERT_EQ(Tell("clientinfo 31 ui_name x" + game), "sent");
	EXPECT_EQ(Pump(), 1);
	EXPECT_EQ(Calls({ "game SetUserInfo" }), std::vector<std::string>{ "game SetUserInfo 31 client" });
	EXPECT_STREQ(sessLocal.mapSpawnData.userInfo[31].GetString("ui_name"), "x");
}

TEST_F(NetClientFrame, SequencedDatagramsOfStrangersOrAnotherIdentifierAreDropped) {
	InGameWithHostile();
	const std::string snapshot = "snapshot " + std::to_string(GAME_INIT) + " ";
	const struct {
		std::string command;
		// The setup leaves the client at snapshot 1. Had a dropped datagram been taken, 4 would
		// stand here.
		int sequence;
		const char *printed;
	} rows[] = {
		{ snapshot + "4 100 1600 1 1 from=address", 1, "sequenced server packet without connection" },
		{ snapshot + "4 100 1600 1 1 id=77", 1, "sequenced server packet without connection" },
		// Another port of the server's address is the server.
		{ snapshot + "5 100 1600 1 1 from=port", 5, "fixing up a translated port" },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.command);
		// The first two rows expect the same text, so what the first one printed must be gone
		// before the second is checked.
		Clear();
		ASSERT_EQ(Tell(row.command), "sent");
		// Pump counts datagrams read, not accepted, so a dropped one still gives 1.
		EXPECT_EQ(Pump(), 1);
		EXPECT_EQ(client.snapshotSequence, row.sequence);
		EXPECT_TRUE(Has(row.printed)) << Printed();
	}
}

TEST_F(NetClientFrame, TheServerLeavingUsShowsItsReasonAndTheMenu) {
	DeliverSequenced({ Reliable([&](zxBitMsg &m) { NetWriteServerReliableDisconnect(m, 0, "kicked"); }) },
					 Unreliable(GAME_INIT, SERVER_UNRELIABLE_MESSAGE_EMPTY));
	// The order matters: the session stops first, the box then waits for the user with the
	// server's reason, and the menu follows once it is closed.
	EXPECT_EQ(boxes.Take(), (std::vector<std::string>{ "Stop", "box 0 kicked | #str_04319 wait", "StartMenu 0" }));
}

TEST_F(NetClientFrame, ASilentServerEndsTheGameAfterTheTimeOut) {
	// The limit is in seconds, so 2 means 2000 ms, or 20 of the frames below. Each frame adds 100
	// ms, the most UpdateTime lets through, so no time is lost to the clamp.
	cvarSystem->SetCVarInteger("net_clientServerTimeout", 2);
	// The clock moves only as the test says: 100 ms a frame.
	client.waitForPacket = [](zxPort &, netadr_t &, void *, int &, int, int) { return false; };
	auto frames = [&](int count) {
		for (int i = 0; i < count; i++) {
			now += 100;
			client.RunFrame();
		}
	};
	// Moves the client clock off its start, so that the time of the datagram that follows is above
	// 0.
	frames(1);
	DeliverSequenced({}, Unreliable(GAME_INIT, SERVER_UNRELIABLE_MESSAGE_EMPTY));
	const int heard = client.lastPacketTime;
	ASSERT_GT(heard, 0);
	// Silent for exactly the limit: still in game.
	frames(20);
	ASSERT_EQ(client.clientTime, heard + 2000);
	EXPECT_EQ(boxes.Take(), std::vector<std::string>{});
	EXPECT_EQ(commands.Take(), std::vector<std::string>{});
	// A datagram just before the limit passes starts the count again.
	DeliverSequenced({}, Unreliable(GAME_INIT, SERVER_UNRELIABLE_MESSAGE_EMPTY));
	frames(20);
	EXPECT_EQ(boxes.Take(), std::vector<std::string>{});
	EXPECT_EQ(client.clientState, CS_INGAME);
	// One more frame of silence ends it.
	frames(1);
	EXPECT_EQ(boxes.Take(), (std::vector<std::string>{ "StopBox", "box 0 #str_04328 | #str_04329 wait" }));
	EXPECT_EQ(commands.Take(), std::vector<std::string>{ "0 disconnect" });
}

TEST_F(NetClientFrame, ALeavingPlayersNameReachesTheChatAsOneArgument) {
	std::vector<std::string> lines;
	// The command handler has no captures, so it finds the local list through this static pointer,
	// which is valid only while the test runs.
	static std::vector<std::string> *seen = nullptr;
	seen = &lines;
	cmdSystem->AddCommand(
		"addChatLine",
		[](const zxCmdArgs &args) {
			seen->push_back(std::to_string(args.Argc()) + " " + args.Argv(1));
		},
		CMD_FL_SYSTEM, "");
	// The name holds quotes and semicolons, which would end the argument and start new commands if
	// it were put into the chat command as it is.
	sessLocal.mapSpawnData.userInfo[2].Set("ui_name", "x\"; quit; \"");
	DeliverSequenced({ Reliable([&](zxBitMsg &m) { NetWriteServerReliableDisconnect(m, 2, "left"); }) },
			Unreliable(GAME_INIT, SERVER_UNRELIABLE_MESSAGE_EMPTY));
	// Comes before the first ASSERT, which may leave the test early: the handler would otherwise
	// stay registered with a pointer to a list that is gone.
	cmdSystem->RemoveCommand("addChatLine");
	ASSERT_EQ(lines.size(), 1u);
	// Argc counts the command's own name too, so 2 means exactly one argument.
	EXPECT_EQ(lines[0].substr(0, 2), "2 ");
	zxStr unquoted;
	zxCmdSystem::UnquoteText(lines[0].substr(2).c_str(), unquoted);
	EXPECT_STREQ(unquoted.c_str(), "x\"; quit; \"^0 left");
	EXPECT_TRUE(Has("client 2 left\n")) << Printed();
	// The slot is emptied after the message is shown, as the chat line still needs the name from
	// it.
	EXPECT_EQ(sessLocal.mapSpawnData.userInfo[2].GetNumKeyVals(), 0);
}

} // namespace
