// Triangle surfaces: the edge table, connectivity, plane and ray tests, and splitting and
// clipping by a plane into new closed-up meshes.
//
// Index:
//   [SECTION] scratch storage
//   [SECTION] construction and edits
//   [SECTION] edge table and connectivity
//   [SECTION] plane and ray tests
//   [SECTION] split and clip

#include "zxlib/geometry/Surface.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "zxlib/containers/Scratch.h"
#include "zxlib/geometry/PointsPlane.h"
#include "zxlib/math/Math.h"

//
// [SECTION] scratch storage
//

namespace {

const int SCRATCH_SIZE = 1024;

// Gives a side number directly: 0 is used as the front and 1 as the back, matching PLANESIDE_FRONT
// and PLANESIDE_BACK. Negative zero has its sign bit set and so yields 1.
int SignBit(const float f) { return std::signbit(f) ? 1 : 0; }

// Which way a triangle lying in the plane faces: the sign bit set means back.
int CoplanarFacing(const zxVec3 &a, const zxVec3 &b, const zxVec3 &c, const zxPlane &plane) {
	// The second factor is a - c, not c - a, so the product points against the counter-clockwise
	// normal. For a = (0,0,0), b = (1,0,0), c = (0,1,0) and a plane normal of +z the cross product
	// is (0,0,-1), f is -1 and the result is 1, back.
	const float f = ((b - a).Cross(a - c)) * plane.Normal();
	return SignBit(f);
}

} // namespace

//
// [SECTION] construction and edits
//

zxSurface::zxSurface() {}

zxSurface::zxSurface(const zxSurface &surf)
	: verts(surf.verts), indexes(surf.indexes), edges(surf.edges), edgeIndexes(surf.edgeIndexes) {}

// Negative counts are taken as zero and 8 indexes are cut to 6. The indexes are not checked
// against numVerts here.
zxSurface::zxSurface(const zxDrawVert *verts, const int numVerts, const int *indexes, const int numIndexes) {
	this->verts.SetNum(numVerts > 0 ? numVerts : 0);
	for (int i = 0; i < numVerts; i++) {
		this->verts[i] = verts[i];
	}
	// whole triangles only
	const int n = numIndexes > 0 ? numIndexes - numIndexes % 3 : 0;
	this->indexes.SetNum(n);
	for (int i = 0; i < n; i++) {
		this->indexes[i] = indexes[i];
	}
	GenerateEdgeIndexes();
}

zxSurface::~zxSurface() {}

zxSurface &zxSurface::operator=(const zxSurface &surf) {
	if (this != &surf) {
		verts = surf.verts;
		indexes = surf.indexes;
		edges = surf.edges;
		edgeIndexes = surf.edgeIndexes;
	}
	return *this;
}

zxSurface &zxSurface::operator+=(const zxSurface &surf) {
	// The appended indexes are shifted by the old vertex count: with 4 vertices present, an
	// incoming index 2 becomes 6. Vertices are not welded, so the two parts share no edge even
	// where they touch.
	const int firstVert = verts.Num();
	const int otherVerts = surf.verts.Num();
	const int otherIndexes = surf.indexes.Num();
	for (int i = 0; i < otherVerts; i++) {
		verts.Append(surf.verts[i]);
	}
	for (int i = 0; i < otherIndexes; i++) {
		indexes.Append(surf.indexes[i] + firstVert);
	}
	GenerateEdgeIndexes();
	return *this;
}

void zxSurface::Clear() {
	verts.Clear();
	indexes.Clear();
	edges.Clear();
	edgeIndexes.Clear();
}

// All four lists change hands together, because edges and edgeIndexes describe only the index list
// they were built from.
void zxSurface::SwapTriangles(zxSurface &surf) {
	verts.Swap(surf.verts);
	indexes.Swap(surf.indexes);
	edges.Swap(surf.edges);
	edgeIndexes.Swap(surf.edgeIndexes);
}

