// The network client's connection and its queries to servers and master servers.

#include "framework/async/AsyncClient.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/Session.h"
#include "framework/SessionLocal.h"
#include "framework/async/AsyncNetwork.h"
#include "gui/UserInterface.h"
#include "sys/Sys.h"
#include "zxlib/LangDict.h"
#include "zxlib/Str.h"

// Takes a player from a server address to a running network game, and sends the queries about
// servers, versions and remote consoles. ConnectToServer resets the state and enters
// CS_CHALLENGING; SetupConnection then repeats the request that fits the current state. Replies
// come in through ConnectionlessMessage, which sorts them by sender and command name, and its
// handlers move clientState on to CS_CONNECTING and CS_CONNECTED. The queries share clientPort
// with the connection, so InitPort has to succeed before a send can get an answer. Clear wipes
// what belongs to one connection but keeps serverAddress, which is what lets Reconnect work.
zxAsyncClient zxAsyncNetwork::client;

namespace {

const char *const NET_MENU_GUI = "guis/netmenu.gui";
// Longest game folder name a server may switch us to.
const int MAX_GAME_FOLDER = 64;

// Without a language dictionary the key itself comes back, so the result can be shown as it is.
// Callers also pass it to va as the format: a key such as "#str_06749" has no placeholder, so the
// argument is then left out of the text.
const char *LangString(const char *key) {
	const zxLangDict *lang = common->GetLanguageDict();
	return lang != nullptr ? lang->GetString(key) : key;
}

// The server's folder names reload the engine with other game code: only a bare folder
// name beside ours, never a path, may do that.
bool IsBareGameFolder(const char *name) {
	// An empty name passes, since neither the length test nor the loop rejects it, and a name of
	// exactly 64 characters is still accepted. "my_mod-1.2" passes, "mods/x" fails on the slash
	// and "a..b" fails on the double dot.
	const size_t length = strlen(name);
	if (length > static_cast<size_t>(MAX_GAME_FOLDER) || strstr(name, "..") != nullptr) {
		return false;
	}
	for (size_t i = 0; i < length; i++) {
		const unsigned char c = static_cast<unsigned char>(name[i]);
		if (!isalnum(c) && c != '_' && c != '-' && c != '.') {
			return false;
		}
	}
	return true;
}

// Works for a message type that has a Write into a zxBitMsg. The packet is built on the stack and
// sent once with no retry, so a caller that needs an answer has to send again itself, as
// SetupConnection does.
template <class Message>
void SendConnectionless(zxPort &port, const netadr_t &to, const Message &message) {
	byte data[CLIENT_MAX_PACKET];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	message.Write(msg);
	port.SendPacket(to, msg.GetData(), msg.GetSize());
}

} // namespace

// The members set here by hand are those that Clear leaves alone. Clear also runs on each connect,
// and the update check and the last remote console address have to outlive that. A new member
// belongs in Clear only if a new connection should reset it.
zxAsyncClient::zxAsyncClient() {
	serverAddress = {};
	lastRconAddress = {};
	dlList.SetGranularity(16);
	guiNetMenu = nullptr;
	updateState = UPDATE_NONE;
	updateSentTime = 0;
	updateDirectDownload = false;
	updateMime = DL_FILE_EXEC;
	dltotal = 0;
	dlnow = 0;
	Clear();
}

zxAsyncClient::~zxAsyncClient() {
	dlList.Clear();
	ClosePort();
}

// Uses the replacement clock when one has been set and the system clock otherwise.
// ExecuteMapChange has the same kind of hook for the map load.
int zxAsyncClient::Milliseconds() const {
	return static_cast<int>(milliseconds ? milliseconds() : Sys_Milliseconds());
}

void zxAsyncClient::ExecuteMapChange() {
	if (executeMapChange) {
		executeMapChange();
	} else {
		sessLocal.ExecuteMapChange(false);
	}
}

