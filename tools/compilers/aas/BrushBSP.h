#ifndef NORV_TOOLS_COMPILERS_AAS_BRUSHBSP_H
#define NORV_TOOLS_COMPILERS_AAS_BRUSHBSP_H

// The navigation compiler's brush BSP: a 512-unit axial grid, then a scored splitter search
// per grid cell; portals between the leaves, the flood from entities that fills the space
// outside the level (or finds the leak), and the portal merging and melting that tidy the
// leaves before they become areas.
//
// Leaves own their portals jointly: a portal lives while it still bounds a node. Merged
// leaves may hang under several parents; the tree's destructor copes with that.

#include <functional>

#include "tools/compilers/aas/Brush.h"
#include "zxlib/containers/StrList.h"
#include "zxlib/containers/VectorSet.h"

class zxMapFile;
class zxBrushBSPNode;

// node flags
const int NODE_VISITED = 1 << 30;
const int NODE_DONE = static_cast<int>(1u << 31);

const int BRUSH_PLANESIDE_BOTH = BRUSH_PLANESIDE_FRONT | BRUSH_PLANESIDE_BACK;

class zxBrushBSPPortal {
public:
	zxBrushBSPPortal();
	~zxBrushBSPPortal();
	zxBrushBSPPortal(const zxBrushBSPPortal &) = delete;
	zxBrushBSPPortal &operator=(const zxBrushBSPPortal &) = delete;

	// Links at the head of both chains; a portal still linked is an error.
	void AddToNodes(zxBrushBSPNode *front, zxBrushBSPNode *back);
	void RemoveFromNode(zxBrushBSPNode *node);
	void Flip();
	// Unlinks from both nodes, then links again with newNode in oldNode's role.
	void ReplaceNode(zxBrushBSPNode *oldNode, zxBrushBSPNode *newNode);
	// New portals for the parts in front and behind; 3 for both, 0 for the front alone, 1 otherwise.
	int Split(const zxPlane &splitPlane, zxBrushBSPPortal **front, zxBrushBSPPortal **back) const;

	const zxWinding *GetWinding() const { return winding; }
	const zxPlane &GetPlane() const { return plane; }
	int GetPlaneNum() const { return planeNum; }
	void SetFaceNum(int num) { faceNum = num; }
	int GetFaceNum() const { return faceNum; }
	int GetFlags() const { return flags; }
	void SetFlag(int flag) { flags |= flag; }
	void RemoveFlag(int flag) { flags &= ~flag; }
	zxBrushBSPPortal *Next(int side) const { return next[side]; }
	zxBrushBSPNode *GetNode(int side) const { return nodes[side]; }
	// The chain successor as seen from node, and the node on the far side from it.
	zxBrushBSPPortal *NextOf(const zxBrushBSPNode *node) const { return next[nodes[1] == node]; }
	zxBrushBSPNode *OtherOf(const zxBrushBSPNode *node) const { return nodes[nodes[0] == node]; }

private:
	zxPlane plane;
	int planeNum;
	zxWinding *winding;
	zxBrushBSPNode *nodes[2];
	zxBrushBSPPortal *next[2];
	int flags;
	int faceNum;

	friend class zxBrushBSP;
	friend class zxBrushBSPNode;
};

class zxBrushBSPNode {
public:
	zxBrushBSPNode();
	// Frees the brushes and the volume and unlinks the portals, deleting those left bounding
	// nothing; the children are not deleted.
	~zxBrushBSPNode();
	zxBrushBSPNode(const zxBrushBSPNode &) = delete;
	zxBrushBSPNode &operator=(const zxBrushBSPNode &) = delete;

	zxBrushBSPNode *GetChild(int i) const { return children[i]; }
	zxBrushBSPNode *GetParent() const { return parent; }
	void SetContents(int c) { contents = c; }
	int GetContents() const { return contents; }
	const zxPlane &GetPlane() const { return plane; }
	zxBrushBSPPortal *GetPortals() const { return portals; }
	void SetAreaNum(int num) { areaNum = num; }
	int GetAreaNum() const { return areaNum; }
	int GetFlags() const { return flags; }
	void SetFlag(int flag) { flags |= flag; }
	void RemoveFlag(int flag) { flags &= ~flag; }
	int GetOccupied() const { return occupied; }

	// Splits a portalized leaf; false, with nothing changed, when the plane misses it.
	bool Split(const zxPlane &splitPlane, int splitPlaneNum);
	// PLANESIDE_FRONT, _BACK, _ON or _CROSS of the portals; back without portals.
	int PlaneSide(const zxPlane &p, float epsilon) const;
	void SetContentsFromBrushes();
	zxBounds GetPortalBounds() const;
	// False when the portals' common centre lies behind one of them.
	bool TestLeafNode() const;
	void RemoveFlagFlood(int flag);
	void RemoveFlagRecurse(int flag);
	void RemoveFlagRecurseFlood(int flag);

private:
	zxPlane plane;
	zxBrush *volume;
	int contents;
	zxBrushList brushList;
	zxBrushBSPNode *parent;
	zxBrushBSPNode *children[2];
	zxBrushBSPPortal *portals;
	int flags;
	int areaNum;
	int occupied;

	friend class zxBrushBSP;
	friend class zxBrushBSPPortal;
};

struct splitterStats_s {
	int numFront;
	int numBack;
	int numSplits;
	int numFacing;
	int epsilonBrushes;
};

class zxBrushBSP {
public:
	zxBrushBSP();
	~zxBrushBSP();
	zxBrushBSP(const zxBrushBSP &) = delete;
	zxBrushBSP &operator=(const zxBrushBSP &) = delete;

