/*
 * Provides float matrices of side 2 to 6 with arithmetic, comparison, transposes, determinants and
 * inverses, plus the conversions of zxMat3 to the other rotation types. Short operations are
 * inline here; the in-place inverses, the conversions and the larger determinants are defined in
 * Matrix.cpp. Inverse, InverseFast and OrthoNormalize copy the matrix and run the matching Self
 * method on the copy. zxMat2, zxMat3 and zxMat4 mostly work on their row vectors, while zxMat5 and
 * zxMat6 hand plain float pointers to the templates in zxMatrixDetail. Those pointers run across
 * row boundaries, so the code depends on the packed layout asserted at the end.
 */
#ifndef NORV_ZXLIB_MATH_MATRIX_H
#define NORV_ZXLIB_MATH_MATRIX_H

// Fixed-size square matrices, stored row-major as arrays of row vectors: element (i, j)
// is float i * n + j of ToFloatPtr().
//
// zxMat3 is the orientation type: its rows are forward, left and up, and it multiplies a
// zxVec3 as a row vector from either side (v.x * row 0 + v.y * row 1 + v.z * row 2), so it
// maps local amounts to world directions. zxMat4 holds orientations transposed (ToMat4)
// with the translation in column 3 and multiplies column vectors (row i dotted with the
// vector) from either side, which is the same mapping. zxMat2, zxMat5 and zxMat6 multiply
// column vectors too. Matrix products are the ordinary ones, so v * (A * B) applies A
// first.
//
// Inverses answer false for a singular matrix and then leave it unchanged.

#include "zxlib/math/Vector.h"

// Default tolerance of the Is... tests. It is an absolute bound on each element, not relative to
// its size: floats near 1000 are about 6e-5 apart, so at that scale only equal values pass. Pass a
// larger epsilon for matrices with large elements.
#define MATRIX_EPSILON 1e-6f
// Inverses reject determinants whose magnitude, widened to double, is below this: on
// float determinants only zero and denormals.
#define MATRIX_INVERSE_EPSILON 1e-14

// Declarations are enough here because these types appear only in function signatures. A caller of
// ToAngles, ToQuat, ToCQuat or ToRotation needs the full type from its own header. zxMat4 is named
// early for zxMat3::ToMat4, whose body has to wait until zxMat4 is complete.
class zxAngles;
class zxQuat;
class zxCQuat;
class zxRotation;
class zxMat4;

//
// zxMat2
//

class zxMat2 {
public:
	// Sets no element itself, so call Zero or Identity, or assign every element, before reading
	// the matrix. The same goes for the default constructors of the other sizes.
	zxMat2() = default;
	// This constructor and its counterparts in the other sizes must stay constexpr: that is what
	// lets the zero and identity constants be initialised at compile time, ahead of any start-up
	// code that reads them.
	constexpr zxMat2(const zxVec2 &x, const zxVec2 &y) : mat{ x, y } {}
	constexpr zxMat2(float xx, float xy, float yx, float yy) : mat{ zxVec2(xx, xy), zxVec2(yx, yy) } {}
	// The parameter is really a pointer to rows of 2 floats, so the compiler checks the row length
	// but not that there are two rows. Being explicit, it keeps a bare array from turning into a
	// matrix inside an expression.
	explicit zxMat2(const float src[2][2]);

	// Returns row index, so m[i][j] is row i, column j. The index is not range checked here.
	const zxVec2 &operator[](int index) const { return mat[index]; }
	zxVec2 &operator[](int index) { return mat[index]; }
	zxMat2 operator-() const;
	zxMat2 operator*(float a) const;
	zxVec2 operator*(const zxVec2 &vec) const;
	zxMat2 operator*(const zxMat2 &a) const;
	zxMat2 operator+(const zxMat2 &a) const;
	zxMat2 operator-(const zxMat2 &a) const;
	zxMat2 &operator*=(float a);
	zxMat2 &operator*=(const zxMat2 &a);
	zxMat2 &operator+=(const zxMat2 &a);
	zxMat2 &operator-=(const zxMat2 &a);

	friend zxMat2 operator*(float a, const zxMat2 &mat);
	friend zxVec2 operator*(const zxVec2 &vec, const zxMat2 &mat);
	friend zxVec2 &operator*=(zxVec2 &vec, const zxMat2 &mat);

	bool Compare(const zxMat2 &a) const;
	bool Compare(const zxMat2 &a, float epsilon) const;
	bool operator==(const zxMat2 &a) const;
	bool operator!=(const zxMat2 &a) const;

	void Zero();
	void Identity();
	bool IsIdentity(float epsilon = MATRIX_EPSILON) const;
	bool IsSymmetric(float epsilon = MATRIX_EPSILON) const;
	bool IsDiagonal(float epsilon = MATRIX_EPSILON) const;

	float Trace() const;
	float Determinant() const;
	zxMat2 Transpose() const;
	zxMat2 &TransposeSelf();
	zxMat2 Inverse() const;
	// Swaps the diagonal, negates the other two elements and divides by the determinant: rows (2,
	// 0) and (0, 4) have determinant 8 and become (0.5, 0) and (0, 0.25). The singularity test
	// looks at the absolute determinant, so scale matters: 1e-8 times the identity has determinant
	// 1e-16 and is refused.
	bool InverseSelf();
	zxMat2 InverseFast() const;
	// Calls InverseSelf at this size, so speed, precision and the matrices refused are the same.
	bool InverseFastSelf();

	// The number of floats, not the side length: ToString passes it on as the length of the array
	// to print.
	int GetDimension() const { return 4; }

	// Points at the first of all the elements, row after row, not just at row 0. It stays valid
	// only as long as the matrix itself.
	const float *ToFloatPtr() const { return mat[0].ToFloatPtr(); }
	float *ToFloatPtr() { return mat[0].ToFloatPtr(); }
	const char *ToString(int precision = 2) const;

private:
	// The rows, top to bottom. This is the only data member, which keeps the object the size of
	// its floats.
	zxVec2 mat[2];
};

extern const zxMat2 mat2_zero;
extern const zxMat2 mat2_identity;

inline zxMat2::zxMat2(const float src[2][2]) {
	mat[0].x = src[0][0];
	mat[0].y = src[0][1];
	mat[1].x = src[1][0];
	mat[1].y = src[1][1];
}

inline zxMat2 zxMat2::operator-() const { return zxMat2(-mat[0].x, -mat[0].y, -mat[1].x, -mat[1].y); }

inline zxMat2 zxMat2::operator*(float a) const {
	return zxMat2(mat[0].x * a, mat[0].y * a, mat[1].x * a, mat[1].y * a);
}

inline zxVec2 zxMat2::operator*(const zxVec2 &vec) const {
	return zxVec2(mat[0].x * vec.x + mat[0].y * vec.y, mat[1].x * vec.x + mat[1].y * vec.y);
}

inline zxMat2 zxMat2::operator*(const zxMat2 &a) const {
	return zxMat2(mat[0].x * a[0].x + mat[0].y * a[1].x, mat[0].x * a[0].y + mat[0].y * a[1].y,
				  mat[1].x * a[0].x + mat[1].y * a[1].x, mat[1].x * a[0].y + mat[1].y * a[1].y);
}

inline zxMat2 zxMat2::operator+(const zxMat2 &a) const {
	return zxMat2(mat[0].x + a[0].x, mat[0].y + a[0].y, mat[1].x + a[1].x, mat[1].y + a[1].y);
}

inline zxMat2 zxMat2::operator-(const zxMat2 &a) const {
	return zxMat2(mat[0].x - a[0].x, mat[0].y - a[0].y, mat[1].x - a[1].x, mat[1].y - a[1].y);
}

