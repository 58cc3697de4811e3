#ifndef NORV_ZXLIB_GEOMETRY_WINDING_H
#define NORV_ZXLIB_GEOMETRY_WINDING_H

// Planar convex polygons as rings of points with texture coordinates. zxWinding keeps its
// points on the heap, zxFixedWinding inside the object (at most MAX_POINTS_ON_WINDING).
//
// The game module is built against these declarations: the member order, the inline array
// size and the order of the virtual operations (destructor, Clear, ReAllocate) are fixed.
// Every path that makes room goes through EnsureAlloced and so through the virtual
// ReAllocate, which lets a fixed winding, or a derived class of the game module, refuse.
//
// Seen from the front of its plane the points run clockwise. Plane sides are the
// PLANESIDE_ codes of zxPlane; a point is on the plane while |distance| <= epsilon.

#include <cstddef>
#include <cstring>

#include "zxlib/Lib.h"
#include "zxlib/bv/Bounds.h"
#include "zxlib/math/Math.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Vector.h"

#define MAX_POINTS_ON_WINDING 64

// A coordinate lies inside the world while MIN_WORLD_COORD < c < MAX_WORLD_COORD.
#define MAX_WORLD_COORD (128 * 1024)
#define MIN_WORLD_COORD (-128 * 1024)
#define MAX_WORLD_SIZE (MAX_WORLD_COORD - MIN_WORLD_COORD)

#ifndef ON_EPSILON
#define ON_EPSILON 0.1f
#endif

struct zxWindingLayout;

class zxWinding {
public:
	zxWinding();
	explicit zxWinding(const int n);
	explicit zxWinding(const zxVec3 *verts, const int n);
	explicit zxWinding(const zxVec3 &normal, const float dist);
	explicit zxWinding(const zxPlane &plane);
	zxWinding(const zxWinding &winding);
	virtual ~zxWinding();

	zxWinding &operator=(const zxWinding &winding);
	const zxVec5 &operator[](const int index) const;
	zxVec5 &operator[](const int index);

	// Appending gives a zxVec3 point s = t = 0; nothing is added when room cannot be made.
	zxWinding &operator+=(const zxVec3 &v);
	zxWinding &operator+=(const zxVec5 &v);
	void AddPoint(const zxVec3 &v);
	void AddPoint(const zxVec5 &v);

	// Inserts at spot (0..numPoints) or removes by index; an index out of range is fatal.
	void InsertPoint(const zxVec3 &point, int spot);
	void RemovePoint(int point);
	// Inserts the point into the edge it lies on (closing a T-junction); false when it lies
	// on no edge or coincides with a corner.
	bool InsertPointIfOnEdge(const zxVec3 &point, const zxPlane &plane, const float epsilon = ON_EPSILON);

	int GetNumPoints() const;
	// Keeps the points; unchanged when room cannot be made.
	void SetNumPoints(int n);
	virtual void Clear();

	// The square of half-size MAX_WORLD_SIZE in the plane.
	void BaseForPlane(const zxVec3 &normal, const float dist);
	void BaseForPlane(const zxPlane &plane);

	// Keeps the front part. Clip deletes this winding and answers null when nothing is
	// kept, so it is only for windings made with new.
	zxWinding *Clip(const zxPlane &plane, const float epsilon = ON_EPSILON, const bool keepOn = false);
	bool ClipInPlace(const zxPlane &plane, const float epsilon = ON_EPSILON, const bool keepOn = false);
	// New windings in front and back (null for a side that gets nothing); an edge shared
	// by two windings gets the same split point in both.
	int Split(const zxPlane &plane, const float epsilon, zxWinding **front, zxWinding **back) const;

	zxWinding *Copy() const;
	zxWinding *Reverse() const;
	void ReverseSelf();

	// Both points removed from a straight or coincident run; a point survives when it is
	// more than epsilon away.
	void RemoveEqualPoints(const float epsilon = ON_EPSILON);
	void RemoveColinearPoints(const zxVec3 &normal, const float epsilon = ON_EPSILON);

	// Coplanar polygons: the convex union over a shared edge (null when there is none or
	// the union would not be convex); keep non-zero keeps straight-line corners.
	zxWinding *TryMerge(const zxWinding &w, const zxVec3 &planenormal, int keep = 0) const;
	// This winding becomes the convex hull of itself and the other winding or point.
	void AddToConvexHull(const zxWinding *winding, const zxVec3 &normal, const float epsilon = ON_EPSILON);
	void AddToConvexHull(const zxVec3 &point, const zxVec3 &normal, const float epsilon = ON_EPSILON);

	float GetArea() const;
	// An empty winding's centre is not a number.
	zxVec3 GetCenter() const;
	float GetRadius(const zxVec3 &center) const;
	// Fewer than three points give a zero plane.
	void GetPlane(zxVec3 &normal, float &dist) const;
	void GetPlane(zxPlane &plane) const;
	void GetBounds(zxBounds &bounds) const;

	bool IsTiny() const;
	bool IsHuge() const;
	// Valid: at least three points, area at least 1, inside the world, planar and convex.
	bool Check(bool print = true) const;
	void Print() const;

	// 0 when the winding crosses the plane, otherwise its nearest signed distance.
	float PlaneDistance(const zxPlane &plane) const;
	int PlaneSide(const zxPlane &plane, const float epsilon = ON_EPSILON) const;
	// True when some point of either winding lies more than 0.2 in front of the other's plane.
	bool PlanesConcave(const zxWinding &w2, const zxVec3 &normal1, const zxVec3 &normal2, float dist1,
					   float dist2) const;

