// Frustums: corners and axis projection, classification against planes, culling,
// intersection tests, construction from a projection, far-distance constraints, planes,
// and projection bounds.
//
// Index:
//   [SECTION] local helpers
//   [SECTION] corners and projection
//   [SECTION] culling
//   [SECTION] line and ray tests
//   [SECTION] intersection
//   [SECTION] construction and constraints
//   [SECTION] projection bounds

#include "zxlib/bv/Frustum.h"

#include <cmath>

#include "zxlib/containers/Scratch.h"
#include "zxlib/geometry/Winding.h"

//
// [SECTION] local helpers
//

namespace {

const int SCRATCH_POINTS = MAX_POINTS_ON_WINDING + 4;

// Reads the sign bit itself, so -0.0f gives 1 although -0.0f < 0.0f is false. The result has to be
// exactly 0 or 1, because callers shift it into corner indices and side codes.
inline int SignBit(const float f) { return std::signbit(f) ? 1 : 0; }

// The crossing test of the segment operations: d1 neither +0 nor -0 and the two signs differ.
inline bool Crosses(const float d1, const float d2) { return d1 != 0.0f && (SignBit(d1) ^ SignBit(d2)); }

inline void Swap(zxVec3 &a, zxVec3 &b) {
	const zxVec3 t = a;
	a = b;
	b = t;
}

// Index order to the order that goes round each face.
inline void SwapToFaceOrder(zxVec3 points[8]) {
	// In index order corner 1 is (-left, +up) and corner 2 is (+left, -up), so a step from 1 to 2
	// would cut diagonally across the face. After the exchange i and (i + 1) & 3 share a face
	// edge, while i and i + 4 still share a corner edge. Points from ToPoints and BoxToPoints
	// already run round the face and must not pass through here.
	Swap(points[2], points[3]);
	Swap(points[6], points[7]);
}

// Box corner k is center + s0 * extents[0] * axis[0] + s1 * ... with the signs of zxBox.
void BoxToPoints(const zxVec3 &center, const zxVec3 &extents, const zxMat3 &axis, zxVec3 points[8]) {
	zxMat3 ax;
	ax[0] = extents[0] * axis[0];
	ax[1] = extents[1] * axis[1];
	ax[2] = extents[2] * axis[2];
	// The eight corners are built from four partial sums: the centre moved either way along axis
	// 0, and the two combinations of axes 1 and 2. Corners 0 to 3 go round the face at -axis 2,
	// and corner i + 4 lies opposite corner i at +axis 2. The edge loops elsewhere depend on this
	// order.
	zxVec3 temp[4];
	temp[0] = center - ax[0];
	temp[1] = center + ax[0];
	temp[2] = ax[1] - ax[2];
	temp[3] = ax[1] + ax[2];
	points[0] = temp[0] - temp[3];
	points[1] = temp[1] - temp[3];
	points[2] = temp[1] + temp[2];
	points[3] = temp[0] + temp[2];
	points[4] = temp[0] - temp[2];
	points[5] = temp[1] - temp[2];
	points[6] = temp[1] + temp[3];
	points[7] = temp[0] + temp[3];
}

// Extent of a box along a direction.
void BoxAxisProjection(const zxBox &box, const zxVec3 &dir, float &min, float &max) {
	const zxMat3 &ax = box.GetAxis();
	const zxVec3 &ext = box.GetExtents();
	const float d1 = box.GetCenter() * dir;
	// The absolute values choose, for each box axis, the sign that pushes a corner furthest along
	// dir, so no corner has to be built. With extents (1, 2, 3) and dir equal to the box's first
	// axis, d2 is 1. A dir that is not of unit length scales both results by its length.
	const float d2 = zxMath::Fabs(ax[0] * dir) * ext[0] + zxMath::Fabs(ax[1] * dir) * ext[1] +
					 zxMath::Fabs(ax[2] * dir) * ext[2];
	min = d1 - d2;
	max = d1 + d2;
}

// Corner edges of a frustum: the side bits that must both be set in a volume's outside
// value, and the point (y, z) of the cross-section each projects to.
struct zxCornerEdge {
	// Uses the side code of AddLocalLineToProjectionBoundsSetCull: 1 beyond left, 2 beyond right,
	// 4 beyond up, 8 beyond down. CullLocalWinding numbers its bits differently, so its codes
	// cannot be tested against this field.
	int bits;
	float left; // sign of the dLeft term of the direction
	float up;   // sign of the dUp term
};
// The signs must agree with the bits: bit 1 goes with left +1, bit 2 with left -1, bit 4 with up
// +1 and bit 8 with up -1. The signs are also written directly into projection bounds as the y and
// z of the edge.
const zxCornerEdge cornerEdges[4] = {
	{ 2 | 8, -1.0f, -1.0f },
	{ 2 | 4, -1.0f, 1.0f },
	{ 1 | 8, 1.0f, -1.0f },
	{ 1 | 4, 1.0f, 1.0f },
};

// Expects rows already scaled by dFar, dLeft and dUp, so that the vector ends on the far corner. A
// ray scale of 1 then means the far plane, which is why callers turn a scale into a depth by
// multiplying it by dFar.
inline zxVec3 CornerEdgeDir(const zxMat3 &scaled, const zxCornerEdge &e) {
	zxVec3 d = e.left > 0.0f ? scaled[0] + scaled[1] : scaled[0] - scaled[1];
	return e.up > 0.0f ? d + scaled[2] : d - scaled[2];
}

// Clearing the lowest set bit leaves something if a second one exists: 5 & 4 is 4, but 4 & 3 is 0.
// This is a cheap first check, since left and right together (1 | 2) also pass it; the comparison
// with zxCornerEdge::bits then demands one horizontal and one vertical side.
inline bool MoreThanOneBit(const int bits) { return (bits & (bits - 1)) != 0; }

// A repeated point leaves a zero-length edge on which the polygon's plane and ray tests
// fail (a repeated first point turns the plane into an arbitrary one): the winding itself,
// or a copy in compact without the repeats.
const zxWinding &WithoutRepeats(const zxWinding &w, zxWinding &compact) {
	// Points are compared exactly, with the last one compared to the first. The result may refer
	// to compact, so compact has to start empty and outlive the returned reference.
	const int n = w.GetNumPoints();
	for (int i = 0; i < n; i++) {
		if (w[i].ToVec3() == w[(i + 1) % n].ToVec3()) {
			for (int j = 0; j < n; j++) {
				if (w[j].ToVec3() != w[(j + 1) % n].ToVec3()) {
					// Keeps the last point of each run of equals: A, A, B becomes the second A and
					// B. If all the points are equal, nothing is added and the result is an empty
					// winding.
					compact.AddPoint(w[j]);
				}
			}
			return compact;
		}
	}
	return w;
}

} // namespace

//
// [SECTION] corners and projection
//

void zxFrustum::ToPoints(zxVec3 points[8]) const {
	// The matrix serves as three plain vectors: the centre of the near face, the half-width vector
	// and the half-height vector. dLeft and dUp are measured at dFar, so the near size is scaled
	// by dNear * invFar: with dLeft 50, dFar 100 and dNear 20 the near half-width is 10. With
	// dNear 0 the four near corners coincide at the origin.
	zxMat3 scaled;
	scaled[0] = origin + axis[0] * dNear;
	scaled[1] = axis[1] * (dLeft * dNear * invFar);
	scaled[2] = axis[2] * (dUp * dNear * invFar);
	points[0] = scaled[0] + scaled[1];
	points[1] = scaled[0] - scaled[1];
	// Corners 2 and 3 are derived from 1 and 0 while these still lack their up offset, so the two
	// additions below must come last. The resulting loop is left-up, right-up, right-down,
	// left-down, and the far corners repeat it from index 4.
	points[2] = points[1] - scaled[2];
	points[3] = points[0] - scaled[2];
	points[0] += scaled[2];
	points[1] += scaled[2];

	scaled[0] = origin + axis[0] * dFar;
	scaled[1] = axis[1] * dLeft;
	scaled[2] = axis[2] * dUp;
	points[4] = scaled[0] + scaled[1];
	points[5] = scaled[0] - scaled[1];
	points[6] = points[5] - scaled[2];
	points[7] = points[4] - scaled[2];
	points[4] += scaled[2];
	points[5] += scaled[2];
}

// Writes the corners so that the index itself describes them: bit 4 is far, bit 2 is +left and bit
// 1 is +up. Corner 6, for example, is far, left and down. This lets other methods compute a corner
// index from signs, which the loop order of ToPoints does not allow.
void zxFrustum::ToIndexPoints(zxVec3 indexPoints[8]) const {
	zxMat3 scaled;
	scaled[0] = origin + axis[0] * dNear;
	scaled[1] = axis[1] * (dLeft * dNear * invFar);
	scaled[2] = axis[2] * (dUp * dNear * invFar);
	indexPoints[0] = scaled[0] - scaled[1];
	indexPoints[2] = scaled[0] + scaled[1];
	// Corners 1 and 3 take their base from 0 and 2 before these are lowered by the up vector, so
	// the subtractions have to stay after them.
	indexPoints[1] = indexPoints[0] + scaled[2];
	indexPoints[3] = indexPoints[2] + scaled[2];
	indexPoints[0] -= scaled[2];
	indexPoints[2] -= scaled[2];

	scaled[0] = origin + axis[0] * dFar;
	scaled[1] = axis[1] * dLeft;
	scaled[2] = axis[2] * dUp;
	indexPoints[4] = scaled[0] - scaled[1];
	indexPoints[6] = scaled[0] + scaled[1];
	indexPoints[5] = indexPoints[4] + scaled[2];
	indexPoints[7] = indexPoints[6] + scaled[2];
	indexPoints[4] -= scaled[2];
	indexPoints[6] -= scaled[2];
}

// Besides the corners in index order, gives the four vectors from the apex to the far corners,
// numbered by the low two index bits. Near corner i and far corner 4 + i lie on the same vector,
// so the sign of a direction's dot product with it tells which of the two reaches further.
void zxFrustum::ToIndexPointsAndCornerVecs(zxVec3 indexPoints[8], zxVec3 cornerVecs[4]) const {
	zxMat3 scaled;
	scaled[0] = origin + axis[0] * dNear;
	scaled[1] = axis[1] * (dLeft * dNear * invFar);
	scaled[2] = axis[2] * (dUp * dNear * invFar);
	indexPoints[0] = scaled[0] - scaled[1];
	indexPoints[2] = scaled[0] + scaled[1];
	indexPoints[1] = indexPoints[0] + scaled[2];
	indexPoints[3] = indexPoints[2] + scaled[2];
	indexPoints[0] -= scaled[2];
	indexPoints[2] -= scaled[2];

	// The origin is left out here, because the vectors must be pure directions; it is added only
	// when the far corners are formed in the loop below.
	scaled[0] = axis[0] * dFar;
	scaled[1] = axis[1] * dLeft;
	scaled[2] = axis[2] * dUp;
	cornerVecs[0] = scaled[0] - scaled[1];
	cornerVecs[2] = scaled[0] + scaled[1];
	cornerVecs[1] = cornerVecs[0] + scaled[2];
	cornerVecs[3] = cornerVecs[2] + scaled[2];
	cornerVecs[0] -= scaled[2];
	cornerVecs[2] -= scaled[2];
	for (int i = 0; i < 4; i++) {
		indexPoints[4 + i] = cornerVecs[i] + origin;
	}
}

void zxFrustum::AxisProjection(const zxVec3 indexPoints[8], const zxVec3 cornerVecs[4], const zxVec3 &dir,
							   float &min, float &max) const {
	// the corner column whose left and up offsets point against dir, then near or far
	const float dy = dir * axis[1];
	const float dz = dir * axis[2];
	// A negative dot product with the left or up axis sets that bit, so the chosen column is the
	// one lying furthest against dir. If the column's own vector also runs against dir, the far
	// corner is the lowest point, otherwise the near one. The corners must be those of this
	// frustum, in the same space as its axis.
	int index = (SignBit(dy) << 1) | SignBit(dz);
	float dx = dir * cornerVecs[index];
	index |= SignBit(dx) << 2;
	min = indexPoints[index] * dir;
	// The highest point lies in the diagonally opposite column, and the mask also drops the far
	// bit left over from the minimum. With dir equal to axis[0] the minimum uses corner 0 and the
	// maximum uses column 3 with its far bit set, corner 7, giving the depths dNear and dFar plus
	// the origin's own coordinate.
	index = ~index & 3;
	dx = -(dir * cornerVecs[index]);
	index |= SignBit(dx) << 2;
	max = indexPoints[index] * dir;
}

void zxFrustum::AxisProjection(const zxVec3 &dir, float &min, float &max) const {
	zxVec3 indexPoints[8], cornerVecs[4];
	ToIndexPointsAndCornerVecs(indexPoints, cornerVecs);
	AxisProjection(indexPoints, cornerVecs, dir, min, max);
}

