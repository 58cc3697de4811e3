// The collision model manager: the model table, map loading, the records of a model and
// their blocks, the axial tree's filing and freeing, and the welding of vertices and edges.

#include <cmath>
#include <cstring>

#include "cm/CollisionModel_local.h"
#include "cm/SessionLink.h"
#include "framework/Common.h"
#include "sys/Sys.h"
#include "zxlib/Heap.h"
#include "zxlib/MapFile.h"

zxCollisionModelManagerLocal collisionModelManagerLocal;

void CM_InstallServices() {
	collisionModelManager = &collisionModelManagerLocal;
}

// [SECTION] building scratch

zxHashIndex *cm_vertexHash = nullptr;
// Keyed on the sum of the two vertex numbers, so an edge falls into the same bucket whichever way
// it runs.
zxHashIndex *cm_edgeHash = nullptr;
// Its minimum is the origin of the vertex hash keys, so it must not change while the vertices of
// one model are being welded.
zxBounds cm_modelBounds;
cm_windingList_t *cm_windingList = nullptr;
cm_windingList_t *cm_outList = nullptr;
cm_windingList_t *cm_tmpList = nullptr;

// Both sizes serve as masks (size - 1) in the key computations and must stay powers of two.
const int VERTEX_HASH_SIZE = 4096;
const int EDGE_HASH_SIZE = 16384;

// Takes over old: its contents move to a new array and it is freed, so references into it are dead
// afterwards. Added elements are zero, a smaller newCount cuts the tail, and a newCount of 0
// returns null.
template<typename T>
T *CM_ResizeArray(T *old, int oldCount, int newCount) {
	T *array = newCount > 0 ? static_cast<T *>(Mem_ClearedAlloc(newCount * static_cast<int>(sizeof(T)))) : nullptr;
	const int kept = oldCount < newCount ? oldCount : newCount;
	if (old && array && kept > 0) {
		memcpy(array, old, kept * sizeof(T));
	}
	if (old) {
		Mem_Free(old);
	}
	return array;
}
// The body is visible in this source file alone, so other files can link only to the element types
// instantiated here.
template cm_vertex_t *CM_ResizeArray(cm_vertex_t *, int, int);
template cm_edge_t *CM_ResizeArray(cm_edge_t *, int, int);

bool CM_BuildingScratchExists() {
	return cm_vertexHash != nullptr;
}

void zxCollisionModelManagerLocal::SetupHash() {
	if (!cm_vertexHash) {
		cm_vertexHash = new zxHashIndex(VERTEX_HASH_SIZE, 1024);
	}
	if (!cm_edgeHash) {
		cm_edgeHash = new zxHashIndex(EDGE_HASH_SIZE, 1024);
	}
	if (!cm_windingList) {
		cm_windingList = new cm_windingList_t;
	}
	if (!cm_outList) {
		cm_outList = new cm_windingList_t;
	}
	if (!cm_tmpList) {
		cm_tmpList = new cm_windingList_t;
	}
}

void zxCollisionModelManagerLocal::ShutdownHash() {
	delete cm_vertexHash;
	cm_vertexHash = nullptr;
	delete cm_edgeHash;
	cm_edgeHash = nullptr;
	delete cm_tmpList;
	cm_tmpList = nullptr;
	delete cm_outList;
	cm_outList = nullptr;
	delete cm_windingList;
	cm_windingList = nullptr;
}

// The tables store vertex and edge indexes of one model, so they must be emptied before another
// model's welding starts. SetupHash has to come before this.
void zxCollisionModelManagerLocal::ClearHash(const zxBounds &bounds) {
	cm_vertexHash->Clear();
	cm_edgeHash->Clear();
	cm_modelBounds = bounds;
}

// [SECTION] welding

