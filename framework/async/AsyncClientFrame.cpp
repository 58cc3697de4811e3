// The network client's frame: clock, usercmds, prediction, the server's snapshots and
// reliable messages, and the statistics of the connection.

#include "framework/async/AsyncClient.h"

#include <cstdint>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/GameInterface.h"
#include "framework/Session.h"
#include "framework/SessionLocal.h"
#include "framework/UsercmdGen.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "gui/UserInterface.h"
#include "sound/Sound.h"
#include "sys/Net.h"
#include "zxlib/LangDict.h"
#include "zxlib/math/Math.h"

namespace {

// Milliseconds of realTime that must pass between two unforced empty messages.
const int EMPTY_INTERVAL = 500;
// A game frame is due once the residual and the predict time pass this.
const int FRAME_DUE = CLIENT_GAME_FRAME_MSEC - 1;
// Turns a frame number into a row of userCmds. It works as a mask because CLIENT_USERCMD_BACKUP is
// a power of two: frame 300 gives row 44, and frame -1 gives row 255.
const int ROW_MASK = CLIENT_USERCMD_BACKUP - 1;
// The game-init identifier of an empty message sent while the map loads.
const int GAME_INIT_ID_MAP_LOAD = -2;

// Guards the arrays that are indexed by a client number read from a message.
bool ValidClientNum(int clientNum) {
	return clientNum >= 0 && clientNum < NET_CLIENT_SLOTS;
}

// Without a language dictionary the key itself is shown, so callers get text in either case.
const char *Lang(const char *key) {
	const zxLangDict *lang = common->GetLanguageDict();
	return lang != nullptr ? lang->GetString(key) : key;
}

bool WaitForPacket(zxAsyncClient &c, netadr_t &from, void *data, int &size, int maxSize, int timeout) {
	if (c.waitForPacket) {
		return c.waitForPacket(c.clientPort, from, data, size, maxSize, timeout);
	}
	return c.clientPort.GetPacketBlocking(from, data, size, maxSize, timeout);
}

// Carries the acknowledgements that go out with each unreliable message: the last server message
// sequence and the last snapshot read. The game-init identifier says which game the message
// belongs to.
netClientUnreliableHeader_t Header(const zxAsyncClient &c, int type) {
	netClientUnreliableHeader_t header;
	header.messageAck = c.serverMessageSequence;
	header.gameInitId = c.gameInitId;
	header.snapshotAck = c.snapshotSequence;
	header.type = type;
	return header;
}

// Sends the message and whatever of it is still in pieces at once.
void SendUnreliable(zxAsyncClient &c, const zxBitMsg &msg) {
	c.channel.SendMessage(c.clientPort, c.clientTime, msg);
	while (c.channel.UnsentFragmentsLeft()) {
		c.channel.SendNextFragment(c.clientPort, c.clientTime);
	}
}

void ProcessSnapshot(zxAsyncClient &c, int id, const zxBitMsg &msg);

} // namespace

// [SECTION] Clock and frame

int zxAsyncClient::UpdateTime(int clamp) {
	const int now = Milliseconds();
	int msec = now - realTime;
	if (msec < 0) {
		msec = 0;
	} else if (msec > clamp) {
		msec = clamp;
	}
	realTime = now;
	clientTime += msec;
	return msec;
}

