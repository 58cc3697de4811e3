#ifndef NORV_ZXLIB_BV_BOUNDS_H
#define NORV_ZXLIB_BV_BOUNDS_H

// Axis-aligned box of two corners, b[0] the minimum and b[1] the maximum. The game module
// is built against this declaration: the single member and its six floats are fixed.
//
// Corner i (0..7) takes x from b[(i ^ (i >> 1)) & 1], y from b[(i >> 1) & 1] and z from
// b[(i >> 2) & 1]: the four bottom corners counter-clockwise seen from above, then the top
// four in the same order. Oriented boxes, trace models and frustums number corners alike.
//
// A cleared bounds has b[0] at +1e30 and b[1] at -1e30, so the first AddPoint makes it
// exactly that point. Inverted bounds are legal values; IsCleared looks at x only.

#include <type_traits>

#include "zxlib/math/Math.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Vector.h"

class zxRotation;
class zxSphere;

class zxBounds {
public:
	zxBounds() = default;
	constexpr zxBounds(const zxVec3 &mins, const zxVec3 &maxs) : b{ mins, maxs } {}
	explicit constexpr zxBounds(const zxVec3 &point) : b{ point, point } {}

	const zxVec3 &operator[](const int index) const;
	zxVec3 &operator[](const int index);
	zxBounds operator+(const zxVec3 &t) const;
	zxBounds &operator+=(const zxVec3 &t);
	zxBounds operator*(const zxMat3 &r) const;
	zxBounds &operator*=(const zxMat3 &r);
	zxBounds operator+(const zxBounds &a) const;
	zxBounds &operator+=(const zxBounds &a);
	// What is left when the extent of a is taken off both sides: the positions p for which
	// a moved by p fits inside this bounds. The result may be inverted.
	zxBounds operator-(const zxBounds &a) const;
	zxBounds &operator-=(const zxBounds &a);

	bool Compare(const zxBounds &a) const;
	bool Compare(const zxBounds &a, const float epsilon) const;
	bool operator==(const zxBounds &a) const;
	bool operator!=(const zxBounds &a) const;

	void Clear();
	void Zero();

	zxVec3 GetCenter() const;
	float GetRadius() const;
	float GetRadius(const zxVec3 &center) const;
	float GetVolume() const;
	float GetMaxExtent() const;
	bool IsCleared() const;

	// Both return true when the bounds grew.
	bool AddPoint(const zxVec3 &v);
	bool AddBounds(const zxBounds &a);
	zxBounds Intersect(const zxBounds &a) const;
	zxBounds &IntersectSelf(const zxBounds &a);
	zxBounds Expand(const float d) const;
	zxBounds &ExpandSelf(const float d);
	zxBounds Translate(const zxVec3 &translation) const;
	zxBounds &TranslateSelf(const zxVec3 &translation);
	zxBounds Rotate(const zxMat3 &rotation) const;
	zxBounds &RotateSelf(const zxMat3 &rotation);

	float PlaneDistance(const zxPlane &plane) const;
	// PLANESIDE_FRONT, PLANESIDE_BACK or PLANESIDE_CROSS, never PLANESIDE_ON.
	int PlaneSide(const zxPlane &plane, const float epsilon) const;

	// Points on the faces are inside; touching bounds intersect.
	bool ContainsPoint(const zxVec3 &p) const;
	bool IntersectsBounds(const zxBounds &a) const;
	bool LineIntersection(const zxVec3 &start, const zxVec3 &end) const;
	// scale receives the entry parameter of start + scale * dir; a box behind the start
	// answers true with a negative scale, a start inside answers true with scale 0.
	bool RayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale) const;

	// The source bounds may be this object itself.
	void FromTransformedBounds(const zxBounds &bounds, const zxVec3 &origin, const zxMat3 &axis);
	void FromPoints(const zxVec3 *points, const int numPoints);
	void FromPointTranslation(const zxVec3 &point, const zxVec3 &translation);
	void FromBoundsTranslation(const zxBounds &bounds, const zxVec3 &origin, const zxMat3 &axis,
							   const zxVec3 &translation);
	// A turn of 180 degrees or more gives the cube around the rotation origin.
	void FromPointRotation(const zxVec3 &point, const zxRotation &rotation);
	void FromBoundsRotation(const zxBounds &bounds, const zxVec3 &origin, const zxMat3 &axis,
							const zxRotation &rotation);

	void ToPoints(zxVec3 points[8]) const;
	zxSphere ToSphere() const;

	void AxisProjection(const zxVec3 &dir, float &min, float &max) const;
	// The projection of the bounds placed with origin and axis.
	void AxisProjection(const zxVec3 &origin, const zxMat3 &axis, const zxVec3 &dir, float &min, float &max) const;

