// The map start behind the loading screen, the new game, the byte estimates, the screen
// wipes and the "map" and "devmap" commands; see SessionLocal.h.

#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/Console.h"
#include "framework/DeclEntityDef.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncClient.h"
#include "renderer/RenderSystem.h"
#include "sys/Events.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/LangDict.h"

namespace {

// Bytes a map is expected to read when it has no estimate of its own.
const int DEFAULT_LOAD_BYTES = 200 * 1024 * 1024;
// Chosen by GetBytesNeededForMapLoad when com_imageQuality is 2 or higher and the map has no
// mapDef. The product is 419430400, which still fits a 32-bit int.
const int DEFAULT_LOAD_BYTES_HIGH_QUALITY = 400 * 1024 * 1024;
// A reload of the loaded map reads little: its media stay loaded.
const int RELOAD_LOAD_BYTES = 30 * 1024 * 1024;
// These frames run with the zeroed user commands, so no player input takes part in them.
const int SETTLING_GAME_FRAMES = 10;
// Filling an empty bar takes about twenty screen updates at this step.
const float LOADING_BAR_STEP = 0.05f;

} // namespace

// The result is null both before the declaration manager exists and for a map without a mapDef, so
// callers test it and fall back.
const zxDeclEntityDef *Session_FindMapDef(const char *mapName) {
	return declManager ? static_cast<const zxDeclEntityDef *>(declManager->FindType(DECL_MAPDEF, mapName, false))
					   : nullptr;
}

// Accepts only names relative to the game data. "game/feedingtowerc" passes, while "../x", "/x",
// "\x" and "c:x" are refused. Two dots are refused anywhere in the name, so "a..b" fails as well.
// An empty name passes, so callers that need a map must test for that themselves.
bool Session_IsGameDataMapName(const char *name) {
	if (strstr(name, "..") || name[0] == '/' || name[0] == '\\') {
		return false;
	}
	return !(name[0] && name[1] == ':');
}

// [SECTION] Starting the map

