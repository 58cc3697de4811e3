// Windings: storage, construction, clipping and splitting, measures and tests, then the
// coplanar-group operations (merging, hulls, edge insertion, validation).
//
// Index:
//   [SECTION] scratch storage
//   [SECTION] storage and construction
//   [SECTION] clipping and splitting
//   [SECTION] measures and tests
//   [SECTION] merging, hulls and point insertion
//   [SECTION] fixed winding

#include "zxlib/geometry/Winding.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "zxlib/Lib.h"
#include "zxlib/containers/Scratch.h"
#include "zxlib/geometry/PointsPlane.h"

//
// [SECTION] scratch storage
//

namespace {

// Clipping asks for numPoints + 4 output points, so this size covers a winding of
// MAX_POINTS_ON_WINDING points.
const int SCRATCH_POINTS = MAX_POINTS_ON_WINDING + 4;

// Distances and sides of every point, the first repeated after the last.
struct zxPointSides {
	zxScratch<float, SCRATCH_POINTS + 1> dists;
	zxScratch<unsigned char, SCRATCH_POINTS + 1> sides;
	int counts[3];

	zxPointSides(const zxVec5 *p, const int numPoints, const zxPlane &plane, const float epsilon)
		: dists(numPoints + 1), sides(numPoints + 1) {
		float *d = dists.Ptr();
		unsigned char *sd = sides.Ptr();
		int front = 0, back = 0;
		// branch-free: the sides of a clipped polygon do not follow a pattern the processor
		// can predict
		for (int i = 0; i < numPoints; i++) {
			const float dot = plane.Distance(p[i].ToVec3());
			d[i] = dot;
			// At most one of the two flags can be 1 for an epsilon of zero or more, and both are 0
			// within epsilon of the plane. With epsilon 0.1, a distance of 0.05 sets neither and
			// the point counts as on the plane.
			const int isFront = dot > epsilon;
			const int isBack = dot < -epsilon;
			// Gives 0 for front, 1 for back and 2 for on. PLANESIDE_FRONT, PLANESIDE_BACK and
			// PLANESIDE_ON must keep those values, because the clipping and splitting code
			// compares these bytes with them.
			sd[i] = (unsigned char)(isBack | ((1 - isFront - isBack) << 1));
			front += isFront;
			back += isBack;
		}
		counts[PLANESIDE_FRONT] = front;
		counts[PLANESIDE_BACK] = back;
		counts[PLANESIDE_ON] = numPoints - front - back;
		// The repeated entry lets the loops read sides[i + 1] and dists[i + 1] for the last edge
		// without wrapping the index. An empty polygon has no first entry to repeat.
		if (numPoints > 0) {
			sd[numPoints] = sd[0];
			d[numPoints] = d[0];
		}
	}
};

// Split points of edges against one plane, interpolated from the first point of the edge;
// an exactly axial normal component puts the point exactly on the plane along that axis.
class zxSplitter {
public:
	// On an axial plane, a normal component of 1 fixes that coordinate at -d and a component of -1
	// fixes it at d. For the normal (1, 0, 0) and d = -64, split points get x = 64 exactly.
	explicit zxSplitter(const zxPlane &plane) : numAxial(0) {
		for (int j = 0; j < 3; j++) {
			if (plane.Normal()[j] == 1.0f) {
				axis[numAxial] = j;
				value[numAxial++] = -plane.d;
			} else if (plane.Normal()[j] == -1.0f) {
				axis[numAxial] = j;
				value[numAxial++] = plane.d;
			}
		}
	}
	// dot is the fraction of the way from p1 to p2, and s and t are interpolated along with the
	// position. Axial coordinates are then overwritten, so rounding in the interpolation cannot
	// move the point off an axial plane.
	zxVec5 Point(const zxVec5 &p1, const zxVec5 &p2, const float dot) const {
		zxVec5 mid(p1.x + dot * (p2.x - p1.x), p1.y + dot * (p2.y - p1.y), p1.z + dot * (p2.z - p1.z),
				   p1.s + dot * (p2.s - p1.s), p1.t + dot * (p2.t - p1.t));
		for (int k = 0; k < numAxial; k++) {
			mid[axis[k]] = value[k];
		}
		return mid;
	}

private:
	int numAxial;
	int axis[3];
	float value[3];
};

// Rounds up to a multiple of four: 4 stays 4 and 5 becomes 8.
int RoundedSize(const int n) { return (n + 3) & ~3; }

} // namespace

//
// [SECTION] storage and construction
//

zxWinding::zxWinding(const int n) : numPoints(0), p(nullptr), allocedSize(0) {
	// n is only a capacity. numPoints stays 0, and callers such as Reverse, Split and TryMerge
	// fill p and raise the count themselves.
	if (n < 1) {
		return;
	}
	allocedSize = RoundedSize(n);
	p = new zxVec5[allocedSize];
}

zxWinding::zxWinding(const zxVec3 *verts, const int n) : numPoints(0), p(nullptr), allocedSize(0) {
	if (n <= 0 || !EnsureAlloced(n)) {
		return;
	}
	for (int i = 0; i < n; i++) {
		p[i] = zxVec5(verts[i].x, verts[i].y, verts[i].z, 0.0f, 0.0f);
	}
	numPoints = n;
}

zxWinding::zxWinding(const zxVec3 &normal, const float dist) : numPoints(0), p(nullptr), allocedSize(0) {
	BaseForPlane(normal, dist);
}

zxWinding::zxWinding(const zxPlane &plane) : numPoints(0), p(nullptr), allocedSize(0) { BaseForPlane(plane); }

zxWinding::zxWinding(const zxWinding &winding) : numPoints(0), p(nullptr), allocedSize(0) {
	// The copy gets its own buffer, sized from the points in use and not from the source's
	// capacity. An empty source leaves p null.
	if (winding.numPoints > 0) {
		allocedSize = RoundedSize(winding.numPoints);
		p = new zxVec5[allocedSize];
		memcpy(p, winding.p, winding.numPoints * sizeof(zxVec5));
	}
	numPoints = winding.numPoints;
}

