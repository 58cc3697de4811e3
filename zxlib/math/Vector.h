/*
 * Provides float vectors of two to six components, plus a polar form that converts back to a
 * Cartesian vector. The storage is plain consecutive floats, and indexing, raw float pointers and
 * the views of a larger vector as a smaller one read that storage directly, so member order is
 * part of the contract. Binary operators return new values, while compound operators, normalizing,
 * clamping and snapping change the object in place. Multiplying two vectors gives their dot
 * product, and the projection and basis helpers of the three-component type are built from that
 * and the cross product. Angles in the polar form are degrees and are turned into radians only
 * when converting.
 */
#ifndef NORV_ZXLIB_MATH_VECTOR_H
#define NORV_ZXLIB_MATH_VECTOR_H

// Fixed-size vectors. Axis convention of the whole engine: x forward, y left, z up;
// yaw turns from +x towards +y about z, pitch is measured from the horizontal plane.

#include <cstddef>

#include "zxlib/math/Math.h"

// Declarations are enough here because these types appear only as return types of zxVec3 members.
// Code that calls such a member needs the full class; zxPolar3 is defined at the end of this
// header because it returns a zxVec3 by value itself.
class zxAngles;
class zxMat3;
class zxPolar3;

//
// zxVec2
//

class zxVec2 {
public:
	float x;
	float y;

	// Being defaulted, this leaves the floats unset in a plain "zxVec2 v;", while "zxVec2()" or
	// "zxVec2{}" zeroes them. Call Set or Zero before reading a plainly declared vector.
	zxVec2() = default;
	constexpr zxVec2(const float x, const float y) : x(x), y(y) {}

	void Set(const float x, const float y);
	void Zero();

	float operator[](int index) const;
	float &operator[](int index);
	zxVec2 operator-() const;
	float operator*(const zxVec2 &a) const;
	zxVec2 operator*(const float a) const;
	zxVec2 operator/(const float a) const;
	zxVec2 operator+(const zxVec2 &a) const;
	zxVec2 operator-(const zxVec2 &a) const;
	zxVec2 &operator+=(const zxVec2 &a);
	zxVec2 &operator-=(const zxVec2 &a);
	zxVec2 &operator/=(const zxVec2 &a);
	zxVec2 &operator/=(const float a);
	zxVec2 &operator*=(const float a);

	// A member operator needs the vector on the left, so this free function is what allows 2.0f *
	// v beside v * 2.0f.
	friend zxVec2 operator*(const float a, const zxVec2 &b);

	bool Compare(const zxVec2 &a) const;
	bool Compare(const zxVec2 &a, const float epsilon) const;
	bool operator==(const zxVec2 &a) const;
	bool operator!=(const zxVec2 &a) const;

	float Length() const;
	float LengthFast() const;
	float LengthSqr() const;
	float Normalize();
	float NormalizeFast();
	zxVec2 &Truncate(float length);
	void Clamp(const zxVec2 &min, const zxVec2 &max);
	void Snap();
	void SnapInt();

	int GetDimension() const;

	const float *ToFloatPtr() const;
	float *ToFloatPtr();
	const char *ToString(int precision = 2) const;

	void Lerp(const zxVec2 &v1, const zxVec2 &v2, const float l);
};

// Declared here and defined once elsewhere, so users share one constant object; the macro below is
// just a second spelling of the same name.
extern const zxVec2 vec2_origin;
#define vec2_zero vec2_origin

inline void zxVec2::Set(const float x, const float y) {
	this->x = x;
	this->y = y;
}

inline void zxVec2::Zero() { x = y = 0.0f; }

// Steps from the address of x, so index 0 is x and 1 is y. The index is not range checked, and
// reordering the members would change what each index means.
inline float zxVec2::operator[](int index) const { return (&x)[index]; }
inline float &zxVec2::operator[](int index) { return (&x)[index]; }

inline zxVec2 zxVec2::operator-() const { return zxVec2(-x, -y); }
// Dot product, not a component-wise product: (1, 2) * (3, 4) is 3 + 8 = 11. Two perpendicular
// vectors give 0.
inline float zxVec2::operator*(const zxVec2 &a) const { return x * a.x + y * a.y; }
inline zxVec2 zxVec2::operator*(const float a) const { return zxVec2(x * a, y * a); }
inline zxVec2 zxVec2::operator/(const float a) const {
	// One division and two multiplications replace two divisions, so the last bit can differ from
	// dividing each component. The divisor must not be zero.
	const float inva = 1.0f / a;
	return zxVec2(x * inva, y * inva);
}
inline zxVec2 operator*(const float a, const zxVec2 &b) { return zxVec2(b.x * a, b.y * a); }
inline zxVec2 zxVec2::operator+(const zxVec2 &a) const { return zxVec2(x + a.x, y + a.y); }
inline zxVec2 zxVec2::operator-(const zxVec2 &a) const { return zxVec2(x - a.x, y - a.y); }

