// The running server: its frame, the clients' user commands, snapshots, pings and empty
// messages, and the reliable messages that keep clients in step.
//
// Everything a client sends is read here; nothing of it may end the process. Counts, frame
// numbers and dictionaries from a peer are bounded before they index or grow anything.

#include "framework/async/AsyncServer.h"

#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/GameInterface.h"
#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "framework/UsercmdGen.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "sys/Sys.h"
#include "zxlib/Dict.h"
#include "zxlib/math/Math.h"

namespace {

// The game-init identifier of a client that is loading a map.
const int GAME_INIT_ID_MAP_LOAD = -2;
// The server restarts the map before its clock can overflow.
const int SERVER_TIME_LIMIT = 0x70000000;
// Measured on realTime, not serverTime, so empties keep leaving while PacifierUpdate advances
// realTime alone.
const int EMPTY_INTERVAL = 500;
const int PING_INTERVAL = 500;

// A user information delta from a client is held to these; more is refused with the client.
const int MAX_USERINFO_STRING = 256;
// Applied twice: to the entries of one delta, where deletions count too, and to the keys of the
// dictionary that results.
const int MAX_USERINFO_KEYS = 64;
const int MAX_USERINFO_BYTES = 4096;

// The widest a relayed command can code: 144 bits and a change bit per field.
const int MAX_USERCMD_DELTA_BYTES = 24;

// The unsigned view keeps bytes from 128 up from turning negative and passing for control
// characters; only 1 to 31 and 127 are refused. An empty string holds none.
bool HasControlCharacter(const char *text) {
	for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++) {
		if (*c < ' ' || *c == 127) {
			return true;
		}
	}
	return false;
}

// Key and value lengths without their terminators, so the sum can be held against the same byte
// limit as the lengths ReadString returns.
int DictBytes(const zxDict &dict) {
	int bytes = 0;
	for (int i = 0; i < dict.GetNumKeyVals(); i++) {
		const zxKeyValue *kv = dict.GetKeyVal(i);
		bytes += kv->GetKey().Length() + kv->GetValue().Length();
	}
	return bytes;
}

// The client's user information: base changed by the delta of msg. False when the delta or
// the result breaks the bounds above or a value holds a control character.
bool ReadUserInfoDelta(const zxBitMsg &msg, const zxDict &base, zxDict &info) {
	// One more than the longest allowed, so that a longer one shows.
	char key[MAX_USERINFO_STRING + 2];
	char value[MAX_USERINFO_STRING + 2];
	int keys = 0;
	int bytes = 0;
	// info is changed in place from here on, so after a false return it holds a half-applied delta
	// that the caller must discard. ProcessReliableClientMessages does so by dropping the client.
	info = base;
	for (int pass = 0; pass < 2; pass++) {
		// Keys to set, then keys to delete, each list ended by an empty key.
		for (;;) {
			const int keyLength = msg.ReadString(key, sizeof(key));
			if (keyLength == 0) {
				break;
			}
			int valueLength = 0;
			if (pass == 0) {
				valueLength = msg.ReadString(value, sizeof(value));
			}
			// The limits are checked before the dictionary is touched, and deletions count like
			// settings, so a delta ends after at most 64 entries however long the message is.
			keys++;
			bytes += keyLength + valueLength;
			if (keyLength > MAX_USERINFO_STRING || valueLength > MAX_USERINFO_STRING || keys > MAX_USERINFO_KEYS ||
				bytes > MAX_USERINFO_BYTES) {
				return false;
			}
			if (pass == 0) {
				if (HasControlCharacter(value)) {
					return false;
				}
				info.Set(key, value);
			} else {
				info.Delete(key);
			}
		}
	}
	// A delta within its own limits can still push the result past them: 60 stored keys and 10 new
	// ones pass the loop, but the 70 that result are refused. Without this check a client could
	// grow its dictionary a little with every message.
	return info.GetNumKeyVals() <= MAX_USERINFO_KEYS && DictBytes(info) <= MAX_USERINFO_BYTES;
}

// Zombies count as in use: their channels still have to send until CheckClientTimeouts frees the
// slot.
bool InUse(const serverClient_t &c) {
	return c.clientState != SCS_FREE;
}

// Relies on the order of serverClientState_t: zombies and clients waiting for the pure check lie
// below SCS_CONNECTED. A new state has to be placed with this comparison in mind.
bool IsConnected(const serverClient_t &c) {
	return c.clientState >= SCS_CONNECTED;
}

} // namespace

// [SECTION] Frame

bool zxAsyncServer::WaitForPacket(netadr_t &from, void *data, int &size, int maxSize, int timeout) {
	if (waitForPacket) {
		return waitForPacket(serverPort, from, data, size, maxSize, timeout);
	}
	return serverPort.GetPacketBlocking(from, data, size, maxSize, timeout);
}

