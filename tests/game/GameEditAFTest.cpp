// What the articulated-figure editor asks of our game module, loaded as built: the model of a
// model definition, a figure's test entity in front of the player, and the figure's entities
// following the edited declaration.

#include <gtest/gtest.h>

#include <string>

#include "cm/CollisionModel.h"
#include "framework/DeclAF.h"
#include "renderer/ModelManager.h"
#include "tests/game/GameModuleSuite.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/NullRenderWorld.h"
#include "tests/support/StaticModels.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

namespace {

class GameEditAF : public ::testing::Test {
protected:
	static zxTestFileSystem *fs;
	static zxGame *module;
	static zxGameEdit *edit;

	static void SetUpTestSuite() {
		fs = new zxTestFileSystem;
		fs->AddFile("af/walker.af", "articulatedFigure walker {\n\tsettings {\n\t\tmodel \"walker\"\n\t}\n"
									"\tbody \"chest\" {\n\t\tjoint \"origin\"\n"
									"\t\tmodel box( ( -1, -1, -1 ), ( 1, 1, 1 ) )\n\t\torigin ( 0, 0, 0 )\n\t}\n}\n");
		fs->AddFile("def/walker.def", "model walker { mesh models/walker.md5mesh }\nmodel nomesh { }\n");
		StartGameModuleSuite(fs, { "materials/tracemodel.mtr" });
		module = LoadGameModule(NORV_GAME_MODULE, &edit);
	}
	static void TearDownTestSuite() { EndGameModuleSuite(module, fs); }

	void SetUp() override {
		ASSERT_NE(module, nullptr) << "game module " NORV_GAME_MODULE " did not load";
		ASSERT_NE(edit, nullptr);
		TestCommon().Reset();
	}
	void TearDown() override {
		module->MapShutdown();
		collisionModelManager->FreeMap();
	}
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

	zxNullRenderWorld world;
};

zxTestFileSystem *GameEditAF::fs = nullptr;
zxGame *GameEditAF::module = nullptr;
zxGameEdit *GameEditAF::edit = nullptr;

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
