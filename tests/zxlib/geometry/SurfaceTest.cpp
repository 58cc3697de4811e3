// Triangle surfaces: the edge table, connectivity, plane and ray tests, and splitting and
// clipping by a plane, checked on small meshes with known answers and on random planes
// through closed meshes.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "zxlib/geometry/Surface.h"

namespace {

// The vertex is cleared first because some tests compare whole vertices with memcmp, which looks
// at every byte. With the texture coordinate equal to x and y, interpolation can be checked
// against the position.
zxDrawVert Vert(float x, float y, float z) {
	zxDrawVert v;
	v.Clear();
	v.xyz.Set(x, y, z);
	v.st.Set(x, y);
	return v;
}

zxSurface Mesh(const std::vector<zxVec3> &pts, const std::vector<int> &idx) {
	std::vector<zxDrawVert> dv;
	for (const zxVec3 &p : pts) {
		dv.push_back(Vert(p.x, p.y, p.z));
	}
	return zxSurface(dv.data(), (int)dv.size(), idx.data(), (int)idx.size());
}

// Orders each face so that its FromPoints normal points away from the centre.
std::vector<int> Outward(const std::vector<zxVec3> &pts, std::vector<int> idx) {
	// The average of the points lies inside a convex shape, so it serves as the reference for
	// which side of a face is outside. The list of points must not be empty, as its size is
	// divided by.
	zxVec3 centre(0.0f, 0.0f, 0.0f);
	for (const zxVec3 &p : pts) {
		centre += p;
	}
	centre *= 1.0f / pts.size();
	for (size_t i = 0; i < idx.size(); i += 3) {
		zxPlane plane;
		if (!plane.FromPoints(pts[idx[i]], pts[idx[i + 1]], pts[idx[i + 2]])) {
			// A face whose points lie on one line has no plane to orient. It is reported as a
			// failure and left as it is, and the remaining faces are still handled.
			ADD_FAILURE() << "degenerate face at index " << i;
			continue;
		}
		// The centre in front of the plane means the face looks inwards; exchanging two corners
		// reverses its winding and so its normal.
		if (plane.Distance(centre) > 0.0f) {
			std::swap(idx[i + 1], idx[i + 2]);
		}
	}
	return idx;
}

const std::vector<zxVec3> TETRA = { zxVec3(0, 0, 0), zxVec3(1, 0, 0), zxVec3(0, 1, 0), zxVec3(0, 0, 1) };
// The faces are not wound consistently. Face 0, 1, 2 already points outwards along -z, but 0, 1, 3
// points along +y towards the centre. Tests that need a proper solid pass the list through Outward
// first.
const std::vector<int> TETRA_FACES = { 0, 1, 2, 0, 1, 3, 0, 2, 3, 1, 2, 3 };

// The eight corners of a cube, twelve outward triangles.
std::vector<zxVec3> CubePoints(float h) {
	std::vector<zxVec3> pts;
	for (int i = 0; i < 8; i++) {
		// Bits 0, 1 and 2 of the corner number choose the sign of x, y and z: corner 5 is binary
		// 101 and lies at (h, -h, h). The face list below depends on this numbering.
		pts.push_back(zxVec3(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h));
	}
	return pts;
}
const std::vector<int> CUBE_FACES = { 0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
									  2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5 };

float Area(const zxSurface &s) {
	float a = 0.0f;
	for (int i = 0; i < s.GetNumIndexes(); i += 3) {
		const zxVec3 &p0 = s[s.GetIndexes()[i]].xyz;
		const zxVec3 &p1 = s[s.GetIndexes()[i + 1]].xyz;
		const zxVec3 &p2 = s[s.GetIndexes()[i + 2]].xyz;
		// Half the length of the cross product of two sides; the winding does not matter, so
		// pieces can be added up whatever their orientation.
		a += 0.5f * (p1 - p0).Cross(p2 - p0).Length();
	}
	return a;
}

// Sum of the area-weighted normals: zero for a closed mesh, and preserved by a split.
zxVec3 NormalSum(const zxSurface &s) {
	zxVec3 sum(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < s.GetNumIndexes(); i += 3) {
		const zxVec3 &p0 = s[s.GetIndexes()[i]].xyz;
		const zxVec3 &p1 = s[s.GetIndexes()[i + 1]].xyz;
		const zxVec3 &p2 = s[s.GetIndexes()[i + 2]].xyz;
		// Each term is twice the triangle's area along its normal, in the sense FromPoints uses:
		// triangle 0, 1, 2 of TETRA gives (0, 0, -1).
		sum += (p0 - p1).Cross(p2 - p1);
	}
	return sum;
}

TEST(Surface, EdgeTable) {
	const zxSurface one = Mesh(TETRA, { 0, 1, 2 });
	ASSERT_EQ(one.GetNumEdges(), 4);
	const surfaceEdge_t *e = one.GetEdges();
	// Each row holds the two vertices and then the two triangle slots, with -1 for an empty slot.
	// Entry 0 is a placeholder, since edge numbers carry a sign and 0 has none. Vertices are
	// stored in ascending order, so the side from 2 to 0 becomes edge 0, 2 walked backwards and
	// its triangle goes into the second slot.
	const int expected[4][4] = { { 0, 0, 0, 0 }, { 0, 1, 0, -1 }, { 1, 2, 0, -1 }, { 0, 2, -1, 0 } };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(e[i].verts[0], expected[i][0]) << i;
		EXPECT_EQ(e[i].verts[1], expected[i][1]) << i;
		EXPECT_EQ(e[i].tris[0], expected[i][2]) << i;
		EXPECT_EQ(e[i].tris[1], expected[i][3]) << i;
	}
	EXPECT_EQ(one.GetEdgeIndexes()[0], 1);
	EXPECT_EQ(one.GetEdgeIndexes()[1], 2);
	EXPECT_EQ(one.GetEdgeIndexes()[2], -3);
	EXPECT_EQ(one.FindEdge(2, 0), -3);
	EXPECT_EQ(one.FindEdge(0, 2), 3);
	// A result of 0 means that no such edge exists, which the placeholder entry keeps distinct
	// from real edges.
	EXPECT_EQ(one.FindEdge(0, 5), 0);

