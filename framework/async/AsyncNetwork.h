#ifndef NORV_FRAMEWORK_ASYNC_ASYNCNETWORK_H
#define NORV_FRAMEWORK_ASYNC_ASYNCNETWORK_H

// The front of the network layer: the one server and the one client of the process, the
// networking variables and console commands, the resolved master servers, the player
// command coding and the per-frame network tick. Static members only; everything runs on
// the main thread.

#include "framework/CVarSystem.h"
#include "framework/async/AsyncServer.h"
#include "framework/async/MasterServer.h"
#include "framework/async/NetUsercmd.h"
#include "sys/Net.h"

// The network client (framework/async/AsyncClient.h).
class zxAsyncClient;

const int MAX_MASTER_SERVERS = 5;
const char *const MASTER_SERVER_FILE = "masterservers.lst";
const char *const MASTER_SERVER_DEFAULT_PORT = "27650";

struct master_t {
	zxMasterServer *masterServer = nullptr;
	netadr_t address = {};
	bool resolved = false;
};

class zxAsyncNetwork {
public:
	static const int MAX_ASYNC_CLIENTS = MAX_ASYNC_SERVER_CLIENTS;

	zxAsyncNetwork() {}

	// Loads the master list, fills the master slots and registers the commands.
	static void Init();
	static void Shutdown();
	static bool IsActive();
	static void RunFrame();

	static void WriteUserCmdDelta(zxBitMsg &msg, const usercmd_t &cmd, const usercmd_t *base) {
		::WriteUserCmdDelta(msg, cmd, base);
	}
	static void ReadUserCmdDelta(const zxBitMsg &msg, usercmd_t &cmd, const usercmd_t *base) {
		::ReadUserCmdDelta(msg, cmd, base);
	}
	static bool DuplicateUsercmd(const usercmd_t &previousUserCmd, usercmd_t &currentUserCmd, int frame, int time) {
		return ::DuplicateUsercmd(previousUserCmd, currentUserCmd, frame, time);
	}
	static bool UsercmdInputChanged(const usercmd_t &previousUserCmd, const usercmd_t &currentUserCmd) {
		return ::UsercmdInputChanged(previousUserCmd, currentUserCmd);
	}

	// False when slot index has no entry or no address text. Each slot is resolved once
	// per run: a failed look-up is reported once and later answers true with the zero
	// address, to which the port refuses to send.
	static bool GetMasterAddress(int index, netadr_t &adr);
	static netadr_t GetMasterAddress();
	static void GetNETServers();
	// "game_startmenu" shows the game's start menu; anything else is ignored.
	static void ExecuteSessionCommand(const char *sessCmd);

	static zxAsyncServer server;
	static zxAsyncClient client;

	static zxCVar verbose;
	static zxCVar allowCheats;
	static zxCVar serverDedicated;
	static zxCVar serverSnapshotDelay;
	static zxCVar serverMaxClientRate;
	static zxCVar clientMaxRate;
	static zxCVar serverMaxUsercmdRelay;
	static zxCVar serverZombieTimeout;
	static zxCVar serverClientTimeout;
	static zxCVar clientServerTimeout;
	static zxCVar serverDrawClient;
	static zxCVar serverRemoteConsolePassword;
	static zxCVar clientPrediction;
	static zxCVar clientMaxPrediction;
	static zxCVar clientUsercmdBackup;
	static zxCVar clientRemoteConsoleAddress;
	static zxCVar clientRemoteConsolePassword;
	static zxCVar LANServer;
	static zxCVar serverReloadEngine;
	static zxCVar serverAllowServerMod;
	static zxCVar idleServer;
	static zxCVar clientDownload;

	static master_t masters[MAX_MASTER_SERVERS];
	static zxMasterServerDecl masterServerDecl;
};

// The names the rest of the engine has long used for two of the variables.
extern zxCVar &net_serverDedicated;
extern zxCVar &net_serverAllowServerMod;

#endif
