// Render models and trace models as collision models: the model of slot 2048 that holds a
// trace model for the queries, collision models made from the triangles of render models,
// and trace models made from small closed collision models.

#include <cstdlib>
#include <cstring>

#include "cm/CollisionModel_local.h"
#include "framework/Common.h"
#include "zxlib/Heap.h"

// Converts between trace models, render models and collision models. One reserved model is
// allocated up front and refilled for each trace model, so queries can treat it like any other
// handle; its contents last until the next refill. In the other direction, a small collision model
// is walked, copied and accepted as a trace model only if it is a closed hull. Render models
// become collision models triangle by triangle, using vertex and edge hashes that exist only
// during the load.
extern zxHashIndex *cm_vertexHash;
extern zxHashIndex *cm_edgeHash;

// [SECTION] the trace-model slot

void zxCollisionModelManagerLocal::SetupTrmModelStructure() {
	// Allocates the slot at the largest size a trace model can have, so that SetupTrmModel can
	// refill it without allocating. It must run before any trace model is placed.
	cm_model_t *model = AllocModel();
	models[MAX_SUBMODELS] = model;
	model->node = AllocNode(model, 1);
	// Marks the single node as a leaf; a walk tests its lists and does not look for children.
	model->node->planeType = -1;
	model->numNodes = 1;
	model->maxVertices = MAX_TRACEMODEL_VERTS;
	model->numVertices = 0;
	model->vertices = static_cast<cm_vertex_t *>(Mem_ClearedAlloc(MAX_TRACEMODEL_VERTS * sizeof(cm_vertex_t)));
	// One more than the limit, because entry 0 is not used: edge numbers carry a sign.
	model->maxEdges = MAX_TRACEMODEL_EDGES + 1;
	model->numEdges = 0;
	model->edges = static_cast<cm_edge_t *>(Mem_ClearedAlloc((MAX_TRACEMODEL_EDGES + 1) * sizeof(cm_edge_t)));

	trmMaterial = declManager->FindMaterial("_tracemodel", false);
	if (!trmMaterial) {
		common->FatalError("_tracemodel material not found");
	}

	for (int i = 0; i < MAX_TRACEMODEL_POLYS; i++) {
		trmPolygons[i] = AllocPolygonReference(model, MAX_TRACEMODEL_POLYS);
		cm_polygon_t *poly = AllocPolygon(model, MAX_TRACEMODEL_POLYEDGES);
		poly->bounds.Clear();
		poly->plane.Zero();
		poly->checkcount = 0;
		// All bits are set, so any content mask that is not zero matches the trace model.
		poly->contents = -1;
		poly->material = trmMaterial;
		poly->numEdges = 0;
		trmPolygons[i]->p = poly;
		trmPolygons[i]->next = nullptr;
	}
	trmBrushes[0] = AllocBrushReference(model, 1);
	cm_brush_t *brush = AllocBrush(model, MAX_TRACEMODEL_POLYS);
	brush->bounds.Clear();
	brush->checkcount = 0;
	brush->contents = -1;
	brush->material = trmMaterial;
	brush->primitiveNum = 0;
	brush->numPlanes = 0;
	trmBrushes[0]->b = brush;
	trmBrushes[0]->next = nullptr;
}

void zxCollisionModelManagerLocal::FreeTrmModelStructure() {
	if (!models || !models[MAX_SUBMODELS]) {
		return;
	}
	cm_model_t *model = models[MAX_SUBMODELS];
	// Goes through the table and not the node's list, which links only the polygons of the last
	// trace model placed.
	for (int i = 0; i < MAX_TRACEMODEL_POLYS; i++) {
		if (trmPolygons[i] && trmPolygons[i]->p) {
			FreePolygon(model, trmPolygons[i]->p);
			trmPolygons[i]->p = nullptr;
		}
	}
	if (trmBrushes[0] && trmBrushes[0]->b) {
		FreeBrush(model, trmBrushes[0]->b);
		trmBrushes[0]->b = nullptr;
	}
	// The lists still point at the freed polygons and brush, so they are emptied before FreeModel
	// gets the model.
	model->node->polygons = nullptr;
	model->node->brushes = nullptr;
	FreeModel(model);
	// Makes a second call return at the top.
	models[MAX_SUBMODELS] = nullptr;
}

