#ifndef NORV_FRAMEWORK_COMMON_H
#define NORV_FRAMEWORK_COMMON_H

// The engine's central interface. The game module calls it through its virtual table, so
// the slot order below is part of the module boundary: add nothing in between.

#include <atomic>
#include <cstdarg>

class zxDict;
class zxLangDict;
class zxInterpreter;
class zxProgram;

#if defined(__GNUC__)
#define ZX_PRINTF_ATTR(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define ZX_PRINTF_ATTR(fmtIndex, firstArg)
#endif

enum toolFlag_t {
	EDITOR_NONE = 0,
	EDITOR_TERRANE = 2,
	EDITOR_GUI = 4,
	EDITOR_DEBUGGER = 8,
	EDITOR_SCRIPT = 16,
	EDITOR_LIGHT = 32,
	EDITOR_SOUND = 64,
	EDITOR_DECL = 128,
	EDITOR_AF = 256,
	EDITOR_PARTICLE = 512,
	EDITOR_AAS = 1024,
	EDITOR_MATERIAL = 2048
};

// The code of the error being handled; ERP_NONE while none is.
enum errorParm_t {
	ERP_NONE = 0,
	ERP_FATAL = 1, // shuts the engine down and ends the process
	ERP_DROP = 2,  // drops the current game; the frame loop catches it
	ERP_DISCONNECT = 3
};

class zxCommon {
public:
	virtual ~zxCommon() {}

	virtual void Init(int argc, char **argv) = 0;
	virtual void Shutdown() = 0;
	virtual void Quit() = 0;
	virtual bool IsInitialized() const = 0;
	virtual void Frame() = 0;
	virtual void GUIFrame(bool execCmd, bool network) = 0;
	virtual void Async() = 0;
	virtual void StartupVariable(const char *match, bool once) = 0;
	virtual void InitTool(const toolFlag_t tool, const zxDict *dict) = 0;
	virtual void ActivateTool(bool active) = 0;
	virtual void WriteConfigToFile(const char *filename) = 0;
	virtual void WriteFlaggedCVarsToFile(const char *filename, int flags, const char *setCmd) = 0;
	virtual void DebuggerCheckBreakpoint(zxInterpreter *interpreter, zxProgram *program, int instructionPointer) = 0;
	virtual void BeginRedirect(char *buffer, int buffersize, void (*flush)(const char *)) = 0;
	virtual void EndRedirect() = 0;
	virtual void SetRefreshOnPrint(bool set) = 0;
	virtual void APrintf(const char *fmt, ...) ZX_PRINTF_ATTR(2, 3) = 0;
	virtual double GetAsyncTime() = 0;
	virtual void FixupKeyTranslations(const char *src, char *dst, int lengthAllowed) = 0;
	// keyMaterial and key hold 256 characters each.
	virtual void MaterialKeyForBinding(const char *binding, char *keyMaterial, char *key, bool &isBound) = 0;
	virtual void SetGameSensitivityFactor(float factor) = 0;
	virtual bool CanUseOpenAL() = 0;
	virtual void Printf(const char *fmt, ...) ZX_PRINTF_ATTR(2, 3) = 0;
	virtual void VPrintf(const char *fmt, va_list arg) = 0;
	virtual void DPrintf(const char *fmt, ...) ZX_PRINTF_ATTR(2, 3) = 0;
	virtual void VerbosePrintf(const char *fmt, ...) ZX_PRINTF_ATTR(2, 3) = 0;
	virtual void VerboseWarning(const char *fmt, ...) ZX_PRINTF_ATTR(2, 3) = 0;
	virtual void Warning(const char *fmt, ...) ZX_PRINTF_ATTR(2, 3) = 0;
	virtual void DWarning(const char *fmt, ...) ZX_PRINTF_ATTR(2, 3) = 0;
	virtual void PrintWarnings() = 0;
	virtual void ClearWarnings(const char *reason) = 0;
	[[noreturn]] virtual void Error(const char *fmt, ...) ZX_PRINTF_ATTR(2, 3) = 0;
	[[noreturn]] virtual void FatalError(const char *fmt, ...) ZX_PRINTF_ATTR(2, 3) = 0;
	virtual const zxLangDict *GetLanguageDict() = 0;
	virtual const char *KeysFromBinding(const char *bind) = 0;
	virtual const char *BindingFromKey(const char *key) = 0;
	virtual int ButtonState(int key) = 0;
	virtual int KeyState(int key) = 0;
};

extern zxCommon *common;

// toolFlag_t bits of the active tools. Atomic: the script debugger's thread sets and clears
// its own bit while the main thread reads the others.
extern std::atomic<int> com_editors;
// An in-game editor is active.
extern bool com_editorActive;
// Set by the offline compiler commands while they run.
extern bool com_editorCMDActive;
// Tics run since start; advanced by the tic thread inside critical section 0 and read by
// the main thread without the lock, hence atomic.
extern std::atomic<int> com_ticNumber;

#endif