zxWinding::~zxWinding() { delete[] p; }

void zxWinding::Clear() {
	numPoints = 0;
	allocedSize = 0;
	delete[] p;
	p = nullptr;
}

// Without keep the old points are discarded but numPoints is left as it was, so the caller has to
// set it afterwards, as Clip does.
bool zxWinding::ReAllocate(int n, bool keep) {
	zxVec5 *oldP = p;
	n = RoundedSize(n);
	// p is assigned only once the allocation has succeeded, so if new throws, the winding still
	// owns its old buffer.
	p = new zxVec5[n];
	if (oldP) {
		if (keep) {
			// growth only; a smaller request keeps what fits
			if (numPoints > n) {
				numPoints = n;
			}
			memcpy(p, oldP, numPoints * sizeof(zxVec5));
		}
		delete[] oldP;
	}
	allocedSize = n;
	return true;
}

void zxWinding::BaseForPlane(const zxVec3 &normal, const float dist) {
	// This point lies on the plane only for a unit normal, because normal * org equals dist only
	// then.
	const zxVec3 org = normal * dist;
	zxVec3 vup, vright;
	normal.NormalVectors(vup, vright);
	// The offsets reach MAX_WORLD_SIZE each way from org, so the quad is twice that wide. It is
	// meant to be cut down afterwards by clipping against other planes.
	vup *= (float)MAX_WORLD_SIZE;
	vright *= (float)MAX_WORLD_SIZE;

	EnsureAlloced(4);
	numPoints = 4;
	// The corners go round the quad in order. GetPlane on the result gives a normal along vright x
	// vup, so changing the order here would flip the facing.
	const zxVec3 c0 = org - vright + vup;
	const zxVec3 c1 = org + vright + vup;
	const zxVec3 c2 = org + vright - vup;
	const zxVec3 c3 = org - vright - vup;
	p[0] = zxVec5(c0.x, c0.y, c0.z, 0.0f, 0.0f);
	p[1] = zxVec5(c1.x, c1.y, c1.z, 0.0f, 0.0f);
	p[2] = zxVec5(c2.x, c2.y, c2.z, 0.0f, 0.0f);
	p[3] = zxVec5(c3.x, c3.y, c3.z, 0.0f, 0.0f);
}

void zxWinding::BaseForPlane(const zxPlane &plane) { BaseForPlane(plane.Normal(), plane.Dist()); }

zxWinding *zxWinding::Copy() const { return new zxWinding(*this); }

// Reversing the order flips the normal that GetPlane derives. The result is a new winding owned by
// the caller, and s and t travel with their points.
zxWinding *zxWinding::Reverse() const {
	zxWinding *w = new zxWinding(numPoints);
	for (int i = 0; i < numPoints; i++) {
		w->p[numPoints - 1 - i] = p[i];
	}
	w->numPoints = numPoints;
	return w;
}

void zxWinding::ReverseSelf() {
	// Swapping stops at the middle. With five points, 0 and 4 then 1 and 3 change places, and
	// point 2 stays.
	for (int i = 0; i < (numPoints >> 1); i++) {
		const zxVec5 v = p[i];
		p[i] = p[numPoints - i - 1];
		p[numPoints - i - 1] = v;
	}
}

//
// [SECTION] clipping and splitting
//

// The front part of the ring into newPoints; false when it would exceed maxpts points.
static bool ClipRing(const zxVec5 *p, const int numPoints, const zxPointSides &ps, const zxPlane &plane,
					 zxVec5 *newPoints, const int maxpts, int &newNumPoints) {
	const float *dists = ps.dists.Ptr();
	const unsigned char *sides = ps.sides.Ptr();
	const zxSplitter splitter(plane);
	newNumPoints = 0;
	for (int i = 0; i < numPoints; i++) {
		const zxVec5 &p1 = p[i];
		if (newNumPoints + 1 > maxpts) {
			return false;
		}
		// A point on the plane is kept as it is and serves as the cut itself, so neither of its
		// edges gets a split point.
		if (sides[i] == PLANESIDE_ON) {
			newPoints[newNumPoints++] = p1;
			continue;
		}
		if (sides[i] == PLANESIDE_FRONT) {
			newPoints[newNumPoints++] = p1;
		}
		// Only an edge running straight from front to back, or back to front, goes on to produce a
		// split point.
		if (sides[i + 1] == PLANESIDE_ON || sides[i + 1] == sides[i]) {
			continue;
		}
		if (newNumPoints + 1 > maxpts) {
			return false;
		}
		const zxVec5 &p2 = p[i + 1 == numPoints ? 0 : i + 1];
		// The two distances have opposite signs here, so the divisor cannot be zero. Distances of
		// 3 and -1 give 3 / 4 = 0.75 of the way along the edge.
		const float dot = dists[i] / (dists[i] - dists[i + 1]);
		newPoints[newNumPoints++] = splitter.Point(p1, p2, dot);
	}
	return true;
}

// Cuts away the part behind the plane. If nothing is left, the winding deletes itself and null is
// returned, so it must have been created with new and the caller must carry on with the returned
// pointer only.
zxWinding *zxWinding::Clip(const zxPlane &plane, const float epsilon, const bool keepOn) {
	if (!numPoints) {
		delete this;
		return nullptr;
	}
	zxPointSides ps(p, numPoints, plane, epsilon);
	// With keepOn, a winding lying wholly in the plane survives. Without it, the next test finds
	// no front points and the winding is removed.
	if (keepOn && !ps.counts[PLANESIDE_FRONT] && !ps.counts[PLANESIDE_BACK]) {
		return this;
	}
	if (!ps.counts[PLANESIDE_FRONT]) {
		delete this;
		return nullptr;
	}
	if (!ps.counts[PLANESIDE_BACK]) {
		return this;
	}
	// Cutting one corner off a convex ring of n points gives n + 1, the most a single plane can
	// produce there. A ring that crosses the plane many times can need more, and then the winding
	// is returned uncut.
	const int maxpts = numPoints + 4;
	zxScratch<zxVec5, SCRATCH_POINTS> newPoints(maxpts);
	int newNumPoints;
	if (!ClipRing(p, numPoints, ps, plane, newPoints.Ptr(), maxpts, newNumPoints)) {
		return this;
	}
	// The old points need not be kept, since the result is already complete in newPoints. It is
	// built there because ClipRing still reads p while it writes.
	if (!EnsureAlloced(newNumPoints, false)) {
		return this;
	}
	numPoints = newNumPoints;
	memcpy(p, newPoints.Ptr(), newNumPoints * sizeof(zxVec5));
	return this;
}

