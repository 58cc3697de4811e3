#ifndef NORV_FRAMEWORK_STANDINS_H
#define NORV_FRAMEWORK_STANDINS_H

// The services of subsystems not built yet that the framework core calls, each in the
// smallest form it is called in and under the name it will have. Pointers stay null until
// a subsystem installs itself: no session, no console, no renderer running, no declaration
// manager. Each section goes when its subsystem lands.

#include "framework/FileSystem.h"
#include "zxlib/containers/StrList.h"

struct sysEvent_t;
class zxUserInterface;

// [SECTION] Session

class zxSession {
public:
	virtual ~zxSession() {}
	// The network server or the network client is active.
	virtual bool IsMultiplayer() = 0;
	// Ends the running game after an error; must not throw.
	virtual void Stop() = 0;
	virtual void UpdateScreen(bool outOfSequence = true) = 0;
	virtual void PacifierUpdate() = 0;
	// Routes a platform event to the menu, the console, the active GUI or the game's key
	// bindings; true when consumed.
	virtual bool ProcessEvent(const sysEvent_t *event) = 0;
	virtual void SetPlayingSoundWorld() {}
	// The menu GUI when one is up, else null.
	virtual zxUserInterface *GetActiveMenu() { return nullptr; }
};

extern zxSession *session;

// [SECTION] Console

class zxConsole {
public:
	virtual ~zxConsole() {}
	// Text with its colour escapes.
	virtual void Print(const char *text) = 0;
	virtual bool Active() { return false; }
};

extern zxConsole *console;

// [SECTION] Renderer

class zxRenderSystem {
public:
	virtual ~zxRenderSystem() {}
	virtual bool IsOpenGLRunning() const = 0;
	virtual bool IsFullScreen() const { return false; }
};

extern zxRenderSystem *renderSystem;

// [SECTION] Networking

class zxAsyncClient {
public:
	bool IsActive() const { return active; }
	bool active = false;
};

class zxAsyncNetwork {
public:
	static zxAsyncClient client;
};

// [SECTION] Declarations

class zxDecl {
public:
	virtual ~zxDecl() {}
	virtual const char *GetName() const = 0;
};

class zxDeclManager {
public:
	virtual ~zxDeclManager() {}
	virtual int GetNumDecls(int type) = 0;
	virtual const zxDecl *DeclByIndex(int type, int index, bool forceParse = true) = 0;
};

extern zxDeclManager *declManager;

// [SECTION] File listing
// NOTE: zxFileList belongs to zxFileSystem; callers switch to fileSystem-> when it runs.

class zxFileListing {
public:
	virtual ~zxFileListing() {}
	// The extension "/" lists folders, "" every file.
	virtual zxFileList *ListFiles(const char *relativePath, const char *extension, bool sort = false,
								  bool fullRelativePath = false, const char *gamedir = nullptr) = 0;
	virtual void FreeFileList(zxFileList *fileList) = 0;
};

extern zxFileListing *fileListing;

// [SECTION] Script debugger and map compiler

// Sends printed text to a running debugger server; nothing when none runs.
void DebuggerServerPrint(const char *text);

struct dmapGlobals_t {
	bool verbose = false;
};

extern dmapGlobals_t dmapGlobals;

#endif
