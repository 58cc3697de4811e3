#ifndef NORV_CM_COLLISIONMODEL_LOCAL_H
#define NORV_CM_COLLISIONMODEL_LOCAL_H

// The collision model manager's data and its building, finishing, file and naming
// operations. One manager object exists; the building scratch (the vertex and edge hashes,
// the winding lists) and the visit counter are shared module state, so nothing here is
// re-entrant.

#include <cstdint>

#include "cm/CollisionModel.h"
#include "renderer/Material.h"
#include "renderer/ModelManager.h"
#include "zxlib/Str.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Pluecker.h"

class zxFile;
class zxLexer;
class zxMapBrush;
class zxMapPatch;
class zxSurface_Patch;
class zxCVar;

const int MAX_SUBMODELS = 2048;
const int TRACE_MODEL_HANDLE = MAX_SUBMODELS;
// The queries' per-polygon caches hold this many edges; longer polygons are never made.
const int CM_MAX_POLYGON_EDGES = 63;
const int CM_MAX_WINDINGS = 128;
const int CM_MAX_BRUSH_PLANES_TO_CHOP = 64;

struct cm_vertex_t {
	zxVec3 p;
	int checkcount;
	uint32_t side;
	uint32_t sideSet;
};

struct cm_edge_t {
	int checkcount;
	unsigned short internal;
	unsigned short numUsers;
	uint32_t side;
	uint32_t sideSet;
	int vertexNum[2];
	zxVec3 normal;
};

struct cm_polygon_t {
	zxBounds bounds;
	int checkcount;
	int contents;
	const zxMaterial *material;
	zxPlane plane;
	int numEdges;
	int edges[1]; // numEdges of them
};

struct cm_brush_t {
	int checkcount;
	zxBounds bounds;
	int contents;
	const zxMaterial *material;
	int primitiveNum;
	int numPlanes;
	zxPlane planes[1]; // numPlanes of them
};

struct cm_polygonRef_t {
	cm_polygon_t *p;
	cm_polygonRef_t *next;
};

struct cm_polygonRefBlock_t {
	cm_polygonRef_t *nextRef;
	cm_polygonRefBlock_t *next;
};

struct cm_brushRef_t {
	cm_brush_t *b;
	cm_brushRef_t *next;
};

struct cm_brushRefBlock_t {
	cm_brushRef_t *nextRef;
	cm_brushRefBlock_t *next;
};

struct cm_node_t {
	int planeType; // 0, 1, 2 the split axis; -1 a leaf
	float planeDist;
	cm_polygonRef_t *polygons;
	cm_brushRef_t *brushes;
	cm_node_t *parent;
	cm_node_t *children[2]; // [0] at or above planeDist, [1] at or below
};

struct cm_nodeBlock_t {
	cm_node_t *nextNode;
	cm_nodeBlock_t *next;
};

struct cm_polygonBlock_t {
	int bytesRemaining;
	uint8_t *next;
};

struct cm_brushBlock_t {
	int bytesRemaining;
	uint8_t *next;
};

struct cm_model_t {
	zxStr name;
	zxBounds bounds;
	int contents;
	bool isConvex;
	int maxVertices;
	int numVertices;
	cm_vertex_t *vertices;
	int maxEdges;
	int numEdges;
	cm_edge_t *edges;
	cm_node_t *node;
	cm_nodeBlock_t *nodeBlocks;
	cm_polygonRefBlock_t *polygonRefBlocks;
	cm_brushRefBlock_t *brushRefBlocks;
	cm_polygonBlock_t *polygonBlock;
	cm_brushBlock_t *brushBlock;
	int numPolygons;
	int polygonMemory;
	int numBrushes;
	int brushMemory;
	int numNodes;
	int numBrushRefs;
	int numPolygonRefs;
	int numInternalEdges;
	int numSharpEdges;
	int numRemovedPolys;
	int numMergedPolys;
	int usedMemory;
};

