// Our game module: its copies of the engine's pointers, its variables, the clients' stored
// information and the calls into its map.

#include "game/GameLocal.h"

#include "game/GameAFView.h"
#include "game/GameDecls.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "aas/AASFileManager.h"
#include "cm/CollisionModel.h"
#include "framework/DeclManager.h"
#include "gui/UserInterface.h"
#include "renderer/ModelManager.h"
#include "zxlib/Dict.h"
#include "zxlib/Lexer.h"
#include "zxlib/Lib.h"
#include "zxlib/MapFile.h"

// The module's own globals of the names the engine's headers declare; its core library
// and its variable declarations reach the engine through them.
zxSys *sys = nullptr;
// These pointers are null until Game_SetImports copies the engine's over them; game and gameEdit
// are not among the ones it sets.
zxCommon *common = nullptr;
zxCmdSystem *cmdSystem = nullptr;
zxCVarSystem *cvarSystem = nullptr;
zxFileSystem *fileSystem = nullptr;
zxNetworkSystem *networkSystem = nullptr;
zxDeclManager *declManager = nullptr;
zxRenderModelManager *renderModelManager = nullptr;
zxCollisionModelManager *collisionModelManager = nullptr;
zxAASFileManager *AASFileManager = nullptr;
zxUserInterfaceManager *uiManager = nullptr;
zxGame *game = nullptr;
zxGameEdit *gameEdit = nullptr;

// The variables below are static objects, built when the module is loaded, and they reach the
// engine when Init calls RegisterStaticVars. Each carries CVAR_GAME, the flag by which Shutdown
// drops their completion functions in one call.
static zxCVar g_decals("g_decals", "1", CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL, "show decals such as bullet holes");
static zxCVar g_projectileLights("g_projectileLights", "1", CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL,
								 "show dynamic lights on projectiles");
static zxCVar g_doubleVision("g_doubleVision", "1", CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL,
							 "show double vision when taking damage");
static zxCVar g_muzzleFlash("g_muzzleFlash", "1", CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL,
							"show muzzle flashes");
// Read by the engine's settings menu, which pauses the game through g_stoptime; the game
// keeps their values.
static zxCVar g_stoptime("g_stoptime", "0", CVAR_GAME | CVAR_BOOL, "stop time");
static zxCVar g_showHud("g_showHud", "1", CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL, "show the HUD");
static zxCVar ui_showGun("ui_showGun", "1", CVAR_GAME | CVAR_USERINFO | CVAR_ARCHIVE | CVAR_BOOL, "show the gun model");
static zxCVar g_bloodEffects("g_bloodEffects", "1", CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL, "show blood splats, sprays and gibs");
static zxCVar g_hitEffect("g_hitEffect", "1", CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL, "mess up the player camera when taking damage");
// RunFrame compares this with 1 and 2 to decide whether an attack press picks a light or a
// speaker.
static zxCVar g_editEntityMode("g_editEntityMode", "0", CVAR_GAME | CVAR_INTEGER,
							   "0 = normal\n1 = lights\n2 = sounds\n3 = articulated figures\n4 = particle emitters", 0, 4);

// The server's settings the engine reads by name (map start, connections), and the player's
// name it shows.
static zxCVar si_gameType("si_gameType", "singleplayer", CVAR_GAME | CVAR_SERVERINFO | CVAR_ARCHIVE,
						  "game type - singleplayer or deathmatch");
static zxCVar si_name("si_name", "Norv Server", CVAR_GAME | CVAR_SERVERINFO | CVAR_ARCHIVE, "name of the server");
static zxCVar si_map("si_map", "", CVAR_GAME | CVAR_SERVERINFO | CVAR_ARCHIVE, "map to be played next on server");
// The upper bound is the number of client slots, since the per-client arrays have no room beyond
// it. ServerAllowClient compares the slots in use with this value.
static zxCVar si_maxPlayers("si_maxPlayers", "4", CVAR_GAME | CVAR_SERVERINFO | CVAR_ARCHIVE | CVAR_INTEGER,
							"max number of players allowed on the server", 1, MAX_GAME_CLIENTS);
// Read by the engine from the server information: a pure server admits only clients holding
// exactly its archives.
static zxCVar si_pure("si_pure", "0", CVAR_GAME | CVAR_SERVERINFO | CVAR_BOOL, "server is pure and does not allow modified data");
// The rest of a network game's settings and the player's, which the engine's create-server
// and player-setup windows write; the game keeps their values.
static zxCVar si_teamDamage("si_teamDamage", "0", CVAR_GAME | CVAR_SERVERINFO | CVAR_ARCHIVE | CVAR_BOOL,
							"enable team damage");
static zxCVar si_fragLimit("si_fragLimit", "10", CVAR_GAME | CVAR_SERVERINFO | CVAR_ARCHIVE | CVAR_INTEGER,
						   "frag limit", 1, 100);
static zxCVar si_timeLimit("si_timeLimit", "10", CVAR_GAME | CVAR_SERVERINFO | CVAR_ARCHIVE | CVAR_INTEGER,
						   "time limit in minutes", 0, 60);
static zxCVar si_warmup("si_warmup", "0", CVAR_GAME | CVAR_SERVERINFO | CVAR_ARCHIVE | CVAR_BOOL,
						"do pre-game warmup");
static zxCVar si_spectators("si_spectators", "1", CVAR_GAME | CVAR_SERVERINFO | CVAR_ARCHIVE | CVAR_BOOL,
							"allow spectators or require all clients to play");
