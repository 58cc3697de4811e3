#ifndef NORV_FRAMEWORK_SESSIONLOCAL_H
#define NORV_FRAMEWORK_SESSIONLOCAL_H

// The session: paces the game tics and runs them through the game module, starts and
// changes maps behind the loading screen with its wipes, records and plays demos, and routes
// the input events. Session.cpp holds the object, its start-up and commands; SessionTics.cpp
// the frame, the tics and the drawing; SessionMapChange.cpp the map start; SessionDemos.cpp
// the render and command demos.

#include "framework/GameInterface.h"
#include "framework/Session.h"
#include "framework/UsercmdGen.h"
#include "renderer/RenderWorld.h"
#include "zxlib/Dict.h"
#include "zxlib/containers/StrList.h"

class zxFile;
class zxMaterial;
class zxListGUI;
class zxCmdArgs;
class zxCVar;

const int MAX_ASYNC_CLIENTS = 32;
// Tics of a map whose commands are kept for command demos: an hour at 60 tics a second.
const int MAX_LOGGED_USERCMDS = 60 * 60 * 60;
// A minute of game time in tics of USERCMD_MSEC.
const int TICS_PER_MINUTE = 60 * 1000 / USERCMD_MSEC;
// The version a render demo is recorded as, and the one a demo without a version has.
const int RENDERDEMO_VERSION = 101;
const int RENDERDEMO_FIRST_VERSION = 1;
// The most game tics a frame runs after a stall.
const int MAX_TICS_PER_FRAME = 10;
// Tics of one frame of a recorded render demo.
const int USERCMD_PER_DEMO_FRAME = 2;

// One listed saved game: its place in the file list and its file's time stamp in seconds.
struct fileTIME_T {
	int index;
	long long timeStamp;
};

// The saved-game file's format tag and version; versions from the lowest up are read.
const char *const SAVEGAME_TAG = "Norv";
const int SAVEGAME_VERSION = 114;
const int SAVEGAME_LOWEST_VERSION = 16;

// Everything a map start hands the game module.
struct mapSpawnData_t {
	zxDict serverInfo;
	zxDict syncedCVars;
	zxDict userInfo[MAX_ASYNC_CLIENTS];
	zxDict persistentPlayerInfo[MAX_ASYNC_CLIENTS];
	usercmd_t mapSpawnUsercmd[MAX_ASYNC_CLIENTS];
};

// The session's part of a ".save": the tag, the version, the map name and each client's
// persistent data. The game module's state follows it.
void SaveGame_WriteHeader(zxFile *f, const char *mapName, const zxDict persistent[MAX_ASYNC_CLIENTS]);
enum saveGameHeader_e {
	SAVEGAME_HEADER_OK,
	SAVEGAME_HEADER_BAD_TAG,
	// A length or a count past the file's end, or the file ends inside the header.
	SAVEGAME_HEADER_BAD_COUNT
};
enum saveGameWrite_e {
	SAVEGAME_WRITTEN,
	SAVEGAME_OPEN_FAILED,
	SAVEGAME_WRITE_FAILED
};
class zxFileSystem;
// The ".save" whole or not at all: the header, then the module's state (none without one).
saveGameWrite_e SaveGame_WriteFile(zxFileSystem *fs, const char *relativePath, const char *mapName,
								   const zxDict persistent[MAX_ASYNC_CLIENTS], zxGame *module);
// Any version is read; the caller decides which it takes.
saveGameHeader_e SaveGame_ReadHeader(zxFile *f, int &version, zxStr &mapName, zxDict persistent[MAX_ASYNC_CLIENTS]);

// One tic of the running map as command demos store it.
struct logCmd_t {
	usercmd_t cmd;
	int consistencyHash;
};

static_assert(sizeof(logCmd_t) == 36, "a command demo stores 36 bytes a tic");

enum timeDemo_t {
	TD_NO,
	TD_YES,
	TD_YES_THEN_QUIT
};

class zxSessionLocal : public zxSession {
public:
	zxSessionLocal();

	void Init() override;
	void Shutdown() override;
	void Stop() override;
	void UpdateScreen(bool outOfSequence = true) override;
	void PacifierUpdate() override;
	void Frame() override;
	bool IsMultiplayer() override;
	bool ProcessEvent(const sysEvent_t *event) override;
	void StartMenu(bool playIntro = false) override;
	void SetGUI(zxUserInterface *gui, HandleGuiCommand_t handle) override;
	void GuiFrameEvents() override;
	void SetPlayingSoundWorld() override;
	void TimeHitch(int msec) override { timeHitch += msec; }
	const char *GetCurrentMapName() override { return currentMapName.c_str(); }
	int GetSaveGameVersion() override { return savegameVersion; }
	bool ShouldAppendLevel() const override;
	const char *GetSulwalkMapName() const override;
	// The test GUI takes all input while it is open: typed text reaches it as a menu's does.
	zxUserInterface *GetActiveMenu() override { return guiTest != nullptr ? guiTest : guiActive; }
	virtual void ExitMenu();

