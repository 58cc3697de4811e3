#ifndef NORV_TESTS_SUPPORT_TESTHOST_H
#define NORV_TESTS_SUPPORT_TESTHOST_H

// Host objects for library tests: prints and warnings are recorded, Error throws
// zxException as the framework does, FatalError throws zxTestFatalError instead of ending
// the process so tests can assert on it.

#include <string>
#include <vector>

#include "framework/Common.h"
#include "sys/Sys.h"
#include "zxlib/Lib.h"

struct zxTestFatalError {
	std::string message;
};

class zxTestCommon : public zxCommon {
public:
	std::string printed;                // everything that reached VPrintf, in order
	std::vector<std::string> warnings;  // texts given to Warning
	std::vector<std::string> dwarnings; // texts given to DWarning
	std::vector<std::string> errors;    // texts given to Error and FatalError

	void Reset();

	void Init(int, char **) override {}
	void Shutdown() override {}
	void Quit() override {}
	bool IsInitialized() const override { return true; }
	void Frame() override {}
	void GUIFrame(bool, bool) override {}
	void Async() override {}
	void StartupVariable(const char *, bool) override {}
	void InitTool(const toolFlag_t, const zxDict *) override {}
	void ActivateTool(bool) override {}
	void WriteConfigToFile(const char *) override {}
	void WriteFlaggedCVarsToFile(const char *, int, const char *) override {}
	void DebuggerCheckBreakpoint(zxInterpreter *, zxProgram *, int) override {}
	void BeginRedirect(char *, int, void (*)(const char *)) override {}
	void EndRedirect() override {}
	void SetRefreshOnPrint(bool) override {}
	void APrintf(const char *, ...) override {}
	double GetAsyncTime() override { return 0.0; }
	void FixupKeyTranslations(const char *, char *, int) override {}
	void MaterialKeyForBinding(const char *, char *, char *, bool &) override {}
	void SetGameSensitivityFactor(float) override {}
	bool CanUseOpenAL() override { return false; }
	void Printf(const char *fmt, ...) override;
	void VPrintf(const char *fmt, va_list arg) override;
	void DPrintf(const char *fmt, ...) override;
	void VerbosePrintf(const char *, ...) override {}
	void VerboseWarning(const char *, ...) override {}
	void Warning(const char *fmt, ...) override;
	void DWarning(const char *fmt, ...) override;
	void PrintWarnings() override {}
	void ClearWarnings(const char *) override { warnings.clear(); }
	[[noreturn]] void Error(const char *fmt, ...) override;
	[[noreturn]] void FatalError(const char *fmt, ...) override;
	const zxLangDict *GetLanguageDict() override { return nullptr; }
	const char *KeysFromBinding(const char *) override { return ""; }
	const char *BindingFromKey(const char *) override { return ""; }
	int ButtonState(int) override { return 0; }
	int KeyState(int) override { return 0; }
};

class zxTestSys : public zxSys {
public:
	std::string debugPrinted;
	int lockCalls = 0;
	int unlockCalls = 0;

	void DebugPrintf(const char *fmt, ...) override;
	void DebugVPrintf(const char *fmt, va_list arg) override;
	int processorId = 0; // what GetProcessorId reports

	unsigned int GetMilliseconds() override { return 0; }
	int GetProcessorId() override { return processorId; }
	void FPU_SetFTZ(bool) override {}
	void FPU_SetDAZ(bool) override {}
	bool LockMemory(void *, int) override { lockCalls++; return true; }
	bool UnlockMemory(void *, int) override { unlockCalls++; return true; }
	bool LGLCD_Init() override { return false; }
	void LGLCD_Shutdown() override {}
	bool LGLCD_Valid() override { return false; }
	void LGLCD_UploadImage(unsigned char *, int, int, bool, bool) override {}
	bool LGLCD_ReadSoftButtons(DWORD *) override { return false; }
	void LGLCD_DrawBegin() override {}
	void LGLCD_DrawFinish(bool) override {}
	void LGLCD_DrawRaw(unsigned char *, int, int, int, int, int, bool, bool, int) override {}
	void LGLCD_DrawText(const char *, int, int, bool) override {}
	void LGLCD_DrawShape(int, int, int, int, int, int, bool) override {}
	uintptr_t DLL_Load(const char *) override { return 0; }
	void *DLL_GetProcAddress(uintptr_t, const char *) override { return nullptr; }
	void DLL_Unload(uintptr_t) override {}
	void DLL_GetFileName(const char *, char *dllName, int maxLength) override {
		if (maxLength > 0) {
			dllName[0] = '\0';
		}
	}
	sysEvent_t GenerateMouseButtonEvent(int, bool) override { return sysEvent_t{}; }
	sysEvent_t GenerateMouseMoveEvent(int, int) override { return sysEvent_t{}; }
	void OpenURL(const char *, bool) override {}
	void StartProcess(const char *, bool) override {}
};

// The hosts installed by the test main before zxLib::Init.
zxTestCommon &TestCommon();
zxTestSys &TestSys();

// Makes the recording hosts the engine's and the library's (and the test file system the
// library's); the caller then starts the library. A failed zxAssert, whose text the
// recording host would keep to itself, ends the program with that text on stderr.
void InstallTestHosts();

#endif
