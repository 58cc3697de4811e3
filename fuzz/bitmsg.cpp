// Bit messages from peers: strings, dictionary deltas, the reliable-message queue's wire
// form and the delta coder reading against a base.
// Input: a program byte count n, n program bytes, a split byte, then the message bytes;
// the split divides them into a base and a delta for the coder.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/support/FuzzHost.h"
#include "zxlib/BitMsg.h"
#include "zxlib/Dict.h"

namespace {

void ReadPlain(const zxBitMsg &msg, uint8_t flags) {
	char small[5];
	char text[1024];
	msg.BeginReading();
	msg.ReadBits(1 + (flags & 31));
	msg.ReadString(small, sizeof(small));
	if (strlen(small) >= sizeof(small)) {
		__builtin_trap();
	}
	const int l = msg.ReadString(text, sizeof(text));
	if (l != (int)strlen(text) || strchr(text, '%')) {
		__builtin_trap();
	}
	msg.ReadDeltaByteCounter(flags);
	msg.ReadDeltaShortCounter(flags * 257);
	msg.ReadDeltaIntCounter(flags * 65537);
	netadr_t adr;
	msg.ReadNetadr(&adr);
	uint8_t block[64];
	if (msg.ReadData(block, flags & 63) > (flags & 63)) {
		__builtin_trap();
	}
	if (msg.GetReadCount() > msg.GetSize()) {
		__builtin_trap();
	}
}

// A dictionary read from a delta survives being sent on: the first resend may fold keys
// that differ only above 127 (sent 7-bit), after that the pairs are stable.
int Resend(const zxDict &dict, zxDict &back) {
	static byte buf[1 << 17];
	zxBitMsg out;
	out.Init(buf, sizeof(buf));
	out.BeginWriting();
	out.WriteDeltaDict(dict, nullptr);
	out.BeginReading();
	out.ReadDeltaDict(back, nullptr);
	return back.GetNumKeyVals();
}

void ReadDict(const zxBitMsg &msg, uint8_t flags) {
	zxDict base;
	base.Set("name", "player");
	base.Set("model", "m");
	zxDict dict;
	msg.BeginReading();
	msg.ReadDeltaDict(dict, (flags & 1) ? &base : nullptr);

	zxDict once, twice;
	if (Resend(dict, once) > dict.GetNumKeyVals() || Resend(once, twice) != once.GetNumKeyVals() ||
		twice.Checksum() != once.Checksum()) {
		__builtin_trap();
	}
}

void ReadQueue(const zxBitMsg &msg) {
	static zxMsgQueue queue;
	static byte out[16384];
	msg.BeginReading();
	queue.ReadFromMsg(msg);
	if (queue.GetTotalSize() > msg.GetSize()) {
		__builtin_trap();
	}
	int size;
	for (int i = 0; i < 20000 && queue.GetDirect(out, (int)sizeof(out), size); i++) {
		if (size < 0 || size > (int)sizeof(out)) {
			__builtin_trap();
		}
	}
}

// The coder reads a record whose fields the program chooses, against a base message.
void ReadDelta(const zxBitMsg &base, const zxBitMsg &delta, const uint8_t *program, int count) {
	static byte newBuf[1 << 20];
	zxBitMsg newBase;
	newBase.Init(newBuf, sizeof(newBuf));
	newBase.SetAllowOverflow(true);
	newBase.BeginWriting();
	base.BeginReading();
	delta.BeginReading();
	zxBitMsgDelta coder;
	coder.Init((program[0] & 1) ? &base : nullptr, &newBase, &delta);
	char text[1024];
	byte block[1024];
	zxDict dict;
	for (int i = 0; i < count; i++) {
		const uint8_t op = program[i];
		switch (op % 12) {
		case 0: coder.ReadBits(1 + (op >> 4) % 32); break;
		case 1: coder.ReadChar(); break;
		case 2: coder.ReadShort(); break;
		case 3: coder.ReadInt(); break;
		case 4: coder.ReadString(text, 1 + (op >> 2)); break;
		case 5: coder.ReadData(block, op >> 2); break;
		case 6: coder.ReadDict(dict); break;
		case 7: coder.ReadDeltaByte(op); break;
		case 8: coder.ReadDeltaShort(op); break;
		case 9: coder.ReadDeltaByteCounter(op); break;
		case 10: coder.ReadDeltaShortCounter(op); break;
		default: coder.ReadDeltaIntCounter(op); break;
		}
	}
	if (newBase.IsOverflowed()) {
		__builtin_trap(); // each field writes at most what it read
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size < 2 || size > 8192) {
		return 0;
	}
	const int n = data[0] % 32;
	if ((size_t)n + 2 > size) {
		return 0;
	}
	const uint8_t *program = data + 1;
	const uint8_t split = data[1 + n];
	const uint8_t *body = data + 2 + n;
	const int bodySize = (int)(size - 2 - (size_t)n);
	const uint8_t flags = n ? program[0] : 0;

	try {
		zxBitMsg msg;
		msg.Init(body, bodySize);
		msg.SetSize(bodySize);
		ReadPlain(msg, flags);
		ReadDict(msg, flags);
		ReadQueue(msg);

		const int cut = bodySize * split / 256;
		zxBitMsg base, delta;
		base.Init(body, cut);
		base.SetSize(cut);
		delta.Init(body + cut, bodySize - cut);
		delta.SetSize(bodySize - cut);
		if (n) {
			ReadDelta(base, delta, program, n);
		}
	} catch (const zxException &) {
	}
	return 0;
}
