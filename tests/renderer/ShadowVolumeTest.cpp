// Stencil shadow volumes: the shadow frustums of point and projected lights, the far-plane
// projection against shadow_projection_oracle.py, the index groups and cap bits of each kind
// of volume, the surfaces that make none, the table limits, and one table that builds every
// kind of volume of every test mesh under every kind of light and checks it is closed.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/renderer/ShadowClosedness.h"
#include "tests/renderer/WorldTest.h"
#include "zxlib/math/Angles.h"

namespace {

struct mesh_t {
	std::vector<zxVec3> verts;
	std::vector<glIndex_t> indexes;
};

// Winds the triangle so that its face normal, (c - a) x (b - a), points along out.
void AddTri(mesh_t &m, int a, int b, int c, const zxVec3 &out) {
	const zxVec3 &pa = m.verts[a];
	if ((m.verts[c] - pa).Cross(m.verts[b] - pa) * out < 0.0f) {
		std::swap(b, c);
	}
	m.indexes.insert(m.indexes.end(), { a, b, c });
}

// Eight shared corners, six faces facing out (a solid) or in (a room).
void AddBox(mesh_t &m, const zxVec3 &lo, const zxVec3 &hi, bool inward) {
	const int base = static_cast<int>(m.verts.size());
	for (int i = 0; i < 8; i++) {
		m.verts.emplace_back((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
	}
	const zxVec3 centre = (lo + hi) * 0.5f;
	const int quads[6][4] = { { 0, 1, 3, 2 }, { 4, 5, 7, 6 }, { 0, 2, 6, 4 },
							  { 1, 3, 7, 5 }, { 0, 1, 5, 4 }, { 2, 3, 7, 6 } };
	for (const auto &q : quads) {
		zxVec3 faceCentre = vec3_origin;
		for (int k = 0; k < 4; k++) {
			faceCentre += m.verts[base + q[k]] * 0.25f;
		}
		const zxVec3 out = inward ? centre - faceCentre : faceCentre - centre;
		AddTri(m, base + q[0], base + q[1], base + q[2], out);
		AddTri(m, base + q[0], base + q[2], base + q[3], out);
	}
}

mesh_t Cube() {
	mesh_t m;
	AddBox(m, zxVec3(25, 20, -13), zxVec3(75, 70, 37), false);
	return m;
}

mesh_t Tetrahedron() {
	mesh_t m;
	m.verts = { zxVec3(30, 24, -10), zxVec3(72, 30, -5), zxVec3(45, 66, 0), zxVec3(50, 40, 35) };
	const zxVec3 centre = (m.verts[0] + m.verts[1] + m.verts[2] + m.verts[3]) * 0.25f;
	const int faces[4][3] = { { 0, 1, 2 }, { 0, 1, 3 }, { 1, 2, 3 }, { 0, 2, 3 } };
	for (const auto &f : faces) {
		AddTri(m, f[0], f[1], f[2], (m.verts[f[0]] + m.verts[f[1]] + m.verts[f[2]]) * (1.0f / 3.0f) - centre);
	}
	return m;
}

// Open, facing down: every light of the table is above it.
mesh_t Grid(int n = 3, const zxVec3 &lo = zxVec3(27, 21, -8), float size = 50) {
	mesh_t m;
	for (int y = 0; y <= n; y++) {
		for (int x = 0; x <= n; x++) {
			m.verts.emplace_back(lo.x + size * x / n, lo.y + size * y / n, lo.z);
		}
	}
	for (int y = 0; y < n; y++) {
		for (int x = 0; x < n; x++) {
			const int a = y * (n + 1) + x;
			AddTri(m, a, a + 1, a + n + 2, zxVec3(0, 0, -1));
			AddTri(m, a, a + n + 2, a + n + 1, zxVec3(0, 0, -1));
		}
	}
	return m;
}

// A room facing in with a pillar facing out standing on its floor.
mesh_t WallsAndPillar() {
	mesh_t m;
	AddBox(m, zxVec3(-100, -93, -61), zxVec3(104, 97, 59), true);
	AddBox(m, zxVec3(33, 26, -61), zxVec3(63, 71, 22), false);
	return m;
}

enum volumeKind_t { TURBO_CPU, TURBO_VP, EXACT };
const char *const kindNames[] = { "turbo CPU", "turbo vertex program", "exact" };

class ShadowVolumeTest : public zxWorldTest {
protected:
	void SetUp() override {
		zxWorldTest::SetUp();
		R_AxisToModelMatrix(mat3_identity, vec3_origin, ent.modelMatrix);
	}

	void TearDown() override {
		for (srfTriangles_t *tri : live) {
			R_ReallyFreeStaticTriSurf(tri);
		}
		for (srfCullInfo_t *c : cullInfos) {
			R_FreeInteractionCullInfo(*c);
			delete c;
		}
		zxWorldTest::TearDown();
	}

	srfTriangles_t *Keep(srfTriangles_t *tri) {
		if (tri != nullptr) {
			live.push_back(tri);
		}
		return tri;
	}

	srfTriangles_t *Surface(const mesh_t &m, bool silEdges = true) {
		srfTriangles_t *tri = R_AllocStaticTriSurf();
		tri->numVerts = static_cast<int>(m.verts.size());
		tri->numIndexes = static_cast<int>(m.indexes.size());
		R_AllocStaticTriSurfVerts(tri, tri->numVerts);
		R_AllocStaticTriSurfIndexes(tri, tri->numIndexes);
		for (int i = 0; i < tri->numVerts; i++) {
			tri->verts[i].Clear();
			tri->verts[i].xyz = m.verts[i];
		}
		for (int i = 0; i < tri->numIndexes; i++) {
			tri->indexes[i] = m.indexes[i];
		}
		R_CleanupTriangles(tri, false, silEdges, false);
		return Keep(tri);
	}

	srfCullInfo_t &NewCullInfo() {
		cullInfos.push_back(new srfCullInfo_t());
		return *cullInfos.back();
	}

	const zxRenderLightLocal *Light(const renderLight_t &rl) { return world->lightDefs[world->AddLightDef(&rl)]; }

	// The three lights of the closedness table, all reaching the region of the test meshes.
	const zxRenderLightLocal *PointInside() { return Light(PointLight(vec3_origin, 150)); }
	const zxRenderLightLocal *CentreOutside() {
		renderLight_t rl = PointLight(vec3_origin, 150);
		rl.lightCenter.Set(-250, 10, 5);
		return Light(rl);
	}
	const zxRenderLightLocal *ProjectedCrossing() {
		renderLight_t rl = ProjectedLight(zxVec3(-90, 40, 20), 300);
		rl.right.Set(0, -60, 0);
		rl.up.Set(0, 0, 60);
		return Light(rl);
	}

	srfTriangles_t *Volume(const srfTriangles_t *tri, const zxRenderLightLocal *light, volumeKind_t kind,
						   srfCullInfo_t *cullInfo = nullptr) {
		Set(r_useTurboShadow, kind == EXACT ? "0" : "1");
		Set(r_useShadowVertexProgram, kind == TURBO_VP ? "1" : "0");
		srfCullInfo_t &info = cullInfo != nullptr ? *cullInfo : NewCullInfo();
		return Keep(R_CreateShadowVolume(&ent, tri, light, SG_DYNAMIC, info));
	}

	// The volume's four-component vertices: its own, or the surface's doubled cache.
	static std::vector<zxVec4> VolumeVerts(const srfTriangles_t *tri, const srfTriangles_t *volume) {
		std::vector<zxVec4> verts(static_cast<size_t>(volume->numVerts));
		if (volume->shadowVertexes != nullptr) {
			for (int i = 0; i < volume->numVerts; i++) {
				verts[i] = volume->shadowVertexes[i].xyz;
			}
		} else {
			EXPECT_EQ(volume->numVerts, tri->numVerts * 2);
			SIMDProcessor->CreateVertexProgramShadowCache(verts.data(), tri->verts, tri->numVerts);
		}
		return verts;
	}

	static std::string OpenEdge(const srfTriangles_t *tri, const srfTriangles_t *volume) {
		const std::vector<zxVec4> verts = VolumeVerts(tri, volume);
		return zxOpenEdge(verts.data(), volume->numVerts, volume->indexes, volume->numIndexes, 1e-4f);
	}

	zxRenderEntityLocal ent;
	std::vector<srfTriangles_t *> live;
	std::vector<srfCullInfo_t *> cullInfos;
};

// [SECTION] Shadow frustums

class ShadowFrustumTest : public ShadowVolumeTest {
protected:
	static bool Inside(const shadowFrustum_t &f, const zxVec3 &p, float epsilon) {
		for (const zxPlane &plane : f.planes) {
			if (plane.Distance(p) < -epsilon) {
				return false;
			}
		}
		return true;
	}

	// Points of the light box, each in at least one frustum; none past the +x face in any.
	static void ExpectTheFrustumsFillTheBox(const zxRenderLightLocal *light) {
		const renderLight_t &rl = light->parms;
		for (int i = 0; i < 343; i++) {
			const float fx = (i % 7) / 3.0f - 1.0f, fy = (i / 7 % 7) / 3.0f - 1.0f, fz = (i / 49) / 3.0f - 1.0f;
			const zxVec3 inBox = rl.origin + rl.axis[0] * (fx * 0.97f * rl.lightRadius.x) +
								 rl.axis[1] * (fy * 0.97f * rl.lightRadius.y) + rl.axis[2] * (fz * 0.97f * rl.lightRadius.z);
			// Past the +x face (a centre beyond -x reaches past the -x face, towards it).
			const zxVec3 outside = inBox + rl.axis[0] * ((1.05f - fx * 0.97f) * rl.lightRadius.x);
			bool found = false;
			for (int f = 0; f < light->numShadowFrustums; f++) {
				found = found || Inside(light->shadowFrustums[f], inBox, 0.01f);
				EXPECT_FALSE(Inside(light->shadowFrustums[f], outside, 0.0f)) << "frustum " << f;
			}
			EXPECT_TRUE(found) << inBox.ToString();
		}
	}
};

TEST_F(ShadowFrustumTest, AProjectedLightHasOneClippedFrustumFacingIn) {
	const zxRenderLightLocal *light = ProjectedCrossing();
	ASSERT_EQ(light->numShadowFrustums, 1);
	const shadowFrustum_t &f = light->shadowFrustums[0];
	EXPECT_EQ(f.numPlanes, 6);
	EXPECT_TRUE(f.makeClippedPlanes);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(f.planes[i], -light->frustum[i]) << i;
	}
	// In the middle of the cone, between the start and the end.
	EXPECT_TRUE(Inside(f, zxVec3(60, 40, 20), 0.0f));
	EXPECT_GT(f.planes[5].Distance(zxVec3(60, 40, 20)), 0.0f);
}

TEST_F(ShadowFrustumTest, APointLightWithItsOriginInsideHasSixFrustumsSharingIt) {
	renderLight_t rl = PointLight(zxVec3(10, -20, 30), 100);
	rl.lightRadius.Set(100, 60, 80);
	rl.axis = zxAngles(10, 30, 5).ToMat3();
	rl.lightCenter.Set(20, -10, 5);
	const zxRenderLightLocal *light = Light(rl);
	ASSERT_EQ(light->numShadowFrustums, 6);
	for (int f = 0; f < 6; f++) {
		const shadowFrustum_t &frust = light->shadowFrustums[f];
		EXPECT_EQ(frust.numPlanes, 6);
		EXPECT_FALSE(frust.makeClippedPlanes) << f;
		EXPECT_EQ(frust.planes[4], frust.planes[5]) << f;
		// The far plane is a face of the box, facing in.
		EXPECT_GT(frust.planes[5].Distance(rl.origin), 50.0f) << f;
		for (int i = 0; i < 4; i++) {
			EXPECT_NEAR(frust.planes[i].Distance(light->globalLightOrigin), 0.0f, 1e-3f) << f << " " << i;
		}
	}
	ExpectTheFrustumsFillTheBox(light);
}

TEST_F(ShadowFrustumTest, ACentreOutsideGivesFewerFrustumsWithTheBoxSidesAsPlanes) {
	const zxRenderLightLocal *light = CentreOutside();
	// No frustum through the -x face, which the origin lies behind.
	ASSERT_EQ(light->numShadowFrustums, 5);
	int withSidePlane = 0;
	for (int f = 0; f < light->numShadowFrustums; f++) {
		const shadowFrustum_t &frust = light->shadowFrustums[f];
		EXPECT_LT(frust.planes[5].Normal() * zxVec3(1, 0, 0), 0.99f) << f;
		bool sidePlane = false;
		for (int i = 0; i < 4; i++) {
			// Planes through the origin, or the -x face of the box facing in.
			const bool throughOrigin = std::fabs(frust.planes[i].Distance(light->globalLightOrigin)) < 1e-2f;
			const bool boxFace = frust.planes[i].Compare(zxPlane(1, 0, 0, 150), 1e-4f);
			EXPECT_TRUE(throughOrigin || boxFace) << f << " " << i;
			sidePlane = sidePlane || boxFace;
		}
		// All of them: a frustum without quads along a plane it shares with one that has
		// them would leave the volume open there.
		EXPECT_TRUE(frust.makeClippedPlanes) << f;
		withSidePlane += sidePlane;
	}
	EXPECT_EQ(withSidePlane, 4); // the four faces next to -x
	ExpectTheFrustumsFillTheBox(light);
}

TEST_F(ShadowFrustumTest, TheFarPlaneProjectionMatchesThePythonReference) {
	struct projCase_t {
		zxVec3 light;
		zxPlane plane;
		zxVec3 point;
	};
	const projCase_t cases[] = {
		{ zxVec3(0, 0, 0), zxPlane(1, 0, 0, -100), zxVec3(10, 5, -3) },
		{ zxVec3(5, -7, 3), zxPlane(0, -1, 0, -80), zxVec3(6, -20, 9) },
		{ zxVec3(-250, 10, 5), zxPlane(-1, 0, 0, 150), zxVec3(30, 40, 12) },
		{ zxVec3(1, 2, 3), zxPlane(0.6f, 0, 0.8f, -50), zxVec3(4, 4, 4) },
		// A point beyond the plane projects back onto it.
		{ zxVec3(0, 0, 0), zxPlane(0, 0, 1, -10), zxVec3(3, 1, 40) },
	};
	const std::string in = testing::TempDir() + "shadow_projection_in_" + std::to_string(getpid());
	const std::string outName = testing::TempDir() + "shadow_projection_out_" + std::to_string(getpid());
	{
		std::ofstream f(in);
		f.precision(9);
		for (const projCase_t &c : cases) {
			f << c.light.x << " " << c.light.y << " " << c.light.z << " " << c.plane.a << " " << c.plane.b << " "
			  << c.plane.c << " " << c.plane.d << " " << c.point.x << " " << c.point.y << " " << c.point.z << "\n";
		}
	}
	const std::string cmd =
		std::string("python3 ") + NORV_SOURCE_ROOT + "tests/renderer/shadow_projection_oracle.py " + in + " " + outName;
	ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
	std::ifstream f(outName);
	for (const projCase_t &c : cases) {
		zxVec4 mat[4];
		R_LightProjectionMatrix(c.light, c.plane, mat);
		const zxVec4 p(c.point.x, c.point.y, c.point.z, 1.0f);
		const float w = mat[3] * p;
		double want[3];
		ASSERT_TRUE(f >> want[0] >> want[1] >> want[2]);
		for (int k = 0; k < 3; k++) {
			EXPECT_NEAR((mat[k] * p) / w, want[k], 1e-4 * std::max(1.0, std::fabs(want[k])))
				<< c.point.ToString() << " [" << k << "]";
		}
	}
	unlink(in.c_str());
	unlink(outName.c_str());
}

// [SECTION] Closedness

struct closedCase_t {
	const char *mesh;
	mesh_t (*make)();
};

TEST_F(ShadowVolumeTest, EveryKindOfVolumeOfEveryMeshUnderEveryLightIsClosed) {
	const closedCase_t meshes[] = {
		{ "cube", Cube },
		{ "tetrahedron", Tetrahedron },
		{ "open grid", [] { return Grid(); } },
		{ "walls and pillar", WallsAndPillar },
	};
	const char *const lightNames[] = { "point light inside", "centre outside", "projected light crossing" };
	const zxRenderLightLocal *lights[] = { PointInside(), CentreOutside(), ProjectedCrossing() };
	for (const closedCase_t &m : meshes) {
		const srfTriangles_t *tri = Surface(m.make());
		for (int l = 0; l < 3; l++) {
			for (volumeKind_t kind : { TURBO_CPU, TURBO_VP, EXACT }) {
				const std::string what = std::string(m.mesh) + ", " + lightNames[l] + ", " + kindNames[kind];
				const srfTriangles_t *volume = Volume(tri, lights[l], kind);
				ASSERT_NE(volume, nullptr) << what;
				EXPECT_EQ(OpenEdge(tri, volume), "") << what;
				if (kind != EXACT) {
					continue;
				}
				// Odd vertices lie on the rays from the light through their even partners, not nearer.
				const zxVec3 &origin = lights[l]->globalLightOrigin;
				for (int v = 0; v + 1 < volume->numVerts; v += 2) {
					const zxVec3 near = volume->shadowVertexes[v].xyz.ToVec3() - origin;
					const zxVec3 far = volume->shadowVertexes[v + 1].xyz.ToVec3() - origin;
					EXPECT_EQ(volume->shadowVertexes[v].xyz.w, 1.0f) << what;
					EXPECT_EQ(volume->shadowVertexes[v + 1].xyz.w, 1.0f) << what;
					EXPECT_GE(far.Length(), near.Length() * (1.0f - 1e-4f)) << what << " vertex " << v;
					EXPECT_LT(near.Cross(far).Length(), 1e-3f * near.Length() * far.Length() + 1e-3f)
						<< what << " vertex " << v;
				}
			}
		}
	}
}

// Two triangles cut along their shared edge, and the silhouette quad along it, must cut it
// at one point: points an ulp apart leave a crack, which the projection to the far plane
// widens by thousands of units for points near the plane through the light.
TEST_F(ShadowVolumeTest, AnEdgeCutByAClipPlaneIsCutAtOnePointByEveryPartMeetingThere) {
	mesh_t m;
	m.verts = { zxVec3(-11.827f, -23.827f, 4.173f), zxVec3(-11.827f, -37.827f, -33.827f),
				zxVec3(-19.827f, -29.827f, -19.827f), zxVec3(16.173f, 0.173f, -23.827f) };
	m.indexes = { 0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2 };
	const srfTriangles_t *tri = Surface(m);
	R_AxisToModelMatrix(zxAngles(0, 90, 0).ToMat3(), zxVec3(7.5f, -3.25f, 11.0f), ent.modelMatrix);
	renderLight_t rl = ProjectedLight(zxVec3(2.173f, -21.827f, -15.827f), 38);
	rl.right.Set(0, -28, 0);
	rl.up.Set(0, 0, 13);
	const srfTriangles_t *volume = Volume(tri, Light(rl), EXACT);
	ASSERT_NE(volume, nullptr);
	const std::vector<zxVec4> verts = VolumeVerts(tri, volume);
	EXPECT_EQ(zxOpenEdge(verts.data(), volume->numVerts, volume->indexes, volume->numIndexes, 0.0f, 0.0f), "");
}

// [SECTION] Index groups, cap bits and bounds

TEST_F(ShadowVolumeTest, IndexGroupsRunSilhouettesRearCapsFrontCaps) {
	const srfTriangles_t *tri = Surface(Cube());
	const zxRenderLightLocal *light = PointInside();
	for (volumeKind_t kind : { TURBO_CPU, TURBO_VP, EXACT }) {
		const srfTriangles_t *volume = Volume(tri, light, kind);
		ASSERT_NE(volume, nullptr) << kindNames[kind];
		EXPECT_LE(volume->numShadowIndexesNoCaps, volume->numShadowIndexesNoFrontCaps) << kindNames[kind];
		EXPECT_LE(volume->numShadowIndexesNoFrontCaps, volume->numIndexes) << kindNames[kind];
		EXPECT_GT(volume->numShadowIndexesNoCaps, 0) << kindNames[kind];
		EXPECT_TRUE(volume->bounds.IsCleared()) << kindNames[kind];
		// Silhouette triangles join both halves of pairs; caps stay on one half.
		for (int i = 0; i < volume->numIndexes; i += 3) {
			const glIndex_t *t = volume->indexes + i;
			const int odd = (t[0] & 1) + (t[1] & 1) + (t[2] & 1);
			if (i < volume->numShadowIndexesNoCaps) {
				EXPECT_TRUE(odd == 1 || odd == 2) << kindNames[kind] << " silhouette " << i;
			} else if (kind == EXACT && i < volume->numShadowIndexesNoFrontCaps) {
				EXPECT_EQ(odd, 3) << "rear cap " << i;
			} else if (kind == EXACT) {
				EXPECT_EQ(odd, 0) << "front cap " << i;
			} else {
				// Turbo caps come in pairs, front then rear.
				EXPECT_EQ(odd, (i - volume->numShadowIndexesNoCaps) / 3 % 2 == 0 ? 0 : 3) << kindNames[kind] << " cap " << i;
			}
		}
		if (kind == EXACT) {
			EXPECT_LT(volume->numShadowIndexesNoFrontCaps, volume->numIndexes);
			// The cube lies in the +x frustum and crosses into the +y and +z ones (sides 0, 2, 4).
			EXPECT_EQ(volume->shadowCapPlaneBits, (1 << 0) | (1 << 2) | (1 << 4));
			EXPECT_EQ(volume->numShadowIndexesNoFrontCaps - volume->numShadowIndexesNoCaps,
					  volume->numIndexes - volume->numShadowIndexesNoFrontCaps);
		} else {
			EXPECT_EQ(volume->shadowCapPlaneBits, SHADOW_CAP_INFINITE);
			EXPECT_EQ(volume->numShadowIndexesNoFrontCaps, volume->numIndexes);
		}
	}
	// The vertex-program volume draws from the surface's doubled cache; the CPU one has
	// pairs for the vertices of casting triangles only: a cube above the light leaves out
	// its corner nearest to it.
	mesh_t above;
	AddBox(above, zxVec3(25, 20, 5), zxVec3(75, 70, 55), false);
	const srfTriangles_t *aboveTri = Surface(above);
	const srfTriangles_t *vp = Volume(aboveTri, light, TURBO_VP);
	EXPECT_EQ(vp->shadowVertexes, nullptr);
	EXPECT_EQ(vp->numVerts, 16);
	const srfTriangles_t *cpu = Volume(aboveTri, light, TURBO_CPU);
	ASSERT_NE(cpu->shadowVertexes, nullptr);
	EXPECT_EQ(cpu->numVerts, 14);
	for (int v = 0; v < cpu->numVerts; v += 2) {
		const zxVec4 &p = cpu->shadowVertexes[v].xyz;
		const zxVec4 &d = cpu->shadowVertexes[v + 1].xyz;
		EXPECT_EQ(p.w, 1.0f);
		EXPECT_EQ(d.w, 0.0f);
		EXPECT_EQ(d.ToVec3(), p.ToVec3() - light->globalLightOrigin);
	}
}

TEST_F(ShadowVolumeTest, OneTrianglesExactVolumeFacesOutward) {
	mesh_t m;
	m.verts = { zxVec3(60, -10, -5), zxVec3(70, 10, 0), zxVec3(65, 0, 15) };
	AddTri(m, 0, 1, 2, zxVec3(1, 0, 0)); // away from the light at the origin
	const srfTriangles_t *tri = Surface(m);
	const srfTriangles_t *volume = Volume(tri, PointInside(), EXACT);
	ASSERT_NE(volume, nullptr);
	// Two caps and three quads.
	ASSERT_EQ(volume->numIndexes, 8 * 3);
	EXPECT_EQ(volume->numShadowIndexesNoCaps, 6 * 3);
	EXPECT_EQ(volume->shadowCapPlaneBits, 1);
	EXPECT_EQ(OpenEdge(tri, volume), "");
	zxVec3 centre = vec3_origin;
	for (int v = 0; v < volume->numVerts; v++) {
		centre += volume->shadowVertexes[v].xyz.ToVec3() * (1.0f / volume->numVerts);
	}
	for (int i = 0; i < volume->numIndexes; i += 3) {
		const zxVec3 a = volume->shadowVertexes[volume->indexes[i + 0]].xyz.ToVec3();
		const zxVec3 b = volume->shadowVertexes[volume->indexes[i + 1]].xyz.ToVec3();
		const zxVec3 c = volume->shadowVertexes[volume->indexes[i + 2]].xyz.ToVec3();
		EXPECT_GT((c - a).Cross(b - a) * ((a + b + c) * (1.0f / 3.0f) - centre), 0.0f) << "triangle " << i / 3;
	}
	// The front cap faces the light.
	const int front = volume->numShadowIndexesNoFrontCaps;
	const zxVec3 a = volume->shadowVertexes[volume->indexes[front + 0]].xyz.ToVec3();
	const zxVec3 b = volume->shadowVertexes[volume->indexes[front + 1]].xyz.ToVec3();
	const zxVec3 c = volume->shadowVertexes[volume->indexes[front + 2]].xyz.ToVec3();
	EXPECT_GT((c - a).Cross(b - a) * (vec3_origin - a), 0.0f);
}

TEST_F(ShadowVolumeTest, AnOfflineVolumeIsWhatTheOptimiserReturns) {
	// Until the map compiler's optimiser lands it hands the front caps back unchanged.
	const srfTriangles_t *tri = Surface(Cube());
	const zxRenderLightLocal *light = PointInside();
	srfCullInfo_t &offlineInfo = NewCullInfo();
	const srfTriangles_t *offline = Keep(R_CreateShadowVolume(&ent, tri, light, SG_OFFLINE, offlineInfo));
	const srfTriangles_t *exact = Volume(tri, light, EXACT);
	ASSERT_NE(offline, nullptr);
	EXPECT_EQ(offline->numShadowIndexesNoCaps, 0);
	EXPECT_EQ(offline->numShadowIndexesNoFrontCaps, 0);
	EXPECT_EQ(offline->numIndexes, exact->numIndexes - exact->numShadowIndexesNoFrontCaps);
	EXPECT_EQ(offline->shadowCapPlaneBits, exact->shadowCapPlaneBits);
	EXPECT_TRUE(offline->bounds.IsCleared());
	// The same front caps, on vertices of their own.
	std::multiset<std::string> offlineCaps, exactCaps;
	const auto capsOf = [](const srfTriangles_t *v, int first, std::multiset<std::string> &out) {
		for (int i = first; i < v->numIndexes; i += 3) {
			std::string corners;
			for (int k = 0; k < 3; k++) {
				const zxVec4 &p = v->shadowVertexes[v->indexes[i + k]].xyz;
				EXPECT_EQ(p.w, 1.0f);
				corners += std::string(p.ToVec3().ToString()) + ";";
			}
			out.insert(corners);
		}
	};
	capsOf(offline, 0, offlineCaps);
	capsOf(exact, exact->numShadowIndexesNoFrontCaps, exactCaps);
	EXPECT_EQ(offlineCaps, exactCaps);
	EXPECT_LE(offline->numVerts, offline->numIndexes);
}

// [SECTION] Surfaces that make no volume

TEST_F(ShadowVolumeTest, SurfacesThatCastNothingMakeNoVolume) {
	mesh_t room;
	AddBox(room, zxVec3(-100, -93, -61), zxVec3(104, 97, 59), true);
	const srfTriangles_t *allFacing = Surface(room);
	const srfTriangles_t *noSilEdges = Surface(Cube(), false);
	const srfTriangles_t *cube = Surface(Cube());
	const zxRenderLightLocal *light = PointInside();
	for (volumeKind_t kind : { TURBO_CPU, TURBO_VP, EXACT }) {
		EXPECT_EQ(Volume(allFacing, light, kind), nullptr) << kindNames[kind];
		EXPECT_EQ(Volume(noSilEdges, light, kind), nullptr) << kindNames[kind];
		Set(r_shadows, "0");
		EXPECT_EQ(Volume(cube, light, kind), nullptr) << kindNames[kind];
		Set(r_shadows, "1");
	}
	// Outside every frustum of the light.
	mesh_t far;
	AddBox(far, zxVec3(400, 400, 400), zxVec3(420, 420, 420), false);
	EXPECT_EQ(Volume(Surface(far), light, EXACT), nullptr);
	EXPECT_EQ(Volume(Surface(far), light, TURBO_CPU), nullptr); // culled by the light's planes
	EXPECT_TRUE(TestCommon().errors.empty());
}

TEST_F(ShadowVolumeTest, BadCountsAndSilhouettesAreErrorsThatLeaveTheProcessRunning) {
	const zxRenderLightLocal *light = PointInside();
	srfTriangles_t *tri = Surface(Cube());
	const int numIndexes = tri->numIndexes;
	tri->numIndexes = -3;
	EXPECT_EQ(ErrorOf([&] { Volume(tri, light, EXACT); }), "R_CreateShadowVolume: tri->numIndexes = -3");
	tri->numIndexes = numIndexes;
	const int numVerts = tri->numVerts;
	tri->numVerts = -1;
	EXPECT_EQ(ErrorOf([&] { Volume(tri, light, EXACT); }), "R_CreateShadowVolume: tri->numVerts = -1");
	tri->numVerts = numVerts;
	const silEdge_t saved = tri->silEdges[0];
	for (volumeKind_t kind : { TURBO_CPU, TURBO_VP, EXACT }) {
		tri->silEdges[0].p1 = numIndexes / 3 + 5;
		tri->silEdges[0].p2 = 0;
		EXPECT_EQ(ErrorOf([&] { Volume(tri, light, kind); }), "Bad sil planes") << kindNames[kind];
	}
	tri->silEdges[0] = saved;
	// The surface still casts afterwards, through the same tables.
	EXPECT_EQ(OpenEdge(tri, Volume(tri, light, EXACT)), "");
}

// [SECTION] Table limits

TEST_F(ShadowVolumeTest, AVolumeBeyondTheVertexTableIsNotBuiltAndNotAnError) {
	// Separate triangles, each needing three vertex pairs: a little over the table.
	mesh_t m;
	const int numTris = MAX_SHADOW_VERTS / 6 + 16;
	for (int t = 0; t < numTris; t++) {
		const float x = 20.0f + (t % 128) * 0.5f, y = -30.0f + (t / 128) * 0.5f;
		const int a = static_cast<int>(m.verts.size());
		m.verts.insert(m.verts.end(), { zxVec3(x, y, -20), zxVec3(x + 0.3f, y, -20), zxVec3(x, y + 0.3f, -20) });
		AddTri(m, a, a + 1, a + 2, zxVec3(0, 0, -1));
	}
	const srfTriangles_t *tri = Surface(m);
	EXPECT_EQ(Volume(tri, PointInside(), EXACT), nullptr);
	EXPECT_TRUE(TestCommon().errors.empty());
	EXPECT_TRUE(TestCommon().warnings.empty());
	// Turbo volumes have no such table.
	EXPECT_NE(Volume(tri, PointInside(), TURBO_CPU), nullptr);
}

TEST_F(ShadowVolumeTest, MoreClipEdgesThanOneFrustumHoldsAbandonTheVolume) {
	// A long strip of quads across the projected light's lower side plane: each triangle
	// gets one clip edge, two a quad.
	const zxRenderLightLocal *light = ProjectedCrossing();
	const auto strip = [](int quads) {
		mesh_t m;
		for (int i = 0; i <= quads; i++) {
			const float y = 30.0f + 20.0f * i / quads;
			m.verts.emplace_back(60, y, -30);
			m.verts.emplace_back(60, y, 30);
		}
		for (int i = 0; i < quads; i++) {
			AddTri(m, 2 * i, 2 * i + 1, 2 * i + 3, zxVec3(1, 0, 0));
			AddTri(m, 2 * i, 2 * i + 3, 2 * i + 2, zxVec3(1, 0, 0));
		}
		return m;
	};
	const srfTriangles_t *fits = Surface(strip(MAX_CLIP_SIL_EDGES / 4));
	const srfTriangles_t *volume = Volume(fits, light, EXACT);
	ASSERT_NE(volume, nullptr);
	EXPECT_EQ(OpenEdge(fits, volume), "");
	EXPECT_EQ(Volume(Surface(strip(MAX_CLIP_SIL_EDGES / 2 + 8)), light, EXACT), nullptr);
	EXPECT_TRUE(TestCommon().errors.empty());
}

// [SECTION] Silhouette quads

TEST_F(ShadowVolumeTest, SurfacesSharingASilhouetteEdgeSplitItsQuadOnOneDiagonal) {
	// Two triangles on either side of the edge p-q, each its own surface, naming the edge in
	// opposite directions; both face away from the light.
	const zxVec3 p(60, -10, -5), q(62, 12, 3);
	mesh_t first, second;
	first.verts = { p, q, zxVec3(70, 0, -20) };
	second.verts = { q, p, zxVec3(70, 2, 25) };
	AddTri(first, 0, 1, 2, zxVec3(1, 0, 0));
	AddTri(second, 0, 1, 2, zxVec3(1, 0, 0));
	const zxRenderLightLocal *light = PointInside();
	std::vector<std::set<std::string>> diagonals;
	for (const mesh_t *m : { &first, &second }) {
		const srfTriangles_t *tri = Surface(*m);
		const srfTriangles_t *volume = Volume(tri, light, EXACT);
		ASSERT_NE(volume, nullptr);
		// Find the quad whose even vertices are p and q; its two triangles share the diagonal.
		const auto at = [volume](int v) { return volume->shadowVertexes[v].xyz.ToVec3(); };
		for (int i = 0; i < volume->numShadowIndexesNoCaps; i += 6) {
			std::set<int> a(volume->indexes + i, volume->indexes + i + 3);
			std::set<int> shared;
			for (int k = 0; k < 3; k++) {
				if (a.count(volume->indexes[i + 3 + k])) {
					shared.insert(volume->indexes[i + 3 + k]);
				}
			}
			ASSERT_EQ(shared.size(), 2u);
			std::set<int> evens;
			for (int k = 0; k < 6; k++) {
				if ((volume->indexes[i + k] & 1) == 0) {
					evens.insert(volume->indexes[i + k]);
				}
			}
			std::set<std::string> ends;
			for (int v : evens) {
				ends.insert(std::string(at(v).ToString()));
			}
			if (ends != std::set<std::string>{ std::string(p.ToString()), std::string(q.ToString()) }) {
				continue;
			}
			std::set<std::string> diagonal;
			for (int v : shared) {
				diagonal.insert(std::string(at(v).ToString()) + ((v & 1) ? " far" : " near"));
			}
			diagonals.push_back(diagonal);
		}
	}
	ASSERT_EQ(diagonals.size(), 2u);
	EXPECT_EQ(diagonals[0], diagonals[1]);
}

// [SECTION] Projected culling

TEST_F(ShadowVolumeTest, ProjectedCullMarksTrianglesOutsideTheLightFacingForLaterVolumes) {
	// A grid reaching past the +x face of the light box.
	const srfTriangles_t *tri = Surface(Grid(4, zxVec3(100, -20, -8), 100));
	const zxRenderLightLocal *light = PointInside();
	const int numFaces = tri->numIndexes / 3;

	Set(r_useShadowProjectedCull, "0");
	srfCullInfo_t &plain = NewCullInfo();
	const srfTriangles_t *all = Volume(tri, light, TURBO_CPU, &plain);
	ASSERT_NE(all, nullptr);
	for (int t = 0; t < numFaces; t++) {
		EXPECT_EQ(plain.facing[t], 0) << t;
	}

	Set(r_useShadowProjectedCull, "1");
	srfCullInfo_t &culled = NewCullInfo();
	const srfTriangles_t *cpu = Volume(tri, light, TURBO_CPU, &culled);
	ASSERT_NE(cpu, nullptr);
	EXPECT_LT(cpu->numIndexes, all->numIndexes);
	EXPECT_EQ(OpenEdge(tri, cpu), "");
	int marked = 0;
	for (int t = 0; t < numFaces; t++) {
		// Quads from x = 150 on lie wholly outside the box.
		const float minX = std::min({ tri->verts[tri->indexes[t * 3]].xyz.x, tri->verts[tri->indexes[t * 3 + 1]].xyz.x,
									  tri->verts[tri->indexes[t * 3 + 2]].xyz.x });
		EXPECT_EQ(culled.facing[t], minX >= 150.0f ? 1 : 0) << t;
		marked += culled.facing[t];
	}
	EXPECT_EQ(marked, numFaces / 2);
	// A later volume from the same cull info, with culling off, casts no more.
	Set(r_useShadowProjectedCull, "0");
	const srfTriangles_t *vp = Volume(tri, light, TURBO_VP, &culled);
	ASSERT_NE(vp, nullptr);
	EXPECT_EQ(vp->numIndexes, cpu->numIndexes);
}

} // namespace
