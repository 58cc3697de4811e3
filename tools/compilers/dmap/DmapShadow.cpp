// Precomputed shadow volumes of the world's lights. The renderer's volume builder clips a
// light's casters to each of its frustums and hands each frustum's front caps here: seen from
// the light, the parts hidden behind nearer casters go, the rest is merged per plane and welded,
// and the caps, the silhouette quads to the far plane and (at the higher levels) the quads cut
// against each other in their plane through the light are built. The joined volume comes back
// here to be welded and tidied.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "framework/Common.h"
#include "framework/StandIns.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/Heap.h"

namespace {

const float EDGE_EPSILON = 0.1f;       // outside a triangle's light frustum
const float EDGE_PLANE_EPSILON = 0.1f; // on a silhouette plane, and quad splitting
const float UNIQUE_EPSILON = 0.1f;     // welding, per axis
const float CLIP_EPSILON = 0.1f;       // winding splits
// Corners and their projections share the table, so at most half of this can be used up before
// ProjectUniqued.
const int MAX_UNIQUED = 100000;

// Corners relative to the light, so every edge plane passes through the origin.
struct shadowTri_t {
	zxVec3 v[3];
	zxVec3 edge[3]; // inside the triangle's light frustum where p * edge[j] > 0 for all j
	int index[3];   // welded corners
	zxPlane plane;
	// Keeps triangles of one plane together in OptimizeOutputTris; fragments inherit it from the
	// triangle they were cut from.
	int planeNum;
};

// A directed edge between two numbers in the weld table. nextEdge chains the edges that share a
// silhouette plane.
struct shadowOptEdge_t {
	int index[2];
	shadowOptEdge_t *nextEdge;
};

// Spans nearV[0], nearV[1], farV[1], farV[0].
struct silQuad_t {
	// Numbers in the weld table. A fresh quad's far corner is its near corner plus
	// numUniquedBeforeProjection; cuts can bring in other numbers.
	int nearV[2];
	int farV[2];
	silQuad_t *nextQuad;
};

// The plane goes through the light, which is the origin here, so the normal alone describes it.
// The lists point into silEdges and silQuads.
struct silPlane_t {
	zxVec3 normal;
	shadowOptEdge_t *edges;
	silQuad_t *fragmentedQuads;
};

// Module storage, reset on every call.
shadowTri_t outputTris[MAX_SHADOW_TRIS];
int numOutputTris;
shadowOptEdge_t silEdges[MAX_SHADOW_SIL_EDGES];
int numShadowSilEdges;
silQuad_t silQuads[MAX_SHADOW_SIL_QUADS];
int numSilQuads;
std::vector<silPlane_t> silPlanes;
// Counts the times a triangle or one of its fragments was cut against an occluder. ClipOccluders
// clears it for each input triangle.
int c_removedFragments;

optimizedShadow_t ret;
// Room in ret.indexes, in indexes and not bytes.
int maxRetIndexes;

// Welded points and a grid of cells one epsilon wide over them: a point within the epsilon on
// every axis lies in one of the 27 cells around it, and the lowest number found there is the
// one a search from the first point finds.
class zxWeldTable {
public:
	void Reset(int max) {
		points.clear();
		cells.clear();
		maxPoints = max;
	}
	int Num() const { return static_cast<int>(points.size()); }
	int Max() const { return maxPoints; }
	const zxVec3 &operator[](int i) const { return points[i]; }

	// Returns the number of a stored point near v or adds v. Welding compares with stored points
	// only: 0, 0.08 and 0.16 along one axis give two points, since 0.08 becomes the first and 0.16
	// is too far from it.
	int FindUniqueVert(const zxVec3 &v) {
		int cell[3];
		if (CellOf(v, cell)) {
			int found = -1;
			for (int dx = -1; dx <= 1; dx++) {
				for (int dy = -1; dy <= 1; dy++) {
					for (int dz = -1; dz <= 1; dz++) {
						const auto it = cells.find(Key(cell[0] + dx, cell[1] + dy, cell[2] + dz));
						if (it == cells.end()) {
							continue;
						}
						// Taking the lowest number makes the result independent of the order in
						// which the cells are visited.
						for (int i : it->second) {
							if ((found == -1 || i < found) && Near(points[i], v)) {
								found = i;
							}
						}
					}
				}
			}
			if (found != -1) {
				return found;
			}
		}
		// The limit matters only when a new point is needed; a match is still returned from a full
		// table.
		if (Num() == maxPoints) {
			common->Error("FindUniqueVert: numUniqued == maxUniqued");
		}
		return Add(v);
	}
	// Without welding.
	int Add(const zxVec3 &v) {
		// No limit is tested here, so a caller that skips FindUniqueVert must check the room
		// itself.
		const int i = Num();
		points.push_back(v);
		int cell[3];
		// A point without a cell still gets a number, but no search will find it, so each repeat
		// of it gets a new one.
		if (CellOf(v, cell)) {
			cells[Key(cell[0], cell[1], cell[2])].push_back(i);
		}
		return i;
	}

private:
	static bool Near(const zxVec3 &a, const zxVec3 &b) {
		return std::fabs(a.x - b.x) < UNIQUE_EPSILON && std::fabs(a.y - b.y) < UNIQUE_EPSILON &&
			   std::fabs(a.z - b.z) < UNIQUE_EPSILON;
	}
	// False for a point no other can be near (not finite).
	static bool CellOf(const zxVec3 &v, int cell[3]) {
		for (int i = 0; i < 3; i++) {
			// For example 0.95 falls in cell 9 and 1.02 in cell 10. They are 0.07 apart and weld,
			// which is why the neighbouring cells are searched too.
			const double c = std::floor(static_cast<double>(v[i]) / UNIQUE_EPSILON);
			// Written this way round, the test also rejects not-a-number, and it keeps the cast to
			// int within range.
			if (!(c > -1.0e9 && c < 1.0e9)) {
				return false;
			}
			cell[i] = static_cast<int>(c);
		}
		return true;
	}
	static uint64_t Key(int x, int y, int z) {
		// Each axis keeps 21 bits, so cells 2097152 apart share a key. That only lengthens a
		// cell's list, because Near compares the points themselves.
		const auto part = [](int c) { return static_cast<uint64_t>(static_cast<uint32_t>(c) & 0x1FFFFF); };
		return (part(x) << 42) | (part(y) << 21) | part(z);
	}

