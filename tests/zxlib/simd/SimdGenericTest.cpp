// The portable SIMD processor's defined results: array arithmetic, dot products with
// their summation order, compares, bounds, clamps, memory, the "16" family and the
// variable-size matrix kernels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "zxlib/geometry/DrawVert.h"
#include "zxlib/math/MatX.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Random.h"
#include "zxlib/math/Simd.h"
#include "zxlib/math/Simd_Generic.h"
#include "zxlib/math/VecX.h"
#include "zxlib/math/Vector.h"

namespace {

uint32_t Bits(float f) {
	uint32_t u;
	memcpy(&u, &f, sizeof(u));
	return u;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

class SIMDGeneric : public ::testing::Test {
protected:
	zxSIMD_Generic simd;
};

TEST_F(SIMDGeneric, ArithmeticFollowsItsTableAndTheConstantMultiplyAddsRoundOnce) {
	// (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24: a tie in float, exact in double
	const float c = 1.0f + std::ldexp(1.0f, -12);
	const float exact = std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24);
	const float single = std::ldexp(1.0f, -11);

	struct {
		const char *name;
		float start, expected;
		void (*op)(zxSIMDProcessor &, float *, const float *, const float *, int);
	} cases[] = {
		{ "Add constant", 0, 4.0f + c,
		  [](zxSIMDProcessor &s, float *d, const float *a, const float *, int n) { s.Add(d, 4.0f, a, n); } },
		{ "Add arrays", 0, c + c,
		  [](zxSIMDProcessor &s, float *d, const float *a, const float *b, int n) { s.Add(d, a, b, n); } },
		{ "Sub constant", 0, 4.0f - c,
		  [](zxSIMDProcessor &s, float *d, const float *a, const float *, int n) { s.Sub(d, 4.0f, a, n); } },
		{ "Sub arrays", 0, 0.0f,
		  [](zxSIMDProcessor &s, float *d, const float *a, const float *b, int n) { s.Sub(d, a, b, n); } },
		{ "Mul constant", 0, 4.0f * c,
		  [](zxSIMDProcessor &s, float *d, const float *a, const float *, int n) { s.Mul(d, 4.0f, a, n); } },
		{ "Mul arrays", 0, c * c,
		  [](zxSIMDProcessor &s, float *d, const float *a, const float *b, int n) { s.Mul(d, a, b, n); } },
		{ "Div constant", 0, 4.0f / c,
		  [](zxSIMDProcessor &s, float *d, const float *a, const float *, int n) { s.Div(d, 4.0f, a, n); } },
		{ "Div arrays", 0, 1.0f,
		  [](zxSIMDProcessor &s, float *d, const float *a, const float *b, int n) { s.Div(d, a, b, n); } },
		{ "MulAdd constant", -1.0f, exact,
		  [](zxSIMDProcessor &s, float *d, const float *a, const float *, int n) {
			  s.MulAdd(d, 1.0f + std::ldexp(1.0f, -12), a, n);
		  } },
		{ "MulAdd arrays", -1.0f, single,
		  [](zxSIMDProcessor &s, float *d, const float *a, const float *b, int n) { s.MulAdd(d, a, b, n); } },
		{ "MulSub constant", 1.0f, -exact,
		  [](zxSIMDProcessor &s, float *d, const float *a, const float *, int n) {
			  s.MulSub(d, 1.0f + std::ldexp(1.0f, -12), a, n);
		  } },
		{ "MulSub arrays", 1.0f, -single,
		  [](zxSIMDProcessor &s, float *d, const float *a, const float *b, int n) { s.MulSub(d, a, b, n); } },
	};
	for (const auto &t : cases) {
		for (int count : { 0, 1, 3, 4, 5, 9 }) {
			std::vector<float> a(10, c), b(10, c), dst(10, t.start);
			t.op(simd, dst.data(), a.data(), b.data(), count);
			for (int i = 0; i < 10; i++) {
				ASSERT_EQ(Bits(dst[i]), Bits(i < count ? t.expected : t.start))
					<< t.name << " count " << count << " at " << i;
			}
		}
	}

	// destination and source may be the same array; division by zero is not trapped
	float inPlace[3] = { 1.0f, -2.0f, 0.0f };
	simd.Div(inPlace, 1.0f, inPlace, 3);
	EXPECT_EQ(inPlace[0], 1.0f);
	EXPECT_EQ(inPlace[1], -0.5f);
	EXPECT_TRUE(std::isinf(inPlace[2]));
}

TEST_F(SIMDGeneric, DotProductsSumLeftToRightWithThePlaneOffsetLast) {
	// 1e8 + 1 is 1e8 in float, so the summation order shows in the result
	const zxVec3 one(1.0f, 1.0f, 1.0f);
	const zxPlane plane(1e8f, 1.0f, -1e8f, 1.0f);
	zxDrawVert vert;
	vert.Clear();
	vert.xyz.Set(1.0f, 1.0f, 1.0f);
	const zxVec3 big(1e8f, 1.0f, -1e8f);
	float d = -1.0f;

	simd.Dot(&d, one, &big, 1);
	EXPECT_EQ(d, 0.0f);
	simd.Dot(&d, one, &plane, 1);
	EXPECT_EQ(d, 1.0f) << "((x*a + y*b) + z*c) + d";
	simd.Dot(&d, big, &vert, 1);
	EXPECT_EQ(d, 0.0f);
	simd.Dot(&d, plane, &one, 1);
	EXPECT_EQ(d, 1.0f);
	simd.Dot(&d, plane, &vert, 1);
	EXPECT_EQ(d, 1.0f);
	const zxPlane unit(1.0f, 1.0f, 1.0f, 2.0f);
	simd.Dot(&d, plane, &unit, 1);
	EXPECT_EQ(d, 2.0f) << "four-component product";
	simd.Dot(&d, &big, &one, 1);
	EXPECT_EQ(d, 0.0f);

	// many elements, each its own result
	zxVec3 points[5];
	float dst[6] = { 9, 9, 9, 9, 9, 9 };
	for (int i = 0; i < 5; i++) {
		points[i].Set(static_cast<float>(i), 1.0f, 0.5f);
	}
	simd.Dot(dst, zxPlane(2.0f, 0.0f, 4.0f, -1.0f), points, 5);
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(dst[i], 2.0f * i + 1.0f);
	}
	EXPECT_EQ(dst[5], 9.0f);
}

