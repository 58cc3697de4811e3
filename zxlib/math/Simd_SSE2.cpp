/*
 * Replaces the bit-setting less-than test and the block copy and fill operations with 16-byte
 * vector versions. CmpLT walks the array in groups of sixteen, then four, then single floats, and
 * the helpers OR their results into the destination bytes. Memcpy and Copy16 share CopyBytes,
 * while Memset and Zero16 share FillBytes, each of which picks a branch by byte count. Without
 * SSE2 the same methods forward to zxSIMD_SSE.
 */
#include "zxlib/math/Simd_SSE2.h"

#include <cstdint>
#include <cstring>

// Baseline on x86-64; elsewhere the portable code stands in.
#if defined(__SSE2__)
#include <emmintrin.h>
#define ZX_SIMD_HAVE_SSE2 1
#endif

const char *zxSIMD_SSE2::GetName() const { return "MMX & SSE & SSE2"; }

#if defined(ZX_SIMD_HAVE_SSE2)

namespace {

// The array may lack float alignment.
inline void CmpLTOne(byte *dst, const unsigned int bit, const float *src, const float constant) {
	float f;
	memcpy(&f, src, sizeof(f));
	// A NaN compares false here and in the vector compare, so both paths leave its byte unchanged.
	if (f < constant) {
		*dst = static_cast<byte>(*dst | bit);
	}
}

// Four lane masks narrowed to four bytes of 0 or 1, shifted into place and ORed into dst;
// with a shift of at most 7 no bit reaches the next byte.
inline void CmpLTGroup(byte *dst, const __m128 v, const __m128 constant, const int shift) {
	const __m128i mask = _mm_castps_si128(_mm_cmplt_ps(v, constant));
	// A true lane is -1, which signed saturation keeps as -1 at each narrowing, so it ends as byte
	// 0xFF and the mask below leaves 1. Lanes true, false, false, true with shift 3 give the bytes
	// 8, 0, 0, 8.
	const __m128i words = _mm_packs_epi32(mask, mask);
	const __m128i bytes = _mm_packs_epi16(words, words);
	const uint32_t bits = (static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)) & 0x01010101u) << shift;
	uint32_t d;
	// Exactly four bytes of dst are read and written, through memcpy because dst may have any
	// alignment.
	memcpy(&d, dst, sizeof(d));
	d |= bits;
	memcpy(dst, &d, sizeof(d));
}

// Four groups at once: sixteen masks narrowed to sixteen bytes and ORed in one store.
inline void CmpLTFourGroups(byte *dst, const __m128 v0, const __m128 v1, const __m128 v2, const __m128 v3,
							const __m128 constant, const __m128i shift) {
	// Packing keeps v0 before v1 and v2 before v3, so byte k of the result belongs to element k.
	const __m128i m01 =
		_mm_packs_epi32(_mm_castps_si128(_mm_cmplt_ps(v0, constant)), _mm_castps_si128(_mm_cmplt_ps(v1, constant)));
	const __m128i m23 =
		_mm_packs_epi32(_mm_castps_si128(_mm_cmplt_ps(v2, constant)), _mm_castps_si128(_mm_cmplt_ps(v3, constant)));
	// bytes of 0 or 1 shifted within 16-bit lanes: at most 7 places, so within their byte
	const __m128i bits = _mm_sll_epi16(_mm_and_si128(_mm_packs_epi16(m01, m23), _mm_set1_epi8(1)), shift);
	__m128i *d = reinterpret_cast<__m128i *>(dst);
	_mm_storeu_si128(d, _mm_or_si128(_mm_loadu_si128(d), bits));
}

} // namespace

