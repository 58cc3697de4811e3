#ifndef NORV_FRAMEWORK_GAMEINTERFACE_H
#define NORV_FRAMEWORK_GAMEINTERFACE_H

// What the engine and the game module exchange. The module is built apart and reached only
// through the two records below and virtual tables, so both sides compile this one header
// set: the records' layouts, the slot order of zxGame, and (through the headers included
// here, each with its own static asserts) the layouts of usercmd_t, zxBounds, zxTraceModel,
// the windings and zxCVar and the tables of zxSys, zxCommon, zxCmdSystem, zxCVarSystem,
// zxFileSystem and zxNetworkSystem. Add nothing in between existing slots or fields.

#include <cstddef>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "framework/UsercmdGen.h"
#include "framework/async/NetworkSystem.h"
#include "sys/Sys.h"
#include "zxlib/BitMsg.h"
#include "zxlib/bv/Bounds.h"
#include "zxlib/containers/StrList.h"
#include "zxlib/geometry/TraceModel.h"
#include "zxlib/geometry/Winding.h"

class zxDict;
class zxFile;
class zxRenderWorld;
class zxSoundWorld;
class zxUserInterface;
class zxRenderSystem;
class zxSoundSystem;
class zxRenderModelManager;
class zxUserInterfaceManager;
class zxDeclManager;
class zxAASFileManager;
class zxCollisionModelManager;
struct MemInfo_t;

// The one version both sides must agree on; any other is refused at load.
const int GAME_API_VERSION = 13;

// What one game frame hands back to the session.
struct gameReturn_t {
	char sessionCommand[1024];
	int consistencyHash;
	int health;
	int heartRate;
	int stamina;
	int combat;
	bool syncNextGameFrame;
};

static_assert(sizeof(gameReturn_t) == 1048, "gameReturn_t is returned by value across the module boundary");
static_assert(offsetof(gameReturn_t, consistencyHash) == 1024 && offsetof(gameReturn_t, health) == 1028 &&
				  offsetof(gameReturn_t, heartRate) == 1032 && offsetof(gameReturn_t, stamina) == 1036 &&
				  offsetof(gameReturn_t, combat) == 1040 && offsetof(gameReturn_t, syncNextGameFrame) == 1044,
			  "gameReturn_t layout");

// What Escape means to the game.
enum escReply_t {
	ESC_IGNORE = 0, // consumed
	ESC_MAIN = 1,   // open the main menu
	ESC_GUI = 2     // make the GUI the module stored the active one
};

// The game's answer to a connecting client.
enum allowReply_t {
	ALLOW_YES = 0,
	ALLOW_BADPASS = 1, // a password is wanted
	ALLOW_NOTYET = 2,
	ALLOW_NO = 3
};

static_assert(sizeof(escReply_t) == 4 && sizeof(allowReply_t) == 4, "reply codes cross the boundary as ints");

