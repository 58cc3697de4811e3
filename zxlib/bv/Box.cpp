// Oriented box: growth by candidate frames, plane, box, segment and ray tests, the
// principal-component fit, corners and silhouettes.

#include "zxlib/bv/Box.h"

#include "zxlib/bv/Sphere.h"
#include "zxlib/math/MatX.h"
#include "zxlib/math/VecX.h"

// Built from literals, not from vec3_origin and mat3_identity, so that its value does not
// depend on the order in which units initialise their static data.
const zxBox box_zero(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(0.0f, 0.0f, 0.0f),
					 zxMat3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f));

// Silhouette loops by plane code: a count, then the corners in loop order. Bits 2k and
// 2k+1 mark the faces at -extents[k] and +extents[k] as facing the viewer.
static const int boxPlaneBitsSilVerts[64][7] = {
	{ 0, 0, 0, 0, 0, 0, 0 }, // 000000 = 0
	{ 4, 7, 4, 0, 3, 0, 0 }, // 000001 = 1
	{ 4, 5, 6, 2, 1, 0, 0 }, // 000010 = 2
	{ 0, 0, 0, 0, 0, 0, 0 }, // 000011 = 3
	{ 4, 4, 5, 1, 0, 0, 0 }, // 000100 = 4
	{ 6, 3, 7, 4, 5, 1, 0 }, // 000101 = 5
	{ 6, 4, 5, 6, 2, 1, 0 }, // 000110 = 6
	{ 0, 0, 0, 0, 0, 0, 0 }, // 000111 = 7
	{ 4, 6, 7, 3, 2, 0, 0 }, // 001000 = 8
	{ 6, 6, 7, 4, 0, 3, 2 }, // 001001 = 9
	{ 6, 5, 6, 7, 3, 2, 1 }, // 001010 = 10
	{ 0, 0, 0, 0, 0, 0, 0 }, // 001011 = 11
	{ 0, 0, 0, 0, 0, 0, 0 }, // 001100 = 12
	{ 0, 0, 0, 0, 0, 0, 0 }, // 001101 = 13
	{ 0, 0, 0, 0, 0, 0, 0 }, // 001110 = 14
	{ 0, 0, 0, 0, 0, 0, 0 }, // 001111 = 15
	{ 4, 0, 1, 2, 3, 0, 0 }, // 010000 = 16
	{ 6, 0, 1, 2, 3, 7, 4 }, // 010001 = 17
	{ 6, 3, 2, 6, 5, 1, 0 }, // 010010 = 18
	{ 0, 0, 0, 0, 0, 0, 0 }, // 010011 = 19
	{ 6, 1, 2, 3, 0, 4, 5 }, // 010100 = 20
	{ 6, 1, 2, 3, 7, 4, 5 }, // 010101 = 21
	{ 6, 2, 3, 0, 4, 5, 6 }, // 010110 = 22
	{ 0, 0, 0, 0, 0, 0, 0 }, // 010111 = 23
	{ 6, 0, 1, 2, 6, 7, 3 }, // 011000 = 24
	{ 6, 0, 1, 2, 6, 7, 4 }, // 011001 = 25
	{ 6, 0, 1, 5, 6, 7, 3 }, // 011010 = 26
	{ 0, 0, 0, 0, 0, 0, 0 }, // 011011 = 27
	{ 0, 0, 0, 0, 0, 0, 0 }, // 011100 = 28
	{ 0, 0, 0, 0, 0, 0, 0 }, // 011101 = 29
	{ 0, 0, 0, 0, 0, 0, 0 }, // 011110 = 30
	{ 0, 0, 0, 0, 0, 0, 0 }, // 011111 = 31
	{ 4, 7, 6, 5, 4, 0, 0 }, // 100000 = 32
	{ 0, 0, 0, 0, 0, 0, 0 }, // 100001 = 33
	{ 6, 5, 4, 7, 6, 2, 1 }, // 100010 = 34
	{ 0, 0, 0, 0, 0, 0, 0 }, // 100011 = 35
	{ 6, 4, 7, 6, 5, 1, 0 }, // 100100 = 36
	{ 6, 3, 7, 6, 5, 1, 0 }, // 100101 = 37
	{ 6, 4, 7, 6, 2, 1, 0 }, // 100110 = 38
	{ 0, 0, 0, 0, 0, 0, 0 }, // 100111 = 39
	{ 6, 6, 5, 4, 7, 3, 2 }, // 101000 = 40
	{ 6, 6, 5, 4, 0, 3, 2 }, // 101001 = 41
	{ 6, 5, 4, 7, 3, 2, 1 }, // 101010 = 42
	{ 0, 0, 0, 0, 0, 0, 0 }, // 101011 = 43
	{ 0, 0, 0, 0, 0, 0, 0 }, // 101100 = 44
	{ 0, 0, 0, 0, 0, 0, 0 }, // 101101 = 45
	{ 0, 0, 0, 0, 0, 0, 0 }, // 101110 = 46
	{ 0, 0, 0, 0, 0, 0, 0 }, // 101111 = 47
	{ 0, 0, 0, 0, 0, 0, 0 }, // 110000 = 48
	{ 0, 0, 0, 0, 0, 0, 0 }, // 110001 = 49
	{ 0, 0, 0, 0, 0, 0, 0 }, // 110010 = 50
	{ 0, 0, 0, 0, 0, 0, 0 }, // 110011 = 51
	{ 0, 0, 0, 0, 0, 0, 0 }, // 110100 = 52
	{ 0, 0, 0, 0, 0, 0, 0 }, // 110101 = 53
	{ 0, 0, 0, 0, 0, 0, 0 }, // 110110 = 54
	{ 0, 0, 0, 0, 0, 0, 0 }, // 110111 = 55
	{ 0, 0, 0, 0, 0, 0, 0 }, // 111000 = 56
	{ 0, 0, 0, 0, 0, 0, 0 }, // 111001 = 57
	{ 0, 0, 0, 0, 0, 0, 0 }, // 111010 = 58
	{ 0, 0, 0, 0, 0, 0, 0 }, // 111011 = 59
	{ 0, 0, 0, 0, 0, 0, 0 }, // 111100 = 60
	{ 0, 0, 0, 0, 0, 0, 0 }, // 111101 = 61
	{ 0, 0, 0, 0, 0, 0, 0 }, // 111110 = 62
	{ 0, 0, 0, 0, 0, 0, 0 }, // 111111 = 63
};

