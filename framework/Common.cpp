// The common object: the engine's start-up and shutdown, the frame loop and the tic, one
// print path for the whole engine, warnings with their summary, errors that drop the game
// or end the process, the game module, the engine commands and the configuration write.

#include "framework/CommonLocal.h"

#include <sys/types.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "aas/AASFileManager.h"
#include "cm/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/ConsoleLocal.h"
#include "framework/EventLoop.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/GameInterface.h"
#include "framework/KeyInput.h"
#include "framework/Localize.h"
#include "framework/MatBuildTools.h"
#include "framework/MemInfo.h"
#include "framework/ScriptDebugger.h"
#include "framework/StandIns.h"
#include "framework/Telvo3ServerBrowser.h"
#include "framework/async/AsyncClient.h"
#include "framework/UsercmdGen.h"
#include "renderer/ImageBuildList.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderSystem.h"
#include "sys/Events.h"
#include "sys/ImGuiHooks.h"
#include "sys/Telvo3SettingsMenu.h"
#include "tools/imgui/EditorTools.h"
#include "sys/Net.h"
#include "sys/Sys.h"
#include "tools/compilers/aas/AASCompiler.h"
#include "framework/RenderBumpTools.h"
#include "tools/compilers/dmap/MapCompiler.h"
#include "tools/compilers/roqvq/RoQCompiler.h"
#include "zxlib/Dict.h"
#include "zxlib/Heap.h"
#include "zxlib/Lib.h"
#include "zxlib/math/Simd.h"

static const char *const CONFIG_FILE = "norv06.cfg";
// Its absence in the config folder marks the first run on a machine.
static const char *const CONFIG_SPEC = "config.spec";

// The engine's version text, made before any variable exists: it is si_version's default.
static struct zxVersion {
	zxVersion() {
		snprintf(string, sizeof(string), "%s.%d%s %s-%s %s %s", "Norv 1.5.4 - Pre release 2", 1306, "", "linux",
				 "x86_64", __DATE__, __TIME__);
	}
	char string[256];
} version;

zxCommonLocal commonLocal;

std::atomic<int> com_editors{ 0 };
bool com_editorActive = false;
bool com_editorCMDActive = false;
std::atomic<int> com_ticNumber{ 0 };
int com_frameNumber = 0;
int com_frameTime = 0;
asyncStats_t com_asyncStats[MAX_ASYNC_STATS];
int time_gameFrame = 0;
int time_gameDraw = 0;
int time_frontend = 0;
int time_backend = 0;

zxCVar com_version("si_version", version.string, CVAR_SYSTEM | CVAR_SERVERINFO | CVAR_ROM, "engine version");
zxCVar com_skipRenderer("com_skipRenderer", "0", CVAR_BOOL | CVAR_SYSTEM, "skip the renderer completely");
zxCVar com_imageQuality("com_imageQuality", "0", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE,
						"hardware classification, -1 = not detected, 0 = low quality, 1 = medium quality, 2 = high "
						"quality, 3 = ultra quality");
zxCVar com_purgeAll("com_purgeAll", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE, "purge everything between level loads");
zxCVar com_memoryMarker("com_memoryMarker", "-1", CVAR_INTEGER | CVAR_SYSTEM | CVAR_INIT,
						"used as a marker for memory stats");
zxCVar com_allowConsole("com_allowConsole", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT,
						"allow toggling console with the tilde key");
zxCVar com_makingBuild("com_makingBuild", "0", CVAR_BOOL | CVAR_SYSTEM, "1 when making a build");
zxCVar com_updateLoadSize("com_updateLoadSize", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT,
						  "update the load size after loading a map");
zxCVar com_dbgClientAdr("com_dbgClientAdr", "localhost", CVAR_SYSTEM | CVAR_ARCHIVE, "debuggerApp client address");
zxCVar com_dbgServerAdr("com_dbgServerAdr", "localhost", CVAR_SYSTEM | CVAR_ARCHIVE, "debugger server address");
zxCVar com_product_lang_ext("com_product_lang_ext", "1", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE,
							"Extension to use when creating language files.");
zxCVar com_developer("developer", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT, "developer mode");
zxCVar com_timestampPrints("com_timestampPrints", "0", CVAR_SYSTEM,
						   "print time with each console print, 1 = msec, 2 = sec", 0, 2,
						   zxCmdSystem::ArgCompletion_Integer<0, 2>);
// Not a cheat: a server's start resets those, which would stop the debugger the user started.
zxCVar com_enableDebuggerServer("com_enableDebuggerServer", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT,
								"toggle debugger server and try to connect to com_dbgClientAdr");
zxCVar com_preciseTic("com_preciseTic", "1", CVAR_BOOL | CVAR_SYSTEM, "run one game tick every async thread update");
zxCVar com_asyncInput("com_asyncInput", "0", CVAR_BOOL | CVAR_SYSTEM, "sample input from the async thread");
zxCVar com_asyncSound("com_asyncSound", "1", CVAR_INTEGER | CVAR_SYSTEM,
					  "0: mix sound inline, 1 or 3: async update every 16ms 2: async update about every 100ms (original behavior)",
					  0, 3);
zxCVar com_timescale("timescale", "1", CVAR_FLOAT | CVAR_SYSTEM, "scales the time", 0.1f, 10.0f);
zxCVar com_speeds("com_speeds", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT, "show engine timings");
zxCVar com_forceGenericSIMD("com_forceGenericSIMD", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT,
							"force generic platform independent SIMD");
zxCVar com_showFPS("com_showFPS", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT | CVAR_ARCHIVE,
				   "show frames rendered per second");
zxCVar com_showMemoryUsage("com_showMemoryUsage", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT,
						   "show total and per frame memory usage");
zxCVar com_showAsyncStats("com_showAsyncStats", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT,
						  "show async network stats");
zxCVar com_showSoundDecoders("com_showSoundDecoders", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT,
							 "show sound decoders");

// The main, tic and download threads all print: the platform's print lock (zxPrintLock)
// keeps the formatting buffers, the redirect buffer and the warning and error lists whole.
// Set while the redirect's flush function runs; its own prints take the normal path.
static bool inRedirectFlush = false;

zxCommonLocal::zxCommonLocal()
	: com_fullyInitialized(false), com_refreshOnPrint(false), com_errorEntered(ERP_NONE), rd_buffer(nullptr),
	  rd_buffersize(0), rd_flush(nullptr), warningList(16), errorList(16), gameDLL(0), async_timer(0),
	  com_numConsoleLines(0), consoleLinesDropped(false), configWriteFailed(false), lastTicMsec(0) {
	errorMessage[0] = '\0';
}

zxCommonLocal::~zxCommonLocal() {
}

unsigned int (*zxCommonLocal::asyncClock)() = Sys_Milliseconds;

static Uint32 AsyncTimer(Uint32 interval, void *param);

// [SECTION] Start-up, frame and shutdown

// The script-debugger server where the program links one; without it the switch's change
// is only taken.
static void StartDebuggerServer() {
	if (scriptDebugger != nullptr) {
		scriptDebugger->ServerInit();
	} else {
		com_enableDebuggerServer.ClearModified();
	}
}

static void StopDebuggerServer() {
	if (scriptDebugger != nullptr) {
		scriptDebugger->ServerShutdown();
	} else {
		com_enableDebuggerServer.ClearModified();
	}
}

