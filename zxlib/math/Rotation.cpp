// Axis-angle rotations: the cached matrix and the conversions.

#include "zxlib/math/Rotation.h"

zxAngles zxRotation::ToAngles() const { return ToMat3().ToAngles(); }

zxQuat zxRotation::ToQuat() const {
	float s, c;
	zxMath::SinCos(DEG2RAD(angle) * 0.5f, s, c);
	return zxQuat(vec.x * s, vec.y * s, vec.z * s, c);
}

const zxMat3 &zxRotation::ToMat3() const {
	if (!axisValid) {
		// the matrix of the quaternion (vec * sin, cos) of the half angle
		axis = ToQuat().ToMat3();
		axisValid = true;
	}
	return axis;
}

zxMat4 zxRotation::ToMat4() const { return ToMat3().ToMat4(); }

zxVec3 zxRotation::ToAngularVelocity() const { return vec * DEG2RAD(angle); }

// A whole number of turns leaves the same rotation, but the cached matrix is rebuilt from
// the new angle so that it always matches it exactly.
void zxRotation::Normalize180() {
	angle -= floorf(angle / 360.0f) * 360.0f;
	if (angle > 180.0f) {
		angle -= 360.0f;
	} else if (angle < -180.0f) {
		angle += 360.0f;
	}
	axisValid = false;
}

void zxRotation::Normalize360() {
	angle -= floorf(angle / 360.0f) * 360.0f;
	if (angle > 360.0f) {
		angle -= 360.0f;
	} else if (angle < 0.0f) {
		angle += 360.0f;
	}
	axisValid = false;
}
