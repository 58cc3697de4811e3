// Fixed matrices: determinants and both inverses of every size against a double-precision
// reference, singular inputs left untouched, the partitioned inverse's blind spot, the
// 4x4 form of an orientation, and the inertia helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "zxlib/math/Angles.h"
#include "zxlib/math/Matrix.h"

namespace {

#define EXPECT_MAT3_NEAR(a, b, eps) \
	EXPECT_TRUE((a).Compare((b), (eps))) << "got " << (a).ToString(6) << ", expected " << (b).ToString(6)

// Determinant by Gaussian elimination with partial pivoting, in double.
double ReferenceDeterminant(const float *m, int n) {
	double a[36];
	for (int i = 0; i < n * n; i++) {
		a[i] = m[i];
	}
	double det = 1.0;
	for (int col = 0; col < n; col++) {
		int pivot = col;
		for (int r = col + 1; r < n; r++) {
			if (fabs(a[r * n + col]) > fabs(a[pivot * n + col])) {
				pivot = r;
			}
		}
		if (a[pivot * n + col] == 0.0) {
			return 0.0;
		}
		if (pivot != col) {
			for (int k = 0; k < n; k++) {
				const double t = a[col * n + k];
				a[col * n + k] = a[pivot * n + k];
				a[pivot * n + k] = t;
			}
			det = -det;
		}
		det *= a[col * n + col];
		for (int r = col + 1; r < n; r++) {
			const double f = a[r * n + col] / a[col * n + col];
			for (int k = col; k < n; k++) {
				a[r * n + k] -= f * a[col * n + k];
			}
		}
	}
	return det;
}

// Largest deviation of m * inv from the identity.
float IdentityError(const float *m, const float *inv, int n) {
	float worst = 0.0f;
	for (int i = 0; i < n; i++) {
		for (int j = 0; j < n; j++) {
			double sum = 0.0;
			for (int k = 0; k < n; k++) {
				sum += (double)m[i * n + k] * inv[k * n + j];
			}
			worst = fmaxf(worst, (float)fabs(sum - (i == j ? 1.0 : 0.0)));
		}
	}
	return worst;
}

// A well-conditioned test matrix: a dominant diagonal and varied off-diagonal values.
void FillMatrix(float *m, int n, int seed) {
	for (int i = 0; i < n; i++) {
		for (int j = 0; j < n; j++) {
			const int v = (i * 7 + j * 13 + seed * 5) % 11;
			m[i * n + j] = (float)(v - 5) * 0.25f + (i == j ? (float)(n + 2) : 0.0f);
		}
	}
}

// Runs the same checks on every size through the one interface they share.
template<typename Mat> void CheckInverses(int n) {
	SCOPED_TRACE(n);
	for (int seed = 0; seed < 3; seed++) {
		Mat m;
		FillMatrix(m.ToFloatPtr(), n, seed);
		const double ref = ReferenceDeterminant(m.ToFloatPtr(), n);
		EXPECT_NEAR(m.Determinant(), ref, fabs(ref) * 1e-5);

		Mat inv = m;
		ASSERT_TRUE(inv.InverseSelf());
		EXPECT_LT(IdentityError(m.ToFloatPtr(), inv.ToFloatPtr(), n), 1e-5f);
		EXPECT_TRUE((m * inv).IsIdentity(1e-5f));
		EXPECT_TRUE(m.Inverse().Compare(inv));

		Mat fast = m;
		ASSERT_TRUE(fast.InverseFastSelf());
		EXPECT_LT(IdentityError(m.ToFloatPtr(), fast.ToFloatPtr(), n), 1e-5f);
		EXPECT_TRUE(fast.Compare(inv, 1e-5f));
	}

	// singular: a repeated row of small integers (so that the determinant cancels to
	// exactly 0 in float) and all zeros; the matrix must stay as it was
	Mat singular;
	for (int i = 0; i < n * n; i++) {
		singular.ToFloatPtr()[i] = (float)((i * 7) % 5 - 2);
	}
	memcpy(singular.ToFloatPtr() + n, singular.ToFloatPtr(), n * sizeof(float));
	EXPECT_EQ(singular.Determinant(), 0.0f);
	for (int fastForm = 0; fastForm < 2; fastForm++) {
		Mat copy = singular;
		EXPECT_FALSE(fastForm ? copy.InverseFastSelf() : copy.InverseSelf());
		EXPECT_TRUE(copy.Compare(singular));

		Mat zero;
		zero.Zero();
		EXPECT_FALSE(fastForm ? zero.InverseFastSelf() : zero.InverseSelf());
		EXPECT_TRUE(zero.IsDiagonal(0.0f));
	}

	Mat identity;
	identity.Identity();
	Mat inv = identity;
	EXPECT_TRUE(inv.InverseSelf());
	EXPECT_TRUE(inv.Compare(identity));
	EXPECT_EQ(identity.Determinant(), 1.0f);
	EXPECT_EQ(identity.Trace(), (float)n);
}

TEST(Matrix, InversesOfEverySize) {
	CheckInverses<zxMat2>(2);
	CheckInverses<zxMat3>(3);
	CheckInverses<zxMat4>(4);
	CheckInverses<zxMat5>(5);
	CheckInverses<zxMat6>(6);
}

TEST(Matrix, Mat3InverseThreshold) {
	// only a zero or denormal determinant is singular
	zxMat3 tiny(1e-20f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
	const zxMat3 before = tiny;
	EXPECT_FALSE(tiny.InverseSelf());
	EXPECT_TRUE(tiny == before);

	zxMat3 small(1e-10f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
	EXPECT_TRUE(small.InverseSelf());
	EXPECT_EQ(small[0][0], 1e10f);
	EXPECT_EQ(small[1][1], 1.0f);

	zxMat3 zeroRow(1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 4.0f, 5.0f, 6.0f);
	const zxMat3 zeroRowBefore = zeroRow;
	EXPECT_FALSE(zeroRow.InverseSelf());
	EXPECT_TRUE(zeroRow == zeroRowBefore);

	// a rotation's inverse is its transpose
	const zxMat3 r = zxAngles(10.0f, 20.0f, 30.0f).ToMat3();
	EXPECT_MAT3_NEAR(r.Inverse(), r.Transpose(), 1e-6f);
}

// The partitioned inverse needs an invertible top-left block even when the whole matrix
// is invertible.
TEST(Matrix, FastInverseNeedsInvertibleCorner) {
	zxMat4 swap01(0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
	zxMat4 inv = swap01;
	EXPECT_TRUE(inv.InverseFastSelf());
	EXPECT_TRUE(inv.Compare(swap01));

	const zxMat4 swap02(0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
						1.0f);
	zxMat4 fast = swap02;
	EXPECT_FALSE(fast.InverseFastSelf());
	EXPECT_TRUE(fast.Compare(swap02));
	zxMat4 full = swap02;
	EXPECT_TRUE(full.InverseSelf());
	EXPECT_TRUE(full.Compare(swap02));
	EXPECT_EQ(swap02.Determinant(), -1.0f);

	// the same for the 3x3 corner of the larger sizes: rows 0 and 3 exchanged
	zxMat5 m5 = mat5_identity;
	m5[0][0] = m5[3][3] = 0.0f;
	m5[0][3] = m5[3][0] = 1.0f;
	zxMat5 fast5 = m5;
	EXPECT_FALSE(fast5.InverseFastSelf());
	EXPECT_TRUE(fast5 == m5);
	EXPECT_TRUE(m5.Inverse() == m5);

	zxMat6 m6 = mat6_identity;
	m6[1][1] = m6[4][4] = 0.0f;
	m6[1][4] = m6[4][1] = 1.0f;
	zxMat6 fast6 = m6;
	EXPECT_FALSE(fast6.InverseFastSelf());
	EXPECT_TRUE(fast6 == m6);
	EXPECT_TRUE(m6.Inverse() == m6);
	EXPECT_EQ(m6.Determinant(), -1.0f);
}

TEST(Matrix, Transposes) {
	zxMat4 m4;
	zxMat5 m5;
	zxMat6 m6;
	FillMatrix(m4.ToFloatPtr(), 4, 2);
	FillMatrix(m5.ToFloatPtr(), 5, 2);
	FillMatrix(m6.ToFloatPtr(), 6, 2);
	const zxMat4 t4 = m4.Transpose();
	const zxMat5 t5 = m5.Transpose();
	const zxMat6 t6 = m6.Transpose();
	for (int i = 0; i < 6; i++) {
		for (int j = 0; j < 6; j++) {
			if (i < 4 && j < 4) {
				EXPECT_EQ(t4[i][j], m4[j][i]);
			}
			if (i < 5 && j < 5) {
				EXPECT_EQ(t5[i][j], m5[j][i]);
			}
			EXPECT_EQ(t6[i][j], m6[j][i]);
		}
	}
	zxMat6 twice = m6;
	twice.TransposeSelf().TransposeSelf();
	EXPECT_TRUE(twice == m6);
	EXPECT_TRUE(m5.TransposeSelf() == t5);
}

TEST(Matrix, Mat3Products) {
	const zxMat3 a = zxAngles(10.0f, 40.0f, 0.0f).ToMat3();
	const zxMat3 b = zxAngles(0.0f, -25.0f, 70.0f).ToMat3();
	const zxVec3 v(1.0f, 2.0f, 3.0f);

	// row vectors on either side: v.x * row 0 + v.y * row 1 + v.z * row 2
	const zxMat3 m(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
	EXPECT_EQ(m * v, zxVec3(30.0f, 36.0f, 42.0f));
	EXPECT_EQ(v * m, m * v);
	// v * (a * b) applies a first
	EXPECT_TRUE(((v * a) * b).Compare(v * (a * b), 1e-5f));
	EXPECT_MAT3_NEAR(a.TransposeMultiply(b), a.Transpose() * b, 0.0f);

	// projecting into a frame and back
	zxVec3 local, world;
	a.ProjectVector(v, local);
	a.UnprojectVector(local, world);
	EXPECT_TRUE(world.Compare(v, 1e-5f));
	EXPECT_EQ(local, a.TransposeMultiply(v));

	EXPECT_FALSE(mat3_identity.IsRotated());
	EXPECT_TRUE(a.IsRotated());
	EXPECT_TRUE(m.Transpose().Transpose() == m);
	EXPECT_FALSE(m.IsSymmetric());
	EXPECT_TRUE((m + m.Transpose()).IsSymmetric());

	// orthonormalising keeps the forward direction
	const zxMat3 skewed(2.0f, 0.0f, 0.0f, 0.3f, 1.0f, 0.0f, 0.1f, 0.2f, 3.0f);
	const zxMat3 ortho = skewed.OrthoNormalize();
	EXPECT_TRUE(ortho[0].Compare(zxVec3(1.0f, 0.0f, 0.0f), 1e-6f));
	EXPECT_TRUE((ortho * ortho.Transpose()).IsIdentity(1e-5f));
	EXPECT_NEAR(ortho.Determinant(), 1.0f, 1e-5f);
}

TEST(Matrix, Mat3ToMat4) {
	const zxMat3 m(1.0f, 5.0f, 0.0f, 7.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
	const zxMat4 m4 = m.ToMat4();
	EXPECT_EQ(m4[1][0], 5.0f);
	EXPECT_EQ(m4[0][1], 7.0f);
	EXPECT_TRUE(m4 == zxMat4(m, vec3_origin));

	// the 4x4 with a translation maps a point as the orientation does, then moves it
	const zxMat3 axis = zxAngles(15.0f, 60.0f, -10.0f).ToMat3();
	const zxVec3 t(4.0f, -2.0f, 8.0f);
	const zxVec3 p(1.0f, 2.0f, 3.0f);
	EXPECT_TRUE((zxMat4(axis, t) * p).Compare(p * axis + t, 1e-5f));
	const zxVec4 h = zxMat4(axis, t) * zxVec4(p.x, p.y, p.z, 1.0f);
	EXPECT_TRUE(h.ToVec3().Compare(p * axis + t, 1e-5f));
	EXPECT_EQ(h.w, 1.0f);
	EXPECT_TRUE(zxMat4(axis, t).IsRotated());
	EXPECT_FALSE(zxMat4(mat3_identity, t).IsRotated());
}

TEST(Matrix, Mat6Blocks) {
	const zxMat3 b0(1, 2, 3, 4, 5, 6, 7, 8, 9);
	const zxMat3 b1 = b0 * 10.0f;
	const zxMat3 b2 = b0 * 100.0f;
	const zxMat3 b3 = -b0;
	const zxMat6 m(b0, b1, b2, b3);
	EXPECT_EQ(m[0][3], 10.0f);
	EXPECT_EQ(m[3][0], 100.0f);
	EXPECT_TRUE(m.SubMat3(0) == b0);
	EXPECT_TRUE(m.SubMat3(1) == b1);
	EXPECT_TRUE(m.SubMat3(2) == b2);
	EXPECT_TRUE(m.SubMat3(3) == b3);
}

TEST(Matrix, Inertia) {
	const zxMat3 tensor(2.0f, 0.1f, 0.2f, 0.1f, 3.0f, 0.3f, 0.2f, 0.3f, 4.0f);
	EXPECT_TRUE(tensor.InertiaTranslate(5.0f, zxVec3(1.0f, 2.0f, 3.0f), vec3_origin) == tensor);

	// from the centre of mass at the origin to a point one unit along x
	const zxMat3 moved = tensor.InertiaTranslate(5.0f, vec3_origin, zxVec3(1.0f, 0.0f, 0.0f));
	EXPECT_TRUE(moved == zxMat3(2.0f, 0.1f, 0.2f, 0.1f, -2.0f, 0.3f, 0.2f, 0.3f, -1.0f));
	zxMat3 self = tensor;
	self.InertiaTranslateSelf(5.0f, vec3_origin, zxVec3(1.0f, 0.0f, 0.0f));
	EXPECT_TRUE(self == moved);

	// a quarter yaw exchanges the x and y moments
	const zxMat3 diag(1.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 3.0f);
	const zxMat3 yaw = zxAngles(0.0f, 90.0f, 0.0f).ToMat3();
	EXPECT_MAT3_NEAR(diag.InertiaRotate(yaw), zxMat3(2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 3.0f), 1e-6f);
	zxMat3 rotated = diag;
	EXPECT_TRUE(rotated.InertiaRotateSelf(yaw) == diag.InertiaRotate(yaw));
}

TEST(Matrix, Constants) {
	EXPECT_TRUE(mat2_identity.IsIdentity(0.0f));
	EXPECT_TRUE(mat3_identity.IsIdentity(0.0f));
	EXPECT_TRUE(mat4_identity.IsIdentity(0.0f));
	EXPECT_TRUE(mat5_identity.IsIdentity(0.0f));
	EXPECT_TRUE(mat6_identity.IsIdentity(0.0f));
	const float *zeros[] = { mat2_zero.ToFloatPtr(), mat3_zero.ToFloatPtr(), mat4_zero.ToFloatPtr(),
							 mat5_zero.ToFloatPtr(), mat6_zero.ToFloatPtr() };
	const int counts[] = { 4, 9, 16, 25, 36 };
	for (int s = 0; s < 5; s++) {
		for (int i = 0; i < counts[s]; i++) {
			EXPECT_EQ(zeros[s][i], 0.0f) << s << " " << i;
		}
	}
	EXPECT_EQ(mat5_identity.GetDimension(), 25);
	EXPECT_STREQ(mat2_identity.ToString(2), "1 0 0 1");
}

} // namespace
