// The render world: its table of operations, definitions by handle, updates, the
// interaction table, the scene draw, surface materials, the empty world and the commands.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/DeclManager.h"
#include "framework/DeclSkin.h"
#include "renderer/GuiModel.h"
#include "renderer/ModelManager.h"
#include "tests/renderer/WorldTest.h"
#include "zxlib/geometry/Winding.h"

namespace {

// [SECTION] The table of operations

// The table slot of a virtual member: the Itanium ABI keeps one plus its byte offset.
template<typename F>
int SlotOf(F member) {
	// The copy below reads exactly two words. With member pointers of another size the build stops
	// here instead of yielding wrong slot numbers.
	static_assert(sizeof(F) == 2 * sizeof(void *), "a member pointer is two words");
	uintptr_t word[2];
	memcpy(word, &member, sizeof(word));
	// With 8-byte pointers a first word of 17 means offset 16, which is slot 2, the first one
	// after the destructors.
	return static_cast<int>((word[0] - 1) / sizeof(void *));
}

// A virtual call goes through the slot number fixed when the caller was compiled. Moving, adding
// or removing an operation in the middle shifts the ones after it, and callers built against the
// old order would reach the wrong function.
TEST(RenderWorldSlots, TheOperationsKeepTheirOrder) {
	// Slots 0 and 1 are the two destructors.
	const std::vector<std::pair<const char *, int>> slots = {
		{ "InitFromMap", SlotOf(&zxRenderWorld::InitFromMap) },
		{ "AddEntityDef", SlotOf(&zxRenderWorld::AddEntityDef) },
		{ "UpdateEntityDef", SlotOf(&zxRenderWorld::UpdateEntityDef) },
		{ "FreeEntityDef", SlotOf(&zxRenderWorld::FreeEntityDef) },
		{ "GetRenderEntity", SlotOf(&zxRenderWorld::GetRenderEntity) },
		{ "AddLightDef", SlotOf(&zxRenderWorld::AddLightDef) },
		{ "UpdateLightDef", SlotOf(&zxRenderWorld::UpdateLightDef) },
		{ "FreeLightDef", SlotOf(&zxRenderWorld::FreeLightDef) },
		{ "GetRenderLight", SlotOf(&zxRenderWorld::GetRenderLight) },
		{ "GenerateAllInteractions", SlotOf(&zxRenderWorld::GenerateAllInteractions) },
		{ "CheckAreaForPortalSky", SlotOf(&zxRenderWorld::CheckAreaForPortalSky) },
		{ "ProjectDecalOntoWorld", SlotOf(&zxRenderWorld::ProjectDecalOntoWorld) },
		{ "ProjectDecal", SlotOf(&zxRenderWorld::ProjectDecal) },
		{ "ProjectOverlay", SlotOf(&zxRenderWorld::ProjectOverlay) },
		{ "RemoveDecals", SlotOf(&zxRenderWorld::RemoveDecals) },
		{ "SetRenderView", SlotOf(&zxRenderWorld::SetRenderView) },
		{ "RenderScene", SlotOf(&zxRenderWorld::RenderScene) },
		{ "FindGamePortal", SlotOf(&zxRenderWorld::FindGamePortal) },
		{ "RegisterGamePortals", SlotOf(&zxRenderWorld::RegisterGamePortals) },
		{ "DrawGamePortals", SlotOf(&zxRenderWorld::DrawGamePortals) },
		{ "IsGamePortal", SlotOf(&zxRenderWorld::IsGamePortal) },
		{ "GetGamePortalSrc", SlotOf(&zxRenderWorld::GetGamePortalSrc) },
		{ "GetGamePortalDst", SlotOf(&zxRenderWorld::GetGamePortalDst) },
		{ "NumSoundPortalsInArea", SlotOf(&zxRenderWorld::NumSoundPortalsInArea) },
		{ "NumGamePortalsInArea", SlotOf(&zxRenderWorld::NumGamePortalsInArea) },
		{ "GetSoundPortal", SlotOf(&zxRenderWorld::GetSoundPortal) },
		{ "LevelInitSoundAreas", SlotOf(&zxRenderWorld::LevelInitSoundAreas) },
		{ "LevelShutdownSoundAreas", SlotOf(&zxRenderWorld::LevelShutdownSoundAreas) },
		{ "PrecalculateValidSoundAreas", SlotOf(&zxRenderWorld::PrecalculateValidSoundAreas) },
		{ "ValidSoundArea", SlotOf(&zxRenderWorld::ValidSoundArea) },
		{ "DistanceToSoundArea", SlotOf(&zxRenderWorld::DistanceToSoundArea) },
		{ "MaxSoundAreaExtents", SlotOf(&zxRenderWorld::MaxSoundAreaExtents) },
		{ "DrawValidSoundAreas", SlotOf(&zxRenderWorld::DrawValidSoundAreas) },
		{ "NumPortals", SlotOf(&zxRenderWorld::NumPortals) },
		{ "FindPortal", SlotOf(&zxRenderWorld::FindPortal) },
		{ "SetPortalState", SlotOf(&zxRenderWorld::SetPortalState) },
		{ "GetPortalState", SlotOf(&zxRenderWorld::GetPortalState) },
		{ "AreasAreConnected", SlotOf(&zxRenderWorld::AreasAreConnected) },
		{ "NumAreas", SlotOf(&zxRenderWorld::NumAreas) },
		{ "PointInArea", SlotOf(&zxRenderWorld::PointInArea) },
		{ "BoundsInAreas", SlotOf(&zxRenderWorld::BoundsInAreas) },
		{ "NumPortalsInArea", SlotOf(&zxRenderWorld::NumPortalsInArea) },
		{ "GetPortal", SlotOf(&zxRenderWorld::GetPortal) },
		{ "GuiTrace", SlotOf(&zxRenderWorld::GuiTrace) },
		{ "ModelTrace", SlotOf(&zxRenderWorld::ModelTrace) },
		{ "Trace", SlotOf(&zxRenderWorld::Trace) },
		{ "FastWorldTrace", SlotOf(&zxRenderWorld::FastWorldTrace) },
		{ "StartWritingDemo", SlotOf(&zxRenderWorld::StartWritingDemo) },
		{ "StopWritingDemo", SlotOf(&zxRenderWorld::StopWritingDemo) },
		{ "ProcessDemoCommand", SlotOf(&zxRenderWorld::ProcessDemoCommand) },
		{ "RegenerateWorld", SlotOf(&zxRenderWorld::RegenerateWorld) },
		{ "DebugClearLines", SlotOf(&zxRenderWorld::DebugClearLines) },
		{ "DebugLine", SlotOf(&zxRenderWorld::DebugLine) },
		{ "DebugArrow", SlotOf(&zxRenderWorld::DebugArrow) },
		{ "DebugWinding", SlotOf(&zxRenderWorld::DebugWinding) },
		{ "DebugCircle", SlotOf(&zxRenderWorld::DebugCircle) },
		{ "DebugSphere", SlotOf(&zxRenderWorld::DebugSphere) },
		{ "DebugBounds", SlotOf(&zxRenderWorld::DebugBounds) },
		{ "DebugBox", SlotOf(&zxRenderWorld::DebugBox) },
		{ "DebugFrustum", SlotOf(&zxRenderWorld::DebugFrustum) },
		{ "DebugCone", SlotOf(&zxRenderWorld::DebugCone) },
		{ "DebugAxis", SlotOf(&zxRenderWorld::DebugAxis) },
		{ "DebugClearPolygons", SlotOf(&zxRenderWorld::DebugClearPolygons) },
		{ "DebugPolygon", SlotOf(&zxRenderWorld::DebugPolygon) },
		{ "DrawText", SlotOf(&zxRenderWorld::DrawText) },
		{ "DemoSmokeEvent", SlotOf(&zxRenderWorld::DemoSmokeEvent) },
		// The renderer's world adds two after them.
		{ "GuiTrace of three", SlotOf(static_cast<guiPoint_t (zxRenderWorldLocal::*)(qhandle_t, const zxVec3,
																						const zxVec3) const>(
								   &zxRenderWorldLocal::GuiTrace)) },
		{ "DebugScreenRect", SlotOf(&zxRenderWorldLocal::DebugScreenRect) },
	};
	// These are the 66 operations of the interface and the two that the renderer's world adds. The
	// count stops the test if a row is dropped from the end, which the loop below could not
	// notice.
	ASSERT_EQ(slots.size(), 68u);
	for (size_t i = 0; i < slots.size(); i++) {
		// Row i belongs in slot i + 2: InitFromMap in 2, DebugScreenRect, the last row, in 69.
		EXPECT_EQ(slots[i].second, static_cast<int>(i) + 2) << slots[i].first;
	}
}

// [SECTION] Handles

class EntityDefTest : public zxWorldTest {};

TEST_F(EntityDefTest, HandlesReuseTheLowestFreeEntry) {
	const renderEntity_t re = Entity();
	EXPECT_EQ(world->AddEntityDef(&re), 0);
	// Freeing leaves an empty entry in the list and does not shorten it, so the other handles stay
	// valid. The next add fills the lowest empty entry.
	world->FreeEntityDef(0);
	EXPECT_EQ(world->AddEntityDef(&re), 0);
	for (int i = 1; i < 5; i++) {
		EXPECT_EQ(world->AddEntityDef(&re), i);
	}
	world->FreeEntityDef(2);
	EXPECT_EQ(world->AddEntityDef(&re), 2);
	// Entry 2 was the only gap and has just been filled, so this add extends the list.
	EXPECT_EQ(world->AddEntityDef(&re), 5);

	// An update past the end makes the entries before it free.
	tr.FreeRenderWorld(world);
	// The new world takes the fixture's place, with an empty definition list that the used one no
	// longer had.
	world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
	world->InitFromMap("");
	// Handle 7 on an empty list makes it 8 long, with entries 0 to 6 null. AddEntityDef later
	// takes 0, the lowest of them.
	world->UpdateEntityDef(7, &re);
	ASSERT_EQ(world->entityDefs.Num(), 8);
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(world->entityDefs[i], nullptr) << i;
	}
	EXPECT_EQ(world->entityDefs[7]->index, 7);
	EXPECT_EQ(world->AddEntityDef(&re), 0);
}

