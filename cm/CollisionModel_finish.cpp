// Finishing built collision models: merging coplanar neighbours, marking internal edges,
// edge normals, dropping what is unused, and the model's bounds, contents and memory.

#include <cmath>
#include <cstring>

#include "cm/CollisionModel_local.h"
#include "framework/Common.h"
#include "zxlib/Heap.h"

namespace {
const float MERGE_PLANE_EPSILON = 0.01f;
// Compared with JointTurn, which is a length in map units: a joint below -0.005 refuses the merge,
// one within 0.005 of zero is replaced by a single edge, and a larger one stays a corner.
const float MERGE_JOINT_EPSILON = 0.005f;
const float INTERNAL_EPSILON = 0.1f;
const float SHARP_EDGE_DOT = -0.7f;
const float SHARP_EDGE_NORMAL_LENGTH = 3.3333333f;

// Start and end of a signed edge in the direction the polygon runs along it.
void PolygonEdgeEnds(const cm_model_t *model, int edgeNum, zxVec3 &start, zxVec3 &end) {
	// A negative number is the same edge walked backwards: with vertexNum {2, 7}, edge 5 runs from
	// 2 to 7 and edge -5 from 7 to 2.
	const cm_edge_t &edge = model->edges[abs(edgeNum)];
	const int s = edgeNum < 0 ? 1 : 0;
	start = model->vertices[edge.vertexNum[s]].p;
	end = model->vertices[edge.vertexNum[s ^ 1]].p;
}

zxVec3 EdgeDirection(const cm_model_t *model, int edgeNum) {
	zxVec3 start, end;
	PolygonEdgeEnds(model, edgeNum, start, end);
	return end - start;
}

int EdgeStartVertex(const cm_model_t *model, int edgeNum) {
	const cm_edge_t &edge = model->edges[abs(edgeNum)];
	return edgeNum < 0 ? edge.vertexNum[1] : edge.vertexNum[0];
}

int EdgeEndVertex(const cm_model_t *model, int edgeNum) {
	const cm_edge_t &edge = model->edges[abs(edgeNum)];
	return edgeNum < 0 ? edge.vertexNum[0] : edge.vertexNum[1];
}

// How far the edge after a joint turns to the inside of the edge before it (in the plane of
// normal): below 0 the joint is concave, near 0 the two are in line.
float JointTurn(const cm_model_t *model, const zxVec3 &normal, int edgeBefore, int edgeAfter) {
	// The cross product points into a polygon that runs counterclockwise seen from the side its
	// normal faces. It is normalized while the second edge is not, so the result is how far that
	// edge's end lies off the first edge's line: after an edge along +x with normal +z, a next
	// edge of (3, 2, 0) gives 2.
	zxVec3 inside = normal.Cross(EdgeDirection(model, edgeBefore));
	inside.Normalize();
	return inside * EdgeDirection(model, edgeAfter);
}

// A polygon's edges from first to last, round the end, leaving out either end when a joint
// edge replaced it.
void AppendEdgeRun(const cm_polygon_t *p, int first, int last, bool skipFirst, bool skipLast, int *out, int &count) {
	for (int i = first;; i = (i + 1) % p->numEdges) {
		if (!((skipFirst && i == first) || (skipLast && i == last))) {
			out[count++] = p->edges[i];
		}
		if (i == last) {
			break;
		}
	}
}

bool BoundsApart(const zxBounds &a, const zxBounds &b) {
	for (int i = 0; i < 3; i++) {
		if (a[0][i] > b[1][i] || a[1][i] < b[0][i]) {
			return true;
		}
	}
	return false;
}
} // namespace

// [SECTION] merging