static zxCVar g_runMapCycle("g_runMapCycle", "0", CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL, "use the map cycle");
static zxCVar g_mapCycle("g_mapCycle", "mapcycle", CVAR_GAME | CVAR_ARCHIVE, "map cycling script for multiplayer games");
static zxCVar ui_modelNum("ui_modelNum", "0", CVAR_GAME | CVAR_USERINFO | CVAR_ARCHIVE | CVAR_INTEGER, "player model");
static zxCVar ui_autoSwitch("ui_autoSwitch", "1", CVAR_GAME | CVAR_USERINFO | CVAR_ARCHIVE | CVAR_BOOL,
							"auto switch weapon");
static zxCVar ui_autoReload("ui_autoReload", "1", CVAR_GAME | CVAR_USERINFO | CVAR_ARCHIVE | CVAR_BOOL,
							"auto reload weapon");
// It has no CVAR_SERVERINFO flag, unlike the si_ variables, which keeps the password out of the
// server information. ServerAllowClient checks passwords when this holds any text.
static zxCVar g_password("g_password", "", CVAR_GAME | CVAR_ARCHIVE, "game password");
// ServerProcessReliableMessage looks this name up as a key in the client's stored information, so
// the two have to change together.
static zxCVar ui_name("ui_name", "Player", CVAR_GAME | CVAR_USERINFO | CVAR_ARCHIVE, "player name");
static zxCVar g_downloadBaseURL("g_downloadBaseURL", "", CVAR_GAME | CVAR_ARCHIVE,
								"URL below which clients download the server's archives; empty: no downloads");

// One chat line, given as one quoted argument (the server quotes it whatever the player's
// name holds).
static void AddChatLine_f(const zxCmdArgs &args) {
	zxStr line;
	zxCmdSystem::UnquoteText(args.Argv(1), line);
	// The line goes through "%s" because it holds a player's text: a percent sign in it must not
	// be read as a format.
	common->Printf("%s\n", line.c_str());
}

// Our game messages are short: a chat line fits in this much.
const int MAX_GAME_MESSAGE_SIZE = 256;

// The module's one game object, for its console commands.
static zxGameLocal *theGame = nullptr;

static void ListPlayers_f(const zxCmdArgs &args) {
	if (theGame) {
		theGame->ListPlayers();
	}
}

// [SECTION] Articulated figures: the editor's "Kill"
static void DeleteSelected_f(const zxCmdArgs &args) {
	if (theGame) {
		Game_DeleteSelected(theGame->World());
	}
}

void zxGameLocal::ListPlayers() const {
	// Slots may have gaps, as when clients 0 and 2 play without a client 1, so the loop goes over
	// all slots and passes over the empty ones.
	for (int i = 0; i < MAX_GAME_CLIENTS; i++) {
		if (const zxGamePlayer *p = world.Player(i)) {
			common->Printf("client %d: origin %.1f %.1f %.1f\n", i, p->origin.x, p->origin.y, p->origin.z);
		}
	}
}

// Has to run before zxGameLocal::Init, which uses cmdSystem and the core library without testing
// for null.
void Game_SetImports(const gameImport_t &import) {
	sys = import.sys;
	common = import.common;
	cmdSystem = import.cmdSystem;
	cvarSystem = import.cvarSystem;
	fileSystem = import.fileSystem;
	networkSystem = import.networkSystem;
	declManager = import.declManager;
	renderModelManager = import.renderModelManager;
	collisionModelManager = import.collisionModelManager;
	AASFileManager = import.AASFileManager;
	uiManager = import.uiManager;
	// The core library keeps pointers of its own in its namespace; they have to be set as well
	// before Init calls zxLib::Init.
	zxLib::sys = sys;
	zxLib::common = common;
	zxLib::cvarSystem = cvarSystem;
	zxLib::fileSystem = fileSystem;
}

// The order counts: the game object is stored first for the commands and editor calls that look it
// up, then the core library starts, since what follows uses its strings and dictionaries. Commands
// are added with CMD_FL_GAME so that Shutdown can remove them by that flag.
void zxGameLocal::Init() {
	theGame = this;
	zxLib::Init();
	zxCVar::RegisterStaticVars();
	Game_RegisterDecls();
	cmdSystem->AddCommand("addChatLine", AddChatLine_f, CMD_FL_GAME, "internal use - core to game chat lines");
	cmdSystem->AddCommand("listPlayers", ListPlayers_f, CMD_FL_GAME, "lists the players in game and where they are");
	Game_RegisterTestParticleCommands();
	cmdSystem->AddCommand("deleteSelected", DeleteSelected_f, CMD_FL_GAME, "deletes the selected entities");
}

// The engine keeps its records of our variables after the unload; the completion functions
// in them would point into the unmapped library.
static void FreeEntityDefDicts();

// Takes down what MapShutdown does and also what outlasts a map: the clients' information, the
// entity dictionaries, the commands and the core library itself, which has to go last.
void zxGameLocal::Shutdown() {
	scripts.Clear();
	FreeAASFiles();
	// What holds the library's pooled strings lets go of them before the pools go.
	world.Clear();
	serverInfo_.Clear();
	for (int i = 0; i < MAX_GAME_CLIENTS; i++) {
		userInfo[i].Clear();
		// An emptied dictionary is still an object with an address, so the flag is what makes
		// GetUserInfo answer null for this slot.
		hasUserInfo[i] = false;
		persistentInfo[i].Clear();
	}
	persistentReply.Clear();
	FreeEntityDefDicts();
	// The engine holds pointers to the command functions in this module, so they have to be gone
	// before the module is unloaded.
	cmdSystem->RemoveFlaggedCommands(CMD_FL_GAME);
	cvarSystem->RemoveFlaggedAutoCompletion(CVAR_GAME);
	zxLib::ShutDown();
}