// Reads datagrams until a game frame is due, settles timeouts and changed variables, runs the game
// frames that are due and then gives each remote slot at most one send. The order matters:
// commands must be in userCmds before the game runs, and the snapshots describe the state after
// it.
void zxAsyncServer::RunFrame() {
	const int elapsed = UpdateTime(100);
	if (!serverPort.GetPort()) {
		return;
	}
	if (!active) {
		ProcessConnectionLessMessages();
		return;
	}
	gameTimeResidual += elapsed;

	// The socket wait paces the frame: at most until the next game frame is due, and on as
	// long as datagrams keep coming.
	static byte data[MAX_MESSAGE_SIZE];
	for (;;) {
		netadr_t from;
		int size = 0;
		// The wait shrinks by the time already saved up: with a residual of 0 it is 15 ms, with 5
		// it is 10 ms. The time really spent is added below by UpdateTime.
		const bool got = WaitForPacket(from, data, size, sizeof(data), USERCMD_MSEC - 1 - gameTimeResidual);
		if (got) {
			zxBitMsg msg;
			msg.Init(data, sizeof(data));
			// The message is given the whole buffer as room, then cut to the bytes received, so
			// that reading stops at the datagram's end and not in what an earlier one left in the
			// static buffer.
			msg.SetSize(size);
			msg.BeginReading();
			if (ProcessMessage(from, msg)) {
				// A remote-console command has run and may have changed the server's state, so the
				// rest of the frame is left out. gameTimeResidual keeps its value, and the next
				// call goes on from there.
				return;
			}
		}
		gameTimeResidual += UpdateTime(100);
		// A due frame alone does not end the loop: a wait must also have come back empty, so
		// datagrams already queued are read before the game runs.
		if (!got && gameTimeResidual >= USERCMD_MSEC) {
			break;
		}
	}

	if (!zxAsyncNetwork::LANServer.GetBool()) {
		MasterHeartbeat(false);
	}
	// Timeouts come first so that a client dropped here no longer counts when the idle state is
	// worked out.
	CheckClientTimeouts();
	UpdateIdleState();

	// The limit is about 21.7 days in milliseconds and leaves some 268 million before a signed int
	// overflows. The map change starts the game anew, so nothing more of this frame is run.
	if (serverTime > SERVER_TIME_LIMIT) {
		ExecuteMapChange();
		return;
	}

	if (cvarSystem->GetModifiedFlags() & CVAR_NETWORKSYNC) {
		const zxDict cvars = *cvarSystem->MoveCVarsToDict(CVAR_NETWORKSYNC);
		SendSyncedCvarsBroadcast(cvars);
		// Cleared only after the broadcast, so that a change is sent once and not again in each
		// frame.
		cvarSystem->ClearModifiedFlags(CVAR_NETWORKSYNC);
	}
	if (cvarSystem->GetModifiedFlags() & CVAR_USERINFO) {
		// Without a local client there is no one whose user information these variables describe.
		// The flag is still cleared below, or the test would succeed in every later frame.
		if (localClientNum >= 0) {
			if (game) {
				game->ThrottleUserInfo();
			}
			const zxDict info = *cvarSystem->MoveCVarsToDict(CVAR_USERINFO);
			SendUserInfoBroadcast(localClientNum, info, false);
		}
		cvarSystem->ClearModifiedFlags(CVAR_USERINFO);
	}

	// Catches up in whole frames and keeps the remainder: a residual of 40 ms runs two frames and
	// leaves 8 ms for the next call.
	while (gameTimeResidual >= USERCMD_MSEC) {
		LocalClientInput();
		// Done before the game runs, so that a client whose command for this frame has not arrived
		// can be given one made from its previous command.
		DuplicateUsercmds(gameFrame, gameTime);
		if (game) {
			const gameReturn_t ret = game->RunFrame(userCmds[gameFrame & (MAX_USERCMD_BACKUP - 1)], com_editors);
			zxAsyncNetwork::ExecuteSessionCommand(ret.sessionCommand);
		}
		gameFrame++;
		gameTime += USERCMD_MSEC;
		gameTimeResidual -= USERCMD_MSEC;
	}
	// gameFrame now names the frame after the last one run. Its row is prepared as well because
	// SendSnapshotToClient relays commands starting at exactly this frame.
	DuplicateUsercmds(gameFrame, gameTime);

	// Read once before the loop and cleared at the end of the function, so that each remote client
	// in use gets the new limit, also those not ready to send now.
	const bool rateChanged = zxAsyncNetwork::serverMaxClientRate.IsModified();
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		serverClient_t &c = clients[i];
		if (!InUse(c) || i == localClientNum) {
			continue;
		}
		if (rateChanged) {
			const int maxRate = zxAsyncNetwork::serverMaxClientRate.GetInteger();
			// The lower of the two rates wins: a client that asked for 16000 under a server limit
			// of 8000 is held to 8000.
			c.channel.SetMaxOutgoingRate(c.clientRate < maxRate ? c.clientRate : maxRate);
		}
		if (!c.channel.ReadyToSend(serverTime)) {
			continue;
		}
		// A message still in pieces goes before anything new. Otherwise a client in game gets a
		// snapshot, or a ping when none was sent, and the others, zombies included, get an empty
		// message.
		if (c.channel.UnsentFragmentsLeft()) {
			c.channel.SendNextFragment(serverPort, serverTime);
		} else if (c.clientState != SCS_INGAME) {
			SendEmptyToClient(i, false);
		} else if (!SendSnapshotToClient(i)) {
			SendPingToClient(i);
		}
	}

	if (cvarSystem->GetCVarBool("com_showAsyncStats")) {
		UpdateAsyncStatsAvg();
		// The sample is taken on any server that shows the statistics, but only a dedicated one
		// prints them, at most once in 1000 ms of server time.
		if (zxAsyncNetwork::serverDedicated.GetInteger() && serverTime >= nextAsyncStatsTime) {
			PrintAsyncStats();
			nextAsyncStatsTime = serverTime + 1000;
		}
	}
	zxAsyncNetwork::serverMaxClientRate.ClearModified();
}

