// Contents and contacts: the contents at a point or inside a placed trace model, the
// position test that the moving queries run when nothing moves, and the collection of
// every contact a short push makes.

#include <cmath>
#include <cstring>

#include "cm/CollisionModel_local.h"
#include "framework/Common.h"

namespace {

// A float of -0.0 counts as negative here, which f < 0 would miss. The int version reads the
// direction out of a signed edge number.
inline int SignBit(float f) { return std::signbit(f) ? 1 : 0; }
inline int SignBit(int i) { return i < 0 ? 1 : 0; }

// Keeps the first answer stored for a bit and returns it from then on, whatever set says later.
// Polygons that share an edge thus agree on its side even where rounding would differ. bit has to
// lie between 0 and 31.
inline int CachedSide(uint32_t &side, uint32_t &sideSet, int bit, bool set) {
	const uint32_t mask = 1u << bit;
	if (!(sideSet & mask)) {
		side = (side & ~mask) | (static_cast<uint32_t>(set) << bit);
		sideSet |= mask;
	}
	return (side >> bit) & 1;
}

} // namespace

// [SECTION] containment tests

bool zxCollisionModelManagerLocal::TestTrmVertsInBrush(cm_traceWork_t *tw, cm_brush_t *b) {
	if (!CM_FirstMeeting(b, checkCount, tw)) {
		return false;
	}
	// A vertex is inside when it lies strictly behind all planes of the brush; one exactly on a
	// plane is outside.
	const int numVerts = tw->pointTrace ? 1 : tw->numVerts;
	for (int j = 0; j < numVerts; j++) {
		const zxVec3 &p = tw->vertices[j].p;
		// the plane the vertex lies least deep behind
		int bestPlane = 0;
		float bestd = -zxMath::INFINITY;
		int i;
		for (i = 0; i < b->numPlanes; i++) {
			const float d = b->planes[i].Distance(p);
			if (d >= 0.0f) {
				break;
			}
			// The negative distance closest to 0 marks the shortest way out. At x = 9 between
			// sides at 0 and 10 the distances are -9 and -1, so the side at 10 becomes the contact
			// plane.
			if (d > bestd) {
				bestd = d;
				bestPlane = i;
			}
		}
		if (i >= b->numPlanes) {
			tw->trace.fraction = 0.0f;
			contactInfo_t &c = tw->trace.c;
			c.type = CONTACT_TRMVERTEX;
			c.normal = b->planes[bestPlane].Normal();
			c.dist = b->planes[bestPlane].Dist();
			c.contents = b->contents;
			c.material = b->material;
			c.point = p;
			c.modelFeature = 0;
			c.trmFeature = j;
			return true;
		}
	}
	return false;
}

