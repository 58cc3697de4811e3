// A channel message over a 127.0.0.1 socket pair (a 1200-byte unreliable message with two
// unacknowledged reliable ones: sequence, compression, the datagram, and on the other side
// the sequence check, decompression and the reliable part) against the same 1200 bytes
// sent and received bare on the same sockets.

#include <sys/socket.h>

#include <cstring>

#include "bench/BenchSupport.h"
#include "framework/MsgChannel.h"

namespace {

netadr_t Local(const zxPort &p) {
	netadr_t a = {};
	a.type = NA_LOOPBACK;
	a.ip[0] = 127;
	a.ip[3] = 1;
	a.port = (unsigned short)p.GetPort();
	return a;
}

// Game-like content: mostly small values, some zeros, not a run of one byte.
void Fill(byte *data, int size) {
	unsigned int s = 12345;
	for (int i = 0; i < size; i++) {
		s = s * 1103515245u + 12345u;
		data[i] = (s >> 16) % 5 == 0 ? 0 : (byte)(s >> 24);
	}
}

struct Pair {
	Pair() {
		a.InitForPort(0);
		b.InitForPort(0);
	}
	zxPort a, b;
};

Pair &Sockets() {
	static Pair *pair = new Pair;
	return *pair;
}

void BM_ChannelMessage(benchmark::State &state) {
	Pair &p = Sockets();
	static zxMsgChannel sender, receiver;
	sender.Init(Local(p.b), 1);
	receiver.Init(Local(p.a), 2);
	sender.SetMaxOutgoingRate(0);
	byte reliable[30];
	for (int i = 0; i < 2; i++) {
		memset(reliable, i + 1, sizeof(reliable));
		zxBitMsg r;
		r.Init(reliable, sizeof(reliable));
		r.BeginWriting();
		r.SetSize(sizeof(reliable));
		sender.SendReliableMessage(r);
	}
	byte payload[1200];
	Fill(payload, sizeof(payload));
	zxBitMsg msg;
	msg.Init(payload, sizeof(payload));
	msg.BeginWriting();
	msg.SetSize(sizeof(payload));
	static byte in[16384];
	int time = 0;
	for (auto _ : state) {
		sender.SendMessage(p.a, time, msg);
		netadr_t from;
		int size = 0;
		while (!p.b.GetPacket(from, in, size, sizeof(in))) {
		}
		zxBitMsg got;
		got.Init(in, sizeof(in));
		got.BeginWriting();
		got.SetSize(size);
		got.BeginReading();
		got.ReadShort();
		int sequence;
		benchmark::DoNotOptimize(receiver.Process(from, time, got, sequence));
		time++;
	}
	sender.Shutdown();
	receiver.Shutdown();
	state.SetBytesProcessed(state.iterations() * (int64_t)sizeof(payload));
}

void BM_UdpEcho(benchmark::State &state) {
	Pair &p = Sockets();
	byte payload[1200];
	Fill(payload, sizeof(payload));
	static byte in[16384];
	const netadr_t to = Local(p.b);
	for (auto _ : state) {
		p.a.SendPacket(to, payload, sizeof(payload));
		netadr_t from;
		int size = 0;
		while (!p.b.GetPacket(from, in, size, sizeof(in))) {
		}
		benchmark::DoNotOptimize(in[0]);
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)sizeof(payload));
}

} // namespace

BENCHMARK(BM_ChannelMessage);
BENCHMARK(BM_UdpEcho);
NORV_BENCH_RATIO(BM_ChannelMessage, BM_UdpEcho);