	std::vector<zxVec3> points;
	std::unordered_map<uint64_t, std::vector<int>> cells;
	int maxPoints = 0;
};

zxWeldTable uniqued;
// The offset from a welded corner to its projection: corner i has its far copy at i plus this.
int numUniquedBeforeProjection;

zxVec3 Unit(const zxVec3 &v) {
	const float length = v.Length();
	// A zero vector stays zero instead of dividing by zero, and callers can recognise a degenerate
	// case by it.
	return length > 0.0f ? v * (1.0f / length) : zxVec3(0.0f, 0.0f, 0.0f);
}

void CreateEdgesForTri(shadowTri_t &tri) {
	for (int j = 0; j < 3; j++) {
		// The normal of the plane through the light and edge j. If the edge points straight at the
		// light the result is zero; TriOutsideTri then reports a separation, so such a triangle
		// neither hides others nor gets clipped.
		tri.edge[j] = Unit(tri.v[(j + 1) % 3].Cross(tri.v[j]));
	}
}

// a lies outside b's light frustum, with a margin.
bool TriOutsideTri(const shadowTri_t &a, const shadowTri_t &b) {
	// One edge plane with all three corners of a on its outer side is enough. The edges are unit
	// length, so the products are distances, and an overlap of up to 0.1 still counts as outside,
	// which keeps neighbours with a common edge from cutting each other.
	for (int j = 0; j < 3; j++) {
		bool outside = true;
		for (int k = 0; k < 3 && outside; k++) {
			outside = a.v[k] * b.edge[j] <= EDGE_EPSILON;
		}
		if (outside) {
			return true;
		}
	}
	return false;
}

// Some corner of tri lies beyond other, seen from the light.
bool TriBehindTri(const shadowTri_t &tri, const shadowTri_t &other) {
	for (int k = 0; k < 3; k++) {
		// The normal points away from the light, so a positive distance means beyond the plane.
		if (other.plane.Distance(tri.v[k]) > 0.0f) {
			return true;
		}
	}
	return false;
}

void AddOutputTri(const shadowTri_t &tri) {
	if (numOutputTris == MAX_SHADOW_TRIS) {
		common->Error("numOutputTris == MAX_SHADOW_TRIS");
	}
	outputTris[numOutputTris++] = tri;
}

// Tests the triangle against the occluders from startTri on. The first one that may hide part of
// it cuts it up: the uncovered pieces go on alone from the next occluder and the covered rest is
// dropped. A triangle that passes all of them is stored.
void ClipTriangle_r(const shadowTri_t &tri, int startTri, int skipTri, int numTris, const shadowTri_t *tris) {
	for (int i = startTri; i < numTris; i++) {
		// Fragments carry the same skipTri, as they must not be hidden by the triangle they came
		// from.
		if (i == skipTri) {
			continue;
		}
		const shadowTri_t &other = tris[i];
		// The frustum test is made both ways because the separating edge may belong to either
		// triangle.
		if (TriOutsideTri(tri, other) || TriOutsideTri(other, tri) || !TriBehindTri(tri, other)) {
			continue;
		}
		zxWinding *w = new zxWinding(tri.v, 3);
		for (int j = 0; j < 4 && w != nullptr; j++) {
			// First other's own plane, which keeps what lies beyond it, then its three edge
			// planes, which keep what lies inside its frustum.
			const zxPlane plane = j == 0 ? other.plane : zxPlane(other.edge[j - 1], 0.0f);
			zxWinding *front = nullptr;
			zxWinding *back = nullptr;
			w->Split(plane, CLIP_EPSILON, &front, &back);
			delete w;
			// The front part shrinks with each cut, and the pieces split off behind do not
			// overlap, so no area is stored twice.
			w = front;
			if (back == nullptr) {
				continue;
			}
			// what is in front of other, or outside its frustum, may still hide behind a later one
			for (int k = 2; k < back->GetNumPoints(); k++) {
				shadowTri_t fragment = tri;
				fragment.v[0] = (*back)[0].ToVec3();
				fragment.v[1] = (*back)[k - 1].ToVec3();
				fragment.v[2] = (*back)[k].ToVec3();
				CreateEdgesForTri(fragment);
				ClipTriangle_r(fragment, i + 1, skipTri, numTris, tris);
			}
			delete back;
		}
		delete w; // behind other and inside its frustum: hidden
		// Counted even if the last cuts left nothing hidden, so zero means that no occluder cut
		// the triangle at all.
		c_removedFragments++;
		return;
	}
	AddOutputTri(tri);
}

void ClipOccluders(const zxVec4 *verts, const glIndex_t *indexes, int numIndexes, const zxVec3 &projectionOrigin) {
	// Indexes beyond the last whole triangle are ignored.
	const int numTris = numIndexes > 0 ? numIndexes / 3 : 0;
	common->Printf("ClipOccluders: %i triangles\n", numTris);
	// on the heap: lit maps hand over tens of thousands
	std::vector<shadowTri_t> tris(static_cast<size_t>(numTris));
	for (int i = 0; i < numTris; i++) {
		shadowTri_t &tri = tris[i];
		memset(static_cast<void *>(&tri), 0, sizeof(tri));
		for (int k = 0; k < 3; k++) {
			// The corner order is reversed, which makes the edge planes face inward and the normal
			// point away from the light. The front caps are turned back when the result is
			// written.
			tri.v[2 - k] = verts[indexes[i * 3 + k]].ToVec3() - projectionOrigin;
		}
		const zxVec3 normal = Unit((tri.v[2] - tri.v[0]).Cross(tri.v[1] - tri.v[0]));
		tri.plane.SetNormal(normal);
		tri.plane.SetDist(tri.v[0] * normal);
		tri.planeNum = FindFloatPlane(tri.plane);
		CreateEdgesForTri(tri);
	}
	int invisible = 0;
	int visible = 0;
	int fragmented = 0;
	numOutputTris = 0;
	for (int i = 0; i < numTris; i++) {
		// Each triangle is compared with all the others, so the work grows with the square of
		// their number.
		c_removedFragments = 0;
		const int before = numOutputTris;
		ClipTriangle_r(tris[i], 0, i, numTris, tris.data());
		if (numOutputTris == before) {
			invisible++;
		} else if (c_removedFragments == 0) {
			visible++;
			outputTris[before] = tris[i];
			numOutputTris = before + 1;
		} else {
			fragmented++;
			// At this level only wholly hidden triangles go. A partly hidden one returns whole in
			// the place of its pieces: with 10 stored before it and 4 pieces, slot 10 is
			// overwritten and the count drops from 14 to 11.
			if (dmapGlobals.shadowOptLevel == SO_CULL_OCCLUDED) {
				outputTris[before] = tris[i];
				numOutputTris = before + 1;
			}
		}
	}
	common->Printf("%i triangles completely invisible\n", invisible);
	common->Printf("%i triangles completely visible\n", visible);
	common->Printf("%i triangles fragmented\n", fragmented);
	common->Printf("%i shadowing fragments before optimization\n", numOutputTris);
}

// The survivors merged per plane; only their corners are rewritten.
void OptimizeOutputTris() {
	if (numOutputTris == 0) {
		return;
	}
	optimizeGroup_t *groups = nullptr;
	for (int i = 0; i < numOutputTris; i++) {
		const shadowTri_t &tri = outputTris[i];
		optimizeGroup_t *group = groups;
		// A linear search through the groups, one for each plane number met so far.
		while (group != nullptr && group->planeNum != tri.planeNum) {
			group = group->nextGroup;
		}
		if (group == nullptr) {
			group = static_cast<optimizeGroup_t *>(Mem_ClearedAlloc(sizeof(optimizeGroup_t)));
			group->planeNum = tri.planeNum;
			group->nextGroup = groups;
			groups = group;
		}
		mapTri_t *m = AllocTri();
		for (int k = 0; k < 3; k++) {
			m->v[k].xyz = tri.v[k];
		}
		m->next = group->triList;
		group->triList = m;
	}
	struct groupsGuard { // the groups go on every way out
		optimizeGroup_t *&groups;
		~groupsGuard() { FreeOptimizeGroupList(groups); }
	} guard{ groups };
	OptimizeGroupList(groups);
	// The results refill the array from the start. The edges, plane and planeNum in these slots no
	// longer belong to the corners; later steps use only v and index, and UniqueVerts sets index
	// first.
	numOutputTris = 0;
	for (const optimizeGroup_t *group = groups; group != nullptr; group = group->nextGroup) {
		for (const mapTri_t *m = group->triList; m != nullptr; m = m->next) {
			if (numOutputTris == MAX_SHADOW_TRIS) {
				common->Error("numOutputTris == MAX_SHADOW_TRIS");
			}
			for (int k = 0; k < 3; k++) {
				outputTris[numOutputTris].v[k] = m->v[k].xyz;
			}
			numOutputTris++;
		}
	}
}

// Fills the table from empty with corners relative to the light, so the numbers given out before
// projection are 0 to Num() - 1 without gaps.
void UniqueVerts() {
	uniqued.Reset(MAX_UNIQUED);
	for (int i = 0; i < numOutputTris; i++) {
		for (int k = 0; k < 3; k++) {
			outputTris[i].index[k] = uniqued.FindUniqueVert(outputTris[i].v[k]);
		}
	}
}

// Finds the edges that no neighbour shares. Each triangle adds three directed keys; after sorting,
// the two directions of one edge stand side by side and cancel, and what is left is the
// silhouette.
void GenerateSilEdges() {
	std::vector<uint64_t> keys;
	keys.reserve(static_cast<size_t>(numOutputTris) * 3);
	for (int i = 0; i < numOutputTris; i++) {
		const int *index = outputTris[i].index;
		// Welding may have collapsed the triangle; its edges would give a zero-length one and a
		// pair that bounds nothing.
		if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2]) {
			continue;
		}
		for (int j = 0; j < 3; j++) {
			keys.push_back(SilEdgeKey(index[j], index[(j + 1) % 3]));
		}
	}
	std::sort(keys.begin(), keys.end());
	numShadowSilEdges = 0;
	for (size_t i = 0; i < keys.size(); i++) {
		// The two directions of an edge differ only in the lowest bit. Two keys of the same
		// direction give 0 and do not cancel, so two of one direction and one of the other leave a
		// single edge.
		if (i + 1 < keys.size() && (keys[i] ^ keys[i + 1]) == 1) {
			i++; // shared by two triangles
			continue;
		}
		if (numShadowSilEdges == MAX_SHADOW_SIL_EDGES) {
			common->Error("numSilEdges == MAX_SIL_EDGES");
		}
		const int larger = static_cast<int>(keys[i] >> 33);
		const int smaller = static_cast<int>((keys[i] >> 1) & 0xFFFFFFFFu);
		shadowOptEdge_t &e = silEdges[numShadowSilEdges++];
		e.nextEdge = nullptr;
		// The low bit tells that the edge ran from the smaller number to the larger, so its
		// direction is restored.
		if (keys[i] & 1) {
			e.index[0] = smaller;
			e.index[1] = larger;
		} else {
			e.index[0] = larger;
			e.index[1] = smaller;
		}
	}
}

