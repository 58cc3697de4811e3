// The entry point of our game module, its only exported symbol.

#include "game/GameLocal.h"

static zxGameLocal gameLocal;
static zxGameEditLocal gameEditLocal;
static gameExport_t gameExport;

extern "C" __attribute__((visibility("default"))) gameExport_t *GetGameAPI(gameImport_t *import) {
	Game_SetImports(*import);
	game = &gameLocal;
	gameEdit = &gameEditLocal;
	gameExport.version = GAME_API_VERSION;
	gameExport.game = game;
	gameExport.gameEdit = gameEdit;
	return &gameExport;
}
