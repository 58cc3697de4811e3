#ifndef NORV_ZXLIB_MATH_PLANE_H
#define NORV_ZXLIB_MATH_PLANE_H

// The plane a * x + b * y + c * z + d = 0 with normal (a, b, c). Distance(p) is signed and
// positive on the side the normal points to; Dist() = -d is the plane's distance from the
// origin along its unit normal.

#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

// side codes of a point or of an extended object against a plane
#define PLANESIDE_FRONT 0
#define PLANESIDE_BACK 1
#define PLANESIDE_ON 2
#define PLANESIDE_CROSS 3

// values of zxPlane::Type
#define PLANETYPE_X 0
#define PLANETYPE_Y 1
#define PLANETYPE_Z 2
#define PLANETYPE_NEGX 3
#define PLANETYPE_NEGY 4
#define PLANETYPE_NEGZ 5
#define PLANETYPE_TRUEAXIAL 6 // all types below this are axial
#define PLANETYPE_ZEROX 6
#define PLANETYPE_ZEROY 7
#define PLANETYPE_ZEROZ 8
#define PLANETYPE_NONAXIAL 9

class zxPlane {
public:
	// contiguous, so that the plane may be viewed as a zxVec4 or 4 floats
	float a;
	float b;
	float c;
	float d;

	zxPlane() = default;
	constexpr zxPlane(float a, float b, float c, float d) : a(a), b(b), c(c), d(d) {}
	// d = -dist: the plane at distance dist from the origin along normal
	constexpr zxPlane(const zxVec3 &normal, float dist) : a(normal.x), b(normal.y), c(normal.z), d(-dist) {}
	zxPlane(const zxVec3 &p1, const zxVec3 &p2, const zxVec3 &p3, bool fixDegenerate = true);

	float operator[](int index) const;
	float &operator[](int index);
	zxPlane operator-() const;
	zxPlane operator+(const zxPlane &p) const;
	zxPlane operator-(const zxPlane &p) const;
	// The normal turned as a row vector; d is kept, callers refit it (FitThroughPoint).
	zxPlane operator*(const zxMat3 &m) const;
	zxPlane &operator*=(const zxMat3 &m);

	bool Compare(const zxPlane &p) const;
	bool Compare(const zxPlane &p, float epsilon) const;
	bool Compare(const zxPlane &p, float normalEps, float distEps) const;
	bool operator==(const zxPlane &p) const;
	bool operator!=(const zxPlane &p) const;

	void Zero();
	void SetNormal(const zxVec3 &normal);
	const zxVec3 &Normal() const;
	zxVec3 &Normal();
	// Scales the normal to unit length, d untouched; returns the former length (0 for a
	// zero normal, which stays zero unless fixDegenerate turns it into (0, 0, -1)).
	float Normalize(bool fixDegenerate = true);
	// Snaps a nearly axial normal exactly onto its axis; true when the normal changed.
	bool FixDegenerateNormal();
	// FixDegenerateNormal; only when the normal changed, d is rounded to the nearest whole
	// number if it lies strictly within distEpsilon of it.
	bool FixDegeneracies(float distEpsilon);
	float Dist() const;
	void SetDist(float dist);
	int Type() const;

	// The normal (p1 - p2) x (p3 - p2): p1, p2, p3 appear clockwise from the front.
	// False for collinear or coincident points, with d left unchanged.
	bool FromPoints(const zxVec3 &p1, const zxVec3 &p2, const zxVec3 &p3, bool fixDegenerate = true);
	// The plane through p spanned by the two directions; false when they are parallel.
	bool FromVecs(const zxVec3 &dir1, const zxVec3 &dir2, const zxVec3 &p, bool fixDegenerate = true);
	void FitThroughPoint(const zxVec3 &p);
	// Least-squares fit of z as a linear function of x and y; false when the points do not
	// determine such a plane (fewer than one, or all on one vertical line).
	bool HeightFit(const zxVec3 *points, int numPoints);
	zxPlane Translate(const zxVec3 &translation) const;
	zxPlane &TranslateSelf(const zxVec3 &translation);
	// Turns the plane about origin by the orientation axis (points map to
	// (p - origin) * axis + origin).
	zxPlane Rotate(const zxVec3 &origin, const zxMat3 &axis) const;
	zxPlane &RotateSelf(const zxVec3 &origin, const zxMat3 &axis);