cm_polygon_t *zxCollisionModelManagerLocal::TryMergePolygons(cm_model_t *model, cm_polygon_t *p1, cm_polygon_t *p2) {
	// Until the edge count is accepted nothing is written, so a refusal up to there leaves the
	// model as it was. On success p1 and p2 are still linked and counted; the caller must replace
	// and free them.
	if (p1->material != p2->material) {
		return nullptr;
	}
	if (fabsf(p1->plane.Dist() - p2->plane.Dist()) > MERGE_PLANE_EPSILON) {
		return nullptr;
	}
	for (int i = 0; i < 3; i++) {
		if (fabsf(p1->plane.Normal()[i] - p2->plane.Normal()[i]) > MERGE_PLANE_EPSILON) {
			return nullptr;
		}
		if (p1->bounds[0][i] > p2->bounds[1][i] || p1->bounds[1][i] < p2->bounds[0][i]) {
			return nullptr;
		}
	}

	// the run of edges the two share
	int p1BeforeShare = -1, p1AfterShare = -1, p2BeforeShare = -1, p2AfterShare = -1;
	// Neighbours run a shared edge in opposite directions, so the run read forwards in p1 is read
	// backwards in p2. With p1 = {1, 2, 3, 4} and p2 = {-2, 5, 6, 7}, i = 0 and j = 1 find the
	// start (before 0, after 1), and i = 1 with j = 0 finds the end (after 2, before 3).
	for (int i = 0; i < p1->numEdges; i++) {
		const int nexti = (i + 1) % p1->numEdges;
		for (int j = 0; j < p2->numEdges; j++) {
			const int prevj = (j + p2->numEdges - 1) % p2->numEdges;
			if (abs(p1->edges[i]) != abs(p2->edges[j])) {
				if (p1->edges[nexti] == -p2->edges[prevj]) {
					p1BeforeShare = i;
					p2AfterShare = j;
				}
			} else if (p1->edges[i] == -p2->edges[j] && abs(p1->edges[nexti]) != abs(p2->edges[prevj])) {
				p1AfterShare = nexti;
				p2BeforeShare = prevj;
			}
		}
	}
	if (p1BeforeShare < 0 || p1AfterShare < 0 || p2BeforeShare < 0 || p2AfterShare < 0) {
		return nullptr;
	}

	// joint A: p1's edge before the run meets p2's edge after it; joint B the other way
	const zxVec3 &normal = p1->plane.Normal();
	const float dotA = JointTurn(model, normal, p1->edges[p1BeforeShare], p2->edges[p2AfterShare]);
	// The merged polygon must stay convex, since PointInsidePolygon tests a point against each
	// edge on its own.
	if (dotA < -MERGE_JOINT_EPSILON) {
		return nullptr;
	}
	const float dotB = JointTurn(model, normal, p2->edges[p2BeforeShare], p1->edges[p1AfterShare]);
	if (dotB < -MERGE_JOINT_EPSILON) {
		return nullptr;
	}

	// count the edges first: the queries hold no more than 63 per polygon
	int total = 0;
	// Both loops stop short of the last edge, hence the extra increment after each. Two quads
	// sharing one edge give 3 + 3 = 6, and with both joints in line, where one edge replaces two,
	// 4.
	for (int i = p1AfterShare; i != p1BeforeShare; i = (i + 1) % p1->numEdges) {
		total++;
	}
	total++;
	for (int j = p2AfterShare; j != p2BeforeShare; j = (j + 1) % p2->numEdges) {
		total++;
	}
	total++;
	if (dotA <= MERGE_JOINT_EPSILON) {
		total--;
	}
	if (dotB <= MERGE_JOINT_EPSILON) {
		total--;
	}
	if (total > CM_MAX_POLYGON_EDGES) {
		return nullptr;
	}

	// Zero means the joint keeps its two edges. GetEdge also yields 0 when both ends weld to one
	// vertex, so a degenerate joint is treated the same way.
	int newEdgeNum1 = 0, newEdgeNum2 = 0;
	if (dotA <= MERGE_JOINT_EPSILON) {
		const zxVec3 &v1 = model->vertices[EdgeStartVertex(model, p1->edges[p1BeforeShare])].p;
		const zxVec3 &v2 = model->vertices[EdgeEndVertex(model, p2->edges[p2AfterShare])].p;
		// The -1 has GetEdge find the vertices by position, so the hash tables filled while this
		// model was built must still exist. The number may be negative, an edge shared with a
		// neighbour, and its use is already counted.
		GetEdge(model, v1, v2, &newEdgeNum1, -1);
	}
	if (dotB <= MERGE_JOINT_EPSILON) {
		const zxVec3 &v1 = model->vertices[EdgeStartVertex(model, p2->edges[p2BeforeShare])].p;
		const zxVec3 &v2 = model->vertices[EdgeEndVertex(model, p1->edges[p1AfterShare])].p;
		GetEdge(model, v1, v2, &newEdgeNum2, -1);
	}

	int newEdges[2 * CM_MAX_POLYGON_EDGES + 4];
	int newNumEdges = 0;
	if (newEdgeNum2) {
		newEdges[newNumEdges++] = newEdgeNum2;
	}
	AppendEdgeRun(p1, p1AfterShare, p1BeforeShare, newEdgeNum2 != 0, newEdgeNum1 != 0, newEdges, newNumEdges);
	if (newEdgeNum1) {
		newEdges[newNumEdges++] = newEdgeNum1;
	}
	AppendEdgeRun(p2, p2AfterShare, p2BeforeShare, newEdgeNum1 != 0, newEdgeNum2 != 0, newEdges, newNumEdges);
	// nothing left of the union, or a degenerate joint left more edges than a polygon holds:
	// give back the joint edges' uses
	if (newNumEdges < 3 || newNumEdges > CM_MAX_POLYGON_EDGES) {
		if (newEdgeNum1) {
			model->edges[abs(newEdgeNum1)].numUsers--;
		}
		if (newEdgeNum2) {
			model->edges[abs(newEdgeNum2)].numUsers--;
		}
		return nullptr;
	}

	cm_polygon_t *newp = AllocPolygon(model, newNumEdges);
	newp->bounds = p1->bounds;
	newp->bounds.AddBounds(p2->bounds);
	newp->checkcount = 0;
	newp->contents = p1->contents;
	newp->material = p1->material;
	newp->plane = p1->plane;
	newp->numEdges = newNumEdges;
	memcpy(newp->edges, newEdges, newNumEdges * sizeof(int));
	// GetEdge has already counted the joint edges. For the rest the count goes up here and down
	// again when the caller releases p1 and p2, so the edges between those two end with no users
	// and OptimizeArrays drops them.
	for (int i = 0; i < newNumEdges; i++) {
		if (newp->edges[i] != newEdgeNum1 && newp->edges[i] != newEdgeNum2) {
			model->edges[abs(newp->edges[i])].numUsers++;
		}
	}
	return newp;
}

