// The session object: its start-up and shutdown, the input routing and the commands that
// have no file of their own; see SessionLocal.h.

#include "framework/SessionLocal.h"

#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/Console.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/KeyInput.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncClient.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderSystem.h"
#include "sys/Events.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"

// Registers the session's console commands, creates its render and sound worlds and its menus, and
// routes input events among console, menus and key bindings. Init needs the command system and the
// other services to be installed already; the renderer, sound system and GUI manager may be null.
// Stop ends the game, demo and network connection but keeps the worlds and menus, so a new map or
// the main menu can follow. Shutdown runs Stop first, then releases what Init created. The
// commands work on the single sessLocal object.
zxCVar com_showAngles("com_showAngles", "0", CVAR_SYSTEM | CVAR_BOOL, "");
zxCVar com_minTics("com_minTics", "1", CVAR_SYSTEM, "");
zxCVar com_showTics("com_showTics", "0", CVAR_SYSTEM | CVAR_BOOL, "");
zxCVar com_fixedTic("com_fixedTic", "0", CVAR_SYSTEM | CVAR_INTEGER | CVAR_ARCHIVE, "", -1, 10);
zxCVar com_showDemo("com_showDemo", "0", CVAR_SYSTEM | CVAR_BOOL, "");
zxCVar com_skipGameDraw("com_skipGameDraw", "0", CVAR_SYSTEM | CVAR_BOOL, "");
zxCVar com_wipeSeconds("com_wipeSeconds", "1", CVAR_SYSTEM, "");
zxCVar com_guid("com_guid", "", CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_ROM, "");
zxCVar g_levelloadmusic("g_levelloadmusic", "1", CVAR_GAME | CVAR_BOOL | CVAR_ARCHIVE, "play music during level loads");
zxCVar com_numQuicksaves("com_numQuicksaves", "4", CVAR_SYSTEM | CVAR_INTEGER | CVAR_ARCHIVE | CVAR_NEW,
						 "number of quicksaves to keep before overwriting the oldest", 1, 99);
zxCVar com_disableAutoSaves("com_disableAutoSaves", "0", CVAR_SYSTEM | CVAR_BOOL | CVAR_ARCHIVE | CVAR_NEW,
							"Don't create Autosaves when entering a new map");

// Constructed before main runs, when the service pointers are not installed yet, so its
// constructor must not rely on them.
zxSessionLocal sessLocal;

// Sets the members that Clear leaves alone, then lets Clear set the rest.
zxSessionLocal::zxSessionLocal() {
	mapSpawnData.serverInfo.SetGranularity(16);
	mapSpawnData.syncedCVars.SetGranularity(16);
	for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
		mapSpawnData.userInfo[i].SetGranularity(16);
		mapSpawnData.persistentPlayerInfo[i].SetGranularity(16);
	}
	memset(mapSpawnData.mapSpawnUsercmd, 0, sizeof(mapSpawnData.mapSpawnUsercmd));
	memset(&currentDemoRenderView, 0, sizeof(currentDemoRenderView));
	numClients = 1;
	logIndex = 0;
	latchedTicNumber = 0;
	lastGameTic = 0;
	lastDemoTic = -1;
	timeDemoStartTime = 0;
	numDemoFrames = 0;
	demoTimeOffset = 0;
	guiHandle = nullptr;
	guiMainMenu = nullptr;
	guiMainMenu_MapList = nullptr;
	guiRestartMenu = nullptr;
	guiLoading = nullptr;
	guiTest = nullptr;
	guiSubtitles = nullptr;
	guiGameStatus = nullptr;
	guiMsg = nullptr;
	msgRetIndex = 0;
	whiteMaterial = nullptr;
	wipeMaterial = nullptr;
	menuSoundWorld = nullptr;
	Clear();
}

