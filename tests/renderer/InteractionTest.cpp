// Interactions: lit triangles, facing and cull bits, triangle clipping against the Python
// oracle, the lists and table, lazy creation in a view, the chains a surface goes to,
// culling and scissors, the memory report and freeing.

#include <sstream>

#include "framework/CmdSystem.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/InteractionTest.h"

namespace {

// Exercises how a light and an entity are joined, from the triangles of one surface up to the draw
// chains of a view. LightTrisTest calls the functions for facing, cull bits and lit triangles
// directly, with the test holding and freeing the srfCullInfo_t. InteractionsTest makes
// zxInteraction objects, by hand or through R_AddLightSurfaces, and fills them with
// CreateInteraction or AddVisibleInteractions. A view is set up before light surfaces are added,
// and those come before visible interactions. The tests share the world's lists, tr.viewCount and
// the counters in tr.pc, which are compared as differences.
class LightTrisTest : public zxInteractionTest {
protected:
	// The cube surface and a point light, the entity made and placed at the origin.
	void Place(const zxVec3 &lightOrigin, float radius, const zxMaterial *material = nullptr) {
		// Each call makes a new model, entity and light and leaves earlier ones in the world, so a
		// test that calls it in a loop frees its entity and light after each pass.
		model = CubeModel({ material != nullptr ? material : M("it/lit") });
		ent = EntityDef(AddEntity(model));
		light = LightDef(world->AddLightDef(&(rl = PointLight(lightOrigin, radius))));
		tri = model->Surface(0)->geometry;
	}
	int CountFacing(const srfCullInfo_t &ci) const {
		int n = 0;
		// With entries of 0 or 1 the sum is the count. The array has one more entry past the last
		// triangle, which is left out here.
		for (int i = 0; i < tri->numIndexes / 3; i++) {
			n += ci.facing[i];
		}
		return n;
	}
	renderLight_t rl;
	zxRenderModelStatic *model = nullptr;
	zxRenderEntityLocal *ent = nullptr;
	zxRenderLightLocal *light = nullptr;
	srfTriangles_t *tri = nullptr;
};

TEST_F(LightTrisTest, FacingMarksTheTrianglesWithTheLightInFront) {
	// The cube reaches 8 to each side. A light on the x axis at 100 lies in front of the plane x =
	// 8 and behind the other five, so one face of two triangles is lit out of twelve triangles.
	Place(zxVec3(100, 0, 0), 300);
	// Zeroed so that facing starts as null, which stands for not computed yet.
	srfCullInfo_t ci = {};
	R_CalcInteractionFacing(ent, tri, light, ci);
	ASSERT_NE(ci.facing, nullptr);
	// Only the +x face's two triangles, and the extra last entry.
	EXPECT_EQ(CountFacing(ci), 2);
	for (int i = 0; i < tri->numIndexes / 3; i++) {
		if (ci.facing[i] != 0) {
			EXPECT_FLOAT_EQ(tri->verts[tri->indexes[i * 3]].xyz.x, 8.0f) << i;
		}
	}
	EXPECT_EQ(ci.facing[tri->numIndexes / 3], 1);
	// Computed once: a second call keeps the array.
	byte *first = ci.facing;
	// The pointer is compared and not the contents, since a recomputed array would hold the same
	// values.
	R_CalcInteractionFacing(ent, tri, light, ci);
	EXPECT_EQ(ci.facing, first);
	R_FreeInteractionCullInfo(ci);
	EXPECT_EQ(ci.facing, nullptr);
}

TEST_F(LightTrisTest, CullBitsMarkVerticesOutsideEachPlane) {
	// Wholly inside: the marker, and the local planes face into the light.
	Place(zxVec3(100, 0, 0), 300);
	srfCullInfo_t ci = {};
	R_CalcInteractionCullBits(ent, tri, light, ci);
	// CULL_ALL_INSIDE is a marker in place of an array: it is compared, never indexed.
	// R_FreeInteractionCullInfo accepts it too and leaves null.
	EXPECT_EQ(ci.cullBits, CULL_ALL_INSIDE);
	// The planes are in the entity's space and point inwards, so the light's own origin has a
	// positive distance to each of the six.
	for (int i = 0; i < 6; i++) {
		EXPECT_GT(ci.localClipPlanes[i].Distance(zxVec3(100, 0, 0)), 0.0f) << i;
	}
	R_FreeInteractionCullInfo(ci);
	EXPECT_EQ(ci.cullBits, nullptr);

	// The light's -x side at x = 4 cuts the cube: the x = -8 vertices have that one bit.
	srfCullInfo_t part = {};
	light->frustum[0].Distance(zxVec3(0, 0, 0));
	// 100 - 96 = 4 puts the light's -x side between the cube's faces at -8 and 8, while its other
	// sides still enclose the cube.
	R_CalcInteractionCullBits(ent, tri, LightDef(world->AddLightDef(&(rl = PointLight(zxVec3(100, 0, 0), 96)))), part);
	ASSERT_NE(part.cullBits, CULL_ALL_INSIDE);
	ASSERT_NE(part.cullBits, nullptr);
	int outside = 0, bits = 0;
	for (int v = 0; v < tri->numVerts; v++) {
		if (tri->verts[v].xyz.x < 0) {
			EXPECT_NE(part.cullBits[v], 0) << v;
			// The bits of all outside vertices are gathered here; bits & (bits - 1) clears the
			// lowest set bit, so a result of 0 below means that no second plane was involved.
			bits |= part.cullBits[v];
			outside++;
		} else {
			EXPECT_EQ(part.cullBits[v], 0) << v;
		}
	}
	// Four vertices of the -x face and two on each of the four faces beside it, since the faces do
	// not share vertices.
	EXPECT_EQ(outside, 12);
	// One plane only.
	EXPECT_EQ(bits & (bits - 1), 0);
	R_FreeInteractionCullInfo(part);
}

TEST_F(LightTrisTest, LitTrianglesByFacingCullingAndBackFaces) {
	// A light at x = 100 reaches down to 100 minus its radius: -200 encloses the cube, 4 cuts it
	// and 12 misses it. All twelve triangles make 36 indexes. The cut drops the two triangles of
	// the -x face, whose vertices are all outside the same plane, and leaves 30.
	struct {
		float radius;
		bool allBackFaces;
		int numIndexes;
		bool sharesIndexes;
		// In the cut case the side faces still reach x = -8, so the bounds narrow to 8 only when
		// the facing face is left alone.
		float minX;
	} cases[] = {
		{ 300, false, 6, false, 8 },	// inside: the facing face alone, its own bounds
		{ 300, true, 36, true, -8 },	// inside with back faces: the surface's own indexes
		{ 96, true, 30, false, -8 },	// cut: the -x face drops, all its vertices outside
		{ 96, false, 6, false, 8 },		// cut and facing
		{ 88, true, 0, false, 0 },		// the whole cube beyond x = 12: nothing
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.radius << " " << c.allBackFaces);
		Set(r_lightAllBackFaces, c.allBackFaces ? "1" : "0");
		Place(zxVec3(100, 0, 0), c.radius);
		const int before = tr.pc.c_createLightTris;
		srfCullInfo_t ci = {};
		srfTriangles_t *lit = R_CreateLightTris(ent, tri, light, M("it/lit"), ci);
		// The counter goes up even when no triangle is left and null is returned.
		EXPECT_EQ(tr.pc.c_createLightTris, before + 1);
		if (c.numIndexes == 0) {
			EXPECT_EQ(lit, nullptr);
		} else {
			ASSERT_NE(lit, nullptr);
			EXPECT_EQ(lit->numIndexes, c.numIndexes);
			// The vertices are the surface's own array, and so are the indexes when nothing was
			// dropped; a separate index list appears only when triangles fall away.
			EXPECT_EQ(lit->verts, tri->verts);
			EXPECT_EQ(lit->ambientSurface, tri);
			EXPECT_EQ(lit->indexes == tri->indexes, c.sharesIndexes);
			EXPECT_FLOAT_EQ(lit->bounds[0].x, c.minX);
			R_FreeStaticTriSurf(lit);
		}
		// The cull info belongs to the caller and not to the lit triangles, so it is freed even
		// when there are none.
		R_FreeInteractionCullInfo(ci);
		world->FreeEntityDef(ent->index);
		world->FreeLightDef(light->index);
	}
}