// Works like Clip but leaves the object alive. When nothing remains in front it is emptied, its
// storage stays for reuse and the result is false.
bool zxWinding::ClipInPlace(const zxPlane &plane, const float epsilon, const bool keepOn) {
	zxPointSides ps(p, numPoints, plane, epsilon);
	if (keepOn && !ps.counts[PLANESIDE_FRONT] && !ps.counts[PLANESIDE_BACK]) {
		return true;
	}
	if (!ps.counts[PLANESIDE_FRONT]) {
		numPoints = 0;
		return false;
	}
	if (!ps.counts[PLANESIDE_BACK]) {
		return true;
	}
	const int maxpts = numPoints + 4;
	zxScratch<zxVec5, SCRATCH_POINTS> newPoints(maxpts);
	int newNumPoints;
	if (!ClipRing(p, numPoints, ps, plane, newPoints.Ptr(), maxpts, newNumPoints)) {
		return true;
	}
	if (!EnsureAlloced(newNumPoints, false)) {
		return true;
	}
	numPoints = newNumPoints;
	memcpy(p, newPoints.Ptr(), newNumPoints * sizeof(zxVec5));
	return true;
}

// Leaves this winding unchanged. The pieces are new windings owned by the caller. Unless the
// result is PLANESIDE_CROSS, at most one of them is set and the other is null.
int zxWinding::Split(const zxPlane &plane, const float epsilon, zxWinding **front, zxWinding **back) const {
	if (!numPoints) {
		*front = *back = nullptr;
		return PLANESIDE_FRONT;
	}
	zxPointSides ps(p, numPoints, plane, epsilon);
	const float *dists = ps.dists.Ptr();
	const unsigned char *sides = ps.sides.Ptr();
	*front = *back = nullptr;

	// A winding lying in the plane has no side of its own, so its facing decides: the same
	// direction as the plane makes it the front piece, otherwise it becomes the back piece.
	if (!ps.counts[PLANESIDE_FRONT] && !ps.counts[PLANESIDE_BACK]) {
		zxVec3 normal;
		float dist;
		GetPlane(normal, dist);
		if (normal * plane.Normal() > 0.0f) {
			*front = Copy();
			return PLANESIDE_FRONT;
		}
		*back = Copy();
		return PLANESIDE_BACK;
	}
	if (!ps.counts[PLANESIDE_FRONT]) {
		*back = Copy();
		return PLANESIDE_BACK;
	}
	if (!ps.counts[PLANESIDE_BACK]) {
		*front = Copy();
		return PLANESIDE_FRONT;
	}

	const int maxpts = numPoints + 4;
	const zxSplitter splitter(plane);
	// released on the way out when the estimate fails or an allocation throws
	std::unique_ptr<zxWinding> f(new zxWinding(maxpts));
	std::unique_ptr<zxWinding> b(new zxWinding(maxpts));

	for (int i = 0; i < numPoints; i++) {
		const zxVec5 &p1 = p[i];
		// A point on the plane belongs to both pieces, as a corner of the common cut.
		if (sides[i] == PLANESIDE_ON) {
			if (f->numPoints >= maxpts || b->numPoints >= maxpts) {
				zxLib::FatalError("zxWinding::Split: points exceeded estimate.");
			}
			f->p[f->numPoints++] = p1;
			b->p[b->numPoints++] = p1;
			continue;
		}
		if (sides[i] == PLANESIDE_FRONT) {
			if (f->numPoints >= maxpts) {
				zxLib::FatalError("zxWinding::Split: points exceeded estimate.");
			}
			f->p[f->numPoints++] = p1;
		}
		if (sides[i] == PLANESIDE_BACK) {
			if (b->numPoints >= maxpts) {
				zxLib::FatalError("zxWinding::Split: points exceeded estimate.");
			}
			b->p[b->numPoints++] = p1;
		}
		if (sides[i + 1] == PLANESIDE_ON || sides[i + 1] == sides[i]) {
			continue;
		}
		if (f->numPoints >= maxpts || b->numPoints >= maxpts) {
			zxLib::FatalError("zxWinding::Split: points exceeded estimate.");
		}
		// always from the front point, so that a shared edge splits bit-identically
		const zxVec5 &p2 = p[(i + 1) % numPoints];
		zxVec5 mid;
		// Neighbouring windings walk a shared edge in opposite directions. Starting at the front
		// point in both cases runs the same arithmetic with the same operands. Distances of 3 and
		// -1 give 0.75 from the front point whichever way the edge is walked.
		if (sides[i] == PLANESIDE_FRONT) {
			const float dot = dists[i] / (dists[i] - dists[i + 1]);
			mid = splitter.Point(p1, p2, dot);
		} else {
			const float dot = dists[i + 1] / (dists[i + 1] - dists[i]);
			mid = splitter.Point(p2, p1, dot);
		}
		// Both pieces receive the same value, so they meet along the cut without a gap.
		f->p[f->numPoints++] = mid;
		b->p[b->numPoints++] = mid;
	}
	*front = f.release();
	*back = b.release();
	return PLANESIDE_CROSS;
}

//
// [SECTION] measures and tests
//

float zxWinding::GetArea() const {
	float total = 0.0f;
	// Sums a fan of triangles around p[0]. Each cross product is twice a triangle's area, hence
	// the final half. The lengths carry no sign, so the sum is exact for convex windings. Fewer
	// than three points give 0.
	for (int i = 2; i < numPoints; i++) {
		const zxVec3 d1 = p[i - 1].ToVec3() - p[0].ToVec3();
		const zxVec3 d2 = p[i].ToVec3() - p[0].ToVec3();
		const zxVec3 cross = d1.Cross(d2);
		total += cross.Length();
	}
	return total * 0.5f;
}