// Appends the projection of every welded corner onto the far plane, in the same order, so that
// near and far corners are linked by a fixed offset.
void ProjectUniqued(const zxVec3 &projectionOrigin, const zxPlane &projectionPlane) {
	zxVec4 mat[4];
	R_LightProjectionMatrix(projectionOrigin, projectionPlane, mat);
	// Taken once, because Num() grows inside the loop.
	const int n = uniqued.Num();
	if (n * 2 > uniqued.Max()) {
		common->Error("ProjectUniqued: numUniqued * 2 > maxUniqued");
	}
	for (int i = 0; i < n; i++) {
		// The matrix works in world space while the table is relative to the light, so the origin
		// is added before and taken off after.
		const zxVec3 p = uniqued[i] + projectionOrigin;
		const zxVec4 h(p.x, p.y, p.z, 1.0f);
		const float w = mat[3] * h;
		const zxVec3 projected((mat[0] * h) / w, (mat[1] * h) / w, (mat[2] * h) / w);
		// Add and not FindUniqueVert: welding two projections together would break the offset
		// between a corner and its far copy.
		uniqued.Add(projected - projectionOrigin);
	}
}

// Sorts the silhouette edges into planes through the light. An edge joins the first plane that has
// both its ends within 0.1, and otherwise starts one with its own normal.
void GenerateSilPlanes() {
	silPlanes.clear();
	// There can be no more planes than edges, so the vector does not move while it is filled.
	silPlanes.reserve(static_cast<size_t>(numShadowSilEdges));
	for (int i = 0; i < numShadowSilEdges; i++) {
		shadowOptEdge_t &e = silEdges[i];
		if (e.index[0] == e.index[1]) {
			continue;
		}
		const zxVec3 &a = uniqued[e.index[0]];
		const zxVec3 &b = uniqued[e.index[1]];
		silPlane_t *found = nullptr;
		for (silPlane_t &plane : silPlanes) {
			if (std::fabs(a * plane.normal) < EDGE_PLANE_EPSILON && std::fabs(b * plane.normal) < EDGE_PLANE_EPSILON) {
				found = &plane;
				break;
			}
		}
		if (found != nullptr) {
			e.nextEdge = found->edges;
			found->edges = &e;
			continue;
		}
		silPlanes.push_back({ Unit(b.Cross(a)), &e, nullptr });
		e.nextEdge = nullptr;
	}
}

