// A peer's datagram, identifier already read, into a channel that holds queued reliable
// messages, then the same bytes again as the next datagram: any sequence, fragment header,
// payload size, compressed payload, acknowledgement and reliable length. The datagram sits
// in a 16384-byte receive buffer as an owner's would; the sanitizer catches any read or
// write outside it and the channel's own buffers.

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/MsgChannel.h"
#include "fuzz/support/FuzzHost.h"

namespace {

void Queue(zxMsgChannel &c, int n) {
	byte bytes[40];
	memset(bytes, n, sizeof(bytes));
	zxBitMsg msg;
	msg.Init(bytes, sizeof(bytes));
	msg.BeginWriting();
	msg.SetSize(sizeof(bytes));
	c.SendReliableMessage(msg);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 16384) {
		return 0;
	}
	static zxMsgChannel channel;
	netadr_t peer = {};
	peer.type = NA_LOOPBACK;
	peer.ip[0] = 127;
	peer.ip[3] = 1;
	peer.port = 27719;
	channel.Init(peer, 1);
	for (int i = 0; i < 3; i++) {
		Queue(channel, i);
	}
	for (int pass = 0; pass < 2; pass++) {
		// The owner's receive buffer: the datagram, then room for what it decompresses to.
		std::vector<byte> buffer(16384);
		memcpy(buffer.data(), data, size);
		zxBitMsg msg;
		msg.Init(buffer.data(), (int)buffer.size());
		msg.BeginWriting();
		msg.SetSize((int)size);
		msg.BeginReading();
		int sequence = 0;
		if (channel.Process(peer, pass * 100, msg, sequence)) {
			byte reliable[16384];
			zxBitMsg r;
			r.Init(reliable, sizeof(reliable));
			while (channel.GetReliableMessage(r)) {
			}
			if (msg.GetReadCount() > msg.GetSize()) {
				abort();
			}
		}
	}
	channel.Shutdown();
	return 0;
}