void zxSessionLocal::ExecuteMapChange(bool noFadeWipe) {
	// Reads the map name from si_map in mapSpawnData.serverInfo, so the caller must fill
	// mapSpawnData first. The old map is unloaded, the world and game are built behind the loading
	// GUI, and only at the end are sound, input and mapSpawned switched over to the new map.
	console->Close();
	if (IsMultiplayer()) {
		SetGUI(nullptr, nullptr);
	}

	// Sound stays muted until the end of the change, except when loading music is enabled, which
	// lifts the mute earlier.
	if (soundSystem) {
		soundSystem->SetMute(true);
	}
	if (menuSoundWorld) {
		menuSoundWorld->ClearAllSoundEmitters();
	}
	if (sw && sw->IsPaused()) {
		sw->UnPause();
	}

	// The old screen fades out and stays covered.
	if (!noFadeWipe) {
		StartWipe("wipeMaterial", true);
		CompleteWipe();
	}

	const zxStr mapString = mapSpawnData.serverInfo.GetString("si_map");
	// The name is normalized to the form "maps/game/x" without an extension. The reload test
	// compares it with currentMapName in the same form, and ".map" is added again only for the
	// game.
	zxStr fullMapName = "maps/";
	fullMapName += mapString;
	fullMapName.StripFileExtension();

	UnloadMap();

	// What a reload of the same map uses stays loaded: no level load is bracketed.
	const bool reload = fullMapName.Cmp(currentMapName.c_str()) == 0;
	if (!reload) {
		// Remembered so that the next change can tell whether it is a reload. The Begin calls in
		// this block have matching End calls further down under the same reload test; the two
		// blocks must stay in step.
		currentMapName = fullMapName;
		if (declManager) {
			declManager->BeginLevelLoad();
		}
		if (renderSystem) {
			renderSystem->BeginLevelLoad();
		}
		if (soundSystem) {
			soundSystem->BeginLevelLoad();
		}
	}

	const zxDeclEntityDef *mapDef = Session_FindMapDef(mapString.c_str());
	if (g_levelloadmusic.GetBool() && soundSystem) {
		soundSystem->SetMute(false);
		soundSystem->SetPlayingSoundWorld(menuSoundWorld);
		// The music is optional: without a mapDef the name is the empty string and nothing is
		// started. It plays in the menu sound world, because the world of the new map is not ready
		// yet.
		const char *music = mapDef ? mapDef->dict.GetString("snd_loadmusic") : "";
		if (music[0] && menuSoundWorld) {
			menuSoundWorld->PlayShaderDirectly(music, 2);
		}
	}

	if (uiManager) {
		uiManager->BeginLevelLoad();
		uiManager->Reload(true);
	}

	LoadLoadingGui(mapString.c_str());

	insideExecuteMapChange = true;
	// Counting starts here, so the number handed to SetBytesNeededForMapLoad after the load covers
	// what was read since this point.
	fileSystem->ResetReadCount();
	bytesNeededForMapLoad = reload ? RELOAD_LOAD_BYTES : GetBytesNeededForMapLoad(mapString.c_str());

	// The wipe that covered the old screen was held. It has to be dropped before the loading GUI
	// can be seen.
	ClearWipe();
	if (com_ticNumber != 0) {
		ShowLoadingGui();
	}

	common->ClearWarnings(mapString.c_str());
	Sys_GrabMouseCursor(false);

	const bool server = zxAsyncNetwork::server.IsActive();
	const bool client = zxAsyncNetwork::client.IsActive();
	// Without networking there is one player, so the client loops below handle index 0 alone.
	if (!server && !client) {
		numClients = 1;
	}

	const unsigned int start = Sys_Milliseconds();
	common->Printf("----- Map Initialization -----\n");
	common->Printf("Map: %s\n", mapString.c_str());

	if (!rw || !rw->InitFromMap(fullMapName.c_str())) {
		common->Error("couldn't load %s", fullMapName.c_str());
	}

	if (usercmdGen) {
		usercmdGen->InitForNewMap();
	}
	memset(mapSpawnData.mapSpawnUsercmd, 0, sizeof(mapSpawnData.mapSpawnUsercmd));

	const bool local = !server && !client;
	if (game) {
		for (int i = 0; i < numClients; i++) {
			game->SetUserInfo(i, mapSpawnData.userInfo[i], client, false);
			game->SetPersistentPlayerInfo(i, mapSpawnData.persistentPlayerInfo[i]);
		}
		const zxStr gameMapName = fullMapName + ".map";
		// A save that fails to load clears loadingSaveGame and closes the file. The next test then
		// starts the map afresh, and because the same flag is tested later, the player is also
		// spawned and the settling frames are run. A save that loads skips all three.
		if (loadingSaveGame && savegameFile) {
			if (!game->InitFromSaveGame(gameMapName.c_str(), rw, sw, savegameFile, com_editors)) {
				loadingSaveGame = false;
				fileSystem->CloseFile(savegameFile);
				savegameFile = nullptr;
				common->Warning("Loading savegame failed, will restart the map with the player persistent data!\n");
			}
		}
		if (!loadingSaveGame) {
			game->SetServerInfo(mapSpawnData.serverInfo);
			game->InitFromNewMap(gameMapName.c_str(), rw, sw, server, client, static_cast<int>(Sys_Milliseconds()),
								 com_editors);
		}
		// Only a local game spawns its players here; with an active server or client this loop is
		// skipped.
		if (local && !loadingSaveGame) {
			for (int i = 0; i < numClients; i++) {
				game->SpawnPlayer(i);
			}
		}
	}

	if (!reload) {
		if (renderSystem) {
			renderSystem->EndLevelLoad();
		}
		if (soundSystem) {
			soundSystem->EndLevelLoad(mapString.c_str());
		}
		if (declManager) {
			declManager->EndLevelLoad();
		}
		// Recorded only for a full load. A reload reads less, and its count would replace the
		// map's estimate with one that is too low.
		SetBytesNeededForMapLoad(mapString.c_str(), fileSystem->GetReadCount());
	}
	if (uiManager) {
		uiManager->EndLevelLoad();
	}

	// The game settles before the first view.
	if (game && local && !loadingSaveGame) {
		for (int i = 0; i < SETTLING_GAME_FRAMES; i++) {
			game->RunFrame(mapSpawnData.mapSpawnUsercmd, com_editors);
		}
	}

	common->Printf("%6d msec to load %s\n", static_cast<int>(Sys_Milliseconds() - start), mapString.c_str());

	rw->GenerateAllInteractions();
	common->PrintWarnings();

	// Runs the bar from where loading left it up to the end. Starting at 0.8 it draws about four
	// more steps of 0.05. Events are generated in each round, so the system queue is served during
	// the animation.
	if (guiLoading && bytesNeededForMapLoad) {
		float pct = guiLoading->State().GetFloat("map_loading");
		if (pct < 0.0f) {
			pct = 0.0f;
		}
		while (pct < 1.0f) {
			guiLoading->SetStateFloat("map_loading", pct);
			guiLoading->StateChanged(com_frameTime);
			Sys_GenerateEvents();
			UpdateScreen(true);
			pct += LOADING_BAR_STEP;
		}
	}

	// The loading screen fades into the game.
	StartWipe("wipe2Material");

	if (usercmdGen) {
		usercmdGen->Clear();
	}
	logIndex = 0;
	// The tic counters are set to the present tic, so the time spent loading leaves no gap between
	// them.
	latchedTicNumber = com_ticNumber;
	lastGameTic = latchedTicNumber;

	console->ClearNotifyLines();
	insideExecuteMapChange = false;

	Sys_SetPhysicalWorkMemory(-1, -1);

	// The game's sound world replaces the menu's before the mute is lifted, so the menu world is
	// no longer the one playing when sound returns.
	if (soundSystem) {
		soundSystem->SetPlayingSoundWorld(sw);
	}
	if (sw && sw->IsPaused()) {
		sw->UnPause();
	}
	if (soundSystem) {
		soundSystem->SetMute(false);
	}

	// Set only once everything above has finished. The menus read it to decide whether there is a
	// game to return to.
	mapSpawned = true;
	// Input that queued up during the load is dropped rather than passed to the new game.
	Sys_ClearEvents();
}

