/*
 * Answers collision queries against one collision model by walking flat lists of its polygons and
 * brushes, with no spatial search. The constructor gathers those lists from the node tree.
 * Translation and Rotation180 have Place bring the trace shape into model space, then test shape
 * vertices against polygons, edges against edges and model vertices against shape polygons. They
 * gather contacts in result.contacts, and FinishResult sorts these and carries the nearest back to
 * world space. Rotation cuts large angles into pieces for Rotation180, which uses Turn for the
 * trigonometry. PointContents and Contents return content flags instead.
 */
#include "tests/cm/CollisionReference.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace cmref {

namespace {

// Contacts are reported while the surfaces are still this far apart, so a fraction stops short of
// real touching.
const float CLIP_EPSILON = 0.25f;

// Lines as six Pluecker coordinates; the sign of the permuted inner product tells on which
// side one line passes the other.
struct Line6 {
	// Entries 0, 1 and 3 are the xy, xz and yz products of the two points; 2, 4 and 5 hold the
	// direction as -dx, -dz and +dy. Side pairs the entries by this layout and these signs, so
	// neither can change alone.
	float p[6];
};

// Swapping a and b negates all six numbers and with them the sign of Side. That is why tests
// against a stored edge compare the result with the sign of the edge number.
Line6 LineThrough(const zxVec3 &a, const zxVec3 &b) {
	return { { a.x * b.y - b.x * a.y, a.x * b.z - b.x * a.z, a.x - b.x, a.y * b.z - b.y * a.z, a.z - b.z, b.y - a.y } };
}

// Equals LineThrough(a, a + d), since the products of a with itself cancel. The length of d scales
// the numbers but not the sign of Side.
Line6 RayFrom(const zxVec3 &a, const zxVec3 &d) {
	return { { a.x * d.y - d.x * a.y, a.x * d.z - d.x * a.z, -d.x, a.y * d.z - d.y * a.z, -d.z, d.y } };
}

// Symmetric in its arguments, and 0 when the lines meet or are parallel. The x axis (only p[2] =
// -1) against a line along +y at height h (p[3] = -h, p[5] = 1) gives h, so the sign changes as
// the second line moves from above the first to below it.
float Side(const Line6 &u, const Line6 &w) {
	return u.p[0] * w.p[4] + u.p[1] * w.p[5] + u.p[2] * w.p[3] + u.p[4] * w.p[0] + u.p[5] * w.p[1] + u.p[3] * w.p[2];
}

// Negative zero counts as negative here, unlike with f < 0. The int overload reads the direction
// of a signed edge number, where a negative number means the edge is walked from its second vertex
// to its first.
bool SignBit(float f) { return std::signbit(f); }
bool SignBit(int i) { return i < 0; }

// No trace model, or one whose bounds have no extent on any axis, is traced as a single point. One
// axis with a positive extent is enough to make it a shape.
bool IsPoint(const zxTraceModel *trm) {
	if (!trm) {
		return true;
	}
	for (int i = 0; i < 3; i++) {
		if (trm->bounds[1][i] - trm->bounds[0][i] > 0.0f) {
			return false;
		}
	}
	return true;
}

// The fraction of start->end at which it comes within the clip epsilon of the plane's
// front, or 1.
float PlaneFraction(const zxPlane &plane, const zxVec3 &start, const zxVec3 &end) {
	// A result below 1 needs an end nearer than the epsilon, a start not behind the plane and a
	// closing distance. From 10.25 in front to 9.75 behind gives 10 / 20 = 0.5. A start already
	// within the epsilon gives a negative value, which callers clamp to 0: from 0.125 in front to
	// 0.875 behind is -0.125.
	const float d2 = plane.Distance(end);
	if (!SignBit(d2 - CLIP_EPSILON)) {
		return 1.0f;
	}
	const float d1 = plane.Distance(start);
	if (SignBit(d1)) {
		return 1.0f;
	}
	if (d1 - d2 <= 0.0f) {
		return 1.0f;
	}
	return (d1 - CLIP_EPSILON) / (d1 - d2);
}

// A polygon or brush may be referenced from several nodes, so the sets admit it once and the lists
// keep the order of first meeting. A planeType of -1 marks a leaf; any other node must have both
// children.
void Collect(const cm_node_t *node, std::set<const cm_polygon_t *> &ps, std::set<const cm_brush_t *> &bs,
			 std::vector<const cm_polygon_t *> &polygons, std::vector<const cm_brush_t *> &brushes) {
	for (const cm_polygonRef_t *r = node->polygons; r; r = r->next) {
		if (ps.insert(r->p).second) {
			polygons.push_back(r->p);
		}
	}
	for (const cm_brushRef_t *r = node->brushes; r; r = r->next) {
		if (bs.insert(r->b).second) {
			brushes.push_back(r->b);
		}
	}
	if (node->planeType != -1) {
		Collect(node->children[0], ps, bs, polygons, brushes);
		Collect(node->children[1], ps, bs, polygons, brushes);
	}
}

// Fills in what depends on the polygon alone and zeroes the rest. Normal, distance, point and the
// two feature numbers are left to the caller.
contactInfo_t NewContact(contactType_t type, const cm_polygon_t *p) {
	contactInfo_t c{};
	c.type = type;
	c.contents = p->contents;
	c.material = p->material;
	return c;
}

// Inside a brush: strictly behind every plane.
bool InsideBrush(const cm_brush_t *b, const zxVec3 &p) {
	// A point exactly on a plane is outside. A brush without planes would hold every point.
	for (int i = 0; i < b->numPlanes; i++) {
		if (b->planes[i].Distance(p) >= 0.0f) {
			return false;
		}
	}
	return true;
}

// Visits each vertex of the polygon's edges that can be hit (internal edges are left out),
// in winding order: visit(i, k, vertexNum) for the edge's start (k 0) and end (k 1).
template<typename Visit>
void ForEachEdgeVertex(const cm_model_t *model, const cm_polygon_t *poly, Visit visit) {
	// A vertex between two edges that can be hit is visited twice, once as an end and once as the
	// next start, so one model vertex can add two equal contacts.
	for (int i = 0; i < poly->numEdges; i++) {
		const int e = poly->edges[i];
		const cm_edge_t &E = model->edges[abs(e)];
		if (E.internal) {
			continue;
		}
		for (int k = 0; k < 2; k++) {
			// The exclusive or swaps the ends of a reversed edge: for e = -5, k = 0 reads
			// vertexNum[1].
			visit(i, k, E.vertexNum[k ^ (e < 0 ? 1 : 0)]);
		}
	}
}

// The low 32 bits of the address stand for the polygon, so the number means something only while
// this model stays in memory.
int PolygonIdentity(const cm_polygon_t *p) {
	return static_cast<int>(reinterpret_cast<uintptr_t>(p) & 0xffffffffu);
}

} // namespace

// A trace model (or point) placed in model space.
struct Reference::Shape {
	// The used flags start out false and are set by the query, not by Place: they mark the
	// features that can lead the motion. For a point only p[0] is filled, and the zero edge and
	// polygon counts keep the other loops from running.
	bool point = false;
	bool convex = true;
	int numVerts = 0;
	zxVec3 p[MAX_TRACEMODEL_VERTS];
	bool vused[MAX_TRACEMODEL_VERTS] = {};
	int numEdges = 0;
	// Edges count from 1, because polygons refer to them by signed number and 0 has no sign; slot
	// 0 stays unused.
	int ev[MAX_TRACEMODEL_EDGES + 1][2];
	bool eused[MAX_TRACEMODEL_EDGES + 1] = {};
	int numPolys = 0;
	zxPlane plane[MAX_TRACEMODEL_POLYS];
	int pn[MAX_TRACEMODEL_POLYS];
	// Signed edge numbers, pn[i] of them for polygon i; the sign tells in which direction the
	// polygon walks the edge.
	int pe[MAX_TRACEMODEL_POLYS][MAX_TRACEMODEL_POLYEDGES];
	bool pused[MAX_TRACEMODEL_POLYS] = {};
	zxVec3 dir;
};

