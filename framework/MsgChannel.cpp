// The sequenced message channel: datagram layout, fragments, reliable messages and rates.

#include "framework/MsgChannel.h"

#include <climits>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Compressor.h"
#include "framework/File.h"

// Exchanges datagrams with one peer, each carrying an unreliable message plus the reliable
// messages still queued. SendMessage packs both into a compressed block and sends it whole or as
// fragments; after the first fragment the owner must call SendNextFragment until none are left
// before sending again. Process filters by sequence number, joins fragments and unpacks the block,
// whose acknowledgement trims the send queue. Init creates the compressor both directions use, so
// it has to come before either.
zxCVar net_channelShowPackets("net_channelShowPackets", "0", CVAR_SYSTEM | CVAR_BOOL | CVAR_STATIC, "show all packets");
zxCVar net_channelShowDrop("net_channelShowDrop", "0", CVAR_SYSTEM | CVAR_BOOL | CVAR_STATIC, "show dropped packets");

namespace {

// A spoofed sequence far ahead would make every later datagram "out of order".
const int MAX_SEQUENCE_JUMP = 1000;
// The run-length code grows a payload at most twofold.
const int MAX_COMPRESSED_SIZE = 2 * MAX_MESSAGE_SIZE + 16;

// The bytes of about the last second: what is older than a second fades out in proportion.
void SlideRateWindow(int time, int size, int &windowTime, int &windowBytes) {
	// windowTime is stored as the previous call's time less 1000, so old is simply the
	// milliseconds since that call. With 8000 bytes in the window and 250 ms gone, 2000 bytes fade
	// and 6000 stay before size is added.
	const int old = time - windowTime - 1000;
	if (old >= 1000) {
		// All of it; and the product below would overflow after a long pause.
		windowBytes = 0;
	} else if (old > 0) {
		// The product is taken in 64 bits because some 2.2 million bytes times 999 already passes
		// the range of int.
		windowBytes -= (int)((long long)windowBytes * old / 1000);
		if (windowBytes < 0) {
			windowBytes = 0;
		}
	}
	windowTime = time - 1000;
	windowBytes += size;
}

bool ShowDrops() {
	return net_channelShowDrop.GetBool() || net_channelShowPackets.GetBool();
}

} // namespace

// The compressor starts null so that Init and Shutdown can delete it unconditionally.
zxMsgChannel::zxMsgChannel() {
	remoteAddress = netadr_t();
	identifier = -1;
	compressor = nullptr;
	Reset();
}

zxMsgChannel::~zxMsgChannel() {
	Shutdown();
}

// May be called again for a new peer: the old compressor is deleted first. Reset puts the rate
// limit back to 50000, so SetMaxOutgoingRate belongs after this call.
void zxMsgChannel::Init(const netadr_t adr, const int id) {
	remoteAddress = adr;
	identifier = id;
	delete compressor;
	compressor = zxCompressor::AllocRunLength_ZeroBased();
	Reset();
}

void zxMsgChannel::Reset() {
	maxRate = 50000;
	ResetRate();
	outgoingCompression = incomingCompression = 0.0f;
	incomingReceivedPackets = incomingDroppedPackets = 0.0f;
	incomingPacketLossTime = 0;
	// The first datagram is number 1 and the last one received counts as 0, so a new connection
	// starts with no gap.
	outgoingSequence = 1;
	incomingSequence = 0;
	unsentFragments = false;
	unsentFragmentStart = 0;
	fragmentSequence = 0;
	fragmentLength = 0;
	ClearReliableMessages();
}

void zxMsgChannel::Shutdown() {
	delete compressor;
	compressor = nullptr;
}

// Forgets the traffic history but keeps maxRate.
void zxMsgChannel::ResetRate() {
	lastSendTime = 0;
	lastDataBytes = 0;
	outgoingRateTime = 0;
	outgoingRateBytes = 0;
	incomingRateTime = 0;
	incomingRateBytes = 0;
}

// With nothing counted yet the division would be 0 by 0. For 95 received and 5 dropped the result
// is 5.
float zxMsgChannel::GetIncomingPacketLoss() const {
	if (incomingReceivedPackets == 0.0f && incomingDroppedPackets == 0.0f) {
		return 0.0f;
	}
	return incomingDroppedPackets * 100.0f / (incomingReceivedPackets + incomingDroppedPackets);
}

