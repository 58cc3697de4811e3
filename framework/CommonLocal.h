#ifndef NORV_FRAMEWORK_COMMONLOCAL_H
#define NORV_FRAMEWORK_COMMONLOCAL_H

// The engine's one implementation of zxCommon: start-up and shutdown, the frame loop and
// the tic, printing, warnings and errors, the game module, the engine commands and the
// configuration write.

#include <SDL.h>

#include <cstdint>

#include "framework/Common.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/LangDict.h"
#include "zxlib/Str.h"
#include "zxlib/containers/StrList.h"

class zxCVar;
class zxCmdArgs;

class zxCommonLocal : public zxCommon {
public:
	static const int MAX_PRINT_MSG_SIZE = 4096;
	static const int MAX_WARNING_LIST = 256;

	zxCommonLocal();
	~zxCommonLocal() override;

	void Init(int argc, char **argv) override;
	void Shutdown() override;
	void Quit() override;
	bool IsInitialized() const override { return com_fullyInitialized; }
	void Frame() override;
	void GUIFrame(bool execCmd, bool network) override;
	void Async() override;
	void StartupVariable(const char *match, bool once) override;
	void InitTool(const toolFlag_t tool, const zxDict *dict) override;
	void ActivateTool(bool active) override;
	void WriteConfigToFile(const char *filename) override;
	void WriteFlaggedCVarsToFile(const char *filename, int flags, const char *setCmd) override;
	void DebuggerCheckBreakpoint(zxInterpreter *interpreter, zxProgram *program, int instructionPointer) override;
	void BeginRedirect(char *buffer, int buffersize, void (*flush)(const char *)) override;
	void EndRedirect() override;
	void SetRefreshOnPrint(bool set) override;
	void APrintf(const char *fmt, ...) override ZX_PRINTF_ATTR(2, 3);
	double GetAsyncTime() override;
	void FixupKeyTranslations(const char *src, char *dst, int lengthAllowed) override;
	void MaterialKeyForBinding(const char *binding, char *keyMaterial, char *key, bool &isBound) override;
	void SetGameSensitivityFactor(float factor) override;
	bool CanUseOpenAL() override;
	void Printf(const char *fmt, ...) override ZX_PRINTF_ATTR(2, 3);
	void VPrintf(const char *fmt, va_list arg) override;
	void DPrintf(const char *fmt, ...) override ZX_PRINTF_ATTR(2, 3);
	void VerbosePrintf(const char *fmt, ...) override ZX_PRINTF_ATTR(2, 3);
	void VerboseWarning(const char *fmt, ...) override ZX_PRINTF_ATTR(2, 3);
	void Warning(const char *fmt, ...) override ZX_PRINTF_ATTR(2, 3);
	void DWarning(const char *fmt, ...) override ZX_PRINTF_ATTR(2, 3);
	void PrintWarnings() override;
	void ClearWarnings(const char *reason) override;
	[[noreturn]] void Error(const char *fmt, ...) override ZX_PRINTF_ATTR(2, 3);
	[[noreturn]] void FatalError(const char *fmt, ...) override ZX_PRINTF_ATTR(2, 3);
	const zxLangDict *GetLanguageDict() override;
	const char *KeysFromBinding(const char *bind) override;
	const char *BindingFromKey(const char *key) override;
	int ButtonState(int key) override;
	int KeyState(int key) override;

	// Writes "warnings.txt" with the collected warnings and errors.
	void DumpWarnings();
	// Writes "norv06.cfg" when an archived variable or a binding changed since the last
	// successful write.
	void WriteConfiguration();

	// Runs exactly one tic under critical section 0.
	void SingleAsyncTic();
	// Milliseconds until the next tic is due, at least 1; the tic timer re-arms with it.
	unsigned int NextTicDelay();

	// Finds, loads and starts the game module; every failure is fatal.
	void LoadGameDLL();
	// Shuts the game module down and unloads it.
	void UnloadGameDLL();

	// Sets com_imageQuality from the system memory.
	void SetMachineSpec();
	// Fills the language dictionary from the "strings" files of sys_lang.
	void InitLanguageDict();
	// Keeps the "strings/" entries whose name starts with lang, ignoring case.
	void FilterLangList(zxStrList *list, zxStr lang);
	// One frame of the splash picture.
	void DrawSplashScreen();

	// The game-level start-up that an engine reload repeats, and its shutdown.
	void InitGame();
	void ShutdownGame(bool reloading);
	// "reloadEngine": the game level down to the file system, shut down and started anew;
	// menu mode leaves the platform console alone and opens the main menu.
	void ReloadEngine(bool menu);

private:
	// The tests' one way to the state below; defined in their support, nowhere else.
	friend struct zxCommonLocalTestAccess;

