#ifndef NORV_FUZZ_SUPPORT_FUZZCHANNELINPUT_H
#define NORV_FUZZ_SUPPORT_FUZZCHANNELINPUT_H

// The sequenced targets' input as one channel datagram after its 16-bit identifier, as a
// peer's channel would send it: from the input's offset at, up to count reliable messages,
// each a uint16 length and its bytes (an empty one is left out), then the unreliable
// message to the end of the input.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/ChannelDatagram.h"

inline std::vector<byte> FuzzChannelDatagram(const uint8_t *data, size_t size, size_t at, int count) {
	std::vector<zxReliableEntry> reliables;
	for (int i = 0; i < count && at + 2 <= size; i++) {
		size_t length = data[at] | (data[at + 1] << 8);
		at += 2;
		if (length > size - at) {
			length = size - at;
		}
		if (length == 0) {
			continue;
		}
		zxReliableEntry e;
		e.length = static_cast<int>(length);
		e.sequence = static_cast<int>(reliables.size()) + 1;
		e.bytes.assign(data + at, data + at + length);
		reliables.push_back(e);
		at += length;
	}
	const std::vector<byte> unreliable(data + (at < size ? at : size), data + size);
	return WholeDatagram(1, ChannelBlock(ChannelPayload(0, reliables, unreliable)));
}

#endif
