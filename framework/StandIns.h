#ifndef NORV_FRAMEWORK_STANDINS_H
#define NORV_FRAMEWORK_STANDINS_H

// The one home of the stand-ins: services of subsystems not built yet, each in the smallest
// form it is called in and under the name it will have, so that callers do not change when
// the owner lands. Pointers stay null until a subsystem installs itself: no session, no
// console, no renderer running, no declaration manager, no file system. One section per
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

// [SECTION] File system
// Replaced by the file system, whose interface (framework/FileSystem.h) then declares these
// and whose object the fileSystem pointer, null until then, points to.

// base "/" game "/" relativePath, the game folder left out when empty; valid until the
// next call.
const char *FS_BuildOSPath(const char *base, const char *game, const char *relativePath);

// NOTE: these two belong to zxFileSystem; callers switch to fileSystem-> when it has them.

class zxFileList {
public:
	int GetNumFiles() const { return list.Num(); }
	const char *GetFile(int index) const { return list[index]; }
	zxStrList list;
};

class zxFileListing {
public:
	virtual ~zxFileListing() {}
	// The extension "/" lists folders, "" every file.
	virtual zxFileList *ListFiles(const char *relativePath, const char *extension, bool sort = false,
								  bool fullRelativePath = false, const char *gamedir = nullptr) = 0;
	virtual void FreeFileList(zxFileList *fileList) = 0;
};

extern zxFileListing *fileListing;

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

// [SECTION] File objects
// Replaced by the file system's base-class bodies of zxFile: until they land, the classes
// that define only Read and Write derive from this to get the typed and text helpers.

#include "framework/File.h"

class zxFileStandIn : public zxFile {
public:
	int Printf(const char *fmt, ...) override ZX_PRINTF_ATTR(2, 3);
	int VPrintf(const char *fmt, va_list arg) override;
	int ReadInt(int &value) override { return Read(&value, 4); }
	int ReadUnsignedInt(unsigned int &value) override { return Read(&value, 4); }
	int ReadShort(short &value) override { return Read(&value, 2); }
	int ReadUnsignedShort(unsigned short &value) override { return Read(&value, 2); }
	int ReadChar(char &value) override { return Read(&value, 1); }
	int ReadUnsignedChar(unsigned char &value) override { return Read(&value, 1); }
	int ReadFloat(float &value) override { return Read(&value, 4); }
	int ReadBool(bool &value) override;
	int ReadString(zxStr &string) override;
	int ReadVec2(zxVec2 &vec) override;
	int ReadVec3(zxVec3 &vec) override;
	int ReadVec4(zxVec4 &vec) override;
	int ReadVec6(zxVec6 &vec) override;
	int ReadMat3(zxMat3 &mat) override;
	bool ReadToken(zxStr &token) override;
	bool ReadLine(zxStr &line) override;
	int WriteInt(const int value) override { return Write(&value, 4); }
	int WriteUnsignedInt(const unsigned int value) override { return Write(&value, 4); }
	int WriteShort(const short value) override { return Write(&value, 2); }
	int WriteUnsignedShort(unsigned short value) override { return Write(&value, 2); }
	int WriteChar(const char value) override { return Write(&value, 1); }
	int WriteUnsignedChar(const unsigned char value) override { return Write(&value, 1); }
	int WriteFloat(const float value) override { return Write(&value, 4); }
	int WriteBool(const bool value) override;
	int WriteString(const char *string) override;
	int WriteVec2(const zxVec2 &vec) override;
	int WriteVec3(const zxVec3 &vec) override;
	int WriteVec4(const zxVec4 &vec) override;
	int WriteVec6(const zxVec6 &vec) override;
	int WriteMat3(const zxMat3 &mat) override;
};

// A read-only file over a caller's data (not owned); replaced by zxFile_Memory.
class zxFileStandIn_Memory : public zxFileStandIn {
public:
	zxFileStandIn_Memory(const char *name, const char *data, int length);
	const char *GetName() override { return name.c_str(); }
	const char *GetFullPath() override { return name.c_str(); }
	int Read(void *buffer, int len) override;
	int Length() override { return length; }
	int Tell() override { return position; }
	int Seek(long offset, fsOrigin_t origin) override;

private:
	zxStr name;
	const char *data;
	int length;
	int position;
};

#endif