TEST_F(EntityDefTest, HandlesPastTheLimitAndModelessRecordsAreErrors) {
	renderEntity_t re = Entity();
	// The limit itself is allowed: handle 10000 makes a list of 10001 entries, and 10001 is the
	// first handle refused.
	EXPECT_EQ(ErrorOf([&] { world->UpdateEntityDef(10000, &re); }), "");
	EXPECT_EQ(world->entityDefs.Num(), 10001);
	EXPECT_EQ(ErrorOf([&] { world->UpdateEntityDef(10001, &re); }), "zxRenderWorld::UpdateEntityDef: index = 10001");
	EXPECT_EQ(ErrorOf([&] { world->UpdateEntityDef(-1, &re); }), "zxRenderWorld::UpdateEntityDef: index = -1");
	renderLight_t rl = PointLight(vec3_origin, 100);
	EXPECT_EQ(ErrorOf([&] { world->UpdateLightDef(10001, &rl); }), "zxRenderWorld::UpdateLightDef: index = 10001");
	EXPECT_EQ(ErrorOf([&] { world->UpdateLightDef(-3, &rl); }), "zxRenderWorld::UpdateLightDef: index = -3");
	// A record with no model is refused when it has no callback either. The error comes before a
	// definition is made, so entry 0, left empty by the padding above, stays null.
	re.hModel = nullptr;
	EXPECT_EQ(ErrorOf([&] { world->UpdateEntityDef(0, &re); }), "zxRenderWorld::UpdateEntityDef: NULL hModel");
	EXPECT_EQ(world->entityDefs[0], nullptr);
}