// [SECTION] Rates

void zxMsgChannel::UpdateOutgoingRate(const int time, const int size) {
	// lastDataBytes is the backlog not yet drained at maxRate bytes per second. At 50000, a
	// backlog of 1400 bytes shrinks by 1000 in 20 ms, leaving 400 plus the new datagram. After
	// more than a second without sending, the old backlog is ignored.
	if (time - lastSendTime > 1000) {
		lastDataBytes = size;
	} else {
		const int left = lastDataBytes - (time - lastSendTime) * maxRate / 1000;
		lastDataBytes = (left < 0 ? 0 : left) + size;
	}
	lastSendTime = time;
	SlideRateWindow(time, size, outgoingRateTime, outgoingRateBytes);
}

void zxMsgChannel::UpdateIncomingRate(const int time, const int size) {
	SlideRateWindow(time, size, incomingRateTime, incomingRateBytes);
}

// Applies the same drain as UpdateOutgoingRate without storing it: 1400 bytes at a rate of 50000
// are gone after 28 ms. A rate of 0 means no limit.
bool zxMsgChannel::ReadyToSend(const int time) const {
	if (!maxRate || time - lastSendTime > 1000) {
		return true;
	}
	return lastDataBytes - (time - lastSendTime) * maxRate / 1000 <= 0;
}

void zxMsgChannel::UpdatePacketLoss(const int time, const int numReceived, const int numDropped) {
	// The stored time lies 5000 ms before the previous call, so scale is the elapsed time over
	// five seconds: 1000 ms later both counts lose a fifth. Beyond five seconds scale exceeds 1
	// and the clamps give zero. A second call with the same time fades nothing.
	if (time - incomingPacketLossTime > 5000) {
		const float scale = (time - incomingPacketLossTime - 5000) * 0.0002f;
		incomingReceivedPackets -= incomingReceivedPackets * scale;
		if (incomingReceivedPackets < 0.0f) {
			incomingReceivedPackets = 0.0f;
		}
		incomingDroppedPackets -= incomingDroppedPackets * scale;
		if (incomingDroppedPackets < 0.0f) {
			incomingDroppedPackets = 0.0f;
		}
	}
	incomingPacketLossTime = time - 5000;
	incomingReceivedPackets += numReceived;
	incomingDroppedPackets += numDropped;
}

// [SECTION] Blocks

// False, with out unchanged, when the compressed block does not fit.
bool zxMsgChannel::WriteMessageData(zxBitMsg &out, const zxBitMsg &msg) {
	byte payloadBuffer[MAX_MESSAGE_SIZE];
	zxBitMsg payload;
	payload.Init(payloadBuffer, sizeof(payloadBuffer));
	payload.BeginWriting();
	// The payload starts with the acknowledgement, the number of the last reliable message
	// accepted from the peer. The queue, a zero length and the unreliable message follow, in the
	// order ReadMessageData expects.
	payload.WriteInt(reliableReceive.GetLast());
	// The caller's estimate keeps the queue, the message and the fields within the buffer.
	const int reliableBytes = reliableSend.GetTotalSize();
	// Copying leaves the queue as it is; messages go out again with each send until
	// ReadMessageData sees them acknowledged.
	reliableSend.CopyToBuffer(payload.GetData() + payload.GetSize());
	payload.SetSize(payload.GetSize() + reliableBytes);
	payload.WriteShort(0);
	payload.WriteData(msg.GetData(), msg.GetSize());

	auto compress = [this, &payload](zxBitMsg &to) {
		zxFile_BitMsg file(to);
		// ReadMessageData must initialise its compressor with the same last argument.
		compressor->Init(&file, true, 3);
		compressor->Write(payload.GetData(), payload.GetSize());
		compressor->FinishCompress();
		outgoingCompression = compressor->GetCompressionRatio();
	};
	// With room for the longest block it goes straight into out.
	if (out.GetRemainingSpace() >= 2 + 2 * payload.GetSize() + 1) {
		out.WriteShort(payload.GetSize());
		compress(out);
		return true;
	}
	// The block is built aside so that one too large leaves out untouched. The buffer is static,
	// hence shared by all channels, whose sends must not overlap.
	static byte packed[MAX_COMPRESSED_SIZE];
	zxBitMsg block;
	block.Init(packed, sizeof(packed));
	block.BeginWriting();
	// Compressing overwrites the ratio, which is put back if the block is not used.
	const float compression = outgoingCompression;
	compress(block);
	if (out.GetRemainingSpace() < 2 + block.GetSize()) {
		outgoingCompression = compression;
		return false;
	}
	// This is the size before compression, which tells the reader how many bytes to unpack.
	out.WriteShort(payload.GetSize());
	out.WriteData(block.GetData(), block.GetSize());
	return true;
}

