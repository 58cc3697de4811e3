// Compressors. The formats are shared with stored demos and with peers, so every bit of
// the output is fixed; where a decoder meets data no encoder writes, it stops or clamps
// instead of reading outside its buffers.

#include "framework/Compressor.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

// [SECTION] Factories

zxCompressor *zxCompressor::AllocNoCompression() { return new zxCompressor_None(); }
zxCompressor *zxCompressor::AllocBitStream() { return new zxCompressor_BitStream(); }
zxCompressor *zxCompressor::AllocRunLength() { return new zxCompressor_RunLength(); }
zxCompressor *zxCompressor::AllocRunLength_ZeroBased() { return new zxCompressor_RunLength_ZeroBased(); }
zxCompressor *zxCompressor::AllocHuffman() { return new zxCompressor_Huffman(); }
zxCompressor *zxCompressor::AllocArithmetic() { return new zxCompressor_Arithmetic(); }
zxCompressor *zxCompressor::AllocLZSS() { return new zxCompressor_LZSS(); }
zxCompressor *zxCompressor::AllocLZSS_WordAligned() { return new zxCompressor_LZSS_WordAligned(); }
zxCompressor *zxCompressor::AllocLZW() { return new zxCompressor_LZW(); }

// [SECTION] Pass-through

zxCompressor_None::zxCompressor_None() : file(nullptr), compress(true) {
}

void zxCompressor_None::Init(zxFile *f, bool compress, int wordLength) {
	this->file = f;
	this->compress = compress;
}

void zxCompressor_None::FinishCompress() {
}

float zxCompressor_None::GetCompressionRatio() const {
	return 0.0f;
}

const char *zxCompressor_None::GetName() { return file ? file->GetName() : ""; }
const char *zxCompressor_None::GetFullPath() { return file ? file->GetFullPath() : ""; }
int zxCompressor_None::Length() { return file ? file->Length() : 0; }
time_t zxCompressor_None::Timestamp() { return file ? file->Timestamp() : 0; }
int zxCompressor_None::Tell() { return file ? file->Tell() : 0; }

void zxCompressor_None::ForceFlush() {
	if (file) {
		file->ForceFlush();
	}
}

void zxCompressor_None::Flush() {
	if (file) {
		file->Flush();
	}
}

int zxCompressor_None::Seek(long offset, fsOrigin_t origin) {
	zxLib::common->Error("cannot seek on zxCompressor");
	return -1;
}

int zxCompressor_None::Write(const void *inData, int inLength) {
	if (!compress || inLength <= 0 || !file) {
		return 0;
	}
	return file->Write(inData, inLength);
}

int zxCompressor_None::Read(void *outData, int outLength) {
	if (compress || outLength <= 0 || !file) {
		return 0;
	}
	return file->Read(outData, outLength);
}

// [SECTION] Bit stream

void zxCompressor_BitStream::Init(zxFile *f, bool compress, int wordLength) {
	this->file = f;
	this->compress = compress;
	this->wordLength = wordLength;

	readTotalBytes = 0;
	readLength = 0;
	readByte = 0;
	readBit = 0;
	readData = nullptr;

	writeTotalBytes = 0;
	writeLength = 0;
	writeByte = 0;
	writeBit = 0;
	writeData = nullptr;

	readEnded = false;
}

void zxCompressor_BitStream::InitCompress(const void *inData, const int inLength) {
	readLength = inLength;
	readByte = 0;
	readBit = 0;
	readData = static_cast<const byte *>(inData);

	if (!writeLength) {
		writeLength = BUFFER_SIZE;
		writeByte = 0;
		writeBit = 0;
		writeData = buffer;
	}
}

void zxCompressor_BitStream::InitDecompress(void *outData, int outLength) {
	if (!readLength && !readEnded) {
		readLength = file ? file->Read(buffer, BUFFER_SIZE) : 0;
		if (readLength <= 0) {
			EndInput();
		}
		readByte = 0;
		readBit = 0;
		readData = buffer;
	}

	writeLength = outLength;
	writeByte = 0;
	writeBit = 0;
	writeData = static_cast<byte *>(outData);
}

bool zxCompressor_BitStream::StartWrite(const void *inData, int inLength) {
	if (!compress || inLength <= 0) {
		return false;
	}
	InitCompress(inData, inLength);
	return true;
}

bool zxCompressor_BitStream::StartRead(void *outData, int outLength) {
	if (compress || outLength <= 0) {
		return false;
	}
	InitDecompress(outData, outLength);
	return true;
}

void zxCompressor_BitStream::EndInput() {
	readEnded = true;
	readLength = 0;
	readByte = 0;
	readBit = 0;
	readData = buffer;
}

void zxCompressor_BitStream::WriteBits(int value, int numBits) {
	unsigned int v = static_cast<unsigned int>(value);
	while (numBits > 0) {
		if (writeBit == 0) {
			if (writeByte >= writeLength && writeData == buffer) {
				if (file) {
					file->Write(buffer, writeByte);
				}
				writeByte = 0;
			}
			if (writeByte < writeLength) {
				writeData[writeByte] = 0;
			}
			writeByte++;
			writeTotalBytes++;
		}
		int put = std::min(8 - writeBit, numBits);
		if (writeByte <= writeLength) {
			writeData[writeByte - 1] |= static_cast<byte>((v & ((1u << put) - 1)) << writeBit);
		}
		v >>= put;
		numBits -= put;
		writeBit = (writeBit + put) & 7;
	}
}

int zxCompressor_BitStream::ReadBits(int numBits) {
	unsigned int value = 0;
	int got = 0;
	while (got < numBits) {
		if (readBit == 0) {
			if (readByte >= readLength && readData == buffer && !readEnded) {
				readLength = file ? file->Read(buffer, BUFFER_SIZE) : 0;
				readByte = 0;
				if (readLength <= 0) {
					EndInput();
				}
			}
			readByte++;
			readTotalBytes++;
		}
		int get = std::min(8 - readBit, numBits - got);
		if (readByte <= readLength) {
			value |= ((static_cast<unsigned int>(readData[readByte - 1]) >> readBit) & ((1u << get) - 1)) << got;
		}
		got += get;
		readBit = (readBit + get) & 7;
	}
	return static_cast<int>(value);
}

void zxCompressor_BitStream::UnreadBits(int numBits) {
	SetReadPosition(std::max(0, ReadPosition() - numBits));
}

void zxCompressor_BitStream::SetReadPosition(int bits) {
	const int begun = (bits + 7) >> 3;
	readTotalBytes += begun - readByte;
	readByte = begun;
	readBit = bits & 7;
}

void zxCompressor_BitStream::SetWritePosition(int bits) {
	const int begun = (bits + 7) >> 3;
	writeTotalBytes += begun - writeByte;
	writeByte = begun;
	writeBit = bits & 7;
}

int zxCompressor_BitStream::ReadBitsLeft() const {
	return std::max(0, readLength * 8 - ReadPosition());
}

bool zxCompressor_BitStream::WriteFull() const {
	return WritePosition() >= writeLength * 8;
}

static inline int GetBitAt(const byte *src, int bit) {
	return (src[bit >> 3] >> (bit & 7)) & 1;
}