// Reads datagrams until a game frame is due, then acts on the connection state. Past the switch
// the client is in game: changed user information goes out first, then one usercmd per due frame,
// with prediction after each.
void zxAsyncClient::RunFrame() {
	const int msec = UpdateTime(CLIENT_TIME_CLAMP);
	if (!clientPort.GetPort()) {
		return;
	}
	// Runs before the state switch, so downloads progress in every connection state as long as the
	// port is open.
	HandleDownloads();
	gameTimeResidual += msec;

	static byte data[CLIENT_MAX_PACKET];
	netadr_t from;
	int size = 0;
	for (;;) {
		// The timeout is what is left until a frame falls due: with a residual of 10 and a predict
		// time of 0 it is 5 ms. A datagram restarts the loop without looking at the due time, so
		// waiting datagrams are handled before the frame runs.
		if (WaitForPacket(*this, from, data, size, sizeof(data), FRAME_DUE - (gameTimeResidual + clientPredictTime))) {
			zxBitMsg msg;
			msg.Init(data, sizeof(data));
			// The size is held to the buffer, so reading cannot run past data.
			msg.SetSize(size < CLIENT_MAX_PACKET ? size : CLIENT_MAX_PACKET);
			msg.BeginReading();
			ProcessMessage(from, msg);
			// Time spent on the message counts towards the next frame too.
			gameTimeResidual += UpdateTime(CLIENT_TIME_CLAMP);
			continue;
		}
		gameTimeResidual += UpdateTime(CLIENT_TIME_CLAMP);
		if (gameTimeResidual + clientPredictTime > FRAME_DUE) {
			break;
		}
	}

	serverList.RunFrame();

	switch (clientState) {
	case CS_DISCONNECTED:
		usercmdGen->GetDirectUsercmd();
		// Leaves the residual one millisecond short of a due frame. While there is no connection
		// the next call therefore waits about 1 ms for packets, not a whole game frame.
		gameTimeResidual = FRAME_DUE;
		clientPredictTime = 0;
		return;
	case CS_PURERESTART:
		clientState = CS_DISCONNECTED;
		ConnectToServer(Sys_NetAdrToString(serverAddress));
		gameTimeResidual = FRAME_DUE;
		clientPredictTime = 0;
		return;
	case CS_CHALLENGING:
	case CS_CONNECTING:
		usercmdGen->GetDirectUsercmd();
		SetupConnection();
		gameTimeResidual = FRAME_DUE;
		clientPredictTime = 0;
		return;
	// Accepted, but no game frames run yet. Empty messages go out until ProcessSnapshot moves the
	// state to CS_INGAME.
	case CS_CONNECTED:
		// A timeout has already run the disconnect command, so nothing more may be done for this
		// connection in this frame.
		if (CheckTimeout()) {
			return;
		}
		usercmdGen->GetDirectUsercmd();
		SendEmptyToServer(false, false);
		gameTimeResidual = 0;
		return;
	case CS_INGAME:
		if (CheckTimeout()) {
			return;
		}
		break;
	}

	// The order matters: SendUserInfoToServer stores the new values in mapSpawnData, and
	// SetUserInfo then hands that stored copy to the game. The flag is cleared last; left set, it
	// would send the same information again in the next frame.
	if (cvarSystem->GetModifiedFlags() & CVAR_USERINFO) {
		if (game) {
			game->ThrottleUserInfo();
		}
		SendUserInfoToServer();
		if (game) {
			game->SetUserInfo(clientNum, sessLocal.mapSpawnData.userInfo[clientNum], true, false);
		}
		cvarSystem->ClearModifiedFlags(CVAR_USERINFO);
	}

	if (gameTimeResidual + clientPredictTime <= FRAME_DUE) {
		return;
	}
	lastFrameDelta = 0;
	// Each pass sends the command for gameFrame and then steps the clock by 16 ms. With a predict
	// time of 0 and a residual of 40, two passes run and 8 ms remain.
	do {
		SendUsercmdsToServer();
		gameTimeResidual -= CLIENT_GAME_FRAME_MSEC;
		gameFrame++;
		gameTime += CLIENT_GAME_FRAME_MSEC;
		// Predicts from the last snapshot up to gameFrame. A new snapshot moves snapshotGameFrame
		// back, so the frames after it are predicted again: with a snapshot at 100 and gameFrame
		// now 104, frames 100 to 103 run and lastFrameDelta is 4. Without a new snapshot, the next
		// pass predicts one frame.
		while (snapshotGameFrame < gameFrame) {
			lastFrameDelta++;
			DuplicateUsercmds(snapshotGameFrame, snapshotGameTime);
			// True for the final predicted frame of this call alone: no frame is left before
			// gameFrame, and no further pass of the outer loop is due.
			const bool lastPredictFrame =
				snapshotGameFrame + 1 >= gameFrame && gameTimeResidual + clientPredictTime <= FRAME_DUE;
			if (game) {
				const gameReturn_t ret =
					game->ClientPrediction(clientNum, userCmds[snapshotGameFrame & ROW_MASK], lastPredictFrame);
				zxAsyncNetwork::ExecuteSessionCommand(ret.sessionCommand);
			}
			snapshotGameFrame++;
			snapshotGameTime += CLIENT_GAME_FRAME_MSEC;
		}
	} while (gameTimeResidual + clientPredictTime > FRAME_DUE);
}

