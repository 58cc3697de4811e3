#ifndef NORV_ZXLIB_BV_BOX_H
#define NORV_ZXLIB_BV_BOX_H

// Oriented box: a centre, a half-size along each row of an orthonormal axis matrix. Its
// points are center + sum of s[k] * extents[k] * axis[k] with each s[k] in [-1, 1].
// A box counts as cleared while extents[0] < 0.
//
// Corner i has the signs of bounds corner i applied in box space: (-,-,-), (+,-,-),
// (+,+,-), (-,+,-), (-,-,+), (+,-,+), (+,+,+), (-,+,+).

#include "zxlib/bv/Bounds.h"
#include "zxlib/math/Math.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Vector.h"

class zxRotation;
class zxSphere;

class zxBox {
public:
	zxBox() = default;
	constexpr zxBox(const zxVec3 &center, const zxVec3 &extents, const zxMat3 &axis)
		: center(center), extents(extents), axis(axis) {}
	explicit zxBox(const zxVec3 &point);
	explicit zxBox(const zxBounds &bounds);
	zxBox(const zxBounds &bounds, const zxVec3 &origin, const zxMat3 &axis);

	zxBox operator+(const zxVec3 &t) const;
	zxBox &operator+=(const zxVec3 &t);
	zxBox operator-(const zxVec3 &t) const;
	zxBox &operator-=(const zxVec3 &t);
	zxBox operator*(const zxMat3 &r) const;
	zxBox &operator*=(const zxMat3 &r);
	zxBox operator+(const zxBox &a) const;
	zxBox &operator+=(const zxBox &a);

	bool Compare(const zxBox &a) const;
	bool Compare(const zxBox &a, const float epsilon) const;
	bool operator==(const zxBox &a) const;
	bool operator!=(const zxBox &a) const;

	void Clear();
	void Zero();

	const zxVec3 &GetCenter() const;
	const zxVec3 &GetExtents() const;
	const zxMat3 &GetAxis() const;
	float GetVolume() const;
	bool IsCleared() const;

	// Grow the box so that it holds v or a, choosing the candidate frame of least volume.
	// AddPoint answers false when v was inside already, AddBox true when the box changed.
	bool AddPoint(const zxVec3 &v);
	bool AddBox(const zxBox &a);
	zxBox Expand(const float d) const;
	zxBox &ExpandSelf(const float d);
	zxBox Translate(const zxVec3 &translation) const;
	zxBox &TranslateSelf(const zxVec3 &translation);
	// Turns the box about the zero point.
	zxBox Rotate(const zxMat3 &rotation) const;
	zxBox &RotateSelf(const zxMat3 &rotation);

	float PlaneDistance(const zxPlane &plane) const;
	// PLANESIDE_FRONT, PLANESIDE_BACK or PLANESIDE_CROSS, never PLANESIDE_ON.
	int PlaneSide(const zxPlane &plane, const float epsilon) const;

	// Points on the faces are inside; touching boxes intersect.
	bool ContainsPoint(const zxVec3 &p) const;
	bool IntersectsBox(const zxBox &a) const;
	bool LineIntersection(const zxVec3 &start, const zxVec3 &end) const;
	// Entry and exit parameters of start + s * dir, scale1 <= scale2; they may be negative.
	bool RayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale1, float &scale2) const;

	// Principal-component fit; no points give the cleared box.
	void FromPoints(const zxVec3 *points, const int numPoints);
	// Kept for the interface; they leave the box unchanged.
	void FromPointTranslation(const zxVec3 &point, const zxVec3 &translation);
	void FromBoxTranslation(const zxBox &box, const zxVec3 &translation);
	void FromPointRotation(const zxVec3 &point, const zxRotation &rotation);
	void FromBoxRotation(const zxBox &box, const zxRotation &rotation);

	void ToPoints(zxVec3 points[8]) const;
	zxSphere ToSphere() const;

	void AxisProjection(const zxVec3 &dir, float &min, float &max) const;
	// The extent of the box in the frame ax, one row per axis of the result.
	void AxisProjection(const zxMat3 &ax, zxBounds &bounds) const;

	// Silhouette corners in loop order seen from a point (0 from inside, 4 or 6 otherwise)
	// or along a direction; returns their number.
	int GetProjectionSilhouetteVerts(const zxVec3 &projectionOrigin, zxVec3 silVerts[6]) const;
	int GetParallelProjectionSilhouetteVerts(const zxVec3 &projectionDir, zxVec3 silVerts[6]) const;

private:
	zxVec3 center;
	zxVec3 extents;
	zxMat3 axis;
};

extern const zxBox box_zero;

inline zxBox::zxBox(const zxVec3 &point) : center(point), extents(0.0f, 0.0f, 0.0f), axis(mat3_identity) {}

inline zxBox::zxBox(const zxBounds &bounds) {
	center = (bounds[0] + bounds[1]) * 0.5f;
	extents = bounds[1] - center;
	axis = mat3_identity;
}

