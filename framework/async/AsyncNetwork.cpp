// The network hub: its variables, console commands, master slots and the network tick.

#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"

#include "framework/async/NetProtocol.h"

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/GameInterface.h"
#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "framework/UsercmdGen.h"
#include "renderer/RenderSystem.h"
#include "sound/Sound.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Str.h"

zxAsyncServer zxAsyncNetwork::server;
// Slot i belongs to entry i of masterServerDecl. It holds a pointer to that entry and the address
// looked up for it, which GetMasterAddress fills in on first use.
master_t zxAsyncNetwork::masters[MAX_MASTER_SERVERS];
// The slots above point at entries obtained from this list, so loading it again means filling the
// slots again, as Init does.
zxMasterServerDecl zxAsyncNetwork::masterServerDecl;

zxCVar zxAsyncNetwork::verbose("net_verbose", "0", CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT,
							   "1 = verbose output, 2 = even more verbose output", 0, 2,
							   zxCmdSystem::ArgCompletion_Integer<0, 2>);
zxCVar zxAsyncNetwork::allowCheats("net_allowCheats", "0", CVAR_SYSTEM | CVAR_BOOL | CVAR_NETWORKSYNC,
								   "Allow cheats in network game");
#if defined(NORV_DEDICATED)
// The text-console server it is built as: read-only.
zxCVar zxAsyncNetwork::serverDedicated("net_serverDedicated", "1",
									   CVAR_SERVERINFO | CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT | CVAR_ROM, "");
#else
// SpawnServer_f shuts down OpenGL and the sound hardware for 1 only; with 0 or 2 it expects OpenGL
// to be running and warns if it is not.
zxCVar zxAsyncNetwork::serverDedicated("net_serverDedicated", "0",
									   CVAR_SERVERINFO | CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT,
									   "1 = text console dedicated server, 2 = graphical dedicated server", 0, 2,
									   zxCmdSystem::ArgCompletion_Integer<0, 2>);
#endif
zxCVar zxAsyncNetwork::serverSnapshotDelay("net_serverSnapshotDelay", "50",
										   CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT,
										   "delay between snapshots in milliseconds");
zxCVar zxAsyncNetwork::serverMaxClientRate("net_serverMaxClientRate", "16000",
										   CVAR_SYSTEM | CVAR_INTEGER | CVAR_ARCHIVE | CVAR_NOCHEAT,
										   "maximum rate to a client in bytes/sec");
zxCVar zxAsyncNetwork::clientMaxRate("net_clientMaxRate", "16000",
									 CVAR_SYSTEM | CVAR_INTEGER | CVAR_ARCHIVE | CVAR_NOCHEAT,
									 "maximum rate requested by client from server in bytes/sec");
// The upper limit comes from MAX_USERCMD_RELAY, while the completion range is a literal 1 to 10
// that has to be changed by hand along with it.
zxCVar zxAsyncNetwork::serverMaxUsercmdRelay("net_serverMaxUsercmdRelay", "5",
											 CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT,
											 "maximum number of usercmds from other clients the server relays to a client",
											 1, MAX_USERCMD_RELAY, zxCmdSystem::ArgCompletion_Integer<1, 10>);
zxCVar zxAsyncNetwork::serverZombieTimeout("net_serverZombieTimeout", "5",
										   CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT,
										   "disconnected client timeout in seconds");
zxCVar zxAsyncNetwork::serverClientTimeout("net_serverClientTimeout", "40",
										   CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT, "client time out in seconds");
zxCVar zxAsyncNetwork::clientServerTimeout("net_clientServerTimeout", "40",
										   CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT, "server time out in seconds");
zxCVar zxAsyncNetwork::serverDrawClient("net_serverDrawClient", "-1", CVAR_SYSTEM | CVAR_INTEGER,
										"number of client for which to draw view on server");
zxCVar zxAsyncNetwork::serverRemoteConsolePassword("net_serverRemoteConsolePassword", "",
												   CVAR_SYSTEM | CVAR_NOCHEAT, "remote console password");
zxCVar zxAsyncNetwork::clientPrediction("net_clientPrediction", "16", CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT,
										"additional client side prediction in milliseconds");
zxCVar zxAsyncNetwork::clientMaxPrediction("net_clientMaxPrediction", "1000",
										   CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT,
										   "maximum number of milliseconds a client can predict ahead of server.");
zxCVar zxAsyncNetwork::clientUsercmdBackup("net_clientUsercmdBackup", "5", CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT,
										   "number of usercmds to resend");
