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

// [SECTION] Console and edit field

zxConsole *console = nullptr;

void zxEditField::Clear() {
	cursor = 0;
	buffer[0] = '\0';
}

void zxEditField::SetCursor(int c) {
	int len = (int)strlen(buffer);
	cursor = c < 0 ? 0 : (c > len ? len : c);
}

void zxEditField::SetBuffer(const char *text) {
	Clear();
	zxStr::Copynz(buffer, text, sizeof(buffer));
	cursor = (int)strlen(buffer);
}

void zxEditField::CharEvent(int ch) {
	int len = (int)strlen(buffer);
	if (ch == 8 || ch == 127) {
		if (cursor > 0) {
			memmove(buffer + cursor - 1, buffer + cursor, len + 1 - cursor);
			cursor--;
		}
		return;
	}
	if (ch == 1) {
		cursor = 0;
		return;
	}
	if (ch == 5) {
		cursor = len;
		return;
	}
	if (ch < 32 || len >= MAX_EDIT_LINE - 1) {
		return;
	}
	memmove(buffer + cursor + 1, buffer + cursor, len + 1 - cursor);
	buffer[cursor++] = (char)ch;
}

void zxEditField::KeyDownEvent(int key) {
	int len = (int)strlen(buffer);
	switch (key) {
	case K_DEL:
		if (cursor < len) {
			memmove(buffer + cursor, buffer + cursor + 1, len - cursor);
		}
		break;
	case K_RIGHTARROW:
		if (cursor < len) {
			cursor++;
		}
		break;
	case K_LEFTARROW:
		if (cursor > 0) {
			cursor--;
		}
		break;
	case K_HOME:
		cursor = 0;
		break;
	case K_END:
		cursor = len;
		break;
	default:
		break;
	}
}

// [SECTION] Renderer

zxRenderSystem *renderSystem = nullptr;
glconfig_t glConfig;

// [SECTION] Networking

zxAsyncClient zxAsyncNetwork::client;

// [SECTION] Declarations

zxDeclManager *declManager = nullptr;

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
