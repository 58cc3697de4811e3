#ifndef NORV_FRAMEWORK_ASYNC_ASYNCSERVER_H
#define NORV_FRAMEWORK_ASYNC_ASYNCSERVER_H

// The network server: its UDP port, the table of pending challenges, 32 client slots with
// their channels, starting and stopping a game and admitting clients through "challenge"
// and "connect", and the running frame: 16 ms game frames, the clients' user commands,
// snapshots paced by each channel's rate and the reliable messages that keep clients in step.
//
// Nothing a peer sends may end the process: on the dedicated server every Error is fatal,
// so a bad datagram is answered with a "print" or dropped, never raised.

#include "framework/MsgChannel.h"
#include "framework/UsercmdGen.h"
#include "sys/Net.h"
#include "zxlib/BitMsg.h"
#include "zxlib/Str.h"

class zxDict;

const int MAX_ASYNC_SERVER_CLIENTS = 32;
const int MAX_CHALLENGES = 1024;
const int MAX_USERCMD_BACKUP = 256;
// A client that connected less than this long ago is not let in again.
const int MIN_RECONNECT_TIME = 2000;
const int PORT_SERVER = 27719;
const int NUM_SERVER_PORTS = 4;
// The guid a server keeps: 11 characters and the terminator.
const int SERVER_GUID_SIZE = 12;
// Samples of the summed outgoing rate kept for the average.
const int STATS_SAMPLES = 60;
// A client whose input did not change for longer than this is idle.
const int IDLE_CLIENT_TIME = 30000;

enum serverClientState_t {
	SCS_FREE = 0,     // unused
	SCS_ZOMBIE = 1,   // dropped; keeps sending until the disconnect is through
	SCS_PUREWAIT = 2, // connected, waiting for the client's pure list
	SCS_CONNECTED = 3,
	SCS_INGAME = 4
};

enum challengePureState_t {
	PURE_READY = 0,
	PURE_WAITING = 1, // waiting for "pureClient"
	PURE_DONE = 2
};

struct challenge_t {
	netadr_t address;
	int clientId;
	int challenge;
	int time; // serverTime when taken; the oldest is reused first
	int pingTime;
	bool connected;
	challengePureState_t pureState;
	char guid[SERVER_GUID_SIZE];
	int OS;
};

struct serverClient_t {
	int OS;
	int clientId;
	serverClientState_t clientState;
	int clientPrediction;
	int clientAheadTime;
	int clientRate;
	int clientPing;
	int gameInitSequence;
	int gameFrame;
	int gameTime;
	zxMsgChannel channel;
	int lastConnectTime;
	int lastEmptyTime;
	int lastPingTime;
	int lastSnapshotTime;
	int lastPacketTime;
	int lastInputTime;
	int snapshotSequence;
	int acknowledgeSnapshotSequence;
	int numDuplicatedUsercmds;
	char guid[SERVER_GUID_SIZE];
};

class zxAsyncServer {
public:
	zxAsyncServer();
	~zxAsyncServer();
	zxAsyncServer(const zxAsyncServer &) = delete;
	zxAsyncServer &operator=(const zxAsyncServer &) = delete;

	bool InitPort();
	void ClosePort();
	int GetPort() const { return serverPort.GetPort(); }
	netadr_t GetBoundAdr() const { return serverPort.GetAdr(); }
	bool IsActive() const { return active; }
	int GetLocalClientNum() const { return localClientNum; }

	void Spawn();
	void Kill();
	void ExecuteMapChange();

	void InitClient(int clientNum, int clientId, int clientRate);
	void ClearClient(int clientNum);
	void InitLocalClient(int clientNum);
	void BeginLocalClient();
	void DropClient(int clientNum, const char *reason);