zxCVar zxAsyncNetwork::clientRemoteConsoleAddress("net_clientRemoteConsoleAddress", "localhost",
												  CVAR_SYSTEM | CVAR_NOCHEAT, "remote console address");
zxCVar zxAsyncNetwork::clientRemoteConsolePassword("net_clientRemoteConsolePassword", "",
												   CVAR_SYSTEM | CVAR_NOCHEAT, "remote console password");
zxCVar zxAsyncNetwork::LANServer("net_LANServer", "0", CVAR_SYSTEM | CVAR_BOOL | CVAR_NOCHEAT,
								 "config LAN games only - affects clients and servers");
zxCVar zxAsyncNetwork::serverReloadEngine("net_serverReloadEngine", "0", CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT,
										  "perform a full reload on next map restart (including flushing referenced "
										  "pak files) - decreased if > 0");
zxCVar zxAsyncNetwork::serverAllowServerMod("net_serverAllowServerMod", "0", CVAR_SYSTEM | CVAR_BOOL | CVAR_NOCHEAT,
											"allow server-side mods");
zxCVar zxAsyncNetwork::idleServer("si_idleServer", "0", CVAR_SYSTEM | CVAR_BOOL | CVAR_SERVERINFO | CVAR_INIT,
								  "game clients are idle");
// ValidatePureServerChecksums reads the 0 case and ends the connection with a list of what is
// missing. ProcessDownloadInfoMessage tells 1 from 2, and under either value it still asks about
// game code and about incomplete offers.
zxCVar zxAsyncNetwork::clientDownload("net_clientDownload", "1", CVAR_SYSTEM | CVAR_INTEGER | CVAR_ARCHIVE,
									  "client pk4 downloads policy: 0 - never, 1 - ask, 2 - always (will still "
									  "prompt for binary code)");

// These are references to the class members, not copies, so a change through either name is seen
// through both.
zxCVar &net_serverDedicated = zxAsyncNetwork::serverDedicated;
zxCVar &net_serverAllowServerMod = zxAsyncNetwork::serverAllowServerMod;

// [SECTION] Console commands

// A code-side set: the multiplayer refusal of console sets is not for the engine's own.
static void AsyncInputOff() {
	// The lookup may find no such variable, in which case there is nothing to switch off. Both
	// starting a server and connecting to one go through here.
	if (zxCVar *v = cvarSystem->Find("com_asyncInput")) {
		v->SetBool(false);
	}
}

static void SpawnServer_f(const zxCmdArgs &args) {
	// Argc counts the command name too, so a value above 1 means a map was given. Without one,
	// si_map keeps its present value.
	if (args.Argc() > 1) {
		cvarSystem->SetCVarString("si_map", args.Argv(1));
	}
	// A network server cannot keep the single-player type, so "singleplayer" in any letter case
	// becomes "deathmatch". Other types stay as they are.
	if (zxStr::Icmp(cvarSystem->GetCVarString("si_gameType"), "singleplayer") == 0) {
		cvarSystem->SetCVarString("si_gameType", "deathmatch");
	}
	AsyncInputOff();
	const int dedicated = net_serverDedicated.GetInteger();
	// A text-console server needs neither picture nor sound. The console window is shown before
	// OpenGL goes down, and the sound is muted before its hardware is released. The pointer tests
	// allow for a program that has no renderer or sound system.
	if (dedicated == 1) {
		if (renderSystem && renderSystem->IsOpenGLRunning()) {
			Sys_ShowConsole(1, false);
			renderSystem->ShutdownOpenGL();
		}
		if (soundSystem) {
			soundSystem->SetMute(true);
			soundSystem->ShutdownHW();
		}
	} else if ((dedicated == 0 || dedicated == 2) && !(renderSystem && renderSystem->IsOpenGLRunning())) {
		common->Warning("OpenGL is not running, net_serverDedicated == %d", dedicated);
	}
	// A server that is already running is not spawned a second time; it restarts its map, which
	// picks up the settings made above.
	if (!zxAsyncNetwork::server.IsActive()) {
		zxAsyncNetwork::server.Spawn();
	} else {
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "serverMapRestart\n");
	}
}

static void NextMap_f(const zxCmdArgs &args) {
	zxAsyncNetwork::server.ExecuteMapChange();
}

