// Planes: construction from points and vectors, the snapping of nearly axial normals,
// axial classification, sides with an epsilon, height-field fitting and intersections.

#include <gtest/gtest.h>

#include "zxlib/math/Angles.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Plane.h"

namespace {

// The arguments are pasted in as text and evaluated again for the failure message, so pass
// expressions without side effects.
#define EXPECT_VEC3_NEAR(a, b, eps)                                                                                \
	EXPECT_TRUE((a).Compare((b), (eps))) << "got " << (a).x << " " << (a).y << " " << (a).z << ", expected "       \
										 << (b).x << " " << (b).y << " " << (b).z

// d_ is the stored fourth component, not a distance along the normal: the plane z = 5 is written
// 0, 0, 1, -5. Compare gets no epsilon here, so use this macro only where the result is expected
// without rounding.
#define EXPECT_PLANE_EQ(p, a_, b_, c_, d_)                                                                         \
	EXPECT_TRUE((p).Compare(zxPlane((a_), (b_), (c_), (d_)))) << "got " << (p).ToString(8)

TEST(Plane, Layout) {
	EXPECT_EQ(sizeof(zxPlane), 16u);
	const zxPlane p(1.0f, 2.0f, 3.0f, 4.0f);
	EXPECT_EQ(p.ToFloatPtr()[3], 4.0f);
	EXPECT_EQ(p.ToVec4(), zxVec4(1.0f, 2.0f, 3.0f, 4.0f));
	EXPECT_EQ(p.Normal(), zxVec3(1.0f, 2.0f, 3.0f));
	// A point lies on the plane when normal * point + d is 0, so the distance along the normal is
	// the negated d. The constructor from a normal and a distance flips the sign the same way,
	// storing 5 as -5.
	EXPECT_EQ(p.Dist(), -4.0f);
	EXPECT_PLANE_EQ(zxPlane(zxVec3(0.0f, 0.0f, 1.0f), 5.0f), 0.0f, 0.0f, 1.0f, -5.0f);
	EXPECT_PLANE_EQ(-p, -1.0f, -2.0f, -3.0f, -4.0f);
	EXPECT_TRUE(plane_origin.Compare(zxPlane(0.0f, 0.0f, 0.0f, 0.0f)));
	EXPECT_STREQ(zxPlane(0.0f, 0.0f, 1.0f, -5.0f).ToString(2), "0 0 1 -5");
}

TEST(Plane, Type) {
	struct Case {
		zxPlane plane;
		int type;
	};
	// The type follows from which components are zero and, for axial normals, from the sign;
	// length plays no part, since (0, 2, 0) is still Y. With two non-zero components the type
	// tells which one is zero: 6 for x, 7 for y, 8 for z. With none zero it is 9.
	const Case cases[] = {
		{zxPlane(1.0f, 0.0f, 0.0f, 3.0f), PLANETYPE_X},	  {zxPlane(0.0f, 2.0f, 0.0f, 3.0f), PLANETYPE_Y},
		{zxPlane(0.0f, 0.0f, 1.0f, 3.0f), PLANETYPE_Z},	  {zxPlane(-1.0f, 0.0f, 0.0f, 3.0f), PLANETYPE_NEGX},
		{zxPlane(0.0f, -1.0f, 0.0f, 3.0f), PLANETYPE_NEGY}, {zxPlane(0.0f, 0.0f, -1.0f, 3.0f), PLANETYPE_NEGZ},
		// the zero normal counts as -z; negative zero counts as zero
		{zxPlane(0.0f, 0.0f, 0.0f, 3.0f), 5},				  {zxPlane(-0.0f, 1.0f, -0.0f, 3.0f), 1},
		{zxPlane(0.0f, 0.6f, 0.8f, 3.0f), 6},				  {zxPlane(0.6f, 0.0f, 0.8f, 3.0f), 7},
		{zxPlane(0.6f, 0.8f, 0.0f, 3.0f), 8},				  {zxPlane(0.48f, 0.6f, 0.64f, 3.0f), 9},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.plane.Type(), c.type) << c.plane.ToString(2);
	}
}