// Puts a finished quad at the head of its plane's list, in fixed storage that raises an error when
// full.
void SaveQuad(silPlane_t &plane, const silQuad_t &quad) {
	if (numSilQuads == MAX_SHADOW_SIL_QUADS) {
		common->Error("numSilQuads == MAX_SIL_QUADS");
	}
	silQuad_t &saved = silQuads[numSilQuads++];
	saved = quad;
	saved.nextQuad = plane.fragmentedQuads;
	plane.fragmentedQuads = &saved;
}

silQuad_t Quad(int near0, int near1, int far0, int far1) {
	return { { near0, near1 }, { far0, far1 }, nullptr };
}

// Goes through the weld table so that cuts made at one place from different quads get one number;
// opposite quads are later matched by these numbers.
int WeldBetween(int a, int b, float f) {
	return uniqued.FindUniqueVert(uniqued[a] * (1.0f - f) + uniqued[b] * f);
}

// Cut where other silhouette edges of the plane cross the quad, so that quads meeting from
// both sides can be matched and dropped.
void FragmentSilQuad(silQuad_t quad, silPlane_t &plane, shadowOptEdge_t *startEdge, const shadowOptEdge_t *skipEdge) {
	// A cut that welded both near corners together leaves no width, and the piece is dropped.
	if (quad.nearV[0] == quad.nearV[1]) {
		return;
	}
	// Each cut sends one piece into a recursive call that starts at the next edge, while the loop
	// carries on with the other. The last one left is stored.
	for (shadowOptEdge_t *check = startEdge; check != nullptr; check = check->nextEdge) {
		if (check == skipEdge || check->index[0] == check->index[1]) {
			continue;
		}
		for (int i = 0; i < 2; i++) {
			// A plane through the light and one end of the check edge, at right angles to the
			// silhouette plane. It separates what lies beside the edge from what lies in line with
			// it.
			zxVec3 q = Unit(uniqued[check->index[i]].Cross(plane.normal));
			// Unit gives a length of about one or zero, so this only filters out the zero case.
			if (q.Length() < 0.9f) {
				continue;
			}
			// Turned so that the other end of the check edge is on the negative side; positive
			// then means past this end.
			if (uniqued[check->index[1 - i]] * q > 0.0f) {
				q = -q;
			}
			const float dn0 = uniqued[quad.nearV[0]] * q;
			const float dn1 = uniqued[quad.nearV[1]] * q;
			const float df0 = uniqued[quad.farV[0]] * q;
			const float df1 = uniqued[quad.farV[1]] * q;
			// A cut needs a near and a far corner clearly on each side. Touching within 0.1 leaves
			// the quad whole and avoids slivers.
			const bool firstPositive = dn0 > EDGE_PLANE_EPSILON && df0 > EDGE_PLANE_EPSILON &&
									   dn1 < -EDGE_PLANE_EPSILON && df1 < -EDGE_PLANE_EPSILON;
			const bool secondPositive = dn0 < -EDGE_PLANE_EPSILON && df0 < -EDGE_PLANE_EPSILON &&
										dn1 > EDGE_PLANE_EPSILON && df1 > EDGE_PLANE_EPSILON;
			if (!firstPositive && !secondPositive) {
				continue;
			}
			// The fraction is taken along the far side: distances of 30 and -10 give 30 / 40 =
			// 0.75, counted from farV[0].
			const float f = df0 / (df0 - df1);
			if (!(f > 0.0001f && f < 0.9999f)) {
				common->Error("Bad silQuad fraction");
			}
			const int nearMid = WeldBetween(quad.nearV[0], quad.nearV[1], f);
			const int farMid = WeldBetween(quad.farV[0], quad.farV[1], f);
			if (firstPositive) {
				// The piece past the end of the check edge goes on to the later edges; the piece
				// beside the edge stays here.
				FragmentSilQuad(Quad(quad.nearV[0], nearMid, quad.farV[0], farMid), plane, check->nextEdge, skipEdge);
				quad = Quad(nearMid, quad.nearV[1], farMid, quad.farV[1]);
			} else {
				FragmentSilQuad(Quad(nearMid, quad.nearV[1], farMid, quad.farV[1]), plane, check->nextEdge, skipEdge);
				quad = Quad(quad.nearV[0], nearMid, quad.farV[0], farMid);
			}
		}
		// the plane through the light that holds the check edge
		const zxVec3 q = Unit((uniqued[check->index[1]] - uniqued[check->index[0]]).Cross(plane.normal));
		// The offset of the check edge's line along q. With it taken off, the sign of a distance
		// tells on which side of that line, within the silhouette plane, a corner lies.
		const float o = uniqued[check->index[1]] * q;
		const float dn0 = uniqued[quad.nearV[0]] * q - o;
		const float df0 = uniqued[quad.farV[0]] * q - o;
		// Near and far corner on opposite sides mean that the check edge crosses the quad between
		// its near and far ends.
		if (!((dn0 >= EDGE_PLANE_EPSILON && df0 <= -EDGE_PLANE_EPSILON) ||
			  (dn0 <= -EDGE_PLANE_EPSILON && df0 >= EDGE_PLANE_EPSILON))) {
			continue;
		}
		// Distances of 20 near and -60 far give 20 / 80 = 0.25, a quarter of the way out from the
		// near corner.
		const float f = dn0 / (dn0 - df0);
		const int p1 = WeldBetween(quad.nearV[0], quad.farV[0], f);
		const float dn1 = uniqued[quad.nearV[1]] * q - o;
		const float df1 = uniqued[quad.farV[1]] * q - o;
		const float g = dn1 / (dn1 - df1);
		if (!(g >= 0.0f && g <= 1.0f)) { // not-a-number too
			continue;
		}
		const int p2 = WeldBetween(quad.nearV[1], quad.farV[1], g);
		// The far piece starts on the check edge's line and is passed on; the near piece stays for
		// the next edge.
		FragmentSilQuad(Quad(p1, p2, quad.farV[0], quad.farV[1]), plane, check->nextEdge, skipEdge);
		quad = Quad(quad.nearV[0], quad.nearV[1], p1, p2);
	}
	SaveQuad(plane, quad);
}