void zxAsyncClient::Clear() {
	active = false;
	realTime = 0;
	clientTime = 0;
	clientId = 0;
	clientDataChecksum = 0;
	clientNum = 0;
	clientState = CS_DISCONNECTED;
	clientPrediction = 0;
	clientPredictTime = 0;
	serverId = 0;
	serverChallenge = 0;
	serverMessageSequence = 0;
	// The times start far in the past, not at 0, so that an interval measured from them counts as
	// over. With clientTime 0, SetupConnection sees 0 - (-9999) = 9999 ms since the last send and
	// sends its first request at once, provided the resend time is no longer than that.
	lastConnectTime = -9999;
	lastEmptyTime = -9999;
	lastPacketTime = -9999;
	lastSnapshotTime = -9999;
	snapshotGameFrame = 0;
	snapshotGameTime = 0;
	snapshotSequence = 0;
	gameInitId = -1;
	gameFrame = 0;
	gameTimeResidual = 0;
	gameTime = 0;
	memset(static_cast<void *>(userCmds), 0, sizeof(userCmds));
	memset(userCmdRowsInUse, 0xff, sizeof(userCmdRowsInUse));
	// Marked as completed so that a fresh connection starts with no background download pending.
	backgroundDownload.completed = true;
	lastRconTime = 0;
	showUpdateMessage = false;
	lastFrameDelta = 0;
	dlRequest = -1;
	dlCount = -1;
	memset(dlChecksums, 0, sizeof(dlChecksums));
	currentDlSize = 0;
	totalDlSize = 0;
}

void zxAsyncClient::Shutdown() {
	guiNetMenu = nullptr;
	updateMSG.Clear();
	updateURL.Clear();
	updateFile.Clear();
	updateFallback.Clear();
	backgroundDownload.url.url.Clear();
	dlList.Clear();
	// The listed servers' dictionaries live in the shared string pool, which goes down
	// before this object's destructor runs.
	serverList.Clear();
}

// Can be called before each send: an open port is kept and only the menu is looked up again. The
// menu pointer may end up null, for example with no uiManager, and that is not a failure, so users
// of guiNetMenu test it first. The result is false only when the port can't be opened.
bool zxAsyncClient::InitPort() {
	if (!IsPortInitialized()) {
		if (!clientPort.InitForPort(-1)) {
			common->Printf("Couldn't open client network port.\n");
			return false;
		}
	}
	guiNetMenu = uiManager != nullptr ? uiManager->FindGui(NET_MENU_GUI, true, false, true) : nullptr;
	return true;
}

void zxAsyncClient::ClosePort() {
	clientPort.Close();
}

// Reads and drops packets until the port is empty. The loop needs no body because GetPacket itself
// takes the packet off the port.
void zxAsyncClient::ClearPendingPackets() {
	byte data[CLIENT_MAX_PACKET];
	netadr_t from;
	int size;
	while (clientPort.GetPacket(from, data, size, sizeof(data))) {
	}
}

// The address is taken by value, so Reconnect can pass serverAddress itself. The running session
// is stopped before anything is checked, so it is gone even when the port can't be opened or the
// engine is a dedicated server.
void zxAsyncClient::ConnectToServer(const netadr_t adr) {
	session->Stop();
	if (!InitPort()) {
		return;
	}
	if (cvarSystem->GetCVarBool("net_serverDedicated")) {
		common->Printf("Can't connect to a server as dedicated\n");
		return;
	}
	// Packets still queued from an earlier connection would otherwise reach the handlers after the
	// state has changed to CS_CHALLENGING.
	ClearPendingPackets();
	serverAddress = adr;
	// Has to come before the assignments below: Clear sets clientId to 0, clientState to
	// CS_DISCONNECTED and active to false.
	Clear();
	// Keeps the low 15 bits of the clock, giving an id from 0 to 32767. At 100000 ms the id is
	// 100000 - 3 * 32768 = 1696.
	clientId = Milliseconds() & 0x7FFF;
	clientDataChecksum = declManager->GetChecksum();
	clientState = CS_CHALLENGING;
	active = true;
	guiNetMenu = uiManager != nullptr ? uiManager->FindGui(NET_MENU_GUI, true, false, true) : nullptr;
	if (guiNetMenu != nullptr) {
		guiNetMenu->SetStateString("status", va(LangString("#str_06749"), Sys_NetAdrToString(adr)));
	}
	session->SetGUI(guiNetMenu, HandleGuiCommand);
}