TEST_F(EntityDefTest, BadHandlesPrintALineAndChangeNothing) {
	const renderEntity_t re = Entity();
	// With two entries, one free and one used, the lists offer each kind of bad handle: 0 is
	// empty, 2 is just past the end, and negative ones lie below it.
	world->UpdateEntityDef(1, &re); // entry 0 is free
	const renderLight_t rl = PointLight(vec3_origin, 100);
	world->UpdateLightDef(1, &rl);
	struct badHandle_t {
		// Calls that return nothing are wrapped to give true, so that one loop can check them
		// together with the getters.
		std::function<bool()> call; // true when the call gave nothing back
		const char *line;
	};
	// The number on the right of each message is the length of the list and not its last valid
	// handle, which is why handle 2 is reported as "2 > 2". A negative handle gets the same
	// wording.
	const std::vector<badHandle_t> cases = {
		{ [&] { world->FreeEntityDef(2); return true; }, "zxRenderWorld::FreeEntityDef: handle 2 > 2\n" },
		{ [&] { world->FreeEntityDef(-1); return true; }, "zxRenderWorld::FreeEntityDef: handle -1 > 2\n" },
		{ [&] { world->FreeEntityDef(0); return true; }, "zxRenderWorld::FreeEntityDef: handle 0 is NULL\n" },
		{ [&] { world->FreeLightDef(5); return true; }, "zxRenderWorld::FreeLightDef: invalid handle 5 [0, 2]\n" },
		{ [&] { world->FreeLightDef(0); return true; }, "zxRenderWorld::FreeLightDef: handle 0 is NULL\n" },
		{ [&] { return world->GetRenderEntity(2) == nullptr; },
		  "zxRenderWorld::GetRenderEntity: invalid handle 2 [0, 2]\n" },
		{ [&] { return world->GetRenderEntity(0) == nullptr; }, "zxRenderWorld::GetRenderEntity: handle 0 is NULL\n" },
		{ [&] { return world->GetRenderLight(-4) == nullptr; }, "zxRenderWorld::GetRenderLight: handle -4 > 2\n" },
		{ [&] { return world->GetRenderLight(0) == nullptr; }, "zxRenderWorld::GetRenderLight: handle 0 is NULL\n" },
	};
	for (const badHandle_t &c : cases) {
		TestCommon().Reset();
		EXPECT_TRUE(c.call()) << c.line;
		EXPECT_EQ(Printed(), c.line);
	}
	// Unlike the updates, which raise an error for a bad handle, the free and get calls print and
	// go on. The definitions in entry 1 have to survive all of them.
	EXPECT_NE(world->entityDefs[1], nullptr);
	EXPECT_NE(world->lightDefs[1], nullptr);
	EXPECT_EQ(world->GetRenderEntity(1)->hModel, &box);
	EXPECT_TRUE(world->GetRenderLight(1)->pointLight);
}

TEST_F(EntityDefTest, DecalAndOverlayCallsRefuseHandlesOutsideTheList) {
	const renderEntity_t re = Entity();
	world->AddEntityDef(&re);
	zxFixedWinding winding;
	const zxPlane axes[2] = { zxPlane(1, 0, 0, 0), zxPlane(0, 1, 0, 0) };
	const zxMaterial *material = declManager->FindMaterial("wt/drawn");
	// The list holds one entity, so 1 is the first handle past its end and -1 the first below it.
	EXPECT_EQ(ErrorOf([&] { world->ProjectOverlay(1, axes, material); }), "zxRenderWorld::ProjectOverlay: index = 1");
	EXPECT_EQ(ErrorOf([&] { world->ProjectDecal(-1, winding, vec3_origin, false, 1, material, 0); }),
			  "zxRenderWorld::ProjectDecal: index = -1");
	EXPECT_EQ(ErrorOf([&] { world->RemoveDecals(1); }), "zxRenderWorld::RemoveDecals: index = 1");
	// A static model takes no overlay; an entity without decals loses none.
	EXPECT_EQ(ErrorOf([&] {
				  world->ProjectOverlay(0, axes, material);
				  world->ProjectDecal(0, winding, vec3_origin, false, 1, material, 0);
				  world->RemoveDecals(0);
			  }),
			  "");
}

TEST_F(EntityDefTest, SkippedUpdatesChangeNothing) {
	Set(r_skipUpdates, "1");
	const renderEntity_t re = Entity();
	const renderLight_t rl = PointLight(vec3_origin, 100);
	// The skip comes before the list is grown and before the update is counted, so both lists stay
	// empty and both counters stay at 0.
	world->UpdateEntityDef(0, &re);
	world->UpdateLightDef(0, &rl);
	EXPECT_EQ(world->entityDefs.Num(), 0);
	EXPECT_EQ(world->lightDefs.Num(), 0);
	EXPECT_EQ(tr.pc.c_entityUpdates + tr.pc.c_lightUpdates, 0);
}

// [SECTION] Entity updates