// What -h and its kin print. The dedicated server leaves out the display settings.
static void PrintUsage() {
	printf("Norv 1.5.4 - Pre release 2 - https://norv-engine.org/download\n"
		   "Commandline arguments:\n"
		   "-h or --help: Show this help\n"
		   "+<command> [command arguments]\n"
		   "  executes a command (with optional arguments)\n"
		   "\n"
		   "Some interesting commands:\n"
		   "+map <map>\n"
		   "  directly loads the given level, e.g. +map game/hell1\n"
		   "+exec <config>\n"
		   "  execute the given config (mainly relevant for dedicated servers)\n"
		   "+disconnect\n"
		   "  starts the game, goes directly into main menu without showing\n"
		   "  logo video\n"
		   "+connect <host>[:port]\n"
		   "  directly connect to multiplayer server at given host/port\n"
		   "  e.g. +connect norv.example.org\n"
		   "  e.g. +connect norv.example.org:27667\n"
		   "  e.g. +connect 192.0.2.5:27666\n"
		   "+set <cvarname> <value>\n"
		   "  Set the given cvar to the given value, e.g. +set r_fullscreen 0\n"
		   "+seta <cvarname> <value>\n"
		   "  like +set, but also makes sure the changed cvar is saved (\"archived\")\n"
		   "  in a cfg\n"
		   "\n"
		   "Some interesting cvars:\n"
		   "+set fs_basepath <gamedata path>\n"
		   "  set path to your Vesk3 game data (the directory base/ is in)\n"
		   "+set fs_game <modname>\n"
		   "  start the given addon/mod, e.g. +set fs_game q8xp\n"
		   "+set fs_game_base <base-modname>\n"
		   "  some mods are based on other mods, usually q8xp.\n"
		   "  This specifies the base mod e.g. +set fs_game q8le +set fs_game_base q8xp\n"
#if !defined(NORV_DEDICATED)
		   "+set r_fullscreen <0 or 1>\n"
		   "  start game in windowed (0) or fullscreen (1) mode\n"
		   "+set r_mode <modenumber>\n"
		   "  start game in resolution belonging to <modenumber>,\n"
		   "  use -1 for custom resolutions:\n"
		   "+set r_customWidth  <size in pixels>\n"
		   "+set r_customHeight <size in pixels>\n"
		   "  if r_mode is set to -1, these cvars allow you to specify the\n"
		   "  width/height of your custom resolution\n"
#endif
		   "\n"
		   "See https://norv-engine.org/docs/cvars for more cvars\n"
		   "See https://norv-engine.org/docs/commands for more commands\n");
	fflush(stdout);
}

static bool IsHelpFlag(const char *arg) {
	static const char *const flags[] = { "--help", "-h", "-help", "-?", "/?" };
	for (const char *flag : flags) {
		if (zxStr::Icmp(arg, flag) == 0) {
			return true;
		}
	}
	return false;
}

void zxCommonLocal::Init(int argc, char **argv) {
	for (int i = 0; i < argc; i++) {
		if (IsHelpFlag(argv[i])) {
			PrintUsage();
			exit(1);
		}
	}

#if defined(NORV_DEDICATED)
	// No window, ever: SDL's video is only there for its event queue.
	setenv("SDL_VIDEODRIVER", "dummy", 1);
#endif
	if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
		if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
			Sys_Error("Error while initializing SDL: %s", SDL_GetError());
		}
		Sys_Printf("WARNING: Couldn't get SDL gamecontroller support! Gamepads won't work!\n");
	}
	Sys_InitThreads();
	SDL_SetHint("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", "1");

	zxLib::sys = sys;
	zxLib::common = common;
	zxLib::cvarSystem = cvarSystem;
	zxLib::fileSystem = fileSystem;
	try {
		zxLib::Init();
		ClearWarnings("Norv initialization");
		ParseCommandLine(argc, argv);
		cmdSystem->Init();
		cvarSystem->Init();
		StartupVariable("win_outputDebugString", false);
		zxCVar::RegisterStaticVars();
		if (consoleLinesDropped) {
			Warning("more than %d command-line lines: \"+%s\" and the lines after it are ignored",
					MAX_CONSOLE_LINES, droppedConsoleLine.c_str());
		}

		SDL_version linked;
		SDL_GetVersion(&linked);
		const char *videoDriver = SDL_GetCurrentVideoDriver();
		Printf("%s using SDL v%u.%u.%u\n", com_version.GetString(), linked.major, linked.minor, linked.patch);
		Printf("SDL video driver: %s\n", videoDriver ? videoDriver : "none");

		zxKeyInput::Init();
		console->Init();
		Sys_Init();
		Sys_InitNetworking();
		StartupVariable(nullptr, false);
		Sys_FPU_SetPrecision();
		InitSIMD();
		InitCommands();
		InitGame();
		// Once the file system has started: the history of earlier runs, read without
		// writing the file back, so that the next line typed keeps it.
		consoleHistory.LoadHistoryFile();

		if (!AddStartupCommands() && session) {
			session->StartMenu(true);
		}
		PrintWarnings();
#if defined(NORV_DEDICATED)
		Printf("\nType 'help' for dedicated server info.\n\n");
#endif
		console->ClearNotifyLines();
	} catch (const zxException &) {
		Sys_Error("Error during initialization");
	}
	ClearCommandLine();
	com_fullyInitialized = true;

	if (!StartTicTimer()) {
		Sys_Error("Error while starting the async timer: %s", SDL_GetError());
	}
}

// SDL_RemoveTimer does not wait for a callback in progress, and once the timer is stopped
// the variables and subsystems a callback reads go away: each callback counts itself in
// before it looks at the stop flag, and stopping waits until none is counted. Both are
// sequentially consistent, so that either the callback sees the flag or the stop sees the
// callback.
static std::atomic<bool> ticTimerStopped{ true };
static std::atomic<int> ticCallbacksRunning{ 0 };
// A stop from inside a callback (a fatal error in a tic) must not wait for itself.
static thread_local bool inTicCallback = false;

bool zxCommonLocal::StartTicTimer() {
	ticTimerStopped = false;
	async_timer = SDL_AddTimer(USERCMD_MSEC, AsyncTimer, nullptr);
	return async_timer != 0;
}

void zxCommonLocal::StopTicTimer() {
	if (!async_timer) {
		return;
	}
	ticTimerStopped = true;
	SDL_RemoveTimer(async_timer);
	async_timer = 0;
	const int own = inTicCallback ? 1 : 0;
	while (ticCallbacksRunning > own) {
		SDL_Delay(1);
	}
}

void zxCommonLocal::InitGame() {
	fileSystem->Init();
	if (declManager) {
		declManager->Init();
	}
	CheckToolMode();

	// No "config.spec" yet: the first run on this machine, whose settings are chosen for it.
	bool firstRun = false;
	zxFile *spec = fileSystem->OpenExplicitFileRead(fileSystem->RelativePathToOSPath(CONFIG_SPEC, "fs_configpath"));
	if (spec) {
		fileSystem->CloseFile(spec);
	} else {
		firstRun = true;
		if (zxFile *created = fileSystem->OpenFileWrite(CONFIG_SPEC, "fs_configpath")) {
			fileSystem->CloseFile(created);
		}
		SetMachineSpec();
		Com_ExecMachineSpec_f(zxCmdArgs());
	}

	if (renderSystem) {
		renderSystem->Init();
	}
	InitLanguageDict();
	DrawSplashScreen();
	console->LoadGraphics();
	eventLoop->Init();
	DrawSplashScreen();

	// Ahead of anything already buffered: at start-up nothing is, and a reload keeps the
	// commands typed after it for when the engine is whole again (see ReloadEngine).
	zxStr configs = "exec editor.cfg\nexec default.cfg\n";
	if (!SafeMode()) {
		configs += va("exec %s\n", CONFIG_FILE);
	}
	configs += "exec autoexec.cfg\nreloadLanguage\n";
	cmdSystem->BufferCommandText(CMD_EXEC_INSERT, configs.c_str());
	cmdSystem->ExecuteCommandBuffer();

	// The command line's settings win over the files', and nothing set so far is a change
	// to write back.
	StartupVariable(nullptr, false);
	cvarSystem->ClearModifiedFlags(CVAR_ARCHIVE);

	usercmdGen->Init();
	DrawSplashScreen();
	if (soundSystem) {
		soundSystem->Init();
	}
	DrawSplashScreen();

	zxAsyncNetwork::Init();
#if defined(NORV_DEDICATED)
	zxAsyncNetwork::server.InitPort();
	cvarSystem->SetCVarBool("s_noSound", true);
#else
	if (net_serverDedicated.GetInteger() == 1) {
		zxAsyncNetwork::server.InitPort();
		cvarSystem->SetCVarBool("s_noSound", true);
	} else {
		DrawSplashScreen();
		InitRenderSystem();
	}
#endif

	DrawSplashScreen();
	if (uiManager) {
		uiManager->Init();
	}
	DrawSplashScreen();

	LoadGameDLL();

	if (com_enableDebuggerServer.GetBool()) {
		StartDebuggerServer();
	}

	DrawSplashScreen();
	if (session) {
		session->Init();
	}

	if (firstRun) {
		SetMachineSpec();
		Com_ExecMachineSpec_f(zxCmdArgs());
		cvarSystem->SetCVarInteger("s_numberOfSpeakers", 6);
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "s_restart\n");
		cmdSystem->ExecuteCommandBuffer();
	}
}

