// The OpenAL table of the client (the library) or of the dedicated server (inert).

#include "sound/OpenAL.h"

#if defined(NORV_DEDICATED)

namespace {
ALCboolean NoExtension(ALCdevice *, const ALCchar *) {
	return ALC_FALSE;
}
const ALCchar *NoString(ALCdevice *, ALCenum) {
	return nullptr;
}
ALCdevice *NoDevice(const ALCchar *) {
	return nullptr;
}
ALCboolean NoClose(ALCdevice *) {
	return ALC_FALSE;
}
ALCcontext *NoContext(ALCdevice *, const ALCint *) {
	return nullptr;
}
void NoContextCall(ALCcontext *) {}
ALCboolean NoMakeCurrent(ALCcontext *) {
	return ALC_FALSE;
}
ALCenum NoAlcError(ALCdevice *) {
	return ALC_NO_ERROR;
}
void *NoAlcProc(ALCdevice *, const ALCchar *) {
	return nullptr;
}
void NoIntegers(ALCdevice *, ALCenum, ALCsizei, ALCint *) {}
const ALchar *NoAlString(ALenum) {
	return nullptr;
}
ALenum NoAlError() {
	return AL_NO_ERROR;
}
void *NoAlProc(const ALchar *) {
	return nullptr;
}
void NoNames(ALsizei, ALuint *) {}
void NoDelete(ALsizei, const ALuint *) {}
void NoSourcef(ALuint, ALenum, ALfloat) {}
void NoSourcei(ALuint, ALenum, ALint) {}
void NoGetSourcei(ALuint, ALenum, ALint *) {}
void NoSourceCall(ALuint) {}
ALboolean NoIsBuffer(ALuint) {
	return AL_FALSE;
}
void NoBufferData(ALuint, ALenum, const ALvoid *, ALsizei, ALsizei) {}
void NoListenerf(ALenum, ALfloat) {}
void NoListener3f(ALenum, ALfloat, ALfloat, ALfloat) {}
void NoListenerfv(ALenum, const ALfloat *) {}
void NoSource3f(ALuint, ALenum, ALfloat, ALfloat, ALfloat) {}
void NoSource3i(ALuint, ALenum, ALint, ALint, ALint) {}
void NoQueue(ALuint, ALsizei, const ALuint *) {}
void NoUnqueue(ALuint, ALsizei, ALuint *) {}

const zxOpenAL programTable = {
	NoExtension, NoString, NoDevice, NoClose, NoContext, NoContextCall, NoMakeCurrent, NoContextCall,
	NoContextCall, NoAlcError, NoAlcProc, NoIntegers, NoAlString, NoAlError, NoAlProc, NoNames, NoDelete,
	NoSourcef, NoSourcei, NoGetSourcei, NoSourceCall, NoSourceCall, NoNames, NoDelete, NoIsBuffer, NoBufferData,
	NoListenerf, NoListener3f, NoListenerfv, NoIsBuffer, NoSource3f, NoSource3i, NoSourceCall, NoQueue, NoUnqueue,
};
} // namespace

#else

namespace {
const zxOpenAL programTable = {
	alcIsExtensionPresent, alcGetString, alcOpenDevice, alcCloseDevice, alcCreateContext, alcDestroyContext,
	alcMakeContextCurrent, alcSuspendContext, alcProcessContext, alcGetError, alcGetProcAddress, alcGetIntegerv,
	alGetString, alGetError, alGetProcAddress, alGenSources, alDeleteSources, alSourcef, alSourcei, alGetSourcei,
	alSourcePlay, alSourceStop, alGenBuffers, alDeleteBuffers, alIsBuffer, alBufferData,
	alListenerf, alListener3f, alListenerfv, alIsSource, alSource3f, alSource3i, alSourcePause,
	alSourceQueueBuffers, alSourceUnqueueBuffers,
};
} // namespace

#endif

zxOpenAL openal = programTable;

const zxOpenAL &OpenAL_ProgramTable() {
	return programTable;
}
