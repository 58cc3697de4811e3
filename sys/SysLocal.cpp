// The services object handed to the game module, the user-interface language setting and
// the date format of the saved-game lists.

#include "sys/SysLocal.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/KeyInput.h"
#include "zxlib/Str.h"

// Holds the one services object, points sys at it and passes the game module's calls on to the
// Sys_ functions. A few methods do work of their own: they build a library file name or fill an
// event record that the caller receives by value. Sys_TimeStampToStr stands apart from the object
// and reads sys_lang as it formats, so a language change shows from the next call.
static const char *sysLanguageNames[] = {
	"english", "spanish", "italian", "german", "french", "russian", "polish", "korean", "japanese", "chinese", nullptr
};

static zxCVar sys_lang("sys_lang", "english", CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_STATIC, "", sysLanguageNames,
					   zxCmdSystem::ArgCompletion_String<sysLanguageNames>);

zxSysLocal sysLocal;

void Sys_InstallServices() {
	sys = &sysLocal;
}

// The variable arguments can only be passed on as a va_list, hence the call to the V form.
void zxSysLocal::DebugPrintf(const char *fmt, ...) {
	va_list argptr;
	va_start(argptr, fmt);
	Sys_DebugVPrintf(fmt, argptr);
	va_end(argptr);
}

void zxSysLocal::DebugVPrintf(const char *fmt, va_list arg) {
	Sys_DebugVPrintf(fmt, arg);
}

unsigned int zxSysLocal::GetMilliseconds() {
	return Sys_Milliseconds();
}

int zxSysLocal::GetProcessorId() {
	return Sys_GetProcessorId();
}

void zxSysLocal::FPU_SetFTZ(bool enable) {
	Sys_FPU_SetFTZ(enable);
}

void zxSysLocal::FPU_SetDAZ(bool enable) {
	Sys_FPU_SetDAZ(enable);
}

bool zxSysLocal::LockMemory(void *ptr, int bytes) {
	return Sys_LockMemory(ptr, bytes);
}

bool zxSysLocal::UnlockMemory(void *ptr, int bytes) {
	return Sys_UnlockMemory(ptr, bytes);
}

uintptr_t zxSysLocal::DLL_Load(const char *dllName) {
	return Sys_DLL_Load(dllName);
}

void *zxSysLocal::DLL_GetProcAddress(uintptr_t dllHandle, const char *procName) {
	return Sys_DLL_GetProcAddress(dllHandle, procName);
}

void zxSysLocal::DLL_Unload(uintptr_t dllHandle) {
	Sys_DLL_Unload(dllHandle);
}

void zxSysLocal::DLL_GetFileName(const char *baseName, char *dllName, int maxLength) {
	// A negative size would turn into a huge size_t below. dllName is left untouched.
	if (maxLength < 1) {
		return;
	}
	// Cuts the name to fit, terminator included: "game" with maxLength 6 gives "game.".
	snprintf(dllName, (size_t)maxLength, "%s.so", baseName);
}

sysEvent_t zxSysLocal::GenerateMouseButtonEvent(int button, bool down) {
	sysEvent_t ev = {};
	ev.evType = SE_KEY;
	// Buttons count from 1: button 1 is K_MOUSE1, button 3 is K_MOUSE1 + 2.
	ev.evValue = K_MOUSE1 + button - 1;
	ev.evValue2 = down ? 1 : 0;
	return ev;
}

sysEvent_t zxSysLocal::GenerateMouseMoveEvent(int deltax, int deltay) {
	sysEvent_t ev = {};
	ev.evType = SE_MOUSE;
	ev.evValue = deltax;
	ev.evValue2 = deltay;
	return ev;
}

const char *Sys_TimeStampToStr(time_t timeStamp) {
	// Shared by all calls: the next one overwrites the text.
	static char timeString[1024];
	struct tm t;
	if (!localtime_r(&timeStamp, &t)) {
		timeString[0] = '\0';
		return timeString;
	}
	if (zxStr::Icmp(sys_lang.GetString(), "english") == 0) {
		// Hours 0 and 12 both leave 0 and print as 12; hour 13 prints as 01 with "pm".
		int hour = t.tm_hour % 12;
		snprintf(timeString, sizeof(timeString), "%02d/%02d/%d\t%02d:%02d%s", t.tm_mon + 1, t.tm_mday,
				 t.tm_year + 1900, hour == 0 ? 12 : hour, t.tm_min, t.tm_hour < 12 ? "am" : "pm");
	} else {
		snprintf(timeString, sizeof(timeString), "%02d/%02d/%d\t%02d:%02d", t.tm_mday, t.tm_mon + 1,
				 t.tm_year + 1900, t.tm_hour, t.tm_min);
	}
	return timeString;
}
