#ifndef NORV_SYS_SYS_H
#define NORV_SYS_SYS_H

// The platform layer as the rest of the engine sees it: paths and files, shared libraries,
// processes, the terminal and log prints, threads with numbered locks and trigger events,
// the clock, processor flags, and the services object handed to the game module.
//
// [SECTION] Records and numbers shared with the game module
// [SECTION] Entry, paths, files and processes
// [SECTION] Prints and errors
// [SECTION] Threads, locks and processor flags
// [SECTION] Services object

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

class zxStr;
template<class type> class zxList;
typedef zxList<zxStr> zxStrList;
struct SDL_Thread;

#if defined(__GNUC__)
#define ZX_SYS_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#define ZX_SYS_NORETURN __attribute__((noreturn))
#else
#define ZX_SYS_PRINTF(fmtIndex, firstArg)
#define ZX_SYS_NORETURN
#endif

// [SECTION] Records and numbers shared with the game module

typedef uint32_t DWORD;

enum sysPath_t {
	PATH_BASE = 0,
	PATH_CONFIG = 1,
	PATH_SAVE = 2,
	PATH_EXE = 3
};

enum cpuidSimd_t {
	CPUID_NONE = 0x00000,
	CPUID_UNSUPPORTED = 0x00001,
	CPUID_GENERIC = 0x00002,
	CPUID_MMX = 0x00010,
	CPUID_SSE = 0x00040,
	CPUID_SSE2 = 0x00080,
	CPUID_SSE3 = 0x00100
};

enum sysEventType_t {
	SE_NONE = 0,      // no event; also the end of the queue
	SE_KEY = 1,       // evValue key number, evValue2 1 down / 0 up
	SE_CHAR = 2,      // evValue character 0-255 (ISO-8859-1)
	SE_MOUSE = 3,     // evValue / evValue2 relative motion
	SE_MOUSE_ABS = 4, // evValue / evValue2 absolute position
	SE_JOYSTICK = 5,  // evValue axis 0-5, evValue2 -100..100
	SE_CONSOLE = 6    // evPtr: command text from Mem_Alloc, freed by the consumer with Mem_Free
};

struct sysEvent_t {
	sysEventType_t evType;
	int evValue;
	int evValue2;
	int evPtrLength; // bytes at evPtr, the terminator included for SE_CONSOLE
	void *evPtr;
};

static_assert(sizeof(sysEvent_t) == 24, "sysEvent_t is shared with the game module and the journal");
static_assert(offsetof(sysEvent_t, evValue) == 4, "sysEvent_t layout");
static_assert(offsetof(sysEvent_t, evValue2) == 8, "sysEvent_t layout");
static_assert(offsetof(sysEvent_t, evPtrLength) == 12, "sysEvent_t layout");
static_assert(offsetof(sysEvent_t, evPtr) == 16, "sysEvent_t layout");

enum {
	CRITICAL_SECTION_ZERO = 0,
	CRITICAL_SECTION_ONE,
	CRITICAL_SECTION_TWO,
	CRITICAL_SECTION_THREE,
	CRITICAL_SECTION_SYS // guards the trigger-event flags; for the platform layer only
};
const int MAX_CRITICAL_SECTIONS = 5;

enum {
	TRIGGER_EVENT_ZERO = 0, // wakes the download thread
	TRIGGER_EVENT_ONE,      // a tic has finished
	TRIGGER_EVENT_TWO,
	TRIGGER_EVENT_THREE
};
const int MAX_TRIGGER_EVENTS = 4;

typedef int (*xthread_t)(void *);

// Owned by the thread's creator; the registry only points to it, and the name is not copied.
struct xthreadInfo {
	const char *name;
	SDL_Thread *threadHandle;
	unsigned long threadId;
};

// [SECTION] Entry, paths, files and processes

bool Sys_GetPath(sysPath_t type, zxStr &path);
void Sys_Mkdir(const char *path);
bool Sys_IsFile(const char *path);
bool Sys_IsDirectory(const char *path);
// Entry count, or -1 when the folder cannot be opened. The extension "/" lists folders only.
int Sys_ListFiles(const char *directory, const char *extension, zxStrList &list);
time_t Sys_FileTimeStamp(FILE *fp);
// Puts a finished file in the place of another in one step that a crash or a power loss
// cannot cut: the file's data reaches the disk before the rename, the folder's entry after
// it. The file must hold expectedLength bytes: a shorter one is a full disk that closing
// the file did not report. On failure the file is removed and the destination is left as
// it was.
bool Sys_ReplaceFile(const char *fromOSPath, const char *toOSPath, long long expectedLength);

uintptr_t Sys_DLL_Load(const char *path);
void *Sys_DLL_GetProcAddress(uintptr_t handle, const char *sym);
void Sys_DLL_Unload(uintptr_t handle);

void Sys_Quit() ZX_SYS_NORETURN;
int Sys_GetSystemRam();
// Has the C heap keep blocks of up to 32 MB for reuse instead of mapping each afresh and
// handing it back when freed, with at most 64 MB of freed memory held at its top: a level
// load then pays the kernel's page faults for its largest pictures once, not per picture.
// Called once at program start; harmless again.
void Sys_KeepLargeBlocks();
int Sys_GetDriveFreeSpace(const char *path);
void Sys_SetPhysicalWorkMemory(int minBytes, int maxBytes);
bool Sys_LockMemory(void *ptr, int bytes);
bool Sys_UnlockMemory(void *ptr, int bytes);

