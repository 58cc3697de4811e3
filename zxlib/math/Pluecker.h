#ifndef NORV_ZXLIB_MATH_PLUECKER_H
#define NORV_ZXLIB_MATH_PLUECKER_H

// Pluecker coordinates of a directed line in space. The permuted inner product of two
// lines is zero when they meet (or are parallel) and its sign tells on which side one
// passes the other, which is what exact edge and crossing tests are built on.

#include "zxlib/math/Vector.h"

class zxPluecker {
public:
	float p[6];

	zxPluecker() = default;
	constexpr zxPluecker(float a0, float a1, float a2, float a3, float a4, float a5) : p{ a0, a1, a2, a3, a4, a5 } {}

	float operator[](int index) const { return p[index]; }
	float &operator[](int index) { return p[index]; }

	// The line through a and b, directed from a to b.
	void FromLine(const zxVec3 &a, const zxVec3 &b);
	// The line through a along d.
	void FromRay(const zxVec3 &a, const zxVec3 &d);
	float PermutedInnerProduct(const zxPluecker &w) const;

	static zxPluecker Line(const zxVec3 &a, const zxVec3 &b) {
		zxPluecker l;
		l.FromLine(a, b);
		return l;
	}
	static zxPluecker Ray(const zxVec3 &a, const zxVec3 &d) {
		zxPluecker l;
		l.FromRay(a, d);
		return l;
	}
};

inline void zxPluecker::FromLine(const zxVec3 &a, const zxVec3 &b) {
	p[0] = a.x * b.y - b.x * a.y;
	p[1] = a.x * b.z - b.x * a.z;
	p[2] = a.x - b.x;
	p[3] = a.y * b.z - b.y * a.z;
	p[4] = a.z - b.z;
	p[5] = b.y - a.y;
}

inline void zxPluecker::FromRay(const zxVec3 &a, const zxVec3 &d) {
	p[0] = a.x * d.y - d.x * a.y;
	p[1] = a.x * d.z - d.x * a.z;
	p[2] = -d.x;
	p[3] = a.y * d.z - d.y * a.z;
	p[4] = -d.z;
	p[5] = d.y;
}

inline float zxPluecker::PermutedInnerProduct(const zxPluecker &w) const {
	return p[0] * w.p[4] + p[1] * w.p[5] + p[2] * w.p[3] + p[4] * w.p[0] + p[5] * w.p[1] + p[3] * w.p[2];
}

#endif