	void RunFrame();
	// Connectionless datagrams only: while no game runs and during a long load.
	void ProcessConnectionLessMessages();
	// One datagram on the server port; true when a remote-console command was run.
	bool ProcessMessage(const netadr_t from, zxBitMsg &msg);
	void ProcessReliableClientMessages(int clientNum);
	void ProcessUnreliableClientMessage(int clientNum, const zxBitMsg &msg);
	void LocalClientInput();
	void DuplicateUsercmds(int frame, int time);
	void CheckClientTimeouts();
	bool SendSnapshotToClient(int clientNum);
	bool SendPingToClient(int clientNum);
	void SendGameInitToClient(int clientNum);
	void SendEnterGameToClient(int clientNum);
	void SendApplySnapshotToClient(int clientNum, int sequence);
	void SendUserInfoBroadcast(int userInfoNum, const zxDict &info, bool sendToAll = false);
	void SendUserInfoToClient(int clientNum, int userInfoNum, const zxDict &info);
	void SendSyncedCvarsBroadcast(const zxDict &cvars);
	void SendSyncedCvarsToClient(int clientNum, const zxDict &cvars);
	void SendPrintBroadcast(const char *text);
	void SendPrintToClient(int clientNum, const char *text);
	bool ConnectionlessMessage(const netadr_t from, const zxBitMsg &msg);
	void PrintOOB(const netadr_t to, int opcode, const char *text);
	void ProcessChallengeMessage(const netadr_t from, const zxBitMsg &msg);
	int ValidateChallenge(const netadr_t from, int challenge, int clientId);
	void ProcessConnectMessage(const netadr_t from, const zxBitMsg &msg);
	void SendReliableMessage(int clientNum, const zxBitMsg &msg);
	bool SendPureServerMessage(const netadr_t to, int OS);
	bool SendReliablePureToClient(int clientNum);
	// Forced only when fragments or a disconnect must still leave.
	bool SendEmptyToClient(int clientNum, bool force = false);
	// Elapsed milliseconds since the last update, at most clamp.
	int UpdateTime(int clamp);

	// [SECTION] Connectionless services (AsyncServerServices.cpp)
	// Tests and fuzz targets put a slot or a challenge into the state they examine.
	serverClient_t &ClientForTest(int i) { return clients[i]; }
	void SetChallengePureStateForTest(int i, challengePureState_t state) { challenges[i].pureState = state; }
	// A server made active by a test, without a spawn, has no local client.
	void ForgetLocalClientForTest() { localClientNum = -1; }
	int GameInitId() const { return gameInitId; }
	// The declaration checksum a connecting client must bring (set at the game's start).
	int DataChecksum() const { return serverDataChecksum; }
	void ProcessGetInfoMessage(const netadr_t from, const zxBitMsg &msg);
	void PrintLocalServerInfo();
	void ProcessRemoteConsoleMessage(const netadr_t from, const zxBitMsg &msg);
	// One piece of the remote console's output to the address that asked.
	void RemoteConsoleOutput(const char *text);
	// To the master servers, at most every 300000 ms unless forced.
	void MasterHeartbeat(bool force = false);
	void ProcessPureMessage(const netadr_t from, const zxBitMsg &msg);
	void ProcessReliablePure(int clientNum, const zxBitMsg &msg);
	// clientNum names the client when from is null; the reason of a failure goes to reply.
	bool VerifyChecksumMessage(int clientNum, const netadr_t *from, const zxBitMsg &msg, zxStr &reply, int OS);
	void ProcessDownloadRequestMessage(const netadr_t from, const zxBitMsg &msg);
	// The game's user information of the slot, broadcast to every client.
	void UpdateUI(int clientNum);

	// Keeps the traffic alive during a long load.
	void PacifierUpdate();

	// Statistics; the "not connected" answers for slots below SCS_CONNECTED.
	int GetGameTimeResidual() const { return gameTimeResidual; }
	int GetOutgoingRate() const;
	int GetIncomingRate() const;
	int GetClientOutgoingRate(int clientNum) const;
	int GetClientIncomingRate(int clientNum) const;
	float GetClientOutgoingCompression(int clientNum) const;
	float GetClientIncomingCompression(int clientNum) const;
	bool IsClientInGame(int clientNum) const;
	int GetClientPing(int clientNum) const;
	int GetClientPrediction(int clientNum) const;
	int GetClientTimeSinceLastPacket(int clientNum) const;
	int GetClientTimeSinceLastInput(int clientNum) const;
	float GetClientIncomingPacketLoss(int clientNum) const;
	void UpdateAsyncStatsAvg();
	// "avrg out: ..." over the last 60 samples of the summed outgoing rate.
	void GetAsyncStatsAvgMsg(zxStr &msg) const;
	int GetNumClients() const;
	int GetNumIdleClients() const;

