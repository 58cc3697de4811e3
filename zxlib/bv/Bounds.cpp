// Axis-aligned bounds: radii, plane and segment tests, construction from points, from
// transformed bounds and from swept motion.

#include "zxlib/bv/Bounds.h"

#include "zxlib/bv/Sphere.h"
#include "zxlib/math/Rotation.h"
#include "zxlib/math/Simd.h"

// Constant-initialised: valid before any constructor of another unit runs.
const zxBounds bounds_zero(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(0.0f, 0.0f, 0.0f));

// Corners in swapped order still give a positive length, so an axis running from 5 to 2 counts as
// 3.
float zxBounds::GetMaxExtent() const {
	float max = 0.0f;
	for (int i = 0; i < 3; i++) {
		const float extent = zxMath::Fabs(b[1][i] - b[0][i]);
		if (extent > max) {
			max = extent;
		}
	}
	return max;
}

// Distance from the coordinate origin to the farthest corner. Each axis can choose its farther
// side on its own because every min/max mix is a corner: (-3,-1,0) to (1,4,0) takes 3 and 4,
// giving 5.
float zxBounds::GetRadius() const {
	float total = 0.0f;
	for (int i = 0; i < 3; i++) {
		const float b0 = zxMath::Fabs(b[0][i]);
		const float b1 = zxMath::Fabs(b[1][i]);
		if (b0 > b1) {
			total += b0 * b0;
		} else {
			total += b1 * b1;
		}
	}
	return zxMath::Sqrt(total);
}

// Same per-axis choice, measured from center, which may lie outside the box.
float zxBounds::GetRadius(const zxVec3 &center) const {
	float total = 0.0f;
	for (int i = 0; i < 3; i++) {
		const float b0 = zxMath::Fabs(center[i] - b[0][i]);
		const float b1 = zxMath::Fabs(b[1][i] - center[i]);
		if (b0 > b1) {
			total += b0 * b0;
		} else {
			total += b1 * b1;
		}
	}
	return zxMath::Sqrt(total);
}

float zxBounds::PlaneDistance(const zxPlane &plane) const {
	const zxVec3 center = (b[0] + b[1]) * 0.5f;
	const zxVec3 &normal = plane.Normal();
	const float d1 = plane.Distance(center);
	// Half the box's width along the plane normal. The box covers d1 - d2 to d1 + d2, so with d2 =
	// 2 a center distance of 5 gives 3, -5 gives -3 and 1 gives 0.
	const float d2 = zxMath::Fabs((b[1][0] - center[0]) * normal[0]) + zxMath::Fabs((b[1][1] - center[1]) * normal[1]) +
					 zxMath::Fabs((b[1][2] - center[2]) * normal[2]);
	if (d1 - d2 > 0.0f) {
		return d1 - d2;
	}
	if (d1 + d2 < 0.0f) {
		return d1 + d2;
	}
	return 0.0f;
}

int zxBounds::PlaneSide(const zxPlane &plane, const float epsilon) const {
	const zxVec3 center = (b[0] + b[1]) * 0.5f;
	const zxVec3 &normal = plane.Normal();
	const float d1 = plane.Distance(center);
	const float d2 = zxMath::Fabs((b[1][0] - center[0]) * normal[0]) + zxMath::Fabs((b[1][1] - center[1]) * normal[1]) +
					 zxMath::Fabs((b[1][2] - center[2]) * normal[2]);
	// Epsilon widens the crossing band on both sides. The strict compares make a box that just
	// touches the plane count as crossing, even at epsilon 0.
	if (d1 - d2 > epsilon) {
		return PLANESIDE_FRONT;
	}
	if (d1 + d2 < -epsilon) {
		return PLANESIDE_BACK;
	}
	return PLANESIDE_CROSS;
}

// Separating axes: the three box axes, then the three crosses of the segment with them.
bool zxBounds::LineIntersection(const zxVec3 &start, const zxVec3 &end) const {
	const zxVec3 center = (b[0] + b[1]) * 0.5f;
	const zxVec3 extents = b[1] - center;
	// Half the segment, so that both shapes are a center plus half-extents. A zero-length segment
	// makes the cross tests below pass and leaves a point-in-box test.
	const zxVec3 lineDir = 0.5f * (end - start);
	const zxVec3 lineCenter = start + lineDir;
	const zxVec3 dir = lineCenter - center;

	const float ld0 = zxMath::Fabs(lineDir[0]);
	if (zxMath::Fabs(dir[0]) > extents[0] + ld0) {
		return false;
	}
	const float ld1 = zxMath::Fabs(lineDir[1]);
	if (zxMath::Fabs(dir[1]) > extents[1] + ld1) {
		return false;
	}
	const float ld2 = zxMath::Fabs(lineDir[2]);
	if (zxMath::Fabs(dir[2]) > extents[2] + ld2) {
		return false;
	}

	// These axes are perpendicular to the segment, so only the box extents add to the limit. For a
	// box of half-size 1 and a segment from (0.5,2.5,0) to (2.5,0.5,0), the slab tests pass but
	// cross[2] is 3 against a limit of 2: a miss past the corner. Touching counts as a hit.
	const zxVec3 cross = lineDir.Cross(dir);
	if (zxMath::Fabs(cross[0]) > extents[1] * ld2 + extents[2] * ld1) {
		return false;
	}
	if (zxMath::Fabs(cross[1]) > extents[0] * ld2 + extents[2] * ld0) {
		return false;
	}
	return zxMath::Fabs(cross[2]) <= extents[0] * ld1 + extents[1] * ld0;
}

