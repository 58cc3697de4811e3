// Trace work and translation: preparing a trace model for a sweep, the heart planes that
// reject far polygons, the walk of a model's axial tree along the movement, and the exact
// tests of a moving trace model (or point) against one polygon.
//
// Index:
//   [SECTION] handles and contacts
//   [SECTION] trace work
//   [SECTION] the tree walk
//   [SECTION] translation primitives
//   [SECTION] translation

#include <cmath>
#include <cstring>
#include <type_traits>

#include "cm/CollisionModel_local.h"
#include "cm/SessionLink.h"
#include "framework/Common.h"

// Sweeps a trace model or a point along a straight line through a collision model and reports the
// nearest hit, or a list of contacts. Translation moves the query into model space, marks the
// features that can hit and sets the reject distances; the tree walk then follows the movement,
// and each polygon it meets goes through cheap rejects before the exact tests. All of this shares
// one static work record, so a second translation must not start while one is running. A hit
// lowers the fraction in that record, which prunes the rest of the walk. The answer is turned back
// into world space at the end.
static_assert(std::is_trivially_copyable<trace_t>::value, "results are cleared bytewise");

namespace {

// The translation's work record, reused by every call.
cm_traceWork_t translationWork;

// Reads the sign bit itself, so -0.0 counts as 1, unlike a test for less than zero.
inline int SignBit(float f) { return std::signbit(f) ? 1 : 0; }
// For signed edge numbers: a negative number means the polygon runs along the edge from its second
// vertex to its first. Edge 0 could not carry a sign, which is why edges count from 1.
inline int SignBit(int i) { return i < 0 ? 1 : 0; }

// Fills bit n of a sidedness cache once per query.
inline int CachedSide(uint32_t &side, uint32_t &sideSet, int bit, float product) {
	// The bit must lie in 0 to 31. The product is already computed by the caller, so what the
	// cache gives is agreement: two polygons that share an edge get the same side even when
	// rounding would make their products differ, and no path slips between them.
	const uint32_t mask = 1u << bit;
	if (!(sideSet & mask)) {
		side = (side & ~mask) | (static_cast<uint32_t>(SignBit(product)) << bit);
		sideSet |= mask;
	}
	return (side >> bit) & 1;
}

} // namespace

// [SECTION] handles and contacts

bool zxCollisionModelManagerLocal::ValidQueryHandle(cmHandle_t model, const char *operation) const {
	// A handle equal to MAX_SUBMODELS passes, because that slot holds the trace model placed there
	// by SetupTrmModel.
	if (model < 0 || model > MAX_SUBMODELS || model > maxModels) {
		common->Printf("zxCollisionModelManagerLocal::%s: invalid model handle\n", operation);
		return false;
	}
	// before the first map and after freeing it there is no table at all
	if (!models || !models[model]) {
		common->Printf("zxCollisionModelManagerLocal::%s: invalid model\n", operation);
		return false;
	}
	return true;
}

// Expects the contact to be complete in tw->trace.c. With the list full the fraction is left at
// the last hit, so from then on the walk is pruned as in a plain trace.
void zxCollisionModelManagerLocal::AddContact(cm_traceWork_t *tw) {
	if (tw->getContacts && tw->numContacts < tw->maxContacts) {
		tw->contacts[tw->numContacts++] = tw->trace.c;
		// look on for every contact, not only the nearest
		tw->trace.fraction = 1.0f;
	}
}

// [SECTION] trace work

void CM_ResetTraceWork(cm_traceWork_t *tw, cm_model_t *model, int contentMask) {
	// The work record outlives a call, so whatever steers a trace is put back here. Vertices,
	// edges, polygons, size and bounds are not touched; the setup that follows has to fill them.
	tw->trace.fraction = 1.0f;
	tw->trace.c.contents = 0;
	tw->trace.c.type = CONTACT_NONE;
	tw->trace.c.material = nullptr;
	tw->trace.c.entityNum = 0;
	tw->trace.c.id = 0;
	tw->contents = contentMask;
	tw->model = model;
	tw->rotation = false;
	tw->pointTrace = false;
	tw->positionTest = false;
	tw->isConvex = true;
	tw->axisIntersectsTrm = false;
	tw->getContacts = false;
	tw->quickExit = false;
	tw->contacts = nullptr;
	tw->maxContacts = 0;
	tw->numContacts = 0;
}

// The tree walk treats the model as a box centred on tw->start, so each axis takes the larger
// reach of the two sides. A size from -16 to 24 gives 24 plus the pad. Needs tw->size to be final.
void CM_SetExtents(cm_traceWork_t *tw, float pad) {
	for (int i = 0; i < 3; i++) {
		const float lo = fabsf(tw->size[0][i]), hi = fabsf(tw->size[1][i]);
		tw->extents[i] = (lo > hi ? lo : hi) + pad;
	}
}