void zxAsyncServer::PrintAsyncStats() {
	common->Printf("delay = %d msec, total outgoing rate = %d KB/s, total incoming rate = %d KB/s\n",
				   gameTimeResidual, GetOutgoingRate() / 1024, GetIncomingRate() / 1024);
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		const int outRate = GetClientOutgoingRate(i);
		const int inRate = GetClientIncomingRate(i);
		// Slots that answer with a negative rate are not connected and get no line.
		if (outRate > -1 && inRate > -1) {
			common->Printf("client %d: out rate = %d B/s (% -2.1f%%), in rate = %d B/s (% -2.1f%%)\n", i, outRate,
						   GetClientOutgoingCompression(i), inRate, GetClientIncomingCompression(i));
		}
	}
	zxStr average;
	GetAsyncStatsAvgMsg(average);
	common->Printf("%s\n", average.c_str());
}

// Idle means that at least one client is connected and none of them has given input lately: 3 idle
// of 3 is idle, 2 of 3 is not, and an empty server is not either. Work is done only when the
// answer changes.
void zxAsyncServer::UpdateIdleState() {
	const int connected = GetNumClients();
	const bool idle = connected > 0 && GetNumIdleClients() == connected;
	if (idle == zxAsyncNetwork::idleServer.GetBool()) {
		return;
	}
	zxAsyncNetwork::idleServer.SetBool(idle);
	// SendGameInitToClient writes this same dictionary, so clients that receive a game init later
	// see the current value.
	sessLocal.mapSpawnData.serverInfo.Set("si_idleServer", idle ? "1" : "0");
	if (game) {
		game->SetServerInfo(sessLocal.mapSpawnData.serverInfo);
	}
}

void zxAsyncServer::PacifierUpdate() {
	if (!active) {
		return;
	}
	// Only realTime moves here. serverTime stands still during the load, so client timeouts do not
	// run on, while the interval in SendEmptyToClient, which counts realTime, still passes.
	realTime = static_cast<int>(Now());
	ProcessConnectionLessMessages();
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		serverClient_t &c = clients[i];
		if (c.clientState < SCS_PUREWAIT || i == localClientNum) {
			continue;
		}
		// ReadyToSend is not asked here, unlike in RunFrame: each call sends the next fragment or,
		// at the pace of EMPTY_INTERVAL, an empty message.
		if (c.channel.UnsentFragmentsLeft()) {
			c.channel.SendNextFragment(serverPort, serverTime);
		} else {
			SendEmptyToClient(i, false);
		}
	}
}

// [SECTION] Datagrams from clients

bool zxAsyncServer::ProcessMessage(const netadr_t from, zxBitMsg &msg) {
	const int id = msg.ReadShort();
	if (id == CONNECTIONLESS_MESSAGE_ID) {
		return ConnectionlessMessage(from, msg);
	}
	if (msg.GetRemaingData() < 4) {
		common->DPrintf("%s: tiny packet\n", Sys_NetAdrToString(from));
		return false;
	}
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		serverClient_t &c = clients[i];
		// The client id tells apart two clients that share one address. The local client is left
		// out because it sends no datagrams.
		if (!InUse(c) || i == localClientNum || c.clientId != id ||
			!Sys_CompareNetAdrBase(from, c.channel.GetRemoteAddress())) {
			continue;
		}
		int sequence = 0;
		// The channel still takes a zombie's datagram, but nothing in it is acted on and
		// lastPacketTime is not renewed, so the zombie timeout runs on.
		if (!c.channel.Process(from, serverTime, msg, sequence) || c.clientState == SCS_ZOMBIE) {
			return false;
		}
		c.lastPacketTime = serverTime;
		ProcessReliableClientMessages(i);
		// A reliable message may just have dropped this client, for example a disconnect or a
		// refused user information delta. The unreliable part then no longer counts.
		if (c.clientState != SCS_ZOMBIE && InUse(c)) {
			ProcessUnreliableClientMessage(i, msg);
		}
		return false;
	}
	// No slot matched, so the sender believes in a connection that this server does not have; the
	// disconnect tells it to stop.
	byte data[64];
	zxBitMsg out;
	out.Init(data, sizeof(data));
	NetWriteDisconnect(out);
	SendOOB(from, out);
	return false;
}

void zxAsyncServer::ProcessReliableClientMessages(int clientNum) {
	serverClient_t &c = clients[clientNum];
	static byte data[MAX_MESSAGE_SIZE];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	// A dropped client's later messages are not its game's any more.
	while (c.clientState > SCS_ZOMBIE && c.channel.GetReliableMessage(msg)) {
		const int type = msg.ReadByte();
		switch (type) {
		case CLIENT_RELIABLE_MESSAGE_PURE:
			ProcessReliablePure(clientNum, msg);
			break;
		case CLIENT_RELIABLE_MESSAGE_CLIENTINFO: {
			zxDict info;
			// The delta is relative to the copy that SendUserInfoBroadcast stored last, so client
			// and server must go through these changes in the same order. That is why they travel
			// as reliable messages.
			if (!ReadUserInfoDelta(msg, sessLocal.mapSpawnData.userInfo[clientNum], info)) {
				c.channel.ClearReliableMessages();
				DropClient(clientNum, "#str_07136");
				return;
			}
			// With false, the sender is not told its own change back unless the game altered it.
			SendUserInfoBroadcast(clientNum, info, false);
			break;
		}
		case CLIENT_RELIABLE_MESSAGE_PRINT: {
			char text[NET_STRING_SIZE];
			msg.ReadString(text, sizeof(text));
			// The client's text is passed as an argument, never as the format, so percent signs in
			// it are not taken for conversions.
			common->Printf("%s\n", text);
			break;
		}
		case CLIENT_RELIABLE_MESSAGE_DISCONNECT:
			DropClient(clientNum, "#str_07138");
			break;
		default:
			if (game) {
				game->ServerProcessReliableMessage(clientNum, msg);
			}
			break;
		}
	}
}

