#ifndef NORV_ZXLIB_MATH_QUAT_H
#define NORV_ZXLIB_MATH_QUAT_H

// Unit quaternions, in which animation poses are blended, and their three-float
// compressed form. (x, y, z) is the axis times the sine of the half angle, w its cosine.
// The quaternion product composes like the matrix product of ToMat3: the left operand
// turns first.

#include "zxlib/math/Vector.h"

class zxAngles;
class zxRotation;
class zxMat3;
class zxMat4;
class zxCQuat;

class zxQuat {
public:
	float x;
	float y;
	float z;
	float w;

	zxQuat() = default;
	constexpr zxQuat(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

	void Set(float x, float y, float z, float w);

	float operator[](int index) const;
	float &operator[](int index);
	zxQuat operator-() const;
	zxQuat operator+(const zxQuat &a) const;
	zxQuat &operator+=(const zxQuat &a);
	zxQuat operator-(const zxQuat &a) const;
	zxQuat &operator-=(const zxQuat &a);
	zxQuat operator*(const zxQuat &a) const;
	// The vector turned as by ToMat3: vec * ToMat3().
	zxVec3 operator*(const zxVec3 &a) const;
	zxQuat operator*(float a) const;
	zxQuat &operator*=(const zxQuat &a);
	zxQuat &operator*=(float a);

	friend zxQuat operator*(float a, const zxQuat &b);
	friend zxVec3 operator*(const zxVec3 &a, const zxQuat &b);

	bool Compare(const zxQuat &a) const;
	bool Compare(const zxQuat &a, float epsilon) const;
	bool operator==(const zxQuat &a) const;
	bool operator!=(const zxQuat &a) const;

	// The conjugate: the inverse turn of a unit quaternion.
	zxQuat Inverse() const;
	float Length() const;
	zxQuat &Normalize();

	// w of a unit quaternion with a non-negative w, from x, y and z.
	float CalcW() const;
	int GetDimension() const;

	zxAngles ToAngles() const;
	zxRotation ToRotation() const;
	zxMat3 ToMat3() const;
	zxMat4 ToMat4() const;
	zxCQuat ToCQuat() const;
	zxVec3 ToAngularVelocity() const;
	const float *ToFloatPtr() const;
	float *ToFloatPtr();
	const char *ToString(int precision = 2) const;

	// Spherical interpolation along the shorter arc; the result is not renormalised.
	zxQuat &Slerp(const zxQuat &from, const zxQuat &to, float t);
};

static_assert(sizeof(zxQuat) == 16, "zxQuat is four packed floats");

inline void zxQuat::Set(float x, float y, float z, float w) {
	this->x = x;
	this->y = y;
	this->z = z;
	this->w = w;
}

inline float zxQuat::operator[](int index) const { return (&x)[index]; }
inline float &zxQuat::operator[](int index) { return (&x)[index]; }

inline zxQuat zxQuat::operator-() const { return zxQuat(-x, -y, -z, -w); }

inline zxQuat zxQuat::operator+(const zxQuat &a) const { return zxQuat(x + a.x, y + a.y, z + a.z, w + a.w); }

inline zxQuat &zxQuat::operator+=(const zxQuat &a) {
	x += a.x;
	y += a.y;
	z += a.z;
	w += a.w;
	return *this;
}

inline zxQuat zxQuat::operator-(const zxQuat &a) const { return zxQuat(x - a.x, y - a.y, z - a.z, w - a.w); }

inline zxQuat &zxQuat::operator-=(const zxQuat &a) {
	x -= a.x;
	y -= a.y;
	z -= a.z;
	w -= a.w;
	return *this;
}

inline zxQuat zxQuat::operator*(const zxQuat &a) const {
	return zxQuat(w * a.x + x * a.w + y * a.z - z * a.y, w * a.y + y * a.w + z * a.x - x * a.z,
				  w * a.z + z * a.w + x * a.y - y * a.x, w * a.w - x * a.x - y * a.y - z * a.z);
}

inline zxVec3 zxQuat::operator*(const zxVec3 &a) const {
	// a.x * row 0 + a.y * row 1 + a.z * row 2 of ToMat3, without building the matrix
	const float x2 = x + x, y2 = y + y, z2 = z + z;
	const float xx = x * x2, xy = x * y2, xz = x * z2;
	const float yy = y * y2, yz = y * z2, zz = z * z2;
	const float wx = w * x2, wy = w * y2, wz = w * z2;
	return zxVec3(a.x * (1.0f - (yy + zz)) + a.y * (xy + wz) + a.z * (xz - wy),
				  a.x * (xy - wz) + a.y * (1.0f - (xx + zz)) + a.z * (yz + wx),
				  a.x * (xz + wy) + a.y * (yz - wx) + a.z * (1.0f - (xx + yy)));
}

inline zxQuat zxQuat::operator*(float a) const { return zxQuat(x * a, y * a, z * a, w * a); }

inline zxQuat operator*(float a, const zxQuat &b) { return b * a; }

inline zxVec3 operator*(const zxVec3 &a, const zxQuat &b) { return b * a; }

inline zxQuat &zxQuat::operator*=(const zxQuat &a) {
	*this = *this * a;
	return *this;
}

inline zxQuat &zxQuat::operator*=(float a) {
	x *= a;
	y *= a;
	z *= a;
	w *= a;
	return *this;
}

inline bool zxQuat::Compare(const zxQuat &a) const { return x == a.x && y == a.y && z == a.z && w == a.w; }

inline bool zxQuat::Compare(const zxQuat &a, float epsilon) const {
	if (zxMath::Fabs(x - a.x) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(y - a.y) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(z - a.z) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(w - a.w) > epsilon) {
		return false;
	}
	return true;
}

inline bool zxQuat::operator==(const zxQuat &a) const { return Compare(a); }
inline bool zxQuat::operator!=(const zxQuat &a) const { return !Compare(a); }

inline zxQuat zxQuat::Inverse() const { return zxQuat(-x, -y, -z, w); }

inline float zxQuat::Length() const { return zxMath::Sqrt(x * x + y * y + z * z + w * w); }

inline zxQuat &zxQuat::Normalize() {
	const float sqrLength = x * x + y * y + z * z + w * w;
	// a zero quaternion has no direction to keep; leave it alone
	if (sqrLength != 0.0f) {
		const float invLength = zxMath::InvSqrt(sqrLength);
		x *= invLength;
		y *= invLength;
		z *= invLength;
		w *= invLength;
	}
	return *this;
}

// The absolute value keeps slightly over-long inputs finite.
inline float zxQuat::CalcW() const { return zxMath::Sqrt(zxMath::Fabs(1.0f - (x * x + y * y + z * z))); }

inline int zxQuat::GetDimension() const { return 4; }
inline const float *zxQuat::ToFloatPtr() const { return &x; }
inline float *zxQuat::ToFloatPtr() { return &x; }

//
// zxCQuat: the vector part of a unit quaternion whose w is taken as non-negative
//

class zxCQuat {
public:
	float x;
	float y;
	float z;