struct cm_procNode_t {
	zxPlane plane;
	int children[2]; // > 0 a node, 0 a solid leaf, < 0 an area leaf
};

struct cm_windingList_t {
	int numWindings;
	zxFixedWinding w[CM_MAX_WINDINGS];
	zxVec3 normal;
	zxBounds bounds;
	zxVec3 origin;
	float radius;
	int contents;
	int primitiveNum;
};

// A whole file read through the file system for a lexer, so that its length is known to
// bound the counts read from it; the text lives as long as this object.
class zxCMFileText {
public:
	~zxCMFileText();
	// False (and nothing loaded) when the file cannot be read.
	bool Load(const char *filename, zxLexer &src, int &length);

private:
	void *buffer = nullptr;
};

// [SECTION] query work

// The margin the clip keeps from surfaces, the box epsilon of bounds and extents, and the
// longest translation of a trace model.
const float CM_CLIP_EPSILON = 0.25f;
const float CM_BOX_EPSILON = 1.0f;
const float CM_PLANE_SIDE_EPSILON = 0.1f;
const float CM_MAX_TRACE_LENGTH_SQR = 4096.0f * 4096.0f;

struct cm_trmVertex_t {
	int used;
	zxVec3 p;    // at the start of the movement, model space
	zxVec3 endp; // at its end
	int polygonSide; // rotation: behind the plane of the polygon being tested
	zxPluecker pl;   // the line of its movement
	zxVec3 rotationOrigin;
	zxBounds rotationBounds;
};

struct cm_trmEdge_t {
	int used;
	zxVec3 start;
	zxVec3 end;
	int vertexNum[2];
	zxPluecker pl;
	zxVec3 cross; // change of pl's elements 0, 1 and 3 per unit of translation
	zxBounds rotationBounds;
	zxPluecker plzaxis; // in the rotation frame
	unsigned short bitNum;
};

struct cm_trmPolygon_t {
	int used;
	zxPlane plane;
	int numEdges;
	int edges[MAX_TRACEMODEL_POLYEDGES];
	zxBounds rotationBounds;
};

// One query's working record: large, so the moving queries keep one each for good.
struct cm_traceWork_t {
	int numVerts;
	cm_trmVertex_t vertices[MAX_TRACEMODEL_VERTS];
	int numEdges;
	cm_trmEdge_t edges[MAX_TRACEMODEL_EDGES + 1];
	int numPolys;
	cm_trmPolygon_t polys[MAX_TRACEMODEL_POLYS];
	cm_model_t *model;
	zxVec3 start;
	zxVec3 end;
	zxVec3 dir;
	zxBounds bounds;
	zxBounds size;
	zxVec3 extents;
	int contents;
	trace_t trace;
	bool rotation;
	bool pointTrace;
	bool positionTest;
	bool isConvex;
	bool axisIntersectsTrm;
	bool getContacts;
	bool quickExit;
	zxVec3 origin;
	zxVec3 axis;
	zxMat3 matrix;
	float angle;
	float maxTan;
	float radius;
	zxRotation modelVertexRotation;
	contactInfo_t *contacts;
	int maxContacts;
	int numContacts;
	zxPlane heartPlane1;
	float maxDistFromHeartPlane1;
	zxPlane heartPlane2;
	float maxDistFromHeartPlane2;
	zxPluecker polygonEdgePlueckerCache[CM_MAX_POLYGON_EDGES + 1];
	zxPluecker polygonVertexPlueckerCache[CM_MAX_POLYGON_EDGES + 1];
	zxVec3 polygonRotationOriginCache[CM_MAX_POLYGON_EDGES + 1];
};