void FragmentSilQuads() {
	numSilQuads = 0;
	const int p = numUniquedBeforeProjection;
	for (silPlane_t &plane : silPlanes) {
		// Each edge's quad is tested against all the edges of its plane except itself.
		for (shadowOptEdge_t *e = plane.edges; e != nullptr; e = e->nextEdge) {
			if (e->index[0] == e->index[1]) {
				common->Error("FragmentSilQuads: degenerate edge");
			}
			// Cutting adds points behind the projections, but numbers already given out do not
			// change, so the offset holds for every edge.
			FragmentSilQuad(Quad(e->index[0], e->index[1], e->index[0] + p, e->index[1] + p), plane, plane.edges, e);
		}
	}
}

// The room grows: merging a plane's quads fixes their t-junctions again, which may make
// more triangles than the quads' two each, and a fixed room ended valid compiles.
void AddRetIndex(int index) {
	if (ret.totalIndexes == maxRetIndexes) {
		// The added 6 lets it grow from a capacity of zero as well.
		maxRetIndexes = maxRetIndexes * 2 + 6;
		glIndex_t *grown = static_cast<glIndex_t *>(Mem_Alloc(static_cast<int>(sizeof(glIndex_t)) * maxRetIndexes));
		memcpy(grown, ret.indexes, sizeof(glIndex_t) * static_cast<size_t>(ret.totalIndexes));
		Mem_Free(ret.indexes);
		ret.indexes = grown;
	}
	ret.indexes[ret.totalIndexes++] = index;
}