// The bounds are coordinates along the rows of ax, measured from the world origin and not from the
// apex. The corners are computed once and shared by the three projections.
void zxFrustum::AxisProjection(const zxMat3 &ax, zxBounds &bounds) const {
	zxVec3 indexPoints[8], cornerVecs[4];
	ToIndexPointsAndCornerVecs(indexPoints, cornerVecs);
	AxisProjection(indexPoints, cornerVecs, ax[0], bounds[0][0], bounds[1][0]);
	AxisProjection(indexPoints, cornerVecs, ax[1], bounds[0][1], bounds[1][1]);
	AxisProjection(indexPoints, cornerVecs, ax[2], bounds[0][2], bounds[1][2]);
}

// The result is signed: positive when the whole frustum is in front of the plane, negative when it
// is behind, and 0 when it touches or crosses. plane[3] is added to the dot product with the
// normal. A span of 3 to 8 with plane[3] equal to -10 gives -2.
float zxFrustum::PlaneDistance(const zxPlane &plane) const {
	float min, max;
	AxisProjection(plane.Normal(), min, max);
	if (min + plane[3] > 0.0f) {
		return min + plane[3];
	}
	if (max + plane[3] < 0.0f) {
		return max + plane[3];
	}
	return 0.0f;
}

int zxFrustum::PlaneSide(const zxPlane &plane, const float epsilon) const {
	float min, max;
	AxisProjection(plane.Normal(), min, max);
	if (min + plane[3] > epsilon) {
		return PLANESIDE_FRONT;
	}
	// the same epsilon, not its negative
	if (max + plane[3] < epsilon) {
		// With epsilon 0.1 a span from -5 to 0.05 is reported as back, although it reaches
		// slightly past the plane. A span from -5 to 0.2 crosses.
		return PLANESIDE_BACK;
	}
	return PLANESIDE_CROSS;
}

// The normals point out of the frustum. The order is near, far, up, right, down, left, because
// side plane i is spanned by far corners i and i + 1 of ToPoints. This does not follow the left,
// right, up, down order of the side codes.
void zxFrustum::ToPlanes(zxPlane planes[6]) const {
	planes[0].SetNormal(-axis[0]);
	planes[0].SetDist(-(dNear + axis[0] * origin));
	planes[1].SetNormal(axis[0]);
	planes[1].SetDist(dFar + axis[0] * origin);

	// side planes through the apex and two far corners, facing out
	zxVec3 points[8];
	ToPoints(points);
	const zxVec3 inside = origin + axis[0] * dFar;
	for (int i = 0; i < 4; i++) {
		// The far corners are used because the near ones fall together at the apex when dNear is 0
		// and would span no plane.
		const zxVec3 a = points[4 + i] - origin;
		const zxVec3 b = points[4 + ((i + 1) & 3)] - origin;
		zxPlane &p = planes[2 + i];
		p.SetNormal(a.Cross(b));
		p.Normalize(true);
		p.FitThroughPoint(origin);
		// The direction of the cross product depends on the handedness of the corner loop, so the
		// centre of the far face decides: it has to end up behind each side plane.
		if (p.Distance(inside) > 0.0f) {
			p = -p;
		}
	}
}

//
// [SECTION] culling
//

bool zxFrustum::CullPoint(const zxVec3 &point) const {
	// Multiplying by the transposed axis gives local coordinates: x is the depth from the apex, y
	// the offset to the left and z the offset upwards. The Local methods of this class expect
	// their input in this space.
	const zxVec3 p = (point - origin) * axis.Transpose();
	if (p.x < dNear || p.x > dFar) {
		return true;
	}
	// The half-width grows linearly with depth. With dFar 100, dLeft 50 and p.x 20, the point may
	// lie up to 10 to either side. The comparisons are strict, so a point exactly on a face is
	// kept.
	const float scale = p.x * invFar;
	if (zxMath::Fabs(p.y) > dLeft * scale) {
		return true;
	}
	if (zxMath::Fabs(p.z) > dUp * scale) {
		return true;
	}
	return false;
}

// Tests a box, given in this frustum's local space, against the six frustum planes. True proves
// that the box lies outside one of them. False proves no overlap, since a box can straddle two
// planes and still miss the frustum near an edge, so the Intersects methods go on with further
// tests.
bool zxFrustum::CullLocalBox(const zxVec3 &localOrigin, const zxVec3 &extents, const zxMat3 &localAxis) const {
	// near and far: the box's half-extent along the depth axis
	const float d2 = zxMath::Fabs(extents[0] * localAxis[0][0]) + zxMath::Fabs(extents[1] * localAxis[1][0]) +
					 zxMath::Fabs(extents[2] * localAxis[2][0]);
	float d1 = dNear - localOrigin.x;
	if (d1 - d2 > 0.0f) {
		return true;
	}
	d1 = localOrigin.x - dFar;
	if (d1 - d2 > 0.0f) {
		return true;
	}

	// mirrored so that only the left and up planes need testing
	zxVec3 testOrigin = localOrigin;
	// The frustum is symmetric about its depth axis, so reflecting the box in y changes neither
	// its overlap nor the result. The axis rows have to be reflected together with the centre, or
	// the half-extent along the plane normal would belong to a different box.
	zxMat3 testAxis = localAxis;
	if (testOrigin.y < 0.0f) {
		testOrigin.y = -testOrigin.y;
		testAxis[0][1] = -testAxis[0][1];
		testAxis[1][1] = -testAxis[1][1];
		testAxis[2][1] = -testAxis[2][1];
	}
	// The normal (-dLeft, dFar) is left unnormalised, which scales the distance and the
	// half-extent alike and needs no square root. With dFar 4, dLeft 3 and a centre at x 4, y 10,
	// d1 is 28; a unit box aligned with the frustum has d equal to 7, so it is culled.
	d1 = dFar * testOrigin.y - dLeft * testOrigin.x;
	float d = zxMath::Fabs(extents[0] * (dFar * testAxis[0][1] - dLeft * testAxis[0][0])) +
			  zxMath::Fabs(extents[1] * (dFar * testAxis[1][1] - dLeft * testAxis[1][0])) +
			  zxMath::Fabs(extents[2] * (dFar * testAxis[2][1] - dLeft * testAxis[2][0]));
	if (d1 - d > 0.0f) {
		return true;
	}

	// The earlier reflection in y can stay in place, because the test against the up plane reads
	// the x and z components only.
	if (testOrigin.z < 0.0f) {
		testOrigin.z = -testOrigin.z;
		testAxis[0][2] = -testAxis[0][2];
		testAxis[1][2] = -testAxis[1][2];
		testAxis[2][2] = -testAxis[2][2];
	}
	d1 = dFar * testOrigin.z - dUp * testOrigin.x;
	d = zxMath::Fabs(extents[0] * (dFar * testAxis[0][2] - dUp * testAxis[0][0])) +
		zxMath::Fabs(extents[1] * (dFar * testAxis[1][2] - dUp * testAxis[1][0])) +
		zxMath::Fabs(extents[2] * (dFar * testAxis[2][2] - dUp * testAxis[2][0]));
	if (d1 - d > 0.0f) {
		return true;
	}
	return false;
}

bool zxFrustum::CullBounds(const zxBounds &bounds) const {
	const zxVec3 center = (bounds[0] + bounds[1]) * 0.5f;
	const zxVec3 extents = bounds[1] - center;
	const zxMat3 transpose = axis.Transpose();
	// The rows of the world axes expressed in the local space are the transposed axis itself, so
	// it serves both as the transform and as the orientation of the box.
	return CullLocalBox((center - origin) * transpose, extents, transpose);
}

bool zxFrustum::CullBox(const zxBox &box) const {
	const zxMat3 transpose = axis.Transpose();
	return CullLocalBox((box.GetCenter() - origin) * transpose, box.GetExtents(), box.GetAxis() * transpose);
}

// Compares the centre's distance to each plane with the radius. Like the box test it can keep a
// sphere that lies near an edge but outside, which IntersectsSphere settles afterwards.
bool zxFrustum::CullSphere(const zxSphere &sphere) const {
	const zxVec3 center = (sphere.GetOrigin() - origin) * axis.Transpose();
	const float r = sphere.GetRadius();
	if (dNear - center.x > r) {
		return true;
	}
	if (center.x - dFar > r) {
		return true;
	}
	const float rs = r * r;
	const float sFar = dFar * dFar;
	// a centre inside a side plane is never culled by it
	float d = dFar * zxMath::Fabs(center.y) - dLeft * center.x;
	// d is the distance to the side plane multiplied by the length of its unnormalised normal, so
	// the squared radius is multiplied by that length squared. The check on the sign has to come
	// first, because squaring would make a centre deep inside look like one far outside.
	if (d > 0.0f && d * d > rs * (sFar + dLeft * dLeft)) {
		return true;
	}
	d = dFar * zxMath::Fabs(center.z) - dUp * center.x;
	if (d > 0.0f && d * d > rs * (sFar + dUp * dUp)) {
		return true;
	}
	return false;
}

// Expects the other frustum and its corners already transformed into this frustum's space. If even
// the best corner for a plane is outside that plane, then so are the other seven. Only this
// frustum's planes are tried, so false does not prove an overlap.
bool zxFrustum::CullLocalFrustum(const zxFrustum &localFrustum, const zxVec3 indexPoints[8],
								 const zxVec3 cornerVecs[4]) const {
	// for each plane the other frustum's corner furthest inside it
	const zxVec3 &a1 = localFrustum.axis[1];
	const zxVec3 &a2 = localFrustum.axis[2];
	int index;
	float dx, dy, dz;

	// near
	dy = -a1.x;
	dz = -a2.x;
	// dy, dz and dx are how fast the distance outside the current plane grows along the other
	// frustum's left axis, up axis and corner vector. A negative value means that moving that way
	// goes inwards, so its sign bit selects the +left, +up or far corner directly.
	index = (SignBit(dy) << 1) | SignBit(dz);
	dx = -cornerVecs[index].x;
	index |= SignBit(dx) << 2;
	if (indexPoints[index].x < dNear) {
		return true;
	}

	// far
	dy = a1.x;
	dz = a2.x;
	index = (SignBit(dy) << 1) | SignBit(dz);
	dx = cornerVecs[index].x;
	index |= SignBit(dx) << 2;
	if (indexPoints[index].x > dFar) {
		return true;
	}

	// The slopes restate the side planes as y = x * leftScale for the final comparison, while the
	// corner selection uses the form multiplied by dFar. Both describe the same plane as long as
	// dFar is positive.
	const float leftScale = dLeft * invFar;

	// left
	dy = dFar * a1.y - dLeft * a1.x;
	dz = dFar * a2.y - dLeft * a2.x;
	index = (SignBit(dy) << 1) | SignBit(dz);
	dx = dFar * cornerVecs[index].y - dLeft * cornerVecs[index].x;
	index |= SignBit(dx) << 2;
	if (indexPoints[index].y > indexPoints[index].x * leftScale) {
		return true;
	}

	// right
	dy = -dFar * a1.y - dLeft * a1.x;
	// The right plane is the left one with y negated; the depth term keeps its sign because both
	// planes open up along +x.
	dz = -dFar * a2.y - dLeft * a2.x;
	index = (SignBit(dy) << 1) | SignBit(dz);
	dx = -dFar * cornerVecs[index].y - dLeft * cornerVecs[index].x;
	index |= SignBit(dx) << 2;
	if (indexPoints[index].y < -indexPoints[index].x * leftScale) {
		return true;
	}

	const float upScale = dUp * invFar;

	// up
	dy = dFar * a1.z - dUp * a1.x;
	dz = dFar * a2.z - dUp * a2.x;
	index = (SignBit(dy) << 1) | SignBit(dz);
	dx = dFar * cornerVecs[index].z - dUp * cornerVecs[index].x;
	index |= SignBit(dx) << 2;
	if (indexPoints[index].z > indexPoints[index].x * upScale) {
		return true;
	}

	// down
	dy = -dFar * a1.z - dUp * a1.x;
	dz = -dFar * a2.z - dUp * a2.x;
	index = (SignBit(dy) << 1) | SignBit(dz);
	dx = -dFar * cornerVecs[index].z - dUp * cornerVecs[index].x;
	index |= SignBit(dx) << 2;
	if (indexPoints[index].z < -indexPoints[index].x * upScale) {
		return true;
	}
	return false;
}

// Tests in one direction only, against the planes of this frustum. IntersectsFrustum repeats the
// test with the roles exchanged.
bool zxFrustum::CullFrustum(const zxFrustum &frustum) const {
	const zxMat3 transpose = axis.Transpose();
	// Copying the frustum carries over its distances, which a change of space does not alter; only
	// the origin and the axis have to be replaced.
	zxFrustum localFrustum = frustum;
	localFrustum.origin = (frustum.origin - origin) * transpose;
	localFrustum.axis = frustum.axis * transpose;
	zxVec3 indexPoints[8], cornerVecs[4];
	localFrustum.ToIndexPointsAndCornerVecs(indexPoints, cornerVecs);
	return CullLocalFrustum(localFrustum, indexPoints, cornerVecs);
}

