// What the articulated-figure editor asks of our game module, loaded as built: the model of a
// model definition, a figure's test entity in front of the player, the figure's entities
// following the edited declaration, the view settings drawn over them and "deleteSelected".

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "cm/CollisionModel.h"
#include "framework/DeclAF.h"
#include "framework/File.h"
#include "renderer/ModelManager.h"
#include "tests/game/GameModuleSuite.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/NullRenderWorld.h"
#include "tests/support/StaticModels.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/geometry/JointTransform.h"

namespace {

// Records the debug drawing the game hands it for the next view, and the render entities it
// keeps.
class zxDebugRecordingWorld : public zxNullRenderWorld {
public:
	std::map<qhandle_t, renderEntity_t> entityDefs;
	std::map<qhandle_t, std::vector<zxJointMat>> jointsOf;
	qhandle_t next = 1;
	qhandle_t AddEntityDef(const renderEntity_t *re) override {
		UpdateEntityDef(next, re);
		return next++;
	}
	void UpdateEntityDef(qhandle_t h, const renderEntity_t *re) override {
		entityDefs[h] = *re;
		jointsOf[h].assign(re->joints, re->joints + re->numJoints);
	}
	void FreeEntityDef(qhandle_t h) override {
		entityDefs.erase(h);
		jointsOf.erase(h);
	}

	std::vector<std::string> lines, texts, boxes;
	// To whole units, so that a turned figure's -0 reads as 0.
	static std::string At(const zxVec3 &v) {
		return std::to_string(std::lround(v.x)) + " " + std::to_string(std::lround(v.y)) + " " +
			   std::to_string(std::lround(v.z));
	}
	void DebugLine(const zxVec4 &, const zxVec3 &start, const zxVec3 &end, const int, const bool) override {
		lines.push_back(At(start) + " - " + At(end));
	}
	void DebugBounds(const zxVec4 &, const zxBounds &, const zxVec3 &org, const int) override {
		boxes.push_back(At(org));
	}
	void DrawText(const char *text, const zxVec3 &origin, float, const zxVec4 &, const zxMat3 &, const int, const int,
				  bool) override {
		texts.push_back(std::string(text) + " @ " + At(origin));
	}
	void Reset() { lines.clear(), texts.clear(), boxes.clear(); }
};

class GameEditAF : public zxGameModuleTest<GameEditAF> {
public:
	static void AddFiles(zxTestFileSystem &files) {
		files.AddFile("af/walker.af", "articulatedFigure walker {\n\tsettings {\n\t\tmodel \"walker\"\n\t}\n"
									  "\tbody \"chest\" {\n\t\tjoint \"origin\"\n"
									  "\t\tmodel box( ( -1, -1, -1 ), ( 1, 1, 1 ) )\n\t\torigin ( 0, 0, 0 )\n\t}\n}\n");
		// chest above leg; hip joins them, rope ties the leg to the world.
		files.AddFile("af/pair.af", "articulatedFigure pair {\n"
								    "\tbody \"chest\" {\n\t\tjoint \"origin\"\n\t\tmodel box( ( -1, -1, -1 ), ( 1, 1, 1 ) )\n\t\torigin ( 0, 0, 10 )\n\t}\n"
								    "\tbody \"leg\" {\n\t\tjoint \"knee\"\n\t\tmodel box( ( -1, -1, -1 ), ( 1, 1, 1 ) )\n\t\torigin ( 0, 0, -10 )\n\t}\n"
								    "\tballAndSocketJoint \"hip\" { body1 \"chest\" body2 \"leg\" anchor ( 0, 0, 0 ) }\n"
								    "\tballAndSocketJoint \"rope\" { body1 \"leg\" body2 \"world\" anchor ( 0, 0, 0 ) }\n}\n");
		// A root turned a quarter about z and a joint placed in the model's frame.
		files.AddFile("models/walker.md5mesh",
					  "MD5Version 10\ncommandline \"\"\nnumJoints 2\nnumMeshes 1\njoints {\n"
					  "\"origin\" -1 ( 0 0 5 ) ( 0 0 0.70710678 )\n\"knee\" 0 ( 3 4 5 ) ( 0 0 0 )\n}\n"
					  "mesh {\nshader \"models/walker\"\nnumverts 3\nvert 0 ( 0 0 ) 0 1\nvert 1 ( 0 0 ) 1 1\n"
					  "vert 2 ( 0 0 ) 2 1\nnumtris 1\ntri 0 0 1 2\nnumweights 3\nweight 0 0 1 ( 0 0 0 )\n"
					  "weight 1 1 1 ( 0 1 0 )\nweight 2 1 1 ( 0 0 1 )\n}\n");
		files.AddFile("def/walker.def", "model walker { mesh models/walker.md5mesh }\nmodel nomesh { }\n");
	}

protected:
	// A map of the player's start alone, the player spawned there.
	void Start(const char *origin, const char *angle) {
		const std::string path = "maps/afroom.map";
		fs->AddDiskFile(path, std::string("Version 2\n{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" "
										  "\"info_player_start\"\n\"origin\" \"") +
								  origin + "\"\n\"angle\" \"" + angle + "\"\n}\n");
		fs->AddFile("maps/afroom.proc", "mapProcFile003\n");
		module->InitFromNewMap(path.c_str(), &world, nullptr, true, false, 0, 0);
		module->SpawnPlayer(0);
	}
	static zxDeclAF *Walker() {
		return const_cast<zxDeclAF *>(static_cast<const zxDeclAF *>(declManager->FindType(DECL_AF, "walker", false)));
	}