// The accumulation of Dot(float&) from four terms on, written as the accumulator each
// element lands in: 0..3 seed s0..s3, full steps of eight go round twice, the r leftover
// elements go to s2, s1, s0, s3, s2, s1, s0 counted from the lowest.
float ReferenceDot(const float *a, const float *b, int n) {
	if (n < 4) {
		float s = 0.0f;
		for (int i = 0; i < n; i++) {
			s = i == 0 ? a[0] * b[0] : s + a[i] * b[i];
		}
		return s;
	}
	double acc[4] = { 0, 0, 0, 0 };
	std::vector<int> slot(n);
	const int full = 4 + ((n - 4) / 8) * 8;
	for (int i = 0; i < full; i++) {
		slot[i] = i % 4;
	}
	static const int leftover[7] = { 2, 1, 0, 3, 2, 1, 0 };
	for (int i = full; i < n; i++) {
		slot[i] = leftover[i - full];
	}
	// the leftovers are added from the highest down
	for (int i = 0; i < full; i++) {
		acc[slot[i]] += static_cast<double>(a[i] * b[i]);
	}
	for (int i = n - 1; i >= full; i--) {
		acc[slot[i]] += static_cast<double>(a[i] * b[i]);
	}
	return static_cast<float>(acc[0] + (acc[1] + (acc[2] + acc[3])));
}