void zxAsyncClient::Idle() {
	usercmdGen->GetDirectUsercmd();
	SendEmptyToServer(false, false);
}

// Keeps the server hearing from us while the main thread is busy loading. realTime is moved on but
// clientTime is not, so the time loaded before this call is left out of the next UpdateTime step
// and does not count towards CheckTimeout.
void zxAsyncClient::PacifierUpdate() {
	if (!IsActive()) {
		return;
	}
	realTime = Milliseconds();
	SendEmptyToServer(false, true);
}

// Measured in clientTime, which moves at most 100 ms per update, so a long local stall does not
// pass for a silent server. A lastPacketTime of 0 switches the check off. On true, the disconnect
// command has already run.
bool zxAsyncClient::CheckTimeout() {
	if (lastPacketTime > 0 && lastPacketTime + zxAsyncNetwork::clientServerTimeout.GetInteger() * 1000 < clientTime) {
		session->StopBox();
		session->MessageBox(MSG_OK, Lang("#str_04328"), Lang("#str_04329"), true);
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect");
		return true;
	}
	return false;
}

// Offers the previous row and this one to DuplicateUsercmd for every client. Prediction calls it
// in ascending frame order, so a row filled for one frame serves as the previous row of the next.
// The row is marked so that a later snapshot can empty it.
void zxAsyncClient::DuplicateUsercmds(int frame, int time) {
	const int previous = (frame - 1) & ROW_MASK;
	const int current = frame & ROW_MASK;
	for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
		zxAsyncNetwork::DuplicateUsercmd(userCmds[previous][i], userCmds[current][i], frame, time);
		MarkUsercmdRow(current, i);
	}
}

// [SECTION] Unreliable messages to the server

