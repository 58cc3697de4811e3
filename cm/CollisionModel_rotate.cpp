// Rotation: how far a trace model (or a point) turns about an axis before it touches a
// placed model. Progress is measured by the tangent of half the angle (the tan-half),
// which grows with the angle on (-180, 180); every test lowers the work's maxTan. Turns of
// 180 degrees or more run in pieces below 180.
//
// Index:
//   [SECTION] rotating points and edges
//   [SECTION] the half-angle solvers
//   [SECTION] rotation primitives
//   [SECTION] rotation

#include <cmath>
#include <cstring>

#include "cm/CollisionModel_local.h"
#include "framework/Common.h"

namespace {

// The rotation's work record, reused by every call.
cm_traceWork_t rotationWork;

// Vertices within this distance (squared) of the axis do not move.
const float ROTATION_AXIS_EPSILON_SQR = 1.0f / 256.0f;
// The longest chord of the arc a rotating point is walked along.
const float ROTATION_CHORD_LENGTH = 64.0f;
// The chords a rotating point's arc is walked in, at most.
const int MAX_ROTATION_CHORDS = 256;
const float EDGE_EPSILON_INSIDE = 0.2501f;

inline int SignBit(float f) { return std::signbit(f) ? 1 : 0; }

inline zxVec3 AxisFoot(const zxVec3 &p, const zxVec3 &origin, const zxVec3 &axis) {
	return origin + axis * (axis * (p - origin));
}

inline bool OppositeSigns(double a, double b) {
	return (a > 0.0 && b < 0.0) || (a < 0.0 && b > 0.0);
}

} // namespace

// [SECTION] rotating points and edges

void CM_RotatePoint(zxVec3 &point, const zxVec3 &origin, const zxVec3 &axis, const float tanHalfAngle) {
	const zxVec3 p = point - origin;
	const zxVec3 proj = axis * (p * axis);
	const zxVec3 u = p - proj;
	const zxVec3 w = axis.Cross(u);
	const double t = static_cast<double>(tanHalfAngle) * tanHalfAngle;
	const double k = 1.0 / (1.0 + t);
	const float s = static_cast<float>(2.0 * tanHalfAngle * k);
	const float c = static_cast<float>((1.0 - t) * k);
	point = u * c - w * s + proj + origin;
}

void CM_RotateEdge(zxVec3 &start, zxVec3 &end, const zxVec3 &origin, const zxVec3 &axis, const float tanHalfAngle) {
	const double t = static_cast<double>(tanHalfAngle) * tanHalfAngle;
	const double k = 1.0 / (1.0 + t);
	const float s = static_cast<float>(2.0 * tanHalfAngle * k);
	const float c = static_cast<float>((1.0 - t) * k);
	for (zxVec3 *point : { &start, &end }) {
		const zxVec3 p = *point - origin;
		const zxVec3 proj = axis * (p * axis);
		const zxVec3 u = p - proj;
		const zxVec3 w = axis.Cross(u);
		*point = u * c - w * s + proj + origin;
	}
}

// The bounds of the arc a point describes from start to end about the axis through origin.
static void BoundsForRotation(const zxVec3 &origin, const zxVec3 &axis, const zxVec3 &start, const zxVec3 &end,
							  zxBounds &bounds) {
	const float radiusSqr = (start - origin).LengthSqr();
	const zxVec3 ds = (start - origin).Cross(axis);
	const zxVec3 de = (end - origin).Cross(axis);
	for (int i = 0; i < 3; i++) {
		const float lo = start[i] < end[i] ? start[i] : end[i];
		const float hi = start[i] < end[i] ? end[i] : start[i];
		if (OppositeSigns(ds[i], de[i])) {
			// the arc passes an extreme on this axis
			const float v = radiusSqr * (1.0f - axis[i] * axis[i]);
			const float reach = v > 0.0f ? zxMath::Sqrt(v) : 0.0f;
			if ((start[i] + end[i]) * 0.5f - origin[i] > 0.0f) {
				bounds[0][i] = lo;
				bounds[1][i] = origin[i] + reach;
			} else {
				bounds[0][i] = origin[i] - reach;
				bounds[1][i] = hi;
			}
		} else {
			bounds[0][i] = lo;
			bounds[1][i] = hi;
		}
	}
	bounds.ExpandSelf(CM_BOX_EPSILON);
}

// [SECTION] the half-angle solvers

