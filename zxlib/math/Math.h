/*
 * Scalar math that trades accuracy for speed by choice of suffix. The square-root family starts
 * from a table seed and sharpens it with Newton steps, so Init must fill iSqrt before InvSqrt,
 * Sqrt or their variants run; RSqrt needs no table. For the trigonometric, exponential and
 * logarithm functions, the plain name uses the float C library, the 16 form folds its argument
 * into a short range and evaluates a polynomial, and the 64 form computes in double from a float
 * argument. The remaining helpers work directly on the bits of a float or int, or clamp and wrap
 * values. Code that includes this header loses the standard INFINITY and FLT_EPSILON macros.
 */
#ifndef NORV_ZXLIB_MATH_MATH_H
#define NORV_ZXLIB_MATH_MATH_H

// Scalar math: the engine's float constants, the table-seeded inverse square root,
// polynomial trigonometry for inner loops, small bit-field floats and decibels.

#include <cmath>
#include <cfloat>
#include <cstring>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The C headers define these as macros; here they are members of zxMath, and
// zxMath::INFINITY is deliberately a finite value.
#undef INFINITY
#undef FLT_EPSILON

#define DEG2RAD(a) ((a) * zxMath::M_DEG2RAD)
#define RAD2DEG(a) ((a) * zxMath::M_RAD2DEG)
// Yields an int with the fraction cut off, not rounded: 0.0166 s gives 16. MS2SEC stays in
// floating point.
#define SEC2MS(t) (zxMath::FtoiFast((t) * zxMath::M_SEC2MS))
#define MS2SEC(t) ((t) * zxMath::M_MS2SEC)

class zxMath {
public:
	static void Init();

	static float InvSqrt(float x);
	// Four InvSqrt at once, bit for bit the same results.
	static void InvSqrt4(const float x[4], float out[4]);
	static float InvSqrt16(float x);
	static double InvSqrt64(float x);
	static float Sqrt(float x);
	static float Sqrt16(float x);
	static double Sqrt64(float x);
	static float RSqrt(float x);

	static float Sin(float a);
	static float Sin16(float a);
	static double Sin64(float a);
	static float Cos(float a);
	static float Cos16(float a);
	static double Cos64(float a);
	static void SinCos(float a, float &s, float &c);
	static void SinCos16(float a, float &s, float &c);
	static void SinCos64(float a, double &s, double &c);

	static float Tan(float a);
	static float Tan16(float a);
	static double Tan64(float a);

	static float ASin(float a);
	static float ASin16(float a);
	static double ASin64(float a);
	static float ACos(float a);
	static float ACos16(float a);
	static double ACos64(float a);

	static float ATan(float a);
	static float ATan16(float a);
	static double ATan64(float a);
	static float ATan(float y, float x);
	static float ATan16(float y, float x);
	static double ATan64(float y, float x);

	static float Pow(float x, float y);
	static float Pow16(float x, float y);
	static double Pow64(float x, float y);
	static float Exp(float f);
	static float Exp16(float f);
	static double Exp64(float f);
	static float Log(float f);
	static float Log16(float f);
	static double Log64(float f);

	static int IPow(int x, int y);
	static int ILog2(float f);
	static int ILog2(int i);
	static int BitsForFloat(float f);
	static int BitsForInteger(int i);
	static int MaskForFloatSign(float f);
	static int MaskForIntegerSign(int i);
	static int FloorPowerOfTwo(int x);
	static int CeilPowerOfTwo(int x);
	static bool IsPowerOfTwo(int x);
	static int BitCount(int x);
	static int BitReverse(int x);

	static int Abs(int x);
	static float Fabs(float f);
	static float Floor(float f);
	static float Ceil(float f);
	static float Rint(float f);
	static int Ftoi(float f);
	static int FtoiFast(float f);
	static long Ftol(float f);
	static long FtolFast(float f);