void zxAsyncClient::SendEmptyToServer(bool force, bool mapLoad) {
	// The clock went back behind the last send. Taking the new time as the start keeps the
	// interval test from blocking messages until the old time is reached again.
	if (lastEmptyTime > realTime) {
		lastEmptyTime = realTime;
		if (!force) {
			return;
		}
	} else if (!force && realTime - lastEmptyTime < EMPTY_INTERVAL) {
		return;
	}
	netClientUnreliableHeader_t header = Header(*this, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
	if (mapLoad) {
		header.gameInitId = GAME_INIT_ID_MAP_LOAD;
	}
	if (zxAsyncNetwork::verbose.GetInteger()) {
		common->Printf("sending empty to server, gameInitId = %d\n", header.gameInitId);
	}
	byte data[32];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	header.Write(msg);
	SendUnreliable(*this, msg);
	lastEmptyTime = realTime;
}

void zxAsyncClient::SendPingResponseToServer(int time) {
	if (zxAsyncNetwork::verbose.GetInteger() == 2) {
		common->Printf("sending ping response to server, gameInitId = %d\n", gameInitId);
	}
	const netClientUnreliableHeader_t header = Header(*this, CLIENT_UNRELIABLE_MESSAGE_PINGRESPONSE);
	byte data[32];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	header.Write(msg);
	msg.WriteInt(time);
	SendUnreliable(*this, msg);
}

// Stores this frame's input in our own column, then sends it together with earlier commands, so
// that a lost datagram is covered by the next one.
void zxAsyncClient::SendUsercmdsToServer() {
	if (zxAsyncNetwork::verbose.GetInteger() == 2) {
		common->Printf("sending usercmd to server: gameInitId = %d, gameFrame = %d, gameTime = %d\n", gameInitId,
					   gameFrame, gameTime);
	}
	usercmd_t &cmd = userCmds[gameFrame & ROW_MASK][clientNum];
	MarkUsercmdRow(gameFrame & ROW_MASK, clientNum);
	cmd = usercmdGen->GetDirectUsercmd();
	cmd.gameFrame = gameFrame;
	cmd.gameTime = gameTime;

	const netClientUnreliableHeader_t header = Header(*this, CLIENT_UNRELIABLE_MESSAGE_USERCMD);
	int backup = zxAsyncNetwork::clientUsercmdBackup.GetInteger();
	// Holds the setting to 0..MAX_USERCMD_RELAY, which bounds the number of entries written to
	// cmds.cmds.
	backup = backup < 0 ? 0 : (backup > MAX_USERCMD_RELAY ? MAX_USERCMD_RELAY : backup);
	static netClientUsercmds_t cmds;
	cmds.prediction = clientPrediction;
	cmds.gameFrame = gameFrame;
	cmds.count = backup + 1;
	// Oldest first, ending with the current frame: for gameFrame 50 and a backup of 2 the count is
	// 3 and the frames are 48, 49 and 50.
	for (int i = 0; i < cmds.count; i++) {
		cmds.cmds[i] = userCmds[(gameFrame - cmds.count + 1 + i) & ROW_MASK][clientNum];
	}
	byte data[CLIENT_MAX_PACKET];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	header.Write(msg);
	cmds.Write(msg);
	SendUnreliable(*this, msg);
}

// [SECTION] Reliable messages to the server

void zxAsyncClient::SendUserInfoToServer() {
	if (clientState < CS_CONNECTED) {
		return;
	}
	const zxDict *info = cvarSystem->MoveCVarsToDict(CVAR_USERINFO);
	if (!info) {
		return;
	}
	static byte data[CLIENT_MAX_PACKET];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	// The copy in mapSpawnData is the base the message is written against. It is replaced after
	// the channel has taken the message, so a failed send leaves the base as it was.
	zxDict &stored = sessLocal.mapSpawnData.userInfo[clientNum];
	if (!NetWriteClientReliableInfo(msg, *info, &stored) || !channel.SendReliableMessage(msg)) {
		common->Error("client->server reliable messages overflow\n");
		return;
	}
	stored = *info;
}

void zxAsyncClient::SendReliableGameMessage(const zxBitMsg &msg) {
	if (clientState != CS_INGAME) {
		return;
	}
	byte data[CLIENT_MAX_PACKET];
	zxBitMsg out;
	out.Init(data, sizeof(data));
	// The type byte goes in front of the game's data, so the payload has to be at least one byte
	// smaller than the buffer. The overflow test comes before the send, which keeps a cut-off
	// message out of the channel.
	out.WriteByte(CLIENT_RELIABLE_MESSAGE_GAME);
	out.WriteData(msg.GetData(), msg.GetSize());
	if (out.IsOverflowed() || !channel.SendReliableMessage(out)) {
		common->Error("client->server reliable messages overflow\n");
	}
}

// [SECTION] Statistics

int zxAsyncClient::GetPrediction() const {
	// The statistics rely on the order of clientState_t: all states below CS_CONNECTED count as
	// having no connection and give -1, or 0 for the float values.
	return clientState < CS_CONNECTED ? -1 : clientPrediction;
}

int zxAsyncClient::GetTimeSinceLastPacket() const {
	return clientState < CS_CONNECTED ? -1 : clientTime - lastPacketTime;
}

int zxAsyncClient::GetOutgoingRate() const {
	return clientState < CS_CONNECTED ? -1 : channel.GetOutgoingRate();
}

int zxAsyncClient::GetIncomingRate() const {
	return clientState < CS_CONNECTED ? -1 : channel.GetIncomingRate();
}

float zxAsyncClient::GetOutgoingCompression() const {
	return clientState < CS_CONNECTED ? 0.0f : channel.GetOutgoingCompression();
}

float zxAsyncClient::GetIncomingCompression() const {
	return clientState < CS_CONNECTED ? 0.0f : channel.GetIncomingCompression();
}

float zxAsyncClient::GetIncomingPacketLoss() const {
	return clientState < CS_CONNECTED ? 0.0f : channel.GetIncomingPacketLoss();
}

// [SECTION] Messages from the server

void zxAsyncClient::InitGame(int serverGameInitId, int serverGameFrame, int serverGameTime, const zxDict &serverSI) {
	gameInitId = serverGameInitId;
	gameFrame = snapshotGameFrame = serverGameFrame;
	gameTime = snapshotGameTime = serverGameTime;
	gameTimeResidual = 0;
	memset(userCmds, 0, sizeof(userCmds));
	memset(userCmdRowsInUse, 0xff, sizeof(userCmdRowsInUse));
	for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
		sessLocal.mapSpawnData.userInfo[i].Clear();
	}
	sessLocal.mapSpawnData.serverInfo = serverSI;
}