void CM_SetContact(cm_traceWork_t *tw, contactType_t type, const zxVec3 &normal, float dist, const cm_polygon_t *poly,
				   int modelFeature, int trmFeature, const zxVec3 &point) {
	// The entity number and id are not written here and keep the zeros of the reset.
	contactInfo_t &c = tw->trace.c;
	c.type = type;
	c.normal = normal;
	c.dist = dist;
	c.contents = poly->contents;
	c.material = poly->material;
	c.modelFeature = modelFeature;
	c.trmFeature = trmFeature;
	c.point = point;
}

cmPolygonSide_t CM_PolygonSide(cm_traceWork_t *tw, const cm_polygon_t *p) {
	// Compares the box around the whole sweep with the polygon's plane, so tw->bounds must be
	// current.
	const int side = tw->bounds.PlaneSide(p->plane, CM_PLANE_SIDE_EPSILON);
	if (side == PLANESIDE_FRONT) {
		// A convex model lies wholly behind each of its planes. When the sweep stays in front of
		// one of them it cannot touch the model at all, and quickExit ends the tree walk.
		if (tw->model->isConvex) {
			tw->quickExit = true;
			return CM_POLYGON_STOP;
		}
		return CM_POLYGON_SKIP;
	}
	if (side != PLANESIDE_CROSS) {
		return CM_POLYGON_SKIP;
	}
	// the per-polygon caches hold this many edges; a longer polygon cannot be tested
	return p->numEdges > CM_MAX_POLYGON_EDGES ? CM_POLYGON_SKIP : CM_POLYGON_TEST;
}

// Moves the trace model into the space of the collision model: own rotation first, then the start
// position, then the inverse model rotation. Expects tw->start and tw->end relative to the model
// origin. It does not turn tw->dir, which the caller has to do.
void zxCollisionModelManagerLocal::PlaceTrm(cm_traceWork_t *tw, const zxTraceModel *trm, const zxMat3 &trmAxis,
											bool modelRotated, const zxMat3 &invModelAxis) {
	SetupTrm(tw, trm);
	const bool trmRotated = trmAxis != mat3_identity;
	for (int i = 0; i < tw->numVerts; i++) {
		zxVec3 &p = tw->vertices[i].p;
		if (trmRotated) {
			p *= trmAxis;
		}
		p += tw->start;
		if (modelRotated) {
			p *= invModelAxis;
		}
	}
	const zxVec3 offset = trmRotated ? trm->offset * trmAxis : trm->offset;
	// Added only after the vertices are placed, since they are relative to the start without the
	// offset. From here on tw->start is the model's centre point, and sizes are measured from it.
	tw->start += offset;
	tw->end += offset;
	if (modelRotated) {
		tw->start *= invModelAxis;
		tw->end *= invModelAxis;
	}
	if (trmRotated || modelRotated) {
		// One combined rotation in the same order as for the vertices. Only the normals matter at
		// this stage; the distances are fitted later, once the edges have their points.
		const zxMat3 planeAxis =
			trmRotated && modelRotated ? trmAxis * invModelAxis : (trmRotated ? trmAxis : invModelAxis);
		for (int i = 0; i < tw->numPolys; i++) {
			tw->polys[i].plane *= planeAxis;
		}
	}
}

// Copies the topology and clears the used flags, which the caller sets again for the features that
// can hit. Plane distances are not copied.
void zxCollisionModelManagerLocal::SetupTrm(cm_traceWork_t *tw, const zxTraceModel *trm) {
	tw->numVerts = trm->numVerts;
	for (int i = 0; i < trm->numVerts; i++) {
		tw->vertices[i].p = trm->verts[i];
		tw->vertices[i].used = false;
	}
	tw->numEdges = trm->numEdges;
	// Edge numbers start at 1 here as in the trace model, so the signed numbers in the polygons
	// can be copied unchanged.
	for (int i = 1; i <= trm->numEdges; i++) {
		tw->edges[i].vertexNum[0] = trm->edges[i].v[0];
		tw->edges[i].vertexNum[1] = trm->edges[i].v[1];
		tw->edges[i].used = false;
	}
	tw->numPolys = trm->numPolys;
	for (int i = 0; i < trm->numPolys; i++) {
		tw->polys[i].numEdges = trm->polys[i].numEdges;
		for (int j = 0; j < trm->polys[i].numEdges; j++) {
			tw->polys[i].edges[j] = trm->polys[i].edges[j];
		}
		tw->polys[i].plane.SetNormal(trm->polys[i].normal);
		tw->polys[i].used = false;
	}
	// Overrides the value from the reset, and so decides in Translation whether side-on polygons
	// take part.
	tw->isConvex = trm->isConvex;
}

// Builds two perpendicular planes that both contain the line of movement. A polygon farther from
// either plane than the moving model reaches cannot be hit. Needs the final tw->start and tw->dir
// in model space, and a movement that is not zero.
void zxCollisionModelManagerLocal::SetupTranslationHeartPlanes(cm_traceWork_t *tw) {
	zxVec3 dir = tw->dir;
	dir.Normalize();
	zxVec3 left, down;
	dir.NormalVectors(left, down);
	tw->heartPlane1.SetNormal(left);
	tw->heartPlane1.FitThroughPoint(tw->start);
	tw->heartPlane2.SetNormal(down);
	tw->heartPlane2.FitThroughPoint(tw->start);
}