// Fills the reserved slot and returns its handle, also when there is nothing to place. There is
// just one slot, so each call replaces the trace model of the call before.
cmHandle_t zxCollisionModelManagerLocal::SetupTrmModel(const zxTraceModel &trm, const zxMaterial *material) {
	if (!models || !models[MAX_SUBMODELS]) {
		// no map loaded: there is no slot to fill
		return TRACE_MODEL_HANDLE;
	}
	if (!material) {
		material = trmMaterial;
	}
	cm_model_t *model = models[MAX_SUBMODELS];
	// Unlinked before the validity check, so that an invalid trace model leaves an empty model and
	// not the previous one.
	model->node->brushes = nullptr;
	model->node->polygons = nullptr;
	if (trm.type == TRM_INVALID || !trm.numPolys) {
		return TRACE_MODEL_HANDLE;
	}
	zxAssert(trm.numVerts <= MAX_TRACEMODEL_VERTS && trm.numEdges <= MAX_TRACEMODEL_EDGES &&
			 trm.numPolys <= MAX_TRACEMODEL_POLYS);

	model->numVertices = trm.numVerts;
	for (int i = 0; i < trm.numVerts; i++) {
		model->vertices[i].p = trm.verts[i];
		// Side bits cached by earlier queries describe other geometry; clearing the set makes the
		// next test compute them afresh.
		model->vertices[i].sideSet = 0;
	}
	model->numEdges = trm.numEdges;
	for (int i = 1; i <= trm.numEdges; i++) {
		cm_edge_t &edge = model->edges[i];
		edge.vertexNum[0] = trm.edges[i].v[0];
		edge.vertexNum[1] = trm.edges[i].v[1];
		edge.normal = trm.edges[i].normal;
		edge.internal = 0;
		edge.sideSet = 0;
	}
	model->numPolygons = trm.numPolys;
	for (int i = 0; i < trm.numPolys; i++) {
		cm_polygon_t *poly = trmPolygons[i]->p;
		poly->numEdges = trm.polys[i].numEdges;
		for (int j = 0; j < trm.polys[i].numEdges; j++) {
			poly->edges[j] = trm.polys[i].edges[j];
		}
		poly->plane.SetNormal(trm.polys[i].normal);
		poly->plane.SetDist(trm.polys[i].dist);
		poly->bounds = trm.polys[i].bounds;
		poly->material = material;
		// Links at the head of the list, so only the polygons in use are reachable and they stand
		// in reverse order.
		trmPolygons[i]->next = model->node->polygons;
		model->node->polygons = trmPolygons[i];
	}
	// A brush is the space behind all of its planes, which matches the shape only when it is
	// convex. A concave trace model is left with polygons alone.
	if (trm.isConvex) {
		cm_brush_t *brush = trmBrushes[0]->b;
		brush->numPlanes = trm.numPolys;
		for (int i = 0; i < trm.numPolys; i++) {
			brush->planes[i].SetNormal(trm.polys[i].normal);
			brush->planes[i].SetDist(trm.polys[i].dist);
		}
		brush->bounds = trm.bounds;
		trmBrushes[0]->next = nullptr;
		model->node->brushes = trmBrushes[0];
	}
	model->bounds = trm.bounds;
	// CM_PolygonSide relies on this flag to end a whole trace at one polygon, so it must be true
	// for convex shapes only.
	model->isConvex = trm.isConvex;
	return TRACE_MODEL_HANDLE;
}

// [SECTION] trace models from collision models

namespace {
// Set when the polygon walk met a polygon a trace model cannot hold.
bool trmPolygonTooLong = false;
} // namespace

// Copies the polygons of a subtree into the trace model; false means that one did not fit, with
// trm left partly filled. The caller must raise checkCount and zero numPolys first. Recurses into
// child 1 and loops into child 0.
bool zxCollisionModelManagerLocal::TrmFromModel_r(zxTraceModel &trm, cm_node_t *node) {
	while (1) {
		for (cm_polygonRef_t *pref = node->polygons; pref; pref = pref->next) {
			cm_polygon_t *p = pref->p;
			// Several nodes can refer to the same polygon. Without the stamp it would be copied
			// twice, and its edges would then fail the hull check.
			if (p->checkcount == checkCount) {
				continue;
			}
			p->checkcount = checkCount;
			if (trm.numPolys >= MAX_TRACEMODEL_POLYS) {
				return false;
			}
			// trace-model polygons hold 16 edges
			if (p->numEdges > MAX_TRACEMODEL_POLYEDGES) {
				trmPolygonTooLong = true;
				return false;
			}
			traceModelPoly_t &poly = trm.polys[trm.numPolys];
			poly.normal = p->plane.Normal();
			poly.dist = p->plane.Dist();
			poly.numEdges = p->numEdges;
			for (int i = 0; i < p->numEdges; i++) {
				poly.edges[i] = p->edges[i];
			}
			poly.bounds = p->bounds;
			trm.numPolys++;
		}
		if (node->planeType == -1) {
			break;
		}
		if (!TrmFromModel_r(trm, node->children[1])) {
			return false;
		}
		node = node->children[0];
	}
	return true;
}

