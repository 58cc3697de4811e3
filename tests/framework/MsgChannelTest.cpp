// The message channel between two ports on 127.0.0.1: datagram sizes and fragments,
// sequence checks and loss counts, acknowledgements, rates, the translated port, the show
// switches and what a hostile peer can send. Times are handed in. The loss proxy test puts
// a Python peer (net_loss_proxy.py) between the channels.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/MsgChannel.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/ChannelDatagram.h"
#include "tests/support/PythonPeer.h"

namespace {

typedef std::vector<byte> Bytes;

// Channel ca sends from port a to b, and cb is its counterpart. Datagrams really cross loopback,
// but a test reads them with Next and hands them over with FeedDatagram, so it decides which
// arrive, how often and in what order.
class NetChannel : public zxFrameworkTest {
protected:
	void SetUp() override {
		zxFrameworkTest::SetUp();
		// The address has to be set before the ports open. Port 0 asks the system for a free one,
		// so the channels can be pointed at each other only once GetAdr knows the real numbers.
		cvarSystem->SetCVarString("net_ip", "127.0.0.1");
		Switches(false, false);
		ASSERT_TRUE(a.InitForPort(0));
		ASSERT_TRUE(b.InitForPort(0));
		ca.Init(b.GetAdr(), 1);
		cb.Init(a.GetAdr(), 2);
		// Drops what the setup printed, since some tests expect no output at all.
		Clear();
	}
	void TearDown() override {
		Switches(false, false);
		zxFrameworkTest::TearDown();
	}
	static void Switches(bool packets, bool drops) {
		cvarSystem->SetCVarBool("net_channelShowPackets", packets);
		cvarSystem->SetCVarBool("net_channelShowDrop", drops);
	}

	// The next datagram at the port (waits up to two seconds); empty when none came.
	static Bytes Next(zxPort &p) {
		// The buffer is shared by all calls; the bytes are copied into the returned vector, so
		// earlier results stay valid.
		static byte buffer[16384];
		netadr_t from;
		int size = 0;
		if (!p.GetPacketBlocking(from, buffer, size, sizeof(buffer), 2000)) {
			return Bytes();
		}
		return Bytes(buffer, buffer + size);
	}
	// True when nothing arrives within 50 ms. A datagram that does arrive is taken off the port,
	// so calling this until it is true also drains the port.
	static bool Quiet(zxPort &p) {
		byte buffer[64];
		netadr_t from;
		int size = 0;
		return !p.GetPacketBlocking(from, buffer, size, sizeof(buffer), 50);
	}

	// Hands a whole datagram to the channel as an owner does: the identifier read first.
	bool FeedDatagram(zxMsgChannel &c, const Bytes &datagram, int time, netadr_t from) {
		// The copy goes into a member because Process leaves the reassembled message in the same
		// buffer, and Unreliable reads it after this returns. The buffer must therefore hold a
		// whole message: 3000 bytes can follow from a last fragment of a few hundred.
		memcpy(inBuffer, datagram.data(), datagram.size());
		in.Init(inBuffer, sizeof(inBuffer));
		// Writing is started only to set the size, then reading starts at the front. Reading the
		// short moves past the two-byte channel identifier, since Process expects to begin right
		// after it.
		in.BeginWriting();
		in.SetSize((int)datagram.size());
		in.BeginReading();
		in.ReadShort();
		int sequence = 0;
		return c.Process(from, time, in, sequence);
	}
	// Bytes after a channel identifier, as a peer made them.
	bool Feed(zxMsgChannel &c, const Bytes &afterId, int time, netadr_t from) {
		// Identifier 1, low byte first. FeedDatagram reads it off before Process runs.
		Bytes datagram{ 1, 0 };
		datagram.insert(datagram.end(), afterId.begin(), afterId.end());
		return FeedDatagram(c, datagram, time, from);
	}
	bool FeedToB(const Bytes &afterId, int time = 0) { return Feed(cb, afterId, time, a.GetAdr()); }

