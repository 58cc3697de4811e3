// View lights: which lights a view keeps, their scissors, the interactions they make with
// the entities of their areas, the map's prelight shadows, the soft-shadow jitter, and the
// pruning and order after the entities.

#include "framework/CmdSystem.h"
#include "tests/renderer/InteractionTest.h"

namespace {

// Sets up lights, entities and views by hand and checks what R_AddLightSurfaces and
// R_RemoveUnecessaryViewLights leave in the view. View puts candidate lights on
// tr.viewDef->viewLights and gives them their viewLight; R_AddLightSurfaces then drops lights,
// makes interactions and adds prelight shadows, so it has to be called after View. InView and
// NumInteractions walk the view's list and a light's own list to see the result. Case tables share
// one world, so a pass that adds a light frees it again before the next.
class ViewLightsTest : public zxInteractionTest {
protected:
	bool InView(const zxRenderLightLocal *ldef) const {
		for (const viewLight_t *v = tr.viewDef->viewLights; v != nullptr; v = v->next) {
			if (v->lightDef == ldef) {
				return true;
			}
		}
		return false;
	}
	static int NumInteractions(const zxRenderLightLocal *ldef) {
		int n = 0;
		for (const zxInteraction *i = ldef->firstInteraction; i != nullptr; i = i->lightNext) {
			n++;
		}
		return n;
	}
};

TEST_F(ViewLightsTest, TheViewIsInsideALightWithinItsSlop) {
	// A light of radius 100 about the origin, and two shadow frustums whose far planes
	// have the view 20 and 50 units in front of them.
	zxRenderLightLocal *light = AddLight(PointLight(vec3_origin, 100));
	light->numShadowFrustums = 2;
	struct {
		float viewX;
		bool inside;
		int shadowPlaneBits;
	} cases[] = {
		{ -50, true, 63 },	// inside
		{ -130, true, 63 }, // 30 outside: within the slop
		{ -134, false, 1 }, // 34 outside: only the frustum within 32 units
	};
	for (const auto &c : cases) {
		// The planes are set anew for each position so that the distances stay 20 and 50: at x =
		// -130 the first plane's constant is 150, and -130 + 150 = 20. Inside the light the result
		// is 63, six bits set; outside, a frustum that is near enough sets its own bit, so the
		// first alone gives 1.
		light->shadowFrustums[0].planes[5] = zxPlane(1, 0, 0, 20 - c.viewX);
		light->shadowFrustums[1].planes[5] = zxPlane(1, 0, 0, 50 - c.viewX);
		View(zxVec3(c.viewX, 0, 0));
		ASSERT_TRUE(InView(light)) << c.viewX;
		EXPECT_EQ(light->viewLight->viewInsideLight, c.inside) << c.viewX;
		EXPECT_EQ(light->viewLight->viewSeesShadowPlaneBits, c.shadowPlaneBits) << c.viewX;
	}
}

TEST_F(ViewLightsTest, SuppressedAndOtherViewsLightsAreDropped) {
	// An allowed ID of 5 shuts out view 4, a suppressed ID of 3 shuts out view 3, and 0 in either
	// field sets no limit. With r_skipSuppress at 1 the limits are ignored, as in the last row.
	struct {
		int allowInView, suppressInView, viewID;
		const char *skipSuppress;
		bool kept;
	} cases[] = {
		{ 5, 0, 4, "0", false }, { 5, 0, 5, "0", true }, { 0, 3, 3, "0", false },
		{ 0, 3, 4, "0", true },	 { 5, 0, 4, "1", true },
	};
	zxRenderEntityLocal *ent = EntityDef(AddEntity(CubeModel({ M("it/lit") })));
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.allowInView << " " << c.suppressInView << " " << c.viewID);
		Set(r_skipSuppress, c.skipSuppress);
		renderLight_t rl = PointLight(zxVec3(0, 0, 30), 100);
		rl.allowLightInViewID = c.allowInView;
		rl.suppressLightInViewID = c.suppressInView;
		zxRenderLightLocal *light = LightDef(world->AddLightDef(&rl));
		View(zxVec3(-100, 0, 0), c.viewID);
		ASSERT_TRUE(InView(light));
		R_AddLightSurfaces();
		EXPECT_EQ(InView(light), c.kept);
		EXPECT_EQ(light->viewCount == tr.viewCount, c.kept);
		// A dropped light gets a viewCount of -1, so it cannot pass for a light of this view,
		// though its viewLight pointer stays set.
		if (!c.kept) {
			EXPECT_EQ(light->viewCount, -1);
		}
		// A dropped light makes no interactions in this view.
		EXPECT_EQ(Find(ent, light) != nullptr, c.kept);
		ASSERT_NE(light->viewLight, nullptr);
		world->FreeLightDef(light->index);
	}
}

