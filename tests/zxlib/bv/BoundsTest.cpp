// Axis-aligned bounds: clearing and growth, corner order, plane classification, the
// touching cases of the segment and ray tests, transforms and swept motion.

#include <gtest/gtest.h>

#include <vector>

#include "zxlib/bv/Bounds.h"
#include "zxlib/bv/Sphere.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/Rotation.h"

namespace {

// Checks zxBounds by building small boxes, calling one operation and comparing the resulting
// corners, flags or scales with values worked out by hand. Equality is exact wherever the
// arithmetic can be, and a tolerance appears only where rounding enters. The tests share nothing
// but the constant unit box, so they can run in any order. Rotation sweeps below a half turn have
// no simple hand-written answer, so they are compared with a brute-force sampling of the same
// motion, while larger turns are checked against a cube computed from a radius.
#define EXPECT_VEC3_EQ(a, b) EXPECT_TRUE((a).Compare(b)) << (a).x << " " << (a).y << " " << (a).z
// The macro ends in an open stream, so a caller can append its own label with <<. Only the first
// argument is printed, so the computed value belongs there and the expected one second.
#define EXPECT_VEC3_NEAR(a, b, eps) EXPECT_TRUE((a).Compare((b), (eps))) << (a).x << " " << (a).y << " " << (a).z

// Spans 0 to 1 on each axis, so its centre is (0.5, 0.5, 0.5) and not the zero point. It is const
// because the tests share it; a test that wants to grow a box copies it first.
const zxBounds unitBox(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f));

TEST(zxBounds, ZeroConstantAndClearedState) {
	EXPECT_VEC3_EQ(bounds_zero[0], vec3_origin);
	EXPECT_VEC3_EQ(bounds_zero[1], vec3_origin);

	zxBounds b;
	b.Clear();
	EXPECT_TRUE(b.IsCleared());
	// The cleared box is inside out: with the minimum at 1e30 and the maximum at -1e30, an
	// ordinary first point lies beyond both and replaces both. Its volume must still read 0, not a
	// huge product of negative sides.
	EXPECT_VEC3_EQ(b[0], zxVec3(1e30f, 1e30f, 1e30f));
	EXPECT_VEC3_EQ(b[1], zxVec3(-1e30f, -1e30f, -1e30f));
	EXPECT_EQ(b.GetVolume(), 0.0f);

	// the first point becomes both corners
	const zxVec3 p(3.0f, -2.0f, 7.5f);
	// The return value tells whether the box grew, which is why adding the same point again below
	// gives false.
	EXPECT_TRUE(b.AddPoint(p));
	EXPECT_VEC3_EQ(b[0], p);
	EXPECT_VEC3_EQ(b[1], p);
	EXPECT_FALSE(b.IsCleared());
	EXPECT_EQ(b.GetVolume(), 0.0f);
	EXPECT_FALSE(b.AddPoint(p));

	EXPECT_TRUE(b.AddPoint(zxVec3(4.0f, 0.0f, 8.5f)));
	EXPECT_EQ(b.GetVolume(), 1.0f * 2.0f * 1.0f);
	EXPECT_EQ(b.GetMaxExtent(), 2.0f);

	// IsCleared looks at x only
	zxBounds inverted(zxVec3(0.0f, 5.0f, 5.0f), zxVec3(1.0f, 0.0f, 0.0f));
	// Here x is ordered and y and z are inverted. The raw side product would be 1 * -5 * -5 = 25,
	// so the volume cannot rely on the sign of the product to spot inverted bounds.
	EXPECT_FALSE(inverted.IsCleared());
	EXPECT_EQ(inverted.GetVolume(), 0.0f);
}

