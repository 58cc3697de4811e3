// The last step of a build: the brush BSP becomes a navigation file. Every non-solid leaf
// with a usable portal is an area, every such portal a face of the areas on its two sides,
// every winding a loop of shared edges between shared vertices, and the inner nodes the
// file's tree. Vertices are found through a grid over x and y, edges through the sum of
// their vertex numbers.

#include <vector>

#include "tools/compilers/aas/AASBuild.h"

// The file's numbers are 16 bits wide.
static const int AAS_MAX_AREAS = 32767;
// Plane numbers are stored as unsigned short, so 0 to 65535 gives 65536 planes; area numbers are
// stored as signed short, with 32767 as the highest.
static const int AAS_MAX_PLANES = 65536;

static const float VERTEX_SNAP_EPSILON = 0.01f;
static const float VERTEX_EPSILON = 0.1f;
static const int VERTEX_HASH_SIZE = 4096;
static const int EDGE_HASH_SIZE = 16384;
static const int VERTEX_CELL_SHIFT = 2; // 4-unit cells
// 64 rows of 64 cells fill the 4096 keys. Bounds wider than 64 cells, 256 units, wrap round and
// share keys, which only makes chains longer, since SameVertex still decides.
static const int VERTEX_ROW_CELLS = 64;

// One store at a time.
static zxHashIndex *aas_vertexHash = nullptr;
static zxHashIndex *aas_edgeHash = nullptr;
static zxBounds aas_vertexBounds;
static bool aas_linearSearch = false;

// The setting stays for later stores too. It must not change during a store: linear mode adds
// nothing to the hashes, so a hashed search afterwards would miss those entries.
void zxAASBuild::SetStoreLinearSearch(bool linear) {
	aas_linearSearch = linear;
}

void zxAASBuild::SetupHash() {
	ShutdownHash();
	aas_vertexHash = new zxHashIndex(VERTEX_HASH_SIZE, 1024);
	aas_edgeHash = new zxHashIndex(EDGE_HASH_SIZE, 1024);
}

void zxAASBuild::ShutdownHash() {
	delete aas_vertexHash;
	aas_vertexHash = nullptr;
	delete aas_edgeHash;
	aas_edgeHash = nullptr;
}

void zxAASBuild::ClearHash(const zxBounds &bounds) {
	aas_vertexHash->Clear();
	aas_edgeHash->Clear();
	aas_vertexBounds = bounds;
}

// An offset of 13.3 in x rounds to 13, and (13 + 2) >> 2 is cell 3; an offset of 100 in y gives
// cell 25, so the key is 25 * 64 + 3 = 1603. ClearHash has to set the bounds first.
static int VertexKey(const zxVec3 &v) {
	const int cx = (static_cast<int>(static_cast<double>(v.x - aas_vertexBounds[0].x) + 0.5) + 2) >> VERTEX_CELL_SHIFT;
	const int cy = (static_cast<int>(static_cast<double>(v.y - aas_vertexBounds[0].y) + 0.5) + 2) >> VERTEX_CELL_SHIFT;
	return (cy * VERTEX_ROW_CELLS + cx) & (VERTEX_HASH_SIZE - 1);
}

static bool SameVertex(const zxVec3 &a, const zxVec3 &b) {
	// The key leaves out z, so points above one another share a chain and are told apart here.
	return fabsf(a.z - b.z) < VERTEX_EPSILON && fabsf(a.x - b.x) < VERTEX_EPSILON &&
		   fabsf(a.y - b.y) < VERTEX_EPSILON;
}

bool zxAASBuild::GetVertex(const zxVec3 &v, int *vertexNum) {
	zxVec3 vert;
	for (int i = 0; i < 3; i++) {
		const float r = floorf(v[i] + 0.5f);
		// 63.995 becomes 64, while 63.98 is more than 0.01 away and stays as it is.
		vert[i] = fabsf(v[i] - r) < VERTEX_SNAP_EPSILON ? r : v[i];
	}

	if (aas_linearSearch) {
		for (int i = 0; i < file->vertices.Num(); i++) {
			if (SameVertex(file->vertices[i], vert)) {
				*vertexNum = i;
				return true;
			}
		}
		*vertexNum = file->vertices.Append(vert);
		return false;
	}

	const int key = VertexKey(vert);
	for (int i = aas_vertexHash->First(key); i >= 0; i = aas_vertexHash->Next(i)) {
		if (SameVertex(file->vertices[i], vert)) {
			*vertexNum = i;
			return true;
		}
	}
	*vertexNum = file->vertices.Num();
	aas_vertexHash->Add(key, *vertexNum);
	file->vertices.Append(vert);
	return false;
}

