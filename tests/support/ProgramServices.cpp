// See ProgramServices.h. Exactly one of NORV_SERVICES_LIBRARY, _FRAMEWORK, _RENDERER,
// _COLLISION, _DMAP, _SOUND and _GUI is defined: the core library alone, then each of the
// next four with everything before it; _SOUND is the framework with the sound system, _GUI
// the renderer with the GUI system. A program of the framework without the sound system
// gets the recording sound system of the tests, one without the GUI system the recording
// GUI manager.

#include "tests/support/ProgramServices.h"

#if defined(NORV_SERVICES_SOUND)
#define NORV_SERVICES_FRAMEWORK 1
#include "sound/Sound.h"
#endif
#if defined(NORV_SERVICES_GUI)
#define NORV_SERVICES_RENDERER 1
#include "gui/UserInterface.h"
#endif
#if defined(NORV_SERVICES_DMAP)
#define NORV_SERVICES_COLLISION 1
#include "tools/compilers/dmap/MapCompiler.h"
#endif
#if defined(NORV_SERVICES_COLLISION)
#define NORV_SERVICES_RENDERER 1
#include "cm/CollisionModel.h"
#endif
#if defined(NORV_SERVICES_RENDERER)
#define NORV_SERVICES_FRAMEWORK 1
#include "renderer/RenderSystem.h"
#endif
#if defined(NORV_SERVICES_FRAMEWORK)
#include "framework/Common.h"
#include "framework/Services.h"
#include "sys/Sys.h"
#if !defined(NORV_SERVICES_SOUND)
#include "tests/support/SoundSystemDouble.h"
#endif
#if !defined(NORV_SERVICES_GUI)
#include "tests/support/UserInterfaceDouble.h"
#endif
#elif !defined(NORV_SERVICES_LIBRARY)
#error "ProgramServices.cpp needs the level of libraries the program links"
#endif
// Beside any level from the framework up: the navigation files (NORV_SERVICES_AAS).
#if defined(NORV_SERVICES_AAS)
#include "aas/AASFileManager.h"
#endif
// Beside the renderer: the in-game editors (NORV_SERVICES_EDITORS).
#if defined(NORV_SERVICES_EDITORS)
#include "tools/imgui/EditorTools.h"
#endif

void InstallProgramServices() {
#if defined(NORV_SERVICES_FRAMEWORK)
	Sys_InstallServices();
	Framework_InstallServices();
#if defined(NORV_SERVICES_SOUND)
	S_InstallServices();
#else
	soundSystem = &soundSystemDouble;
#endif
#endif
#if defined(NORV_SERVICES_RENDERER)
	R_InstallServices();
#endif
#if defined(NORV_SERVICES_GUI)
	GUI_InstallServices();
#elif defined(NORV_SERVICES_FRAMEWORK)
	uiManager = &uiManagerDouble;
#endif
#if defined(NORV_SERVICES_COLLISION)
	CM_InstallServices();
#endif
#if defined(NORV_SERVICES_DMAP)
	Dmap_InstallServices();
#endif
#if defined(NORV_SERVICES_AAS)
	AAS_InstallServices();
#endif
#if defined(NORV_SERVICES_EDITORS)
	Editors_InstallServices();
#endif
}

void InstallHostsAsEngine(zxCommon *host, zxSys *sysHost) {
#if defined(NORV_SERVICES_FRAMEWORK)
	common = host;
	sys = sysHost;
#endif
}