	float Distance(const zxVec3 &v) const;
	int Side(const zxVec3 &v, float epsilon = 0.0f) const;

	// True when the segment from start to end touches or crosses the plane.
	bool LineIntersection(const zxVec3 &start, const zxVec3 &end) const;
	// start + scale * dir lies on the plane; false (scale unchanged) when dir is parallel.
	bool RayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale) const;
	// The line shared with another plane: dir = this normal x the other (not normalised),
	// start its point closest to the origin; false (outputs unchanged) when parallel.
	bool PlaneIntersection(const zxPlane &plane, zxVec3 &start, zxVec3 &dir) const;

	int GetDimension() const;

	const zxVec4 &ToVec4() const;
	zxVec4 &ToVec4();
	const float *ToFloatPtr() const;
	float *ToFloatPtr();
	const char *ToString(int precision = 2) const;
};

static_assert(sizeof(zxPlane) == 16, "zxPlane is four packed floats");

extern const zxPlane plane_origin;

inline zxPlane::zxPlane(const zxVec3 &p1, const zxVec3 &p2, const zxVec3 &p3, bool fixDegenerate)
	: a(0.0f), b(0.0f), c(0.0f), d(0.0f) {
	FromPoints(p1, p2, p3, fixDegenerate);
}

inline float zxPlane::operator[](int index) const { return (&a)[index]; }
inline float &zxPlane::operator[](int index) { return (&a)[index]; }

inline zxPlane zxPlane::operator-() const { return zxPlane(-a, -b, -c, -d); }

inline zxPlane zxPlane::operator+(const zxPlane &p) const { return zxPlane(a + p.a, b + p.b, c + p.c, d + p.d); }

inline zxPlane zxPlane::operator-(const zxPlane &p) const { return zxPlane(a - p.a, b - p.b, c - p.c, d - p.d); }

inline zxPlane zxPlane::operator*(const zxMat3 &m) const {
	zxPlane p;
	p.SetNormal(Normal() * m);
	p.d = d;
	return p;
}

inline zxPlane &zxPlane::operator*=(const zxMat3 &m) {
	Normal() *= m;
	return *this;
}

inline bool zxPlane::Compare(const zxPlane &p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }

inline bool zxPlane::Compare(const zxPlane &p, float epsilon) const {
	if (zxMath::Fabs(a - p.a) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(b - p.b) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(c - p.c) > epsilon) {
		return false;
	}
	if (zxMath::Fabs(d - p.d) > epsilon) {
		return false;
	}
	return true;
}

inline bool zxPlane::Compare(const zxPlane &p, float normalEps, float distEps) const {
	if (zxMath::Fabs(d - p.d) > distEps) {
		return false;
	}
	if (!Normal().Compare(p.Normal(), normalEps)) {
		return false;
	}
	return true;
}

inline bool zxPlane::operator==(const zxPlane &p) const { return Compare(p); }
inline bool zxPlane::operator!=(const zxPlane &p) const { return !Compare(p); }

inline void zxPlane::Zero() { a = b = c = d = 0.0f; }

inline void zxPlane::SetNormal(const zxVec3 &normal) {
	a = normal.x;
	b = normal.y;
	c = normal.z;
}

inline const zxVec3 &zxPlane::Normal() const { return *reinterpret_cast<const zxVec3 *>(&a); }
inline zxVec3 &zxPlane::Normal() { return *reinterpret_cast<zxVec3 *>(&a); }

inline float zxPlane::Normalize(bool fixDegenerate) {
	const float length = Normal().Normalize();
	if (fixDegenerate) {
		FixDegenerateNormal();
	}
	return length;
}

