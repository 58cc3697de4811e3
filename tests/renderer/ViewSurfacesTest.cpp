// The view's surfaces from its entities: which model surfaces become draw surfaces, the
// entity callbacks and dynamic-model snapshots, the x-ray rules, the interactions walked,
// the game's time groups and the GUIs on surfaces.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/StandIns.h"
#include "renderer/GuiModel.h"
#include "renderer/qgl.h"
#include "tests/renderer/WorldTest.h"
#include "tests/support/FloodView.h"
#include "tests/support/NullGame.h"
#include "tests/support/StaticModels.h"
#include "tests/support/UserInterfaceDouble.h"
#include "zxlib/math/Angles.h"

namespace {

using testsupport::MakeStaticModel;
using testsupport::modelSource_t;

// A game module that records the time groups asked for and answers each with its own time.
class zxTimeGroupGame : public zxNullGame {
public:
	// Every group passed to SelectTimeGroup, in call order, so tests can check both that it was
	// called and how often.
	std::vector<int> selected;
	void SelectTimeGroup(int timeGroup) override { selected.push_back(timeGroup); }
	// In milliseconds and different for each group, so the time a register was evaluated at tells
	// which group was used: group 2 gives 2500, or 2.5 seconds.
	int GetTimeGroupTime(int timeGroup) override { return 1000 * timeGroup + 500; }
};

// A dynamic model of one quad: each instantiation makes a new static snapshot, or none.
class zxCountingDynamicModel : public zxRenderModelStatic {
public:
	// Tests change these settings between views; they take effect at the next instantiation, not
	// on a snapshot that already exists.
	dynamicModel_t kind = DM_CACHED;
	int instantiations = 0;
	bool empty = false;
	bool withOverlaySurface = false;
	float reach = 8; // half size of the snapshot's quad

	float depthHack = 0;

	dynamicModel_t IsDynamicModel() const override { return kind; }
	float DepthHack() const override { return depthHack; }
	zxRenderModel *InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
										   zxRenderModel *cachedModel) override {
		// Counted before the check for an empty result, so attempts that yield nothing count as
		// well.
		instantiations++;
		// The override takes over the previous snapshot. It builds a new one each time and so has
		// to delete the old one, which may be null.
		delete cachedModel;
		if (empty) {
			return nullptr;
		}
		const zxMaterial *m = declManager->FindMaterial("wt/drawn");
		std::vector<modelSource_t> sources = { Quad(m, reach) };
		if (withOverlaySurface) {
			sources.push_back(Quad(m, 4));
		}
		zxRenderModelStatic *snapshot = MakeStaticModel("snapshot", sources);
		if (withOverlaySurface) {
			// Marks the second surface as an overlay left from an earlier time, which the engine
			// is expected to strip from the snapshot.
			snapshot->GetSurfaces()[1].id = -1;
			snapshot->overlaysAdded = 1;
		}
		return snapshot;
	}
	// Facing -x, in the plane x = 0.
	static modelSource_t Quad(const zxMaterial *m, float h) {
		// Two triangles that share the diagonal from corner 0 to corner 2. h is half the edge
		// length, so h = 8 gives a quad 16 units wide.
		return { m, { zxVec3(0, -h, -h), zxVec3(0, h, -h), zxVec3(0, h, h), zxVec3(0, -h, h) }, { 0, 1, 2, 0, 2, 3 } };
	}
};