void zxCommonLocal::InitRenderSystem() {
	if (com_skipRenderer.GetBool() || !renderSystem) {
		return;
	}
	renderSystem->InitOpenGL();
	DrawSplashScreen();
}

// Every step copes with a subsystem that never started: a fatal error during start-up
// comes through here too.
void zxCommonLocal::ShutdownGame(bool reloading) {
	if (soundSystem) {
		if (zxSoundWorld *world = soundSystem->GetPlayingSoundWorld()) {
			world->StopAllSounds();
		}
	}
	if (com_enableDebuggerServer.GetBool()) {
		StopDebuggerServer();
	}
	zxAsyncNetwork::client.Shutdown();
	if (session) {
		session->Shutdown();
	}
	if (uiManager) {
		uiManager->Shutdown();
	}
	if (soundSystem) {
		soundSystem->Shutdown();
	}
	zxAsyncNetwork::Shutdown();
	if (usercmdGen) {
		usercmdGen->Shutdown();
	}
	if (eventLoop) {
		eventLoop->Shutdown();
	}
	if (renderSystem) {
		renderSystem->Shutdown();
	}
	if (declManager) {
		declManager->Shutdown();
	}
	UnloadGameDLL();
	if (fileSystem && fileSystem->IsInitialized()) {
		fileSystem->Shutdown(reloading);
	}
}

void zxCommonLocal::Shutdown() {
	StopTicTimer();
	zxAsyncNetwork::server.Kill();
	zxAsyncNetwork::client.Shutdown();
	ShutdownGame(false);
	Sys_Shutdown();
	if (console) {
		console->Shutdown();
	}
	zxKeyInput::Shutdown();
	cvarSystem->Shutdown();
	cmdSystem->Shutdown();
	ClearWarnings("Norv shutdown");
	warningCaption.Clear();
	errorList.Clear();
	languageDict.Clear();
	Mem_EnableLeakTest("vesk");
	zxLib::ShutDown();
	Sys_ShutdownThreads();
	SDL_Quit();
	com_fullyInitialized = false;
}

// An archived change made in the frame that quits would otherwise be lost: the frame's
// write comes at the start of the next frame, which never runs.
void zxCommonLocal::Quit() {
	if (!com_errorEntered) {
		WriteConfiguration();
		Shutdown();
	}
	Sys_Quit();
}

void zxCommonLocal::Frame() {
	try {
		Sys_GenerateEvents();
		WriteConfiguration();
		if (com_forceGenericSIMD.IsModified()) {
			InitSIMD();
		}
		if (com_enableDebuggerServer.IsModified()) {
			if (com_enableDebuggerServer.GetBool()) {
				StartDebuggerServer();
			} else {
				StopDebuggerServer();
			}
		}
		if (scriptDebugger != nullptr) {
			scriptDebugger->ServerFrame();
		}
		eventLoop->RunEventLoop(true);
		com_frameTime = com_ticNumber * USERCMD_MSEC;
		zxAsyncNetwork::RunFrame();
		if (!zxAsyncNetwork::server.IsActive() && !zxAsyncNetwork::client.IsActive()) {
			if (session) {
				session->Frame();
				session->UpdateScreen(false);
			}
		} else if (net_serverDedicated.GetInteger() != 1 && session) {
#if !defined(NORV_DEDICATED)
			Q8::ImGuiHooks::NewFrame();
#endif
			session->GuiFrameEvents();
			session->UpdateScreen(false);
		}
		if (com_speeds.GetBool()) {
			static int lastTime = 0;
			const int now = static_cast<int>(Sys_Milliseconds());
			Printf("frame:%i all:%3i gfr:%3i rf:%3i bk:%3i\n", com_frameNumber, now - lastTime, time_gameFrame,
				   time_frontend, time_backend);
			lastTime = now;
			time_gameFrame = 0;
			time_gameDraw = 0;
		}
		com_frameNumber++;
		zxLib::frameNumber = com_frameNumber;
	} catch (const zxException &) {
		// The game was dropped; the next frame starts afresh.
	}
}

void zxCommonLocal::GUIFrame(bool execCmd, bool network) {
	Sys_GenerateEvents();
	eventLoop->RunEventLoop(execCmd);
	com_frameTime = com_ticNumber * USERCMD_MSEC;
	if (network) {
		zxAsyncNetwork::RunFrame();
	}
	if (session) {
		session->Frame();
		session->UpdateScreen(false);
	}
}

// [SECTION] Asynchronous tic

// SDL's timer thread: the due tics, the session's wake-up, and the delay to the next one.
static Uint32 AsyncTimer(Uint32 interval, void *param) {
	ticCallbacksRunning++;
	if (ticTimerStopped) {
		// A call SDL had already begun when the timer was removed: 0 ends the timer.
		ticCallbacksRunning--;
		return 0;
	}
	inTicCallback = true;
	common->Async();
	Sys_TriggerEvent(TRIGGER_EVENT_ONE);
	const Uint32 delay = commonLocal.NextTicDelay();
	inTicCallback = false;
	ticCallbacksRunning--;
	return delay;
}

int zxCommonLocal::TicLength() const {
	const float timescale = com_timescale.GetFloat();
	if (timescale == 1.0f) {
		return USERCMD_MSEC;
	}
	const int length = static_cast<int>(USERCMD_MSEC / timescale);
	return length < 1 ? 1 : length;
}

void zxCommonLocal::Async() {
	const int msec = static_cast<int>(asyncClock());
	if (!lastTicMsec) {
		lastTicMsec = msec - USERCMD_MSEC;
	}
	if (!com_preciseTic.GetBool()) {
		SingleAsyncTic();
		return;
	}
	const int ticLength = TicLength();
	// A stall is caught up by ten tics at the most, and only at the normal time scale.
	if (com_timescale.GetFloat() == 1.0f && lastTicMsec + 10 * USERCMD_MSEC < msec) {
		lastTicMsec = msec - 10 * USERCMD_MSEC;
	}
	while (lastTicMsec + ticLength <= msec) {
		SingleAsyncTic();
		lastTicMsec += ticLength;
	}
}

// Timed from when the next tic is due rather than from the tic count times 16 ms, which
// at other time scales or after a long start-up is nowhere near the clock and would wake
// the timer every millisecond or in bursts.
unsigned int zxCommonLocal::NextTicDelay() {
	if (!com_preciseTic.GetBool()) {
		return USERCMD_MSEC;
	}
	const int wait = lastTicMsec + TicLength() - static_cast<int>(asyncClock());
	return wait > 1 ? static_cast<unsigned int>(wait) : 1;
}

void zxCommonLocal::SingleAsyncTic() {
	Sys_EnterCriticalSection();
	const int tic = com_ticNumber.load(std::memory_order_relaxed);
	asyncStats_t *stat = &com_asyncStats[tic & (MAX_ASYNC_STATS - 1)];
	memset(stat, 0, sizeof(*stat));
	stat->milliseconds = static_cast<int>(asyncClock());
	stat->deltaMsec = stat->milliseconds - com_asyncStats[(tic - 1) & (MAX_ASYNC_STATS - 1)].milliseconds;
	if (usercmdGen && com_asyncInput.GetBool()) {
		usercmdGen->UsercmdInterrupt();
	}
	switch (soundSystem ? com_asyncSound.GetInteger() : 0) {
	case 1:
	case 3:
		soundSystem->AsyncUpdateWrite(stat->milliseconds);
		break;
	case 2:
		soundSystem->AsyncUpdate(stat->milliseconds);
		break;
	default:
		// 0: the session mixes inline.
		break;
	}
	// Only the tic thread writes the counter: a plain release store, no locked increment.
	com_ticNumber.store(tic + 1, std::memory_order_release);
	stat->timeConsumed = static_cast<int>(asyncClock()) - stat->milliseconds;
	Sys_LeaveCriticalSection();
}

