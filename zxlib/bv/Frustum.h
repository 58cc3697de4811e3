#ifndef NORV_ZXLIB_BV_FRUSTUM_H
#define NORV_ZXLIB_BV_FRUSTUM_H

// Oriented view frustum: a four-sided pyramid with its apex at origin, cut by a near and a
// far plane across axis[0] (forward); axis[1] points left and axis[2] up. In local
// coordinates (p - origin) * transpose(axis) it is the closed set
//     dNear <= x <= dFar,  |y| <= dLeft * x / dFar,  |z| <= dUp * x / dFar.
// A frustum is valid while dFar > dNear; invFar is always 1 / dFar.
//
// Corner orders:
//   point order (ToPoints):  0 (+left, +up), 1 (-left, +up), 2 (-left, -up), 3 (+left, -up)
//                            on the near plane, 4 to 7 the same on the far plane;
//   index order:             bit 2 far, bit 1 +left, bit 0 +up; swapping entries 2 and 3
//                            and 6 and 7 makes it go round each face;
//   box corners:             the numbering of zxBox.
//
// Culls are conservative: true only when the volume is certainly outside. Intersections are
// exact up to rounding. Projection bounds are in (depth, y * dFar / (dLeft * depth),
// z * dFar / (dUp * depth)) space, where the frustum's cross-section spans [-1, 1].

#include "zxlib/bv/Bounds.h"
#include "zxlib/bv/Box.h"
#include "zxlib/bv/Sphere.h"
#include "zxlib/math/Math.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Vector.h"

#ifndef ON_EPSILON
#define ON_EPSILON 0.1f
#endif

class zxWinding;

class zxFrustum {
public:
	zxFrustum();

	void SetOrigin(const zxVec3 &origin);
	void SetAxis(const zxMat3 &axis);
	void SetSize(float dNear, float dFar, float dLeft, float dUp);
	// A pyramid whose sides make 45 degrees with the forward axis.
	void SetPyramid(float dNear, float dFar);
	void MoveNearDistance(float dNear);
	// Keeps the side planes: dLeft and dUp scale with the far distance.
	void MoveFarDistance(float dFar);

	const zxVec3 &GetOrigin() const;
	const zxMat3 &GetAxis() const;
	// Midway between the near and far planes on the forward axis.
	zxVec3 GetCenter() const;

	bool IsValid() const;
	float GetNearDistance() const;
	float GetFarDistance() const;
	float GetLeft() const;
	float GetUp() const;

	// Grown by d on every side (the apex moves back by d).
	zxFrustum Expand(const float d) const;
	zxFrustum &ExpandSelf(const float d);
	zxFrustum Translate(const zxVec3 &translation) const;
	zxFrustum &TranslateSelf(const zxVec3 &translation);
	// Turns the frustum about the world origin.
	zxFrustum Rotate(const zxMat3 &rotation) const;
	zxFrustum &RotateSelf(const zxMat3 &rotation);

	float PlaneDistance(const zxPlane &plane) const;
	// PLANESIDE_FRONT, PLANESIDE_BACK or PLANESIDE_CROSS, never PLANESIDE_ON.
	int PlaneSide(const zxPlane &plane, const float epsilon = ON_EPSILON) const;

	bool CullPoint(const zxVec3 &point) const;
	bool CullBounds(const zxBounds &bounds) const;
	bool CullBox(const zxBox &box) const;
	bool CullSphere(const zxSphere &sphere) const;
	bool CullFrustum(const zxFrustum &frustum) const;
	bool CullWinding(const zxWinding &winding) const;