// Compares the game id before anything else, since the acknowledgement and the data mean nothing
// for another game. After that it moves the client into the game on its first valid message, or
// lets the game apply an acknowledged snapshot, and at last reads the message by its type.
void zxAsyncServer::ProcessUnreliableClientMessage(int clientNum, const zxBitMsg &msg) {
	serverClient_t &c = clients[clientNum];
	if (c.clientState <= SCS_ZOMBIE) {
		return;
	}
	const int verbose = zxAsyncNetwork::verbose.GetInteger();
	netClientUnreliableHeader_t header;
	header.ReadIds(msg);
	if (header.gameInitId == GAME_INIT_ID_MAP_LOAD) {
		if (verbose) {
			common->Printf("ignore unreliable msg from client %d, gameInitId == ZX_MAP_LOAD\n", clientNum);
		}
		return;
	}
	if (header.gameInitId != gameInitId) {
		// The client has a later message but not the current game init: it lost it.
		if (header.messageAck > c.gameInitSequence) {
			c.clientState = SCS_CONNECTED;
			SendGameInitToClient(clientNum);
			if (IsPure() && c.clientState == SCS_CONNECTED) {
				c.clientState = SCS_PUREWAIT;
				// The state is set before sending, and a failed send may already have dropped the
				// client. Only a client still in SCS_PUREWAIT goes back to SCS_CONNECTED, so a
				// zombie is not brought back to life.
				if (!SendReliablePureToClient(clientNum) && c.clientState == SCS_PUREWAIT) {
					c.clientState = SCS_CONNECTED;
				}
			}
		} else if (verbose) {
			common->Printf("ignore unreliable msg from client %d, wrong gameInit, old sequence\n", clientNum);
		}
		return;
	}
	header.ReadRest(msg, true);
	c.acknowledgeSnapshotSequence = header.snapshotAck;

	if (c.clientState == SCS_CONNECTED) {
		// Set before the sends below because SendReliableGameMessage reaches only slots in game:
		// what the game writes in ServerClientBegin would otherwise miss this client.
		c.clientState = SCS_INGAME;
		// The newcomer first learns the other clients and the synchronised variables, then that it
		// enters the game, and only then gets the game's own initial messages.
		for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
			if (i != clientNum && IsConnected(clients[i])) {
				SendUserInfoToClient(clientNum, i, sessLocal.mapSpawnData.userInfo[i]);
			}
		}
		SendSyncedCvarsToClient(clientNum, sessLocal.mapSpawnData.syncedCVars);
		SendEnterGameToClient(clientNum);
		// A refused message has dropped it on the way.
		if (c.clientState != SCS_INGAME) {
			return;
		}
		if (game) {
			game->ServerClientBegin(clientNum);
			game->ServerWriteInitialReliableMessages(clientNum);
		}
	} else if (c.clientState == SCS_INGAME) {
		// The client's acknowledgement names a snapshot by the sequence that SendSnapshotToClient
		// gave it. When the game accepts it, the client is told so reliably, so that both sides go
		// on from the same snapshot.
		if (game && game->ServerApplySnapshot(clientNum, header.snapshotAck)) {
			SendApplySnapshotToClient(clientNum, header.snapshotAck);
		}
	}
	// The sends and the game calls above can drop the client, so the state is tested again before
	// its data is used.
	if (c.clientState <= SCS_ZOMBIE) {
		return;
	}

	switch (header.type) {
	case CLIENT_UNRELIABLE_MESSAGE_PINGRESPONSE:
		// The echo is the client's to send: any value, so the difference wraps.
		c.clientPing = static_cast<int>(static_cast<unsigned int>(realTime) - static_cast<unsigned int>(msg.ReadInt()));
		break;
	case CLIENT_UNRELIABLE_MESSAGE_USERCMD:
		ReadUserCmds(clientNum, msg);
		break;
	case CLIENT_UNRELIABLE_MESSAGE_EMPTY:
		if (verbose) {
			common->Printf("received empty message for client %d\n", clientNum);
		}
		break;
	default:
		common->Printf("unknown unreliable message %d from client %d\n", header.type, clientNum);
		break;
	}
}