inline zxMat2 &zxMat2::operator*=(float a) {
	mat[0] *= a;
	mat[1] *= a;
	return *this;
}

// The product is built in a temporary before it is assigned, so m *= m works. Multiplying in place
// would overwrite elements that later sums still need.
inline zxMat2 &zxMat2::operator*=(const zxMat2 &a) {
	*this = *this * a;
	return *this;
}

inline zxMat2 &zxMat2::operator+=(const zxMat2 &a) {
	mat[0] += a[0];
	mat[1] += a[1];
	return *this;
}

inline zxMat2 &zxMat2::operator-=(const zxMat2 &a) {
	mat[0] -= a[0];
	mat[1] -= a[1];
	return *this;
}

inline zxMat2 operator*(float a, const zxMat2 &mat) { return mat * a; }
// The vector counts as a column on this side too, so this is not the row-vector product, and
// grouping matters. With A scaling x by 2, B swapping x and y, and v = (1, 0), v * (A * B) applies
// B first and gives (0, 1), while v * A * B applies A first and gives (0, 2).
inline zxVec2 operator*(const zxVec2 &vec, const zxMat2 &mat) { return mat * vec; }

// The product is complete before vec is written, so both components are computed from the old
// values.
inline zxVec2 &operator*=(zxVec2 &vec, const zxMat2 &mat) {
	vec = mat * vec;
	return vec;
}

inline bool zxMat2::Compare(const zxMat2 &a) const { return mat[0].Compare(a[0]) && mat[1].Compare(a[1]); }

inline bool zxMat2::Compare(const zxMat2 &a, float epsilon) const {
	return mat[0].Compare(a[0], epsilon) && mat[1].Compare(a[1], epsilon);
}

inline bool zxMat2::operator==(const zxMat2 &a) const { return Compare(a); }
inline bool zxMat2::operator!=(const zxMat2 &a) const { return !Compare(a); }

inline void zxMat2::Zero() {
	mat[0].Zero();
	mat[1].Zero();
}

inline void zxMat2::Identity() {
	mat[0].Set(1.0f, 0.0f);
	mat[1].Set(0.0f, 1.0f);
}

inline bool zxMat2::IsIdentity(float epsilon) const { return Compare(zxMat2(1.0f, 0.0f, 0.0f, 1.0f), epsilon); }

// Only one pair of elements can differ in a 2x2 matrix, so one comparison decides. A difference
// equal to epsilon still passes.
inline bool zxMat2::IsSymmetric(float epsilon) const { return zxMath::Fabs(mat[0].y - mat[1].x) <= epsilon; }

inline bool zxMat2::IsDiagonal(float epsilon) const {
	return zxMath::Fabs(mat[0].y) <= epsilon && zxMath::Fabs(mat[1].x) <= epsilon;
}

inline float zxMat2::Trace() const { return mat[0].x + mat[1].y; }

inline float zxMat2::Determinant() const { return mat[0].x * mat[1].y - mat[0].y * mat[1].x; }

inline zxMat2 zxMat2::Transpose() const { return zxMat2(mat[0].x, mat[1].x, mat[0].y, mat[1].y); }

inline zxMat2 &zxMat2::TransposeSelf() {
	const float tmp = mat[0].y;
	mat[0].y = mat[1].x;
	mat[1].x = tmp;
	return *this;
}

// The answer of InverseSelf is dropped, so a singular matrix such as rows (1, 2) and (2, 4) comes
// back unchanged with no sign of failure. Call InverseSelf where the caller has to know.
inline zxMat2 zxMat2::Inverse() const {
	zxMat2 invMat = *this;
	invMat.InverseSelf();
	return invMat;
}

inline zxMat2 zxMat2::InverseFast() const {
	zxMat2 invMat = *this;
	invMat.InverseFastSelf();
	return invMat;
}

//
// zxMat3: orientation; rows forward, left, up
//

class zxMat3 {
public:
	zxMat3() = default;
	constexpr zxMat3(const zxVec3 &x, const zxVec3 &y, const zxVec3 &z) : mat{ x, y, z } {}
	constexpr zxMat3(float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy, float zz)
		: mat{ zxVec3(xx, xy, xz), zxVec3(yx, yy, yz), zxVec3(zx, zy, zz) } {}
	explicit zxMat3(const float src[3][3]);

	const zxVec3 &operator[](int index) const { return mat[index]; }
	zxVec3 &operator[](int index) { return mat[index]; }
	zxMat3 operator-() const;
	zxMat3 operator*(float a) const;
	// vec.x * row 0 + vec.y * row 1 + vec.z * row 2
	zxVec3 operator*(const zxVec3 &vec) const;
	// Since vectors are rows for this type, (A * B) * v equals B * (A * v), not A * (B * v). Keep
	// this in mind when regrouping an expression.
	zxMat3 operator*(const zxMat3 &a) const;
	zxMat3 operator+(const zxMat3 &a) const;
	zxMat3 operator-(const zxMat3 &a) const;
	zxMat3 &operator*=(float a);
	zxMat3 &operator*=(const zxMat3 &a);
	zxMat3 &operator+=(const zxMat3 &a);
	zxMat3 &operator-=(const zxMat3 &a);

	friend zxMat3 operator*(float a, const zxMat3 &mat);
	friend zxVec3 operator*(const zxVec3 &vec, const zxMat3 &mat);
	friend zxVec3 &operator*=(zxVec3 &vec, const zxMat3 &mat);

	bool Compare(const zxMat3 &a) const;
	bool Compare(const zxMat3 &a, float epsilon) const;
	bool operator==(const zxMat3 &a) const;
	bool operator!=(const zxMat3 &a) const;

	void Zero();
	void Identity();
	bool IsIdentity(float epsilon = MATRIX_EPSILON) const;
	bool IsSymmetric(float epsilon = MATRIX_EPSILON) const;
	bool IsDiagonal(float epsilon = MATRIX_EPSILON) const;
	// True unless the matrix is exactly the identity.
	bool IsRotated() const;

	// dst = each row dotted with src: a world direction in this frame
	void ProjectVector(const zxVec3 &src, zxVec3 &dst) const;
	// dst = src * this: local amounts to a world direction
	void UnprojectVector(const zxVec3 &src, zxVec3 &dst) const;

	// Snaps each row with zxVec3::FixDegenerateNormal; true when any row changed.
	bool FixDegeneracies();
	// Flushes tiny components to zero; true when any was flushed.
	bool FixDenormals();

	float Trace() const;
	float Determinant() const;
	zxMat3 OrthoNormalize() const;
	// Works in place and uses only rows 0 and 1; the old up row is overwritten unread, so a
	// mirrored frame comes out with up flipped to the right-handed side.
	zxMat3 &OrthoNormalizeSelf();
	zxMat3 Transpose() const;
	zxMat3 &TransposeSelf();
	zxMat3 Inverse() const;
	// Divides the cofactors by the determinant, with no assumption that the matrix is a rotation.
	// The limit is on the absolute determinant: a uniform scale of 1e-5 has determinant 1e-15 and
	// is refused. For a pure rotation, Transpose already gives the inverse and cannot fail.
	bool InverseSelf();
	zxMat3 InverseFast() const;
	// The same calculation as InverseSelf for this size.
	bool InverseFastSelf();
	// transpose(this) * a
	zxMat3 TransposeMultiply(const zxMat3 &a) const;
	// vec * transpose(this): the same as ProjectVector
	zxVec3 TransposeMultiply(const zxVec3 &vec) const;