// Starts a query's work on a model: no contact yet, every flag off except isConvex, no
// contacts collected.
void CM_ResetTraceWork(cm_traceWork_t *tw, cm_model_t *model, int contentMask);
// Per axis, the half-width of the walk: the larger extent of the shape about its start,
// plus pad.
void CM_SetExtents(cm_traceWork_t *tw, float pad);
// Writes the work's contact (the fraction or tan-half is the caller's).
void CM_SetContact(cm_traceWork_t *tw, contactType_t type, const zxVec3 &normal, float dist, const cm_polygon_t *poly,
				   int modelFeature, int trmFeature, const zxVec3 &point);
// The identity of a polygon in contacts: the low 32 bits of its address.
inline int CM_PolygonIdentity(const cm_polygon_t *poly) {
	return static_cast<int>(reinterpret_cast<uintptr_t>(poly) & 0xffffffffu);
}
// How the work's bounds lie against the plane of a polygon it reached.
enum cmPolygonSide_t {
	CM_POLYGON_TEST, // crossing it: test the polygon
	CM_POLYGON_SKIP, // behind or on it, or too long for the caches
	CM_POLYGON_STOP  // in front of a face of a convex model: nothing can be hit (quickExit set)
};
cmPolygonSide_t CM_PolygonSide(cm_traceWork_t *tw, const cm_polygon_t *p);

// The first meeting of a query with a polygon or brush: stamps it, and tells whether it
// can matter (its contents in the mask, its bounds touching the work's).
template<typename Record>
bool CM_FirstMeeting(Record *record, int checkCount, const cm_traceWork_t *tw) {
	if (record->checkcount == checkCount) {
		return false;
	}
	record->checkcount = checkCount;
	return (record->contents & tw->contents) && tw->bounds.IntersectsBounds(record->bounds);
}

// Fills the edge line cache of a polygon (each edge from its first to its second vertex),
// clearing the sidedness caches of the edges and of their first vertices in winding order
// that this query meets for the first time; firstVertex(i, v) is called with each of those
// vertices.
template<typename FirstVertex>
void CM_FillPolygonEdgeLines(cm_traceWork_t *tw, const cm_polygon_t *p, int checkCount, FirstVertex firstVertex) {
	cm_model_t *model = tw->model;
	for (int i = 0; i < p->numEdges; i++) {
		const int edgeNum = p->edges[i];
		cm_edge_t *edge = model->edges + abs(edgeNum);
		if (edge->checkcount != checkCount) {
			edge->sideSet = 0;
		}
		tw->polygonEdgePlueckerCache[i].FromLine(model->vertices[edge->vertexNum[0]].p,
												 model->vertices[edge->vertexNum[1]].p);
		cm_vertex_t *v = model->vertices + edge->vertexNum[edgeNum < 0 ? 1 : 0];
		if (v->checkcount != checkCount) {
			v->sideSet = 0;
		}
		firstVertex(i, v);
	}
}

// The feature walks of a moving query against one polygon: each used trace-model vertex,
// each used trace-model edge, then each vertex of the polygon's edges met for the first
// time in this query (edges and vertices stamped; internal edges, and vertices outside
// the work's bounds, skipped) with the index of its edge and its place along it (0, 1).
template<typename VertexTest, typename EdgeTest, typename ModelVertexTest>
void CM_TestPolygonFeatures(cm_traceWork_t *tw, const cm_polygon_t *p, int checkCount, VertexTest vertexTest,
							EdgeTest edgeTest, ModelVertexTest modelVertexTest) {
	for (int i = 0; i < tw->numVerts; i++) {
		if (tw->vertices[i].used) {
			vertexTest(&tw->vertices[i], i);
		}
	}
	for (int i = 1; i <= tw->numEdges; i++) {
		if (tw->edges[i].used) {
			edgeTest(&tw->edges[i]);
		}
	}
	cm_model_t *model = tw->model;
	for (int i = 0; i < p->numEdges; i++) {
		const int edgeNum = p->edges[i];
		cm_edge_t *edge = model->edges + abs(edgeNum);
		if (edge->checkcount == checkCount) {
			continue;
		}
		edge->checkcount = checkCount;
		if (edge->internal) {
			continue;
		}
		for (int k = 0; k < 2; k++) {
			cm_vertex_t *v = model->vertices + edge->vertexNum[k ^ (edgeNum < 0 ? 1 : 0)];
			if (v->checkcount == checkCount) {
				continue;
			}
			v->checkcount = checkCount;
			if (tw->bounds.ContainsPoint(v->p)) {
				modelVertexTest(v, i, k);
			}
		}
	}
}