void zxAsyncServer::ReadUserCmds(int clientNum, const zxBitMsg &msg) {
	serverClient_t &c = clients[clientNum];
	c.clientPrediction = msg.ReadShort();
	const int newest = msg.ReadInt();
	const int count = msg.ReadByte();
	// Past this test the loop below runs at least once, so last is set when it is read afterwards.
	// The prediction has been taken over even from a batch without commands.
	if (count <= 0) {
		return;
	}
	// The frame numbers are the client's: a batch far from the server's frame would write
	// commands no frame reads, and the ring index stays in range for any value.
	const long long distance = static_cast<long long>(newest) - gameFrame;
	// At server frame 1000 the newest frame may lie from 744 to 1256. The distance is computed in
	// 64 bits because a difference of two ints could overflow.
	if (distance > MAX_USERCMD_BACKUP || distance < -MAX_USERCMD_BACKUP) {
		if (zxAsyncNetwork::verbose.GetInteger()) {
			common->Printf("user commands of client %d for frame %d dropped, server frame %d\n", clientNum, newest,
						   gameFrame);
		}
		return;
	}
	const usercmd_t *last = nullptr;
	// Oldest first: newest 1000 with a count of 3 reads 998, 999 and 1000. Each command is coded
	// against the one before it in the batch, the first against none, so the order cannot change.
	for (int f = newest - count + 1; f <= newest; f++) {
		usercmd_t &cmd = userCmds[f & (MAX_USERCMD_BACKUP - 1)][clientNum];
		zxAsyncNetwork::ReadUserCmdDelta(msg, cmd, last);
		// The frame number comes from the loop and not from the client's delta, so a command
		// always carries the number of the row it was written to.
		cmd.gameFrame = f;
		cmd.duplicateCount = 0;
		// Compared with the command of the frame before, not with the last one received. This
		// keeps lastInputTime, on which GetNumIdleClients relies.
		if (zxAsyncNetwork::UsercmdInputChanged(userCmds[(f - 1) & (MAX_USERCMD_BACKUP - 1)][clientNum], cmd)) {
			c.lastInputTime = serverTime;
		}
		last = &cmd;
	}
	// The newest command's frame and time: the first bounds how many commands are relayed to
	// others, the second tells how far the client runs ahead of the server.
	c.gameFrame = last->gameFrame;
	c.gameTime = last->gameTime;
	if (zxAsyncNetwork::verbose.GetInteger() == 2) {
		common->Printf("received user command for client %d, gameInitId = %d, gameFrame, %d gameTime %d\n",
					   clientNum, gameInitId, c.gameFrame, c.gameTime);
	}
}

// [SECTION] User commands

void zxAsyncServer::LocalClientInput() {
	if (localClientNum < 0) {
		return;
	}
	serverClient_t &c = clients[localClientNum];
	usercmd_t &cmd = userCmds[gameFrame & (MAX_USERCMD_BACKUP - 1)][localClientNum];
	if (usercmdGen) {
		cmd = usercmdGen->GetDirectUsercmd();
	} else {
		// Without a generator the local player gets an all-zero command, so that no stale one from
		// the last round of the ring is used.
		memset(&cmd, 0, sizeof(cmd));
	}
	cmd.gameFrame = gameFrame;
	cmd.gameTime = gameTime;
	if (zxAsyncNetwork::UsercmdInputChanged(userCmds[(gameFrame - 1) & (MAX_USERCMD_BACKUP - 1)][localClientNum],
											cmd)) {
		c.lastInputTime = serverTime;
	}
	// The local client sends no datagrams, so its packet time is renewed here and
	// GetClientTimeSinceLastPacket stays current for it.
	c.lastPacketTime = serverTime;
	c.gameFrame = gameFrame;
	c.gameTime = gameTime;
}

void zxAsyncServer::DuplicateUsercmds(int frame, int time) {
	// The mask also handles the wrap: frame 256 is row 0 with row 255 before it, and frame 0 takes
	// row 255 as its previous one.
	const int previous = (frame - 1) & (MAX_USERCMD_BACKUP - 1);
	const int current = frame & (MAX_USERCMD_BACKUP - 1);
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		if (!InUse(clients[i])) {
			continue;
		}
		if (zxAsyncNetwork::DuplicateUsercmd(userCmds[previous][i], userCmds[current][i], frame, time)) {
			// Counted until the next snapshot reports the number to the client and sets it back to
			// zero.
			clients[i].numDuplicatedUsercmds++;
		}
	}
}

void zxAsyncServer::CheckClientTimeouts() {
	const int zombieTimeout = zxAsyncNetwork::serverZombieTimeout.GetInteger() * 1000;
	const int clientTimeout = zxAsyncNetwork::serverClientTimeout.GetInteger() * 1000;
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		serverClient_t &c = clients[i];
		if (i == localClientNum) {
			continue;
		}
		// serverTime can lie behind a stored packet time when the clock was set back. The stored
		// time is pulled down to it, and the timeout counts from there.
		if (serverTime < c.lastPacketTime) {
			c.lastPacketTime = serverTime;
			continue;
		}
		// A silent client leaves in two steps: past the client timeout DropClient ends its
		// connection, and only a zombie silent for the zombie timeout loses its channel and frees
		// the slot.
		if (c.clientState == SCS_ZOMBIE && serverTime - c.lastPacketTime > zombieTimeout) {
			c.channel.Shutdown();
			c.clientState = SCS_FREE;
		} else if (c.clientState >= SCS_PUREWAIT && serverTime - c.lastPacketTime > clientTimeout) {
			DropClient(i, "#str_07137");
		}
	}
}

// [SECTION] Unreliable messages to clients