TEST(Plane, FromPoints) {
	zxPlane p;
	ASSERT_TRUE(p.FromPoints(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), zxVec3(0.0f, 1.0f, 0.0f)));
	// The normal has the direction of (third - first) x (second - first), here y cross x, which is
	// -z. Swapping two points flips the plane.
	EXPECT_PLANE_EQ(p, 0.0f, 0.0f, -1.0f, 0.0f);

	// the points appear clockwise seen from the front
	ASSERT_TRUE(p.FromPoints(zxVec3(0.0f, 0.0f, 8.0f), zxVec3(0.0f, 1.0f, 8.0f), zxVec3(1.0f, 0.0f, 8.0f)));
	// d is minus the dot product of the normal with a point of the plane, so z = 8 stores -8.
	EXPECT_PLANE_EQ(p, 0.0f, 0.0f, 1.0f, -8.0f);
	EXPECT_EQ(p.Side(zxVec3(0.0f, 0.0f, 9.0f)), PLANESIDE_FRONT);

	// The plane x/2 + y/2 + z = 1 has no axial normal, so its length shows that the constructor
	// normalises. The point (1, 1, 0) tested below is the midpoint of the last two points.
	const zxPlane tilted(zxVec3(0.0f, 0.0f, 1.0f), zxVec3(2.0f, 0.0f, 0.0f), zxVec3(0.0f, 2.0f, 0.0f));
	EXPECT_NEAR(tilted.Normal().Length(), 1.0f, 1e-6f);
	EXPECT_NEAR(tilted.Distance(zxVec3(1.0f, 1.0f, 0.0f)), 0.0f, 1e-6f);

	// collinear points: no plane; d is kept and the normal is whatever the repair left
	zxPlane fixed(0.0f, 1.0f, 0.0f, 7.0f);
	EXPECT_FALSE(fixed.FromPoints(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f), zxVec3(2.0f, 2.0f, 2.0f)));
	// The cross product of collinear edges is zero, and the repair turns a zero normal into -z, as
	// in the first row of the table in NormalizeAndSnap.
	EXPECT_PLANE_EQ(fixed, 0.0f, 0.0f, -1.0f, 7.0f);
	zxPlane unfixed(0.0f, 1.0f, 0.0f, 7.0f);
	// The last argument switches the repair off, so the zero normal itself is left in the plane.
	EXPECT_FALSE(
		unfixed.FromPoints(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f), zxVec3(2.0f, 2.0f, 2.0f), false));
	EXPECT_PLANE_EQ(unfixed, 0.0f, 0.0f, 0.0f, 7.0f);

	// from two directions and a point
	ASSERT_TRUE(p.FromVecs(zxVec3(1.0f, 0.0f, 0.0f), zxVec3(0.0f, 1.0f, 0.0f), zxVec3(5.0f, 5.0f, 3.0f)));
	// Here the normal is first cross second, x cross y = +z. That is the opposite order to
	// FromPoints, where the edges towards the second and third points along x and y gave -z.
	EXPECT_PLANE_EQ(p, 0.0f, 0.0f, 1.0f, -3.0f);
	EXPECT_FALSE(p.FromVecs(zxVec3(1.0f, 0.0f, 0.0f), zxVec3(2.0f, 0.0f, 0.0f), zxVec3(5.0f, 5.0f, 3.0f)));
}

TEST(Plane, NormalizeAndSnap) {
	zxPlane p(0.0f, 3.0f, 4.0f, 10.0f);
	// The return value is the length before scaling: sqrt(9 + 16) = 5.
	EXPECT_EQ(p.Normalize(), 5.0f);
	EXPECT_VEC3_NEAR(p.Normal(), zxVec3(0.0f, 0.6f, 0.8f), 1e-7f);
	// Only the normal is scaled. A caller that wants to keep the same plane has to divide d by the
	// returned length itself, which would give 2 here.
	EXPECT_EQ(p.d, 10.0f);

	zxPlane zero(0.0f, 0.0f, 0.0f, 1.0f);
	EXPECT_EQ(zero.Normalize(false), 0.0f);
	EXPECT_PLANE_EQ(zero, 0.0f, 0.0f, 0.0f, 1.0f);

	struct Case {
		zxVec3 normal;
		zxVec3 expected;
		bool changed;
	};
	// A zero normal becomes -z, and a normal with a single non-zero component becomes a unit axis
	// of the same sign. Otherwise a component of exactly 1 or -1 clears the other two, however
	// large they are: (0.2, -1, 0.3) becomes -y. The flag tells whether anything was altered.
	const Case cases[] = {
		{zxVec3(0.0f, 0.0f, 0.0f), zxVec3(0.0f, 0.0f, -1.0f), true},
		{zxVec3(0.0f, 0.0f, -3.0f), zxVec3(0.0f, 0.0f, -1.0f), true},
		{zxVec3(0.0f, 0.0f, 1.0f), zxVec3(0.0f, 0.0f, 1.0f), false},
		{zxVec3(0.0f, 0.5f, 0.0f), zxVec3(0.0f, 1.0f, 0.0f), true},
		{zxVec3(-2.0f, 0.0f, 0.0f), zxVec3(-1.0f, 0.0f, 0.0f), true},
		{zxVec3(1.0f, 0.0003f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), true},
		{zxVec3(0.2f, -1.0f, 0.3f), zxVec3(0.0f, -1.0f, 0.0f), true},
		// close to an axis, but no component is exactly 1
		{zxVec3(0.99999994f, 0.0003f, 0.0f), zxVec3(0.99999994f, 0.0003f, 0.0f), false},
	};
	for (const Case &c : cases) {
		zxPlane q(c.normal.x, c.normal.y, c.normal.z, 2.5f);
		EXPECT_EQ(q.FixDegenerateNormal(), c.changed) << c.normal.ToString(8);
		EXPECT_EQ(q.Normal(), c.expected) << c.normal.ToString(8);
		EXPECT_EQ(q.d, 2.5f);
	}
}