// The sign of the number gives the direction: with edge 5 stored from vertex 3 to 7, asking for 3
// to 7 gives 5 and for 7 to 3 gives -5. A v1num other than -1 is taken as the first vertex without
// looking at v1.
bool zxAASBuild::GetEdge(const zxVec3 &v1, const zxVec3 &v2, int *edgeNum, int v1num) {
	bool found1;
	if (v1num != -1) {
		found1 = true;
	} else {
		found1 = GetVertex(v1, &v1num);
	}
	int v2num;
	const bool found2 = GetVertex(v2, &v2num);

	// Both points fell on the same vertex: edge 0 tells the caller to leave the edge out.
	if (v1num == v2num) {
		*edgeNum = 0;
		return true;
	}

	const int key = aas_edgeHash->GenerateKey(v1num, v2num);
	// A vertex that was only just added cannot belong to a stored edge, so no search is needed.
	if (found1 && found2) {
		auto match = [&](int e) {
			const aasEdge_t &edge = file->edges[e];
			if (edge.vertexNum[0] == v2num && edge.vertexNum[1] == v1num) {
				*edgeNum = -e;
				return true;
			}
			if (edge.vertexNum[0] == v1num && edge.vertexNum[1] == v2num) {
				*edgeNum = e;
				return true;
			}
			return false;
		};
		if (aas_linearSearch) {
			for (int e = 1; e < file->edges.Num(); e++) {
				if (match(e)) {
					return true;
				}
			}
		} else {
			for (int e = aas_edgeHash->First(key); e >= 0; e = aas_edgeHash->Next(e)) {
				if (match(e)) {
					return true;
				}
			}
		}
	}

	*edgeNum = file->edges.Num();
	if (!aas_linearSearch) {
		aas_edgeHash->Add(key, *edgeNum);
	}
	aasEdge_t edge;
	edge.vertexNum[0] = v1num;
	edge.vertexNum[1] = v2num;
	file->edges.Append(edge);
	return false;
}

// A plane of the file's set; the file's plane numbers are 16 bits wide.
int zxAASBuild::StorePlane(const zxPlane &plane) {
	const int planeNum = file->planeList.FindPlane(plane, 0.00001f, 0.01f);
	// Checked after the lookup, which may have added a plane, and before the callers cut the
	// number to 16 bits, where 65536 would turn into 0.
	if (file->planeList.Num() > AAS_MAX_PLANES) {
		common->Error("zxAASBuild::StoreFile: more than %d planes, the most a navigation file holds",
					  AAS_MAX_PLANES);
	}
	return planeNum;
}

bool zxAASBuild::GetFaceForPortal(zxBrushBSPPortal *portal, int side, int *faceNum) {
	// The area on the other side may have made the face already; it is shared, with a negative
	// number for the back side. Face 0 is the placeholder, so 0 means not stored.
	if (portal->GetFaceNum() > 0) {
		*faceNum = side ? -portal->GetFaceNum() : portal->GetFaceNum();
		return true;
	}

	// A winding may have any number of points: the buffer grows with it.
	const zxWinding *w = portal->GetWinding();
	std::vector<int> faceEdges;
	faceEdges.reserve(static_cast<size_t>(w->GetNumPoints()));
	int v1num = -1;
	for (int i = 0; i < w->GetNumPoints(); i++) {
		int edgeNum;
		GetEdge((*w)[i].ToVec3(), (*w)[(i + 1) % w->GetNumPoints()].ToVec3(), &edgeNum, v1num);
		if (edgeNum != 0) {
			faceEdges.push_back(edgeNum);
			// The next edge starts at the vertex where this one ended, which keeps the loop
			// connected: edge -5, stored 3 to 7, is walked from 7 to 3 and ends at vertexNum[0],
			// which is 3. A collapsed edge leaves v1num as it is.
			v1num = edgeNum > 0 ? file->edges[edgeNum].vertexNum[1] : file->edges[-edgeNum].vertexNum[0];
		}
	}

	if (faceEdges.size() < 3) {
		return false;
	}
	// An edge used twice, in either direction, means the loop runs back over itself; such a portal
	// gives no face.
	for (size_t i = 0; i < faceEdges.size(); i++) {
		for (size_t j = i + 1; j < faceEdges.size(); j++) {
			if (faceEdges[i] == faceEdges[j] || faceEdges[i] == -faceEdges[j]) {
				return false;
			}
		}
	}

	aasFace_t face;
	face.planeNum = static_cast<unsigned short>(StorePlane(portal->GetPlane()));
	face.flags = static_cast<unsigned short>(portal->GetFlags());
	face.numEdges = static_cast<int>(faceEdges.size());
	face.firstEdge = file->edgeIndex.Num();
	// 0 stands for no area, and stays on a side whose leaf is solid.
	face.areas[0] = 0;
	face.areas[1] = 0;
	for (const int e : faceEdges) {
		file->edgeIndex.Append(e);
	}
	const int f = file->faces.Append(face);
	portal->SetFaceNum(f);
	*faceNum = side ? -f : f;
	return true;
}