TEST_F(SIMDGeneric, FloatDotAccumulatesInFourDoublesInItsFixedPattern) {
	// under four terms the sum is single precision, from four on it is double
	const float a[4] = { 1e8f, 1.0f, -1e8f, 0.0f };
	const float ones[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
	float dot = -1.0f;
	simd.Dot(dot, a, ones, 3);
	EXPECT_EQ(dot, 0.0f);
	simd.Dot(dot, a, ones, 4);
	EXPECT_EQ(dot, 1.0f);
	simd.Dot(dot, a, ones, 0);
	EXPECT_EQ(dot, 0.0f);

	// Large pairs that cancel between accumulators, with small values in between: the
	// small ones are rounded away by whichever accumulator holds a large value, so any
	// other assignment of elements to accumulators changes the float result.
	zxRandom rnd(7);
	for (int trial = 0; trial < 20; trial++) {
		std::vector<float> x(48), y(48, 1.0f);
		float big = 0.0f;
		for (int i = 0; i < 48; i++) {
			if (i % 3 == 0) {
				big = (i % 6 == 0) ? std::ldexp(1.0f + rnd.RandomInt(1024) / 1024.0f, 40) : -big;
				x[i] = big;
			} else {
				x[i] = rnd.CRandomFloat();
				y[i] = 1.0f + rnd.RandomFloat();
			}
		}
		for (int n = 0; n <= 48; n++) {
			simd.Dot(dot, x.data(), y.data(), n);
			ASSERT_EQ(Bits(dot), Bits(ReferenceDot(x.data(), y.data(), n))) << "count " << n << " trial " << trial;
		}
	}
}

TEST_F(SIMDGeneric, ComparesWriteOneOrZeroAndTheBitFormsOnlySetTheirBit) {
	const float src[7] = { -1.0f, 0.0f, -0.0f, 0.5f, 2.0f, kNaN, -std::numeric_limits<float>::infinity() };
	struct {
		const char *name;
		void (zxSIMDProcessor::*plain)(byte *, const float *, const float, const int);
		void (zxSIMDProcessor::*bit)(byte *, const byte, const float *, const float, const int);
		byte expected[7];
	} cases[] = {
		{ "GT", &zxSIMDProcessor::CmpGT, &zxSIMDProcessor::CmpGT, { 0, 0, 0, 1, 1, 0, 0 } },
		{ "GE", &zxSIMDProcessor::CmpGE, &zxSIMDProcessor::CmpGE, { 0, 1, 1, 1, 1, 0, 0 } },
		{ "LT", &zxSIMDProcessor::CmpLT, &zxSIMDProcessor::CmpLT, { 1, 0, 0, 0, 0, 0, 1 } },
		{ "LE", &zxSIMDProcessor::CmpLE, &zxSIMDProcessor::CmpLE, { 1, 1, 1, 0, 0, 0, 1 } },
	};
	for (const auto &c : cases) {
		byte dst[8];
		memset(dst, 0x77, sizeof(dst));
		(simd.*c.plain)(dst, src, 0.0f, 7);
		for (int i = 0; i < 7; i++) {
			EXPECT_EQ(dst[i], c.expected[i]) << c.name << " at " << i;
		}
		EXPECT_EQ(dst[7], 0x77) << c.name;

		// bytes already holding bit 0 keep it; only bit 3 is added where the relation holds
		memset(dst, 0x01, sizeof(dst));
		(simd.*c.bit)(dst, 3, src, 0.0f, 7);
		for (int i = 0; i < 7; i++) {
			EXPECT_EQ(dst[i], c.expected[i] ? 0x09 : 0x01) << c.name << " at " << i;
		}
		EXPECT_EQ(dst[7], 0x01);
	}
}

TEST_F(SIMDGeneric, BoundsStartClearedAndTakeEachComponentOnItsOwn) {
	float fmin = 0.0f, fmax = 0.0f;
	simd.MinMax(fmin, fmax, static_cast<const float *>(nullptr), 0);
	EXPECT_EQ(fmin, 1e30f);
	EXPECT_EQ(fmax, -1e30f);
	const float one = 3.5f;
	simd.MinMax(fmin, fmax, &one, 1);
	EXPECT_EQ(fmin, 3.5f);
	EXPECT_EQ(fmax, 3.5f);

	const zxVec2 v2[3] = { zxVec2(1, -5), zxVec2(-2, 7), zxVec2(0, 0) };
	zxVec2 min2, max2;
	simd.MinMax(min2, max2, v2, 3);
	EXPECT_EQ(min2, zxVec2(-2, -5));
	EXPECT_EQ(max2, zxVec2(1, 7));

	const zxVec3 v3[3] = { zxVec3(1, -5, 2), zxVec3(-2, 7, 2), zxVec3(0, 0, 9) };
	zxVec3 min3, max3;
	simd.MinMax(min3, max3, v3, 3);
	EXPECT_EQ(min3, zxVec3(-2, -5, 2));
	EXPECT_EQ(max3, zxVec3(1, 7, 9));
	simd.MinMax(min3, max3, v3, 0);
	EXPECT_EQ(min3, zxVec3(1e30f, 1e30f, 1e30f));
	EXPECT_EQ(max3, zxVec3(-1e30f, -1e30f, -1e30f));

	zxDrawVert verts[3];
	for (int i = 0; i < 3; i++) {
		verts[i].Clear();
		verts[i].xyz = v3[i];
		verts[i].st.Set(-100.0f, 100.0f); // not part of the bounds
	}
	simd.MinMax(min3, max3, verts, 3);
	EXPECT_EQ(min3, zxVec3(-2, -5, 2));
	EXPECT_EQ(max3, zxVec3(1, 7, 9));
	const int indexes[4] = { 2, 2, 0, 2 };
	simd.MinMax(min3, max3, verts, indexes, 4);
	EXPECT_EQ(min3, zxVec3(0, -5, 2));
	EXPECT_EQ(max3, zxVec3(1, 0, 9));
}

TEST_F(SIMDGeneric, ClampsKeepValuesOnTheLimits) {
	const float src[6] = { -2.0f, -1.0f, 0.25f, 1.0f, 3.0f, -0.0f };
	float dst[6];
	simd.Clamp(dst, src, -1.0f, 1.0f, 6);
	const float clamped[6] = { -1.0f, -1.0f, 0.25f, 1.0f, 1.0f, -0.0f };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(Bits(dst[i]), Bits(clamped[i])) << i;
	}
	// min above max: below min gives min, everything else max
	simd.Clamp(dst, src, 1.0f, -1.0f, 6);
	const float crossed[6] = { 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(dst[i], crossed[i]) << i;
	}
	simd.ClampMin(dst, src, 0.25f, 6);
	const float low[6] = { 0.25f, 0.25f, 0.25f, 1.0f, 3.0f, 0.25f };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(dst[i], low[i]) << i;
	}
	simd.ClampMax(dst, src, 0.25f, 6);
	const float high[6] = { -2.0f, -1.0f, 0.25f, 0.25f, 0.25f, -0.0f };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(dst[i], high[i]) << i;
	}
}

