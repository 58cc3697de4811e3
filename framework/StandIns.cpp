// Null services of subsystems not built yet; see StandIns.h.

#include "framework/StandIns.h"

#include <cstdio>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/Console.h"
#include "framework/FileSystem.h"
#include "framework/KeyInput.h"
#include "sys/Events.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"
#include "zxlib/Str.h"

// [SECTION] Session

zxSession *session = nullptr;

// The tic timer raises the event after every callback; a trigger raised while no frame
// waits is remembered, so a frame never misses a tic.
void zxSessionStandIn::Frame() {
	Sys_WaitForEvent(TRIGGER_EVENT_ONE);
}

void zxSessionStandIn::UpdateScreen(bool outOfSequence) {
	if (!renderSystem) {
		return;
	}
	renderSystem->BeginFrame(renderSystem->GetScreenWidth(), renderSystem->GetScreenHeight());
	if (console) {
		console->Draw(false);
	}
	renderSystem->EndFrame(nullptr, nullptr);
}

bool zxSessionStandIn::ProcessEvent(const sysEvent_t *event) {
	return console && console->ProcessEvent(event, true);
}

// [SECTION] Networking

zxAsyncServer zxAsyncNetwork::server;
zxAsyncClient zxAsyncNetwork::client;
zxCVar net_serverAllowServerMod("net_serverAllowServerMod", "0", CVAR_SYSTEM | CVAR_BOOL, "allow server-side mods");

#if defined(NORV_DEDICATED)
zxCVar net_serverDedicated("net_serverDedicated", "1", CVAR_SERVERINFO | CVAR_SYSTEM | CVAR_INTEGER | CVAR_ROM,
						   "1 = text console dedicated server, 2 = graphical dedicated server");
#else
zxCVar net_serverDedicated("net_serverDedicated", "0", CVAR_SERVERINFO | CVAR_SYSTEM | CVAR_INTEGER | CVAR_NOCHEAT,
						   "1 = text console dedicated server, 2 = graphical dedicated server", 0, 2,
						   zxCmdSystem::ArgCompletion_Integer<0, 2>);
#endif

void Sys_InitNetworking() {
}

// [SECTION] Declarations

zxDeclManager *declManager = nullptr;

// [SECTION] GUI system

zxUserInterfaceManager *uiManager = nullptr;

// [SECTION] Material editor

void ImGuiTools::MaterialEditorPrintConsole(const char *text) {
}

// [SECTION] Script debugger

void DebuggerServerPrint(const char *text) {
}

void DebuggerServerInit() {
	com_enableDebuggerServer.ClearModified();
}

void DebuggerServerShutdown() {
	com_enableDebuggerServer.ClearModified();
}

// [SECTION] Map compiler

dmapGlobals_t dmapGlobals;

// [SECTION] Sound

namespace {
zxSoundSystemStandIn soundSystemStandIn;

// The restart a first run asks for has nothing to restart yet.
void S_Restart_f(const zxCmdArgs &args) {
}
} // namespace

zxSoundSystem *soundSystem = &soundSystemStandIn;

void zxSoundSystemStandIn::Init() {
	cmdSystem->AddCommand("s_restart", S_Restart_f, CMD_FL_SOUND, "restarts the sound system");
}

// [SECTION] Start-up

void InstallStandIns() {
	static zxSessionStandIn sessionStandIn;
	static zxDeclManagerStandIn declManagerStandIn;
	static zxUserInterfaceManager uiManagerStandIn;
	if (!session) {
		session = &sessionStandIn;
	}
	if (!declManager) {
		declManager = &declManagerStandIn;
	}
	if (!uiManager) {
		uiManager = &uiManagerStandIn;
	}
	if (!soundSystem) {
		soundSystem = &soundSystemStandIn;
	}
}
