// The dedicated server's OpenAL: no device, no context, no extension and no error, so the
// sound system starts without sound and norvded never links the library. Out-parameters
// are left as the caller set them.

#include <AL/al.h>
#include <AL/alc.h>

extern "C" {

// Empty rather than null, so a caller can print or search the result without a null check,
// whichever param it asks for.
AL_API const ALchar *AL_APIENTRY alGetString(ALenum param) {
	return "";
}
// Holds after each call here, even alGenBuffers, which creates nothing: a caller cannot learn from
// this that its buffers or sources do not exist.
AL_API ALenum AL_APIENTRY alGetError(void) {
	return AL_NO_ERROR;
}
AL_API ALboolean AL_APIENTRY alIsSource(ALuint source) {
	return AL_FALSE;
}
AL_API ALint AL_APIENTRY alGetInteger(ALenum param) {
	return 0;
}
AL_API ALenum AL_APIENTRY alGetEnumValue(const ALchar *ename) {
	return 0;
}
// Null for every name, in step with alIsExtensionPresent: code that asks for the extension first
// never gets as far as calling through this pointer.
AL_API void *AL_APIENTRY alGetProcAddress(const ALchar *fname) {
	return nullptr;
}
AL_API ALboolean AL_APIENTRY alIsExtensionPresent(const ALchar *extname) {
	return AL_FALSE;
}
AL_API ALboolean AL_APIENTRY alIsBuffer(ALuint buffer) {
	return AL_FALSE;
}

// No names are written: after a call with n = 4 the four elements hold what they held before, so a
// caller that reads them must have set them first.
AL_API void AL_APIENTRY alGenBuffers(ALsizei n, ALuint *buffers) {}
AL_API void AL_APIENTRY alDeleteBuffers(ALsizei n, const ALuint *buffers) {}
AL_API void AL_APIENTRY alBufferData(ALuint buffer, ALenum format, const ALvoid *data, ALsizei size, ALsizei samplerate) {}
AL_API void AL_APIENTRY alGenSources(ALsizei n, ALuint *sources) {}
AL_API void AL_APIENTRY alDeleteSources(ALsizei n, const ALuint *sources) {}
AL_API void AL_APIENTRY alSourcei(ALuint source, ALenum param, ALint value) {}
AL_API void AL_APIENTRY alSourcef(ALuint source, ALenum param, ALfloat value) {}
AL_API void AL_APIENTRY alSource3i(ALuint source, ALenum param, ALint value1, ALint value2, ALint value3) {}
AL_API void AL_APIENTRY alSource3f(ALuint source, ALenum param, ALfloat value1, ALfloat value2, ALfloat value3) {}
// A caller polling a source's state or its count of processed buffers reads back its own starting
// value, so a loop that waits for that value to change would not end.
AL_API void AL_APIENTRY alGetSourcei(ALuint source, ALenum param, ALint *value) {}
AL_API void AL_APIENTRY alSourcePlay(ALuint source) {}
AL_API void AL_APIENTRY alSourcePause(ALuint source) {}
AL_API void AL_APIENTRY alSourceStop(ALuint source) {}
AL_API void AL_APIENTRY alSourceQueueBuffers(ALuint source, ALsizei nb, const ALuint *buffers) {}
AL_API void AL_APIENTRY alSourceUnqueueBuffers(ALuint source, ALsizei nb, ALuint *buffers) {}
AL_API void AL_APIENTRY alListenerf(ALenum param, ALfloat value) {}
// Not among the library's documented no-ops, but the sound system's table names it.
AL_API void AL_APIENTRY alListener3f(ALenum param, ALfloat value1, ALfloat value2, ALfloat value3) {}
AL_API void AL_APIENTRY alListenerfv(ALenum param, const ALfloat *values) {}

// Null for any name, the default device's null included. This is where a caller can tell that
// there is no sound.
ALC_API ALCdevice *ALC_APIENTRY alcOpenDevice(const ALCchar *devicename) {
	return nullptr;
}
ALC_API ALCboolean ALC_APIENTRY alcCloseDevice(ALCdevice *device) {
	return ALC_FALSE;
}
ALC_API ALCcontext *ALC_APIENTRY alcCreateContext(ALCdevice *device, const ALCint *attrlist) {
	return nullptr;
}
// False even for a null context, a request that a real library grants as releasing the current
// one.
ALC_API ALCboolean ALC_APIENTRY alcMakeContextCurrent(ALCcontext *context) {
	return ALC_FALSE;
}
// Stays clear even after alcOpenDevice or alcCreateContext returned null, so their failure shows
// only in the pointer.
ALC_API ALCenum ALC_APIENTRY alcGetError(ALCdevice *device) {
	return ALC_NO_ERROR;
}
ALC_API void *ALC_APIENTRY alcGetProcAddress(ALCdevice *device, const ALCchar *funcname) {
	return nullptr;
}
ALC_API ALCboolean ALC_APIENTRY alcIsExtensionPresent(ALCdevice *device, const ALCchar *extname) {
	return ALC_FALSE;
}
// Null, unlike alGetString's "".
ALC_API const ALCchar *ALC_APIENTRY alcGetString(ALCdevice *device, ALCenum param) {
	return nullptr;
}

// With size = 1 the one value is still not stored; a caller needs a usable default in it
// beforehand.
ALC_API void ALC_APIENTRY alcGetIntegerv(ALCdevice *device, ALCenum param, ALCsizei size, ALCint *values) {}
ALC_API void ALC_APIENTRY alcProcessContext(ALCcontext *context) {}
ALC_API void ALC_APIENTRY alcSuspendContext(ALCcontext *context) {}
ALC_API void ALC_APIENTRY alcDestroyContext(ALCcontext *context) {}

} // extern "C"
