// The beam and sprite models (ribbon width and direction, colour bytes, sizes, bounds, the
// sprite's cached update) and the beam chain (refusals, surface order and ids, colours, the
// ribbon along the view's up axis through a turned entity, end quads, bounds, clamping).

#include <memory>

#include "framework/DeclBeam.h"
#include "renderer/RenderWorld.h"
#include "tests/renderer/ProceduralTest.h"

namespace {

class BeamModel : public zxProceduralTest {};
class BeamChain : public zxProceduralTest {
protected:
	std::unique_ptr<qvRenderModelBeam> Chain(const char *declName) {
		std::unique_ptr<qvRenderModelBeam> m(new qvRenderModelBeam);
		m->InitFromFile(declName);
		return m;
	}
	qvBeamNodes_t nodes = {};
};

void ExpectVec(const zxVec3 &got, const zxVec3 &want, const char *what) {
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(got[i], want[i], 1e-3f) << what << " axis " << i;
	}
}

TEST_F(BeamModel, WidthAndColourFromTheEntity) {
	zxRenderModelBeam beam;
	beam.InitEmpty("_BEAM");
	// The view beside the beam, which runs up the z axis from an entity at (10, 0, 0).
	View(zxVec3(110, 0, 50));
	const struct {
		float width;
		float across; // distance between vertices 0 and 1
	} cases[] = { { 0.0f, 2.0f }, { 6.0f, 6.0f }, { 1.0f, 1.0f } };
	for (const auto &c : cases) {
		renderEntity_t re = Entity();
		re.origin.Set(10, 0, 0);
		re.shaderParms[SHADERPARM_RED] = 2.0f;
		re.shaderParms[SHADERPARM_GREEN] = 1.0f;
		re.shaderParms[SHADERPARM_BLUE] = 0.5f;
		re.shaderParms[SHADERPARM_ALPHA] = 0.0f;
		re.shaderParms[SHADERPARM_BEAM_END_X] = 10;
		re.shaderParms[SHADERPARM_BEAM_END_Z] = 100;
		re.shaderParms[SHADERPARM_BEAM_WIDTH] = c.width;
		std::unique_ptr<zxRenderModel> snap(beam.InstantiateDynamicModel(&re, view.get(), nullptr));
		ASSERT_NE(snap, nullptr);
		ASSERT_EQ(snap->NumSurfaces(), 1);
		const srfTriangles_t *tri = snap->Surface(0)->geometry;
		ASSERT_EQ(tri->numVerts, 4);
		const zxDrawVert *v = tri->verts;
		// Across the view direction (x), so along y.
		ExpectVec(v[0].xyz, zxVec3(0, -c.across / 2, 0), "vertex 0");
		ExpectVec(v[1].xyz, zxVec3(0, c.across / 2, 0), "vertex 1");
		ExpectVec(v[2].xyz, zxVec3(0, -c.across / 2, 100), "vertex 2");
		ExpectVec(v[3].xyz, zxVec3(0, c.across / 2, 100), "vertex 3");
		EXPECT_EQ(v[2].st, zxVec2(1, 0));
		const byte want[4] = { 254, 255, 127, 0 };
		for (int k = 0; k < 4; k++) {
			EXPECT_EQ(v[3].color[k], want[k]) << "channel " << k;
		}
		const glIndex_t ix[6] = { 0, 2, 1, 2, 3, 1 };
		for (int k = 0; k < 6; k++) {
			EXPECT_EQ(tri->indexes[k], ix[k]);
		}
		EXPECT_EQ(snap->Bounds(), tri->bounds);
		const float grow = c.width * 0.5f;
		EXPECT_EQ(beam.Bounds(&re), zxBounds(zxVec3(-grow, -grow, -grow), zxVec3(grow, grow, 100 + grow)));
	}
	EXPECT_EQ(beam.Bounds(nullptr), zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)));
	renderEntity_t re = Entity();
	EXPECT_EQ(beam.InstantiateDynamicModel(&re, nullptr, nullptr), nullptr);
}

TEST_F(BeamModel, SpriteSizeBoundsAndCachedUpdate) {
	zxRenderModelSprite sprite;
	sprite.InitEmpty("_SPRITE");
	View(zxVec3(-100, 0, 0));
	renderEntity_t re = Entity();
	re.shaderParms[SHADERPARM_SPRITE_WIDTH] = 64;
	re.shaderParms[SHADERPARM_SPRITE_HEIGHT] = 32;
	re.shaderParms[SHADERPARM_ALPHA] = 1;
	EXPECT_EQ(sprite.Bounds(&re), zxBounds(zxVec3(-32, -32, -32), zxVec3(32, 32, 32)));
	EXPECT_EQ(sprite.Bounds(nullptr), zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)));

	Set(r_useCachedDynamicModels, "1");
	zxRenderModel *first = sprite.InstantiateDynamicModel(&re, view.get(), nullptr);
	ASSERT_NE(first, nullptr);
	const srfTriangles_t *tri = first->Surface(0)->geometry;
	EXPECT_EQ(tri->bounds, zxBounds(zxVec3(0, -32, -16), zxVec3(0, 32, 16)));
	ExpectVec(tri->verts[0].xyz, zxVec3(0, 32, 16), "corner 0");
	ExpectVec(tri->verts[2].xyz, zxVec3(0, -32, -16), "corner 2");
	EXPECT_EQ(tri->verts[1].normal, zxVec3(1, 0, 0));
	EXPECT_EQ(tri->verts[1].color[3], 255);

	// Cached: the same model, its surface rewritten.
	re.shaderParms[SHADERPARM_SPRITE_WIDTH] = 10;
	zxRenderModel *second = sprite.InstantiateDynamicModel(&re, view.get(), first);
	ASSERT_EQ(second, first);
	ExpectVec(second->Surface(0)->geometry->verts[0].xyz, zxVec3(0, 5, 16), "updated corner");
	EXPECT_EQ(second->Bounds(), zxBounds(zxVec3(0, -5, -16), zxVec3(0, 5, 16)));
	// Without a view the cached model goes (the sanitizer sees a leak otherwise).
	EXPECT_EQ(sprite.InstantiateDynamicModel(&re, nullptr, second), nullptr);

	// Not cached: a new model every time.
	Set(r_useCachedDynamicModels, "0");
	zxRenderModel *fresh = sprite.InstantiateDynamicModel(&re, view.get(), nullptr);
	zxRenderModel *again = sprite.InstantiateDynamicModel(&re, view.get(), fresh);
	ASSERT_NE(again, nullptr);
	delete again;
}