// A purely numeric text is a row of the server list, counted from 0 as ListServers prints it, and
// is not tried as a host name. "3" picks the fourth server; a row outside the list shows a message
// box and leaves the current session running.
void zxAsyncClient::ConnectToServer(const char *address) {
	netadr_t adr;
	if (zxStr::IsNumeric(address)) {
		const int index = atoi(address);
		if (index < 0 || index >= serverList.Num()) {
			session->MessageBox(MSG_OK, va(LangString("#str_06733"), index), LangString("#str_06735"));
			return;
		}
		adr = serverList[index].adr;
	} else {
		if (!Sys_StringToNetAdr(address, &adr, true)) {
			session->MessageBox(MSG_OK, va(LangString("#str_06734"), address), LangString("#str_06735"));
			return;
		}
	}
	// Port 0 means that the text named none, so the usual server port is filled in.
	if (adr.port == 0) {
		adr.port = CLIENT_PORT_SERVER;
	}
	common->Printf("\"%s\" resolved to %s\n", address, Sys_NetAdrToString(adr));
	ConnectToServer(adr);
}

void zxAsyncClient::Reconnect() {
	ConnectToServer(serverAddress);
}

// Meant to be called repeatedly: it sends at most one request per resend interval, which makes up
// for lost packets. What it sends depends only on clientState, so the handlers steer the handshake
// by changing that. In other states it sends nothing and leaves lastConnectTime alone.
void zxAsyncClient::SetupConnection() {
	if (clientTime - lastConnectTime < CLIENT_SETUP_CONNECTION_RESEND_TIME) {
		return;
	}
	if (clientState == CS_CHALLENGING) {
		common->Printf("sending challenge to %s\n", Sys_NetAdrToString(serverAddress));
		netChallenge_t challenge;
		challenge.clientId = clientId;
		SendConnectionless(clientPort, serverAddress, challenge);
	} else if (clientState == CS_CONNECTING) {
		common->Printf("sending connect to %s with challenge 0x%x\n", Sys_NetAdrToString(serverAddress),
					   serverChallenge);
		netConnect_t connect;
		connect.dataChecksum = clientDataChecksum;
		connect.challenge = serverChallenge;
		connect.clientId = clientId;
		// The rate, guid and password are read from the cvars for each send, so a password typed
		// after a refusal goes out with the next repeat.
		connect.rate = cvarSystem->GetCVarInteger("net_clientMaxRate");
		zxStr::Copynz(connect.guid, cvarSystem->GetCVarString("com_guid"), sizeof(connect.guid));
		zxStr::Copynz(connect.password, cvarSystem->GetCVarString("password"), sizeof(connect.password));
		SendConnectionless(clientPort, serverAddress, connect);
	} else {
		return;
	}
	// Besides pacing the repeats, this is the start of the round trip that
	// ProcessConnectResponseMessage measures for the prediction.
	lastConnectTime = clientTime;
}