// The lists point into the model, which must outlive this object. A null model leaves them empty:
// PointContents then answers 0, but the traces read the model's vertices and edges and need a real
// one.
Reference::Reference(const cm_model_t *model) : model(model) {
	std::set<const cm_polygon_t *> ps;
	std::set<const cm_brush_t *> bs;
	if (model && model->node) {
		Collect(model->node, ps, bs, polygons, brushes);
	}
}

// Fills s with the shape in model space: turned by trmAxis, moved by start - modelOrigin, then
// turned by the inverse of modelAxis, in that order. The direction is only turned, never moved. An
// identity axis is skipped, which keeps unrotated coordinates free of extra rounding.
void Reference::Place(Shape &s, const zxVec3 &start, const zxVec3 &dir, const zxTraceModel *trm,
					  const zxMat3 &trmAxis, const zxVec3 &modelOrigin, const zxMat3 &modelAxis) const {
	const bool modelRotated = !modelAxis.Compare(mat3_identity);
	const bool trmRotated = !trmAxis.Compare(mat3_identity);
	// The transpose is the inverse only for a pure rotation, so modelAxis must be orthonormal.
	const zxMat3 inverse = modelAxis.Transpose();
	const zxVec3 local = start - modelOrigin;
	s.dir = modelRotated ? dir * inverse : dir;
	s.point = IsPoint(trm);
	if (s.point) {
		s.numVerts = 1;
		s.p[0] = modelRotated ? local * inverse : local;
		return;
	}
	s.convex = trm->isConvex;
	s.numVerts = trm->numVerts;
	for (int i = 0; i < s.numVerts; i++) {
		zxVec3 v = trmRotated ? trm->verts[i] * trmAxis : trm->verts[i];
		v += local;
		s.p[i] = modelRotated ? v * inverse : v;
	}
	s.numEdges = trm->numEdges;
	for (int i = 1; i <= s.numEdges; i++) {
		s.ev[i][0] = trm->edges[i].v[0];
		s.ev[i][1] = trm->edges[i].v[1];
	}
	s.numPolys = trm->numPolys;
	for (int i = 0; i < s.numPolys; i++) {
		zxVec3 n = trmRotated ? trm->polys[i].normal * trmAxis : trm->polys[i].normal;
		if (modelRotated) {
			n = n * inverse;
		}
		s.pn[i] = trm->polys[i].numEdges;
		for (int j = 0; j < s.pn[i]; j++) {
			s.pe[i][j] = trm->polys[i].edges[j];
		}
		s.plane[i].SetNormal(n);
		// The plane's distance is not transformed but fitted anew through a placed vertex, so
		// vertices and edges have to be filled in first. Either end of the polygon's first edge
		// lies in the plane, so the edge's sign does not matter.
		s.plane[i].FitThroughPoint(s.p[s.ev[abs(s.pe[i][0])][0]]);
	}
}

// [SECTION] translation