private:
	zxVec3 b[2];
};

static_assert(sizeof(zxBounds) == 24, "zxBounds is six packed floats shared with the game module");
static_assert(std::is_standard_layout<zxBounds>::value, "zxBounds keeps its corners at offset 0");
static_assert(std::is_trivially_copyable<zxBounds>::value, "zxBounds is copied by value");

extern const zxBounds bounds_zero;

inline const zxVec3 &zxBounds::operator[](const int index) const { return b[index]; }
inline zxVec3 &zxBounds::operator[](const int index) { return b[index]; }

inline zxBounds zxBounds::operator+(const zxVec3 &t) const { return zxBounds(b[0] + t, b[1] + t); }

inline zxBounds &zxBounds::operator+=(const zxVec3 &t) {
	b[0] += t;
	b[1] += t;
	return *this;
}

inline zxBounds zxBounds::operator*(const zxMat3 &r) const {
	zxBounds bounds;
	bounds.FromTransformedBounds(*this, vec3_origin, r);
	return bounds;
}

inline zxBounds &zxBounds::operator*=(const zxMat3 &r) {
	FromTransformedBounds(*this, vec3_origin, r);
	return *this;
}

inline zxBounds zxBounds::operator+(const zxBounds &a) const {
	zxBounds newBounds = *this;
	newBounds.AddBounds(a);
	return newBounds;
}

inline zxBounds &zxBounds::operator+=(const zxBounds &a) {
	AddBounds(a);
	return *this;
}

inline zxBounds zxBounds::operator-(const zxBounds &a) const { return zxBounds(b[0] - a.b[0], b[1] - a.b[1]); }

inline zxBounds &zxBounds::operator-=(const zxBounds &a) {
	b[0] -= a.b[0];
	b[1] -= a.b[1];
	return *this;
}

inline bool zxBounds::Compare(const zxBounds &a) const { return b[0].Compare(a.b[0]) && b[1].Compare(a.b[1]); }

inline bool zxBounds::Compare(const zxBounds &a, const float epsilon) const {
	return b[0].Compare(a.b[0], epsilon) && b[1].Compare(a.b[1], epsilon);
}

inline bool zxBounds::operator==(const zxBounds &a) const { return Compare(a); }
inline bool zxBounds::operator!=(const zxBounds &a) const { return !Compare(a); }

inline void zxBounds::Clear() {
	b[0].Set(zxMath::INFINITY, zxMath::INFINITY, zxMath::INFINITY);
	b[1].Set(-zxMath::INFINITY, -zxMath::INFINITY, -zxMath::INFINITY);
}

inline void zxBounds::Zero() {
	b[0].Zero();
	b[1].Zero();
}

inline zxVec3 zxBounds::GetCenter() const { return (b[1] + b[0]) * 0.5f; }

inline float zxBounds::GetVolume() const {
	if (b[0][0] >= b[1][0] || b[0][1] >= b[1][1] || b[0][2] >= b[1][2]) {
		return 0.0f;
	}
	return (b[1][0] - b[0][0]) * (b[1][1] - b[0][1]) * (b[1][2] - b[0][2]);
}

inline bool zxBounds::IsCleared() const { return b[0][0] > b[1][0]; }

inline bool zxBounds::AddPoint(const zxVec3 &v) {
	bool expanded = false;
	for (int i = 0; i < 3; i++) {
		if (v[i] < b[0][i]) {
			b[0][i] = v[i];
			expanded = true;
		}
		if (v[i] > b[1][i]) {
			b[1][i] = v[i];
			expanded = true;
		}
	}
	return expanded;
}

