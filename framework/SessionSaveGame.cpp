// Saved games: the ".save" with the session's header and the game module's state, the
// ".txt" the save menu reads and the ".tga" preview; quick saves, quick load, autosaves
// and the "saveGame" and "loadGame" commands; see SessionLocal.h.

#include "framework/SessionLocal.h"

#include <cctype>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/Console.h"
#include "framework/DeclEntityDef.h"
#include "framework/DeclManager.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/LangDict.h"

namespace {

const char *const SAVEGAME_FOLDER = "savegames/";
const int PREVIEW_WIDTH = 320;
const int PREVIEW_HEIGHT = 240;
// Below this many megabytes free a save is refused before anything is written.
const int MIN_FREE_SPACE = 25;
// How long the saved and confirm-load notices stay up.
const int NOTICE_MSEC = 4000;
const int KEY_TEXT_SIZE = 256;
// A save's memory grows by this much at a time.
const int SAVE_GRANULARITY = 64 * 1024;

const char *Lang(const char *key) {
	return common->GetLanguageDict()->GetString(key);
}

int GameTime() {
	return game ? game->GetTimeGroupTime(1) : 0;
}

// "savegames/" + the scrubbed name + the extension.
zxStr SaveGamePath(const char *name, const char *extension) {
	zxStr scrubbed = name;
	zxSessionLocal::ScrubSaveGameFileName(scrubbed);
	return zxStr(SAVEGAME_FOLDER) + scrubbed + extension;
}

// A quoted line of the description, with its backslashes and quotes escaped.
zxStr DescriptionLine(const char *text) {
	zxStr line = "\"";
	for (const char *c = text; *c; c++) {
		if (*c == '\\' || *c == '"') {
			line += '\\';
		}
		line += *c;
	}
	line += "\"\n";
	return line;
}

// The quick-save slot's name: the text, and the slot after the first.
zxStr QuickSaveName(int slot) {
	zxStr name = Lang("#str_07178");
	if (slot > 1) {
		name += va("%d", slot);
	}
	return name;
}

// The time stamp of the slot's file; false when it does not exist.
bool QuickSaveStamp(int slot, time_t &stamp) {
	const zxStr path = SaveGamePath(QuickSaveName(slot).c_str(), ".save");
	zxFile *f = fileSystem->OpenFileRead(path.c_str(), true, Session_SaveGameDir());
	if (!f) {
		return false;
	}
	stamp = f->Timestamp();
	fileSystem->CloseFile(f);
	return true;
}

// The folder itself, or the nearest parent that exists: a new user's save folder is made
// by the first save, and its drive is its parent's.
zxStr ExistingFolder(const char *path) {
	zxStr folder = path;
	while (folder.Length() > 1 && !Sys_IsDirectory(folder.c_str())) {
		const int slash = folder.Last('/');
		if (slash < 0) {
			break;
		}
		folder.CapLength(slash > 0 ? slash : 1);
	}
	return folder;
}

} // namespace

// [SECTION] The file's header

// What was written reaching the disk is checked when the file takes its place.
void SaveGame_WriteHeader(zxFile *f, const char *mapName, const zxDict persistent[MAX_ASYNC_CLIENTS]) {
	f->WriteString(SAVEGAME_TAG);
	f->WriteInt(SAVEGAME_VERSION);
	f->WriteString(mapName);
	for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
		persistent[i].WriteToFileHandle(f);
	}
}

// Each file is written beside the old one and takes its place once whole: a save that fails
// half-way keeps the earlier save of that name. The header and the module's state are
// gathered in memory and written at once, so that the module's many small writes cost no
// call into the disk file each.
saveGameWrite_e SaveGame_WriteFile(zxFileSystem *fs, const char *relativePath, const char *mapName,
								   const zxDict persistent[MAX_ASYNC_CLIENTS], zxGame *module) {
	zxFileReplacement save(fs, relativePath, "fs_savepath");
	if (!save.File()) {
		return SAVEGAME_OPEN_FAILED;
	}
	zxFile_Memory state("savegame");
	state.SetGranularity(SAVE_GRANULARITY);
	SaveGame_WriteHeader(&state, mapName, persistent);
	if (module) {
		module->SaveGame(&state);
	}
	if (save.File()->Write(state.GetDataPtr(), state.Length()) != state.Length() || !save.Commit()) {
		return SAVEGAME_WRITE_FAILED;
	}
	return SAVEGAME_WRITTEN;
}

