// Traces through render geometry: one surface in its own space, the area tree's solid space,
// one entity's model, every entity near a line, and the texture point of a GUI surface.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/ModelStatic.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/WorldTest.h"
#include "tests/support/StaticModels.h"

namespace {

// A surface of its own, freed with the holder.
struct zxSurface {
	srfTriangles_t *tri = nullptr;
	zxSurface(const std::vector<zxVec3> &positions, const std::vector<int> &indexes) {
		tri = R_AllocStaticTriSurf();
		R_AllocStaticTriSurfVerts(tri, static_cast<int>(positions.size()));
		R_AllocStaticTriSurfIndexes(tri, static_cast<int>(indexes.size()));
		tri->numVerts = static_cast<int>(positions.size());
		for (int v = 0; v < tri->numVerts; v++) {
			tri->verts[v].Clear();
			tri->verts[v].xyz = positions[v];
		}
		tri->numIndexes = static_cast<int>(indexes.size());
		for (int n = 0; n < tri->numIndexes; n++) {
			tri->indexes[n] = static_cast<glIndex_t>(indexes[n]);
		}
		R_BoundTriSurf(tri);
	}
	~zxSurface() { R_FreeStaticTriSurf(tri); }
	zxSurface(const zxSurface &) = delete;
	zxSurface &operator=(const zxSurface &) = delete;
};

// A triangle in z = 0 facing +z: (0, 0), (0, 10), (10, 0).
const std::vector<zxVec3> TRIANGLE = { zxVec3(0, 0, 0), zxVec3(0, 10, 0), zxVec3(10, 0, 0) };

class LocalTrace : public zxWorldTest {};

TEST_F(LocalTrace, SegmentsAgainstOneTriangle) {
	struct Case {
		const char *what;
		zxVec3 start, end;
		float radius;
		float fraction;
	};
	const Case cases[] = {
		{ "through the middle", zxVec3(2, 2, 5), zxVec3(2, 2, -5), 0, 0.5f },
		{ "starts on the plane, ends behind", zxVec3(2, 2, 0), zxVec3(2, 2, -5), 0, 0.0f },
		{ "parallel to the plane", zxVec3(2, 2, 5), zxVec3(8, 2, 5), 0, 1.0f },
		{ "parallel in the plane", zxVec3(1, 1, 0), zxVec3(3, 1, 0), 0, 1.0f },
		{ "from behind", zxVec3(2, 2, -5), zxVec3(2, 2, 5), 0, 1.0f },
		{ "0.1 outside an edge, radius 0", zxVec3(-0.1f, 5, 5), zxVec3(-0.1f, 5, -5), 0, 1.0f },
		{ "0.1 outside an edge, radius 1", zxVec3(-0.1f, 5, 5), zxVec3(-0.1f, 5, -5), 1, 0.5f },
		{ "1.5 outside an edge, radius 1", zxVec3(-1.5f, 5, 5), zxVec3(-1.5f, 5, -5), 1, 1.0f },
		{ "past a corner within the radius", zxVec3(-0.5f, -0.5f, 5), zxVec3(-0.5f, -0.5f, -5), 1, 0.5f },
		{ "stops short of the plane", zxVec3(2, 2, 5), zxVec3(2, 2, 1), 0, 1.0f },
		{ "far to the side", zxVec3(100, 100, 5), zxVec3(100, 100, -5), 0, 1.0f },
	};
	for (const Case &c : cases) {
		zxSurface s(TRIANGLE, { 0, 1, 2 });
		const localTrace_t hit = R_LocalTrace(c.start, c.end, c.radius, s.tri);
		EXPECT_NEAR(hit.fraction, c.fraction, 1e-5f) << c.what;
		if (c.fraction < 1.0f) {
			EXPECT_TRUE(hit.normal.Compare(zxVec3(0, 0, 1), 5e-3f)) << c.what;
			EXPECT_TRUE(hit.point.Compare(c.start + c.fraction * (c.end - c.start), 1e-4f)) << c.what;
			EXPECT_EQ(hit.indexes[0] + hit.indexes[1] + hit.indexes[2], 3) << c.what;
		}
	}
}

TEST_F(LocalTrace, SliversAreNotHitBeyondTheirEnds) {
	// Slivers along the x axis, 1e-23 thick, ending at x = 0; the segment runs down the axis
	// towards that end and stops at it. Their edge tests round to "inside" all along the axis,
	// yet the nearest point the segment can stop at is 0.25 from the end, the radius.
	struct Case {
		const char *what;
		float farEnd;
	} cases[] = {
		{ "5 long: the face normal underflows too", -5.0f },
		{ "20480 long: a unit normal", -20480.0f },
	};
	for (const Case &c : cases) {
		zxSurface sliver({ zxVec3(0, 2.667657475e-23f, 3.643e-44f), zxVec3(0, 9.477423e-38f, 6.8697e-41f),
						   zxVec3(c.farEnd, 0, 3.943113e-34f) },
						 { 1, 0, 2 });
		const localTrace_t hit =
			R_LocalTrace(zxVec3(1.5f, 0, 0), zxVec3(5.8775082e-39f, 2.8765529e-23f, 9.363e-42f), 0.25f, sliver.tri);
		EXPECT_GE(hit.fraction, (1.5f - 0.25f) / 1.5f - 1e-5f) << c.what << ": stopped at " << hit.point.x;
	}
}

TEST_F(LocalTrace, CullBitsRejectBeforeAnyPlaneArithmetic) {
	// A surface wholly beside the segment never needs its face planes.
	zxSurface far(TRIANGLE, { 0, 1, 2 });
	EXPECT_EQ(R_LocalTrace(zxVec3(100, 100, 5), zxVec3(100, 100, -5), 1.0f, far.tri).fraction, 1.0f);
	EXPECT_FALSE(far.tri->facePlanesCalculated);
	// Before the start and past the end reject as well.
	EXPECT_EQ(R_LocalTrace(zxVec3(2, 2, 20), zxVec3(2, 2, 10), 1.0f, far.tri).fraction, 1.0f);
	EXPECT_EQ(R_LocalTrace(zxVec3(2, 2, -10), zxVec3(2, 2, -20), 1.0f, far.tri).fraction, 1.0f);
	EXPECT_FALSE(far.tri->facePlanesCalculated);

	// Of two triangles, the nearer one behind the start is skipped, the farther one is hit.
	std::vector<zxVec3> two = TRIANGLE;
	for (const zxVec3 &p : TRIANGLE) {
		two.push_back(p + zxVec3(0, 0, -4));
	}
	zxSurface both(two, { 0, 1, 2, 3, 4, 5 });
	const localTrace_t hit = R_LocalTrace(zxVec3(2, 2, -1), zxVec3(2, 2, -9), 0.0f, both.tri);
	EXPECT_NEAR(hit.fraction, 3.0f / 8.0f, 1e-5f);
	EXPECT_EQ(hit.indexes[0], 3);
}

TEST_F(LocalTrace, LargeSurfacesKeepTheirCullBitsOffTheStack) {
	// A 100 x 100 grid of quads: 10201 vertices, the nearest hit at its centre.
	const int N = 100;
	std::vector<zxVec3> positions;
	std::vector<int> indexes;
	for (int y = 0; y <= N; y++) {
		for (int x = 0; x <= N; x++) {
			positions.emplace_back(static_cast<float>(x), static_cast<float>(y), 0.0f);
		}
	}
	for (int y = 0; y < N; y++) {
		for (int x = 0; x < N; x++) {
			const int v = y * (N + 1) + x;
			indexes.insert(indexes.end(), { v, v + N + 1, v + 1, v + 1, v + N + 1, v + N + 2 });
		}
	}
	zxSurface grid(positions, indexes);
	const localTrace_t hit = R_LocalTrace(zxVec3(50.5f, 50.25f, 8), zxVec3(50.5f, 50.25f, -8), 0.0f, grid.tri);
	EXPECT_NEAR(hit.fraction, 0.5f, 1e-5f);
	EXPECT_TRUE(hit.point.Compare(zxVec3(50.5f, 50.25f, 0), 1e-4f));
}

TEST_F(LocalTrace, AgreesWithAPlainRayTriangleReference) {
	int status = -1;
	const std::string text = RunCommand("python3 " NORV_SOURCE_ROOT "tests/renderer/trace_oracle.py", &status);
	ASSERT_EQ(status, 0) << text;
	std::istringstream in(text);
	std::unique_ptr<zxSurface> surface;
	std::vector<zxVec3> positions;
	std::string kind;
	int numVerts = 0, numIndexes = 0, segments = 0, hits = 0;
	while (in >> kind) {
		if (kind == "mesh") {
			in >> numVerts >> numIndexes;
			positions.clear();
		} else if (kind == "v") {
			zxVec3 p;
			in >> p.x >> p.y >> p.z;
			positions.push_back(p);
		} else if (kind == "i") {
			std::vector<int> indexes(numIndexes);
			for (int &i : indexes) {
				in >> i;
			}
			surface.reset(new zxSurface(positions, indexes));
		} else if (kind == "seg") {
			zxVec3 s, e;
			float expected;
			in >> s.x >> s.y >> s.z >> e.x >> e.y >> e.z >> expected;
			const localTrace_t hit = R_LocalTrace(s, e, 0.0f, surface->tri);
			EXPECT_NEAR(hit.fraction, expected, 1e-5f) << "segment " << segments;
			segments++;
			hits += expected < 1.0f;
		}
	}
	EXPECT_GT(segments, 500);
	EXPECT_GT(hits, 50);
}

class WorldTrace : public zxWorldTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxWorldTest::Files();
		files["materials/tracetest.mtr"] = "tt/clip { collision }\n"
										   "tt/glass { translucent { blend blend map _white } }\n"
										   "tt/gui { guisurf entity { map _white } }\n"
										   "tt/gui2 { guisurf entity2 { map _white } }\n"
										   "muzzlesmokepuff { { map _white } }\n";
		return files;
	}
	void TearDown() override {
		for (zxRenderModel *m : models) {
			delete m;
		}
		zxWorldTest::TearDown();
	}

	const zxMaterial *M(const char *name) { return declManager->FindMaterial(name); }

	// A square of half size h in the plane z, facing +z, with texture coordinates s from x and
	// t from y over 0..1.
	static testsupport::modelSource_t Square(const zxMaterial *material, float z, float h = 16) {
		return { material,
				 { zxVec3(-h, -h, z), zxVec3(-h, h, z), zxVec3(h, h, z), zxVec3(h, -h, z) },
				 { 0, 1, 2, 0, 2, 3 } };
	}

	zxRenderModelStatic *Model(const std::vector<testsupport::modelSource_t> &sources, const char *name = "tt_model") {
		zxRenderModelStatic *m = testsupport::MakeStaticModel(name, sources);
		models.push_back(m);
		return m;
	}

	qhandle_t Place(zxRenderModel *model, const zxVec3 &origin, const zxMat3 &axis = mat3_identity) {
		renderEntity_t re = {};
		re.hModel = model;
		re.origin = origin;
		re.axis = axis;
		return world->AddEntityDef(&re);
	}

	std::vector<zxRenderModel *> models;
};