bool zxCollisionModelManagerLocal::GetVertex(cm_model_t *model, const zxVec3 &v, int *vertexNum) {
	// Coordinates within 0.01 of a whole number are snapped to it first: 63.995 becomes 64, 63.98
	// stays. The key and the comparison use the snapped value, which is also what gets stored.
	zxVec3 vert;
	for (int i = 0; i < 3; i++) {
		const float r = floorf(v[i] + 0.5f);
		vert[i] = fabsf(v[i] - r) < 0.01f ? r : v[i];
	}
	int k[3];
	for (int i = 0; i < 3; i++) {
		// The key only picks a bucket: a distance past what an int holds (the huge windings of
		// a brush open on a side) or with no value takes the bucket of the nearest bound.
		double d = static_cast<double>(vert[i]) - static_cast<double>(cm_modelBounds[0][i]) + 0.5;
		d = d > -1e9 ? (d < 1e9 ? d : 1e9) : -1e9;
		// Cells are 4 units wide. With a minimum of 0, 1.4 gives 1.9, cut to 1, and (1 + 2) >> 2 =
		// 0, while 1.5 gives 2 and cell 1. The half unit puts the borders between whole
		// coordinates.
		k[i] = (static_cast<int>(d) + 2) >> 2;
	}
	// (in unsigned arithmetic: the same bucket, without overflow for far keys)
	const int hashKey = static_cast<int>((static_cast<unsigned>(k[1]) * 64u + static_cast<unsigned>(k[0]) +
										  static_cast<unsigned>(k[2])) &
										 (VERTEX_HASH_SIZE - 1));

	for (int vn = cm_vertexHash->First(hashKey); vn >= 0; vn = cm_vertexHash->Next(vn)) {
		const zxVec3 &p = model->vertices[vn].p;
		if (fabsf(p[0] - vert[0]) < 0.1f && fabsf(p[1] - vert[1]) < 0.1f && fabsf(p[2] - vert[2]) < 0.1f) {
			*vertexNum = vn;
			return true;
		}
	}

	if (model->numVertices >= model->maxVertices) {
		// Adding 1 lets growth start from an empty array: 0, 1, 2, 4, 7. Growing moves the array,
		// so references to vertices taken before a call that adds one are dead.
		const int newMax = static_cast<int>(model->maxVertices * 1.5f + 1);
		model->vertices = CM_ResizeArray(model->vertices, model->maxVertices, newMax);
		model->maxVertices = newMax;
		cm_vertexHash->ResizeIndex(newMax);
	}
	cm_vertex_t &added = model->vertices[model->numVertices];
	added.p = vert;
	added.checkcount = 0;
	*vertexNum = model->numVertices;
	cm_vertexHash->Add(hashKey, model->numVertices);
	model->numVertices++;
	return false;
}

// Gives a signed edge number: positive for a new edge, negative for an existing one now shared in
// reverse, 0 when both ends weld to one vertex. The result is false only for a new edge. With
// v1num other than -1, v1 is ignored and the known vertex is used.
bool zxCollisionModelManagerLocal::GetEdge(cm_model_t *model, const zxVec3 &v1, const zxVec3 &v2, int *edgeNum,
										   int v1num) {
	// edge 0 is never used
	if (!model->numEdges) {
		model->numEdges = 1;
	}
	bool found;
	if (v1num != -1) {
		found = true;
	} else {
		found = GetVertex(model, v1, &v1num);
	}
	int v2num;
	// found stays true only if no lookup added a vertex; a newly added vertex cannot have an edge
	// yet, so the search is skipped.
	found &= GetVertex(model, v2, &v2num);
	if (v1num == v2num) {
		*edgeNum = 0;
		return true;
	}
	const int hashKey = (v1num + v2num) & (EDGE_HASH_SIZE - 1);
	if (found) {
		for (int e = cm_edgeHash->First(hashKey); e >= 0; e = cm_edgeHash->Next(e)) {
			cm_edge_t &edge = model->edges[e];
			// an edge is shared only once, and only by a polygon running the other way
			if (edge.numUsers == 1 && edge.vertexNum[0] == v2num && edge.vertexNum[1] == v1num) {
				*edgeNum = -e;
				// Two users close the edge: a third polygon along the same two vertices gets an
				// edge of its own.
				edge.numUsers = 2;
				return true;
			}
		}
	}
	// edge 0 may have been counted in an array that has no room yet
	while (model->numEdges >= model->maxEdges) {
		// Starting from an empty array, numEdges is 1 and the first growth gives room for 1, which
		// is still too few; the second gives 2.
		const int newMax = static_cast<int>(model->maxEdges * 1.5f + 1);
		model->edges = CM_ResizeArray(model->edges, model->maxEdges, newMax);
		model->maxEdges = newMax;
		cm_edgeHash->ResizeIndex(newMax);
	}
	// The creating polygon is counted here, so the caller must not count it again. The zero normal
	// tells CalculateEdgeNormals that no polygon has contributed yet.
	cm_edge_t &edge = model->edges[model->numEdges];
	edge.vertexNum[0] = v1num;
	edge.vertexNum[1] = v2num;
	edge.internal = 0;
	edge.checkcount = 0;
	edge.numUsers = 1;
	edge.side = 0;
	edge.sideSet = 0;
	edge.normal.Zero();
	cm_edgeHash->Add(hashKey, model->numEdges);
	*edgeNum = model->numEdges;
	model->numEdges++;
	return false;
}

