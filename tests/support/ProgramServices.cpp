// See ProgramServices.h. Exactly one of NORV_SERVICES_LIBRARY, _FRAMEWORK, _RENDERER,
// _COLLISION and _DMAP is defined: the core library alone, then each with everything before it.

#include "tests/support/ProgramServices.h"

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
#elif !defined(NORV_SERVICES_LIBRARY)
#error "ProgramServices.cpp needs the level of libraries the program links"
#endif

void InstallProgramServices() {
#if defined(NORV_SERVICES_FRAMEWORK)
	Sys_InstallServices();
	Framework_InstallServices();
#endif
#if defined(NORV_SERVICES_RENDERER)
	R_InstallServices();
#endif
#if defined(NORV_SERVICES_COLLISION)
	CM_InstallServices();
#endif
#if defined(NORV_SERVICES_DMAP)
	Dmap_InstallServices();
#endif
}

void InstallHostsAsEngine(zxCommon *host, zxSys *sysHost) {
#if defined(NORV_SERVICES_FRAMEWORK)
	common = host;
	sys = sysHost;
#endif
}