	static signed char ClampChar(int i);
	static short ClampShort(int i);
	static int ClampInt(int min, int max, int value);
	static float ClampFloat(float min, float max, float value);

	static float AngleNormalize360(float angle);
	static float AngleNormalize180(float angle);
	static float AngleDelta(float angle1, float angle2);

	// The packed layout, from the top, is sign, exponent sign, exponent magnitude, mantissa;
	// exponentBits counts the exponent's sign bit. With 4 and 3 bits, 2.5 = 1.25 * 2^1 packs to (1
	// << 3) | 2 = 10, and BitsToFloat(10, 4, 3) gives 2.5 back. Extra mantissa bits are cut off,
	// and magnitudes out of range are clamped, so 0 is stored as the smallest magnitude the format
	// holds. Both calls need the same widths, and unusable widths return 0.
	static int FloatToBits(float f, int exponentBits, int mantissaBits);
	static float BitsToFloat(int i, int exponentBits, int mantissaBits);

	// The bit patterns are XORed together, so element order does not matter, two equal elements
	// cancel out, and 0.0 differs from -0.0. Equal hashes do not prove equal arrays. No elements
	// give 0.
	static int FloatHash(const float *array, const int numFloats);

	// Six decibels double the scale: -12 dB gives 2^-2 = 0.25, and ScaleToDb(0.25) gives -12.
	// Anything below -60 dB is silence, exactly 0, and ScaleToDb maps 0 and negative scales to
	// -60.
	static float dBToScale(float db);
	static float ScaleToDb(float scale);

	static constexpr float PI = 3.14159265358979323846f;
	static constexpr float TWO_PI = 2.0f * PI;
	static constexpr float HALF_PI = 0.5f * PI;
	static constexpr float ONEFOURTH_PI = 0.25f * PI;
	static constexpr float E = 2.71828182845904523536f;
	static constexpr float SQRT_TWO = 1.41421356237309504880f;
	static constexpr float SQRT_THREE = 1.73205080756887729352f;
	static constexpr float SQRT_1OVER2 = 0.70710678118654752440f;
	static constexpr float SQRT_1OVER3 = 0.57735026918962576450f;
	static constexpr float M_DEG2RAD = PI / 180.0f;
	static constexpr float M_RAD2DEG = 180.0f / PI;
	static constexpr float M_SEC2MS = 1000.0f;
	static constexpr float M_MS2SEC = 0.001f;
	// Being finite, it can be subtracted from itself to give 0 where a real infinity gives NaN,
	// but its square overflows a float.
	static constexpr float INFINITY = 1e30f;
	static constexpr float FLT_EPSILON = 1.192092896e-07f;

	// Init sets this last. The root functions do not test it; called too early, they start from an
	// unfilled table and return a less accurate number, not an error.
	static bool initialized;
	// Mantissa bits only, with no exponent. The upper 256 entries serve odd biased exponents and
	// the lower 256 even ones, because halving an odd exponent leaves a factor of sqrt(2) for the
	// mantissa to absorb.
	static uint32_t iSqrt[512];

private:
	// LOOKUP_BITS cannot change alone: the literal length of iSqrt, SEED_POS and the rounding
	// constants in Init are all written for 8 bits.
	enum {
		LOOKUP_BITS = 8,
		EXP_POS = 23,
		EXP_BIAS = 127,
		LOOKUP_POS = EXP_POS - LOOKUP_BITS,
		SEED_POS = EXP_POS - 8,
		SQRT_TABLE_SIZE = 2 << LOOKUP_BITS,
		LOOKUP_MASK = SQRT_TABLE_SIZE - 1
	};

	union _flint {
		uint32_t i;
		float f;
	};

	// Indexed by the packed exponent's sign bit, so a clear bit means a positive exponent.
	static const int exponentSign[2];