// Accepts 0 to MAX_GAME_CLIENTS - 1. It guards the per-client arrays against numbers that come
// from the engine or out of a network message.
static bool IsClient(int clientNum) {
	return clientNum >= 0 && clientNum < MAX_GAME_CLIENTS;
}

// Stores a copy and returns null whether or not the number was in range, so null is no sign of
// failure. The stored copy is read through GetUserInfo.
const zxDict *zxGameLocal::SetUserInfo(int clientNum, const zxDict &info, bool isClient, bool canModify) {
	if (IsClient(clientNum)) {
		userInfo[clientNum] = info;
		hasUserInfo[clientNum] = true;
	}
	return nullptr;
}

// Null means a number out of range or a slot with nothing stored. Otherwise the pointer leads to
// the slot's own dictionary, which the next SetUserInfo overwrites and a disconnect empties.
const zxDict *zxGameLocal::GetUserInfo(int clientNum) {
	return IsClient(clientNum) && hasUserInfo[clientNum] ? &userInfo[clientNum] : nullptr;
}

void zxGameLocal::SetPersistentPlayerInfo(int clientNum, const zxDict &playerInfo) {
	if (IsClient(clientNum)) {
		persistentInfo[clientNum] = playerInfo;
	}
}

// The answer stays valid until the next call.
const zxDict &zxGameLocal::GetPersistentPlayerInfo(int clientNum) {
	// The answer is put together in a separate dictionary, so adding the health does not change
	// the stored one. With 100 stored and the player at 40, the reply says 40 and persistentInfo
	// still 100. Clearing first keeps the previous client's pairs out of the answer for a number
	// out of range.
	persistentReply.Clear();
	if (IsClient(clientNum)) {
		persistentReply = persistentInfo[clientNum];
	}
	if (const zxGamePlayer *player = world.Player(clientNum)) {
		persistentReply.SetInt("health", player->health);
	}
	return persistentReply;
}

void zxGameLocal::InitFromNewMap(const char *mapName, zxRenderWorld *renderWorld, zxSoundWorld *soundWorld,
								 bool isServer, bool isClient, int randSeed, int activeEditors) {
	// The world comes first because LoadAASFiles needs its map checksum; the script comes last, so
	// its main starts with the world and the navigation files in place.
	world.Load(mapName, renderWorld, soundWorld);
	LoadAASFiles(mapName);
	LoadMapScript(mapName);
}

// Runs the script that lies beside the map under the same name: "maps/a.map" leads to
// "maps/a.script". The old scripts go first, so a map without a script does not keep the last
// map's running.
void zxGameLocal::LoadMapScript(const char *mapName) {
	scripts.Clear();
	zxStr fileName = mapName;
	fileName.SetFileExtension("script");
	void *buffer = nullptr;
	const int length = fileSystem->ReadFile(fileName.c_str(), &buffer);
	// A map need not have a script, so a file that is not there passes without a warning.
	if (length < 0 || buffer == nullptr) {
		return;
	}
	std::string error;
	const bool loaded = scripts.Load(fileName.c_str(), static_cast<const char *>(buffer), length, error);
	// Freed before the result is looked at, so the failing path releases the buffer too; the
	// message is held in its own string.
	fileSystem->FreeFile(buffer);
	if (!loaded) {
		common->Warning("%s", error.c_str());
		return;
	}
	if (scripts.StartThread("main") == nullptr) {
		common->Warning("%s: no function 'main()' to start", fileName.c_str());
	}
}

// The clients' information stays, unlike in Shutdown, so that it carries over to the next map.
void zxGameLocal::MapShutdown() {
	scripts.Clear();
	FreeAASFiles();
	world.Clear();
}

// The key/value pairs of an entity definition, read from its text: the engine's class of the
// declaration is not the module's to cast to.
bool Game_EntityDefDict(const char *name, zxDict &dict) {
	const zxDecl *decl = declManager->FindType(DECL_ENTITYDEF, name, false);
	if (decl == nullptr) {
		return false;
	}
	// One byte more than the text, filled with zeros, so the string is ended: 20 characters take
	// 21 bytes.
	std::vector<char> text(static_cast<size_t>(decl->GetTextLength()) + 1, '\0');
	decl->GetText(text.data());
	// Without LEXFL_NOSTRINGCONCAT, a quoted key and the quoted value after it could be joined
	// into one token and the pairs would be lost.
	zxLexer src(text.data(), decl->GetTextLength(), decl->GetFileName(),
				LEXFL_NOSTRINGCONCAT | LEXFL_NOFATALERRORS | LEXFL_ALLOWPATHNAMES);
	// Skips what stands before the body, such as the type and the name, so the first token read
	// below is a key.
	if (!src.SkipUntilString("{")) {
		return false;
	}
	zxToken key;
	zxToken value;
	while (src.ReadToken(&key) && key != "}") {
		// Text that ends after a key drops that key; the pairs read so far are kept and the result
		// is still true.
		if (!src.ReadToken(&value)) {
			break;
		}
		// A key given twice keeps its last value. The dictionary is not cleared in this function,
		// so a caller that reuses one has to empty it first, as FindEntityDefDict does.
		dict.Set(key.c_str(), value.c_str());
	}
	return true;
}

