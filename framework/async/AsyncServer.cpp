// The network server's port, slots, game start and stop, and the connection handshake.

#include "framework/async/AsyncServer.h"

#include <sys/random.h>

#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/GameInterface.h"
#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/LangDict.h"
#include "zxlib/Str.h"

namespace {

// A pure archive list is offered under the operating-system code of the client.
const int MAX_REASON = 1024;
// InitPort tries this many consecutive ports, counting up from PORT_SERVER, when net_port is 0.
const int TRY_PORTS = NUM_SERVER_PORTS;

unsigned int SystemRandom() {
	unsigned int value = 0;
	// getrandom draws from the system's pool, so an off-path sender cannot guess a challenge
	// from the server's clock; a short read (interrupted) is tried again.
	while (getrandom(&value, sizeof(value), 0) != static_cast<ssize_t>(sizeof(value))) {
	}
	return value;
}

// Without common or a language dictionary the key itself comes back, so callers get printable text
// even early in start-up.
const char *Translated(const char *text) {
	const zxLangDict *lang = common ? common->GetLanguageDict() : nullptr;
	return lang ? lang->GetString(text) : text;
}

} // namespace

// Construction opens no port. It brings each slot to the same empty state that Spawn restores
// later, and localClientNum of -1 means that no slot belongs to a player on this machine.
zxAsyncServer::zxAsyncServer() {
	active = false;
	realTime = 0;
	serverTime = 0;
	serverId = 0;
	serverDataChecksum = 0;
	localClientNum = -1;
	gameInitId = 0;
	gameFrame = 0;
	gameTime = 0;
	gameTimeResidual = 0;
	rconAddress = netadr_t();
	memset(infoReplies, 0, sizeof(infoReplies));
	memset(rconFailures, 0, sizeof(rconFailures));
	nextHeartbeatTime = 0;
	nextAsyncStatsTime = 0;
	serverReloadingEngine = false;
	noRconOutput = true;
	memset(stats_outrate, 0, sizeof(stats_outrate));
	stats_current = 0;
	stats_average_sum = 0;
	stats_max = 0;
	stats_max_index = 0;
	ClearChallenges();
	ClearUserCmds();
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		ClearClient(i);
	}
}

zxAsyncServer::~zxAsyncServer() {
	ClosePort();
}

// A clock set in milliseconds takes precedence over the system one. UpdateTime, the server id and
// the game init id all draw on this, so replacing it steers all three.
unsigned int zxAsyncServer::Now() const {
	return milliseconds ? milliseconds() : Sys_Milliseconds();
}

unsigned int zxAsyncServer::NextRandom() const {
	return random ? random() : SystemRandom();
}

// Reads the session's copy of the server info, not the variable itself. A changed si_pure
// therefore counts only once it has reached that copy, and the answer stays the same between such
// updates.
bool zxAsyncServer::IsPure() const {
	return sessLocal.mapSpawnData.serverInfo.GetInt("si_pure") != 0;
}

void zxAsyncServer::ClearChallenges() {
	memset(challenges, 0, sizeof(challenges));
}

void zxAsyncServer::ClearUserCmds() {
	memset(userCmds, 0, sizeof(userCmds));
}

// [SECTION] Port

bool zxAsyncServer::InitPort() {
	// A port that is already open is kept, so calling this again is harmless. Kill does not close
	// the port itself, and a later Spawn can go on using it.
	if (serverPort.GetPort()) {
		return true;
	}
	const int port = cvarSystem->GetCVarInteger("net_port");
	// A configured net_port is the only one tried. If it is taken the call fails instead of moving
	// to a neighbouring port.
	if (port) {
		if (!serverPort.InitForPort(port)) {
			common->Printf("Unable to open server on port %d (net_port)\n", port);
			return false;
		}
		return true;
	}
	for (int i = 0; i < TRY_PORTS; i++) {
		if (serverPort.InitForPort(PORT_SERVER + i)) {
			return true;
		}
	}
	common->Printf("Unable to open server network port.\n");
	return false;
}

void zxAsyncServer::ClosePort() {
	serverPort.Close();
}

// Advances serverTime by the real time passed since the last call, held between 0 and clamp, and
// returns that step. With clamp 100 and 250 ms passed, serverTime grows by 100 while realTime
// moves the full 250, so the other 150 ms are dropped and not caught up later. A clock that steps
// backwards adds nothing.
int zxAsyncServer::UpdateTime(int clamp) {
	const int now = static_cast<int>(Now());
	int elapsed = now - realTime;
	if (elapsed < 0) {
		elapsed = 0;
	} else if (elapsed > clamp) {
		elapsed = clamp;
	}
	realTime = now;
	serverTime += elapsed;
	return elapsed;
}

