#ifndef NORV_ZXLIB_BV_SPHERE_H
#define NORV_ZXLIB_BV_SPHERE_H

// Sphere of a centre and a radius. A negative radius marks a cleared sphere, which the
// first AddPoint turns into that point.

#include "zxlib/math/Math.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Vector.h"

class zxRotation;

class zxSphere {
public:
	zxSphere() = default;
	explicit constexpr zxSphere(const zxVec3 &point) : origin(point), radius(0.0f) {}
	constexpr zxSphere(const zxVec3 &point, const float r) : origin(point), radius(r) {}

	float operator[](const int index) const;
	float &operator[](const int index);
	zxSphere operator+(const zxVec3 &t) const;
	zxSphere &operator+=(const zxVec3 &t);
	zxSphere operator+(const zxSphere &s) const;
	zxSphere &operator+=(const zxSphere &s);

	bool Compare(const zxSphere &a) const;
	bool Compare(const zxSphere &a, const float epsilon) const;
	bool operator==(const zxSphere &a) const;
	bool operator!=(const zxSphere &a) const;

	void Clear();
	void Zero();
	void SetOrigin(const zxVec3 &o);
	void SetRadius(const float r);

	const zxVec3 &GetOrigin() const;
	float GetRadius() const;
	bool IsCleared() const;

	// Both return true when the sphere grew.
	bool AddPoint(const zxVec3 &p);
	bool AddSphere(const zxSphere &s);
	zxSphere Expand(const float d) const;
	zxSphere &ExpandSelf(const float d);
	zxSphere Translate(const zxVec3 &translation) const;
	zxSphere &TranslateSelf(const zxVec3 &translation);

	float PlaneDistance(const zxPlane &plane) const;
	// PLANESIDE_FRONT, PLANESIDE_BACK or PLANESIDE_CROSS, never PLANESIDE_ON.
	int PlaneSide(const zxPlane &plane, const float epsilon) const;

	// Points on the surface are inside.
	bool ContainsPoint(const zxVec3 &p) const;
	bool IntersectsSphere(const zxSphere &s) const;
	// Strict: a segment that only touches the surface does not intersect.
	bool LineIntersection(const zxVec3 &start, const zxVec3 &end) const;
	// Both parameters of start + s * dir on the surface, scale1 >= scale2; they may be
	// negative. A zero dir intersects only from a start inside (both scales 0).
	bool RayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale1, float &scale2) const;

	// Encloses the points, centred on their bounds; not the smallest such sphere.
	void FromPoints(const zxVec3 *points, const int numPoints);
	// Spheres around the path of a point or a sphere moved by translation from start.
	void FromPointTranslation(const zxVec3 &point, const zxVec3 &translation);
	void FromSphereTranslation(const zxSphere &sphere, const zxVec3 &start, const zxVec3 &translation);
	// Spheres around the path of a point or a sphere (placed at start) under a rotation.
	void FromPointRotation(const zxVec3 &point, const zxRotation &rotation);
	void FromSphereRotation(const zxSphere &sphere, const zxVec3 &start, const zxRotation &rotation);

	void AxisProjection(const zxVec3 &dir, float &min, float &max) const;

private:
	zxVec3 origin;
	float radius;
};

extern const zxSphere sphere_zero;

inline float zxSphere::operator[](const int index) const { return origin[index]; }
inline float &zxSphere::operator[](const int index) { return origin[index]; }

inline zxSphere zxSphere::operator+(const zxVec3 &t) const { return zxSphere(origin + t, radius); }

inline zxSphere &zxSphere::operator+=(const zxVec3 &t) {
	origin += t;
	return *this;
}

inline zxSphere zxSphere::operator+(const zxSphere &s) const {
	zxSphere newSphere = *this;
	newSphere.AddSphere(s);
	return newSphere;
}

inline zxSphere &zxSphere::operator+=(const zxSphere &s) {
	AddSphere(s);
	return *this;
}

inline bool zxSphere::Compare(const zxSphere &a) const { return origin.Compare(a.origin) && radius == a.radius; }

inline bool zxSphere::Compare(const zxSphere &a, const float epsilon) const {
	return origin.Compare(a.origin, epsilon) && zxMath::Fabs(radius - a.radius) <= epsilon;
}

inline bool zxSphere::operator==(const zxSphere &a) const { return Compare(a); }
inline bool zxSphere::operator!=(const zxSphere &a) const { return !Compare(a); }

inline void zxSphere::Clear() {
	origin.Zero();
	radius = -1.0f;
}

inline void zxSphere::Zero() {
	origin.Zero();
	radius = 0.0f;
}

inline void zxSphere::SetOrigin(const zxVec3 &o) { origin = o; }
inline void zxSphere::SetRadius(const float r) { radius = r; }
inline const zxVec3 &zxSphere::GetOrigin() const { return origin; }
inline float zxSphere::GetRadius() const { return radius; }
inline bool zxSphere::IsCleared() const { return radius < 0.0f; }

inline zxSphere zxSphere::Expand(const float d) const { return zxSphere(origin, radius + d); }

inline zxSphere &zxSphere::ExpandSelf(const float d) {
	radius += d;
	return *this;
}

inline zxSphere zxSphere::Translate(const zxVec3 &translation) const { return zxSphere(origin + translation, radius); }

inline zxSphere &zxSphere::TranslateSelf(const zxVec3 &translation) {
	origin += translation;
	return *this;
}

inline bool zxSphere::ContainsPoint(const zxVec3 &p) const {
	return (p - origin).LengthSqr() <= radius * radius;
}

inline bool zxSphere::IntersectsSphere(const zxSphere &s) const {
	const float r = s.radius + radius;
	return (s.origin - origin).LengthSqr() <= r * r;
}

inline void zxSphere::AxisProjection(const zxVec3 &dir, float &min, float &max) const {
	const float d = dir * origin;
	min = d - radius;
	max = d + radius;
}

#endif
