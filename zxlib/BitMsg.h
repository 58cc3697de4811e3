#ifndef NORV_ZXLIB_BITMSG_H
#define NORV_ZXLIB_BITMSG_H

// zxBitMsg: values of 1 to 32 bits packed without gaps into a caller-owned buffer, least
// significant bit first. This is the wire format between peers, and the game module writes
// and reads the same messages with its own copy of this code: the bit layout is fixed and
// so is the object layout.
//
// zxBitMsgDelta codes a stream of values against a base stream written in the same order;
// zxMsgQueue is the 16384-byte ring of sequenced reliable messages.
//
// Writes that do not fit end the process unless allowOverflow is set. Anything a peer
// supplied (strings, blocks) must be capped by the caller before it is written.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zxlib/Lib.h"
#include "zxlib/NetAdr.h"
#include "zxlib/math/Math.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

typedef unsigned char byte;

class zxDict;
struct zxBitMsgLayout;
class zxBitMsgDelta;

// Angles on the wire: a full turn in 8 or 16 bits.
#define ANGLE2BYTE(x) ((int)((x) * (256.0f / 360.0f)) & 255)
#define BYTE2ANGLE(x) ((x) * (360.0f / 256.0f))
#define ANGLE2SHORT(x) ((int)((x) * (65536.0f / 360.0f)) & 65535)
#define SHORT2ANGLE(x) ((x) * (360.0f / 65536.0f))

class zxBitMsg {
	friend struct zxBitMsgLayout;
	friend class zxBitMsgDelta;

public:
	zxBitMsg();

	void Init(byte *data, int length);
	void Init(const byte *data, int length);
	byte *GetData() { return writeData; }
	const byte *GetData() const { return readData; }
	int GetMaxSize() const { return maxSize; }
	void SetAllowOverflow(bool set) { allowOverflow = set; }
	bool IsOverflowed() const { return overflowed; }

	int GetSize() const { return curSize; }
	// After a packet was received into the buffer; never beyond the buffer.
	void SetSize(int size);
	int GetWriteBit() const { return writeBit; }
	void SetWriteBit(int bit) { writeBit = bit & 7; }
	int GetNumBitsWritten() const { return (curSize << 3) - ((8 - writeBit) & 7); }
	int GetRemainingWriteBits() const { return (maxSize << 3) - GetNumBitsWritten(); }
	void SaveWriteState(int &s, int &b) const {
		s = curSize;
		b = writeBit;
	}
	void RestoreWriteState(int s, int b);

	int GetReadCount() const { return readCount; }
	void SetReadCount(int bytes) const { readCount = bytes < 0 ? 0 : bytes; }
	int GetReadBit() const { return readBit; }
	void SetReadBit(int bit) const { readBit = bit & 7; }
	int GetNumBitsRead() const { return (readCount << 3) - ((8 - readBit) & 7); }
	int GetRemainingReadBits() const { return (curSize << 3) - GetNumBitsRead(); }
	void SaveReadState(int &c, int &b) const {
		c = readCount;
		b = readBit;
	}
	// The read cursor is the reader's own, as BeginReading's is.
	void RestoreReadState(int c, int b) const {
		SetReadCount(c);
		SetReadBit(b);
	}

	void BeginWriting();
	int GetRemainingSpace() const { return maxSize - curSize; }
	void WriteByteAlign() { writeBit = 0; }