// A "set" line of the command line sets its variable now; with once it is used up.
void zxCommonLocal::StartupVariable(const char *match, bool once) {
	for (int i = 0; i < com_numConsoleLines;) {
		const zxCmdArgs &line = com_consoleLines[i];
		if (strcmp(line.Argv(0), "set") != 0 || (match && zxStr::Icmp(line.Argv(1), match) != 0)) {
			i++;
			continue;
		}
		cvarSystem->SetCVarString(line.Argv(1), line.Argv(2));
		if (!once) {
			i++;
			continue;
		}
		for (int j = i + 1; j < com_numConsoleLines; j++) {
			com_consoleLines[j - 1] = com_consoleLines[j];
		}
		com_numConsoleLines--;
	}
}

// The table keeps the first lines that fit; the first line left out is named in a warning
// once prints reach anyone (see Init).
void zxCommonLocal::ParseCommandLine(int argc, char **argv) {
	com_numConsoleLines = 0;
	droppedConsoleLine.Clear();
	consoleLinesDropped = false;
	for (int i = 0; i < argc; i++) {
		const bool starts = argv[i][0] == '+';
		if (starts || com_numConsoleLines == 0) {
			if (consoleLinesDropped || com_numConsoleLines == MAX_CONSOLE_LINES) {
				if (!consoleLinesDropped) {
					droppedConsoleLine = starts ? argv[i] + 1 : argv[i];
					consoleLinesDropped = true;
				}
				continue;
			}
			com_consoleLines[com_numConsoleLines].Clear();
			com_consoleLines[com_numConsoleLines++].AppendArg(starts ? argv[i] + 1 : argv[i]);
		} else if (!consoleLinesDropped) {
			com_consoleLines[com_numConsoleLines - 1].AppendArg(argv[i]);
		}
	}
}

void zxCommonLocal::ClearCommandLine() {
	com_numConsoleLines = 0;
}

// "+safe" or "+cvar_restart": the saved configuration is not read, and the line itself
// never runs as a command.
bool zxCommonLocal::SafeMode() {
	for (int i = 0; i < com_numConsoleLines; i++) {
		if (zxStr::Icmp(com_consoleLines[i].Argv(0), "safe") == 0 ||
			zxStr::Icmp(com_consoleLines[i].Argv(0), "cvar_restart") == 0) {
			com_consoleLines[i].Clear();
			return true;
		}
	}
	return false;
}

// The first line that starts a tool decides: the tools want a window, not the full screen.
void zxCommonLocal::CheckToolMode() {
	static const struct {
		const char *name;
		int flag;
	} tools[] = { { "guieditor", EDITOR_GUI },
				  { "debugger", EDITOR_DEBUGGER },
				  { "editor", EDITOR_TERRANE },
				  { "materialEditor", EDITOR_MATERIAL },
				  { "renderbump", EDITOR_NONE },
				  { "dmap", EDITOR_NONE } };
	for (int i = 0; i < com_numConsoleLines; i++) {
		const char *word = com_consoleLines[i].Argv(0);
		for (const auto &tool : tools) {
			if (zxStr::Icmp(word, tool.name) != 0) {
				continue;
			}
			com_editors |= tool.flag;
			cvarSystem->SetCVarBool("r_fullscreen", false);
			return;
		}
	}
}

// Every line runs as a command, the "set" lines too; true when one of them is more than a
// setting (so the main menu is not wanted).
bool zxCommonLocal::AddStartupCommands() {
	bool added = false;
	for (int i = 0; i < com_numConsoleLines; i++) {
		if (!com_consoleLines[i].Argc()) {
			continue;
		}
		if (zxStr::Icmpn(com_consoleLines[i].Argv(0), "set", 3) != 0) {
			added = true;
		}
		cmdSystem->BufferCommandArgs(CMD_EXEC_APPEND, com_consoleLines[i]);
	}
	return added;
}

void zxCommonLocal::InitSIMD() {
	zxSIMD::InitProcessor("vesk", com_forceGenericSIMD.GetBool());
	com_forceGenericSIMD.ClearModified();
}

void zxCommonLocal::InitTool(const toolFlag_t tool, const zxDict *dict) {
#if !defined(NORV_DEDICATED)
	if (editorTools == nullptr) {
		return;
	}
	// One editor at a time: the first bit of this order wins.
	if (tool & EDITOR_SOUND) {
		editorTools->SoundEditorInit(dict);
	} else if (tool & EDITOR_LIGHT) {
		editorTools->LightEditorInit(dict);
	} else if (tool & EDITOR_PARTICLE) {
		editorTools->ParticleEditorInit(dict);
	} else if (tool & EDITOR_AF) {
		editorTools->AfEditorInit();
	} else if (tool & EDITOR_SCRIPT) {
		editorTools->ScriptEditorInit(dict);
	} else if (tool & EDITOR_DECL) {
		editorTools->DeclBrowserInit(dict);
	}
#endif
}

void zxCommonLocal::ActivateTool(bool active) {
	com_editorActive = active;
}

void zxCommonLocal::DebuggerCheckBreakpoint(zxInterpreter *interpreter, zxProgram *program, int instructionPointer) {
	if (com_enableDebuggerServer.GetBool() && scriptDebugger != nullptr) {
		scriptDebugger->ServerCheckBreakpoint(interpreter, program, instructionPointer);
	}
}

// [SECTION] Game module

void zxCommonLocal::LoadGameDLL() {
	char path[4096];
	fileSystem->FindDLL("gamex86_64", path, true);
	LoadGameModule(path);
}

void zxCommonLocal::LoadGameModule(const char *path) {
	if (!path[0]) {
		FatalError("couldn't find game dynamic library");
	}
	DPrintf("Loading game DLL: '%s'\n", path);
	gameDLL = sys->DLL_Load(path);
	if (!gameDLL) {
		FatalError("couldn't load game dynamic library");
	}
	const GetGameAPI_t GetAPI = reinterpret_cast<GetGameAPI_t>(Sys_DLL_GetProcAddress(gameDLL, "GetGameAPI"));
	if (!GetAPI) {
		Sys_DLL_Unload(gameDLL);
		gameDLL = 0;
		FatalError("couldn't find game DLL API");
	}
	gameImport_t gameImport;
	gameImport.version = GAME_API_VERSION;
	gameImport.sys = ::sys;
	gameImport.common = ::common;
	gameImport.cmdSystem = ::cmdSystem;
	gameImport.cvarSystem = ::cvarSystem;
	gameImport.fileSystem = ::fileSystem;
	gameImport.renderSystem = ::renderSystem;
	gameImport.declManager = ::declManager;
	gameImport.soundSystem = ::soundSystem;
	gameImport.uiManager = ::uiManager;
	gameImport.renderModelManager = ::renderModelManager;
	gameImport.networkSystem = ::networkSystem;
	gameImport.AASFileManager = ::AASFileManager;
	gameImport.collisionModelManager = collisionModelManager;
	// A null answer is refused like a wrong version instead of being read.
	const gameExport_t *gameExport = GetAPI(&gameImport);
	if (!gameExport || gameExport->version != GAME_API_VERSION) {
		Sys_DLL_Unload(gameDLL);
		gameDLL = 0;
		FatalError("wrong game DLL API version");
	}
	game = gameExport->game;
	gameEdit = gameExport->gameEdit;
	if (game) {
		game->Init();
	}
}

void zxCommonLocal::UnloadGameDLL() {
	if (game) {
		game->Shutdown();
	}
	if (gameDLL) {
		Sys_DLL_Unload(gameDLL);
		gameDLL = 0;
	}
	game = nullptr;
	gameEdit = nullptr;
}

// [SECTION] Configuration file

// A crash, a full disk, a power loss or another process writing the same file never
// leaves a cut configuration behind.
bool zxCommonLocal::WriteConfigFile(const char *filename, int flags, const char *setCmd, bool reportFailure) {
	zxFileReplacement replacement(zxLib::fileSystem, filename, "fs_configpath");
	zxFile *f = replacement.File();
	bool complete = f != nullptr;
	if (f) {
		if (!setCmd) {
			complete = zxKeyInput::WriteBindings(f);
			setCmd = "seta";
		}
		complete = CVar_WriteFlaggedVariables(flags, setCmd, f) && complete;
	}
	if (!complete || !replacement.Commit()) {
		if (reportFailure) {
			Printf("Couldn't write %s.\n", filename);
		}
		return false;
	}
	return true;
}

