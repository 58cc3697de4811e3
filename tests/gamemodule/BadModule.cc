// The game modules the engine must refuse or take as they are, one per BAD_MODULE value:
//   1 no GetGameAPI        2 version 12          3 version 14
//   4 a null record        5 a null game beside a game-edit object

#include "framework/GameInterface.h"

#define EXPORTED extern "C" __attribute__((visibility("default")))

#if BAD_MODULE == 1

EXPORTED int GetGameApi() {
	return GAME_API_VERSION;
}

#elif BAD_MODULE == 4

EXPORTED gameExport_t *GetGameAPI(gameImport_t *) {
	return nullptr;
}

#else

static zxGameEditNone gameEditOnly;
static gameExport_t answer;

EXPORTED gameExport_t *GetGameAPI(gameImport_t *) {
	answer.version = BAD_MODULE == 2 ? 12 : BAD_MODULE == 3 ? 14
															: GAME_API_VERSION;
	answer.game = nullptr;
	answer.gameEdit = BAD_MODULE == 5 ? &gameEditOnly : nullptr;
	return &answer;
}

#endif