// In a node's list the first reference to p1 or p2 becomes newp and a later one is unlinked, so
// newp is not listed twice there. The unlinked reference stays in its block until the model is
// freed.
void zxCollisionModelManagerLocal::ReplacePolygons(cm_model_t *model, cm_node_t *node, cm_polygon_t *p1,
												   cm_polygon_t *p2, cm_polygon_t *newp) {
	while (1) {
		bool linked = false;
		cm_polygonRef_t **link = &node->polygons;
		while (*link) {
			cm_polygonRef_t *pref = *link;
			if (pref->p == p1 || pref->p == p2) {
				if (!linked) {
					pref->p = newp;
					linked = true;
				} else {
					*link = pref->next;
					model->numPolygonRefs--;
					continue;
				}
			}
			link = &pref->next;
		}
		if (node->planeType == -1) {
			break;
		}
		const int t = node->planeType;
		if (p1->bounds[0][t] > node->planeDist && p2->bounds[0][t] > node->planeDist) {
			node = node->children[0];
		} else if (p1->bounds[1][t] < node->planeDist && p2->bounds[1][t] < node->planeDist) {
			node = node->children[1];
		} else {
			ReplacePolygons(model, node->children[1], p1, p2, newp);
			node = node->children[0];
		}
	}
}

bool zxCollisionModelManagerLocal::MergePolygonWithTreePolygons(cm_model_t *model, cm_node_t *node,
																cm_polygon_t *polygon) {
	auto tryNode = [this, model, polygon](cm_node_t *at) {
		for (cm_polygonRef_t *pref = at->polygons; pref; pref = pref->next) {
			cm_polygon_t *p = pref->p;
			if (p == polygon) {
				continue;
			}
			cm_polygon_t *newp = TryMergePolygons(model, polygon, p);
			if (newp) {
				model->numMergedPolys++;
				// The replacement starts at the root because both polygons may be filed in other
				// nodes too. References go first, then edge uses, then the records; returning at
				// once matters because the list under pref has changed and polygon no longer
				// exists.
				ReplacePolygons(model, model->node, polygon, p, newp);
				for (int i = 0; i < polygon->numEdges; i++) {
					model->edges[abs(polygon->edges[i])].numUsers--;
				}
				for (int i = 0; i < p->numEdges; i++) {
					model->edges[abs(p->edges[i])].numUsers--;
				}
				FreePolygon(model, polygon);
				FreePolygon(model, p);
				return false;
			}
		}
		return true;
	};
	// the walk stops at the first merge
	return !CM_WalkAlongBounds(node, polygon->bounds, tryNode);
}