// Moving vertices leaves the edge table valid, since it stores vertex and triangle numbers but no
// positions.
void zxSurface::TranslateSelf(const zxVec3 &translation) {
	for (int i = 0; i < verts.Num(); i++) {
		verts[i].xyz += translation;
	}
}

// Normals and tangents are multiplied by the same matrix as the positions, which fits a pure
// rotation; a scaling matrix would also change their length.
void zxSurface::RotateSelf(const zxMat3 &rotation) {
	for (int i = 0; i < verts.Num(); i++) {
		verts[i].xyz *= rotation;
		verts[i].normal *= rotation;
		verts[i].tangents[0] *= rotation;
		verts[i].tangents[1] *= rotation;
	}
}

//
// [SECTION] edge table and connectivity
//

void zxSurface::GenerateEdgeIndexes() {
	// Each vertex pair gets one edge, stored with the lower vertex first. Every triangle side
	// refers to its edge by number, negative when it runs from the higher vertex to the lower.
	// Triangles 0 1 2 and 2 1 3 give the edgeIndexes 1 2 -3 -2 4 -5, and edge 2 joins them with
	// tris 0 and 3.
	const int numIndexes = indexes.Num();

	// chain heads per vertex; indexes beyond the vertex list still get a head
	int numHeads = verts.Num();
	for (int i = 0; i < numIndexes; i++) {
		if (indexes[i] >= numHeads) {
			numHeads = indexes[i] + 1;
		}
	}
	zxScratch<int, SCRATCH_SIZE> vertexEdges(numHeads);
	for (int i = 0; i < numHeads; i++) {
		vertexEdges[i] = -1;
	}
	// Links edges that have the same lower vertex, so a lookup walks only that vertex's chain.
	// Each side adds at most one edge, and the extra slot is for the dummy.
	zxScratch<int, SCRATCH_SIZE> edgeChain(numIndexes + 1);

	edgeIndexes.SetNum(numIndexes);
	edges.Clear();
	edges.Resize(numIndexes + 1);
	surfaceEdge_t dummy;
	dummy.verts[0] = dummy.verts[1] = 0;
	dummy.tris[0] = dummy.tris[1] = 0;
	// Edge 0 is a placeholder: the sign carries the direction and 0 has none, so real edges start
	// at 1. Its tris are 0 rather than -1, which keeps IsClosed from taking it for an open edge.
	edges.Append(dummy);

	for (int i = 0; i + 2 < numIndexes; i += 3) {
		const int *index = indexes.Ptr() + i;
		for (int j = 0; j < 3; j++) {
			const int a = index[j];
			const int b = index[(j + 1) % 3];
			const int lo = a < b ? a : b;
			const int hi = a < b ? b : a;
			if (lo < 0) {
				// no vertex: the side keeps no edge
				edgeIndexes[i + j] = 0;
				continue;
			}
			int edgeNum;
			for (edgeNum = vertexEdges[lo]; edgeNum >= 0; edgeNum = edgeChain[edgeNum]) {
				if (edges[edgeNum].verts[1] == hi) {
					break;
				}
			}
			if (edgeNum < 0) {
				surfaceEdge_t e;
				e.verts[0] = lo;
				e.verts[1] = hi;
				e.tris[0] = e.tris[1] = -1;
				edgeNum = edges.Append(e);
				edgeChain[edgeNum] = vertexEdges[lo];
				vertexEdges[lo] = edgeNum;
			}
			// a later triangle walking the edge the same way overwrites the earlier one
			if (a == lo) {
				// tris holds the position of the triangle's first index, a multiple of 3, not the
				// triangle number. A side whose two ends are the same vertex also lands here, so
				// its tris[1] stays -1.
				edges[edgeNum].tris[0] = i;
				edgeIndexes[i + j] = edgeNum;
			} else {
				edges[edgeNum].tris[1] = i;
				edgeIndexes[i + j] = -edgeNum;
			}
		}
	}
}