// A null trace model, or one with no width on any axis, is traced as a point.
bool CM_IsPointTraceModel(const zxTraceModel *trm);
// A query's contact from model space to world space.
void CM_ContactToWorld(contactInfo_t &c, bool modelRotated, const zxVec3 &modelOrigin, const zxMat3 &modelAxis);

// Turn a point (or both ends of an edge) about the axis through origin by the angle whose
// tan-half is given; the direction is that of a positive rotation angle.
void CM_RotatePoint(zxVec3 &point, const zxVec3 &origin, const zxVec3 &axis, const float tanHalfAngle);
void CM_RotateEdge(zxVec3 &start, zxVec3 &end, const zxVec3 &origin, const zxVec3 &axis, const float tanHalfAngle);

// The counted sizes of the records, which a .cm file stores.
inline int CM_PolygonMemory(int numEdges) { return 60 + 4 * numEdges; }
inline int CM_BrushMemory(int numPlanes) { return 48 + 16 * numPlanes; }

// The contents name table: index 0 "none" (all bits), then one name per bit, then an end
// marker.
extern const char *cm_contentsNameByIndex[];
extern int cm_contentsFlagByIndex[];

extern zxCVar cm_drawMask;
extern zxCVar cm_drawColor;
extern zxCVar cm_drawFilled;
extern zxCVar cm_drawInternal;
extern zxCVar cm_drawNormals;
extern zxCVar cm_backFaceCull;
extern zxCVar cm_debugCollision;

// Visits every polygon (or brush) stored in the tree below node once, marking it with
// checkCount: a node's own list, then its children[firstChild] subtree, then the other.
inline cm_polygonRef_t *CM_References(const cm_node_t *node, const cm_polygon_t *) { return node->polygons; }
inline cm_brushRef_t *CM_References(const cm_node_t *node, const cm_brush_t *) { return node->brushes; }
inline cm_polygon_t *CM_Record(const cm_polygonRef_t *ref) { return ref->p; }
inline cm_brush_t *CM_Record(const cm_brushRef_t *ref) { return ref->b; }

template<typename Record, typename Visit>
void CM_ForEachOnce(cm_node_t *node, int checkCount, int firstChild, Visit &visit) {
	while (node) {
		for (auto *ref = CM_References(node, static_cast<const Record *>(nullptr)); ref; ref = ref->next) {
			Record *record = CM_Record(ref);
			if (record->checkcount == checkCount) {
				continue;
			}
			record->checkcount = checkCount;
			visit(record);
		}
		if (node->planeType == -1) {
			break;
		}
		CM_ForEachOnce<Record>(node->children[firstChild], checkCount, firstChild, visit);
		node = node->children[firstChild ^ 1];
	}
}

// Visits the nodes that a box reaches from node down, each before its children, the back
// side first where a split cuts the box; visit returns false to stop the walk, which then
// returns false.
template<typename Visit>
bool CM_WalkAlongBounds(cm_node_t *node, const zxBounds &bounds, Visit &visit) {
	while (1) {
		if (!visit(node)) {
			return false;
		}
		if (node->planeType == -1) {
			return true;
		}
		if (node->planeDist < bounds[0][node->planeType]) {
			node = node->children[0];
		} else if (node->planeDist > bounds[1][node->planeType]) {
			node = node->children[1];
		} else {
			if (!CM_WalkAlongBounds(node->children[1], bounds, visit)) {
				return false;
			}
			node = node->children[0];
		}
	}
}