// Goes through two levels of definitions: each "type" key of aas_types names another entityDef,
// and that one's fileExtension completes the file name. For "maps/a.map" and the extension "aas48"
// this is "maps/a.aas48". The world has to be loaded before, since its checksum is handed to
// LoadAAS along with the name.
void zxGameLocal::LoadAASFiles(const char *mapName) {
	FreeAASFiles();
	zxDict types;
	if (AASFileManager == nullptr || declManager == nullptr || !Game_EntityDefDict("aas_types", types)) {
		return;
	}
	zxStr base = mapName;
	base.StripFileExtension();
	for (const zxKeyValue *kv = types.MatchPrefix("type"); kv != nullptr; kv = types.MatchPrefix("type", kv)) {
		zxDict type;
		if (!Game_EntityDefDict(kv->GetValue().c_str(), type)) {
			common->Warning("aas_types: no entityDef '%s'", kv->GetValue().c_str());
			// One missing definition costs its own type; the remaining ones are still loaded.
			continue;
		}
		const zxStr fileName = base + "." + type.GetString("fileExtension", "");
		// A type without its file goes without; the game does not need one to run.
		if (zxAASFile *file = AASFileManager->LoadAAS(fileName.c_str(), world.MapCRC())) {
			// The list holds the file until FreeAASFiles hands it back to the manager.
			aasFiles.Append(file);
		}
	}
}

// The dictionaries FindEntityDefDict handed out, by lower-case name; they go at shutdown,
// before the string pools they hold.
static std::map<std::string, zxDict> *entityDefDicts = nullptr;

static void FreeEntityDefDicts() {
	delete entityDefDicts;
	// Back to null, so a second call does nothing and a later FindEntityDefDict starts a new map
	// instead of using the deleted one.
	entityDefDicts = nullptr;
}

// The second parameter has no name and no effect: an unknown definition gives null whatever the
// caller asks for. A returned dictionary is refilled in place by the next call for the same name.
const zxDict *zxGameEditLocal::FindEntityDefDict(const char *name, bool) {
	if (name == nullptr || declManager == nullptr) {
		return nullptr;
	}
	if (entityDefDicts == nullptr) {
		entityDefDicts = new std::map<std::string, zxDict>;
	}
	// In lower case, "Light" and "light" share one entry.
	zxStr key = name;
	key.ToLower();
	// Read afresh each time, so a reloaded definition is seen; the dictionary handed out
	// stays where it is.
	zxDict &dict = (*entityDefDicts)[key.c_str()];
	dict.Clear();
	if (!Game_EntityDefDict(name, dict)) {
		// Takes back the entry that the subscript above created, so an unknown name leaves no
		// empty dictionary behind.
		entityDefDicts->erase(key.c_str());
		return nullptr;
	}
	return &dict;
}

// The manager is used without a test because LoadAASFiles adds files to the list only when there
// is one; without it the loop has nothing to do.
void zxGameLocal::FreeAASFiles() {
	for (int i = 0; i < aasFiles.Num(); i++) {
		AASFileManager->FreeAAS(aasFiles[i]);
	}
	aasFiles.Clear();
}

bool zxGameLocal::InitFromSaveGame(const char *mapName, zxRenderWorld *renderWorld, zxSoundWorld *soundWorld,
								   zxFile *saveGameFile, int activeEditors) {
	// The map is loaded as for a new game, and Restore then lays the saved state over it. Its
	// result alone decides the return value.
	world.Load(mapName, renderWorld, soundWorld);
	LoadAASFiles(mapName);
	// A saved game holds no script state: the restored map runs none rather than restart its
	// main over the saved world.
	scripts.Clear();
	return world.Restore(saveGameFile);
}

void zxGameLocal::SpawnPlayer(int clientNum) {
	world.SpawnPlayer(clientNum);
}

// The world moves first and the scripts then run at its new time. The editor's picking comes after
// both, so it works on where things stand at the end of the frame.
gameReturn_t zxGameLocal::RunFrame(const usercmd_t *clientCmds, int activeEditors) {
	const gameReturn_t ret = world.RunFrame(clientCmds);
	scripts.RunFrame(world.Time());
	const zxGamePlayer *player = world.Player(0);
	if (g_editEntityMode.GetInteger() == 1 && player != nullptr && player->attackPressed) {
		if (zxGameEntity *light = world.LightInView(0)) {
			// Emptied first, so the picked light is the whole selection. With no light in view,
			// the earlier selection stays and no tool opens.
			world.Selection().Clear();
			world.Selection().Append(light);
			common->InitTool(EDITOR_LIGHT, &light->spawnArgs);
		}
	}
	if (g_editEntityMode.GetInteger() == 2 && player != nullptr && player->attackPressed) {
		// Works as for lights above, but searches by class name and opens the sound editor.
		if (zxGameEntity *speaker = world.EntityInView(0, "speaker")) {
			world.Selection().Clear();
			world.Selection().Append(speaker);
			common->InitTool(EDITOR_SOUND, &speaker->spawnArgs);
		}
	}
	// Called in every frame, with no test of the edit mode at this point.
	Game_PickEmitter(world);
	return ret;
}

bool zxGameLocal::Draw(int clientNum) {
	return world.Draw(clientNum);
}

allowReply_t zxGameLocal::ServerAllowClient(int numClients, const char *IP, const char *guid, const char *password,
											char reason[1024]) {
	// Emptied first, so an accepted client leaves no text behind.
	reason[0] = '\0';
	// numClients counts the slots already taken; this client would be one more.
	if (numClients >= si_maxPlayers.GetInteger()) {
		zxStr::Copynz(reason, "server is full", 1024);
		return ALLOW_NO;
	}
	const char *wanted = g_password.GetString();
	// A missing password counts as an empty one, and the comparison takes case into account.
	if (wanted[0] && zxStr::Cmp(wanted, password ? password : "") != 0) {
		zxStr::Copynz(reason, "wrong password", 1024);
		return ALLOW_BADPASS;
	}
	return ALLOW_YES;
}