// The game as the engine calls it: the destructor, then 44 operations in this slot order.
class zxGame {
public:
	virtual ~zxGame() {}

	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	virtual void SetLocalClient(int clientNum) = 0;
	virtual const zxDict *SetUserInfo(int clientNum, const zxDict &userInfo, bool isClient, bool canModify) = 0;
	virtual const zxDict *GetUserInfo(int clientNum) = 0;
	virtual void ThrottleUserInfo() = 0;
	virtual void SetServerInfo(const zxDict &serverInfo) = 0;
	virtual const zxDict &GetPersistentPlayerInfo(int clientNum) = 0;
	virtual void SetPersistentPlayerInfo(int clientNum, const zxDict &playerInfo) = 0;
	virtual void InitFromNewMap(const char *mapName, zxRenderWorld *renderWorld, zxSoundWorld *soundWorld,
								bool isServer, bool isClient, int randSeed, int activeEditors) = 0;
	virtual bool InitFromSaveGame(const char *mapName, zxRenderWorld *renderWorld, zxSoundWorld *soundWorld,
								  zxFile *saveGameFile, int activeEditors) = 0;
	virtual void SaveGame(zxFile *saveGameFile) = 0;
	virtual void MapShutdown() = 0;
	virtual void CacheDictionaryMedia(const zxDict *dict) = 0;
	virtual void SpawnPlayer(int clientNum) = 0;
	virtual gameReturn_t RunFrame(const usercmd_t *clientCmds, int activeEditors) = 0;
	virtual bool Draw(int clientNum) = 0;
	virtual escReply_t HandleESC(zxUserInterface **gui) = 0;
	virtual zxUserInterface *StartMenu() = 0;
	virtual const char *HandleGuiCommands(const char *menuCommand) = 0;
	virtual void HandleMainMenuCommands(const char *menuCommand, zxUserInterface *gui) = 0;
	virtual allowReply_t ServerAllowClient(int numClients, const char *IP, const char *guid, const char *password,
										   char reason[1024]) = 0;
	virtual void ServerClientConnect(int clientNum, const char *guid) = 0;
	virtual void ServerClientBegin(int clientNum) = 0;
	virtual void ServerClientDisconnect(int clientNum) = 0;
	virtual void ServerWriteInitialReliableMessages(int clientNum) = 0;
	virtual void ServerWriteSnapshot(int clientNum, int sequence, zxBitMsg &msg, byte *clientInPVS, int numPVSClients) = 0;
	virtual bool ServerApplySnapshot(int clientNum, int sequence) = 0;
	virtual void ServerProcessReliableMessage(int clientNum, const zxBitMsg &msg) = 0;
	virtual void ClientReadSnapshot(int clientNum, int snapshotSequence, int gameFrame, int gameTime, int dupeUsercmds,
									int aheadOfServer, const zxBitMsg &msg) = 0;
	virtual bool ClientApplySnapshot(int clientNum, int sequence) = 0;
	virtual void ClientProcessReliableMessage(int clientNum, const zxBitMsg &msg) = 0;
	virtual gameReturn_t ClientPrediction(int clientNum, const usercmd_t *clientCmds, bool lastPredictFrame) = 0;
	virtual void SelectTimeGroup(int timeGroup) = 0;
	virtual int GetTimeGroupTime(int timeGroup) = 0;
	virtual void GetBestGameType(const char *map, const char *gametype, char buf[256]) = 0;
	virtual void PrintMemInfo(MemInfo_t *mi) = 0;
	virtual void GetClientStats(int clientNum, char *data, const int len) = 0;
	virtual void SwitchTeam(int clientNum, int team) = 0;
	virtual bool DownloadRequest(const char *IP, const char *guid, const char *paks, char urls[1024]) = 0;
	virtual void GetMapLoadingGUI(char gui[256]) = 0;
	virtual bool PlayerIsSulwalking() = 0;
	virtual unsigned int GetTimePlayed() = 0;
	virtual void ClearTimePlayed() = 0;
};

struct renderLight_s;
typedef struct renderLight_s renderLight_t;
struct renderEntity_s;
typedef struct renderEntity_s renderEntity_t;
struct refSound_s;
typedef struct refSound_s refSound_t;
class zxVec3;
class zxMat3;
class zxAngles;
class zxRenderModel;
class zxMD5Anim;
class zxJointMat;
class zxEntity;
class zxInterpreter;
class zxProgram;
class zxThread;
struct function_t;
struct prstack_t;

