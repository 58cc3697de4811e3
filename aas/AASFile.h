#ifndef NORV_AAS_AASFILE_H
#define NORV_AAS_AASFILE_H

// A navigation file in memory: the space one kind of body can occupy in a map, cut by a tree
// of planes into convex areas bounded by faces, edges and shared vertices, with the
// reachabilities between areas and the clusters that group them.
//
// Numbering: edge, face, area and node 0 and portal and cluster 0 are zero placeholders;
// real ones count from 1. Edge and face references are signed (the sign gives the
// direction, or the side of the face the area lies on). Plane n ^ 1 is plane n reversed.
// A node child is a node (> 0), minus an area (< 0) or solid (0); the root is node 1. An
// area's cluster is a cluster number (> 0) or minus a portal number for a portal area.

#include <cstdint>

#include "aas/AASSettings.h"
#include "zxlib/Dict.h"
#include "zxlib/Str.h"
#include "zxlib/bv/Bounds.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/PlaneSet.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Vector.h"

// travel types and area travel flags share one bit space
const int TFL_WALK = 1 << 1;
const int TFL_WALKOFFLEDGE = 1 << 3;
const int TFL_BARRIERJUMP = 1 << 4;
const int TFL_SWIM = 1 << 7;
const int TFL_WATERJUMP = 1 << 8;
const int TFL_FLY = 1 << 11;
const int TFL_SPECIAL = 1 << 12;
const int TFL_WATER = 1 << 21;
const int TFL_AIR = 1 << 22;

// face flags
const int FACE_SOLID = 1 << 0;    // solid on the other side, not a floor
const int FACE_FOOTHOLD = 1 << 1; // footing like a floor
const int FACE_FLOOR = 1 << 2;    // floor with solid below

// area flags
const int AREA_FLOOR = 1 << 0;
const int AREA_GAP = 1 << 1;
const int AREA_LEDGE = 1 << 2;
const int AREA_FOOTHOLD = 1 << 3;
const int AREA_LIQUID = 1 << 4;
const int AREA_CROUCH = 1 << 5;
const int AREA_REACHABLE_WALK = 1 << 6;
const int AREA_REACHABLE_FLY = 1 << 7;

// area contents
const int AREACONTENTS_SOLID = 1 << 0;
const int AREACONTENTS_WATER = 1 << 1;
const int AREACONTENTS_CLUSTERPORTAL = 1 << 2;
const int AREACONTENTS_OBSTACLE = 1 << 3;
// The compiler's tree contents mark each bounding box from this bit up; never in a file.
const int AREACONTENTS_BBOX_BIT = 24;

// A reachability: how a body moves from one area into another and at what cost.
class zxReachability {
public:
	int travelType;
	short toAreaNum;
	short fromAreaNum;
	zxVec3 start;
	zxVec3 end;
	int edgeNum;                 // the edge crossed, never negative; 0 for none
	unsigned short travelTime;
	uint8_t number;              // the next three belong to the file's user
	uint8_t disableCount;
	zxReachability *next;        // in the from-area's list
	zxReachability *rev_next;    // in the to-area's reversed list
	unsigned short *areaTravelTimes;

	void CopyBase(const zxReachability &reach) {
		travelType = reach.travelType;
		toAreaNum = reach.toAreaNum;
		start = reach.start;
		end = reach.end;
		edgeNum = reach.edgeNum;
		travelTime = reach.travelTime;
	}
};

class zxReachability_Walk : public zxReachability {};
class zxReachability_BarrierJump : public zxReachability {};
class zxReachability_WaterJump : public zxReachability {};
class zxReachability_WalkOffLedge : public zxReachability {};
class zxReachability_Swim : public zxReachability {};
class zxReachability_Fly : public zxReachability {};
// Every record of travel type TFL_SPECIAL is one of these.
class zxReachability_Special : public zxReachability {
public:
	zxDict dict;
};

typedef zxVec3 aasVertex_t;
typedef int aasIndex_t;

struct aasEdge_t {
	int vertexNum[2];
};

struct aasFace_t {
	unsigned short planeNum;
	unsigned short flags;
	int numEdges;
	int firstEdge;
	short areas[2]; // front, back
};

struct aasArea_t {
	int numFaces;
	int firstFace;
	zxBounds bounds; // computed, not stored
	zxVec3 center;   // computed, not stored
	unsigned short flags;
	unsigned short contents;
	short cluster;
	short clusterAreaNum;
	int travelFlags;
	zxReachability *reach;
	zxReachability *rev_reach;
};

struct aasNode_t {
	unsigned short planeNum;
	int children[2]; // front (distance not negative), back
};

struct aasPortal_t {
	short areaNum;
	short clusters[2];
	short clusterAreaNum[2];
	unsigned short maxAreaTravelTime;
};