void zxCommonLocal::WriteConfigToFile(const char *filename) {
	WriteConfigFile(filename, CVAR_ARCHIVE, nullptr, true);
}

void zxCommonLocal::WriteFlaggedCVarsToFile(const char *filename, int flags, const char *setCmd) {
	WriteConfigFile(filename, flags, setCmd ? setCmd : "set", true);
}

// The archive flag is cleared only once the file is written whole, so a failed write is
// tried again at the next frame instead of losing the settings; the failure is reported
// once until a write succeeds.
void zxCommonLocal::WriteConfiguration() {
	if (!com_fullyInitialized) {
		return;
	}
	if (!(cvarSystem->GetModifiedFlags() & CVAR_ARCHIVE)) {
		return;
	}
	const bool developer = com_developer.GetBool();
	com_developer.SetBool(false);
	const bool written = WriteConfigFile(CONFIG_FILE, CVAR_ARCHIVE, nullptr, !configWriteFailed);
	com_developer.SetBool(developer);
	if (written) {
		cvarSystem->ClearModifiedFlags(CVAR_ARCHIVE);
		configWriteFailed = false;
	} else {
		configWriteFailed = true;
	}
}

// [SECTION] Printing

void zxCommonLocal::BeginRedirect(char *buffer, int buffersize, void (*flush)(const char *)) {
	// A buffer needs room for one character besides the terminator.
	if (!buffer || buffersize < 2 || !flush) {
		return;
	}
	zxPrintLock lock;
	rd_buffer = buffer;
	rd_buffersize = buffersize;
	rd_flush = flush;
	*rd_buffer = '\0';
}

void zxCommonLocal::EndRedirect() {
	zxPrintLock lock;
	if (rd_flush && rd_buffer && rd_buffer[0]) {
		inRedirectFlush = true;
		rd_flush(rd_buffer);
		inRedirectFlush = false;
	}
	rd_buffer = nullptr;
	rd_buffersize = 0;
	rd_flush = nullptr;
}

void zxCommonLocal::SetRefreshOnPrint(bool set) {
	com_refreshOnPrint = set;
}

void zxCommonLocal::APrintf(const char *fmt, ...) {
}

void zxCommonLocal::Printf(const char *fmt, ...) {
	va_list argptr;
	va_start(argptr, fmt);
	VPrintf(fmt, argptr);
	va_end(argptr);
}

void zxCommonLocal::VPrintf(const char *fmt, va_list args) {
	if (!cvarSystem->IsInitialized()) {
		return;
	}
	{
		zxPrintLock lock;
		char msg[MAX_PRINT_MSG_SIZE];
		int timeLength = 0;
		const int stamps = com_timestampPrints.GetInteger();
		if (stamps) {
			unsigned int t = Sys_Milliseconds();
			if (stamps == 1) {
				t /= 1000;
			}
			zxStr::snPrintf(msg, sizeof(msg), "[%i]", static_cast<int>(t));
			timeLength = static_cast<int>(strlen(msg));
		}
		if (zxStr::vsnPrintf(msg + timeLength, MAX_PRINT_MSG_SIZE - 1 - timeLength, fmt, args) < 0) {
			msg[sizeof(msg) - 2] = '\n';
			msg[sizeof(msg) - 1] = '\0';
			Sys_Printf("zxCommon::VPrintf: truncated to %zd characters\n", static_cast<ssize_t>(strlen(msg) - 1));
		}

		if (rd_buffer && !inRedirectFlush) {
			char *const buffer = rd_buffer;
			const size_t size = static_cast<size_t>(rd_buffersize);
			auto flush = [&]() {
				inRedirectFlush = true;
				rd_flush(buffer);
				inRedirectFlush = false;
				buffer[0] = '\0';
				// The flush function may have ended the redirect.
				return rd_buffer == buffer;
			};
			const char *text = msg;
			size_t len = strlen(text);
			if (len + strlen(buffer) >= size && !flush()) {
				return;
			}
			// A text larger than the whole buffer goes out in buffer-sized pieces.
			while (len >= size) {
				memcpy(buffer, text, size - 1);
				buffer[size - 1] = '\0';
				text += size - 1;
				len -= size - 1;
				if (!flush()) {
					return;
				}
			}
			memcpy(buffer + strlen(buffer), text, len + 1);
			return;
		}

		if (console) {
			console->Print(msg);
		}
		zxStr::RemoveColors(msg);
		if (com_enableDebuggerServer.GetBool() && (com_editors & EDITOR_DEBUGGER) && scriptDebugger != nullptr) {
			scriptDebugger->ServerPrint(msg);
		} else {
			Sys_Printf("%s", msg);
		}
	}
	// Outside the lock: a redraw must not hold up the other threads' prints.
	if (com_errorEntered != ERP_FATAL) {
		if (com_refreshOnPrint && session) {
			session->UpdateScreen(true);
		}
		if (session) {
			session->PacifierUpdate();
		}
	}
}

void zxCommonLocal::DPrintf(const char *fmt, ...) {
	if (!cvarSystem->IsInitialized() || !com_developer.GetBool()) {
		return;
	}
	char msg[MAX_PRINT_MSG_SIZE];
	va_list argptr;
	va_start(argptr, fmt);
	zxStr::vsnPrintf(msg, sizeof(msg), fmt, argptr);
	va_end(argptr);
	msg[sizeof(msg) - 1] = '\0';
	// Developer text never forces a redraw.
	const bool refresh = com_refreshOnPrint;
	com_refreshOnPrint = false;
	Printf("^8%s", msg);
	com_refreshOnPrint = refresh;
}

void zxCommonLocal::VerbosePrintf(const char *fmt, ...) {
	if (mapCompiler == nullptr || !mapCompiler->Verbose()) {
		return;
	}
	va_list argptr;
	va_start(argptr, fmt);
	VPrintf(fmt, argptr);
	va_end(argptr);
}

// [SECTION] Warnings

void zxCommonLocal::WarningText(const char *text) {
	Printf("^3WARNING: ^1%s\n", text);
	zxPrintLock lock;
	if (warningList.Num() >= MAX_WARNING_LIST) {
		return;
	}
	for (int i = 0; i < warningList.Num(); i++) {
		if (warningList[i].Cmp(text) == 0) {
			return;
		}
	}
	warningList.Append(zxStr(text));
}

void zxCommonLocal::Warning(const char *fmt, ...) {
	char msg[MAX_PRINT_MSG_SIZE];
	va_list argptr;
	va_start(argptr, fmt);
	zxStr::vsnPrintf(msg, sizeof(msg), fmt, argptr);
	va_end(argptr);
	msg[sizeof(msg) - 1] = '\0';
	WarningText(msg);
}

void zxCommonLocal::VerboseWarning(const char *fmt, ...) {
	if (mapCompiler == nullptr || !mapCompiler->Verbose()) {
		return;
	}
	char msg[MAX_PRINT_MSG_SIZE];
	va_list argptr;
	va_start(argptr, fmt);
	zxStr::vsnPrintf(msg, sizeof(msg), fmt, argptr);
	va_end(argptr);
	msg[sizeof(msg) - 1] = '\0';
	WarningText(msg);
}

void zxCommonLocal::DWarning(const char *fmt, ...) {
	if (!com_developer.GetBool()) {
		return;
	}
	char msg[MAX_PRINT_MSG_SIZE];
	va_list argptr;
	va_start(argptr, fmt);
	zxStr::vsnPrintf(msg, sizeof(msg), fmt, argptr);
	va_end(argptr);
	msg[sizeof(msg) - 1] = '\0';
	Printf("^3WARNING: ^8%s\n", msg);
}

void zxCommonLocal::ClearWarnings(const char *reason) {
	zxPrintLock lock;
	warningCaption = reason ? reason : "";
	warningList.Clear();
}

