// Oriented box: the frames chosen when growing, corner order, plane, box, segment and ray
// tests, the principal-component fit and the silhouettes.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "zxlib/bv/Box.h"
#include "zxlib/math/Angles.h"

namespace {

#define EXPECT_VEC3_EQ(a, b) EXPECT_TRUE((a).Compare(b)) << (a).x << " " << (a).y << " " << (a).z
#define EXPECT_VEC3_NEAR(a, b, eps) EXPECT_TRUE((a).Compare((b), (eps))) << (a).x << " " << (a).y << " " << (a).z

const zxBox unitBox(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f), mat3_identity);

bool Holds(const zxBox &box, const zxVec3 &p, float eps = 1e-4f) {
	const zxVec3 d = p - box.GetCenter();
	for (int k = 0; k < 3; k++) {
		if (zxMath::Fabs(d * box.GetAxis()[k]) > box.GetExtents()[k] + eps) {
			return false;
		}
	}
	return true;
}

bool HoldsBox(const zxBox &box, const zxBox &inner) {
	zxVec3 corners[8];
	inner.ToPoints(corners);
	for (const zxVec3 &c : corners) {
		if (!Holds(box, c)) {
			return false;
		}
	}
	return true;
}

bool Orthonormal(const zxMat3 &m) {
	return (m * m.Transpose()).Compare(mat3_identity, 1e-5f);
}

TEST(zxBox, ZeroConstantAndCorners) {
	EXPECT_VEC3_EQ(box_zero.GetCenter(), vec3_origin);
	EXPECT_VEC3_EQ(box_zero.GetExtents(), vec3_origin);
	EXPECT_TRUE(box_zero.GetAxis().Compare(mat3_identity));

	// corner i carries the signs of bounds corner i, in box space
	const zxMat3 axis = zxAngles(10.0f, 35.0f, -20.0f).ToMat3();
	const zxBox box(zxVec3(1.0f, 2.0f, 3.0f), zxVec3(1.0f, 2.0f, 3.0f), axis);
	zxVec3 corners[8];
	box.ToPoints(corners);
	const float signs[8][3] = { { -1, -1, -1 }, { 1, -1, -1 }, { 1, 1, -1 }, { -1, 1, -1 }, { -1, -1, 1 }, { 1, -1, 1 }, { 1, 1, 1 }, { -1, 1, 1 } };
	for (int i = 0; i < 8; i++) {
		const zxVec3 local = corners[i] - box.GetCenter();
		for (int k = 0; k < 3; k++) {
			EXPECT_NEAR(local * axis[k], signs[i][k] * box.GetExtents()[k], 1e-5f) << "corner " << i;
		}
	}

	// from bounds: the centre goes through the placement, the extents stay in box space
	const zxBounds bounds(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(2.0f, 4.0f, 6.0f));
	const zxMat3 quarterTurn(0, 1, 0, -1, 0, 0, 0, 0, 1);
	const zxBox placed(bounds, zxVec3(10.0f, 0.0f, 0.0f), quarterTurn);
	EXPECT_VEC3_EQ(placed.GetCenter(), zxVec3(8.0f, 1.0f, 3.0f));
	EXPECT_VEC3_EQ(placed.GetExtents(), zxVec3(1.0f, 2.0f, 3.0f));
}