// Three tests cover the ways in which the two can overlap: a model vertex inside the trace model,
// a trace-model edge through the polygon, and a polygon edge through a trace-model face. The first
// hit is recorded with fraction 0 and ends the test.
bool zxCollisionModelManagerLocal::TestTrmInPolygon(cm_traceWork_t *tw, cm_polygon_t *p) {
	if (!CM_FirstMeeting(p, checkCount, tw)) {
		return false;
	}
	const cmPolygonSide_t side = CM_PolygonSide(tw, p);
	if (side != CM_POLYGON_TEST) {
		return side == CM_POLYGON_STOP;
	}
	cm_model_t *model = tw->model;

	// a model vertex inside the convex trace model
	if (tw->isConvex) {
		for (int i = 0; i < p->numEdges; i++) {
			cm_edge_t *edge = model->edges + abs(p->edges[i]);
			if (edge->checkcount == checkCount) {
				continue;
			}
			for (int k = 0; k < 2; k++) {
				cm_vertex_t *v = model->vertices + edge->vertexNum[k];
				if (v->checkcount == checkCount) {
					continue;
				}
				int bestPlane = 0;
				float bestd = -zxMath::INFINITY;
				int j;
				for (j = 0; j < tw->numPolys; j++) {
					const float d = tw->polys[j].plane.Distance(v->p);
					if (d >= 0.0f) {
						break;
					}
					if (d > bestd) {
						bestd = d;
						bestPlane = j;
					}
				}
				if (j >= tw->numPolys) {
					tw->trace.fraction = 0.0f;
					// The faces of the trace model point out of it. Negating both normal and
					// distance keeps the plane in place but turns it towards the trace model.
					CM_SetContact(tw, CONTACT_MODELVERTEX, -tw->polys[bestPlane].plane.Normal(),
								  -tw->polys[bestPlane].plane.Dist(), p, static_cast<int>(v - model->vertices), 0, v->p);
					return true;
				}
			}
		}
	}

	const int stamp = checkCount;
	CM_FillPolygonEdgeLines(tw, p, checkCount, [stamp](int, cm_vertex_t *v) { v->checkcount = stamp; });

	int sides[MAX_TRACEMODEL_VERTS];
	for (int i = 0; i < tw->numVerts; i++) {
		sides[i] = p->plane.Distance(tw->vertices[i].p) >= 0.0f ? 1 : -1;
	}

	// a trace-model edge through the polygon
	for (int i = 1; i <= tw->numEdges; i++) {
		const cm_trmEdge_t &trmEdge = tw->edges[i];
		const int v0 = trmEdge.vertexNum[0], v1 = trmEdge.vertexNum[1];
		if (sides[v0] == sides[v1]) {
			continue;
		}
		const int flip = sides[v0] < 0 ? 1 : 0;
		int j;
		for (j = 0; j < p->numEdges; j++) {
			const int edgeNum = p->edges[j];
			cm_edge_t *edge = model->edges + abs(edgeNum);
			// The sign of the Pluecker product tells on which side the two lines pass each other.
			// The cached bit belongs to the edge's stored direction, so the sign of edgeNum and
			// flip are applied outside the cache. Trace-model edges count from 1, so 32 of them
			// fit without a clash, number 32 taking bit 0.
			const int bit = CachedSide(edge->side, edge->sideSet, i & 31,
									   SignBit(trmEdge.pl.PermutedInnerProduct(tw->polygonEdgePlueckerCache[j])));
			if ((SignBit(edgeNum) ^ bit ^ flip) == 1) {
				break;
			}
		}
		if (j >= p->numEdges) {
			tw->trace.fraction = 0.0f;
			// The point reported is the end of the edge that lies behind the polygon.
			CM_SetContact(tw, CONTACT_EDGE, p->plane.Normal(), p->plane.Dist(), p, CM_PolygonIdentity(p), i,
						  tw->vertices[flip ? v0 : v1].p);
			return true;
		}
	}

	// a polygon edge through a trace-model polygon
	for (int i = 0; i < p->numEdges; i++) {
		const int edgeNum = p->edges[i];
		cm_edge_t *edge = model->edges + abs(edgeNum);
		if (edge->checkcount == checkCount) {
			continue;
		}
		// The trace model's faces do not depend on the polygon at hand, so an edge shared with a
		// neighbour needs this test once per query.
		edge->checkcount = checkCount;
		cm_vertex_t *va = model->vertices + edge->vertexNum[0];
		cm_vertex_t *vb = model->vertices + edge->vertexNum[1];
		for (int j = 0; j < tw->numPolys; j++) {
			const cm_trmPolygon_t &poly = tw->polys[j];
			const int ba = CachedSide(va->side, va->sideSet, j, poly.plane.Distance(va->p) < 0.0f);
			const int bb = CachedSide(vb->side, vb->sideSet, j, poly.plane.Distance(vb->p) < 0.0f);
			if (ba == bb) {
				continue;
			}
			const int flip = ba;
			int k;
			for (k = 0; k < poly.numEdges; k++) {
				const int t = poly.edges[k];
				const int bit = CachedSide(
					edge->side, edge->sideSet, abs(t) & 31,
					SignBit(tw->edges[abs(t)].pl.PermutedInnerProduct(tw->polygonEdgePlueckerCache[i])));
				if ((SignBit(t) ^ bit ^ flip) == 1) {
					break;
				}
			}
			if (k >= poly.numEdges) {
				tw->trace.fraction = 0.0f;
				CM_SetContact(tw, CONTACT_EDGE, -poly.plane.Normal(), -poly.plane.Dist(), p, edgeNum, j,
							  flip ? va->p : vb->p);
				return true;
			}
		}
	}
	return false;
}

// [SECTION] point contents

cm_node_t *zxCollisionModelManagerLocal::PointNode(const zxVec3 &p, cm_model_t *model) {
	cm_node_t *node = model->node;
	while (node && node->planeType != -1) {
		// A point on the split plane goes to the back child. PointContents repeats this comparison
		// and has to stay in step with it, or its walk would end in another leaf.
		node = p[node->planeType] > node->planeDist ? node->children[0] : node->children[1];
	}
	return node;
}

namespace {
// The contents of the first brush of the node's list that holds p, 0 when none does.
int BrushContentsAt(const cm_node_t *node, const zxVec3 &p) {
	for (const cm_brushRef_t *bref = node->brushes; bref; bref = bref->next) {
		const cm_brush_t *b = bref->b;
		if (!b->bounds.ContainsPoint(p)) {
			continue;
		}
		int i;
		for (i = 0; i < b->numPlanes; i++) {
			if (b->planes[i].Distance(p) >= 0.0f) {
				break;
			}
		}
		if (i >= b->numPlanes) {
			return b->contents;
		}
	}
	return 0;
}
} // namespace

int zxCollisionModelManagerLocal::PointContents(const zxVec3 p, cmHandle_t model) {
	cm_node_t *node = PointNode(p, models[model]);
	if (!node) {
		return 0;
	}
	// The leaf comes first, so its brush wins when a brush higher up holds the point too.
	if (const int contents = BrushContentsAt(node, p)) {
		return contents;
	}
	// a brush that every split below a node would cut is kept at that node, not in the
	// leaves: the nodes on the way down to the leaf hold the rest
	for (node = models[model]->node; node->planeType != -1;
		 node = p[node->planeType] > node->planeDist ? node->children[0] : node->children[1]) {
		if (const int contents = BrushContentsAt(node, p)) {
			return contents;
		}
	}
	return 0;
}