	zxDebugRecordingWorld world;
};

} // namespace

TEST_F(GameEditAF, ModelByNameIsTheMeshOfTheModelDefinition) {
	testsupport::zxModelsWithoutRenderer models;
	zxRenderModel *model = edit->ANIM_GetModelFromName("walker");
	ASSERT_NE(model, nullptr);
	EXPECT_EQ(model, renderModelManager->FindModel("models/walker.md5mesh"));
	for (const char *none : { "nomesh", "nothing", "" }) {
		EXPECT_EQ(edit->ANIM_GetModelFromName(none), nullptr) << none;
	}
	EXPECT_EQ(edit->ANIM_GetModelFromName(nullptr), nullptr);
}

TEST_F(GameEditAF, ATestEntityStandsInFrontOfThePlayerAndFollowsTheEditedFigure) {
	testsupport::zxModelsWithoutRenderer models;
	// No player yet, no figure: nothing is spawned, and it says why.
	EXPECT_FALSE(edit->AF_SpawnEntity("walker"));
	Start("16 32 0", "90");
	EXPECT_FALSE(edit->AF_SpawnEntity("nobody"));
	EXPECT_EQ(TestCommon().warnings.size(), 2u);

	ASSERT_TRUE(edit->AF_SpawnEntity("walker"));
	zxEntity *ent = edit->FindEntity("func_articulatedfigure_1");
	ASSERT_NE(ent, nullptr);
	zxVec3 origin;
	edit->EntityGetOrigin(ent, origin);
	EXPECT_TRUE(origin.Compare(zxVec3(16, 112, 0), 0.01f)) << origin.ToString();
	const zxDict *args = edit->EntityGetSpawnArgs(ent);
	ASSERT_NE(args, nullptr);
	EXPECT_STREQ(args->GetString("articulatedFigure"), "walker");
	EXPECT_STREQ(args->GetString("model"), "walker");
	// A second one takes the next name.
	ASSERT_TRUE(edit->AF_SpawnEntity("walker"));
	EXPECT_NE(edit->FindEntity("func_articulatedfigure_2"), nullptr);

	// The edit reaches every entity of the figure, in memory, before any save.
	Walker()->model = "runner";
	edit->AF_UpdateEntities("WALKER");
	EXPECT_STREQ(edit->EntityGetSpawnArgs(ent)->GetString("model"), "runner");
	EXPECT_STREQ(edit->EntityGetSpawnArgs(edit->FindEntity("func_articulatedfigure_2"))->GetString("model"),
				 "runner");
	edit->AF_UpdateEntities("nobody");
	Walker()->model = "walker";
}

TEST_F(GameEditAF, TheViewSettingsDrawTheFiguresBodiesAndConstraints) {
	Start("0 0 0", "90");
	// Turned a quarter: the figure's up stays up, its bodies stand 80 units along y.
	ASSERT_TRUE(edit->AF_SpawnEntity("pair"));
	const std::vector<std::string> none;
	const struct {
		const char *setting;
		std::vector<std::string> boxes, texts, lines;
	} cases[] = {
		{ "af_showBodies", { "0 80 10", "0 80 -10" }, none, none },
		{ "af_showBodyNames", none, { "chest @ 0 80 10", "leg @ 0 80 -10" }, none },
		// The rope has no second body to end at.
		{ "af_showConstraints", none, none, { "0 80 10 - 0 80 -10" } },
		{ "af_showConstraintNames", none, { "hip @ 0 80 0" }, none },
		{ "af_showMass", none, none, none },
	};
	for (const auto &c : cases) {
		world.Reset();
		cvarSystem->SetCVarBool(c.setting, true);
		EXPECT_TRUE(module->Draw(0));
		cvarSystem->SetCVarBool(c.setting, false);
		EXPECT_EQ(world.boxes, c.boxes) << c.setting;
		EXPECT_EQ(world.texts, c.texts) << c.setting;
		EXPECT_EQ(world.lines, c.lines) << c.setting;
	}
	// Every setting the editor binds exists, off until the user sets it.
	for (const char *name : { "af_showBodies", "af_showBodyNames", "af_showConstraints", "af_showConstraintNames",
							  "af_showLimits", "af_showActive", "af_showTrees", "af_showMass" }) {
		const zxCVar *cvar = cvarSystem->Find(name);
		ASSERT_NE(cvar, nullptr) << name;
		EXPECT_EQ(cvar->GetInteger(), 0) << name;
	}
}