// The second row of a candidate frame whose first row is dir: the row of axis with the
// smallest signed dot product with dir (the later one on ties), made orthogonal to dir.
// False when that row is parallel to dir, which would leave a degenerate frame.
static bool CandidateFrame(const zxVec3 &dir, const zxMat3 &axis, zxMat3 &frame) {
	// With dir (1,0,0) and the identity axis the dots are 1, 0 and 0. Both zeros pass the <= test,
	// so row 2 is taken and the frame becomes x, z, -y. With dir (-1,0,0) row 0 wins at -1, and
	// taking its projection away leaves nothing.
	int best = 0;
	float minDot = dir * axis[0];
	for (int k = 1; k < 3; k++) {
		const float d = dir * axis[k];
		if (d <= minDot) {
			minDot = d;
			best = k;
		}
	}
	// Removing the projection this way gives a row orthogonal to dir only if dir has unit length,
	// so callers normalize it first.
	zxVec3 row1 = axis[best] - dir * minDot;
	if (row1.Normalize() == 0.0f) {
		return false;
	}
	frame[0] = dir;
	frame[1] = row1;
	// The cross product of two orthogonal unit rows needs no normalizing and keeps the frame
	// right-handed.
	frame[2] = dir.Cross(row1);
	return true;
}

// Compares two boxes around the old box and v: one keeps the current axis, the other has its first
// row pointing from the centre to v. Each is measured as a bounds in its own frame, and the
// smaller one is then turned back into centre, extents and axis.
bool zxBox::AddPoint(const zxVec3 &v) {
	// A cleared box has negative extents and cannot be projected meaningfully, so the first point
	// replaces it with a zero-size box.
	if (extents[0] < 0.0f) {
		center = v;
		extents.Zero();
		axis = mat3_identity;
		return true;
	}

	zxBounds bounds1;
	AxisProjection(axis, bounds1);
	// Coordinates along the box's own rows make this an exact containment test: if no slab grows,
	// v is inside and the box stays untouched.
	if (!bounds1.AddPoint(zxVec3(v * axis[0], v * axis[1], v * axis[2]))) {
		return false;
	}

	zxVec3 dir = v - center;
	dir.Normalize();
	zxMat3 axis2;
	zxBounds bounds2;
	const bool haveFrame2 = CandidateFrame(dir, axis, axis2);
	if (haveFrame2) {
		AxisProjection(axis2, bounds2);
		bounds2.AddPoint(zxVec3(v * axis2[0], v * axis2[1], v * axis2[2]));
	}

	// the new frame wins ties
	if (!haveFrame2 || bounds2.GetVolume() > bounds1.GetVolume()) {
		const zxVec3 bc = bounds1.GetCenter();
		// bc holds coordinates along the frame's rows. Multiplying by the matrix sums the rows
		// weighted by them, which brings the centre back to world space.
		center = bc * axis;
		extents = bounds1[1] - bc;
	} else {
		const zxVec3 bc = bounds2.GetCenter();
		center = bc * axis2;
		extents = bounds2[1] - bc;
		axis = axis2;
	}
	return true;
}