TEST(Plane, FixDegeneracies) {
	// an already axial normal: d stays as it is
	zxPlane axial(1.0f, 0.0f, 0.0f, 63.995f);
	EXPECT_FALSE(axial.FixDegeneracies(0.01f));
	// 63.995 is within 0.01 of 64, so it is the unchanged normal that keeps d from being rounded.
	EXPECT_EQ(axial.d, 63.995f);

	// a snapped normal: d within the epsilon of a whole number is rounded
	zxPlane snapped(1.0f, 0.0003f, 0.0f, 63.995f);
	// The distance to 64 is 0.005, inside the epsilon of 0.01.
	EXPECT_TRUE(snapped.FixDegeneracies(0.01f));
	EXPECT_PLANE_EQ(snapped, 1.0f, 0.0f, 0.0f, 64.0f);

	zxPlane far(1.0f, 0.0003f, 0.0f, 63.98f);
	// The result is still true because the normal was snapped, although d is 0.02 away from 64 and
	// stays.
	EXPECT_TRUE(far.FixDegeneracies(0.01f));
	EXPECT_PLANE_EQ(far, 1.0f, 0.0f, 0.0f, 63.98f);

	zxPlane negative(0.0f, 0.0f, -0.5f, -12.004f);
	// The normal doubles in length but d is not scaled with it; -12.004 is just rounded to -12.
	EXPECT_TRUE(negative.FixDegeneracies(0.01f));
	EXPECT_PLANE_EQ(negative, 0.0f, 0.0f, -1.0f, -12.0f);
}

TEST(Plane, SideAndDistance) {
	const zxPlane p(0.0f, 0.0f, 1.0f, -2.0f);
	EXPECT_EQ(p.Distance(zxVec3(5.0f, 5.0f, 3.0f)), 1.0f);
	EXPECT_EQ(p.Distance(zxVec3(5.0f, 5.0f, 0.0f)), -2.0f);

	struct Case {
		float z;
		float epsilon;
		int side;
	};
	// The plane is z = 2, so the distance is z - 2. A distance equal to the epsilon still counts
	// as on the plane: 2.5 with 0.5 is ON. The values are exact in binary, so no rounding blurs
	// that limit.
	const Case cases[] = {
		{3.0f, 0.0f, PLANESIDE_FRONT}, {1.0f, 0.0f, PLANESIDE_BACK},  {2.0f, 0.0f, PLANESIDE_ON},
		{2.25f, 0.5f, PLANESIDE_ON},   {1.75f, 0.5f, PLANESIDE_ON},	  {2.5f, 0.5f, PLANESIDE_ON},
		{2.75f, 0.5f, PLANESIDE_FRONT}, {1.25f, 0.5f, PLANESIDE_BACK},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(p.Side(zxVec3(0.0f, 0.0f, c.z), c.epsilon), c.side) << c.z << " " << c.epsilon;
	}

	// The test is for the segment between the two points, not the endless line. It needs end
	// points on different sides, or one on the plane as in the next check; distances 1 and 2, or
	// -2 and -1, give no hit.
	EXPECT_TRUE(p.LineIntersection(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(0.0f, 0.0f, 4.0f)));
	EXPECT_TRUE(p.LineIntersection(zxVec3(0.0f, 0.0f, 2.0f), zxVec3(0.0f, 0.0f, 4.0f)));
	EXPECT_FALSE(p.LineIntersection(zxVec3(0.0f, 0.0f, 3.0f), zxVec3(0.0f, 0.0f, 4.0f)));
	EXPECT_FALSE(p.LineIntersection(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(9.0f, 0.0f, 1.0f)));
}