void zxAsyncClient::ProcessChallengeResponseMessage(const netadr_t from, const zxBitMsg &msg) {
	if (clientState != CS_CHALLENGING) {
		common->Printf("Unwanted challenge response received.\n");
		return;
	}
	netChallengeResponse_t response;
	if (!response.Read(msg)) {
		return;
	}
	serverChallenge = response.challenge;
	serverId = response.serverId;
	// The names are compared without regard to case. On a difference the state stays
	// CS_CHALLENGING, and the client either gives up or restarts with the server's folders.
	if (zxStr::Icmp(response.gameBase, cvarSystem->GetCVarString("fs_game_base")) != 0 ||
		zxStr::Icmp(response.game, cvarSystem->GetCVarString("fs_game")) != 0) {
		// Picks the first name that isn't a bare folder, the base folder before the game folder,
		// or null when both will do. This has to be settled before the cvars are set, because the
		// reload below acts on them.
		const char *refused = !IsBareGameFolder(response.gameBase) ? response.gameBase
							  : !IsBareGameFolder(response.game)   ? response.game
																   : nullptr;
		if (refused != nullptr) {
			common->Printf("refusing game folder '%s' from the server\n", refused);
			cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect");
			return;
		}
		common->Printf("The server is running a different mod (%s-%s). Restarting..\n", response.gameBase,
					   response.game);
		cvarSystem->SetCVarString("fs_game_base", response.gameBase);
		cvarSystem->SetCVarString("fs_game", response.game);
		// The reload runs at once with the new cvars, while the reconnect is queued to run after
		// it. Neither Clear nor Shutdown resets serverAddress, so Reconnect still has its target.
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "reloadEngine");
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "reconnect\n");
		return;
	}
	common->Printf("received challenge response 0x%x from %s\n", serverChallenge, Sys_NetAdrToString(from));
	clientState = CS_CONNECTING;
	// Makes the resend interval count as over, so the connect request goes out on the next
	// SetupConnection and doesn't wait for the rest of the challenge's interval.
	lastConnectTime = -9999;
	serverAddress = from;
}

void zxAsyncClient::ProcessConnectResponseMessage(const netadr_t from, const zxBitMsg &msg) {
	// A repeated connect request can bring a second answer. Without this test it would run
	// InitGame and the map change again in the middle of a game.
	if (clientState >= CS_CONNECTED) {
		common->Printf("Duplicate connect received.\n");
		return;
	}
	if (clientState != CS_CONNECTING) {
		common->Printf("Connect response packet while not connecting.\n");
		return;
	}
	if (!Sys_CompareNetAdrBase(from, serverAddress)) {
		common->Printf("Connect response from a different server.\n");
		// The address text lives in one shared buffer.
		const zxStr sender = Sys_NetAdrToString(from);
		common->Printf("%s should have been %s\n", sender.c_str(), Sys_NetAdrToString(serverAddress));
		return;
	}
	netConnectResponse_t response;
	if (!response.Read(msg)) {
		return;
	}
	common->Printf("received connect response from %s\n", Sys_NetAdrToString(from));
	// The channel is bound to the address that answered and to the clientId sent in the challenge
	// and connect requests, so clientId must not change between those requests and this point.
	channel.Init(from, clientId);
	clientNum = response.clientNum;
	clientState = CS_CONNECTED;
	lastPacketTime = -9999;
	InitGame(response.gameInitId, response.gameFrame, response.gameTime, response.serverInfo);
	session->SetGUI(nullptr, nullptr);
	ExecuteMapChange();
	const int maxPrediction = cvarSystem->GetCVarInteger("net_clientMaxPrediction");
	// The first guess at the prediction is the time since the last connect request, held between 0
	// and net_clientMaxPrediction. A request sent at 5000 and answered at 5080 gives 80 ms; with a
	// maximum of 50 it becomes 50. The lower bound is applied last, so a negative maximum gives 0.
	int prediction = clientTime - lastConnectTime;
	if (prediction > maxPrediction) {
		prediction = maxPrediction;
	}
	if (prediction < 0) {
		prediction = 0;
	}
	clientPrediction = clientPredictTime = prediction;
}

void zxAsyncClient::ProcessDisconnectMessage(const netadr_t from, const zxBitMsg &msg) {
	if (clientState == CS_DISCONNECTED) {
		common->Printf("Disconnect packet while not connected.\n");
		return;
	}
	// A disconnect from another host must not end this game. ConnectionlessMessage also lets
	// through the last remote console address, so the sender is checked again here.
	if (!Sys_CompareNetAdrBase(from, serverAddress)) {
		common->Printf("Disconnect packet from unknown server.\n");
		return;
	}
	session->Stop();
	session->MessageBox(MSG_OK, LangString("#str_04320"), nullptr, true);
	session->StartMenu(false);
}

