#ifndef NORV_TOOLS_COMPILERS_AAS_AASREACH_H
#define NORV_TOOLS_COMPILERS_AAS_AASREACH_H

// The links between the areas of a compiled file: walks over shared floor edges, steps,
// barrier and water jumps and walks off ledges between floors that meet at an edge, and
// (when the settings allow them) swims and flights through shared faces. Every build
// replaces all the file's links and leaves the reachable flags on its areas.

#include "zxlib/math/Vector.h"

class zxAASFileLocal;
class zxMapFile;
class zxReachability;

class zxAASReach {
public:
	zxAASReach() : mapFile(nullptr), file(nullptr), numReachabilities(0) {}

	bool Build(const zxMapFile *mapFile, zxAASFileLocal *file);

	// The pair test of the edge pass, open to its tests and benchmark (after FlagReachableAreas).
	bool Reachability_Step_Barrier_WaterJump_WalkOffLedge(int area1num, int area2num);
	void FlagReachableAreas(zxAASFileLocal *file);
	// Whether two areas lie more than 2 units apart horizontally (the pair loop's first test).
	bool AreasApart(int area1num, int area2num) const;
	// A travel time for the 16-bit field: clamped to 0 .. 65535, and 65535 for one that is
	// not finite.
	static unsigned short TravelTime(float time);

	int GetNumReachabilities() const { return numReachabilities; }

private:
	const zxMapFile *mapFile;
	zxAASFileLocal *file;
	int numReachabilities;

	bool ReachabilityExists(int fromAreaNum, int toAreaNum) const;
	void AddReachabilityToArea(zxReachability *reach, int areaNum);
	// The face-crossing links of swim and fly.
	void Reachability_FaceCrossing(int areaNum, bool swim);
	void Reachability_EqualFloorHeight(int areaNum);
	void Reachability_Swim(int areaNum) { Reachability_FaceCrossing(areaNum, true); }
	void Reachability_Fly(int areaNum) { Reachability_FaceCrossing(areaNum, false); }
	void Reachability_WalkOffLedge(int areaNum);
	// The area on the other side of a face from the area holding faceRef.
	int OtherArea(int faceRef) const;
	// The normal of a face taken from the area holding faceRef into the other area.
	zxVec3 FaceNormalInto(int faceRef) const;
	bool AreaHasFloor(int areaNum) const;
	bool AreaCanSwim(int areaNum) const;
	bool AreaIsClusterPortal(int areaNum) const;
};

// The clusters of a compiled file: groups of areas joined by reachabilities, separated by
// portal areas that join exactly two of them, with every area numbered in its cluster.
class zxAASCluster {
public:
	zxAASCluster() : file(nullptr), noFaceFlood(true) {}

	bool Build(zxAASFileLocal *file);
	// Every area in one cluster, no portals.
	bool BuildSingleCluster(zxAASFileLocal *file);

private:
	zxAASFileLocal *file;
	bool noFaceFlood;

	void RemoveInvalidPortals();
	void CreatePortals();
	bool FindClusters();
	void RemoveAreaClusterNumbers();
	bool FloodClusterAreas(int areaNum, int clusterNum);
	bool UpdatePortal(int areaNum, int clusterNum);
	void NumberClusterAreas(int clusterNum);
	bool TestPortals();
	bool AreaReachable(int areaNum) const;
	bool AreaIsPortal(int areaNum) const;
	void PrintClusters() const;
};

#endif
