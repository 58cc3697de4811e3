// Program entry of norv and norvded.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "framework/Common.h"
#include "sys/posix/Posix.h"

int main(int argc, char **argv) {
	if (getuid() == 0) {
		printf("Vesk 3 shouldn't be run as root! Backing out to save your ass. If\n");
		printf("you really know what you're doing, edit sys/linux/main.cpp and remove\n");
		printf("this check. But don't complain if it breaks something afterwards!:)\n");
		return 1;
	}

	Posix_OpenStandardDescriptors();
	Posix_InitPaths(argc, argv);
	setenv("LC_ALL", "C", 1);
	Posix_InitSignalHandlers();

	if (argc > 1) {
		common->Init(argc - 1, &argv[1]);
	} else {
		common->Init(0, nullptr);
	}
	// Until "quit" (or a closed window, which queues it) ends the process from a frame.
	for (;;) {
		common->Frame();
	}
}