	// Back to the state without a game.
	void Clear();
	// Empties every dictionary of the map spawn data.
	void ClearMapSpawnData();
	// The client whose view is drawn: -1 when a dedicated server draws none.
	int GetLocalClientNum();
	void TestGUI(const char *name);
	void UnloadMap();
	void MenuEvent(const sysEvent_t *event);

	// The menus (SessionMenu.cpp).
	void DispatchCommand(zxUserInterface *gui, const char *menuCommand, bool doIngame = true);
	void HandleMainMenuCommands(const char *menuCommand);
	void HandleRestartMenuCommands(const char *menuCommand);
	void HandleInGameCommands(const char *menuCommand);
	void SetMainMenuGuiVars();
	void UpdateMPLevelShot();
	void ScanPlayerModels();
	void SelectPlayerModel(int n);
	// True when the server is started and the menu's command ends.
	bool StartMultiplayer();
	void SoundCommand(const char *word);
	void VideoCommand(const char *word);
	// After "cvar_restart" from the menu: the defaults, and the language as it was.
	void RestoreAfterCVarRestart(const char *lang);

	// The message box and the download progress box (SessionMessageBox.cpp).
	const char *MessageBox(msgBoxType_t type, const char *message, const char *title = nullptr, bool wait = false,
						   const char *fire_yes = nullptr, const char *fire_no = nullptr,
						   bool network = false) override;
	void StopBox() override;
	void DownloadProgressBox(backgroundDownload_t *bgl, const char *title, int progress_start = 0,
							 int progress_end = 100) override;
	void HandleMsgCommands(const char *menuCommand);
	bool BoxDialogSanityCheck();
	// The progress box's clock in milliseconds; a test sets its own (null: the platform's).
	int (*milliseconds)() = nullptr;

	// Saved games (SessionSaveGame.cpp).
	bool SaveGame(const char *saveName, bool autosave = false, const char *saveFileName = nullptr);
	bool LoadGame(const char *saveName);
	bool QuickSave();
	bool QuickLoad();
	zxStr GetAutoSaveName(const char *mapName) const;
	// The name the autosave of a map is written under.
	static zxStr GetAutoSaveFileName(const char *mapName);
	static void ScrubSaveGameFileName(zxStr &saveFileName);
	// Megabytes free below a folder; a test reports its own (null: the platform's).
	int (*driveFreeSpace)(const char *path) = nullptr;

	// The menus' lists of saved games, mods and maps (SessionMenuLists.cpp).
	void GetSaveGameList(zxStrList &fileList, zxList<fileTIME_T> &fileTimes);
	void SetSaveGameGuiVars();
	// The word before icmd is the keyword; true when it is one of the save-game menu's.
	bool HandleSaveGameMenuCommand(const zxCmdArgs &args, int &icmd);
	void SetModsMenuGuiVars();
	void RescanMaps() override;

	// The tics and the drawing (SessionTics.cpp).
	void RunGameTic();
	void Draw();
	void DrawCmdGraph();
	void ShowSubtitle(const zxStrList &strList);
	void HideSubtitle();

	// Render and command demos (SessionDemos.cpp).
	void StartRecordingRenderDemo(const char *demoName);
	void StopRecordingRenderDemo();
	void StartPlayingRenderDemo(zxStr demoName);
	void StopPlayingRenderDemo();
	void AdvanceRenderDemo(bool singleFrameOnly);
	void TimeRenderDemo(const char *demoName, bool twice = false);
	void DemoShot(const char *demoName);
	void CompressDemoFile(const char *scheme, const char *demoName);
	void WriteCmdDemo(const char *demoName);
	void SaveCmdDemoToFile(zxFile *file);
	// False, the spawn data as it was, when the file ends inside its header or a count
	// claims more than the rest of the file holds.
	bool LoadCmdDemoFromFile(zxFile *file);
	void StartPlayingCmdDemo(const char *demoName);
	void TimeCmdDemo(const char *demoName);
	void ExitCmdDemo();
	// The first name of format (one integer conversion) no file has; the 999th regardless.
	static zxStr FindUnusedFileName(const char *format);

