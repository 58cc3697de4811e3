// A vector in double precision, for checks that must not share the rounding of the float
// code they check.

#ifndef NORV_TESTS_SUPPORT_DOUBLEVECTOR_H
#define NORV_TESTS_SUPPORT_DOUBLEVECTOR_H

#include <cmath>

#include "zxlib/math/Vector.h"

struct DVec {
	double x, y, z;
	DVec operator+(const DVec &o) const { return { x + o.x, y + o.y, z + o.z }; }
	DVec operator-(const DVec &o) const { return { x - o.x, y - o.y, z - o.z }; }
	DVec operator*(double s) const { return { x * s, y * s, z * s }; }
	double Dot(const DVec &o) const { return x * o.x + y * o.y + z * o.z; }
	DVec Cross(const DVec &o) const { return { y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x }; }
	double Length() const { return std::sqrt(Dot(*this)); }
};

inline DVec D(const zxVec3 &v) {
	return { v.x, v.y, v.z };
}

#endif