saveGameHeader_e SaveGame_ReadHeader(zxFile *f, int &version, zxStr &mapName, zxDict persistent[MAX_ASYNC_CLIENTS]) {
	zxStr tag;
	if (!FS_ReadStringWithin(f, tag) || tag.Cmp(SAVEGAME_TAG) != 0) {
		return SAVEGAME_HEADER_BAD_TAG;
	}
	version = 0;
	if (f->ReadInt(version) != static_cast<int>(sizeof(version)) || !FS_ReadStringWithin(f, mapName)) {
		return SAVEGAME_HEADER_BAD_COUNT;
	}
	for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
		if (!persistent[i].ReadFromFileHandleWithin(f)) {
			return SAVEGAME_HEADER_BAD_COUNT;
		}
	}
	return SAVEGAME_HEADER_OK;
}

// [SECTION] Names

void zxSessionLocal::ScrubSaveGameFileName(zxStr &saveFileName) {
	static const char replaced[] = "',.~!@#$%^&*()[]{}<>\\|/=?+;:-\"";
	zxStr name = saveFileName;
	name.RemoveColors();
	name.StripFileExtension();
	zxStr scrubbed;
	for (int i = 0; i < name.Length(); i++) {
		const unsigned char c = static_cast<unsigned char>(name[i]);
		if (c >= 0x80 || isspace(c) || strchr(replaced, c)) {
			scrubbed += '_';
		} else {
			scrubbed += static_cast<char>(c);
		}
	}
	saveFileName = scrubbed;
}

zxStr zxSessionLocal::GetAutoSaveName(const char *mapName) const {
	const zxDeclEntityDef *mapDef = Session_FindMapDef(mapName);
	if (!mapDef) {
		return va("^3AutoSave:^0 %s", mapName);
	}
	return va("^3AutoSave:^0 %s", Lang(mapDef->dict.GetString("name", mapName)));
}

zxStr zxSessionLocal::GetAutoSaveFileName(const char *mapName) {
	return zxStr("Autosave_") + mapName;
}

// [SECTION] Saving

