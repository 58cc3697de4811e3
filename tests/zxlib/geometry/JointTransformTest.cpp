// Joint matrices and joint quaternions: conversion both ways on every branch of the
// quaternion extraction, and the transform algebra of the joint matrix.

#include <gtest/gtest.h>

#include <cmath>

#include "zxlib/geometry/JointTransform.h"
#include "zxlib/math/Angles.h"

namespace {

// Builds (axis * sin(h), cos(h)) with h as half the angle: 90 degrees about z gives roughly (0, 0,
// 0.707, 0.707). The axis is passed by value, so normalizing it leaves the caller's vector alone.
zxQuat AxisAngle(zxVec3 axis, float degrees) {
	axis.Normalize();
	const float h = degrees * zxMath::M_DEG2RAD * 0.5f;
	const float s = sinf(h);
	return zxQuat(axis.x * s, axis.y * s, axis.z * s, cosf(h));
}

// Goes the opposite way to ToJointQuat, which lets a round trip be compared as matrices, where the
// sign of the quaternion plays no part.
zxJointMat FromJointQuat(const zxJointQuat &jq) {
	zxJointMat m;
	m.SetRotation(jq.q.ToMat3());
	m.SetTranslation(jq.t);
	return m;
}

::testing::AssertionResult SameRotation(const zxQuat &a, const zxQuat &b, float eps) {
	const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
	// Flips b when the dot product is negative. For (0, 0, 0, 1) against (0, 0, 0, -1), d and s
	// are both -1 and every difference becomes zero.
	const float s = d < 0.0f ? -1.0f : 1.0f; // q and -q are the same rotation
	if (std::fabs(a.x - s * b.x) > eps || std::fabs(a.y - s * b.y) > eps || std::fabs(a.z - s * b.z) > eps ||
		std::fabs(a.w - s * b.w) > eps) {
		return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
											 << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
	}
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(const zxVec3 &a, const zxVec3 &b, float eps) {
	if (!a.Compare(b, eps)) {
		return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
											 << b.y << ", " << b.z << ")";
	}
	return ::testing::AssertionSuccess();
}

TEST(JointTransform, IdentityRotationWithTranslation) {
	zxJointMat m;
	m.SetRotation(mat3_identity);
	m.SetTranslation(zxVec3(1.0f, 2.0f, 3.0f));
	const zxJointQuat jq = m.ToJointQuat();
	EXPECT_EQ(jq.q.x, 0.0f);
	EXPECT_EQ(jq.q.y, 0.0f);
	EXPECT_EQ(jq.q.z, 0.0f);
	EXPECT_FLOAT_EQ(jq.q.w, 1.0f);
	EXPECT_EQ(jq.t.x, 1.0f);
	EXPECT_EQ(jq.t.y, 2.0f);
	EXPECT_EQ(jq.t.z, 3.0f);
	// The translation is the last entry of each row of four, hence the indices 3, 7 and 11.
	EXPECT_EQ(m.mat[3], 1.0f);
	EXPECT_EQ(m.mat[7], 2.0f);
	EXPECT_EQ(m.mat[11], 3.0f);
}

// Positive trace, and the three largest-diagonal branches (turns near 180 degrees).
TEST(JointTransform, ConvertsBothWaysOnEveryBranch) {
	// The trace is 1 + 2 cos(angle), so it is 1 at 90 degrees and -1 at a half turn. For (1, 0, 0,
	// 0) the diagonal is 1, -1, -1, which makes x the largest; the next two do the same for y and
	// z.
	const zxQuat cases[] = {
		zxQuat(0.0f, 0.0f, 0.0f, 1.0f),
		AxisAngle(zxVec3(0, 0, 1), 90.0f),
		AxisAngle(zxVec3(1, 2, 3), 40.0f),
		AxisAngle(zxVec3(-3, 1, 0.5f), 120.0f),
		zxQuat(1.0f, 0.0f, 0.0f, 0.0f),
		zxQuat(0.0f, 1.0f, 0.0f, 0.0f),
		zxQuat(0.0f, 0.0f, 1.0f, 0.0f),
		AxisAngle(zxVec3(1, 0.2f, -0.1f), 170.0f),
		AxisAngle(zxVec3(0.1f, -1, 0.3f), 175.0f),
		AxisAngle(zxVec3(-0.2f, 0.3f, 1), 179.0f),
	};
	const zxVec3 t(-4.0f, 0.5f, 7.25f);
	for (const zxQuat &q : cases) {
		zxJointQuat jq;
		jq.q = q;
		jq.t = t;
		const zxJointMat m = FromJointQuat(jq);
		const zxJointQuat back = m.ToJointQuat();
		EXPECT_TRUE(SameRotation(back.q, q, 1e-5f));
		EXPECT_TRUE(SameRotation(back.q, q.ToMat3().ToQuat(), 1e-5f)) << "the axis's own quaternion";
		// The translation is only carried over, so no rounding is allowed for.
		EXPECT_TRUE(back.t.Compare(t, 0.0f));
		// And the matrix made from the recovered quaternion is the same matrix.
		EXPECT_TRUE(FromJointQuat(back).Compare(m, 1e-5f));
		EXPECT_TRUE(m.ToMat3().Compare(q.ToMat3(), 0.0f));
		EXPECT_TRUE(m.ToVec3().Compare(t, 0.0f));
	}
}

TEST(JointTransform, TransformAlgebra) {
	zxJointQuat qa, qb;
	qa.q = AxisAngle(zxVec3(1, 2, 3), 50.0f);
	qa.t = zxVec3(1.0f, -2.0f, 0.5f);
	qb.q = AxisAngle(zxVec3(-1, 0, 2), 110.0f);
	qb.t = zxVec3(-3.0f, 4.0f, 2.0f);
	const zxJointMat a = FromJointQuat(qa);
	const zxJointMat b = FromJointQuat(qb);
	const zxVec3 p(0.25f, -1.5f, 2.0f);

	// A joint matrix acts on column vectors: the rotation of its zxMat3, then the move.
	EXPECT_TRUE(Near(a * p, qa.q.ToMat3() * p + qa.t, 1e-5f));
	// The fourth component scales the translation alone; the rotation still acts on the full p.
	const zxVec4 weighted(p.x, p.y, p.z, 0.5f);
	EXPECT_TRUE(Near(a * weighted, qa.q.ToMat3() * p + qa.t * 0.5f, 1e-5f));

	zxJointMat ab = a;
	ab *= b;
	EXPECT_TRUE(Near(ab * p, b * (a * p), 1e-5f)) << "a *= b applies a, then b";
	zxJointMat m;
	// Writes the product to a third matrix and must agree exactly with the in-place form, hence
	// the zero tolerance.
	zxJointMat::Multiply(m, a, b);
	EXPECT_TRUE(m.Compare(ab, 0.0f));

	zxJointMat back = ab;
	back /= b;
	EXPECT_TRUE(back.Compare(a, 1e-5f)) << "a /= b undoes b";

	zxJointMat inv = a;
	// The inverse has to undo the move as well as the rotation to bring p back.
	inv.Invert();
	EXPECT_TRUE(Near(inv * (a * p), p, 1e-5f));

	zxJointMat s;
	// Mul sets s and Mad adds to what is there, so this order is needed. Together they blend a
	// quarter of a with three quarters of b.
	zxJointMat::Mul(s, a, 0.25f);
	zxJointMat::Mad(s, b, 0.75f);
	for (int i = 0; i < 12; i++) {
		EXPECT_FLOAT_EQ(s.mat[i], a.mat[i] * 0.25f + b.mat[i] * 0.75f);
	}
	EXPECT_TRUE(a == a);
	EXPECT_TRUE(a != b);
	EXPECT_EQ(a.ToFloatPtr(), a.mat);
}

} // namespace
