/*
 * Hashes bytes with MD4, either piecewise through a caller's context or in one call that folds the
 * digest to 32 bits. Between updates the context carries the chaining state, the bit count and the
 * bytes of an unfinished block; the low part of the count also tells how full that buffer is. The
 * order is MD4_Init, then MD4_Update as often as needed, then MD4_Final, which adds its padding
 * through MD4_Update.
 */
#include "zxlib/hashing/MD4.h"

#include <cstring>

// n has to stay within 1..31, because a shift by 32 is undefined; the rounds below use 3 to 19.
static inline unsigned int MD4_Rotl(unsigned int x, int n) {
	return (x << n) | (x >> (32 - n));
}

#define MD4_F(x, y, z) (((x) & (y)) | ((~(x)) & (z)))
#define MD4_G(x, y, z) (((x) & (y)) | ((x) & (z)) | ((y) & (z)))
#define MD4_H(x, y, z) ((x) ^ (y) ^ (z))

// A step overwrites only its first argument. The calls name the four registers in rotated order
// instead of moving values between them, so the steps cannot be reordered.
#define MD4_FF(a, b, c, d, x, s) (a) = MD4_Rotl((a) + MD4_F((b), (c), (d)) + (x), (s))
#define MD4_GG(a, b, c, d, x, s) (a) = MD4_Rotl((a) + MD4_G((b), (c), (d)) + (x) + 0x5a827999u, (s))
#define MD4_HH(a, b, c, d, x, s) (a) = MD4_Rotl((a) + MD4_H((b), (c), (d)) + (x) + 0x6ed9eba1u, (s))

// Writes 32-bit words as little-endian bytes; len is a byte count, a multiple of 4.
static void Encode(unsigned char *output, const unsigned int *input, unsigned int len) {
	for (unsigned int i = 0, j = 0; j < len; i++, j += 4) {
		output[j] = static_cast<unsigned char>(input[i] & 0xff);
		output[j + 1] = static_cast<unsigned char>((input[i] >> 8) & 0xff);
		output[j + 2] = static_cast<unsigned char>((input[i] >> 16) & 0xff);
		output[j + 3] = static_cast<unsigned char>((input[i] >> 24) & 0xff);
	}
}

static void Decode(unsigned int *output, const unsigned char *input, unsigned int len) {
	for (unsigned int i = 0, j = 0; j < len; i++, j += 4) {
		// The casts come before the shifts because a byte promotes to signed int, where 0x80 or
		// more shifted by 24 would reach the sign bit.
		output[i] = static_cast<unsigned int>(input[j]) | (static_cast<unsigned int>(input[j + 1]) << 8) |
					(static_cast<unsigned int>(input[j + 2]) << 16) | (static_cast<unsigned int>(input[j + 3]) << 24);
	}
}

static void MD4_Transform(unsigned int state[4], const unsigned char block[64]) {
	unsigned int a = state[0], b = state[1], c = state[2], d = state[3], x[16];
	Decode(x, block, 64);

	MD4_FF(a, b, c, d, x[0], 3);
	MD4_FF(d, a, b, c, x[1], 7);
	MD4_FF(c, d, a, b, x[2], 11);
	MD4_FF(b, c, d, a, x[3], 19);
	MD4_FF(a, b, c, d, x[4], 3);
	MD4_FF(d, a, b, c, x[5], 7);
	MD4_FF(c, d, a, b, x[6], 11);
	MD4_FF(b, c, d, a, x[7], 19);
	MD4_FF(a, b, c, d, x[8], 3);
	MD4_FF(d, a, b, c, x[9], 7);
	MD4_FF(c, d, a, b, x[10], 11);
	MD4_FF(b, c, d, a, x[11], 19);
	MD4_FF(a, b, c, d, x[12], 3);
	MD4_FF(d, a, b, c, x[13], 7);
	MD4_FF(c, d, a, b, x[14], 11);
	MD4_FF(b, c, d, a, x[15], 19);

	MD4_GG(a, b, c, d, x[0], 3);
	MD4_GG(d, a, b, c, x[4], 5);
	MD4_GG(c, d, a, b, x[8], 9);
	MD4_GG(b, c, d, a, x[12], 13);
	MD4_GG(a, b, c, d, x[1], 3);
	MD4_GG(d, a, b, c, x[5], 5);
	MD4_GG(c, d, a, b, x[9], 9);
	MD4_GG(b, c, d, a, x[13], 13);
	MD4_GG(a, b, c, d, x[2], 3);
	MD4_GG(d, a, b, c, x[6], 5);
	MD4_GG(c, d, a, b, x[10], 9);
	MD4_GG(b, c, d, a, x[14], 13);
	MD4_GG(a, b, c, d, x[3], 3);
	MD4_GG(d, a, b, c, x[7], 5);
	MD4_GG(c, d, a, b, x[11], 9);
	MD4_GG(b, c, d, a, x[15], 13);

	// The word order here is the 4-bit index reversed: step 1 (0001) takes word 8 (1000), step 3
	// (0011) takes word 12 (1100).
	MD4_HH(a, b, c, d, x[0], 3);
	MD4_HH(d, a, b, c, x[8], 9);
	MD4_HH(c, d, a, b, x[4], 11);
	MD4_HH(b, c, d, a, x[12], 15);
	MD4_HH(a, b, c, d, x[2], 3);
	MD4_HH(d, a, b, c, x[10], 9);
	MD4_HH(c, d, a, b, x[6], 11);
	MD4_HH(b, c, d, a, x[14], 15);
	MD4_HH(a, b, c, d, x[1], 3);
	MD4_HH(d, a, b, c, x[9], 9);
	MD4_HH(c, d, a, b, x[5], 11);
	MD4_HH(b, c, d, a, x[13], 15);
	MD4_HH(a, b, c, d, x[3], 3);
	MD4_HH(d, a, b, c, x[11], 9);
	MD4_HH(c, d, a, b, x[7], 11);
	MD4_HH(b, c, d, a, x[15], 15);

	state[0] += a;
	state[1] += b;
	state[2] += c;
	state[3] += d;
}