// Turns the remaining quads of each plane into triangles, merged at the highest of the levels
// tested here, and appends them to ret.
void EmitFragmentedSilQuads() {
	for (silPlane_t &plane : silPlanes) {
		optimizeGroup_t groups[2];
		// Zeroed so that both triangle lists are empty and nextGroup ends each group, which lets
		// OptimizeGroupList take one alone.
		memset(static_cast<void *>(groups), 0, sizeof(groups));
		groups[0].planeNum = FindFloatPlane(zxPlane(plane.normal, 0.0f));
		groups[1].planeNum = FindFloatPlane(zxPlane(-plane.normal, 0.0f));
		for (const silQuad_t *q1 = plane.fragmentedQuads; q1 != nullptr; q1 = q1->nextQuad) {
			bool opposite = false;
			for (const silQuad_t *q2 = plane.fragmentedQuads; q2 != nullptr && !opposite; q2 = q2->nextQuad) {
				// Only the near corners are compared, in reverse order. Each of the two quads
				// finds the other, so both are skipped.
				opposite = q2->nearV[1] == q1->nearV[0] && q2->nearV[0] == q1->nearV[1];
			}
			if (opposite) {
				continue;
			}
			mapTri_t *t1 = AllocTri();
			t1->v[0].xyz = uniqued[q1->nearV[0]];
			t1->v[1].xyz = uniqued[q1->nearV[1]];
			t1->v[2].xyz = uniqued[q1->farV[1]];
			mapTri_t *t2 = AllocTri();
			t2->v[0].xyz = uniqued[q1->farV[0]];
			t2->v[1].xyz = uniqued[q1->nearV[0]];
			t2->v[2].xyz = uniqued[q1->farV[1]];
			const zxVec3 n = (t1->v[2].xyz - t1->v[0].xyz).Cross(t1->v[1].xyz - t1->v[0].xyz);
			// Quads of one plane may face either way, and only triangles that face the same way
			// may be merged, hence a group for each side.
			optimizeGroup_t &group = groups[n * plane.normal > 0.0f ? 0 : 1];
			t1->next = group.triList;
			t2->next = t1;
			group.triList = t2;
		}
		struct trisGuard { // the triangles go on every way out
			optimizeGroup_t *groups;
			~trisGuard() {
				FreeTriList(groups[0].triList);
				FreeTriList(groups[1].triList);
			}
		} guard{ groups };
		for (optimizeGroup_t &group : groups) {
			if (group.triList == nullptr) {
				continue;
			}
			if (dmapGlobals.shadowOptLevel == SO_SIL_OPTIMIZE) {
				OptimizeGroupList(&group);
			}
			for (const mapTri_t *t = group.triList; t != nullptr; t = t->next) {
				for (int k = 0; k < 3; k++) {
					// Merged triangles hold positions and no numbers, so each corner is looked up
					// again, or added if it is new.
					AddRetIndex(uniqued.FindUniqueVert(t->v[k].xyz));
				}
			}
		}
	}
	silPlanes.clear();
}

