// Trace models: the shape builders and their topology, the warnings for side counts out of
// range, edge normals, transforms, comparison, silhouettes and mass properties.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/geometry/TraceModel.h"
#include "zxlib/geometry/Winding.h"
#include "zxlib/math/Angles.h"

namespace {

// Compare without a tolerance is exact. The first argument is evaluated several times, so it must
// have no side effects, and further text can be streamed after the macro.
#define EXPECT_VEC3_EQ(a, b) EXPECT_TRUE((a).Compare(b)) << (a).x << " " << (a).y << " " << (a).z
#define EXPECT_VEC3_NEAR(a, b, eps) EXPECT_TRUE((a).Compare((b), (eps))) << (a).x << " " << (a).y << " " << (a).z

// Polygons refer to edges by signed number: a positive one is walked from v[0] to v[1], a negative
// one the other way. Edge 0 could not carry a sign, so numbering starts at 1 and callers must not
// pass 0.
int StartVertex(const zxTraceModel &trm, int edgeNum) {
	return edgeNum > 0 ? trm.edges[edgeNum].v[0] : trm.edges[-edgeNum].v[1];
}

int EndVertex(const zxTraceModel &trm, int edgeNum) {
	return edgeNum > 0 ? trm.edges[edgeNum].v[1] : trm.edges[-edgeNum].v[0];
}

// A closed convex shape: every edge used once each way, every polygon a closed loop whose
// vertices lie on its unit outward plane with all other vertices behind it.
void ExpectClosedConvex(const zxTraceModel &trm, const char *what) {
	SCOPED_TRACE(what);
	EXPECT_TRUE(trm.isConvex);
	// One extra element lets the counters be indexed directly by edge number, which runs from 1 to
	// numEdges.
	std::vector<int> forward(trm.numEdges + 1, 0), backward(trm.numEdges + 1, 0);
	for (int i = 0; i < trm.numPolys; i++) {
		const traceModelPoly_t &poly = trm.polys[i];
		EXPECT_NEAR(poly.normal.Length(), 1.0f, 1e-5f) << "polygon " << i;
		for (int j = 0; j < poly.numEdges; j++) {
			const int e = poly.edges[j];
			// Has to come before the counters are touched, since a bad edge number would index
			// outside them. A failed ASSERT leaves only this helper; the calling test goes on.
			ASSERT_TRUE(e != 0 && std::abs(e) <= trm.numEdges) << "polygon " << i;
			(e > 0 ? forward : backward)[std::abs(e)]++;
			EXPECT_EQ(EndVertex(trm, e), StartVertex(trm, poly.edges[(j + 1) % poly.numEdges])) << "polygon " << i;
			const zxVec3 &v = trm.verts[StartVertex(trm, e)];
			// Trace model planes store the distance with the sign normal * v = dist, unlike
			// zxPlane, where the fourth value is added.
			EXPECT_NEAR(poly.normal * v, poly.dist, 1e-4f) << "polygon " << i;
			EXPECT_TRUE(poly.bounds.Expand(1e-5f).ContainsPoint(v)) << "polygon " << i;
		}
		for (int v = 0; v < trm.numVerts; v++) {
			// No vertex may lie in front of any face, which is what makes the shape convex; the
			// tolerance absorbs rounding.
			EXPECT_LE(poly.normal * trm.verts[v] - poly.dist, 1e-4f) << "polygon " << i << " vertex " << v;
		}
		// the loop runs counter-clockwise seen from outside
		const zxVec3 &s0 = trm.verts[StartVertex(trm, poly.edges[0])];
		// Takes three successive corners, the start of the first edge and the ends of the first
		// two, and compares the direction of their turn with the stored normal.
		const zxVec3 n = (trm.verts[EndVertex(trm, poly.edges[0])] - s0)
							 .Cross(trm.verts[EndVertex(trm, poly.edges[1])] - s0);
		EXPECT_GT(n * poly.normal, 0.0f) << "polygon " << i;
	}
	for (int e = 1; e <= trm.numEdges; e++) {
		// One use each way means that exactly two polygons meet at the edge and that they are
		// wound consistently, so the shell has no hole and no flipped face.
		EXPECT_EQ(forward[e], 1) << "edge " << e;
		EXPECT_EQ(backward[e], 1) << "edge " << e;
	}
	for (int v = 0; v < trm.numVerts; v++) {
		EXPECT_TRUE(trm.bounds.Expand(1e-5f).ContainsPoint(trm.verts[v])) << "vertex " << v;
	}
}

class TraceModel : public ::testing::Test {
protected:
	// Builders report through the shared recorder, and tests compare its complete contents, so
	// what another test left there must be gone.
	void SetUp() override { TestCommon().Reset(); }
	void TearDown() override { TestCommon().Reset(); }
};

TEST_F(TraceModel, DefaultState) {
	const zxTraceModel trm;
	EXPECT_EQ(trm.type, TRM_INVALID);
	EXPECT_EQ(trm.numVerts, 0);
	EXPECT_EQ(trm.numEdges, 0);
	EXPECT_EQ(trm.numPolys, 0);
	EXPECT_TRUE(trm.bounds.Compare(bounds_zero));
}

TEST_F(TraceModel, Box) {
	zxTraceModel trm(zxBounds(zxVec3(-1.0f, -1.0f, -1.0f), zxVec3(1.0f, 1.0f, 1.0f)));
	EXPECT_EQ(trm.type, TRM_BOX);
	EXPECT_EQ(trm.numVerts, 8);
	EXPECT_EQ(trm.numEdges, 12);
	EXPECT_EQ(trm.numPolys, 6);
	EXPECT_VEC3_EQ(trm.verts[6], zxVec3(1.0f, 1.0f, 1.0f));
	EXPECT_VEC3_EQ(trm.verts[0], zxVec3(-1.0f, -1.0f, -1.0f));
	EXPECT_VEC3_EQ(trm.polys[3].normal, zxVec3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(trm.polys[3].dist, 1.0f);
	EXPECT_EQ(trm.polys[3].bounds[0].x, 1.0f);
	EXPECT_EQ(trm.polys[3].bounds[1].x, 1.0f);
	// Polygon 0 is the bottom: with normal -z and z = -1 its distance is (-1) * (-1) = 1, positive
	// although the face lies below zero.
	EXPECT_EQ(trm.polys[0].dist, 1.0f);
	EXPECT_EQ(trm.polys[0].bounds[1].z, -1.0f);
	EXPECT_VEC3_EQ(trm.offset, vec3_origin);
	ExpectClosedConvex(trm, "box");

	// faces at right angles: each edge normal is the plain sum of its two face normals
	for (int e = 1; e <= trm.numEdges; e++) {
		zxVec3 sum(0.0f, 0.0f, 0.0f);
		for (int i = 0; i < trm.numPolys; i++) {
			for (int j = 0; j < trm.polys[i].numEdges; j++) {
				if (std::abs(trm.polys[i].edges[j]) == e) {
					sum += trm.polys[i].normal;
				}
			}
		}
		// For faces at right angles the dot product of the normals is 0, so the scale 1 / (1 +
		// dot) is 1 and the sum stays as it is. Projected on either face normal, it has length 1.
		EXPECT_VEC3_EQ(trm.edges[e].normal, sum) << "edge " << e;
	}

	// a second SetupBox keeps the edge normals as they are
	trm.edges[5].normal.Set(9.0f, 9.0f, 9.0f);
	trm.SetupBox(zxBounds(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(2.0f, 4.0f, 8.0f)));
	EXPECT_VEC3_EQ(trm.edges[5].normal, zxVec3(9.0f, 9.0f, 9.0f));
	EXPECT_VEC3_EQ(trm.offset, zxVec3(1.0f, 2.0f, 4.0f));
	EXPECT_EQ(trm.polys[1].dist, 8.0f);
	// The distance of a face with a negative normal is minus the lower bound, here minus zero.
	// Zero and minus zero compare equal, so either sign passes.
	EXPECT_EQ(trm.polys[5].dist, -0.0f);

	// its own bounds as the argument
	trm.SetupBox(trm.bounds);
	EXPECT_VEC3_EQ(trm.verts[6], zxVec3(2.0f, 4.0f, 8.0f));

	zxTraceModel sized;
	sized.SetupBox(2.0f);
	EXPECT_TRUE(sized.bounds.Compare(zxBounds(zxVec3(-1, -1, -1), zxVec3(1, 1, 1))));
}

TEST_F(TraceModel, ClosedShapes) {
	// The centre is (1, 0, 2.5) and the half sizes are 2, 2 and 2.5, all away from zero, so a
	// builder that forgot the offset would fail.
	const zxBounds b(zxVec3(-1.0f, -2.0f, 0.0f), zxVec3(3.0f, 2.0f, 5.0f));
	// One model is reused for all shapes, so each builder must fully replace the topology of the
	// previous one. In each case vertices - edges + polygons is 2, as for any closed convex solid:
	// 20 - 30 + 12 for the dodecahedron.
	zxTraceModel trm;

	trm.SetupOctahedron(b);
	EXPECT_EQ(trm.type, TRM_OCTAHEDRON);
	EXPECT_EQ(trm.numVerts, 6);
	EXPECT_EQ(trm.numEdges, 12);
	EXPECT_EQ(trm.numPolys, 8);
	EXPECT_VEC3_EQ(trm.verts[0], zxVec3(3.0f, 0.0f, 2.5f));
	EXPECT_VEC3_EQ(trm.verts[5], zxVec3(1.0f, 0.0f, 0.0f));
	ExpectClosedConvex(trm, "octahedron");

	trm.SetupDodecahedron(b);
	EXPECT_EQ(trm.type, TRM_DODECAHEDRON);
	EXPECT_EQ(trm.numVerts, 20);
	EXPECT_EQ(trm.numEdges, 30);
	EXPECT_EQ(trm.numPolys, 12);
	// the outermost vertices touch the bounds
	EXPECT_NEAR(trm.verts[12].x, 3.0f, 1e-5f);
	EXPECT_NEAR(trm.verts[8].y, 2.0f, 1e-5f);
	EXPECT_NEAR(trm.verts[16].z, 5.0f, 1e-5f);
	ExpectClosedConvex(trm, "dodecahedron");

	// Ten sides is the most a cylinder takes; the out of range test further down shows larger
	// requests being lowered to it.
	for (const int sides : { 3, 4, 8, 10 }) {
		trm.SetupCylinder(b, sides);
		EXPECT_EQ(trm.type, TRM_CYLINDER);
		EXPECT_EQ(trm.numVerts, 2 * sides);
		EXPECT_EQ(trm.numEdges, 3 * sides);
		EXPECT_EQ(trm.numPolys, sides + 2);
		ExpectClosedConvex(trm, ("cylinder " + std::to_string(sides)).c_str());
	}
	// The ring starts at angle 0 on the bottom, so vertex 0 is at the greatest x whatever the
	// number of sides.
	EXPECT_VEC3_EQ(trm.verts[0], zxVec3(3.0f, 0.0f, 0.0f));

	for (const int sides : { 3, 6, 15 }) {
		trm.SetupCone(b, sides);
		EXPECT_EQ(trm.type, TRM_CONE);
		EXPECT_EQ(trm.numVerts, sides + 1);
		EXPECT_EQ(trm.numEdges, 2 * sides);
		EXPECT_EQ(trm.numPolys, sides + 1);
		// The apex is stored after the ring, so its index equals the side count, and it sits above
		// the centre of the base.
		EXPECT_VEC3_EQ(trm.verts[sides], zxVec3(1.0f, 0.0f, 5.0f));
		ExpectClosedConvex(trm, ("cone " + std::to_string(sides)).c_str());
	}

	trm.SetupBone(4.0f, 2.0f);
	EXPECT_EQ(trm.type, TRM_BONE);
	EXPECT_EQ(trm.numVerts, 5);
	EXPECT_EQ(trm.numEdges, 9);
	EXPECT_EQ(trm.numPolys, 6);
	// The length of 4 runs along z and the width of 2 along x. The section is not symmetric in y,
	// which reaches from -1 to only 0.5.
	EXPECT_TRUE(trm.bounds.Compare(zxBounds(zxVec3(-1.0f, -1.0f, -2.0f), zxVec3(1.0f, 0.5f, 2.0f))));
	ExpectClosedConvex(trm, "bone");

	// size forms: the cone's apex at the zero point, its base at -height
	trm.SetupCone(3.0f, 2.0f, 8);
	EXPECT_TRUE(trm.bounds.Compare(zxBounds(zxVec3(-1.0f, -1.0f, -3.0f), zxVec3(1.0f, 1.0f, 0.0f))));
	EXPECT_VEC3_EQ(trm.verts[8], vec3_origin);
	trm.SetupCylinder(3.0f, 2.0f, 8);
	EXPECT_TRUE(trm.bounds.Compare(zxBounds(zxVec3(-1.0f, -1.0f, -1.5f), zxVec3(1.0f, 1.0f, 1.5f))));

	// Both channels are checked because the builders differ: cylinder messages arrive in the
	// warnings list, those of cones and polygons as printed text.
	EXPECT_TRUE(TestCommon().warnings.empty());
	EXPECT_TRUE(TestCommon().printed.empty());
}

TEST_F(TraceModel, CylinderSideCountsOutOfRange) {
	const zxBounds b(zxVec3(-1.0f, -1.0f, -1.0f), zxVec3(1.0f, 1.0f, 1.0f));
	const std::string tooManyVerts = "zxTraceModel::SetupCylinder: too many vertices\n";
	const std::string tooManySides = "zxTraceModel::SetupCylinder: too many sides\n";
	struct Case {
		int requested;
		int sides;
		std::vector<std::string> warnings;
	};
	// Counts below 3 are raised without a message. Up to 16 sides only the side limit is reported;
	// from 17 on the vertex limit comes first and the side limit still follows. Doubling 1 << 30
	// would overflow an int, so that row also guards the vertex check itself.
	const Case cases[] = {
		{ 1, 3, {} },
		{ 3, 3, {} },
		{ 10, 10, {} },
		{ 11, 10, { tooManySides } },
		{ 16, 10, { tooManySides } },
		{ 17, 10, { tooManyVerts, tooManySides } },
		{ 1 << 30, 10, { tooManyVerts, tooManySides } },
	};
	for (const Case &c : cases) {
		// Each case needs an empty recorder, as the whole list of warnings is compared.
		TestCommon().Reset();
		zxTraceModel trm;
		trm.SetupCylinder(b, c.requested);
		EXPECT_EQ(trm.numVerts, 2 * c.sides) << c.requested;
		EXPECT_EQ(trm.numEdges, 3 * c.sides) << c.requested;
		EXPECT_EQ(trm.numPolys, c.sides + 2) << c.requested;
		EXPECT_EQ(TestCommon().warnings, c.warnings) << c.requested;
		ExpectClosedConvex(trm, "cylinder");
	}
}

TEST_F(TraceModel, ConeSideCountsOutOfRange) {
	const zxBounds b(zxVec3(-1.0f, -1.0f, -1.0f), zxVec3(1.0f, 1.0f, 1.0f));
	const std::string verts = "WARNING: zxTraceModel::SetupCone: too many vertices\n";
	const std::string edges = "WARNING: zxTraceModel::SetupCone: too many edges\n";
	const std::string polys = "WARNING: zxTraceModel::SetupCone: too many polygons\n";
	struct Case {
		int requested;
		int sides;
		std::string printed;
	};
	// The limits are reached one after another as the count grows: 16 sides make 17 polygons, 20
	// sides make 40 edges and 40 sides make 41 vertices. The messages are joined in the order
	// vertices, edges, polygons, and the result is a 15 sided cone in each of these cases.
	const Case cases[] = {
		{ 2, 3, "" },
		{ 15, 15, "" },
		{ 16, 15, polys },
		{ 20, 15, edges + polys },
		{ 40, 15, verts + edges + polys },
	};
	for (const Case &c : cases) {
		TestCommon().Reset();
		zxTraceModel trm;
		trm.SetupCone(b, c.requested);
		EXPECT_EQ(trm.numVerts, c.sides + 1) << c.requested;
		EXPECT_EQ(trm.numPolys, c.sides + 1) << c.requested;
		EXPECT_EQ(TestCommon().printed, c.printed) << c.requested;
		EXPECT_TRUE(TestCommon().warnings.empty());
		ExpectClosedConvex(trm, "cone");
	}
}

TEST_F(TraceModel, Polygon) {
	// counter-clockwise seen from +z
	const zxVec3 square[] = { { 0.0f, 0.0f, 1.0f }, { 2.0f, 0.0f, 1.0f }, { 2.0f, 2.0f, 1.0f }, { 0.0f, 2.0f, 1.0f } };
	zxTraceModel trm;
	trm.SetupPolygon(square, 4);
	EXPECT_EQ(trm.type, TRM_POLYGON);
	// A polygon model is a flat sheet with a front and a back face over the same edges. It
	// encloses no volume and is not flagged as convex, so ExpectClosedConvex does not apply to it.
	EXPECT_FALSE(trm.isConvex);
	EXPECT_EQ(trm.numVerts, 4);
	EXPECT_EQ(trm.numEdges, 4);
	EXPECT_EQ(trm.numPolys, 2);
	EXPECT_VEC3_NEAR(trm.polys[0].normal, zxVec3(0.0f, 0.0f, 1.0f), 1e-6f);
	EXPECT_NEAR(trm.polys[0].dist, 1.0f, 1e-6f);
	EXPECT_VEC3_NEAR(trm.polys[1].normal, zxVec3(0.0f, 0.0f, -1.0f), 1e-6f);
	EXPECT_NEAR(trm.polys[1].dist, -1.0f, 1e-6f);
	// The back face walks the same edges in reverse order and direction, so its list is the
	// front's reversed and negated.
	const int back[] = { -4, -3, -2, -1 };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(trm.polys[0].edges[i], i + 1);
		EXPECT_EQ(trm.polys[1].edges[i], back[i]);
	}
	// edge normals lie in the plane and point out of the polygon
	EXPECT_VEC3_NEAR(trm.edges[1].normal, zxVec3(0.0f, -1.0f, 0.0f), 1e-6f);
	EXPECT_VEC3_NEAR(trm.edges[2].normal, zxVec3(1.0f, 0.0f, 0.0f), 1e-6f);
	EXPECT_VEC3_EQ(trm.offset, zxVec3(1.0f, 1.0f, 1.0f));
	EXPECT_TRUE(trm.bounds.Compare(zxBounds(zxVec3(0, 0, 1), zxVec3(2, 2, 1))));
	EXPECT_TRUE(trm.polys[1].bounds.Compare(trm.bounds));
	EXPECT_TRUE(TestCommon().printed.empty());
}

TEST_F(TraceModel, PolygonPointCounts) {
	std::vector<zxVec3> ring;
	for (int i = 0; i < 11; i++) {
		const float a = (float)i * zxMath::TWO_PI / 11.0f;
		// The height grows with the index, so the points are not planar. That does not matter
		// here, and it makes the average tell whether the eleventh point was included: z is 4.5
		// for ten points and 5 for all eleven.
		ring.push_back(zxVec3(10.0f * cosf(a), 10.0f * sinf(a), (float)i));
	}
	zxTraceModel trm;
	trm.SetupPolygon(ring.data(), 11);
	EXPECT_EQ(TestCommon().printed, "WARNING: zxTraceModel::SetupPolygon: too many vertices\n");
	EXPECT_EQ(trm.numVerts, 10);
	EXPECT_EQ(trm.numEdges, 10);
	zxVec3 sum(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < 10; i++) {
		sum += ring[i];
	}
	EXPECT_VEC3_NEAR(trm.offset, sum / 10.0f, 1e-5f);
	EXPECT_EQ(trm.edges[10].v[1], 0); // the loop closes on the tenth point

	// too few points to form a plane: an unusable model, nothing read past the points
	for (const int count : { 2, 1, 0, -5 }) {
		TestCommon().Reset();
		zxTraceModel bad;
		// The model starts out as a valid box, so the zero counts below show that a refused
		// polygon also clears what was there before.
		bad.SetupBox(1.0f);
		bad.SetupPolygon(ring.data(), count);
		EXPECT_EQ(bad.type, TRM_INVALID) << count;
		EXPECT_EQ(bad.numVerts, 0) << count;
		EXPECT_EQ(bad.numEdges, 0) << count;
		EXPECT_EQ(bad.numPolys, 0) << count;
		EXPECT_EQ(TestCommon().printed, "WARNING: zxTraceModel::SetupPolygon: too few vertices\n") << count;
		float mass;
		zxVec3 com;
		zxMat3 inertia;
		bad.GetMassProperties(1.0f, mass, com, inertia);
		// An unusable model still yields a mass of 1, the same fallback as for the empty model in
		// MassOfOtherShapes.
		EXPECT_EQ(mass, 1.0f);
	}
}

TEST_F(TraceModel, PolygonFromWinding) {
	const zxVec3 square[] = { { 0.0f, 0.0f, 1.0f }, { 2.0f, 0.0f, 1.0f }, { 2.0f, 2.0f, 1.0f }, { 0.0f, 2.0f, 1.0f } };
	zxTraceModel fromPoints, fromWinding;
	fromPoints.SetupPolygon(square, 4);
	fromWinding.SetupPolygon(zxWinding(square, 4));
	// Building from a winding must give the same model as building from its points, vertices
	// included.
	EXPECT_TRUE(fromWinding == fromPoints);

	// more points than fit on the stack: copied through the heap, the first 10 kept
	std::vector<zxVec3> ring;
	for (int i = 0; i < 200; i++) {
		const float a = (float)i * zxMath::TWO_PI / 200.0f;
		ring.push_back(zxVec3(cosf(a), sinf(a), 0.0f));
	}
	fromWinding.SetupPolygon(zxWinding(ring.data(), (int)ring.size()));
	EXPECT_EQ(TestCommon().printed, "WARNING: zxTraceModel::SetupPolygon: too many vertices\n");
	EXPECT_EQ(fromWinding.numVerts, 10);
	for (int i = 0; i < 10; i++) {
		EXPECT_VEC3_EQ(fromWinding.verts[i], ring[i]);
	}

	// Clears the warning about too many vertices before the next call; a winding without points is
	// then refused like a too short point list.
	TestCommon().Reset();
	fromWinding.SetupPolygon(zxWinding());
	EXPECT_EQ(fromWinding.type, TRM_INVALID);
}

// Two polygons sharing edge 1 at a chosen normal dot product.
zxTraceModel Hinge(const zxVec3 &n1, const zxVec3 &n2) {
	// Holds little more than what the edge normals depend on: one edge along +z, walked forwards
	// by the first polygon and backwards by the second. The polygons are not closed loops, so the
	// model serves no other test.
	zxTraceModel trm;
	trm.type = TRM_CUSTOM;
	trm.numVerts = 2;
	trm.verts[0].Set(0.0f, 0.0f, 0.0f);
	trm.verts[1].Set(0.0f, 0.0f, 1.0f);
	trm.numEdges = 1;
	trm.edges[1].v[0] = 0;
	trm.edges[1].v[1] = 1;
	trm.numPolys = 2;
	trm.polys[0].normal = n1;
	trm.polys[0].numEdges = 1;
	trm.polys[0].edges[0] = 1;
	trm.polys[1].normal = n2;
	trm.polys[1].numEdges = 1;
	trm.polys[1].edges[0] = -1;
	return trm;
}

TEST_F(TraceModel, EdgeNormals) {
	// a dot product of exactly -0.7 is still smooth: the scaled bisector
	const zxVec3 n1(1.0f, 0.0f, 0.0f);
	// The second component is sqrt(1 - 0.49), which keeps the vector at unit length. As n1 is the
	// x axis, the dot product is simply -0.7 without rounding, right at the threshold; the ASSERT
	// confirms this before anything relies on it.
	const zxVec3 n2(-0.7f, zxMath::Sqrt(0.51f), 0.0f);
	ASSERT_EQ(n1 * n2, -0.7f);
	zxTraceModel smooth = Hinge(n1, n2);
	// The result is the number of sharp edges found.
	EXPECT_EQ(smooth.GenerateEdgeNormals(), 0);
	// The scale 0.5 / 0.15 is 1 / (1 + dot), about 3.33. It is chosen so that the edge normal
	// projects to length 1 on both face normals, as the next two checks confirm.
	EXPECT_VEC3_EQ(smooth.edges[1].normal, (0.5f / (0.5f + 0.5f * -0.7f)) * (n1 + n2));
	EXPECT_NEAR(smooth.edges[1].normal * n1, 1.0f, 1e-5f);
	EXPECT_NEAR(smooth.edges[1].normal * n2, 1.0f, 1e-5f);

	// sharper: across the edge, of length 0.5 / 0.15, directed as the second polygon walks it
	const zxVec3 n3(-0.8f, 0.6f, 0.0f);
	zxTraceModel sharp = Hinge(n1, n3);
	EXPECT_EQ(sharp.GenerateEdgeNormals(), 1);
	// The second polygon walks the edge backwards, hence the direction (0, 0, -1). With n1 - n3 =
	// (1.8, -0.6, 0) the cross product is (0.6, 1.8, 0) before it is normalized.
	zxVec3 expected = (n1 - n3).Cross(zxVec3(0.0f, 0.0f, -1.0f));
	expected.Normalize();
	EXPECT_VEC3_NEAR(sharp.edges[1].normal, expected * 3.3333333f, 1e-5f);
	EXPECT_NEAR(sharp.edges[1].normal.Length(), 3.3333333f, 1e-5f);

	// the dodecahedron has no sharp edges; a wedge of faces meeting at 10 degrees has one
	zxTraceModel trm;
	trm.SetupDodecahedron(2.0f);
	EXPECT_EQ(trm.GenerateEdgeNormals(), 0);
	// Faces meeting at 10 degrees have normals 170 degrees apart, a dot product of about -0.98,
	// far below the threshold of -0.7.
	zxTraceModel wedge = Hinge(n1, zxVec3(-cosf(DEG2RAD(10.0f)), sinf(DEG2RAD(10.0f)), 0.0f));
	EXPECT_EQ(wedge.GenerateEdgeNormals(), 1);
}

TEST_F(TraceModel, TranslateRotateShrink) {
	const zxBounds b(zxVec3(-1.0f, -1.0f, -1.0f), zxVec3(1.0f, 1.0f, 1.0f));
	zxTraceModel trm(b);
	trm.Translate(zxVec3(1.0f, 2.0f, 3.0f));
	EXPECT_VEC3_EQ(trm.offset, zxVec3(1.0f, 2.0f, 3.0f));
	EXPECT_VEC3_EQ(trm.verts[6], zxVec3(2.0f, 3.0f, 4.0f));
	// A plane moves by its normal times the translation: the top goes from 1 to 1 + 3 = 4, the
	// bottom with its opposite normal from 1 to 1 - 3 = -2.
	EXPECT_EQ(trm.polys[1].dist, 4.0f);
	EXPECT_EQ(trm.polys[0].dist, -2.0f);
	EXPECT_TRUE(trm.bounds.Compare(zxBounds(zxVec3(0, 1, 2), zxVec3(2, 3, 4))));
	ExpectClosedConvex(trm, "translated box");

	zxTraceModel turned;
	turned.SetupCylinder(b, 6);
	turned.Rotate(zxAngles(20.0f, 30.0f, 40.0f).ToMat3());
	ExpectClosedConvex(turned, "rotated cylinder");
	// The rotation is about the zero point, so the centre of a centred shape stays where it is.
	EXPECT_VEC3_EQ(turned.offset, vec3_origin);

	zxTraceModel shrunk(b);
	shrunk.Shrink(0.25f);
	EXPECT_VEC3_EQ(shrunk.verts[6], zxVec3(0.75f, 0.75f, 0.75f));
	EXPECT_VEC3_EQ(shrunk.verts[0], zxVec3(-0.75f, -0.75f, -0.75f));
	// The planes must move in along with the vertices, otherwise the model would no longer agree
	// with itself.
	EXPECT_EQ(shrunk.polys[3].dist, 0.75f);

	// a polygon pulls in along its edges, except those shorter than twice the amount
	const zxVec3 strip[] = { { 0.0f, 0.0f, 0.0f }, { 4.0f, 0.0f, 0.0f }, { 4.0f, 1.0f, 0.0f }, { 0.0f, 1.0f, 0.0f } };
	zxTraceModel poly;
	poly.SetupPolygon(strip, 4);
	// Twice the amount is 1.5. The sides of length 4 lose 0.75 at each end, while the sides of
	// length 1 are too short and stay, so only x changes.
	poly.Shrink(0.75f);
	EXPECT_VEC3_NEAR(poly.verts[0], zxVec3(0.75f, 0.0f, 0.0f), 1e-6f);
	EXPECT_VEC3_NEAR(poly.verts[1], zxVec3(3.25f, 0.0f, 0.0f), 1e-6f);
	EXPECT_VEC3_NEAR(poly.verts[2], zxVec3(3.25f, 1.0f, 0.0f), 1e-6f);
	EXPECT_VEC3_NEAR(poly.verts[3], zxVec3(0.75f, 1.0f, 0.0f), 1e-6f);
}

TEST_F(TraceModel, CompareAndArea) {
	const zxBounds b(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f));
	zxTraceModel a(b);
	zxTraceModel c;
	// Initializing twice and then setting the bounds must end in the same model as the constructor
	// gives, with nothing accumulated from the first call.
	c.InitBox();
	c.InitBox();
	c.SetupBox(b);
	EXPECT_TRUE(a == c);
	c.SetupBox(zxBounds(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 2.0f)));
	EXPECT_TRUE(a != c);

	// polygons compare their vertices too
	const zxVec3 tri1[] = { { 0, 0, 0 }, { 2, 0, 0 }, { 1, 1, 0 } };
	const zxVec3 tri2[] = { { 0, 0, 0 }, { 2, 0, 0 }, { 1, 1, 0 } };
	zxTraceModel p1, p2;
	p1.SetupPolygon(tri1, 3);
	p2.SetupPolygon(tri2, 3);
	EXPECT_TRUE(p1 == p2);
	// Only the vertex is changed; planes, edges and bounds keep their old values, so the
	// comparison has to look at the vertices to notice.
	p2.verts[2].x = 1.5f;
	EXPECT_FALSE(p1 == p2);

	EXPECT_FLOAT_EQ(a.GetPolygonArea(1), 1.0f);
	EXPECT_FLOAT_EQ(a.GetPolygonArea(0), 1.0f);
	// The box has polygons 0 to 5. Numbers just outside that range give an area of 0 instead of
	// reading beyond the array.
	EXPECT_EQ(a.GetPolygonArea(6), 0.0f);
	EXPECT_EQ(a.GetPolygonArea(-1), 0.0f);
	EXPECT_FLOAT_EQ(p1.GetPolygonArea(0), 1.0f);
	EXPECT_FLOAT_EQ(p1.GetPolygonArea(1), 1.0f);
}