namespace {

// k0 + k1 cos t + k2 sin t = 0 with x = tan(t / 2): (k0 - k1) x^2 + 2 k2 x + (k0 + k1) = 0.
// The nearest root at or beyond minTan in the direction of the angle, below maxTan.
enum rootRule_t { EDGE_ROOTS, PLANE_ROOTS };

bool SolveHalfAngle(double k0, double k1, double k2, float angle, float maxTan, float minTan, rootRule_t rule,
					float &tanHalfAngle) {
	const double a = k0 - k1, b = k2, c = k0 + k1;
	double frac1, frac2;
	bool useSecond = true;
	if (a == 0.0) {
		if (b == 0.0) {
			return false;
		}
		frac1 = -c / (2.0 * b);
		frac2 = 1e10; // the tan-half of 180 degrees
	} else {
		const double d = b * b - c * a;
		if (d <= 0.0) {
			return false;
		}
		const double sqrtd = sqrt(d);
		const double q = b > 0.0 ? -b + sqrtd : -b - sqrtd;
		frac1 = q / a;
		if (q == 0.0) {
			frac2 = 0.0;
			useSecond = rule == EDGE_ROOTS;
		} else {
			frac2 = c / q;
		}
	}
	if (angle < 0.0f) {
		frac1 = -frac1;
		frac2 = -frac2;
	}
	double result = maxTan;
	if (frac1 >= minTan && frac1 < result) {
		result = frac1;
	}
	if (useSecond && frac2 >= minTan && frac2 < result) {
		result = frac2;
	}
	if (angle < 0.0f) {
		result = -result;
	}
	tanHalfAngle = static_cast<float>(result);
	return true;
}

// Where k0 + k1 cos t + k2 sin t is extreme: -k2 x^2 - 2 k1 x + k2 = 0, whose discriminant is
// k1^2 + k2^2.
bool SolveFurthest(double k1, double k2, float angle, float &tanHalfAngle) {
	const double d = k1 * k1 + k2 * k2;
	if (d <= 0.0) {
		return false;
	}
	const double sqrtd = sqrt(d);
	const double q = k1 < 0.0 ? k1 + sqrtd : k1 - sqrtd;
	double frac1 = -q / k2;
	double frac2 = k2 / q;
	if (angle < 0.0f) {
		frac1 = -frac1;
		frac2 = -frac2;
	}
	if (frac1 < 0.0 && frac2 < 0.0) {
		return false;
	}
	double result = frac1 > frac2 ? frac1 : frac2;
	if (angle < 0.0f) {
		result = -result;
	}
	tanHalfAngle = static_cast<float>(result);
	return true;
}

void EdgeCoefficients(const cm_traceWork_t *tw, const zxPluecker &pl1, const zxVec3 &vc, const zxVec3 &vd, double &k0,
					  double &k1, double &k2) {
	const zxPluecker pl2 = zxPluecker::Line((vc - tw->origin) * tw->matrix, (vd - tw->origin) * tw->matrix);
	const double p10 = pl1[0], p11 = pl1[1], p12 = pl1[2], p13 = pl1[3], p14 = pl1[4], p15 = pl1[5];
	// pl1 turned by t has elements 1, 2, 3 and 5 of cos t and sin t; these gather the
	// permuted inner product with pl2 by cos t and sin t
	k0 = pl2[0] * p14 + pl2[4] * p10;
	k1 = pl2[1] * p15 + pl2[2] * p13 + pl2[3] * p12 + pl2[5] * p11;
	k2 = pl2[1] * p12 - pl2[2] * p11 - pl2[3] * p15 + pl2[5] * p13;
}

void PointCoefficients(const cm_traceWork_t *tw, const zxVec3 &point, const zxPlane &plane, double &k0, double &k1,
					   double &k2) {
	const zxVec3 p = (point - tw->origin) * tw->matrix;
	const zxVec3 n = plane.Normal() * tw->matrix;
	const double d = static_cast<double>(plane.d) + plane.Normal() * tw->origin;
	k0 = static_cast<double>(n.z) * p.z + d;
	k1 = static_cast<double>(n.x) * p.x + static_cast<double>(n.y) * p.y;
	k2 = static_cast<double>(n.x) * p.y - static_cast<double>(n.y) * p.x;
}

bool RotateEdgeThroughEdge(const cm_traceWork_t *tw, const zxPluecker &pl1, const zxVec3 &vc, const zxVec3 &vd,
						   const float minTan, float &tanHalfAngle) {
	double k0, k1, k2;
	EdgeCoefficients(tw, pl1, vc, vd, k0, k1, k2);
	return SolveHalfAngle(k0, k1, k2, tw->angle, tw->maxTan, minTan, EDGE_ROOTS, tanHalfAngle);
}

bool EdgeFurthestFromEdge(const cm_traceWork_t *tw, const zxPluecker &pl1, const zxVec3 &vc, const zxVec3 &vd,
						  float &tanHalfAngle, double &dir) {
	tanHalfAngle = 0.0f;
	double k0, k1, k2;
	EdgeCoefficients(tw, pl1, vc, vd, k0, k1, k2);
	const double s = k0 + k1;
	if (tw->angle > 0.0f) {
		dir = s > 0.0 ? k2 : -k2;
	} else {
		dir = s > 0.0 ? -k2 : k2;
	}
	if (dir <= 0.0) {
		return true;
	}
	return SolveFurthest(k1, k2, tw->angle, tanHalfAngle);
}

bool RotatePointThroughPlane(const cm_traceWork_t *tw, const zxVec3 &point, const zxPlane &plane, const float angle,
							 const float minTan, float &tanHalfAngle) {
	double k0, k1, k2;
	PointCoefficients(tw, point, plane, k0, k1, k2);
	return SolveHalfAngle(k0, k1, k2, angle, tw->maxTan, minTan, PLANE_ROOTS, tanHalfAngle);
}

bool PointFurthestFromPlane(const cm_traceWork_t *tw, const zxVec3 &point, const zxPlane &plane, const float angle,
							float &tanHalfAngle, double &dir) {
	tanHalfAngle = 0.0f;
	double k0, k1, k2;
	PointCoefficients(tw, point, plane, k0, k1, k2);
	dir = angle < 0.0f ? -k2 : k2;
	if (dir <= 0.0) {
		return true;
	}
	return SolveFurthest(k1, k2, angle, tanHalfAngle);
}

// The collision of a point turning about the work's axis with the plane moved out by the
// clip epsilon; origin is the point's foot on the axis.
bool RotatePointThroughEpsilonPlane(const cm_traceWork_t *tw, const zxVec3 &point, const zxVec3 &endPoint,
									const zxPlane &plane, const float angle, const zxVec3 &origin,
									float &tanHalfAngle, zxVec3 &collisionPoint, zxVec3 &endDir) {
	zxPlane epsPlane = plane;
	epsPlane.d -= CM_CLIP_EPSILON;
	const float originDist = epsPlane.Distance(origin);
	if (originDist * originDist > (point - origin).LengthSqr()) {
		return false; // the circle does not reach the plane
	}
	zxVec3 startDir = (point - origin).Cross(tw->axis);
	if (angle < 0.0f) {
		startDir = -startDir;
	}
	if (startDir * plane.Normal() >= 0.0f) {
		// moving away at the start
		if (epsPlane.Distance(endPoint) >= 0.0f) {
			return false;
		}
		endDir = (endPoint - origin).Cross(tw->axis);
		if (angle < 0.0f) {
			endDir = -endDir;
		}
		if (endDir * plane.Normal() > 0.0f) {
			return false;
		}
	}
	if (epsPlane.Distance(point) <= 1e-4f) {
		// already within the margin: how far until it leaves it
		float startTan;
		double dir;
		if (!PointFurthestFromPlane(tw, point, plane, angle, startTan, dir)) {
			return false;
		}
		if (dir <= 0.0) {
			tanHalfAngle = 0.0f;
		} else {
			if (!(fabsf(startTan) < tw->maxTan)) {
				return false;
			}
			if (!RotatePointThroughPlane(tw, point, epsPlane, angle, fabsf(startTan), tanHalfAngle)) {
				tanHalfAngle = startTan;
			}
		}
	} else if (!RotatePointThroughPlane(tw, point, epsPlane, angle, 0.0f, tanHalfAngle)) {
		return false;
	}
	collisionPoint = point;
	if (tanHalfAngle != 0.0f) {
		CM_RotatePoint(collisionPoint, tw->origin, tw->axis, tanHalfAngle);
	}
	endDir = (collisionPoint - origin).Cross(tw->axis);
	if (angle < 0.0f) {
		endDir = -endDir;
	}
	return true;
}

// Whether the turning edge va - vb, turned by the tan-half, meets vc - vd within both.
bool CollisionBetweenEdgeBounds(const cm_traceWork_t *tw, const zxVec3 &va, const zxVec3 &vb, const zxVec3 &vc,
								const zxVec3 &vd, const float tanHalfAngle, zxVec3 &collisionPoint,
								zxVec3 &collisionNormal) {
	zxVec3 at = va, bt = vb;
	if (tanHalfAngle != 0.0f) {
		CM_RotateEdge(at, bt, tw->origin, tw->axis, tanHalfAngle);
	}
	const zxVec3 dir1 = (at - tw->origin).Cross(tw->axis);
	const zxVec3 dir2 = (bt - tw->origin).Cross(tw->axis);
	zxVec3 dir = dir1.LengthSqr() > dir2.LengthSqr() ? dir1 : dir2;
	if (tw->angle < 0.0f) {
		dir = -dir;
	}
	const zxPluecker pl1 = zxPluecker::Line(at, bt);
	float d1 = zxPluecker::Ray(vc, dir).PermutedInnerProduct(pl1);
	float d2 = zxPluecker::Ray(vd, dir).PermutedInnerProduct(pl1);
	if ((d1 > 0.0f && d2 > 0.0f) || (d1 < 0.0f && d2 < 0.0f)) {
		return false;
	}
	const zxPluecker pl2 = zxPluecker::Line(vc, vd);
	d1 = zxPluecker::Ray(at, dir).PermutedInnerProduct(pl2);
	d2 = zxPluecker::Ray(bt, dir).PermutedInnerProduct(pl2);
	if ((d1 > 0.0f && d2 > 0.0f) || (d1 < 0.0f && d2 < 0.0f)) {
		return false;
	}
	const zxVec3 n = (vd - vc).Cross(dir);
	const float k = n * vc;
	d1 = n * at - k;
	d2 = n * bt - k;
	if (d1 == d2) {
		return false;
	}
	collisionPoint = at + (bt - at) * (d1 / (d1 - d2));
	collisionNormal = (bt - at).Cross(vd - vc);
	return true;
}

// The ray must pass every edge line on the inner side: not positive for a reversed edge,
// not negative for a forward one.
inline bool PassesInside(float product, int edgeNum) {
	return edgeNum < 0 ? !(product > 0.0f) : !(product < 0.0f);
}

} // namespace

