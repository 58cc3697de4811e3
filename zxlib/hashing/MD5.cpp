/*
 * Computes MD5 digests incrementally, plus a one-call form that XORs the digest down to 32 bits.
 * MD5_Update tops up the buffered partial block, hashes whole blocks directly from the input and
 * stores the remainder, while the bit count records both the total length and the buffer fill. A
 * context must pass through MD5_Init first, and again after MD5_Final, which leaves it zeroed.
 */
#include "zxlib/hashing/MD5.h"

#include <cstring>

// Additive constants: floor(abs(sin(i + 1)) * 2^32).
static const unsigned int md5_T[64] = {
	0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee,
	0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
	0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
	0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
	0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
	0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
	0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
	0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
	0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
	0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
	0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
	0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
	0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
	0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
	0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
	0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts: the row is the round, the column the step modulo 4.
static const int md5_S[4][4] = {
	{ 7, 12, 17, 22 },
	{ 5, 9, 14, 20 },
	{ 4, 11, 16, 23 },
	{ 6, 10, 15, 21 },
};

static inline unsigned int MD5_Rotl(unsigned int x, int n) {
	return (x << n) | (x >> (32 - n));
}

// Processes one 64-byte block, words read little-endian.
static void MD5_Transform(unsigned int state[4], const unsigned char block[64]) {
	unsigned int x[16];
	for (int i = 0; i < 16; i++) {
		x[i] = static_cast<unsigned int>(block[i * 4]) | (static_cast<unsigned int>(block[i * 4 + 1]) << 8) |
			   (static_cast<unsigned int>(block[i * 4 + 2]) << 16) | (static_cast<unsigned int>(block[i * 4 + 3]) << 24);
	}
	unsigned int a = state[0], b = state[1], c = state[2], d = state[3];
	for (int i = 0; i < 64; i++) {
		unsigned int f;
		int g;
		switch (i >> 4) {
		case 0:
			f = (b & c) | (~b & d);
			g = i;
			break;
		case 1:
			f = (d & b) | (~d & c);
			// Each round visits all 16 words once in its own order, and the mask takes the index
			// modulo 16: step 16 reads word 1 and step 17 word 6 (86 & 15).
			g = (5 * i + 1) & 15;
			break;
		case 2:
			f = b ^ c ^ d;
			g = (3 * i + 5) & 15;
			break;
		default:
			f = c ^ (b | ~d);
			g = (7 * i) & 15;
			break;
		}
		// The registers shift by one place per step. The old d is held in tmp because a is still
		// needed for the new b and can be replaced only afterwards.
		unsigned int tmp = d;
		d = c;
		c = b;
		b = b + MD5_Rotl(a + f + md5_T[i] + x[g], md5_S[i >> 4][i & 3]);
		a = tmp;
	}
	state[0] += a;
	state[1] += b;
	state[2] += c;
	state[3] += d;
}

void MD5_Init(MD5_CTX *ctx) {
	ctx->state[0] = 0x67452301;
	ctx->state[1] = 0xefcdab89;
	ctx->state[2] = 0x98badcfe;
	ctx->state[3] = 0x10325476;
	ctx->bits[0] = 0;
	ctx->bits[1] = 0;
}

void MD5_Update(MD5_CTX *ctx, const unsigned char *input, unsigned int len) {
	if (len == 0) {
		return;
	}
	unsigned int have = (ctx->bits[0] >> 3) & 0x3F;
	unsigned int t = ctx->bits[0];
	ctx->bits[0] = t + (len << 3);
	// A result below the old value means the low word wrapped. The bits that len << 3 pushes out
	// are added to the high word separately.
	if (ctx->bits[0] < t) {
		ctx->bits[1]++;
	}
	ctx->bits[1] += len >> 29;

	if (have) {
		// With 10 bytes held and 200 arriving, 54 finish the buffered block, two full blocks
		// follow and 18 bytes remain. Input too short to finish the block is only appended.
		unsigned int need = 64 - have;
		if (len < need) {
			memcpy(ctx->in + have, input, len);
			return;
		}
		memcpy(ctx->in + have, input, need);
		MD5_Transform(ctx->state, ctx->in);
		input += need;
		len -= need;
	}
	while (len >= 64) {
		MD5_Transform(ctx->state, input);
		input += 64;
		len -= 64;
	}
	if (len) {
		memcpy(ctx->in, input, len);
	}
}

void MD5_Final(MD5_CTX *ctx, unsigned char digest[16]) {
	unsigned char lengthBytes[8];
	// Taken before padding, which would otherwise be counted in the length. Both words go out low
	// byte first.
	for (int i = 0; i < 4; i++) {
		lengthBytes[i] = static_cast<unsigned char>(ctx->bits[0] >> (i * 8));
		lengthBytes[i + 4] = static_cast<unsigned char>(ctx->bits[1] >> (i * 8));
	}
	static const unsigned char padding[64] = { 0x80 };
	unsigned int have = (ctx->bits[0] >> 3) & 0x3F;
	// Brings the fill to 56 modulo 64 with at least one byte, so the 0x80 marker always fits: a
	// fill of 55 adds 1, a fill of 56 adds 64.
	unsigned int padLen = (have < 56) ? (56 - have) : (120 - have);
	MD5_Update(ctx, padding, padLen);
	MD5_Update(ctx, lengthBytes, 8);
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			digest[i * 4 + j] = static_cast<unsigned char>(ctx->state[i] >> (j * 8));
		}
	}
	memset(ctx, 0, sizeof(*ctx));
}

unsigned int MD5_BlockChecksum(const void *data, int length) {
	MD5_CTX ctx;
	unsigned char digest[16];
	MD5_Init(&ctx);
	// A negative length would turn into a huge unsigned count: hash nothing instead.
	MD5_Update(&ctx, static_cast<const unsigned char *>(data), length > 0 ? static_cast<unsigned int>(length) : 0u);
	MD5_Final(&ctx, digest);
	unsigned int val = 0;
	for (int i = 0; i < 4; i++) {
		// Bytes are assembled explicitly as little-endian words, so the folded value does not
		// depend on the host's byte order.
		val ^= static_cast<unsigned int>(digest[i * 4]) | (static_cast<unsigned int>(digest[i * 4 + 1]) << 8) |
			   (static_cast<unsigned int>(digest[i * 4 + 2]) << 16) | (static_cast<unsigned int>(digest[i * 4 + 3]) << 24);
	}
	return val;
}
