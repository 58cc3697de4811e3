/*
 * Forwards static calls to the private members of commonLocal, the one live common object.
 * Functions that return a plain reference let the caller write as well as read, and such a change
 * outlasts the test unless it is put back. The others return values or const references, or run a
 * private method.
 */
#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_COMMONACCESS_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_COMMONACCESS_H

// The tests' and fuzz targets' one way to the common object's private state.

#include "framework/CommonLocal.h"

struct zxCommonLocalTestAccess {
	static bool &FullyInitialized() { return commonLocal.com_fullyInitialized; }
	static int &ErrorEntered() { return commonLocal.com_errorEntered; }
	static zxStrList &WarningList() { return commonLocal.warningList; }
	static zxStrList &ErrorList() { return commonLocal.errorList; }
	static zxLangDict &LanguageDict() { return commonLocal.languageDict; }
	static void LoadGameModule(const char *path) { commonLocal.LoadGameModule(path); }
	static uintptr_t GameDLL() { return commonLocal.gameDLL; }
	// Returns a reference to the function pointer itself, so a caller can assign its own clock;
	// SystemRam works the same way.
	static unsigned int (*&AsyncClock())() { return zxCommonLocal::asyncClock; }
	static int (*&SystemRam())() { return zxCommonLocal::systemRam; }
	static int &LastTicMsec() { return commonLocal.lastTicMsec; }
	static bool StartTicTimer() { return commonLocal.StartTicTimer(); }
	static void StopTicTimer() { commonLocal.StopTicTimer(); }

	// The command-line lines.
	static void ParseCommandLine(int argc, char **argv) { commonLocal.ParseCommandLine(argc, argv); }
	static int NumConsoleLines() { return commonLocal.com_numConsoleLines; }
	// The index is not checked here; keep it from 0 to NumConsoleLines() - 1.
	static const zxCmdArgs &ConsoleLine(int i) { return commonLocal.com_consoleLines[i]; }
	static int MaxConsoleLines() { return zxCommonLocal::MAX_CONSOLE_LINES; }
	static const zxStr &DroppedConsoleLine() { return commonLocal.droppedConsoleLine; }
	static bool ConsoleLinesDropped() { return commonLocal.consoleLinesDropped; }
	static bool SafeMode() { return commonLocal.SafeMode(); }
	static void CheckToolMode() { commonLocal.CheckToolMode(); }
	static bool AddStartupCommands() { return commonLocal.AddStartupCommands(); }
	static void ClearCommandLine() { commonLocal.ClearCommandLine(); }
	static void InitCommands() { commonLocal.InitCommands(); }
};

#endif
