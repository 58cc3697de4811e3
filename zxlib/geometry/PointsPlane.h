#ifndef NORV_ZXLIB_GEOMETRY_POINTSPLANE_H
#define NORV_ZXLIB_GEOMETRY_POINTSPLANE_H

// Distance and side of a set of points against a plane, shared by windings and triangle
// surfaces; point(i) gives the position of point i.

#include <cmath>

#include "zxlib/math/Math.h"
#include "zxlib/math/Plane.h"

// The smallest distance when every point lies in front, the largest (negative) when every
// point lies behind, 0 as soon as points lie on both sides (signs by their sign bits).
template <class PointAt>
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

template <class PointAt>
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

#endif