void Reference::Translation(Result &result, const zxVec3 &start, const zxVec3 &end, const zxTraceModel *trm,
							const zxMat3 &trmAxis, int contentMask, const zxVec3 &modelOrigin,
							const zxMat3 &modelAxis) const {
	result = Result();
	Shape s;
	Place(s, start, end - start, trm, trmAxis, modelOrigin, modelAxis);
	const zxVec3 &dir = s.dir;
	const cm_vertex_t *vertices = model->vertices;
	const cm_edge_t *edges = model->edges;
	// Drops hits at or past the end of the move and pulls negative fractions, from a start within
	// the margin, up to 0.
	auto add = [&result](float fraction, const contactInfo_t &c) {
		if (fraction < 1.0f) {
			result.contacts.push_back({ std::max(fraction, 0.0f), c });
		}
	};

	if (s.point) {
		s.vused[0] = true;
	} else {
		for (int i = 0; i < s.numPolys; i++) {
			const float d = s.plane[i].Normal() * dir;
			// Only polygons facing along the motion can lead it, so vertices and edges that belong
			// to none of them are left out. A shape that is not convex also keeps polygons
			// parallel to the motion. A convex shape with a zero move marks nothing and so finds
			// no contact.
			if (d > 0.0f || (!s.convex && d == 0.0f)) {
				s.pused[i] = true;
				for (int j = 0; j < s.pn[i]; j++) {
					const int e = abs(s.pe[i][j]);
					s.eused[e] = true;
					s.vused[s.ev[e][0]] = s.vused[s.ev[e][1]] = true;
				}
			}
		}
	}
	Line6 vertexRay[MAX_TRACEMODEL_VERTS];
	for (int i = 0; i < s.numVerts; i++) {
		vertexRay[i] = RayFrom(s.p[i], dir);
	}

	for (const cm_polygon_t *poly : polygons) {
		// A move out through the polygon's front cannot hit it. A move exactly along the polygon
		// gives 0 and is still tested.
		if (!(poly->contents & contentMask) || dir * poly->plane.Normal() > 0.0f) {
			continue;
		}
		std::vector<Line6> edgeLine(poly->numEdges);
		for (int i = 0; i < poly->numEdges; i++) {
			const cm_edge_t &E = edges[abs(poly->edges[i])];
			// The line follows the edge's stored direction, not the polygon's, so it pairs with
			// the sign of poly->edges[i] in the tests below.
			edgeLine[i] = LineThrough(vertices[E.vertexNum[0]].p, vertices[E.vertexNum[1]].p);
		}

		// the shape's vertices (or the point) against the polygon
		for (int v = 0; v < s.numVerts; v++) {
			if (!s.vused[v]) {
				continue;
			}
			const float f = PlaneFraction(poly->plane, s.p[v], s.p[v] + dir);
			if (f >= 1.0f) {
				continue;
			}
			bool inside = true;
			for (int i = 0; i < poly->numEdges && inside; i++) {
				// The ray must pass a forward edge on the non-negative side and a reversed one on
				// the negative side. A value of +0 is inside for the forward edge and outside for
				// the reversed one.
				inside = SignBit(Side(edgeLine[i], vertexRay[v])) == SignBit(poly->edges[i]);
			}
			if (!inside) {
				continue;
			}
			contactInfo_t c = NewContact(CONTACT_TRMVERTEX, poly);
			c.normal = poly->plane.Normal();
			c.dist = poly->plane.Dist();
			c.modelFeature = PolygonIdentity(poly);
			c.trmFeature = s.point ? 0 : v;
			// The vertex where it stops, which is the epsilon in front of the polygon unless it
			// started nearer than that.
			c.point = s.p[v] + std::max(f, 0.0f) * dir;
			add(f, c);
		}

		// the shape's edges against the polygon's edges
		for (int te = 1; te <= s.numEdges; te++) {
			if (!s.eused[te]) {
				continue;
			}
			const zxVec3 &ts = s.p[s.ev[te][0]], &tend = s.p[s.ev[te][1]];
			const Line6 tl = LineThrough(ts, tend);
			const zxVec3 d = ts - tend;
			// The cross product of d and dir with its parts stored as z, negated y and x, the
			// order in which they meet entries 4, 5 and 2 of a line.
			const zxVec3 cross(d.x * dir.y - d.y * dir.x, d.x * dir.z - d.z * dir.x, d.y * dir.z - d.z * dir.y);
			for (int i = 0; i < poly->numEdges; i++) {
				const int e = poly->edges[i];
				const cm_edge_t &E = edges[abs(e)];
				if (E.internal) {
					continue;
				}
				// Two tests must both hold for the swept edges to meet: the paths of the shape
				// edge's ends pass the model edge on different sides, and the paths of the model
				// edge's ends, swept backwards, pass the shape edge on different sides.
				if (SignBit(Side(edgeLine[i], vertexRay[s.ev[te][0]])) ==
					SignBit(Side(edgeLine[i], vertexRay[s.ev[te][1]]))) {
					continue;
				}
				const zxVec3 &va = vertices[E.vertexNum[e < 0 ? 1 : 0]].p;
				const zxVec3 &vb = vertices[E.vertexNum[e < 0 ? 0 : 1]].p;
				if (SignBit(Side(RayFrom(va, -dir), tl)) == SignBit(Side(RayFrom(vb, -dir), tl))) {
					continue;
				}
				const Line6 &L = edgeLine[i];
				// Moving the shape edge by f * dir changes its side value against L linearly, to t
				// + f * dd, so they meet at f = -t / dd. A dd of 0 means that the model edge is
				// parallel to the plane the shape edge sweeps.
				float dd = L.p[4] * cross[0] + L.p[5] * cross[1] + L.p[2] * cross[2];
				if (dd == 0.0f) {
					continue;
				}
				float t = Side(tl, L);
				const float f1 = t == 0.0f ? 0.0f : -t / dd;
				// The shape edge has already passed the model edge and is moving away from it.
				if (f1 < 0.0f) {
					continue;
				}
				const zxVec3 &e0 = vertices[E.vertexNum[0]].p, &e1 = vertices[E.vertexNum[1]].p;
				// The same solution against the model edge moved out along its normal gives the
				// fraction to report. An edge 10 away in a head-on move of 20 has f1 = 0.5 and f2
				// = 9.75 / 20 = 0.4875.
				const Line6 L2 = LineThrough(e0 + CLIP_EPSILON * E.normal, e1 + CLIP_EPSILON * E.normal);
				dd = L2.p[4] * cross[0] + L2.p[5] * cross[1] + L2.p[2] * cross[2];
				if (dd == 0.0f) {
					continue;
				}
				t = Side(tl, L2);
				float f2 = 0.0f;
				if (t != 0.0f) {
					f2 = -t / dd;
					// Reaching the moved-out line after the edge itself means the approach comes
					// from the side the edge normal points away from; that is no hit.
					if (f2 > 1.0f || f2 > f1) {
						continue;
					}
					f2 = std::max(f2, 0.0f);
				}
				contactInfo_t c = NewContact(CONTACT_EDGE, poly);
				// Has a length because dd was not 0, which rules out parallel edges. Its direction
				// is arbitrary until the check below turns it towards the shape edge's start.
				c.normal = (e1 - e0).Cross(tend - ts);
				c.normal.Normalize();
				c.dist = c.normal * e0;
				if (c.normal * ts - c.dist < 0.0f) {
					c.normal = -c.normal;
					c.dist = -c.dist;
				}
				c.modelFeature = e;
				c.trmFeature = te;
				// The normal of the plane swept by the shape edge. Where the model edge crosses
				// that plane is the contact point, so it lies on the edge itself without the
				// margin: d1 = 1 and d2 = -3 put it a quarter of the way along.
				const zxVec3 n(cross[2], -cross[1], cross[0]);
				const float k = n * ts, d1 = n * e0 - k, d2 = n * e1 - k;
				const float sfrac = d1 == d2 ? 0.0f : d1 / (d1 - d2);
				c.point = e0 + sfrac * (e1 - e0);
				add(f2, c);
			}
		}

		// the polygon's vertices against the shape's polygons
		if (s.point) {
			continue;
		}
		ForEachEdgeVertex(model, poly, [&](int, int, int vn) {
			const zxVec3 &vp = vertices[vn].p;
			// The shape stands still here and the model vertex moves against it by -dir, which is
			// the same relative motion.
			const zxVec3 vend = vp - dir;
			const Line6 pl = RayFrom(vp, -dir);
			for (int tp = 0; tp < s.numPolys; tp++) {
				if (!s.pused[tp]) {
					continue;
				}
				const float f = PlaneFraction(s.plane[tp], vp, vend);
				if (f >= 1.0f) {
					continue;
				}
				bool inside = true;
				for (int j = 0; j < s.pn[tp] && inside; j++) {
					const int te = s.pe[tp][j];
					const Line6 tl = LineThrough(s.p[s.ev[abs(te)][0]], s.p[s.ev[abs(te)][1]]);
					inside = SignBit(te) == SignBit(Side(pl, tl));
				}
				if (!inside) {
					continue;
				}
				contactInfo_t c = NewContact(CONTACT_MODELVERTEX, poly);
				// Negated so that the normal points from the model towards the shape. With n * x +
				// plane[3] = 0 on the plane, -n * x equals plane[3], so the distance needs no
				// further change of sign.
				c.normal = -s.plane[tp].Normal();
				c.dist = s.plane[tp][3];
				c.modelFeature = vn;
				c.trmFeature = tp;
				c.point = vp + std::max(f, 0.0f) * (vend - vp);
				add(f, c);
			}
		});
	}
	FinishResult(result, modelOrigin, modelAxis);
}

// Only result.c goes to world space; result.contacts stay in model space. A missing first or
// second contact reads as fraction 1. The sort is not stable, so which of several equally near
// contacts becomes result.c is not fixed.
void FinishResult(Result &result, const zxVec3 &modelOrigin, const zxMat3 &modelAxis) {
	std::sort(result.contacts.begin(), result.contacts.end(),
			  [](const Contact &a, const Contact &b) { return a.fraction < b.fraction; });
	result.fraction = result.contacts.empty() ? 1.0f : result.contacts[0].fraction;
	result.second = result.contacts.size() < 2 ? 1.0f : result.contacts[1].fraction;
	if (result.contacts.empty()) {
		return;
	}
	result.c = result.contacts[0].c;
	if (!modelAxis.Compare(mat3_identity)) {
		result.c.normal = result.c.normal * modelAxis;
		result.c.point = result.c.point * modelAxis;
	}
	result.c.point += modelOrigin;
	// Needs the normal already turned to world space. A model plane at distance 10 along +x, in an
	// unrotated model at (100, 0, 0), ends at 110.
	result.c.dist += modelOrigin * result.c.normal;
}

// [SECTION] rotation

namespace {

// The rotation of one piece, in model space: the axis through origin, the frame in which
// it is the z axis, and the tan-half of the whole piece.
struct Turn {
	// The axis must have unit length. The origin is the point on it level with the trace start,
	// and edges are solved in coordinates relative to that origin.
	zxVec3 origin, axis;
	zxVec3 column[3]; // the frame's columns: first normal vector, negated second, the axis
	float angle;
	// The tangent of half the piece's angle without its sign: 1 for 90 degrees. Solved turns are
	// compared with it by magnitude.
	float maxTan;

	zxVec3 Frame(const zxVec3 &p) const {
		const zxVec3 d = p - origin;
		return zxVec3(d * column[0], d * column[1], d * column[2]);
	}
	zxVec3 FrameDir(const zxVec3 &n) const { return zxVec3(n * column[0], n * column[1], n * column[2]); }
	zxVec3 Foot(const zxVec3 &p) const { return origin + axis * (axis * (p - origin)); }