int zxCompressor_BitStream::Compare(const byte *src1, int bitPtr1, const byte *src2, int bitPtr2, int maxBits) const {
	int i = 0;
	if (((bitPtr1 ^ bitPtr2) & 7) == 0) {
		while (i < maxBits && ((bitPtr1 + i) & 7)) {
			if (GetBitAt(src1, bitPtr1 + i) != GetBitAt(src2, bitPtr2 + i)) {
				return i;
			}
			i++;
		}
		const byte *p1 = src1 + ((bitPtr1 + i) >> 3);
		const byte *p2 = src2 + ((bitPtr2 + i) >> 3);
		while (maxBits - i >= 32 && memcmp(p1, p2, 4) == 0) {
			p1 += 4;
			p2 += 4;
			i += 32;
		}
		while (maxBits - i >= 8 && *p1 == *p2) {
			p1++;
			p2++;
			i += 8;
		}
	}
	while (i < maxBits) {
		if (GetBitAt(src1, bitPtr1 + i) != GetBitAt(src2, bitPtr2 + i)) {
			return i;
		}
		i++;
	}
	return i;
}

void zxCompressor_BitStream::FinishCompress() {
	if (!compress) {
		return;
	}
	if (writeByte && writeData == buffer && file) {
		file->Write(buffer, writeByte);
	}
	writeLength = 0;
	writeByte = 0;
	writeBit = 0;
	writeData = nullptr;
}

float zxCompressor_BitStream::GetCompressionRatio() const {
	if (compress) {
		return readTotalBytes ? (readTotalBytes - writeTotalBytes) * 100.0f / readTotalBytes : 0.0f;
	}
	return writeTotalBytes ? (writeTotalBytes - readTotalBytes) * 100.0f / writeTotalBytes : 0.0f;
}

int zxCompressor_BitStream::Write(const void *inData, int inLength) {
	if (!StartWrite(inData, inLength)) {
		return 0;
	}
	for (int i = 0; i < inLength; i++) {
		WriteBits(ReadBits(8), 8);
	}
	return inLength;
}

int zxCompressor_BitStream::Read(void *outData, int outLength) {
	if (!StartRead(outData, outLength)) {
		return 0;
	}
	for (int i = 0; i < outLength; i++) {
		WriteBits(ReadBits(8), 8);
	}
	return outLength;
}

// Both run-length decoders: a word other than the escape word stands for itself; the
// escape word is followed by the repeated word (zero-based: always 0, not stored) and the
// count. Output stops when the caller's buffer is full.
void zxCompressor_BitStream::DecodeRuns(int escape, bool zeroBased) {
	while (!WriteFull()) {
		DecodeRunStep(escape, zeroBased);
	}
}

void zxCompressor_BitStream::DecodeRunStep(int escape, bool zeroBased) {
	const int w = wordLength;
	const int word = ReadBits(w);
	if (word != escape) {
		WriteBits(word, w);
		return;
	}
	const int value = zeroBased ? 0 : ReadBits(w);
	const int count = ReadBits(w) + (zeroBased || value == escape ? 1 : 4);
	for (int i = 0; i < count && !WriteFull(); i++) {
		WriteBits(value, w);
	}
}

// A zero word starts a run of up to 2^w zero words, written as the zero word and the
// length minus one; the word that ends the run stays in the input.
void zxCompressor_BitStream::EncodeZeroRunStep() {
	const int w = wordLength;
	const int word = ReadBits(w);
	if (word) {
		WriteBits(word, w);
		return;
	}
	int n = 1;
	while (n < (1 << w) && ReadBitsLeft() > 0) {
		if (ReadBits(w) != 0) {
			UnreadBits(w);
			break;
		}
		n++;
	}
	WriteBits(0, w);
	WriteBits(n - 1, w);
}

// [SECTION] Run-length

void zxCompressor_RunLength::Init(zxFile *f, bool compress, int wordLength) {
	zxCompressor_BitStream::Init(f, compress, wordLength);
	runLengthCode = (1 << wordLength) - 1;
}

int zxCompressor_RunLength::Write(const void *inData, int inLength) {
	if (!StartWrite(inData, inLength)) {
		return 0;
	}
	const int w = wordLength;
	while (ReadBitsLeft() > 0) {
		int word = ReadBits(w);
		int n = 1;
		while (ReadBitsLeft() > 0 && (n < (1 << w) || (word != runLengthCode && n <= (1 << w) + 2))) {
			if (ReadBits(w) != word) {
				UnreadBits(w);
				break;
			}
			n++;
		}
		if (word == runLengthCode || n > 3) {
			WriteBits(runLengthCode, w);
			WriteBits(word, w);
			WriteBits(word == runLengthCode ? n - 1 : n - 4, w);
		} else {
			for (int i = 0; i < n; i++) {
				WriteBits(word, w);
			}
		}
	}
	return inLength;
}

int zxCompressor_RunLength::Read(void *outData, int outLength) {
	if (!StartRead(outData, outLength)) {
		return 0;
	}
	DecodeRuns(runLengthCode, false);
	return outLength;
}

// [SECTION] Zero-based run-length

// The network channel codes every message with this codec, so it goes a 64-bit window at
// a time: loaded at any bit offset a window holds 57 bits or more, of which it takes as
// many whole words as fit in 56. Output bits gather in a register and leave in 8-byte
// stores. Near the ends of the input and the output, where a word could reach past them
// or the buffer be refilled or flushed, the word-at-a-time steps take over, so every
// stream and every count is theirs.

namespace {

typedef unsigned long long zxWindow;

const int WINDOW_BITS = 56;

// Bit 0 of a window is bit 0 of its first byte.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "windows are loaded little-endian");

inline zxWindow LoadWindow(const byte *p) {
	zxWindow v;
	memcpy(&v, p, sizeof(v));
	return v;
}

constexpr zxWindow LowBits(int n) {
	return (1ull << n) - 1;
}

// One bit at the lowest bit of every word lane of a window.
template<int W>
constexpr zxWindow WordLanes() {
	zxWindow lanes = 0;
	for (int i = 0; i < WINDOW_BITS / W; i++) {
		lanes |= 1ull << (i * W);
	}
	return lanes;
}

// The lanes of the odd words.
template<int W>
constexpr zxWindow OddLanes() {
	zxWindow lanes = 0;
	for (int i = 1; i < WINDOW_BITS / W; i += 2) {
		lanes |= 1ull << (i * W);
	}
	return lanes;
}

// The lanes of the zero words of x.
template<int W>
inline zxWindow ZeroLanes(zxWindow x) {
	zxWindow any = x;
	for (int s = 1; s < W; s++) {
		any |= x >> s;
	}
	return ~any & WordLanes<W>();
}

// Appends bits to an output at a byte with the bits still held in a register; every
// store clears the bytes after the bits, as new bytes are cleared before they are written.
struct zxWindowWriter {
	byte *data;
	byte *end;
	// The byte the held bits start in.
	byte *at;
	zxWindow held;
	// Unsigned: it moves at without a sign extension.
	size_t heldBits;

	zxWindowWriter(byte *out, int size, int pos)
		: data(out), end(out + size), at(out + (pos >> 3)), held(out[pos >> 3] & LowBits(pos & 7)),
		  heldBits(pos & 7) {}

	// At most WINDOW_BITS bits; with near false eight bytes of room from at, else the bits
	// end within the output.
	template<bool near = false>
	void Put(zxWindow bits, int n) {
		held |= bits << heldBits;
		heldBits += static_cast<unsigned>(n);
		if (!near || end - at >= 8) {
			memcpy(at, &held, sizeof(held));
		} else {
			byte last[sizeof(held)];
			memcpy(last, &held, sizeof(held));
			memcpy(at, last, end - at);
		}
		at += heldBits >> 3;
		held >>= heldBits & ~7;
		heldBits &= 7;
	}
	// The byte offset of at.
	int Byte() const { return static_cast<int>(at - data); }
	int Position() const { return Byte() * 8 + static_cast<int>(heldBits); }
};

// A stretch of 2^W zero words or more, which splits into runs; with words of 4 bits or
// more a stretch can fill a window, and every window is taken one run at a time.
template<int W>
inline bool LongStretch(zxWindow zero) {
	if (W > 3) {
		return true;
	}
	// Most windows have too few zero words for a stretch: a count settles it at once.
	if (__builtin_popcountll(zero) < (1 << W)) {
		return false;
	}
	zxWindow all = zero;
	for (int n = 1; n < (1 << W); n *= 2) {
		all &= all >> (n * W);
	}
	return all != 0;
}

} // namespace