	// Returns what SendMessage answers: -1 when the message was refused, otherwise a positive
	// number. Only the first datagram leaves here; further fragments need SendNextFragment.
	static int SendBytes(zxMsgChannel &c, zxPort &p, int time, const Bytes &bytes) {
		static byte buffer[16384];
		zxBitMsg msg;
		msg.Init(buffer, sizeof(buffer));
		msg.BeginWriting();
		msg.WriteData(bytes.data(), (int)bytes.size());
		return c.SendMessage(p, time, msg);
	}
	// Only queues the bytes; they travel with the channel's next message. False means the queue
	// had no room or the channel has no peer.
	static bool Reliable(zxMsgChannel &c, const Bytes &bytes) {
		static byte buffer[16384];
		zxBitMsg msg;
		msg.Init(buffer, sizeof(buffer));
		msg.BeginWriting();
		msg.WriteData(bytes.data(), (int)bytes.size());
		return c.SendReliableMessage(msg);
	}
	// Empties the channel's received queue, so a second call returns only what arrived in between.
	// The message buffer is reused, hence the copy of each entry.
	static std::vector<Bytes> TakeReliables(zxMsgChannel &c) {
		std::vector<Bytes> got;
		byte buffer[16384];
		zxBitMsg msg;
		msg.Init(buffer, sizeof(buffer));
		while (c.GetReliableMessage(msg)) {
			got.emplace_back(buffer, buffer + msg.GetSize());
		}
		return got;
	}
	// Process has read the acknowledgement and the reliable part by now, so what remains between
	// the read position and the end is the sender's own message.
	Bytes Unreliable() const { return Bytes(in.GetData() + in.GetReadCount(), in.GetData() + in.GetSize()); }

	// Sends a message from a to b with all its fragments; the datagrams b got.
	std::vector<Bytes> SendAll(int n, int time) { return SendAll(Bytes(n, 0xFF), time); }
	std::vector<Bytes> SendAll(const Bytes &message, int time) {
		std::vector<Bytes> got;
		// A refused message gives an empty list, which callers can tell from a sent one because
		// sending makes at least one datagram.
		if (SendBytes(ca, a, time, message) == -1) {
			return got;
		}
		got.push_back(Next(b));
		// SendMessage put out the first fragment and each call here puts out one more. Nothing is
		// handed to cb yet, so a test can leave one out.
		while (ca.UnsentFragmentsLeft()) {
			ca.SendNextFragment(a, time);
			got.push_back(Next(b));
		}
		return got;
	}

	zxPort a, b;
	zxMsgChannel ca, cb;
	byte inBuffer[16384];
	zxBitMsg in;
};

uint32_t Sequence(const Bytes &datagram) {
	// The sequence sits after the two identifier bytes, low byte first, and its top bit marks a
	// fragment: 01 00 00 80 is 0x80000001, a fragment of sequence 1. The cast keeps the top byte
	// from being shifted into the sign bit of an int.
	return datagram[2] | (datagram[3] << 8) | (datagram[4] << 16) | ((uint32_t)datagram[5] << 24);
}

TEST_F(NetChannel, WholeOrFragmentsByTheUncompressedEstimate) {
	// No reliables: the estimate is the message plus 8. Zeros compress to a few bytes, yet
	// 1300 goes as a (single, short) fragment.
	struct Case {
		int size;
		bool fragmented;
		int returned;
	} cases[] = { { 1291, false, 1 }, { 1292, true, 2 } };
	// 1291 + 8 is 1299, below the fragment size of 1300, so that message goes whole; 1292 + 8
	// reaches 1300 and becomes a fragment. A fresh channel answers 1 for the first and 2 for the
	// second.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		zxMsgChannel sender;
		zxMsgChannel receiver;
		sender.Init(b.GetAdr(), 1);
		receiver.Init(a.GetAdr(), 2);
		EXPECT_EQ(c.returned, SendBytes(sender, a, 0, Bytes(c.size, 0)));
		// Even the fragmented case is finished after one datagram, because its compressed bytes
		// fill far less than one fragment.
		EXPECT_FALSE(sender.UnsentFragmentsLeft());
		const Bytes d = Next(b);
		ASSERT_FALSE(d.empty());
		EXPECT_LT(d.size(), 1300u);
		EXPECT_EQ(c.fragmented, (Sequence(d) & 0x80000000u) != 0);
		ASSERT_TRUE(FeedDatagram(receiver, d, 0, a.GetAdr()));
		EXPECT_EQ(Bytes(c.size, 0), Unreliable());
		EXPECT_TRUE(Quiet(b));
	}
}

