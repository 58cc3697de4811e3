// The render world's demo records: each record read back field by field, old demos without
// the later entity fields, the update-delete-update order of a changed visible definition,
// which worlds write what, the portal states at the start of recording, the stream's errors
// and the trace lines.

#include <cstring>
#include <string>
#include <vector>

#include "framework/DemoFile.h"
#include "framework/Session.h"
#include "renderer/ModelManager.h"
#include "tests/renderer/WorldTest.h"
#include "zxlib/geometry/JointTransform.h"

namespace {

// Two areas joined by one portal, a 20 by 20 window at x = 100. The node's plane, -x + 100 = 0,
// lies at the same x, so the portal sits exactly where the areas meet.
const char *const TWO_ROOMS = "mapProcFile003\ninterAreaPortals { 2 1\n"
							  "4 0 1 ( 100 -10 -10 ) ( 100 10 -10 ) ( 100 10 10 ) ( 100 -10 10 )\n}\n"
							  "nodes { 1\n( -1 0 0 100 ) -1 -2\n}\n"
							  "model { \"_area0\" 0 }\nmodel { \"_area1\" 0 }\n";

// Records from one world and plays back into another, so whatever the second world holds can only
// have come through the demo file. The session's world and demo version are globals, so they are
// saved in SetUp and put back in TearDown.
class RenderDemo : public zxWorldTest {
protected:
	void SetUp() override {
		zxWorldTest::SetUp();
		cvarSystem->SetCVarInteger("com_compressDemos", 0);
		savedRw = session->rw;
		savedVersion = session->renderdemoVersion;
		session->rw = world;
		session->renderdemoVersion = 101;
		other = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
		other->InitFromMap("");
		// Puts the map where InitFromMap("maps/rooms") finds it, both for direct loads and for a
		// load replayed from a demo.
		decls->fs.Add("maps/rooms.proc", TWO_ROOMS);
	}
	void TearDown() override {
		// Recording ends before the worlds go, because freeing an archived definition writes a
		// delete record.
		StopWriting();
		session->rw = savedRw;
		session->renderdemoVersion = savedVersion;
		tr.FreeRenderWorld(other);
		zxWorldTest::TearDown();
	}

	void StartWriting() {
		// The session gets a bare pointer while the fixture keeps ownership, so the file has to
		// outlive session->writeDemo. StopWriting therefore clears the pointer before it destroys
		// the file.
		out.reset(new zxDemoFile);
		ASSERT_TRUE(out->OpenForWriting("demos/r.demo"));
		session->writeDemo = out.get();
	}
	void StopWriting() {
		session->writeDemo = nullptr;
		out.reset();
	}
	// Plays the recorded stream on the other world: each command as the player's trace
	// names it, "END" for a frame end.
	std::vector<std::string> Play(renderView_t *view = nullptr) {
		// Destroying the writer closes the file, so the reader below finds all of the recorded
		// stream.
		StopWriting();
		zxDemoFile in;
		EXPECT_TRUE(in.OpenForReading("demos/r.demo"));
		renderView_t scratch = {};
		std::vector<std::string> commands;
		// The trace is switched on for the playback alone, and a test's own r_showDemo setting is
		// put back afterwards.
		const std::string show = r_showDemo.GetString();
		r_showDemo.SetBool(true);
		int tag = 0;
		// ReadInt returns the number of bytes read, so anything but 4 is the end of the stream.
		// The tag is consumed here, and ProcessDemoCommand then reads the command and its fields.
		// A record read too short or too long shows up as a wrong tag on the next round.
		while (in.ReadInt(tag) == 4) {
			EXPECT_EQ(tag, DS_RENDER);
			const size_t before = TestCommon().printed.size();
			const bool ended = other->ProcessDemoCommand(&in, view ? view : &scratch, nullptr);
			const std::string trace = TestCommon().printed.substr(before);
			// Cuts the new trace text at its first colon or newline: "DC_UPDATE_LIGHTDEF: 5"
			// becomes "DC_UPDATE_LIGHTDEF". The length taken before the command keeps the text of
			// earlier commands out.
			commands.push_back(ended ? "END" : trace.substr(0, trace.find_first_of(":\n")));
		}
		r_showDemo.SetString(show.c_str());
		return commands;
	}
	// The ints as a stream, after the section tag.
	void Stream(const std::vector<int> &ints) {
		// The file is closed when d goes out of scope, before PlayStream opens it again.
		zxDemoFile d;
		ASSERT_TRUE(d.OpenForWriting("demos/s.demo"));
		for (int v : ints) {
			d.WriteInt(v);
		}
	}
	// Runs a single command from the file written by Stream. No section tag is read first, so the
	// first int has to be the command itself.
	std::string PlayStream() {
		zxDemoFile in;
		EXPECT_TRUE(in.OpenForReading("demos/s.demo"));
		renderView_t view = {};
		return ErrorOf([&] { other->ProcessDemoCommand(&in, &view, nullptr); });
	}