// Within a window everything is counted in bits from its start, and each window gives all
// the runs it shows the ends of before the next load.
template<int W>
inline __attribute__((always_inline)) void zxCompressor_RunLength_ZeroBased::EncodeWindows() {
	constexpr int BITS = WINDOW_BITS / W * W;
	constexpr zxWindow LANES = WordLanes<W>();
	constexpr int RUN_BITS = (1 << W) * W;
	int rp = ReadPosition();
	const int wp = WritePosition();
	// A window puts out at most twice its bits.
	const int room = writeLength - 8 - 2 * BITS / 8;
	if (readLength * 8 - rp < W || (wp >> 3) > room) {
		return;
	}
	// Locals: the stores through bytes could otherwise be the members.
	const byte *in = readData;
	const int inLast = readLength - 8;
	zxWindowWriter out(writeData, writeLength, wp);
	// Stretches of zero words all shorter than a run, among the first bits of x: starts and
	// ends come from masks. pendingBits of zero words left open before x go on through its
	// leading ones, into a run of at most 2^W words. A stretch at the end of the window may go
	// on past it and waits for the next one: where it starts.
	auto shortRuns = [&](const zxWindow x, const zxWindow zero, const int bits, const int pendingBits)
						 __attribute__((always_inline)) {
		const zxWindow nonzero = ~zero & LANES & LowBits(bits);
		zxWindow starts = zero & ~(zero << W);
		zxWindow ends = nonzero & (zero << W);
		const int stop = zero >> (bits - W) ? 63 - __builtin_clzll(starts) : bits;
		int cur = 0;
		if (pendingBits) {
			cur = __builtin_ctzll(nonzero);
			const zxWindow count = static_cast<unsigned>(pendingBits + cur) / W - 1;
			out.Put(count << W, 2 * W);
			starts &= ~1ull;
			ends &= ~LowBits(cur + 1);
		}
		// The literal words from cur to the next stretch, then its zero word and count.
		auto run = [&](zxWindow &bits) __attribute__((always_inline)) {
			const int start = __builtin_ctzll(starts);
			const int end = __builtin_ctzll(ends);
			starts &= starts - 1;
			ends &= ends - 1;
			const zxWindow count = static_cast<unsigned>(end - start) / W - 1;
			bits = ((x >> cur) & LowBits(start - cur)) | count << (start - cur + W);
			const int n = start - cur + 2 * W;
			cur = end;
			return n;
		};
		// Two runs a store while they fit in one.
		while (ends & (ends - 1)) {
			zxWindow first, second;
			const int n = run(first);
			const int m = run(second);
			if (n + m <= WINDOW_BITS) {
				out.Put(first | second << n, n + m);
			} else {
				out.Put(first, n);
				out.Put(second, m);
			}
		}
		if (ends) {
			zxWindow bits;
			const int n = run(bits);
			out.Put(bits, n);
		}
		out.Put((x >> cur) & LowBits(stop - cur), stop - cur);
		return stop;
	};
	// The first bits of x, whole words (the last window of the input may hold fewer); the
	// bits taken.
	auto window = [&](const zxWindow x, const int bits) __attribute__((always_inline)) {
		const zxWindow zero = ZeroLanes<W>(x) & LowBits(bits);
		if (!LongStretch<W>(zero)) {
			return shortRuns(x, zero, bits, 0);
		}
		const zxWindow nonzero = ~zero & LANES & LowBits(bits);
		int cur = 0;
		const zxWindow end = 1ull << bits;
		for (;;) {
			// Literal words up to the next zero one, then its run when the window shows its end.
			const int start = __builtin_ctzll((zero & ~LowBits(cur)) | end);
			const int stop = __builtin_ctzll((nonzero & ~LowBits(start)) | end);
			const int run = std::min(stop - start, RUN_BITS);
			const zxWindow literal = (x >> cur) & LowBits(start - cur);
			if (stop == bits && run < RUN_BITS) {
				// No zero word, or a run that may go on past the window.
				out.Put(literal, start - cur);
				return start;
			}
			const zxWindow count = static_cast<unsigned>(run) / W - 1;
			out.Put(literal | count << (start - cur + W), start - cur + 2 * W);
			cur = start + run;
		}
	};
	// Windows of short stretches follow each other without a gap, so that no load waits for
	// the window before: the zero words a window ends with stay pending for the next. Any
	// other window starts where the pending words do.
	int pending = 0;
	while ((rp >> 3) <= inLast && out.Byte() <= room) {
		zxWindow x = LoadWindow(in + (rp >> 3)) >> (rp & 7);
		const zxWindow zero = ZeroLanes<W>(x) & LowBits(BITS);
		const int lead = __builtin_ctzll((~zero & LANES) | 1ull << BITS);
		if (!LongStretch<W>(zero) && pending + lead <= RUN_BITS) {
			pending = BITS - shortRuns(x, zero, BITS, pending);
			rp += BITS;
			continue;
		}
		if (pending) {
			rp -= pending;
			pending = 0;
			x = LoadWindow(in + (rp >> 3)) >> (rp & 7);
		}
		const int taken = window(x, BITS);
		if (!taken) {
			break;
		}
		rp += taken;
	}
	rp -= pending;
	// The caller's data has no room for a load past its end: its last bytes are copied.
	while ((rp >> 3) > inLast && readLength * 8 - rp >= W && out.Byte() <= room) {
		byte last[sizeof(zxWindow)] = {};
		memcpy(last, in + (rp >> 3), readLength - (rp >> 3));
		const int taken = window(LoadWindow(last) >> (rp & 7), std::min(BITS, (readLength * 8 - rp) / W * W));
		if (!taken) {
			break;
		}
		rp += taken;
	}
	SetReadPosition(rp);
	SetWritePosition(out.Position());
}

