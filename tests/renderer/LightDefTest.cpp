// What a light definition derives from its record (projection, frustum, volume, origin,
// material), the definitions' area references, the portals fog lights fill, and the frees.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/renderer/WorldTest.h"

namespace {

class LightDefDeriveTest : public zxWorldTest {
protected:
	zxRenderLightLocal *Add(const renderLight_t &rl) { return world->lightDefs[world->AddLightDef(&rl)]; }

	// The projected texture coordinates of a world point.
	static zxVec3 Project(const zxRenderLightLocal *light, const zxVec3 &p) {
		const float s = light->lightProject[0].Distance(p);
		const float t = light->lightProject[1].Distance(p);
		const float q = light->lightProject[2].Distance(p);
		return zxVec3(s / q, t / q, light->lightProject[3].Distance(p));
	}
};

TEST_F(LightDefDeriveTest, APointLightIsTheBoxOfItsRadius) {
	const float r = 100;
	const zxRenderLightLocal *light = Add(PointLight(vec3_origin, r));
	// The six faces, each facing out at distance r.
	std::vector<zxVec3> normals;
	for (const zxPlane &plane : light->frustum) {
		EXPECT_FLOAT_EQ(plane.Normal().Length(), 1.0f);
		EXPECT_FLOAT_EQ(plane[3], -r);
		normals.push_back(plane.Normal());
	}
	for (const zxVec3 &axis : { zxVec3(1, 0, 0), zxVec3(0, 1, 0), zxVec3(0, 0, 1) }) {
		EXPECT_EQ(std::count(normals.begin(), normals.end(), axis), 1) << axis.ToString();
		EXPECT_EQ(std::count(normals.begin(), normals.end(), -axis), 1) << axis.ToString();
	}
	ASSERT_NE(light->frustumTris, nullptr);
	EXPECT_EQ(light->frustumTris->numVerts, 24);
	EXPECT_EQ(light->frustumTris->numIndexes, 36);
	EXPECT_TRUE(light->frustumTris->bounds.Compare(zxBounds(zxVec3(-r, -r, -r), zxVec3(r, r, r)), 0.01f));
	for (const zxWinding *w : light->frustumWindings) {
		ASSERT_NE(w, nullptr);
		EXPECT_EQ(w->GetNumPoints(), 4);
	}
	EXPECT_FLOAT_EQ(Project(light, zxVec3(r, 0, 0)).x, 1.0f);
	EXPECT_FLOAT_EQ(Project(light, zxVec3(-r, 0, 0)).x, 0.0f);
	EXPECT_FLOAT_EQ(Project(light, zxVec3(0, 0, 0)).y, 0.5f);
	EXPECT_FLOAT_EQ(Project(light, zxVec3(0, 0, r)).z, 1.0f);
	EXPECT_EQ(light->numShadowFrustums, 6); // the origin is inside the box
	EXPECT_EQ(light->globalLightOrigin, vec3_origin);
	EXPECT_EQ(light->areaNum, 0);
}

TEST_F(LightDefDeriveTest, AProjectedLightPutsItsTargetInTheMiddleFromEitherSide) {
	const zxVec3 origin(10, 20, 30);
	for (float d : { 100.0f, -100.0f }) {
		renderLight_t rl = ProjectedLight(origin, d);
		rl.right.Set(0, -50, 0); // the same right and up on both sides
		rl.up.Set(0, 0, 50);
		rl.start.Set(d / 10, 0, 0);
		const zxRenderLightLocal *light = Add(rl);
		const zxVec3 target = origin + rl.target;
		const zxVec3 st = Project(light, target);
		EXPECT_NEAR(st.x, 0.5f, 1e-5f) << d;
		EXPECT_NEAR(st.y, 0.5f, 1e-5f) << d;
		EXPECT_NEAR(st.z, 1.0f, 1e-5f) << d; // the end plane
		EXPECT_NEAR(Project(light, origin + rl.start).z, 0.0f, 1e-5f) << d;
		// The target is inside the volume, the origin's other side is not.
		for (const zxPlane &plane : light->frustum) {
			EXPECT_LE(plane.Distance(origin + rl.target * 0.9f), 0.0f) << d;
		}
		bool outside = false;
		for (const zxPlane &plane : light->frustum) {
			outside = outside || plane.Distance(origin - rl.target) > 0.0f;
		}
		EXPECT_TRUE(outside) << d;
	}

	// A start on the end gives no falloff plane.
	renderLight_t same = ProjectedLight(origin, 100);
	same.start = same.end;
	zxPlane project[4];
	R_SetLightProject(project, origin, same.target, same.right, same.up, same.start, same.end);
	EXPECT_EQ(project[3], zxPlane(0, 0, 0, 0));
}

TEST_F(LightDefDeriveTest, TheShadowOriginFollowsTheCentreOrTheParallelDirection) {
	renderLight_t rl = PointLight(zxVec3(1, 2, 3), 100);
	rl.axis = zxAngles(0, 90, 0).ToMat3(); // x to y
	rl.lightCenter.Set(10, 0, 0);
	EXPECT_TRUE(Add(rl)->globalLightOrigin.Compare(zxVec3(1, 12, 3), 1e-4f));
	rl.parallel = true;
	EXPECT_TRUE(Add(rl)->globalLightOrigin.Compare(zxVec3(100001, 2, 3), 1e-1f)); // not rotated
	rl.lightCenter.Zero();
	EXPECT_EQ(Add(rl)->globalLightOrigin, zxVec3(1, 2, 100003));
}

TEST_F(LightDefDeriveTest, LightsWithoutAMaterialGetTheDefaultOfTheirKind) {
	renderLight_t point = PointLight(vec3_origin, 100);
	point.shader = nullptr;
	renderLight_t projected = ProjectedLight(vec3_origin, 100);
	projected.shader = nullptr;
	const zxRenderLightLocal *p = Add(point);
	const zxRenderLightLocal *q = Add(projected);
	EXPECT_STREQ(p->lightShader->GetName(), "lights/defaultpointlight");
	EXPECT_STREQ(q->lightShader->GetName(), "lights/defaultprojectedlight");
	ASSERT_NE(p->falloffImage, nullptr);
	ASSERT_NE(q->falloffImage, nullptr);
	EXPECT_NE(std::string(p->falloffImage->imgName.c_str()).find("defaultpointlight_falloff"), std::string::npos);
	EXPECT_NE(std::string(q->falloffImage->imgName.c_str()).find("defaultprojectedlight_falloff"), std::string::npos);
	// A material without a falloff image of its own borrows its kind's.
	EXPECT_EQ(Add(PointLight(vec3_origin, 100))->falloffImage, p->falloffImage);
	EXPECT_TRUE(TestCommon().warnings.empty());
}

TEST_F(LightDefDeriveTest, ALightThatCannotCloseAVolumeLightsNothing) {
	struct broken_t {
		const char *what;
		renderLight_t rl;
	};
	renderLight_t zeroRadius = PointLight(vec3_origin, 100);
	zeroRadius.lightRadius.y = 0;
	renderLight_t zeroRight = ProjectedLight(vec3_origin, 100);
	zeroRight.right.Zero();
	renderLight_t upAlongRight = ProjectedLight(vec3_origin, 100);
	upAlongRight.up = upAlongRight.right;
	// Placed through the portals when it has a prelight model: no volume, no area either.
	renderLight_t prelit = zeroRadius;
	prelit.prelightModel = &box;
	for (const broken_t &b : { broken_t{ "zero radius", zeroRadius }, broken_t{ "zero right", zeroRight },
							   broken_t{ "up along right", upAlongRight }, broken_t{ "prelit", prelit } }) {
		TestCommon().warnings.clear();
		const zxRenderLightLocal *light = Add(b.rl);
		ASSERT_EQ(TestCommon().warnings.size(), 1u) << b.what;
		EXPECT_NE(TestCommon().warnings[0].find("no volume"), std::string::npos) << b.what;
		ASSERT_NE(light->frustumTris, nullptr) << b.what;
		EXPECT_EQ(light->frustumTris->numVerts, 0) << b.what;
		EXPECT_EQ(light->references, nullptr) << b.what;
	}
	EXPECT_TRUE(LightsIn(world->portalAreas[0]).empty());

	// With a volume, a prelit light is placed like any other.
	renderLight_t whole = PointLight(vec3_origin, 100);
	whole.prelightModel = &box;
	EXPECT_EQ(ChainLength(Add(whole)->references), 1);
}

TEST_F(LightDefDeriveTest, APolytopeHasAtMostSixPlanes) {
	zxPlane planes[7] = {};
	EXPECT_EQ(ErrorOf([&] { R_PolytopeSurface(7, planes, nullptr); }), "R_PolytopeSurface: more than 6 planes");
	// Three planes bound no volume: each face is clipped by the two others only.
	const zxPlane open[3] = { zxPlane(1, 0, 0, -10), zxPlane(0, 1, 0, -10), zxPlane(0, 0, 1, -10) };
	zxWinding *windings[3] = {};
	srfTriangles_t *tri = R_PolytopeSurface(3, open, windings);
	EXPECT_EQ(tri->numVerts, 12);
	EXPECT_EQ(tri->numIndexes, 18);
	for (zxWinding *w : windings) {
		ASSERT_NE(w, nullptr);
		delete w;
	}
	R_FreeStaticTriSurf(tri);
}

TEST_F(LightDefDeriveTest, TheFrustumOfARecordComesWithoutADefinition) {
	const renderLight_t rl = PointLight(zxVec3(5, 0, 0), 50);
	zxPlane frustum[6];
	R_RenderLightFrustum(rl, frustum);
	const zxRenderLightLocal *light = Add(rl);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(frustum[i], light->frustum[i]) << i;
	}
}