// A zero-filled array of newCount elements holding the first of the old ones (old freed).
template<typename T>
T *CM_ResizeArray(T *old, int oldCount, int newCount);

// True while the vertex and edge hashes and the winding lists exist.
bool CM_BuildingScratchExists();
bool CM_R_InsideAllChildren(cm_node_t *node, const zxBounds &bounds);
void CM_R_GetNodeBounds(zxBounds *bounds, cm_node_t *node);
void CM_GetNodeBounds(zxBounds *bounds, cm_node_t *node);
int CM_GetNodeContents(cm_node_t *node);

class zxCollisionModelManagerLocal : public zxCollisionModelManager {
public:
	~zxCollisionModelManagerLocal() override {}

	// [SECTION] the interface
	void LoadMap(const zxMapFile *mapFile) override;
	const char *ContentsName(const int contents) const override;
	void AppendMap(const zxMapFile *mapFile) override;
	bool WillUseAlreadyLoadedCollisionMap(const zxMapFile *mapFile) override;
	void FreeMap() override;
	cmHandle_t LoadModel(const char *modelName, const bool precache) override;
	cmHandle_t SetupTrmModel(const zxTraceModel &trm, const zxMaterial *material) override;
	bool TrmFromModel(const char *modelName, zxTraceModel &trm) override;
	const char *GetModelName(cmHandle_t model) const override;
	bool GetModelBounds(cmHandle_t model, zxBounds &bounds) const override;
	bool GetModelContents(cmHandle_t model, int &contents) const override;
	bool GetModelVertex(cmHandle_t model, int vertexNum, zxVec3 &vertex) const override;
	bool GetModelEdge(cmHandle_t model, int edgeNum, zxVec3 &start, zxVec3 &end) const override;
	bool GetModelPolygon(cmHandle_t model, int polygonNum, zxFixedWinding &winding) const override;
	void Translation(trace_t *results, const zxVec3 &start, const zxVec3 &end, const zxTraceModel *trm,
					 const zxMat3 &trmAxis, int contentMask, cmHandle_t model, const zxVec3 &modelOrigin,
					 const zxMat3 &modelAxis) override;
	void Rotation(trace_t *results, const zxVec3 &start, const zxRotation &rotation, const zxTraceModel *trm,
				  const zxMat3 &trmAxis, int contentMask, cmHandle_t model, const zxVec3 &modelOrigin,
				  const zxMat3 &modelAxis) override;
	int Contents(const zxVec3 &start, const zxTraceModel *trm, const zxMat3 &trmAxis, int contentMask,
				 cmHandle_t model, const zxVec3 &modelOrigin, const zxMat3 &modelAxis) override;
	int Contacts(contactInfo_t *contacts, const int maxContacts, const zxVec3 &start, const zxVec6 &dir,
				 const float depth, const zxTraceModel *trm, const zxMat3 &trmAxis, int contentMask,
				 cmHandle_t model, const zxVec3 &origin, const zxMat3 &modelAxis) override;
	void DebugOutput(const zxVec3 &origin) override;
	void DrawModel(cmHandle_t model, const zxVec3 &modelOrigin, const zxMat3 &modelAxis, const zxVec3 &viewOrigin,
				   const float radius) override;
	void ModelInfo(cmHandle_t model) override;
	void ListModels() override;
	bool WriteCollisionModelForMapEntity(const zxMapEntity *mapEnt, const char *filename,
										 const bool testTraceModel = true) override;

	// [SECTION] names and statistics
	static int ContentsFromString(const char *string);
	static const char *StringFromContents(const int contents);
	void PrintModelInfo(const cm_model_t *model);
	void AccumulateModelInfo(cm_model_t *model);