	// Gives the fields differing values, so that two fields swapped between writer and reader are
	// noticed. The joints stay the caller's: the array needs room for two and must live as long as
	// the entity is used.
	renderEntity_t FullEntity(zxJointMat *joints) {
		renderEntity_t re = Entity(zxVec3(1, 2, 3));
		re.hModel = renderModelManager->FindModel("wt_demo_model");
		re.entityNum = 17;
		re.bodyId = 4;
		re.bounds = zxBounds(zxVec3(-1, -2, -3), zxVec3(4, 5, 6));
		re.suppressSurfaceInViewID = 1;
		re.suppressShadowInViewID = 2;
		re.suppressShadowInLightID = 3;
		re.allowSurfaceInViewID = 5;
		re.axis = zxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1);
		re.customShader = declManager->FindMaterial("wt/custom");
		re.referenceShader = declManager->FindMaterial("wt/drawn");
		re.customSkin = declManager->FindSkin("wt/skin");
		for (int i = 0; i < MAX_ENTITY_SHADER_PARMS; i++) {
			re.shaderParms[i] = 0.5f * static_cast<float>(i);
		}
		re.numJoints = 2;
		re.joints = joints;
		for (int j = 0; j < 2; j++) {
			for (int k = 0; k < 12; k++) {
				// Each float tells its joint and place: float 3 of joint 1 is 103.
				joints[j].ToFloatPtr()[k] = static_cast<float>(j * 100 + k);
			}
		}
		re.modelDepthHack = 0.25f;
		re.noSelfShadow = true;
		re.noDynamicInteractions = true;
		re.forceUpdate = true;
		// As the numbers of a section tag and a frame end, which an old reader meets them as.
		re.timeGroup = DS_RENDER;
		re.xrayIndex = DC_END_FRAME;
		return re;
	}

	std::unique_ptr<zxDemoFile> out;
	zxRenderWorldLocal *other = nullptr;
	zxRenderWorld *savedRw = nullptr;
	int savedVersion = 0;
};