// [SECTION] Game start and stop

void zxAsyncServer::Spawn() {
	// The session is stopped before the active check, so this happens even when the server is
	// already running and the rest is skipped.
	if (session) {
		session->Stop();
	}
	if (active || !InitPort()) {
		return;
	}

	// What waited on the port belongs to no game of this server.
	byte data[MAX_MESSAGE_SIZE];
	netadr_t from;
	int size;
	while (serverPort.GetPacket(from, data, size, sizeof(data))) {
	}

	// Without net_allowCheats, cheat variables go back to their defaults before the map starts, so
	// values changed in an earlier game do not carry over.
	if (!cvarSystem->GetCVarBool("net_allowCheats")) {
		cvarSystem->ResetFlaggedVariables(CVAR_CHEAT);
	}
	ClearChallenges();
	ClearUserCmds();
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		ClearClient(i);
	}

	common->Printf("Server spawned on port %i.\n", serverPort.GetPort());

	serverDataChecksum = declManager ? declManager->GetChecksum() : 0;
	// Keeps the low 15 bits, giving an id from 0 to 32767: a clock of 100000 yields 1696. The id
	// goes out in the challenge response and initialises the channels of this run.
	serverId = static_cast<int>(Now() & 0x7fff);
	// Set before the map change, because ConnectionlessMessage turns away handshake commands while
	// this is false and Kill does nothing.
	active = true;
	nextHeartbeatTime = 0;
	nextAsyncStatsTime = 0;

	ExecuteMapChange();
}

void zxAsyncServer::Kill() {
	if (!active) {
		return;
	}
	// DropClient queues a disconnect for each remote client and leaves its slot as a zombie, which
	// is the state the loop below looks for.
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		DropClient(i, "#str_07135");
	}
	// The disconnects get a few chances to leave before the slots go.
	for (int n = 0; n < 4; n++) {
		for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
			if (clients[i].clientState != SCS_ZOMBIE) {
				continue;
			}
			// A message still being sent in fragments has to be finished first; only a channel
			// with nothing left over gets an empty message. Each of the four rounds ends with a 10
			// ms sleep, so the whole shutdown takes at least 40 ms.
			if (clients[i].channel.UnsentFragmentsLeft()) {
				clients[i].channel.SendNextFragment(serverPort, serverTime);
			} else {
				SendEmptyToClient(i, true);
			}
		}
		Sys_Sleep(10);
	}
	if (fileSystem) {
		fileSystem->ClearPureChecksums();
	}
	// Cleared before the session is stopped, so a call back into Kill from there returns at once.
	active = false;
	if (session) {
		session->Stop();
	}
}