// [SECTION] the tree walk

void zxCollisionModelManagerLocal::TraceTrmThroughNode(cm_traceWork_t *tw, cm_node_t *node) {
	if (tw->positionTest) {
		// In a position test a fraction of 0 means solid has been found, so nothing more can be
		// learned.
		if (tw->trace.fraction == 0.0f) {
			return;
		}
		for (cm_brushRef_t *bref = node->brushes; bref; bref = bref->next) {
			if (TestTrmVertsInBrush(tw, bref->b)) {
				return;
			}
		}
		// A point has no edges or faces to cut a polygon with, so the brushes alone decide.
		if (tw->pointTrace) {
			return;
		}
		for (cm_polygonRef_t *pref = node->polygons; pref; pref = pref->next) {
			if (TestTrmInPolygon(tw, pref->p)) {
				return;
			}
		}
		return;
	}
	for (cm_polygonRef_t *pref = node->polygons; pref; pref = pref->next) {
		// A true result means that the fraction reached 0 or that a convex model is out of reach;
		// either way the remaining polygons cannot matter.
		if (tw->rotation ? RotateTrmThroughPolygon(tw, pref->p) : TranslateTrmThroughPolygon(tw, pref->p)) {
			return;
		}
	}
}

// Walks the tree in the order of the movement. p1 to p2 is the part of the path inside this node,
// and p1f to p2f are its fractions of the whole path. The near child is entered by recursion and
// the far one by the loop, which keeps the stack shallow.
void zxCollisionModelManagerLocal::TraceThroughAxialBSPTree_r(cm_traceWork_t *tw, cm_node_t *node, float p1f,
															  float p2f, const zxVec3 &p1In, const zxVec3 &p2) {
	zxVec3 p1 = p1In;
	while (1) {
		// Once a hit lies at or before the start of this part, nothing in it can be nearer. This
		// pruning relies on visiting the near side first.
		if (!node || tw->quickExit || tw->trace.fraction <= p1f) {
			return;
		}
		// Inner nodes can hold polygons too, so they are tested before the check for a leaf.
		if (node->polygons || (tw->positionTest && node->brushes)) {
			TraceTrmThroughNode(tw, node);
		}
		if (tw->positionTest && tw->trace.fraction == 0.0f) {
			return;
		}
		if (node->planeType == -1) {
			return;
		}
		const int axis = node->planeType;
		const float t1 = p1[axis] - node->planeDist;
		const float t2 = p2[axis] - node->planeDist;
		const float offset = tw->extents[axis];
		// Both ends clear the plane by the model's reach, so one child is enough. Child 0 is the
		// side above planeDist, child 1 the side below.
		if (t1 >= offset && t2 >= offset) {
			node = node->children[0];
			continue;
		}
		if (t1 < -offset && t2 < -offset) {
			node = node->children[1];
			continue;
		}
		int side;
		float frac1, frac2;
		// frac1 is where the near child ends and frac2 where the far child begins; they overlap by
		// the reach of the model. With t1 = 30, t2 = -10 and an offset of 6 the near child gets 0
		// to 36/40 = 0.9 and the far child 24/40 = 0.6 to 1.
		if (t1 < t2) {
			const float inverse = 1.0f / (t1 - t2);
			side = 1;
			frac1 = (t1 - offset) * inverse;
			frac2 = (t1 + offset) * inverse;
		} else if (t1 > t2) {
			const float inverse = 1.0f / (t1 - t2);
			side = 0;
			frac1 = (t1 + offset) * inverse;
			frac2 = (t1 - offset) * inverse;
		} else {
			// The path runs parallel to the plane within reach of it, so there is no crossing to
			// divide by. Both children get the whole part.
			side = 0;
			frac1 = 1.0f;
			frac2 = 0.0f;
		}
		// The reach can push a crossing outside the part, for example when it starts already
		// touching the plane, so both fractions are clamped.
		frac1 = frac1 < 0.0f ? 0.0f : (frac1 > 1.0f ? 1.0f : frac1);
		float midf = p1f + (p2f - p1f) * frac1;
		zxVec3 mid = p1 + frac1 * (p2 - p1);
		TraceThroughAxialBSPTree_r(tw, node->children[side], p1f, midf, p1, mid);

		frac2 = frac2 < 0.0f ? 0.0f : (frac2 > 1.0f ? 1.0f : frac2);
		midf = p1f + (p2f - p1f) * frac2;
		mid = p1 + frac2 * (p2 - p1);
		node = node->children[side ^ 1];
		// Only the start moves up; the far part still ends at p2 and p2f.
		p1f = midf;
		p1 = mid;
	}
}

