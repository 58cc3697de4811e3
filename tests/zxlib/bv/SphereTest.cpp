// Bounding sphere: plane classification, the strict segment test against the inclusive
// point test, ray parameters (with a zero direction), growth and the fit to points.

#include <gtest/gtest.h>

#include <cmath>

#include "zxlib/bv/Sphere.h"
#include "zxlib/math/Rotation.h"

namespace {

// Compare gets no tolerance here, so the vectors must match exactly. The message prints only the
// actual value, and a is evaluated again to print it when the check fails, so pass an expression
// without side effects.
#define EXPECT_VEC3_EQ(a, b) EXPECT_TRUE((a).Compare(b)) << (a).x << " " << (a).y << " " << (a).z
#define EXPECT_VEC3_NEAR(a, b, eps) EXPECT_TRUE((a).Compare((b), (eps))) << (a).x << " " << (a).y << " " << (a).z

const zxSphere unitSphere(zxVec3(0.0f, 0.0f, 0.0f), 1.0f);

TEST(zxSphere, ZeroConstant) {
	EXPECT_VEC3_EQ(sphere_zero.GetOrigin(), vec3_origin);
	EXPECT_EQ(sphere_zero.GetRadius(), 0.0f);
}

TEST(zxSphere, PlaneSideNeverAnswersOn) {
	const zxSphere s(zxVec3(3.0f, 0.0f, 0.0f), 1.0f);
	const zxPlane px(1.0f, 0.0f, 0.0f, 0.0f);
	// The centre is 3 in front of px. The comparison with radius + epsilon is strict: 3 > 1 + 0 is
	// in front, 3 > 1 + 2 fails and crosses, and for the flipped plane -3 < -(1 + 1.5) is behind.
	EXPECT_EQ(s.PlaneSide(px, 0.0f), PLANESIDE_FRONT);
	EXPECT_EQ(s.PlaneSide(px, 2.0f), PLANESIDE_CROSS); // exactly radius + epsilon away
	EXPECT_EQ(s.PlaneSide(-px, 1.5f), PLANESIDE_BACK);
	// The signed gap between plane and surface: 3 - 1 = 2 in front, -3 + 1 = -2 behind, and 0 once
	// the sphere reaches the plane.
	EXPECT_EQ(s.PlaneDistance(px), 2.0f);
	EXPECT_EQ(s.PlaneDistance(-px), -2.0f);

	// centre on the plane
	EXPECT_EQ(unitSphere.PlaneSide(px, 0.0f), PLANESIDE_CROSS);
	EXPECT_EQ(zxSphere(vec3_origin, 0.0f).PlaneSide(px, 0.0f), PLANESIDE_CROSS);
	EXPECT_EQ(unitSphere.PlaneDistance(px), 0.0f);
}

TEST(zxSphere, SegmentTouchingTheSurfaceDoesNotIntersect) {
	// closest point (0, 1, 0) lies exactly on the surface
	EXPECT_FALSE(unitSphere.LineIntersection(zxVec3(-2.0f, 1.0f, 0.0f), zxVec3(2.0f, 1.0f, 0.0f)));
	EXPECT_TRUE(unitSphere.ContainsPoint(zxVec3(0.0f, 1.0f, 0.0f)));
	EXPECT_TRUE(unitSphere.LineIntersection(zxVec3(-2.0f, 0.999f, 0.0f), zxVec3(2.0f, 0.999f, 0.0f)));

	// closest points at the ends
	EXPECT_FALSE(unitSphere.LineIntersection(zxVec3(2.0f, 0.0f, 0.0f), zxVec3(3.0f, 0.0f, 0.0f)));
	// The closest point is the start itself, at distance exactly 1, which the strict test rejects.
	EXPECT_FALSE(unitSphere.LineIntersection(zxVec3(1.0f, 0.0f, 0.0f), zxVec3(3.0f, 0.0f, 0.0f)));
	EXPECT_TRUE(unitSphere.LineIntersection(zxVec3(0.5f, 0.0f, 0.0f), zxVec3(3.0f, 0.0f, 0.0f)));
	// The same segment reversed: the closest point is now the end, so the clamp is checked at both
	// ends.
	EXPECT_TRUE(unitSphere.LineIntersection(zxVec3(3.0f, 0.0f, 0.0f), zxVec3(0.5f, 0.0f, 0.0f)));
	// The squared distance is 1 + 1e-6, still distinguishable from 1 in a float, so even the
	// inclusive test says no.
	EXPECT_FALSE(unitSphere.ContainsPoint(zxVec3(1.0f, 0.0f, 1e-3f)));
}

TEST(zxSphere, RayIntersection) {
	float s1 = 0.0f, s2 = 0.0f;

	// start inside: one parameter ahead, one behind
	EXPECT_TRUE(unitSphere.RayIntersection(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), s1, s2));
	// s1 is the larger parameter, where the line leaves the sphere, and s2 the smaller, where it
	// enters.
	EXPECT_GT(s1, 0.0f);
	EXPECT_LT(s2, 0.0f);
	EXPECT_FLOAT_EQ(s1, 1.0f);
	EXPECT_FLOAT_EQ(s2, -1.0f);

