// Planes: axial classification, height-field fitting and plane-plane intersection.

#include "zxlib/math/Plane.h"

#include "zxlib/Str.h"

const zxPlane plane_origin(0.0f, 0.0f, 0.0f, 0.0f);

// Exact comparisons with zero: only normals lying exactly on an axis count as axial.
int zxPlane::Type() const {
	if (a == 0.0f) {
		if (b == 0.0f) {
			// also the zero normal
			return c > 0.0f ? PLANETYPE_Z : PLANETYPE_NEGZ;
		}
		if (c == 0.0f) {
			return b > 0.0f ? PLANETYPE_Y : PLANETYPE_NEGY;
		}
		return PLANETYPE_ZEROX;
	}
	if (b == 0.0f) {
		if (c == 0.0f) {
			return a > 0.0f ? PLANETYPE_X : PLANETYPE_NEGX;
		}
		return PLANETYPE_ZEROY;
	}
	if (c == 0.0f) {
		return PLANETYPE_ZEROZ;
	}
	return PLANETYPE_NONAXIAL;
}

bool zxPlane::HeightFit(const zxVec3 *points, int numPoints) {
	// without points there is nothing to fit (and no mean to take)
	if (numPoints <= 0 || points == nullptr) {
		return false;
	}

	if (numPoints == 1) {
		a = 0.0f;
		b = 0.0f;
		c = 1.0f;
		d = -points[0].z;
		return true;
	}

	if (numPoints == 2) {
		// the plane through the segment that holds the horizontal perpendicular to it,
		// normal upwards
		const zxVec3 dir = points[1] - points[0];
		Normal() = dir.Cross(zxVec3(0.0f, 0.0f, 1.0f)).Cross(dir);
		Normalize(true);
		d = -(Normal() * points[0]);
		return true;
	}

	zxVec3 sum(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < numPoints; i++) {
		sum += points[i];
	}
	const zxVec3 average = sum * (1.0f / numPoints);

	float sumXX = 0.0f, sumXY = 0.0f, sumXZ = 0.0f;
	float sumYY = 0.0f, sumYZ = 0.0f;
	for (int i = 0; i < numPoints; i++) {
		const zxVec3 dir = points[i] - average;
		sumXX += dir.x * dir.x;
		sumXY += dir.x * dir.y;
		sumXZ += dir.x * dir.z;
		sumYY += dir.y * dir.y;
		sumYZ += dir.y * dir.z;
	}

	zxMat2 m(sumXX, sumXY, sumXY, sumYY);
	// all points on one vertical line: z is no function of x and y
	if (!m.InverseSelf()) {
		return false;
	}

	a = -(m[0][0] * sumXZ + m[0][1] * sumYZ);
	b = -(m[1][0] * sumXZ + m[1][1] * sumYZ);
	c = 1.0f;
	Normalize(true);
	d = -(Normal() * average);
	return true;
}

bool zxPlane::PlaneIntersection(const zxPlane &plane, zxVec3 &start, zxVec3 &dir) const {
	const float n00 = Normal().LengthSqr();
	const float n01 = Normal() * plane.Normal();
	const float n11 = plane.Normal().LengthSqr();
	const double det = (double)n00 * n11 - (double)n01 * n01;

	if (zxMath::Fabs((float)det) < 1e-6f) {
		return false;
	}

	const double invDet = 1.0 / det;
	const float f0 = (float)((n01 * plane.d - n11 * d) * invDet);
	const float f1 = (float)((n01 * d - n00 * plane.d) * invDet);

	dir = Normal().Cross(plane.Normal());
	start = f0 * Normal() + f1 * plane.Normal();
	return true;
}

const char *zxPlane::ToString(int precision) const {
	return zxStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}
