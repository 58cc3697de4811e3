// Fixed-size vectors: lengths and normalisation, products, conversions to angles and
// bases, interpolation and the degenerate-normal repairs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "zxlib/math/Angles.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

namespace {

// Copies the representation, so an EXPECT_EQ on the result tells +0 from -0 and fails on a
// one-step rounding difference. Going through memcpy avoids the undefined behaviour of reading a
// float through an integer pointer.
uint32_t Bits(float f) {
	uint32_t u;
	memcpy(&u, &f, sizeof(u));
	return u;
}

// Compare works per component, and an eps of 0.0f demands equal components. The macro names its
// first argument again in the failure message, so pass expressions without side effects.
#define EXPECT_VEC3_NEAR(a, b, eps) EXPECT_TRUE((a).Compare((b), (eps))) << (a).x << " " << (a).y << " " << (a).z

TEST(Vector, LayoutAndConstants) {
	EXPECT_EQ(sizeof(zxVec2), 8u);
	EXPECT_EQ(sizeof(zxVec3), 12u);
	EXPECT_EQ(sizeof(zxVec4), 16u);
	EXPECT_EQ(sizeof(zxVec5), 20u);
	EXPECT_EQ(sizeof(zxVec6), 24u);
	zxVec3 packed[2];
	// The byte distance between neighbours is the array stride: 12 means three floats and no
	// padding.
	EXPECT_EQ(reinterpret_cast<char *>(&packed[1]) - reinterpret_cast<char *>(&packed[0]), 12);

	EXPECT_EQ(vec3_origin, zxVec3(0.0f, 0.0f, 0.0f));
	for (int i = 0; i < 6; i++) {
		// Compared by bit pattern, so the constant may not drift by even one rounding step.
		EXPECT_EQ(Bits(vec6_infinity[i]), 0x7149F2CAu) << i;
		EXPECT_EQ(vec6_origin[i], 0.0f) << i;
	}
	EXPECT_EQ(vec2_origin.GetDimension(), 2);
	EXPECT_EQ(vec5_origin.GetDimension(), 5);
	EXPECT_EQ(vec6_origin.GetDimension(), 6);
}

TEST(Vector, LengthAndNormalize) {
	zxVec3 v(3.0f, 4.0f, 12.0f);
	EXPECT_NEAR(v.Length(), 13.0f, 1e-5f);
	// The fast form is only approximate, so the tolerance is relative: 13 * 0.002 allows an error
	// of 0.026.
	EXPECT_NEAR(v.LengthFast(), 13.0f, 13.0f * 2e-3f);
	EXPECT_EQ(v.LengthSqr(), 169.0f);
	// Normalize returns the length from before the scaling, which is why 13 comes back while v
	// itself ends up with length 1.
	EXPECT_NEAR(v.Normalize(), 13.0f, 1e-5f);
	EXPECT_VEC3_NEAR(v, zxVec3(3.0f / 13.0f, 4.0f / 13.0f, 12.0f / 13.0f), 1e-6f);
	EXPECT_NEAR(v.Length(), 1.0f, 1e-6f);

	// Length goes through the seeded square root, not the correctly rounded one.
	const zxVec3 w(1.0f, 1.0f, 1.0f);
	EXPECT_EQ(Bits(w.Length()), Bits(zxMath::Sqrt(3.0f)));

	// No zero test: the zero vector stays zero and reports length 0.
	zxVec3 zero(0.0f, 0.0f, 0.0f);
	EXPECT_EQ(zero.Normalize(), 0.0f);
	EXPECT_EQ(zero, vec3_origin);
	EXPECT_EQ(vec3_origin.ToNormal(), vec3_origin);

	zxVec2 v2(3.0f, 4.0f);
	EXPECT_NEAR(v2.Normalize(), 5.0f, 1e-5f);
	EXPECT_NEAR(v2.x, 0.6f, 1e-6f);
	zxVec4 v4(1.0f, 1.0f, 1.0f, 1.0f);
	EXPECT_NEAR(v4.Normalize(), 2.0f, 1e-6f);
	EXPECT_NEAR(v4.w, 0.5f, 1e-6f);
	zxVec6 v6(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
	EXPECT_NEAR(v6.Length(), sqrtf(6.0f), 1e-6f);
	EXPECT_NEAR(v6.NormalizeFast(), sqrtf(6.0f), 1e-2f);
	EXPECT_NEAR(v6.Length(), 1.0f, 2e-3f);

	zxVec3 longer(0.0f, 10.0f, 0.0f);
	// Truncate only shortens: length 10 is cut to 2, the following limit of 5 leaves that 2 alone,
	// and a limit of 0 gives exactly the zero vector.
	longer.Truncate(2.0f);
	EXPECT_VEC3_NEAR(longer, zxVec3(0.0f, 2.0f, 0.0f), 1e-6f);
	longer.Truncate(5.0f);
	EXPECT_VEC3_NEAR(longer, zxVec3(0.0f, 2.0f, 0.0f), 1e-6f);
	longer.Truncate(0.0f);
	EXPECT_EQ(longer, vec3_origin);
}

TEST(Vector, ArithmeticAndCompare) {
	const zxVec3 a(1.0f, 2.0f, 3.0f), b(4.0f, -5.0f, 6.0f);
	EXPECT_EQ(a * b, 4.0f - 10.0f + 18.0f);
	EXPECT_EQ(a + b, zxVec3(5.0f, -3.0f, 9.0f));
	EXPECT_EQ(a - b, zxVec3(-3.0f, 7.0f, -3.0f));
	EXPECT_EQ(2.0f * a, a * 2.0f);
	EXPECT_EQ(-a, zxVec3(-1.0f, -2.0f, -3.0f));
	zxVec3 c = b;
	// Division by a vector goes component by component: 4/2, -5/-5 and 6/3.
	c /= zxVec3(2.0f, -5.0f, 3.0f);
	EXPECT_EQ(c, zxVec3(2.0f, 1.0f, 2.0f));

	// The tolerance is inclusive: a difference of exactly 0.5 passes, 0.6 does not. Without an
	// epsilon, as further down, the comparison is exact.
	EXPECT_TRUE(a.Compare(zxVec3(1.5f, 2.0f, 3.0f), 0.5f));
	EXPECT_FALSE(a.Compare(zxVec3(1.6f, 2.0f, 3.0f), 0.5f));
	EXPECT_FALSE(a.Compare(zxVec3(1.0f, 2.0f, 3.0001f)));
	EXPECT_TRUE(a != zxVec3(1.0f, 2.0f, 3.0001f));

	zxVec6 v6(1, 2, 3, 4, 5, 6);
	// The index counts whole triples, not floats: 1 selects components 3 to 5. The result refers
	// to the vector's own storage, so the assignment to SubVec3(0) below changes v6 itself.
	EXPECT_EQ(v6.SubVec3(1), zxVec3(4.0f, 5.0f, 6.0f));
	v6.SubVec3(0) = zxVec3(7.0f, 8.0f, 9.0f);
	EXPECT_EQ(v6[2], 9.0f);
	const float six[6] = { 1, 1, 1, 1, 1, 1 };
	EXPECT_EQ(zxVec6(six) * zxVec6(1, 2, 3, 4, 5, 6), 21.0f);

	zxVec5 v5(a, zxVec2(0.25f, 0.75f));
	EXPECT_EQ(v5.s, 0.25f);
	// Assigning a three-component vector replaces only the position part; s and t keep their old
	// values, so t is still 0.75.
	v5 = b;
	EXPECT_EQ(v5.ToVec3(), b);
	EXPECT_EQ(v5.t, 0.75f);
	zxVec4 v4(1, 2, 3, 4);
	EXPECT_EQ(v4.ToVec3(), a);
	EXPECT_EQ(a.ToVec2(), zxVec2(1.0f, 2.0f));
}

TEST(Vector, CrossProducts) {
	const zxVec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
	EXPECT_EQ(x.Cross(y), z);
	EXPECT_EQ(y.Cross(z), x);
	EXPECT_EQ(z.Cross(x), y);
	EXPECT_EQ(y.Cross(x), -z);
	const zxVec3 a(1.0f, 2.0f, 3.0f), b(-2.0f, 0.5f, 4.0f);
	zxVec3 c;
	// The two-argument form stores the product in c. Here it is (6.5, -10, 4.5), and all the terms
	// are exact in float, so the dot products below can be compared with 0 exactly: 6.5 - 20 +
	// 13.5 and -13 - 5 + 18.
	c.Cross(a, b);
	EXPECT_EQ(c, a.Cross(b));
	EXPECT_EQ(c * a, 0.0f);
	EXPECT_EQ(c * b, 0.0f);
}

TEST(Vector, YawPitchAndAngles) {
	// ToPitch reports 0 to 360 degrees with up as 90, while ToAngles stores the negated value
	// without wrapping it: (1, 0, -1) gives 315 and -315, not 45. Vertical vectors have yaw 0, and
	// the zero vector gives the same angles as straight down.
	const struct {
		zxVec3 v;
		float yaw, pitch;  // ToYaw, ToPitch
		float anglesPitch; // ToAngles pitch
	} cases[] = {
		{ { 1, 0, 0 }, 0, 0, 0 },
		{ { 0, 1, 0 }, 90, 0, 0 },
		{ { 0, -1, 0 }, 270, 0, 0 },
		{ { -1, 0, 0 }, 180, 0, 0 },
		{ { 1, 0, 1 }, 0, 45, -45 },
		{ { 1, 0, -1 }, 0, 315, -315 },
		{ { 0, 0, 1 }, 0, 90, -90 },
		{ { 0, 0, -1 }, 0, 270, -270 },
		{ { 0, 0, 0 }, 0, 270, -270 },
	};
	for (const auto &c : cases) {
		EXPECT_NEAR(c.v.ToYaw(), c.yaw, 1e-4f) << c.v.ToString(2);
		EXPECT_NEAR(c.v.ToPitch(), c.pitch, 1e-4f) << c.v.ToString(2);
		const zxAngles ang = c.v.ToAngles();
		EXPECT_NEAR(ang.pitch, c.anglesPitch, 1e-4f) << c.v.ToString(2);
		EXPECT_NEAR(ang.yaw, c.yaw, 1e-4f) << c.v.ToString(2);
		EXPECT_EQ(ang.roll, 0.0f);
	}
}

TEST(Vector, PolarRoundTrip) {
	const zxVec3 dirs[] = { { 1, 0, 1 }, { 1, 0, -1 }, { -3, 2, 5 }, { 0, 0, 2 }, { 0, 0, -2 }, { 0.5f, -4, 0 } };
	for (const zxVec3 &v : dirs) {
		const zxPolar3 p = v.ToPolar();
		EXPECT_NEAR(p.radius, v.Length(), 1e-6f);
		// theta and phi are in degrees and must equal the yaw and pitch of ToAngles exactly, sign
		// included. For (1, 0, -1) phi is therefore -315, and the way back relies on sine and
		// cosine being periodic.
		EXPECT_EQ(p.theta, v.ToAngles().yaw);
		EXPECT_EQ(p.phi, v.ToAngles().pitch);
		EXPECT_VEC3_NEAR(p.ToVec3(), v, 1e-5f);
		EXPECT_VEC3_NEAR((-p).ToVec3(), -v, 1e-5f);
	}
}

// Each axis owns two bits, the lower for negative and the upper for positive: x uses 1 and 2, y
// uses 4 and 8, z uses 16 and 32. A zero component sets neither, so (-2, 0, 3) gives 1 | 32.
TEST(Vector, DirectionMask) {
	EXPECT_EQ(zxVec3(-2.0f, 0.0f, 3.0f).DirectionMask(), 1 | 32);
	EXPECT_EQ(zxVec3(0.0f, 0.0f, 0.0f).DirectionMask(), 0);
	EXPECT_EQ(zxVec3(1.0f, -1.0f, -0.5f).DirectionMask(), 2 | 4 | 16);
	// A single integer argument is read as a direction mask, not as a component value. With both x
	// bits set, as in 3, the negative one wins.
	EXPECT_EQ(zxVec3(3), zxVec3(-1.0f, 0.0f, 0.0f));
	EXPECT_EQ(zxVec3(2 | 4 | 32), zxVec3(1.0f, -1.0f, 1.0f));
	for (int mask = 0; mask < 64; mask++) {
		// Dropping the positive bit wherever the negative one is set gives the canonical mask.
		int canonical = mask;
		for (int axis = 0; axis < 3; axis++) {
			// For example, mask 63 has both bits set on all three axes and reduces to 1 | 4 | 16 =
			// 21.
			if (mask & (1 << (axis * 2))) {
				canonical &= ~(2 << (axis * 2));
			}
		}
		EXPECT_EQ(zxVec3(mask).DirectionMask(), canonical) << mask;
	}
}

TEST(Vector, BasesAreOrthonormal) {
	const zxVec3 dirs[] = { { 1, 0, 0 }, { 0, 0, 1 }, { 0, 0, -1 }, { 0.6f, 0.8f, 0 }, { 0.3f, -0.4f, 0.866f }, { -1, -1, 1 } };
	for (zxVec3 f : dirs) {
		// The unit-length and dot product checks below assume a unit vector, and (-1, -1, 1) is
		// not one as listed. The loop variable is a copy, so it can be changed in place.
		f.Normalize();
		zxVec3 left, down, up;
		f.NormalVectors(left, down);
		EXPECT_NEAR(left * f, 0.0f, 1e-6f);
		EXPECT_NEAR(down * f, 0.0f, 1e-6f);
		EXPECT_NEAR(left * down, 0.0f, 1e-6f);
		EXPECT_NEAR(left.Length(), 1.0f, 1e-6f);
		EXPECT_VEC3_NEAR(down, left.Cross(f), 0.0f);

		// The third axis is f.Cross(left) here, the opposite operand order from the left.Cross(f)
		// of NormalVectors, so the two bases differ in handedness.
		f.OrthogonalBasis(left, up);
		EXPECT_NEAR(left * f, 0.0f, 1e-6f);
		EXPECT_NEAR(up * f, 0.0f, 1e-6f);
		EXPECT_NEAR(left * up, 0.0f, 1e-6f);
		EXPECT_NEAR(left.Length(), 1.0f, 1e-6f);
		EXPECT_NEAR(up.Length(), 1.0f, 1e-6f);
		EXPECT_VEC3_NEAR(f.Cross(left), up, 1e-6f);
	}
	zxVec3 left, down;
	// Straight up has no horizontal part from which to derive a perpendicular, so the result is a
	// fixed choice, exactly +x.
	zxVec3(0, 0, 1).NormalVectors(left, down);
	EXPECT_EQ(left, zxVec3(1.0f, 0.0f, 0.0f));
}

TEST(Vector, ToMat3) {
	const zxMat3 up = zxVec3(0, 0, 1).ToMat3();
	EXPECT_EQ(up[0], zxVec3(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(up[1], zxVec3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(up[2], zxVec3(0.0f, 1.0f, 0.0f));

	// The first row is the vector as given; both forms build the same rows.
	const zxVec3 dirs[] = { { 2, 0, 0 }, { 0, 0, 1 }, { 0.3f, -0.4f, 0.866f }, { -1, 2, -3 } };
	for (const zxVec3 &v : dirs) {
		const zxMat3 m = v.ToMat3();
		const zxMat3 q = v.qvToMat3();
		// The input is not normalised: (2, 0, 0) stays in row 0 with length 2, and row 2, being
		// its cross product with the unit row 1, also has length 2. The matrix is a pure rotation
		// only for unit input.
		EXPECT_EQ(m[0], v);
		EXPECT_NEAR(m[1].Length(), 1.0f, 1e-6f);
		EXPECT_EQ(m[1].z, 0.0f);
		EXPECT_NEAR(m[1] * v, 0.0f, 1e-6f);
		EXPECT_EQ(m[2], v.Cross(m[1]));
		for (int r = 0; r < 3; r++) {
			EXPECT_VEC3_NEAR(q[r], m[r], 0.0f);
		}
	}
}

TEST(Vector, Projections) {
	const zxVec3 n(0, 0, 1);
	zxVec3 v(1.0f, 2.0f, -3.0f);
	v.ProjectOntoPlane(n);
	EXPECT_EQ(v, zxVec3(1.0f, 2.0f, 0.0f));
	v.Set(1.0f, 0.0f, -2.0f);
	// The extra factor scales the part removed along the normal: -2 * 1.5 = -3 is subtracted from
	// z = -2, leaving 1, so the vector bounces off the plane instead of sliding along it.
	v.ProjectOntoPlane(n, 1.5f);
	EXPECT_EQ(v, zxVec3(1.0f, 0.0f, 1.0f));

	v.Set(3.0f, 4.0f, -5.0f);
	ASSERT_TRUE(v.ProjectAlongPlane(n, 1e-3f));
	EXPECT_NEAR(v.z, 0.0f, 1e-5f);
	// Moved within the plane of itself and the normal: the horizontal direction holds.
	EXPECT_NEAR(v.y / v.x, 4.0f / 3.0f, 1e-5f);
	zxVec3 parallel(0.0f, 0.0f, 2.0f);
	// A vector parallel to the normal has no direction within the plane to move along, so the call
	// returns false and leaves it unchanged.
	EXPECT_FALSE(parallel.ProjectAlongPlane(n, 1e-3f));
	EXPECT_EQ(parallel, zxVec3(0.0f, 0.0f, 2.0f));

	zxVec3 s(0.5f, 0.0f, 7.0f);
	s.ProjectSelfOntoSphere(2.0f);
	// Length() still counts the old z: sqrt(0.25 + 49).
	const float len = zxVec3(0.5f, 0.0f, 7.0f).Length();
	EXPECT_EQ(s.x, 0.5f);
	EXPECT_EQ(s.z, 4.0f / (2.0f * sqrtf(len)));
	zxVec3 inside(0.5f, 0.0f, 0.0f);
	inside.ProjectSelfOntoSphere(2.0f);
	EXPECT_EQ(inside.z, sqrtf(4.0f - 0.5f));
}

TEST(Vector, Lerp) {
	const zxVec3 a(0, 0, 0), b(2, 4, 6);
	zxVec3 r;
	r.Lerp(a, b, 0.5f);
	EXPECT_EQ(r, zxVec3(1.0f, 2.0f, 3.0f));
	// These components are not exact in binary, so computing odd + 1 * (b - odd) could miss b by a
	// rounding step. The exact checks need fractions at or beyond either end to return that end
	// itself.
	const zxVec3 odd(0.1f, 0.2f, 0.3f);
	r.Lerp(odd, b, -1.0f);
	EXPECT_EQ(r, odd);
	r.Lerp(odd, b, 0.0f);
	EXPECT_EQ(r, odd);
	r.Lerp(odd, b, 1.0f);
	EXPECT_EQ(r, b);
	r.Lerp(odd, b, 7.0f);
	EXPECT_EQ(r, b);

	zxVec2 r2;
	r2.Lerp(zxVec2(0, 0), zxVec2(4, 8), 0.25f);
	EXPECT_EQ(r2, zxVec2(1.0f, 2.0f));
	zxVec4 r4;
	r4.Lerp(zxVec4(0, 0, 0, 0), zxVec4(4, 8, 12, 16), 0.75f);
	EXPECT_EQ(r4, zxVec4(3.0f, 6.0f, 9.0f, 12.0f));
	zxVec5 r5;
	r5.Lerp(zxVec5(0, 0, 0, 0, 0), zxVec5(2, 2, 2, 2, 4), 0.5f);
	EXPECT_EQ(r5.s, 1.0f);
	EXPECT_EQ(r5.t, 2.0f);
	EXPECT_EQ(r5.ToVec3(), zxVec3(1.0f, 1.0f, 1.0f));
}

TEST(Vector, SLerp) {
	const zxVec3 x(1, 0, 0), y(0, 1, 0);
	zxVec3 r;
	r.SLerp(x, y, 0.5f);
	EXPECT_VEC3_NEAR(r, zxVec3(zxMath::SQRT_1OVER2, zxMath::SQRT_1OVER2, 0.0f), 1e-6f);
	// A third of the 90 degree arc is 30 degrees, hence PI / 6; a straight-line blend would give a
	// different, shorter vector.
	r.SLerp(x, y, 1.0f / 3.0f);
	EXPECT_VEC3_NEAR(r, zxVec3(cosf(zxMath::PI / 6.0f), sinf(zxMath::PI / 6.0f), 0.0f), 1e-6f);
	r.SLerp(x, y, -0.5f);
	EXPECT_EQ(r, x);
	r.SLerp(x, y, 2.0f);
	EXPECT_EQ(r, y);

	// Equal unit vectors take the linear branch and come back unchanged.
	zxVec3 u(0.3f, -0.4f, 0.866f);
	u.Normalize();
	r.SLerp(u, u, 0.3f);
	EXPECT_VEC3_NEAR(r, u, 1e-7f);

	// A dot product rounded just below -1 must not turn into NaN.
	zxVec3 a(0.6f, 0.8f, 0.0f), b(-0.6f, -0.8f, 0.0f);
	a *= 1.0000001f;
	b *= 1.0000001f;
	// Guards the premise: if the scaling did not push the dot product below -1, where an arc
	// cosine is NaN, the check below would prove nothing. Only finiteness is tested, since
	// opposite vectors have no unique arc between them.
	ASSERT_LT(a * b, -1.0f);
	r.SLerp(a, b, 0.5f);
	EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z));
}

// Two zero components snap the remaining one to 1 or -1 by its sign, and a component already at 1
// or -1 clears the others. The zero vector becomes (0, 0, -1). The return value tells whether
// anything changed, so an exact axis gives false.
TEST(Vector, FixDegenerateNormal) {
	const struct {
		zxVec3 in, out;
		bool changed;
	} cases[] = {
		{ { 0, 0.5f, 0 }, { 0, 1, 0 }, true },
		{ { 0, 0, -3 }, { 0, 0, -1 }, true },
		{ { -0.2f, 0, 0 }, { -1, 0, 0 }, true },
		{ { 1, 0.2f, 0 }, { 1, 0, 0 }, true },
		{ { 0.3f, -1, 0.4f }, { 0, -1, 0 }, true },
		{ { 0, 0, 0 }, { 0, 0, -1 }, true },
		{ { 0, 1, 0 }, { 0, 1, 0 }, false },
		{ { 0.6f, 0.8f, 0 }, { 0.6f, 0.8f, 0 }, false },
	};
	for (const auto &c : cases) {
		zxVec3 v = c.in;
		EXPECT_EQ(v.FixDegenerateNormal(), c.changed) << c.in.ToString(2);
		EXPECT_EQ(v, c.out) << c.in.ToString(2) << " -> " << v.ToString(2);
	}

	// 1e-35 is still a normal float, yet it is flushed as well, so the cut-off lies above the true
	// denormal range. The second call finds nothing left to change and returns false.
	zxVec3 d(1e-35f, 1.0f, -1e-38f);
	EXPECT_TRUE(d.FixDenormals());
	EXPECT_EQ(d, zxVec3(0.0f, 1.0f, 0.0f));
	EXPECT_FALSE(d.FixDenormals());
}

TEST(Vector, ClampAndSnap) {
	zxVec3 v(-5.0f, 0.5f, 9.0f);
	v.Clamp(zxVec3(-1, -1, -1), zxVec3(1, 1, 1));
	EXPECT_EQ(v, zxVec3(-1.0f, 0.5f, 1.0f));
	zxVec3 s(1.5f, -1.5f, 2.4f);
	// Snap rounds to the nearest integer with halves going up, so 1.5 becomes 2 but -1.5 becomes
	// -1. SnapInt below drops the fraction towards zero instead: -1.7 becomes -1.
	s.Snap();
	EXPECT_EQ(s, zxVec3(2.0f, -1.0f, 2.0f));
	zxVec3 t(1.7f, -1.7f, 0.2f);
	t.SnapInt();
	EXPECT_EQ(t, zxVec3(1.0f, -1.0f, 0.0f));
}

TEST(Vector, ToString) {
	// The argument is the largest number of decimals, not a fixed count: trailing zeros and a bare
	// decimal point are dropped, so 0.50 prints as 0.5 and 1.00 as 1.
	EXPECT_STREQ(zxVec3(1.0f, 0.5f, 2.25f).ToString(2), "1 0.5 2.25");
	EXPECT_STREQ(zxVec2(1.0f, 2.0f).ToString(2), "1 2");
	EXPECT_STREQ(zxVec6(1, 2, 3, 4, 5, 6).ToString(0), "1 2 3 4 5 6");
	EXPECT_STREQ(zxVec5(1, 2, 3, 4, 5).ToString(1), "1 2 3 4 5");
	EXPECT_STREQ(zxVec4(1, 2, 3, 4).ToString(1), "1 2 3 4");
}

} // namespace