TEST(zxBounds, ToPointsFollowsTheCornerNumbering) {
	const zxBounds b(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 2.0f, 3.0f));
	zxVec3 points[8];
	b.ToPoints(points);
	// The order walks round the low z face and then the high z face, so it is not plain binary
	// counting: corner 2 is (1, 2, 0) and corner 3 is (0, 2, 0). The unequal sides 1, 2 and 3 make
	// a swapped axis show up.
	const zxVec3 expected[8] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 2, 0 }, { 0, 2, 0 }, { 0, 0, 3 }, { 1, 0, 3 }, { 1, 2, 3 }, { 0, 2, 3 } };
	for (int i = 0; i < 8; i++) {
		EXPECT_VEC3_EQ(points[i], expected[i]) << "corner " << i;
	}
}

TEST(zxBounds, UnionIntersectionAndContainment) {
	zxBounds a = unitBox;
	const zxBounds b(zxVec3(0.5f, -1.0f, 0.25f), zxVec3(2.0f, 0.5f, 0.75f));
	const zxBounds u = a + b;
	EXPECT_VEC3_EQ(u[0], zxVec3(0.0f, -1.0f, 0.0f));
	EXPECT_VEC3_EQ(u[1], zxVec3(2.0f, 1.0f, 1.0f));
	const zxBounds i = a.Intersect(b);
	EXPECT_VEC3_EQ(i[0], zxVec3(0.5f, 0.0f, 0.25f));
	EXPECT_VEC3_EQ(i[1], zxVec3(1.0f, 0.5f, 0.75f));
	// The intersection already lies within a, so adding it moves no side and reports no growth.
	EXPECT_FALSE(a.AddBounds(i));

	// shared faces and points on faces count as inside
	const zxBounds touching(zxVec3(1.0f, 0.0f, 0.0f), zxVec3(2.0f, 1.0f, 1.0f));
	EXPECT_TRUE(unitBox.IntersectsBounds(touching));
	EXPECT_TRUE(touching.IntersectsBounds(unitBox));
	// The overlap test has no tolerance: a gap of 1e-6 already separates the boxes.
	EXPECT_FALSE(unitBox.IntersectsBounds(touching + zxVec3(1e-6f, 0.0f, 0.0f)));
	EXPECT_TRUE(unitBox.ContainsPoint(zxVec3(1.0f, 1.0f, 0.0f)));
	EXPECT_FALSE(unitBox.ContainsPoint(zxVec3(1.0f, 1.0f, -1e-7f)));

	EXPECT_TRUE(unitBox.Expand(1.0f).Compare(zxBounds(zxVec3(-1, -1, -1), zxVec3(2, 2, 2))));
	EXPECT_TRUE(unitBox.Translate(zxVec3(1, 2, 3)).Compare(zxBounds(zxVec3(1, 2, 3), zxVec3(2, 3, 4))));
	EXPECT_TRUE(unitBox.Compare(zxBounds(zxVec3(0, 0, 0), zxVec3(1, 1, 1.0001f)), 0.001f));
	EXPECT_TRUE(unitBox != zxBounds(zxVec3(0, 0, 0), zxVec3(1, 1, 1.0001f)));
}

TEST(zxBounds, RadiiAndProjection) {
	const zxBounds b(zxVec3(-3.0f, -1.0f, 0.0f), zxVec3(1.0f, 2.0f, 12.0f));
	// farthest corner from the zero point: (-3, 2, 12)
	EXPECT_EQ(b.GetRadius(), zxMath::Sqrt(9.0f + 4.0f + 144.0f));
	// Measured from (1, 2, 0), the farther side is 4 away on x, 3 on y and 12 on z, giving
	// sqrt(169) = 13. Each axis picks its farther side independently.
	EXPECT_EQ(b.GetRadius(zxVec3(1.0f, 2.0f, 0.0f)), zxMath::Sqrt(16.0f + 9.0f + 144.0f));

	float min, max;
	// Projecting z from 0 to 12 on a reversed axis swaps the roles of the corners, yet min must
	// still come out as the smaller value.
	b.AxisProjection(zxVec3(0.0f, 0.0f, -1.0f), min, max);
	EXPECT_EQ(min, -12.0f);
	EXPECT_EQ(max, 0.0f);

	const zxSphere s = unitBox.ToSphere();
	EXPECT_VEC3_EQ(s.GetOrigin(), zxVec3(0.5f, 0.5f, 0.5f));
	EXPECT_NEAR(s.GetRadius(), 0.8660254f, 1e-6f);
}