// Linear search that skips the dummy edge. The sign follows the edgeIndexes convention, so an edge
// stored as 1, 2 under number 2 is found as -2 when asked for as 2, 1; 0 means there is no such
// edge.
int zxSurface::FindEdge(int v1, int v2) const {
	const int firstVert = v1 < v2 ? v1 : v2;
	const int secondVert = v1 < v2 ? v2 : v1;
	for (int i = 1; i < edges.Num(); i++) {
		if (edges[i].verts[0] == firstVert && edges[i].verts[1] == secondVert) {
			return v1 < v2 ? i : -i;
		}
	}
	return 0;
}

// Floods from each unvisited triangle across shared edges and counts the islands. Sharing only a
// vertex does not connect triangles, and a surface without triangles is not connected.
bool zxSurface::IsConnected() const {
	const int numTris = indexes.Num() / 3;
	if (numTris == 0 || edgeIndexes.Num() < numTris * 3) {
		return false;
	}
	zxScratch<int, SCRATCH_SIZE> islandNum(numTris);
	zxScratch<int, SCRATCH_SIZE> queue(numTris);
	for (int i = 0; i < numTris; i++) {
		islandNum[i] = -1;
	}
	int numIslands = 0;
	for (int i = 0; i < numTris; i++) {
		if (islandNum[i] != -1) {
			continue;
		}
		int queueStart = 0;
		int queueEnd = 1;
		queue[0] = i;
		islandNum[i] = numIslands;
		while (queueStart < queueEnd) {
			const int curTri = queue[queueStart++];
			const int *index = edgeIndexes.Ptr() + curTri * 3;
			for (int j = 0; j < 3; j++) {
				const int edgeNum = index[j];
				// the triangle on the other side of the edge
				int nextTri = edges[abs(edgeNum)].tris[edgeNum >= 0 ? 1 : 0];
				// A non-negative edge number means this triangle is in tris[0], so its neighbour
				// is in tris[1], and the reverse for a negative one; -1 marks an open border.
				if (nextTri == -1) {
					continue;
				}
				nextTri /= 3;
				if (nextTri < 0 || nextTri >= numTris || islandNum[nextTri] != -1) {
					continue;
				}
				queue[queueEnd++] = nextTri;
				// Marked when queued, not when taken out, so a triangle enters the queue once and
				// numTris slots are enough.
				islandNum[nextTri] = numIslands;
			}
		}
		numIslands++;
	}
	return numIslands == 1;
}

// Closed means every edge is walked in both directions. A surface without edges passes, although
// IsConnected rejects it.
bool zxSurface::IsClosed() const {
	for (int i = 0; i < edges.Num(); i++) {
		if (edges[i].tris[0] < 0 || edges[i].tris[1] < 0) {
			return false;
		}
	}
	return true;
}

bool zxSurface::IsPolytope(const float epsilon) const {
	if (!IsClosed()) {
		return false;
	}
	// Convexity test: no vertex may lie more than epsilon in front of any triangle's plane. The
	// work grows with triangles times vertices.
	for (int i = 0; i + 2 < indexes.Num(); i += 3) {
		zxPlane plane;
		if (!plane.FromPoints(verts[indexes[i + 0]].xyz, verts[indexes[i + 1]].xyz, verts[indexes[i + 2]].xyz)) {
			return false;
		}
		for (int j = 0; j < verts.Num(); j++) {
			if (plane.Side(verts[j].xyz, epsilon) == PLANESIDE_FRONT) {
				return false;
			}
		}
	}
	return true;
}

//
// [SECTION] plane and ray tests
//

float zxSurface::PlaneDistance(const zxPlane &plane) const {
	// Every vertex counts, including those no triangle uses. Without vertices the result is
	// INFINITY.
	return zxPointsPlaneDistance(plane, verts.Num(), [this](int i) -> const zxVec3 & { return verts[i].xyz; });
}

int zxSurface::PlaneSide(const zxPlane &plane, const float epsilon) const {
	// A surface without vertices is reported as PLANESIDE_ON.
	return zxPointsPlaneSide(
		plane, verts.Num(), [this](int i) -> const zxVec3 & { return verts[i].xyz; }, epsilon);
}