struct aasCluster_t {
	int numAreas;
	int numReachableAreas;
	int numPortals;
	int firstPortal;
};

// Request and result of a trace through the area tree.
struct aasTrace_t {
	int flags;         // area flags that stop the trace
	int travelFlags;   // area travel flags that stop the trace
	int maxAreas;      // room in areas and points
	int getOutOfSolid; // a start in solid goes on until an area is entered
	float fraction;
	zxVec3 endpos;
	int planeNum;
	int lastAreaNum;
	int blockingAreaNum;
	int numAreas;
	int *areas;
	zxVec3 *points;

	aasTrace_t() : flags(0), travelFlags(0), maxAreas(0), getOutOfSolid(0), fraction(0.0f), endpos(vec3_origin),
				   planeNum(0), lastAreaNum(0), blockingAreaNum(0), numAreas(0), areas(nullptr), points(nullptr) {}
};

class zxAASFile {
public:
	virtual ~zxAASFile() {}

	virtual zxVec3 EdgeCenter(int edgeNum) const = 0;
	virtual zxVec3 FaceCenter(int faceNum) const = 0;
	virtual zxVec3 AreaCenter(int areaNum) const = 0;
	virtual zxBounds EdgeBounds(int edgeNum) const = 0;
	virtual zxBounds FaceBounds(int faceNum) const = 0;
	virtual zxBounds AreaBounds(int areaNum) const = 0;
	virtual int PointAreaNum(const zxVec3 &origin) const = 0;
	virtual int PointReachableAreaNum(const zxVec3 &origin, const zxBounds &searchBounds, const int areaFlags,
									  const int excludeTravelFlags) const = 0;
	virtual int BoundsReachableAreaNum(const zxBounds &bounds, const int areaFlags,
									   const int excludeTravelFlags) const = 0;
	virtual void PushPointIntoAreaNum(int areaNum, zxVec3 &point) const = 0;
	virtual bool Trace(aasTrace_t &trace, const zxVec3 &start, const zxVec3 &end) const = 0;
	virtual void PrintInfo() const = 0;

	const char *GetName() const { return name.c_str(); }
	unsigned int GetCRC() const { return crc; }

	int GetNumPlanes() const { return planeList.Num(); }
	const zxPlane &GetPlane(int index) const { return planeList[index]; }
	int GetNumVertices() const { return vertices.Num(); }
	const aasVertex_t &GetVertex(int index) const { return vertices[index]; }
	int GetNumEdges() const { return edges.Num(); }
	const aasEdge_t &GetEdge(int index) const { return edges[index]; }
	int GetNumEdgeIndexes() const { return edgeIndex.Num(); }
	const aasIndex_t &GetEdgeIndex(int index) const { return edgeIndex[index]; }
	int GetNumFaces() const { return faces.Num(); }
	const aasFace_t &GetFace(int index) const { return faces[index]; }
	int GetNumFaceIndexes() const { return faceIndex.Num(); }
	const aasIndex_t &GetFaceIndex(int index) const { return faceIndex[index]; }
	int GetNumAreas() const { return areas.Num(); }
	const aasArea_t &GetArea(int index) const { return areas[index]; }
	int GetNumNodes() const { return nodes.Num(); }
	const aasNode_t &GetNode(int index) const { return nodes[index]; }
	int GetNumPortals() const { return portals.Num(); }
	const aasPortal_t &GetPortal(int index) const { return portals[index]; }
	int GetNumPortalIndexes() const { return portalIndex.Num(); }
	const aasIndex_t &GetPortalIndex(int index) const { return portalIndex[index]; }
	int GetNumClusters() const { return clusters.Num(); }
	const aasCluster_t &GetCluster(int index) const { return clusters[index]; }

	const zxAASSettings &GetSettings() const { return settings; }

	void SetPortalMaxTravelTime(int index, int time) {
		portals[index].maxAreaTravelTime = static_cast<unsigned short>(time);
	}
	void SetAreaTravelFlag(int index, int flag) { areas[index].travelFlags |= flag; }
	void RemoveAreaTravelFlag(int index, int flag) { areas[index].travelFlags &= ~flag; }

protected:
	zxStr name;
	unsigned int crc;

	zxPlaneSet planeList;
	zxList<aasVertex_t> vertices;
	zxList<aasEdge_t> edges;
	zxList<aasIndex_t> edgeIndex;
	zxList<aasFace_t> faces;
	zxList<aasIndex_t> faceIndex;
	zxList<aasArea_t> areas;
	zxList<aasNode_t> nodes;
	zxList<aasPortal_t> portals;
	zxList<aasIndex_t> portalIndex;
	zxList<aasCluster_t> clusters;
	zxAASSettings settings;
};

#endif