	// [SECTION] debug drawing (viewOrigin in model space)
	void DrawNodePolygons(cm_model_t *model, cm_node_t *node, const zxVec3 &origin, const zxMat3 &axis,
						  const zxVec3 &viewOrigin, const float radius);
	void DrawPolygon(cm_model_t *model, cm_polygon_t *p, const zxVec3 &origin, const zxMat3 &axis,
					 const zxVec3 &viewOrigin);
	void DrawEdge(cm_model_t *model, int edgeNum, const zxVec3 &origin, const zxMat3 &axis);

	// [SECTION] model table and records
	void Clear();
	cm_model_t *AllocModel();
	cm_node_t *AllocNode(cm_model_t *model, int blockSize);
	cm_polygonRef_t *AllocPolygonReference(cm_model_t *model, int blockSize);
	cm_brushRef_t *AllocBrushReference(cm_model_t *model, int blockSize);
	cm_polygon_t *AllocPolygon(cm_model_t *model, int numEdges);
	cm_brush_t *AllocBrush(cm_model_t *model, int numPlanes);
	void AddPolygonToNode(cm_model_t *model, cm_node_t *node, cm_polygon_t *p);
	void AddBrushToNode(cm_model_t *model, cm_node_t *node, cm_brush_t *b);
	void R_FilterPolygonIntoTree(cm_model_t *model, cm_node_t *node, cm_polygonRef_t *pref, cm_polygon_t *p);
	void R_FilterBrushIntoTree(cm_model_t *model, cm_node_t *node, cm_brushRef_t *pref, cm_brush_t *b);
	void FreeModel(cm_model_t *model);
	void FreeTree_r(cm_model_t *model, cm_node_t *headNode, cm_node_t *node);
	void FreePolygon(cm_model_t *model, cm_polygon_t *poly);
	void FreeBrush(cm_model_t *model, cm_brush_t *brush);
	void RemovePolygonReferences_r(cm_node_t *node, cm_polygon_t *p);
	void RemoveBrushReferences_r(cm_node_t *node, cm_brush_t *b);
	void SetupHash();
	void ShutdownHash();
	void ClearHash(const zxBounds &bounds);
	bool GetVertex(cm_model_t *model, const zxVec3 &v, int *vertexNum);
	bool GetEdge(cm_model_t *model, const zxVec3 &v1, const zxVec3 &v2, int *edgeNum, int v1num);
	void BuildModels(const zxMapFile *mapFile);

	// [SECTION] building from map primitives
	void LoadProcBSP(const char *name);
	void ParseProcNodes(zxLexer *src);
	void FreeProcBSP();
	int ChoppedAwayByProcBSP(const zxFixedWinding &w, const zxPlane &plane, int contents);
	int R_ChoppedAwayByProcBSP(int nodeNum, zxFixedWinding *w, const zxVec3 &normal, const zxVec3 &origin,
							   const float radius);
	cm_model_t *CollisionModelForMapEntity(const zxMapEntity *mapEnt);
	void ConvertBrush(cm_model_t *model, const zxMapBrush *mapBrush, int primitiveNum);
	void ConvertBrushSides(cm_model_t *model, const zxMapBrush *mapBrush, int primitiveNum);
	void ConvertPatch(cm_model_t *model, const zxMapPatch *patch, int primitiveNum);
	void CreatePatchPolygons(cm_model_t *model, zxSurface_Patch &mesh, const zxMaterial *material, int primitiveNum);
	void PolygonFromWinding(cm_model_t *model, zxFixedWinding *w, const zxPlane &plane, const zxMaterial *material,
							int primitiveNum);
	void CreatePolygon(cm_model_t *model, zxFixedWinding *w, const zxPlane &plane, const zxMaterial *material,
					   int primitiveNum);
	zxFixedWinding *WindingOutsideBrushes(zxFixedWinding *w, const zxPlane &plane, int contents, int primitiveNum,
										  cm_node_t *headNode);
	bool R_ChopWindingListWithTreeBrushes(cm_windingList_t *list, cm_node_t *node);
	void ChopWindingListWithBrush(cm_windingList_t *list, cm_brush_t *b);
	cm_node_t *CreateAxialBSPTree(cm_model_t *model, cm_node_t *node);
	cm_node_t *R_CreateAxialBSPTree(cm_model_t *model, cm_node_t *node, const zxBounds &bounds);