// A model instantiated for each view: each instance is a new static model of the same
// surfaces, owned by the entity.
class zxDynamicModel : public zxRenderModelStatic {
public:
	zxDynamicModel(const char *name, const std::vector<testsupport::modelSource_t> &sources) : sources(sources) {
		InitEmpty(name);
		std::unique_ptr<zxRenderModelStatic> shape(testsupport::MakeStaticModel(name, sources));
		SetBounds(shape->Bounds());
	}
	dynamicModel_t IsDynamicModel() const override { return DM_CONTINUOUS; }
	zxRenderModel *InstantiateDynamicModel(const renderEntity_t *, const viewDef_t *, zxRenderModel *cached) override {
		return cached != nullptr ? cached : testsupport::MakeStaticModel(Name(), sources);
	}
	std::vector<testsupport::modelSource_t> sources;
};

TEST_F(WorldTrace, FastWorldTraceFindsOnlySolidSpace) {
	modelTrace_t mt;
	// The empty world's one node has areas on both sides.
	EXPECT_FALSE(world->FastWorldTrace(mt, zxVec3(-1000, 5, 5), zxVec3(1000, -5, -5)));
	EXPECT_EQ(mt.fraction, 1.0f);

	// Open space for 0 <= x <= 50, solid beyond both planes.
	SetTree(1, { areaNode_t{ zxPlane(1, 0, 0, 0), { 1, 0 }, 0 }, areaNode_t{ zxPlane(-1, 0, 0, 50), { -1, 0 }, 0 } });
	ASSERT_TRUE(world->FastWorldTrace(mt, zxVec3(10, 0, 0), zxVec3(100, 0, 0)));
	EXPECT_NEAR(mt.fraction, 40.0f / 90.0f, 1e-5f);
	EXPECT_TRUE(mt.point.Compare(zxVec3(50, 0, 0), 1e-3f));
	EXPECT_TRUE(mt.normal.Compare(zxVec3(-1, 0, 0)));
	ASSERT_TRUE(world->FastWorldTrace(mt, zxVec3(10, 0, 0), zxVec3(-10, 0, 0)));
	EXPECT_NEAR(mt.fraction, 0.5f, 1e-5f);
	EXPECT_TRUE(mt.normal.Compare(zxVec3(1, 0, 0)));
	// Starting in solid space hits at once; staying in the open misses.
	ASSERT_TRUE(world->FastWorldTrace(mt, zxVec3(-10, 0, 0), zxVec3(20, 0, 0)));
	EXPECT_EQ(mt.fraction, 0.0f);
	EXPECT_FALSE(world->FastWorldTrace(mt, zxVec3(10, 0, 0), zxVec3(40, 3, 3)));
}

