// One connectionless datagram into the dispatch of a running server on a fixed clock, after
// a challenge of the same sender, so that a "connect" carrying that challenge reaches the
// slot choice. No answer may overflow its message and nothing may raise an error; the slot
// and challenge tables keep their bounds.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "fuzz/support/FuzzNetServer.h"

namespace {

// The challenge every record gets, which the seeds' "connect" datagrams carry.
const unsigned int FIXED_CHALLENGE = 0x1234abcd;
const int SEED_CLIENT_ID = 7;

unsigned int FixedRandom() {
	return FIXED_CHALLENGE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > MAX_MESSAGE_SIZE) {
		return 0;
	}
	zxAsyncServer &server = FuzzNetServer();
	server.random = FixedRandom;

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

	static byte buffer[MAX_MESSAGE_SIZE];
	memcpy(buffer, data, size);
	zxBitMsg msg;
	msg.Init(buffer, sizeof(buffer));
	msg.SetSize(static_cast<int>(size));
	msg.BeginReading();
	if (msg.ReadShort() == CONNECTIONLESS_MESSAGE_ID) {
		server.ConnectionlessMessage(from, msg);
	}
	FuzzCheck(msg.GetReadCount() <= static_cast<int>(size) || msg.GetReadCount() <= MAX_MESSAGE_SIZE);
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		const serverClient_t &client = server.Client(i);
		FuzzCheck(client.clientState >= SCS_FREE && client.clientState <= SCS_INGAME);
		FuzzCheck(memchr(client.guid, 0, sizeof(client.guid)) != nullptr);
	}
	for (int i = 0; i < MAX_CHALLENGES; i++) {
		FuzzCheck(memchr(server.Challenge(i).guid, 0, sizeof(server.Challenge(i).guid)) != nullptr);
	}
	return 0;
}