static const char *WarningCountLine(int count, zxStr &line) {
	if (count >= zxCommonLocal::MAX_WARNING_LIST) {
		line = va("----- more than %d warnings -----\n", zxCommonLocal::MAX_WARNING_LIST);
	} else if (count > 1) {
		line = va("----- %d warnings -----\n", count);
	} else {
		line = va("----- %d warning -----\n", count);
	}
	return line.c_str();
}

void zxCommonLocal::PrintWarnings() {
	zxPrintLock lock;
	if (!warningList.Num()) {
		return;
	}
	warningList.Sort();
	Printf("----- Warnings -----\n");
	Printf("during %s...\n", warningCaption.c_str());
	for (int i = 0; i < warningList.Num(); i++) {
		Printf("^3WARNING: ^1%s\n", warningList[i].c_str());
	}
	zxStr line;
	Printf("%s", WarningCountLine(warningList.Num(), line));
}

void zxCommonLocal::DumpWarnings() {
	zxPrintLock lock;
	if (!warningList.Num() || !zxLib::fileSystem) {
		return;
	}
	zxFile *f = zxLib::fileSystem->OpenFileWrite("warnings.txt", "fs_savepath");
	if (!f) {
		return;
	}
	f->Printf("----- Warnings -----\n\n");
	f->Printf("during %s...\n", warningCaption.c_str());
	warningList.Sort();
	for (int i = 0; i < warningList.Num(); i++) {
		warningList[i].RemoveColors();
		f->Printf("WARNING: %s\n", warningList[i].c_str());
	}
	zxStr line;
	f->Printf("%s", WarningCountLine(warningList.Num(), line));
	f->Printf("\n\n----- Errors -----\n\n");
	errorList.Sort();
	for (int i = 0; i < errorList.Num(); i++) {
		errorList[i].RemoveColors();
		f->Printf("ERROR: %s", errorList[i].c_str());
	}
	f->ForceFlush();
	zxLib::fileSystem->CloseFile(f);
}

// [SECTION] Errors

void zxCommonLocal::Error(const char *fmt, ...) {
	static int lastErrorTime = 0;
	static int errorCount = 0;

	com_refreshOnPrint = false;

	int code = ERP_DROP;
	if (cvarSystem->GetCVarInteger("fs_copyfiles") != 0 || !renderSystem || !renderSystem->IsOpenGLRunning() ||
		com_errorEntered != ERP_NONE) {
		code = ERP_FATAL;
	}
	if (com_errorEntered == ERP_FATAL) {
		// Raised while the engine goes down: leave at once, and as a failure.
		char nested[MAX_PRINT_MSG_SIZE];
		va_list argptr;
		va_start(argptr, fmt);
		zxStr::vsnPrintf(nested, sizeof(nested), fmt, argptr);
		va_end(argptr);
		nested[sizeof(nested) - 1] = '\0';
		Sys_Error("%s", nested);
	}

	// Five errors in a row, each within 100 ms of the last, and the engine goes down.
	const int now = static_cast<int>(Sys_Milliseconds());
	if (now - lastErrorTime > 99) {
		errorCount = 0;
	} else if (++errorCount >= 4) {
		code = ERP_FATAL;
	}
	lastErrorTime = now;

	com_errorEntered = code;

	{
		zxPrintLock lock;
		va_list argptr;
		va_start(argptr, fmt);
		zxStr::vsnPrintf(errorMessage, sizeof(errorMessage), fmt, argptr);
		va_end(argptr);
		errorMessage[sizeof(errorMessage) - 1] = '\0';
		bool known = false;
		for (int i = 0; i < errorList.Num() && !known; i++) {
			known = errorList[i].Cmp(errorMessage) == 0;
		}
		if (!known) {
			errorList.Append(zxStr(errorMessage));
		}
	}
	Sys_SetClipboardData(errorMessage);

	// The GUI editor and the script debugger keep running whatever fails.
	if (com_editors & (EDITOR_GUI | EDITOR_DEBUGGER)) {
		com_errorEntered = ERP_NONE;
		throw zxException(errorMessage);
	}
	if (session) {
		session->Stop();
	}
	if (com_editors & (EDITOR_GUI | EDITOR_DEBUGGER)) {
		com_errorEntered = ERP_NONE;
		throw zxException(errorMessage);
	}

	if (code == ERP_DROP) {
		Printf("********************\nERROR: %s\n********************\n", errorMessage);
		com_errorEntered = ERP_NONE;
		throw zxException(errorMessage);
	}

	Printf("********************\nERROR: %s\n********************\n", errorMessage);
	if (cvarSystem->GetCVarBool("r_fullscreen")) {
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "vid_restart partial windowed\n");
	}
	com_editorCMDActive = false;
	Shutdown();
	Sys_Error("%s", errorMessage);
}

void zxCommonLocal::FatalError(const char *fmt, ...) {
	va_list argptr;
	if (com_errorEntered != ERP_NONE) {
		// A second failure while going down: show both, and leave as a failure.
		Sys_Printf("FATAL: recursed fatal error:\n%s\n", errorMessage);
		va_start(argptr, fmt);
		zxStr::vsnPrintf(errorMessage, sizeof(errorMessage), fmt, argptr);
		va_end(argptr);
		errorMessage[sizeof(errorMessage) - 1] = '\0';
		Sys_Error("%s", errorMessage);
	}

	com_errorEntered = ERP_FATAL;
	va_start(argptr, fmt);
	zxStr::vsnPrintf(errorMessage, sizeof(errorMessage), fmt, argptr);
	va_end(argptr);
	errorMessage[sizeof(errorMessage) - 1] = '\0';

	if (cvarSystem->GetCVarBool("r_fullscreen")) {
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "vid_restart partial windowed\n");
	}
	Sys_Printf("shutting down: %s\n", errorMessage);
	Shutdown();
	Sys_Error("%s", errorMessage);
}

void Com_Error_f(const zxCmdArgs &args) {
	if (!com_developer.GetBool()) {
		commonLocal.Printf("error may only be used in developer mode\n");
		return;
	}
	if (args.Argc() > 1) {
		commonLocal.FatalError("Testing fatal error");
	}
	commonLocal.Error("Testing drop error");
}

void Com_Crash_f(const zxCmdArgs &args) {
	if (!com_developer.GetBool()) {
		commonLocal.Printf("crash may only be used in developer mode\n");
		return;
	}
	raise(SIGSEGV);
}

// [SECTION] Engine commands

static void Com_Quit_f(const zxCmdArgs &args) {
	commonLocal.Quit();
}

// The name is typed or comes from a server: the file system keeps it inside the config
// folder (it refuses "..", "::" and absolute names).
static void Com_WriteConfig_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		commonLocal.Printf("Usage: writeconfig <filename>\n");
		return;
	}
	zxStr filename = args.Argv(1);
	filename.DefaultFileExtension(".cfg");
	commonLocal.Printf("Writing %s.\n", filename.c_str());
	commonLocal.WriteConfigToFile(filename.c_str());
}

static void Com_ReloadEngine_f(const zxCmdArgs &args) {
	commonLocal.ReloadEngine(zxStr::Icmp(args.Argv(1), "menu") == 0);
}

// Blocks the main thread only: the tic timer runs on, so frames stop while tics go on.
static void Com_Freeze_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		commonLocal.Printf("freeze <seconds>\n");
		return;
	}
	if (!com_developer.GetBool()) {
		commonLocal.Printf("freeze may only be used in developer mode\n");
		return;
	}
	const float seconds = static_cast<float>(atof(args.Argv(1)));
	const int start = eventLoop->Milliseconds();
	while (true) {
		const float elapsed = static_cast<float>(eventLoop->Milliseconds() - start) * 0.001f;
		// Also ends on a NaN argument, which no time exceeds.
		if (!(elapsed <= seconds)) {
			break;
		}
	}
}

