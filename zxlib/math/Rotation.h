#ifndef NORV_ZXLIB_MATH_ROTATION_H
#define NORV_ZXLIB_MATH_ROTATION_H

// A turn by an angle in degrees about the line through origin along the unit vector vec,
// with the matrix of the turn cached on first use. The cache is valid only while
// axisValid is set; every setter that changes vec or angle clears it.

#include "zxlib/math/Angles.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Quat.h"
#include "zxlib/math/Vector.h"

class zxRotation {
	friend class zxAngles;
	friend class zxQuat;
	friend class zxMat3;

public:
	// Values stay uninitialised, but the cache starts out invalid.
	zxRotation() : axisValid(false) {}
	zxRotation(const zxVec3 &rotationOrigin, const zxVec3 &rotationVec, float rotationAngle);

	void Set(const zxVec3 &rotationOrigin, const zxVec3 &rotationVec, float rotationAngle);
	void SetOrigin(const zxVec3 &rotationOrigin);
	// vec must be of unit length
	void SetVec(const zxVec3 &rotationVec);
	void SetVec(float x, float y, float z);
	void SetAngle(float rotationAngle);
	void Scale(float s);
	void ReCalculateMatrix();
	const zxVec3 &GetOrigin() const;
	const zxVec3 &GetVec() const;
	float GetAngle() const;

	zxRotation operator-() const;
	zxRotation operator*(float s) const;
	zxRotation operator/(float s) const;
	zxRotation &operator*=(float s);
	zxRotation &operator/=(float s);
	// The point turned about the rotation's line: (v - origin) * ToMat3() + origin.
	zxVec3 operator*(const zxVec3 &v) const;

	friend zxRotation operator*(float s, const zxRotation &r);
	friend zxVec3 operator*(const zxVec3 &v, const zxRotation &r);
	friend zxVec3 &operator*=(zxVec3 &v, const zxRotation &r);

	zxAngles ToAngles() const;
	zxQuat ToQuat() const;
	// Fills the cache through a const object: share a rotation between threads only
	// after its matrix has been computed.
	const zxMat3 &ToMat3() const;
	zxMat4 ToMat4() const;
	zxVec3 ToAngularVelocity() const;

	void RotatePoint(zxVec3 &point) const;

	void Normalize180();
	void Normalize360();

private:
	zxVec3 origin;
	zxVec3 vec;
	float angle;
	mutable zxMat3 axis;
	mutable bool axisValid;
};

inline zxRotation::zxRotation(const zxVec3 &rotationOrigin, const zxVec3 &rotationVec, float rotationAngle)
	: origin(rotationOrigin), vec(rotationVec), angle(rotationAngle), axisValid(false) {}

inline void zxRotation::Set(const zxVec3 &rotationOrigin, const zxVec3 &rotationVec, float rotationAngle) {
	origin = rotationOrigin;
	vec = rotationVec;
	angle = rotationAngle;
	axisValid = false;
}

// The matrix does not depend on the origin, so the cache stays.
inline void zxRotation::SetOrigin(const zxVec3 &rotationOrigin) { origin = rotationOrigin; }

inline void zxRotation::SetVec(const zxVec3 &rotationVec) {
	vec = rotationVec;
	axisValid = false;
}

inline void zxRotation::SetVec(float x, float y, float z) {
	vec.Set(x, y, z);
	axisValid = false;
}

inline void zxRotation::SetAngle(float rotationAngle) {
	angle = rotationAngle;
	axisValid = false;
}

inline void zxRotation::Scale(float s) {
	angle *= s;
	axisValid = false;
}

inline void zxRotation::ReCalculateMatrix() {
	axisValid = false;
	ToMat3();
}

inline const zxVec3 &zxRotation::GetOrigin() const { return origin; }
inline const zxVec3 &zxRotation::GetVec() const { return vec; }
inline float zxRotation::GetAngle() const { return angle; }

inline zxRotation zxRotation::operator-() const { return zxRotation(origin, vec, -angle); }
inline zxRotation zxRotation::operator*(float s) const { return zxRotation(origin, vec, angle * s); }
inline zxRotation zxRotation::operator/(float s) const { return zxRotation(origin, vec, angle / s); }

inline zxRotation &zxRotation::operator*=(float s) {
	angle *= s;
	axisValid = false;
	return *this;
}

inline zxRotation &zxRotation::operator/=(float s) {
	angle /= s;
	axisValid = false;
	return *this;
}

inline zxVec3 zxRotation::operator*(const zxVec3 &v) const { return (v - origin) * ToMat3() + origin; }

inline zxRotation operator*(float s, const zxRotation &r) { return r * s; }
inline zxVec3 operator*(const zxVec3 &v, const zxRotation &r) { return r * v; }

inline zxVec3 &operator*=(zxVec3 &v, const zxRotation &r) {
	v = r * v;
	return v;
}

inline void zxRotation::RotatePoint(zxVec3 &point) const { point = (point - origin) * ToMat3() + origin; }

#endif