	// Turns the point about the axis by the angle of the tan-half.
	zxVec3 Rotate(const zxVec3 &point, float tanHalf) const {
		const zxVec3 p = point - origin;
		const zxVec3 proj = axis * (p * axis);
		const zxVec3 u = p - proj;
		const zxVec3 w = axis.Cross(u);
		const float t = tanHalf * tanHalf;
		const float k = 1.0f / (1.0f + t);
		const float sn = 2.0f * tanHalf * k, cs = (1.0f - t) * k;
		// A positive angle turns u towards u x axis, against the right-hand rule. About +z with
		// tanHalf = 1, sn is 1 and cs is 0, so (1, 0, 0) goes to (0, -1, 0). EdgeK and PointK
		// depend on the same sense.
		return u * cs - w * sn + proj + origin;
	}

	// k0 + k1 cos t + k2 sin t = 0 as a quadratic in the tan-half: the roots from minTan on
	// and below maxTan, nearest first, into roots (signed like the angle); their count, or
	// -1 when the equation has no solution at all.
	int Roots(double k0, double k1, double k2, float signAngle, float minTan, bool edge, float roots[2]) const {
		// With cos t = (1 - x * x) / (1 + x * x) and sin t = 2x / (1 + x * x), the equation
		// becomes a * x * x + 2 * b * x + c = 0. For cos t = 0, a = -1, b = 0 and c = 1 give q =
		// -1 and the roots 1 and -1, turns of 90 and -90 degrees.
		const double a = k0 - k1, b = k2, c = k0 + k1;
		double frac[2];
		bool second = true;
		if (a == 0.0) {
			if (b == 0.0) {
				return -1;
			}
			frac[0] = -c / (2.0 * b);
			// With a of 0 the equation is linear and has one root; this filler is dropped by the
			// range test below.
			frac[1] = 1e10;
		} else {
			const double d = b * b - c * a;
			// A double root, where the path only grazes without crossing, counts as no solution.
			if (d <= 0.0) {
				return -1;
			}
			const double q = b > 0.0 ? -b + sqrt(d) : -b - sqrt(d);
			frac[0] = q / a;
			if (q == 0.0) {
				frac[1] = 0.0;
				second = edge;
			} else {
				// The product of the two roots is c / a, so the second follows from the first. A q
				// of 0 cannot be divided by, which is why it is handled apart.
				frac[1] = c / q;
			}
		}
		double kept[2];
		int count = 0;
		for (int i = 0; i < (second ? 2 : 1); i++) {
			// Roots are measured in the direction of the turn, so one range test serves both
			// signs. A count of 0 says that solutions exist but lie outside the range, which
			// callers treat differently from -1.
			const double f = signAngle < 0.0f ? -frac[i] : frac[i];
			if (f >= minTan && f < maxTan) {
				kept[count++] = f;
			}
		}
		if (count == 2 && kept[1] < kept[0]) {
			std::swap(kept[0], kept[1]);
		}
		for (int i = 0; i < count; i++) {
			roots[i] = static_cast<float>(signAngle < 0.0f ? -kept[i] : kept[i]);
		}
		return count;
	}

	// The nearest root as tanHalf (maxTan when none is in range); false when no solution.
	bool Solve(double k0, double k1, double k2, float signAngle, float minTan, bool edge, float &tanHalf) const {
		float roots[2];
		const int count = Roots(k0, k1, k2, signAngle, minTan, edge, roots);
		if (count < 0) {
			return false;
		}
		// No root in range yields maxTan, which callers reject because they accept only smaller
		// turns.
		tanHalf = count ? roots[0] : (signAngle < 0.0f ? -maxTan : maxTan);
		return true;
	}

	// The side on which the turning edge a-b (frame points) passes the line vc-vd is
	// k0 + k1 cos t + k2 sin t at the turn t. Rather than expand the turned coordinates
	// term by term, read the three coefficients off the edge turned by 0, 90 and 180
	// degrees, where cos and sin are exact: (x, y) goes to (y, -x) and (-x, -y).
	void EdgeK(const zxVec3 &a, const zxVec3 &b, const zxVec3 &vc, const zxVec3 &vd, double &k0, double &k1,
			   double &k2) const {
		const Line6 pl2 = LineThrough(Frame(vc), Frame(vd));
		auto side = [&](const zxVec3 &ta, const zxVec3 &tb) {
			const Line6 u = LineThrough(ta, tb);
			// The same pairing as in Side, but summed in double, since the coefficients come from
			// differences of these sums.
			static const int pair[6] = { 4, 5, 3, 2, 0, 1 };
			double sum = 0.0;
			for (int i = 0; i < 6; i++) {
				sum += double(pl2.p[i]) * u.p[pair[i]];
			}
			return sum;
		};
		const double f0 = side(a, b);
		const double f90 = side(zxVec3(a.y, -a.x, a.z), zxVec3(b.y, -b.x, b.z));
		const double f180 = side(zxVec3(-a.x, -a.y, a.z), zxVec3(-b.x, -b.y, b.z));
		// The three values are k0 + k1 at 0 degrees, k0 + k2 at 90 and k0 - k1 at 180. Sides of 5,
		// 2 and 1 give k0 = 3, k1 = 2 and k2 = -1.
		k0 = (f0 + f180) * 0.5;
		k1 = (f0 - f180) * 0.5;
		k2 = f90 - k0;
	}

	void PointK(const zxVec3 &point, const zxPlane &plane, double &k0, double &k1, double &k2) const {
		const zxVec3 p = Frame(point), n = FrameDir(plane.Normal());
		// Frame measures points from the turn's origin, so the plane's offset must be its distance
		// from that origin too. The three coefficients then give the point's distance to the plane
		// at any turn.
		const double d = plane[3] + plane.Normal() * origin;
		k0 = double(n.z) * p.z + d;
		k1 = double(n.x) * p.x + double(n.y) * p.y;
		k2 = double(n.x) * p.y - double(n.y) * p.x;
	}

	// The tan-halves from minTan on at which the turning edge a-b (frame points) meets the
	// line vc-vd, nearest first; -1 when never.
	int EdgeThroughEdge(const zxVec3 &a, const zxVec3 &b, const zxVec3 &vc, const zxVec3 &vd, float minTan,
						float roots[2]) const {
		double k0, k1, k2;
		EdgeK(a, b, vc, vd, k0, k1, k2);
		return Roots(k0, k1, k2, angle, minTan, true, roots);
	}

	// Takes its own signAngle instead of the member angle because model vertices are turned the
	// opposite way round the shape.
	bool PointThroughPlane(const zxVec3 &point, const zxPlane &plane, float signAngle, float minTan,
						   float &tanHalf) const {
		double k0, k1, k2;
		PointK(point, plane, k0, k1, k2);
		return Solve(k0, k1, k2, signAngle, minTan, false, tanHalf);
	}

	// Where the separation grows largest when the two start out moving apart.
	static bool Furthest(double k1, double k2, double dir, float signAngle, float &tanHalf) {
		tanHalf = 0.0f;
		// Not moving apart at the start, so the largest separation counts as the start itself.
		// Past this check k2 is not 0, since both callers pass k2 or its negative as dir; the
		// division below relies on it.
		if (dir <= 0.0) {
			return true;
		}
		const double d = k1 * k1 + k2 * k2;
		if (d <= 0.0) {
			return false;
		}
		// Solves for a zero slope of k1 cos t + k2 sin t. The two tan-halves multiply to -1, so
		// one lies ahead in the turn and one behind, and the larger is taken. With k1 = 0 and k2 =
		// 1 they are 1 and -1, which gives the peak of the sine at 90 degrees.
		const double q = k1 < 0.0 ? k1 + sqrt(d) : k1 - sqrt(d);
		double frac1 = -q / k2, frac2 = k2 / q;
		if (signAngle < 0.0f) {
			frac1 = -frac1;
			frac2 = -frac2;
		}
		if (frac1 < 0.0 && frac2 < 0.0) {
			return false;
		}
		const double t = frac1 > frac2 ? frac1 : frac2;
		tanHalf = static_cast<float>(signAngle < 0.0f ? -t : t);
		return true;
	}