class ViewSurfacesTest : public zxWorldTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxWorldTest::Files();
		// In vs/timed the red channel is the time itself, so a test can read the evaluation time
		// straight from a shader register. The GUI materials name their GUI in the two possible
		// ways, through the entity or by file.
		files["materials/viewsurfaces.mtr"] = "vs/timed { { map _white red time } }\n"
											  "vs/entityGui { guiSurf entity { map _white } }\n"
											  "vs/globalGui { guiSurf guis/global.gui { map _white } }\n"
											  "vs/lit { { blend diffusemap map _white } }\n"
											  "vs/unlit { unlit { blend diffusemap map _white } }\n";
		return files;
	}
	void SetUp() override {
		zxWorldTest::SetUp();
		// game and uiManager are globals shared with other tests. They are saved here and put back
		// in TearDown; in between there is no game unless a test sets one.
		savedGame = game;
		game = nullptr;
		// the GUIs materials name
		savedUiManager = uiManager;
		uiManager = &uiManagerDouble;
		StandInCalls_Clear();
	}
	void TearDown() override {
		game = savedGame;
		uiManager = savedUiManager;
		tr.viewDef = nullptr;
		// An entity must not outlive the model it points at, so the entities using a model are
		// freed before the model is deleted. This has to happen while the world still exists,
		// before the base class tears it down.
		for (zxRenderModel *m : models) {
			for (int i = 0; i < world->entityDefs.Num(); i++) {
				// A slot is null once its entity has been freed, as the loops over cases do.
				if (world->entityDefs[i] != nullptr && world->entityDefs[i]->parms.hModel == m) {
					world->FreeEntityDef(i);
				}
			}
			delete m;
		}
		zxWorldTest::TearDown();
	}

	const zxMaterial *M(const char *name) { return declManager->FindMaterial(name); }

	// A model of quads in the plane x = 0 of half size 8, centred at the given y, one a
	// material; the view at x = -64 looking along +x sees y within about 64.
	zxRenderModelStatic *Quads(const std::vector<std::pair<const char *, float>> &surfaces) {
		std::vector<modelSource_t> sources;
		for (const auto &s : surfaces) {
			// A null name gives a surface without a material.
			modelSource_t q = zxCountingDynamicModel::Quad(s.first != nullptr ? M(s.first) : nullptr, 8);
			for (zxVec3 &p : q.positions) {
				p.y += s.second;
			}
			sources.push_back(q);
		}
		zxRenderModelStatic *model = MakeStaticModel("quads", sources);
		// The fixture owns the model from here on and deletes it in TearDown, so a test must not
		// delete it itself.
		models.push_back(model);
		return model;
	}

	qhandle_t Add(zxRenderModel *model, const zxVec3 &origin = vec3_origin) {
		renderEntity_t re = Entity(origin);
		re.hModel = model;
		for (int i = 0; i < 4; i++) {
			re.shaderParms[i] = 1.0f;
		}
		return world->AddEntityDef(&re);
	}

	// A handle is the index into entityDefs. The pointer is good until the entity is freed.
	zxRenderEntityLocal *Def(qhandle_t h) { return world->entityDefs[h]; }

	// A view from (-64, 0, 0) along +x, flooded; then its model surfaces.
	viewDef_t *View(bool xray = false) {
		view = FloodTestView(world, zxVec3(-64, 0, 0), mat3_identity);
		// Has to be set between the two calls: the flood creates the view, and R_AddModelSurfaces,
		// which takes no argument, works on that view and applies the x-ray rules.
		view->isXraySubview = xray;
		R_AddModelSurfaces();
		return view;
	}

	// The draw surfaces' materials in order.
	std::vector<std::string> Drawn() const {
		std::vector<std::string> out;
		for (int i = 0; i < view->numDrawSurfs; i++) {
			out.push_back(view->drawSurfs[i]->material->GetName());
		}
		return out;
	}

	std::vector<std::string> Calls(const char *prefix) const {
		std::vector<std::string> out;
		for (int i = 0; i < StandInCalls().Num(); i++) {
			// Matches at the start of the call's text only, so a name that appears later in a line
			// doesn't count.
			if (StandInCalls()[i].Find(prefix) == 0) {
				out.push_back(StandInCalls()[i].c_str());
			}
		}
		return out;
	}

	zxGame *savedGame = nullptr;
	zxUserInterfaceManager *savedUiManager = nullptr;
	viewDef_t *view = nullptr;
	std::vector<zxRenderModel *> models;
};

// The three empty classes share one fixture and split the tests into groups that can be filtered
// by name.
class ViewSurfacesModelTest : public ViewSurfacesTest {};
class ViewSurfacesEntityTest : public ViewSurfacesTest {};
class ViewSurfacesTimeTest : public ViewSurfacesTest {};

// [SECTION] Model surfaces

TEST_F(ViewSurfacesModelTest, OnlyVisibleDrawnSurfacesWithTrianglesAreAddedInOrder) {
	// At x = 0 the view is 64 units wide to each side. The quad at y = 500 spans 492 to 508 and is
	// outside, while the one at y = 8 spans 0 to 16 and is seen.
	zxRenderModelStatic *model = Quads({ { "wt/drawn", 0 },
										 { "wt/hull", 0 },     // draws nothing
										 { nullptr, 0 },       // no material
										 { "wt/light", 0 },    // indexes taken away below
										 { "wt/custom", 500 }, // beside the view
										 { "wt/skinned", 8 } });
	model->GetSurfaces()[3].geometry->numIndexes = 0;
	const qhandle_t h = Add(model);
	View();
	EXPECT_EQ(Drawn(), (std::vector<std::string>{ "wt/drawn", "wt/skinned" }));
	for (int i = 0; i < view->numDrawSurfs; i++) {
		const drawSurf_t *s = view->drawSurfs[i];
		// All surfaces of an entity share the one view record that the flood made for it.
		EXPECT_EQ(s->space, Def(h)->viewEntity);
		EXPECT_NE(s->geo->ambientCache, nullptr);
		EXPECT_EQ(s->geo->ambientViewCount, tr.viewCount);
	}
	EXPECT_EQ(Def(h)->visibleCount, tr.viewCount);
	// Counts entities, not surfaces: two surfaces were drawn for one entity.
	EXPECT_EQ(tr.pc.c_visibleViewEntities, 1);
}

// The index counts all surfaces of the model, including those that draw nothing. Value 2 therefore
// picks wt/skinned, although it is the second one drawn, and 7 lies past the end and matches none.
TEST_F(ViewSurfacesModelTest, SingleSurfaceKeepsOneIndex) {
	Add(Quads({ { "wt/drawn", 0 }, { "wt/hull", 0 }, { "wt/skinned", 8 } }));
	struct singleCase_t {
		const char *value;
		std::vector<std::string> drawn;
	};
	const singleCase_t cases[] = {
		{ "-1", { "wt/drawn", "wt/skinned" } },
		{ "2", { "wt/skinned" } },
		{ "1", {} }, // the one kept draws nothing
		{ "7", {} },
	};
	for (const singleCase_t &c : cases) {
		Set(r_singleSurface, c.value);
		View();
		EXPECT_EQ(Drawn(), c.drawn) << c.value;
	}
}

