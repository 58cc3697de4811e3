/*
 * Checks CRC-32, MD5 and MD4 against known answers and against themselves when the input arrives
 * in pieces. Block regenerates the input for a size, so the reference table needs to hold just
 * sizes and results. MD5Hex and MD4Hex run Init, Update and Final on a fresh context and return
 * text that can be compared with a reference digest. Fold reduces a digest to 32 bits to predict
 * what the BlockChecksum functions of MD5 and MD4 return.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zxlib/hashing/CRC32.h"
#include "zxlib/hashing/MD4.h"
#include "zxlib/hashing/MD5.h"

namespace {

// Filled by position from the included table, so the field order must match its rows. The md5 text
// must hold 32 hex digits, because the fold test reads pairs at offsets 0 to 30.
struct HashVector {
	int size;
	unsigned int crc;
	const char *md5;
};

// Reference values from zlib.crc32 and hashlib.md5 (gen_hash_vectors.py).
const HashVector hashVectors[] = {
#include "tests/zxlib/hashing/HashVectors.inc"
};

// The same generator as gen_hash_vectors.py.
std::vector<unsigned char> Block(int size) {
	// Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Changing a constant
	// here or in the loop changes the bytes and invalidates the reference values. size must not be
	// negative, since it is converted to size_t below.
	unsigned int x = static_cast<unsigned int>(size) * 2654435761u + 1u;
	std::vector<unsigned char> out(static_cast<size_t>(size));
	for (int i = 0; i < size; i++) {
		x = x * 1103515245u + 12345u;
		// Takes bits 16 to 23, as the low bits of such a generator repeat after short periods.
		out[i] = static_cast<unsigned char>((x >> 16) & 0xFF);
	}
	return out;
}

std::string Hex(const unsigned char digest[16]) {
	char text[33];
	for (int i = 0; i < 16; i++) {
		// The size 3 covers two digits and a terminator. Each pass overwrites the previous
		// terminator, and the last one lands in text[32], the final element.
		snprintf(text + i * 2, 3, "%02x", digest[i]);
	}
	return text;
}

// XORs the digest's four 32-bit words, each read low byte first whatever the host's byte order.
// For the MD4 digest of the empty string, e0cfd631 ^ 31e96ad1 ^ d7593cb7 ^ c089c0e0 gives
// c6f640b7.
unsigned int Fold(const unsigned char d[16]) {
	unsigned int v = 0;
	for (int i = 0; i < 4; i++) {
		v ^= static_cast<unsigned int>(d[i * 4]) | (static_cast<unsigned int>(d[i * 4 + 1]) << 8) |
			 (static_cast<unsigned int>(d[i * 4 + 2]) << 16) | (static_cast<unsigned int>(d[i * 4 + 3]) << 24);
	}
	return v;
}

std::string MD5Hex(const unsigned char *data, unsigned int len) {
	MD5_CTX ctx;
	unsigned char digest[16];
	MD5_Init(&ctx);
	// An empty vector's data() may be null, so Update can receive a null pointer with length 0.
	MD5_Update(&ctx, data, len);
	MD5_Final(&ctx, digest);
	return Hex(digest);
}

std::string MD4Hex(const unsigned char *data, unsigned int len) {
	MD4_CTX ctx;
	unsigned char digest[16];
	MD4_Init(&ctx);
	MD4_Update(&ctx, data, len);
	MD4_Final(&ctx, digest);
	return Hex(digest);
}

} // namespace

TEST(CRC32, MatchesZlibOnBlocksOfManySizes) {
	for (const HashVector &v : hashVectors) {
		std::vector<unsigned char> data = Block(v.size);
		EXPECT_EQ(CRC32_BlockChecksum(data.data(), v.size), v.crc) << "size " << v.size;
	}
	EXPECT_EQ(CRC32_BlockChecksum("", 0), 0u);
	EXPECT_EQ(CRC32_BlockChecksum("123456789", 9), 0xCBF43926u);
}

TEST(CRC32, IncrementalSplitAtEveryBoundaryMatchesBlock) {
	for (int size = 0; size <= 130; size++) {
		std::vector<unsigned char> data = Block(size);
		unsigned int whole = CRC32_BlockChecksum(data.data(), size);
		// Both ends are included, so an empty first or second piece must leave the checksum
		// unchanged.
		for (int k = 0; k <= size; k++) {
			unsigned int crc;
			CRC32_InitChecksum(crc);
			CRC32_UpdateChecksum(crc, data.data(), k);
			CRC32_UpdateChecksum(crc, data.data() + k, size - k);
			CRC32_FinishChecksum(crc);
			ASSERT_EQ(crc, whole) << "size " << size << " split " << k;
		}
		unsigned int crc;
		CRC32_InitChecksum(crc);
		for (int i = 0; i < size; i++) {
			CRC32_Update(crc, data[i]);
		}
		CRC32_FinishChecksum(crc);
		EXPECT_EQ(crc, whole) << "byte by byte, size " << size;
	}
}

TEST(MD5, MatchesHashlibOnBlocksOfManySizes) {
	for (const HashVector &v : hashVectors) {
		std::vector<unsigned char> data = Block(v.size);
		// MD5Hex returns a std::string, so this compares characters, not pointers.
		EXPECT_EQ(MD5Hex(data.data(), static_cast<unsigned int>(v.size)), v.md5) << "size " << v.size;
	}
}

TEST(MD5, BlockChecksumFoldsTheDigest) {
	for (const HashVector &v : hashVectors) {
		std::vector<unsigned char> data = Block(v.size);
		unsigned char digest[16];
		for (int i = 0; i < 16; i++) {
			unsigned int byte = 0;
			// The width 2 stops sscanf after one byte's digits; %x needs an unsigned int, hence
			// the narrowing afterwards.
			sscanf(v.md5 + i * 2, "%2x", &byte);
			digest[i] = static_cast<unsigned char>(byte);
		}
		EXPECT_EQ(MD5_BlockChecksum(data.data(), v.size), Fold(digest)) << "size " << v.size;
	}
}

TEST(MD5, SplitAtEveryBoundaryGivesTheSameDigest) {
	// Sizes up to 130 pass two full 64-byte blocks and include 55 and 56, where the padding starts
	// to need an extra block.
	for (int size = 0; size <= 130; size++) {
		std::vector<unsigned char> data = Block(size);
		std::string whole = MD5Hex(data.data(), static_cast<unsigned int>(size));
		for (int k = 0; k <= size; k++) {
			// m starts at k, so the middle piece is empty first and then grows by 17 bytes. The
			// step keeps the three nested loops affordable.
			for (int m = k; m <= size; m += 17) {
				MD5_CTX ctx;
				unsigned char digest[16];
				MD5_Init(&ctx);
				MD5_Update(&ctx, data.data(), static_cast<unsigned int>(k));
				MD5_Update(&ctx, data.data() + k, static_cast<unsigned int>(m - k));
				MD5_Update(&ctx, data.data() + m, static_cast<unsigned int>(size - m));
				MD5_Final(&ctx, digest);
				ASSERT_EQ(Hex(digest), whole) << "size " << size << " splits " << k << "," << m;
				// The context is wiped after the digest is written.
				MD5_CTX zero;
				memset(&zero, 0, sizeof(zero));
				// Compares the whole struct, so any padding bytes must be zero too.
				ASSERT_EQ(memcmp(&ctx, &zero, sizeof(ctx)), 0);
			}
		}
	}
}

TEST(MD4, MatchesTheRfc1320TestSuite) {
	static const struct {
		const char *text;
		const char *digest;
	} rfc[] = {
		{ "", "31d6cfe0d16ae931b73c59d7e0c089c0" },
		{ "a", "bde52cb31de33e46245e05fbdbd6fb24" },
		{ "abc", "a448017aaf21d8525fc10ae87aa6729d" },
		{ "message digest", "d9130a8164549fe818874806e1c7014b" },
		{ "abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9" },
		{ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4" },
		{ "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
		  "e33b4ddc9c38f2199c3e7b164fcc0536" },
	};
	for (const auto &r : rfc) {
		const unsigned char *p = reinterpret_cast<const unsigned char *>(r.text);
		// strlen leaves out the terminator, which is not part of the message. The 62-character
		// text already needs a second block for its padding, and the 80-digit one fills more than
		// one block by itself.
		unsigned int len = static_cast<unsigned int>(strlen(r.text));
		EXPECT_EQ(MD4Hex(p, len), r.digest) << "\"" << r.text << "\"";
		unsigned char digest[16];
		for (int i = 0; i < 16; i++) {
			unsigned int byte = 0;
			sscanf(r.digest + i * 2, "%2x", &byte);
			digest[i] = static_cast<unsigned char>(byte);
		}
		EXPECT_EQ(MD4_BlockChecksum(r.text, static_cast<int>(len)), Fold(digest)) << "\"" << r.text << "\"";
		// Every split of the message gives the same digest.
		for (unsigned int k = 0; k <= len; k++) {
			MD4_CTX ctx;
			unsigned char d[16];
			MD4_Init(&ctx);
			MD4_Update(&ctx, p, k);
			MD4_Update(&ctx, p + k, len - k);
			MD4_Final(&ctx, d);
			ASSERT_EQ(Hex(d), r.digest) << "\"" << r.text << "\" split " << k;
		}
	}
}

TEST(MD4, SplitAtEveryBoundaryGivesTheSameDigest) {
	for (int size = 0; size <= 130; size++) {
		std::vector<unsigned char> data = Block(size);
		// The expected value comes from the same code in one Update, so this shows consistency
		// across splits; correctness rests on the fixed digests above.
		std::string whole = MD4Hex(data.data(), static_cast<unsigned int>(size));
		for (int k = 0; k <= size; k++) {
			MD4_CTX ctx;
			unsigned char digest[16];
			MD4_Init(&ctx);
			MD4_Update(&ctx, data.data(), static_cast<unsigned int>(k));
			MD4_Update(&ctx, data.data() + k, static_cast<unsigned int>(size - k));
			MD4_Final(&ctx, digest);
			ASSERT_EQ(Hex(digest), whole) << "size " << size << " split " << k;
			// The context is wiped after the digest is written.
			MD4_CTX zero;
			memset(&zero, 0, sizeof(zero));
			ASSERT_EQ(memcmp(&ctx, &zero, sizeof(ctx)), 0);
		}
	}
}

// A length of -5 must act like 0. Converted to unsigned it would be 4294967291, far past the
// single byte supplied.
TEST(Checksums, NegativeBlockLengthHashesNothing) {
	unsigned char byte = 0;
	EXPECT_EQ(CRC32_BlockChecksum(&byte, -5), 0u);
	EXPECT_EQ(MD5_BlockChecksum(&byte, -5), MD5_BlockChecksum(&byte, 0));
	EXPECT_EQ(MD4_BlockChecksum(&byte, -5), MD4_BlockChecksum(&byte, 0));
}