	// [SECTION] finishing
	void FinishModel(cm_model_t *model);
	void MergeTreePolygons(cm_model_t *model, cm_node_t *node);
	bool MergePolygonWithTreePolygons(cm_model_t *model, cm_node_t *node, cm_polygon_t *polygon);
	cm_polygon_t *TryMergePolygons(cm_model_t *model, cm_polygon_t *p1, cm_polygon_t *p2);
	void ReplacePolygons(cm_model_t *model, cm_node_t *node, cm_polygon_t *p1, cm_polygon_t *p2, cm_polygon_t *newp);
	void FindInternalEdges(cm_model_t *model, cm_node_t *node);
	void FindInternalPolygonEdges(cm_model_t *model, cm_node_t *node, cm_polygon_t *polygon);
	void FindInternalEdgesOnPolygon(cm_model_t *model, cm_polygon_t *p1, cm_polygon_t *p2);
	bool PointInsidePolygon(cm_model_t *model, cm_polygon_t *p, const zxVec3 &v);
	void CalculateEdgeNormals(cm_model_t *model, cm_node_t *node);
	void OptimizeArrays(cm_model_t *model);
	void RemapEdges(cm_node_t *node, int *edgeRemap);
	void SetUsedMemory(cm_model_t *model);

	// [SECTION] files
	void WriteCollisionModelsToFile(const char *filename, int firstModel, int lastModel, unsigned int mapFileCRC);
	void WriteCollisionModel(zxFile *fp, cm_model_t *model);
	void WriteNodes(zxFile *fp, cm_node_t *node);
	void WritePolygons(zxFile *fp, cm_node_t *node);
	void WriteBrushes(zxFile *fp, cm_node_t *node);
	int CountPolygonMemory(cm_node_t *node) const;
	int CountBrushMemory(cm_node_t *node) const;
	bool LoadCollisionModelFile(const char *name, unsigned int mapFileCRC);
	bool ParseCollisionModel(zxLexer *src);
	void ParseVertices(zxLexer *src, cm_model_t *model);
	void ParseEdges(zxLexer *src, cm_model_t *model);
	cm_node_t *ParseNodes(zxLexer *src, cm_model_t *model, cm_node_t *parent, int depth = 0);
	void ParsePolygons(zxLexer *src, cm_model_t *model);
	void ParseBrushes(zxLexer *src, cm_model_t *model);

	// [SECTION] render models and trace models
	void SetupTrmModelStructure();
	void FreeTrmModelStructure();
	bool TrmFromModel(const cm_model_t *model, zxTraceModel &trm);
	bool TrmFromModel_r(zxTraceModel &trm, cm_node_t *node);
	cm_model_t *LoadRenderModel(const char *fileName);