TEST_F(ViewSurfacesModelTest, MaterialsAreRemappedByTheEntityAndTheOverride) {
	const qhandle_t h = Add(Quads({ { "wt/drawn", 0 }, { "wt/hull", 0 } }));
	// Changes are made on a copy of the parameters and handed over through UpdateEntityDef, so the
	// world sees the change. Writing to the entity directly would bypass it.
	renderEntity_t re = Def(h)->parms;
	re.customShader = M("wt/custom");
	world->UpdateEntityDef(h, &re);
	View();
	// what draws nothing is never replaced
	EXPECT_EQ(Drawn(), (std::vector<std::string>{ "wt/custom" }));

	// The entity still has its custom shader, so this also shows that the global override wins
	// over it.
	Set(r_materialOverride, "wt/skinned");
	View();
	EXPECT_EQ(Drawn(), (std::vector<std::string>{ "wt/skinned" }));
}

// Tangents are needed for lighting and are made when a surface is added to the view. The quads are
// 16 wide and their centres 20 apart, so all three are visible side by side.
TEST_F(ViewSurfacesModelTest, LitMaterialsGetTangentsUnlitOnesDoNot) {
	zxRenderModelStatic *model = Quads({ { "vs/lit", 0 }, { "vs/unlit", 20 }, { "wt/drawn", -20 } });
	Add(model);
	View();
	ASSERT_EQ(view->numDrawSurfs, 3);
	EXPECT_TRUE(model->GetSurfaces()[0].geometry->tangentsCalculated);
	EXPECT_FALSE(model->GetSurfaces()[1].geometry->tangentsCalculated);
	EXPECT_FALSE(model->GetSurfaces()[2].geometry->tangentsCalculated);
	EXPECT_NE(model->GetSurfaces()[0].geometry->facePlanes, nullptr);
}

TEST_F(ViewSurfacesModelTest, IndexBuffersAreMadeOnlyWhenAskedFor) {
	zxRenderModelStatic *model = Quads({ { "wt/drawn", 0 } });
	Add(model);
	View();
	EXPECT_EQ(model->GetSurfaces()[0].geometry->indexCache, nullptr);
	// The geometry already went through a view without an index buffer, so this shows that the
	// buffer is made later, once the setting is on.
	Set(r_useIndexBuffers, "1");
	View();
	ASSERT_NE(model->GetSurfaces()[0].geometry->indexCache, nullptr);
	EXPECT_TRUE(model->GetSurfaces()[0].geometry->indexCache->indexBuffer);
}

TEST_F(ViewSurfacesModelTest, AnEntityInTwoAreasHasOneViewRecordAndItsSurfacesOnce) {
	SetTwoAreasWithAPortal();
	// straddles the portal's plane x = 0, seen from area 0 through the portal
	zxRenderModelStatic *model = MakeStaticModel(
		"straddling", { { M("wt/drawn"), { zxVec3(-4, -4, -4), zxVec3(4, -4, -4), zxVec3(4, 4, 4) }, { 0, 1, 2 } } });
	models.push_back(model);
	const qhandle_t h = Add(model);
	// One reference for each area the model touches. The flood meets the entity twice and must
	// still make a single view record.
	EXPECT_EQ(ChainLength(Def(h)->entityRefs), 2);
	// Stands on the other side of the plane x = 0 and looks back along -x.
	view = FloodTestView(world, zxVec3(64, 0, 0), zxAngles(0, 180, 0).ToMat3());
	R_AddModelSurfaces();
	int records = 0;
	for (const viewEntity_t *v = view->viewEntitys; v != nullptr; v = v->next) {
		records += v->entityDef == Def(h);
	}
	EXPECT_EQ(records, 1);
	EXPECT_EQ(view->numDrawSurfs, 1);
}

TEST_F(ViewSurfacesModelTest, AnEmptyScissorAddsNoAmbientSurfaces) {
	const qhandle_t h = Add(Quads({ { "wt/drawn", 0 } }));
	view = FloodTestView(world, zxVec3(-64, 0, 0), mat3_identity);
	// The flood has created the view record and R_AddModelSurfaces has not used it yet, so this is
	// the moment to empty the scissor. The entity stays in the list and is counted as one kept for
	// its shadows.
	Def(h)->viewEntity->scissorRect.Clear();
	R_AddModelSurfaces();
	EXPECT_EQ(view->numDrawSurfs, 0);
	EXPECT_EQ(tr.pc.c_shadowViewEntities, 1);
	EXPECT_EQ(tr.pc.c_visibleViewEntities, 0);
}