bool zxAsyncServer::SendSnapshotToClient(int clientNum) {
	serverClient_t &c = clients[clientNum];
	if (serverTime - c.lastSnapshotTime < zxAsyncNetwork::serverSnapshotDelay.GetInteger()) {
		return false;
	}
	if (zxAsyncNetwork::verbose.GetInteger() == 2) {
		common->Printf("sending snapshot to client %d: gameInitId = %d, gameFrame = %d, gameTime = %d\n", clientNum,
					   gameInitId, gameFrame, gameTime);
	}
	// How far the client's newest command lies ahead of the server's present: a command time of
	// 5048 against a game time of 5000 with 8 ms of residual gives 40 ms.
	c.clientAheadTime = c.gameTime - gameTimeResidual - gameTime;

	static byte data[MAX_MESSAGE_SIZE];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	// The game writes as much as it likes: an overflow is caught below, not fatal.
	msg.SetAllowOverflow(true);
	msg.WriteInt(gameInitId);
	msg.WriteByte(SERVER_UNRELIABLE_MESSAGE_SNAPSHOT);
	netSnapshotHeader_t header;
	header.sequence = c.snapshotSequence;
	header.gameFrame = gameFrame;
	header.gameTime = gameTime;
	header.numDuplicatedUsercmds = c.numDuplicatedUsercmds;
	header.aheadOfServer = c.clientAheadTime;
	header.Write(msg);

	// One bit for each slot, filled by the game: slot 10 is bit 2 of byte 1. All bits start at
	// zero, so without a game no commands are relayed.
	byte visible[MAX_ASYNC_SERVER_CLIENTS / 8] = {};
	if (game) {
		game->ServerWriteSnapshot(clientNum, c.snapshotSequence, msg, visible, MAX_ASYNC_SERVER_CLIENTS);
	}

	const int relay = zxMath::ClampInt(1, MAX_USERCMD_RELAY, zxAsyncNetwork::serverMaxUsercmdRelay.GetInteger());
	zxRelayWriter writer(msg);
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS && !msg.IsOverflowed(); i++) {
		if (i == clientNum || !InUse(clients[i]) || !(visible[i >> 3] & (1 << (i & 7)))) {
			continue;
		}
		// until is exclusive. At server frame 100 with a relay of 5, a newest command of 103
		// relays frames 100 to 102. A client that lags at 98 still gets one, the row for frame 100
		// that DuplicateUsercmds prepared.
		const int until = clients[i].gameFrame < gameFrame + relay ? clients[i].gameFrame : gameFrame + relay;
		netRelayBlock_t block;
		block.clientNum = i;
		block.count = until - gameFrame < 1 ? 1 : until - gameFrame;
		// The block and the end marker after it must fit: what does not is left out.
		if (msg.GetRemainingSpace() < 2 + block.count * MAX_USERCMD_DELTA_BYTES + 1) {
			break;
		}
		for (int k = 0; k < block.count; k++) {
			block.cmds[k] = userCmds[(gameFrame + k) & (MAX_USERCMD_BACKUP - 1)][i];
		}
		writer.WriteBlock(block);
	}
	writer.End();
	// Nothing of the client's state has changed yet, so the same sequence number and the duplicate
	// count go into the next attempt.
	if (msg.IsOverflowed()) {
		common->Warning("snapshot for client %d does not fit in a message", clientNum);
		return false;
	}
	c.channel.SendMessage(serverPort, serverTime, msg);
	c.snapshotSequence++;
	c.numDuplicatedUsercmds = 0;
	c.lastSnapshotTime = serverTime;
	return true;
}

bool zxAsyncServer::SendEmptyToClient(int clientNum, bool force) {
	serverClient_t &c = clients[clientNum];
	// A stored time ahead of realTime means the clock went back. It is reset so that the interval
	// counts again; a forced message leaves all the same.
	if (realTime < c.lastEmptyTime) {
		c.lastEmptyTime = realTime;
		if (!force) {
			return false;
		}
	}
	if (!force && realTime - c.lastEmptyTime < EMPTY_INTERVAL) {
		return false;
	}
	if (zxAsyncNetwork::verbose.GetInteger()) {
		common->Printf("sending empty to client %d: gameInitId = %d, gameFrame = %d, gameTime = %d\n", clientNum,
					   gameInitId, gameFrame, gameTime);
	}
	byte data[16];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	msg.WriteInt(gameInitId);
	msg.WriteByte(SERVER_UNRELIABLE_MESSAGE_EMPTY);
	c.channel.SendMessage(serverPort, serverTime, msg);
	c.lastEmptyTime = realTime;
	return true;
}

bool zxAsyncServer::SendPingToClient(int clientNum) {
	serverClient_t &c = clients[clientNum];
	if (realTime < c.lastPingTime) {
		c.lastPingTime = realTime;
		return false;
	}
	if (realTime - c.lastPingTime < PING_INTERVAL) {
		return false;
	}
	if (zxAsyncNetwork::verbose.GetInteger() == 2) {
		common->Printf("pinging client %d: gameInitId = %d, gameFrame = %d, gameTime = %d\n", clientNum, gameInitId,
					   gameFrame, gameTime);
	}
	byte data[16];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	msg.WriteInt(gameInitId);
	msg.WriteByte(SERVER_UNRELIABLE_MESSAGE_PING);
	// The client echoes this value, and ProcessUnreliableClientMessage subtracts it from realTime
	// to get the ping.
	msg.WriteInt(realTime);
	c.channel.SendMessage(serverPort, serverTime, msg);
	c.lastPingTime = realTime;
	return true;
}