	// Inertia tensor about the centre of mass, re-expressed about a point moved by
	// translation.
	zxMat3 InertiaTranslate(float mass, const zxVec3 &centerOfMass, const zxVec3 &translation) const;
	// Adds mass * (P(centerOfMass) - P(centerOfMass + translation)), where P(v) is the inertia of
	// a unit point mass at v about the origin. A zero translation therefore changes nothing.
	zxMat3 &InertiaTranslateSelf(float mass, const zxVec3 &centerOfMass, const zxVec3 &translation);
	// transpose(rotation) * this * rotation
	zxMat3 InertiaRotate(const zxMat3 &rotation) const;
	// With the rows of rotation being the body axes in world space, this turns a tensor given in
	// body axes into one in world axes. A symmetric tensor stays symmetric, apart from rounding.
	zxMat3 &InertiaRotateSelf(const zxMat3 &rotation);

	int GetDimension() const { return 9; }

	// Angles are in degrees. Pitch is minus the arcsine of forward.z, clamped against rounding, so
	// a forward of (0, 0, 1) has pitch -90. Close to vertical, yaw and roll can't be told apart:
	// roll is then set to 0 and yaw takes the whole turn. The matrix should be a pure rotation.
	zxAngles ToAngles() const;
	// Expects a pure rotation. It works from the trace when that is positive and otherwise from
	// the largest diagonal element, which keeps the value under the square root at 1 or more,
	// apart from rounding, and avoids dividing by something near zero. For the identity the trace
	// is 3, the value is 4 and w comes out as 1.
	zxQuat ToQuat() const;
	// Keeps only x, y and z of the quaternion. They are negated when w is negative, which is the
	// same rotation, so whoever rebuilds w can take it as the non-negative root.
	zxCQuat ToCQuat() const;
	// The angle is in degrees, twice the arccosine of the quaternion's w. An angle of practically
	// zero has no axis of its own, so (0, 0, 1) with angle 0 is used. The result also carries this
	// matrix as its ready-made axis, with the origin at zero.
	zxRotation ToRotation() const;
	// The transpose in the upper left of a 4x4, no translation.
	zxMat4 ToMat4() const;
	// The rotation axis scaled by the angle in radians: a quarter turn gives a vector of length
	// about 1.571. It is the turn per unit of time only if the matrix is the rotation made in one
	// such unit.
	zxVec3 ToAngularVelocity() const;
	const float *ToFloatPtr() const { return mat[0].ToFloatPtr(); }
	float *ToFloatPtr() { return mat[0].ToFloatPtr(); }
	const char *ToString(int precision = 2) const;

private:
	zxVec3 mat[3];
};

extern const zxMat3 mat3_zero;
extern const zxMat3 mat3_identity;

inline zxMat3::zxMat3(const float src[3][3]) {
	for (int i = 0; i < 3; i++) {
		mat[i].Set(src[i][0], src[i][1], src[i][2]);
	}
}

inline zxMat3 zxMat3::operator-() const { return zxMat3(-mat[0], -mat[1], -mat[2]); }

inline zxMat3 zxMat3::operator*(float a) const { return zxMat3(mat[0] * a, mat[1] * a, mat[2] * a); }

inline zxVec3 zxMat3::operator*(const zxVec3 &vec) const {
	// Each result component reads down a column, which makes vec a row vector. With rows (0, 1,
	// 0), (-1, 0, 0), (0, 0, 1), a quarter turn to the left, (2, 0, 0) becomes (0, 2, 0): two
	// units along forward.
	return zxVec3(mat[0].x * vec.x + mat[1].x * vec.y + mat[2].x * vec.z,
				  mat[0].y * vec.x + mat[1].y * vec.y + mat[2].y * vec.z,
				  mat[0].z * vec.x + mat[1].z * vec.y + mat[2].z * vec.z);
}

inline zxMat3 zxMat3::operator*(const zxMat3 &a) const {
	// A separate result keeps both operands intact while the sums are formed, which operator*=
	// depends on.
	zxMat3 dst;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			dst[i][j] = mat[i][0] * a[0][j] + mat[i][1] * a[1][j] + mat[i][2] * a[2][j];
		}
	}
	return dst;
}

inline zxMat3 zxMat3::operator+(const zxMat3 &a) const {
	return zxMat3(mat[0] + a[0], mat[1] + a[1], mat[2] + a[2]);
}

inline zxMat3 zxMat3::operator-(const zxMat3 &a) const {
	return zxMat3(mat[0] - a[0], mat[1] - a[1], mat[2] - a[2]);
}

inline zxMat3 &zxMat3::operator*=(float a) {
	mat[0] *= a;
	mat[1] *= a;
	mat[2] *= a;
	return *this;
}

inline zxMat3 &zxMat3::operator*=(const zxMat3 &a) {
	*this = *this * a;
	return *this;
}

inline zxMat3 &zxMat3::operator+=(const zxMat3 &a) {
	mat[0] += a[0];
	mat[1] += a[1];
	mat[2] += a[2];
	return *this;
}

inline zxMat3 &zxMat3::operator-=(const zxMat3 &a) {
	mat[0] -= a[0];
	mat[1] -= a[1];
	mat[2] -= a[2];
	return *this;
}

inline zxMat3 operator*(float a, const zxMat3 &mat) { return mat * a; }
inline zxVec3 operator*(const zxVec3 &vec, const zxMat3 &mat) { return mat * vec; }

inline zxVec3 &operator*=(zxVec3 &vec, const zxMat3 &mat) {
	vec = mat * vec;
	return vec;
}

inline bool zxMat3::Compare(const zxMat3 &a) const {
	return mat[0].Compare(a[0]) && mat[1].Compare(a[1]) && mat[2].Compare(a[2]);
}

inline bool zxMat3::Compare(const zxMat3 &a, float epsilon) const {
	return mat[0].Compare(a[0], epsilon) && mat[1].Compare(a[1], epsilon) && mat[2].Compare(a[2], epsilon);
}

inline bool zxMat3::operator==(const zxMat3 &a) const { return Compare(a); }
inline bool zxMat3::operator!=(const zxMat3 &a) const { return !Compare(a); }

inline void zxMat3::Zero() {
	mat[0].Zero();
	mat[1].Zero();
	mat[2].Zero();
}

inline void zxMat3::Identity() {
	mat[0].Set(1.0f, 0.0f, 0.0f);
	mat[1].Set(0.0f, 1.0f, 0.0f);
	mat[2].Set(0.0f, 0.0f, 1.0f);
}

inline bool zxMat3::IsIdentity(float epsilon) const {
	return Compare(zxMat3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f), epsilon);
}

inline bool zxMat3::IsSymmetric(float epsilon) const {
	if (zxMath::Fabs(mat[0][1] - mat[1][0]) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(mat[0][2] - mat[2][0]) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(mat[1][2] - mat[2][1]) > epsilon) {
		return false;
	}
	return true;
}

inline bool zxMat3::IsDiagonal(float epsilon) const {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (i != j && zxMath::Fabs(mat[i][j]) > epsilon) {
				return false;
			}
		}
	}
	return true;
}

// An exact test, so rounding alone can make it true after a series of multiplications; IsIdentity
// is the one with a tolerance. A scaled or mirrored matrix counts as rotated as well.
inline bool zxMat3::IsRotated() const { return !Compare(zxMat3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f)); }

inline void zxMat3::ProjectVector(const zxVec3 &src, zxVec3 &dst) const {
	// Here src * row is a dot product. src and dst must be different vectors, because dst.x is
	// written before src is read again for dst.y. With the rows (0, 1, 0), (-1, 0, 0), (0, 0, 1),
	// the world vector (0, 2, 0) gives (2, 0, 0).
	dst.x = src * mat[0];
	dst.y = src * mat[1];
	dst.z = src * mat[2];
}