TEST(Plane, RayIntersection) {
	const zxPlane p(0.0f, 0.0f, 1.0f, -2.0f);
	float scale = 42.0f;
	// The start is 8 in front of the plane and each unit of scale moves 4 towards it, so the hit
	// is at 8 / 4 = 2.
	ASSERT_TRUE(p.RayIntersection(zxVec3(1.0f, 1.0f, 10.0f), zxVec3(0.0f, 0.0f, -4.0f), scale));
	EXPECT_EQ(scale, 2.0f);
	// parallel: no hit and scale untouched
	scale = 42.0f;
	EXPECT_FALSE(p.RayIntersection(zxVec3(1.0f, 1.0f, 10.0f), zxVec3(1.0f, 0.0f, 0.0f), scale));
	EXPECT_EQ(scale, 42.0f);
}

TEST(Plane, HeightFit) {
	zxPlane p;
	const zxVec3 one[] = {zxVec3(4.0f, 5.0f, 6.0f)};
	// A single point gives the horizontal plane through it; its x and y have no influence.
	ASSERT_TRUE(p.HeightFit(one, 1));
	EXPECT_PLANE_EQ(p, 0.0f, 0.0f, 1.0f, -6.0f);

	// two points: the plane holds the segment and the horizontal perpendicular to it
	const zxVec3 two[] = {zxVec3(0.0f, 0.0f, 0.0f), zxVec3(2.0f, 0.0f, 2.0f)};
	ASSERT_TRUE(p.HeightFit(two, 2));
	// The segment climbs along z = x, so the upward normal is (-1, 0, 1) divided by sqrt(2).
	EXPECT_VEC3_NEAR(p.Normal(), zxVec3(-zxMath::SQRT_1OVER2, 0.0f, zxMath::SQRT_1OVER2), 1e-6f);
	EXPECT_NEAR(p.Distance(two[1]), 0.0f, 1e-6f);
	// This point lies 7 along y from the middle of the segment, and y is the horizontal
	// perpendicular.
	EXPECT_NEAR(p.Distance(zxVec3(1.0f, 7.0f, 1.0f)), 0.0f, 1e-6f);

	// points of z = 0.5 x - 0.25 y + 3, fitted exactly
	zxVec3 pts[6];
	// x runs through -1, 1, 3 in both rows, while the i * 0.5 term slants y along with it. That
	// makes x and y correlated, so the mixed sums of a least-squares fit matter too.
	for (int i = 0; i < 6; i++) {
		const float x = (float)(i % 3) * 2.0f - 1.0f;
		const float y = (float)(i / 3) * 3.0f + (float)i * 0.5f;
		pts[i].Set(x, y, 0.5f * x - 0.25f * y + 3.0f);
	}
	ASSERT_TRUE(p.HeightFit(pts, 6));
	EXPECT_GT(p.c, 0.0f);
	EXPECT_NEAR(p.Normal().Length(), 1.0f, 1e-6f);
	for (int i = 0; i < 6; i++) {
		EXPECT_NEAR(p.Distance(pts[i]), 0.0f, 1e-5f) << i;
	}
	// Moving everything to one side gives -0.5 x + 0.25 y + z - 3 = 0, whose coefficients are the
	// normal before scaling.
	zxVec3 expected(-0.5f, 0.25f, 1.0f);
	expected.Normalize();
	EXPECT_VEC3_NEAR(p.Normal(), expected, 1e-5f);

	// least squares: noise above and below cancels out
	const zxVec3 noisy[] = {zxVec3(0.0f, 0.0f, 1.0f), zxVec3(1.0f, 0.0f, -1.0f), zxVec3(0.0f, 1.0f, -1.0f),
							zxVec3(1.0f, 1.0f, 1.0f)};
	// The heights average 0, and so do those at each x and at each y, so both slopes vanish and z
	// = 0 is the best fit.
	ASSERT_TRUE(p.HeightFit(noisy, 4));
	EXPECT_VEC3_NEAR(p.Normal(), zxVec3(0.0f, 0.0f, 1.0f), 1e-6f);
	EXPECT_NEAR(p.d, 0.0f, 1e-6f);

	// a vertical line, or nothing at all, defines no height field; the plane stays
	const zxPlane before(0.0f, 1.0f, 0.0f, 9.0f);
	const zxVec3 vertical[] = {zxVec3(1.0f, 2.0f, 0.0f), zxVec3(1.0f, 2.0f, 5.0f), zxVec3(1.0f, 2.0f, -3.0f)};
	p = before;
	EXPECT_FALSE(p.HeightFit(vertical, 3));
	EXPECT_TRUE(p == before);
	// The array is the same as before, so the count alone has to make these calls fail.
	EXPECT_FALSE(p.HeightFit(vertical, 0));
	EXPECT_FALSE(p.HeightFit(vertical, -4));
	EXPECT_TRUE(p == before);
}

