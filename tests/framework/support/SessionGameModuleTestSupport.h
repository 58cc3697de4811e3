#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_SESSIONGAMEMODULETESTSUPPORT_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_SESSIONGAMEMODULETESTSUPPORT_H

// The saved-game ground with our game module as built in place of the recording one, on the
// script's room "box" over the real collision model.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cm/CollisionModel.h"
#include "renderer/RenderLocal.h"
#include "tests/framework/support/SessionSaveGameTestSupport.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/TestFileSystem.h"

class zxSessionGameModuleTest : public zxSessionSaveGameTest {
protected:
	void SetUp() override {
		// The module's lights are the render world's, whose light volumes are surfaces.
		R_InitTriSurfData();
		zxSessionSaveGameTest::SetUp();
		zxDeclFiles files;
		files["maps/box.map"] = ReadDisk(NORV_BOX_MAPS_DIR "maps/box.map");
		// The module walks the map's brushes; the render world only needs to load.
		files["maps/box.proc"] = MINIMAL_PROC;
		for (const char *m : { "materials/tracemodel.mtr", "materials/box.mtr" }) {
			files[m] = ReadDisk(std::string(NORV_SOURCE_ROOT "base/") + m);
		}
		AddFiles(files);
		Restart(files);
		ASSERT_FALSE(files["maps/box.map"].empty());
		// Its entry point takes this test's services each time.
		game = LoadGameModule(NORV_GAME_MODULE);
		ASSERT_NE(game, nullptr);
	}
	void TearDown() override {
		s.Stop();
		if (game) {
			game->Shutdown();
		}
		collisionModelManager->FreeMap();
		game = &module;
		zxSessionSaveGameTest::TearDown();
		R_ShutdownTriSurfData();
	}
	// The hashes of that many game tics.
	std::vector<int> Tics(int count) {
		std::vector<int> hashes;
		for (int i = 0; i < count; i++) {
			s.RunGameTic();
			hashes.push_back(s.loggedUsercmds[s.logIndex - 1].consistencyHash);
		}
		return hashes;
	}
	bool Has(const std::string &text) const { return Printed().find(text) != std::string::npos; }
	// Further files of the game data, there before the module loads.
	virtual void AddFiles(zxDeclFiles &files) {}
};

#endif