void zxAsyncClient::ProcessPrintMessage(const netadr_t from, const zxBitMsg &msg) {
	netPrint_t print;
	if (!print.Read(msg, common->GetLanguageDict())) {
		return;
	}
	common->Printf("%s\n", print.text);
	if (guiNetMenu != nullptr) {
		guiNetMenu->SetStateString("status", print.text);
	}
	// Other codes only show their text, except a bad challenge: that starts the handshake over to
	// get a fresh one, since repeating the connect request would send the same refused value.
	if (print.code != SERVER_PRINT_GAMEDENY) {
		if (print.code == SERVER_PRINT_BADCHALLENGE && clientState >= CS_CONNECTING) {
			cmdSystem->BufferCommandText(CMD_EXEC_NOW, "reconnect");
		}
		return;
	}
	if (print.allowReply == ALLOW_BADPASS) {
		const char *password = session->MessageBox(MSG_PROMPT, LangString("#str_04321"), print.text, true,
												   "passprompt_ok");
		// The prompt waits for the player, and packets pile up meanwhile. Refusals among them
		// answer the old password and would open the prompt again. The state isn't changed here,
		// so SetupConnection goes on to repeat the connect request with the new password.
		ClearPendingPackets();
		if (guiNetMenu != nullptr) {
			guiNetMenu->SetStateString("status", LangString("#str_04322"));
		}
		if (password != nullptr) {
			// The box's text lives in the session: keep it across the first set.
			const zxStr typed = password;
			cvarSystem->SetCVarString("password", "");
			cvarSystem->SetCVarString("password", typed.c_str());
		} else {
			cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect");
		}
	} else if (print.allowReply == ALLOW_NO) {
		session->MessageBox(MSG_OK, print.text, LangString("#str_04323"), true);
		ClearPendingPackets();
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect");
	}
}

// May be called when nothing is connected: the goodbye is sent only from CS_CONNECTED on, and the
// rest just resets the state.
void zxAsyncClient::DisconnectFromServer() {
	if (clientState >= CS_CONNECTED) {
		fileSystem->ClearPureChecksums();
		byte data[CLIENT_MAX_PACKET];
		zxBitMsg msg;
		msg.Init(data, sizeof(data));
		msg.WriteByte(CLIENT_RELIABLE_MESSAGE_DISCONNECT);
		msg.WriteString("disconnect");
		if (!channel.SendReliableMessage(msg)) {
			// The error stops the session, which disconnects again: this connection is over
			// first, or that would overflow once more inside the error.
			channel.Shutdown();
			clientState = CS_DISCONNECTED;
			active = false;
			common->Error("client->server reliable messages overflow\n");
		}
		// No later frame will repeat a lost packet once the state is reset below, so the sends are
		// made three times in a row.
		SendEmptyToServer(true);
		SendEmptyToServer(true);
		SendEmptyToServer(true);
	}
	// In CS_PURERESTART the channel and the state are kept, and only active is dropped.
	if (clientState != CS_PURERESTART) {
		channel.Shutdown();
		clientState = CS_DISCONNECTED;
	}
	active = false;
}

void zxAsyncClient::GetServerInfo(const netadr_t adr) {
	if (!InitPort()) {
		return;
	}
	netGetInfo_t request;
	request.challenge = serverList.GetChallenge();
	SendConnectionless(clientPort, adr, request);
}

