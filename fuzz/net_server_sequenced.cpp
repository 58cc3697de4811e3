// The sequenced part of a connected client's datagram into a running server on a fixed
// clock: the input is the slot's state, reliable messages and the unreliable message, put
// into one channel datagram as a client's channel would, then read through ProcessMessage
// (the reliable dispatch, then the unreliable message). No read or write may leave its
// buffer and nothing may raise an error; the slot keeps a state of the table.
//
// Input: byte state (modulo 3: connected, in game, waiting for the pure list); byte count of
// reliable messages (modulo 8); per message uint16 length and its bytes; the rest is the
// unreliable message.

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncNetwork.h"
#include "framework/async/NetProtocol.h"
#include "fuzz/support/FuzzChannelInput.h"
#include "fuzz/support/FuzzNetServer.h"

namespace {

const int CLIENT_ID = 7;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2 || size > MAX_MESSAGE_SIZE / 2) {
		return 0;
	}
	zxAsyncServer &server = FuzzNetServer();
	netadr_t from = {};
	from.type = NA_LOOPBACK;
	from.ip[0] = 127;
	from.ip[3] = 1;
	from.port = 27800;
	const int slot = 3;
	server.InitClient(slot, CLIENT_ID, 0);
	serverClient_t &client = server.ClientForTest(slot);
	client.channel.Init(from, 0);
	const serverClientState_t states[] = { SCS_CONNECTED, SCS_INGAME, SCS_PUREWAIT };
	client.clientState = states[data[0] % 3];

	const std::vector<byte> body = FuzzChannelDatagram(data, size, 2, data[1] % 8);

	static byte buffer[MAX_MESSAGE_SIZE * 2 + 64];
	if (body.size() + 2 > sizeof(buffer)) {
		return 0;
	}
	buffer[0] = CLIENT_ID & 255;
	buffer[1] = (CLIENT_ID >> 8) & 255;
	memcpy(buffer + 2, body.data(), body.size());
	zxBitMsg msg;
	msg.Init(buffer, sizeof(buffer));
	msg.SetSize(static_cast<int>(body.size() + 2));
	msg.BeginReading();
	server.ProcessMessage(from, msg);

	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		const serverClient_t &c = server.Client(i);
		FuzzCheck(c.clientState >= SCS_FREE && c.clientState <= SCS_INGAME);
	}
	FuzzCheck(sessLocal.mapSpawnData.userInfo[slot].GetNumKeyVals() <= 64);
	// Nothing of an input outlives it: the string pools go before the session at exit.
	for (int i = 0; i < MAX_ASYNC_SERVER_CLIENTS; i++) {
		sessLocal.mapSpawnData.userInfo[i].Clear();
	}
	return 0;
}