// checkCount must be new when this is called. After a merge the list is scanned again from its
// head, as p is gone and references may have been unlinked; the marks skip polygons already tried.
// A merged polygon starts with mark 0 and can grow on: four quads in a row may become one in three
// merges.
void zxCollisionModelManagerLocal::MergeTreePolygons(cm_model_t *model, cm_node_t *node) {
	while (1) {
		bool merged;
		do {
			merged = false;
			for (cm_polygonRef_t *pref = node->polygons; pref; pref = pref->next) {
				cm_polygon_t *p = pref->p;
				if (p->checkcount == checkCount) {
					continue;
				}
				p->checkcount = checkCount;
				if (MergePolygonWithTreePolygons(model, model->node, p)) {
					merged = true;
					break;
				}
			}
		} while (merged);
		if (node->planeType == -1) {
			break;
		}
		MergeTreePolygons(model, node->children[1]);
		node = node->children[0];
	}
}

// [SECTION] internal edges

bool zxCollisionModelManagerLocal::PointInsidePolygon(cm_model_t *model, cm_polygon_t *p, const zxVec3 &v) {
	for (int i = 0; i < p->numEdges; i++) {
		zxVec3 start, end;
		PolygonEdgeEnds(model, p->edges[i], start, end);
		const zxVec3 dir1 = end - start;
		const zxVec3 dir2 = v - start;
		// The cross product points out of the polygon and has the edge's length, so the tolerance
		// applies to distance times length: beside an edge 10 units long a point may lie 0.01
		// outside.
		if (dir1.Cross(p->plane.Normal()) * dir2 > INTERNAL_EPSILON) {
			return false;
		}
	}
	return true;
}

// Marks edges of p1 alone; p2's need a call with the roles swapped. An edge qualifies either as
// one shared by number or as one lying within p2's face, such as a small polygon's border along a
// larger one.
void zxCollisionModelManagerLocal::FindInternalEdgesOnPolygon(cm_model_t *model, cm_polygon_t *p1, cm_polygon_t *p2) {
	if (BoundsApart(p1->bounds, p2->bounds)) {
		return;
	}
	for (int i = 0; i < p1->numEdges; i++) {
		const int edgeNum = p1->edges[i];
		cm_edge_t *edge = model->edges + abs(edgeNum);
		if (edge->internal) {
			continue;
		}
		zxVec3 start, end;
		PolygonEdgeEnds(model, edgeNum, start, end);
		int k;
		for (k = 0; k < 3; k++) {
			const float lo = p2->bounds[0][k] - INTERNAL_EPSILON, hi = p2->bounds[1][k] + INTERNAL_EPSILON;
			if (start[k] > hi || end[k] > hi || start[k] < lo || end[k] < lo) {
				break;
			}
		}
		if (k < 3) {
			continue;
		}
		int j;
		for (j = 0; j < p2->numEdges; j++) {
			if (abs(edgeNum) == abs(p2->edges[j])) {
				break;
			}
		}
		const zxVec3 dir = end - start;
		const zxVec3 &n1 = p1->plane.Normal();
		const zxVec3 &n2 = p2->plane.Normal();
		if (j < p2->numEdges) {
			if (edge->numUsers > 2 || p2->edges[j] == edgeNum) {
				continue;
			}
			// the two polygons meet concave: no edge between them is internal
			if (n1.Cross(dir) * n2 < 0.0f) {
				return;
			}
		} else {
			if (fabsf(p2->plane.Distance(start)) > INTERNAL_EPSILON || fabsf(p2->plane.Distance(end)) > INTERNAL_EPSILON) {
				continue;
			}
			// n1 x dir points into p1. For a floor facing +z whose inside is toward +y, with an
			// edge of length 1, a side facing -y gives -1 and ends the whole comparison; a
			// coplanar polygon gives 0 and a wall facing +y gives 1, and both go on.
			if (n1.Cross(dir) * n2 < 0.0f) {
				return;
			}
			if (!PointInsidePolygon(model, p2, start) || !PointInsidePolygon(model, p2, end)) {
				continue;
			}
		}
		edge->internal = 1;
		model->numInternalEdges++;
	}
}