// This is the mean of the corners, not the centroid of the area, so closely spaced corners pull it
// towards them. At least one point is needed, and GetPlane checks for three before calling it.
zxVec3 zxWinding::GetCenter() const {
	zxVec3 center;
	center.Zero();
	for (int i = 0; i < numPoints; i++) {
		center += p[i].ToVec3();
	}
	center *= (1.0f / numPoints);
	return center;
}

float zxWinding::GetRadius(const zxVec3 &center) const {
	float radius = 0.0f;
	for (int i = 0; i < numPoints; i++) {
		// Squared distances are compared so that only one square root is taken at the end.
		const float r = (p[i].ToVec3() - center).LengthSqr();
		if (r > radius) {
			radius = r;
		}
	}
	return zxMath::Sqrt(radius);
}

void zxWinding::GetPlane(zxVec3 &normal, float &dist) const {
	if (numPoints < 3) {
		normal.Zero();
		dist = 0.0f;
		return;
	}
	const zxVec3 center = GetCenter();
	const zxVec3 v1 = p[0].ToVec3() - center;
	const zxVec3 v2 = p[1].ToVec3() - center;
	// The operand order sets the facing: points running clockwise as seen from the front give a
	// normal towards the viewer. For (-1,1,0), (1,1,0), (1,-1,0), (-1,-1,0) the centre is the
	// origin and v2 x v1 is (0,0,2), which points up z.
	normal = v2.Cross(v1);
	normal.Normalize();
	dist = p[0].ToVec3() * normal;
}

void zxWinding::GetPlane(zxPlane &plane) const {
	if (numPoints < 3) {
		plane.Zero();
		return;
	}
	const zxVec3 center = GetCenter();
	const zxVec3 v1 = p[0].ToVec3() - center;
	const zxVec3 v2 = p[1].ToVec3() - center;
	plane.SetNormal(v2.Cross(v1));
	plane.Normalize(true);
	// The offset is fitted last because it depends on the final, normalised normal.
	plane.FitThroughPoint(p[0].ToVec3());
}

void zxWinding::GetBounds(zxBounds &bounds) const {
	if (!numPoints) {
		bounds.Clear();
		return;
	}
	bounds[0] = bounds[1] = p[0].ToVec3();
	for (int i = 1; i < numPoints; i++) {
		// Only the first three components are position; s and t follow them and must stay out of
		// the bounds.
		for (int j = 0; j < 3; j++) {
			if (p[i][j] < bounds[0][j]) {
				bounds[0][j] = p[i][j];
			}
			if (p[i][j] > bounds[1][j]) {
				bounds[1][j] = p[i][j];
			}
		}
	}
}

float zxWinding::PlaneDistance(const zxPlane &plane) const {
	// The shared helper takes points through a callback by index, because here they are stored as
	// zxVec5.
	return zxPointsPlaneDistance(plane, numPoints, [this](int i) -> const zxVec3 & { return p[i].ToVec3(); });
}

int zxWinding::PlaneSide(const zxPlane &plane, const float epsilon) const {
	return zxPointsPlaneSide(
		plane, numPoints, [this](int i) -> const zxVec3 & { return p[i].ToVec3(); }, epsilon);
}

// A winding is tiny when fewer than three of its edges are longer than 0.2. A long sliver of a
// triangle with one edge of 0.1 has only two such edges and counts as tiny.
bool zxWinding::IsTiny() const {
	const float EDGE_LENGTH = 0.2f;
	int edges = 0;
	for (int i = 0; i < numPoints; i++) {
		const zxVec3 delta = p[(i + 1) % numPoints].ToVec3() - p[i].ToVec3();
		// squared: the table square root of 0.2 * 0.2 comes out one unit above 0.2
		if (delta.LengthSqr() > EDGE_LENGTH * EDGE_LENGTH) {
			if (++edges == 3) {
				return false;
			}
		}
	}
	return true;
}

bool zxWinding::IsHuge() const {
	for (int i = 0; i < numPoints; i++) {
		for (int j = 0; j < 3; j++) {
			if (p[i][j] <= MIN_WORLD_COORD || p[i][j] >= MAX_WORLD_COORD) {
				return true;
			}
		}
	}
	return false;
}

void zxWinding::Print() const {
	for (int i = 0; i < numPoints; i++) {
		zxLib::Printf("(%5.1f, %5.1f, %5.1f)\n", p[i][0], p[i][1], p[i][2]);
	}
}

void zxWinding::RemoveEqualPoints(const float epsilon) {
	for (int i = 0; i < numPoints; i++) {
		// Each point is compared with the one before it, and the first with the last, so a
		// duplicate across the end of the ring is found too.
		const zxVec3 &prev = p[(i + numPoints - 1) % numPoints].ToVec3();
		if ((p[i].ToVec3() - prev).LengthSqr() >= epsilon * epsilon) {
			continue;
		}
		numPoints--;
		for (int j = i; j < numPoints; j++) {
			p[j] = p[j + 1];
		}
		// The next point has moved into slot i and must be tested as well. If all points coincide,
		// the last one is finally compared with itself and the winding ends up empty.
		i--;
	}
}

void zxWinding::RemoveColinearPoints(const zxVec3 &normal, const float epsilon) {
	if (numPoints <= 3) {
		return;
	}
	for (int i = 0; i < numPoints; i++) {
		const zxVec3 &p1 = p[(i + numPoints - 1) % numPoints].ToVec3();
		const zxVec3 &p2 = p[i].ToVec3();
		const zxVec3 &p3 = p[(i + 1) % numPoints].ToVec3();
		// edgeNormal lies in the winding's plane, perpendicular to the edge from p1 to p2. p2 is
		// dropped when p3 stays within epsilon of that edge's line. With a z normal, p1 (0,0), p2
		// (4,0) and p3 (8,0.05) give an offset of 0.05, so an epsilon of 0.1 removes p2.
		zxVec3 edgeNormal = (p2 - p1).Cross(normal);
		edgeNormal.Normalize();
		const float dist = p2 * edgeNormal;
		if (zxMath::Fabs(p3 * edgeNormal - dist) > epsilon) {
			continue;
		}
		numPoints--;
		for (int j = i; j < numPoints; j++) {
			p[j] = p[j + 1];
		}
		i--;
	}
}