	bool EdgeFurthestFromEdge(const zxVec3 &a, const zxVec3 &b, const zxVec3 &vc, const zxVec3 &vd, float &tanHalf,
							  double &dir) const {
		double k0, k1, k2;
		EdgeK(a, b, vc, vd, k0, k1, k2);
		// The side value at the start. Growth is judged on its magnitude, so dir is positive when
		// the edges begin to move apart, whichever side they are on.
		const double s = k0 + k1;
		if (angle > 0.0f) {
			dir = s > 0.0 ? k2 : -k2;
		} else {
			dir = s > 0.0 ? -k2 : k2;
		}
		return Furthest(k1, k2, dir, angle, tanHalf);
	}

	bool PointFurthestFromPlane(const zxVec3 &point, const zxPlane &plane, float signAngle, float &tanHalf,
								double &dir) const {
		double k0, k1, k2;
		PointK(point, plane, k0, k1, k2);
		dir = signAngle < 0.0f ? -k2 : k2;
		return Furthest(k1, k2, dir, signAngle, tanHalf);
	}

	// Finds the turn at which the point comes within the epsilon of the plane. On success endDir
	// is the direction of motion at the contact, which callers use as a ray to test the polygon's
	// edges.
	bool PointThroughEpsilonPlane(const zxVec3 &point, const zxVec3 &endPoint, const zxPlane &plane, float signAngle,
								  const zxVec3 &foot, float &tanHalf, zxVec3 &collisionPoint, zxVec3 &endDir) const {
		zxPlane epsPlane = plane;
		epsPlane[3] -= CLIP_EPSILON;
		const float dOrigin = epsPlane.Distance(foot);
		// The circle's radius is smaller than the distance from its centre to the plane, so the
		// point cannot reach it at any turn.
		if (dOrigin * dOrigin > (point - foot).LengthSqr()) {
			return false;
		}
		zxVec3 startDir = (point - foot).Cross(axis);
		if (signAngle < 0.0f) {
			startDir = -startDir;
		}
		// A point that starts by moving away must come back within the piece: it has to end behind
		// the moved-out plane and not be heading out again there.
		if (startDir * plane.Normal() >= 0.0f) {
			if (epsPlane.Distance(endPoint) >= 0.0f) {
				return false;
			}
			endDir = (endPoint - foot).Cross(axis);
			if (signAngle < 0.0f) {
				endDir = -endDir;
			}
			if (endDir * plane.Normal() > 0.0f) {
				return false;
			}
		}
		// Already within the margin. A point closing in hits at once, with a turn of 0. One moving
		// off is followed to its furthest place first, and only a return after that counts;
		// otherwise the starting overlap itself would be solved as a hit.
		if (epsPlane.Distance(point) <= 1e-4f) {
			float startTan;
			double dir;
			if (!PointFurthestFromPlane(point, plane, signAngle, startTan, dir)) {
				return false;
			}
			if (dir <= 0.0) {
				tanHalf = 0.0f;
			} else {
				if (fabsf(startTan) >= maxTan) {
					return false;
				}
				if (!PointThroughPlane(point, epsPlane, signAngle, fabsf(startTan), tanHalf)) {
					// Even its furthest place never leaves the margin, so that turn serves as the
					// contact.
					tanHalf = startTan;
				}
			}
		} else if (!PointThroughPlane(point, epsPlane, signAngle, 0.0f, tanHalf)) {
			return false;
		}
		collisionPoint = tanHalf != 0.0f ? Rotate(point, tanHalf) : point;
		endDir = (collisionPoint - foot).Cross(axis);
		if (signAngle < 0.0f) {
			endDir = -endDir;
		}
		return true;
	}

	// Checks that the two edges, not just their endless lines, meet at this turn. Returns the
	// point on the turned edge and a normal that is neither of unit length nor given a fixed side;
	// callers see to both.
	bool EdgeBounds(const zxVec3 &va, const zxVec3 &vb, const zxVec3 &vc, const zxVec3 &vd, float tanHalf,
					zxVec3 &point, zxVec3 &normal) const {
		const zxVec3 at = tanHalf != 0.0f ? Rotate(va, tanHalf) : va;
		const zxVec3 bt = tanHalf != 0.0f ? Rotate(vb, tanHalf) : vb;
		const zxVec3 da = (at - origin).Cross(axis), db = (bt - origin).Cross(axis);
		// The end further from the axis gives the direction of motion, because an end on the axis
		// does not move and would give a zero vector.
		zxVec3 dir = da.LengthSqr() > db.LengthSqr() ? da : db;
		if (angle < 0.0f) {
			dir = -dir;
		}
		const Line6 ab = LineThrough(at, bt), cd = LineThrough(vc, vd);
		float f1 = Side(ab, RayFrom(vc, dir)), f2 = Side(ab, RayFrom(vd, dir));
		// Both ends strictly on one side mean a miss; an end exactly on the line still counts as
		// meeting.
		if ((f1 > 0.0f && f2 > 0.0f) || (f1 < 0.0f && f2 < 0.0f)) {
			return false;
		}
		f1 = Side(cd, RayFrom(at, dir));
		f2 = Side(cd, RayFrom(bt, dir));
		if ((f1 > 0.0f && f2 > 0.0f) || (f1 < 0.0f && f2 < 0.0f)) {
			return false;
		}
		// The plane through the model edge along the motion; the turned edge's crossing with it is
		// the point. Equal distances mean it runs parallel and has no crossing.
		const zxVec3 n = (vd - vc).Cross(dir);
		const float k = n * vc, d1 = n * at - k, d2 = n * bt - k;
		if (d1 == d2) {
			return false;
		}
		point = at + (bt - at) * (d1 / (d1 - d2));
		normal = (bt - at).Cross(vd - vc);
		return true;
	}
};

// The bounds of the arc a point describes from start to end about the axis through
// origin, widened by 1.
zxBounds ArcBounds(const zxVec3 &origin, const zxVec3 &axis, const zxVec3 &start, const zxVec3 &end) {
	zxBounds b;
	const float r2 = (start - origin).LengthSqr();
	const zxVec3 ds = (start - origin).Cross(axis), de = (end - origin).Cross(axis);
	for (int i = 0; i < 3; i++) {
		const float lo = std::min(start[i], end[i]), hi = std::max(start[i], end[i]);
		// A change of sign in the motion along an axis means that the arc passes an extreme there.
		// Radius 10 about z from (7.07, 7.07) to (7.07, -7.07) reverses in x, so x runs from 7.07
		// to 10 rather than staying at 7.07; y does not reverse and keeps the two ends.
		if ((ds[i] > 0.0f && de[i] < 0.0f) || (ds[i] < 0.0f && de[i] > 0.0f)) {
			const float reach = sqrtf(std::max(0.0f, r2 * (1.0f - axis[i] * axis[i])));
			if ((start[i] + end[i]) * 0.5f - origin[i] > 0.0f) {
				b[0][i] = lo;
				b[1][i] = origin[i] + reach;
			} else {
				b[0][i] = origin[i] - reach;
				b[1][i] = hi;
			}
		} else {
			b[0][i] = lo;
			b[1][i] = hi;
		}
	}
	b.ExpandSelf(1.0f);
	return b;
}

// The arc bounds reach the polygon and cross its plane: without that the solvers, which
// answer for the whole circle, would report contacts the arc never makes.
bool ArcReaches(const zxBounds &arc, const cm_polygon_t *poly) {
	return arc.IntersectsBounds(poly->bounds) && arc.PlaneSide(poly->plane, 0.1f) == PLANESIDE_CROSS;
}

// A ray passes a polygon's edges on their inner side: not positive against a reversed
// edge, not negative against a forward one.
bool PassesInside(float side, int edgeNum) { return edgeNum < 0 ? side <= 0.0f : side >= 0.0f; }

} // namespace