	// from outside, dir not unit: parameters scale with it
	EXPECT_TRUE(unitSphere.RayIntersection(zxVec3(-3.0f, 0.0f, 0.0f), zxVec3(2.0f, 0.0f, 0.0f), s1, s2));
	// The line leaves at x = 1, and -3 + 2 * 2 = 1; it enters at x = -1, and -3 + 1 * 2 = -1.
	EXPECT_FLOAT_EQ(s1, 2.0f);
	EXPECT_FLOAT_EQ(s2, 1.0f);

	// behind the start: both negative
	EXPECT_TRUE(unitSphere.RayIntersection(zxVec3(3.0f, 0.0f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), s1, s2));
	EXPECT_FLOAT_EQ(s1, -2.0f);
	EXPECT_FLOAT_EQ(s2, -4.0f);

	// tangent
	EXPECT_TRUE(unitSphere.RayIntersection(zxVec3(-2.0f, 1.0f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), s1, s2));
	// Both crossings fall together at (0, 1, 0), so unlike the segment test the ray accepts a mere
	// touch.
	EXPECT_EQ(s1, s2);
	EXPECT_FLOAT_EQ(s1, 2.0f);

	// a miss leaves the parameters alone
	s1 = 7.0f;
	s2 = 8.0f;
	EXPECT_FALSE(unitSphere.RayIntersection(zxVec3(-2.0f, 1.5f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), s1, s2));
	EXPECT_EQ(s1, 7.0f);
	EXPECT_EQ(s2, 8.0f);
}

TEST(zxSphere, ZeroDirectionIntersectsOnlyFromInside) {
	const zxVec3 zero(0.0f, 0.0f, 0.0f);
	float s1 = 7.0f, s2 = 8.0f;
	EXPECT_FALSE(unitSphere.RayIntersection(zxVec3(2.0f, 0.0f, 0.0f), zero, s1, s2));
	EXPECT_EQ(s1, 7.0f);
	EXPECT_EQ(s2, 8.0f);

	// With no direction there is nothing to divide by, so a start inside reports a hit with both
	// parameters 0 instead of the NaN that 0 / 0 would give.
	EXPECT_TRUE(unitSphere.RayIntersection(zxVec3(0.5f, 0.0f, 0.0f), zero, s1, s2));
	EXPECT_EQ(s1, 0.0f);
	EXPECT_EQ(s2, 0.0f);

	EXPECT_TRUE(unitSphere.RayIntersection(zxVec3(0.0f, 1.0f, 0.0f), zero, s1, s2)); // on the surface
	EXPECT_FALSE(std::isnan(s1) || std::isnan(s2));
}