TEST_F(SIMDGeneric, MemoryOperationsTouchExactlyCountBytes) {
	struct {
		int value;
		int count;
		unsigned char expected;
	} cases[] = { { 0, 37, 0x00 }, { -1, 64, 0xff }, { 1, 5, 0x01 }, { 0x1ab, 17, 0xab }, { 7, 0, 0xee }, { 7, -3, 0xee } };
	for (const auto &c : cases) {
		unsigned char buffer[80], copy[80];
		memset(buffer, 0xee, sizeof(buffer));
		memset(copy, 0xee, sizeof(copy));
		simd.Memset(buffer + 4, c.value, c.count);
		simd.Memcpy(copy + 3, buffer + 4, c.count);
		for (int i = 0; i < 80; i++) {
			const bool inside = i >= 4 && i < 4 + c.count;
			ASSERT_EQ(buffer[i], inside ? c.expected : 0xee)
				<< "value " << c.value << " count " << c.count << " at " << i;
			const bool copied = i >= 3 && i < 3 + c.count;
			ASSERT_EQ(copy[i], copied ? c.expected : 0xee) << "count " << c.count << " at " << i;
		}
	}
}

// Storage as the variable-size types give it: 16-byte aligned, padded to four floats.
struct alignas(16) Floats {
	float f[16];
};