// Tries up to four frames: this box's axis, a's axis, and one built from each of these with its
// first row along the line between the centres. Both boxes are projected into each frame, and the
// merged bounds of least volume becomes the new box.
bool zxBox::AddBox(const zxBox &a) {
	if (a.extents[0] < 0.0f) {
		return false;
	}
	if (extents[0] < 0.0f) {
		*this = a;
		return true;
	}

	zxMat3 frames[4];
	zxBounds bounds[4];
	// The two existing axes can always be used; the other two frames count only once
	// CandidateFrame has succeeded. bounds[i] stays unset while valid[i] is false, so it must not
	// be read then.
	bool valid[4] = { true, true, false, false };

	frames[0] = axis;
	AxisProjection(frames[0], bounds[0]);
	zxBounds b;
	a.AxisProjection(frames[0], b);
	if (!bounds[0].AddBounds(b)) {
		// a lies within this box's slabs
		return false;
	}

	frames[1] = a.axis;
	a.AxisProjection(frames[1], bounds[1]);
	AxisProjection(frames[1], b);
	if (!bounds[1].AddBounds(b)) {
		// this box lies within a
		*this = a;
		return true;
	}

	zxVec3 dir = a.center - center;
	// coincident centres give no direction to build the other two frames from
	if (dir.Normalize() != 0.0f) {
		valid[2] = CandidateFrame(dir, frames[0], frames[2]);
		valid[3] = CandidateFrame(dir, frames[1], frames[3]);
	}
	for (int i = 2; i < 4; i++) {
		if (valid[i]) {
			AxisProjection(frames[i], bounds[i]);
			a.AxisProjection(frames[i], b);
			bounds[i].AddBounds(b);
		}
	}

	int bestFrame = 0;
	float bestVolume = zxMath::INFINITY;
	for (int i = 0; i < 4; i++) {
		if (!valid[i]) {
			continue;
		}
		const float v = bounds[i].GetVolume();
		// The strict comparison lets the lowest index win ties, so the current axis is preferred,
		// unlike in AddPoint. If no volume is below the starting value, frame 0 remains chosen,
		// and it is always filled in.
		if (v < bestVolume) {
			bestVolume = v;
			bestFrame = i;
		}
	}

	const zxVec3 bc = bounds[bestFrame].GetCenter();
	center = bc * frames[bestFrame];
	extents = bounds[bestFrame][1] - bc;
	axis = frames[bestFrame];
	return true;
}

// Signed gap between the plane and the nearest part of the box, 0 when they touch or cross. d2 is
// the half-width of the box along the normal: with the identity axis, extents (1,1,1) and normal
// (0.6,0.8,0) it is 1.4, so a centre at distance 5 gives 3.6, one at -5 gives -3.6 and one at 1
// gives 0.
float zxBox::PlaneDistance(const zxPlane &plane) const {
	const zxVec3 &normal = plane.Normal();
	const float d1 = plane.Distance(center);
	const float d2 = zxMath::Fabs((normal * axis[0]) * extents[0]) + zxMath::Fabs((normal * axis[1]) * extents[1]) +
					 zxMath::Fabs((normal * axis[2]) * extents[2]);
	if (d1 - d2 > 0.0f) {
		return d1 - d2;
	}
	if (d1 + d2 < 0.0f) {
		return d1 + d2;
	}
	return 0.0f;
}

// Uses the same half-width as PlaneDistance. The box must clear the plane by more than epsilon to
// count as on one side, so with epsilon 0 a box that just touches is PLANESIDE_CROSS.
int zxBox::PlaneSide(const zxPlane &plane, const float epsilon) const {
	const zxVec3 &normal = plane.Normal();
	const float d1 = plane.Distance(center);
	const float d2 = zxMath::Fabs((normal * axis[0]) * extents[0]) + zxMath::Fabs((normal * axis[1]) * extents[1]) +
					 zxMath::Fabs((normal * axis[2]) * extents[2]);
	if (d1 - d2 > epsilon) {
		return PLANESIDE_FRONT;
	}
	if (d1 + d2 < -epsilon) {
		return PLANESIDE_BACK;
	}
	return PLANESIDE_CROSS;
}

