#ifndef NORV_FRAMEWORK_STANDINS_H
#define NORV_FRAMEWORK_STANDINS_H

// The framework's stand-ins (the renderer keeps its own in renderer/RenderStandIns.cpp):
// services of subsystems not built yet, each in the smallest form it is called in and under
// the name it will have, so that callers do not change when the owner lands. Their pointers
// are defined in Services.cpp, starting at the stand-in or null. One section per owner, each
// naming what replaces it; a section goes when its owner lands. Code of the platform and
// the core library never includes this header: it reaches a subsystem through its interface
// header and pointer.

#include <atomic>
#include <vector>

#include "framework/DeclManager.h"
#include "framework/Session.h"
#include "renderer/Cinematic.h"
#include "renderer/RenderWorld.h"
#include "zxlib/Dict.h"
#include "zxlib/bv/Bounds.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"

struct sysEvent_t;
class zxCVar;
class zxCmdArgs;
struct MemInfo_t;
class zxUserInterface;
class zxVec4;
class zxRenderWorld;

// [SECTION] Session
// Replaced by the session (framework/Session.h is its interface).

// Until the session exists: each frame waits for the next tic, the screen shows the console
// on black, and every event goes to the console.
class zxSessionStandIn : public zxSession {
public:
	bool IsMultiplayer() override { return false; }
	void Stop() override {}
	void UpdateScreen(bool outOfSequence = true) override;
	void PacifierUpdate() override {}
	bool ProcessEvent(const sysEvent_t *event) override;
	void Frame() override;
};


// [SECTION] Networking
// Replaced by the asynchronous network layer. Neither side ever runs before it exists: the
// statistics are those of an idle server and client.

class zxAsyncServer {
public:
	bool IsActive() const { return active; }
	int GetGameTimeResidual() const { return 0; }
	int GetOutgoingRate() const { return 0; }
	int GetIncomingRate() const { return 0; }
	// -1 when the slot has no client in the game.
	int GetClientOutgoingRate(int clientNum) const { return -1; }
	int GetClientIncomingRate(int clientNum) const { return -1; }
	float GetClientOutgoingCompression(int clientNum) const { return 0.0f; }
	float GetClientIncomingCompression(int clientNum) const { return 0.0f; }
	// The average outgoing rate text.
	void GetAsyncStatsAvgMsg(zxStr &msg) const { msg.Clear(); }
	// Neither ever opens a port or starts a game, so there is nothing to close.
	void InitPort() {}
	void Kill() {}
	bool active = false;
};

class zxAsyncClient {
public:
	bool IsActive() const { return active; }
	// -1 when not in a game.
	int GetOutgoingRate() const { return -1; }
	int GetIncomingRate() const { return -1; }
	float GetOutgoingCompression() const { return 0.0f; }
	float GetIncomingCompression() const { return 0.0f; }
	int GetPrediction() const { return -1; }
	float GetIncomingPacketLoss() const { return 0.0f; }
	void Shutdown() {}
	bool active = false;
	int lastFrameDelta = 0;
};

class zxAsyncNetwork {
public:
	static const int MAX_ASYNC_CLIENTS = 32;
	static zxAsyncServer server;
	static zxAsyncClient client;
	static void Init() {}
	static void Shutdown() {}
	static void RunFrame() {}
};

// The sockets' start-up; nothing to start and nothing to say yet.
void Sys_InitNetworking();

// 1 on the dedicated server, where it cannot change.
extern zxCVar net_serverDedicated;
// "allow server-side mods": the file system accepts a game-code archive other than the
// loaded game code. The network layer takes over its definition.
extern zxCVar net_serverAllowServerMod;

// [SECTION] Material services
// Replaced by the render system's program list: each new program gets a new number.

// Unless the OpenGL headers came first.
#ifndef GL_VERTEX_PROGRAM_ARB
const int GL_VERTEX_PROGRAM_ARB = 0x8620;
#endif
#ifndef GL_FRAGMENT_PROGRAM_ARB
const int GL_FRAGMENT_PROGRAM_ARB = 0x8804;
#endif

// Numbers each new (target, name) pair from 1; the same pair gets the same number.
int R_FindARBProgram(int target, const char *program);

// [SECTION] Declarations that keep their text
// Replaced by the sound system's sound shaders. Each keeps the text of its last parse.

class zxDeclTextKeeper : public zxDecl {
public:
	size_t Size() const override { return sizeof(*this) + text.Allocated(); }
	bool Parse(const char *text, const int textLength) override;
	void FreeData() override { text.Clear(); }
	const char *GetParsedText() const { return text.c_str(); }

private:
	zxStr text;
};

class zxSoundShader : public zxDeclTextKeeper {
public:
	const char *DefaultDefinition() const override { return "{ }"; }
};

// [SECTION] GUI system
// Replaced by the GUI manager.

class zxUserInterfaceManager {
public:
	virtual ~zxUserInterfaceManager() {}
	virtual void Init() {}
	virtual void Shutdown() {}
	// No GUIs exist yet.
	virtual zxUserInterface *FindGui(const char *qpath, bool autoLoad = false, bool needUnique = false,
									 bool forceUnique = false) {
		return nullptr;
	}
};

extern zxUserInterfaceManager *uiManager;

// [SECTION] Material editor
// Replaced by the material editor.

namespace ImGuiTools {
// Appends console text to the material editor's console pane; the editor is not built.
void MaterialEditorPrintConsole(const char *text);
} // namespace ImGuiTools

// [SECTION] Script debugger
// Replaced by the script-debugger server.

