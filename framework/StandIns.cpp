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

// [SECTION] Game-module search

void FS_FindDLL(const char *basename, char dllPath[4096]) {
	dllPath[0] = '\0';
	zxStr exe;
	if (!Sys_GetPath(PATH_EXE, exe)) {
		return;
	}
	char name[256];
	sys->DLL_GetFileName(basename, name, sizeof(name));
	zxStr path = exe;
	path.StripFilename();
	path.AppendPath(name);
	if (path.Length() < 4096 && Sys_IsFile(path.c_str())) {
		zxStr::Copynz(dllPath, path.c_str(), 4096);
	}
}