// ExecuteMapChange takes its map from si_map, so the key is set first. The autosave needs the
// running map and therefore follows it; it is skipped when autosaves are disabled or the "devmap"
// key is set.
void zxSessionLocal::MoveToNewMap(const char *mapName) {
	mapSpawnData.serverInfo.Set("si_map", mapName);
	ExecuteMapChange();
	if (!com_disableAutoSaves.GetBool() && !mapSpawnData.serverInfo.GetBool("devmap")) {
		SaveGame(GetAutoSaveName(mapName).c_str(), true, GetAutoSaveFileName(mapName).c_str());
	}
	SetGUI(nullptr, nullptr);
}

void zxSessionLocal::StartNewGame(const char *mapName, bool devmap) {
#if defined(NORV_DEDICATED)
	common->Printf("Dedicated servers cannot start singleplayer games.\n");
#else
	// Both network cases are refused before mapSpawnData is touched, so a running session keeps
	// its settings.
	if (zxAsyncNetwork::server.IsActive()) {
		common->Printf("Server running, use si_map / serverMapRestart\n");
		return;
	}
	if (zxAsyncNetwork::client.IsActive()) {
		common->Printf("Client running, disconnect from server first\n");
		return;
	}

	// The player starts with the defaults.
	mapSpawnData.userInfo[0].Clear();
	mapSpawnData.persistentPlayerInfo[0].Clear();
	mapSpawnData.userInfo[0] = *cvarSystem->MoveCVarsToDict(CVAR_USERINFO);

	mapSpawnData.serverInfo.Clear();
	// The dictionary is rebuilt from the cvars, so keys of an earlier game, such as "devmap", do
	// not carry over. The keys set below must come after this assignment or they would be lost.
	mapSpawnData.serverInfo = *cvarSystem->MoveCVarsToDict(CVAR_SERVERINFO);
	mapSpawnData.serverInfo.Set("si_gameType", "singleplayer");
	const zxStr sulwalk = GetSulwalkMapName(mapName);
	mapSpawnData.serverInfo.Set("sulwalkmap", sulwalk.c_str());
	// ShouldAppendLevel reads this key later. It is "1" exactly when the map's mapDef names a
	// sulwalk map other than "none".
	mapSpawnData.serverInfo.Set("shouldappendlevel", sulwalk.Length() ? "1" : "0");
	if (devmap) {
		mapSpawnData.serverInfo.Set("devmap", "1");
	}

	mapSpawnData.syncedCVars.Clear();
	mapSpawnData.syncedCVars = *cvarSystem->MoveCVarsToDict(CVAR_NETWORKSYNC);

	MoveToNewMap(mapName);

	// Appended to the command buffer, so it runs after this method has returned and not in the
	// middle of the start.
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "exitMenu\n");
#endif
}

