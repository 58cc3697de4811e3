// Quaternions: conversions and spherical interpolation.

#include "zxlib/math/Quat.h"

#include "zxlib/Str.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Rotation.h"

//
// zxQuat
//

zxAngles zxQuat::ToAngles() const { return ToMat3().ToAngles(); }

zxRotation zxQuat::ToRotation() const {
	const float angle = zxMath::ACos(w);
	if (angle == 0.0f) {
		return zxRotation(vec3_origin, zxVec3(0.0f, 0.0f, 1.0f), 0.0f);
	}
	zxVec3 vec(x, y, z);
	vec.Normalize();
	vec.FixDegenerateNormal();
	// half angle in radians to whole angle in degrees
	return zxRotation(vec3_origin, vec, angle * 114.59155f);
}

zxMat3 zxQuat::ToMat3() const {
	const float x2 = x + x;
	const float y2 = y + y;
	const float z2 = z + z;

	const float xx = x * x2;
	const float xy = x * y2;
	const float xz = x * z2;

	const float yy = y * y2;
	const float yz = y * z2;
	const float zz = z * z2;

	const float wx = w * x2;
	const float wy = w * y2;
	const float wz = w * z2;

	return zxMat3(1.0f - (yy + zz), xy - wz, xz + wy, xy + wz, 1.0f - (xx + zz), yz - wx, xz - wy, yz + wx,
				  1.0f - (xx + yy));
}

zxMat4 zxQuat::ToMat4() const { return ToMat3().ToMat4(); }

zxCQuat zxQuat::ToCQuat() const {
	// the compressed form implies a non-negative w
	if (w < 0.0f) {
		return zxCQuat(-x, -y, -z);
	}
	return zxCQuat(x, y, z);
}

// The half angle in radians times the axis (not doubled); no test for a zero vector part.
zxVec3 zxQuat::ToAngularVelocity() const {
	zxVec3 vec(x, y, z);
	vec.Normalize();
	return vec * zxMath::ACos(w);
}

const char *zxQuat::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

zxQuat &zxQuat::Slerp(const zxQuat &from, const zxQuat &to, float t) {
	if (t <= 0.0f) {
		*this = from;
		return *this;
	}
	if (t >= 1.0f || from == to) {
		*this = to;
		return *this;
	}

	zxQuat temp;
	float cosom = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
	// q and -q are the same turn; take the shorter arc
	if (cosom < 0.0f) {
		temp = -to;
		cosom = -cosom;
	} else {
		temp = to;
	}

	float scale0, scale1;
	if ((1.0f - cosom) > 1e-6f) {
		const float sinsqr = 1.0f - cosom * cosom;
		const float sinom = zxMath::InvSqrt(sinsqr);
		const float omega = zxMath::ATan16(sinsqr * sinom, cosom);
		scale0 = zxMath::Sin16((1.0f - t) * omega) * sinom;
		scale1 = zxMath::Sin16(t * omega) * sinom;
	} else {
		// nearly the same orientation: a straight line is as good and cannot divide by 0
		scale0 = 1.0f - t;
		scale1 = t;
	}

	x = scale0 * from.x + scale1 * temp.x;
	y = scale0 * from.y + scale1 * temp.y;
	z = scale0 * from.z + scale1 * temp.z;
	w = scale0 * from.w + scale1 * temp.w;
	return *this;
}

//
// zxCQuat
//

zxAngles zxCQuat::ToAngles() const { return ToQuat().ToAngles(); }

zxRotation zxCQuat::ToRotation() const { return ToQuat().ToRotation(); }

zxMat3 zxCQuat::ToMat3() const { return ToQuat().ToMat3(); }

zxMat4 zxCQuat::ToMat4() const { return ToQuat().ToMat4(); }

const char *zxCQuat::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}