TEST_F(ViewLightsTest, StageColoursBelowTheSnapDropTheLight) {
	// The two levels lie on either side of 0.001: a colour of 0.0005 in the three channels counts
	// as black and drops the light, while 0.002 keeps it and leaves evaluated registers behind.
	for (float level : { 0.0005f, 0.002f }) {
		renderLight_t rl = PointLight(zxVec3(0, 0, 30), 100);
		rl.shader = M("it/colored");
		for (int i = 0; i < 3; i++) {
			rl.shaderParms[i] = level;
		}
		zxRenderLightLocal *light = LightDef(world->AddLightDef(&rl));
		View();
		R_AddLightSurfaces();
		EXPECT_EQ(InView(light), level > 0.001f) << level;
		if (level > 0.001f) {
			EXPECT_NE(light->viewLight->shaderRegisters, nullptr);
		}
		world->FreeLightDef(light->index);
	}
	// A light without a material cannot be drawn at all.
	zxRenderLightLocal *light = AddLight(PointLight(zxVec3(0, 0, 30), 100));
	View();
	// Cleared after View has listed the light, so that the missing material is met by
	// R_AddLightSurfaces and not earlier.
	light->lightShader = nullptr;
	EXPECT_EQ(ErrorOf([] { R_AddLightSurfaces(); }), "R_AddLightSurfaces: NULL lightShader");
}

TEST_F(ViewLightsTest, InteractionsForEntitiesOutsideTheViewOnlyWhenTheyMayShadow) {
	// The entity behind the view, inside the light; the table made before it existed.
	struct {
		const char *useTable;
		int suppressInView;
		const char *lightMaterial;
		bool made;
	} cases[] = {
		{ "1", 0, "wt/light", true },	{ "0", 0, "wt/light", true },	 { "1", 7, "wt/light", false },
		{ "0", 7, "wt/light", false },	{ "1", 0, "it/fogLight", false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.useTable << " " << c.suppressInView << " " << c.lightMaterial);
		Set(r_useInteractionTable, c.useTable);
		renderLight_t rl = PointLight(zxVec3(0, 0, 0), 300);
		rl.shader = M(c.lightMaterial);
		zxRenderLightLocal *light = LightDef(world->AddLightDef(&rl));
		// Runs before the entity is added, so its interaction can only come from the view code
		// below.
		world->GenerateAllInteractions();
		if (c.useTable[0] == '1') {
			ASSERT_NE(world->interactionTable, nullptr);
		}
		zxRenderEntityLocal *ent = EntityDef(AddEntity(CubeModel({ M("it/lit") }), zxVec3(-200, 0, 0)));
		// The views below use ID 7, so a 7 here means the entity casts no shadow into them. Being
		// out of sight as well, it has no reason for an interaction.
		ent->parms.suppressShadowInViewID = c.suppressInView;
		// The second pass must find the interaction of the first; making another would raise the
		// count to 2.
		for (int pass = 0; pass < 2; pass++) {
			View(zxVec3(-100, 0, 0), 7);
			R_AddLightSurfaces();
		}
		EXPECT_EQ(NumInteractions(light), c.made ? 1 : 0);
		if (c.made) {
			// Only casting shadows into the view: its view entity has no scissor.
			EXPECT_EQ(ent->viewCount, tr.viewCount);
			EXPECT_TRUE(ent->viewEntity->scissorRect.IsEmpty());
			if (world->interactionTable != nullptr) {
				EXPECT_EQ(world->interactionTable[light->index * world->interactionTableWidth + ent->index],
						  light->firstInteraction);
			}
		}
		world->FreeEntityDef(ent->index);
		world->FreeLightDef(light->index);
	}
	// Once all interactions are generated, entities that refuse dynamic ones get none.
	renderLight_t rl = PointLight(zxVec3(0, 0, 0), 300);
	zxRenderLightLocal *light = LightDef(world->AddLightDef(&rl));
	world->GenerateAllInteractions();
	zxRenderEntityLocal *ent = EntityDef(AddEntity(CubeModel({ M("it/lit") })));
	ent->parms.noDynamicInteractions = true;
	View();
	R_AddLightSurfaces();
	EXPECT_EQ(NumInteractions(light), 0);
}