bool zxSessionLocal::SaveGame(const char *saveName, bool autosave, const char *saveFileName) {
#if defined(NORV_DEDICATED)
	common->Printf("Dedicated servers cannot save games.\n");
	return false;
#endif
	if (!mapSpawned) {
		common->Printf("Not playing a game.\n");
		return false;
	}
	if (IsMultiplayer()) {
		common->Printf("Can't save during net play.\n");
		return false;
	}
	const int health = game ? game->GetPersistentPlayerInfo(0).GetInt("health", "0") : 0;
	if (health < 1) {
		MessageBox(MSG_OK, Lang("#str_04311"), Lang("#str_04312"), true);
		common->Printf("You must be alive to save the game\n");
		return false;
	}
	int (*const freeSpace)(const char *) = driveFreeSpace ? driveFreeSpace : Sys_GetDriveFreeSpace;
	if (freeSpace(ExistingFolder(cvarSystem->GetCVarString("fs_savepath")).c_str()) < MIN_FREE_SPACE) {
		MessageBox(MSG_OK, Lang("#str_04313"), Lang("#str_04314"), true);
		common->Printf("Not enough drive space to save the game\n");
		return false;
	}

	zxSoundWorld *paused = soundSystem ? soundSystem->GetPlayingSoundWorld() : nullptr;
	if (paused) {
		paused->Pause();
		soundSystem->SetPlayingSoundWorld(nullptr);
	}
	auto resume = [&] {
		if (paused) {
			soundSystem->SetPlayingSoundWorld(paused);
			paused->UnPause();
		}
	};

	const char *fileName = saveFileName ? saveFileName : saveName;
	const zxStr savePath = SaveGamePath(fileName, ".save");
	const zxStr previewPath = SaveGamePath(fileName, ".tga");
	const zxStr descriptionPath = SaveGamePath(fileName, ".txt");

	for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
		if (game) {
			mapSpawnData.persistentPlayerInfo[i] = game->GetPersistentPlayerInfo(i);
		}
	}
	switch (SaveGame_WriteFile(fileSystem, savePath.c_str(), mapSpawnData.serverInfo.GetString("si_map"),
							   mapSpawnData.persistentPlayerInfo, game)) {
	case SAVEGAME_OPEN_FAILED:
		common->Warning("Failed to open save file '%s'\n", savePath.c_str());
		resume();
		return false;
	case SAVEGAME_WRITE_FAILED:
		common->Warning("Failed to write save file '%s'\n", savePath.c_str());
		resume();
		return false;
	case SAVEGAME_WRITTEN:
		break;
	}

	if (!autosave && renderSystem) {
		// Forced: the menus show a preview of this size whatever the window's.
		renderSystem->CropRenderSize(PREVIEW_WIDTH, PREVIEW_HEIGHT, false, true);
		if (game) {
			game->Draw(0);
		}
		renderSystem->CaptureRenderToFile(previewPath.c_str(), true);
		renderSystem->UnCrop();
	}

	zxFileReplacement description(fileSystem, descriptionPath.c_str(), "fs_savepath");
	if (!description.File()) {
		common->Warning("Failed to open description file '%s'\n", descriptionPath.c_str());
		resume();
		return false;
	}
	const zxStr mapName = mapSpawnData.serverInfo.GetString("si_map");
	const zxDeclEntityDef *mapDef = Session_FindMapDef(mapName.c_str());
	zxStr text = DescriptionLine(saveName);
	text += DescriptionLine(mapDef ? Lang(mapDef->dict.GetString("name", mapName.c_str())) : mapName.c_str());
	if (autosave) {
		zxStr picture = mapName;
		picture.StripPath();
		picture.StripFileExtension();
		text += DescriptionLine(va("guis/assets/loading/%s", picture.c_str()));
	} else {
		text += DescriptionLine("");
	}
	if (description.File()->Write(text.c_str(), text.Length()) != text.Length() || !description.Commit()) {
		common->Warning("Failed to write description file '%s'\n", descriptionPath.c_str());
		resume();
		return false;
	}

	resume();
	syncNextGameFrame = true;
	return true;
}

// [SECTION] Loading

bool zxSessionLocal::LoadGame(const char *saveName) {
#if defined(NORV_DEDICATED)
	common->Printf("Dedicated servers cannot load games.\n");
	return false;
#endif
	if (IsMultiplayer()) {
		common->Printf("Can't load during net play.\n");
		return false;
	}
	StopBox();
	if (guiGameStatus) {
		guiGameStatus->SetStateInt("messagetype", 0);
		guiGameStatus->StateChanged(GameTime());
	}

	const zxStr path = SaveGamePath(saveName, ".save");
	savegameFile = fileSystem->OpenFileRead(path.c_str(), true, Session_SaveGameDir());
	if (!savegameFile) {
		common->Warning("Couldn't open savegame file %s", path.c_str());
		return false;
	}
	auto closeFile = [this] {
		loadingSaveGame = false;
		fileSystem->CloseFile(savegameFile);
		savegameFile = nullptr;
	};

	loadingSaveGame = true;
	zxStr mapName;
	// Read aside: a header that is refused leaves the running game's data as it was.
	zxDict persistent[MAX_ASYNC_CLIENTS];
	switch (SaveGame_ReadHeader(savegameFile, savegameVersion, mapName, persistent)) {
	case SAVEGAME_HEADER_BAD_TAG:
		common->Warning("Attempted to load an invalid savegame: %s", path.c_str());
		closeFile();
		return false;
	case SAVEGAME_HEADER_BAD_COUNT:
		common->Warning("Attempted to load an invalid savegame: %s: bad count", path.c_str());
		closeFile();
		return false;
	case SAVEGAME_HEADER_OK:
		break;
	}

	if (savegameVersion < SAVEGAME_LOWEST_VERSION || savegameVersion > SAVEGAME_VERSION) {
		common->Warning("Savegame Version mismatch: aborting loadgame and starting level with persistent data");
		closeFile();
	}
	common->DPrintf("loading a v%d savegame\n", savegameVersion);

	if (!mapName.Length()) {
		common->Warning("savegame has no map: %s", path.c_str());
		if (loadingSaveGame) {
			closeFile();
		}
		return false;
	}
	for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
		mapSpawnData.persistentPlayerInfo[i] = persistent[i];
	}

	mapSpawnData.serverInfo.Clear();
	mapSpawnData.serverInfo = *cvarSystem->MoveCVarsToDict(CVAR_SERVERINFO);
	mapSpawnData.serverInfo.Set("si_gameType", "singleplayer");
	mapSpawnData.serverInfo.Set("si_map", mapName.c_str());
	const zxStr sulwalk = GetSulwalkMapName(mapName.c_str());
	mapSpawnData.serverInfo.Set("sulwalkmap", sulwalk.c_str());
	mapSpawnData.serverInfo.Set("shouldappendlevel", sulwalk.Length() ? "1" : "0");
	mapSpawnData.syncedCVars.Clear();
	mapSpawnData.syncedCVars = *cvarSystem->MoveCVarsToDict(CVAR_NETWORKSYNC);
	if (usercmdGen) {
		mapSpawnData.mapSpawnUsercmd[0] = usercmdGen->TicCmd(latchedTicNumber);
		mapSpawnData.mapSpawnUsercmd[0].buttons = 0;
	}
	ExecuteMapChange(false);
	SetGUI(nullptr, nullptr);

	if (loadingSaveGame) {
		closeFile();
	}
	return true;
}

