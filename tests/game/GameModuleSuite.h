#ifndef NORV_TESTS_GAME_GAMEMODULESUITE_H
#define NORV_TESTS_GAME_GAMEMODULESUITE_H

// The frame of a suite that drives our game module: its own file system, holding the
// renderer's materials the maps name, under the declaration manager; the module keeps the
// pointers it was loaded with, so the suite loads it after this and shuts it down before the
// end.

#include <string>

#include "framework/DeclManagerLocal.h"
#include "framework/GameInterface.h"
#include "tests/support/TestFileSystem.h"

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

#endif