bool zxSurface::RayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale, bool backFaceCull) const {
	scale = zxMath::INFINITY;
	if (verts.Num() == 0 || edgeIndexes.Num() < indexes.Num()) {
		return false;
	}
	// The side on which the ray passes is worked out once per edge and reused by the triangles
	// that share it.
	zxScratch<unsigned char, SCRATCH_SIZE> sidedness(edges.Num());
	for (int i = 0; i < edges.Num(); i++) {
		const zxVec3 &a = verts[edges[i].verts[1]].xyz;
		const zxVec3 &b = verts[edges[i].verts[0]].xyz;
		sidedness[i] = (unsigned char)SignBit(zxPermutedInnerProduct(a, b, start, dir));
	}

	float s = 0.0f;
	for (int i = 0; i + 2 < indexes.Num(); i += 3) {
		const int e0 = edgeIndexes[i + 0];
		const int e1 = edgeIndexes[i + 1];
		const int e2 = edgeIndexes[i + 2];
		// The stored bit belongs to the edge's own direction; a triangle that walks the edge
		// backwards sees the ray on the other side, so its bit is flipped.
		const int s0 = sidedness[abs(e0)] ^ (e0 < 0 ? 1 : 0);
		const int s1 = sidedness[abs(e1)] ^ (e1 < 0 ? 1 : 0);
		const int s2 = sidedness[abs(e2)] ^ (e2 < 0 ? 1 : 0);
		// The ray goes through the triangle when it passes all three sides on the same hand. All
		// bits set is one facing, all clear the other, which counts only without culling.
		if ((s0 & s1 & s2) || (!backFaceCull && !(s0 | s1 | s2))) {
			zxPlane plane;
			if (!plane.FromPoints(verts[indexes[i + 0]].xyz, verts[indexes[i + 1]].xyz, verts[indexes[i + 2]].xyz)) {
				return false;
			}
			// a parallel ray keeps the previous triangle's scale
			plane.RayIntersection(start, dir, s);
			// Magnitudes are compared, so hits behind start take part and scale can be negative:
			// of -0.5 and 2, -0.5 is kept.
			if (zxMath::Fabs(s) < zxMath::Fabs(scale)) {
				scale = s;
			}
		}
	}
	return zxMath::Fabs(scale) < zxMath::INFINITY;
}

bool zxSurface::LineIntersection(const zxVec3 &start, const zxVec3 &end, bool backFaceCull) const {
	float scale;
	// back faces always count for a segment
	RayIntersection(start, end - start, scale, false);
	// The direction is the unnormalised end - start, so scales from 0 to 1 lie on the segment. A
	// miss leaves INFINITY, which fails the upper bound, so the return value above is not needed.
	return scale >= 0.0f && scale <= 1.0f;
}

//
// [SECTION] split and clip
//

// The working state of one split: per-vertex sides and distances, the split vertex of
// every edge, and for each side its new surface's vertex numbers.
struct zxSurfaceSplit {
	zxScratch<float, SCRATCH_SIZE> dists;
	zxScratch<unsigned char, SCRATCH_SIZE> sides;
	// Indexed by PLANESIDE_FRONT, PLANESIDE_BACK and PLANESIDE_ON.
	int counts[3];

	zxSurfaceSplit(const zxDrawVert *verts, const int numVerts, const zxPlane &plane, const float epsilon)
		: dists(numVerts), sides(numVerts) {
		counts[0] = counts[1] = counts[2] = 0;
		for (int i = 0; i < numVerts; i++) {
			const float d = plane.Distance(verts[i].xyz);
			dists[i] = d;
			// A distance of exactly epsilon still counts as on the plane.
			if (d > epsilon) {
				sides[i] = PLANESIDE_FRONT;
			} else if (d < -epsilon) {
				sides[i] = PLANESIDE_BACK;
			} else {
				sides[i] = PLANESIDE_ON;
			}
			counts[sides[i]]++;
		}
	}
};