// Only forgets pointers: it closes no file and frees no world. Whoever calls it on a session in
// use must release them first, as Shutdown does.
void zxSessionLocal::Clear() {
	insideUpdateScreen = false;
	loadingSaveGame = false;
	savegameFile = nullptr;
	savegameVersion = 0;
	currentMapName.Clear();
	mapSpawned = false;
	guiActive = nullptr;
	insideExecuteMapChange = false;
	syncNextGameFrame = false;
	msgRunning = false;
	msgIgnoreButtons = false;
	waitingOnBind = false;
	msgFireBack[0].Clear();
	msgFireBack[1].Clear();
	guiMsgRestore = nullptr;
	cmdDemoFile = nullptr;
	menuSoundWorld = nullptr;
	rw = nullptr;
	sw = nullptr;
	readDemo = nullptr;
	writeDemo = nullptr;
	renderdemoVersion = 0;
	timeDemo = TD_NO;
	timeHitch = 0;
	bytesNeededForMapLoad = 0;
	lastPacifierTime = 0;
	postSaveTimer = 0;
	reallyWantsLoad = false;
	loadGameList.Clear();
	modsList.Clear();
	wipeHold = false;
	// The start lies after the stop, so the span of the wipe is empty.
	wipeStartTic = 1;
	wipeStopTic = 0;
}

// [SECTION] Commands

namespace {

// This command and devmap share MapCommand; the flag alone selects developer mode.
void Session_Map_f(const zxCmdArgs &args) {
	sessLocal.MapCommand(args, false);
}

void Session_DevMap_f(const zxCmdArgs &args) {
	sessLocal.MapCommand(args, true);
}

// The compiler of the client program builds the map, which then starts in developer mode.
void Session_TestMap_f(const zxCmdArgs &args) {
	zxStr map = args.Argv(1);
	if (!map.Length()) {
		return;
	}
	// Both "foo" and "foo.map" become foo, giving "dmap maps/foo.map" and then "devmap foo".
	map.StripFileExtension();
	// Checked before the disconnect, so that a mistyped name does not end the running game.
	if (!Session_IsGameDataMapName(map.c_str())) {
		common->Printf("Can't find map maps/%s.map\n", map.c_str());
		return;
	}
	// CMD_EXEC_NOW runs each command before the next is issued: the old game is gone before the
	// compile, and the compile is done before the map loads.
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect\n");
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, va("dmap maps/%s.map\n", map.c_str()));
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, va("devmap %s\n", map.c_str()));
}

void Session_Disconnect_f(const zxCmdArgs &args) {
	// Stop has to come first because it closes the active GUI, which would otherwise be the menu
	// just opened.
	sessLocal.Stop();
	sessLocal.StartMenu(false);
	if (soundSystem) {
		soundSystem->SetMute(false);
	}
}

void Session_TestGUI_f(const zxCmdArgs &args) {
	sessLocal.TestGUI(args.Argv(1));
}

void Session_ExitMenu_f(const zxCmdArgs &args) {
	sessLocal.ExitMenu();
}

void Session_RescanSI_f(const zxCmdArgs &args) {
	// The stored server info is replaced as a whole; the game hears of it only while a server is
	// active.
	sessLocal.mapSpawnData.serverInfo = *cvarSystem->MoveCVarsToDict(CVAR_SERVERINFO);
	if (game && zxAsyncNetwork::server.IsActive()) {
		game->SetServerInfo(sessLocal.mapSpawnData.serverInfo);
	}
}

// Holds the tic lock while it sleeps, so that no tic advances during the stall.
void Session_Hitch_f(const zxCmdArgs &args) {
	// Without exactly one argument the stall is 100 ms. Text that is not a number gives 0.
	int msec = args.Argc() == 2 ? atoi(args.Argv(1)) : 100;
	// A negative stall is none, not an unsigned wrap of the sleep.
	if (msec < 0) {
		msec = 0;
	}
	// sleepFor, when set, takes the place of the system sleep.
	void (*const sleep)(int) = sessLocal.sleepFor ? sessLocal.sleepFor : Sys_Sleep;
	zxSoundWorld *world = soundSystem ? soundSystem->GetPlayingSoundWorld() : nullptr;
	// With no sound world playing there is nothing to pause, and the sleep runs without the lock.
	if (!world) {
		sleep(msec);
		return;
	}
	// Sound is muted and paused before the stall and resumed after the lock is released, so that
	// the world does not play on meanwhile.
	soundSystem->SetMute(true);
	world->Pause();
	Sys_EnterCriticalSection();
	sleep(msec);
	Sys_LeaveCriticalSection();
	world->UnPause();
	soundSystem->SetMute(false);
}

