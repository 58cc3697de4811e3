// The sequenced part of a server's datagram into a client in game, with our game module
// loaded (its snapshot reader runs) on a fixed clock: the input is the server's reliable
// messages and its unreliable message, put into one channel datagram as a server's channel
// would, then read through ProcessMessage (the reliable dispatch, then the unreliable
// message). No read or write may leave its buffer; the only errors allowed are the two that
// end the game on a bad snapshot. The map change, the command buffer and the session's boxes
// are inert.
//
// Input: byte count of reliable messages (modulo 8); per message uint16 length and its
// bytes; the rest is the unreliable message.

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/SessionLocal.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "fuzz/support/FuzzChannelInput.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzGameModule.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/NullCmdSystem.h"

namespace {

const int SERVER_ID = 4321;
const int OWN_CLIENT = 2;
const int GAME_INIT_ID = 7;
const int START_TIME = 100000;

unsigned int FuzzClock() {
	return START_TIME;
}

void NoMapChange() {}

zxNullCmdSystem inertCommands;

// What a game's bad snapshot may end it with; any other error is a fault.
bool IsGameEndingError(const char *text) {
	return strstr(text, "contains too many user commands for client") != nullptr ||
		   strncmp(text, "couldn't apply snapshot", 23) == 0;
}

netadr_t ServerAddress() {
	netadr_t adr = {};
	adr.type = NA_IP;
	adr.ip[0] = 127;
	adr.ip[3] = 1;
	adr.port = 27719;
	return adr;
}

// A client that has just entered the game: the state of what came before is not kept.
void EnterGame(zxAsyncClient &client) {
	client.Clear();
	client.serverAddress = ServerAddress();
	client.serverId = SERVER_ID;
	client.clientNum = OWN_CLIENT;
	client.clientState = CS_INGAME;
	client.active = true;
	client.gameInitId = GAME_INIT_ID;
	client.realTime = START_TIME;
	client.clientTime = START_TIME;
	client.clientPrediction = 16;
	client.channel.Init(client.serverAddress, SERVER_ID);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size < 1 || size > MAX_MESSAGE_SIZE / 2) {
		return 0;
	}
	static zxTestFileSystem &fs = FuzzInputAsFile("fuzz.none", reinterpret_cast<const uint8_t *>(""), 0);
	fileSystem = &fs;
	static zxGame *module = nullptr;
	zxAsyncClient &client = zxAsyncNetwork::client;
	if (!module) {
		FuzzStartCommandLayer(false);
		module = FuzzGameOnBox(fs);
		client.milliseconds = FuzzClock;
		client.executeMapChange = NoMapChange;
	}
	game = module;
	zxCmdSystem *const commands = cmdSystem;
	cmdSystem = &inertCommands;
	EnterGame(client);

	const std::vector<byte> body = FuzzChannelDatagram(data, size, 1, data[0] % 8);

	static byte buffer[MAX_MESSAGE_SIZE * 2 + 64];
	if (body.size() + 2 <= sizeof(buffer)) {
		buffer[0] = SERVER_ID & 255;
		buffer[1] = (SERVER_ID >> 8) & 255;
		memcpy(buffer + 2, body.data(), body.size());
		zxBitMsg msg;
		msg.Init(buffer, sizeof(buffer));
		msg.SetSize(static_cast<int>(body.size() + 2));
		msg.BeginReading();
		try {
			client.ProcessMessage(ServerAddress(), msg);
		} catch (const zxException &e) {
			FuzzCheck(IsGameEndingError(e.error));
		}
	}

	FuzzCheck(client.clientState >= CS_DISCONNECTED && client.clientState <= CS_INGAME);
	// Nothing of an input outlives it: the dictionaries go before the string pools at exit,
	// and the variables a server may set go back to their defaults.
	for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
		sessLocal.mapSpawnData.userInfo[i].Clear();
	}
	sessLocal.mapSpawnData.serverInfo.Clear();
	sessLocal.mapSpawnData.syncedCVars.Clear();
	cvarSystem->ResetFlaggedVariables(CVAR_USERINFO | CVAR_NETWORKSYNC);
	// The module's players and user information are the server's of this input alone.
	for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
		module->ServerClientDisconnect(i);
	}
	client.channel.Shutdown();
	cmdSystem = commands;
	return 0;
}
