#ifndef NORV_TESTS_SUPPORT_PLANARTRIANGLES_H
#define NORV_TESTS_SUPPORT_PLANARTRIANGLES_H

// Triangles seen from above (x and y only), in doubles, for checking what the map compiler's
// optimiser covers: the side of a point, distances to edges, and what lies inside.

#include <algorithm>
#include <cmath>

#include "zxlib/math/Vector.h"

namespace testsupport {

// Positive when p lies left of a -> b.
inline double PlanarSide(const zxVec3 &a, const zxVec3 &b, const zxVec3 &p) {
	return (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y) -
		   (static_cast<double>(b.y) - a.y) * (static_cast<double>(p.x) - a.x);
}

inline double PlanarSegmentDistance(const zxVec3 &a, const zxVec3 &b, const zxVec3 &p) {
	const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
	const double len2 = dx * dx + dy * dy;
	const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
	return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

inline bool PlanarNearAnEdge(const zxVec3 *c, const zxVec3 &p, double margin) {
	return PlanarSegmentDistance(c[0], c[1], p) <= margin || PlanarSegmentDistance(c[1], c[2], p) <= margin ||
		   PlanarSegmentDistance(c[2], c[0], p) <= margin;
}

// Strictly inside, of either winding.
inline bool PlanarInside(const zxVec3 *c, const zxVec3 &p) {
	const double s0 = PlanarSide(c[0], c[1], p), s1 = PlanarSide(c[1], c[2], p), s2 = PlanarSide(c[2], c[0], p);
	return (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
}

} // namespace testsupport

#endif