void Session_WritePrecache_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Printf("USAGE: writePrecache <execFile>\n");
		return;
	}
	zxStr name = args.Argv(1);
	// A plain "foo" becomes foo.cfg.
	name.DefaultFileExtension(".cfg");
	zxFile *f = fileSystem->OpenFileWrite(name.c_str(), "fs_configpath");
	if (!f) {
		common->Warning("writePrecache: couldn't write %s", name.c_str());
		return;
	}
	declManager->WritePrecacheCommands(f);
	// The dedicated server has this command too, so the model and GUI managers are checked before
	// use.
	if (renderModelManager) {
		renderModelManager->WritePrecacheCommands(f);
	}
	if (uiManager) {
		uiManager->WritePrecacheCommands(f);
	}
	fileSystem->CloseFile(f);
}

// One row of the command table below. Init passes all fields but the last to AddCommand.
struct sessionCommand_t {
	const char *name;
	cmdFunction_t function;
	int flags;
	const char *help;
	argCompletion_t completion;
	bool dedicated; // also on the dedicated server
};

const int S = CMD_FL_SYSTEM;
const int C = CMD_FL_CHEAT;

// A new command needs only a row here. Those marked true are available in both programs, the
// others in the client alone.
const sessionCommand_t sessionCommands[] = {
	{ "writePrecache", Session_WritePrecache_f, S | C, "writes precache commands", nullptr, true },
	{ "map", Session_Map_f, S, "loads a map", zxCmdSystem::ArgCompletion_MapName, false },
	{ "devmap", Session_DevMap_f, S, "loads a map in developer mode", zxCmdSystem::ArgCompletion_MapName, false },
	{ "testmap", Session_TestMap_f, S, "tests a map", zxCmdSystem::ArgCompletion_MapName, false },
	{ "writeCmdDemo", Session_WriteCmdDemo_f, S, "writes a command demo", nullptr, false },
	{ "playCmdDemo", Session_PlayCmdDemo_f, S, "plays back a command demo", nullptr, false },
	{ "timeCmdDemo", Session_TimeCmdDemo_f, S, "times a command demo", nullptr, false },
	{ "exitCmdDemo", Session_ExitCmdDemo_f, S, "exits a command demo", nullptr, false },
	{ "recordDemo", Session_RecordDemo_f, S, "records a demo", nullptr, false },
	{ "stopRecording", Session_StopRecordingDemo_f, S, "stops demo recording", nullptr, false },
	{ "playDemo", Session_PlayDemo_f, S, "plays back a demo", zxCmdSystem::ArgCompletion_DemoName, false },
	{ "timeDemo", Session_TimeDemo_f, S, "times a demo", zxCmdSystem::ArgCompletion_DemoName, false },
	{ "timeDemoQuit", Session_TimeDemoQuit_f, S, "times a demo and quits", zxCmdSystem::ArgCompletion_DemoName, false },
	{ "compressDemo", Session_CompressDemo_f, S, "compresses a demo file", zxCmdSystem::ArgCompletion_DemoName, false },
	{ "disconnect", Session_Disconnect_f, S, "disconnects from a game", nullptr, true },
	{ "demoShot", Session_DemoShot_f, S, "writes a screenshot for a demo", nullptr, true },
	{ "testGUI", Session_TestGUI_f, S, "tests a gui", nullptr, true },
	{ "saveGame", Session_SaveGame_f, S | C, "saves a game", nullptr, false },
	{ "loadGame", Session_LoadGame_f, S | C, "loads a game", zxCmdSystem::ArgCompletion_SaveGame, false },
	{ "exitMenu", Session_ExitMenu_f, S, "exit menu", nullptr, false },
	{ "rescanSI", Session_RescanSI_f, S, "internal - rescan serverinfo cvars and tell game", nullptr, true },
	{ "hitch", Session_Hitch_f, S | C, "hitches the game", nullptr, true },
};

#if defined(NORV_DEDICATED)
const bool dedicatedProgram = true;
#else
const bool dedicatedProgram = false;
#endif

} // namespace

// [SECTION] Start-up and shutdown