TEST_F(EntityDefTest, TheSameRecordAgainKeepsEverything) {
	renderEntity_t re = Entity(zxVec3(10, 0, 0));
	// A known frame number makes it visible later whether an update rebuilt the definition or
	// returned early.
	tr.frameCount = 5;
	const qhandle_t h = world->AddEntityDef(&re);
	const zxRenderEntityLocal *def = world->entityDefs[h];
	EXPECT_EQ(def->lastModifiedFrameNum, 5);
	// The counter rises by one for each area reference made. The empty world has a single area, so
	// each new placement adds exactly 1, and the tests below use that to tell a placement from a
	// skipped update.
	const int refs = tr.pc.c_entityReferences;
	ASSERT_EQ(ChainLength(def->entityRefs), 1);

	tr.frameCount = 6;
	// The frame is now 6 but the definition still says 5, because a record equal to the stored one
	// ends the update before anything is touched.
	world->UpdateEntityDef(h, &re);
	EXPECT_EQ(def->lastModifiedFrameNum, 5);
	EXPECT_EQ(tr.pc.c_entityReferences, refs);

	// A forced update, or a changed field, places it again.
	re.forceUpdate = true;
	world->UpdateEntityDef(h, &re);
	EXPECT_EQ(def->lastModifiedFrameNum, 6);
	EXPECT_EQ(tr.pc.c_entityReferences, refs + 1);
	re.forceUpdate = false;
	// For an entity even a shader parameter counts as a change that places it again. Lights
	// differ: there it is stored without a new placement.
	re.shaderParms[0] = 0.5f;
	world->UpdateEntityDef(h, &re);
	EXPECT_EQ(tr.pc.c_entityReferences, refs + 2);
	EXPECT_EQ(def->parms.shaderParms[0], 0.5f);
	// Still one reference after three placements, so the old one is removed before the new one is
	// made.
	EXPECT_EQ(ChainLength(def->entityRefs), 1);
	// Element 12 holds the x of the origin: the matrix keeps its translation in elements 12 to 14.
	EXPECT_EQ(def->modelMatrix[12], 10.0f);
}

// Counted at file scope because the callback is a plain function pointer and cannot carry a test's
// own state.
int callbacks = 0;
bool TestCallback(renderEntity_s *, const renderView_s *) {
	callbacks++;
	return false;
}

TEST_F(EntityDefTest, ACallbackUpdateOfTheSamePlaceKeepsTheReferences) {
	renderEntity_t re = Entity();
	// A null model is accepted here because the record has a callback. The bounds must then be
	// given, since they decide where the entity is placed.
	re.hModel = nullptr;
	re.callback = TestCallback;
	re.bounds = zxBounds(zxVec3(-4, -4, -4), zxVec3(4, 4, 4));
	const qhandle_t h = world->AddEntityDef(&re);
	zxRenderEntityLocal *def = world->entityDefs[h];
	// Without a model of its own it is placed with the default model, by its bounds.
	EXPECT_EQ(def->parms.hModel, renderModelManager->DefaultModel());
	EXPECT_NE(def->parms.hModel, nullptr);
	EXPECT_TRUE(def->referenceBounds.Compare(re.bounds));
	const int refs = tr.pc.c_entityReferences;
	const int frame = def->lastModifiedFrameNum;

	// The stored record holds the substituted default model. Passing the same one back keeps the
	// model equal, so that just the shader parameter differs.
	re.hModel = def->parms.hModel;
	re.shaderParms[1] = 0.25f;
	// Moving the frame on makes the unchanged lastModifiedFrameNum below a real proof that the
	// definition was left in place.
	tr.frameCount++;
	world->UpdateEntityDef(h, &re);
	// The new values are stored even though the references are kept.
	EXPECT_EQ(def->parms.shaderParms[1], 0.25f);
	EXPECT_EQ(tr.pc.c_entityReferences, refs);
	EXPECT_EQ(def->lastModifiedFrameNum, frame);

	// Moved: placed again.
	re.origin.x = 100;
	world->UpdateEntityDef(h, &re);
	EXPECT_EQ(tr.pc.c_entityReferences, refs + 1);
	EXPECT_EQ(def->modelMatrix[12], 100.0f);

	// Without deferred callbacks the update calls it at once.
	EXPECT_EQ(callbacks, 0);
	// Up to here three updates have run without a single call, since the callback is put off.
	// Turning the setting off makes the next placement run it once.
	Set(r_useEntityCallbacks, "0");
	re.origin.x = 200;
	world->UpdateEntityDef(h, &re);
	EXPECT_EQ(callbacks, 1);
}

// [SECTION] Light updates

class LightDefTest : public zxWorldTest {};

TEST_F(LightDefTest, OnlyGeometryMaterialAndPrelightMoveALight) {
	// One field changed on a light that is already placed, and whether that must place the light
	// again.
	struct change_t {
		const char *field;
		std::function<void(renderLight_t &)> change;
		bool moves;
	};
	const std::vector<change_t> changes = {
		{ "shaderParms", [](renderLight_t &r) { r.shaderParms[0] = 0.5f; }, false },
		{ "noSpecular", [](renderLight_t &r) { r.noSpecular = true; }, false },
		{ "lowSkippable", [](renderLight_t &r) { r.lowSkippable = true; }, false },
		{ "lightId", [](renderLight_t &r) { r.lightId = 7; }, false },
		{ "origin", [](renderLight_t &r) { r.origin.x += 1; }, true },
		{ "lightRadius", [](renderLight_t &r) { r.lightRadius.z = 50; }, true },
		{ "axis", [](renderLight_t &r) { r.axis = zxAngles(0, 90, 0).ToMat3(); }, true },
		{ "noShadows", [](renderLight_t &r) { r.noShadows = true; }, true },
		{ "parallel", [](renderLight_t &r) { r.parallel = true; }, true },
		{ "lightCenter", [](renderLight_t &r) { r.lightCenter.y = 3; }, true },
		{ "shader", [](renderLight_t &r) { r.shader = declManager->FindMaterial("wt/fog"); }, true },
		{ "prelightModel", [this](renderLight_t &r) { r.prelightModel = &box; }, true },
	};
	for (const change_t &c : changes) {
		// Each case gets a fresh light and frees it at the end, because lightHasMoved stays set
		// once it is true and would spoil the cases after it.
		renderLight_t rl = PointLight(zxVec3(1, 2, 3), 100);
		const qhandle_t h = world->AddLightDef(&rl);
		const zxRenderLightLocal *light = world->lightDefs[h];
		// Read after the add, so that the light's first placement is not counted as a move.
		const int refs = tr.pc.c_lightReferences;
		c.change(rl);
		world->UpdateLightDef(h, &rl);
		// A light that moves makes new references, and one that does not leaves the counter alone.
		// The flag in the next check must agree with it.
		EXPECT_EQ(tr.pc.c_lightReferences != refs, c.moves) << c.field;
		EXPECT_EQ(light->lightHasMoved, c.moves) << c.field;
		// The stored record is brought up to date in both kinds of case, so a new colour takes
		// effect without a new placement.
		EXPECT_EQ(memcmp(&light->parms.shaderParms, &rl.shaderParms, sizeof(rl.shaderParms)), 0) << c.field;
		EXPECT_EQ(light->parms.noSpecular, rl.noSpecular) << c.field;
		world->FreeLightDef(h);
	}
}