static void Connect_f(const zxCmdArgs &args) {
	// The same process does not act as server and as client of another server, so a running server
	// has to be stopped first.
	if (zxAsyncNetwork::server.IsActive()) {
		common->Printf("already running a server\n");
		return;
	}
	// The command name and exactly one address make 2; an address typed with a space in it is
	// counted as two arguments and gives the usage line.
	if (args.Argc() != 2) {
		common->Printf("USAGE: connect <serverName>\n");
		return;
	}
	AsyncInputOff();
	zxAsyncNetwork::client.ConnectToServer(args.Argv(1));
}

static void Reconnect_f(const zxCmdArgs &args) {
	zxAsyncNetwork::client.Reconnect();
}

static void GetServerInfo_f(const zxCmdArgs &args) {
	zxAsyncNetwork::client.GetServerInfo(args.Argv(1));
}

static void GetLANServers_f(const zxCmdArgs &args) {
	zxAsyncNetwork::client.GetLANServers();
}

static void ListServers_f(const zxCmdArgs &args) {
	zxAsyncNetwork::client.ListServers();
}

static void RemoteConsole_f(const zxCmdArgs &args) {
	// The whole argument text is passed on, not just the first word, so a remote command can carry
	// arguments of its own.
	zxAsyncNetwork::client.RemoteConsole(args.Args());
}

static void Heartbeat_f(const zxCmdArgs &args) {
	if (!zxAsyncNetwork::server.IsActive()) {
		common->Printf("server is not running\n");
		return;
	}
	zxAsyncNetwork::server.MasterHeartbeat(true);
}

static void Kick_f(const zxCmdArgs &args) {
	if (!zxAsyncNetwork::server.IsActive()) {
		common->Printf("server is not running\n");
		return;
	}
	const zxStr number = args.Argv(1);
	// The test for digits comes before atoi, which returns 0 for text: "kick bob" would otherwise
	// mean client 0.
	if (args.Argc() < 2 || !number.IsNumeric()) {
		common->Printf("usage: kick <client number>\n");
		return;
	}
	const int clientNum = atoi(number.c_str());
	// The host plays in a slot of its own server, and dropping that slot is refused.
	if (clientNum == zxAsyncNetwork::server.GetLocalClientNum()) {
		common->Printf("can't kick the host\n");
		return;
	}
	// The slot number comes from the console line: only the table's slots are dropped.
	if (clientNum < 0 || clientNum >= MAX_ASYNC_SERVER_CLIENTS) {
		common->Printf("usage: kick <client number>\n");
		return;
	}
	// The reason is passed as a language key, not as finished text.
	zxAsyncNetwork::server.DropClient(clientNum, "#str_07134");
}

static void CheckNewVersion_f(const zxCmdArgs &args) {
	zxAsyncNetwork::client.SendVersionCheck(false);
}

static void UpdateUI_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Warning("zxAsyncNetwork::UpdateUI_f: wrong arguments\n");
		return;
	}
	if (!zxAsyncNetwork::server.IsActive()) {
		common->Warning("zxAsyncNetwork::UpdateUI_f: server is not active\n");
		return;
	}
	// Argc was checked to be 2, so the argument text is just the one client number.
	zxAsyncNetwork::server.UpdateUI(atoi(args.Args()));
}

// [SECTION] Start, stop and the tick

void zxAsyncNetwork::Init() {
	// A list that cannot be loaded gives a warning only; start-up goes on, and the slots without
	// an entry make GetMasterAddress return false.
	if (!masterServerDecl.LoadFile(MASTER_SERVER_FILE, false)) {
		common->Warning("Failed to load master servers list\n");
	}
	// Resetting the slots also forgets earlier lookups, so addresses are resolved anew after each
	// Init.
	for (int i = 0; i < MAX_MASTER_SERVERS; i++) {
		masters[i] = master_t();
	}
	// Entries beyond MAX_MASTER_SERVERS are left out, as there is no slot to hold them.
	for (int i = 0; i < masterServerDecl.GetServerCount() && i < MAX_MASTER_SERVERS; i++) {
		zxMasterServer *entry = masterServerDecl.GetServerByIndex(i);
		common->Printf("Master %d: %s (%s:%s)\n", i, entry->GetName().c_str(), entry->GetAddress().c_str(),
					   entry->GetPorts().c_str());
		masters[i].masterServer = entry;
	}

	// A short local name for the flag shared by all the commands below.
	const int S = CMD_FL_SYSTEM;
	cmdSystem->AddCommand("spawnServer", SpawnServer_f, S, "spawns a server", zxCmdSystem::ArgCompletion_MapName);
	cmdSystem->AddCommand("nextMap", NextMap_f, S, "loads the next map on the server");
	cmdSystem->AddCommand("connect", Connect_f, S, "connects to a server");
	cmdSystem->AddCommand("reconnect", Reconnect_f, S, "reconnect to the last server we tried to connect to");
	cmdSystem->AddCommand("serverInfo", GetServerInfo_f, S, "shows server info");
	cmdSystem->AddCommand("LANScan", GetLANServers_f, S, "scans LAN for servers");
	cmdSystem->AddCommand("listServers", ListServers_f, S, "lists scanned servers");
	cmdSystem->AddCommand("rcon", RemoteConsole_f, S, "sends remote console command to server");
	cmdSystem->AddCommand("heartbeat", Heartbeat_f, S, "send a heartbeat to the the master servers");
	cmdSystem->AddCommand("kick", Kick_f, S, "kick a client by connection number");
	cmdSystem->AddCommand("checkNewVersion", CheckNewVersion_f, S, "check if a new version of the game is available");
	cmdSystem->AddCommand("updateUI", UpdateUI_f, S, "internal - cause a sync down of game-modified userinfo");
}