// Starts the map named in the server info, for a fresh server as well as for a running one with
// clients attached. It can end early in three ways: the map is not found, an engine reload has to
// come first, or the pure checksums fail. Only after those points do heartbeats go out.
void zxAsyncServer::ExecuteMapChange() {
	fileSystem->ClearPureChecksums();

	if (game) {
		char bestGameType[256];
		game->GetBestGameType(cvarSystem->GetCVarString("si_map"), cvarSystem->GetCVarString("si_gametype"),
							  bestGameType);
		// GetBestGameType is given no buffer size, so the last byte is set here to guarantee a
		// terminated string.
		bestGameType[sizeof(bestGameType) - 1] = '\0';
		cvarSystem->SetCVarString("si_gametype", bestGameType);
	}
	// Runs at once and not from the buffer, because the game type may just have changed and the
	// map name is read from the server info straight afterwards.
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "rescanSI\n");

	const zxStr mapName = sessLocal.mapSpawnData.serverInfo.GetString("si_map");
	zxStr path = va("maps/%s", mapName.c_str());
	path.SetFileExtension(".map");
	// The map name is the server's own setting, but it still names a file of the game data.
	const findFile_t found = Session_IsGameDataMapName(mapName.c_str())
								 ? fileSystem->FindFile(path.c_str(), !serverReloadingEngine)
								 : FIND_NO;
	if (found == FIND_NO) {
		common->Printf("Can't find map %s\n", path.c_str());
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "disconnect\n");
		return;
	}

	// The value acts as a countdown. A setting of 2 becomes 1 after one reload and 0 after the
	// next, then reloading stops; a negative value is not counted down and asks for a reload at
	// each map change.
	const int reloadEngine = cvarSystem->GetCVarInteger("net_serverReloadEngine");
	bool reload = false;
	if (found == FIND_ADDON) {
		common->Printf("map %s is in an addon pak - reloading\n", path.c_str());
		// serverReloadingEngine breaks the cycle. The first pass finds the map in an addon,
		// reloads and sets the flag; the pass after the reload sees the flag, searches without
		// addons and goes on to start the map.
		reload = !serverReloadingEngine;
		if (reload && reloadEngine) {
			common->Printf("net_serverReloadEngine enabled - doing a full reload\n");
		}
	} else if (reloadEngine && !serverReloadingEngine) {
		common->Printf("net_serverReloadEngine enabled - doing a full reload\n");
		reload = true;
	}
	if (reload) {
		byte data[8];
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		msg.WriteByte(SERVER_RELIABLE_MESSAGE_RELOAD);
		for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
			// Remote clients are told to reload and their slots become zombies, since they have to
			// connect again. The local player is left out, having no remote end to tell.
			if (clients[i].clientState >= SCS_PUREWAIT && i != localClientNum) {
				SendReliableMessage(i, msg);
				clients[i].clientState = SCS_ZOMBIE;
			}
		}
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "reloadEngine\n");
		serverReloadingEngine = true;
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "spawnServer\n");
		if (reloadEngine > 0) {
			cvarSystem->SetCVarInteger("net_serverReloadEngine", reloadEngine - 1);
		}
		return;
	}

	serverReloadingEngine = false;
	// Server time restarts with the map, and this has to come before the InitClient calls below,
	// which stamp each slot's timers with it.
	serverTime = 0;
	// Mixing in the clock changes the id for the new game. It is sent with the connect response
	// and the reliable pure list, tying both to this particular start.
	gameInitId ^= static_cast<int>(Now());
	gameFrame = 0;
	gameTime = 0;
	gameTimeResidual = 0;
	ClearUserCmds();

	if (cvarSystem->GetCVarInteger("net_serverDedicated")) {
		localClientNum = -1;
	} else {
		InitLocalClient(0);
	}

	const bool pure = IsPure();
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		// Clients that stayed through the change keep their slot, id and rate but lose their game
		// state, user info and commands. On a pure server they then wait in SCS_PUREWAIT until the
		// new list has been dealt with.
		if (i == localClientNum || clients[i].clientState < SCS_PUREWAIT) {
			continue;
		}
		InitClient(i, clients[i].clientId, clients[i].clientRate);
		// The game init itself goes with the running game's frame.
		if (pure) {
			clients[i].clientState = SCS_PUREWAIT;
		}
	}

	if (pure && !fileSystem->UpdateGamePakChecksums()) {
		const zxLangDict *lang = common->GetLanguageDict();
		session->MessageBox(MSG_OK, lang ? lang->GetString("#str_04337") : "#str_04337",
							lang ? lang->GetString("#str_04338") : "#str_04338", true);
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "disconnect\n");
		return;
	}

	sessLocal.ExecuteMapChange();

	// The local player enters the game only after the session has loaded the map; its slot was
	// prepared earlier by InitLocalClient.
	if (localClientNum < 0) {
		if (game) {
			game->SetLocalClient(-1);
		}
	} else {
		BeginLocalClient();
	}

	if (pure) {
		// The list is built after the map has loaded and then sent to the waiting clients. Where
		// the list is empty there is nothing to check, so the client goes straight to
		// SCS_CONNECTED.
		fileSystem->UpdatePureServerChecksums();
		for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
			if (clients[i].clientState == SCS_PUREWAIT && !SendReliablePureToClient(i)) {
				clients[i].clientState = SCS_CONNECTED;
			}
		}
	}

	if (cvarSystem->GetCVarBool("net_LANServer")) {
		common->Printf("net_LANServer is enabled. Not sending heartbeats\n");
	} else {
		// Forced, because serverTime has gone back to 0 and an old nextHeartbeatTime would
		// otherwise hold the heartbeat back.
		MasterHeartbeat(true);
	}
}

// [SECTION] Client slots

void zxAsyncServer::InitClient(int clientNum, int clientId, int clientRate) {
	sessLocal.mapSpawnData.userInfo[clientNum].Clear();
	serverClient_t &c = clients[clientNum];
	c.clientId = clientId;
	c.clientState = SCS_CONNECTED;
	c.clientPrediction = 0;
	c.clientAheadTime = 0;
	c.clientPing = 0;
	c.gameFrame = 0;
	c.gameTime = 0;
	// Marks that no game init has been sent for this slot. ProcessConnectMessage overwrites it
	// with 1 for a newly connected client.
	c.gameInitSequence = -1;
	c.channel.ResetRate();
	const int maxRate = cvarSystem->GetCVarInteger("net_serverMaxClientRate");
	// A rate of 0 means the client has no wish and gets the server's maximum. With a maximum of
	// 8000, a request for 16000 is stored as 16000 but the channel is capped at 8000; a request
	// for 5000 is used as it is.
	c.clientRate = clientRate ? clientRate : maxRate;
	c.channel.SetMaxOutgoingRate(c.clientRate < maxRate ? c.clientRate : maxRate);
	c.lastConnectTime = serverTime;
	c.lastEmptyTime = serverTime;
	c.lastPingTime = serverTime;
	c.lastSnapshotTime = serverTime;
	c.lastPacketTime = serverTime;
	c.lastInputTime = serverTime;
	c.acknowledgeSnapshotSequence = 0;
	c.numDuplicatedUsercmds = 0;
	for (int i = 0; i < MAX_USERCMD_BACKUP; i++) {
		memset(&userCmds[i][clientNum], 0, sizeof(usercmd_t));
	}
	if (game) {
		game->ServerClientConnect(clientNum, c.guid);
	}
}