// Shared by both commands, with devmap telling them apart. Without a map name, "map" prints the
// current map if there is one and "devmap" prints nothing.
void zxSessionLocal::MapCommand(const zxCmdArgs &args, bool devmap) {
	zxStr map = args.Argv(1);
	if (!map.Length()) {
		const char *current = mapSpawnData.serverInfo.GetString("si_map");
		if (!devmap && current[0]) {
			common->Printf("Current Map: %s\n", current);
		}
		return;
	}
	// The extension is removed before it is added again, so "game/x" and "game/x.map" both give
	// "maps/game/x.map".
	map.StripFileExtension();
	const zxStr path = va("maps/%s.map", map.c_str());
	// A refused name gets the same message as a map that does not exist, and the file system is
	// not asked about it.
	if (!Session_IsGameDataMapName(map.c_str())) {
		common->Printf("Can't find map %s\n", path.c_str());
		return;
	}
	switch (fileSystem->FindFile(path.c_str(), true)) {
	case FIND_NO:
		common->Printf("Can't find map %s\n", path.c_str());
		return;
	case FIND_ADDON:
		common->Printf("map %s is in an addon pak - reloading\n", path.c_str());
		// The complete command is handed over, not just the map name, and nothing is started in
		// this call.
		cmdSystem->SetupReloadEngine(args);
		return;
	default:
		break;
	}
	cvarSystem->SetCVarBool("developer", devmap);
	if (zxAsyncNetwork::server.IsActive()) {
		common->Printf("Server running, use si_map / serverMapRestart\n");
		return;
	}
	// Both start in developer mode: no autosave.
	StartNewGame(map.c_str(), true);
}

// [SECTION] Loading screen

void zxSessionLocal::LoadLoadingGui(const char *mapName) {
	// Loading GUIs and images are looked up by the bare name: "game/feedingtowerc" gives
	// "guis/map/feedingtowerc.gui". The mapDef lookup further down still uses the full name that
	// was passed in.
	zxStr stripped = mapName;
	stripped.StripFileExtension();
	stripped.StripPath();
	guiLoading = nullptr;
	if (!uiManager) {
		return;
	}
	char guiMap[1024];
	zxStr::Copynz(guiMap, va("guis/map/%s.gui", stripped.c_str()), sizeof(guiMap));
	// A map with its own loading GUI gets only the progress value. Image and friendly name are set
	// for the shared loading GUI alone.
	if (uiManager->CheckGui(guiMap)) {
		guiLoading = uiManager->FindGui(guiMap, true, false, true);
		if (guiLoading) {
			guiLoading->SetStateInt("map_loading", 0);
		}
		return;
	}
	guiLoading = uiManager->FindGui("guis/map/loading.gui", true, false, true);
	if (!guiLoading) {
		return;
	}
	guiLoading->SetStateString("image", va("guis/assets/loading/%s.tga", stripped.c_str()));
	const zxDeclEntityDef *mapDef = Session_FindMapDef(mapName);
	zxStr friendlyName = stripped;
	// In developer mode "devname" is shown as it stands; otherwise "name" is a key into the
	// language dictionary. Without a mapDef the bare map name is shown.
	if (mapDef) {
		friendlyName = com_developer.GetBool() ? mapDef->dict.GetString("devname")
											   : common->GetLanguageDict()->GetString(mapDef->dict.GetString("name"));
	}
	guiLoading->SetStateString("friendlyname", friendlyName.c_str());
	guiLoading->SetStateInt("map_loading", 0);
}

void zxSessionLocal::ShowLoadingGui() {
	// Before the tic timer starts there is nothing to wait for.
	if (com_ticNumber == 0) {
		return;
	}
	console->Close();
	const unsigned int stop = Sys_Milliseconds() + 1000;
	int moreRounds = 10;
	// The time is tested first, so moreRounds is not touched until the second is over. The loop
	// therefore lasts at least one second and then makes ten more rounds, even if single frames
	// are slow.
	while (Sys_Milliseconds() < stop || moreRounds-- > 0) {
		com_frameTime = com_ticNumber * USERCMD_MSEC;
		session->Frame();
		session->UpdateScreen(false);
	}
}

// [SECTION] Byte estimates

int zxSessionLocal::GetBytesNeededForMapLoad(const char *mapName) {
	const int quality = com_imageQuality.GetInteger();
	const zxDeclEntityDef *mapDef = Session_FindMapDef(mapName);
	// A mapDef decides alone: its "size" key for the current quality is read, for example "size2"
	// for quality 2. The defaults apply only to a map without a mapDef.
	if (mapDef) {
		return mapDef->dict.GetInt(va("size%d", quality < 0 ? 0 : quality));
	}
	return quality < 2 ? DEFAULT_LOAD_BYTES : DEFAULT_LOAD_BYTES_HIGH_QUALITY;
}