	zxCQuat() = default;
	constexpr zxCQuat(float x, float y, float z) : x(x), y(y), z(z) {}

	void Set(float x, float y, float z);

	float operator[](int index) const;
	float &operator[](int index);

	bool Compare(const zxCQuat &a) const;
	bool Compare(const zxCQuat &a, float epsilon) const;
	bool operator==(const zxCQuat &a) const;
	bool operator!=(const zxCQuat &a) const;

	int GetDimension() const;

	zxAngles ToAngles() const;
	zxRotation ToRotation() const;
	zxMat3 ToMat3() const;
	zxMat4 ToMat4() const;
	zxQuat ToQuat() const;
	const float *ToFloatPtr() const;
	float *ToFloatPtr();
	const char *ToString(int precision = 2) const;
};

static_assert(sizeof(zxCQuat) == 12, "zxCQuat is three packed floats");

inline void zxCQuat::Set(float x, float y, float z) {
	this->x = x;
	this->y = y;
	this->z = z;
}

inline float zxCQuat::operator[](int index) const { return (&x)[index]; }
inline float &zxCQuat::operator[](int index) { return (&x)[index]; }

inline bool zxCQuat::Compare(const zxCQuat &a) const { return x == a.x && y == a.y && z == a.z; }

inline bool zxCQuat::Compare(const zxCQuat &a, float epsilon) const {
	if (zxMath::Fabs(x - a.x) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(y - a.y) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(z - a.z) > epsilon) {
		return false;
	}
	return true;
}

inline bool zxCQuat::operator==(const zxCQuat &a) const { return Compare(a); }
inline bool zxCQuat::operator!=(const zxCQuat &a) const { return !Compare(a); }

inline int zxCQuat::GetDimension() const { return 3; }

inline zxQuat zxCQuat::ToQuat() const {
	// the absolute value keeps slightly over-long inputs finite
	return zxQuat(x, y, z, zxMath::Sqrt(zxMath::Fabs(1.0f - (x * x + y * y + z * z))));
}

inline const float *zxCQuat::ToFloatPtr() const { return &x; }
inline float *zxCQuat::ToFloatPtr() { return &x; }

#endif