// [SECTION] records and blocks

void zxCollisionModelManagerLocal::Clear() {
	// Resets fields without freeing anything, so the model table has to be released before this is
	// called.
	mapName.Clear();
	mapFileTime = 0;
	loaded = 0;
	checkCount = 0;
	maxModels = 0;
	numModels = 0;
	models = nullptr;
	memset(trmPolygons, 0, sizeof(trmPolygons));
	trmBrushes[0] = nullptr;
	trmMaterial = nullptr;
	numProcNodes = 0;
	procNodes = nullptr;
	getContacts = false;
	contacts = nullptr;
	maxContacts = 0;
	numContacts = 0;
}

cm_model_t *zxCollisionModelManagerLocal::AllocModel() {
	cm_model_t *model = new cm_model_t;
	model->bounds.Zero();
	model->contents = 0;
	model->isConvex = false;
	model->maxVertices = model->numVertices = 0;
	model->vertices = nullptr;
	model->maxEdges = model->numEdges = 0;
	model->edges = nullptr;
	model->node = nullptr;
	model->nodeBlocks = nullptr;
	model->polygonRefBlocks = nullptr;
	model->brushRefBlocks = nullptr;
	model->polygonBlock = nullptr;
	model->brushBlock = nullptr;
	model->numPolygons = model->polygonMemory = model->numBrushes = model->brushMemory = 0;
	model->numNodes = model->numBrushRefs = model->numPolygonRefs = 0;
	model->numInternalEdges = model->numSharpEdges = model->numRemovedPolys = model->numMergedPolys = 0;
	model->usedMemory = 0;
	return model;
}

// Unused nodes of the head block are chained through parent, which is cleared when a node is
// handed out. The node comes back zeroed, so planeType is 0 rather than the -1 of a leaf and the
// caller must set it. blockSize has to be at least 1.
cm_node_t *zxCollisionModelManagerLocal::AllocNode(cm_model_t *model, int blockSize) {
	if (!model->nodeBlocks || !model->nodeBlocks->nextNode) {
		cm_nodeBlock_t *block = static_cast<cm_nodeBlock_t *>(
			Mem_ClearedAlloc(sizeof(cm_nodeBlock_t) + blockSize * sizeof(cm_node_t)));
		block->nextNode = reinterpret_cast<cm_node_t *>(block + 1);
		block->next = model->nodeBlocks;
		model->nodeBlocks = block;
		cm_node_t *node = block->nextNode;
		for (int i = 0; i < blockSize - 1; i++) {
			node->parent = node + 1;
			node = node->parent;
		}
		node->parent = nullptr;
	}
	cm_node_t *node = model->nodeBlocks->nextNode;
	model->nodeBlocks->nextNode = node->parent;
	node->parent = nullptr;
	return node;
}

namespace {
// A reference from the head block's free chain; a new block of blockSize chained references
// goes at the head of the list when that one has none left.
template<typename Ref, typename Block>
Ref *AllocReference(Block *&blocks, int blockSize) {
	if (!blocks || !blocks->nextRef) {
		Block *block = static_cast<Block *>(Mem_Alloc(static_cast<int>(sizeof(Block) + blockSize * sizeof(Ref))));
		block->nextRef = reinterpret_cast<Ref *>(block + 1);
		block->next = blocks;
		blocks = block;
		Ref *ref = block->nextRef;
		for (int i = 0; i < blockSize - 1; i++) {
			ref->next = ref + 1;
			ref = ref->next;
		}
		ref->next = nullptr;
	}
	Ref *ref = blocks->nextRef;
	blocks->nextRef = ref->next;
	// next still points at the following free reference and the record pointer is unset, so the
	// caller has to fill in both.
	return ref;
}

template<typename Block>
void FreeBlocks(Block *block) {
	while (block) {
		Block *next = block->next;
		Mem_Free(block);
		block = next;
	}
}
} // namespace

cm_polygonRef_t *zxCollisionModelManagerLocal::AllocPolygonReference(cm_model_t *model, int blockSize) {
	return AllocReference<cm_polygonRef_t>(model->polygonRefBlocks, blockSize);
}

cm_brushRef_t *zxCollisionModelManagerLocal::AllocBrushReference(cm_model_t *model, int blockSize) {
	return AllocReference<cm_brushRef_t>(model->brushRefBlocks, blockSize);
}