void zxCollisionModelManagerLocal::TraceThroughModel(cm_traceWork_t *tw) {
	// A model without a tree hits nothing, and the fraction stays at 1.
	if (!tw->model->node) {
		return;
	}
	TraceThroughAxialBSPTree_r(tw, tw->model->node, 0.0f, 1.0f, tw->start, tw->end);
}

// [SECTION] translation primitives

// The fraction of start -> end at which it comes within the clip epsilon of the plane's
// front, or 1; negative when the start already lies within the epsilon.
static float CM_TranslationPlaneFraction(const zxPlane &plane, const zxVec3 &start, const zxVec3 &end) {
	const float d2 = plane.Distance(end);
	// An end at least the epsilon in front of the plane means that it was not reached.
	if (!std::signbit(d2 - CM_CLIP_EPSILON)) {
		return 1.0f;
	}
	const float d1 = plane.Distance(start);
	// A start behind the plane is no hit, so a model already past a surface can move out of it.
	if (std::signbit(d1)) {
		return 1.0f;
	}
	// (written so that a distance with no value, from geometry without one, moves nothing)
	if (!(d1 - d2 > 0.0f)) {
		return 1.0f;
	}
	// Stops the point the epsilon short of the plane. If the epsilon were 0.5, distances of 8 and
	// -8 would give 7.5 / 16 = 0.469. A start nearer than the epsilon gives a negative value,
	// which callers clamp to 0.
	return (d1 - CM_CLIP_EPSILON) / (d1 - d2);
}

void zxCollisionModelManagerLocal::TranslateTrmVertexThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *poly,
																	cm_trmVertex_t *v, int bitNum) {
	float f = CM_TranslationPlaneFraction(poly->plane, v->p, v->endp);
	// Cheap rejection before the edge tests: only a hit nearer than the best so far counts. The
	// negated form also rejects a fraction that is not a number.
	if (!(f < tw->trace.fraction)) {
		return;
	}
	cm_model_t *model = tw->model;
	for (int i = 0; i < poly->numEdges; i++) {
		const int edgeNum = poly->edges[i];
		cm_edge_t *edge = model->edges + abs(edgeNum);
		const int side = CachedSide(edge->side, edge->sideSet, bitNum,
									tw->polygonEdgePlueckerCache[i].PermutedInnerProduct(v->pl));
		// The path goes through the polygon only if it passes each edge on the inner side: side 0
		// for an edge used forwards, side 1 for one used backwards. A single mismatch is a miss.
		if (side != SignBit(edgeNum)) {
			return;
		}
	}
	f = f < 0.0f ? 0.0f : f;
	tw->trace.fraction = f;
	CM_SetContact(tw, CONTACT_TRMVERTEX, poly->plane.Normal(), poly->plane.Dist(), poly, CM_PolygonIdentity(poly), bitNum,
				  v->p + f * (v->endp - v->p));
	AddContact(tw);
	if (tw->getContacts) {
		// one contact per vertex, even when the list is full
		v->used = false;
	}
}

void zxCollisionModelManagerLocal::TranslatePointThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *poly,
																cm_trmVertex_t *v) {
	float f = CM_TranslationPlaneFraction(poly->plane, v->p, v->endp);
	if (!(f < tw->trace.fraction)) {
		return;
	}
	cm_model_t *model = tw->model;
	for (int i = 0; i < poly->numEdges; i++) {
		const int edgeNum = poly->edges[i];
		cm_edge_t *edge = model->edges + abs(edgeNum);
		// the point keeps one whole side value per edge, valid while stamped
		if (edge->checkcount != checkCount) {
			// Here side is a plain 0 or 1, not a set of bits as in the trace-model tests. The
			// stamp tells whether the value belongs to this trace, which works because each
			// translation raises checkCount.
			edge->checkcount = checkCount;
			const zxPluecker line =
				zxPluecker::Line(model->vertices[edge->vertexNum[0]].p, model->vertices[edge->vertexNum[1]].p);
			edge->side = SignBit(v->pl.PermutedInnerProduct(line));
		}
		if (static_cast<int>(edge->side) != SignBit(edgeNum)) {
			return;
		}
	}
	f = f < 0.0f ? 0.0f : f;
	tw->trace.fraction = f;
	CM_SetContact(tw, CONTACT_TRMVERTEX, poly->plane.Normal(), poly->plane.Dist(), poly, CM_PolygonIdentity(poly), 0,
				  v->p + f * (v->endp - v->p));
	AddContact(tw);
}