// Writes a code for each point: 1 before near, 2 beyond far, 4 beyond left, 8 beyond right, 16
// above and 32 below. The codes are output as well as used here, so that IntersectsWinding can
// skip edges whose two ends share a bit.
bool zxFrustum::CullLocalWinding(const zxVec3 *points, const int numPoints, int *pointCull) const {
	const float leftScale = dLeft * invFar;
	const float upScale = dUp * invFar;
	// Starts with the bits all set, so a bit survives the AND only if every point has it, meaning
	// that the whole polygon lies beyond that plane. With no points it stays at -1 and the method
	// returns true.
	int culled = -1;
	for (int i = 0; i < numPoints; i++) {
		const zxVec3 &p = points[i];
		int pCull = 0;
		if (p.x < dNear) {
			pCull = 1;
		} else if (p.x > dFar) {
			pCull = 2;
		}
		// the sign bit picks the side, so -0 counts as negative
		if (zxMath::Fabs(p.y) > p.x * leftScale) {
			// With dFar 100 and dLeft 50, a point at x 20, y 15 is beyond the limit of 10 and gets
			// 4; at y -15 it gets 8. A point behind the apex has a negative limit, so it receives
			// a left or right bit whatever its y is.
			pCull |= 4 << SignBit(p.y);
		}
		if (zxMath::Fabs(p.z) > p.x * upScale) {
			pCull |= 16 << SignBit(p.z);
		}
		culled &= pCull;
		pointCull[i] = pCull;
	}
	return culled != 0;
}

bool zxFrustum::CullWinding(const zxWinding &winding) const {
	const int n = winding.GetNumPoints();
	zxScratch<zxVec3, SCRATCH_POINTS> localPoints(n);
	zxScratch<int, SCRATCH_POINTS> pointCull(n);
	const zxMat3 transpose = axis.Transpose();
	for (int i = 0; i < n; i++) {
		localPoints[i] = (winding[i].ToVec3() - origin) * transpose;
	}
	return CullLocalWinding(localPoints.Ptr(), n, pointCull.Ptr());
}

// The counterpart of CullLocalFrustum for the faces of an axis-aligned box: localFrustum and its
// corners have to be in the space of the bounds. It reads nothing from this frustum, so the caller
// may pass either *this or a transformed copy.
bool zxFrustum::BoundsCullLocalFrustum(const zxBounds &bounds, const zxFrustum &localFrustum,
									   const zxVec3 indexPoints[8], const zxVec3 cornerVecs[4]) const {
	const zxVec3 &a1 = localFrustum.axis[1];
	const zxVec3 &a2 = localFrustum.axis[2];
	for (int k = 0; k < 3; k++) {
		// the corner with the greatest k coordinate below the minimum
		int index = (SignBit(-a1[k]) << 1) | SignBit(-a2[k]);
		// The bit for far is decided by the corner vector of the column just chosen, so the column
		// index must be complete before this line.
		index |= SignBit(-cornerVecs[index][k]) << 2;
		if (indexPoints[index][k] < bounds[0][k]) {
			return true;
		}
		// the corner with the least k coordinate above the maximum
		index = (SignBit(a1[k]) << 1) | SignBit(a2[k]);
		index |= SignBit(cornerVecs[index][k]) << 2;
		if (indexPoints[index][k] > bounds[1][k]) {
			return true;
		}
	}
	return false;
}

//
// [SECTION] line and ray tests
//

bool zxFrustum::LocalLineIntersection(const zxVec3 &start, const zxVec3 &end) const {
	// Looks for a point where the segment passes through one of the faces, and remembers on the
	// way whether the start is inside. Both points are in local space. A segment that lies
	// entirely inside crosses no face and is caught by the final return.
	const zxVec3 dir = end - start;
	const float leftScale = dLeft * invFar;
	const float upScale = dUp * invFar;
	// Each plane distance below is written so that it is negative inside. A start that is inside
	// all the tested planes therefore keeps this at 1, while a start lying on a plane with
	// distance +0 clears it.
	int startInside = 1;
	float d1, d2, f, x;

	// near, skipped when the pyramid reaches the apex
	if (dNear > 0.0f) {
		d1 = dNear - start.x;
		startInside &= SignBit(d1);
		d2 = dNear - end.x;
		if (Crosses(d1, d2)) {
			// Crosses guarantees that d1 is not zero and that d2 does not have its sign, so the
			// divisor cannot be zero. With d1 -2 and d2 6, f is 0.25, a quarter of the way from
			// start to end.
			f = d1 / (d1 - d2);
			if (zxMath::Fabs(start.y + f * dir.y) <= dNear * leftScale) {
				if (zxMath::Fabs(start.z + f * dir.z) <= dNear * upScale) {
					return true;
				}
			}
		}
	}

	// far
	d1 = start.x - dFar;
	startInside &= SignBit(d1);
	d2 = end.x - dFar;
	if (Crosses(d1, d2)) {
		f = d1 / (d1 - d2);
		if (zxMath::Fabs(start.y + f * dir.y) <= dFar * leftScale) {
			if (zxMath::Fabs(start.z + f * dir.z) <= dFar * upScale) {
				return true;
			}
		}
	}

	// The side planes use distances multiplied by dFar, which avoids a division. The scale cancels
	// out in f, and the sign stays the same for a positive dFar.
	float fstart = dFar * start.y;
	float fend = dFar * end.y;
	float lstart = dLeft * start.x;
	float lend = dLeft * end.x;

	// left
	d1 = fstart - lstart;
	startInside &= SignBit(d1);
	d2 = fend - lend;
	if (Crosses(d1, d2)) {
		f = d1 / (d1 - d2);
		x = start.x + f * dir.x;
		// A side plane extends past the near and far faces, and behind the apex too. The depth
		// range limits the crossing to the face itself, and the check on the other coordinate
		// limits it to the width at that depth.
		if (x >= dNear && x <= dFar) {
			if (zxMath::Fabs(start.z + f * dir.z) <= x * upScale) {
				return true;
			}
		}
	}

	// right
	d1 = -fstart - lstart;
	startInside &= SignBit(d1);
	d2 = -fend - lend;
	if (Crosses(d1, d2)) {
		f = d1 / (d1 - d2);
		x = start.x + f * dir.x;
		if (x >= dNear && x <= dFar) {
			if (zxMath::Fabs(start.z + f * dir.z) <= x * upScale) {
				return true;
			}
		}
	}

	// The same four variables now hold the vertical terms; the up and down tests mirror the left
	// and right ones with z and dUp in place of y and dLeft.
	fstart = dFar * start.z;
	fend = dFar * end.z;
	lstart = dUp * start.x;
	lend = dUp * end.x;

	// up
	d1 = fstart - lstart;
	startInside &= SignBit(d1);
	d2 = fend - lend;
	if (Crosses(d1, d2)) {
		f = d1 / (d1 - d2);
		x = start.x + f * dir.x;
		if (x >= dNear && x <= dFar) {
			if (zxMath::Fabs(start.y + f * dir.y) <= x * leftScale) {
				return true;
			}
		}
	}

	// down
	d1 = -fstart - lstart;
	startInside &= SignBit(d1);
	d2 = -fend - lend;
	if (Crosses(d1, d2)) {
		f = d1 / (d1 - d2);
		x = start.x + f * dir.x;
		if (x >= dNear && x <= dFar) {
			if (zxMath::Fabs(start.y + f * dir.y) <= x * leftScale) {
				return true;
			}
		}
	}

	// a segment wholly inside crosses nothing
	return startInside != 0;
}

// Works on the infinite line through start, not on a segment: scale1 and scale2 receive the first
// and last crossing as multiples of dir, and they can be negative. The return value says only
// whether start is inside. Whether the line hits at all must be read from scale1 <= scale2.
bool zxFrustum::LocalRayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale1, float &scale2) const {
	const zxVec3 end = start + dir;
	const float leftScale = dLeft * invFar;
	const float upScale = dUp * invFar;
	int startInside = 1;
	float d1, d2, f, x;

	// These starting values are in the wrong order on purpose: without a crossing scale1 stays
	// greater than scale2, and callers take that as a miss.
	scale1 = zxMath::INFINITY;
	scale2 = -zxMath::INFINITY;
	auto hit = [&](const float t) {
		if (t < scale1) {
			scale1 = t;
		}
		if (t > scale2) {
			scale2 = t;
		}
	};

	if (dNear > 0.0f) {
		d1 = dNear - start.x;
		startInside &= SignBit(d1);
		d2 = dNear - end.x;
		// Any line that is not parallel to the plane meets it somewhere, so the only condition is
		// that the two distances differ, which also prevents a division by zero. The segment test
		// asks for opposite signs at this point.
		if (d1 != d2) {
			f = d1 / (d1 - d2);
			if (zxMath::Fabs(start.y + f * dir.y) <= dNear * leftScale) {
				if (zxMath::Fabs(start.z + f * dir.z) <= dNear * upScale) {
					hit(f);
				}
			}
		}
	}

	d1 = start.x - dFar;
	startInside &= SignBit(d1);
	d2 = end.x - dFar;
	if (d1 != d2) {
		f = d1 / (d1 - d2);
		if (zxMath::Fabs(start.y + f * dir.y) <= dFar * leftScale) {
			if (zxMath::Fabs(start.z + f * dir.z) <= dFar * upScale) {
				hit(f);
			}
		}
	}

	float fstart = dFar * start.y;
	float fend = dFar * end.y;
	float lstart = dLeft * start.x;
	float lend = dLeft * end.x;

	d1 = fstart - lstart;
	startInside &= SignBit(d1);
	d2 = fend - lend;
	if (d1 != d2) {
		f = d1 / (d1 - d2);
		x = start.x + f * dir.x;
		// The same limits as in the segment test. A line through an edge can be recorded by both
		// adjoining faces with the same scale, which does no harm because only the smallest and
		// the largest are kept.
		if (x >= dNear && x <= dFar) {
			if (zxMath::Fabs(start.z + f * dir.z) <= x * upScale) {
				hit(f);
			}
		}
	}

	d1 = -fstart - lstart;
	startInside &= SignBit(d1);
	d2 = -fend - lend;
	if (d1 != d2) {
		f = d1 / (d1 - d2);
		x = start.x + f * dir.x;
		if (x >= dNear && x <= dFar) {
			if (zxMath::Fabs(start.z + f * dir.z) <= x * upScale) {
				hit(f);
			}
		}
	}

	fstart = dFar * start.z;
	fend = dFar * end.z;
	lstart = dUp * start.x;
	lend = dUp * end.x;

	d1 = fstart - lstart;
	startInside &= SignBit(d1);
	d2 = fend - lend;
	if (d1 != d2) {
		f = d1 / (d1 - d2);
		x = start.x + f * dir.x;
		if (x >= dNear && x <= dFar) {
			if (zxMath::Fabs(start.y + f * dir.y) <= x * leftScale) {
				hit(f);
			}
		}
	}

	d1 = -fstart - lstart;
	startInside &= SignBit(d1);
	d2 = -fend - lend;
	if (d1 != d2) {
		f = d1 / (d1 - d2);
		x = start.x + f * dir.x;
		if (x >= dNear && x <= dFar) {
			if (zxMath::Fabs(start.y + f * dir.y) <= x * leftScale) {
				hit(f);
			}
		}
	}

	return startInside != 0;
}

bool zxFrustum::LineIntersection(const zxVec3 &start, const zxVec3 &end) const {
	const zxMat3 transpose = axis.Transpose();
	return LocalLineIntersection((start - origin) * transpose, (end - origin) * transpose);
}

// Combines the two answers of the local test: a start inside, or at least one crossing. Crossings
// behind the start count as well, so a caller interested only in what lies ahead has to look at
// the signs of the scales.
bool zxFrustum::RayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale1, float &scale2) const {
	const zxMat3 transpose = axis.Transpose();
	// dir is rotated but not moved by the origin, because it is a direction. Its length is
	// unchanged, so the scales hold for the caller's dir too.
	if (LocalRayIntersection((start - origin) * transpose, dir * transpose, scale1, scale2)) {
		return true;
	}
	return scale1 <= scale2;
}

//
// [SECTION] intersection
//

bool zxFrustum::LocalFrustumIntersectsFrustum(const zxVec3 points[8], const bool testFirstSide) const {
	// Tests the twelve edges of a solid in this frustum's space: four from i to i + 4 and the two
	// loops. The points must be in face order, and box corners are accepted just like frustum
	// corners.
	for (int i = 0; i < 4; i++) {
		if (LocalLineIntersection(points[i], points[i + 4])) {
			return true;
		}
	}
	// Callers pass false for a frustum whose near distance is 0. Its first four points are then
	// one and the same, and the loop would test edges without length.
	if (testFirstSide) {
		for (int i = 0; i < 4; i++) {
			if (LocalLineIntersection(points[i], points[(i + 1) & 3])) {
				return true;
			}
		}
	}
	for (int i = 0; i < 4; i++) {
		if (LocalLineIntersection(points[4 + i], points[4 + ((i + 1) & 3)])) {
			return true;
		}
	}
	return false;
}

bool zxFrustum::LocalFrustumIntersectsBounds(const zxVec3 points[8], const zxBounds &bounds) const {
	// The same twelve edges, but taken from this frustum and tested against the bounds. The points
	// have to be given in the space of the bounds and in face order.
	for (int i = 0; i < 4; i++) {
		if (bounds.LineIntersection(points[i], points[i + 4])) {
			return true;
		}
	}
	if (dNear > 0.0f) {
		for (int i = 0; i < 4; i++) {
			if (bounds.LineIntersection(points[i], points[(i + 1) & 3])) {
				return true;
			}
		}
	}
	for (int i = 0; i < 4; i++) {
		if (bounds.LineIntersection(points[4 + i], points[4 + ((i + 1) & 3)])) {
			return true;
		}
	}
	return false;
}