TEST(zxBox, AddPointChoosesTheFrame) {
	zxBox box;
	box.Clear();
	EXPECT_TRUE(box.IsCleared());

	const zxVec3 p0(1.0f, 2.0f, 3.0f);
	EXPECT_TRUE(box.AddPoint(p0));
	EXPECT_VEC3_EQ(box.GetCenter(), p0);
	EXPECT_VEC3_EQ(box.GetExtents(), vec3_origin);
	EXPECT_TRUE(box.GetAxis().Compare(mat3_identity));

	// both candidate volumes are 0: the frame along p0 -> p1 wins
	const zxVec3 p1(4.0f, 6.0f, 3.0f);
	EXPECT_TRUE(box.AddPoint(p1));
	EXPECT_VEC3_NEAR(box.GetAxis()[0], zxVec3(0.6f, 0.8f, 0.0f), 1e-6f);
	EXPECT_TRUE(Orthonormal(box.GetAxis()));
	EXPECT_VEC3_NEAR(box.GetExtents(), zxVec3(2.5f, 0.0f, 0.0f), 1e-5f);
	EXPECT_VEC3_NEAR(box.GetCenter(), zxVec3(2.5f, 4.0f, 3.0f), 1e-5f);

	// a point on a face: unchanged
	zxBox cube = unitBox;
	EXPECT_FALSE(cube.AddPoint(zxVec3(1.0f, 0.5f, -0.25f)));
	EXPECT_TRUE(cube == unitBox);

	// a larger candidate frame is refused: the box stays axial
	EXPECT_TRUE(cube.AddPoint(zxVec3(3.0f, 2.0f, 0.0f)));
	EXPECT_TRUE(cube.GetAxis().Compare(mat3_identity));
	EXPECT_VEC3_EQ(cube.GetCenter(), zxVec3(1.0f, 0.5f, 0.0f));
	EXPECT_VEC3_EQ(cube.GetExtents(), zxVec3(2.0f, 1.5f, 1.0f));

	// an equal volume takes the new frame; its second row is the later of the two rows
	// at right angles to the point (z before y)
	cube = unitBox;
	EXPECT_TRUE(cube.AddPoint(zxVec3(3.0f, 0.0f, 0.0f)));
	EXPECT_TRUE(cube.GetAxis().Compare(zxMat3(1, 0, 0, 0, 0, 1, 0, -1, 0), 1e-6f));
	EXPECT_VEC3_NEAR(cube.GetCenter(), zxVec3(1.0f, 0.0f, 0.0f), 1e-6f);
	EXPECT_VEC3_NEAR(cube.GetExtents(), zxVec3(2.0f, 1.0f, 1.0f), 1e-6f);
}

TEST(zxBox, AddPointOppositeAnAxisKeepsAUsableFrame) {
	// the row with the smallest signed dot product is the one pointing straight back at
	// the point; the frame made from it would be degenerate
	zxBox box = unitBox;
	EXPECT_TRUE(box.AddPoint(zxVec3(-5.0f, 0.0f, 0.0f)));
	EXPECT_TRUE(Orthonormal(box.GetAxis()));
	EXPECT_TRUE(HoldsBox(box, unitBox));
	EXPECT_TRUE(Holds(box, zxVec3(-5.0f, 0.0f, 0.0f)));
	EXPECT_NEAR(box.GetVolume(), 6.0f * 2.0f * 2.0f, 1e-4f);
}

TEST(zxBox, AddBox) {
	zxBox cleared;
	cleared.Clear();
	zxBox box = unitBox;
	EXPECT_FALSE(box.AddBox(cleared));
	EXPECT_TRUE(box == unitBox);

	zxBox target;
	target.Clear();
	EXPECT_TRUE(target.AddBox(unitBox));
	EXPECT_TRUE(target == unitBox);

	// within this box's slabs: unchanged
	const zxBox inner(zxVec3(0.5f, 0.0f, 0.0f), zxVec3(0.5f, 0.5f, 0.5f), mat3_identity);
	box = unitBox;
	EXPECT_FALSE(box.AddBox(inner));
	EXPECT_TRUE(box == unitBox);

	// this box inside the other: copy of the other
	const zxBox outer(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(4.0f, 4.0f, 4.0f), zxAngles(0.0f, 45.0f, 0.0f).ToMat3());
	box = unitBox;
	EXPECT_TRUE(box.AddBox(outer));
	EXPECT_TRUE(box == outer);

	// two apart: the result holds both
	const zxBox far(zxVec3(6.0f, 3.0f, 0.0f), zxVec3(1.0f, 0.5f, 2.0f), zxAngles(0.0f, 30.0f, 10.0f).ToMat3());
	box = unitBox;
	EXPECT_TRUE(box.AddBox(far));
	EXPECT_TRUE(Orthonormal(box.GetAxis()));
	EXPECT_TRUE(HoldsBox(box, unitBox));
	EXPECT_TRUE(HoldsBox(box, far));
}