void zxSIMD_SSE2::CmpLT(byte *dst, const byte bitNum, const float *src0, const float constant, const int count) {
	if (count <= 0) {
		return;
	}
	// Only the low three bits of bitNum count: 9 acts as 1.
	const int shift = bitNum & 7;
	const unsigned int bit = 1u << shift;
	const __m128 c = _mm_set1_ps(constant);
	const __m128i wideShift = _mm_cvtsi32_si128(shift);
	const char *bytes = reinterpret_cast<const char *>(src0);
	const uintptr_t address = reinterpret_cast<uintptr_t>(src0);

	int i = 0;
	// Stepping by whole floats can never bring such an address to a 16-byte boundary.
	if ((address & 3) != 0) {
		// no float alignment: unaligned groups from the start
		_mm_prefetch(bytes + 64, _MM_HINT_NTA);
		for (; i + 16 <= count; i += 16) {
			// A prefetch is only a hint and does not fault, so it may point past the end of the
			// array.
			_mm_prefetch(bytes + i * 4 + 128, _MM_HINT_NTA);
			CmpLTFourGroups(dst + i, _mm_loadu_ps(src0 + i), _mm_loadu_ps(src0 + i + 4), _mm_loadu_ps(src0 + i + 8),
							_mm_loadu_ps(src0 + i + 12), c, wideShift);
		}
		for (; i + 4 <= count; i += 4) {
			CmpLTGroup(dst + i, _mm_loadu_ps(src0 + i), c, shift);
		}
	} else {
		// Floats to handle singly before the next 16-byte boundary: an address ending in 4 needs
		// 12 bytes, so 3 floats; an aligned one needs 0.
		const int pre = static_cast<int>(((16 - (address & 15)) & 15) >> 2);
		// Without one full aligned group the work is done singly; this also keeps the loop up to
		// pre from passing count.
		if (count < pre + 4) {
			for (; i < count; i++) {
				CmpLTOne(dst + i, bit, src0 + i, constant);
			}
			return;
		}
		for (; i < pre; i++) {
			CmpLTOne(dst + i, bit, src0 + i, constant);
		}
		_mm_prefetch(bytes + i * 4 + 64, _MM_HINT_NTA);
		for (; i + 16 <= count; i += 16) {
			_mm_prefetch(bytes + i * 4 + 128, _MM_HINT_NTA);
			// Aligned loads fault off a 16-byte boundary; i starts at pre and grows by 16 or 4,
			// which keeps src0 + i on one.
			CmpLTFourGroups(dst + i, _mm_load_ps(src0 + i), _mm_load_ps(src0 + i + 4), _mm_load_ps(src0 + i + 8),
							_mm_load_ps(src0 + i + 12), c, wideShift);
		}
		for (; i + 4 <= count; i += 4) {
			CmpLTGroup(dst + i, _mm_load_ps(src0 + i), c, shift);
		}
	}
	// At most three floats are left here.
	for (; i < count; i++) {
		CmpLTOne(dst + i, bit, src0 + i, constant);
	}
}