// Sorts a datagram by its leading identifier. Connectionless messages are handled in every state;
// all others need a connection, the server's address and the matching serverId.
void zxAsyncClient::ProcessMessage(const netadr_t from, zxBitMsg &msg) {
	const int id = msg.ReadShort();
	if (id == CONNECTIONLESS_MESSAGE_ID) {
		ConnectionlessMessage(from, msg);
		return;
	}
	if (clientState < CS_CONNECTED) {
		return;
	}
	if (msg.GetRemaingData() < 4) {
		common->DPrintf("%s: tiny packet\n", Sys_NetAdrToString(from));
		return;
	}
	if (!Sys_CompareNetAdrBase(from, channel.GetRemoteAddress()) || id != serverId) {
		common->DPrintf("%s: sequenced server packet without connection\n", Sys_NetAdrToString(from));
		return;
	}
	if (!channel.Process(from, clientTime, msg, serverMessageSequence)) {
		return;
	}
	// Set after the channel has accepted the datagram, so stray or rejected packets do not put off
	// the timeout.
	lastPacketTime = clientTime;
	// Reliable messages go first, so that the snapshot or game start in the same datagram finds
	// their changes in place.
	ProcessReliableServerMessages();
	// A reliable message that ended our connection leaves the rest of the datagram unread:
	// its channel is gone.
	if (clientState < CS_CONNECTED) {
		return;
	}
	ProcessUnreliableServerMessage(msg);
}