TEST_F(ViewSurfacesModelTest, EntityScissorsNarrowToTheProjectedBounds) {
	const qhandle_t h = Add(Quads({ { "wt/drawn", 0 } }));
	Set(r_useEntityScissors, "1");
	View();
	const zxScreenRect &r = Def(h)->viewEntity->scissorRect;
	// the bounds are 16 units across at 64 in front of a 90 degree view of 640 pixels
	EXPECT_NEAR(r.x2 - r.x1, 640.0f * 16 / 128, 4.0f);
	EXPECT_NEAR((r.x1 + r.x2) / 2.0f, 320.0f, 2.0f);
	EXPECT_NEAR((r.y1 + r.y2) / 2.0f, 240.0f, 2.0f);
	// The narrowed rectangle, 80 pixels wide here, has to reach the draw surface as well as the
	// view record.
	EXPECT_EQ(view->drawSurfs[0]->scissorRect.x1, r.x1);
}

// The check allows some slack: vertices half a unit outside pass, 2 units outside are reported.
// Two of the quad's vertices lie beyond short_, at y = 8 against a limit of 6, yet one line is
// printed, as the check stops at the first.
TEST_F(ViewSurfacesModelTest, CheckedBoundsReportTheFirstStrayVertex) {
	struct boundsCase_t {
		const char *name;
		zxBounds triBounds;       // set on the surface
		zxBounds referenceBounds; // set on the entity
		const char *printed;
	};
	const zxBounds fits(zxVec3(0, -8, -8), zxVec3(0, 8, 8));
	const zxBounds nearly(zxVec3(-0.5f, -7.5f, -7.5f), zxVec3(0.5f, 7.5f, 7.5f));
	const zxBounds short_(zxVec3(0, -8, -8), zxVec3(0, 6, 8));
	const boundsCase_t cases[] = {
		{ "inside both", fits, fits, "" },
		{ "within the tolerance", nearly, nearly, "" },
		{ "beyond its own", short_, fits, "bad tri->bounds on quads:wt/drawn\n" },
		{ "beyond the entity's", fits, short_, "bad referenceBounds on quads:wt/drawn\n" },
		{ "beyond both: its own first", short_, short_, "bad tri->bounds on quads:wt/drawn\n" },
	};
	Set(r_checkBounds, "1");
	zxRenderModelStatic *model = Quads({ { "wt/drawn", 0 } });
	const qhandle_t h = Add(model);
	for (const boundsCase_t &c : cases) {
		// culling by these bounds would hide the surface
		Set(r_useCulling, "0");
		// Both bounds are overwritten directly, after the model and the entity were set up, so
		// that each can disagree with the vertices on its own.
		model->GetSurfaces()[0].geometry->bounds = c.triBounds;
		Def(h)->referenceBounds = c.referenceBounds;
		// Clears the text printed so far, so that each case sees just its own output.
		TestCommon().Reset();
		View();
		EXPECT_EQ(Printed(), c.printed) << c.name;
		EXPECT_EQ(view->numDrawSurfs, 1) << c.name;
	}
}

// [SECTION] Entities: x-ray views, interactions, callbacks and dynamic models

TEST_F(ViewSurfacesEntityTest, XRayViewsAndOrdinaryViewsKeepTheirOwnEntities) {
	const zxRenderModelStatic *model = Quads({ { "wt/drawn", 0 } });
	const renderLight_t rl = PointLight(zxVec3(-32, 0, 0), 100);
	const qhandle_t light = world->AddLightDef(&rl);
	// In an ordinary view, indexes 0 and 1 are drawn and lit and index 2 is left out. In an x-ray
	// view, index 0 is drawn without light, index 1 is left out, and index 2 is drawn and lit.
	struct xrayCase_t {
		int xrayIndex;
		bool xrayView;
		bool ambient;
		bool lit;
	};
	const xrayCase_t cases[] = {
		{ 0, false, true, true }, { 1, false, true, true },  { 2, false, false, false },
		{ 0, true, true, false }, { 1, true, false, false }, { 2, true, true, true },
	};
	// The light's own scissor for shadows, so that adding an interaction goes on to its model.
	Set(r_useInteractionScissors, "0");
	for (const xrayCase_t &c : cases) {
		const qhandle_t h = Add(const_cast<zxRenderModelStatic *>(model));
		renderEntity_t re = Def(h)->parms;
		re.xrayIndex = c.xrayIndex;
		world->UpdateEntityDef(h, &re);
		// one deferred interaction with the light, as the light pass makes it; an added one
		// takes up the entity's model frame count
		zxInteraction *inter = zxInteraction::AllocAndLink(Def(h), world->lightDefs[light]);
		// A value that no real frame count has. If it equals the entity's count after the view,
		// the interaction was added; if it is still -5, it was passed over.
		inter->dynamicModelFrameCount = -5;

		view = FloodTestView(world, zxVec3(-64, 0, 0), mat3_identity);
		view->isXraySubview = c.xrayView;
		// Puts the light into this view. Interactions with lights outside the view are skipped, so
		// without this no case would be lit.
		R_SetLightDefViewLight(world->lightDefs[light]);
		R_AddModelSurfaces();
		const std::string name = "xrayIndex " + std::to_string(c.xrayIndex) + (c.xrayView ? " x-ray" : " ordinary");
		EXPECT_EQ(view->numDrawSurfs, c.ambient ? 1 : 0) << name;
		EXPECT_EQ(inter->dynamicModelFrameCount == Def(h)->dynamicModelFrameCount, c.lit) << name;
		// Otherwise the next case would also draw this entity and its surface count would be
		// wrong.
		world->FreeEntityDef(h);
	}
}