inline void zxMat3::UnprojectVector(const zxVec3 &src, zxVec3 &dst) const {
	// The whole sum is formed before the assignment, so src and dst may be the same vector here.
	// It reverses ProjectVector only when the rows are orthonormal.
	dst = mat[0] * src.x + mat[1] * src.y + mat[2] * src.z;
}

inline bool zxMat3::FixDegeneracies() {
	// The results are joined with |= rather than ||, so each row is processed. With || the first
	// changed row would stop the later ones from being fixed. FixDenormals relies on the same
	// thing.
	bool r = mat[0].FixDegenerateNormal();
	r |= mat[1].FixDegenerateNormal();
	r |= mat[2].FixDegenerateNormal();
	return r;
}

inline bool zxMat3::FixDenormals() {
	bool r = mat[0].FixDenormals();
	r |= mat[1].FixDenormals();
	r |= mat[2].FixDenormals();
	return r;
}

inline float zxMat3::Trace() const { return mat[0][0] + mat[1][1] + mat[2][2]; }

inline zxMat3 zxMat3::OrthoNormalize() const {
	zxMat3 ortho = *this;
	ortho.OrthoNormalizeSelf();
	return ortho;
}

// Keeps the direction of forward, then rebuilds up and left so that forward x left = up.
inline zxMat3 &zxMat3::OrthoNormalizeSelf() {
	// Forward goes first because both other rows are derived from it, and it is the only row whose
	// direction is certain to survive.
	mat[0].Normalize();
	// Up must be computed while row 1 still holds the old left. Rows 0 and 1 must not be parallel,
	// or the cross product is zero and gives no direction. For rows (2, 0, 0) and (1, 1, 0),
	// forward is (1, 0, 0), up is (0, 0, 1), and left then becomes (0, 1, 0).
	mat[2].Cross(mat[0], mat[1]);
	// Needed because the cross product is shorter than 1 whenever the old left was not a unit
	// vector at right angles to forward.
	mat[2].Normalize();
	// Up and forward are now perpendicular unit vectors, so this cross product already has length
	// 1 and the last Normalize removes only rounding error.
	mat[1].Cross(mat[2], mat[0]);
	mat[1].Normalize();
	return *this;
}

inline zxMat3 zxMat3::Transpose() const {
	return zxMat3(mat[0][0], mat[1][0], mat[2][0], mat[0][1], mat[1][1], mat[2][1], mat[0][2], mat[1][2],
				  mat[2][2]);
}

inline zxMat3 &zxMat3::TransposeSelf() {
	// Exchanges the three pairs across the diagonal, each through tmp, and leaves the diagonal
	// alone.
	float tmp = mat[0][1];
	mat[0][1] = mat[1][0];
	mat[1][0] = tmp;
	tmp = mat[0][2];
	mat[0][2] = mat[2][0];
	mat[2][0] = tmp;
	tmp = mat[1][2];
	mat[1][2] = mat[2][1];
	mat[2][1] = tmp;
	return *this;
}

// Returns the matrix unchanged when it is singular, without telling the caller.
inline zxMat3 zxMat3::Inverse() const {
	zxMat3 invMat = *this;
	invMat.InverseSelf();
	return invMat;
}

inline zxMat3 zxMat3::InverseFast() const {
	zxMat3 invMat = *this;
	invMat.InverseFastSelf();
	return invMat;
}

inline zxMat3 zxMat3::TransposeMultiply(const zxMat3 &a) const {
	zxMat3 dst;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			// Column i of this matrix takes the place of row i, so no transposed copy is built.
			// When this matrix is orthonormal its transpose is its inverse, and the result is a
			// expressed relative to this frame: m.TransposeMultiply(m) is the identity.
			dst[i][j] = mat[0][i] * a[0][j] + mat[1][i] * a[1][j] + mat[2][i] * a[2][j];
		}
	}
	return dst;
}

inline zxVec3 zxMat3::TransposeMultiply(const zxVec3 &vec) const {
	// Returns a new vector, so unlike with ProjectVector the result may be assigned back to vec.
	return zxVec3(mat[0] * vec, mat[1] * vec, mat[2] * vec);
}

//
// zxMat4: orientations transposed, translation in column 3; column vectors
//

class zxMat4 {
public:
	zxMat4() = default;
	constexpr zxMat4(const zxVec4 &x, const zxVec4 &y, const zxVec4 &z, const zxVec4 &w) : mat{ x, y, z, w } {}
	constexpr zxMat4(float xx, float xy, float xz, float xw, float yx, float yy, float yz, float yw, float zx,
					 float zy, float zz, float zw, float wx, float wy, float wz, float ww)
		: mat{ zxVec4(xx, xy, xz, xw), zxVec4(yx, yy, yz, yw), zxVec4(zx, zy, zz, zw), zxVec4(wx, wy, wz, ww) } {}
	// The rotation transposed into the upper left, as ToMat4 does, the translation in
	// column 3 and (0, 0, 0, 1) as the last row.
	zxMat4(const zxMat3 &rotation, const zxVec3 &translation);
	// A float[4][4] argument selects this constructor and a flat float[16] the pointer one below.
	// Both read 16 floats and neither can check how many rows or elements there really are.
	explicit zxMat4(const float src[4][4]);
	// 16 floats, row after row
	explicit zxMat4(const float *m);

	const zxVec4 &operator[](int index) const { return mat[index]; }
	// Returns a row, so the translation isn't a single vector here: its parts are m[0][3], m[1][3]
	// and m[2][3].
	zxVec4 &operator[](int index) { return mat[index]; }
	zxMat4 operator*(float a) const;
	// each row dotted with vec
	zxVec4 operator*(const zxVec4 &vec) const;
	// the point (vec, 1) transformed, divided by its w unless w is 0 (then the zero vector)
	zxVec3 operator*(const zxVec3 &vec) const;
	// Vectors are columns for this type, so (A * B) * v applies B first, the opposite of zxMat3.
	// As ToMat4 transposes, (A * B).ToMat4() equals B.ToMat4() * A.ToMat4().
	zxMat4 operator*(const zxMat4 &a) const;
	zxMat4 operator+(const zxMat4 &a) const;
	zxMat4 operator-(const zxMat4 &a) const;
	zxMat4 &operator*=(float a);
	zxMat4 &operator*=(const zxMat4 &a);
	zxMat4 &operator+=(const zxMat4 &a);
	zxMat4 &operator-=(const zxMat4 &a);

	friend zxMat4 operator*(float a, const zxMat4 &mat);
	friend zxVec4 operator*(const zxVec4 &vec, const zxMat4 &mat);
	friend zxVec3 operator*(const zxVec3 &vec, const zxMat4 &mat);
	friend zxVec4 &operator*=(zxVec4 &vec, const zxMat4 &mat);
	friend zxVec3 &operator*=(zxVec3 &vec, const zxMat4 &mat);

	bool Compare(const zxMat4 &a) const;
	bool Compare(const zxMat4 &a, float epsilon) const;
	bool operator==(const zxMat4 &a) const;
	bool operator!=(const zxMat4 &a) const;

	void Zero();
	void Identity();
	bool IsIdentity(float epsilon = MATRIX_EPSILON) const;
	bool IsSymmetric(float epsilon = MATRIX_EPSILON) const;
	bool IsDiagonal(float epsilon = MATRIX_EPSILON) const;
	// True unless the upper left 3x3 is exactly the identity.
	bool IsRotated() const;

