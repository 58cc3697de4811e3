#ifndef NORV_FUZZ_SUPPORT_FUZZSOUNDDECLS_H
#define NORV_FUZZ_SUPPORT_FUZZSOUNDDECLS_H

// For one input: the sound system with a sample cache and the declaration manager over the
// fuzz file system, so every shader an input names is a default and every sample the beep.
// Both are made anew for each input, as the names pile up otherwise.

#include "framework/DeclManagerLocal.h"
#include "fuzz/support/FuzzSound.h"

class zxFuzzSoundDecls {
public:
	zxFuzzSoundDecls() {
		FuzzStartSound();
		FuzzSoundFile("sound/none", nullptr, 0);
		cache = new zxSoundCache();
		soundSystemLocal.soundCache = cache;
		declManagerLocal.Init();
	}
	~zxFuzzSoundDecls() {
		declManagerLocal.Shutdown();
		soundSystemLocal.soundCache = nullptr;
		delete cache;
	}
	zxFuzzSoundDecls(const zxFuzzSoundDecls &) = delete;
	zxFuzzSoundDecls &operator=(const zxFuzzSoundDecls &) = delete;

private:
	zxSoundCache *cache = nullptr;
};

#endif
