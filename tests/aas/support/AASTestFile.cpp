/*
 * Builds navigation files in memory for tests, from single planes, vertices and edges up to whole
 * box-shaped areas and the node tree that leads to them. Entries refer to each other by number,
 * and vertices, edges and planes are reused so that neighbouring boxes share them. zxAASBoxSplit
 * combines the parts: it lays a shell of six nodes around a box, cuts the inside into leaf areas
 * at random but repeatable places, and links the resulting tree into the shell. Its two query
 * methods work from the faces alone, without the tree, so they can serve as an independent answer
 * to compare tree lookups with.
 */
#include "tests/aas/support/AASTestFile.h"

#include <cstring>
#include <tuple>

#include "zxlib/math/Random.h"

// Entry 0 of these lists is a dummy. References carry a meaning in their sign and 0 has none, so
// real edges, faces, areas and nodes must start at 1. Vertices are referred to without a sign and
// start at 0.
zxAASTestFile::zxAASTestFile() {
	edges.Append(aasEdge_t());
	faces.Append(aasFace_t());
	areas.Append(aasArea_t());
	nodes.Append(aasNode_t());
}

int zxAASTestFile::AddPlane(const zxVec3 &normal, float dist) {
	zxPlane plane;
	plane.SetNormal(normal);
	plane.SetDist(dist);
	// A plane within these tolerances of a stored one gets the stored number, so boxes that touch
	// share their planes.
	return planeList.FindPlane(plane, 0.0001f, 0.001f);
}

int zxAASTestFile::AddVertex(const zxVec3 &v) {
	// Coordinates must match exactly for a vertex to be shared; there is no tolerance as there is
	// for planes.
	const auto key = std::make_tuple(v.x, v.y, v.z);
	const auto it = vertexMap.find(key);
	if (it != vertexMap.end()) {
		return it->second;
	}
	const int num = vertices.Append(v);
	vertexMap[key] = num;
	return num;
}

// Each edge is stored once, in the direction first asked for. If 3 to 5 became edge 1, asking for
// 5 to 3 later gives -1, meaning the same edge walked backwards.
int zxAASTestFile::EdgeRef(int v0, int v1) {
	const auto it = edgeMap.find(std::make_pair(v0, v1));
	if (it != edgeMap.end()) {
		return it->second;
	}
	const auto rev = edgeMap.find(std::make_pair(v1, v0));
	if (rev != edgeMap.end()) {
		return -rev->second;
	}
	aasEdge_t edge;
	edge.vertexNum[0] = v0;
	edge.vertexNum[1] = v1;
	const int num = edges.Append(edge);
	edgeMap[std::make_pair(v0, v1)] = num;
	return num;
}

int zxAASTestFile::AddFace(int planeNum, int flags, const std::vector<int> &edgeRefs, int frontArea, int backArea) {
	aasFace_t face;
	face.planeNum = static_cast<unsigned short>(planeNum);
	face.flags = static_cast<unsigned short>(flags);
	face.numEdges = static_cast<int>(edgeRefs.size());
	// Taken before the references are appended, so that it points to the first of this face's own
	// unbroken run in edgeIndex.
	face.firstEdge = edgeIndex.Num();
	face.areas[0] = static_cast<short>(frontArea);
	face.areas[1] = static_cast<short>(backArea);
	for (int ref : edgeRefs) {
		edgeIndex.Append(ref);
	}
	return faces.Append(face);
}

int zxAASTestFile::AddArea(int flags, int contents, const std::vector<int> &faceRefs) {
	aasArea_t area = aasArea_t();
	area.flags = static_cast<unsigned short>(flags);
	area.contents = static_cast<unsigned short>(contents);
	area.numFaces = static_cast<int>(faceRefs.size());
	area.firstFace = faceIndex.Num();
	// The bounds stay cleared; they are not worked out from the faces.
	area.bounds.Clear();
	for (int ref : faceRefs) {
		faceIndex.Append(ref);
	}
	return areas.Append(area);
}