// Empties the slot and shuts its channel without telling the game or the client. DropClient is the
// way to remove someone who is connected.
void zxAsyncServer::ClearClient(int clientNum) {
	serverClient_t &c = clients[clientNum];
	c.OS = 0;
	c.clientId = 0;
	c.clientState = SCS_FREE;
	c.clientPrediction = 0;
	c.clientAheadTime = 0;
	c.clientRate = 0;
	c.clientPing = 0;
	c.gameInitSequence = 0;
	c.gameFrame = 0;
	c.gameTime = 0;
	c.channel.Shutdown();
	c.lastConnectTime = 0;
	c.lastEmptyTime = 0;
	c.lastPingTime = 0;
	c.lastSnapshotTime = 0;
	c.lastPacketTime = 0;
	c.lastInputTime = 0;
	c.snapshotSequence = 0;
	c.acknowledgeSnapshotSequence = 0;
	c.numDuplicatedUsercmds = 0;
	memset(c.guid, 0, sizeof(c.guid));
}

void zxAsyncServer::InitLocalClient(int clientNum) {
	localClientNum = clientNum;
	// InitClient goes first because it clears the user info and sets SCS_CONNECTED; the state and
	// user info written below would be lost in the opposite order.
	InitClient(clientNum, 0, 0);
	clients[clientNum].channel.Init(netadr_t(), serverId);
	clients[clientNum].clientState = SCS_INGAME;
	sessLocal.mapSpawnData.userInfo[clientNum] = *cvarSystem->MoveCVarsToDict(CVAR_USERINFO);
}

void zxAsyncServer::BeginLocalClient() {
	if (!game) {
		return;
	}
	game->SetLocalClient(localClientNum);
	game->SetUserInfo(localClientNum, sessLocal.mapSpawnData.userInfo[localClientNum], false, false);
	game->ServerClientBegin(localClientNum);
}

// Queues a message for a remote client; for the local slot it does nothing. A client whose queue
// cannot take the message is dropped, so callers must expect the slot to be a zombie afterwards.
void zxAsyncServer::SendReliableMessage(int clientNum, const zxBitMsg &msg) {
	if (clientNum == localClientNum) {
		return;
	}
	if (!clients[clientNum].channel.SendReliableMessage(msg)) {
		// DropClient sends its disconnect through this same method. Emptying the queue first makes
		// room for it, and without that the two methods would keep calling each other.
		clients[clientNum].channel.ClearReliableMessages();
		DropClient(clientNum, "#str_07136");
	}
}

// Removes a client from the game and tells the others. Bad slot numbers and slots already free or
// zombie are ignored, so a second drop has no effect. The slot stays a zombie with its channel
// intact, which lets the queued disconnect still go out.
void zxAsyncServer::DropClient(int clientNum, const char *reason) {
	if (clientNum < 0 || clientNum >= MAX_ASYNC_SERVER_CLIENTS) {
		return;
	}
	serverClient_t &c = clients[clientNum];
	if (c.clientState <= SCS_ZOMBIE) {
		return;
	}
	if (clientNum != localClientNum) {
		byte data[MAX_MESSAGE_SIZE];
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		NetWriteServerReliableDisconnect(msg, clientNum, reason);
		SendReliableMessage(clientNum, msg);
		// The same message, carrying the number of the leaving client, goes to the other connected
		// clients so that they can remove that player too.
		for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
			if (i != clientNum && i != localClientNum && clients[i].clientState >= SCS_CONNECTED) {
				SendReliableMessage(i, msg);
			}
		}
	}

	const zxStr translated = Translated(reason);
	common->Printf("client %d %s\n", clientNum, translated.c_str());

	// The name is the player's own text: quoted as one argument, it cannot end the line
	// and run commands of its own.
	const zxStr line = va("%s^0 %s", sessLocal.mapSpawnData.userInfo[clientNum].GetString("ui_name"),
						  translated.c_str());
	// Tokenised here without "$name" substitution: nothing of the name is read as a variable.
	zxStr quoted;
	zxCmdSystem::QuoteText(line.c_str(), quoted);
	zxCmdArgs chat;
	chat.TokenizeString(va("addChatLine %s", quoted.c_str()), false, false);
	cmdSystem->BufferCommandArgs(CMD_EXEC_NOW, chat);

	if (game) {
		game->ServerClientDisconnect(clientNum);
	}
	c.clientState = SCS_ZOMBIE;
}