// Goes from cheap to expensive. The planes of the frustum and then those of the bounds may prove
// the two apart. If neither does, the edges of each are tested against the other, which also
// covers one solid lying inside the other.
bool zxFrustum::IntersectsBounds(const zxBounds &bounds) const {
	const zxVec3 center = (bounds[0] + bounds[1]) * 0.5f;
	const zxVec3 extents = bounds[1] - center;
	const zxMat3 localAxis = axis.Transpose();
	const zxVec3 localOrigin = (center - origin) * localAxis;
	if (CullLocalBox(localOrigin, extents, localAxis)) {
		return false;
	}

	zxVec3 indexPoints[8], cornerVecs[4];
	ToIndexPointsAndCornerVecs(indexPoints, cornerVecs);
	// The bounds are aligned with the world, so this frustum can be used as it stands, with its
	// corners in world space.
	if (BoundsCullLocalFrustum(bounds, *this, indexPoints, cornerVecs)) {
		return false;
	}

	SwapToFaceOrder(indexPoints);
	if (LocalFrustumIntersectsBounds(indexPoints, bounds)) {
		return true;
	}

	// The array is reused for the corners of the box, now in the frustum's local space.
	// BoxToPoints delivers them in face order, so no exchange of corners is needed this time.
	BoxToPoints(localOrigin, extents, localAxis, indexPoints);
	return LocalFrustumIntersectsFrustum(indexPoints, true);
}

bool zxFrustum::IntersectsBox(const zxBox &box) const {
	const zxMat3 transpose = axis.Transpose();
	const zxVec3 localOrigin = (box.GetCenter() - origin) * transpose;
	const zxMat3 localAxis = box.GetAxis() * transpose;
	if (CullLocalBox(localOrigin, box.GetExtents(), localAxis)) {
		return false;
	}

	// this frustum in the box's space
	const zxMat3 boxTranspose = box.GetAxis().Transpose();
	zxFrustum localFrustum = *this;
	// Both solids have to be seen from each other's space. With the frustum moved into the space
	// of the box, the box becomes plain bounds from -extents to +extents, and the tests written
	// for axis-aligned bounds apply.
	localFrustum.origin = (origin - box.GetCenter()) * boxTranspose;
	localFrustum.axis = axis * boxTranspose;
	zxVec3 indexPoints[8], cornerVecs[4];
	localFrustum.ToIndexPointsAndCornerVecs(indexPoints, cornerVecs);
	const zxBounds bounds(-box.GetExtents(), box.GetExtents());
	if (BoundsCullLocalFrustum(bounds, localFrustum, indexPoints, cornerVecs)) {
		return false;
	}

	SwapToFaceOrder(indexPoints);
	if (LocalFrustumIntersectsBounds(indexPoints, bounds)) {
		return true;
	}

	BoxToPoints(localOrigin, box.GetExtents(), localAxis, indexPoints);
	return LocalFrustumIntersectsFrustum(indexPoints, true);
}

// Each frustum is moved into the space of the other, first for the plane tests and then for the
// edge tests. Both directions are needed: an edge of one may pierce a face of the other while none
// of the other's edges touch the first.
bool zxFrustum::IntersectsFrustum(const zxFrustum &frustum) const {
	const zxMat3 transpose = axis.Transpose();
	zxFrustum localFrustum1 = frustum;
	localFrustum1.origin = (frustum.origin - origin) * transpose;
	localFrustum1.axis = frustum.axis * transpose;
	zxVec3 indexPoints1[8], cornerVecs1[4];
	localFrustum1.ToIndexPointsAndCornerVecs(indexPoints1, cornerVecs1);
	if (CullLocalFrustum(localFrustum1, indexPoints1, cornerVecs1)) {
		return false;
	}

	const zxMat3 otherTranspose = frustum.axis.Transpose();
	zxFrustum localFrustum2 = *this;
	localFrustum2.origin = (origin - frustum.origin) * otherTranspose;
	localFrustum2.axis = axis * otherTranspose;
	zxVec3 indexPoints2[8], cornerVecs2[4];
	localFrustum2.ToIndexPointsAndCornerVecs(indexPoints2, cornerVecs2);
	if (frustum.CullLocalFrustum(localFrustum2, indexPoints2, cornerVecs2)) {
		return false;
	}

	SwapToFaceOrder(indexPoints1);
	// localFrustum1 holds the other frustum, so it is that one's near distance that decides
	// whether its near edges exist.
	if (LocalFrustumIntersectsFrustum(indexPoints1, localFrustum1.dNear > 0.0f)) {
		return true;
	}
	SwapToFaceOrder(indexPoints2);
	return frustum.LocalFrustumIntersectsFrustum(indexPoints2, localFrustum2.dNear > 0.0f);
}

bool zxFrustum::IntersectsWinding(const zxWinding &winding) const {
	const int n = winding.GetNumPoints();
	zxScratch<zxVec3, SCRATCH_POINTS> localPoints(n);
	zxScratch<int, SCRATCH_POINTS> pointCull(n);
	const zxMat3 transpose = axis.Transpose();
	for (int i = 0; i < n; i++) {
		localPoints[i] = (winding[i].ToVec3() - origin) * transpose;
	}
	if (CullLocalWinding(localPoints.Ptr(), n, pointCull.Ptr())) {
		return false;
	}

	// the frustum wholly on one side of the polygon's plane
	zxWinding compact;
	// Used only for the plane and for the tests of frustum edges against the polygon. The loop
	// over the polygon's own edges keeps the original points, because localPoints and pointCull
	// are indexed by them.
	const zxWinding &polygon = WithoutRepeats(winding, compact);
	zxPlane plane;
	polygon.GetPlane(plane);
	zxVec3 indexPoints[8], cornerVecs[4];
	ToIndexPointsAndCornerVecs(indexPoints, cornerVecs);
	float min, max;
	AxisProjection(indexPoints, cornerVecs, plane.Normal(), min, max);
	if (min + plane[3] > 0.0f || max + plane[3] < 0.0f) {
		return false;
	}

	// polygon edges against the frustum
	for (int i = 0; i < n; i++) {
		const int j = (i + 1) % n;
		// A shared bit means that both ends lie beyond the same plane, so the edge cannot reach
		// the frustum. For example, codes 4 and 20 share the left bit and are skipped, but 4 and
		// 16 share nothing and are tested.
		if (!(pointCull[i] & pointCull[j])) {
			if (LocalLineIntersection(localPoints[i], localPoints[j])) {
				return true;
			}
		}
	}

	// frustum edges against the polygon
	SwapToFaceOrder(indexPoints);
	for (int i = 0; i < 4; i++) {
		if (polygon.LineIntersection(plane, indexPoints[i], indexPoints[i + 4], false)) {
			return true;
		}
	}
	// With dNear 0 the near corners are all at the apex and their loop has no edges. The edges
	// from apex to far corners are covered by the first loop.
	if (dNear > 0.0f) {
		for (int i = 0; i < 4; i++) {
			if (polygon.LineIntersection(plane, indexPoints[i], indexPoints[(i + 1) & 3], false)) {
				return true;
			}
		}
	}
	for (int i = 0; i < 4; i++) {
		if (polygon.LineIntersection(plane, indexPoints[4 + i], indexPoints[4 + ((i + 1) & 3)], false)) {
			return true;
		}
	}
	return false;
}