void zxAsyncServer::SendGameInitToClient(int clientNum) {
	serverClient_t &c = clients[clientNum];
	if (zxAsyncNetwork::verbose.GetInteger()) {
		common->Printf("sending gameinit to client %d: gameInitId = %d, gameFrame = %d, gameTime = %d\n", clientNum,
					   gameInitId, gameFrame, gameTime);
	}
	// Whatever is still in pieces goes first, whatever the rate.
	while (c.channel.UnsentFragmentsLeft()) {
		c.channel.SendNextFragment(serverPort, serverTime);
	}
	static byte data[MAX_MESSAGE_SIZE];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	msg.WriteInt(gameInitId);
	msg.WriteByte(SERVER_UNRELIABLE_MESSAGE_GAMEINIT);
	netGameInit_t init;
	init.gameFrame = gameFrame;
	init.gameTime = gameTime;
	init.serverInfo = sessLocal.mapSpawnData.serverInfo;
	init.Write(msg);
	// Kept to recognise a lost game init: ProcessUnreliableClientMessage compares the client's
	// acknowledgements with this number.
	c.gameInitSequence = c.channel.SendMessage(serverPort, serverTime, msg);
}

// [SECTION] Reliable messages to clients

void zxAsyncServer::SendEnterGameToClient(int clientNum) {
	byte data[4];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	msg.WriteByte(SERVER_RELIABLE_MESSAGE_ENTERGAME);
	SendReliableMessage(clientNum, msg);
}

void zxAsyncServer::SendApplySnapshotToClient(int clientNum, int sequence) {
	byte data[8];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	msg.WriteByte(SERVER_RELIABLE_MESSAGE_APPLYSNAPSHOT);
	msg.WriteInt(sequence);
	SendReliableMessage(clientNum, msg);
}

void zxAsyncServer::SendPrintToClient(int clientNum, const char *text) {
	// Slots that are out of range or not connected are passed over in silence, which lets
	// SendPrintBroadcast call this for every slot without a check of its own.
	if (clientNum < 0 || clientNum >= MAX_ASYNC_SERVER_CLIENTS || !IsConnected(clients[clientNum])) {
		return;
	}
	byte data[NET_STRING_SIZE + 2];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	NetWriteServerReliablePrint(msg, text);
	SendReliableMessage(clientNum, msg);
}

void zxAsyncServer::SendPrintBroadcast(const char *text) {
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		SendPrintToClient(i, text);
	}
}

void zxAsyncServer::SendSyncedCvarsToClient(int clientNum, const zxDict &cvars) {
	if (clientNum < 0 || clientNum >= MAX_ASYNC_SERVER_CLIENTS || !IsConnected(clients[clientNum])) {
		return;
	}
	static byte data[MAX_MESSAGE_SIZE];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	// Without a base the whole set is written, since a client that enters has nothing to apply a
	// delta to.
	if (!NetWriteServerReliableSyncedCVars(msg, cvars, nullptr)) {
		common->Warning("synchronised variables do not fit in a message for client %d", clientNum);
		return;
	}
	SendReliableMessage(clientNum, msg);
}

void zxAsyncServer::SendSyncedCvarsBroadcast(const zxDict &cvars) {
	zxDict &stored = sessLocal.mapSpawnData.syncedCVars;
	static byte data[MAX_MESSAGE_SIZE];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	if (NetWriteServerReliableSyncedCVars(msg, cvars, &stored)) {
		for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
			if (IsConnected(clients[i])) {
				SendReliableMessage(i, msg);
			}
		}
	} else {
		common->Warning("synchronised variables do not fit in a message");
	}
	// Replaced only after the message was written, because the delta is taken against the old
	// copy. Clients that enter later get this copy in full.
	stored = cvars;
}

void zxAsyncServer::SendUserInfoToClient(int clientNum, int userInfoNum, const zxDict &info) {
	if (clientNum < 0 || clientNum >= MAX_ASYNC_SERVER_CLIENTS || !IsConnected(clients[clientNum])) {
		return;
	}
	static byte data[MAX_MESSAGE_SIZE];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	if (!NetWriteServerReliableClientInfo(msg, userInfoNum, false, info, nullptr)) {
		common->Warning("user information of client %d does not fit in a message", userInfoNum);
		return;
	}
	SendReliableMessage(clientNum, msg);
}

void zxAsyncServer::SendUserInfoBroadcast(int userInfoNum, const zxDict &info, bool sendToAll) {
	if (userInfoNum < 0 || userInfoNum >= MAX_ASYNC_SERVER_CLIENTS) {
		return;
	}
	zxDict dict = info;
	if (game) {
		// When the game returns a changed dictionary, the user's own client does not hold what was
		// settled on, so the message now goes to it as well.
		if (const zxDict *changed = game->SetUserInfo(userInfoNum, dict, false, true)) {
			dict = *changed;
			sendToAll = true;
		}
	}
	if (userInfoNum == localClientNum) {
		common->DPrintf("local user info modified by server\n");
		// Only the user's own variables: the game's dictionary sets nothing else here.
		cvarSystem->SetCVarsFromDict(dict, CVAR_USERINFO);
		// Setting the variables marks them modified. Without clearing the flag, the next RunFrame
		// would broadcast the same information again.
		cvarSystem->ClearModifiedFlags(CVAR_USERINFO);
	}
	zxDict &stored = sessLocal.mapSpawnData.userInfo[userInfoNum];
	static byte data[MAX_MESSAGE_SIZE];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	if (NetWriteServerReliableClientInfo(msg, userInfoNum, !sendToAll, dict, &stored)) {
		for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
			if (IsConnected(clients[i]) && (sendToAll || i != userInfoNum)) {
				SendReliableMessage(i, msg);
			}
		}
	} else {
		common->Warning("user information of client %d does not fit in a message", userInfoNum);
	}
	// The base for the next delta, in both directions: ReadUserInfoDelta applies the client's
	// changes to it and the next broadcast is written against it.
	stored = dict;
}