void zxCollisionModelManagerLocal::FindInternalPolygonEdges(cm_model_t *model, cm_node_t *node, cm_polygon_t *polygon) {
	if (polygon->material->GetCullType() == CT_TWO_SIDED || polygon->material->ShouldCreateBackSides()) {
		return;
	}
	auto findAt = [this, model, polygon](cm_node_t *at) {
		for (cm_polygonRef_t *pref = at->polygons; pref; pref = pref->next) {
			cm_polygon_t *p = pref->p;
			if (p != polygon && p->contents == polygon->contents) {
				FindInternalEdgesOnPolygon(model, polygon, p);
			}
		}
		return true;
	};
	CM_WalkAlongBounds(node, polygon->bounds, findAt);
}

void zxCollisionModelManagerLocal::FindInternalEdges(cm_model_t *model, cm_node_t *node) {
	auto find = [this, model](cm_polygon_t *p) { FindInternalPolygonEdges(model, model->node, p); };
	CM_ForEachOnce<cm_polygon_t>(node, checkCount, 1, find);
}

// [SECTION] edge normals

void zxCollisionModelManagerLocal::CalculateEdgeNormals(cm_model_t *model, cm_node_t *node) {
	auto normals = [model](cm_polygon_t *p) {
		for (int i = 0; i < p->numEdges; i++) {
			const int edgeNum = p->edges[i];
			cm_edge_t *edge = model->edges + abs(edgeNum);
			const zxVec3 dir = EdgeDirection(model, edgeNum);
			const zxVec3 &n = p->plane.Normal();
			// GetEdge leaves the normal zero, so zero means no polygon has come by yet. The first
			// one stores its own normal for the second to blend with; an edge with a single user
			// instead gets a normal in the polygon's plane, pointing outward.
			if (edge->normal[0] == 0.0f && edge->normal[1] == 0.0f && edge->normal[2] == 0.0f) {
				if (edge->numUsers == 1) {
					edge->normal = dir.Cross(n);
					edge->normal.Normalize();
				} else {
					edge->normal = n;
				}
			} else {
				// For normals at right angles dot is 0 and the sum is scaled by 1; for coplanar
				// ones dot is 1 and the factor is 0.5. Normals directly opposed would divide by
				// zero, but the branch for dots below -0.7 takes them.
				const float dot = edge->normal * n;
				if (dot < SHARP_EDGE_DOT) {
					// polygons folded back onto each other
					edge->normal = (edge->normal - n).Cross(dir);
					edge->normal.Normalize();
					edge->normal *= SHARP_EDGE_NORMAL_LENGTH;
					model->numSharpEdges++;
				} else {
					// dot product 1 with both polygon normals
					edge->normal = (edge->normal + n) * (0.5f / (0.5f + 0.5f * dot));
				}
			}
		}
	};
	// A polygon must be handled once here: a second visit would blend its own normal in again.
	CM_ForEachOnce<cm_polygon_t>(node, checkCount, 1, normals);
}

// [SECTION] compaction