TEST_F(NetChannel, BlockOfTwiceTheFragmentSizeEndsWithAnEmptyFragment) {
	// 0xFF bytes do not compress: the block grows by one byte per message byte.
	for (int n = 2560; n < 2640; n++) {
		zxMsgChannel sender;
		sender.Init(b.GetAdr(), 1);
		Bytes message(n, 0xFF);
		SendBytes(sender, a, 0, message);
		std::vector<Bytes> got{ Next(b) };
		while (sender.UnsentFragmentsLeft()) {
			sender.SendNextFragment(a, 0);
			got.push_back(Next(b));
		}
		// 10 bytes is a fragment header with no data. A receiver knows the last fragment by its
		// being shorter than 1300, so a block that ends on a full one needs an empty fragment to
		// close it.
		if (got.size() != 3 || got[2].size() != 10) {
			continue;
		}
		// 1300 bytes of data and the 10 of the header.
		EXPECT_EQ(1310u, got[0].size());
		EXPECT_EQ(1310u, got[1].size());
		zxMsgChannel receiver;
		receiver.Init(a.GetAdr(), 2);
		// Process answers true only when a message is complete, so the two full fragments give
		// false although they are accepted.
		EXPECT_FALSE(FeedDatagram(receiver, got[0], 0, a.GetAdr()));
		EXPECT_FALSE(FeedDatagram(receiver, got[1], 0, a.GetAdr()));
		EXPECT_TRUE(FeedDatagram(receiver, got[2], 0, a.GetAdr()));
		EXPECT_EQ(message, Unreliable());
		return;
	}
	// Reached only if no length fitted, so the test cannot pass without having checked the empty
	// fragment.
	FAIL() << "no message made a block of 2600 bytes";
}

TEST_F(NetChannel, DuplicatesAreSilentAndGapsCountAsLoss) {
	Switches(false, true);
	std::vector<Bytes> sent;
	// The datagrams carry sequences 1 to 5, so sent[i] has sequence i + 1 and the one byte i.
	for (int i = 0; i < 5; i++) {
		SendBytes(ca, a, 0, Bytes{ (byte)i });
		sent.push_back(Next(b));
	}
	EXPECT_TRUE(FeedDatagram(cb, sent[0], 0, a.GetAdr()));
	Switches(false, false);
	// The same refusal twice, first with the switch off and then on: the result is the same and
	// only the printing differs. Neither duplicate counts as a loss.
	EXPECT_FALSE(FeedDatagram(cb, sent[0], 0, a.GetAdr()));
	EXPECT_EQ("", Printed());
	EXPECT_EQ(0.0f, cb.GetIncomingPacketLoss());
	Switches(false, true);
	EXPECT_FALSE(FeedDatagram(cb, sent[0], 0, a.GetAdr()));
	EXPECT_NE(std::string::npos, Printed().find(": out of order packet 1 at 1\n"));
	// 2, 3 and 4 lost.
	EXPECT_TRUE(FeedDatagram(cb, sent[4], 0, a.GetAdr()));
	EXPECT_EQ(Bytes{ 4 }, Unreliable());
	EXPECT_NE(std::string::npos, Printed().find("localhost:" + std::to_string(a.GetPort()) + ": dropped 3 packets at 5\n"));
	// Sequence 5 came when 2 was expected, so 3 are lost and 2 arrived: 3 of 5 is 60 percent. The
	// two duplicates are not counted as arrivals, or the figure would be lower.
	EXPECT_FLOAT_EQ(60.0f, cb.GetIncomingPacketLoss());
}

