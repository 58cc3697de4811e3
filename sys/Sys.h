#ifndef NORV_SYS_SYS_H
#define NORV_SYS_SYS_H

// Platform services as the game module sees them. No data and no virtual destructor: the
// slot order is part of the module boundary.

#include <cstdarg>

class zxSys {
public:
	virtual void DebugPrintf(const char *fmt, ...) __attribute__((format(printf, 2, 3))) = 0;
	virtual void DebugVPrintf(const char *fmt, va_list arg) = 0;
	virtual unsigned int GetMilliseconds() = 0;
	virtual int GetProcessorId() = 0;
	virtual void FPU_SetFTZ(bool enable) = 0;
	virtual void FPU_SetDAZ(bool enable) = 0;
	virtual bool LockMemory(void *ptr, int bytes) = 0;
	virtual bool UnlockMemory(void *ptr, int bytes) = 0;
	virtual bool LGLCD_Init() = 0;
	virtual void LGLCD_Shutdown() = 0;
	virtual bool LGLCD_Valid() = 0;
	virtual void LGLCD_UploadImage(unsigned char *data, int width, int height, bool isMono, bool isForeground) = 0;
};

extern zxSys *sys;

#endif
