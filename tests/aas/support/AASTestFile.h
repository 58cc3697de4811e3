#ifndef NORV_TESTS_AAS_SUPPORT_AASTESTFILE_H
#define NORV_TESTS_AAS_SUPPORT_AASTESTFILE_H

// Navigation files built in memory for tests and benchmarks: a file whose lists a test fills
// record by record (with the zero placeholders in place), and a generator that splits a box
// into axial leaf boxes, each an area of six inward faces with shared edges and vertices,
// inside six nodes that leave everything outside the box solid.

#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "aas/AASFileLocal.h"
#include "zxlib/math/Random.h"

class zxAASTestFile : public zxAASFileLocal {
public:
	// With the zero edge, face, area and node; no planes or vertices.
	zxAASTestFile();

	// The plane's number; its opposite is the number ^ 1.
	int AddPlane(const zxVec3 &normal, float dist);
	int AddVertex(const zxVec3 &v);
	// Shares the edge between the two vertices when it exists; the signed reference.
	int EdgeRef(int v0, int v1);
	int AddFace(int planeNum, int flags, const std::vector<int> &edgeRefs, int frontArea, int backArea);
	int AddArea(int flags, int contents, const std::vector<int> &faceRefs);
	int AddNode(int planeNum, int front, int back);
	void SetChildren(int nodeNum, int front, int back);
	// A reachability from one area to another, at the head of the from-area's list.
	zxReachability *AddReach(int fromArea, int toArea, int travelType = TFL_WALK);
	// An area made of the six faces of an axial box (faces facing in, the area at their front).
	int AddBoxArea(const zxBounds &box, int areaFlags = AREA_FLOOR | AREA_REACHABLE_WALK, int floorFlags = FACE_FLOOR);
	// Six nodes around the box with everything outside solid; the innermost child is `inside`.
	// Call on a file without inner nodes: the first of them becomes the root.
	void AddBoxShell(const zxBounds &box, int inside);

	zxList<aasArea_t> &Areas() { return areas; }
	zxList<aasFace_t> &Faces() { return faces; }
	zxList<aasNode_t> &Nodes() { return nodes; }
	zxList<aasPortal_t> &Portals() { return portals; }
	zxList<aasCluster_t> &Clusters() { return clusters; }
	zxList<aasIndex_t> &FaceIndexes() { return faceIndex; }
	zxList<aasIndex_t> &PortalIndexes() { return portalIndex; }
	zxAASSettings &Settings() { return settings; }

private:
	std::map<std::pair<int, int>, int> edgeMap;
	std::map<std::tuple<float, float, float>, int> vertexMap;
};

// A box split by axial planes into `numLeaves` leaf areas (seeded split positions), its tree
// rooted inside a solid shell. Leaves keep their boxes for brute-force checks.
class zxAASBoxSplit {
public:
	zxAASBoxSplit(int numLeaves, int seed, const zxBounds &box = zxBounds(zxVec3(0, 0, 0), zxVec3(4096, 4096, 1024)));

	zxAASTestFile file;
	zxBounds box;
	std::vector<zxBounds> leafBoxes; // by area number; entry 0 unused

	// The one area whose face planes all hold the point, 0 when none.
	int BruteForceAreaNum(const zxVec3 &p) const;
	// The smallest distance from the point to a face plane of the area.
	float ClearanceInArea(int areaNum, const zxVec3 &p) const;

private:
	int Split(const zxBounds &b, int numLeaves, zxRandom &random);
};

#endif
