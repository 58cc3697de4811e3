/*
 * Holds an orientation as three degree values and gives it component arithmetic, comparison, range
 * reduction and conversion to other rotation forms. The arithmetic treats the components as plain
 * numbers and never wraps them, so callers who need a canonical range apply Normalize360 or
 * Normalize180 themselves. Indexed access and the float pointers view the members as one array in
 * the order pitch, yaw, roll, which the loops in Normalize360, Normalize180 and Clamp depend on.
 */
#ifndef NORV_ZXLIB_MATH_ANGLES_H
#define NORV_ZXLIB_MATH_ANGLES_H

// Euler angles in degrees. Pitch turns about the left axis (positive looks down), yaw
// about up (positive turns from +x towards +y), roll about forward.

#include "zxlib/math/Vector.h"

// Declarations are enough here because these types appear only as return types; code that calls
// the conversions needs their full headers.
class zxQuat;
class zxRotation;
class zxMat3;
class zxMat4;

class zxAngles {
public:
	float pitch;
	float yaw;
	float roll;

	// Leaves the components uninitialised; use Zero or Set before reading them.
	zxAngles() = default;
	constexpr zxAngles(float pitch, float yaw, float roll) : pitch(pitch), yaw(yaw), roll(roll) {}
	// Maps x, y, z to pitch, yaw, roll without any conversion; the vector is read as degrees, not
	// as a direction.
	constexpr explicit zxAngles(const zxVec3 &v) : pitch(v.x), yaw(v.y), roll(v.z) {}

	void Set(float pitch, float yaw, float roll);
	zxAngles &Zero();

	float operator[](int index) const;
	float &operator[](int index);
	zxAngles operator-() const;
	zxAngles operator+(const zxAngles &a) const;
	zxAngles &operator+=(const zxAngles &a);
	zxAngles operator-(const zxAngles &a) const;
	zxAngles &operator-=(const zxAngles &a);
	zxAngles operator*(float a) const;
	zxAngles &operator*=(float a);
	zxAngles operator/(float a) const;
	zxAngles &operator/=(float a);

	friend zxAngles operator*(float a, const zxAngles &b);

	bool Compare(const zxAngles &a) const;
	bool Compare(const zxAngles &a, float epsilon) const;
	bool operator==(const zxAngles &a) const;
	bool operator!=(const zxAngles &a) const;

	// each component into [0, 360)
	zxAngles &Normalize360();
	// each component into (-180, 180]
	zxAngles &Normalize180();

	void Clamp(const zxAngles &min, const zxAngles &max);

	int GetDimension() const;

	// Null pointers are skipped.
	void ToVectors(zxVec3 *forward, zxVec3 *right = nullptr, zxVec3 *up = nullptr) const;
	zxVec3 ToForward() const;
	zxQuat ToQuat() const;
	zxRotation ToRotation() const;
	zxMat3 ToMat3() const;
	zxMat4 ToMat4() const;
	zxVec3 ToAngularVelocity() const;
	const float *ToFloatPtr() const;
	float *ToFloatPtr();
	const char *ToString(int precision = 2) const;
};

// Padding or an added member would break the indexing from &pitch and the callers of ToFloatPtr.
static_assert(sizeof(zxAngles) == 12, "zxAngles is three packed floats");

extern const zxAngles ang_zero;

inline void zxAngles::Set(float pitch, float yaw, float roll) {
	// The parameters hide the members of the same name, so this-> is required.
	this->pitch = pitch;
	this->yaw = yaw;
	this->roll = roll;
}

inline zxAngles &zxAngles::Zero() {
	pitch = yaw = roll = 0.0f;
	return *this;
}

// index must be 0 (pitch), 1 (yaw) or 2 (roll).
inline float zxAngles::operator[](int index) const { return (&pitch)[index]; }
inline float &zxAngles::operator[](int index) { return (&pitch)[index]; }

inline zxAngles zxAngles::operator-() const { return zxAngles(-pitch, -yaw, -roll); }

// Sums may leave the normal range: 350 + 20 gives 370, not 10.
inline zxAngles zxAngles::operator+(const zxAngles &a) const {
	return zxAngles(pitch + a.pitch, yaw + a.yaw, roll + a.roll);
}

inline zxAngles &zxAngles::operator+=(const zxAngles &a) {
	pitch += a.pitch;
	yaw += a.yaw;
	roll += a.roll;
	return *this;
}

inline zxAngles zxAngles::operator-(const zxAngles &a) const {
	return zxAngles(pitch - a.pitch, yaw - a.yaw, roll - a.roll);
}

// Passing the object itself works and gives zero for finite values, since each line reads only the
// component it changes.
inline zxAngles &zxAngles::operator-=(const zxAngles &a) {
	pitch -= a.pitch;
	yaw -= a.yaw;
	roll -= a.roll;
	return *this;
}

inline zxAngles zxAngles::operator*(float a) const { return zxAngles(pitch * a, yaw * a, roll * a); }

inline zxAngles &zxAngles::operator*=(float a) {
	pitch *= a;
	yaw *= a;
	roll *= a;
	return *this;
}

inline zxAngles zxAngles::operator/(float a) const {
	// One division serves all three components, so a must not be zero; the result can differ in
	// the last bit from dividing each one.
	const float inva = 1.0f / a;
	return zxAngles(pitch * inva, yaw * inva, roll * inva);
}

inline zxAngles &zxAngles::operator/=(float a) {
	const float inva = 1.0f / a;
	pitch *= inva;
	yaw *= inva;
	roll *= inva;
	return *this;
}

inline zxAngles operator*(float a, const zxAngles &b) { return zxAngles(a * b.pitch, a * b.yaw, a * b.roll); }

// Exact and without wrapping: 0 and 360 are the same direction but compare unequal.
inline bool zxAngles::Compare(const zxAngles &a) const {
	return a.pitch == pitch && a.yaw == yaw && a.roll == roll;
}

// The tolerance applies to each component separately, and a difference equal to epsilon still
// passes. Angles are not wrapped, so 359 and 1 differ by 358 here.
inline bool zxAngles::Compare(const zxAngles &a, float epsilon) const {
	if (zxMath::Fabs(pitch - a.pitch) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(yaw - a.yaw) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(roll - a.roll) > epsilon) {
		return false;
	}
	return true;
}

inline bool zxAngles::operator==(const zxAngles &a) const { return Compare(a); }
inline bool zxAngles::operator!=(const zxAngles &a) const { return !Compare(a); }

// Limits each component as a plain number, so min must not exceed max in any of them. With limits
// 0 and 90, -10 becomes 0 but the equivalent 350 becomes 90; normalise to the range of the limits
// first.
inline void zxAngles::Clamp(const zxAngles &min, const zxAngles &max) {
	for (int i = 0; i < 3; i++) {
		if ((*this)[i] < min[i]) {
			(*this)[i] = min[i];
		} else if ((*this)[i] > max[i]) {
			(*this)[i] = max[i];
		}
	}
}

inline int zxAngles::GetDimension() const { return 3; }
inline const float *zxAngles::ToFloatPtr() const { return &pitch; }
inline float *zxAngles::ToFloatPtr() { return &pitch; }

#endif