TEST_F(WorldTrace, ModelTraceTracesCollisionSurfacesWhenThereAreAny) {
	zxRenderModel *visible = Model({ Square(M("wt/drawn"), 0), Square(M("tt/glass"), 4) });
	zxRenderModel *clipped = Model({ Square(M("wt/drawn"), 0), Square(M("tt/clip"), -5) });
	const qhandle_t a = Place(visible, zxVec3(100, 0, 0));
	const qhandle_t b = Place(clipped, zxVec3(-100, 0, 0));
	modelTrace_t mt;
	// Translucent surfaces are not traced; the opaque one is, in world space.
	ASSERT_TRUE(world->ModelTrace(mt, a, zxVec3(100, 0, 10), zxVec3(100, 0, -10), 0));
	EXPECT_NEAR(mt.fraction, 0.5f, 1e-5f);
	EXPECT_TRUE(mt.point.Compare(zxVec3(100, 0, 0), 1e-4f));
	EXPECT_EQ(mt.material, M("wt/drawn"));
	EXPECT_EQ(mt.entity, world->GetRenderEntity(a));
	EXPECT_EQ(mt.jointNumber, -1);
	// The collision surface hides every visible one.
	ASSERT_TRUE(world->ModelTrace(mt, b, zxVec3(-100, 0, 10), zxVec3(-100, 0, -10), 0));
	EXPECT_NEAR(mt.fraction, 0.75f, 1e-5f);
	EXPECT_EQ(mt.material, M("tt/clip"));

	// Bad handles give no hit.
	for (qhandle_t h : { -1, 2, 1000 }) {
		EXPECT_FALSE(world->ModelTrace(mt, h, zxVec3(100, 0, 10), zxVec3(100, 0, -10), 0)) << h;
		EXPECT_EQ(mt.fraction, 1.0f);
	}
	world->FreeEntityDef(b);
	EXPECT_FALSE(world->ModelTrace(mt, b, zxVec3(-100, 0, 10), zxVec3(-100, 0, -10), 0));
}

