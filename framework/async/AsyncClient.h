#ifndef NORV_FRAMEWORK_ASYNC_ASYNCCLIENT_H
#define NORV_FRAMEWORK_ASYNC_ASYNCCLIENT_H

// The network client: its UDP port, the connection to one server (challenge, connect,
// accept, refusals, disconnect), the connectionless queries that need no connection
// (server information, LAN and internet lists, remote console, the new-version check),
// and once connected the 16 ms frame loop with usercmds, prediction and the server's
// snapshots and reliable messages. Main thread only; the one exception is the download
// job's completed flag, written by the file system's download thread.
//
// What a server sends is outside input: counts and names are bounded where they are read,
// and a bad datagram is printed and dropped.

#include <cstdint>

#include "framework/FileSystem.h"
#include "framework/MsgChannel.h"
#include "framework/async/ServerScan.h"
#include "framework/UsercmdGen.h"
#include "framework/async/NetProtocol.h"
#include "sys/Net.h"
#include "zxlib/BitMsg.h"
#include "zxlib/Dict.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

class zxUserInterface;

const int CLIENT_PORT_SERVER = 27719;
const int CLIENT_NUM_LAN_PORTS = 8;
const int CLIENT_SETUP_CONNECTION_RESEND_TIME = 1000;
const int CLIENT_RCON_ANSWER_TIME = 10000;
const int CLIENT_UPDATE_WAIT_TIME = 2000;
const int CLIENT_GAME_FRAME_MSEC = 16;
const int CLIENT_USERCMD_BACKUP = 256;
const int CLIENT_MAX_PACKET = 16384;
const int CLIENT_MAX_DL_CHECKSUMS = 128;
// Clock step ceiling per update, so a stall moves the client clock by at most this.
const int CLIENT_TIME_CLAMP = 100;

enum clientState_t {
	CS_DISCONNECTED = 0,
	CS_PURERESTART = 1, // the file system restarts with the server's pure list, then we connect again
	CS_CHALLENGING = 2,
	CS_CONNECTING = 3,
	CS_CONNECTED = 4, // accepted, waiting for the first snapshot
	CS_INGAME = 5
};

enum clientUpdateState_t {
	UPDATE_NONE = 0,
	UPDATE_SENT = 1,
	UPDATE_READY = 2,
	UPDATE_DLING = 3,
	UPDATE_DONE = 4
};

struct pakDlEntry_t {
	zxStr url; // empty when no download is offered
	zxStr filename;
	int size = 0;
	int checksum = 0; // the checksum the client asked for
};

class zxAsyncClient {
public:
	zxAsyncClient();
	~zxAsyncClient();
	zxAsyncClient(const zxAsyncClient &) = delete;
	zxAsyncClient &operator=(const zxAsyncClient &) = delete;

	void Shutdown();
	bool InitPort();
	void ClosePort();
	bool IsPortInitialized() const { return clientPort.GetPort() != 0; }

	bool IsActive() const { return active; }
	int GetLocalClientNum() const { return clientNum; }
	int GetPrediction() const;
	int GetTimeSinceLastPacket() const;
	int GetOutgoingRate() const;
	int GetIncomingRate() const;
	float GetOutgoingCompression() const;
	float GetIncomingCompression() const;
	float GetIncomingPacketLoss() const;
	int GetPredictedFrames() const { return lastFrameDelta; }

	void Clear();
	void ClearPendingPackets();
	void DisconnectFromServer();
	void Reconnect();
	void ConnectToServer(const netadr_t adr);
	void ConnectToServer(const char *address);

	void GetServerInfo(const netadr_t adr);
	void GetServerInfo(const char *address);
	void GetLANServers();
	void GetNETServers();
	void ListServers();
	void ClearServers();
	void RemoteConsole(const char *command);

	void RunFrame();
	void SendReliableGameMessage(const zxBitMsg &msg);
	void SendVersionCheck(bool fromMenu = false);
	// 0 started, 1 done, 2 failed.
	void SendVersionDLUpdate(int state);
	void PacifierUpdate();

	// The status GUI's command handler; forwards to the client object.
	static const char *HandleGuiCommand(const char *cmd);

	void ConnectionlessMessage(const netadr_t from, const zxBitMsg &msg);

