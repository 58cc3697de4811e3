// Euler angles: the axis convention of their matrix, normalisation, the special cases of
// ToRotation, and round trips through matrices including looking straight up or down.

#include <gtest/gtest.h>

#include "zxlib/math/Angles.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Quat.h"
#include "zxlib/math/Rotation.h"

namespace {

#define EXPECT_VEC3_NEAR(a, b, eps)                                                                                \
	EXPECT_TRUE((a).Compare((b), (eps))) << "got " << (a).x << " " << (a).y << " " << (a).z << ", expected "       \
										 << (b).x << " " << (b).y << " " << (b).z

#define EXPECT_MAT3_NEAR(a, b, eps)                                                                                \
	EXPECT_TRUE((a).Compare((b), (eps))) << "got " << (a).ToString(6) << ", expected " << (b).ToString(6)

TEST(Angles, MatrixAxes) {
	EXPECT_TRUE(ang_zero.ToMat3() == mat3_identity);

	// positive pitch looks down
	const zxMat3 down = zxAngles(30.0f, 0.0f, 0.0f).ToMat3();
	EXPECT_VEC3_NEAR(down[0], zxVec3(0.8660254f, 0.0f, -0.5f), 1e-6f);

	// positive yaw turns forward from +x towards +y
	const zxAngles turned(0.0f, 90.0f, 0.0f);
	const zxMat3 m = turned.ToMat3();
	EXPECT_VEC3_NEAR(m[0], zxVec3(0.0f, 1.0f, 0.0f), 1e-6f);
	EXPECT_VEC3_NEAR(m[1], zxVec3(-1.0f, 0.0f, 0.0f), 1e-6f);
	zxVec3 forward, right, up;
	turned.ToVectors(&forward, &right, &up);
	EXPECT_VEC3_NEAR(right, zxVec3(1.0f, 0.0f, 0.0f), 1e-6f);
	EXPECT_VEC3_NEAR(up, zxVec3(0.0f, 0.0f, 1.0f), 1e-6f);
}

TEST(Angles, VectorsMatchMatrixRows) {
	const zxAngles angles(-20.0f, 135.0f, 33.0f);
	const zxMat3 m = angles.ToMat3();
	zxVec3 forward, right, up;
	angles.ToVectors(&forward, &right, &up);
	EXPECT_EQ(forward, m[0]);
	EXPECT_EQ(right, -m[1]);
	EXPECT_EQ(up, m[2]);
	EXPECT_EQ(angles.ToForward(), m[0]);

	// null pointers are skipped
	zxVec3 onlyUp(9.0f, 9.0f, 9.0f);
	angles.ToVectors(nullptr, nullptr, &onlyUp);
	EXPECT_EQ(onlyUp, m[2]);

	// ToMat4 is the transpose in the upper left
	const zxMat4 m4 = angles.ToMat4();
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			EXPECT_EQ(m4[i][j], m[j][i]);
		}
		EXPECT_EQ(m4[i][3], 0.0f);
		EXPECT_EQ(m4[3][i], 0.0f);
	}
	EXPECT_EQ(m4[3][3], 1.0f);
}

TEST(Angles, Normalize) {
	zxAngles a(-30.0f, 720.0f, 359.5f);
	a.Normalize360();
	EXPECT_EQ(a, zxAngles(330.0f, 0.0f, 359.5f));

	zxAngles b(190.0f, -190.0f, 180.0f);
	b.Normalize180();
	EXPECT_EQ(b, zxAngles(-170.0f, 170.0f, 180.0f));

	// huge and tiny negative values still land inside [0, 360)
	zxAngles c(1e10f, -1e-6f, -1e10f);
	c.Normalize360();
	for (int i = 0; i < 3; i++) {
		EXPECT_GE(c[i], 0.0f) << i;
		EXPECT_LT(c[i], 360.0f) << i;
	}
}

