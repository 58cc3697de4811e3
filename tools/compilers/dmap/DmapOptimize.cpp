// Coplanar triangle groups rebuilt with fewer triangles over the same region. Inside the
// group's plane the triangle edges become a planar graph split at every crossing, the graph is
// filled out with the shortest edges that cross nothing, every triangle of that mesh is marked
// filled when its midpoint lies in an original triangle, edges with the same fill on both sides
// go, corners in the middle of straight boundary runs go, and the outline is filled again.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/Common.h"
#include "tools/compilers/dmap/Dmap.h"

// Works on one group at a time in module arrays of vertexes and edges, which AddOriginalEdges
// empties and refills. SplitOriginalEdgesAtCrossings turns the input edges into pieces,
// DontSeparateIslands strings vertexes and edges onto one island, and OptimizeIsland meshes that
// island twice: first to learn which edges bound the filled region, then to fill the outline that
// is left. An edge in the graph sits on three lists, the island's and one for each end vertex, and
// these have to change together. Vertexes are matched by exact projected position, so comparing
// pointers compares points.
struct optEdge_s;
struct optTri_s;

struct optVertex_s {
	zxDrawVert v; // of the first corner that gave this point
	zxVec3 pv;    // in the plane's two axes; z stays 0
	// Head of the edges that meet here. The chain goes on through v1link or v2link of an edge,
	// whichever belongs to the end that is this vertex.
	optEdge_s *edges;
	optVertex_s *islandLink;
	bool emited; // has been the pivot of triangle building
};

// The front triangle winds against v1 -> v2, the back one along it.
struct optEdge_s {
	optVertex_s *v1;
	optVertex_s *v2;
	optEdge_s *islandLink;
	bool created; // a filling edge, not one of an input triangle
	optTri_s *frontTri;
	optTri_s *backTri;
	optEdge_s *v1link;
	optEdge_s *v2link;
};

// Stored in optTris, a deque, so the pointers held by the island and by edges stay good while more
// triangles are appended.
struct optTri_s {
	optTri_s *next;
	zxVec3 midpoint;
	optVertex_s *v[3]; // counter-clockwise in the plane's axes
	bool filled;
};

