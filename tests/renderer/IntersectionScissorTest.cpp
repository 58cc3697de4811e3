// Homogeneous polyhedra and the shadow scissor: closed topologies for the cube and all 64
// shadow masks, planes through points at infinity, segment clipping, and the rectangles of
// a light inside the box, a point behind the eye and a shadow that misses the light, with
// the debug construction of the setting's -2.

#include <cmath>
#include <string>

#include "renderer/IntersectionScissor.h"
#include "tests/renderer/RendererTest.h"

namespace {

// Every edge joins exactly two faces, but for the edges between two points at infinity
// (vertex 8 on) that close a shadow volume.
void ExpectClosed(const zxPolyhedron &ph, const std::string &what) {
	int corners = 0;
	for (int i = 0; i < ph.p.size(); i++) {
		const hpoly_t &f = ph.p[i];
		for (int k = 0; k < f.ni.size(); k++) {
			const bool atInfinity = f.vi[k] >= 8 && f.vi[(k + 1) % f.vi.size()] >= 8;
			corners += atInfinity ? 0 : 1;
			EXPECT_EQ(f.ni[k] == -1, atInfinity) << what << " face " << i << " edge " << k;
		}
	}
	EXPECT_EQ(ph.e.size() * 2, corners) << what;
}

TEST(IntersectionScissor, CubeAndEveryShadowTopologyAreClosed) {
	const zxPolyhedron &cube = UnitCubeTopology();
	EXPECT_EQ(cube.p.size(), 6);
	EXPECT_EQ(cube.e.size(), 12);
	EXPECT_EQ(cube.v.size(), 0);
	ExpectClosed(cube, "cube");
	EXPECT_EQ(ShadowTopology(0).p.size(), 0);
	for (int mask = 1; mask < 64; mask++) {
		ExpectClosed(ShadowTopology(mask), "mask " + std::to_string(mask));
	}
	// A light off one corner sees three faces: three faces, six silhouette quads.
	EXPECT_EQ(ShadowTopology(1 | 4 | 8).p.size(), 9);
}

TEST(IntersectionScissor, PlanesFaceOutAndTurnPastPointsAtInfinity) {
	// The first point at infinity: the plane is taken through the next, finite one.
	const zxVec4 p = compute_homogeneous_plane(zxVec4(1, 0, 0, 0), zxVec4(0, 0, 5, 1), zxVec4(0, 1, 5, 1));
	EXPECT_NEAR(p.x, 0, 1e-3f);
	EXPECT_NEAR(p.y, 0, 1e-3f);
	EXPECT_NEAR(p.z, -1, 1e-3f);
	EXPECT_NEAR(p.w, 5, 1e-2f);
	// Two at infinity.
	const zxVec4 q = compute_homogeneous_plane(zxVec4(1, 0, 0, 0), zxVec4(0, 1, 0, 0), zxVec4(0, 0, 2, 1));
	EXPECT_NEAR(std::fabs(q.z), 1, 1e-3f);
	EXPECT_NEAR(q.z * 2 + q.w, 0, 1e-2f);

	const zxPolyhedron box = PolyhedronFromBounds(zxBounds(zxVec3(-1, -2, -3), zxVec3(1, 2, 3)));
	for (int i = 0; i < box.p.size(); i++) {
		const zxVec4 &plane = box.p[i].plane;
		EXPECT_LT(plane.w, 0.0f) << "the centre is inside face " << i;
		EXPECT_NEAR(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z, 1, 1e-3f) << i;
	}
}

TEST(IntersectionScissor, SegmentsAreClippedToTheInside) {
	const zxPolyhedron box = PolyhedronFromBounds(zxBounds(zxVec3(-1, -1, -1), zxVec3(1, 1, 1)));
	zxSegmentList in, out;
	const zxVec4 ends[] = {
		{ -3, 0, 0, 1 }, { 3, 0, 0, 1 },      // through: cut at both faces
		{ 0, 0, 0, 1 },  { 1, 0, 0, 0 },      // out to infinity along +x
		{ 5, 5, 0, 1 },  { 6, 5, 0, 1 },      // outside: dropped
		{ 0.5f, 0.5f, 0, 2 }, { 0, 0, 0.5f, 1 }, // inside, a point of w 2
	};
	for (const zxVec4 &e : ends) {
		in.push(e);
	}
	ASSERT_TRUE(clip_segments(box, in, out));
	ASSERT_EQ(out.size(), 6);
	const zxVec3 want[6] = { { -1, 0, 0 }, { 1, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 0.25f, 0.25f, 0 }, { 0, 0, 0.5f } };
	for (int i = 0; i < 6; i++) {
		ASSERT_GT(out[i].w, 0.0f) << i;
		EXPECT_TRUE((out[i].ToVec3() / out[i].w).Compare(want[i], 1e-4f)) << i;
	}
}

class IntersectionScissorView : public zxRendererTest {
protected:
	void SetUp() override {
		zxRendererTest::SetUp();
		world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
		world->InitFromMap("");
		view = zxNewTestView(world);
		tr.viewDef = view;
		R_SetViewMatrix(view);
		R_SetupViewFrustum(view);
		R_SetupProjection(view);

		tri.bounds = zxBounds(zxVec3(150, -50, -50), zxVec3(250, 50, 50));
		light.frustumTris = &tri;
		light.viewLight = &vLight;
		light.globalLightOrigin.Set(200, 0, 0);
		vLight.scissorRect.x1 = 100;
		vLight.scissorRect.y1 = 90;
		vLight.scissorRect.x2 = 540;
		vLight.scissorRect.y2 = 390;
		entity.referenceBounds = zxBounds(zxVec3(-10, -10, -10), zxVec3(10, 10, 10));
		Place(zxVec3(200, 0, 0));
		rb_numDebugLines = 0;
	}
	void TearDown() override {
		tr.viewDef = nullptr;
		tr.FreeRenderWorld(world);
		zxRendererTest::TearDown();
	}
	void Place(const zxVec3 &origin) { R_AxisToModelMatrix(mat3_identity, origin, entity.modelMatrix); }