TEST(Angles, ToRotationSpecialCases) {
	struct Case {
		zxAngles angles;
		zxVec3 vec;
		float angle;
	};
	const Case cases[] = {
		{zxAngles(0.0f, 0.0f, 45.0f), zxVec3(-1.0f, 0.0f, 0.0f), 45.0f},
		{zxAngles(45.0f, 0.0f, 0.0f), zxVec3(0.0f, -1.0f, 0.0f), 45.0f},
		{zxAngles(0.0f, 45.0f, 0.0f), zxVec3(0.0f, 0.0f, -1.0f), 45.0f},
		{zxAngles(0.0f, 0.0f, 0.0f), zxVec3(-1.0f, 0.0f, 0.0f), 0.0f},
		// a whole turn on two axes: no turn at all
		{zxAngles(360.0f, 360.0f, 0.0f), zxVec3(0.0f, 0.0f, 1.0f), 0.0f},
	};
	for (const Case &c : cases) {
		const zxRotation r = c.angles.ToRotation();
		EXPECT_EQ(r.GetVec(), c.vec) << c.angles.ToString(2);
		EXPECT_EQ(r.GetAngle(), c.angle) << c.angles.ToString(2);
		EXPECT_EQ(r.GetOrigin(), vec3_origin);
	}
}

// Every conversion of the same angles must describe the same turn.
TEST(Angles, ConversionsAgree) {
	const zxAngles cases[] = {
		zxAngles(30.0f, 40.0f, 50.0f),	 zxAngles(0.0f, 0.0f, 45.0f),	 zxAngles(45.0f, 0.0f, 0.0f),
		zxAngles(0.0f, -120.0f, 0.0f),	 zxAngles(-80.0f, 170.0f, -60.0f), zxAngles(10.0f, 179.9f, 0.0f),
		zxAngles(89.0f, 10.0f, 20.0f),	 zxAngles(0.0f, 180.0f, 0.0f),
	};
	for (const zxAngles &a : cases) {
		const zxMat3 m = a.ToMat3();
		EXPECT_MAT3_NEAR(a.ToQuat().ToMat3(), m, 1e-5f) << a.ToString(2);
		EXPECT_MAT3_NEAR(a.ToRotation().ToMat3(), m, 1e-5f) << a.ToString(2);
	}
}

TEST(Angles, MatrixRoundTrip) {
	EXPECT_EQ(mat3_identity.ToAngles(), zxAngles(0.0f, 0.0f, 0.0f));

	const zxAngles cases[] = {
		zxAngles(30.0f, 40.0f, 50.0f), zxAngles(-45.0f, -100.0f, 170.0f), zxAngles(89.0f, 0.0f, -30.0f),
		zxAngles(0.0f, 179.9f, 0.0f),
	};
	for (const zxAngles &a : cases) {
		EXPECT_TRUE(a.ToMat3().ToAngles().Compare(a, 1e-3f)) << a.ToString(4) << " -> "
															   << a.ToMat3().ToAngles().ToString(4);
	}
}

// Looking straight up or down, yaw and roll turn about the same axis: the matrix keeps
// only their difference, which ToAngles puts into yaw.
TEST(Angles, GimbalLock) {
	struct Case {
		zxAngles angles;
		zxAngles expected;
	};
	const Case cases[] = {
		{zxAngles(90.0f, 30.0f, 0.0f), zxAngles(90.0f, 30.0f, 0.0f)},
		{zxAngles(90.0f, 50.0f, 20.0f), zxAngles(90.0f, 30.0f, 0.0f)},
		{zxAngles(-90.0f, 60.0f, 0.0f), zxAngles(-90.0f, 60.0f, 0.0f)},
	};
	for (const Case &c : cases) {
		const zxMat3 m = c.angles.ToMat3();
		const zxAngles back = m.ToAngles();
		EXPECT_TRUE(back.Compare(c.expected, 1e-3f)) << c.angles.ToString(2) << " -> " << back.ToString(4);
		EXPECT_EQ(back.roll, 0.0f);
		EXPECT_MAT3_NEAR(back.ToMat3(), m, 1e-5f);
	}

	// a sine rounded just past 1 takes the same branch instead of failing in asin
	const zxMat3 over(0.0f, 0.0f, 1.0000001f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f);
	const zxAngles a = over.ToAngles();
	EXPECT_NEAR(a.pitch, -90.0f, 1e-4f);
	EXPECT_EQ(a.roll, 0.0f);
	EXPECT_NEAR(a.yaw, 0.0f, 1e-4f);
}

TEST(Angles, AngularVelocity) {
	// a quarter roll: the axis is -forward
	const zxVec3 v = zxAngles(0.0f, 0.0f, 90.0f).ToAngularVelocity();
	EXPECT_VEC3_NEAR(v, zxVec3(-zxMath::HALF_PI, 0.0f, 0.0f), 1e-6f);
	EXPECT_VEC3_NEAR(ang_zero.ToAngularVelocity(), vec3_origin, 0.0f);
}

} // namespace