// Turns a list of archive names separated by semicolons into a list of URLs in the same order.
// With "base" as the address, "a;;b" becomes "2;base/a;;base/b". False means that no address is
// set, and urls is then left unwritten.
bool zxGameLocal::DownloadRequest(const char *IP, const char *guid, const char *paks, char urls[1024]) {
	zxStr base = g_downloadBaseURL.GetString();
	if (!base.Length()) {
		return false;
	}
	// The slash is added only where it is lacking, so the address works written either way.
	if (base[base.Length() - 1] != '/') {
		base += "/";
	}
	// Positions stay aligned with the request: an archive the server does not know gets an
	// empty URL. URLs that would not fit the reply are left out from the end.
	zxStr reply = "2";
	const char *name = paks;
	for (;;) {
		const char *end = strchr(name, ';');
		const int length = end ? static_cast<int>(end - name) : static_cast<int>(strlen(name));
		zxStr url;
		if (length) {
			url = base;
			url.Append(name, length);
		}
		// The 1 is for the semicolon, and stopping at 1024 leaves room for the end of the string.
		// At 1000 characters, a URL of 22 makes 1023 and fits; one of 23 ends the list.
		if (reply.Length() + 1 + url.Length() >= 1024) {
			break;
		}
		reply += ";";
		reply += url;
		if (!end) {
			break;
		}
		name = end + 1;
	}
	zxStr::Copynz(urls, reply.c_str(), 1024);
	return true;
}

// Clears out a player left in the slot by an earlier client. The new one gets a player in
// ServerClientBegin, so until then snapshots do not name the slot.
void zxGameLocal::ServerClientConnect(int clientNum, const char *guid) {
	world.RemovePlayer(clientNum);
}

void zxGameLocal::ServerClientBegin(int clientNum) {
	world.SpawnPlayer(clientNum);
}

void zxGameLocal::ServerClientDisconnect(int clientNum) {
	world.RemovePlayer(clientNum);
	if (IsClient(clientNum)) {
		// The persistent information is not touched here; only the user information ends with the
		// connection.
		userInfo[clientNum].Clear();
		hasUserInfo[clientNum] = false;
	}
}

// Writes a count and then, for each player, the slot as a byte and nine floats: origin, velocity
// and view angles. ClientReadSnapshot reads the same fields in the same order, so the two have to
// change together.
void zxGameLocal::ServerWriteSnapshot(int clientNum, int sequence, zxBitMsg &msg, byte *clientInPVS,
									  int numPVSClients) {
	// Rounds up to whole bytes: 8 clients take 1 byte, 9 take 2.
	memset(clientInPVS, 0, static_cast<size_t>((numPVSClients + 7) / 8));
	int count = 0;
	// The count goes ahead of the players in the message, so they have to be counted in a pass of
	// their own.
	for (int i = 0; i < MAX_GAME_CLIENTS; i++) {
		count += world.Player(i) ? 1 : 0;
	}
	msg.WriteByte(count);
	for (int i = 0; i < MAX_GAME_CLIENTS; i++) {
		const zxGamePlayer *p = world.Player(i);
		if (!p) {
			continue;
		}
		// A player beyond the caller's bit array loses the bit but is still written to the
		// message, so the count stays right. Slot 10 sets bit 2 of byte 1.
		if (i < numPVSClients) {
			clientInPVS[i >> 3] |= static_cast<byte>(1 << (i & 7));
		}
		msg.WriteByte(i);
		for (int k = 0; k < 3; k++) {
			msg.WriteFloat(p->origin[k]);
		}
		for (int k = 0; k < 3; k++) {
			msg.WriteFloat(p->velocity[k]);
		}
		msg.WriteFloat(p->viewAngles.pitch);
		msg.WriteFloat(p->viewAngles.yaw);
		msg.WriteFloat(p->viewAngles.roll);
	}
}

void zxGameLocal::ServerWriteInitialReliableMessages(int clientNum) {
	if (!networkSystem) {
		return;
	}
	byte data[MAX_GAME_MESSAGE_SIZE];
	zxBitMsg msg;
	msg.Init(data, sizeof(data));
	msg.WriteByte(GAME_RELIABLE_MESSAGE_CHAT);
	// The limit of 254 leaves room in the buffer of 256 for the type byte written before the text.
	msg.WriteString(va("welcome to %s", serverInfo_.GetString("si_map")), MAX_GAME_MESSAGE_SIZE - 2);
	networkSystem->ServerSendReliableMessage(clientNum, msg);
}

void zxGameLocal::ServerProcessReliableMessage(int clientNum, const zxBitMsg &msg) {
	// The type comes first, as the senders write it; a message of another type is dropped unread.
	const int type = msg.ReadByte();
	if (type != GAME_RELIABLE_MESSAGE_CHAT) {
		return;
	}
	char text[MAX_GAME_MESSAGE_SIZE];
	msg.ReadString(text, sizeof(text));
	const zxDict *info = GetUserInfo(clientNum);
	const char *name = info ? info->GetString("ui_name", "") : "";
	// A client without stored information or with an empty name appears by number, such as "client
	// 3". The ^0 after the name ends a colour that the name may have set.
	common->Printf("%s^0: %s\n", name[0] ? name : va("client %d", clientNum), text);
}