inline zxVec2 &zxVec2::operator+=(const zxVec2 &a) {
	x += a.x;
	y += a.y;
	return *this;
}
inline zxVec2 &zxVec2::operator-=(const zxVec2 &a) {
	x -= a.x;
	y -= a.y;
	return *this;
}
// Divides component by component, unlike vector times vector, which is a dot product. Each
// component of the divisor must be non-zero.
inline zxVec2 &zxVec2::operator/=(const zxVec2 &a) {
	x /= a.x;
	y /= a.y;
	return *this;
}
inline zxVec2 &zxVec2::operator/=(const float a) {
	const float inva = 1.0f / a;
	x *= inva;
	y *= inva;
	return *this;
}
// The factor is taken by value, so v *= v.x scales both components by the original x even though x
// is overwritten first.
inline zxVec2 &zxVec2::operator*=(const float a) {
	x *= a;
	y *= a;
	return *this;
}

// Exact comparison: 0.0f and -0.0f count as equal, while rounding noise in the last bit makes two
// vectors differ. Use the epsilon form for computed values.
inline bool zxVec2::Compare(const zxVec2 &a) const { return x == a.x && y == a.y; }
// Tests each axis separately rather than the distance between the points, and a difference of
// exactly epsilon still passes. With epsilon 0.1, offsets of 0.09 on both axes pass although the
// points are about 0.127 apart.
inline bool zxVec2::Compare(const zxVec2 &a, const float epsilon) const {
	if (zxMath::Fabs(x - a.x) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(y - a.y) > epsilon) {
		return false;
	}
	return true;
}
inline bool zxVec2::operator==(const zxVec2 &a) const { return Compare(a); }
inline bool zxVec2::operator!=(const zxVec2 &a) const { return !Compare(a); }

inline float zxVec2::LengthSqr() const { return x * x + y * y; }
inline float zxVec2::Length() const { return zxMath::Sqrt(x * x + y * y); }
inline float zxVec2::LengthFast() const {
	const float sqrLength = x * x + y * y;
	// s times 1/sqrt(s) equals sqrt(s), so the length comes from the reciprocal root without a
	// separate square root; its accuracy is that of RSqrt.
	return sqrLength * zxMath::RSqrt(sqrLength);
}
// Scales to unit length and returns the length held before the call. For (3, 4) the squared length
// is 25 and the inverse 0.2, leaving (0.6, 0.8) and returning 25 * 0.2 = 5. There is no branch for
// a zero vector, so its squared length of 0 goes straight to InvSqrt.
inline float zxVec2::Normalize() {
	const float sqrLength = x * x + y * y;
	const float invLength = zxMath::InvSqrt(sqrLength);
	x *= invLength;
	y *= invLength;
	return sqrLength * invLength;
}
// Same steps as Normalize but with RSqrt, so both the resulting unit length and the returned old
// length are only as accurate as that function.
inline float zxVec2::NormalizeFast() {
	const float sqrLength = x * x + y * y;
	const float invLength = zxMath::RSqrt(sqrLength);
	x *= invLength;
	y *= invLength;
	return sqrLength * invLength;
}
// Only ever shortens: a vector already within the limit is left untouched. Truncating (3, 4) to
// 2.5 compares 25 with 6.25, scales by 2.5 * 0.2 = 0.5 and leaves (1.5, 2). Returns itself so that
// calls can be chained.
inline zxVec2 &zxVec2::Truncate(float length) {
	// Must come before the squared comparison, where a negative limit would lose its sign and act
	// like a positive one.
	if (length <= 0.0f) {
		Zero();
	} else {
		const float length2 = LengthSqr();
		// Comparing squares avoids a root for vectors that are short enough, and since the limit
		// is above zero here, InvSqrt never receives zero.
		if (length2 > length * length) {
			const float ilength = length * zxMath::InvSqrt(length2);
			x *= ilength;
			y *= ilength;
		}
	}
	return *this;
}
// Expects min to be no greater than max on each axis. The lower bound is tested first, so with
// crossed bounds a value below min becomes min even though that exceeds max.
inline void zxVec2::Clamp(const zxVec2 &min, const zxVec2 &max) {
	if (x < min.x) {
		x = min.x;
	} else if (x > max.x) {
		x = max.x;
	}
	if (y < min.y) {
		y = min.y;
	} else if (y > max.y) {
		y = max.y;
	}
}
inline void zxVec2::Snap() {
	// Rounds to the nearest whole number with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
	x = floorf(x + 0.5f);
	y = floorf(y + 0.5f);
}
inline void zxVec2::SnapInt() {
	// The integer cast drops the fraction towards zero, so 2.7 becomes 2 and -2.7 becomes -2,
	// where Snap would give 3 and -3. The value must fit in an int.
	x = float(int(x));
	y = float(int(y));
}
inline int zxVec2::GetDimension() const { return 2; }
inline const float *zxVec2::ToFloatPtr() const { return &x; }
inline float *zxVec2::ToFloatPtr() { return &x; }

//
// zxVec3
//

class zxVec3 {
public:
	// The three floats must stay in this order and without padding: indexing, ToVec2, and the
	// zxVec4, zxVec5 and zxVec6 views all depend on it.
	float x;
	float y;
	float z;

	zxVec3() = default;
	constexpr zxVec3(const float x, const float y, const float z) : x(x), y(y), z(z) {}
	// From a direction mask as built by DirectionMask: each axis -1, +1 or 0.
	explicit zxVec3(int directionMask);
	// A lone float or double would silently convert to a direction mask.
	explicit zxVec3(float) = delete;
	explicit zxVec3(double) = delete;

	void Set(const float x, const float y, const float z);
	void Zero();