	const zxSurface two = Mesh(TETRA, { 0, 1, 2, 0, 2, 3 });
	const int shared = two.FindEdge(0, 2);
	ASSERT_GT(shared, 0);
	// The slots hold the position of a triangle's first index, not its number: the second triangle
	// is 3. It walks 0 to 2 forwards and takes the first slot, while the first triangle walks the
	// side backwards.
	EXPECT_EQ(two.GetEdges()[shared].tris[0], 3);
	EXPECT_EQ(two.GetEdges()[shared].tris[1], 0);
	// Two triangles with one shared side have five edges, and the placeholder makes six.
	EXPECT_EQ(two.GetNumEdges(), 6);
}

TEST(Surface, Connectivity) {
	const zxSurface tetra = Mesh(TETRA, Outward(TETRA, TETRA_FACES));
	EXPECT_TRUE(tetra.IsClosed());
	EXPECT_TRUE(tetra.IsConnected());
	EXPECT_TRUE(tetra.IsPolytope(0.01f));

	std::vector<int> reversed = Outward(TETRA, TETRA_FACES);
	// Turning one face round leaves the positions alone but makes it point inwards, which is
	// enough for the mesh not to count as a polytope.
	std::swap(reversed[1], reversed[2]);
	const zxSurface bad = Mesh(TETRA, reversed);
	EXPECT_FALSE(bad.IsPolytope(0.01f));

	const zxSurface one = Mesh(TETRA, { 0, 1, 2 });
	EXPECT_FALSE(one.IsClosed());
	EXPECT_TRUE(one.IsConnected());
	EXPECT_FALSE(one.IsPolytope(0.01f));

	const std::vector<zxVec3> six = { zxVec3(0, 0, 0), zxVec3(1, 0, 0), zxVec3(0, 1, 0),
									  zxVec3(5, 0, 0), zxVec3(6, 0, 0), zxVec3(5, 1, 0) };
	EXPECT_FALSE(Mesh(six, { 0, 1, 2, 3, 4, 5 }).IsConnected());
	// The empty surface has no open edge and so counts as closed, yet it does not count as
	// connected. Callers cannot infer one property from the other.
	EXPECT_FALSE(zxSurface().IsConnected());
	EXPECT_TRUE(zxSurface().IsClosed());

	const zxSurface cube = Mesh(CubePoints(1.0f), Outward(CubePoints(1.0f), CUBE_FACES));
	EXPECT_TRUE(cube.IsClosed());
	EXPECT_TRUE(cube.IsPolytope(0.01f));
}

