// Scalar math: constants, the seeded inverse square root, polynomial trigonometry,
// bit-field floats and decibels.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "zxlib/math/Math.h"

namespace {

// Copying the bytes with memcpy reads the representation without breaking aliasing rules.
// Comparing bits is stricter than comparing floats: 0.0f and -0.0f compare equal but differ here,
// and two NaNs with the same bits match.
uint32_t Bits(float f) {
	uint32_t u;
	memcpy(&u, &f, sizeof(u));
	return u;
}

float FromBits(uint32_t u) {
	float f;
	memcpy(&f, &u, sizeof(f));
	return f;
}

// Walks positive normal floats from 2^-125 to 2^125 in uneven steps so every table
// entry and many exponents are hit.
template <typename F> void ForEachPositiveFloat(F f) {
	// Stepping the bit pattern rather than the value spreads samples evenly over exponents: a
	// power of two spans 8388608 patterns, so each gets about 841 samples. The odd step also keeps
	// the low mantissa bits changing.
	for (uint32_t u = 0x01000000u; u < 0x7E800000u; u += 9973u) {
		f(FromBits(u));
	}
}

TEST(MathConstants, HaveTheirBitPatterns) {
	struct {
		const char *name;
		float value;
		uint32_t bits;
	} cases[] = {
		{"PI", zxMath::PI, 0x40490FDB},
		{"TWO_PI", zxMath::TWO_PI, 0x40C90FDB},
		{"HALF_PI", zxMath::HALF_PI, 0x3FC90FDB},
		{"ONEFOURTH_PI", zxMath::ONEFOURTH_PI, 0x3F490FDB},
		{"E", zxMath::E, 0x402DF854},
		{"SQRT_TWO", zxMath::SQRT_TWO, 0x3FB504F3},
		{"SQRT_THREE", zxMath::SQRT_THREE, 0x3FDDB3D7},
		{"SQRT_1OVER2", zxMath::SQRT_1OVER2, 0x3F3504F3},
		{"SQRT_1OVER3", zxMath::SQRT_1OVER3, 0x3F13CD3A},
		{"M_DEG2RAD", zxMath::M_DEG2RAD, 0x3C8EFA35},
		{"M_RAD2DEG", zxMath::M_RAD2DEG, 0x42652EE0},
		{"M_SEC2MS", zxMath::M_SEC2MS, 0x447A0000},
		{"M_MS2SEC", zxMath::M_MS2SEC, 0x3A83126F},
		{"INFINITY", zxMath::INFINITY, 0x7149F2CA},
		{"FLT_EPSILON", zxMath::FLT_EPSILON, 0x34000000},
	};
	// A constant one unit in the last place off would pass a tolerance, so the patterns must match
	// exactly. The streamed name tells which row failed.
	for (const auto &c : cases) {
		EXPECT_EQ(Bits(c.value), c.bits) << c.name;
	}
	// The exponent field of 0x7149F2CA is 0xE2, not 0xFF, so this constant is a large finite
	// number and not the IEEE infinity of the same name.
	EXPECT_TRUE(std::isfinite(zxMath::INFINITY));
}

TEST(MathInvSqrt, SeedTableEntries) {
	// The test does not call Init first, so the table must already be built when it starts. ASSERT
	// stops here because the entry checks below mean nothing without it.
	ASSERT_TRUE(zxMath::initialized);
	EXPECT_EQ(zxMath::iSqrt[0], 0x350000u);
	EXPECT_EQ(zxMath::iSqrt[255], 0u);
	EXPECT_EQ(zxMath::iSqrt[256], 0x7F8000u);
	EXPECT_EQ(zxMath::iSqrt[257], 0x7F8000u);
	EXPECT_EQ(zxMath::iSqrt[511], 0x350000u);
	// The mask 0x7F8000 covers bits 15 to 22, the top eight mantissa bits of a float. An entry
	// with other bits set would spill into the exponent or claim more precision than an 8-bit
	// seed.
	for (int i = 0; i < 512; i++) {
		EXPECT_EQ(zxMath::iSqrt[i] & ~0x7F8000u, 0u) << i;
	}

	// A second Init rebuilds exactly the same table.
	uint32_t before[512];
	memcpy(before, zxMath::iSqrt, sizeof(before));
	zxMath::Init();
	EXPECT_EQ(memcmp(before, zxMath::iSqrt, sizeof(before)), 0);
}

TEST(MathInvSqrt, KnownValues) {
	// The result for 1 may be off by a rounding step, while the one for 4 must be exactly 0.5. For
	// 1e10 the allowed 1e-2 on 1e5 is a relative 1e-7, about one float step at that size.
	EXPECT_NEAR(zxMath::InvSqrt(1.0f), 1.0f, 1e-6f);
	EXPECT_EQ(zxMath::InvSqrt(4.0f), 0.5f);
	EXPECT_NEAR(zxMath::Sqrt(2.0f), zxMath::SQRT_TWO, 1e-6f);
	EXPECT_NEAR(zxMath::Sqrt(1e10f), 1e5f, 1e-2f);

	// No zero test: a huge finite value, and so a zero square root.
	const float atZero = zxMath::InvSqrt(0.0f);
	EXPECT_TRUE(std::isfinite(atZero));
	EXPECT_NEAR(atZero, 2.93e19f, 0.01e19f);
	EXPECT_EQ(zxMath::Sqrt(0.0f), 0.0f);
}

TEST(MathInvSqrt, ErrorBoundsOverSweep) {
	double worst = 0, worst16 = 0, worst64 = 0, worstR = 0, worstSqrt = 0;
	ForEachPositiveFloat([&](float x) {
		// The reference is computed in double and errors are divided by it, so one bound serves
		// tiny and huge inputs alike.
		const double want = 1.0 / sqrt((double)x);
		worst = std::max(worst, fabs(zxMath::InvSqrt(x) - want) / want);
		worst16 = std::max(worst16, fabs(zxMath::InvSqrt16(x) - want) / want);
		worst64 = std::max(worst64, fabs(zxMath::InvSqrt64(x) - want) / want);
		worstR = std::max(worstR, fabs(zxMath::RSqrt(x) - want) / want);
		const double root = sqrt((double)x);
		worstSqrt = std::max(worstSqrt, fabs(zxMath::Sqrt(x) - root) / root);
	});
	// Two double-precision steps from an 8-bit seed leave only the final float rounding.
	EXPECT_LT(worst, 1.2e-7);
	// Sqrt gets a looser bound than InvSqrt.
	EXPECT_LT(worstSqrt, 1.8e-7);
	EXPECT_LT(worst16, 2e-5);
	// Float rounding alone costs up to about 6e-8, so this bound can hold only if InvSqrt64
	// returns its result in double precision.
	EXPECT_LT(worst64, 1e-12);
	EXPECT_LT(worstR, 2e-3);
	// And the one-step form really is coarser than the two-step one.
	EXPECT_GT(worst16, 1e-6);
}

// The four-wide form against the scalar one, bit for bit: over the sweep with each lane
// taking a different value, and over the inputs without a zero test (zero, negatives,
// denormals, infinities), which must come out as the scalar form's do.
TEST(MathInvSqrt, FourWideMatchesScalarBitForBit) {
	std::vector<float> xs;
	ForEachPositiveFloat([&](float x) { xs.push_back(x); });
	// The bit patterns are, in order, the smallest and largest denormals, the float just below 1,
	// both infinities and a quiet NaN.
	const float edges[] = { 0.0f, -0.0f, FromBits(0x00000001), FromBits(0x007FFFFF), 1.0f, 4.0f, FromBits(0x3F7FFFFF),
							FLT_MAX, -1.0f, -4.0f, FromBits(0x7F800000), FromBits(0xFF800000), FromBits(0x7FC00000) };
	xs.insert(xs.end(), std::begin(edges), std::end(edges));
	// InvSqrt4 is handed four inputs at a time, so the list is padded to a multiple of four.
	// Without this the last group would read past the end of the vector.
	while (xs.size() % 4) {
		xs.push_back(2.0f);
	}
	int mismatches = 0;
	for (size_t i = 0; i < xs.size(); i += 4) {
		float out[4];
		zxMath::InvSqrt4(&xs[i], out);
		for (int l = 0; l < 4; l++) {
			const float want = zxMath::InvSqrt(xs[i + l]);
			// Any NaN matches any other, since sign and payload may differ between the two forms.
			// All other results must have equal bits.
			const bool same = std::isnan(want) ? std::isnan(out[l]) : Bits(out[l]) == Bits(want);
			// The counter rises on every mismatch, but only the first five are printed. The final
			// check still reports the full count without flooding the log.
			if (!same && mismatches++ < 5) {
				ADD_FAILURE() << "x bits " << std::hex << Bits(xs[i + l]) << ": " << Bits(out[l]) << " against " << Bits(want);
			}
		}
	}
	EXPECT_EQ(mismatches, 0);
}

// Reference evaluations straight from the coefficient bit patterns, to pin the
// polynomial forms bit for bit.
float SinRef(float a) {
	// Horner evaluation in a squared, times a, which makes the result odd. Keep the grouping and
	// the subtractions as written: an algebraically equal form can round differently and break the
	// bit comparison.
	const float s = a * a;
	return a * (((((FromBits(0xB2CD4CA8) * s + FromBits(0x3638B94F)) * s - FromBits(0x39500C03)) * s +
				  FromBits(0x3C088887)) * s - FromBits(0x3E2AAAAB)) * s + 1.0f);
}

float CosRef(float a) {
	const float s = a * a;
	return ((((FromBits(0xB48BDAD9) * s + FromBits(0x37CFB5A1)) * s - FromBits(0x3AB609BA)) * s +
			 FromBits(0x3D2AAAA4)) * s - 0.5f) * s + 1.0f;
}

// Unlike SinRef and TanRef, this takes the already squared argument and leaves out the outer
// factor, so the caller multiplies by t itself.
float ATanRef(float s) {
	return ((((((((FromBits(0x3B3BD74A) * s - FromBits(0x3C846E02)) * s + FromBits(0x3D2FC1FE)) * s -
				 FromBits(0x3D9A3174)) * s + FromBits(0x3DDA3D83)) * s - FromBits(0x3E117FC7)) * s +
			   FromBits(0x3E4CBBE5)) * s - FromBits(0x3EAAAA6C)) * s + 1.0f);
}

float TanRef(float a) {
	const float s = a * a;
	return a * ((((((FromBits(0x3C1BEC64) * s + FromBits(0x3B3E16BC)) * s + FromBits(0x3CC93CBA)) * s +
				   FromBits(0x3D5A9EC2)) * s + FromBits(0x3E089804)) * s + FromBits(0x3EAAAA6A)) * s + 1.0f);
}

TEST(MathPolynomials, MatchCoefficientBitsInTheirBaseRange) {
	for (int i = -100; i <= 100; i++) {
		const float a = i * (zxMath::HALF_PI / 100.0f);
		if (a >= 0.0f) {
			// Folding leaves [0, pi/2] untouched.
			EXPECT_EQ(Bits(zxMath::Sin16(a)), Bits(SinRef(a))) << a;
			EXPECT_EQ(Bits(zxMath::Cos16(a)), Bits(CosRef(a))) << a;
		}
		// Dividing by 1 leaves t unchanged, and with |t| at most 1 the polynomial applies
		// directly. Negative t needs no skipping here, unlike the angles for the sine, cosine and
		// tangent.
		const float t = i * 0.01f;
		EXPECT_EQ(Bits(zxMath::ATan16(t, 1.0f)), Bits(t * ATanRef(t * t))) << t;
		const float q = i * (zxMath::ONEFOURTH_PI / 100.0f);
		if (q >= 0.0f) {
			EXPECT_EQ(Bits(zxMath::Tan16(q)), Bits(TanRef(q))) << q;
		}
	}
}

TEST(MathPolynomials, SineAndCosineAgainstLibm) {
	double worstSin = 0, worstCos = 0;
	// Covers -20 to 20 radians, a little over three turns each way, so both the range reduction
	// and the folding are exercised for either sign.
	for (int i = -200000; i <= 200000; i += 7) {
		const float a = i * 0.0001f;
		worstSin = std::max(worstSin, fabs(zxMath::Sin16(a) - sin((double)a)));
		worstCos = std::max(worstCos, fabs(zxMath::Cos16(a) - cos((double)a)));
		float s, c;
		zxMath::SinCos16(a, s, c);
		// The combined form must give the same bits as the separate ones, so callers can swap one
		// for the other without changing results.
		ASSERT_EQ(Bits(s), Bits(zxMath::Sin16(a))) << a;
		ASSERT_EQ(Bits(c), Bits(zxMath::Cos16(a))) << a;
	}
	EXPECT_LT(worstSin, 1e-6);
	EXPECT_LT(worstCos, 1e-6);

	// Exact at the fold points and the ends of the reduction range.
	EXPECT_EQ(zxMath::Sin16(0.0f), 0.0f);
	EXPECT_EQ(zxMath::Cos16(0.0f), 1.0f);
	EXPECT_NEAR(zxMath::Sin16(zxMath::HALF_PI), 1.0f, 1e-6f);
	EXPECT_NEAR(zxMath::Cos16(zxMath::PI), -1.0f, 1e-6f);
	EXPECT_NEAR(zxMath::Sin16(zxMath::TWO_PI), 0.0f, 1e-6f);
	EXPECT_NEAR(zxMath::Sin16(-zxMath::HALF_PI), -1.0f, 1e-6f);
	// Far outside one turn the reduction still lands in range.
	EXPECT_NEAR(zxMath::Sin16(1000.0f), sinf(1000.0f), 1e-3f);
	// Neighbouring floats near 1e20 are about 8.8e12 apart, far more than a turn, so only
	// finiteness is checked, not accuracy.
	EXPECT_TRUE(std::isfinite(zxMath::Sin16(1e20f)));
}

TEST(MathPolynomials, ArcTangentAndTangentAgainstLibm) {
	double worstATan = 0, worstATan1 = 0, worstTan = 0;
	for (int i = -20000; i <= 20000; i++) {
		const float a = i * 0.001f;
		// The two different frequencies and amplitudes make y and x run through varied sign pairs
		// and make either one the larger, reaching quotients on both sides of 1.
		const float y = 3.0f * sinf(a * 0.37f), x = 2.0f * cosf(a * 0.71f);
		if (x != 0.0f) {
			// The arc tangent of y / x, in (-pi/2, pi/2], not a four-quadrant atan2.
			worstATan = std::max(worstATan, fabs(zxMath::ATan16(y, x) - atan((double)y / (double)x)));
		}
		worstATan1 = std::max(worstATan1, fabs(zxMath::ATan16(a * 10.0f) - atan((double)a * 10.0)));
		const double t = tan((double)a);
		// Near its poles the tangent magnifies any error in the angle, so samples with |cos| of
		// 0.01 or less are left out. The divisor makes the error absolute while |tan| is below 1
		// and relative above: an error of 0.005 at tan 50 counts as 1e-4.
		if (fabs(cos((double)a)) > 0.01) {
			worstTan = std::max(worstTan, fabs(zxMath::Tan16(a) - t) / std::max(1.0, fabs(t)));
		}
	}
	EXPECT_LT(worstATan, 3e-7);
	EXPECT_LT(worstATan1, 3e-7);
	EXPECT_LT(worstTan, 2e-4);

	// Above the diagonal the negative-zero quotient takes the negative branch.
	EXPECT_NEAR(zxMath::ATan16(1.0f, 0.0f), zxMath::HALF_PI, 1e-6f);
	EXPECT_NEAR(zxMath::ATan16(1.0f, -0.0f), -zxMath::HALF_PI, 1e-6f);
	EXPECT_NEAR(zxMath::ATan16(-1.0f, 0.0f), -zxMath::HALF_PI, 1e-6f);
}

TEST(MathPolynomials, OtherFastFormsAgainstLibm) {
	double worstASin = 0, worstACos = 0;
	for (int i = -10000; i <= 10000; i++) {
		const float a = i * 0.0001f;
		worstASin = std::max(worstASin, fabs(zxMath::ASin16(a) - asin((double)a)));
		worstACos = std::max(worstACos, fabs(zxMath::ACos16(a) - acos((double)a)));
	}
	EXPECT_LT(worstASin, 1e-6);
	EXPECT_LT(worstACos, 1e-6);

	double worstExp = 0, worstLog = 0, worstPow = 0;
	for (int i = -8000; i <= 8000; i++) {
		// The range of -80 to 80 keeps exp within normal floats, from about 1.8e-35 to 5.5e34, so
		// the relative error stays meaningful.
		const float a = i * 0.01f;
		worstExp = std::max(worstExp, fabs(zxMath::Exp16(a) - exp((double)a)) / exp((double)a));
	}
	for (int i = 1; i <= 20000; i++) {
		const float a = i * 0.037f;
		// Log errors are measured as absolute because log passes through zero at 1, where a
		// relative error would blow up. The cubic b adds inputs from 1e-20 to 8e-8.
		worstLog = std::max(worstLog, fabs(zxMath::Log16(a) - log((double)a)));
		const float b = 1e-20f * (float)i * (float)i * (float)i;
		worstLog = std::max(worstLog, fabs(zxMath::Log16(b) - log((double)b)));
	}
	for (int i = 1; i <= 1000; i++) {
		// x runs from 0.05 to 50 and y cycles from -2.0 to 2.8, so bases and exponents on both
		// sides of 1 and 0 are mixed.
		const float x = i * 0.05f, y = (i % 17) * 0.3f - 2.0f;
		const double want = pow((double)x, (double)y);
		worstPow = std::max(worstPow, fabs(zxMath::Pow16(x, y) - want) / want);
	}
	EXPECT_LT(worstExp, 1e-5);
	EXPECT_LT(worstLog, 1e-5);
	EXPECT_LT(worstPow, 1e-5);
	// Extreme inputs must not escape the format: a very negative one underflows to exactly zero,
	// and a large one stays finite instead of becoming infinity.
	EXPECT_EQ(zxMath::Exp16(-1000.0f), 0.0f);
	EXPECT_TRUE(std::isfinite(zxMath::Exp16(1000.0f)));
}

TEST(MathClamps, InverseTrigonometryClampsItsDomain) {
	// The C library gives NaN outside [-1, 1]. These forms return the nearest end's value instead,
	// so an input pushed slightly past 1 by rounding still yields a usable angle.
	EXPECT_EQ(zxMath::ACos(-1.0f), zxMath::PI);
	EXPECT_EQ(zxMath::ACos(-2.0f), zxMath::PI);
	EXPECT_EQ(zxMath::ACos(1.0f), 0.0f);
	EXPECT_EQ(zxMath::ACos(1.5f), 0.0f);
	EXPECT_EQ(zxMath::ACos(0.5f), acosf(0.5f));
	EXPECT_EQ(zxMath::ASin(2.0f), zxMath::HALF_PI);
	EXPECT_EQ(zxMath::ASin16(-2.0f), -zxMath::HALF_PI);
	EXPECT_EQ(zxMath::ACos16(-2.0f), zxMath::PI);
}

TEST(MathIntegerHelpers, Table) {
	EXPECT_EQ(zxMath::Ftoi(-1.7f), -1);
	EXPECT_EQ(zxMath::Ftoi(1.7f), 1);
	EXPECT_EQ(zxMath::FtoiFast(-2.5f), -2);
	// Halves round towards positive infinity, as floor(x + 0.5) does: 2.5 gives 3 and -2.5 gives
	// -2. The standard rint would give 2 for the first in its default mode.
	EXPECT_EQ(zxMath::Rint(2.5f), 3.0f);
	EXPECT_EQ(zxMath::Rint(-2.5f), -2.0f);
	EXPECT_EQ(zxMath::ClampChar(200), 127);
	EXPECT_EQ(zxMath::ClampChar(-200), -128);
	EXPECT_EQ(zxMath::ClampShort(40000), 32767);
	// The limits come first and the value last.
	EXPECT_EQ(zxMath::ClampInt(0, 10, -1), 0);
	EXPECT_EQ(zxMath::ClampInt(0, 10, 11), 10);
	EXPECT_EQ(zxMath::ClampFloat(0.0f, 1.0f, 0.25f), 0.25f);
	EXPECT_EQ(zxMath::Abs(-5), 5);

	EXPECT_TRUE(zxMath::IsPowerOfTwo(64));
	// Zero needs its own check, because the usual x & (x - 1) test alone would accept it.
	EXPECT_FALSE(zxMath::IsPowerOfTwo(0));
	EXPECT_FALSE(zxMath::IsPowerOfTwo(96));
	EXPECT_EQ(zxMath::CeilPowerOfTwo(65), 128);
	EXPECT_EQ(zxMath::CeilPowerOfTwo(64), 64);
	EXPECT_EQ(zxMath::FloorPowerOfTwo(127), 64);
	EXPECT_EQ(zxMath::FloorPowerOfTwo(128), 128);
	EXPECT_EQ(zxMath::ILog2(1024), 10);
	// 0.25 is 2^-2. The argument must stay a float, as conversion to an integer would turn it into
	// 0.
	EXPECT_EQ(zxMath::ILog2(0.25f), -2);
	EXPECT_EQ(zxMath::BitsForInteger(255), 8);
	EXPECT_EQ(zxMath::BitCount(0x00F0F00F), 12);
	EXPECT_EQ(zxMath::BitReverse(1), (int)0x80000000u);
	EXPECT_EQ(zxMath::IPow(3, 4), 81);
	// Negative zero compares equal to zero but has its sign bit set, so the mask is all ones.
	EXPECT_EQ(zxMath::MaskForFloatSign(-0.0f), -1);
	EXPECT_EQ(zxMath::MaskForIntegerSign(5), 0);

	EXPECT_EQ(zxMath::AngleNormalize360(-90.0f), 270.0f);
	EXPECT_EQ(zxMath::AngleNormalize360(720.0f), 0.0f);
	EXPECT_EQ(zxMath::AngleNormalize180(270.0f), -90.0f);
	// The raw difference is -340, which wraps to the short way round, 20.
	EXPECT_EQ(zxMath::AngleDelta(10.0f, 350.0f), 20.0f);
}

TEST(MathBitFloats, RangeAndSaturation) {
	const struct {
		int e, m;
	} widths[] = {{2, 1}, {3, 4}, {5, 10}, {8, 23}, {4, 0}};
	// All-zero bits decode to 1.0 at every width: the exponent is 0 and the leading mantissa 1 is
	// implied.
	for (const auto &w : widths) {
		EXPECT_EQ(zxMath::BitsToFloat(0, w.e, w.m), 1.0f) << w.e << "/" << w.m;
	}

	// The exponent field holds a sign bit and a magnitude, with no bias: 30 is 11110 in binary, so
	// -14. Likewise 0x3FFF has exponent 15 and a full mantissa, (2 - 1/1024) * 2^15 = 65504.
	const int minBits = (30 << 10) | 1;
	EXPECT_EQ(zxMath::BitsToFloat(0x3FFF, 5, 10), 65504.0f);
	// Smallest magnitude: exponent -14 with the lowest mantissa bit set.
	EXPECT_EQ(zxMath::BitsToFloat(minBits, 5, 10), ldexpf(1.0f + 1.0f / 1024.0f, -14));
	// The format has no pattern for zero, so zero and anything too small become the smallest
	// magnitude. Negative inputs keep their sign in bit 15.
	EXPECT_EQ(zxMath::FloatToBits(0.0f, 5, 10), minBits);
	EXPECT_EQ(zxMath::FloatToBits(1e-10f, 5, 10), minBits);
	EXPECT_EQ(zxMath::FloatToBits(-1e-10f, 5, 10), minBits | 0x8000);
	EXPECT_EQ(zxMath::FloatToBits(1e30f, 5, 10), 0x3FFF);
	EXPECT_EQ(zxMath::FloatToBits(-1e30f, 5, 10), 0xBFFF);
	EXPECT_EQ(zxMath::FloatToBits(65504.0f, 5, 10), 0x3FFF);
	EXPECT_EQ(zxMath::FloatToBits(1.0f, 5, 10), 0);
	EXPECT_EQ(zxMath::BitsToFloat(0x8000, 5, 10), -1.0f);
	EXPECT_EQ(zxMath::BitsToFloat(1 << 14 | 1 << 10, 5, 10), 0.5f);

	// Widths no 32-bit pattern can hold give 0 instead of undefined shifts.
	EXPECT_EQ(zxMath::FloatToBits(2.0f, 0, 10), 0);
	EXPECT_EQ(zxMath::FloatToBits(2.0f, 10, 24), 0);
	EXPECT_EQ(zxMath::BitsToFloat(5, 20, 20), 0.0f);
}

TEST(MathBitFloats, RoundTripTruncatesMantissa) {
	const struct {
		int e, m;
	} widths[] = {{3, 4}, {5, 10}, {6, 16}, {8, 23}};
	for (const auto &w : widths) {
		// For widths 3/4 the largest exponent is 3 and the smallest -2, giving limits of 15.5 and
		// 0.265625.
		const int maxBits = ((1 << w.m) - 1) | (((1 << (w.e - 1)) - 1) << w.m);
		const int minBits = (((1 << w.e) - 2) << w.m) | 1;
		const float max = zxMath::BitsToFloat(maxBits, w.e, w.m);
		const float min = zxMath::BitsToFloat(minBits, w.e, w.m);
		// Clears the mantissa bits the narrow format drops: 13 of them for m = 10, none for m =
		// 23. The sign is stored apart, so truncation moves both signs towards zero.
		const uint32_t keep = ~((1u << (23 - w.m)) - 1u);
		int tested = 0;
		ForEachPositiveFloat([&](float f) {
			// Values at or beyond the limits saturate and would not round-trip.
			if (f <= min || f >= max) {
				return;
			}
			for (float v : {f, -f}) {
				const float back = zxMath::BitsToFloat(zxMath::FloatToBits(v, w.e, w.m), w.e, w.m);
				// ASSERT returns only from the lambda, so the sweep goes on with the next value
				// after a failure.
				ASSERT_EQ(Bits(back), Bits(v) & keep) << v << " " << w.e << "/" << w.m;
			}
			tested++;
		});
		// Guards against a pass in which the range filter skipped every sample.
		EXPECT_GT(tested, 0) << w.e << "/" << w.m;
	}
}

TEST(MathDecibels, Conversions) {
	// The scale is 2^(dB / 6), so 6 dB doubles it exactly: -60 gives 2^-10. Anything below -60 is
	// treated as silence and gives 0.
	EXPECT_EQ(zxMath::dBToScale(-60.0f), ldexpf(1.0f, -10));
	EXPECT_EQ(zxMath::dBToScale(-60.001f), 0.0f);
	EXPECT_EQ(zxMath::dBToScale(6.0f), 2.0f);
	EXPECT_EQ(zxMath::dBToScale(0.0f), 1.0f);
	// Zero and negative scales have no logarithm, so they return the -60 floor.
	EXPECT_EQ(zxMath::ScaleToDb(0.0f), -60.0f);
	EXPECT_EQ(zxMath::ScaleToDb(-1.0f), -60.0f);
	EXPECT_EQ(zxMath::ScaleToDb(2.0f), 6.0f);
	EXPECT_NEAR(zxMath::ScaleToDb(zxMath::dBToScale(-13.0f)), -13.0f, 1e-4f);
}

} // namespace