namespace {
// The bytes a record really takes in a byte area: its counted size kept 8-byte aligned.
int AlignedRecordSize(size_t size) {
	// 20 bytes become 24, and 24 stay 24, so records cut one after another keep the alignment of
	// the first.
	return static_cast<int>((size + 7) & ~static_cast<size_t>(7));
}

size_t PolygonBytes(int numEdges) {
	return offsetof(cm_polygon_t, edges) + static_cast<size_t>(numEdges > 0 ? numEdges : 1) * sizeof(int);
}

size_t BrushBytes(int numPlanes) {
	return offsetof(cm_brush_t, planes) + static_cast<size_t>(numPlanes > 0 ? numPlanes : 1) * sizeof(zxPlane);
}
} // namespace

namespace {
// A record cut from the byte area when it has room, else allocated alone.
template<typename Area>
void *CutFromArea(Area *area, int size) {
	// Cutting moves next and lowers bytesRemaining by the same amount, so their sum keeps marking
	// the area's end. FreeOutsideArea relies on that to recognise records inside it.
	if (area && area->bytesRemaining >= size) {
		void *record = area->next;
		area->next += size;
		area->bytesRemaining -= size;
		return record;
	}
	return Mem_Alloc(size);
}

// A record inside the byte area goes with it; one allocated alone (the area was short, or
// there is none) is freed now.
template<typename Area>
void FreeOutsideArea(const Area *area, void *record) {
	if (area) {
		const uint8_t *base = reinterpret_cast<const uint8_t *>(area + 1);
		const uint8_t *p = static_cast<const uint8_t *>(record);
		if (p >= base && p < area->next + area->bytesRemaining) {
			return;
		}
	}
	Mem_Free(record);
}
} // namespace

// numEdges is not stored in the record here. The caller must set it to the same count, because
// FreePolygon subtracts the memory computed from it.
cm_polygon_t *zxCollisionModelManagerLocal::AllocPolygon(cm_model_t *model, int numEdges) {
	model->numPolygons++;
	model->polygonMemory += CM_PolygonMemory(numEdges);
	return static_cast<cm_polygon_t *>(CutFromArea(model->polygonBlock, AlignedRecordSize(PolygonBytes(numEdges))));
}

cm_brush_t *zxCollisionModelManagerLocal::AllocBrush(cm_model_t *model, int numPlanes) {
	model->numBrushes++;
	model->brushMemory += CM_BrushMemory(numPlanes);
	return static_cast<cm_brush_t *>(CutFromArea(model->brushBlock, AlignedRecordSize(BrushBytes(numPlanes))));
}

void zxCollisionModelManagerLocal::AddPolygonToNode(cm_model_t *model, cm_node_t *node, cm_polygon_t *p) {
	// The size passed matters only when the head block has no free reference left: a model's first
	// block then holds 8, later ones 256.
	cm_polygonRef_t *pref = AllocPolygonReference(model, model->numPolygonRefs < 8 ? 8 : 256);
	pref->p = p;
	pref->next = node->polygons;
	node->polygons = pref;
	model->numPolygonRefs++;
}

void zxCollisionModelManagerLocal::AddBrushToNode(cm_model_t *model, cm_node_t *node, cm_brush_t *b) {
	cm_brushRef_t *bref = AllocBrushReference(model, model->numBrushRefs < 8 ? 8 : 256);
	bref->b = b;
	bref->next = node->brushes;
	node->brushes = bref;
	model->numBrushRefs++;
}

// True when the bounds are cut by the split of this node and of the nodes below it; a leaf is true
// by itself. Merely touching a split is not a cut: bounds from 0 to 64 are cut at 32 but not at
// 64.
bool CM_R_InsideAllChildren(cm_node_t *node, const zxBounds &bounds) {
	// nodes are walked iteratively down the back side to keep deep trees off the stack
	while (node->planeType != -1) {
		if (bounds[0][node->planeType] >= node->planeDist) {
			return false;
		}
		if (bounds[1][node->planeType] <= node->planeDist) {
			return false;
		}
		if (!CM_R_InsideAllChildren(node->children[0], bounds)) {
			return false;
		}
		node = node->children[1];
	}
	return true;
}