// [SECTION] rotation primitives

void zxCollisionModelManagerLocal::RotateTrmVertexThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *poly,
																 cm_trmVertex_t *v, int vertexNum) {
	if (tw->isConvex && tw->axisIntersectsTrm && v->polygonSide) {
		return;
	}
	if (!v->rotationBounds.IntersectsBounds(poly->bounds)) {
		return;
	}
	if (v->rotationBounds.PlaneSide(poly->plane, CM_PLANE_SIDE_EPSILON) != PLANESIDE_CROSS) {
		return;
	}
	float tanHalfAngle;
	zxVec3 collisionPoint, endDir;
	if (!RotatePointThroughEpsilonPlane(tw, v->p, v->endp, poly->plane, tw->angle, v->rotationOrigin, tanHalfAngle,
										collisionPoint, endDir)) {
		return;
	}
	if (!(fabsf(tanHalfAngle) < tw->maxTan)) {
		return;
	}
	const zxPluecker ray = zxPluecker::Ray(collisionPoint, endDir);
	for (int i = 0; i < poly->numEdges; i++) {
		if (!PassesInside(ray.PermutedInnerProduct(tw->polygonEdgePlueckerCache[i]), poly->edges[i])) {
			return;
		}
	}
	tw->maxTan = fabsf(tanHalfAngle);
	CM_SetContact(tw, CONTACT_TRMVERTEX, poly->plane.Normal(), poly->plane.Dist(), poly, CM_PolygonIdentity(poly),
				  vertexNum, collisionPoint);
}