	float operator[](const int index) const;
	float &operator[](const int index);
	zxVec3 operator-() const;
	float operator*(const zxVec3 &a) const;
	zxVec3 operator*(const float a) const;
	zxVec3 operator/(const float a) const;
	zxVec3 operator+(const zxVec3 &a) const;
	zxVec3 operator-(const zxVec3 &a) const;
	zxVec3 &operator+=(const zxVec3 &a);
	zxVec3 &operator-=(const zxVec3 &a);
	zxVec3 &operator/=(const zxVec3 &a);
	zxVec3 &operator/=(const float a);
	zxVec3 &operator*=(const float a);

	friend zxVec3 operator*(const float a, const zxVec3 &b);

	bool Compare(const zxVec3 &a) const;
	bool Compare(const zxVec3 &a, const float epsilon) const;
	bool operator==(const zxVec3 &a) const;
	bool operator!=(const zxVec3 &a) const;

	// Both repair functions return true only when they changed something, so a caller can tell
	// whether the vector is still the one it passed in.
	bool FixDegenerateNormal();
	bool FixDenormals();

	zxVec3 Cross(const zxVec3 &a) const;
	zxVec3 &Cross(const zxVec3 &a, const zxVec3 &b);
	float Length() const;
	float LengthSqr() const;
	float LengthFast() const;
	float Normalize();
	float NormalizeFast();
	zxVec3 &Truncate(float length);
	void Clamp(const zxVec3 &min, const zxVec3 &max);
	void Snap();
	void SnapInt();

	int GetDimension() const;

	float ToYaw() const;
	float ToPitch() const;
	zxAngles ToAngles() const;
	zxPolar3 ToPolar() const;
	zxMat3 ToMat3() const;
	zxMat3 qvToMat3() const;
	const zxVec2 &ToVec2() const;
	zxVec2 &ToVec2();
	const float *ToFloatPtr() const;
	float *ToFloatPtr();
	const char *ToString(int precision = 2) const;

	int DirectionMask() const;
	zxVec3 ToNormal() const;

	void NormalVectors(zxVec3 &left, zxVec3 &down) const;
	void OrthogonalBasis(zxVec3 &left, zxVec3 &up) const;

	void ProjectOntoPlane(const zxVec3 &normal, const float overBounce = 1.0f);
	bool ProjectAlongPlane(const zxVec3 &normal, const float epsilon, const float overBounce = 1.0f);
	void ProjectSelfOntoSphere(const float radius);

	void Lerp(const zxVec3 &v1, const zxVec3 &v2, const float l);
	void SLerp(const zxVec3 &v1, const zxVec3 &v2, const float t);
};

// Guards the pointer stepping and reinterpret casts in this header. Adding a member, a virtual
// function or wider alignment would make code that treats packed floats as a zxVec3 read the wrong
// values, so it stops the build instead.
static_assert(sizeof(zxVec3) == 12, "zxVec3 is three packed floats");
static_assert(offsetof(zxVec3, y) == 4 && offsetof(zxVec3, z) == 8, "zxVec3 member layout");

extern const zxVec3 vec3_origin;
#define vec3_zero vec3_origin

inline void zxVec3::Set(const float x, const float y, const float z) {
	this->x = x;
	this->y = y;
	this->z = z;
}

inline void zxVec3::Zero() { x = y = z = 0.0f; }

inline float zxVec3::operator[](const int index) const { return (&x)[index]; }
inline float &zxVec3::operator[](const int index) { return (&x)[index]; }

inline zxVec3 zxVec3::operator-() const { return zxVec3(-x, -y, -z); }
// For a unit vector a this is the signed distance along a, which is how the projection functions
// use it.
inline float zxVec3::operator*(const zxVec3 &a) const { return x * a.x + y * a.y + z * a.z; }
inline zxVec3 zxVec3::operator*(const float a) const { return zxVec3(x * a, y * a, z * a); }
inline zxVec3 zxVec3::operator/(const float a) const {
	const float inva = 1.0f / a;
	return zxVec3(x * inva, y * inva, z * inva);
}
inline zxVec3 operator*(const float a, const zxVec3 &b) { return zxVec3(b.x * a, b.y * a, b.z * a); }
inline zxVec3 zxVec3::operator+(const zxVec3 &a) const { return zxVec3(x + a.x, y + a.y, z + a.z); }
inline zxVec3 zxVec3::operator-(const zxVec3 &a) const { return zxVec3(x - a.x, y - a.y, z - a.z); }

inline zxVec3 &zxVec3::operator+=(const zxVec3 &a) {
	x += a.x;
	y += a.y;
	z += a.z;
	return *this;
}
inline zxVec3 &zxVec3::operator-=(const zxVec3 &a) {
	x -= a.x;
	y -= a.y;
	z -= a.z;
	return *this;
}
inline zxVec3 &zxVec3::operator/=(const zxVec3 &a) {
	x /= a.x;
	y /= a.y;
	z /= a.z;
	return *this;
}
inline zxVec3 &zxVec3::operator/=(const float a) {
	const float inva = 1.0f / a;
	x *= inva;
	y *= inva;
	z *= inva;
	return *this;
}
inline zxVec3 &zxVec3::operator*=(const float a) {
	x *= a;
	y *= a;
	z *= a;
	return *this;
}