// The tools' (map compiler, editors, script debugger) view of the game: the destructor, then
// the operations in slot order.
class zxGameEdit {
public:
	virtual ~zxGameEdit() {}
	// The light a spawned entity of these spawn arguments would make.
	virtual void ParseSpawnArgsToRenderLight(const zxDict *args, renderLight_t *renderLight) = 0;
	// Slots whose tools are not built yet: our module answers them with null or nothing.
	virtual void ParseSpawnArgsToRenderEntity(const zxDict *args, renderEntity_t *renderEntity) = 0;
	virtual void ParseSpawnArgsToRefSound(const zxDict *args, refSound_t *refSound) = 0;
	virtual const char *ANIM_GetModelFromEntityDef(const char *classname) = 0;
	virtual const zxVec3 *ANIM_GetModelOffsetFromEntityDef(const char *classname) = 0;
	virtual zxRenderModel *ANIM_GetModelFromEntityDef(const zxDict *args) = 0;
	virtual zxRenderModel *ANIM_GetModelFromName(const char *modelName) = 0;
	virtual const zxMD5Anim *ANIM_GetAnimFromEntityDef(const char *classname, const char *animname) = 0;
	virtual int ANIM_GetNumAnimsFromEntityDef(const zxDict *args) = 0;
	virtual const char *ANIM_GetAnimNameFromEntityDef(const zxDict *args, int animNum) = 0;
	virtual const zxMD5Anim *ANIM_GetAnim(const char *fileName) = 0;
	virtual int ANIM_GetLength(const zxMD5Anim *anim) = 0;
	virtual int ANIM_GetNumFrames(const zxMD5Anim *anim) = 0;
	virtual void ANIM_CreateAnimFrame(const zxRenderModel *model, const zxMD5Anim *anim, int numJoints,
									  zxJointMat *frame, int time, const zxVec3 &offset, bool removeOriginOffset) = 0;
	virtual zxRenderModel *ANIM_CreateMeshForAnim(zxRenderModel *model, const char *classname, const char *animname,
												  int frame, bool removeOriginOffset) = 0;
	virtual const zxMD5Anim *ANIM_GetAnimFromArgs(const zxDict *args) = 0;
	virtual bool AF_SpawnEntity(const char *fileName) = 0;
	virtual void AF_UpdateEntities(const char *fileName) = 0;
	virtual void AF_UndoChanges() = 0;
	virtual zxRenderModel *AF_CreateMesh(const zxDict &args, zxVec3 &meshOrigin, zxMat3 &meshAxis,
										 bool &poseIsSet) = 0;
	virtual void ClearEntitySelection() = 0;
	virtual int GetSelectedEntities(zxEntity *list[], int max) = 0;
	virtual void AddSelectedEntity(zxEntity *ent) = 0;
	virtual void TriggerSelected() = 0;
	// The dictionary of the entityDef name, or null when there is none (or, with
	// makeDefault, a defaulted one).
	virtual const zxDict *FindEntityDefDict(const char *name, bool makeDefault = true) = 0;
	// The entity these spawn arguments make, or null when none spawns.
	virtual zxEntity *SpawnEntityDef(const zxDict &args) = 0;
	// Null when no entity has the name.
	virtual zxEntity *FindEntity(const char *name) = 0;
	// A name no entity has yet, made from the class name; valid until the next call.
	virtual const char *GetUniqueEntityName(const char *classname) = 0;
	virtual void EntityGetOrigin(zxEntity *ent, zxVec3 &origin) = 0;
	virtual void EntityGetAxis(zxEntity *ent, zxMat3 &axis) = 0;
	virtual void EntitySetOrigin(zxEntity *ent, const zxVec3 &origin) = 0;
	virtual void EntitySetAxis(zxEntity *ent, const zxMat3 &axis) = 0;
	virtual void EntityTranslate(zxEntity *ent, const zxVec3 &move) = 0;
	virtual const zxDict *EntityGetSpawnArgs(zxEntity *ent) = 0;
	// Rebuilds what the entity shows from dict, or from its own spawn arguments when dict is
	// null; seen in the next frame.
	virtual void EntityUpdateChangeableSpawnArgs(zxEntity *ent, const zxDict *dict) = 0;
	// Merges the keys of args into the entity's spawn arguments.
	virtual void EntityChangeSpawnArgs(zxEntity *ent, const zxDict *args) = 0;
	virtual void EntityUpdateVisuals(zxEntity *ent) = 0;
	virtual void EntitySetModel(zxEntity *ent, const char *model) = 0;
	virtual void EntityStopSound(zxEntity *ent) = 0;
	virtual void EntityDelete(zxEntity *ent) = 0;
	virtual void EntitySetColor(zxEntity *ent, const zxVec3 &color) = 0;
	// The local player.
	virtual bool PlayerIsValid() = 0;
	virtual void PlayerGetOrigin(zxVec3 &origin) = 0;
	virtual void PlayerGetAxis(zxMat3 &axis) = 0;
	virtual void PlayerGetViewAngles(zxAngles &angles) = 0;
	virtual void PlayerGetEyePosition(zxVec3 &origin) = 0;
	// The loaded map's entity of that name; null when there is none. Edits stay in the
	// loaded map until MapSave writes it.
	virtual const zxDict *MapGetEntityDict(const char *name) = 0;
	// Writes the loaded map, under its own name when path is null; false, the old file
	// left whole, when it cannot be written.
	virtual bool MapSave(const char *path = nullptr) = 0;
	virtual void MapSetEntityKeyVal(const char *name, const char *key, const char *value) = 0;
	virtual void MapCopyDictToEntity(const char *name, const zxDict *dict) = 0;
	// The distinct values of key among the map's entities, at most max; the count.
	virtual int MapGetUniqueMatchingKeyVals(const char *key, const char *list[], int max) = 0;
	virtual void MapAddEntity(const zxDict *dict) = 0;
	// The names of the map's entities of the class whose values hold match, at most max;
	// the count.
	virtual int MapGetEntitiesMatchingClassWithString(const char *classname, const char *match, const char *list[],
													  int max) = 0;
	virtual void MapRemoveEntity(const char *name) = 0;
	virtual void MapEntityTranslate(const char *name, const zxVec3 &move) = 0;

