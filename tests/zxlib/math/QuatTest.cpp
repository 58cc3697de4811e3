// Quaternions and rotations: matrix round trips (including half turns, where the matrix
// trace is negative), composition, the compressed form, interpolation and the rotation's
// cached matrix.

#include <gtest/gtest.h>

#include "zxlib/math/Angles.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Quat.h"
#include "zxlib/math/Rotation.h"

namespace {

#define EXPECT_VEC3_NEAR(a, b, eps)                                                                          \
	EXPECT_TRUE((a).Compare((b), (eps))) << "got " << (a).x << " " << (a).y << " " << (a).z << ", expected " \
										 << (b).x << " " << (b).y << " " << (b).z

#define EXPECT_QUAT_NEAR(a, b, eps) \
	EXPECT_TRUE((a).Compare((b), (eps))) << "got " << (a).ToString(7) << ", expected " << (b).ToString(7)

#define EXPECT_MAT3_NEAR(a, b, eps) \
	EXPECT_TRUE((a).Compare((b), (eps))) << "got " << (a).ToString(6) << ", expected " << (b).ToString(6)

// A quaternion and its negation are the same turn.
bool SameTurn(const zxQuat &a, const zxQuat &b, float epsilon) { return a.Compare(b, epsilon) || a.Compare(-b, epsilon); }

const zxQuat identity(0.0f, 0.0f, 0.0f, 1.0f);

TEST(Quat, MatrixBasics) {
	EXPECT_TRUE(identity.ToMat3() == mat3_identity);
	EXPECT_EQ(mat3_identity.ToQuat(), identity);

	// a half turn about z has trace -1 and goes through the largest-diagonal branch
	const zxMat3 halfTurnZ(-1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
	EXPECT_EQ(halfTurnZ.ToQuat(), zxQuat(0.0f, 0.0f, 1.0f, 0.0f));
	EXPECT_TRUE(zxQuat(0.0f, 0.0f, 1.0f, 0.0f).ToMat3() == halfTurnZ);
}

// Orientations from all branches of the matrix-to-quaternion conversion: positive trace,
// and half or nearly half turns about each axis and about oblique axes.
TEST(Quat, MatrixRoundTrip) {
	const zxRotation turns[] = {
		zxRotation(vec3_origin, zxVec3(0.0f, 0.0f, 1.0f), 30.0f),
		zxRotation(vec3_origin, zxVec3(1.0f, 0.0f, 0.0f), 180.0f),
		zxRotation(vec3_origin, zxVec3(0.0f, 1.0f, 0.0f), 180.0f),
		zxRotation(vec3_origin, zxVec3(0.0f, 0.0f, 1.0f), 180.0f),
		zxRotation(vec3_origin, zxVec3(0.0f, 0.6f, 0.8f), 179.9f),
		zxRotation(vec3_origin, zxVec3(0.48f, 0.6f, 0.64f), 180.0f),
		zxRotation(vec3_origin, zxVec3(-0.8f, 0.0f, 0.6f), -175.0f),
		zxRotation(vec3_origin, zxVec3(0.0f, 0.0f, 1.0f), 0.01f),
	};
	for (const zxRotation &r : turns) {
		const zxQuat q = r.ToQuat();
		const zxMat3 m = q.ToMat3();
		EXPECT_TRUE(SameTurn(m.ToQuat(), q, 1e-5f)) << q.ToString(6) << " -> " << m.ToQuat().ToString(6);
		EXPECT_MAT3_NEAR(m.ToQuat().ToMat3(), m, 1e-5f);
		EXPECT_MAT3_NEAR(r.ToMat3(), m, 0.0f);
	}
}

TEST(Quat, ProductComposesLikeMatrices) {
	const zxQuat a = zxAngles(10.0f, 70.0f, -20.0f).ToQuat();
	const zxQuat b = zxAngles(-35.0f, 5.0f, 60.0f).ToQuat();
	EXPECT_MAT3_NEAR((a * b).ToMat3(), a.ToMat3() * b.ToMat3(), 1e-5f);

	const zxVec3 v(1.0f, -2.0f, 0.5f);
	EXPECT_VEC3_NEAR(a * v, v * a.ToMat3(), 1e-5f);
	EXPECT_VEC3_NEAR(v * a, a * v, 0.0f);
	EXPECT_QUAT_NEAR(a * a.Inverse(), identity, 1e-6f);
}

TEST(Quat, ToRotation) {
	const zxRotation none = identity.ToRotation();
	EXPECT_EQ(none.GetVec(), zxVec3(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(none.GetAngle(), 0.0f);

	const zxRotation r(vec3_origin, zxVec3(0.0f, 0.6f, 0.8f), 120.0f);
	const zxRotation back = r.ToQuat().ToRotation();
	EXPECT_VEC3_NEAR(back.GetVec(), r.GetVec(), 1e-5f);
	EXPECT_NEAR(back.GetAngle(), 120.0f, 1e-3f);

	// the angular velocity of a quaternion is the half angle, not doubled
	const zxQuat quarterZ(0.0f, 0.0f, 0.70710678f, 0.70710678f);
	EXPECT_VEC3_NEAR(quarterZ.ToAngularVelocity(), zxVec3(0.0f, 0.0f, zxMath::ONEFOURTH_PI), 1e-6f);
}

TEST(Quat, Compressed) {
	// the compressed form always implies a non-negative w
	const zxQuat q(0.1f, 0.2f, 0.3f, -0.927f);
	const zxCQuat c = q.ToCQuat();
	EXPECT_EQ(c, zxCQuat(-0.1f, -0.2f, -0.3f));
	const zxQuat back = c.ToQuat();
	EXPECT_NEAR(back.w, 0.927f, 1e-3f);
	EXPECT_TRUE(SameTurn(back, q, 1e-3f));

	// slightly over-long input stays finite
	EXPECT_TRUE(std::isfinite(zxCQuat(0.6f, 0.6f, 0.6f).ToQuat().w));

	// the matrix path gives the same compressed form
	const zxQuat turned = zxAngles(20.0f, 200.0f, 10.0f).ToQuat();
	EXPECT_TRUE(turned.ToMat3().ToCQuat().Compare(turned.ToCQuat(), 1e-5f));
	EXPECT_MAT3_NEAR(turned.ToCQuat().ToMat3(), turned.ToMat3(), 1e-5f);
}

TEST(Quat, Slerp) {
	zxQuat r;
	const zxQuat quarterZ(0.0f, 0.0f, 0.7071068f, 0.7071068f);

	EXPECT_EQ(r.Slerp(identity, quarterZ, 0.0f), identity);
	EXPECT_EQ(r.Slerp(identity, quarterZ, -1.0f), identity);
	EXPECT_EQ(r.Slerp(identity, quarterZ, 1.0f), quarterZ);

	// half way round to the 45 degree turn
	EXPECT_QUAT_NEAR(r.Slerp(identity, quarterZ, 0.5f), zxQuat(0.0f, 0.0f, 0.3826834f, 0.9238795f), 1e-6f);

	// the negated target is the same turn: the shorter arc is taken, giving the same result
	zxQuat viaNegated;
	viaNegated.Slerp(identity, -quarterZ, 0.5f);
	EXPECT_QUAT_NEAR(viaNegated, r, 1e-6f);

	// opposite signs of the same orientation: flipped, then nearly equal, so linear
	EXPECT_EQ(r.Slerp(identity, zxQuat(0.0f, 0.0f, 0.0f, -1.0f), 0.5f), identity);

	// nearly equal orientations interpolate linearly instead of dividing by a tiny sine
	const zxQuat close(0.0f, 0.0f, 0.0001f, 1.0f);
	r.Slerp(identity, close, 0.25f);
	EXPECT_QUAT_NEAR(r, zxQuat(0.0f, 0.0f, 0.000025f, 1.0f), 1e-9f);
}

TEST(Rotation, MatrixCache) {
	zxRotation r(vec3_origin, zxVec3(0.0f, 0.0f, -1.0f), 90.0f);
	// turning about -z by 90 degrees is a yaw of 90
	EXPECT_MAT3_NEAR(r.ToMat3(), zxAngles(0.0f, 90.0f, 0.0f).ToMat3(), 1e-6f);

	// every setter that changes the turn drops the cached matrix
	r.SetAngle(180.0f);
	EXPECT_MAT3_NEAR(r.ToMat3(), zxAngles(0.0f, 180.0f, 0.0f).ToMat3(), 1e-6f);
	r.SetVec(0.0f, 0.0f, 1.0f);
	EXPECT_MAT3_NEAR(r.ToMat3(), zxAngles(0.0f, -180.0f, 0.0f).ToMat3(), 1e-6f);
	r.Scale(0.5f);
	EXPECT_MAT3_NEAR(r.ToMat3(), zxAngles(0.0f, -90.0f, 0.0f).ToMat3(), 1e-6f);
	r *= -1.0f;
	EXPECT_MAT3_NEAR(r.ToMat3(), zxAngles(0.0f, 90.0f, 0.0f).ToMat3(), 1e-6f);
	r.Set(vec3_origin, zxVec3(-1.0f, 0.0f, 0.0f), 30.0f);
	EXPECT_MAT3_NEAR(r.ToMat3(), zxAngles(0.0f, 0.0f, 30.0f).ToMat3(), 1e-6f);
	EXPECT_TRUE(r.ToAngles().Compare(zxAngles(0.0f, 0.0f, 30.0f), 1e-4f));

	// a rotation made from a matrix carries that exact matrix
	const zxMat3 m = zxAngles(12.0f, 34.0f, 56.0f).ToMat3();
	const zxRotation fromMatrix = m.ToRotation();
	EXPECT_TRUE(fromMatrix.ToMat3() == m);
	EXPECT_EQ(fromMatrix.GetOrigin(), vec3_origin);

	const zxRotation none = mat3_identity.ToRotation();
	EXPECT_EQ(none.GetVec(), zxVec3(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(none.GetAngle(), 0.0f);
	EXPECT_TRUE(none.ToMat3() == mat3_identity);
}

TEST(Rotation, MatrixToRotationRoundTrip) {
	struct Case {
		zxVec3 vec;
		float angle;
	};
	const Case cases[] = {
		{ zxVec3(0.0f, 0.0f, 1.0f), 45.0f },
		{ zxVec3(0.0f, 0.6f, 0.8f), 179.9f },
		{ zxVec3(1.0f, 0.0f, 0.0f), 180.0f },
		{ zxVec3(0.48f, 0.6f, 0.64f), 100.0f },
	};
	for (const Case &c : cases) {
		const zxMat3 m = zxRotation(vec3_origin, c.vec, c.angle).ToMat3();
		const zxRotation back = m.ToRotation();
		EXPECT_VEC3_NEAR(back.GetVec(), c.vec, 1e-4f);
		EXPECT_NEAR(back.GetAngle(), c.angle, 1e-2f);
		// a freshly built rotation of the recovered axis and angle gives the same matrix
		EXPECT_MAT3_NEAR(zxRotation(vec3_origin, back.GetVec(), back.GetAngle()).ToMat3(), m, 1e-5f);
	}
}

TEST(Rotation, RotatePointAboutOrigin) {
	const zxRotation r(zxVec3(1.0f, 1.0f, 0.0f), zxVec3(0.0f, 0.0f, -1.0f), 90.0f);
	zxVec3 p(2.0f, 1.0f, 5.0f);
	r.RotatePoint(p);
	EXPECT_VEC3_NEAR(p, zxVec3(1.0f, 2.0f, 5.0f), 1e-6f);
	EXPECT_VEC3_NEAR(r * zxVec3(2.0f, 1.0f, 5.0f), p, 0.0f);
	EXPECT_VEC3_NEAR(r.ToAngularVelocity(), zxVec3(0.0f, 0.0f, -zxMath::HALF_PI), 1e-6f);
}

TEST(Rotation, Normalize) {
	struct Case {
		float angle;
		float to360;
		float to180;
	};
	const Case cases[] = {
		{ 360.0f, 0.0f, 0.0f },
		{ -90.0f, 270.0f, -90.0f },
		{ 270.0f, 270.0f, -90.0f },
		{ 540.0f, 180.0f, 180.0f },
		{ -720.5f, 359.5f, -0.5f },
	};
	for (const Case &c : cases) {
		zxRotation a(vec3_origin, zxVec3(0.0f, 0.0f, 1.0f), c.angle);
		a.ToMat3();
		a.Normalize360();
		EXPECT_EQ(a.GetAngle(), c.to360) << c.angle;
		// the cached matrix follows the new angle
		EXPECT_MAT3_NEAR(a.ToMat3(), zxRotation(vec3_origin, zxVec3(0.0f, 0.0f, 1.0f), c.to360).ToMat3(), 0.0f);

		zxRotation b(vec3_origin, zxVec3(0.0f, 0.0f, 1.0f), c.angle);
		b.Normalize180();
		EXPECT_EQ(b.GetAngle(), c.to180) << c.angle;
	}
}

} // namespace