TEST_F(LightTrisTest, NoSelfShadowMaterialsAndEntitiesLightBackFaces) {
	// Three ways to the same end: the material in pass 0, the entity's noSelfShadow in pass 1 and
	// its noShadow in pass 2. Each lights both sides of the surface, so facing is not needed and
	// stays null.
	for (int k = 0; k < 3; k++) {
		Place(zxVec3(100, 0, 0), 300, k == 0 ? M("it/noSelf") : M("it/lit"));
		ent->parms.noSelfShadow = k == 1;
		ent->parms.noShadow = k == 2;
		srfCullInfo_t ci = {};
		srfTriangles_t *lit = R_CreateLightTris(ent, tri, light, model->Surface(0)->shader, ci);
		ASSERT_NE(lit, nullptr);
		EXPECT_EQ(lit->numIndexes, 36) << k;
		EXPECT_EQ(ci.facing, nullptr) << k;
		R_FreeStaticTriSurf(lit);
		R_FreeInteractionCullInfo(ci);
		world->FreeEntityDef(ent->index);
		world->FreeLightDef(light->index);
	}
}

TEST_F(LightTrisTest, PreciseInteractionsDropTrianglesThatMissTheLight) {
	// One triangle across the light's -x, -y corner: each vertex outside another plane,
	// none of them shared, yet all of it beyond the corner.
	zxRenderModelStatic *m = new zxRenderModelStatic;
	models.push_back(m);
	m->InitEmpty("it_corner");
	srfTriangles_t *t = m->AllocSurfaceTriangles(3, 3);
	// The light covers x and y from 0 to 20. The first vertex is outside at -x, the second at -y
	// and the third at both, so no single plane rejects all three. The edge between the first two
	// runs along x + y = -18 and never reaches the corner at 0, 0.
	const zxVec3 p[3] = { zxVec3(-20, 2, 0), zxVec3(2, -20, 0), zxVec3(-30, -30, 0) };
	for (int i = 0; i < 3; i++) {
		t->verts[i].Clear();
		t->verts[i].xyz = p[i];
		t->indexes[i] = i;
	}
	// Set before R_BoundTriSurf, which works out the bounds from the vertices counted here.
	t->numVerts = t->numIndexes = 3;
	R_BoundTriSurf(t);
	// The material without self-shadowing takes facing out of the choice, so only the light's
	// planes can drop the triangle.
	m->AddSurface(modelSurface_t{ 0, M("it/noSelf"), t });
	m->FinishSurfaces();
	tri = m->Surface(0)->geometry;
	ent = EntityDef(AddEntity(m));
	light = LightDef(world->AddLightDef(&(rl = PointLight(zxVec3(10, 10, 0), 10))));
	// With 0 the cull bits alone decide and the triangle stays. With 1 it is clipped against the
	// light, nothing is left of it, and null comes back.
	for (const char *precise : { "0", "1" }) {
		Set(r_usePreciseTriangleInteractions, precise);
		srfCullInfo_t ci = {};
		srfTriangles_t *lit = R_CreateLightTris(ent, tri, light, M("it/noSelf"), ci);
		if (precise[0] == '0') {
			ASSERT_NE(lit, nullptr);
			R_FreeStaticTriSurf(lit);
		} else {
			EXPECT_EQ(lit, nullptr);
		}
		R_FreeInteractionCullInfo(ci);
	}
}