namespace {

using optVertex_t = optVertex_s;
using optEdge_t = optEdge_s;
using optTri_t = optTri_s;

// Heads of the lists threaded through islandLink and next. The whole graph of a group goes on one
// island, even when its triangles form separate patches.
struct optIsland_t {
	optimizeGroup_t *group;
	optVertex_t *verts;
	optEdge_t *edges;
	optTri_t *tris;
};

struct originalEdge_t {
	optVertex_t *v1;
	optVertex_t *v2;
};

// Vertex numbers, to keep the n * n / 2 of them small.
struct edgeLength_t {
	int v1;
	int v2;
	float length;
};

// Tens of megabytes: module storage, reset for every group.
optVertex_t optVerts[MAX_OPT_VERTEXES];
int numOptVerts;
optEdge_t optEdges[MAX_OPT_EDGES];
int numOptEdges;
zxBounds optBounds;

// Scratch kept between groups so an Error mid-group leaks nothing.
std::vector<originalEdge_t> originalEdges;
// Slot i holds the points that cut originalEdges[i]. The outer vector never shrinks, so a slot can
// outlive its group and is cleared before use.
std::vector<std::vector<optVertex_t *>> edgeCrossings;
std::vector<edgeLength_t> edgeLengths;
std::deque<optTri_t> optTris;
// The projected point's bits to its vertex: the same answer as searching every vertex for an
// exact match, without the quadratic cost on big groups.
std::unordered_map<uint64_t, optVertex_t *> optVertLookup;
// The undirected pairs of originalEdges, for the same reason.
std::unordered_set<uint64_t> originalEdgeKeys;
std::unordered_map<uint64_t, int> optEdgeCounts;

// The smaller index goes into the high half, so the direction of an edge does not matter: vertexes
// 3 and 7 give (3 << 32) | 7 either way round.
uint64_t VertexPairKey(const optVertex_t *a, const optVertex_t *b) {
	const uint64_t ia = static_cast<uint64_t>(a - optVerts);
	const uint64_t ib = static_cast<uint64_t>(b - optVerts);
	return ia < ib ? (ia << 32) | ib : (ib << 32) | ia;
}

// (b - a) x (c - a) in the plane. In doubles the differences and products of the float
// coordinates are exact, so the side tests agree with each other; in floats they round, and
// near-colinear points could be on neither side of a line, leaving holes and overlaps.
double Orient(const zxVec3 &a, const zxVec3 &b, const zxVec3 &c) {
	// Positive when a, b, c turn counter-clockwise. For (0,0), (1,0), (0,1) it is 1 * 1 - 0 * 0 =
	// 1; swapping the last two points gives -1, and three points on one line give 0.
	return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
		   (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// (p - a) . (p - b) in the plane, in doubles.
double Dot2(const zxVec3 &p, const zxVec3 &a, const zxVec3 &b) {
	return (static_cast<double>(p.x) - a.x) * (static_cast<double>(p.x) - b.x) +
		   (static_cast<double>(p.y) - a.y) * (static_cast<double>(p.y) - b.y);
}

// The three rotations are equal in exact arithmetic. Asking all of them to be positive also turns
// down a sliver for which rounding makes one of them zero or negative.
bool IsTriangleValid(const optVertex_t *a, const optVertex_t *b, const optVertex_t *c) {
	return Orient(a->pv, b->pv, c->pv) > 0.0 && Orient(b->pv, c->pv, a->pv) > 0.0 && Orient(c->pv, a->pv, b->pv) > 0.0;
}

bool IsTriangleDegenerate(const optVertex_t *a, const optVertex_t *b, const optVertex_t *c) {
	return Orient(a->pv, b->pv, c->pv) == 0.0;
}

// Whether p1 and p2 lie on opposite sides of the line l1-l2; for four points on one line,
// whether the two segments overlap.
bool PointsStraddleLine(const optVertex_t *p1, const optVertex_t *p2, const optVertex_t *l1, const optVertex_t *l2) {
	// On one line the side tests say nothing, so the four end-to-end offsets are measured along
	// l1-l2 and mixed signs mean overlap. With l from 0 to 4 on the x axis and p from 2 to 6, the
	// values are 8, 24, -8 and 8: overlap. With p from 4 to 6 they are 16, 24, 0 and 8: the
	// segments just touch, which is not an overlap.
	if (IsTriangleDegenerate(l1, l2, p1) && IsTriangleDegenerate(l1, l2, p2)) {
		const double dx = static_cast<double>(l2->pv.x) - l1->pv.x;
		const double dy = static_cast<double>(l2->pv.y) - l1->pv.y;
		const auto along = [dx, dy](const zxVec3 &p, const zxVec3 &l) {
			return (static_cast<double>(p.x) - l.x) * dx + (static_cast<double>(p.y) - l.y) * dy;
		};
		const double s[4] = { along(p1->pv, l1->pv), along(p2->pv, l1->pv), along(p1->pv, l2->pv), along(p2->pv, l2->pv) };
		bool positive = false;
		bool negative = false;
		for (double f : s) {
			positive |= f > 0.0;
			negative |= f < 0.0;
		}
		return positive && negative;
	}
	// Edges that share an end meet there without crossing. This has to come after the one-line
	// case, since two edges that leave a shared end in the same direction do overlap.
	if (p1 == l1 || p1 == l2 || p2 == l1 || p2 == l2) {
		return false;
	}
	// Both points strictly to the left of l1 -> l2; the next test, with the middle corner swapped,
	// is both strictly to the right.
	if (IsTriangleValid(l1, l2, p1) && IsTriangleValid(l1, l2, p2)) {
		return false;
	}
	if (IsTriangleValid(l1, p1, l2) && IsTriangleValid(l1, p2, l2)) {
		return false;
	}
	// Reached as well when one point lies exactly on the line and the other does not, so an edge
	// that ends in the middle of another counts as crossing and gets a split there.
	return true;
}

bool EdgesCross(const optVertex_t *a1, const optVertex_t *a2, const optVertex_t *b1, const optVertex_t *b2) {
	// An edge crosses itself by this rule. TryAddNewEdge depends on that to refuse a pair that is
	// already joined.
	if ((a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1)) {
		return true;
	}
	// Segments that meet share some of their bounds. The side tests below round: for two
	// apart on nearly one line they can find each straddling the other, and a filling edge
	// that crosses nothing would be refused, leaving a hole.
	for (int i = 0; i < 2; i++) {
		if (std::max(a1->pv[i], a2->pv[i]) < std::min(b1->pv[i], b2->pv[i]) ||
			std::max(b1->pv[i], b2->pv[i]) < std::min(a1->pv[i], a2->pv[i])) {
			return false;
		}
	}
	return PointsStraddleLine(a1, a2, b1, b2) && PointsStraddleLine(b1, b2, a1, a2);
}

// Meant for p on the line through v1 and v2, where a negative product puts it strictly between
// them: p at 2 between 0 and 4 gives 2 * -2 = -4. At either end the product is 0, so an end is not
// between.
bool VertexBetween(const optVertex_t *p, const optVertex_t *v1, const optVertex_t *v2) {
	return Dot2(p->pv, v1->pv, v2->pv) < 0.0;
}

// Points on an edge count as inside.
bool PointInTri(const zxVec3 &p, const mapTri_t *tri) {
	// Needs optVert as set by AddOriginalEdges, and counter-clockwise corners. A point inside a
	// clockwise triangle has three negative products and is reported as outside.
	const zxVec3 &t0 = tri->optVert[0]->pv;
	const zxVec3 &t1 = tri->optVert[1]->pv;
	const zxVec3 &t2 = tri->optVert[2]->pv;
	return !(Orient(p, t0, t1) < 0.0 || Orient(p, t1, t2) < 0.0 || Orient(p, t2, t0) < 0.0);
}

// Negative zero finds positive zero, as the comparison does; a not-a-number point never
// finds another.
bool LookupKey(float x, float y, uint64_t &key) {
	if (std::isnan(x) || std::isnan(y)) {
		return false;
	}
	// Adding positive zero turns -0.0f into +0.0f and leaves other values alone. Without it the
	// two zeros would differ in their sign bit and give two keys for one point.
	x += 0.0f;
	y += 0.0f;
	uint32_t bx;
	uint32_t by;
	memcpy(&bx, &x, sizeof(bx));
	memcpy(&by, &y, sizeof(by));
	key = (static_cast<uint64_t>(bx) << 32) | by;
	return true;
}

// Corners that project to the same point share one vertex, and the first corner to arrive supplies
// its position, normal and texture coordinates. The returned pointer is into a fixed array, so it
// stays good until the next group resets the count.
optVertex_t *FindOptVertex(const zxDrawVert &v, const optimizeGroup_t *group) {
	const float x = v.xyz * group->axis[0];
	const float y = v.xyz * group->axis[1];
	uint64_t key = 0;
	const bool keyed = LookupKey(x, y, key);
	if (keyed) {
		const auto found = optVertLookup.find(key);
		if (found != optVertLookup.end()) {
			return found->second;
		}
	}
	if (numOptVerts == MAX_OPT_VERTEXES) {
		// Error must not return here: the next step would take a slot past the end of the array.
		common->Error("MAX_OPT_VERTEXES");
	}
	optVertex_t *vert = &optVerts[numOptVerts++];
	memset(static_cast<void *>(vert), 0, sizeof(*vert));
	vert->v = v;
	vert->pv = zxVec3(x, y, 0.0f);
	optBounds.AddPoint(vert->pv);
	if (keyed) {
		optVertLookup.emplace(key, vert);
	}
	return vert;
}

// The edge comes back zeroed and on no list; the caller sets its ends and links it. Slots are not
// reused within a group, so MAX_OPT_EDGES has to cover the split edges plus those added in both
// meshing passes and while merging corners.
optEdge_t *AllocEdge() {
	if (numOptEdges == MAX_OPT_EDGES) {
		common->Error("MAX_OPT_EDGES");
	}
	optEdge_t *e = &optEdges[numOptEdges++];
	memset(static_cast<void *>(e), 0, sizeof(*e));
	return e;
}

// Puts e at the front of both end lists. The ends must be two different vertexes: with v1 == v2
// the second link would point e at itself and a walk would never end.
void LinkEdge(optEdge_t *e) {
	e->v1link = e->v1->edges;
	e->v1->edges = e;
	e->v2link = e->v2->edges;
	e->v2->edges = e;
}

// The next edge of vert's list after e, or null with *bad set when e does not touch vert.
optEdge_t *NextEdgeOf(const optEdge_t *e, const optVertex_t *vert, bool *bad) {
	if (e->v1 == vert) {
		return e->v1link;
	}
	if (e->v2 == vert) {
		return e->v2link;
	}
	*bad = true;
	return nullptr;
}

void RemoveEdgeFromVert(optEdge_t *e, optVertex_t *vert) {
	if (vert == nullptr) {
		return;
	}
	// prev points at the link that leads to the current edge, either the vertex's head or the
	// right link field of the edge before, so the head needs no case of its own. An edge that is
	// not on the list leaves it unchanged.
	optEdge_t **prev = &vert->edges;
	while (*prev != nullptr) {
		optEdge_t *cur = *prev;
		if (cur == e) {
			*prev = e->v1 == vert ? e->v1link : e->v2link;
			return;
		}
		if (cur->v1 == vert) {
			prev = &cur->v1link;
		} else if (cur->v2 == vert) {
			prev = &cur->v2link;
		} else {
			common->Error("RemoveEdgeFromVert: vert not found");
		}
	}
}

// The slot keeps its ends after this, so an unlinked edge can be linked again, as RemoveIfColinear
// does when a merge fails.
void UnlinkEdge(optEdge_t *e, optIsland_t *island) {
	RemoveEdgeFromVert(e, e->v1);
	RemoveEdgeFromVert(e, e->v2);
	for (optEdge_t **prev = &island->edges; *prev != nullptr; prev = &(*prev)->islandLink) {
		if (*prev == e) {
			*prev = e->islandLink;
			return;
		}
	}
	common->Error("RemoveEdgeFromIsland: couldn't free edge");
}

void AddOriginalEdges(optimizeGroup_t *opt) {
	optBounds.Clear();
	numOptVerts = 0;
	numOptEdges = 0;
	optVertLookup.clear();
	originalEdges.clear();
	originalEdgeKeys.clear();
	for (mapTri_t *tri = opt->triList; tri != nullptr; tri = tri->next) {
		for (int i = 0; i < 3; i++) {
			tri->optVert[i] = FindOptVertex(tri->v[i], opt);
		}
		// A skipped triangle gives no edges, yet its corners stay in optVerts. Unless another
		// triangle uses them they have a null edge list, and the later steps pass over them.
		if (!IsTriangleValid(tri->optVert[0], tri->optVert[1], tri->optVert[2])) {
			common->VerboseWarning("backwards triangle in input!\n");
			continue;
		}
		for (int i = 0; i < 3; i++) {
			optVertex_t *v1 = tri->optVert[i];
			optVertex_t *v2 = tri->optVert[(i + 1) % 3];
			if (v1 == v2) {
				continue;
			}
			// Neighbouring triangles run their shared edge in opposite directions; the undirected
			// key stores it once. A second copy would count as crossing the first in EdgesCross.
			if (originalEdgeKeys.insert(VertexPairKey(v1, v2)).second) {
				originalEdges.push_back({ v1, v2 });
			}
		}
	}
}

// The point where edge a crosses edge b, or where their overlap ends, on each one's list.
void EdgeIntersection(int a, int b, optimizeGroup_t *opt) {
	// Expects a pair that EdgesCross accepted. c1 and c2 are the distances of a's two ends from
	// the line of b, both scaled by b's length and signed by side, and their ratio places the
	// crossing along a.
	optVertex_t *v1 = originalEdges[a].v1;
	optVertex_t *v2 = originalEdges[a].v2;
	optVertex_t *v3 = originalEdges[b].v1;
	optVertex_t *v4 = originalEdges[b].v2;
	const double c1 = Orient(v1->pv, v3->pv, v4->pv);
	const double c2 = Orient(v2->pv, v3->pv, v4->pv);
	if (c1 - c2 != 0.0) {
		// With c1 = 2 and c2 = -6, f is 2 / 8 = 0.25, a quarter of the way from v1 to v2.
		const float f = static_cast<float>(c1 / (c1 - c2));
		zxDrawVert mid = {};
		mid.xyz = v1->v.xyz * (1.0f - f) + v2->v.xyz * f;
		mid.normal = v1->v.normal * (1.0f - f) + v2->v.normal * f;
		// A blend of two unit normals that differ is shorter than one unit.
		mid.normal.Normalize();
		mid.st = v1->v.st * (1.0f - f) + v2->v.st * f;
		optVertex_t *newVert = FindOptVertex(mid, opt);
		// A crossing that lands on an end of an edge does not cut that edge. Where b ends in the
		// middle of a, just a gets a new point.
		if (newVert != v1 && newVert != v2) {
			edgeCrossings[a].push_back(newVert);
		}
		if (newVert != v3 && newVert != v4) {
			edgeCrossings[b].push_back(newVert);
		}
		return;
	}
	// The edges are parallel, and for an accepted pair that means they overlap on one line. With a
	// from 0 to 4 and b from 2 to 6, point 2 goes to a and point 4 to b; both then hold the piece
	// 2-4, which AddEdgeIfNotAlready stores once.
	if (VertexBetween(v3, v1, v2)) {
		edgeCrossings[a].push_back(v3);
	}
	if (VertexBetween(v4, v1, v2)) {
		edgeCrossings[a].push_back(v4);
	}
	if (VertexBetween(v1, v3, v4)) {
		edgeCrossings[b].push_back(v1);
	}
	if (VertexBetween(v2, v3, v4)) {
		edgeCrossings[b].push_back(v2);
	}
}

optVertex_t *OtherEnd(const optEdge_t *e, const optVertex_t *v, const char *mislinked) {
	if (e->v1 == v) {
		return e->v2;
	}
	if (e->v2 == v) {
		return e->v1;
	}
	common->Error("%s", mislinked);
	return nullptr;
}

// Has to run after the splitting, which still adds vertexes and edges without putting them on an
// island. Pushing at the front makes both lists run from newest to oldest.
void DontSeparateIslands(optimizeGroup_t *opt, optIsland_t *island) {
	memset(static_cast<void *>(island), 0, sizeof(*island));
	island->group = opt;
	for (int i = 0; i < numOptVerts; i++) {
		optVerts[i].islandLink = island->verts;
		island->verts = &optVerts[i];
	}
	for (int i = 0; i < numOptEdges; i++) {
		optEdges[i].islandLink = island->edges;
		island->edges = &optEdges[i];
	}
}

// Tests the candidate against the island's edges one by one and changes nothing when it is
// refused. Edges that share an end with it do not block it unless they overlap it.
bool TryAddNewEdge(optVertex_t *v1, optVertex_t *v2, optIsland_t *island) {
	for (const optEdge_t *e = island->edges; e != nullptr; e = e->islandLink) {
		if (EdgesCross(e->v1, e->v2, v1, v2)) {
			return false;
		}
	}
	optEdge_t *e = AllocEdge();
	e->islandLink = island->edges;
	island->edges = e;
	e->v1 = v1;
	e->v2 = v2;
	e->created = true;
	LinkEdge(e);
	return true;
}

// Greedy filling: pairs are tried from the shortest up, and a pair goes in if it crosses nothing
// placed so far. The count is 64-bit so that n * (n - 1) / 2 cannot overflow before the limit is
// checked; 4 vertexes give 6 pairs.
void AddInteriorEdges(optIsland_t *island) {
	int64_t n = 0;
	for (const optVertex_t *v = island->verts; v != nullptr; v = v->islandLink) {
		n += v->edges != nullptr;
	}
	if (n > MAX_INTERIOR_EDGE_VERTEXES) {
		common->Error("AddInteriorEdges: too many vertexes (%lld with edges, at most %i)", static_cast<long long>(n),
			MAX_INTERIOR_EDGE_VERTEXES);
	}
	edgeLengths.clear();
	edgeLengths.reserve(static_cast<size_t>(n * (n - 1) / 2));
	for (optVertex_t *v = island->verts; v != nullptr; v = v->islandLink) {
		// A vertex without edges is not part of the outline, and joining it up would bring back
		// corners that have been removed.
		if (v->edges == nullptr) {
			continue;
		}
		for (optVertex_t *v2 = v->islandLink; v2 != nullptr; v2 = v2->islandLink) {
			if (v2->edges == nullptr) {
				continue;
			}
			float length = (v->pv - v2->pv).Length();
			if (std::isnan(length)) {
				// Comparisons with a not-a-number value are false both ways, which breaks the
				// ordering std::sort requires.
				length = std::numeric_limits<float>::infinity(); // keeps the order strict
			}
			edgeLengths.push_back({ static_cast<int>(v - optVerts), static_cast<int>(v2 - optVerts), length });
		}
	}
	// equal lengths stay in the order of the island list, which runs from the newest vertex
	std::sort(edgeLengths.begin(), edgeLengths.end(), [](const edgeLength_t &a, const edgeLength_t &b) {
		if (a.length != b.length) {
			return a.length < b.length;
		}
		// std::sort may place equal elements in any order. Settling ties by vertex number makes
		// the mesh the same from run to run.
		return a.v1 != b.v1 ? a.v1 > b.v1 : a.v2 > b.v2;
	});
	int added = 0;
	for (const edgeLength_t &e : edgeLengths) {
		added += TryAddNewEdge(&optVerts[e.v1], &optVerts[e.v2], island);
	}
	common->VerbosePrintf("%6i tested segments\n", static_cast<int>(edgeLengths.size()));
	common->VerbosePrintf("%6i added interior edges\n", added);
	// Swapping with an empty vector gives the memory back; clear() would keep the room for all
	// pairs.
	std::vector<edgeLength_t>().swap(edgeLengths);
}

// Triangle order picks the side: a triangle that runs v1 -> v2 takes backTri, one that runs v2 ->
// v1 takes frontTri. If the side is taken, the first triangle keeps it.
void LinkTriToEdge(optTri_t *tri, optEdge_t *edge) {
	optTri_t **slot = nullptr;
	for (int i = 0; i < 3 && slot == nullptr; i++) {
		const optVertex_t *a = tri->v[i];
		const optVertex_t *b = tri->v[(i + 1) % 3];
		if (edge->v1 == a && edge->v2 == b) {
			slot = &edge->backTri;
		} else if (edge->v1 == b && edge->v2 == a) {
			slot = &edge->frontTri;
		}
	}
	if (slot == nullptr) {
		common->Error("LinkTriToEdge: edge not found on tri");
	}
	if (*slot != nullptr) {
		common->VerboseWarning("LinkTriToEdge: already in use\n");
		return;
	}
	*slot = tri;
}

void CreateOptTri(optVertex_t *first, optEdge_t *e1, optEdge_t *e2, optIsland_t *island) {
	optVertex_t *second = OtherEnd(e1, first, "CreateOptTri: mislinked edge");
	optVertex_t *third = OtherEnd(e2, first, "CreateOptTri: mislinked edge");
	if (!IsTriangleValid(first, second, third)) {
		common->Error("CreateOptTri: invalid");
	}
	// e1 and e2 give two sides; the third has to be an edge between second and third already in
	// the graph. If there is none, no triangle is made.
	optEdge_t *opposite = nullptr;
	bool bad = false;
	for (optEdge_t *e = second->edges; e != nullptr; e = NextEdgeOf(e, second, &bad)) {
		if (e != e1 && (e->v1 == third || e->v2 == third)) {
			opposite = e;
			break;
		}
	}
	if (bad) {
		common->Error("BuildOptTriangles: mislinked edge");
	}
	if (opposite == nullptr) {
		common->VerboseWarning("BuildOptTriangles: couldn't locate opposite\n");
		return;
	}
	optTris.emplace_back();
	optTri_t *tri = &optTris.back();
	memset(static_cast<void *>(tri), 0, sizeof(*tri));
	tri->v[0] = first;
	tri->v[1] = second;
	tri->v[2] = third;
	tri->midpoint = (first->pv + second->pv + third->pv) * 0.33333334f;
	tri->next = island->tris;
	island->tris = tri;
	// While the input edges are all in the mesh, none of them runs through the inside of a
	// triangle, so one sample point can speak for the whole of it. This reads the group's input
	// list, which therefore has to live through both passes.
	for (const mapTri_t *t = island->group->triList; t != nullptr; t = t->next) {
		if (PointInTri(tri->midpoint, t)) {
			tri->filled = true;
			break;
		}
	}
	LinkTriToEdge(tri, e1);
	LinkTriToEdge(tri, e2);
	LinkTriToEdge(tri, opposite);
}

// Each vertex in turn is the pivot, and pairs of its edges that turn counter-clockwise with
// nothing between them become triangles. Corners that have been pivot already are skipped, so a
// triangle is made once, from whichever of its corners comes first on the island list.
void BuildOptTriangles(optIsland_t *island) {
	optTris.clear();
	island->tris = nullptr;
	for (optVertex_t *v = island->verts; v != nullptr; v = v->islandLink) {
		v->emited = false;
	}
	// Pointers from an earlier pass refer to triangles just cleared, and a slot left set would
	// make LinkTriToEdge turn the new triangle away.
	for (optEdge_t *e = island->edges; e != nullptr; e = e->islandLink) {
		e->frontTri = nullptr;
		e->backTri = nullptr;
	}
	const char *mislinked = "BuildOptTriangles: mislinked edge";
	for (optVertex_t *ov = island->verts; ov != nullptr; ov = ov->islandLink) {
		for (optEdge_t *e1 = ov->edges; e1 != nullptr; e1 = e1->v1 == ov ? e1->v1link : e1->v2link) {
			optVertex_t *second = OtherEnd(e1, ov, mislinked);
			if (second->emited) {
				continue;
			}
			for (optEdge_t *e2 = ov->edges; e2 != nullptr; e2 = e2->v1 == ov ? e2->v1link : e2->v2link) {
				if (e2 == e1) {
					continue;
				}
				optVertex_t *third = OtherEnd(e2, ov, mislinked);
				// The counter-clockwise test lets through one of the two orders of an edge pair
				// and drops pairs that open to a half turn or more.
				if (third->emited || !IsTriangleValid(ov, second, third)) {
					continue;
				}
				// an edge inside the fan splits it into smaller triangles
				bool subdivided = false;
				for (optEdge_t *e3 = ov->edges; e3 != nullptr; e3 = e3->v1 == ov ? e3->v1link : e3->v2link) {
					if (e3 == e1 || e3 == e2) {
						continue;
					}
					const optVertex_t *middle = OtherEnd(e3, ov, mislinked);
					if (IsTriangleValid(ov, second, middle) && IsTriangleValid(ov, middle, third)) {
						subdivided = true;
						break;
					}
				}
				if (!subdivided) {
					CreateOptTri(ov, e1, e2, island);
				}
			}
		}
		ov->emited = true;
	}
}

void RemoveInteriorEdges(optIsland_t *island) {
	int interior = 0;
	int exterior = 0;
	optEdge_t *next = nullptr;
	for (optEdge_t *e = island->edges; e != nullptr; e = next) {
		next = e->islandLink;
		const bool front = e->frontTri != nullptr && e->frontTri->filled;
		const bool back = e->backTri != nullptr && e->backTri->filled;
		// Equal means filled on both sides, inside the region, or on neither, in a hole or
		// outside. A side without a triangle counts as not filled.
		if (front == back) {
			UnlinkEdge(e, island);
			interior++;
		} else {
			exterior++;
		}
	}
	common->VerbosePrintf("%6i original interior edges\n", interior);
	common->VerbosePrintf("%6i original exterior edges\n", exterior);
}

void ValidateEdgeCounts(const optIsland_t *island) {
	for (const optVertex_t *v = island->verts; v != nullptr; v = v->islandLink) {
		bool bad = false;
		for (const optEdge_t *e = v->edges; e != nullptr; e = NextEdgeOf(e, v, &bad)) {
		}
		if (bad) {
			common->Error("ValidateEdgeCounts: mislinked");
		}
	}
}

int CountIslandEdges(const optIsland_t *island) {
	int count = 0;
	for (const optEdge_t *e = island->edges; e != nullptr; e = e->islandLink) {
		count++;
	}
	return count;
}

// Replaces the two edges at ov by one from v1 to v3 when ov is almost on the line between them.
// Vertexes with three or more edges stay, since outlines meet there.
void RemoveIfColinear(optVertex_t *ov, optIsland_t *island) {
	optEdge_t *e1 = nullptr;
	optEdge_t *e2 = nullptr;
	int count = 0;
	bool bad = false;
	for (optEdge_t *e = ov->edges; e != nullptr && count < 3; e = NextEdgeOf(e, ov, &bad)) {
		(count == 0 ? e1 : e2) = e;
		count++;
	}
	if (bad) {
		common->Error("RemoveIfColinear: mislinked edge");
	}
	if (count == 0 || count >= 3) {
		return;
	}
	if (count == 1) {
		common->VerboseWarning("vertex with only one edge\n");
		return;
	}
	optVertex_t *v1 = OtherEnd(e1, ov, "RemoveIfColinear: mislinked edge");
	optVertex_t *v3 = OtherEnd(e2, ov, "RemoveIfColinear: mislinked edge");
	if (v1 == v3) {
		common->Error("RemoveIfColinear: mislinked edge");
	}
	// The product is negative when the edges leave ov in roughly opposite directions. A right
	// angle gives 0 and a sharp spike a positive number, and both keep the corner.
	if ((v1->pv - ov->pv) * (v3->pv - ov->pv) >= 0.0f) {
		return;
	}
	// the distance to the line in the world, not in the plane's axes
	zxVec3 dir = v3->v.xyz - v1->v.xyz;
	dir.Normalize();
	const zxVec3 foot = v1->v.xyz + dir * ((ov->v.xyz - v1->v.xyz) * dir);
	if ((ov->v.xyz - foot).Length() > 0.1f) {
		return;
	}
	// Both must be out of the graph before the replacement is tried: with ov exactly on the line
	// they would overlap the new edge, and TryAddNewEdge would refuse it.
	UnlinkEdge(e1, island);
	UnlinkEdge(e2, island);
	if (ov->edges != nullptr) {
		common->Error("RemoveIfColinear: didn't remove properly");
	}
	optEdge_t *joining = nullptr;
	for (optEdge_t *e = island->edges; e != nullptr; e = e->islandLink) {
		if ((e->v1 == v1 && e->v2 == v3) || (e->v1 == v3 && e->v2 == v1)) {
			joining = e;
			break;
		}
	}
	if (joining != nullptr) {
		UnlinkEdge(joining, island); // a sliver collapsed to nothing
	} else if (!TryAddNewEdge(v1, v3, island)) {
		// The direct edge would cross something, so the corner is put back. The edges return at
		// the front of their lists, not at their old places.
		e1->islandLink = island->edges;
		island->edges = e1;
		e2->islandLink = island->edges;
		island->edges = e2;
		LinkEdge(e1);
		LinkEdge(e2);
		return;
	}
	// The neighbours now have other edges and may have become straight themselves. The recursion
	// ends because each merge leaves at least one edge fewer.
	RemoveIfColinear(v1, island);
	RemoveIfColinear(v3, island);
}

void CombineColinearEdges(optIsland_t *island) {
	common->VerbosePrintf("%6i original exterior edges\n", CountIslandEdges(island));
	for (optVertex_t *v = island->verts; v != nullptr; v = v->islandLink) {
		RemoveIfColinear(v, island);
	}
	common->VerbosePrintf("%6i optimized exterior edges\n", CountIslandEdges(island));
}

// Keeps vertexes with two or more edges. A vertex with a single edge goes together with that edge,
// since a loose end bounds nothing.
void CullUnusedVerts(optIsland_t *island) {
	int kept = 0;
	int freed = 0;
	optVertex_t **prev = &island->verts;
	while (*prev != nullptr) {
		optVertex_t *v = *prev;
		optEdge_t *e = v->edges;
		if (e != nullptr && (e->v1 == v ? e->v1link : e->v2link) != nullptr) {
			kept++;
			prev = &v->islandLink;
			continue;
		}
		if (e != nullptr) {
			UnlinkEdge(e, island);
		}
		*prev = v->islandLink;
		freed++;
	}
	common->VerbosePrintf("%6i verts kept\n", kept);
	common->VerbosePrintf("%6i verts freed\n", freed);
}

void RegenerateTriangles(optIsland_t *island) {
	optimizeGroup_t *group = island->group;
	const zxVec3 &normal = dmapGlobals.mapPlanes[group->planeNum].Normal();
	int count = 0;
	for (const optTri_t *tri = island->tris; tri != nullptr; tri = tri->next) {
		if (!tri->filled) {
			continue;
		}
		mapTri_t *m = AllocTri();
		m->material = group->material;
		m->mergeGroup = group->mergeGroup;
		for (int i = 0; i < 3; i++) {
			m->v[i] = tri->v[i]->v;
		}
		zxPlane plane;
		PlaneForTri(m, plane);
		// Checked in world space against the group's plane, so a triangle that turned over or
		// collapsed is left out of the result.
		if (plane.Normal() * normal <= 0.0f) {
			common->VerboseWarning("backwards triangle generated!\n");
			FreeTri(m);
			continue;
		}
		m->next = group->regeneratedTris;
		group->regeneratedTris = m;
		count++;
	}
	optTris.clear();
	island->tris = nullptr;
	common->VerbosePrintf("%6i tris out\n", count);
}

// Take a square cut into four smaller squares of two triangles each. The first pass marks all 8
// triangles filled and drops the inner edges, which leaves 8 outline edges; the four mid-side
// corners merge away and the centre is culled. The second pass finds 4 corners, adds one diagonal
// and gives 2 triangles.
void OptimizeIsland(optIsland_t *island) {
	AddInteriorEdges(island);
	BuildOptTriangles(island);
	RemoveInteriorEdges(island);
	ValidateEdgeCounts(island);
	CombineColinearEdges(island);
	CullUnusedVerts(island);
	AddInteriorEdges(island);
	BuildOptTriangles(island);
	RegenerateTriangles(island);
}

void OptimizeOptList(optimizeGroup_t *opt) {
	optimizeGroup_t *next = opt->nextGroup;
	// Cut off from the rest of the list for the call, so that the t-junction step is handed this
	// group alone.
	opt->nextGroup = nullptr;
	FixAreaGroupsTjunctions(opt);
	opt->nextGroup = next;

	const zxVec3 &n = dmapGlobals.mapPlanes[opt->planeNum].Normal();
	const float d = n.x * n.x + n.y * n.y;
	// A normal along z has no direction in x and y to normalize, and the other branch would divide
	// by zero. For a normal of (1, 0, 0) that branch gives the axis (0, 1, 0).
	if (d == 0.0f) {
		opt->axis[0] = zxVec3(1.0f, 0.0f, 0.0f);
	} else {
		const float s = std::sqrt(d);
		opt->axis[0] = zxVec3(-n.y / s, n.x / s, 0.0f);
	}
	// The order of the product sets the handedness of the plane's axes, and with it which winding
	// IsTriangleValid accepts. Swapping the operands would mirror the plane and make good input
	// triangles count as backwards.
	opt->axis[1] = opt->axis[0].Cross(n);

	common->VerbosePrintf("----\n");
	common->VerbosePrintf("%6i original tris\n", CountTriList(opt->triList));
	AddOriginalEdges(opt);
	SplitOriginalEdgesAtCrossings(opt);
	optIsland_t island;
	DontSeparateIslands(opt, &island);
	OptimizeIsland(&island);

	FreeTJunctionHash();
	// Not before this point: CreateOptTri tests midpoints against these triangles in both passes.
	FreeTriList(opt->triList);
	opt->triList = opt->regeneratedTris;
	opt->regeneratedTris = nullptr;
}

} // namespace

void AddEdgeIfNotAlready(optVertex_s *v1, optVertex_s *v2) {
	bool bad = false;
	// Looking through v1's list is enough, because LinkEdge puts an edge on the lists of both its
	// ends.
	for (optEdge_t *e = v1->edges; e != nullptr; e = NextEdgeOf(e, v1, &bad)) {
		if ((e->v1 == v1 && e->v2 == v2) || (e->v1 == v2 && e->v2 == v1)) {
			return;
		}
	}
	if (bad) {
		common->Error("SplitEdgeByList: bad edge link");
	}
	optEdge_t *e = AllocEdge();
	e->v1 = v1;
	e->v2 = v2;
	e->islandLink = nullptr;
	LinkEdge(e);
}

void SplitOriginalEdgesAtCrossings(optimizeGroup_t *opt) {
	const int numOriginalVerts = numOptVerts;
	const int numOriginalEdges = static_cast<int>(originalEdges.size());
	// Grows and never shrinks, so the inner vectors keep their memory for the next group.
	edgeCrossings.resize(std::max(edgeCrossings.size(), originalEdges.size()));
	for (int i = 0; i < numOriginalEdges; i++) {
		edgeCrossings[i].clear();
	}
	for (int i = 0; i < numOriginalEdges; i++) {
		for (int j = i + 1; j < numOriginalEdges; j++) {
			const originalEdge_t &a = originalEdges[i];
			const originalEdge_t &b = originalEdges[j];
			if (EdgesCross(a.v1, a.v2, b.v1, b.v2)) {
				EdgeIntersection(i, j, opt);
			}
		}
	}
	std::vector<optVertex_t *> points;
	for (int i = 0; i < numOriginalEdges; i++) {
		points.clear();
		points.push_back(originalEdges[i].v1);
		points.push_back(originalEdges[i].v2);
		// the newest crossing first
		points.insert(points.end(), edgeCrossings[i].rbegin(), edgeCrossings[i].rend());
		edgeCrossings[i].clear();
		const int count = static_cast<int>(points.size());
		// Joins each pair of points that has no third point between them, which cuts the edge into
		// consecutive pieces without sorting. For ends 0 and 4 with crossings 1 and 3, the pairs
		// 0-1, 1-3 and 3-4 pass, while 0-3, 1-4 and 0-4 do not.
		for (int j = 0; j < count; j++) {
			for (int k = j + 1; k < count; k++) {
				optVertex_t *pj = points[j];
				optVertex_t *pk = points[k];
				// Several edges through one point put the same vertex on the list more than once.
				if (pj == pk) {
					continue;
				}
				bool between = false;
				for (int m = 0; m < count && !between; m++) {
					const optVertex_t *pm = points[m];
					between = pm != pj && pm != pk && VertexBetween(pm, pj, pk);
				}
				if (!between) {
					AddEdgeIfNotAlready(pj, pk);
				}
			}
		}
	}
	originalEdges.clear();
	// once for every earlier edge joining the same two vertexes
	optEdgeCounts.clear();
	for (int i = 0; i < numOptEdges; i++) {
		int &earlier = optEdgeCounts[VertexPairKey(optEdges[i].v1, optEdges[i].v2)];
		for (int k = 0; k < earlier; k++) {
			common->Printf("duplicated optEdge\n");
		}
		earlier++;
	}
	common->VerbosePrintf("%6i original edges\n", numOriginalEdges);
	common->VerbosePrintf("%6i edges after splits\n", numOptEdges);
	common->VerbosePrintf("%6i original vertexes\n", numOriginalVerts);
	common->VerbosePrintf("%6i vertexes after splits\n", numOptVerts);
}

void SetGroupTriPlaneNums(optimizeGroup_t *groups) {
	for (optimizeGroup_t *group = groups; group != nullptr; group = group->nextGroup) {
		for (mapTri_t *tri = group->triList; tri != nullptr; tri = tri->next) {
			tri->planeNum = group->planeNum;
		}
	}
}

void OptimizeGroupList(optimizeGroup_t *groupList) {
	if (groupList == nullptr) {
		return;
	}
	const int c_in = CountGroupListTris(groupList);
	for (optimizeGroup_t *group = groupList; group != nullptr; group = group->nextGroup) {
		OptimizeOptList(group);
	}
	const int c_edge = CountGroupListTris(groupList);
	// The groups were rebuilt one by one, and this pass is given them all together. Plane numbers
	// are set after it, so they reach the triangles in the lists as it leaves them.
	FixAreaGroupsTjunctions(groupList);
	FreeTJunctionHash();
	const int c_tjunc2 = CountGroupListTris(groupList);
	SetGroupTriPlaneNums(groupList);
	common->VerbosePrintf("----- OptimizeAreaGroups Results -----\n");
	common->VerbosePrintf("%6i tris in\n", c_in);
	common->VerbosePrintf("%6i tris after edge removal optimization\n", c_edge);
	common->VerbosePrintf("%6i tris after final t junction fixing\n", c_tjunc2);
}

void OptimizeEntity(uEntity_t *e) {
	common->VerbosePrintf("----- OptimizeEntity -----\n");
	for (int i = 0; i < e->numAreas; i++) {
		OptimizeGroupList(e->areas[i].groups);
	}
}