TEST_F(NetChannel, LostFragmentDiscardsThePartialMessage) {
	Switches(false, true);
	const std::vector<Bytes> first = SendAll(3000, 0);
	ASSERT_EQ(3u, first.size());
	EXPECT_FALSE(FeedDatagram(cb, first[0], 0, a.GetAdr()));
	// The third fragment starts at 2600 while only 1300 bytes are collected, so the gap shows in
	// the start offset and the message cannot be finished.
	EXPECT_FALSE(FeedDatagram(cb, first[2], 0, a.GetAdr()));
	EXPECT_NE(std::string::npos, Printed().find(": dropped a message fragment at seq 1\n"));
	EXPECT_FLOAT_EQ(50.0f, cb.GetIncomingPacketLoss());
	// The next message's fragments restart the reassembly.
	const std::vector<Bytes> second = SendAll(3000, 0);
	ASSERT_EQ(3u, second.size());
	EXPECT_FALSE(FeedDatagram(cb, second[0], 0, a.GetAdr()));
	EXPECT_FALSE(FeedDatagram(cb, second[1], 0, a.GetAdr()));
	EXPECT_TRUE(FeedDatagram(cb, second[2], 0, a.GetAdr()));
	EXPECT_EQ(Bytes(3000, 0xFF), Unreliable());
}

TEST_F(NetChannel, AcknowledgementFreesTheQueueUpToIt) {
	for (int i = 1; i <= 6; i++) {
		ASSERT_TRUE(Reliable(ca, Bytes(2000, (byte)i)));
	}
	// b has taken 1 to 5 and says so.
	Bytes toA = WholeDatagram(1, ChannelBlock(ChannelPayload(5, {}, {})));
	ASSERT_TRUE(Feed(ca, toA, 0, b.GetAdr()));
	// One 2000-byte entry (and its 6 bytes of length and sequence) is left.
	const int room = 16384 - 8 - 2006;
	EXPECT_EQ(-1, SendBytes(ca, a, 0, Bytes(room + 1, 0)));
	EXPECT_NE(std::string::npos, Printed().find("zxMsgChannel::SendMessage: message too large, length = 16385\n"));
	const std::vector<Bytes> sent = SendAll(Bytes(room, 0), 0);
	ASSERT_FALSE(sent.empty());
	for (size_t i = 0; i < sent.size(); i++) {
		// Only the last datagram completes the message, so Process must answer false for those
		// before it.
		EXPECT_EQ(i + 1 == sent.size(), FeedDatagram(cb, sent[i], 0, a.GetAdr()));
	}
	EXPECT_EQ(Bytes(room, 0), Unreliable());
	// 6 is not 1 more than b's 0, so b keeps nothing.
	EXPECT_TRUE(TakeReliables(cb).empty());
}

TEST_F(NetChannel, ReliableMessagesAreTakenInOrderOnly) {
	// An entry gives its stated length, its sequence and its bytes. The stated length is separate
	// from the data so that other tests can make the two disagree.
	auto entry = [](int sequence) { return zxReliableEntry{ 3, sequence, Bytes(3, (byte)sequence) }; };
	std::vector<zxReliableEntry> upTo5;
	for (int s = 1; s <= 5; s++) {
		upTo5.push_back(entry(s));
	}
	ASSERT_TRUE(FeedToB(WholeDatagram(1, ChannelBlock(ChannelPayload(0, upTo5, {})))));
	EXPECT_EQ(5u, TakeReliables(cb).size());
	// 7 before 6: skipped, and the unreliable part still arrives.
	ASSERT_TRUE(FeedToB(WholeDatagram(2, ChannelBlock(ChannelPayload(0, { entry(7) }, { 42 })))));
	EXPECT_EQ(Bytes{ 42 }, Unreliable());
	EXPECT_TRUE(TakeReliables(cb).empty());
	// 5 has been taken already and is passed over; 6 is now the next one and makes 7 acceptable in
	// the same datagram, so exactly two come out.
	ASSERT_TRUE(FeedToB(WholeDatagram(3, ChannelBlock(ChannelPayload(0, { entry(5), entry(6), entry(7) }, {})))));
	const std::vector<Bytes> got = TakeReliables(cb);
	ASSERT_EQ(2u, got.size());
	EXPECT_EQ(Bytes(3, 6), got[0]);
	EXPECT_EQ(Bytes(3, 7), got[1]);
}