// Each entry starts where the previous one ended and the last ends where the first began.
void ExpectClosedLoop(const zxTraceModel &trm, const int *silEdges, int count) {
	// The modulo joins the last entry to the first. A count of 0 passes without any check, so
	// callers test the count beforehand.
	for (int i = 0; i < count; i++) {
		EXPECT_EQ(EndVertex(trm, silEdges[i]), StartVertex(trm, silEdges[(i + 1) % count])) << "entry " << i;
	}
}

TEST_F(TraceModel, Silhouettes) {
	const zxTraceModel box(zxBounds(zxVec3(-1.0f, -1.0f, -1.0f), zxVec3(1.0f, 1.0f, 1.0f)));
	// An outline uses an edge at most once, so room for the maximum number of edges is enough.
	int sil[MAX_TRACEMODEL_EDGES];

	// looking along +z only the bottom faces the viewer: its edges from edge 1 on
	ASSERT_EQ(box.GetParallelProjectionSilhouetteEdges(zxVec3(0.0f, 0.0f, 1.0f), sil), 4);
	EXPECT_EQ(sil[0], 1);
	EXPECT_EQ(sil[1], 2);
	EXPECT_EQ(sil[2], 3);
	EXPECT_EQ(sil[3], 4);

	// from inside nothing faces the point
	EXPECT_EQ(box.GetProjectionSilhouetteEdges(zxVec3(0.0f, 0.0f, 0.0f), sil), 0);

	// from above the top face
	ASSERT_EQ(box.GetProjectionSilhouetteEdges(zxVec3(0.0f, 0.0f, 5.0f), sil), 4);
	EXPECT_EQ(sil[0], 5);
	ExpectClosedLoop(box, sil, 4);

	// from a corner region three faces face the point: a hexagon
	ASSERT_EQ(box.GetProjectionSilhouetteEdges(zxVec3(5.0f, 6.0f, 7.0f), sil), 6);
	ExpectClosedLoop(box, sil, 6);

	// The last two directions have no z component and see the cylinder's caps edge on, where the
	// choice between facing and turned away is a borderline case.
	const zxVec3 dirs[] = { { 1.0f, 2.0f, 3.0f }, { -1.0f, 0.5f, 0.0f }, { 0.0f, -1.0f, 0.0f } };
	zxTraceModel cylinder;
	cylinder.SetupCylinder(zxBounds(zxVec3(-1, -1, -1), zxVec3(1, 1, 1)), 8);
	for (const zxVec3 &d : dirs) {
		const int n = cylinder.GetParallelProjectionSilhouetteEdges(d, sil);
		EXPECT_GT(n, 2);
		ExpectClosedLoop(cylinder, sil, n);
	}

	// a model without edges
	const zxTraceModel empty;
	EXPECT_EQ(empty.GetParallelProjectionSilhouetteEdges(zxVec3(0.0f, 0.0f, 1.0f), sil), 0);
	// The array still holds edge numbers from the cylinder, and those are not 0, so this shows
	// that the call wrote to it.
	EXPECT_EQ(sil[0], 0);
}

