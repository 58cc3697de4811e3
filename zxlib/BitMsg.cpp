/*
 * Packs integers, floats, strings and dictionaries into a byte buffer at bit granularity, low bits
 * first, and reads them back through a separate cursor. Nothing in the stream describes its
 * layout, so the reader must ask for the same fields, widths and order as the writer. Strings and
 * data blocks start at a fresh byte on both sides. The delta coder runs on top of up to three such
 * messages: it compares each field with a base, sends only a flag when they match, and records the
 * full value in a new base. The queue at the end is a byte ring of numbered messages that can
 * itself travel inside a message.
 */
#include "zxlib/BitMsg.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/Common.h"
#include "zxlib/Dict.h"
#include "zxlib/Str.h"

namespace {

// Size of the stack buffers in ReadDeltaDict. Longer keys and values are cut to 1023 characters,
// while ReadString still consumes the rest.
const int MAX_DICT_STRING = 1024;

// Copies the bit pattern, not the value: 1.0f becomes 0x3F800000. Comparing such integers tells
// 0.0 from -0.0 and treats a NaN as equal to an identical NaN.
int FloatAsInt(float f) {
	int i;
	memcpy(&i, &f, sizeof(i));
	return i;
}

float IntAsFloat(int i) {
	float f;
	memcpy(&f, &i, sizeof(f));
	return f;
}

// Clears the bytes of a block that its message did not hold.
void ZeroTail(void *data, int got, int length) {
	if (got < length) {
		memset(static_cast<byte *>(data) + got, 0, (size_t)(length - got));
	}
}

// LowMask(3) is 7. Shifting a 32-bit value by 32 is undefined in C++, hence the separate case.
uint32_t LowMask(int bits) {
	return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

} // namespace

//
// [SECTION] Writing
//

// The message restarts at its first byte on an allowed overflow; the owner learns of it
// through IsOverflowed.
bool zxBitMsg::CheckOverflow(int numBits) {
	if (numBits > GetRemainingWriteBits()) {
		if (!allowOverflow) {
			zxLib::common->FatalError("zxBitMsg: overflow without allowOverflow set");
		}
		// A field larger than the whole buffer would not fit after a restart either, so it is
		// fatal even when overflow is allowed.
		if (numBits > (maxSize << 3)) {
			zxLib::common->FatalError("zxBitMsg: %i bits is > full message size", numBits);
		}
		zxLib::common->Printf("zxBitMsg: overflow\n");
		overflowed = true;
		curSize = 0;
		writeBit = 0;
		return true;
	}
	return false;
}

// Reserves length bytes and returns where they start; the caller fills them in. After an allowed
// overflow that is the start of the buffer, so the block is still written, whereas WriteBitsAtEnd
// drops its value.
byte *zxBitMsg::GetByteSpace(int length) {
	if (!writeData) {
		zxLib::common->FatalError("zxBitMsg::GetByteSpace: cannot write to message");
	}
	if (length < 0) {
		length = 0;
	}
	// the partly filled byte keeps its bits; the block starts at the next byte
	writeBit = 0;
	// Multiplying a length above INT_MAX / 8 would overflow the int and could pass the check as a
	// small or negative count, so it is replaced by INT_MAX.
	CheckOverflow(length > INT_MAX / 8 ? INT_MAX : length * 8);
	byte *ptr = writeData + curSize;
	curSize += length;
	return ptr;
}

// The checks, and the last bytes of the buffer.
void zxBitMsg::WriteBitsAtEnd(int value, int numBits) {
	if (!writeData) {
		zxLib::common->FatalError("zxBitMsg::WriteBits: cannot write to message");
	}
	// A negative count marks a signed field of that many bits. Signed widths stop at 31, while 32
	// carries any int unchanged.
	if (numBits == 0 || numBits < -31 || numBits > 32) {
		zxLib::common->FatalError("zxBitMsg::WriteBits: bad numBits %i", numBits);
	}
	CountValueOverflow(value, numBits);
	// The sign matters only to the range check above; the bits stored are the same for both kinds.
	if (numBits < 0) {
		numBits = -numBits;
	}
	if (CheckOverflow(numBits)) {
		return;
	}
	uint32_t bits = (uint32_t)value;
	if (writeBit == 0 && (numBits & 7) == 0) {
		// Whole bytes at a byte boundary, as the loop below would put them: the low one first.
		for (int i = 0; i < numBits; i += 8) {
			writeData[curSize++] = (byte)(bits >> i);
		}
		return;
	}
	// Fills the current byte and carries on in the next. Writing 22 (binary 10110) in 5 bits with
	// writeBit at 6 puts the low 2 bits (10) at the top of the current byte, then the remaining
	// 101 at the bottom of a new one, and leaves writeBit at 3.
	while (numBits) {
		if (writeBit == 0) {
			// The fractions are ORed in, so a new byte must start at 0 or old buffer contents
			// would show through.
			writeData[curSize] = 0;
			curSize++;
		}
		const int put = 8 - writeBit < numBits ? 8 - writeBit : numBits;
		const uint32_t fraction = bits & LowMask(put);
		writeData[curSize - 1] |= (byte)(fraction << writeBit);
		numBits -= put;
		bits = put < 32 ? bits >> put : 0;
		writeBit = (writeBit + put) & 7;
	}
}

// The extra bit is the sign. ReadFloat needs the same exponent and mantissa widths to decode the
// field.
void zxBitMsg::WriteFloat(float f, int exponentBits, int mantissaBits) {
	WriteBits(zxMath::FloatToBits(f, exponentBits, mantissaBits), 1 + exponentBits + mantissaBits);
}

// maxLength counts the terminator: with 8, a string of 10 characters is cut to 7 plus the 0 byte.
// A limit of 0 still writes the terminator, and a null pointer is sent as an empty string.
void zxBitMsg::WriteString(const char *s, int maxLength, bool make7Bit) {
	if (!s) {
		WriteData("", 1);
		return;
	}
	int l = (int)strlen(s);
	// as unsigned, -1 is no bound at all
	if ((unsigned)l >= (unsigned)maxLength) {
		l = maxLength - 1;
	}
	if (l < 0) {
		l = 0;
	}
	byte *dataPtr = GetByteSpace(l + 1);
	if (make7Bit) {
		for (int i = 0; i < l; i++) {
			dataPtr[i] = (byte)s[i] > 127 ? '.' : (byte)s[i];
		}
	} else {
		memcpy(dataPtr, s, (size_t)l);
	}
	dataPtr[l] = '\0';
}

void zxBitMsg::WriteData(const void *data, int length) {
	// An empty block still moves the cursor to a byte boundary, as ReadData does, so both sides
	// stay aligned.
	if (length <= 0) {
		GetByteSpace(0);
		return;
	}
	memcpy(GetByteSpace(length), data, (size_t)length);
}

// Only the four address bytes and the port are sent. The address type is not, and ReadNetadr fills
// in NA_IP.
void zxBitMsg::WriteNetadr(const netadr_t adr) {
	byte *dataPtr = GetByteSpace(4);
	memcpy(dataPtr, adr.ip, 4);
	WriteShort(adr.port);
}

void zxBitMsg::WriteVec3(const zxVec3 &v) {
	WriteFloat(v.x);
	WriteFloat(v.y);
	WriteFloat(v.z);
}

void zxBitMsg::WriteMat3(const zxMat3 &m) {
	for (int i = 0; i < 3; i++) {
		WriteVec3(m[i]);
	}
}

// An unchanged value costs one bit, a changed one costs the flag plus the field. The reader has to
// supply the same oldValue, since it is not in the message.
void zxBitMsg::WriteDelta(int oldValue, int newValue, int numBits) {
	if (oldValue == newValue) {
		WriteBits(0, 1);
		return;
	}
	WriteBits(1, 1);
	WriteBits(newValue, numBits);
}

void zxBitMsg::WriteDeltaFloat(float oldValue, float newValue) {
	WriteDelta(FloatAsInt(oldValue), FloatAsInt(newValue), 32);
}

void zxBitMsg::WriteDeltaFloat(float oldValue, float newValue, int exponentBits, int mantissaBits) {
	// Both values are packed before they are compared, so a change too small for the reduced
	// precision costs only the flag bit.
	WriteDelta(zxMath::FloatToBits(oldValue, exponentBits, mantissaBits),
			   zxMath::FloatToBits(newValue, exponentBits, mantissaBits), 1 + exponentBits + mantissaBits);
}

// The count field holds 0..width-1. Its top value means "the full width follows", which
// also carries a change in the counter's top bit (a count of width would not fit).
void zxBitMsg::WriteDeltaCounter(int oldValue, int newValue, int width, int countBits) {
	const uint32_t x = ((uint32_t)oldValue ^ (uint32_t)newValue) & LowMask(width);
	int i = 0;
	if (x) {
		// Position of the highest changed bit, counted from 1. With width 8 and countBits 3, going
		// from 5 to 6 gives x = 3 and i = 2, so the count 2 is sent and then the low two bits of
		// 6. The zero test matters because __builtin_clz is undefined for 0.
		i = 32 - __builtin_clz(x);
	}
	const int full = (1 << countBits) - 1;
	if (i >= full) {
		WriteBits(full, countBits);
		WriteBits(newValue, width);
		return;
	}
	WriteBits(i, countBits);
	if (i > 0) {
		WriteBits(newValue, i);
	}
}

// Writes two lists, each ended by an empty string: key and value pairs to set, then keys to
// delete. An empty key would therefore end its list early. The result tells whether either list
// had entries.
bool zxBitMsg::WriteDeltaDict(const zxDict &dict, const zxDict *base) {
	bool changed = false;
	if (base) {
		for (int i = 0; i < dict.GetNumKeyVals(); i++) {
			const zxKeyValue *kv = dict.GetKeyVal(i);
			const zxKeyValue *basekv = base->FindKey(kv->GetKey().c_str());
			if (!basekv || basekv->GetValue().Icmp(kv->GetValue().c_str()) != 0) {
				WriteString(kv->GetKey().c_str());
				WriteString(kv->GetValue().c_str());
				changed = true;
			}
		}
		WriteString("");
		for (int i = 0; i < base->GetNumKeyVals(); i++) {
			const zxKeyValue *basekv = base->GetKeyVal(i);
			if (!dict.FindKey(basekv->GetKey().c_str())) {
				WriteString(basekv->GetKey().c_str());
				changed = true;
			}
		}
		WriteString("");
	} else {
		for (int i = 0; i < dict.GetNumKeyVals(); i++) {
			const zxKeyValue *kv = dict.GetKeyVal(i);
			WriteString(kv->GetKey().c_str());
			WriteString(kv->GetValue().c_str());
			changed = true;
		}
		WriteString("");
		// Without a base there is nothing to delete, but the empty second list is still written so
		// that ReadDeltaDict can parse both forms the same way.
		WriteString("");
	}
	return changed;
}

//
// [SECTION] Reading
//

// Past the written data the result is -1 and nothing moves.
int zxBitMsg::ReadBitsAtEnd(int numBits) const {
	if (!readData) {
		zxLib::common->FatalError("zxBitMsg::ReadBits: cannot read from message");
	}
	if (numBits == 0 || numBits < -31 || numBits > 32) {
		zxLib::common->FatalError("zxBitMsg::ReadBits: bad numBits %i", numBits);
	}
	const bool sgn = numBits < 0;
	const int n = sgn ? -numBits : numBits;
	// The whole field must be present; a partly available one is not read. Since -1 can also be a
	// real value of a signed or 32-bit field, the result alone does not prove that the data ran
	// out.
	if (n > GetRemainingReadBits()) {
		return -1;
	}
	uint32_t value = 0;
	int got = 0;
	if (readBit == 0 && (n & 7) == 0) {
		// Whole bytes at a byte boundary, the low one first.
		for (; got < n; got += 8) {
			value |= (uint32_t)readData[readCount++] << got;
		}
	}
	while (got < n) {
		// readCount already includes the byte being taken apart, so it advances on entering a byte
		// and the access below uses readCount - 1.
		if (readBit == 0) {
			readCount++;
		}
		const int take = 8 - readBit < n - got ? 8 - readBit : n - got;
		const uint32_t fraction = ((uint32_t)readData[readCount - 1] >> readBit) & LowMask(take);
		value |= fraction << got;
		got += take;
		readBit = (readBit + take) & 7;
	}
	// Extends the sign bit of a signed field. Reading -4 bits that hold 1101 gives 13; bit 3 is
	// set, so the upper bits are filled and the result is -3. A signed n is at most 31, which
	// keeps the shift defined.
	if (sgn && (value & (1u << (n - 1)))) {
		value |= ~0u << n;
	}
	return (int)value;
}

float zxBitMsg::ReadFloat(int exponentBits, int mantissaBits) const {
	return zxMath::BitsToFloat(ReadBits(1 + exponentBits + mantissaBits), exponentBits, mantissaBits);
}

// Ends at a 0 byte or the end of the data; characters beyond the buffer are read and
// dropped so the fields after the string stay in step.
int zxBitMsg::ReadString(char *buffer, int bufferSize) const {
	// Skips the unused bits of the current byte, matching GetByteSpace on the writing side.
	readBit = 0;
	int l = 0;
	while (true) {
		int c = ReadByte();
		// A byte of 255 ends the string as well, besides the terminator and the -1 for missing
		// data.
		if (c <= 0 || c >= 255) {
			break;
		}
		// a '%' could turn the text into a format later on
		if (c == '%') {
			c = '.';
		}
		if (l < bufferSize - 1) {
			buffer[l] = (char)c;
			l++;
		}
	}
	if (bufferSize > 0) {
		buffer[l] = '\0';
	}
	return l;
}

// Returns the number of bytes consumed, which is less than length when the message runs out; the
// rest of the caller's block is left untouched. With null data the bytes are skipped.
int zxBitMsg::ReadData(void *data, int length) const {
	readBit = 0;
	if (length < 0) {
		length = 0;
	}
	int remaining = curSize - readCount;
	if (remaining < 0) {
		remaining = 0;
	}
	if (length > remaining) {
		if (data && remaining) {
			memcpy(data, readData + readCount, (size_t)remaining);
		}
		// a cursor set past the data comes back to its end
		readCount = curSize;
		return remaining;
	}
	if (data && length) {
		memcpy(data, readData + readCount, (size_t)length);
	}
	readCount += length;
	return length;
}

// The writer starts the address at a fresh byte; so does the reader.
void zxBitMsg::ReadNetadr(netadr_t *adr) const {
	readBit = 0;
	adr->type = NA_IP;
	for (int i = 0; i < 4; i++) {
		adr->ip[i] = (unsigned char)ReadByte();
	}
	adr->port = (unsigned short)ReadUShort();
}

zxVec3 zxBitMsg::ReadVec3() const {
	zxVec3 v;
	v.x = ReadFloat();
	v.y = ReadFloat();
	v.z = ReadFloat();
	return v;
}

zxMat3 zxBitMsg::ReadMat3() const {
	zxMat3 m;
	for (int i = 0; i < 3; i++) {
		m[i] = ReadVec3();
	}
	return m;
}

int zxBitMsg::ReadDelta(int oldValue, int numBits) const {
	// Past the end of the data the flag itself reads as -1, which counts as set, so the result is
	// then -1 and not oldValue.
	if (ReadBits(1)) {
		return ReadBits(numBits);
	}
	return oldValue;
}

float zxBitMsg::ReadDeltaFloat(float oldValue) const {
	return IntAsFloat(ReadDelta(FloatAsInt(oldValue), 32));
}

float zxBitMsg::ReadDeltaFloat(float oldValue, int exponentBits, int mantissaBits) const {
	// The old value takes the same trip through the packed format as on the writing side, so an
	// unchanged field returns it rounded to that precision.
	const int oldBits = zxMath::FloatToBits(oldValue, exponentBits, mantissaBits);
	const int newBits = ReadDelta(oldBits, 1 + exponentBits + mantissaBits);
	return zxMath::BitsToFloat(newBits, exponentBits, mantissaBits);
}

int zxBitMsg::ReadDeltaCounter(int oldValue, int width, int countBits) const {
	const int i = ReadBits(countBits);
	if (i == 0) {
		return oldValue;
	}
	if (i < 0) {
		return -1; // past the end of the data
	}
	const int n = i == (1 << countBits) - 1 ? width : i;
	// The low n bits come from the message and the rest from oldValue. For 5 with n = 2 and
	// received bits 10, this is 2 | 4 = 6.
	return (int)((uint32_t)ReadBits(n) | ((uint32_t)oldValue & ~LowMask(n)));
}

bool zxBitMsg::ReadDeltaDict(zxDict &dict, const zxDict *base) const {
	char key[MAX_DICT_STRING];
	char value[MAX_DICT_STRING];
	bool changed = false;

	if (base) {
		// Starts from a full copy of the base, to which the two lists are then applied as edits.
		dict = *base;
	} else {
		dict.Clear();
	}
	// ReadString returns 0 at the end of the data too, so a truncated message ends both loops.
	while (ReadString(key, sizeof(key)) != 0) {
		ReadString(value, sizeof(value));
		dict.Set(key, value);
		changed = true;
	}
	while (ReadString(key, sizeof(key)) != 0) {
		dict.Delete(key);
		changed = true;
	}
	return changed;
}

//
// [SECTION] Directions
//

int zxBitMsg::DirToBits(const zxVec3 &dir, int numBits) {
	// Each axis gets a third of the bits: one sign bit above n - 1 magnitude bits, with x in the
	// highest field. For 24 bits n is 8 and max is 127; a component of -0.25 becomes 128 + 32 =
	// 160. Bits left over from the division stay 0.
	const int n = numBits / 3;
	// With one bit per axis there would be no magnitude bits, and max would be 0 in the divisions.
	if (n < 2) {
		return 0;
	}
	const int max = (1 << (n - 1)) - 1;
	// Half a step, so the truncating cast below rounds to the nearest level.
	const float bias = 0.5f / (float)max;
	int bits = 0;
	for (int axis = 0; axis < 3; axis++) {
		const float v = dir[axis];
		const int shift = n * (2 - axis);
		const int sign = std::signbit(v) ? 1 : 0;
		// components outside -1..1 (or NaN) are clamped so no field spills into the next
		float mag = fabsf(v);
		if (!(mag <= 1.0f)) {
			mag = mag > 1.0f ? 1.0f : 0.0f;
		}
		int m = (int)((mag + bias) * (float)max);
		if (m > max) {
			m = max;
		}
		bits |= (sign << (shift + n - 1)) | (m << shift);
	}
	return bits;
}

zxVec3 zxBitMsg::BitsToDir(int bits, int numBits) {
	zxVec3 dir;
	const int n = numBits / 3;
	if (n < 2) {
		dir.Zero();
		return dir;
	}
	const int max = (1 << (n - 1)) - 1;
	for (int axis = 0; axis < 3; axis++) {
		const int shift = n * (2 - axis);
		const float sign = ((bits >> (shift + n - 1)) & 1) ? -1.0f : 1.0f;
		dir[axis] = sign * (float)((bits >> shift) & max) / (float)max;
	}
	// one Newton step from the classic inverse square root seed: the length is close to 1
	const float lengthSqr = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
	int i = FloatAsInt(lengthSqr);
	i = 0x5F3759DF - (i >> 1);
	const float y0 = IntAsFloat(i);
	const float y = y0 * (1.5f - 0.5f * lengthSqr * y0 * y0);
	dir *= y;
	return dir;
}

//
// [SECTION] Delta coder
//

void zxBitMsgDelta::WriteBits(int value, int numBits) {
	// The new base receives the plain value whether or not it changed, so it can later be read
	// field by field as a base.
	if (newBase) {
		newBase->WriteBits(value, numBits);
	}
	// Without a base no flag bit is written. The reading side must therefore also run without a
	// base, or it would take the first bit of the value for a flag.
	if (!base) {
		writeDelta->WriteBits(value, numBits);
		changed = true;
		return;
	}
	// The base has to be read even when the value differs, to keep its cursor at the same field.
	// The comparison uses the decoded value: 300 stored in 8 bits reads back as 44, so it counts
	// as different and is sent.
	const int baseValue = base->ReadBits(numBits);
	if (baseValue == value) {
		writeDelta->WriteBits(0, 1);
	} else {
		writeDelta->WriteBits(1, 1);
		writeDelta->WriteBits(value, numBits);
		changed = true;
	}
}

void zxBitMsgDelta::WriteString(const char *s, int maxLength) {
	if (!s) {
		s = "";
	}
	if (newBase) {
		newBase->WriteString(s, maxLength);
	}
	if (!base) {
		writeDelta->WriteString(s, maxLength);
		changed = true;
		return;
	}
	char baseString[WORK_BUFFER_SIZE];
	// A base string too long for the buffer is cut for the comparison, but its cursor still moves
	// past the whole string.
	base->ReadString(baseString, sizeof(baseString));
	if (zxStr::Cmp(s, baseString) == 0) {
		writeDelta->WriteBits(0, 1);
	} else {
		writeDelta->WriteBits(1, 1);
		writeDelta->WriteString(s, maxLength);
		changed = true;
	}
}

void zxBitMsgDelta::WriteData(const void *data, int length) {
	// The limit applies only with a base, because only then is the block copied into a stack
	// buffer.
	if (base && (length < 0 || length > WORK_BUFFER_SIZE)) {
		zxLib::common->Error("zxBitMsgDelta::WriteData: %i bytes is > %i", length, WORK_BUFFER_SIZE);
	}
	if (newBase) {
		newBase->WriteData(data, length);
	}
	if (!base) {
		writeDelta->WriteData(data, length);
		changed = true;
		return;
	}
	byte baseData[WORK_BUFFER_SIZE];
	// A base that ends early compares as if padded with zeros. ReadData pads the same way, so both
	// sides agree on what an unchanged block contains.
	ZeroTail(baseData, base->ReadData(baseData, length), length);
	// The length test comes first so that memcmp is not called for an empty block, whose data
	// pointer may be null.
	if (length == 0 || memcmp(data, baseData, (size_t)length) == 0) {
		writeDelta->WriteBits(0, 1);
	} else {
		writeDelta->WriteBits(1, 1);
		writeDelta->WriteData(data, length);
		changed = true;
	}
}

void zxBitMsgDelta::WriteDict(const zxDict &dict) {
	// The new base gets the whole dictionary, written without a base of its own, which is the form
	// read back below.
	if (newBase) {
		newBase->WriteDeltaDict(dict, nullptr);
	}
	if (!base) {
		writeDelta->WriteDeltaDict(dict, nullptr);
		changed = true;
		return;
	}
	zxDict baseDict;
	base->ReadDeltaDict(baseDict, nullptr);
	// No flag bit precedes a dictionary: if nothing differs, the two empty strings that end the
	// lists say so.
	changed = writeDelta->WriteDeltaDict(dict, &baseDict);
}

// Tries two predictions in turn: the base, then oldValue. For a 16-bit field, a match with the
// base costs 1 bit, a match with oldValue 2 bits, and anything else 18. Without a base only the
// second flag is written.
void zxBitMsgDelta::WriteDelta(int oldValue, int newValue, int numBits) {
	if (newBase) {
		newBase->WriteBits(newValue, numBits);
	}
	if (!base) {
		if (oldValue == newValue) {
			writeDelta->WriteBits(0, 1);
		} else {
			writeDelta->WriteBits(1, 1);
			writeDelta->WriteBits(newValue, numBits);
		}
		changed = true;
		return;
	}
	const int baseValue = base->ReadBits(numBits);
	if (baseValue == newValue) {
		writeDelta->WriteBits(0, 1);
		return;
	}
	writeDelta->WriteBits(1, 1);
	if (oldValue == newValue) {
		writeDelta->WriteBits(0, 1);
	} else {
		writeDelta->WriteBits(1, 1);
		writeDelta->WriteBits(newValue, numBits);
	}
	changed = true;
}

void zxBitMsgDelta::WriteDeltaCounter(int oldValue, int newValue, int width) {
	if (newBase) {
		// Stored at full width, not in counter coding, because the base is read back with plain
		// ReadBits.
		newBase->WriteBits(newValue, width);
	}
	if (!base) {
		// Widths other than 8 and 16 use the int counter. ReadDeltaCounter chooses by the same
		// switch, so a width added here must be added there too.
		switch (width) {
		case 8: writeDelta->WriteDeltaByteCounter(oldValue, newValue); break;
		case 16: writeDelta->WriteDeltaShortCounter(oldValue, newValue); break;
		default: writeDelta->WriteDeltaIntCounter(oldValue, newValue); break;
		}
		changed = true;
		return;
	}
	const int baseValue = base->ReadBits(width);
	if (baseValue == newValue) {
		writeDelta->WriteBits(0, 1);
		return;
	}
	writeDelta->WriteBits(1, 1);
	switch (width) {
	case 8: writeDelta->WriteDeltaByteCounter(oldValue, newValue); break;
	case 16: writeDelta->WriteDeltaShortCounter(oldValue, newValue); break;
	default: writeDelta->WriteDeltaIntCounter(oldValue, newValue); break;
	}
	changed = true;
}

// Counterpart of WriteBits. Without a delta message the base value stands, or 0 if there is no
// base either; in each case the result goes into newBase, so that message stays complete.
int zxBitMsgDelta::ReadBits(int numBits) const {
	int value;
	if (!base) {
		value = readDelta ? readDelta->ReadBits(numBits) : 0;
		changed = true;
	} else {
		const int baseValue = base->ReadBits(numBits);
		if (!readDelta || readDelta->ReadBits(1) == 0) {
			value = baseValue;
		} else {
			value = readDelta->ReadBits(numBits);
			changed = true;
		}
	}
	if (newBase) {
		newBase->WriteBits(value, numBits);
	}
	return value;
}

void zxBitMsgDelta::ReadString(char *buffer, int bufferSize) const {
	if (!base) {
		if (readDelta) {
			readDelta->ReadString(buffer, bufferSize);
		} else if (bufferSize > 0) {
			buffer[0] = '\0';
		}
		changed = true;
	} else {
		char baseString[WORK_BUFFER_SIZE];
		base->ReadString(baseString, sizeof(baseString));
		// The flag is read only after the base string, so the base advances past this field
		// whichever way the flag falls.
		if (!readDelta || readDelta->ReadBits(1) == 0) {
			zxStr::Copynz(buffer, baseString, bufferSize);
		} else {
			readDelta->ReadString(buffer, bufferSize);
			changed = true;
		}
	}
	if (newBase) {
		newBase->WriteString(buffer);
	}
}

void zxBitMsgDelta::ReadData(void *data, int length) const {
	if (base && (length < 0 || length > WORK_BUFFER_SIZE)) {
		zxLib::common->Error("zxBitMsgDelta::ReadData: %i bytes is > %i", length, WORK_BUFFER_SIZE);
	}
	if (length < 0) {
		length = 0;
	}
	// bytes the messages no longer hold read as 0, so newBase never copies stale memory
	if (!base) {
		ZeroTail(data, readDelta ? readDelta->ReadData(data, length) : 0, length);
		changed = true;
	} else {
		byte baseData[WORK_BUFFER_SIZE];
		ZeroTail(baseData, base->ReadData(baseData, length), length);
		if (!readDelta || readDelta->ReadBits(1) == 0) {
			// Skips memcpy for an empty block, where data may be null.
			if (length) {
				memcpy(data, baseData, (size_t)length);
			}
		} else {
			ZeroTail(data, readDelta->ReadData(data, length), length);
			changed = true;
		}
	}
	if (newBase) {
		newBase->WriteData(data, length);
	}
}

void zxBitMsgDelta::ReadDict(zxDict &dict) const {
	if (!base) {
		if (readDelta) {
			readDelta->ReadDeltaDict(dict, nullptr);
		} else {
			dict.Clear();
		}
		changed = true;
	} else {
		zxDict baseDict;
		base->ReadDeltaDict(baseDict, nullptr);
		// Without a delta the base dictionary is the result; with one, the base is the starting
		// point for its edits.
		if (!readDelta) {
			dict = baseDict;
		} else {
			changed = readDelta->ReadDeltaDict(dict, &baseDict);
		}
	}
	if (newBase) {
		newBase->WriteDeltaDict(dict, nullptr);
	}
}

int zxBitMsgDelta::ReadDelta(int oldValue, int numBits) const {
	int value;
	if (!base) {
		value = readDelta ? readDelta->ReadDelta(oldValue, numBits) : oldValue;
		changed = true;
	} else {
		// Reads the first of the two flags WriteDelta wrote; the inner ReadDelta handles the
		// second one, against oldValue.
		const int baseValue = base->ReadBits(numBits);
		if (!readDelta || readDelta->ReadBits(1) == 0) {
			value = baseValue;
		} else {
			value = readDelta->ReadDelta(oldValue, numBits);
			changed = true;
		}
	}
	if (newBase) {
		newBase->WriteBits(value, numBits);
	}
	return value;
}

int zxBitMsgDelta::ReadDeltaCounter(int oldValue, int width) const {
	// Uses readDelta without a test, so both callers check the pointer first.
	auto readCounter = [&]() {
		switch (width) {
		case 8: return readDelta->ReadDeltaByteCounter(oldValue);
		case 16: return readDelta->ReadDeltaShortCounter(oldValue);
		default: return readDelta->ReadDeltaIntCounter(oldValue);
		}
	};
	int value;
	if (!base) {
		value = readDelta ? readCounter() : oldValue;
		changed = true;
	} else {
		const int baseValue = base->ReadBits(width);
		if (!readDelta || readDelta->ReadBits(1) == 0) {
			value = baseValue;
		} else {
			value = readCounter();
			changed = true;
		}
	}
	if (newBase) {
		newBase->WriteBits(value, width);
	}
	return value;
}

//
// [SECTION] Message queue
//

zxMsgQueue::zxMsgQueue() : first(0), last(0), startIndex(0), endIndex(0) {
}

// Equal sequence numbers and equal indices both mean empty. Messages added later are numbered from
// sequence upwards.
void zxMsgQueue::Init(int sequence) {
	first = last = sequence;
	startIndex = endIndex = 0;
}

bool zxMsgQueue::Add(const byte *data, const int size) {
	// The header takes 6 bytes, 2 for the size and 4 for the sequence number, so asking for 8
	// leaves a margin of two. Since the ring holds less than 64 KB, an accepted size fits the
	// two-byte field.
	if (size < 0 || GetSpaceLeft() < size + 8) {
		return false;
	}
	WriteShort(size);
	WriteInt(last);
	WriteData(data, size);
	last++;
	return true;
}

bool zxMsgQueue::Get(byte *data, int dataSize, int &size) {
	// Tells an empty queue by sequence numbers. ReadFromMsg sets both to 0, so a queue filled that
	// way has to be emptied with GetDirect, which looks at the ring indices.
	if (first == last) {
		size = 0;
		return false;
	}
	const bool got = Take(data, dataSize, size);
	first++;
	return got;
}

bool zxMsgQueue::GetDirect(byte *data, int dataSize, int &size) {
	if (startIndex == endIndex) {
		size = 0;
		return false;
	}
	const bool got = Take(data, dataSize, size);
	first++;
	return got;
}

// The held bytes may come from a peer (ReadFromMsg): a header that claims more than is
// held ends the queue's contents rather than reading around the ring.
bool zxMsgQueue::Take(byte *data, int dataSize, int &size) {
	const int held = GetTotalSize();
	size = 0;
	if (held < 6) {
		startIndex = endIndex;
		return false;
	}
	const int msgSize = ReadShort();
	// The stored sequence number is not used here, but its four bytes must be consumed to reach
	// the data.
	ReadInt();
	if (msgSize > held - 6) {
		startIndex = endIndex;
		return false;
	}
	// Null data discards the message but still reports its size.
	if (!data) {
		startIndex = (startIndex + msgSize) & (MAX_MSG_QUEUE_SIZE - 1);
		size = msgSize;
		return true;
	}
	// A message too large for the caller's buffer is skipped whole and size stays 0, so the next
	// call starts at the following header.
	if (msgSize > dataSize) {
		startIndex = (startIndex + msgSize) & (MAX_MSG_QUEUE_SIZE - 1);
		return false;
	}
	ReadData(data, msgSize);
	size = msgSize;
	return true;
}

int zxMsgQueue::GetTotalSize() const {
	if (startIndex <= endIndex) {
		return endIndex - startIndex;
	}
	// The contents wrap around the end. With a ring of 16384 bytes, start 16380 and end 10 give 4
	// + 10 = 14.
	return MAX_MSG_QUEUE_SIZE - startIndex + endIndex;
}

int zxMsgQueue::GetSpaceLeft() const {
	// One byte always stays free, since a completely full ring would have equal indices and look
	// empty.
	return MAX_MSG_QUEUE_SIZE - GetTotalSize() - 1;
}

// Unrolls the ring into one piece; out must have room for GetTotalSize() bytes.
void zxMsgQueue::CopyToBuffer(byte *out) const {
	if (startIndex <= endIndex) {
		memcpy(out, buffer + startIndex, (size_t)(endIndex - startIndex));
	} else {
		memcpy(out, buffer + startIndex, (size_t)(MAX_MSG_QUEUE_SIZE - startIndex));
		memcpy(out + MAX_MSG_QUEUE_SIZE - startIndex, buffer, (size_t)endIndex);
	}
}

void zxMsgQueue::WriteToMsg(zxBitMsg &msg) const {
	msg.WriteBits(GetTotalSize(), -16);
	if (startIndex <= endIndex) {
		msg.WriteData(buffer + startIndex, endIndex - startIndex);
	} else {
		// Both blocks begin and end on byte boundaries, so they lie next to each other in the
		// message and ReadFromMsg can take them as one.
		msg.WriteData(buffer + startIndex, MAX_MSG_QUEUE_SIZE - startIndex);
		msg.WriteData(buffer, endIndex);
	}
}

// The length comes from a peer: outside 0..16383 it cannot be a queue and the queue stays
// empty; a message shorter than its length gives only the bytes it holds.
void zxMsgQueue::ReadFromMsg(const zxBitMsg &msg) {
	first = last = startIndex = endIndex = 0;
	const int length = msg.ReadBits(-16);
	if (length < 0 || length > MAX_MSG_QUEUE_SIZE - 1) {
		return;
	}
	// The contents now begin at index 0, so the ring is unwrapped and endIndex equals the byte
	// count.
	endIndex = msg.ReadData(buffer, length);
}

void zxMsgQueue::WriteByte(byte b) {
	// Does not check for space; Add has done that for the whole message before the first byte goes
	// in.
	buffer[endIndex] = b;
	endIndex = (endIndex + 1) & (MAX_MSG_QUEUE_SIZE - 1);
}

byte zxMsgQueue::ReadByte() {
	const byte b = buffer[startIndex];
	startIndex = (startIndex + 1) & (MAX_MSG_QUEUE_SIZE - 1);
	return b;
}

void zxMsgQueue::WriteShort(int s) {
	WriteByte((byte)(s & 255));
	WriteByte((byte)((s >> 8) & 255));
}

int zxMsgQueue::ReadShort() {
	// The low byte is read in its own statement because C++ does not fix the order in which the
	// operands of | are evaluated. The result is unsigned, 0 to 65535.
	const int lo = ReadByte();
	return lo | (ReadByte() << 8);
}

void zxMsgQueue::WriteInt(int l) {
	WriteByte((byte)(l & 255));
	WriteByte((byte)((l >> 8) & 255));
	WriteByte((byte)((l >> 16) & 255));
	WriteByte((byte)((l >> 24) & 255));
}

int zxMsgQueue::ReadInt() {
	// Assembled as unsigned, so that the top byte can be shifted into bit 31 without signed
	// overflow.
	uint32_t v = ReadByte();
	v |= (uint32_t)ReadByte() << 8;
	v |= (uint32_t)ReadByte() << 16;
	v |= (uint32_t)ReadByte() << 24;
	return (int)v;
}

void zxMsgQueue::WriteData(const byte *data, const int size) {
	// Goes byte by byte so that each step can wrap at the end of the ring.
	for (int i = 0; i < size; i++) {
		WriteByte(data[i]);
	}
}

void zxMsgQueue::ReadData(byte *data, const int size) {
	for (int i = 0; i < size; i++) {
		data[i] = ReadByte();
	}
}