TEST(Plane, PlaneIntersection) {
	const zxPlane floor(0.0f, 0.0f, 1.0f, 0.0f);
	const zxPlane wall(1.0f, 0.0f, 0.0f, 0.0f);
	// The nines are markers: the outputs must be overwritten on success and, further down, left
	// alone on failure.
	zxVec3 start(9.0f, 9.0f, 9.0f), dir(9.0f, 9.0f, 9.0f);
	ASSERT_TRUE(floor.PlaneIntersection(wall, start, dir));
	// The direction is this normal cross the other one, z cross x = y, so exchanging the planes
	// would reverse it.
	EXPECT_EQ(dir, zxVec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(start, zxVec3(0.0f, 0.0f, 0.0f));

	// z = 2 and x = 3 meet on the line through (3, 0, 2), its point nearest the origin
	ASSERT_TRUE(zxPlane(0.0f, 0.0f, 1.0f, -2.0f).PlaneIntersection(zxPlane(1.0f, 0.0f, 0.0f, -3.0f), start, dir));
	EXPECT_VEC3_NEAR(start, zxVec3(3.0f, 0.0f, 2.0f), 1e-6f);

	// parallel and coincident planes have no single line; outputs stay
	start.Set(9.0f, 9.0f, 9.0f);
	dir = start;
	EXPECT_FALSE(floor.PlaneIntersection(zxPlane(0.0f, 0.0f, 1.0f, -5.0f), start, dir));
	// The negated plane holds the same points with an opposite normal, so the cross product is
	// zero here too.
	EXPECT_FALSE(floor.PlaneIntersection(-floor, start, dir));
	EXPECT_EQ(start, zxVec3(9.0f, 9.0f, 9.0f));
	EXPECT_EQ(dir, zxVec3(9.0f, 9.0f, 9.0f));
}

TEST(Plane, TranslateAndRotate) {
	const zxPlane p(zxVec3(0.0f, 0.6f, 0.8f), 4.0f);
	// With a unit normal, the normal times the distance is the point of the plane nearest the
	// origin.
	const zxVec3 onPlane = p.Normal() * 4.0f;
	ASSERT_NEAR(p.Distance(onPlane), 0.0f, 1e-6f);

	const zxVec3 move(1.0f, 2.0f, 3.0f);
	// The normal stays and d drops by normal * move = 1.2 + 2.4 = 3.6, from -4 to -7.6.
	EXPECT_NEAR(p.Translate(move).Distance(onPlane + move), 0.0f, 1e-5f);
	zxPlane moved = p;
	moved.TranslateSelf(move);
	EXPECT_TRUE(moved == p.Translate(move));

	// points turned about an origin stay on the turned plane
	const zxVec3 origin(2.0f, -1.0f, 5.0f);
	const zxMat3 axis = zxAngles(20.0f, 75.0f, -40.0f).ToMat3();
	const zxPlane turned = p.Rotate(origin, axis);
	// The cross product is perpendicular to the normal, so this second point is also on the plane,
	// 3 away from the first. One point alone would not reveal a wrongly turned normal.
	const zxVec3 other = onPlane + p.Normal().Cross(zxVec3(1.0f, 0.0f, 0.0f)) * 3.0f;
	EXPECT_NEAR(turned.Distance((onPlane - origin) * axis + origin), 0.0f, 1e-5f);
	EXPECT_NEAR(turned.Distance((other - origin) * axis + origin), 0.0f, 1e-5f);
	zxPlane self = p;
	self.RotateSelf(origin, axis);
	EXPECT_TRUE(self.Compare(turned, 1e-6f));

	// multiplying by a matrix turns only the normal
	const zxPlane n = p * axis;
	EXPECT_EQ(n.Normal(), p.Normal() * axis);
	// A turn about the world origin keeps the plane's distance from it, so d needs no change. Any
	// other centre needs Rotate.
	EXPECT_EQ(n.d, p.d);
}

} // namespace
