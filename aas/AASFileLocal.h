#ifndef NORV_AAS_AASFILELOCAL_H
#define NORV_AAS_AASFILELOCAL_H

// The navigation file's implementation: life-cycle operations shared by the compiler and the
// loader, and the queries against the area tree.

#include "aas/AASFile.h"

class zxFile;
class zxLexer;

class zxAASFileLocal : public zxAASFile {
public:
	zxAASFileLocal();
	~zxAASFileLocal() override;

	zxVec3 EdgeCenter(int edgeNum) const override;
	zxVec3 FaceCenter(int faceNum) const override;
	zxVec3 AreaCenter(int areaNum) const override;
	zxBounds EdgeBounds(int edgeNum) const override;
	zxBounds FaceBounds(int faceNum) const override;
	zxBounds AreaBounds(int areaNum) const override;
	int PointAreaNum(const zxVec3 &origin) const override;
	int PointReachableAreaNum(const zxVec3 &origin, const zxBounds &searchBounds, const int areaFlags,
							  const int excludeTravelFlags) const override;
	int BoundsReachableAreaNum(const zxBounds &bounds, const int areaFlags,
							   const int excludeTravelFlags) const override;
	void PushPointIntoAreaNum(int areaNum, zxVec3 &point) const override;
	bool Trace(aasTrace_t &trace, const zxVec3 &start, const zxVec3 &end) const override;
	void PrintInfo() const override;

	// Empties every list; reachabilities must be deleted first.
	void Clear();
	void DeleteReachabilities();
	// Leaves only the zero portal and the zero cluster.
	void DeleteClusters();
	// Threads every reachability onto its to-area's reversed list (heads must start null).
	void LinkReversedReachability();
	// Centres and bounds of every area, from its faces.
	void FinishAreas();
	int MemorySize() const;
	int NumReachabilities() const;
	void ReportRoutingEfficiency() const;

	// Writes the file below the folder fs_devpath names; a file that cannot be opened is an error.
	bool Write(const zxStr &fileName, unsigned int mapFileCRC);
	// Replaces the contents with the file's; false, with a warning, when it cannot be used.
	// A map CRC of 0 accepts any file.
	bool Load(const zxStr &fileName, unsigned int mapFileCRC);
	// Keeps only the faces areas use and only the edges and vertices of floor and foothold
	// faces, renumbered in the order the areas first use them.
	void Optimize();

	// The section readers, each after its keyword.
	bool ParsePlanes(zxLexer &src);
	bool ParseVertices(zxLexer &src);
	bool ParseEdges(zxLexer &src);
	bool ParseIndex(zxLexer &src, zxList<aasIndex_t> &list);
	bool ParseFaces(zxLexer &src);
	bool ParseAreas(zxLexer &src);
	bool ParseReachabilities(zxLexer &src, int areaNum);
	bool ParseNodes(zxLexer &src);
	bool ParsePortals(zxLexer &src);
	bool ParseClusters(zxLexer &src);
	// A section's element count; false when the rest of the text cannot hold that many
	// elements of at least minBytes characters.
	bool ParseCount(zxLexer &src, const char *section, int minBytes, int &count);

	zxVec3 AreaReachableGoal(int areaNum) const;
	int AreaContentsTravelFlags(int areaNum) const;
	int MaxTreeDepth() const;

	// Releases one reachability (and a special one's dictionary).
	static void FreeReachability(zxReachability *reach);

private:
	// The navigation compiler fills the lists.
	friend class zxAASBuild;

	// Every number read names an element that exists, node children come after their
	// parent; false, with a lexer error naming the element, otherwise.
	bool CheckReferences(zxLexer &src) const;

	// The trace keeps its pending segments in a fixed stack of this many entries.
	static const int MAX_TRACE_STACK = 128;

	bool AreaQualifies(int areaNum, int areaFlags, int excludeTravelFlags) const;
	int BoundsReachableAreaNum_r(int nodeNum, const zxBounds &bounds, const int areaFlags,
								 const int excludeTravelFlags) const;
	void MaxTreeDepth_r(int nodeNum, int &depth, int &maxDepth) const;
	// The start vertex of a signed edge reference.
	const zxVec3 &EdgeRefStart(int edgeRef) const;
	// The plane of a face reference, facing the area that holds the reference.
	zxPlane AreaFacePlane(int faceRef) const;
};

// One reachability's line in the text, and a special one's dictionary block.
bool Reachability_Write(zxFile *fp, const zxReachability *reach);
bool Reachability_Read(zxLexer &src, zxReachability *reach);
bool Reachability_Special_Write(zxFile *fp, const zxReachability_Special *reach);
bool Reachability_Special_Read(zxLexer &src, zxReachability_Special *reach);

#endif