void zxCollisionModelManagerLocal::RotateVertexThroughTrmPolygon(cm_traceWork_t *tw, cm_trmPolygon_t *trmpoly,
																 cm_polygon_t *poly, cm_vertex_t *v,
																 const zxVec3 &rotationOrigin) {
	if (tw->isConvex && tw->axisIntersectsTrm && trmpoly->plane.Distance(v->p) < 0.0f) {
		return;
	}
	if (!trmpoly->rotationBounds.ContainsPoint(v->p)) {
		return;
	}
	if ((v->p - rotationOrigin).LengthSqr() < ROTATION_AXIS_EPSILON_SQR) {
		return;
	}
	zxVec3 endp = v->p;
	tw->modelVertexRotation.RotatePoint(endp);
	float tanHalfAngle;
	zxVec3 collisionPoint, endDir;
	if (!RotatePointThroughEpsilonPlane(tw, v->p, endp, trmpoly->plane, -tw->angle, rotationOrigin, tanHalfAngle,
										collisionPoint, endDir)) {
		return;
	}
	if (!(fabsf(tanHalfAngle) < tw->maxTan)) {
		return;
	}
	const zxPluecker ray = zxPluecker::Ray(collisionPoint, endDir);
	for (int i = 0; i < trmpoly->numEdges; i++) {
		const int edgeNum = trmpoly->edges[i];
		if (!PassesInside(ray.PermutedInnerProduct(tw->edges[abs(edgeNum)].pl), edgeNum)) {
			return;
		}
	}
	tw->maxTan = fabsf(tanHalfAngle);
	CM_SetContact(tw, CONTACT_MODELVERTEX, -trmpoly->plane.Normal(), -(trmpoly->plane.Normal() * v->p), poly,
				  static_cast<int>(v - tw->model->vertices), static_cast<int>(trmpoly - tw->polys), v->p);
}

