// Bounding sphere: growth, plane, segment and ray tests, fits to point sets and swept
// motion.

#include "zxlib/bv/Sphere.h"

#include "zxlib/bv/Bounds.h"
#include "zxlib/math/Rotation.h"
#include "zxlib/math/Simd.h"

// Constant-initialised: valid before any constructor of another unit runs.
const zxSphere sphere_zero(zxVec3(0.0f, 0.0f, 0.0f), 0.0f);

bool zxSphere::AddPoint(const zxVec3 &p) {
	if (radius < 0.0f) {
		origin = p;
		radius = 0.0f;
		return true;
	}
	const zxVec3 delta = p - origin;
	const float distSqr = delta.LengthSqr();
	if (distSqr <= radius * radius) {
		return false;
	}
	// the smallest sphere holding the old one and the point
	const float dist = zxMath::Sqrt(distSqr);
	origin += delta * (0.5f * (1.0f - radius / dist));
	radius = 0.5f * (dist + radius);
	return true;
}

bool zxSphere::AddSphere(const zxSphere &s) {
	if (s.radius < 0.0f) {
		return false;
	}
	if (radius < 0.0f) {
		*this = s;
		return true;
	}
	const zxVec3 delta = s.origin - origin;
	const float dist = delta.Length();
	if (dist + s.radius <= radius) {
		return false;
	}
	if (dist + radius <= s.radius) {
		*this = s;
		return true;
	}
	// the smallest sphere holding both; dist > 0 here
	const float newRadius = 0.5f * (dist + radius + s.radius);
	origin += delta * ((newRadius - radius) / dist);
	radius = newRadius;
	return true;
}

float zxSphere::PlaneDistance(const zxPlane &plane) const {
	const float d = plane.Distance(origin);
	if (d > radius) {
		return d - radius;
	}
	if (d < -radius) {
		return d + radius;
	}
	return 0.0f;
}

int zxSphere::PlaneSide(const zxPlane &plane, const float epsilon) const {
	const float d = plane.Distance(origin);
	if (d > radius + epsilon) {
		return PLANESIDE_FRONT;
	}
	if (d < -radius - epsilon) {
		return PLANESIDE_BACK;
	}
	return PLANESIDE_CROSS;
}

bool zxSphere::LineIntersection(const zxVec3 &start, const zxVec3 &end) const {
	const zxVec3 r = start - origin;
	const zxVec3 s = end - origin;
	const zxVec3 dir = s - r;
	const float a = -(r * dir);
	const float rr = radius * radius;
	if (a <= 0.0f) {
		return rr > r.LengthSqr();
	}
	const float lengthSqr = dir.LengthSqr();
	if (a >= lengthSqr) {
		return rr > s.LengthSqr();
	}
	const zxVec3 p = r + dir * (a / lengthSqr);
	return rr > p.LengthSqr();
}

bool zxSphere::RayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale1, float &scale2) const {
	const zxVec3 p = start - origin;
	const float a = dir * dir;
	const float b = dir * p;
	const float c = p * p - radius * radius;

	// A zero direction has no quadratic to solve (1 / a would turn the scales into NaN):
	// the line is the start point alone.
	if (a == 0.0f) {
		if (c > 0.0f) {
			return false;
		}
		scale1 = scale2 = 0.0f;
		return true;
	}

	const double d = (double)b * (double)b - (double)c * (double)a;
	if (d < 0.0) {
		return false;
	}
	const float sqrtd = zxMath::Sqrt((float)d);
	const double invA = 1.0 / (double)a;
	scale1 = (float)((sqrtd - b) * invA);
	scale2 = (float)((-b - sqrtd) * invA);
	return true;
}

void zxSphere::FromPoints(const zxVec3 *points, const int numPoints) {
	zxVec3 mins, maxs;
	SIMDProcessor->MinMax(mins, maxs, points, numPoints);
	origin = (mins + maxs) * 0.5f;
	float radiusSqr = 0.0f;
	for (int i = 0; i < numPoints; i++) {
		const float dist = (points[i] - origin).LengthSqr();
		if (dist > radiusSqr) {
			radiusSqr = dist;
		}
	}
	radius = zxMath::Sqrt(radiusSqr);
}

void zxSphere::FromPointTranslation(const zxVec3 &point, const zxVec3 &translation) {
	origin = point + 0.5f * translation;
	radius = (0.5f * translation).Length();
}

void zxSphere::FromSphereTranslation(const zxSphere &sphere, const zxVec3 &start, const zxVec3 &translation) {
	const float r = sphere.radius;
	origin = start + sphere.origin + 0.5f * translation;
	radius = r + (0.5f * translation).Length();
}

void zxSphere::FromPointRotation(const zxVec3 &point, const zxRotation &rotation) {
	zxBounds bounds;
	bounds.FromPointRotation(point, rotation);
	*this = bounds.ToSphere();
}

// Every point of the path stays within the distance of the sphere's far side from the
// rotation origin.
void zxSphere::FromSphereRotation(const zxSphere &sphere, const zxVec3 &start, const zxRotation &rotation) {
	const zxVec3 center = start + sphere.origin;
	const float r = sphere.radius;
	origin = rotation.GetOrigin();
	radius = (center - origin).Length() + r;
}