// The text comes from SDL: release it with Sys_FreeClipboardData.
char *Sys_GetClipboardData();
void Sys_FreeClipboardData(char *data);
void Sys_SetClipboardData(const char *string);

void Sys_ShowConsole(int visLevel, bool quitOnClose);
void Sys_Init();
void Sys_Shutdown();

// Date and time of a file's stamp for the saved-game lists, after sys_lang.
const char *Sys_TimeStampToStr(time_t timeStamp);

// [SECTION] Prints and errors

// Terminal and console log, from any thread; the half-typed terminal line is kept intact.
void Sys_Printf(const char *msg, ...) ZX_SYS_PRINTF(1, 2);
void Sys_VPrintf(const char *msg, va_list arg);
void Sys_DebugPrintf(const char *fmt, ...) ZX_SYS_PRINTF(1, 2);
void Sys_DebugVPrintf(const char *fmt, va_list arg);
void Sys_Error(const char *error, ...) ZX_SYS_PRINTF(1, 2) ZX_SYS_NORETURN;
// The one lock of the print path: every print, the common object's included, and the
// terminal line take it, so that printing threads never wait on each other in a circle.
// Recursive: a holder may print.
void Sys_LockPrints();
void Sys_UnlockPrints();
// Holds the print lock for a scope.
class zxPrintLock {
public:
	zxPrintLock() { Sys_LockPrints(); }
	~zxPrintLock() { Sys_UnlockPrints(); }
	zxPrintLock(const zxPrintLock &) = delete;
	zxPrintLock &operator=(const zxPrintLock &) = delete;
};
// A complete line from standard input, or null; main thread only.
char *Sys_ConsoleInput();

// [SECTION] Threads, locks and processor flags

void Sys_InitThreads();
void Sys_ShutdownThreads();
void Sys_EnterCriticalSection(int index = CRITICAL_SECTION_ZERO);
void Sys_LeaveCriticalSection(int index = CRITICAL_SECTION_ZERO);
void Sys_WaitForEvent(int index = TRIGGER_EVENT_ZERO);
void Sys_TriggerEvent(int index = TRIGGER_EVENT_ZERO);
// Threads asleep on the event that no trigger has been handed to yet: how a thread knows
// that another one is already waiting.
int Sys_EventWaiters(int index = TRIGGER_EVENT_ZERO);
void Sys_CreateThread(xthread_t function, void *parms, xthreadInfo &info, const char *name);
void Sys_DestroyThread(xthreadInfo &info);
const char *Sys_GetThreadName(int *index = nullptr);
bool Sys_IsMainThread();
void Sys_Sleep(int msec);
unsigned int Sys_Milliseconds();
int Sys_GetProcessorId();
void Sys_FPU_SetFTZ(bool enable);
void Sys_FPU_SetDAZ(bool enable);
void Sys_FPU_SetPrecision();

// [SECTION] Services object

// The platform services handed to the game module. No data and no virtual destructor: the
// slot order is part of the module boundary.
class zxSys {
public:
	virtual void DebugPrintf(const char *fmt, ...) ZX_SYS_PRINTF(2, 3) = 0;
	virtual void DebugVPrintf(const char *fmt, va_list arg) = 0;
	virtual unsigned int GetMilliseconds() = 0;
	virtual int GetProcessorId() = 0;
	virtual void FPU_SetFTZ(bool enable) = 0;
	virtual void FPU_SetDAZ(bool enable) = 0;
	virtual bool LockMemory(void *ptr, int bytes) = 0;
	virtual bool UnlockMemory(void *ptr, int bytes) = 0;
	// The external LCD display does not exist on this platform: these do nothing.
	virtual bool LGLCD_Init() = 0;
	virtual void LGLCD_Shutdown() = 0;
	virtual bool LGLCD_Valid() = 0;
	virtual void LGLCD_UploadImage(unsigned char *data, int width, int height, bool isMono, bool isForeground) = 0;
	virtual bool LGLCD_ReadSoftButtons(DWORD *buttons) = 0;
	virtual void LGLCD_DrawBegin() = 0;
	virtual void LGLCD_DrawFinish(bool force) = 0;
	virtual void LGLCD_DrawRaw(unsigned char *data, int x, int y, int width, int height, int pitch, bool isMono, bool isForeground, int options) = 0;
	virtual void LGLCD_DrawText(const char *text, int x, int y, bool isLarge) = 0;
	virtual void LGLCD_DrawShape(int shape, int x, int y, int width, int height, int thickness, bool fill) = 0;
	virtual uintptr_t DLL_Load(const char *dllName) = 0;
	virtual void *DLL_GetProcAddress(uintptr_t dllHandle, const char *procName) = 0;
	virtual void DLL_Unload(uintptr_t dllHandle) = 0;
	virtual void DLL_GetFileName(const char *baseName, char *dllName, int maxLength) = 0;
	// Build an event without queueing it.
	virtual sysEvent_t GenerateMouseButtonEvent(int button, bool down) = 0;
	virtual sysEvent_t GenerateMouseMoveEvent(int deltax, int deltay) = 0;
	virtual void OpenURL(const char *url, bool quit) = 0;
	virtual void StartProcess(const char *exeName, bool quit) = 0;
};

static_assert(sizeof(zxSys) == sizeof(void *), "zxSys is shared with the game module: a virtual table and no data");

extern zxSys *sys;

// Points sys at the platform's object; every program's composition root calls it first
// (see framework/Services.h).
void Sys_InstallServices();

#endif