TEST(Surface, PlaneTests) {
	const zxSurface cube = Mesh(CubePoints(1.0f), Outward(CubePoints(1.0f), CUBE_FACES));
	// With no vertices to measure, the result is the huge start value 1e30 and not 0, which would
	// mean touching or crossing.
	EXPECT_EQ(zxSurface().PlaneDistance(zxPlane(0, 0, 1, 0)), 1e30f);
	// The distance is the normal times the point plus the fourth plane value. For z - 3 the
	// nearest corners are those at z = 1, giving -2; the sign tells the side, and a plane through
	// the mesh gives 0.
	EXPECT_EQ(cube.PlaneDistance(zxPlane(0, 0, 1, -3)), -2.0f);
	EXPECT_EQ(cube.PlaneDistance(zxPlane(0, 0, 1, 3)), 2.0f);
	EXPECT_EQ(cube.PlaneDistance(zxPlane(0, 0, 1, 0)), 0.0f);
	EXPECT_EQ(cube.PlaneSide(zxPlane(0, 0, 1, 0), 0.1f), PLANESIDE_CROSS);
	// The bottom corners lie exactly in this plane. Points within epsilon belong to neither side,
	// so the top corners at distance 2 alone decide for the front.
	EXPECT_EQ(cube.PlaneSide(zxPlane(0, 0, 1, 1), 0.1f), PLANESIDE_FRONT);
	EXPECT_EQ(cube.PlaneSide(zxPlane(0, 0, 1, -1), 0.1f), PLANESIDE_BACK);
	const std::vector<zxVec3> flat = { TETRA[0], TETRA[1], TETRA[2] };
	EXPECT_EQ(Mesh(flat, { 0, 1, 2 }).PlaneSide(zxPlane(0, 0, 1, 0), 0.1f), PLANESIDE_ON);
}

