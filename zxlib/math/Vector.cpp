// Fixed-size vectors: the out-of-line conversions and interpolations and the zero
// constants.

#include "zxlib/math/Vector.h"

#include "zxlib/Str.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/Matrix.h"

// Converts small float vectors between representations (yaw, pitch, polar form, row matrices, a
// packed sign mask, text) and blends pairs of them. The angle conversions build on ToYaw and
// ToPitch, which work in degrees and wrap negative results by adding 360; ToAngles and ToPolar
// then negate the pitch. The interpolations clamp their fraction, so a value outside 0 to 1 yields
// an endpoint instead of extrapolating.
const zxVec2 vec2_origin(0.0f, 0.0f);
const zxVec3 vec3_origin(0.0f, 0.0f, 0.0f);
const zxVec4 vec4_origin(0.0f, 0.0f, 0.0f, 0.0f);
const zxVec5 vec5_origin(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
const zxVec6 vec6_origin(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
const zxVec6 vec6_infinity(zxMath::INFINITY, zxMath::INFINITY, zxMath::INFINITY, zxMath::INFINITY,
						   zxMath::INFINITY, zxMath::INFINITY);

//
// zxVec2
//

const char *zxVec2::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

void zxVec2::Lerp(const zxVec2 &v1, const zxVec2 &v2, const float l) {
	if (l <= 0.0f) {
		*this = v1;
	} else if (l >= 1.0f) {
		*this = v2;
	} else {
		*this = v1 + l * (v2 - v1);
	}
}

//
// zxVec3
//

zxVec3::zxVec3(int directionMask) {
	// Indexing from x relies on x, y and z being consecutive floats. Each axis owns two bits, the
	// lower for negative and the upper for positive: mask 9 (1 + 8) gives (-1, 1, 0). If both bits
	// are set, negative wins.
	float *v = &x;
	for (int i = 0; i < 3; i++) {
		if (directionMask & (1 << (i * 2))) {
			v[i] = -1.0f;
		} else if (directionMask & (2 << (i * 2))) {
			v[i] = 1.0f;
		} else {
			v[i] = 0.0f;
		}
	}
}

float zxVec3::ToYaw() const {
	if (y == 0.0f && x == 0.0f) {
		return 0.0f;
	}
	// atan2f yields -180 to 180 degrees after conversion, so (0, -1, 0) gives -90 and becomes 270.
	float yaw = RAD2DEG(atan2f(y, x));
	if (yaw < 0.0f) {
		yaw += 360.0f;
	}
	return yaw;
}

float zxVec3::ToPitch() const {
	if (x == 0.0f && y == 0.0f) {
		// With no horizontal part the result depends on z alone; the zero vector fails the test
		// and gets 270.
		return z > 0.0f ? 90.0f : 270.0f;
	}
	const float forward = zxMath::Sqrt(x * x + y * y);
	float pitch = RAD2DEG(atan2f(z, forward));
	if (pitch < 0.0f) {
		pitch += 360.0f;
	}
	return pitch;
}

// Pitch is the negated ToPitch, so a vector pointing upwards gets a negative pitch.
zxAngles zxVec3::ToAngles() const {
	return zxAngles(-ToPitch(), ToYaw(), 0.0f);
}

zxPolar3 zxVec3::ToPolar() const {
	// theta and phi as in ToAngles: phi is the negated pitch
	return zxPolar3(zxMath::Sqrt(x * x + y * y + z * z), ToYaw(), -ToPitch());
}

// Rows: the vector itself (not normalised), its horizontal left and the up completing them.
zxMat3 zxVec3::ToMat3() const {
	zxVec3 left;
	const float d = x * x + y * y;
	if (d == 0.0f) {
		// A vertical vector has no horizontal perpendicular to normalise, so the x axis stands in
		// and a division by zero length is avoided.
		left.Set(1.0f, 0.0f, 0.0f);
	} else {
		const float invLength = zxMath::InvSqrt(d);
		left.Set(-y * invLength, x * invLength, 0.0f);
	}
	return zxMat3(*this, left, Cross(left));
}

zxMat3 zxVec3::qvToMat3() const {
	zxVec3 left, down;
	NormalVectors(left, down);
	// NormalVectors supplies the other two axes; its down vector is negated so that the third row
	// points up, as in ToMat3.
	return zxMat3(*this, left, -down);
}

const char *zxVec3::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

// Inverse of the mask constructor for signs only: (-3, 5, 0) gives 1 | 8 = 9, and the magnitudes
// are lost.
int zxVec3::DirectionMask() const {
	int mask = 0;
	const float *v = &x;
	for (int i = 0; i < 3; i++) {
		if (v[i] < 0.0f) {
			mask |= 1 << (i * 2);
		} else if (v[i] > 0.0f) {
			mask |= 2 << (i * 2);
		}
	}
	return mask;
}

zxVec3 zxVec3::ToNormal() const { return *this * zxMath::InvSqrt(x * x + y * y + z * z); }

void zxVec3::Lerp(const zxVec3 &v1, const zxVec3 &v2, const float l) {
	if (l <= 0.0f) {
		*this = v1;
	} else if (l >= 1.0f) {
		*this = v2;
	} else {
		*this = v1 + l * (v2 - v1);
	}
}

// The dot product is used directly as a cosine, so both inputs must be unit length.
void zxVec3::SLerp(const zxVec3 &v1, const zxVec3 &v2, const float t) {
	if (t <= 0.0f) {
		*this = v1;
		return;
	}
	if (t >= 1.0f) {
		*this = v2;
		return;
	}
	float scale0, scale1;
	const float cosom = v1 * v2;
	if ((double)(1.0f - cosom) > 1e-6) {
		// ACos clamps, so a dot product just past -1 from rounding cannot give NaN.
		const float omega = zxMath::ACos(cosom);
		const float sinom = sinf(omega);
		// At 90 degrees and t = 0.5 both weights are sin(45) / 1, about 0.707, which keeps the
		// result at unit length.
		scale0 = sinf((1.0f - t) * omega) / sinom;
		scale1 = sinf(t * omega) / sinom;
	} else {
		// For nearly equal directions sinom approaches zero, so linear weights replace the
		// division.
		scale0 = 1.0f - t;
		scale1 = t;
	}
	*this = v1 * scale0 + v2 * scale1;
}

void zxVec3::ProjectSelfOntoSphere(const float radius) {
	const float rsqr = radius * radius;
	const float len = Length();
	if (len < rsqr * 0.5f) {
		z = sqrtf(rsqr - len);
	} else {
		z = rsqr / (2.0f * sqrtf(len));
	}
}

//
// zxVec4
//

const char *zxVec4::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

void zxVec4::Lerp(const zxVec4 &v1, const zxVec4 &v2, const float l) {
	if (l <= 0.0f) {
		*this = v1;
	} else if (l >= 1.0f) {
		*this = v2;
	} else {
		*this = v1 + l * (v2 - v1);
	}
}

//
// zxVec5
//

const char *zxVec5::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

void zxVec5::Lerp(const zxVec5 &v1, const zxVec5 &v2, const float l) {
	if (l <= 0.0f) {
		*this = v1;
	} else if (l >= 1.0f) {
		*this = v2;
	} else {
		// Each component is read before it is overwritten, so the destination may also be v1 or
		// v2.
		x = v1.x + l * (v2.x - v1.x);
		y = v1.y + l * (v2.y - v1.y);
		z = v1.z + l * (v2.z - v1.z);
		s = v1.s + l * (v2.s - v1.s);
		t = v1.t + l * (v2.t - v1.t);
	}
}

//
// zxVec6
//

const char *zxVec6::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}