bool zxCollisionModelManagerLocal::TrmFromModel(const cm_model_t *model, zxTraceModel &trm) {
	if (model->numVertices > MAX_TRACEMODEL_VERTS) {
		common->Printf("zxCollisionModelManagerLocal::TrmFromModel: model %s has too many vertices.\n", model->name.c_str());
		PrintModelInfo(model);
		return false;
	}
	// The count of a collision model includes the unused entry 0, so a cube with 12 edges reports
	// 13.
	if (model->numEdges > MAX_TRACEMODEL_EDGES + 1) {
		common->Printf("zxCollisionModelManagerLocal::TrmFromModel: model %s has too many edges.\n", model->name.c_str());
		PrintModelInfo(model);
		return false;
	}
	trm.type = TRM_CUSTOM;
	trm.numVerts = 0;
	trm.numEdges = 1;
	trm.numPolys = 0;
	trm.bounds.Clear();

	checkCount++;
	// Tells the two failures of the walk apart for the message below, so it must be cleared before
	// each walk.
	trmPolygonTooLong = false;
	if (!TrmFromModel_r(trm, model->node)) {
		if (trmPolygonTooLong) {
			common->Printf("zxCollisionModelManagerLocal::TrmFromModel: model %s has a polygon with more than %d edges.\n",
						   model->name.c_str(), MAX_TRACEMODEL_POLYEDGES);
		} else {
			common->Printf("zxCollisionModelManagerLocal::TrmFromModel: model %s has too many polygons.\n",
						   model->name.c_str());
		}
		PrintModelInfo(model);
		return false;
	}

	for (int i = 0; i < model->numVertices; i++) {
		trm.verts[i] = model->vertices[i].p;
		trm.bounds.AddPoint(trm.verts[i]);
	}
	trm.numVerts = model->numVertices;
	// Copies entry 0 as well, so the edge numbers already stored in the polygons stay valid.
	for (int i = 0; i < model->numEdges; i++) {
		trm.edges[i].v[0] = model->edges[i].vertexNum[0];
		trm.edges[i].v[1] = model->edges[i].vertexNum[1];
	}
	// The trace model does not count entry 0: 13 becomes 12.
	trm.numEdges = model->numEdges > 0 ? model->numEdges - 1 : 0;

	int edgeUseCount[MAX_TRACEMODEL_EDGES + 1] = {};
	for (int i = 0; i < trm.numPolys; i++) {
		for (int j = 0; j < trm.polys[i].numEdges; j++) {
			// In a closed hull each edge borders exactly two polygons: a cube has 6 * 4 = 24 uses
			// for 12 edges. Take one face away and its four edges are used once, so the model is
			// rejected.
			edgeUseCount[abs(trm.polys[i].edges[j])]++;
		}
	}
	for (int i = 1; i <= trm.numEdges; i++) {
		if (edgeUseCount[i] != 2) {
			common->Printf("zxCollisionModelManagerLocal::TrmFromModel: model %s has dangling edges, the model has to be "
						   "an enclosed hull.\n",
						   model->name.c_str());
			PrintModelInfo(model);
			return false;
		}
	}
	trm.isConvex = true;
	for (int i = 0; i < trm.numPolys && trm.isConvex; i++) {
		for (int j = 0; j < trm.numVerts; j++) {
			// Convex means that no vertex lies in front of any face. The tolerance absorbs
			// rounding, so vertices on the face itself do not fail.
			if (trm.polys[i].normal * trm.verts[j] - trm.polys[i].dist > 0.01f) {
				trm.isConvex = false;
				break;
			}
		}
	}
	trm.offset = trm.bounds.GetCenter();
	// Comes last because it works on the finished edges and polygons.
	trm.GenerateEdgeNormals();
	return true;
}

bool zxCollisionModelManagerLocal::TrmFromModel(const char *modelName, zxTraceModel &trm) {
	const cmHandle_t handle = LoadModel(modelName, false);
	// Handle 0 stands for a model that could not be loaded.
	if (!handle) {
		common->Printf("zxCollisionModelManagerLocal::TrmFromModel: model %s not found.\n", modelName);
		return false;
	}
	return TrmFromModel(models[handle], trm);
}

// [SECTION] render models

