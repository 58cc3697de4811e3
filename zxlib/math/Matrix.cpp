// Fixed-size matrices: determinants, inverses, transposes, the conversions of zxMat3 and
// the inertia helpers, and the zero and identity constants.
//
// Index:
//   [SECTION] constants
//   [SECTION] determinant and inverse helpers
//   [SECTION] zxMat2
//   [SECTION] zxMat3
//   [SECTION] zxMat4
//   [SECTION] zxMat5
//   [SECTION] zxMat6

#include "zxlib/math/Matrix.h"

#include <cstdint>

#include "zxlib/Str.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/Quat.h"
#include "zxlib/math/Rotation.h"

// [SECTION] constants
// Constant-initialised, so other units' start-up code may read them in any order.

const zxMat2 mat2_zero(0.0f, 0.0f, 0.0f, 0.0f);
const zxMat2 mat2_identity(1.0f, 0.0f, 0.0f, 1.0f);

const zxMat3 mat3_zero(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
const zxMat3 mat3_identity(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);

const zxMat4 mat4_zero(zxVec4(0.0f, 0.0f, 0.0f, 0.0f), zxVec4(0.0f, 0.0f, 0.0f, 0.0f), zxVec4(0.0f, 0.0f, 0.0f, 0.0f),
					   zxVec4(0.0f, 0.0f, 0.0f, 0.0f));
const zxMat4 mat4_identity(zxVec4(1.0f, 0.0f, 0.0f, 0.0f), zxVec4(0.0f, 1.0f, 0.0f, 0.0f),
						   zxVec4(0.0f, 0.0f, 1.0f, 0.0f), zxVec4(0.0f, 0.0f, 0.0f, 1.0f));

const zxMat5 mat5_zero(zxVec5(0.0f, 0.0f, 0.0f, 0.0f, 0.0f), zxVec5(0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
					   zxVec5(0.0f, 0.0f, 0.0f, 0.0f, 0.0f), zxVec5(0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
					   zxVec5(0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
const zxMat5 mat5_identity(zxVec5(1.0f, 0.0f, 0.0f, 0.0f, 0.0f), zxVec5(0.0f, 1.0f, 0.0f, 0.0f, 0.0f),
						   zxVec5(0.0f, 0.0f, 1.0f, 0.0f, 0.0f), zxVec5(0.0f, 0.0f, 0.0f, 1.0f, 0.0f),
						   zxVec5(0.0f, 0.0f, 0.0f, 0.0f, 1.0f));

const zxMat6 mat6_zero(zxVec6(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), zxVec6(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
					   zxVec6(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), zxVec6(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
					   zxVec6(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), zxVec6(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
const zxMat6 mat6_identity(zxVec6(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), zxVec6(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f),
						   zxVec6(0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f), zxVec6(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f),
						   zxVec6(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f), zxVec6(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f));

// [SECTION] determinant and inverse helpers

namespace {

// Sub-determinants of an N x N matrix by Laplace expansion, built from 2x2 minors upwards
// in single precision. Minor (rows, columns) is keyed by two bit masks of equal size and
// computed once. Each minor is expanded along its lowest row, or its highest with
// expandHighest: so the full determinant of a 4x4 comes from the 2x2 minors of rows 0
// and 1, the 3x3 minors with row 2 and the expansion along row 3, and that of a 5x5 or
// 6x6 from the 2x2 minors of the last two rows upwards to the expansion along row 0.
template<int N> class zxMinors {
public:
	static constexpr uint32_t ALL = (1u << N) - 1;

	zxMinors(const float *m, bool expandHighest) : m(m), expandHighest(expandHighest) {
		for (uint32_t i = 0; i <= ALL; i++) {
			known[i] = 0;
		}
	}

	float Get(uint32_t rows, uint32_t columns) {
		if ((rows & (rows - 1)) == 0) {
			return m[Lowest(rows) * N + Lowest(columns)];
		}
		const uint64_t bit = (uint64_t)1 << columns;
		if (known[rows] & bit) {
			return value[rows][columns];
		}
		const int r = expandHighest ? Highest(rows) : Lowest(rows);
		// sign of the expansion row within the minor: (-1)^(its position among the rows)
		const int rowPos = BitCount(rows & ((1u << r) - 1));
		const uint32_t rest = rows & ~(1u << r);
		float sum = 0.0f;
		int index = 0;
		for (int c = 0; c < N; c++) {
			if (!(columns & (1u << c))) {
				continue;
			}
			const float term = m[r * N + c] * Get(rest, columns & ~(1u << c));
			const bool negative = ((rowPos + index) & 1) != 0;
			if (index == 0) {
				sum = negative ? -term : term;
			} else if (negative) {
				sum -= term;
			} else {
				sum += term;
			}
			index++;
		}
		value[rows][columns] = sum;
		known[rows] |= bit;
		return sum;
	}

private:
	const float *m;
	bool expandHighest;
	float value[ALL + 1][ALL + 1];
	uint64_t known[ALL + 1];

	static int Lowest(uint32_t mask) {
		int i = 0;
		while (!(mask & (1u << i))) {
			i++;
		}
		return i;
	}
	static int Highest(uint32_t mask) {
		int i = 31;
		while (!(mask & (1u << i))) {
			i--;
		}
		return i;
	}
	static int BitCount(uint32_t mask) {
		int n = 0;
		for (; mask; mask &= mask - 1) {
			n++;
		}
		return n;
	}
};

template<int N> float DeterminantN(const float *m, bool expandHighest) {
	zxMinors<N> minors(m, expandHighest);
	return minors.Get(zxMinors<N>::ALL, zxMinors<N>::ALL);
}

// Adjugate over the determinant, cofactors in float, each scaled in double.
template<int N> bool InverseN(float *m, bool expandHighest) {
	const uint32_t all = zxMinors<N>::ALL;
	zxMinors<N> minors(m, expandHighest);
	const float det = minors.Get(all, all);
	if (fabs((double)det) < MATRIX_INVERSE_EPSILON) {
		return false;
	}
	const double invDet = 1.0 / det;
	float inv[N * N];
	for (int i = 0; i < N; i++) {
		for (int j = 0; j < N; j++) {
			float cofactor = minors.Get(all & ~(1u << i), all & ~(1u << j));
			if ((i + j) & 1) {
				cofactor = -cofactor;
			}
			inv[j * N + i] = (float)(cofactor * invDet);
		}
	}
	memcpy(m, inv, sizeof(inv));
	return true;
}

// Inverse of a 2x2 or 3x3 block by cofactors and a float reciprocal; false when singular.
template<int K> bool SmallInverseFast(const float *src, float *dst);

template<> bool SmallInverseFast<2>(const float *a, float *dst) {
	const float det = a[0] * a[3] - a[1] * a[2];
	if (fabs((double)det) < MATRIX_INVERSE_EPSILON) {
		return false;
	}
	const float invDet = 1.0f / det;
	dst[0] = a[3] * invDet;
	dst[1] = -a[1] * invDet;
	dst[2] = -a[2] * invDet;
	dst[3] = a[0] * invDet;
	return true;
}

template<> bool SmallInverseFast<3>(const float *a, float *dst) {
	const float c00 = a[4] * a[8] - a[5] * a[7];
	const float c10 = a[5] * a[6] - a[3] * a[8];
	const float c20 = a[3] * a[7] - a[4] * a[6];
	const float det = a[0] * c00 + a[1] * c10 + a[2] * c20;
	if (fabs((double)det) < MATRIX_INVERSE_EPSILON) {
		return false;
	}
	const float invDet = 1.0f / det;
	dst[0] = c00 * invDet;
	dst[1] = (a[2] * a[7] - a[1] * a[8]) * invDet;
	dst[2] = (a[1] * a[5] - a[2] * a[4]) * invDet;
	dst[3] = c10 * invDet;
	dst[4] = (a[0] * a[8] - a[2] * a[6]) * invDet;
	dst[5] = (a[2] * a[3] - a[0] * a[5]) * invDet;
	dst[6] = c20 * invDet;
	dst[7] = (a[1] * a[6] - a[0] * a[7]) * invDet;
	dst[8] = (a[0] * a[4] - a[1] * a[3]) * invDet;
	return true;
}

// dst (rows x cols) = a (rows x inner) * b (inner x cols), all contiguous
void BlockMultiply(float *dst, const float *a, const float *b, int rows, int inner, int cols) {
	for (int i = 0; i < rows; i++) {
		for (int j = 0; j < cols; j++) {
			float sum = a[i * inner] * b[j];
			for (int k = 1; k < inner; k++) {
				sum += a[i * inner + k] * b[k * cols + j];
			}
			dst[i * cols + j] = sum;
		}
	}
}

// Partitioned inverse of an N x N matrix with a K x K top-left block A, all in float:
// fails where A or the Schur complement is singular, even if the whole matrix is not.
// The matrix is written only on success.
template<int N, int K> bool InverseFastN(float *m) {
	constexpr int M = N - K;
	float A[K * K], B[K * M], C[M * K], D[M * M];
	for (int i = 0; i < K; i++) {
		for (int j = 0; j < K; j++) {
			A[i * K + j] = m[i * N + j];
		}
		for (int j = 0; j < M; j++) {
			B[i * M + j] = m[i * N + K + j];
		}
	}
	for (int i = 0; i < M; i++) {
		for (int j = 0; j < K; j++) {
			C[i * K + j] = m[(K + i) * N + j];
		}
		for (int j = 0; j < M; j++) {
			D[i * M + j] = m[(K + i) * N + K + j];
		}
	}

	float r0[K * K];
	if (!SmallInverseFast<K>(A, r0)) {
		return false;
	}
	float r1[K * M];
	BlockMultiply(r1, r0, B, K, K, M);
	float r2[M * M];
	BlockMultiply(r2, C, r1, M, K, M);
	for (int i = 0; i < M * M; i++) {
		r2[i] -= D[i];
	}
	float r3[M * M];
	if (!SmallInverseFast<M>(r2, r3)) {
		return false;
	}

	float topRight[K * M];
	BlockMultiply(topRight, r1, r3, K, M, M);
	float cr0[M * K];
	BlockMultiply(cr0, C, r0, M, K, K);
	float bottomLeft[M * K];
	BlockMultiply(bottomLeft, r3, cr0, M, M, K);
	float correction[K * K];
	BlockMultiply(correction, topRight, cr0, K, M, K);

	for (int i = 0; i < K; i++) {
		for (int j = 0; j < K; j++) {
			m[i * N + j] = r0[i * K + j] - correction[i * K + j];
		}
		for (int j = 0; j < M; j++) {
			m[i * N + K + j] = topRight[i * M + j];
		}
	}
	for (int i = 0; i < M; i++) {
		for (int j = 0; j < K; j++) {
			m[(K + i) * N + j] = bottomLeft[i * K + j];
		}
		for (int j = 0; j < M; j++) {
			m[(K + i) * N + K + j] = -r3[i * M + j];
		}
	}
	return true;
}

template<int N> void TransposeN(float *m) {
	for (int i = 1; i < N; i++) {
		for (int j = 0; j < i; j++) {
			const float tmp = m[i * N + j];
			m[i * N + j] = m[j * N + i];
			m[j * N + i] = tmp;
		}
	}
}

} // namespace

// [SECTION] zxMat2

bool zxMat2::InverseSelf() {
	const float det = mat[0].x * mat[1].y - mat[0].y * mat[1].x;
	if (fabs((double)det) < MATRIX_INVERSE_EPSILON) {
		return false;
	}
	const double invDet = 1.0 / det;
	const float a = mat[0].x;
	mat[0].x = (float)(mat[1].y * invDet);
	mat[0].y = (float)(-mat[0].y * invDet);
	mat[1].x = (float)(-mat[1].x * invDet);
	mat[1].y = (float)(a * invDet);
	return true;
}

bool zxMat2::InverseFastSelf() { return InverseSelf(); }

const char *zxMat2::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

// [SECTION] zxMat3

float zxMat3::Determinant() const {
	const float det2_12_01 = mat[1][0] * mat[2][1] - mat[1][1] * mat[2][0];
	const float det2_12_02 = mat[1][0] * mat[2][2] - mat[1][2] * mat[2][0];
	const float det2_12_12 = mat[1][1] * mat[2][2] - mat[1][2] * mat[2][1];
	return mat[0][0] * det2_12_12 - mat[0][1] * det2_12_02 + mat[0][2] * det2_12_01;
}

bool zxMat3::InverseSelf() {
	float inverse[3][3];
	// cofactors of the first column of the inverse also give the determinant
	inverse[0][0] = mat[1][1] * mat[2][2] - mat[1][2] * mat[2][1];
	inverse[1][0] = mat[1][2] * mat[2][0] - mat[1][0] * mat[2][2];
	inverse[2][0] = mat[1][0] * mat[2][1] - mat[1][1] * mat[2][0];
	const float det = mat[0][0] * inverse[0][0] + mat[0][1] * inverse[1][0] + mat[0][2] * inverse[2][0];
	if (fabs((double)det) < MATRIX_INVERSE_EPSILON) {
		return false;
	}
	const double invDet = 1.0 / det;

	inverse[0][1] = mat[0][2] * mat[2][1] - mat[0][1] * mat[2][2];
	inverse[0][2] = mat[0][1] * mat[1][2] - mat[0][2] * mat[1][1];
	inverse[1][1] = mat[0][0] * mat[2][2] - mat[0][2] * mat[2][0];
	inverse[1][2] = mat[0][2] * mat[1][0] - mat[0][0] * mat[1][2];
	inverse[2][1] = mat[0][1] * mat[2][0] - mat[0][0] * mat[2][1];
	inverse[2][2] = mat[0][0] * mat[1][1] - mat[0][1] * mat[1][0];

	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			mat[i][j] = (float)(inverse[i][j] * invDet);
		}
	}
	return true;
}

bool zxMat3::InverseFastSelf() { return InverseSelf(); }

zxAngles zxMat3::ToAngles() const {
	zxAngles angles;
	double theta;
	const float sp = mat[0][2];
	// rounding can push the sine just outside [-1, 1]
	if (sp > 1.0f) {
		theta = -zxMath::HALF_PI;
	} else if (sp < -1.0f) {
		theta = zxMath::HALF_PI;
	} else {
		theta = -asin((double)sp);
	}
	const double cp = cos(theta);

	angles.pitch = (float)(theta * zxMath::M_RAD2DEG);
	if (cp > 8192.0 * zxMath::FLT_EPSILON) {
		angles.yaw = zxMath::ATan(mat[0][1], mat[0][0]) * zxMath::M_RAD2DEG;
		angles.roll = zxMath::ATan(mat[1][2], mat[2][2]) * zxMath::M_RAD2DEG;
	} else {
		// straight up or down: yaw and roll turn about the same axis, so all goes to yaw
		angles.yaw = -zxMath::ATan(mat[1][0], mat[1][1]) * zxMath::M_RAD2DEG;
		angles.roll = 0.0f;
	}
	return angles;
}

// The quaternion of this matrix as four floats x, y, z, w.
static void Mat3ToQuatFloats(const zxMat3 &m, float q[4]) {
	static const int next[3] = { 1, 2, 0 };
	const float trace = m[0][0] + m[1][1] + m[2][2];
	if (trace > 0.0f) {
		const float t = trace + 1.0f;
		const float s = zxMath::InvSqrt(t) * 0.5f;
		q[0] = (m[2][1] - m[1][2]) * s;
		q[1] = (m[0][2] - m[2][0]) * s;
		q[2] = (m[1][0] - m[0][1]) * s;
		q[3] = t * s;
	} else {
		int i = 0;
		if (m[1][1] > m[0][0]) {
			i = 1;
		}
		if (m[2][2] > m[i][i]) {
			i = 2;
		}
		const int j = next[i];
		const int k = next[j];
		const float t = (m[i][i] - (m[j][j] + m[k][k])) + 1.0f;
		const float s = zxMath::InvSqrt(t) * 0.5f;
		q[i] = t * s;
		q[3] = (m[k][j] - m[j][k]) * s;
		q[j] = (m[j][i] + m[i][j]) * s;
		q[k] = (m[k][i] + m[i][k]) * s;
	}
}

zxQuat zxMat3::ToQuat() const {
	float q[4];
	Mat3ToQuatFloats(*this, q);
	return zxQuat(q[0], q[1], q[2], q[3]);
}

zxCQuat zxMat3::ToCQuat() const {
	const zxQuat q = ToQuat();
	if (q.w < 0.0f) {
		return zxCQuat(-q.x, -q.y, -q.z);
	}
	return zxCQuat(q.x, q.y, q.z);
}

zxRotation zxMat3::ToRotation() const {
	zxRotation r;
	float q[4];
	Mat3ToQuatFloats(*this, q);
	r.vec.Set(q[0], q[1], q[2]);
	r.angle = zxMath::ACos(q[3]);
	if (zxMath::Fabs(r.angle) < 1e-10f) {
		r.vec.Set(0.0f, 0.0f, 1.0f);
		r.angle = 0.0f;
	} else {
		r.vec.Normalize();
		r.vec.FixDegenerateNormal();
		r.angle *= 2.0f * zxMath::M_RAD2DEG;
	}
	r.origin.Zero();
	r.axis = *this;
	r.axisValid = true;
	return r;
}

zxVec3 zxMat3::ToAngularVelocity() const {
	const zxRotation rotation = ToRotation();
	return rotation.GetVec() * DEG2RAD(rotation.GetAngle());
}

const char *zxMat3::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

zxMat3 zxMat3::InertiaTranslate(float mass, const zxVec3 &centerOfMass, const zxVec3 &translation) const {
	zxMat3 m = *this;
	m.InertiaTranslateSelf(mass, centerOfMass, translation);
	return m;
}

// The inertia of a point mass at v about the origin, without the mass factor.
static zxMat3 PointInertia(const zxVec3 &v) {
	return zxMat3(v.y * v.y + v.z * v.z, -v.x * v.y, -v.x * v.z, -v.x * v.y, v.x * v.x + v.z * v.z, -v.y * v.z,
				  -v.x * v.z, -v.y * v.z, v.x * v.x + v.y * v.y);
}

zxMat3 &zxMat3::InertiaTranslateSelf(float mass, const zxVec3 &centerOfMass, const zxVec3 &translation) {
	const zxMat3 sp = PointInertia(centerOfMass);
	const zxMat3 sq = PointInertia(centerOfMass + translation);
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			mat[i][j] += mass * (sp[i][j] - sq[i][j]);
		}
	}
	return *this;
}

zxMat3 zxMat3::InertiaRotate(const zxMat3 &rotation) const {
	zxMat3 m = *this;
	m.InertiaRotateSelf(rotation);
	return m;
}

zxMat3 &zxMat3::InertiaRotateSelf(const zxMat3 &rotation) {
	const zxMat3 t = rotation.TransposeMultiply(*this);
	*this = t * rotation;
	return *this;
}

// [SECTION] zxMat4

float zxMat4::Determinant() const { return DeterminantN<4>(ToFloatPtr(), true); }

bool zxMat4::InverseSelf() { return InverseN<4>(ToFloatPtr(), true); }

bool zxMat4::InverseFastSelf() { return InverseFastN<4, 2>(ToFloatPtr()); }

zxMat4 zxMat4::Transpose() const {
	zxMat4 transpose = *this;
	TransposeN<4>(transpose.ToFloatPtr());
	return transpose;
}

zxMat4 &zxMat4::TransposeSelf() {
	TransposeN<4>(ToFloatPtr());
	return *this;
}

const char *zxMat4::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

// [SECTION] zxMat5

float zxMat5::Determinant() const { return DeterminantN<5>(ToFloatPtr(), false); }

bool zxMat5::InverseSelf() { return InverseN<5>(ToFloatPtr(), false); }

bool zxMat5::InverseFastSelf() { return InverseFastN<5, 3>(ToFloatPtr()); }

zxMat5 zxMat5::Transpose() const {
	zxMat5 transpose = *this;
	TransposeN<5>(transpose.ToFloatPtr());
	return transpose;
}

zxMat5 &zxMat5::TransposeSelf() {
	TransposeN<5>(ToFloatPtr());
	return *this;
}

const char *zxMat5::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

// [SECTION] zxMat6

float zxMat6::Determinant() const { return DeterminantN<6>(ToFloatPtr(), false); }

bool zxMat6::InverseSelf() { return InverseN<6>(ToFloatPtr(), false); }

bool zxMat6::InverseFastSelf() { return InverseFastN<6, 3>(ToFloatPtr()); }

zxMat6 zxMat6::Transpose() const {
	zxMat6 transpose = *this;
	TransposeN<6>(transpose.ToFloatPtr());
	return transpose;
}

zxMat6 &zxMat6::TransposeSelf() {
	TransposeN<6>(ToFloatPtr());
	return *this;
}

const char *zxMat6::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}
