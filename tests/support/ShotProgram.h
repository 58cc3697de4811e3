#ifndef NORV_TESTS_SUPPORT_SHOTPROGRAM_H
#define NORV_TESTS_SUPPORT_SHOTPROGRAM_H

// The start and end of the picture-test drivers (scene_shot, gui_shot): the engine started
// as norv starts it, in a window of r_customWidth x r_customHeight (r_mode -1, 640 x 480
// unless the command line after the driver's file sets them).

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cm/CollisionModel.h"
#include "framework/Common.h"
#include "framework/Services.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"
#include "sys/posix/Posix.h"

// False, with the reason printed, when the program must not go on; its status is then 1 for
// root and 2 for a missing file argument (*status).
inline bool ShotProgram_Start(const char *name, int argc, char **argv, int *status) {
	Sys_InstallServices();
	Framework_InstallServices();
	R_InstallServices();
	CM_InstallServices();

	if (getuid() == 0) {
		printf("%s refuses to run as root, as the engine does.\n", name);
		*status = 1;
		return false;
	}
	if (argc < 2) {
		printf("usage: %s FILE [+set name value]...\n", name);
		*status = 2;
		return false;
	}

	Posix_StartProgram(argc, argv);

	// The window's mode first, so that the command line can change its size.
	std::vector<std::string> words = { "+set", "r_mode", "-1", "+set", "r_customWidth", "640",
									   "+set", "r_customHeight", "480", "+set", "r_fullscreen", "0" };
	for (int i = 2; i < argc; i++) {
		words.push_back(argv[i]);
	}
	std::vector<char *> engineArgs;
	for (std::string &w : words) {
		engineArgs.push_back(&w[0]);
	}
	common->Init(static_cast<int>(engineArgs.size()), engineArgs.data());
	common->Frame();
	return true;
}

// Ends the program: status 1 when a line of the file could not be read.
inline void ShotProgram_End(bool allRead) {
	if (!allRead) {
		common->Shutdown();
		Posix_Exit(1);
	}
	common->Quit();
}

#endif