TEST_F(RenderDemo, EntityRecordsReadBackFieldByField) {
	alignas(16) zxJointMat joints[2];
	const renderEntity_t re = FullEntity(joints);
	// The same record is read once as a current demo and once as an old one. Version 101 takes the
	// last two ints as timeGroup and xrayIndex. Version 1 stops before them, meets DS_RENDER and
	// DC_END_FRAME as a tag and a command, and so reports one more frame end.
	for (int version : { 101, 1 }) {
		StartWriting();
		world->WriteRenderEntity(3, &re);
		out->WriteInt(DS_RENDER);
		out->WriteInt(DC_END_FRAME);
		// Changed only after the record is written, so the setting affects the reader and not the
		// writer. On the second pass the version is still 101 while writing.
		session->renderdemoVersion = version;
		// A version 1 reader leaves the last two fields to be read as the next command.
		using names = std::vector<std::string>;
		const names expected = version >= 2 ? names{ "DC_UPDATE_ENTITYDEF", "END" }
											: names{ "DC_UPDATE_ENTITYDEF", "END", "END" };
		EXPECT_EQ(Play(), expected) << version;
		const renderEntity_t *got = other->GetRenderEntity(3);
		ASSERT_NE(got, nullptr);
		EXPECT_EQ(got->hModel, re.hModel);
		EXPECT_EQ(got->entityNum, 17);
		EXPECT_EQ(got->bodyId, 4);
		EXPECT_EQ(got->bounds[0], re.bounds[0]);
		EXPECT_EQ(got->bounds[1], re.bounds[1]);
		EXPECT_EQ(got->suppressSurfaceInViewID, 1);
		EXPECT_EQ(got->suppressShadowInViewID, 2);
		EXPECT_EQ(got->suppressShadowInLightID, 3);
		EXPECT_EQ(got->allowSurfaceInViewID, 5);
		EXPECT_EQ(got->origin, re.origin);
		EXPECT_EQ(got->axis, re.axis);
		EXPECT_EQ(got->customShader, re.customShader);
		EXPECT_EQ(got->referenceShader, re.referenceShader);
		EXPECT_EQ(got->customSkin, re.customSkin);
		EXPECT_EQ(memcmp(got->shaderParms, re.shaderParms, sizeof(re.shaderParms)), 0);
		ASSERT_EQ(got->numJoints, 2);
		ASSERT_NE(got->joints, nullptr);
		// The reader's joint array has to start on a 16-byte boundary, like the aligned array it
		// was written from.
		EXPECT_EQ(reinterpret_cast<uintptr_t>(got->joints) % 16, 0u);
		EXPECT_EQ(memcmp(got->joints, joints, sizeof(joints)), 0);
		EXPECT_EQ(got->modelDepthHack, 0.25f);
		EXPECT_TRUE(got->noSelfShadow);
		EXPECT_FALSE(got->noShadow);
		EXPECT_TRUE(got->noDynamicInteractions);
		EXPECT_FALSE(got->weaponDepthHack);
		EXPECT_EQ(got->timeGroup, version >= 2 ? DS_RENDER : 0);
		EXPECT_EQ(got->xrayIndex, version >= 2 ? DC_END_FRAME : 0);
		EXPECT_EQ(got->callback, nullptr);
		EXPECT_EQ(got->referenceSound, nullptr);
		// Empties slot 3, so the second pass cannot succeed on what the first one left there.
		other->FreeEntityDef(3);
	}
}

