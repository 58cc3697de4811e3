#ifndef NORV_TESTS_SUPPORT_LOADEDGAMEMODULE_H
#define NORV_TESTS_SUPPORT_LOADEDGAMEMODULE_H

// A built game module loaded into a test, benchmark or fuzz program the way the engine loads
// it: its entry point is handed the program's service pointers of the moment (the subsystems
// the program does not run are null) and its Init runs. It stays loaded for the process: its
// variables are registered with the program's registry.

#include <dlfcn.h>

#include <cstdio>

#include "aas/AASFileManager.h"
#include "cm/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/GameInterface.h"
#include "framework/StandIns.h"
#include "renderer/ModelManager.h"
#include "sys/Sys.h"

// Null (with the reason on stderr) when the module does not load or answers another version.
// *edit, when given, gets the module's editing interface.
inline zxGame *LoadGameModule(const char *path, zxGameEdit **edit = nullptr) {
	void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
	if (!handle) {
		fprintf(stderr, "%s\n", dlerror());
		return nullptr;
	}
	const GetGameAPI_t getAPI = reinterpret_cast<GetGameAPI_t>(dlsym(handle, "GetGameAPI"));
	if (!getAPI) {
		fprintf(stderr, "%s: no GetGameAPI\n", path);
		return nullptr;
	}
	gameImport_t import = {};
	import.version = GAME_API_VERSION;
	import.sys = sys;
	import.common = common;
	import.cmdSystem = cmdSystem;
	import.cvarSystem = cvarSystem;
	import.fileSystem = fileSystem;
	import.networkSystem = networkSystem;
	import.declManager = declManager;
	import.renderModelManager = renderModelManager;
	import.AASFileManager = AASFileManager;
	import.collisionModelManager = collisionModelManager;
	const gameExport_t *exported = getAPI(&import);
	if (!exported || exported->version != GAME_API_VERSION || !exported->game) {
		fprintf(stderr, "%s: wrong game API\n", path);
		return nullptr;
	}
	if (edit != nullptr) {
		*edit = exported->gameEdit;
	}
	exported->game->Init();
	return exported->game;
}

#endif