TEST(zxBox, AddBoxWithACommonCentreHoldsBoth) {
	// neither holds the other and the centres give no direction for a new frame
	const zxBox a(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(3.0f, 1.0f, 1.0f), mat3_identity);
	const zxBox b(zxVec3(0.0f, 0.0f, 0.0f), zxVec3(3.0f, 1.0f, 1.0f), zxAngles(0.0f, 90.0f, 0.0f).ToMat3());
	zxBox box = a;
	EXPECT_TRUE(box.AddBox(b));
	EXPECT_TRUE(Orthonormal(box.GetAxis()));
	EXPECT_TRUE(HoldsBox(box, a));
	EXPECT_TRUE(HoldsBox(box, b));
}

TEST(zxBox, PlaneSideUsesTheTrueExtent) {
	const zxMat3 axis = zxAngles(0.0f, 45.0f, 0.0f).ToMat3();
	const zxPlane px(1.0f, 0.0f, 0.0f, 0.0f);
	const zxBox near(zxVec3(1.2f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f), axis);
	EXPECT_EQ(near.PlaneSide(px, 0.0f), PLANESIDE_CROSS); // half-extent along x is ~1.414
	EXPECT_EQ(near.PlaneDistance(px), 0.0f);
	const zxBox far(zxVec3(1.5f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f), axis);
	EXPECT_EQ(far.PlaneSide(px, 0.0f), PLANESIDE_FRONT);
	EXPECT_NEAR(far.PlaneDistance(px), 1.5f - zxMath::SQRT_TWO, 1e-5f);
	EXPECT_EQ(far.PlaneSide(-px, 0.0f), PLANESIDE_BACK);

	// on the plane, epsilon 0: cross, never on
	EXPECT_EQ(zxBox(vec3_origin, vec3_origin, mat3_identity).PlaneSide(px, 0.0f), PLANESIDE_CROSS);
}

TEST(zxBox, IntersectsBoxCountsTouching) {
	const zxBox sharingFace(zxVec3(2.0f, 0.5f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f), mat3_identity);
	EXPECT_TRUE(unitBox.IntersectsBox(sharingFace));
	EXPECT_TRUE(sharingFace.IntersectsBox(unitBox));
	EXPECT_FALSE(unitBox.IntersectsBox(sharingFace + zxVec3(1e-5f, 0.0f, 0.0f)));

	// turned 45 degrees about z, the corner reaches 1 + sqrt(2) along x
	const zxMat3 turn = zxAngles(0.0f, 45.0f, 0.0f).ToMat3();
	EXPECT_TRUE(unitBox.IntersectsBox(zxBox(zxVec3(2.4f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f), turn)));
	EXPECT_FALSE(unitBox.IntersectsBox(zxBox(zxVec3(2.45f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f), turn)));

	// separated only along a cross product of edges: two boxes turned about different axes
	const zxBox a(vec3_origin, zxVec3(1.0f, 1.0f, 1.0f), zxAngles(0.0f, 45.0f, 0.0f).ToMat3());
	const zxBox b(zxVec3(2.0f, 2.0f, 0.0f), zxVec3(1.0f, 1.0f, 1.0f), zxAngles(45.0f, 0.0f, 0.0f).ToMat3());
	EXPECT_EQ(a.IntersectsBox(b), b.IntersectsBox(a));
}

TEST(zxBox, LineIntersection) {
	const zxMat3 turn = zxAngles(0.0f, 45.0f, 0.0f).ToMat3();
	const zxBox box(vec3_origin, zxVec3(1.0f, 1.0f, 1.0f), turn);
	const float r = zxMath::SQRT_TWO;
	EXPECT_TRUE(box.LineIntersection(zxVec3(-3.0f, 0.0f, 0.0f), zxVec3(3.0f, 0.0f, 0.0f)));
	EXPECT_TRUE(box.LineIntersection(zxVec3(r - 1e-3f, 0.0f, 0.0f), zxVec3(3.0f, 0.0f, 0.0f)));
	EXPECT_FALSE(box.LineIntersection(zxVec3(r + 1e-3f, 0.0f, 0.0f), zxVec3(3.0f, 0.0f, 0.0f)));
	EXPECT_FALSE(box.LineIntersection(zxVec3(-3.0f, 2.0f, 0.0f), zxVec3(3.0f, 2.0f, 0.0f)));
	// the axial unit box touched at a face
	EXPECT_TRUE(unitBox.LineIntersection(zxVec3(1.0f, 0.0f, 0.0f), zxVec3(2.0f, 0.0f, 0.0f)));
}