	// [SECTION] trace work and translation
	void SetupTrm(cm_traceWork_t *tw, const zxTraceModel *trm);
	// SetupTrm, then the shape placed at the work's start (and its start and end moved by
	// the shape's offset) and turned into the model's space, its polygon planes turned
	// (their distances are fitted later).
	void PlaceTrm(cm_traceWork_t *tw, const zxTraceModel *trm, const zxMat3 &trmAxis, bool modelRotated,
				  const zxMat3 &invModelAxis);
	void SetupTranslationHeartPlanes(cm_traceWork_t *tw);
	void TraceThroughModel(cm_traceWork_t *tw);
	void TraceThroughAxialBSPTree_r(cm_traceWork_t *tw, cm_node_t *node, float p1f, float p2f, const zxVec3 &p1,
									const zxVec3 &p2);
	void TraceTrmThroughNode(cm_traceWork_t *tw, cm_node_t *node);
	bool TranslateTrmThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *p);
	void TranslateTrmVertexThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *poly, cm_trmVertex_t *v, int bitNum);
	void TranslatePointThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *poly, cm_trmVertex_t *v);
	void TranslateVertexThroughTrmPolygon(cm_traceWork_t *tw, cm_trmPolygon_t *trmpoly, cm_polygon_t *poly,
										  cm_vertex_t *v, const zxVec3 &endp, const zxPluecker &pl);
	void TranslateTrmEdgeThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *poly, cm_trmEdge_t *trmEdge);

	// [SECTION] rotation
	void Rotation180(trace_t *results, const zxVec3 &rorg, const zxVec3 &axis, const float startAngle,
					 const float endAngle, const zxVec3 &start, const zxTraceModel *trm, const zxMat3 &trmAxis,
					 int contentMask, cmHandle_t model, const zxVec3 &modelOrigin, const zxMat3 &modelAxis);
	bool RotateTrmThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *p);
	void RotateTrmVertexThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *poly, cm_trmVertex_t *v, int vertexNum);
	void RotateVertexThroughTrmPolygon(cm_traceWork_t *tw, cm_trmPolygon_t *trmpoly, cm_polygon_t *poly,
									   cm_vertex_t *v, const zxVec3 &rotationOrigin);
	void RotateTrmEdgeThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *poly, cm_trmEdge_t *trmEdge);

	// [SECTION] contents and contacts
	int ContentsTrm(trace_t *results, const zxVec3 &start, const zxTraceModel *trm, const zxMat3 &trmAxis,
					int contentMask, cmHandle_t model, const zxVec3 &modelOrigin, const zxMat3 &modelAxis);
	bool TestTrmVertsInBrush(cm_traceWork_t *tw, cm_brush_t *b);
	bool TestTrmInPolygon(cm_traceWork_t *tw, cm_polygon_t *p);
	cm_node_t *PointNode(const zxVec3 &p, cm_model_t *model);
	int PointContents(const zxVec3 p, cmHandle_t model);
	int TransformedPointContents(const zxVec3 &p, cmHandle_t model, const zxVec3 &origin, const zxMat3 &modelAxis);

	// Tests and tools look at the table.
	int GetNumModels() const { return numModels; }
	cm_model_t *GetModel(cmHandle_t handle) const;
	bool IsLoaded() const { return loaded != 0; }
	int GetCheckCount() const { return checkCount; }

private:
	// The queries' handle test: any filled slot up to the trace-model one; a missing table
	// (before the first map and after freeing it) is an invalid model. Prints the message
	// of the named operation when the handle fails.
	bool ValidQueryHandle(cmHandle_t model, const char *operation) const;
	// Records the contact the work's trace holds: kept as the first contact, or copied to
	// the caller's list when contacts are collected (the search then goes on).
	void AddContact(cm_traceWork_t *tw);
	bool ValidHandle(cmHandle_t model) const {
		return model >= 0 && model <= MAX_SUBMODELS && model < numModels && models && models[model];
	}
	void FreeModelTable();

	zxStr mapName;
	int64_t mapFileTime = 0;
	int loaded = 0;
	int checkCount = 0;
	int maxModels = 0;
	int numModels = 0;
	cm_model_t **models = nullptr;
	cm_polygonRef_t *trmPolygons[MAX_TRACEMODEL_POLYS] = {};
	cm_brushRef_t *trmBrushes[1] = {};
	const zxMaterial *trmMaterial = nullptr;
	int parseFileLength = 0; // of the file being read
	int numProcNodes = 0;
	cm_procNode_t *procNodes = nullptr;
	bool getContacts = false;
	contactInfo_t *contacts = nullptr;
	int maxContacts = 0;
	int numContacts = 0;
};

extern zxCollisionModelManagerLocal collisionModelManagerLocal;

#endif