	static uint32_t FloatBits(float f) {
		_flint u;
		u.f = f;
		return u.i;
	}
	static float BitsFloat(uint32_t i) {
		_flint u;
		u.i = i;
		return u.f;
	}
	// Range reduction into [0, 2pi) shared by the polynomial sine and cosine.
	static float ReduceTwoPi(float a) {
		// Angles already in range skip the division and keep every bit. For -1, q floors to -1 and
		// the result is 5.283. A tiny negative angle such as -1e-9 rounds up to TWO_PI itself,
		// which the callers' a - TWO_PI branch then turns into 0.
		if (a < 0.0f || a >= TWO_PI) {
			float q = a / TWO_PI;
			// From 2^23 upward a float has no fraction bits left, so floorf would change nothing.
			if (fabsf(q) < 8388608.0f) {
				q = floorf(q);
			}
			a -= q * TWO_PI;
		}
		return a;
	}
	// Seed of the inverse square root: halved, negated exponent and the table's mantissa.
	static double InvSqrtSeed(float x) {
		const uint32_t a = FloatBits(x);
		// For x = 4 the biased exponent is 129, so (380 - 129) >> 1 = 125, which stands for 2^-2.
		// The index is 256, whose mantissa is just below 2, and the seed becomes about 0.49902
		// against the true 0.5. The mask on the exponent drops the sign bit, so the seed depends
		// on the magnitude of x alone.
		const uint32_t seed = ((((3 * EXP_BIAS - 1) - ((a >> EXP_POS) & 0xFF)) >> 1) << EXP_POS) |
							  iSqrt[(a >> LOOKUP_POS) & LOOKUP_MASK];
		return BitsFloat(seed);
	}
	// Accurate only near zero; callers first fold the angle into [-pi/2, pi/2]. The same holds for
	// CosPoly.
	static float SinPoly(float a) {
		const float s = a * a;
		return a * (((((-2.39e-08f * s + 2.7526e-06f) * s - 1.98409e-04f) * s + 8.33333191e-03f) * s -
					 1.66666672e-01f) * s + 1.0f);
	}
	static float CosPoly(float a) {
		const float s = a * a;
		return ((((-2.605e-07f * s + 2.47609e-05f) * s - 1.3888397e-03f) * s + 4.1666642e-02f) * s - 0.5f) *
				   s + 1.0f;
	}
	// Takes the square of the ratio r and returns atan(r) / r, so the caller multiplies by r,
	// which also restores the sign. The ratio must lie in [-1, 1].
	static float ATanPoly(float s) {
		return ((((((((0.0028662257f * s - 0.0161657367f) * s + 0.0429096138f) * s - 0.0752896400f) * s +
					 0.1065626393f) * s - 0.1420889944f) * s + 0.1999355085f) * s - 0.3333314528f) * s + 1.0f);
	}
	// Arc cosine of a in [0, 1] to about 2e-8 (Abramowitz and Stegun 4.4.46).
	static float ACosPoly01(float a) {
		const float p = ((((((-0.0012624911f * a + 0.0066700901f) * a - 0.0170881256f) * a + 0.0308918810f) * a -
						   0.0501743046f) * a + 0.0889789874f) * a - 0.2145988016f) * a + 1.5707963050f;
		// The square root carries the vertical slope of the arc cosine at 1, which a polynomial
		// alone follows badly, and makes the result exactly 0 there. It is sqrtf, so the arc
		// functions do not depend on Init.
		return sqrtf(1.0f - a) * p;
	}
};

inline float zxMath::InvSqrt(float x) {
	const double xhalf = 0.5f * x;
	double y = InvSqrtSeed(x);
	y = y * (1.5 - y * y * xhalf);
	y = y * (1.5 - y * y * xhalf);
	return (float)y;
}