TEST_F(ViewSurfacesEntityTest, InteractionsAreWalkedToTheFirstEmptyOneForLightsInTheView) {
	const qhandle_t h = Add(Quads({ { "wt/drawn", 0 } }));
	// lights 0, 2 and 3 are in this view; 1 is not
	std::vector<zxRenderLightLocal *> lights;
	const renderLight_t rl = PointLight(zxVec3(-32, 0, 0), 100);
	for (int i = 0; i < 4; i++) {
		lights.push_back(world->lightDefs[world->AddLightDef(&rl)]);
	}
	// created, not in the view, deferred, empty, and one after the empty one; each added one
	// takes up the entity's model frame count (a created one is made again for it)
	const int numSurfaces[] = { 1, 1, -1, 0, 1 };
	// Index into lights for each interaction. The last one shares light 0 with the first, so its
	// light is in the view and only its place behind the empty one keeps it from being added.
	const int lightOf[] = { 0, 1, 2, 3, 0 };
	zxInteraction *inters[5];
	zxInteraction *prev = nullptr;
	for (int i = 0; i < 5; i++) {
		zxInteraction *inter = world->interactionAllocator.Alloc();
		memset(inter, 0, sizeof(*inter));
		inter->numSurfaces = numSurfaces[i];
		if (numSurfaces[i] > 0) {
			// A count above zero promises an array of surfaces, so one is allocated to match.
			inter->surfaces = static_cast<surfaceInteraction_t *>(R_ClearedStaticAlloc(sizeof(surfaceInteraction_t)));
		}
		inter->dynamicModelFrameCount = -5;
		inter->entityDef = Def(h);
		inter->lightDef = lights[lightOf[i]];
		// Each interaction is in two doubly linked lists, its entity's and its light's. Both are
		// built by hand, appending at the tail, so that the walk meets them in the order of the
		// tables.
		inter->entityPrev = prev;
		(prev != nullptr ? prev->entityNext : Def(h)->firstInteraction) = inter;
		Def(h)->lastInteraction = inter;
		zxRenderLightLocal *l = lights[lightOf[i]];
		inter->lightPrev = l->lastInteraction;
		(l->lastInteraction != nullptr ? l->lastInteraction->lightNext : l->firstInteraction) = inter;
		l->lastInteraction = inter;
		prev = inter;
		inters[i] = inter;
	}
	Set(r_useInteractionScissors, "0");
	view = FloodTestView(world, zxVec3(-64, 0, 0), mat3_identity);
	for (int i : { 0, 2, 3 }) {
		R_SetLightDefViewLight(lights[i]);
	}
	// Can't match the current view count, so light 1 counts as outside the view.
	lights[1]->viewCount = -1;
	R_AddModelSurfaces();
	for (int i = 0; i < 5; i++) {
		// The second is skipped for its light and the walk goes on to the third. The fourth is
		// empty and ends the walk, so the fifth is never reached.
		EXPECT_EQ(inters[i]->dynamicModelFrameCount == Def(h)->dynamicModelFrameCount, i == 0 || i == 2) << i;
	}
}

// The entity a callback works on, and what it does.
zxRenderEntityLocal *callbackDef = nullptr;
// The callback is a plain function pointer, so a test passes it its model, bounds and answer
// through these globals and reads back the call count and the view. They keep their values from
// one test to the next.
zxRenderModel *callbackModel = nullptr;
zxBounds callbackBounds;
bool callbackAnswer = false;
int callbackCalls = 0;
const renderView_t *callbackView = nullptr;

bool TestCallback(renderEntity_t *re, const renderView_t *view) {
	callbackCalls++;
	callbackView = view;
	re->hModel = callbackModel;
	// The bounds are set on callbackDef and not through re, so callbackDef has to be the entity
	// the callback is called for.
	callbackDef->referenceBounds = callbackBounds;
	// True tells the engine that the entity has changed, which makes it renew a kept snapshot.
	return callbackAnswer;
}