TEST_F(ViewLightsTest, GenerateAllInteractionsFillsTheTableAndRegenerationRebuilds) {
	zxRenderModelStatic *m = CubeModel({ M("it/lit") });
	zxRenderEntityLocal *a = EntityDef(AddEntity(m));
	zxRenderEntityLocal *far = EntityDef(AddEntity(m, zxVec3(2000, 0, 0)));
	zxRenderLightLocal *light = AddLight(PointLight(zxVec3(0, 0, 30), 100));
	(void)far;
	world->GenerateAllInteractions();
	ASSERT_NE(world->interactionTable, nullptr);
	// The entity at x = 2000 is far outside the light's radius of 100, so only the near one gets
	// an interaction.
	EXPECT_EQ(NumInteractions(light), 1);
	EXPECT_EQ(world->interactionTable[light->index * world->interactionTableWidth + a->index], light->firstInteraction);

	const int lightIndex = light->index;
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "regenerateWorld");
	// The light is looked up again by index, because regenerating may have replaced the structure
	// the old pointer refers to. Its table entry must then be null, not a pointer to a freed
	// interaction, until the next view fills it.
	light = LightDef(lightIndex);
	EXPECT_EQ(NumInteractions(light), 0);
	EXPECT_EQ(world->interactionTable[light->index * world->interactionTableWidth + a->index], nullptr);
	View();
	R_AddLightSurfaces();
	EXPECT_EQ(NumInteractions(light), 1);
	EXPECT_EQ(world->interactionTable[light->index * world->interactionTableWidth + a->index], light->firstInteraction);
}

TEST_F(ViewLightsTest, LightScissors) {
	// A point light in front of the view: inside the viewport and smaller than it.
	zxRenderLightLocal *point = AddLight(PointLight(zxVec3(200, 0, 0), 50));
	viewDef_t *view = View();
	const zxScreenRect pr = R_CalcLightScissorRectangle(point->viewLight);
	EXPECT_FALSE(pr.IsEmpty());
	EXPECT_GT(pr.x1, 0);
	EXPECT_LT(pr.x2, 639);
	EXPECT_GT(pr.y1, 0);
	EXPECT_LT(pr.y2, 479);
	// The light sits on the view axis, so its rectangle is centred in the 640 pixel width: (0 +
	// 639) / 2 = 319.5.
	EXPECT_NEAR((pr.x1 + pr.x2) / 2.0f, 319.5f, 2.0f);
	world->FreeLightDef(point->index);
	// Behind the view: nothing of it on the screen.
	zxRenderLightLocal *behind = AddLight(PointLight(zxVec3(-300, 0, 0), 50));
	// The view light is made directly here, since the current view was built before this light
	// existed.
	EXPECT_TRUE(R_CalcLightScissorRectangle(R_SetLightDefViewLight(behind)).IsEmpty());
	world->FreeLightDef(behind->index);

	// A projected light wholly in front: its frustum's corners, not clipped.
	zxRenderLightLocal *spot = AddLight(ProjectedLight(zxVec3(100, 0, 0), 100));
	view = View();
	int unclipped = c_unclippedLight;
	const zxScreenRect sr = R_CalcLightScissorRectangle(spot->viewLight);
	EXPECT_EQ(c_unclippedLight, unclipped + 1);
	EXPECT_FALSE(sr.IsEmpty());
	EXPECT_FALSE(sr.x1 <= 0 && sr.x2 >= 639 && sr.y1 <= 0 && sr.y2 >= 479);
	world->FreeLightDef(spot->index);

	// The view inside a projected light: near-clipped.
	spot = AddLight(ProjectedLight(zxVec3(-150, 0, 0), 200));
	view = View();
	struct {
		const char *mode;
		bool full;
	} cases[] = { { "0", true }, { "1", false }, { "2", false } };
	// Modes 0 and 1 go through the clipped path and raise the counter; mode 2 gets its rectangle
	// another way and leaves it alone. Mode 0 settles for the whole viewport, 0 to 639 by 0 to
	// 479.
	for (const auto &c : cases) {
		Set(r_useClippedLightScissors, c.mode);
		const int clipped = c_clippedLight;
		const zxScreenRect r = R_CalcLightScissorRectangle(spot->viewLight);
		EXPECT_EQ(c_clippedLight, clipped + (c.mode[0] == '2' ? 0 : 1)) << c.mode;
		EXPECT_FALSE(r.IsEmpty()) << c.mode;
		if (c.full) {
			EXPECT_EQ(r.x1, 0);
			EXPECT_EQ(r.y1, 0);
			EXPECT_EQ(r.x2, 639);
			EXPECT_EQ(r.y2, 479);
		} else {
			// The light's far end seen from inside, cut by the view's sides.
			EXPECT_GE(r.x1, -1) << c.mode;
			EXPECT_LE(r.x2, 640) << c.mode;
		}
	}
	(void)view;
}