// Builds the front (out[0]) and, when out[1] is given, the back pieces of every triangle.
// Triangles lying in the plane go by their facing; without a back surface, front-facing
// ones are kept only with keepOn. onPlane[s], when given, collects the positions of the
// new triangle sides that lie in the plane.
void zxSurface::BuildSplit(const zxSurfaceSplit &st, const zxPlane &plane, zxSurface *out[2],
						   zxList<int> *onPlane[2], const bool keepOn) const {
	const int numVerts = verts.Num();
	// Side numbers index out: 0 is front, 1 is back. A clip passes no back surface, and the tests
	// against numSides then drop the back pieces.
	const int numSides = out[1] ? 2 : 1;

	// split vertices of the edges whose ends lie on opposite sides
	zxScratch<int, SCRATCH_SIZE> edgeSplitVertex(edges.Num());
	int numEdgeSplitVertexes = 0;
	// The dummy edge has vertex 0 at both ends, so it is never split. Sides that refer to it count
	// as unsplit too.
	for (int i = 0; i < edges.Num(); i++) {
		const int v0 = edges[i].verts[0];
		const int v1 = edges[i].verts[1];
		if (st.sides[v0] != PLANESIDE_ON && st.sides[v1] != PLANESIDE_ON && st.sides[v0] != st.sides[v1]) {
			zxDrawVert v;
			// With distances 3 and -1 the fraction is 3 / 4 = 0.75 of the way from v0. Splitting
			// per edge rather than per triangle lets both neighbours share the new vertex, so no
			// crack opens between them.
			v.LerpAll(verts[v0], verts[v1], st.dists[v0] / (st.dists[v0] - st.dists[v1]));
			// One number serves both surfaces because split vertices go in before any other, which
			// requires the out surfaces to start empty.
			edgeSplitVertex[i] = numEdgeSplitVertexes++;
			for (int s = 0; s < numSides; s++) {
				out[s]->verts.Append(v);
			}
		} else {
			edgeSplitVertex[i] = -1;
		}
	}
	for (int s = 0; s < numSides; s++) {
		out[s]->indexes.Resize(indexes.Num() + numEdgeSplitVertexes * 6);
	}

	zxScratch<int, SCRATCH_SIZE> remap0(numVerts);
	zxScratch<int, SCRATCH_SIZE> remap1(numSides > 1 ? numVerts : 0);
	int *vertexRemap[2] = { remap0.Ptr(), remap1.Ptr() };
	for (int s = 0; s < numSides; s++) {
		for (int i = 0; i < numVerts; i++) {
			vertexRemap[s][i] = -1;
		}
	}
	// vertices of this surface are copied into a side's surface on first use
	auto vert = [&](const int s, const int v) {
		if (vertexRemap[s][v] == -1) {
			// Vertices that no output triangle uses are left behind.
			vertexRemap[s][v] = out[s]->verts.Append(verts[v]);
		}
		return vertexRemap[s][v];
	};
	auto tri = [&](const int s, const int a, const int b, const int c, const bool recordFirstSide) {
		if (s >= numSides) {
			return;
		}
		zxList<int> &idx = out[s]->indexes;
		if (recordFirstSide && onPlane[s]) {
			// Records the index position where the side a -> b starts in the new surface, so
			// callers pass the side lying in the plane first.
			onPlane[s]->Append(idx.Num());
		}
		idx.Append(a);
		idx.Append(b);
		idx.Append(c);
	};

	for (int i = 0; i + 2 < indexes.Num(); i += 3) {
		const int v[3] = { indexes[i + 0], indexes[i + 1], indexes[i + 2] };
		const int split[3] = { edgeSplitVertex[abs(edgeIndexes[i + 0])], edgeSplitVertex[abs(edgeIndexes[i + 1])],
							   edgeSplitVertex[abs(edgeIndexes[i + 2])] };
		// Bit j is set when side j is split. A front vertex followed by two back ones splits sides
		// 0 and 2, giving mask 5.
		const int mask = (split[0] != -1) | ((split[1] != -1) << 1) | ((split[2] != -1) << 2);

		switch (mask) {
		case 0: {
			// whole to one side
			int s;
			if (st.sides[v[0]] == PLANESIDE_ON && st.sides[v[1]] == PLANESIDE_ON &&
				st.sides[v[2]] == PLANESIDE_ON) {
				s = CoplanarFacing(verts[v[0]].xyz, verts[v[1]].xyz, verts[v[2]].xyz, plane);
				if (s == PLANESIDE_FRONT && !out[1] && !keepOn) {
					break;
				}
			} else {
				// With no split side, front and back vertices do not occur together, so one back
				// vertex decides. This needs PLANESIDE_FRONT and PLANESIDE_ON to lack the
				// PLANESIDE_BACK bit.
				s = (st.sides[v[0]] | st.sides[v[1]] | st.sides[v[2]]) & PLANESIDE_BACK;
			}
			if (s >= numSides) {
				break;
			}
			// Taken before the triangle is appended, so n + j is the position of its side j.
			const int n = out[s]->indexes.Num();
			if (onPlane[s]) {
				for (int j = 0; j < 3; j++) {
					if (st.sides[v[j]] == PLANESIDE_ON && st.sides[v[(j + 1) % 3]] == PLANESIDE_ON) {
						onPlane[s]->Append(n + j);
					}
				}
			}
			tri(s, vert(s, v[0]), vert(s, v[1]), vert(s, v[2]), false);
			break;
		}
		case 1:
		case 2:
		case 4: {
			// one split side A -> B at sp, the third vertex O on the plane
			const int side = mask == 1 ? 0 : (mask == 2 ? 1 : 2);
			const int A = v[side];
			const int B = v[(side + 1) % 3];
			const int O = v[(side + 2) % 3];
			const int sp = split[side];
			const int sA = st.sides[A];
			const int sB = st.sides[B];
			// Tested here although tri tests too: the vert calls are evaluated first and would
			// reach for a side that has no surface or remap table.
			if (sA < numSides) {
				// A, B, O becomes sp, O, A and O, sp, B. Both keep the original winding and are
				// rotated so that the side in the plane comes first.
				tri(sA, sp, vert(sA, O), vert(sA, A), true);
			}
			if (sB < numSides) {
				tri(sB, vert(sB, O), sp, vert(sB, B), true);
			}
			break;
		}
		case 3:
		case 5:
		case 6: {
			// two split sides around the lone vertex L; A follows L, B precedes it
			const int l = mask == 3 ? 1 : (mask == 6 ? 2 : 0);
			const int L = v[l];
			const int A = v[(l + 1) % 3];
			const int B = v[(l + 2) % 3];
			const int sBL = split[(l + 2) % 3];
			const int sLA = split[l];
			const int sL = st.sides[L];
			// L has split sides, so it is not on the plane, and flipping the lowest bit turns
			// front into back or the reverse.
			const int sO = sL ^ 1;
			if (sL < numSides) {
				tri(sL, sLA, sBL, vert(sL, L), true);
			}
			if (sO < numSides) {
				// The part away from L is a quad, cut into two triangles along B to sLA. Only the
				// first has a side in the plane, hence the single record.
				tri(sO, sBL, sLA, vert(sO, B), true);
				tri(sO, vert(sO, A), vert(sO, B), sLA, false);
			}
			break;
		}
		default:
			// three split sides cannot happen with two sides of a plane
			break;
		}
	}
}