void zxCollisionModelManagerLocal::RotateTrmEdgeThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *poly,
															   cm_trmEdge_t *trmEdge) {
	if (tw->isConvex && tw->axisIntersectsTrm && tw->vertices[trmEdge->vertexNum[0]].polygonSide &&
		tw->vertices[trmEdge->vertexNum[1]].polygonSide) {
		return;
	}
	if (!trmEdge->rotationBounds.IntersectsBounds(poly->bounds)) {
		return;
	}
	if (trmEdge->rotationBounds.PlaneSide(poly->plane, CM_PLANE_SIDE_EPSILON) != PLANESIDE_CROSS) {
		return;
	}
	cm_model_t *model = tw->model;
	for (int i = 0; i < poly->numEdges; i++) {
		const int edgeNum = poly->edges[i];
		cm_edge_t *edge = model->edges + abs(edgeNum);
		// an edge stamped by another polygon may have been left untested there (its plane or
		// bounds kept the trace-model edge out), so every polygon tests its own edges
		if (edge->internal) {
			continue;
		}
		const cm_vertex_t *va = model->vertices + edge->vertexNum[edgeNum < 0 ? 1 : 0];
		const cm_vertex_t *vb = model->vertices + edge->vertexNum[edgeNum < 0 ? 0 : 1];
		zxBounds edgeBounds;
		edgeBounds.Clear();
		edgeBounds.AddPoint(va->p);
		edgeBounds.AddPoint(vb->p);
		if (!trmEdge->rotationBounds.IntersectsBounds(edgeBounds)) {
			continue;
		}
		const zxVec3 &v0 = model->vertices[edge->vertexNum[0]].p;
		const zxVec3 &v1 = model->vertices[edge->vertexNum[1]].p;
		const float f1 = trmEdge->pl.PermutedInnerProduct(tw->polygonEdgePlueckerCache[i]);
		const float f2 = trmEdge->pl.PermutedInnerProduct(
			zxPluecker::Line(v0 + EDGE_EPSILON_INSIDE * edge->normal, v1 + EDGE_EPSILON_INSIDE * edge->normal));
		float tanHalfAngle = 0.0f;
		float minTan = 0.0f;
		float margin = CM_CLIP_EPSILON;
		bool decided = false; // the tan-half is known without solving
		bool fallback = false;
		float fallbackTan = 0.0f;
		if (OppositeSigns(f1, f2)) {
			// already within the margin of the edge: how far until it leaves it
			float startTan;
			double dir;
			if (!EdgeFurthestFromEdge(tw, trmEdge->plzaxis, va->p, vb->p, startTan, dir)) {
				continue;
			}
			if (dir <= 0.0) {
				decided = true;
			} else {
				if (!(fabsf(startTan) < tw->maxTan)) {
					continue;
				}
				minTan = fabsf(startTan);
				margin = EDGE_EPSILON_INSIDE;
				fallback = true;
				fallbackTan = startTan;
			}
		}
		// The lines meet up to twice within a piece; when the nearer meeting lies beyond
		// either edge's ends the farther one may still be a collision.
		zxVec3 collisionPoint, collisionNormal;
		bool found = false;
		for (int attempt = 0; attempt < 2 && !found; attempt++) {
			if (!decided && !RotateEdgeThroughEdge(tw, trmEdge->plzaxis, va->p + margin * edge->normal,
												   vb->p + margin * edge->normal, minTan, tanHalfAngle)) {
				if (!fallback || attempt > 0) {
					break;
				}
				tanHalfAngle = fallbackTan;
				decided = true;
			}
			if (!(fabsf(tanHalfAngle) < tw->maxTan)) {
				break;
			}
			// within the ends of the edge the lines met: the one moved out by the margin
			if (!CollisionBetweenEdgeBounds(tw, trmEdge->start, trmEdge->end, va->p + margin * edge->normal,
											vb->p + margin * edge->normal, tanHalfAngle, collisionPoint,
											collisionNormal)) {
				if (decided) {
					break;
				}
				minTan = nextafterf(fabsf(tanHalfAngle), zxMath::INFINITY);
				continue;
			}
			// the point where the edge itself cuts the turned edge, where it does
			zxVec3 pointOnEdge, unused;
			if (CollisionBetweenEdgeBounds(tw, trmEdge->start, trmEdge->end, va->p, vb->p, tanHalfAngle, pointOnEdge,
										   unused)) {
				collisionPoint = pointOnEdge;
			}
			if ((collisionPoint - AxisFoot(collisionPoint, tw->origin, tw->axis)).LengthSqr() <
				ROTATION_AXIS_EPSILON_SQR) {
				break;
			}
			found = true;
		}
		if (!found) {
			continue;
		}
		tw->maxTan = fabsf(tanHalfAngle);
		// the plane through the model edge facing the trace-model edge
		zxVec3 normal = collisionNormal;
		normal.Normalize();
		float dist = normal * va->p;
		if (normal * trmEdge->start - dist < 0.0f) {
			normal = -normal;
			dist = -dist;
		}
		CM_SetContact(tw, CONTACT_EDGE, normal, dist, poly, edgeNum, static_cast<int>(trmEdge - tw->edges),
					  collisionPoint);
		if (tw->maxTan == 0.0f) {
			break;
		}
	}
}