	// dst = each row dotted with src (the same as this * src)
	void ProjectVector(const zxVec4 &src, zxVec4 &dst) const;
	// dst = transpose(this) * src
	void UnprojectVector(const zxVec4 &src, zxVec4 &dst) const;

	float Trace() const;
	// Expands into smaller minors in single precision, with each minor of 2x2 or larger computed
	// once and reused. Rounding can leave a small non-zero value for a matrix that is singular on
	// paper.
	float Determinant() const;
	zxMat4 Transpose() const;
	zxMat4 &TransposeSelf();
	zxMat4 Inverse() const;
	// A general inverse by cofactors; it makes no use of the matrix being a rotation with a
	// translation. The results are collected in a separate array, since the cofactors still read
	// the old elements, and copied over at the end.
	bool InverseSelf();
	zxMat4 InverseFast() const;
	// Inverts by 2x2 blocks and fails when the top left block is singular, even if the matrix has
	// an inverse. A quarter turn about the forward axis is such a case: its top left block is (1,
	// 0), (0, 0). InverseSelf handles it.
	bool InverseFastSelf();
	// transpose(this) * a
	zxMat4 TransposeMultiply(const zxMat4 &a) const;

	int GetDimension() const { return 16; }

	const float *ToFloatPtr() const { return mat[0].ToFloatPtr(); }
	float *ToFloatPtr() { return mat[0].ToFloatPtr(); }
	const char *ToString(int precision = 2) const;

private:
	zxVec4 mat[4];
};

extern const zxMat4 mat4_zero;
extern const zxMat4 mat4_identity;

inline zxMat4::zxMat4(const zxMat3 &rotation, const zxVec3 &translation) {
	for (int i = 0; i < 3; i++) {
		// Column i of rotation becomes row i, so multiplying by a column vector here agrees with
		// zxMat3 multiplying a row vector. The point (1, 0, 0) maps to rotation[0] + translation.
		mat[i].Set(rotation[0][i], rotation[1][i], rotation[2][i], translation[i]);
	}
	mat[3].Set(0.0f, 0.0f, 0.0f, 1.0f);
}

inline zxMat4::zxMat4(const float src[4][4]) {
	for (int i = 0; i < 4; i++) {
		mat[i].Set(src[i][0], src[i][1], src[i][2], src[i][3]);
	}
}

inline zxMat4::zxMat4(const float *m) {
	for (int i = 0; i < 4; i++) {
		mat[i].Set(m[i * 4 + 0], m[i * 4 + 1], m[i * 4 + 2], m[i * 4 + 3]);
	}
}

inline zxMat4 zxMat4::operator*(float a) const { return zxMat4(mat[0] * a, mat[1] * a, mat[2] * a, mat[3] * a); }

inline zxVec4 zxMat4::operator*(const zxVec4 &vec) const {
	// Row times vector is a dot product. The translation is scaled by vec.w, so a direction with w
	// = 0 is not moved by it, whereas the zxVec3 overload always adds column 3.
	return zxVec4(mat[0] * vec, mat[1] * vec, mat[2] * vec, mat[3] * vec);
}

inline zxVec3 zxMat4::operator*(const zxVec3 &vec) const {
	// The w of the transformed point. With a last row of (0, 0, -1, 0) and vec.z = -2 it is 2, so
	// the transformed x, y and z are halved.
	const float s = mat[3].x * vec.x + mat[3].y * vec.y + mat[3].z * vec.z + mat[3].w;
	if (s == 0.0f) {
		return zxVec3(0.0f, 0.0f, 0.0f);
	}
	const zxVec3 p(mat[0].x * vec.x + mat[0].y * vec.y + mat[0].z * vec.z + mat[0].w,
				   mat[1].x * vec.x + mat[1].y * vec.y + mat[1].z * vec.z + mat[1].w,
				   mat[2].x * vec.x + mat[2].y * vec.y + mat[2].z * vec.z + mat[2].w);
	// Matrices made from a rotation and a translation have the last row (0, 0, 0, 1), so s is
	// exactly 1 for finite points and the division is skipped.
	if (s == 1.0f) {
		return p;
	}
	const float invS = 1.0f / s;
	return p * invS;
}

inline zxMat4 zxMat4::operator*(const zxMat4 &a) const {
	zxMat4 dst;
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			dst[i][j] = mat[i][0] * a[0][j] + mat[i][1] * a[1][j] + mat[i][2] * a[2][j] + mat[i][3] * a[3][j];
		}
	}
	return dst;
}

inline zxMat4 zxMat4::operator+(const zxMat4 &a) const {
	return zxMat4(mat[0] + a[0], mat[1] + a[1], mat[2] + a[2], mat[3] + a[3]);
}

inline zxMat4 zxMat4::operator-(const zxMat4 &a) const {
	return zxMat4(mat[0] - a[0], mat[1] - a[1], mat[2] - a[2], mat[3] - a[3]);
}

inline zxMat4 &zxMat4::operator*=(float a) {
	for (int i = 0; i < 4; i++) {
		mat[i] *= a;
	}
	return *this;
}

inline zxMat4 &zxMat4::operator*=(const zxMat4 &a) {
	*this = *this * a;
	return *this;
}

inline zxMat4 &zxMat4::operator+=(const zxMat4 &a) {
	for (int i = 0; i < 4; i++) {
		mat[i] += a[i];
	}
	return *this;
}

inline zxMat4 &zxMat4::operator-=(const zxMat4 &a) {
	for (int i = 0; i < 4; i++) {
		mat[i] -= a[i];
	}
	return *this;
}

inline zxMat4 operator*(float a, const zxMat4 &mat) { return mat * a; }
inline zxVec4 operator*(const zxVec4 &vec, const zxMat4 &mat) { return mat * vec; }
inline zxVec3 operator*(const zxVec3 &vec, const zxMat4 &mat) { return mat * vec; }

inline zxVec4 &operator*=(zxVec4 &vec, const zxMat4 &mat) {
	vec = mat * vec;
	return vec;
}

inline zxVec3 &operator*=(zxVec3 &vec, const zxMat4 &mat) {
	vec = mat * vec;
	return vec;
}

inline bool zxMat4::Compare(const zxMat4 &a) const {
	for (int i = 0; i < 4; i++) {
		if (!mat[i].Compare(a[i])) {
			return false;
		}
	}
	return true;
}

inline bool zxMat4::Compare(const zxMat4 &a, float epsilon) const {
	for (int i = 0; i < 4; i++) {
		if (!mat[i].Compare(a[i], epsilon)) {
			return false;
		}
	}
	return true;
}

inline bool zxMat4::operator==(const zxMat4 &a) const { return Compare(a); }
inline bool zxMat4::operator!=(const zxMat4 &a) const { return !Compare(a); }

inline void zxMat4::Zero() {
	for (int i = 0; i < 4; i++) {
		mat[i].Zero();
	}
}

inline void zxMat4::Identity() {
	for (int i = 0; i < 4; i++) {
		// The row is cleared first so that only its diagonal element has to be set.
		mat[i].Zero();
		mat[i][i] = 1.0f;
	}
}

inline bool zxMat4::IsIdentity(float epsilon) const {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			if (zxMath::Fabs(mat[i][j] - (i == j ? 1.0f : 0.0f)) > epsilon) {
				return false;
			}
		}
	}
	return true;
}

inline bool zxMat4::IsSymmetric(float epsilon) const {
	for (int i = 1; i < 4; i++) {
		for (int j = 0; j < i; j++) {
			if (zxMath::Fabs(mat[i][j] - mat[j][i]) > epsilon) {
				return false;
			}
		}
	}
	return true;
}