// The windows of the decoder follow each other without a gap, so no load waits for the
// runs of the window before. Which zero words start runs, and which are counts, a window
// tells from the parity of their places in each stretch of zero words, given whether its
// first word is the count of a run started in the window before. The input is the buffer,
// whose padding takes a load at any byte of the data: the windows go on to its end.
template<int W>
inline __attribute__((always_inline)) void zxCompressor_RunLength_ZeroBased::DecodeWindows() {
	// Whole words, with the count of a run started in the last one still in the window.
	constexpr int BITS = (57 - W) / W * W;
	constexpr zxWindow LANES = WordLanes<W>() & LowBits(BITS);
	constexpr zxWindow ODD = OddLanes<W>() & LANES;
	constexpr zxWindow EVEN = LANES & ~ODD;
	// A window puts out at most a longest run for every other word, and a byte begun.
	constexpr int MOST_OUT_BYTES = ((BITS / W + 1) / 2 * (1 << W) * W + BITS) / 8 + 2;
	int rp = ReadPosition();
	const int wp = WritePosition();
	const int inEnd = readLength * 8;
	const int outEnd = writeLength * 8;
	if (readData != buffer || rp >= inEnd || wp >= outEnd) {
		return;
	}
	const byte *in = readData;
	zxWindowWriter out(writeData, writeLength, wp);
	// The bits of the window at rp already taken: the count of a run put out before.
	int cur = 0;
	// The zero words of x that start runs, among its first bits.
	auto runStarts = [&](const zxWindow x, const int bits) __attribute__((always_inline)) {
		const zxWindow zero = ZeroLanes<W>(x) & LANES & LowBits(bits);
		// Every zero word as long as it is: a stretch of them is a run of ones, through which
		// a carry marks the stretches that start at an odd word.
		const zxWindow spread = zero * LowBits(W);
		const zxWindow odd = spread & ~(spread + (zero & ~(zero << W) & ODD));
		const zxWindow starts = zero & ((odd & ODD) | (~odd & EVEN));
		// With the first word a count, the stretch it ends starts one word later.
		const zxWindow afterCount = (starts ^ (zero & ~(spread + 1))) & ~1ull;
		return cur ? afterCount : starts;
	};
	// The literal words before start, then its run.
	auto putRun = [&](const zxWindow x, const int start, const int zeros, auto near) __attribute__((always_inline)) {
		const int literal = start - cur;
		const zxWindow bits = (x >> cur) & LowBits(literal);
		if (literal + zeros <= WINDOW_BITS) {
			out.Put<decltype(near)::value>(bits, literal + zeros);
		} else {
			out.Put<true>(bits, literal);
			for (int n = zeros; n > 0; n -= WINDOW_BITS) {
				out.Put<true>(0, std::min(n, WINDOW_BITS));
			}
		}
		cur = start + 2 * W;
	};
	auto countedZeros = [](const zxWindow x, const int start) __attribute__((always_inline)) {
		return (static_cast<int>((x >> (start + W)) & LowBits(W)) + 1) * W;
	};
	// Far from the ends of the data and of the caller's buffer, nothing needs a check.
	while (inEnd - rp >= BITS + W && out.Byte() + MOST_OUT_BYTES + 8 <= writeLength) {
		const zxWindow x = LoadWindow(in + (rp >> 3)) >> (rp & 7);
		zxWindow left = runStarts(x, BITS);
		// A run at a time: whether two would fit in one store depends on the data, and the
		// test cost more than the store it saved.
		for (; left; left &= left - 1) {
			const int start = __builtin_ctzll(left);
			putRun(x, start, countedZeros(x, start), std::false_type());
		}
		const int literal = std::max(BITS - cur, 0);
		out.Put((x >> cur) & LowBits(literal), literal);
		cur = std::max(cur, BITS) - BITS;
		rp += BITS;
	}
	for (bool more = true; more;) {
		const zxWindow x = LoadWindow(in + (rp >> 3)) >> (rp & 7);
		// The last window holds what is left of the data; a run whose count is not in it
		// waits for the word-at-a-time steps.
		const int valid = inEnd - rp;
		more = valid >= BITS + W;
		const int bits = more ? BITS : std::min(BITS, valid / W * W);
		zxWindow left = runStarts(x, bits);
		int stop = bits;
		if (!more) {
			const zxWindow late = left & ~LowBits(std::max(valid - 2 * W + 1, 0));
			if (late) {
				stop = __builtin_ctzll(late);
				left &= ~late;
			}
		}
		bool full = false;
		for (; left; left &= left - 1) {
			const int start = __builtin_ctzll(left);
			const int zeros = countedZeros(x, start);
			// The word-at-a-time steps cut the last word and the last run.
			if (out.Position() + start - cur + zeros > outEnd) {
				full = true;
				break;
			}
			putRun(x, start, zeros, std::true_type());
		}
		// The literal words after the last run; none when its count went past the window.
		const int literal = std::max(stop - cur, 0);
		if (full || out.Position() + literal > outEnd) {
			break;
		}
		out.Put<true>((x >> cur) & LowBits(literal), literal);
		cur = std::max(cur, stop);
		if (more) {
			rp += BITS;
			cur -= BITS;
		}
	}
	SetReadPosition(rp + cur);
	SetWritePosition(out.Position());
}

// Compiled again with BMI2 and POPCNT: a shift by a variable count no longer goes through
// one register, and a mask of the low bits or a count of the set ones is one instruction.
#define NORV_BMI2 __attribute__((target("bmi,bmi2,popcnt")))

template<int W>
NORV_BMI2 void zxCompressor_RunLength_ZeroBased::EncodeWindowsBMI2() {
	EncodeWindows<W>();
}

template<int W>
NORV_BMI2 void zxCompressor_RunLength_ZeroBased::DecodeWindowsBMI2() {
	DecodeWindows<W>();
}

// The channel's words of 3 bits: a window of 18 words goes out at once. A window never
// leaves a run open at its end (it stops before a stretch of zero words that reaches its
// end, and a window of zeros only gives two whole runs), so every run in it, at most 8 words
// of a stretch, has its length there. Each word gets two slots, itself and the count of the
// run it starts; per half window one PEXT keeps the slots that go out: the nonzero words,
// and the zero word and count of every run.
NORV_BMI2 void zxCompressor_RunLength_ZeroBased::EncodeWindowsPDEP3() {
	constexpr int W = 3;
	constexpr int BITS = 54;
	constexpr int HALF = BITS / 2;
	constexpr zxWindow LANES = WordLanes<W>() & LowBits(BITS);
	constexpr zxWindow SLOT = 0x71C71C71C71C7ull & LowBits(2 * HALF);
	static_assert(WordLanes<W>() == (WordLanes<W>() & LowBits(BITS)), "18 words a window");
	int rp = ReadPosition();
	const int wp = WritePosition();
	// Two halves of at most 45 bits each, and an 8-byte store.
	const int room = writeLength - 8 - 2 * 64 / 8;
	if ((wp >> 3) > room) {
		return;
	}
	const byte *in = readData;
	const int inLast = readLength - 8;
	zxWindowWriter out(writeData, writeLength, wp);
	while ((rp >> 3) <= inLast && out.Byte() <= room) {
		const zxWindow x = LoadWindow(in + (rp >> 3)) >> (rp & 7);
		zxWindow zero = ZeroLanes<W>(x) & LANES;
		const zxWindow nonzero = ~zero & LANES;
		if (!nonzero) {
			// Two whole runs of 8; the next window starts at the two words left.
			out.Put(7ull << W | 7ull << (3 * W), 4 * W);
			rp += 16 * W;
			continue;
		}
		const int stop = 63 - __builtin_clzll(nonzero) + W;
		zero &= LowBits(stop);
		// The stretches start runs, and so do their 9th and 17th words (a stretch here is at
		// most 17 words long).
		const zxWindow first = zero & ~(zero << W);
		const zxWindow z2 = zero & (zero << W);
		const zxWindow z4 = z2 & (z2 << 2 * W);
		const zxWindow z9 = z4 & (z4 << 4 * W) & (zero << 8 * W);
		const zxWindow starts = first | (z9 & (first << 8 * W)) | (z9 & (z9 << 8 * W) & (first << 16 * W));
		// A run's count: the zero words after its first, at most 7. g[k]: the k words after
		// are zero too.
		const zxWindow g1 = zero & (zero >> W);
		const zxWindow g2 = g1 & (zero >> 2 * W);
		const zxWindow g3 = g2 & (zero >> 3 * W);
		const zxWindow g4 = g3 & (zero >> 4 * W);
		const zxWindow g5 = g4 & (zero >> 5 * W);
		const zxWindow g6 = g5 & (zero >> 6 * W);
		const zxWindow g7 = g6 & (zero >> 7 * W);
		const zxWindow b0 = ((g1 & ~g2) | (g3 & ~g4) | (g5 & ~g6) | g7) & starts;
		const zxWindow b1 = ((g2 & ~g4) | g6) & starts;
		const zxWindow b2 = g4 & starts;
		const zxWindow counts = b0 | b1 << 1 | b2 << 2;
		const zxWindow kept = (nonzero | starts) * 7;
		const zxWindow started = starts * 7;
		for (int h = 0; h < BITS; h += HALF) {
			const zxWindow v = _pdep_u64((x >> h) & LowBits(HALF), SLOT) |
							   _pdep_u64((counts >> h) & LowBits(HALF), SLOT << W);
			const zxWindow m = _pdep_u64((kept >> h) & LowBits(HALF), SLOT) |
							   _pdep_u64((started >> h) & LowBits(HALF), SLOT << W);
			out.Put(_pext_u64(v, m), __builtin_popcountll(m));
		}
		rp += stop;
	}
	SetReadPosition(rp);
	SetWritePosition(out.Position());
}