namespace {
// Files a record of these bounds from node down: it stays at the first node that every
// split below would cut, else goes on to the leaf it reaches; where a split straddles it,
// the back side gets it too, with a new reference. add links a reference (null: a new one)
// into a node's list.
template<typename Ref, typename Add>
void FilterIntoTree(cm_node_t *node, Ref *ref, const zxBounds &bounds, const Add &add) {
	while (node->planeType != -1) {
		if (CM_R_InsideAllChildren(node, bounds)) {
			break;
		}
		// A record that just touches the split goes to one side only. The minimum is tested first,
		// so a flat polygon lying in the split goes to the front.
		if (bounds[0][node->planeType] >= node->planeDist) {
			node = node->children[0];
		} else if (bounds[1][node->planeType] <= node->planeDist) {
			node = node->children[1];
		} else {
			// The reference can be linked into one list only, so it goes on with the front side
			// and the back side gets null, which makes add create a new one.
			FilterIntoTree(node->children[1], static_cast<Ref *>(nullptr), bounds, add);
			node = node->children[0];
		}
	}
	add(node, ref);
}
} // namespace

void zxCollisionModelManagerLocal::R_FilterPolygonIntoTree(cm_model_t *model, cm_node_t *node, cm_polygonRef_t *pref,
														   cm_polygon_t *p) {
	FilterIntoTree(node, pref, p->bounds, [this, model, p](cm_node_t *at, cm_polygonRef_t *ref) {
		// Linking overwrites ref->next, so a reference passed in must already be off its old list.
		// It was counted when it was created, so numPolygonRefs changes only for new ones.
		if (ref) {
			ref->next = at->polygons;
			at->polygons = ref;
		} else {
			AddPolygonToNode(model, at, p);
		}
	});
}

void zxCollisionModelManagerLocal::R_FilterBrushIntoTree(cm_model_t *model, cm_node_t *node, cm_brushRef_t *bref,
														 cm_brush_t *b) {
	FilterIntoTree(node, bref, b->bounds, [this, model, b](cm_node_t *at, cm_brushRef_t *ref) {
		if (ref) {
			ref->next = at->brushes;
			at->brushes = ref;
		} else {
			AddBrushToNode(model, at, b);
		}
	});
}

// [SECTION] node summaries

void CM_R_GetNodeBounds(zxBounds *bounds, cm_node_t *node) {
	while (1) {
		for (cm_polygonRef_t *pref = node->polygons; pref; pref = pref->next) {
			bounds->AddPoint(pref->p->bounds[0]);
			bounds->AddPoint(pref->p->bounds[1]);
		}
		for (cm_brushRef_t *bref = node->brushes; bref; bref = bref->next) {
			bounds->AddPoint(bref->b->bounds[0]);
			bounds->AddPoint(bref->b->bounds[1]);
		}
		if (node->planeType == -1) {
			break;
		}
		CM_R_GetNodeBounds(bounds, node->children[1]);
		node = node->children[0];
	}
}

void CM_GetNodeBounds(zxBounds *bounds, cm_node_t *node) {
	bounds->Clear();
	if (node) {
		CM_R_GetNodeBounds(bounds, node);
	}
	// If nothing was added the minimum still lies above the maximum; such an empty box becomes
	// zero bounds at the origin.
	if ((*bounds)[0][0] > (*bounds)[1][0]) {
		bounds->Zero();
	}
}

int CM_GetNodeContents(cm_node_t *node) {
	int contents = 0;
	while (node) {
		for (cm_polygonRef_t *pref = node->polygons; pref; pref = pref->next) {
			contents |= pref->p->contents;
		}
		for (cm_brushRef_t *bref = node->brushes; bref; bref = bref->next) {
			contents |= bref->b->contents;
		}
		if (node->planeType == -1) {
			break;
		}
		contents |= CM_GetNodeContents(node->children[1]);
		node = node->children[0];
	}
	return contents;
}

// [SECTION] freeing

void zxCollisionModelManagerLocal::RemovePolygonReferences_r(cm_node_t *node, cm_polygon_t *p) {
	while (node) {
		for (cm_polygonRef_t *pref = node->polygons; pref; pref = pref->next) {
			if (pref->p == p) {
				// Cleared rather than unlinked, so the loop in FreeTree_r that is standing on this
				// reference can still follow next.
				pref->p = nullptr;
				// cannot return here because we can have links down the tree due to polygon merging
			}
		}
		if (node->planeType == -1) {
			break;
		}
		// Strict comparisons send a polygon that touches the split down both sides, so a reference
		// on either one is found.
		if (p->bounds[0][node->planeType] > node->planeDist) {
			node = node->children[0];
		} else if (p->bounds[1][node->planeType] < node->planeDist) {
			node = node->children[1];
		} else {
			RemovePolygonReferences_r(node->children[1], p);
			node = node->children[0];
		}
	}
}