inline bool zxVec3::Compare(const zxVec3 &a) const { return x == a.x && y == a.y && z == a.z; }
inline bool zxVec3::Compare(const zxVec3 &a, const float epsilon) const {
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
inline bool zxVec3::operator==(const zxVec3 &a) const { return Compare(a); }
inline bool zxVec3::operator!=(const zxVec3 &a) const { return !Compare(a); }

// Cleans up normals that are meant to lie on an axis. (0, 0, 0.9999) becomes (0, 0, 1), and (1,
// 0.00001, 0) becomes (1, 0, 0). Other vectors are left alone and are not normalized.
inline bool zxVec3::FixDegenerateNormal() {
	float *v = &x;
	// Each comparison adds 0 or 1, giving the number of non-zero components that selects the case
	// below.
	const int nonZero = (x != 0.0f) + (y != 0.0f) + (z != 0.0f);
	if (nonZero == 0) {
		// A zero vector has no direction to preserve, so it is given a fixed one, straight down.
		z = -1.0f;
		return true;
	}
	if (nonZero == 1) {
		for (int i = 0; i < 3; i++) {
			if (v[i] != 0.0f) {
				// Keeps the side the normal points to, so -0.98 snaps to -1 and not to 1.
				const float unit = std::signbit(v[i]) ? -1.0f : 1.0f;
				// Already an exact axis vector, so nothing changes and the result must be false.
				if (v[i] == unit) {
					return false;
				}
				v[i] = unit;
				return true;
			}
		}
	}
	// At least two components are non-zero from here on. If one is exactly 1 or -1, the others can
	// only be noise in a unit vector and are cleared; the modulo picks the two remaining axes, for
	// example 0 and 1 when i is 2.
	for (int i = 0; i < 3; i++) {
		if (zxMath::Fabs(v[i]) == 1.0f) {
			v[(i + 1) % 3] = 0.0f;
			v[(i + 2) % 3] = 0.0f;
			return true;
		}
	}
	return false;
}

inline bool zxVec3::FixDenormals() {
	bool denormal = false;
	float *v = &x;
	for (int i = 0; i < 3; i++) {
		// The limit lies far above the smallest normal float, about 1.18e-38, so very small normal
		// values are flushed too. Excluding zero keeps the return value from reporting a change
		// where there was none.
		if (zxMath::Fabs(v[i]) < 1e-30f && v[i] != 0.0f) {
			v[i] = 0.0f;
			denormal = true;
		}
	}
	return denormal;
}

// Right-handed: x forward crossed with y left gives z up. Swapping the operands flips the sign,
// and parallel vectors give zero.
inline zxVec3 zxVec3::Cross(const zxVec3 &a) const {
	return zxVec3(y * a.z - z * a.y, z * a.x - x * a.z, x * a.y - y * a.x);
}
// Stores a cross b in this vector. Neither argument may be this vector itself, because x is
// overwritten before a.x and b.x are read for y and z.
inline zxVec3 &zxVec3::Cross(const zxVec3 &a, const zxVec3 &b) {
	x = a.y * b.z - a.z * b.y;
	y = a.z * b.x - a.x * b.z;
	z = a.x * b.y - a.y * b.x;
	return *this;
}

inline float zxVec3::LengthSqr() const { return x * x + y * y + z * z; }
inline float zxVec3::Length() const { return zxMath::Sqrt(x * x + y * y + z * z); }
inline float zxVec3::LengthFast() const {
	const float sqrLength = x * x + y * y + z * z;
	return sqrLength * zxMath::RSqrt(sqrLength);
}
// Returns the previous length, as in zxVec2, so direction and distance can both be had from one
// call.
inline float zxVec3::Normalize() {
	const float sqrLength = x * x + y * y + z * z;
	const float invLength = zxMath::InvSqrt(sqrLength);
	x *= invLength;
	y *= invLength;
	z *= invLength;
	return sqrLength * invLength;
}
inline float zxVec3::NormalizeFast() {
	const float sqrLength = x * x + y * y + z * z;
	const float invLength = zxMath::RSqrt(sqrLength);
	x *= invLength;
	y *= invLength;
	z *= invLength;
	return sqrLength * invLength;
}
// Shortens along the same direction and never lengthens; a limit of zero or less clears the
// vector.
inline zxVec3 &zxVec3::Truncate(float length) {
	if (length <= 0.0f) {
		Zero();
	} else {
		const float length2 = LengthSqr();
		if (length2 > length * length) {
			const float ilength = length * zxMath::InvSqrt(length2);
			x *= ilength;
			y *= ilength;
			z *= ilength;
		}
	}
	return *this;
}
inline void zxVec3::Clamp(const zxVec3 &min, const zxVec3 &max) {
	float *v = &x;
	for (int i = 0; i < 3; i++) {
		if (v[i] < min[i]) {
			v[i] = min[i];
		} else if (v[i] > max[i]) {
			v[i] = max[i];
		}
	}
}
inline void zxVec3::Snap() {
	x = floorf(x + 0.5f);
	y = floorf(y + 0.5f);
	z = floorf(z + 0.5f);
}
inline void zxVec3::SnapInt() {
	x = float(int(x));
	y = float(int(y));
	z = float(int(z));
}
inline int zxVec3::GetDimension() const { return 3; }
// A view of the same memory, not a copy: writing through the non-const form changes x and y here
// and leaves z alone. The reference is valid only as long as this vector.
inline const zxVec2 &zxVec3::ToVec2() const { return *reinterpret_cast<const zxVec2 *>(this); }
inline zxVec2 &zxVec3::ToVec2() { return *reinterpret_cast<zxVec2 *>(this); }
inline const float *zxVec3::ToFloatPtr() const { return &x; }
inline float *zxVec3::ToFloatPtr() { return &x; }

// Gives a horizontal unit left and a down vector as long as this one. For (1, 0, 0), left is (0,
// 1, 0) and down is (0, 0, -1). Pass outputs that are not this vector, since left is written
// before this is read again.
inline void zxVec3::NormalVectors(zxVec3 &left, zxVec3 &down) const {
	const float d = x * x + y * y;
	// A vertical vector has no horizontal part to turn by 90 degrees, so a fixed left is chosen.
	// This also catches x and y so small that their squares underflow to zero, which would leave
	// nothing to normalize.
	if (d == 0.0f) {
		left.Set(1.0f, 0.0f, 0.0f);
	} else {
		const float invLength = zxMath::InvSqrt(d);
		left.Set(-y * invLength, x * invLength, 0.0f);
	}
	down = left.Cross(*this);
}

// Unit left and up perpendicular to this unit vector, built from whichever axis pair
// is further from parallel; (this, left, up) is right-handed.
inline void zxVec3::OrthogonalBasis(zxVec3 &left, zxVec3 &up) const {
	// Keeps the root away from zero. Above 0.7, y * y + z * z exceeds 0.49; otherwise, for a unit
	// vector, x * x + y * y is at least about 0.51. The outputs must not be this vector, as both
	// branches read it after the first output is set.
	if (zxMath::Fabs(z) > 0.7f) {
		const float invLength = zxMath::InvSqrt(y * y + z * z);
		up.Set(0.0f, z * invLength, -y * invLength);
		// The operand order differs between the branches because a different vector is known
		// first; both orders keep the same handedness.
		left = up.Cross(*this);
	} else {
		const float invLength = zxMath::InvSqrt(x * x + y * y);
		left.Set(-y * invLength, x * invLength, 0.0f);
		up = Cross(left);
	}
}

// Removes the component along the normal, which should be of unit length. With normal (0, 0, 1),
// (1, 0, -2) has backoff -2 and becomes (1, 0, 0).
inline void zxVec3::ProjectOntoPlane(const zxVec3 &normal, const float overBounce) {
	float backoff = *this * normal;
	if (overBounce != 1.0f) {
		// An overBounce above 1 ends slightly on the front side whichever way the vector pointed.
		// With 1.5, z = -2 gives backoff -3 and ends at 1, while z = 3 gives backoff 2 and also
		// ends at 1.
		if (backoff < 0.0f) {
			backoff *= overBounce;
		} else {
			backoff /= overBounce;
		}
	}
	*this -= backoff * normal;
}

// Moves the vector within the plane spanned by itself and the normal until it lies in
// the plane; false when it is too close to parallel to the normal to do so.
inline bool zxVec3::ProjectAlongPlane(const zxVec3 &normal, const float epsilon, const float overBounce) {
	// The double cross product is perpendicular to this vector, in the plane it spans with the
	// normal, and leans towards the normal. For (3, 0, -4) and normal (0, 0, 1) it is (12, 0, 9),
	// or (0.8, 0, 0.6) once normalized.
	zxVec3 cross = Cross(normal).Cross(*this);
	cross.Normalize();
	const float len = normal * cross;
	// With a unit normal, len is the sine of the angle between the vector and the normal. It is a
	// divisor below, so small values are rejected before this vector has been changed.
	if (zxMath::Fabs(len) < epsilon) {
		return false;
	}
	// Scales the step so that it cancels the part along the normal. Continuing the example with
	// overBounce 1, -4 / 0.6 turns the step into about (-5.33, 0, -4), and subtracting it leaves
	// (8.33, 0, 0), which lies in the plane.
	cross *= overBounce * (normal * (*this)) / len;
	*this -= cross;
	return true;
}

//
// zxVec4
//

class zxVec4 {
public:
	// x, y and z come first and in the same order as in zxVec3, which is what lets ToVec2 and
	// ToVec3 view the front of this object.
	float x;
	float y;
	float z;
	float w;

	zxVec4() = default;
	constexpr zxVec4(const float x, const float y, const float z, const float w) : x(x), y(y), z(z), w(w) {}

	void Set(const float x, const float y, const float z, const float w);
	void Zero();

	float operator[](const int index) const;
	float &operator[](const int index);
	zxVec4 operator-() const;
	float operator*(const zxVec4 &a) const;
	zxVec4 operator*(const float a) const;
	zxVec4 operator/(const float a) const;
	zxVec4 operator+(const zxVec4 &a) const;
	zxVec4 operator-(const zxVec4 &a) const;
	zxVec4 &operator+=(const zxVec4 &a);
	zxVec4 &operator-=(const zxVec4 &a);
	zxVec4 &operator/=(const zxVec4 &a);
	zxVec4 &operator/=(const float a);
	zxVec4 &operator*=(const float a);

	friend zxVec4 operator*(const float a, const zxVec4 &b);

	bool Compare(const zxVec4 &a) const;
	bool Compare(const zxVec4 &a, const float epsilon) const;
	bool operator==(const zxVec4 &a) const;
	bool operator!=(const zxVec4 &a) const;

	float Length() const;
	float LengthSqr() const;
	float Normalize();
	float NormalizeFast();

	int GetDimension() const;

	const zxVec2 &ToVec2() const;
	zxVec2 &ToVec2();
	const zxVec3 &ToVec3() const;
	zxVec3 &ToVec3();
	const float *ToFloatPtr() const;
	float *ToFloatPtr();
	const char *ToString(int precision = 2) const;

	void Lerp(const zxVec4 &v1, const zxVec4 &v2, const float l);
};

extern const zxVec4 vec4_origin;
#define vec4_zero vec4_origin

inline void zxVec4::Set(const float x, const float y, const float z, const float w) {
	this->x = x;
	this->y = y;
	this->z = z;
	this->w = w;
}

inline void zxVec4::Zero() { x = y = z = w = 0.0f; }

inline float zxVec4::operator[](const int index) const { return (&x)[index]; }
inline float &zxVec4::operator[](const int index) { return (&x)[index]; }

inline zxVec4 zxVec4::operator-() const { return zxVec4(-x, -y, -z, -w); }
// w takes part like the other components, here and in the length functions. For a result from x, y
// and z alone, go through ToVec3.
inline float zxVec4::operator*(const zxVec4 &a) const { return x * a.x + y * a.y + z * a.z + w * a.w; }
inline zxVec4 zxVec4::operator*(const float a) const { return zxVec4(x * a, y * a, z * a, w * a); }
inline zxVec4 zxVec4::operator/(const float a) const {
	const float inva = 1.0f / a;
	return zxVec4(x * inva, y * inva, z * inva, w * inva);
}
inline zxVec4 operator*(const float a, const zxVec4 &b) { return zxVec4(b.x * a, b.y * a, b.z * a, b.w * a); }
inline zxVec4 zxVec4::operator+(const zxVec4 &a) const { return zxVec4(x + a.x, y + a.y, z + a.z, w + a.w); }
inline zxVec4 zxVec4::operator-(const zxVec4 &a) const { return zxVec4(x - a.x, y - a.y, z - a.z, w - a.w); }

inline zxVec4 &zxVec4::operator+=(const zxVec4 &a) {
	x += a.x;
	y += a.y;
	z += a.z;
	w += a.w;
	return *this;
}
inline zxVec4 &zxVec4::operator-=(const zxVec4 &a) {
	x -= a.x;
	y -= a.y;
	z -= a.z;
	w -= a.w;
	return *this;
}
inline zxVec4 &zxVec4::operator/=(const zxVec4 &a) {
	x /= a.x;
	y /= a.y;
	z /= a.z;
	w /= a.w;
	return *this;
}
inline zxVec4 &zxVec4::operator/=(const float a) {
	const float inva = 1.0f / a;
	x *= inva;
	y *= inva;
	z *= inva;
	w *= inva;
	return *this;
}
inline zxVec4 &zxVec4::operator*=(const float a) {
	x *= a;
	y *= a;
	z *= a;
	w *= a;
	return *this;
}

inline bool zxVec4::Compare(const zxVec4 &a) const { return x == a.x && y == a.y && z == a.z && w == a.w; }
inline bool zxVec4::Compare(const zxVec4 &a, const float epsilon) const {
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
inline bool zxVec4::operator==(const zxVec4 &a) const { return Compare(a); }
inline bool zxVec4::operator!=(const zxVec4 &a) const { return !Compare(a); }

inline float zxVec4::LengthSqr() const { return x * x + y * y + z * z + w * w; }
inline float zxVec4::Length() const { return zxMath::Sqrt(x * x + y * y + z * z + w * w); }
// Divides by the four-component length, so w is scaled as well and influences the result; returns
// the old length.
inline float zxVec4::Normalize() {
	const float sqrLength = x * x + y * y + z * z + w * w;
	const float invLength = zxMath::InvSqrt(sqrLength);
	x *= invLength;
	y *= invLength;
	z *= invLength;
	w *= invLength;
	return sqrLength * invLength;
}
inline float zxVec4::NormalizeFast() {
	const float sqrLength = x * x + y * y + z * z + w * w;
	const float invLength = zxMath::RSqrt(sqrLength);
	x *= invLength;
	y *= invLength;
	z *= invLength;
	w *= invLength;
	return sqrLength * invLength;
}
inline int zxVec4::GetDimension() const { return 4; }
inline const zxVec2 &zxVec4::ToVec2() const { return *reinterpret_cast<const zxVec2 *>(this); }
inline zxVec2 &zxVec4::ToVec2() { return *reinterpret_cast<zxVec2 *>(this); }
// Refers to the first three floats in place, so changes made through the non-const form show up
// here while w stays as it was.
inline const zxVec3 &zxVec4::ToVec3() const { return *reinterpret_cast<const zxVec3 *>(this); }
inline zxVec3 &zxVec4::ToVec3() { return *reinterpret_cast<zxVec3 *>(this); }
inline const float *zxVec4::ToFloatPtr() const { return &x; }
inline float *zxVec4::ToFloatPtr() { return &x; }

//
// zxVec5: a position with texture coordinates
//

class zxVec5 {
public:
	float x;
	float y;
	float z;
	float s;
	float t;

	zxVec5() = default;
	constexpr zxVec5(const float x, const float y, const float z, const float s, const float t)
		: x(x), y(y), z(z), s(s), t(t) {}
	// Joins a position and a texture coordinate pair; st.x lands in s and st.y in t.
	constexpr zxVec5(const zxVec3 &xyz, const zxVec2 &st) : x(xyz.x), y(xyz.y), z(xyz.z), s(st.x), t(st.y) {}

	float operator[](int index) const;
	float &operator[](int index);
	zxVec5 &operator=(const zxVec3 &a);

	int GetDimension() const;

	const zxVec3 &ToVec3() const;
	zxVec3 &ToVec3();
	const float *ToFloatPtr() const;
	float *ToFloatPtr();
	const char *ToString(int precision = 2) const;

	void Lerp(const zxVec5 &v1, const zxVec5 &v2, const float l);
};

extern const zxVec5 vec5_origin;
#define vec5_zero vec5_origin

inline float zxVec5::operator[](int index) const { return (&x)[index]; }
inline float &zxVec5::operator[](int index) { return (&x)[index]; }
// Replaces only the position and keeps s and t, so a vertex can be moved without losing its
// texture coordinates. Assigning another zxVec5 still copies all five floats.
inline zxVec5 &zxVec5::operator=(const zxVec3 &a) {
	x = a.x;
	y = a.y;
	z = a.z;
	return *this;
}
inline int zxVec5::GetDimension() const { return 5; }
inline const zxVec3 &zxVec5::ToVec3() const { return *reinterpret_cast<const zxVec3 *>(this); }
inline zxVec3 &zxVec5::ToVec3() { return *reinterpret_cast<zxVec3 *>(this); }
inline const float *zxVec5::ToFloatPtr() const { return &x; }
inline float *zxVec5::ToFloatPtr() { return &x; }

//
// zxVec6
//

class zxVec6 {
public:
	// An array rather than named members, treated as two consecutive triples by SubVec3.
	float p[6];

	zxVec6() = default;
	// Reads six floats, so the pointer must refer to at least that many. It is explicit so that a
	// float pointer does not turn into a vector unnoticed.
	explicit zxVec6(const float *a);
	constexpr zxVec6(const float a1, const float a2, const float a3, const float a4, const float a5, const float a6)
		: p{ a1, a2, a3, a4, a5, a6 } {}

	void Set(const float a1, const float a2, const float a3, const float a4, const float a5, const float a6);
	void Zero();

	float operator[](const int index) const;
	float &operator[](const int index);
	zxVec6 operator-() const;
	zxVec6 operator*(const float a) const;
	zxVec6 operator/(const float a) const;
	float operator*(const zxVec6 &a) const;
	zxVec6 operator-(const zxVec6 &a) const;
	zxVec6 operator+(const zxVec6 &a) const;
	zxVec6 &operator*=(const float a);
	zxVec6 &operator/=(const float a);
	zxVec6 &operator+=(const zxVec6 &a);
	zxVec6 &operator-=(const zxVec6 &a);

	friend zxVec6 operator*(const float a, const zxVec6 &b);

	bool Compare(const zxVec6 &a) const;
	bool Compare(const zxVec6 &a, const float epsilon) const;
	bool operator==(const zxVec6 &a) const;
	bool operator!=(const zxVec6 &a) const;

	float Length() const;
	float LengthSqr() const;
	float Normalize();
	float NormalizeFast();

	int GetDimension() const;

	const zxVec3 &SubVec3(int index) const;
	zxVec3 &SubVec3(int index);
	const float *ToFloatPtr() const;
	float *ToFloatPtr();
	const char *ToString(int precision = 2) const;
};

extern const zxVec6 vec6_origin;
#define vec6_zero vec6_origin
extern const zxVec6 vec6_infinity;

inline zxVec6::zxVec6(const float *a) {
	for (int i = 0; i < 6; i++) {
		p[i] = a[i];
	}
}

inline void zxVec6::Set(const float a1, const float a2, const float a3, const float a4, const float a5,
						const float a6) {
	p[0] = a1;
	p[1] = a2;
	p[2] = a3;
	p[3] = a4;
	p[4] = a5;
	p[5] = a6;
}

inline void zxVec6::Zero() {
	for (int i = 0; i < 6; i++) {
		p[i] = 0.0f;
	}
}

inline float zxVec6::operator[](const int index) const { return p[index]; }
inline float &zxVec6::operator[](const int index) { return p[index]; }

inline zxVec6 zxVec6::operator-() const { return zxVec6(-p[0], -p[1], -p[2], -p[3], -p[4], -p[5]); }
inline zxVec6 zxVec6::operator*(const float a) const {
	return zxVec6(p[0] * a, p[1] * a, p[2] * a, p[3] * a, p[4] * a, p[5] * a);
}
inline zxVec6 zxVec6::operator/(const float a) const {
	const float inva = 1.0f / a;
	return zxVec6(p[0] * inva, p[1] * inva, p[2] * inva, p[3] * inva, p[4] * inva, p[5] * inva);
}
inline zxVec6 operator*(const float a, const zxVec6 &b) { return b * a; }
// Sums over all six entries, which equals the dot products of the two SubVec3 halves added
// together.
inline float zxVec6::operator*(const zxVec6 &a) const {
	return p[0] * a[0] + p[1] * a[1] + p[2] * a[2] + p[3] * a[3] + p[4] * a[4] + p[5] * a[5];
}
inline zxVec6 zxVec6::operator-(const zxVec6 &a) const {
	return zxVec6(p[0] - a[0], p[1] - a[1], p[2] - a[2], p[3] - a[3], p[4] - a[4], p[5] - a[5]);
}
inline zxVec6 zxVec6::operator+(const zxVec6 &a) const {
	return zxVec6(p[0] + a[0], p[1] + a[1], p[2] + a[2], p[3] + a[3], p[4] + a[4], p[5] + a[5]);
}
inline zxVec6 &zxVec6::operator*=(const float a) {
	for (int i = 0; i < 6; i++) {
		p[i] *= a;
	}
	return *this;
}
inline zxVec6 &zxVec6::operator/=(const float a) {
	const float inva = 1.0f / a;
	for (int i = 0; i < 6; i++) {
		p[i] *= inva;
	}
	return *this;
}
inline zxVec6 &zxVec6::operator+=(const zxVec6 &a) {
	for (int i = 0; i < 6; i++) {
		p[i] += a[i];
	}
	return *this;
}
inline zxVec6 &zxVec6::operator-=(const zxVec6 &a) {
	for (int i = 0; i < 6; i++) {
		p[i] -= a[i];
	}
	return *this;
}

inline bool zxVec6::Compare(const zxVec6 &a) const {
	for (int i = 0; i < 6; i++) {
		if (p[i] != a[i]) {
			return false;
		}
	}
	return true;
}
// The largest single difference decides, as in the smaller vectors; a difference equal to epsilon
// is accepted.
inline bool zxVec6::Compare(const zxVec6 &a, const float epsilon) const {
	for (int i = 0; i < 6; i++) {
		if (zxMath::Fabs(p[i] - a[i]) > epsilon) {
			return false;
		}
	}
	return true;
}
inline bool zxVec6::operator==(const zxVec6 &a) const { return Compare(a); }
inline bool zxVec6::operator!=(const zxVec6 &a) const { return !Compare(a); }

inline float zxVec6::LengthSqr() const {
	return p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3] + p[4] * p[4] + p[5] * p[5];
}
inline float zxVec6::Length() const { return zxMath::Sqrt(LengthSqr()); }
inline float zxVec6::Normalize() {
	const float sqrLength = LengthSqr();
	const float invLength = zxMath::InvSqrt(sqrLength);
	for (int i = 0; i < 6; i++) {
		p[i] *= invLength;
	}
	return sqrLength * invLength;
}
inline float zxVec6::NormalizeFast() {
	const float sqrLength = LengthSqr();
	const float invLength = zxMath::RSqrt(sqrLength);
	for (int i = 0; i < 6; i++) {
		p[i] *= invLength;
	}
	return sqrLength * invLength;
}
inline int zxVec6::GetDimension() const { return 6; }
// Index 0 covers p[0] to p[2] and index 1 covers p[3] to p[5]; other values leave the array. The
// result aliases the array, so the non-const form edits it in place.
inline const zxVec3 &zxVec6::SubVec3(int index) const { return *reinterpret_cast<const zxVec3 *>(p + index * 3); }
inline zxVec3 &zxVec6::SubVec3(int index) { return *reinterpret_cast<zxVec3 *>(p + index * 3); }
inline const float *zxVec6::ToFloatPtr() const { return p; }
inline float *zxVec6::ToFloatPtr() { return p; }

//
// zxPolar3: radius, yaw (theta) and pitch (phi) in degrees, with phi signed as the
// pitch of zxAngles (upwards is negative)
//

class zxPolar3 {
public:
	// Order matters for indexing: 0 is the radius, 1 is theta and 2 is phi.
	float radius;
	float theta;
	float phi;

	zxPolar3() = default;
	constexpr zxPolar3(const float radius, const float theta, const float phi)
		: radius(radius), theta(theta), phi(phi) {}

	void Set(const float radius, const float theta, const float phi);

	float operator[](const int index) const;
	float &operator[](const int index);
	// Theta is not wrapped, so 270 becomes 450. That makes no difference to the direction, but do
	// not compare angles directly after negating.
	zxPolar3 operator-() const;
	zxPolar3 &operator=(const zxPolar3 &a) = default;

	zxVec3 ToVec3() const;
};

inline void zxPolar3::Set(const float radius, const float theta, const float phi) {
	this->radius = radius;
	this->theta = theta;
	this->phi = phi;
}

inline float zxPolar3::operator[](const int index) const { return (&radius)[index]; }
inline float &zxPolar3::operator[](const int index) { return (&radius)[index]; }

// The opposite direction: yaw turned half way round, pitch mirrored.
inline zxPolar3 zxPolar3::operator-() const { return zxPolar3(radius, theta + 180.0f, -phi); }

// The cosine of the pitch shrinks the horizontal part, which theta then splits between x and y.
// Radius 2, theta 90 and phi -30 give about (0, 1.73, 1).
inline zxVec3 zxPolar3::ToVec3() const {
	float sp, cp, st, ct;
	zxMath::SinCos(DEG2RAD(phi), sp, cp);
	zxMath::SinCos(DEG2RAD(theta), st, ct);
	// z is negated because a negative phi points upwards while z grows upwards; dropping the sign
	// would mirror the result vertically.
	return zxVec3(cp * radius * ct, cp * radius * st, -radius * sp);
}

#endif