TEST(Surface, RayAndLine) {
	const zxSurface cube = Mesh(CubePoints(1.0f), Outward(CubePoints(1.0f), CUBE_FACES));
	float scale;
	// The values 0.2 and 0.3 differ, which keeps the ray off the diagonal y = z where the two
	// triangles of the side face meet, so the hit is inside a triangle.
	EXPECT_TRUE(cube.RayIntersection(zxVec3(-5.0f, 0.2f, 0.3f), zxVec3(1.0f, 0.0f, 0.0f), scale));
	EXPECT_FLOAT_EQ(scale, 4.0f); // the nearest face
	// culling keeps, as for windings, the triangles whose edges the ray passes with a
	// positive permuted product: those it leaves through, travelling along their normal
	EXPECT_TRUE(cube.RayIntersection(zxVec3(-5.0f, 0.2f, 0.3f), zxVec3(1.0f, 0.0f, 0.0f), scale, true));
	// The ray leaves through x = 1, which is 6 units from the start at x = -5.
	EXPECT_FLOAT_EQ(scale, 6.0f);
	EXPECT_FALSE(cube.RayIntersection(zxVec3(-5.0f, 3.0f, 0.3f), zxVec3(1.0f, 0.0f, 0.0f), scale));
	EXPECT_EQ(scale, 1e30f);
	// the test is for the whole line: from inside, the face behind counts too
	EXPECT_TRUE(cube.RayIntersection(zxVec3(0.5f, 0.2f, 0.3f), zxVec3(-1.0f, 0.0f, 0.0f), scale));
	// The face at x = 1 lies half a unit behind the start and the one at x = -1 lies 1.5 ahead.
	// Nearest goes by absolute value, so -0.5 wins until culling drops that face.
	EXPECT_FLOAT_EQ(scale, -0.5f);
	EXPECT_TRUE(cube.RayIntersection(zxVec3(0.5f, 0.2f, 0.3f), zxVec3(-1.0f, 0.0f, 0.0f), scale, true));
	EXPECT_FLOAT_EQ(scale, 1.5f);

	EXPECT_TRUE(cube.LineIntersection(zxVec3(-5.0f, 0.2f, 0.3f), zxVec3(5.0f, 0.2f, 0.3f)));
	// This segment stops at x = -2, a unit before the cube; unlike the ray, it must not be
	// extended beyond its end.
	EXPECT_FALSE(cube.LineIntersection(zxVec3(-5.0f, 0.2f, 0.3f), zxVec3(-2.0f, 0.2f, 0.3f)));
	// back faces always count for segments
	EXPECT_TRUE(cube.LineIntersection(zxVec3(0.5f, 0.2f, 0.3f), zxVec3(5.0f, 0.2f, 0.3f), true));
}

TEST(Surface, SplitQuadThroughOppositeCorners) {
	const std::vector<zxVec3> quad = { zxVec3(0, 0, 0), zxVec3(0, 1, 0), zxVec3(1, 1, 0), zxVec3(1, 0, 0) };
	const zxSurface s = Mesh(quad, { 0, 1, 2, 0, 2, 3 });
	zxVec3 n(1.0f, -1.0f, 0.0f);
	n.Normalize();
	// The plane x = y runs along the shared side from corner 0 to corner 2. No side is cut, so
	// each part keeps one whole triangle and no new vertex is made.
	const zxPlane diag(n, 0.0f);
	zxSurface *front, *back;
	int frontEdges[32], backEdges[32];
	ASSERT_EQ(s.Split(diag, 0.01f, &front, &back, frontEdges, backEdges), PLANESIDE_CROSS);
	EXPECT_EQ(front->GetNumIndexes(), 3);
	EXPECT_EQ(back->GetNumIndexes(), 3);
	EXPECT_EQ(front->GetNumVertices(), 3);
	EXPECT_EQ(back->GetNumVertices(), 3);
	EXPECT_EQ(frontEdges[1], -1);
	EXPECT_EQ(backEdges[1], -1);
	// the recorded side of each lies in the plane
	for (const zxSurface *side : { front, back }) {
		const int *e = side == front ? frontEdges : backEdges;
		const int a = side->GetIndexes()[e[0]];
		// The recorded value is the position of the first index of the side. The next corner has
		// to wrap within the triangle: after position 5 comes 3, not 6.
		const int b = side->GetIndexes()[(e[0] / 3) * 3 + (e[0] % 3 + 1) % 3];
		EXPECT_NEAR(diag.Distance((*side)[a].xyz), 0.0f, 1e-6f);
		EXPECT_NEAR(diag.Distance((*side)[b].xyz), 0.0f, 1e-6f);
	}
	// The caller owns the surfaces that Split hands out and has to delete them.
	delete front;
	delete back;
}

