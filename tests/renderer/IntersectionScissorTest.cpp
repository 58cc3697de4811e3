// Homogeneous polyhedra and the shadow scissor: closed topologies for the cube and all 64
// shadow masks, planes through points at infinity, segment clipping, and the rectangles of
// a light inside the box, a point behind the eye and a shadow that misses the light, with
// the debug construction of the setting's -2.

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "renderer/IntersectionScissor.h"
#include "tests/renderer/ImageTestSupport.h"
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

// The same cuts in double precision by subview_oracle.py: against a box, the shadow volume
// a box casts (planes through points at infinity) and unnormalised hand-made planes, each
// with segments through, half in, out to infinity, between two points at infinity, of w
// other than 1, and outside.
TEST(IntersectionScissor, SegmentClippingAgreesWithTheOracle) {
	const zxPolyhedron box = PolyhedronFromBounds(zxBounds(zxVec3(-1, -2, -3), zxVec3(4, 5, 6)));
	const zxPolyhedron shadow =
		make_sv(PolyhedronFromBounds(zxBounds(zxVec3(2, -1, -1), zxVec3(4, 1, 1))), zxVec4(0, 0, 0, 1));
	// The face towards the light and four sides out to infinity.
	ASSERT_EQ(shadow.p.size(), 5);
	zxPolyhedron planes;
	for (const zxVec4 &plane : { zxVec4(1, 1, 0, -2), zxVec4(0, -1, 2, -3), zxVec4(-1, 0, 0, -0.5f),
								 zxVec4(0, 0, -3, -10) }) {
		hpoly_t face = {};
		face.plane = plane;
		planes.p.push(face);
	}
	const zxVec4 segments[][2] = {
		{ { -50, -40, -30, 1 }, { 60, 50, 40, 1 } },
		{ { 1, 0.5f, 0.25f, 1 }, { 30, -5, 2, 1 } },
		{ { 1, 0.5f, 0.25f, 1 }, { 1, 0.2f, 0.1f, 0 } },
		{ { 3, 0.1f, 0, 1 }, { 1, 0.3f, -0.2f, 0 } },
		{ { 1, 0, 0, 0 }, { 0, 1, 0.5f, 0 } },
		{ { 2, 2, 2, 2 }, { -8, 3, 1, 0.5f } },
		{ { 7, -3, 9, 3 }, { 0.5f, 2, -1, 0.25f } },
		{ { 100, 100, 100, 1 }, { 120, 100, 100, 1 } },
	};
	const int numSegments = static_cast<int>(sizeof(segments) / sizeof(segments[0]));
	const struct {
		const char *what;
		const zxPolyhedron &ph;
	} sets[] = { { "box", box }, { "shadow", shadow }, { "planes", planes } };
	int kept = 0, dropped = 0;
	for (const auto &set : sets) {
		std::ostringstream args;
		args.precision(9);
		args << "clip " << set.ph.p.size();
		for (int i = 0; i < set.ph.p.size(); i++) {
			for (int c = 0; c < 4; c++) {
				args << " " << set.ph.p[i].plane[c];
			}
		}
		for (const auto &segment : segments) {
			for (const zxVec4 &end : segment) {
				for (int c = 0; c < 4; c++) {
					args << " " << end[c];
				}
			}
		}
		int status = -1;
		std::istringstream oracle(
			RunCommand("/usr/bin/python3 " NORV_SOURCE_ROOT "tests/renderer/subview_oracle.py " + args.str(), &status));
		ASSERT_EQ(status, 0) << set.what;
		for (int i = 0; i < numSegments; i++) {
			std::string line;
			ASSERT_TRUE(std::getline(oracle, line)) << set.what << " segment " << i;
			zxSegmentList in, out;
			in.push(segments[i][0]);
			in.push(segments[i][1]);
			ASSERT_TRUE(clip_segments(set.ph, in, out));
			if (line == "drop") {
				EXPECT_EQ(out.size(), 0) << set.what << " segment " << i;
				dropped++;
				continue;
			}
			ASSERT_EQ(out.size(), 2) << set.what << " segment " << i << ": " << line;
			kept++;
			std::istringstream want(line);
			for (int e = 0; e < 2; e++) {
				for (int c = 0; c < 4; c++) {
					double w = 0;
					want >> w;
					EXPECT_NEAR(out[e][c], w, 1e-4 * std::max(1.0, std::fabs(w)))
						<< set.what << " segment " << i << " end " << e << " component " << c;
				}
			}
		}
	}
	// Both outcomes occur.
	EXPECT_GE(kept, 9);
	EXPECT_GE(dropped, 3);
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