TEST_F(TraceModel, MassOfAUnitCube) {
	const zxTraceModel cube(zxBounds(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f)));
	float mass;
	zxVec3 com;
	zxMat3 inertia;
	cube.GetMassProperties(2.0f, mass, com, inertia);
	EXPECT_FLOAT_EQ(mass, 2.0f);
	EXPECT_VEC3_NEAR(com, zxVec3(0.5f, 0.5f, 0.5f), 1e-6f);
	// A cube of side 1 has m * (1 + 1) / 12 on the diagonal, 2/6 for a mass of 2. The tensor is
	// about the centre of mass; about the corner at zero it would be 4/3.
	EXPECT_TRUE(inertia.Compare(zxMat3(2.0f / 6.0f, 0, 0, 0, 2.0f / 6.0f, 0, 0, 0, 2.0f / 6.0f), 1e-6f))
		<< inertia.ToString(7);
}

TEST_F(TraceModel, MassOfAPolygonIsThatOfAUnitSlabBehindIt) {
	const zxVec3 square[] = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f }, { 0.0f, 1.0f, 0.0f } };
	zxTraceModel trm;
	trm.SetupPolygon(square, 4);
	float mass;
	zxVec3 com;
	zxMat3 inertia;
	trm.GetMassProperties(1.0f, mass, com, inertia);
	EXPECT_FLOAT_EQ(mass, 1.0f);
	// The square faces +z, so the slab of thickness 1 extends towards -z. It has the volume and
	// the tensor of a unit cube, with its centre half a unit below the square.
	EXPECT_VEC3_NEAR(com, zxVec3(0.5f, 0.5f, -0.5f), 1e-6f);
	EXPECT_TRUE(inertia.Compare(zxMat3(1.0f / 6.0f, 0, 0, 0, 1.0f / 6.0f, 0, 0, 0, 1.0f / 6.0f), 1e-6f))
		<< inertia.ToString(7);
}