bool zxCollisionModelManagerLocal::RotateTrmThroughPolygon(cm_traceWork_t *tw, cm_polygon_t *p) {
	if (!CM_FirstMeeting(p, checkCount, tw)) {
		return false;
	}
	if (tw->isConvex && p->plane.Distance(tw->start) < 0.0f && tw->axisIntersectsTrm) {
		return false;
	}
	if (fabsf(p->bounds.PlaneDistance(tw->heartPlane1)) > tw->maxDistFromHeartPlane1) {
		return false;
	}
	const cmPolygonSide_t side = CM_PolygonSide(tw, p);
	if (side != CM_POLYGON_TEST) {
		return side == CM_POLYGON_STOP;
	}
	for (int i = 0; i < tw->numVerts; i++) {
		tw->vertices[i].polygonSide = SignBit(p->plane.Distance(tw->vertices[i].p));
	}
	CM_FillPolygonEdgeLines(tw, p, checkCount, [tw](int i, cm_vertex_t *v) {
		tw->polygonRotationOriginCache[i] = AxisFoot(v->p, tw->origin, tw->axis);
	});
	tw->polygonRotationOriginCache[p->numEdges] = tw->polygonRotationOriginCache[0];

	if (tw->pointTrace) {
		RotateTrmVertexThroughPolygon(tw, p, &tw->vertices[0], 0);
	} else {
		CM_TestPolygonFeatures(
			tw, p, checkCount,
			[this, tw, p](cm_trmVertex_t *v, int i) { RotateTrmVertexThroughPolygon(tw, p, v, i); },
			[this, tw, p](cm_trmEdge_t *edge) { RotateTrmEdgeThroughPolygon(tw, p, edge); },
			[this, tw, p](cm_vertex_t *v, int i, int k) {
				for (int j = 0; j < tw->numPolys; j++) {
					if (tw->polys[j].used) {
						RotateVertexThroughTrmPolygon(tw, &tw->polys[j], p, v, tw->polygonRotationOriginCache[i + k]);
					}
				}
			});
	}
	return tw->maxTan == 0.0f;
}

// [SECTION] rotation

