#ifndef NORV_TESTS_RENDERER_SHADOWCLOSEDNESS_H
#define NORV_TESTS_RENDERER_SHADOWCLOSEDNESS_H

// Whether a triangle soup bounds a closed volume: vertices are welded by position and w,
// and then every directed edge must be matched by its reverse as often as it occurs. The
// weld allows a tolerance, relative to the size of the coordinates (clipping computes the
// same point from either end of an edge) and absolute (a clipped point kept within the
// clipping epsilon outside a far plane is projected onto it, so its pair does not quite
// meet). Shared by the shadow volume tests and the shadow volume fuzz target.

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "zxlib/math/Simd.h"
#include "zxlib/math/Vector.h"

// Representative of each vertex after welding.
inline std::vector<int> zxWeldVertices(const zxVec4 *verts, int numVerts, float relTolerance, float absTolerance) {
	std::vector<int> order(static_cast<size_t>(numVerts));
	std::iota(order.begin(), order.end(), 0);
	std::sort(order.begin(), order.end(), [verts](int a, int b) { return verts[a].x < verts[b].x; });
	float maxAbs = 0.0f;
	for (int i = 0; i < numVerts; i++) {
		for (int c = 0; c < 3; c++) {
			maxAbs = std::max(maxAbs, std::fabs(verts[i][c]));
		}
	}
	const float window = absTolerance + relTolerance * (1.0f + 2.0f * maxAbs);
	const auto close = [relTolerance, absTolerance](float a, float b) {
		return std::fabs(a - b) <= absTolerance + relTolerance * (1.0f + std::max(std::fabs(a), std::fabs(b)));
	};
	// Every pair within the tolerance joins one group, so the groups do not depend on the
	// order of the vertices; joining vertices never opens a closed volume.
	std::vector<int> rep(static_cast<size_t>(numVerts));
	std::iota(rep.begin(), rep.end(), 0);
	const auto find = [&rep](int v) {
		while (rep[v] != v) {
			rep[v] = rep[rep[v]];
			v = rep[v];
		}
		return v;
	};
	for (size_t k = 0; k < order.size(); k++) {
		const zxVec4 &v = verts[order[k]];
		for (size_t j = k; j-- > 0;) {
			const zxVec4 &u = verts[order[j]];
			if (v.x - u.x > window) {
				break;
			}
			if (u.w == v.w && close(u.x, v.x) && close(u.y, v.y) && close(u.z, v.z)) {
				rep[find(order[k])] = find(order[j]);
			}
		}
	}
	for (int i = 0; i < numVerts; i++) {
		rep[i] = find(i);
	}
	return rep;
}

// Empty when closed, else a description of an unmatched edge. Indexes outside the vertices
// are reported too.
inline std::string zxOpenEdge(const zxVec4 *verts, int numVerts, const glIndex_t *indexes, int numIndexes,
							  float relTolerance, float absTolerance = 0.0f) {
	for (int i = 0; i < numIndexes; i++) {
		if (indexes[i] < 0 || indexes[i] >= numVerts) {
			return "index " + std::to_string(i) + " = " + std::to_string(indexes[i]) + " is outside " +
				   std::to_string(numVerts) + " vertices";
		}
	}
	const std::vector<int> rep = zxWeldVertices(verts, numVerts, relTolerance, absTolerance);
	std::map<std::pair<int, int>, int> edges;
	for (int i = 0; i + 2 < numIndexes; i += 3) {
		for (int k = 0; k < 3; k++) {
			const int a = rep[indexes[i + k]];
			const int b = rep[indexes[i + (k + 1) % 3]];
			if (a != b) {
				edges[std::make_pair(a, b)]++;
			}
		}
	}
	for (const auto &e : edges) {
		const auto reverse = edges.find(std::make_pair(e.first.second, e.first.first));
		const int back = reverse == edges.end() ? 0 : reverse->second;
		if (back != e.second) {
			const zxVec4 &a = verts[e.first.first];
			const zxVec4 &b = verts[e.first.second];
			std::ostringstream s;
			s << "edge (" << a.x << " " << a.y << " " << a.z << " " << a.w << ") -> (" << b.x << " " << b.y << " "
			  << b.z << " " << b.w << ") occurs " << e.second << " times, its reverse " << back;
			return s.str();
		}
	}
	return "";
}

#endif