void zxCollisionModelManagerLocal::TranslateVertexThroughTrmPolygon(cm_traceWork_t *tw, cm_trmPolygon_t *trmpoly,
																	cm_polygon_t *poly, cm_vertex_t *v,
																	const zxVec3 &endp, const zxPluecker &pl) {
	// The reverse of the vertex test: the trace model stands still and the model vertex moves from
	// v->p to endp, against the movement. The plane must already be fitted through the placed
	// trace model.
	float f = CM_TranslationPlaneFraction(trmpoly->plane, v->p, endp);
	if (!(f < tw->trace.fraction)) {
		return;
	}
	for (int i = 0; i < trmpoly->numEdges; i++) {
		const int edgeNum = trmpoly->edges[i];
		cm_trmEdge_t *edge = tw->edges + abs(edgeNum);
		// Edges count from 1, so the mask maps edge 32 to bit 0, a bit that edges 1 to 31 do not
		// use. The cache sits on the model vertex, one bit for each trace-model edge.
		const int side = CachedSide(v->side, v->sideSet, edge->bitNum & 31, pl.PermutedInnerProduct(edge->pl));
		if (SignBit(edgeNum) != side) {
			return;
		}
	}
	f = f < 0.0f ? 0.0f : f;
	tw->trace.fraction = f;
	// the plane and point of the trace model at its start
	CM_SetContact(tw, CONTACT_MODELVERTEX, -trmpoly->plane.Normal(), trmpoly->plane.d, poly,
				  static_cast<int>(v - tw->model->vertices), static_cast<int>(trmpoly - tw->polys),
				  v->p + f * (endp - v->p));
	AddContact(tw);
}

void zxCollisionModelManagerLocal::TranslateTrmEdgeThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *poly,
																  cm_trmEdge_t *trmEdge) {
	cm_model_t *model = tw->model;
	const int trmBit = trmEdge->bitNum & 31;
	for (int i = 0; i < poly->numEdges; i++) {
		const int edgeNum = poly->edges[i];
		cm_edge_t *edge = model->edges + abs(edgeNum);
		// An edge stamped in this trace is passed over, so a neighbouring polygon does not repeat
		// its test.
		if (edge->checkcount == checkCount || edge->internal) {
			continue;
		}
		const zxPluecker &line = tw->polygonEdgePlueckerCache[i];
		// both trace-model vertices must pass the model edge on different sides
		const int s0 = CachedSide(edge->side, edge->sideSet, trmEdge->vertexNum[0],
								  line.PermutedInnerProduct(tw->vertices[trmEdge->vertexNum[0]].pl));
		const int s1 = CachedSide(edge->side, edge->sideSet, trmEdge->vertexNum[1],
								  line.PermutedInnerProduct(tw->vertices[trmEdge->vertexNum[1]].pl));
		if (s0 == s1) {
			continue;
		}
		// and both model vertices the trace-model edge
		cm_vertex_t *va = model->vertices + edge->vertexNum[SignBit(edgeNum)];
		cm_vertex_t *vb = model->vertices + edge->vertexNum[SignBit(edgeNum) ^ 1];
		const int sa = CachedSide(va->side, va->sideSet, trmBit,
								  tw->polygonVertexPlueckerCache[i].PermutedInnerProduct(trmEdge->pl));
		const int sb = CachedSide(vb->side, vb->sideSet, trmBit,
								  tw->polygonVertexPlueckerCache[i + 1].PermutedInnerProduct(trmEdge->pl));
		if (sa == sb) {
			continue;
		}
		// where the moving edge line crosses the model edge line
		float d = line[4] * trmEdge->cross[0] + line[5] * trmEdge->cross[1] + line[2] * trmEdge->cross[2];
		// The product of the two lines changes linearly along the movement, from t by d, so it is
		// zero at -t / d. With d = 0 it does not change and there is no crossing to find.
		if (d == 0.0f) {
			continue;
		}
		float t = trmEdge->pl.PermutedInnerProduct(line);
		const float f1 = t == 0.0f ? 0.0f : -t / d;
		if (f1 < 0.0f) {
			continue;
		}
		// and the model edge moved out by the clip epsilon
		const zxVec3 &start = model->vertices[edge->vertexNum[0]].p;
		const zxVec3 &end = model->vertices[edge->vertexNum[1]].p;
		const zxPluecker epsLine =
			zxPluecker::Line(start + CM_CLIP_EPSILON * edge->normal, end + CM_CLIP_EPSILON * edge->normal);
		d = epsLine[4] * trmEdge->cross[0] + epsLine[5] * trmEdge->cross[1] + epsLine[2] * trmEdge->cross[2];
		if (d == 0.0f) {
			continue;
		}
		t = trmEdge->pl.PermutedInnerProduct(epsLine);
		float f2 = 0.0f;
		if (t != 0.0f) {
			f2 = -t / d;
			// The shifted line has to be met within the move and no later than the edge itself.
			// Meeting it later means that the trace model comes from the other side.
			if (f2 > 1.0f || f2 > f1) {
				continue;
			}
			// The edges start closer than the epsilon, so the move is blocked at once.
			if (f2 < 0.0f) {
				f2 = 0.0f;
			}
		}
		if (!(f2 < tw->trace.fraction)) {
			continue;
		}
		tw->trace.fraction = f2;
		// the plane through the model edge facing the trace-model edge
		zxVec3 normal = (end - start).Cross(trmEdge->end - trmEdge->start);
		normal.Normalize();
		float dist = normal * start;
		// The cross product can point either way; it is turned towards the start of the
		// trace-model edge so that the normal faces the moving model.
		if (normal * trmEdge->start - dist < 0.0f) {
			normal = -normal;
			dist = -dist;
		}
		// the point on the model edge that the plane swept by the trace-model edge cuts
		const zxVec3 n(trmEdge->cross[2], -trmEdge->cross[1], trmEdge->cross[0]);
		const float k = n * trmEdge->start;
		const float d1 = n * start - k;
		const float d2 = n * end - k;
		const float s = d1 == d2 ? 0.0f : d1 / (d1 - d2);
		CM_SetContact(tw, CONTACT_EDGE, normal, dist, poly, edgeNum, static_cast<int>(trmEdge - tw->edges),
					  start + s * (end - start));
		AddContact(tw);
	}
}

