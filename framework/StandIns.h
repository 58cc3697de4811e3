#ifndef NORV_FRAMEWORK_STANDINS_H
#define NORV_FRAMEWORK_STANDINS_H

// The one home of the stand-ins: services of subsystems not built yet, each in the smallest
// form it is called in and under the name it will have, so that callers do not change when
// the owner lands. Pointers stay null until a subsystem installs itself: no session, no
// console, no renderer running, no declaration manager. One section per
// owner, each naming what replaces it; a section goes when its owner lands.

#include "zxlib/containers/StrList.h"

struct sysEvent_t;
class zxUserInterface;

// [SECTION] Session
// Replaced by the session.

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

// [SECTION] Console and edit field
// Replaced by the framework core's console and its edit field.

class zxConsole {
public:
	virtual ~zxConsole() {}
	// Text with its colour escapes.
	virtual void Print(const char *text) = 0;
	virtual bool Active() { return false; }
};

extern zxConsole *console;

const int MAX_EDIT_LINE = 256;

// Insert-mode line editing, as the terminal line uses it; no completion candidates exist
// before the console.
class zxEditField {
public:
	zxEditField() { Clear(); }

	void Clear();
	void SetCursor(int c);
	int GetCursor() const { return cursor; }
	char *GetBuffer() { return buffer; }
	void SetBuffer(const char *text);
	void CharEvent(int ch);
	void KeyDownEvent(int key);
	void AutoComplete() {}

private:
	int cursor;
	char buffer[MAX_EDIT_LINE];
};

// [SECTION] Renderer
// Replaced by the renderer's system and back end.

class zxRenderSystem {
public:
	virtual ~zxRenderSystem() {}
	virtual bool IsOpenGLRunning() const = 0;
	virtual bool IsFullScreen() const { return false; }
};

extern zxRenderSystem *renderSystem;

// The fields of the renderer's OpenGL configuration that the window layer writes.
struct glconfig_t {
	int vidWidth;    // drawable size in physical pixels
	int vidHeight;
	float winWidth;  // window size in window coordinates
	float winHeight;
	bool isFullscreen;
	int colorBits;
	int alphabits;
	int depthBits;
	int stencilBits;
	int displayFrequency;
	bool shouldFillWindowAlpha;
	bool isWayland;
	bool haveDebugContext;
};

extern glconfig_t glConfig;

// [SECTION] Networking
// Replaced by the asynchronous network layer.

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
// Replaced by the declaration manager.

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

// [SECTION] Script debugger
// Replaced by the script-debugger server.

// Sends printed text to a running debugger server; nothing when none runs.
void DebuggerServerPrint(const char *text);

// [SECTION] Map compiler
// Replaced by the offline map compiler.

struct dmapGlobals_t {
	bool verbose = false;
};

extern dmapGlobals_t dmapGlobals;

// [SECTION] Sound
// Replaced by the sound system.

class zxSoundSystem {
public:
	virtual ~zxSoundSystem() {}
	// The tic's sound work: the 100 ms update, or the per-tic write.
	virtual void AsyncUpdate(int time) = 0;
	virtual void AsyncUpdateWrite(int time) = 0;
};

extern zxSoundSystem *soundSystem;

// [SECTION] Game-module search
// Replaced by FindDLL of the file system, which also searches the game folders and the
// archives and keeps the library's checksum.

// The operating-system path of the library for basename beside the executable; empty when
// there is none there.
void FS_FindDLL(const char *basename, char dllPath[4096]);

#endif