// Returns the side the surface lies on, or PLANESIDE_CROSS when both pieces are made. The surfaces
// handed out are newly allocated and belong to the caller. The on-plane arrays are written only
// for PLANESIDE_CROSS, and need room for every recorded side plus the closing -1.
int zxSurface::Split(const zxPlane &plane, const float epsilon, zxSurface **front, zxSurface **back,
					 int *frontOnPlaneEdges, int *backOnPlaneEdges) const {
	const zxSurfaceSplit st(verts.Ptr(), verts.Num(), plane, epsilon);
	*front = *back = nullptr;

	if (!st.counts[PLANESIDE_FRONT] && !st.counts[PLANESIDE_BACK]) {
		int facing = PLANESIDE_FRONT;
		// With every vertex on the plane the first triangle decides for the whole surface; without
		// triangles it goes to the front.
		if (indexes.Num() >= 3) {
			facing = CoplanarFacing(verts[indexes[0]].xyz, verts[indexes[1]].xyz, verts[indexes[2]].xyz, plane);
		}
		if (facing) {
			*back = new zxSurface(*this);
			return PLANESIDE_BACK;
		}
		*front = new zxSurface(*this);
		return PLANESIDE_FRONT;
	}
	if (!st.counts[PLANESIDE_BACK]) {
		*front = new zxSurface(*this);
		return PLANESIDE_FRONT;
	}
	if (!st.counts[PLANESIDE_FRONT]) {
		*back = new zxSurface(*this);
		return PLANESIDE_BACK;
	}

	// Held by unique_ptr until both pieces are complete, so an exception on the way frees them.
	std::unique_ptr<zxSurface> f(new zxSurface());
	std::unique_ptr<zxSurface> b(new zxSurface());
	zxList<int> frontEdges, backEdges;
	zxSurface *out[2] = { f.get(), b.get() };
	zxList<int> *onPlane[2] = { frontOnPlaneEdges ? &frontEdges : nullptr, backOnPlaneEdges ? &backEdges : nullptr };
	BuildSplit(st, plane, out, onPlane, false);

	// BuildSplit fills only vertices and indexes, so each piece needs its own edge table.
	f->GenerateEdgeIndexes();
	b->GenerateEdgeIndexes();

	if (frontOnPlaneEdges) {
		for (int i = 0; i < frontEdges.Num(); i++) {
			frontOnPlaneEdges[i] = frontEdges[i];
		}
		frontOnPlaneEdges[frontEdges.Num()] = -1;
	}
	if (backOnPlaneEdges) {
		for (int i = 0; i < backEdges.Num(); i++) {
			backOnPlaneEdges[i] = backEdges[i];
		}
		backOnPlaneEdges[backEdges.Num()] = -1;
	}
	*front = f.release();
	*back = b.release();
	return PLANESIDE_CROSS;
}