void zxSessionLocal::Init() {
	common->Printf("----- Initializing Session -----\n");
	for (const sessionCommand_t &c : sessionCommands) {
		// The client registers all rows, the dedicated server just the marked ones.
		if (c.dedicated || !dedicatedProgram) {
			cmdSystem->AddCommand(c.name, c.function, c.flags, c.help, c.completion);
		}
	}

	// The render world comes first because both sound worlds are allocated with it; without a
	// renderer they get null. sw serves the game and menuSoundWorld the menus.
	rw = renderSystem ? renderSystem->AllocRenderWorld() : nullptr;
	if (soundSystem) {
		sw = soundSystem->AllocSoundWorld(rw);
		menuSoundWorld = soundSystem->AllocSoundWorld(rw);
		// Heard from the start: otherwise only the window's first focus (which a window
		// without a window manager never gets) or a menu would choose a world.
		SetPlayingSoundWorld();
	}

	if (uiManager) {
		guiMainMenu = uiManager->FindGui("guis/mainmenu.gui", true, false, true);
		// Unlike the GUIs from FindGui, this list is allocated for the session, and Shutdown has
		// to give it back. It is bound to the main menu, which must therefore be found before it,
		// as for the server list below.
		guiMainMenu_MapList = uiManager->AllocListGUI();
		if (guiMainMenu_MapList) {
			guiMainMenu_MapList->Config(guiMainMenu, "mapList");
		}
		zxAsyncNetwork::client.serverList.GUIConfig(guiMainMenu, "serverList");
		guiRestartMenu = uiManager->FindGui("guis/restart.gui", true, false, true);
		guiSubtitles = uiManager->FindGui("guis/subtitles.gui", true, false, true);
		guiMsg = uiManager->FindGui("guis/msg.gui", true, false, true);
		guiGameStatus = uiManager->FindGui("guis/save.gui", true, false, true);
	}

	whiteMaterial = declManager ? declManager->FindMaterial("_white") : nullptr;

	guiTest = nullptr;
	guiActive = nullptr;
	guiHandle = nullptr;
}

void zxSessionLocal::Shutdown() {
	// Has to be set before Stop, which ends demo playback by way of UnloadMap.
	if (timeDemo == TD_YES) {
		timeDemo = TD_YES_THEN_QUIT;
	}
	Stop();
	// The sound system must let go of these worlds before they are deleted. A world that belongs
	// to someone else is left playing.
	if (soundSystem && (soundSystem->GetPlayingSoundWorld() == sw ||
						soundSystem->GetPlayingSoundWorld() == menuSoundWorld)) {
		soundSystem->SetPlayingSoundWorld(nullptr);
	}
	if (rw) {
		if (renderSystem) {
			renderSystem->FreeRenderWorld(rw);
		}
		rw = nullptr;
	}
	delete sw;
	sw = nullptr;
	delete menuSoundWorld;
	menuSoundWorld = nullptr;
	ClearMapSpawnData();
	if (guiMainMenu_MapList) {
		guiMainMenu_MapList->Shutdown();
		if (uiManager) {
			uiManager->FreeListGUI(guiMainMenu_MapList);
		}
		guiMainMenu_MapList = nullptr;
	}
	// These GUIs were found through the manager and are only forgotten here, not freed.
	guiMainMenu = guiRestartMenu = guiLoading = guiTest = guiSubtitles = guiGameStatus = guiMsg = nullptr;
	// Comes last because it nulls the pointers that the steps above need for their cleanup.
	Clear();
}

// Empties the dictionaries only; mapSpawnUsercmd keeps its contents.
void zxSessionLocal::ClearMapSpawnData() {
	mapSpawnData.serverInfo.Clear();
	mapSpawnData.syncedCVars.Clear();
	for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
		mapSpawnData.userInfo[i].Clear();
		mapSpawnData.persistentPlayerInfo[i].Clear();
	}
}

// Ends demo playback, the game's map and both kinds of demo file, but leaves the render and sound
// worlds in place for the next map.
void zxSessionLocal::UnloadMap() {
	StopPlayingRenderDemo();
	if (game) {
		game->MapShutdown();
	}
	if (cmdDemoFile) {
		fileSystem->CloseFile(cmdDemoFile);
		cmdDemoFile = nullptr;
	}
	if (writeDemo) {
		StopRecordingRenderDemo();
	}
	mapSpawned = false;
	Sys_SetInteractiveIngameGuiActive(false, nullptr);
}