TEST_F(ViewLightsTest, PrelightShadowsGoOnTheGlobalShadows) {
	zxRenderModelStatic *bare = new zxRenderModelStatic;
	bare->InitEmpty("it_prelight_bare");
	models.push_back(bare);
	zxRenderModelStatic *plain = CubeModel({ M("it/lit") });
	zxRenderModelStatic *good = new zxRenderModelStatic;
	good->InitEmpty("it_prelight");
	models.push_back(good);
	srfTriangles_t *tri = good->AllocSurfaceTriangles(0, 3);
	// Shadow vertices are what makes this model acceptable: the bare one has no surface, and the
	// cube's surface has no shadow vertices, so both raise an error.
	R_AllocStaticTriSurfShadowVerts(tri, 3);
	tri->numVerts = tri->numIndexes = 3;
	for (int i = 0; i < 3; i++) {
		tri->shadowVertexes[i].xyz.Set(static_cast<float>(i * 10), 0, 0, 1);
		tri->indexes[i] = i;
	}
	tri->bounds = zxBounds(zxVec3(0, -1, -1), zxVec3(20, 1, 1));
	good->AddSurface(modelSurface_t{ 0, M("it/lit"), tri });

	struct {
		zxRenderModel *model;
		const char *error;
	} cases[] = {
		{ bare, "no surfs in prelight model 'it_prelight_bare'" },
		{ plain, "R_AddLightSurfaces: prelight model 'it_cube' without shadowVertexes" },
		{ good, "" },
	};
	for (const auto &c : cases) {
		renderLight_t rl = PointLight(zxVec3(0, 0, 30), 100);
		rl.prelightModel = c.model;
		zxRenderLightLocal *light = LightDef(world->AddLightDef(&rl));
		View();
		EXPECT_EQ(ErrorOf([] { R_AddLightSurfaces(); }), c.error);
		if (c.error[0] == '\0') {
			// Prelight geometry is already in world space, so the drawn surface uses the model's
			// own triangles and worldSpace, with no material.
			const drawSurf_t *s = light->viewLight->globalShadows;
			ASSERT_NE(s, nullptr);
			EXPECT_EQ(s->geo, tri);
			EXPECT_EQ(s->space, &tr.viewDef->worldSpace);
			EXPECT_EQ(s->material, nullptr);
			EXPECT_EQ(s->dsFlags, DSF_VIEW_INSIDE_SHADOW);
			EXPECT_NE(tri->shadowCache, nullptr);
			// Switched off, the map's shadows are not used.
			Set(r_useOptimizedShadows, "0");
			View();
			R_AddLightSurfaces();
			EXPECT_EQ(light->viewLight->globalShadows, nullptr);
		}
		world->FreeLightDef(light->index);
	}
}