	bool ContainsPoint(const zxVec3 &point) const;
	bool IntersectsBounds(const zxBounds &bounds) const;
	bool IntersectsBox(const zxBox &box) const;
	bool IntersectsSphere(const zxSphere &sphere) const;
	bool IntersectsFrustum(const zxFrustum &frustum) const;
	bool IntersectsWinding(const zxWinding &winding) const;
	bool LineIntersection(const zxVec3 &start, const zxVec3 &end) const;
	// The whole line start + t * dir: scale1 and scale2 get the least and greatest t at which
	// it crosses the boundary.
	bool RayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale1, float &scale2) const;

	// The frustum from projectionOrigin that just encloses the volume, far plane at dFar;
	// false, leaving an invalid frustum, when the volume comes within one unit of the origin.
	bool FromProjection(const zxBounds &bounds, const zxVec3 &projectionOrigin, const float dFar);
	bool FromProjection(const zxBox &box, const zxVec3 &projectionOrigin, const float dFar);
	bool FromProjection(const zxSphere &sphere, const zxVec3 &projectionOrigin, const float dFar);

	// Move the far plane to the far side of the volume; false, with the far plane one unit
	// beyond the near plane, when the volume ends at or before the near plane.
	bool ConstrainToBounds(const zxBounds &bounds);
	bool ConstrainToBox(const zxBox &box);
	bool ConstrainToSphere(const zxSphere &sphere);
	bool ConstrainToFrustum(const zxFrustum &frustum);

	// World-space planes facing out: near, far, then up, right, down, left.
	void ToPlanes(zxPlane planes[6]) const;
	void ToPoints(zxVec3 points[8]) const;

	void AxisProjection(const zxVec3 &dir, float &min, float &max) const;
	void AxisProjection(const zxMat3 &ax, zxBounds &bounds) const;

	// False when the volume lies wholly beyond one side plane.
	bool ProjectionBounds(const zxBounds &bounds, zxBounds &projectionBounds) const;
	bool ProjectionBounds(const zxBox &box, zxBounds &projectionBounds) const;
	bool ProjectionBounds(const zxSphere &sphere, zxBounds &projectionBounds) const;
	bool ProjectionBounds(const zxFrustum &frustum, zxBounds &projectionBounds) const;
	bool ProjectionBounds(const zxWinding &winding, zxBounds &projectionBounds) const;
	// The projection bounds of the part of frustum inside clipBox, from the faces of that part;
	// an empty depth range (projectionBounds[0].x above [1].x) when none of it is visible.
	// Always true.
	bool ClippedProjectionBounds(const zxFrustum &frustum, const zxBox &clipBox, zxBounds &projectionBounds) const;

private:
	zxVec3 origin;
	zxMat3 axis;
	float dNear;
	float dFar;
	float dLeft;
	float dUp;
	float invFar;

	bool CullLocalBox(const zxVec3 &localOrigin, const zxVec3 &extents, const zxMat3 &localAxis) const;
	bool CullLocalFrustum(const zxFrustum &localFrustum, const zxVec3 indexPoints[8],
						  const zxVec3 cornerVecs[4]) const;
	bool CullLocalWinding(const zxVec3 *points, const int numPoints, int *pointCull) const;
	bool BoundsCullLocalFrustum(const zxBounds &bounds, const zxFrustum &localFrustum, const zxVec3 indexPoints[8],
								const zxVec3 cornerVecs[4]) const;
	bool LocalLineIntersection(const zxVec3 &start, const zxVec3 &end) const;
	bool LocalRayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale1, float &scale2) const;
	bool LocalFrustumIntersectsFrustum(const zxVec3 points[8], const bool testFirstSide) const;
	bool LocalFrustumIntersectsBounds(const zxVec3 points[8], const zxBounds &bounds) const;
	float LocalDistanceSqr(const zxVec3 &point) const;
	void ToIndexPoints(zxVec3 indexPoints[8]) const;
	void ToIndexPointsAndCornerVecs(zxVec3 indexPoints[8], zxVec3 cornerVecs[4]) const;
	void AxisProjection(const zxVec3 indexPoints[8], const zxVec3 cornerVecs[4], const zxVec3 &dir, float &min,
						float &max) const;
	void AddLocalLineToProjectionBoundsSetCull(const zxVec3 &start, const zxVec3 &end, int &startCull, int &endCull,
											   zxBounds &bounds) const;
	void AddLocalLineToProjectionBoundsUseCull(const zxVec3 &start, const zxVec3 &end, int startCull, int endCull,
											   zxBounds &bounds) const;
	bool BoundsRayIntersection(const zxBounds &bounds, const zxVec3 &start, const zxVec3 &dir, float &scale1,
							   float &scale2) const;
	void ToClippedPoints(const float fractions[4], zxVec3 points[8]) const;
	void ClipFrustumToBox(const zxBox &box, float clipFractions[4], int clipPlanes[4]) const;
	bool ClipLine(const zxVec3 localPoints[8], const zxVec3 points[8], int startIndex, int endIndex, zxVec3 &start,
				  zxVec3 &end, int &startClip, int &endClip) const;
	bool AddLocalCapsToProjectionBounds(const zxVec3 endPoints[4], const int endPointCull[4], const zxVec3 &point,
										int pointCull, int pointClip, zxBounds &projectionBounds) const;
	// The clipped frustum's corner edges, the box edges and the caps between them only: misses
	// the edge where a box face meets a side face between two box edges, and box edges that run
	// from behind the apex. Kept to show what ClippedProjectionBounds covers beyond it.
	bool ClippedProjectionBoundsFromEdges(const zxFrustum &frustum, const zxBox &clipBox,
										  zxBounds &projectionBounds) const;

	friend class zxFrustumInspector;
};