void zxGameLocal::ClientReadSnapshot(int clientNum, int snapshotSequence, int gameFrame, int gameTime,
									 int dupeUsercmds, int aheadOfServer, const zxBitMsg &msg) {
	// Marks the slots this snapshot names; a player in an unmarked slot is removed at the end.
	bool named[MAX_GAME_CLIENTS] = {};
	const int count = msg.ReadByte();
	// The test of the remaining bits ends the loop when the message is shorter than its count
	// claims.
	for (int n = 0; n < count && msg.GetRemainingReadBits() > 0; n++) {
		const int slot = msg.ReadByte();
		zxVec3 origin;
		zxVec3 velocity;
		for (int k = 0; k < 3; k++) {
			origin[k] = msg.ReadFloat();
		}
		for (int k = 0; k < 3; k++) {
			velocity[k] = msg.ReadFloat();
		}
		zxAngles angles;
		angles.pitch = msg.ReadFloat();
		angles.yaw = msg.ReadFloat();
		angles.roll = msg.ReadFloat();
		// Tested only after the whole record is read: skipping earlier would leave its floats in
		// the message, and the next record would start in the wrong place.
		if (!IsClient(slot)) {
			continue;
		}
		named[slot] = true;
		world.SetPlayerState(slot, origin, velocity, angles);
	}
	// A snapshot is the full list of players, not a set of changes, so absence means gone; a count
	// of 0 removes them all.
	for (int i = 0; i < MAX_GAME_CLIENTS; i++) {
		if (!named[i]) {
			world.RemovePlayer(i);
		}
	}
}

void zxGameLocal::ClientProcessReliableMessage(int clientNum, const zxBitMsg &msg) {
	if (msg.ReadByte() != GAME_RELIABLE_MESSAGE_CHAT) {
		return;
	}
	char text[MAX_GAME_MESSAGE_SIZE];
	msg.ReadString(text, sizeof(text));
	// Printed without a name in front, since the server sends the finished line, such as its
	// welcome.
	common->Printf("%s\n", text);
}

gameReturn_t zxGameLocal::ClientPrediction(int clientNum, const usercmd_t *clientCmds, bool lastPredictFrame) {
	gameReturn_t ret;
	// Prediction has nothing to report to the engine, so the answer is all zeros. The commands are
	// an array indexed by client number, and only this client's entry is used.
	memset(&ret, 0, sizeof(ret));
	if (IsClient(clientNum) && clientCmds) {
		world.PredictPlayer(clientNum, clientCmds[clientNum]);
	}
	return ret;
}

zxUserInterface *zxGameLocal::StartMenu() {
	return uiManager ? uiManager->FindGui("guis/mainmenu.gui", true, false, true) : nullptr;
}

void zxGameLocal::GetBestGameType(const char *map, const char *gametype, char buf[256]) {
	// Gives back the type that was asked for, whatever the map, cut to the 256 bytes of the
	// buffer; null becomes an empty string.
	zxStr::Copynz(buf, gametype ? gametype : "", 256);
}

void zxGameLocal::CacheDictionaryMedia(const zxDict *dict) {
	Game_CacheDictionaryMedia(dict);
}

void zxGameLocal::GetClientStats(int clientNum, char *data, const int len) {
	// Even an empty string needs one byte for its end, so a length of 0 writes nothing.
	if (len > 0) {
		data[0] = '\0';
	}
}

void zxGameLocal::GetMapLoadingGUI(char gui[256]) {
	gui[0] = '\0';
}

// [SECTION] What the tools ask

void Game_MergeSpawnArgs(zxDict &to, const zxDict &from) {
	for (int i = 0; i < from.GetNumKeyVals(); i++) {
		const zxKeyValue *kv = from.GetKeyVal(i);
		// An empty value is an order to remove the key. Merging b "" and c "3" into a "1" and b
		// "2" leaves a "1" and c "3".
		if (kv->GetValue().Length() == 0) {
			to.Delete(kv->GetKey().c_str());
		} else {
			to.Set(kv->GetKey().c_str(), kv->GetValue().c_str());
		}
	}
}

// The running map; null before the game starts.
static zxGameWorld *EditWorld() {
	return theGame != nullptr ? &theGame->World() : nullptr;
}

// Not null from Init on, even with no map loaded, so callers that need the map file have to test
// Map() as well.
zxGameWorld *Game_EditWorld() {
	return EditWorld();
}

zxScriptRuntime *Game_Scripts() {
	return theGame != nullptr ? &theGame->Scripts() : nullptr;
}

// The tools hold on to entity pointers between calls, and an entity may be deleted meanwhile. Each
// pointer they hand back goes through Live before it is used, and null means it is to be ignored.
static zxGameEntity *LiveEntity(zxEntity *ent) {
	zxGameWorld *world = EditWorld();
	return world != nullptr && ent != nullptr ? world->Live(ent) : nullptr;
}

// The tools get the address as a mere handle. It must not be used as a zxEntity here; LiveEntity
// leads back to the real type.
static zxEntity *AsEntity(zxGameEntity *ent) {
	return reinterpret_cast<zxEntity *>(ent);
}

void zxGameEditLocal::ClearEntitySelection() {
	if (zxGameWorld *world = EditWorld()) {
		world->Selection().Clear();
	}
}

int zxGameEditLocal::GetSelectedEntities(zxEntity *list[], int max) {
	zxGameWorld *world = EditWorld();
	if (world == nullptr || list == nullptr) {
		return 0;
	}
	int count = 0;
	// Stops when the caller's array is full, so the count returned may be less than the number
	// selected.
	for (zxGameEntity *ent : world->Selection()) {
		if (count >= max) {
			break;
		}
		list[count++] = AsEntity(ent);
	}
	return count;
}

