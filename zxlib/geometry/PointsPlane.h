#ifndef NORV_ZXLIB_GEOMETRY_POINTSPLANE_H
#define NORV_ZXLIB_GEOMETRY_POINTSPLANE_H

// Tests shared by windings and triangle surfaces: distance and side of a set of points
// against a plane (point(i) gives the position of point i), and the side on which a ray
// passes a line.

#include <cmath>

#include "zxlib/math/Math.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Pluecker.h"

// The smallest distance when every point lies in front, the largest (negative) when every
// point lies behind, 0 as soon as points lie on both sides (signs by their sign bits).
template<class PointAt>
float zxPointsPlaneDistance(const zxPlane &plane, const int num, PointAt point) {
	float min = zxMath::INFINITY;
	float max = -min;
	for (int i = 0; i < num; i++) {
		const float d = plane.Distance(point(i));
		if (d < min) {
			min = d;
			if (std::signbit(min) && !std::signbit(max)) {
				return 0.0f;
			}
		}
		if (d > max) {
			max = d;
			if (std::signbit(min) && !std::signbit(max)) {
				return 0.0f;
			}
		}
	}
	if (!std::signbit(min)) {
		return min;
	}
	if (std::signbit(max)) {
		return max;
	}
	return 0.0f;
}

template<class PointAt>
int zxPointsPlaneSide(const zxPlane &plane, const int num, PointAt point, const float epsilon) {
	bool front = false;
	bool back = false;
	for (int i = 0; i < num; i++) {
		const float d = plane.Distance(point(i));
		if (d < -epsilon) {
			if (front) {
				return PLANESIDE_CROSS;
			}
			back = true;
		} else if (d > epsilon) {
			if (back) {
				return PLANESIDE_CROSS;
			}
			front = true;
		}
	}
	if (back) {
		return PLANESIDE_BACK;
	}
	if (front) {
		return PLANESIDE_FRONT;
	}
	return PLANESIDE_ON;
}

// Sign of this permuted inner product of the Pluecker coordinates of the line a -> b and
// of the ray tells on which side the ray passes the line.
inline float zxPermutedInnerProduct(const zxVec3 &a, const zxVec3 &b, const zxVec3 &start, const zxVec3 &dir) {
	return zxPluecker::Line(a, b).PermutedInnerProduct(zxPluecker::Ray(start, dir));
}

#endif