// Pieces are tried in the order of the turn and the first with a hit ends the search, so later
// pieces cannot hold a nearer contact.
void Reference::Rotation(Result &result, const zxVec3 &start, const zxRotation &rotation, const zxTraceModel *trm,
						 const zxMat3 &trmAxis, int contentMask, const zxVec3 &modelOrigin,
						 const zxMat3 &modelAxis) const {
	result = Result();
	const float angle = rotation.GetAngle();
	// A half turn is excluded because the tangent of half its angle has no finite value; exactly
	// 180 becomes two pieces of 90.
	if (angle < 180.0f && angle > -180.0f) {
		Rotation180(result, rotation.GetOrigin(), rotation.GetVec(), 0.0f, angle, start, trm, trmAxis, contentMask,
					modelOrigin, modelAxis);
		return;
	}
	float maximum, step;
	// A full turn or more is covered once, in three pieces of 120; anything from 180 up to that
	// goes in two halves. So 270 gives 0 to 135 and 135 to 270.
	if (angle >= 360.0f || angle <= -360.0f) {
		maximum = angle > 0.0f ? 360.0f : -360.0f;
		step = angle > 0.0f ? 120.0f : -120.0f;
	} else {
		maximum = angle;
		step = angle * 0.5f;
	}
	// The extra degree lets the last piece run even when adding up the steps lands slightly past
	// the maximum.
	for (float last = 0.0f, a = step; fabsf(a) < fabsf(maximum) + 1.0f; last = a, a += step) {
		Result piece;
		Rotation180(piece, rotation.GetOrigin(), rotation.GetVec(), last, a, start, trm, trmAxis, contentMask,
					modelOrigin, modelAxis);
		if (piece.fraction < 1.0f) {
			result = piece;
			// Rescales from the piece to the whole requested angle: a hit at 0.2 of the second
			// half of 270 is (135 + 27) / 270 = 0.6. The entries of result.contacts keep the
			// fractions of their piece.
			result.fraction = (last + step * piece.fraction) / angle;
			result.second = (last + step * piece.second) / angle;
			return;
		}
	}
}

