// A program for the tests that drive the platform layer from outside: it starts the way
// the engine's programs do, then does one thing chosen by its first argument.
//   console   reads lines from standard input and prints each as "line: [...]" until
//             the line "quit"; prints "pong" after each SIGUSR1, to show that its frames
//             still run
//   start     prints "in_tty: " and the variable's value once started, and quits
//   segv      raises SIGSEGV
//   bus       reads a mapped page past the end of its file (a bus error)
//   assert    fails a check
//   sys       raises SIGSYS, as a refused system call would
//   overflow  overflows its stack
//   thread-overflow  overflows the stack of a thread it starts
// Kept out of the per-folder test programs by its file extension.

#include <sys/mman.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "cm/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Services.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"
#include "sys/posix/Posix.h"
#include "zxlib/Lib.h"

static volatile int recursionGuard = 1;
static volatile sig_atomic_t pinged;

static void Ping(int) {
	pinged = 1;
}

static int __attribute__((noinline)) OverflowStack(int depth) {
	volatile char frame[16384];
	frame[0] = (char)depth;
	frame[sizeof(frame) - 1] = (char)depth;
	if (recursionGuard) {
		return OverflowStack(depth + 1) + frame[0] + frame[sizeof(frame) - 1];
	}
	return frame[0];
}

static int OverflowThread(void *) {
	return OverflowStack(0);
}

static int __attribute__((noinline)) RaiseSegmentationFault() {
	// Something after the call, so that its frame is not replaced by raise's.
	return raise(SIGSEGV) + recursionGuard;
}

static int __attribute__((noinline)) ReadPastTheEndOfAFile() {
	FILE *empty = tmpfile();
	if (!empty) {
		return 1;
	}
	const volatile char *page =
		static_cast<const volatile char *>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(empty), 0));
	return page != MAP_FAILED ? page[0] + recursionGuard : 1;
}

static int __attribute__((noinline)) FailACheck() {
	AssertFailed(__FILE__, __LINE__, "recursionGuard == 0");
	return recursionGuard;
}

static int __attribute__((noinline)) RaiseBadSystemCall() {
	return raise(SIGSYS) + recursionGuard;
}

static void ReadConsole() {
	for (;;) {
		if (pinged) {
			pinged = 0;
			Sys_Printf("pong\n");
		}
		if (char *line = Sys_ConsoleInput()) {
			Sys_Printf("line: [%s]\n", line);
			if (strcmp(line, "quit") == 0) {
				common->Quit();
			}
		}
		Sys_Sleep(5);
	}
}

int main(int argc, char **argv) {
	// The composition root of the programs, whose libraries it links.
	Sys_InstallServices();
	Framework_InstallServices();
	R_InstallServices();
	CM_InstallServices();

	// The crash tests end in the default action of the signal: no core files from them.
	struct rlimit noCore = { 0, 0 };
	setrlimit(RLIMIT_CORE, &noCore);

	// Before start-up, so that a test may ping as soon as it has seen the process id.
	signal(SIGUSR1, Ping);

	Posix_OpenStandardDescriptors();
	Posix_InitPaths(argc, argv);
	Posix_InitSignalHandlers();
	// No window for these tests: SDL's video without a display, and no renderer.
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	char set[] = "+set", skip[] = "com_skipRenderer", one[] = "1";
	char *startArgs[] = { set, skip, one };
	common->Init(3, startArgs);

	const char *mode = argc > 1 ? argv[1] : "";
	if (strcmp(mode, "console") == 0) {
		ReadConsole();
	} else if (strcmp(mode, "start") == 0) {
		Sys_Printf("in_tty: %s\n", cvarSystem->GetCVarString("in_tty"));
		common->Quit();
	} else if (strcmp(mode, "segv") == 0) {
		RaiseSegmentationFault();
	} else if (strcmp(mode, "bus") == 0) {
		return ReadPastTheEndOfAFile();
	} else if (strcmp(mode, "assert") == 0) {
		return FailACheck();
	} else if (strcmp(mode, "sys") == 0) {
		return RaiseBadSystemCall();
	} else if (strcmp(mode, "overflow") == 0) {
		return OverflowStack(0);
	} else if (strcmp(mode, "thread-overflow") == 0) {
		xthreadInfo info;
		Sys_CreateThread(OverflowThread, nullptr, info, "overflow");
		Sys_DestroyThread(info);
		return 0;
	}
	printf("usage: %s console|start|segv|bus|assert|sys|overflow|thread-overflow\n", argv[0]);
	Posix_Exit(2);
}