TEST_F(NetChannel, RateLimitHoldsUntilTheBytesHaveDrained) {
	// Find the message whose datagrams add up to 1600 bytes.
	for (int n = 1500; n < 1700; n++) {
		zxMsgChannel probe;
		probe.Init(b.GetAdr(), 1);
		int total = 0;
		SendBytes(probe, a, 0, Bytes(n, 0xFF));
		total += (int)Next(b).size();
		while (probe.UnsentFragmentsLeft()) {
			probe.SendNextFragment(a, 0);
			total += (int)Next(b).size();
		}
		// An exact total makes the drain time a round number; any other length is passed over.
		// Next has emptied the port by then, so the next try starts clean.
		if (total != 1600) {
			continue;
		}
		zxMsgChannel c;
		c.Init(b.GetAdr(), 1);
		// At 16000 bytes a second, 1600 bytes take 100 ms to drain, so the channel is still held
		// at 99 and ready at 100.
		c.SetMaxOutgoingRate(16000);
		EXPECT_TRUE(c.ReadyToSend(0));
		SendBytes(c, a, 0, Bytes(n, 0xFF));
		while (c.UnsentFragmentsLeft()) {
			c.SendNextFragment(a, 0);
		}
		EXPECT_FALSE(c.ReadyToSend(0));
		EXPECT_FALSE(c.ReadyToSend(99));
		EXPECT_TRUE(c.ReadyToSend(100));
		EXPECT_TRUE(c.ReadyToSend(5000));
		// Counts the bytes of the last second, here both datagrams.
		EXPECT_EQ(1600, c.GetOutgoingRate());
		// Hours later only the new datagram is in the last second.
		while (!Quiet(b)) {
		}
		SendBytes(c, a, 10000000, Bytes(3, 1));
		EXPECT_EQ((int)Next(b).size(), c.GetOutgoingRate());
		return;
	}
	FAIL() << "no message made 1600 bytes of datagrams";
}

TEST_F(NetChannel, NoPeerSendsNothing) {
	zxMsgChannel none;
	// A default address stands for no peer, so both kinds of message are refused and nothing
	// reaches the port.
	none.Init(netadr_t(), 1);
	EXPECT_EQ(-1, SendBytes(none, a, 0, Bytes(10, 1)));
	EXPECT_FALSE(Reliable(none, Bytes(10, 1)));
	EXPECT_TRUE(Quiet(b));
}

TEST_F(NetChannel, OnlyACleanDatagramMovesThePeerToItsNewPort) {
	netadr_t elsewhere = a.GetAdr();
	// The channel believes its peer is one port higher than where the datagrams come from, as when
	// an address translator has changed the port.
	elsewhere.port = (unsigned short)(a.GetPort() + 1);
	const char *fixing = "zxMsgChannel::Process: fixing up a translated port\n";
	zxMsgChannel c;
	c.Init(elsewhere, 2);
	// The entry claims 50 bytes but carries 3, so the datagram is refused, and a refused datagram
	// must not redirect the channel.
	EXPECT_FALSE(Feed(c, WholeDatagram(1, ChannelBlock(ChannelPayload(0, { { 50, 1, Bytes(3, 1) } }, {}))), 0, a.GetAdr()));
	EXPECT_EQ(elsewhere.port, c.GetRemoteAddress().port);
	EXPECT_EQ(std::string::npos, Printed().find(fixing));

	// Sequence 2 is ahead whether or not the refused datagram used up 1.
	const Bytes clean = WholeDatagram(2, ChannelBlock(ChannelPayload(0, {}, { 7 })));
	EXPECT_TRUE(Feed(c, clean, 0, a.GetAdr()));
	EXPECT_EQ(a.GetPort(), c.GetRemoteAddress().port);
	EXPECT_NE(std::string::npos, Printed().find(fixing));

	// A replay from yet another port fails the sequence check and moves nothing.
	netadr_t third = a.GetAdr();
	third.port = (unsigned short)(a.GetPort() + 2);
	Clear();
	EXPECT_FALSE(Feed(c, clean, 0, third));
	EXPECT_EQ(a.GetPort(), c.GetRemoteAddress().port);
	EXPECT_EQ("", Printed());
}