TEST_F(LightTrisTest, ClipTriangleToLightAgreesWithTheOracle) {
	// Starts as a failure, so a command that never sets it cannot pass.
	int status = -1;
	const std::string text = RunCommand("python3 " NORV_SOURCE_ROOT "tests/renderer/light_clip_oracle.py", &status);
	ASSERT_EQ(status, 0) << text;
	std::istringstream in(text);
	zxPlane planes[6];
	int numPlanes = 0, numCases = 0, survived = 0;
	std::string line;
	while (std::getline(in, line)) {
		std::istringstream words(line);
		std::string kind;
		words >> kind;
		// A plane line has four coefficients; a tri line has three points, a bit mask and 0 or 1
		// for whether anything survives. The planes have to come first, since each triangle is
		// tested against the array as it stands.
		if (kind == "plane") {
			float a, b, c, d;
			words >> a >> b >> c >> d;
			planes[numPlanes++] = zxPlane(a, b, c, d);
		} else if (kind == "tri") {
			zxVec3 v[3];
			int bits, expected;
			for (zxVec3 &p : v) {
				words >> p.x >> p.y >> p.z;
			}
			words >> bits >> expected;
			EXPECT_EQ(R_ClipTriangleToLight(v[0], v[1], v[2], bits, planes), expected != 0) << line;
			numCases++;
			survived += expected;
		}
	}
	// The totals are part of the test: an oracle that printed nothing would otherwise pass. Half
	// of the 120 triangles survive, so both answers are covered.
	EXPECT_EQ(numPlanes, 6);
	EXPECT_EQ(numCases, 120);
	EXPECT_EQ(survived, 60);
}

// Holds one entity and one light, which Place puts at (0, 0, 30). That is 22 above the top of a
// cube of half size 8 at the origin, so the light's origin lies outside the entity's box, which an
// interaction needs to build its frustum.
class InteractionsTest : public zxInteractionTest {
protected:
	// The light at (0, 0, 0) radius 100 and the entity of model at origin.
	void Place(zxRenderModel *m, const zxVec3 &origin = vec3_origin, float radius = 100.0f) {
		ent = EntityDef(AddEntity(m, origin));
		light = LightDef(world->AddLightDef(&(rl = PointLight(zxVec3(0, 0, 30), radius))));
	}
	renderLight_t rl;
	zxRenderEntityLocal *ent = nullptr;
	zxRenderLightLocal *light = nullptr;
};