// The entry face lies on the axis whose slab the line reaches last; the hit point must
// then lie within the other two slabs.
bool zxBounds::RayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale) const {
	int ax0 = -1;
	int inside = 0;
	for (int i = 0; i < 3; i++) {
		int side;
		if (start[i] < b[0][i]) {
			side = 0;
		} else if (start[i] > b[1][i]) {
			side = 1;
		} else {
			inside++;
			continue;
		}
		// Parallel to this slab and outside it: the line can't enter. Not counting it in inside,
		// or the final slab test, makes the result false.
		if (dir[i] == 0.0f) {
			continue;
		}
		const float f = start[i] - b[side][i];
		// Compares distances along axis i without dividing: at scale 3 and dir 1 the line has
		// covered 3, so a face 5 away is reached later and takes over. The ax0 test must come
		// first, since scale is not set before then.
		if (ax0 < 0 || zxMath::Fabs(f) > zxMath::Fabs(scale * dir[i])) {
			// Signed: a box behind start gives a negative scale and can still return true, so
			// callers that want only forward hits must check the sign.
			scale = -(f / dir[i]);
			ax0 = i;
		}
	}

	if (ax0 < 0) {
		scale = 0.0f;
		return inside == 3;
	}

	const int ax1 = (ax0 + 1) % 3;
	const int ax2 = (ax0 + 2) % 3;
	const float p1 = start[ax1] + scale * dir[ax1];
	const float p2 = start[ax2] + scale * dir[ax2];
	return p1 >= b[0][ax1] && p1 <= b[1][ax1] && p2 >= b[0][ax2] && p2 <= b[1][ax2];
}

void zxBounds::FromTransformedBounds(const zxBounds &bounds, const zxVec3 &origin, const zxMat3 &axis) {
	const zxVec3 center = (bounds[0] + bounds[1]) * 0.5f;
	const zxVec3 extents = bounds[1] - center;
	zxVec3 rotatedExtents;
	for (int i = 0; i < 3; i++) {
		// Each rotated box axis adds its absolute share, which gives the tight box around the
		// turned one: half-sizes 1 and 1 turned 45 degrees give about 1.414.
		rotatedExtents[i] = zxMath::Fabs(extents[0] * axis[0][i]) + zxMath::Fabs(extents[1] * axis[1][i]) +
							zxMath::Fabs(extents[2] * axis[2][i]);
	}
	const zxVec3 worldCenter = origin + center * axis;
	b[0] = worldCenter - rotatedExtents;
	b[1] = worldCenter + rotatedExtents;
}

// No points leave the corners MinMax starts from: the cleared state.
void zxBounds::FromPoints(const zxVec3 *points, const int numPoints) {
	SIMDProcessor->MinMax(b[0], b[1], points, numPoints);
}

void zxBounds::FromPointTranslation(const zxVec3 &point, const zxVec3 &translation) {
	for (int i = 0; i < 3; i++) {
		// The sign picks the corner that moves, keeping b[0] at or below b[1]: point 5 moved by -2
		// gives 3 to 5.
		if (translation[i] < 0.0f) {
			b[0][i] = point[i] + translation[i];
			b[1][i] = point[i];
		} else {
			b[0][i] = point[i];
			b[1][i] = point[i] + translation[i];
		}
	}
}

void zxBounds::FromBoundsTranslation(const zxBounds &bounds, const zxVec3 &origin, const zxMat3 &axis,
									 const zxVec3 &translation) {
	// exact compare: -0.0 elements still count as the identity
	if (axis.Compare(mat3_identity)) {
		b[0] = bounds[0] + origin;
		b[1] = bounds[1] + origin;
	} else {
		FromTransformedBounds(bounds, origin, axis);
	}
	// Growing only the side facing the motion covers both the start and end positions: 0 to 2
	// moved by -3 becomes -3 to 2.
	for (int i = 0; i < 3; i++) {
		if (translation[i] < 0.0f) {
			b[0][i] += translation[i];
		} else {
			b[1][i] += translation[i];
		}
	}
}