// Picks the target in order: the given address, the server we are connected to, then a server
// running in this process, which prints its information directly without a packet.
void zxAsyncClient::GetServerInfo(const char *address) {
	netadr_t adr;
	if (address != nullptr && *address != '\0') {
		if (!Sys_StringToNetAdr(address, &adr, true)) {
			common->Printf("Couldn't get server address for \"%s\"\n", address);
			return;
		}
	} else if (active) {
		adr = serverAddress;
	} else if (zxAsyncNetwork::server.IsActive()) {
		zxAsyncNetwork::server.PrintLocalServerInfo();
		return;
	} else {
		common->Printf("no server found\n");
		return;
	}
	if (adr.port == 0) {
		adr.port = CLIENT_PORT_SERVER;
	}
	GetServerInfo(adr);
}

void zxAsyncClient::GetLANServers() {
	if (!InitPort()) {
		return;
	}
	cvarSystem->SetCVarBool("net_LANServer", true);
	serverList.SetupLANScan();
	netGetInfo_t request;
	request.challenge = serverList.GetChallenge();
	netadr_t broadcast = {};
	broadcast.type = NA_BROADCAST;
	// Asks on CLIENT_PORT_SERVER and the ports right after it, CLIENT_NUM_LAN_PORTS in all,
	// because a server on the network may be listening on any of them. The answers come back
	// through ProcessInfoResponseMessage.
	for (int i = 0; i < CLIENT_NUM_LAN_PORTS; i++) {
		broadcast.port = static_cast<unsigned short>(CLIENT_PORT_SERVER + i);
		SendConnectionless(clientPort, broadcast, request);
	}
}

void zxAsyncClient::GetNETServers() {
	// The master's answer comes to the client's port: a query from a closed one is lost.
	if (!InitPort()) {
		return;
	}
	cvarSystem->SetCVarBool("net_LANServer", false);
	// The list is emptied and its scan started before the query goes out, since
	// ProcessServersListMessage drops an answer when the list isn't waiting for addresses. If no
	// master address is found, the old list is already gone.
	serverList.Clear();
	serverList.NetScan();
	serverList.StartServers(true);
	netadr_t master;
	if (!zxAsyncNetwork::GetMasterAddress(0, master)) {
		return;
	}
	netGetServers_t request;
	zxStr::Copynz(request.game, cvarSystem->GetCVarString("fs_game"), sizeof(request.game));
	request.filterPassword = cvarSystem->GetCVarInteger("gui_filter_password");
	request.filterPlayers = cvarSystem->GetCVarInteger("gui_filter_players");
	request.filterGameType = cvarSystem->GetCVarInteger("gui_filter_gameType");
	SendConnectionless(clientPort, master, request);
}

// The number printed first on each row is the one ConnectToServer accepts in place of an address.
void zxAsyncClient::ListServers() {
	for (int i = 0; i < serverList.Num(); i++) {
		const networkServer_t &server = serverList[i];
		common->Printf("%3d: %s %dms (%s)\n", i, server.serverInfo.GetString("si_name"), server.ping,
					   Sys_NetAdrToString(server.adr));
	}
}

void zxAsyncClient::ClearServers() {
	serverList.Clear();
}

void zxAsyncClient::RemoteConsole(const char *command) {
	if (!InitPort()) {
		return;
	}
	netadr_t adr = {};
	if (active) {
		adr = serverAddress;
	} else {
		Sys_StringToNetAdr(zxAsyncNetwork::clientRemoteConsoleAddress.GetString(), &adr, true);
	}
	if (adr.port == 0) {
		adr.port = CLIENT_PORT_SERVER;
	}
	// Together these let the reply in: ConnectionlessMessage accepts packets from this address for
	// CLIENT_RCON_ANSWER_TIME after the command, even when it isn't the server we play on.
	lastRconAddress = adr;
	lastRconTime = realTime;
	netRcon_t rcon;
	zxStr::Copynz(rcon.password, zxAsyncNetwork::clientRemoteConsolePassword.GetString(), sizeof(rcon.password));
	zxStr::Copynz(rcon.text, command, sizeof(rcon.text));
	SendConnectionless(clientPort, adr, rcon);
}