TEST_F(LightDefTest, ALightWithoutMaterialIsDerivedOnEveryUpdate) {
	renderLight_t rl = PointLight(vec3_origin, 100);
	// The definition gets a default point light material while the record still names none. The
	// two do not match, so even an unchanged record is taken as a change.
	rl.shader = nullptr;
	const qhandle_t h = world->AddLightDef(&rl);
	EXPECT_STREQ(world->lightDefs[h]->lightShader->GetName(), "lights/defaultpointlight");
	const int refs = tr.pc.c_lightReferences;
	world->UpdateLightDef(h, &rl);
	// The record is the same as before, yet the light is placed once more.
	EXPECT_EQ(tr.pc.c_lightReferences, refs + 1);
	EXPECT_STREQ(world->lightDefs[h]->lightShader->GetName(), "lights/defaultpointlight");
}

TEST_F(LightDefTest, AMovedLightKeepsNoPrelightModelAndASpectrumCastsNoShadows) {
	renderLight_t rl = PointLight(vec3_origin, 100);
	rl.prelightModel = &box;
	const qhandle_t h = world->AddLightDef(&rl);
	const zxRenderLightLocal *light = world->lightDefs[h];
	EXPECT_EQ(light->parms.prelightModel, &box);
	rl.origin.x = 10;
	// The record still names the prelight model, but a change of origin drops it from the stored
	// copy.
	world->UpdateLightDef(h, &rl);
	EXPECT_EQ(light->parms.prelightModel, nullptr);
	// Once moved, for good: even the same record again gets none.
	rl.origin.x = 0;
	world->UpdateLightDef(h, &rl);
	// This repeat moves nothing, but the flag from the earlier moves is still set, so the model
	// named by the record is again not kept.
	world->UpdateLightDef(h, &rl);
	EXPECT_EQ(light->parms.prelightModel, nullptr);
	EXPECT_TRUE(light->lightHasMoved);

	renderLight_t spectrum = PointLight(vec3_origin, 100);
	spectrum.shader = declManager->FindMaterial("wt/spectrum");
	const qhandle_t s = world->AddLightDef(&spectrum);
	// The material sets the flag in the stored record, which is what GetRenderLight gives back.
	// The caller never asked for it.
	EXPECT_TRUE(world->GetRenderLight(s)->noShadows);
}

// [SECTION] The interaction table

class RenderWorldTest : public zxWorldTest {};

TEST_F(RenderWorldTest, TheInteractionTableHasAHundredSpareAndIsDroppedWhenOutgrown) {
	const renderEntity_t re = Entity();
	const renderLight_t rl = PointLight(vec3_origin, 100);
	for (int i = 0; i < 2; i++) {
		world->AddEntityDef(&re);
	}
	for (int i = 0; i < 3; i++) {
		world->AddLightDef(&rl);
	}
	// Not before OpenGL runs.
	glConfig.isInitialized = false;
	// The call returns before it builds the table or sets its flag, so it can be made again once
	// OpenGL is running.
	world->GenerateAllInteractions();
	EXPECT_EQ(world->interactionTable, nullptr);
	EXPECT_FALSE(world->generateAllInteractionsCalled);
	glConfig.isInitialized = true;

	world->GenerateAllInteractions();
	ASSERT_NE(world->interactionTable, nullptr);
	EXPECT_TRUE(world->generateAllInteractionsCalled);
	// The width is the number of entities plus 100 and the height the number of lights plus 100: 2
	// + 100 and 3 + 100.
	EXPECT_EQ(world->interactionTableWidth, 102);
	EXPECT_EQ(world->interactionTableHeight, 103);
	// The table holds one pointer for each pair of entity and light, used or not: 102 * 103 =
	// 10506 pointers, or 84048 bytes where a pointer takes 8.
	const std::string bytes = std::to_string(102 * 103 * sizeof(zxInteraction *));
	EXPECT_NE(Printed().find("interactionTable size: " + bytes + " bytes\n"), std::string::npos) << Printed();
	// Every light meets both entities: six pairs, each in its slot.
	const std::string pairs = "6 interaction take " + std::to_string(6 * sizeof(zxInteraction)) + " bytes\n";
	EXPECT_NE(Printed().find(pairs), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("zxRenderWorld::GenerateAllInteractions, msec = "), std::string::npos);

	// This fills the width exactly: the last entity added has handle 101, and 102 columns are
	// numbered 0 to 101.
	for (int i = 2; i < 102; i++) {
		world->AddEntityDef(&re);
	}
	EXPECT_NE(world->interactionTable, nullptr);
	TestCommon().Reset();
	world->AddEntityDef(&re); // the 103rd
	// Handle 102 has no column. The table is dropped with a printed line and the add itself still
	// succeeds, so code that reads the table has to allow for null.
	EXPECT_EQ(world->interactionTable, nullptr);
	EXPECT_EQ(Printed(), "zxRenderWorldLocal::ResizeInteractionTable: overflowed interactionTableWidth, dumping\n");

	// Lights outgrow it the same way; a map reset frees it.
	world->GenerateAllInteractions();
	// The rebuilt table again has 103 rows for its 3 lights. Lights 3 to 102 fill them, and the
	// next one, handle 102 + 1, has no row.
	for (int i = 3; i < 103; i++) {
		world->AddLightDef(&rl);
	}
	EXPECT_NE(world->interactionTable, nullptr);
	world->AddLightDef(&rl);
	EXPECT_EQ(world->interactionTable, nullptr);
	world->GenerateAllInteractions();
	// Dropping the definitions must take the table along, because its entries point to
	// interactions between them. The flag is cleared too.
	world->FreeDefs();
	EXPECT_EQ(world->interactionTable, nullptr);
	EXPECT_FALSE(world->generateAllInteractionsCalled);

	Set(r_useInteractionTable, "0");
	// With the setting off the call makes no table, and the pointer stays null.
	world->GenerateAllInteractions();
	EXPECT_EQ(world->interactionTable, nullptr);
}