// The same seed and the same double-precision steps in the same order, two lanes of doubles at a
// time; only the table load stays one entry at a time.
inline void zxMath::InvSqrt4(const float x[4], float out[4]) {
#if defined(__SSE2__)
	// Loads and stores are unaligned, so neither array needs alignment, and all four inputs are
	// read before anything is written, so out may be x itself.
	const __m128 xs = _mm_loadu_ps(x);
	const __m128i a = _mm_castps_si128(xs);
	const __m128i exponent = _mm_and_si128(_mm_srli_epi32(a, EXP_POS), _mm_set1_epi32(0xFF));
	const __m128i seedExp = _mm_slli_epi32(_mm_srli_epi32(_mm_sub_epi32(_mm_set1_epi32(3 * EXP_BIAS - 1), exponent), 1), EXP_POS);
	alignas(16) uint32_t index[4];
	_mm_store_si128(reinterpret_cast<__m128i *>(index), _mm_and_si128(_mm_srli_epi32(a, LOOKUP_POS), _mm_set1_epi32(LOOKUP_MASK)));
	const __m128i mantissa = _mm_setr_epi32(static_cast<int>(iSqrt[index[0]]), static_cast<int>(iSqrt[index[1]]),
											static_cast<int>(iSqrt[index[2]]), static_cast<int>(iSqrt[index[3]]));
	const __m128 seed = _mm_castsi128_ps(_mm_or_si128(seedExp, mantissa));
	const __m128 xhalf = _mm_mul_ps(_mm_set1_ps(0.5f), xs);
	const __m128d threeHalves = _mm_set1_pd(1.5);
	// _mm_cvtps_pd converts only the lower two floats, so movehl first brings the upper pair down.
	// The halving is done in float before widening, as in InvSqrt.
	const __m128d hLo = _mm_cvtps_pd(xhalf), hHi = _mm_cvtps_pd(_mm_movehl_ps(xhalf, xhalf));
	__m128d lo = _mm_cvtps_pd(seed), hi = _mm_cvtps_pd(_mm_movehl_ps(seed, seed));
	for (int step = 0; step < 2; step++) {
		// The grouping (y * y) * xhalf must match InvSqrt; another order rounds differently and
		// breaks the bit-for-bit match.
		lo = _mm_mul_pd(lo, _mm_sub_pd(threeHalves, _mm_mul_pd(_mm_mul_pd(lo, lo), hLo)));
		hi = _mm_mul_pd(hi, _mm_sub_pd(threeHalves, _mm_mul_pd(_mm_mul_pd(hi, hi), hHi)));
	}
	_mm_storeu_ps(out, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
#else
	for (int i = 0; i < 4; i++) {
		out[i] = InvSqrt(x[i]);
	}
#endif
}

inline float zxMath::InvSqrt16(float x) {
	const double xhalf = 0.5f * x;
	double y = InvSqrtSeed(x);
	y = y * (1.5 - y * y * xhalf);
	return (float)y;
}

inline double zxMath::InvSqrt64(float x) {
	const double xhalf = 0.5f * x;
	double y = InvSqrtSeed(x);
	y = y * (1.5 - y * y * xhalf);
	y = y * (1.5 - y * y * xhalf);
	y = y * (1.5 - y * y * xhalf);
	return y;
}

// For x = 0 the seed is large but finite and the steps only scale it by 1.5, so the product is
// exactly 0 rather than NaN.
inline float zxMath::Sqrt(float x) { return x * InvSqrt(x); }
inline float zxMath::Sqrt16(float x) { return x * InvSqrt16(x); }
inline double zxMath::Sqrt64(float x) { return x * InvSqrt64(x); }

// Shifting the bits right halves the exponent and the subtraction negates it, giving a rough seed
// without the table. One single-precision step follows.
inline float zxMath::RSqrt(float x) {
	const float y = BitsFloat(0x5F3759DFu - (FloatBits(x) >> 1));
	return y * (1.5f - (0.5f * x) * (y * y));
}

inline float zxMath::Sin(float a) { return sinf(a); }

inline float zxMath::Sin16(float a) {
	a = ReduceTwoPi(a);
	// Folds the angle into [-pi/2, pi/2] without changing its sine, since sin(pi - a) = sin(a).
	// For a = 4 it evaluates -0.858 and gets -0.757.
	if (a < PI) {
		if (a > HALF_PI) {
			a = PI - a;
		}
	} else {
		if (a > PI + HALF_PI) {
			a = a - TWO_PI;
		} else {
			a = PI - a;
		}
	}
	return SinPoly(a);
}

inline double zxMath::Sin64(float a) { return sin((double)a); }

inline float zxMath::Cos(float a) { return cosf(a); }

inline float zxMath::Cos16(float a) {
	float d;
	a = ReduceTwoPi(a);
	// The same folding as Sin16, but mirroring around pi/2 flips the cosine, so those branches set
	// d to -1. For a = 4 the polynomial sees -0.858, gives 0.654, and the result is -0.654.
	if (a < PI) {
		if (a > HALF_PI) {
			a = PI - a;
			d = -1.0f;
		} else {
			d = 1.0f;
		}
	} else {
		if (a > PI + HALF_PI) {
			a = a - TWO_PI;
			d = 1.0f;
		} else {
			a = PI - a;
			d = -1.0f;
		}
	}
	return d * CosPoly(a);
}

inline double zxMath::Cos64(float a) { return cos((double)a); }

inline void zxMath::SinCos(float a, float &s, float &c) { sincosf(a, &s, &c); }

inline void zxMath::SinCos16(float a, float &s, float &c) {
	float d;
	a = ReduceTwoPi(a);
	if (a < PI) {
		if (a > HALF_PI) {
			a = PI - a;
			d = -1.0f;
		} else {
			d = 1.0f;
		}
	} else {
		if (a > PI + HALF_PI) {
			a = a - TWO_PI;
			d = 1.0f;
		} else {
			a = PI - a;
			d = -1.0f;
		}
	}
	// One folded angle serves both results; only the cosine needs the sign d.
	s = SinPoly(a);
	c = d * CosPoly(a);
}

inline void zxMath::SinCos64(float a, double &s, double &c) { sincos((double)a, &s, &c); }

inline float zxMath::Tan(float a) { return tanf(a); }

inline float zxMath::Tan16(float a) {
	bool reciprocal;
	// The tangent repeats every pi, so the range here is half that of the sine.
	if (a < 0.0f || a >= PI) {
		a -= floorf(a / PI) * PI;
	}
	if (a < HALF_PI) {
		// The polynomial is kept within pi/4 of zero, and steeper angles use tan(a) = 1 / tan(pi/2
		// - a). For a = 2 it evaluates -0.4292, gets -0.4577 and returns -2.185. At exactly
		// HALF_PI the folded angle is 0 and the reciprocal is infinity.
		if (a > ONEFOURTH_PI) {
			a = HALF_PI - a;
			reciprocal = true;
		} else {
			reciprocal = false;
		}
	} else {
		if (a > HALF_PI + ONEFOURTH_PI) {
			a = a - PI;
			reciprocal = false;
		} else {
			a = HALF_PI - a;
			reciprocal = true;
		}
	}
	const float s = a * a;
	const float t = a * ((((((0.0095168091f * s + 0.0029005250f) * s + 0.0245650893f) * s + 0.0533740603f) * s +
						   0.1333923995f) * s + 0.3333314036f) * s + 1.0f);
	return reciprocal ? 1.0f / t : t;
}

inline double zxMath::Tan64(float a) { return tan((double)a); }

inline float zxMath::ASin(float a) {
	// Rounding can push a computed sine or cosine slightly past 1, where asinf would return NaN;
	// the clamp returns the end value instead. The other arc sine and arc cosine forms do the
	// same.
	if (a <= -1.0f) {
		return -HALF_PI;
	}
	if (a >= 1.0f) {
		return HALF_PI;
	}
	return asinf(a);
}

inline float zxMath::ASin16(float a) {
	if (a <= -1.0f) {
		return -HALF_PI;
	}
	if (a >= 1.0f) {
		return HALF_PI;
	}
	// The polynomial covers [0, 1] only, so a negative input uses the odd symmetry of the arc
	// sine: for -0.5, 1.0472 - 1.5708 = -0.5236.
	if (a < 0.0f) {
		return ACosPoly01(-a) - HALF_PI;
	}
	return HALF_PI - ACosPoly01(a);
}

inline double zxMath::ASin64(float a) {
	if (a <= -1.0f) {
		return -HALF_PI;
	}
	if (a >= 1.0f) {
		return HALF_PI;
	}
	return asin((double)a);
}

inline float zxMath::ACos(float a) {
	if (a <= -1.0f) {
		return PI;
	}
	if (a >= 1.0f) {
		return 0.0f;
	}
	return acosf(a);
}

inline float zxMath::ACos16(float a) {
	if (a <= -1.0f) {
		return PI;
	}
	if (a >= 1.0f) {
		return 0.0f;
	}
	// Mirrors into [0, 1] through acos(a) = pi - acos(-a): -0.5 gives 3.1416 - 1.0472 = 2.0944.
	if (a < 0.0f) {
		return PI - ACosPoly01(-a);
	}
	return ACosPoly01(a);
}

inline double zxMath::ACos64(float a) {
	if (a <= -1.0f) {
		return PI;
	}
	if (a >= 1.0f) {
		return 0.0;
	}
	return acos((double)a);
}

inline float zxMath::ATan(float a) { return atanf(a); }

inline float zxMath::ATan16(float a) {
	// Beyond 1 the reciprocal keeps the polynomial in range: for a = 2, atan(0.5) = 0.4636 and
	// 1.5708 - 0.4636 = 1.1071. Testing the sign bit of b, not b < 0, also handles negative
	// infinity, whose reciprocal is -0.
	if (fabsf(a) > 1.0f) {
		const float b = 1.0f / a;
		float r = -(b * ATanPoly(b * b));
		if (FloatBits(b) & 0x80000000u) {
			r -= HALF_PI;
		} else {
			r += HALF_PI;
		}
		return r;
	}
	return a * ATanPoly(a * a);
}

inline double zxMath::ATan64(float a) { return atan((double)a); }

inline float zxMath::ATan(float y, float x) { return atan2f(y, x); }

inline float zxMath::ATan16(float y, float x) {
	// Dividing by the larger magnitude keeps the ratio within [-1, 1], where ATanPoly holds.
	if (fabsf(y) > fabsf(x)) {
		const float a = x / y;
		float r = -(a * ATanPoly(a * a));
		if (FloatBits(a) & 0x80000000u) {
			r -= HALF_PI;
		} else {
			r += HALF_PI;
		}
		return r;
	}
	const float a = y / x;
	return a * ATanPoly(a * a);
}

inline double zxMath::ATan64(float y, float x) { return atan2((double)y, (double)x); }

inline float zxMath::Pow(float x, float y) { return powf(x, y); }
// Needs a positive x. For zero, Log16 returns the lowest finite float, so Pow16(0, 2) passes
// negative infinity to Exp16 and gets 0.
inline float zxMath::Pow16(float x, float y) { return Exp16(y * Log16(x)); }
inline double zxMath::Pow64(float x, float y) { return pow((double)x, (double)y); }

inline float zxMath::Exp(float f) { return expf(f); }

// e^f as 2^i * 2^r with r in [0, 1); the polynomial is the series of 2^r, good to ~1e-6.
inline float zxMath::Exp16(float f) {
	const float x = f * 1.44269504f;
	// Both limits keep the exponent field built below within 1 to 254, the range of normal floats.
	// Overflow returns the largest finite float instead of infinity, and results below 2^-126
	// become 0.
	if (x >= 128.0f) {
		return BitsFloat(0x7F7FFFFFu);
	}
	if (x < -126.0f) {
		return 0.0f;
	}
	// For f = 1, x is 1.4427, so i = 1 and r = 0.4427 * ln 2 = 0.3069; the series gives 1.3591,
	// and doubling it gives 2.7183. floorf, unlike a cast, keeps r non-negative when x is
	// negative.
	const float fi = floorf(x);
	const float r = (x - fi) * 0.69314718f;
	const float p = ((((((1.0f / 5040.0f * r + 1.0f / 720.0f) * r + 1.0f / 120.0f) * r + 1.0f / 24.0f) * r +
					   1.0f / 6.0f) * r + 0.5f) * r + 1.0f) * r + 1.0f;
	const int i = (int)fi;
	return p * BitsFloat((uint32_t)(i + EXP_BIAS) << EXP_POS);
}

inline double zxMath::Exp64(float f) { return exp((double)f); }

inline float zxMath::Log(float f) { return logf(f); }

// ln f from the exponent and the mantissa m in [sqrt(1/2), sqrt(2)): ln m = 2 atanh(z).
inline float zxMath::Log16(float f) {
	// Written as a negated test so that NaN is caught together with zero and negative input.
	if (!(f > 0.0f)) {
		return -BitsFloat(0x7F7FFFFFu);
	}
	uint32_t bits = FloatBits(f);
	int e = (int)((bits >> EXP_POS) & 0xFF) - EXP_BIAS;
	bits = (bits & 0x7FFFFFu) | 0x3F800000u;
	float m = BitsFloat(bits);
	// Centring m around 1 keeps |z| below about 0.172, so few terms are enough. For f = 6, m = 1.5
	// and e = 2 become 0.75 and 3, giving -0.2877 + 2.0794 = 1.7918.
	if (m > SQRT_TWO) {
		m *= 0.5f;
		e++;
	}
	const float z = (m - 1.0f) / (m + 1.0f);
	const float z2 = z * z;
	const float s = 2.0f * z * ((((1.0f / 9.0f * z2 + 1.0f / 7.0f) * z2 + 1.0f / 5.0f) * z2 + 1.0f / 3.0f) * z2 + 1.0f);
	return s + (float)e * 0.69314718f;
}

inline double zxMath::Log64(float f) { return log((double)f); }

// Any y of 0 or less returns 1. The caller must keep the product within int range.
inline int zxMath::IPow(int x, int y) {
	int r = 1;
	for (; y > 0; y--) {
		r *= x;
	}
	return r;
}

// Reads the exponent field, so the sign is ignored and the result is rounded down: 10 gives 3, and
// BitsForInteger(10) gives 4. Pass a non-zero value; zero has an empty exponent field and gives
// -127.
inline int zxMath::ILog2(float f) { return (int)((FloatBits(f) >> EXP_POS) & 0xFF) - EXP_BIAS; }
inline int zxMath::ILog2(int i) { return ILog2((float)i); }
inline int zxMath::BitsForFloat(float f) { return ILog2(f) + 1; }
inline int zxMath::BitsForInteger(int i) { return ILog2((float)i) + 1; }
inline int zxMath::MaskForFloatSign(float f) { return (FloatBits(f) & 0x80000000u) ? -1 : 0; }
inline int zxMath::MaskForIntegerSign(int i) { return i < 0 ? -1 : 0; }

inline int zxMath::FloorPowerOfTwo(int x) {
	uint32_t v = (uint32_t)x;
	// The shifts copy the top set bit into every lower position, and the final subtraction leaves
	// that bit alone: 100 becomes 127, then 127 - 63 = 64. Zero stays 0.
	v |= v >> 1;
	v |= v >> 2;
	v |= v >> 4;
	v |= v >> 8;
	v |= v >> 16;
	return (int)(v - (v >> 1));
}

inline int zxMath::CeilPowerOfTwo(int x) {
	// Subtracting 1 first lets an exact power of two map to itself: 64 gives 64, while 65 gives
	// 128. Zero wraps around and returns 0.
	uint32_t v = (uint32_t)x - 1;
	v |= v >> 1;
	v |= v >> 2;
	v |= v >> 4;
	v |= v >> 8;
	v |= v >> 16;
	return (int)(v + 1);
}

// x & (x - 1) clears the lowest set bit, leaving 0 when there was only one. Testing x > 0 first
// rejects zero and keeps x - 1 from overflowing on the smallest int.
inline bool zxMath::IsPowerOfTwo(int x) { return x > 0 && (x & (x - 1)) == 0; }

inline int zxMath::BitCount(int x) {
	uint32_t v = (uint32_t)x;
	// Sums bits in pairs, then nibbles, then bytes; the multiplication adds the four byte counts
	// into the top byte.
	v = v - ((v >> 1) & 0x55555555u);
	v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
	v = (v + (v >> 4)) & 0x0F0F0F0Fu;
	return (int)((v * 0x01010101u) >> 24);
}

inline int zxMath::BitReverse(int x) {
	uint32_t v = (uint32_t)x;
	// Swaps neighbouring bits, then pairs, nibbles, bytes and halves, so bit 0 ends at bit 31.
	v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
	v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
	v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
	v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
	v = (v >> 16) | (v << 16);
	return (int)v;
}

// Negating as unsigned avoids signed overflow; the smallest int, which has no positive
// counterpart, comes back unchanged.
inline int zxMath::Abs(int x) { return x < 0 ? (int)(0u - (uint32_t)x) : x; }
inline float zxMath::Fabs(float f) { return fabsf(f); }
inline float zxMath::Floor(float f) { return floorf(f); }
inline float zxMath::Ceil(float f) { return ceilf(f); }
// Halves round upward, not to even: 2.5 gives 3 and -2.5 gives -2.
inline float zxMath::Rint(float f) { return floorf(f + 0.5f); }
// Truncates toward zero, so -1.7 gives -1. The value must fit in an int.
inline int zxMath::Ftoi(float f) { return (int)f; }
inline int zxMath::FtoiFast(float f) { return (int)f; }
inline long zxMath::Ftol(float f) { return (long)f; }
inline long zxMath::FtolFast(float f) { return (long)f; }

inline signed char zxMath::ClampChar(int i) {
	if (i < -128) {
		return -128;
	}
	if (i > 127) {
		return 127;
	}
	return (signed char)i;
}

inline short zxMath::ClampShort(int i) {
	if (i < -32768) {
		return -32768;
	}
	if (i > 32767) {
		return 32767;
	}
	return (short)i;
}

inline int zxMath::ClampInt(int min, int max, int value) {
	if (value < min) {
		return min;
	}
	if (value > max) {
		return max;
	}
	return value;
}

// NaN fails both comparisons and is returned unchanged.
inline float zxMath::ClampFloat(float min, float max, float value) {
	if (value < min) {
		return min;
	}
	if (value > max) {
		return max;
	}
	return value;
}

inline float zxMath::AngleNormalize360(float angle) {
	if (angle >= 360.0f || angle < 0.0f) {
		// floorf makes negative angles wrap upward: -90 gives 270. A tiny negative angle can round
		// to 360 itself, which AngleNormalize180 then turns into 0.
		angle -= floorf(angle / 360.0f) * 360.0f;
	}
	return angle;
}

inline float zxMath::AngleNormalize180(float angle) {
	angle = AngleNormalize360(angle);
	// The range is open at -180: both 180 and -180 give 180, while 190 gives -170.
	if (angle > 180.0f) {
		angle -= 360.0f;
	}
	return angle;
}

// The signed shortest turn from angle2 to angle1: 10 and 350 differ by -340, which wraps to 20.
inline float zxMath::AngleDelta(float angle1, float angle2) { return AngleNormalize180(angle1 - angle2); }

inline int zxMath::FloatHash(const float *array, const int numFloats) {
	uint32_t hash = 0;
	for (int i = 0; i < numFloats; i++) {
		hash ^= FloatBits(array[i]);
	}
	return (int)hash;
}

#endif