void EmitUnoptimizedSilEdges() {
	const int p = numUniquedBeforeProjection;
	for (int i = 0; i < numShadowSilEdges; i++) {
		const int a = silEdges[i].index[0];
		const int b = silEdges[i].index[1];
		// Two triangles per edge, near a b with far b, then far a, near a and far b.
		// DmapCleanupOptimizedShadowTris recognises quads by this order, so the two must change
		// together.
		for (int index : { a, b, b + p, a + p, a, b + p }) {
			AddRetIndex(index);
		}
	}
}

// The result's blocks go with an Error thrown half way.
struct retGuard {
	// Set only when the result is complete, after which the blocks belong to the caller.
	bool done = false;
	~retGuard() {
		if (!done) {
			Mem_Free(ret.indexes);
			Mem_Free(ret.verts);
			ret = {};
		}
	}
};

} // namespace

// Packs the larger number from bit 33, the smaller from bit 1 and the direction into bit 0.
// SilEdgeKey(7, 3) ends in 6 and SilEdgeKey(3, 7) in 7, with 7 << 33 in both. The numbers must not
// be negative.
uint64_t SilEdgeKey(int a, int b) {
	if (a > b) {
		return (static_cast<uint64_t>(a) << 33) | (static_cast<uint64_t>(b) << 1);
	}
	return (static_cast<uint64_t>(b) << 33) | (static_cast<uint64_t>(a) << 1) | 1;
}

// Builds one frustum's volume as front caps, rear caps, then silhouettes. Work is done relative to
// the light in module storage, so calls must not overlap. The caller receives the vertex and index
// blocks; the next call forgets them without freeing.
optimizedShadow_t DmapSuperOptimizeOccluders(const zxVec4 *verts, const glIndex_t *indexes, int numIndexes,
	const zxPlane &projectionPlane, const zxVec3 &projectionOrigin) {
	ret = {};
	retGuard guard;
	numOutputTris = 0;
	numShadowSilEdges = 0;
	numSilQuads = 0;
	silPlanes.clear();
	ClipOccluders(verts, indexes, numIndexes, projectionOrigin);
	if (dmapGlobals.shadowOptLevel > SO_MERGE_SURFACES) {
		OptimizeOutputTris();
	}
	UniqueVerts();
	GenerateSilEdges();
	// Must be read between welding and projection, as it is both the corner count and the offset
	// to the far copies.
	numUniquedBeforeProjection = uniqued.Num();
	ProjectUniqued(projectionOrigin, projectionPlane);
	const bool fragmentSils = dmapGlobals.shadowOptLevel > SO_CLIP_OCCLUDERS;
	if (fragmentSils) {
		GenerateSilPlanes();
		FragmentSilQuads();
	}
	const int n = 3 * numOutputTris;
	ret.numFrontCapIndexes = n;
	ret.numRearCapIndexes = n;
	// A first guess that AddRetIndex may raise. With 10 triangles and 8 uncut edges it is 48 + 60
	// = 108 indexes.
	maxRetIndexes = (fragmentSils ? 12 * numSilQuads : 6 * numShadowSilEdges) + 2 * n;
	ret.indexes = static_cast<glIndex_t *>(Mem_Alloc(static_cast<int>(sizeof(glIndex_t)) * std::max(maxRetIndexes, 1)));
	const int p = numUniquedBeforeProjection;
	for (int t = 0; t < numOutputTris; t++) {
		const int *index = outputTris[t].index;
		const int k = 3 * t;
		// Front caps get back the order they came in with, and the rear caps use the far copies in
		// the opposite order, so the two ends face opposite ways.
		ret.indexes[k + 0] = index[2];
		ret.indexes[k + 1] = index[1];
		ret.indexes[k + 2] = index[0];
		ret.indexes[n + k + 0] = p + index[0];
		ret.indexes[n + k + 1] = p + index[1];
		ret.indexes[n + k + 2] = p + index[2];
	}
	// The caps were written directly, so the count is set here, before the silhouettes are
	// appended behind them.
	ret.totalIndexes = 2 * n;
	if (fragmentSils) {
		EmitFragmentedSilQuads();
	} else {
		EmitUnoptimizedSilEdges();
	}
	// Read after the silhouettes are written, because that may still add points.
	ret.numVerts = uniqued.Num();
	ret.verts = static_cast<zxVec3 *>(Mem_Alloc(static_cast<int>(sizeof(zxVec3)) * std::max(ret.numVerts, 1)));
	for (int i = 0; i < ret.numVerts; i++) {
		ret.verts[i] = uniqued[i] + projectionOrigin;
	}
	ret.numSilPlaneIndexes = ret.totalIndexes - ret.numFrontCapIndexes - ret.numRearCapIndexes;
	uniqued.Reset(0);
	guard.done = true;
	return ret;
}