void zxCollisionModelManagerLocal::RemoveBrushReferences_r(cm_node_t *node, cm_brush_t *b) {
	while (node) {
		for (cm_brushRef_t *bref = node->brushes; bref; bref = bref->next) {
			if (bref->b == b) {
				bref->b = nullptr;
				// Filing puts a brush at one node at most on any path down, so the rest of this
				// branch can be skipped. The other side of a straddled split is covered by the
				// separate call below.
				return;
			}
		}
		if (node->planeType == -1) {
			break;
		}
		if (b->bounds[0][node->planeType] > node->planeDist) {
			node = node->children[0];
		} else if (b->bounds[1][node->planeType] < node->planeDist) {
			node = node->children[1];
		} else {
			RemoveBrushReferences_r(node->children[1], b);
			node = node->children[0];
		}
	}
}

void zxCollisionModelManagerLocal::FreePolygon(cm_model_t *model, cm_polygon_t *poly) {
	model->numPolygons--;
	model->polygonMemory -= CM_PolygonMemory(poly->numEdges);
	FreeOutsideArea(model->polygonBlock, poly);
}

void zxCollisionModelManagerLocal::FreeBrush(cm_model_t *model, cm_brush_t *brush) {
	model->numBrushes--;
	model->brushMemory -= CM_BrushMemory(brush->numPlanes);
	FreeOutsideArea(model->brushBlock, brush);
}

// headNode stays the root throughout, because a record may be listed in several nodes. Clearing
// those references from the root before freeing means a node reached later finds null and skips
// it, so a record is freed once.
void zxCollisionModelManagerLocal::FreeTree_r(cm_model_t *model, cm_node_t *headNode, cm_node_t *node) {
	if (node) {
		for (cm_polygonRef_t *pref = node->polygons; pref; pref = pref->next) {
			cm_polygon_t *p = pref->p;
			if (p) {
				RemovePolygonReferences_r(headNode, p);
				FreePolygon(model, p);
			}
		}
		node->polygons = nullptr;
		for (cm_brushRef_t *bref = node->brushes; bref; bref = bref->next) {
			cm_brush_t *b = bref->b;
			if (b) {
				RemoveBrushReferences_r(headNode, b);
				FreeBrush(model, b);
			}
		}
		node->brushes = nullptr;
		// the children go only after both are done: the reference removal walks through them
		if (node->planeType != -1) {
			FreeTree_r(model, headNode, node->children[0]);
			FreeTree_r(model, headNode, node->children[1]);
			// The nodes themselves stay in their blocks until FreeModel. A later removal from the
			// root may still come through here, and the null child ends its walk.
			node->children[0] = node->children[1] = nullptr;
		}
	}
}

// The tree goes first: releasing it walks nodes and references that live in the blocks, and
// telling area records from single ones needs the byte areas.
void zxCollisionModelManagerLocal::FreeModel(cm_model_t *model) {
	if (model->node) {
		FreeTree_r(model, model->node, model->node);
	}
	FreeBlocks(model->polygonRefBlocks);
	FreeBlocks(model->brushRefBlocks);
	FreeBlocks(model->nodeBlocks);
	if (model->polygonBlock) {
		Mem_Free(model->polygonBlock);
	}
	if (model->brushBlock) {
		Mem_Free(model->brushBlock);
	}
	if (model->edges) {
		Mem_Free(model->edges);
	}
	if (model->vertices) {
		Mem_Free(model->vertices);
	}
	delete model;
}

void zxCollisionModelManagerLocal::FreeModelTable() {
	if (models) {
		// Runs to maxModels rather than numModels, which also catches a model stored in a slot but
		// not yet counted.
		for (int i = 0; i < maxModels; i++) {
			if (models[i]) {
				FreeModel(models[i]);
				models[i] = nullptr;
			}
		}
		FreeTrmModelStructure();
		delete[] models;
		models = nullptr;
	}
	FreeProcBSP();
}

// [SECTION] maps

