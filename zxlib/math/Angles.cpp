// Euler angles: normalisation and the conversions to vectors, matrices, quaternions and
// rotations.

#include "zxlib/math/Angles.h"

#include "zxlib/Str.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Quat.h"
#include "zxlib/math/Rotation.h"

// Built by a constexpr constructor from constants, so it is ready before dynamic initialisers in
// other sources run.
const zxAngles ang_zero(0.0f, 0.0f, 0.0f);

// Subtracts whole turns, rounding the quotient down so that negative angles come out positive: -90
// gives floor(-0.25) = -1 and becomes 270.
zxAngles &zxAngles::Normalize360() {
	for (int i = 0; i < 3; i++) {
		float &a = (*this)[i];
		if (a >= 360.0f || a < 0.0f) {
			// beyond 2^23 the quotient is already whole and floor changes nothing
			a -= floorf(a / 360.0f) * 360.0f;
			// the subtraction can round onto either end of the range
			if (a >= 360.0f) {
				// A tiny negative angle such as -0.000001 plus 360 rounds to exactly 360 and has
				// to become 0.
				a -= 360.0f;
			} else if (a < 0.0f) {
				a += 360.0f;
			}
		}
	}
	return *this;
}

zxAngles &zxAngles::Normalize180() {
	Normalize360();
	for (int i = 0; i < 3; i++) {
		// The range is [0, 360) by now, so one subtraction is enough: 270 becomes -90, while 180
		// stays and -180 has already turned into 180.
		if ((*this)[i] > 180.0f) {
			(*this)[i] -= 360.0f;
		}
	}
	return *this;
}

void zxAngles::ToVectors(zxVec3 *forward, zxVec3 *right, zxVec3 *up) const {
	float sr, sp, sy, cr, cp, cy;
	zxMath::SinCos(DEG2RAD(yaw), sy, cy);
	zxMath::SinCos(DEG2RAD(pitch), sp, cp);
	zxMath::SinCos(DEG2RAD(roll), sr, cr);

	if (forward) {
		forward->Set(cp * cy, cp * sy, -sp);
	}
	// At zero angles this is (0, -1, 0): right is the negative y side, and ToMat3 uses the
	// opposite vector, left, for its middle three values.
	if (right) {
		right->Set(-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp);
	}
	if (up) {
		up->Set(cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
	}
}

zxVec3 zxAngles::ToForward() const {
	float sp, sy, cp, cy;
	zxMath::SinCos(DEG2RAD(yaw), sy, cy);
	zxMath::SinCos(DEG2RAD(pitch), sp, cp);
	return zxVec3(cp * cy, cp * sy, -sp);
}

zxQuat zxAngles::ToQuat() const {
	// sines and cosines of the half angles
	float sr, sp, sy, cr, cp, cy;
	zxMath::SinCos(DEG2RAD(yaw) * 0.5f, sy, cy);
	zxMath::SinCos(DEG2RAD(pitch) * 0.5f, sp, cp);
	zxMath::SinCos(DEG2RAD(roll) * 0.5f, sr, cr);

	return zxQuat(cr * sp * sy - sr * cp * cy, -cr * sp * cy - sr * cp * sy, sr * sp * cy - cr * cp * sy,
				  cr * cp * cy + sr * sp * sy);
}

zxRotation zxAngles::ToRotation() const {
	// A turn about a single axis skips the quaternion and keeps the stored angle exactly, even
	// beyond a full turn: yaw 450 stays 450.
	if (pitch == 0.0f) {
		if (yaw == 0.0f) {
			return zxRotation(vec3_origin, zxVec3(-1.0f, 0.0f, 0.0f), roll);
		}
		if (roll == 0.0f) {
			return zxRotation(vec3_origin, zxVec3(0.0f, 0.0f, -1.0f), yaw);
		}
	} else if (yaw == 0.0f && roll == 0.0f) {
		return zxRotation(vec3_origin, zxVec3(0.0f, -1.0f, 0.0f), pitch);
	}

	const zxQuat q = ToQuat();
	// w is the cosine of half the rotation angle.
	const float angle = zxMath::ACos(q.w);
	// Without rotation x, y and z vanish and give no direction to normalise, so a fixed axis is
	// paired with angle 0.
	if (angle == 0.0f) {
		return zxRotation(vec3_origin, zxVec3(0.0f, 0.0f, 1.0f), 0.0f);
	}
	zxVec3 vec(q.x, q.y, q.z);
	vec.Normalize();
	vec.FixDegenerateNormal();
	// half angle in radians to whole angle in degrees
	return zxRotation(vec3_origin, vec, angle * 114.59155f);
}

zxMat3 zxAngles::ToMat3() const {
	float sr, sp, sy, cr, cp, cy;
	zxMath::SinCos(DEG2RAD(yaw), sy, cy);
	zxMath::SinCos(DEG2RAD(pitch), sp, cp);
	zxMath::SinCos(DEG2RAD(roll), sr, cr);

	return zxMat3(cp * cy, cp * sy, -sp, sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, sr * cp,
				  cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
}

zxMat4 zxAngles::ToMat4() const { return ToMat3().ToMat4(); }

// The result points along the rotation axis and its length is the angle in radians.
zxVec3 zxAngles::ToAngularVelocity() const {
	const zxRotation rotation = ToRotation();
	return rotation.GetVec() * DEG2RAD(rotation.GetAngle());
}

const char *zxAngles::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}