TEST_F(ViewLightsTest, SoftShadowJitterMovesOnlyTheViewsCopy) {
	zxRenderLightLocal *light = AddLight(PointLight(zxVec3(0, 0, 30), 100));
	Set(r_lightSourceRadius, "5");
	bool moved = false;
	for (int i = 0; i < 4; i++) {
		View();
		R_AddLightSurfaces();
		EXPECT_EQ(light->globalLightOrigin, zxVec3(0, 0, 30));
		const zxVec3 d = light->viewLight->globalLightOrigin - light->globalLightOrigin;
		for (int k = 0; k < 3; k++) {
			EXPECT_LE(fabsf(d[k]), 5.0f);
		}
		// A single offset could happen to be zero, so movement in one frame out of four is enough.
		// The bound above holds for each axis, not for the length of the offset.
		moved |= d.LengthSqr() > 0.0f;
	}
	EXPECT_TRUE(moved);
}

TEST_F(ViewLightsTest, UnnecessaryLightsLoseShadowsScissorsTightenLargestFirst) {
	View();
	viewDef_t *view = tr.viewDef;
	// Drops the lights that View found; the list is built by hand from here on, out of cleared
	// frame memory that needs no freeing.
	view->viewLights = nullptr;
	auto rect = [](int x1, int y1, int x2, int y2) {
		zxScreenRect r;
		r.Clear();
		r.AddPoint(static_cast<float>(x1), static_cast<float>(y1));
		r.AddPoint(static_cast<float>(x2), static_cast<float>(y2));
		return r;
	};
	auto surf = [](const zxScreenRect &r) {
		drawSurf_t *s = static_cast<drawSurf_t *>(R_ClearedFrameAlloc(sizeof(drawSurf_t)));
		s->scissorRect = r;
		return s;
	};
	viewLight_t *lights[3];
	const zxScreenRect sizes[3] = { rect(0, 0, 99, 99), rect(0, 0, 299, 299), rect(0, 0, 199, 199) };
	for (int i = 0; i < 3; i++) {
		lights[i] = static_cast<viewLight_t *>(R_ClearedFrameAlloc(sizeof(viewLight_t)));
		lights[i]->lightShader = M("wt/light");
		lights[i]->scissorRect = sizes[i];
		lights[i]->next = view->viewLights;
		view->viewLights = lights[i];
	}
	// Light 0 lights nothing: its shadows go.
	lights[0]->globalShadows = surf(rect(0, 0, 50, 50));
	lights[0]->localShadows = surf(rect(0, 0, 50, 50));
	// Light 1 lights a small square: its shadows and itself are cut to it.
	lights[1]->globalInteractions = surf(rect(10, 10, 20, 20));
	lights[1]->globalShadows = surf(rect(0, 0, 299, 299));
	// Translucent interactions alone count as lighting something, so light 2 keeps its 200 pixel
	// square.
	lights[2]->translucentInteractions = surf(rect(0, 0, 199, 199));

	R_RemoveUnecessaryViewLights();
	EXPECT_EQ(lights[0]->globalShadows, nullptr);
	EXPECT_EQ(lights[0]->localShadows, nullptr);
	EXPECT_TRUE(lights[1]->globalShadows->scissorRect.Equals(rect(10, 10, 20, 20)));
	EXPECT_TRUE(lights[1]->scissorRect.Equals(rect(10, 10, 20, 20)));
	// By area: the 200 square, the 11 square, then the light cut to nothing.
	EXPECT_TRUE(lights[0]->scissorRect.IsEmpty());
	// Cutting comes before sorting. Light 1 began as the largest at 300 by 300 and would lead if
	// the old sizes were used; cut to 11 by 11 (10 to 20 inclusive) it covers 121 pixels against
	// 40000 for light 2.
	const viewLight_t *order[3] = { lights[2], lights[1], lights[0] };
	const viewLight_t *v = view->viewLights;
	for (int i = 0; i < 3; i++, v = v->next) {
		ASSERT_NE(v, nullptr);
		EXPECT_EQ(v, order[i]) << i;
	}
	EXPECT_EQ(v, nullptr);
}

} // namespace
