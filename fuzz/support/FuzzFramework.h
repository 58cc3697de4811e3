#ifndef NORV_FUZZ_SUPPORT_FUZZFRAMEWORK_H
#define NORV_FUZZ_SUPPORT_FUZZFRAMEWORK_H

// The command layer for the fuzz targets that drive the framework: the command and variable
// systems (and key input when asked), started once per run and stopped at exit before the
// registry's own destruction, so that no record is left for the leak check.

#include <cstdlib>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/KeyInput.h"
#include "zxlib/Lib.h"

// stopFirst, when given, runs at exit before the layer stops: for what the target started on
// top of it.
inline void FuzzStartCommandLayer(bool withKeys, void (*stopFirst)() = nullptr) {
	static bool keys = false;
	static void (*first)() = nullptr;
	keys = withKeys;
	first = stopFirst;
	zxLib::cvarSystem = cvarSystem;
	cmdSystem->Init();
	cvarSystem->Init();
	zxCVar::RegisterStaticVars();
	if (keys) {
		zxKeyInput::Init();
	}
	atexit([] {
		if (first) {
			first();
		}
		if (keys) {
			zxKeyInput::Shutdown();
		}
		cvarSystem->Shutdown();
		cmdSystem->Shutdown();
	});
}

#endif
