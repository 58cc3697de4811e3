#ifndef NORV_SYS_POSIX_POSIX_H
#define NORV_SYS_POSIX_POSIX_H

// The POSIX half of the platform layer: program paths, leaving the process, the console
// log and the terminal, and what those units share with each other.

#include "sys/Sys.h"

// [SECTION] Paths (fixed by main before the engine starts)

// Puts /dev/null on each of standard input, output and error that is closed, so that no
// file opened later takes one of their numbers. Called before anything opens a file.
void Posix_OpenStandardDescriptors();

// Records the executable's path and sets the save path from the environment.
void Posix_InitPaths(int argc, char **argv);
// What a program does before the engine starts: the heap's large-block setting, the
// standard descriptors, the paths, the C locale and the signal handlers, in that order.
void Posix_StartProgram(int argc, char **argv);
// Never null; empty when unknown.
const char *Posix_GetSavePath();
const char *Posix_GetExePath();
const char *Posix_Cwd();
// Creates every missing folder of a writable path; false when any cannot be made.
bool Posix_CreatePathRecursive(char *path);

// [SECTION] Processes and leaving the process

void Sys_DoStartProcess(const char *exeName, bool dofork);
void Posix_Exit(int ret) ZX_SYS_NORETURN;
void Posix_SetExit(int ret);
void Posix_SetExitSpawn(const char *exeName);

// [SECTION] Console log, terminal and signals

// Standard output line-buffered, libbacktrace state, crash and terminal signal handlers,
// then the console log. Before anything is printed.
void Posix_InitSignalHandlers();
// An alternate signal stack for the calling thread, for its crash reports.
void Posix_InitThreadCrashStack();
void Posix_ShutdownThreadCrashStack();
void Posix_InitConsoleInput();
// Restores the terminal found at start-up when terminal support is on.
void Posix_ShutdownConsoleInput();
bool Posix_ConsoleLogIsOpen();
void Posix_CloseConsoleLog();
// Flushes standard output and the console log.
void Posix_FlushConsoleOutput();
// Empties the terminal line history.
void Posix_ClearConsoleHistory();

#endif
