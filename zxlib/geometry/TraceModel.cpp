// Trace models: the fixed shape topologies and their builders, edge normals, transforms,
// silhouettes, the polygon extrusion and the mass properties.
//
// Index:
//   [SECTION] fixed topologies
//   [SECTION] shape builders
//   [SECTION] edge normals and transforms
//   [SECTION] silhouettes
//   [SECTION] mass properties

#include "zxlib/geometry/TraceModel.h"

#include <cstring>

#include "framework/Common.h"
#include "zxlib/Heap.h"
#include "zxlib/Lib.h"
#include "zxlib/containers/Scratch.h"
#include "zxlib/geometry/Winding.h"
#include "zxlib/math/Math.h"

// Edges whose polygons meet at a normal dot product below this are sharp.
static constexpr float SHARP_EDGE_DOT = -0.7f;

// Winding points up to this count are copied on the stack, more go to the heap.
static constexpr int MAX_STACK_POLYGON_POINTS = 64;

// A signed edge number carries its walking direction, so the start of a backwards edge is its
// v[1]. Edge number 0 would fall into the backwards branch and read edges[0], whose vertices no
// builder fills, so callers must pass numbers whose absolute value starts at 1.
static int StartVertex(const traceModelEdge_t *edges, const int edgeNum) {
	return edgeNum > 0 ? edges[edgeNum].v[0] : edges[-edgeNum].v[1];
}

// Mirror of StartVertex. In a closed loop the end of one directed edge is the start of the next,
// which is what lets the loops below collect start vertices only.
static int EndVertex(const traceModelEdge_t *edges, const int edgeNum) {
	return edgeNum > 0 ? edges[edgeNum].v[1] : edges[-edgeNum].v[0];
}

// The plane through the start and end of the first directed edge and the end of the
// second, and the bounds of the start vertices of all directed edges.
static void SetPolygonPlaneFromEdges(zxTraceModel &trm, const int polyNum) {
	traceModelPoly_t &poly = trm.polys[polyNum];
	const zxVec3 &p0 = trm.verts[StartVertex(trm.edges, poly.edges[0])];
	const zxVec3 &p1 = trm.verts[EndVertex(trm.edges, poly.edges[0])];
	const zxVec3 &p2 = trm.verts[EndVertex(trm.edges, poly.edges[1])];
	// The loop runs counter-clockwise seen from outside, so this cross product points outwards.
	// The first three points of the loop must not lie on one line, or the product is zero and
	// gives no direction.
	poly.normal = (p1 - p0).Cross(p2 - p0);
	poly.normal.Normalize();
	poly.dist = poly.normal * p0;
	poly.bounds.Clear();
	for (int j = 0; j < poly.numEdges; j++) {
		poly.bounds.AddPoint(trm.verts[StartVertex(trm.edges, poly.edges[j])]);
	}
}

//
// [SECTION] fixed topologies
//

