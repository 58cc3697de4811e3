#ifndef NORV_RENDERER_INTERSECTIONSCISSOR_H
#define NORV_RENDERER_INTERSECTIONSCISSOR_H

// Small convex polyhedra with homogeneous vertices (w = 0 lies at infinity), for the screen
// rectangle of where a light's box and the shadow an entity's box casts in it meet. Face
// planes face out: x is inside when x . plane <= 0 for every face.

#include <cstring>

#include "zxlib/math/Vector.h"

class zxBounds;

// In place, with a checked push: false when full.
template <typename T, int N> struct zxFixedArray {
	T items[N];
	int s = 0;

	zxFixedArray() = default;
	zxFixedArray(const zxFixedArray &o) { *this = o; }
	// Small arrays whole, in one fixed-size move; of large ones, whose room mostly stays
	// unused, only the items in use.
	zxFixedArray &operator=(const zxFixedArray &o) {
		s = o.s;
		if (sizeof(items) <= 64) {
			std::memcpy(static_cast<void *>(items), static_cast<const void *>(o.items), sizeof(items));
		} else {
			for (int i = 0; i < s; i++) {
				items[i] = o.items[i];
			}
		}
		return *this;
	}
	bool push(const T &t) {
		if (s >= N) {
			return false;
		}
		items[s++] = t;
		return true;
	}
	T &operator[](int i) { return items[i]; }
	const T &operator[](int i) const { return items[i]; }
	int size() const { return s; }
	void empty() { s = 0; }
};

struct hpoly_t {
	zxFixedArray<int, 4> vi; // vertex indexes in order
	zxFixedArray<int, 4> ni; // for edge j, the neighbouring face or -1
	zxVec4 plane;
};

struct hedge_t {
	int vi[2];
	int pi[2];
};

struct zxPolyhedron {
	// Room for the shadow of any face mask, even of faces no light sees together.
	zxFixedArray<zxVec4, 16> v;
	zxFixedArray<hpoly_t, 16> p;
	zxFixedArray<hedge_t, 32> e;

	void compute_neighbors();
	void recompute_planes();
	void transform_vertices(const float m[16]);
	void transform(const float m[16]);
};

// Segment end points, two a segment: room for every edge of a shadow volume and a box.
typedef zxFixedArray<zxVec4, 128> zxSegmentList;

zxVec3 homogeneous_difference(const zxVec4 &a, const zxVec4 &b);
zxVec4 compute_homogeneous_plane(zxVec4 a, zxVec4 b, zxVec4 c);
const zxPolyhedron &UnitCubeTopology();
zxPolyhedron PolyhedronFromBounds(const zxBounds &b);
// The topology of the shadow of a box whose faces in the mask see the light; no vertices.
const zxPolyhedron &ShadowTopology(int mask);
zxPolyhedron make_sv(const zxPolyhedron &occluder, const zxVec4 &light);
// False when the list is full.
bool polyhedron_edges(zxPolyhedron &a, zxSegmentList &out);
bool clip_segments(const zxPolyhedron &ph, const zxSegmentList &in, zxSegmentList &out);

#endif