	void WriteBits(int value, int numBits) {
		// Five bytes of the buffer from the current byte hold any field: inline, as the byte
		// loop would, the bits below in the current byte kept, the other bytes begun cleared,
		// nothing after them touched.
		const int pos = GetNumBitsWritten();
		if (numBits != 0 && numBits >= -31 && numBits <= 32 && writeData && pos >= 0 && (pos >> 3) + 5 <= maxSize) {
			const int n = numBits < 0 ? -numBits : numBits;
			CountValueOverflow(value, numBits);
			byte *at = writeData + (pos >> 3);
			const int bit = pos & 7;
			const uint32_t field = n == 32 ? (uint32_t)value : (uint32_t)value & ((1u << n) - 1u);
			const uint64_t word = (bit ? (uint64_t)at[0] : 0) | (uint64_t)field << bit;
			const int bytes = (bit + n + 7) >> 3;
			if (bytes >= 4) {
				const uint32_t low = (uint32_t)word;
				memcpy(at, &low, sizeof(low));
				if (bytes == 5) {
					at[4] = (byte)(word >> 32);
				}
			} else if (bytes >= 2) {
				const uint16_t low = (uint16_t)word;
				memcpy(at, &low, sizeof(low));
				if (bytes == 3) {
					at[2] = (byte)(word >> 16);
				}
			} else {
				at[0] = (byte)word;
			}
			curSize = (pos + n + 7) >> 3;
			writeBit = (pos + n) & 7;
			return;
		}
		WriteBitsAtEnd(value, numBits);
	}
	void WriteChar(int c) { WriteBits(c, -8); }
	void WriteByte(int c) { WriteBits(c, 8); }
	void WriteShort(int c) { WriteBits(c, -16); }
	void WriteUShort(int c) { WriteBits(c, 16); }
	void WriteInt(int c) { WriteBits(c, 32); }
	void WriteFloat(float f) {
		int bits;
		memcpy(&bits, &f, sizeof(bits));
		WriteBits(bits, 32);
	}
	void WriteFloat(float f, int exponentBits, int mantissaBits);
	void WriteAngle8(float f) { WriteByte(ANGLE2BYTE(f)); }
	void WriteAngle16(float f) { WriteShort(ANGLE2SHORT(f)); }
	void WriteDir(const zxVec3 &dir, int numBits) { WriteBits(DirToBits(dir, numBits), numBits); }
	// maxLength bounds the stored text to maxLength - 1 characters; -1 means no bound.
	void WriteString(const char *s, int maxLength = -1, bool make7Bit = true);
	void WriteData(const void *data, int length);
	void WriteNetadr(const netadr_t adr);
	void WriteBool(bool c) { WriteBits(c ? 1 : 0, 1); }
	void WriteVec3(const zxVec3 &v);
	void WriteMat3(const zxMat3 &m);

	void WriteDeltaChar(int oldValue, int newValue) { WriteDelta(oldValue, newValue, -8); }
	void WriteDeltaByte(int oldValue, int newValue) { WriteDelta(oldValue, newValue, 8); }
	void WriteDeltaShort(int oldValue, int newValue) { WriteDelta(oldValue, newValue, -16); }
	void WriteDeltaInt(int oldValue, int newValue) { WriteDelta(oldValue, newValue, 32); }
	void WriteDeltaFloat(float oldValue, float newValue);
	void WriteDeltaFloat(float oldValue, float newValue, int exponentBits, int mantissaBits);
	void WriteDeltaByteCounter(int oldValue, int newValue) { WriteDeltaCounter(oldValue, newValue, 8, 3); }
	void WriteDeltaShortCounter(int oldValue, int newValue) { WriteDeltaCounter(oldValue, newValue, 16, 4); }
	void WriteDeltaIntCounter(int oldValue, int newValue) { WriteDeltaCounter(oldValue, newValue, 32, 5); }
	bool WriteDeltaDict(const zxDict &dict, const zxDict *base);

	void BeginReading() const;
	int GetRemaingData() const { return curSize - readCount; }
	void ReadByteAlign() const { readBit = 0; }

