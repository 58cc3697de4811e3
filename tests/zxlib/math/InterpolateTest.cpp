// zxExtrapolate and zxInterpolateAccelDecelLinear: the six motion laws at their
// boundaries, clamping, caching, and the three chained phases of the interpolator.

#include <gtest/gtest.h>

#include <cmath>

#include "zxlib/math/Interpolate.h"
#include "zxlib/math/Vector.h"

namespace {

// A value type that counts the arithmetic done with it, to see when a value is cached.
struct Counted {
	float v = 0.0f;
	static int operations;

	Counted() = default;
	Counted(float v) : v(v) {}
	Counted operator+(const Counted &a) const {
		operations++;
		return Counted(v + a.v);
	}
	Counted operator-(const Counted &a) const {
		operations++;
		return Counted(v - a.v);
	}
	Counted operator*(float s) const {
		operations++;
		return Counted(v * s);
	}
};
int Counted::operations = 0;

TEST(Extrapolate, LinearClampsUnlessNoStop) {
	zxExtrapolate<float> e;
	e.Init(0.0f, 1000.0f, 0.0f, 0.0f, 2.0f, EXTRAPOLATION_LINEAR);
	EXPECT_FLOAT_EQ(e.GetCurrentValue(500.0f), 1.0f);
	EXPECT_FLOAT_EQ(e.GetCurrentValue(5000.0f), 2.0f);
	e.Init(0.0f, 1000.0f, 0.0f, 0.0f, 2.0f, (extrapolation_t)(EXTRAPOLATION_LINEAR | EXTRAPOLATION_NOSTOP));
	EXPECT_FLOAT_EQ(e.GetCurrentValue(5000.0f), 10.0f);
}

// Each law at its start, half-way and end, with start 10, base speed 1 and speed 4 per
// second over two seconds: D = 2, s = fraction of the duration.
TEST(Extrapolate, MotionLawsAtTheirBoundaries) {
	const float start = 10.0f, base = 1.0f, speed = 4.0f, D = 2.0f;
	struct Case {
		extrapolation_t type;
		float half, end;
	};
	const float r = zxMath::SQRT_1OVER2;
	const Case cases[] = {
		{ EXTRAPOLATION_NONE, start + 1.0f * base, start + 2.0f * base },
		{ EXTRAPOLATION_LINEAR, start + 1.0f * (base + speed), start + 2.0f * (base + speed) },
		{ EXTRAPOLATION_ACCELLINEAR, start + 0.5f * base + 0.125f * D * speed, start + base + 0.5f * D * speed },
		{ EXTRAPOLATION_DECELLINEAR, start + 0.5f * base + 0.375f * D * speed, start + base + 0.5f * D * speed },
		{ EXTRAPOLATION_ACCELSINE, start + 0.5f * base + (1.0f - cosf(zxMath::HALF_PI * 0.5f)) * D * r * speed,
		  start + base + D * r * speed },
		{ EXTRAPOLATION_DECELSINE, start + 0.5f * base + sinf(zxMath::HALF_PI * 0.5f) * D * r * speed,
		  start + base + D * r * speed },
	};
	for (const Case &k : cases) {
		zxExtrapolate<float> e;
		e.Init(100.0f, 2000.0f, start, base, speed, k.type);
		EXPECT_FLOAT_EQ(e.GetCurrentValue(50.0f), start) << "before the start, type " << k.type;
		EXPECT_FLOAT_EQ(e.GetCurrentValue(100.0f), start) << "type " << k.type;
		EXPECT_NEAR(e.GetCurrentValue(1100.0f), k.half, 1e-5) << "type " << k.type;
		EXPECT_NEAR(e.GetCurrentValue(2100.0f), k.end, 1e-5) << "type " << k.type;
		EXPECT_NEAR(e.GetCurrentValue(9000.0f), k.end, 1e-5) << "clamped, type " << k.type;
	}

	// An unknown law leaves the value as it was.
	zxExtrapolate<float> e;
	e.Init(0.0f, 1000.0f, 3.0f, 1.0f, 1.0f, (extrapolation_t)(EXTRAPOLATION_NONE | EXTRAPOLATION_LINEAR));
	EXPECT_EQ(e.GetCurrentValue(500.0f), 3.0f);
}

TEST(Extrapolate, ZeroDurationGivesTheStartValue) {
	for (extrapolation_t type : { EXTRAPOLATION_ACCELLINEAR, EXTRAPOLATION_DECELLINEAR, EXTRAPOLATION_ACCELSINE,
								  EXTRAPOLATION_DECELSINE }) {
		zxExtrapolate<float> e;
		e.Init(100.0f, 0.0f, 7.0f, 1.0f, 3.0f, type);
		EXPECT_EQ(e.GetCurrentValue(100.0f), 7.0f);
		EXPECT_EQ(e.GetCurrentValue(5000.0f), 7.0f);
	}
}

TEST(Extrapolate, CachesTheLastEvaluation) {
	zxExtrapolate<Counted> e;
	e.Init(0.0f, 1000.0f, Counted(0.0f), Counted(0.0f), Counted(2.0f), EXTRAPOLATION_LINEAR);
	Counted::operations = 0;
	EXPECT_FLOAT_EQ(e.GetCurrentValue(500.0f).v, 1.0f);
	const int first = Counted::operations;
	EXPECT_GT(first, 0);
	EXPECT_FLOAT_EQ(e.GetCurrentValue(500.0f).v, 1.0f);
	EXPECT_EQ(Counted::operations, first) << "same time: the cached value, nothing recomputed";

	// Before the start: the start value, and the cache is left as it was.
	EXPECT_FLOAT_EQ(e.GetCurrentValue(-10.0f).v, 0.0f);
	EXPECT_EQ(Counted::operations, first);
	EXPECT_FLOAT_EQ(e.GetCurrentValue(-10.0f).v, 1.0f) << "the cached value of time 500";
}

TEST(Extrapolate, VectorValues) {
	zxExtrapolate<zxVec4> e;
	e.Init(0.0f, 1000.0f, zxVec4(1, 2, 3, 4), zxVec4(0, 0, 0, 0), zxVec4(2, 4, 6, 8), EXTRAPOLATION_LINEAR);
	const zxVec4 v = e.GetCurrentValue(500.0f);
	EXPECT_TRUE(v.Compare(zxVec4(2, 4, 6, 8), 1e-6f));
}

// Accelerate, cruise, decelerate from 0 to 100 over a second: the phases meet and the
// move ends exactly at the end value.
TEST(InterpolateAccelDecelLinear, PhasesJoinAndEndAtTheEndValue) {
	zxInterpolateAccelDecelLinear<float> in;
	in.Init(1000.0f, 200.0f, 300.0f, 1000.0f, 0.0f, 100.0f);
	EXPECT_EQ(in.GetEndValue(), 100.0f);
	EXPECT_FLOAT_EQ(in.GetCurrentValue(1000.0f), 0.0f);
	EXPECT_FLOAT_EQ(in.GetCurrentValue(500.0f), 0.0f) << "before the start";

	// speed = 100 * 1000 / (500 + 250) per second.
	const float speed = 100.0f * 1000.0f / 750.0f;
	const float accelEnd = speed * 0.2f * 0.5f;
	EXPECT_NEAR(in.GetCurrentValue(1199.999f), accelEnd, 1e-2);
	EXPECT_NEAR(in.GetCurrentValue(1200.0f), accelEnd, 1e-3) << "the linear phase starts where acceleration ends";
	EXPECT_NEAR(in.GetCurrentValue(1450.0f), accelEnd + speed * 0.25f, 1e-3);
	EXPECT_NEAR(in.GetCurrentValue(1699.999f), 100.0f - speed * 0.3f * 0.5f, 1e-2);
	EXPECT_NEAR(in.GetCurrentValue(1700.0f), 100.0f - speed * 0.3f * 0.5f, 1e-3);
	EXPECT_FLOAT_EQ(in.GetCurrentValue(2000.0f), 100.0f);
	EXPECT_FLOAT_EQ(in.GetCurrentValue(9000.0f), 100.0f) << "stays at the end";
	EXPECT_FALSE(in.IsDone(1999.0f));
	EXPECT_TRUE(in.IsDone(2000.0f));

	// Asking for an earlier time goes back to the earlier phase.
	EXPECT_NEAR(in.GetCurrentValue(1100.0f), 0.5f * 0.5f * 0.5f * 0.2f * speed, 1e-3);

	float last = -1.0f;
	for (float t = 1000.0f; t <= 2000.0f; t += 10.0f) {
		const float v = in.GetCurrentValue(t);
		EXPECT_GE(v, last) << "monotonic at " << t;
		last = v;
	}
}

TEST(InterpolateAccelDecelLinear, WithoutAccelerationOrCruiseOnlyDecelerates) {
	zxInterpolateAccelDecelLinear<zxVec4> in;
	in.Init(0.0f, 0.0f, 500.0f, 500.0f, zxVec4(0, 0, 0, 0), zxVec4(10, 20, 30, 40));
	EXPECT_TRUE(in.GetCurrentValue(0.0f).Compare(zxVec4(0, 0, 0, 0), 1e-5f));
	// Half-way through a deceleration, three quarters of the way.
	EXPECT_TRUE(in.GetCurrentValue(250.0f).Compare(zxVec4(7.5f, 15.0f, 22.5f, 30.0f), 1e-4f));
	EXPECT_TRUE(in.GetCurrentValue(500.0f).Compare(zxVec4(10, 20, 30, 40), 1e-4f));
}

TEST(InterpolateAccelDecelLinear, AccelerationAndDecelerationShareAShortDuration) {
	zxInterpolateAccelDecelLinear<float> in;
	in.Init(0.0f, 600.0f, 600.0f, 600.0f, 0.0f, 60.0f); // scaled to 300 + 300
	EXPECT_NEAR(in.GetCurrentValue(300.0f), 30.0f, 1e-3);
	EXPECT_FLOAT_EQ(in.GetCurrentValue(600.0f), 60.0f);
	EXPECT_TRUE(in.IsDone(600.0f));

	zxInterpolateAccelDecelLinear<float> none;
	none.Init(0.0f, 0.0f, 0.0f, 0.0f, 5.0f, 9.0f);
	EXPECT_TRUE(none.IsDone(0.0f));
	EXPECT_EQ(none.GetEndValue(), 9.0f);
}

} // namespace