TEST(zxBox, RayIntersection) {
	float s1, s2;
	EXPECT_TRUE(unitBox.RayIntersection(zxVec3(-3.0f, 0.5f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), s1, s2));
	EXPECT_EQ(s1, 2.0f);
	EXPECT_EQ(s2, 4.0f);

	// behind the start
	EXPECT_TRUE(unitBox.RayIntersection(zxVec3(-3.0f, 0.5f, 0.0f), zxVec3(-1.0f, 0.0f, 0.0f), s1, s2));
	EXPECT_EQ(s1, -4.0f);
	EXPECT_EQ(s2, -2.0f);

	// parallel to a face with the start outside that slab
	EXPECT_FALSE(unitBox.RayIntersection(zxVec3(-3.0f, 1.5f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), s1, s2));
	// parallel within the slab, on its face
	EXPECT_TRUE(unitBox.RayIntersection(zxVec3(-3.0f, 1.0f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), s1, s2));
	// a zero direction: the whole line inside, or nothing
	EXPECT_TRUE(unitBox.RayIntersection(vec3_origin, vec3_origin, s1, s2));
	EXPECT_EQ(s1, -1e30f);
	EXPECT_EQ(s2, 1e30f);
	EXPECT_FALSE(unitBox.RayIntersection(zxVec3(2.0f, 0.0f, 0.0f), vec3_origin, s1, s2));
}

TEST(zxBox, FromPointsFitsThePrincipalAxes) {
	// no points: the cleared box, nothing read
	zxBox box = unitBox;
	box.FromPoints(nullptr, 0);
	EXPECT_TRUE(box.IsCleared());
	EXPECT_VEC3_EQ(box.GetCenter(), vec3_origin);
	EXPECT_VEC3_EQ(box.GetExtents(), zxVec3(-1e30f, -1e30f, -1e30f));

	// points along a diagonal line give a flat box along that line
	std::vector<zxVec3> line;
	for (int i = 0; i <= 10; i++) {
		line.push_back(zxVec3(1.0f, 2.0f, 3.0f) + zxVec3(1.0f, 1.0f, 0.0f) * (float)i);
	}
	box.FromPoints(line.data(), (int)line.size());
	EXPECT_TRUE(Orthonormal(box.GetAxis()));
	EXPECT_NEAR(box.GetAxis().Determinant(), 1.0f, 1e-5f);
	EXPECT_VEC3_NEAR(box.GetCenter(), zxVec3(6.0f, 7.0f, 3.0f), 1e-4f);
	EXPECT_NEAR(box.GetExtents()[2], 5.0f * zxMath::SQRT_TWO, 1e-4f);
	EXPECT_NEAR(box.GetExtents()[0], 0.0f, 1e-4f);
	EXPECT_NEAR(box.GetExtents()[1], 0.0f, 1e-4f);

	// a turned, stretched cloud: every point inside, the box about as tight as the cloud
	const zxMat3 frame = zxAngles(20.0f, 40.0f, 60.0f).ToMat3();
	std::vector<zxVec3> cloud;
	for (int signs = 0; signs < 8; signs++) {
		for (const float m : { 0.25f, 0.5f, 1.0f }) {
			const zxVec3 local(4.0f * ((signs & 1) ? 1.0f : -1.0f), 2.0f * m * ((signs & 2) ? 1.0f : -1.0f),
							   0.5f * ((signs & 4) ? 1.0f : -1.0f));
			cloud.push_back(local * frame + zxVec3(10.0f, -5.0f, 2.0f));
		}
	}
	box.FromPoints(cloud.data(), (int)cloud.size());
	for (const zxVec3 &p : cloud) {
		EXPECT_TRUE(Holds(box, p));
	}
	EXPECT_NEAR(box.GetVolume(), 8.0f * 4.0f * 2.0f * 0.5f, 0.01f);
}