// [SECTION] Entity references

class EntityDefRefsTest : public zxWorldTest {};

TEST_F(EntityDefRefsTest, AnEntityIsPlacedByItsModelOrCallbackBounds) {
	SetTree(2, { areaNode_t{ zxPlane(1, 0, 0, 0), { -1, -2 }, 0 } });
	// The box of half size 16 crosses x = 0 at x = 10 but not at x = 20.
	renderEntity_t re = Entity(zxVec3(10, 0, 0));
	const zxRenderEntityLocal *across = world->entityDefs[world->AddEntityDef(&re)];
	EXPECT_EQ(ChainLength(across->entityRefs), 2);
	re.origin.x = 20;
	const zxRenderEntityLocal *inFront = world->entityDefs[world->AddEntityDef(&re)];
	EXPECT_EQ(ChainLength(inFront->entityRefs), 1);
	EXPECT_EQ(inFront->entityRefs->area->areaNum, 0);

	// A model with nothing in it is in no area.
	zxRenderModelStatic empty;
	empty.InitEmpty("wt_empty");
	zxBounds cleared;
	cleared.Clear();
	empty.SetBounds(cleared);
	re.hModel = &empty;
	re.origin.x = 0;
	const zxRenderEntityLocal *none = world->entityDefs[world->AddEntityDef(&re)];
	EXPECT_EQ(none->entityRefs, nullptr);
	world->FreeEntityDef(none->index);
}