static void Com_PrintMemInfo_f(const zxCmdArgs &args) {
	MemInfo_t mi = {};
	mi.filebase = session ? session->GetCurrentMapName() : "";
	if (renderSystem) {
		renderSystem->PrintMemInfo(&mi);
	}
	if (soundSystem) {
		soundSystem->PrintMemInfo(&mi);
	}
	commonLocal.Printf(" Used image memory: %s bytes\n", zxStr::FormatNumber(mi.imageAssetsTotal).c_str());
	mi.assetTotals += mi.imageAssetsTotal;
	commonLocal.Printf(" Used model memory: %s bytes\n", zxStr::FormatNumber(mi.modelAssetsTotal).c_str());
	mi.assetTotals += mi.modelAssetsTotal;
	commonLocal.Printf(" Used sound memory: %s bytes\n", zxStr::FormatNumber(mi.soundAssetsTotal).c_str());
	mi.assetTotals += mi.soundAssetsTotal;
	commonLocal.Printf(" Used asset memory: %s bytes\n", zxStr::FormatNumber(mi.assetTotals).c_str());

	// A read-only base path (an installed game) keeps the printed report only.
	zxFile *f = fileSystem ? fileSystem->OpenFileAppend("maps/printmeminfo.txt", false, "fs_basepath") : nullptr;
	if (!f) {
		return;
	}
	f->Printf("total(%s ) image(%s ) model(%s ) sound(%s ): %s\n", zxStr::FormatNumber(mi.assetTotals).c_str(),
			  zxStr::FormatNumber(mi.imageAssetsTotal).c_str(), zxStr::FormatNumber(mi.modelAssetsTotal).c_str(),
			  zxStr::FormatNumber(mi.soundAssetsTotal).c_str(), mi.filebase.c_str());
	fileSystem->CloseFile(f);
}

// Programs without the renderer have no image manager to build for.
static void Com_StartBuild_f(const zxCmdArgs &args) {
	if (imageBuildList) {
		imageBuildList->StartBuild();
	}
}

static void Com_FinishBuild_f(const zxCmdArgs &args) {
	if (game) {
		game->CacheDictionaryMedia(nullptr);
	}
	if (imageBuildList) {
		imageBuildList->FinishBuild(args.Argc() > 1);
	}
}

#if !defined(NORV_DEDICATED)
// A program built without the map compiler (the framework's own tests) says so.
// The navigation compiler's commands, where the program has the compiler.
static void Com_RunNavigationCommand(const zxCmdArgs &args, void (zxAASCompiler::*handler)(const zxCmdArgs &)) {
	if (aasCompiler == nullptr) {
		common->Printf("%s: this program has no navigation compiler\n", args.Argv(0));
		return;
	}
	(aasCompiler->*handler)(args);
}

static void Com_RunAAS_f(const zxCmdArgs &args) {
	Com_RunNavigationCommand(args, &zxAASCompiler::RunAAS_f);
}

static void Com_RunAASDir_f(const zxCmdArgs &args) {
	Com_RunNavigationCommand(args, &zxAASCompiler::RunAASDir_f);
}

static void Com_RunReach_f(const zxCmdArgs &args) {
	Com_RunNavigationCommand(args, &zxAASCompiler::RunReach_f);
}

static void Com_Dmap_f(const zxCmdArgs &args) {
	if (mapCompiler == nullptr) {
		common->Printf("dmap: this program has no map compiler\n");
		return;
	}
	mapCompiler->Dmap_f(args);
}

static void Com_RoQFileEncode_f(const zxCmdArgs &args) {
	if (roqCompiler == nullptr) {
		common->Printf("roq: this program has no RoQ encoder\n");
		return;
	}
	roqCompiler->RoQFileEncode_f(args);
}

static void Com_MatBuildDir_f(const zxCmdArgs &args) {
	if (matBuilder == nullptr) {
		common->Printf("MatbuildDir: this program has no material builder\n");
		return;
	}
	matBuilder->MatBuildDir_f(args);
}

static void Com_RenderBumpFlat_f(const zxCmdArgs &args) {
	if (flatBumpBaker == nullptr) {
		common->Printf("renderbumpFlat: this program has no bump-map baker\n");
		return;
	}
	flatBumpBaker->RenderBumpFlat_f(args);
}

static void Com_RenderBump_f(const zxCmdArgs &args) {
	if (renderBumpTool == nullptr) {
		common->Printf("renderbump: this program has no bump-map baker\n");
		return;
	}
	renderBumpTool->RenderBump_f(args);
}

static void Com_EditLights_f(const zxCmdArgs &args) {
	Q8::ImGuiHooks::ShowInfoOverlay("Shoot a light to open it in the Light Editor");
	cvarSystem->SetCVarInteger("g_editEntityMode", 1);
}

static void Com_EditSounds_f(const zxCmdArgs &args) {
	if (editorTools) {
		editorTools->SoundEditorInit(nullptr);
	}
	cvarSystem->SetCVarInteger("g_editEntityMode", 2);
}

static void Com_EditAFs_f(const zxCmdArgs &args) {
	if (editorTools) {
		editorTools->AfEditorInit();
	}
	cvarSystem->SetCVarInteger("g_editEntityMode", 3);
}

static void Com_EditDecls_f(const zxCmdArgs &args) {
	if (editorTools) {
		editorTools->DeclBrowserInit(nullptr);
	}
}

static void Com_EditParticles_f(const zxCmdArgs &args) {
	if (editorTools) {
		editorTools->ParticleEditorInit(nullptr);
	}
}

static void Com_EditScripts_f(const zxCmdArgs &args) {
	if (editorTools) {
		editorTools->ScriptEditorInit(nullptr);
	}
}

static void Com_MaterialEditor_f(const zxCmdArgs &args) {
	// The editor previews materials, and their sounds would play on.
	if (soundSystem) {
		soundSystem->SetMute(true);
	}
	if (editorTools) {
		editorTools->MaterialEditorInit();
	}
}
#endif

#if defined(NORV_DEDICATED)
static void Com_Help_f(const zxCmdArgs &args) {
	static const char *const lines[] = {
		"\nCommonly used commands:\n",
		"  spawnServer      - start the server.\n",
		"  disconnect       - shut down the server.\n",
		"  listCmds         - list all console commands.\n",
		"  listCVars        - list all console variables.\n",
		"  kick             - kick a client by number.\n",
		"  gameKick         - kick a client by name.\n",
		"  serverNextMap    - immediately load next map.\n",
		"  serverMapRestart - restart the current map.\n",
		"  serverForceReady - force all players to ready status.\n",
		"\nCommonly used variables:\n",
		"  si_name          - server name (change requires a restart to see)\n",
		"  si_gametype      - type of game.\n",
		"  si_fragLimit     - max kills to win (or lives in Last Man Standing).\n",
		"  si_timeLimit     - maximum time a game will last.\n",
		"  si_warmup        - do pre-game warmup.\n",
		"  si_pure          - pure server.\n",
		"  g_mapCycle       - name of .scriptcfg file for cycling maps.\n",
		"See mapcycle.scriptcfg for an example of a mapcyle script.\n\n",
	};
	for (const char *line : lines) {
		commonLocal.Printf("%s", line);
	}
}
#endif

void zxCommonLocal::ReloadEngine(bool menu) {
	if (!com_fullyInitialized) {
		return;
	}
	Printf("============= ReloadEngine start =============\n");
	if (!menu) {
		Sys_ShowConsole(1, false);
	}
	// The commands buffered after this one would run inside the start-up's execution of
	// the configuration files, against a half-started engine ("quit" before the game module
	// is back): a wait stops that execution before them, and they run once the reload is
	// done. The wait is spent then, or cleared when nothing followed.
	cmdSystem->BufferCommandText(CMD_EXEC_INSERT, "wait\n");
	ShutdownGame(true);
	InitGame();
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "wait 0\n");
	if (!menu && !net_serverDedicated.GetBool()) {
		Sys_ShowConsole(0, false);
	}
	Printf("============= ReloadEngine end ===============\n");
	if (!cmdSystem->PostReloadEngine() && menu && session) {
		session->StartMenu(false);
	}
}

