#ifndef NORV_TESTS_SUPPORT_NULLCONSOLE_H
#define NORV_TESTS_SUPPORT_NULLCONSOLE_H

// A console that takes nothing and shows nothing, for hosts that need one to exist.

#include "framework/Console.h"

class zxNullConsole : public zxConsole {
public:
	void Init() override {}
	void Shutdown() override {}
	void LoadGraphics() override {}
	bool ProcessEvent(const sysEvent_t *, bool) override { return false; }
	bool Active() override { return false; }
	void ClearNotifyLines() override {}
	void Close() override {}
	void Draw(bool) override {}
	void Print(const char *) override {}
	void PrintOverlay(zxOverlayHandle &, justify_t, const char *, bool, int, ...) override {}
};

#endif