void zxCollisionModelManagerLocal::Rotation180(trace_t *results, const zxVec3 &rorg, const zxVec3 &axis,
											   const float startAngle, const float endAngle, const zxVec3 &start,
											   const zxTraceModel *trm, const zxMat3 &trmAxis, int contentMask,
											   cmHandle_t model, const zxVec3 &modelOrigin, const zxMat3 &modelAxis) {
	if (!ValidQueryHandle(model, "Rotation180")) {
		return;
	}
	cm_traceWork_t *tw = &rotationWork;
	checkCount++;
	CM_ResetTraceWork(tw, models[model], contentMask);
	tw->rotation = true;
	float angle = endAngle - startAngle;
	angle = angle < -180.0f ? -180.0f : (angle > 180.0f ? 180.0f : angle);
	tw->angle = angle;
	const float initialTan = fabsf(tanf(angle * (zxMath::PI / 360.0f)));
	tw->maxTan = initialTan;
	tw->start = start - modelOrigin;
	tw->axis = axis;
	tw->origin = rorg - modelOrigin;
	tw->origin -= axis * (axis * tw->origin - axis * tw->start);
	tw->radius = (tw->start - tw->origin).Length();

	// the sagitta of a chord of the arc walk
	const float d = tw->radius * tw->radius - (ROTATION_CHORD_LENGTH * 0.5f) * (ROTATION_CHORD_LENGTH * 0.5f);
	const float maxErr = d > 0.0f ? tw->radius - sqrtf(d) : tw->radius;

	const bool modelRotated = modelAxis != mat3_identity;
	const zxMat3 invModelAxis = modelRotated ? modelAxis.Transpose() : mat3_identity;
	if (modelRotated) {
		tw->axis *= invModelAxis;
		tw->origin *= invModelAxis;
	}
	const zxRotation startRotation(tw->origin, tw->axis, startAngle);
	const zxRotation endRotation(tw->origin, tw->axis, endAngle);
	zxVec3 left, down;
	tw->axis.NormalVectors(left, down);
	for (int i = 0; i < 3; i++) {
		tw->matrix[i][0] = left[i];
		tw->matrix[i][1] = -down[i];
		tw->matrix[i][2] = tw->axis[i];
	}

	auto finish = [&](const zxMat3 &endAxisBase, bool point) {
		*results = tw->trace;
		if (tw->maxTan == initialTan) {
			results->fraction = 1.0f;
		} else {
			results->fraction = fabsf(atanf(tw->maxTan) * (360.0f / zxMath::PI) / angle);
			// rounding must not carry a contact past the end of the piece
			if (results->fraction > 1.0f) {
				results->fraction = 1.0f;
			}
		}
		const zxRotation done(rorg, axis, startAngle + (endAngle - startAngle) * results->fraction);
		results->endpos = start;
		done.RotatePoint(results->endpos);
		results->endAxis = point ? mat3_identity : endAxisBase * done.ToMat3();
		if (results->fraction < 1.0f) {
			CM_ContactToWorld(results->c, modelRotated, modelOrigin, modelAxis);
		}
	};

	if (CM_IsPointTraceModel(trm)) {
		if (modelRotated) {
			tw->start *= invModelAxis;
		}
		tw->end = tw->start;
		if (startAngle != 0.0f) {
			startRotation.RotatePoint(tw->start);
		}
		endRotation.RotatePoint(tw->end);
		cm_trmVertex_t &v = tw->vertices[0];
		tw->numVerts = 1;
		v.used = true;
		v.p = tw->start;
		v.endp = tw->end;
		v.rotationOrigin = AxisFoot(v.p, tw->origin, tw->axis);
		BoundsForRotation(v.rotationOrigin, tw->axis, tw->start, tw->end, v.rotationBounds);
		tw->bounds = v.rotationBounds;
		tw->numEdges = tw->numPolys = 0;
		tw->pointTrace = true;
		tw->extents.Set(maxErr + CM_BOX_EPSILON, maxErr + CM_BOX_EPSILON, maxErr + CM_BOX_EPSILON);
		tw->heartPlane1.SetNormal(tw->axis);
		tw->heartPlane1.FitThroughPoint(tw->start);
		tw->maxDistFromHeartPlane1 = CM_BOX_EPSILON;

		// A single chord misses leaves the arc bulges into: walk the arc in chords no
		// longer than the extents allow for, up to the chord of the nearest contact.
		if (tw->model->node) {
			const float turn = fabsf(angle) * zxMath::M_DEG2RAD;
			const float chordsNeeded = ceilf(tw->radius * turn / ROTATION_CHORD_LENGTH);
			const int chords = chordsNeeded < 1.0f ? 1 : (chordsNeeded > MAX_ROTATION_CHORDS ? MAX_ROTATION_CHORDS : static_cast<int>(chordsNeeded));
			if (chordsNeeded > MAX_ROTATION_CHORDS) {
				// longer chords on a huge circle: widen the walk by their own sagitta
				const float sagitta = tw->radius * (1.0f - cosf(turn / (2.0f * chords)));
				tw->extents.Set(sagitta + CM_BOX_EPSILON, sagitta + CM_BOX_EPSILON, sagitta + CM_BOX_EPSILON);
			}
			zxVec3 p1 = tw->start;
			for (int i = 1; i <= chords; i++) {
				zxVec3 p2 = tw->end;
				if (i < chords) {
					p2 = tw->start;
					zxRotation(tw->origin, tw->axis, angle * i / chords).RotatePoint(p2);
				}
				TraceThroughAxialBSPTree_r(tw, tw->model->node, 0.0f, 1.0f, p1, p2);
				if (tw->maxTan != initialTan) {
					// contacts in later chords lie farther along the arc
					const float hitAngle = atanf(tw->maxTan) * (360.0f / zxMath::PI);
					if (hitAngle <= fabsf(angle) * i / chords) {
						break;
					}
				}
				p1 = p2;
			}
		}
		finish(mat3_identity, true);
		return;
	}

	tw->pointTrace = false;
	tw->end = tw->start;
	PlaceTrm(tw, trm, trmAxis, modelRotated, invModelAxis);
	for (int i = 0; i < tw->numVerts; i++) {
		cm_trmVertex_t &v = tw->vertices[i];
		v.endp = v.p;
		if (startAngle != 0.0f) {
			startRotation.RotatePoint(v.p);
		}
		endRotation.RotatePoint(v.endp);
	}
	tw->end = tw->start;
	if (startAngle != 0.0f) {
		startRotation.RotatePoint(tw->start);
	}
	endRotation.RotatePoint(tw->end);

	for (int i = 0; i < tw->numVerts; i++) {
		cm_trmVertex_t &v = tw->vertices[i];
		v.rotationOrigin = AxisFoot(v.p, tw->origin, tw->axis);
		BoundsForRotation(v.rotationOrigin, tw->axis, v.p, v.endp, v.rotationBounds);
		v.used = (v.p - v.rotationOrigin).LengthSqr() > ROTATION_AXIS_EPSILON_SQR;
	}
	for (int i = 1; i <= tw->numEdges; i++) {
		cm_trmEdge_t &edge = tw->edges[i];
		const cm_trmVertex_t &v0 = tw->vertices[edge.vertexNum[0]];
		const cm_trmVertex_t &v1 = tw->vertices[edge.vertexNum[1]];
		edge.used = v0.used || v1.used;
		edge.start = v0.p;
		edge.end = v1.p;
		edge.pl.FromLine(edge.start, edge.end);
		edge.plzaxis.FromLine((edge.start - tw->origin) * tw->matrix, (edge.end - tw->origin) * tw->matrix);
		edge.rotationBounds = v0.rotationBounds;
		edge.rotationBounds.AddBounds(v1.rotationBounds);
		edge.bitNum = 0;
	}
	tw->bounds.Clear();
	// a later piece starts turned: its polygons face as its turned vertices do
	const zxMat3 startTurn = startAngle != 0.0f ? startRotation.ToMat3() : mat3_identity;
	for (int i = 0; i < tw->numPolys; i++) {
		cm_trmPolygon_t &poly = tw->polys[i];
		poly.used = true;
		if (startAngle != 0.0f) {
			poly.plane.SetNormal(poly.plane.Normal() * startTurn);
		}
		poly.plane.FitThroughPoint(tw->edges[abs(poly.edges[0])].start);
		poly.rotationBounds.Clear();
		for (int j = 0; j < poly.numEdges; j++) {
			poly.rotationBounds.AddBounds(tw->edges[abs(poly.edges[j])].rotationBounds);
		}
		tw->bounds.AddBounds(poly.rotationBounds);
	}
	for (int i = 0; i < 3; i++) {
		tw->size[0][i] = tw->bounds[0][i] - tw->start[i];
		tw->size[1][i] = tw->bounds[1][i] - tw->start[i];
	}
	CM_SetExtents(tw, maxErr + CM_BOX_EPSILON);

	// whether the axis passes through the convex trace model
	if (tw->isConvex) {
		if (tw->start == tw->origin) {
			tw->axisIntersectsTrm = true;
		} else {
			const zxPluecker axisLine = zxPluecker::Ray(tw->origin, tw->axis);
			for (int i = 0; i < tw->numPolys && !tw->axisIntersectsTrm; i++) {
				const cm_trmPolygon_t &poly = tw->polys[i];
				if (poly.plane.Normal() * tw->axis > 0.0f) {
					continue;
				}
				int j;
				for (j = 0; j < poly.numEdges; j++) {
					const int edgeNum = poly.edges[j];
					cm_trmEdge_t &edge = tw->edges[abs(edgeNum)];
					if (!(edge.bitNum & 2)) {
						edge.bitNum = static_cast<unsigned short>(SignBit(axisLine.PermutedInnerProduct(edge.pl)) | 2);
					}
					if ((edge.bitNum & 1) != (edgeNum < 0 ? 1 : 0)) {
						break;
					}
				}
				if (j >= poly.numEdges) {
					tw->axisIntersectsTrm = true;
				}
			}
		}
	}

	tw->heartPlane1.SetNormal(tw->axis);
	tw->heartPlane1.FitThroughPoint(tw->start);
	tw->maxDistFromHeartPlane1 = 0.0f;
	for (int i = 0; i < tw->numVerts; i++) {
		const float dist = fabsf(tw->heartPlane1.Distance(tw->vertices[i].p));
		if (dist > tw->maxDistFromHeartPlane1) {
			tw->maxDistFromHeartPlane1 = dist;
		}
	}
	tw->maxDistFromHeartPlane1 += CM_BOX_EPSILON;
	tw->modelVertexRotation.Set(tw->origin, tw->axis, -tw->angle);

	TraceThroughModel(tw);
	finish(trmAxis, false);
}

