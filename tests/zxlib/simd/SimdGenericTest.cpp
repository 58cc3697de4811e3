// The portable SIMD processor: selection at library start-up and the operations the core
// and math libraries call.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/math/MatX.h"
#include "zxlib/math/Simd.h"
#include "zxlib/math/Simd_Generic.h"
#include "zxlib/math/VecX.h"

namespace {

uint32_t Bits(float f) {
	uint32_t u;
	memcpy(&u, &f, sizeof(u));
	return u;
}

TEST(zxSIMD, LibraryStartUpMakesThePortableProcessorCurrent) {
	ASSERT_NE(SIMDProcessor, nullptr);
	EXPECT_EQ(SIMDProcessor, zxSIMD::generic);
	EXPECT_EQ(zxSIMD::processor, nullptr);
	EXPECT_STREQ(SIMDProcessor->GetName(), "generic code");
	EXPECT_EQ(SIMDProcessor->cpuid, 2);
}

TEST(zxSIMD, ShutdownDeletesEachInstanceOnceAndClearsThePointers) {
	// processor-specific slot holding the generic instance itself: deleted once
	zxSIMD::processor = zxSIMD::generic;
	zxSIMD::Shutdown();
	EXPECT_EQ(SIMDProcessor, nullptr);
	EXPECT_EQ(zxSIMD::generic, nullptr);
	EXPECT_EQ(zxSIMD::processor, nullptr);

	// a distinct instance in the slot: both are deleted
	zxSIMD::Init();
	zxSIMD::processor = new zxSIMD_Generic;
	SIMDProcessor = zxSIMD::processor;
	zxSIMD::Shutdown();
	EXPECT_EQ(SIMDProcessor, nullptr);

	zxSIMD::Init();
	EXPECT_EQ(SIMDProcessor, zxSIMD::generic);
	EXPECT_EQ(zxSIMD::processor, nullptr);
}

TEST(zxSIMD_Generic, MemsetFillsCountBytesWithTheLowByte) {
	struct {
		int value;
		int count;
		unsigned char expected;
	} cases[] = {{0, 37, 0x00}, {-1, 64, 0xff}, {1, 5, 0x01}, {0x1ab, 17, 0xab}, {7, 0, 0xee}, {7, -3, 0xee}};
	for (const auto &c : cases) {
		unsigned char buffer[80];
		memset(buffer, 0xee, sizeof(buffer));
		SIMDProcessor->Memset(buffer + 4, c.value, c.count);
		for (int i = 0; i < 80; i++) {
			const bool inside = i >= 4 && i < 4 + c.count;
			ASSERT_EQ(buffer[i], inside ? c.expected : 0xee) << "value " << c.value << " count " << c.count << " at " << i;
		}
	}
}

// Storage as the variable-size types give it: 16-byte aligned, padded to four floats.
struct alignas(16) Floats {
	float f[16];
};

TEST(zxSIMD_Generic, SixteenFamilyTouchesExactlyCountElements) {
	const float guard = -123.0f;
	for (int count : {0, 1, 3, 4, 5, 7, 12}) {
		Floats a, b, dst;
		for (int i = 0; i < 16; i++) {
			a.f[i] = 1.5f * i - 4.0f;
			b.f[i] = 0.1f * i * i;
			dst.f[i] = guard;
		}

		Floats zero = dst;
		zero.f[0] = -0.0f;
		SIMDProcessor->Zero16(zero.f, count);
		for (int i = 0; i < 16; i++) {
			if (i < count) {
				ASSERT_EQ(Bits(zero.f[i]), 0u) << "Zero16 writes +0.0, count " << count;
			} else if (i > 0) {
				ASSERT_EQ(zero.f[i], guard) << "Zero16 past count " << count;
			}
		}

		Floats copy = dst;
		SIMDProcessor->Copy16(copy.f, a.f, count);
		Floats diff = dst;
		SIMDProcessor->Sub16(diff.f, a.f, b.f, count);
		Floats scaled = a;
		SIMDProcessor->MulAssign16(scaled.f, 0.3f, count);
		for (int i = 0; i < 16; i++) {
			const bool inside = i < count;
			ASSERT_EQ(copy.f[i], inside ? a.f[i] : guard) << i;
			ASSERT_EQ(Bits(diff.f[i]), Bits(inside ? a.f[i] - b.f[i] : guard)) << i;
			ASSERT_EQ(Bits(scaled.f[i]), Bits(inside ? a.f[i] * 0.3f : a.f[i])) << i;
		}
	}
}

TEST(zxSIMD_Generic, MatrixVectorProductsSumInFloatInIndexOrder) {
	// 1e8 + 1 is 1e8 in float, so the order of the float sum shows
	zxMatX m(2, 3);
	m[0][0] = 1e8f;
	m[0][1] = 1.0f;
	m[0][2] = -1e8f;
	m[1][0] = 2.0f;
	m[1][1] = 3.0f;
	m[1][2] = 4.0f;
	zxVecX v(3);
	v[0] = 1.0f;
	v[1] = 1.0f;
	v[2] = 1.0f;
	zxVecX out(2);
	SIMDProcessor->MatX_MultiplyVecX(out, m, v);
	EXPECT_EQ(out[0], 0.0f);
	EXPECT_EQ(out[1], 9.0f);

	zxVecX w(2);
	w[0] = 2.0f;
	w[1] = -1.0f;
	zxVecX tout(3);
	SIMDProcessor->MatX_TransposeMultiplyVecX(tout, m, w);
	EXPECT_EQ(tout[0], 2e8f - 2.0f);
	EXPECT_EQ(tout[1], -1.0f);
	EXPECT_EQ(tout[2], -2e8f - 4.0f);
}

TEST(zxSIMD_Generic, MatrixProductsAccumulateInDoubleBeyondSixTerms) {
	for (int inner : {6, 7}) {
		zxMatX a(1, inner), b(inner, 2);
		for (int k = 0; k < inner; k++) {
			a[0][k] = 0.0f;
			b[k][0] = 1.0f;
			b[k][1] = static_cast<float>(k);
		}
		a[0][0] = 1e8f;
		a[0][1] = 1.0f;
		a[0][2] = -1e8f;
		zxMatX dst(1, 2);
		SIMDProcessor->MatX_MultiplyMatX(dst, a, b);
		EXPECT_EQ(dst[0][0], inner > 6 ? 1.0f : 0.0f) << inner << " terms";
		EXPECT_EQ(dst[0][1], 1.0f - 2e8f) << inner << " terms";

		// the transposed form reads a's columns: same sums with a laid out as a column
		zxMatX at(inner, 1);
		for (int k = 0; k < inner; k++) {
			at[k][0] = a[0][k];
		}
		zxMatX tdst(1, 2);
		SIMDProcessor->MatX_TransposeMultiplyMatX(tdst, at, b);
		EXPECT_EQ(tdst[0][0], dst[0][0]) << inner << " terms";
		EXPECT_EQ(tdst[0][1], dst[0][1]) << inner << " terms";
	}
}

} // namespace