namespace {

// Both extensions; set while static objects are made, so the processor data may not be read yet.
const bool hasBMI2 = [] {
	__builtin_cpu_init();
	return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}();
// PDEP and PEXT are microcoded on AMD's families 15h and 17h, far slower than the plain windows.
const bool fastDeposit = [] {
	__builtin_cpu_init();
	return hasBMI2 && !__builtin_cpu_is("amdfam15h") && !__builtin_cpu_is("amdfam17h");
}();

} // namespace

// The window loops for the word length, by its compile-time twin.
template<typename F>
static void ForWordLength(int w, F &&f) {
	switch (w) {
	case 1: f(std::integral_constant<int, 1>()); break;
	case 2: f(std::integral_constant<int, 2>()); break;
	case 3: f(std::integral_constant<int, 3>()); break;
	case 4: f(std::integral_constant<int, 4>()); break;
	case 5: f(std::integral_constant<int, 5>()); break;
	case 6: f(std::integral_constant<int, 6>()); break;
	case 7: f(std::integral_constant<int, 7>()); break;
	case 8: f(std::integral_constant<int, 8>()); break;
	default: break;
	}
}

int zxCompressor_RunLength_ZeroBased::Write(const void *inData, int inLength) {
	if (!StartWrite(inData, inLength)) {
		return 0;
	}
	while (ReadBitsLeft() > 0) {
		if (wordLength == 3 && fastDeposit) {
			EncodeWindowsPDEP3();
		}
		ForWordLength(wordLength, [this](auto w) {
			hasBMI2 ? EncodeWindowsBMI2<decltype(w)::value>() : EncodeWindows<decltype(w)::value>();
		});
		if (ReadBitsLeft() > 0) {
			EncodeZeroRunStep();
		}
	}
	return inLength;
}

int zxCompressor_RunLength_ZeroBased::Read(void *outData, int outLength) {
	if (!StartRead(outData, outLength)) {
		return 0;
	}
	while (!WriteFull()) {
		ForWordLength(wordLength, [this](auto w) {
			hasBMI2 ? DecodeWindowsBMI2<decltype(w)::value>() : DecodeWindows<decltype(w)::value>();
		});
		if (!WriteFull()) {
			DecodeRunStep(0, true);
		}
	}
	return outLength;
}

// [SECTION] Arithmetic

static const unsigned int AC_MSB_MASK = 0x8000;
static const unsigned int AC_MSB2_MASK = 0x4000;
static const unsigned int AC_HIGH_INIT = 0xFFFF;
static const unsigned int AC_LOW_INIT = 0;

void zxCompressor_Arithmetic::Init(zxFile *f, bool compress, int wordLength) {
	zxCompressor_BitStream::Init(f, compress, wordLength);
	symbolBuffer = 0;
	symbolBit = 0;
	InitProbabilities();
	code = 0;
}

void zxCompressor_Arithmetic::InitProbabilities() {
	for (int i = 0; i < 256; i++) {
		probabilities[i].low = i;
		probabilities[i].high = i + 1;
	}
	scale = 256;
	low = AC_LOW_INIT;
	high = AC_HIGH_INIT;
	underflowBits = 0;
}

void zxCompressor_Arithmetic::UpdateProbabilities(int symbol) {
	probabilities[symbol].high++;
	for (int i = symbol + 1; i < 256; i++) {
		probabilities[i].low++;
		probabilities[i].high++;
	}
	scale++;
}

void zxCompressor_Arithmetic::WriteOverflowBits() {
	int bit = (low & AC_MSB2_MASK) ? 1 : 0;
	WriteBits(bit, 1);
	for (unsigned int i = 0; i < underflowBits + 1; i++) {
		WriteBits(bit ^ 1, 1);
	}
}

// Before every 16384th byte both sides start over: the encoder closes the interval and
// writes a marker byte on a byte boundary, the decoder skips to it.
void zxCompressor_Arithmetic::Restart(bool compressing, bool first) {
	if (compressing) {
		if (!first) {
			WriteOverflowBits();
			WriteBits(0, 15);
			if (writeBit) {
				WriteBits(0, 8 - writeBit);
			}
			WriteBits(0xFF, 8);
		}
		InitProbabilities();
		code = 0;
		return;
	}
	if (!first) {
		readBit = 0;
		int b;
		do {
			b = ReadBits(8);
		} while (b == 0 && !readEnded);
	}
	InitProbabilities();
	code = 0;
	for (int i = 0; i < 16; i++) {
		code = static_cast<unsigned short>((code << 1) | ReadBits(1));
	}
}

void zxCompressor_Arithmetic::EncodeSymbol(int symbol) {
	unsigned int range = static_cast<unsigned int>(high - low) + 1;
	high = static_cast<unsigned short>(low + range * probabilities[symbol].high / scale - 1);
	low = static_cast<unsigned short>(low + range * probabilities[symbol].low / scale);
	for (;;) {
		if (((high ^ low) & AC_MSB_MASK) == 0) {
			int bit = (high & AC_MSB_MASK) ? 1 : 0;
			WriteBits(bit, 1);
			for (; underflowBits > 0; underflowBits--) {
				WriteBits(bit ^ 1, 1);
			}
		} else if ((low & AC_MSB2_MASK) && !(high & AC_MSB2_MASK)) {
			underflowBits++;
			low &= AC_MSB2_MASK - 1;
			high |= AC_MSB2_MASK;
		} else {
			UpdateProbabilities(symbol);
			return;
		}
		low = static_cast<unsigned short>(low << 1);
		high = static_cast<unsigned short>((high << 1) | 1);
	}
}

int zxCompressor_Arithmetic::DecodeSymbol() {
	unsigned int range = static_cast<unsigned int>(high - low) + 1;
	// Valid streams keep code inside [low, high]; a corrupt one is clamped to a symbol.
	long long count = ((static_cast<long long>(code) - low + 1) * scale - 1) / range;
	count = std::max(0LL, std::min(count, static_cast<long long>(scale) - 1));
	int lo = 0;
	int hi = 255;
	while (lo < hi) {
		int mid = (lo + hi + 1) >> 1;
		if (probabilities[mid].low <= count) {
			lo = mid;
		} else {
			hi = mid - 1;
		}
	}
	const int symbol = lo;
	high = static_cast<unsigned short>(low + range * probabilities[symbol].high / scale - 1);
	low = static_cast<unsigned short>(low + range * probabilities[symbol].low / scale);
	for (;;) {
		if (((high ^ low) & AC_MSB_MASK) == 0) {
		} else if ((low & AC_MSB2_MASK) && !(high & AC_MSB2_MASK)) {
			low &= AC_MSB2_MASK - 1;
			high |= AC_MSB2_MASK;
			code ^= AC_MSB2_MASK;
		} else {
			UpdateProbabilities(symbol);
			return symbol;
		}
		low = static_cast<unsigned short>(low << 1);
		high = static_cast<unsigned short>((high << 1) | 1);
		code = static_cast<unsigned short>((code << 1) | ReadBits(1));
	}
}