TEST(Surface, SplitTriangleThroughTwoSides) {
	const std::vector<zxVec3> tri = { zxVec3(0, 0, 0), zxVec3(0, 4, 0), zxVec3(4, 0, 0) };
	const zxSurface s = Mesh(tri, { 0, 1, 2 });
	const zxPlane plane(0.0f, 1.0f, 0.0f, -1.0f); // y = 1: vertex 1 alone in front
	zxSurface *front, *back;
	int frontEdges[32], backEdges[32];
	// The corners are at distances -1, 3 and -1, so the sides are cut at (0, 1) and (3, 1). The
	// front is a single triangle of area 4.5; the back is a quad of area 3.5 that takes two
	// triangles.
	ASSERT_EQ(s.Split(plane, 0.01f, &front, &back, frontEdges, backEdges), PLANESIDE_CROSS);
	EXPECT_EQ(front->GetNumIndexes(), 3);
	EXPECT_EQ(back->GetNumIndexes(), 6);
	// the two split vertices come first, the same in both
	for (int i = 0; i < 2; i++) {
		// Both pieces must have identical bytes for the split vertices, otherwise a gap could open
		// where they meet.
		EXPECT_EQ(memcmp(&(*front)[i], &(*back)[i], sizeof(zxDrawVert)), 0);
		EXPECT_FLOAT_EQ((*front)[i].xyz.y, 1.0f);
		// the texture coordinate is interpolated with the position
		EXPECT_FLOAT_EQ((*front)[i].st.x, (*front)[i].xyz.x);
	}
	EXPECT_EQ(frontEdges[0], 0);
	EXPECT_EQ(frontEdges[1], -1);
	EXPECT_EQ(backEdges[0], 0);
	EXPECT_EQ(backEdges[1], -1);
	// orientation kept
	EXPECT_GT(NormalSum(*front) * NormalSum(s), 0.0f);
	EXPECT_GT(NormalSum(*back) * NormalSum(s), 0.0f);
	EXPECT_NEAR(Area(*front) + Area(*back), Area(s), 1e-4f);
	delete front;
	delete back;

	// one side cut, the opposite vertex on the plane y = x
	zxVec3 n(1.0f, -1.0f, 0.0f);
	n.Normalize();
	// Corner 0 is on the plane and the side between the other two is cut at (2, 2), so each part
	// is a single triangle with its plane side recorded at position 0.
	ASSERT_EQ(s.Split(zxPlane(n, 0.0f), 0.01f, &front, &back, frontEdges, backEdges), PLANESIDE_CROSS);
	EXPECT_EQ(front->GetNumIndexes(), 3);
	EXPECT_EQ(back->GetNumIndexes(), 3);
	EXPECT_EQ(frontEdges[0], 0);
	EXPECT_EQ(backEdges[0], 0);
	EXPECT_EQ(frontEdges[1], -1);
	delete front;
	delete back;
}

TEST(Surface, WholeSidesAndCoplanar) {
	const std::vector<zxVec3> flat = { TETRA[0], TETRA[1], TETRA[2] };
	const zxSurface tri = Mesh(flat, { 0, 1, 2 }); // in z = 0, FromPoints normal -z
	zxSurface *front, *back;
	EXPECT_EQ(tri.Split(zxPlane(0, 0, 1, 1), 0.01f, &front, &back), PLANESIDE_FRONT);
	ASSERT_NE(front, nullptr);
	// When the surface lies wholly on one side, only that side's pointer is set and the other is
	// null.
	EXPECT_EQ(back, nullptr);
	delete front;
	EXPECT_EQ(tri.Split(zxPlane(0, 0, 1, -1), 0.01f, &front, &back), PLANESIDE_BACK);
	EXPECT_EQ(front, nullptr);
	delete back;

	// lying in the plane: the facing decides
	const float f = ((TETRA[1] - TETRA[0]).Cross(TETRA[0] - TETRA[2])) * zxVec3(0, 0, 1);
	const zxPlane up(0, 0, 1, 0);
	const int expected = f < 0.0f ? PLANESIDE_BACK : PLANESIDE_FRONT;
	EXPECT_EQ(tri.Split(up, 0.01f, &front, &back), expected);
	// One of the two is null here, and deleting a null pointer does nothing.
	delete front;
	delete back;
	for (const bool keepOn : { false, true }) {
		zxSurface a = tri;
		// The keepOn flag makes no difference for a triangle lying in the plane; its facing alone
		// decides. Negating the plane reverses the outcome, which the second clip checks.
		EXPECT_EQ(a.ClipInPlace(up, 0.01f, keepOn), expected == PLANESIDE_FRONT);
		EXPECT_EQ(a.GetNumIndexes(), expected == PLANESIDE_FRONT ? 3 : 0);
		zxSurface b = tri;
		EXPECT_EQ(b.ClipInPlace(-up, 0.01f, keepOn), expected != PLANESIDE_FRONT);
		EXPECT_EQ(b.GetNumIndexes(), expected != PLANESIDE_FRONT ? 3 : 0);
	}

	// nothing in front
	zxSurface c = tri;
	// Clipping everything away returns false and empties the surface, vertices included.
	EXPECT_FALSE(c.ClipInPlace(zxPlane(0, 0, 1, -1), 0.01f, false));
	EXPECT_EQ(c.GetNumVertices(), 0);
	zxSurface d = tri;
	EXPECT_TRUE(d.ClipInPlace(zxPlane(0, 0, 1, 1), 0.01f, false));
	EXPECT_EQ(d.GetNumIndexes(), 3);
}