TEST_F(InteractionsTest, AllocAndLinkLinksAtTheFrontAndGuardsTheTable) {
	zxRenderModelStatic *m = CubeModel({ M("it/lit") });
	Place(m);
	zxRenderEntityLocal *second = EntityDef(AddEntity(m, zxVec3(20, 0, 0)));
	EXPECT_EQ(ErrorOf([&] { zxInteraction::AllocAndLink(nullptr, light); }), "zxInteraction::AllocAndLink: NULL parm");
	EXPECT_EQ(ErrorOf([&] { zxInteraction::AllocAndLink(ent, nullptr); }), "zxInteraction::AllocAndLink: NULL parm");

	zxInteraction *a = zxInteraction::AllocAndLink(ent, light);
	zxInteraction *b = zxInteraction::AllocAndLink(second, light);
	EXPECT_TRUE(a->IsDeferred());
	EXPECT_EQ(a->frustumState, FRUSTUM_UNINITIALIZED);
	// b was linked after a and so stands in front of it in the light's chain, while each entity's
	// chain holds just one.
	EXPECT_EQ(light->firstInteraction, b);
	EXPECT_EQ(light->lastInteraction, a);
	EXPECT_EQ(ent->firstInteraction, a);
	EXPECT_EQ(ent->lastInteraction, a);

	// Empty ones go to the ends of both chains.
	b->MakeEmpty();
	EXPECT_EQ(light->firstInteraction, a);
	EXPECT_EQ(light->lastInteraction, b);
	EXPECT_TRUE(b->IsEmpty());

	// With a table, a pair is made once, and must be found where it belongs when freed.
	world->GenerateAllInteractions();
	ASSERT_NE(world->interactionTable, nullptr);
	// Rows of the table are lights and columns are entities. GenerateAllInteractions enters the
	// interactions that already exist, so a is found in its slot.
	zxInteraction **slot = &world->interactionTable[light->index * world->interactionTableWidth + ent->index];
	EXPECT_EQ(*slot, a);
	EXPECT_EQ(ErrorOf([&] { zxInteraction::AllocAndLink(ent, light); }),
			  "zxInteraction::AllocAndLink: non NULL table entry");
	// The error came before any linking, so the chain is as it was.
	EXPECT_EQ(light->firstInteraction, a);
	*slot = nullptr;
	// UnlinkAndFree expects to find its pair in the table. The slot is emptied by hand to provoke
	// the error, then filled again so that the real free can go through.
	EXPECT_EQ(ErrorOf([&] { a->UnlinkAndFree(); }), "zxInteraction::UnlinkAndFree: interactionTable wasn't set");
	*slot = a;
	a->UnlinkAndFree();
	EXPECT_EQ(*slot, nullptr);
	EXPECT_EQ(light->firstInteraction, b);
	EXPECT_EQ(ent->firstInteraction, nullptr);
}

TEST_F(InteractionsTest, TheFirstViewCreatesOrEmptiesDeferredInteractions) {
	zxRenderModelStatic *m = CubeModel({ M("it/lit") });
	Place(m);
	// A model far outside the light.
	zxRenderModelStatic *far = CubeModel({ M("it/lit") }, zxVec3(500, 0, 0));
	renderEntity_t re = {};
	re.hModel = far;
	re.axis.Identity();
	zxRenderEntityLocal *farEnt = EntityDef(world->AddEntityDef(&re));
	// Made as the light met it elsewhere; not culled, so that it is created in the view.
	zxInteraction *outside = zxInteraction::AllocAndLink(farEnt, light);
	Set(r_useInteractionCulling, "0");
	// The order matters: first the view, then the lights, which leave their interactions deferred,
	// then the visible interactions, which create them.
	viewDef_t *view = View();
	R_AddLightSurfaces();
	zxInteraction *near = Find(ent, light);
	ASSERT_NE(near, nullptr);
	ASSERT_NE(outside, nullptr);
	EXPECT_TRUE(near->IsDeferred());
	EXPECT_TRUE(outside->IsDeferred());
	const int created = tr.pc.c_createInteractions;
	AddVisibleInteractions(view);
	// Both are counted: the far one is created too, but no surface of it is in reach, so it ends
	// up empty.
	EXPECT_EQ(tr.pc.c_createInteractions, created + 2);
	EXPECT_EQ(near->numSurfaces, 1);
	EXPECT_TRUE(outside->IsEmpty());
	// Being emptied moved it to the end of both chains, so a walk meets the interactions with
	// surfaces first.
	EXPECT_EQ(light->lastInteraction, outside);
	EXPECT_EQ(farEnt->lastInteraction, outside);
	ASSERT_NE(near->surfaces[0].lightTris, nullptr);
	// LIGHT_TRIS_NOT_BUILT is a marker that is neither null nor a triangle list, so it has to be
	// ruled out separately.
	EXPECT_NE(near->surfaces[0].lightTris, LIGHT_TRIS_NOT_BUILT);
	EXPECT_EQ(ChainLength(light->viewLight->globalInteractions), 1);
	EXPECT_GT(near->MemoryUsed(), 0);
}