TEST_F(BeamChain, RefusesWhatCannotMakeARibbon) {
	View(zxVec3(0, 0, 0));
	renderEntity_t re = Entity();
	re.beamNodes = &nodes;
	EXPECT_EQ(Chain("pt/one")->InstantiateDynamicModel(&re, view.get(), nullptr), nullptr);
	std::unique_ptr<qvRenderModelBeam> chain = Chain("pt/chain");
	EXPECT_EQ(chain->IsDynamicModel(), DM_CONTINUOUS);
	EXPECT_EQ(chain->InstantiateDynamicModel(&re, nullptr, nullptr), nullptr);
	re.beamNodes = nullptr;
	EXPECT_EQ(chain->InstantiateDynamicModel(&re, view.get(), nullptr), nullptr);
	EXPECT_EQ(chain->Bounds(&re), zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)));
}

TEST_F(BeamChain, RibbonsThenEndQuadsAlongTheViewAxes) {
	// The entity turned a quarter about z; the view looks along +x with up along +y, so in
	// model space up is +x and the view's left (0, 0, 1) stays +z.
	renderEntity_t re = Entity();
	re.axis = zxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1);
	re.beamNodes = &nodes;
	for (int n = 0; n < 4; n++) {
		nodes.nodes[n].Set(100 + 10 * n, 50, 50);
	}
	View(zxVec3(-500, 0, 0), zxMat3(1, 0, 0, 0, 0, 1, 0, 1, 0));
	std::unique_ptr<qvRenderModelBeam> chain = Chain("pt/chain");
	std::unique_ptr<zxRenderModel> snap(chain->InstantiateDynamicModel(&re, view.get(), nullptr));
	ASSERT_NE(snap, nullptr);
	ASSERT_EQ(snap->NumSurfaces(), 3);
	const char *materials[3] = { "pt/a", "pt/b", "pt/q" };
	for (int s = 0; s < 3; s++) {
		EXPECT_EQ(snap->Surface(s)->id, s);
		EXPECT_STREQ(snap->Surface(s)->shader->GetName(), materials[s]);
	}
	const srfTriangles_t *ribbon = snap->Surface(1)->geometry;
	ASSERT_EQ(ribbon->numVerts, 12);
	ASSERT_EQ(ribbon->numIndexes, 18);
	for (int s = 0; s < 3; s++) {
		// Thickness 2 of beam 1 along model x.
		ExpectVec(ribbon->verts[4 * s].xyz, nodes.nodes[s] - zxVec3(1, 0, 0), "segment start");
		ExpectVec(ribbon->verts[4 * s + 1].xyz, nodes.nodes[s] + zxVec3(1, 0, 0), "segment start");
		ExpectVec(ribbon->verts[4 * s + 3].xyz, nodes.nodes[s + 1] + zxVec3(1, 0, 0), "segment end");
		const glIndex_t want[6] = { 4 * s, 4 * s + 2, 4 * s + 1, 4 * s + 2, 4 * s + 3, 4 * s + 1 };
		for (int k = 0; k < 6; k++) {
			EXPECT_EQ(ribbon->indexes[6 * s + k], want[k]);
		}
		for (int k = 0; k < 4; k++) {
			EXPECT_EQ(ribbon->verts[4 * s].color[k], 1) << "ribbons are almost black";
		}
	}
	// The quad at the last node: size 10, right along +z, up along +x.
	const srfTriangles_t *quad = snap->Surface(2)->geometry;
	ASSERT_EQ(quad->numVerts, 4);
	const zxVec3 c = nodes.nodes[3];
	ExpectVec(quad->verts[0].xyz, c - zxVec3(0, 0, 5) - zxVec3(5, 0, 0), "quad corner 0");
	ExpectVec(quad->verts[3].xyz, c + zxVec3(0, 0, 5) + zxVec3(5, 0, 0), "quad corner 3");
	// Thickness 4 of beam 0 grows the nodes' box; the origin stays inside.
	EXPECT_EQ(snap->Bounds(), zxBounds(zxVec3(0, 0, 0), zxVec3(132, 52, 52)));
}

TEST_F(BeamChain, DeclarationsBeyondTheArraysAreClamped) {
	View(zxVec3(-500, 0, 0));
	renderEntity_t re = Entity();
	re.beamNodes = &nodes;
	std::unique_ptr<qvRenderModelBeam> chain = Chain("pt/many");
	ASSERT_EQ(chain->declBeam->numBeams, 12);
	std::unique_ptr<zxRenderModel> snap(chain->InstantiateDynamicModel(&re, view.get(), nullptr));
	ASSERT_NE(snap, nullptr);
	EXPECT_EQ(snap->NumSurfaces(), static_cast<int>(qvDeclBeam::MAX_BEAMS));
}

} // namespace