void zxAsyncNetwork::Shutdown() {
	// The client is taken down before the server, each closing its port after it has disconnected
	// or been killed. The master list goes last, since the slots refer to its entries.
	client.serverList.Shutdown();
	client.DisconnectFromServer();
	client.ClearServers();
	client.ClosePort();
	server.Kill();
	server.ClosePort();
	masterServerDecl.Clear();
}

void zxAsyncNetwork::GetNETServers() {
	client.GetNETServers();
}

bool zxAsyncNetwork::IsActive() {
	// True for either role, so a caller cannot tell from this alone whether the program is hosting
	// or has joined a game.
	return server.IsActive() || client.IsActive();
}

void zxAsyncNetwork::RunFrame() {
	// While the console is open, typed keys must not become player movement. The state is set
	// before the client runs, so it applies to this same frame. Either pointer may be null, and
	// the step is then skipped.
	if (usercmdGen && console) {
		usercmdGen->InhibitUsercmd(INHIBIT_ASYNC, console->Active());
	}
	client.RunFrame();
	server.RunFrame();
}

// Looks up the address of a master on first use and hands out the stored result after that. An
// index out of range, or a slot with no entry or an empty address, returns false and leaves adr
// untouched.
bool zxAsyncNetwork::GetMasterAddress(int index, netadr_t &adr) {
	if (index < 0 || index >= MAX_MASTER_SERVERS) {
		return false;
	}
	master_t &slot = masters[index];
	if (!slot.masterServer || !slot.masterServer->GetAddress().Length()) {
		return false;
	}
	if (!slot.resolved) {
		const zxStr text = slot.masterServer->GetAddress();
		// The mark is set before the lookup, so a slot is looked up once between two calls of
		// Init, whatever the outcome. A name lookup can hold up the program, which is why it is
		// not repeated on each call.
		slot.resolved = true;
		if (!Sys_StringToNetAdr(text.c_str(), &slot.address, true)) {
			common->Printf("Failed to resolve master %d: %s\n", index, text.c_str());
			slot.address = netadr_t();
			return false;
		}
		// A port written in the address itself wins. Otherwise the entry's own port text is used,
		// and the default if that is empty. atoi stops at the first character that is not a digit,
		// so "5000,5001" gives 5000.
		if (slot.address.port == 0) {
			const zxStr port = slot.masterServer->GetPorts();
			slot.address.port = static_cast<unsigned short>(atoi(port.Length() ? port.c_str() : MASTER_SERVER_DEFAULT_PORT));
		}
	}
	adr = slot.address;
	return true;
}

netadr_t zxAsyncNetwork::GetMasterAddress() {
	netadr_t ignored;
	// Called for its effect of filling slot 0; the result is dropped, and the slot's address is
	// returned whether or not the lookup worked. Callers that need to know use the other overload.
	GetMasterAddress(0, ignored);
	return masters[0].address;
}

void zxAsyncNetwork::ExecuteSessionCommand(const char *sessCmd) {
	if (!sessCmd || !sessCmd[0]) {
		return;
	}
	// The only command acted on here, in any letter case; other text is ignored without a message.
	// Session and game are tested because the start menu is made by the game and shown by the
	// session, so both must exist.
	if (zxStr::Icmp(sessCmd, "game_startmenu") == 0 && session && game) {
		session->SetGUI(game->StartMenu(), nullptr);
	}
}