TEST_F(ViewSurfacesEntityTest, CallbacksBuildTheModelAndReportBoundsTheyExtend) {
	zxRenderModelStatic *model = Quads({ { "wt/drawn", 0 } });
	renderEntity_t re = Entity();
	re.hModel = nullptr;
	re.callback = TestCallback;
	re.bounds = zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8));
	const qhandle_t h = world->AddEntityDef(&re);
	callbackDef = Def(h);
	callbackModel = model;
	Set(r_checkBounds, "1");
	struct callbackCase_t {
		const char *name;
		zxBounds bounds;
		const char *printed;
	};
	// Bounds may shrink freely and may grow by half a unit unnoticed. Growth from 8 to 12 is
	// reported.
	const callbackCase_t cases[] = {
		{ "the same bounds", zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)), "" },
		{ "shrunk", zxBounds(zxVec3(-4, -8, -8), zxVec3(4, 8, 8)), "" },
		{ "within the tolerance", zxBounds(zxVec3(-8.5f, -8, -8), zxVec3(8, 8, 8)), "" },
		{ "grown", zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 12)), "entity 0 callback extended reference bounds\n" },
	};
	for (const callbackCase_t &c : cases) {
		Def(h)->referenceBounds = zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8));
		// Takes the model away again, so that a surface can be drawn only if the callback sets it
		// anew.
		Def(h)->parms.hModel = nullptr;
		Def(h)->archived = true;
		callbackBounds = c.bounds;
		callbackCalls = 0;
		tr.pc.c_entityDefCallbacks = 0;
		TestCommon().Reset();
		View();
		EXPECT_EQ(callbackCalls, 1) << c.name;
		EXPECT_EQ(callbackView, &view->renderView) << c.name;
		EXPECT_EQ(tr.pc.c_entityDefCallbacks, 1) << c.name;
		EXPECT_FALSE(Def(h)->archived) << c.name;
		EXPECT_EQ(Printed(), c.printed) << c.name;
		// The report is a warning: the surface is drawn even when the bounds have grown.
		EXPECT_EQ(view->numDrawSurfs, 1) << c.name;
	}
	// without a view the callback sees none
	tr.viewDef = nullptr;
	R_IssueEntityDefCallback(Def(h));
	EXPECT_EQ(callbackView, nullptr);
}

TEST_F(ViewSurfacesEntityTest, AnEntityLeftWithoutAModelIsFatal) {
	const qhandle_t plain = Add(Quads({ { "wt/drawn", 0 } }));
	// Cleared after the entity was added, so the error comes from the use of the model and not
	// from adding the entity.
	Def(plain)->parms.hModel = nullptr;
	view = FloodTestView(world, zxVec3(-64, 0, 0), mat3_identity);
	EXPECT_EQ(ErrorOf([&] { R_EntityDefDynamicModel(Def(plain)); }), "R_EntityDefDynamicModel: NULL model");

	renderEntity_t re = Entity();
	re.hModel = nullptr;
	re.callback = TestCallback;
	const qhandle_t called = world->AddEntityDef(&re);
	callbackDef = Def(called);
	// The callback runs but sets a null model. That is caught right after the callback, with its
	// own message, before the general check used above.
	callbackModel = nullptr;
	EXPECT_EQ(ErrorOf([&] { R_EntityDefDynamicModel(Def(called)); }),
			  "R_IssueEntityDefCallback: dynamic entity callback didn't set model");
}

TEST_F(ViewSurfacesEntityTest, SnapshotsAreKeptRenewedAndRetriedByTheirKind) {
	struct snapshotCase_t {
		const char *name;
		dynamicModel_t kind;
		bool callbackAnswer; // with a callback
		bool empty;
		int instantiations; // after two views in one frame and one in the next
	};
	// A cached snapshot lasts through all three views, so it is made once. A callback that answers
	// true forces a new one in each view, 3 in all. A continuous model is made once per frame, 2
	// in all. An empty result leaves nothing to keep, so each view tries again.
	const snapshotCase_t cases[] = {
		{ "cached", DM_CACHED, false, false, 1 },
		{ "cached, callback changed it", DM_CACHED, true, false, 3 },
		{ "cached, callback kept it", DM_CACHED, false, false, 1 },
		{ "continuous", DM_CONTINUOUS, false, false, 2 },
		{ "instantiated to nothing", DM_CACHED, false, true, 3 },
	};
	for (const snapshotCase_t &c : cases) {
		zxCountingDynamicModel *model = new zxCountingDynamicModel;
		model->InitEmpty("dynamic");
		model->SetBounds(zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)));
		model->kind = c.kind;
		model->empty = c.empty;
		models.push_back(model);
		renderEntity_t re = Entity();
		re.hModel = model;
		// The case's name decides whether a callback is installed, so renaming a case can change
		// what it tests.
		const bool withCallback = strstr(c.name, "callback") != nullptr;
		if (withCallback) {
			re.callback = TestCallback;
			re.bounds = zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8));
		}
		const qhandle_t h = world->AddEntityDef(&re);
		callbackDef = Def(h);
		callbackModel = model;
		// The callback writes these back unchanged, so the bounds play no part in whether the
		// snapshot is renewed.
		callbackBounds = Def(h)->referenceBounds;
		callbackAnswer = c.callbackAnswer;

		const int firstFrame = tr.frameCount;
		View();
		View();
		// No real frame is run; raising the counter is enough for the engine to treat the third
		// view as a new frame.
		tr.frameCount++;
		View();
		EXPECT_EQ(model->instantiations, c.instantiations) << c.name;
		EXPECT_EQ(view->numDrawSurfs, c.empty ? 0 : 1) << c.name;
		EXPECT_EQ(Def(h)->dynamicModel, c.empty ? nullptr : Def(h)->cachedDynamicModel) << c.name;
		// the frame of the last instantiation
		EXPECT_EQ(Def(h)->dynamicModelFrameCount, c.instantiations == 1 ? firstFrame : tr.frameCount) << c.name;
		world->FreeEntityDef(h);
	}
	// The answer is a global, so it is put back for the tests that run after this one.
	callbackAnswer = false;
}