inline bool zxMat4::IsDiagonal(float epsilon) const {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			if (i != j && zxMath::Fabs(mat[i][j]) > epsilon) {
				return false;
			}
		}
	}
	return true;
}

inline bool zxMat4::IsRotated() const {
	// Column 3 and row 3 are not looked at, so a pure translation is not rotated. The comparison
	// is exact, and a scale such as 2 on the diagonal counts as rotated.
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (mat[i][j] != (i == j ? 1.0f : 0.0f)) {
				return true;
			}
		}
	}
	return false;
}

// The product is a temporary, so src and dst may be the same vector.
inline void zxMat4::ProjectVector(const zxVec4 &src, zxVec4 &dst) const { dst = *this * src; }

inline void zxMat4::UnprojectVector(const zxVec4 &src, zxVec4 &dst) const {
	// Adds up the rows weighted by src, which multiplies by the transpose without building it.
	// This reverses ProjectVector only for an orthonormal matrix; a translation in column 3 is not
	// undone.
	dst = mat[0] * src.x + mat[1] * src.y + mat[2] * src.z + mat[3] * src.w;
}

inline float zxMat4::Trace() const { return mat[0][0] + mat[1][1] + mat[2][2] + mat[3][3]; }

inline zxMat4 zxMat4::Inverse() const {
	zxMat4 invMat = *this;
	invMat.InverseSelf();
	return invMat;
}

// Gives back the unchanged matrix when the fast method refuses it, which can happen for an
// invertible matrix. Use InverseFastSelf to see the failure and fall back to InverseSelf.
inline zxMat4 zxMat4::InverseFast() const {
	zxMat4 invMat = *this;
	invMat.InverseFastSelf();
	return invMat;
}

inline zxMat4 zxMat4::TransposeMultiply(const zxMat4 &a) const {
	zxMat4 dst;
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			// Uses column i of this matrix as row i of its transpose. With a translation present
			// the transpose is not the inverse, so this does not give a relative transform as it
			// does for zxMat3.
			dst[i][j] = mat[0][i] * a[0][j] + mat[1][i] * a[1][j] + mat[2][i] * a[2][j] + mat[3][i] * a[3][j];
		}
	}
	return dst;
}