TEST(Surface, RandomSplitsOfClosedMeshes) {
	std::mt19937 rng(2024);
	std::uniform_real_distribution<float> u(-1.0f, 1.0f);
	const zxSurface cube = Mesh(CubePoints(1.0f), Outward(CubePoints(1.0f), CUBE_FACES));
	const float area = Area(cube);
	int crossed = 0;
	for (int k = 0; k < 1000; k++) {
		zxVec3 n(u(rng), u(rng), u(rng));
		// Normalize returns the former length. Very short random vectors are skipped because their
		// direction is poorly defined.
		if (n.Normalize() < 0.1f) {
			continue;
		}
		// The offset stays within 0.8 of the centre and each face is 1 away, so the plane really
		// passes through the cube.
		const zxPlane plane(n, 0.8f * u(rng));
		zxSurface *front, *back;
		std::vector<int> fe(4 * 64 + 1), be(4 * 64 + 1);
		const int side = cube.Split(plane, 0.001f, &front, &back, fe.data(), be.data());
		if (side != PLANESIDE_CROSS) {
			delete front;
			delete back;
			continue;
		}
		crossed++;
		EXPECT_NEAR(Area(*front) + Area(*back), area, 1e-3f);
		// The tolerance is twice that of the split, since a point up to 0.001 off the plane was
		// treated as lying on it and may sit slightly on the wrong side.
		EXPECT_EQ(front->PlaneSide(plane, 0.002f), PLANESIDE_FRONT);
		EXPECT_EQ(back->PlaneSide(plane, 0.002f), PLANESIDE_BACK);
		// the pieces keep the orientation: their normals still sum to zero like the cube's
		const zxVec3 sum = NormalSum(*front) + NormalSum(*back);
		EXPECT_NEAR(sum.Length(), 0.0f, 1e-3f);
		for (const zxSurface *s : { front, back }) {
			const int *e = s == front ? fe.data() : be.data();
			int count = 0;
			for (; e[count] != -1; count++) {
				const int pos = e[count];
				const int a = s->GetIndexes()[pos];
				const int b = s->GetIndexes()[(pos / 3) * 3 + (pos % 3 + 1) % 3];
				EXPECT_NEAR(plane.Distance((*s)[a].xyz), 0.0f, 0.002f);
				EXPECT_NEAR(plane.Distance((*s)[b].xyz), 0.0f, 0.002f);
			}
			// A plane through a solid cuts out at least a triangle, so fewer than three recorded
			// edges would mean that the outline is incomplete.
			EXPECT_GE(count, 3);
			// open exactly along the recorded edges
			int open = 0;
			// Starts at 1 to pass over the placeholder edge. An open edge beyond the recorded ones
			// would be a crack elsewhere in the piece.
			for (int i = 1; i < s->GetNumEdges(); i++) {
				if (s->GetEdges()[i].tris[0] < 0 || s->GetEdges()[i].tris[1] < 0) {
					open++;
				}
			}
			EXPECT_EQ(open, count);
		}

		// clipping in place keeps exactly the front pieces
		zxSurface clipped = cube;
		EXPECT_TRUE(clipped.ClipInPlace(plane, 0.001f, false));
		// The counts have to match before the memory is compared, as memcmp would otherwise read
		// past the shorter array.
		ASSERT_EQ(clipped.GetNumIndexes(), front->GetNumIndexes());
		ASSERT_EQ(clipped.GetNumVertices(), front->GetNumVertices());
		EXPECT_EQ(memcmp(clipped.GetIndexes(), front->GetIndexes(), sizeof(int) * front->GetNumIndexes()), 0);
		EXPECT_EQ(memcmp(clipped.GetVertices(), front->GetVertices(), sizeof(zxDrawVert) * front->GetNumVertices()),
				  0);
		delete front;
		delete back;
	}
	// Guards against a test that passes because nearly all planes were skipped.
	EXPECT_GT(crossed, 500);
}