void zxGameEditLocal::AddSelectedEntity(zxEntity *ent) {
	zxGameEntity *e = LiveEntity(ent);
	// An entity already selected is not added twice. EditWorld needs no test here or in the
	// methods below that do the same, because LiveEntity finds nothing without a world.
	if (e != nullptr && EditWorld()->Selection().FindIndex(e) < 0) {
		EditWorld()->Selection().Append(e);
	}
}

zxEntity *zxGameEditLocal::FindEntity(const char *name) {
	zxGameWorld *world = EditWorld();
	return world != nullptr ? AsEntity(world->FindEntity(name)) : nullptr;
}

// Tries numbers from 1 up until the name is free in both the world and the map file, since an
// entity may be in just one of them. With light_1 in the world and light_2 in the map file, the
// answer is light_3. The string belongs to this object and lasts until the next call.
const char *zxGameEditLocal::GetUniqueEntityName(const char *classname) {
	zxGameWorld *world = EditWorld();
	const char *base = classname != nullptr && classname[0] != '\0' ? classname : "entity";
	for (int n = 1;; n++) {
		uniqueName = va("%s_%d", base, n);
		const bool inWorld = world != nullptr && world->FindEntity(uniqueName.c_str()) != nullptr;
		const bool inMap = world != nullptr && world->Map() != nullptr &&
						   world->Map()->FindEntity(uniqueName.c_str()) != nullptr;
		if (!inWorld && !inMap) {
			return uniqueName.c_str();
		}
	}
}

// For an entity that is gone, origin keeps the caller's value, and nothing else tells of it.
void zxGameEditLocal::EntityGetOrigin(zxEntity *ent, zxVec3 &origin) {
	if (const zxGameEntity *e = LiveEntity(ent)) {
		origin = e->origin;
	}
}

// The pointer leads to the entity's own arguments, not to a copy, so it must not be kept beyond
// the entity.
const zxDict *zxGameEditLocal::EntityGetSpawnArgs(zxEntity *ent) {
	const zxGameEntity *e = LiveEntity(ent);
	return e != nullptr ? &e->spawnArgs : nullptr;
}

// Changes the arguments alone; EntityUpdateChangeableSpawnArgs is the one that also has the world
// take them up.
void zxGameEditLocal::EntityChangeSpawnArgs(zxEntity *ent, const zxDict *args) {
	zxGameEntity *e = LiveEntity(ent);
	if (e != nullptr && args != nullptr) {
		Game_MergeSpawnArgs(e->spawnArgs, *args);
	}
}

void zxGameEditLocal::EntityUpdateChangeableSpawnArgs(zxEntity *ent, const zxDict *dict) {
	zxGameEntity *e = LiveEntity(ent);
	if (e == nullptr) {
		return;
	}
	// Without a dictionary the update below still runs, which applies changes made earlier through
	// EntityChangeSpawnArgs.
	if (dict != nullptr) {
		Game_MergeSpawnArgs(e->spawnArgs, *dict);
	}
	EditWorld()->UpdateEntity(*e);
}

// Changes the map file in memory and not the running entity; it reaches the disk with MapSave.
void zxGameEditLocal::MapCopyDictToEntity(const char *name, const zxDict *dict) {
	zxGameWorld *world = EditWorld();
	if (world == nullptr || world->Map() == nullptr || name == nullptr || name[0] == '\0' || dict == nullptr) {
		return;
	}
	if (zxMapEntity *ent = world->Map()->FindEntity(name)) {
		Game_MergeSpawnArgs(ent->epairs, *dict);
	}
}

const zxDict *zxGameEditLocal::MapGetEntityDict(const char *name) {
	zxGameWorld *world = EditWorld();
	if (world == nullptr || world->Map() == nullptr || name == nullptr || name[0] == '\0') {
		return nullptr;
	}
	const zxMapEntity *ent = world->Map()->FindEntity(name);
	return ent != nullptr ? &ent->epairs : nullptr;
}

// Writes the whole map to a temporary file, measures it and only then renames it over the old one,
// so the failures caught on the way leave the old map in place.
bool zxGameEditLocal::MapSave(const char *path) {
	zxGameWorld *world = EditWorld();
	zxMapFile *map = world != nullptr ? world->Map() : nullptr;
	if (map == nullptr) {
		common->Warning("MapSave: no map is loaded");
		return false;
	}
	// Without a path the running map's own name is used. With the extension set, "maps/a" and
	// "maps/a.map" both give "maps/a.map", and the temporary file is "maps/a.map.tmp".
	zxStr target = path != nullptr && path[0] != '\0' ? path : world->MapName();
	target.SetFileExtension(".map");
	// Beside the map, so that the rename stays on its file system and replaces it whole.
	const zxStr temporary = target + ".tmp";
	zxFile *fp = fileSystem->OpenFileWrite(temporary.c_str(), "fs_devpath");
	if (fp == nullptr) {
		common->Warning("MapSave: %s could not be written; it is left as it was", target.c_str());
		return false;
	}
	common->Printf("writing %s...\n", target.c_str());
	fp->WriteFloatString("Version %f\n", static_cast<float>(CURRENT_MAP_VERSION));
	for (int i = 0; i < map->GetNumEntities(); i++) {
		map->GetEntity(i)->Write(fp, i);
	}
	// Has to be asked before the close, which ends the use of fp; it is the length the finished
	// file must have.
	const int length = fp->Tell();
	fileSystem->CloseFile(fp);
	// A full disk shows only when the close writes out the buffers: the file is measured
	// where it landed before it takes the map's place.
	const zxStr temporaryPath = fileSystem->RelativePathToOSPath(temporary.c_str(), "fs_devpath");
	const zxStr targetPath = fileSystem->RelativePathToOSPath(target.c_str(), "fs_devpath");
	// Stays -1 if the file cannot be opened again, which matches no real length and so counts as a
	// failure below.
	int written = -1;
	if (zxFile *check = temporaryPath.IsEmpty() ? nullptr : fileSystem->OpenExplicitFileRead(temporaryPath.c_str())) {
		written = check->Length();
		fileSystem->CloseFile(check);
	}
	// The order matters: the rename is the last condition, so it is not tried with a short file or
	// without a target path.
	if (written != length || targetPath.IsEmpty() || rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
		if (!temporaryPath.IsEmpty()) {
			remove(temporaryPath.c_str());
		}
		common->Warning("MapSave: %s could not be replaced; it is left as it was", target.c_str());
		return false;
	}
	// The rename went past the engine's file system, so its stored directory listings may not know
	// the new file.
	fileSystem->ClearDirCache();
	return true;
}