TEST_F(SIMDGeneric, SixteenFamilyTouchesExactlyCountElements) {
	const float guard = -123.0f;
	for (int count : { 0, 1, 3, 4, 5, 7, 12 }) {
		Floats a, b, start;
		for (int i = 0; i < 16; i++) {
			a.f[i] = 1.5f * i - 4.0f;
			b.f[i] = 0.1f * i * i;
			start.f[i] = guard;
		}
		struct {
			const char *name;
			Floats in;
			void (*op)(zxSIMDProcessor &, float *, const float *, const float *, int);
			float (*expected)(float dst, float a, float b);
		} cases[] = {
			{ "Zero16", start, [](zxSIMDProcessor &s, float *d, const float *, const float *, int n) { s.Zero16(d, n); },
			  [](float, float, float) { return 0.0f; } },
			{ "Negate16", a, [](zxSIMDProcessor &s, float *d, const float *, const float *, int n) { s.Negate16(d, n); },
			  [](float d, float, float) { return -d; } },
			{ "Copy16", start,
			  [](zxSIMDProcessor &s, float *d, const float *x, const float *, int n) { s.Copy16(d, x, n); },
			  [](float, float x, float) { return x; } },
			{ "Add16", start,
			  [](zxSIMDProcessor &s, float *d, const float *x, const float *y, int n) { s.Add16(d, x, y, n); },
			  [](float, float x, float y) { return x + y; } },
			{ "Sub16", start,
			  [](zxSIMDProcessor &s, float *d, const float *x, const float *y, int n) { s.Sub16(d, x, y, n); },
			  [](float, float x, float y) { return x - y; } },
			{ "Mul16", start,
			  [](zxSIMDProcessor &s, float *d, const float *x, const float *, int n) { s.Mul16(d, x, 0.3f, n); },
			  [](float, float x, float) { return x * 0.3f; } },
			{ "AddAssign16", b,
			  [](zxSIMDProcessor &s, float *d, const float *x, const float *, int n) { s.AddAssign16(d, x, n); },
			  [](float d, float x, float) { return d + x; } },
			{ "SubAssign16", b,
			  [](zxSIMDProcessor &s, float *d, const float *x, const float *, int n) { s.SubAssign16(d, x, n); },
			  [](float d, float x, float) { return d - x; } },
			{ "MulAssign16", a,
			  [](zxSIMDProcessor &s, float *d, const float *, const float *, int n) { s.MulAssign16(d, 0.3f, n); },
			  [](float d, float, float) { return d * 0.3f; } },
		};
		for (auto &c : cases) {
			Floats dst = c.in;
			c.op(simd, dst.f, a.f, b.f, count);
			for (int i = 0; i < 16; i++) {
				const float want = i < count ? c.expected(c.in.f[i], a.f[i], b.f[i]) : c.in.f[i];
				ASSERT_EQ(Bits(dst.f[i]), Bits(want)) << c.name << " count " << count << " at " << i;
			}
		}
	}

	// sign bits, not arithmetic: +0 becomes -0 and a NaN's sign flips; zero is +0
	Floats z;
	z.f[0] = 0.0f;
	z.f[1] = kNaN;
	z.f[2] = -0.0f;
	simd.Negate16(z.f, 3);
	EXPECT_EQ(Bits(z.f[0]), 0x80000000u);
	EXPECT_EQ(Bits(z.f[1]), Bits(kNaN) ^ 0x80000000u);
	simd.Zero16(z.f, 3);
	EXPECT_EQ(Bits(z.f[2]), 0u);
}

//
// variable-size matrices
//

zxMatX Matrix(int rows, int columns, std::initializer_list<float> values) {
	zxMatX m(rows, columns);
	int i = 0;
	for (float v : values) {
		m[i / columns][i % columns] = v;
		i++;
	}
	return m;
}

zxVecX Vector(std::initializer_list<float> values) {
	zxVecX v(static_cast<int>(values.size()));
	int i = 0;
	for (float f : values) {
		v[i++] = f;
	}
	return v;
}