void zxCollisionModelManagerLocal::Rotation(trace_t *results, const zxVec3 &start, const zxRotation &rotation,
											const zxTraceModel *trm, const zxMat3 &trmAxis, int contentMask,
											cmHandle_t model, const zxVec3 &modelOrigin, const zxMat3 &modelAxis) {
	memset(results, 0, sizeof(*results));
	const float angle = rotation.GetAngle();
	if (angle == 0.0f) {
		// a position test, with the handle checked as the other queries check it
		if (ValidQueryHandle(model, "Rotation")) {
			ContentsTrm(results, start, trm, trmAxis, contentMask, model, modelOrigin, modelAxis);
		}
		return;
	}
	if (angle >= 180.0f || angle <= -180.0f) {
		float maxAngle, step;
		if (angle >= 360.0f) {
			maxAngle = 360.0f;
			step = 120.0f;
		} else if (angle <= -360.0f) {
			maxAngle = -360.0f;
			step = -120.0f;
		} else {
			maxAngle = angle;
			step = angle * 0.5f;
		}
		float last = 0.0f;
		for (float a = step; fabsf(a) < fabsf(maxAngle) + 1.0f; a += step) {
			Rotation180(results, rotation.GetOrigin(), rotation.GetVec(), last, a, start, trm, trmAxis, contentMask,
						model, modelOrigin, modelAxis);
			if (results->fraction < 1.0f) {
				results->fraction = (last + step * results->fraction) / angle;
				return;
			}
			last = a;
		}
		results->fraction = 1.0f;
		return;
	}
	Rotation180(results, rotation.GetOrigin(), rotation.GetVec(), 0.0f, angle, start, trm, trmAxis, contentMask, model,
				modelOrigin, modelAxis);
}