inline zxBox::zxBox(const zxBounds &bounds, const zxVec3 &origin, const zxMat3 &axis) {
	const zxVec3 c = (bounds[0] + bounds[1]) * 0.5f;
	center = c * axis + origin;
	extents = bounds[1] - c;
	this->axis = axis;
}

inline zxBox zxBox::operator+(const zxVec3 &t) const { return zxBox(center + t, extents, axis); }

inline zxBox &zxBox::operator+=(const zxVec3 &t) {
	center += t;
	return *this;
}

inline zxBox zxBox::operator-(const zxVec3 &t) const { return zxBox(center - t, extents, axis); }

inline zxBox &zxBox::operator-=(const zxVec3 &t) {
	center -= t;
	return *this;
}

inline zxBox zxBox::operator*(const zxMat3 &r) const { return zxBox(center * r, extents, axis * r); }

inline zxBox &zxBox::operator*=(const zxMat3 &r) {
	center *= r;
	axis *= r;
	return *this;
}

inline zxBox zxBox::operator+(const zxBox &a) const {
	zxBox newBox = *this;
	newBox.AddBox(a);
	return newBox;
}

inline zxBox &zxBox::operator+=(const zxBox &a) {
	AddBox(a);
	return *this;
}

inline bool zxBox::Compare(const zxBox &a) const {
	return center.Compare(a.center) && extents.Compare(a.extents) && axis.Compare(a.axis);
}

inline bool zxBox::Compare(const zxBox &a, const float epsilon) const {
	return center.Compare(a.center, epsilon) && extents.Compare(a.extents, epsilon) && axis.Compare(a.axis, epsilon);
}

inline bool zxBox::operator==(const zxBox &a) const { return Compare(a); }
inline bool zxBox::operator!=(const zxBox &a) const { return !Compare(a); }

inline void zxBox::Clear() {
	center.Zero();
	extents.Set(-zxMath::INFINITY, -zxMath::INFINITY, -zxMath::INFINITY);
	axis.Identity();
}

inline void zxBox::Zero() {
	center.Zero();
	extents.Zero();
	axis.Identity();
}

inline const zxVec3 &zxBox::GetCenter() const { return center; }
inline const zxVec3 &zxBox::GetExtents() const { return extents; }
inline const zxMat3 &zxBox::GetAxis() const { return axis; }

inline float zxBox::GetVolume() const {
	if (extents[0] < 0.0f || extents[1] < 0.0f || extents[2] < 0.0f) {
		return 0.0f;
	}
	return 8.0f * extents[0] * extents[1] * extents[2];
}

inline bool zxBox::IsCleared() const { return extents[0] < 0.0f; }

inline zxBox zxBox::Expand(const float d) const { return zxBox(center, extents + zxVec3(d, d, d), axis); }

inline zxBox &zxBox::ExpandSelf(const float d) {
	extents[0] += d;
	extents[1] += d;
	extents[2] += d;
	return *this;
}

inline zxBox zxBox::Translate(const zxVec3 &translation) const { return zxBox(center + translation, extents, axis); }

inline zxBox &zxBox::TranslateSelf(const zxVec3 &translation) {
	center += translation;
	return *this;
}

inline zxBox zxBox::Rotate(const zxMat3 &rotation) const { return zxBox(center * rotation, extents, axis * rotation); }

inline zxBox &zxBox::RotateSelf(const zxMat3 &rotation) {
	center *= rotation;
	axis *= rotation;
	return *this;
}

inline bool zxBox::ContainsPoint(const zxVec3 &p) const {
	const zxVec3 lp = p - center;
	if (zxMath::Fabs(lp * axis[0]) > extents[0] || zxMath::Fabs(lp * axis[1]) > extents[1] ||
		zxMath::Fabs(lp * axis[2]) > extents[2]) {
		return false;
	}
	return true;
}

inline void zxBox::AxisProjection(const zxVec3 &dir, float &min, float &max) const {
	const float d1 = dir * center;
	const float d2 = zxMath::Fabs(extents[0] * (dir * axis[0])) + zxMath::Fabs(extents[1] * (dir * axis[1])) +
					 zxMath::Fabs(extents[2] * (dir * axis[2]));
	min = d1 - d2;
	max = d1 + d2;
}

inline void zxBox::AxisProjection(const zxMat3 &ax, zxBounds &bounds) const {
	for (int i = 0; i < 3; i++) {
		const float d1 = ax[i] * center;
		const float d2 = zxMath::Fabs(ax[i] * axis[0]) * extents[0] + zxMath::Fabs(ax[i] * axis[1]) * extents[1] +
						 zxMath::Fabs(ax[i] * axis[2]) * extents[2];
		bounds[0][i] = d1 - d2;
		bounds[1][i] = d1 + d2;
	}
}

#endif
