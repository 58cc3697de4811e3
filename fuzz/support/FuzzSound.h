#ifndef NORV_FUZZ_SUPPORT_FUZZSOUND_H
#define NORV_FUZZ_SUPPORT_FUZZSOUND_H

// The sound system's readers for fuzz targets: the quiet host, the variables, the critical
// sections and the decoders, started once, with an OpenAL table whose buffers take any data
// (no device is opened) and the input as an in-memory file of the framework's file system.

#include <cstddef>
#include <cstdint>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "fuzz/support/FuzzHost.h"
#include "sound/SoundLocal.h"
#include "sys/Sys.h"
#include "tests/support/TestFileSystem.h"

inline void FuzzStartSound() {
	static bool started = false;
	if (started) {
		return;
	}
	started = true;
	FuzzInitHosts();
	Sys_InitThreads();
	cmdSystem->Init();
	cvarSystem->Init();
	zxCVar::RegisterStaticVars();
	openal.alGetError = []() -> ALenum { return AL_NO_ERROR; };
	openal.alGenBuffers = [](ALsizei n, ALuint *buffers) {
		for (ALsizei i = 0; i < n; i++) {
			buffers[i] = 1;
		}
	};
	openal.alIsBuffer = [](ALuint buffer) -> ALboolean { return buffer != 0 ? AL_TRUE : AL_FALSE; };
	openal.alBufferData = [](ALuint, ALenum, const ALvoid *, ALsizei, ALsizei) {};
	openal.alDeleteBuffers = [](ALsizei, const ALuint *) {};
	zxSampleDecoder::Init();
	soundCacheAllocator.Init();
}

// The input as the file of the given name, for the framework's file system and the library's.
inline void FuzzSoundFile(const char *name, const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzInputAsFile(name, data, size);
	fileSystem = &fs;
}

#endif