// Separating axes: the three faces of each box and the nine edge-pair crosses.
bool zxBox::IntersectsBox(const zxBox &a) const {
	// The boxes are apart if, on some axis, the distance between centres exceeds the sum of both
	// half-widths. The first failing axis ends the test; only overlap on all fifteen proves an
	// intersection.
	const zxVec3 dir = a.center - center;
	const zxVec3 &e = extents;
	const zxVec3 &f = a.extents;
	float c[3][3];
	float ac[3][3];
	float axisdir[3];

	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			// c[i][j] is the cosine between row i of this box and row j of a. All later radii come
			// from these nine values, so no cross product has to be formed.
			c[i][j] = axis[i] * a.axis[j];
			ac[i][j] = zxMath::Fabs(c[i][j]);
		}
	}
	for (int i = 0; i < 3; i++) {
		axisdir[i] = axis[i] * dir;
		const float r = e[i] + f[0] * ac[i][0] + f[1] * ac[i][1] + f[2] * ac[i][2];
		if (zxMath::Fabs(axisdir[i]) > r) {
			return false;
		}
	}
	for (int j = 0; j < 3; j++) {
		const float d = zxMath::Fabs(a.axis[j] * dir);
		const float r = e[0] * ac[0][j] + e[1] * ac[1][j] + e[2] * ac[2][j] + f[j];
		if (d > r) {
			return false;
		}
	}
	for (int i = 0; i < 3; i++) {
		const int i1 = (i + 1) % 3;
		const int i2 = (i + 2) % 3;
		for (int j = 0; j < 3; j++) {
			const int j1 = (j + 1) % 3;
			const int j2 = (j + 2) % 3;
			// This is dir projected on axis[i] x a.axis[j], written out in this box's frame. The
			// row being crossed contributes nothing to the radius, so each box adds only its two
			// other extents. For exactly parallel edges the cross product is zero and both sides
			// become 0, which the strict > does not take as separation.
			const float d = zxMath::Fabs(axisdir[i2] * c[i1][j] - axisdir[i1] * c[i2][j]);
			const float r = e[i1] * ac[i2][j] + e[i2] * ac[i1][j] + f[j1] * ac[i][j2] + f[j2] * ac[i][j1];
			if (d > r) {
				return false;
			}
		}
	}
	return true;
}

// Separating axis test for a segment held as midpoint and half vector: three box rows, then the
// cross products of the segment with those rows. A segment wholly inside answers true, and one of
// zero length reduces to a point-in-box test.
bool zxBox::LineIntersection(const zxVec3 &start, const zxVec3 &end) const {
	const zxVec3 lineDir = 0.5f * (end - start);
	const zxVec3 lineCenter = start + lineDir;
	const zxVec3 dir = lineCenter - center;

	const float ld0 = zxMath::Fabs(lineDir * axis[0]);
	if (zxMath::Fabs(dir * axis[0]) > extents[0] + ld0) {
		return false;
	}
	const float ld1 = zxMath::Fabs(lineDir * axis[1]);
	if (zxMath::Fabs(dir * axis[1]) > extents[1] + ld1) {
		return false;
	}
	const float ld2 = zxMath::Fabs(lineDir * axis[2]);
	if (zxMath::Fabs(dir * axis[2]) > extents[2] + ld2) {
		return false;
	}

	// On an axis perpendicular to the segment the segment has no width, so the radius comes from
	// the box alone, through the two extents not belonging to the crossed row.
	const zxVec3 cross = lineDir.Cross(dir);
	if (zxMath::Fabs(cross * axis[0]) > extents[1] * ld2 + extents[2] * ld1) {
		return false;
	}
	if (zxMath::Fabs(cross * axis[1]) > extents[0] * ld2 + extents[2] * ld0) {
		return false;
	}
	return zxMath::Fabs(cross * axis[2]) <= extents[0] * ld1 + extents[1] * ld0;
}