	// Leaf volumes whose contents share a bit with contents go to this debug map; call before Build.
	void WriteBrushMap(const zxStr &fileName, const zxStr &ext, int contents);
	// The root takes over the brushes of brushList.
	void Build(zxBrushList brushList, int skipContents, zxBrushList::pairTest_t ChopAllowed,
			   zxBrushList::pairTest_t MergeAllowed);
	void PruneTree(int contents);

	void Portalize();
	// Floods from the entities of classNames; false on a leak or with no entity inside.
	bool RemoveOutside(const zxMapFile *mapFile, int contents, const zxStrList &classNames);
	void LeakFile(const zxStr &fileName);
	void SetPortalPlanes();

	void MergePortals(int skipContents);
	void MeltPortals(int skipContents);
	bool TryMergeLeafNodes(zxBrushBSPPortal *portal, int side);
	void UpdateTreeAfterMerge_r(zxBrushBSPNode *node, const zxBounds &bounds, zxBrushBSPNode *oldNode,
								zxBrushBSPNode *newNode);
	void PruneMergedTree_r(zxBrushBSPNode *node);

	const zxBounds &GetTreeBounds() const { return treeBounds; }
	zxBrushBSPNode *GetRootNode() const { return root; }
	zxBrushBSPNode *GetOutsideNode() const { return outside; }
	int GetNumSplits() const { return numSplits; }
	int GetNumPrunedSplits() const { return numPrunedSplits; }
	int GetNumMergedPortals() const { return numMergedPortals; }
	int GetNumInsertedPoints() const { return numInsertedPoints; }
	int GetInsideLeafNodes() const { return insideLeafNodes; }
	int GetOutsideLeafNodes() const { return outsideLeafNodes; }
	int GetSolidLeafNodes() const { return solidLeafNodes; }

private:
	zxBrushBSPNode *root;
	zxBrushBSPNode *outside;
	zxBounds treeBounds;
	zxPlaneSet portalPlanes;
	int numGridCells;
	int numSplits;
	int numGridCellSplits;
	int numPrunedSplits;
	int numPortals;
	int solidLeafNodes;
	int outsideLeafNodes;
	int insideLeafNodes;
	int numMergedPortals;
	int numInsertedPoints;
	zxVec3 leakOrigin;
	int brushMapContents;
	zxBrushMap *brushMap;
	zxBrushList::pairTest_t BrushChopAllowed;
	zxBrushList::pairTest_t BrushMergeAllowed;

	void IncreaseNumSplits() {
		numSplits++;
		numGridCellSplits++;
	}
	static bool IsValidSplitter(const zxBrushSide *side) {
		return !(side->GetFlags() & (SFL_SPLIT | SFL_NOT_SPLITTER));
	}

	void RemoveMultipleLeafNodeReferences_r(zxBrushBSPNode *node);
	void Free_r(zxBrushBSPNode *node);
	void BuildGrid_r(zxList<zxBrushBSPNode *> &gridCells, zxBrushBSPNode *node);
	void ProcessGridCell(zxBrushBSPNode *node, int skipContents);
	zxBrushBSPNode *BuildBrushBSP_r(zxBrushBSPNode *node, const zxPlaneSet &planeList, bool *testedPlanes,
									int skipContents);
	int FindSplitter(zxBrushBSPNode *node, const zxPlaneSet &planeList, bool *testedPlanes,
					 splitterStats_s &bestStats);
	int BrushSplitterStats(const zxBrush *brush, int planeNum, const zxPlaneSet &planeList, bool *testedPlanes,
						   splitterStats_s &stats);
	void SetSplitterUsed(zxBrushBSPNode *node, int planeNum);
	void PruneTree_r(zxBrushBSPNode *node, int contents);

	void MakeOutsidePortals();
	void MakeTreePortals_r(zxBrushBSPNode *node);
	void MakeNodePortal(zxBrushBSPNode *node);
	void SplitNodePortals(zxBrushBSPNode *node);
	zxWinding *BaseWindingForNode(zxBrushBSPNode *node);
	void FloodThroughPortals(zxBrushBSPNode *node, int contents, int depth);
	bool FloodFromOrigin(const zxVec3 &origin, int contents);
	bool FloodFromEntities(const zxMapFile *mapFile, int contents, const zxStrList &classNames);
	void RemoveOutside_r(zxBrushBSPNode *node, int contents);
	void SetPortalPlanes_r(zxBrushBSPNode *node);

	void MergePortals_r(zxBrushBSPNode *node, int skipContents);
	void MergeLeafNodePortals(zxBrushBSPNode *node, int skipContents);
	void RemoveColinearPoints_r(zxBrushBSPNode *node, int skipContents);
	void MeltPortals_r(zxBrushBSPNode *node, int skipContents, zxVectorSet<zxVec3, 3> &vectorSet);
	void MeltLeafNodePortals(zxBrushBSPNode *node, int skipContents, zxVectorSet<zxVec3, 3> &vectorSet);
	void MeltFlood(zxBrushBSPNode *node, int skipContents, const zxBounds &bounds,
				   zxVectorSet<zxVec3, 3> &vectorSet);
};

// Depth first through portals from start (already entered) with an explicit stack, in the
// order the recursion would take: neighbours in chain order, each tested by canEnter only when
// its turn comes, enter(from, node) run as a node is reached.
void BrushBSP_FloodPortals(zxBrushBSPNode *start,
						   const std::function<bool(const zxBrushBSPPortal *, const zxBrushBSPNode *)> &canEnter,
						   const std::function<void(const zxBrushBSPNode *, zxBrushBSPNode *)> &enter);

#endif