namespace {

void ProcessSnapshot(zxAsyncClient &c, int id, const zxBitMsg &msg) {
	const int verbose = zxAsyncNetwork::verbose.GetInteger();
	// A snapshot that belongs to another game start would set frames and times that do not fit the
	// current game.
	if (id != c.gameInitId) {
		if (verbose) {
			common->Printf("ignoring snapshot with != gameInitId\n");
		}
		return;
	}
	netSnapshotHeader_t header;
	header.Read(msg);
	// From here on Header acknowledges this snapshot. The lower snapshotGameFrame makes RunFrame
	// predict again from the server's state.
	c.snapshotSequence = header.sequence;
	c.snapshotGameFrame = header.gameFrame;
	c.snapshotGameTime = header.gameTime;
	if (game) {
		game->ClientReadSnapshot(c.clientNum, c.snapshotSequence, c.snapshotGameFrame, c.snapshotGameTime,
								 header.numDuplicatedUsercmds, header.aheadOfServer, msg);
	}

	// Reads on from where the game stopped in msg, so ClientReadSnapshot has to come first.
	zxRelayReader relay(msg);
	static netRelayBlock_t block;
	bool bad = false;
	while (relay.ReadBlock(block, bad)) {
		// userCmds is laid out row by row, so one client's commands lie NET_CLIENT_SLOTS entries
		// apart.
		usercmd_t *const column = &c.userCmds[0][0] + block.clientNum;
		uint64_t *const inUse = c.userCmdRowsInUse[block.clientNum];
		uint64_t relayed[CLIENT_USERCMD_BACKUP / 64] = {};
		for (int j = 0; j < block.count; j++) {
			// The server's frame: past the top of the range the frames wrap, without overflow.
			const int frame = static_cast<int>(static_cast<unsigned>(c.snapshotGameFrame) + static_cast<unsigned>(j));
			const int row = frame & ROW_MASK;
			usercmd_t &cmd = column[row * NET_CLIENT_SLOTS];
			cmd = block.cmds[j];
			cmd.duplicateCount = 0;
			cmd.gameFrame = frame;
			// One bit per row in 64-bit words: row 70 is bit 6 of word 1.
			relayed[row >> 6] |= uint64_t(1) << (row & 63);
		}
		// Every other row of the client is an empty slot now.
		for (int w = 0; w < CLIENT_USERCMD_BACKUP / 64; w++) {
			// Walks the rows that were in use and not relayed now; stale &= stale - 1 drops the
			// lowest set bit. With rows 43 to 46 in use and 44 to 46 relayed, row 43 alone is
			// emptied.
			for (uint64_t stale = inUse[w] & ~relayed[w]; stale != 0; stale &= stale - 1) {
				usercmd_t &cmd = column[(w * 64 + __builtin_ctzll(stale)) * NET_CLIENT_SLOTS];
				cmd.gameFrame = 0;
				cmd.gameTime = 0;
			}
			inUse[w] = relayed[w];
		}
	}
	if (bad) {
		common->Error("snapshot %d contains too many user commands for client %d", c.snapshotSequence, block.clientNum);
		return;
	}

	// Reached after the relayed commands were read without error, so a bad first snapshot does not
	// bring the client into the game.
	if (c.clientState == CS_CONNECTED) {
		c.gameTimeResidual = 0;
		c.clientState = CS_INGAME;
		if (verbose) {
			common->Printf("received first snapshot, gameInitId = %d, gameFrame %d gameTime %d\n", c.gameInitId,
						   c.snapshotGameFrame, c.snapshotGameTime);
		}
	}

	const int floor = zxAsyncNetwork::clientPrediction.GetInteger();
	const int ceiling = zxAsyncNetwork::clientMaxPrediction.GetInteger();
	// The server's time may be any value: the sums are taken wide.
	if (c.gameTime < c.snapshotGameTime || c.gameTime > static_cast<int64_t>(c.snapshotGameTime) + ceiling) {
		c.gameFrame = c.snapshotGameFrame;
		c.gameTime = c.snapshotGameTime;
		c.gameTimeResidual = zxMath::ClampInt(-ceiling, ceiling, c.gameTimeResidual);
		c.clientPredictTime = zxMath::ClampInt(-ceiling, ceiling, c.clientPredictTime);
	}
	// Moves by 1 ms per snapshot: up while the server sees us less than the floor ahead, down
	// otherwise. The clamp keeps it between the two settings.
	c.clientPrediction += header.aheadOfServer < floor ? 1 : -1;
	c.clientPrediction = zxMath::ClampInt(floor, ceiling, c.clientPrediction);

	// Within -clientPrediction..ceiling after the reset above.
	const int delta =
		static_cast<int>(c.gameTime - (static_cast<int64_t>(c.snapshotGameTime) + c.clientPrediction));
	// Steers the clock towards snapshot time plus prediction by shifting when frames fall due.
	// With gameTime 5100, a snapshot at 5000 and a prediction of 60, delta is 40 and the predict
	// time drops by 1 + 10, so the next frame comes 11 ms later. The division cuts towards zero,
	// so for small deltas the single step does the work.
	c.clientPredictTime += delta < 0 ? 1 : -1;
	c.clientPredictTime -= delta / 4;

	c.lastSnapshotTime = c.clientTime;
	if (verbose == 2) {
		common->Printf("received snapshot, gameInitId = %d, gameFrame = %d, gameTime = %d\n", c.gameInitId, c.gameFrame,
					   c.gameTime);
		if (header.numDuplicatedUsercmds) {
			common->Printf("server duplicated %d user commands before snapshot %d\n", header.numDuplicatedUsercmds,
						   c.snapshotGameFrame);
		}
	}
}

} // namespace