TEST_F(TraceModel, MassOfOtherShapes) {
	float mass;
	zxVec3 com;
	zxMat3 inertia;

	// a box away from the zero point: products of inertia about the centre vanish
	const zxTraceModel box(zxBounds(zxVec3(1.0f, 2.0f, 3.0f), zxVec3(3.0f, 3.0f, 7.0f)));
	box.GetMassProperties(0.5f, mass, com, inertia);
	// The sides are 2, 1 and 4, so the volume is 8 and the mass 4. Each diagonal entry uses the
	// squares of the two sides across its axis: about x it is 4 * (1 + 16) / 12, roughly 5.67.
	EXPECT_NEAR(mass, 0.5f * 2.0f * 1.0f * 4.0f, 1e-4f);
	EXPECT_VEC3_NEAR(com, zxVec3(2.0f, 2.5f, 5.0f), 1e-4f);
	EXPECT_NEAR(inertia[0][0], mass * (1.0f + 16.0f) / 12.0f, 1e-3f);
	EXPECT_NEAR(inertia[1][1], mass * (16.0f + 4.0f) / 12.0f, 1e-3f);
	EXPECT_NEAR(inertia[2][2], mass * (4.0f + 1.0f) / 12.0f, 1e-3f);
	EXPECT_NEAR(inertia[0][1], 0.0f, 1e-3f);
	EXPECT_NEAR(inertia[1][2], 0.0f, 1e-3f);
	EXPECT_NEAR(inertia[0][2], 0.0f, 1e-3f);

	// a turned box: the tensor of the axial one turned with it, products included
	const zxMat3 turn = zxAngles(20.0f, 30.0f, 40.0f).ToMat3();
	zxTraceModel tilted(zxBounds(zxVec3(-1.0f, -0.5f, -2.0f), zxVec3(1.0f, 0.5f, 2.0f)));
	tilted.Rotate(turn);
	tilted.GetMassProperties(1.0f, mass, com, inertia);
	// The tensor of the unturned 2 x 1 x 4 box with mass 8. Its three entries differ, so turning
	// the box must produce products of inertia.
	const zxMat3 axial(8.0f * 17.0f / 12.0f, 0, 0, 0, 8.0f * 20.0f / 12.0f, 0, 0, 0, 8.0f * 5.0f / 12.0f);
	EXPECT_NEAR(mass, 8.0f, 1e-4f);
	EXPECT_VEC3_NEAR(com, vec3_origin, 1e-5f);
	EXPECT_TRUE(inertia.Compare(axial.InertiaRotate(turn), 1e-4f)) << inertia.ToString(6);
	// Makes sure that the off-diagonal terms are really present, so that the comparison above is
	// not met by a tensor that leaves them at zero.
	EXPECT_GT(zxMath::Fabs(inertia[0][1]) + zxMath::Fabs(inertia[1][2]) + zxMath::Fabs(inertia[0][2]), 0.1f);

	// a regular octagonal prism of circumradius 1 and height 2: base area 2 sqrt 2
	zxTraceModel cylinder;
	cylinder.SetupCylinder(zxBounds(zxVec3(4.0f, -1.0f, -1.0f), zxVec3(6.0f, 1.0f, 1.0f)), 8);
	cylinder.GetMassProperties(1.0f, mass, com, inertia);
	// The base consists of eight triangles of area sin(45 degrees) / 2, which add up to 2 sqrt 2;
	// times the height of 2 this is about 5.66.
	EXPECT_NEAR(mass, 2.0f * 2.0f * zxMath::SQRT_TWO, 1e-4f);
	EXPECT_VEC3_NEAR(com, zxVec3(5.0f, 0.0f, 0.0f), 1e-4f);

	// nothing enclosed: a unit mass at the zero point
	const zxTraceModel empty;
	empty.GetMassProperties(5.0f, mass, com, inertia);
	// The density of 5 has no effect on an empty model. A mass of 1 and an identity tensor keep
	// later divisions by the mass and inversions of the tensor defined.
	EXPECT_EQ(mass, 1.0f);
	EXPECT_VEC3_EQ(com, vec3_origin);
	EXPECT_TRUE(inertia.Compare(mat3_identity));
}

} // namespace