bool zxWinding::PointInside(const zxVec3 &normal, const zxVec3 &point, const float epsilon) const {
	for (int i = 0; i < numPoints; i++) {
		const zxVec3 &v1 = p[i].ToVec3();
		const zxVec3 &v2 = p[(i + 1) % numPoints].ToVec3();
		// For points clockwise about normal this vector points inwards. It is not normalised, so
		// the value tested is distance times edge length and epsilon scales with the edge.
		const zxVec3 n = (v2 - v1).Cross(normal);
		if ((point - v1) * n < -epsilon) {
			return false;
		}
	}
	return true;
}

bool zxWinding::LineIntersection(const zxPlane &windingPlane, const zxVec3 &start, const zxVec3 &end,
								 bool backFaceCull) const {
	const float front = windingPlane.Distance(start);
	const float back = windingPlane.Distance(end);
	// Both ends strictly on one side cannot hit. An end exactly on the plane passes both tests and
	// is looked at further.
	if (front < 0.0f && back < 0.0f) {
		return false;
	}
	if (front > 0.0f && back > 0.0f) {
		return false;
	}
	if (backFaceCull && front < 0.0f) {
		return false;
	}
	zxVec3 mid;
	// When the segment runs almost parallel to the plane the division would be unstable, so the
	// end point stands in for the hit point.
	if (zxMath::Fabs(front - back) < 0.0001f) {
		mid = end;
	} else {
		mid = start + (end - start) * (front / (front - back));
	}
	return PointInside(windingPlane.Normal(), mid, 0.0f);
}

bool zxWinding::RayIntersection(const zxPlane &windingPlane, const zxVec3 &start, const zxVec3 &dir, float &scale,
								bool backFaceCull) const {
	scale = 0.0f;
	bool side = false;
	bool lastside = false;
	for (int i = 0; i < numPoints; i++) {
		// Tells on which side of the edge the ray passes. The ray goes through a convex winding
		// only if the answer is the same for every edge, so the first change of side is a miss.
		side = zxPermutedInnerProduct(p[i].ToVec3(), p[(i + 1) % numPoints].ToVec3(), start, dir) > 0.0f;
		if (i && side != lastside) {
			return false;
		}
		lastside = side;
	}
	// With culling on, only the side for which the products are positive counts as a hit. On a
	// miss, scale remains 0.
	if (!backFaceCull || lastside) {
		windingPlane.RayIntersection(start, dir, scale);
		return true;
	}
	return false;
}

float zxWinding::TriangleArea(const zxVec3 &a, const zxVec3 &b, const zxVec3 &c) {
	const zxVec3 v1 = b - a;
	const zxVec3 v2 = c - a;
	const zxVec3 cross = v1.Cross(v2);
	return 0.5f * cross.Length();
}

// Each winding's points are tested against the other winding's plane. One point more than 0.2 in
// front of it is enough to make the pair concave.
bool zxWinding::PlanesConcave(const zxWinding &w2, const zxVec3 &normal1, const zxVec3 &normal2, float dist1,
							  float dist2) const {
	const float WCONVEX_EPSILON = 0.2f;
	for (int i = 0; i < numPoints; i++) {
		if (normal2 * p[i].ToVec3() - dist2 > WCONVEX_EPSILON) {
			return true;
		}
	}
	for (int i = 0; i < w2.numPoints; i++) {
		if (normal1 * w2.p[i].ToVec3() - dist1 > WCONVEX_EPSILON) {
			return true;
		}
	}
	return false;
}

bool zxWinding::Check(bool print) const {
	const float EDGE_LENGTH = 0.1f;
	if (numPoints < 3) {
		if (print) {
			zxLib::Printf("zxWinding::Check: only %i points.", numPoints);
		}
		return false;
	}
	// Testing the area before GetPlane keeps windings too degenerate for a dependable normal out
	// of the checks below.
	const float area = GetArea();
	if (area < 1.0f) {
		if (print) {
			zxLib::Printf("zxWinding::Check: tiny area: %f", area);
		}
		return false;
	}
	zxPlane plane;
	GetPlane(plane);
	for (int i = 0; i < numPoints; i++) {
		const zxVec3 &p1 = p[i].ToVec3();
		for (int j = 0; j < 3; j++) {
			if (p1[j] <= MIN_WORLD_COORD || p1[j] >= MAX_WORLD_COORD) {
				if (print) {
					zxLib::Printf("zxWinding::Check: point %d outside world %c-axis: %f", i, 'X' + j, p1[j]);
				}
				return false;
			}
		}
		const float d = plane.Distance(p1);
		if (d < -ON_EPSILON || d > ON_EPSILON) {
			if (print) {
				zxLib::Printf("zxWinding::Check: point %d off plane.", i);
			}
			return false;
		}
		const zxVec3 &p2 = p[(i + 1 == numPoints) ? 0 : i + 1].ToVec3();
		const zxVec3 dir = p2 - p1;
		if (dir.Length() < EDGE_LENGTH) {
			if (print) {
				zxLib::Printf("zxWinding::Check: edge %d is degenerate.", i);
			}
			return false;
		}
		// This vector points out of a clockwise winding. In a convex one no other point lies
		// further out than the edge, give or take ON_EPSILON, so any that does marks the shape as
		// non-convex.
		zxVec3 edgenormal = plane.Normal().Cross(dir);
		edgenormal.Normalize();
		const float edgedist = p1 * edgenormal + ON_EPSILON;
		for (int j = 0; j < numPoints; j++) {
			if (j == i) {
				continue;
			}
			if (p[j].ToVec3() * edgenormal > edgedist) {
				if (print) {
					zxLib::Printf("zxWinding::Check: non-convex.");
				}
				return false;
			}
		}
	}
	return true;
}