void zxSessionLocal::Stop() {
	ClearWipe();
	UnloadMap();
	// A load that an error ends leaves no save open for the next map start to restore.
	if (savegameFile) {
		fileSystem->CloseFile(savegameFile);
		savegameFile = nullptr;
	}
	loadingSaveGame = false;
	// Both ends are shut down without asking which role this program had.
	zxAsyncNetwork::client.DisconnectFromServer();
	zxAsyncNetwork::server.Kill();
	if (sw) {
		sw->StopAllSounds();
	}
	// Stop may interrupt a screen update or a map change. If these flags stayed set, that work
	// would still appear to be in progress.
	insideUpdateScreen = false;
	insideExecuteMapChange = false;
	SetGUI(nullptr, nullptr);
}

// [SECTION] Small operations

bool zxSessionLocal::IsMultiplayer() {
	return zxAsyncNetwork::server.IsActive() || zxAsyncNetwork::client.IsActive();
}

// A client reports its own number. A dedicated server reports the player chosen by
// net_serverDrawClient, for example 3 if client 3 is in the game, and otherwise -1. Single player
// and a non-dedicated server give 0.
int zxSessionLocal::GetLocalClientNum() {
	if (zxAsyncNetwork::client.IsActive()) {
		return zxAsyncNetwork::client.GetLocalClientNum();
	}
	if (zxAsyncNetwork::server.IsActive() && net_serverDedicated.GetInteger() != 0) {
		const int drawClient = cvarSystem->GetCVarInteger("net_serverDrawClient");
		return zxAsyncNetwork::server.IsClientInGame(drawClient) ? drawClient : -1;
	}
	return 0;
}

void zxSessionLocal::SetPlayingSoundWorld() {
	if (!soundSystem) {
		return;
	}
	// guiActive is tested for null first because guiLoading may be null as well, and the two would
	// compare equal with no menu open. The message box counts as a menu only without a map; over a
	// running game the game's sounds go on.
	if (guiActive && (guiActive == guiMainMenu || guiActive == guiLoading || (guiActive == guiMsg && !mapSpawned))) {
		soundSystem->SetPlayingSoundWorld(menuSoundWorld);
	} else {
		soundSystem->SetPlayingSoundWorld(sw);
	}
}

// A null or empty name ends the test, as does a missing GUI manager.
void zxSessionLocal::TestGUI(const char *name) {
	guiTest = name && name[0] && uiManager ? uiManager->FindGui(name, true, false, true) : nullptr;
}

// [SECTION] Input events

bool zxSessionLocal::ProcessEvent(const sysEvent_t *event) {
	// Offers the event to one receiver after another, and the first that takes it ends the search.
	// False is returned only with a map running and no GUI up, for events other than a key press
	// that the console did not take.
	const bool escapeDown = event->evType == SE_KEY && event->evValue2 == 1 && event->evValue == K_ESCAPE;

	// Escape with Shift held skips this branch and goes on to the console.
	if (!guiActive && !guiTest && escapeDown && !zxKeyInput::IsDown(K_SHIFT)) {
		console->Close();
		zxUserInterface *gui = nullptr;
		// The game decides what Escape does: show a GUI of its own, nothing, or the main menu.
		// Without a game module it is the main menu. The key counts as handled in each case.
		const escReply_t reply = game ? game->HandleESC(&gui) : ESC_MAIN;
		if (reply == ESC_GUI) {
			SetGUI(gui, nullptr);
		} else if (reply != ESC_IGNORE) {
			StartMenu(false);
		}
		return true;
	}

	if (console->ProcessEvent(event, false)) {
		return true;
	}

	// A GUI under test takes all remaining input until Escape closes it. The commands it returns
	// are printed, not run.
	if (guiTest) {
		if (escapeDown) {
			guiTest = nullptr;
			return true;
		}
		const char *cmd = guiTest->HandleEvent(event, com_frameTime);
		if (cmd && cmd[0]) {
			common->Printf("testGui event returned: '%s'\n", cmd);
		}
		return true;
	}

	if (guiActive) {
		MenuEvent(event);
		return true;
	}

	// With neither map nor menu the console is the only receiver left, so the event is offered
	// again with the second argument true.
	if (!mapSpawned) {
		console->ProcessEvent(event, true);
		return true;
	}

	// Key presses run their bindings; releases and other events fall through to the caller.
	if (event->evType == SE_KEY && event->evValue2 == 1) {
		zxKeyInput::ExecKeyBinding(event->evValue);
		return true;
	}
	return false;
}