int zxCollisionModelManagerLocal::TransformedPointContents(const zxVec3 &p, cmHandle_t model, const zxVec3 &origin,
														   const zxMat3 &modelAxis) {
	zxVec3 local = p - origin;
	if (modelAxis != mat3_identity) {
		// The transpose of a rotation matrix is its inverse, so this takes the point into the
		// model's axes.
		local *= modelAxis.Transpose();
	}
	return PointContents(local, model);
}

// [SECTION] position tests

int zxCollisionModelManagerLocal::ContentsTrm(trace_t *results, const zxVec3 &start, const zxTraceModel *trm,
											  const zxMat3 &trmAxis, int contentMask, cmHandle_t model,
											  const zxVec3 &modelOrigin, const zxMat3 &modelAxis) {
	if (CM_IsPointTraceModel(trm)) {
		const int contents = TransformedPointContents(start, model, modelOrigin, modelAxis);
		results->c.contents = contents;
		results->fraction = contents == 0 ? 1.0f : 0.0f;
		results->endpos = start;
		results->endAxis = trmAxis;
		return contents;
	}

	cm_traceWork_t work;
	cm_traceWork_t *tw = &work;
	checkCount++;
	CM_ResetTraceWork(tw, models[model], contentMask);
	tw->positionTest = true;
	tw->start = start - modelOrigin;
	tw->end = tw->start;
	tw->dir = vec3_origin;
	const bool modelRotated = modelAxis != mat3_identity;
	const zxMat3 invModelAxis = modelRotated ? modelAxis.Transpose() : mat3_identity;
	PlaceTrm(tw, trm, trmAxis, modelRotated, invModelAxis);

	tw->size.Clear();
	for (int i = 0; i < tw->numVerts; i++) {
		tw->size.AddPoint(tw->vertices[i].p - tw->start);
	}
	for (int i = 1; i <= tw->numEdges; i++) {
		cm_trmEdge_t &edge = tw->edges[i];
		edge.start = tw->vertices[edge.vertexNum[0]].p;
		edge.end = tw->vertices[edge.vertexNum[1]].p;
		edge.pl.FromLine(edge.start, edge.end);
	}
	for (int i = 0; i < tw->numPolys; i++) {
		// The vertices have been placed anew, so the face planes need new distances. The start of
		// the first edge lies on the face whichever way the edge runs, and the loop above must
		// have set it.
		tw->polys[i].plane.FitThroughPoint(tw->edges[abs(tw->polys[i].edges[0])].start);
	}
	for (int i = 0; i < 3; i++) {
		// size is relative to start; adding start gives the box in model space, slightly widened
		// so that touching surfaces are reached.
		tw->bounds[0][i] = tw->start[i] + tw->size[0][i] - CM_BOX_EPSILON;
		tw->bounds[1][i] = tw->start[i] + tw->size[1][i] + CM_BOX_EPSILON;
	}
	CM_SetExtents(tw, CM_BOX_EPSILON);

	TraceThroughModel(tw);

	*results = tw->trace;
	// Nothing moves, so there is no partial fraction: 0 when contents were met, otherwise 1.
	// endpos takes the caller's start and not the model-space copy in tw.
	results->fraction = results->c.contents == 0 ? 1.0f : 0.0f;
	results->endpos = start;
	results->endAxis = trmAxis;
	return results->c.contents;
}

// [SECTION] the interface

int zxCollisionModelManagerLocal::Contents(const zxVec3 &start, const zxTraceModel *trm, const zxMat3 &trmAxis,
										   int contentMask, cmHandle_t model, const zxVec3 &modelOrigin,
										   const zxMat3 &modelAxis) {
	if (!ValidQueryHandle(model, "Contents")) {
		return 0;
	}
	trace_t results;
	// For a point, ContentsTrm fills just some of the fields, so the others are cleared
	// beforehand.
	memset(&results, 0, sizeof(results));
	return ContentsTrm(&results, start, trm, trmAxis, contentMask, model, modelOrigin, modelAxis);
}

// Runs a translation in contact mode. The list, its limit and the counter are members, so they
// have to be set before the call, and one collection cannot run inside another.
int zxCollisionModelManagerLocal::Contacts(contactInfo_t *contactList, const int maxContactCount, const zxVec3 &start,
										   const zxVec6 &dir, const float depth, const zxTraceModel *trm,
										   const zxMat3 &trmAxis, int contentMask, cmHandle_t model,
										   const zxVec3 &origin, const zxMat3 &modelAxis) {
	contacts = contactList;
	maxContacts = contactList ? maxContactCount : 0;
	getContacts = true;
	numContacts = 0;
	// The first three components of dir give the push: depth 0.25 along (0, 0, -1) ends 0.25 below
	// start.
	const zxVec3 end = start + depth * dir.SubVec3(0);
	trace_t results;
	Translation(&results, start, end, trm, trmAxis, contentMask, model, origin, modelAxis);
	getContacts = false;
	maxContacts = 0;
	return numContacts;
}