//
// [SECTION] merging, hulls and point insertion
//

zxWinding *zxWinding::TryMerge(const zxWinding &w, const zxVec3 &planenormal, int keep) const {
	const float EQUAL_EPSILON = 0.1f;
	const float CONTINUOUS_EPSILON = 0.005f;
	const zxWinding *f1 = this;
	const zxWinding *f2 = &w;
	const int n = f1->numPoints;
	const int m = f2->numPoints;

	// a shared edge, walked the other way round by the second winding
	int i, j = 0;
	// Both windings turn the same way about the common normal, so p1 must match p4 and p2 must
	// match p3. k reaches 3 only if all three coordinates agree within EQUAL_EPSILON. After the
	// loops, i and j still index the shared edge.
	for (i = 0; i < n; i++) {
		const zxVec3 &p1 = f1->p[i].ToVec3();
		const zxVec3 &p2 = f1->p[(i + 1) % n].ToVec3();
		for (j = 0; j < m; j++) {
			const zxVec3 &p3 = f2->p[j].ToVec3();
			const zxVec3 &p4 = f2->p[(j + 1) % m].ToVec3();
			int k;
			for (k = 0; k < 3; k++) {
				if (zxMath::Fabs(p1[k] - p4[k]) > EQUAL_EPSILON) {
					break;
				}
				if (zxMath::Fabs(p2[k] - p3[k]) > EQUAL_EPSILON) {
					break;
				}
			}
			if (k == 3) {
				break;
			}
		}
		if (j < m) {
			break;
		}
	}
	if (i == n) {
		return nullptr;
	}
	const zxVec3 &p1 = f1->p[i].ToVec3();
	const zxVec3 &p2 = f1->p[(i + 1) % n].ToVec3();

	// both corners of the union must stay convex
	zxVec3 normal = planenormal.Cross(p1 - f1->p[(i + n - 1) % n].ToVec3());
	normal.Normalize();
	// normal points out of the first winding's edge leading into p1. The second winding's point
	// after that corner must not lie beyond the edge, or the union would be concave there.
	float dot = (f2->p[(j + 2) % m].ToVec3() - p1) * normal;
	if (dot > CONTINUOUS_EPSILON) {
		return nullptr;
	}
	// False when the two edges meeting at p1 continue in a straight line, to within 0.005. The
	// corner is then redundant.
	const bool keep1 = dot < -CONTINUOUS_EPSILON;

	// The same test at p2, using the edge that leaves it and the second winding's point before its
	// own copy of that corner.
	normal = planenormal.Cross(f1->p[(i + 2) % n].ToVec3() - p2);
	normal.Normalize();
	dot = (f2->p[(j + m - 1) % m].ToVec3() - p2) * normal;
	if (dot > CONTINUOUS_EPSILON) {
		return nullptr;
	}
	const bool keep2 = dot < -CONTINUOUS_EPSILON;

	zxWinding *newf = new zxWinding(n + m);
	// This walk starts at p2 and leaves out p1, and the one below starts at the second winding's
	// copy of p1 and leaves out its copy of p2, so each shared corner is added at most once. Two
	// equal squares side by side give 3 + 3 points; with keep zero both straight corners go too,
	// leaving 4.
	for (int k = (i + 1) % n; k != i; k = (k + 1) % n) {
		if (!keep && k == (i + 1) % n && !keep2) {
			continue;
		}
		newf->p[newf->numPoints++] = f1->p[k];
	}
	for (int l = (j + 1) % m; l != j; l = (l + 1) % m) {
		if (!keep && l == (j + 1) % m && !keep1) {
			continue;
		}
		newf->p[newf->numPoints++] = f2->p[l];
	}
	return newf;
}

void zxWinding::AddToConvexHull(const zxWinding *winding, const zxVec3 &normal, const float epsilon) {
	// a winding adds nothing to its own hull
	if (!winding || winding == this) {
		return;
	}
	// Each added point enlarges the hull by at most one, so this capacity covers the whole loop.
	// The hull must already hold points: an empty one has no edges to be outside of and gains
	// nothing.
	const int maxPts = numPoints + winding->numPoints;
	if (!EnsureAlloced(maxPts, true)) {
		return;
	}
	zxScratch<zxVec5, 2 * SCRATCH_POINTS> newHullPoints(maxPts);
	zxScratch<zxVec3, 2 * SCRATCH_POINTS> hullDirs(maxPts);
	zxScratch<bool, 2 * SCRATCH_POINTS> hullSide(maxPts);

	for (int i = 0; i < winding->numPoints; i++) {
		const zxVec5 &p1 = winding->p[i];

		// Recomputed for every point, because the previous one may have changed the hull. hullDirs
		// are unit vectors pointing out of a hull that runs clockwise about normal.
		for (int j = 0; j < numPoints; j++) {
			zxVec3 dir = p[(j + 1) % numPoints].ToVec3() - p[j].ToVec3();
			dir.Normalize();
			hullDirs[j] = normal.Cross(dir);
		}

		bool outside = false;
		for (int j = 0; j < numPoints; j++) {
			const float d = (p1.ToVec3() - p[j].ToVec3()) * hullDirs[j];
			if (d >= epsilon) {
				outside = true;
			}
			// Looser than the outside test: an edge whose line passes within epsilon of the point
			// also counts as facing it, so almost straight corners get absorbed.
			hullSide[j] = d >= -epsilon;
		}
		if (!outside) {
			continue;
		}

		int j;
		// Finds the last edge not facing the point before a run of edges that do. If there is no
		// such change the point is skipped.
		for (j = 0; j < numPoints; j++) {
			if (!hullSide[j] && hullSide[(j + 1) % numPoints]) {
				break;
			}
		}
		if (j >= numPoints) {
			continue;
		}

		newHullPoints[0] = p1;
		int numNewHullPoints = 1;
		for (int k = 0; k < numPoints; k++) {
			const int m = (j + 1 + k) % numPoints;
			// A corner between two edges that both face the new point would end up inside the
			// hull, so it is dropped. On a square where only edge 1 faces the point, the result is
			// the new point, p2, p3, p0, p1. If edges 1 and 2 face it, p2 disappears.
			if (hullSide[m] && hullSide[(m + 1) % numPoints]) {
				continue;
			}
			newHullPoints[numNewHullPoints++] = p[(m + 1) % numPoints];
		}
		numPoints = numNewHullPoints;
		memcpy(p, newHullPoints.Ptr(), numNewHullPoints * sizeof(zxVec5));
	}
}

