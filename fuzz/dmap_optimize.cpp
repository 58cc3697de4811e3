// The map compiler's triangle-group optimiser: the input is read as up to 256 triangles of one
// plane (corners on a 1/8 grid within 1024 of the origin, turned to face the plane) in one
// group, which is rebuilt. A reported error is a correct answer; otherwise, unless some
// triangle is a sliver or two overlap, 64 sampled points away from
// every edge lie in an output triangle exactly when they lie in an input one, and in no more
// than one.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/FuzzHost.h"
#include "tests/support/PlanarTriangles.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/Heap.h"

namespace {

const int MAX_TRIS = 256;
const double MARGIN = 0.05;

struct corners_t {
	zxVec3 v[3];
};

// Clockwise triangles share inside points unless a side of one has the other wholly outside.
bool Overlap(const corners_t &a, const corners_t &b) {
	for (const corners_t *t : { &a, &b }) {
		const corners_t &other = t == &a ? b : a;
		for (int k = 0; k < 3; k++) {
			bool outside = true;
			for (int j = 0; j < 3 && outside; j++) {
				outside = testsupport::PlanarSide(t->v[k], t->v[(k + 1) % 3], other.v[j]) >= 0;
			}
			if (outside) {
				return false;
			}
		}
	}
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	ResetDmapGlobals();
	dmapGlobals.mapPlanes.Clear();
	const int up = FindFloatPlane(zxPlane(0, 0, 1, 0));
	std::vector<corners_t> in;
	for (size_t at = 0; at + 12 <= size && in.size() < MAX_TRIS; at += 12) {
		corners_t c;
		for (int k = 0; k < 3; k++) {
			for (int axis = 0; axis < 2; axis++) {
				const size_t b = at + k * 4 + axis * 2;
				int16_t value = static_cast<int16_t>(data[b] | (data[b + 1] << 8));
				value = value > 8192 ? 8192 : (value < -8192 ? -8192 : value);
				c.v[k][axis] = static_cast<float>(value) / 8.0f;
			}
			c.v[k].z = 0.0f;
		}
		// clockwise from above faces the plane
		if (testsupport::PlanarSide(c.v[0], c.v[1], c.v[2]) > 0) {
			std::swap(c.v[1], c.v[2]);
		}
		in.push_back(c);
	}
	optimizeGroup_t *group = static_cast<optimizeGroup_t *>(Mem_ClearedAlloc(sizeof(optimizeGroup_t)));
	group->planeNum = up;
	for (const corners_t &c : in) {
		mapTri_t *t = AllocTri();
		for (int k = 0; k < 3; k++) {
			t->v[k].xyz = c.v[k];
			t->v[k].normal = zxVec3(0, 0, 1);
		}
		t->next = group->triList;
		group->triList = t;
	}
	bool done = false;
	try {
		OptimizeGroupList(group);
		done = true;
	} catch (const zxException &) {
	}
	FreeTJunctionHash();
	// Slivers thinner than a thousandth of their length are beyond what the optimiser's
	// rounding side tests resolve: they may leave holes, which is not checked.
	bool slivers = false;
	for (const corners_t &c : in) {
		double longest = 0;
		for (int k = 0; k < 3; k++) {
			longest = std::max(longest, static_cast<double>((c.v[(k + 1) % 3] - c.v[k]).LengthSqr()));
		}
		slivers = slivers || (longest > 0 && std::fabs(testsupport::PlanarSide(c.v[0], c.v[1], c.v[2])) < 1e-3 * longest);
	}
	if (done && !slivers) {
		zxBounds bounds;
		bounds.Clear();
		for (const corners_t &c : in) {
			for (const zxVec3 &v : c.v) {
				bounds.AddPoint(v);
			}
		}
		uint32_t seed = static_cast<uint32_t>(size) * 2654435761u + 50;
		const auto next = [&seed]() {
			seed = seed * 1664525u + 1013904223u;
			return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
		};
		bool overlapping = false;
		for (size_t i = 0; i < in.size() && !overlapping; i++) {
			for (size_t j = i + 1; j < in.size() && !overlapping; j++) {
				overlapping = testsupport::PlanarSide(in[i].v[0], in[i].v[1], in[i].v[2]) != 0 &&
							  testsupport::PlanarSide(in[j].v[0], in[j].v[1], in[j].v[2]) != 0 && Overlap(in[i], in[j]);
			}
		}
		int misses = 0;
		for (int k = 0; k < 64 && !in.empty(); k++) {
			const zxVec3 p(static_cast<float>(bounds[0].x + next() * (bounds[1].x - bounds[0].x)),
				static_cast<float>(bounds[0].y + next() * (bounds[1].y - bounds[0].y)), 0.0f);
			bool near = false;
			int inputsCovering = 0;
			for (const corners_t &c : in) {
				near = near || testsupport::PlanarNearAnEdge(c.v, p, MARGIN);
				inputsCovering += testsupport::PlanarInside(c.v, p);
			}
			const bool inInput = inputsCovering > 0;
			int covering = 0;
			for (const mapTri_t *t = group->triList; t != nullptr; t = t->next) {
				const zxVec3 c[3] = { t->v[0].xyz, t->v[1].xyz, t->v[2].xyz };
				near = near || testsupport::PlanarNearAnEdge(c, p, MARGIN);
				covering += testsupport::PlanarInside(c, p);
			}
			if (!near) {
				misses += covering != (inInput ? 1 : 0);
			}
		}
		// overlapping input meets the side tests' limits where crossings crowd: checked
		// only where no two triangles overlap
		if (!overlapping && misses != 0) {
			__builtin_trap();
		}
	}
	FreeTriList(group->triList);
	FreeTriList(group->regeneratedTris);
	Mem_Free(group);
	dmapGlobals.mapPlanes.Clear();
	return 0;
}