	// The members stay open: the network layer's tests drive the state machine through them.
	zxServerScan serverList;
	bool active;
	int realTime;
	int clientTime;
	zxPort clientPort;
	int clientId;
	int clientDataChecksum;
	int clientNum;
	clientState_t clientState;
	int clientPrediction;
	int clientPredictTime;
	netadr_t serverAddress;
	int serverId;
	int serverChallenge;
	int serverMessageSequence;
	netadr_t lastRconAddress;
	int lastRconTime;
	zxMsgChannel channel;
	int lastConnectTime;
	int lastEmptyTime;
	int lastPacketTime;
	int lastSnapshotTime;
	int snapshotSequence;
	int snapshotGameFrame;
	int snapshotGameTime;
	int gameInitId;
	int gameFrame;
	int gameTime;
	int gameTimeResidual;
	usercmd_t userCmds[CLIENT_USERCMD_BACKUP][NET_CLIENT_SLOTS];
	// Per column, the rows that may hold a command (a bit per row): a snapshot empties the
	// rest of a relayed client's rows by these instead of walking all 256. Clear and InitGame
	// mark every row.
	uint64_t userCmdRowsInUse[NET_CLIENT_SLOTS][CLIENT_USERCMD_BACKUP / 64];
	void MarkUsercmdRow(int row, int client) {
		userCmdRowsInUse[client][row >> 6] |= uint64_t(1) << (row & 63);
	}
	zxUserInterface *guiNetMenu;
	clientUpdateState_t updateState;
	int updateSentTime;
	zxStr updateMSG;
	zxStr updateURL;
	bool updateDirectDownload;
	zxStr updateFile;
	dlMime_t updateMime;
	zxStr updateFallback;
	bool showUpdateMessage;
	backgroundDownload_t backgroundDownload;
	int dltotal;
	int dlnow;
	int lastFrameDelta;
	int dlRequest;
	int dlChecksums[CLIENT_MAX_DL_CHECKSUMS];
	int dlCount;
	zxList<pakDlEntry_t> dlList;
	int currentDlSize;
	int totalDlSize;

	// The client's clock; a test gives its own (null: Sys_Milliseconds).
	unsigned int (*milliseconds)() = nullptr;
	// The frame's socket wait; a test gives its own (null: the port's GetPacketBlocking).
	bool (*waitForPacket)(zxPort &port, netadr_t &from, void *data, int &size, int maxSize, int timeout) = nullptr;
	int Milliseconds() const;
	// The session's map change; a test gives its own (null: the session's ExecuteMapChange).
	void (*executeMapChange)() = nullptr;
	void ExecuteMapChange();

	// Connection and queries.
	void SetupConnection();
	void ProcessInfoResponseMessage(const netadr_t from, const zxBitMsg &msg);
	void ProcessServersListMessage(const netadr_t from, const zxBitMsg &msg);
	void ProcessVersionMessage(const netadr_t from, const zxBitMsg &msg);
	void ProcessChallengeResponseMessage(const netadr_t from, const zxBitMsg &msg);
	void ProcessConnectResponseMessage(const netadr_t from, const zxBitMsg &msg);
	void ProcessDisconnectMessage(const netadr_t from, const zxBitMsg &msg);
	void ProcessPrintMessage(const netadr_t from, const zxBitMsg &msg);
	const char *HandleGuiCommandInternal(const char *cmd);

	// Frame, usercmds, snapshots and reliable messages.
	int UpdateTime(int clamp);
	void Idle();
	bool CheckTimeout();
	void SendEmptyToServer(bool force = false, bool mapLoad = false);
	void SendPingResponseToServer(int time);
	void SendUsercmdsToServer();
	void SendUserInfoToServer();
	void DuplicateUsercmds(int frame, int time);
	void InitGame(int serverGameInitId, int serverGameFrame, int serverGameTime, const zxDict &serverSI);
	void ProcessMessage(const netadr_t from, zxBitMsg &msg);
	void ProcessUnreliableServerMessage(const zxBitMsg &msg);
	void ProcessReliableServerMessages();

	// Pure checks and downloads.
	bool ValidatePureServerChecksums(const netadr_t from, const zxBitMsg &msg);
	void ProcessPureMessage(const netadr_t from, const zxBitMsg &msg);
	void ProcessReliableMessagePure(const zxBitMsg &msg);
	int GetDownloadRequest(const int checksums[], int count, int gamePakChecksum);
	void ProcessDownloadInfoMessage(const netadr_t from, const zxBitMsg &msg);
	void HandleDownloads();
	void HandleUpdateDownload();
	void StartDownload(zxFile *f, const char *url, int total);
	bool SaveDownloadedArchive(zxFile *temporary, const char *filename);
	// A server's archive name that may become a path below the save folder.
	static bool IsSafeDownloadName(const char *name);
	// An address from a server or master that may reach the platform's URL opener.
	static bool IsSafeOpenURL(const char *url);
	void OpenOutsideURL(const char *url);
};

#endif