TEST_F(NetChannel, ShowSwitchesPrintEveryDatagram) {
	Switches(true, false);
	SendBytes(ca, a, 0, Bytes(5, 1));
	const Bytes d = Next(b);
	char line[64];
	// The size is that of the whole datagram, identifier included. The sender prints s = 0 for the
	// datagram that the receiver reports as s = 1, so the two lines differ by one for the same
	// datagram.
	snprintf(line, sizeof(line), "1 send %4i : s = 0 ack = 0\n", (int)d.size());
	EXPECT_NE(std::string::npos, Printed().find(line));
	FeedDatagram(cb, d, 0, a.GetAdr());
	snprintf(line, sizeof(line), "2 recv %4i : s = 1\n", (int)d.size());
	EXPECT_NE(std::string::npos, Printed().find(line));
	SendAll(2000, 0);
	EXPECT_NE(std::string::npos, Printed().find(" : s = 1 fragment = 0,1300\n"));
	Clear();
	// The drop switch is off here: the packet switch alone is enough to have an out-of-order
	// datagram reported.
	FeedDatagram(cb, d, 0, a.GetAdr());
	EXPECT_NE(std::string::npos, Printed().find(": out of order packet 1 at 1\n"));
	Switches(false, false);
	Clear();
	SendBytes(ca, a, 0, Bytes(5, 1));
	FeedDatagram(cb, Next(b), 0, a.GetAdr());
	EXPECT_EQ("", Printed());
}

TEST_F(NetChannel, FullQueuesAndLargeMessagesAreRefused) {
	int added = 0;
	while (Reliable(ca, Bytes(1000, 1))) {
		added++;
		ASSERT_LT(added, 20);
	}
	// Each entry takes its 1000 bytes and 6 more. 16 of them make 16096, which fits in 16384, and
	// a 17th would make 17102. The limit of 20 inside the loop ends it should nothing be refused.
	EXPECT_EQ(16, added);
	EXPECT_NE(std::string::npos, Printed().find("zxMsgChannel::SendReliableMessage: overflowed"));
	// With the queue empty, the refusal below is due to the message alone: 16377 + 8 is 16385.
	ca.ClearReliableMessages();
	EXPECT_EQ(-1, SendBytes(ca, a, 0, Bytes(16384 - 7, 0)));
	EXPECT_NE(std::string::npos, Printed().find("message too large, length = 16385\n"));
	EXPECT_TRUE(Quiet(b));
}