void zxWinding::AddToConvexHull(const zxVec3 &pointRef, const zxVec3 &normal, const float epsilon) {
	// a copy: the point may be one of this winding's own, which growth releases
	const zxVec3 point = pointRef;
	if (numPoints < 3) {
		// the first points go straight into the storage, which may not exist yet
		if (!EnsureAlloced(numPoints + 1, true)) {
			return;
		}
	}
	switch (numPoints) {
	case 0:
		p[0] = zxVec5(point.x, point.y, point.z, 0.0f, 0.0f);
		numPoints++;
		return;
	case 1:
		if (p[0].ToVec3().Compare(point, epsilon)) {
			return;
		}
		p[1].ToVec3() = point;
		numPoints++;
		return;
	case 2: {
		if (p[0].ToVec3().Compare(point, epsilon) || p[1].ToVec3().Compare(point, epsilon)) {
			return;
		}
		// An exactly zero cross product means the three points are on one line and span no area,
		// so the third is ignored.
		const zxVec3 dir = (point - p[0].ToVec3()).Cross(p[1].ToVec3() - p[0].ToVec3());
		if (dir[0] == 0.0f && dir[1] == 0.0f && dir[2] == 0.0f) {
			return;
		}
		// Keeps the first triangle clockwise about normal, which the outward directions below rely
		// on. If the new point would turn it the other way, it goes in between the two existing
		// ones.
		if (dir * normal > 0.0f) {
			p[2].ToVec3() = point;
		} else {
			p[2] = p[1];
			p[1].ToVec3() = point;
		}
		numPoints++;
		return;
	}
	default:
		break;
	}

	zxScratch<zxVec5, SCRATCH_POINTS + 1> newHullPoints(numPoints + 1);
	zxScratch<zxVec3, SCRATCH_POINTS> hullDirs(numPoints);
	zxScratch<bool, SCRATCH_POINTS> hullSide(numPoints);

	for (int j = 0; j < numPoints; j++) {
		const zxVec3 dir = p[(j + 1) % numPoints].ToVec3() - p[j].ToVec3();
		// Unlike in the overload taking a winding, the direction is not normalised, so d is
		// distance times edge length and epsilon scales with it.
		hullDirs[j] = normal.Cross(dir);
	}

	bool outside = false;
	for (int j = 0; j < numPoints; j++) {
		const float d = (point - p[j].ToVec3()) * hullDirs[j];
		if (d >= epsilon) {
			outside = true;
		}
		hullSide[j] = d >= -epsilon;
	}
	if (!outside) {
		return;
	}

	int j;
	for (j = 0; j < numPoints; j++) {
		if (!hullSide[j] && hullSide[(j + 1) % numPoints]) {
			break;
		}
	}
	if (j >= numPoints) {
		return;
	}

	newHullPoints[0] = zxVec5(point.x, point.y, point.z, 0.0f, 0.0f);
	int numNewHullPoints = 1;
	for (int k = 0; k < numPoints; k++) {
		const int m = (j + 1 + k) % numPoints;
		if (hullSide[m] && hullSide[(m + 1) % numPoints]) {
			continue;
		}
		newHullPoints[numNewHullPoints++] = p[(m + 1) % numPoints];
	}
	// The new hull is already complete in newHullPoints, so nothing in p needs keeping. If storage
	// cannot grow, the hull stays as it was.
	if (!EnsureAlloced(numNewHullPoints, false)) {
		return;
	}
	numPoints = numNewHullPoints;
	memcpy(p, newHullPoints.Ptr(), numNewHullPoints * sizeof(zxVec5));
}

// spot may range from 0 to numPoints, the latter appending at the end. The new point gets zero s
// and t.
void zxWinding::InsertPoint(const zxVec3 &pointRef, int spot) {
	// a copy: the point may be one of this winding's own, which growth releases
	const zxVec3 point = pointRef;
	if (spot > numPoints) {
		zxLib::FatalError("zxWinding::insertPoint: spot > numPoints");
	}
	if (spot < 0) {
		zxLib::FatalError("zxWinding::insertPoint: spot < 0");
	}
	if (!EnsureAlloced(numPoints + 1, true)) {
		return;
	}
	// Moves from the end downwards so that no point is overwritten before it has been copied.
	for (int i = numPoints; i > spot; i--) {
		p[i] = p[i - 1];
	}
	p[spot] = zxVec5(point.x, point.y, point.z, 0.0f, 0.0f);
	numPoints++;
}

void zxWinding::RemovePoint(int point) {
	if (point < 0 || point >= numPoints) {
		zxLib::FatalError("zxWinding::removePoint: point out of range");
	}
	if (point < numPoints - 1) {
		// The two ranges overlap, which memmove allows and memcpy does not. Removing the last
		// point only lowers the count.
		memmove(&p[point], &p[point + 1], (numPoints - point - 1) * sizeof(zxVec5));
	}
	numPoints--;
}