// A child above 0 is a node, below 0 an area with its sign flipped, and 0 leads nowhere. The front
// child is the side the plane normal points to.
int zxAASTestFile::AddNode(int planeNum, int front, int back) {
	aasNode_t node;
	node.planeNum = static_cast<unsigned short>(planeNum);
	node.children[0] = front;
	node.children[1] = back;
	return nodes.Append(node);
}

void zxAASTestFile::SetChildren(int nodeNum, int front, int back) {
	nodes[nodeNum].children[0] = front;
	nodes[nodeNum].children[1] = back;
}

zxReachability *zxAASTestFile::AddReach(int fromArea, int toArea, int travelType) {
	// Special travel has a class of its own, so the object must be created to match the travel
	// type stored in it.
	zxReachability *reach = travelType == TFL_SPECIAL ? static_cast<zxReachability *>(new zxReachability_Special)
													  : new zxReachability_Walk;
	reach->travelType = travelType;
	reach->toAreaNum = static_cast<short>(toArea);
	reach->fromAreaNum = static_cast<short>(fromArea);
	reach->start = reach->end = vec3_origin;
	reach->edgeNum = 0;
	reach->travelTime = 1;
	reach->number = 0;
	reach->disableCount = 0;
	reach->rev_next = nullptr;
	reach->areaTravelTimes = nullptr;
	// New entries go to the head, so an area lists its reachabilities in reverse order of adding.
	reach->next = areas[fromArea].reach;
	areas[fromArea].reach = reach;
	return reach;
}

int zxAASTestFile::AddBoxArea(const zxBounds &box, int areaFlags, int floorFlags) {
	// The faces need the number of an area that is appended only after them. This works as long as
	// nothing adds another area in between.
	const int areaNum = areas.Num();
	std::vector<int> faceRefs;
	for (int axis = 0; axis < 3; axis++) {
		const int u = (axis + 1) % 3;
		const int v = (axis + 2) % 3;
		for (int side = 0; side < 2; side++) {
			// Inward normal: +axis on the minimum side, -axis on the maximum side.
			zxVec3 normal = vec3_origin;
			normal[axis] = side == 0 ? 1.0f : -1.0f;
			// For a box from 0 to 64 on this axis the distances are 0 and -64. A point at 10 is
			// then 10 in front of one plane and 54 in front of the other, so inside means in front
			// of all six.
			const float dist = side == 0 ? box[0][axis] : -box[1][axis];
			const int planeNum = AddPlane(normal, dist);
			int corners[4];
			// The corners go round the rectangle as (0,0), (1,0), (1,1), (0,1) in u and v, so each
			// one and its successor span a side, never a diagonal.
			for (int c = 0; c < 4; c++) {
				zxVec3 p;
				p[axis] = box[side][axis];
				p[u] = box[(c == 1 || c == 2) ? 1 : 0][u];
				p[v] = box[(c >= 2) ? 1 : 0][v];
				corners[c] = AddVertex(p);
			}
			std::vector<int> refs;
			for (int c = 0; c < 4; c++) {
				refs.push_back(EdgeRef(corners[c], corners[(c + 1) % 4]));
			}
			// Just the bottom face, the minimum side of z, takes the floor flags.
			const int flags = (axis == 2 && side == 0) ? floorFlags : FACE_SOLID;
			faceRefs.push_back(AddFace(planeNum, flags, refs, areaNum, 0));
		}
	}
	return AddArea(areaFlags, 0, faceRefs);
}

void zxAASTestFile::AddBoxShell(const zxBounds &box, int inside) {
	int previous = 0;
	for (int axis = 0; axis < 3; axis++) {
		for (int side = 0; side < 2; side++) {
			zxVec3 normal = vec3_origin;
			normal[axis] = side == 0 ? 1.0f : -1.0f;
			const float dist = side == 0 ? box[0][axis] : -box[1][axis];
			const int node = AddNode(AddPlane(normal, dist), 0, 0);
			if (previous != 0) {
				// Each node hangs in front of the one before it, and the back children stay 0, so
				// a point outside any side drops out of the tree.
				nodes[previous].children[0] = node;
			}
			previous = node;
		}
	}
	nodes[previous].children[0] = inside;
}