int zxCompressor_Arithmetic::Write(const void *inData, int inLength) {
	if (!StartWrite(inData, inLength)) {
		return 0;
	}
	for (int i = 0; i < inLength; i++) {
		if ((readTotalBytes % RESTART_BYTES) == 0) {
			Restart(true, readTotalBytes == 0);
		}
		EncodeSymbol(ReadBits(8));
	}
	return inLength;
}

int zxCompressor_Arithmetic::Read(void *outData, int outLength) {
	if (!StartRead(outData, outLength)) {
		return 0;
	}
	for (int i = 0; i < outLength; i++) {
		if ((writeTotalBytes % RESTART_BYTES) == 0) {
			Restart(false, writeTotalBytes == 0);
		}
		WriteBits(DecodeSymbol(), 8);
	}
	return outLength;
}

void zxCompressor_Arithmetic::FinishCompress() {
	if (!compress) {
		return;
	}
	InitCompress(nullptr, 0);
	WriteOverflowBits();
	zxCompressor_BitStream::FinishCompress();
}

// [SECTION] LZSS

void zxCompressor_LZSS::Init(zxFile *f, bool compress, int wordLength) {
	zxCompressor_BitStream::Init(f, compress, wordLength);
	offsetBits = 11;
	lengthBits = 5;
	minMatchWords = (offsetBits + lengthBits + wordLength) / wordLength;
	wordAligned = false;
	blockSize = 0;
	blockIndex = 0;
}

void zxCompressor_LZSS_WordAligned::Init(zxFile *f, bool compress, int wordLength) {
	zxCompressor_BitStream::Init(f, compress, wordLength);
	offsetBits = 2 * wordLength;
	lengthBits = wordLength;
	minMatchWords = 4;
	wordAligned = true;
	blockSize = 0;
	blockIndex = 0;
}

int zxCompressor_LZSS::GetWordFromBlock(int wordPos) const {
	const int w = wordLength;
	if (w == 8) {
		return wordPos < blockSize ? block[wordPos] : 0;
	}
	const int end = blockSize * 8;
	int bit = wordPos * w;
	int value = 0;
	for (int i = 0; i < w && bit + i < end; i++) {
		value |= GetBitAt(block, bit + i) << i;
	}
	return value;
}

void zxCompressor_LZSS::PutWordToBlock(int wordPos, int word) {
	const int w = wordLength;
	if (w == 8) {
		block[wordPos] = static_cast<byte>(word);
		return;
	}
	const int end = BLOCK_SIZE * 8;
	int bit = wordPos * w;
	for (int i = 0; i < w && bit + i < end; i++) {
		const int b = bit + i;
		block[b >> 3] = static_cast<byte>((block[b >> 3] & ~(1 << (b & 7))) | (((word >> i) & 1) << (b & 7)));
	}
}

void zxCompressor_LZSS::AddToHash(int wordPos, int word) {
	hashNext[wordPos] = hashTable[word & 1023];
	hashTable[word & 1023] = wordPos;
}

int zxCompressor_LZSS::FindMatch(int wordPos, int numWords, int &distance) const {
	const int w = wordLength;
	const int word = GetWordFromBlock(wordPos);
	const int window = (1 << offsetBits) - 1;
	// One past the longest length code; reaching it stops the search a word short.
	const int longest = minMatchWords + (1 << lengthBits) - 1;
	const int bitsToEnd = blockSize * 8 - wordPos * w;
	int bestLength = minMatchWords - 1;
	int bestDistance = 0;
	for (int q = hashTable[word & 1023]; q >= 0 && q >= wordPos - window; q = hashNext[q]) {
		const int d = wordPos - q;
		const int maxBits = std::min(bitsToEnd, std::min(d, longest) * w);
		const int length = Compare(block, q * w, block, wordPos * w, maxBits) / w;
		if (length > bestLength) {
			bestLength = length;
			bestDistance = d;
			if (bestLength >= longest) {
				bestLength = longest - 1;
				break;
			}
		}
	}
	if (bestLength < minMatchWords) {
		return 0;
	}
	distance = bestDistance;
	return bestLength;
}

bool zxCompressor_LZSS::CopyMatch(int wordPos, int distance, int count, int numWords) {
	if (distance < 1 || distance > wordPos) {
		return false;
	}
	count = std::min(count, numWords - wordPos);
	if (wordLength == 8) {
		byte *dst = block + wordPos;
		const byte *src = dst - distance;
		for (int i = 0; i < count; i++) {
			dst[i] = src[i];
		}
		return true;
	}
	for (int i = 0; i < count; i++) {
		PutWordToBlock(wordPos + i, GetWordFromBlock(wordPos - distance + i));
	}
	return true;
}

// Both code layouts share the walk over the block and the match search; only the codes
// differ, so the word-aligned codec selects its layout with a flag.
void zxCompressor_LZSS::CompressBlock() {
	const int w = wordLength;
	const bool aligned = wordAligned;
	InitCompress(block, blockSize);
	readTotalBytes += blockSize;
	memset(hashTable, -1, sizeof(hashTable));
	const int numWords = (blockSize * 8 + w - 1) / w;
	memset(hashNext, -1, numWords * sizeof(hashNext[0]));
	for (int p = 0; p < numWords;) {
		int distance = 0;
		const int length = FindMatch(p, numWords, distance);
		if (length) {
			if (aligned) {
				WriteBits(length - minMatchWords + 1, lengthBits);
				WriteBits(distance, offsetBits);
			} else {
				WriteBits(1, 1);
				WriteBits(distance, offsetBits);
				WriteBits(length - minMatchWords, lengthBits);
			}
			for (int i = 0; i < length; i++) {
				AddToHash(p + i, GetWordFromBlock(p + i));
			}
			p += length;
		} else {
			const int word = GetWordFromBlock(p);
			if (aligned) {
				WriteBits(0, lengthBits);
			} else {
				WriteBits(0, 1);
			}
			WriteBits(word, w);
			AddToHash(p, word);
			p++;
		}
	}
	blockSize = 0;
}

void zxCompressor_LZSS::DecompressBlock() {
	const int w = wordLength;
	const bool aligned = wordAligned;
	if (!readLength && !readEnded) {
		InitDecompress(nullptr, 0);
	}
	memset(block, 0, sizeof(block));
	blockSize = BLOCK_SIZE;
	blockIndex = 0;
	writeTotalBytes += BLOCK_SIZE;
	const int numWords = (BLOCK_SIZE * 8 + w - 1) / w;
	// Past the end of the data every code reads as a literal 0, which the cleared block
	// already holds: the rest of the block is not decoded word by word.
	for (int p = 0; p < numWords && !readEnded;) {
		int distance = 0;
		int count = 0;
		if (aligned) {
			const int c = ReadBits(lengthBits);
			if (c) {
				count = c + minMatchWords - 1;
				distance = ReadBits(offsetBits);
			}
		} else if (ReadBits(1)) {
			distance = ReadBits(offsetBits);
			count = ReadBits(lengthBits) + minMatchWords;
		}
		if (!count) {
			PutWordToBlock(p, ReadBits(w));
			p++;
			continue;
		}
		// A code that reaches before the block ends it: the rest stays zero.
		if (!CopyMatch(p, distance, count, numWords)) {
			break;
		}
		p += count;
	}
}

int zxCompressor_LZSS::Write(const void *inData, int inLength) {
	if (!compress || inLength <= 0) {
		return 0;
	}
	const byte *in = static_cast<const byte *>(inData);
	int left = inLength;
	while (left > 0) {
		const int n = std::min(left, BLOCK_SIZE - blockSize);
		memcpy(block + blockSize, in, n);
		blockSize += n;
		in += n;
		left -= n;
		if (blockSize == BLOCK_SIZE) {
			CompressBlock();
		}
	}
	return inLength;
}

