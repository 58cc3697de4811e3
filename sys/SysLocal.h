/*
 * Declares the concrete class behind the sys pointer, through which the game module reaches the
 * platform layer by virtual calls. The display methods are answered right here: those that return
 * a bool say false, the others do nothing. The slot order comes from zxSys, so rearranging the
 * overrides here does not change it.
 */
#ifndef NORV_SYS_SYSLOCAL_H
#define NORV_SYS_SYSLOCAL_H

// The one implementation of the services object: every slot forwards to the platform
// layer's free functions. It adds no data.

#include "sys/Sys.h"

// With override on each method, the compiler rejects a signature that no longer matches its slot
// in zxSys.
class zxSysLocal : public zxSys {
public:
	// The format is argument 2, because the hidden this pointer counts as argument 1.
	void DebugPrintf(const char *fmt, ...) override ZX_SYS_PRINTF(2, 3);
	void DebugVPrintf(const char *fmt, va_list arg) override;
	unsigned int GetMilliseconds() override;
	int GetProcessorId() override;
	void FPU_SetFTZ(bool enable) override;
	void FPU_SetDAZ(bool enable) override;
	bool LockMemory(void *ptr, int bytes) override;
	bool UnlockMemory(void *ptr, int bytes) override;
	bool LGLCD_Init() override { return false; }
	void LGLCD_Shutdown() override {}
	bool LGLCD_Valid() override { return false; }
	void LGLCD_UploadImage(unsigned char *data, int width, int height, bool isMono, bool isForeground) override {}
	// Leaves *buttons unwritten, so a caller has to look at the result first.
	bool LGLCD_ReadSoftButtons(DWORD *buttons) override { return false; }
	void LGLCD_DrawBegin() override {}
	void LGLCD_DrawFinish(bool force) override {}
	void LGLCD_DrawRaw(unsigned char *data, int x, int y, int width, int height, int pitch, bool isMono, bool isForeground, int options) override {}
	void LGLCD_DrawText(const char *text, int x, int y, bool isLarge) override {}
	void LGLCD_DrawShape(int shape, int x, int y, int width, int height, int thickness, bool fill) override {}
	uintptr_t DLL_Load(const char *dllName) override;
	void *DLL_GetProcAddress(uintptr_t dllHandle, const char *procName) override;
	void DLL_Unload(uintptr_t dllHandle) override;
	void DLL_GetFileName(const char *baseName, char *dllName, int maxLength) override;
	sysEvent_t GenerateMouseButtonEvent(int button, bool down) override;
	sysEvent_t GenerateMouseMoveEvent(int deltax, int deltay) override;
	void OpenURL(const char *url, bool quit) override;
	void StartProcess(const char *exeName, bool quit) override;
};

// The instance the sys pointer points to.
extern zxSysLocal sysLocal;

#endif
