// Program entry of norv and norvded, and their composition root: the service pointers are
// pointed at the objects of every library the programs link before anything else runs.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "aas/AASFileManager.h"
#include "cm/CollisionModel.h"
#include "framework/Common.h"
#include "framework/MatBuildTools.h"
#include "framework/ScriptDebugger.h"
#include "framework/Services.h"
#include "gui/UserInterface.h"
#include "renderer/RenderSystem.h"
#include "sound/Sound.h"
#include "sys/Sys.h"
#include "sys/posix/Posix.h"
#include "tools/compilers/aas/AASCompiler.h"
#include "tools/compilers/dmap/MapCompiler.h"
#include "tools/compilers/roqvq/RoQCompiler.h"
#include "framework/RenderBumpTools.h"
#include "tools/imgui/EditorTools.h"

int main(int argc, char **argv) {
	Sys_InstallServices();
	Framework_InstallServices();
	R_InstallServices();
	GUI_InstallServices();
	CM_InstallServices();
	Dmap_InstallServices();
	RoQ_InstallServices();
	MatBuild_InstallServices();
	RenderBumpFlat_InstallServices();
	S_InstallServices();
	AAS_InstallServices();
	AASCompiler_InstallServices();
	Debugger_InstallServices();
#if !defined(NORV_DEDICATED)
	Editors_InstallServices();
	RenderBump_InstallServices();
#endif

	if (getuid() == 0) {
		printf("Vesk 3 shouldn't be run as root! Backing out to save your ass. If\n");
		printf("you really know what you're doing, edit sys/linux/main.cpp and remove\n");
		printf("this check. But don't complain if it breaks something afterwards!:)\n");
		return 1;
	}

	Posix_StartProgram(argc, argv);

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