	// The script debugger's view of the interpreter. The server calls the script list, call
	// stack and thread operations from its own thread while scripts run, so the module guards
	// its script state; an interpreter of null (no suspension yet) answers an empty stack.
	// The names of the loaded script files, appended to result.
	virtual void GetLoadedScripts(zxStrList &result) = 0;
	virtual bool IsLineCode(const char *filename, int linenumber) = 0;
	// The file and line of a statement; null and 0 for a statement the program lacks.
	virtual const char *GetFilenameForStatement(zxProgram *program, int index) = 0;
	virtual int GetLineNumberForStatement(zxProgram *program, int index) = 0;
	// Whether a step over that was asked at depth in function1 (function2 its caller, or
	// null) has reached its next line.
	virtual bool CheckForBreakPointHit(const zxInterpreter *interpreter, const function_t *function1,
									   const function_t *function2, int depth) = 0;
	// Whether the statement at index returns from the running function.
	virtual bool ReturnedFromFunction(const zxProgram *program, const zxInterpreter *interpreter, int index) = 0;
	// The value of a variable as text, looked up scopeDepth frames down the call stack.
	virtual bool GetRegisterValue(const zxInterpreter *interpreter, const char *name, zxStr &out,
								  int scopeDepth) = 0;
	virtual const zxThread *GetThread(const zxInterpreter *interpreter) = 0;
	virtual int GetInterpreterCallStackDepth(const zxInterpreter *interpreter) = 0;
	// The function at a call-stack index; -1 is the running one.
	virtual const function_t *GetInterpreterCallStackFunction(const zxInterpreter *interpreter,
															   int stackDepth = -1) = 0;
	virtual const char *ThreadGetName(const zxThread *thread) = 0;
	virtual int ThreadGetNum(const zxThread *thread) = 0;
	virtual bool ThreadIsDoneProcessing(const zxThread *thread) = 0;
	virtual bool ThreadIsWaiting(const zxThread *thread) = 0;
	virtual bool ThreadIsDying(const zxThread *thread) = 0;
	virtual int GetTotalScriptThreads() = 0;
	virtual const zxThread *GetThreadByIndex(int index) = 0;
	// Append to a reply of the script debugger.
	virtual void MSG_WriteThreadInfo(zxBitMsg *msg, const zxThread *thread, const zxInterpreter *interpreter) = 0;
	virtual void MSG_WriteCallstackFunc(zxBitMsg *msg, const prstack_t *stack, const zxProgram *program,
										int instructionPointer) = 0;
	virtual void MSG_WriteInterpreterInfo(zxBitMsg *msg, const zxInterpreter *interpreter, const zxProgram *program,
										  int instructionPointer) = 0;
	virtual void MSG_WriteScriptList(zxBitMsg *msg) = 0;
};