zxAASBoxSplit::zxAASBoxSplit(int numLeaves, int seed, const zxBounds &box) : box(box) {
	zxRandom random(seed);
	// Fills slot 0 for the dummy area, so that leafBoxes can be indexed by area number.
	leafBoxes.resize(1);
	file.AddBoxShell(box, 0);
	const int inside = Split(box, numLeaves, random);
	// The shell was added to a fresh file and so holds nodes 1 to 6. Its last node gets the real
	// inner tree, which could not be known when the shell was made.
	file.Nodes()[6].children[0] = inside;
}

int zxAASBoxSplit::Split(const zxBounds &b, int numLeaves, zxRandom &random) {
	if (numLeaves <= 1) {
		const int areaNum = file.AddBoxArea(b);
		leafBoxes.push_back(b);
		return -areaNum;
	}
	const zxVec3 size = b[1] - b[0];
	// Cuts across the longest side; on a tie the earlier axis wins.
	const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
	const int low = numLeaves / 2;
	// Near the share of leaves, moved a little so that planes seldom line up.
	const float t = low / static_cast<float>(numLeaves) + (random.RandomFloat() - 0.5f) * 0.1f;
	// The cut lies on a half unit, so points with whole coordinates are never on it. From 0 with
	// size 100 and t = 0.43 it falls at 43.5.
	const float pos = zxMath::Floor(b[0][axis] + size[axis] * t) + 0.5f;
	zxVec3 normal = vec3_origin;
	normal[axis] = 1.0f;
	const int node = file.AddNode(file.AddPlane(normal, pos), 0, 0);
	zxBounds back = b;
	zxBounds front = b;
	back[1][axis] = pos;
	front[0][axis] = pos;
	// The order of the two calls decides which random numbers and area numbers each half gets;
	// swapping them changes the file a seed produces.
	const int backChild = Split(back, low, random);
	const int frontChild = Split(front, numLeaves - low, random);
	file.SetChildren(node, frontChild, backChild);
	return node;
}

int zxAASBoxSplit::BruteForceAreaNum(const zxVec3 &p) const {
	for (int a = 1; a < file.GetNumAreas(); a++) {
		const aasArea_t &area = file.GetArea(a);
		bool inside = true;
		for (int i = 0; i < area.numFaces && inside; i++) {
			const int ref = file.GetFaceIndex(area.firstFace + i);
			const aasFace_t &face = file.GetFace(ref < 0 ? -ref : ref);
			// A negative reference means the area is behind the face. Planes are stored in
			// opposite pairs, so flipping the lowest bit of the number gives the one that faces
			// inward.
			const zxPlane &plane = file.GetPlane(face.planeNum ^ (ref < 0 ? 1 : 0));
			// Borders count as inside, so a point on a wall between two areas goes to the lower
			// number. A point in no area gives 0.
			inside = plane.Distance(p) >= 0.0f;
		}
		if (inside) {
			return a;
		}
	}
	return 0;
}

// The smallest signed distance to the area's planes: positive inside, 0 on a wall, negative
// outside. In a cube from 0 to 64, the point (10 32 32) gives 10.
float zxAASBoxSplit::ClearanceInArea(int areaNum, const zxVec3 &p) const {
	const aasArea_t &area = file.GetArea(areaNum);
	float clearance = 1e30f;
	for (int i = 0; i < area.numFaces; i++) {
		const int ref = file.GetFaceIndex(area.firstFace + i);
		const aasFace_t &face = file.GetFace(ref < 0 ? -ref : ref);
		const float d = file.GetPlane(face.planeNum ^ (ref < 0 ? 1 : 0)).Distance(p);
		clearance = d < clearance ? d : clearance;
	}
	return clearance;
}