TEST_F(WorldTrace, ModelTraceSkipsSurfacesRemappedToNothing) {
	// A deformed material cannot take the entity's custom look: that surface is skipped.
	zxRenderModel *model = Model({ Square(M("wt/deformed"), 2), Square(M("wt/drawn"), 0) });
	renderEntity_t re = {};
	re.hModel = model;
	re.axis.Identity();
	re.customShader = M("wt/custom");
	const qhandle_t h = world->AddEntityDef(&re);
	modelTrace_t mt;
	ASSERT_TRUE(world->ModelTrace(mt, h, zxVec3(0, 0, 10), zxVec3(0, 0, -10), 0));
	EXPECT_NEAR(mt.fraction, 0.5f, 1e-5f);
	EXPECT_EQ(mt.material, M("wt/custom"));
}

TEST_F(WorldTrace, TraceKeepsTheNearestOfOverlappingEntities) {
	zxRenderModel *square = Model({ Square(M("wt/drawn"), 0) });
	zxMat3 turned; // facing -x after the turn: the square's +z becomes +x
	turned[0].Set(0, 0, -1);
	turned[1].Set(0, 1, 0);
	turned[2].Set(1, 0, 0);
	const qhandle_t first = Place(square, zxVec3(40, 0, 0), turned);
	const qhandle_t second = Place(square, zxVec3(30, 0, 0), turned);
	Place(square, zxVec3(20, 0, 0), turned.Transpose()); // faces away: not hit
	modelTrace_t mt;
	ASSERT_TRUE(world->Trace(mt, zxVec3(100, 1, 2), zxVec3(0, 1, 2), 0));
	EXPECT_NEAR(mt.fraction, 0.6f, 1e-5f);
	EXPECT_TRUE(mt.point.Compare(zxVec3(40, 1, 2), 1e-3f));
	EXPECT_TRUE(mt.normal.Compare(zxVec3(1, 0, 0), 5e-3f));
	EXPECT_EQ(mt.entity, world->GetRenderEntity(first));
	world->FreeEntityDef(first);
	ASSERT_TRUE(world->Trace(mt, zxVec3(100, 1, 2), zxVec3(0, 1, 2), 0));
	EXPECT_EQ(mt.entity, world->GetRenderEntity(second));
	// A miss leaves the end as the point.
	EXPECT_FALSE(world->Trace(mt, zxVec3(100, 100, 100), zxVec3(90, 100, 100), 0));
	EXPECT_TRUE(mt.point.Compare(zxVec3(90, 100, 100)));
}