TEST_F(InteractionsTest, SpectrumAndShadowKindsDecideWhatASurfaceGets) {
	// TURBO stands for a shadow volume with SHADOW_CAP_INFINITE in its cap bits, EXACT for one
	// without it.
	enum shadow_t { NONE, TURBO, EXACT };
	struct {
		const char *material;
		float halfSize;
		bool lit;
		shadow_t shadow;
	} cases[] = {
		{ "it/lit", 8, true, TURBO },
		{ "it/lit", 1600, true, EXACT }, // wider than 3000: clipped exactly
		{ "it/spectrum", 8, false, NONE },
		{ "it/noShadows", 8, true, NONE },
		{ "it/ambient", 8, false, TURBO },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.material);
		zxRenderModelStatic *m = CubeModel({ M(c.material) }, vec3_origin, c.halfSize);
		ent = EntityDef(AddEntity(m));
		// Light and radius scale with the cube. For half size 8 the light stands at z = 24 with
		// radius 32 and so reaches down to z = -8, the cube's bottom face.
		light = AddLight(PointLight(zxVec3(0, 0, c.halfSize * 3), c.halfSize * 4));
		// Marks the surface as seen in the current view, so CreateInteraction builds the lit
		// triangles at once instead of leaving LIGHT_TRIS_NOT_BUILT.
		ent->parms.hModel->Surface(0)->geometry->ambientViewCount = tr.viewCount;
		zxInteraction *inter = zxInteraction::AllocAndLink(ent, light);
		inter->CreateInteraction(m);
		// A surface that gets neither light nor shadow leaves the interaction with nothing to
		// hold, and it turns empty.
		const bool anything = c.lit || c.shadow != NONE;
		EXPECT_EQ(inter->IsEmpty(), !anything);
		if (!inter->IsEmpty()) {
			const surfaceInteraction_t &sint = inter->surfaces[0];
			EXPECT_EQ(sint.lightTris != nullptr, c.lit);
			EXPECT_EQ(sint.ambientTris, m->Surface(0)->geometry);
			ASSERT_EQ(sint.shadowTris != nullptr, c.shadow != NONE);
			if (sint.shadowTris != nullptr) {
				EXPECT_EQ((sint.shadowTris->shadowCapPlaneBits & SHADOW_CAP_INFINITE) != 0, c.shadow == TURBO);
			}
		}
		world->FreeEntityDef(ent->index);
		world->FreeLightDef(light->index);
	}
}

TEST_F(InteractionsTest, AnUnseenSurfaceWaitsForItsLitTriangles) {
	zxRenderModelStatic *m = CubeModel({ M("it/lit") });
	Place(m);
	zxInteraction *inter = zxInteraction::AllocAndLink(ent, light);
	// One view too old, so the surface counts as unseen and its lit triangles are put off.
	m->Surface(0)->geometry->ambientViewCount = tr.viewCount - 1;
	const int built = tr.pc.c_createLightTris;
	inter->CreateInteraction(m);
	EXPECT_EQ(inter->surfaces[0].lightTris, LIGHT_TRIS_NOT_BUILT);
	EXPECT_EQ(tr.pc.c_createLightTris, built);
	// Only the shadow is built; the cull info the shadow used waits for the lit triangles.
	ASSERT_NE(inter->surfaces[0].shadowTris, nullptr);
	// The marker in lightTris adds nothing to the sum, which is the shadow's memory alone.
	EXPECT_EQ(inter->MemoryUsed(), R_TriSurfMemory(inter->surfaces[0].shadowTris));
	EXPECT_NE(inter->surfaces[0].cullInfo.facing, nullptr);

	// Seen in a view: built then, and the cull info is let go.
	viewDef_t *view = View();
	R_AddLightSurfaces();
	AddVisibleInteractions(view);
	EXPECT_EQ(tr.pc.c_createLightTris, built + 1);
	ASSERT_NE(inter->surfaces[0].lightTris, LIGHT_TRIS_NOT_BUILT);
	ASSERT_NE(inter->surfaces[0].lightTris, nullptr);
	EXPECT_EQ(inter->surfaces[0].cullInfo.facing, nullptr);
	EXPECT_EQ(inter->surfaces[0].cullInfo.cullBits, nullptr);
	// The lit triangles draw from the surface's own vertices, so they carry its vertex cache and
	// not one of their own.
	EXPECT_EQ(inter->surfaces[0].lightTris->ambientCache, m->Surface(0)->geometry->ambientCache);

	// A dropped model snapshot defers it, and the next view makes it again.
	R_ClearEntityDefDynamicModel(ent);
	// Deferring gives up what was built, so the next view builds the lit triangles a second time,
	// which makes built + 2 in all.
	EXPECT_TRUE(inter->IsDeferred());
	view = View();
	R_AddLightSurfaces();
	AddVisibleInteractions(view);
	EXPECT_EQ(inter->numSurfaces, 1);
	EXPECT_EQ(tr.pc.c_createLightTris, built + 2);
}