bool zxWinding::InsertPointIfOnEdge(const zxVec3 &pointRef, const zxPlane &plane, const float epsilon) {
	const zxVec3 point = pointRef;
	if (zxMath::Fabs(plane.Distance(point)) > epsilon) {
		return false;
	}
	for (int i = 0; i < numPoints; i++) {
		const zxVec3 &pi = p[i].ToVec3();
		const zxVec3 &pn = p[(i + 1) % numPoints].ToVec3();

		// on the line of the edge
		zxVec3 normal = (pn - pi).Cross(plane.Normal());
		normal.Normalize();
		const float dist = normal * pi;
		if (zxMath::Fabs(normal * point - dist) > epsilon) {
			continue;
		}

		// between the edge's corners and at neither of them
		const zxVec3 along = plane.Normal().Cross(normal);
		const float dot = along * point;
		const float d0 = dot - along * pi;
		// Within epsilon of a corner the point is already represented, so the search ends with
		// false. Further out it may still lie on another edge.
		if (d0 < epsilon) {
			if (d0 > -epsilon) {
				return false;
			}
			continue;
		}
		const float d1 = dot - along * pn;
		if (d1 > -epsilon) {
			if (d1 < epsilon) {
				return false;
			}
			continue;
		}
		// The point goes between corners i and i + 1. For the closing edge the index equals
		// numPoints, which appends.
		InsertPoint(point, i + 1);
		return true;
	}
	return false;
}

//
// [SECTION] fixed winding
//

zxFixedWinding::zxFixedWinding() {
	numPoints = 0;
	// The storage is a member array, so p must point at it before any call that fills points. That
	// is why the other constructors delegate to this one.
	p = data;
	allocedSize = MAX_POINTS_ON_WINDING;
}

zxFixedWinding::zxFixedWinding(const int n) : zxFixedWinding() {}

zxFixedWinding::zxFixedWinding(const zxVec3 *verts, const int n) : zxFixedWinding() {
	// More than MAX_POINTS_ON_WINDING points are refused and leave the winding empty.
	if (n <= 0 || !EnsureAlloced(n)) {
		return;
	}
	for (int i = 0; i < n; i++) {
		p[i] = zxVec5(verts[i].x, verts[i].y, verts[i].z, 0.0f, 0.0f);
	}
	numPoints = n;
}

zxFixedWinding::zxFixedWinding(const zxVec3 &normal, const float dist) : zxFixedWinding() {
	BaseForPlane(normal, dist);
}

zxFixedWinding::zxFixedWinding(const zxPlane &plane) : zxFixedWinding() { BaseForPlane(plane); }

zxFixedWinding::zxFixedWinding(const zxWinding &winding) : zxFixedWinding() { *this = winding; }

zxFixedWinding::zxFixedWinding(const zxFixedWinding &winding) : zxFixedWinding() {
	*this = static_cast<const zxWinding &>(winding);
}

// The inline storage must not reach the base destructor's delete.
zxFixedWinding::~zxFixedWinding() {
	p = nullptr;
	numPoints = 0;
	allocedSize = 0;
}

zxFixedWinding &zxFixedWinding::operator=(const zxWinding &winding) {
	if (this == &winding) {
		return *this;
	}
	// A source too large for the inline storage empties this winding instead of copying part of
	// it.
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

zxFixedWinding &zxFixedWinding::operator=(const zxFixedWinding &winding) {
	return operator=(static_cast<const zxWinding &>(winding));
}

// Keeps p on the inline array, unlike the base version, which frees the storage.
void zxFixedWinding::Clear() { numPoints = 0; }

// Storage cannot grow here. A request over the limit is refused with a warning and the points stay
// untouched, so callers have to check the result.
bool zxFixedWinding::ReAllocate(int n, bool keep) {
	if (n > MAX_POINTS_ON_WINDING) {
		zxLib::Warning("zxFixedWinding -> MAX_POINTS_ON_WINDING overflowed\n");
		return false;
	}
	return true;
}

// Keeps the front part in this winding and writes the rest to back, which must be a different
// object. Only PLANESIDE_CROSS means a finished cut: when all points are on one side or on the
// plane, neither winding is modified and back holds whatever it held before.
int zxFixedWinding::Split(zxFixedWinding *back, const zxPlane &plane, const float epsilon) {
	zxPointSides ps(p, numPoints, plane, epsilon);
	const float *dists = ps.dists.Ptr();
	const unsigned char *sides = ps.sides.Ptr();

	if (!ps.counts[PLANESIDE_BACK]) {
		if (!ps.counts[PLANESIDE_FRONT]) {
			return PLANESIDE_ON;
		}
		return PLANESIDE_FRONT;
	}
	if (!ps.counts[PLANESIDE_FRONT]) {
		return PLANESIDE_BACK;
	}

	const zxSplitter splitter(plane);
	// The front part is gathered separately because p is still being read. If either part runs out
	// of room, this winding is therefore still whole, though back may be partly filled.
	zxFixedWinding out;
	back->numPoints = 0;
	for (int i = 0; i < numPoints; i++) {
		const zxVec5 &p1 = p[i];
		if (!out.EnsureAlloced(out.numPoints + 1, true)) {
			return PLANESIDE_FRONT;
		}
		if (!back->EnsureAlloced(back->numPoints + 1, true)) {
			return PLANESIDE_FRONT;
		}
		if (sides[i] == PLANESIDE_ON) {
			out.p[out.numPoints++] = p1;
			back->p[back->numPoints++] = p1;
			continue;
		}
		if (sides[i] == PLANESIDE_FRONT) {
			out.p[out.numPoints++] = p1;
		}
		if (sides[i] == PLANESIDE_BACK) {
			back->p[back->numPoints++] = p1;
		}
		if (sides[i + 1] == PLANESIDE_ON || sides[i + 1] == sides[i]) {
			continue;
		}
		// One pass can add two points to the same part, the corner and then the split point, so
		// room is checked again.
		if (!out.EnsureAlloced(out.numPoints + 1, true)) {
			return PLANESIDE_FRONT;
		}
		if (!back->EnsureAlloced(back->numPoints + 1, true)) {
			return PLANESIDE_FRONT;
		}
		const zxVec5 &p2 = p[(i + 1) % numPoints];
		const float dot = dists[i] / (dists[i] - dists[i + 1]);
		const zxVec5 mid = splitter.Point(p1, p2, dot);
		out.p[out.numPoints++] = mid;
		back->p[back->numPoints++] = mid;
	}
	for (int i = 0; i < out.numPoints; i++) {
		p[i] = out.p[i];
	}
	numPoints = out.numPoints;
	return PLANESIDE_CROSS;
}
