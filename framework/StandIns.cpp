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
#include "renderer/RenderWorld.h"
#include "sys/Sys.h"
#include "framework/DeclParse.h"
#include "zxlib/Lexer.h"
#include "zxlib/Str.h"

// [SECTION] Session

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
	// The console key toggles the console first; every other event is the console's.
	return console && (console->ProcessEvent(event, false) || console->ProcessEvent(event, true));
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

// [SECTION] Material services

int R_FindARBProgram(int target, const char *program) {
	static zxStrList programs;
	zxStr key = va("%d %s", target, program);
	for (int i = 0; i < programs.Num(); i++) {
		if (programs[i].Icmp(key) == 0) {
			return i + 1;
		}
	}
	programs.Append(key);
	return programs.Num();
}

// [SECTION] Declarations that keep their text

bool zxDeclTextKeeper::Parse(const char *text, const int textLength) {
	this->text = zxStr(text, 0, textLength);
	return true;
}

// [SECTION] GUI system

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

zxSoundSystemStandIn soundSystemStandIn;

namespace {
// The restart a first run asks for has nothing to restart yet.
void S_Restart_f(const zxCmdArgs &args) {
}
} // namespace

void zxSoundSystemStandIn::Init() {
	cmdSystem->AddCommand("s_restart", S_Restart_f, CMD_FL_SOUND, "restarts the sound system");
}

void zxSoundSystemStandIn::SetMute(bool mute) {
	StandInCalls_Record(mute ? "SetMute 1" : "SetMute 0");
}

void zxSoundSystemStandIn::InitHW() {
	StandInCalls_Record("InitHW");
}

void zxSoundSystemStandIn::ShutdownHW() {
	StandInCalls_Record("ShutdownHW");
}

// [SECTION] Calls of the entry-point stand-ins below

namespace {
zxStrList standInCalls;
const zxDict *standInLastDict = nullptr;

void RecordCommand(const char *name, const zxCmdArgs &args) {
	zxStr line = name;
	if (args.Argc() > 1) {
		line += " ";
		line += args.Args();
	}
	standInCalls.Append(line);
}

void RecordEditor(const char *name, const zxDict *dict) {
	standInLastDict = dict;
	standInCalls.Append(va("%s %s", name, dict ? "dict" : "null"));
}
} // namespace

const zxStrList &StandInCalls() {
	return standInCalls;
}

void StandInCalls_Clear() {
	standInCalls.Clear();
	standInLastDict = nullptr;
}

void StandInCalls_Record(const char *line) {
	standInCalls.Append(line);
}

const zxDict *StandInCalls_LastDict() {
	return standInLastDict;
}

// [SECTION] Settings and server-browser menus

void Com_Telvo3Settings_f(const zxCmdArgs &args) {
	RecordCommand("Com_Telvo3Settings_f", args);
}

void Com_Telvo3ServerBrowser_f(const zxCmdArgs &args) {
	RecordCommand("Com_Telvo3ServerBrowser_f", args);
}

// [SECTION] Offline compiler commands

void Dmap_f(const zxCmdArgs &args) {
	RecordCommand("Dmap_f", args);
}

void RenderBump_f(const zxCmdArgs &args) {
	RecordCommand("RenderBump_f", args);
}

void RenderBumpFlat_f(const zxCmdArgs &args) {
	RecordCommand("RenderBumpFlat_f", args);
}

void RoQFileEncode_f(const zxCmdArgs &args) {
	RecordCommand("RoQFileEncode_f", args);
}

void MatBuildDir_f(const zxCmdArgs &args) {
	RecordCommand("MatBuildDir_f", args);
}

// [SECTION] AAS compiler commands

void RunAAS_f(const zxCmdArgs &args) {
	RecordCommand("RunAAS_f", args);
}

void RunAASDir_f(const zxCmdArgs &args) {
	RecordCommand("RunAASDir_f", args);
}

void RunReach_f(const zxCmdArgs &args) {
	RecordCommand("RunReach_f", args);
}

// [SECTION] In-game editors

void ImGuiTools::LightEditorInit(const zxDict *dict) {
	RecordEditor("LightEditorInit", dict);
}

void ImGuiTools::SoundEditorInit(const zxDict *dict) {
	RecordEditor("SoundEditorInit", dict);
}

void ImGuiTools::ParticleEditorInit(const zxDict *dict) {
	RecordEditor("ParticleEditorInit", dict);
}

void ImGuiTools::ScriptEditorInit(const zxDict *dict) {
	RecordEditor("ScriptEditorInit", dict);
}

void ImGuiTools::DeclBrowserInit(const zxDict *dict) {
	RecordEditor("DeclBrowserInit", dict);
}

void ImGuiTools::AfEditorInit() {
	standInCalls.Append("AfEditorInit");
}

// [SECTION] Material editor opening

void ImGuiTools::MaterialEditorInit() {
	standInCalls.Append("MaterialEditorInit");
}

// [SECTION] Script debugger breakpoints

void DebuggerServerCheckBreakpoint(zxInterpreter *interpreter, zxProgram *program, int instructionPointer) {
	standInCalls.Append(va("DebuggerServerCheckBreakpoint %d", instructionPointer));
}

// [SECTION] Start-up

void InstallStandIns() {
	static zxSessionStandIn sessionStandIn;
	static zxUserInterfaceManager uiManagerStandIn;
	if (!session) {
		session = &sessionStandIn;
	}
	if (!uiManager) {
		uiManager = &uiManagerStandIn;
	}
	if (!soundSystem) {
		soundSystem = &soundSystemStandIn;
	}
}