// Blocks up to 64 bytes are moved with overlapping unaligned 16-, 8-, 4- and 1-byte
// accesses, every load before the first store; longer blocks go to the C library.
namespace {

inline __m128i Load16(const byte *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void Store16(byte *p, const __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// Up to 64 bytes, source and destination may overlap, because the loads come first; beyond that
// memcpy requires separate blocks.
inline void CopyBytes(byte *d, const byte *s, const int count) {
	if (count > 64) {
		memcpy(d, s, static_cast<size_t>(count));
	} else if (count > 32) {
		// The last two blocks are placed from the end and may overlap the first two: 40 bytes are
		// covered by stores at 0, 16, 8 and 24.
		const __m128i a = Load16(s), b = Load16(s + 16), c = Load16(s + count - 32), e = Load16(s + count - 16);
		Store16(d, a);
		Store16(d + 16, b);
		Store16(d + count - 32, c);
		Store16(d + count - 16, e);
	} else if (count >= 16) {
		const __m128i a = Load16(s), b = Load16(s + count - 16);
		Store16(d, a);
		Store16(d + count - 16, b);
	} else if (count >= 8) {
		uint64_t a, b;
		memcpy(&a, s, 8);
		memcpy(&b, s + count - 8, 8);
		memcpy(d, &a, 8);
		memcpy(d + count - 8, &b, 8);
	} else if (count >= 4) {
		uint32_t a, b;
		memcpy(&a, s, 4);
		memcpy(&b, s + count - 4, 4);
		memcpy(d, &a, 4);
		memcpy(d + count - 4, &b, 4);
	} else if (count > 0) {
		// Covers 1 to 3 bytes without a loop: count 1 uses index 0 three times, 2 uses 0, 1, 1 and
		// 3 uses 0, 1, 2.
		const byte first = s[0], middle = s[count >> 1], last = s[count - 1];
		d[0] = first;
		d[count >> 1] = middle;
		d[count - 1] = last;
	}
}

inline void FillBytes(byte *d, const byte b, const int count) {
	if (count > 64) {
		memset(d, b, static_cast<size_t>(count));
	} else if (count >= 16) {
		const __m128i v = _mm_set1_epi8(static_cast<char>(b));
		Store16(d, v);
		Store16(d + count - 16, v);
		// Two stores reach up to 32 bytes; longer fills need the middle covered too.
		if (count > 32) {
			Store16(d + 16, v);
			Store16(d + count - 32, v);
		}
	} else if (count >= 8) {
		// The multiplication repeats b in all eight bytes: 0xAB becomes 0xABAB and so on.
		const uint64_t v = 0x0101010101010101ull * b;
		memcpy(d, &v, 8);
		memcpy(d + count - 8, &v, 8);
	} else if (count >= 4) {
		const uint32_t v = 0x01010101u * b;
		memcpy(d, &v, 4);
		memcpy(d + count - 4, &v, 4);
	} else if (count > 0) {
		d[0] = b;
		d[count >> 1] = b;
		d[count - 1] = b;
	}
}

} // namespace

// A zero or negative count matches no branch of CopyBytes, so nothing is copied.
void zxSIMD_SSE2::Memcpy(void *dst, const void *src, const int count) {
	CopyBytes(static_cast<byte *>(dst), static_cast<const byte *>(src), count);
}

void zxSIMD_SSE2::Memset(void *dst, const int val, const int count) {
	// Only the low byte of val is used, as with memset: 256 fills with 0.
	FillBytes(static_cast<byte *>(dst), static_cast<byte>(val), count);
}

void zxSIMD_SSE2::Copy16(float *dst, const float *src, const int count) {
	// Copying an array onto itself is skipped, since memcpy does not allow overlapping blocks.
	if (count > 0 && dst != src) {
		CopyBytes(reinterpret_cast<byte *>(dst), reinterpret_cast<const byte *>(src), count * 4);
	}
}

void zxSIMD_SSE2::Zero16(float *dst, const int count) {
	if (count > 0) {
		// All-zero bytes are the float 0.0f.
		FillBytes(reinterpret_cast<byte *>(dst), 0, count * 4);
	}
}

#else

void zxSIMD_SSE2::CmpLT(byte *dst, const byte bitNum, const float *src0, const float constant, const int count) {
	// The qualified name calls the inherited version directly; a plain CmpLT would dispatch back
	// here and recurse without end.
	zxSIMD_SSE::CmpLT(dst, bitNum, src0, constant, count);
}

void zxSIMD_SSE2::Memcpy(void *dst, const void *src, const int count) {
	zxSIMD_SSE::Memcpy(dst, src, count);
}

void zxSIMD_SSE2::Memset(void *dst, const int val, const int count) {
	zxSIMD_SSE::Memset(dst, val, count);
}

void zxSIMD_SSE2::Copy16(float *dst, const float *src, const int count) {
	zxSIMD_SSE::Copy16(dst, src, count);
}

void zxSIMD_SSE2::Zero16(float *dst, const int count) {
	zxSIMD_SSE::Zero16(dst, count);
}

#endif
