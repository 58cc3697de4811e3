#ifndef NORV_GAME_GAMELOCAL_H
#define NORV_GAME_GAMELOCAL_H

// Our game module's side of the boundary: its copies of the engine's interface pointers and
// its game object. Everything of the module is hidden; only GetGameAPI is exported.

#include "framework/GameInterface.h"
#include "game/GameWorld.h"
#include "game/script/Script.h"
#include "zxlib/Dict.h"
#include "zxlib/containers/List.h"

class zxAASFile;

// Copies the engine's pointers into the module's own globals and its core library's host
// pointers, so that its declarations and prints reach the engine.
void Game_SetImports(const gameImport_t &import);

// A map of entities (lights lit) and a player per client moving through the collision model; the
// rest answers a neutral value until the game it belongs to exists: Escape opens the main
// menu, clients are admitted.
class zxGameLocal : public zxGame {
public:
	// Starts the module's core library and registers its variables and commands.
	void Init() override;
	// Takes back from the engine everything that points into the module.
	void Shutdown() override;
	void SetLocalClient(int clientNum) override {}
	// Stored per client; the game changes nothing in them.
	const zxDict *SetUserInfo(int clientNum, const zxDict &userInfo, bool isClient, bool canModify) override;
	const zxDict *GetUserInfo(int clientNum) override;
	void ThrottleUserInfo() override {}
	void SetServerInfo(const zxDict &serverInfo) override { serverInfo_ = serverInfo; }
	// The stored info with the player's "health" while the client has a player.
	const zxDict &GetPersistentPlayerInfo(int clientNum) override;
	void SetPersistentPlayerInfo(int clientNum, const zxDict &playerInfo) override;
	// Reads the map's entities, hands the map to the collision model and loads the map's
	// navigation file of each type "aas_types" names.
	void InitFromNewMap(const char *mapName, zxRenderWorld *renderWorld, zxSoundWorld *soundWorld, bool isServer,
						bool isClient, int randSeed, int activeEditors) override;
	// Loads the map as InitFromNewMap does, then the state SaveGame wrote.
	bool InitFromSaveGame(const char *mapName, zxRenderWorld *renderWorld, zxSoundWorld *soundWorld,
						  zxFile *saveGameFile, int activeEditors) override;
	void SaveGame(zxFile *saveGameFile) override { world.Save(saveGameFile); }
	// Frees the map's navigation files and its entities.
	void MapShutdown() override;
	// Finds the media the dictionary's keys name.
	void CacheDictionaryMedia(const zxDict *dict) override;
	void SpawnPlayer(int clientNum) override;
	// While g_editEntityMode is 1, an attack of the local player picks the light in its view:
	// it becomes the selection and the engine's light editor opens on it.
	gameReturn_t RunFrame(const usercmd_t *clientCmds, int activeEditors) override;
	// The client's view from its player's eyes.
	bool Draw(int clientNum) override;
	escReply_t HandleESC(zxUserInterface **gui) override { return ESC_MAIN; }
	// The main menu, "guis/mainmenu.gui".
	zxUserInterface *StartMenu() override;
	const char *HandleGuiCommands(const char *menuCommand) override { return nullptr; }
	void HandleMainMenuCommands(const char *menuCommand, zxUserInterface *gui) override {}
	// More clients than si_maxPlayers are refused (ALLOW_NO); with g_password set, a client
	// must bring it (ALLOW_BADPASS).
	allowReply_t ServerAllowClient(int numClients, const char *IP, const char *guid, const char *password,
								   char reason[1024]) override;
	// A connecting client starts without a player; it gets one when it begins and loses it
	// with its user information when it leaves.
	void ServerClientConnect(int clientNum, const char *guid) override;
	void ServerClientBegin(int clientNum) override;
	void ServerClientDisconnect(int clientNum) override;
	// A chat line that welcomes the client to the map.
	void ServerWriteInitialReliableMessages(int clientNum) override;
	// uint8 player count; per player uint8 slot, then origin, velocity and view angles as
	// floats. Every player is in sight of every client: each one's bit is set.
	void ServerWriteSnapshot(int clientNum, int sequence, zxBitMsg &msg, byte *clientInPVS, int numPVSClients) override;
	bool ServerApplySnapshot(int clientNum, int sequence) override { return false; }
	// A chat line (GAME_RELIABLE_MESSAGE_CHAT and its text) is printed with the sender's name.
	void ServerProcessReliableMessage(int clientNum, const zxBitMsg &msg) override;
	// Reads what ServerWriteSnapshot wrote, and no more: the players it names take the server's
	// state, those it leaves out are gone. Records of slots out of range are passed over.
	void ClientReadSnapshot(int clientNum, int snapshotSequence, int gameFrame, int gameTime, int dupeUsercmds,
							int aheadOfServer, const zxBitMsg &msg) override;
	bool ClientApplySnapshot(int clientNum, int sequence) override { return true; }
	// A chat line is printed; other messages are not ours.
	void ClientProcessReliableMessage(int clientNum, const zxBitMsg &msg) override;
	// Moves the client's own player by its command of the row; the others wait for the server.
	gameReturn_t ClientPrediction(int clientNum, const usercmd_t *clientCmds, bool lastPredictFrame) override;
	void SelectTimeGroup(int timeGroup) override {}
	int GetTimeGroupTime(int timeGroup) override { return world.Time(); }
	void GetBestGameType(const char *map, const char *gametype, char buf[256]) override;
	void PrintMemInfo(MemInfo_t *mi) override {}
	void GetClientStats(int clientNum, char *data, const int len) override;
	void SwitchTeam(int clientNum, int team) override {}
	// "2;" and one URL below g_downloadBaseURL per requested archive (none for an empty
	// name); false while g_downloadBaseURL is empty.
	bool DownloadRequest(const char *IP, const char *guid, const char *paks, char urls[1024]) override;
	void GetMapLoadingGUI(char gui[256]) override;
	bool PlayerIsSulwalking() override { return false; }
	unsigned int GetTimePlayed() override { return 0; }
	void ClearTimePlayed() override {}