TEST_F(WorldTrace, TraceSkipsDynamicModelsAndThePlayer) {
	zxRenderModel *smoke = Model({ Square(M("muzzlesmokepuff"), 10) });
	zxDynamicModel player("models/md5/characters/player/head/q8xp_head.md5mesh", { Square(M("wt/drawn"), 0) });
	zxDynamicModel other("models/other.md5mesh", { Square(M("wt/drawn"), 0) });
	const qhandle_t p = Place(&player, zxVec3(0, 0, 0));
	const qhandle_t o = Place(&other, zxVec3(0, 0, -20));
	const qhandle_t s = Place(smoke, zxVec3(0, 0, 0));
	const zxVec3 start(1, 1, 100), end(1, 1, -100);
	struct Case {
		bool skipDynamic, skipPlayer;
		float fraction; // 1: no hit
		qhandle_t entity;
	};
	const Case cases[] = {
		{ false, false, 0.45f, s }, // the smoke is nearest
		{ true, false, 0.45f, s },
		{ false, true, 0.6f, o }, // the player's model and material are skipped
		{ true, true, 1.0f, -1 },
	};
	for (const Case &c : cases) {
		modelTrace_t mt;
		EXPECT_EQ(world->Trace(mt, start, end, 0, c.skipDynamic, c.skipPlayer), c.fraction < 1.0f);
		EXPECT_NEAR(mt.fraction, c.fraction, 1e-5f) << c.skipDynamic << c.skipPlayer;
		if (c.entity >= 0) {
			EXPECT_EQ(mt.entity, world->GetRenderEntity(c.entity)) << c.skipDynamic << c.skipPlayer;
		}
	}
	world->FreeEntityDef(s);
	modelTrace_t mt;
	ASSERT_TRUE(world->Trace(mt, start, end, 0, false, false));
	EXPECT_EQ(mt.entity, world->GetRenderEntity(p));
	EXPECT_NEAR(mt.fraction, 0.5f, 1e-5f);
	world->FreeEntityDef(p);
	world->FreeEntityDef(o);
}