TEST_F(InteractionsTest, SurfacesGoToTheChainOfTheirMaterial) {
	// A translucent material has its own chain. A surface without self-shadowing is local while
	// the light casts shadows; under a light with noShadows it joins the global chain, where
	// ordinary surfaces go.
	struct {
		const char *material;
		bool lightNoShadows;
		int translucent, local, global;
	} cases[] = {
		{ "it/translucent", false, 1, 0, 0 },
		{ "it/noSelf", false, 0, 1, 0 },
		{ "it/noSelf", true, 0, 0, 1 },
		{ "it/lit", false, 0, 0, 1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.material);
		zxRenderModelStatic *m = CubeModel({ M(c.material) });
		ent = EntityDef(AddEntity(m));
		rl = PointLight(zxVec3(0, 0, 30), 100);
		rl.noShadows = c.lightNoShadows;
		light = LightDef(world->AddLightDef(&rl));
		viewDef_t *view = View();
		R_AddLightSurfaces();
		AddVisibleInteractions(view);
		const viewLight_t *vLight = light->viewLight;
		EXPECT_EQ(ChainLength(vLight->translucentInteractions), c.translucent);
		EXPECT_EQ(ChainLength(vLight->localInteractions), c.local);
		EXPECT_EQ(ChainLength(vLight->globalInteractions), c.global);
		// Just one of the three chains is filled in each row, so the first that is not null holds
		// the surface.
		const drawSurf_t *s = vLight->translucentInteractions != nullptr ? vLight->translucentInteractions
									 : vLight->localInteractions != nullptr ? vLight->localInteractions
																			: vLight->globalInteractions;
		ASSERT_NE(s, nullptr);
		EXPECT_EQ(s->material, M(c.material));
		EXPECT_EQ(s->space, ent->viewEntity);
		EXPECT_EQ(s->dsFlags, 0);
		EXPECT_FALSE(s->scissorRect.IsEmpty());
		world->FreeEntityDef(ent->index);
		world->FreeLightDef(light->index);
	}
}

TEST_F(InteractionsTest, ShadowSurfacesReachTheShadowChainsUnlessSuppressed) {
	zxRenderModelStatic *m = CubeModel({ M("it/lit") });
	Place(m);
	zxInteraction *inter = zxInteraction::AllocAndLink(ent, light);
	// Created ahead of the views so that the shadow's address is known; the views must then link
	// this very volume.
	m->Surface(0)->geometry->ambientViewCount = tr.viewCount;
	inter->CreateInteraction(m);
	ASSERT_EQ(inter->numSurfaces, 1);
	const srfTriangles_t *shadow = inter->surfaces[0].shadowTris;
	ASSERT_NE(shadow, nullptr);

	struct {
		int suppressInView;
		zxVec3 viewOrigin;
		int shadows;
		bool inside;
	} cases[] = {
		{ 0, zxVec3(-100, 0, 0), 1, false },
		{ 0, zxVec3(-12, 0, 0), 1, true }, // within two near distances of the cube
		{ 3, zxVec3(-100, 0, 0), 0, false },
	};
	for (const auto &c : cases) {
		// The views below carry the ID 3, so a value of 3 suppresses the shadow there, while 0
		// leaves it in.
		ent->parms.suppressShadowInViewID = c.suppressInView;
		viewDef_t *view = View(c.viewOrigin, 3);
		R_AddLightSurfaces();
		AddVisibleInteractions(view);
		const viewLight_t *vLight = light->viewLight;
		ASSERT_EQ(ChainLength(vLight->globalShadows), c.shadows);
		if (c.shadows > 0) {
			EXPECT_EQ(vLight->globalShadows->geo, shadow);
			// A shadow volume is linked without a material, so code that walks this chain has to
			// expect null.
			EXPECT_EQ(vLight->globalShadows->material, nullptr);
			EXPECT_EQ(vLight->globalShadows->dsFlags == DSF_VIEW_INSIDE_SHADOW, c.inside);
			// A vertex-program volume draws from its surface's doubled vertices.
			EXPECT_NE(vLight->globalShadows->geo->shadowCache, nullptr);
		}
	}
}