void zxSessionLocal::SetBytesNeededForMapLoad(const char *mapName, int bytesNeeded) {
	// Off means that neither the declaration nor its source is changed by loading a map.
	if (!com_updateLoadSize.GetBool()) {
		return;
	}
	// The cast is needed because the lookup returns a const declaration, while its dictionary and
	// text are rewritten here.
	zxDeclEntityDef *mapDef = const_cast<zxDeclEntityDef *>(Session_FindMapDef(mapName));
	if (!mapDef) {
		return;
	}
	// The key the estimate is read from: a negative quality reads "size0".
	const int quality = com_imageQuality.GetInteger();
	mapDef->dict.Set(va("size%d", quality < 0 ? 0 : quality), va("%i", bytesNeeded));

	// The declaration text is built again from the whole dictionary, one quoted pair to a line, so
	// the other keys survive the update. "classname" is left out.
	zxStr text = va("\nmapDef %s {\n", mapDef->GetName());
	for (int i = 0; i < mapDef->dict.GetNumKeyVals(); i++) {
		const zxKeyValue *kv = mapDef->dict.GetKeyVal(i);
		if (kv->GetKey().Icmp("classname") == 0) {
			continue;
		}
		text += va("\t\"%s\"\t\t\"%s\"\n", kv->GetKey().c_str(), kv->GetValue().c_str());
	}
	text += "}";
	mapDef->SetText(text.c_str());
	mapDef->ReplaceSourceFileText();
}

// [SECTION] Wipes

void zxSessionLocal::StartWipe(const char *wipeMaterialName, bool hold) {
	console->Close();
	if (renderSystem && renderSystem->IsOpenGLRunning()) {
		// The current screen, captured for the wipe material to fade.
		renderSystem->CropRenderSize(SCREEN_WIDTH, SCREEN_HEIGHT, true);
		// Draw must run between the crop and the capture: it renders the frame that "_scratch"
		// receives.
		Draw();
		renderSystem->CaptureRenderToImage("_scratch");
		renderSystem->UnCrop();
	}
	wipeMaterial = declManager ? declManager->FindMaterial(wipeMaterialName, false) : nullptr;
	wipeStartTic = com_ticNumber;
	wipeStopTic = static_cast<int>(static_cast<float>(wipeStartTic) +
								   (1000.0f / USERCMD_MSEC) * com_wipeSeconds.GetFloat());
	wipeHold = hold;
}

void zxSessionLocal::CompleteWipe() {
	if (com_ticNumber == 0) {
		// The tic timer has not started: the wipe cannot run.
		wipeStopTic = 0;
		UpdateScreen(true);
		return;
	}
	// Nothing in this loop advances com_ticNumber; it relies on the tic timer running beside it.
	// That is why tic 0 is handled separately above.
	while (com_ticNumber < wipeStopTic) {
		UpdateScreen(true);
	}
}

void zxSessionLocal::ClearWipe() {
	// Leaves the start at 1 and the stop at 0. DrawWipeModel treats a start that is not before the
	// stop as no wipe.
	wipeHold = false;
	wipeStopTic = 0;
	wipeStartTic = wipeStopTic + 1;
}

void zxSessionLocal::DrawWipeModel() {
	// Also keeps the division below from getting a zero or negative length.
	if (wipeStartTic >= wipeStopTic) {
		return;
	}
	const int tic = com_ticNumber;
	// An unheld wipe ends at its stop tic, while a held one is drawn until ClearWipe or another
	// StartWipe. From tic 100 to 150, alpha is 0.5 at tic 125 and, if held, 1.5 at tic 175.
	if (!wipeHold && tic >= wipeStopTic) {
		return;
	}
	// While held it keeps growing past 1.
	const float alpha = static_cast<float>(tic - wipeStartTic) / static_cast<float>(wipeStopTic - wipeStartTic);
	renderSystem->SetColor4(1.0f, 1.0f, 1.0f, alpha);
	renderSystem->DrawStretchPic(0.0f, 0.0f, SCREEN_WIDTH, SCREEN_HEIGHT, 0.0f, 0.0f, 1.0f, 1.0f, wipeMaterial);
}

// [SECTION] Sulwalk map

zxStr zxSessionLocal::GetSulwalkMapName(const char *mapName) const {
	const zxDeclEntityDef *mapDef = Session_FindMapDef(mapName);
	if (!mapDef) {
		return "";
	}
	const char *sulwalk = mapDef->dict.GetString("sulwalkmap");
	// A missing mapDef, an empty value and "none" in any letter case all give the empty string, so
	// callers have one case to test.
	if (!sulwalk[0] || zxStr::Icmp(sulwalk, "none") == 0) {
		return "";
	}
	return sulwalk;
}

const char *zxSessionLocal::GetSulwalkMapName() const {
	// The text is kept in a member so that the returned pointer outlives the call. It holds until
	// the next call changes that member, so copy it to keep it longer.
	sulwalkName = GetSulwalkMapName(mapSpawnData.serverInfo.GetString("si_map"));
	return sulwalkName.c_str();
}

bool zxSessionLocal::ShouldAppendLevel() const {
	return mapSpawnData.serverInfo.GetInt("shouldappendlevel") != 0;
}