// Bounds of the arc a point sweeps under a turn of less than half a circle. On each world
// axis the arc passes an extreme only where the tangential direction changes sign.
static zxBounds BoundsForPointRotation(const zxVec3 &start, const zxRotation &rotation) {
	const zxVec3 &origin = rotation.GetOrigin();
	const zxVec3 &vec = rotation.GetVec();
	const zxMat3 &axis = rotation.ToMat3();

	const zxVec3 end = (start - origin) * axis + origin;
	// Center of the circle the point travels on: start projected onto the rotation axis. This
	// needs vec to have unit length.
	const zxVec3 p = origin + vec * ((start - origin) * vec);
	const float radiusSqr = (start - p).LengthSqr();
	const zxVec3 qs = (start - p).Cross(vec);
	const zxVec3 qe = (end - p).Cross(vec);

	zxBounds bounds;
	for (int i = 0; i < 3; i++) {
		const float lo = start[i] < end[i] ? start[i] : end[i];
		const float hi = start[i] > end[i] ? start[i] : end[i];
		// A zero at either end means that end is itself the extreme, so lo and hi already cover
		// it.
		if ((qs[i] > 0.0f && qe[i] < 0.0f) || (qs[i] < 0.0f && qe[i] > 0.0f)) {
			// The circle's reach on this world axis. With vec along z it is the full radius on x
			// and y and 0 on z.
			const float radius = zxMath::Sqrt((1.0f - vec[i] * vec[i]) * radiusSqr);
			// Under half a turn the chord's midpoint lies on the same side as the extreme passed.
			// Turning (0.7,-0.7) to (0.7,0.7) about z has its x midpoint at 0.7, so the maximum x
			// becomes the radius, about 1.
			if ((start[i] + end[i]) * 0.5f - p[i] > 0.0f) {
				bounds[0][i] = lo;
				bounds[1][i] = p[i] + radius;
			} else {
				bounds[0][i] = p[i] - radius;
				bounds[1][i] = hi;
			}
		} else {
			bounds[0][i] = lo;
			bounds[1][i] = hi;
		}
	}
	return bounds;
}

void zxBounds::FromPointRotation(const zxVec3 &point, const zxRotation &rotation) {
	if (zxMath::Fabs(rotation.GetAngle()) < 180.0f) {
		*this = BoundsForPointRotation(point, rotation);
		return;
	}
	const zxVec3 &origin = rotation.GetOrigin();
	// From half a turn on, a cube around the rotation origin is used. Turning keeps the distance
	// to that origin, so it holds for any angle, though it is seldom tight.
	const float radius = (point - origin).Length();
	b[0] = origin - zxVec3(radius, radius, radius);
	b[1] = origin + zxVec3(radius, radius, radius);
}

void zxBounds::FromBoundsRotation(const zxBounds &bounds, const zxVec3 &origin, const zxMat3 &axis,
								  const zxRotation &rotation) {
	if (zxMath::Fabs(rotation.GetAngle()) < 180.0f) {
		zxVec3 corners[8];
		bounds.ToPoints(corners);
		// The first corner's arc seeds the union. Sweeping the corners is enough, as a box's
		// extreme on any axis is at a corner throughout the turn.
		zxBounds swept = BoundsForPointRotation(corners[0] * axis + origin, rotation);
		for (int i = 1; i < 8; i++) {
			swept.AddBounds(BoundsForPointRotation(corners[i] * axis + origin, rotation));
		}
		*this = swept;
		return;
	}
	const zxVec3 center = (bounds[0] + bounds[1]) * 0.5f;
	const zxVec3 worldCenter = center * axis + origin;
	const zxVec3 &rotationOrigin = rotation.GetOrigin();
	// Half diagonal plus the center's distance bounds every point of the box: 2 and 5 give 7. It
	// is computed before b is written, so bounds may be this object.
	const float radius = (bounds[1] - center).Length() + (worldCenter - rotationOrigin).Length();
	b[0] = rotationOrigin - zxVec3(radius, radius, radius);
	b[1] = rotationOrigin + zxVec3(radius, radius, radius);
}

void zxBounds::ToPoints(zxVec3 points[8]) const {
	for (int i = 0; i < 8; i++) {
		// The exclusive-or makes x run 0,1,1,0 while y runs 0,0,1,1, so points 0 to 3 go around
		// the low-z face in order and 4 to 7 repeat it at high z.
		points[i][0] = b[(i ^ (i >> 1)) & 1][0];
		points[i][1] = b[(i >> 1) & 1][1];
		points[i][2] = b[(i >> 2) & 1][2];
	}
}

zxSphere zxBounds::ToSphere() const {
	const zxVec3 center = (b[0] + b[1]) * 0.5f;
	// The sphere passes through the corners: half-sizes 1, 2 and 2 give radius 3.
	return zxSphere(center, (b[1] - center).Length());
}