TEST_F(SIMDGeneric, MatrixVectorProductsFormTheFloatSumBeforeUpdatingDst) {
	// 1e8 + 1 is 1e8 in float, so the order of the float sum shows
	const zxMatX m = Matrix(2, 3, { 1e8f, 1.0f, -1e8f, 2.0f, 3.0f, 4.0f });
	const zxVecX v = Vector({ 1.0f, 1.0f, 1.0f });
	zxVecX out(2);
	simd.MatX_MultiplyVecX(out, m, v);
	EXPECT_EQ(out[0], 0.0f);
	EXPECT_EQ(out[1], 9.0f);

	// the sum is complete before it meets dst: 1 + (1e8 + 1 - 1e8) and not (1 + 1e8) ...
	out[0] = 1.0f;
	out[1] = 1.0f;
	simd.MatX_MultiplyAddVecX(out, m, v);
	EXPECT_EQ(out[0], 1.0f);
	EXPECT_EQ(out[1], 10.0f);
	simd.MatX_MultiplySubVecX(out, m, v);
	EXPECT_EQ(out[0], 1.0f);
	EXPECT_EQ(out[1], 1.0f);

	const zxVecX w = Vector({ 2.0f, -1.0f });
	zxVecX tout(3);
	simd.MatX_TransposeMultiplyVecX(tout, m, w);
	EXPECT_EQ(tout[0], 2e8f - 2.0f);
	EXPECT_EQ(tout[1], -1.0f);
	EXPECT_EQ(tout[2], -2e8f - 4.0f);
	simd.MatX_TransposeMultiplyAddVecX(tout, m, w);
	EXPECT_EQ(tout[1], -2.0f);
	simd.MatX_TransposeMultiplySubVecX(tout, m, w);
	EXPECT_EQ(tout[1], -1.0f);

	// a 1 x n matrix is one dot product, an n x 1 matrix scales the single element
	const zxMatX row = Matrix(1, 3, { 1.0f, 2.0f, 3.0f });
	zxVecX one(1);
	simd.MatX_MultiplyVecX(one, row, Vector({ 1.0f, 10.0f, 100.0f }));
	EXPECT_EQ(one[0], 321.0f);
	const zxMatX column = Matrix(3, 1, { 1.0f, 2.0f, 3.0f });
	zxVecX three(3);
	simd.MatX_MultiplyVecX(three, column, Vector({ -2.0f }));
	EXPECT_EQ(three[0], -2.0f);
	EXPECT_EQ(three[1], -4.0f);
	EXPECT_EQ(three[2], -6.0f);
}

TEST_F(SIMDGeneric, MatrixProductsAccumulateInDoubleBeyondSixTerms) {
	for (int inner : { 6, 7 }) {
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
		simd.MatX_MultiplyMatX(dst, a, b);
		EXPECT_EQ(dst[0][0], inner > 6 ? 1.0f : 0.0f) << inner << " terms";
		EXPECT_EQ(dst[0][1], 1.0f - 2e8f) << inner << " terms";

		// the transposed form reads a's columns: same sums with a laid out as a column
		zxMatX at(inner, 1);
		for (int k = 0; k < inner; k++) {
			at[k][0] = a[0][k];
		}
		zxMatX tdst(1, 2);
		simd.MatX_TransposeMultiplyMatX(tdst, at, b);
		EXPECT_EQ(tdst[0][0], dst[0][0]) << inner << " terms";
		EXPECT_EQ(tdst[0][1], dst[0][1]) << inner << " terms";
	}
}

// A unit lower triangular system with entries in -1..1 and its solution in double.
struct Triangular {
	zxMatX L;
	std::vector<float> b;
	std::vector<double> x;
	std::vector<double> xt; // of the transposed system