bool zxCollisionModelManagerLocal::TranslateTrmThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *p) {
	if (!CM_FirstMeeting(p, checkCount, tw)) {
		return false;
	}
	// Moving away from the front of the polygon cannot hit it. A movement exactly along the plane
	// still goes on to the tests.
	if (tw->dir * p->plane.Normal() > 0.0f) {
		return false;
	}
	// The limits already contain the farthest used vertex plus an epsilon, so this drops polygons
	// beside the path before any edge line is built.
	if (fabsf(p->bounds.PlaneDistance(tw->heartPlane1)) > tw->maxDistFromHeartPlane1) {
		return false;
	}
	if (fabsf(p->bounds.PlaneDistance(tw->heartPlane2)) > tw->maxDistFromHeartPlane2) {
		return false;
	}
	const float fraction = tw->trace.fraction;
	if (tw->pointTrace) {
		// the point test reads the polygon's edges too
		if (p->numEdges > CM_MAX_POLYGON_EDGES) {
			return false;
		}
		TranslatePointThroughPolygon(tw, p, &tw->vertices[0]);
	} else {
		const cmPolygonSide_t side = CM_PolygonSide(tw, p);
		if (side != CM_POLYGON_TEST) {
			return side == CM_POLYGON_STOP;
		}
		// The vertex lines run against the movement, because in those tests the model vertices
		// travel towards the trace model.
		CM_FillPolygonEdgeLines(tw, p, checkCount, [tw](int i, cm_vertex_t *v) {
			tw->polygonVertexPlueckerCache[i].FromRay(v->p, -tw->dir);
		});
		// Repeats the first line at the end, so that the last edge can read entry i + 1 without
		// wrapping.
		tw->polygonVertexPlueckerCache[p->numEdges] = tw->polygonVertexPlueckerCache[0];
		CM_TestPolygonFeatures(
			tw, p, checkCount,
			[this, tw, p](cm_trmVertex_t *v, int i) { TranslateTrmVertexThroughPolygon(tw, p, v, i); },
			[this, tw, p](cm_trmEdge_t *edge) { TranslateTrmEdgeThroughPolygon(tw, p, edge); },
			[this, tw, p](cm_vertex_t *v, int i, int k) {
				const zxVec3 endp = v->p - tw->dir;
				for (int j = 0; j < tw->numPolys; j++) {
					if (tw->polys[j].used) {
						TranslateVertexThroughTrmPolygon(tw, &tw->polys[j], p, v, endp,
														 tw->polygonVertexPlueckerCache[i + k]);
					}
				}
			});
	}

	// After a nearer hit the sweep box is cut down to the shorter path, and CM_PolygonSide rejects
	// more of what follows. With a start of 0, a move of 100, a fraction of 0.25 and a size of 16
	// each way, the box runs from -16 to 41 plus the epsilon. Contact collection needs the full
	// path and keeps its box.
	if (tw->trace.fraction < fraction && !tw->getContacts) {
		const zxVec3 endp = tw->start + tw->trace.fraction * tw->dir;
		for (int i = 0; i < 3; i++) {
			if (tw->start[i] < endp[i]) {
				tw->bounds[0][i] = tw->start[i] + tw->size[0][i] - CM_BOX_EPSILON;
				tw->bounds[1][i] = endp[i] + tw->size[1][i] + CM_BOX_EPSILON;
			} else {
				tw->bounds[0][i] = endp[i] + tw->size[0][i] - CM_BOX_EPSILON;
				tw->bounds[1][i] = tw->start[i] + tw->size[1][i] + CM_BOX_EPSILON;
			}
		}
	}
	return tw->trace.fraction == 0.0f;
}

// [SECTION] translation

bool CM_IsPointTraceModel(const zxTraceModel *trm) {
	if (!trm) {
		return true;
	}
	// Bounds that were cleared and never filled are inside out and count as a point as well.
	return trm->bounds[1][0] - trm->bounds[0][0] <= 0.0f && trm->bounds[1][1] - trm->bounds[0][1] <= 0.0f &&
		   trm->bounds[1][2] - trm->bounds[0][2] <= 0.0f;
}