// Unpacks msg into out and leaves out's read position at the unreliable message. A false result
// can come after acknowledgements and some reliable messages have already been taken in.
bool zxMsgChannel::ReadMessageData(zxBitMsg &out, const zxBitMsg &msg) {
	// The payload size is the peer's: a negative or oversized one cannot be a message.
	const int size = msg.ReadShort();
	if (size < 0 || size > out.GetMaxSize() || !out.GetData()) {
		if (ShowDrops()) {
			common->Printf("%s: illegal payload size %i\n", Sys_NetAdrToString(remoteAddress), size);
		}
		return false;
	}
	out.BeginWriting();
	out.SetSize(size);
	{
		zxFile_BitMsg file(msg);
		compressor->Init(&file, false, 3);
		compressor->Read(out.GetData(), size);
	}
	incomingCompression = compressor->GetCompressionRatio();
	out.BeginReading();

	// With 5, 6 and 7 queued, an ack of 6 removes 5 and 6, and 7 is sent again. The break ends the
	// loop when the queue runs empty under an ack beyond its last message.
	const int ack = out.ReadInt();
	while (reliableSend.GetFirst() <= ack) {
		int dropped;
		if (!reliableSend.Get(nullptr, 0, dropped)) {
			break;
		}
	}

	while (true) {
		const int length = out.ReadShort();
		if (length == 0) {
			break;
		}
		// The 4 is the sequence number that precedes the body; both must lie within the payload.
		if (length < 1 || length + 4 > out.GetRemaingData()) {
			common->Printf("%s: bad reliable message\n", Sys_NetAdrToString(remoteAddress));
			return false;
		}
		const int sequence = out.ReadInt();
		// Only the next number is taken, which keeps the order and skips repeats: after 4, a
		// second 4 is ignored and 5 is added. If 5 does not fit, 6 is refused too.
		if (sequence == reliableReceive.GetLast() + 1) {
			// One that does not fit goes unacknowledged; the peer repeats it.
			reliableReceive.Add(out.GetData() + out.GetReadCount(), length);
		}
		// Steps over the body, whether it was added or not.
		out.ReadData(nullptr, length);
	}
	return true;
}

// [SECTION] Sending

int zxMsgChannel::SendMessage(zxPort &port, const int time, const zxBitMsg &msg) {
	if (remoteAddress.type == NA_BAD) {
		return -1;
	}
	// unsentMsg still holds the block being sent in pieces, and a new message would overwrite it.
	if (unsentFragments) {
		common->Error("zxMsgChannel::SendMessage: called with unsent fragments left");
	}
	// The 8 bytes are the payload size (2), the acknowledgement (4) and the zero that ends the
	// reliable list (2).
	const int totalLength = reliableSend.GetTotalSize() + msg.GetSize() + 8;
	if (totalLength > MAX_MESSAGE_SIZE) {
		common->Printf("zxMsgChannel::SendMessage: message too large, length = %i\n", totalLength);
		return -1;
	}

	unsentMsg.Init(unsentBuffer, sizeof(unsentBuffer));
	unsentMsg.BeginWriting();

	// The choice rests on the uncompressed length, so a 2000-byte message that packs to 900 still
	// travels as a single short fragment. The block is stored without a header because each
	// fragment gets its own.
	if (totalLength >= FRAGMENT_SIZE) {
		if (!WriteMessageData(unsentMsg, msg)) {
			common->Printf("zxMsgChannel::SendMessage: message too large, length = %i\n", totalLength);
			return -1;
		}
		unsentFragments = true;
		unsentFragmentStart = 0;
		SendNextFragment(port, time);
		return outgoingSequence;
	}

	unsentMsg.WriteShort(identifier);
	unsentMsg.WriteInt(outgoingSequence);
	// Fewer than 1300 bytes grow at most twofold: the datagram always fits.
	WriteMessageData(unsentMsg, msg);
	port.SendPacket(remoteAddress, unsentMsg.GetData(), unsentMsg.GetSize());
	UpdateOutgoingRate(time, unsentMsg.GetSize());
	if (net_channelShowPackets.GetBool()) {
		common->Printf("%d send %4i : s = %i ack = %i\n", identifier, unsentMsg.GetSize(), outgoingSequence - 1,
					   incomingSequence);
	}
	return outgoingSequence++;
}