TEST(zxBounds, PlaneSideNeverAnswersOn) {
	// the box lies 1 in front of the plane x = 0: d1 - d2 is exactly 1
	const zxBounds b(zxVec3(1.0f, -1.0f, -1.0f), zxVec3(3.0f, 1.0f, 1.0f));
	const zxPlane px(1.0f, 0.0f, 0.0f, 0.0f);
	// The centre is 2 from the plane and the half-size along the normal is 1, so the nearest point
	// is at 2 - 1 = 1, which must exceed epsilon to count as in front.
	EXPECT_EQ(b.PlaneSide(px, 0.5f), PLANESIDE_FRONT);
	EXPECT_EQ(b.PlaneSide(px, 1.0f), PLANESIDE_CROSS); // at epsilon is not in front
	EXPECT_EQ(b.PlaneSide(-px, 0.5f), PLANESIDE_BACK);
	EXPECT_EQ(b.PlaneSide(-px, 1.0f), PLANESIDE_CROSS);
	EXPECT_EQ(b.PlaneDistance(px), 1.0f);
	EXPECT_EQ(b.PlaneDistance(-px), -1.0f);

	// bounds lying in the plane
	const zxBounds flat(zxVec3(-1.0f, -1.0f, 0.0f), zxVec3(1.0f, 1.0f, 0.0f));
	const zxPlane pz(0.0f, 0.0f, 1.0f, 0.0f);
	// Distance and half-size are both 0, so neither strict comparison succeeds even with epsilon
	// 0, and the answer falls through to cross.
	EXPECT_EQ(flat.PlaneSide(pz, 0.0f), PLANESIDE_CROSS);
	EXPECT_EQ(flat.PlaneDistance(pz), 0.0f);
	EXPECT_EQ(unitBox.PlaneDistance(zxPlane(0.0f, 0.0f, 1.0f, -0.5f)), 0.0f);
}