// Sends printed text to a running debugger server; nothing when none runs.
void DebuggerServerPrint(const char *text);
void DebuggerServerInit();
void DebuggerServerShutdown();

// [SECTION] Map compiler
// Replaced by the offline map compiler.

struct dmapGlobals_t {
	bool verbose = false;
};

extern dmapGlobals_t dmapGlobals;

// [SECTION] Sound
// Replaced by the sound system.

struct soundDecoderInfo_t {
	zxStr name;
	zxStr format;
	int numChannels;
	int numSamplesPerSecond;
	int num44kHzSamples;
	int numBytes;
	bool looping;
	float lastVolume;
	int start44kHzTime;
	int current44kHzTime;
};

class zxSoundEmitter {
public:
	virtual ~zxSoundEmitter() {}
	virtual float CurrentAmplitude() = 0;
};

class zxSoundWorld {
public:
	virtual ~zxSoundWorld() {}
	virtual void StopAllSounds() = 0;
};

class zxSoundSystem {
public:
	virtual ~zxSoundSystem() {}
	virtual void Init() {}
	virtual void Shutdown() {}
	// The world whose sounds play; null when none.
	virtual zxSoundWorld *GetPlayingSoundWorld() { return nullptr; }
	// The tic's sound work: the 100 ms update, or the per-tic write.
	virtual void AsyncUpdate(int time) = 0;
	virtual void AsyncUpdateWrite(int time) = 0;
	// The index of the next active decoder after index (-1 starts), info filled; -1 when
	// there is none. There are no decoders before the sound system exists.
	virtual int GetSoundDecoderInfo(int index, soundDecoderInfo_t &decoderInfo) { return -1; }
	// Mutes or unmutes the output; there is none yet.
	virtual void SetMute(bool mute) {}
	// Open and close the output device, which lives as long as the window.
	virtual void InitHW() {}
	virtual void ShutdownHW() {}
	// Prints the sound memory and fills soundAssetsTotal; nothing is loaded yet.
	virtual void PrintMemInfo(MemInfo_t *mi) {}
	// A picture of the current mix (waveforms or level meters); all zero while nothing
	// plays.
	virtual cinData_t ImageForTime(int milliseconds, bool waveform) {
		cinData_t c = {};
		return c;
	}
};

// Until the sound system exists: counts the tics' calls, mixes nothing; the output device
// and mute calls are recorded (see StandInCalls).
class zxSoundSystemStandIn : public zxSoundSystem {
public:
	void Init() override;
	void SetMute(bool mute) override;
	void InitHW() override;
	void ShutdownHW() override;
	void AsyncUpdate(int time) override { asyncUpdates++; }
	void AsyncUpdateWrite(int time) override { asyncUpdateWrites++; }
	// Written by the tic thread.
	std::atomic<int> asyncUpdates{ 0 };
	std::atomic<int> asyncUpdateWrites{ 0 };
};

extern zxSoundSystem *soundSystem;
// Where soundSystem starts.
extern zxSoundSystemStandIn soundSystemStandIn;

// [SECTION] Calls of the entry-point stand-ins below
// Goes with the last of the sections that record into it. The engine commands only decide
// when these entry points run and with what, so each stand-in leaves one line here: its
// name, then its arguments ("null" or "dict" for a dictionary).

const zxStrList &StandInCalls();
void StandInCalls_Clear();
void StandInCalls_Record(const char *line);
// The dictionary the last editor stand-in was given.
const zxDict *StandInCalls_LastDict();

// [SECTION] Settings and server-browser menus
// Replaced by the in-game ImGui menus.

void Com_Telvo3Settings_f(const zxCmdArgs &args);
void Com_Telvo3ServerBrowser_f(const zxCmdArgs &args);

// [SECTION] Offline compiler commands
// Replaced by the map compiler, the bump-map baker, the RoQ encoder and the material
// builder; each sets com_editorCMDActive while it runs.

void Dmap_f(const zxCmdArgs &args);
void RenderBump_f(const zxCmdArgs &args);
void RenderBumpFlat_f(const zxCmdArgs &args);
void RoQFileEncode_f(const zxCmdArgs &args);
void MatBuildDir_f(const zxCmdArgs &args);

// [SECTION] AAS compiler commands
// Replaced by the navigation-file compiler.

void RunAAS_f(const zxCmdArgs &args);
void RunAASDir_f(const zxCmdArgs &args);
void RunReach_f(const zxCmdArgs &args);

// [SECTION] In-game editors
// Replaced by the ImGui editor framework and its editors: each opens its editor for the
// entity whose spawn arguments it is given (or none).

namespace ImGuiTools {
void LightEditorInit(const zxDict *dict);
void SoundEditorInit(const zxDict *dict);
void ParticleEditorInit(const zxDict *dict);
void ScriptEditorInit(const zxDict *dict);
void DeclBrowserInit(const zxDict *dict);
void AfEditorInit();
} // namespace ImGuiTools

// [SECTION] Material editor opening
// Replaced by the material editor, which also sets com_editors to EDITOR_MATERIAL.

namespace ImGuiTools {
void MaterialEditorInit();
} // namespace ImGuiTools

// [SECTION] Script debugger breakpoints
// Replaced by the script-debugger server.

class zxInterpreter;
class zxProgram;
// Lets a running server check its breakpoints; none runs yet.
void DebuggerServerCheckBreakpoint(zxInterpreter *interpreter, zxProgram *program, int instructionPointer);

// [SECTION] Start-up
// Goes when the last stand-in above has gone.

// Points every service pointer that is still null at its stand-in; the engine's start-up
// calls it first, so a program (or a test) that installed its own keeps it.
void InstallStandIns();
#endif