// [SECTION] Connectionless datagrams

void zxAsyncServer::ProcessConnectionLessMessages() {
	if (!serverPort.GetPort()) {
		return;
	}
	byte data[MAX_MESSAGE_SIZE];
	netadr_t from;
	int size;
	while (serverPort.GetPacket(from, data, size, sizeof(data))) {
		DispatchDatagram(from, data, size);
	}
}

// The buffer behind data must hold MAX_MESSAGE_SIZE bytes whatever size says: Init is given the
// full capacity, and SetSize then marks how much of it was received.
void zxAsyncServer::DispatchDatagram(const netadr_t from, byte *data, int size) {
	zxBitMsg msg;
	msg.Init(data, MAX_MESSAGE_SIZE);
	msg.SetSize(size);
	msg.BeginReading();
	// Sequenced datagrams wait for the running game's frame.
	if (msg.ReadShort() == CONNECTIONLESS_MESSAGE_ID) {
		ConnectionlessMessage(from, msg);
	}
}

// Returns true only for a remote console command. Names are compared without regard to case, and
// an unknown command gets no reply.
bool zxAsyncServer::ConnectionlessMessage(const netadr_t from, const zxBitMsg &msg) {
	char command[MAX_CONNECTIONLESS_COMMAND];
	msg.ReadString(command, sizeof(command));
	if (zxStr::Icmp(command, "getInfo") == 0) {
		ProcessGetInfoMessage(from, msg);
		return false;
	}
	if (zxStr::Icmp(command, "rcon") == 0) {
		ProcessRemoteConsoleMessage(from, msg);
		return true;
	}
	// Everything below needs a running game, so the check stands after getInfo and rcon, which
	// work without one.
	if (!active) {
		PrintOOB(from, SERVER_PRINT_MISC, "#str_04849");
		return false;
	}
	if (zxStr::Icmp(command, netChallenge_t::command) == 0) {
		ProcessChallengeMessage(from, msg);
	} else if (zxStr::Icmp(command, netConnect_t::command) == 0) {
		ProcessConnectMessage(from, msg);
	} else if (zxStr::Icmp(command, "pureClient") == 0) {
		ProcessPureMessage(from, msg);
	} else if (zxStr::Icmp(command, "downloadRequest") == 0) {
		ProcessDownloadRequestMessage(from, msg);
	}
	return false;
}

void zxAsyncServer::SendOOB(const netadr_t to, const zxBitMsg &msg) {
	// A message that outgrew its buffer is dropped whole, since a cut one would be misread at the
	// other end.
	if (!msg.IsOverflowed()) {
		serverPort.SendPacket(to, msg.GetData(), msg.GetSize());
	}
}

void zxAsyncServer::PrintOOB(const netadr_t to, int opcode, const char *text) {
	// Static, so all calls share one object and its fields must be set afresh each time; this
	// relies on the single main thread. Text longer than the field is cut, and a "#str_" key goes
	// out untranslated.
	static netPrint_t print;
	print.code = opcode;
	print.allowReply = 0;
	zxStr::Copynz(print.text, text, sizeof(print.text));
	byte data[MAX_MESSAGE_SIZE];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	print.Write(msg);
	SendOOB(to, msg);
}

// [SECTION] Handshake