	// Signed when numBits is negative (at most 31 bits then).
	int ReadBits(int numBits) const {
		// Eight whole bytes of the message hold every bit wanted: one load, inline, as the
		// readers of snapshots and commands take a few bits at a time.
		const int pos = GetNumBitsRead();
		if (numBits != 0 && numBits >= -31 && numBits <= 32 && readData && (pos >> 3) + 8 <= curSize) {
			const int n = numBits < 0 ? -numBits : numBits;
			uint64_t word;
			memcpy(&word, readData + (pos >> 3), sizeof(word));
			readCount = (pos + n + 7) >> 3;
			readBit = (pos + n) & 7;
			const uint64_t top = (word >> (pos & 7)) << (64 - n);
			return numBits < 0 ? (int)((int64_t)top >> (64 - n)) : (int)(uint32_t)(top >> (64 - n));
		}
		return ReadBitsAtEnd(numBits);
	}
	int ReadChar() const { return ReadBits(-8); }
	int ReadByte() const { return ReadBits(8); }
	int ReadShort() const { return ReadBits(-16); }
	int ReadUShort() const { return ReadBits(16); }
	int ReadInt() const { return ReadBits(32); }
	float ReadFloat() const {
		const int bits = ReadBits(32);
		float f;
		memcpy(&f, &bits, sizeof(f));
		return f;
	}
	float ReadFloat(int exponentBits, int mantissaBits) const;
	float ReadAngle8() const { return BYTE2ANGLE(ReadByte()); }
	float ReadAngle16() const { return SHORT2ANGLE(ReadShort()); }
	zxVec3 ReadDir(int numBits) const { return BitsToDir(ReadBits(numBits), numBits); }
	int ReadString(char *buffer, int bufferSize) const;
	int ReadData(void *data, int length) const;
	void ReadNetadr(netadr_t *adr) const;
	bool ReadBool() const { return ReadBits(1) == 1; }
	zxVec3 ReadVec3() const;
	zxMat3 ReadMat3() const;

	int ReadDeltaChar(int oldValue) const { return ReadDelta(oldValue, -8); }
	int ReadDeltaByte(int oldValue) const { return ReadDelta(oldValue, 8); }
	int ReadDeltaShort(int oldValue) const { return ReadDelta(oldValue, -16); }
	int ReadDeltaInt(int oldValue) const { return ReadDelta(oldValue, 32); }
	float ReadDeltaFloat(float oldValue) const;
	float ReadDeltaFloat(float oldValue, int exponentBits, int mantissaBits) const;
	int ReadDeltaByteCounter(int oldValue) const { return ReadDeltaCounter(oldValue, 8, 3); }
	int ReadDeltaShortCounter(int oldValue) const { return ReadDeltaCounter(oldValue, 16, 4); }
	int ReadDeltaIntCounter(int oldValue) const { return ReadDeltaCounter(oldValue, 32, 5); }
	bool ReadDeltaDict(zxDict &dict, const zxDict *base) const;

	static int DirToBits(const zxVec3 &dir, int numBits);
	static zxVec3 BitsToDir(int bits, int numBits);

private:
	// The checks, and the last bytes of the message, bit by bit.
	int ReadBitsAtEnd(int numBits) const;
	void WriteBitsAtEnd(int value, int numBits);
	// Out-of-range values still go out as their low bits; they are only counted.
	void CountValueOverflow(int value, int numBits) {
		if (numBits == 32) {
			return;
		}
		const int64_t v = value;
		if (numBits > 0) {
			if (v < 0 || v >= (int64_t(1) << numBits)) {
				numValueOverflows++;
			}
		} else {
			const int64_t r = int64_t(1) << (-numBits - 1);
			if (v < -r || v > r - 1) {
				numValueOverflows++;
			}
		}
	}
	byte *writeData;
	const byte *readData;
	int maxSize;
	int curSize;
	int writeBit;
	mutable int readCount;
	mutable int readBit;
	int numValueOverflows;
	bool allowOverflow;
	bool overflowed;

	bool CheckOverflow(int numBits);
	byte *GetByteSpace(int length);
	void WriteDelta(int oldValue, int newValue, int numBits);
	int ReadDelta(int oldValue, int numBits) const;
	void WriteDeltaCounter(int oldValue, int newValue, int width, int countBits);
	int ReadDeltaCounter(int oldValue, int width, int countBits) const;
};

