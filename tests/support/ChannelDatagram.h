#ifndef NORV_TESTS_SUPPORT_CHANNELDATAGRAM_H
#define NORV_TESTS_SUPPORT_CHANNELDATAGRAM_H

// Channel datagrams made by hand, as a peer could send them: the tests and the fuzz seeds
// build whole and fragment datagrams, bad payload sizes and bad reliable lengths with it.
// The bytes start after the channel identifier, where zxMsgChannel::Process reads.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/Compressor.h"
#include "framework/File.h"
#include "zxlib/BitMsg.h"

struct zxReliableEntry {
	int length; // as written, which need not be the size of bytes
	int sequence;
	std::vector<byte> bytes;
};

// ack, the reliable entries, the end mark and the unreliable bytes.
inline std::vector<byte> ChannelPayload(int ack, const std::vector<zxReliableEntry> &reliables,
										const std::vector<byte> &unreliable, bool endMark = true) {
	static byte buffer[16384];
	zxBitMsg msg;
	msg.Init(buffer, sizeof(buffer));
	msg.BeginWriting();
	msg.WriteInt(ack);
	for (const zxReliableEntry &e : reliables) {
		msg.WriteShort(e.length);
		msg.WriteInt(e.sequence);
		msg.WriteData(e.bytes.data(), (int)e.bytes.size());
	}
	if (endMark) {
		msg.WriteShort(0);
	}
	msg.WriteData(unreliable.data(), (int)unreliable.size());
	return std::vector<byte>(buffer, buffer + msg.GetSize());
}

// The block: int16 payload size (sizeField, or the payload's own when -1) and the payload
// compressed as the channel does.
inline std::vector<byte> ChannelBlock(const std::vector<byte> &payload, int sizeField = -1) {
	static byte buffer[2 * 16384 + 16];
	zxBitMsg msg;
	msg.Init(buffer, sizeof(buffer));
	msg.BeginWriting();
	msg.WriteShort(sizeField == -1 ? (int)payload.size() : sizeField);
	zxCompressor *c = zxCompressor::AllocRunLength_ZeroBased();
	{
		zxFile_BitMsg file(msg);
		c->Init(&file, true, 3);
		c->Write(payload.data(), (int)payload.size());
		c->FinishCompress();
	}
	delete c;
	return std::vector<byte>(buffer, buffer + msg.GetSize());
}

inline void PutLE(std::vector<byte> &out, uint32_t v, int bytes) {
	for (int i = 0; i < bytes; i++) {
		out.push_back((byte)(v >> (8 * i)));
	}
}

inline std::vector<byte> WholeDatagram(int sequence, const std::vector<byte> &block) {
	// Sized first: GCC 12 at -O3 takes a grown-then-appended vector for an overread.
	std::vector<byte> out(4 + block.size());
	for (int i = 0; i < 4; i++) {
		out[static_cast<size_t>(i)] = (byte)((uint32_t)sequence >> (8 * i));
	}
	std::copy(block.begin(), block.end(), out.begin() + 4);
	return out;
}

inline std::vector<byte> FragmentDatagram(int sequence, int start, int length, const std::vector<byte> &data) {
	std::vector<byte> out;
	PutLE(out, (uint32_t)sequence | 0x80000000u, 4);
	PutLE(out, (uint32_t)start, 2);
	PutLE(out, (uint32_t)length, 2);
	out.insert(out.end(), data.begin(), data.end());
	return out;
}

#endif