// [SECTION] The scene

TEST_F(RenderWorldTest, RenderSceneChecksItsViewAndMakesThisWorldPrimary) {
	renderView_t view = {};
	view.width = 640;
	view.height = 480;
	view.fov_x = 90;
	view.fov_y = 0;
	view.viewaxis.Identity();
	// Opens a frame for the 2D drawing and the scenes below. EndFrame at the end of the test
	// closes it.
	tr.BeginFrame(640, 480);
	// One rectangle gives four vertices. They serve as a marker: as long as they are there,
	// RenderScene has not yet handed on the gathered 2D.
	tr.guiModel->DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, declManager->FindMaterial("wt/drawn"));
	ASSERT_EQ(tr.guiModel->Verts().Num(), 4);

	EXPECT_EQ(ErrorOf([&] { world->RenderScene(&view); }), "zxRenderWorld::RenderScene: bad FOVs: 90.000000, 0.000000");
	// The vertical angle that goes with 90 degrees across at 640 by 480: 2 * atan(480 / 640) is
	// about 73.74.
	view.fov_y = 73.74f;

	// Skipped before any work: the 2D stays gathered, no view is made.
	Set(r_skipFrontEnd, "1");
	world->RenderScene(&view);
	// Four vertices also show that the failed call above left the 2D alone, since the angles are
	// checked before it is handed on.
	EXPECT_EQ(tr.guiModel->Verts().Num(), 4);
	EXPECT_TRUE(renderSeamTrace.empty());
	EXPECT_EQ(tr.primaryWorld, nullptr);
	Set(r_skipFrontEnd, "0");

	view.time = 1500;
	world->RenderScene(&view);
	// The 2D gathered so far is sent off ahead of the scene, which keeps the drawing in the order
	// in which it was asked for.
	EXPECT_EQ(tr.guiModel->Verts().Num(), 0);
	EXPECT_FALSE(renderSeamTrace.empty());
	EXPECT_EQ(tr.primaryWorld, world);
	ASSERT_NE(tr.primaryView, nullptr);
	EXPECT_EQ(tr.primaryView->renderWorld, world);
	EXPECT_FALSE(tr.primaryView->isMirror);
	// The view's time is in milliseconds and floatTime in seconds: 1500 becomes 1.5.
	EXPECT_FLOAT_EQ(tr.primaryView->floatTime, 1.5f);
	// The scissor's upper edges are inclusive, so a width of 640 ends at 639 and a height of 480
	// at 479.
	EXPECT_EQ(tr.primaryView->scissor.x2, 639);
	EXPECT_EQ(tr.primaryView->scissor.y2, 479);

	// A left-handed axis is a mirror.
	view.viewaxis[1] = -view.viewaxis[1];
	// Negating one row of the identity turns its determinant from 1 to -1, and that sign is what
	// marks the view as a mirror.
	world->RenderScene(&view);
	EXPECT_TRUE(tr.primaryView->isMirror);

	// Before OpenGL runs nothing happens.
	renderSeamTrace.clear();
	glConfig.isInitialized = false;
	world->RenderScene(&view);
	EXPECT_TRUE(renderSeamTrace.empty());
	// Set back before EndFrame, which has to finish the frame that BeginFrame opened with OpenGL
	// running.
	glConfig.isInitialized = true;
	tr.EndFrame(nullptr, nullptr);
}

// [SECTION] Surface materials

TEST_F(RenderWorldTest, GlobalOverridesReplaceOnlyDrawnMaterials) {
	const zxMaterial *drawn = declManager->FindMaterial("wt/drawn");
	const zxMaterial *hull = declManager->FindMaterial("wt/hull");
	const zxMaterial *custom = declManager->FindMaterial("wt/custom");
	const zxMaterial *shader = drawn;
	// With neither override set the function returns false and leaves the caller's pointer as it
	// was.
	EXPECT_FALSE(R_GlobalShaderOverride(&shader));
	EXPECT_EQ(shader, drawn);

	Set(r_materialOverride, "wt/skinned");
	EXPECT_TRUE(R_GlobalShaderOverride(&shader));
	EXPECT_STREQ(shader->GetName(), "wt/skinned");

	// The setting still names wt/skinned, so getting the custom material shows that the view's own
	// override comes first.
	tr.primaryRenderView.globalMaterial = custom;
	shader = drawn;
	EXPECT_TRUE(R_GlobalShaderOverride(&shader));
	EXPECT_EQ(shader, custom);
	shader = hull;
	// Both overrides are set at this point, and still a material that is not drawn keeps its
	// place.
	EXPECT_FALSE(R_GlobalShaderOverride(&shader));
	EXPECT_EQ(shader, hull);
	// tr is shared between tests, so the override is taken out again.
	tr.primaryRenderView.globalMaterial = nullptr;
}