TEST_F(InteractionsTest, TheViewMayBeInsideAShadow) {
	srfTriangles_t occluder = {};
	occluder.bounds = zxBounds(zxVec3(-10, -10, -10), zxVec3(10, 10, 10));
	viewDef_t *view = View();
	// Twice 3 makes a margin of 6 around the box, which reaches to 10, so a view at x = 15 is
	// within the 16.
	Set(r_znear, "3");
	// Away from the box the line from view to light decides. From (-50, 0, 0) it crosses the box,
	// and at y = 30 it passes beside it. From (0, 0, 50) it is still at height 45 where x is 10,
	// well above the top of the box.
	struct {
		zxVec3 view, light;
		bool cram;
		bool inside;
	} cases[] = {
		{ zxVec3(15, 0, 0), zxVec3(100, 0, 0), false, true },	// within 2 x znear of the box
		{ zxVec3(15, 0, 0), zxVec3(100, 0, 0), true, false },	// the crammed near plane is closer
		{ zxVec3(-50, 0, 0), zxVec3(100, 0, 0), false, true },	// behind the box from the light
		{ zxVec3(-50, 30, 0), zxVec3(100, 30, 0), false, false }, // the ray passes beside it
		{ zxVec3(0, 0, 50), zxVec3(100, 0, 0), false, false },
		{ zxVec3(100, 0, 0), zxVec3(0, 0, 0), false, true },	// the light inside the box
	};
	for (const auto &c : cases) {
		// The near plane is a matter of the current view and not a parameter, so the flag is set
		// on the view before each call.
		view->renderView.cramZNear = c.cram;
		EXPECT_EQ(R_PotentiallyInsideInfiniteShadow(&occluder, c.view, c.light), c.inside)
			<< c.view.x << " " << c.view.y << " " << c.view.z;
	}
}

TEST_F(InteractionsTest, CullingByTheViewFrustum) {
	zxRenderModelStatic *m = CubeModel({ M("it/lit") });
	Place(m, zxVec3(0, 0, 0), 100);
	viewDef_t *view = View();
	zxInteraction *inter = zxInteraction::AllocAndLink(ent, light);
	EXPECT_FALSE(inter->CullInteractionByViewFrustum(view->viewFrustum));
	// The first call built the frustum from the light's origin around the entity and noted that in
	// frustumState.
	EXPECT_EQ(inter->frustumState, FRUSTUM_VALID);
	// Looking away: the light-origin frustum is behind the view.
	viewDef_t *away = View(zxVec3(200, 0, 0));
	EXPECT_TRUE(inter->CullInteractionByViewFrustum(away->viewFrustum));
	Set(r_useInteractionCulling, "0");
	// The view that was culled a moment ago is let through once the variable is off, so the answer
	// is not remembered from call to call.
	EXPECT_FALSE(inter->CullInteractionByViewFrustum(away->viewFrustum));
	Set(r_useInteractionCulling, "1");

	// The light origin inside the entity's box: no frustum, never culled.
	zxInteraction *degenerate = zxInteraction::AllocAndLink(
		EntityDef(AddEntity(m, zxVec3(0, 0, 30))), light);
	EXPECT_FALSE(degenerate->CullInteractionByViewFrustum(away->viewFrustum));
	EXPECT_EQ(degenerate->frustumState, FRUSTUM_INVALID);
	// Asked again with FRUSTUM_INVALID already stored, it must still not be culled.
	EXPECT_FALSE(degenerate->CullInteractionByViewFrustum(away->viewFrustum));
}