TEST_F(ViewSurfacesEntityTest, SnapshotsLoseOldOverlaySurfacesAndReportStrayBounds) {
	zxCountingDynamicModel *model = new zxCountingDynamicModel;
	model->InitEmpty("dynamic");
	model->SetBounds(zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)));
	model->withOverlaySurface = true;
	models.push_back(model);
	const qhandle_t h = Add(model);
	Set(r_checkBounds, "1");
	View();
	ASSERT_NE(Def(h)->dynamicModel, nullptr);
	// The snapshot was built with two surfaces; the one with id -1 is gone.
	EXPECT_EQ(Def(h)->dynamicModel->NumSurfaces(), 1);
	EXPECT_EQ(Def(h)->dynamicModel->NumBaseSurfaces(), 1);
	EXPECT_EQ(Printed(), "");

	model->reach = 12;
	// A new frame and the continuous kind together force a new snapshot. Left cached, the old one
	// with its reach of 8 would be drawn again and nothing would be reported.
	tr.frameCount++;
	model->kind = DM_CONTINUOUS;
	TestCommon().Reset();
	View();
	// Two checks speak up: the first compares the bounds of the whole snapshot, which reach 12,
	// with the entity's 8; the second finds a stray vertex when the surface is added.
	EXPECT_EQ(Printed(), "entity 0 dynamic model exceeded reference bounds\n"
						 "bad referenceBounds on snapshot:wt/drawn\n");
	// a static model is drawn as it is
	zxRenderModelStatic *fixed = Quads({ { "wt/drawn", 0 } });
	EXPECT_EQ(R_EntityDefDynamicModel(Def(Add(fixed))), fixed);
}

TEST_F(ViewSurfacesEntityTest, ADepthHackFollowsTheEntitysDepthInTheView) {
	zxCountingDynamicModel *model = new zxCountingDynamicModel;
	model->InitEmpty("dynamic");
	model->SetBounds(zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)));
	model->depthHack = 0.5f;
	models.push_back(model);
	const qhandle_t h = Add(model);
	View();
	// 64 in front, near plane 3: clip z = 0.999 * 64 - 2 * 3, w = 64, window depth (z + w) / 2w
	const float depth = (0.999f * 64 - 6 + 64) / 128;
	// The depth is 121.936 / 128 = 0.952625, so the model's 0.5 is scaled by 0.047375 to about
	// 0.0237. The same hack therefore gets smaller the farther away the entity is.
	EXPECT_NEAR(Def(h)->parms.modelDepthHack, 0.5f * (1 - depth), 1e-5f);
}

// [SECTION] Time groups and GUIs

TEST_F(ViewSurfacesTimeTest, RegistersAreEvaluatedOnTheEntitysTimeGroup) {
	zxTimeGroupGame timeGame;
	struct timeCase_t {
		const char *name;
		bool withGame;
		int timeGroup;
		float evaluatedAt;
	};
	// The group's own time is used only when there is a game and the group is not 0. Group 0 stays
	// on the view's 7.25 seconds even though the game would answer 0.5.
	const timeCase_t cases[] = {
		{ "no game, group 0", false, 0, 7.25f },
		{ "no game, group 2", false, 2, 7.25f },
		{ "game, group 0", true, 0, 7.25f },
		{ "game, group 2", true, 2, 2.5f },
	};
	const zxRenderModelStatic *model = Quads({ { "vs/timed", 0 } });
	for (const timeCase_t &c : cases) {
		game = c.withGame ? &timeGame : nullptr;
		timeGame.selected.clear();
		const qhandle_t h = Add(const_cast<zxRenderModelStatic *>(model));
		renderEntity_t re = Def(h)->parms;
		re.timeGroup = c.timeGroup;
		world->UpdateEntityDef(h, &re);
		view = FloodTestView(world, zxVec3(-64, 0, 0), mat3_identity);
		// Both forms of the view's time are set, in seconds and in milliseconds, to the same
		// moment. The checks below show that both are back in place after a group's time was used.
		view->floatTime = 7.25f;
		view->renderView.time = 7250;
		R_AddModelSurfaces();
		ASSERT_EQ(view->numDrawSurfs, 1) << c.name;
		const shaderStage_t *stage = M("vs/timed")->GetStage(0);
		EXPECT_FLOAT_EQ(view->drawSurfs[0]->shaderRegisters[stage->color.registers[0]], c.evaluatedAt) << c.name;
		EXPECT_FLOAT_EQ(view->floatTime, 7.25f) << c.name;
		EXPECT_EQ(view->renderView.time, 7250) << c.name;
		// With a game, the group is selected once for the entity, group 0 included.
		EXPECT_EQ(timeGame.selected, c.withGame ? std::vector<int>{ c.timeGroup } : std::vector<int>{}) << c.name;
		world->FreeEntityDef(h);
	}

	// a surface added by itself is evaluated on its entity's group as well
	game = &timeGame;
	timeGame.selected.clear();
	const qhandle_t h = Add(const_cast<zxRenderModelStatic *>(model));
	renderEntity_t re = Def(h)->parms;
	re.timeGroup = 3;
	world->UpdateEntityDef(h, &re);
	view = FloodTestView(world, zxVec3(-64, 0, 0), mat3_identity);
	view->floatTime = 7.25f;
	// Goes around R_AddModelSurfaces, so the group is never selected in the game, yet its time is
	// still used: group 3 gives 3500 milliseconds, or 3.5 seconds.
	R_AddDrawSurf(model->Surface(0)->geometry, Def(h)->viewEntity, &Def(h)->parms, M("vs/timed"), view->scissor);
	const shaderStage_t *stage = M("vs/timed")->GetStage(0);
	EXPECT_FLOAT_EQ(view->drawSurfs[0]->shaderRegisters[stage->color.registers[0]], 3.5f);
	EXPECT_FLOAT_EQ(view->floatTime, 7.25f);
	EXPECT_TRUE(timeGame.selected.empty());
}