TEST_F(RenderWorldTest, SkinsAndCustomMaterialsRemapDrawnSurfaces) {
	const zxMaterial *drawn = declManager->FindMaterial("wt/drawn");
	const zxMaterial *hull = declManager->FindMaterial("wt/hull");
	const zxMaterial *deformed = declManager->FindMaterial("wt/deformed");
	const zxMaterial *custom = declManager->FindMaterial("wt/custom");
	const zxMaterial *skinned = declManager->FindMaterial("wt/skinned");
	const zxDeclSkin *skin = declManager->FindSkin("wt/skin");
	// The inputs of one remap and the material that should come back, where null means that the
	// surface is not drawn.
	struct remap_t {
		const zxMaterial *shader;
		const zxDeclSkin *skin;
		const zxMaterial *customShader;
		const zxMaterial *result;
	};
	// The order of the checks decides. A null or undrawn material comes back as it is, a custom
	// material then wins over the skin, and the skin is asked last. A deformed material gives null
	// under a custom one, but it is kept when there is just a skin that does not remap it.
	const std::vector<remap_t> cases = {
		{ nullptr, skin, custom, nullptr },	 { hull, skin, custom, hull },		  { deformed, nullptr, custom, nullptr },
		{ drawn, skin, custom, custom },	 { drawn, skin, nullptr, skinned },	  { deformed, skin, nullptr, deformed },
		{ drawn, nullptr, nullptr, drawn },
	};
	for (size_t i = 0; i < cases.size(); i++) {
		EXPECT_EQ(R_RemapShaderBySkin(cases[i].shader, cases[i].skin, cases[i].customShader), cases[i].result) << i;
	}
}

// [SECTION] The empty world

TEST_F(RenderWorldTest, TheEmptyWorldIsOneAreaUnderOneNode) {
	EXPECT_EQ(world->mapName, "");
	// There is no file behind this world, so its time stamp is -1.
	EXPECT_EQ(world->mapTimeStamp, -1);
	ASSERT_EQ(world->NumAreas(), 1);
	ASSERT_NE(world->areaNodes, nullptr);
	const areaNode_t &node = world->areaNodes[0];
	// The normal is zero and the constant is 1, so every point evaluates to 1 and lies in front.
	// Both children are -1, which is area 0, so the whole of space falls into the one area.
	EXPECT_EQ(node.plane, zxPlane(0, 0, 0, 1));
	EXPECT_EQ(node.children[0], -1);
	EXPECT_EQ(node.children[1], -1);
	EXPECT_EQ(world->portalAreas[0].areaNum, 0);
	// An area's list is a circle through a head that belongs to the area. When the list is empty,
	// the head points to itself.
	EXPECT_EQ(world->portalAreas[0].entityRefs.areaNext, &world->portalAreas[0].entityRefs);
	EXPECT_EQ(world->portalAreas[0].lightRefs.areaPrev, &world->portalAreas[0].lightRefs);
	for (const zxVec3 &p : { zxVec3(0, 0, 0), zxVec3(-1e6f, 3, 1e6f) }) {
		EXPECT_EQ(world->PointInArea(p), 0);
	}

	// A fresh world has no areas at all.
	zxRenderWorldLocal fresh;
	// Before InitFromMap there is no tree. The queries still answer, with -1 for no area and a
	// count of 0, instead of reading a missing node.
	EXPECT_EQ(fresh.NumAreas(), 0);
	EXPECT_EQ(fresh.PointInArea(vec3_origin), -1);
	int areas[2];
	EXPECT_EQ(fresh.BoundsInAreas(zxBounds(vec3_origin, zxVec3(1, 1, 1)), areas, 2), 0);

	// Emptied again, its definitions go with the old world.
	const renderEntity_t re = Entity();
	world->AddEntityDef(&re);
	// A null name makes the empty world just as "" does.
	EXPECT_TRUE(world->InitFromMap(nullptr));
	// The entry can still be read because dropping the definitions nulls it without shortening the
	// list.
	EXPECT_EQ(world->entityDefs[0], nullptr);
	EXPECT_EQ(world->NumAreas(), 1);
	world->FreeWorld();
	EXPECT_EQ(world->mapName, "<FREED>");
	// FreeWorld leaves less than the empty world does: no area and no tree.
	EXPECT_EQ(world->NumAreas(), 0);
	EXPECT_EQ(world->areaNodes, nullptr);
}

TEST_F(RenderWorldTest, AMapFileNeedsItsHeader) {
	// The .map ending is replaced by .proc to find the file. If it is missing the call returns
	// false, but the world is usable because it falls back to the single empty area.
	EXPECT_FALSE(world->InitFromMap("maps/none.map"));
	EXPECT_EQ(Printed(), "zxRenderWorldLocal::InitFromMap: maps/none.proc not found\n");
	EXPECT_EQ(world->NumAreas(), 1);

	TestCommon().Reset();
	EXPECT_FALSE(world->InitFromMap("maps/bad"));
	EXPECT_EQ(Printed(), "zxRenderWorldLocal::InitFromMap: bad id 'mapProcFile002' instead of 'mapProcFile003'\n");
	EXPECT_EQ(world->mapName, "maps/bad");
	// A bad header is found after the old world has been freed and the new name set. Nothing is
	// built in its place, so this failure leaves no area at all.
	EXPECT_EQ(world->NumAreas(), 0);

	EXPECT_TRUE(world->InitFromMap("maps/good.map"));
	EXPECT_EQ(world->mapName, "maps/good.map");
	EXPECT_NE(world->mapTimeStamp, -1);
	EXPECT_EQ(world->PointInArea(vec3_origin), 0);
	const renderEntity_t re = Entity();
	// The map's own area model is already an entity and holds handle 0, so the first one added
	// from outside gets 1.
	EXPECT_EQ(world->AddEntityDef(&re), 1);
	TestCommon().Reset();
	// The name and the file are unchanged, so the geometry is kept and not read again. The
	// definitions are dropped all the same, and the world's own are added anew.
	EXPECT_TRUE(world->InitFromMap("maps/good.map"));
	EXPECT_EQ(Printed(), "zxRenderWorldLocal::InitFromMap: retaining existing map\n");
	// The game's entity is gone; the area's world entity is back at handle 0.
	ASSERT_NE(world->entityDefs[0], nullptr);
	EXPECT_STREQ(world->entityDefs[0]->parms.hModel->Name(), "_area0");
	EXPECT_EQ(world->entityDefs[1], nullptr);
}