// Handles the piece from startAngle to endAngle, measured from the unturned position. The shape is
// first turned to startAngle, and fractions then run over the piece alone.
void Reference::Rotation180(Result &result, const zxVec3 &rorg, const zxVec3 &axis, float startAngle,
							float endAngle, const zxVec3 &start, const zxTraceModel *trm, const zxMat3 &trmAxis,
							int contentMask, const zxVec3 &modelOrigin, const zxMat3 &modelAxis) const {
	result = Result();
	const bool modelRotated = !modelAxis.Compare(mat3_identity);
	const bool trmRotated = !trmAxis.Compare(mat3_identity);
	const zxMat3 inverse = modelAxis.Transpose();

	Turn turn;
	turn.angle = std::max(-180.0f, std::min(180.0f, endAngle - startAngle));
	turn.maxTan = fabsf(tanf(turn.angle * (zxMath::PI / 360.0f)));
	zxVec3 local = start - modelOrigin;
	turn.axis = axis;
	turn.origin = rorg - modelOrigin;
	// Slides the origin along the axis until it is level with the trace start. The rotation stays
	// the same, and the axis test further down can compare the shape's centre with it.
	turn.origin += turn.axis * -(turn.axis * turn.origin - turn.axis * local);
	if (modelRotated) {
		turn.axis = turn.axis * inverse;
		turn.origin = turn.origin * inverse;
	}
	const zxRotation startRotation(turn.origin, turn.axis, startAngle);
	const zxRotation endRotation(turn.origin, turn.axis, endAngle);
	zxVec3 first, second;
	turn.axis.NormalVectors(first, second);
	turn.column[0] = first;
	turn.column[1] = -second;
	turn.column[2] = turn.axis;

	Shape s;
	Place(s, start, vec3_origin, trm, trmAxis, modelOrigin, modelAxis);
	zxVec3 endp[MAX_TRACEMODEL_VERTS];
	for (int i = 0; i < s.numVerts; i++) {
		// Must come before the start rotation is applied, because endRotation turns by the whole
		// endAngle from the unturned vertex.
		endp[i] = s.p[i] * endRotation;
		if (startAngle != 0.0f) {
			s.p[i] *= startRotation;
		}
	}
	// The shape's centre at the start of the piece: the trace start plus the model's turned
	// offset, brought into model space like the vertices.
	zxVec3 twStart = local;
	if (!s.point) {
		twStart += trmRotated ? trm->offset * trmAxis : trm->offset;
	}
	if (modelRotated) {
		twStart = twStart * inverse;
	}
	if (startAngle != 0.0f) {
		twStart *= startRotation;
	}
	zxVec3 foot[MAX_TRACEMODEL_VERTS];
	zxBounds vertexArc[MAX_TRACEMODEL_VERTS], edgeArc[MAX_TRACEMODEL_EDGES + 1], polyArc[MAX_TRACEMODEL_POLYS];
	for (int i = 0; i < s.numVerts; i++) {
		foot[i] = turn.Foot(s.p[i]);
		// A vertex less than 1/16 from the axis hardly moves and gives no usable direction of
		// motion, so it is left out. A lone point is kept regardless.
		s.vused[i] = s.point || (s.p[i] - foot[i]).LengthSqr() > 1.0f / 256.0f;
		vertexArc[i] = ArcBounds(foot[i], turn.axis, s.p[i], endp[i]);
	}
	Line6 edgeLine[MAX_TRACEMODEL_EDGES + 1];
	zxVec3 edgeFrame[MAX_TRACEMODEL_EDGES + 1][2]; // the edge's ends in the rotation frame
	for (int e = 1; e <= s.numEdges; e++) {
		edgeArc[e] = vertexArc[s.ev[e][0]] + vertexArc[s.ev[e][1]];
		s.eused[e] = s.vused[s.ev[e][0]] || s.vused[s.ev[e][1]];
		edgeLine[e] = LineThrough(s.p[s.ev[e][0]], s.p[s.ev[e][1]]);
		edgeFrame[e][0] = turn.Frame(s.p[s.ev[e][0]]);
		edgeFrame[e][1] = turn.Frame(s.p[s.ev[e][1]]);
	}
	// the shape's planes as they stand at the start of this piece
	for (int i = 0; i < s.numPolys; i++) {
		// Place fitted the planes to the unturned shape. They are refitted here, after the
		// vertices have been turned, since the plane goes through one of them.
		zxVec3 n = s.plane[i].Normal();
		if (startAngle != 0.0f) {
			n = n * startRotation.ToMat3();
		}
		s.plane[i].SetNormal(n);
		s.plane[i].FitThroughPoint(s.p[s.ev[abs(s.pe[i][0])][0]]);
		polyArc[i].Clear();
		for (int j = 0; j < s.pn[i]; j++) {
			polyArc[i].AddBounds(edgeArc[abs(s.pe[i][j])]);
		}
	}
	bool axisIntersectsTrm = false;
	if (!s.point && s.convex) {
		if (twStart == turn.origin) {
			axisIntersectsTrm = true;
		} else {
			// Follows the axis through the polygons whose normals do not point along it; passing
			// inside all edges of one means the axis runs through the shape. Then features that
			// start behind a plane are skipped below.
			const Line6 L = RayFrom(turn.origin, turn.axis);
			for (int i = 0; i < s.numPolys && !axisIntersectsTrm; i++) {
				if (s.plane[i].Normal() * turn.axis > 0.0f) {
					continue;
				}
				bool inside = true;
				for (int j = 0; j < s.pn[i] && inside; j++) {
					const int e = s.pe[i][j];
					inside = SignBit(Side(L, edgeLine[abs(e)])) == SignBit(e);
				}
				axisIntersectsTrm = inside;
			}
		}
	}
	// Turns model vertices backwards round a resting shape, the same relative motion as the shape
	// turning forwards.
	const zxRotation modelVertexRotation(turn.origin, turn.axis, -turn.angle);
	const cm_vertex_t *vertices = model->vertices;
	const cm_edge_t *edges = model->edges;
	auto add = [&](float tanHalf, const contactInfo_t &c) {
		const float t = fabsf(tanHalf);
		// With an angle of 0 maxTan is 0 too, so nothing passes and the division by the angle is
		// never reached.
		if (t < turn.maxTan) {
			// The arc tangent is half the turn in radians, so 360 / PI makes whole degrees of it:
			// a tan-half of 1 is 90 degrees, or 0.75 of a piece of 120.
			const float fraction = fabsf(atanf(t) * 360.0f / zxMath::PI / turn.angle);
			result.contacts.push_back({ fraction, c });
		}
	};

	for (const cm_polygon_t *poly : polygons) {
		if (!(poly->contents & contentMask)) {
			continue;
		}
		// With the axis running through the shape, a polygon that has the shape's centre behind it
		// is ignored as a whole.
		if (!s.point && s.convex && poly->plane.Distance(twStart) < 0.0f && axisIntersectsTrm) {
			continue;
		}
		bool behind[MAX_TRACEMODEL_VERTS];
		for (int i = 0; i < s.numVerts; i++) {
			behind[i] = SignBit(poly->plane.Distance(s.p[i]));
		}
		std::vector<Line6> line(poly->numEdges);
		std::vector<zxVec3> originCache(poly->numEdges + 1);
		for (int i = 0; i < poly->numEdges; i++) {
			const int e = poly->edges[i];
			const cm_edge_t &E = edges[abs(e)];
			line[i] = LineThrough(vertices[E.vertexNum[0]].p, vertices[E.vertexNum[1]].p);
			originCache[i] = turn.Foot(vertices[E.vertexNum[e < 0 ? 1 : 0]].p);
		}
		// Repeats the first entry so that i + k also finds the end of the last edge: in a polygon
		// of four edges, i = 3 with k = 1 reads entry 4.
		originCache[poly->numEdges] = originCache[0];

		// the shape's vertices against the polygon
		for (int v = 0; v < s.numVerts; v++) {
			if (!s.vused[v] || (s.convex && !s.point && axisIntersectsTrm && behind[v]) ||
				!ArcReaches(vertexArc[v], poly)) {
				continue;
			}
			float tanHalf;
			zxVec3 point, endDir;
			if (!turn.PointThroughEpsilonPlane(s.p[v], endp[v], poly->plane, turn.angle, foot[v], tanHalf, point,
											   endDir) ||
				fabsf(tanHalf) >= turn.maxTan) {
				continue;
			}
			// The motion is curved, so the inside test uses the tangent at the contact, not a ray
			// from the start.
			const Line6 ray = RayFrom(point, endDir);
			bool inside = true;
			for (int i = 0; i < poly->numEdges && inside; i++) {
				inside = PassesInside(Side(ray, line[i]), poly->edges[i]);
			}
			if (!inside) {
				continue;
			}
			contactInfo_t c = NewContact(CONTACT_TRMVERTEX, poly);
			c.normal = poly->plane.Normal();
			c.dist = poly->plane.Dist();
			c.modelFeature = PolygonIdentity(poly);
			c.trmFeature = v;
			c.point = point;
			add(tanHalf, c);
		}
		if (s.point) {
			continue;
		}

		// the shape's edges against the polygon's edges
		for (int te = 1; te <= s.numEdges; te++) {
			if (!s.eused[te] || (s.convex && axisIntersectsTrm && behind[s.ev[te][0]] && behind[s.ev[te][1]]) ||
				!ArcReaches(edgeArc[te], poly)) {
				continue;
			}
			for (int i = 0; i < poly->numEdges; i++) {
				const int e = poly->edges[i];
				const cm_edge_t &E = edges[abs(e)];
				if (E.internal) {
					continue;
				}
				const zxVec3 &va = vertices[E.vertexNum[e < 0 ? 1 : 0]].p;
				const zxVec3 &vb = vertices[E.vertexNum[e < 0 ? 0 : 1]].p;
				zxBounds edgeBox;
				edgeBox.FromPoints(&va, 1);
				edgeBox.AddPoint(vb);
				// A cheap rejection: the box swept by the shape edge does not reach this model
				// edge.
				if (!edgeArc[te].IntersectsBounds(edgeBox)) {
					continue;
				}
				const zxVec3 &e0 = vertices[E.vertexNum[0]].p, &e1 = vertices[E.vertexNum[1]].p;
				const float f1 = Side(edgeLine[te], line[i]);
				// Opposite signs of f1 and f2 mean that the shape edge starts between the model
				// edge and its moved-out copy. The margin of 0.2501, a little over the epsilon,
				// lets an edge resting at the epsilon count as within.
				const float f2 = Side(edgeLine[te], LineThrough(e0 + 0.2501f * E.normal, e1 + 0.2501f * E.normal));
				const zxVec3 &fa = edgeFrame[te][0], &fb = edgeFrame[te][1];
				// the candidate turns, nearest first, and the margin of the model edge they
				// were solved against
				float tans[2];
				int count;
				float margin = CLIP_EPSILON;
				if ((f1 > 0.0f && f2 < 0.0f) || (f1 < 0.0f && f2 > 0.0f)) {
					// already within the margin: from where it starts to leave it
					float startTan;
					double dir;
					if (!turn.EdgeFurthestFromEdge(fa, fb, va, vb, startTan, dir)) {
						continue;
					}
					// Closing in from within the margin is a hit without any turn. Moving apart,
					// the search begins at the furthest separation, so that leaving the margin is
					// not taken for a hit.
					if (dir <= 0.0) {
						tans[0] = 0.0f;
						count = 1;
					} else {
						if (fabsf(startTan) >= turn.maxTan) {
							continue;
						}
						margin = 0.2501f;
						count = turn.EdgeThroughEdge(fa, fb, va + margin * E.normal, vb + margin * E.normal,
													 fabsf(startTan), tans);
						// The line never crosses the margin at all, so the turn of furthest
						// separation is tried instead. A count of 0 is different: crossings exist
						// outside the range, and the edge pair is dropped.
						if (count < 0) {
							tans[0] = startTan;
							count = 1;
						}
					}
				} else {
					count = turn.EdgeThroughEdge(fa, fb, va + margin * E.normal, vb + margin * E.normal, 0.0f, tans);
				}
				// the lines may meet twice in the piece: a meeting beyond the ends of either
				// edge (the model edge moved out by the margin) leaves the next one to try
				const zxVec3 &ta = s.p[s.ev[te][0]], &tb = s.p[s.ev[te][1]];
				float tanHalf = 0.0f;
				zxVec3 point, normal;
				bool met = false;
				for (int k = 0; k < count && !met; k++) {
					tanHalf = tans[k];
					met = fabsf(tanHalf) < turn.maxTan &&
						  turn.EdgeBounds(ta, tb, va + margin * E.normal, vb + margin * E.normal, tanHalf, point,
										  normal);
				}
				if (!met) {
					continue;
				}
				// the contact lies on the edge itself where the turned edge crosses it
				zxVec3 onEdge, unused;
				// Prefers the place on the real edge. If the edges miss each other without the
				// margin, the point found against the moved-out edge stays.
				if (turn.EdgeBounds(ta, tb, va, vb, tanHalf, onEdge, unused)) {
					point = onEdge;
				}
				// A contact this near the axis has almost no motion, so it is not reported.
				if ((point - turn.Foot(point)).LengthSqr() < 1.0f / 256.0f) {
					continue;
				}
				contactInfo_t c = NewContact(CONTACT_EDGE, poly);
				normal.Normalize();
				c.normal = normal;
				c.dist = normal * va;
				// Turns the normal so that the shape edge's first vertex, as it stands at the
				// start of the piece, is not behind it; the distance changes sign with it.
				if (c.normal * s.p[s.ev[te][0]] - c.dist < 0.0f) {
					c.normal = -c.normal;
					c.dist = -c.dist;
				}
				c.modelFeature = e;
				c.trmFeature = te;
				c.point = point;
				add(tanHalf, c);
			}
		}

		// the polygon's vertices against the shape's polygons
		ForEachEdgeVertex(model, poly, [&](int i, int k, int vn) {
			const zxVec3 &vp = vertices[vn].p;
			const zxVec3 &vfoot = originCache[i + k];
			if ((vp - vfoot).LengthSqr() < 1.0f / 256.0f) {
				return;
			}
			const zxVec3 vend = vp * modelVertexRotation;
			for (int tp = 0; tp < s.numPolys; tp++) {
				// A vertex outside the box swept by the shape's polygon cannot be hit by it. With
				// the axis inside a convex shape, vertices starting behind the plane are skipped
				// as well.
				if ((s.convex && axisIntersectsTrm && s.plane[tp].Distance(vp) < 0.0f) ||
					!polyArc[tp].ContainsPoint(vp)) {
					continue;
				}
				float tanHalf;
				zxVec3 point, endDir;
				if (!turn.PointThroughEpsilonPlane(vp, vend, s.plane[tp], -turn.angle, vfoot, tanHalf, point, endDir) ||
					fabsf(tanHalf) >= turn.maxTan) {
					continue;
				}
				const Line6 ray = RayFrom(point, endDir);
				bool inside = true;
				for (int j = 0; j < s.pn[tp] && inside; j++) {
					inside = PassesInside(Side(edgeLine[abs(s.pe[tp][j])], ray), s.pe[tp][j]);
				}
				if (!inside) {
					continue;
				}
				contactInfo_t c = NewContact(CONTACT_MODELVERTEX, poly);
				c.normal = -s.plane[tp].Normal();
				c.dist = c.normal * vp;
				c.modelFeature = vn;
				c.trmFeature = tp;
				// The model does not move, so the contact is the vertex itself; the solved point
				// is only its place relative to the resting shape.
				c.point = vp;
				add(tanHalf, c);
			}
		});
	}
	FinishResult(result, modelOrigin, modelAxis);
}