TEST_F(NetChannel, HostileDatagramsAreDropped) {
	Switches(false, true);
	// A well-formed block, used both as the follow-up from the real peer and as the body of the
	// sequence jump, where only the sequence number is wrong.
	const Bytes good = ChannelBlock(ChannelPayload(0, {}, { 1, 2, 3 }));
	struct Case {
		const char *name;
		Bytes afterId;
	} cases[] = {
		{ "too short", Bytes{ 1, 0 } },
		{ "negative payload size", WholeDatagram(1, ChannelBlock(ChannelPayload(0, {}, {}), -5)) },
		{ "payload size beyond the buffer", WholeDatagram(1, ChannelBlock(ChannelPayload(0, {}, {}), 32767)) },
		{ "negative reliable length", WholeDatagram(1, ChannelBlock(ChannelPayload(0, { { -3, 1, {} } }, {}))) },
		{ "reliable beyond the end", WholeDatagram(1, ChannelBlock(ChannelPayload(0, { { 4000, 1, Bytes(4, 1) } }, {}))) },
		{ "sequence jump", WholeDatagram(1 << 30, good) },
		{ "fragment length beyond the datagram", FragmentDatagram(1, 0, 1300, Bytes(20, 1)) },
		{ "negative fragment length", FragmentDatagram(1, 0, -2, Bytes(20, 1)) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A new channel for each row, so that no row depends on the sequence the previous one
		// reached.
		zxMsgChannel r;
		r.Init(a.GetAdr(), 2);
		EXPECT_FALSE(Feed(r, c.afterId, 0, a.GetAdr()));
		// The channel stays usable for the real peer.
		EXPECT_TRUE(Feed(r, WholeDatagram(2, good), 0, a.GetAdr()));
		EXPECT_EQ((Bytes{ 1, 2, 3 }), Unreliable());
	}
	EXPECT_NE(std::string::npos, Printed().find(": bad reliable message\n"));
	EXPECT_NE(std::string::npos, Printed().find(": illegal fragment length\n"));
}

// [SECTION] Through the loss proxy

TEST_F(NetChannel, ReliableMessagesArriveOnceAndInOrderThroughLoss) {
	// Ends when its input closes, or after a minute.
	zxPythonPeer proxy("tests/framework/net_loss_proxy.py",
					   { "--server-port", std::to_string(b.GetPort()), "--seed", "7", "--loss", "0.3", "--seconds", "60" });
	int clientSide = 0, serverSide = 0;
	ASSERT_TRUE(proxy.out);
	// Reading the two ports waits until the proxy has opened them, so no datagram is sent before
	// it listens.
	ASSERT_EQ(2, fscanf(proxy.out, "%d %d", &clientSide, &serverSide));
	// Each side takes one of the proxy's ports for its peer: the client sends to the first, and
	// the server expects and answers the second.
	netadr_t toProxy = b.GetAdr();
	toProxy.port = (unsigned short)clientSide;
	netadr_t proxyServerSide = b.GetAdr();
	proxyServerSide.port = (unsigned short)serverSide;
	zxMsgChannel client, server;
	client.Init(toProxy, 1);
	server.Init(proxyServerSide, 2);

	const int total = 60;
	int queued = 0;
	std::vector<int> got;
	byte buffer[16384];
	// Times are simulated at 20 ms a frame, so losses are made up for at the speed of the loop.
	// One message is queued every second frame, and the limit of 3000 frames ends a run in which
	// some never arrive.
	for (int frame = 0; frame < 3000 && (int)got.size() < total; frame++) {
		const int time = frame * 20;
		if (queued < total && frame % 2 == 0) {
			// The second byte is 7 times the first, cut to a byte, so a mixed-up entry shows: 40
			// goes with 280 - 256 = 24.
			ASSERT_TRUE(Reliable(client, Bytes{ (byte)queued, (byte)(queued * 7) }));
			queued++;
		}
		// Both sides send in every frame, since a reliable message is repeated with later messages
		// until its acknowledgement comes back in one of the server's.
		SendBytes(client, a, time, Bytes(40, (byte)frame));
		SendBytes(server, b, time, Bytes(10, 0));
		// Drain both sides; the proxy holds a reordered datagram until the next one.
		for (zxPort *p : { &b, &a }) {
			zxMsgChannel &c = p == &b ? server : client;
			netadr_t from;
			int size = 0;
			// The first read waits up to 5 ms for the proxy; after that only what is already there
			// is taken, so a quiet frame costs little time.
			for (int wait = 5; p->GetPacketBlocking(from, buffer, size, sizeof(buffer), wait); wait = 0) {
				zxBitMsg msg;
				msg.Init(buffer, sizeof(buffer));
				msg.BeginWriting();
				msg.SetSize(size);
				msg.BeginReading();
				msg.ReadShort();
				int sequence = 0;
				// The result is not needed: reliable messages are collected inside the channel and
				// fetched below, and a repeated or late datagram may well be refused here.
				c.Process(from, time, msg, sequence);
			}
		}
		byte r[16384];
		zxBitMsg reliable;
		reliable.Init(r, sizeof(r));
		while (server.GetReliableMessage(reliable)) {
			ASSERT_EQ(2, reliable.GetSize());
			EXPECT_EQ((byte)(r[0] * 7), r[1]);
			got.push_back(r[0]);
		}
	}
	ASSERT_EQ(total, (int)got.size());
	for (int i = 0; i < total; i++) {
		EXPECT_EQ(i, got[i]);
	}
	// Shows that datagrams really were lost on the way; without loss the order above would prove
	// nothing.
	EXPECT_GT(server.GetIncomingPacketLoss(), 0.0f);
}

} // namespace