TEST_F(RenderDemo, LightViewAndMapRecordsReadBack) {
	renderLight_t rl = ProjectedLight(zxVec3(5, 6, 7), 64);
	rl.suppressLightInViewID = 3;
	rl.allowLightInViewID = 4;
	rl.noSpecular = true;
	rl.parallel = true;
	rl.lightCenter.Set(1, 2, 3);
	rl.start.Set(0.5f, 0, 0);
	rl.lightId = 9;
	rl.shaderParms[12] = 2.5f;

	renderView_t view = {};
	view.viewID = 2;
	view.x = 10;
	view.y = 20;
	view.width = 300;
	view.height = 200;
	view.fov_x = 90;
	view.fov_y = 70;
	view.vieworg.Set(1, 2, 3);
	view.viewaxis = zxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1);
	view.cramZNear = true;
	view.viewAeloEntities = true;
	view.time = 1234;
	view.shaderParms[5] = 7;
	view.globalMaterial = declManager->FindMaterial("wt/drawn");

	// 254 characters are kept of a longer name.
	const std::string name254(254, 'm');
	world->mapName = (name254 + "cut").c_str();
	Set(r_showDemo, "1");
	StartWriting();
	// The map first: a load that finds no map empties the world.
	world->WriteLoadMap();
	world->WriteRenderLight(5, &rl);
	world->WriteRenderView(&view);
	// Drops the trace lines printed while writing, so the text searched below comes from the
	// playback.
	TestCommon().Reset();
	renderView_t read = {};
	// The two presets are chosen against the recorded view. viewAeloEntities was true there, so a
	// value still false shows that it is not in the record. globalMaterial starts non-null, so a
	// null afterwards shows that the reader cleared it.
	read.viewAeloEntities = false;
	read.globalMaterial = view.globalMaterial;
	EXPECT_EQ(Play(&read), (std::vector<std::string>{ "DC_LOADMAP", "DC_UPDATE_LIGHTDEF", "DC_RENDERVIEW" }));
	EXPECT_NE(Printed().find("DC_LOADMAP: " + name254 + "\n"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("DC_UPDATE_LIGHTDEF: 5\nDC_RENDERVIEW: 1234\n"), std::string::npos) << Printed();

	const renderLight_t *got = other->GetRenderLight(5);
	ASSERT_NE(got, nullptr);
	EXPECT_EQ(got->axis, rl.axis);
	EXPECT_EQ(got->origin, rl.origin);
	EXPECT_EQ(got->suppressLightInViewID, 3);
	EXPECT_EQ(got->allowLightInViewID, 4);
	EXPECT_FALSE(got->noShadows);
	EXPECT_TRUE(got->noSpecular);
	EXPECT_FALSE(got->pointLight);
	EXPECT_TRUE(got->parallel);
	// The vectors are compared pair by pair; those the test did not set still have to match what
	// ProjectedLight gave them.
	for (const auto &pair : { std::make_pair(got->lightRadius, rl.lightRadius), std::make_pair(got->lightCenter, rl.lightCenter),
							  std::make_pair(got->target, rl.target), std::make_pair(got->right, rl.right),
							  std::make_pair(got->up, rl.up), std::make_pair(got->start, rl.start),
							  std::make_pair(got->end, rl.end) }) {
		EXPECT_EQ(pair.first, pair.second);
	}
	EXPECT_EQ(got->lightId, 9);
	EXPECT_EQ(got->shader, rl.shader);
	EXPECT_EQ(got->shaderParms[12], 2.5f);
	EXPECT_EQ(got->prelightModel, nullptr);

	EXPECT_EQ(read.viewID, 2);
	EXPECT_EQ(read.x, 10);
	EXPECT_EQ(read.y, 20);
	EXPECT_EQ(read.width, 300);
	EXPECT_EQ(read.height, 200);
	EXPECT_EQ(read.fov_x, 90.0f);
	EXPECT_EQ(read.fov_y, 70.0f);
	EXPECT_EQ(read.vieworg, view.vieworg);
	EXPECT_EQ(read.viewaxis, view.viewaxis);
	EXPECT_TRUE(read.cramZNear);
	EXPECT_FALSE(read.forceUpdate);
	EXPECT_FALSE(read.viewAeloEntities); // not recorded: the caller's value stays
	EXPECT_EQ(read.time, 1234);
	EXPECT_EQ(read.shaderParms[5], 7.0f);
	EXPECT_EQ(read.globalMaterial, nullptr);
}

TEST_F(RenderDemo, AChangedVisibleDefinitionIsDeletedThenWrittenAgainOncePerChange) {
	Set(r_showDemo, "1");
	StartWriting();
	renderEntity_t re = Entity();
	const qhandle_t h = world->AddEntityDef(&re);
	const renderLight_t rl = PointLight(vec3_origin, 100);
	const qhandle_t l = world->AddLightDef(&rl);
	// A definition is written when it is on a view's lists, so a view with one entity and one
	// light is built by hand around the two definitions.
	viewEntity_t ve = {};
	ve.entityDef = world->entityDefs[h];
	viewLight_t vl = {};
	vl.lightDef = world->lightDefs[l];
	viewDef_t vd = {};
	vd.viewEntitys = &ve;
	vd.viewLights = &vl;
	TestCommon().Reset();
	world->WriteVisibleDefs(&vd);
	world->WriteVisibleDefs(&vd); // archived: nothing
	// A change to an archived entity gives a delete record and, at the next WriteVisibleDefs, a
	// fresh update. The second change below is never made visible again, so it leaves a delete
	// without an update, and the free that follows adds no second delete.
	re.origin.Set(1, 0, 0);
	world->UpdateEntityDef(h, &re);
	world->WriteVisibleDefs(&vd);
	re.origin.Set(2, 0, 0);
	world->UpdateEntityDef(h, &re);
	world->FreeEntityDef(h); // its change was written already
	world->FreeLightDef(l);
	EXPECT_EQ(Printed(), "write DC_UPDATE_ENTITYDEF: 0 = wt_box\n"
						 "write DC_UPDATE_LIGHTDEF: 0\n"
						 "write DC_DELETE_ENTITYDEF: 0\n"
						 "write DC_UPDATE_ENTITYDEF: 0 = wt_box\n"
						 "write DC_DELETE_ENTITYDEF: 0\n"
						 "write DC_DELETE_LIGHTDEF: 0\n");
}