void zxCollisionModelManagerLocal::LoadMap(const zxMapFile *mapFile) {
	if (mapFile == nullptr) {
		common->Error("zxCollisionModelManagerLocal::LoadMap: NULL mapFile");
	}
	if (loaded) {
		if (mapName.Icmp(mapFile->GetName()) == 0) {
			// A map of the same name is kept only if its file time matches too; with another time
			// it is rebuilt.
			if (static_cast<int64_t>(mapFile->GetFileTime()) == mapFileTime) {
				common->DPrintf("Using loaded version\n");
				return;
			}
			common->DPrintf("Reloading modified map\n");
		}
	}
	// an earlier load that ended in an error left its table behind: free it with this one
	FreeModelTable();
	// Without loaded set FreeMap only clears the fields, and the pointer to an unfinished table
	// would be lost, hence the release before it.
	FreeMap();

	Clear();
	maxModels = MAX_SUBMODELS;
	numModels = 0;
	// One slot beyond the limit is added: GetModel hands out handle MAX_SUBMODELS separately from
	// the counted models. The parentheses start the slots as null, which the release loop tests.
	models = new cm_model_t *[maxModels + 1]();

	try {
		SetupHash();
		SetupTrmModelStructure();
		BuildModels(mapFile);
	} catch (...) {
		// a failed load leaves nothing half built
		FreeModelTable();
		ShutdownHash();
		Clear();
		throw;
	}

	mapName = mapFile->GetName();
	loaded = 1;
	mapFileTime = static_cast<int64_t>(mapFile->GetFileTime());
	ShutdownHash();
}

void zxCollisionModelManagerLocal::BuildModels(const zxMapFile *mapFile) {
	const unsigned int startTime = sys->GetMilliseconds();

	// Building from the map's entities is the fallback when no collision file is loaded; the
	// result is then written out with the same geometry CRC that is passed in here.
	if (!LoadCollisionModelFile(mapFile->GetName(), mapFile->GetGeometryCRC())) {
		if (!mapFile->GetNumEntities()) {
			return;
		}
		const int firstModel = numModels;
		LoadProcBSP(mapFile->GetName());
		for (int i = 0; i < mapFile->GetNumEntities(); i++) {
			if (numModels >= MAX_SUBMODELS) {
				common->Error("zxCollisionModelManagerLocal::BuildModels: more than %d collision models", MAX_SUBMODELS);
			}
			// An entity without a model leaves its slot for the next one, so handles do not follow
			// entity numbers: if entity 1 of 0, 1 and 2 has none, entity 2 gets handle 1.
			models[numModels] = CollisionModelForMapEntity(mapFile->GetEntity(i));
			if (models[numModels]) {
				numModels++;
			}
		}
		FreeProcBSP();

		if (CM_ShouldAppendLevel() && zxStr::Icmp(mapFile->GetName(), CM_SulwalkMapName()) == 0) {
			common->Printf("Appending collision data\n");
			if (firstModel < numModels && models[firstModel]) {
				models[firstModel]->name = "sw_worldMap";
			}
		}
		WriteCollisionModelsToFile(mapFile->GetName(), firstModel, numModels, mapFile->GetGeometryCRC());
	}

	const unsigned int endTime = sys->GetMilliseconds();
	cm_model_t model;
	AccumulateModelInfo(&model);
	common->Printf("collision data:\n");
	common->Printf("%6i models\n", numModels);
	PrintModelInfo(&model);
	common->Printf("%u msec to load collision data.\n", endTime - startTime);
}

void zxCollisionModelManagerLocal::AppendMap(const zxMapFile *mapFile) {
	if (!mapFile) {
		return;
	}
	if (!models) {
		// nothing to append to: load it as the map
		LoadMap(mapFile);
		return;
	}
	// mapName and mapFileTime stay those of the map loaded first, so the test for an already
	// loaded map does not recognise the appended one.
	SetupHash();
	try {
		BuildModels(mapFile);
	} catch (...) {
		// Unlike in LoadMap the table stays, as it still holds the models of the earlier map.
		FreeProcBSP();
		ShutdownHash();
		throw;
	}
	ShutdownHash();
}

bool zxCollisionModelManagerLocal::WillUseAlreadyLoadedCollisionMap(const zxMapFile *mapFile) {
	return loaded && mapFile && mapName.Icmp(mapFile->GetName()) == 0 &&
		   static_cast<int64_t>(mapFile->GetFileTime()) == mapFileTime;
}

void zxCollisionModelManagerLocal::FreeMap() {
	if (!loaded) {
		Clear();
		return;
	}
	FreeModelTable();
	Clear();
	ShutdownHash();
}

// [SECTION] named models

cm_model_t *zxCollisionModelManagerLocal::GetModel(cmHandle_t handle) const {
	if (!models || handle < 0 || handle > MAX_SUBMODELS) {
		return nullptr;
	}
	if (handle == MAX_SUBMODELS) {
		return models[handle];
	}
	return handle < numModels ? models[handle] : nullptr;
}