void zxAsyncClient::ProcessUnreliableServerMessage(const zxBitMsg &msg) {
	const int verbose = zxAsyncNetwork::verbose.GetInteger();
	// The game-init identifier the message belongs to. A snapshot is checked against ours, while a
	// game start makes it the new one.
	const int id = msg.ReadInt();
	const int type = msg.ReadByte();
	switch (type) {
	case SERVER_UNRELIABLE_MESSAGE_EMPTY:
		if (verbose) {
			common->Printf("received empty message from server\n");
		}
		break;
	case SERVER_UNRELIABLE_MESSAGE_PING:
		if (verbose == 2) {
			common->Printf("received ping message from server\n");
		}
		// The server's time value is sent back unchanged.
		SendPingResponseToServer(msg.ReadInt());
		break;
	case SERVER_UNRELIABLE_MESSAGE_GAMEINIT: {
		netGameInit_t init;
		init.Read(msg);
		InitGame(id, init.gameFrame, init.gameTime, init.serverInfo);
		channel.ResetRate();
		if (verbose) {
			common->Printf("received gameinit, gameInitId = %d, gameFrame = %d, gameTime = %d\n", gameInitId,
						   gameFrame, gameTime);
		}
		if (soundSystem) {
			soundSystem->SetMute(true);
		}
		// For a pure server the map change is not started here; a box that can abort is shown
		// meanwhile. Otherwise the map loads at once.
		if (init.serverInfo.GetInt("si_pure", "0") != 0) {
			guiNetMenu = uiManager ? uiManager->FindGui("guis/netmenu.gui", true, false, true) : nullptr;
			session->SetGUI(guiNetMenu, HandleGuiCommand);
			session->MessageBox(MSG_ABORT, Lang("#str_04317"), Lang("#str_04318"), false, "pure_abort");
		} else {
			session->SetGUI(nullptr, nullptr);
			ExecuteMapChange();
		}
		break;
	}
	case SERVER_UNRELIABLE_MESSAGE_SNAPSHOT:
		ProcessSnapshot(*this, id, msg);
		break;
	default:
		common->Printf("unknown unreliable server message %d\n", type);
		break;
	}
}