void zxCommonLocal::InitCommands() {
	const int S = CMD_FL_SYSTEM;
	const int C = CMD_FL_CHEAT;
	cmdSystem->AddCommand("error", Com_Error_f, S | C, "causes an error");
	cmdSystem->AddCommand("crash", Com_Crash_f, S | C, "causes a crash");
	cmdSystem->AddCommand("freeze", Com_Freeze_f, S | C, "freezes the game for a number of seconds");
	cmdSystem->AddCommand("quit", Com_Quit_f, S, "quits the game");
	cmdSystem->AddCommand("exit", Com_Quit_f, S, "exits the game");
	cmdSystem->AddCommand("writeConfig", Com_WriteConfig_f, S, "writes a config file");
	cmdSystem->AddCommand("reloadEngine", Com_ReloadEngine_f, S, "reloads the engine down to including the file system");
	cmdSystem->AddCommand("setMachineSpec", Com_SetMachineSpec_f, S,
						  "detects system capabilities and sets com_machineSpec to appropriate value");
	cmdSystem->AddCommand("execMachineSpec", Com_ExecMachineSpec_f, S,
						  "execs the appropriate config files and sets cvars based on com_machineSpec");
	cmdSystem->AddCommand("telvo3Settings", Com_Telvo3Settings_f, S,
						  "Toggles (opens/closes) the (advanced) settings menu");
	cmdSystem->AddCommand("serverbrowser", Com_Telvo3ServerBrowser_f, S,
						  "Toggles (opens/closes) the server browser menu");
#if !defined(NORV_DEDICATED)
	// The tools: only the client program has them.
	const int T = CMD_FL_TOOL;
	cmdSystem->AddCommand("dmap", Com_Dmap_f, T, "compiles a map", zxCmdSystem::ArgCompletion_MapName);
	cmdSystem->AddCommand("renderbump", Com_RenderBump_f, T, "renders a bump map", zxCmdSystem::ArgCompletion_ModelName);
	cmdSystem->AddCommand("renderbumpFlat", Com_RenderBumpFlat_f, T, "renders a flat bump map",
						  zxCmdSystem::ArgCompletion_ModelName);
	cmdSystem->AddCommand("runAAS", Com_RunAAS_f, T, "compiles an AAS file for a map", zxCmdSystem::ArgCompletion_MapName);
	cmdSystem->AddCommand("runAASDir", Com_RunAASDir_f, T, "compiles AAS files for all maps in a folder",
						  zxCmdSystem::ArgCompletion_MapName);
	cmdSystem->AddCommand("runReach", Com_RunReach_f, T, "calculates reachability for an AAS file",
						  zxCmdSystem::ArgCompletion_MapName);
	cmdSystem->AddCommand("roq", Com_RoQFileEncode_f, T, "encodes a roq file");
	cmdSystem->AddCommand("MatbuildDir", Com_MatBuildDir_f, T, "builds interaction materials for a given directory.",
						  zxCmdSystem::ArgCompletion_MapName);
	cmdSystem->AddCommand("editLights", Com_EditLights_f, T, "launches the in-game Light Editor");
	cmdSystem->AddCommand("editSounds", Com_EditSounds_f, T, "launches the in-game Sound Editor");
	cmdSystem->AddCommand("editAFs", Com_EditAFs_f, T, "launches the in-game Articulated Figure Editor");
	cmdSystem->AddCommand("editDecls", Com_EditDecls_f, T, "launches the in-game Declaration Editor");
	cmdSystem->AddCommand("editParticles", Com_EditParticles_f, T, "launches the in-game Particle Editor");
	cmdSystem->AddCommand("editScripts", Com_EditScripts_f, T, "launches the in-game Script Editor");
	cmdSystem->AddCommand("materialEditor", Com_MaterialEditor_f, T, "launches the Material Editor");
#endif
	cmdSystem->AddCommand("printMemInfo", Com_PrintMemInfo_f, S, "prints memory debugging data");
	cmdSystem->AddCommand("memoryDump", Mem_Dump_f, S | C, "creates a memory dump");
	cmdSystem->AddCommand("memoryDumpCompressed", Mem_DumpCompressed_f, S | C, "creates a compressed memory dump");
	cmdSystem->AddCommand("showStringMemory", zxStr::ShowMemoryUsage_f, S, "shows memory used by strings");
	cmdSystem->AddCommand("showDictMemory", zxDict::ShowMemoryUsage_f, S, "shows memory used by dictionaries");
	cmdSystem->AddCommand("listDictKeys", zxDict::ListKeys_f, S | C, "lists all keys used by dictionaries");
	cmdSystem->AddCommand("listDictValues", zxDict::ListValues_f, S | C, "lists all values used by dictionaries");
	cmdSystem->AddCommand("testSIMD", zxSIMD::Test_f, S | C, "test SIMD code");
	cmdSystem->AddCommand("localizeGuis", Com_LocalizeGuis_f, S | C, "localize guis");
	cmdSystem->AddCommand("localizeMaps", Com_LocalizeMaps_f, S | C, "localize maps");
	cmdSystem->AddCommand("reloadLanguage", Com_ReloadLanguage_f, S, "reload language dict");
	cmdSystem->AddCommand("localizeGuiParmsTest", Com_LocalizeGuiParmsTest_f, S,
						  "Create test files that show gui parms localized and ignored.");
	cmdSystem->AddCommand("localizeMapsTest", Com_LocalizeMapsTest_f, S,
						  "Create test files that shows which strings will be localized.");
	cmdSystem->AddCommand("startBuild", Com_StartBuild_f, S | C, "prepares to make a build");
	cmdSystem->AddCommand("finishBuild", Com_FinishBuild_f, S | C, "finishes the build process");
#if defined(NORV_DEDICATED)
	cmdSystem->AddCommand("help", Com_Help_f, S, "shows help");
#endif
}

// [SECTION] Small services

double zxCommonLocal::GetAsyncTime() {
	return 0.0;
}

void zxCommonLocal::FixupKeyTranslations(const char *src, char *dst, int lengthAllowed) {
}

// keyMaterial keeps a picture the caller chose, except for the mouse pictures.
void zxCommonLocal::MaterialKeyForBinding(const char *binding, char *keyMaterial, char *key, bool &isBound) {
	const int BUFFER = 256;
	int keyNum = -1;
	const char *keyName = IN_FirstKeyFromBinding(binding, &keyNum);
	isBound = false;
	if (!keyName || !keyName[0]) {
		if (!keyMaterial[0]) {
			zxStr::Copynz(keyMaterial, "textures/interface/tips/key", BUFFER);
		}
		return;
	}
	static const struct {
		int key;
		const char *material;
	} mousePictures[] = {
		{ K_MOUSE1, "textures/interface/tips/mouse1" },	  { K_MOUSE2, "textures/interface/tips/mouse2" },
		{ K_MOUSE3, "textures/interface/tips/mouse3" },	  { K_MWHEELDOWN, "textures/interface/tips/mousedn" },
		{ K_MWHEELUP, "textures/interface/tips/mouseup" },
	};
	for (const auto &mouse : mousePictures) {
		if (keyNum == mouse.key) {
			zxStr::Copynz(keyMaterial, mouse.material, BUFFER);
			return;
		}
	}
	const bool wide = strlen(keyName) > 1;
	isBound = wide;
	int i = 0;
	for (; keyName[i] && i < BUFFER - 1; i++) {
		const unsigned char c = static_cast<unsigned char>(keyName[i]);
		const bool upper = (c >= 'A' && c <= 'Z') || (c >= 192 && c <= 223);
		key[i] = static_cast<char>(upper ? c + 32 : c);
	}
	key[i] = '\0';
	if (!keyMaterial[0]) {
		zxStr::Copynz(keyMaterial, wide ? "textures/interface/tips/keywide" : "textures/interface/tips/key", BUFFER);
	}
}

void zxCommonLocal::SetGameSensitivityFactor(float factor) {
}

bool zxCommonLocal::CanUseOpenAL() {
	return true;
}

const zxLangDict *zxCommonLocal::GetLanguageDict() {
	return &languageDict;
}

const char *zxCommonLocal::KeysFromBinding(const char *bind) {
	return zxKeyInput::KeysFromBinding(bind);
}

const char *zxCommonLocal::BindingFromKey(const char *key) {
	return zxKeyInput::BindingFromKey(key);
}

int zxCommonLocal::ButtonState(int key) {
	return usercmdGen ? usercmdGen->ButtonState(key) : 0;
}

int zxCommonLocal::KeyState(int key) {
	return usercmdGen ? usercmdGen->KeyState(key) : 0;
}