// A silhouette loop walks box edges: consecutive corners differ in one sign only.
bool IsEdgeLoop(const zxBox &box, const zxVec3 *verts, int count) {
	for (int i = 0; i < count; i++) {
		const zxVec3 d = verts[(i + 1) % count] - verts[i];
		int axes = 0;
		for (int k = 0; k < 3; k++) {
			if (zxMath::Fabs(d * box.GetAxis()[k]) > 1e-4f) {
				axes++;
			}
		}
		if (axes != 1) {
			return false;
		}
	}
	return true;
}

std::set<int> CornerSet(const zxBox &box, const zxVec3 *verts, int count) {
	zxVec3 corners[8];
	box.ToPoints(corners);
	std::set<int> set;
	for (int i = 0; i < count; i++) {
		for (int c = 0; c < 8; c++) {
			if (verts[i].Compare(corners[c])) {
				set.insert(c);
			}
		}
	}
	return set;
}

TEST(zxBox, ProjectionSilhouettes) {
	const zxBox box(zxVec3(1.0f, 2.0f, 3.0f), zxVec3(1.0f, 2.0f, 3.0f), zxAngles(0.0f, 30.0f, 0.0f).ToMat3());
	struct Case {
		zxVec3 local; // viewer position in box space
		std::set<int> corners;
	};
	const std::vector<Case> cases = {
		{ { 0.0f, 0.0f, 0.0f }, {} },                        // inside
		{ { 0.5f, -1.0f, 2.0f }, {} },                       // inside, off centre
		{ { 0.0f, 0.0f, 10.0f }, { 4, 5, 6, 7 } },           // beyond +z
		{ { -5.0f, 0.0f, 0.0f }, { 0, 3, 4, 7 } },           // beyond -x
		{ { 5.0f, 0.0f, 10.0f }, { 1, 2, 4, 5, 6, 7 } },     // beyond +x and +z
		{ { 5.0f, 10.0f, 10.0f }, { 1, 2, 3, 4, 5, 7 } },    // beyond three faces: 0 hidden, 6 nearest
		{ { -5.0f, -10.0f, -10.0f }, { 1, 2, 3, 4, 5, 7 } }, // the opposite corner region
	};
	for (const Case &c : cases) {
		const zxVec3 origin = box.GetCenter() + c.local * box.GetAxis();
		zxVec3 sil[6];
		const int n = box.GetProjectionSilhouetteVerts(origin, sil);
		EXPECT_EQ(n, (int)c.corners.size()) << c.local.ToString();
		EXPECT_EQ(CornerSet(box, sil, n), c.corners) << c.local.ToString();
		EXPECT_TRUE(n == 0 || IsEdgeLoop(box, sil, n)) << c.local.ToString();
	}
}

TEST(zxBox, ParallelProjectionSilhouettes) {
	const zxBox box(zxVec3(1.0f, 2.0f, 3.0f), zxVec3(1.0f, 2.0f, 3.0f), zxAngles(0.0f, 30.0f, 0.0f).ToMat3());
	zxVec3 corners[8];
	box.ToPoints(corners);
	zxVec3 sil[6];

	// along +axis[2] the face at -extents[2] faces the viewer: corners 0 1 2 3 in order
	ASSERT_EQ(box.GetParallelProjectionSilhouetteVerts(box.GetAxis()[2], sil), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_VEC3_EQ(sil[i], corners[i]);
	}

	const int n = box.GetParallelProjectionSilhouetteVerts(box.GetAxis()[0] + box.GetAxis()[1] + box.GetAxis()[2], sil);
	ASSERT_EQ(n, 6);
	EXPECT_EQ(CornerSet(box, sil, n), (std::set<int>{ 1, 2, 3, 4, 5, 7 }));
	EXPECT_TRUE(IsEdgeLoop(box, sil, n));

	EXPECT_EQ(box.GetParallelProjectionSilhouetteVerts(vec3_origin, sil), 0);
}

} // namespace
