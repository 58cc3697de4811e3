#ifndef NORV_TESTS_GAME_GAMEMODULESUITE_H
#define NORV_TESTS_GAME_GAMEMODULESUITE_H

// The frame of a suite that drives our game module: its own file system, holding the
// renderer's materials the maps name, under the declaration manager; the module keeps the
// pointers it was loaded with, so the suite loads it after this and shuts it down before the
// end.

#include <gtest/gtest.h>

#include <string>

#include "cm/CollisionModel.h"
#include "framework/DeclManagerLocal.h"
#include "framework/GameInterface.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

inline void StartGameModuleSuite(zxTestFileSystem *fs, std::initializer_list<const char *> materials) {
	fileSystem = fs;
	zxLib::fileSystem = fs;
	for (const char *m : materials) {
		fs->AddFile(m, ReadDisk(std::string(NORV_SOURCE_ROOT "base/") + m));
	}
	declManagerLocal.Init();
}

inline void EndGameModuleSuite(zxGame *module, zxTestFileSystem *fs) {
	// In the engine's order: declarations the module parsed hold strings of the module's
	// pools, which go with it.
	declManagerLocal.Shutdown();
	if (module) {
		module->Shutdown();
	}
	fileSystem = &TestFileSystem();
	zxLib::fileSystem = &TestFileSystem();
	delete fs;
}

// The fixture of a suite over the module as built, loaded once for the suite after the files
// Suite::AddFiles gives; each test ends the map it started. Suite names the suite, so each
// keeps its own module and file system.
template <typename Suite>
class zxGameModuleTest : public ::testing::Test {
protected:
	static inline zxTestFileSystem *fs = nullptr;
	static inline zxGame *module = nullptr;
	static inline zxGameEdit *edit = nullptr;

	static void SetUpTestSuite() {
		fs = new zxTestFileSystem;
		Suite::AddFiles(*fs);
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
};

#endif