void zxMsgChannel::SendNextFragment(zxPort &port, const int time) {
	if (remoteAddress.type == NA_BAD || !unsentFragments) {
		return;
	}
	byte buffer[MAX_PACKETLEN];
	zxBitMsg datagram;
	datagram.Init(buffer, sizeof(buffer));
	datagram.BeginWriting();

	// A fragment below full size marks the end: 3000 bytes go as 1300, 1300 and 400, and 2600 as
	// 1300, 1300 and 0. The 10-byte header keeps the largest at 1310, under MAX_PACKETLEN.
	int length = unsentMsg.GetSize() - unsentFragmentStart;
	if (length > FRAGMENT_SIZE) {
		length = FRAGMENT_SIZE;
	}
	datagram.WriteShort(identifier);
	// The top bit marks a fragment. All fragments of a block share one sequence number, which
	// advances only after the last.
	datagram.WriteInt(outgoingSequence | (int)0x80000000u);
	datagram.WriteShort(unsentFragmentStart);
	datagram.WriteShort(length);
	datagram.WriteData(unsentMsg.GetData() + unsentFragmentStart, length);
	port.SendPacket(remoteAddress, datagram.GetData(), datagram.GetSize());
	UpdateOutgoingRate(time, datagram.GetSize());
	if (net_channelShowPackets.GetBool()) {
		common->Printf("%d send %4i : s = %i fragment = %i,%i\n", identifier, datagram.GetSize(), outgoingSequence - 1,
					   unsentFragmentStart, length);
	}
	unsentFragmentStart += length;
	// A block that is a multiple of the fragment size ends with an empty fragment.
	if (unsentFragmentStart == unsentMsg.GetSize() && length != FRAGMENT_SIZE) {
		outgoingSequence++;
		unsentFragments = false;
	}
}

// [SECTION] Receiving