	// A slot number 0..31 sends to that slot when in game; any other number to every slot in game.
	void SendReliableGameMessage(int clientNum, const zxBitMsg &msg);
	void SendReliableGameMessageExcluding(int clientNum, const zxBitMsg &msg);
	// The local client's reliable message goes straight to the game module.
	void LocalClientSendReliableMessage(const zxBitMsg &msg);

	// The server's clock; a test gives its own (null: Sys_Milliseconds).
	unsigned int (*milliseconds)() = nullptr;
	// The frame's socket wait; a test gives its own (null: the port's GetPacketBlocking).
	bool (*waitForPacket)(zxPort &port, netadr_t &from, void *data, int &size, int maxSize, int timeout) = nullptr;
	// The random source of the challenges; a test gives its own (null: the system's).
	unsigned int (*random)() = nullptr;

	// Read by the tests and the composition roots.
	const challenge_t &Challenge(int i) const { return challenges[i]; }
	const serverClient_t &Client(int i) const { return clients[i]; }
	const usercmd_t &UserCmd(int frame, int clientNum) const { return userCmds[frame & (MAX_USERCMD_BACKUP - 1)][clientNum]; }
	int GameFrame() const { return gameFrame; }
	int GameTime() const { return gameTime; }
	// Puts the clock near its limit for a test.
	void SetServerTimeForTest(int time) { serverTime = time; }
	int ServerTime() const { return serverTime; }

	bool active;

private:
	int realTime;
	int serverTime;
	zxPort serverPort;
	int serverId;
	int serverDataChecksum;
	int localClientNum;
	challenge_t challenges[MAX_CHALLENGES];
	serverClient_t clients[MAX_ASYNC_SERVER_CLIENTS];
	usercmd_t userCmds[MAX_USERCMD_BACKUP][MAX_ASYNC_SERVER_CLIENTS];
	int gameInitId;
	int gameFrame;
	int gameTime;
	int gameTimeResidual;
	netadr_t rconAddress;
	// The last information answer per address, and the remote console's failed passwords
	// per address: neither a spoofed flood nor a password guesser gets an answer each time.
	struct addressRecord_t {
		netadr_t address;
		unsigned int time;
		int count;
	};
	static const int ADDRESS_RECORDS = 64;
	addressRecord_t infoReplies[ADDRESS_RECORDS];
	addressRecord_t rconFailures[ADDRESS_RECORDS];
	int nextHeartbeatTime;
	int nextAsyncStatsTime;
	bool serverReloadingEngine;
	bool noRconOutput;
	int stats_outrate[STATS_SAMPLES];
	int stats_current;
	int stats_average_sum;
	int stats_max;
	int stats_max_index;

	unsigned int Now() const;
	unsigned int NextRandom() const;
	bool IsPure() const;
	addressRecord_t &AddressRecord(addressRecord_t *records, const netadr_t from);
	bool InfoReplyAllowed(const netadr_t from);
	bool RconLockedOut(const netadr_t from);
	void RconFailed(const netadr_t from);
	void ClearChallenges();
	void ClearUserCmds();
	// One datagram of MAX_MESSAGE_SIZE bytes' room, size of them received.
	void DispatchDatagram(const netadr_t from, byte *data, int size);
	// Sends whatever the message holds to the address, unless it overflowed.
	void SendOOB(const netadr_t to, const zxBitMsg &msg);
	// The slot's game message, or to every slot in game but the excluded one.
	void SendReliableToInGame(int only, int excluded, const zxBitMsg &msg);
	// The user command batch of CLIENT_UNRELIABLE_MESSAGE_USERCMD.
	void ReadUserCmds(int clientNum, const zxBitMsg &msg);
	bool WaitForPacket(netadr_t &from, void *data, int &size, int maxSize, int timeout);
	void PrintAsyncStats();
	void UpdateIdleState();
};

// The console's redirect target during a remote-console command: sends the text to the
// address that asked.
void RConRedirect(const char *text);

#endif