cm_model_t *zxCollisionModelManagerLocal::LoadRenderModel(const char *fileName) {
	zxStr extension;
	zxStr(fileName).ExtractFileExtension(extension);
	if (extension.Icmp("ase") != 0 && extension.Icmp("lwo") != 0) {
		return nullptr;
	}
	if (!renderModelManager->CheckModel(fileName)) {
		return nullptr;
	}
	const zxRenderModel *renderModel = renderModelManager->FindModel(fileName);

	cm_model_t *model = AllocModel();
	model->name = fileName;
	model->node = AllocNode(model, 8);
	model->node->planeType = -1;
	model->bounds = renderModel->Bounds(nullptr);

	// If any surface is flagged for collision, the flagged ones alone are used; otherwise all
	// surfaces are candidates. This has to be known before the first surface is judged, hence a
	// loop of its own.
	bool collisionSurface = false;
	for (int i = 0; i < renderModel->NumSurfaces(); i++) {
		const modelSurface_t *surf = renderModel->Surface(i);
		if (surf->shader && (surf->shader->GetSurfaceFlags() & SURF_COLLISION)) {
			collisionSurface = true;
			break;
		}
	}
	auto takesPart = [collisionSurface](const modelSurface_t *surf) {
		if (!surf->shader || !surf->geometry) {
			return false;
		}
		if (collisionSurface && !(surf->shader->GetSurfaceFlags() & SURF_COLLISION)) {
			return false;
		}
		// A surface needs some content beyond these two flags; with nothing else set it adds no
		// polygons.
		return (surf->shader->GetContentFlags() & ~(CONTENTS_AREAPORTAL | CONTENTS_NOCSG)) != 0;
	};

	model->maxVertices = 0;
	model->maxEdges = 0;
	for (int i = 0; i < renderModel->NumSurfaces(); i++) {
		const modelSurface_t *surf = renderModel->Surface(i);
		if (takesPart(surf)) {
			// Starting sizes taken before vertices and edges are shared. Two triangles with 6
			// indexes reserve 6 edges, though with a common side they have only 5.
			model->maxVertices += surf->geometry->numVerts;
			model->maxEdges += surf->geometry->numIndexes;
		}
	}
	model->vertices = CM_ResizeArray<cm_vertex_t>(nullptr, 0, model->maxVertices);
	model->edges = CM_ResizeArray<cm_edge_t>(nullptr, 0, model->maxEdges);

	// Must precede the first polygon, and ClearHash needs the model bounds set above.
	SetupHash();
	cm_vertexHash->ResizeIndex(model->maxVertices);
	cm_edgeHash->ResizeIndex(model->maxEdges);
	ClearHash(model->bounds);

	for (int i = 0; i < renderModel->NumSurfaces(); i++) {
		const modelSurface_t *surf = renderModel->Surface(i);
		if (!takesPart(surf)) {
			continue;
		}
		const srfTriangles_t *tri = surf->geometry;
		bool reported = false;
		// The bound drops an incomplete last triangle: 7 indexes give two triangles.
		for (int t = 0; t + 2 < tri->numIndexes; t += 3) {
			const int *idx = tri->indexes + t;
			if (idx[0] < 0 || idx[0] >= tri->numVerts || idx[1] < 0 || idx[1] >= tri->numVerts || idx[2] < 0 ||
				idx[2] >= tri->numVerts) {
				if (!reported) {
					common->Warning("zxCollisionModelManagerLocal::LoadRenderModel: model %s surface %d has a vertex index out of range",
									fileName, i);
					reported = true;
				}
				// Drops just this triangle and keeps the rest; the flag limits the warning to one
				// per surface.
				continue;
			}
			zxFixedWinding w;
			// The points go in backwards, which flips the plane computed from them; the negation
			// flips it back. The winding thus runs 2, 1, 0 while the plane faces as for 0, 1, 2.
			w.AddPoint(tri->verts[idx[2]].xyz);
			w.AddPoint(tri->verts[idx[1]].xyz);
			w.AddPoint(tri->verts[idx[0]].xyz);
			zxPlane plane;
			w.GetPlane(plane);
			plane = -plane;
			PolygonFromWinding(model, &w, plane, surf->shader, 1);
		}
	}

	// Up to here the polygons hang on the one starting node; the tree is built once all are in,
	// and its root replaces that node.
	model->node = CreateAxialBSPTree(model, model->node);
	// Set for every render model, even a box, so a trace is not ended early because it lies in
	// front of one triangle.
	model->isConvex = false;
	FinishModel(model);
	// The hashes are needed only while polygons are added, so they go once the model is finished.
	ShutdownHash();
	common->DPrintf("..loaded collision model: '%s'\n", model->name.c_str());
	return model;
}
