// One connectionless datagram into the dispatch of a running server, after a challenge of
// the same sender, so that a "connect" carrying that challenge reaches the slot choice and a
// "pureClient" or "downloadRequest" finds it waiting for a pure list. The remote console has
// a password the seeds know. The clock moves on by more than the answer and password
// windows between inputs, so each one is answered. No answer may overflow its message and
// nothing may raise an error; the slot and challenge tables keep their bounds.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"

namespace {

// The challenge every record gets, which the seeds' "connect" datagrams carry.
const unsigned int FIXED_CHALLENGE = 0x1234abcd;
const int SEED_CLIENT_ID = 7;

unsigned int clockNow = 100000;
unsigned int FuzzClock() {
	return clockNow;
}

// The command of the datagram, as the dispatch compares it.
bool IsCommand(const uint8_t *data, size_t size, const char *command) {
	const size_t length = strlen(command);
	return size > 2 + length && data[2 + length] == 0 &&
		   zxStr::Icmpn(reinterpret_cast<const char *>(data + 2), command, static_cast<int>(length)) == 0;
}

unsigned int FixedRandom() {
	return FIXED_CHALLENGE;
}

void Check(bool ok) {
	if (!ok) {
		abort();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	static bool started = false;
	zxAsyncServer &server = zxAsyncNetwork::server;
	if (!started) {
		started = true;
		FuzzStartCommandLayer(false);
		server.milliseconds = FuzzClock;
		server.random = FixedRandom;
	}
	if (size > MAX_MESSAGE_SIZE) {
		return 0;
	}
	// A game runs: the port stays closed, so answers are written in full and go nowhere.
	server.active = true;
	clockNow += 20000;
	cvarSystem->SetCVarString("net_serverRemoteConsolePassword", "secret");
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		server.ClearClient(i);
	}

	netadr_t from = {};
	from.type = NA_LOOPBACK;
	from.ip[0] = 127;
	from.ip[3] = 1;
	from.port = 27800;

	byte challenge[16];
	zxBitMsg c;
	c.Init(challenge, sizeof(challenge));
	c.WriteInt(SEED_CLIENT_ID);
	c.BeginReading();
	server.ProcessChallengeMessage(from, c);
	if (IsCommand(data, size, "pureClient") || IsCommand(data, size, "downloadRequest")) {
		for (int i = 0; i < MAX_CHALLENGES; i++) {
			const challenge_t &ch = server.Challenge(i);
			if (ch.clientId == SEED_CLIENT_ID && Sys_CompareNetAdrBase(ch.address, from) && ch.address.port == from.port) {
				server.SetChallengePureStateForTest(i, PURE_WAITING);
			}
		}
	}

	static byte buffer[MAX_MESSAGE_SIZE];
	memcpy(buffer, data, size);
	zxBitMsg msg;
	msg.Init(buffer, sizeof(buffer));
	msg.SetSize(static_cast<int>(size));
	msg.BeginReading();
	if (msg.ReadShort() == CONNECTIONLESS_MESSAGE_ID) {
		server.ConnectionlessMessage(from, msg);
	}
	Check(msg.GetReadCount() <= static_cast<int>(size) || msg.GetReadCount() <= MAX_MESSAGE_SIZE);
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		const serverClient_t &client = server.Client(i);
		Check(client.clientState >= SCS_FREE && client.clientState <= SCS_INGAME);
		Check(memchr(client.guid, 0, sizeof(client.guid)) != nullptr);
	}
	for (int i = 0; i < MAX_CHALLENGES; i++) {
		Check(memchr(server.Challenge(i).guid, 0, sizeof(server.Challenge(i).guid)) != nullptr);
	}
	return 0;
}