void MD4_Init(MD4_CTX *context) {
	context->count[0] = 0;
	context->count[1] = 0;
	context->state[0] = 0x67452301;
	context->state[1] = 0xefcdab89;
	context->state[2] = 0x98badcfe;
	context->state[3] = 0x10325476;
}

void MD4_Update(MD4_CTX *context, const unsigned char *input, unsigned int inputLen) {
	if (inputLen == 0) {
		return;
	}
	// The count is in bits, so 800 bits are 100 bytes, which leaves 36 in the buffer.
	unsigned int index = (context->count[0] >> 3) & 0x3F;
	// A sum smaller than what was added means the low word wrapped, so one is carried. The shift
	// also drops the top three bits of inputLen, which the high word receives below.
	if ((context->count[0] += (inputLen << 3)) < (inputLen << 3)) {
		context->count[1]++;
	}
	context->count[1] += (inputLen >> 29);

	unsigned int partLen = 64 - index;
	unsigned int i = 0;
	if (inputLen >= partLen) {
		memcpy(&context->buffer[index], input, partLen);
		MD4_Transform(context->state, context->buffer);
		// Whole blocks are hashed straight from the input. With 60 bytes buffered and 70 arriving,
		// 4 complete the buffer, 64 are hashed here and 2 are kept for later.
		for (i = partLen; i + 63 < inputLen; i += 64) {
			MD4_Transform(context->state, &input[i]);
		}
		index = 0;
	}
	if (inputLen > i) {
		memcpy(&context->buffer[index], &input[i], inputLen - i);
	}
}

void MD4_Final(MD4_CTX *context, unsigned char digest[16]) {
	static const unsigned char padding[64] = { 0x80 };
	unsigned char bits[8];
	// The length is saved before padding, since the MD4_Update calls below advance the count.
	Encode(bits, context->count, 8);
	unsigned int index = (context->count[0] >> 3) & 0x3f;
	// Padding is 1 to 64 bytes and stops 8 short of a block end, leaving room for the length:
	// index 3 adds 53, index 60 adds 60 and spills into another block.
	unsigned int padLen = (index < 56) ? (56 - index) : (120 - index);
	MD4_Update(context, padding, padLen);
	MD4_Update(context, bits, 8);
	Encode(digest, context->state, 16);
	memset(context, 0, sizeof(*context));
}

unsigned int MD4_BlockChecksum(const void *data, int length) {
	MD4_CTX ctx;
	unsigned char digest[16];
	unsigned int words[4];
	MD4_Init(&ctx);
	// A negative length would turn into a huge unsigned count: hash nothing instead.
	MD4_Update(&ctx, static_cast<const unsigned char *>(data), length > 0 ? static_cast<unsigned int>(length) : 0u);
	MD4_Final(&ctx, digest);
	Decode(words, digest, 16);
	return words[0] ^ words[1] ^ words[2] ^ words[3];
}