bool zxAASBuild::GetAreaForLeafNode(zxBrushBSPNode *node, int *areaNum) {
	// A merged leaf is reached through several branches but stored once. Area numbers are returned
	// negative so that a tree child tells them from node numbers: below 0 an area, above 0 a node,
	// 0 solid or nothing usable.
	if (node->GetAreaNum()) {
		*areaNum = -node->GetAreaNum();
		return true;
	}

	// The faces below record this number before the area is appended, so no other area may be
	// appended in between.
	const int a = file->areas.Num();
	if (a > AAS_MAX_AREAS) {
		common->Error("zxAASBuild::StoreFile: more than %d areas, the most a navigation file holds", AAS_MAX_AREAS);
	}
	aasArea_t area;
	memset(&area, 0, sizeof(area));
	area.firstFace = file->faceIndex.Num();
	for (zxBrushBSPPortal *p = node->GetPortals(); p != nullptr; p = p->NextOf(node)) {
		const int side = p->GetNode(1) == node ? 1 : 0;
		int faceNum;
		if (!GetFaceForPortal(p, side, &faceNum)) {
			continue;
		}
		file->faceIndex.Append(faceNum);
		if (faceNum > 0) {
			file->faces[faceNum].areas[0] = static_cast<short>(a);
		} else {
			file->faces[-faceNum].areas[1] = static_cast<short>(a);
		}
		area.numFaces++;
	}
	if (area.numFaces == 0) {
		*areaNum = 0;
		return false;
	}

	node->SetAreaNum(a);
	area.flags = static_cast<unsigned short>(node->GetFlags());
	area.contents = static_cast<unsigned short>(node->GetContents());
	area.bounds.Clear();
	area.center.Zero();
	file->areas.Append(area);
	*areaNum = -a;
	DisplayRealTimeString("\r%6d", file->areas.Num());
	return true;
}

int zxAASBuild::StoreTree_r(zxBrushBSPNode *node) {
	if (node == nullptr || (node->GetContents() & AREACONTENTS_SOLID)) {
		return 0;
	}
	if (node->GetChild(0) != nullptr || node->GetChild(1) != nullptr) {
		aasNode_t aasNode;
		aasNode.planeNum = static_cast<unsigned short>(StorePlane(node->GetPlane()));
		aasNode.children[0] = 0;
		aasNode.children[1] = 0;
		// The parent is appended before its children, so an inner root becomes node 1.
		const int nodeNum = file->nodes.Append(aasNode);
		// The result is kept in a local because the recursion appends to file->nodes, which may
		// move the list's memory.
		const int child0 = StoreTree_r(node->GetChild(0));
		file->nodes[nodeNum].children[0] = child0;
		const int child1 = StoreTree_r(node->GetChild(1));
		file->nodes[nodeNum].children[1] = child1;
		// No area lies below. Nodes under this one have already removed themselves, so it is the
		// last in the list and cutting to nodeNum drops just it.
		if (child0 == 0 && child1 == 0) {
			file->nodes.SetNum(nodeNum, false);
			return 0;
		}
		return nodeNum;
	}
	int areaNum;
	if (GetAreaForLeafNode(node, &areaNum)) {
		return areaNum;
	}
	return 0;
}