void zxAsyncServer::ProcessChallengeMessage(const netadr_t from, const zxBitMsg &msg) {
	netChallenge_t request;
	request.Read(msg);

	int i;
	// A repeated request from the same host and client id gets its earlier number again, so a
	// resend after a lost reply does not use up another entry.
	for (i = 0; i < MAX_CHALLENGES; i++) {
		if (!challenges[i].connected && Sys_CompareNetAdrBase(from, challenges[i].address) &&
			request.clientId == challenges[i].clientId) {
			break;
		}
	}
	if (i == MAX_CHALLENGES) {
		int oldest = 0;
		for (int j = 1; j < MAX_CHALLENGES; j++) {
			// Unused and spent entries have time 0 and therefore go first. With times 500, 0, 0
			// the second entry is taken, as equal times do not replace the earlier find; only when
			// no such entry is left is a pending challenge overwritten.
			if (challenges[j].time < challenges[oldest].time) {
				oldest = j;
			}
		}
		i = oldest;
		challenge_t &c = challenges[i];
		c.address = from;
		c.clientId = request.clientId;
		c.challenge = static_cast<int>(NextRandom());
		c.time = serverTime;
		c.connected = false;
		c.pureState = PURE_READY;
		memset(c.guid, 0, sizeof(c.guid));
	}
	challenge_t &c = challenges[i];
	// ProcessConnectMessage subtracts this from the server time to print the ping, so it is
	// renewed with each request while the entry's age is not.
	c.pingTime = serverTime;
	common->Printf("sending challenge 0x%x to %s\n", static_cast<unsigned int>(c.challenge), Sys_NetAdrToString(from));

	static netChallengeResponse_t response;
	response.challenge = c.challenge;
	response.serverId = serverId;
	zxStr::Copynz(response.gameBase, cvarSystem->GetCVarString("fs_game_base"), sizeof(response.gameBase));
	zxStr::Copynz(response.game, cvarSystem->GetCVarString("fs_game"), sizeof(response.game));
	byte data[MAX_MESSAGE_SIZE];
	zxBitMsg out;
	out.Init(data, sizeof(data));
	response.Write(out);
	SendOOB(from, out);
	// Asking for a challenge again also restarts the pure check, including for an entry that was
	// already waiting or done.
	c.pureState = PURE_READY;
}

// Returns the index of the matching challenge, or -1 when the connection must stop here. A host
// that took a slot less than MIN_RECONNECT_TIME ago is refused with only a console line, while a
// wrong number is answered.
int zxAsyncServer::ValidateChallenge(const netadr_t from, int challenge, int clientId) {
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		const serverClient_t &c = clients[i];
		if (c.clientState == SCS_FREE) {
			continue;
		}
		const netadr_t adr = c.channel.GetRemoteAddress();
		if (Sys_CompareNetAdrBase(from, adr) && (clientId == c.clientId || from.port == adr.port)) {
			if (serverTime - c.lastConnectTime < MIN_RECONNECT_TIME) {
				common->Printf("%s: reconnect rejected : too soon\n", Sys_NetAdrToString(from));
				return -1;
			}
			break;
		}
	}
	for (int i = 0; i < MAX_CHALLENGES; i++) {
		const challenge_t &c = challenges[i];
		// The number alone is not enough: it must come from the address and port it was issued to.
		if (Sys_CompareNetAdrBase(from, c.address) && from.port == c.address.port && challenge == c.challenge) {
			return i;
		}
	}
	PrintOOB(from, SERVER_PRINT_BADCHALLENGE, "#str_04840");
	return -1;
}

// The pure archive list for an operating system; false, with the warning, when it is empty.
static bool PureList(int OS, netChecksumList_t &list, int &gamePakChecksum) {
	int checksums[MAX_PURE_PAKS];
	gamePakChecksum = 0;
	fileSystem->GetPureServerChecksums(checksums, OS, &gamePakChecksum);
	list.num = 0;
	// The file system's list ends at the first zero. The size test covers a completely full array,
	// which has no zero.
	for (int i = 0; i < MAX_PURE_PAKS && checksums[i]; i++) {
		list.checksums[list.num++] = checksums[i];
	}
	if (!list.num) {
		common->Warning("pure server has no pak files referenced");
		return false;
	}
	return true;
}

// For a client still in the handshake, which has no slot or channel yet. False means that the list
// was empty and nothing was sent.
bool zxAsyncServer::SendPureServerMessage(const netadr_t to, int OS) {
	static netPureServer_t pure;
	if (!PureList(OS, pure.list, pure.gameChecksum)) {
		return false;
	}
	common->DPrintf("client %s: sending pure pak list\n", Sys_NetAdrToString(to));
	byte data[MAX_MESSAGE_SIZE];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	pure.Write(msg);
	SendOOB(to, msg);
	return true;
}

// The counterpart for a client that already has a slot. It returns true even if the send
// overflowed and dropped the client, so ExecuteMapChange does not turn that zombie back into a
// connected slot.
bool zxAsyncServer::SendReliablePureToClient(int clientNum) {
	static netChecksumList_t list;
	int gamePakChecksum = 0;
	if (!PureList(clients[clientNum].OS, list, gamePakChecksum)) {
		return false;
	}
	common->DPrintf("client %d: sending pure pak list (reliable channel) @ gameInitId %d\n", clientNum, gameInitId);
	byte data[MAX_MESSAGE_SIZE];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	NetWriteServerReliablePure(msg, gameInitId, list, gamePakChecksum);
	SendReliableMessage(clientNum, msg);
	return true;
}