// Squared distance of a local point from the frustum, 0 inside: the nearest of the faces
// the point projects into, the edges and the corners.
float zxFrustum::LocalDistanceSqr(const zxVec3 &point) const {
	// Half-width and half-height of the near face. The corners are built directly in local space,
	// where the depth axis is x and the apex is zero, with the same meaning of the index bits as
	// in ToIndexPoints.
	const float wN = dLeft * dNear * invFar;
	const float hN = dUp * dNear * invFar;
	zxVec3 c[8];
	for (int i = 0; i < 8; i++) {
		const bool far = (i & 4) != 0;
		const float w = far ? dLeft : wN;
		const float h = far ? dUp : hN;
		c[i].Set(far ? dFar : dNear, (i & 2) ? w : -w, (i & 1) ? h : -h);
	}
	if (point.x >= dNear && point.x <= dFar && zxMath::Fabs(point.y) <= dLeft * point.x * invFar &&
		zxMath::Fabs(point.z) <= dUp * point.x * invFar) {
		return 0.0f;
	}

	// faces as loops of index corners
	static const int faces[6][4] = { { 0, 1, 3, 2 }, { 4, 5, 7, 6 }, { 2, 3, 7, 6 }, { 0, 1, 5, 4 }, { 1, 3, 7, 5 }, { 0, 2, 6, 4 } };
	// A point on the depth axis between near and far lies inside the solid, which makes it a
	// reference for turning the face normals outwards.
	const zxVec3 inside((dNear + dFar) * 0.5f, 0.0f, 0.0f);
	float best = zxMath::INFINITY;
	for (int f = 0; f < 6; f++) {
		const zxVec3 &a = c[faces[f][0]];
		// The cross products of the two triangles of the face are added, so one of them may be
		// degenerate. With dNear 0 the face { 2, 3, 7, 6 } has corners 2 and 3 together: the first
		// triangle gives zero and the second still supplies the direction.
		zxVec3 n = (c[faces[f][1]] - a).Cross(c[faces[f][2]] - a) + (c[faces[f][2]] - a).Cross(c[faces[f][3]] - a);
		// The near face shrinks to a point when dNear is 0. It has no normal then, and the edge
		// loop accounts for that point.
		if (n.Normalize() == 0.0f) {
			continue;
		}
		if ((inside - a) * n > 0.0f) {
			n = -n;
		}
		const float d = (point - a) * n;
		// The point is behind this face's plane, so some other face, edge or corner is the nearest
		// one.
		if (d <= 0.0f) {
			continue;
		}
		const zxVec3 q = point - n * d;
		bool in = true;
		for (int e = 0; e < 4 && in; e++) {
			const zxVec3 &p0 = c[faces[f][e]];
			const zxVec3 &p1 = c[faces[f][(e + 1) & 3]];
			const zxVec3 edgeOut = (p1 - p0).Cross(n);
			// the loop may run either way round: compare with the face's centre
			const zxVec3 mid = (c[faces[f][0]] + c[faces[f][1]] + c[faces[f][2]] + c[faces[f][3]]) * 0.25f;
			// Both factors are measured against the same edge, so their product is negative only
			// if q and the face's centre are on opposite sides of it. An edge without length gives
			// 0 and rejects nothing.
			const float s = ((q - p0) * edgeOut) * ((mid - p0) * edgeOut);
			if (s < 0.0f) {
				in = false;
			}
		}
		if (in && d * d < best) {
			best = d * d;
		}
	}
	static const int edges[12][2] = { { 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 }, { 4, 5 }, { 5, 7 }, { 7, 6 }, { 6, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
	// The edges are tried unconditionally, because a projection that lands outside a face means
	// the nearest point is on an edge or corner. Limiting t to 0..1 turns the nearest point on the
	// line into the nearest on the edge, and corners come out as t equal to 0 or 1.
	for (int e = 0; e < 12; e++) {
		const zxVec3 &p0 = c[edges[e][0]];
		const zxVec3 d = c[edges[e][1]] - p0;
		const float len = d.LengthSqr();
		// The edges of a near face with no size have len 0; t is then 0 and the distance is taken
		// to the shared corner.
		float t = len > 0.0f ? ((point - p0) * d) / len : 0.0f;
		t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
		const float dist = (point - (p0 + d * t)).LengthSqr();
		if (dist < best) {
			best = dist;
		}
	}
	return best;
}

// After the plane tests, the centre is sorted into a region along each axis: x is 1 before near
// and 2 beyond far, y and z are 1 on the negative and 2 on the positive side, and 0 means within
// the range. How many of them are non-zero tells whether to measure against a face, an edge or a
// corner.
bool zxFrustum::IntersectsSphere(const zxSphere &sphere) const {
	if (CullSphere(sphere)) {
		return false;
	}
	const zxVec3 p = (sphere.GetOrigin() - origin) * axis.Transpose();
	const float r = sphere.GetRadius();
	const float wN = dLeft * dNear * invFar;
	const float hN = dUp * dNear * invFar;

	// the half-width and half-height at the centre's depth clamped to the frustum
	float w, h;
	if (p.x <= dNear) {
		w = wN;
		h = hN;
	} else if (p.x >= dFar) {
		w = dLeft;
		h = dUp;
	} else {
		w = dLeft * p.x * invFar;
		h = dUp * p.x * invFar;
	}
	// The test uses the size at the clamped depth, so a centre in front of the near face is
	// compared with the near face's size and one beyond the far face with the far face's size.
	const int y = (zxMath::Fabs(p.y) - w <= 0.0f) ? 0 : (SignBit(p.y) ? 1 : 2);
	const int z = (zxMath::Fabs(p.z) - h <= 0.0f) ? 0 : (SignBit(p.z) ? 1 : 2);

	// near or far region: bounded by the planes through the near and far edges that follow
	// the normals of the side faces
	const float slopeY = dLeft * invFar;
	const float slopeZ = dUp * invFar;
	int x = 0;
	// With dNear 10, wN 5 and slopeY 0.5, a centre at |y| 9 belongs to the near region only below
	// x = 10 + (5 - 9) * 0.5 = 8. Between 8 and 10 it is in front of the near plane, yet a side
	// face is closer than the near edge.
	if (p.x < dNear && (y == 0 || p.x < dNear + (wN - zxMath::Fabs(p.y)) * slopeY) &&
		(z == 0 || p.x < dNear + (hN - zxMath::Fabs(p.z)) * slopeZ)) {
		x = 1;
	} else if (p.x > dFar || (y != 0 && p.x > dFar + (dLeft - zxMath::Fabs(p.y)) * slopeY) ||
			   (z != 0 && p.x > dFar + (dUp - zxMath::Fabs(p.z)) * slopeZ)) {
		x = 2;
	}

	const int nonZero = (x != 0) + (y != 0) + (z != 0);
	if (nonZero == 0) {
		return true;
	}
	if (nonZero == 1) {
		// the plane of a face is never further than the frustum itself
		if (x == 1) {
			return dNear - p.x < r;
		}
		if (x == 2) {
			return p.x - dFar < r;
		}
		if (y != 0) {
			// This is the distance to the side plane multiplied by the length of its normal, as in
			// CullSphere, so the radius is scaled by the same length. With dFar 4 and dLeft 3 that
			// length is 5.
			const float d = dFar * zxMath::Fabs(p.y) - dLeft * p.x;
			return d * d < r * r * (dFar * dFar + dLeft * dLeft);
		}
		const float d = dFar * zxMath::Fabs(p.z) - dUp * p.x;
		return d * d < r * r * (dFar * dFar + dUp * dUp);
	}

	// index bits: 4 far, 2 +left, 1 +up
	zxVec3 indexPoints[8];
	ToIndexPoints(indexPoints);
	// Converts the region numbers into index bits: 2 sets the bit and 1 leaves it clear. A 0 also
	// leaves it clear, but for that axis the edge case below supplies both values.
	const int xb = x == 2 ? 4 : 0;
	const int yb = y == 2 ? 2 : 0;
	const int zb = z == 2 ? 1 : 0;
	bool hit;
	if (nonZero == 2) {
		int a, b;
		// The axis with region 0 is the one the edge runs along, so its bit is clear in a and set
		// in b. For x 0, y 2 and z 1 the edge goes from corner 2 to corner 6, the left-down corner
		// edge.
		if (x == 0) {
			a = yb | zb;
			b = 4 | yb | zb;
		} else if (y == 0) {
			a = xb | zb;
			b = xb | 2 | zb;
		} else {
			a = xb | yb;
			b = xb | yb | 1;
		}
		hit = sphere.LineIntersection(indexPoints[a], indexPoints[b]);
	} else {
		// Outside in all three directions, so the nearest candidate is a single corner.
		hit = (indexPoints[xb | yb | zb] - sphere.GetOrigin()).LengthSqr() <= r * r;
	}
	if (hit) {
		return true;
	}
	// The regions beyond two side planes are wider than the nearest-edge regions where the
	// dihedral angle is obtuse: settle a miss with the true distance.
	return LocalDistanceSqr(p) <= r * r;
}

//
// [SECTION] construction and constraints
//

bool zxFrustum::FromProjection(const zxBox &box, const zxVec3 &projectionOrigin, const float dFar) {
	// every failure leaves an invalid frustum
	this->dNear = this->dFar = this->invFar = 0.0f;

	zxVec3 dir = box.GetCenter() - projectionOrigin;
	// A projection origin at the centre of the box gives no direction to look along.
	if (dir.Normalize() == 0.0f) {
		return false;
	}

	// the box axis least aligned with dir, weighted by extent
	const zxMat3 &boxAxis = box.GetAxis();
	const zxVec3 &extents = box.GetExtents();
	int bestAxis = 0;
	float bestValue = zxMath::Fabs(boxAxis[0] * dir);
	for (int i = 1; i < 3; i++) {
		const float value = zxMath::Fabs(boxAxis[i] * dir);
		// Compares value / extent squared by cross-multiplying, so that an extent of zero needs no
		// division. With extents 4 and 1 and values 0.5 and 0.2, the second would need 0.2 * 16 =
		// 3.2 to be below 0.5 * 1, so the long axis stays the choice.
		if (value * (extents[bestAxis] * extents[bestAxis]) < bestValue * (extents[i] * extents[i])) {
			bestAxis = i;
			bestValue = value;
		}
	}

	zxVec3 points[8];
	int minX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
	// The first pass looks at the centre of the box and only serves to find a better direction.
	// The second measures the corners along that direction. Near corners look larger than distant
	// ones, so the centre of the box is usually not the middle of its outline.
	for (int pass = 0; pass < 2; pass++) {
		axis[0] = dir;
		// Removes the part along dir from the chosen box axis, which leaves a left axis at right
		// angles to the view. Following a box axis makes the rectangular cross-section fit the
		// outline closely.
		axis[1] = boxAxis[bestAxis] - (boxAxis[bestAxis] * dir) * dir;
		axis[1].Normalize();
		axis[2].Cross(axis[0], axis[1]);

		const zxMat3 transpose = axis.Transpose();
		BoxToPoints((box.GetCenter() - projectionOrigin) * transpose, extents, boxAxis * transpose, points);

		// Each corner has to be more than one unit ahead of the projection origin. The slope
		// comparisons below multiply by these depths and keep their direction only while the
		// depths are positive.
		if (points[0].x <= 1.0f) {
			return false;
		}
		// The indices were found along the old direction after the first pass, so the search
		// starts again at corner 0.
		minX = minY = maxY = minZ = maxZ = 0;
		for (int i = 1; i < 8; i++) {
			if (points[i].x <= 1.0f) {
				return false;
			}
			if (points[i].x < points[minX].x) {
				minX = i;
			}
			// slopes compared without division
			if (points[minY].x * points[i].y < points[i].x * points[minY].y) {
				minY = i;
			} else if (points[maxY].x * points[i].y > points[i].x * points[maxY].y) {
				maxY = i;
			}
			if (points[minZ].x * points[i].z < points[i].x * points[minZ].z) {
				minZ = i;
			} else if (points[maxZ].x * points[i].z > points[i].x * points[maxZ].z) {
				maxZ = i;
			}
		}

		if (pass == 0) {
			// re-aim halfway between the extreme slopes
			const float yaw = 0.5f * (zxMath::ATan16(points[minY].y, points[minY].x) +
									  zxMath::ATan16(points[maxY].y, points[maxY].x));
			const float pitch = 0.5f * (zxMath::ATan16(points[minZ].z, points[minZ].x) +
										zxMath::ATan16(points[maxZ].z, points[maxZ].x));
			// dir still has unit length and is at right angles to the other two axes, so adding
			// tan(yaw) of the left axis turns it by exactly yaw in that plane. Both terms use the
			// old axes, which are rebuilt in the second pass.
			dir += zxMath::Tan16(yaw) * axis[1] + zxMath::Tan16(pitch) * axis[2];
			dir.Normalize();
		}
	}

	origin = projectionOrigin;
	// The nearest corner sets the near distance, which is therefore greater than 1.
	dNear = points[minX].x;
	this->dFar = dFar;
	const float ly = zxMath::Fabs(points[minY].y / points[minY].x);
	const float hy = zxMath::Fabs(points[maxY].y / points[maxY].x);
	const float lz = zxMath::Fabs(points[minZ].z / points[minZ].x);
	const float hz = zxMath::Fabs(points[maxZ].z / points[maxZ].x);
	// The frustum is symmetric, so the steeper of the two slopes is used for both sides. Slopes of
	// -0.3 and 0.2 with dFar 100 give a dLeft of 30.
	dLeft = (ly > hy ? ly : hy) * dFar;
	dUp = (lz > hz ? lz : hz) * dFar;
	invFar = 1.0f / dFar;
	return true;
}

bool zxFrustum::FromProjection(const zxBounds &bounds, const zxVec3 &projectionOrigin, const float dFar) {
	return FromProjection(zxBox(bounds), projectionOrigin, dFar);
}

bool zxFrustum::FromProjection(const zxSphere &sphere, const zxVec3 &projectionOrigin, const float dFar) {
	this->dNear = this->dFar = this->invFar = 0.0f;

	zxVec3 dir = sphere.GetOrigin() - projectionOrigin;
	const float d = dir.Normalize();
	const float r = sphere.GetRadius();
	// Requires the projection origin to be more than one unit outside the sphere. This keeps the
	// square root below real and the near distance above 1.
	if (d <= r + 1.0f) {
		return false;
	}
	origin = projectionOrigin;
	axis = dir.ToMat3();
	// s is the length of a tangent from the origin to the sphere, x the radius of the circle where
	// the tangents touch and y that circle's depth. With d 5 and r 3 they are 4, 2.4 and 3.2, so x
	// / y is 0.75 and a dFar of 100 gives a half-width of 75.
	const float s = zxMath::Sqrt(d * d - r * r);
	const float x = (r / d) * s;
	const float y = zxMath::Sqrt(s * s - x * x);
	dNear = d - r;
	this->dFar = dFar;
	dLeft = dUp = (x / y) * dFar;
	invFar = 1.0f / dFar;
	return true;
}

// The far plane to the far extent max of a volume along axis[0].
static bool ConstrainFar(zxFrustum &f, const float max, const float originDepth) {
	// max is measured from the world origin, so the apex's own coordinate along the axis is taken
	// off. The current far distance plays no part, and the plane can move outwards as well as
	// inwards.
	const float newdFar = max - originDepth;
	// The volume ends before the near plane. The frustum is still left usable, with one unit of
	// depth, and false reports the miss: with near 10 and a volume ending at depth 6, far becomes
	// 11.
	if (newdFar <= f.GetNearDistance()) {
		f.MoveFarDistance(f.GetNearDistance() + 1.0f);
		return false;
	}
	f.MoveFarDistance(newdFar);
	return true;
}

bool zxFrustum::ConstrainToBounds(const zxBounds &bounds) {
	const zxVec3 center = (bounds[0] + bounds[1]) * 0.5f;
	// The far extent of the bounds along the view direction: the centre's coordinate plus the
	// half-sizes weighted by the absolute components of the axis.
	const float max = center * axis[0] + zxMath::Fabs((bounds[1][0] - center[0]) * axis[0][0]) +
					  zxMath::Fabs((bounds[1][1] - center[1]) * axis[0][1]) +
					  zxMath::Fabs((bounds[1][2] - center[2]) * axis[0][2]);
	return ConstrainFar(*this, max, axis[0] * origin);
}

bool zxFrustum::ConstrainToBox(const zxBox &box) {
	float min, max;
	BoxAxisProjection(box, axis[0], min, max);
	return ConstrainFar(*this, max, axis[0] * origin);
}

bool zxFrustum::ConstrainToSphere(const zxSphere &sphere) {
	// The sphere reaches its radius beyond the centre in any direction, since axis[0] has unit
	// length.
	const float max = sphere.GetOrigin() * axis[0] + sphere.GetRadius();
	return ConstrainFar(*this, max, axis[0] * origin);
}

bool zxFrustum::ConstrainToFrustum(const zxFrustum &frustum) {
	float min, max;
	// The minimum is computed along with the maximum but is not needed; the near distance stays as
	// it is.
	frustum.AxisProjection(axis[0], min, max);
	return ConstrainFar(*this, max, axis[0] * origin);
}

//
// [SECTION] projection bounds
//

void zxFrustum::AddLocalLineToProjectionBoundsSetCull(const zxVec3 &start, const zxVec3 &end, int &startCull,
													  int &endCull, zxBounds &bounds) const {
	// Adds the part of a local segment that lies within the side planes to bounds in projection
	// space: x is the depth, while y and z run from -1 to 1 across the cross-section. It
	// accumulates into bounds, so the caller clears them first. The near and far planes are not
	// applied.
	const zxVec3 dir = end - start;
	const float leftScale = dLeft * invFar;
	const float upScale = dUp * invFar;
	// The codes collect 1 left, 2 right, 4 up and 8 down. The distances here are positive inside,
	// the reverse of LocalLineIntersection, so a set sign bit means outside.
	int cull1 = 0, cull2 = 0;
	float d1, d2, f, x, p;

	float fstart = dFar * start.y;
	float fend = dFar * end.y;
	float lstart = dLeft * start.x;
	float lend = dLeft * end.x;

	// left
	d1 = lstart - fstart;
	d2 = lend - fend;
	cull1 |= SignBit(d1);
	cull2 |= SignBit(d2);
	if (Crosses(d1, d2)) {
		f = d1 / (d1 - d2);
		x = start.x + f * dir.x;
		// Discards crossings with the mirror image of the planes behind the apex and also keeps x
		// out of the divisor below when it is zero.
		if (x > 0.0f) {
			p = start.z + f * dir.z;
			if (zxMath::Fabs(p) <= x * upScale) {
				// A crossing with the left plane has y equal to 1 by definition, so only z is
				// computed. With dFar 100, dUp 50, x 20 and p 5 it is 5 * 100 / (50 * 20) = 0.5.
				bounds.AddPoint(zxVec3(x, 1.0f, p * dFar / (dUp * x)));
			}
		}
	}

	// right
	d1 = fstart + lstart;
	d2 = fend + lend;
	cull1 |= SignBit(d1) << 1;
	cull2 |= SignBit(d2) << 1;
	if (Crosses(d1, d2)) {
		f = d1 / (d1 - d2);
		x = start.x + f * dir.x;
		if (x > 0.0f) {
			p = start.z + f * dir.z;
			if (zxMath::Fabs(p) <= x * upScale) {
				bounds.AddPoint(zxVec3(x, -1.0f, p * dFar / (dUp * x)));
			}
		}
	}

	fstart = dFar * start.z;
	fend = dFar * end.z;
	lstart = dUp * start.x;
	lend = dUp * end.x;

	// up
	d1 = lstart - fstart;
	d2 = lend - fend;
	cull1 |= SignBit(d1) << 2;
	cull2 |= SignBit(d2) << 2;
	if (Crosses(d1, d2)) {
		f = d1 / (d1 - d2);
		x = start.x + f * dir.x;
		if (x > 0.0f) {
			p = start.y + f * dir.y;
			if (zxMath::Fabs(p) <= x * leftScale) {
				bounds.AddPoint(zxVec3(x, p * dFar / (dLeft * x), 1.0f));
			}
		}
	}

	// down
	d1 = fstart + lstart;
	d2 = fend + lend;
	cull1 |= SignBit(d1) << 3;
	cull2 |= SignBit(d2) << 3;
	if (Crosses(d1, d2)) {
		f = d1 / (d1 - d2);
		x = start.x + f * dir.x;
		if (x > 0.0f) {
			p = start.y + f * dir.y;
			if (zxMath::Fabs(p) <= x * leftScale) {
				bounds.AddPoint(zxVec3(x, p * dFar / (dLeft * x), -1.0f));
			}
		}
	}

	// An end inside the four side planes is itself an extreme candidate. The apex passes the side
	// test with depth 0, so the depth has to be checked before dividing by it.
	if (!cull1 && start.x > 0.0f) {
		bounds.AddPoint(zxVec3(start.x, start.y * dFar / (dLeft * start.x), start.z * dFar / (dUp * start.x)));
	}
	if (!cull2 && end.x > 0.0f) {
		bounds.AddPoint(zxVec3(end.x, end.y * dFar / (dLeft * end.x), end.z * dFar / (dUp * end.x)));
	}

	// the nearest depth reaches the nearer end point even beyond a side plane, never below 0
	if (start.x < bounds[0].x) {
		bounds[0].x = start.x < 0.0f ? 0.0f : start.x;
	}
	if (end.x < bounds[0].x) {
		bounds[0].x = end.x < 0.0f ? 0.0f : end.x;
	}

	startCull = cull1;
	endCull = cull2;
}

// The shorter form for edges whose end points already went through
// AddLocalLineToProjectionBoundsSetCull. It adds only the crossings with the side planes; the ends
// themselves are not added again, so the other method has to run on them first.
void zxFrustum::AddLocalLineToProjectionBoundsUseCull(const zxVec3 &start, const zxVec3 &end, int startCull,
													  int endCull, zxBounds &bounds) const {
	// Keeps the planes that have one end on each side. Equal codes mean that no side plane
	// separates the ends and there is nothing to add; codes 1 and 5 leave only the up plane to be
	// tested.
	const int clip = startCull ^ endCull;
	if (!clip) {
		return;
	}
	const zxVec3 dir = end - start;
	const float leftScale = dLeft * invFar;
	const float upScale = dUp * invFar;
	float d1, d2, f, x, p;

	if (clip & (1 | 2)) {
		const float fstart = dFar * start.y;
		const float fend = dFar * end.y;
		const float lstart = dLeft * start.x;
		const float lend = dLeft * end.x;

		if (clip & 1) {
			d1 = lstart - fstart;
			d2 = lend - fend;
			// Differing bits are not enough: a start exactly on the plane has d1 equal to 0, which
			// Crosses rejects.
			if (Crosses(d1, d2)) {
				f = d1 / (d1 - d2);
				x = start.x + f * dir.x;
				if (x > 0.0f) {
					p = start.z + f * dir.z;
					if (zxMath::Fabs(p) <= x * upScale) {
						bounds.AddPoint(zxVec3(x, 1.0f, p * dFar / (dUp * x)));
					}
				}
			}
		}
		if (clip & 2) {
			d1 = fstart + lstart;
			d2 = fend + lend;
			if (Crosses(d1, d2)) {
				f = d1 / (d1 - d2);
				x = start.x + f * dir.x;
				if (x > 0.0f) {
					p = start.z + f * dir.z;
					if (zxMath::Fabs(p) <= x * upScale) {
						bounds.AddPoint(zxVec3(x, -1.0f, p * dFar / (dUp * x)));
					}
				}
			}
		}
	}

	if (clip & (4 | 8)) {
		const float fstart = dFar * start.z;
		const float fend = dFar * end.z;
		const float lstart = dUp * start.x;
		const float lend = dUp * end.x;

		if (clip & 4) {
			d1 = lstart - fstart;
			d2 = lend - fend;
			if (Crosses(d1, d2)) {
				f = d1 / (d1 - d2);
				x = start.x + f * dir.x;
				if (x > 0.0f) {
					p = start.y + f * dir.y;
					if (zxMath::Fabs(p) <= x * leftScale) {
						bounds.AddPoint(zxVec3(x, p * dFar / (dLeft * x), 1.0f));
					}
				}
			}
		}
		if (clip & 8) {
			d1 = fstart + lstart;
			d2 = fend + lend;
			if (Crosses(d1, d2)) {
				f = d1 / (d1 - d2);
				x = start.x + f * dir.x;
				if (x > 0.0f) {
					p = start.y + f * dir.y;
					if (zxMath::Fabs(p) <= x * leftScale) {
						bounds.AddPoint(zxVec3(x, p * dFar / (dLeft * x), -1.0f));
					}
				}
			}
		}
	}
}

bool zxFrustum::BoundsRayIntersection(const zxBounds &bounds, const zxVec3 &start, const zxVec3 &dir,
									  float &scale1, float &scale2) const {
	// The same contract as LocalRayIntersection, for bounds instead of a frustum: the scales cover
	// the infinite line, scale1 > scale2 means a miss, and the return value tells whether start is
	// inside. The ray must be in the space of the bounds.
	const zxVec3 end = start + dir;
	scale1 = zxMath::INFINITY;
	scale2 = -zxMath::INFINITY;
	int startInside = 1;
	for (int i = 0; i < 2; i++) {
		for (int k = 0; k < 3; k++) {
			const float d1 = start[k] - bounds[i][k];
			const float d2 = end[k] - bounds[i][k];
			// at or above the minimum, below the maximum
			startInside &= SignBit(d1) ^ (i == 0 ? 1 : 0);
			if (d1 != d2) {
				const float f = d1 / (d1 - d2);
				// The two axes other than k, for example 2 and 0 when k is 1. The point where the
				// line meets the plane has to lie within the bounds on both of them.
				const int a1 = (k + 1) % 3;
				const int a2 = (k + 2) % 3;
				const float p1 = start[a1] + f * dir[a1];
				const float p2 = start[a2] + f * dir[a2];
				if (p1 >= bounds[0][a1] && p1 <= bounds[1][a1] && p2 >= bounds[0][a2] && p2 <= bounds[1][a2]) {
					if (f < scale1) {
						scale1 = f;
					}
					if (f > scale2) {
						scale2 = f;
					}
				}
			}
		}
	}
	return startInside != 0;
}

// Builds the bounds in steps: the four edges between opposite faces, which also classify the
// corners; then the remaining eight edges; then the corner edges of this frustum. The near and far
// planes are not applied, so a box outside that range can still give a result.
bool zxFrustum::ProjectionBounds(const zxBox &box, zxBounds &projectionBounds) const {
	const zxVec3 &center = box.GetCenter();
	const zxVec3 &extents = box.GetExtents();
	const zxMat3 boxTranspose = box.GetAxis().Transpose();

	// a box around the apex covers the whole cross-section
	const zxVec3 apex = (origin - center) * boxTranspose;
	if (zxMath::Fabs(apex.x) <= extents.x && zxMath::Fabs(apex.y) <= extents.y &&
		zxMath::Fabs(apex.z) <= extents.z) {
		// The apex's coordinate along the view axis; subtracting it turns world coordinates into
		// depths. As the box surrounds the apex, its minimum depth is zero or negative here.
		const float base = origin * axis[0];
		float boxMin, boxMax;
		BoxAxisProjection(box, axis[0], boxMin, boxMax);
		projectionBounds[0].Set(boxMin - base, -1.0f, -1.0f);
		projectionBounds[1].Set(boxMax - base, 1.0f, 1.0f);
		return true;
	}

	projectionBounds.Clear();
	const zxMat3 transpose = axis.Transpose();
	zxVec3 points[8];
	BoxToPoints((center - origin) * transpose, extents, box.GetAxis() * transpose, points);

	int pointCull[8];
	int culled = -1;
	int outside = 0;
	// These four edges touch each of the eight corners exactly once, so all of the codes are
	// filled in before the other edges need them.
	for (int i = 0; i < 4; i++) {
		AddLocalLineToProjectionBoundsSetCull(points[i], points[4 + i], pointCull[i], pointCull[4 + i],
											  projectionBounds);
		culled &= pointCull[i] & pointCull[4 + i];
		outside |= pointCull[i] | pointCull[4 + i];
	}
	// A remaining bit means that the eight corners all lie beyond one side plane, so nothing of
	// the box is visible.
	if (culled) {
		return false;
	}
	// With the corners all inside the side planes, the first loop has already added them, and no
	// edge can reach further than its ends.
	if (!outside) {
		return true;
	}
	for (int i = 0; i < 4; i++) {
		const int j = (i + 1) & 3;
		AddLocalLineToProjectionBoundsUseCull(points[i], points[j], pointCull[i], pointCull[j], projectionBounds);
	}
	for (int i = 0; i < 4; i++) {
		const int j = (i + 1) & 3;
		AddLocalLineToProjectionBoundsUseCull(points[4 + i], points[4 + j], pointCull[4 + i], pointCull[4 + j],
											  projectionBounds);
	}

	// a corner edge of this frustum may pass through the box
	if (MoreThanOneBit(outside)) {
		// Moves the apex and the scaled axes into the space of the box. The rows are scaled after
		// the rotation, which leaves them ending on the far corners.
		const zxVec3 localOrigin = (origin - center) * boxTranspose;
		zxMat3 localScaled = axis * boxTranspose;
		localScaled[0] *= dFar;
		localScaled[1] *= dLeft;
		localScaled[2] *= dUp;
		const zxBounds bounds(-extents, extents);
		for (const zxCornerEdge &e : cornerEdges) {
			if ((outside & e.bits) != e.bits) {
				continue;
			}
			float scale1, scale2;
			// The return value can be ignored, because an apex inside the box was dealt with at
			// the top. The scales alone decide.
			BoundsRayIntersection(bounds, localOrigin, CornerEdgeDir(localScaled, e), scale1, scale2);
			if (scale1 <= scale2 && scale1 >= 0.0f) {
				// Both the entry and the exit are added, since they have the same place in the
				// cross-section but different depths. An entry scale of 0.25 with dFar 100 is a
				// depth of 25.
				projectionBounds.AddPoint(zxVec3(scale1 * dFar, e.left, e.up));
				projectionBounds.AddPoint(zxVec3(scale2 * dFar, e.left, e.up));
			}
		}
	}
	return true;
}

bool zxFrustum::ProjectionBounds(const zxBounds &bounds, zxBounds &projectionBounds) const {
	return ProjectionBounds(zxBox(bounds), projectionBounds);
}

bool zxFrustum::ProjectionBounds(const zxSphere &sphere, zxBounds &projectionBounds) const {
	projectionBounds.Clear();
	const zxVec3 center = (sphere.GetOrigin() - origin) * axis.Transpose();
	const float r = sphere.GetRadius();
	const float rs = r * r;
	const float sFar = dFar * dFar;
	// Only the side planes are tested, as in CullSphere but without near and far, so the result
	// does not depend on the depth range.
	float d = dFar * zxMath::Fabs(center.y) - dLeft * center.x;
	if (d > 0.0f && d * d > rs * (sFar + dLeft * dLeft)) {
		return false;
	}
	d = dFar * zxMath::Fabs(center.z) - dUp * center.x;
	if (d > 0.0f && d * d > rs * (sFar + dUp * dUp)) {
		return false;
	}
	// a visible sphere is given the whole frustum
	projectionBounds[0].Set(0.0f, -1.0f, -1.0f);
	projectionBounds[1].Set(dFar, 1.0f, 1.0f);
	return true;
}

bool zxFrustum::ProjectionBounds(const zxFrustum &frustum, zxBounds &projectionBounds) const {
	// this apex inside the other frustum sees all of the cross-section
	if (!frustum.CullPoint(origin)) {
		// Converts the other frustum's extent along this view axis into depths from this apex.
		const float base = origin * axis[0];
		float min, max;
		frustum.AxisProjection(axis[0], min, max);
		projectionBounds[0].Set(min - base, -1.0f, -1.0f);
		projectionBounds[1].Set(max - base, 1.0f, 1.0f);
		return true;
	}

	projectionBounds.Clear();
	const zxMat3 transpose = axis.Transpose();
	zxFrustum localFrustum = frustum;
	localFrustum.origin = (frustum.origin - origin) * transpose;
	localFrustum.axis = frustum.axis * transpose;
	zxVec3 points[8];
	// The loop order of ToPoints is needed here: i and i + 4 form a corner edge, and i and (i + 1)
	// & 3 an edge of the near or far face.
	localFrustum.ToPoints(points);

	int pointCull[8];
	int culled = -1;
	int outside = 0;
	for (int i = 0; i < 4; i++) {
		AddLocalLineToProjectionBoundsSetCull(points[i], points[4 + i], pointCull[i], pointCull[4 + i],
											  projectionBounds);
		culled &= pointCull[i] & pointCull[4 + i];
		outside |= pointCull[i] | pointCull[4 + i];
	}
	if (culled) {
		return false;
	}
	if (!outside) {
		return true;
	}
	// A near distance of 0 puts the near corners into one point, and there are no near edges to
	// add.
	if (localFrustum.dNear > 0.0f) {
		for (int i = 0; i < 4; i++) {
			const int j = (i + 1) & 3;
			AddLocalLineToProjectionBoundsUseCull(points[i], points[j], pointCull[i], pointCull[j], projectionBounds);
		}
	}
	for (int i = 0; i < 4; i++) {
		const int j = (i + 1) & 3;
		AddLocalLineToProjectionBoundsUseCull(points[4 + i], points[4 + j], pointCull[4 + i], pointCull[4 + j],
											  projectionBounds);
	}

	if (MoreThanOneBit(outside)) {
		const zxMat3 otherTranspose = frustum.axis.Transpose();
		// The corner edges of this frustum are traced in the other frustum's space, where
		// LocalRayIntersection can find the stretch inside it.
		const zxVec3 localOrigin = (origin - frustum.origin) * otherTranspose;
		zxMat3 localScaled = axis * otherTranspose;
		localScaled[0] *= dFar;
		localScaled[1] *= dLeft;
		localScaled[2] *= dUp;
		for (const zxCornerEdge &e : cornerEdges) {
			if ((outside & e.bits) != e.bits) {
				continue;
			}
			float scale1, scale2;
			frustum.LocalRayIntersection(localOrigin, CornerEdgeDir(localScaled, e), scale1, scale2);
			if (scale1 <= scale2 && scale1 >= 0.0f) {
				projectionBounds.AddPoint(zxVec3(scale1 * dFar, e.left, e.up));
				projectionBounds.AddPoint(zxVec3(scale2 * dFar, e.left, e.up));
			}
		}
	}
	return true;
}

bool zxFrustum::ProjectionBounds(const zxWinding &winding, zxBounds &projectionBounds) const {
	projectionBounds.Clear();
	const int n = winding.GetNumPoints();
	zxScratch<zxVec3, SCRATCH_POINTS> localPoints(n);
	zxScratch<int, SCRATCH_POINTS> pointCull(n);
	const zxMat3 transpose = axis.Transpose();
	for (int i = 0; i < n; i++) {
		localPoints[i] = (winding[i].ToVec3() - origin) * transpose;
	}

	// every second edge gives every point its side code
	int culled = -1;
	int outside = 0;
	// With five points this pass takes the edges 0-1, 2-3 and 4-0, and the later pass takes 1-2
	// and 3-4. For an odd count point 0 is classified twice, with the same result. Without points
	// the loop does not run, culled stays -1 and the method returns false.
	for (int i = 0; i < n; i += 2) {
		const int p1 = i;
		const int p2 = (i + 1) % n;
		AddLocalLineToProjectionBoundsSetCull(localPoints[p1], localPoints[p2], pointCull[p1], pointCull[p2],
											  projectionBounds);
		culled &= pointCull[p1] & pointCull[p2];
		outside |= pointCull[p1] | pointCull[p2];
	}
	if (culled) {
		return false;
	}
	if (!outside) {
		return true;
	}
	// The edges left over from the first pass; the ends already have their codes, so the cheaper
	// method is enough.
	for (int i = 1; i < n; i += 2) {
		const int p1 = i;
		const int p2 = (i + 1) % n;
		AddLocalLineToProjectionBoundsUseCull(localPoints[p1], localPoints[p2], pointCull[p1], pointCull[p2],
											  projectionBounds);
	}

	if (MoreThanOneBit(outside)) {
		zxWinding compact;
		// The plane and the ray test work on the polygon without its repeated points, while the
		// edge loops above use the original ones.
		const zxWinding *polygon = &WithoutRepeats(winding, compact);
		zxPlane plane;
		polygon->GetPlane(plane);
		zxMat3 scaled;
		scaled[0] = axis[0] * dFar;
		scaled[1] = axis[1] * dLeft;
		scaled[2] = axis[2] * dUp;
		for (const zxCornerEdge &e : cornerEdges) {
			if ((outside & e.bits) != e.bits) {
				continue;
			}
			float scale;
			// the test is for the whole line: a hit behind the apex is not seen
			if (polygon->RayIntersection(plane, origin, CornerEdgeDir(scaled, e), scale, false) && scale > 0.0f) {
				// A flat polygon is met at one place only, so there is a single depth to add,
				// unlike the entry and exit of a solid.
				projectionBounds.AddPoint(zxVec3(scale * dFar, e.left, e.up));
			}
		}
	}
	return true;
}

void zxFrustum::ToClippedPoints(const float fractions[4], zxVec3 points[8]) const {
	// far corners pulled in along the corner edges from the apex
	ToPoints(points);
	for (int i = 0; i < 4; i++) {
		// A fraction of 0.25 with dFar 100 puts the corner at depth 25, and 1 leaves it on the far
		// plane. The fractions follow the corner order of ToPoints, and the near corners stay
		// unchanged.
		points[4 + i] = origin + fractions[i] * (points[4 + i] - origin);
	}
}

// Finds how far along each corner edge the box ends, as a fraction of the far distance, and
// through which box face. The apex is expected to lie inside the box.
void zxFrustum::ClipFrustumToBox(const zxBox &box, float clipFractions[4], int clipPlanes[4]) const {
	const zxMat3 boxTranspose = box.GetAxis().Transpose();
	const zxVec3 localOrigin = (origin - box.GetCenter()) * boxTranspose;
	const zxVec3 &extents = box.GetExtents();
	const zxBounds bounds(-extents, extents);
	// With dNear 10 and dFar 100 this is 0.11, the smallest fraction handed out.
	const float minf = (dNear + 1.0f) * invFar;

	zxMat3 scaled;
	scaled[0] = axis[0] * dFar;
	scaled[1] = axis[1] * dLeft;
	scaled[2] = axis[2] * dUp;
	zxVec3 cornerVecs[4];
	// Listed in the order of ToPoints, not in index order, because ToClippedPoints applies the
	// fractions to the corners by position.
	cornerVecs[0] = scaled[0] + scaled[1] + scaled[2];
	cornerVecs[1] = scaled[0] - scaled[1] + scaled[2];
	cornerVecs[2] = scaled[0] - scaled[1] - scaled[2];
	cornerVecs[3] = scaled[0] + scaled[1] - scaled[2];

	for (int i = 0; i < 4; i++) {
		const zxVec3 v = cornerVecs[i] * boxTranspose;
		float fraction = zxMath::INFINITY;
		int plane = 0;
		// the face each corner edge leaves through first, seen from an apex inside the box
		for (int k = 0; k < 3; k++) {
			if (v[k] == 0.0f) {
				continue;
			}
			// An edge running towards +k can only leave through the maximum face, side 1, and one
			// running towards -k through the minimum face, side 0.
			const int side = SignBit(v[k]) ^ 1;
			const float f = (bounds[side][k] - localOrigin[k]) / v[k];
			if (k == 0 || f < fraction) {
				fraction = f;
				// Face bits as in boxVertPlanes: leaving through the maximum y face has k 1 and
				// side 1, which gives 1 << 3 = 8.
				plane = 1 << (2 * k + side);
			}
		}
		// the edge reaches at least one unit beyond the near plane
		clipFractions[i] = fraction < minf ? minf : fraction;
		// The face is recorded even if the fraction was raised to the minimum. A fraction above 1
		// is passed on as it is and means that the edge leaves the box beyond the far plane.
		clipPlanes[i] = plane;
	}
}

// Clips the edge between two corners to the four side planes. The test uses localPoints, in this
// frustum's space, but the result is interpolated between the same corners in points, which may be
// in another space. startClip and endClip name the plane that cut each end, from 0 to 3, or are -1
// for an uncut end.
bool zxFrustum::ClipLine(const zxVec3 localPoints[8], const zxVec3 points[8], int startIndex, int endIndex,
						 zxVec3 &start, zxVec3 &end, int &startClip, int &endClip) const {
	const float leftScale = dLeft * invFar;
	const float upScale = dUp * invFar;
	const zxVec3 &s = localPoints[startIndex];
	const zxVec3 &e = localPoints[endIndex];
	const zxVec3 dir = e - s;
	float scale1 = zxMath::INFINITY;
	float scale2 = -zxMath::INFINITY;
	int startOutside = 0, endOutside = 0;
	startClip = endClip = -1;

	// left, right, up, down; the coordinate checked on each plane and its slope
	const float d1s[4] = { dLeft * s.x - dFar * s.y, dFar * s.y + dLeft * s.x, dUp * s.x - dFar * s.z,
						   dFar * s.z + dUp * s.x };
	const float d2s[4] = { dLeft * e.x - dFar * e.y, dFar * e.y + dLeft * e.x, dUp * e.x - dFar * e.z,
						   dFar * e.z + dUp * e.x };
	for (int plane = 0; plane < 4; plane++) {
		const float d1 = d1s[plane];
		const float d2 = d2s[plane];
		startOutside |= SignBit(d1);
		endOutside |= SignBit(d2);
		if (!Crosses(d1, d2)) {
			continue;
		}
		const float f = d1 / (d1 - d2);
		const float x = s.x + f * dir.x;
		// A crossing behind the apex belongs to the mirrored pyramid and is ignored.
		if (x < 0.0f) {
			continue;
		}
		// A crossing with the left or right plane has to be within the height at that depth, and
		// one with the up or down plane within the width.
		const int k = plane < 2 ? 2 : 1;
		const float p = s[k] + f * dir[k];
		if (zxMath::Fabs(p) > x * (plane < 2 ? upScale : leftScale)) {
			continue;
		}
		if (f < scale1) {
			scale1 = f;
			startClip = plane;
		}
		if (f > scale2) {
			scale2 = f;
			endClip = plane;
		}
	}

	if (!startOutside && !endOutside) {
		start = points[startIndex];
		end = points[endIndex];
		startClip = endClip = -1;
		return true;
	}
	// An end is outside and no crossing lies on the pyramid, so the edge misses it completely. The
	// starting values of the scales are still in place in that case.
	if (scale2 < scale1) {
		return false;
	}
	const zxVec3 delta = points[endIndex] - points[startIndex];
	// An outside start moves to the first crossing. An inside start stays where it is, and its
	// clip plane is reset, because the loop may have recorded the plane through which the edge
	// leaves.
	if (startOutside) {
		start = points[startIndex] + scale1 * delta;
	} else {
		start = points[startIndex];
		startClip = -1;
	}
	if (endOutside) {
		end = points[startIndex] + scale2 * delta;
	} else {
		end = points[endIndex];
		endClip = -1;
	}
	return true;
}

namespace {

// For each box corner, the faces (1 -x, 2 +x, 4 -y, 8 +y, 16 -z, 32 +z) that meet there.
const int boxVertPlanes[8] = { 1 | 4 | 16, 2 | 4 | 16, 2 | 8 | 16, 1 | 8 | 16,
							   1 | 4 | 32, 2 | 4 | 32, 2 | 8 | 32, 1 | 8 | 32 };

// For a crossing of side plane 0 left, 1 right, 2 up or 3 down, the two clipped far corners
// on that plane.
const int capPointIndex[4][2] = { { 0, 3 }, { 1, 2 }, { 0, 1 }, { 2, 3 } };

} // namespace

bool zxFrustum::AddLocalCapsToProjectionBounds(const zxVec3 endPoints[4], const int endPointCull[4],
											   const zxVec3 &point, int pointCull, int pointClip,
											   zxBounds &projectionBounds) const {
	// An end that was not cut by a side plane is an ordinary box corner and has no cap lines.
	if (pointClip < 0) {
		return false;
	}
	// For example, a crossing on the right plane, number 1, is joined to the clipped far corners 1
	// and 2, the two on the right in the order of ToPoints. The codes of these corners and of the
	// point must already be known.
	const int *p = capPointIndex[pointClip];
	AddLocalLineToProjectionBoundsUseCull(endPoints[p[0]], point, endPointCull[p[0]], pointCull, projectionBounds);
	AddLocalLineToProjectionBoundsUseCull(endPoints[p[1]], point, endPointCull[p[1]], pointCull, projectionBounds);
	return true;
}

// Collects the bounds by following edges: the clipped corner edges of the other frustum, its near
// and far loops, the box edges that cut it with their cap lines, and finally this frustum's own
// corner edges.
bool zxFrustum::ClippedProjectionBoundsFromEdges(const zxFrustum &frustum, const zxBox &clipBox,
												 zxBounds &projectionBounds) const {
	// this apex inside the other frustum: the same answer as the face method
	if (!frustum.CullPoint(origin)) {
		return ClippedProjectionBounds(frustum, clipBox, projectionBounds);
	}

	projectionBounds.Clear();

	float clipFractions[4];
	int clipPlanes[4];
	frustum.ClipFrustumToBox(clipBox, clipFractions, clipPlanes);
	// The box faces through which at least one corner edge leaves. Box corners that touch none of
	// them are left out further down.
	const int usedClipPlanes = clipPlanes[0] | clipPlanes[1] | clipPlanes[2] | clipPlanes[3];

	const zxMat3 transpose = axis.Transpose();
	zxFrustum localFrustum = frustum;
	localFrustum.origin = (frustum.origin - origin) * transpose;
	localFrustum.axis = frustum.axis * transpose;
	zxVec3 clipPoints[8];
	localFrustum.ToClippedPoints(clipFractions, clipPoints);

	int clipPointCull[8];
	for (int i = 0; i < 4; i++) {
		// Fills in the eight codes, so it has to come before the combined codes and the loops
		// below.
		AddLocalLineToProjectionBoundsSetCull(clipPoints[i], clipPoints[4 + i], clipPointCull[i],
											  clipPointCull[4 + i], projectionBounds);
	}
	int outside = 0;
	for (int i = 0; i < 8; i++) {
		outside |= clipPointCull[i];
	}
	// A bit left in one of these means that all four corners of that end lie beyond the same side
	// plane, so its loop cannot add anything.
	const int nearCull = clipPointCull[0] & clipPointCull[1] & clipPointCull[2] & clipPointCull[3];
	const int farCull = clipPointCull[4] & clipPointCull[5] & clipPointCull[6] & clipPointCull[7];

	if (outside) {
		if (!nearCull && localFrustum.dNear > 0.0f) {
			for (int i = 0; i < 4; i++) {
				const int j = (i + 1) & 3;
				AddLocalLineToProjectionBoundsUseCull(clipPoints[i], clipPoints[j], clipPointCull[i],
													  clipPointCull[j], projectionBounds);
			}
		}
		if (!farCull) {
			for (int i = 0; i < 4; i++) {
				const int j = (i + 1) & 3;
				AddLocalLineToProjectionBoundsUseCull(clipPoints[4 + i], clipPoints[4 + j], clipPointCull[4 + i],
													  clipPointCull[4 + j], projectionBounds);
			}
		}
	}

	// Where the box faces cut the frustum: the box edges clipped to the frustum's side planes,
	// and the lines in each side plane from the clipped far corners to the clipped edge ends.
	// When all far corners lie beyond one side plane that the near corners do not all lie beyond,
	// every such point lies beyond it too; when every corner edge leaves through one face, the
	// cap is that face and the clipped far corners bound it.
	if (!(farCull && !(nearCull & farCull)) &&
		!(clipPlanes[0] == clipPlanes[1] && clipPlanes[1] == clipPlanes[2] && clipPlanes[2] == clipPlanes[3])) {
		const zxMat3 &boxAxis = clipBox.GetAxis();
		const zxMat3 frustumTranspose = frustum.axis.Transpose();
		zxVec3 localPoints1[8];
		// The box is needed twice: in the other frustum's space for cutting its edges, and further
		// down in this frustum's space for projecting the pieces. The same corner has the same
		// index in both arrays.
		BoxToPoints((clipBox.GetCenter() - frustum.origin) * frustumTranspose, clipBox.GetExtents(),
					boxAxis * frustumTranspose, localPoints1);
		const float leftScale = frustum.dLeft * frustum.invFar;
		const float upScale = frustum.dUp * frustum.invFar;
		int boxPointCull[8];
		for (int i = 0; i < 8; i++) {
			const zxVec3 &p = localPoints1[i];
			// Corners away from the used faces or not ahead of the other apex get the four side
			// bits together. An edge to another such corner, or to one beyond a side plane, is
			// then skipped, while an edge to a corner inside is still examined.
			if (!(boxVertPlanes[i] & usedClipPlanes) || p.x <= 0.0f) {
				boxPointCull[i] = 15;
				continue;
			}
			int cull = 0;
			if (zxMath::Fabs(p.y) > p.x * leftScale) {
				cull |= 1 << SignBit(p.y);
			}
			if (zxMath::Fabs(p.z) > p.x * upScale) {
				cull |= 4 << SignBit(p.z);
			}
			boxPointCull[i] = cull;
		}

		zxVec3 localPoints2[8];
		BoxToPoints((clipBox.GetCenter() - origin) * transpose, clipBox.GetExtents(), boxAxis * transpose,
					localPoints2);

		// Numbers the twelve box edges: 0 to 3 join the two faces, 4 to 7 go round the first face
		// and 8 to 11 round the second.
		for (int e = 0; e < 12; e++) {
			const int i = e & 3;
			int p1, p2;
			if (e < 4) {
				p1 = i;
				p2 = i + 4;
			} else if (e < 8) {
				p1 = i;
				p2 = (i + 1) & 3;
			} else {
				p1 = 4 + i;
				p2 = 4 + ((i + 1) & 3);
			}
			if (boxPointCull[p1] & boxPointCull[p2]) {
				continue;
			}
			zxVec3 start, end;
			int startClip, endClip;
			if (!frustum.ClipLine(localPoints1, localPoints2, p1, p2, start, end, startClip, endClip)) {
				continue;
			}
			int pointCull[2];
			// The cut edge is projected like any other and gets fresh codes for its new ends,
			// which the cap lines need straight afterwards.
			AddLocalLineToProjectionBoundsSetCull(start, end, pointCull[0], pointCull[1], projectionBounds);
			AddLocalCapsToProjectionBounds(clipPoints + 4, clipPointCull + 4, start, pointCull[0], startClip,
										   projectionBounds);
			AddLocalCapsToProjectionBounds(clipPoints + 4, clipPointCull + 4, end, pointCull[1], endClip,
										   projectionBounds);
			// The ends of the cut edges can lie beyond side planes that the clipped corners did
			// not reach, so they count towards the search for corner edges below.
			outside |= pointCull[0] | pointCull[1];
		}
	}

	// a corner edge of this frustum through the clipped volume
	if (MoreThanOneBit(outside)) {
		const zxMat3 frustumTranspose = frustum.axis.Transpose();
		// The same ray is expressed twice, in the space of the other frustum and in that of the
		// box. Both versions are scaled by the same distances, so the scales of the two results
		// can be compared directly.
		const zxVec3 localOrigin1 = (origin - frustum.origin) * frustumTranspose;
		zxMat3 localScaled1 = axis * frustumTranspose;
		localScaled1[0] *= dFar;
		localScaled1[1] *= dLeft;
		localScaled1[2] *= dUp;
		const zxMat3 boxTranspose = clipBox.GetAxis().Transpose();
		const zxVec3 localOrigin2 = (origin - clipBox.GetCenter()) * boxTranspose;
		zxMat3 localScaled2 = axis * boxTranspose;
		localScaled2[0] *= dFar;
		localScaled2[1] *= dLeft;
		localScaled2[2] *= dUp;
		const zxBounds clipBounds(-clipBox.GetExtents(), clipBox.GetExtents());
		for (const zxCornerEdge &e : cornerEdges) {
			if ((outside & e.bits) != e.bits) {
				continue;
			}
			float s1, s2;
			frustum.LocalRayIntersection(localOrigin1, CornerEdgeDir(localScaled1, e), s1, s2);
			if (s1 < 0.0f || s1 > s2) {
				continue;
			}
			float t1, t2;
			BoundsRayIntersection(clipBounds, localOrigin2, CornerEdgeDir(localScaled2, e), t1, t2);
			// The ray has to be in both solids at once, so the two intervals must overlap: 0.2 to
			// 0.6 and 0.5 to 0.9 do, 0.2 to 0.4 and 0.5 to 0.9 do not. The depths added are those
			// of the frustum's interval; the box's interval only decides whether they are added.
			if (t1 <= t2 && t2 > s1 && t1 < s2) {
				projectionBounds.AddPoint(zxVec3(s1 * dFar, e.left, e.up));
				projectionBounds.AddPoint(zxVec3(s2 * dFar, e.left, e.up));
			}
		}
	}
	return true;
}

bool zxFrustum::ClippedProjectionBounds(const zxFrustum &frustum, const zxBox &clipBox,
										zxBounds &projectionBounds) const {
	// this apex inside the other frustum
	if (!frustum.CullPoint(origin)) {
		const float base = origin * axis[0];
		float clipBoxMin, clipBoxMax, frustumMin, frustumMax;
		BoxAxisProjection(clipBox, axis[0], clipBoxMin, clipBoxMax);
		frustum.AxisProjection(axis[0], frustumMin, frustumMax);
		// The depth range is the overlap of the two volumes: the later of the two starts and the
		// earlier of the two ends.
		projectionBounds[0].Set((clipBoxMin > frustumMin ? clipBoxMin : frustumMin) - base, -1.0f, -1.0f);
		projectionBounds[1].Set((clipBoxMax < frustumMax ? clipBoxMax : frustumMax) - base, 1.0f, 1.0f);
		return true;
	}

	// The part of frustum inside the box is a convex solid whose visible extremes lie on its
	// faces: the box's faces cut to the frustum and the frustum's faces cut to the box. Following
	// only edges (ClippedProjectionBoundsFromEdges) misses the edges of the solid that join two
	// box edges across a side face, box edges from behind the apex, and the frustum's near and
	// far faces where the box cuts them.
	projectionBounds.Clear();

	zxPlane frustumPlanes[6];
	frustum.ToPlanes(frustumPlanes);
	for (int i = 0; i < 6; i++) {
		// ToPlanes faces outwards, while the clipping below needs the inside on the positive side,
		// as with the box planes that follow.
		frustumPlanes[i] = -frustumPlanes[i];
	}
	zxPlane boxPlanes[6];
	const zxMat3 &boxAxis = clipBox.GetAxis();
	for (int k = 0; k < 3; k++) {
		// With c 10 and e 2 along one axis, the first plane evaluates to 12 - p and the second to
		// p - 8, so both are positive exactly between 8 and 12.
		const float c = boxAxis[k] * clipBox.GetCenter();
		const float e = clipBox.GetExtents()[k];
		boxPlanes[2 * k] = zxPlane(-boxAxis[k][0], -boxAxis[k][1], -boxAxis[k][2], c + e);
		boxPlanes[2 * k + 1] = zxPlane(boxAxis[k][0], boxAxis[k][1], boxAxis[k][2], e - c);
	}

	zxVec3 boxPoints[8];
	BoxToPoints(clipBox.GetCenter(), clipBox.GetExtents(), boxAxis, boxPoints);
	// Each row goes round one face in the numbering of BoxToPoints; the other table does the same
	// for the numbering of ToPoints. A row out of order would give a self-crossing polygon.
	static const int boxFaces[6][4] = { { 0, 1, 2, 3 }, { 4, 5, 6, 7 }, { 0, 1, 5, 4 }, { 3, 2, 6, 7 }, { 0, 3, 7, 4 }, { 1, 2, 6, 5 } };
	zxVec3 frustumPoints[8];
	frustum.ToPoints(frustumPoints);
	static const int frustumFaces[6][4] = { { 0, 1, 2, 3 }, { 4, 5, 6, 7 }, { 0, 1, 5, 4 }, { 1, 2, 6, 5 }, { 2, 3, 7, 6 }, { 3, 0, 4, 7 } };

	// The first turn cuts the six box faces by the frustum's planes, and the second cuts the six
	// frustum faces by the planes of the box. Together the remaining pieces form the surface of
	// the common solid.
	for (int side = 0; side < 2; side++) {
		const zxVec3 *points = side == 0 ? boxPoints : frustumPoints;
		const int(*faces)[4] = side == 0 ? boxFaces : frustumFaces;
		const zxPlane *planes = side == 0 ? frustumPlanes : boxPlanes;
		for (int f = 0; f < 6; f++) {
			zxFixedWinding w;
			for (int i = 0; i < 4; i++) {
				w.AddPoint(points[faces[f][i]]);
			}
			bool kept = true;
			// Clipping stops as soon as nothing is left of the face, so the later planes are not
			// applied to an empty polygon.
			for (int p = 0; p < 6 && kept; p++) {
				kept = w.ClipInPlace(planes[p], 0.0f, true);
			}
			// coincident corners (the apex of a frustum with dNear 0, or clip points) would make
			// the polygon's ray test fail on their zero-length edge
			w.RemoveEqualPoints(1e-3f);
			zxBounds faceBounds;
			// The polygon version clears faceBounds itself and returns false for a piece that lies
			// wholly beyond one side plane, so such a piece does not enlarge the total.
			if (kept && w.GetNumPoints() > 0 && ProjectionBounds(w, faceBounds)) {
				projectionBounds.AddBounds(faceBounds);
			}
		}
	}
	// The result is true whichever faces contributed. If none did, projectionBounds is still as
	// Clear left it.
	return true;
}