struct zxBitMsgLayout {
	static_assert(sizeof(zxBitMsg) == 48, "zxBitMsg layout");
	static_assert(offsetof(zxBitMsg, writeData) == 0, "zxBitMsg layout");
	static_assert(offsetof(zxBitMsg, readData) == 8, "zxBitMsg layout");
	static_assert(offsetof(zxBitMsg, maxSize) == 16, "zxBitMsg layout");
	static_assert(offsetof(zxBitMsg, curSize) == 20, "zxBitMsg layout");
	static_assert(offsetof(zxBitMsg, writeBit) == 24, "zxBitMsg layout");
	static_assert(offsetof(zxBitMsg, readCount) == 28, "zxBitMsg layout");
	static_assert(offsetof(zxBitMsg, readBit) == 32, "zxBitMsg layout");
	static_assert(offsetof(zxBitMsg, numValueOverflows) == 36, "zxBitMsg layout");
	static_assert(offsetof(zxBitMsg, allowOverflow) == 40, "zxBitMsg layout");
	static_assert(offsetof(zxBitMsg, overflowed) == 41, "zxBitMsg layout");
};

inline zxBitMsg::zxBitMsg()
	: writeData(nullptr), readData(nullptr), maxSize(0), curSize(0), writeBit(0), readCount(0), readBit(0),
	  numValueOverflows(0), allowOverflow(false), overflowed(false) {
}

inline void zxBitMsg::Init(byte *data, int length) {
	writeData = data;
	readData = data;
	maxSize = length;
}

inline void zxBitMsg::Init(const byte *data, int length) {
	writeData = nullptr;
	readData = data;
	maxSize = length;
}

inline void zxBitMsg::SetSize(int size) {
	curSize = size < 0 ? 0 : size > maxSize ? maxSize
											: size;
}

inline void zxBitMsg::RestoreWriteState(int s, int b) {
	curSize = s < 0 ? 0 : s > maxSize ? maxSize
									  : s;
	writeBit = b & 7;
	// later bits are OR-ed in: clear what was written above the restored position
	if (writeBit && curSize > 0 && writeData) {
		writeData[curSize - 1] &= (byte)((1 << writeBit) - 1);
	}
}

inline void zxBitMsg::BeginWriting() {
	curSize = 0;
	writeBit = 0;
	overflowed = false;
	numValueOverflows = 0;
}

inline void zxBitMsg::BeginReading() const {
	readCount = 0;
	readBit = 0;
}

// Codes values against a base stream read in step: an unchanged value costs one bit.
// newBase, when given, receives the full new stream to serve as the next base.
class zxBitMsgDelta {
public:
	zxBitMsgDelta() : base(nullptr), newBase(nullptr), writeDelta(nullptr), readDelta(nullptr), changed(false) {}

	void Init(const zxBitMsg *base, zxBitMsg *newBase, zxBitMsg *delta);
	void Init(const zxBitMsg *base, zxBitMsg *newBase, const zxBitMsg *delta);
	bool HasChanged() const { return changed; }

	void WriteBits(int value, int numBits);
	void WriteChar(int c) { WriteBits(c, -8); }
	void WriteByte(int c) { WriteBits(c, 8); }
	void WriteShort(int c) { WriteBits(c, -16); }
	void WriteUShort(int c) { WriteBits(c, 16); }
	void WriteInt(int c) { WriteBits(c, 32); }
	void WriteString(const char *s, int maxLength = -1);
	// Against a base a block holds at most WORK_BUFFER_SIZE bytes.
	void WriteData(const void *data, int length);
	void WriteDict(const zxDict &dict);

	void WriteDeltaChar(int oldValue, int newValue) { WriteDelta(oldValue, newValue, -8); }
	void WriteDeltaByte(int oldValue, int newValue) { WriteDelta(oldValue, newValue, 8); }
	void WriteDeltaShort(int oldValue, int newValue) { WriteDelta(oldValue, newValue, -16); }
	void WriteDeltaByteCounter(int oldValue, int newValue) { WriteDeltaCounter(oldValue, newValue, 8); }
	void WriteDeltaShortCounter(int oldValue, int newValue) { WriteDeltaCounter(oldValue, newValue, 16); }
	void WriteDeltaIntCounter(int oldValue, int newValue) { WriteDeltaCounter(oldValue, newValue, 32); }