void zxAsyncServer::ProcessConnectMessage(const netadr_t from, const zxBitMsg &msg) {
	// guid into 12 bytes and the password into 17: the reader keeps no more.
	netConnect_t request;
	// The fields must be read in the order they were written. The protocol comes first and is
	// checked alone, because the layout of the rest depends on it.
	const int protocol = msg.ReadInt();
	if (protocol != ASYNC_PROTOCOL_VERSION) {
		PrintOOB(from, SERVER_PRINT_BADPROTOCOL,
				 va("server uses protocol %d.%d\n", ASYNC_PROTOCOL_MAJOR, ASYNC_PROTOCOL_MINOR));
		return;
	}
	request.os = msg.ReadShort();
	request.dataChecksum = msg.ReadInt();
	request.challenge = msg.ReadInt();
	request.clientId = msg.ReadShort();
	request.rate = msg.ReadInt();

	const bool pure = IsPure();
	// Only an ordinary server compares data checksums here. A pure one puts the comparison off
	// until the archive exchange below is finished.
	if (!pure && request.dataChecksum != serverDataChecksum) {
		PrintOOB(from, SERVER_PRINT_MISC, "#str_04842");
		return;
	}

	const int ichallenge = ValidateChallenge(from, request.challenge, request.clientId);
	if (ichallenge == -1) {
		return;
	}
	challenge_t &ch = challenges[ichallenge];
	ch.OS = request.os;
	msg.ReadString(ch.guid, sizeof(ch.guid));

	// The list was sent but not yet confirmed. Another connect request suggests that it was lost,
	// so it is sent again without asking the game a second time.
	if (ch.pureState == PURE_WAITING) {
		SendPureServerMessage(from, ch.OS);
		return;
	}

	int numClients = 0;
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		if (clients[i].clientState >= SCS_PUREWAIT) {
			numClients++;
		}
	}
	msg.ReadString(request.password, sizeof(request.password));
	char reason[MAX_REASON];
	reason[0] = '\0';
	const allowReply_t reply = game ? game->ServerAllowClient(numClients, Sys_NetAdrToString(from), ch.guid,
															   request.password, reason)
									: ALLOW_YES;
	if (reply != ALLOW_YES) {
		// The game fills reason without being told its size, so the end is fixed before the text
		// is copied.
		reason[sizeof(reason) - 1] = '\0';
		common->DPrintf("game denied connection for %s\n", Sys_NetAdrToString(from));
		static netPrint_t print;
		print.code = SERVER_PRINT_GAMEDENY;
		print.allowReply = reply;
		zxStr::Copynz(print.text, reason, sizeof(print.text));
		byte data[MAX_MESSAGE_SIZE];
		zxBitMsg out;
		out.Init(data, sizeof(data));
		print.Write(out);
		SendOOB(from, out);
		return;
	}

	if (pure && ch.pureState != PURE_DONE) {
		// On a pure server the first accepted request ends here with the list sent and the entry
		// waiting; a later request goes on once pureState is PURE_DONE. If the list is empty there
		// is nothing to wait for and the connection continues.
		if (SendPureServerMessage(from, ch.OS)) {
			ch.pureState = PURE_WAITING;
			return;
		}
	}
	if (pure && request.dataChecksum != serverDataChecksum) {
		PrintOOB(from, SERVER_PRINT_MISC, "#str_04844");
		return;
	}

	common->Printf("challenge from %s connecting with %d ping\n", Sys_NetAdrToString(from), serverTime - ch.pingTime);
	ch.connected = true;

	// The slot is chosen in three steps. A slot in use by the same host with the same client id or
	// port is taken over, which covers a reconnect. Next comes a free or zombie slot last used
	// from that host, then the first free one. Zombies of other hosts are left alone, and the last
	// two steps skip the local player's slot.
	int slot = -1;
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		const netadr_t adr = clients[i].channel.GetRemoteAddress();
		if (clients[i].clientState != SCS_FREE && Sys_CompareNetAdrBase(from, adr) &&
			(request.clientId == clients[i].clientId || from.port == adr.port)) {
			slot = i;
			break;
		}
	}
	for (int i = 0; slot < 0 && i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		if (clients[i].clientState <= SCS_ZOMBIE && i != localClientNum &&
			Sys_CompareNetAdrBase(from, clients[i].channel.GetRemoteAddress())) {
			slot = i;
		}
	}
	for (int i = 0; slot < 0 && i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		if (clients[i].clientState == SCS_FREE && i != localClientNum) {
			slot = i;
		}
	}
	if (slot < 0) {
		PrintOOB(from, SERVER_PRINT_MISC, "#str_04845");
		return;
	}

	serverClient_t &c = clients[slot];
	// The channel and guid are set before InitClient, which puts the rate limits on the channel
	// and hands the guid to the game.
	c.channel.Init(from, serverId);
	c.OS = ch.OS;
	zxStr::Copynz(c.guid, ch.guid, sizeof(c.guid));
	common->Printf("sending connect response to %s\n", Sys_NetAdrToString(from));

	netConnectResponse_t response;
	response.clientNum = slot;
	response.gameInitId = gameInitId;
	response.gameFrame = gameFrame;
	response.gameTime = gameTime;
	response.serverInfo = sessLocal.mapSpawnData.serverInfo;
	byte data[MAX_MESSAGE_SIZE];
	zxBitMsg out;
	out.Init(data, sizeof(data));
	response.Write(out);
	SendOOB(from, out);

	InitClient(slot, request.clientId, request.rate);
	// These follow InitClient, which sets gameInitSequence to -1 and does not touch
	// snapshotSequence.
	c.gameInitSequence = 1;
	c.snapshotSequence = 1;
	// The challenge is used up. Its number no longer admits anyone, and with time 0 the entry is
	// among the first to be reused.
	memset(&ch, 0, sizeof(ch));
}