TEST_F(GameEditAF, DeleteSelectedDeletesTheSelectionAndNothingElse) {
	testsupport::zxModelsWithoutRenderer models;
	Start("0 0 0", "0");
	for (int i = 0; i < 3; i++) {
		ASSERT_TRUE(edit->AF_SpawnEntity("walker"));
	}
	zxEntity *first = edit->FindEntity("func_articulatedfigure_1");
	zxEntity *third = edit->FindEntity("func_articulatedfigure_3");
	// Nothing selected: nothing goes.
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "deleteSelected");
	EXPECT_NE(edit->FindEntity("func_articulatedfigure_1"), nullptr);

	edit->AddSelectedEntity(first);
	edit->AddSelectedEntity(third);
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "deleteSelected");
	EXPECT_EQ(edit->FindEntity("func_articulatedfigure_1"), nullptr);
	EXPECT_EQ(edit->FindEntity("func_articulatedfigure_3"), nullptr);
	EXPECT_NE(edit->FindEntity("func_articulatedfigure_2"), nullptr);
	zxEntity *selected[4];
	EXPECT_EQ(edit->GetSelectedEntities(selected, 4), 0);
	EXPECT_EQ(edit->EntityGetSpawnArgs(first), nullptr) << "a deleted entity is no longer answered";
}

TEST_F(GameEditAF, AFiguresEntityShowsItsModelInTheBindPose) {
	testsupport::zxModelsWithoutRenderer models;
	Start("0 0 0", "0");
	ASSERT_TRUE(edit->AF_SpawnEntity("walker"));
	ASSERT_EQ(world.entityDefs.size(), 1u);
	const qhandle_t h = world.entityDefs.begin()->first;
	const renderEntity_t &re = world.entityDefs[h];
	EXPECT_EQ(re.hModel, renderModelManager->FindModel("models/walker.md5mesh")) << "the definition's mesh";
	EXPECT_TRUE(re.origin.Compare(zxVec3(80, 0, 0), 0.01f)) << re.origin.ToString();
	// Each joint where the model's file places it: the parent's turn follows the child's pose.
	ASSERT_EQ(re.numJoints, 2);
	EXPECT_TRUE(world.jointsOf[h][0].ToVec3().Compare(zxVec3(0, 0, 5), 0.001f)) << world.jointsOf[h][0].ToVec3().ToString();
	EXPECT_TRUE(world.jointsOf[h][1].ToVec3().Compare(zxVec3(3, 4, 5), 0.001f)) << world.jointsOf[h][1].ToVec3().ToString();

	// An edit to no model takes the model away; deleting the entity frees what it showed.
	Walker()->model = "";
	edit->AF_UpdateEntities("walker");
	EXPECT_TRUE(world.entityDefs.empty());
	Walker()->model = "walker";
	edit->AF_UpdateEntities("walker");
	ASSERT_EQ(world.entityDefs.size(), 1u);
	edit->EntityDelete(edit->FindEntity("func_articulatedfigure_1"));
	EXPECT_TRUE(world.entityDefs.empty());
}

TEST_F(GameEditAF, ASavedGameKeepsAFiguresTestEntity) {
	testsupport::zxModelsWithoutRenderer models;
	Start("0 0 0", "0");
	ASSERT_TRUE(edit->AF_SpawnEntity("walker"));
	zxFile_Memory saved("save");
	module->SaveGame(&saved);
	saved.MakeReadOnly();
	module->MapShutdown();
	ASSERT_TRUE(world.entityDefs.empty());

	ASSERT_TRUE(module->InitFromSaveGame("maps/afroom.map", &world, nullptr, &saved, 0));
	zxEntity *ent = edit->FindEntity("func_articulatedfigure_1");
	ASSERT_NE(ent, nullptr);
	EXPECT_STREQ(edit->EntityGetSpawnArgs(ent)->GetString("articulatedFigure"), "walker");
	// Shown again, in front of where the player stood.
	ASSERT_EQ(world.entityDefs.size(), 1u);
	EXPECT_TRUE(world.entityDefs.begin()->second.origin.Compare(zxVec3(80, 0, 0), 0.01f));
}