inline bool zxPlane::FixDegenerateNormal() {
	if (a == 0.0f && b == 0.0f) {
		const float unit = c > 0.0f ? 1.0f : -1.0f;
		if (c == unit) {
			return false;
		}
		c = unit;
		return true;
	}
	if (a == 0.0f && c == 0.0f) {
		const float unit = b > 0.0f ? 1.0f : -1.0f;
		if (b == unit) {
			return false;
		}
		b = unit;
		return true;
	}
	if (b == 0.0f && c == 0.0f) {
		const float unit = a > 0.0f ? 1.0f : -1.0f;
		if (a == unit) {
			return false;
		}
		a = unit;
		return true;
	}
	if (zxMath::Fabs(a) == 1.0f) {
		b = c = 0.0f;
		return true;
	}
	if (zxMath::Fabs(b) == 1.0f) {
		a = c = 0.0f;
		return true;
	}
	if (zxMath::Fabs(c) == 1.0f) {
		a = b = 0.0f;
		return true;
	}
	return false;
}

inline bool zxPlane::FixDegeneracies(float distEpsilon) {
	const bool fixedNormal = FixDegenerateNormal();
	// only a snapped normal makes the plane a candidate for an integral distance
	if (fixedNormal) {
		const float rounded = floorf(d + 0.5f);
		if (zxMath::Fabs(d - rounded) < distEpsilon) {
			d = rounded;
		}
	}
	return fixedNormal;
}

inline float zxPlane::Dist() const { return -d; }
inline void zxPlane::SetDist(float dist) { d = -dist; }

inline bool zxPlane::FromPoints(const zxVec3 &p1, const zxVec3 &p2, const zxVec3 &p3, bool fixDegenerate) {
	Normal() = (p1 - p2).Cross(p3 - p2);
	if (Normalize(fixDegenerate) == 0.0f) {
		return false;
	}
	d = -(Normal() * p2);
	return true;
}

inline bool zxPlane::FromVecs(const zxVec3 &dir1, const zxVec3 &dir2, const zxVec3 &p, bool fixDegenerate) {
	Normal() = dir1.Cross(dir2);
	if (Normalize(fixDegenerate) == 0.0f) {
		return false;
	}
	d = -(Normal() * p);
	return true;
}

inline void zxPlane::FitThroughPoint(const zxVec3 &p) { d = -(Normal() * p); }

inline zxPlane zxPlane::Translate(const zxVec3 &translation) const {
	return zxPlane(a, b, c, d - translation * Normal());
}

inline zxPlane &zxPlane::TranslateSelf(const zxVec3 &translation) {
	d -= translation * Normal();
	return *this;
}

inline zxPlane zxPlane::Rotate(const zxVec3 &origin, const zxMat3 &axis) const {
	zxPlane p;
	p.SetNormal(Normal() * axis);
	p.d = d + origin * Normal() - origin * p.Normal();
	return p;
}

inline zxPlane &zxPlane::RotateSelf(const zxVec3 &origin, const zxMat3 &axis) {
	d += origin * Normal();
	Normal() *= axis;
	d -= origin * Normal();
	return *this;
}

inline float zxPlane::Distance(const zxVec3 &v) const { return a * v.x + b * v.y + c * v.z + d; }

inline int zxPlane::Side(const zxVec3 &v, float epsilon) const {
	const float dist = Distance(v);
	if (dist > epsilon) {
		return PLANESIDE_FRONT;
	}
	if (dist < -epsilon) {
		return PLANESIDE_BACK;
	}
	return PLANESIDE_ON;
}

inline bool zxPlane::LineIntersection(const zxVec3 &start, const zxVec3 &end) const {
	const float d1 = Distance(start);
	const float d2 = Distance(end);
	if (d1 > 0.0f && d2 > 0.0f) {
		return false;
	}
	if (d1 < 0.0f && d2 < 0.0f) {
		return false;
	}
	return true;
}

inline bool zxPlane::RayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale) const {
	const float d1 = Distance(start);
	const float d2 = Normal() * dir;
	if (d2 == 0.0f) {
		return false;
	}
	scale = -(d1 / d2);
	return true;
}

inline int zxPlane::GetDimension() const { return 4; }

inline const zxVec4 &zxPlane::ToVec4() const { return *reinterpret_cast<const zxVec4 *>(&a); }
inline zxVec4 &zxPlane::ToVec4() { return *reinterpret_cast<zxVec4 *>(&a); }
inline const float *zxPlane::ToFloatPtr() const { return &a; }
inline float *zxPlane::ToFloatPtr() { return &a; }

#endif