// [SECTION] Heartbeats and statistics

void zxAsyncServer::MasterHeartbeat(bool force) {
	if (cvarSystem->GetCVarBool("net_LANServer")) {
		if (force) {
			common->Printf("net_LANServer is enabled. Not sending heartbeats\n");
		}
		return;
	}
	if (force) {
		nextHeartbeatTime = 0;
	}
	if (serverTime < nextHeartbeatTime) {
		return;
	}
	// Five minutes in milliseconds: a heartbeat at server time 1000 puts the next at 301000. The
	// time is set before the loop, so it moves on even when no master has an address.
	nextHeartbeatTime = serverTime + 300000;
	for (int i = 0; i < MAX_MASTER_SERVERS; i++) {
		netadr_t adr;
		if (zxAsyncNetwork::GetMasterAddress(i, adr)) {
			common->Printf("Sending heartbeat to %s\n", Sys_NetAdrToString(adr));
			byte data[64];
			zxBitMsg msg;
			msg.Init(data, sizeof(data));
			NetWriteHeartbeat(msg);
			SendOOB(adr, msg);
		}
	}
}

// The sum of one channel rate over the connected slots.
static int SumRates(const serverClient_t *clients, int (zxMsgChannel::*rate)() const) {
	int sum = 0;
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		if (clients[i].clientState >= SCS_CONNECTED) {
			sum += (clients[i].channel.*rate)();
		}
	}
	return sum;
}

int zxAsyncServer::GetOutgoingRate() const {
	return SumRates(clients, &zxMsgChannel::GetOutgoingRate);
}

int zxAsyncServer::GetIncomingRate() const {
	return SumRates(clients, &zxMsgChannel::GetIncomingRate);
}

static bool Connected(const serverClient_t *clients, int clientNum) {
	// The range is tested before the array is touched, so the query methods below accept any
	// number.
	return clientNum >= 0 && clientNum < MAX_ASYNC_SERVER_CLIENTS && clients[clientNum].clientState >= SCS_CONNECTED;
}

int zxAsyncServer::GetClientOutgoingRate(int clientNum) const {
	// -1 means no such connected client, which keeps it apart from a connected one whose rate is
	// 0. The compression queries return 0.0f in that case.
	return Connected(clients, clientNum) ? clients[clientNum].channel.GetOutgoingRate() : -1;
}

int zxAsyncServer::GetClientIncomingRate(int clientNum) const {
	return Connected(clients, clientNum) ? clients[clientNum].channel.GetIncomingRate() : -1;
}

float zxAsyncServer::GetClientOutgoingCompression(int clientNum) const {
	return Connected(clients, clientNum) ? clients[clientNum].channel.GetOutgoingCompression() : 0.0f;
}

float zxAsyncServer::GetClientIncomingCompression(int clientNum) const {
	return Connected(clients, clientNum) ? clients[clientNum].channel.GetIncomingCompression() : 0.0f;
}

bool zxAsyncServer::IsClientInGame(int clientNum) const {
	return clientNum >= 0 && clientNum < MAX_ASYNC_SERVER_CLIENTS && clients[clientNum].clientState == SCS_INGAME;
}

// Counts from SCS_CONNECTED, including the local player. ProcessConnectMessage counts from
// SCS_PUREWAIT instead, so the two numbers can differ while clients wait on the pure check.
int zxAsyncServer::GetNumClients() const {
	int n = 0;
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		n += clients[i].clientState >= SCS_CONNECTED ? 1 : 0;
	}
	return n;
}
