// Joint, skinning, culling, tangent, light-vector and shadow-cache operations of the
// portable SIMD processor on small fixtures.

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zxlib/geometry/DrawVert.h"
#include "zxlib/geometry/JointTransform.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/Math.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Quat.h"
#include "zxlib/math/Simd_Generic.h"
#include "zxlib/math/Vector.h"

namespace {

zxDrawVert Vert(float x, float y, float z, float s = 0.0f, float t = 0.0f) {
	zxDrawVert v;
	v.Clear();
	v.xyz.Set(x, y, z);
	v.st.Set(s, t);
	return v;
}

void ExpectVec(const zxVec3 &v, float x, float y, float z, float eps, const char *what) {
	EXPECT_NEAR(v.x, x, eps) << what;
	EXPECT_NEAR(v.y, y, eps) << what;
	EXPECT_NEAR(v.z, z, eps) << what;
}

bool Finite(const zxVec3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

zxJointMat JointFrom(const zxMat3 &axis, const zxVec3 &t) {
	zxJointMat m;
	m.SetRotation(axis);
	m.SetTranslation(t);
	return m;
}

class SIMDSurface : public ::testing::Test {
protected:
	zxSIMD_Generic simd;
};

TEST_F(SIMDSurface, BlendJointsMovesOnlyTheListedJoints) {
	zxJointQuat joints[3], blend[3];
	for (int i = 0; i < 3; i++) {
		joints[i].q = zxQuat(0.0f, 0.0f, 0.0f, 1.0f);
		joints[i].t.Set(0.0f, 0.0f, 0.0f);
		blend[i].q = zxAngles(0.0f, 90.0f, 0.0f).ToQuat();
		blend[i].t.Set(10.0f, -20.0f, 30.0f);
	}
	const int index[2] = { 2, 0 };
	simd.BlendJoints(joints, blend, 0.25f, index, 2);
	for (int i : { 0, 2 }) {
		ExpectVec(joints[i].t, 2.5f, -5.0f, 7.5f, 1e-6f, "translation lerp");
		zxQuat expected;
		expected.Slerp(zxQuat(0.0f, 0.0f, 0.0f, 1.0f), blend[i].q, 0.25f);
		EXPECT_EQ(memcmp(&joints[i].q, &expected, sizeof(zxQuat)), 0) << i;
	}
	ExpectVec(joints[1].t, 0.0f, 0.0f, 0.0f, 0.0f, "untouched");
	EXPECT_EQ(joints[1].q.w, 1.0f);

	// the ends of the fraction give the endpoints exactly
	simd.BlendJoints(joints, blend, 1.0f, index, 1);
	EXPECT_EQ(memcmp(&joints[2], &blend[2], sizeof(zxJointQuat)), 0);
}

TEST_F(SIMDSurface, JointConversionsStoreTheRotationTransposed) {
	zxJointQuat jq;
	jq.q = zxAngles(0.0f, 90.0f, 0.0f).ToQuat();
	jq.t.Set(1.0f, 2.0f, 3.0f);
	zxJointMat m;
	simd.ConvertJointQuatsToJointMats(&m, &jq, 1);
	const zxMat3 axis = jq.q.ToMat3();
	for (int r = 0; r < 3; r++) {
		for (int c = 0; c < 3; c++) {
			EXPECT_EQ(m.mat[r * 4 + c], axis[c][r]) << r << ", " << c;
		}
	}
	EXPECT_EQ(m.mat[3], 1.0f);
	EXPECT_EQ(m.mat[7], 2.0f);
	EXPECT_EQ(m.mat[11], 3.0f);

	zxJointQuat back;
	simd.ConvertJointMatsToJointQuats(&back, &m, 1);
	const float sign = back.q.w * jq.q.w < 0.0f ? -1.0f : 1.0f;
	EXPECT_NEAR(back.q.x, sign * jq.q.x, 1e-5f);
	EXPECT_NEAR(back.q.y, sign * jq.q.y, 1e-5f);
	EXPECT_NEAR(back.q.z, sign * jq.q.z, 1e-5f);
	EXPECT_NEAR(back.q.w, sign * jq.q.w, 1e-5f);
	ExpectVec(back.t, 1.0f, 2.0f, 3.0f, 0.0f, "translation");
}

TEST_F(SIMDSurface, TransformJointsChainsParentsAndUntransformUndoesIt) {
	// a chain: each joint turned 90 degrees about z and moved 1 along x of its parent
	const zxMat3 turn = zxAngles(0.0f, 90.0f, 0.0f).ToMat3();
	zxJointMat joints[4];
	const int parents[4] = { 0, 0, 1, 2 };
	joints[0] = JointFrom(mat3_identity, zxVec3(5.0f, 0.0f, 0.0f));
	for (int i = 1; i < 4; i++) {
		joints[i] = JointFrom(turn, zxVec3(1.0f, 0.0f, 0.0f));
	}
	zxJointMat start[4];
	memcpy(start, joints, sizeof(joints));

	simd.TransformJoints(joints, parents, 1, 3);
	// R_i = R_P R_i, T_i = R_P T_i + T_P
	for (int i = 1; i < 4; i++) {
		const zxJointMat &p = joints[parents[i]];
		const zxJointMat &s = start[i];
		for (int r = 0; r < 3; r++) {
			for (int c = 0; c < 3; c++) {
				const float want = p.mat[r * 4 + 0] * s.mat[0 * 4 + c] + p.mat[r * 4 + 1] * s.mat[1 * 4 + c] +
								   p.mat[r * 4 + 2] * s.mat[2 * 4 + c];
				EXPECT_NEAR(joints[i].mat[r * 4 + c], want, 1e-6f);
			}
		}
	}
	// positions of the chain: 5 + 1 along the turning frames
	ExpectVec(joints[1].ToVec3(), 6.0f, 0.0f, 0.0f, 1e-5f, "joint 1");
	const zxVec3 step = joints[1].ToMat3()[0]; // the parent's first axis
	ExpectVec(joints[2].ToVec3(), 6.0f + step.x, step.y, step.z, 1e-5f, "joint 2");

	simd.UntransformJoints(joints, parents, 1, 3);
	for (int i = 0; i < 4; i++) {
		for (int k = 0; k < 12; k++) {
			EXPECT_NEAR(joints[i].mat[k], start[i].mat[k], 1e-5f) << i << ": " << k;
		}
	}
	// an empty range changes nothing
	simd.UntransformJoints(joints, parents, 3, 2);
	simd.TransformJoints(joints, parents, 3, 2);
	EXPECT_NEAR(joints[3].mat[3], start[3].mat[3], 1e-5f);
}

TEST_F(SIMDSurface, TransformVertsSumsWeightedJointsUntilTheLastWeightFlag) {
	zxJointMat joints[2];
	joints[0] = JointFrom(mat3_identity, zxVec3(0.0f, 0.0f, 0.0f));
	joints[1] = JointFrom(zxAngles(0.0f, 90.0f, 0.0f).ToMat3(), zxVec3(10.0f, 20.0f, 30.0f));
	const int stride = static_cast<int>(sizeof(zxJointMat));
	// vertex 0: one weight on the identity joint; vertex 1: two weights; vertex 2: one on joint 1
	const zxVec4 weights[4] = { zxVec4(1.0f, 2.0f, 3.0f, 1.0f), zxVec4(1.0f, 0.0f, 0.0f, 0.5f),
								zxVec4(0.0f, 1.0f, 0.0f, 0.5f), zxVec4(0.0f, 0.0f, 0.0f, 1.0f) };
	const int index[8] = { 0, 1, 0, 0, stride, 1, stride, 1 };
	zxDrawVert verts[3] = { Vert(9, 9, 9, 0.5f, 0.25f), Vert(9, 9, 9), Vert(9, 9, 9) };
	simd.TransformVerts(verts, 3, joints, weights, index, 4);

	ExpectVec(verts[0].xyz, 1.0f, 2.0f, 3.0f, 0.0f, "identity copies the weight");
	EXPECT_EQ(verts[0].st.x, 0.5f);
	const zxVec3 second = joints[1] * weights[2];
	ExpectVec(verts[1].xyz, 1.0f + second.x, second.y, second.z, 1e-5f, "two weights");
	ExpectVec(verts[2].xyz, 10.0f, 20.0f, 30.0f, 1e-5f, "translation scaled by w");
}

TEST_F(SIMDSurface, PointCullsSetTheirBitsFromSignBits) {
	// every term of plane 1 is -0.0 at the origin, so its distance there is -0.0
	zxPlane planes[4] = { zxPlane(1.0f, 0.0f, 0.0f, 0.0f), zxPlane(-1.0f, -0.0f, -0.0f, -0.0f),
						  zxPlane(0.0f, 1.0f, 0.0f, -0.5f), zxPlane(0.0f, 0.0f, 1.0f, 100.0f) };
	const zxDrawVert verts[3] = { Vert(0.0f, 0.0f, 0.0f), Vert(0.5f, 1.0f, 0.0f), Vert(-2.0f, 0.0f, -200.0f) };

	byte bits[3];
	byte total = 0xEE;
	simd.TracePointCull(bits, total, 0.0f, planes, verts, 3);
	// on plane 0 with radius 0: +0.0 has a clear sign bit, so in front and not behind;
	// on plane 1, -0.0 + 0 is +0.0 but -0.0 - 0 stays -0.0: both bits
	EXPECT_EQ(bits[0] & 0x11, 0x01);
	EXPECT_EQ(bits[0] & 0x22, 0x22);
	EXPECT_EQ(bits[0], 0x01 | 0x22 | 0x40 | 0x08);
	EXPECT_EQ(bits[2], 0x10 | 0x02 | 0x40 | 0x80);
	simd.TracePointCull(bits, total, 1.0f, planes, verts, 3);
	// distance 0.5 from plane 0 with radius 1: in front and behind
	EXPECT_EQ(bits[1] & 0x11, 0x11);
	EXPECT_EQ(total, bits[0] | bits[1] | bits[2]);
	simd.TracePointCull(bits, total, 1.0f, planes, verts, 0);
	EXPECT_EQ(total, 0);

	// six planes all facing the vertex, then all facing away
	zxPlane box[6];
	for (int k = 0; k < 6; k++) {
		box[k] = zxPlane(0.0f, 0.0f, 1.0f, 1.0f);
	}
	const zxDrawVert inside = Vert(0.0f, 0.0f, 0.0f);
	simd.DecalPointCull(bits, box, &inside, 1);
	EXPECT_EQ(bits[0], 0x3F);
	for (int k = 0; k < 6; k++) {
		box[k] = zxPlane(0.0f, 0.0f, -1.0f, -1.0f);
	}
	simd.DecalPointCull(bits, box, &inside, 1);
	EXPECT_EQ(bits[0], 0x00);

	// overlay: texture coordinates from two planes, bits for outside 0..1
	const zxPlane st[2] = { zxPlane(1.0f, 0.0f, 0.0f, 0.0f), zxPlane(0.0f, 1.0f, 0.0f, 0.0f) };
	const zxDrawVert over[2] = { Vert(0.5f, 0.5f, 7.0f), Vert(-0.1f, 1.2f, 0.0f) };
	zxVec2 tc[2];
	simd.OverlayPointCull(bits, tc, st, over, 2);
	EXPECT_EQ(bits[0], 0x00);
	EXPECT_EQ(bits[1], 0x09);
	EXPECT_EQ(tc[1].x, -0.1f);
	EXPECT_EQ(tc[1].y, 1.2f);
}

TEST_F(SIMDSurface, TrianglePlanesFaceAlongTheEngineWinding) {
	// (c - a) x (b - a) for a, b, c counter-clockwise seen from +z gives -z
	const zxDrawVert verts[4] = { Vert(0, 0, 5), Vert(2, 0, 5), Vert(0, 2, 5), Vert(1, 1, 1) };
	const int indexes[6] = { 0, 1, 2, 3, 3, 3 };
	zxPlane planes[2];
	simd.DeriveTriPlanes(planes, verts, 4, indexes, 6);
	EXPECT_NEAR(planes[0].a, 0.0f, 1e-6f);
	EXPECT_NEAR(planes[0].b, 0.0f, 1e-6f);
	EXPECT_NEAR(planes[0].c, -1.0f, 2e-3f); // one Newton step of the fast reciprocal root
	EXPECT_NEAR(planes[0].d, -planes[0].c * 5.0f, 1e-6f);
	// a degenerate triangle gives a zero normal, not NaN
	EXPECT_EQ(planes[1].a, 0.0f);
	EXPECT_EQ(planes[1].b, 0.0f);
	EXPECT_EQ(planes[1].c, 0.0f);
	EXPECT_EQ(planes[1].d, 0.0f);
}

// One right triangle in the z = 0 plane with the texture axes along x and y.
struct TangentFixture {
	zxDrawVert verts[4];
	int indexes[3] = { 0, 1, 2 };

	TangentFixture(float sSign, float tSign) {
		verts[0] = Vert(0, 0, 0, 0, 0);
		verts[1] = Vert(1, 0, 0, sSign, 0);
		verts[2] = Vert(0, 1, 0, 0, tSign);
		verts[3] = Vert(5, 5, 5);
		verts[3].normal.Set(7, 7, 7);
	}
};

TEST_F(SIMDSurface, DeriveTangentsReversesTangentsOfMirroredTextureSpace) {
	const float eps = 2e-3f;
	struct {
		float sSign, tSign;
		float t0x, t1y;
	} cases[] = {
		{ 1.0f, 1.0f, 1.0f, 1.0f },    // s along +x, t along +y
		{ -1.0f, 1.0f, -1.0f, 1.0f },  // s mirrored: area < 0, the s tangent reverses
		{ 1.0f, -1.0f, 1.0f, -1.0f },  // t mirrored
		{ -1.0f, -1.0f, -1.0f, -1.0f } // both: area > 0 again
	};
	for (const auto &c : cases) {
		TangentFixture f(c.sSign, c.tSign);
		zxPlane plane;
		simd.DeriveTangents(&plane, f.verts, 4, f.indexes, 3);
		for (int v = 0; v < 3; v++) {
			ExpectVec(f.verts[v].normal, 0, 0, -1, eps, "normal");
			ExpectVec(f.verts[v].tangents[0], c.t0x, 0, 0, eps, "first tangent");
			ExpectVec(f.verts[v].tangents[1], 0, c.t1y, 0, eps, "second tangent");
		}
		EXPECT_NEAR(plane.c, -1.0f, eps);
		EXPECT_EQ(f.verts[3].normal.x, 7.0f) << "unused vertex keeps its vectors";
	}

	// zero texture area: +0.0 keeps the sign, -0.0 (s * t = -1 * 0) has its sign bit set
	for (float s : { 1.0f, -1.0f }) {
		TangentFixture flat(s, 1.0f);
		flat.verts[2].st.Set(2.0f, 0.0f);
		zxPlane plane;
		simd.DeriveTangents(&plane, flat.verts, 4, flat.indexes, 3);
		// second tangent s * (0, 1, 0) - 2 * (1, 0, 0), reversed for the negative zero
		EXPECT_EQ(flat.verts[0].tangents[1].x > 0.0f, s < 0.0f) << s;
		EXPECT_GT(flat.verts[0].tangents[1].y, 0.0f) << s;
	}
}

TEST_F(SIMDSurface, DeriveTangentsSumsSharedCornersAndSurvivesDegenerateTriangles) {
	TangentFixture f(1.0f, 1.0f);
	const int twice[6] = { 0, 1, 2, 0, 2, 1 };
	zxPlane planes[2];
	simd.DeriveTangents(planes, f.verts, 4, twice, 6);
	// the second triangle has the opposite winding: normals cancel, tangents add up
	ExpectVec(f.verts[0].normal, 0, 0, 0, 4e-3f, "summed normal");
	ExpectVec(f.verts[0].tangents[0], 2, 0, 0, 4e-3f, "summed tangent");

	zxDrawVert same[3] = { Vert(1, 1, 1, 0.5f, 0.5f), Vert(1, 1, 1, 0.5f, 0.5f), Vert(1, 1, 1, 0.5f, 0.5f) };
	const int tri[3] = { 0, 1, 2 };
	simd.DeriveTangents(planes, same, 3, tri, 3);
	for (const zxDrawVert &v : same) {
		ExpectVec(v.normal, 0, 0, 0, 0, "degenerate normal");
		ExpectVec(v.tangents[0], 0, 0, 0, 0, "degenerate tangent");
		ExpectVec(v.tangents[1], 0, 0, 0, 0, "degenerate tangent");
	}
	EXPECT_TRUE(std::isfinite(planes[0].d));
}

TEST_F(SIMDSurface, UnsmoothedTangentsUseTheDominantTriangleAndItsScales) {
	TangentFixture f(1.0f, 1.0f);
	f.verts[1].st.Set(1.0f, 0.0f);
	f.verts[2].st.Set(0.0f, 2.0f);
	dominantTri_s dt[3];
	dt[0] = { 1, 2, { 0.5f, -1.0f, 2.0f } };
	dt[1] = { 2, 0, { 1.0f, 1.0f, 1.0f } };
	dt[2] = { 0, 1, { 1.0f, 1.0f, 1.0f } };
	simd.DeriveUnsmoothedTangents(f.verts, dt, 3);
	// vertex 0: e1 = (1,0,0), e2 = (0,1,0), du1 = 0, du2 = 2
	ExpectVec(f.verts[0].normal, 0, 0, -2.0f, 0, "2 * (e2 x e1)");
	ExpectVec(f.verts[0].tangents[0], 1.0f, 0, 0, 0, "0.5 * (e1 du2 - e2 du1)");
	// -1 * (t x n) = -((1,0,0) x (0,0,-2)) = -(0, 2, 0)
	ExpectVec(f.verts[0].tangents[1], 0, -2.0f, 0, 0, "second tangent");
	EXPECT_EQ(f.verts[0].xyz.x, 0.0f);
	EXPECT_EQ(f.verts[0].st.y, 0.0f);
}

TEST_F(SIMDSurface, NormalizeTangentsGivesAnOrthonormalFrame) {
	zxDrawVert v = Vert(0, 0, 0);
	v.normal.Set(0, 0, 3);
	v.tangents[0].Set(2, 0, 1);
	v.tangents[1].Set(0, -4, 4);
	simd.NormalizeTangents(&v, 1);
	// one Newton step of the fast reciprocal root, compounded through the projection
	ExpectVec(v.normal, 0, 0, 1, 5e-3f, "normal");
	ExpectVec(v.tangents[0], 1, 0, 0, 5e-3f, "first tangent");
	ExpectVec(v.tangents[1], 0, -1, 0, 5e-3f, "second tangent");
}

TEST_F(SIMDSurface, LightVectorsAreWrittenForIndexedVertexesOnly) {
	zxDrawVert verts[3] = { Vert(1, 2, 3), Vert(0, 0, 0), Vert(0, 0, 10) };
	for (zxDrawVert &v : verts) {
		v.tangents[0].Set(1, 0, 0);
		v.tangents[1].Set(0, 1, 0);
		v.normal.Set(0, 0, 1);
	}
	const int indexes[3] = { 0, 2, 2 };
	const zxVec3 light(10, 20, 30);
	zxVec3 lv[3] = { zxVec3(-1, -1, -1), zxVec3(-1, -1, -1), zxVec3(-1, -1, -1) };
	simd.CreateTextureSpaceLightVectors(lv, light, verts, 3, indexes, 3);
	ExpectVec(lv[0], 9, 18, 27, 0, "vertex 0");
	ExpectVec(lv[1], -1, -1, -1, 0, "not indexed");
	ExpectVec(lv[2], 10, 20, 20, 0, "vertex 2");

	zxVec4 tc[3];
	for (zxVec4 &t : tc) {
		t.Set(-1, -1, -1, -1);
	}
	const zxVec3 view(0, 0, 20);
	simd.CreateSpecularTextureCoords(tc, zxVec3(0, 0, 0), view, verts, 3, indexes, 3);
	// vertex 2 at (0,0,10): light straight below, view straight above: half vector 0
	EXPECT_NEAR(tc[2].x, 0.0f, 1e-6f);
	EXPECT_NEAR(tc[2].z, 0.0f, 3e-3f);
	EXPECT_EQ(tc[2].w, 1.0f);
	EXPECT_EQ(tc[1].x, -1.0f);
}

TEST_F(SIMDSurface, ShadowCachesWriteTwoVertexesPerUsedVertex) {
	const zxDrawVert verts[3] = { Vert(1, 2, 3), Vert(4, 5, 6), Vert(7, 8, 9) };
	const zxVec3 light(1, 1, 1);
	zxVec4 cache[6];
	for (zxVec4 &c : cache) {
		c.Set(-9, -9, -9, -9);
	}

	int unused[3] = { -1, -1, -1 };
	EXPECT_EQ(simd.CreateShadowCache(cache, unused, light, verts, 3), 0);
	EXPECT_EQ(cache[0].x, -9.0f);

	int all[3] = { 0, 0, 0 };
	EXPECT_EQ(simd.CreateShadowCache(cache, all, light, verts, 3), 6);
	EXPECT_EQ(all[0], 0);
	EXPECT_EQ(all[1], 2);
	EXPECT_EQ(all[2], 4);
	EXPECT_EQ(cache[2], zxVec4(4, 5, 6, 1));
	EXPECT_EQ(cache[3], zxVec4(3, 4, 5, 0));

	int some[3] = { -1, 0, 5 };
	EXPECT_EQ(simd.CreateShadowCache(cache, some, light, verts, 3), 2);
	EXPECT_EQ(some[0], -1);
	EXPECT_EQ(some[1], 0);
	EXPECT_EQ(some[2], 5);
	EXPECT_EQ(cache[0], zxVec4(4, 5, 6, 1));

	EXPECT_EQ(simd.CreateVertexProgramShadowCache(cache, verts, 3), 6);
	EXPECT_EQ(cache[4], zxVec4(7, 8, 9, 1));
	EXPECT_EQ(cache[5], zxVec4(7, 8, 9, 0));
}

// Per-vertex scratch sized by a model's vertex count must not live on a small stack.
struct BigSurface {
	std::vector<zxDrawVert> verts;
	std::vector<zxVec3> lightVectors;
	std::vector<zxVec4> texCoords;
	int indexes[3] = { 0, 1, 2 };
	bool done = false;
};

void *RunOnSmallStack(void *arg) {
	BigSurface &s = *static_cast<BigSurface *>(arg);
	zxSIMD_Generic simd;
	const int n = static_cast<int>(s.verts.size());
	zxPlane plane;
	simd.DeriveTangents(&plane, s.verts.data(), n, s.indexes, 3);
	simd.CreateTextureSpaceLightVectors(s.lightVectors.data(), zxVec3(1, 2, 3), s.verts.data(), n, s.indexes, 3);
	simd.CreateSpecularTextureCoords(s.texCoords.data(), zxVec3(1, 2, 3), zxVec3(4, 5, 6), s.verts.data(), n, s.indexes,
									 3);
	s.done = true;
	return nullptr;
}

TEST_F(SIMDSurface, LargeVertexCountsRunOnASmallStack) {
	const int n = 1 << 20; // a megabyte of per-vertex flags
	BigSurface s;
	s.verts.assign(n, Vert(0, 0, 0));
	s.verts[1] = Vert(1, 0, 0, 1, 0);
	s.verts[2] = Vert(0, 1, 0, 0, 1);
	s.lightVectors.assign(n, zxVec3(0, 0, 0));
	s.texCoords.assign(n, zxVec4(0, 0, 0, 0));

	pthread_attr_t attr;
	ASSERT_EQ(pthread_attr_init(&attr), 0);
	ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
	pthread_t thread;
	ASSERT_EQ(pthread_create(&thread, &attr, RunOnSmallStack, &s), 0);
	pthread_join(thread, nullptr);
	pthread_attr_destroy(&attr);
	EXPECT_TRUE(s.done);
	EXPECT_NEAR(s.verts[0].normal.z, -1.0f, 2e-3f);
	EXPECT_TRUE(Finite(s.lightVectors[0]));
}

} // namespace
