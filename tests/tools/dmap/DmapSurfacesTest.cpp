// Area surfaces: which sides give triangles and where, how groups form, inlined models, light
// carving and its limit, and the triangle tools.

#include <cmath>

#include "framework/DeclManager.h"
#include "renderer/Material.h"
#include "tests/support/StaticModels.h"
#include "tests/tools/dmap/DmapTest.h"

namespace dmaptest {
namespace {

class DmapSurfaces : public DmapTest {
protected:
	// Loads and runs the world's stages with the options of a run (a line of "dmap" flags).
	void CompileWith(const std::string &name, bool fullCarve = true, bool noClipSides = false) {
		ReleaseRun();
		Load(name);
		dmapGlobals.fullCarve = fullCarve;
		dmapGlobals.noClipSides = noClipSides;
		dmapGlobals.noLightCarve = true;
		ASSERT_TRUE(ProcessModel(&dmapGlobals.uEntities[0], true)) << host.printed;
	}
	void InlineWedge();
	void CheckWedge(const zxMaterial *discrete, const zxRenderModelStatic *model);
	static const uEntity_t &World() { return dmapGlobals.uEntities[0]; }

	struct groupSum_t {
		int groups = 0;
		int tris = 0;
		double area = 0;
	};
	// The world's groups of an area (all areas for -1) whose material is named (any for null)
	// and that lie on the plane (any for -1).
	static groupSum_t Sum(int area, const char *material = nullptr, int planeNum = -1) {
		groupSum_t s;
		for (int a = 0; a < World().numAreas; a++) {
			if (area >= 0 && a != area) {
				continue;
			}
			for (const optimizeGroup_t *g = World().areas[a].groups; g != nullptr; g = g->nextGroup) {
				if ((material != nullptr && zxStr::Cmp(g->material->GetName(), material) != 0) ||
					(planeNum >= 0 && g->planeNum != planeNum)) {
					continue;
				}
				s.groups++;
				for (const mapTri_t *t = g->triList; t != nullptr; t = t->next) {
					s.tris++;
					s.area += MapTriArea(t);
				}
			}
		}
		return s;
	}
	static int Plane(const zxVec3 &n, float dist) { return FindFloatPlane(zxPlane(n[0], n[1], n[2], -dist)); }
};

TEST_F(DmapSurfaces, OnlyTheFacesTowardsOpenSpaceGiveTriangles) {
	const struct {
		bool noClipSides;
		double hulls;
	} cases[] = {
		{ false, 262144.0 },
		// each inner face whole, reaching 16 into the walls at every edge; the outer faces
		// still have no hull
		{ true, 2 * 288.0 * 288.0 + 4 * 288.0 * 160.0 },
	};
	for (const auto &c : cases) {
		CompileWith("box", true, c.noClipSides);
		double hulls = 0;
		for (const primitive_t *p = World().primitives; p != nullptr; p = p->next) {
			for (int i = 0; p->brush != nullptr && i < p->brush->numsides; i++) {
				const zxWinding *w = p->brush->sides[i].visibleHull;
				hulls += w != nullptr ? w->GetArea() : 0.0f;
			}
		}
		EXPECT_NEAR(hulls, c.hulls, 1e-2) << c.noClipSides;
		// two 256 x 256 and four 256 x 128 faces: what lies in the walls is cut away
		EXPECT_NEAR(Sum(-1).area, 262144.0, 1e-2) << c.noClipSides;
		// every triangle faces into the room
		for (const optimizeGroup_t *g = World().areas[0].groups; g != nullptr; g = g->nextGroup) {
			const zxPlane &plane = dmapGlobals.mapPlanes[g->planeNum];
			EXPECT_GT(plane.Distance(zxVec3(128, 128, 64)), 0.0f);
		}
	}
}

TEST_F(DmapSurfaces, AFloorUnderThreeRoomsIsCutIntoItsAreasUnlessKeptWhole) {
	AddFixture("carve");
	AddFixture("carvewhole");
	const struct {
		const char *map;
		bool fullCarve;
		int floorTris[3]; // in each area, after the walls' corners split the edges they touch
		double area;
	} cases[] = {
		// the rooms' floors and the doorways'
		{ "carve", true, { -1 }, 768.0 * 256.0 - 2 * 16 * 256.0 + 2 * 16 * 64.0 },
		// in one area apart from opaque leaves: kept whole, under the walls too
		{ "carve", false, { 6, 8, 4 }, 768.0 * 256.0 },
		{ "carvewhole", true, { 6, 8, 4 }, 768.0 * 256.0 },
	};
	int fullCarveTris = 0;
	for (const auto &c : cases) {
		CompileWith(c.map, c.fullCarve);
		ASSERT_EQ(World().numAreas, 3);
		const int floor = Plane(zxVec3(0, 0, 1), 0);
		double area = 0;
		int tris = 0;
		for (int a = 0; a < 3; a++) {
			const groupSum_t s = Sum(a, nullptr, floor);
			EXPECT_GT(s.tris, 0) << c.map << " area " << a;
			if (c.floorTris[0] > 0) {
				EXPECT_EQ(s.tris, c.floorTris[a]) << c.map << " area " << a;
			}
			area += s.area;
			tris += s.tris;
		}
		EXPECT_NEAR(area, c.area, 1e-1) << c.map;
		if (c.floorTris[0] < 0) {
			fullCarveTris = tris;
		}
	}
	// the tree's splits inside a room cut the full carve's floor at least as far as the corners do
	EXPECT_GE(fullCarveTris, 18);
}

TEST_F(DmapSurfaces, AnUndrawnSealingWallGivesNoTriangles) {
	AddFixture("caulk");
	CompileWith("caulk");
	EXPECT_EQ(Sum(-1, "textures/editor/caulk").groups, 0);
	EXPECT_NEAR(Sum(-1, "textures/base/wall").area, 262144.0 - 256.0 * 128.0, 1e-2);
}

TEST_F(DmapSurfaces, WholeTextureOffsetsShareAGroupFractionsDoNot) {
	AddFixture("offsets3");
	AddFixture("offsets001");
	const struct {
		const char *map;
		int floorGroups;
	} cases[] = { { "offsets3", 1 }, { "offsets001", 2 } };
	for (const auto &c : cases) {
		CompileWith(c.map);
		const groupSum_t s = Sum(0, nullptr, Plane(zxVec3(0, 0, 1), 0));
		EXPECT_EQ(s.groups, c.floorGroups) << c.map;
		EXPECT_NEAR(s.area, 65536.0, 1e-2) << c.map;
	}
}

TEST_F(DmapSurfaces, AnInlinedModelIsTurnedPlacedAndKeepsItsMergeGroup) {
	// the model manager brings the triangle allocators of its own
	R_ShutdownTriSurfData();
	InlineWedge();
	R_InitTriSurfData();
}

void DmapSurfaces::InlineWedge() {
	testsupport::zxModelsWithoutRenderer models;
	const zxMaterial *discrete = declManager->FindMaterial("textures/base/discrete");
	zxRenderModelStatic *model =
		testsupport::AddStaticModel("models/wedge", { { discrete, { zxVec3(0, 0, 0), zxVec3(32, 0, 0), zxVec3(0, 16, 0) }, { 0, 1, 2 } } });
	srfTriangles_t *geo = model->Surface(0)->geometry;
	for (int i = 0; i < 3; i++) {
		geo->verts[i].st = zxVec2(static_cast<float>(i), 0.5f);
		geo->verts[i].normal = zxVec3(1, 0, 0);
	}
	AddFixture("inline");
	// cut by the tree or, in one area, copied whole
	for (const bool fullCarve : { true, false }) {
		CompileWith("inline", fullCarve);
		CheckWedge(discrete, model);
		ReleaseRun();
	}
}

void DmapSurfaces::CheckWedge(const zxMaterial *discrete, const zxRenderModelStatic *model) {
	EXPECT_NE(host.printed.find("inlining wedge_1.\n"), std::string::npos) << host.printed;
	const optimizeGroup_t *found = nullptr;
	for (const optimizeGroup_t *g = World().areas[0].groups; g != nullptr; g = g->nextGroup) {
		if (g->material == discrete) {
			found = g;
		}
	}
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->mergeGroup, model->Surface(0));
	ASSERT_EQ(CountTriList(found->triList), 1);
	const mapTri_t *tri = found->triList;
	EXPECT_EQ(tri->mergeGroup, model->Surface(0));
	// x turns into y about the origin key; the optimiser may start the triangle at another corner
	const zxVec3 expected[3] = { zxVec3(128, 128, 32), zxVec3(128, 160, 32), zxVec3(112, 128, 32) };
	int first = 0;
	while (first < 2 && !tri->v[first].xyz.Compare(expected[0], 1e-3f)) {
		first++;
	}
	for (int i = 0; i < 3; i++) {
		const zxDrawVert &v = tri->v[(first + i) % 3];
		EXPECT_TRUE(v.xyz.Compare(expected[i], 1e-3f)) << i << " " << v.xyz.ToString();
		EXPECT_TRUE(v.normal.Compare(zxVec3(0, 1, 0), 1e-5f)) << v.normal.ToString();
		EXPECT_TRUE(v.st.Compare(zxVec2(static_cast<float>(i), 0.5f), 1e-5f));
	}
}

TEST_F(DmapSurfaces, PatchTrianglesFillTheirAreaWithTheirMergeGroups) {
	AddFixture("patch");
	for (const bool fullCarve : { true, false }) {
		CompileWith("patch", fullCarve);
		const groupSum_t plain = Sum(0, "textures/base/wall");
		const groupSum_t discrete = Sum(0, "textures/base/discrete");
		// each patch over 96 x 96, bent up: a little more than flat
		EXPECT_GT(discrete.area, 96.0 * 96.0) << fullCarve;
		EXPECT_LT(discrete.area, 96.0 * 96.0 * 1.2) << fullCarve;
		EXPECT_GT(plain.area, 262144.0 + 96.0 * 96.0) << fullCarve;
		for (const optimizeGroup_t *g = World().areas[0].groups; g != nullptr; g = g->nextGroup) {
			EXPECT_EQ(g->mergeGroup != nullptr, g->material->IsDiscrete());
		}
	}
}

TEST_F(DmapSurfaces, TheSeventeenthLightOnAGroupEndsTheCompile) {
	AddFixture("lights16");
	AddFixture("lights17");
	Run("dmap lightCarve noCM noAAS lights16");
	EXPECT_TRUE(host.errors.empty()) << host.errors[0];
	host.errors.clear();
	EXPECT_THROW(Run("dmap lightCarve noCM noAAS lights17"), zxException);
	ASSERT_EQ(host.errors.size(), 1u);
	EXPECT_EQ(host.errors[0].rfind("MAX_GROUP_LIGHTS around ", 0), 0u) << host.errors[0];
	float x, y, z;
	EXPECT_EQ(sscanf(host.errors[0].c_str(), "MAX_GROUP_LIGHTS around %f %f %f", &x, &y, &z), 3);
	// on the floor, inside every light
	EXPECT_EQ(z, 0.0f);
	EXPECT_EQ(c_active_brushes, 0);
}

TEST_F(DmapSurfaces, CarvingSplitsALitGroupFromItsUnlitRest) {
	AddFixture("lights16");
	CompileWith("lights16");
	const double before = Sum(0).area;
	const int groupsBefore = Sum(0).groups;
	dmapGlobals.noLightCarve = false;
	Prelight(&dmapGlobals.uEntities[0]);
	EXPECT_NEAR(Sum(0).area, before, 1e-1);
	EXPECT_GT(Sum(0).groups, groupsBefore);
	int most = 0;
	for (const optimizeGroup_t *g = World().areas[0].groups; g != nullptr; g = g->nextGroup) {
		most = std::max(most, g->numGroupLights);
	}
	EXPECT_EQ(most, 16);
}

TEST_F(DmapSurfaces, ASideNormalOfTheWrongLengthEndsTheCompile) {
	CompileWith("box");
	const int floor = Plane(zxVec3(0, 0, 1), 0);
	for (int a = 0; a < World().numAreas; a++) {
		FreeOptimizeGroupList(World().areas[a].groups);
	}
	Mem_Free(dmapGlobals.uEntities[0].areas);
	dmapGlobals.uEntities[0].areas = nullptr;
	zxPlane &p = dmapGlobals.mapPlanes[floor];
	p = zxPlane(0, 0, 1.2f, 0);
	EXPECT_THROW(PutPrimitivesInAreas(&dmapGlobals.uEntities[0]), zxException);
	ASSERT_EQ(host.errors.size(), 1u);
	EXPECT_EQ(host.errors[0], "Bad normal in TriListForSide");
}

TEST_F(DmapSurfaces, TextureVectorsComeBackFromASidesTriangles) {
	CompileWith("box");
	for (const optimizeGroup_t *g = World().areas[0].groups; g != nullptr; g = g->nextGroup) {
		textureVectors_t tv;
		TexVecForTri(&tv, g->triList);
		for (int i = 0; i < 2; i++) {
			// the side's axes, made unit length
			zxVec3 axis = g->texVec.v[i].ToVec3();
			axis.Normalize();
			EXPECT_TRUE(tv.v[i].ToVec3().Compare(axis, 1e-4f)) << tv.v[i].ToString() << " " << g->texVec.v[i].ToString();
		}
	}
}

TEST_F(DmapSurfaces, ClippingByALightKeepsTheArea) {
	AddFixture("lights16");
	CompileWith("lights16");
	const mapLight_t *light = dmapGlobals.mapLights[0];
	const struct {
		zxVec3 a, b, c;
		bool inside, outside;
	} cases[] = {
		{ zxVec3(0, 0, 0), zxVec3(256, 0, 0), zxVec3(0, 256, 0), true, true },
		{ zxVec3(96, 120, 20), zxVec3(104, 120, 20), zxVec3(100, 130, 20), true, false },
		{ zxVec3(0, 0, 120), zxVec3(8, 0, 120), zxVec3(0, 8, 120), false, true },
	};
	for (const auto &c : cases) {
		mapTri_t *tri = AllocTri();
		tri->v[0].xyz = c.a;
		tri->v[1].xyz = c.b;
		tri->v[2].xyz = c.c;
		mapTri_t *in = nullptr;
		mapTri_t *out = nullptr;
		ClipTriByLight(light, tri, &in, &out);
		EXPECT_EQ(in != nullptr, c.inside);
		EXPECT_EQ(out != nullptr, c.outside);
		double area = 0;
		for (const mapTri_t *list : { static_cast<const mapTri_t *>(in), static_cast<const mapTri_t *>(out) }) {
			for (const mapTri_t *t = list; t != nullptr; t = t->next) {
				area += MapTriArea(t);
			}
		}
		EXPECT_NEAR(area, MapTriArea(tri), 1e-3);
		FreeTriList(in);
		FreeTriList(out);
		FreeTri(tri);
	}
}

} // namespace
} // namespace dmaptest