TEST(Surface, LargeMeshes) {
	// more vertices and indexes than the on-stack scratch holds
	const int n = 60;
	std::vector<zxVec3> pts;
	std::vector<int> idx;
	for (int j = 0; j < n; j++) {
		for (int i = 0; i < n; i++) {
			pts.push_back(zxVec3((float)i, (float)j, 0.0f));
		}
	}
	for (int j = 0; j + 1 < n; j++) {
		for (int i = 0; i + 1 < n; i++) {
			const int a = j * n + i;
			// The two triangles of a cell share the diagonal from a + 1 to a + n. The 60 x 60
			// points give 59 * 59 * 2 = 6962 triangles and 20886 indexes.
			idx.insert(idx.end(), { a, a + n, a + 1, a + 1, a + n, a + n + 1 });
		}
	}
	zxSurface grid = Mesh(pts, idx);
	EXPECT_TRUE(grid.IsConnected());
	EXPECT_FALSE(grid.IsClosed());
	float scale;
	// The hit is at (0.5, 0.25) within its cell; these add up to less than 1, so it falls inside
	// the first triangle, clear of the diagonal.
	EXPECT_TRUE(grid.RayIntersection(zxVec3(10.5f, 20.25f, 5.0f), zxVec3(0, 0, -1), scale));
	EXPECT_FLOAT_EQ(scale, 5.0f);
	zxSurface *front, *back;
	ASSERT_EQ(grid.Split(zxPlane(1.0f, 0.0f, 0.0f, -29.5f), 0.01f, &front, &back), PLANESIDE_CROSS);
	EXPECT_NEAR(Area(*front) + Area(*back), Area(grid), 0.1f);
	EXPECT_TRUE(front->IsConnected());
	delete front;
	delete back;
	EXPECT_TRUE(grid.ClipInPlace(zxPlane(0.0f, 1.0f, 0.0f, -29.5f), 0.01f));
	// Clipping at y = 29.5 keeps the full width of 59 and a height of 59 - 29.5 = 29.5.
	EXPECT_NEAR(Area(grid), 59.0f * 29.5f, 0.1f);

	// appending and edits
	zxSurface twice = Mesh(TETRA, { 0, 1, 2 });
	twice += Mesh(TETRA, { 1, 2, 3 });
	EXPECT_EQ(twice.GetNumVertices(), 8);
	EXPECT_EQ(twice.GetNumIndexes(), 6);
	// Appended indexes are moved up by the four vertices already present, so 1 becomes 5. Vertices
	// at equal positions are not merged, which is why the result has eight of them and is not
	// connected.
	EXPECT_EQ(twice.GetIndexes()[3], 5);
	EXPECT_FALSE(twice.IsConnected());
	twice.TranslateSelf(zxVec3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(twice[0].xyz, zxVec3(1.0f, 0.0f, 0.0f));
}

} // namespace