	int ReadBits(int numBits) const;
	int ReadChar() const { return ReadBits(-8); }
	int ReadByte() const { return ReadBits(8); }
	int ReadShort() const { return ReadBits(-16); }
	int ReadUShort() const { return ReadBits(16); }
	int ReadInt() const { return ReadBits(32); }
	void ReadString(char *buffer, int bufferSize) const;
	void ReadData(void *data, int length) const;
	void ReadDict(zxDict &dict) const;

	int ReadDeltaChar(int oldValue) const { return ReadDelta(oldValue, -8); }
	int ReadDeltaByte(int oldValue) const { return ReadDelta(oldValue, 8); }
	int ReadDeltaShort(int oldValue) const { return ReadDelta(oldValue, -16); }
	int ReadDeltaByteCounter(int oldValue) const { return ReadDeltaCounter(oldValue, 8); }
	int ReadDeltaShortCounter(int oldValue) const { return ReadDeltaCounter(oldValue, 16); }
	int ReadDeltaIntCounter(int oldValue) const { return ReadDeltaCounter(oldValue, 32); }

	static const int WORK_BUFFER_SIZE = 1024;

private:
	const zxBitMsg *base;
	zxBitMsg *newBase;
	zxBitMsg *writeDelta;
	const zxBitMsg *readDelta;
	mutable bool changed;

	void WriteDelta(int oldValue, int newValue, int numBits);
	int ReadDelta(int oldValue, int numBits) const;
	void WriteDeltaCounter(int oldValue, int newValue, int width);
	int ReadDeltaCounter(int oldValue, int width) const;
};

inline void zxBitMsgDelta::Init(const zxBitMsg *base, zxBitMsg *newBase, zxBitMsg *delta) {
	this->base = base;
	this->newBase = newBase;
	this->writeDelta = delta;
	this->readDelta = nullptr;
	this->changed = false;
}

inline void zxBitMsgDelta::Init(const zxBitMsg *base, zxBitMsg *newBase, const zxBitMsg *delta) {
	this->base = base;
	this->newBase = newBase;
	this->writeDelta = nullptr;
	this->readDelta = delta;
	this->changed = false;
}

// A ring of sequenced messages, each stored as a 16-bit length, a 32-bit sequence number
// and the data, all little-endian and wrapping around the end. One byte always stays free.
class zxMsgQueue {
public:
	static const int MAX_MSG_QUEUE_SIZE = 16384;

	zxMsgQueue();

	void Init(int sequence);

	// False, with nothing written, when the message does not fit.
	bool Add(const byte *data, const int size);
	// Takes out the oldest message into data (skips it when data is NULL). A message longer
	// than dataSize, or one whose stored length runs past the held bytes, is dropped
	// uncopied: false and size 0, as for an empty queue.
	bool Get(byte *data, int dataSize, int &size);
	// As Get, but empty means no held bytes rather than equal sequence numbers.
	bool GetDirect(byte *data, int dataSize, int &size);
	int GetTotalSize() const;
	int GetSpaceLeft() const;
	int GetFirst() const { return first; }
	int GetLast() const { return last; }
	void CopyToBuffer(byte *out) const;
	void WriteToMsg(zxBitMsg &msg) const;
	void ReadFromMsg(const zxBitMsg &msg);

private:
	byte buffer[MAX_MSG_QUEUE_SIZE];
	int first;
	int last;
	int startIndex;
	int endIndex;

	bool Take(byte *data, int dataSize, int &size);
	void WriteByte(byte b);
	byte ReadByte();
	void WriteShort(int s);
	int ReadShort();
	void WriteInt(int l);
	int ReadInt();
	void WriteData(const byte *data, const int size);
	void ReadData(byte *data, const int size);
};

static_assert(sizeof(zxMsgQueue) == 16384 + 16, "zxMsgQueue layout");

#endif