// The tools' view answered with null or nothing in every slot: modules (ours, the tests') build
// on it and override what they have.
class zxGameEditNone : public zxGameEdit {
public:
	void ParseSpawnArgsToRenderLight(const zxDict *, renderLight_t *) override {}
	void ParseSpawnArgsToRenderEntity(const zxDict *, renderEntity_t *) override {}
	void ParseSpawnArgsToRefSound(const zxDict *, refSound_t *) override {}
	const char *ANIM_GetModelFromEntityDef(const char *) override { return nullptr; }
	const zxVec3 *ANIM_GetModelOffsetFromEntityDef(const char *) override { return nullptr; }
	zxRenderModel *ANIM_GetModelFromEntityDef(const zxDict *) override { return nullptr; }
	zxRenderModel *ANIM_GetModelFromName(const char *) override { return nullptr; }
	const zxMD5Anim *ANIM_GetAnimFromEntityDef(const char *, const char *) override { return nullptr; }
	int ANIM_GetNumAnimsFromEntityDef(const zxDict *) override { return 0; }
	const char *ANIM_GetAnimNameFromEntityDef(const zxDict *, int) override { return nullptr; }
	const zxMD5Anim *ANIM_GetAnim(const char *) override { return nullptr; }
	int ANIM_GetLength(const zxMD5Anim *) override { return 0; }
	int ANIM_GetNumFrames(const zxMD5Anim *) override { return 0; }
	void ANIM_CreateAnimFrame(const zxRenderModel *, const zxMD5Anim *, int, zxJointMat *, int, const zxVec3 &,
							  bool) override {}
	zxRenderModel *ANIM_CreateMeshForAnim(zxRenderModel *, const char *, const char *, int, bool) override {
		return nullptr;
	}
	const zxMD5Anim *ANIM_GetAnimFromArgs(const zxDict *) override { return nullptr; }
	bool AF_SpawnEntity(const char *) override { return false; }
	void AF_UpdateEntities(const char *) override {}
	void AF_UndoChanges() override {}
	zxRenderModel *AF_CreateMesh(const zxDict &, zxVec3 &, zxMat3 &, bool &) override { return nullptr; }
	void ClearEntitySelection() override {}
	int GetSelectedEntities(zxEntity *[], int) override { return 0; }
	void AddSelectedEntity(zxEntity *) override {}
	void TriggerSelected() override {}
	const zxDict *FindEntityDefDict(const char *, bool) override { return nullptr; }
	zxEntity *SpawnEntityDef(const zxDict &) override { return nullptr; }
	zxEntity *FindEntity(const char *) override { return nullptr; }
	const char *GetUniqueEntityName(const char *) override { return nullptr; }
	void EntityGetOrigin(zxEntity *, zxVec3 &) override {}
	void EntityGetAxis(zxEntity *, zxMat3 &) override {}
	void EntitySetOrigin(zxEntity *, const zxVec3 &) override {}
	void EntitySetAxis(zxEntity *, const zxMat3 &) override {}
	void EntityTranslate(zxEntity *, const zxVec3 &) override {}
	const zxDict *EntityGetSpawnArgs(zxEntity *) override { return nullptr; }
	void EntityUpdateChangeableSpawnArgs(zxEntity *, const zxDict *) override {}
	void EntityChangeSpawnArgs(zxEntity *, const zxDict *) override {}
	void EntityUpdateVisuals(zxEntity *) override {}
	void EntitySetModel(zxEntity *, const char *) override {}
	void EntityStopSound(zxEntity *) override {}
	void EntityDelete(zxEntity *) override {}
	void EntitySetColor(zxEntity *, const zxVec3 &) override {}
	bool PlayerIsValid() override { return false; }
	void PlayerGetOrigin(zxVec3 &) override {}
	void PlayerGetAxis(zxMat3 &) override {}
	void PlayerGetViewAngles(zxAngles &) override {}
	void PlayerGetEyePosition(zxVec3 &) override {}
	const zxDict *MapGetEntityDict(const char *) override { return nullptr; }
	bool MapSave(const char *) override { return false; }
	void MapSetEntityKeyVal(const char *, const char *, const char *) override {}
	void MapCopyDictToEntity(const char *, const zxDict *) override {}
	int MapGetUniqueMatchingKeyVals(const char *, const char *[], int) override { return 0; }
	void MapAddEntity(const zxDict *) override {}
	int MapGetEntitiesMatchingClassWithString(const char *, const char *, const char *[], int) override { return 0; }
	void MapRemoveEntity(const char *) override {}
	void MapEntityTranslate(const char *, const zxVec3 &) override {}
	void GetLoadedScripts(zxStrList &) override {}
	bool IsLineCode(const char *, int) override { return false; }
	const char *GetFilenameForStatement(zxProgram *, int) override { return nullptr; }
	int GetLineNumberForStatement(zxProgram *, int) override { return 0; }
	bool CheckForBreakPointHit(const zxInterpreter *, const function_t *, const function_t *, int) override {
		return false;
	}
	bool ReturnedFromFunction(const zxProgram *, const zxInterpreter *, int) override { return false; }
	bool GetRegisterValue(const zxInterpreter *, const char *, zxStr &, int) override { return false; }
	const zxThread *GetThread(const zxInterpreter *) override { return nullptr; }
	int GetInterpreterCallStackDepth(const zxInterpreter *) override { return 0; }
	const function_t *GetInterpreterCallStackFunction(const zxInterpreter *, int) override { return nullptr; }
	const char *ThreadGetName(const zxThread *) override { return nullptr; }
	int ThreadGetNum(const zxThread *) override { return 0; }
	bool ThreadIsDoneProcessing(const zxThread *) override { return false; }
	bool ThreadIsWaiting(const zxThread *) override { return false; }
	bool ThreadIsDying(const zxThread *) override { return false; }
	int GetTotalScriptThreads() override { return 0; }
	const zxThread *GetThreadByIndex(int) override { return nullptr; }
	void MSG_WriteThreadInfo(zxBitMsg *, const zxThread *, const zxInterpreter *) override {}
	void MSG_WriteCallstackFunc(zxBitMsg *, const prstack_t *, const zxProgram *, int) override {}
	void MSG_WriteInterpreterInfo(zxBitMsg *, const zxInterpreter *, const zxProgram *, int) override {}
	void MSG_WriteScriptList(zxBitMsg *) override {}
};