void zxCollisionModelManagerLocal::RemapEdges(cm_node_t *node, int *edgeRemap) {
	auto remap = [edgeRemap](cm_polygon_t *p) {
		for (int i = 0; i < p->numEdges; i++) {
			p->edges[i] = p->edges[i] < 0 ? -edgeRemap[-p->edges[i]] : edgeRemap[p->edges[i]];
		}
	};
	CM_ForEachOnce<cm_polygon_t>(node, checkCount, 1, remap);
}

void zxCollisionModelManagerLocal::OptimizeArrays(cm_model_t *model) {
	if (!model->maxVertices || !model->maxEdges) {
		return;
	}
	int *remap = static_cast<int *>(Mem_ClearedAlloc(((model->maxVertices > model->maxEdges) ? model->maxVertices : model->maxEdges) * static_cast<int>(sizeof(int))));
	int *vertexRemap = remap;
	// only edges still in use keep their vertices (edge 0 keeps vertex 0): a vertex that only
	// merged-away edges reached would be left unused
	for (int i = 0; i < model->numEdges; i++) {
		if (i == 0 || model->edges[i].numUsers) {
			vertexRemap[model->edges[i].vertexNum[0]] = 1;
			vertexRemap[model->edges[i].vertexNum[1]] = 1;
		}
	}
	int newNumVertices = 0;
	// The flag becomes the new index: flags {1, 0, 1, 1} turn into {0, 0, 1, 2}. Copying within
	// the array works because the write position never passes the read position.
	for (int i = 0; i < model->numVertices; i++) {
		if (vertexRemap[i]) {
			vertexRemap[i] = newNumVertices;
			model->vertices[newNumVertices++] = model->vertices[i];
		}
	}
	model->numVertices = newNumVertices;
	for (int i = 1; i < model->numEdges; i++) {
		model->edges[i].vertexNum[0] = vertexRemap[model->edges[i].vertexNum[0]];
		model->edges[i].vertexNum[1] = vertexRemap[model->edges[i].vertexNum[1]];
	}

	int *edgeRemap = remap;
	memset(edgeRemap, 0, model->maxEdges * sizeof(int));
	int newNumEdges = 1;
	for (int i = 1; i < model->numEdges; i++) {
		if (model->edges[i].numUsers) {
			model->edges[newNumEdges] = model->edges[i];
			edgeRemap[i] = newNumEdges++;
		}
	}
	if (model->numEdges > 0) {
		model->numEdges = newNumEdges;
	}
	checkCount++;
	RemapEdges(model->node, edgeRemap);
	Mem_Free(remap);

	// shrink the arrays to size
	model->vertices = CM_ResizeArray(model->vertices, model->numVertices, model->numVertices);
	// From here on the hash tables hold outdated numbers, so GetVertex and GetEdge must not be
	// used on this model any more.
	model->maxVertices = model->numVertices;
	model->edges = CM_ResizeArray(model->edges, model->numEdges, model->numEdges);
	model->maxEdges = model->numEdges;
}

// [SECTION] the whole

void zxCollisionModelManagerLocal::SetUsedMemory(cm_model_t *model) {
	model->usedMemory = model->numVertices * static_cast<int>(sizeof(cm_vertex_t)) +
						model->numEdges * static_cast<int>(sizeof(cm_edge_t)) + model->polygonMemory + model->brushMemory +
						model->numNodes * static_cast<int>(sizeof(cm_node_t)) +
						model->numPolygonRefs * static_cast<int>(sizeof(cm_polygonRef_t)) +
						model->numBrushRefs * static_cast<int>(sizeof(cm_brushRef_t));
}

// The order matters: merging changes polygons and edge users, which the internal-edge and normal
// passes read; compaction renumbers what is left, and memory is summed from the final counts. A
// polygon pass needs a new checkCount, or marks left by the previous one would hide polygons.
void zxCollisionModelManagerLocal::FinishModel(cm_model_t *model) {
	checkCount++;
	MergeTreePolygons(model, model->node);
	checkCount++;
	FindInternalEdges(model, model->node);
	checkCount++;
	CalculateEdgeNormals(model, model->node);
	OptimizeArrays(model);
	CM_GetNodeBounds(&model->bounds, model->node);
	model->contents = CM_GetNodeContents(model->node);
	SetUsedMemory(model);
}