void CM_ContactToWorld(contactInfo_t &c, bool modelRotated, const zxVec3 &modelOrigin, const zxMat3 &modelAxis) {
	if (modelRotated) {
		c.normal *= modelAxis;
		c.point *= modelAxis;
	}
	c.point += modelOrigin;
	// Uses the normal after its rotation, so it must come last. A floor at height 8 in a model
	// whose origin is at 100 ends up at 108.
	c.dist += modelOrigin * c.normal;
}

void zxCollisionModelManagerLocal::Translation(trace_t *results, const zxVec3 &start, const zxVec3 &end,
											   const zxTraceModel *trm, const zxMat3 &trmAxis, int contentMask,
											   cmHandle_t model, const zxVec3 &modelOrigin,
											   const zxMat3 &modelAxis) {
	memset(results, 0, sizeof(*results));
	if (!ValidQueryHandle(model, "Translation")) {
		return;
	}
	// Without a direction there are no heart planes and no rays, so a standing query becomes a
	// position test.
	if (start == end) {
		ContentsTrm(results, start, trm, trmAxis, contentMask, model, modelOrigin, modelAxis);
		return;
	}

	cm_traceWork_t *tw = &translationWork;
	// Makes the stamps of earlier traces stale, so polygons and edges count as not yet met.
	checkCount++;
	CM_ResetTraceWork(tw, models[model], contentMask);
	tw->getContacts = getContacts;
	tw->contacts = contacts;
	tw->maxContacts = maxContacts;
	tw->start = start - modelOrigin;
	tw->end = end - modelOrigin;
	// The model origin cancels out of the difference, so the world positions serve here.
	tw->dir = end - start;

	const bool modelRotated = modelAxis != mat3_identity;
	// The transpose is the inverse because the axis is a pure rotation.
	const zxMat3 invModelAxis = modelRotated ? modelAxis.Transpose() : mat3_identity;

	if (CM_IsPointTraceModel(trm)) {
		if (modelRotated) {
			tw->start *= invModelAxis;
			tw->end *= invModelAxis;
			tw->dir *= invModelAxis;
		}
		for (int i = 0; i < 3; i++) {
			if (tw->start[i] < tw->end[i]) {
				tw->bounds[0][i] = tw->start[i] - CM_BOX_EPSILON;
				tw->bounds[1][i] = tw->end[i] + CM_BOX_EPSILON;
			} else {
				tw->bounds[0][i] = tw->end[i] - CM_BOX_EPSILON;
				tw->bounds[1][i] = tw->start[i] + CM_BOX_EPSILON;
			}
		}
		tw->extents.Set(CM_BOX_EPSILON, CM_BOX_EPSILON, CM_BOX_EPSILON);
		tw->size.Zero();
		SetupTranslationHeartPlanes(tw);
		// The path of a point lies in both heart planes, so no more than the epsilon is allowed.
		tw->maxDistFromHeartPlane1 = CM_BOX_EPSILON;
		tw->maxDistFromHeartPlane2 = CM_BOX_EPSILON;
		tw->numVerts = 1;
		tw->vertices[0].used = true;
		tw->vertices[0].p = tw->start;
		tw->vertices[0].endp = tw->start + tw->dir;
		tw->vertices[0].pl.FromRay(tw->start, tw->dir);
		tw->numEdges = tw->numPolys = 0;
		tw->pointTrace = true;
		TraceThroughModel(tw);
		*results = tw->trace;
		// Computed from the caller's start, since tw->start has been moved into model space.
		results->endpos = start + results->fraction * (end - start);
		results->endAxis = mat3_identity;
		if (results->fraction < 1.0f) {
			CM_ContactToWorld(results->c, modelRotated, modelOrigin, modelAxis);
		}
		numContacts = tw->numContacts;
		return;
	}

	if (tw->dir.LengthSqr() > CM_MAX_TRACE_LENGTH_SQR) {
		results->fraction = 0.0f;
		results->endpos = start;
		results->endAxis = trmAxis;
		results->c.normal = vec3_origin;
		results->c.material = nullptr;
		results->c.point = start;
		CM_DebugArrow(colorRed, start, end, 1, 0);
		common->Printf("zxCollisionModelManagerLocal::Translation: huge translation from (%.2f %.2f %.2f) to (%.2f "
					   "%.2f %.2f) of entity: %s\n",
					   start.x, start.y, start.z, end.x, end.y, end.z, tw->model->name.c_str());
		return;
	}

	tw->pointTrace = false;
	tw->size.Clear();
	PlaceTrm(tw, trm, trmAxis, modelRotated, invModelAxis);
	if (modelRotated) {
		tw->dir *= invModelAxis;
	}
	for (int i = 0; i < tw->numPolys; i++) {
		cm_trmPolygon_t &poly = tw->polys[i];
		const float d = poly.plane.Normal() * tw->dir;
		// Only faces that look along the movement can lead into a hit, so only they and their
		// edges and vertices are marked. In a concave trace model faces parallel to the movement
		// are marked too.
		if (d > 0.0f || (!tw->isConvex && d == 0.0f)) {
			poly.used = true;
			for (int j = 0; j < poly.numEdges; j++) {
				cm_trmEdge_t &edge = tw->edges[abs(poly.edges[j])];
				edge.used = true;
				tw->vertices[edge.vertexNum[0]].used = true;
				tw->vertices[edge.vertexNum[1]].used = true;
			}
		}
	}
	for (int i = 0; i < tw->numVerts; i++) {
		cm_trmVertex_t &v = tw->vertices[i];
		if (!v.used) {
			continue;
		}
		// Only marked vertices count, which keeps the sweep box tight. Measured from tw->start
		// after PlaceTrm has added the offset.
		tw->size.AddPoint(v.p - tw->start);
		v.endp = v.p + tw->dir;
		v.pl.FromRay(v.p, tw->dir);
	}
	for (int i = 1; i <= tw->numEdges; i++) {
		cm_trmEdge_t &edge = tw->edges[i];
		if (!edge.used) {
			continue;
		}
		edge.start = tw->vertices[edge.vertexNum[0]].p;
		edge.end = tw->vertices[edge.vertexNum[1]].p;
		edge.pl.FromLine(edge.start, edge.end);
		const zxVec3 d = edge.start - edge.end;
		const zxVec3 &t = tw->dir;
		// The rate at which the line of the edge changes along the movement. Later positions then
		// cost a few products instead of a new line.
		edge.cross.Set(d.x * t.y - d.y * t.x, d.x * t.z - d.z * t.x, d.y * t.z - d.z * t.y);
		edge.bitNum = static_cast<unsigned short>(i);
	}
	for (int i = 0; i < tw->numPolys; i++) {
		cm_trmPolygon_t &poly = tw->polys[i];
		if (poly.used) {
			// Has to follow the edge loop, which sets the start point used here. The edges of a
			// used polygon are themselves used, so the point is valid.
			poly.plane.FitThroughPoint(tw->edges[abs(poly.edges[0])].start);
		}
	}
	for (int i = 0; i < 3; i++) {
		if (tw->start[i] < tw->end[i]) {
			tw->bounds[0][i] = tw->start[i] + tw->size[0][i] - CM_BOX_EPSILON;
			tw->bounds[1][i] = tw->end[i] + tw->size[1][i] + CM_BOX_EPSILON;
		} else {
			tw->bounds[0][i] = tw->end[i] + tw->size[0][i] - CM_BOX_EPSILON;
			tw->bounds[1][i] = tw->start[i] + tw->size[1][i] + CM_BOX_EPSILON;
		}
	}
	CM_SetExtents(tw, CM_BOX_EPSILON);
	SetupTranslationHeartPlanes(tw);
	tw->maxDistFromHeartPlane1 = 0.0f;
	tw->maxDistFromHeartPlane2 = 0.0f;
	for (int i = 0; i < tw->numVerts; i++) {
		if (!tw->vertices[i].used) {
			continue;
		}
		// The farthest marked vertex sets how far from the path a polygon may lie and still be
		// touched. The movement runs within both planes, so the start positions are enough.
		const float d1 = fabsf(tw->heartPlane1.Distance(tw->vertices[i].p));
		const float d2 = fabsf(tw->heartPlane2.Distance(tw->vertices[i].p));
		if (d1 > tw->maxDistFromHeartPlane1) {
			tw->maxDistFromHeartPlane1 = d1;
		}
		if (d2 > tw->maxDistFromHeartPlane2) {
			tw->maxDistFromHeartPlane2 = d2;
		}
	}
	tw->maxDistFromHeartPlane1 += CM_BOX_EPSILON;
	tw->maxDistFromHeartPlane2 += CM_BOX_EPSILON;

	TraceThroughModel(tw);

	// In this mode the answer is the contact list and numContacts; results stays cleared.
	if (tw->getContacts) {
		for (int i = 0; i < tw->numContacts; i++) {
			contactInfo_t &c = tw->contacts[i];
			if (modelRotated) {
				c.normal *= modelAxis;
				c.point *= modelAxis;
			}
			if (modelOrigin != vec3_origin) {
				c.point += modelOrigin;
				c.dist += modelOrigin * c.normal;
			}
		}
		numContacts = tw->numContacts;
		return;
	}

	*results = tw->trace;
	results->endpos = start + results->fraction * (end - start);
	results->endAxis = trmAxis;
	if (results->fraction < 1.0f) {
		// A tiny step can vanish in rounding: near 100000 floats are about 0.008 apart, so a move
		// of 0.001 leaves endpos at start. The fraction then says 0 too, so callers see a blocked
		// move.
		if (results->fraction > 0.0f && results->endpos == start) {
			results->fraction = 0.0f;
		}
		CM_ContactToWorld(results->c, modelRotated, modelOrigin, modelAxis);
	}
}