void zxAsyncClient::ProcessReliableServerMessages() {
	static byte data[CLIENT_MAX_PACKET];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	const zxLangDict *lang = common->GetLanguageDict();
	// The state is tested before each message because a handler can end the connection, after
	// which the channel must not be read.
	while (clientState >= CS_CONNECTED && channel.GetReliableMessage(msg)) {
		const int type = msg.ReadByte();
		switch (type) {
		case SERVER_RELIABLE_MESSAGE_PURE:
			ProcessReliableMessagePure(msg);
			break;
		case SERVER_RELIABLE_MESSAGE_RELOAD:
			if (zxAsyncNetwork::verbose.GetBool()) {
				common->Printf("got MESSAGE_RELOAD from server\n");
			}
			// Appended and not run at once, so the connection is not replaced while this loop
			// still reads from its channel.
			cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "reconnect\n");
			break;
		case SERVER_RELIABLE_MESSAGE_CLIENTINFO: {
			int num = 0;
			bool againstCurrent = false;
			NetReadServerReliableClientInfo(msg, num, againstCurrent);
			// The session keeps no user information for other numbers.
			if (!ValidClientNum(num)) {
				break;
			}
			zxDict &info = sessLocal.mapSpawnData.userInfo[num];
			// A copy, because ReadDeltaDict writes into info while it reads the base. An empty
			// base means the message does not build on what we hold.
			const zxDict base = againstCurrent ? info : zxDict();
			msg.ReadDeltaDict(info, &base);
			if (num == clientNum) {
				common->DPrintf("local user info modified by server\n");
				cvarSystem->SetCVarsFromDict(info, CVAR_USERINFO);
				// Setting the variables from the server's values must not count as a local change,
				// or RunFrame would send them straight back.
				cvarSystem->ClearModifiedFlags(CVAR_USERINFO);
			}
			if (game) {
				game->SetUserInfo(num, info, true, false);
			}
			break;
		}
		case SERVER_RELIABLE_MESSAGE_SYNCEDCVARS: {
			zxDict &synced = sessLocal.mapSpawnData.syncedCVars;
			const zxDict base = synced;
			msg.ReadDeltaDict(synced, &base);
			cvarSystem->SetCVarsFromDict(synced, CVAR_NETWORKSYNC);
			// Runs after the synced values are set, so the allowCheats value tested here already
			// includes any change the server made to it.
			if (!zxAsyncNetwork::allowCheats.GetBool()) {
				cvarSystem->ResetFlaggedVariables(CVAR_CHEAT);
			}
			break;
		}
		case SERVER_RELIABLE_MESSAGE_PRINT: {
			char text[NET_STRING_SIZE];
			msg.ReadString(text, sizeof(text));
			// The server's text is passed as an argument and not as the format, so percent signs
			// in it are harmless.
			common->Printf("%s\n", text);
			break;
		}
		case SERVER_RELIABLE_MESSAGE_DISCONNECT: {
			int num = 0;
			char reason[NET_STRING_SIZE];
			NetReadServerReliableDisconnect(msg, num, reason, sizeof(reason), lang);
			// Our own number ends the session. For another client the departure is announced and
			// its user information cleared, in that order, because the chat line still needs the
			// name.
			if (num == clientNum) {
				session->Stop();
				session->MessageBox(MSG_OK, reason, Lang("#str_04319"), true);
				session->StartMenu();
			} else if (ValidClientNum(num)) {
				common->Printf("client %d %s\n", num, reason);
				zxDict &info = sessLocal.mapSpawnData.userInfo[num];
				// One quoted argument, whatever the name holds.
				const zxStr line = va("%s^0 %s", info.GetString("ui_name"), reason);
				zxStr quoted;
				zxCmdSystem::QuoteText(line.c_str(), quoted);
				zxCmdArgs chat;
				chat.TokenizeString(va("addChatLine %s", quoted.c_str()), false, false);
				cmdSystem->BufferCommandArgs(CMD_EXEC_NOW, chat);
				info.Clear();
			}
			break;
		}
		case SERVER_RELIABLE_MESSAGE_APPLYSNAPSHOT: {
			const int sequence = msg.ReadInt();
			// If the game cannot apply the snapshot, the session is stopped before the error is
			// raised.
			if (game && !game->ClientApplySnapshot(clientNum, sequence)) {
				session->Stop();
				common->Error("couldn't apply snapshot %d", sequence);
			}
			break;
		}
		case SERVER_RELIABLE_MESSAGE_ENTERGAME:
			SendUserInfoToServer();
			if (game) {
				game->SetUserInfo(clientNum, sessLocal.mapSpawnData.userInfo[clientNum], true, false);
			}
			// The information has just been sent, so the flag is cleared to keep RunFrame from
			// sending it a second time.
			cvarSystem->ClearModifiedFlags(CVAR_USERINFO);
			break;
		default:
			// Types without a case of their own belong to the game, which reads on after the type
			// byte.
			if (game) {
				game->ClientProcessReliableMessage(clientNum, msg);
			}
			break;
		}
	}
}