// Narrows [scale0, scale1] to the part of the line where denom * s >= numer.
static bool BoxPlaneClip(const float denom, const float numer, float &scale0, float &scale1) {
	if (denom > 0.0f) {
		// Comparing products rather than quotients rejects an empty interval before any division.
		// Division happens only when an end really moves, and denom is nonzero there.
		if (numer > denom * scale1) {
			return false;
		}
		if (numer > denom * scale0) {
			scale0 = numer / denom;
		}
		return true;
	}
	if (denom < 0.0f) {
		if (numer > denom * scale0) {
			return false;
		}
		if (numer > denom * scale1) {
			scale1 = numer / denom;
		}
		return true;
	}
	// The line runs parallel to the face, so s has no influence: it is either inside the
	// half-space along its whole length or outside it.
	return numer <= 0.0f;
}

// Clips the whole line against the two faces of each slab, -extents[k] <= ls + s * ld <=
// extents[k]. With ls = -5, ld = 1 and extent 1 the faces give s >= 4 and s <= 6. The parameters
// are in units of dir, so a dir twice as long gives 2 and 3. On false the outputs may be only
// partly narrowed and should not be used.
bool zxBox::RayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale1, float &scale2) const {
	const zxVec3 localStart = start - center;
	scale1 = -zxMath::INFINITY;
	scale2 = zxMath::INFINITY;
	for (int k = 0; k < 3; k++) {
		const float ls = axis[k] * localStart;
		const float ld = axis[k] * dir;
		if (!BoxPlaneClip(ld, -ls - extents[k], scale1, scale2)) {
			return false;
		}
		if (!BoxPlaneClip(-ld, ls - extents[k], scale1, scale2)) {
			return false;
		}
	}
	return true;
}

// The covariance of the points supplies only the directions of the box. Its centre and extents
// come from a second pass that projects every point on those directions.
void zxBox::FromPoints(const zxVec3 *points, const int numPoints) {
	if (numPoints <= 0) {
		Clear();
		return;
	}

	const float invNumPoints = 1.0f / (float)numPoints;
	zxVec3 mean = points[0];
	for (int i = 1; i < numPoints; i++) {
		mean += points[i];
	}
	mean *= invNumPoints;

	float sumXX = 0.0f, sumXY = 0.0f, sumXZ = 0.0f, sumYY = 0.0f, sumYZ = 0.0f, sumZZ = 0.0f;
	for (int i = 0; i < numPoints; i++) {
		// Deviations are taken from the mean so that the spread, not the distance of the points
		// from the origin, decides the directions.
		const zxVec3 d = points[i] - mean;
		sumXX += d.x * d.x;
		sumXY += d.x * d.y;
		sumXZ += d.x * d.z;
		sumYY += d.y * d.y;
		sumYZ += d.y * d.z;
		sumZZ += d.z * d.z;
	}
	sumXX *= invNumPoints;
	sumXY *= invNumPoints;
	sumXZ *= invNumPoints;
	sumYY *= invNumPoints;
	sumYZ *= invNumPoints;
	sumZZ *= invNumPoints;

	zxMatX eigenVectors;
	zxVecX eigenValues;
	eigenVectors.SetSize(3, 3);
	eigenVectors[0][0] = sumXX;
	eigenVectors[0][1] = sumXY;
	eigenVectors[0][2] = sumXZ;
	eigenVectors[1][0] = sumXY;
	eigenVectors[1][1] = sumYY;
	eigenVectors[1][2] = sumYZ;
	eigenVectors[2][0] = sumXZ;
	eigenVectors[2][1] = sumYZ;
	eigenVectors[2][2] = sumZZ;
	// The solver overwrites the covariance with the eigenvectors, and the sort then orders them by
	// eigenvalue, so axis[0] is the direction of least spread.
	eigenVectors.Eigen_SolveSymmetric(eigenValues);
	eigenVectors.Eigen_SortIncreasing(eigenValues);

	// The eigenvectors are the matrix columns: they become the rows of the frame, the
	// third one recomputed so that the frame is right-handed like every other box.
	for (int i = 0; i < 2; i++) {
		axis[i].Set(eigenVectors[0][i], eigenVectors[1][i], eigenVectors[2][i]);
	}
	axis[2] = axis[0].Cross(axis[1]);

	zxVec3 mins(zxMath::INFINITY, zxMath::INFINITY, zxMath::INFINITY);
	zxVec3 maxs(-zxMath::INFINITY, -zxMath::INFINITY, -zxMath::INFINITY);
	for (int i = 0; i < numPoints; i++) {
		for (int k = 0; k < 3; k++) {
			const float d = points[i] * axis[k];
			if (d < mins[k]) {
				mins[k] = d;
			}
			if (d > maxs[k]) {
				maxs[k] = d;
			}
		}
	}
	// The middle of the range, not the mean, is the centre: projections 0, 0, 0 and 4 have mean 1,
	// but the box needs centre 2 and half-size 2 to hold them all.
	const zxVec3 bc = (mins + maxs) * 0.5f;
	extents = maxs - bc;
	center = bc[0] * axis[0] + bc[1] * axis[1] + bc[2] * axis[2];
}