	explicit Triangular(int n) : L(n, n), b(n), x(n), xt(n) {
		zxRandom rnd(3);
		for (int r = 0; r < n; r++) {
			for (int c = 0; c < n; c++) {
				// the diagonal and the upper triangle must not be read
				L[r][c] = c < r ? rnd.CRandomFloat() * 0.5f : 1e30f;
			}
			b[r] = rnd.CRandomFloat();
		}
		for (int i = 0; i < n; i++) {
			double s = b[i];
			for (int j = 0; j < i; j++) {
				s -= static_cast<double>(L[i][j]) * x[j];
			}
			x[i] = s;
		}
		for (int i = n - 1; i >= 0; i--) {
			double s = b[i];
			for (int j = i + 1; j < n; j++) {
				s -= static_cast<double>(L[j][i]) * xt[j];
			}
			xt[i] = s;
		}
	}
};

TEST_F(SIMDGeneric, TriangularSolvesAgreeWithADoubleSolve) {
	for (int n : { 1, 2, 7, 8, 9, 12, 13, 30 }) {
		Triangular t(n);
		std::vector<float> x(n + 1, -5.0f);
		simd.MatX_LowerTriangularSolve(t.L, x.data(), t.b.data(), n, 0);
		for (int i = 0; i < n; i++) {
			EXPECT_NEAR(x[i], t.x[i], 1e-5 * (1.0 + std::fabs(t.x[i]))) << "n " << n << " row " << i;
		}
		EXPECT_EQ(x[n], -5.0f);

		std::vector<float> xt(n + 1, -5.0f);
		simd.MatX_LowerTriangularSolveTranspose(t.L, xt.data(), t.b.data(), n);
		for (int i = 0; i < n; i++) {
			EXPECT_NEAR(xt[i], t.xt[i], 1e-5 * (1.0 + std::fabs(t.xt[i]))) << "n " << n << " row " << i;
		}
		EXPECT_EQ(xt[n], -5.0f);
	}
}

TEST_F(SIMDGeneric, TriangularSolveTakesRowsBelowSkipAsSolved) {
	for (int n : { 5, 9 }) {
		Triangular t(n);
		// skip = n leaves x untouched
		std::vector<float> x(n, 42.0f);
		simd.MatX_LowerTriangularSolve(t.L, x.data(), t.b.data(), n, n);
		for (int i = 0; i < n; i++) {
			EXPECT_EQ(x[i], 42.0f);
		}
		// skip = n - 1 computes only the last element, from the given ones
		std::vector<float> full(n);
		simd.MatX_LowerTriangularSolve(t.L, full.data(), t.b.data(), n, 0);
		std::vector<float> part(full);
		part[n - 1] = 42.0f;
		simd.MatX_LowerTriangularSolve(t.L, part.data(), t.b.data(), n, n - 1);
		EXPECT_EQ(Bits(part[n - 1]), Bits(full[n - 1])) << n;
		// the rows below skip are read, not recomputed
		part[0] += 1.0f;
		simd.MatX_LowerTriangularSolve(t.L, part.data(), t.b.data(), n, n - 1);
		EXPECT_NE(part[n - 1], full[n - 1]) << n;
	}
}

// 2^30 + 1 - 2^30 is 0 in float and 1 in double: the precision of each sum shows.
TEST_F(SIMDGeneric, LargeSystemsSumInDoubleWhereSmallOnesSumInFloat) {
	const float big = std::ldexp(1.0f, 30);
	for (int n : { 7, 8 }) {
		// rows 0..3 solve to 1; row 4 sums 2^30 * 1 + 1 * 1 - 2^30 * 1
		zxMatX L(n, n);
		L.Zero(n, n);
		std::vector<float> b(n, 1.0f), x(n, 0.0f);
		L[4][0] = big;
		L[4][1] = 1.0f;
		L[4][2] = -big;
		b[4] = 0.0f;
		simd.MatX_LowerTriangularSolve(L, x.data(), b.data(), n, 0);
		EXPECT_EQ(x[4], n > 7 ? -1.0f : 0.0f) << n;

		// the transposed solve: row 0 takes rows 4..6 (solved first) in the same way
		zxMatX U(n, n);
		U.Zero(n, n);
		std::vector<float> c(n, 1.0f), y(n, 0.0f);
		U[4][0] = big;
		U[5][0] = 1.0f;
		U[6][0] = -big;
		c[0] = 0.0f;
		simd.MatX_LowerTriangularSolveTranspose(U, y.data(), c.data(), n);
		EXPECT_EQ(y[0], n > 7 ? -1.0f : 0.0f) << n;
	}

	// the pivot of column 7 sums seven products in four double accumulators: 2^60 in the
	// second and -2^60 in the fourth cancel, the 1 of column 6 survives in the first
	zxMatX m(8, 8);
	m.Identity(8, 8);
	m[3][3] = -1.0f;
	m[7][1] = big;
	m[7][3] = -big;
	m[7][6] = 1.0f;
	m[7][7] = 5.0f;
	zxVecX inv(8);
	ASSERT_TRUE(simd.MatX_LDLTFactor(m, inv, 8));
	EXPECT_EQ(m[7][7], 4.0f);
	EXPECT_EQ(inv[7], 0.25f);
	EXPECT_EQ(inv[3], -1.0f);
}

