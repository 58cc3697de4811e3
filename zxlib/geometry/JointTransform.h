#ifndef NORV_ZXLIB_GEOMETRY_JOINTTRANSFORM_H
#define NORV_ZXLIB_GEOMETRY_JOINTTRANSFORM_H

// Per-joint poses of skeletal animation. zxJointMat is a 3 x 4 rotation and translation
// acting on column vectors (skinning multiplies vertices with it); zxJointQuat is the
// quaternion and translation in which poses are blended. The rotation block of a joint
// matrix is stored as the transpose of the zxMat3 axis it was made from.

#include <cstddef>

#include "zxlib/math/Matrix.h"
#include "zxlib/math/Quat.h"
#include "zxlib/math/Vector.h"

class zxJointQuat {
public:
	zxQuat q;
	zxVec3 t;
};

static_assert(sizeof(zxJointQuat) == 28, "zxJointQuat layout");
static_assert(offsetof(zxJointQuat, t) == 16, "zxJointQuat layout");

class zxJointMat {
public:
	void SetRotation(const zxMat3 &m);
	void SetTranslation(const zxVec3 &t);

	zxVec3 operator*(const zxVec3 &v) const;
	zxVec3 operator*(const zxVec4 &v) const;

	// a *= b: the transform of a followed by b.
	zxJointMat &operator*=(const zxJointMat &a);
	// a /= b: the transform of a followed by the inverse of b (b's rotation orthonormal).
	zxJointMat &operator/=(const zxJointMat &a);

	bool Compare(const zxJointMat &a) const;
	bool Compare(const zxJointMat &a, const float epsilon) const;
	bool operator==(const zxJointMat &a) const { return Compare(a); }
	bool operator!=(const zxJointMat &a) const { return !Compare(a); }

	zxMat3 ToMat3() const;
	zxVec3 ToVec3() const;
	zxJointQuat ToJointQuat() const;
	const float *ToFloatPtr() const { return mat; }
	float *ToFloatPtr() { return mat; }

	// result = mat * scale and result += mat * scale over all twelve floats.
	static void Mul(zxJointMat &result, const zxJointMat &mat, const float scale);
	static void Mad(zxJointMat &result, const zxJointMat &mat, const float scale);
	// result = the transform of m1 followed by m2.
	static void Multiply(zxJointMat &result, const zxJointMat &m1, const zxJointMat &m2);

	// The inverse transform, the rotation block taken as orthonormal.
	void Invert();

	float mat[3 * 4];
};

static_assert(sizeof(zxJointMat) == 48, "zxJointMat layout");

inline void zxJointMat::SetRotation(const zxMat3 &m) {
	for (int r = 0; r < 3; r++) {
		for (int c = 0; c < 3; c++) {
			mat[r * 4 + c] = m[c][r];
		}
	}
}

inline void zxJointMat::SetTranslation(const zxVec3 &t) {
	mat[3] = t.x;
	mat[7] = t.y;
	mat[11] = t.z;
}

inline zxVec3 zxJointMat::operator*(const zxVec3 &v) const {
	return zxVec3(mat[0] * v.x + mat[1] * v.y + mat[2] * v.z + mat[3],
				  mat[4] * v.x + mat[5] * v.y + mat[6] * v.z + mat[7],
				  mat[8] * v.x + mat[9] * v.y + mat[10] * v.z + mat[11]);
}

inline zxVec3 zxJointMat::operator*(const zxVec4 &v) const {
	return zxVec3(mat[0] * v.x + mat[1] * v.y + mat[2] * v.z + mat[3] * v.w,
				  mat[4] * v.x + mat[5] * v.y + mat[6] * v.z + mat[7] * v.w,
				  mat[8] * v.x + mat[9] * v.y + mat[10] * v.z + mat[11] * v.w);
}

inline zxJointMat &zxJointMat::operator*=(const zxJointMat &a) {
	float r[12];
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			r[i * 4 + j] = a.mat[i * 4 + 0] * mat[0 * 4 + j] + a.mat[i * 4 + 1] * mat[1 * 4 + j] +
						   a.mat[i * 4 + 2] * mat[2 * 4 + j];
		}
		r[i * 4 + 3] =
			a.mat[i * 4 + 0] * mat[3] + a.mat[i * 4 + 1] * mat[7] + a.mat[i * 4 + 2] * mat[11] + a.mat[i * 4 + 3];
	}
	for (int i = 0; i < 12; i++) {
		mat[i] = r[i];
	}
	return *this;
}

inline zxJointMat &zxJointMat::operator/=(const zxJointMat &a) {
	float r[12];
	const float t0 = mat[3] - a.mat[3];
	const float t1 = mat[7] - a.mat[7];
	const float t2 = mat[11] - a.mat[11];
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			r[i * 4 + j] = a.mat[0 * 4 + i] * mat[0 * 4 + j] + a.mat[1 * 4 + i] * mat[1 * 4 + j] +
						   a.mat[2 * 4 + i] * mat[2 * 4 + j];
		}
		r[i * 4 + 3] = a.mat[0 * 4 + i] * t0 + a.mat[1 * 4 + i] * t1 + a.mat[2 * 4 + i] * t2;
	}
	for (int i = 0; i < 12; i++) {
		mat[i] = r[i];
	}
	return *this;
}

inline bool zxJointMat::Compare(const zxJointMat &a) const {
	for (int i = 0; i < 12; i++) {
		if (mat[i] != a.mat[i]) {
			return false;
		}
	}
	return true;
}

inline bool zxJointMat::Compare(const zxJointMat &a, const float epsilon) const {
	for (int i = 0; i < 12; i++) {
		if (zxMath::Fabs(mat[i] - a.mat[i]) > epsilon) {
			return false;
		}
	}
	return true;
}

inline zxMat3 zxJointMat::ToMat3() const {
	return zxMat3(mat[0], mat[4], mat[8], mat[1], mat[5], mat[9], mat[2], mat[6], mat[10]);
}

inline zxVec3 zxJointMat::ToVec3() const { return zxVec3(mat[3], mat[7], mat[11]); }

inline void zxJointMat::Mul(zxJointMat &result, const zxJointMat &mat, const float scale) {
	for (int i = 0; i < 12; i++) {
		result.mat[i] = mat.mat[i] * scale;
	}
}

inline void zxJointMat::Mad(zxJointMat &result, const zxJointMat &mat, const float scale) {
	for (int i = 0; i < 12; i++) {
		result.mat[i] += mat.mat[i] * scale;
	}
}

inline void zxJointMat::Multiply(zxJointMat &result, const zxJointMat &m1, const zxJointMat &m2) {
	zxJointMat r = m1;
	r *= m2;
	result = r;
}

inline void zxJointMat::Invert() {
	float r[12];
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			r[i * 4 + j] = mat[j * 4 + i];
		}
	}
	for (int i = 0; i < 3; i++) {
		r[i * 4 + 3] = -(r[i * 4 + 0] * mat[3] + r[i * 4 + 1] * mat[7] + r[i * 4 + 2] * mat[11]);
	}
	for (int i = 0; i < 12; i++) {
		mat[i] = r[i];
	}
}

#endif