	// Splits the arguments into the "+" lines; past the table's end they are dropped.
	void ParseCommandLine(int argc, char **argv);
	void ClearCommandLine();
	// Finds and empties a "safe" or "cvar_restart" line.
	bool SafeMode();
	// Tool bits from the lines; a tool line switches the full screen off.
	void CheckToolMode();
	// Every non-empty line into the command buffer; true when one is not a "set".
	bool AddStartupCommands();
	// The window, unless com_skipRenderer.
	void InitRenderSystem();
	void InitCommands();
	// The SDL timer that runs the tics; false when SDL refused it.
	bool StartTicTimer();
	void StopTicTimer();
	// Chooses the SIMD code from com_forceGenericSIMD and clears its modified flag.
	void InitSIMD();
	// The tic length in milliseconds at the current time scale.
	int TicLength() const;
	// LoadGameDLL for the library at path, empty when none was found.
	void LoadGameModule(const char *path);
	// The bindings and the archived variables when setCmd is null, else the flagged ones
	// with setCmd; true once the file stands whole.
	bool WriteConfigFile(const char *filename, int flags, const char *setCmd, bool reportFailure);
	void WarningText(const char *text);

	// Fields in the order of the engine's common object.
	bool com_fullyInitialized;
	bool com_refreshOnPrint;
	int com_errorEntered;
	char errorMessage[MAX_PRINT_MSG_SIZE];
	char *rd_buffer;
	int rd_buffersize;
	void (*rd_flush)(const char *buffer);
	zxStr warningCaption;
	zxStrList warningList;
	zxStrList errorList;
	uintptr_t gameDLL;
	zxLangDict languageDict;
	SDL_TimerID async_timer;

	static const int MAX_CONSOLE_LINES = 32;
	// The command line's lines: each "+" argument starts one.
	zxCmdArgs com_consoleLines[MAX_CONSOLE_LINES];
	int com_numConsoleLines;
	// The first line that did not fit, for the warning once prints work; empty when none.
	zxStr droppedConsoleLine;
	bool consoleLinesDropped;

	bool configWriteFailed;

	// Clock value up to which tics have run; 0 before the first tic callback.
	int lastTicMsec;
	// The tics' clock: the platform's, or a test's.
	static unsigned int (*asyncClock)();
	// The system memory in megabytes that SetMachineSpec judges: the platform's, or a test's.
	static int (*systemRam)();
};

extern zxCommonLocal commonLocal;

// The framework's prints take the platform's print lock (zxPrintLock, sys/Sys.h): it is the
// terminal line's lock too, and a second lock could deadlock against a thread that holds that
// one and prints (completion on the terminal line).

// "error": a drop error, or with any argument a fatal one; developer mode only.
void Com_Error_f(const zxCmdArgs &args);
// "crash": a fatal signal, for the crash report; developer mode only.
void Com_Crash_f(const zxCmdArgs &args);
// "execMachineSpec": the settings of com_imageQuality's level; "nores" keeps the display mode.
void Com_ExecMachineSpec_f(const zxCmdArgs &args);
// "setMachineSpec".
void Com_SetMachineSpec_f(const zxCmdArgs &args);
// "reloadLanguage".
void Com_ReloadLanguage_f(const zxCmdArgs &args);

// Frames completed without an error; zxLib::frameNumber mirrors it.
extern int com_frameNumber;
// com_ticNumber times the tic length, taken once a frame after the events.
extern int com_frameTime;

// One tic's record in the statistics ring.
struct asyncStats_t {
	int milliseconds; // clock at the start of the tic
	int deltaMsec;    // since the start of the previous tic
	int timeConsumed; // what the tic took
	int clientPacketsReceived;
	int serverPacketsReceived;
	int mostRecentServerPacketSequence;
};

const int MAX_ASYNC_STATS = 1024;
// Indexed by tic number modulo MAX_ASYNC_STATS; written by the tic thread.
extern asyncStats_t com_asyncStats[MAX_ASYNC_STATS];

// Frame timings the session and the renderer fill; com_speeds prints them.
extern int time_gameFrame;
extern int time_gameDraw;
extern int time_frontend;
extern int time_backend;

// The variables of the common object that the rest of the engine reads.
extern zxCVar com_version;
extern zxCVar com_skipRenderer;
extern zxCVar com_imageQuality;
extern zxCVar com_allowConsole;
extern zxCVar com_developer;
extern zxCVar com_timestampPrints;
extern zxCVar com_enableDebuggerServer;
extern zxCVar com_forceGenericSIMD;
// The console's on-screen displays.
extern zxCVar com_showFPS;
extern zxCVar com_showMemoryUsage;
extern zxCVar com_showAsyncStats;
extern zxCVar com_showSoundDecoders;
// Read by the session's frame and map start.
extern zxCVar com_asyncInput;
extern zxCVar com_asyncSound;
extern zxCVar com_speeds;
extern zxCVar com_updateLoadSize;

#endif
