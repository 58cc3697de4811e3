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

// [SECTION] Render world base

// Until a renderer's world replaces them, worlds hold nothing: every query answers zero,
// false or null and every change is dropped.

bool zxRenderWorld::InitFromMap(const char *) { return false; }
qhandle_t zxRenderWorld::AddEntityDef(const renderEntity_t *) { return 0; }
void zxRenderWorld::UpdateEntityDef(qhandle_t, const renderEntity_t *) {}
void zxRenderWorld::FreeEntityDef(qhandle_t) {}
const renderEntity_t *zxRenderWorld::GetRenderEntity(qhandle_t) const { return nullptr; }
qhandle_t zxRenderWorld::AddLightDef(const renderLight_t *) { return 0; }
void zxRenderWorld::UpdateLightDef(qhandle_t, const renderLight_t *) {}
void zxRenderWorld::FreeLightDef(qhandle_t) {}
const renderLight_t *zxRenderWorld::GetRenderLight(qhandle_t) const { return nullptr; }
void zxRenderWorld::GenerateAllInteractions() {}
bool zxRenderWorld::CheckAreaForPortalSky(int) { return false; }
void zxRenderWorld::ProjectDecalOntoWorld(const zxFixedWinding &, const zxVec3 &, const bool, const float,
										  const zxMaterial *, const int) {}
void zxRenderWorld::ProjectDecal(qhandle_t, const zxFixedWinding &, const zxVec3 &, const bool, const float,
								 const zxMaterial *, const int) {}
void zxRenderWorld::ProjectOverlay(qhandle_t, const zxPlane[2], const zxMaterial *) {}
void zxRenderWorld::RemoveDecals(qhandle_t) {}
void zxRenderWorld::SetRenderView(const renderView_t *) {}
void zxRenderWorld::RenderScene(const renderView_t *) {}
qhandle_t zxRenderWorld::FindGamePortal(const char *) { return 0; }
void zxRenderWorld::RegisterGamePortals(zxMapFile *) {}
void zxRenderWorld::DrawGamePortals(int, const zxMat3 &) {}
bool zxRenderWorld::IsGamePortal(qhandle_t) { return false; }
zxVec3 zxRenderWorld::GetGamePortalSrc(qhandle_t) { return vec3_origin; }
zxVec3 zxRenderWorld::GetGamePortalDst(qhandle_t) { return vec3_origin; }
int zxRenderWorld::NumSoundPortalsInArea(int) { return 0; }
int zxRenderWorld::NumGamePortalsInArea(int) { return 0; }
exitPortal_t zxRenderWorld::GetSoundPortal(int, int) { return exitPortal_t{}; }
void zxRenderWorld::LevelInitSoundAreas() {}
void zxRenderWorld::LevelShutdownSoundAreas() {}
void zxRenderWorld::PrecalculateValidSoundAreas(const zxVec3, const int) {}
bool zxRenderWorld::ValidSoundArea(int) { return false; }
float zxRenderWorld::DistanceToSoundArea(int) { return 0.0f; }
float zxRenderWorld::MaxSoundAreaExtents(int) { return 0.0f; }
void zxRenderWorld::DrawValidSoundAreas(const zxVec3 &, const zxMat3 &) {}
int zxRenderWorld::NumPortals() const { return 0; }
qhandle_t zxRenderWorld::FindPortal(const zxBounds &) const { return 0; }
void zxRenderWorld::SetPortalState(qhandle_t, int) {}
int zxRenderWorld::GetPortalState(qhandle_t) { return 0; }
bool zxRenderWorld::AreasAreConnected(int, int, portalConnection_t) { return false; }
int zxRenderWorld::NumAreas() const { return 0; }
int zxRenderWorld::PointInArea(const zxVec3 &) const { return -1; }
int zxRenderWorld::BoundsInAreas(const zxBounds &, int *, int) const { return 0; }
int zxRenderWorld::NumPortalsInArea(int) { return 0; }
exitPortal_t zxRenderWorld::GetPortal(int, int, bool) { return exitPortal_t{}; }
guiPoint_t zxRenderWorld::GuiTrace(qhandle_t, const zxVec3, const zxVec3, int) const { return guiPoint_t{}; }
bool zxRenderWorld::ModelTrace(modelTrace_t &, qhandle_t, const zxVec3 &, const zxVec3 &, const float) const {
	return false;
}
bool zxRenderWorld::Trace(modelTrace_t &, const zxVec3 &, const zxVec3 &, const float, bool, bool) const {
	return false;
}
bool zxRenderWorld::FastWorldTrace(modelTrace_t &, const zxVec3 &, const zxVec3 &) const { return false; }
void zxRenderWorld::StartWritingDemo(zxDemoFile *) {}
void zxRenderWorld::StopWritingDemo() {}
bool zxRenderWorld::ProcessDemoCommand(zxDemoFile *, renderView_t *, int *) { return false; }
void zxRenderWorld::RegenerateWorld() {}
void zxRenderWorld::DebugClearLines(int) {}
void zxRenderWorld::DebugLine(const zxVec4 &, const zxVec3 &, const zxVec3 &, const int, const bool) {}
void zxRenderWorld::DebugArrow(const zxVec4 &, const zxVec3 &, const zxVec3 &, int, const int) {}
void zxRenderWorld::DebugWinding(const zxVec4 &, const zxWinding &, const zxVec3 &, const zxMat3 &, const int,
								 const bool) {}
void zxRenderWorld::DebugCircle(const zxVec4 &, const zxVec3 &, const zxVec3 &, const float, const int, const int,
								const bool) {}
void zxRenderWorld::DebugSphere(const zxVec4 &, const zxSphere &, const int, bool) {}
void zxRenderWorld::DebugBounds(const zxVec4 &, const zxBounds &, const zxVec3 &, const int) {}
void zxRenderWorld::DebugBox(const zxVec4 &, const zxBox &, const int) {}
void zxRenderWorld::DebugFrustum(const zxVec4 &, const zxFrustum &, const bool, const int) {}
void zxRenderWorld::DebugCone(const zxVec4 &, const zxVec3 &, const zxVec3 &, float, float, const int) {}
void zxRenderWorld::DebugAxis(const zxVec3 &, const zxMat3 &) {}
void zxRenderWorld::DebugClearPolygons(int) {}
void zxRenderWorld::DebugPolygon(const zxVec4 &, const zxWinding &, const int, const bool) {}
void zxRenderWorld::DrawText(const char *, const zxVec3 &, float, const zxVec4 &, const zxMat3 &, const int,
							 const int, bool) {}
void zxRenderWorld::DemoSmokeEvent(const zxDeclParticle *, const int, const float, const zxVec3 &, const zxMat3 &) {}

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