bool zxMsgChannel::Process(const netadr_t from, int time, zxBitMsg &msg, int &sequence) {
	UpdateIncomingRate(time, msg.GetSize());

	if (msg.GetRemaingData() < 4) {
		return false;
	}
	sequence = msg.ReadInt();
	const bool fragmented = (sequence & (int)0x80000000u) != 0;
	int fragStart = 0;
	int fragLength = 0;
	if (fragmented) {
		sequence &= 0x7fffffff;
		fragStart = msg.ReadShort();
		fragLength = msg.ReadShort();
	}
	if (net_channelShowPackets.GetBool()) {
		if (fragmented) {
			common->Printf("%d recv %4i : s = %i fragment = %i,%i\n", identifier, msg.GetSize(), sequence, fragStart,
						   fragLength);
		} else {
			common->Printf("%d recv %4i : s = %i\n", identifier, msg.GetSize(), sequence);
		}
	}

	// Covers duplicates as well as late arrivals, including fragments of a message already
	// completed.
	if (sequence <= incomingSequence) {
		if (ShowDrops()) {
			common->Printf("%s: out of order packet %i at %i\n", Sys_NetAdrToString(remoteAddress), sequence,
						   incomingSequence);
		}
		return false;
	}
	// The sum is 64-bit so that it cannot overflow near the largest sequence. At 10, number 1010
	// is still accepted and 1011 is not.
	if ((long long)sequence > (long long)incomingSequence + MAX_SEQUENCE_JUMP) {
		if (ShowDrops()) {
			common->Printf("%s: sequence jump %i at %i\n", Sys_NetAdrToString(remoteAddress), sequence,
						   incomingSequence);
		}
		UpdatePacketLoss(time, 0, 1);
		return false;
	}

	const int dropped = sequence - incomingSequence - 1;
	if (dropped > 0) {
		if (ShowDrops()) {
			common->Printf("%s: dropped %i packets at %i\n", Sys_NetAdrToString(remoteAddress), dropped, sequence);
		}
		UpdatePacketLoss(time, 0, dropped);
	}

	if (fragmented) {
		// A fragment with a new number abandons whatever was collected of the earlier message.
		if (sequence != fragmentSequence) {
			fragmentSequence = sequence;
			fragmentLength = 0;
		}
		// Fragments must arrive in order without gaps: with 1300 bytes collected, one starting at
		// 2600 is refused, and the message cannot be completed.
		if (fragStart != fragmentLength) {
			if (ShowDrops()) {
				common->Printf("%s: dropped a message fragment at seq %d\n", Sys_NetAdrToString(remoteAddress), sequence);
			}
			UpdatePacketLoss(time, 0, 1);
			return false;
		}
		if (fragLength < 0 || fragLength > msg.GetRemaingData() || fragmentLength + fragLength > MAX_MESSAGE_SIZE) {
			if (ShowDrops()) {
				common->Printf("%s: illegal fragment length\n", Sys_NetAdrToString(remoteAddress));
			}
			UpdatePacketLoss(time, 0, 1);
			return false;
		}
		msg.ReadData(fragmentBuffer + fragmentLength, fragLength);
		fragmentLength += fragLength;
		UpdatePacketLoss(time, 1, 0);
		// A full fragment means more will follow, so false here only says that the message is not
		// complete yet.
		if (fragLength == FRAGMENT_SIZE) {
			return false;
		}
	} else {
		int rest = msg.GetRemaingData();
		if (rest > MAX_MESSAGE_SIZE) {
			rest = MAX_MESSAGE_SIZE;
		}
		fragmentLength = msg.ReadData(fragmentBuffer, rest);
		UpdatePacketLoss(time, 1, 0);
	}

	// Advanced before unpacking, so a datagram whose payload turns out bad is not accepted a
	// second time.
	incomingSequence = sequence;

	// The block is read from fragmentBuffer because msg, whose datagram has been copied out, now
	// becomes the destination.
	zxBitMsg block;
	block.Init(fragmentBuffer, fragmentLength);
	block.SetSize(fragmentLength);
	block.BeginReading();
	// The next fragmented message starts afresh.
	fragmentLength = 0;
	if (!ReadMessageData(msg, block)) {
		return false;
	}
	// Only a datagram that read cleanly may move the peer to another port (a NAT that
	// translated it); anyone could send the others.
	if (from.port != remoteAddress.port) {
		common->Printf("zxMsgChannel::Process: fixing up a translated port\n");
		remoteAddress.port = from.port;
	}
	return true;
}

// [SECTION] Reliable messages

bool zxMsgChannel::SendReliableMessage(const zxBitMsg &msg) {
	// This only queues the message; it leaves with the next SendMessage.
	if (remoteAddress.type == NA_BAD) {
		return false;
	}
	if (!reliableSend.Add(msg.GetData(), msg.GetSize())) {
		common->Warning("zxMsgChannel::SendReliableMessage: overflowed");
		return false;
	}
	return true;
}

// Hands out one message per call, in order, so the owner repeats it until it returns false.
bool zxMsgChannel::GetReliableMessage(zxBitMsg &msg) {
	int size;
	if (!msg.GetData() || !reliableReceive.Get(msg.GetData(), msg.GetMaxSize(), size)) {
		return false;
	}
	msg.BeginWriting();
	msg.SetSize(size);
	msg.BeginReading();
	return true;
}

void zxMsgChannel::ClearReliableMessages() {
	// The peer's first reliable message is 1, which is one past the receive queue's starting 0.
	// Both ends have to restart together, or the numbers no longer meet.
	reliableSend.Init(1);
	reliableReceive.Init(0);
}