// Hands out decoded blocks, decoding the next one whenever the current one is used up; an
// empty block is the end of the data.
template<class Decode>
static int ReadFromBlocks(void *outData, int outLength, const byte *block, const int &blockSize, int &blockIndex,
						  Decode decode) {
	byte *out = static_cast<byte *>(outData);
	int copied = 0;
	while (copied < outLength) {
		if (blockIndex >= blockSize) {
			decode();
			if (!blockSize) {
				break;
			}
		}
		const int n = std::min(blockSize - blockIndex, outLength - copied);
		memcpy(out + copied, block + blockIndex, n);
		blockIndex += n;
		copied += n;
	}
	return copied;
}

// LZSS blocks are always whole, so the count is always the length asked for.
int zxCompressor_LZSS::Read(void *outData, int outLength) {
	if (compress || outLength <= 0) {
		return 0;
	}
	return ReadFromBlocks(outData, outLength, block, blockSize, blockIndex, [this] { DecompressBlock(); });
}

void zxCompressor_LZSS::FinishCompress() {
	if (!compress) {
		return;
	}
	if (blockSize) {
		CompressBlock();
	}
	zxCompressor_BitStream::FinishCompress();
}

// [SECTION] LZW

static const int LZW_FIRST_CODE = 256;
static const int LZW_START_BITS = 9;
static const int LZW_DICT_BITS = 12;

zxCompressor_LZW::zxCompressor_LZW() {
	index.Clear(1024, 1024);
	index.SetGranularity(1024);
}

void zxCompressor_LZW::Init(zxFile *f, bool compress, int wordLength) {
	zxCompressor_BitStream::Init(f, compress, wordLength);
	for (int i = 0; i < LZW_FIRST_CODE; i++) {
		dictionary[i].k = i;
		dictionary[i].w = -1;
	}
	ClearDictionary();
	blockSize = 0;
	blockIndex = 0;
	w = -1;
	oldCode = -1;
}

void zxCompressor_LZW::ClearDictionary() {
	index.Clear();
	nextCode = LZW_FIRST_CODE;
	codeBits = LZW_START_BITS;
}

static inline int LZW_Key(int w, int k) {
	return w * 257 + k;
}

int zxCompressor_LZW::Lookup(int w, int k) const {
	for (int j = index.First(LZW_Key(w, k)); j != -1; j = index.Next(j)) {
		if (dictionary[j].w == w && dictionary[j].k == k) {
			return j;
		}
	}
	return -1;
}

// The width check that follows every code: widen while below 12 bits, else start over.
bool zxCompressor_LZW::AddToDictionary(int w, int k) {
	if (nextCode == (1 << codeBits)) {
		if (codeBits < LZW_DICT_BITS) {
			codeBits++;
			return false;
		}
		ClearDictionary();
		return true;
	}
	return false;
}

int zxCompressor_LZW::Write(const void *inData, int inLength) {
	// Writing on a decompressing object would scribble over the input buffer.
	if (!StartWrite(inData, inLength)) {
		return 0;
	}
	readTotalBytes += inLength;
	const byte *in = static_cast<const byte *>(inData);
	for (int i = 0; i < inLength; i++) {
		const int k = in[i];
		if (w == -1) {
			w = k;
			continue;
		}
		const int code = Lookup(w, k);
		if (code != -1) {
			w = code;
			continue;
		}
		WriteBits(w, codeBits);
		if (!AddToDictionary(w, k)) {
			dictionary[nextCode].k = k;
			dictionary[nextCode].w = w;
			index.Add(LZW_Key(w, k), nextCode);
			nextCode++;
		}
		w = k;
	}
	return inLength;
}

void zxCompressor_LZW::FinishCompress() {
	if (!compress) {
		return;
	}
	InitCompress(nullptr, 0);
	WriteBits(w, codeBits);
	zxCompressor_BitStream::FinishCompress();
}

int zxCompressor_LZW::WriteChain(int code) {
	byte chain[DICT_SIZE];
	int n = 0;
	// Prefix codes always fall, so the walk ends within the dictionary's size.
	for (int c = code; c >= 0 && n < DICT_SIZE; c = dictionary[c].w) {
		chain[n++] = static_cast<byte>(dictionary[c].k);
	}
	for (int i = n - 1; i >= 0; i--) {
		block[blockSize++] = chain[i];
	}
	return chain[n - 1];
}

void zxCompressor_LZW::DecompressBlock() {
	if (!readLength && !readEnded) {
		InitDecompress(nullptr, 0);
	}
	blockSize = 0;
	blockIndex = 0;
	while (blockSize < BLOCK_SIZE - DICT_SIZE) {
		int code = ReadBits(codeBits);
		if (readEnded) {
			break;
		}
		if (oldCode == -1) {
			// The first code of a stream or after a reset is a single byte; anything else
			// (also the all-ones code of an empty stream) ends the data.
			if (code >= LZW_FIRST_CODE) {
				EndInput();
				break;
			}
			block[blockSize++] = static_cast<byte>(code);
			oldCode = code;
			continue;
		}
		// Only a code one past the newest entry can be made by an encoder.
		if (code > nextCode) {
			EndInput();
			break;
		}
		int first;
		if (code < nextCode) {
			first = WriteChain(code);
		} else {
			first = WriteChain(oldCode);
			block[blockSize++] = static_cast<byte>(first);
		}
		dictionary[nextCode].k = first;
		dictionary[nextCode].w = oldCode;
		nextCode++;
		if (AddToDictionary(oldCode, first)) {
			code = -1;
		}
		oldCode = code;
	}
	writeTotalBytes += blockSize;
}

int zxCompressor_LZW::Read(void *outData, int outLength) {
	if (compress || outLength <= 0) {
		return 0;
	}
	return ReadFromBlocks(outData, outLength, block, blockSize, blockIndex, [this] { DecompressBlock(); });
}

// [SECTION] Huffman

void zxCompressor_Huffman::Init(zxFile *f, bool compress, int wordLength) {
	zxCompressor_None::Init(f, compress, wordLength);
	bloc = 0;
	blocMax = 0;
	blocIn = 0;
	blocNode = 0;
	blocPtrs = 0;
	compressedSize = 0;
	unCompressedSize = 0;
	memset(seq, 0, sizeof(seq));
	memset(nodeList, 0, sizeof(nodeList));
	memset(nodePtrs, 0, sizeof(nodePtrs));
	memset(loc, 0, sizeof(loc));
	freelist = nullptr;

	huffmanNode_t *notYetTransmitted = &nodeList[blocNode++];
	notYetTransmitted->symbol = HMAX;
	notYetTransmitted->weight = 0;
	tree = lhead = ltail = loc[HMAX] = notYetTransmitted;
}

zxCompressor_Huffman::huffmanNode_t **zxCompressor_Huffman::GetSlot() {
	if (freelist) {
		huffmanNode_t **slot = freelist;
		freelist = reinterpret_cast<huffmanNode_t **>(*slot);
		return slot;
	}
	return &nodePtrs[blocPtrs++];
}

void zxCompressor_Huffman::FreeSlot(huffmanNode_t **slot) {
	*slot = reinterpret_cast<huffmanNode_t *>(freelist);
	freelist = slot;
}