void zxAASBuild::GetSizeEstimate_r(const zxBrushBSPNode *parent, const zxBrushBSPNode *node,
								   sizeEstimate_s &size) const {
	if (node == nullptr || (node->GetContents() & AREACONTENTS_SOLID)) {
		return;
	}
	if (node->GetChild(0) != nullptr || node->GetChild(1) != nullptr) {
		size.numNodes++;
	} else if (node->GetParent() == parent) {
		// a merged leaf reached through several branches counts once
		size.numAreas++;
		// A portal between two open leaves is counted from both sides, so the face estimate runs
		// high rather than low.
		for (const zxBrushBSPPortal *p = node->GetPortals(); p != nullptr; p = p->NextOf(node)) {
			size.numFaceIndexes++;
			size.numEdgeIndexes += p->GetWinding()->GetNumPoints();
		}
	}
	GetSizeEstimate_r(node, node->GetChild(0), size);
	GetSizeEstimate_r(node, node->GetChild(1), size);
}

template <typename T>
static void PresizeList(zxList<T> &list, int granularity, int capacity) {
	list.SetGranularity(granularity);
	// A tree without inner nodes gives 1 / 2 = 0 for the planes; that list is then not resized.
	if (capacity > 0) {
		list.Resize(capacity);
	}
}

void zxAASBuild::SetSizeEstimate(const zxBrushBSP &bsp, zxAASFileLocal *aasFile) const {
	sizeEstimate_s size;
	size.numEdgeIndexes = 1;
	size.numFaceIndexes = 1;
	size.numAreas = 1;
	size.numNodes = 1;
	GetSizeEstimate_r(nullptr, bsp.GetRootNode(), size);

	PresizeList(aasFile->planeList, 1024, size.numNodes / 2);
	PresizeList(aasFile->vertices, 1024, size.numEdgeIndexes / 3);
	PresizeList(aasFile->edges, 1024, size.numEdgeIndexes / 2);
	PresizeList(aasFile->edgeIndex, 4096, size.numEdgeIndexes);
	PresizeList(aasFile->faces, 1024, size.numFaceIndexes);
	PresizeList(aasFile->faceIndex, 4096, size.numFaceIndexes);
	PresizeList(aasFile->areas, 1024, size.numAreas);
	PresizeList(aasFile->nodes, 1024, size.numNodes);
}

// Edge 0, face 0, area 0 and node 0.
static void AppendPlaceholders(zxList<aasEdge_t> &edges, zxList<aasFace_t> &faces, zxList<aasArea_t> &areas,
							   zxList<aasNode_t> &nodes) {
	// Real entries start at 1, since 0 cannot carry a sign and stands for no edge, no face or
	// solid.
	aasEdge_t edge;
	edge.vertexNum[0] = 0;
	edge.vertexNum[1] = 0;
	edges.Append(edge);

	aasFace_t face;
	memset(&face, 0, sizeof(face));
	faces.Append(face);

	aasArea_t area;
	memset(&area, 0, sizeof(area));
	areas.Append(area);

	aasNode_t node;
	memset(&node, 0, sizeof(node));
	nodes.Append(node);
}

// The hashes must exist before ClearHash, which uses them unchecked. The file of an earlier store
// is deleted here.
void zxAASBuild::BeginStore(const zxBounds &treeBounds) {
	SetupHash();
	ClearHash(treeBounds);

	delete file;
	file = new zxAASFileLocal;
	file->Clear();
	AppendPlaceholders(file->edges, file->faces, file->areas, file->nodes);
}

bool zxAASBuild::StoreFile(const zxBrushBSP &bsp) {
	common->Printf("[Store AAS]\n");

	// The hashes go on every way out, an error included.
	struct hashGuard_t {
		zxAASBuild *build;
		~hashGuard_t() { build->ShutdownHash(); }
	} hashGuard = { this };
	BeginStore(bsp.GetTreeBounds());
	// presizing keeps the placeholders: every capacity is at least one
	SetSizeEstimate(bsp, file);

	StoreTree_r(bsp.GetRootNode());

	// Only after the whole tree is walked are the two areas of a face final: the second is filled
	// in when the leaf on its other side is stored.
	file->FinishAreas();

	common->Printf("\r%6d areas\n", file->areas.Num());
	return true;
}