// [SECTION] Speakers, for the sound editor

// The running map's map file; null before the game starts or without a map.
static zxMapFile *EditMap() {
	zxGameWorld *world = EditWorld();
	return world != nullptr ? world->Map() : nullptr;
}

// Adds to the running world only; MapAddEntity is what puts an entity into the map file.
zxEntity *zxGameEditLocal::SpawnEntityDef(const zxDict &args) {
	zxGameWorld *world = EditWorld();
	return world != nullptr ? AsEntity(world->SpawnEntity(args)) : nullptr;
}

// The map file keeps its entry, which MapRemoveEntity takes out.
void zxGameEditLocal::EntityDelete(zxEntity *ent) {
	if (zxGameEntity *e = LiveEntity(ent)) {
		EditWorld()->DeleteEntity(e);
	}
}

void zxGameEditLocal::EntityStopSound(zxEntity *ent) {
	if (zxGameEntity *e = LiveEntity(ent)) {
		EditWorld()->StopSound(*e);
	}
}

// Reads client 0, the local player of the editors; without that player, angles keeps the caller's
// value.
void zxGameEditLocal::PlayerGetViewAngles(zxAngles &angles) {
	zxGameWorld *world = EditWorld();
	if (const zxGamePlayer *p = world != nullptr ? world->Player(0) : nullptr) {
		angles = p->viewAngles;
	}
}

void zxGameEditLocal::PlayerGetEyePosition(zxVec3 &origin) {
	zxGameWorld *world = EditWorld();
	if (const zxGamePlayer *p = world != nullptr ? world->Player(0) : nullptr) {
		// The eye lies EYE_HEIGHT above the player's origin along the z axis.
		origin = p->origin + zxVec3(0.0f, 0.0f, EYE_HEIGHT);
	}
}

void zxGameEditLocal::MapAddEntity(const zxDict *dict) {
	zxMapFile *map = EditMap();
	if (map == nullptr || dict == nullptr) {
		return;
	}
	// Gets a copy of the pairs, so the caller keeps its dictionary. The new entity is handed to
	// the map and must not be deleted here.
	zxMapEntity *ent = new zxMapEntity;
	ent->epairs = *dict;
	map->AddEntity(ent);
}

void zxGameEditLocal::MapRemoveEntity(const char *name) {
	zxMapFile *map = EditMap();
	if (map == nullptr || name == nullptr || name[0] == '\0') {
		return;
	}
	if (zxMapEntity *ent = map->FindEntity(name)) {
		map->RemoveEntity(ent);
	}
}

int zxGameEditLocal::MapGetUniqueMatchingKeyVals(const char *key, const char *list[], int max) {
	const zxMapFile *map = EditMap();
	if (map == nullptr || key == nullptr || list == nullptr) {
		return 0;
	}
	int count = 0;
	for (int i = 0; i < map->GetNumEntities() && count < max; i++) {
		const char *value = map->GetEntity(i)->epairs.GetString(key);
		// Starting as seen drops entities without the key or with an empty value. Values "a", "b",
		// "a" and an empty one give a count of 2; case makes a difference.
		bool seen = value[0] == '\0';
		for (int j = 0; j < count && !seen; j++) {
			seen = zxStr::Cmp(list[j], value) == 0;
		}
		if (!seen) {
			// The list points into the map's own dictionaries, so its strings last only as long as
			// those values are left alone.
			list[count++] = value;
		}
	}
	return count;
}

int zxGameEditLocal::MapGetEntitiesMatchingClassWithString(const char *classname, const char *match,
														  const char *list[], int max) {
	const zxMapFile *map = EditMap();
	if (map == nullptr || classname == nullptr || list == nullptr) {
		return 0;
	}
	int count = 0;
	for (int i = 0; i < map->GetNumEntities() && count < max; i++) {
		const zxDict &args = map->GetEntity(i)->epairs;
		const char *name = args.GetString("name");
		// Entities without a name are left out, since the caller gets names and could not refer to
		// them; the class is compared without regard to case.
		if (name[0] == '\0' || zxStr::Icmp(args.GetString("classname"), classname) != 0) {
			continue;
		}
		// A null or empty match lets every name of the class through; otherwise the text may stand
		// anywhere in the name, in either case.
		if (match != nullptr && match[0] != '\0' && zxStr::FindText(name, match, false) < 0) {
			continue;
		}
		list[count++] = name;
	}
	return count;
}