// [SECTION] Fog portals

class LightDefFogTest : public zxWorldTest {
protected:
	void SetUp() override {
		zxWorldTest::SetUp();
		SetTwoAreasWithAPortal();
	}
	zxRenderLightLocal *Fog(const char *material, const zxVec3 &origin = vec3_origin) {
		renderLight_t rl = PointLight(origin, 50);
		rl.shader = declManager->FindMaterial(material);
		return world->lightDefs[world->AddLightDef(&rl)];
	}
	doublePortal_t &portal() { return world->doublePortals[0]; }
};

TEST_F(LightDefFogTest, TheFirstFogLightHoldingAPortalClaimsIt) {
	zxRenderLightLocal *ordinary = Fog("wt/light");
	EXPECT_EQ(portal().fogLight, nullptr);
	EXPECT_EQ(ordinary->foggedPortals, nullptr);
	zxRenderLightLocal *noPortalFog = Fog("wt/fogNoPortal");
	EXPECT_EQ(portal().fogLight, nullptr);
	// A volume that does not hold the whole portal does not claim it.
	zxRenderLightLocal *aside = Fog("wt/fog", zxVec3(0, 45, 0));
	EXPECT_EQ(ChainLength(aside->references), 2);
	EXPECT_EQ(portal().fogLight, nullptr);

	zxRenderLightLocal *first = Fog("wt/fog");
	EXPECT_EQ(portal().fogLight, first);
	EXPECT_EQ(first->foggedPortals, &portal());
	EXPECT_EQ(portal().nextFoggedPortal, nullptr);
	zxRenderLightLocal *second = Fog("wt/fog");
	EXPECT_EQ(portal().fogLight, first);
	EXPECT_EQ(second->foggedPortals, nullptr);

	// Freed, it gives the portal up.
	world->FreeLightDef(first->index);
	EXPECT_EQ(portal().fogLight, nullptr);
	EXPECT_EQ(noPortalFog->foggedPortals, nullptr);
}

// [SECTION] Frees

TEST_F(LightDefFogTest, FreedDefinitionsLeaveNoReferenceBehind) {
	const renderEntity_t re = Entity();
	for (int i = 0; i < 3; i++) {
		world->AddEntityDef(&re);
		Fog("wt/fog");
	}
	EXPECT_EQ(world->areaReferenceAllocator.GetAllocCount(), 12);
	EXPECT_EQ(LightsIn(world->portalAreas[1]), (std::vector<int>{ 2, 1, 0 }));
	world->FreeLightDef(1);
	world->FreeEntityDef(0);
	EXPECT_EQ(world->areaReferenceAllocator.GetAllocCount(), 8);
	EXPECT_EQ(LightsIn(world->portalAreas[1]), (std::vector<int>{ 2, 0 }));
	EXPECT_EQ(EntitiesIn(world->portalAreas[0]), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(world->lightDefs[1], nullptr);
	// Emptying the world frees every definition and every reference.
	world->InitFromMap("");
	EXPECT_EQ(world->areaReferenceAllocator.GetAllocCount(), 0);
}

} // namespace