// [SECTION] Quick saves

bool zxSessionLocal::QuickSave() {
	const int slots = com_numQuicksaves.GetInteger();
	int chosen = 0;
	time_t oldest = 0;
	for (int slot = 1; slot <= slots; slot++) {
		time_t stamp = 0;
		if (!QuickSaveStamp(slot, stamp)) {
			chosen = slot;
			break;
		}
		if (chosen == 0 || stamp < oldest) {
			chosen = slot;
			oldest = stamp;
		}
	}
	const zxStr name = QuickSaveName(chosen < 1 ? 1 : chosen);
	if (!SaveGame(name.c_str(), false, nullptr)) {
		return false;
	}
	common->Printf("%s\n", name.c_str());
	if (guiGameStatus) {
		guiGameStatus->SetStateInt("messagetype", 1);
		guiGameStatus->StateChanged(GameTime());
		postSaveTimer = static_cast<int>(Sys_Milliseconds()) + NOTICE_MSEC;
	}
	return true;
}

bool zxSessionLocal::QuickLoad() {
	if (guiGameStatus && !reallyWantsLoad) {
		// The first request only asks: a second within the notice's time loads.
		char keyMaterial[KEY_TEXT_SIZE] = "";
		char key[KEY_TEXT_SIZE] = "";
		bool isWide = false;
		common->MaterialKeyForBinding("loadgame", keyMaterial, key, isWide);
		guiGameStatus->SetStateInt("messagetype", 2);
		guiGameStatus->SetStateBool("keywide", isWide);
		guiGameStatus->SetStateString("saveKey", key);
		guiGameStatus->SetStateString("keymaterial", keyMaterial);
		guiGameStatus->StateChanged(GameTime());
		reallyWantsLoad = true;
		postSaveTimer = static_cast<int>(Sys_Milliseconds()) + NOTICE_MSEC;
		return false;
	}
	int newest = 1;
	time_t newestStamp = 0;
	for (int slot = 1; slot <= com_numQuicksaves.GetInteger(); slot++) {
		time_t stamp = 0;
		if (QuickSaveStamp(slot, stamp) && stamp > newestStamp) {
			newest = slot;
			newestStamp = stamp;
		}
	}
	reallyWantsLoad = false;
	postSaveTimer = 0;
	return LoadGame(QuickSaveName(newest).c_str());
}

// [SECTION] Commands

void Session_SaveGame_f(const zxCmdArgs &args) {
	if (args.Argc() < 2 || zxStr::Icmp(args.Argv(1), "quick") == 0) {
		sessLocal.QuickSave();
		return;
	}
	if (sessLocal.SaveGame(args.Argv(1))) {
		common->Printf("Saved %s\n", args.Argv(1));
	}
}

void Session_LoadGame_f(const zxCmdArgs &args) {
	console->Close();
	if (args.Argc() < 2 || zxStr::Icmp(args.Argv(1), "quick") == 0) {
		sessLocal.QuickLoad();
		return;
	}
	sessLocal.LoadGame(args.Argv(1));
}