cmHandle_t zxCollisionModelManagerLocal::LoadModel(const char *modelName, const bool precache) {
	if (!models) {
		common->Warning("zxCollisionModelManagerLocal::LoadModel: no map loaded for '%s'", modelName);
		return 0;
	}
	for (int handle = 0; handle < numModels; handle++) {
		if (models[handle] && models[handle]->name.Icmp(modelName) == 0) {
			return handle;
		}
	}
	if (numModels >= MAX_SUBMODELS) {
		common->Error("zxCollisionModelManagerLocal::LoadModel: no free slots\n");
	}
	if (LoadCollisionModelFile(modelName, 0)) {
		for (int handle = 0; handle < numModels; handle++) {
			if (models[handle] && models[handle]->name.Icmp(modelName) == 0) {
				return handle;
			}
		}
		common->Warning("zxCollisionModelManagerLocal::LoadModel: collision file for '%s' contains different model",
						modelName);
	}
	if (precache) {
		return 0;
	}
	// Checked again because the collision file may have added models even though none had the
	// wanted name.
	if (numModels >= MAX_SUBMODELS) {
		common->Error("zxCollisionModelManagerLocal::LoadModel: no free slots\n");
	}
	models[numModels] = LoadRenderModel(modelName);
	if (models[numModels] == nullptr) {
		// 0 is the world's handle: callers read it as "not found"
		common->Warning("zxCollisionModelManagerLocal::LoadModel: couldn't load collision model '%s'", modelName);
		return 0;
	}
	return numModels++;
}

// [SECTION] model queries

const char *zxCollisionModelManagerLocal::GetModelName(cmHandle_t model) const {
	if (!ValidHandle(model)) {
		common->Printf("zxCollisionModelManagerLocal::GetModelName: invalid model handle\n");
		return "";
	}
	return models[model]->name.c_str();
}

bool zxCollisionModelManagerLocal::GetModelBounds(cmHandle_t model, zxBounds &bounds) const {
	if (!ValidHandle(model)) {
		common->Printf("zxCollisionModelManagerLocal::GetModelBounds: invalid model handle\n");
		return false;
	}
	bounds = models[model]->bounds;
	return true;
}

bool zxCollisionModelManagerLocal::GetModelContents(cmHandle_t model, int &contents) const {
	if (!ValidHandle(model)) {
		common->Printf("zxCollisionModelManagerLocal::GetModelContents: invalid model handle\n");
		return false;
	}
	contents = models[model]->contents;
	return true;
}

bool zxCollisionModelManagerLocal::GetModelVertex(cmHandle_t model, int vertexNum, zxVec3 &vertex) const {
	if (!ValidHandle(model)) {
		common->Printf("zxCollisionModelManagerLocal::GetModelVertex: invalid model handle\n");
		return false;
	}
	if (vertexNum < 0 || vertexNum >= models[model]->numVertices) {
		common->Printf("zxCollisionModelManagerLocal::GetModelVertex: invalid vertex number\n");
		return false;
	}
	vertex = models[model]->vertices[vertexNum].p;
	return true;
}

bool zxCollisionModelManagerLocal::GetModelEdge(cmHandle_t model, int edgeNum, zxVec3 &start, zxVec3 &end) const {
	if (!ValidHandle(model)) {
		common->Printf("zxCollisionModelManagerLocal::GetModelEdge: invalid model handle\n");
		return false;
	}
	// the most negative int has no absolute value
	const unsigned int magnitude = edgeNum < 0 ? 0u - static_cast<unsigned int>(edgeNum) : static_cast<unsigned int>(edgeNum);
	// The largest magnitude, 2147483648, fits an unsigned int and fails this test like other
	// numbers out of range.
	if (magnitude >= static_cast<unsigned int>(models[model]->numEdges)) {
		common->Printf("zxCollisionModelManagerLocal::GetModelEdge: invalid edge number\n");
		return false;
	}
	const cm_model_t *m = models[model];
	// The sign is dropped, so 5 and -5 both give the ends in stored order.
	start = m->vertices[m->edges[magnitude].vertexNum[0]].p;
	end = m->vertices[m->edges[magnitude].vertexNum[1]].p;
	return true;
}

bool zxCollisionModelManagerLocal::GetModelPolygon(cmHandle_t model, int polygonNum, zxFixedWinding &winding) const {
	return false;
}

