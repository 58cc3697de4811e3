// Our game module: its copies of the engine's pointers, its variables and the neutral
// answers of a game that has no rules yet.

#include "game/GameLocal.h"

#include "game/GameDecls.h"

#include <cstring>

#include "renderer/ModelManager.h"
#include "zxlib/Dict.h"
#include "zxlib/Lib.h"

// The module's own globals of the names the engine's headers declare; its core library
// and its variable declarations reach the engine through them.
zxSys *sys = nullptr;
zxCommon *common = nullptr;
zxCmdSystem *cmdSystem = nullptr;
zxCVarSystem *cvarSystem = nullptr;
zxFileSystem *fileSystem = nullptr;
zxDeclManager *declManager = nullptr;
zxRenderModelManager *renderModelManager = nullptr;
zxGame *game = nullptr;
zxGameEdit *gameEdit = nullptr;

static zxCVar g_decals("g_decals", "1", CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL, "show decals such as bullet holes");
static zxCVar g_projectileLights("g_projectileLights", "1", CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL,
								 "show dynamic lights on projectiles");
static zxCVar g_doubleVision("g_doubleVision", "1", CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL,
							 "show double vision when taking damage");
static zxCVar g_muzzleFlash("g_muzzleFlash", "1", CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL,
							"show muzzle flashes");
static zxCVar g_editEntityMode("g_editEntityMode", "0", CVAR_GAME | CVAR_INTEGER,
							   "0 = normal\n1 = lights\n2 = sounds\n3 = articulated figures", 0, 3);

void Game_SetImports(const gameImport_t &import) {
	sys = import.sys;
	common = import.common;
	cmdSystem = import.cmdSystem;
	cvarSystem = import.cvarSystem;
	fileSystem = import.fileSystem;
	declManager = import.declManager;
	renderModelManager = import.renderModelManager;
	zxLib::sys = sys;
	zxLib::common = common;
	zxLib::cvarSystem = cvarSystem;
	zxLib::fileSystem = fileSystem;
}

void zxGameLocal::Init() {
	zxLib::Init();
	zxCVar::RegisterStaticVars();
	Game_RegisterDecls();
}

// The engine keeps its records of our variables after the unload; the completion functions
// in them would point into the unmapped library.
void zxGameLocal::Shutdown() {
	cmdSystem->RemoveFlaggedCommands(CMD_FL_GAME);
	cvarSystem->RemoveFlaggedAutoCompletion(CVAR_GAME);
	zxLib::ShutDown();
}

const zxDict &zxGameLocal::GetPersistentPlayerInfo(int clientNum) {
	static zxDict none;
	none.Clear();
	return none;
}

gameReturn_t zxGameLocal::RunFrame(const usercmd_t *clientCmds, int activeEditors) {
	gameReturn_t ret;
	memset(&ret, 0, sizeof(ret));
	return ret;
}

allowReply_t zxGameLocal::ServerAllowClient(int numClients, const char *IP, const char *guid, const char *password,
											char reason[1024]) {
	reason[0] = '\0';
	return ALLOW_YES;
}

gameReturn_t zxGameLocal::ClientPrediction(int clientNum, const usercmd_t *clientCmds, bool lastPredictFrame) {
	return RunFrame(clientCmds, 0);
}

void zxGameLocal::GetBestGameType(const char *map, const char *gametype, char buf[256]) {
	zxStr::Copynz(buf, gametype ? gametype : "", 256);
}

void zxGameLocal::CacheDictionaryMedia(const zxDict *dict) {
	Game_CacheDictionaryMedia(dict);
}

void zxGameLocal::GetClientStats(int clientNum, char *data, const int len) {
	if (len > 0) {
		data[0] = '\0';
	}
}

void zxGameLocal::GetMapLoadingGUI(char gui[256]) {
	gui[0] = '\0';
}