// Keeps the part in front of the plane. False means the surface was cleared. keepOn matters only
// when vertices lie on both sides of the plane, as the cases before BuildSplit do not consult it.
bool zxSurface::ClipInPlace(const zxPlane &plane, const float epsilon, const bool keepOn) {
	const zxSurfaceSplit st(verts.Ptr(), verts.Num(), plane, epsilon);

	if (!st.counts[PLANESIDE_FRONT] && st.counts[PLANESIDE_BACK]) {
		Clear();
		return false;
	}
	if (!st.counts[PLANESIDE_FRONT] && !st.counts[PLANESIDE_BACK]) {
		int facing = PLANESIDE_FRONT;
		if (indexes.Num() >= 3) {
			facing = CoplanarFacing(verts[indexes[0]].xyz, verts[indexes[1]].xyz, verts[indexes[2]].xyz, plane);
		}
		if (facing) {
			Clear();
			return false;
		}
		return true;
	}
	if (!st.counts[PLANESIDE_BACK]) {
		return true;
	}

	// BuildSplit reads this surface while it writes, so the result is built apart and swapped in;
	// the old lists go away with kept.
	zxSurface kept;
	zxSurface *out[2] = { &kept, nullptr };
	zxList<int> *onPlane[2] = { nullptr, nullptr };
	BuildSplit(st, plane, out, onPlane, keepOn);
	SwapTriangles(kept);
	// Must follow the swap: kept never had an edge table, so the lists just taken over are empty.
	GenerateEdgeIndexes();
	return true;
}