	// A point in the winding's plane; an empty winding contains every point.
	bool PointInside(const zxVec3 &normal, const zxVec3 &point, const float epsilon) const;
	bool LineIntersection(const zxPlane &windingPlane, const zxVec3 &start, const zxVec3 &end,
						  bool backFaceCull = false) const;
	// scale receives the plane hit parameter of start + scale * dir (0 for a parallel ray).
	bool RayIntersection(const zxPlane &windingPlane, const zxVec3 &start, const zxVec3 &dir, float &scale,
						 bool backFaceCull = false) const;

	static float TriangleArea(const zxVec3 &a, const zxVec3 &b, const zxVec3 &c);

protected:
	int numPoints;
	zxVec5 *p;
	int allocedSize;

	bool EnsureAlloced(int n, bool keep = false);
	virtual bool ReAllocate(int n, bool keep = false);

	friend class zxFixedWinding;
	friend struct zxWindingLayout;
};

inline zxWinding::zxWinding() : numPoints(0), p(nullptr), allocedSize(0) {}

inline zxWinding &zxWinding::operator=(const zxWinding &winding) {
	if (this == &winding) {
		return *this;
	}
	if (!EnsureAlloced(winding.numPoints)) {
		numPoints = 0;
		return *this;
	}
	if (winding.numPoints > 0) {
		memcpy(p, winding.p, winding.numPoints * sizeof(zxVec5));
	}
	numPoints = winding.numPoints;
	return *this;
}

inline const zxVec5 &zxWinding::operator[](const int index) const {
	zxAssert(index >= 0 && index < numPoints);
	return p[index];
}

inline zxVec5 &zxWinding::operator[](const int index) {
	zxAssert(index >= 0 && index < numPoints);
	return p[index];
}

inline zxWinding &zxWinding::operator+=(const zxVec3 &v) {
	AddPoint(v);
	return *this;
}

inline zxWinding &zxWinding::operator+=(const zxVec5 &v) {
	AddPoint(v);
	return *this;
}

// The point is copied first: it may be one of this winding's own, which growth releases.
inline void zxWinding::AddPoint(const zxVec3 &v) {
	const zxVec5 point(v.x, v.y, v.z, 0.0f, 0.0f);
	if (!EnsureAlloced(numPoints + 1, true)) {
		return;
	}
	p[numPoints] = point;
	numPoints++;
}

inline void zxWinding::AddPoint(const zxVec5 &v) {
	const zxVec5 point = v;
	if (!EnsureAlloced(numPoints + 1, true)) {
		return;
	}
	p[numPoints] = point;
	numPoints++;
}

inline int zxWinding::GetNumPoints() const { return numPoints; }

inline void zxWinding::SetNumPoints(int n) {
	if (n < 0) {
		n = 0;
	}
	if (!EnsureAlloced(n, true)) {
		return;
	}
	numPoints = n;
}

inline bool zxWinding::EnsureAlloced(int n, bool keep) {
	if (n > allocedSize) {
		return ReAllocate(n, keep);
	}
	return true;
}

//
// zxFixedWinding: the points live in the object; growing past MAX_POINTS_ON_WINDING warns
// and fails, and nothing is ever allocated.
//

class zxFixedWinding : public zxWinding {
public:
	zxFixedWinding();
	explicit zxFixedWinding(const int n);
	explicit zxFixedWinding(const zxVec3 *verts, const int n);
	explicit zxFixedWinding(const zxVec3 &normal, const float dist);
	explicit zxFixedWinding(const zxPlane &plane);
	explicit zxFixedWinding(const zxWinding &winding);
	zxFixedWinding(const zxFixedWinding &winding);
	~zxFixedWinding() override;

	zxFixedWinding &operator=(const zxWinding &winding);
	zxFixedWinding &operator=(const zxFixedWinding &winding);

	void Clear() override;

	// Keeps the front part in place and puts the back part in back. When either part would
	// pass MAX_POINTS_ON_WINDING the split stops: this winding is unchanged, back holds what
	// was built so far and the answer is PLANESIDE_FRONT.
	int Split(zxFixedWinding *back, const zxPlane &plane, const float epsilon = ON_EPSILON);

protected:
	zxVec5 data[MAX_POINTS_ON_WINDING];

	bool ReAllocate(int n, bool keep = false) override;

	friend struct zxWindingLayout;
};

// Layout shared with the game module (LP64: the vtable pointer first, then the fields; the
// inline points of the fixed winding follow in the base's tail padding).
struct zxWindingLayout {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
	static_assert(sizeof(zxWinding) == 32, "zxWinding layout");
	static_assert(offsetof(zxWinding, numPoints) == 8, "zxWinding::numPoints offset");
	static_assert(offsetof(zxWinding, p) == 16, "zxWinding::p offset");
	static_assert(offsetof(zxWinding, allocedSize) == 24, "zxWinding::allocedSize offset");
	static_assert(sizeof(zxFixedWinding::data) == MAX_POINTS_ON_WINDING * sizeof(zxVec5), "zxFixedWinding::data size");
	static_assert(offsetof(zxFixedWinding, data) == 28, "zxFixedWinding::data offset");
	static_assert(sizeof(zxFixedWinding) == 1312, "zxFixedWinding layout");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
};

#endif