TEST_F(InteractionsTest, ScissorModes) {
	zxRenderModelStatic *m = CubeModel({ M("it/lit") });
	Place(m, zxVec3(0, 0, 0), 100);
	View();
	R_AddLightSurfaces();
	zxInteraction *inter = Find(ent, light);
	ASSERT_NE(inter, nullptr);
	const zxScreenRect lightRect = light->viewLight->scissorRect;
	ASSERT_FALSE(lightRect.IsEmpty());
	const zxFrustum &vf = tr.viewDef->viewFrustum;

	// Before the frustum exists, and in mode 0, the light's own.
	for (const char *mode : { "0", "1", "2" }) {
		// Modes 1 and 2 need the interaction's frustum, and no cull test has built it yet, so they
		// fall back to the light's rectangle as well.
		Set(r_useInteractionScissors, mode);
		EXPECT_TRUE(inter->CalcInteractionScissorRectangle(vf).Equals(lightRect)) << mode;
	}
	// Below 0 the shadow's precise rectangle, within the light's.
	Set(r_useInteractionScissors, "-1");
	const zxScreenRect precise = inter->CalcInteractionScissorRectangle(vf);
	ASSERT_FALSE(precise.IsEmpty());
	EXPECT_GE(precise.x1, lightRect.x1);
	EXPECT_LE(precise.x2, lightRect.x2);
	EXPECT_GE(precise.y1, lightRect.y1);
	EXPECT_LE(precise.y2, lightRect.y2);
	// More than a check: this call builds the frustum that modes 1 and 2 use from here on, so it
	// has to stay after the loop above.
	ASSERT_FALSE(inter->CullInteractionByViewFrustum(vf));
	Set(r_useInteractionScissors, "1");
	const zxScreenRect one = inter->CalcInteractionScissorRectangle(vf);
	EXPECT_FALSE(one.IsEmpty());
	EXPECT_GE(one.x1, lightRect.x1);
	EXPECT_LE(one.x2, lightRect.x2);

	// Mode 2 gathers the entity's areas once and crops by their screen rectangles.
	Set(r_useInteractionScissors, "2");
	// Given the light's own rectangle, the area crops nothing further away, so mode 2 must equal
	// mode 1.
	world->areaScreenRect[0] = lightRect;
	const zxScreenRect two = inter->CalcInteractionScissorRectangle(vf);
	EXPECT_EQ(inter->frustumState, FRUSTUM_VALIDAREAS);
	ASSERT_NE(inter->frustumAreas, nullptr);
	EXPECT_EQ(inter->frustumAreas->areaNum, 0);
	EXPECT_EQ(inter->frustumAreas->next, nullptr);
	EXPECT_TRUE(two.Equals(one));
	// An area rectangle off the light: nothing.
	world->areaScreenRect[0].Clear();
	// The area's rectangle is read anew on each call, while the list of areas is kept: it still
	// has a single entry afterwards.
	EXPECT_TRUE(inter->CalcInteractionScissorRectangle(vf).IsEmpty());
	EXPECT_EQ(inter->frustumAreas->next, nullptr);
}

TEST_F(InteractionsTest, MemoryReportAndFreeingEverything) {
	const int surfacesBefore = R_CountFrameData(); // touch frame memory so it exists
	(void)surfacesBefore;
	zxRenderModelStatic *m = CubeModel({ M("it/lit") });
	Place(m);
	zxRenderEntityLocal *second = EntityDef(AddEntity(m, zxVec3(20, 0, 0)));
	zxRenderEntityLocal *outside = EntityDef(AddEntity(m, zxVec3(900, 0, 0)));
	// Three interactions in three states: this one empty, the next deferred and the last created
	// with its surfaces.
	zxInteraction::AllocAndLink(outside, light)->MakeEmpty();
	zxInteraction::AllocAndLink(second, light);
	zxInteraction *made = zxInteraction::AllocAndLink(ent, light);
	m->Surface(0)->geometry->ambientViewCount = tr.viewCount;
	made->CreateInteraction(m);
	const srfTriangles_t *lit = made->surfaces[0].lightTris;
	ASSERT_NE(lit, nullptr);

	// The command reports on tr.primaryWorld, so the test's world is put there for the call and
	// taken away again below.
	tr.primaryWorld = world;
	// Drops what came before, since the whole printed text is compared.
	TestCommon().Reset();
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "showInteractionMemory");
	std::ostringstream expected;
	// Only the created interaction has triangles, so one light and one shadow list are counted,
	// and its memory is cut to whole kilobytes.
	expected << "3 entities with 3 total interactions totalling " << made->MemoryUsed() / 1024 << "k\n"
			 << "1 deferred interactions, 1 empty interactions\n";
	char line[128];
	snprintf(line, sizeof(line), "%5i indexes %5i verts in %5i light tris\n", lit->numIndexes, lit->numVerts, 1);
	expected << line;
	const srfTriangles_t *shadow = made->surfaces[0].shadowTris;
	ASSERT_NE(shadow, nullptr);
	snprintf(line, sizeof(line), "%5i indexes %5i verts in %5i shadow tris\n", shadow->numIndexes, shadow->numVerts, 1);
	expected << line;
	EXPECT_EQ(Printed(), expected.str());
	tr.primaryWorld = nullptr;

	// Freeing the light frees every interaction and what they built.
	world->FreeLightDef(light->index);
	// A count of 0 means that the empty and the deferred interactions went too, not only the
	// created one.
	EXPECT_EQ(world->interactionAllocator.GetAllocCount(), 0);
	EXPECT_EQ(ent->firstInteraction, nullptr);
	EXPECT_EQ(outside->lastInteraction, nullptr);
	// And freeing an entity frees its own.
	light = LightDef(world->AddLightDef(&rl));
	zxInteraction::AllocAndLink(ent, light);
	world->FreeEntityDef(ent->index);
	EXPECT_EQ(world->interactionAllocator.GetAllocCount(), 0);
	// Freeing from the entity's side must take the interaction out of the light's chain as well.
	EXPECT_EQ(light->firstInteraction, nullptr);
}

} // namespace