// [SECTION] Commands

TEST_F(RenderWorldTest, TheListingsCountDefinitionsInteractionsAndReferences) {
	// The commands work on the renderer's primary world and not on one passed to them, so the
	// fixture's world is put there first.
	tr.primaryWorld = world;
	const renderEntity_t re = Entity();
	world->AddEntityDef(&re);
	world->AddEntityDef(&re);
	// Leaves entry 0 empty, which the listing shows as FREED and does not count as active.
	world->FreeEntityDef(0);
	renderLight_t rl = PointLight(vec3_origin, 100);
	world->AddLightDef(&rl);
	rl.shader = nullptr;
	world->AddLightDef(&rl);
	TestCommon().Reset();
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "listRenderEntityDefs");
	EXPECT_EQ(Printed(), "   0: FREED\n   1:   0 intr  1 refs wt_box\ntotal active: 1\n");
	TestCommon().Reset();
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "listRenderLightDefs");
	// The light with no material of its own is listed under the default it was given. The 2 area
	// references are one for each light in the single area.
	EXPECT_EQ(Printed(), "   0:   0 intr  1 refs wt/light\n   1:   0 intr  1 refs lights/defaultpointlight\n"
						 "2 lightDefs, 0 interactions, 2 areaRefs\n");

	// Nothing without a primary world.
	tr.primaryWorld = nullptr;
	TestCommon().Reset();
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "listRenderLightDefs");
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "modulateLights 1 1 1");
	// Without a primary world both commands return silently, even though modulateLights was given
	// all its arguments.
	EXPECT_EQ(Printed(), "");
}

TEST_F(RenderWorldTest, ModulateLightsScalesTheColourOfEveryLight) {
	tr.primaryWorld = world;
	renderLight_t rl = PointLight(vec3_origin, 100);
	// A start of 0.8 tells scaling from setting: 0.8 * 0.5 is 0.4, while green and blue start at 1
	// and end at 0.5. The fourth value is not touched.
	rl.shaderParms[0] = 0.8f;
	world->AddLightDef(&rl);
	world->AddLightDef(&rl);
	// Two values instead of three print the usage line and leave the lights as they were.
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "modulateLights 0.5 0.5");
	EXPECT_EQ(Printed(), "usage: modulateLights <redFloat> <greenFloat> <blueFloat>\n");
	EXPECT_FLOAT_EQ(world->lightDefs[0]->parms.shaderParms[0], 0.8f);
	TestCommon().Reset();
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "modulateLights 0.5 0.5 0.5");
	EXPECT_EQ(Printed(), "modulated 2 lights\n");
	for (int i = 0; i < 2; i++) {
		EXPECT_FLOAT_EQ(world->lightDefs[i]->parms.shaderParms[0], 0.4f);
		EXPECT_FLOAT_EQ(world->lightDefs[i]->parms.shaderParms[1], 0.5f);
		EXPECT_FLOAT_EQ(world->lightDefs[i]->parms.shaderParms[2], 0.5f);
		EXPECT_FLOAT_EQ(world->lightDefs[i]->parms.shaderParms[3], 1.0f);
	}
}

TEST_F(RenderWorldTest, RegenerateWorldPlacesEveryDefinitionAgain) {
	const renderEntity_t re = Entity();
	world->AddEntityDef(&re);
	world->AddEntityDef(&re);
	const renderLight_t rl = PointLight(zxVec3(5, 5, 5), 100);
	world->AddLightDef(&rl);
	// A second world with a light of its own shows whether the command reaches beyond the
	// fixture's world.
	zxRenderWorldLocal *other = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
	other->InitFromMap("");
	other->AddLightDef(&rl);
	const int entityRefs = tr.pc.c_entityReferences;
	const int lightRefs = tr.pc.c_lightReferences;
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "regenerateWorld");
	// The text must begin with this line. The allocation count after it varies, so it is not
	// compared.
	EXPECT_EQ(Printed().rfind("Regenerated world, staticAllocCount = ", 0), 0u) << Printed();
	// The two entities are both in the first world, while each world has one light, so both
	// counters rise by 2.
	EXPECT_EQ(tr.pc.c_entityReferences, entityRefs + 2);
	EXPECT_EQ(tr.pc.c_lightReferences, lightRefs + 2);
	for (zxRenderWorldLocal *w : { world, other }) {
		EXPECT_EQ(LightsIn(w->portalAreas[0]), std::vector<int>{ 0 });
		// One reference for each light means that the old references were taken away before the
		// new ones were made.
		EXPECT_EQ(ChainLength(w->lightDefs[0]->references), 1);
		EXPECT_NE(w->lightDefs[0]->frustumTris, nullptr);
	}
	// The entities are placed again in the order of their handles, and since they join at the tail
	// the list comes out as 0, 1.
	EXPECT_EQ(EntitiesIn(world->portalAreas[0]), (std::vector<int>{ 0, 1 }));

	// Freed derived data leaves the definitions in no area.
	R_FreeDerivedData();
	EXPECT_TRUE(EntitiesIn(world->portalAreas[0]).empty());
	EXPECT_TRUE(LightsIn(other->portalAreas[0]).empty());
	// The definition itself stays in the list. What goes is the data worked out from it, which
	// RegenerateWorld can build again.
	EXPECT_EQ(world->lightDefs[0]->frustumTris, nullptr);
	// Called on one world, this leaves the other as it is, unlike the command.
	world->RegenerateWorld();
	EXPECT_EQ(EntitiesIn(world->portalAreas[0]).size(), 2u);
	tr.FreeRenderWorld(other);

	// The entities of one model lose their references before it goes.
	R_CheckForEntityDefsUsingModel(&box);
	EXPECT_TRUE(EntitiesIn(world->portalAreas[0]).empty());
	EXPECT_EQ(LightsIn(world->portalAreas[0]).size(), 1u);
}

} // namespace