	// "client %d: origin %.1f %.1f %.1f" per player in game.
	void ListPlayers() const;

	zxGameWorld &World() { return world; }

	// [SECTION] Scripts
	// "maps/NAME.script" beside the map, when there is one, with its function "main" started.
	void LoadMapScript(const char *mapName);
	zxScriptRuntime &Scripts() { return scripts; }

private:
	// "maps/NAME." and each type's "fileExtension", for the map's geometry; missing ones are
	// passed over.
	void LoadAASFiles(const char *mapName);
	void FreeAASFiles();

	zxGameWorld world;
	zxList<zxAASFile *> aasFiles;
	zxDict serverInfo_;
	zxDict userInfo[MAX_GAME_CLIENTS];
	bool hasUserInfo[MAX_GAME_CLIENTS] = {};
	zxDict persistentInfo[MAX_GAME_CLIENTS];
	zxDict persistentReply;
	zxScriptRuntime scripts;
};

// The first byte of our game's reliable messages.
enum gameReliableMessage_t {
	GAME_RELIABLE_MESSAGE_CHAT = 0
};

// The key/value pairs of the entity definition name; false when there is none.
bool Game_EntityDefDict(const char *name, zxDict &dict);

// What the tools ask of our game, over the running map. An entity the tools hold is one of
// the map's zxGameEntity; one no longer in the map is answered as none.
class zxGameEditLocal : public zxGameEditNone {
public:
	void ParseSpawnArgsToRenderLight(const zxDict *args, renderLight_t *renderLight) override {
		Game_ParseSpawnArgsToRenderLight(*args, *renderLight);
	}
	void ParseSpawnArgsToRenderEntity(const zxDict *args, renderEntity_t *renderEntity) override {
		Game_ParseSpawnArgsToRenderEntity(*args, *renderEntity);
	}
	const zxDict *FindEntityDefDict(const char *name, bool makeDefault) override;

	void ClearEntitySelection() override;
	int GetSelectedEntities(zxEntity *list[], int max) override;
	void AddSelectedEntity(zxEntity *ent) override;
	zxEntity *FindEntity(const char *name) override;
	// classname_N of the lowest N from 1 that neither an entity nor the map's entities have.
	const char *GetUniqueEntityName(const char *classname) override;
	void EntityGetOrigin(zxEntity *ent, zxVec3 &origin) override;
	const zxDict *EntityGetSpawnArgs(zxEntity *ent) override;
	// An empty value removes the key.
	void EntityChangeSpawnArgs(zxEntity *ent, const zxDict *args) override;
	// With a dictionary, it is merged first; a light's render light follows.
	void EntityUpdateChangeableSpawnArgs(zxEntity *ent, const zxDict *dict) override;
	// The loaded map's entity of that name, as edited; null when there is none.
	const zxDict *MapGetEntityDict(const char *name) override;
	// Written by the map's entities' writer into a temporary file beside the map, renamed
	// over it once it is on the disk whole; false, with a warning and the old file whole,
	// when that fails.
	bool MapSave(const char *path) override;
	// An empty value removes the key; nothing when no map entity has the name.
	void MapCopyDictToEntity(const char *name, const zxDict *dict) override;