void zxBox::FromPointTranslation(const zxVec3 &, const zxVec3 &) {}

void zxBox::FromBoxTranslation(const zxBox &, const zxVec3 &) {}

void zxBox::FromPointRotation(const zxVec3 &, const zxRotation &) {}

void zxBox::FromBoxRotation(const zxBox &, const zxRotation &) {}

// The silhouette table indexes these corners, so their order must stay as it is. Corners 0 and 6
// are opposite: one touches all three faces at -extents, the other all three at +extents.
void zxBox::ToPoints(zxVec3 points[8]) const {
	const zxVec3 ax0 = axis[0] * extents[0];
	const zxVec3 ax1 = axis[1] * extents[1];
	const zxVec3 ax2 = axis[2] * extents[2];
	const zxVec3 temp0 = center - ax0;
	const zxVec3 temp1 = center + ax0;
	const zxVec3 temp2 = ax1 - ax2;
	const zxVec3 temp3 = ax1 + ax2;
	points[0] = temp0 - temp3;
	points[1] = temp1 - temp3;
	points[2] = temp1 + temp2;
	points[3] = temp0 + temp2;
	points[4] = temp0 - temp2;
	points[5] = temp1 - temp2;
	points[6] = temp1 + temp3;
	points[7] = temp0 + temp3;
}

// The half diagonal reaches every corner: extents (2,3,6) give radius 7.
zxSphere zxBox::ToSphere() const { return zxSphere(center, extents.Length()); }

int zxBox::GetProjectionSilhouetteVerts(const zxVec3 &projectionOrigin, zxVec3 silVerts[6]) const {
	zxVec3 points[8];
	ToPoints(points);

	// One corner on each group of three faces is enough to find the viewer's side of all six
	// planes. For a cube of half-size 1 at the origin seen from (5,0,0), only dir2 * axis[0] = -4
	// marks a face; the code is 2 and the loop is 5, 6, 2, 1, the +x face.
	const zxVec3 dir1 = points[0] - projectionOrigin;
	const zxVec3 dir2 = points[6] - projectionOrigin;
	// by sign bit, so that -0 counts as behind the face and +0 as in front of it
	int planeBits = 0;
	planeBits |= std::signbit(dir1 * axis[0]) ? 0 : 1;
	planeBits |= std::signbit(dir2 * axis[0]) ? 2 : 0;
	planeBits |= std::signbit(dir1 * axis[1]) ? 0 : 4;
	planeBits |= std::signbit(dir2 * axis[1]) ? 8 : 0;
	planeBits |= std::signbit(dir1 * axis[2]) ? 0 : 16;
	planeBits |= std::signbit(dir2 * axis[2]) ? 32 : 0;

	const int *index = boxPlaneBitsSilVerts[planeBits];
	for (int i = 0; i < index[0]; i++) {
		silVerts[i] = points[index[i + 1]];
	}
	return index[0];
}

// A face is turned to the viewer when the direction runs against its outward normal, so only signs
// matter and projectionDir need not be normalized. A face seen edge-on sets no bit, and a zero
// direction returns 0 corners. Direction (0,0,-1) on an identity axis gives code 32, the loop 7,
// 6, 5, 4 of the top face.
int zxBox::GetParallelProjectionSilhouetteVerts(const zxVec3 &projectionDir, zxVec3 silVerts[6]) const {
	zxVec3 points[8];
	ToPoints(points);

	int planeBits = 0;
	for (int k = 0; k < 3; k++) {
		const float f = projectionDir * axis[k];
		if (f > 0.0f) {
			planeBits |= 1 << (2 * k);
		} else if (f < 0.0f) {
			planeBits |= 1 << (2 * k + 1);
		}
	}

	const int *index = boxPlaneBitsSilVerts[planeBits];
	for (int i = 0; i < index[0]; i++) {
		silVerts[i] = points[index[i + 1]];
	}
	// Entries of silVerts beyond this count are left unwritten.
	return index[0];
}