TEST_F(WorldTrace, TraceLooksAtNoMoreThan128Areas) {
	// 200 areas in slabs of 10 units along x, one node each.
	std::vector<areaNode_t> nodes;
	const int AREAS = 200;
	for (int i = 0; i < AREAS - 1; i++) {
		// Behind the plane x = 10 (i + 1): area i; in front: the next node, or the last area.
		const int front = i + 1 < AREAS - 1 ? i + 1 : -1 - (AREAS - 1);
		nodes.push_back(areaNode_t{ zxPlane(1, 0, 0, -10.0f * (i + 1)), { front, -1 - i }, 0 });
	}
	SetTree(AREAS, nodes);
	zxRenderModel *square = Model({ Square(M("wt/drawn"), 0, 4) });
	zxMat3 turned;
	turned[0].Set(0, 0, 1);
	turned[1].Set(0, 1, 0);
	turned[2].Set(-1, 0, 0);
	Place(square, zxVec3(1505, 0, 0), turned); // in area 150, facing -x
	Place(square, zxVec3(905, 0, 0), turned);  // in area 90
	modelTrace_t mt;
	// Areas are listed in tree order; the first 128 stop short of area 150.
	ASSERT_TRUE(world->Trace(mt, zxVec3(0, 0, 0), zxVec3(2000, 0, 0), 0));
	EXPECT_NEAR(mt.point.x, 905.0f, 1e-2f);
	EXPECT_TRUE(world->Trace(mt, zxVec3(1000, 0, 0), zxVec3(2000, 0, 0), 0));
	EXPECT_NEAR(mt.point.x, 1505.0f, 1e-2f);
	world->FreeEntityDef(1);
	EXPECT_FALSE(world->Trace(mt, zxVec3(0, 0, 0), zxVec3(2000, 0, 0), 0));
}

TEST_F(WorldTrace, GuiTraceGivesTheTexturePointOfTheFirstGuiSurface) {
	// Texture coordinates: s = (x + 16) / 32, t = (16 - y) / 32.
	testsupport::modelSource_t gui2 = Square(M("tt/gui2"), 5);
	testsupport::modelSource_t gui = Square(M("tt/gui"), 0);
	testsupport::modelSource_t plain = Square(M("wt/drawn"), 8);
	zxRenderModelStatic *model = Model({ plain, gui, gui2 });
	for (int s = 0; s < model->NumSurfaces(); s++) {
		srfTriangles_t *tri = model->Surface(s)->geometry;
		for (int v = 0; v < tri->numVerts; v++) {
			tri->verts[v].st.Set((tri->verts[v].xyz.x + 16) / 32, (16 - tri->verts[v].xyz.y) / 32);
		}
	}
	const qhandle_t h = Place(model, zxVec3(0, 0, 0));
	// The point with texture coordinates (0.25, 0.75); the nearer plain surface is no GUI.
	const zxVec3 at(-8, -8, 0);
	guiPoint_t pt = world->GuiTrace(h, at + zxVec3(0, 0, 20), at - zxVec3(0, 0, 20));
	EXPECT_NEAR(pt.x, 0.25f, 1e-5f);
	EXPECT_NEAR(pt.y, 0.75f, 1e-5f);
	EXPECT_EQ(pt.guiId, 1); // the first GUI surface in order, behind the other
	EXPECT_EQ(pt.frac, 0.0f);
	// Coming from below, only the back faces are crossed.
	pt = world->GuiTrace(h, at - zxVec3(0, 0, 20), at + zxVec3(0, 0, 20));
	EXPECT_EQ(pt.x, -1.0f);
	EXPECT_EQ(pt.y, -1.0f);
	// Stopping above the first, only the second is reached; the four-argument form ignores
	// its mask.
	pt = world->GuiTrace(h, at + zxVec3(0, 0, 7), at + zxVec3(0, 0, 3), 123);
	EXPECT_EQ(pt.guiId, 2);
	EXPECT_NEAR(pt.x, 0.25f, 1e-5f);

	TestCommon().Reset();
	pt = world->GuiTrace(99, at, at - zxVec3(0, 0, 1));
	EXPECT_EQ(pt.x, -1.0f);
	world->FreeEntityDef(h);
	pt = world->GuiTrace(h, at, at - zxVec3(0, 0, 1));
	EXPECT_EQ(pt.x, -1.0f);
	EXPECT_EQ(TestCommon().printed, "zxRenderWorld::GuiTrace: invalid handle 99\n"
									"zxRenderWorld::GuiTrace: handle 0 is NULL\n");
}

} // namespace
