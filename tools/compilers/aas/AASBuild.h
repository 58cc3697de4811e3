#ifndef NORV_TOOLS_COMPILERS_AAS_AASBUILD_H
#define NORV_TOOLS_COMPILERS_AAS_AASBUILD_H

// The navigation compiler's build: a map source and the render tree beside it become one
// navigation file per type. Build runs the whole pipeline in a fixed order (brushes from the
// map, clipping against the render tree, one expanded copy per bounding box, the brush BSP
// with its portals and outside removed, the gravitational subdivision, merges, and the store
// into a file); BuildReachability redoes only the links of an existing file.
//
// An error raised by a step ends the command: whatever the build holds is freed by Shutdown,
// which the build's destructor runs too.

#include "aas/AASFileEdit.h"
#include "tools/compilers/aas/BrushBSP.h"
#include "zxlib/containers/HashIndex.h"

class zxCmdArgs;
class zxLexer;
class zxMapBrush;
class zxMapEntity;
class zxMapFile;
class zxMapPatch;

// One node of the render tree: children > 0 are nodes, 0 solid, < 0 an area.
struct aasProcNode_t {
	zxPlane plane;
	int children[2];
};

// A ledge found by the ledge subdivision (not built yet: the list stays empty).
class zxLedge {
public:
	zxVec3 start;
	zxVec3 end;
	zxBrushBSPNode *node;
	int numExpandedPlanes;
	int numSplitPlanes;
	int numPlanes;
	zxPlane planes[8];
};

// What the store step counts before it allocates.
struct sizeEstimate_s {
	int numEdgeIndexes;
	int numFaceIndexes;
	int numAreas;
	int numNodes;
};

// The command-line switches: every argument from 1 on, all leading '-' removed, matched
// without case; unknown ones are ignored. The index of the last argument (the map name).
int AAS_ParseOptions(const zxCmdArgs &args, zxAASSettings &settings);

class zxAASBuild {
public:
	zxAASBuild();
	~zxAASBuild();
	zxAASBuild(const zxAASBuild &) = delete;
	zxAASBuild &operator=(const zxAASBuild &) = delete;

	// True when a file was written or no entity uses the type; false on a leak.
	bool Build(const zxStr &fileName, const zxAASSettings *settings);
	bool BuildReachability(const zxStr &fileName, const zxAASSettings *settings);
	void Shutdown();
	// The file of the last Build or BuildReachability (the build's until Shutdown).
	const zxAASFileLocal *GetFile() const { return file; }

	// The steps, open to their tests.
	bool CheckForEntities(const zxMapFile *mapFile, zxStrList &entityClassNames) const;
	void SetSettings(const zxAASSettings *settings) { aasSettings = settings; }

	static int ContentsForAAS(int contents);
	zxBrushList AddBrushesForMapBrush(const zxMapBrush *mapBrush, const zxVec3 &origin, const zxMat3 &axis,
									  int entityNum, int primitiveNum, zxBrushList brushList);
	zxBrushList AddBrushesForMapPatch(const zxMapPatch *mapPatch, const zxVec3 &origin, const zxMat3 &axis,
									  int entityNum, int primitiveNum, zxBrushList brushList);
	zxBrushList AddBrushesForMapEntity(const zxMapEntity *mapEnt, int entityNum, zxBrushList brushList);
	zxBrushList AddBrushesForMapFile(const zxMapFile *mapFile, zxBrushList brushList);

	bool LoadProcBSP(const char *name, time_t minFileTime);
	void ClipBrushSidesWithProcBSP(zxBrushList &brushList);
	bool ChoppedAwayByProcBSP(int nodeNum, zxFixedWinding *w, const zxVec3 &normal, const zxVec3 &origin,
							  const float radius);
	void DeleteProcBSP();
	int GetNumProcNodes() const { return numProcNodes; }

	void GravitationalSubdivision(zxBrushBSP &bsp);
	bool PortalIsGap(const zxBrushBSPPortal *portal, int side) const;
	void MergeLeafNodes(zxBrushBSP &bsp);
	int GetNumGravitationalSubdivisions() const { return numGravitationalSubdivisions; }
	int GetNumMergedLeafNodes() const { return numMergedLeafNodes; }

	void LedgeSubdivision(zxBrushBSP &bsp);
	void WriteLedgeMap(const zxStr &fileName, const zxStr &ext);

	bool StoreFile(const zxBrushBSP &bsp);
	// The store's first part: the hashes over the tree's bounds and a new file holding its
	// placeholders. ShutdownHash ends it.
	void BeginStore(const zxBounds &treeBounds);
	void ShutdownHash();
	bool GetVertex(const zxVec3 &v, int *vertexNum);
	bool GetEdge(const zxVec3 &v1, const zxVec3 &v2, int *edgeNum, int v1num);
	// The store's vertex and edge lookups as plain searches of the lists, for comparison.
	static void SetStoreLinearSearch(bool linear);
	// Takes the file the store made (the caller deletes it).
	zxAASFileLocal *TakeFile();

private:
	const zxAASSettings *aasSettings;
	zxAASFileLocal *file;
	aasProcNode_t *procNodes;
	int numProcNodes;
	int numGravitationalSubdivisions;
	int numMergedLeafNodes;
	int numLedgeSubdivisions;
	zxList<zxLedge> ledgeList;
	zxBrushMap *ledgeMap;

	bool ParseProcNodes(zxLexer *src);
	// False, with a warning, when the nodes cannot be walked safely.
	bool CheckProcNodes(const char *fileName) const;

	void SetPortalFlags_r(zxBrushBSPNode *node);
	void GravSubdiv_r(zxBrushBSPNode *node);
	void GravSubdivLeafNode(zxBrushBSPNode *node);
	void MergeLeafNodes_r(zxBrushBSP &bsp, zxBrushBSPNode *node);
	bool MergeWithAdjacentLeafNodes(zxBrushBSP &bsp, zxBrushBSPNode *node);
	bool AllGapsLeadToOtherNode(const zxBrushBSPNode *nodeWithGaps, const zxBrushBSPNode *otherNode) const;

	void SetupHash();
	void ClearHash(const zxBounds &bounds);
	bool GetFaceForPortal(zxBrushBSPPortal *portal, int side, int *faceNum);
	bool GetAreaForLeafNode(zxBrushBSPNode *node, int *areaNum);
	int StorePlane(const zxPlane &plane);
	int StoreTree_r(zxBrushBSPNode *node);
	void GetSizeEstimate_r(const zxBrushBSPNode *parent, const zxBrushBSPNode *node, sizeEstimate_s &size) const;
	void SetSizeEstimate(const zxBrushBSP &bsp, zxAASFileLocal *file) const;
};

// A temporary mark of a floor portal already dealt with for the current gap.
const int FACE_TESTED = static_cast<int>(1u << 31);

#endif