void zxAsyncClient::ProcessServersListMessage(const netadr_t from, const zxBitMsg &msg) {
	if (!Sys_CompareNetAdrBase(zxAsyncNetwork::GetMasterAddress(), from)) {
		common->DPrintf("received a server list from %s - not a valid master\n", Sys_NetAdrToString(from));
		return;
	}
	// A list nobody asked for would fill the scan with addresses to query.
	if (!serverList.WaitsForAddresses()) {
		common->DPrintf("received a server list from %s while not scanning\n", Sys_NetAdrToString(from));
		return;
	}
	// About 32 KB of records: not on the stack.
	static netServersList_t list;
	// The list is static and still holds the previous answer's count. Setting it to 0 means that a
	// Read that fills in nothing adds no servers.
	list.num = 0;
	list.Read(msg);
	for (int i = 0; i < list.num; i++) {
		char text[32];
		netServersList_t::AddressText(list.servers[i], text, sizeof(text));
		serverList.AddServer(serverList.Num(), text);
	}
}

void zxAsyncClient::ProcessInfoResponseMessage(const netadr_t from, const zxBitMsg &msg) {
	const bool verbose = from.type == NA_LOOPBACK || cvarSystem->GetCVarBool("developer");
	// The reply holds a dictionary and 32 records: kept off the stack.
	std::unique_ptr<netInfoResponse_t> reply = std::make_unique<netInfoResponse_t>();
	netInfoResponse_t &response = *reply;
	if (!response.Read(msg, from)) {
		return;
	}
	networkServer_t server;
	// The row is identified by the address the packet came from, and the challenge is passed along
	// with it for the server list to work with.
	server.adr = from;
	server.clients = 0;
	server.challenge = response.challenge;
	server.serverInfo = response.serverInfo;
	if (verbose) {
		common->Printf("server IP = %s\n", Sys_NetAdrToString(from));
		server.serverInfo.Print();
	}
	// The count comes from the packet, so the loop is also bounded by the slots of the arrays.
	// server.clients serves as the write position and ends as the number of players stored.
	for (int i = 0; i < response.numClients && i < NET_CLIENT_SLOTS; i++) {
		const netInfoClient_t &client = response.clients[i];
		server.pings[server.clients] = static_cast<short>(client.ping);
		server.rate[server.clients] = client.rate;
		zxStr::Copynz(server.nickname[server.clients], client.name, sizeof(server.nickname[0]));
		if (verbose) {
			common->Printf("client %2d: %s, ping = %d, rate = %d\n", client.slot, client.name, client.ping,
						   client.rate);
		}
		server.clients++;
	}
	server.OSMask = response.osMask;
	const int index = serverList.InfoResponse(server);
	common->Printf("%d: server %s - protocol %d.%d - %s\n", index, Sys_NetAdrToString(from), ASYNC_PROTOCOL_MAJOR,
				   ASYNC_PROTOCOL_MINOR, server.serverInfo.GetString("si_name"));
}

void zxAsyncClient::SendVersionCheck(bool fromMenu) {
	// An automatic check is made once per run of this object, whatever became of it, while a
	// request from the menu is sent again each time. Clear doesn't touch updateState, so
	// connecting to a server doesn't allow another automatic check.
	if (updateState != UPDATE_NONE && !fromMenu) {
		common->DPrintf("up-to-date check was already performed\n");
		return;
	}
	InitPort();
	netVersionCheck_t check;
	zxStr::Copynz(check.version, cvarSystem->GetCVarString("si_version"), sizeof(check.version));
	zxStr::Copynz(check.guid, cvarSystem->GetCVarString("com_guid"), sizeof(check.guid));
	SendConnectionless(clientPort, zxAsyncNetwork::GetMasterAddress(), check);
	common->DPrintf("sent a version check request\n");
	updateState = UPDATE_SENT;
	updateSentTime = clientTime;
	showUpdateMessage = fromMenu;
}

void zxAsyncClient::SendVersionDLUpdate(int state) {
	netVersionDL_t update;
	update.state = state;
	SendConnectionless(clientPort, zxAsyncNetwork::GetMasterAddress(), update);
}