void zxCompressor_Huffman::SwapTree(huffmanNode_t *node1, huffmanNode_t *node2) {
	huffmanNode_t *par1 = node1->parent;
	huffmanNode_t *par2 = node2->parent;
	if (par1 && par1 == par2) {
		std::swap(par1->left, par1->right);
		return;
	}
	if (par1) {
		(par1->left == node1 ? par1->left : par1->right) = node2;
	} else {
		tree = node2;
	}
	if (par2) {
		(par2->left == node2 ? par2->left : par2->right) = node1;
	} else {
		tree = node1;
	}
	node1->parent = par2;
	node2->parent = par1;
}

void zxCompressor_Huffman::SwapList(huffmanNode_t *node1, huffmanNode_t *node2) {
	if (node1 == node2) {
		return;
	}
	if (node2->next == node1) {
		std::swap(node1, node2);
	}
	huffmanNode_t *prev1 = node1->prev;
	huffmanNode_t *next1 = node1->next;
	huffmanNode_t *prev2 = node2->prev;
	huffmanNode_t *next2 = node2->next;
	if (next1 == node2) {
		// Neighbours: node1, node2 become node2, node1.
		node2->prev = prev1;
		node2->next = node1;
		node1->prev = node2;
		node1->next = next2;
		if (prev1) {
			prev1->next = node2;
		}
		if (next2) {
			next2->prev = node1;
		}
	} else {
		node1->prev = prev2;
		node1->next = next2;
		node2->prev = prev1;
		node2->next = next1;
		if (prev1) {
			prev1->next = node2;
		}
		if (next1) {
			next1->prev = node2;
		}
		if (prev2) {
			prev2->next = node1;
		}
		if (next2) {
			next2->prev = node1;
		}
	}
	if (lhead == node1) {
		lhead = node2;
	} else if (lhead == node2) {
		lhead = node1;
	}
}

void zxCompressor_Huffman::Increment(huffmanNode_t *node) {
	if (!node) {
		return;
	}
	if (node->next && node->next->weight == node->weight) {
		huffmanNode_t *leader = *node->head;
		if (leader != node->parent) {
			SwapTree(leader, node);
		}
		SwapList(leader, node);
	}
	if (node->prev && node->prev->weight == node->weight) {
		*node->head = node->prev;
	} else {
		*node->head = nullptr;
		FreeSlot(node->head);
	}
	node->weight++;
	if (node->next && node->next->weight == node->weight) {
		node->head = node->next->head;
	} else {
		node->head = GetSlot();
		*node->head = node;
	}
	if (node->parent) {
		Increment(node->parent);
		if (node->prev == node->parent) {
			SwapList(node, node->parent);
			if (*node->head == node) {
				*node->head = node->parent;
			}
		}
	}
}

void zxCompressor_Huffman::AddRef(byte ch) {
	if (loc[ch]) {
		Increment(loc[ch]);
		return;
	}
	huffmanNode_t *leaf = &nodeList[blocNode++];
	huffmanNode_t *internal = &nodeList[blocNode++];

	// Both go right after the not-yet-transmitted leaf, the internal node first.
	huffmanNode_t *inserts[2] = { internal, leaf };
	for (huffmanNode_t *node : inserts) {
		node->weight = 1;
		node->next = lhead->next;
		if (lhead->next && lhead->next->weight == 1) {
			node->head = lhead->next->head;
		} else {
			node->head = GetSlot();
			*node->head = internal;
		}
		if (lhead->next) {
			lhead->next->prev = node;
		}
		lhead->next = node;
		node->prev = lhead;
	}
	internal->symbol = INTERNAL_NODE;
	leaf->symbol = ch;
	leaf->left = leaf->right = nullptr;

	// The internal node takes the not-yet-transmitted leaf's place in the tree.
	huffmanNode_t *parent = lhead->parent;
	if (parent) {
		(parent->left == lhead ? parent->left : parent->right) = internal;
	} else {
		tree = internal;
	}
	internal->parent = parent;
	internal->left = lhead;
	internal->right = leaf;
	lhead->parent = internal;
	leaf->parent = internal;
	loc[ch] = leaf;
	Increment(internal->parent);
}

void zxCompressor_Huffman::PutBit(int bit) {
	if ((bloc & 7) == 0) {
		seq[bloc >> 3] = 0;
	}
	seq[bloc >> 3] |= static_cast<byte>(bit << (bloc & 7));
	bloc++;
}

void zxCompressor_Huffman::LoadWindow() {
	if ((bloc >> 19) != blocIn) {
		int n = file ? file->Read(seq, sizeof(seq)) : 0;
		blocIn++;
		blocMax += std::max(n, 0);
	}
}

int zxCompressor_Huffman::GetBit() {
	LoadWindow();
	int bit = (seq[(bloc >> 3) & 0xFFFF] >> (bloc & 7)) & 1;
	bloc++;
	return bit;
}

void zxCompressor_Huffman::SendPathToNode(const huffmanNode_t *node) {
	int bits[NODE_COUNT];
	int n = 0;
	for (; node->parent; node = node->parent) {
		bits[n++] = node->parent->right == node ? 1 : 0;
	}
	while (n > 0) {
		PutBit(bits[--n]);
	}
}

void zxCompressor_Huffman::Transmit(int ch) {
	if (!loc[ch]) {
		SendPathToNode(loc[HMAX]);
		for (int i = 7; i >= 0; i--) {
			PutBit((ch >> i) & 1);
		}
		return;
	}
	SendPathToNode(loc[ch]);
}

int zxCompressor_Huffman::Receive() {
	const huffmanNode_t *node = tree;
	while (node->symbol == INTERNAL_NODE) {
		node = GetBit() ? node->right : node->left;
	}
	int ch = node->symbol;
	if (ch == HMAX) {
		ch = 0;
		for (int i = 0; i < 8; i++) {
			ch = (ch << 1) | GetBit();
		}
	}
	AddRef(static_cast<byte>(ch));
	return ch;
}

int zxCompressor_Huffman::Write(const void *inData, int inLength) {
	if (!compress || inLength <= 0) {
		return 0;
	}
	const byte *in = static_cast<const byte *>(inData);
	for (int i = 0; i < inLength; i++) {
		Transmit(in[i]);
		AddRef(in[i]);
		if (bloc > 262151) {
			const int n = bloc >> 3;
			if (file) {
				file->Write(seq, n);
			}
			compressedSize += n;
			seq[0] = seq[n];
			bloc &= 7;
		}
	}
	unCompressedSize += inLength;
	return inLength;
}

int zxCompressor_Huffman::Read(void *outData, int outLength) {
	if (compress || outLength <= 0) {
		return 0;
	}
	if (bloc == 0) {
		blocMax = file ? std::max(file->Read(seq, sizeof(seq)), 0) : 0;
		blocIn = 0;
	}
	byte *out = static_cast<byte *>(outData);
	int count = 0;
	// Past the last byte of the data nothing more is decoded, and a code that runs past it
	// (the zero bits that pad the last byte) is no byte of the stream. A code that starts
	// a new window loads it first, so that blocMax counts it.
	while (count < outLength) {
		LoadWindow();
		if ((bloc >> 3) >= blocMax) {
			break;
		}
		const byte ch = static_cast<byte>(Receive());
		if (bloc > blocMax * 8) {
			break;
		}
		out[count++] = ch;
	}
	compressedSize = bloc >> 3;
	unCompressedSize += count;
	return count;
}

void zxCompressor_Huffman::FinishCompress() {
	if (!compress) {
		return;
	}
	const int n = (bloc + 7) >> 3;
	if (file && n) {
		file->Write(seq, n);
	}
	compressedSize += n;
	bloc = 0;
}

float zxCompressor_Huffman::GetCompressionRatio() const {
	return unCompressedSize ? (unCompressedSize - compressedSize) * 100.0f / unCompressedSize : 0.0f;
}