// Welds the joined volume in place, drops quads that cancel, then drops collapsed triangles.
// Silhouettes must come first in the index array: the two partial counts are lengths from its
// start and are lowered along with it.
void DmapCleanupOptimizedShadowTris(srfTriangles_t *tri) {
	// Checked before anything is changed, since the indexes are used to look into remap below.
	for (int i = 0; i < tri->numIndexes; i++) {
		if (tri->indexes[i] < 0 || tri->indexes[i] >= tri->numVerts) {
			common->Error("CleanupOptimizedShadowTris: index out of range");
		}
	}
	uniqued.Reset(tri->numVerts);
	// on the heap: a joined volume may have a hundred thousand vertexes
	std::vector<int> remap(static_cast<size_t>(tri->numVerts));
	for (int i = 0; i < tri->numVerts; i++) {
		remap[i] = uniqued.FindUniqueVert(tri->shadowVertexes[i].xyz.ToVec3());
	}
	// There are never more welded points than vertexes, so they fit into the same array. All the
	// old positions have been read by now.
	tri->numVerts = uniqued.Num();
	for (int i = 0; i < tri->numVerts; i++) {
		const zxVec3 &p = uniqued[i];
		tri->shadowVertexes[i].xyz.Set(p.x, p.y, p.z, 1.0f);
	}
	for (int i = 0; i < tri->numIndexes; i++) {
		tri->indexes[i] = remap[tri->indexes[i]];
	}
	uniqued.Reset(0);

	// the quads of one edge in both directions (a b b' a' a b' against b a a' b' b a')
	glIndex_t *indexes = tri->indexes;
	int total = tri->numIndexes;
	int sil = tri->numShadowIndexesNoCaps;
	// After a removal i stays put, because the next quad has moved into its place.
	for (int i = 0; i + 6 <= sil;) {
		int match = -1;
		for (int j = i + 6; j + 6 <= sil && match < 0; j += 6) {
			if (indexes[i] == indexes[j + 1] && indexes[i + 1] == indexes[j] && indexes[i + 2] == indexes[j + 3] &&
				indexes[i + 3] == indexes[j + 5] && indexes[i + 4] == indexes[i] && indexes[i + 5] == indexes[j + 3]) {
				match = j;
			}
		}
		if (match < 0) {
			i += 6;
			continue;
		}
		// The later quad goes first so that i remains valid. With total 30, i 0 and match 12 the
		// two moves take 12 and then 18 indexes.
		memmove(indexes + match, indexes + match + 6, sizeof(glIndex_t) * (total - match - 6));
		memmove(indexes + i, indexes + i + 6, sizeof(glIndex_t) * (total - 12 - i));
		total -= 12;
		sil -= 12;
	}
	const int removed = tri->numShadowIndexesNoCaps - sil;
	// The removed quads lay at the front, inside all three counted ranges, so each count drops by
	// the same amount.
	tri->numIndexes -= removed;
	tri->numShadowIndexesNoFrontCaps -= removed;
	tri->numShadowIndexesNoCaps = sil;

	int kept = 0;
	int degenerate = 0;
	// Lowered as copies, because k is a position before the removal and must be compared with the
	// old limits. With limits 12 and 18, a collapsed triangle at 12 lowers only the second, to 15.
	int noCaps = tri->numShadowIndexesNoCaps;
	int noFrontCaps = tri->numShadowIndexesNoFrontCaps;
	for (int k = 0; k + 3 <= tri->numIndexes; k += 3) {
		const glIndex_t a = indexes[k], b = indexes[k + 1], c = indexes[k + 2];
		if (a == b || b == c || a == c) {
			degenerate++;
			noCaps -= k < tri->numShadowIndexesNoCaps ? 3 : 0;
			noFrontCaps -= k < tri->numShadowIndexesNoFrontCaps ? 3 : 0;
			continue;
		}
		// kept never passes k, so this overwrites only what has been read.
		indexes[kept++] = a;
		indexes[kept++] = b;
		indexes[kept++] = c;
	}
	tri->numIndexes = kept;
	tri->numShadowIndexesNoCaps = noCaps;
	tri->numShadowIndexesNoFrontCaps = noFrontCaps;
	if (degenerate > 0) {
		common->Printf("removed %i degenerate triangles from shadow\n", degenerate);
	}
}

// Optimizes the groups in place and builds one shadow volume from all their triangles. Returns
// null if there are none, and may also return null if the renderer makes no volume.
srfTriangles_t *CreateLightShadow(optimizeGroup_t *shadowerGroups, const mapLight_t *light) {
	common->Printf("----- CreateLightShadow %p -----\n", static_cast<const void *>(light));
	OptimizeGroupList(shadowerGroups);
	mapTri_t *combined = nullptr;
	for (const optimizeGroup_t *group = shadowerGroups; group != nullptr; group = group->nextGroup) {
		// Copies are merged because linking changes next and the combined list is freed below,
		// while the groups keep their own triangles.
		combined = MergeTriLists(combined, CopyTriList(group->triList));
	}
	if (combined == nullptr) {
		return nullptr;
	}
	srfTriangles_t *occluders = ShareMapTriVerts(combined);
	FreeTriList(combined);
	struct occludersGuard { // freed on every way out
		srfTriangles_t *occluders;
		~occludersGuard() { R_FreeStaticTriSurf(occluders); }
	} guard{ occluders };
	srfTriangles_t *shadowTris =
		R_CreateDerivedLightShadow(light->def, occluders, dmapGlobals.shadowOptLevel != SO_MERGE_SURFACES);
	if (shadowTris != nullptr) {
		dmapGlobals.totalShadowTriangles += shadowTris->numIndexes / 3;
		dmapGlobals.totalShadowVerts += shadowTris->numVerts;
	}
	return shadowTris;
}