TEST_F(RenderDemo, OnlyTheSessionsWorldWritesItsRecordsButEveryWorldItsPortals) {
	ASSERT_TRUE(other->InitFromMap("maps/rooms"));
	session->rw = world;
	StartWriting();
	renderEntity_t re = Entity();
	const renderView_t view = {};
	// These four calls leave nothing in the stream, because the session's world is the other one.
	// SetPortalState is not bound to that world and gives the four ints expected below.
	other->WriteRenderEntity(0, &re);
	other->WriteRenderView(&view);
	other->WriteLoadMap();
	other->WriteFreeEntity(0);
	other->SetPortalState(1, PS_BLOCK_VIEW);
	StopWriting();
	zxDemoFile in;
	ASSERT_TRUE(in.OpenForReading("demos/r.demo"));
	std::vector<int> ints;
	int v = 0;
	while (in.ReadInt(v) == 4) {
		ints.push_back(v);
	}
	EXPECT_EQ(ints, (std::vector<int>{ DS_RENDER, DC_SET_PORTAL_STATE, 1, PS_BLOCK_VIEW }));
}

TEST_F(RenderDemo, AClosedPortalIsRecordedAfterTheMapAtTheStart) {
	ASSERT_TRUE(world->InitFromMap("maps/rooms"));
	world->SetPortalState(1, PS_BLOCK_VIEW | PS_BLOCK_SOUND);
	renderEntity_t re = Entity();
	const qhandle_t h = world->AddEntityDef(&re);
	// Set by hand, as if an earlier demo had written the entity. StartWritingDemo has to clear it,
	// or the new demo would never receive the definition.
	world->entityDefs[h]->archived = true;
	StartWriting();
	world->StartWritingDemo(out.get());
	EXPECT_FALSE(world->entityDefs[h]->archived);
	// The entity is no longer archived, so freeing it writes no delete record and the playback
	// stays at two commands.
	world->FreeEntityDef(h);

	// The other world loads the same map and closes the same portal.
	EXPECT_EQ(Play(), (std::vector<std::string>{ "DC_LOADMAP", "DC_SET_PORTAL_STATE" }));
	EXPECT_EQ(other->mapName, "maps/rooms");
	EXPECT_EQ(other->GetPortalState(1), PS_BLOCK_VIEW | PS_BLOCK_SOUND);
}

// An entity record of zeros up to its joint count.
std::vector<int> WithJoints(int numJoints) {
	// Fifty ints come before the joint count: the command in the first place, then zeros, which
	// make the entity index 0. The count itself lands at index 50.
	std::vector<int> ints(50, 0);
	ints[0] = DC_UPDATE_ENTITYDEF;
	ints.push_back(numJoints);
	return ints;
}

TEST_F(RenderDemo, MalformedStreamsEndWithTheirErrors) {
	// Each row is a stream and the error it ends in, where an empty text means no error. In the
	// DC_LOADMAP row 304 and 240 equal the sizes of the entity and light records, which leaves the
	// 3 as the mismatch.
	const struct {
		std::vector<int> ints;
		const char *error;
	} cases[] = {
		{ { DC_BAD }, "Bad token in demo stream" },
		{ { DC_UPDATE_SOUNDOCCLUSION }, "Bad token in demo stream" },
		{ { 99 }, "Bad token in demo stream" },
		{ { DC_UPDATE_ENTITYDEF, -1 }, "ReadRenderEntity: index < 0" },
		{ { DC_UPDATE_LIGHTDEF, -2 }, "ReadRenderLight: index < 0 " },
		{ { DC_LOADMAP, 3, 304, 240 }, "Demo version mismatch.\n" },
		// The joint count is the stream's: never believed past its end.
		{ WithJoints(0x7fffffff), "ReadRenderEntity: the stream ends in joint 0 of 2147483647" },
		{ WithJoints(-5), "ReadRenderEntity: -5 joints" },
		// What is left of a deletion is not applied.
		{ { DC_DELETE_ENTITYDEF }, "" },
		{ { DC_DELETE_LIGHTDEF }, "" },
	};
	for (const auto &c : cases) {
		Stream(c.ints);
		EXPECT_EQ(PlayStream(), c.error) << c.ints[0];
	}
}

} // namespace