void zxAsyncServer::UpdateUI(int clientNum) {
	if (clientNum < 0 || clientNum >= MAX_ASYNC_SERVER_CLIENTS) {
		return;
	}
	const zxDict *info = game ? game->GetUserInfo(clientNum) : nullptr;
	if (!info) {
		common->Warning("zxAsyncServer::UpdateUI: no info from game\n");
		return;
	}
	SendUserInfoBroadcast(clientNum, *info, true);
}

void zxAsyncServer::SendReliableToInGame(int only, int excluded, const zxBitMsg &msg) {
	static byte data[MAX_MESSAGE_SIZE];
	zxBitMsg out;
	out.Init(data, sizeof(data));
	// One byte is kept for the message type that goes in front of the game's data.
	if (msg.GetSize() > out.GetMaxSize() - 1) {
		common->Warning("game message of %d bytes does not fit", msg.GetSize());
		return;
	}
	out.WriteByte(SERVER_RELIABLE_MESSAGE_GAME);
	out.WriteData(msg.GetData(), msg.GetSize());
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		// A negative only stands for every slot, and an excluded of -1 matches none, so the two
		// public functions share this loop.
		if ((only < 0 || i == only) && i != excluded && clients[i].clientState == SCS_INGAME) {
			SendReliableMessage(i, out);
		}
	}
}

void zxAsyncServer::SendReliableGameMessage(int clientNum, const zxBitMsg &msg) {
	const bool one = clientNum >= 0 && clientNum < MAX_ASYNC_SERVER_CLIENTS;
	SendReliableToInGame(one ? clientNum : -1, -1, msg);
}

void zxAsyncServer::SendReliableGameMessageExcluding(int clientNum, const zxBitMsg &msg) {
	SendReliableToInGame(-1, clientNum, msg);
}

void zxAsyncServer::LocalClientSendReliableMessage(const zxBitMsg &msg) {
	if (localClientNum < 0) {
		common->Printf("LocalClientSendReliableMessage: no local client\n");
		return;
	}
	if (game) {
		game->ServerProcessReliableMessage(localClientNum, msg);
	}
}

// [SECTION] Statistics

static bool ConnectedSlot(const serverClient_t *clients, int clientNum) {
	// The range is tested first, so a bad number never indexes the slots. The callers then answer
	// 99999, or 0.0 for the packet loss.
	return clientNum >= 0 && clientNum < MAX_ASYNC_SERVER_CLIENTS && IsConnected(clients[clientNum]);
}

int zxAsyncServer::GetClientPing(int clientNum) const {
	return ConnectedSlot(clients, clientNum) ? clients[clientNum].clientPing : 99999;
}

int zxAsyncServer::GetClientPrediction(int clientNum) const {
	return ConnectedSlot(clients, clientNum) ? clients[clientNum].clientPrediction : 99999;
}

int zxAsyncServer::GetClientTimeSinceLastPacket(int clientNum) const {
	return ConnectedSlot(clients, clientNum) ? serverTime - clients[clientNum].lastPacketTime : 99999;
}

int zxAsyncServer::GetClientTimeSinceLastInput(int clientNum) const {
	return ConnectedSlot(clients, clientNum) ? serverTime - clients[clientNum].lastInputTime : 99999;
}

float zxAsyncServer::GetClientIncomingPacketLoss(int clientNum) const {
	return ConnectedSlot(clients, clientNum) ? clients[clientNum].channel.GetIncomingPacketLoss() : 0.0f;
}

int zxAsyncServer::GetNumIdleClients() const {
	int n = 0;
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		if (IsConnected(clients[i]) && serverTime - clients[i].lastInputTime > IDLE_CLIENT_TIME) {
			n++;
		}
	}
	return n;
}

void zxAsyncServer::UpdateAsyncStatsAvg() {
	const int sample = GetOutgoingRate();
	// The sum is kept running: the sample about to be overwritten leaves it and the new one
	// enters, so the average needs no pass over the ring.
	stats_average_sum -= stats_outrate[stats_current];
	const bool wasMax = stats_current == stats_max_index;
	stats_outrate[stats_current] = sample;
	stats_average_sum += sample;
	if (sample > stats_max) {
		stats_max = sample;
		stats_max_index = stats_current;
	} else if (wasMax && sample < stats_max) {
		// The sample just overwritten was the maximum and the new one is lower, so the maximum has
		// to be searched for again. In the other cases it is known without a search.
		stats_max = stats_outrate[0];
		stats_max_index = 0;
		for (int i = 1; i < STATS_SAMPLES; i++) {
			if (stats_outrate[i] > stats_max) {
				stats_max = stats_outrate[i];
				stats_max_index = i;
			}
		}
	}
	stats_current = (stats_current + 1) % STATS_SAMPLES;
}

void zxAsyncServer::GetAsyncStatsAvgMsg(zxStr &msg) const {
	msg = va("avrg out: %d B/s - max %d B/s ( over %d ms )", stats_average_sum / STATS_SAMPLES, stats_max,
			 zxAsyncNetwork::serverSnapshotDelay.GetInteger() * STATS_SAMPLES);
}