	// The map start (SessionMapChange.cpp).
	void ExecuteMapChange(bool noFadeWipe = false);
	void MoveToNewMap(const char *mapName);
	void StartNewGame(const char *mapName, bool devmap = false);
	void LoadLoadingGui(const char *mapName);
	void ShowLoadingGui();
	int GetBytesNeededForMapLoad(const char *mapName);
	void SetBytesNeededForMapLoad(const char *mapName, int bytesNeeded);
	void StartWipe(const char *wipeMaterial, bool hold = false);
	void CompleteWipe();
	void ClearWipe();
	void DrawWipeModel();
	zxStr GetSulwalkMapName(const char *mapName) const;
	// The "map" and "devmap" commands.
	void MapCommand(const zxCmdArgs &args, bool devmap);

	// Blocks until the tic counter may have advanced; Frame calls it while it waits. A test
	// points it at a function that advances the counter itself.
	void (*waitForTic)() = nullptr;
	// Sleeps for "hitch"; a test records the stall instead (null: the platform's sleep).
	void (*sleepFor)(int msec) = nullptr;

	int timeHitch;
	zxSoundWorld *menuSoundWorld;
	bool insideExecuteMapChange;
	int bytesNeededForMapLoad;
	int lastPacifierTime;

	mapSpawnData_t mapSpawnData;
	zxStr currentMapName;
	bool mapSpawned;
	int numClients;

	int logIndex;
	logCmd_t loggedUsercmds[MAX_LOGGED_USERCMDS];

	bool insideUpdateScreen;
	bool loadingSaveGame;
	zxFile *savegameFile;
	int savegameVersion;
	zxFile *cmdDemoFile;

	int latchedTicNumber;
	int lastGameTic;
	int lastDemoTic;
	bool syncNextGameFrame;

	timeDemo_t timeDemo;
	int timeDemoStartTime;
	int numDemoFrames;
	int demoTimeOffset;
	renderView_t currentDemoRenderView;

	zxUserInterface *guiActive;
	HandleGuiCommand_t guiHandle;
	zxUserInterface *guiMainMenu;
	zxListGUI *guiMainMenu_MapList;
	zxUserInterface *guiRestartMenu;
	zxUserInterface *guiLoading;
	zxUserInterface *guiTest;
	zxUserInterface *guiSubtitles;
	zxUserInterface *guiGameStatus;
	zxUserInterface *guiMsg;
	zxUserInterface *guiMsgRestore;
	zxStr msgFireBack[2];
	bool msgRunning;
	int msgRetIndex;
	bool msgIgnoreButtons;
	bool waitingOnBind;

	const zxMaterial *whiteMaterial;
	const zxMaterial *wipeMaterial;
	int wipeStartTic;
	int wipeStopTic;
	bool wipeHold;

	int postSaveTimer;
	bool reallyWantsLoad;
	zxStrList loadGameList;
	zxStrList modsList;

private:
	// What GetSulwalkMapName() answered last.
	mutable zxStr sulwalkName;
};

extern zxSessionLocal sessLocal;

class zxDeclEntityDef;
// The map's definition, or null.
const zxDeclEntityDef *Session_FindMapDef(const char *mapName);
// The mod folder saved games are looked for in alone, or null without a mod.
const char *Session_SaveGameDir();

// The "saveGame" and "loadGame" commands.
void Session_SaveGame_f(const zxCmdArgs &args);
void Session_LoadGame_f(const zxCmdArgs &args);

// The demo commands.
void Session_RecordDemo_f(const zxCmdArgs &args);
void Session_StopRecordingDemo_f(const zxCmdArgs &args);
void Session_PlayDemo_f(const zxCmdArgs &args);
void Session_TimeDemo_f(const zxCmdArgs &args);
void Session_TimeDemoQuit_f(const zxCmdArgs &args);
void Session_CompressDemo_f(const zxCmdArgs &args);
void Session_DemoShot_f(const zxCmdArgs &args);
void Session_WriteCmdDemo_f(const zxCmdArgs &args);
void Session_PlayCmdDemo_f(const zxCmdArgs &args);
void Session_TimeCmdDemo_f(const zxCmdArgs &args);
void Session_ExitCmdDemo_f(const zxCmdArgs &args);

// Console text naming a map stays inside the game data: no way up, no absolute path, no
// drive. The map commands refuse any other name as a map they cannot find.
bool Session_IsGameDataMapName(const char *name);

extern zxCVar com_showAngles;
extern zxCVar com_minTics;
extern zxCVar com_showTics;
extern zxCVar com_fixedTic;
extern zxCVar com_showDemo;
extern zxCVar com_skipGameDraw;
extern zxCVar com_wipeSeconds;
extern zxCVar com_guid;
extern zxCVar g_levelloadmusic;
extern zxCVar com_numQuicksaves;
extern zxCVar com_disableAutoSaves;
extern zxCVar gui_configServerRate;

#endif