TEST(zxBounds, LineIntersectionCountsTouching) {
	struct Case {
		zxVec3 start, end;
		bool hit;
		const char *what;
	};
	// The corner cases differ only in the line they follow: x + y = 2 goes through the corner (1,
	// 1), while x + y = 2.01 misses it. The last case is a segment of zero length, which must be
	// handled as a point.
	const Case cases[] = {
		{ { -1.0f, 0.5f, 0.5f }, { 2.0f, 0.5f, 0.5f }, true, "through" },
		{ { 1.0f, 0.5f, 0.5f }, { 2.0f, 0.5f, 0.5f }, true, "ends on a face" },
		{ { 1.0001f, 0.5f, 0.5f }, { 2.0f, 0.5f, 0.5f }, false, "ends short of a face" },
		{ { 2.0f, 0.0f, 1.0f }, { 0.0f, 2.0f, 1.0f }, true, "passes a corner exactly" },
		{ { 2.01f, 0.0f, 1.0f }, { 0.0f, 2.01f, 1.0f }, false, "passes just outside a corner" },
		{ { -1.0f, 1.0f, 0.5f }, { 2.0f, 1.0f, 0.5f }, true, "runs along a face" },
		{ { 0.25f, 0.25f, 0.25f }, { 0.75f, 0.75f, 0.75f }, true, "inside" },
		{ { -1.0f, 2.0f, 0.5f }, { 2.0f, 2.0f, 0.5f }, false, "parallel outside" },
		{ { 0.5f, 0.5f, 3.0f }, { 0.5f, 0.5f, 3.0f }, false, "a point outside" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(unitBox.LineIntersection(c.start, c.end), c.hit) << c.what;
		// Swapping the ends describes the same segment, so the answer may not depend on direction.
		EXPECT_EQ(unitBox.LineIntersection(c.end, c.start), c.hit) << c.what << " reversed";
	}
}

TEST(zxBounds, RayIntersection) {
	struct Case {
		zxVec3 start, dir;
		bool hit;
		float scale;
		const char *what;
	};
	// Scale counts lengths of dir, which need not be normalised: from x = -1 with dir 2, the face
	// at 0 is reached at 0.5. A hit may lie behind the start, as the -1 case shows, so a caller
	// that only wants hits ahead has to check the sign. For the edge cases, x reaches 0 at scale
	// 2, where y is 1, 0.9 or 1.1; only the last is outside.
	const Case cases[] = {
		{ { 0.5f, 0.5f, 0.5f }, { 1.0f, 2.0f, 3.0f }, true, 0.0f, "start inside" },
		{ { 1.0f, 0.5f, 0.5f }, { 1.0f, 0.0f, 0.0f }, true, 0.0f, "start on a face" },
		{ { -1.0f, 0.5f, 0.5f }, { 2.0f, 0.0f, 0.0f }, true, 0.5f, "towards" },
		{ { -1.0f, 0.5f, 0.5f }, { -1.0f, 0.0f, 0.0f }, true, -1.0f, "away: negative scale" },
		{ { -1.0f, 0.5f, 0.5f }, { 0.0f, 0.0f, 0.0f }, false, 0.0f, "zero dir from outside" },
		{ { 0.5f, 0.5f, 0.5f }, { 0.0f, 0.0f, 0.0f }, true, 0.0f, "zero dir from inside" },
		{ { -1.0f, 2.0f, 0.5f }, { 1.0f, 0.0f, 0.0f }, false, 1.0f, "parallel outside the y slab" },
		// the axis reached last wins: x at scale 2, y at scale 1
		{ { -2.0f, -1.0f, 0.5f }, { 1.0f, 1.0f, 0.0f }, true, 2.0f, "grazes an edge" },
		{ { -2.0f, -1.1f, 0.5f }, { 1.0f, 1.0f, 0.0f }, true, 2.0f, "through a face" },
		{ { -2.0f, -0.9f, 0.5f }, { 1.0f, 1.0f, 0.0f }, false, 2.0f, "past an edge" },
	};
	for (const Case &c : cases) {
		// A value no case expects, so the check below also proves that scale is written on a miss.
		float scale = 12345.0f;
		EXPECT_EQ(unitBox.RayIntersection(c.start, c.dir, scale), c.hit) << c.what;
		EXPECT_FLOAT_EQ(scale, c.scale) << c.what;
	}
}

TEST(zxBounds, TransformedBoundsAndAliasing) {
	// a quarter turn about z
	const zxMat3 exact(0, 1, 0, -1, 0, 0, 0, 0, 1);

	zxBounds b(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(2.0f, 1.0f, 1.0f));
	zxBounds t;
	t.FromTransformedBounds(b, zxVec3(10.0f, 0.0f, 0.0f), exact);
	EXPECT_VEC3_EQ(t[0], zxVec3(9.0f, 0.0f, 0.0f));
	EXPECT_VEC3_EQ(t[1], zxVec3(10.0f, 2.0f, 1.0f));

	// rotating in place reads the source before writing it
	b.RotateSelf(exact);
	EXPECT_VEC3_EQ(b[0], zxVec3(-1.0f, 0.0f, 0.0f));
	EXPECT_VEC3_EQ(b[1], zxVec3(0.0f, 2.0f, 1.0f));
	EXPECT_TRUE((unitBox * exact).Compare(zxBounds(zxVec3(-1, 0, 0), zxVec3(0, 1, 1))));
}

TEST(zxBounds, TranslationSweeps) {
	zxBounds b;
	b.FromPointTranslation(zxVec3(1.0f, 2.0f, 3.0f), zxVec3(-1.0f, 0.0f, 2.0f));
	// Only the side a component moves towards is extended: x moves by -1 and lowers the minimum, z
	// moves by 2 and raises the maximum.
	EXPECT_VEC3_EQ(b[0], zxVec3(0.0f, 2.0f, 3.0f));
	EXPECT_VEC3_EQ(b[1], zxVec3(1.0f, 2.0f, 5.0f));

	// values for which the transformed-bounds path rounds differently from a plain move
	const zxBounds src(zxVec3(0.1f, 0.2f, 0.3f), zxVec3(0.7f, 1.1f, 1.9f));
	const zxVec3 origin(0.3f, 0.3f, 0.3f);
	const zxVec3 move(1.0f, -2.0f, 0.5f);
	const zxBounds plain = src + origin;
	zxBounds viaTransform;
	viaTransform.FromTransformedBounds(src, origin, mat3_identity);
	// If both paths gave equal corners, the checks below could not tell which one was taken, so
	// the test stops here in that case.
	ASSERT_NE(viaTransform, plain);

	// -0.0 elements still compare equal to the identity: the plain move is taken
	const zxMat3 negativeZeros(1.0f, -0.0f, -0.0f, -0.0f, 1.0f, -0.0f, -0.0f, -0.0f, 1.0f);
	b.FromBoundsTranslation(src, origin, negativeZeros, move);
	EXPECT_VEC3_EQ(b[0], plain[0] + zxVec3(0.0f, -2.0f, 0.0f));
	EXPECT_VEC3_EQ(b[1], plain[1] + zxVec3(1.0f, 0.0f, 0.5f));

	const zxMat3 rotated = zxAngles(0.0f, 30.0f, 0.0f).ToMat3();
	b.FromBoundsTranslation(src, origin, rotated, move);
	viaTransform.FromTransformedBounds(src, origin, rotated);
	EXPECT_VEC3_EQ(b[0], viaTransform[0] + zxVec3(0.0f, -2.0f, 0.0f));
	EXPECT_VEC3_EQ(b[1], viaTransform[1] + zxVec3(1.0f, 0.0f, 0.5f));
}

// Bounds of densely sampled positions along the turn.
zxBounds SampledRotation(const std::vector<zxVec3> &points, const zxVec3 &origin, const zxVec3 &vec, float angle) {
	zxBounds b;
	b.Clear();
	const int steps = 2000;
	for (int s = 0; s <= steps; s++) {
		const zxRotation r(origin, vec, angle * (float)s / (float)steps);
		for (const zxVec3 &p : points) {
			b.AddPoint(r * p);
		}
	}
	return b;
}

TEST(zxBounds, RotationSweepsMatchTheSampledArc) {
	struct Case {
		zxVec3 point, origin, vec;
		float angle;
	};
	const float s = zxMath::SQRT_1OVER3;
	// The end points alone are not enough: in the first case the point ends with |y| about 0.866
	// but reaches 1 on the way, at 90 degrees. The others add a negative angle, an origin off
	// zero, a slanted unit axis and a short turn.
	const Case cases[] = {
		{ { 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f }, 120.0f },
		{ { 3.0f, 1.0f, 2.0f }, { 1.0f, 1.0f, 1.0f }, { 0.0f, 0.0f, 1.0f }, -150.0f },
		{ { 2.0f, -1.0f, 0.5f }, { 0.5f, 0.0f, -1.0f }, { s, s, s }, 170.0f },
		{ { 0.0f, 4.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, 45.0f },
	};
	for (const Case &c : cases) {
		zxBounds b;
		b.FromPointRotation(c.point, zxRotation(c.origin, c.vec, c.angle));
		const zxBounds expected = SampledRotation({ c.point }, c.origin, c.vec, c.angle);
		EXPECT_TRUE(b.Compare(expected, 1e-3f)) << c.angle << ": " << b[0].ToString() << " " << b[1].ToString()
												<< " vs " << expected[0].ToString() << " " << expected[1].ToString();
	}

	// a box placed with a turn and an origin, swept about another line
	const zxBounds box(zxVec3(-1.0f, -0.5f, 0.0f), zxVec3(1.0f, 0.5f, 2.0f));
	const zxVec3 place(3.0f, 0.0f, 1.0f);
	const zxMat3 axis = zxAngles(0.0f, 30.0f, 0.0f).ToMat3();
	const zxRotation rotation(zxVec3(0.0f, 1.0f, 0.0f), zxVec3(0.0f, 0.0f, 1.0f), 100.0f);
	zxVec3 corners[8];
	box.ToPoints(corners);
	std::vector<zxVec3> placed;
	for (const zxVec3 &corner : corners) {
		// Turn first, then move, the order in which the box itself is placed. Corners suffice as
		// samples because a box's extremes on any axis lie at its corners.
		placed.push_back(corner * axis + place);
	}
	zxBounds swept;
	swept.FromBoundsRotation(box, place, axis, rotation);
	EXPECT_TRUE(swept.Compare(SampledRotation(placed, rotation.GetOrigin(), rotation.GetVec(), 100.0f), 1e-3f));
}

TEST(zxBounds, HalfTurnsAndMoreGiveTheCubeAroundTheRotationOrigin) {
	const zxVec3 origin(1.0f, 2.0f, 3.0f);
	const zxVec3 point(4.0f, 6.0f, 3.0f); // 5 from the origin
	// From 180 degrees on, in either direction, the result is a cube of the point's radius: 1 - 5
	// = -4 up to 1 + 5 = 6 on x. It is deliberately loose, since z also widens although a turn
	// about z leaves it at 3. A turn of 720 degrees is not reduced to 0.
	for (const float angle : { 180.0f, -180.0f, 720.0f }) {
		zxBounds b;
		b.FromPointRotation(point, zxRotation(origin, zxVec3(0.0f, 0.0f, 1.0f), angle));
		EXPECT_VEC3_NEAR(b[0], zxVec3(-4.0f, -3.0f, -2.0f), 1e-5f) << angle;
		EXPECT_VEC3_NEAR(b[1], zxVec3(6.0f, 7.0f, 8.0f), 1e-5f) << angle;
	}

	// half-diagonal sqrt(3) of the unit box plus the 2 its centre lies from the origin
	const zxBounds box(zxVec3(-1.0f, -1.0f, -1.0f), zxVec3(1.0f, 1.0f, 1.0f));
	zxBounds b;
	b.FromBoundsRotation(box, zxVec3(2.0f, 0.0f, 0.0f), mat3_identity,
						 zxRotation(vec3_origin, zxVec3(0.0f, 0.0f, 1.0f), 180.0f));
	// This is an upper bound of about 3.73; the farthest corner, (3, 1, 1), is only about 3.32
	// away.
	const float r = zxMath::Sqrt(3.0f) + 2.0f;
	EXPECT_VEC3_NEAR(b[0], zxVec3(-r, -r, -r), 1e-5f);
	EXPECT_VEC3_NEAR(b[1], zxVec3(r, r, r), 1e-5f);
}

TEST(zxBounds, FromPoints) {
	const zxVec3 points[] = { { 1.0f, -2.0f, 3.0f }, { -1.0f, 5.0f, 0.0f }, { 0.5f, 0.5f, 9.0f } };
	zxBounds b;
	b.FromPoints(points, 3);
	EXPECT_VEC3_EQ(b[0], zxVec3(-1.0f, -2.0f, 0.0f));
	EXPECT_VEC3_EQ(b[1], zxVec3(1.0f, 5.0f, 9.0f));

	// With a count of 0 the null pointer is not read, and the bounds left by the previous call are
	// replaced by the cleared state.
	b.FromPoints(nullptr, 0);
	EXPECT_TRUE(b.IsCleared());
	EXPECT_VEC3_EQ(b[0], zxVec3(1e30f, 1e30f, 1e30f));
	EXPECT_VEC3_EQ(b[1], zxVec3(-1e30f, -1e30f, -1e30f));
}

} // namespace