// Defined down here because it returns a zxMat4 by value, which needs the complete class. The
// arguments run down the columns of mat, which is what transposes it.
inline zxMat4 zxMat3::ToMat4() const {
	return zxMat4(mat[0][0], mat[1][0], mat[2][0], 0.0f, mat[0][1], mat[1][1], mat[2][1], 0.0f, mat[0][2],
				  mat[1][2], mat[2][2], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

//
// zxMat5
//

class zxMat5 {
public:
	zxMat5() = default;
	constexpr zxMat5(const zxVec5 &v0, const zxVec5 &v1, const zxVec5 &v2, const zxVec5 &v3, const zxVec5 &v4)
		: mat{ v0, v1, v2, v3, v4 } {}
	explicit zxMat5(const float src[5][5]);

	const zxVec5 &operator[](int index) const { return mat[index]; }
	zxVec5 &operator[](int index) { return mat[index]; }
	zxMat5 operator*(float a) const;
	// each row dotted with vec
	zxVec5 operator*(const zxVec5 &vec) const;
	zxMat5 operator*(const zxMat5 &a) const;
	zxMat5 operator+(const zxMat5 &a) const;
	zxMat5 operator-(const zxMat5 &a) const;
	zxMat5 &operator*=(float a);
	zxMat5 &operator*=(const zxMat5 &a);
	zxMat5 &operator+=(const zxMat5 &a);
	zxMat5 &operator-=(const zxMat5 &a);

	friend zxMat5 operator*(float a, const zxMat5 &mat);
	friend zxVec5 operator*(const zxVec5 &vec, const zxMat5 &mat);
	friend zxVec5 &operator*=(zxVec5 &vec, const zxMat5 &mat);

	bool Compare(const zxMat5 &a) const;
	bool Compare(const zxMat5 &a, float epsilon) const;
	bool operator==(const zxMat5 &a) const;
	bool operator!=(const zxMat5 &a) const;

	void Zero();
	void Identity();
	bool IsIdentity(float epsilon = MATRIX_EPSILON) const;
	bool IsSymmetric(float epsilon = MATRIX_EPSILON) const;
	bool IsDiagonal(float epsilon = MATRIX_EPSILON) const;

	float Trace() const;
	float Determinant() const;
	zxMat5 Transpose() const;
	zxMat5 &TransposeSelf();
	zxMat5 Inverse() const;
	bool InverseSelf();
	zxMat5 InverseFast() const;
	// Works from a 3x3 top left block and a 2x2 remainder, and fails if either step meets a
	// singular block. Swapping axes 0 and 3 of the identity puts a zero row in that 3x3 block, so
	// the matrix is refused although InverseSelf can invert it.
	bool InverseFastSelf();

	int GetDimension() const { return 25; }

	const float *ToFloatPtr() const { return mat[0].ToFloatPtr(); }
	float *ToFloatPtr() { return mat[0].ToFloatPtr(); }
	const char *ToString(int precision = 2) const;

private:
	zxVec5 mat[5];
};

extern const zxMat5 mat5_zero;
extern const zxMat5 mat5_identity;

//
// zxMat6: four 3x3 blocks; SubMat3 0 top left, 1 top right, 2 bottom left, 3 bottom right
//

class zxMat6 {
public:
	zxMat6() = default;
	constexpr zxMat6(const zxVec6 &v0, const zxVec6 &v1, const zxVec6 &v2, const zxVec6 &v3, const zxVec6 &v4,
					 const zxVec6 &v5)
		: mat{ v0, v1, v2, v3, v4, v5 } {}
	// The blocks come in reading order, so SubMat3(0) to SubMat3(3) return m0 to m3.
	zxMat6(const zxMat3 &m0, const zxMat3 &m1, const zxMat3 &m2, const zxMat3 &m3);
	explicit zxMat6(const float src[6][6]);

	const zxVec6 &operator[](int index) const { return mat[index]; }
	zxVec6 &operator[](int index) { return mat[index]; }
	zxMat6 operator*(float a) const;
	// each row dotted with vec
	zxVec6 operator*(const zxVec6 &vec) const;
	zxMat6 operator*(const zxMat6 &a) const;
	zxMat6 operator+(const zxMat6 &a) const;
	zxMat6 operator-(const zxMat6 &a) const;
	zxMat6 &operator*=(float a);
	zxMat6 &operator*=(const zxMat6 &a);
	zxMat6 &operator+=(const zxMat6 &a);
	zxMat6 &operator-=(const zxMat6 &a);

	friend zxMat6 operator*(float a, const zxMat6 &mat);
	friend zxVec6 operator*(const zxVec6 &vec, const zxMat6 &mat);
	friend zxVec6 &operator*=(zxVec6 &vec, const zxMat6 &mat);

	bool Compare(const zxMat6 &a) const;
	bool Compare(const zxMat6 &a, float epsilon) const;
	bool operator==(const zxMat6 &a) const;
	bool operator!=(const zxMat6 &a) const;

	void Zero();
	void Identity();
	bool IsIdentity(float epsilon = MATRIX_EPSILON) const;
	bool IsSymmetric(float epsilon = MATRIX_EPSILON) const;
	bool IsDiagonal(float epsilon = MATRIX_EPSILON) const;

	zxMat3 SubMat3(int n) const;
	float Trace() const;
	float Determinant() const;
	zxMat6 Transpose() const;
	zxMat6 &TransposeSelf();
	zxMat6 Inverse() const;
	bool InverseSelf();
	zxMat6 InverseFast() const;
	// Splits the matrix into its four 3x3 blocks. It fails when SubMat3(0) is singular, for
	// example with zero blocks on the diagonal and identity blocks beside them, even though that
	// matrix is its own inverse.
	bool InverseFastSelf();

	int GetDimension() const { return 36; }

	const float *ToFloatPtr() const { return mat[0].ToFloatPtr(); }
	float *ToFloatPtr() { return mat[0].ToFloatPtr(); }
	const char *ToString(int precision = 2) const;

private:
	zxVec6 mat[6];
};

extern const zxMat6 mat6_zero;
extern const zxMat6 mat6_identity;

// Element-wise helpers shared by the larger sizes; N is the side length.
namespace zxMatrixDetail {

// Each element depends only on the one at the same position, so dst may be src; operator*= uses it
// that way. Add and Sub allow the same.
template<int N> inline void Scale(float *dst, const float *src, float a) {
	for (int i = 0; i < N * N; i++) {
		dst[i] = src[i] * a;
	}
}

template<int N> inline void Add(float *dst, const float *a, const float *b) {
	for (int i = 0; i < N * N; i++) {
		dst[i] = a[i] + b[i];
	}
}

template<int N> inline void Sub(float *dst, const float *a, const float *b) {
	for (int i = 0; i < N * N; i++) {
		dst[i] = a[i] - b[i];
	}
}

// dst = a * b; dst must not alias a or b
template<int N> inline void Multiply(float *dst, const float *a, const float *b) {
	for (int i = 0; i < N; i++) {
		for (int j = 0; j < N; j++) {
			// b[j] is the k = 0 term, the top of column j in b, which is why the loop below starts
			// at 1. Writing dst while a and b are still being read is what rules out aliasing.
			float sum = a[i * N] * b[j];
			for (int k = 1; k < N; k++) {
				sum += a[i * N + k] * b[k * N + j];
			}
			dst[i * N + j] = sum;
		}
	}
}

// dst = m * v; dst must not alias v
template<int N> inline void MultiplyVec(float *dst, const float *m, const float *v) {
	for (int i = 0; i < N; i++) {
		float sum = m[i * N] * v[0];
		for (int k = 1; k < N; k++) {
			sum += m[i * N + k] * v[k];
		}
		dst[i] = sum;
	}
}

// Compares as floats rather than bytes, so 0.0 and -0.0 count as equal, and a matrix containing a
// NaN is not equal even to itself.
template<int N> inline bool Equal(const float *a, const float *b) {
	for (int i = 0; i < N * N; i++) {
		if (a[i] != b[i]) {
			return false;
		}
	}
	return true;
}

// The bound applies to each element separately, not to the sum of the differences, and a
// difference of exactly epsilon passes.
template<int N> inline bool Near(const float *a, const float *b, float epsilon) {
	for (int i = 0; i < N * N; i++) {
		if (zxMath::Fabs(a[i] - b[i]) > epsilon) {
			return false;
		}
	}
	return true;
}

template<int N> inline void SetIdentity(float *m) {
	for (int i = 0; i < N; i++) {
		for (int j = 0; j < N; j++) {
			m[i * N + j] = (i == j) ? 1.0f : 0.0f;
		}
	}
}

template<int N> inline bool NearIdentity(const float *m, float epsilon) {
	for (int i = 0; i < N; i++) {
		for (int j = 0; j < N; j++) {
			if (zxMath::Fabs(m[i * N + j] - (i == j ? 1.0f : 0.0f)) > epsilon) {
				return false;
			}
		}
	}
	return true;
}

template<int N> inline bool NearSymmetric(const float *m, float epsilon) {
	// Visits only the elements below the diagonal and compares each with its mirror, so each pair
	// is tested once: 10 pairs for N = 5, 15 for N = 6.
	for (int i = 1; i < N; i++) {
		for (int j = 0; j < i; j++) {
			if (zxMath::Fabs(m[i * N + j] - m[j * N + i]) > epsilon) {
				return false;
			}
		}
	}
	return true;
}

template<int N> inline bool NearDiagonal(const float *m, float epsilon) {
	for (int i = 0; i < N; i++) {
		for (int j = 0; j < N; j++) {
			if (i != j && zxMath::Fabs(m[i * N + j]) > epsilon) {
				return false;
			}
		}
	}
	return true;
}

template<int N> inline float Trace(const float *m) {
	float sum = m[0];
	for (int i = 1; i < N; i++) {
		// Moving down one row and right one column is a step of N + 1 floats: for N = 5 the
		// diagonal lies at 0, 6, 12, 18 and 24.
		sum += m[i * N + i];
	}
	return sum;
}

} // namespace zxMatrixDetail

//
// zxMat5 inline
//

inline zxMat5::zxMat5(const float src[5][5]) {
	for (int i = 0; i < 5; i++) {
		for (int j = 0; j < 5; j++) {
			mat[i][j] = src[i][j];
		}
	}
}

inline zxMat5 zxMat5::operator*(float a) const {
	zxMat5 dst;
	zxMatrixDetail::Scale<5>(dst.ToFloatPtr(), ToFloatPtr(), a);
	return dst;
}

inline zxVec5 zxMat5::operator*(const zxVec5 &vec) const {
	zxVec5 dst;
	// dst is a fresh vector, which meets the no-alias rule of MultiplyVec. The matrix product does
	// the same for Multiply.
	zxMatrixDetail::MultiplyVec<5>(dst.ToFloatPtr(), ToFloatPtr(), vec.ToFloatPtr());
	return dst;
}

inline zxMat5 zxMat5::operator*(const zxMat5 &a) const {
	zxMat5 dst;
	zxMatrixDetail::Multiply<5>(dst.ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr());
	return dst;
}

inline zxMat5 zxMat5::operator+(const zxMat5 &a) const {
	zxMat5 dst;
	zxMatrixDetail::Add<5>(dst.ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr());
	return dst;
}

inline zxMat5 zxMat5::operator-(const zxMat5 &a) const {
	zxMat5 dst;
	zxMatrixDetail::Sub<5>(dst.ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr());
	return dst;
}

inline zxMat5 &zxMat5::operator*=(float a) {
	// Scales in place; source and destination are deliberately the same array.
	zxMatrixDetail::Scale<5>(ToFloatPtr(), ToFloatPtr(), a);
	return *this;
}

// Goes through operator* and its separate result. Calling Multiply with this matrix as the
// destination would break its aliasing rule.
inline zxMat5 &zxMat5::operator*=(const zxMat5 &a) {
	*this = *this * a;
	return *this;
}

inline zxMat5 &zxMat5::operator+=(const zxMat5 &a) {
	zxMatrixDetail::Add<5>(ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr());
	return *this;
}

inline zxMat5 &zxMat5::operator-=(const zxMat5 &a) {
	zxMatrixDetail::Sub<5>(ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr());
	return *this;
}

inline zxMat5 operator*(float a, const zxMat5 &mat) { return mat * a; }
inline zxVec5 operator*(const zxVec5 &vec, const zxMat5 &mat) { return mat * vec; }

inline zxVec5 &operator*=(zxVec5 &vec, const zxMat5 &mat) {
	vec = mat * vec;
	return vec;
}

inline bool zxMat5::Compare(const zxMat5 &a) const { return zxMatrixDetail::Equal<5>(ToFloatPtr(), a.ToFloatPtr()); }

inline bool zxMat5::Compare(const zxMat5 &a, float epsilon) const {
	return zxMatrixDetail::Near<5>(ToFloatPtr(), a.ToFloatPtr(), epsilon);
}

inline bool zxMat5::operator==(const zxMat5 &a) const { return Compare(a); }
inline bool zxMat5::operator!=(const zxMat5 &a) const { return !Compare(a); }

// Clears the bytes directly, which works because a float with all bits zero is 0.0f and the rows
// are plain packed floats.
inline void zxMat5::Zero() { memset(mat, 0, sizeof(mat)); }
inline void zxMat5::Identity() { zxMatrixDetail::SetIdentity<5>(ToFloatPtr()); }

inline bool zxMat5::IsIdentity(float epsilon) const { return zxMatrixDetail::NearIdentity<5>(ToFloatPtr(), epsilon); }

inline bool zxMat5::IsSymmetric(float epsilon) const {
	return zxMatrixDetail::NearSymmetric<5>(ToFloatPtr(), epsilon);
}

inline bool zxMat5::IsDiagonal(float epsilon) const { return zxMatrixDetail::NearDiagonal<5>(ToFloatPtr(), epsilon); }

inline float zxMat5::Trace() const { return zxMatrixDetail::Trace<5>(ToFloatPtr()); }

inline zxMat5 zxMat5::Inverse() const {
	zxMat5 invMat = *this;
	invMat.InverseSelf();
	return invMat;
}

// A refused matrix comes back unchanged, and that includes invertible ones whose 3x3 top left
// block is singular.
inline zxMat5 zxMat5::InverseFast() const {
	zxMat5 invMat = *this;
	invMat.InverseFastSelf();
	return invMat;
}

//
// zxMat6 inline
//

inline zxMat6::zxMat6(const zxMat3 &m0, const zxMat3 &m1, const zxMat3 &m2, const zxMat3 &m3) {
	for (int i = 0; i < 3; i++) {
		// One pass fills a row of the upper half from m0 and m1, and the next line the matching
		// row of the lower half from m2 and m3.
		mat[i].Set(m0[i][0], m0[i][1], m0[i][2], m1[i][0], m1[i][1], m1[i][2]);
		mat[i + 3].Set(m2[i][0], m2[i][1], m2[i][2], m3[i][0], m3[i][1], m3[i][2]);
	}
}

inline zxMat6::zxMat6(const float src[6][6]) {
	for (int i = 0; i < 6; i++) {
		mat[i].Set(src[i][0], src[i][1], src[i][2], src[i][3], src[i][4], src[i][5]);
	}
}

inline zxMat6 zxMat6::operator*(float a) const {
	zxMat6 dst;
	zxMatrixDetail::Scale<6>(dst.ToFloatPtr(), ToFloatPtr(), a);
	return dst;
}

inline zxVec6 zxMat6::operator*(const zxVec6 &vec) const {
	zxVec6 dst;
	zxMatrixDetail::MultiplyVec<6>(dst.ToFloatPtr(), ToFloatPtr(), vec.ToFloatPtr());
	return dst;
}

inline zxMat6 zxMat6::operator*(const zxMat6 &a) const {
	zxMat6 dst;
	zxMatrixDetail::Multiply<6>(dst.ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr());
	return dst;
}

inline zxMat6 zxMat6::operator+(const zxMat6 &a) const {
	zxMat6 dst;
	zxMatrixDetail::Add<6>(dst.ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr());
	return dst;
}

inline zxMat6 zxMat6::operator-(const zxMat6 &a) const {
	zxMat6 dst;
	zxMatrixDetail::Sub<6>(dst.ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr());
	return dst;
}

inline zxMat6 &zxMat6::operator*=(float a) {
	zxMatrixDetail::Scale<6>(ToFloatPtr(), ToFloatPtr(), a);
	return *this;
}

// Needs the temporary from operator* for the same reason as the smaller sizes, so m *= m is
// allowed.
inline zxMat6 &zxMat6::operator*=(const zxMat6 &a) {
	*this = *this * a;
	return *this;
}

inline zxMat6 &zxMat6::operator+=(const zxMat6 &a) {
	zxMatrixDetail::Add<6>(ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr());
	return *this;
}

inline zxMat6 &zxMat6::operator-=(const zxMat6 &a) {
	zxMatrixDetail::Sub<6>(ToFloatPtr(), ToFloatPtr(), a.ToFloatPtr());
	return *this;
}

inline zxMat6 operator*(float a, const zxMat6 &mat) { return mat * a; }
inline zxVec6 operator*(const zxVec6 &vec, const zxMat6 &mat) { return mat * vec; }

inline zxVec6 &operator*=(zxVec6 &vec, const zxMat6 &mat) {
	vec = mat * vec;
	return vec;
}

inline bool zxMat6::Compare(const zxMat6 &a) const { return zxMatrixDetail::Equal<6>(ToFloatPtr(), a.ToFloatPtr()); }

inline bool zxMat6::Compare(const zxMat6 &a, float epsilon) const {
	return zxMatrixDetail::Near<6>(ToFloatPtr(), a.ToFloatPtr(), epsilon);
}

inline bool zxMat6::operator==(const zxMat6 &a) const { return Compare(a); }
inline bool zxMat6::operator!=(const zxMat6 &a) const { return !Compare(a); }

inline void zxMat6::Zero() { memset(mat, 0, sizeof(mat)); }
inline void zxMat6::Identity() { zxMatrixDetail::SetIdentity<6>(ToFloatPtr()); }

inline bool zxMat6::IsIdentity(float epsilon) const { return zxMatrixDetail::NearIdentity<6>(ToFloatPtr(), epsilon); }

inline bool zxMat6::IsSymmetric(float epsilon) const {
	return zxMatrixDetail::NearSymmetric<6>(ToFloatPtr(), epsilon);
}

inline bool zxMat6::IsDiagonal(float epsilon) const { return zxMatrixDetail::NearDiagonal<6>(ToFloatPtr(), epsilon); }

inline zxMat3 zxMat6::SubMat3(int n) const {
	// n / 2 picks the block row and n % 2 the block column, times 3 for the first element. n = 2
	// gives r = 3 and c = 0, the bottom left block. n must be 0 to 3; other values index outside
	// the matrix.
	const int r = (n / 2) * 3;
	const int c = (n % 2) * 3;
	return zxMat3(mat[r + 0][c + 0], mat[r + 0][c + 1], mat[r + 0][c + 2], mat[r + 1][c + 0], mat[r + 1][c + 1],
				  mat[r + 1][c + 2], mat[r + 2][c + 0], mat[r + 2][c + 1], mat[r + 2][c + 2]);
}

inline float zxMat6::Trace() const { return zxMatrixDetail::Trace<6>(ToFloatPtr()); }

inline zxMat6 zxMat6::Inverse() const {
	zxMat6 invMat = *this;
	invMat.InverseSelf();
	return invMat;
}

// As with zxMat5, the failure is not reported: the result is then simply a copy of this matrix.
inline zxMat6 zxMat6::InverseFast() const {
	zxMat6 invMat = *this;
	invMat.InverseFastSelf();
	return invMat;
}

// ToFloatPtr, the zxMatrixDetail templates and the inverses in Matrix.cpp find element (i, j) at i
// * N + j from the first row. Padding or an extra member in a vector type would shift the later
// rows, so these checks stop the build instead.
static_assert(sizeof(zxMat2) == 4 * sizeof(float), "zxMat2 is 4 packed floats");
static_assert(sizeof(zxMat3) == 9 * sizeof(float), "zxMat3 is 9 packed floats");
static_assert(sizeof(zxMat4) == 16 * sizeof(float), "zxMat4 is 16 packed floats");
static_assert(sizeof(zxMat5) == 25 * sizeof(float), "zxMat5 is 25 packed floats");
static_assert(sizeof(zxMat6) == 36 * sizeof(float), "zxMat6 is 36 packed floats");

#endif