inline bool zxBounds::AddBounds(const zxBounds &a) {
	bool expanded = false;
	for (int i = 0; i < 3; i++) {
		if (a.b[0][i] < b[0][i]) {
			b[0][i] = a.b[0][i];
			expanded = true;
		}
		if (a.b[1][i] > b[1][i]) {
			b[1][i] = a.b[1][i];
			expanded = true;
		}
	}
	return expanded;
}

inline zxBounds zxBounds::Intersect(const zxBounds &a) const {
	zxBounds n = *this;
	n.IntersectSelf(a);
	return n;
}

inline zxBounds &zxBounds::IntersectSelf(const zxBounds &a) {
	for (int i = 0; i < 3; i++) {
		if (a.b[0][i] > b[0][i]) {
			b[0][i] = a.b[0][i];
		}
		if (a.b[1][i] < b[1][i]) {
			b[1][i] = a.b[1][i];
		}
	}
	return *this;
}

inline zxBounds zxBounds::Expand(const float d) const {
	return zxBounds(zxVec3(b[0][0] - d, b[0][1] - d, b[0][2] - d), zxVec3(b[1][0] + d, b[1][1] + d, b[1][2] + d));
}

inline zxBounds &zxBounds::ExpandSelf(const float d) {
	for (int i = 0; i < 3; i++) {
		b[0][i] -= d;
		b[1][i] += d;
	}
	return *this;
}

inline zxBounds zxBounds::Translate(const zxVec3 &translation) const {
	return zxBounds(b[0] + translation, b[1] + translation);
}

inline zxBounds &zxBounds::TranslateSelf(const zxVec3 &translation) {
	b[0] += translation;
	b[1] += translation;
	return *this;
}

inline zxBounds zxBounds::Rotate(const zxMat3 &rotation) const {
	zxBounds bounds;
	bounds.FromTransformedBounds(*this, vec3_origin, rotation);
	return bounds;
}

inline zxBounds &zxBounds::RotateSelf(const zxMat3 &rotation) {
	FromTransformedBounds(*this, vec3_origin, rotation);
	return *this;
}

inline bool zxBounds::ContainsPoint(const zxVec3 &p) const {
	if (p[0] < b[0][0] || p[1] < b[0][1] || p[2] < b[0][2] || p[0] > b[1][0] || p[1] > b[1][1] || p[2] > b[1][2]) {
		return false;
	}
	return true;
}

inline bool zxBounds::IntersectsBounds(const zxBounds &a) const {
	if (a.b[1][0] < b[0][0] || a.b[1][1] < b[0][1] || a.b[1][2] < b[0][2] || a.b[0][0] > b[1][0] ||
		a.b[0][1] > b[1][1] || a.b[0][2] > b[1][2]) {
		return false;
	}
	return true;
}

inline void zxBounds::AxisProjection(const zxVec3 &dir, float &min, float &max) const {
	const zxVec3 center = (b[0] + b[1]) * 0.5f;
	const zxVec3 extents = b[1] - center;
	const float d1 = dir * center;
	const float d2 = zxMath::Fabs(extents[0] * dir[0]) + zxMath::Fabs(extents[1] * dir[1]) +
					 zxMath::Fabs(extents[2] * dir[2]);
	min = d1 - d2;
	max = d1 + d2;
}

inline void zxBounds::AxisProjection(const zxVec3 &origin, const zxMat3 &axis, const zxVec3 &dir, float &min,
									 float &max) const {
	const zxVec3 center = (b[0] + b[1]) * 0.5f;
	const zxVec3 extents = b[1] - center;
	const zxVec3 worldCenter = origin + center * axis;
	const float d1 = dir * worldCenter;
	const float d2 = zxMath::Fabs(extents[0] * (dir * axis[0])) + zxMath::Fabs(extents[1] * (dir * axis[1])) +
					 zxMath::Fabs(extents[2] * (dir * axis[2]));
	min = d1 - d2;
	max = d1 + d2;
}

#endif