static const int boxEdgeVerts[12][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
// Signs follow the walk around the face: { -4, -3, -2, -1 } visits vertices 0, 3, 2, 1 and so runs
// counter-clockwise seen from below, while { 5, 6, 7, 8 } visits 4, 5, 6, 7 for the top.
static const int boxPolyEdges[6][4] = { { -4, -3, -2, -1 }, { 5, 6, 7, 8 }, { 1, 10, -5, -9 }, { 2, 11, -6, -10 }, { 3, 12, -7, -11 }, { 4, 9, -8, -12 } };
// Indexed like boxPolyEdges. SetupBox assigns distances and flattens bounds by the same index, so
// the order of the three must change together.
static const float boxPolyNormals[6][3] = { { 0.0f, 0.0f, -1.0f }, { 0.0f, 0.0f, 1.0f }, { 0.0f, -1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { -1.0f, 0.0f, 0.0f } };

static const int octahedronEdgeVerts[12][2] = { { 4, 0 }, { 0, 2 }, { 2, 4 }, { 2, 1 }, { 1, 4 }, { 1, 3 }, { 3, 4 }, { 3, 0 }, { 5, 2 }, { 0, 5 }, { 5, 1 }, { 5, 3 } };
// Every edge appears in two polygons with opposite signs, such as edge 2 in the first and -2 in
// the fifth. The plane builder, the edge normals and the mass integrals rely on this winding.
static const int octahedronPolyEdges[8][3] = { { 1, 2, 3 }, { -3, 4, 5 }, { -5, 6, 7 }, { -7, 8, -1 }, { 9, -2, 10 }, { 11, -4, -9 }, { 12, -6, -11 }, { -10, -8, -12 } };

static const int dodecahedronEdgeVerts[30][2] = {
	{ 0, 8 }, { 8, 9 }, { 9, 4 }, { 4, 16 }, { 16, 0 }, { 16, 17 }, { 17, 2 }, { 2, 12 }, { 12, 0 }, { 2, 10 }, { 10, 3 }, { 3, 13 }, { 13, 12 }, { 9, 5 }, { 5, 15 }, { 15, 14 }, { 14, 4 }, { 3, 19 }, { 19, 18 }, { 18, 1 }, { 1, 13 }, { 7, 11 }, { 11, 6 }, { 6, 14 }, { 15, 7 }, { 1, 8 }, { 18, 5 }, { 6, 17 }, { 11, 10 }, { 19, 7 }
};
static const int dodecahedronPolyEdges[12][5] = {
	{ 1, 2, 3, 4, 5 }, { -5, 6, 7, 8, 9 }, { -8, 10, 11, 12, 13 }, { 14, 15, 16, 17, -3 }, { 18, 19, 20, 21, -12 }, { 22, 23, 24, -16, 25 }, { -9, -13, -21, 26, -1 }, { -26, -20, 27, -14, -2 }, { -4, -17, -24, 28, -6 }, { -23, 29, -10, -7, -28 }, { -25, -15, -27, -19, 30 }, { -30, -18, -11, -29, -22 }
};

static const int boneEdgeVerts[9][2] = { { 0, 1 }, { 0, 2 }, { 0, 3 }, { 1, 2 }, { 2, 3 }, { 3, 1 }, { 1, 4 }, { 2, 4 }, { 3, 4 } };
// The first three triangles meet at vertex 0 and the last three at vertex 4. The shared triangle
// 1, 2, 3 lies inside the shape and is therefore not listed as a polygon.
static const int bonePolyEdges[6][3] = { { 2, -4, -1 }, { 3, -5, -2 }, { 1, -6, -3 }, { 4, 8, -7 }, { 5, 9, -8 }, { 6, 7, -9 } };

// Sets type, counts, edges and polygon edge lists; vertices and planes stay as they were.
static void InitTopology(zxTraceModel &trm, const traceModel_t type, const int numVerts, const int *edgeVerts,
						 const int numEdges, const int *polyEdges, const int numPolys, const int edgesPerPoly) {
	trm.type = type;
	trm.numVerts = numVerts;
	trm.numEdges = numEdges;
	trm.numPolys = numPolys;
	for (int i = 0; i < numEdges; i++) {
		// The vertex table counts from 0 but edges are stored from 1, because 0 has no sign and
		// could not be walked backwards.
		trm.edges[i + 1].v[0] = edgeVerts[i * 2 + 0];
		trm.edges[i + 1].v[1] = edgeVerts[i * 2 + 1];
	}
	for (int i = 0; i < numPolys; i++) {
		trm.polys[i].numEdges = edgesPerPoly;
		for (int j = 0; j < edgesPerPoly; j++) {
			trm.polys[i].edges[j] = polyEdges[i * edgesPerPoly + j];
		}
	}
	trm.isConvex = true;
}

// The face normals of a box are constant, so they come from a table instead of from vertices.
// Vertices, distances and bounds are still unset afterwards and need SetupBox.
void zxTraceModel::InitBox() {
	InitTopology(*this, TRM_BOX, 8, &boxEdgeVerts[0][0], 12, &boxPolyEdges[0][0], 6, 4);
	for (int i = 0; i < 6; i++) {
		polys[i].normal.Set(boxPolyNormals[i][0], boxPolyNormals[i][1], boxPolyNormals[i][2]);
	}
	// the faces meet at right angles: no edge is sharp, so no vertex is read here
	GenerateEdgeNormals();
}

// Topology only: the planes depend on the proportions of the bounds, so SetupOctahedron computes
// them along with the edge normals on each call.
void zxTraceModel::InitOctahedron() {
	InitTopology(*this, TRM_OCTAHEDRON, 6, &octahedronEdgeVerts[0][0], 12, &octahedronPolyEdges[0][0], 8, 3);
}

void zxTraceModel::InitDodecahedron() {
	InitTopology(*this, TRM_DODECAHEDRON, 20, &dodecahedronEdgeVerts[0][0], 30, &dodecahedronPolyEdges[0][0], 12,
				 5);
}

void zxTraceModel::InitBone() {
	InitTopology(*this, TRM_BONE, 5, &boneEdgeVerts[0][0], 9, &bonePolyEdges[0][0], 6, 3);
}

//
// [SECTION] shape builders
//

static zxBounds CenteredBounds(const float halfX, const float halfY, const float halfZ) {
	return zxBounds(zxVec3(-halfX, -halfY, -halfZ), zxVec3(halfX, halfY, halfZ));
}

void zxTraceModel::SetupBox(const zxBounds &boxBounds) {
	const zxBounds bb = boxBounds; // may be this model's own bounds

	// the edge normals do not depend on the size: computed once by InitBox
	if (type != TRM_BOX) {
		InitBox();
	}
	// The corner order has to match boxEdgeVerts: vertices 0 to 3 form the bottom ring and 4 to 7
	// lie above them in the same order.
	offset = bb.GetCenter();
	bb.ToPoints(verts);

	// With an axis-aligned normal, normal * p = dist reduces to one coordinate, negated where the
	// normal points down its axis. A box from z = -2 to z = 3 gets -(-2) = 2 for the bottom and 3
	// for the top.
	polys[0].dist = -bb[0][2];
	polys[1].dist = bb[1][2];
	polys[2].dist = -bb[0][1];
	polys[3].dist = bb[1][0];
	polys[4].dist = bb[1][1];
	polys[5].dist = -bb[0][0];
	for (int i = 0; i < 6; i++) {
		polys[i].bounds = bb;
	}
	// Each face starts with the full box and has one axis collapsed onto its own plane, so that
	// its bounds are flat.
	polys[0].bounds[1][2] = bb[0][2];
	polys[1].bounds[0][2] = bb[1][2];
	polys[2].bounds[1][1] = bb[0][1];
	polys[3].bounds[0][0] = bb[1][0];
	polys[4].bounds[0][1] = bb[1][1];
	polys[5].bounds[1][0] = bb[0][0];

	bounds = bb;
}

void zxTraceModel::SetupBox(const float size) {
	const float halfSize = size * 0.5f;
	SetupBox(CenteredBounds(halfSize, halfSize, halfSize));
}

// The six vertices sit at the centres of the faces of the bounds, in pairs on the x, y and z axes
// through the centre. Unlike a box, the shape changes its normals when the proportions change, so
// planes and edge normals are rebuilt even when the topology is reused.
void zxTraceModel::SetupOctahedron(const zxBounds &octBounds) {
	const zxBounds ob = octBounds;
	if (type != TRM_OCTAHEDRON) {
		InitOctahedron();
	}
	offset = ob.GetCenter();
	// Half extents, measured from the centre so that bounds lying away from the zero point work as
	// well.
	const zxVec3 h = ob[1] - offset;
	verts[0] = offset + zxVec3(h.x, 0.0f, 0.0f);
	verts[1] = offset - zxVec3(h.x, 0.0f, 0.0f);
	verts[2] = offset + zxVec3(0.0f, h.y, 0.0f);
	verts[3] = offset - zxVec3(0.0f, h.y, 0.0f);
	verts[4] = offset + zxVec3(0.0f, 0.0f, h.z);
	verts[5] = offset - zxVec3(0.0f, 0.0f, h.z);
	for (int i = 0; i < numPolys; i++) {
		SetPolygonPlaneFromEdges(*this, i);
	}
	bounds = ob;
	GenerateEdgeNormals();
}

void zxTraceModel::SetupOctahedron(const float size) {
	const float halfSize = size * 0.5f;
	SetupOctahedron(CenteredBounds(halfSize, halfSize, halfSize));
}

// Scales twenty fixed directions by the size of the bounds, separately per axis. Unequal sides
// therefore give a stretched solid whose faces are no longer regular, and the planes have to be
// derived from the vertices.
void zxTraceModel::SetupDodecahedron(const zxBounds &dodBounds) {
	const zxBounds db = dodBounds;
	if (type != TRM_DODECAHEDRON) {
		InitDodecahedron();
	}
	// c * 0.53523314 = 0.5: the outermost vertices touch the bounds
	const float a = 0.57735026f;
	const float b = 0.3568221f;
	const float c = 0.93417233f;
	// The vertex order is the one dodecahedronEdgeVerts refers to. Rows with c reach the bounds;
	// the rows made of a alone stop at about 0.5774 * 0.5352 = 0.309 of the full size from the
	// centre.
	const float unit[20][3] = { { a, a, a }, { a, a, -a }, { a, -a, a }, { a, -a, -a }, { -a, a, a }, { -a, a, -a }, { -a, -a, a }, { -a, -a, -a }, { b, c, 0.0f }, { -b, c, 0.0f }, { b, -c, 0.0f }, { -b, -c, 0.0f }, { c, 0.0f, b }, { c, 0.0f, -b }, { -c, 0.0f, b }, { -c, 0.0f, -b }, { 0.0f, b, c }, { 0.0f, -b, c }, { 0.0f, b, -c }, { 0.0f, -b, -c } };
	offset = db.GetCenter();
	const zxVec3 s = (db[1] - db[0]) * 0.53523314f;
	for (int i = 0; i < 20; i++) {
		verts[i] = offset + zxVec3(s.x * unit[i][0], s.y * unit[i][1], s.z * unit[i][2]);
	}
	for (int i = 0; i < numPolys; i++) {
		SetPolygonPlaneFromEdges(*this, i);
	}
	bounds = db;
	GenerateEdgeNormals();
}

void zxTraceModel::SetupDodecahedron(const float size) {
	const float halfSize = size * 0.5f;
	SetupDodecahedron(CenteredBounds(halfSize, halfSize, halfSize));
}

// Vertex i of a ring of n around the vertical axis of the bounds, at height z.
static zxVec3 RingVertex(const zxVec3 &o, const zxVec3 &h, const int i, const int n, const float z) {
	// Starts on the positive x side and runs counter-clockwise seen from above. With n = 4, vertex
	// 1 is at a quarter turn and gets (o.x, o.y + h.y). Different half extents in x and y turn the
	// circle into an ellipse.
	const float angle = (float)i * zxMath::TWO_PI / (float)n;
	float s, c;
	zxMath::SinCos(angle, s, c);
	return zxVec3(o.x + c * h.x, o.y + s * h.y, z);
}

// Vertices 0 to n - 1 form the bottom ring and n to 2n - 1 the top ring. Edges 1 to n run around
// the bottom, n + 1 to 2n around the top and 2n + 1 to 3n upwards. Polygons 0 to n - 1 are the
// sides, n is the bottom and n + 1 the top.
void zxTraceModel::SetupCylinder(const zxBounds &cylBounds, const int numSides) {
	// A copy, because the loop over the sides clears polygon bounds that the argument may refer
	// to, while the caps and the final bounds still need the values.
	const zxBounds cb = cylBounds;
	int n = numSides < 3 ? 3 : numSides;
	// two rings need 2n vertices and 3n edges
	if (n > MAX_TRACEMODEL_VERTS / 2) {
		// More than 16 sides break both limits, 11 to 16 only the edge limit. Either way n becomes
		// 32 / 3 = 10, which gives 20 vertices, 30 edges and 12 polygons.
		zxLib::common->Warning("zxTraceModel::SetupCylinder: too many vertices\n");
		zxLib::common->Warning("zxTraceModel::SetupCylinder: too many sides\n");
		n = MAX_TRACEMODEL_EDGES / 3;
	} else if (n > MAX_TRACEMODEL_EDGES / 3) {
		zxLib::common->Warning("zxTraceModel::SetupCylinder: too many sides\n");
		n = MAX_TRACEMODEL_EDGES / 3;
	}

	type = TRM_CYLINDER;
	numVerts = n * 2;
	numEdges = n * 3;
	numPolys = n + 2;
	offset = cb.GetCenter();
	const zxVec3 h = cb[1] - offset;
	const float bottom = offset.z - h.z;
	const float top = offset.z + h.z;
	for (int i = 0; i < n; i++) {
		verts[i] = RingVertex(offset, h, i, n, bottom);
		verts[n + i] = verts[i];
		verts[n + i].z = top;
	}

	for (int i = 0; i < n; i++) {
		// The modulo closes the ring: the last edge leads back to vertex 0.
		const int ii = (i + 1) % n;
		edges[i + 1].v[0] = i;
		edges[i + 1].v[1] = ii;
		edges[n + i + 1].v[0] = n + i;
		edges[n + i + 1].v[1] = n + ii;
		edges[n + n + i + 1].v[0] = i;
		edges[n + n + i + 1].v[1] = n + i;
	}

	for (int i = 0; i < n; i++) {
		const int ii = (i + 1) % n;
		traceModelPoly_t &poly = polys[i];
		poly.numEdges = 4;
		// Along the bottom, up at the next vertex, back along the top and down at this one. With n
		// = 3 and i = 2 the list is 3, 7, -6, -9, which visits vertices 2, 0, 3, 5.
		poly.edges[0] = i + 1;
		poly.edges[1] = n + n + ii + 1;
		poly.edges[2] = -(n + i + 1);
		poly.edges[3] = -(n + n + i + 1);
		poly.normal = (verts[ii] - verts[i]).Cross(verts[n + i] - verts[i]);
		poly.normal.Normalize();
		poly.dist = poly.normal * verts[i];
		poly.bounds.Clear();
		poly.bounds.AddPoint(verts[i]);
		poly.bounds.AddPoint(verts[ii]);
		poly.bounds.AddPoint(verts[n + i]);
		poly.bounds.AddPoint(verts[n + ii]);
	}

	traceModelPoly_t &bottomPoly = polys[n];
	bottomPoly.numEdges = n;
	for (int i = 0; i < n; i++) {
		// The bottom ring runs counter-clockwise seen from above, so the bottom face walks it
		// backwards and in reverse order, from -n to -1, to be counter-clockwise seen from below.
		bottomPoly.edges[i] = -(n - i);
	}
	bottomPoly.normal.Set(0.0f, 0.0f, -1.0f);
	bottomPoly.dist = -cb[0][2];
	bottomPoly.bounds = cb;
	bottomPoly.bounds[1][2] = cb[0][2];

	traceModelPoly_t &topPoly = polys[n + 1];
	topPoly.numEdges = n;
	for (int i = 0; i < n; i++) {
		topPoly.edges[i] = n + i + 1;
	}
	topPoly.normal.Set(0.0f, 0.0f, 1.0f);
	topPoly.dist = cb[1][2];
	topPoly.bounds = cb;
	topPoly.bounds[0][2] = cb[1][2];

	isConvex = true;
	// The given bounds are stored, not recomputed from the ring. With three sides the leftmost
	// vertices lie at half the half-width, so the bounds can be wider than the vertices.
	bounds = cb;
	GenerateEdgeNormals();
}

void zxTraceModel::SetupCylinder(const float height, const float width, const int numSides) {
	const float halfWidth = width * 0.5f;
	SetupCylinder(CenteredBounds(halfWidth, halfWidth, height * 0.5f), numSides);
}

// Vertices 0 to n - 1 form the base ring and vertex n is the apex. Edges 1 to n run around the
// base and n + 1 to 2n rise to the apex. Polygons 0 to n - 1 are the sides and n is the base.
void zxTraceModel::SetupCone(const zxBounds &coneBounds, const int numSides) {
	const zxBounds cb = coneBounds;
	int n = numSides < 3 ? 3 : numSides;
	// a ring and its apex need n + 1 vertices, 2n edges and n + 1 polygons
	bool tooMany = false;
	if (n > MAX_TRACEMODEL_VERTS - 1) {
		// The three limits are tested separately, so one call can print several warnings: 20 sides
		// exceed the edge and polygon limits, 16 only the polygon limit.
		zxLib::common->Printf("WARNING: zxTraceModel::SetupCone: too many vertices\n");
		tooMany = true;
	}
	if (n > MAX_TRACEMODEL_EDGES / 2) {
		zxLib::common->Printf("WARNING: zxTraceModel::SetupCone: too many edges\n");
		tooMany = true;
	}
	if (n > MAX_TRACEMODEL_POLYS - 1) {
		zxLib::common->Printf("WARNING: zxTraceModel::SetupCone: too many polygons\n");
		tooMany = true;
	}
	if (tooMany) {
		// The polygon limit is the tightest of the three. Fifteen sides give 16 vertices, 30 edges
		// and 16 polygons, and the base needs 15 of the 16 edge slots of a polygon.
		n = MAX_TRACEMODEL_POLYS - 1;
	}

	type = TRM_CONE;
	numVerts = n + 1;
	numEdges = n * 2;
	numPolys = n + 1;
	offset = cb.GetCenter();
	const zxVec3 h = cb[1] - offset;
	for (int i = 0; i < n; i++) {
		verts[i] = RingVertex(offset, h, i, n, offset.z - h.z);
	}
	verts[n].Set(offset.x, offset.y, offset.z + h.z);

	for (int i = 0; i < n; i++) {
		edges[i + 1].v[0] = i;
		edges[i + 1].v[1] = (i + 1) % n;
		edges[n + i + 1].v[0] = i;
		edges[n + i + 1].v[1] = n;
	}

	for (int i = 0; i < n; i++) {
		const int ii = (i + 1) % n;
		traceModelPoly_t &poly = polys[i];
		poly.numEdges = 3;
		// Along the base, up from the next vertex to the apex and down again to this vertex. The
		// apex is the end of every rising edge, so the downward edge is the negated one.
		poly.edges[0] = i + 1;
		poly.edges[1] = n + ii + 1;
		poly.edges[2] = -(n + i + 1);
		poly.normal = (verts[ii] - verts[i]).Cross(verts[n] - verts[i]);
		poly.normal.Normalize();
		poly.dist = poly.normal * verts[i];
		poly.bounds.Clear();
		poly.bounds.AddPoint(verts[i]);
		poly.bounds.AddPoint(verts[ii]);
		poly.bounds.AddPoint(verts[n]);
	}

	traceModelPoly_t &base = polys[n];
	base.numEdges = n;
	for (int i = 0; i < n; i++) {
		// Walked backwards for the same reason as the bottom of a cylinder: the base has to be
		// counter-clockwise seen from below.
		base.edges[i] = -(n - i);
	}
	base.normal.Set(0.0f, 0.0f, -1.0f);
	base.dist = -cb[0][2];
	base.bounds = cb;
	base.bounds[1][2] = cb[0][2];

	isConvex = true;
	bounds = cb;
	GenerateEdgeNormals();
}

void zxTraceModel::SetupCone(const float height, const float width, const int numSides) {
	const float halfWidth = width * 0.5f;
	// the apex at the zero point, the base at -height
	SetupCone(zxBounds(zxVec3(-halfWidth, -halfWidth, -height), zxVec3(halfWidth, halfWidth, 0.0f)), numSides);
}

// A triangle in the plane z = 0 joined to one tip below and one above. Length is the distance
// between the tips, and width is the extent of the triangle in x.
void zxTraceModel::SetupBone(const float length, const float width) {
	if (type != TRM_BONE) {
		InitBone();
	}
	const float halfLength = length * 0.5f;
	const float halfWidth = width * 0.5f;
	const float quarterWidth = width * 0.25f;
	verts[0].Set(0.0f, 0.0f, -halfLength);
	// The triangle reaches half the width towards negative y but a quarter towards positive y, so
	// the bounds set below are not symmetrical in y.
	verts[1].Set(0.0f, -halfWidth, 0.0f);
	verts[2].Set(halfWidth, quarterWidth, 0.0f);
	verts[3].Set(-halfWidth, quarterWidth, 0.0f);
	verts[4].Set(0.0f, 0.0f, halfLength);
	offset.Zero();
	bounds[0].Set(-halfWidth, -halfWidth, -halfLength);
	bounds[1].Set(halfWidth, quarterWidth, halfLength);
	// every polygon's first listed edge runs forwards, so its v[0] is the loop's start
	for (int i = 0; i < numPolys; i++) {
		SetPolygonPlaneFromEdges(*this, i);
	}
	GenerateEdgeNormals();
}

// Polygon 0 is the front and polygon 1 the same outline seen from behind, both sharing one set of
// edges. The points should lie in one plane, since only the first three determine it.
void zxTraceModel::SetupPolygon(const zxVec3 *v, const int count) {
	if (count < 3) {
		// no plane to build: the model is left unusable rather than read past the points
		zxLib::common->Printf("WARNING: zxTraceModel::SetupPolygon: too few vertices\n");
		type = TRM_INVALID;
		numVerts = numEdges = numPolys = 0;
		offset.Zero();
		bounds.Zero();
		isConvex = false;
		return;
	}

	type = TRM_POLYGON;
	int n = count;
	// the extrusion of the mass properties needs 2n vertices and 3n edges
	if (n > MAX_TRACEMODEL_EDGES / 3) {
		zxLib::common->Printf("WARNING: zxTraceModel::SetupPolygon: too many vertices\n");
		// The first ten points are used and the rest dropped; the last edge then joins point 9
		// back to point 0.
		n = MAX_TRACEMODEL_EDGES / 3;
	}

	numVerts = n;
	numEdges = n;
	numPolys = 2;
	polys[0].numEdges = n;
	polys[1].numEdges = n;
	polys[0].normal = (v[1] - v[0]).Cross(v[2] - v[0]);
	polys[0].normal.Normalize();
	polys[0].dist = polys[0].normal * v[0];
	// The same plane seen from the other side: if normal * p = dist holds for a point, negating
	// both sides still holds.
	polys[1].normal = -polys[0].normal;
	polys[1].dist = -polys[0].dist;

	zxVec3 sum(0.0f, 0.0f, 0.0f);
	bounds.Clear();
	for (int i = 0; i < n; i++) {
		const int j = (i + 1) % n;
		verts[i] = v[i];
		edges[i + 1].v[0] = i;
		edges[i + 1].v[1] = j;
		// in the plane, pointing out of the polygon
		edges[i + 1].normal = polys[0].normal.Cross(v[i] - v[j]);
		edges[i + 1].normal.Normalize();
		polys[0].edges[i] = i + 1;
		// The back polygon takes the edges from -n to -1, which reverses the loop. With n = 4 it
		// is -4, -3, -2, -1 and visits vertices 0, 3, 2, 1.
		polys[1].edges[i] = -(n - i);
		bounds.AddPoint(v[i]);
		sum += v[i];
	}
	polys[0].bounds = bounds;
	polys[1].bounds = bounds;
	// The average of the vertices, not the centre of the bounds that the solid builders use.
	offset = sum / (float)n;
	isConvex = false;
}

void zxTraceModel::SetupPolygon(const zxWinding &w) {
	const int n = w.GetNumPoints();
	// An empty winding goes through the other overload, which returns on the count before touching
	// the null pointer, so the invalid state is set up in one place.
	if (n <= 0) {
		SetupPolygon(nullptr, 0);
		return;
	}
	// a winding may hold any number of points
	zxScratch<zxVec3, MAX_STACK_POLYGON_POINTS> points(n);
	for (int i = 0; i < n; i++) {
		points[i] = w[i].ToVec3();
	}
	SetupPolygon(points.Ptr(), n);
}

//
// [SECTION] edge normals and transforms
//

int zxTraceModel::GenerateEdgeNormals() {
	// A zero normal marks an edge that no polygon has visited yet, so old values must go first.
	// The loop includes numEdges because edges are numbered from 1.
	for (int i = 0; i <= numEdges; i++) {
		edges[i].normal.Zero();
	}

	int numSharpEdges = 0;
	for (int i = 0; i < numPolys; i++) {
		const traceModelPoly_t &poly = polys[i];
		for (int j = 0; j < poly.numEdges; j++) {
			const int edgeNum = poly.edges[j];
			traceModelEdge_t &edge = edges[edgeNum < 0 ? -edgeNum : edgeNum];
			if (edge.normal[0] == 0.0f && edge.normal[1] == 0.0f && edge.normal[2] == 0.0f) {
				// first polygon to visit the edge
				edge.normal = poly.normal;
				continue;
			}
			// The edge still holds the first polygon's normal here. The dot product is 1 for faces
			// in one plane, 0 at a right angle and near -1 where the shape folds back on itself.
			const float dot = edge.normal * poly.normal;
			if (dot < SHARP_EDGE_DOT) {
				// too sharp for the bisector: a normal across the edge, as long as the
				// bisector of the sharpest smooth edge
				const zxVec3 dir = verts[EndVertex(edges, edgeNum)] - verts[StartVertex(edges, edgeNum)];
				// Near-opposite normals nearly cancel when added, so their difference is used. It
				// is crossed with the edge direction as the second polygon walks it, which makes
				// the result point away from the shape; the order of the subtraction and the
				// direction must stay paired.
				edge.normal = (edge.normal - poly.normal).Cross(dir);
				edge.normal.Normalize();
				// A fixed length of 0.5 / 0.15, about 3.33, whatever the angle. The scale for
				// smooth edges grows without limit as the dot product approaches -1.
				edge.normal *= 0.5f / (0.5f + 0.5f * SHARP_EDGE_DOT);
				numSharpEdges++;
			} else {
				// the bisector, scaled so that its dot product with either normal is 1
				edge.normal = (0.5f / (0.5f + 0.5f * dot)) * (edge.normal + poly.normal);
			}
		}
	}
	return numSharpEdges;
}

void zxTraceModel::Translate(const zxVec3 &translation) {
	for (int i = 0; i < numVerts; i++) {
		verts[i] += translation;
	}
	for (int i = 0; i < numPolys; i++) {
		// Moving a plane changes its distance by the part of the translation along its normal.
		// Normals of polygons and edges keep their direction and need no update.
		polys[i].dist += polys[i].normal * translation;
		polys[i].bounds[0] += translation;
		polys[i].bounds[1] += translation;
	}
	offset += translation;
	bounds[0] += translation;
	bounds[1] += translation;
}

void zxTraceModel::Rotate(const zxMat3 &rotation) {
	for (int i = 0; i < numVerts; i++) {
		verts[i] *= rotation;
	}
	// An axis-aligned box cannot be rotated directly without growing, so the bounds are rebuilt
	// from the rotated vertices, polygon by polygon. A vertex that belongs to no polygon does not
	// count.
	bounds.Clear();
	for (int i = 0; i < numPolys; i++) {
		traceModelPoly_t &poly = polys[i];
		poly.normal *= rotation;
		poly.bounds.Clear();
		int edgeNum = 0;
		for (int j = 0; j < poly.numEdges; j++) {
			edgeNum = poly.edges[j];
			poly.bounds.AddPoint(verts[StartVertex(edges, edgeNum)]);
		}
		if (poly.numEdges > 0) {
			// Any vertex of the polygon would do, since they all lie in its plane; edgeNum still
			// holds the last edge of the loop above. The normal must already be rotated here.
			poly.dist = poly.normal * verts[StartVertex(edges, edgeNum)];
		}
		bounds.AddBounds(poly.bounds);
	}
	// Edge normals are derived again from the rotated polygon normals and vertices, so this has to
	// come last.
	GenerateEdgeNormals();
}

// Solids move their faces inwards by m. A single polygon has no inside along its normal, so there
// the ends of its edges are pulled together within the plane instead.
void zxTraceModel::Shrink(const float m) {
	if (type == TRM_POLYGON) {
		// the edges of the front polygon all run forwards
		for (int i = 0; i < polys[0].numEdges; i++) {
			const int edgeNum = polys[0].edges[i];
			const traceModelEdge_t &edge = edges[edgeNum < 0 ? -edgeNum : edgeNum];
			zxVec3 dir = verts[edge.v[1]] - verts[edge.v[0]];
			// Normalize returns the former length. Both ends move by m, so on an edge shorter than
			// 2m they would pass each other; with m = 1 an edge of length 1.5 is skipped. The
			// length is measured after earlier edges have moved the shared vertices.
			if (dir.Normalize() < 2.0f * m) {
				continue;
			}
			dir *= m;
			verts[edge.v[0]] += dir;
			verts[edge.v[1]] -= dir;
		}
		return;
	}

	for (int i = 0; i < numPolys; i++) {
		traceModelPoly_t &poly = polys[i];
		poly.dist -= m;
		for (int j = 0; j < poly.numEdges; j++) {
			// Each polygon starts one edge at each of its vertices, so a vertex moves once for
			// every polygon it touches. A box corner gets three moves at right angles and ends up
			// exactly m behind all three of its faces.
			verts[StartVertex(edges, poly.edges[j])] -= poly.normal * m;
		}
	}
}

bool zxTraceModel::Compare(const zxTraceModel &trm) const {
	if (type != trm.type || numVerts != trm.numVerts || numEdges != trm.numEdges || numPolys != trm.numPolys) {
		return false;
	}
	// Compared exactly, without a tolerance: models built by different arithmetic can differ even
	// if they look the same.
	if (bounds != trm.bounds || offset != trm.offset) {
		return false;
	}
	switch (type) {
	case TRM_BONE:
	case TRM_POLYGON:
	case TRM_POLYGONVOLUME:
	case TRM_CUSTOM:
		// The vertices of these types are not fixed by counts and bounds, so they are compared one
		// by one. Order matters: the same polygon starting at another point is unequal.
		for (int i = 0; i < numVerts; i++) {
			if (verts[i] != trm.verts[i]) {
				return false;
			}
		}
		break;
	// The builders derive the vertices of the remaining shapes from the bounds and the side count,
	// which have already matched.
	default:
		break;
	}
	return true;
}

float zxTraceModel::GetPolygonArea(int polyNum) const {
	if (polyNum < 0 || polyNum >= numPolys) {
		return 0.0f;
	}
	const traceModelPoly_t &poly = polys[polyNum];
	if (poly.numEdges <= 0) {
		return 0.0f;
	}
	// The polygon is split into a fan of triangles around its first vertex. The edges that touch
	// this vertex add zero, so a quad is measured by two triangles.
	const zxVec3 base = verts[StartVertex(edges, poly.edges[0])];
	float total = 0.0f;
	for (int i = 0; i < poly.numEdges; i++) {
		const zxVec3 v1 = verts[StartVertex(edges, poly.edges[i])] - base;
		const zxVec3 v2 = verts[EndVertex(edges, poly.edges[i])] - base;
		// The length has no sign, so the triangles add up to the area only if the polygon is
		// convex. Each product is twice a triangle's area, hence the half at the end.
		total += v1.Cross(v2).Length();
	}
	return total * 0.5f;
}

//
// [SECTION] silhouettes
//

int zxTraceModel::GetOrderedSilhouetteEdges(const int edgeIsSilEdge[MAX_TRACEMODEL_EDGES + 1],
											int silEdges[MAX_TRACEMODEL_EDGES]) const {
	if (numEdges <= 0) {
		silEdges[0] = 0;
		return 0;
	}

	int unsortedEdges[MAX_TRACEMODEL_EDGES];
	int numSilEdges = 0;
	for (int i = 1; i <= numEdges && i <= MAX_TRACEMODEL_EDGES; i++) {
		if (edgeIsSilEdge[i]) {
			// Compacted in rising order, so the chain starts with the lowest marked edge. Marks
			// are read from index 1, like the edges.
			unsortedEdges[numSilEdges++] = i;
		}
	}
	if (numSilEdges == 0) {
		silEdges[0] = 0;
		return 0;
	}

	bool used[MAX_TRACEMODEL_EDGES] = {};
	// The first edge is walked forwards, and this fixes the direction of the whole loop. The
	// result says nothing about which side of the loop faces the viewer.
	silEdges[0] = unsortedEdges[0];
	used[0] = true;
	int vertex = edges[silEdges[0]].v[1];
	for (int i = 1; i < numSilEdges; i++) {
		// a chain that does not close gets 1 where it breaks
		silEdges[i] = 1;
		// Looks for an unused edge touching the end of the chain, with either end. If the marked
		// edges are 2, 5, 7, 8, 10 and 11 of a box, the chain is 2, 11, 7, 8, 5, -10: edge 10 runs
		// from vertex 1 to 5 but is reached at 5. Entry 0 is taken already, so j starts at 1.
		for (int j = 1; j < numSilEdges; j++) {
			if (used[j]) {
				continue;
			}
			const int edgeNum = unsortedEdges[j];
			if (edges[edgeNum].v[0] == vertex) {
				silEdges[i] = edgeNum;
				vertex = edges[edgeNum].v[1];
				used[j] = true;
				break;
			}
			if (edges[edgeNum].v[1] == vertex) {
				silEdges[i] = -edgeNum;
				vertex = edges[edgeNum].v[0];
				used[j] = true;
				break;
			}
		}
	}
	return numSilEdges;
}

int zxTraceModel::GetProjectionSilhouetteEdges(const zxVec3 &projectionOrigin,
											   int silEdges[MAX_TRACEMODEL_EDGES]) const {
	int edgeIsSilEdge[MAX_TRACEMODEL_EDGES + 1] = {};
	for (int i = 0; i < numPolys; i++) {
		const traceModelPoly_t &poly = polys[i];
		const zxVec3 &start = verts[StartVertex(edges, poly.edges[0])];
		// Negative means that the origin lies in front of the polygon's plane. An origin exactly
		// in the plane counts as behind, so a single polygon seen edge-on has no silhouette.
		if ((start - projectionOrigin) * poly.normal < 0.0f) {
			for (int j = 0; j < poly.numEdges; j++) {
				const int edgeNum = poly.edges[j];
				// Flipping instead of setting removes the edges between two facing polygons, which
				// are visited twice, and leaves those with one facing neighbour.
				edgeIsSilEdge[edgeNum < 0 ? -edgeNum : edgeNum] ^= 1;
			}
		}
	}
	return GetOrderedSilhouetteEdges(edgeIsSilEdge, silEdges);
}

int zxTraceModel::GetParallelProjectionSilhouetteEdges(const zxVec3 &projectionDir,
													   int silEdges[MAX_TRACEMODEL_EDGES]) const {
	int edgeIsSilEdge[MAX_TRACEMODEL_EDGES + 1] = {};
	for (int i = 0; i < numPolys; i++) {
		const traceModelPoly_t &poly = polys[i];
		// Same scheme with one viewing direction for all polygons, so no point on the polygon is
		// needed. For a box and direction (-1, 0, -1) the top and the +x face are counted; their
		// shared edge 6 cancels and edges 2, 5, 7, 8, 10 and 11 remain.
		if (poly.normal * projectionDir < 0.0f) {
			for (int j = 0; j < poly.numEdges; j++) {
				const int edgeNum = poly.edges[j];
				edgeIsSilEdge[edgeNum < 0 ? -edgeNum : edgeNum] ^= 1;
			}
		}
	}
	return GetOrderedSilhouetteEdges(edgeIsSilEdge, silEdges);
}

//
// [SECTION] mass properties
//
// Mirtich's method: the volume integrals are sums over the faces of face integrals, and
// those follow from integrals over each face's projection onto a coordinate plane.

void zxTraceModel::VolumeFromPolygon(zxTraceModel &trm, float thickness) const {
	// The copy keeps the front polygon, its edges and its vertices as they are; the loop adds what
	// is behind it. Its second polygon already has the opposite normal and only needs new edges
	// and a new distance.
	trm = *this;
	const int n = numEdges;
	// only a polygon model within the builder's limit has room for its extrusion
	if (type != TRM_POLYGON || n < 3 || n > MAX_TRACEMODEL_EDGES / 3) {
		trm.type = TRM_INVALID;
		trm.numVerts = trm.numEdges = trm.numPolys = 0;
		return;
	}

	const zxVec3 normal = polys[0].normal;
	trm.type = TRM_POLYGONVOLUME;
	trm.numVerts = n * 2;
	trm.numEdges = n * 3;
	trm.numPolys = n + 2;
	for (int i = 0; i < n; i++) {
		const int j = (i + 1) % n;
		// The slab grows against the front normal, so the front face stays where the polygon was.
		trm.verts[n + i] = trm.verts[i] - thickness * normal;
		trm.edges[n + i + 1].v[0] = n + i;
		trm.edges[n + i + 1].v[1] = n + j;
		trm.edges[n + n + i + 1].v[0] = i;
		trm.edges[n + n + i + 1].v[1] = n + i;
		// the reversed copy now lies on the extruded face
		trm.polys[1].edges[i] = -(n + i + 1);
		traceModelPoly_t &side = trm.polys[2 + i];
		side.numEdges = 4;
		// Across the front edge backwards, down to the extruded ring, along it and up again at
		// vertex j. The front polygon uses edge i + 1 forwards, so the side has to use it
		// backwards.
		side.edges[0] = -(i + 1);
		side.edges[1] = n + n + i + 1;
		side.edges[2] = n + i + 1;
		side.edges[3] = -(n + n + j + 1);
		// Edge direction crossed with the front normal points out of the polygon, as the points
		// run counter-clockwise seen from the front.
		side.normal = (trm.verts[j] - trm.verts[i]).Cross(normal);
		side.normal.Normalize();
		side.dist = side.normal * trm.verts[i];
	}
	trm.polys[1].dist = trm.polys[1].normal * trm.verts[n];
	trm.GenerateEdgeNormals();
}

// Integrates 1, a, b and their products up to the third degree over the polygon's shadow on the
// a-b plane, as sums over its directed edges. The result is signed: a loop that runs clockwise in
// that plane gives a negative area in P1.
void zxTraceModel::ProjectionIntegrals(int polyNum, int a, int b, projectionIntegrals_s &integrals) const {
	memset(&integrals, 0, sizeof(integrals));
	const traceModelPoly_t &poly = polys[polyNum];
	for (int i = 0; i < poly.numEdges; i++) {
		const int edgeNum = poly.edges[i];
		const zxVec3 &v1 = verts[StartVertex(edges, edgeNum)];
		const zxVec3 &v2 = verts[EndVertex(edges, edgeNum)];
		const float a0 = v1[a];
		const float b0 = v1[b];
		const float a1 = v2[a];
		const float b1 = v2[b];
		const float da = a1 - a0;
		const float db = b1 - b0;
		const float a0_2 = a0 * a0;
		const float a0_3 = a0_2 * a0;
		const float a0_4 = a0_3 * a0;
		const float b0_2 = b0 * b0;
		const float b0_3 = b0_2 * b0;
		const float b0_4 = b0_3 * b0;
		const float a1_2 = a1 * a1;
		const float a1_3 = a1_2 * a1;
		const float b1_2 = b1 * b1;
		const float b1_3 = b1_2 * b1;

		const float C1 = a1 + a0;
		const float Ca = a1 * C1 + a0_2;
		const float Caa = a1 * Ca + a0_3;
		const float Caaa = a1 * Caa + a0_4;
		const float Cb = b1 * (b1 + b0) + b0_2;
		const float Cbb = b1 * Cb + b0_3;
		const float Cbbb = b1 * Cbb + b0_4;
		const float Cab = 3.0f * a1_2 + 2.0f * a1 * a0 + a0_2;
		const float Kab = a1_2 + 2.0f * a1 * a0 + 3.0f * a0_2;
		const float Caab = a0 * Cab + 4.0f * a1_3;
		const float Kaab = a1 * Kab + 4.0f * a0_3;
		const float Cabb = 4.0f * b1_3 + 3.0f * b1_2 * b0 + 2.0f * b1 * b0_2 + b0_3;
		const float Kabb = b1_3 + 2.0f * b1_2 * b0 + 3.0f * b1 * b0_2 + 4.0f * b0_3;

		// For the unit square (0, 0), (1, 0), (1, 1), (0, 1) only the edge at a = 1 adds to P1,
		// with db * C1 = 1 * 2. Halved below, that is the area 1.
		integrals.P1 += db * C1;
		integrals.Pa += db * Ca;
		integrals.Paa += db * Caa;
		integrals.Paaa += db * Caaa;
		integrals.Pb += da * Cb;
		integrals.Pbb += da * Cbb;
		integrals.Pbbb += da * Cbbb;
		integrals.Pab += db * (b1 * Cab + b0 * Kab);
		integrals.Paab += db * (b1 * Caab + b0 * Kaab);
		integrals.Pabb += da * (a1 * Cabb + a0 * Kabb);
	}

	integrals.P1 *= (1.0f / 2.0f);
	integrals.Pa *= (1.0f / 6.0f);
	integrals.Paa *= (1.0f / 12.0f);
	integrals.Paaa *= (1.0f / 20.0f);
	// The sums for Pb, Pbb, Pbbb and Pabb are taken over da instead of db, which reverses their
	// sign; the negative factors restore it.
	integrals.Pb *= (1.0f / -6.0f);
	integrals.Pbb *= (1.0f / -12.0f);
	integrals.Pbbb *= (1.0f / -20.0f);
	integrals.Pab *= (1.0f / 24.0f);
	integrals.Paab *= (1.0f / 60.0f);
	integrals.Pabb *= (1.0f / -60.0f);
}

// Lifts the integrals from the shadow back onto the polygon. The plane equation gives c as a
// function of a and b, so each term with c expands into terms of a and b. The normal must not be
// zero along c.
void zxTraceModel::PolygonIntegrals(int polyNum, int a, int b, int c, polygonIntegrals_s &integrals) const {
	projectionIntegrals_s pi;
	ProjectionIntegrals(polyNum, a, b, pi);

	const zxVec3 &n = polys[polyNum].normal;
	// The formulas use the plane as normal * p + w = 0, while the model stores normal * p = dist.
	const float w = -polys[polyNum].dist;
	// Signed on purpose: when the normal points down the c axis, the shadow runs clockwise and its
	// integrals are negative, and the negative 1 / n[c] turns Fa and the others positive again.
	const float k1 = 1.0f / n[c];
	const float k2 = k1 * k1;
	const float k3 = k2 * k1;
	const float k4 = k3 * k1;
	const float na = n[a];
	const float nb = n[b];

	integrals.Fa = k1 * pi.Pa;
	integrals.Fb = k1 * pi.Pb;
	integrals.Fc = -k2 * (na * pi.Pa + nb * pi.Pb + w * pi.P1);

	integrals.Faa = k1 * pi.Paa;
	integrals.Fbb = k1 * pi.Pbb;
	integrals.Fcc = k3 * (na * na * pi.Paa + 2.0f * na * nb * pi.Pab + nb * nb * pi.Pbb +
						  w * (2.0f * (na * pi.Pa + nb * pi.Pb) + w * pi.P1));

	integrals.Faaa = k1 * pi.Paaa;
	integrals.Fbbb = k1 * pi.Pbbb;
	integrals.Fccc = -k4 * (na * na * na * pi.Paaa + 3.0f * na * na * nb * pi.Paab + 3.0f * na * nb * nb * pi.Pabb +
							nb * nb * nb * pi.Pbbb +
							3.0f * w * (na * na * pi.Paa + 2.0f * na * nb * pi.Pab + nb * nb * pi.Pbb) +
							w * w * (3.0f * (na * pi.Pa + nb * pi.Pb) + w * pi.P1));

	integrals.Faab = k1 * pi.Paab;
	integrals.Fbbc = -k2 * (na * pi.Pabb + nb * pi.Pbbb + w * pi.Pbb);
	integrals.Fcca = k3 * (na * na * pi.Paaa + 2.0f * na * nb * pi.Paab + nb * nb * pi.Pabb +
						   w * (2.0f * (na * pi.Paa + nb * pi.Pab) + w * pi.Pa));
}

// Adds the faces up into the volume T0, the first moments T1, the second moments T2 and the
// products TP in the order xy, yz, zx. This holds only for a closed shape with outward normals; a
// missing or reversed face changes all of the sums.
void zxTraceModel::VolumeIntegrals(volumeIntegrals_s &integrals) const {
	integrals.T0 = 0.0f;
	integrals.T1.Zero();
	integrals.T2.Zero();
	integrals.TP.Zero();

	for (int i = 0; i < numPolys; i++) {
		const zxVec3 &n = polys[i].normal;
		const float nx = zxMath::Fabs(n[0]);
		const float ny = zxMath::Fabs(n[1]);
		const float nz = zxMath::Fabs(n[2]);
		int c;
		// Dropping the axis with the largest normal component gives the largest shadow and keeps 1
		// / n[c] small. For a unit normal this component is at least about 0.577. Ties end up on a
		// later axis.
		if (nx > ny && nx > nz) {
			c = 0;
		} else {
			c = (ny > nz) ? 1 : 2;
		}
		// a polygon without a normal encloses nothing, and 1 / n[c] would be infinite
		if (n[c] == 0.0f) {
			continue;
		}
		// Taken in cyclic order, so that a, b, c keep the orientation of x, y, z. With c = 1 they
		// are a = 2 and b = 0.
		const int a = (c + 1) % 3;
		const int b = (a + 1) % 3;

		polygonIntegrals_s pi;
		PolygonIntegrals(i, a, b, c, pi);

		// The volume needs the integral of x over the face, which is Fa, Fb or Fc depending on the
		// axis x was mapped to. On a unit cube at the zero point only the face x = 1 adds
		// something, 1 * 1.
		integrals.T0 += n[0] * ((a == 0) ? pi.Fa : ((b == 0) ? pi.Fb : pi.Fc));
		integrals.T1[a] += n[a] * pi.Faa;
		integrals.T1[b] += n[b] * pi.Fbb;
		integrals.T1[c] += n[c] * pi.Fcc;
		integrals.T2[a] += n[a] * pi.Faaa;
		integrals.T2[b] += n[b] * pi.Fbbb;
		integrals.T2[c] += n[c] * pi.Fccc;
		integrals.TP[a] += n[a] * pi.Faab;
		integrals.TP[b] += n[b] * pi.Fbbc;
		integrals.TP[c] += n[c] * pi.Fcca;
	}

	// The face sums contain x squared, x cubed and x squared times y, whose integration over x
	// leaves the factors 1/2, 1/3 and 1/2.
	integrals.T1 *= 0.5f;
	integrals.T2 *= (1.0f / 3.0f);
	integrals.TP *= 0.5f;
}

void zxTraceModel::GetMassProperties(const float density, float &mass, zxVec3 &centerOfMass,
									 zxMat3 &inertiaTensor) const {
	if (type == TRM_POLYGON) {
		zxTraceModel trm;
		VolumeFromPolygon(trm, 1.0f);
		// The slab is of type TRM_POLYGONVOLUME or TRM_INVALID, so this goes one level deep. An
		// invalid one has no polygons and ends up with the point mass below.
		trm.GetMassProperties(density, mass, centerOfMass, inertiaTensor);
		return;
	}

	volumeIntegrals_s integrals;
	VolumeIntegrals(integrals);

	// no volume: a unit point mass at the zero point
	if (integrals.T0 == 0.0f) {
		mass = 1.0f;
		centerOfMass.Zero();
		inertiaTensor = mat3_identity;
		return;
	}

	mass = density * integrals.T0;
	// First moment divided by volume. Density cancels out, so the centre depends on the shape
	// alone.
	centerOfMass = integrals.T1 * (1.0f / integrals.T0);

	// about the zero point
	inertiaTensor[0][0] = density * (integrals.T2[1] + integrals.T2[2]);
	inertiaTensor[1][1] = density * (integrals.T2[2] + integrals.T2[0]);
	inertiaTensor[2][2] = density * (integrals.T2[0] + integrals.T2[1]);
	inertiaTensor[0][1] = inertiaTensor[1][0] = -density * integrals.TP[0];
	inertiaTensor[1][2] = inertiaTensor[2][1] = -density * integrals.TP[1];
	inertiaTensor[2][0] = inertiaTensor[0][2] = -density * integrals.TP[2];

	// moved to the centre of mass
	const zxVec3 &c = centerOfMass;
	// Parallel axis theorem: the moment about the centre is the one about the zero point less mass
	// times squared distance. For a unit cube of density 1 with a corner at the zero point, 2/3 -
	// (1/4 + 1/4) = 1/6. Mass and centre must be final here.
	inertiaTensor[0][0] -= mass * (c[1] * c[1] + c[2] * c[2]);
	inertiaTensor[1][1] -= mass * (c[2] * c[2] + c[0] * c[0]);
	inertiaTensor[2][2] -= mass * (c[0] * c[0] + c[1] * c[1]);
	// The products were stored negated, so the shift is added. The right-hand element is updated
	// first and then copied, which keeps the tensor symmetrical. For the same cube, -1/4 + 1/4 =
	// 0.
	inertiaTensor[0][1] = inertiaTensor[1][0] += mass * c[0] * c[1];
	inertiaTensor[1][2] = inertiaTensor[2][1] += mass * c[1] * c[2];
	inertiaTensor[2][0] = inertiaTensor[0][2] += mass * c[2] * c[0];
}
