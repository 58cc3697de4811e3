#ifndef NORV_FUZZ_SUPPORT_FUZZSOUND_H
#define NORV_FUZZ_SUPPORT_FUZZSOUND_H

// The sound system's readers for fuzz targets: the quiet host, the variables, the critical
// sections and the decoders, started once, with an OpenAL table whose buffers take any data
// (no device is opened) and the input as an in-memory file of the framework's file system.

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A new world, playing, on the started system with no voices and the clock at 0.
inline zxSoundWorldLocal *FuzzPlayingWorld() {
	soundSystemLocal.isInitialized = true;
	soundSystemLocal.openalSourceCount = 0;
	soundSystemLocal.CurrentSoundTime = 0;
	zxSoundWorldLocal *world = new zxSoundWorldLocal();
	world->Init(nullptr);
	soundSystemLocal.SetPlayingSoundWorld(world);
	return world;
}

inline void FuzzEndWorld(zxSoundWorldLocal *world) {
	soundSystemLocal.SetPlayingSoundWorld(nullptr);
	delete world;
	soundSystemLocal.isInitialized = false;
}

// Reads an input as little-endian values; past its end every byte is 0.
class zxCallReader {
public:
	zxCallReader(const uint8_t *data, size_t size) : data(data), size(size) {}
	// Whether bytes more are left (one by default).
	bool More(size_t bytes = 1) const { return at + bytes <= size; }
	uint8_t Byte() { return at < size ? data[at++] : 0; }
	int Int() {
		uint32_t v = 0;
		for (int i = 0; i < 4; i++) {
			v |= static_cast<uint32_t>(Byte()) << (8 * i);
		}
		return static_cast<int>(v);
	}
	float Float() {
		const uint32_t v = static_cast<uint32_t>(Int());
		float f;
		memcpy(&f, &v, sizeof(f));
		return f;
	}

private:
	const uint8_t *data;
	size_t size;
	size_t at = 0;
};

#endif