TEST(zxSphere, FromPoints) {
	const zxVec3 single(1.0f, 2.0f, 3.0f);
	zxSphere s;
	s.FromPoints(&single, 1);
	EXPECT_VEC3_EQ(s.GetOrigin(), single);
	EXPECT_EQ(s.GetRadius(), 0.0f);

	// centred on the bounds, radius to the farthest point
	const zxVec3 points[] = { { -1.0f, 0.0f, 0.0f }, { 3.0f, 0.0f, 0.0f }, { 0.0f, 2.0f, 0.0f }, { 0.0f, -2.0f, 0.0f } };
	s.FromPoints(points, 4);
	EXPECT_VEC3_EQ(s.GetOrigin(), zxVec3(1.0f, 0.0f, 0.0f));
	// The bounds run from -1 to 3 in x and -2 to 2 in y. The points on the x axis are 2 from the
	// centre, those at y = 2 and -2 are sqrt(1 + 4) away and decide the radius.
	EXPECT_EQ(s.GetRadius(), zxMath::Sqrt(5.0f));
	for (const zxVec3 &p : points) {
		// The square root is rounded, so the farthest points may land a hair outside; the second
		// condition allows for that.
		EXPECT_TRUE(s.ContainsPoint(p) || (p - s.GetOrigin()).Length() - s.GetRadius() < 1e-6f);
	}

	// No points must reset the sphere, not leave the previous fit in place.
	s.FromPoints(nullptr, 0);
	EXPECT_VEC3_EQ(s.GetOrigin(), vec3_origin);
	EXPECT_EQ(s.GetRadius(), 0.0f);
}

TEST(zxSphere, GrowthKeepsEverythingInside) {
	zxSphere s;
	s.Clear();
	EXPECT_TRUE(s.IsCleared());
	EXPECT_TRUE(s.AddPoint(zxVec3(1.0f, 0.0f, 0.0f)));
	EXPECT_EQ(s.GetRadius(), 0.0f);
	// The new point is 4 from the old one, so the sphere moves to the midpoint and takes half that
	// distance as radius.
	EXPECT_TRUE(s.AddPoint(zxVec3(-3.0f, 0.0f, 0.0f)));
	EXPECT_VEC3_NEAR(s.GetOrigin(), zxVec3(-1.0f, 0.0f, 0.0f), 1e-6f);
	EXPECT_FLOAT_EQ(s.GetRadius(), 2.0f);
	// The result tells whether the sphere had to grow; this point is 1 from the centre, inside
	// radius 2.
	EXPECT_FALSE(s.AddPoint(zxVec3(-1.0f, 1.0f, 0.0f)));

	zxSphere t(zxVec3(4.0f, 0.0f, 0.0f), 1.0f);
	// In x the spheres cover -3 to 1 and 3 to 5; together that is -3 to 5, hence centre 1 and
	// radius 4.
	EXPECT_TRUE(s.AddSphere(t));
	EXPECT_VEC3_NEAR(s.GetOrigin(), zxVec3(1.0f, 0.0f, 0.0f), 1e-6f);
	EXPECT_FLOAT_EQ(s.GetRadius(), 4.0f);
	EXPECT_FALSE(s.AddSphere(zxSphere(zxVec3(1.0f, 1.0f, 0.0f), 2.0f)));
	EXPECT_TRUE(s.IntersectsSphere(zxSphere(zxVec3(7.0f, 0.0f, 0.0f), 2.0f))); // touching

	zxSphere swept;
	swept.FromPointTranslation(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(4.0f, 0.0f, 0.0f));
	EXPECT_VEC3_EQ(swept.GetOrigin(), zxVec3(2.0f, 0.0f, 0.0f));
	EXPECT_FLOAT_EQ(swept.GetRadius(), 2.0f);

	// The result is centred on the rotation origin and covers the whole circle, not just the
	// quarter turn: 3 to the centre plus radius 1 gives 4.
	swept.FromSphereRotation(unitSphere, zxVec3(3.0f, 0.0f, 0.0f),
							 zxRotation(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(0.0f, 0.0f, 1.0f), 90.0f));
	EXPECT_VEC3_EQ(swept.GetOrigin(), vec3_origin);
	EXPECT_FLOAT_EQ(swept.GetRadius(), 4.0f);
}

} // namespace