void zxAsyncClient::ProcessVersionMessage(const netadr_t from, const zxBitMsg &msg) {
	// The answer is trusted by sender address alone: only within the wait of our own check.
	if (updateState != UPDATE_SENT || clientTime > updateSentTime + CLIENT_UPDATE_WAIT_TIME) {
		common->DPrintf("ProcessVersionMessage: version reply, != UPDATE_SENT\n");
		return;
	}
	netNewVersion_t version;
	if (!version.Read(msg)) {
		return;
	}
	common->Printf("A new version is available\n");
	updateMSG = version.message;
	updateDirectDownload = version.directDownload;
	updateURL = version.url;
	updateMime = static_cast<dlMime_t>(version.fileAction);
	updateFallback = version.fallbackUrl;
	// Set last, once the texts above are filled in. Leaving UPDATE_SENT also means that a second
	// reply to the same check is dropped.
	updateState = UPDATE_READY;
}

// The order of the tests decides who may send what. Information replies are taken from any
// address, because a scan hears from hosts we have no connection with. Server lists and version
// news count only from the master. The rest must come from our server or from a recently used
// remote console address.
void zxAsyncClient::ConnectionlessMessage(const netadr_t from, const zxBitMsg &msg) {
	char string[MAX_CONNECTIONLESS_COMMAND];
	// Reading the name first leaves the message at its fields, which is where the handlers start
	// reading.
	msg.ReadString(string, sizeof(string));
	if (zxStr::Icmp(string, "infoResponse") == 0) {
		ProcessInfoResponseMessage(from, msg);
		return;
	}
	if (Sys_CompareNetAdrBase(from, zxAsyncNetwork::GetMasterAddress())) {
		if (zxStr::Icmp(string, "servers") == 0) {
			ProcessServersListMessage(from, msg);
			return;
		}
		if (zxStr::Icmp(string, "newVersion") == 0) {
			ProcessVersionMessage(from, msg);
			return;
		}
	}
	if (!Sys_CompareNetAdrBase(from, serverAddress) &&
		(lastRconTime + CLIENT_RCON_ANSWER_TIME < realTime || !Sys_CompareNetAdrBase(from, lastRconAddress))) {
		common->DPrintf("got message '%s' from bad source: %s\n", string, Sys_NetAdrToString(from));
		return;
	}
	if (zxStr::Icmp(string, "challengeResponse") == 0) {
		ProcessChallengeResponseMessage(from, msg);
	} else if (zxStr::Icmp(string, "connectResponse") == 0) {
		ProcessConnectResponseMessage(from, msg);
	} else if (zxStr::Icmp(string, "disconnect") == 0) {
		ProcessDisconnectMessage(from, msg);
	} else if (zxStr::Icmp(string, "print") == 0) {
		ProcessPrintMessage(from, msg);
	} else if (zxStr::Icmp(string, "pureServer") == 0) {
		ProcessPureMessage(from, msg);
	} else if (zxStr::Icmp(string, "downloadInfo") == 0) {
		ProcessDownloadInfoMessage(from, msg);
	} else {
		common->DPrintf("ignored message from %s: %s\n", Sys_NetAdrToString(from), string);
	}
}

// The session is given a plain function for the menu's commands, so this static one passes them to
// the single client instance.
const char *zxAsyncClient::HandleGuiCommand(const char *cmd) {
	return zxAsyncNetwork::client.HandleGuiCommandInternal(cmd);
}

const char *zxAsyncClient::HandleGuiCommandInternal(const char *cmd) {
	if (zxStr::Cmp(cmd, "abort") == 0 || zxStr::Cmp(cmd, "pure_abort") == 0) {
		common->DPrintf("connection aborted\n");
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect");
		// A handled command gives an empty string and an unknown one gives null, so a new command
		// needs its own return above the warning.
		return "";
	}
	common->DWarning("zxAsyncClient::HandleGuiCommand: unknown cmd %s", cmd);
	return nullptr;
}