	// [SECTION] Articulated figures
	// The render model of the model definition's "mesh"; null without one.
	zxRenderModel *ANIM_GetModelFromName(const char *modelName) override;
	// An entity of the figure 80 units in front of player 0; false, with a warning, when
	// there is no such figure or no player.
	bool AF_SpawnEntity(const char *fileName) override;
	// Every entity of the figure takes the edited declaration's model again.
	void AF_UpdateEntities(const char *fileName) override;

	// [SECTION] Speakers, for the sound editor

	// Spawned as the map's entities are; null for a class the game does not spawn.
	zxEntity *SpawnEntityDef(const zxDict &args) override;
	void EntityDelete(zxEntity *ent) override;
	// Every sound of a speaker stops; EntityUpdateChangeableSpawnArgs starts it again.
	void EntityStopSound(zxEntity *ent) override;
	void PlayerGetViewAngles(zxAngles &angles) override;
	void PlayerGetEyePosition(zxVec3 &origin) override;
	// A new map entity of these key/value pairs.
	void MapAddEntity(const zxDict *dict) override;
	void MapRemoveEntity(const char *name) override;
	// The distinct non-empty values of key among the map's entities, in map order.
	int MapGetUniqueMatchingKeyVals(const char *key, const char *list[], int max) override;
	// The names of the map's entities of that class; a non-empty match must be part of the
	// name, without regard to case.
	int MapGetEntitiesMatchingClassWithString(const char *classname, const char *match, const char *list[],
											  int max) override;

	// [SECTION] Script debugging, over the running map's scripts; no scripts before the
	// module is initialised.
	void GetLoadedScripts(zxStrList &result) override;
	bool IsLineCode(const char *filename, int linenumber) override;
	const char *GetFilenameForStatement(zxProgram *program, int index) override;
	int GetLineNumberForStatement(zxProgram *program, int index) override;
	bool CheckForBreakPointHit(const zxInterpreter *interpreter, const function_t *function1,
							   const function_t *function2, int depth) override;
	bool ReturnedFromFunction(const zxProgram *program, const zxInterpreter *interpreter, int index) override;
	bool GetRegisterValue(const zxInterpreter *interpreter, const char *name, zxStr &out, int scopeDepth) override;
	const zxThread *GetThread(const zxInterpreter *interpreter) override;
	int GetInterpreterCallStackDepth(const zxInterpreter *interpreter) override;
	const function_t *GetInterpreterCallStackFunction(const zxInterpreter *interpreter, int stackDepth = -1) override;
	const char *ThreadGetName(const zxThread *thread) override;
	int ThreadGetNum(const zxThread *thread) override;
	bool ThreadIsDoneProcessing(const zxThread *thread) override;
	bool ThreadIsWaiting(const zxThread *thread) override;
	bool ThreadIsDying(const zxThread *thread) override;
	int GetTotalScriptThreads() override;
	const zxThread *GetThreadByIndex(int index) override;
	void MSG_WriteThreadInfo(zxBitMsg *msg, const zxThread *thread, const zxInterpreter *interpreter) override;
	void MSG_WriteCallstackFunc(zxBitMsg *msg, const prstack_t *stack, const zxProgram *program,
								int instructionPointer) override;
	void MSG_WriteInterpreterInfo(zxBitMsg *msg, const zxInterpreter *interpreter, const zxProgram *program,
								  int instructionPointer) override;
	void MSG_WriteScriptList(zxBitMsg *msg) override;

	// [SECTION] Emitters, for the particle editor (GameTestParticle.cpp)

	// A player 0 in game.
	bool PlayerIsValid() override;
	void EntitySetModel(zxEntity *ent, const char *model) override;
	// The entity's model (and a light's light) shown again from its spawn arguments.
	void EntityUpdateVisuals(zxEntity *ent) override;
	void EntityTranslate(zxEntity *ent, const zxVec3 &move) override;
	void EntitySetAxis(zxEntity *ent, const zxMat3 &axis) override;
	void EntitySetColor(zxEntity *ent, const zxVec3 &color) override;
	// Nothing when no map entity has the name.
	void MapSetEntityKeyVal(const char *name, const char *key, const char *value) override;
	void MapEntityTranslate(const char *name, const zxVec3 &move) override;

private:
	zxStr uniqueName;
};

// The running game's scripts; null before the module is initialised.
zxScriptRuntime *Game_Scripts();

// [SECTION] Emitters and the test model (GameTestParticle.cpp)
// "testmodel" and "saveParticles".
void Game_RegisterTestParticleCommands();
// While g_editEntityMode is 4, an attack of player 0 picks the emitter in its view: it becomes
// the selection and the engine's particle editor opens on it.
void Game_PickEmitter(zxGameWorld &world);

// The running game's world the tools edit; null before the module is initialised.
zxGameWorld *Game_EditWorld();

// Merges from into to: a key of empty value is removed.
void Game_MergeSpawnArgs(zxDict &to, const zxDict &from);

#endif