	zxScreenRect RectOfBox(const zxBounds &b) const { return zxRectOfBox(b); }

	int LinesOf(const zxVec4 &color) const {
		int n = 0;
		for (int i = 0; i < rb_numDebugLines; i++) {
			n += rb_debugLines[i].rgb == color ? 1 : 0;
		}
		return n;
	}

	zxRenderWorldLocal *world = nullptr;
	viewDef_t *view = nullptr;
	srfTriangles_t tri = {};
	viewLight_t vLight = {};
	zxRenderLightLocal light;
	zxRenderEntityLocal entity;
};

TEST_F(IntersectionScissorView, LightInsideTheBoxGivesTheLightBoxRectangle) {
	const zxScreenRect r = R_CalcIntersectionScissor(&light, &entity, view);
	zxScreenRect want = RectOfBox(tri.bounds);
	want.Intersect(vLight.scissorRect);
	EXPECT_NEAR(r.x1, want.x1, 1);
	EXPECT_NEAR(r.x2, want.x2, 1);
	EXPECT_NEAR(r.y1, want.y1, 1);
	EXPECT_NEAR(r.y2, want.y2, 1);
	EXPECT_EQ(rb_numDebugLines, 0);
}

TEST_F(IntersectionScissorView, ShadowsBehindTheEyeMissesAndTheDebugConstruction) {
	// The box beside the light casts its shadow along +y, inside the light box: within its
	// rectangle, smaller than the light's.
	Place(zxVec3(200, 20, 0));
	const zxScreenRect lit = R_CalcIntersectionScissor(&light, &entity, view);
	ASSERT_FALSE(lit.IsEmpty());
	const zxScreenRect box = RectOfBox(tri.bounds);
	EXPECT_GE(lit.x1, box.x1 - 1);
	EXPECT_LE(lit.x2, box.x2 + 1);
	EXPECT_LT(lit.x2 - lit.x1, box.x2 - box.x1);

	// Cast away from the light box: no shadow at all.
	light.globalLightOrigin.Set(200, 200, 0);
	Place(zxVec3(200, 300, 0));
	EXPECT_TRUE(R_CalcIntersectionScissor(&light, &entity, view).IsEmpty());

	// A light behind the eye casts the shadow past it: the light's scissor.
	light.globalLightOrigin.Set(-100, 0, 0);
	tri.bounds = zxBounds(zxVec3(-200, -50, -50), zxVec3(250, 50, 50));
	Place(zxVec3(-50, 0, 0));
	EXPECT_TRUE(R_CalcIntersectionScissor(&light, &entity, view).Equals(vLight.scissorRect));

	// -1 draws nothing; -2 the light box red, the entity's blue, the segments green and the
	// rectangle yellow.
	light.globalLightOrigin.Set(200, 0, 0);
	tri.bounds = zxBounds(zxVec3(150, -50, -50), zxVec3(250, 50, 50));
	Place(zxVec3(200, 20, 0));
	Set(r_useInteractionScissors, "-1");
	R_CalcIntersectionScissor(&light, &entity, view);
	EXPECT_EQ(rb_numDebugLines, 0);
	Set(r_useInteractionScissors, "-2");
	R_CalcIntersectionScissor(&light, &entity, view);
	EXPECT_EQ(LinesOf(zxVec4(1, 0, 0, 1)), 12);
	EXPECT_EQ(LinesOf(zxVec4(0, 0, 1, 1)), 12);
	EXPECT_GT(LinesOf(zxVec4(0, 1, 0, 1)), 0);
	EXPECT_EQ(LinesOf(zxVec4(1, 1, 0, 1)), 4);
}

} // namespace