// The engine's interfaces as the module receives them: the process-wide pointers of the
// moment of loading, null for subsystems that do not run.
struct gameImport_t {
	int version;
	zxSys *sys;
	zxCommon *common;
	zxCmdSystem *cmdSystem;
	zxCVarSystem *cvarSystem;
	zxFileSystem *fileSystem;
	zxNetworkSystem *networkSystem;
	zxRenderSystem *renderSystem;
	zxSoundSystem *soundSystem;
	zxRenderModelManager *renderModelManager;
	zxUserInterfaceManager *uiManager;
	zxDeclManager *declManager;
	zxAASFileManager *AASFileManager;
	zxCollisionModelManager *collisionModelManager;
};

static_assert(sizeof(gameImport_t) == 112, "gameImport_t is the module's copy of the engine's pointers");
static_assert(offsetof(gameImport_t, sys) == 8 && offsetof(gameImport_t, common) == 16 &&
				  offsetof(gameImport_t, cmdSystem) == 24 && offsetof(gameImport_t, cvarSystem) == 32 &&
				  offsetof(gameImport_t, fileSystem) == 40 && offsetof(gameImport_t, networkSystem) == 48 &&
				  offsetof(gameImport_t, renderSystem) == 56 && offsetof(gameImport_t, soundSystem) == 64 &&
				  offsetof(gameImport_t, renderModelManager) == 72 && offsetof(gameImport_t, uiManager) == 80 &&
				  offsetof(gameImport_t, declManager) == 88 && offsetof(gameImport_t, AASFileManager) == 96 &&
				  offsetof(gameImport_t, collisionModelManager) == 104,
			  "gameImport_t layout");

// The module's answer; it stays owned by the module. Either interface may be null.
struct gameExport_t {
	int version;
	zxGame *game;
	zxGameEdit *gameEdit;
};

static_assert(sizeof(gameExport_t) == 24, "gameExport_t layout");
static_assert(offsetof(gameExport_t, game) == 8 && offsetof(gameExport_t, gameEdit) == 16, "gameExport_t layout");

// The module's one entry point, looked up by this name.
extern "C" {
typedef gameExport_t *(*GetGameAPI_t)(gameImport_t *import);
gameExport_t *GetGameAPI(gameImport_t *import);
}

// The loaded module's interfaces; null while none is loaded. The module has its own pair.
extern zxGame *game;
extern zxGameEdit *gameEdit;

#endif