// [SECTION] position tests

int Reference::PointContents(const zxVec3 &p) const {
	// Takes p in model space. The first brush in collected order that holds the point decides, so
	// contents of overlapping brushes are not combined.
	for (const cm_brush_t *b : brushes) {
		if (b->bounds.ContainsPoint(p) && InsideBrush(b, p)) {
			return b->contents;
		}
	}
	return 0;
}

// Returns the contents of the first hit, brushes before polygons, and stores the union of all hits
// in found unless that is null. For a point only brushes are tested and contentMask is not
// consulted.
int Reference::Contents(const zxVec3 &start, const zxTraceModel *trm, const zxMat3 &trmAxis, int contentMask,
						const zxVec3 &modelOrigin, const zxMat3 &modelAxis, int *found) const {
	Shape s;
	Place(s, start, vec3_origin, trm, trmAxis, modelOrigin, modelAxis);
	int all = 0, first = 0;
	auto hit = [&](int contents) {
		if (!first) {
			first = contents;
		}
		all |= contents;
	};
	if (s.point) {
		for (const cm_brush_t *b : brushes) {
			if (InsideBrush(b, s.p[0])) {
				hit(b->contents);
			}
		}
		if (found) {
			*found = all;
		}
		return first;
	}
	for (const cm_brush_t *b : brushes) {
		if (!(b->contents & contentMask)) {
			continue;
		}
		// One shape vertex inside is enough, and the break counts the brush once.
		for (int v = 0; v < s.numVerts; v++) {
			if (InsideBrush(b, s.p[v])) {
				hit(b->contents);
				break;
			}
		}
	}
	Line6 trmEdgeLine[MAX_TRACEMODEL_EDGES + 1];
	for (int e = 1; e <= s.numEdges; e++) {
		trmEdgeLine[e] = LineThrough(s.p[s.ev[e][0]], s.p[s.ev[e][1]]);
	}
	const cm_vertex_t *vertices = model->vertices;
	for (const cm_polygon_t *poly : polygons) {
		if (!(poly->contents & contentMask)) {
			continue;
		}
		// Three tests follow, each run only while the earlier ones have found nothing, so a
		// polygon adds its contents once.
		bool inside = false;
		// a model vertex inside the (convex) shape
		for (int i = 0; i < poly->numEdges && s.convex && !inside; i++) {
			const cm_edge_t &E = model->edges[abs(poly->edges[i])];
			for (int k = 0; k < 2 && !inside; k++) {
				int j = 0;
				// The count reaches numPolys only if the vertex is strictly behind every plane,
				// which means inside just for a convex shape.
				while (j < s.numPolys && s.plane[j].Distance(vertices[E.vertexNum[k]].p) < 0.0f) {
					j++;
				}
				inside = j == s.numPolys;
			}
		}
		std::vector<Line6> edgeLine(poly->numEdges);
		for (int i = 0; i < poly->numEdges; i++) {
			const cm_edge_t &E = model->edges[abs(poly->edges[i])];
			edgeLine[i] = LineThrough(vertices[E.vertexNum[0]].p, vertices[E.vertexNum[1]].p);
		}
		// a shape edge through the polygon
		for (int e = 1; e <= s.numEdges && !inside; e++) {
			const bool back0 = poly->plane.Distance(s.p[s.ev[e][0]]) < 0.0f;
			const bool back1 = poly->plane.Distance(s.p[s.ev[e][1]]) < 0.0f;
			if (back0 == back1) {
				continue;
			}
			bool through = true;
			for (int j = 0; j < poly->numEdges && through; j++) {
				// An edge coming from the front must pass forward polygon edges on the
				// non-negative side. A reversed edge flips that, and so does starting behind the
				// plane; any mismatch leaves the parity odd and the edge misses.
				through = !(SignBit(poly->edges[j]) ^ SignBit(Side(trmEdgeLine[e], edgeLine[j])) ^ back0);
			}
			inside = through;
		}
		// a polygon edge through a shape polygon
		for (int i = 0; i < poly->numEdges && !inside; i++) {
			const cm_edge_t &E = model->edges[abs(poly->edges[i])];
			for (int j = 0; j < s.numPolys && !inside; j++) {
				const bool b0 = s.plane[j].Distance(vertices[E.vertexNum[0]].p) < 0.0f;
				const bool b1 = s.plane[j].Distance(vertices[E.vertexNum[1]].p) < 0.0f;
				if (b0 == b1) {
					continue;
				}
				bool through = true;
				for (int k = 0; k < s.pn[j] && through; k++) {
					const int t = s.pe[j][k];
					// The same parity with the roles exchanged. The polygon's edge sign is not
					// needed, as both b0 and edgeLine use the stored vertex order.
					through = !(SignBit(t) ^ SignBit(Side(trmEdgeLine[abs(t)], edgeLine[i])) ^ b0);
				}
				inside = through;
			}
		}
		if (inside) {
			hit(poly->contents);
		}
	}
	if (found) {
		*found = all;
	}
	return first;
}

} // namespace cmref
