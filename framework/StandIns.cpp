// Null services of subsystems not built yet; see StandIns.h.

#include "framework/StandIns.h"

#include <cstdio>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/FileSystem.h"
#include "framework/KeyInput.h"
#include "sys/Sys.h"
#include "zxlib/Str.h"

// [SECTION] Session

zxSession *session = nullptr;

// [SECTION] Renderer

zxRenderSystem *renderSystem = nullptr;
glconfig_t glConfig;

// [SECTION] Networking

zxAsyncServer zxAsyncNetwork::server;
zxAsyncClient zxAsyncNetwork::client;
zxCVar net_serverAllowServerMod("net_serverAllowServerMod", "0", CVAR_SYSTEM | CVAR_BOOL, "allow server-side mods");

// [SECTION] Declarations

zxDeclManager *declManager = nullptr;

// [SECTION] Material editor

void ImGuiTools::MaterialEditorPrintConsole(const char *text) {
}

// [SECTION] Script debugger

void DebuggerServerPrint(const char *text) {
}

// [SECTION] Map compiler

dmapGlobals_t dmapGlobals;

// [SECTION] Sound

namespace {
// Nothing to mix yet.
class zxSoundSystemStandIn : public zxSoundSystem {
public:
	void AsyncUpdate(int time) override {}
	void AsyncUpdateWrite(int time) override {}
};
zxSoundSystemStandIn soundSystemStandIn;
} // namespace

zxSoundSystem *soundSystem = &soundSystemStandIn;