TEST_F(SIMDGeneric, LDLTFactorReproducesTheMatrixAndStopsAtAZeroPivot) {
	// identity: D = 1, L = 0, invDiag = 1
	zxMatX id(4, 4);
	id.Identity(4, 4);
	zxVecX inv(4);
	ASSERT_TRUE(simd.MatX_LDLTFactor(id, inv, 4));
	for (int r = 0; r < 4; r++) {
		EXPECT_EQ(inv[r], 1.0f);
		for (int c = 0; c <= r; c++) {
			EXPECT_EQ(id[r][c], r == c ? 1.0f : 0.0f);
		}
	}

	// a symmetric positive definite matrix: L * D * L^T gives it back, upper triangle untouched
	for (int n : { 3, 4, 5, 9, 13 }) {
		zxRandom rnd(11);
		zxMatX m(n, n), a(n, n);
		for (int r = 0; r < n; r++) {
			for (int c = 0; c < n; c++) {
				m[r][c] = rnd.CRandomFloat();
			}
		}
		simd.MatX_TransposeMultiplyMatX(a, m, m);
		for (int i = 0; i < n; i++) {
			a[i][i] += 1.0f;
		}
		zxMatX f(a);
		zxVecX invDiag(n);
		ASSERT_TRUE(simd.MatX_LDLTFactor(f, invDiag, n)) << n;
		for (int r = 0; r < n; r++) {
			EXPECT_NEAR(invDiag[r], 1.0 / f[r][r], 1e-6 * std::fabs(invDiag[r]));
			for (int c = 0; c < n; c++) {
				if (c > r) {
					EXPECT_EQ(f[r][c], a[r][c]) << "upper triangle written";
					continue;
				}
				double s = 0.0;
				for (int k = 0; k <= c; k++) {
					const double lr = k == r ? 1.0 : f[r][k];
					const double lc = k == c ? 1.0 : f[c][k];
					s += lr * f[k][k] * lc;
				}
				EXPECT_NEAR(s, a[r][c], 1e-4 * (1.0 + std::fabs(a[r][c]))) << n << ": " << r << ", " << c;
			}
		}
	}

	// a zero leading element: false before anything is written
	zxMatX z = Matrix(2, 2, { 0.0f, 1.0f, 1.0f, 2.0f });
	zxVecX zi = Vector({ 7.0f, 7.0f });
	EXPECT_FALSE(simd.MatX_LDLTFactor(z, zi, 2));
	EXPECT_EQ(z[1][0], 1.0f);
	EXPECT_EQ(zi[0], 7.0f);

	// a zero pivot later on: the earlier columns are factored
	zxMatX s = Matrix(3, 3, { 2.0f, 0.0f, 0.0f, 2.0f, 2.0f, 0.0f, 1.0f, 0.0f, 3.0f });
	zxVecX si(3);
	EXPECT_FALSE(simd.MatX_LDLTFactor(s, si, 3));
	EXPECT_EQ(s[1][0], 1.0f);
	EXPECT_EQ(s[2][0], 0.5f);
	EXPECT_EQ(si[0], 0.5f);
}

} // namespace