static_assert(sizeof(zxFrustum) == 17 * sizeof(float), "zxFrustum is 17 packed floats");

inline zxFrustum::zxFrustum() : dNear(0.0f), dFar(0.0f) {}

inline void zxFrustum::SetOrigin(const zxVec3 &origin) { this->origin = origin; }
inline void zxFrustum::SetAxis(const zxMat3 &axis) { this->axis = axis; }

inline void zxFrustum::SetSize(float dNear, float dFar, float dLeft, float dUp) {
	this->dNear = dNear;
	this->dFar = dFar;
	this->dLeft = dLeft;
	this->dUp = dUp;
	this->invFar = 1.0f / dFar;
}

inline void zxFrustum::SetPyramid(float dNear, float dFar) {
	this->dNear = dNear;
	this->dFar = dFar;
	this->dLeft = dFar;
	this->dUp = dFar;
	this->invFar = 1.0f / dFar;
}

inline void zxFrustum::MoveNearDistance(float dNear) { this->dNear = dNear; }

inline void zxFrustum::MoveFarDistance(float dFar) {
	const float scale = dFar / this->dFar;
	this->dFar = dFar;
	this->dLeft *= scale;
	this->dUp *= scale;
	this->invFar = 1.0f / dFar;
}

inline const zxVec3 &zxFrustum::GetOrigin() const { return origin; }
inline const zxMat3 &zxFrustum::GetAxis() const { return axis; }
inline zxVec3 zxFrustum::GetCenter() const { return origin + axis[0] * ((dFar + dNear) * 0.5f); }
inline bool zxFrustum::IsValid() const { return dFar > dNear; }
inline float zxFrustum::GetNearDistance() const { return dNear; }
inline float zxFrustum::GetFarDistance() const { return dFar; }
inline float zxFrustum::GetLeft() const { return dLeft; }
inline float zxFrustum::GetUp() const { return dUp; }

inline zxFrustum zxFrustum::Expand(const float d) const {
	zxFrustum f = *this;
	f.ExpandSelf(d);
	return f;
}

inline zxFrustum &zxFrustum::ExpandSelf(const float d) {
	// the apex moves back by d, the near plane comes d closer and the far plane goes d
	// further; the sides keep their slopes and move out by at least d
	const float newFar = dFar + 2.0f * d;
	const float scale = newFar / dFar;
	origin -= axis[0] * d;
	dLeft = dLeft * scale + d;
	dUp = dUp * scale + d;
	dFar = newFar;
	invFar = 1.0f / dFar;
	return *this;
}

inline zxFrustum zxFrustum::Translate(const zxVec3 &translation) const {
	zxFrustum f = *this;
	f.origin += translation;
	return f;
}

inline zxFrustum &zxFrustum::TranslateSelf(const zxVec3 &translation) {
	origin += translation;
	return *this;
}

inline zxFrustum zxFrustum::Rotate(const zxMat3 &rotation) const {
	zxFrustum f = *this;
	f.RotateSelf(rotation);
	return f;
}

inline zxFrustum &zxFrustum::RotateSelf(const zxMat3 &rotation) {
	origin *= rotation;
	axis *= rotation;
	return *this;
}

inline bool zxFrustum::ContainsPoint(const zxVec3 &point) const { return !CullPoint(point); }

#endif