TEST_F(ViewSurfacesTimeTest, SurfaceGuisComeFromTheEntityOrTheMaterial) {
	zxUserInterface *entityGui = uiManager->FindGui("guis/entity.gui", true, false, false);
	ASSERT_NE(entityGui, nullptr);
	struct guiCase_t {
		const char *material;
		bool entityHasGui;
		std::vector<std::string> drawn;
	};
	// The material decides whether a GUI is drawn at all. An entity's GUI is used only if the
	// material asks for it, and a material that asks for it draws none when the entity has none.
	const guiCase_t cases[] = {
		{ "vs/entityGui", true, { "guis/entity.gui Redraw" } },
		{ "vs/entityGui", false, {} },
		{ "vs/globalGui", true, { "guis/global.gui Redraw" } },
		{ "wt/drawn", true, {} },
	};
	for (const guiCase_t &c : cases) {
		const qhandle_t h = Add(Quads({ { c.material, 0 } }));
		renderEntity_t re = Def(h)->parms;
		re.gui[0] = c.entityHasGui ? entityGui : nullptr;
		world->UpdateEntityDef(h, &re);
		// Drops the calls recorded while the entity was set up, so that just those made by the
		// view are left.
		StandInCalls_Clear();
		View();
		EXPECT_EQ(view->numDrawSurfs, 1) << c.material;
		std::vector<std::string> drawn;
		for (const std::string &call : Calls("guis/")) {
			// Other calls to a GUI are recorded as well; the redraws are what shows that it was
			// drawn.
			if (call.find(" Redraw") != std::string::npos) {
				drawn.push_back(call);
			}
		}
		EXPECT_EQ(drawn, c.drawn) << c.material << " " << c.entityHasGui;
		world->FreeEntityDef(h);
	}
}

// [SECTION] Sky texture coordinates

// The bytes last given to a vertex buffer.
std::vector<byte> uploaded;
// Stands in for the OpenGL upload function. The bytes are copied because the caller's buffer need
// not outlive the call, and each upload replaces the one before.
void CaptureUpload(GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void *data) {
	const byte *bytes = static_cast<const byte *>(data);
	uploaded.assign(bytes, bytes + size);
}

TEST_F(ViewSurfacesTimeTest, SkyBoxCoordinatesPointFromTheViewInModelSpace) {
	// an entity turned a quarter about z at (100, 0, 0): model x is world y
	zxDrawVert verts[2];
	verts[0].Clear();
	verts[0].xyz.Set(10, 0, 0);
	verts[1].Clear();
	verts[1].xyz.Set(0, 5, 3);
	srfTriangles_t tri = {};
	tri.verts = verts;
	// No indexes are given: the coordinates are computed per vertex and not per triangle.
	tri.numVerts = 2;
	viewEntity_t space = {};
	const zxMat3 axis = zxAngles(0, 90, 0).ToMat3();
	R_AxisToModelMatrix(axis, zxVec3(100, 0, 0), space.modelMatrix);
	drawSurf_t surf = {};
	surf.geo = &tri;
	surf.space = &space;
	const zxVec3 viewOrg(100, 20, 4);
	const auto kept = qglBufferSubDataARB;
	qglBufferSubDataARB = CaptureUpload;
	R_SkyboxTexGen(&surf, viewOrg);
	// Put back before the first check that can leave the test, so a failure here can't leave later
	// tests with the capturing function.
	qglBufferSubDataARB = kept;
	ASSERT_NE(surf.dynamicTexCoords, nullptr);
	// Three floats for each vertex, as a cube map lookup takes a direction.
	ASSERT_EQ(uploaded.size(), 2 * sizeof(zxVec3));
	const zxVec3 *coords = reinterpret_cast<const zxVec3 *>(uploaded.data());
	// the view is at model (20, 0, 4): world offset (0, 20, 4) turned back by -90 degrees
	const zxVec3 expected[2] = { zxVec3(10 - 20, 0, -4), zxVec3(0 - 20, 5, 3 - 4) };
	// The directions keep their length and are not normalised: the first is (-10, 0, -4), the
	// second (-20, 5, -1).
	for (int i = 0; i < 2; i++) {
		for (int k = 0; k < 3; k++) {
			EXPECT_NEAR(coords[i][k], expected[i][k], 1e-4f) << i << " " << k;
		}
	}
}

} // namespace
